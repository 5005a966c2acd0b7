#pragma once
// The SOAP transports of the security facade, chosen by its SSLHttpLib:
//
// - TDFeHttpWinHttp (httpWinHttp, httpWinINet): the Windows-like request
//   engine (ZURoWinReqResp.h) over WinHTTP, or over WinINet for httpWinINet.
// - TDFeHttpIndy (httpIndy): a small SOAP HTTP request object, THTTPReqResp,
//   with its before-post step, where the client certificate, the proxy user
//   and the content type are put on the request.
// - TDFeHttpOpenSSL (httpOpenSSL): a plain HTTP/1.1 client whose TLS takes the
//   certificate as PKCS#12 data with its password.
//
// Every transport presents the client certificate only with the facade's
// UseCertificateHTTP on: the back end's certificate context when it has one
// (CryptoAPI-like back ends), otherwise the one imported from the back end's
// PKCS#12 data. Servers are verified against the facade's CABundle unless
// IgnorarErrosCertificadoServidor is on.
//
// Thread-safety: one Execute at a time; Abortar may come from another thread
// and makes the running Execute (or the next one) fail.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "HttpCurl.h"
#include "ZURoDFeSSLBase.h"
#include "ZURoWinReqResp.h"

// The client certificate of a request: none without UseCertificateHTTP; the
// back end's context when asked for and present; else the first certificate
// with a key of the PKCS#12 data.
platform::PCertContext CertificadoClienteHttp(const TDFeSSLHttpParametros& p, bool usarContexto);

class TDFeHttpWinHttp : public TDFeSSLHttpClass
{
  public:
    // httpWinINet runs on the WinINet engine, any other choice on WinHTTP.
    TDFeHttpWinHttp(TDFeSSL* AFSSL, TSSLHttpLib ALib);
    std::string ClassName() const override { return "TDFeHttpWinHttp"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;
    void ConfigureConnection() override;
    std::string LastErrorDesc() override;
    void Execute() override;
    void Abortar() override;

    TZURoWinReqResp& Engine() { return *FEngine; }

  private:
    TSSLHttpLib FLib;
    std::unique_ptr<TZURoWinReqResp> FEngine;
    std::atomic<bool> FAbortado{false};
};

// The SOAP HTTP request object under TDFeHttpIndy: a POST of the envelope with
// "SOAPAction" and a UTF-8 content type; before posting it hands its request
// to OnBeforePost.
class THTTPReqResp
{
  public:
    // The request as the before-post step sees it.
    class TRequisicao
    {
      public:
        explicit TRequisicao(platform::THttpPedido& p) : FPedido(p) {}
        // False for a certificate without its private key.
        bool SetClientCertificate(const platform::PCertContext& cert);
        void SetProxyUserName(const std::string& v) { FPedido.ProxyUsuario = v; }
        void SetProxyPassword(const std::string& v) { FPedido.ProxySenha = v; }
        // Replaces the Content-Type line ("Content-Type: ...").
        void ReplaceHeader(const std::string& linha);

      private:
        platform::THttpPedido& FPedido;
    };

    std::string URL;
    std::string SoapAction;
    bool UseUTF8InHeader = false;
    // "host:port"; empty: none.
    std::string Proxy;
    std::string UserName, Password;
    // Milliseconds; 0 leaves the library's own.
    int ConnectTimeout = 0;
    int ReceiveTimeout = 0;
    std::string CABundle;
    bool IgnorarErrosCertificado = false;
    std::function<void(THTTPReqResp&, TRequisicao&)> OnBeforePost;

    // POSTs the request into the answer; raises EZURoException on a network
    // failure. The answer's status stays in Status.
    void Execute(const Bytes& ARequest, Bytes& AResponse);
    void Abortar() { FCurl.Abortar(); }
    int Status = 0;
    // The failure of the last Execute (0: none) and the library's text.
    int LastError = 0;
    std::string LastErrorText;
    std::vector<std::string> ResponseHeaders;

  private:
    platform::THttpCurl FCurl;
};

class TDFeHttpIndy : public TDFeSSLHttpClass
{
  public:
    explicit TDFeHttpIndy(TDFeSSL* AFSSL);
    std::string ClassName() const override { return "TDFeHttpIndy"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;
    void ConfigureConnection() override;
    void Execute() override;
    void Abortar() override;

    THTTPReqResp& Client() { return FClient; }

  private:
    void AntesDePostar(THTTPReqResp& client, THTTPReqResp::TRequisicao& req);

    THTTPReqResp FClient;
    std::string FMimeType;
    std::atomic<bool> FAbortado{false};
};

class TDFeHttpOpenSSL : public TDFeSSLHttpClass
{
  public:
    explicit TDFeHttpOpenSSL(TDFeSSL* AFSSL);
    std::string ClassName() const override { return "TDFeHttpOpenSSL"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;
    // Raises "<library version>, não suporta <choice>" for a TLS version the
    // library cannot use (SSL 2 and SSL 3 with OpenSSL 3).
    void ConfigureConnection() override;
    std::string LastErrorDesc() override;
    void Execute() override;
    void Abortar() override;

    // What the request will be sent with (after ConfigureConnection).
    const platform::THttpPedido& Pedido() const { return FPedido; }

  private:
    [[noreturn]] void Falhar(const std::string& texto);

    platform::THttpCurl FCurl;
    platform::THttpPedido FPedido;
    platform::THttpResposta FResposta;
    std::string FLastErrorMsg;
    std::atomic<bool> FAbortado{false};
};
