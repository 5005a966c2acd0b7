#pragma once
// A fresh temporary folder for one test, removed with everything in it when
// the test ends.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class PastaTemporaria
{
  public:
    PastaTemporaria()
    {
        static std::atomic<int> contador{0};
        caminho_ = std::filesystem::temp_directory_path() /
                   ("dfe-teste-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
        std::filesystem::remove_all(caminho_);
        std::filesystem::create_directories(caminho_);
    }
    ~PastaTemporaria()
    {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    // The folder with a trailing '/'.
    std::string Str() const { return caminho_.string() + "/"; }
    std::string operator/(const std::string& nome) const { return Str() + nome; }

    // Writes the bytes to a file of the folder (creating sub-folders) and
    // returns its path.
    std::string Escrever(const std::string& nome, const std::string& bytes) const
    {
        const std::filesystem::path p = caminho_ / nome;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    static std::string Ler(const std::string& arquivo)
    {
        std::ifstream in(arquivo, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path caminho_;
};
