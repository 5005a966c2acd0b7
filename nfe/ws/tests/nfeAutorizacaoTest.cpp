// Batch authorisation, receipt polling and the component's sending, against the
// stand-in authority over HTTPS (signatures, QR hash and protocols checked
// there) and, for the answers an authority rarely gives, through canned answers.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "KitCertificados.h"
#include "NFeWTestSupport.h"
#include "SefazStandin.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "nfeAutorizacao.h"
#include "nfeTestDocs.h"
#include "nfeWebServices.h"

using namespace nfe;
using standin::TSefazStandin;

namespace
{

// The stand-in's CSC (servico_autorizacao.py); the client reads it from nfe.ini.
const char* const kCSCStandin = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";

// A file that cannot be opened reads as an empty string, so the check of erros.log in TearDown
// passes both when the file is empty and when it was never created.
std::string Ler(const std::string& arquivo)
{
    std::ifstream in(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records the notes it was asked to print.
class DanfeGravador : public TZURoDFeDANFeReport
{
  public:
    std::vector<std::string> impressas;
    void ImprimirDANFE(const TNFe* n) override { impressas.push_back(n ? n->infNFe.ID : "*"); }
};

class Autorizacao : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        sefaz.Configurar(nfe);
        nfe.Configuracoes().Arquivos().SetPathSalvar(pasta / "docs");
        nfe.Configuracoes().Arquivos().SetPathNFe(pasta / "notas");
        nfe.Configuracoes().Arquivos().SetSalvar(true);
        nfe.OnGerarLog = [this](const std::string& m, bool&) { log += m + "\n"; };
        // Replaces the pause between receipt queries: the requested milliseconds are recorded and
        // the test goes on at once, so polling can be checked without real delay.
        nfe.WebServices().Retorno().Aguardar = [this](std::uint32_t ms) { esperas.push_back(ms); };
    }

    // Every answer of the stand-in passed its own schema.
    // No log line or saved file holds the CSC.
    void TearDown() override
    {
        EXPECT_EQ(Ler(sefaz.Dir() + "erros.log"), "");
        EXPECT_EQ(Registros().find(kCSCStandin), std::string::npos);
    }

    std::string Registros() const
    {
        std::string tudo = log;
        for (const auto& e : std::filesystem::recursive_directory_iterator(pasta.Str()))
            if (e.is_regular_file())
                tudo += Ler(e.path().string());
        return tudo;
    }

    // Adds a homologation NFC-e that is complete but unsigned. Some tests keep the returned
    // reference while adding another note, so Add() must leave earlier notes in place; after
    // Clear() the reference must no longer be used.
    NotaFiscal& NovaNota(int nNF = 101)
    {
        NotaFiscal& n = nfe.NotasFiscais().Add();
        testdocs::NFCeSimplesNacional(n.NFe);
        // The stand-in's configuration is homologation.
        n.NFe.Ide.tpAmb = TfisTipoAmbiente::taHomologacao;
        n.NFe.Ide.nNF = nNF;
        return n;
    }

    // Returns the message of the component's own exception, or a fixed marker when nothing was
    // raised. An exception of another type is not caught and fails the test.
    std::string Erro(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EZURoDFeException& e) {
            return e.what();
        }
        return "(sem exceção)";
    }

    int Quantos(const std::string& texto, const std::string& trecho) const
    {
        int n = 0;
        for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
            ++n;
        return n;
    }

    TSefazStandin sefaz;
    PastaTemporaria pasta;
    DanfeGravador danfe;
    TZURoNFe nfe;
    std::string log;
    std::vector<std::uint32_t> esperas;
};

} // namespace

