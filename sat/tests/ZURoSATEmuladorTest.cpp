// The SAT component against the SAT emulator, loaded through the device
// library's own channel (dlopen), with its state and files in a temporary root.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SATEmuladorTeste.h"
#include "ZURoMail.h"
#include "ZURoMailTestServer.h"
#include "ZURoSAT.h"
#include "fisChaveAcesso.h"

namespace fs = std::filesystem;

namespace
{

// Every test starts with an activated device whose signature is already associated. The
// component's output goes below FPasta, while the emulator's own state is read from FEstado.
class ZURoSATEmulador : public SATEmuladorTeste
{
  protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so the component is initialised and
        // closed while the base's environment exists.
        SATEmuladorTeste::SetUp();
        sat.SetModelo(TZURoSATModelo::satDinamico_cdecl);
        sat.SetNomeDLL(SAT_EMULADOR);
        // The code is copied from the member at each request, so a test that changes the device's
        // code must change codigo too.
        sat.OnGetcodigoDeAtivacao = [this](std::string& c) { c = codigo; };
        sat.OnGetsignAC = [](std::string& c) { c = SIGN_AC; };
        sat.ArqLOG = (FPasta / "sat.log").string();
        sat.ConfigArquivos.SetPastaCFeVenda((FPasta / "Vendas").string());
        sat.ConfigArquivos.SetPastaCFeCancelamento((FPasta / "Cancelamentos").string());
        sat.ConfigArquivos.SetPastaEnvio((FPasta / "Enviado").string());
        sat.ConfigArquivos.SalvarCFe = true;
        sat.ConfigArquivos.SalvarCFeCanc = true;
        sat.ConfigArquivos.SalvarEnvio = true;
        sat.ConfigArquivos.SepararPorAno = true;
        sat.ConfigArquivos.SetSepararPorMes(true);
        sat.Inicializar();
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // against a device that is half prepared.
        ASSERT_EQ(sat.Resposta.codigoDeRetorno, 0);
        sat.AtivarSAT(1, "11.222.333/0001-81", 35);
        ASSERT_EQ(sat.Resposta.codigoDeRetorno, 4000);
        sat.AssociarAssinatura(std::string(CNPJ_SH) + CNPJ_EMITENTE, SIGN_AC);
        ASSERT_EQ(sat.Resposta.codigoDeRetorno, 13000);
    }
    void TearDown() override
    {
        sat.DesInicializar();
        SATEmuladorTeste::TearDown();
    }

    // Reads the number of the last CF-e from the emulator's state file, not from the component, so
    // a document the component never heard of still counts. With "ultimoNCFe=7" the text after the
    // 11 characters of the label gives 7; without the label the result is 0.
    int CFeEmitidos()
    {
        const std::string estado = LerTexto(FEstado / "estado.txt");
        const std::size_t p = estado.find("ultimoNCFe=");
        return p == std::string::npos ? 0 : std::stoi(estado.substr(p + 11));
    }

    // A folder that was never created gives an empty list, which lets a test assert that nothing
    // was saved. The order of the files is unspecified.
    std::vector<fs::path> Arquivos(const std::string& pasta)
    {
        std::vector<fs::path> lista;
        if (fs::exists(FPasta / pasta))
            for (const auto& e : fs::recursive_directory_iterator(FPasta / pasta))
                if (e.is_regular_file())
                    lista.push_back(e.path());
        return lista;
    }

    // Takes year and month from the sale held in sat.CFe, so call it after a sale has been loaded
    // there. An issue date in March 2024 gives "2024/03/" below the given folder.
    std::string PastaDoMes(const std::string& raiz)
    {
        const TDateTimeParts p = DecodeDateTime(sat.CFe.ide.DataHoraEmissao());
        char mes[8];
        std::snprintf(mes, sizeof mes, "%02d", p.month);
        return (FPasta / raiz / std::to_string(p.year) / mes).string() + "/";
    }

