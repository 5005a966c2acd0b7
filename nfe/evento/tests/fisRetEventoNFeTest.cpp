/*
 * Exercises the reading of NF-e event XML, from the answers of the service to stored events. Small
 * builders compose the texts around one shared key, so that an event, its answer and its signature
 * reference agree. The fixture hands a text to TRetEventoNFe and the tests compare the fields it
 * filled. The later tests load the same texts into a TEventoNFe batch, and one of them writes the
 * batch out again. The event type parser has to be registered before a read, which the fixture
 * does ahead of each test.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "EventoTestSupport.h"
#include "ZonaDoSistema.h"

using namespace eventoteste;
using T = TfisTpEvento;

namespace
{

const std::string K = Chave();

// The last digit of cStat becomes the last digit of the registration second, so answers can be
// told apart by time: 135 gives 10:31:05 and 573 gives 10:31:03. The extra text goes in between
// nSeqEvento and dhRegEvento as it stands, so it must be made of whole elements.
std::string RetEvento(int cStat, const std::string& nProt, const std::string& extra = {})
{
    return "<retEvento versao=\"1.00\"><infEvento Id=\"ID135240000000001\"><tpAmb>2</tpAmb><verAplic>SP_1"
           "</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) + "</xMotivo><chNFe>" +
           K +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1"
           "</nSeqEvento>" +
           extra + "<dhRegEvento>2024-01-15T10:31:0" + std::to_string(cStat % 10) +
           "-03:00</dhRegEvento><nProt>" + nProt + "</nProt></infEvento></retEvento>";
}

// A cancellation event with its signature values; docTag is CNPJ or CPF.
std::string Evento(const std::string& docTag = "CNPJ", const std::string& doc = "11222333000181",
                   const std::string& tpEvento = "110111", const std::string& det = {})
{
    // An empty det selects the cancellation details. A caller that passes another tpEvento and
    // needs matching details must give them itself. The Id and the signature's Reference URI are
    // built from the same parts, and differ just by the leading #.
    return "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID" +
           tpEvento + K + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><" + docTag + ">" + doc + "</" + docTag +
           "><chNFe>" + K + "</chNFe><dhEvento>2024-01-15T10:30:00-03:00</dhEvento><tpEvento>" + tpEvento +
           "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" +
           (det.empty() ? "<descEvento>Cancelamento</descEvento><nProt>135240000012345</nProt><xJust>Erro de "
                          "digitacao do valor</xJust>"
                        : det) +
           "</detEvento></infEvento><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
           "<Reference URI=\"#ID" +
           tpEvento + K +
           "01\"><DigestValue>ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=</DigestValue>"
           "</Reference></SignedInfo><SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data>"
           "<X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature></evento>";
}

std::string Proc(const std::string& evento, const std::string& ret)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"1.00\">" +
           evento + ret + "</procEventoNFe>";
}

// GoogleTest builds a new fixture object for each test, so ret starts out unread every time.
class RetEventoNFe : public ::testing::Test
{
  protected:
    // Runs before each test although one registration is enough; repeating it changes nothing.
    void SetUp() override { nfe::RegisterNFeEventTypeParser(); }
    bool Ler(const std::string& texto)
    {
        ret.Leitor.SetArquivo(texto);
        return ret.LerXml();
    }
    TRetEventoNFe ret;
};

} // namespace

TEST_F(RetEventoNFe, BatchAnswerWithTwoEvents)
{
    // The second pending key is built from other arguments than K, so the two entries of the list
    // differ.
    const std::string pend = "<chNFePend>" + K + "</chNFePend><chNFePend>" +
                             Chave("35", "11222333000181", "65", 1, 9) + "</chNFePend>";
    // The batch has its own cStat, xMotivo and verAplic, different from those inside the two
    // answers. The checks below would therefore notice an answer's value overwriting the batch's.
    ASSERT_TRUE(
        Ler("<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>"
            "20240115103000</idLote><tpAmb>2</tpAmb><verAplic>SP_LOTE</verAplic><cOrgao>35</cOrgao>"
            "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
            RetEvento(135, "135240000000111", "<CPFDest>52998224725</CPFDest><emailDest>a@b.br</emailDest>") +
            RetEvento(573, "", "<cOrgaoAutor>35</cOrgaoAutor>" + pend) + "</retEnvEvento>"));
    EXPECT_EQ(ret.versao, "1.00");
    // This number needs more than 32 bits, so idLote must stay a 64-bit field.
    EXPECT_EQ(ret.idLote, 20240115103000);
    EXPECT_EQ(ret.cStat, 128);
    EXPECT_EQ(ret.verAplic, "SP_LOTE");
    EXPECT_EQ(ret.xMotivo, "Lote de Evento Processado");
    EXPECT_EQ(ret.tpAmb, TfisTipoAmbiente::taHomologacao);
    // The text has answers but no evento, so the event part stays empty.
    EXPECT_EQ(ret.InfEvento.chNFe, "");
    ASSERT_EQ(ret.retEvento.Count(), 2);
    const TRetInfEvento& a = ret.retEvento.GetItem(0)->RetInfEvento;
    const TRetInfEvento& b = ret.retEvento.GetItem(1)->RetInfEvento;
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.nProt, "135240000000111");
    // The second comes from 135 % 10 = 5. The hour stays 10 as written; the -03:00 offset is not
    // applied to the value.
    EXPECT_EQ(a.dhRegEvento, EncodeDateTime(2024, 1, 15, 10, 31, 5));
    // The text has CPFDest, not a CNPJ element: a CPF also ends up in CNPJDest.
    EXPECT_EQ(a.CNPJDest, "52998224725");
    EXPECT_EQ(a.emailDest, "a@b.br");
    EXPECT_EQ(a.tpEvento, T::teCancelamento);
    EXPECT_EQ(a.Id, "ID135240000000001");
    // The XML kept per answer starts at infEvento, without the retEvento around it, and has an XML
    // declaration put in front.
    EXPECT_TRUE(a.XML.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><infEvento Id="));
    EXPECT_EQ(a.chNFePend.Count(), 0);
    EXPECT_EQ(b.cStat, 573);
    EXPECT_EQ(b.nProt, "");
    EXPECT_EQ(b.cOrgaoAutor, 35);
    EXPECT_EQ(b.dhRegEvento, EncodeDateTime(2024, 1, 15, 10, 31, 3));
    // The first answer's list is empty and this one has two keys, so pending keys belong to their
    // own answer.
    ASSERT_EQ(b.chNFePend.Count(), 2);
    EXPECT_EQ(b.chNFePend.GetItem(0)->ChavePend, K);
}

TEST_F(RetEventoNFe, StoredEventWithItsAnswer)
{
    ASSERT_TRUE(Ler(Proc(Evento(), RetEvento(135, "135240000000111"))));
    // There is no batch-level cStat here, so the value comes from the single answer. With a batch
    // around the answers, 128 stays in place.
    EXPECT_EQ(ret.cStat, 135); // the event's own status
    ASSERT_EQ(ret.retEvento.Count(), 1);
    const TInfEvento& ev = ret.InfEvento;
    EXPECT_EQ(ev.id, "ID110111" + K + "01");
    EXPECT_EQ(ev.chNFe, K);
    EXPECT_EQ(ev.CNPJ, "11222333000181");
    EXPECT_EQ(ev.tpEvento, T::teCancelamento);
    EXPECT_EQ(ev.dhEvento, EncodeDateTime(2024, 1, 15, 10, 30, 0));
    // The text says 1.00 and the field holds 1, so a comparison with the raw text of the XML would
    // fail.
    EXPECT_EQ(ev.versaoEvento, "1");
    // This is the protocol inside detEvento. The answer has a different one, 135240000000111, and
    // the two must not be mixed up.
    EXPECT_EQ(ev.detEvento.nProt, "135240000012345");
    // The builder writes no xCondUso, yet the event read gives the standard text, even for a
    // cancellation.
    EXPECT_EQ(ev.detEvento.xCondUso(), kCondUsoCCe);
    EXPECT_EQ(ret.signature.URI, "#ID110111" + K + "01");
    EXPECT_EQ(ret.signature.DigestValue, "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=");
    EXPECT_EQ(ret.signature.SignatureValue, "c2lnbmF0dXJl");
    EXPECT_EQ(ret.signature.X509Certificate, "Y2VydA==");
}

TEST_F(RetEventoNFe, EventPartCases)
{
    // Only an event: true, no answers.
    ASSERT_TRUE(Ler(Evento("CPF", "52998224725")));
    EXPECT_EQ(ret.retEvento.Count(), 0);
    EXPECT_EQ(ret.cStat, 0);
    EXPECT_EQ(ret.InfEvento.CNPJ, "52998224725"); // CPF when CNPJ is empty

    // A new reader for each case, so that values from an earlier read cannot satisfy the checks.
    TRetEventoNFe r2;
    r2.Leitor.SetArquivo(Evento("CNPJ", "11222333000181", "999999"));
    ASSERT_TRUE(r2.LerXml());
    // The code 999999 has no row in the NF-e table. The read still succeeds and the type falls
    // back to the table's first value.
    EXPECT_EQ(r2.InfEvento.tpEvento, T::teNaoMapeado);

    TRetEventoNFe r3;
    r3.Leitor.SetArquivo(
        Evento("CNPJ", "11222333000181", "110150",
               "<descEvento>Ator interessado na NF-e</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
               "<tpAutor>1</tpAutor><verAplic>1</verAplic><autXML><CNPJ>11444777000161</CNPJ>"
               "</autXML><autXML><CPF>52998224725</CPF></autXML><tpAutorizacao>1</tpAutorizacao>"));
    ASSERT_TRUE(r3.LerXml());
    const TDetEvento& d = r3.InfEvento.detEvento;
    // One autXML has a CNPJ and the other a CPF. Both land in CNPJCPF, in the order of the text.
    ASSERT_EQ(d.autXML().Count(), 2);
    EXPECT_EQ(d.autXML().GetItem(0)->CNPJCPF, "11444777000161");
    EXPECT_EQ(d.autXML().GetItem(1)->CNPJCPF, "52998224725");
    EXPECT_EQ(d.tpAutorizacao, nfe::TAutorizacao::taPermite);
    EXPECT_EQ(r3.InfEvento.tpEvento, T::teAtorInteressadoNFe);
    EXPECT_FALSE(r3.signature.SignatureValue.empty());
}

TEST_F(RetEventoNFe, TextWithoutEventOrAnswerChangesNothing)
{
    // The text does hold a cStat, 107, but not within an event or an answer, so cStat must stay 0
    // below.
    EXPECT_FALSE(Ler("<consStatServ><cStat>107</cStat></consStatServ>"));
    EXPECT_EQ(ret.cStat, 0);
    EXPECT_EQ(ret.retEvento.Count(), 0);
    EXPECT_EQ(ret.InfEvento.id, "");
}

// --- Loading into a batch -------------------------------------------------------------

TEST_F(RetEventoNFe, LoadingStoredEventsAppendsOnePerCall)
{
    // Differs from K, so a mix-up of chNFeRef and chNFe would show.
    const std::string chRef = Chave("35", "11222333000181", "65", 1, 777);
    const std::string subst =
        Evento("CNPJ", "11222333000181", "110112",
               "<descEvento>Cancelamento por substituicao</descEvento><cOrgaoAutor>35"
               "</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>1</verAplic><nProt>"
               "135240000012345</nProt><xJust>Emitida em duplicidade</xJust><chNFeRef>" +
                   chRef + "</chNFeRef>");
    TEventoNFe lote;
    // An item already in the batch shows that loading appends: it keeps index 0 and the loaded
    // events take 1 and 2.
    lote.Evento().New()->InfEvento.chNFe = "ja estava";
    ASSERT_TRUE(lote.LerXMLFromString(Proc(Evento(), RetEvento(135, "135240000000111"))));
    ASSERT_TRUE(lote.LerXMLFromString(subst));
    // A batch answer without its event adds nothing; a text that is no event's is refused.
    EXPECT_FALSE(lote.LerXMLFromString("<retEnvEvento versao=\"1.00\"><cStat>128</cStat>" +
                                       RetEvento(135, "135240000000112") + "</retEnvEvento>"));
    // These texts make the load throw, where the batch answer above merely returned false. The
    // root element decides: enviNFe is refused although a complete evento is inside it, and a lone
    // retEvento is refused here while TRetEventoNFe reads it. A text that is not XML has no root
    // to name, hence the other message.
    const struct {
        std::string texto;
        const char* mensagem;
    } alheios[] = {
        {"<retConsStatServ><cStat>107</cStat></retConsStatServ>",
         "O XML não é de um evento de NF-e: elemento raiz <retConsStatServ>"},
        {"<retEvento versao=\"1.00\"><infEvento><cStat>135</cStat></infEvento></retEvento>",
         "O XML não é de um evento de NF-e: elemento raiz <retEvento>"},
        {"<?xml version=\"1.0\"?><eventoCTe versao=\"4.00\">" + Evento().substr(Evento().find("<infEvento")) +
             "</eventoCTe>",
         "O XML não é de um evento de NF-e: elemento raiz <eventoCTe>"},
        {"<enviNFe versao=\"4.00\"><idLote>1</idLote>" + Evento() + "</enviNFe>",
         "O XML não é de um evento de NF-e: elemento raiz <enviNFe>"},
        {"[EVENTO001]\nchNFe=" + K, "O texto não é um XML de evento de NF-e"},
    };
    for (const auto& a : alheios) {
        try {
            lote.LerXMLFromString(a.texto);
            // Reached only when the load returned without throwing. An exception of another type
            // is not caught here and fails the test as well.
            ADD_FAILURE() << "aceito: " << a.texto;
        } catch (const EventoException& e) {
            EXPECT_STREQ(e.what(), a.mensagem);
        }
    }
    // One item from before plus two loaded events; neither the false result nor the exceptions
    // left an item behind.
    ASSERT_EQ(lote.Evento().Count(), 3);

    const TInfEventoCollectionItem& a = *lote.Evento().GetItem(1);
    EXPECT_EQ(a.InfEvento.id, "ID110111" + K + "01");
    EXPECT_EQ(a.InfEvento.cOrgao(), 35);
    EXPECT_EQ(a.InfEvento.detEvento.xJust, "Erro de digitacao do valor");
    EXPECT_EQ(a.InfEvento.detEvento.xCondUso(), kCondUsoCCe);
    EXPECT_EQ(a.signature.SignatureValue, "c2lnbmF0dXJl");
    EXPECT_EQ(a.RetInfEvento.cStat, 135);
    EXPECT_EQ(a.RetInfEvento.nProt, "135240000000111");
    EXPECT_EQ(a.RetInfEvento.dhRegEvento, EncodeDateTime(2024, 1, 15, 10, 31, 5));
    // The item keeps the stored text with its procEventoNFe wrapper, not just the event.
    EXPECT_NE(a.XML.find("<procEventoNFe"), std::string::npos);

    const TInfEventoCollectionItem& b = *lote.Evento().GetItem(2);
    EXPECT_EQ(b.InfEvento.tpEvento, T::teCancSubst);
    EXPECT_EQ(b.InfEvento.detEvento.chNFeRef, chRef);
    // This event was loaded without an answer, so its status stays 0.
    EXPECT_EQ(b.RetInfEvento.cStat, 0);
}

// A stored event written again keeps its instant: the offset it was written with, not the zone of
// the machine that loads it.
TEST_F(RetEventoNFe, LoadedEventIsWrittenWithItsOwnOffset)
{
    std::string evento = Evento();
    // The closing tag in the search text ties the match to dhEvento; the 6 characters replaced are
    // just the offset.
    evento.replace(evento.find("-03:00</dhEvento>"), 6, "-04:00");
    std::string escrito, dois;
    {
        // With the zone at UTC, an offset of -04:00 in the output can only come from the loaded
        // event.
        ZonaDoSistema zona("UTC");
        TEventoNFe lote;
        ASSERT_TRUE(lote.LerXMLFromString(Proc(evento, RetEvento(135, "135240000000111"))));
        lote.GerarXML();
        // Copied before the next GerarXML, so each check below looks at its own output.
        escrito = lote.Gerador.ArquivoFormatoXML;
        // A new event of the program takes the zone's offset.
        TInfEvento& novo = lote.Evento().New()->InfEvento;
        novo.chNFe = K;
        novo.tpEvento = T::teCancelamento;
        novo.dhEvento = EncodeDateTime(2024, 1, 15, 11, 0, 0);
        lote.GerarXML();
        dois = lote.Gerador.ArquivoFormatoXML;
    }
    // The written time is still 10:30 with -04:00; it was not converted to 14:30 in UTC.
    EXPECT_NE(escrito.find("<dhEvento>2024-01-15T10:30:00-04:00</dhEvento>"), std::string::npos) << escrito;
    EXPECT_NE(dois.find("<dhEvento>2024-01-15T11:00:00+00:00</dhEvento>"), std::string::npos) << dois;
}

TEST_F(RetEventoNFe, LoadingAFileWithByteOrderMark)
{
    // The process id keeps test runs going on at the same time from sharing one file.
    const auto arq =
        std::filesystem::temp_directory_path() / ("evento-bom-" + std::to_string(::getpid()) + ".xml");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read. Binary mode writes the mark and the text byte for byte.
    std::ofstream(arq, std::ios::binary)
        << "\xEF\xBB\xBF" << Proc(Evento(), RetEvento(135, "135240000000111"));
    TEventoNFe lote;
    // EXPECT rather than ASSERT, so that a false result still lets the file be removed.
    EXPECT_TRUE(lote.LerXML(arq.string()));
    std::filesystem::remove(arq);
    ASSERT_EQ(lote.Evento().Count(), 1);
    EXPECT_EQ(lote.Evento().GetItem(0)->InfEvento.chNFe, K);
    // The file is gone by now. One that cannot be read must throw, unlike a text without an event,
    // which can return false.
    EXPECT_ANY_THROW(lote.LerXML(arq.string()));
}

TEST_F(RetEventoNFe, SingleAnswerGivesTheEventsStatus)
{
    // Here retEvento is the root, so both the status and versao come from the answer itself.
    ASSERT_TRUE(Ler("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + RetEvento(155, "135240000000222")));
    EXPECT_EQ(ret.cStat, 155);
    EXPECT_EQ(ret.versao, "1.00");
    EXPECT_EQ(ret.InfEvento.id, "");
    ASSERT_EQ(ret.retEvento.Count(), 1);
    EXPECT_EQ(ret.retEvento.GetItem(0)->RetInfEvento.nProt, "135240000000222");
}
