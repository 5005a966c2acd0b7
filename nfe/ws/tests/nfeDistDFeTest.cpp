#include "nfeDistDFe.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "DistDFeDocs.h"
#include "SefazStandin.h"
#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "ZURoXml.h"

using namespace nfe;
using namespace distdocs;
namespace fs = std::filesystem;

namespace
{

TEST(DistDFeInt, OneFormWithFifteenDigitNSUs)
{
    // Each row gives the fields set and the end of the XML expected from them. A filled NSU wins
    // over a key, and a key wins over ultNSU: the first row sets all three and only consNSU is
    // written. Numbers are filled to 15 digits, so "42" becomes "000000000000042". "12ab" gives
    // all zeros, not 12, and the row of twelve digits goes past what 32 bits can hold.
    struct {
        std::string ultNSU, NSU, chave;
        int cUFAutor;
        std::string esperado;
    } casos[] = {
        {"5", "42", kChave, 35,
         "<cUFAutor>35</cUFAutor><CNPJ>11222333000181</CNPJ><consNSU><NSU>000000000000042</NSU>"
         "</consNSU>"},
        {"5", "", kChave, 0,
         "<CNPJ>11222333000181</CNPJ><consChNFe><chNFe>" + kChave + "</chNFe></consChNFe>"},
        {"1234567", "", "", 0, "<distNSU><ultNSU>000000001234567</ultNSU></distNSU>"},
        {"", "", "", 0, "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
        {"12ab", "", "", 0, "<distNSU><ultNSU>000000000000000</ultNSU></distNSU>"},
        {"123456789012", "", "", 0, "<distNSU><ultNSU>000123456789012</ultNSU></distNSU>"},
    };
    for (const auto& c : casos) {
        TDistDFeInt d("1.01", "xmlns=\"" + kNS + "\"", "nfeDadosMsg", "consChNFe", "chNFe", true);
        d.tpAmb = TfisTipoAmbiente::taHomologacao;
        d.cUFAutor = c.cUFAutor;
        d.CNPJCPF = "11222333000181";
        d.ultNSU = c.ultNSU;
        d.NSU = c.NSU;
        d.Chave = c.chave;
        EXPECT_TRUE(d.GerarXML()) << c.esperado;
        const std::string& xml = d.Gerador.ArquivoFormatoXML;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // text begins with the wrapper, the version and the environment.
        EXPECT_EQ(
            xml.rfind("<nfeDadosMsg><distDFeInt xmlns=\"" + kNS + "\" versao=\"1.01\"><tpAmb>2</tpAmb>", 0),
            0u);
        EXPECT_NE(xml.find(c.esperado + "</distDFeInt></nfeDadosMsg>"), std::string::npos) << xml;
        // An author state of 0 means that none was given, and the element is then left out
        // altogether.
        EXPECT_EQ(xml.find("cUFAutor") != std::string::npos, c.cUFAutor != 0);
    }
    TDistDFeInt d("1.01", {}, {}, "consChNFe", "chNFe", false);
    d.CNPJCPF = "11222333000181";
    // The check digit is wrong. The weighted sum of the first 43 digits is 446, which leaves 6
    // when divided by 11, so the key would have to end in 5 and not 0. GerarXML reports this as an
    // alert and a false result instead of throwing.
    d.Chave = "35240111222333000181550010000001231123456700";
    EXPECT_FALSE(d.GerarXML());
    ASSERT_EQ(d.Gerador.ListaDeAlertas.Count(), 1);
    EXPECT_NE(d.Gerador.ListaDeAlertas[0].find("Chave do DFe inválida"), std::string::npos);
}

class DistribuicaoContraStandin : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sefaz.Configurar(componente);
        componente.Configuracoes().Arquivos().SetSalvar(true);
        // Saving events is off by default, and without it the event documents would be listed but
        // not written.
        componente.Configuracoes().Arquivos().SetSalvarEvento(true);
    }
    // A fixture of the party's feed, with its declaration.
    std::string Fixture(const std::string& nome, const std::string& doc)
    {
        sefaz.pasta.Escrever("estado/distribuicao/11222333000181/" + nome,
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doc);
        // Returns the text without the declaration, because the saved files are compared after
        // theirs has been removed.
        return doc;
    }
    TDistribuicaoDFe& Servico() { return componente.WebServices().DistribuicaoDFe(); }
    std::vector<std::string> Lista()
    {
        std::vector<std::string> v;
        for (int i = 0; i < Servico().ListaArqs().Count(); ++i)
            v.push_back(Servico().ListaArqs()[i]);
        return v;
    }

