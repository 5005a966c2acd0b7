// The technician's tools on a shop's files as he types them: scripts/isql-loja beside a running
// checkout reads the names as his terminal shows them, refuses a path that leads to no
// database without making anything, and ends with an error when isql-fb could not open the
// file; pdv-firebird says why gfix cannot validate a file a checkout has open.

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CaixasDeTeste.h"

namespace fs = std::filesystem;
using namespace caixasteste;

namespace
{

// Every path under `pasta`, to see that nothing was made there.
std::set<std::string> Conteudo(const std::string& pasta)
{
    std::set<std::string> caminhos;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        caminhos.insert(it->path().string());
    return caminhos;
}

// A checkout (the harness's draw worker) with both databases of base/dados open, staying on them
// after its first number until Soltar: its root is base/caixa.
struct CaixaAberto {
    std::string base;
    pid_t pid = -1;

    explicit CaixaAberto(const std::string& pasta) : base(pasta)
    {
        EscreverIni(base + "/caixa", 101, base + "/dados/LOJAMESTRE.fdb", base + "/dados/LOJAMESTREPDV.fdb");
        pid = Sortear(base + "/caixa", 5, {"PDV_TESTE_ESPERA=" + base + "/solta"});
    }
    bool Aberto() const { return AguardarPrimeiroNumero(base + "/caixa"); }
    // Lets it draw its other numbers and end; its exit status.
    int Soltar()
    {
        std::ofstream(base + "/solta") << "";
        const pid_t processo = std::exchange(pid, -1);
        return processo > 0 ? Esperar(processo) : -1;
    }
    ~CaixaAberto()
    {
        if (pid > 0)
            Soltar();
    }
};

// Each test in a temporary folder of its own, removed after it.
class IsqlLojaTest : public testing::Test
{
  protected:
    void SetUp() override { ASSERT_FALSE(base.empty()); }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    const std::string base = PastaTemporaria();
};

} // namespace

// On a UTF-8 terminal, and in a login whose locale names no character map, the accented names
// of the shop's files read whole beside a running checkout; a character set the technician
// names is the one used.
TEST_F(IsqlLojaTest, NomesAcentuadosAoLadoDeUmCaixa)
{
    CriarBancos(base);
    const std::string banco = base + "/dados/LOJAMESTRE.fdb";
    CaixaAberto caixa(base);
    ASSERT_TRUE(caixa.Aberto()) << Ler(base + "/caixa/out");

    const std::string script = base + "/nomes.sql";
    std::ofstream(script)
        << "SET LIST ON;\nSELECT NOME FROM CAD_CLIENTES WHERE CODIGO IN (3, 4) ORDER BY CODIGO;\n";
    const struct {
        const char* nome;
        const char* locale; // the shell's words that set the login's locale
        const char* opcoes;
        std::vector<std::string> le;
    } casos[] = {
        {"the terminal's", "LC_ALL=C.UTF-8", "", {" COMÉRCIO EXEMPLO LTDA\n", " JOSÉ D'ÁVILA\n"}},
        {"named by the technician",
         "LC_ALL=C.UTF-8",
         "-ch WIN1252",
         {" COM\xC9RCIO EXEMPLO LTDA\n", " JOS\xC9 D'\xC1VILA\n"}},
        {"a login with no locale",
         "unset LC_ALL LANG LC_CTYPE;",
         "",
         {" COMÉRCIO EXEMPLO LTDA\n", " JOSÉ D'ÁVILA\n"}},
        {"the POSIX locale", "LC_ALL=POSIX", "", {" COMÉRCIO EXEMPLO LTDA\n", " JOSÉ D'ÁVILA\n"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::string saida = base + "/nomes.out";
        EXPECT_EQ(Esperar(Comando(std::string(caso.locale) + " bash scripts/isql-loja '" + banco + "' -q " +
                                      caso.opcoes + " -i '" + script + "'",
                                  base + "/tecnico", saida)),
                  0);
        for (const std::string& nome : caso.le)
            EXPECT_NE(Ler(saida).find(nome), std::string::npos) << Ler(saida);
    }
    EXPECT_EQ(caixa.Soltar(), 0);
    EXPECT_TRUE(LerSorteios({base + "/caixa"}).falhas.empty()) << Ler(base + "/caixa/out");
}

// A path that leads to no database file is refused with one message naming it, before anything
// is made (no folder, no lock folder); a file isql-fb cannot open ends it with an error, even
// with the statements piped, as a technician's script runs it.
TEST_F(IsqlLojaTest, RecusaOQueNaoAbre)
{
    const std::string loja = base + "/loja";
    fs::create_directories(loja);
    std::ofstream(loja + "/TEXTO.fdb") << "não é um banco de dados\n";
    const struct {
        const char* nome;
        std::string arquivo;
        bool existe;
    } casos[] = {
        {"a missing file", loja + "/LOJAMESTREPDV.fdb", false},
        {"a file in a missing folder", loja + "/DB/LOJAMESTREPDV.fdb", false},
        {"a file that is not a database", loja + "/TEXTO.fdb", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::set<std::string> antes = Conteudo(loja);
        const std::string conteudo = Ler(caso.arquivo);
        const std::string saida = base + "/isql.out";
        EXPECT_EQ(Esperar(Comando("printf 'SELECT 1 FROM RDB$DATABASE;\\n' | bash scripts/isql-loja '" +
                                      caso.arquivo + "'",
                                  base + "/tecnico", saida)),
                  1);
        if (!caso.existe) {
            EXPECT_NE(Ler(saida).find("isql-loja: o banco de dados \"" + caso.arquivo +
                                      "\" não existe; nada foi aberto nem criado."),
                      std::string::npos)
                << Ler(saida);
        }
        EXPECT_EQ(Conteudo(loja), antes);
        EXPECT_EQ(Ler(caso.arquivo), conteudo);
    }
}

// The engine validates a file only with no other process on it: beside a checkout gfix -v
// through pdv-firebird says so in Portuguese, ends with an error and leaves the file as it was;
// with the checkout closed it validates.
TEST_F(IsqlLojaTest, ValidacaoAoLadoDeUmCaixaDizOQueFazer)
{
    CriarBancos(base);
    const std::string banco = base + "/dados/LOJAMESTRE.fdb";
    {
        CaixaAberto caixa(base);
        ASSERT_TRUE(caixa.Aberto()) << Ler(base + "/caixa/out");
        const std::string antes = Ler(banco);
        EXPECT_EQ(Validar(base, banco),
                  "pdv-firebird: a validação (gfix -v) de \"" + banco +
                      "\" só roda com todos os caixas e programas desse banco de dados "
                      "fechados, e outro processo o tem aberto. Feche-os e valide de novo; o "
                      "arquivo não foi alterado.\n[status 1]");
        EXPECT_TRUE(Ler(banco) == antes) << "the file was written";
        EXPECT_EQ(caixa.Soltar(), 0);
    }
    EXPECT_EQ(Validar(base, banco), "");
}
