#pragma once
// One HTTP(S) exchange over libcurl, shared by every HTTP client of the
// program (the fiscal transports, the Windows-like request engines and the
// small REST client), so they all have one TLS policy and one way of handling
// proxies and time-outs.
//
// A request is sent exactly as given: method, URL, header lines, body. The
// library adds no "Accept" and no "Expect" lines and never follows redirects
// (callers follow them themselves, each with its own rules). The server's
// certificate and name are verified against CABundle (empty: the system's CA
// store) unless IgnorarErrosCertificado is set. A client certificate comes
// from memory (a certificate context with its key), never from a file. The
// proxy is the one given, or none: the environment is not read here
// (ProxyDoAmbiente gives what the usual variables hold).
//
// Thread-safety: one THttpCurl runs one exchange at a time; Abortar may be
// called from any other thread and makes the running exchange end at once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CertStore.h"

namespace platform
{

enum class TVersaoTLS {
    // The library negotiates, TLS 1.2 or higher.
    Negociar,
    TLSv1_0,
    TLSv1_1,
    TLSv1_2,
    TLSv1_3
};

struct THttpPedido {
    std::string Metodo = "GET";
    std::string URL;
    // Whole header lines ("Name: value"), sent in this order.
    std::vector<std::string> Cabecalhos;
    std::string Corpo;
    std::string UserAgent;
    // Milliseconds; 0 leaves the library's own. TimeOutConexao bounds the
    // connection (with the TLS handshake), TimeOut the whole exchange.
    int TimeOutConexao = 0;
    int TimeOut = 0;
    // host or host:port; empty: no proxy.
    std::string Proxy;
    std::string ProxyUsuario, ProxySenha;
    // Hosts that bypass the proxy (comma-separated), as the no_proxy variable.
    std::string SemProxy;
    TVersaoTLS VersaoTLS = TVersaoTLS::Negociar;
    // Client certificate with its private key; none when null.
    PCertContext Certificado;
    std::string CABundle;
    bool IgnorarErrosCertificado = false;
    // Each line of the library's conversation (headers in and out, TLS steps).
    std::function<void(const std::string&)> Trace;
};

// Classification of a failed exchange, in the terms of the Windows HTTP
// stacks (their error numbers), so every client reports the same way.
enum class TFalhaHttp : int {
    Nenhuma = 0,
    TempoEsgotado = 12002,
    NomeNaoResolvido = 12007,
    ConexaoRecusada = 12029,
    ConexaoEncerrada = 12030,
    ConexaoRedefinida = 12031,
    AutoridadeDesconhecida = 12045,
    CanalSeguro = 12157,
    CertificadoServidor = 12175,
    ChaveCliente = 12185,
    Abortada = 12017,
    Outra = 12000,
};

struct THttpResposta {
    // 0 when no answer came.
    int Status = 0;
    // The answer's status line and header lines, without the blank line.
    std::vector<std::string> Cabecalhos;
    std::string Corpo;
    // 0 on success; otherwise libcurl's code and its text.
    int CodigoCurl = 0;
    std::string ErroCurl;
    TFalhaHttp Falha = TFalhaHttp::Nenhuma;

    // The value of the first header of that name (letter case ignored), trimmed.
    std::string Cabecalho(const std::string& nome) const;
};

class THttpCurl
{
  public:
    THttpCurl();
    ~THttpCurl();
    THttpCurl(const THttpCurl&) = delete;
    THttpCurl& operator=(const THttpCurl&) = delete;

    // Runs the exchange; never throws for a network failure (see Falha).
    // Connections stay open between calls of one object (another host or
    // port gets a new one) while the client certificate and the TLS
    // settings stay the same; any change closes them all first.
    THttpResposta Executar(const THttpPedido& pedido);
    // Ends the running exchange (TFalhaHttp::Abortada) and every later one
    // until Rearmar.
    void Abortar();
    void Rearmar();
    bool Abortado() const { return FAbortado; }

  private:
    void* FCurl = nullptr;
    std::atomic<bool> FAbortado{false};
    // Guards FCurl against Abortar while the connections are dropped.
    std::mutex FTrava;
    // The TLS identity of the open connections: a connection made with one
    // client certificate (or trust setting) is never reused with another.
    std::string FIdentidadeTLS;
};

// The URL resolved against a base (RFC 3986); empty when either is unusable.
std::string ResolverURL(const std::string& base, const std::string& referencia);

// The scheme, host (IPv6 without brackets) and port (empty when the URL has
// none) of a URL; false when it does not parse.
bool PartesURL(const std::string& url, std::string& esquema, std::string& host, std::string& porta);

// host:port of the proxy the environment names for the URL's scheme
// (https_proxy / http_proxy, either letter case), scheme and credentials
// dropped; empty when none.
struct TProxyAmbiente {
    std::string Host, Porta, Usuario, Senha, SemProxy;
};
TProxyAmbiente ProxyDoAmbiente(bool https);

} // namespace platform
