#include <gtest/gtest.h>

#include <cstdlib>

#include "PathMap.h"

using platform::MapWindowsPath;

TEST(PathMap, DriveRootsMapOntoPdvRoot)
{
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

TEST(PathMap, DefaultRootIsUnderHome)
{
    unsetenv("PDV_ROOT");
    setenv("HOME", "/home/caixa", 1);
    EXPECT_EQ(MapWindowsPath("C:\\LOJAMESTRE"), "/home/caixa/.local/share/pdv/LOJAMESTRE");
}