TEST_F(Autorizacao, SynchronousNFCeIsAuthorisedAndSavedAsNfeProc)
{
    NotaFiscal& nota = NovaNota();
    nfe.SetDANFE(&danfe);
    // The third argument asks for a synchronous batch; the optional fourth, used further down,
    // asks for the zipped form.
    ASSERT_TRUE(nfe.Enviar("1", true, true));
    EXPECT_EQ(danfe.impressas, std::vector<std::string>{nota.NFe.infNFe.ID})
        << "the confirmed note is printed";
    TNFeRecepcao& env = nfe.WebServices().Enviar();
    EXPECT_EQ(std::to_string(env.cStat()) + " - " + env.xMotivo(), "100 - Autorizado o uso da NF-e");
    EXPECT_TRUE(nota.Confirmada());
    // The protocol's digest must equal the one in the signature; this ties the authorisation to
    // the exact content that was signed.
    EXPECT_EQ(nota.NFe.procNFe.digVal, nota.NFe.signature.DigestValue);
    EXPECT_EQ(nota.NFe.procNFe.nProt, env.Protocolo());
    EXPECT_EQ(env.Protocolo().size(), 15u);
    EXPECT_TRUE(esperas.empty()) << "no polling";

    const std::string arquivo = nota.CalcularNomeArquivoCompleto();
    EXPECT_EQ(std::filesystem::path(arquivo).filename().string(), nota.NumID() + "-nfe.xml");
    const std::string salvo = Ler(arquivo);
    ASSERT_NE(salvo.find("<nfeProc"), std::string::npos) << arquivo;
    // Skips whatever precedes the root element, such as an XML declaration, so that the schema
    // check gets the document alone.
    const std::string semDeclaracao = salvo.substr(salvo.find("<nfeProc"));
    const auto schema = testes::ValidarNoSchema(semDeclaracao, "procNFe_v4.00.xsd");
    EXPECT_TRUE(schema.valido) << schema.mensagens;
    EXPECT_EQ(sefaz.Xmlsec(arquivo), "");

    EXPECT_EQ(sefaz.Contagem("autorizadas"), 1);
    // The request and answer files of the batch.
    EXPECT_TRUE(std::filesystem::exists(pasta / "docs/1-env-lot.xml"));
    EXPECT_TRUE(std::filesystem::exists(pasta / "docs/1-pro-lot.xml"));

    // The same key again: 204 raises, its status stays readable.
    const std::string qr = nota.NFe.infNFeSupl.qrCode;
    ASSERT_NE(qr.find("?p="), std::string::npos) << qr;
    nfe.NotasFiscais().Clear();
    NovaNota();
    const std::string msg = Erro([&] { nfe.Enviar("2", true, true); });
    // The count stays at the one note printed earlier, so a refused note is not printed.
    EXPECT_EQ(danfe.impressas.size(), 1u);
    EXPECT_NE(msg.find("Duplicidade de NF-e"), std::string::npos) << msg;
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 204);
    EXPECT_EQ(sefaz.Contagem("autorizadas"), 1);

    // Nothing written or logged holds the CSC or the text its hash is taken over.
    const std::string tudo = Registros() + msg;
    // Takes what lies between "?p=" and the last '|', that is, the QR parameters without the final
    // hash. For "?p=A|B|H" this gives "A|B". Joined with the CSC it would form the hash input,
    // which must not appear anywhere.
    const std::string entradaHash = qr.substr(qr.find("?p=") + 3, qr.rfind('|') - qr.find("?p=") - 3);
    EXPECT_EQ(tudo.find(entradaHash + kCSCStandin), std::string::npos);
}

TEST_F(Autorizacao, AsynchronousBatchPollsItsReceiptUntilProcessed)
{
    sefaz.Controle("{\"NfeRetAutorizacao\": {\"processando\": 2}}");
    nfe.Configuracoes().WebServices().SetIntervaloTentativas(1500);
    NotaFiscal& a = NovaNota(101);
    NotaFiscal& b = NovaNota(102);
    ASSERT_TRUE(nfe.Enviar("7", false, false));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 103);
    const std::string recibo = nfe.WebServices().Enviar().Recibo();
    EXPECT_EQ(recibo.size(), 15u);

    EXPECT_EQ(Quantos(log, "Status Código: 105 "), 2) << log;
    EXPECT_EQ(Quantos(log, "Status Código: 104 "), 1) << log;
    EXPECT_LT(log.find("Status Código: 105 "), log.find("Status Código: 104 "));
    // A wait follows each 105 and takes the configured interval; none follows the final 104.
    EXPECT_EQ(esperas, (std::vector<std::uint32_t>{1500, 1500}));
    EXPECT_TRUE(a.Confirmada());
    EXPECT_TRUE(b.Confirmada());
    EXPECT_NE(a.XMLOriginal().find("<nfeProc"), std::string::npos);
    // After polling, the service shows the result of the first note, status 100 with its key and
    // protocol, and no longer the batch status 104.
    TNFeRetRecepcao& ret = nfe.WebServices().Retorno();
    EXPECT_EQ(ret.cStat(), 100);
    EXPECT_EQ(ret.ChaveNFe(), a.NumID());
    EXPECT_EQ(ret.Protocolo(), a.NFe.procNFe.nProt);
    EXPECT_TRUE(std::filesystem::exists(pasta / ("docs/" + recibo + "-pro-rec.xml")));

    // The receipt query reads the same answer and leaves the notes alone.
    const std::string antes = a.XMLOriginal();
    // Cleared on purpose: if the receipt query updated the loaded notes, the status would return
    // to 100 and the check below would notice.
    a.NFe.procNFe.cStat = 0;
    TNFeRecibo& rec = nfe.WebServices().Recibo();
    rec.SetRecibo(recibo);
    EXPECT_TRUE(rec.Executar());
    EXPECT_EQ(rec.cStat(), 104);
    EXPECT_EQ(rec.NFeRetorno().ProtDFe().Count(), 2);
    // Items() counts from zero, so index 1 is the second note of the batch.
    EXPECT_EQ(rec.NFeRetorno().ProtDFe().Items(1).chDFe, b.NumID());
    EXPECT_EQ(a.NFe.procNFe.cStat, 0);
    EXPECT_EQ(a.XMLOriginal(), antes);
}

