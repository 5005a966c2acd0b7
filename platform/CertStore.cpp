/*
 * Loads certificates and private keys from folders, PKCS#12 blobs and PEM or DER files, and works
 * on them through OpenSSL. OpenSystemStore passes each file to LerEntrada, which builds contexts
 * and gives one to Add and the rest to AddHidden. A context with a key registers it under a name
 * made from the certificate's hash; CryptAcquireCertificatePrivateKey gives out that name and
 * CryptAcquireContext turns it back into the key. TCryptHash collects data, then closes at the
 * first request for its digest, signature or check. Falha records failure codes per thread.
 */
#include "CertStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "FileIO.h"
#include "PathMap.h"

namespace fs = std::filesystem;

namespace platform
{

namespace
{
thread_local uint32_t tUltimoErro = 0;

// Once a program loads a provider itself, OpenSSL no longer loads the default one on demand, so
// both are named here. Legacy supplies old algorithms such as MD4 and the RC2 found in older
// PKCS#12 files. The entry points that decode PKCS#12 or fetch a digest call this first; call_once
// makes later calls do nothing.
void Provedores()
{
    static std::once_flag umaVez;
    std::call_once(umaVez, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

// The constant false lets a caller write "return ok || Falha(code)", which records the code only
// when ok is false. The OpenSSL queue is emptied so that old errors are not taken for those of a
// later call on this thread.
bool Falha(uint32_t codigo)
{
    ERR_clear_error();
    tUltimoErro = codigo;
    return false;
}

// The bytes of the file; none when it cannot be read, so the entry is left out of the store.
Bytes LerArquivo(const fs::path& p)
{
    Bytes dados;
    int erro = 0;
    ReadWholeFile(p.string(), dados, erro);
    return dados;
}

// Two lowercase digits a byte, high half first: the bytes 4 and 14 give "04 0e" with espacos and
// "040e" without.
std::string Hex(const unsigned char* p, size_t n, bool espacos)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (espacos && i)
            s += ' ';
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Keys by container name, so that a signer holding only the provider's names
// finds the key again while a context keeps it.
std::mutex gContainersLock;
// Callers hold gContainersLock for as long as they use the map. A name stays in it after its key
// is gone, so finding an entry is not enough: its weak pointer must still lock.
std::map<std::string, std::weak_ptr<EVP_PKEY>>& Containers()
{
    static std::map<std::string, std::weak_ptr<EVP_PKEY>> m;
    return m;
}

// Compares the certificates alone. A context with a key and one without it are equal when they
// hold the same certificate, which is what lets Add replace one by the other.
bool Iguais(const TCertContext& a, const TCertContext& b)
{
    return X509_cmp(a.Cert(), b.Cert()) == 0;
}

// A PFX's contexts: each certificate with the key whose public part it holds.
PCertStore ImportarPKCS12(PKCS12* p12, const Bytes& password)
{
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const char* pass = password.c_str();
    // PFXImportCertStore has already put the password through SenhaConfere, so a failure here is
    // reported as bad data and not as a wrong password.
    if (PKCS12_parse(p12, pass, &chave, &cert, &ca) <= 0) {
        Falha(NTE_BAD_DATA);
        return nullptr;
    }
    // PKCS12_parse gives the key's certificate apart; the order the file holds
    // the certificates in comes from its bags.
    auto store = TCertStore::OpenMemoryStore();
    std::vector<X509*> ordem;
    // Walks the file's safes, plain or password-encrypted, to collect certificates in file order.
    // For another kind of safe, or one that does not decrypt, sacos stays null; the loop condition
    // then skips it and the import goes on.
    if (STACK_OF(PKCS7)* seguros = PKCS12_unpack_authsafes(p12)) {
        for (int i = 0; i < sk_PKCS7_num(seguros); ++i) {
            PKCS7* p7 = sk_PKCS7_value(seguros, i);
            STACK_OF(PKCS12_SAFEBAG)* sacos = nullptr;
            const int nid = OBJ_obj2nid(p7->type);
            if (nid == NID_pkcs7_data)
                sacos = PKCS12_unpack_p7data(p7);
            else if (nid == NID_pkcs7_encrypted)
                sacos = PKCS12_unpack_p7encdata(p7, pass, static_cast<int>(password.size()));
            for (int j = 0; sacos && j < sk_PKCS12_SAFEBAG_num(sacos); ++j) {
                const PKCS12_SAFEBAG* saco = sk_PKCS12_SAFEBAG_value(sacos, j);
                // get1 hands over a reference of its own, so x outlives the bags freed below. The
                // loop over ordem releases it.
                if (PKCS12_SAFEBAG_get_nid(saco) == NID_certBag)
                    if (X509* x = PKCS12_SAFEBAG_get1_cert(saco))
                        ordem.push_back(x);
            }
            sk_PKCS12_SAFEBAG_pop_free(sacos, PKCS12_SAFEBAG_free);
        }
        sk_PKCS7_pop_free(seguros, PKCS7_free);
    }
    // With no certificate from the bags, those PKCS12_parse found serve instead, the key's own
    // first. They are duplicated because the next loop frees every item of ordem, while cert and
    // ca are freed separately at the end.
    if (ordem.empty()) {
        if (cert)
            ordem.push_back(X509_dup(cert));
        for (int i = 0; ca && i < sk_X509_num(ca); ++i)
            ordem.push_back(X509_dup(sk_X509_value(ca, i)));
    }
    for (X509* x : ordem) {
        // The key goes only to a certificate whose public key matches it. In a file with a leaf,
        // an intermediate and a root, the leaf gets the key and the other two get null.
        EVP_PKEY* k = (chave && X509_check_private_key(x, chave) == 1) ? chave : nullptr;
        store->Add(std::make_shared<TCertContext>(x, k));
        X509_free(x);
    }
    // Each mismatch in X509_check_private_key leaves an error in the queue although nothing failed
    // here.
    ERR_clear_error();
    EVP_PKEY_free(chave);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
    return store;
}

// Password callback for PEM keys: u is the Bytes given to LerPEM, and the result is the number of
// bytes written, cut to the buffer's size. Passing a callback also keeps OpenSSL from asking for
// the password at the terminal.
int SenhaPEM(char* buf, int size, int, void* u)
{
    const Bytes* senha = static_cast<const Bytes*>(u);
    const int n = std::min<int>(size, static_cast<int>(senha->size()));
    std::copy_n(senha->data(), n, buf);
    return n;
}

// The certificates and the key of a PEM (or DER) file.
bool LerPEM(const Bytes& dados, const Bytes& senha, std::vector<X509*>& certs, EVP_PKEY*& chave)
{
    BIO* bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
    // Blocks of other types, such as a private key between two certificates, are skipped by the
    // reader. The loop ends when no further certificate is found, which OpenSSL reports as an
    // error, hence the clearing below.
    while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        certs.push_back(x);
    BIO_free(bio);
    ERR_clear_error();
    // DER is tried only when no PEM certificate was found. It yields one certificate at most, and
    // d2i_X509 moves p, not the buffer.
    if (certs.empty()) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.data());
        if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(dados.size())))
            certs.push_back(x);
        ERR_clear_error();
    }
    // A key the caller already has is kept. The search needs a new BIO because the certificate
    // loop has read the first one to its end, and the key may stand before the certificates.
    if (!chave) {
        bio = BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()));
        chave = PEM_read_bio_PrivateKey(bio, nullptr, SenhaPEM, const_cast<Bytes*>(&senha));
        BIO_free(bio);
        ERR_clear_error();
    }
    return !certs.empty();
}

