#pragma once
// TZURoWinReqResp: one HTTP or HTTPS request in the manner of the Windows HTTP
// stacks, with the steps the fiscal transports drive (session, connection,
// request, send, receive, read), a client certificate, a proxy, time-outs, a
// TLS version, redirections, a trace file and Portuguese texts for the
// common network errors. TZURoWinHTTPReqResp and TZURoWinINetReqResp fill the
// steps in as WinHTTP and WinINet did; both run over libcurl (platform's
// THttpCurl): the open steps record the settings, the send step runs the
// exchange and the read step hands the answer out in blocks.
//
// The server's certificate and name are verified (CABundle; empty: the
// system's CA store) unless IgnorarErrosCertificado is set.
//
// Redirections (301, 302, 303, 307, 308, at most 10): a relative Location is
// resolved against the current address (RFC 3986) and the open steps run
// again for the new address; 303, and 301/302 after a POST, become a GET
// without a body; 307 and 308 keep the method, the body and the headers.
//
// Thread-safety: one execution at a time; Abortar may be called from another
// thread and makes the running execution fail ("Conexão foi abortada").

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>

#include "CertStore.h"
#include "HttpCurl.h"
#include "ZURoBase.h"
#include "ZURoDFeSSLTipos.h"
#include "ZURoException.h"
#include "ZURoText.h"

class EZURoWinReqResp : public EZURoException
{
  public:
    explicit EZURoWinReqResp(const std::string& Msg) : EZURoException(LiteralAsNative(Msg)) {}
};

class TZURoWinReqResp
{
  public:
    TZURoWinReqResp();
    virtual ~TZURoWinReqResp();
    TZURoWinReqResp(const TZURoWinReqResp&) = delete;
    TZURoWinReqResp& operator=(const TZURoWinReqResp&) = delete;

    // Empties the body, the headers, the SOAP action, the certificate and the
    // codes, and puts back the defaults (TimeOut 10000, "GET", "text/html",
    // "utf-8", LT_all); keeps URL, proxy and LogFile.
    void Clear();

    // --- Settings -----------------------------------------------------------------
    // Client certificate (with its key) for HTTPS; none by default.
    platform::PCertContext CertContext;
    bool EncodeDataToUTF8 = false;
    std::string LogFile;
    const std::string& Method() const { return FMethod; }
    void SetMethod(const std::string& valor);
    std::string SOAPAction;
    std::string MimeType;
    std::string Charsets;
    Bytes Data;
    std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;
    // host, or host:port when the port is a non-zero number.
    std::string ProxyHostAndPort() const;
    TSSLType SSLType = TSSLType::LT_all;
    // Milliseconds; applied when above 0.
    int TimeOut = 10000;
    std::string CABundle;
    bool IgnorarErrosCertificado = false;

    const std::string& URL() const { return FURL; }
    // A new value is split into Prot, Host, Port and URI (path with query).
    void SetURL(const std::string& valor);
    const std::string& Prot() const { return FProt; }
    const std::string& Host() const { return FHost; }
    const std::string& Port() const { return FPort; }
    const std::string& URI() const { return FURI; }
    bool UseSSL() const;
    // Port as a number, or 443/80 when it is 0 or not a number.
    int PortNumber() const;

    // --- Results --------------------------------------------------------------------
    THttpHeader& HeaderReq() { return FHeaderReq; }
    THttpHeader& HeaderResp() { return FHeaderResp; }
    int InternalErrorCode() const { return FInternalErrorCode; }
    int HttpResultCode() const { return FHttpResultCode; }
    int Redirections() const { return FRedirections; }

    // --- Steps ----------------------------------------------------------------------
    virtual int GetResultCode() { return 0; }
    virtual bool IsConnected();
    virtual void Init();
    virtual bool OpenSession();
    virtual bool OpenConnection();
    virtual bool OpenRequest();
    virtual bool SetHeaderReq();
    virtual bool SendData(const Bytes& ABody);
    virtual bool ReceiveResponse();
    // Bytes copied into the buffer, 0 at the end, -1 on failure.
    virtual int ReadData(char* ABuffer, int ASize);
    virtual bool SetConnectionTimeOut();
    virtual bool SetConnectionSSL();
    virtual bool SetConnectionCertificate();
    virtual bool SetConnectionSecurityFlags();
    virtual bool SetProxyUser();
    virtual void CloseConnection();
    // "Erro: <code> - <text>" for the codes this engine knows.
    virtual std::string GetWinInetError(int ACode);
    // POSTs DataToPost.
    void Execute(const Bytes& DataToPost, std::ostream& AResp);
    // Runs the request; the answer's body is written into Resp.
    virtual void Execute(std::ostream& Resp);
    // Closes the request, the connection and the session.
    virtual void Abortar();

  protected:
    void Trace(const std::string& texto);
    // The request header lines (Host, Content-Type, Accept-Charset,
    // SOAPAction, then the extra ones), CR LF separated.
    std::string MontarCabecalhos() const;
    // Raises "Conexão foi abortada" once the session is gone.
    void VerificarSessao();
    [[noreturn]] void Falhar(const char* modelo);

    // Recorded by the steps, sent by SendData.
    platform::THttpPedido FPedido;
    platform::THttpResposta FResposta;
    size_t FLidos = 0;
    std::string FUserAgent;
    std::string FSemProxy;
    // The "handles": what is open between the steps of one execution.
    std::atomic<bool> FpSession{false}, FpConnection{false}, FpRequest{false};
    platform::THttpCurl FCurl;

  private:
    void AbrirSessao();
    void AbrirConexao();
    void AbrirRequisicao();
    void Enviar();
    void Receber(std::ostream& Resp);
    bool AjustarRedirecionamento();

    std::string FMethod = "GET";
    std::string FURL, FProt, FHost, FPort, FURI;
    THttpHeader FHeaderReq, FHeaderResp;
    // The extra header lines of the last send (kept by 307 and 308).
    THttpHeader FHeaderEnviado;
    int FRedirections = 0;
    int FInternalErrorCode = 0;
    int FHttpResultCode = 0;
    std::string FCorpoFinal;
};

// Over WinHTTP: user agent "WinHTTP ZURo/1.0", the chosen TLS version, a named
// proxy bypassed for localhost.
class TZURoWinHTTPReqResp : public TZURoWinReqResp
{
  public:
    TZURoWinHTTPReqResp();
    int GetResultCode() override { return FResposta.Status; }
    bool OpenSession() override;
    bool SetConnectionSSL() override;
};

// Over WinINet: user agent "WinINet ZURo/1.0"; the TLS version is the library's.
class TZURoWinINetReqResp : public TZURoWinReqResp
{
  public:
    TZURoWinINetReqResp();
    int GetResultCode() override { return FResposta.Status; }
    bool OpenSession() override;
};

// The TLS version of a choice: LT_all lets the library negotiate (TLS 1.2 or
// higher); false for a version this library cannot pin (SSL 2, SSL 3, SSH).
bool VersaoTLSDe(TSSLType tipo, platform::TVersaoTLS& versao);
// The name of a choice ("LT_TLSv1_3").
std::string NomeSSLType(TSSLType tipo);
