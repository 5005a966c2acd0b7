// Receipt polling, protocol merging, batch routing and size, and the
// component's code tests, with canned answers through the host's transmit
// event (no network, notes prepared by hand).
#include <deque>

#include <gtest/gtest.h>

#include "PastaTemporaria.h"
#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "nfeAutorizacao.h"
#include "nfeWebServices.h"

using namespace nfe;

namespace
{

const char* const kNS = "http://www.portalfiscal.inf.br/nfe";

// The 44-digit key of note nNF of an NFC-e of state cUF (check digit not checked here).
std::string Chave(int cUF, int nNF)
{
    // Note numbers must have at most nine digits: the padding length 9 - n.size() is unsigned and
    // would wrap for a longer one.
    std::string n = std::to_string(nNF);
    // Chave(35, 101) gives 35, 2612, 11222333000181, 65, 001, 000000101, 1, 12345678 and 0, which
    // is 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1 = 44 digits. The 65 in it marks an NFC-e.
    return std::to_string(cUF) + "2612" + "11222333000181" + "65" + "001" + std::string(9 - n.size(), '0') +
           n + "1" + "12345678" + "0";
}

// Builds the protocol of one note. An empty nProt or digVal leaves its element out altogether, the
// form used below for a rejected note, which has neither.
std::string Protocolo(const std::string& chave, int cStat, const std::string& xMotivo,
                      const std::string& nProt, const std::string& digVal)
{
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP-1</verAplic><chNFe>" + chave +
           "</chNFe><dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto>" +
           (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") +
           (digVal.empty() ? "" : "<digVal>" + digVal + "</digVal>") + "<cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

// Builds the answer to a receipt query. The batch status is repeated in the text, as in "Lote
// 105", so a test can tell the batch's message from a note's, and verAplic is SP-2 here but SP-1
// in the protocols for the same reason.
std::string RetConsReci(int cStat, const std::string& protocolos = {})
{
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\">"
           "<retConsReciNFe xmlns=\"" +
           std::string(kNS) +
           "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP-2</verAplic><nRec>351000000000001</nRec><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Lote " + std::to_string(cStat) +
           "</xMotivo><cUF>35</cUF><dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto>" + protocolos +
           "</retConsReciNFe></nfeResultMsg></soap:Body></soap:Envelope>";
}

// Prepares an NFC-e component for SP whose transport and waiting are replaced by hooks: answers
// come from a queue, and each envelope, address, action and wait is recorded. Nothing is sent and
// nothing sleeps.
class Recibos : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TConfiguracoesNFe& c = nfe.Configuracoes();
        c.Geral().SetModeloDF(TfisModeloDF::moNFCe);
        c.WebServices().SetUF("SP");
        c.WebServices().SetAmbiente(TfisTipoAmbiente::taHomologacao);
        c.Arquivos().SetPathSchemas(std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00");
        c.Arquivos().SetPathSalvar(pasta / "docs");
        // Saving is switched off in all three settings, so these tests leave no files of requests
        // or answers.
        c.Arquivos().SetSalvar(false);
        c.Geral().SetSalvar(false);
        c.WebServices().SetSalvar(false);
        nfe.OnTransmit = [this](const std::string& dados, const std::string& url, const std::string& acao,
                                const std::string&, std::string& resposta, int& http, int&) {
            envelopes.push_back(dados);
            urls.push_back(url);
            acoes.push_back(acao);
            // The last answer in the queue is not removed and serves every later call, so one
            // entry is enough for a whole polling run. An empty queue gives an empty answer.
            resposta = respostas.size() > 1 ? respostas.front() : respostas.empty() ? "" : respostas.front();
            if (respostas.size() > 1)
                respostas.pop_front();
            http = 200;
        };
        // Takes the place of the real delay between polls, so the waits can be compared as
        // numbers.
        nfe.WebServices().Retorno().Aguardar = [this](std::uint32_t ms) { esperas.push_back(ms); };
    }

    // Adds a note as if it had been generated and signed. Tests hold the references of several
    // calls at once, so they rely on the list keeping its notes in place as it grows.
    NotaFiscal& Nota(int nNF, int cUF = 35)
    {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        const std::string chave = Chave(cUF, nNF);
        n.NFe.infNFe.SetVersao(4.0);
        // Protocols are matched to notes by key, so the Id, the signed XML and the protocol have
        // to be built from the same Chave call values.
        n.NFe.infNFe.ID = "NFe" + chave;
        n.NFe.Ide.cUF = cUF;
        n.NFe.Ide.modelo = 65;
        n.NFe.Ide.nNF = nNF;
        n.NFe.Ide.tpAmb = TfisTipoAmbiente::taHomologacao;
        // A protocol for this note must carry the same text to be accepted: note 101 has
        // "D101igest=".
        n.NFe.signature.DigestValue = "D" + std::to_string(nNF) + "igest=";
        // The declaration at the start is deliberate: tests check that it is dropped when the note
        // is placed inside another document.
        n.SetXMLAssinado("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"" + std::string(kNS) +
                         "\"><infNFe Id=\"NFe" + chave + "\" versao=\"4.00\"/></NFe>");
        return n;
    }

    // Returns the message of a raised EZURoDFeException. Another type of exception passes through
    // and fails the test, and the fixed text at the end marks a call that raised nothing.
    std::string Erro(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EZURoDFeException& e) {
            return e.what();
        }
        return "(sem exceção)";
    }

    // Declared before the component, so it is destroyed after it and the folder outlasts the
    // component that points to it.
    PastaTemporaria pasta;
    TZURoNFe nfe;
    std::deque<std::string> respostas;
    std::vector<std::string> envelopes, urls, acoes;
    std::vector<std::uint32_t> esperas;
};

} // namespace

