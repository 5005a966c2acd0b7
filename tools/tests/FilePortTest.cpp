// A printer's file port never destroys the shop's files, whichever program opens it: pos-print,
// port-send and recibo with a "FILE:" port (and recibo's PDF file) naming one of the demo's databases (under
// any spelling), its INI file, a log of the shop or any other Firebird database are refused before anything
// is written or deleted, with a status other than 0 and a message naming the file and why; every file stays
// byte for byte and mode as it was. An ordinary file is still written. A damaged database stops scripts/demo
// before any checkout opens, and scripts/isql-loja, in the project's words.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace fs = std::filesystem;

namespace
{

struct Ferramenta {
    const char* nome;
    // The words that print "F" through the port (a "FILE:" port, or the file itself).
    std::vector<std::string> (*palavras)(const std::string& porta, const fs::path& pasta);
    // The refusal's words before the file's name and between it and why.
    const char* antes = "não pode ser usada para imprimir: \"";
    const char* depois = "\" é ";
    // A port maps Windows paths; a file written by name does not.
    bool windows = true;
};

void PrintTo(const Ferramenta& f, std::ostream* os)
{
    *os << f.nome;
}

// Every file under the folders, with its bytes and mode.
std::map<std::string, std::pair<std::string, unsigned>> Retrato(const std::vector<fs::path>& pastas)
{
    std::map<std::string, std::pair<std::string, unsigned>> retrato;
    for (const fs::path& pasta : pastas)
        for (const auto& entrada : fs::recursive_directory_iterator(pasta)) {
            struct stat estado {
            };
            if (::lstat(entrada.path().c_str(), &estado) == 0 && S_ISREG(estado.st_mode))
                retrato[entrada.path().string()] = {ReadFile(entrada.path()), estado.st_mode & 07777};
        }
    return retrato;
}

class FilePortTest : public testing::TestWithParam<Ferramenta>
{
  protected:
    // The demo's databases and INI file, made once by scripts/demo-db (the engine's own files).
    static void SetUpTestSuite()
    {
        raiz_ = new TemporaryDir("pdv-file-port");
        const std::string r = raiz_->Pasta().string();
        feita_ = ShellOutput("PDV_ROOT=" + r +
                             " PDV_FIREBIRD=" PDV_BINARY_DIR "/bin/pdv-firebird bash " PDV_SOURCE_DIR
                             "/scripts/demo-db -- " +
                             r + " pdv 2>&1 >/dev/null");
        fs::create_directories(raiz_->Pasta() / "LOJAMESTRE/Log");
        std::ofstream(raiz_->Pasta() / "LOJAMESTRE/Log/POSPRINTER_20261217.log") << "linhas do log\n";
        fs::create_directories(raiz_->Pasta() / "outra");
        std::ofstream(raiz_->Pasta() / "outra/texto.txt") << "F\n";
        // A Firebird database outside the shop's folders and INI file: told by its content.
        fs::copy_file(raiz_->Pasta() / "LOJAMESTRE/DB/IMPORTACAO.fdb", raiz_->Pasta() / "outra/copia.fdb");
        fs::create_hard_link(raiz_->Pasta() / "LOJAMESTRE/DB/LOJAMESTRE.fdb",
                             raiz_->Pasta() / "outra/cupom.prn");
        fs::create_symlink(raiz_->Pasta() / "LOJAMESTRE/DB/LOJAMESTREPDV.fdb",
                           raiz_->Pasta() / "outra/atalho.prn");
        fs::create_hard_link(raiz_->Pasta() / "LOJAMESTRE/Log/POSPRINTER_20261217.log",
                             raiz_->Pasta() / "outra/log.prn");
    }
    static void TearDownTestSuite()
    {
        delete raiz_;
        raiz_ = nullptr;
    }
    static fs::path Pasta() { return raiz_->Pasta(); }

    static TemporaryDir* raiz_;
    static std::string feita_;
};

TemporaryDir* FilePortTest::raiz_ = nullptr;
std::string FilePortTest::feita_;

} // namespace

