/*
 * Turns a THttpPedido into options on a fresh libcurl easy handle, drives that handle on the
 * object's long-lived multi handle and collects the answer in a THttpResposta. While the exchange
 * runs, libcurl calls back with a TContexto that points to both, so body, header lines, trace text
 * and the client certificate pass through callbacks and not through return values. The multi
 * handle owns the open connections; Executar replaces it when the TLS identity changes, under the
 * mutex that Abortar takes to wake it. The free functions at the end work only on URL and proxy
 * text.
 */
#include "HttpCurl.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace platform
{

namespace
{

// Shared by the constructor and the URL functions, so whichever runs first initialises libcurl,
// once for the process, even with several threads starting together.
std::once_flag gCurlIniciado;

void IniciarCurl()
{
    std::call_once(gCurlIniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Minusculas(std::string s)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which the
    // bytes of accented text are where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Aparar(const std::string& s)
{
    // Text made only of blanks ends with a equal to b and gives an empty string.
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// Plain pointers to Executar's argument and local result. They hold because the easy handle that
// carries them is destroyed before Executar returns.
struct TContexto {
    const THttpPedido* pedido;
    THttpResposta* resposta;
};

// Called once per piece of body, so the pieces are appended. Returning any other count than the
// one received would make libcurl fail the transfer with a write error.
size_t AoEscrever(char* dados, size_t tam, size_t n, void* usuario)
{
    static_cast<TContexto*>(usuario)->resposta->Corpo.append(dados, tam * n);
    return tam * n;
}

// Gets one header line per call, not zero-terminated, with its line break. The blank line that
// closes the headers becomes empty here and is not stored.
size_t AoCabecalho(char* dados, size_t tam, size_t n, void* usuario)
{
    auto* r = static_cast<TContexto*>(usuario)->resposta;
    std::string linha(dados, tam * n);
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r'))
        linha.pop_back();
    // A new status line (after a 100 Continue, or a proxy's CONNECT answer)
    // starts the headers over.
    if (linha.rfind("HTTP/", 0) == 0)
        r->Cabecalhos.clear();
    if (!linha.empty())
        r->Cabecalhos.push_back(linha);
    return tam * n;
}

// libcurl may hand over several lines in one call: "GET / HTTP/1.1\r\nHost: a\r\n\r\n" going out
// reaches Trace as "> GET / HTTP/1.1" and "> Host: a", the blank line dropped.
int AoDepurar(CURL*, curl_infotype tipo, char* dados, size_t tam, void* usuario)
{
    const auto* pedido = static_cast<TContexto*>(usuario)->pedido;
    if (!pedido->Trace)
        return 0;
    const char* prefixo = nullptr;
    switch (tipo) {
    case CURLINFO_TEXT:
        prefixo = "* ";
        break;
    case CURLINFO_HEADER_IN:
        prefixo = "< ";
        break;
    case CURLINFO_HEADER_OUT:
        prefixo = "> ";
        break;
    // Bodies and raw TLS records are not traced, only libcurl's own text and the headers.
    default:
        return 0;
    }
    std::string texto(dados, tam);
    size_t inicio = 0;
    while (inicio < texto.size()) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos)
            fim = texto.size();
        std::string linha = texto.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        if (!linha.empty())
            pedido->Trace(prefixo + linha);
        // For a last line without a break, fim is the text's size, so this steps past the end and
        // the loop stops.
        inicio = fim + 1;
    }
    return 0;
}

// The client certificate goes into the TLS context straight from memory.
CURLcode AoContextoSSL(CURL*, void* sslctx, void* usuario)
{
    // Runs when a new TLS connection is set up, not when an open one is reused. That is why
    // Executar must drop the open connections when the certificate changes.
    const auto* pedido = static_cast<TContexto*>(usuario)->pedido;
    const PCertContext& cert = pedido->Certificado;
    if (!cert)
        return CURLE_OK;
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    // The certificate goes in before its key, and the last check confirms that the two belong
    // together. A missing key or any refusal ends the exchange as CURLE_SSL_CERTPROBLEM, which
    // Classificar reports as ChaveCliente.
    if (!cert->Key() || SSL_CTX_use_certificate(ctx, cert->Cert()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, cert->Key()) != 1 || SSL_CTX_check_private_key(ctx) != 1)
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

// The result code alone does not decide two of the cases: send and receive failures also look at
// the error text, and a rejected server certificate looks at OpenSSL's verification result.
TFalhaHttp Classificar(CURLcode codigo, const std::string& texto, long verificacao)
{
    const std::string t = Minusculas(texto);
    switch (codigo) {
    case CURLE_OK:
        return TFalhaHttp::Nenhuma;
    case CURLE_OPERATION_TIMEDOUT:
        return TFalhaHttp::TempoEsgotado;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TFalhaHttp::NomeNaoResolvido;
    case CURLE_COULDNT_CONNECT:
        return TFalhaHttp::ConexaoRecusada;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // A server that refuses the client's certificate says so with a TLS
        // alert after the handshake (TLS 1.3).
        if (t.find("alert") != std::string::npos)
            return TFalhaHttp::CanalSeguro;
        // Without a TLS alert in the text, an answer that is missing or cut short counts as closed
        // by the other side; a failed send or receive counts as reset.
        return (codigo == CURLE_GOT_NOTHING || codigo == CURLE_PARTIAL_FILE) ? TFalhaHttp::ConexaoEncerrada
                                                                             : TFalhaHttp::ConexaoRedefinida;
    case CURLE_PEER_FAILED_VERIFICATION:
        // These results all mean that no trusted issuer was found for the chain. Other reasons,
        // such as an expired certificate or a wrong host name, fall to the default.
        switch (verificacao) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return TFalhaHttp::AutoridadeDesconhecida;
        default:
            return TFalhaHttp::CertificadoServidor;
        }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return TFalhaHttp::CanalSeguro;
    case CURLE_SSL_CERTPROBLEM:
        return TFalhaHttp::ChaveCliente;
    case CURLE_ABORTED_BY_CALLBACK:
        return TFalhaHttp::Abortada;
    default:
        return TFalhaHttp::Outra;
    }
}

// The plain constant sets only the lowest version and the MAX one the highest, so the two joined
// pin exactly one version. Negociar sets the lowest alone and leaves the top to the library.
long VersaoCurl(TVersaoTLS v)
{
    switch (v) {
    case TVersaoTLS::TLSv1_0:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_0);
    case TVersaoTLS::TLSv1_1:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_1) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1);
    case TVersaoTLS::TLSv1_2:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);
    case TVersaoTLS::TLSv1_3:
        return static_cast<long>(CURL_SSLVERSION_TLSv1_3) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3);
    case TVersaoTLS::Negociar:
        break;
    }
    return CURL_SSLVERSION_TLSv1_2;
}

