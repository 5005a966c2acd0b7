/*
 * Sends HTTP requests through a libcurl layer, follows redirects, and turns the answer into text
 * or an exception. THTTPSend uses one set of fields for both directions: what the caller puts in
 * Headers and Document goes out, and the answer then takes its place. TZURoHTTP prepares those
 * fields, keeps copies for redirects, and decodes the last answer into the response list before it
 * judges the status. GET and the POST that takes data clear the fields first, while the other POST
 * and PUT send what the caller has just prepared, so that preparation has to be repeated before
 * each request.
 */
#include "ZURoSocket.h"

#include <cctype>

#include "ZURoXml.h"

namespace
{

std::string Minusculas(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Redirecionamento(int codigo)
{
    return codigo == 301 || codigo == 302 || codigo == 303 || codigo == 307 || codigo == 308;
}

// Counts the requests made after the first one. A redirect still pending after the 11th is treated
// as the final answer, and since it isn't a 200 it raises the error.
constexpr int kMaxRedirecionamentos = 11;

} // namespace

// --- THTTPSend -----------------------------------------------------------------------------

void THTTPSend::Clear()
{
    // Proxy, time-out and certificate settings are left alone, so they carry over from one request
    // to the next.
    Headers.Clear();
    Document.clear();
    ResultCode = 0;
    ResultString.clear();
    SocketError = 0;
    SocketErrorDesc.clear();
}

bool THTTPSend::HTTPMethod(const std::string& Method, const std::string& URL)
{
    // The request is copied out completely before Clear below, because the answer is stored in the
    // same Headers and Document.
    platform::THttpPedido p;
    p.Metodo = Method;
    p.URL = URL;
    for (int i = 0; i < Headers.Count(); ++i)
        p.Cabecalhos.push_back(Headers[i]);
    p.Corpo = Document;
    if (!ProxyHost.empty()) {
        p.Proxy = ProxyPort.empty() ? ProxyHost : ProxyHost + ":" + ProxyPort;
        p.ProxyUsuario = ProxyUser;
        p.ProxySenha = ProxyPass;
    }
    if (Timeout > 0) {
        p.TimeOutConexao = Timeout;
        p.TimeOut = Timeout;
    }
    p.CABundle = CABundle;
    p.IgnorarErrosCertificado = IgnorarErrosCertificado;
    const platform::THttpResposta r = FCurl.Executar(p);

    Clear();
    ResultCode = r.Status;
    SocketError = r.CodigoCurl;
    SocketErrorDesc = r.ErroCurl;
    // Status lines are kept out of Headers. If several arrive, the last one sets ResultString.
    for (const std::string& l : r.Cabecalhos) {
        if (l.rfind("HTTP/", 0) == 0) {
            // "HTTP/1.1 404 Not Found": the reason phrase.
            const size_t a = l.find(' ');
            // The reason begins after the second space: in "HTTP/1.1 404 Not Found" the spaces are
            // at 8 and 12, so the text from 13 on is kept. A line without a second space gives an
            // empty reason.
            const size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
            ResultString = b == std::string::npos ? "" : l.substr(b + 1);
            continue;
        }
        Headers.Add(l);
    }
    Document = r.Corpo;
    return r.Status != 0;
}

// --- TZURoHTTP ------------------------------------------------------------------------------

void TZURoHTTP::HTTPGet(const std::string& AURL)
{
    FHTTPSend.Clear();
    HTTPMethod("GET", AURL);
}

void TZURoHTTP::HTTPPost(const std::string& AURL)
{
    HTTPMethod("POST", AURL);
}

void TZURoHTTP::HTTPPost(const std::string& AURL, const Bytes& APostData)
{
    // Headers set by the caller before this call are dropped too; to send extra ones, fill
    // HTTPSend() and use the overload without data.
    FHTTPSend.Clear();
    FHTTPSend.Document = APostData;
    HTTPPost(AURL);
}

void TZURoHTTP::HTTPPut(const std::string& AURL)
{
    HTTPMethod("PUT", AURL);
}

void TZURoHTTP::HTTPMethod(const std::string& Method, const std::string& AURL)
{
    // Scope guard: the destructor signals the end on normal return and also when the error below
    // is thrown.
    struct Cursor {
        const std::function<void(bool)>& f;
        explicit Cursor(const std::function<void(bool)>& fn) : f(fn)
        {
            if (f)
                f(true);
        }
        ~Cursor()
        {
            if (f)
                f(false);
        }
    } cursor(OnCursorOcupado);

    FRespHTTP.Clear();
    FURL = AURL;
    FHTTPSend.Headers.Add("Accept-Charset: utf-8;q=*;q=0.7");
    // Runs once per call, before the first request; redirect targets are not passed to it.
    if (OnAntesAbrirHTTP)
        OnAntesAbrirHTTP(FURL);
    if (TimeOut > 0)
        FHTTPSend.Timeout = TimeOut;
    FHTTPSend.CABundle = CABundle;
    FHTTPSend.IgnorarErrosCertificado = IgnorarErrosCertificado;

    // Both copies must be taken before sending, since the answer overwrites the originals and a
    // redirect may need them again.
    const platform::TStringList cabecalhos = FHTTPSend.Headers;
    const Bytes documento = FHTTPSend.Document;
    FHTTPSend.HTTPMethod(Method, FURL);

    for (int n = 0; n < kMaxRedirecionamentos && Redirecionamento(FHTTPSend.ResultCode); ++n) {
        std::string local = GetHeaderValue("Location:");
        local = TrimText(local.substr(0, local.find(';')));
        const std::string novo = platform::ResolverURL(FURL, local);
        // Without a usable target the redirect answer itself stays as the final one and ends in
        // the error below.
        if (local.empty() || novo.empty())
            break;
        FURL = novo;
        // Saved here because Clear resets ResultCode to 0 before the body decision.
        const int codigo = FHTTPSend.ResultCode;
        std::string metodo = Method;
        // A POST answered with 302 goes on as a GET without its document; answered with 307 it is
        // sent as a POST again.
        if (codigo == 303 || ((codigo == 301 || codigo == 302) && Method == "POST"))
            metodo = "GET";
        FHTTPSend.Clear();
        FHTTPSend.Headers.Assign(cabecalhos);
        // 307 and 308 send the same request again, body included.
        if (codigo == 307 || codigo == 308)
            FHTTPSend.Document = documento;
        FHTTPSend.HTTPMethod(metodo, FURL);
    }

    const Bytes& resposta = FHTTPSend.Document;
    bool utf8 = IsUTF8;
    // The evidence is tried in order: the caller's flag, the charset in Content-Type, then the XML
    // declaration or the HTML head. If none says UTF-8, the bytes are read as ANSI.
    if (!utf8) {
        const std::string tipo = Minusculas(GetHeaderValue("Content-Type:"));
        if (tipo.find("utf-8") != std::string::npos) {
            utf8 = true;
        } else if (tipo.find("xhtml+xml") != std::string::npos) {
            utf8 = XmlDeclaresUTF8(resposta);
        } else if (tipo.find("html") != std::string::npos) {
            const std::string doc = Minusculas(resposta);
            const size_t a = doc.find("<head>");
            const size_t b = a == std::string::npos ? a : doc.find("</head>", a);
            utf8 = b != std::string::npos && doc.substr(a, b - a).find("charset=\"utf-8\"") != std::string::npos;
        }
    }
    // Filled before the status check, so the caller can still read the body of a failed request
    // after catching the exception.
    FRespHTTP.SetText(ParseText ? ConvertXmlEntities(resposta, true, utf8) : DecodeAnsiOrUTF8(resposta, utf8));

    if (FHTTPSend.ResultCode == 200)
        return;
    // The message shows the body without entity decoding, limited to 20 lines, and names the
    // address originally passed in, not the redirected one.
    const std::string texto = DecodeAnsiOrUTF8(resposta, utf8);
    throw EZURoHTTPError("Erro HTTP: " + std::to_string(FHTTPSend.ResultCode) + " " + FHTTPSend.ResultString +
                         "\r\nSocket Error: " + std::to_string(FHTTPSend.SocketError) + " " +
                         FHTTPSend.SocketErrorDesc + "\r\nURL: " + AURL + "\r\n\r\nResposta HTTP:\r\n" +
                         SplitIntoFixedLines(texto, 80, 20));
}

std::string TZURoHTTP::GetHeaderValue(const std::string& AValue) const
{
    const THttpHeader& h = FHTTPSend.Headers;
    for (int i = 0; i < h.Count(); ++i)
        if (h[i].rfind(AValue, 0) == 0) {
            const std::string resto = TrimText(h[i].substr(AValue.size()));
            if (!resto.empty())
                return resto;
        }
    return {};
}

void TZURoHTTP::LerConfiguracoesProxy()
{
    // All four settings are overwritten, empty values included; an empty host means that requests
    // go out without a proxy.
    const platform::TProxyAmbiente p = platform::ProxyDoAmbiente(true);
    SetProxyHost(p.Host);
    SetProxyPort(p.Porta);
    SetProxyUser(p.Usuario);
    SetProxyPass(p.Senha);
}

std::string TZURoHTTP::AjustaParam(const std::string& AParam) const
{
    // Encoding works on ANSI bytes, not UTF-8, so "ç" is the single byte E7 and becomes "%E7"; a
    // space inside the text becomes "%20".
    const Bytes ansi = NativeToAnsi(RestrictToAnsiCodePage(TrimText(AParam)));
    static const char* const hex = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : ansi) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '*' || c == '\'' ||
            c == '(' || c == ')' || c == '$' || c == ',') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

std::string URLFolder(const std::string& URL)
{
    // "x/y/z.html" gives "x/y/".
    const size_t p = URL.rfind('/');
    return p == std::string::npos ? std::string() : URL.substr(0, p + 1);
}

bool IsAbsoluteURL(const std::string& text)
{
    // Must come before the single slash test, which would also match "//" and answer false.
    if (text.rfind("//", 0) == 0)
        return true;
    if (text.rfind("/", 0) == 0)
        return false;
    const std::string t = Minusculas(text);
    for (const char* esquema : {"http://", "https://", "ftp://"})
        if (t.rfind(esquema, 0) == 0)
            return true;
    return t.rfind("www.", 0) == 0;
}
