// The component's query, cancellation, events and voiding against the stateful
// stand-in: a whole day of an NFC-e (authorise, query, cancel, query, void), the
// recovery of a lost authorisation answer, and the operations' own checks.
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Base64.h"
#include "EventosStandin.h"
#include "nfeAutorizacao.h"
#include "nfeTestDocs.h"

using namespace nfe;
using eventosws::EventosStandin;

namespace
{

// Records the printing calls (the receipt printers come with the devices).
class DANFEGravador : public TZURoDFeDANFeReport
{
  public:
    // Each call appends its name and a semicolon, so a single comparison of chamadas checks which
    // prints were asked for, how often and in what order.
    void ImprimirEVENTO(const TNFe*) override { chamadas += "EVENTO;"; }
    void ImprimirEVENTOPDF(const TNFe*) override
    {
        chamadas += "EVENTOPDF;";
        // No file is created; the path is only announced, and the mail test expects to find it
        // again among the attachments.
        SetArquivoPDF("/tmp/evento.pdf");
    }
    void ImprimirINUTILIZACAO(const TNFe*) override { chamadas += "INUTILIZACAO;"; }
    void ImprimirINUTILIZACAOPDF(const TNFe*) override { chamadas += "INUTILIZACAOPDF;"; }
    std::string chamadas;
};

// Records what the component hands to the mail sender.
class CorreioGravador : public IDFeMail
{
  public:
    // Does nothing, so what was recorded survives; the attachments have their own reset in
    // ClearAttachments.
    void Clear() override {}
    void AddAddress(const std::string& e, const std::string&) override { para = e; }
    void AddCC(const std::string&, const std::string&) override {}
    void AddBCC(const std::string&) override { ++ocultas; }
    void AddReplyTo(const std::string&, const std::string&) override {}
    void SetSubject(const std::string& a) override { assunto = a; }
    void SetBody(const platform::TStringList&) override {}
    void SetAltBody(const platform::TStringList&) override {}
    void ClearAttachments() override { anexos.clear(); }
    void AddAttachment(const std::string& arquivo) override { anexos.push_back(arquivo); }
    // Both overloads add to the same list, one the path and the other the given name, so anexos
    // keeps the order of the calls.
    void AddAttachment(std::istream& fluxo, const std::string& nome) override
    {
        anexos.push_back(nome);
        // The stream is only lent for the call, so its bytes are copied now. A second stream would
        // replace the content of the first.
        conteudo.assign(std::istreambuf_iterator<char>(fluxo), std::istreambuf_iterator<char>());
    }
    void Send() override { ++envios; }

    std::string para, assunto, conteudo;
    std::vector<std::string> anexos;
    int envios = 0, ocultas = 0;
};

// An MF-e integrator that answers with the envelope it is given.
class IntegradorGravador : public IDFeIntegradorWS
{
  public:
    // Forgets the parameters but keeps metodo and the answers: Responder is called before the
    // operation, so an answer dropped here would be missing when the component asks for it.
    void Clear() override { parametros.clear(); }
    void SetParametro(const std::string& n, const std::string& v) override { parametros[n] = v; }
    void SetNomeComponente(const std::string&) override {}
    // The flag is kept as a leading H, so one text shows both arguments: SetNomeMetodo("X", true)
    // leaves "HX".
    void SetNomeMetodo(const std::string& n, bool h) override { metodo = (h ? "H" : "") + n; }
    // Sends nothing, since the answer has already been prepared by Responder.
    void Enviar(bool) override {}
    const std::vector<std::string>& Respostas() const override { return respostas; }
    void Responder(const std::string& corpo)
    {
        // The Base64 envelope sits at index 6. The six entries before it are fillers that carry
        // their own index, so reading the wrong position gives a recognisable digit instead of an
        // answer.
        respostas = {
            "0",
            "1",
            "2",
            "3",
            "4",
            "5",
            EncodeBase64Bytes("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                              "<soap:Body><nfeResultMsg>" +
                              corpo + "</nfeResultMsg></soap:Body></soap:Envelope>")};
    }

    std::map<std::string, std::string> parametros;
    std::string metodo;
    std::vector<std::string> respostas;
};

class ComponenteEventos : public EventosStandin
{
  protected:
    void SetUp() override
    {
        EventosStandin::SetUp();
        sefaz->Controle("{}");
        nfe.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
        // Several tests open, validate or count the files the component writes, which needs saving
        // switched on.
        nfe.Configuracoes().Arquivos().SetSalvar(true);
    }

