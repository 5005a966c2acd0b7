/*
 * Checks the translation between Windows paths and local ones, MapWindowsPath in one direction and
 * WindowsPathOf in the other. The result depends on the process-wide environment, so each test
 * sets or clears PDV_ROOT before its first call, and those that set it clear it again at the end.
 * The last test also builds a real folder tree, because letter case is resolved against entries
 * that exist on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PathMap.h"

using platform::MapWindowsPath;

TEST(PathMap, DriveRootsMapOntoPdvRoot)
{
    // This root ends in a slash, yet the expected paths hold a single one at the join; the next
    // test sets the root without it.
    setenv("PDV_ROOT", "/srv/pdv/", 1);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\LOJAMESTRE\\Binarios\\LOJAMESTRE.ini", "/srv/pdv/LOJAMESTRE/Binarios/LOJAMESTRE.ini"},
        {"c:\\Integrador\\Input", "/srv/pdv/Integrador/Input"},
        {"D:\\", "/srv/pdv/"},
        {"C:", "/srv/pdv/"},
        {"C:NFe\\x.xml", "/srv/pdv/NFe/x.xml"},
        {"relativo\\arquivo.txt", "relativo/arquivo.txt"},
        {"/ja/linux", "/ja/linux"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapWindowsPath(c.in), c.out) << c.in;
    unsetenv("PDV_ROOT");
}

TEST(PathMap, LocalPathsUnderTheRootGoBackToTheDrive)
{
    setenv("PDV_ROOT", "/srv/pdv", 1);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/srv/pdv/LOJAMESTRE/SAT/Venda/2024/03/AD1.xml", "C:\\LOJAMESTRE\\SAT\\Venda\\2024\\03\\AD1.xml"},
        {"/srv/pdv", "C:\\"},
        {"/srv/pdvx/a.xml", "/srv/pdvx/a.xml"},
        {"/tmp/a.xml", "/tmp/a.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::WindowsPathOf(c.in), c.out) << c.in;
    // There and back must give the same local path, or a name stored in its drive form would open
    // another file.
    EXPECT_EQ(MapWindowsPath(platform::WindowsPathOf("/srv/pdv/LOJAMESTRE/SAT/x.xml")),
              "/srv/pdv/LOJAMESTRE/SAT/x.xml");
    unsetenv("PDV_ROOT");
}

TEST(PathMap, DefaultRootIsUnderHome)
{
    unsetenv("PDV_ROOT");
    setenv("HOME", "/home/caixa", 1);
    EXPECT_EQ(MapWindowsPath("C:\\LOJAMESTRE"), "/home/caixa/.local/share/pdv/LOJAMESTRE");
}

TEST(PathMap, LetterCaseResolvesToExistingEntries)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "pathmap-case";
    // Leftovers of an aborted run could hold other spellings and change what the lookup finds.
    fs::remove_all(root);
    fs::create_directories(root / "LOJAMESTRE" / "Binarios");
    std::ofstream(root / "LOJAMESTRE" / "Binarios" / "LOJAMESTRE.ini") << "[PARAMETROS]\n";
    setenv("PDV_ROOT", root.c_str(), 1);
    const std::string ini = (root / "LOJAMESTRE" / "Binarios" / "LOJAMESTRE.ini").string();
    EXPECT_EQ(MapWindowsPath("c:\\lojamestre\\binarios\\lojamestre.ini"), ini);
    EXPECT_EQ(MapWindowsPath("C:\\LOJAMESTRE\\Binarios\\LOJAMESTRE.ini"), ini);
    // A new file in an existing folder keeps its own spelling.
    EXPECT_EQ(MapWindowsPath("c:\\lojamestre\\NFCe\\x.xml"),
              (root / "LOJAMESTRE" / "NFCe" / "x.xml").string());
    unsetenv("PDV_ROOT");
    fs::remove_all(root);
}