// One entry of a folder store; why it shows no certificate, or empty when it shows one (or is
// not an entry: a .key beside its certificate, any other file).
std::string LerEntrada(TCertStore& store, const fs::path& arquivo, const Bytes& senha)
{
    std::string ext = arquivo.extension().string();
    // Lower case makes "LOJA.PFX" count as ".pfx". The cast to unsigned char matters, since
    // tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool pkcs12 = ext == ".pfx" || ext == ".p12";
    // An empty answer means "nothing to report", so .key files and unrelated files do not appear
    // among the rejected entries.
    if (!pkcs12 && ext != ".pem" && ext != ".crt" && ext != ".cer")
        return {};
    Bytes dados;
    int erro = 0;
    if (ReadWholeFile(arquivo.string(), dados, erro) != TFileReadResult::Read)
        return erro == EACCES ? "sem permissão de leitura"
                              : "não pôde ser lido (" + std::string(std::strerror(erro)) + ")";
    std::vector<PCertContext> contextos;
    if (pkcs12) {
        PCertStore pfx = PFXImportCertStore(dados, senha);
        if (!pfx) {
            // Reads the code PFXImportCertStore has just left on this thread, so no other call
            // that may fail can come between the two.
            if (GetLastCryptError() != ERROR_INVALID_PASSWORD)
                return "não é um arquivo PKCS#12 válido";
            return senha.empty() ? "pede senha, e nenhuma foi dada" : "a senha dada não abre o arquivo";
        }
        contextos = pfx->Certificates();
    } else {
        std::vector<X509*> certs;
        EVP_PKEY* chave = nullptr;
        LerPEM(dados, senha, certs, chave);
        // Reached when the file has no key or its key did not open with the password. For
        // "loja.crt" the key is then looked for in "loja.key", using the same password.
        if (!chave) {
            fs::path key = arquivo;
            key.replace_extension(".key");
            std::error_code ec;
            if (fs::is_regular_file(key, ec)) {
                std::vector<X509*> nenhum;
                LerPEM(LerArquivo(key), senha, nenhum, chave);
            }
        }
        for (X509* x : certs) {
            // A key that belongs to none of the certificates is dropped without an error, and the
            // entry then shows its first certificate with no key.
            EVP_PKEY* k = (chave && X509_check_private_key(x, chave) == 1) ? chave : nullptr;
            contextos.push_back(std::make_shared<TCertContext>(x, k));
            X509_free(x);
        }
        EVP_PKEY_free(chave);
        ERR_clear_error();
    }
    if (contextos.empty())
        return pkcs12 ? "não traz certificado" : "não traz certificado (PEM ou DER)";
    // With the contexts [CA, leaf with key], the leaf is shown and the CA goes in hidden, where
    // chain building can find it. With no key at all, the first certificate is shown.
    auto mostrado = std::find_if(contextos.begin(), contextos.end(), [](auto& c) { return c->Key(); });
    if (mostrado == contextos.end())
        mostrado = contextos.begin();
    // Add replaces an equal certificate from an earlier file, so the later file wins but the
    // certificate keeps its earlier place in the store.
    store.Add(*mostrado);
    for (auto& c : contextos)
        if (c != *mostrado)
            store.AddHidden(c);
    return {};
}
} // namespace

