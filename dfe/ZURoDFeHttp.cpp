/*
 * Turns one prepared set of request fields (URL, method, headers, body, proxy, timeouts,
 * certificate) into an HTTP exchange over three interchangeable transports. ConfigureConnection
 * copies the fields into the engine or client, Execute runs it, and LastErrorDesc or the stored
 * codes explain a failure. One transport drives a Windows-like engine, while the other two go
 * through the curl wrapper, directly or by way of a small SOAP client with a before-post hook.
 * ConfigureConnection must come before the request goes out, since it resets what the previous one
 * left behind. Abortar sets an atomic flag and also cancels the engine, so it covers a request not
 * yet started as well as a running one.
 */
#include "ZURoDFeHttp.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <sstream>
#include <strings.h>

#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"

namespace
{

const char* const kAbortada = "Conexão foi abortada";

std::string Aparado(const std::string& s)
{
    return TrimText(s);
}

} // namespace

platform::PCertContext CertificadoClienteHttp(const TDFeSSLHttpParametros& p, bool usarContexto)
{
    if (!p.UseCertificateHTTP)
        return nullptr;
    if (usarContexto && p.CertContext)
        return p.CertContext;
    if (p.CertPFXData.empty())
        return nullptr;
    platform::PCertStore store = platform::PFXImportCertStore(p.CertPFXData, p.Senha);
    if (!store)
        return nullptr;
    // The chain may be stored in any order, so the certificate with the key is searched for rather
    // than taken by position.
    for (const platform::PCertContext& c : store->Certificates())
        if (c->Key())
            return c;
    // With no key in the store, the first certificate is still returned, so a caller that needs
    // the key has to test for it, as SetClientCertificate does.
    return store->Certificates().empty() ? nullptr : store->Certificates().front();
}

// --- TDFeHttpWinHttp ---------------------------------------------------------------------

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL* AFSSL, TSSLHttpLib ALib) : TDFeSSLHttpClass(AFSSL), FLib(ALib)
{
    if (ALib == TSSLHttpLib::httpWinINet)
        FEngine = std::make_unique<TZURoWinINetReqResp>();
    else
        FEngine = std::make_unique<TZURoWinHTTPReqResp>();
}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpWinHttp::NovaInstancia() const
{
    // The new object has no facade and gets only the engine choice; parameters, request data and
    // the abort flag are not carried over.
    return std::make_unique<TDFeHttpWinHttp>(nullptr, FLib);
}

void TDFeHttpWinHttp::ConfigureConnection()
{
    TDFeSSLHttpClass::ConfigureConnection();
    TZURoWinReqResp& e = *FEngine;
    // The clear comes before every assignment, because header lines are appended and the body is
    // set only when there is one.
    e.Clear();
    e.ProxyHost = FpParametros.ProxyHost;
    e.ProxyPort = FpParametros.ProxyPort;
    e.ProxyUser = FpParametros.ProxyUser;
    e.ProxyPass = FpParametros.ProxyPass;
    e.SetURL(URL);
    e.SetMethod(Method);
    e.MimeType = MimeType;
    e.SOAPAction = SoapAction;
    for (int i = 0; i < HeaderReq.Count(); ++i)
        e.HeaderReq().Add(HeaderReq[i]);
    e.CertContext = CertificadoClienteHttp(FpParametros, true);
    e.SSLType = FpParametros.SSLType;
    e.TimeOut = FpParametros.TimeOut;
    e.CABundle = FpParametros.CABundle;
    e.IgnorarErrosCertificado = FpParametros.IgnorarErrosCertificadoServidor;
    if (!DataReq.empty())
        e.Data = DataReq;
}

std::string TDFeHttpWinHttp::LastErrorDesc()
{
    // Describes the code saved by the last Execute, which is why Execute stores it even when it
    // throws.
    return FEngine->GetWinInetError(FpInternalErrorCode);
}