bool TemCabecalho(const std::vector<std::string>& linhas, const char* nome)
{
    const std::string prefixo = Minusculas(std::string(nome) + ":");
    for (const std::string& l : linhas)
        if (Minusculas(l.substr(0, prefixo.size())) == prefixo)
            return true;
    return false;
}

} // namespace

std::string THttpResposta::Cabecalho(const std::string& nome) const
{
    // An absent header and one with an empty value both give an empty string.
    const std::string prefixo = Minusculas(nome + ":");
    for (const std::string& l : Cabecalhos)
        if (Minusculas(l.substr(0, prefixo.size())) == prefixo)
            return Aparar(l.substr(prefixo.size()));
    return {};
}

THttpCurl::THttpCurl()
{
    // The global set-up has to come before any other libcurl call.
    IniciarCurl();
    FCurl = curl_multi_init();
}

THttpCurl::~THttpCurl()
{
    curl_multi_cleanup(static_cast<CURLM*>(FCurl));
}

void THttpCurl::Abortar()
{
    // The flag is set before the wake-up. In the other order the loop in Executar could wake,
    // still see false and sleep for up to another second. A wake-up sent while nothing is polling
    // is kept by libcurl for the next poll.
    FAbortado = true;
    std::lock_guard<std::mutex> trava(FTrava);
    curl_multi_wakeup(static_cast<CURLM*>(FCurl));
}

void THttpCurl::Rearmar()
{
    // To be called once the aborted Executar has returned: cleared earlier, the flag could be gone
    // before the loop looks at it, and the exchange would go on.
    FAbortado = false;
}

