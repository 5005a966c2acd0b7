#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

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

// --- The device's key, read once ----------------------------------------------------------------

// Size and modification time of a file (size -1 when it cannot be read).
struct TVersaoArquivo {
    long long tamanho = -1, segundos = 0, nanos = 0;
    bool operator==(const TVersaoArquivo&) const = default;
};

TVersaoArquivo Versao(const std::string& arquivo)
{
    TVersaoArquivo v;
    struct stat st {
    };
    if (::stat(arquivo.c_str(), &st) == 0)
        v = {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
             static_cast<long long>(st.st_mtim.tv_nsec)};
    return v;
}

// The key and certificate of a device folder, read once, under the versions of the files they were
// read from: an activation that makes new ones is seen at the next signing.
struct TChaves {
    TVersaoArquivo versaoChave, versaoCert;
    TChave chave;
    // The certificate's DER in Base64 as the signature's KeyInfo carries it; empty until an XML is
    // signed.
    std::string certificado;
};

// Guards the table; a signature holds its own reference to the keys it uses.
std::mutex GTravaChaves;
std::map<std::string, std::shared_ptr<TChaves>> GChaves;

// Lines of 64 characters, each but the last followed by a line break, as xmlsec writes Base64.
std::string EmLinhas(const std::string& base64)
{
    std::string r;
    r.reserve(base64.size() + base64.size() / 64 + 1);
    for (size_t i = 0; i < base64.size(); i += 64) {
        if (i > 0)
            r += '\n';
        r.append(base64, i, 64);
    }
    return r;
}

// The folder's keys, read again when their files changed. With comCertificado the certificate's
// Base64 is read too when it was not yet.
std::shared_ptr<TChaves> Chaves(const std::string& pasta, bool comCertificado = false)
{
    const TVersaoArquivo versaoChave = Versao(pasta + "/chave.pem");
    const TVersaoArquivo versaoCert = Versao(pasta + "/certificado.pem");
    std::lock_guard<std::mutex> trava(GTravaChaves);
    std::shared_ptr<TChaves>& c = GChaves[pasta];
    if (!c || !(c->versaoChave == versaoChave) || !(c->versaoCert == versaoCert)) {
        auto novas = std::make_shared<TChaves>();
        novas->versaoChave = versaoChave;
        novas->versaoCert = versaoCert;
        const std::string pem = LerArquivo(pasta + "/chave.pem");
        TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        novas->chave.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
        if (!novas->chave) {
            c.reset();
            falhar("SAT sem chave (não ativado)");
        }
        c = std::move(novas);
    }
    if (comCertificado && c->certificado.empty()) {
        const std::string pem = LerArquivo(pasta + "/certificado.pem");
        TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        TCert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        unsigned char* der = nullptr;
        const int n = cert ? i2d_X509(cert.get(), &der) : -1;
        if (n <= 0)
            falhar("chave do SAT");
        c->certificado =
            EmLinhas(EncodeBase64Bytes(std::string(reinterpret_cast<const char*>(der), n))) + "\n";
        OPENSSL_free(der);
    }
    return c;
}

// The Base64 RSA PKCS#1 v1.5 signature with SHA-256 of the bytes.
std::string Assinatura(EVP_PKEY* chave, std::string_view texto, const char* oQue)
{
    std::unique_ptr<EVP_MD_CTX, TLibera<EVP_MD_CTX, EVP_MD_CTX_free>> ctx(EVP_MD_CTX_new());
    size_t tamanho = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tamanho, reinterpret_cast<const unsigned char*>(texto.data()),
                       texto.size()) != 1)
        falhar(oQue);
    std::string assinatura(tamanho, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                       reinterpret_cast<const unsigned char*>(texto.data()), texto.size()) != 1)
        falhar(oQue);
    assinatura.resize(tamanho);
    return EncodeBase64Bytes(assinatura);
}

// Whether C14N shows the node: inside the subtree of the element given (an attribute or a namespace
// declaration by the element that holds it).
int Dentro(void* dados, xmlNodePtr no, xmlNodePtr pai)
{
    const auto* raiz = static_cast<const xmlNode*>(dados);
    xmlNodePtr n =
        (no == nullptr || no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    for (; n; n = n->parent)
        if (n == raiz)
            return 1;
    return 0;
}

// Inclusive Canonical XML 1.0 without comments of the element's subtree in its document; of the
// whole document for none.
std::string Canonico(xmlDocPtr doc, xmlNodePtr elemento)
{
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf)
        falhar("canonicalização");
    const int r = elemento ? xmlC14NExecute(doc, Dentro, elemento, XML_C14N_1_0, nullptr, 0, buf)
                           : xmlC14NExecute(doc, nullptr, nullptr, XML_C14N_1_0, nullptr, 0, buf);
    std::string texto;
    if (r >= 0)
        texto.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)),
                     xmlOutputBufferGetSize(buf));
    xmlOutputBufferClose(buf);
    if (r < 0)
        falhar("canonicalização");
    return texto;
}

