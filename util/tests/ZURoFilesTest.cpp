/*
 * Checks the file, log, shared library, command, decompression, INI, XOR and error code helpers
 * against real files and processes. Tests that touch the disk use a fixture that points PDV_ROOT
 * at a private temporary folder, so a path such as C:\NFCe\x.txt lands below that folder and can
 * be read back through its plain path. Most tests walk a table of rows and print the row's name
 * when a check fails. The zlib and ZIP inputs for decompression are built here in memory, so the
 * expected content is known in advance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "ConvertError.h"
#include "IniFile.h"
#include "ZURoException.h"
#include "ZURoFiles.h"

namespace fs = std::filesystem;

namespace
{

// The environment variable is state shared by the whole process, so SetUp and TearDown save and
// restore it around the test body. A test that uses a Windows path or writes files has to be a
// TEST_F on this fixture; a plain TEST would run with whatever root the environment happens to
// have.
class ZURoFilesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart and the test name keeps tests of one run apart,
        // as in pdv-files-4242-LogLines. The name also stays short enough for the socket path that
        // one test puts below it.
        dir_ = fs::temp_directory_path() / ("pdv-files-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run can leave its folder behind and process ids are reused, so old content is
        // cleared first. Removing a folder that isn't there is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The value is copied into a string before setenv runs, because setenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("PDV_ROOT"))
            oldRoot_ = old, hadRoot_ = true;
        setenv("PDV_ROOT", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        // A variable that was unset must be unset again. Writing back an empty string would leave
        // it defined, which getenv reports differently.
        if (hadRoot_)
            setenv("PDV_ROOT", oldRoot_.c_str(), 1);
        else
            unsetenv("PDV_ROOT");
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Binary mode keeps CR LF pairs as they are, which the line break checks depend on. A file
    // that can't be opened also yields an empty string, so a test that must tell an empty file
    // from an absent one has to check fs::exists first.
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Makes the parent folders first, so a test can name a nested file directly. The stream is a
    // temporary that closes at the end of its statement, so the bytes are on disk before the
    // caller goes on.
    static void write(const std::string& file, const std::string& bytes)
    {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path dir_;
    std::string oldRoot_;
    // Tells a variable that was set to an empty value from one that wasn't set, which oldRoot_
    // alone can't show.
    bool hadRoot_ = false;
};

} // namespace

TEST(ZURoFiles, PathDelimiters)
{
    // The delimiter that gets added follows the style of the path: /srv/pdv gets a slash, while
    // Log, which has no delimiter to go by, gets a backslash. Surrounding blanks are dropped. A
    // mixed run at the end, as in C:\Dados\/\, counts as already delimited and is removed whole by
    // the opposite function. An empty path stays empty instead of turning into a root.
    struct Case {
        const char* path;
        const char* withBackslash;
        const char* withoutDelimiter;
    } cases[] = {
        {" C:\\Dados ", "C:\\Dados\\", "C:\\Dados"},
        {"", "", ""},
        {"C:\\Dados\\/\\", "C:\\Dados\\/\\", "C:\\Dados"},
        {"/srv/pdv", "/srv/pdv/", "/srv/pdv"},
        {"/srv/pdv/", "/srv/pdv/", "/srv/pdv"},
        {"Log", "Log\\", "Log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithTrailingBackslash(c.path), c.withBackslash) << c.path;
        EXPECT_EQ(WithoutTrailingDelimiter(c.path), c.withoutDelimiter) << c.path;
    }
    // The folder must already end in a slash, since the next check appends a name to it directly.
    // That check also ties the test to an executable called util_tests.
    const std::string app = ApplicationFolder();
    EXPECT_EQ(app.back(), '/');
    EXPECT_TRUE(fs::exists(app + "util_tests"));
}

TEST(ZURoFiles, DescribesControlBytes)
{
    // Bytes with a name print as that name, other control bytes and those from 127 up print as a
    // decimal number. 0x04 therefore gives [4] and 0xC8 gives [200], which fails if the byte is
    // treated as a signed char and comes out negative. Square brackets in the input aren't
    // escaped, so the result can't be turned back into bytes without doubt.
    struct Case {
        const char* name;
        // A std::string and not a plain pointer, because one row begins with a zero byte and needs
        // its length of 16 given explicitly.
        std::string bytes;
        const char* text;
    } cases[] = {
        {"printer reset", "\x1B\x40\x41\x0A\x04", "[ESC]@A[LF][4]"},
        {"every name", std::string("\x00\x01\x02\x03\x05\x06\x08\x09\x0A\x0C\x0D\x11\x15\x1B\x1C\x1D", 16),
         "[NUL][SOH][STX][ETX][ENQ][ACK][BS][TAB][LF][FF][CR][WAK][NAK][ESC][FS][GS]"},
        {"unnamed and high bytes", "\x07\x7F\xC8", "[7][127][200]"},
        {"printable kept", "a ~[]", "a ~[]"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeControlChars(c.bytes), c.text) << c.name;
}

TEST_F(ZURoFilesTest, WritesBytes)
{
    // Empty bytes are a special case: they change nothing in an existing file, even with replace
    // or with a line break requested, and merely create a file that isn't there. With other bytes
    // the CR LF goes after the new content, so appending x to "old\r\n" gives "old\r\nx\r\n".
    struct Case {
        const char* name;
        const char* existing; // nullptr: no file
        const char* bytes;
        bool append, lineBreak, createFolders;
        const char* expected; // nullptr: still no file
    } cases[] = {
        {"replace", "old", "new", false, false, false, "new"},
        {"replace with line break", "old", "new", false, true, false, "new\r\n"},
        {"append", "old", "+", true, false, false, "old+"},
        {"append with line break", "old\r\n", "x", true, true, false, "old\r\nx\r\n"},
        {"empty bytes leave an existing file untouched", "old", "", false, false, false, "old"},
        {"empty bytes append nothing", "old", "", true, true, false, "old"},
        {"empty bytes create a missing file", nullptr, "", false, false, false, ""},
        {"append creates a missing file", nullptr, "a", true, true, false, "a\r\n"},
    };
    for (const auto& c : cases) {
        const std::string file = path("f.txt");
        // The rows share one file name, so the file of the previous row must go before this row
        // decides whether it wants one.
        fs::remove(file);
        if (c.existing)
            write(file, c.existing);
        WriteBytesToFile(file, c.bytes, c.append, c.lineBreak, c.createFolders);
        // Has to come before the content check, because read gives an empty string for an absent
        // file too and would let the row that expects an empty new file pass.
        ASSERT_TRUE(fs::exists(file)) << c.name;
        EXPECT_EQ(read(file), c.expected) << c.name;
    }

    EXPECT_NO_THROW(WriteBytesToFile("", "x")); // an empty name does nothing
    // With no request to create folders, an absent parent folder is an error and not a silent
    // no-op.
    EXPECT_THROW(WriteBytesToFile(path("nao/existe/f.txt"), "x"), EZURoException);
    // None of these folders exist under the root yet, so the call has to make them as well as map
    // the drive letter and backslashes.
    SaveBytesToFile("C:\\LOJAMESTRE\\NFCe\\Geradas\\nota.xml", "<NFe/>", true);
    EXPECT_EQ(read(path("LOJAMESTRE/NFCe/Geradas/nota.xml")), "<NFe/>");
}

// Covers the three outcomes of a read: true with the bytes, false for a file that doesn't exist,
// and an exception of the caller's chosen type when something is there but can't be read.
TEST_F(ZURoFilesTest, ReadsFilesWholeOrNamesWhyNot)
{
    write(path("vazio.bin"), "");
    // The count of 8 takes in seven written bytes and the literal's own closing zero. The file
    // thus holds a zero in the middle and another at the end, and a reader that stops at the first
    // one fails.
    write(path("LOJAMESTRE/nota.xml"), std::string("<a>\r\n\0b", 8));
    write(path("sem-leitura.xml"), "<a/>");
    fs::permissions(path("sem-leitura.xml"), fs::perms::none);
    // A socket cannot be opened as a file, not even by root.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Zeroing the structure supplies the terminator for the path copied into it below, since
    // std::string::copy doesn't write one.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath = path("soquete");
    // Strictly less, to leave room for that terminator. A very long temporary folder path fails
    // here with a clear message instead of being cut off in bind.
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    socketPath.copy(addr.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    struct Case {
        const char* name;
        std::string file;
        // Compared just for rows that return normally. In rows with a failure text the exception
        // leaves the expectation before this value is looked at.
        bool found;
        std::string bytes;
        std::string failure; // empty: read, or missing
        // Marks the row that depends on file permissions, which don't stop root from reading.
        bool rootReadsIt;
    } cases[] = {
        {"whole, past a zero byte, through a Windows path", "C:\\LOJAMESTRE\\nota.xml", true,
         std::string("<a>\r\n\0b", 8), "", false},
        {"empty file", path("vazio.bin"), true, "", "", false},
        {"missing file", path("nao-existe.xml"), false, "", "", false},
        {"folder", path(""), true, "", "Arquivo: " + path("") + " é uma pasta, não um arquivo", false},
        {"file without read permission", path("sem-leitura.xml"), true, "",
         "Não foi possível abrir o arquivo: " + path("sem-leitura.xml"), true},
        {"socket", socketPath, true, "", "Não foi possível abrir o arquivo: " + socketPath, false},
        {"read that fails", "/proc/self/mem", true, "", "Erro ao ler o arquivo: /proc/self/mem", false},
    };
    // The two open failures and the read failure have different messages. The socket can't be
    // opened at all, while /proc/self/mem opens but fails on its first read, because address zero
    // isn't mapped.
    for (const auto& c : cases) {
        if (c.rootReadsIt && ::geteuid() == 0) {
            std::cout << "row \"" << c.name << "\" skipped: root reads any file\n";
            continue;
        }
        // Starting with old content shows that the buffer is emptied on each path, including when
        // the file doesn't exist and when an exception is thrown.
        Bytes bytes = "left over";
        try {
            EXPECT_EQ(ReadBytesFromFile<EConvertError>(c.file, bytes), c.found) << c.name;
            // Reached when nothing was thrown. A row that expects a failure has a text here, so
            // the comparison with an empty string reports the absent exception.
            EXPECT_EQ(c.failure, "") << c.name << ": no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.what(), c.failure) << c.name;
        }
        // Stands after the try block so that it runs for rows that threw as well.
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    ::close(sock);
}

TEST_F(ZURoFilesTest, LogLines)
{
    const std::string log = path("Log/SAT_20230307.log");
    // The log writer doesn't make folders, as the end of this test shows, so the folder has to
    // exist beforehand.
    fs::create_directories(path("Log"));
    AppendLogLine(log, "", false);
    EXPECT_EQ(read(log), "\r\n"); // a missing log gets a bare line break
    AppendLogLine(log, "", false);
    EXPECT_EQ(read(log), "\r\n"); // an empty line is not added to an existing log
    // The last argument asks for control bytes to be spelled out, which turns the ESC byte into
    // [ESC] in the file. The line break comes after the text.
    AppendLogLine(log, "07/03/2023 10:00:00 - Envio: \x1B@", true);
    AppendLogLine(log, "texto", false);
    EXPECT_EQ(read(log), "\r\n07/03/2023 10:00:00 - Envio: [ESC]@\r\ntexto\r\n");

    EXPECT_NO_THROW(AppendLogLine(path("sem/pasta/x.log"), "a", false)); // errors are swallowed
    EXPECT_FALSE(fs::exists(path("sem")));                               // and no folder is made
    EXPECT_NO_THROW(AppendLogLine("", "a", false));
}

// Uses processes and not threads, so a lock inside one process would not be enough to pass. The
// writers share nothing but the file itself.
TEST_F(ZURoFilesTest, ConcurrentLogWritersLoseNoLine)
{
    const std::string log = path("concorrente.log");
    const int writers = 4, linesEach = 300;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must leave through _exit. Returning from here would let it go on as a second
        // test runner, run TearDown and delete the folder while its siblings are still writing.
        if (pid == 0) {
            for (int i = 0; i < linesEach; ++i)
                AppendLogLine(log, "writer " + std::to_string(w) + " line " + std::to_string(i) +
                                       std::string(200, 'x'));
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // The log is read after the children have ended. A child that dies early isn't detected here
    // but shows up as a shortfall in the count.
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::istringstream in(read(log));
    std::string line;
    int count = 0;
    // getline splits at the line feed, so the carriage return stays as the last character of the
    // line.
    while (std::getline(in, line)) {
        ++count;
        // The 200 padding characters make a torn write likely to be seen: a fragment lacks the
        // prefix, the length or the closing carriage return.
        EXPECT_TRUE(line.rfind("writer ", 0) == 0 && line.size() > 200 && line.back() == '\r') << line;
    }
    // 4 writers with 300 lines give 1200. Two lines joined into one could pass the check above but
    // would lower this count.
    EXPECT_EQ(count, writers * linesEach);
}

TEST_F(ZURoFilesTest, ListsFilesByMask)
{
    // One clock reading serves as the base for the four files, so their times differ by whole
    // hours and don't depend on how fast they are written.
    const auto base = fs::file_time_type::clock::now();
    int age = 0;
    for (const char* n : {"c.xml", "A.XML", "b.xml", "nota.txt"}) { // oldest first
        write(path(std::string("NFCe/") + n), "x");
        // The files become 10, 9, 8 and 7 hours old. Age order is c, A, b, nota while name order
        // is A, b, c, nota, so a sort by the wrong key gives a visibly different list.
        fs::last_write_time(path(std::string("NFCe/") + n), base - std::chrono::hours(10 - age++));
    }
    const std::string folder = path("NFCe/");
    struct Case {
        const char* name;
        // Matched without regard to case: *.XML finds c.xml and *.xml finds A.XML.
        const char* mask;
        // Decides whether results carry the folder in front. It is joined directly, so the folder
        // keeps the trailing slash it had in the mask.
        bool withFolder;
        TFileSortKind kind;
        TFileSortOrder order;
        std::vector<std::string> expected;
    } cases[] = {
        {"by name descending with folder",
         "*.xml",
         true,
         TFileSortKind::ByName,
         TFileSortOrder::Descending,
         {folder + "c.xml", folder + "b.xml", folder + "A.XML"}},
        {"by name ascending without folder",
         "*.XML",
         false,
         TFileSortKind::ByName,
         TFileSortOrder::Ascending,
         {"A.XML", "b.xml", "c.xml"}},
        {"by time ascending",
         "*.xml",
         false,
         TFileSortKind::ByModificationTime,
         TFileSortOrder::Ascending,
         {"c.xml", "A.XML", "b.xml"}},
        {"by time descending",
         "*.*",
         false,
         TFileSortKind::ByModificationTime,
         TFileSortOrder::Descending,
         {"nota.txt", "b.xml", "A.XML", "c.xml"}},
        {"single character wildcard",
         "?.xml",
         false,
         TFileSortKind::ByName,
         TFileSortOrder::Ascending,
         {"A.XML", "b.xml", "c.xml"}},
        {"nothing matches", "*.pdf", false, TFileSortKind::ByName, TFileSortOrder::Ascending, {}},
    };
    for (const auto& c : cases) {
        // The old entry proves that the list is replaced and not extended, also in the row where
        // nothing matches.
        std::vector<std::string> list{"stale"};
        ListFilesByMask(folder + c.mask, list, c.withFolder, c.kind, c.order);
        EXPECT_EQ(list, c.expected) << c.name;
    }
    std::vector<std::string> windows;
    // Without a sort kind no order is promised, so the mask is chosen to match a single file.
    ListFilesByMask("C:\\NFCe\\*.txt", windows, false, TFileSortKind::None);
    EXPECT_EQ(windows, std::vector<std::string>{"nota.txt"});

    EXPECT_TRUE(AnyFileMatches(folder + "*.xml"));
    EXPECT_TRUE(AnyFileMatches("C:\\NFCe\\NOTA.TXT"));
    EXPECT_FALSE(AnyFileMatches(folder + "*.pdf"));
    // A folder that doesn't exist counts as no match and raises no error.
    EXPECT_FALSE(AnyFileMatches(path("nada/*")));
}

TEST(ZURoFiles, SplitsParametersLikeAWindowsProgram)
{
    // A backslash is an ordinary character unless a quote follows it. In "C:\dir\\" x the two
    // backslashes before the closing quote become one and the quote still ends the argument, while
    // \" puts a quote into the text. A doubled quote inside quotes gives one quote, and a single
    // quote has no meaning, so it's stays whole. A pair of quotes with nothing between them is one
    // empty argument, but an empty line has none.
    struct Case {
        const char* parameters;
        std::vector<std::string> arguments;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"  \"C:\\Program Files\\x.txt\"  /q ", {"C:\\Program Files\\x.txt", "/q"}},
        {"it's", {"it's"}},
        {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
        {"\"q\"\"q\"", {"q\"q"}},
        {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
        {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.parameters), c.arguments) << c.parameters;
}

// Exercises both forms of the call: a ready list of arguments, and one parameter string that is
// split by the Windows rules tested above.
TEST_F(ZURoFilesTest, RunsCommandsWithArgumentsExactlyAsGiven)
{
    // A program in a folder with a space, writing each argument it receives in brackets.
    const std::string program = path("pasta com espaco/args.sh");
    // The script takes its first argument as the output file and shifts it away, so it doesn't
    // appear in the bracketed lines. Brackets make an empty argument visible as [].
    write(program,
          "#!/bin/sh\nout=$1\nshift\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n");
    // The file needs the execute permission, which a newly written file doesn't get.
    fs::permissions(program, fs::perms::owner_all);
    const std::string out = path("saida com espaco.txt");

    // The arguments are picked to change if a shell saw them: $HOME would expand, * would list
    // files and the semicolon would start another command. The read that follows needs the program
    // to have finished by then.
    RunCommand(program, {out, "a b", "it's", "say \"hi\"", "$HOME", "*", "; rm -rf x", ""}, true);
    EXPECT_EQ(read(out), "[a b]\n[it's]\n[say \"hi\"]\n[$HOME]\n[*]\n[; rm -rf x]\n[]\n");

    // Deleting the output first makes sure the next read can't pass on what the previous run left.
    fs::remove(out);
    // Blanks around the program are dropped, but the one inside its folder name must not split it.
    // The first quoted parameter is the output file, and the rest become the four bracketed lines.
    RunCommand(" " + program + " ", "\"" + out + "\" \"a b\" it's \"say \\\"hi\\\"\" $HOME", true);
    EXPECT_EQ(read(out), "[a b]\n[it's]\n[say \"hi\"]\n[$HOME]\n");

    // A Windows path to the program is mapped like every other path.
    fs::remove(out);
    RunCommand("C:\\pasta com espaco\\args.sh", "\"" + out + "\" x", true);
    EXPECT_EQ(read(out), "[x]\n");

    EXPECT_NO_THROW(RunCommand(path("nao-existe"), "x", true)); // failures are not reported
    EXPECT_NO_THROW(RunCommand("", "", true));
}

TEST(ZURoFiles, LoadsLibraryFunctions)
{
    void* fn = reinterpret_cast<void*>(1);
    ASSERT_TRUE(LoadLibraryFunction("libz.so.1", "zlibVersion", fn));
    ASSERT_NE(fn, nullptr);
    // Calling through the pointer and comparing with the linked zlib shows that the address really
    // is that function and not just some non-null value.
    EXPECT_STREQ(reinterpret_cast<const char* (*)()>(fn)(), zlibVersion());
    EXPECT_FALSE(LoadLibraryFunction("libz.so.1", "naoExiste", fn));
    // The pointer still held zlibVersion from the first lookup, so null here proves that a failed
    // lookup clears it.
    EXPECT_EQ(fn, nullptr);
    EXPECT_FALSE(LoadLibraryFunction("libnaoexiste.so", "f", fn));
    EXPECT_EQ(fn, nullptr);
    // Linked with the program: the calls above added no load, so none is released.
    EXPECT_FALSE(UnloadLibraryByName("libz.so.1"));
    // With nothing loaded under the name there is nothing to release, and that is reported as
    // success.
    EXPECT_TRUE(UnloadLibraryByName(""));
    EXPECT_TRUE(UnloadLibraryByName("libnaoexiste.so"));
}

TEST(ZURoFiles, LibraryHolderOpensLooksUpAndCloses)
{
    TZURoLibrary lib;
    EXPECT_EQ(lib.Function("zlibVersion"), nullptr); // nothing held yet
    // Blanks around the name are dropped before the library is looked for.
    ASSERT_TRUE(lib.Open(" libz.so.1 "));
    using TVersao = const char* (*)();
    auto versao = reinterpret_cast<TVersao>(lib.Function("zlibVersion"));
    ASSERT_NE(versao, nullptr);
    EXPECT_STREQ(versao(), zlibVersion());
    EXPECT_EQ(lib.Function("naoExiste"), nullptr);
    EXPECT_TRUE(lib.Loaded()); // a missing function leaves the load in place
    // While a load is held another name is not looked at.
    EXPECT_TRUE(lib.Open("libnaoexiste.so"));
    EXPECT_NE(lib.Function("zlibVersion"), nullptr);
    lib.Close();
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.Function("zlibVersion"), nullptr);
    // Closing again with nothing held has no effect.
    lib.Close();

    // The last name ends in a library that can be loaded by its bare name. It must still fail,
    // because the folder given doesn't exist and there is no fallback to the system's copy.
    for (const char* nome : {"libnaoexiste.so", "", "  ", "C:\\NaoExiste\\libz.so.1"}) {
        // A new holder for each name, since one that already holds a load would answer true
        // without trying.
        TZURoLibrary faltando;
        EXPECT_FALSE(faltando.Open(nome)) << nome;
        EXPECT_FALSE(faltando.Loaded()) << nome;
        EXPECT_EQ(faltando.Function("zlibVersion"), nullptr) << nome;
    }
}

TEST_F(ZURoFilesTest, EachLibraryHolderKeepsItsOwnLoad)
{
    // A copy of zlib under the root is a library the test program was not
    // linked with, reached by its Windows path.
    Dl_info info{};
    // dladdr tells which file the linked zlib came from, so the test needs no fixed library path.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
    const std::string copia = path("Bibliotecas/libzcopia.so");
    fs::create_directories(fs::path(copia).parent_path());
    // The copy is a different file on disk, so the loader treats it as a separate library with its
    // own load count, one that starts at zero.
    fs::copy_file(info.dli_fname, copia);
    const char* nome = "C:\\Bibliotecas\\libzcopia.so";
    // RTLD_NOLOAD gives a handle just when the library is already in memory, but that handle adds
    // a reference. It has to be closed at once, or the probe itself would keep the library loaded
    // and the last check would fail.
    auto carregada = [&] {
        void* h = ::dlopen(copia.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            ::dlclose(h);
        return h != nullptr;
    };

    using TVersao = const char* (*)();
    {
        TZURoLibrary primeira;
        // Held by pointer so that it can be destroyed while the first holder is still alive.
        auto segunda = std::make_unique<TZURoLibrary>();
        ASSERT_TRUE(primeira.Open(nome));
        ASSERT_TRUE(segunda->Open(nome));
        auto versao = reinterpret_cast<TVersao>(primeira.Function("zlibVersion"));
        ASSERT_NE(versao, nullptr);
        // An address different from the linked function shows that the lookup went to the copy and
        // not to the zlib already in the process.
        EXPECT_NE(reinterpret_cast<void*>(versao), reinterpret_cast<void*>(&zlibVersion));
        segunda.reset(); // the other holder's load goes; this one's stays
        EXPECT_TRUE(carregada());
        // The pointer stays usable just as long as primeira holds its load, so it must not be
        // called after the block.
        EXPECT_STREQ(versao(), zlibVersion());
    }
    EXPECT_FALSE(carregada()); // the destructor gave the last load back
}

namespace
{

// The window bits select the wrapper zlib writes: 31 gives gzip, 15 a zlib header and -15 bare
// deflate data. A header can be passed for gzip alone, and it must stay valid until this function
// returns.
std::string deflateWith(const std::string& data, int windowBits, int level, gz_header* header = nullptr)
{
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // zlib accepts a gzip header after initialisation and before the first deflate call, so this
    // order is fixed. Setting it here also lets deflateBound count the name field.
    if (header)
        deflateSetHeader(&zs, header);
    // Room for the worst case plus a margin, so that one deflate call with Z_FINISH can complete
    // the stream without a loop.
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Low byte first, as ZIP fields are stored: 20 becomes the bytes 14 00 in hex.
std::string le16(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
// Low half first, so 0x01020304 becomes 04 03 02 01.
std::string le32(unsigned long v)
{
    return le16(v & 0xFFFF) + le16(v >> 16 & 0xFFFF);
}

// A ZIP archive whose first entry holds content (method 0 stored, 8 deflated).
std::string zipOf(const std::string& content, unsigned method, bool dataDescriptor)
{
    // ZIP entries hold bare deflate data, hence the negative window bits.
    const std::string body = method == 8 ? deflateWith(content, -15, 6) : content;
    const std::string name = "retorno.xml";
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size());
    // With a data descriptor the sizes in the front header are zero and the true ones follow the
    // body, so a reader has to find the end from the deflate stream itself.
    const unsigned long size = dataDescriptor ? 0 : body.size();
    // The fields, in order: version needed, flags, method, time, date, CRC, packed size, full
    // size, name length and extra length, 30 bytes with the signature. Flag value 8 is bit 3,
    // which announces the data descriptor.
    std::string zip = "PK\x03\x04" + le16(20) + le16(dataDescriptor ? 8 : 0) + le16(method) + le16(0) +
                      le16(0) + le32(dataDescriptor ? 0 : crc) + le32(size) +
                      le32(dataDescriptor ? 0 : content.size()) + le16(name.size()) + le16(0) + name + body;
    if (dataDescriptor)
        zip += "PK\x07\x08" + le32(crc) + le32(body.size()) + le32(content.size());
    // Just the signature of a central directory followed by plain text. It can't be parsed, so
    // decompression has to work from the front header alone and ignore what follows the entry.
    return zip + "PK\x01\x02 (central directory follows)";
}

} // namespace

TEST(ZURoFiles, DecompressesEveryFormat)
{
    std::string content = "<retConsSitNFe><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>";
    // Fifty similar elements give the compressor something to shorten and make the result longer
    // than any of the inputs' headers.
    for (int i = 0; i < 50; ++i)
        content += "<det nItem=\"" + std::to_string(i) + "\"/>";
    // The name pointer refers to fileName, which has to outlive the compression in the table
    // below. zlib reads the name up to its closing zero, which std::string supplies.
    gz_header header{};
    std::string fileName = "resposta.xml";
    header.name = reinterpret_cast<Bytef*>(fileName.data());
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"gzip", deflateWith(content, 31, 6)},
        {"gzip with a file name field", deflateWith(content, 31, 6, &header)},
        {"zlib 78 9C", deflateWith(content, 15, 6)},
        {"zlib 78 01", deflateWith(content, 15, 1)},
        {"zlib 78 DA", deflateWith(content, 15, 9)},
        {"raw deflate", deflateWith(content, -15, 6)},
        {"zip stored", zipOf(content, 0, false)},
        {"zip deflated", zipOf(content, 8, false)},
        {"zip deflated with data descriptor", zipOf(content, 8, true)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecompressBytes(c.data), content) << c.name;
        // The stream version gets the same bytes, so both entry points are held to the same
        // formats.
        std::istringstream stream(c.data);
        EXPECT_EQ(DecompressStream(stream), content) << c.name;
    }
    // Confirms that level 9 really produced the header its row is named after. The index is tied
    // to the order of the table, so a row inserted above it needs a new number here.
    EXPECT_EQ(static_cast<unsigned char>(cases[4].data[1]), 0xDA);

    // The second input is the first 20 bytes of a valid zlib stream. It starts well but never
    // reaches its end, and must be refused instead of returning partial text.
    const std::string bad[] = {"isto nao e deflate", deflateWith(content, 15, 6).substr(0, 20),
                               "PK\x03\x04xx"};
    for (const auto& b : bad)
        EXPECT_THROW(DecompressBytes(b), EZURoException) << b;
}

TEST_F(ZURoFilesTest, LoadsIniFromTextOrFile)
{
    platform::TMemIniFile ini;
    // At 50 characters this is short enough for a file name, so its length can't be what marks it
    // as INI text. The doubled backslash puts the four characters \xE3 into the text, an escape
    // that loading turns into the letter.
    LoadIniFromFileOrText("[Emitente]\r\nxNome=Jo\\xE3o\r\nCNPJ = 11222333000181\r\n", ini);
    // Section and key are found regardless of case, and the value comes back as UTF-8.
    EXPECT_EQ(ini.ReadString("EMITENTE", "xnome", ""), "João");
    EXPECT_EQ(ini.ReadString("Emitente", "CNPJ", ""), "11222333000181");

    // Here E0 is a real single byte and not an escape, so this checks the conversion of a file's
    // content to UTF-8.
    write(path("nota.ini"), "[Identificacao]\r\nnNF=12\r\nnatOp=Venda de mercadoria \xE0 vista\r\n");
    LoadIniFromFileOrText(path("nota.ini"), ini); // replaces the whole content
    EXPECT_FALSE(ini.SectionExists("Emitente"));
    EXPECT_EQ(ini.ReadInteger("identificacao", "nNF", 0), 12);
    EXPECT_EQ(ini.ReadString("identificacao", "natOp", ""), "Venda de mercadoria à vista");
    LoadIniFromFileOrText("C:\\nota.ini", ini);
    EXPECT_EQ(ini.ReadInteger("identificacao", "nNF", 0), 12);

    // A source that can't be a file name and isn't INI text gets one message. One that could be a
    // name is treated as a file and reported as not found, with the name in the message.
    struct Case {
        const char* name;
        std::string source;
        std::string message;
    } cases[] = {
        {"too long for a name", std::string(300, 'a'), "String INI informada não é válida."},
        {"markup", "<NFe></NFe>", "String INI informada não é válida."},
        {"empty", "", "String INI informada não é válida."},
        {"missing file", "naoexiste.ini", "Arquivo: naoexiste.ini não encontrado."},
    };
    for (const auto& c : cases) {
        try {
            LoadIniFromFileOrText(c.source, ini);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EZURoException& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
    }
    EXPECT_TRUE(LooksLikeFileName(std::string(254, 'a')));
    EXPECT_FALSE(LooksLikeFileName(std::string(255, 'a')));
    // 253 letters and one accented letter make 254 characters but 255 bytes in UTF-8, just inside
    // the limit.
    EXPECT_TRUE(LooksLikeFileName(std::string(253, 'a') + "ç")); // characters are counted, not bytes
}

TEST(ZURoFiles, XorScramble)
{
    // In the first row 41 and 42 hex with key bytes 01 and 02 both give 40, then 43 and 44 with
    // the key repeated give 42 and 46. In the second, A with A would give zero and is kept as A,
    // while 42 with 58 gives 1A.
    struct Case {
        const char* name;
        std::string bytes, key, scrambled;
    } cases[] = {
        {"key repeats", "ABCD", std::string("\x01\x02", 2), "@@BF"},
        {"byte equal to its key byte stays", "AB", "AX", "A\x1A"},
        {"zero byte becomes its key byte", std::string("\x00Z", 2), "kk", "k\x31"},
        {"empty key", "abc", "", "abc"},
        {"empty bytes", "", "k", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XorScramble(c.bytes, c.key), c.scrambled) << c.name;
    const std::string secret = "senha-do-certificado", key = "chave de tempo de execucao";
    // Applying the same key twice restores the text, because a byte left alone in the first pass
    // is left alone in the second. This holds for text without zero bytes: a zero turns into its
    // key byte and then stays that way.
    EXPECT_EQ(XorScramble(XorScramble(secret, key), key), secret);
}

TEST(ZURoFiles, ErrorCodesAsHex)
{
    EXPECT_EQ(ErrorCodeHex(2), "00000002");
    EXPECT_EQ(ErrorCodeHex(0x8009200Bu), "8009200B");
    // Code 0 means the current errno, so nothing that could change errno may stand between this
    // line and the check.
    errno = ENOENT;
    EXPECT_EQ(ErrorCodeHex(0), "00000002");
    // A program without Windows version data gives an empty text and no error.
    EXPECT_EQ(GetFileVersionText("/bin/sh"), "");
}
