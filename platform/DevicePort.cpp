/*
 * Turns a configured port name into a path on this machine, and lists device nodes by shell
 * pattern. MapDevicePortName trims the name, drops a leading device prefix, then tries COM, LPT
 * and Windows paths in turn; for the two port kinds an entry in PDV_PORTAS wins over the computed
 * node. The variable is read anew on each lookup.
 */
#include "DevicePort.h"

#include <cctype>
#include <cstdlib>

#include <glob.h>

#include "PathMap.h"

namespace platform
{

namespace
{

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

// "COM3" -> 3 when the text is the prefix followed by digits only; else 0.
int PortNumber(const std::string& upper, const std::string& prefix)
{
    if (upper.size() <= prefix.size() || upper.compare(0, prefix.size(), prefix) != 0)
        return 0;
    // The 9999 test comes before the multiplication, so n stays below 100000 and cannot overflow.
    // COM0 gives 0 and so is not taken as a port.
    int n = 0;
    for (size_t i = prefix.size(); i < upper.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(upper[i])) || n > 9999)
            return 0;
        n = n * 10 + (upper[i] - '0');
    }
    return n;
}

// name must already be in upper case, as only the setting's side is converted here. The first
// matching pair wins, and entries without '=' are skipped.
bool FromSetting(const std::string& name, std::string& path)
{
    const char* setting = std::getenv("PDV_PORTAS");
    if (!setting)
        return false;
    const std::string text = setting;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && Upper(Trim(pair.substr(0, eq))) == name) {
            path = Trim(pair.substr(eq + 1));
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

std::string MapDevicePortName(const std::string& port)
{
    std::string text = Trim(port);
    if (text.rfind("\\\\.\\", 0) == 0)
        text = text.substr(4);
    const std::string upper = Upper(text);
    std::string path;
    if (int n = PortNumber(upper, "COM"); n > 0) {
        if (FromSetting(upper, path))
            return path;
        // Windows counts ports from 1 and the nodes count from 0, so COM3 gives /dev/ttyS2.
        return "/dev/ttyS" + std::to_string(n - 1);
    }
    if (int n = PortNumber(upper, "LPT"); n > 0) {
        if (FromSetting(upper, path))
            return path;
        return "/dev/lp" + std::to_string(n - 1);
    }
    if (text.find('\\') != std::string::npos)
        return MapWindowsPath(text);
    return text;
}

std::vector<std::string> ListDeviceNodes(const std::string& pattern)
{
    std::vector<std::string> result;
    // Zeroed so that globfree can run even when glob fails or matches nothing; the result is then
    // empty.
    glob_t g{};
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i)
            result.emplace_back(g.gl_pathv[i]);
    ::globfree(&g);
    return result;
}

} // namespace platform
