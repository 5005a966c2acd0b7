/*
 * Loads a certificate with its private key from PKCS#12 bytes, or a certificate alone from Base64
 * DER, reads its data into FpDadosCertificado, and makes or checks digests and signatures with
 * OpenSSL. FPrivKey and FCertificado are owned here and freed by LiberarChaves. Signing loads the
 * certificate on demand when FPrivKey is null, and checking a signature does so when FCertificado
 * is null. Stream digests build a context per call, while digests of bytes in memory reuse one
 * context and the digests already fetched by the thread.
 */
#include "ZURoDFeOpenSSL.h"

#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "Base64.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeWinCrypt.h"
#include "ZURoDates.h"
#include "ZURoNumbers.h"

void CarregarProvedoresOpenSSL()
{
    static std::once_flag umaVez;
    // Loaded once for the whole process; the handles are kept, so the providers stay reachable.
    [[maybe_unused]] static OSSL_PROVIDER* provedores[2] = {};
    std::call_once(umaVez, [] {
        // Loading one provider explicitly stops the default one from loading
        // by itself, so both are loaded.
        provedores[0] = OSSL_PROVIDER_load(nullptr, "legacy");
        provedores[1] = OSSL_PROVIDER_load(nullptr, "default");
    });
}

namespace
{

// Drains the thread's error queue, oldest entry first. ERR_get_error removes what it returns, so a
// second call in a row gives an empty text.
std::string ErroOpenSSL()
{
    std::string texto;
    unsigned long codigo;
    char buf[256];
    while ((codigo = ERR_get_error()) != 0) {
        ERR_error_string_n(codigo, buf, sizeof buf);
        if (!texto.empty())
            texto += "; ";
        texto += buf;
    }
    return texto;
}

// Reads until BIO_read gives zero or less, as a drained memory BIO does. Bytes are appended by
// count, so zeros inside DER survive.
std::string LerBIO(BIO* bio)
{
    std::string texto;
    char buf[1024];
    int n;
    while ((n = BIO_read(bio, buf, sizeof buf)) > 0)
        texto.append(buf, static_cast<size_t>(n));
    return texto;
}

std::string NomeX509(const X509_NAME* nome)
{
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, nome, 0, XN_FLAG_SEP_CPLUS_SPC);
    std::string texto = LerBIO(bio);
    BIO_free(bio);
    return texto;
}

const char* NomeDigest(TSSLDgst digest)
{
    switch (digest) {
    case TSSLDgst::dgstMD2:
        return "md2";
    case TSSLDgst::dgstMD4:
        return "md4";
    case TSSLDgst::dgstMD5:
        return "md5";
    case TSSLDgst::dgstRMD160:
        return "rmd160";
    case TSSLDgst::dgstSHA:
        return "sha";
    case TSSLDgst::dgstSHA1:
        return "sha1";
    case TSSLDgst::dgstSHA256:
        return "sha256";
    case TSSLDgst::dgstSHA512:
        return "sha512";
    }
    return "";
}

// The ICP-Brasil document in the certificate's extensions: after the bytes of
// the end of the OID and its explicit tag come one length byte and the value,
// which may still carry its own string header.
std::string DocumentoIcpBrasil(X509* cert, const unsigned char (&marca)[4])
{
    for (int i = 0;; ++i) {
        X509_EXTENSION* ext = X509_get_ext(cert, i);
        if (!ext)
            return {};
        const ASN1_OCTET_STRING* dados = X509_EXTENSION_get_data(ext);
        const unsigned char* p = ASN1_STRING_get0_data(dados);
        const size_t n = static_cast<size_t>(ASN1_STRING_length(dados));
        // The bound j + 4 < n keeps the length byte inside the data. With n = 20 and a match at j
        // = 3, the length is p[7] and the value starts at 8; a length of 14 is cut to the 12 bytes
        // that remain.
        for (size_t j = 0; j + 4 < n; ++j) {
            if (std::memcmp(p + j, marca, 4) != 0)
                continue;
            const size_t inicio = j + 5;
            const size_t tamanho = std::min<size_t>(p[j + 4], n - inicio);
            return ValorDocumentoIcpBrasil(
                std::string_view(reinterpret_cast<const char*>(p + inicio), tamanho));
        }
    }
}