// Successful calls do not set this back to zero, so the code means something only right after a
// call that failed. Opening a system store can also change it, through a PKCS#12 entry that was
// refused.
uint32_t GetLastCryptError()
{
    return tUltimoErro;
}

void SetLastCryptError(uint32_t code)
{
    tUltimoErro = code;
}

// --- TCertContext ----------------------------------------------------------------------

TCertContext::TCertContext(X509* cert, EVP_PKEY* key) : FCert(cert), FKey(key)
{
    // The context holds its own references, so callers still free theirs after construction.
    X509_up_ref(FCert);
    if (FKey)
        EVP_PKEY_up_ref(FKey);
    // The name depends on the certificate alone: the prefix and the 40 hex digits of its 20-byte
    // SHA-1. Contexts made from the same certificate therefore share one container name. FCert
    // must be set by now, because HashSHA1 reads it.
    const Bytes h = HashSHA1();
    FContainer = "ZURo-" + Hex(reinterpret_cast<const unsigned char*>(h.data()), h.size(), false);
    if (FKey) {
        // The registry keeps a weak reference: the key lives as long as some
        // context (or a signer that acquired it) holds it.
        EVP_PKEY_up_ref(FKey);
        // FKeyShared owns the second reference, separate from the one the destructor frees through
        // FKey. Without the extra up_ref the key would be freed twice.
        FKeyShared = std::shared_ptr<EVP_PKEY>(FKey, EVP_PKEY_free);
        std::lock_guard<std::mutex> l(gContainersLock);
        auto& registro = Containers()[FContainer];
        // A new name gets an empty weak pointer, which counts as expired, so a first registration
        // and one after the old key has gone take the same path. A key still alive is left in
        // place.
        if (registro.expired())
            registro = FKeyShared;
    }
}