THttpResposta THttpCurl::Executar(const THttpPedido& pedido)
{
    THttpResposta resposta;
    TContexto contexto{&pedido, &resposta};
    // Everything that decides how a TLS connection is made. With no certificate, no bundle, errors
    // not ignored and Negociar, it reads "||0|0".
    const std::string identidade = (pedido.Certificado ? pedido.Certificado->HashSHA1() : std::string()) + "|" +
                                   pedido.CABundle + "|" + (pedido.IgnorarErrosCertificado ? "1" : "0") + "|" +
                                   std::to_string(static_cast<int>(pedido.VersaoTLS));
    // The stored identity starts empty and a built one never is, so the first exchange also passes
    // here. Cleaning up the multi handle closes its connections; the lock keeps Abortar from
    // waking a handle that is being destroyed.
    if (identidade != FIdentidadeTLS) {
        std::lock_guard<std::mutex> trava(FTrava);
        curl_multi_cleanup(static_cast<CURLM*>(FCurl));
        FCurl = curl_multi_init();
        FIdentidadeTLS = identidade;
    }
    auto* multi = static_cast<CURLM*>(FCurl);
    CURL* c = curl_easy_init();
    char erro[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, pedido.URL.c_str());
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // HTTP/1.1 everywhere: header names keep the letter case the server gave.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AoEscrever);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &contexto);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, AoCabecalho);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &contexto);
    if (pedido.Trace) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, AoDepurar);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &contexto);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }

    // An empty method counts as GET. A GET that has a body takes the last branch, where it is sent
    // like a POST under its own method name.
    const std::string metodo = pedido.Metodo.empty() ? "GET" : pedido.Metodo;
    if (metodo == "GET" && pedido.Corpo.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (metodo == "HEAD") {
        // Tells libcurl to expect no body after the headers. The request's Corpo is not sent with
        // HEAD.
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // The explicit size lets the body hold zero bytes. libcurl does not copy POSTFIELDS, so
        // pedido.Corpo must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pedido.Corpo.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, pedido.Corpo.data());
        if (metodo != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.c_str());
    }

    curl_slist* cabecalhos = nullptr;
    for (const std::string& l : pedido.Cabecalhos)
        cabecalhos = curl_slist_append(cabecalhos, l.c_str());
    // Nothing the caller did not ask for.
    for (const char* nome : {"Accept", "Expect", "Content-Type"})
        if (!TemCabecalho(pedido.Cabecalhos, nome))
            cabecalhos = curl_slist_append(cabecalhos, (std::string(nome) + ":").c_str());
    // A name with a bare colon tells libcurl to leave its own header out. Without this a POST body
    // would be announced as application/x-www-form-urlencoded. The list is not copied, so it is
    // freed only after the transfer.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos);
    if (!pedido.UserAgent.empty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, pedido.UserAgent.c_str());

    if (pedido.TimeOutConexao > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pedido.TimeOutConexao));
    if (pedido.TimeOut > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(pedido.TimeOut));

    // An empty proxy also keeps libcurl from reading the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, pedido.Proxy.c_str());
    if (!pedido.Proxy.empty()) {
        if (!pedido.ProxyUsuario.empty())
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, pedido.ProxyUsuario.c_str());
        if (!pedido.ProxySenha.empty())
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, pedido.ProxySenha.c_str());
        if (!pedido.SemProxy.empty())
            curl_easy_setopt(c, CURLOPT_NOPROXY, pedido.SemProxy.c_str());
    }

    curl_easy_setopt(c, CURLOPT_SSLVERSION, VersaoCurl(pedido.VersaoTLS));
    if (!pedido.CABundle.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, pedido.CABundle.c_str());
    // The first option checks the certificate's chain, the second, with 2, that it was issued for
    // the host in the URL.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, pedido.IgnorarErrosCertificado ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, pedido.IgnorarErrosCertificado ? 0L : 2L);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, AoContextoSSL);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &contexto);

    CURLcode codigo = CURLE_OK;
    bool terminou = false;
    // An abort stays in force until Rearmar, so a request made meanwhile fails here without
    // touching the network.
    if (FAbortado) {
        codigo = CURLE_ABORTED_BY_CALLBACK;
        terminou = true;
    } else {
        curl_multi_add_handle(multi, c);
        // Each round looks at the abort flag, lets libcurl do what it can without blocking,
        // collects the result if there is one, and otherwise sleeps until there is traffic, a
        // wake-up or a second has passed.
        while (!terminou) {
            if (FAbortado) {
                codigo = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int rodando = 0;
            if (curl_multi_perform(multi, &rodando) != CURLM_OK) {
                codigo = CURLE_FAILED_INIT;
                break;
            }
            int n = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &n))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) {
                    // The message belongs to the multi handle and is valid only until the easy
                    // handle is removed, so its result is copied now.
                    codigo = msg->data.result;
                    terminou = true;
                }
            if (!terminou)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Taken out mid-way, the connection is closed.
        curl_multi_remove_handle(multi, c);
    }

    // Read on failure too: an exchange that times out in the middle of the body keeps its status,
    // headers and the part already received, so callers must look at Falha and not only at Status.
    long status = 0, verificacao = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &verificacao);
    resposta.Status = static_cast<int>(status);
    resposta.CodigoCurl = static_cast<int>(codigo);
    if (codigo != CURLE_OK) {
        // The buffer holds the detailed text when libcurl wrote one; otherwise the general text
        // for the code is used. An abort always gets the same fixed text.
        resposta.ErroCurl = erro[0] ? std::string(erro) : std::string(curl_easy_strerror(codigo));
        if (codigo == CURLE_ABORTED_BY_CALLBACK)
            resposta.ErroCurl = "Operation was aborted";
        while (!resposta.ErroCurl.empty() && resposta.ErroCurl.back() == '\n')
            resposta.ErroCurl.pop_back();
        resposta.Falha = Classificar(codigo, resposta.ErroCurl, verificacao);
    }
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(c);
    return resposta;
}