void TDFeHttpWinHttp::Execute()
{
    TDFeSSLHttpClass::Execute();
    if (FAbortado)
        throw EZURoWinReqResp(kAbortada);
    std::ostringstream resposta;
    try {
        FEngine->Execute(resposta);
    } catch (...) {
        // The codes are copied before rethrowing so that the caller can still read them; DataResp
        // and HeaderResp are filled only on success.
        FpHTTPResultCode = FEngine->HttpResultCode();
        FpInternalErrorCode = FEngine->InternalErrorCode();
        throw;
    }
    FpHTTPResultCode = FEngine->HttpResultCode();
    FpInternalErrorCode = FEngine->InternalErrorCode();
    DataResp = resposta.str();
    HeaderResp.Assign(FEngine->HeaderResp());
}

void TDFeHttpWinHttp::Abortar()
{
    FAbortado = true;
    FEngine->Abortar();
}

// --- THTTPReqResp -------------------------------------------------------------------------

bool THTTPReqResp::TRequisicao::SetClientCertificate(const platform::PCertContext& cert)
{
    if (!cert || !cert->Key())
        return false;
    FPedido.Certificado = cert;
    return true;
}

void THTTPReqResp::TRequisicao::ReplaceHeader(const std::string& linha)
{
    // The name keeps its colon, so "Content-Type: text/xml" is matched by "Content-Type:" and a
    // longer header name with the same beginning is not. The line must contain a colon: without
    // one, npos + 1 wraps to 0 and the empty name matches the first header.
    const std::string nome = linha.substr(0, linha.find(':') + 1);
    for (std::string& l : FPedido.Cabecalhos)
        if (l.size() >= nome.size() && strncasecmp(l.c_str(), nome.c_str(), nome.size()) == 0) {
            l = linha;
            return;
        }
    // No such header yet, as for a GET, which starts without a content type: the line is added.
    FPedido.Cabecalhos.push_back(linha);
}

void THTTPReqResp::Execute(const Bytes& ARequest, Bytes& AResponse)
{
    platform::THttpPedido p;
    // The body alone decides the method: an empty request goes out as GET, without a content type.
    p.Metodo = ARequest.empty() ? "GET" : "POST";
    p.URL = URL;
    p.UserAgent = "ZURo SOAP/1.0";
    if (!ARequest.empty())
        p.Cabecalhos.push_back(UseUTF8InHeader ? "Content-Type: text/xml; charset=utf-8" : "Content-Type: text/xml");
    if (!SoapAction.empty())
        p.Cabecalhos.push_back("SOAPAction: \"" + SoapAction + "\"");
    p.Corpo = ARequest;
    p.TimeOutConexao = ConnectTimeout;
    p.TimeOut = ReceiveTimeout;
    p.Proxy = Proxy;
    p.ProxyUsuario = UserName;
    p.ProxySenha = Password;
    p.CABundle = CABundle;
    p.IgnorarErrosCertificado = IgnorarErrosCertificado;
    // The wrapper holds a reference to p, so whatever the hook changes is in the request sent
    // below. The hook runs last and can therefore override the values set above.
    TRequisicao req(p);
    if (OnBeforePost)
        OnBeforePost(*this, req);
    const platform::THttpResposta r = FCurl.Executar(p);
    // The results are stored before the failure checks, since TDFeHttpIndy reads Status and
    // LastError after catching the exception.
    Status = r.Status;
    LastError = static_cast<int>(r.Falha);
    LastErrorText = r.ErroCurl;
    ResponseHeaders = r.Cabecalhos;
    AResponse = r.Corpo;
    if (r.Falha == platform::TFalhaHttp::Abortada)
        throw EZURoException(LiteralAsNative(kAbortada));
    if (r.Falha != platform::TFalhaHttp::Nenhuma)
        throw EZURoException(std::to_string(r.CodigoCurl) + " - " + r.ErroCurl);
}

// --- TDFeHttpIndy ----------------------------------------------------------------------------

TDFeHttpIndy::TDFeHttpIndy(TDFeSSL* AFSSL) : TDFeSSLHttpClass(AFSSL) {}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpIndy::NovaInstancia() const
{
    return std::make_unique<TDFeHttpIndy>(nullptr);
}

