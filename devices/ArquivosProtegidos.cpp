#include "ArquivosProtegidos.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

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

bool ArquivoProtegido(const std::string& caminho)
{
    if (caminho.empty())
        return false;
    const std::lock_guard<std::mutex> travado(Trava());
    for (const std::string& p : Protegidos())
        if (MesmoArquivo(p, caminho))
            return true;
    return false;
}