TCertContext::~TCertContext()
{
    // Gives back only the two references counted in the constructor; FKeyShared gives back its own
    // when the members are destroyed. A signer that acquired the key keeps it alive beyond this
    // point.
    X509_free(FCert);
    EVP_PKEY_free(FKey);
}

Bytes TCertContext::Encoded() const
{
    // With a null pointer, i2d_X509 allocates the buffer itself, and it must go back through
    // OPENSSL_free once copied.
    unsigned char* der = nullptr;
    const int n = i2d_X509(FCert, &der);
    if (n <= 0)
        return {};
    Bytes b(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return b;
}

// OpenSSL keeps the number's bytes most significant first, so they are reversed: serial 0x010203
// comes out as 03 02 01.
Bytes TCertContext::SerialNumberBlob() const
{
    const ASN1_INTEGER* s = X509_get0_serialNumber(FCert);
    Bytes b(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), static_cast<size_t>(ASN1_STRING_length(s)));
    std::reverse(b.begin(), b.end());
    return b;
}

Bytes TCertContext::HashSHA1() const
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(FCert, EVP_sha1(), md, &n);
    return Bytes(reinterpret_cast<char*>(md), n);
}

PCertContext CertCreateCertificateContext(const Bytes& der)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!x) {
        Falha(CRYPT_E_ASN1_BADTAG);
        return nullptr;
    }
    // The context takes its own reference, so x is released right after it.
    auto ctx = std::make_shared<TCertContext>(x, nullptr);
    X509_free(x);
    return ctx;
}

std::string CertNameToStr(const X509* cert, bool issuer)
{
    const X509_NAME* nome = issuer ? X509_get_issuer_name(cert) : X509_get_subject_name(cert);
    std::string texto;
    // Encoded names usually run from the country down to the common name, so walking backwards
    // puts the most specific part first: C=BR, O=Loja, CN=Caixa becomes "CN=Caixa, O=Loja, C=BR".
    for (int i = X509_NAME_entry_count(nome) - 1; i >= 0; --i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(nome, i);
        const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(e));
        std::string campo;
        switch (nid) {
        case NID_commonName: campo = "CN"; break;
        case NID_organizationName: campo = "O"; break;
        case NID_organizationalUnitName: campo = "OU"; break;
        case NID_countryName: campo = "C"; break;
        case NID_localityName: campo = "L"; break;
        case NID_stateOrProvinceName: campo = "S"; break;
        case NID_streetAddress: campo = "STREET"; break;
        case NID_pkcs9_emailAddress: campo = "E"; break;
        // Attributes without a short name here appear by numeric OID; a name's serialNumber, for
        // example, gives "OID.2.5.4.5=...".
        default: {
            char oid[80];
            OBJ_obj2txt(oid, sizeof oid, X509_NAME_ENTRY_get_object(e), 1);
            campo = std::string("OID.") + oid;
        }
        }
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(e));
        // A value that cannot be converted gives n below zero and is written as empty, so its
        // label still appears.
        std::string valor = n > 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(n)) : "";
        OPENSSL_free(utf8);
        // These characters would make the text ambiguous to split. Inner quotes are doubled: Loja
        // "A" becomes "Loja ""A""".
        if (valor.find_first_of(",+=\"<>#;\r\n") != std::string::npos) {
            std::string citado = "\"";
            for (char c : valor)
                citado += c == '"' ? std::string("\"\"") : std::string(1, c);
            valor = citado + "\"";
        }
        if (!texto.empty())
            texto += ", ";
        texto += campo + "=" + valor;
    }
    return texto;
}

// --- TCertStore -------------------------------------------------------------------------

std::string TCertStore::SystemStoreFolder(bool localMachine, const std::string& storeName)
{
    return PdvRoot() + "/certificados/" + (localMachine ? "LocalMachine" : "CurrentUser") + "/" + storeName;
}

