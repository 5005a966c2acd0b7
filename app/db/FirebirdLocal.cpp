#include "FirebirdLocal.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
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

// The private lock folder this process was given (UsarLockFirebirdPrivado); empty: the machine's.
std::string& pastaPrivada()
{
    static std::string pasta;
    return pasta;
}

// A refusal of a database file: it names the file, the cause and the remedy, and the process
// opens nothing.
[[noreturn]] void recusar(const std::string& arquivo, const std::string& causaERemedio)
{
    throw EZURoException("O banco de dados \"" + arquivo + "\" não foi aberto: " + causaERemedio);
}

// The same folder, whichever spelling (a link to it, a trailing slash).
bool mesmaPasta(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::equivalent(a, b, ec))
        return true;
    const auto normal = [](const fs::path& p) {
        const fs::path n = p.lexically_normal();
        return n.has_filename() ? n : n.parent_path();
    };
    return normal(a) == normal(b);
}

std::string nomeDoUsuario()
{
    if (const passwd* usuario = ::getpwuid(::geteuid()))
        return usuario->pw_name;
    return std::to_string(::geteuid());
}

bool noGrupo(gid_t grupo)
{
    if (::getegid() == grupo)
        return true;
    std::vector<gid_t> grupos(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int quantos = ::getgroups(static_cast<int>(grupos.size()), grupos.data());
    return std::find(grupos.begin(), grupos.begin() + std::max(quantos, 0), grupo) != grupos.end();
}

// Empty when this process may read and write `caminho` (the lock folder, or a file the engine
// opens in it, told by `descricao`); else why not and what to do.
std::string semPermissao(const fs::path& caminho, bool pasta, const std::string& descricao)
{
    const int modo = pasta ? R_OK | W_OK | X_OK : R_OK | W_OK;
    if (::faccessat(AT_FDCWD, caminho.c_str(), modo, AT_EACCESS) == 0)
        return {};
    const std::string usuario = nomeDoUsuario();
    const std::string nome = "\"" + caminho.string() + "\"";
    struct stat estado;
    if (::stat(caminho.c_str(), &estado) == 0) {
        const mode_t doGrupo = pasta ? S_IRWXG : S_IRGRP | S_IWGRP;
        const group* grupo = ::getgrgid(estado.st_gid);
        if ((estado.st_mode & doGrupo) == doGrupo && grupo && !noGrupo(estado.st_gid))
            return "o usuário " + usuario + " não pode gravar em " + nome + " (" + descricao +
                   "): só o grupo " + grupo->gr_name + " grava ali, e " + usuario +
                   " não está nesse grupo nesta sessão. Ponha o usuário no grupo (sudo usermod -aG " +
                   grupo->gr_name + " " + usuario + ") e entre de novo na sessão.";
    }
    const std::string permissao = pasta ? "2770" : "660";
    return "o usuário " + usuario + " não pode gravar em " + nome + " (" + descricao +
           "). Dê-lhe o grupo firebird e a permissão " + permissao + " (sudo chgrp firebird " + nome +
           " && sudo chmod " + permissao + " " + nome + "); " + usuario + " precisa estar nesse grupo.";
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
    // An attachment made before PrepararLockFirebird locks in the machine's folder too.
    if (const char* lock = std::getenv("FIREBIRD_LOCK"); !lock || !*lock)
        ::setenv("FIREBIRD_LOCK", PastaBloqueiosFirebird, 1);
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
    if (arquivoBanco.empty())
        throw EZURoException("O banco de dados não foi aberto: nenhum arquivo foi informado.");
    const bool privada = !pastaPrivada().empty();
    const fs::path pasta = privada ? fs::path(pastaPrivada()) : fs::path(PastaBloqueiosFirebird);
    const std::string qual = privada ? "a pasta de bloqueios do Firebird deste processo"
                                     : "a pasta de bloqueios do Firebird desta máquina";

    const char* atual = std::getenv("FIREBIRD_LOCK");
    const std::string emUso = atual ? atual : "";
    if (!emUso.empty() && !mesmaPasta(emUso, pasta))
        recusar(arquivoBanco,
                "a variável FIREBIRD_LOCK indica a pasta de bloqueios \"" + emUso +
                    "\", e os bancos são abertos com " + qual + ", \"" + pasta.string() +
                    "\". Retire a variável do ambiente (unset FIREBIRD_LOCK) e abra o banco de novo.");

    std::error_code ec;
    const fs::file_status nome = fs::symlink_status(pasta, ec);
    const fs::file_status alvo = fs::status(pasta, ec);
    if (!fs::exists(nome))
        recusar(arquivoBanco, qual + ", \"" + pasta.string() +
                                  "\", não existe. Crie-a com scripts/setup (ou sudo install -d -o root -g "
                                  "firebird -m 2770 \"" +
                                  pasta.string() + "\").");
    if (fs::is_symlink(nome) && !fs::exists(alvo))
        recusar(arquivoBanco, qual + ", \"" + pasta.string() + "\", é um atalho para \"" +
                                  fs::read_symlink(pasta, ec).string() +
                                  "\", que não existe. Remova o atalho (sudo rm \"" + pasta.string() +
                                  "\") e crie a pasta com scripts/setup.");
    if (!fs::is_directory(alvo))
        recusar(arquivoBanco, "\"" + pasta.string() + "\", que deve ser " + qual +
                                  ", não é uma pasta. Remova-o (sudo rm \"" + pasta.string() +
                                  "\") e crie a pasta com scripts/setup.");
    std::string motivo = semPermissao(pasta, true, qual);
    // Every process opens fb_init first: one left by a user of another group stops the engine.
    if (motivo.empty() && fs::exists(pasta / "fb_init", ec))
        motivo = semPermissao(pasta / "fb_init", false, "um arquivo d" + qual);
    if (!motivo.empty())
        recusar(arquivoBanco, motivo);

    if (emUso.empty())
        ::setenv("FIREBIRD_LOCK", pasta.c_str(), 1);
    return pasta.string();
}

void UsarLockFirebirdPrivado(const std::string& pasta)
{
    criarPasta(pasta);
    pastaPrivada() = pasta;
    ::setenv("FIREBIRD_LOCK", pasta.c_str(), 1);
}