// A child element in its parent's namespace, after a line break as xmlsec's templates put one (and
// a line break before the first child).
xmlNodePtr Filho(xmlNodePtr pai, const char* nome, const std::string& texto = {})
{
    if (!pai->children)
        xmlAddChild(pai, xmlNewText(BAD_CAST "\n"));
    xmlNodePtr no = xmlNewChild(pai, pai->ns, BAD_CAST nome, nullptr);
    if (!texto.empty())
        xmlAddChild(no, xmlNewText(BAD_CAST texto.c_str()));
    xmlAddChild(pai, xmlNewText(BAD_CAST "\n"));
    return no;
}

xmlNodePtr ComAlgoritmo(xmlNodePtr no, const char* algoritmo)
{
    xmlNewProp(no, BAD_CAST "Algorithm", BAD_CAST algoritmo);
    return no;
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
    return Assinatura(Chaves(pasta)->chave.get(), texto, "assinatura do QR Code");
}

std::string AssinarXml(const std::string& pasta, xmlDocPtr doc, const std::string& id)
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    xmlNodePtr infCFe = nullptr;
    for (xmlNodePtr c = raiz ? raiz->children : nullptr; c && !infCFe; c = c->next)
        if (c->type == XML_ELEMENT_NODE && !c->ns && xmlStrEqual(c->name, BAD_CAST "infCFe"))
            infCFe = c;
    if (!infCFe || !xmlHasProp(infCFe, BAD_CAST "Id"))
        falhar("CF-e sem infCFe/Id");
    const std::shared_ptr<TChaves> chaves = Chaves(pasta, true);

    // The reference is infCFe, a sibling of the signature: the enveloped-signature transform takes
    // nothing out of it. Under a bare root that holds nothing else, its canonical form is the whole
    // document's without the root's two tags, which libxml2 writes without asking node by node.
    std::string referenciado;
    const bool soInfCFe = doc->children == raiz && !raiz->next && !raiz->properties && !raiz->nsDef &&
                          !raiz->ns && raiz->children == infCFe && !infCFe->next;
    if (soInfCFe) {
        referenciado = Canonico(doc, nullptr);
        const std::string nome = reinterpret_cast<const char*>(raiz->name);
        const std::string abre = "<" + nome + ">", fecha = "</" + nome + ">";
        if (referenciado.compare(0, abre.size(), abre) != 0 ||
            referenciado.size() < abre.size() + fecha.size() ||
            referenciado.compare(referenciado.size() - fecha.size(), fecha.size(), fecha) != 0)
            falhar("canonicalização");
        referenciado = referenciado.substr(abre.size(), referenciado.size() - abre.size() - fecha.size());
    } else {
        referenciado = Canonico(doc, infCFe);
    }
    unsigned char sha[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(referenciado.data()), referenciado.size(), sha);

    // The signature as xmlsec's template and writer lay it out, made in a document of its own: its
    // SignedInfo is canonicalised there (the bare root above it declares nothing, so the namespaces
    // in scope are the same), then it goes last under the root.
    std::unique_ptr<xmlDoc, TLibera<xmlDoc, xmlFreeDoc>> docAssinatura(xmlNewDoc(BAD_CAST "1.0"));
    xmlNodePtr assinatura = xmlNewDocNode(docAssinatura.get(), nullptr, BAD_CAST "Signature", nullptr);
    xmlSetNs(assinatura, xmlNewNs(assinatura, BAD_CAST "http://www.w3.org/2000/09/xmldsig#", nullptr));
    xmlDocSetRootElement(docAssinatura.get(), assinatura);
    xmlNodePtr signedInfo = Filho(assinatura, "SignedInfo");
    ComAlgoritmo(Filho(signedInfo, "CanonicalizationMethod"),
                 "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    ComAlgoritmo(Filho(signedInfo, "SignatureMethod"), "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
    xmlNodePtr referencia = Filho(signedInfo, "Reference");
    xmlNewProp(referencia, BAD_CAST "URI", BAD_CAST("#" + id).c_str());
    xmlNodePtr transformacoes = Filho(referencia, "Transforms");
    ComAlgoritmo(Filho(transformacoes, "Transform"), "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
    ComAlgoritmo(Filho(transformacoes, "Transform"), "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    ComAlgoritmo(Filho(referencia, "DigestMethod"), "http://www.w3.org/2001/04/xmlenc#sha256");
    Filho(referencia, "DigestValue",
          EncodeBase64Bytes(std::string(reinterpret_cast<const char*>(sha), sizeof sha)));
    Filho(assinatura, "SignatureValue",
          EmLinhas(Assinatura(chaves->chave.get(), Canonico(docAssinatura.get(), signedInfo),
                              "assinatura do CF-e")));
    Filho(Filho(Filho(assinatura, "KeyInfo"), "X509Data"), "X509Certificate", chaves->certificado);
    xmlAddChild(raiz, xmlDocCopyNode(assinatura, doc, 1));

    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &saida, &tamanho, "UTF-8");
    std::string resultado(reinterpret_cast<const char*>(saida), static_cast<size_t>(tamanho));
    xmlFree(saida);
    return resultado;
}

} // namespace satemulador