// notAfter as local time: read in UTC (UTCTime years 50-99 are 19xx) and
// converted with the offset in force at that date.
TDateTime DataLocal(const ASN1_TIME* t)
{
    std::tm tm{};
    // The null test comes first because ASN1_TIME_to_tm takes null as the current time. A missing
    // or unreadable date gives 0.
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return 0;
    // timegm reads the fields as UTC; mktime would shift the moment by the local offset.
    const std::time_t segundos = timegm(&tm);
    return UnixTimeToLocalDateTime(segundos);
}

} // namespace

TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& AFSSL) : TDFeSSLCryptClass(AFSSL)
{
    // Needed before digests too, not just for PKCS#12: MD4, for one, lives in the legacy provider.
    CarregarProvedoresOpenSSL();
}

TDFeOpenSSL::~TDFeOpenSSL()
{
    LiberarChaves();
}

void TDFeOpenSSL::LiberarChaves()
{
    EVP_PKEY_free(FPrivKey);
    FPrivKey = nullptr;
    X509_free(FCertificado);
    FCertificado = nullptr;
}

void* TDFeOpenSSL::CertContextWinApi()
{
    // Loading comes before DadosPFX is read. The import is then done once, and the pointer
    // returned still belongs to this object until DescarregarCertificado.
    CarregarCertificadoSeNecessario();
    if (!FContextoWinApi)
        PFXDataToCertContextWinApi(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), FStoreWinApi, FContextoWinApi);
    return FContextoWinApi.get();
}

void TDFeOpenSSL::Clear()
{
    TDFeSSLCryptClass::Clear();
    FVersao.clear();
    FVersaoAntiga = false;
}

void TDFeOpenSSL::DescarregarCertificado()
{
    LiberarChaves();
    FContextoWinApi.reset();
    FStoreWinApi.reset();
    TDFeSSLCryptClass::DescarregarCertificado();
}

int TDFeOpenSSL::LoadPFXData(const Bytes& dados, const Bytes& senha, std::string& erro)
{
    ERR_clear_error();
    EVP_PKEY_free(FPrivKey);
    FPrivKey = nullptr;
    BIO* bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    int resultado = -1;
    if (p12) {
        X509_free(FCertificado);
        FCertificado = nullptr;
        const char* pass = senha.c_str();
        // The MAC is checked before parsing so that a wrong password gives 0 and not the general
        // -1. PKCS#12 derives different keys from an empty password and a missing one, so an empty
        // senha is tried both ways. A container without a MAC goes straight to parsing.
        if (PKCS12_mac_present(p12) && !PKCS12_verify_mac(p12, pass, static_cast<int>(senha.size())) &&
            !(senha.empty() && PKCS12_verify_mac(p12, nullptr, 0))) {
            resultado = 0;
        } else {
            STACK_OF(X509)* ca = nullptr;
            // The caller owns the key and certificate that PKCS12_parse hands out, so they go
            // straight into the fields. A container with no certificate leaves resultado at -1.
            if (PKCS12_parse(p12, pass, &FPrivKey, &FCertificado, &ca) > 0 && FCertificado) {
                FillCertificateDataOpenSSL(FCertificado);
                resultado = 1;
            }
            sk_X509_pop_free(ca, X509_free);
        }
        PKCS12_free(p12);
    }
    BIO_free(bio);
    if (resultado < 0)
        erro = ErroOpenSSL();
    return resultado;
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX()
{
    CarregarProvedoresOpenSSL();
    std::string erro;
    const int r = LoadPFXData(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), erro);
    if (r == 0)
        throw EZURoDFeException(
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
    // The queue can be empty here, for instance when the container parsed but held no certificate;
    // the fixed text is used then.
    if (r < 0)
        throw EZURoDFeException("Erro ao ler informações do Certificado.\r\n" +
                                (erro.empty() ? std::string("Dados PKCS#12 inválidos") : "OpenSSL: " + erro));
}

void TDFeOpenSSL::FillCertificateDataOpenSSL(X509* cert)
{
    TDadosCertificado& d = FpDadosCertificado;
    d.Clear();

    const ASN1_INTEGER* serie = X509_get_serialNumber(cert);
    // These bytes are the magnitude, most significant first, without the zero DER puts before a
    // high bit: 00 8F 12 is read as 8F 12.
    d.NumeroSerie = BytesToHexText(
        std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serie)), ASN1_STRING_length(serie)));

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert, EVP_sha1(), md, &n) == 1)
        d.ThumbPrint = BytesToHexText(std::string(reinterpret_cast<const char*>(md), n));

    d.SetSubjectName(NomeX509(X509_get_subject_name(cert)));

    // The extensions are searched only if CNPJ is still empty after the subject name is set, so
    // the subject name wins.
    if (d.CNPJ.empty()) {
        static const unsigned char kCNPJ[4] = {0x01, 0x03, 0x03, 0xA0};
        static const unsigned char kCPF[4] = {0x01, 0x03, 0x01, 0xA0};
        d.CNPJ = DocumentoIcpBrasil(cert, kCNPJ).substr(0, 14);
        if (d.CNPJ.empty()) {
            const std::string pf = DocumentoIcpBrasil(cert, kCPF);
            // The first 8 characters are skipped and the next 11 taken; a value of 8 characters or
            // fewer leaves CNPJ empty.
            d.CNPJ = pf.size() > 8 ? pf.substr(8, 11) : std::string();
        }
    }

    d.DataVenc = DataLocal(X509_get0_notAfter(cert));
    d.SetIssuerName(NomeX509(X509_get_issuer_name(cert)));

    BIO* bio = BIO_new(BIO_s_mem());
    i2d_X509_bio(bio, cert);
    d.DERBase64 = EncodeBase64Bytes(LerBIO(bio));
    BIO_free(bio);

    d.Tipo = TSSLTipoCertificado::tpcA1;
}