    // Adds a sample NFC-e to the component's list and returns a reference into that list. Tests
    // that call Clear on the list copy the key and protocol out first and leave the reference
    // alone afterwards.
    NotaFiscal& NovaNota(int nNF)
    {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        testdocs::NFCeSimplesNacional(n.NFe);
        // Set after the sample is filled in, so that these values win. The number is part of the
        // access key, so tests with different numbers work on different keys.
        n.NFe.Ide.tpAmb = TfisTipoAmbiente::taHomologacao;
        n.NFe.Ide.nNF = nNF;
        return n;
    }
};

} // namespace

TEST_F(ComponenteEventos, AuthoriseQueryCancelQueryAndVoid)
{
    NotaFiscal& nota = NovaNota(501);
    ASSERT_TRUE(nfe.Enviar("1", false, true)) << log;
    ASSERT_TRUE(nota.Confirmada());
    const std::string chave = nota.NumID();
    const std::string nProt = nota.NFe.procNFe.nProt;

    ASSERT_TRUE(nfe.Consultar());
    // A reference to the component's own service object: after the second query below, the same
    // variable shows the new answer.
    TNFeConsulta& consulta = nfe.WebServices().Consulta();
    EXPECT_EQ(consulta.cStat(), 100);
    EXPECT_EQ(consulta.Protocolo(), nProt);

    // Cancellation with a 15-character justification.
    ASSERT_TRUE(nfe.Cancelamento("Venda cancelada", 3)) << log;
    // Refers into the event batch, which must not be cleared while r is used; the second query
    // below still compares against r.nProt.
    const evento::TRetInfEvento& r = nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento;
    EXPECT_EQ(r.cStat, 135);
    EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(0)->InfEvento.detEvento.nProt, nProt);
    const std::string arquivo = r.NomeArquivo;
    // The name is the event type 110111, the 44-digit key and the sequence in two digits, 01.
    EXPECT_TRUE(arquivo.ends_with("/110111" + chave + "01-procEventoNFe.xml")) << arquivo;
    EXPECT_EQ(Xmllint(arquivo, "procEventoNFe_v1.00.xsd"), "");
    // The Id attribute of an event's signature is on infEvento, not on the helper's default
    // infNFe.
    EXPECT_EQ(Xmlsec(arquivo, "infEvento"), "");
    // Read back from disk by the component's own reader, to show that the saved file holds the
    // authority's answer as well as the request.
    evento::TEventoNFe lido;
    ASSERT_TRUE(lido.LerXML(arquivo));
    EXPECT_EQ(lido.Evento().GetItem(0)->RetInfEvento.cStat, 135);

    // Queried again: cancelled, with the event, and the combined file written.
    ASSERT_TRUE(nfe.NotasFiscais().Count() == 1);
    ASSERT_TRUE(nfe.Consultar());
    EXPECT_EQ(consulta.cStat(), 101);
    // The query now reports the protocol of the cancellation, no longer that of the authorisation.
    EXPECT_EQ(consulta.Protocolo(), r.nProt);
    ASSERT_EQ(consulta.procEventoNFe().Count(), 1);
    // The answer carries the authorisation protocol too, and with AtualizarXMLCancelado off
    // the note keeps it (status 101 shows in the query, the note's protocol stays 100).
    EXPECT_EQ(nota.NFe.procNFe.nProt, nProt);
    const auto nfedfe = Arquivos(pasta / "nfe", "-NFeDFe.xml");
    ASSERT_EQ(nfedfe.size(), 1u) << log;
    EXPECT_TRUE(nfedfe[0].ends_with("/" + chave + "-NFeDFe.xml"));
    const std::string combinado = PastaTemporaria::Ler(nfedfe[0]);
    EXPECT_NE(combinado.find("<NFeDFe><procNFe versao=\"4.00\"><NFe"), std::string::npos)
        << combinado.substr(0, 200);
    EXPECT_NE(combinado.find("<procEventoNFe versao=\"4.00\"><procEventoNFe"), std::string::npos);

    // Voiding of 2024, series 1, numbers 10 to 12; the same again; a range holding the note.
    TNFeInutilizacao& inu = nfe.WebServices().Inutilizacao();
    ASSERT_TRUE(nfe.Inutilizar("11222333000181", "Numeracao pulada no PDV", 2024, 1, 10, 12)) << log;
    EXPECT_EQ(inu.cStat(), 102);
    // Made of state 35, year 24, the 14 digits of the CNPJ, model 65, series 001 and the two
    // numbers in nine digits each: 000000010 and 000000012.
    EXPECT_EQ(inu.ID, "ID35241122233300018165001000000010000000012");
    EXPECT_EQ(Xmllint(inu.NomeArquivo, "procInutNFe_v4.00.xsd"), "");
    // A refusal is raised with the authority's reason, yet the service object keeps the code, so
    // cStat can still be read after the exception.
    EXPECT_EQ(Erro([&] { nfe.Inutilizar("11222333000181", "Numeracao pulada no PDV", 2024, 1, 10, 12); }),
              "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
    EXPECT_EQ(inu.cStat(), 563);
    EXPECT_TRUE(std::filesystem::exists(inu.NomeArquivo));
    // The range 500 to 502 holds 501, the note authorised above. Its number counts as used
    // although the note has been cancelled since.
    EXPECT_EQ(Erro([&] { nfe.Inutilizar("11222333000181", "Numeracao pulada no PDV", 2024, 1, 500, 502); }),
              "Rejeição: Um número da faixa já foi utilizado");
    EXPECT_EQ(inu.cStat(), 241);
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"))
        << PastaTemporaria::Ler(sefaz->Dir() + "erros.log");
}

