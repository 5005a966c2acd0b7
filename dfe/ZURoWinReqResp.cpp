/*
 * Runs one HTTP exchange as a series of steps that fill in a request, send it and hand the answer
 * back in blocks. Execute drives the order: session, connection and request steps record settings
 * in FPedido, SendData performs the whole transfer and leaves its result in FResposta, and
 * ReceiveResponse and ReadData only read from that result. The loop repeats from the connection
 * step while a redirection is followed. Three atomic flags stand for the open handles; clearing
 * FpSession, which another thread may do through Abortar, makes the next step that checks it
 * raise. A step reports failure by returning false, which Falhar turns into an exception.
 */
#include "ZURoWinReqResp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

#include "ZURoFiles.h"
#include "ZURoText.h"

namespace
{

const char* const kAbortada = "Conexão foi abortada";
constexpr int kBloco = 32768;
constexpr int kMaxRedirecionamentos = 10;

std::string SimNao(bool b)
{
    return b ? "True" : "False";
}

// Accepts plain digits only, so "", "-1" and " 80" give padrao. The limit of nine digits keeps
// std::stoi from overflowing: the largest value let through is 999999999, which fits a 32-bit int.
int ParaInt(const std::string& s, int padrao)
{
    if (s.empty() || s.size() > 9)
        return padrao;
    for (char c : s)
        if (c < '0' || c > '9')
            return padrao;
    return std::stoi(s);
}

// The comparison is made on a lower-case copy, so "text/xml; Charset=UTF-8" counts as having a
// charset.
bool TemCharset(const std::string& mime)
{
    std::string m;
    for (char c : mime)
        m += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return m.find("charset=") != std::string::npos;
}

} // namespace

// When the result is false, versao keeps the value the caller gave it.
bool VersaoTLSDe(TSSLType tipo, platform::TVersaoTLS& versao)
{
    switch (tipo) {
    case TSSLType::LT_all:
        versao = platform::TVersaoTLS::Negociar;
        return true;
    case TSSLType::LT_TLSv1:
        versao = platform::TVersaoTLS::TLSv1_0;
        return true;
    case TSSLType::LT_TLSv1_1:
        versao = platform::TVersaoTLS::TLSv1_1;
        return true;
    case TSSLType::LT_TLSv1_2:
        versao = platform::TVersaoTLS::TLSv1_2;
        return true;
    case TSSLType::LT_TLSv1_3:
        versao = platform::TVersaoTLS::TLSv1_3;
        return true;
    default:
        return false;
    }
}