TEST_F(Autorizacao, ZippedSynchronousAndAsynchronous)
{
    NotaFiscal& a = NovaNota(101);
    ASSERT_TRUE(nfe.Enviar("3", false, true, true));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 100);
    // The zipped form differs in two places that must agree: the SOAP action and the element that
    // carries the data.
    EXPECT_EQ(nfe.WebServices().Enviar().SoapAction(),
              "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLoteZIP");
    EXPECT_NE(nfe.WebServices().Enviar().EnvelopeSoap().find("<nfeDadosMsgZip"), std::string::npos);
    EXPECT_TRUE(a.Confirmada());

    // The same zipped form is repeated for an asynchronous batch, where confirmation comes through
    // the receipt. A new number avoids a duplicate of the note already authorised.
    nfe.NotasFiscais().Clear();
    NotaFiscal& b = NovaNota(102);
    ASSERT_TRUE(nfe.Enviar("4", false, false, true));
    EXPECT_TRUE(b.Confirmada());
    EXPECT_EQ(sefaz.Contagem("autorizadas"), 2);
}

TEST_F(Autorizacao, RefusalsRaiseAndLeaveTheNoteUnconfirmed)
{
    NotaFiscal& nota = NovaNota();
    sefaz.Controle("{\"NfeAutorizacao\": {\"cStat\": 539}}");
    std::string msg = Erro([&] { nfe.Enviar("5", false, true); });
    EXPECT_NE(msg.find("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"), std::string::npos)
        << msg;
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 539);
    // A refusal leaves no trace of a protocol: not in the note's fields, not in its XML and not in
    // a saved file.
    EXPECT_EQ(nota.NFe.procNFe.cStat, 0);
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_EQ(Ler(nota.CalcularNomeArquivoCompleto()).find("<nfeProc"), std::string::npos);

    // A protocol whose digest is not the note's.
    sefaz.Controle("{\"NfeAutorizacao\": {\"digVal\": \"AAAAAAAAAAAAAAAAAAAAAAAAAAA=\"}}");
    // Here a protocol does come back, but the component compares its digest with the note's own
    // and raises, so an answer that belongs to other content cannot confirm the note.
    msg = Erro([&] { nfe.Enviar("6", false, true); });
    EXPECT_NE(msg.find("DigestValue do documento " + nota.NumID() + " não confere."), std::string::npos)
        << msg;
    EXPECT_FALSE(nota.Confirmada());
}