TEST_F(ComponenteEventos, LostAuthorisationAnswerIsRecoveredByTheQuery)
{
    sefaz->Controle(R"({"NfeAutorizacao": {"falha": "fechar"}})");
    NotaFiscal& nota = NovaNota(601);
    const int antes = sefaz->Contagem("autorizadas");
    EXPECT_NE(Erro([&] { nfe.Enviar("1", false, true); }), "(sem exceção)");
    ASSERT_FALSE(nota.Confirmada());
    // Without this the resend at the end of the test would lose its answer too, and the duplicate
    // could not be seen.
    sefaz->Controle("{}");

    ASSERT_TRUE(nfe.Consultar()) << log;
    EXPECT_EQ(nfe.WebServices().Consulta().cStat(), 100);
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(nota.NFe.procNFe.cStat, 100);
    EXPECT_EQ(nota.NFe.procNFe.nProt.size(), 15u);
    // The query has put the protocol into the note's XML: its root is now nfeProc, with protNFe
    // inside, as after a normal authorisation.
    EXPECT_NE(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_NE(nota.XMLOriginal().find("<protNFe"), std::string::npos);
    const auto salvos = Arquivos(pasta / "nfe", nota.NumID() + "-nfe.xml");
    ASSERT_EQ(salvos.size(), 1u) << log;
    // The saved file has to pass the schema of the note with its protocol, so the recovery must
    // have reached the file and not just the object in memory.
    EXPECT_EQ(Xmllint(salvos[0], "procNFe_v4.00.xsd"), "");
    EXPECT_EQ(sefaz->Contagem("autorizadas"), antes + 1) << "one authorisation";

    // Sending it again: the authority has it already.
    const std::string nProt = nota.NFe.procNFe.nProt;
    const std::string erro = Erro([&] { nfe.Enviar("2", false, true); });
    EXPECT_NE(erro.find("Duplicidade de NF-e"), std::string::npos) << erro << "\n" << log;
    // Two codes live side by side: the service holds 204 for the refused resend, while the note
    // keeps 100 and its first protocol. A duplicate must not undo an authorisation that was
    // recovered.
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 204);
    EXPECT_EQ(nota.NFe.procNFe.cStat, 100);
    EXPECT_EQ(nota.NFe.procNFe.nProt, nProt);
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_NE(nota.XMLOriginal().find("<protNFe"), std::string::npos);
    EXPECT_EQ(sefaz->Contagem("autorizadas"), antes + 1);
}

