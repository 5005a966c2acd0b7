// The SOAP transports through the security facade, against the test HTTPS
// server: client certificates, the request's headers, the failures each with
// its own message, the threaded send and the PFX download.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "KitCertificados.h"
#include "ZURoDFeException.h"
#include "ZURoDFeHttp.h"
#include "ZURoDFeSSL.h"
#include "ZURoHttpTestServer.h"

namespace
{

using namespace std::chrono;
namespace fs = std::filesystem;

struct Transporte {
    TSSLHttpLib lib;
    const char* nome;
    const char* userAgent;
    bool hostComPorta;
};

// The tests that loop over this table run once per row. The userAgent text is compared whole with
// the header the server received, so changing a transport's agent string means changing it here
// too.
const Transporte kTransportes[] = {
    {TSSLHttpLib::httpWinHttp, "WinHttp", "WinHTTP ZURo/1.0", true},
    {TSSLHttpLib::httpWinINet, "WinINet", "WinINet ZURo/1.0", true},
    {TSSLHttpLib::httpIndy, "Indy", "ZURo SOAP/1.0", true},
    {TSSLHttpLib::httpOpenSSL, "OpenSSL", "Synapse OpenSSL ZURo/1.0", false},
};

// Gives a facade that trusts the kit's CA and holds the e-CNPJ PFX, with nothing sent yet, so a
// test can still change the time-out, the TLS version or the certificate checks. The unique_ptr
// lets a test destroy it at a chosen moment.
std::unique_ptr<TDFeSSL> Facade(TSSLHttpLib lib, TSSLCryptLib crypt = TSSLCryptLib::cryOpenSSL)
{
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(crypt);
    ssl->SetSSLHttpLib(lib);
    ssl->SetCABundle(kitcertificados::Arquivo("ca.pem"));
    ssl->SetArquivoPFX(kitcertificados::Arquivo("ecnpj.pfx"));
    ssl->SetSenha(kitcertificados::kSenha);
    return ssl;
}

// Turns a failure into text the tests can search. When f returns normally the result is "(no
// error)", which holds none of the expected fragments, so a send that wrongly succeeds fails the
// checks. Exceptions of other types pass through and fail the test.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZURoDFeException& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(DFeHttp, EveryTransportPresentsTheCertificateAndSendsTheSoapHeaders)
{
    httptest::Servidor srv;
    const std::string host = "127.0.0.1:" + std::to_string(srv.porta());
    for (const Transporte& t : kTransportes)
        for (TSSLCryptLib crypt : {TSSLCryptLib::cryOpenSSL, TSSLCryptLib::cryWinCrypt}) {
            SCOPED_TRACE(std::string(t.nome) + (crypt == TSSLCryptLib::cryOpenSSL ? " OpenSSL" : " WinCrypt"));
            auto ssl = Facade(t.lib, crypt);
            // The accented letters are there for the body check below: a transport that re-encoded
            // the text would echo different bytes.
            const std::string eco = ssl->Enviar("<env>ação</env>", srv.url("/echo"), "urn:Autorizar");
            EXPECT_EQ(ssl->HTTPResultCode(), 200);
            EXPECT_NE(httptest::linhaEco(eco, "SUBJECT").find("commonName=EMPRESA TESTE LTDA:11222333000181"),
                      std::string::npos);
            EXPECT_EQ(httptest::linhaEco(eco, "METHOD"), "POST");
            // The helper's result is compared with a vector of exactly one value, so a header sent
            // twice fails as surely as a wrong or absent one. The same holds for the three header
            // checks that follow.
            EXPECT_EQ(httptest::cabecalhosEco(eco, "Content-Type"),
                      std::vector<std::string>{"application/soap+xml; charset=utf-8"});
            EXPECT_EQ(httptest::cabecalhosEco(eco, "SOAPAction"), std::vector<std::string>{"\"urn:Autorizar\""});
            EXPECT_EQ(httptest::cabecalhosEco(eco, "Host"),
                      std::vector<std::string>{t.hostComPorta ? host : "127.0.0.1"});
            EXPECT_EQ(httptest::cabecalhosEco(eco, "User-Agent"), std::vector<std::string>{t.userAgent});
            EXPECT_EQ(httptest::corpoEco(eco), "<env>ação</env>");

            // Without the certificate the server refuses the connection.
            ssl->SetUseCertificateHTTP(false);
            // The same facade has just sent with the certificate, so this also shows that the new
            // setting takes effect after a successful send. HTTP status 0 in the message means no
            // answer was received.
            const std::string erro = Erro([&] { ssl->Enviar("<env/>", srv.url("/echo"), "urn:Autorizar"); });
            EXPECT_EQ(erro.rfind("Erro Interno: ", 0), 0u) << erro;
            EXPECT_NE(erro.find("Erro HTTP: 0\r\n"), std::string::npos) << erro;
        }
    // Looked up once after the loops: it proves the refusals happened in the TLS handshake at the
    // server, not only that the client reported some error.
    EXPECT_NE(srv.log().find("handshake failed"), std::string::npos);
}

TEST(DFeHttp, EachFailureHasItsOwnMessage)
{
    // The three servers live for the whole test and differ in the certificate they present. Only
    // bom is expected to pass the client's checks, so the slow and status 500 cases fail for their
    // own reason.
    httptest::Servidor bom, outraCA({.certificado = "outra-ac"}), nomeErrado({.certificado = "nome-errado"});
    int portaFechada;
    {
        // Starts a server just to learn a port number. Its destructor runs at the end of this
        // block, leaving a port where nothing is listening for the "closed port" case.
        httptest::Servidor temporario({.tls = false});
        portaFechada = temporario.porta();
    }
    const std::string fechada = "https://127.0.0.1:" + std::to_string(portaFechada) + "/echo";
    struct Caso {
        const char* nome;
        std::string url;
        // What the Windows-like engines say, and what libcurl says (OpenSSL transport).
        const char* engine;
        const char* curl;
    };
    // Another CA and a wrong name share curl's code 60, so their messages must differ somewhere
    // else to pass the distinctness check at the end. The empty engine text of the last row
    // matches any message, because that case has its own checks.
    const Caso casos[] = {
        {"another CA", outraCA.url("/echo"), "Erro: 12045 - Certificado raiz não é confiável", "Erro Interno: 60\r\n"},
        {"wrong name", nomeErrado.url("/echo"), "Erro: 12175 - Um ou mais erros foram encontrados",
         "Erro Interno: 60\r\n"},
        {"closed port", fechada, "Erro: 12029 - Conexão com o Servidor falhou", "Erro Interno: 7\r\n"},
        {"slow answer", bom.url("/delay?ms=4000"), "Erro: 12002 - TimeOut de Requisição", "Erro Interno: 28\r\n"},
        {"status 500", bom.url("/status?code=500&body=falha%20no%20servidor"), "", "Erro Interno: 0\r\n"},
    };
    for (const Transporte& t : kTransportes) {
        std::set<std::string> mensagens;
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(t.nome) + ": " + c.nome);
            auto ssl = Facade(t.lib);
            // One second against an answer delayed by four: the slow case has to end by time-out.
            ssl->SetTimeOut(1000);
            const auto inicio = steady_clock::now();
            const std::string erro = Erro([&] { ssl->Enviar("<env/>", c.url, "urn:x"); });
            const auto ms = duration_cast<milliseconds>(steady_clock::now() - inicio).count();
            // Applies to every case, not just the slow one. The limit lies well below the 4000 ms
            // delay, so a transport that waited for the answer would fail here.
            EXPECT_LT(ms, 2500);
            EXPECT_EQ(erro.rfind("Erro Interno: ", 0), 0u) << erro;
            EXPECT_NE(erro.find("\r\nURL: " + c.url + "\r\n"), std::string::npos) << erro;
            // The other two transports have no Windows-like text to match: OpenSSL is held to the
            // curl prefix below, and Indy to the common prefix, the address and the distinctness
            // check.
            if (t.lib == TSSLHttpLib::httpWinHttp || t.lib == TSSLHttpLib::httpWinINet) {
                EXPECT_NE(erro.find(c.engine), std::string::npos) << erro;
            }
            if (t.lib == TSSLHttpLib::httpOpenSSL) {
                EXPECT_EQ(erro.rfind(c.curl, 0), 0u) << erro;
            }
            if (std::string(c.nome) == "status 500") {
                // The internal code is 0 because the exchange itself worked and only the HTTP
                // status reports the failure. The server's body follows the address in the
                // message, with the %20 of the query decoded.
                EXPECT_EQ(erro.rfind("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: " + c.url + "\r\n", 0), 0u) << erro;
                EXPECT_NE(erro.find("\r\nfalha no servidor"), std::string::npos) << erro;
            }
            if (std::string(c.nome) == "slow answer") {
                // Guards against a failure that comes at once for some other reason. The 100 ms of
                // slack below the time-out allows for timer rounding.
                EXPECT_GE(ms, 900);
            }
            // Removes the address before comparing, since each case has its own and the messages
            // would differ by that alone. "Erro Interno: 7", "Erro HTTP: 0", "URL: ..." and a
            // reason are stored as the two codes followed by the reason.
            mensagens.insert(erro.substr(0, erro.find("URL: ")) + erro.substr(erro.find("\r\n", erro.find("URL: "))));
        }
        EXPECT_EQ(mensagens.size(), std::size(casos)) << t.nome;
    }
}