    standin::TSefazStandin sefaz;
    TZURoNFe componente;
};

TEST_F(DistribuicaoContraStandin, DeliveredDocumentsAreSavedAsCompressedInEveryCompression)
{
    // The numbers in the file names set the order of the feed, so 02.xml is the document with NSU
    // 2.
    const std::string docs[] = {Fixture("01.xml", ResNFe()), Fixture("02.xml", NfeProc()),
                                Fixture("03.xml", ProcEventoNFe())};
    const std::vector<std::string> nomes = {kChave + "-resNFe.xml", kChave + "-nfe.xml",
                                            "110111" + kChave + "01-procEventoNFe.xml"};
    for (const char* compressao : {"gzip", "zlib", "zip"}) {
        SCOPED_TRACE(compressao);
        sefaz.Controle(std::string("{\"NFeDistribuicaoDFe\": {\"compressao\": \"") + compressao + "\"}}");
        EXPECT_TRUE(componente.DistribuicaoDFePorUltNSU(35, "11222333000181", "0"));
        TRetDistDFeInt& r = Servico().retDistDFeInt();
        EXPECT_EQ(r.cStat, 138);
        EXPECT_EQ(r.ultNSU, "000000000000003");
        EXPECT_EQ(r.maxNSU, "000000000000003");
        EXPECT_EQ(Lista(), nomes);
        // NomeArq of the service keeps the name of the last document handled.
        EXPECT_EQ(Servico().NomeArq(), nomes[2]);
        ASSERT_EQ(r.docZip.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            const std::string caminho = r.docZip[i]->NomeArq;
            EXPECT_EQ(fs::path(caminho).filename().string(), nomes[i]);
            EXPECT_EQ(caminho.rfind(sefaz.pasta / "cliente/Docs/", 0), 0u) << caminho;
            EXPECT_EQ(RemoveXmlDeclaration(PastaTemporaria::Ler(caminho)), docs[i]);
            // Deletes the file so that the next compression has to write it again. A copy left
            // from the previous round would otherwise satisfy the checks.
            fs::remove(caminho);
        }
    }
    sefaz.Controle("{}");

    // Nothing after the last NSU.
    EXPECT_TRUE(componente.DistribuicaoDFePorUltNSU(35, "11222333000181", "3"));
    EXPECT_EQ(Servico().retDistDFeInt().cStat, 137);
    EXPECT_EQ(Servico().ListaArqs().Count(), 0);
    EXPECT_EQ(Servico().retDistDFeInt().docZip.Count(), 0);

    // One NSU, and one key (a summary and the full note of the same key side by side).
    EXPECT_TRUE(componente.DistribuicaoDFePorNSU(35, "11222333000181", "2"));
    EXPECT_EQ(Lista(), std::vector<std::string>{nomes[1]});
    EXPECT_TRUE(componente.DistribuicaoDFePorChaveNFe(35, "11222333000181", kChave));
    EXPECT_EQ(Lista(), nomes);

    // What the authority authorised and registered joins the feed after it.
    sefaz.pasta.Escrever("estado/autorizadas/" + kChave + "-procNFe.xml", NfeProc());
    sefaz.pasta.Escrever("estado/eventos/" + kChave + "11011101-procEventoNFe.xml", ProcEventoNFe());
    EXPECT_TRUE(componente.DistribuicaoDFePorUltNSU(35, "11222333000181", "3"));
    // The three fixtures hold NSUs 1 to 3, so the authorised note gets 4 and the event gets 5.
    // Asking from 3 onwards returns just these two.
    EXPECT_EQ(Lista(), (std::vector<std::string>{nomes[1], nomes[2]}));
    EXPECT_EQ(Servico().retDistDFeInt().ultNSU, "000000000000005");
    EXPECT_EQ(Servico().retDistDFeInt().docZip[1]->NSU, "000000000000005");

    EXPECT_FALSE(fs::exists(sefaz.pasta / "erros.log"));
}

