// The Windows-like request engines against the test server: host line,
// redirections, time-outs, blocks of the answer, the trace, the content type
// and an abort from another thread.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "ZURoHttpTestServer.h"
#include "ZURoWinReqResp.h"

namespace
{

using namespace std::chrono;

std::string Executar(TZURoWinReqResp& e)
{
    std::ostringstream r;
    e.Execute(r);
    return r.str();
}

std::string Erro(TZURoWinReqResp& e)
{
    try {
        Executar(e);
    } catch (const EZURoWinReqResp& x) {
        return x.what();
    }
    return "(no error)";
}

std::string Codificar(const std::string& s)
{
    std::string r;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%%%02X", c);
        r += b;
    }
    return r;
}

TEST(WinReqResp, UrlPartsAndHostLine)
{
    TZURoWinHTTPReqResp e;
    e.SetURL("https://exemplo.invalido/ws/Servico.asmx?wsdl");
    EXPECT_EQ(e.Prot(), "https");
    EXPECT_EQ(e.Host(), "exemplo.invalido");
    EXPECT_EQ(e.Port(), "443");
    EXPECT_EQ(e.URI(), "/ws/Servico.asmx?wsdl");
    EXPECT_EQ(e.PortNumber(), 443);

    // The trace shows the headers of a request that cannot reach its host.
    const std::filesystem::path pasta = httptest::pastaTemporaria("zurohttp-trace-");
    e.LogFile = (pasta / "trace.log").string();
    e.MimeType = "text/xml";
    e.SOAPAction = "urn:a\"b";
    const std::string erro = Erro(e);
    EXPECT_EQ(erro, "Falha Enviando a Requisição. Erro: 12007 - O nome do servidor não pode ser resolvido");
    EXPECT_EQ(e.InternalErrorCode(), 12007);
    const std::string trace = httptest::lerArquivo(e.LogFile);
    EXPECT_NE(trace.find("Host: exemplo.invalido\r\nContent-Type: text/xml; charset=utf-8\r\nAccept-Charset: "
                         "utf-8\r\nSOAPAction: \"urn:a\"\"b\"\r\n"),
              std::string::npos)
        << trace;
    std::filesystem::remove_all(pasta);

    httptest::Servidor srv({.tls = false});
    e.SetURL(srv.url("/echo"));
    e.SOAPAction.clear();
    e.LogFile.clear();
    const std::string eco = Executar(e);
    EXPECT_EQ(httptest::cabecalhosEco(eco, "Host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(srv.porta())});
    EXPECT_EQ(e.HttpResultCode(), 200);
}

TEST(WinReqResp, ContentTypeCarriesOneCharset)
{
    httptest::Servidor srv({.tls = false});
    TZURoWinINetReqResp e;
    e.SetURL(srv.url("/echo"));
    const std::pair<const char*, const char*> casos[] = {
        {"application/soap+xml; charset=utf-8", "application/soap+xml; charset=utf-8"},
        {"text/xml; Charset=ISO-8859-1", "text/xml; Charset=ISO-8859-1"},
        {"text/xml", "text/xml; charset=utf-8"},
    };
    for (const auto& [mime, esperado] : casos) {
        e.Clear();
        e.MimeType = mime;
        std::ostringstream r;
        e.Execute("<a/>", r);
        EXPECT_EQ(httptest::cabecalhosEco(r.str(), "Content-Type"), std::vector<std::string>{esperado});
    }
}

TEST(WinReqResp, Redirections)
{
    httptest::Servidor srv({.tls = false}), outro({.tls = false});
    struct Caso {
        std::string caminho;
        const char* metodo;
        std::string metodoFinal;
        std::string caminhoFinal;
        bool corpo;
    };
    const Caso casos[] = {
        // POST after 302 becomes a GET without the body; "; x=1" is cut off
        // and the relative name resolves against the current folder.
        {"/redirect?code=302&to=" + Codificar("echo; x=1"), "POST", "GET", "/echo", false},
        {"/redirect?code=301&to=/echo", "PUT", "PUT", "/echo", false},
        {"/redirect?code=303&to=/echo", "PUT", "GET", "/echo", false},
        {"/redirect?code=307&to=/echo", "POST", "POST", "/echo", true},
        {"/redirect?code=308&to=echo", "POST", "POST", "/echo", true},
        {"/chain?n=10", "GET", "GET", "/echo", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        TZURoWinHTTPReqResp e;
        e.SetURL(srv.url(c.caminho));
        e.SetMethod(c.metodo);
        e.Data = "corpo";
        const std::string eco = Executar(e);
        EXPECT_EQ(e.HttpResultCode(), 200);
        EXPECT_EQ(httptest::linhaEco(eco, "METHOD"), c.metodoFinal);
        EXPECT_EQ(httptest::linhaEco(eco, "PATH").substr(0, 5), c.caminhoFinal);
        EXPECT_EQ(httptest::corpoEco(eco), c.corpo ? "corpo" : "");
    }

    // After 10 redirections the 30x answer comes back as it is.
    TZURoWinHTTPReqResp e;
    e.SetURL(srv.url("/chain?n=11"));
    Executar(e);
    EXPECT_EQ(e.HttpResultCode(), 302);
    EXPECT_EQ(e.Redirections(), 10);

    // Another instance (another port) is reached.
    e.Clear();
    e.SetURL(srv.url("/redirect?code=302&to=" + Codificar(outro.url("/echo"))));
    const std::string eco = Executar(e);
    EXPECT_EQ(httptest::cabecalhosEco(eco, "Host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(outro.porta())});
    EXPECT_EQ(e.URL(), outro.url("/echo"));
}

TEST(WinReqResp, AnswerInBlocksAndTrace)
{
    httptest::Servidor srv({.tls = false});
    const std::filesystem::path pasta = httptest::pastaTemporaria("zurohttp-trace-");
    TZURoWinHTTPReqResp e;
    e.LogFile = (pasta / "trace.log").string();
    for (int n : {0, 40000}) {
        e.SetURL(srv.url("/size?n=" + std::to_string(n)));
        const std::string r = Executar(e);
        ASSERT_EQ(r.size(), static_cast<size_t>(n));
        if (n) {
            EXPECT_EQ(r.substr(32760, 10), "0123456789");
        }
    }
    e.SetURL(srv.url("/redirect?code=302&to=echo"));
    Executar(e);
    const std::string trace = httptest::lerArquivo(e.LogFile);
    for (const char* linha : {"OpenSession, URL: ", "OpenConnection, Port: ", "OpenRequest, Method: GET, URI: /size?n=40000, UseSSL: False",
                              "  ReadData, BufferSize: 32768", "  BytesRead: 32768", "  BytesRead: 7232",
                              "  BytesRead: 0", "  Response Data: 40000 bytes", "AdjustForRedirection - 1",
                              "  Location: echo", "  SetConnectionTimeOut 10000", "  SetProxyUser, User: "})
        EXPECT_NE(trace.find(linha), std::string::npos) << linha;
    // Each line: time stamp "hh:nn:ss:zzz - ".
    EXPECT_EQ(trace.substr(2, 1) + trace.substr(5, 1) + trace.substr(8, 1) + trace.substr(12, 3), "::: - ");
    std::filesystem::remove_all(pasta);
}

TEST(WinReqResp, TimeOutsAndAbort)
{
    httptest::Servidor srv({.tls = false});
    TZURoWinHTTPReqResp e;
    e.SetURL(srv.url("/delay?ms=1500"));
    e.TimeOut = 500;
    auto inicio = steady_clock::now();
    EXPECT_EQ(Erro(e), "Falha Enviando a Requisição. Erro: 12002 - TimeOut de Requisição");
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - inicio).count(), 1400);
    // 0: no time-out of ours.
    e.Clear();
    e.TimeOut = 0;
    EXPECT_EQ(Executar(e), "ok");

    e.Clear();
    e.SetURL(srv.url("/delay?ms=5000"));
    inicio = steady_clock::now();
    std::thread t([&] {
        std::this_thread::sleep_for(milliseconds(300));
        e.Abortar();
    });
    EXPECT_EQ(Erro(e), "Conexão foi abortada");
    t.join();
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - inicio).count(), 1500);
    EXPECT_TRUE(srv.esperarLog("dropped /delay"));
}

TEST(WinReqResp, ProxyAndItsUser)
{
    // The test server answers a proxy request for a plain-HTTP address itself.
    httptest::Servidor proxy({.tls = false});
    const std::pair<const char*, std::vector<std::string>> casos[] = {
        {"   ", {}},
        {"joao", {"Basic am9hbzpzZWdyZWRv"}},
    };
    for (const auto& [usuario, autorizacao] : casos) {
        TZURoWinHTTPReqResp e;
        e.ProxyHost = "127.0.0.1";
        e.ProxyPort = std::to_string(proxy.porta());
        e.ProxyUser = usuario;
        e.ProxyPass = "segredo";
        e.SetURL("http://destino.invalido/echo");
        const std::string eco = Executar(e);
        EXPECT_EQ(httptest::linhaEco(eco, "PATH"), "http://destino.invalido/echo");
        EXPECT_EQ(httptest::cabecalhosEco(eco, "Proxy-Authorization"), autorizacao) << usuario;
    }
}

TEST(WinReqResp, ErrorTexts)
{
    TZURoWinHTTPReqResp e;
    EXPECT_EQ(e.GetWinInetError(12002), "Erro: 12002 - TimeOut de Requisição");
    EXPECT_EQ(e.GetWinInetError(12185).substr(0, 60), "Erro: 12185 - O contexto para o certificado de cliente SSL n");
    EXPECT_EQ(e.GetWinInetError(0), "");

    // A certificate without its private key is refused before sending.
    httptest::Servidor srv;
    const std::filesystem::path pasta = httptest::pastaTemporaria("zurohttp-der-");
    const std::string der = (pasta / "ecnpj.der").string();
    kitcertificados::Executar("openssl x509 -in " + kitcertificados::Arquivo("ecnpj.pem") + " -outform DER -out " + der);
    e.SetURL(srv.url("/echo"));
    e.CABundle = kitcertificados::Arquivo("ca.pem");
    e.CertContext = platform::CertCreateCertificateContext(httptest::lerArquivo(der));
    ASSERT_TRUE(e.CertContext);
    EXPECT_EQ(Erro(e).substr(0, 73), "Falha ajustando certificado na Conexão. Erro: 12185 - O contexto para o ");
    EXPECT_EQ(srv.log().find("POST"), std::string::npos);
    std::filesystem::remove_all(pasta);
}

} // namespace
