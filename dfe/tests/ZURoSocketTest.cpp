// The small HTTP client (util's TZURoHTTP) against the test server: redirects,
// decoding, the error text, the proxy of the environment and the busy cursor.

#include <gtest/gtest.h>

#include <cstdlib>

#include "ZURoHttpTestServer.h"
#include "ZURoSocket.h"

namespace
{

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

std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZURoHTTPError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ZURoHTTP, UrlRoutines)
{
    const std::pair<const char*, bool> absolutas[] = {
        {"HTTPS://a/b", true}, {"http://a", true}, {"ftp://a", true}, {"//a/b", true}, {"www.a.com/b", true},
        {"/b", false},         {"b/c", false},     {"httpx://a", false},
    };
    for (const auto& [texto, esperado] : absolutas)
        EXPECT_EQ(IsAbsoluteURL(texto), esperado) << texto;
    EXPECT_EQ(URLFolder("https://a/b/c.php?x=1"), "https://a/b/");
    EXPECT_EQ(URLFolder("semBarra"), "");

    TZURoHTTP http;
    EXPECT_EQ(http.AjustaParam("  São Paulo/SP & ç "), "S%E3o%20Paulo%2FSP%20%26%20%E7");
    EXPECT_EQ(http.AjustaParam("   "), "");
}

TEST(ZURoHTTP, RedirectsFollowTheirRules)
{
    httptest::Servidor srv({.tls = false});
    TZURoHTTP http;

    // POST answered by 302: a GET of the resolved location, "; x=1" cut off, no body.
    http.HTTPPost(srv.url("/redirect?code=302&to=" + Codificar("echo; x=1")), "dados");
    std::string eco = http.RespHTTP().Text();
    EXPECT_EQ(httptest::linhaEco(eco, "METHOD"), "GET");
    EXPECT_EQ(httptest::linhaEco(eco, "PATH"), "/echo");
    EXPECT_EQ(httptest::linhaEco(eco, "BODY"), "0");
    EXPECT_EQ(http.URL(), srv.url("/echo"));
    EXPECT_EQ(httptest::cabecalhosEco(eco, "Accept-Charset"), std::vector<std::string>{"utf-8;q=*;q=0.7"});

    // 307 repeats the POST with its body.
    http.HTTPPost(srv.url("/redirect?code=307&to=/echo"), "dados");
    eco = http.RespHTTP().Text();
    EXPECT_EQ(httptest::linhaEco(eco, "METHOD"), "POST");
    EXPECT_EQ(httptest::linhaEco(eco, "BODY"), "5");

    // 11 redirects are followed; the 12th answer raises.
    EXPECT_NO_THROW(http.HTTPGet(srv.url("/chain?n=11")));
    const std::string erro = Erro([&] { http.HTTPGet(srv.url("/chain?n=12")); });
    EXPECT_EQ(erro.rfind("Erro HTTP: 302 Found\r\nSocket Error: 0 \r\nURL: " + srv.url("/chain?n=12") + "\r\n", 0), 0u)
        << erro;
}

TEST(ZURoHTTP, AnswerDecoding)
{
    httptest::Servidor srv({.tls = false});
    const std::string html = "<html><head><meta charset=\"utf-8\"></head><body>ação</body></html>";
    struct Caso {
        const char* tipo;
        bool utf8;
    };
    for (const Caso& c : {Caso{"text/html", true}, Caso{"text/plain", false}, Caso{"text/plain; charset=UTF-8", true}}) {
        TZURoHTTP http;
        http.HTTPGet(srv.url("/content?type=" + Codificar(c.tipo) + "&body=" + Codificar(html)));
        EXPECT_EQ(http.RespHTTP().Text().find(c.utf8 ? "ação" : "aÃ§Ã£o") != std::string::npos, true) << c.tipo;
    }
    TZURoHTTP http;
    http.ParseText = true;
    http.HTTPGet(srv.url("/content?type=text/plain&body=" + Codificar("&lt;a&gt; &amp;")));
    EXPECT_EQ(http.RespHTTP()[0], "<a> &");
}