    // Without a DTD, xmlsec1 has to be told that Id on infCFe is an XML ID, or the signature's
    // reference to that element can't be resolved. An exit status of zero means that the signature
    // verified against the emulator's certificate.
    bool AssinaturaConfere(const std::string& arquivo)
    {
        return std::system(("xmlsec1 --verify --trusted-pem " + (FEstado / "certificado.pem").string() +
                            " --id-attr:Id infCFe " + arquivo + " >/dev/null 2>&1")
                               .c_str()) == 0;
    }

    std::string codigo = "codigo-123";
    TZURoSAT sat;
};

TEST_F(ZURoSATEmulador, SaleAndCancellationWithTheirFiles)
{
    // A fixed session number makes the name of the sent file predictable: 42 becomes
    // "-000042-env.xml", the 15 characters compared below. The callback is removed after the sale
    // so that the cancellation doesn't reuse the number.
    sat.OnGetNumeroSessao = [](int& n) { n = 42; };
    EXPECT_EQ(sat.EnviarDadosVenda(VendaTresItens()), sat.RespostaComando());
    sat.OnGetNumeroSessao = nullptr;
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.RespostaComando();
    EXPECT_EQ(sat.Resposta.numeroSessao, 42);
    EXPECT_EQ(sat.Resposta.mensagemRetorno, "Emitido com sucesso + conteúdo notas.");
    const std::string chave = sat.CFe.infCFe.ID;
    EXPECT_TRUE(IsValidAccessKey(chave)) << chave;
    EXPECT_EQ(sat.CFe.Det.Count(), 3);

    const std::string venda = PastaDoMes("Vendas") + "AD" + chave + ".xml";
    ASSERT_TRUE(fs::exists(venda)) << venda;
    EXPECT_TRUE(AssinaturaConfere(venda));
    const std::vector<fs::path> enviados = Arquivos("Enviado");
    ASSERT_EQ(enviados.size(), 1u);
    const std::string nomeEnviado = enviados[0].filename().string();
    EXPECT_EQ(nomeEnviado.substr(nomeEnviado.size() - 15), "-000042-env.xml") << nomeEnviado;
    // What is kept is exactly the text handed in, before the device added anything to it.
    EXPECT_EQ(LerTexto(enviados[0]), VendaTresItens());

    sat.CancelarUltimaVenda();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 7000) << sat.RespostaComando();
    EXPECT_EQ(sat.CFeCanc.infCFe.chCanc, "CFe" + chave);
    const std::string cancelamento = PastaDoMes("Cancelamentos") + "ADC" + sat.CFeCanc.infCFe.ID + ".xml";
    ASSERT_TRUE(fs::exists(cancelamento)) << cancelamento;
    EXPECT_TRUE(AssinaturaConfere(cancelamento));
    // The request is filed under the sale's key and the issued cancellation under its own, as that
    // key exists only once the device has replied.
    EXPECT_TRUE(fs::exists(PastaDoMes("Enviado") + "ADC" + chave + "-env.xml"));
}

