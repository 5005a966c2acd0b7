/*
 * Handles files, child processes, shared libraries and data conversion for the rest of the
 * program. File routines map the given name with localPath; writes then end in appendToFile or in
 * a whole-file replacement, and their error text shows the name as the caller gave it. Programs
 * start through spawn, and either the caller or a detached thread collects the exit. Decompression
 * picks a format from the leading bytes and passes deflated data to inflateData under one size
 * limit. The free functions keep no state between calls; a TZURoLibrary object does, as a handle
 * it owns from Open until Close.
 */
#include "ZURoFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "FileIO.h"
#include "IniFile.h"
#include "PathMap.h"
#include "StringList.h"
#include "TextCompare.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoNumbers.h"

// POSIX leaves this declaration to the program. spawn passes it on, so a child inherits this
// process's environment, including the PATH and the desktop session variables xdg-open relies on.
extern char** environ;

namespace
{

namespace fs = std::filesystem;

std::string localPath(std::string_view path)
{
    return platform::MapWindowsPath(std::string(path));
}

// The file dlopen is given for a trimmed library name: a bare name goes to the
// platform's library search, a name with a folder is mapped to the local path.
std::string libraryFile(const std::string& name)
{
    // LoadLibraryFunction, UnloadLibraryByName and TZURoLibrary::Open must derive the name in this
    // same way, because the loader can only recognise a library as already loaded when it is asked
    // for the same file.
    return name.find_first_of("/\\") == std::string::npos ? name : localPath(name);
}

// Splits a local path into its folder (with a final "/", empty for none) and its last part.
void splitFolder(const std::string& path, std::string& folder, std::string& name)
{
    // Only "/" is looked for, so the path must have been through localPath first. "/srv/log/a.txt"
    // gives "/srv/log/" and "a.txt"; "a.txt" gives an empty folder; "/srv/log/" gives an empty
    // name, which the callers treat as nothing to match.
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names of the folder's entries matching the Windows-style pattern (case ignored).
std::vector<std::string> matchingEntries(const std::string& folder, std::string pattern)
{
    std::vector<std::string> names;
    // On Windows "*.*" means every name, but fnmatch would demand a real dot and skip a name such
    // as "README".
    if (pattern == "*.*")
        pattern = "*";
    // An empty folder means the mask had none, so the current folder is read. A folder that is
    // missing or can't be opened gives an empty list, not an error.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // FNM_PERIOD is not set, so "*" also matches names that begin with a dot. The names come
        // back in the order readdir delivers them, which is not sorted.
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

[[noreturn]] void writeError(std::string_view fileName, const std::string& detail)
{
    // Expects the file name as the caller passed it, not the mapped path, so the message shows a
    // name the user recognises.
    throw EZURoException(LiteralAsNative("Erro ao gravar o arquivo: ") + std::string(fileName) + " (" +
                         detail + ")");
}

// Appends the whole buffer with one write call per attempt; O_APPEND places
// each write at the end of the file at that moment.
void appendToFile(const std::string& path, std::string_view fileName, const std::string& data)
{
    // O_CREAT makes a missing file, with 0644 reduced by the process umask, but not a missing
    // folder. O_CLOEXEC keeps the descriptor out of programs that another thread may start
    // meanwhile.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        writeError(fileName, std::strerror(errno));
    size_t done = 0;
    // write may accept fewer bytes than asked, so the loop continues from the first byte not yet
    // written. If 100 bytes are given and 60 are taken, the next attempt sends the remaining 40.
    // Empty data skips the loop and leaves just the opened or created file.
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            // A signal arrived before anything was written; done is unchanged, so the same bytes
            // are tried again.
            if (errno == EINTR)
                continue;
            // Saved before close, which may overwrite errno and so change the reason reported.
            int err = errno;
            ::close(fd);
            writeError(fileName, std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as a write error
    // too.
    if (::close(fd) != 0)
        writeError(fileName, std::strerror(errno));
}

// --- Processes ------------------------------------------------------------------

// Starts the program; returns its pid or -1.
pid_t spawn(const std::string& program, const std::vector<std::string>& arguments)
{
    // The array holds pointers into program and arguments, without copies, so both must outlive
    // the spawn call. By convention the first element is the program's own name, and the list has
    // to end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself and does not use errno. It searches the PATH
    // only for a name without "/", and each argument reaches the child as one unsplit string.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

void waitFor(pid_t pid)
{
    int status = 0;
    // waitpid is repeated only when a signal interrupted it; any other failure ends the wait. The
    // exit status is dropped, so callers can't learn how the program ended.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Starts the program without waiting; a detached thread collects its exit so
// no zombie is left behind (no fork of this process, which may run threads).
void spawnDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    // A failed start gives -1 and creates no thread. The check matters because waitpid with -1
    // would collect an arbitrary child, perhaps one that another caller is waiting for.
    const pid_t pid = spawn(program, arguments);
    if (pid > 0)
        std::thread([pid] { waitFor(pid); }).detach();
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {
    };
    // Folders usually carry execute permission as well, so the regular-file test is what keeps
    // them out. stat follows symbolic links, so a link to a program counts as a program.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program as exec should see it: Windows paths mapped, bare names left
// for the PATH search.
std::string programPath(std::string_view command)
{
    const std::string trimmed = TrimText(command);
    // The colon is tested too, so a drive-relative name without any slash, such as "C:prog.exe",
    // is mapped instead of being looked up on the PATH.
    if (trimmed.find_first_of("/\\:") == std::string::npos)
        return trimmed;
    return localPath(trimmed);
}

// --- Decompression ----------------------------------------------------------------

constexpr size_t kMaxInflated = size_t(512) << 20;

[[noreturn]] void inflateError()
{
    throw EZURoException(LiteralAsNative("Erro ao descompactar os dados."));
}

// Beyond the caller's limit: the default one keeps the general message.
[[noreturn]] void limitError(size_t limit)
{
    // DecompressBytes cuts every requested limit down to kMaxInflated, so a caller asking for that
    // much or more also lands here and gets the general message.
    if (limit == kMaxInflated)
        inflateError();
    throw EZURoException(LiteralAsNative("Dados descompactados excedem o limite de ") +
                         std::to_string(limit) + LiteralAsNative(" bytes."));
}

// Inflates with the given window bits (-15 raw, 15 zlib, 31 gzip); stops at the
// end of the first stream.
Bytes inflateData(std::string_view data, int windowBits, size_t limit)
{
    // Zeroed fields make zlib use its default allocator. Once inflateInit2 succeeds, each way out
    // of this function below has to call inflateEnd, or zlib's internal memory leaks.
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK)
        inflateError();
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    Bytes out;
    char buffer[65536];
    int rc = Z_OK;
    // Each pass refills the same 64 KiB buffer and appends what was produced. An output of 100000
    // bytes takes one pass of 65536 and another of 34464. Bytes after the end of the stream are
    // ignored.
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR ends here as well: it is what zlib returns when the input ran out exactly as
        // the previous pass filled the buffer, so that cut-off stream is also reported.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            inflateError();
        }
        out.append(buffer, sizeof buffer - zs.avail_out);
        // Checked after each pass, so memory use exceeds the limit by no more than one buffer
        // before a small input with a huge expansion is stopped.
        if (out.size() > limit) {
            inflateEnd(&zs);
            limitError(limit);
        }
        // Space left in the buffer shows that zlib had nothing more to deliver. With a full
        // buffer, output may still be pending although all input is consumed, so the loop must go
        // on.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            inflateEnd(&zs); // input ended before the stream did
            inflateError();
        }
    } while (rc != Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

unsigned readLe16(std::string_view s, size_t at)
{
    // The casts to unsigned char stop bytes from 0x80 upwards from turning negative where char is
    // signed. Bytes 34 12 give 0x1234. The caller must make sure that at + 1 lies inside the text.
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned>(static_cast<unsigned char>(s[at + 1]))
                                                   << 8;
}

unsigned long readLe32(std::string_view s, size_t at)
{
    // The upper half is widened before the shift, so its top bit can't land in a sign bit. Bytes
    // 78 56 34 12 give 0x5678 and 0x1234, together 0x12345678.
    return readLe16(s, at) | static_cast<unsigned long>(readLe16(s, at + 2)) << 16;
}

// The content of the first entry of a ZIP archive (stored or deflated).
Bytes firstZipEntry(std::string_view zip, size_t limit)
{
    // The fixed part of a ZIP local header takes 30 bytes, so this one check covers all the
    // fixed-offset reads below.
    if (zip.size() < 30)
        inflateError();
    const unsigned flags = readLe16(zip, 6);
    const unsigned method = readLe16(zip, 8);
    const unsigned long compressedSize = readLe32(zip, 18);
    // The file name and the extra field follow the fixed part, with their lengths at offsets 26
    // and 28. A name of 8 bytes and no extra field put the content at 38.
    const size_t start = 30 + readLe16(zip, 26) + readLe16(zip, 28);
    if (start > zip.size())
        inflateError();
    // Bit 3 says that the sizes were written after the content, so the header's size field can't
    // be used. Deflated data still works then, because the stream marks its own end.
    const bool sizeKnown = (flags & 0x08) == 0;
    std::string_view data = zip.substr(start);
    if (sizeKnown) {
        if (compressedSize > data.size())
            inflateError();
        data = data.substr(0, compressedSize);
    }
    if (method == 0) {
        if (!sizeKnown)
            inflateError(); // a stored entry without its size cannot be delimited
        // Stored content bypasses inflateData, so the limit has to be applied here.
        if (data.size() > limit)
            limitError(limit);
        return Bytes(data);
    }
    if (method != 8)
        inflateError();
    return inflateData(data, -15, limit);
}

} // namespace

// --- Paths and files ----------------------------------------------------------------

std::string ApplicationFolder()
{
    // The error_code overload reports failure without throwing. If the link can't be read, for
    // instance because /proc is not mounted, the current folder stands in.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string WithTrailingBackslash(std::string_view path)
{
    std::string p = TrimText(path);
    if (p.empty() || p.back() == '\\' || p.back() == '/')
        return p;
    // Only a path with "/" and no "\" counts as local. "C:/Dados" gets "/", while a mixed path or
    // a bare name such as "Dados" gets "\".
    const bool local = p.find('/') != std::string::npos && p.find('\\') == std::string::npos;
    p += local ? '/' : '\\';
    return p;
}

std::string WithoutTrailingDelimiter(std::string_view path)
{
    std::string p = TrimText(path);
    // Removes roots as well: "/" becomes empty and "C:\" becomes "C:".
    while (!p.empty() && (p.back() == '\\' || p.back() == '/'))
        p.pop_back();
    return p;
}

bool AnyFileMatches(std::string_view pathOrMask)
{
    std::string folder, pattern;
    splitFolder(localPath(pathOrMask), folder, pattern);
    // A path ending in a delimiter has no last part and gives false, even when that folder exists.
    // The wildcards work in the last part only; the folder is taken literally.
    return !pattern.empty() && !matchingEntries(folder, pattern).empty();
}

void ListFilesByMask(std::string_view mask, std::vector<std::string>& target, bool withFolder,
                     TFileSortKind sortKind, TFileSortOrder sortOrder)
{
    target.clear();
    std::string folder, pattern;
    splitFolder(localPath(mask), folder, pattern);
    if (pattern.empty())
        return;
    const std::string prefix = withFolder ? folder : std::string();
    std::vector<std::string> entries;
    for (const std::string& name : matchingEntries(folder, pattern)) {
        // Time sorting puts a time stamp text and a bar in front of each name, so one text
        // comparison orders by time first and then by name. An entry whose stat fails gets time 0
        // and sorts with the oldest.
        if (sortKind == TFileSortKind::ByModificationTime) {
            struct stat st {
            };
            std::time_t mtime = ::stat((folder + name).c_str(), &st) == 0 ? st.st_mtime : 0;
            entries.push_back(CompactTimestampText(UnixTimeToLocalDateTime(mtime)) + "|" + prefix + name);
        } else {
            entries.push_back(prefix + name);
        }
    }
    // Without a sort kind the folder's own order is kept and sortOrder has no effect.
    if (sortKind == TFileSortKind::None) {
        target = std::move(entries);
        return;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        return platform::CompareTextIgnoreCase(a, b) < 0;
    });
    for (std::string& e : entries) {
        // Cuts the sort key up to the first bar, which is the separator added above; a bar inside
        // the file name comes later and stays.
        if (sortKind == TFileSortKind::ByModificationTime)
            e.erase(0, e.find('|') + 1);
        // Putting each entry in front reverses the ascending list: a, b, c becomes c, b, a.
        // Entries that compare equal are reversed too.
        if (sortOrder == TFileSortOrder::Descending)
            target.insert(target.begin(), std::move(e));
        else
            target.push_back(std::move(e));
    }
}

bool ReadBytesFromFile(std::string_view fileName, Bytes& bytes, std::string& failure)
{
    failure.clear();
    const std::string name(fileName);
    int err = 0;
    // False is reserved for a missing file. The folder, open and read failures leave the switch
    // and return true with failure filled, so a caller has to look at failure before using bytes.
    switch (platform::ReadWholeFile(localPath(fileName), bytes, err)) {
    case platform::TFileReadResult::Read:
        return true;
    case platform::TFileReadResult::NotFound:
        return false;
    case platform::TFileReadResult::Folder:
        failure = "Arquivo: " + name + " é uma pasta, não um arquivo";
        break;
    case platform::TFileReadResult::OpenFailed:
        failure = "Não foi possível abrir o arquivo: " + name;
        break;
    case platform::TFileReadResult::ReadFailed:
        failure = "Erro ao ler o arquivo: " + name;
        break;
    }
    return true;
}

void SaveBytesToFile(std::string_view fileName, std::string_view bytes, bool createFolders)
{
    WriteBytesToFile(fileName, bytes, false, false, createFolders);
}

void WriteBytesToFile(std::string_view fileName, std::string_view bytes, bool append, bool addLineBreak,
                      bool createFolders)
{
    if (fileName.empty())
        return;
    const std::string path = localPath(fileName);
    std::error_code ec;
    // With ec supplied, a path that can't be examined counts as missing and does not throw; the
    // write further down then reports the actual problem.
    const bool exists = fs::exists(path, ec);
    // This also applies when addLineBreak is set: empty bytes never add a bare CR LF to an
    // existing file. A missing file is still created, empty or holding just the line break.
    if (exists && bytes.empty())
        return;
    if (!exists && createFolders) {
        const fs::path folder = fs::path(path).parent_path();
        if (!folder.empty()) {
            // ec stays clear when the folders are already there, so only a real failure raises the
            // error.
            fs::create_directories(folder, ec);
            if (ec)
                writeError(fileName, ec.message());
        }
    }
    std::string data(bytes);
    if (addLineBreak)
        data += "\r\n";
    if (append) {
        appendToFile(path, fileName, data);
        return;
    }
    try {
        // A failure here arrives as std::runtime_error and is turned into EZURoException, so
        // callers handle one kind of error for both ways of writing.
        platform::WriteFileAtomically(path, data, false);
    } catch (const std::runtime_error& e) {
        writeError(fileName, e.what());
    }
}

void AppendLogLine(std::string_view fileName, std::string_view bytes, bool describe)
{
    if (fileName.empty())
        return;
    // The try also covers the text conversion and the path mapping, so a failure there can't reach
    // the caller either.
    try {
        std::string data = describe ? NativeToAnsi(DescribeControlChars(bytes)) : std::string(bytes);
        // Also a missing log is created by an append, so two writers that start
        // it at the same moment both keep their line.
        data += "\r\n";
        // Tests the caller's bytes, not data, which already holds CR LF. A missing log is
        // therefore started even by an empty line.
        if (bytes.empty()) {
            std::error_code ec;
            if (fs::exists(localPath(fileName), ec))
                return; // an empty line is not added to an existing log
        }
        appendToFile(localPath(fileName), fileName, data);
    } catch (...) {
        // Logging never disturbs the operation being logged.
    }
}

std::string DescribeControlChars(std::string_view bytes)
{
    static const char* const names[33] = {
        "[NUL]", "[SOH]", "[STX]", "[ETX]", nullptr, "[ENQ]", "[ACK]", nullptr, "[BS]",  "[TAB]", "[LF]",
        nullptr, "[FF]",  "[CR]",  nullptr, nullptr, nullptr, "[WAK]", nullptr, nullptr, nullptr, "[NAK]",
        nullptr, nullptr, nullptr, nullptr, nullptr, "[ESC]", "[FS]",  "[GS]",  nullptr, nullptr, nullptr};
    std::string out;
    for (char ch : bytes) {
        // Without the conversion, bytes from 128 upwards could be negative where char is signed,
        // and would then index before the start of names.
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 32 && b <= 126)
            out += ch;
        else if (b < 32 && names[b])
            out += names[b];
        else
            out += "[" + std::to_string(b) + "]";
    }
    return out;
}

std::string GetFileVersionText(std::string_view)
{
    return {};
}

std::string ErrorCodeHex(unsigned errorCode)
{
    // errno keeps only the latest error, so a caller relying on the default must call this before
    // any other library call can change it.
    if (errorCode == 0)
        errorCode = static_cast<unsigned>(errno);
    char text[16];
    std::snprintf(text, sizeof text, "%08X", errorCode);
    return text;
}

// --- Processes and libraries ----------------------------------------------------------

std::vector<std::string> SplitCommandLine(std::string_view parameters)
{
    std::vector<std::string> args;
    std::string current;
    // inArgument is separate from current being empty, so that a pair of quotes with nothing
    // between them still yields an empty argument, while a run of blanks yields none.
    bool inArgument = false, quoted = false;
    size_t i = 0;
    while (i < parameters.size()) {
        const char c = parameters[i];
        // Backslashes are special only in front of a quote, so a path like C:\Dados\x passes
        // unchanged. For a\\"b c" d, the two backslashes become one, the quote then opens a group,
        // and the arguments are a\b c and d.
        if (c == '\\') {
            size_t slashes = 0;
            while (i < parameters.size() && parameters[i] == '\\')
                ++slashes, ++i;
            if (i < parameters.size() && parameters[i] == '"') {
                // 2n backslashes and a quote: n backslashes, then the quote acts;
                // 2n+1: n backslashes and a literal quote.
                current.append(slashes / 2, '\\');
                // After an even count the quote is left in place, and the next pass of the loop
                // treats it as a delimiter.
                if (slashes % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(slashes, '\\');
            }
            inArgument = true;
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
                current += '"'; // "" inside quotes is one quote
                i += 2;
                continue;
            }
            quoted = !quoted;
            inArgument = true;
            ++i;
            continue;
        }
        // Blanks inside quotes fall through and are kept as text. A quote that is never closed
        // makes the rest of the parameters one argument.
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

void RunCommand(std::string_view command, std::string_view parameters, bool wait, TWindowShowMode showMode)
{
    RunCommand(command, SplitCommandLine(TrimText(parameters)), wait, showMode);
}

void RunCommand(std::string_view command, const std::vector<std::string>& arguments, bool wait,
                TWindowShowMode)
{
    const std::string program = programPath(command);
    if (program.empty())
        return;
    // With wait only a program can be run: a document is not passed to the opener, and a failed
    // start returns without a message.
    if (wait) {
        const pid_t pid = spawn(program, arguments);
        if (pid > 0)
            waitFor(pid);
        return;
    }
    // Without waiting the original asked the shell to "open" it: a program
    // runs, anything else (a document, a folder, an address) goes to the
    // desktop's opener.
    const bool runnable = program.find('/') == std::string::npos || isExecutableFile(program);
    // A bare name counts as runnable without checking that it exists, since the PATH search
    // happens at the start itself. The folder test sends a name that is a folder in the current
    // directory to the opener.
    if (runnable && !fs::is_directory(program)) {
        spawnDetached(program, arguments);
    } else {
        std::vector<std::string> openerArgs{program};
        openerArgs.insert(openerArgs.end(), arguments.begin(), arguments.end());
        spawnDetached("xdg-open", openerArgs);
    }
}

void OpenWithShell(std::string_view target)
{
    const std::string t = TrimText(target);
    if (t.empty())
        return;
    // An address or a document is never run as a program.
    const bool address = t.find("://") != std::string::npos || t.rfind("mailto:", 0) == 0;
    const std::string local = address ? t : localPath(t);
    if (!address && isExecutableFile(local) && !fs::is_directory(local))
        spawnDetached(local, {});
    else
        spawnDetached("xdg-open", {local});
}

bool LoadLibraryFunction(std::string_view libraryName, std::string_view functionName, void*& function)
{
    // Cleared first, so the caller never keeps an old pointer when the call returns false.
    function = nullptr;
    const std::string name = TrimText(libraryName);
    if (name.empty())
        return false;
    const std::string file = libraryFile(name);
    // A library already in the process is used as it is: binding many functions
    // of one library takes one load, which one UnloadLibraryByName releases.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // Remembers who made the load. Only a load made by this call may be undone after a failed
    // look-up; one that was there before belongs to someone else.
    const bool loadedHere = handle == nullptr;
    if (loadedHere)
        handle = ::dlopen(file.c_str(), RTLD_NOW);
    else
        ::dlclose(handle); // the reference RTLD_NOLOAD just took
    if (!handle)
        return false;
    // dlsym needs a terminated string, which a string_view does not guarantee, hence the copy.
    function = ::dlsym(handle, std::string(functionName).c_str());
    if (!function && loadedHere)
        ::dlclose(handle); // a failed look-up leaves no load behind
    return function != nullptr;
}

bool UnloadLibraryByName(std::string_view libraryName)
{
    const std::string name = TrimText(libraryName);
    if (name.empty())
        return true;
    const std::string file = libraryFile(name);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, but it adds a
    // reference. With two loads the count goes to 3, the first dlclose returns it to 2 and the
    // second releases one, leaving 1.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return true;
    ::dlclose(handle); // the reference RTLD_NOLOAD just took
    return ::dlclose(handle) == 0;
}

TZURoLibrary::~TZURoLibrary()
{
    Close();
}

bool TZURoLibrary::Open(std::string_view fileName)
{
    // Keeps one load per holder. A second dlopen would raise the reference count, and the single
    // dlclose in Close could not balance it.
    if (FHandle)
        return true;
    const std::string name = TrimText(fileName);
    FLoadError.clear();
    if (!name.empty()) {
        ::dlerror();
        // The dlerror call above discards any older message, so the text read after a failure
        // belongs to this dlopen.
        FHandle = ::dlopen(libraryFile(name).c_str(), RTLD_NOW);
        if (!FHandle) {
            const char* reason = ::dlerror();
            FLoadError = reason ? reason : "";
        }
    }
    return FHandle != nullptr;
}

void* TZURoLibrary::Function(std::string_view functionName) const
{
    // The pointer is usable only while the library stays loaded, so it must not be called after
    // Close or the destructor has given back the last load.
    return FHandle ? ::dlsym(FHandle, std::string(functionName).c_str()) : nullptr;
}

void TZURoLibrary::Close()
{
    if (FHandle)
        ::dlclose(FHandle);
    // Resetting the handle makes a second Close, or the destructor after Close, do nothing, and
    // lets Open load again.
    FHandle = nullptr;
}

// --- Data conversion ------------------------------------------------------------------

Bytes DecompressBytes(std::string_view bytes)
{
    return DecompressBytes(bytes, kMaxInflated);
}

Bytes DecompressBytes(std::string_view bytes, size_t maxBytes)
{
    // A caller can lower the ceiling but not raise it above kMaxInflated.
    const size_t limit = std::min(maxBytes, kMaxInflated);
    // Reads bytes as unsigned, because 0x8B held in a signed char would never equal the constant
    // it is compared with.
    auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    if (bytes.size() >= 3 && at(0) == 0x1F && at(1) == 0x8B && at(2) == 0x08)
        return inflateData(bytes, 15 + 16, limit); // zlib reads the gzip header and its optional fields
    // A zlib header: deflate method, window up to 32K, header check multiple of 31.
    if (bytes.size() >= 2 && (at(0) & 0x0F) == 8 && (at(0) >> 4) <= 7 && (at(0) * 256 + at(1)) % 31 == 0)
        return inflateData(bytes, 15, limit);
    // This signature can't be mistaken for a zlib header, as the low four bits of 0x50 are 0 and
    // not 8. For comparison, 78 9C passes the zlib test: 0x789C is 30876, which is 31 times 996.
    if (bytes.size() >= 4 && at(0) == 0x50 && at(1) == 0x4B && at(2) == 0x03 && at(3) == 0x04)
        return firstZipEntry(bytes, limit);
    // Raw deflate has no signature, so data of an unknown kind ends up here too and is normally
    // rejected by inflate.
    return inflateData(bytes, -15, limit);
}

Bytes DecompressStream(std::istream& stream)
{
    const std::string data(std::istreambuf_iterator<char>(stream), {});
    return DecompressBytes(data);
}

bool LooksLikeIniText(std::string_view text)
{
    return text.find('[') != std::string_view::npos && text.find(']') != std::string_view::npos &&
           text.find('=') != std::string_view::npos;
}

bool LooksLikeMarkup(std::string_view text)
{
    return text.find('<') != std::string_view::npos && text.find('>') != std::string_view::npos;
}

bool LooksLikeFileName(std::string_view text)
{
    return !text.empty() && !LooksLikeMarkup(text) && !LooksLikeIniText(text) && TextLength(text) <= 254;
}

void LoadIniFromFileOrText(std::string_view fileOrText, platform::TMemIniFile& ini)
{
    platform::TStringList lines;
    // The content test comes first, so a file name that itself contains "[", "]" and "=" is read
    // as INI text. Hex escapes are decoded for text passed directly, not for a file's content.
    if (LooksLikeIniText(fileOrText)) {
        lines.SetText(AnsiToNative(DecodeHexEscapes(fileOrText)));
        ini.SetStrings(lines.Items());
        return;
    }
    if (!LooksLikeFileName(fileOrText))
        throw EZURoException(LiteralAsNative("String INI informada não é válida."));
    const std::string path = localPath(fileOrText);
    std::string bytes;
    bool found = false;
    // A read error is treated like a missing file, so both give the same "não encontrado" message.
    try {
        found = platform::ReadFileBytes(path, bytes);
    } catch (const std::runtime_error&) {
        found = false;
    }
    if (!found)
        throw EZURoException(LiteralAsNative("Arquivo: ") + std::string(fileOrText) +
                             LiteralAsNative(" não encontrado."));
    static const std::string bom = "\xEF\xBB\xBF";
    // A file starting with the UTF-8 mark is taken as it is, minus those three bytes; any other is
    // converted from ANSI. Leaving the mark in would make it part of the first line and spoil a
    // section name there.
    const std::string text =
        bytes.compare(0, bom.size(), bom) == 0 ? bytes.substr(bom.size()) : AnsiToNative(bytes);
    lines.SetText(text);
    ini.SetStrings(lines.Items());
}

Bytes XorScramble(std::string_view bytes, std::string_view key)
{
    Bytes out(bytes);
    // An empty key returns the bytes unchanged; going on would divide by zero in the remainder
    // below.
    if (bytes.empty() || key.empty())
        return out;
    for (size_t i = 0; i < out.size(); ++i) {
        const char k = key[i % key.size()];
        // A byte equal to its key byte would become 0, so it stays. With key byte 0x13, 0x41
        // becomes 0x52 and a second pass gives 0x41 again, while 0x13 stays 0x13 both times.
        if (out[i] != k)
            out[i] = static_cast<char>(out[i] ^ k);
    }
    return out;
}