// Leaves FCertificado set and FPrivKey null, which is enough to check signatures. Bad DER returns
// false with the previous certificate already unloaded.
bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64)
{
    DescarregarCertificado();
    const Bytes der = DecodeBase64Bytes(DadosX509Base64);
    BIO* bio = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
    X509* cert = d2i_X509_bio(bio, nullptr);
    BIO_free(bio);
    if (!cert)
        return false;
    FCertificado = cert;
    FillCertificateDataOpenSSL(cert);
    return true;
}

std::string TDFeOpenSSL::OpenSSLVersion()
{
    OpenSSLOldVersion();
    return OpenSSL_version(OPENSSL_VERSION);
}

bool TDFeOpenSSL::OpenSSLOldVersion()
{
    if (FVersao.empty()) {
        const unsigned long numero = OpenSSL_version_num();
        if (numero == 0) {
            // With no number, the version is the second word of the text: "OpenSSL 3.0.2 ..."
            // gives "3.0.2".
            const std::string texto = OpenSSL_version(OPENSSL_VERSION);
            const size_t espaco = texto.find(' ');
            FVersao = TrimText(espaco == std::string::npos ? texto : texto.substr(espaco + 1));
            FVersao = FVersao.substr(0, FVersao.find(' '));
        } else {
            char hex[24];
            std::snprintf(hex, sizeof hex, "%09lX", numero);
            const std::string h = hex;
            FVersao = h.substr(0, 2) + "." + h.substr(2, 2) + "." + h.substr(4, 2) + "." + h.substr(6);
        }
        FVersaoAntiga = CompareVersionText(FVersao, "1.1.0", '.') < 0;
    }
    return FVersaoAntiga;
}

namespace
{
// Feeds the stream, from its start, to the digest context.
void Digerir(EVP_MD_CTX* ctx, std::istream& s)
{
    // A stream read to its end has its fail flag set, and seekg would then do nothing.
    s.clear();
    s.seekg(0, std::ios::beg);
    // One block buffer per thread: no allocation per digest.
    thread_local std::vector<char> bloco(32768);
    while (s) {
        // A short last read sets the fail flag, yet its bytes still count: 70000 bytes arrive as
        // 32768, 32768 and 4464, and the loop then ends.
        s.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        const std::streamsize lidos = s.gcount();
        if (lidos <= 0)
            break;
        EVP_DigestUpdate(ctx, bloco.data(), static_cast<size_t>(lidos));
    }
    s.clear();
}

struct TContexto {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_MD* md = nullptr;
    ~TContexto()
    {
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
    }
};
} // namespace

