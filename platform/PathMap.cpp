#include "PathMap.h"

#include <cstdlib>

namespace platform
{

std::string PdvRoot()
{
    std::string root;
    if (const char* env = std::getenv("PDV_ROOT"); env && *env) {
        root = env;
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home && *home ? home : "/tmp") + "/.local/share/pdv";
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

std::string MapWindowsPath(const std::string& windowsPath)
{
    std::string path = windowsPath;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                          ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (!hasDrive)
        return path;
    std::string rest = path.substr(2);
    if (rest.empty() || rest.front() != '/')
        rest.insert(rest.begin(), '/');
    return PdvRoot() + rest;
}

} // namespace platform
