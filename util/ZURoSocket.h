#pragma once
// TZURoHTTP, the small HTTP client of the REST and web queries (the IBGE
// table): GET, POST and PUT over platform's libcurl layer, redirects followed
// here (at most 11 in a row), the answer decoded as UTF-8 or ANSI from its
// headers and document, and one error class with a detailed Portuguese text
// for any final answer other than 200.
//
// Redirects: a relative Location is resolved against the current address
// (RFC 3986); 303, and 301/302 after a POST, become a GET without a body; 307
// and 308 keep the method and the body. The server's certificate is verified
// against CABundle (empty: the system's store) unless IgnorarErrosCertificado
// is set.
//
// Not thread-safe; a request blocks the calling thread.

#include <functional>
#include <string>

#include "HttpCurl.h"
#include "StringList.h"
#include "ZURoBase.h"
#include "ZURoException.h"
#include "ZURoText.h"

class EZURoHTTPError : public EZURoException
{
  public:
    explicit EZURoHTTPError(const std::string& Msg) : EZURoException(Msg) {}
};

// The HTTP client under TZURoHTTP: before a request Headers and Document are
// what is sent, after it what came back.
class THTTPSend
{
  public:
    THttpHeader Headers;
    Bytes Document;
    int ResultCode = 0;
    std::string ResultString;
    // libcurl's code and text of a failed exchange (0 and empty otherwise).
    int SocketError = 0;
    std::string SocketErrorDesc;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    // Milliseconds; 0 leaves the library's own.
    int Timeout = 0;
    std::string CABundle;
    bool IgnorarErrosCertificado = false;

    // Empties the headers, the document and the results.
    void Clear();
    // Sends Headers and Document; false when no answer came.
    bool HTTPMethod(const std::string& Method, const std::string& URL);

  private:
    platform::THttpCurl FCurl;
};

class TZURoHTTP : public TZURoComponent
{
  public:
    TZURoHTTP() = default;

    THTTPSend& HTTPSend() { return FHTTPSend; }
    platform::TStringList& RespHTTP() { return FRespHTTP; }
    // The address of the current request (updated by redirects).
    const std::string& URL() const { return FURL; }

    const std::string& ProxyHost() const { return FHTTPSend.ProxyHost; }
    void SetProxyHost(const std::string& v) { FHTTPSend.ProxyHost = v; }
    const std::string& ProxyPort() const { return FHTTPSend.ProxyPort; }
    void SetProxyPort(const std::string& v) { FHTTPSend.ProxyPort = v; }
    const std::string& ProxyUser() const { return FHTTPSend.ProxyUser; }
    void SetProxyUser(const std::string& v) { FHTTPSend.ProxyUser = v; }
    const std::string& ProxyPass() const { return FHTTPSend.ProxyPass; }
    void SetProxyPass(const std::string& v) { FHTTPSend.ProxyPass = v; }

    // Milliseconds; values <= 0 leave the client's own time-outs alone.
    int TimeOut = 90000;
    // Every answer is UTF-8.
    bool IsUTF8 = false;
    // XML entities of the answer are decoded.
    bool ParseText = false;
    std::string CABundle;
    bool IgnorarErrosCertificado = false;
    // Called before each request with the URL, which it may change.
    std::function<void(std::string& AURL)> OnAntesAbrirHTTP;
    // The application's busy cursor: true when a request starts, false when
    // it ends (also on an error).
    std::function<void(bool ocupado)> OnCursorOcupado;

    // Clears the client, then GET.
    virtual void HTTPGet(const std::string& AURL);
    // POST of the document the caller has prepared.
    virtual void HTTPPost(const std::string& AURL);
    // Clears the client, then POST of the data.
    virtual void HTTPPost(const std::string& AURL, const Bytes& APostData);
    void HTTPPut(const std::string& AURL);
    // Performs the request; any final answer other than 200 raises EZURoHTTPError.
    virtual void HTTPMethod(const std::string& Method, const std::string& AURL);

    // The rest of the first current header line that begins with AValue
    // ("Location:", letter case kept) and has a non-empty rest, trimmed.
    std::string GetHeaderValue(const std::string& AValue) const;
    // The proxy of the environment (https_proxy, then http_proxy).
    void LerConfiguracoesProxy();
    // Trimmed, restricted to the ANSI page and percent-encoded byte by byte.
    std::string AjustaParam(const std::string& AParam) const;

  private:
    THTTPSend FHTTPSend;
    platform::TStringList FRespHTTP;
    std::string FURL;
};

// The URL up to and including its last "/" (empty when it has none).
std::string URLFolder(const std::string& URL);
// "//x" and "http://", "https://", "ftp://" (any letter case) and "www." are
// absolute; "/x" and anything else are not.
bool IsAbsoluteURL(const std::string& text);