std::string NomeSSLType(TSSLType tipo)
{
    // Indexed by the numeric value of TSSLType, so the names must stay in the order of the enum. A
    // value past the end falls back to "LT_all".
    static const char* const nomes[] = {"LT_all",     "LT_SSLv2",   "LT_SSLv3",   "LT_TLSv1",
                                        "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};
    const auto i = static_cast<size_t>(tipo);
    return i < std::size(nomes) ? nomes[i] : "LT_all";
}

// --- TZURoWinReqResp -----------------------------------------------------------------

TZURoWinReqResp::TZURoWinReqResp()
{
    Clear();
}

TZURoWinReqResp::~TZURoWinReqResp()
{
    // Inside a destructor the virtual call resolves to this class's own Abortar, not to an
    // override in a derived class.
    Abortar();
}

void TZURoWinReqResp::Clear()
{
    Data.clear();
    FHeaderReq.Clear();
    FHeaderResp.Clear();
    TimeOut = 10000;
    FMethod = "GET";
    MimeType = "text/html";
    Charsets = "utf-8";
    SOAPAction.clear();
    CertContext.reset();
    EncodeDataToUTF8 = false;
    SSLType = TSSLType::LT_all;
    FRedirections = 0;
    FInternalErrorCode = 0;
    FHttpResultCode = 0;
    FCurl.Rearmar();
}

void TZURoWinReqResp::SetMethod(const std::string& valor)
{
    FMethod = UpperAscii(valor);
}

std::string TZURoWinReqResp::ProxyHostAndPort() const
{
    if (ParaInt(ProxyPort, 0) != 0)
        return ProxyHost + ":" + ProxyPort;
    return ProxyHost;
}

void TZURoWinReqResp::SetURL(const std::string& valor)
{
    if (valor == FURL)
        return;
    FURL = valor;
    std::string resto = valor;
    FProt.clear();
    if (size_t p = resto.find("://"); p != std::string::npos) {
        FProt = resto.substr(0, p);
        resto = resto.substr(p + 3);
    } else {
        FProt = "http";
    }
    const size_t barra = resto.find_first_of("/?");
    std::string autoridade = resto.substr(0, barra);
    FURI = barra == std::string::npos ? "/" : resto.substr(barra);
    if (!FURI.empty() && FURI[0] == '?')
        FURI = "/" + FURI;
    // The user information is cut at the last "@", so it does not end up in FHost or in the Host
    // header.
    if (size_t arroba = autoridade.rfind('@'); arroba != std::string::npos)
        autoridade = autoridade.substr(arroba + 1);
    // A colon marks a port only when it comes after the closing bracket of an IPv6 address. In
    // "[::1]" the last colon is at 2 and the bracket at 4, so the whole text is the host.
    const size_t fechaIPv6 = autoridade.find(']');
    const size_t dp = autoridade.rfind(':');
    if (dp != std::string::npos && (fechaIPv6 == std::string::npos || dp > fechaIPv6)) {
        FHost = autoridade.substr(0, dp);
        FPort = autoridade.substr(dp + 1);
    } else {
        FHost = autoridade;
        FPort.clear();
    }
    // Also covers an authority ending in a bare colon, such as "host:". MontarCabecalhos relies on
    // FPort being filled in when it compares it with the default.
    if (FPort.empty())
        FPort = UpperAscii(FProt) == "HTTPS" ? "443" : "80";
}

bool TZURoWinReqResp::UseSSL() const
{
    return UpperAscii(FProt) == "HTTPS";
}

int TZURoWinReqResp::PortNumber() const
{
    const int n = ParaInt(FPort, 0);
    if (n != 0)
        return n;
    return UseSSL() ? 443 : 80;
}

// Does nothing without a LogFile. A line looks like "09:05:07:042 - text", in local time, the last
// group being milliseconds.
void TZURoWinReqResp::Trace(const std::string& texto)
{
    if (LogFile.empty())
        return;
    using namespace std::chrono;
    const auto agora = system_clock::now();
    const std::time_t t = system_clock::to_time_t(agora);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int ms = static_cast<int>(duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000);
    char hora[32];
    std::snprintf(hora, sizeof hora, "%02d:%02d:%02d:%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    AppendLogLine(LogFile, std::string(hora) + " - " + texto);
}

// The lines are joined by CR LF with none after the last; SetHeaderReq splits them again.
std::string TZURoWinReqResp::MontarCabecalhos() const
{
    std::string h = "Host: " + FHost;
    const std::string padrao = UseSSL() ? "443" : "80";
    // The port is named only when it is not the scheme's default: "Host: h" for https on 443,
    // "Host: h:8443" otherwise.
    if (FPort != padrao)
        h += ":" + FPort;
    if (!MimeType.empty()) {
        h += "\r\nContent-Type: " + MimeType;
        // Never a second charset parameter.
        if (!Charsets.empty() && !TemCharset(MimeType))
            h += "; charset=" + Charsets;
    }
    if (!Charsets.empty())
        h += "\r\nAccept-Charset: " + Charsets;
    // The action is sent between quotes, and a quote inside it is doubled: a"b becomes "a""b".
    if (!SOAPAction.empty()) {
        std::string acao;
        for (char c : SOAPAction)
            acao += c == '"' ? std::string("\"\"") : std::string(1, c);
        h += "\r\nSOAPAction: \"" + acao + "\"";
    }
    for (int i = 0; i < FHeaderReq.Count(); ++i)
        h += "\r\n" + FHeaderReq[i];
    return h;
}

// The steps call this first, apart from tracing, so an Abortar from another thread surfaces at the
// next step even when no transfer was running at that moment.
void TZURoWinReqResp::VerificarSessao()
{
    if (!FpSession)
        throw EZURoWinReqResp(kAbortada);
}

// Needs a modelo containing "%s": without it find returns npos and replace throws
// std::out_of_range instead of the intended exception. The codes are stored before the throw, so
// the caller can still read InternalErrorCode and HttpResultCode afterwards.
void TZURoWinReqResp::Falhar(const char* modelo)
{
    if (!FpSession && FResposta.Falha == platform::TFalhaHttp::Abortada)
        throw EZURoWinReqResp(kAbortada);
    FInternalErrorCode = static_cast<int>(FResposta.Falha);
    FHttpResultCode = GetResultCode();
    std::string texto = modelo;
    texto.replace(texto.find("%s"), 2, GetWinInetError(FInternalErrorCode));
    throw EZURoWinReqResp(texto);
}

bool TZURoWinReqResp::IsConnected()
{
    return FpSession;
}

// Emptying FResposta matters because Falhar takes its code from there; a failure left by the
// previous execution would otherwise be reported for a step that set none.
void TZURoWinReqResp::Init()
{
    CloseConnection();
    FHeaderResp.Clear();
    FRedirections = 0;
    FResposta = {};
}

bool TZURoWinReqResp::OpenSession()
{
    FpSession = true;
    // Starts from an empty request so that the certificate, proxy login and time-outs of an
    // earlier execution do not carry over. The other setting steps must therefore run after this
    // one.
    FPedido = {};
    FPedido.UserAgent = FUserAgent;
    FPedido.CABundle = CABundle;
    FPedido.IgnorarErrosCertificado = IgnorarErrosCertificado;
    if (!ProxyHost.empty()) {
        FPedido.Proxy = ProxyHostAndPort();
        FPedido.SemProxy = FSemProxy;
    }
    // The callback holds this object's pointer and lives in FPedido, a member of the same object,
    // which cannot be copied.
    if (!LogFile.empty())
        FPedido.Trace = [this](const std::string& linha) { Trace("  " + linha); };
    return true;
}

// Only raises the flag; no network traffic happens until SendData.
bool TZURoWinReqResp::OpenConnection()
{
    VerificarSessao();
    FpConnection = true;
    return true;
}

// Copies the method and address as they are now. It runs again after a redirection, which is how
// the new FURL and FMethod reach the request.
bool TZURoWinReqResp::OpenRequest()
{
    VerificarSessao();
    FPedido.Metodo = FMethod;
    FPedido.URL = FURL;
    FpRequest = true;
    return true;
}

bool TZURoWinReqResp::SetHeaderReq()
{
    const std::string h = MontarCabecalhos();
    Trace("  SetHeaderReq:\r\n" + h);
    VerificarSessao();
    // FPedido survives a redirection, so the lines of the previous send have to go first.
    FPedido.Cabecalhos.clear();
    size_t inicio = 0;
    // With "A\r\nB" the first pass takes "A" and moves inicio to 3, the second takes "B" and moves
    // it to 6, past the size of 4, which ends the loop. Empty lines are dropped.
    while (inicio <= h.size()) {
        size_t fim = h.find("\r\n", inicio);
        if (fim == std::string::npos)
            fim = h.size();
        if (fim > inicio)
            FPedido.Cabecalhos.push_back(h.substr(inicio, fim - inicio));
        inicio = fim + 2;
    }
    return FpRequest;
}

// The one step that goes to the network. Headers, status and body are all in FResposta when
// Executar returns, and FLidos goes back to 0 so that ReadData starts at the beginning of the new
// body.
bool TZURoWinReqResp::SendData(const Bytes& ABody)
{
    Trace("  SendData: " + std::to_string(ABody.size()) + " bytes\r\n" + ABody);
    VerificarSessao();
    if (!FpRequest)
        return false;
    FPedido.Corpo = ABody;
    FResposta = FCurl.Executar(FPedido);
    FLidos = 0;
    if (FResposta.Falha == platform::TFalhaHttp::Abortada)
        throw EZURoWinReqResp(kAbortada);
    return FResposta.Falha == platform::TFalhaHttp::Nenhuma;
}

// Publishes the header lines already received. A status of 0 means there was no HTTP answer and
// counts as failure.
bool TZURoWinReqResp::ReceiveResponse()
{
    Trace("  ReceiveResponse");
    VerificarSessao();
    FHeaderResp.Clear();
    for (const std::string& l : FResposta.Cabecalhos)
        FHeaderResp.Add(l);
    return FpRequest && FResposta.Status != 0;
}

int TZURoWinReqResp::ReadData(char* ABuffer, int ASize)
{
    Trace("  ReadData, BufferSize: " + std::to_string(ASize));
    VerificarSessao();
    if (!FpRequest)
        return -1;
    // FLidos never passes the body's size, so the subtraction cannot wrap. A 70000-byte body read
    // in blocks of 32768 gives 32768, 32768, 4464 and then 0. ASize must not be negative, because
    // it is converted to an unsigned size.
    const size_t n = std::min(static_cast<size_t>(ASize), FResposta.Corpo.size() - FLidos);
    std::copy_n(FResposta.Corpo.data() + FLidos, n, ABuffer);
    FLidos += n;
    return static_cast<int>(n);
}

bool TZURoWinReqResp::SetConnectionTimeOut()
{
    Trace("  SetConnectionTimeOut " + std::to_string(TimeOut));
    VerificarSessao();
    // Zero or a negative value leaves the time-outs that a fresh THttpPedido has.
    if (TimeOut > 0) {
        FPedido.TimeOutConexao = TimeOut;
        FPedido.TimeOut = TimeOut;
    }
    return FpSession;
}

// The base version only checks the session; choosing a TLS version is left to the override in
// TZURoWinHTTPReqResp.
bool TZURoWinReqResp::SetConnectionSSL()
{
    Trace("  SetConnectionSSL, UseSSL: " + SimNao(UseSSL()));
    VerificarSessao();
    return FpSession;
}

bool TZURoWinReqResp::SetConnectionCertificate()
{
    Trace("  SetConnectionCertificate, UseSSL: " + SimNao(UseSSL()));
    VerificarSessao();
    if (UseSSL() && CertContext) {
        // A certificate without its private key cannot be presented.
        if (!CertContext->Key()) {
            // No transfer has run yet, so the failure is recorded by hand to give Falhar a code
            // and a text. With plain HTTP the certificate is ignored and this check is skipped.
            FResposta.Falha = platform::TFalhaHttp::ChaveCliente;
            return false;
        }
        FPedido.Certificado = CertContext;
    }
    return FpRequest;
}

bool TZURoWinReqResp::SetConnectionSecurityFlags()
{
    Trace("  SetConnectionSecurityFlags, UseSSL: " + SimNao(UseSSL()));
    VerificarSessao();
    FPedido.IgnorarErrosCertificado = IgnorarErrosCertificado;
    return FpRequest;
}

bool TZURoWinReqResp::SetProxyUser()
{
    Trace("  SetProxyUser, User: " + ProxyUser);
    VerificarSessao();
    // Trimming serves only the blank test; user and password are passed on exactly as set. A
    // password is looked at only when there is a user.
    if (!TrimText(ProxyUser).empty()) {
        FPedido.ProxyUsuario = ProxyUser;
        if (!TrimText(ProxyPass).empty())
            FPedido.ProxySenha = ProxyPass;
    }
    return FpRequest;
}

// Lowers the flags only. FPedido and FResposta stay as they are, so the details of a failure
// outlive the closing.
void TZURoWinReqResp::CloseConnection()
{
    FpRequest = false;
    FpConnection = false;
    FpSession = false;
}

// Code 12002 gives "Erro: 12002 - TimeOut de Requisição", and code 0 gives an empty text. Falhar
// passes a TFalhaHttp value converted to int, so an entry is found only when the enum uses the
// same number. The library's own text is used only for the failure currently held in FResposta,
// since it would not describe another code.
std::string TZURoWinReqResp::GetWinInetError(int ACode)
{
    static const std::map<int, const char*> textos = {
        {12002, "TimeOut de Requisição"},
        {12007, "O nome do servidor não pode ser resolvido"},
        {12029, "Conexão com o Servidor falhou"},
        {12030, "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi "
                "encontrado"},
        {12031, "A conexão com o servidor foi redefinida"},
        {12045, "Certificado raiz não é confiável pelo provedor de confiança"},
        {12057, "Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline"},
        {12157, "Erro relacionado ao Canal Seguro"},
        {12175, "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo "
                "servidor"},
        {12185, "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O "
                "certificado de cliente pode ter sido importado para o computador sem a chave privada"},
        {12186, "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
    };
    std::string texto;
    if (auto it = textos.find(ACode); it != textos.end())
        texto = LiteralAsNative(it->second);
    else if (ACode != 0 && ACode == static_cast<int>(FResposta.Falha))
        // No text of ours: the library's own description of the failure.
        texto = FResposta.ErroCurl;
    texto = TrimText(texto);
    if (ACode != 0)
        texto = std::to_string(ACode) + " - " + texto;
    if (!texto.empty())
        texto = "Erro: " + texto;
    return texto;
}

// The body and the "POST" method stay set on the object after the call.
void TZURoWinReqResp::Execute(const Bytes& DataToPost, std::ostream& AResp)
{
    Data = DataToPost;
    SetMethod("POST");
    Execute(AResp);
}

void TZURoWinReqResp::AbrirSessao()
{
    Trace("OpenSession, URL: " + FURL + ", Proxy: " + ProxyHostAndPort());
    // A proxy is looked up in the environment only when none was named, and for the scheme of the
    // current address. The result must be stored before OpenSession, which copies the proxy fields
    // into FPedido.
    if (ProxyHost.empty()) {
        const platform::TProxyAmbiente p = platform::ProxyDoAmbiente(UseSSL());
        const std::string texto = p.Host.empty() ? "" : (p.Porta.empty() ? p.Host : p.Host + ":" + p.Porta);
        Trace("  FindIEProxy: " + texto);
        ProxyHost = p.Host;
        ProxyPort = p.Porta;
        FSemProxy = p.SemProxy;
    }
    Trace("  CheckProxyParams: " + ProxyHostAndPort());
    if (!OpenSession())
        Falhar("Falha abrindo Sessão HTTP. %s");
    if (!SetConnectionTimeOut())
        Falhar("Falha ajustando Timeout da Conexão. %s");
    if (!SetConnectionSSL())
        Falhar("Falha ajustando SSL. %s");
}

void TZURoWinReqResp::AbrirConexao()
{
    Trace("OpenConnection, Port: " + std::to_string(PortNumber()) + ", Host: " + FHost);
    if (!OpenConnection())
        Falhar("Falha abrindo Conexão HTTP. %s");
}

// OpenRequest goes first because it raises FpRequest, which the three steps after it return as
// their result.
void TZURoWinReqResp::AbrirRequisicao()
{
    Trace("OpenRequest, Method: " + FMethod + ", URI: " + FURI + ", UseSSL: " + SimNao(UseSSL()));
    if (!OpenRequest())
        Falhar("Falha abrindo Requisição HTTP. %s");
    if (!SetConnectionCertificate())
        Falhar("Falha ajustando certificado na Conexão. %s");
    if (!SetConnectionSecurityFlags())
        Falhar("Falha ajustando parâmetros de segurança na Conexão. %s");
    if (!SetProxyUser())
        Falhar("Falha ajustando Usuário no Proxy. %s");
}

void TZURoWinReqResp::Enviar()
{
    Trace("Send");
    if (!SetHeaderReq())
        Falhar("Falha ajustando o Cabeçalho da Requisição. %s");
    // The conversion works on a copy; Data keeps its original bytes, so a 307 or 308 converts them
    // again from the start instead of encoding them twice.
    const Bytes corpo = EncodeDataToUTF8 ? NativeToUTF8Bytes(AnsiToNative(Data)) : Data;
    // Saved before the list is cleared below, because AjustarRedirecionamento restores it for 307
    // and 308. The extra headers otherwise serve a single send; if SendData fails they remain in
    // FHeaderReq.
    FHeaderEnviado.Assign(FHeaderReq);
    if (!SendData(corpo))
        Falhar("Falha Enviando a Requisição. %s");
    FHeaderReq.Clear();
}

// Drains the body through ReadData until it returns 0, so an override of that step still decides
// what is received.
void TZURoWinReqResp::Receber(std::ostream& Resp)
{
    Trace("Receive");
    if (!ReceiveResponse())
        Falhar("Falha ao Receber Resposta. %s");
    std::string cabecalho;
    for (int i = 0; i < FHeaderResp.Count(); ++i)
        cabecalho += FHeaderResp[i] + "\r\n";
    Trace("  Response Header: " + std::to_string(cabecalho.size()) + " bytes\r\n" + cabecalho);
    std::string corpo;
    std::string bloco(kBloco, '\0');
    for (;;) {
        const int n = ReadData(bloco.data(), kBloco);
        if (n < 0)
            Falhar("Falha ao Ler Dados da Resposta. %s");
        Trace("  BytesRead: " + std::to_string(n));
        if (n == 0)
            break;
        corpo.append(bloco.data(), static_cast<size_t>(n));
    }
    if (!corpo.empty())
        Trace("  Response Data: " + std::to_string(corpo.size()) + " bytes\r\n" + corpo);
    FInternalErrorCode = 0;
    FHttpResultCode = GetResultCode();
    // Kept aside rather than written to Resp, because this answer may turn out to be a
    // redirection. The next answer then replaces it, and Execute writes only the last one.
    FCorpoFinal = std::move(corpo);
    (void)Resp;
}

// Returning false makes the current answer the final one. That covers other statuses, a missing or
// unresolvable Location, and a redirection arriving after ten were followed, which the caller
// receives as it came. The base GetResultCode returns 0, so redirections are followed only where a
// derived class supplies the real status.
bool TZURoWinReqResp::AjustarRedirecionamento()
{
    const int s = FHttpResultCode;
    if ((s != 301 && s != 302 && s != 303 && s != 307 && s != 308) || FRedirections >= kMaxRedirecionamentos)
        return false;
    ++FRedirections;
    Trace("AdjustForRedirection - " + std::to_string(FRedirections));
    std::string local = FHeaderResp.GetHeaderValue("Location:");
    if (local.empty())
        local = FResposta.Cabecalho("Location");
    local = TrimText(local.substr(0, local.find(';')));
    Trace("  Location: " + local);
    // Has to run before SetURL, since the current FURL is the base for a relative Location.
    const std::string novo = platform::ResolverURL(FURL, local);
    if (local.empty() || novo.empty())
        return false;
    // Also replaces host and port, so the next Host header names the new server. After the
    // execution URL() returns the last address, not the first.
    SetURL(novo);
    // Enviar has already emptied FHeaderReq, hence the copy back; Data, MimeType and FMethod are
    // simply left alone.
    if (s == 307 || s == 308) {
        // Same method, same body, same headers.
        FHeaderReq.Assign(FHeaderEnviado);
    } else {
        Data.clear();
        FHeaderReq.Clear();
        MimeType = "text/html";
        // A POST answered with 302 goes on as GET, and so does a PUT answered with 303.
        if (FMethod != "GET" && (s == 303 || FMethod == "POST"))
            FMethod = "GET";
    }
    FHeaderResp.Clear();
    return true;
}

// The session is opened once and kept across redirections, so proxy and time-outs stay in FPedido
// while the connection and request steps run again. On failure the flags are lowered and the
// exception passes on with nothing written to Resp.
void TZURoWinReqResp::Execute(std::ostream& Resp)
{
    Init();
    try {
        AbrirSessao();
        AbrirConexao();
        AbrirRequisicao();
        for (;;) {
            Enviar();
            Receber(Resp);
            if (!AjustarRedirecionamento())
                break;
            // Another address: its own connection and request.
            AbrirConexao();
            AbrirRequisicao();
        }
    } catch (...) {
        CloseConnection();
        throw;
    }
    CloseConnection();
    Resp.write(FCorpoFinal.data(), static_cast<std::streamsize>(FCorpoFinal.size()));
    FCorpoFinal.clear();
}

void TZURoWinReqResp::Abortar()
{
    // The flags go down before the transfer is told to stop, so by the time the running step
    // returns, the session already counts as closed.
    FpRequest = false;
    FpConnection = false;
    FpSession = false;
    FCurl.Abortar();
}

// --- The two stacks --------------------------------------------------------------------

TZURoWinHTTPReqResp::TZURoWinHTTPReqResp()
{
    FUserAgent = "WinHTTP ZURo/1.0";
}

bool TZURoWinHTTPReqResp::OpenSession()
{
    // The base step must come first because it replaces FPedido. "localhost" is filled in only
    // when the environment supplied no bypass list of its own.
    TZURoWinReqResp::OpenSession();
    if (!ProxyHost.empty() && FPedido.SemProxy.empty())
        FPedido.SemProxy = "localhost";
    return true;
}

bool TZURoWinHTTPReqResp::SetConnectionSSL()
{
    TZURoWinReqResp::SetConnectionSSL();
    // LT_SSLv3, for example, has no matching version, so the execution ends with the secure
    // channel failure before anything is sent. For plain HTTP SSLType is not consulted.
    if (UseSSL() && !VersaoTLSDe(SSLType, FPedido.VersaoTLS)) {
        FResposta.Falha = platform::TFalhaHttp::CanalSeguro;
        return false;
    }
    return true;
}

TZURoWinINetReqResp::TZURoWinINetReqResp()
{
    FUserAgent = "WinINet ZURo/1.0";
}

// Adds nothing to the base session: the bypass list stays as found, and without an override of
// SetConnectionSSL the value of SSLType has no effect here.
bool TZURoWinINetReqResp::OpenSession()
{
    TZURoWinReqResp::OpenSession();
    return true;
}
