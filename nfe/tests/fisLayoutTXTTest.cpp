// The TXT twin of a document: the layouts, the records filled while the XML is written, and the
// list's TXT file.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZURoDates.h"
#include "fisLayoutTXT.h"
#include "fisNotasFiscais.h"
#include "fisTimeZone.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

using namespace nfe;
using nfe::testdocs::THostTeste;

namespace
{

// A trailing '\r' is dropped from each line, so CRLF and bare LF text split alike. A final line
// break adds no empty entry, and empty text gives an empty vector.
std::vector<std::string> Linhas(const std::string& texto)
{
    std::vector<std::string> r;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        r.push_back(l);
    }
    return r;
}

// The clock and the time zone settings are shared by the whole process, so this fixture pins both
// for each test and puts them back afterwards. The B record expected below carries the same
// instant and offset, 2024-05-20T10:30:15-03:00.
class TXT : public ::testing::Test
{
  protected:
    TXT()
    {
        SetDateTimeClock([] { return EncodeDateTime(2024, 5, 20, 10, 30, 15); });
        // The copy must be taken before the two setters below; taken later it would hold the
        // manual -03:00 and the destructor would restore that.
        antes_.Assign(GetTimeZoneConf());
        GetTimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        GetTimeZoneConf().SetTimeZoneStr("-03:00");
    }
    ~TXT() override
    {
        SetDateTimeClock(nullptr);
        GetTimeZoneConf().Assign(antes_);
    }

    THostTeste host;
    // The list keeps a pointer to host, so host has to stay declared first: members are built in
    // declaration order and destroyed in reverse.
    TNotasFiscais notas{&host};
    TTimeZoneConf antes_;
};

TEST(LayoutTXT, FourLayoutsOfTheirSizes)
{
    // The sizes count every line of a layout, its title line included, so adding or removing a row
    // in a layout means changing the number here.
    const std::map<std::string, size_t> tamanhos = {
        {"4.00", 130}, {"3.10", 118}, {"2.00", 105}, {"1.10", 87}};
    for (const auto& [versao, n] : tamanhos) {
        const std::vector<std::string> linhas = Linhas(ObterLayoutTXT(versao));
        EXPECT_EQ(linhas.size(), n) << versao;
        EXPECT_EQ(linhas[1], "<B01> A|" + versao + "|^ID^");
    }
    EXPECT_EQ(Linhas(ObterLayoutTXT("4.00"))[0], "<B> NOTA FISCAL|1");
    EXPECT_EQ(Linhas(ObterLayoutTXT("1.10"))[0], "<B01> NOTA FISCAL|1");
    // A version is looked up by its exact text: "4.0" does not find "4.00", and an unknown version
    // gives an empty string, not an exception.
    EXPECT_EQ(ObterLayoutTXT("3.00"), "");
    EXPECT_EQ(ObterLayoutTXT("4.0"), "");
}