TEST_F(DistribuicaoContraStandin, HostileKeysBombsAndPaging)
{
    // A key that tries to climb out of the folder names the file by its NSU.
    Fixture("01.xml", ResNFe("../../x"));
    Fixture("02.xml", ResEvento());
    Fixture("03.xml", NfeProc());
    EXPECT_TRUE(componente.DistribuicaoDFePorUltNSU(35, "11222333000181", "0"));
    EXPECT_EQ(Servico().ListaArqs()[0], "000000000000001-resNFe.xml");
    EXPECT_EQ(Servico().ListaArqs()[1], "110111" + kChave + "01-resEventoNFe.xml");
    const std::string salvo = Servico().retDistDFeInt().docZip[0]->NomeArq;
    EXPECT_TRUE(fs::exists(salvo));
    EXPECT_EQ(salvo.rfind(sefaz.pasta / "cliente/Docs/", 0), 0u);
    // Looks for the stray name everywhere under the temporary folder and then directly in its
    // parent, since the two steps up in the key could lead to either place.
    for (const auto& e : fs::recursive_directory_iterator(sefaz.pasta.Str()))
        EXPECT_EQ(e.path().filename().string().find("x-resNFe"), std::string::npos) << e.path();
    for (const auto& e : fs::directory_iterator(fs::path(sefaz.pasta.Str()).parent_path()))
        EXPECT_EQ(e.path().filename().string().find("x-resNFe"), std::string::npos) << e.path();

    // Events are saved only when asked to.
    fs::remove(Servico().retDistDFeInt().docZip[1]->NomeArq);
    componente.Configuracoes().Arquivos().SetSalvarEvento(false);
    EXPECT_TRUE(componente.DistribuicaoDFePorNSU(35, "11222333000181", "2"));
    // The event still appears in the list with its name; only the file is missing. The copy from
    // the first query was deleted above, so the next check cannot trip over it.
    EXPECT_EQ(Servico().ListaArqs().Count(), 1);
    EXPECT_FALSE(fs::exists(Servico().retDistDFeInt().docZip[0]->NomeArq));

    // A document that inflates to 20 MiB.
    sefaz.Controle("{\"NFeDistribuicaoDFe\": {\"bomba_mib\": 20}}");
    // Caught by hand because the message matters: it must name the service and the limit. That
    // limit of 16777216 bytes is 16 MiB, which the 20 MiB document exceeds.
    try {
        componente.DistribuicaoDFePorUltNSU(35, "11222333000181", "0");
        ADD_FAILURE() << "no exception";
    } catch (const EZURoDFeException& e) {
        EXPECT_NE(std::string(e.what()).find("WebService Distribuição de DFe:\r\n"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Dados descompactados excedem o limite de 16777216 bytes."),
                  std::string::npos)
            << e.what();
    }

    // One document a page: the caller follows ultNSU up to maxNSU.
    sefaz.Controle("{\"NFeDistribuicaoDFe\": {\"pagina\": 1}}");
    std::string ult = "0";
    std::vector<std::string> vistos;
    // Three documents at one a page take three calls. The cap of ten makes an ultNSU that never
    // advances end in a failed comparison instead of an endless loop.
    for (int chamadas = 0; chamadas < 10; ++chamadas) {
        ASSERT_TRUE(componente.DistribuicaoDFePorUltNSU(35, "11222333000181", ult));
        const TRetDistDFeInt& r = Servico().retDistDFeInt();
        for (int i = 0; i < r.docZip.Count(); ++i)
            vistos.push_back(r.docZip[i]->NSU);
        ult = r.ultNSU;
        // Comparing as text gives the numeric order here because both values are filled with zeros
        // to 15 digits.
        if (r.ultNSU >= r.maxNSU)
            break;
    }
    EXPECT_EQ(vistos, (std::vector<std::string>{"000000000000001", "000000000000002", "000000000000003"}));
    EXPECT_EQ(ult, "000000000000003");
    EXPECT_FALSE(fs::exists(sefaz.pasta / "erros.log"));
}

} // namespace