TEST_F(ComponenteEventos, OperationsCheckTheirInputBeforeSending)
{
    // Runs while no note is loaded; the note added further down would take this and the next check
    // out of reach.
    EXPECT_EQ(Erro([&] { nfe.Consultar(); }), "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    EXPECT_EQ(Erro([&] { nfe.Cancelamento("Venda cancelada"); }),
              "ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    EXPECT_EQ(Erro([&] { nfe.EnviarEvento(1); }), "ERRO: Nenhum Evento adicionado ao Lote");
    // One event more than the 20 a batch may hold, with the different keys 700 to 720, so the size
    // is the thing at fault.
    for (int i = 0; i < 21; ++i)
        eventoteste::Preencher(nfe.EventoNFe().Evento().New()->InfEvento, TfisTpEvento::teCCe,
                               eventosws::ChaveSP(700 + i));
    EXPECT_EQ(Erro([&] { nfe.EnviarEvento(1); }),
              "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");

    // A key not among the loaded notes.
    nfe.EventoNFe().Evento().Clear();
    // With note 801 loaded, an event for 802 has a list to be looked up in but no match there.
    NovaNota(801);
    eventoteste::Preencher(nfe.EventoNFe().Evento().New()->InfEvento, TfisTpEvento::teCCe,
                           eventosws::ChaveSP(802));
    EXPECT_EQ(Erro([&] { nfe.EnviarEvento(1); }),
              "Não existe NFe com a chave [" + eventosws::ChaveSP(802) + "] carregada");

    // No report object has been attached in this test, so both printing calls must raise instead
    // of doing nothing.
    EXPECT_EQ(Erro([&] { nfe.ImprimirEvento(); }), "Componente DANFE não associado.");
    EXPECT_EQ(Erro([&] { nfe.ImprimirInutilizacaoPDF(); }), "Componente DANFE não associado.");
}

TEST_F(ComponenteEventos, EventsAreCompletedFromTheLoadedNote)
{
    NotaFiscal& nota = NovaNota(901);
    ASSERT_TRUE(nfe.Enviar("1", false, true)) << log;
    // Taken after the authorisation, so that only requests caused by the event are counted.
    const int pedidos = sefaz->Contagem("pedidos");

    // Empty key, CNPJ and protocol and sequence 0: the note gives them, no query is made.
    evento::TInfEvento& ev = nfe.EventoNFe().Evento().New()->InfEvento;
    // Just the type, the time and the reason are given. EnviarEvento works on this same object, so
    // the values it fills in can be read through ev afterwards.
    ev.tpEvento = TfisTpEvento::teCancelamento;
    ev.dhEvento = Now();
    ev.detEvento.xJust = "Venda cancelada";
    ASSERT_TRUE(nfe.EnviarEvento(11)) << log;
    EXPECT_EQ(KeepDigits(ev.chNFe), nota.NumID());
    EXPECT_EQ(ev.CNPJ, "11222333000181");
    EXPECT_EQ(ev.nSeqEvento, 1);
    EXPECT_EQ(ev.detEvento.nProt, nota.NFe.procNFe.nProt);
    // Exactly one request, the event itself: the protocol was taken from the loaded note and not
    // asked from the authority.
    EXPECT_EQ(sefaz->Contagem("pedidos"), pedidos + 1);
    EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento.cStat, 135);

    // Refused before sending: no answer reason, so the original message is kept.
    EXPECT_EQ(
        Erro([&] { nfe.Cancelamento("Curta demais"); }).rfind("Falha na validação dos dados do Evento: ", 0),
        0u);

    // Cancelling again is refused by the authority: raised with its reason.
    EXPECT_EQ(Erro([&] { nfe.Cancelamento("Venda cancelada"); }), "Rejeição: Duplicidade de Evento");

    // Correction letters travel through the event batch.
    for (int seq = 1; seq <= 2; ++seq) {
        // The letters are gathered in a list of their own, and no event type is set here;
        // EnviarCartaCorrecao has to supply it.
        evento::TInfEvento& cce = nfe.CartaCorrecao().Evento().New()->InfEvento;
        cce.chNFe = nota.NumID();
        cce.CNPJ = "11222333000181";
        cce.dhEvento = Now();
        // Two letters for the same note differ by their sequence, 1 and 2; the authority refuses a
        // repeated event as a duplicate.
        cce.nSeqEvento = seq;
        cce.detEvento.xCorrecao = "Correcao do endereco numero " + std::to_string(seq);
        cce.detEvento.SetxCondUso("");
    }
    ASSERT_TRUE(nfe.EnviarCartaCorrecao(12)) << log;
    // Two and not three: the cancellation that was in the batch before has been replaced by the
    // letters, each now typed teCCe.
    ASSERT_EQ(nfe.EventoNFe().Evento().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(i)->InfEvento.tpEvento, TfisTpEvento::teCCe);
        EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(i)->RetInfEvento.cStat, 135);
    }

    // The batch's XML, printing and mail of the events.
    std::ostringstream xml;
    EXPECT_TRUE(nfe.GravarStream(xml));
    // The stream gets the whole batch, starting at its envEvento root, not one event alone.
    EXPECT_EQ(xml.str().rfind("<envEvento", 0), 0u);
    DANFEGravador danfe;
    nfe.SetDANFE(&danfe);
    nfe.ImprimirEvento();
    nfe.ImprimirInutilizacao();
    nfe.ImprimirInutilizacaoPDF();
    // No mail object is attached yet, so the call raises, but only after the PDF has been asked
    // for. That is where the final EVENTOPDF in the expected list comes from.
    EXPECT_EQ(Erro([&] { nfe.EnviarEmailEvento("cliente@exemplo.com.br", "Carta de correcao"); }),
              "Componente ZURoMail não associado");
    EXPECT_EQ(danfe.chamadas, "EVENTO;INUTILIZACAO;INUTILIZACAOPDF;EVENTOPDF;");

    CorreioGravador correio;
    nfe.SetMAIL(&correio);
    nfe.EnviarEmailEvento("cliente@exemplo.com.br", "Carta de correcao");
    EXPECT_EQ(correio.envios, 1);
    EXPECT_EQ(correio.para, "cliente@exemplo.com.br");
    EXPECT_EQ(correio.ocultas, 0);
    const std::string nomeXml = "110110" + nota.NumID() + "01-procEventoNFe.xml";
    // The XML is attached first and the PDF second. The name comes from the first letter of the
    // batch: type 110110, the key and sequence 01.
    EXPECT_EQ(correio.anexos, (std::vector<std::string>{nomeXml, "/tmp/evento.pdf"}));
    EXPECT_EQ(correio.conteudo.rfind("<envEvento", 0), 0u);
    // The recorders are locals of this test while the component belongs to the fixture, so the
    // pointers are taken back before the recorders go.
    nfe.SetMAIL(nullptr);
    nfe.SetDANFE(nullptr);
}