// Uses the certificate that makes the "another CA" case fail above. The SUBJECT line in the echo
// shows that the client certificate is still presented when the server's errors are ignored.
TEST(DFeHttp, ServerCertificateErrorsAreToleratedOnlyWhenAsked)
{
    httptest::Servidor outraCA({.certificado = "outra-ac"});
    for (const Transporte& t : kTransportes) {
        SCOPED_TRACE(t.nome);
        auto ssl = Facade(t.lib);
        ssl->SetIgnorarErrosCertificadoServidor(true);
        EXPECT_NE(ssl->Enviar("<env/>", outraCA.url("/echo"), "urn:x").find("SUBJECT "), std::string::npos);
    }
}

TEST(DFeHttp, ThreadedSendGivesUpAfterTheTimeOutAndDropsTheConnection)
{
    for (const Transporte& t : kTransportes) {
        SCOPED_TRACE(t.nome);
        // A new server for each transport, so the "dropped" entry awaited at the end can only come
        // from this transport's request.
        httptest::Servidor srv;
        auto ssl = Facade(t.lib);
        ssl->SetTimeOut(1000);
        ssl->SetTimeOutPorThread(true);
        const auto inicio = steady_clock::now();
        const std::string erro = Erro([&] { ssl->Enviar("<env/>", srv.url("/delay?ms=5000"), "urn:x"); });
        const auto ms = duration_cast<milliseconds>(steady_clock::now() - inicio).count();
        // Two limits race here: the wait for the thread, and whatever error the send itself raises
        // inside it. Either message is accepted, the second only at the very start of the text.
        EXPECT_TRUE(erro.find("Timeout - Não foi possível obter a resposta do servidor") != std::string::npos ||
                    erro.find("Erro na thread de envio: ") == 0)
            << erro;
        EXPECT_GE(ms, 900);
        EXPECT_LT(ms, 2000);
        // The facade goes at once, the abandoned request still running.
        ssl.reset();
        // Giving up happens at about 1 s and this waits up to 3 s more, so the entry must normally
        // appear before the 5 s delay is over. The connection is therefore cut, not left to
        // finish.
        EXPECT_TRUE(srv.esperarLog("dropped /delay", seconds(3))) << srv.log();
    }
}

