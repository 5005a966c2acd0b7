#pragma once
// Whole-file reads and crash-safe whole-file writes, shared by the INI file and
// the string list.

#include <string>
#include <string_view>

namespace platform
{

// How a whole-file read ended: the file was read, or why it was not.
enum class TFileReadResult { Read, NotFound, Folder, OpenFailed, ReadFailed };

// Reads the whole file into bytes (emptied first, and empty again after any
// failure). NotFound: nothing exists at the path, or a part of it that should
// be a folder is a file. Folder: the path names a folder. OpenFailed (no
// permission to read the file, say) and ReadFailed (an I/O error) leave errno's
// code in errorCode.
TFileReadResult ReadWholeFile(const std::string& path, std::string& bytes, int& errorCode);

// The bytes of the file. Returns false (and leaves bytes empty) when the file
// does not exist; throws std::runtime_error when it exists but cannot be read
// (a folder included).
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Replaces the file's content with bytes: the data goes to a temporary file in
// the same folder, is flushed to disk and then renamed over the target, so a
// crash leaves either the old or the new content, never a mix. An existing
// file keeps its permissions; a symbolic link is written through to its target.
// With createFolders, missing folders of the path are created first.
// Throws std::runtime_error naming the file on any failure.
void WriteFileAtomically(const std::string& path, std::string_view bytes, bool createFolders);

} // namespace platform