TEST_F(ZURoSATEmulador, StatusLogsBatchAndCodePages)
{
    sat.ConsultarStatusOperacional();
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 10000);
    EXPECT_FALSE(sat.Status.NSERIE.empty());
    // The argument acts as a minimum: the device's 0.08 satisfies 0.07 and is returned, while
    // asking for 0.09 throws.
    EXPECT_DOUBLE_EQ(sat.VerificarVersaoSAT(0.07), 0.08);
    EXPECT_THROW(sat.VerificarVersaoSAT(0.09), EZURoSATErro);

    platform::TStringList linhas;
    sat.ExtrairLogs(linhas);
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 15000);
    EXPECT_GT(linhas.Count(), 3);
    sat.ExtrairLogs((FPasta / "logs.txt").string());
    EXPECT_TRUE(fs::exists(FPasta / "logs.txt"));

    // The reply in UTF-8 read with 65001, and in Windows-1252 read with 0.
    Falha("EnviarDadosVenda utf8");
    sat.Config.SetEhUTF8(true);
    sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(sat.Resposta.mensagemRetorno, "Emitido com sucesso + conteúdo notas.");
    // Copied now because the next sale replaces the document in sat.CFe.
    const std::string primeira = sat.CFe.XMLOriginal();
    sat.Config.SetEhUTF8(false);
    sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(sat.Resposta.mensagemRetorno, "Emitido com sucesso + conteúdo notas.");

    // The end-to-end test issues a CF-e of its own, kept with "-teste".
    sat.TesteFimAFim(VendaTresItens());
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 9000) << sat.RespostaComando();
    EXPECT_TRUE(fs::exists(PastaDoMes("Vendas") + "AD" + sat.CFe.infCFe.ID + "-teste.xml"));
    // Puts an ordinary sale back in sat.CFe, where the end-to-end test left its own document, so
    // the batch holds two real sales.
    sat.EnviarDadosVenda(VendaTresItens());
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000);

    // Both sales in one batch file, read back and saved again elsewhere; the first one ends with
    // white space before its closing tag's '>', as XML allows.
    const auto semDeclaracao = [](std::string xml) { return xml.substr(xml.find("?>") + 2); };
    std::string comBranco = semDeclaracao(primeira);
    comBranco.replace(comBranco.rfind("</CFe>"), 6, "</CFe\r\n>");
    GravarTexto(FPasta / "lote.xml", "<LoteCFe>\r\n" + comBranco + "\r\n" +
                                         semDeclaracao(sat.CFe.XMLOriginal()) + "\r\n</LoteCFe>");
    // A new folder keeps the files written by the batch apart from those the sales above already
    // saved, so the count of two is exact.
    sat.ConfigArquivos.SetPastaCFeVenda((FPasta / "Lote").string());
    EXPECT_TRUE(sat.LerLoteCFe((FPasta / "lote.xml").string(), true));
    ASSERT_EQ(sat.LoteCFe.Count(), 2);
    EXPECT_EQ(sat.LoteCFe.Items(1).infCFe.ID, sat.CFe.infCFe.ID);
    EXPECT_EQ(Arquivos("Lote").size(), 2u);
}

// However the reply is lost or mixed up, the sale must end with code 6000 and a single document.
// If antes is 4, the device's last number and the number in sat.CFe must both be 5; a blind resend
// would give 6.
TEST_F(ZURoSATEmulador, LostRepliesEndInOneCFe)
{
    for (const std::string falha : {"perder nulo", "perder vazio", "perder cortado", "perder base64",
                                    "outra-sessao", "outra-sessao 1"}) {
        for (bool verificar : {false, true}) {
            SCOPED_TRACE(falha + (verificar ? " verificando" : ""));
            sat.ValidarNumeroSessaoResposta = verificar;
            // Empties the document so that the key of the previous round can't satisfy the checks
            // below.
            sat.CFe.Clear();
            const int antes = CFeEmitidos();
            Falha("EnviarDadosVenda " + falha);
            sat.EnviarDadosVenda(VendaTresItens());
            EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000) << sat.RespostaComando();
            EXPECT_EQ(CFeEmitidos(), antes + 1);
            EXPECT_TRUE(IsValidAccessKey(sat.CFe.infCFe.ID));
            EXPECT_EQ(sat.CFe.ide.nCFe, antes + 1);
            EXPECT_TRUE(fs::exists(PastaDoMes("Vendas") + "AD" + sat.CFe.infCFe.ID + ".xml"));
        }
    }
}