Bytes TDFeOpenSSL::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina)
{
    const char* nome = NomeDigest(Digest);
    // The test is on the key because a certificate loaded by CarregarCertificadoPublico has none.
    if (Assina && !FPrivKey)
        CarregarCertificado();
    TContexto c;
    c.md = EVP_MD_fetch(nullptr, nome, nullptr);
    if (!c.md) {
        ERR_clear_error();
        throw EZURoDFeException(std::string("Erro ao carregar Digest: ") + nome);
    }
    EVP_DigestInit_ex(c.ctx, c.md, nullptr);
    Digerir(c.ctx, AStream);
    if (Assina) {
        // EVP_PKEY_get_size is the largest signature the key can make, 256 bytes for RSA 2048; n
        // receives the real length, and only that many bytes are returned.
        std::vector<unsigned char> assinatura(static_cast<size_t>(EVP_PKEY_get_size(FPrivKey)));
        unsigned int n = 0;
        if (EVP_SignFinal(c.ctx, assinatura.data(), &n, FPrivKey) != 1)
            throw EZURoDFeException("Erro ao assinar: " + ErroOpenSSL());
        return Bytes(reinterpret_cast<const char*>(assinatura.data()), n);
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(c.ctx, md, &n);
    return Bytes(reinterpret_cast<const char*>(md), n);
}

namespace
{
// The digest implementations fetched once per thread (a fetch looks the name up among the
// providers each time), with one context reused by every digest of the thread.
struct TDigestsDaThread {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_MD* mds[8] = {};
    ~TDigestsDaThread()
    {
        EVP_MD_CTX_free(ctx);
        for (EVP_MD* md : mds)
            EVP_MD_free(md);
    }
};
} // namespace

Bytes TDFeOpenSSL::CalcHashBytes(std::string_view Dados, TSSLDgst Digest, bool Assina)
{
    const char* nome = NomeDigest(Digest);
    if (Assina && !FPrivKey)
        CarregarCertificado();
    thread_local TDigestsDaThread t;
    // The enumeration value is the slot in mds. One beyond the eight slots is handed to the base
    // class.
    const size_t i = static_cast<size_t>(Digest);
    if (i >= std::size(t.mds))
        return TDFeSSLCryptClass::CalcHashBytes(Dados, Digest, Assina);
    if (!t.mds[i]) {
        t.mds[i] = EVP_MD_fetch(nullptr, nome, nullptr);
        if (!t.mds[i]) {
            ERR_clear_error();
            throw EZURoDFeException(std::string("Erro ao carregar Digest: ") + nome);
        }
    }
    // Starting anew resets the shared context, whatever state an earlier signature or exception
    // left in it.
    EVP_DigestInit_ex(t.ctx, t.mds[i], nullptr);
    EVP_DigestUpdate(t.ctx, Dados.data(), Dados.size());
    if (Assina) {
        std::vector<unsigned char> assinatura(static_cast<size_t>(EVP_PKEY_get_size(FPrivKey)));
        unsigned int n = 0;
        if (EVP_SignFinal(t.ctx, assinatura.data(), &n, FPrivKey) != 1)
            throw EZURoDFeException("Erro ao assinar: " + ErroOpenSSL());
        return Bytes(reinterpret_cast<const char*>(assinatura.data()), n);
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(t.ctx, md, &n);
    return Bytes(reinterpret_cast<const char*>(md), n);
}

bool TDFeOpenSSL::ValidarHash(std::istream& AStream, TSSLDgst Digest, const Bytes& Hash, bool Assinado)
{
    const char* nome = NomeDigest(Digest);
    if (Assinado && !FCertificado)
        CarregarCertificado();
    TContexto c;
    c.md = EVP_MD_fetch(nullptr, nome, nullptr);
    if (!c.md) {
        ERR_clear_error();
        throw EZURoDFeException(std::string("Erro ao carregar Digest: ") + nome);
    }
    EVP_DigestInit_ex(c.ctx, c.md, nullptr);
    Digerir(c.ctx, AStream);
    if (Assinado) {
        EVP_PKEY* publica = X509_get_pubkey(FCertificado);
        const int r = EVP_VerifyFinal(c.ctx, reinterpret_cast<const unsigned char*>(Hash.data()),
                                      static_cast<unsigned int>(Hash.size()), publica);
        EVP_PKEY_free(publica);
        // A failed check can leave entries in the queue that would turn up in a later message from
        // ErroOpenSSL.
        ERR_clear_error();
        // EVP_VerifyFinal gives 0 for a wrong signature and a negative value for other errors;
        // only 1 counts as valid.
        return r == 1;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(c.ctx, md, &n);
    // Hash must hold the raw digest bytes; hexadecimal or Base64 text does not match.
    return Hash == Bytes(reinterpret_cast<const char*>(md), n);
}
