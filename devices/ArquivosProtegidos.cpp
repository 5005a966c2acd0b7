#include "ArquivosProtegidos.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <vector>

#include <sys/stat.h>

#include "FirebirdArquivo.h"
#include "IniFile.h"
#include "PathMap.h"

namespace fs = std::filesystem;

namespace
{

// The back office's fixed names: its INI file, its default databases, its log folder.
constexpr const char* kIniDaLoja = "C:\\LOJAMESTRE\\Binarios\\LOJAMESTRE.ini";
constexpr const char* kBancosPadrao[] = {"C:\\LOJAMESTRE\\DB\\LOJAMESTRE.fdb",
                                         "C:\\LOJAMESTRE\\DB\\LOJAMESTREPDV.fdb"};
constexpr const char* kPastaDeLogs = "C:\\LOJAMESTRE\\Log";

// The path made absolute, its links followed as far as they exist, "." and ".." removed.
std::string Normal(const std::string& caminho)
{
    std::error_code ec;
    const fs::path absoluto = fs::absolute(caminho, ec);
    if (ec)
        return caminho;
    const fs::path normal = fs::weakly_canonical(absoluto, ec);
    return ec ? absoluto.lexically_normal().string() : normal.string();
}

std::mutex& Trava()
{
    static std::mutex trava;
    return trava;
}

std::vector<std::string>& Protegidos()
{
    static std::vector<std::string> protegidos;
    return protegidos;
}

// A database path as the INI file holds it, on this machine: a Windows path is mapped, a
// server's "host:path" has no file here.
std::string BancoLocal(const std::string& valor)
{
    if (valor.size() >= 2 && valor[1] == ':' && std::isalpha(static_cast<unsigned char>(valor[0])))
        return platform::MapWindowsPath(valor);
    return valor.find(':') == std::string::npos ? valor : std::string();
}

// The shop's database files: the defaults and those its INI file names.
std::vector<std::string> BancosDaLoja()
{
    std::vector<std::string> bancos;
    for (const char* padrao : kBancosPadrao)
        bancos.push_back(platform::MapWindowsPath(padrao));
    try {
        const platform::TIniFile ini(platform::MapWindowsPath(kIniDaLoja));
        for (const auto& [secao, chave] :
             {std::pair{"PARAMETROS", "Database"}, {"PARAMETROS", "DBConfig"}, {"DBIMPORTA", "CAMINHODB"}})
            if (const std::string banco = BancoLocal(ini.ReadString(secao, chave, "")); !banco.empty())
                bancos.push_back(banco);
    } catch (const std::exception&) {
        // An INI file that cannot be read names no other database; its content check still holds.
    }
    return bancos;
}

bool TerminaEmLog(const std::string& nome)
{
    if (nome.size() < 4)
        return false;
    std::string fim = nome.substr(nome.size() - 4);
    std::transform(fim.begin(), fim.end(), fim.begin(), [](unsigned char c) { return std::tolower(c); });
    return fim == ".log";
}

// A ".log" file of the shop's log folder, under any of its names (another hard link included).
bool NaPastaDeLogs(const std::string& caminho)
{
    const std::string pasta = platform::MapWindowsPath(kPastaDeLogs);
    const fs::path nome = fs::path(Normal(caminho));
    if (TerminaEmLog(nome.filename().string()) && MesmoArquivo(nome.parent_path().string(), pasta))
        return true;
    struct stat estado {
    };
    if (::stat(caminho.c_str(), &estado) != 0 || !S_ISREG(estado.st_mode) || estado.st_nlink < 2)
        return false;
    std::error_code ec;
    for (fs::directory_iterator i(pasta, ec), fim; !ec && i != fim; i.increment(ec))
        if (TerminaEmLog(i->path().filename().string()) && MesmoArquivo(i->path().string(), caminho))
            return true;
    return false;
}

} // namespace

bool MesmoArquivo(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return Normal(a) == Normal(b);
}

void ProtegerArquivo(const std::string& caminho)
{
    if (caminho.empty())
        return;
    const std::string normal = Normal(caminho);
    const std::lock_guard<std::mutex> travado(Trava());
    for (const std::string& p : Protegidos())
        if (p == normal)
            return;
    Protegidos().push_back(normal);
}

std::string MotivoArquivoProtegido(const std::string& caminho)
{
    if (caminho.empty())
        return {};
    {
        const std::lock_guard<std::mutex> travado(Trava());
        for (const std::string& p : Protegidos())
            if (MesmoArquivo(p, caminho))
                return "um arquivo do próprio sistema (banco de dados, INI ou log)";
    }
    if (MesmoArquivo(caminho, platform::MapWindowsPath(kIniDaLoja)))
        return "o arquivo INI da loja";
    for (const std::string& banco : BancosDaLoja())
        if (MesmoArquivo(caminho, banco))
            return "um banco de dados da loja";
    if (NaPastaDeLogs(caminho))
        return "um log da loja";
    if (platform::ExaminarBancoFirebird(caminho).EBancoFirebird())
        return "um banco de dados Firebird";
    return {};
}

bool ArquivoProtegido(const std::string& caminho)
{
    return !MotivoArquivoProtegido(caminho).empty();
}
