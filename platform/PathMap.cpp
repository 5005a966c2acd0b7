/*
 * Translates file names between their Windows form and the local tree. MapWindowsPath turns the
 * slashes, swaps a drive for the folder from PdvRoot and hands the result to resolveCase, which
 * looks on disk for the existing spelling. WindowsPathOf goes the other way by text alone. Both
 * ask PdvRoot afresh at every call, so a changed environment changes the next result.
 */
#include "PathMap.h"

#include <cstdlib>
#include <filesystem>
#include <strings.h>

namespace platform
{

std::string PdvRoot()
{
    std::string root;
    // An empty variable counts as unset, here and for HOME below.
    if (const char* env = std::getenv("PDV_ROOT"); env && *env) {
        root = env;
    } else {
        const char* home = std::getenv("HOME");
        root = std::string(home && *home ? home : "/tmp") + "/.local/share/pdv";
    }
    // Stops at one character so that a root of "/" survives; "/srv/pdv//" becomes "/srv/pdv".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

namespace
{

// Windows ignores letter case in file names: where the exact name of a path
// component does not exist, take an existing entry of the same folder that
// differs only in case. Components that exist under no spelling are kept as given.
std::string resolveCase(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(path, ec))
        return path;
    std::string out = path.front() == '/' ? "/" : "";
    size_t pos = path.front() == '/' ? 1 : 0;
    // Goes false once a component exists under no spelling: nothing below it can exist either, so
    // the rest is appended without reading folders.
    bool searching = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(pos, slash - pos);
        if (!part.empty()) {
            std::string candidate = out + part;
            if (searching && !fs::exists(candidate, ec)) {
                // A miss until the scan finds a match; a folder that cannot be opened gives an
                // empty scan through ec.
                searching = false;
                fs::path dir = out.empty() ? fs::path(".") : fs::path(out);
                for (const auto& entry : fs::directory_iterator(dir, ec)) {
                    const std::string name = entry.path().filename().string();
                    if (strcasecmp(name.c_str(), part.c_str()) == 0) {
                        candidate = out + name;
                        searching = true;
                        break;
                    }
                }
            }
            out = candidate;
        }
        if (slash < path.size())
            out += '/';
        pos = slash + 1;
    }
    return out;
}

} // namespace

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
    // "C:x.ini" and a bare "C:" have no slash after the drive; they become "/x.ini" and "/" under
    // the root.
    if (rest.empty() || rest.front() != '/')
        rest.insert(rest.begin(), '/');
    return resolveCase(PdvRoot() + rest);
}

std::string WindowsPathOf(const std::string& localPath)
{
    const std::string root = PdvRoot();
    // The character after the root must be a slash, or "/srv/pdv2/x" would pass as inside
    // "/srv/pdv".
    const bool inside = localPath == root ||
                        (localPath.size() > root.size() && localPath.compare(0, root.size(), root) == 0 &&
                         (localPath[root.size()] == '/' || root == "/"));
    if (!inside)
        return localPath;
    std::string rest = localPath.substr(root == "/" ? 1 : root.size());
    if (!rest.empty() && rest.front() == '/')
        rest.erase(rest.begin());
    for (char& c : rest)
        if (c == '/')
            c = '\\';
    return "C:\\" + rest;
}

} // namespace platform