TEST(DFeHttp, TlsVersionsTheLibraryCannotUseAreRefused)
{
    httptest::Servidor srv;
    auto ssl = Facade(TSSLHttpLib::httpOpenSSL);
    ssl->SetSSLType(TSSLType::LT_SSLv3);
    const std::string erro = Erro([&] { ssl->Enviar("<env/>", srv.url("/echo"), "urn:x"); });
    EXPECT_NE(erro.find(", não suporta LT_SSLv3"), std::string::npos) << erro;
    EXPECT_NE(erro.find("OpenSSL 3"), std::string::npos) << erro;
    // The refusal comes before any request goes out. This must be checked before the WinHttp part,
    // whose successful sends put a POST in the log of the same server.
    EXPECT_EQ(srv.log().find("POST"), std::string::npos);

    auto win = Facade(TSSLHttpLib::httpWinHttp);
    win->SetSSLType(TSSLType::LT_SSLv2);
    EXPECT_NE(Erro([&] { win->Enviar("<env/>", srv.url("/echo"), "urn:x"); }).find("Falha ajustando SSL. "),
              std::string::npos);
    // TLS 1.3 and "all" reach the server.
    for (TSSLType v : {TSSLType::LT_TLSv1_3, TSSLType::LT_all}) {
        // The same facade was refused with SSLv2 just above, so a changed version must take effect
        // after a failed send.
        win->SetSSLType(v);
        EXPECT_NO_THROW(win->Enviar("<env/>", srv.url("/echo"), "urn:x"));
    }
}