TEST_F(Recibos, PollingStopsAfterTheLastAttemptOrAtTheFirstProcessedAnswer)
{
    Nota(1);
    nfe.Configuracoes().WebServices().SetTentativas(5);
    nfe.Configuracoes().WebServices().SetIntervaloTentativas(500);
    std::vector<TStatusZURoNFe> estados;
    // Captures a local vector by reference, so the status changes of the second run below are
    // appended to it too; the comparison has to come before that run.
    nfe.OnStatusChange = [&] { estados.push_back(nfe.Status()); };
    respostas = {RetConsReci(105)};
    TNFeRetRecepcao& ret = nfe.WebServices().Retorno();
    ret.SetRecibo("351000000000001");
    EXPECT_FALSE(ret.Executar());
    // One first call plus five further attempts.
    EXPECT_EQ(envelopes.size(), 6u);
    // The configured 500 ms is raised to 1000 ms. There are five waits for six calls, because with
    // the default settings nothing is waited before the first one.
    EXPECT_EQ(esperas, std::vector<std::uint32_t>(5, 1000));
    EXPECT_EQ(ret.Msg(), "Lote 105");
    EXPECT_EQ(estados,
              (std::vector<TStatusZURoNFe>{TStatusZURoNFe::stNFeRetRecepcao, TStatusZURoNFe::stIdle}));
    EXPECT_EQ(acoes[0], "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4/nfeRetAutorizacaoLote");
    // Both the namespace and the receipt are part of the expected text, so the order of tpAmb and
    // nRec is checked as well.
    EXPECT_NE(envelopes[0].find("<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                "<tpAmb>2</tpAmb><nRec>351000000000001</nRec></consReciNFe>"),
              std::string::npos)
        << envelopes[0];

    envelopes.clear();
    esperas.clear();
    // This wait is separate from the interval between attempts and comes before the first query.
    nfe.Configuracoes().WebServices().SetAguardarConsultaRet(2500);
    // 104 means the batch has been processed, which ends the polling. The digest is the one
    // Nota(1) was given, so the merge accepts the protocol.
    respostas = {RetConsReci(
        104, Protocolo(Chave(35, 1), 100, "Autorizado o uso da NF-e", "135260000000001", "D1igest="))};
    EXPECT_TRUE(ret.Executar());
    EXPECT_EQ(envelopes.size(), 1u);
    EXPECT_EQ(esperas, std::vector<std::uint32_t>{2500}) << "only the wait before the first call";
}

TEST_F(Recibos, MergeConfirmsProcessedNotesAndListsTheOthers)
{
    NotaFiscal& a = Nota(101);
    NotaFiscal& b = Nota(102);
    NotaFiscal& c = Nota(103);
    // Names notes 101 and 102 only, leaving 103 without a protocol to show how a missing one is
    // handled.
    respostas = {RetConsReci(
        104, Protocolo(Chave(35, 101), 100, "Autorizado o uso da NF-e", "135260000000001", "D101igest=") +
                 Protocolo(Chave(35, 102), 539, "Rejeição: Duplicidade", "", ""))};
    TNFeRetRecepcao& ret = nfe.WebServices().Retorno();
    ret.SetRecibo("351000000000001");
    // True says that the batch was processed, not that all its notes were authorised: 102 is
    // rejected and 103 is not named.
    ASSERT_TRUE(ret.Executar());
    EXPECT_TRUE(a.Confirmada());
    EXPECT_EQ(a.NFe.procNFe.nProt, "135260000000001");
    // SP-1 comes from the note's own protocol; the batch answer around it says SP-2.
    EXPECT_EQ(a.NFe.procNFe.verAplic, "SP-1");
    // A confirmed note has its XML wrapped together with its protocol, while the rejected one
    // below keeps its XML without the wrapper.
    EXPECT_NE(a.XMLOriginal().find("<nfeProc"), std::string::npos);
    // The search starts at position 5 to pass over the declaration that opens the wrapped document
    // itself.
    EXPECT_EQ(a.XMLOriginal().find("<?xml", 5), std::string::npos)
        << "the note's declaration is not embedded";
    EXPECT_EQ(b.cStat(), 539);
    EXPECT_EQ(b.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_EQ(c.cStat(), 0);
    // One line for each unconfirmed note, made of number, status and reason. Note 103 got no
    // protocol, so its status is 0 and its reason is empty.
    EXPECT_EQ(ret.Msg(), "Nota(s) não confirmadas:\r\n102->539-Rejeição: Duplicidade\r\n103->0-\r\n");
    // After a merge the service shows the status of the confirmed note and no longer the batch's
    // 104; key and protocol number follow the same note.
    EXPECT_EQ(ret.cStat(), 100);
    EXPECT_EQ(ret.ChaveNFe(), a.NumID());
    EXPECT_EQ(ret.Protocolo(), "135260000000001");

    // A poll that gets no processed answer leaves the earlier protocols alone.
    respostas = {RetConsReci(105)};
    // Keeps the unsuccessful poll short: one further attempt after the first call.
    nfe.Configuracoes().WebServices().SetTentativas(1);
    EXPECT_FALSE(ret.Executar());
    EXPECT_TRUE(a.Confirmada());
    EXPECT_EQ(b.cStat(), 539);

    // A new processed answer replaces them: the notes it does not name are emptied.
    respostas = {RetConsReci(
        104, Protocolo(Chave(35, 103), 100, "Autorizado o uso da NF-e", "135260000000002", "D103igest="))};
    EXPECT_TRUE(ret.Executar());
    // Note 101 was confirmed by the earlier answer, but the new one names only 103, so its status
    // returns to 0 and its protocol number is emptied.
    EXPECT_EQ(a.cStat(), 0);
    EXPECT_EQ(a.NFe.procNFe.nProt, "");
    EXPECT_EQ(b.cStat(), 0);
    EXPECT_TRUE(c.Confirmada());
}

TEST_F(Recibos, ReceiptQueryLeavesTheNotesAndADigestMismatchRaises)
{
    NotaFiscal& a = Nota(101);
    // "Outro=" differs from the note's own "D101igest=". As the only entry in the queue, this
    // answer serves all three calls of the test.
    respostas = {RetConsReci(
        104, Protocolo(Chave(35, 101), 100, "Autorizado o uso da NF-e", "135260000000001", "Outro="))};
    TNFeRecibo& rec = nfe.WebServices().Recibo();
    rec.SetRecibo("351000000000001");
    EXPECT_TRUE(rec.Executar());
    EXPECT_EQ(rec.NFeRetorno().ProtDFe().Count(), 1);
    // The receipt query hands over the protocol as received, without comparing its digest with the
    // note's.
    EXPECT_EQ(rec.NFeRetorno().ProtDFe().Items(0).digVal, "Outro=");
    EXPECT_EQ(rec.NFeRetorno().ProtDFe().Items(0).cStat, 100);
    // Here the text is the batch's, unlike Retorno, which goes on to the notes.
    EXPECT_EQ(rec.xMotivo(), "Lote 104");
    // The matching note is in the list, yet the receipt query does not touch it.
    EXPECT_EQ(a.cStat(), 0);

    TNFeRetRecepcao& ret = nfe.WebServices().Retorno();
    ret.SetRecibo("351000000000001");
    EXPECT_NE(Erro([&] { ret.Executar(); }).find("DigestValue do documento " + a.NumID() + " não confere."),
              std::string::npos);
    // The comparison comes before the merge, so a mismatch leaves the note unconfirmed.
    EXPECT_FALSE(a.Confirmada());
    // Without the digest check the same answer is merged.
    nfe.Configuracoes().Geral().SetValidarDigest(false);
    EXPECT_TRUE(ret.Executar());
    EXPECT_TRUE(a.Confirmada());
}

TEST_F(Recibos, BatchGoesToTheFirstNotesStateAndIsBoundInSize)
{
    // The notes are of state 31 while the settings say SP, so the address below shows which of the
    // two decides the route.
    Nota(1, 31);
    Nota(2, 31);
    respostas = {
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg>"
        "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
        "<verAplic>MG</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>31</cUF>"
        "<dhRecbto>2026-12-10T10:00:00-03:00</dhRecbto><infRec><nRec>311000000000009</nRec><tMed>1</tMed>"
        "</infRec></retEnviNFe></nfeResultMsg></soap:Body></soap:Envelope>"};
    TNFeRecepcao& env = nfe.WebServices().Enviar();
    // The spaces around the number must be gone from idLote.
    env.SetLote(" 42 ");
    // Asserted because urls[0] and envelopes[0] are read below and exist only after a
    // transmission.
    ASSERT_TRUE(env.Executar());
    EXPECT_EQ(urls[0], "https://hnfce.fazenda.mg.gov.br/nfce/services/NFeAutorizacao4");
    EXPECT_EQ(env.Recibo(), "311000000000009");
    EXPECT_EQ(env.cUF(), 31);
    // A receipt comes back for this batch, and the request asks for it with indSinc 0. The notes
    // follow directly after that element.
    EXPECT_NE(
        envelopes[0].find("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>42"
                          "</idLote><indSinc>0</indSinc><NFe xmlns="),
        std::string::npos)
        << envelopes[0];
    // Position 0 holds the envelope's own declaration, so the search begins after it and would
    // find one left over from either note.
    EXPECT_EQ(envelopes[0].find("<?xml", 5), std::string::npos) << "the notes' declarations are dropped";

    // The body counts bytes: exactly the limit is sent, one byte more is refused before sending.
    nfe.NotasFiscais().Clear();
    NotaFiscal& n = Nota(3);
    const std::string inicio = "<NFe xmlns=\"" + std::string(kNS) + "\"><infAdic>";
    n.SetXMLAssinado(inicio + "</infAdic></NFe>");
    envelopes.clear();
    // Run just to measure: with infAdic empty, DadosMsg has the size of everything except the
    // filler. The lot number stays the same in later calls, so that base does not change.
    env.Executar();
    const size_t base = env.DadosMsg().size();
    // 512000 is 500 * 1024. The filler is tamanho - base - 2 letters plus one "ç" of two bytes, so
    // the message has exactly tamanho bytes. At 512001 bytes there are 512000 characters, which a
    // count of characters would let through.
    for (const size_t tamanho : {size_t{512000}, size_t{512001}}) {
        envelopes.clear();
        // "ç" is two bytes: the last one tips the count only when bytes are counted.
        n.SetXMLAssinado(inicio + std::string(tamanho - base - 2, 'x') + "ç</infAdic></NFe>");
        const std::string msg = Erro([&] { env.Executar(); });
        if (tamanho == 512000) {
            EXPECT_EQ(msg, "(sem exceção)");
            EXPECT_EQ(env.DadosMsg().size(), 512000u);
            EXPECT_EQ(envelopes.size(), 1u);
        } else {
            // Both figures read 500 because 512001 / 1024 is shown in whole Kbytes.
            EXPECT_EQ(msg, "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");
            // The size is checked before the transmit event is reached.
            EXPECT_TRUE(envelopes.empty());
        }
    }
}

namespace
{

// Stands in for the integrator: it keeps what the component sets and sends nothing. Its list of
// answers stays empty.
class IntegradorGravador : public IDFeIntegradorWS
{
  public:
    // Parameters set before a Clear are dropped, so a test sees just those of the latest
    // preparation.
    void Clear() override { parametros.clear(); }
    void SetParametro(const std::string& n, const std::string& v) override { parametros.emplace_back(n, v); }
    void SetNomeComponente(const std::string& n) override { componente = n; }
    // The flag is kept as a leading "H", so that one string shows both the method and the flag.
    void SetNomeMetodo(const std::string& n, bool h) override { metodo = (h ? "H" : "") + n; }
    void Enviar(bool) override {}
    const std::vector<std::string>& Respostas() const override { return respostas; }

    std::vector<std::pair<std::string, std::string>> parametros;
    std::string componente, metodo;
    std::vector<std::string> respostas;
};

} // namespace

TEST_F(Recibos, IntegratorGetsTheFirstNotesData)
{
    NotaFiscal& n = Nota(7);
    // Every part of the date and time differs, so a swapped field would show in the fourteen-digit
    // text expected below.
    n.NFe.Ide.dEmi = EncodeDateTime(2026, 12, 10, 9, 8, 7);
    n.NFe.Total.ICMSTot.vNF = Money::FromDouble(10.5);
    IntegradorGravador integ;
    nfe.SetIntegrador(&integ);
    respostas = {RetConsReci(105)};
    TNFeRecepcao& env = nfe.WebServices().Enviar();
    env.SetLote("1");
    // The canned answer is for another service, so the result is ignored; what counts is the data
    // the integrator was given before.
    env.Executar();
    // The integrator is a local and dies before the fixture's component, so the link is cut first.
    nfe.SetIntegrador(nullptr);
    using P = std::pair<std::string, std::string>;
    // A vector is compared, so order and repetition count: versaoDados and cUF come first, then
    // versaoDados again with the data of the note. 10.5 is written with two decimals as "10.50".
    EXPECT_EQ(integ.parametros, (std::vector<P>{{"versaoDados", "4.00"},
                                                {"cUF", "35"},
                                                {"versaoDados", "4.00"},
                                                {"NumeroNFCe", n.NumID()},
                                                {"DataHoraNFCeGerado", "20261210090807"},
                                                {"ValorNFCe", "10.50"}}));
    EXPECT_EQ(integ.metodo, "HNfeAutorizacaoLote12");
    EXPECT_EQ(integ.componente, "NFCE");
}

TEST(ZURoNFeComponente, EmailShowsItsStatusAndRaisesWithoutASender)
{
    TZURoNFe nfe;
    std::vector<TStatusZURoNFe> estados;
    nfe.OnStatusChange = [&] { estados.push_back(nfe.Status()); };
    // No sender is set, so the call must raise instead of returning quietly.
    EXPECT_THROW(nfe.EnviarEmail("a@b.com", "NFC-e"), EZURoDFeException);
    // The status goes back to idle although the call ended in an exception.
    EXPECT_EQ(estados, (std::vector<TStatusZURoNFe>{TStatusZURoNFe::stNFeEmail, TStatusZURoNFe::stIdle}));
}

TEST(ZURoNFeComponente, CodeTestsAndLayoutChoice)
{
    TZURoNFe nfe;
    // The rows vary version, model and state one against another: for NFC-e in 3.10 the state
    // decides (13 gives false, 31 true), while NF-e in 3.10 and NFC-e in 4.00 give true even for
    // 13.
    struct Caso {
        TfisVersaoDF versao;
        TfisModeloDF modelo;
        int uf;
        bool autorizacao;
    } casos[] = {
        {TfisVersaoDF::ve310, TfisModeloDF::moNFCe, 13, false},
        {TfisVersaoDF::ve310, TfisModeloDF::moNFCe, 31, true},
        {TfisVersaoDF::ve300, TfisModeloDF::moNFe, 31, false},
        {TfisVersaoDF::ve310, TfisModeloDF::moNFe, 13, true},
        {TfisVersaoDF::ve400, TfisModeloDF::moNFCe, 13, true},
        {TfisVersaoDF::ve200, TfisModeloDF::moNFCe, 35, false},
    };
    // The enumerations are cast to int because a scoped enum cannot be streamed into the failure
    // text.
    for (const Caso& c : casos)
        EXPECT_EQ(nfe.EhAutorizacao(c.versao, c.modelo, c.uf), c.autorizacao)
            << static_cast<int>(c.versao) << "/" << static_cast<int>(c.modelo) << "/" << c.uf;

    // These codes count as confirmed and as processed, the denials 110, 301, 302 and 303 included:
    // confirmed does not mean authorised.
    for (int cStat : {100, 110, 150, 301, 302, 303}) {
        EXPECT_TRUE(nfe.CstatConfirmada(cStat)) << cStat;
        EXPECT_TRUE(nfe.CstatProcessado(cStat)) << cStat;
    }
    for (int cStat : {0, 101, 103, 104, 105, 135, 204, 539})
        EXPECT_FALSE(nfe.CstatConfirmada(cStat)) << cStat;
    // 101 and 135 also appear in the list above, so a cancelled note is not a confirmed one.
    for (int cStat : {101, 135, 151, 155})
        EXPECT_TRUE(nfe.CstatCancelada(cStat)) << cStat;
    // 136 is refused although its neighbour 135 is accepted.
    for (int cStat : {100, 102, 136})
        EXPECT_FALSE(nfe.CstatCancelada(cStat)) << cStat;
}

TEST(ZURoNFeComponente, SvcContingencyRoutesServicesButNotTheVersionLookup)
{
    TZURoNFe nfe;
    TConfiguracoesNFe& c = nfe.Configuracoes();
    c.Geral().SetModeloDF(TfisModeloDF::moNFe);
    c.WebServices().SetUF("SP");
    c.WebServices().SetAmbiente(TfisTipoAmbiente::taHomologacao);
    c.Arquivos().SetPathSchemas(std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00");
    // Pairs a form of emission with the host expected for it. The two SVC forms change the host,
    // while teContingencia keeps the state's own.
    struct Caso {
        TfisTipoEmissao forma;
        const char* host;
    } casos[] = {{TfisTipoEmissao::teNormal, "homologacao.nfe.fazenda.sp.gov.br"},
                 {TfisTipoEmissao::teSVCAN, "hom.sefazvirtual.fazenda.gov.br"},
                 {TfisTipoEmissao::teSVCRS, "nfe-homologacao.svrs.rs.gov.br"},
                 {TfisTipoEmissao::teContingencia, "homologacao.nfe.fazenda.sp.gov.br"}};
    for (const Caso& k : casos) {
        c.Geral().SetFormaEmissao(k.forma);
        double versao = 0;
        std::string url, servico, acao;
        nfe.LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
        EXPECT_NE(url.find(k.host), std::string::npos) << url;
        // The version is looked up on its own and stays the same for all four forms of emission,
        // also where the address changes.
        EXPECT_EQ(nfe.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "4.00");
    }
}

TEST(ZURoNFeComponente, DanfeLinkAndHostSettings)
{
    // Lives outside the block so that the end of the component can be seen from the printer's
    // side.
    TZURoDFeDANFeReport danfe;
    {
        TZURoNFe nfe;
        EXPECT_EQ(nfe.DANFE(), nullptr);
        nfe.SetDANFE(&danfe);
        EXPECT_EQ(nfe.DANFE(), &danfe);
        // The printer knows its component through the host interface, so the pointer is cast to
        // that base before comparing.
        EXPECT_EQ(danfe.ZURoNFe(), static_cast<TNFeHost*>(&nfe));
        // A printer linked to another component leaves the first one; one that goes unlinks itself.
        TZURoNFe outro;
        // Linking from the printer's side must update both components: the first loses the printer
        // and the second gains it.
        danfe.SetZURoNFe(&outro);
        EXPECT_EQ(nfe.DANFE(), nullptr);
        EXPECT_EQ(outro.DANFE(), &danfe);
        {
            TZURoDFeDANFeReport segundo;
            segundo.SetZURoNFe(&nfe);
            // A component holds one printer, and a link made from the printer's side is seen by
            // the component at once.
            EXPECT_EQ(nfe.DANFE(), &segundo);
        }
        // The second printer has been destroyed by now, and the component must not keep a pointer
        // to it.
        EXPECT_EQ(nfe.DANFE(), nullptr);
        // The same move made from the component's side: it takes the printer away from the other
        // component.
        nfe.SetDANFE(&danfe);
        EXPECT_EQ(outro.DANFE(), nullptr);
        nfe.Configuracoes().Arquivos().SetPathSchemas("/x/Schemas");
        nfe.Configuracoes().WebServices().SetAmbiente(TfisTipoAmbiente::taProducao);
        nfe.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
        const TNFeHost& host = nfe;
        // The host interface reads what the component's setters stored. The path was given without
        // its final slash and comes back with one.
        EXPECT_EQ(host.Configuracoes().Arquivos.PathSchemas, "/x/Schemas/");
        EXPECT_EQ(host.Configuracoes().WebServices.Ambiente, TfisTipoAmbiente::taProducao);
        EXPECT_EQ(host.Configuracoes().Geral.ModeloDF, TfisModeloDF::moNFCe);
        // The list's owner is the component.
        EXPECT_EQ(&nfe.NotasFiscais().ZURoNFe(), static_cast<TNFeHost*>(&nfe));
    }
    // The printer outlives the component it was linked to.
    EXPECT_EQ(danfe.ZURoNFe(), nullptr);
    // Without a component there are no notes to print, so the call raises.
    EXPECT_THROW(danfe.ImprimirDANFE(), EZURoNFeException);
}