std::shared_ptr<TCertStore> TCertStore::OpenSystemStore(bool localMachine, const std::string& storeName,
                                                        const Bytes& password)
{
    Provedores();
    auto store = OpenMemoryStore();
    const fs::path pasta = SystemStoreFolder(localMachine, storeName);
    std::error_code ec;
    // A missing folder, or a path that is not a folder, gives an empty store and no rejected
    // entry. The error_code form keeps this test from throwing.
    if (!fs::is_directory(pasta, ec))
        return store;
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::directory_iterator(pasta, ec))
        if (e.is_regular_file(ec))
            arquivos.push_back(e.path());
    // Directory order is unspecified, and PFXExportCertStore exports the first certificate, so the
    // order must be fixed. Names compare as text: "loja-10.pfx" comes before "loja-2.pfx".
    std::sort(arquivos.begin(), arquivos.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const auto& a : arquivos)
        if (std::string motivo = LerEntrada(*store, a, password); !motivo.empty())
            store->FRejected.push_back({a.string(), std::move(motivo)});
    return store;
}

std::shared_ptr<TCertStore> TCertStore::OpenMemoryStore()
{
    return std::make_shared<TCertStore>();
}

// Keeps every shown certificate in FTodos too, as the same context. The lists are searched
// separately because the certificate may so far be only hidden; it is then replaced in FTodos and
// appended to FCertificados.
void TCertStore::Add(const PCertContext& ctx)
{
    auto igual = [&](const PCertContext& c) { return Iguais(*c, *ctx); };
    auto it = std::find_if(FCertificados.begin(), FCertificados.end(), igual);
    if (it != FCertificados.end())
        *it = ctx;
    else
        FCertificados.push_back(ctx);
    auto t = std::find_if(FTodos.begin(), FTodos.end(), igual);
    if (t != FTodos.end())
        *t = ctx;
    else
        FTodos.push_back(ctx);
}

void TCertStore::AddHidden(const PCertContext& ctx)
{
    // An equal certificate already held stays as it is, so a hidden copy without a key never
    // displaces a context that has one.
    if (std::none_of(FTodos.begin(), FTodos.end(), [&](const PCertContext& c) { return Iguais(*c, *ctx); }))
        FTodos.push_back(ctx);
}

// Links certificates by what X509_check_issued compares, such as names and key identifiers; it
// does not verify signatures or dates. The first match in the pool's order becomes the issuer.
std::vector<PCertContext> CertGetCertificateChain(const PCertContext& ctx, const TCertStore& pool)
{
    std::vector<PCertContext> cadeia{ctx};
    PCertContext atual = ctx;
    // Stops at a self-issued certificate. The limit of 16, counting ctx, ends the walk when
    // certificates issue each other in a circle, as two cross-signed authorities can.
    while (X509_check_issued(atual->Cert(), atual->Cert()) != X509_V_OK && cadeia.size() < 16) {
        PCertContext emissor;
        for (const auto& c : pool.All())
            if (!Iguais(*c, *atual) && X509_check_issued(c->Cert(), atual->Cert()) == X509_V_OK) {
                emissor = c;
                break;
            }
        if (!emissor)
            break;
        cadeia.push_back(emissor);
        atual = emissor;
    }
    ERR_clear_error();
    return cadeia;
}

// --- PKCS#12 ----------------------------------------------------------------------------

namespace
{
// Decodes only the outer structure, which needs no password; null means the bytes are not PKCS#12.
// The caller frees the result.
PKCS12* LerPKCS12(const Bytes& pfx)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
    ERR_clear_error();
    return p12;
}

bool SenhaConfere(PKCS12* p12, const Bytes& password)
{
    // Without a MAC there is nothing to test the password against, so any password passes here and
    // only decryption can tell.
    if (!PKCS12_mac_present(p12))
        return true;
    if (PKCS12_verify_mac(p12, password.c_str(), static_cast<int>(password.size())))
        return true;
    // PKCS#12 derives different keys from an empty password and from none at all, and files of
    // both kinds exist, so an empty password is tried both ways.
    return password.empty() && PKCS12_verify_mac(p12, nullptr, 0);
}
} // namespace

bool PFXIsPFXBlob(const Bytes& pfx)
{
    Provedores();
    PKCS12* p12 = LerPKCS12(pfx);
    PKCS12_free(p12);
    return p12 != nullptr || Falha(NTE_BAD_DATA);
}