void TDFeHttpIndy::ConfigureConnection()
{
    TDFeSSLHttpClass::ConfigureConnection();
    const TDFeSSLHttpParametros& p = FpParametros;
    // The client outlives a request, so the old proxy and its credentials are wiped before the new
    // ones are considered.
    FClient.Proxy.clear();
    FClient.UserName.clear();
    FClient.Password.clear();
    if (!p.ProxyHost.empty()) {
        FClient.Proxy = p.ProxyPort.empty() ? p.ProxyHost : p.ProxyHost + ":" + p.ProxyPort;
        FClient.UserName = p.ProxyUser;
        FClient.Password = p.ProxyPass;
    }
    FClient.URL = URL;
    FClient.UseUTF8InHeader = true;
    FClient.SoapAction = SoapAction;
    FClient.ConnectTimeout = p.TimeOut;
    FClient.ReceiveTimeout = p.TimeOut;
    FClient.CABundle = p.CABundle;
    FClient.IgnorarErrosCertificado = p.IgnorarErrosCertificadoServidor;
    FMimeType = MimeType;
    // Capturing this is sound because the client is a member of the same object, and the atomic
    // flag makes that object impossible to copy or move.
    FClient.OnBeforePost = [this](THTTPReqResp& c, THTTPReqResp::TRequisicao& r) { AntesDePostar(c, r); };
}

void TDFeHttpIndy::AntesDePostar(THTTPReqResp&, THTTPReqResp::TRequisicao& req)
{
    const TDFeSSLHttpParametros& p = FpParametros;
    if (p.UseCertificateHTTP) {
        // A missing certificate, or one without its key, stops the request here, before anything
        // is sent.
        if (!req.SetClientCertificate(CertificadoClienteHttp(p, true)))
            throw EZURoDFeException("Erro ao ajustar INTERNET_OPTION_CLIENT_CERT_CONTEXT: " +
                                    std::to_string(static_cast<int>(platform::TFalhaHttp::ChaveCliente)));
    }
    // Trimming serves only the test for blank values; the credentials are passed on untrimmed.
    if (!Aparado(p.ProxyUser).empty()) {
        req.SetProxyUserName(p.ProxyUser);
        if (!Aparado(p.ProxyPass).empty())
            req.SetProxyPassword(p.ProxyPass);
    }
    if (!FMimeType.empty()) {
        // The buffer holds 511 characters, 14 of them the prefix, so a MIME type beyond 497 is
        // cut.
        char linha[512];
        std::snprintf(linha, sizeof linha, "Content-Type: %s", FMimeType.c_str());
        req.ReplaceHeader(linha);
    }
}

void TDFeHttpIndy::Execute()
{
    TDFeSSLHttpClass::Execute();
    if (FAbortado)
        throw EZURoDFeException(kAbortada);
    try {
        FClient.Execute(DataReq, DataResp);
    } catch (...) {
        // This code is the TFalhaHttp value, whereas TDFeHttpOpenSSL stores curl's own number in
        // the same field.
        FpInternalErrorCode = FClient.LastError;
        FpHTTPResultCode = FClient.Status;
        throw;
    }
    // The status the server gave, whatever the body.
    FpInternalErrorCode = FClient.LastError;
    FpHTTPResultCode = FClient.Status;
    HeaderResp.Clear();
    for (const std::string& l : FClient.ResponseHeaders)
        HeaderResp.Add(l);
}

void TDFeHttpIndy::Abortar()
{
    // The running request is cancelled in place: the client stays, since the
    // sending thread is still using it.
    FAbortado = true;
    FClient.Abortar();
}

// --- TDFeHttpOpenSSL -------------------------------------------------------------------------

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL* AFSSL) : TDFeSSLHttpClass(AFSSL) {}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::NovaInstancia() const
{
    return std::make_unique<TDFeHttpOpenSSL>(nullptr);
}

void TDFeHttpOpenSSL::Falhar(const std::string& texto)
{
    FLastErrorMsg = texto;
    // The integer selects the constructor that leaves the message as it is, since it may contain
    // library text and the URL.
    throw EZURoDFeException(texto, 0);
}

