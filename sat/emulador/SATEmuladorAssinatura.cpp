#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysdata.h>
#include <xmlsec/list.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "Base64.h"
#include "SATEmuladorInterno.h"

namespace satemulador
{

namespace
{

template <class T, void (*F)(T*)> struct TLibera {
    void operator()(T* p) const { F(p); }
};
using TChave = std::unique_ptr<EVP_PKEY, TLibera<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TLibera<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TLibera<BIO, BIO_free_all>>;

void falhar(const std::string& o_que)
{
    throw std::runtime_error("emulador SAT: " + o_que);
}

std::string conteudoBio(BIO* bio)
{
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    return std::string(dados, static_cast<size_t>(n));
}

std::string tempoCompacto(const ASN1_TIME* t)
{
    std::tm tm{};
    if (ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

void adicionarExtensao(X509* cert, int nid, const char* valor)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!ext)
        falhar("extensão do certificado");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

TChave lerChave(const std::string& pasta)
{
    const std::string pem = LerArquivo(pasta + "/chave.pem");
    TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    TChave chave(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!chave)
        falhar("SAT sem chave (não ativado)");
    return chave;
}

// xmlsec is set up once per load of the library and left to the process; when
// the process had set it up already, that set-up is used as it is.
bool GXmlsecNosso = false;

void iniciarXmlsec()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        xmlInitParser();
        if (xmlSecPtrListIsValid(xmlSecKeyDataIdsGet()) && xmlSecPtrListGetSize(xmlSecKeyDataIdsGet()) > 0)
            return;
        if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            falhar("xmlsec não inicia");
        GXmlsecNosso = true;
    });
}

// Releases xmlsec with the library, so a reload starts it afresh.
__attribute__((destructor)) void encerrarXmlsec()
{
    if (!GXmlsecNosso)
        return;
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
}

} // namespace

void CriarChaveECertificado(const std::string& pasta, long nserieSAT, const std::string& cnpj,
                            std::string& emissao, std::string& vencimento)
{
    TChave chave(EVP_RSA_gen(2048));
    if (!chave)
        falhar("chave RSA");
    TCert cert(X509_new());
    X509_set_version(cert.get(), 2);
    unsigned char serie[8];
    RAND_bytes(serie, sizeof serie);
    serie[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serie, sizeof serie, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), chave.get());
    X509_NAME* nome = X509_get_subject_name(cert.get());
    const std::string cn = "SAT EMULADO " + std::to_string(nserieSAT);
    const std::string o = "CNPJ " + cnpj;
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(o.c_str()), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), nome);
    adicionarExtensao(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    adicionarExtensao(cert.get(), NID_key_usage, "critical,digitalSignature,nonRepudiation,keyCertSign");
    if (X509_sign(cert.get(), chave.get(), EVP_sha256()) <= 0)
        falhar("assinatura do certificado");

    TBio bioChave(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bioChave.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    TBio bioCert(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bioCert.get(), cert.get());
    GravarArquivo(pasta + "/chave.pem", conteudoBio(bioChave.get()));
    GravarArquivo(pasta + "/certificado.pem", conteudoBio(bioCert.get()));
    emissao = tempoCompacto(X509_get0_notBefore(cert.get()));
    vencimento = tempoCompacto(X509_get0_notAfter(cert.get()));
}

std::string AssinarTexto(const std::string& pasta, std::string_view texto)
{
    TChave chave = lerChave(pasta);
    std::unique_ptr<EVP_MD_CTX, TLibera<EVP_MD_CTX, EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    size_t tamanho = 0;
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tamanho, reinterpret_cast<const unsigned char*>(texto.data()),
                       texto.size()) != 1)
        falhar("assinatura do QR Code");
    std::string assinatura(tamanho, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                       reinterpret_cast<const unsigned char*>(texto.data()), texto.size()) != 1)
        falhar("assinatura do QR Code");
    assinatura.resize(tamanho);
    return EncodeBase64Bytes(assinatura);
}

std::string AssinarXml(const std::string& pasta, const std::string& xml, const std::string& id)
{
    iniciarXmlsec();
    const std::string chavePem = LerArquivo(pasta + "/chave.pem");
    const std::string certPem = LerArquivo(pasta + "/certificado.pem");
    std::unique_ptr<xmlDoc, TLibera<xmlDoc, xmlFreeDoc>> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    if (!doc)
        falhar("CF-e gerado não lê");
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    xmlNodePtr infCFe = xmlSecFindChild(raiz, BAD_CAST "infCFe", nullptr);
    xmlAttrPtr atributo = infCFe ? xmlHasProp(infCFe, BAD_CAST "Id") : nullptr;
    if (!atributo)
        falhar("CF-e sem infCFe/Id");
    xmlAddID(nullptr, doc.get(), BAD_CAST id.c_str(), atributo);

    xmlNodePtr assinatura =
        xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha256Id, nullptr);
    xmlAddChild(raiz, assinatura);
    const std::string uri = "#" + id;
    xmlNodePtr referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha256Id, nullptr,
                                                            BAD_CAST uri.c_str(), nullptr);
    xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId);
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlSecTmplKeyInfoAddX509Data(keyInfo);
    if (!referencia || !keyInfo)
        falhar("modelo da assinatura");

    std::unique_ptr<xmlSecDSigCtx, TLibera<xmlSecDSigCtx, xmlSecDSigCtxDestroy>> ctx(
        xmlSecDSigCtxCreate(nullptr));
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(chavePem.data()),
                                                static_cast<xmlSecSize>(chavePem.size()),
                                                xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    if (!ctx->signKey ||
        xmlSecCryptoAppKeyCertLoadMemory(ctx->signKey, reinterpret_cast<const xmlSecByte*>(certPem.data()),
                                         static_cast<xmlSecSize>(certPem.size()), xmlSecKeyDataFormatPem) < 0)
        falhar("chave do SAT");
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0)
        falhar("assinatura do CF-e");

    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
    std::string resultado(reinterpret_cast<const char*>(saida), static_cast<size_t>(tamanho));
    xmlFree(saida);
    return resultado;
}

} // namespace satemulador