TEST_F(ZURoSATEmulador, UnansweredSessionIsSettledByTheNextSale)
{
    // Silences the sale and both consultations that could recover its reply. With a consultation
    // left working, the sale would be recovered within the same call, as in the test above. Each
    // fault is used up by one call, so the next attempt gets answers.
    const auto perderTudo = [this] {
        Falha("EnviarDadosVenda perder vazio");
        Falha("ConsultarNumeroSessao perder vazio");
        Falha("ConsultarUltimaSessaoFiscal perder vazio");
    };
    perderTudo();
    const int antes = CFeEmitidos();
    try {
        sat.EnviarDadosVenda(VendaTresItens());
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_EQ(std::string(e.what()), "Sem resposta do SAT para a sessão " +
                                             std::to_string(sat.SessaoVendaPendente()) +
                                             ": situação desconhecida");
    }
    // The device issued the document but the component can't know it: the count rose, the key is
    // empty, and the session number is kept so that a later call can settle it.
    EXPECT_NE(sat.SessaoVendaPendente(), 0);
    EXPECT_TRUE(sat.CFe.infCFe.ID.empty());
    EXPECT_EQ(CFeEmitidos(), antes + 1);

    // The same sale again: the device's document for it, not a second one.
    sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_EQ(CFeEmitidos(), antes + 1);
    EXPECT_EQ(sat.CFe.ide.nCFe, antes + 1);
    EXPECT_EQ(sat.SessaoVendaPendente(), 0);
    const std::string chave = sat.CFe.infCFe.ID;
    EXPECT_TRUE(fs::exists(PastaDoMes("Vendas") + "AD" + chave + ".xml"));

    // A consultation answered with another session's reply is no answer: its
    // document never reaches the sale.
    Falha("EnviarDadosVenda perder vazio");
    Falha("ConsultarNumeroSessao outra-sessao 1");
    Falha("ConsultarUltimaSessaoFiscal perder vazio");
    // Starts from an empty document, so a key found after the failure could have come only from
    // the other session's reply.
    sat.CFe.Clear();
    EXPECT_THROW(sat.EnviarDadosVenda(VendaTresItens()), EZURoSATErro);
    EXPECT_TRUE(sat.CFe.infCFe.ID.empty());
    // Repeating the sale fetches the document already issued for it, so the count stands at antes
    // + 2 after two sales and four calls.
    sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_EQ(sat.CFe.ide.nCFe, antes + 2);
    EXPECT_EQ(CFeEmitidos(), antes + 2);

    // Another sale while one is unresolved: refused, nothing sent.
    perderTudo();
    EXPECT_THROW(sat.EnviarDadosVenda(VendaTresItens()), EZURoSATErro);
    // Read before the next call, which settles the session and sets this back to 0.
    const int sessao = sat.SessaoVendaPendente();
    // A different payment makes this another sale, so the pending document can't be taken as its
    // result.
    const std::string outra = VendaTresItens("<MP><cMP>01</cMP><vMP>200.00</vMP></MP>");
    try {
        sat.EnviarDadosVenda(outra);
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        const std::string msg = e.what();
        // rfind with position 0 tests whether the message starts with this text; the key that
        // follows it is not compared.
        EXPECT_EQ(
            msg.rfind("A sessão " + std::to_string(sessao) + " já foi emitida pelo SAT com a chave ", 0), 0u)
            << msg;
    }
    // The third document is the pending one, so the refused sale added nothing. The refusal also
    // cleared the pending session, which is why sending the same sale again now succeeds as the
    // fourth.
    EXPECT_EQ(CFeEmitidos(), antes + 3);
    EXPECT_EQ(sat.SessaoVendaPendente(), 0);
    sat.EnviarDadosVenda(outra);
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);
    EXPECT_EQ(CFeEmitidos(), antes + 4);
}

// A refusal by the device is an ordinary return with its code in Resposta, not an exception. The
// key stays empty, and after all four codes the sales folder must still hold no file.
TEST_F(ZURoSATEmulador, RefusalsAreReportedWithNothingSaved)
{
    for (int codigoForcado : {6001, 6004, 6010, 6098}) {
        SCOPED_TRACE(codigoForcado);
        Falha("EnviarDadosVenda codigo " + std::to_string(codigoForcado));
        sat.EnviarDadosVenda(VendaTresItens());
        EXPECT_EQ(sat.Resposta.codigoDeRetorno, codigoForcado);
        EXPECT_TRUE(sat.CFe.infCFe.ID.empty());
    }
    EXPECT_TRUE(Arquivos("Vendas").empty());
}