// An NFC-e in normal emission must reach the authority within the tolerance of its emission time
// (five minutes unless the stand-in's control says otherwise); one issued in contingency is sent
// later by nature and is not held to it.
TEST_F(Autorizacao, NFCeIssuedTooLongAgoIsRefused704UnlessInContingency)
{
    struct Caso {
        const char* nome;
        TfisTipoEmissao tpEmis;
        int segundosAtras;
        const char* controle;
        int cStat;
    };
    // Age in seconds against tolerance: 360 exceeds 300 and is refused, 240 does not, and 120
    // exceeds the shorter limit of 60. The value false switches the check off, so even a day-old
    // note passes.
    const Caso casos[] = {
        {"seis minutos, normal", TfisTipoEmissao::teNormal, 360, R"({"toleranciaEmissao": 300})", 704},
        {"quatro minutos, normal", TfisTipoEmissao::teNormal, 240, R"({"toleranciaEmissao": 300})", 100},
        {"seis minutos, contingência off-line", TfisTipoEmissao::teOffLine, 360, R"({"toleranciaEmissao": 300})",
         100},
        {"dois minutos, tolerância de um", TfisTipoEmissao::teNormal, 120, R"({"toleranciaEmissao": 60})", 704},
        {"um dia, verificação desligada", TfisTipoEmissao::teNormal, 86400, R"({"toleranciaEmissao": false})",
         100},
    };
    int nNF = 300;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.Controle(caso.controle);
        nfe.NotasFiscais().Clear();
        // Each case takes a new number, otherwise a later one could be refused as a duplicate
        // (204) and hide the status under test.
        NotaFiscal& nota = NovaNota(++nNF);
        nota.NFe.Ide.dEmi = UnixTimeToLocalDateTime(std::time(nullptr) - caso.segundosAtras);
        nota.NFe.Ide.tpEmis = caso.tpEmis;
        // A contingency note must also state when and why the contingency began; its start is set
        // equal to the emission time.
        if (caso.tpEmis == TfisTipoEmissao::teOffLine) {
            nota.NFe.Ide.dhCont = nota.NFe.Ide.dEmi;
            nota.NFe.Ide.xJust = "SEM CONEXAO COM A SEFAZ DESDE AS NOVE HORAS";
        }
        const std::string msg = Erro([&] { nfe.Enviar(std::to_string(nNF), false, true); });
        // The status can be read even when Enviar() has raised, so accepted and refused cases
        // share the same check.
        EXPECT_EQ(nfe.WebServices().Enviar().cStat(), caso.cStat) << msg;
        if (caso.cStat == 704) {
            EXPECT_NE(msg.find("Rejeição: NFC-e com Data-Hora de emissão atrasada"), std::string::npos) << msg;
        }
        EXPECT_EQ(nota.Confirmada(), caso.cStat == 100);
    }
    // Three of the five cases expect status 100.
    EXPECT_EQ(sefaz.Contagem("autorizadas"), 3);
}

// The payment group is held against vNF (152,00, paid 100,00 in cash and 60,00 by card): payments
// below it are refused with 865; the change must be what the payments exceed it by, 866 when it
// is missing and 869 when it is another amount. Nothing refused is authorised.
TEST_F(Autorizacao, PaymentsBelowTheTotalOrWrongChangeAreRefused)
{
    struct Caso {
        const char* nome;
        const char* dinheiro;
        const char* troco;
        int cStat;
    };
    // With 60,00 by card, 100,00 in cash makes 160,00 and calls for 8,00 of change. 92,00 makes
    // exactly 152,00 and calls for none, and 91,99 leaves the payments at 151,99, one cent short.
    const Caso casos[] = {
        {"troco exato", "100.00", "8.00", 100},
        {"pagamento exato sem troco", "92.00", "0.00", 100},
        {"um centavo a menos", "91.99", "0.00", 865},
        {"troco um centavo a mais", "100.00", "8.01", 869},
        {"troco um centavo a menos", "100.00", "7.99", 869},
        {"sem troco", "100.00", "0.00", 866},
    };
    int nNF = 400;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        nfe.NotasFiscais().Clear();
        NotaFiscal& nota = NovaNota(++nNF);
        // Item 0 is the cash payment; the card payment keeps the value the sample note gave it.
        nota.NFe.pag.Items(0)->vPag = Money::Parse(caso.dinheiro);
        nota.NFe.pag.vTroco = Money::Parse(caso.troco);
        const std::string msg = Erro([&] { nfe.Enviar(std::to_string(nNF), true, true); });
        EXPECT_EQ(nfe.WebServices().Enviar().cStat(), caso.cStat) << msg;
        EXPECT_EQ(nota.Confirmada(), caso.cStat == 100);
    }
    EXPECT_EQ(sefaz.Contagem("autorizadas"), 2);
}