// Checked field by field against the 4.00 rows: B (22 fields of ide), C (issuer, CRT 1), C02, C05,
// then per item H, I (25 fields), M, the "N|" marker, the CSOSN record, Q/S with the CST 49
// records; W02 (20 totals), X (no freight), YA01 per payment, YA04 (card), Z.
const char* const kTxtSimplesNacional =
    "A|4.00|NFe35240511222333000181650010000001011482135796\r\n"
    "B|35|48213579|VENDA DE "
    "MERCADORIA|65|1|101|2024-05-20T10:30:15-03:00||1|1|3550308|4|1|6|1|1|1|1|0|LOJACAIXA 1.0||\r\n"
    "C|MERCADINHO BOA VISTA LTDA|MERCADINHO BOA VISTA|110222336309||||1\r\n"
    "C02|11222333000181\r\n"
    "C05|RUA DAS FLORES|100||CENTRO|3550308|SAO PAULO|SP|01001000|1058|BRASIL|1133334444\r\n"
    "H|1|\r\n"
    "I|1001|7890010000014|ARROZ TIPO 1 "
    "5KG|10063021||5102|UN|2.0000|24.9000000000|49.80|7890010000014|UN|2.0000|24.9000000000|||1.00||1||||||"
    "\r\n"
    "M|7.47\r\n"
    "N|\r\n"
    "N10d|0|102\r\n"
    "Q\r\n"
    "Q05|49|0.00\r\n"
    "Q07|0.00|0.0000|0.00\r\n"
    "S\r\n"
    "S05|49|0.00\r\n"
    "S07|0.00|0.0000\r\n"
    "H|2|\r\n"
    "I|1002|7890010000021|FEIJAO CARIOCA "
    "1KG|07133319||5102|UN|3.0000|8.4900000000|25.47|7890010000021|UN|3.0000|8.4900000000|||||1||||||\r\n"
    "M|3.82\r\n"
    "N|\r\n"
    "N10d|0|103\r\n"
    "Q\r\n"
    "Q05|49|0.00\r\n"
    "Q07|0.00|0.0000|0.00\r\n"
    "S\r\n"
    "S05|49|0.00\r\n"
    "S07|0.00|0.0000\r\n"
    "H|3|\r\n"
    "I|1003|7890010000038|REFRIGERANTE COLA "
    "2L|22021000||5405|UN|2.0000|9.9900000000|19.98|7890010000038|UN|2.0000|9.9900000000|||||1||||||\r\n"
    "M|5.99\r\n"
    "N|\r\n"
    "N10g|0|500|||||||||||\r\n"
    "Q\r\n"
    "Q05|49|0.00\r\n"
    "Q07|0.00|0.0000|0.00\r\n"
    "S\r\n"
    "S05|49|0.00\r\n"
    "S07|0.00|0.0000\r\n"
    "H|4|\r\n"
    "I|1004|7890010000045|LIVRO DE "
    "RECEITAS|49019900||5102|UN|1.0000|45.0000000000|45.00|7890010000045|UN|1.0000|45.0000000000|||||1||||||"
    "\r\n"
    "M|3.19\r\n"
    "N|\r\n"
    "N10d|0|300\r\n"
    "Q\r\n"
    "Q05|49|0.00\r\n"
    "Q07|0.00|0.0000|0.00\r\n"
    "S\r\n"
    "S05|49|0.00\r\n"
    "S07|0.00|0.0000\r\n"
    "H|5|\r\n"
    "I|1005|7890010000052|SABAO EM PO "
    "1KG|34022000||5102|UN|1.0000|12.7500000000|12.75|7890010000052|UN|1.0000|12.7500000000|||||1||||||\r\n"
    "M|3.19\r\n"
    "N|\r\n"
    "N10h|0|900||||||||||||||||\r\n"
    "Q\r\n"
    "Q05|49|0.00\r\n"
    "Q07|0.00|0.0000|0.00\r\n"
    "S\r\n"
    "S05|49|0.00\r\n"
    "S07|0.00|0.0000\r\n"
    "W\r\n"
    "W02|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|153.00|0.00|0.00|1.00|0.00|0.00|0.00|0.00|0.00|0.00|152.00|"
    "20.47\r\n"
    "X|9\r\n"
    "YA\r\n"
    "YA01||01|100.00\r\n"
    "YA01||03|60.00\r\n"
    "YA04|99888777000100|01|A1B2C3\r\n"
    "Z||OBRIGADO PELA PREFERENCIA";

TEST_F(TXT, SimplesNacionalNFCeRecordByRecord)
{
    NotaFiscal& nota = notas.Add();
    testdocs::NFCeSimplesNacional(nota.NFe);
    // GerarTXT is called with no GerarXML before it; the check on XMLOriginal below relies on this
    // single call producing both forms.
    const std::string txt = nota.GerarTXT();
    EXPECT_EQ(txt, kTxtSimplesNacional);
    // The XML is generated with it.
    EXPECT_NE(nota.XMLOriginal().find("<infNFe versao=\"4.00\""), std::string::npos);
}

// The record id as the TXT writes it: an id longer than two characters whose last character is
// not a digit ends in lower case (C02A becomes C02a).
std::string IdRegistro(std::string id)
{
    // Two-character ids such as YA stay in upper case, and the title is exempt because it too ends
    // in a letter. The casts are needed because isdigit and tolower are undefined for negative
    // char values.
    if (id.size() > 2 && id != "NOTA FISCAL" && !std::isdigit(static_cast<unsigned char>(id.back())))
        id.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(id.back())));
    return id;
}

// The number of bars equals the number of fields after the record id: "M|7.47" gives 1 and a bare
// "Q" gives 0.
size_t Barras(const std::string& s)
{
    return static_cast<size_t>(std::count(s.begin(), s.end(), '|'));
}

TEST_F(TXT, EveryRecordHasTheFieldsOfItsRow)
{
    // Each id maps to a set because several rows may share an id with different field counts; a
    // written record may match any one of them.
    std::map<std::string, std::set<size_t>> campos;
    for (const std::string& linha : Linhas(ObterLayoutTXT("4.00"))) {
        // For "<B01> A|4.00|^ID^" the offset of 2 skips "> " and leaves "A|4.00|^ID^": id A with
        // two bars. A row without a bar yields its whole text as the id.
        const std::string registro = linha.substr(linha.find('>') + 2);
        campos[IdRegistro(registro.substr(0, registro.find('|')))].insert(Barras(registro));
    }
    for (void (*montar)(TNFe&) : {testdocs::NFCeSimplesNacional, testdocs::NFCeRegimeNormal,
                                  testdocs::NFeModelo55, testdocs::NFCe50Itens, testdocs::NFeCompleta}) {
        NotaFiscal& nota = notas.Add();
        montar(nota.NFe);
        const std::vector<std::string> linhas = Linhas(nota.GerarTXT());
        ASSERT_GT(linhas.size(), 10u);
        EXPECT_TRUE(linhas[0].starts_with("A|4.00|" + nota.NFe.infNFe.ID));
        for (const std::string& linha : linhas) {
            const std::string id = linha.substr(0, linha.find('|'));
            // This has to be an ASSERT placed before the lookup, since operator[] on an unknown id
            // would quietly insert an empty set.
            ASSERT_TRUE(campos.count(id)) << linha;
            EXPECT_TRUE(campos[id].count(Barras(linha))) << linha;
        }
    }
}