TEST_F(ZURoSATEmulador, LogsHoldNoSecrets)
{
    sat.Rede.tipoInter = TTipoInterface::infWIFI;
    sat.Rede.SSID = "loja";
    sat.Rede.seg = TSegSemFio::segWPA2;
    sat.Rede.codigo = "chave-wifi-789";
    sat.ConfigurarInterfaceDeRede();
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 12000) << sat.RespostaComando();
    sat.TrocarCodigoDeAtivacao("", 1, "codigo-novo-456");
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 18000) << sat.RespostaComando();
    // Changed only after the device accepted the new code: the exchange itself needs the old one,
    // and the sale below needs the new one.
    codigo = "codigo-novo-456";
    sat.EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 6000);

    const std::string logSAT = LerTexto(FPasta / "sat.log");
    const std::string logDispositivo = LerTexto(FEstado / "log.txt");
    // Proves that the call was logged with its secret masked. Without this check, an empty log
    // would pass the search below.
    EXPECT_NE(logSAT.find("TrocarCodigoDeAtivacao(, 1, **** )"), std::string::npos);
    for (const std::string& log : {logSAT, logDispositivo})
        for (const char* segredo : {"codigo-123", "codigo-novo-456", "chave-wifi-789"})
            EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
}

TEST_F(ZURoSATEmulador, DeveloperCommandRunsTheCommands)
{
    const std::string comando = std::string(SAT_CHECK) + " --lib " + SAT_EMULADOR + " --codigo " + codigo +
                                " --pasta " + (FPasta / "check").string() + " ";
    // Runs the command in a process of its own and returns all it printed, with standard error
    // merged in so that messages are found on either stream. If the process can't be started the
    // result is empty and the caller's text search fails.
    const auto rodar = [&](const std::string& args) {
        std::string saida;
        if (FILE* p = ::popen((comando + args + " 2>&1").c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
                saida.append(buf, n);
            ::pclose(p);
        }
        return saida;
    };
    EXPECT_NE(rodar("status").find("Codigo: 10000 - Resposta com Sucesso."), std::string::npos);
    const std::string venda = (FPasta / "venda.xml").string();
    GravarTexto(venda, VendaTresItens());
    const std::string saida = rodar("venda " + venda);
    ASSERT_NE(saida.find("Codigo: 6000 - Emitido com sucesso"), std::string::npos) << saida;
    const std::size_t p = saida.find("Chave: ");
    ASSERT_NE(p, std::string::npos);
    // Skips the 7 characters of "Chave: " and takes the 44 digits of the key.
    const std::string chave = saida.substr(p + 7, 44);
    EXPECT_TRUE(IsValidAccessKey(chave)) << saida;
    std::string emitido;
    // Searched by file name at any depth, so the test doesn't depend on how the command divides
    // its folders.
    for (const auto& e : fs::recursive_directory_iterator(FPasta / "check" / "Vendas"))
        if (e.path().filename() == "AD" + chave + ".xml")
            emitido = e.path().string();
    ASSERT_FALSE(emitido.empty());
    EXPECT_NE(rodar("cancelar " + emitido).find("Codigo: 7000 - Cupom cancelado com sucesso"),
              std::string::npos);
    EXPECT_NE(rodar("sessao 0").find("Codigo: 11003"), std::string::npos);
    EXPECT_NE(rodar("").find("uso: sat-check"), std::string::npos);
}

TEST_F(ZURoSATEmulador, IssuedCFeGoesByMail)
{
    // Given as HTML; the message must also carry a plain text version, "Segue o seu CF-e.", which
    // is looked for below.
    platform::TStringList mensagem{"<p>Segue o seu <b>CF-e</b>.</p>"};
    try {
        sat.EnviarEmail("cliente@teste.com.br", "CF-e", &mensagem);
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Componente ZURoMail não associado");
    }
    sat.EnviarDadosVenda(VendaTresItens());
    ASSERT_EQ(sat.Resposta.codigoDeRetorno, 6000);

    mailtest::SmtpServer servidor;
    // Held by pointer so that the test can destroy it before sat does its last check.
    auto mail = std::make_unique<TZURoMail>();
    mail->SetHost("127.0.0.1");
    mail->SetPort(servidor.portText());
    mail->SetFrom("loja@teste.com.br");
    sat.SetMAIL(mail.get());
    platform::TStringList copia{"gerente@teste.com.br"};
    sat.EnviarEmail("cliente@teste.com.br", "Seu CF-e", &mensagem, &copia);

    const mailtest::ReceivedMessage m = servidor.message(1);
    EXPECT_NE(m.envelope.find("RCPT TO:<cliente@teste.com.br>"), std::string::npos);
    EXPECT_NE(m.envelope.find("RCPT TO:<gerente@teste.com.br>"), std::string::npos);
    EXPECT_EQ(m.header("Subject"), "Seu CF-e");
    EXPECT_NE(m.structure.find("filename=AD" + sat.CFe.infCFe.ID + ".xml"), std::string::npos) << m.structure;
    bool anexo = false, alternativo = false;
    // The position of the parts is not fixed here: the first four are tried, and the attached XML
    // and the plain text may each be any of them.
    for (int i = 1; i <= 4; ++i) {
        anexo = anexo || m.part(i) == sat.CFe.XMLOriginal();
        alternativo = alternativo || m.part(i).rfind("Segue o seu CF-e.", 0) == 0;
    }
    EXPECT_TRUE(anexo);
    EXPECT_TRUE(alternativo);

    // The component doesn't own the mailer. Its link must become null when the mailer is
    // destroyed, or a later send would use a dead object.
    mail.reset();
    EXPECT_EQ(sat.MAIL(), nullptr);
}

TEST_F(ZURoSATEmulador, SchemaValidationOfASale)
{
    // Starts with old text to show that the error is cleared even when the call ends in an
    // exception.
    std::string erro = "antigo";
    try {
        sat.ValidarDadosVenda(VendaTresItens(), erro);
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Config.ArqSchema não informado");
    }
    EXPECT_EQ(erro, "");
    sat.Config.ArqSchema = (FPasta / "venda.xsd").string();
    // A blank sale throws, while a sale that breaks the schema returns false and fills erro.
    EXPECT_THROW(sat.ValidarDadosVenda("  ", erro), EZURoSATErro);

    // A small schema of the sale's outline, checked by libxml2.
    GravarTexto(sat.Config.ArqSchema,
                R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
  <xs:element name="CFe"><xs:complexType><xs:sequence>
    <xs:element name="infCFe"><xs:complexType>
      <xs:sequence><xs:any processContents="skip" minOccurs="1" maxOccurs="unbounded"/></xs:sequence>
      <xs:attribute name="versaoDadosEnt" type="xs:decimal" use="required"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)");
    sat.Config.SetXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(sat.SSL.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_TRUE(sat.ValidarDadosVenda(VendaTresItens(), erro)) << erro;
    EXPECT_EQ(erro, "");
    // This sale lacks the one attribute the schema requires, so the error text has to name it.
    EXPECT_FALSE(sat.ValidarDadosVenda("<CFe><infCFe><ide/></infCFe></CFe>", erro));
    EXPECT_NE(erro.find("versaoDadosEnt"), std::string::npos) << erro;
    // Validation sends nothing to the device.
    EXPECT_EQ(sat.Resposta.codigoDeRetorno, 13000);
}

} // namespace