std::string ResolverURL(const std::string& base, const std::string& referencia)
{
    IniciarCurl();
    std::string ref = referencia;
    if (Minusculas(ref.substr(0, 4)) == "www.")
        ref = "http://" + ref;
    CURLU* u = curl_url();
    std::string resultado;
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, ref.c_str(), 0) == CURLUE_OK) {
        char* texto = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &texto, 0) == CURLUE_OK && texto) {
            resultado = texto;
            curl_free(texto);
        }
    }
    curl_url_cleanup(u);
    return resultado;
}

bool PartesURL(const std::string& url, std::string& esquema, std::string& host, std::string& porta)
{
    IniciarCurl();
    CURLU* u = curl_url();
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    // Gives an empty string when the URL did not parse or lacks the part, so the three outputs are
    // overwritten even when the function returns false.
    auto parte = [&](CURLUPart qual) {
        std::string r;
        char* texto = nullptr;
        if (ok && curl_url_get(u, qual, &texto, 0) == CURLUE_OK && texto) {
            r = texto;
            curl_free(texto);
        }
        return r;
    };
    esquema = parte(CURLUPART_SCHEME);
    host = parte(CURLUPART_HOST);
    porta = parte(CURLUPART_PORT);
    curl_url_cleanup(u);
    // "[::1]" becomes "::1".
    if (host.size() > 1 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return ok;
}

TProxyAmbiente ProxyDoAmbiente(bool https)
{
    auto ler = [](const char* nome) -> std::string {
        const char* v = std::getenv(nome);
        return v ? v : "";
    };
    std::string valor;
    // The lower-case variable wins over the upper-case one. For https, the http variables serve
    // when neither https one has a value.
    if (https)
        valor = !ler("https_proxy").empty() ? ler("https_proxy") : ler("HTTPS_PROXY");
    if (valor.empty())
        valor = !ler("http_proxy").empty() ? ler("http_proxy") : ler("HTTP_PROXY");
    TProxyAmbiente p;
    // Filled in even when there is no proxy to return.
    p.SemProxy = !ler("no_proxy").empty() ? ler("no_proxy") : ler("NO_PROXY");
    valor = Aparar(valor);
    if (valor.empty())
        return p;
    if (size_t e = valor.find("://"); e != std::string::npos)
        valor = valor.substr(e + 3);
    if (size_t barra = valor.find('/'); barra != std::string::npos)
        valor = valor.substr(0, barra);
    // The last "@" ends the credentials and the first ":" splits them, so a password may contain
    // both characters.
    if (size_t arroba = valor.rfind('@'); arroba != std::string::npos) {
        const std::string cred = valor.substr(0, arroba);
        valor = valor.substr(arroba + 1);
        const size_t dp = cred.find(':');
        p.Usuario = cred.substr(0, dp);
        if (dp != std::string::npos)
            p.Senha = cred.substr(dp + 1);
    }
    const size_t dp = valor.rfind(':');
    // A colon with "]" after it lies inside an IPv6 address and starts no port: "[::1]" is all
    // host, while "[::1]:3128" splits into "[::1]" and "3128". The brackets stay in Host.
    if (dp != std::string::npos && valor.find(']', dp) == std::string::npos) {
        p.Host = valor.substr(0, dp);
        p.Porta = valor.substr(dp + 1);
    } else {
        p.Host = valor;
    }
    return p;
}

} // namespace platform
