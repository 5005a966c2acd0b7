#include "FirebirdLocal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "FirebirdArquivo.h"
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

// The group database (not this session) gives the user `grupo`: added to it after the session
// began, the session gets it at the next login.
bool noCadastroDoGrupo(gid_t grupo)
{
    const passwd* usuario = ::getpwuid(::geteuid());
    if (!usuario)
        return false;
    const std::string nome = usuario->pw_name;
    const gid_t principal = usuario->pw_gid;
    int quantos = 64;
    std::vector<gid_t> grupos;
    for (int tentativa = 0; tentativa < 4; ++tentativa) {
        grupos.resize(static_cast<size_t>(quantos));
        if (::getgrouplist(nome.c_str(), principal, grupos.data(), &quantos) >= 0) {
            grupos.resize(static_cast<size_t>(quantos));
            return std::find(grupos.begin(), grupos.end(), grupo) != grupos.end();
        }
    }
    return false;
}

// The group the users who open the shop's files share: the installed Firebird's, given by scripts/setup.
constexpr const char* kGrupoDaLoja = "firebird";

// When only the shop's group may do what this user needs (`doGrupo`, said as `acao`) on a file
// or folder of `estado`, and this session does not carry that group: why, and the one thing
// still to do (a new login, when the user is already in the group; else joining it). Empty when
// the group is not the cause.
std::string faltaOGrupo(const struct stat& estado, mode_t doGrupo, const std::string& usuario,
                        const std::string& acao)
{
    const group* grupo = ::getgrgid(estado.st_gid);
    if ((estado.st_mode & doGrupo) != doGrupo || !grupo || std::string(grupo->gr_name) != kGrupoDaLoja ||
        noGrupo(estado.st_gid))
        return {};
    const std::string nome = grupo->gr_name;
    if (noCadastroDoGrupo(estado.st_gid))
        return ": só o grupo " + nome + " " + acao + ", e " + usuario +
               " está nesse grupo, mas esta sessão " +
               "ainda não o tem. Entre de novo na sessão, ou rode o comando com o grupo (sg " + nome +
               " -c '<comando>').";
    return ": só o grupo " + nome + " " + acao + ", e " + usuario +
           " não está nesse grupo nesta sessão. Ponha o usuário no grupo (sudo usermod -aG " + nome + " " +
           usuario + ") e entre de novo na sessão.";
}

// Owner, group and mode of a file or folder, as "dono root, grupo root, permissão 0660".
std::string donoEPermissao(const struct stat& estado)
{
    const passwd* dono = ::getpwuid(estado.st_uid);
    const group* grupo = ::getgrgid(estado.st_gid);
    char modo[8];
    std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(estado.st_mode & 07777));
    return "dono " + (dono ? std::string(dono->pw_name) : std::to_string(estado.st_uid)) + ", grupo " +
           (grupo ? std::string(grupo->gr_name) : std::to_string(estado.st_gid)) + ", permissão " + modo;
}

