/*
 * Gives each test its own directory tree under /tmp and, in the derived fixture, an integrator
 * process working on it. The base SetUp must run first, because the PID file, the log, the state
 * and the Input and Output folders all hang from FRaiz. On the way out the order is reversed: the
 * process is stopped, then the tree is deleted.
 */
#pragma once
// What the integrator tests share: a temporary root with the two folders, and
// the integrator stand-in program started and stopped by PID through its
// script.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class PastasIntegrador : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template must be a writable array
        // and not a string literal.
        char modelo[] = "/tmp/integrador-teste-XXXXXX";
        FRaiz = ::mkdtemp(modelo);
        FIn = FRaiz / "Input";
        FOut = FRaiz / "Output";
        FEstado = FRaiz / "IntegradorEmulador";
        std::filesystem::create_directories(FIn);
        std::filesystem::create_directories(FOut);
        std::filesystem::create_directories(FEstado);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(FRaiz, ec);
    }

    static std::vector<std::string> Arquivos(const std::filesystem::path& pasta)
    {
        std::vector<std::string> nomes;
        for (const auto& e : std::filesystem::directory_iterator(pasta))
            nomes.push_back(e.path().filename().string());
        // Directory iteration has no defined order; sorting lets tests compare whole lists.
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
    static std::string Ler(const std::filesystem::path& arquivo)
    {
        std::ifstream in(arquivo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Gravar(const std::filesystem::path& arquivo, const std::string& texto)
    {
        // The temporary stream is closed at the end of the statement, so a later reader sees the
        // whole text.
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
    }

    std::filesystem::path FRaiz, FIn, FOut, FEstado;
};

// The stand-in program runs for each test, on the fixture's folders.
class IntegradorEmProcesso : public PastasIntegrador
{
  protected:
    void SetUp() override
    {
        PastasIntegrador::SetUp();
        FPidFile = FRaiz / "integrador.pid";
        const std::string comando = Ambiente() + " " PDV_SCRIPTS "/integrador start " + FIn.string() + " " +
                                    FOut.string() + " >/dev/null";
        ASSERT_EQ(std::system(comando.c_str()), 0);
    }
    void TearDown() override
    {
        const std::string comando = Ambiente() + " " PDV_SCRIPTS "/integrador stop >/dev/null";
        // EXPECT rather than ASSERT, so the folders are still removed when the stop fails.
        EXPECT_EQ(std::system(comando.c_str()), 0);
        PastasIntegrador::TearDown();
    }

    // The next requests meet these scripted faults.
    void Falhas(const std::string& linhas) { Gravar(FEstado / "controle.txt", linhas); }

    std::string Ambiente() const
    {
        // Assignments before a command hold for that command alone, so start and stop must both be
        // given them to meet at the same PID file.
        return "INTEGRADOR_PID_FILE=" + FPidFile.string() + " INTEGRADOR_BIN=" INTEGRADOR_EMULADOR
               " INTEGRADOR_ESTADO=" + FEstado.string() + " INTEGRADOR_LOG=" + (FRaiz / "integrador.log").string();
    }

    std::filesystem::path FPidFile;
};
