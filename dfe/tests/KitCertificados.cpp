/*
 * Builds a folder of test certificates by running a shell script, then hands out paths and bytes
 * from it. Pasta() starts the build through Gerar() on first use, and Arquivo() and Ler() both go
 * through Pasta(). Processes that share the build folder take turns through a file lock.
 * Executar() stands apart and only runs commands.
 */
#include "KitCertificados.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kitcertificados
{

namespace
{
std::string Gerar()
{
    const fs::path script = fs::path(PDV_SOURCE_DIR) / "dfe/tests/gerar-kit-certificados.sh";
    const fs::path pasta = fs::path(PDV_BINARY_DIR) / "dfe/kit-certificados";
    const fs::path pronto = pasta / "pronto";
    fs::create_directories(pasta.parent_path());

    // Several test processes start at once: one makes the kit, the others wait.
    const std::string trava = pasta.string() + ".lock";
    // The lock file lies beside the kit folder, not inside it, because the folder itself is
    // deleted and renamed while the lock is held.
    const int fd = ::open(trava.c_str(), O_CREAT | O_RDWR, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        throw std::runtime_error("kit de certificados: trava " + trava);
    std::error_code ec;
    // Made again when the script changes, and monthly, so that the leaf
    // certificates (valid for two years) never expire under a kept build folder.
    const bool atual =
        fs::exists(pronto, ec) && fs::last_write_time(pronto, ec) >= fs::last_write_time(script, ec) &&
        fs::last_write_time(pronto, ec) > fs::file_time_type::clock::now() - std::chrono::days(30);
    if (!atual) {
        const fs::path temporaria = pasta.string() + ".novo";
        // A leftover from a broken run must not mix with new files, and rename cannot replace a
        // folder that is not empty.
        fs::remove_all(temporaria, ec);
        fs::remove_all(pasta, ec);
        const std::string comando = "sh '" + script.string() + "' '" + temporaria.string() + "'";
        if (std::system(comando.c_str()) != 0) {
            ::close(fd);
            throw std::runtime_error("kit de certificados: falhou " + comando);
        }
        fs::rename(temporaria, pasta);
        // Written last, so a build that stopped earlier leaves no marker and is repeated.
        std::ofstream(pronto) << "ok\n";
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return pasta.string() + "/";
}
} // namespace

const std::string& Pasta()
{
    // If Gerar() throws, the static stays uninitialised and the next call tries again.
    static const std::string pasta = Gerar();
    return pasta;
}

std::string Arquivo(const std::string& nome)
{
    return Pasta() + nome;
}

std::string Ler(const std::string& nome)
{
    std::ifstream in(Arquivo(nome), std::ios::binary);
    if (!in)
        throw std::runtime_error("kit de certificados: falta " + nome);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Executar(const std::string& comando)
{
    FILE* p = ::popen(comando.c_str(), "r");
    if (!p)
        throw std::runtime_error("não executou: " + comando);
    std::string saida;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        saida += buf;
    if (::pclose(p) != 0)
        throw std::runtime_error("falhou: " + comando + "\n" + saida);
    return saida;
}

} // namespace kitcertificados
