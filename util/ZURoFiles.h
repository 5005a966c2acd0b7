#pragma once
// Files, paths, processes and logs: the program's folder, listing files by
// mask, trailing path delimiters, running a command or opening a document,
// loading a function from a shared library (and a load of one owned by its
// holder), reading a file whole and writing bytes to a file, the log
// writer every device, SAT and web-service log goes through, decompression of
// compressed answers, loading an in-memory INI from a file or from INI text,
// error codes as hexadecimal text and the XOR scrambling of passwords held in
// memory.
//
// Paths: every routine that opens a file takes either a local path or a Windows
// path as the checkout is written with ("C:\LOJAMESTRE\NFCe\Log\x.log"), which
// goes through platform::MapWindowsPath. File masks and names match without
// regard to case, as on Windows.
//
// The routines are stateless; safe to call from several threads (log lines from several threads
// or processes never mix: each line is one append).

#include <ctime>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "ZURoException.h"
#include "ZURoText.h"

namespace platform
{
class TMemIniFile;
}

// --- Paths and files -----------------------------------------------------------

// The folder of the running program, ending in "/".
std::string ApplicationFolder();
// The trimmed path with a delimiter appended unless it is empty or already ends
// in one: "\" for a Windows path (' C:\Dados ' -> 'C:\Dados\'), "/" for a local
// path that uses only "/" ('/srv/pdv' -> '/srv/pdv/').
std::string WithTrailingBackslash(std::string_view path);
// The trimmed path without every trailing "\" and "/": 'C:\Dados\/\' -> 'C:\Dados'.
std::string WithoutTrailingDelimiter(std::string_view path);
// True when a folder entry other than "." and ".." matches the path or mask
// ("*" and "?" wildcards; "*.*" is every name).
bool AnyFileMatches(std::string_view pathOrMask);

enum class TFileSortKind { None = 0, ByModificationTime = 1, ByName = 2 };
enum class TFileSortOrder { Ascending = 1, Descending = 2 };
// Fills target (emptied first) with the entries (files and folders) matching
// the mask, each with the mask's local folder in front when withFolder is set.
// Sorting by name ignores case; by time it is chronological, ties by name.
void ListFilesByMask(std::string_view mask, std::vector<std::string>& target, bool withFolder = true,
                     TFileSortKind sortKind = TFileSortKind::None,
                     TFileSortOrder sortOrder = TFileSortOrder::Ascending);

// Reads the whole file into bytes (emptied first). False, with bytes empty,
// when the file does not exist: each caller has its own message or default for
// that. Every other failure sets failure to a message naming the file as
// given: "Arquivo: <name> é uma pasta, não um arquivo", "Não foi possível
// abrir o arquivo: <name>" (no permission to read it, say) or "Erro ao ler o
// arquivo: <name>"; failure is empty after a read or a missing file.
bool ReadBytesFromFile(std::string_view fileName, Bytes& bytes, std::string& failure);
// The same raising the failure as E, so each library raises its own kind of
// EZURoException: ReadBytesFromFile<EZURoSATErro>(name, bytes).
template <class E = EZURoException> bool ReadBytesFromFile(std::string_view fileName, Bytes& bytes)
{
    std::string failure;
    const bool found = ReadBytesFromFile(fileName, bytes, failure);
    if (!failure.empty())
        throw E(failure);
    return found;
}

// WriteBytesToFile replacing the file, without a line break.
void SaveBytesToFile(std::string_view fileName, std::string_view bytes, bool createFolders = false);
// Writes bytes (and CR LF when addLineBreak) to the file. An empty file name
// does nothing; so do empty bytes when the file exists (it is not emptied).
// With append the bytes go to the end of the file in one write, so lines of
// other writers are never lost or mixed; otherwise the file is replaced in one
// step (a crash leaves the old or the new content, never half of it). With
// createFolders the missing folders are created. Raises EZURoException when
// the file cannot be written.
void WriteBytesToFile(std::string_view fileName, std::string_view bytes, bool append = false,
                      bool addLineBreak = false, bool createFolders = false);
// Appends one line (the bytes, or with describe their DescribeControlChars
// rendering) and CR LF to the log file. An empty file name does nothing; the
// folder is not created; every error is swallowed: logging never disturbs the
// operation being logged. Callers put their time stamp in front.
void AppendLogLine(std::string_view fileName, std::string_view bytes, bool describe = false);
// Readable bytes: 32..126 as themselves, named controls ([ESC], [LF] ...),
// any other byte as its decimal value in brackets: 1B 40 41 0A 04 ->
// "[ESC]@A[LF][4]".
std::string DescribeControlChars(std::string_view bytes);
// Shared libraries carry no version resource here: always empty.
std::string GetFileVersionText(std::string_view fileName);
// The error code (0 = the calling thread's last error, errno) as eight
// upper-case hexadecimal digits: 2 -> "00000002".
std::string ErrorCodeHex(unsigned errorCode = 0);