void TDFeHttpOpenSSL::ConfigureConnection()
{
    TDFeSSLHttpClass::ConfigureConnection();
    const TDFeSSLHttpParametros& p = FpParametros;
    FLastErrorMsg.clear();
    // An old curl error would otherwise hide a new message in LastErrorDesc, which prefers the
    // response's text.
    FResposta = {};
    FPedido = {};
    if (!p.ProxyHost.empty()) {
        FPedido.Proxy = p.ProxyPort.empty() ? p.ProxyHost : p.ProxyHost + ":" + p.ProxyPort;
        FPedido.ProxyUsuario = p.ProxyUser;
        FPedido.ProxySenha = p.ProxyPass;
    }
    FPedido.UserAgent = "Synapse OpenSSL ZURo/1.0";
    FPedido.Metodo = Method;
    FPedido.URL = URL;
    // The host line carries no port.
    std::string esquema, host, porta;
    platform::PartesURL(URL, esquema, host, porta);
    // A colon in the host means an IPv6 address, which needs brackets: "::1" gives "Host: [::1]".
    if (!host.empty())
        FPedido.Cabecalhos.push_back("Host: " + (host.find(':') != std::string::npos ? "[" + host + "]" : host));
    if (!MimeType.empty())
        FPedido.Cabecalhos.push_back("Content-Type: " + MimeType);
    if (!SoapAction.empty())
        FPedido.Cabecalhos.push_back("SOAPAction: \"" + SoapAction + "\"");
    for (int i = 0; i < HeaderReq.Count(); ++i)
        FPedido.Cabecalhos.push_back(HeaderReq[i]);
    // False skips the back end's context, so the certificate comes from the PKCS#12 data even when
    // a context exists.
    FPedido.Certificado = CertificadoClienteHttp(p, false);

    if (!VersaoTLSDe(p.SSLType, FPedido.VersaoTLS)) {
        if (p.SSLType == TSSLType::LT_SSLv2 || p.SSLType == TSSLType::LT_SSLv3)
            Falhar(std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " + NomeSSLType(p.SSLType));
        // Any other choice: the library's general method.
        FPedido.VersaoTLS = platform::TVersaoTLS::Negociar;
    }
    // A zero or negative timeout leaves the defaults of the fresh request.
    if (p.TimeOut > 0) {
        FPedido.TimeOutConexao = p.TimeOut;
        FPedido.TimeOut = p.TimeOut;
    }
    FPedido.CABundle = p.CABundle;
    FPedido.IgnorarErrosCertificado = p.IgnorarErrosCertificadoServidor;
    if (!DataReq.empty())
        FPedido.Corpo = DataReq;
}

std::string TDFeHttpOpenSSL::LastErrorDesc()
{
    return FResposta.ErroCurl.empty() ? FLastErrorMsg : FResposta.ErroCurl;
}

void TDFeHttpOpenSSL::Execute()
{
    TDFeSSLHttpClass::Execute();
    if (FAbortado)
        FCurl.Abortar();
    // Sends the request as ConfigureConnection built it, so later changes to DataReq or the URL
    // are not seen.
    FResposta = FCurl.Executar(FPedido);
    FpHTTPResultCode = FResposta.Status;
    FpInternalErrorCode = FResposta.CodigoCurl;
    if (FResposta.Falha != platform::TFalhaHttp::Nenhuma) {
        // The fixed text takes 34 characters and two integers at most 22, so it fits; the URL has
        // no such bound and is appended as a string.
        char cab[160];
        std::snprintf(cab, sizeof cab, "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: ", FpInternalErrorCode,
                      FpHTTPResultCode);
        Falhar(cab + URL + "\r\n" + LastErrorDesc());
    }
    DataResp = FResposta.Corpo;
    HeaderResp.Clear();
    for (const std::string& l : FResposta.Cabecalhos)
        HeaderResp.Add(l);
}

void TDFeHttpOpenSSL::Abortar()
{
    FAbortado = true;
    FCurl.Abortar();
}
