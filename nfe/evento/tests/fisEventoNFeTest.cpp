/*
 * Checks the XML that TEventoNFe writes for a batch of events, along with file names, descriptions
 * and the ownership of assigned lists. Most writer checks are rows of one table: a row fills an
 * event, usually through Preencher and then a small change, GerarXML runs, and the text left in
 * Gerador is searched for fragments that must or must not appear. Invalid values make GerarXML
 * return false and add an alert, but the XML is still produced, so both are examined. The time
 * zone setting is shared by the whole process, so the test that changes it puts it back.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EventoTestSupport.h"
#include "fisTimeZone.h"

using namespace eventoteste;
using T = TfisTpEvento;

namespace
{

// One row of the table. The trailing members have defaults, so a row that expects success can stop
// after its fragments, while a failing row has to spell out an empty naoContem to reach ok and
// alerta.
struct Caso {
    const char* nome;
    std::function<void(TInfEvento&)> montar;
    std::vector<std::string> contem;
    std::vector<std::string> naoContem;
    // The result expected from GerarXML.
    bool ok = true;
    std::string alerta; // a text one alert line must hold
};

// Joins the alerts one per line, which serves both to search for a text in them and to explain a
// failed expectation.
std::string Alertas(const TGerador& g)
{
    std::string s;
    for (const auto& a : g.ListaDeAlertas.Items())
        s += a + "\n";
    return s;
}

const std::string K = Chave();
// The 14-digit issuer field holds a CPF of 11 digits padded with 000, in series 920 of model 55;
// two rows use it to show when that padding is undone.
const std::string kSerie920 = Chave("35", "00052998224725", "55", 920);

} // namespace

TEST(EventoNFeWriter, EdgeCases)
{
    // Fragments run across neighbouring tags on purpose: a match also proves the order of the
    // elements and that nothing stands between them.
    const std::vector<Caso> casos = {
        {"cancelamento de K: cOrgao da chave, Id, CNPJ em digitos",
         [](TInfEvento& e) {
             // The fragment spans the whole event, fixing the full element order. cOrgao is never
             // set here, so 35 comes from the first two digits of the key.
             Preencher(e, T::teCancelamento, K);
             e.CNPJ = "11.222.333/0001-81";
         },
         {"<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID110111" +
          K + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + K +
          "</chNFe><dhEvento>2024-01-15T10:30:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
          "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
          "</descEvento><nProt>135240000012345</nProt><xJust>Erro de digitacao no valor do item</xJust>"
          "</detEvento></infEvento></evento>"}},
        {"CNPJ vazio vem da chave",
         [](TInfEvento& e) {
             // The issuer document sits after the state and the year and month, 2 + 4 characters,
             // so digits 7 to 20 of the key supply the CNPJ expected here.
             Preencher(e, T::teCancelamento, K);
             e.CNPJ = "";
         },
         {"<CNPJ>11222333000181</CNPJ>"}},
        {"serie 920: 000+CPF vira CPF",
         [](TInfEvento& e) {
             // For the issuer's own event in this series, the 000 is dropped and the remaining 11
             // digits go out as CPF.
             Preencher(e, T::teCancelamento, kSerie920);
             e.CNPJ = "00052998224725";
         },
         {"<CPF>52998224725</CPF>"},
         {"<CNPJ>"}},
        {"serie 920 numa manifestacao fica CNPJ",
         [](TInfEvento& e) {
             // Same key and document, but a manifestation keeps all 14 digits as CNPJ. They do not
             // pass validation, so an alert is raised while the element is still written.
             Preencher(e, T::teManifDestCiencia, kSerie920);
             e.CNPJ = "00052998224725";
         },
         {"<CNPJ>00052998224725</CNPJ>", "<descEvento>Ciencia da Operacao</descEvento></detEvento>"},
         {"<CPF>"},
         false,
         "Conteúdo inválido"},
        {"nSeqEvento 5",
         [](TInfEvento& e) {
             // The sequence number is padded to two digits in the Id, 05, but written plainly as 5
             // in nSeqEvento.
             Preencher(e, T::teCancelamento, K);
             e.nSeqEvento = 5;
         },
         {"Id=\"ID110111" + K + "05\"", "<nSeqEvento>5</nSeqEvento>"}},
        {"CC-e com xCondUso vazio escreve o texto fixo",
         [](TInfEvento& e) { Preencher(e, T::teCCe, K); },
         {"<descEvento>Carta de Correcao</descEvento><xCorrecao>Correcao do endereco do destinatario"
          "</xCorrecao><xCondUso>" +
          std::string(kCondUsoCCe) + "</xCondUso></detEvento>"}},
        {"EPEC 65 sem destinatario: sem dest, com vNF e vICMS",
         [](TInfEvento& e) {
             // Overwrites the recipient that Preencher filled in. In model 65 the totals stand
             // outside dest, so they remain without it, and vST is not written.
             Preencher(e, T::teEPECNFe, K);
             e.detEvento.dest = TDestinatario{};
         },
         {"<IE>110042490114</IE><vNF>150.75</vNF><vICMS>27.14</vICMS></detEvento>"},
         {"<dest>", "<vST>"}},
        {"EPEC 65 com destinatario CPF: dest sem valores",
         [](TInfEvento& e) { Preencher(e, T::teEPECNFe, K); },
         {"<dest><UF>SP</UF><CPF>52998224725</CPF></dest><vNF>150.75</vNF>"}},
        {"EPEC 55: dest sempre, com os valores",
         [](TInfEvento& e) {
             // Model 55 moves vNF, vICMS and vST inside dest, unlike model 65. The 14-digit
             // document makes the recipient a CNPJ.
             Preencher(e, T::teEPECNFe, Chave("35", "11222333000181", "55"));
             e.detEvento.dest.CNPJCPF = "11444777000161";
             e.detEvento.dest.IE = "110042490114";
         },
         {"<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>PDV-1.0</verAplic><dhEmi>"
          "2024-01-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>110042490114</IE><dest><UF>SP</UF><CNPJ>"
          "11444777000161</CNPJ><IE>110042490114</IE><vNF>150.75</vNF><vICMS>27.14</vICMS><vST>0.00</vST>"
          "</dest></detEvento>"}},
        {"EPEC 55 de destinatario estrangeiro",
         [](TInfEvento& e) {
             // Preencher left a CPF in dest.CNPJCPF. With UF set to EX the foreign identifier
             // takes its place, so the CPF must not show up.
             Preencher(e, T::teEPECNFe, Chave("35", "11222333000181", "55"));
             e.detEvento.dest.UF = "EX";
             e.detEvento.dest.idEstrangeiro = "AB12345";
         },
         {"<dest><UF>EX</UF><idEstrangeiro>AB12345</idEstrangeiro><vNF>"},
         {"<CPF>52998224725</CPF>"}},
        {"ator interessado: dois autXML em ordem e xCondUso",
         [](TInfEvento& e) {
             // Preencher has already added the first party, so this is the second. After the
             // punctuation is stripped, 14 digits are written as CNPJ and 11 as CPF.
             Preencher(e, T::teAtorInteressadoNFe, K);
             e.detEvento.autXML().New()->CNPJCPF = "529.982.247-25";
         },
         {"<autXML><CNPJ>11444777000161</CNPJ></autXML><autXML><CPF>52998224725</CPF></autXML>"
          "<tpAutorizacao>1</tpAutorizacao><xCondUso>" +
          std::string(kCondUsoAtorInteressado) + "</xCondUso>"}},
        {"ator interessado que nao permite: sem xCondUso",
         [](TInfEvento& e) {
             // The closing detEvento tag directly after tpAutorizacao proves that the condition
             // text was left out.
             Preencher(e, T::teAtorInteressadoNFe, K);
             e.detEvento.tpAutorizacao = TAutorizacao::taNaoPermite;
         },
         {"<tpAutorizacao>0</tpAutorizacao></detEvento>"}},
        {"cancelamento por substituicao: tpAutor sempre 1",
         [](TInfEvento& e) {
             // Sets a different author type on purpose: the writer has to ignore it and still put
             // 1.
             Preencher(e, T::teCancSubst, K);
             e.detEvento.tpAutor = TfisTipoAutor::taEmpresaDestinataria;
         },
         {"<descEvento>Cancelamento por substituicao</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1"
          "</tpAutor><verAplic>PDV-1.0</verAplic><nProt>135240000012345</nProt><xJust>",
          "<chNFeRef>" + Chave("35", "11222333000181", "65", 1, 12346) + "</chNFeRef></detEvento>"}},
        {"substituicao com chave referenciada errada",
         [](TInfEvento& e) {
             // Replaces the last of the 44 characters, the check digit, by one that is sure to
             // differ: 9 becomes 0 and anything else becomes 9. The key keeps its length, so the
             // check digit alone is at fault.
             Preencher(e, T::teCancSubst, K);
             e.detEvento.chNFeRef = K.substr(0, 43) + (K[43] == '9' ? "0" : "9");
         },
         {"<chNFeRef>"},
         {},
         false,
         "Chave de NFe Refenciada inválida"},
        {"encerramento: so descEvento",
         [](TInfEvento& e) { Preencher(e, T::teEncerramento, K); },
         {"<tpEvento>110112</tpEvento>",
          "<detEvento versao=\"1.00\"><descEvento>Encerramento</descEvento></detEvento>"}},
        {"chave de 43 digitos",
         [](TInfEvento& e) { Preencher(e, T::teCancelamento, K.substr(0, 43)); },
         {"Id=\"ID110111" + K.substr(0, 43) + "01\"", "<xJust>"},
         {},
         false,
         "ID de Evento inválido"},
        {"comprovante de entrega com horarios e GPS",
         [](TInfEvento& e) { Preencher(e, T::teComprEntregaNFe, K); },
         {"<dhEntrega>2024-01-14T16:45:10-03:00</dhEntrega><nDoc>52998224725</nDoc><xNome>Maria da Silva"
          "</xNome><latGPS>-23.550520</latGPS><longGPS>-46.633308</longGPS><hashComprovante>"
          "aWv6LeEM4X6u4+qBI2OYZ8grigw=</hashComprovante><dhHashComprovante>2024-01-14T16:46:00-03:00"}},
        {"pedido de prorrogacao com itens",
         [](TInfEvento& e) { Preencher(e, T::tePedProrrog1, K); },
         {"<nProt>135240000012345</nProt><itemPedido numItem=\"1\"><qtdeItem>2.00</qtdeItem></itemPedido>"
          "<itemPedido numItem=\"3\"><qtdeItem>1.50</qtdeItem></itemPedido></detEvento>"}},
    };
    for (const Caso& c : casos) {
        // Adds the row's name to any failure inside the loop, since the expectations are the same
        // lines for all rows.
        SCOPED_TRACE(c.nome);
        // A fresh batch for each row keeps events and alerts of one row out of the next.
        TEventoNFe lote;
        lote.idLote = 7;
        // New adds the event to the batch and returns it, so the row fills the very object that
        // GerarXML will write.
        c.montar(lote.Evento().New()->InfEvento);
        const bool ok = lote.GerarXML();
        const std::string& xml = lote.Gerador.ArquivoFormatoXML;
        EXPECT_EQ(ok, c.ok) << Alertas(lote.Gerador);
        // The envelope is expected even in rows where GerarXML returns false, which shows that a
        // failed check does not cut the document short.
        EXPECT_TRUE(xml.starts_with("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                    "<idLote>7</idLote><evento"));
        EXPECT_TRUE(xml.ends_with("</evento></envEvento>"));
        for (const auto& s : c.contem)
            EXPECT_NE(xml.find(s), std::string::npos) << s << "\n--- in ---\n" << xml;
        for (const auto& s : c.naoContem)
            EXPECT_EQ(xml.find(s), std::string::npos) << s;
        // Rows that leave the alert text out are not searched for one; their alerts still appear
        // in the message if the result differs.
        if (!c.alerta.empty()) {
            EXPECT_NE(Alertas(lote.Gerador).find(c.alerta), std::string::npos) << Alertas(lote.Gerador);
        }
        // The writer keeps the Id it wrote.
        EXPECT_NE(xml.find("Id=\"" + lote.Evento().GetItem(0)->InfEvento.id + "\""), std::string::npos);
    }
}

TEST(EventoNFeWriter, TimesTakeTheOffsetOfTheirOwnState)
{
    TTimeZoneConf antes;
    // GetTimeZoneConf is shared state, so a copy is kept to put back; the other tests expect the
    // -03:00 it gives by default.
    antes.Assign(GetTimeZoneConf());
    GetTimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    TEventoNFe lote;
    TInfEvento& ev = lote.Evento().New()->InfEvento;
    Preencher(ev, T::teEPECNFe, Chave("13")); // an AM key, the event received by SP's authority
    // Must follow Preencher's key: the explicit 35 overrides the 13 that cOrgao would read from
    // it, so the event and the emission belong to different states.
    ev.SetcOrgao(35);
    // Preencher sets 35 here, so the author's state has to be changed after it.
    ev.detEvento.cOrgaoAutor = 13;
    lote.GerarXML();
    // Restored as soon as the XML exists; the offsets are already in the text by then.
    GetTimeZoneConf().Assign(antes);
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    // dhEvento follows cOrgao 35 and gets -03:00, while dhEmi follows state 13 and gets -04:00. A
    // single offset for the whole event would fail one of the two.
    EXPECT_NE(xml.find("<dhEvento>2024-01-15T10:30:00-03:00</dhEvento>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<dhEmi>2024-01-15T10:00:00-04:00</dhEmi>"), std::string::npos) << xml;
}

TEST(EventoNFeWriter, BatchOfTwoEventsAndTheSignatureBlock)
{
    TEventoNFe lote;
    lote.idLote = 20240115103000;
    auto* a = lote.Evento().New();
    Preencher(a->InfEvento, T::teCCe, K);
    // Filling the signature is what brings out a Signature block for this event; the second event
    // leaves it untouched. The URI is # followed by the Id the writer will produce.
    a->signature.URI = "#ID110110" + K + "01";
    a->signature.DigestValue = "ZGlnZXN0";
    Preencher(lote.Evento().New()->InfEvento, T::teCancelamento, K);
    EXPECT_TRUE(lote.GerarXML()) << Alertas(lote.Gerador);
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find("<idLote>20240115103000</idLote>"), std::string::npos);
    const size_t fim1 = xml.find("</infEvento>");
    ASSERT_NE(fim1, std::string::npos);
    // The closing infEvento tag is 12 characters long, so the signature has to start right behind
    // it, with nothing between.
    EXPECT_EQ(xml.find("<Signature xmlns"), fim1 + 12);
    EXPECT_NE(xml.find("<DigestValue>ZGlnZXN0</DigestValue>"), std::string::npos);
    // Starting one character past the first match makes the search find a second block, if there
    // were one.
    EXPECT_EQ(xml.find("<Signature xmlns", fim1 + 13), std::string::npos); // the second has none
    EXPECT_NE(xml.find("Id=\"ID110111" + K + "01\""), std::string::npos);
    EXPECT_EQ(lote.Evento().GetItem(1)->InfEvento.id, "ID110111" + K + "01");
}

TEST(EventoNFe, FileNamesAndDescriptions)
{
    TEventoNFe lote;
    lote.idLote = 123;
    // Correction letters, cancellations and manifestations are named by the batch number; EPEC and
    // the extension requests below use the key of the first event instead, so they need an event
    // in the batch.
    EXPECT_EQ(lote.ObterNomeArquivo(T::teCCe), "123-cce.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(T::teCancSubst), "123-can-eve.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(T::teManifDestOperNaoRealizada), "123-man-des.xml");
    EXPECT_THROW(lote.ObterNomeArquivo(T::teEPECNFe), EventoException); // no event to name it by
    lote.Evento().New()->InfEvento.chNFe = K;
    EXPECT_EQ(lote.ObterNomeArquivo(T::teEPECNFe), K + "-ped-epec.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(T::tePedProrrog2), K + "-ped-prorr.xml");
    EXPECT_EQ(lote.ObterNomeArquivo(T::teCanPedProrrog1), K + "-can-prorr.xml");
    try {
        // A try block is used because the message is compared too; reaching the line after the
        // call means nothing was thrown and is reported as a failure.
        lote.ObterNomeArquivo(T::teEncerramento);
        ADD_FAILURE() << "no exception";
    } catch (const EventoException& e) {
        EXPECT_STREQ(e.what(), "Obter nome do arquivo de Evento não Implementado!");
    }

    TInfEvento ev;
    // The first two characters are not a number, so cOrgao answers 0 instead of throwing.
    ev.chNFe = "4x2401...";
    EXPECT_EQ(ev.cOrgao(), 0);
    ev.chNFe = K;
    EXPECT_EQ(ev.cOrgao(), 35);
    // An explicit value wins over the state in the key, which is still 35.
    ev.SetcOrgao(91);
    EXPECT_EQ(ev.cOrgao(), 91);
    ev.tpEvento = T::teCancelamento;
    EXPECT_EQ(ev.TipoEvento(), "110111");
    EXPECT_EQ(ev.DescEvento(), "Cancelamento");
    // This text is separate from the one written to the XML, where the same type goes out as Carta
    // de Correcao.
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(T::teCCe), "CARTA DE CORREÇÃO ELETRÔNICA");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(T::teCancSubst), "Cancelamento por substituicao");
    // An unsupported type has two answers: the static description says so in words, while
    // DescEvento returns an empty text.
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(T::teGTV), "Não Definido");
    ev.tpEvento = T::teGTV;
    EXPECT_EQ(ev.DescEvento(), "");

    TDetEvento det;
    det.SetxCondUso("");
    EXPECT_EQ(det.xCondUso(), kCondUsoCCe);
    det.SetxCondUso("outro");
    EXPECT_EQ(det.xCondUso(), "outro");
}

TEST(EventoNFe, AssignedListsAreTakenOverAndFreedOnce)
{
    TEventoNFe lote;
    TDetEvento& det = lote.Evento().New()->InfEvento.detEvento;
    det.autXML().New()->CNPJCPF = "1";
    auto* nova = new TautXMLCollection;
    nova->New()->CNPJCPF = "2";
    // Ownership of the list passes to det, which drops the list holding "1"; the test must not
    // delete nova itself.
    det.SetautXML(nova);
    det.SetautXML(nova); // the same list again: kept, not freed
    // Comparing addresses proves that the list was adopted and not copied, and the value 2 that it
    // survived the second assignment.
    ASSERT_EQ(&det.autXML(), nova);
    EXPECT_EQ(det.autXML().GetItem(0)->CNPJCPF, "2");
    auto* itens = new TitemPedidoCollection;
    itens->New()->numItem = 4;
    // From here det owns itens as well, so it is not deleted here either.
    det.SetitemPedido(itens);
    EXPECT_EQ(det.itemPedido().GetItem(0)->numItem, 4);

    // A batch given another batch's list holds the same events; each is freed once.
    {
        // The inner scope ends before the checks, so the events must outlive the collection that
        // created them.
        TInfEventoCollection outra;
        outra.New()->InfEvento.chNFe = K;
        // Replaces the batch's former event. det refers into that event, so it must not be used
        // from here on.
        lote.SetEvento(outra);
    }
    ASSERT_EQ(lote.Evento().Count(), 1);
    EXPECT_EQ(lote.Evento().GetItem(0)->InfEvento.chNFe, K);
}