TEST_P(FilePortTest, RefusesTheShopsFilesAndLeavesThemAsTheyWere)
{
    ASSERT_EQ(feita_, "");
    const fs::path db = Pasta() / "LOJAMESTRE/DB";
    const std::string relativo = fs::relative(db / "IMPORTACAO.fdb", fs::current_path()).string();
    ASSERT_EQ(relativo.front(), '.') << relativo;
    struct Caso {
        std::string porta;
        std::string arquivo; // as the message names it
        const char* motivo;
    } casos[] = {
        {"FILE:" + (db / "LOJAMESTRE.fdb").string(), (db / "LOJAMESTRE.fdb").string(),
         "um banco de dados da loja"},
        {"FILE:" + (db / "LOJAMESTREPDV.fdb").string(), (db / "LOJAMESTREPDV.fdb").string(),
         "um banco de dados da loja"},
        {"FILE:" + (db / "IMPORTACAO.fdb").string(), (db / "IMPORTACAO.fdb").string(),
         "um banco de dados da loja"},
        {"FILE:C:\\LOJAMESTRE\\DB\\LOJAMESTREPDV.fdb", (db / "LOJAMESTREPDV.fdb").string(),
         "um banco de dados da loja"},
        {"FILE:" + relativo, (fs::current_path() / relativo).lexically_normal().string(),
         "um banco de dados da loja"},
        {"FILE:" + (Pasta() / "outra/cupom.prn").string(), (Pasta() / "outra/cupom.prn").string(),
         "um banco de dados da loja"},
        {"FILE:" + (Pasta() / "outra/atalho.prn").string(), (Pasta() / "outra/atalho.prn").string(),
         "um banco de dados da loja"},
        {"FILE:" + (Pasta() / "LOJAMESTRE/Binarios/LOJAMESTRE.ini").string(),
         (Pasta() / "LOJAMESTRE/Binarios/LOJAMESTRE.ini").string(), "o arquivo INI da loja"},
        {"FILE:c:\\lojamestre\\binarios\\lojamestre.ini",
         (Pasta() / "LOJAMESTRE/Binarios/LOJAMESTRE.ini").string(), "o arquivo INI da loja"},
        {"FILE:" + (Pasta() / "outra/log.prn").string(), (Pasta() / "outra/log.prn").string(),
         "um log da loja"},
        {"FILE:" + (Pasta() / "outra/copia.fdb").string(), (Pasta() / "outra/copia.fdb").string(),
         "um banco de dados Firebird"},
    };
    const auto antes = Retrato({Pasta()});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.porta);
        if (!GetParam().windows && c.porta.find('\\') != std::string::npos)
            continue;
        const ToolRun r = RunToolProgram(GetParam().nome, GetParam().palavras(c.porta, Pasta()),
                                         {"PDV_ROOT=" + Pasta().string()});
        EXPECT_NE(r.status, 0) << r.All();
        EXPECT_NE(r.err.find(GetParam().antes + c.arquivo + GetParam().depois + c.motivo), std::string::npos)
            << r.All();
        EXPECT_TRUE(Retrato({Pasta()}) == antes) << "a file changed";
    }

    // An ordinary file is started afresh and written.
    const fs::path cupom = Pasta() / "outra/cupom.txt";
    std::ofstream(cupom) << "velho";
    const ToolRun r = RunToolProgram(GetParam().nome, GetParam().palavras("FILE:" + cupom.string(), Pasta()),
                                     {"PDV_ROOT=" + Pasta().string()});
    EXPECT_EQ(r.status, 0) << r.All();
    const std::string escrito = ReadFile(cupom);
    EXPECT_EQ(escrito.find("velho"), std::string::npos);
    EXPECT_NE(escrito.find('F'), std::string::npos) << escrito;
}

