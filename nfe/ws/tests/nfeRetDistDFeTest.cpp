/*
 * Checks how a distribution answer is read into its header fields and its list of documents. Each
 * test builds an answer text, hands it to a reader's Leitor, runs LerXml and then looks at docZip,
 * where an item carries its NSU, its schema, the inflated XML and the record filled from it. A
 * table of document forms drives one common loop; the other tests cover an answer without
 * documents, an unexpected root element, zlib data, an unknown schema name and a document too
 * large to inflate.
 */
#include "nfeRetDistDFe.h"

#include <functional>

#include <gtest/gtest.h>

#include "Base64.h"
#include "DistDFeDocs.h"
#include "ZURoException.h"
#include "fisConversaoNFe.h"

using namespace nfe;
using namespace distdocs;

namespace
{

class RetDistDFeInt : public ::testing::Test
{
  protected:
    // The event rows expect tpEvento as an enumerated value, so the event type parser is
    // registered before any answer is read.
    void SetUp() override { RegisterNFeEventTypeParser(); }

    // ASSERT_TRUE needs a void function and returns only from this one: after a failed read the
    // calling test still goes on. Callers that index docZip therefore assert its count first.
    static void Ler(TRetDistDFeInt& r, const std::string& resposta)
    {
        r.Leitor.SetArquivo(resposta);
        ASSERT_TRUE(r.LerXml());
    }
};

// Used by the full notes of layout 4.00. The expected value is 10:30, the clock time as written,
// without applying the -03:00 offset.
const std::string kDhEmi = "<dhEmi>2024-01-15T10:30:00-03:00</dhEmi>";

// One row of the table: schema and doc go into the answer, familia goes to the reader's
// constructor and conferir checks what is special to the row. The checks common to all rows stay
// in the loop.
struct Caso {
    const char* nome;
    std::string schema;
    std::string doc;
    std::function<void(const TdocZipCollectionItem&)> conferir;
    // The default spares the NF-e rows from naming it; a CT-e row has to give "CTe" as its last
    // value.
    std::string familia = "NFe";
};

TEST_F(RetDistDFeInt, DocumentFormsAndTheirFields)
{
    const Caso casos[] = {
        {"summary with a CPF issuer", "resNFe_v1.01.xsd", ResNFe(kChave, "<CPF>12345678909</CPF>"),
         [](const TdocZipCollectionItem& i) {
             EXPECT_EQ(i.schema, TSchemaDFe::schresNFe);
             EXPECT_EQ(i.resDFe.CNPJCPF, "12345678909");
             EXPECT_EQ(i.resDFe.chDFe, kChave);
             // units() counts ten-thousandths, so 1507500 stands for 150.75.
             EXPECT_EQ(i.resDFe.vNF.units(), 1507500);
             EXPECT_EQ(i.resDFe.tpNF, TfisTipoNFe::tnSaida);
             EXPECT_EQ(i.resDFe.dhEmi, EncodeDateTime(2024, 1, 15, 10, 30));
             EXPECT_EQ(i.resDFe.nProt, "135240000000001");
         }},
        {"summary of a cancelled note", "resNFe_v1.01.xsd",
         ResNFe(kChave, "<CNPJ>11222333000181</CNPJ>", "EMPRESA", "3"),
         [](const TdocZipCollectionItem& i) { EXPECT_EQ(i.resDFe.cSitDFe, TSituacaoDFe::snCancelado); }},
        {"accented name in UTF-8", "resNFe_v1.01.xsd",
         ResNFe(kChave, "<CNPJ>11222333000181</CNPJ>", "Antártica Comércio"),
         [](const TdocZipCollectionItem& i) { EXPECT_EQ(i.resDFe.xNome, "Antártica Comércio"); }},
        {"accented name as entities", "resNFe_v1.01.xsd",
         ResNFe(kChave, "<CNPJ>11222333000181</CNPJ>", "Ant&aacute;rtica Com&eacute;rcio"),
         [](const TdocZipCollectionItem& i) { EXPECT_EQ(i.resDFe.xNome, "Antártica Comércio"); }},
        {"event summary", "resEvento_v1.01.xsd", ResEvento("1"),
         [](const TdocZipCollectionItem& i) {
             // The summary's sequence number is compared as an integer, and so is cOrgao below.
             EXPECT_EQ(i.resEvento.nSeqEvento, 1);
             EXPECT_EQ(i.resEvento.tpEvento, TfisTpEvento::teCancelamento);
             EXPECT_EQ(i.resEvento.chDFe, kChave);
             EXPECT_EQ(i.resEvento.CNPJCPF, "11222333000181");
             EXPECT_EQ(i.resEvento.cOrgao, 35);
         }},
        {"full note of layout 2.00 with dEmi only", "procNFe_v2.00.xsd",
         NfeProc("<dEmi>2011-05-20</dEmi>", "100", "2.00"),
         [](const TdocZipCollectionItem& i) {
             EXPECT_EQ(i.schema, TSchemaDFe::schprocNFe);
             // With dEmi there is no time of day, so the expected value is built from the date
             // alone.
             EXPECT_EQ(i.resDFe.dhEmi, EncodeDateTime(2011, 5, 20));
             EXPECT_EQ(i.resDFe.chDFe, kChave);
             EXPECT_EQ(i.resDFe.CNPJCPF, "11222333000181");
             EXPECT_EQ(i.resDFe.xNome, "EMPRESA TESTE LTDA");
             EXPECT_EQ(i.resDFe.vNF.units(), 1507500);
         }},
        {"full note cancelled (101)", "procNFe_v4.00.xsd", NfeProc(kDhEmi, "101"),
         [](const TdocZipCollectionItem& i) { EXPECT_EQ(i.resDFe.cSitDFe, TSituacaoDFe::snCancelado); }},
        {"full note authorised out of time (150)", "procNFe_v4.00.xsd", NfeProc(kDhEmi, "150"),
         [](const TdocZipCollectionItem& i) {
             // 150 ends in the same situation as a plain authorisation, while 101 above gives
             // cancelled and 110 below gives denied.
             EXPECT_EQ(i.resDFe.cSitDFe, TSituacaoDFe::snAutorizado);
             EXPECT_EQ(i.resDFe.dhEmi, EncodeDateTime(2024, 1, 15, 10, 30));
             EXPECT_EQ(i.resDFe.digVal, "EfatjsUqKYSrqv18O1FlA3hcIHI=");
         }},
        {"full note denied (110)", "procNFe_v4.00.xsd", NfeProc(kDhEmi, "110"),
         [](const TdocZipCollectionItem& i) { EXPECT_EQ(i.resDFe.cSitDFe, TSituacaoDFe::snDenegado); }},
        {"processed event with two insured items", "procEventoNFe_v1.00.xsd",
         ProcEventoNFe("<itensAverbados><dhEmbarque>2024-01-10T08:00:00-03:00</dhEmbarque>"
                       "<dhAverbacao>2024-01-11T08:00:00-03:00</dhAverbacao><nDue>24BR0000001</nDue>"
                       "<nItem>1</nItem><nItemDue>10</nItemDue><qItem>5</qItem><motAlteracao>1</motAlteracao>"
                       "</itensAverbados><itensAverbados><nDue>24BR0000002</nDue><nItem>2</nItem>"
                       "<nItemDue>20</nItemDue><qItem>7</qItem></itensAverbados>"),
         [](const TdocZipCollectionItem& i) {
             const TprocEvento& e = i.procEvento;
             // The Id joins "ID", the event type 110111, the note's key and the sequence number in
             // two digits, so sequence 1 appears as "01".
             EXPECT_EQ(e.Id, "ID110111" + kChave + "01");
             EXPECT_EQ(e.tpEvento, TfisTpEvento::teCancelamento);
             EXPECT_EQ(e.nSeqEvento, 1);
             EXPECT_EQ(e.detEvento.xJust, "Erro de digitação no pedido");
             // Items 0 and 1 are indexed below, so the count is asserted. A failure here leaves
             // this lambda only, and the loop goes on to the next row.
             ASSERT_EQ(e.detEvento.itensAverbados.Count(), 2);
             EXPECT_EQ(e.detEvento.itensAverbados[0]->nDue, "24BR0000001");
             EXPECT_EQ(e.detEvento.itensAverbados[0]->dhEmbarque, EncodeDateTime(2024, 1, 10, 8));
             EXPECT_EQ(e.detEvento.itensAverbados[1]->nDue, "24BR0000002");
             // The second item has no dates and no motAlteracao; its other fields must still be
             // read, and must not be mixed with those of the first.
             EXPECT_EQ(e.detEvento.itensAverbados[1]->qItem, 7);
             // The registration result comes from the answer half of the processed event and is
             // kept apart from the request half checked above.
             EXPECT_EQ(e.RetinfEvento.cStat, 135);
             EXPECT_EQ(e.RetinfEvento.Id, "ID135240000000002");
             EXPECT_EQ(e.RetinfEvento.CNPJDest, "05570714000159");
             EXPECT_EQ(e.RetinfEvento.dhRegEvento, EncodeDateTime(2024, 1, 16, 9, 0, 5));
         }},
        {"family CTe: summary", "resCTe_v1.00.xsd",
         "<resCTe "
         "xmlns=\"http://www.portalfiscal.inf.br/cte\"><chCTe>35240111222333000181570010000000011000000015"
         "</chCTe><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES</xNome><vNF>10.00</vNF></resCTe>",
         [](const TdocZipCollectionItem& i) {
             EXPECT_EQ(i.schema, TSchemaDFe::schresCTe);
             EXPECT_EQ(i.resDFe.chDFe, "35240111222333000181570010000000011000000015");
             EXPECT_EQ(i.resDFe.xNome, "TRANSPORTES");
         },
         "CTe"},
        {"family CTe: full document reads infCte and vTPrest", "procCTe_v3.00.xsd",
         "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><CTe><infCte versao=\"3.00\" "
         "Id=\"CTe35240111222333000181570010000000011000000015\"><ide><dhEmi>2024-02-01T10:00:00-03:00</"
         "dhEmi>"
         "</ide><emit><CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES</xNome></emit><vPrest><vTPrest>321.09"
         "</vTPrest></vPrest></infCte></CTe><protCTe><infProt><cStat>100</cStat></infProt></protCTe></"
         "cteProc>",
         [](const TdocZipCollectionItem& i) {
             EXPECT_EQ(i.schema, TSchemaDFe::schprocCTe);
             // The protocol in this document names no key, so the key has to come from the Id
             // attribute with its "CTe" prefix removed.
             EXPECT_EQ(i.resDFe.chDFe, "35240111222333000181570010000000011000000015");
             // The total of a CT-e is vTPrest, stored in the same vNF field as a note's total:
             // 321.09 becomes 3210900.
             EXPECT_EQ(i.resDFe.vNF.units(), 3210900);
             EXPECT_EQ(i.resDFe.dhEmi, EncodeDateTime(2024, 2, 1, 10));
         },
         "CTe"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh reader for each row keeps documents of earlier rows out of the count below.
        TRetDistDFeInt r(c.familia);
        Ler(r, Resposta(138, {{c.schema, c.doc}}));
        ASSERT_EQ(r.docZip.Count(), 1);
        const TdocZipCollectionItem& item = *r.docZip[0];
        // The NSU is kept as text, leading zeros included.
        EXPECT_EQ(item.NSU, "000000000000001");
        // The very document delivered, after its declaration.
        EXPECT_EQ(item.XML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + c.doc);
        c.conferir(item);
    }
}

TEST_F(RetDistDFeInt, HeaderAndAnswerWithoutDocuments)
{
    TRetDistDFeInt r;
    // The two numbers differ on purpose, 10 and 12, so that swapping ultNSU and maxNSU would show.
    Ler(r, Resposta(137, {}, "000000000000010", "000000000000012"));
    EXPECT_EQ(r.cStat, 137);
    EXPECT_EQ(r.versao, "1.01");
    EXPECT_EQ(r.tpAmb, TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.ultNSU, "000000000000010");
    EXPECT_EQ(r.maxNSU, "000000000000012");
    EXPECT_EQ(r.dhResp, EncodeDateTime(2024, 1, 17, 8));
    // An answer without documents is still a valid read: Ler has already asserted that LerXml gave
    // true.
    EXPECT_EQ(r.docZip.Count(), 0);

    // A root element other than the expected one gives false and raises nothing.
    TRetDistDFeInt vazio;
    vazio.Leitor.SetArquivo("<outraCoisa/>");
    EXPECT_FALSE(vazio.LerXml());
}

TEST_F(RetDistDFeInt, ZlibReadsLikeGzip)
{
    const std::string doc = ResNFe();
    // Written by hand so that the document can be compressed with the argument 15, the window size
    // that in zlib's own convention means a zlib header instead of a gzip one. It also leaves out
    // tpAmb, ultNSU and maxNSU, and the read must succeed without them.
    const std::string resposta = "<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt>"
                                 "<docZip NSU=\"000000000000007\" schema=\"resNFe_v1.01.xsd\">" +
                                 EncodeBase64Bytes(Comprimir(doc, 15)) +
                                 "</docZip></loteDistDFeInt></retDistDFeInt>";
    TRetDistDFeInt r;
    Ler(r, resposta);
    ASSERT_EQ(r.docZip.Count(), 1);
    EXPECT_EQ(r.docZip[0]->resDFe.chDFe, kChave);
    EXPECT_EQ(r.docZip[0]->XML, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doc);
}

TEST_F(RetDistDFeInt, FailuresKeepTheItemsReadBefore)
{
    // An unknown schema name.
    TRetDistDFeInt r;
    // The good document comes first, so the test can tell what survives when the second one fails.
    r.Leitor.SetArquivo(Resposta(138, {{"resNFe_v1.01.xsd", ResNFe()}, {"planilha_v1.00.xsd", ResNFe()}}));
    try {
        r.LerXml();
        // FAIL() records the failure and returns from the test; it does not throw, so the handler
        // below cannot hide it.
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        // The name looked up is "sch" plus the part of the schema before the underscore:
        // "planilha_v1.00.xsd" gives "schplanilha".
        EXPECT_STREQ(e.what(), "\"schplanilha\" não é um valor TSchemaDFe válido.");
    }
    // The failing item was already appended; the one before it is whole.
    ASSERT_EQ(r.docZip.Count(), 2);
    EXPECT_EQ(r.docZip[0]->resDFe.chDFe, kChave);

    // A document that inflates beyond the ceiling stops there, without
    // inflating the rest.
    const std::string bomba = "<resNFe>" + std::string(size_t(20) << 20, ' ') + "</resNFe>";
    TRetDistDFeInt b;
    b.Leitor.SetArquivo("<retDistDFeInt versao=\"1.01\"><cStat>138</cStat><loteDistDFeInt><docZip NSU=\"1\" "
                        "schema=\"resNFe_v1.01.xsd\">" +
                        EncodeBase64Bytes(Comprimir(bomba)) + "</docZip></loteDistDFeInt></retDistDFeInt>");
    try {
        b.LerXml();
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        // The text gives the limit and not the document's real size, which is unknown when
        // inflating stops early.
        EXPECT_STREQ(e.what(), "Dados descompactados excedem o limite de 16777216 bytes.");
    }
}

} // namespace