TEST_F(ComponenteEventos, QueryOfALoadedNoteChecksItsDigestAndCanTakeTheCancellation)
{
    NotaFiscal& nota = NovaNota(951);
    ASSERT_TRUE(nfe.Enviar("1", false, true)) << log;
    const std::string chave = nota.NumID();
    const std::string nProt = nota.NFe.procNFe.nProt;

    // The authority's digest differs from the note's: raised, the note left as it was.
    const std::string guardado = sefaz->Dir() + "estado/autorizadas/" + chave + "-procNFe.xml";
    std::string texto = PastaTemporaria::Ler(guardado);
    // The 8 skips the tag <digVal> itself. The 28 characters after it are a Base64 SHA-1 digest:
    // 20 bytes give 28 characters.
    const size_t dv = texto.find("<digVal>") + 8;
    const std::string original = texto.substr(dv, 28);
    // The replacement is as long as the original, so dv still points at the digest when it is put
    // back below.
    texto.replace(dv, 28, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next query reads it.
    std::ofstream(guardado, std::ios::binary) << texto;
    EXPECT_NE(Erro([&] { nfe.Consultar(); }).find("DigestValue do documento " + chave + " não confere."),
              std::string::npos);
    EXPECT_EQ(nota.NFe.procNFe.cStat, 100);
    EXPECT_EQ(nota.NFe.procNFe.nProt, nProt);
    // Put back, or the later query would raise on the digest again and not get as far as the
    // cancellation.
    texto.replace(dv, 28, original);
    std::ofstream(guardado, std::ios::binary) << texto;

    // With AtualizarXMLCancelado the cancelled note takes the cancellation.
    ASSERT_TRUE(nfe.Cancelamento("Venda cancelada", 5)) << log;
    const std::string nProtCanc = nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento.nProt;
    // Switched on only now. The opposite case is in AuthoriseQueryCancelQueryAndVoid, where the
    // note keeps the authorisation protocol after the same steps.
    nfe.Configuracoes().Geral().SetAtualizarXMLCancelado(true);
    ASSERT_TRUE(nfe.Consultar());
    EXPECT_EQ(nota.NFe.procNFe.cStat, 101);
    EXPECT_EQ(nota.NFe.procNFe.nProt, nProtCanc);
    EXPECT_TRUE(nota.Cancelada());
}

// NFC-e calls through the MF-e integrator: each service names its method, and a
// cancellation hands over the cancelled note.
TEST_F(ComponenteEventos, IntegratorCallsNameTheirMethodsAndTheCancelledNote)
{
    NotaFiscal& nota = NovaNota(971);
    ASSERT_TRUE(nfe.Enviar("1", false, true)) << log;
    const std::string chave = nota.NumID();
    const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    IntegradorGravador integ;
    nfe.SetIntegrador(&integ);

    integ.Responder("<retConsSitNFe " + ns +
                    " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>100</cStat>"
                    "<xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>35</cUF><chNFe>" +
                    chave + "</chNFe></retConsSitNFe>");
    TNFeConsulta& consulta = nfe.WebServices().Consulta();
    // The service is called directly with a key, without going through the component's Consultar.
    consulta.SetNFeChave(chave);
    EXPECT_TRUE(consulta.Executar()) << log;
    EXPECT_EQ(integ.metodo, "HNfeConsulta2Soap12");
    EXPECT_EQ(integ.parametros["versaoDados"], "4.00");

    // The key is left out again, so the cancelled note's data passed to the integrator must come
    // from the loaded note.
    evento::TInfEvento& ev = nfe.EventoNFe().Evento().New()->InfEvento;
    ev.tpEvento = TfisTpEvento::teCancelamento;
    ev.dhEvento = Now();
    ev.detEvento.xJust = "Venda cancelada";
    // Two levels of status: 128 says that the batch was processed, 135 that the event in it was
    // registered. Key, type and sequence repeat those of the request.
    integ.Responder(
        "<retEnvEvento " + ns +
        " versao=\"1.00\"><idLote>4</idLote><tpAmb>2</tpAmb><verAplic>X</verAplic>"
        "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
        "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>X</verAplic><cOrgao>35</cOrgao>"
        "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
        chave +
        "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
        "<dhRegEvento>2026-01-15T10:00:00-03:00</dhRegEvento><nProt>135260000000777</nProt>"
        "</infEvento></retEvento></retEnvEvento>");
    ASSERT_TRUE(nfe.EnviarEvento(4)) << log;
    EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento.nProt, "135260000000777");
    EXPECT_EQ(integ.metodo, "HRecepcaoEvento");
    EXPECT_EQ(integ.parametros["NumeroNFCe"], chave);
    EXPECT_EQ(integ.parametros["versaoDados"], "4.00");
    // The value travels as plain text with two decimals and the emission time as digits only, both
    // compared with the loaded note.
    EXPECT_EQ(integ.parametros["ValorNFCe"], nota.NFe.Total.ICMSTot.vNF.FormatPlain(2));
    EXPECT_EQ(integ.parametros["DataHoraNFCeGerado"], FormatDateTimeDMY(nota.NFe.Ide.dEmi, "YYYYMMDDhhnnss"));

    integ.Responder("<retInutNFe " + ns +
                    " versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>X</verAplic>"
                    "<cStat>102</cStat><xMotivo>Inutilização de número homologado</xMotivo><cUF>35</cUF>"
                    "<dhRecbto>2026-01-15T10:00:00-03:00</dhRecbto><nProt>135260000000778</nProt></infInut>"
                    "</retInutNFe>");
    ASSERT_TRUE(nfe.Inutilizar("11222333000181", "Numeracao pulada no PDV", 2026, 1, 30, 31)) << log;
    EXPECT_EQ(integ.metodo, "HNfeInutilizacao2Soap12");
    EXPECT_EQ(nfe.WebServices().Inutilizacao().Protocolo, "135260000000778");
    nfe.SetIntegrador(nullptr);
}