bool PFXVerifyPassword(const Bytes& pfx, const Bytes& password)
{
    Provedores();
    PKCS12* p12 = LerPKCS12(pfx);
    if (!p12)
        return Falha(NTE_BAD_DATA);
    const bool ok = SenhaConfere(p12, password);
    PKCS12_free(p12);
    ERR_clear_error();
    return ok || Falha(ERROR_INVALID_PASSWORD);
}

PCertStore PFXImportCertStore(const Bytes& pfx, const Bytes& password)
{
    Provedores();
    PKCS12* p12 = LerPKCS12(pfx);
    if (!p12) {
        Falha(NTE_BAD_DATA);
        return nullptr;
    }
    PCertStore store;
    // Checking the password before parsing is what separates ERROR_INVALID_PASSWORD from
    // NTE_BAD_DATA, a difference LerEntrada relies on for its message.
    if (SenhaConfere(p12, password))
        store = ImportarPKCS12(p12, password);
    else
        Falha(ERROR_INVALID_PASSWORD);
    PKCS12_free(p12);
    return store;
}

Bytes PFXExportCertStore(const TCertStore& store, const Bytes& password, bool exportKeys)
{
    const auto& certs = store.Certificates();
    if (certs.empty()) {
        Falha(CRYPT_E_NOT_FOUND);
        return {};
    }
    const PCertContext& principal = certs.front();
    if (exportKeys && !principal->Key()) {
        Falha(CRYPT_E_NO_KEY_PROPERTY);
        return {};
    }
    STACK_OF(X509)* outros = sk_X509_new_null();
    // Takes hidden certificates too, without their keys: with A and B shown and a CA hidden, A is
    // the main one and B and the CA go along. Comparing pointers is enough to leave A out, since
    // Add puts the same context in both lists.
    for (const auto& c : store.All())
        if (c != principal)
            sk_X509_push(outros, c->Cert());
    // The zeros leave the algorithms and iteration counts to the library's defaults.
    PKCS12* p12 = PKCS12_create(password.c_str(), nullptr, exportKeys ? principal->Key() : nullptr,
                                principal->Cert(), outros, 0, 0, 0, 0, 0);
    // The stack only borrows the certificates from their contexts, so it is freed without its
    // items; pop_free would release references the contexts still own.
    sk_X509_free(outros);
    if (!p12) {
        Falha(NTE_BAD_DATA);
        return {};
    }
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (n <= 0) {
        Falha(NTE_BAD_DATA);
        return {};
    }
    Bytes b(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return b;
}

// --- Keys -------------------------------------------------------------------------------

bool CryptAcquireCertificatePrivateKey(const TCertContext& ctx, TKeyProvInfo& info)
{
    // On failure info is left as the caller passed it. On success it names the key without holding
    // it, so a context must still be alive when CryptAcquireContext looks the container up.
    if (!ctx.Key())
        return Falha(NTE_BAD_KEYSET);
    info.ProvType = PROV_RSA_AES;
    info.ProvName = MS_ENH_RSA_AES_PROV;
    info.Container = ctx.KeyContainer();
    info.Hardware = false;
    return true;
}

std::shared_ptr<EVP_PKEY> CryptAcquireContext(const std::string& container, uint32_t provType)
{
    if (provType != PROV_RSA_AES && provType != PROV_RSA_FULL) {
        Falha(NTE_KEYSET_NOT_DEF);
        return nullptr;
    }
    std::lock_guard<std::mutex> l(gContainersLock);
    // find adds no entry for an unknown name, as operator[] would. Locking the weak pointer gives
    // the caller a share of its own, so the key survives the context; an expired entry answers
    // like an unknown one.
    auto it = Containers().find(container);
    std::shared_ptr<EVP_PKEY> chave = it == Containers().end() ? nullptr : it->second.lock();
    if (!chave)
        Falha(NTE_BAD_KEYSET);
    return chave;
}

// --- Extensions --------------------------------------------------------------------------

bool CryptDecodeAltName(const X509* cert, std::vector<TAltNameEntry>& entries)
{
    entries.clear();
    int critico = 0;
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, &critico, nullptr));
    // critico is -1 only when the extension is absent. Any other value with a null result means it
    // is there but did not decode or occurs more than once.
    if (!nomes)
        return Falha(critico == -1 ? CRYPT_E_NOT_FOUND : CRYPT_E_ASN1_BADTAG);
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(nomes, i);
        TAltNameEntry e;
        auto texto = [](const ASN1_STRING* s) {
            return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                               static_cast<size_t>(ASN1_STRING_length(s)));
        };
        switch (g->type) {
        case GEN_OTHERNAME: {
            e.Tipo = TAltNameEntry::OtherName;
            char oid[80];
            OBJ_obj2txt(oid, sizeof oid, g->d.otherName->type_id, 1);
            e.OID = oid;
            unsigned char* der = nullptr;
            // Encodes the value with its tag and length, so the text 31 31 in an OCTET STRING is
            // kept as 04 02 31 31.
            const int n = i2d_ASN1_TYPE(g->d.otherName->value, &der);
            if (n > 0)
                e.Valor.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
            OPENSSL_free(der);
            break;
        }
        case GEN_DNS: e.Tipo = TAltNameEntry::DnsName; e.Valor = texto(g->d.dNSName); break;
        case GEN_EMAIL: e.Tipo = TAltNameEntry::Email; e.Valor = texto(g->d.rfc822Name); break;
        case GEN_URI: e.Tipo = TAltNameEntry::Uri; e.Valor = texto(g->d.uniformResourceIdentifier); break;
        case GEN_IPADD: {
            e.Tipo = TAltNameEntry::IpAddress;
            const std::string b = texto(g->d.iPAddress);
            for (size_t j = 0; j < b.size(); ++j)
                e.Valor += (j ? "." : "") + std::to_string(static_cast<unsigned char>(b[j]));
            break;
        }
        // Other kinds are still added, as Outro with no value, so positions in entries match those
        // in the extension.
        default: break;
        }
        entries.push_back(std::move(e));
    }
    GENERAL_NAMES_free(nomes);
    return true;
}