// The mount point of the read-only file system holding `caminho`; empty when it is mounted for
// writing (or cannot be told).
std::string montagemSomenteLeitura(const fs::path& caminho)
{
    struct statvfs sistema {
    };
    if (::statvfs(caminho.c_str(), &sistema) != 0 || (sistema.f_flag & ST_RDONLY) == 0)
        return {};
    std::error_code ec;
    const std::string real = fs::weakly_canonical(caminho, ec).string();
    // The longest mount point on its way (mountinfo's fifth field, blanks written as \040).
    std::ifstream montagens("/proc/self/mountinfo");
    std::string melhor = "/";
    for (std::string linha; std::getline(montagens, linha);) {
        size_t inicio = 0;
        for (int campo = 0; campo < 4 && inicio != std::string::npos; ++campo)
            inicio = linha.find(' ', inicio) + 1;
        if (inicio == 0 || inicio >= linha.size())
            continue;
        std::string ponto;
        for (size_t i = inicio; i < linha.size() && linha[i] != ' '; ++i) {
            if (linha[i] == '\\' && i + 3 < linha.size()) {
                ponto += static_cast<char>(std::stoi(linha.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                ponto += linha[i];
            }
        }
        const bool noCaminho =
            ponto == "/" || real == ponto || (real.rfind(ponto, 0) == 0 && real[ponto.size()] == '/');
        if (noCaminho && ponto.size() > melhor.size())
            melhor = ponto;
    }
    return melhor;
}

// The cause and remedy of a file or folder the engine must write on a read-only file system:
// the kernel leaves a failing disk so, and no change of owner or mode can help there.
std::string somenteLeitura(const std::string& nome, const std::string& montagem)
{
    return nome + " está num sistema de arquivos montado só para leitura (\"" + montagem +
           "\"), onde nada pode ser gravado. O sistema remonta assim, sozinho, um disco com falhas: verifique "
           "o disco (sudo dmesg, e sudo fsck com ele desmontado) e, se estiver bom, monte-o de novo para "
           "leitura e gravação (sudo mount -o remount,rw \"" +
           montagem + "\"); chmod e chgrp não mudam nada ali.";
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
    if (const std::string montagem = montagemSomenteLeitura(caminho); !montagem.empty())
        return somenteLeitura(nome + " (" + descricao + ")", montagem);
    const std::string causa = "o usuário " + usuario + " não pode gravar em " + nome + " (" + descricao + ")";
    struct stat estado;
    if (::stat(caminho.c_str(), &estado) == 0)
        if (const std::string grupo =
                faltaOGrupo(estado, pasta ? S_IRWXG : S_IRGRP | S_IWGRP, usuario, "grava ali");
            !grupo.empty())
            return causa + grupo;
    const std::string permissao = pasta ? "2770" : "660";
    return causa + ". Dê-lhe o grupo firebird e a permissão " + permissao + " (sudo chgrp firebird " + nome +
           " && sudo chmod " + permissao + " " + nome + "); " + usuario + " precisa estar nesse grupo.";
}

// Empty when this process may open the database file `arquivo` for reading and writing, or the
// engine is the one to answer (the file not made yet, a missing folder, a server's or an alias's
// name); else why not and what to do: the shop's database files are of group firebird, mode
// 0660, their folders of group firebird, mode 2770. Checked before the engine, whose own answer
// ("I/O error during open", "no permission for read-write access") names no remedy.
std::string semAcessoAoBanco(const std::string& arquivo)
{
    fs::path caminho(arquivo);
    if (!caminho.is_absolute()) {
        if (arquivo.find(':') != std::string::npos)
            return {}; // "servidor:caminho"
        std::error_code ec;
        caminho = fs::absolute(caminho, ec);
        if (ec)
            return {};
    }
    const std::string usuario = nomeDoUsuario();
    const std::string regra =
        "Os arquivos dos bancos da loja precisam do grupo firebird e da permissão 0660, "
        "e as pastas deles, do grupo firebird e da permissão 2770";
    struct stat estado;

    // Each folder on the way from the root: one the user cannot enter hides the file.
    const fs::path pastaDoArquivo = caminho.parent_path();
    fs::path pasta;
    for (const fs::path& parte : pastaDoArquivo) {
        pasta /= parte;
        if (::faccessat(AT_FDCWD, pasta.c_str(), X_OK, AT_EACCESS) == 0)
            continue;
        if (errno != EACCES || ::stat(pasta.c_str(), &estado) != 0 || !S_ISDIR(estado.st_mode))
            return {}; // missing, or no folder: the engine says so
        const std::string nome = "\"" + pasta.string() + "\"";
        const std::string causa = "o usuário " + usuario + " não pode entrar na pasta " + nome + " (" +
                                  donoEPermissao(estado) + "), onde está o arquivo";
        if (const std::string grupo = faltaOGrupo(estado, S_IXGRP, usuario, "entra ali"); !grupo.empty())
            return causa + grupo;
        if (pasta == pastaDoArquivo)
            return causa + ". " + regra + ": sudo chgrp firebird " + nome + " && sudo chmod 2770 " + nome +
                   ".";
        return causa + ". Dê passagem por ela aos usuários do grupo firebird (sudo chmod o+x " + nome +
               ") ou guarde os bancos numa pasta que eles alcancem; " + regra + ".";
    }

    if (::faccessat(AT_FDCWD, caminho.c_str(), R_OK | W_OK, AT_EACCESS) == 0)
        return {};
    const int erro = errno;
    const std::string nome = "\"" + caminho.string() + "\"";
    // Before the owner and mode: on a read-only mount they are not the cause, whatever they are.
    if (::stat(caminho.c_str(), &estado) == 0)
        if (const std::string montagem = montagemSomenteLeitura(caminho); !montagem.empty())
            return "o arquivo " + somenteLeitura(nome, montagem);
    if (erro != EACCES || ::stat(caminho.c_str(), &estado) != 0)
        return {};
    const std::string causa = "o usuário " + usuario + " não pode abrir o arquivo para leitura e gravação (" +
                              donoEPermissao(estado) + ")";
    if (const std::string grupo = faltaOGrupo(estado, S_IRGRP | S_IWGRP, usuario, "lê e grava nele");
        !grupo.empty())
        return causa + grupo;
    return causa + ". " + regra + ": sudo chgrp firebird " + nome + " && sudo chmod 0660 " + nome + ".";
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
    // The file itself, before the engine opens it (or makes a lock table for it).
    if (const std::string falta = semAcessoAoBanco(arquivoBanco); !falta.empty())
        recusar(arquivoBanco, falta);

    if (emUso.empty())
        ::setenv("FIREBIRD_LOCK", pasta.c_str(), 1);
    return pasta.string();
}

std::string PrepararLockFirebird(const std::vector<std::string>& arquivosBanco)
{
    std::string pasta;
    std::string recusas;
    for (const std::string& arquivo : arquivosBanco) {
        try {
            pasta = PrepararLockFirebird(arquivo);
        } catch (const EZURoException& e) {
            recusas += (recusas.empty() ? "" : "\n") + std::string(e.what());
        }
    }
    if (!recusas.empty())
        throw EZURoException(recusas);
    return pasta;
}

namespace
{

// What to do with a database file the engine cannot read.
std::string RemedioBancoIlegivel(const std::string& arquivo)
{
    return " Restaure-o da cópia de segurança (backup) da loja: feche os caixas e os programas que usam "
           "esse banco, ponha a cópia no lugar de \"" +
           arquivo +
           "\" (com o grupo firebird e a permissão 0660) e abra de novo. Nada foi aberto nem alterado.";
}

std::string CausaBancoIlegivel(const platform::TExameBancoFirebird& exame)
{
    using platform::TEstadoBancoFirebird;
    switch (exame.Estado) {
    case TEstadoBancoFirebird::Vazio:
        return "o arquivo está vazio (0 bytes): um banco de dados nunca fica vazio, e este foi apagado ou "
               "sobrescrito.";
    case TEstadoBancoFirebird::NaoEBanco:
        return "o arquivo (" + std::to_string(exame.Tamanho) +
               " bytes) não é um banco de dados Firebird: o começo dele não é o de um banco de dados, e "
               "ele foi sobrescrito ou trocado por outro arquivo.";
    case TEstadoBancoFirebird::Truncado:
        return "o arquivo está truncado: tem " + std::to_string(exame.Tamanho) +
               " bytes, e as páginas do banco de dados que ele guarda precisam de " +
               std::to_string(exame.TamanhoMinimo) + " bytes; o final dele se perdeu.";
    default:
        return {};
    }
}

} // namespace

void RecusarBancoIlegivel(const std::vector<std::string>& arquivosBanco)
{
    std::string recusas;
    for (const std::string& arquivo : arquivosBanco) {
        // A server's "host:path" or an alias has no file of ours to read.
        if (arquivo.find(':') != std::string::npos && !fs::path(arquivo).is_absolute())
            continue;
        const std::string causa = CausaBancoIlegivel(platform::ExaminarBancoFirebird(arquivo));
        if (!causa.empty())
            recusas += (recusas.empty() ? "" : "\n") + std::string("O banco de dados \"") + arquivo +
                       "\" não foi aberto: " + causa + RemedioBancoIlegivel(arquivo);
    }
    if (!recusas.empty())
        throw EZURoException(recusas);
}

std::string BancoIlegivelSegundoOMotor(const std::string& arquivoBanco, const std::string& textoDoMotor)
{
    if (textoDoMotor.find("File size is less than expected") == std::string::npos &&
        textoDoMotor.find("is not a valid database") == std::string::npos)
        return {};
    return "O banco de dados \"" + arquivoBanco +
           "\" não foi aberto: o Firebird não consegue lê-lo como banco de dados (\"" + textoDoMotor +
           "\"); o arquivo foi truncado, sobrescrito ou danificado." + RemedioBancoIlegivel(arquivoBanco);
}

void UsarLockFirebirdPrivado(const std::string& pasta)
{
    criarPasta(pasta);
    pastaPrivada() = pasta;
    ::setenv("FIREBIRD_LOCK", pasta.c_str(), 1);
}