TEST(DFeHttp, PfxIsDownloadedCachedAndNoTemporaryFileIsLeft)
{
    const fs::path pasta = httptest::pastaTemporaria("zurohttp-pfx-");
    // The folder "sub" is not created here; the download has to create it.
    const std::string cache = (pasta / "sub" / "cache.pfx").string();
    // The download must work without a client certificate, because the certificate is the very
    // thing being fetched. The SOAP server keeps the default and demands one.
    httptest::Servidor pfx({.exigirCliente = false, .pfx = kitcertificados::Arquivo("ecnpj.pfx")});
    httptest::Servidor soap;

    // Every send and the download run with an empty temporary folder of their own.
    const fs::path tmp = httptest::pastaTemporaria("zurohttp-tmpdir-");
    const char* antigo = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned. Afterwards antigo
    // serves only to tell a variable that was unset from one that was set but empty.
    const std::string tmpAntigo = antigo ? antigo : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    for (const Transporte& t : kTransportes) {
        SCOPED_TRACE(t.nome);
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLHttpLib(t.lib);
        ssl.SetCABundle(kitcertificados::Arquivo("ca.pem"));
        ssl.SetURLPFX(pfx.url("/pfx"));
        ssl.SetArquivoPFX(cache);
        ssl.SetSenha(kitcertificados::kSenha);
        // No explicit load: asking for the CNPJ is what triggers the download on the first pass
        // and the reading of the cache on later ones.
        EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
        EXPECT_EQ(httptest::lerArquivo(cache), kitcertificados::Ler("ecnpj.pfx"));
        const std::string eco = ssl.Enviar("<env/>", soap.url("/echo"), "urn:x");
        EXPECT_NE(httptest::linhaEco(eco, "SUBJECT").find("11222333000181"), std::string::npos);
    }
    // Each facade was destroyed at the end of its loop pass, so files removed by a destructor do
    // not count as left behind.
    const bool vazio = fs::is_empty(tmp);
    if (antigo)
        setenv("TMPDIR", tmpAntigo.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(vazio);

    // Downloaded once; the other facades found the cache.
    const std::string log = pfx.log();
    size_t n = 0;
    // The newline in the pattern keeps longer paths that begin with /pfx out of the count.
    for (size_t p = log.find("GET /pfx\n"); p != std::string::npos; p = log.find("GET /pfx\n", p + 1))
        ++n;
    EXPECT_EQ(n, 1u) << log;
    fs::remove_all(tmp);
    fs::remove_all(pasta);
}

TEST(DFeHttp, CheckCommandSendsAFile)
{
    httptest::Servidor srv;
    const fs::path pasta = httptest::pastaTemporaria("zurohttp-check-");
    const std::string arquivo = (pasta / "env.xml").string();
    kitcertificados::Executar("printf '<env/>' > '" + arquivo + "'");
    const std::string comando = "DFE_CA='" + kitcertificados::Arquivo("ca.pem") + "' PFX_ARQUIVO='" +
                                kitcertificados::Arquivo("ecnpj.pfx") + "' PFX_SENHA=1234 SOAP_ACTION=urn:x '" +
                                std::string(PDV_BINARY_DIR) + "/bin/dfe-check' send ";
    // The echo address goes to the shell unquoted. The /status address further down contains ? and
    // &, and without its quotes the shell would end the command at the &.
    std::string saida = kitcertificados::Executar(comando + srv.url("/echo") + " '" + arquivo + "'");
    EXPECT_EQ(saida.rfind("HTTP 200\nMETHOD POST\n", 0), 0u) << saida;
    EXPECT_NE(saida.find("HEADER SOAPAction: \"urn:x\""), std::string::npos) << saida;
    EXPECT_NE(saida.find("\n--\n<env/>\n"), std::string::npos) << saida;
    // The status is printed, whatever it is.
    saida = kitcertificados::Executar(comando + "'" + srv.url("/status?code=404&body=nada") + "' '" + arquivo + "'");
    EXPECT_EQ(saida, "HTTP 404\nnada\n");
    fs::remove_all(pasta);
}

} // namespace
