#pragma once
// Whole-file reads and crash-safe whole-file writes, shared by the INI file and
// the string list.

#include <string>
#include <string_view>

namespace platform
{

// The bytes of the file. Returns false (and leaves bytes empty) when the file
// does not exist; throws std::runtime_error when it exists but cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Replaces the file's content with bytes: the data goes to a temporary file in
// the same folder, is flushed to disk and then renamed over the target, so a
// crash leaves either the old or the new content, never a mix. An existing
// file keeps its permissions; a symbolic link is written through to its target.
// With createFolders, missing folders of the path are created first.
// Throws std::runtime_error naming the file on any failure.
void WriteFileAtomically(const std::string& path, std::string_view bytes, bool createFolders);

} // namespace platform