TEST(ZURoHTTP, FailuresRaiseWithTheAnswerCut)
{
    httptest::Servidor srv({.tls = false});
    TZURoHTTP http;
    const std::string corpo(3000, 'x');
    std::string erro = Erro([&] { http.HTTPGet(srv.url("/status?code=404&body=" + corpo)); });
    const std::string cabeca = "Erro HTTP: 404 Not Found\r\nSocket Error: 0 \r\nURL: " +
                               srv.url("/status?code=404&body=" + corpo) + "\r\n\r\nResposta HTTP:\r\n";
    ASSERT_EQ(erro.rfind(cabeca, 0), 0u) << erro.substr(0, 200);
    const std::string resto = erro.substr(cabeca.size());
    EXPECT_EQ(resto, SplitIntoFixedLines(corpo, 80, 20));
    EXPECT_EQ(std::count(resto.begin(), resto.end(), '\n'), 20);
    EXPECT_EQ(http.RespHTTP().Text().substr(0, 3000), corpo);

    // 201 is no success here.
    EXPECT_EQ(Erro([&] { http.HTTPGet(srv.url("/status?code=201&body=criado")); }).substr(0, 24),
              "Erro HTTP: 201 Created\r\n");

    // A closed port: no answer, libcurl's code and text.
    int fechada;
    {
        httptest::Servidor t({.tls = false});
        fechada = t.porta();
    }
    erro = Erro([&] { http.HTTPGet("http://127.0.0.1:" + std::to_string(fechada) + "/"); });
    EXPECT_EQ(erro.rfind("Erro HTTP: 0 \r\nSocket Error: 7 Failed to connect", 0), 0u) << erro;

    http.TimeOut = 500;
    erro = Erro([&] { http.HTTPGet(srv.url("/delay?ms=2000")); });
    EXPECT_EQ(erro.rfind("Erro HTTP: 0 \r\nSocket Error: 28 ", 0), 0u) << erro;
}

TEST(ZURoHTTP, HttpsEventsAndProxy)
{
    httptest::Servidor srv({.exigirCliente = false});
    TZURoHTTP http;
    std::vector<bool> cursor;
    http.OnCursorOcupado = [&](bool b) { cursor.push_back(b); };
    http.OnAntesAbrirHTTP = [&](std::string& url) { url = srv.url("/echo"); };
    // The system's CA store does not know the kit's CA.
    EXPECT_NE(Erro([&] { http.HTTPGet("https://trocado/"); }).find("Socket Error: 60 "), std::string::npos);
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    http.CABundle = kitcertificados::Arquivo("ca.pem");
    http.HTTPGet("https://trocado/");
    EXPECT_EQ(httptest::linhaEco(http.RespHTTP().Text(), "PATH"), "/echo");

    const char* nomes[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"};
    std::vector<std::pair<std::string, const char*>> antes;
    for (const char* n : nomes) {
        const char* v = std::getenv(n);
        antes.emplace_back(v ? v : "", v ? n : nullptr);
        unsetenv(n);
    }
    setenv("http_proxy", "http://joao:segredo@proxy.loja:3128/", 1);
    http.LerConfiguracoesProxy();
    EXPECT_EQ(http.ProxyHost() + "|" + http.ProxyPort() + "|" + http.ProxyUser() + "|" + http.ProxyPass(),
              "proxy.loja|3128|joao|segredo");
    setenv("https_proxy", "outro.proxy", 1);
    http.LerConfiguracoesProxy();
    EXPECT_EQ(http.ProxyHost() + "|" + http.ProxyPort() + "|" + http.ProxyUser(), "outro.proxy||");
    unsetenv("http_proxy");
    unsetenv("https_proxy");
    for (size_t i = 0; i < antes.size(); ++i)
        if (antes[i].second)
            setenv(nomes[i], antes[i].first.c_str(), 1);
}

} // namespace
