#pragma once
// A small certificate layer in the manner of the Windows CryptoAPI, over
// OpenSSL 3: certificate contexts (a certificate, its private key when there
// is one, the certificates that came with it), stores, PKCS#12 import and
// export, certificate names and extensions, digests and RSA signatures with
// signature bytes least significant first, as CryptoAPI gives them.
//
// The system store is a folder: certificados/<Location>/<StoreName>/ under the
// data root (PdvRoot). Each file is one entry: a PKCS#12 file (.pfx, .p12) or
// a PEM certificate (.pem, .crt, .cer) with its key in the same file or in a
// .key file of the same name beside it; a DER .cer/.crt holds a certificate
// alone. Encrypted content opens with the password given to the store. Entries
// come in the order of their sorted file names; a missing folder is an empty
// store; an entry that cannot be read is left out, and named with the reason
// in Rejected(). An entry shows one
// certificate (the one its key belongs to, or its first); the others it
// carries serve to build chains.
//
// Failing calls answer false (or null, or empty) and leave their code for
// GetLastCryptError, one per thread, as the API does. Keys are parsed once,
// when a context is made.
//
// Thread-safety: contexts and stores are not shared between threads; the key
// container registry is locked.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace platform
{

using Bytes = std::string;

// --- Error codes ---------------------------------------------------------------
inline constexpr uint32_t NTE_BAD_DATA = 0x80090005;
inline constexpr uint32_t NTE_BAD_SIGNATURE = 0x80090006;
inline constexpr uint32_t NTE_BAD_ALGID = 0x80090008;
inline constexpr uint32_t NTE_BAD_KEYSET = 0x80090016;
inline constexpr uint32_t NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr uint32_t NTE_KEYSET_ENTRY_BAD = 0x8009001A;
inline constexpr uint32_t CRYPT_E_NOT_FOUND = 0x80092004;
inline constexpr uint32_t CRYPT_E_NO_KEY_PROPERTY = 0x8009200B;
inline constexpr uint32_t CRYPT_E_ASN1_BADTAG = 0x8009310B;
inline constexpr uint32_t ERROR_INVALID_PASSWORD = 0x80070056;
inline constexpr uint32_t SCARD_W_WRONG_CHV = 0x8010006B;
inline constexpr uint32_t SCARD_W_CHV_BLOCKED = 0x8010006C;

uint32_t GetLastCryptError();
void SetLastCryptError(uint32_t code);

// Provider of every key of this layer: software RSA and AES.
inline constexpr uint32_t PROV_RSA_FULL = 1;
inline constexpr uint32_t PROV_RSA_AES = 24;
inline constexpr const char* MS_ENH_RSA_AES_PROV = "Microsoft Enhanced RSA and AES Cryptographic Provider";

// --- Certificate contexts ----------------------------------------------------------

class TCertContext
{
  public:
    // Takes a reference of each (the key may be null).
    TCertContext(X509* cert, EVP_PKEY* key);
    ~TCertContext();
    TCertContext(const TCertContext&) = delete;
    TCertContext& operator=(const TCertContext&) = delete;

    X509* Cert() const { return FCert; }
    // The private key; null for a certificate alone.
    EVP_PKEY* Key() const { return FKey; }
    // DER bytes.
    Bytes Encoded() const;
    // The serial number's bytes least significant first (the API's blob).
    Bytes SerialNumberBlob() const;
    // SHA-1 of the DER bytes (the hash property).
    Bytes HashSHA1() const;
    // Name under which the key is found again by CryptAcquireContext.
    const std::string& KeyContainer() const { return FContainer; }

  private:
    X509* FCert;
    EVP_PKEY* FKey;
    std::shared_ptr<EVP_PKEY> FKeyShared;
    std::string FContainer;
};
using PCertContext = std::shared_ptr<TCertContext>;

// A context for a DER certificate alone; null with CRYPT_E_ASN1_BADTAG.
PCertContext CertCreateCertificateContext(const Bytes& der);

// X.500 text of a name: the most specific part first ("CN=..., OU=..., O=...,
// C=BR"); values holding , + = " < > # ; or a line break are quoted.
std::string CertNameToStr(const X509* cert, bool issuer);

// --- Stores ----------------------------------------------------------------------

class TCertStore
{
  public:
    // The folder store of the location and name; never null.
    static std::shared_ptr<TCertStore> OpenSystemStore(bool localMachine, const std::string& storeName,
                                                       const Bytes& password);
    // An empty store in memory.
    static std::shared_ptr<TCertStore> OpenMemoryStore();
    // The folder of a system store.
    static std::string SystemStoreFolder(bool localMachine, const std::string& storeName);

    // The certificates the store shows, in store order.
    const std::vector<PCertContext>& Certificates() const { return FCertificados; }
    // Every certificate the store holds, shown or not (chain material).
    const std::vector<PCertContext>& All() const { return FTodos; }
    // Adds a certificate, replacing an equal one.
    void Add(const PCertContext& ctx);
    // Adds a certificate that only serves chains.
    void AddHidden(const PCertContext& ctx);

    // An entry file of a folder store that shows no certificate, and why, in Portuguese for the
    // technician ("a senha dada não abre o arquivo", "não é um arquivo PKCS#12 válido").
    struct TRejectedEntry {
        std::string File;
        std::string Reason;
    };
    // The entries left out when the folder store was opened, in store order.
    const std::vector<TRejectedEntry>& Rejected() const { return FRejected; }

  private:
    std::vector<PCertContext> FCertificados;
    std::vector<PCertContext> FTodos;
    std::vector<TRejectedEntry> FRejected;
};
using PCertStore = std::shared_ptr<TCertStore>;

// The certificate, then each issuer found among the pool's certificates, up
// to a self-signed one or one whose issuer is not there.
std::vector<PCertContext> CertGetCertificateChain(const PCertContext& ctx, const TCertStore& pool);

// --- PKCS#12 ---------------------------------------------------------------------

bool PFXIsPFXBlob(const Bytes& pfx);
bool PFXVerifyPassword(const Bytes& pfx, const Bytes& password);
// Every certificate of the PFX in the order it holds them, each with its key
// when the PFX has it; null and ERROR_INVALID_PASSWORD or NTE_BAD_DATA.
PCertStore PFXImportCertStore(const Bytes& pfx, const Bytes& password);
// The store's first certificate with its key and the other certificates, as a
// PFX protected by the password. Empty with CRYPT_E_NO_KEY_PROPERTY when that
// certificate has no key (with exportKeys false it is exported alone).
Bytes PFXExportCertStore(const TCertStore& store, const Bytes& password, bool exportKeys = true);

// --- Keys ------------------------------------------------------------------------

struct TKeyProvInfo {
    uint32_t ProvType = PROV_RSA_AES;
    std::string ProvName;
    std::string Container;
    bool Hardware = false;
};
// Answers the key's provider; false with NTE_BAD_KEYSET without a key.
bool CryptAcquireCertificatePrivateKey(const TCertContext& ctx, TKeyProvInfo& info);
// The key of a container (provider type 1 or 24; any provider name of this
// layer); null with NTE_BAD_KEYSET for an unknown one or NTE_KEYSET_NOT_DEF for
// another provider type.
std::shared_ptr<EVP_PKEY> CryptAcquireContext(const std::string& container, uint32_t provType);

// --- Extensions --------------------------------------------------------------------

// One entry of a subject alternative name: otherName entries carry their OID
// and the DER bytes of their value; DNS names and addresses their text.
struct TAltNameEntry {
    enum TTipo { OtherName, DnsName, IpAddress, Email, Uri, Outro } Tipo = Outro;
    std::string OID;
    Bytes Valor;
};
// Decodes the extension of that OID ("2.5.29.17"): false with CRYPT_E_NOT_FOUND
// when the certificate has none, CRYPT_E_ASN1_BADTAG when it does not decode.
bool CryptDecodeAltName(const X509* cert, std::vector<TAltNameEntry>& entries);
// The certificate's extensions, each in multi-line text form: the subject
// alternative name one entry a line, otherName entries as "OID=hex bytes"
// ("2.16.76.1.3.3=04 0e 31 31 ..."), any other extension as its hex bytes.
std::vector<std::string> CertExtensionsText(const X509* cert);

// --- Digests and signatures --------------------------------------------------------

enum class TCryptAlg { MD2, MD4, MD5, SHA1, SHA256, SHA512 };

class TCryptHash
{
  public:
    // Null with NTE_BAD_ALGID when the algorithm is not available.
    static std::unique_ptr<TCryptHash> Create(TCryptAlg alg);
    ~TCryptHash();
    bool HashData(const void* data, size_t size);
    // The digest (once; the hash is finished).
    Bytes GetHashValue();
    // PKCS #1 v1.5 signature of the digest, least significant byte first and
    // always the key's full length.
    Bytes SignHash(EVP_PKEY* key);
    // Checks a signature given least significant byte first with the public
    // key of the certificate.
    bool VerifySignature(const X509* cert, const Bytes& signature);

  private:
    TCryptHash() = default;
    Bytes Finalizar();
    void* FCtx = nullptr;
    void* FMd = nullptr;
    bool FFinal = false;
    Bytes FValor;
};

} // namespace platform