// Cancellation by substitution (110112): an NFC-e authorised is cancelled by referencing the NFC-e
// issued off-line in contingency that took its sale over, once the authority holds that one. The
// refusals first, each with its reason; then the event registered (135), saved as a distribution
// document of the official schema, kept in the stand-in's state, the key queried as cancelled
// (101); cancelling it again is refused (218).
TEST_F(ComponenteEventos, CancelamentoPorSubstituicao)
{
    NotaFiscal& original = NovaNota(1101);
    ASSERT_TRUE(nfe.Enviar("1", false, true)) << log;
    // Copied out as text, because the list is cleared before the next note is added and each
    // Enviar should carry one note alone.
    const std::string chave = original.NumID();
    const std::string nProt = original.NFe.procNFe.nProt;
    nfe.NotasFiscais().Clear();
    NotaFiscal& online = NovaNota(1102);
    ASSERT_TRUE(nfe.Enviar("2", false, true)) << log;
    const std::string chaveOnline = online.NumID();
    nfe.NotasFiscais().Clear();
    NotaFiscal& offline = NovaNota(1103);
    offline.NFe.Ide.tpEmis = TfisTipoEmissao::teOffLine;
    offline.NFe.Ide.dhCont = offline.NFe.Ide.dEmi;
    offline.NFe.Ide.xJust = "SEM CONEXAO COM A SEFAZ DESDE AS NOVE HORAS";
    // Resent once the authority answers: authorised under its contingency key.
    ASSERT_TRUE(nfe.Enviar("3", false, true)) << log;
    const std::string substituta = offline.NumID();
    // Index 34 of the key is the emission type: it follows state (2), year and month (4), CNPJ
    // (14), model (2), series (3) and number (9), 34 digits in all. The 9 marks off-line
    // contingency, which the substitute must have.
    ASSERT_EQ(substituta.at(34), '9');
    nfe.NotasFiscais().Clear();

    int lote = 20;
    // Builds a batch of one substitution event, sends it and returns the event's own status. The
    // batch is left in place so that the caller can read the reason, and the next call clears it,
    // ending references into it.
    auto substituir = [&](const std::string& chNFe, const std::string& ref, int seq = 1) {
        nfe.EventoNFe().Evento().Clear();
        evento::TInfEvento& ev = nfe.EventoNFe().Evento().New()->InfEvento;
        ev.CNPJ = eventosws::kCNPJ;
        ev.chNFe = chNFe;
        ev.dhEvento = Now();
        ev.tpEvento = TfisTpEvento::teCancSubst;
        ev.nSeqEvento = seq;
        ev.detEvento.cOrgaoAutor = 35;
        ev.detEvento.tpAutor = TfisTipoAutor::taEmpresaEmitente;
        ev.detEvento.verAplic = "1.0.0.2";
        // The protocol is that of the first note in every call, so between the refusals only the
        // two keys change.
        ev.detEvento.nProt = nProt;
        ev.detEvento.xJust = "NFC-e substituida por NFC-e emitida em contingencia";
        ev.detEvento.chNFeRef = ref;
        // Expected to be true for refusals as well: the batch was processed, and the refusal shows
        // in the event's status. Cancelamento, by contrast, raises.
        EXPECT_TRUE(nfe.EnviarEvento(++lote)) << log;
        return nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento.cStat;
    };
    // Each row breaks one condition: substitute unknown, issued on-line, the note itself, another
    // issuer, and a note to cancel that is unknown. The rows with 814 also show which check wins:
    // the other issuer's key was not authorised here either, yet gives 814 and not 812, and the
    // note's own key is on-line, yet gives 814 and not 813.
    const struct {
        std::string chNFe, ref;
        int cStat;
        const char* motivo;
    } recusas[] = {
        {chave, eventosws::ChaveSP(1199, "65", 1, '9'), 812,
         "Rejeição: NFC-e substituta não consta na base de dados da SEFAZ"},
        {chave, chaveOnline, 813, "Rejeição: NFC-e substituta não foi emitida em contingência off-line"},
        {chave, chave, 814, "Rejeição: NFC-e substituta não é do mesmo emitente e modelo da NFC-e cancelada"},
        {chave, eventoteste::Chave("35", "11444777000161", "65", 1, 1103, '9'), 814,
         "Rejeição: NFC-e substituta não é do mesmo emitente e modelo da NFC-e cancelada"},
        {eventosws::ChaveSP(1198, "65"), substituta, 217,
         "Rejeição: NF-e não consta na base de dados da SEFAZ"},
    };
    for (const auto& r : recusas) {
        EXPECT_EQ(substituir(r.chNFe, r.ref), r.cStat) << r.ref;
        EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento.xMotivo, r.motivo);
    }
    const std::string estado = sefaz->Dir() + "estado/eventos/" + chave + "11011201-procEventoNFe.xml";
    EXPECT_FALSE(std::filesystem::exists(estado)) << "nothing registered by a refusal";

    ASSERT_EQ(substituir(chave, substituta), 135);
    const evento::TRetInfEvento& r = nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento;
    EXPECT_EQ(r.nProt.size(), 15u);
    EXPECT_TRUE(r.NomeArquivo.ends_with("/110112" + chave + "01-procEventoNFe.xml")) << r.NomeArquivo;
    // This event type is validated against a schema of its own, not the one used for the plain
    // cancellation.
    EXPECT_EQ(Xmllint(r.NomeArquivo, "procEventoCancSubst_v1.00.xsd"), "");
    EXPECT_EQ(Xmlsec(r.NomeArquivo, "infEvento"), "");
    ASSERT_TRUE(std::filesystem::exists(estado));
    const std::string guardado = PastaTemporaria::Ler(estado);
    EXPECT_NE(guardado.find("<chNFeRef>" + substituta + "</chNFeRef>"), std::string::npos) << guardado;
    EXPECT_NE(guardado.find("<nProt>" + r.nProt + "</nProt>"), std::string::npos);

    // The list of notes was cleared above, so the query works from the key alone.
    ASSERT_TRUE(nfe.Consultar(chave)) << log;
    TNFeConsulta& consulta = nfe.WebServices().Consulta();
    EXPECT_EQ(consulta.cStat(), 101);
    ASSERT_EQ(consulta.procEventoNFe().Count(), 1);
    EXPECT_EQ(consulta.procEventoNFe().GetItem(0)->RetEventoNFe.retEvento.GetItem(0)->RetInfEvento.tpEvento,
              TfisTpEvento::teCancSubst);

    // Sequence 2 makes this a new event and not a repeat of the first, so the refusal concerns the
    // state of the note.
    EXPECT_EQ(substituir(chave, substituta, 2), 218);
    EXPECT_EQ(nfe.EventoNFe().Evento().GetItem(0)->RetInfEvento.xMotivo,
              "Rejeição: NF-e já está cancelada na base de dados da SEFAZ");
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"))
        << PastaTemporaria::Ler(sefaz->Dir() + "erros.log");
}

