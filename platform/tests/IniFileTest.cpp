/*
 * Checks reading and writing of INI files, both straight on the file (TIniFile) and in memory
 * (TMemIniFile). The fixture gives a test its own folder and handles raw bytes, so expectations
 * cover line breaks, encoding and spacing exactly. A typical test writes a file, acts through an
 * ini object and compares either the values read or the whole file afterwards. The shared sample
 * is laid out as if edited by hand, and many write cases derive their expected text from it by
 * changing a single place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "IniFile.h"

using namespace platform;
namespace fs = std::filesystem;

namespace
{

class IniFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Process number and test name together keep parallel runs and tests apart.
        dir_ = fs::temp_directory_path() / ("pdv-ini-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name = "LOJAMESTRE.ini") const { return (dir_ / name).string(); }

    static void writeBytes(const std::string& file, const std::string& bytes)
    {
        // Binary mode stops any translation of line breaks. The stream closes on return, so the
        // bytes are in the file before an ini object reads it.
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    static std::string readBytes(const std::string& file)
    {
        // A missing file gives an empty string rather than a failure here; the caller's comparison
        // then shows it.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
};

// A file as a person edits it by hand: odd spacing, comments, mixed case, an
// unknown section, accents in Windows-1252, CR LF line breaks.
const std::string kEditorFile = "; configuracao da loja\r\n"
                                "[Parametros]\r\n"
                                "  Empresa =  3  \r\n"
                                "TERMINALPDV=2\r\n"
                                "Server=\r\n"
                                "Database = C:\\LOJAMESTRE\\DB\\LOJAMESTRE.fdb\r\n"
                                "\r\n"
                                "; secao do retaguarda\r\n"
                                "[Retaguarda]\r\n"
                                "Usuario=Jo\xE3o\r\n"
                                "Cor=  azul  ; nao e comentario\r\n"
                                "\r\n"
                                "[balanca]\r\n"
                                "modelo=balToledo\r\n";

} // namespace

TEST_F(IniFileTest, ReadsValuesIgnoringCaseAndSpacing)
{
    writeBytes(path(), kEditorFile);
    TIniFile ini(path());
    // The lookups below pass "COM1" as the default, so a row expecting "COM1" means the key was
    // not found. The row expecting an empty text shows that a key with an empty value counts as
    // present and does not fall back to the default.
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"spaces around name and value", "PARAMETROS", "EMPRESA", "3"},
        {"key in capitals", "parametros", "TerminalPDV", "2"},
        {"empty value", "PARAMETROS", "Server", ""},
        {"backslashes kept", "PARAMETROS", "Database", "C:\\LOJAMESTRE\\DB\\LOJAMESTRE.fdb"},
        {"accent from Windows-1252", "RETAGUARDA", "usuario", "João"},
        {"semicolon inside a value", "Retaguarda", "Cor", "azul  ; nao e comentario"},
        {"lower-case section", "BALANCA", "Modelo", "balToledo"},
        {"missing key gives default", "BALANCA", "Porta", "COM1"},
        {"missing section gives default", "DBIMPORTA", "CAMINHODB", "COM1"},
        {"comment is no key", "PARAMETROS", "; configuracao da loja", "COM1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "COM1"), c.expected) << c.name;
}

TEST_F(IniFileTest, ReadsNumbersAndFlagsLikeTheOriginal)
{
    // No row stores -7, so getting it back proves the text was refused as a number. "$1F" is 1 x
    // 16 + 15 = 31, and 99999999999 does not fit a 32-bit int. Only "0" gives false; text that is
    // no number falls back to the default true.
    struct Case {
        const char* name;
        const char* stored;
        int integer; // ReadInteger with default -7
        bool flag;   // ReadBool with default true
    } cases[] = {
        {"one", "1", 1, true},
        {"zero", "0", 0, false},
        {"other number is true", "2", 2, true},
        {"negative", "-15", -15, true},
        {"blanks around", "  42 ", 42, true},
        {"hex with dollar", "$1F", 31, true},
        {"hex with 0x", "0x10", 16, true},
        {"text gives default", "abc", -7, true},
        {"trailing text gives default", "12abc", -7, true},
        {"empty gives default", "", -7, true},
        {"too large gives default", "99999999999", -7, true},
    };
    for (const auto& c : cases) {
        writeBytes(path(), std::string("[A]\r\nK=") + c.stored + "\r\n");
        TIniFile ini(path());
        EXPECT_EQ(ini.ReadInteger("A", "K", -7), c.integer) << c.name;
        EXPECT_EQ(ini.ReadBool("A", "K", true), c.flag) << c.name;
    }
}

TEST_F(IniFileTest, WritesChangeOnlyTheirOwnLine)
{
    // A row holds the file before, one change and the whole file expected after, so stray edits
    // elsewhere show up too. Erasing a section also takes the comment lines standing before the
    // next header, as the "; b" row shows.
    struct Case {
        const char* name;
        std::string before;
        std::function<void(TIniFile&)> change;
        std::string after;
    } cases[] = {
        {"replace keeps the spacing before the value", kEditorFile,
         [](TIniFile& ini) { ini.WriteString("parametros", "EMPRESA", "5"); },
         [] {
             std::string s = kEditorFile;
             // 16 is the length of the old line without its line break. The indentation, the
             // spelling of the name and the two blanks after '=' stay; the blanks after the value
             // go.
             s.replace(s.find("  Empresa =  3  "), 16, "  Empresa =  5");
             return s;
         }()},
        {"new key goes after the section's last key", kEditorFile,
         [](TIniFile& ini) { ini.WriteString("PARAMETROS", "DBConfig", "C:\\DB\\PDV.fdb"); },
         [] {
             std::string s = kEditorFile;
             // Two bytes past the match is just after the line break of the Database line, so the
             // new key comes before the blank line that closes the section.
             s.insert(s.find("\r\n\r\n; secao") + 2, "DBConfig=C:\\DB\\PDV.fdb\r\n");
             return s;
         }()},
        {"new section goes at the end after a blank line", kEditorFile,
         [](TIniFile& ini) { ini.WriteInteger("DBIMPORTA", "USARIMPORTACAO", 1); },
         kEditorFile + "\r\n[DBIMPORTA]\r\nUSARIMPORTACAO=1\r\n"},
        {"accented value stored in Windows-1252", kEditorFile,
         [](TIniFile& ini) { ini.WriteString("Retaguarda", "Usuario", "Conceição"); },
         [] {
             std::string s = kEditorFile;
             // The argument is UTF-8 but the file is not: ç and ã take one byte each, E7 and E3.
             s.replace(s.find("Jo\xE3o"), 4, "Concei\xE7\xE3o");
             return s;
         }()},
        {"LF file stays LF", "[A]\nx=1\n\n[B]\ny=2\n",
         [](TIniFile& ini) { ini.WriteBool("a", "Novo", true); }, "[A]\nx=1\nNovo=1\n\n[B]\ny=2\n"},
        {"file without final line break", "[A]\r\nx=1", [](TIniFile& ini) { ini.WriteString("A", "y", "2"); },
         "[A]\r\nx=1\r\ny=2\r\n"},
        {"key line without equals gets one", "[A]\r\nflag\r\n",
         [](TIniFile& ini) { ini.WriteString("A", "FLAG", "S"); }, "[A]\r\nflag=S\r\n"},
        {"delete key", kEditorFile, [](TIniFile& ini) { ini.DeleteKey("PARAMETROS", "server"); },
         [] {
             std::string s = kEditorFile;
             s.erase(s.find("Server=\r\n"), 9);
             return s;
         }()},
        {"erase section takes its lines up to the next section", "[A]\r\nx=1\r\n; b\r\n[B]\r\ny=2\r\n",
         [](TIniFile& ini) { ini.EraseSection("a"); }, "[B]\r\ny=2\r\n"},
        {"UTF-8 file with byte-order mark stays UTF-8", "\xEF\xBB\xBF[A]\r\nnome=Jos\xC3\xA9\r\n",
         [](TIniFile& ini) { ini.WriteString("A", "cidade", "São Paulo"); },
         "\xEF\xBB\xBF[A]\r\nnome=Jos\xC3\xA9\r\ncidade=S\xC3\xA3o Paulo\r\n"},
    };
    for (const auto& c : cases) {
        writeBytes(path(), c.before);
        TIniFile ini(path());
        c.change(ini);
        // UpdateFile is not called: a TIniFile write reaches the file at once.
        EXPECT_EQ(readBytes(path()), c.after) << c.name;
    }
}

TEST_F(IniFileTest, OurFileEditedByHandSurvivesTheNextWrite)
{
    {
        TIniFile ini(path());
        ini.WriteInteger("PARAMETROS", "EMPRESA", 1);
        ini.WriteInteger("PARAMETROS", "TerminalPDV", 1);
        ini.WriteString("PARAMETROS", "Server", "");
        ini.WriteString("BALANCA", "Modelo", "balNenhum");
    }
    // Sections are parted by a blank line, and an empty value still gets its own line.
    EXPECT_EQ(readBytes(path()), "[PARAMETROS]\r\nEMPRESA=1\r\nTerminalPDV=1\r\nServer=\r\n\r\n"
                                 "[BALANCA]\r\nModelo=balNenhum\r\n");

    // A person opens it in a text editor, changes a value with spaces around it
    // and adds a comment and a section of the back office.
    std::string edited = "[PARAMETROS]\r\nEMPRESA = 4\r\n;  terminal do caixa 2\r\nTerminalPDV=2\r\n"
                         "Server=\r\n\r\n[BALANCA]\r\nModelo=balNenhum\r\n\r\n[LOJA]\r\nNome=A\xE7ougue\r\n";
    writeBytes(path(), edited);

    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("parametros", "empresa", 1), 4);
    ini.WriteString("BALANCA", "Modelo", "balFilizola");
    // The expected text is the edited one with a single word changed, so the comment, the spacing
    // of "EMPRESA = 4" and the added section must all survive.
    std::string expected = edited;
    expected.replace(expected.find("balNenhum"), 9, "balFilizola");
    EXPECT_EQ(readBytes(path()), expected);
    EXPECT_EQ(ini.ReadString("LOJA", "NOME", ""), "Açougue");
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndFirstWriteCreatesItAndItsFolder)
{
    const std::string file = path("Binarios/sub/LOJAMESTRE.ini");
    TIniFile ini(file);
    EXPECT_EQ(ini.FileName(), file);
    EXPECT_EQ(ini.ReadInteger("PARAMETROS", "EMPRESA", 1), 1);
    EXPECT_FALSE(ini.SectionExists("PARAMETROS"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(fs::exists(file)); // reading never creates it

    // Both missing folders, Binarios and sub, have to be created by this write.
    ini.WriteString("PARAMETROS", "Database", "c:\\lojamestre\\db\\lojamestre.fdb");
    EXPECT_EQ(readBytes(file), "[PARAMETROS]\r\nDatabase=c:\\lojamestre\\db\\lojamestre.fdb\r\n");
    // Only the file itself is left behind, no temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, SeesChangesMadeByAnotherWriter)
{
    writeBytes(path(), "[A]\r\nx=1\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    writeBytes(path(), "[A]\r\nx=2\r\ny=3\r\n"); // the back office saves meanwhile
    // The second read must come from the file as it is now, not from a copy kept since the first.
    EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
    ini.WriteString("A", "z", "4");
    // y=3 is still there, so the write started from the current file; writing back lines kept from
    // earlier would have lost the other writer's change.
    EXPECT_EQ(readBytes(path()), "[A]\r\nx=2\r\ny=3\r\nz=4\r\n");
}

TEST_F(IniFileTest, ListsSectionsKeysAndValues)
{
    // The sample gets a second [PARAMETROS] at its end. Sections whose names differ only in case
    // act as one: the name is listed once, in its first spelling, and Extra joins the keys of the
    // first block.
    writeBytes(path(), kEditorFile + "[PARAMETROS]\r\nExtra=1\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Parametros", "Retaguarda", "balanca"}));
    EXPECT_EQ(ini.ReadSection("PARAMETROS"),
              (std::vector<std::string>{"Empresa", "TERMINALPDV", "Server", "Database", "Extra"}));
    EXPECT_EQ(ini.ReadSectionValues("balanca"), (std::vector<std::string>{"modelo=balToledo"}));
    EXPECT_TRUE(ini.SectionExists("RETAGUARDA"));
    EXPECT_TRUE(ini.ValueExists("Parametros", "server"));
    EXPECT_TRUE(ini.ValueExists("PARAMETROS", "Extra")); // from the repeated section
    EXPECT_FALSE(ini.ValueExists("Retaguarda", "Server"));
    EXPECT_TRUE(ini.ReadSection("NADA").empty());
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    writeBytes(path(), "[A]\r\nx=1\r\n");
    TIniFile ini(path());
    // Written as they stand, such names and values would change the meaning of the file:
    // "1\r\n[B]" would start a section, "x=y" would read back as key x, and blanks around a name
    // would be lost on reading.
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"line break in value", "A", "x", "1\r\n[B]"},
        {"line feed in key", "A", "x\ny", "1"},
        {"equals in key", "A", "x=y", "1"},
        {"empty key", "A", " ", "1"},
        {"bracket in section", "A]", "x", "1"},
        {"key that opens a section", "A", "[B", "2]"},
        {"key that opens a section after blanks", "A", "  [B", "1"},
        {"key that starts a comment", "A", ";x", "1"},
        {"blanks around a key", "A", " x", "1"},
        {"blanks around a section", "A ", "x", "1"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.name;
    // The file is byte for byte the same after the refusals, so a name or value is checked before
    // anything is written.
    EXPECT_EQ(readBytes(path()), "[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, AKeyLineNeverBecomesASectionHeader)
{
    // A line the back office wrote without its closing bracket reads as a key; writing that key
    // with a value ending in "]" would make it a header and move CNPJ to another section.
    TMemIniFile ini;
    ini.SetStrings({"[Emitente]", "[ICMS001=1", "CNPJ=44555666000181"});
    // Accepted, this write would produce the line "[ICMS001=2]", which reads as a header.
    EXPECT_THROW(ini.WriteString("Emitente", "[ICMS001", "2]"), EIniFileException);
    EXPECT_EQ(ini.ReadString("Emitente", "CNPJ", ""), "44555666000181");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Emitente"});
    // Every accepted write reads back, the other keys unchanged.
    ini.WriteString("Emitente", "ICMS001", "2]");
    // A value may end in "]" as long as its line does not begin with "[".
    EXPECT_EQ(ini.ReadString("Emitente", "ICMS001", ""), "2]");
    EXPECT_EQ(ini.ReadString("Emitente", "CNPJ", ""), "44555666000181");
}

TEST_F(IniFileTest, FileAboveTheLimitIsRefusedBeforeItIsRead)
{
    const std::string inicio = "[A]\r\nx=";
    const size_t limite = size_t(16) << 20;
    // The opening text takes 7 bytes, so the value has 16777216 - 7 = 16777209 characters and the
    // file is exactly at the limit, which is still accepted.
    writeBytes(path(), inicio + std::string(limite - inicio.size(), '1'));
    EXPECT_EQ(TMemIniFile(path()).ReadString("A", "x", "").size(), limite - inicio.size());
    writeBytes(path(), inicio + std::string(limite - inicio.size() + 1, '1'));
    try {
        TMemIniFile ini(path());
        // Reached only if nothing was thrown; without this line the test would pass in that case.
        FAIL() << "a file of 16 MiB + 1 byte was read";
    } catch (const EIniFileException& e) {
        EXPECT_NE(std::string(e.what()).find("Arquivo INI grande demais"), std::string::npos) << e.what();
    }
}

TEST_F(IniFileTest, UnwritableFileRaises)
{
    fs::create_directories(path("pasta.ini")); // a folder where the file should be
    // Creating the object on a path that is a folder must not throw; the error belongs to the
    // write.
    TIniFile ini(path("pasta.ini"));
    EXPECT_THROW(ini.WriteString("A", "x", "1"), EIniFileException);
}

TEST_F(IniFileTest, MemIniKeepsChangesUntilUpdateFile)
{
    writeBytes(path(), "[A]\r\nx=1\r\n");
    TMemIniFile ini(path());
    ini.WriteString("A", "x", "2");
    ini.WriteString("B", "y", "3");
    // Reads already give the new value while the file, compared next, still holds the old one.
    EXPECT_EQ(ini.ReadString("a", "X", ""), "2");
    EXPECT_EQ(readBytes(path()), "[A]\r\nx=1\r\n");
    ini.UpdateFile();
    EXPECT_EQ(readBytes(path()), "[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n");

    TMemIniFile memory;
    // Without a file name the object works on the given lines alone. Blanks around name and value
    // are dropped on reading, and a line without '=' counts as a key.
    memory.SetStrings({"; c", "[Servicos]", " url = http://a ", "semvalor"});
    EXPECT_EQ(memory.ReadString("SERVICOS", "URL", ""), "http://a");
    EXPECT_TRUE(memory.ValueExists("Servicos", "semvalor"));
    // The comment line is kept too, so four lines come back.
    EXPECT_EQ(memory.GetStrings().size(), 4u);
    memory.Clear();
    EXPECT_FALSE(memory.SectionExists("Servicos"));
    memory.UpdateFile(); // no file name: nothing to write
}