// --- Processes and libraries ---------------------------------------------------

// Window-show modes of the original platform; Linux programs take no such hint.
enum TWindowShowMode { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

// Runs the trimmed command (a program on the PATH, a local path or a mapped
// Windows path) with the trimmed parameters as its arguments, never through a
// shell. The parameters are split as a Windows program splits its command line:
// blanks separate, double quotes group ("a b" is one argument, "" inside quotes
// is a quote, \" is a quote). With wait, waits until the process ends; without
// it, starts the program, or opens a document or address with its associated
// program (xdg-open), and returns at once. Failures are not reported.
void RunCommand(std::string_view command, std::string_view parameters = {}, bool wait = false,
                TWindowShowMode showMode = SW_SHOWNORMAL);
// The same with the arguments already split: each reaches the program exactly.
void RunCommand(std::string_view command, const std::vector<std::string>& arguments, bool wait,
                TWindowShowMode showMode = SW_SHOWNORMAL);
// The arguments RunCommand makes of a parameter text.
std::vector<std::string> SplitCommandLine(std::string_view parameters);
// Opens a file, folder or address with its associated program, without waiting.
void OpenWithShell(std::string_view target);

// Loads the library when it is not in the process yet (so binding many of its
// functions takes one load) and looks the function up; false and a null pointer
// when either is missing, and then no load of this call is left behind.
bool LoadLibraryFunction(std::string_view libraryName, std::string_view functionName, void*& function);
// Releases one load of the library; true when the name is empty or the library
// is not loaded, else whether the release succeeded (false for a library the
// program was linked with, which has no load to release).
bool UnloadLibraryByName(std::string_view libraryName);

// A load of a shared library held by one owner and given back when the owner
// closes it or is destroyed. Each holder's load is its own: another holder of
// the same library, or whoever else loaded it, giving a load back never
// unmaps the functions looked up here. The file name is taken as the routines
// above take it: trimmed, a bare name left to the platform's library search, a
// name with a folder (a Windows path too) mapped to the local one.
//
// Example: TZURoLibrary lib; lib.Open("libz.so.1"); lib.Function("zlibVersion")
// gives the function; after lib.Close() it gives nullptr.
class TZURoLibrary
{
  public:
    TZURoLibrary() = default;
    ~TZURoLibrary();
    TZURoLibrary(const TZURoLibrary&) = delete;
    TZURoLibrary& operator=(const TZURoLibrary&) = delete;

    // Loads the library unless this holder has a load already (then the file
    // name is not looked at); whether a load is held. An empty name loads
    // nothing.
    bool Open(std::string_view fileName);
    bool Loaded() const { return FHandle != nullptr; }
    // Why the last Open that failed did not load the library, in the loader's
    // words (dlerror: "SAT.DLL: invalid ELF header"); empty after a load.
    const std::string& LoadError() const { return FLoadError; }
    // The function of the library held, or nullptr when none is held or it
    // has no such function.
    void* Function(std::string_view functionName) const;
    // Gives the load back; nothing when none is held.
    void Close();

  private:
    void* FHandle = nullptr;
    std::string FLoadError;
};

// --- Data conversion ------------------------------------------------------------

// Inflates gzip, zlib (any valid zlib header), the first entry of a ZIP
// archive, or else raw deflate data. Raises EZURoException for data that does
// not decompress or would exceed 512 MiB.
Bytes DecompressBytes(std::string_view bytes);
// The same with a smaller ceiling: output beyond maxBytes raises EZURoException
// "Dados descompactados excedem o limite de <maxBytes> bytes." before more is
// inflated.
Bytes DecompressBytes(std::string_view bytes, size_t maxBytes);
// DecompressBytes of the stream's remaining content.
Bytes DecompressStream(std::istream& stream);
// Fills the INI from INI text (with "\xHH" escapes decoded) or from a file,
// replacing its whole content. Raises EZURoException "String INI informada não
// é válida." or "Arquivo: %s não encontrado.".
void LoadIniFromFileOrText(std::string_view fileOrText, platform::TMemIniFile& ini);
// The text holds "[", "]" and "=".
bool LooksLikeIniText(std::string_view text);
// The text holds "<" and ">".
bool LooksLikeMarkup(std::string_view text);
// Not empty, neither markup nor INI text, at most 254 characters.
bool LooksLikeFileName(std::string_view text);
// Each byte XORed with the repeating key, except a byte equal to its key byte,
// which stays (no zero byte is ever produced). Applying it twice with the same
// key restores any input without zero bytes.
Bytes XorScramble(std::string_view bytes, std::string_view key);