std::vector<std::string> CertExtensionsText(const X509* cert)
{
    std::vector<std::string> textos;
    for (int i = 0; i < X509_get_ext_count(cert); ++i) {
        X509_EXTENSION* ext = X509_get_ext(cert, i);
        std::string t;
        if (OBJ_obj2nid(X509_EXTENSION_get_object(ext)) == NID_subject_alt_name) {
            std::vector<TAltNameEntry> entradas;
            // A failed decode leaves entradas empty, so the text is empty but is still added: the
            // result has one item for each extension, in certificate order. The failure also
            // changes the thread's last error code.
            CryptDecodeAltName(cert, entradas);
            for (const auto& e : entradas) {
                switch (e.Tipo) {
                case TAltNameEntry::OtherName:
                    t += "Outro Nome:\r\n     " + e.OID + "=" +
                         Hex(reinterpret_cast<const unsigned char*>(e.Valor.data()), e.Valor.size(), true) +
                         "\r\n";
                    break;
                case TAltNameEntry::DnsName: t += "Nome DNS=" + e.Valor + "\r\n"; break;
                case TAltNameEntry::IpAddress: t += "Endereço IP=" + e.Valor + "\r\n"; break;
                case TAltNameEntry::Email: t += "Nome RFC822=" + e.Valor + "\r\n"; break;
                case TAltNameEntry::Uri: t += "URL=" + e.Valor + "\r\n"; break;
                default: break;
                }
            }
        } else {
            const ASN1_OCTET_STRING* d = X509_EXTENSION_get_data(ext);
            t = Hex(ASN1_STRING_get0_data(d), static_cast<size_t>(ASN1_STRING_length(d)), true) + "\r\n";
        }
        textos.push_back(t);
    }
    return textos;
}

// --- TCryptHash --------------------------------------------------------------------------

std::unique_ptr<TCryptHash> TCryptHash::Create(TCryptAlg alg)
{
    Provedores();
    const char* nome = "";
    switch (alg) {
    case TCryptAlg::MD2: nome = "MD2"; break;
    case TCryptAlg::MD4: nome = "MD4"; break;
    case TCryptAlg::MD5: nome = "MD5"; break;
    case TCryptAlg::SHA1: nome = "SHA1"; break;
    case TCryptAlg::SHA256: nome = "SHA256"; break;
    case TCryptAlg::SHA512: nome = "SHA512"; break;
    }
    // Answers null when no loaded provider offers the algorithm, as with MD2 in usual OpenSSL
    // builds; MD4 depends on the legacy provider.
    EVP_MD* md = EVP_MD_fetch(nullptr, nome, nullptr);
    if (!md) {
        Falha(NTE_BAD_ALGID);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. From here the object owns md,
    // and its destructor frees both md and the digest context.
    std::unique_ptr<TCryptHash> h(new TCryptHash());
    h->FMd = md;
    h->FCtx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(h->FCtx), md, nullptr);
    return h;
}

