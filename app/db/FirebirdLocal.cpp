#include "FirebirdLocal.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "PathMap.h"
#include "ZURoException.h"

namespace fs = std::filesystem;

namespace
{

[[noreturn]] void falhar(const std::string& texto, const fs::path& caminho, const std::error_code& ec = {})
{
    std::string mensagem =
        "Não foi possível preparar o Firebird local: " + texto + " \"" + caminho.string() + "\"";
    if (ec)
        mensagem += " (" + ec.message() + ")";
    throw EZURoException(mensagem);
}

// Writes a file through a temporary name and a rename, so a process starting
// at the same moment never reads half of it.
void gravarAtomico(const fs::path& destino, const std::string& conteudo)
{
    const fs::path temporario = destino.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
        out << conteudo;
        if (!out)
            falhar("não foi possível gravar", temporario);
    }
    std::error_code ec;
    fs::rename(temporario, destino, ec);
    if (ec)
        falhar("não foi possível gravar", destino, ec);
}

void copiarAtomico(const fs::path& origem, const fs::path& destino)
{
    std::error_code ec;
    if (fs::exists(destino, ec) && fs::file_size(destino, ec) == fs::file_size(origem, ec) &&
        fs::last_write_time(destino, ec) >= fs::last_write_time(origem, ec))
        return;
    const fs::path temporario = destino.string() + ".tmp" + std::to_string(::getpid());
    // Follows links: the engine refuses a linked intl/ module.
    if (!fs::copy_file(fs::canonical(origem, ec), temporario, fs::copy_options::overwrite_existing, ec))
        falhar("não foi possível copiar", origem, ec);
    fs::rename(temporario, destino, ec);
    if (ec)
        falhar("não foi possível copiar", destino, ec);
}

void ligar(const fs::path& alvo, const fs::path& ligacao)
{
    std::error_code ec;
    if (fs::is_symlink(ligacao, ec) && fs::read_symlink(ligacao, ec) == alvo)
        return;
    if (fs::exists(fs::symlink_status(ligacao, ec)))
        fs::remove(ligacao, ec);
    fs::create_symlink(alvo, ligacao, ec);
    // Another process may have made the same link a moment ago.
    if (ec && !(fs::is_symlink(ligacao) && fs::read_symlink(ligacao) == alvo))
        falhar("não foi possível criar o atalho", ligacao, ec);
}

// The one refusal of a database file whose lock folder cannot be kept: it names the file and
// the folder, and the process opens nothing.
[[noreturn]] void recusar(const std::string& arquivo, const fs::path& pasta, const std::string& motivo)
{
    throw EZURoException("O banco de dados \"" + arquivo +
                         "\" não foi aberto: pasta de bloqueios do Firebird \"" + pasta.string() +
                         "\": " + motivo + ".");
}

void criarPasta(const fs::path& pasta)
{
    std::error_code ec;
    fs::create_directories(pasta, ec);
    if (ec || !fs::is_directory(pasta))
        falhar("não foi possível criar a pasta", pasta, ec);
}

} // namespace

std::string PastaFirebirdInstalado()
{
    std::error_code ec;
    for (const fs::path candidata : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/firebird/3.0"})
        if (fs::exists(candidata / "plugins/libEngine12.so", ec))
            return candidata.string();
    // Other architectures keep it under their own multiarch folder.
    for (const auto& entrada : fs::directory_iterator("/usr/lib", ec)) {
        const fs::path candidata = entrada.path() / "firebird/3.0";
        if (fs::exists(candidata / "plugins/libEngine12.so", ec))
            return candidata.string();
    }
    return {};
}

void MontarRaizFirebird(const std::string& pasta, const std::string& configuracao)
{
    const fs::path raiz(pasta);
    const std::string instalado = PastaFirebirdInstalado();
    if (instalado.empty())
        falhar("Firebird 3 não está instalado em", "/usr/lib");
    const fs::path origem(instalado);

    criarPasta(raiz / "intl");
    for (const char* nome : {"UDF", "firebird.msg", "lib", "plugins", "plugins.conf"})
        if (fs::exists(origem / nome))
            ligar(origem / nome, raiz / nome);
    copiarAtomico(origem / "intl/libfbintl.so", raiz / "intl/libfbintl.so");
    copiarAtomico(origem / "intl/fbintl.conf", raiz / "intl/fbintl.conf");
    gravarAtomico(raiz / "firebird.conf", configuracao);
}

std::string PrepararFirebird(const std::string& pasta)
{
    if (const char* atual = std::getenv("FIREBIRD"); atual && *atual)
        return atual;

    const fs::path raiz = pasta.empty() ? fs::path(platform::PdvRoot()) / "firebird" : fs::path(pasta);
    MontarRaizFirebird(raiz.string(), "# Private root of the checkout's embedded engine.\n"
                                      "ServerMode = SuperClassic\n"
                                      "UdfAccess = None\n"
                                      "# A terminal killed while holding a lock stalls the\n"
                                      "# others until the lock manager looks for dead owners.\n"
                                      "DeadlockTimeout = 1\n");

    ::setenv("FIREBIRD", raiz.c_str(), 1);
    return raiz.string();
}

std::string PrepararLockFirebird(const std::string& arquivoBanco)
{
    const char* atual = std::getenv("FIREBIRD_LOCK");
    const std::string emUso = atual ? atual : "";
    std::error_code ec;
    if (arquivoBanco.empty())
        throw EZURoException("O banco de dados não foi aberto: nenhum arquivo foi informado.");
    // The folder that really holds the file: a link to it, or another spelling of its path,
    // leads every process to the same folder. A file not made yet counts where it will be.
    const fs::path real = fs::weakly_canonical(fs::absolute(arquivoBanco), ec);
    const fs::path beside =
        (ec || real.empty() ? fs::absolute(arquivoBanco) : real).parent_path() / ".firebird-lock";
    if (ec)
        recusar(arquivoBanco, beside, "o caminho do arquivo não pôde ser lido (" + ec.message() + ")");

    // The lock folder this process already uses (an earlier file, or its parent's).
    fs::path pastaEmUso;
    if (!emUso.empty()) {
        pastaEmUso = fs::canonical(emUso, ec);
        if (ec)
            recusar(arquivoBanco, emUso, "a pasta indicada em FIREBIRD_LOCK não existe");
    }

    // A folder with no lock folder yet: no process keeping this rule has its files open. It
    // gets a folder of its own, or, when this process already uses one, a link to that one, so
    // that a tool opening only this folder's file later shares the lock table with us. mkdir
    // and symlink are atomic: of two processes racing here one wins and the other reads its
    // folder below.
    if (!fs::exists(fs::symlink_status(beside, ec))) {
        if (pastaEmUso.empty())
            fs::create_directory(beside, ec);
        else
            fs::create_directory_symlink(pastaEmUso, beside, ec);
    }
    const fs::path pasta = fs::canonical(beside, ec);
    if (ec || !fs::is_directory(pasta, ec) || ::access(pasta.c_str(), R_OK | W_OK | X_OK) != 0)
        recusar(arquivoBanco, beside, "não pôde ser criada, ou não é uma pasta em que se possa gravar");
    if (!pastaEmUso.empty() && pasta != pastaEmUso)
        recusar(arquivoBanco, pasta,
                "é a deste arquivo, mas este processo já usa \"" + emUso +
                    "\" (FIREBIRD_LOCK), e todos os processos de um banco precisam usar a mesma");
    if (emUso.empty())
        ::setenv("FIREBIRD_LOCK", pasta.c_str(), 1);
    return pasta.string();
}