// The stand-in checks every signature: a note changed after signing, or signed by a certificate
// of another authority, is refused with 297 and nothing is authorised; the same note as signed
// passes.
TEST_F(Autorizacao, TamperedOrForgedSignatureIsRefused)
{
    NotaFiscal& nota = NovaNota();
    const std::string assinado = nota.XMLAssinado();
    const size_t nome = assinado.find("<xProd>");
    ASSERT_NE(nome, std::string::npos);
    std::string alterado = assinado;
    // "<xProd>" has seven characters, so this is the first letter of the product name. The
    // replacement is chosen to differ from the present letter, which changes the signed content
    // while the XML stays well formed and of equal length.
    alterado[nome + 7] = alterado[nome + 7] == 'X' ? 'Y' : 'X';

    // The same CNPJ under the test kit's own CA, which the stand-in does not trust.
    TDFeSSL forjador;
    forjador.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    forjador.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    forjador.SetArquivoPFX(kitcertificados::Arquivo("ecnpj.pfx"));
    forjador.SetSenha(kitcertificados::kSenha);
    // Signs the already signed text again with the other certificate. The assertion after it makes
    // sure that the result really differs, or the loop would send the genuine note.
    const std::string forjado = forjador.Assinar(assinado, "NFe", "infNFe");
    ASSERT_NE(forjado, assinado);

    for (const std::string& xml : {alterado, forjado}) {
        // The prepared text is set directly and sent through Envia(), since a fresh signature by
        // the component would remove the very defect being sent.
        nota.SetXMLOriginal(xml);
        // The message is dropped; Erro() is used here just to absorb the exception, and the status
        // tells the reason.
        Erro([&] { nfe.WebServices().Envia("7", true); });
        EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 297) << nfe.WebServices().Enviar().xMotivo();
        EXPECT_FALSE(nota.Confirmada());
    }
    EXPECT_EQ(sefaz.Contagem("autorizadas"), 0);

    // The unchanged text goes the same way and is accepted, which shows that 297 came from the
    // signature and not from this way of sending.
    nota.SetXMLOriginal(assinado);
    ASSERT_TRUE(nfe.WebServices().Envia("8", true)) << nfe.WebServices().Enviar().xMotivo();
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 100);
    EXPECT_EQ(sefaz.Contagem("autorizadas"), 1);
}

TEST_F(Autorizacao, SynchronousBatchOnlyReceivedIsPolled)
{
    // A synchronous request may be answered with 103, batch received, and no protocol. The
    // component then has to fall back to the receipt, here with one "processing" answer and
    // therefore one wait.
    sefaz.Controle("{\"NfeAutorizacao\": {\"cStat\": 103}, \"NfeRetAutorizacao\": {\"processando\": 1}}");
    NotaFiscal& nota = NovaNota();
    ASSERT_TRUE(nfe.Enviar("8", false, true));
    EXPECT_EQ(nfe.WebServices().Enviar().cStat(), 103);
    EXPECT_EQ(nfe.WebServices().Retorno().cStat(), 100);
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(esperas.size(), 1u);
}

TEST_F(Autorizacao, BadBatchesFailBeforeSending)
{
    // 51 notes are one above the limit of 50. They are left blank, so the error about the quantity
    // also shows that the size is checked before the content.
    for (int i = 0; i < 51; ++i)
        nfe.NotasFiscais().Add();
    EXPECT_EQ(Erro([&] { nfe.Enviar("9", false, true); }),
              "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
    nfe.NotasFiscais().Clear();
    EXPECT_EQ(Erro([&] { nfe.Enviar("9", false, true); }), "ERRO: Nenhuma NF-e adicionada ao Lote");

    // The note says production while the component is configured for homologation; the mismatch
    // has to stop the batch locally.
    NovaNota().NFe.Ide.tpAmb = TfisTipoAmbiente::taProducao;
    EXPECT_EQ(Erro([&] { nfe.Enviar("9", false, true); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
              "(Configuracoes.WebServices.Ambiente)");
    EXPECT_EQ(sefaz.Contagem("pedidos"), 0);
}

TEST_F(Autorizacao, AnswerLostAfterAuthorisationRaises)
{
    sefaz.Controle("{\"NfeAutorizacao\": {\"falha\": \"fechar\"}}");
    NotaFiscal& nota = NovaNota();
    EXPECT_NE(Erro([&] { nfe.Enviar("10", false, true); }), "(sem exceção)");
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
    EXPECT_EQ(sefaz.Contagem("autorizadas"), 1);
    // A silent resend by the transport would hit the note already authorised and come back as a
    // duplicate, hiding the lost answer, so exactly one request is allowed.
    EXPECT_EQ(sefaz.Contagem("pedidos"), 1) << "the batch is not sent again by the transport";
}