// A number voided at the authority is never authorised there (206); its neighbour is.
TEST_F(ComponenteEventos, NumeroInutilizadoNaoEAutorizado)
{
    NotaFiscal& nota = NovaNota(1201);
    // Builds the XML, and with it the access key, before anything is sent; the year below is read
    // from that key.
    nfe.NotasFiscais().GerarNFe();
    // The digits after the state are the year: a key starting with 3526 gives 2000 + 26 = 2026.
    // Voiding applies to one year, so a fixed year would stop matching the sample note's key.
    const int ano = 2000 + std::stoi(nota.NumID().substr(2, 2));
    ASSERT_TRUE(nfe.Inutilizar(eventosws::kCNPJ, "Numeracao pulada no PDV", ano, 1, 1201, 1201)) << log;
    EXPECT_NE(Erro([&] { nfe.Enviar("1", false, true); }), "(sem exceção)");
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 206);
    EXPECT_EQ(nfe.WebServices().Enviar().xMotivo(),
              "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ");
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_FALSE(
        std::filesystem::exists(sefaz->Dir() + "estado/autorizadas/" + nota.NumID() + "-procNFe.xml"));

    // Takes the refused note out, or it would be sent again together with its neighbour.
    nfe.NotasFiscais().Clear();
    NotaFiscal& vizinha = NovaNota(1202);
    ASSERT_TRUE(nfe.Enviar("2", false, true)) << log;
    EXPECT_EQ(vizinha.NFe.procNFe.cStat, 100);
    EXPECT_FALSE(std::filesystem::exists(sefaz->Dir() + "erros.log"))
        << PastaTemporaria::Ler(sefaz->Dir() + "erros.log");
}