TEST_F(TXT, OtherLayoutVersions)
{
    NotaFiscal& v300 = notas.Add();
    testdocs::NFeModelo55(v300.NFe);
    // No layout exists for "3.00", so the TXT comes out empty while the XML of the same call is
    // still written.
    v300.NFe.infNFe.SetVersao(3.0);
    EXPECT_EQ(v300.GerarTXT(), "");
    EXPECT_FALSE(v300.XMLOriginal().empty());

    NotaFiscal& v200 = notas.Add();
    testdocs::NFeModelo55(v200.NFe);
    v200.NFe.infNFe.SetVersao(2.0);
    const std::vector<std::string> linhas = Linhas(v200.GerarTXT());
    ASSERT_GE(linhas.size(), 3u);
    // The 2.00 text opens with the title record and its A record comes second, whereas a single
    // 4.00 document starts directly at A.
    EXPECT_EQ(linhas[0], "NOTA FISCAL|1");
    EXPECT_TRUE(linhas[1].starts_with("A|2.00|NFe"));
    EXPECT_TRUE(linhas[2].starts_with("B|35|"));
}

TEST_F(TXT, PipeOrLineBreakInsideAValueBecomesABlank)
{
    NotaFiscal& nota = notas.Add();
    testdocs::NFCeSimplesNacional(nota.NFe);
    nota.NFe.Emit.xFant = "BOA|VISTA";
    // CR, LF and the bar each turn into one blank, so the CRLF leaves two: "A\r\nB|C" is written
    // as "A  B C".
    nota.NFe.InfAdic.infCpl = "A\r\nB|C";
    const std::vector<std::string> linhas = Linhas(nota.GerarTXT());
    EXPECT_EQ(linhas[2], "C|MERCADINHO BOA VISTA LTDA|BOA VISTA|110222336309||||1");
    // A line break cannot split the record either.
    EXPECT_EQ(linhas.back(), "Z||A  B C");
}

TEST_F(TXT, ListFileHoldsEveryDocumentInWindows1252)
{
    NotaFiscal& a = notas.Add();
    testdocs::NFCeSimplesNacional(a.NFe);
    a.NFe.InfAdic.infCpl = "Maçã";
    NotaFiscal& b = notas.Add();
    testdocs::NFeModelo55(b.NFe);
    // The process id in the folder name keeps test processes running at the same time from sharing
    // files.
    const std::string pasta = ::testing::TempDir() + "txt-" + std::to_string(::getpid());
    host.Conf.Arquivos.PathSalvar = pasta;
    // Without an argument the file goes to the configured PathSalvar under the name NFe.TXT.
    ASSERT_TRUE(notas.GravarTXT());

    // Binary mode leaves the bytes untouched, so the checks see the real CRLF pairs and the
    // encoded characters.
    std::ifstream in(pasta + "/NFe.TXT", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The title record appears once at the head of the file and carries the number of documents,
    // here 2, even though both are 4.00.
    EXPECT_TRUE(bytes.starts_with("NOTA FISCAL|2\r\nA|4.00|" + a.NFe.infNFe.ID + "\r\n"));
    EXPECT_NE(bytes.find("A|4.00|" + b.NFe.infNFe.ID + "\r\n"), std::string::npos);
    // In UTF-8 "çã" takes four bytes, C3 A7 C3 A3; in Windows-1252 it takes two, E7 E3. The next
    // check makes sure no UTF-8 pair for "ç" is left.
    EXPECT_NE(bytes.find("Z||Ma\xE7\xE3\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("\xC3\xA7"), std::string::npos);
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    std::filesystem::remove_all(pasta);

    // An empty list reports false to its caller instead of throwing.
    TNotasFiscais vazia(&host);
    EXPECT_FALSE(vazia.GravarTXT(pasta + "/vazia.txt"));
}

TEST_F(TXT, SingleDocumentFileHasNoXmlDeclaration)
{
    NotaFiscal& nota = notas.Add();
    testdocs::NFCeSimplesNacional(nota.NFe);
    const std::string pasta = ::testing::TempDir() + "txt1-" + std::to_string(::getpid());
    // With an empty file name the document names its own file in the given folder, from NumID plus
    // "-nfe.txt".
    ASSERT_TRUE(nota.GravarTXT({}, pasta));
    std::ifstream in(pasta + "/" + nota.NumID() + "-nfe.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The file must begin at the A record itself, with neither an XML declaration nor the title
    // record that the list's file has.
    EXPECT_TRUE(bytes.starts_with("A|4.00|NFe")) << bytes.substr(0, 60);
    std::filesystem::remove_all(pasta);
}

} // namespace
