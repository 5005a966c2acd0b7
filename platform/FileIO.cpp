/*
 * Reads whole files into a string and replaces whole files through a temporary one. ReadWholeFile
 * reports each outcome as a value, and ReadFileBytes turns these into true, false for a missing
 * file, or an exception. WriteFileAtomically depends on its order: resolve a link, create folders
 * if asked, create the temporary file, set its mode, write, flush, close, rename. The old content
 * stays in place until that last step.
 */
#include "FileIO.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

std::runtime_error fileError(const std::string& what, const std::string& path, int err)
{
    return std::runtime_error(what + ": " + path + " (" + std::strerror(err) + ")");
}

} // namespace

TFileReadResult ReadWholeFile(const std::string& path, std::string& bytes, int& errorCode)
{
    bytes.clear();
    errorCode = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        errorCode = errno;
        return errorCode == ENOENT || errorCode == ENOTDIR ? TFileReadResult::NotFound
                                                           : TFileReadResult::OpenFailed;
    }
    // A folder opens for reading; only its read would fail.
    struct stat st {
    };
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errorCode = EISDIR;
        return TFileReadResult::Folder;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            errorCode = errno;
            ::close(fd);
            // Drops the part read so far, so callers cannot mistake it for the whole file.
            bytes.clear();
            return TFileReadResult::ReadFailed;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return TFileReadResult::Read;
}

bool ReadFileBytes(const std::string& path, std::string& bytes)
{
    int err = 0;
    switch (ReadWholeFile(path, bytes, err)) {
    case TFileReadResult::Read:
        return true;
    case TFileReadResult::NotFound:
        return false;
    case TFileReadResult::OpenFailed:
        throw fileError("Erro ao abrir o arquivo", path, err);
    case TFileReadResult::Folder:
    case TFileReadResult::ReadFailed:
        break;
    }
    throw fileError("Erro ao ler o arquivo", path, err);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, bool createFolders)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        // Renaming onto the link would replace the link itself, so the file it points to becomes
        // the target.
        fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    fs::path folder = target.parent_path();
    if (createFolders && !folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec)
            throw fileError("Erro ao criar a pasta", folder.string(), ec.value());
    }

    // Kept beside the target because rename works only within one file system. mkstemp writes the
    // chosen name into its argument, hence the writable, zero-terminated copy.
    std::string tmpl = target.string() + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw fileError("Erro ao gravar o arquivo", target.string(), errno);
    const std::string tmpName(name.data());

    // err is passed by value, so close and unlink cannot change the code that is reported.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpName.c_str());
        throw fileError("Erro ao gravar o arquivo", target.string(), err);
    };

    struct stat st {
    };
    // mkstemp creates the file for its owner only, so a new file needs 0644 set explicitly; an
    // existing one passes on its permission bits.
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    if (::fchmod(fd, mode) != 0)
        fail(errno);

    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    // Must precede the rename; otherwise a crash could leave the final name on data that never
    // reached the disk.
    if (::fsync(fd) != 0)
        fail(errno);
    // The fail helper is not used from here on, as it would close the descriptor a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpName.c_str());
        throw fileError("Erro ao gravar o arquivo", target.string(), err);
    }
    if (::rename(tmpName.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpName.c_str());
        throw fileError("Erro ao gravar o arquivo", target.string(), err);
    }
}

} // namespace platform