TCryptHash::~TCryptHash()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(FCtx));
    EVP_MD_free(static_cast<EVP_MD*>(FMd));
}

bool TCryptHash::HashData(const void* data, size_t size)
{
    // The digest has already been computed and kept, so later data could not change it and is
    // refused.
    if (FFinal)
        return Falha(NTE_BAD_DATA);
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(FCtx), data, size) == 1 || Falha(NTE_BAD_DATA);
}

// The context can be finished only once, so the value is kept in FValor and returned again on
// later calls. That lets one hash be read, signed and verified in any order.
Bytes TCryptHash::Finalizar()
{
    if (!FFinal) {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(FCtx), md, &n);
        FValor.assign(reinterpret_cast<char*>(md), n);
        FFinal = true;
    }
    return FValor;
}

Bytes TCryptHash::GetHashValue()
{
    return Finalizar();
}

Bytes TCryptHash::SignHash(EVP_PKEY* key)
{
    // Finishes the hash even when key is null, so no more data can be added after a failed
    // signature.
    const Bytes digest = Finalizar();
    if (!key) {
        Falha(NTE_BAD_KEYSET);
        return {};
    }
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(key, nullptr);
    Bytes assinatura;
    size_t n = 0;
    // EVP_PKEY_sign takes a digest already made; naming the digest's algorithm makes it part of
    // the signed block, as PKCS #1 v1.5 requires. The call with a null buffer only asks for the
    // size. A key that is not RSA fails at the padding step and ends as NTE_BAD_DATA.
    if (pctx && EVP_PKEY_sign_init(pctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(pctx, static_cast<EVP_MD*>(FMd)) == 1 &&
        EVP_PKEY_sign(pctx, nullptr, &n, reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) ==
            1) {
        assinatura.resize(n);
        if (EVP_PKEY_sign(pctx, reinterpret_cast<unsigned char*>(assinatura.data()), &n,
                          reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) == 1) {
            // RSA signatures have the modulus' length; a short answer is padded
            // in front, so leading zero bytes are never lost.
            assinatura.resize(n);
            const size_t total = static_cast<size_t>(EVP_PKEY_get_size(key));
            if (assinatura.size() < total)
                assinatura.insert(0, total - assinatura.size(), '\0');
        } else {
            assinatura.clear();
        }
    }
    EVP_PKEY_CTX_free(pctx);
    if (assinatura.empty()) {
        Falha(NTE_BAD_DATA);
        return {};
    }
    // Comes after the padding, which belongs at the most significant end: with a 2048-bit key, a
    // 255-byte result gains one zero in front, and that zero is the last of the 256 bytes
    // returned.
    std::reverse(assinatura.begin(), assinatura.end());
    return assinatura;
}

bool TCryptHash::VerifySignature(const X509* cert, const Bytes& signature)
{
    const Bytes digest = Finalizar();
    // The public key is borrowed from the certificate and must not be freed here.
    EVP_PKEY* publica = X509_get0_pubkey(cert);
    if (!publica)
        return Falha(NTE_BAD_KEYSET);
    // Undoes the byte reversal of SignHash, since OpenSSL expects the most significant byte first.
    Bytes sig(signature.rbegin(), signature.rend());
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(publica, nullptr);
    bool ok = pctx && EVP_PKEY_verify_init(pctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_CTX_set_signature_md(pctx, static_cast<EVP_MD*>(FMd)) == 1 &&
              EVP_PKEY_verify(pctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                              reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) == 1;
    EVP_PKEY_CTX_free(pctx);
    // Once a public key was found, every failure gives NTE_BAD_SIGNATURE, whether the signature
    // does not match, has the wrong length or the key is not RSA.
    return ok || Falha(NTE_BAD_SIGNATURE);
}

} // namespace platform
