/*
 * Feeds the SAT file settings a base folder, a CNPJ and a date and compares the folders and file
 * names they give, then checks how a code page turns a device reply into UTF-8. The settings
 * object keeps a link to a stub host, which supplies the configured CNPJ and the current documents
 * and gets to change a path before it is returned. Tests fill the stub and the flags first and
 * call afterwards, since results are computed from the state at that moment. Folders are made
 * under a temporary root that goes away with each test.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFe.h"
#include "CFeCanc.h"
#include "ZURoDates.h"
#include "ZURoFiles.h"
#include "ZURoSATConfig.h"

namespace
{

// Host stub with public fields as its inputs and outputs. The documents are returned by reference,
// so what a test writes into them after the settings object was built is still seen.
class TDonoConfig : public IZURoSATConfigDono
{
  public:
    std::string emitCNPJ;
    std::function<void(std::string&, const std::string&, TDateTime)> onCalcPath;
    TCFe cfe;
    TCFeCanc canc;
    TSSLXmlSignLib xmlSign = TSSLXmlSignLib::xsNone;

    std::string GetNomeModeloCFe() const override { return "CFe"; }
    std::string CNPJEmitenteConfigurado() const override { return emitCNPJ; }
    void CalcPathDoHost(std::string& p, const std::string& c, TDateTime d) override
    {
        // Calling an empty std::function throws, so tests that set no hook need this check.
        if (onCalcPath)
            onCalcPath(p, c, d);
    }
    TCFe& CFeAtual() override { return cfe; }
    TCFeCanc& CFeCancAtual() override { return canc; }
    void DefinirXmlSignLib(TSSLXmlSignLib v) override { xmlSign = v; }
};

class ZURoSATConfigArquivosTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, which is why the template is a
        // writable array and not a pointer to a literal.
        char modelo[] = "/tmp/satcfg-XXXXXX";
        raiz = ::mkdtemp(modelo);
        // Not created here: a folder found later below base was made by the code under test.
        base = raiz + "/xml";
    }
    void TearDown() override { std::filesystem::remove_all(raiz); }

    std::string raiz, base;
    TDonoConfig dono;
    // Must stay declared after dono, since members are built in declaration order and this one
    // takes a reference to it.
    TZURoSATConfigArquivos arq{dono};
};

// Month and day have one digit each, so the expected 03 and 05 also prove the zero padding.
const TDateTime k5Marco2024 = EncodeDateTime(2024, 3, 5, 14, 30, 0);

TEST_F(ZURoSATConfigArquivosTest, CalcPathSeparations)
{
    struct Caso {
        const char* nome;
        bool cnpj, modelo, ano, mes, dia;
        std::string cnpjArg, emitCNPJ, esperado;
    };
    // The first row drops the CNPJ's punctuation and nests every level. Without the year, the
    // month level carries it instead: 202403 rather than 2024/03. An empty CNPJ argument falls
    // back to the host's, and if that is empty too the level is left out.
    const std::vector<Caso> casos = {
        {"todas", true, true, true, true, true, "11.222.333/0001-81", "", "/11222333000181/CFe/2024/03/05/"},
        {"mes sem ano", false, false, false, true, false, "", "", "/202403/"},
        {"dia sem ano", false, false, false, true, true, "", "", "/202403/05/"},
        {"sem CNPJ algum", true, false, true, false, false, "", "", "/2024/"},
        {"CNPJ configurado", true, false, false, false, false, "", "99.888.777/0001-66", "/99888777000166/"},
        {"nenhuma", false, false, false, false, false, "11222333000181", "", "/"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // One settings object serves all rows, so every flag is rewritten each time. The month
        // goes before the day because the two setters affect each other.
        arq.SepararPorCNPJ = c.cnpj;
        arq.SepararPorModelo = c.modelo;
        arq.SepararPorAno = c.ano;
        arq.SetSepararPorMes(c.mes);
        arq.SetSepararPorDia(c.dia);
        dono.emitCNPJ = c.emitCNPJ;
        EXPECT_EQ(arq.CalcPath(base, c.cnpjArg, k5Marco2024), base + c.esperado);
    }
}

TEST_F(ZURoSATConfigArquivosTest, CalcPathBaseAndHostEvent)
{
    // A Windows folder goes through the path layer; an empty path is the sale folder.
    ::setenv("PDV_ROOT", raiz.c_str(), 1);
    EXPECT_EQ(arq.CalcPath("C:\\LOJAMESTRE\\SAT\\Venda\\", "", 0), raiz + "/LOJAMESTRE/SAT/Venda/");
    ::unsetenv("PDV_ROOT");
    arq.SetPastaCFeVenda(base + "/vendas/");
    EXPECT_EQ(arq.CalcPath("", "", 0), base + "/vendas/");

    arq.SepararPorCNPJ = true;
    arq.SepararPorAno = true;
    dono.emitCNPJ = "11222333000181";
    std::string cnpjVisto;
    TDateTime dataVista = -1;
    // The hook refers to locals of this test, so it must not be called once the body has ended.
    dono.onCalcPath = [&](std::string& p, const std::string& c, TDateTime d) {
        cnpjVisto = c;
        dataVista = d;
        p += "/extra";
    };
    // The CNPJ argument is empty, yet the hook receives the configured one. The closing slash
    // follows "/extra", so it is added after the hook returns.
    EXPECT_EQ(arq.CalcPath(base, "", k5Marco2024), base + "/11222333000181/2024/extra/");
    EXPECT_EQ(cnpjVisto, "11222333000181");
    EXPECT_EQ(dataVista, k5Marco2024);
    // A zero date becomes now before the host sees it.
    const TDateTime antes = Now();
    arq.CalcPath(base, "", 0);
    // Dates count in days, so 1.0 / 86400 allows one second of rounding. The earlier call left a
    // 2024 date here, which would fail the check if the hook were not called again.
    EXPECT_GE(dataVista, antes - 1.0 / 86400);
}

TEST_F(ZURoSATConfigArquivosTest, FileNamesCreateTheirFolders)
{
    const std::string chave = "35240311222333000181590000123450000011234561";
    arq.SetPastaCFeVenda(base + "/Vendas");
    arq.SetPastaCFeCancelamento(base + "/Cancelamentos");
    arq.SetPastaEnvio(base + "/Enviado");
    arq.SepararPorAno = true;
    arq.SetSepararPorMes(true);
    dono.cfe.Emit.CNPJ = "11222333000181";
    dono.cfe.ide.SetDataHoraEmissao(k5Marco2024);
    dono.cfe.infCFe.ID = chave;
    dono.canc.Emit.CNPJ = "11222333000181";
    dono.canc.ide.SetDataHoraEmissao(k5Marco2024);
    // The cancellation has no key of its own yet, so its file takes the cancelled sale's key,
    // without the "CFe" prefix.
    dono.canc.infCFe.chCanc = "CFe" + chave;

    const std::string mes = "/2024/03/";
    struct Caso {
        std::string obtido, esperado;
    };
    // Building this list makes the calls, so the folders must already exist when the loop below
    // looks for them.
    const std::vector<Caso> casos = {
        {arq.CalcCFeNomeArq(arq.PastaCFeVenda(), "", "", ".xml"),
         base + "/Vendas" + mes + "AD" + chave + ".xml"},
        {arq.CalcCFeNomeArq(arq.PastaCFeVenda(), "", "-teste", ".xml"),
         base + "/Vendas" + mes + "AD" + chave + "-teste.xml"},
        {arq.CalcCFeCancNomeArq(arq.PastaCFeCancelamento(), "", "", ".xml"),
         base + "/Cancelamentos" + mes + "ADC" + chave + ".xml"},
        {arq.CalcCFeNomeArq(arq.PastaEnvio(), "AD20240305143000-000042", "-env", ".xml"),
         base + "/Enviado" + mes + "AD20240305143000-000042-env.xml"},
        {arq.CalcCFeNomeArq(arq.PastaEnvio(), "AD20240305143000-000042", "-teste-env", ".xml"),
         base + "/Enviado" + mes + "AD20240305143000-000042-teste-env.xml"},
        {arq.CalcCFeCancNomeArq(arq.PastaEnvio(), "", "-env", ".xml"),
         base + "/Enviado" + mes + "ADC" + chave + "-env.xml"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(c.obtido, c.esperado);
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(c.esperado).parent_path()))
            << c.esperado;
    }
    // An issued cancellation is named by its own key.
    dono.canc.infCFe.ID = "35240311222333000181590000123460000021234567";
    EXPECT_EQ(arq.CalcCFeCancNomeArq(arq.PastaCFeCancelamento(), "", "", ".xml"),
              base + "/Cancelamentos" + mes + "ADC35240311222333000181590000123460000021234567.xml");
}

TEST_F(ZURoSATConfigArquivosTest, SetterRulesAndDefaults)
{
    EXPECT_EQ(arq.PrefixoArqCFe, "AD");
    EXPECT_EQ(arq.PrefixoArqCFeCanc, "ADC");
    // A day folder needs its month: turning the day on turns the month on, and turning the month
    // off turns the day off.
    arq.SetSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.SetSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorDia());

    arq.SetPastaEnvio(" /srv/sat/envio//\\ ");
    EXPECT_EQ(arq.PastaEnvio(), "/srv/sat/envio");
    arq.SetPastaEnvio("");
    EXPECT_EQ(arq.PastaEnvio(), ApplicationFolder() + "Enviado");
    EXPECT_EQ(arq.PastaCFeVenda(), ApplicationFolder() + "Vendas");
    EXPECT_EQ(arq.PastaCFeCancelamento(), ApplicationFolder() + "Cancelamentos");

    TZURoSATConfig cfg(dono);
    EXPECT_DOUBLE_EQ(cfg.infCFe_versaoDadosEnt, 0.07);
    EXPECT_EQ(cfg.ide_tpAmb, TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(cfg.emit_cRegTribISSQN, TfisRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(cfg.PaginaDeCodigo(), 0);
    cfg.SetPaginaDeCodigo(1252);
    cfg.SetEhUTF8(false);
    EXPECT_EQ(cfg.PaginaDeCodigo(), 1252);
    // Turning UTF-8 on replaces 1252 with 65001, and the old page is not remembered: turning it
    // off again gives 0. Turning it off while 1252 is set changes nothing.
    cfg.SetEhUTF8(true);
    EXPECT_EQ(cfg.PaginaDeCodigo(), 65001);
    EXPECT_TRUE(cfg.EhUTF8());
    cfg.SetEhUTF8(false);
    EXPECT_EQ(cfg.PaginaDeCodigo(), 0);
    cfg.SetXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(dono.xmlSign, TSSLXmlSignLib::xsLibXml2);
}

TEST(DecodificarRespostaSAT, CodePages)
{
    EXPECT_EQ(DecodificarRespostaSAT("Sess\xe3o", 0), "Sessão");
    EXPECT_EQ(DecodificarRespostaSAT("Sess\xe3o", 1252), "Sessão");
    EXPECT_EQ(DecodificarRespostaSAT("Sessão", 65001), "Sessão");
    // A Windows-1252 reply read with UTF-8 set: no replacement marks.
    EXPECT_EQ(DecodificarRespostaSAT("1|06010|0000|Erro de valida\xe7\xe3o do conte\xfa"
                                     "do.||",
                                     65001),
              "1|06010|0000|Erro de validação do conteúdo.||");
    // Page 850 has ã at 0xC6, where Windows-1252 has Æ, so this fails if the page number is
    // ignored.
    EXPECT_EQ(DecodificarRespostaSAT("Sess\xc6o", 850), "Sessão");
}

} // namespace