INSTANTIATE_TEST_SUITE_P(
    Programas, FilePortTest,
    testing::Values(Ferramenta{"pos-print",
                               [](const std::string& porta, const fs::path&) {
                                   return std::vector<std::string>{"--porta", porta, "F"};
                               }},
                    Ferramenta{"port-send",
                               [](const std::string& porta, const fs::path&) {
                                   return std::vector<std::string>{porta, "F"};
                               }},
                    Ferramenta{"recibo",
                               [](const std::string& porta, const fs::path& pasta) {
                                   return std::vector<std::string>{"relatorio", "--porta", porta, "--texto",
                                                                   (pasta / "outra/texto.txt").string()};
                               }},
                    // The receipt as a PDF file: the same files refused.
                    Ferramenta{"recibo",
                               [](const std::string& porta, const fs::path&) {
                                   return std::vector<std::string>{"danfce", "--fixture", "autorizada",
                                                                   "--pdf", porta.substr(5)};
                               },
                               "O recibo não pode ser gravado em \"", "\": ele é ", false}),
    [](const testing::TestParamInfo<Ferramenta>& info) {
        std::string nome = info.param.nome;
        std::erase(nome, '-');
        return info.param.windows ? nome : nome + "Pdf";
    });

// The demo's main database emptied by a printer's file port (six bytes left): scripts/demo says
// so in the project's words, with the file, the cause and the remedy, opens no checkout and
// ends with status 1. (The display named does not exist, so a demo that went on to its
// checkout would end there, not wait on a message box.)
TEST(DamagedDatabaseTest, DemoStopsWithTheFileCauseAndRemedy)
{
    TemporaryDir raiz("pdv-demo-danificado");
    const std::string r = raiz.Pasta().string();
    ASSERT_EQ(ShellOutput("PDV_ROOT=" + r +
                          " PDV_FIREBIRD=" PDV_BINARY_DIR "/bin/pdv-firebird bash " PDV_SOURCE_DIR
                          "/scripts/demo-db -- " +
                          r + " pdv 2>&1 >/dev/null"),
              "");
    const fs::path principal = raiz.Pasta() / "LOJAMESTRE/DB/LOJAMESTRE.fdb";
    std::ofstream(principal, std::ios::trunc) << "TESTE\n";
    const std::string saida =
        ShellOutput("cd " + r + " && env -u FIREBIRD -u FIREBIRD_LOCK PDV_ROOT=" + r +
                    " BUILD_DIR=" PDV_BINARY_DIR " DEMO_BUILT=1 DISPLAY=:97531 QT_QPA_PLATFORM=xcb "
                    "XDG_RUNTIME_DIR=" +
                    r + " bash " PDV_SOURCE_DIR "/scripts/demo </dev/null 2>&1");
    EXPECT_TRUE(saida.ends_with("[status 256]")) << saida;
    for (const std::string& parte : {"O banco de dados \"" + principal.string() +
                                         "\" não foi aberto: o arquivo (6 bytes) não é um banco de "
                                         "dados Firebird",
                                     std::string("Restaure-o da cópia de segurança (backup) da loja"),
                                     "demo: the databases in " + principal.parent_path().string() +
                                         " cannot be opened (above); no checkout "
                                         "was opened"})
        EXPECT_NE(saida.find(parte), std::string::npos) << parte << "\n" << saida;
    EXPECT_EQ(saida.find("I/O error"), std::string::npos) << saida;

    // The database script tells it alike.
    const std::string isql = ShellOutput("PDV_ROOT=" + r +
                                         " PDV_FIREBIRD=" PDV_BINARY_DIR
                                         "/bin/pdv-firebird bash " PDV_SOURCE_DIR "/scripts/isql-loja " +
                                         principal.string() + " -q </dev/null 2>&1");
    EXPECT_TRUE(isql.ends_with("Nada foi aberto nem alterado.[status 256]")) << isql;
    EXPECT_NE(
        isql.find("O banco de dados \"" + principal.string() + "\" não foi aberto: o arquivo (6 bytes)"),
        std::string::npos)
        << isql;
    EXPECT_EQ(ReadFile(principal), "TESTE\n");
}
