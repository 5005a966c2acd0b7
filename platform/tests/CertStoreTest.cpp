/*
 * Checks the certificate store and the Windows-style crypto calls against certificates made on the
 * spot with OpenSSL. Par builds a key with its self-signed certificate and renders them as PEM or
 * PFX. The first test lays such files out in a temporary folder and reads them back as a store;
 * the second signs through the crypto calls and compares the result with OpenSSL's own signature.
 */
#include "CertStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

using namespace platform;
namespace fs = std::filesystem;

namespace
{

// A self-signed certificate of its own key, made in memory.
struct Par {
    // Member initialisers run before the constructor body, so key and certificate exist when the
    // fields are filled in.
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    explicit Par(const char* cn, long serie)
    {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), serie);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        // Valid from now for 86400 seconds, one day.
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, chave);
        X509_NAME* n = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(n, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
        X509_set_issuer_name(cert, n);
        // Signing comes last because the signature covers the fields set above.
        X509_sign(cert, chave, EVP_sha256());
    }
    ~Par()
    {
        X509_free(cert);
        EVP_PKEY_free(chave);
    }
    std::string Pem(bool comChave) const
    {
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(b, cert);
        if (comChave)
            PEM_write_bio_PrivateKey(b, chave, nullptr, nullptr, 0, nullptr, nullptr);
        char* p = nullptr;
        const long n = BIO_get_mem_data(b, &p);
        std::string s(p, static_cast<size_t>(n));
        BIO_free(b);
        return s;
    }
    std::string Pfx(const char* senha) const
    {
        PKCS12* p12 = PKCS12_create(senha, nullptr, chave, cert, nullptr, 0, 0, 0, 0, 0);
        unsigned char* der = nullptr;
        // With a null pointer passed in, OpenSSL allocates the buffer itself, and the caller has
        // to free it.
        const int n = i2d_PKCS12(p12, &der);
        std::string s(reinterpret_cast<char*>(der), static_cast<size_t>(n));
        OPENSSL_free(der);
        PKCS12_free(p12);
        return s;
    }
};

void Escrever(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

TEST(CertStore, TheFolderIsTheStore)
{
    // The process number keeps runs going on at the same time apart.
    const fs::path raiz = fs::temp_directory_path() / ("certstore-" + std::to_string(::getpid()));
    fs::remove_all(raiz);
    ::setenv("PDV_ROOT", raiz.c_str(), 1);
    const fs::path my = TCertStore::SystemStoreFolder(false, "My");
    EXPECT_EQ(my, raiz / "certificados/CurrentUser/My");
    // A folder that does not exist yet reads as an empty store, not as an error.
    EXPECT_TRUE(TCertStore::OpenSystemStore(false, "My", "x")->Certificates().empty());

    Par a("Alfa, \"A\"", 0x0102), b("Beta", 0x0A0B0C), c("Gama", 7);
    Escrever(my / "c.pfx", a.Pfx("segredo"));
    Escrever(my / "a.pem", b.Pem(false));
    // Pem(true) starts with the same text as Pem(false), so cutting off that length leaves the key
    // alone.
    Escrever(my / "a.key", b.Pem(true).substr(b.Pem(false).size()));
    Escrever(my / "b.pem", c.Pem(false)); // a certificate alone
    Escrever(my / "d.p12", "lixo");
    auto store = TCertStore::OpenSystemStore(false, "My", "segredo");
    // The certificates come in file-name order: a.pem with its a.key, b.pem, c.pfx. The unreadable
    // d.p12 is left out without spoiling the rest.
    ASSERT_EQ(store->Certificates().size(), 3u);
    EXPECT_EQ(CertNameToStr(store->Certificates()[0]->Cert(), false), "CN=Beta, C=BR");
    EXPECT_NE(store->Certificates()[0]->Key(), nullptr);
    EXPECT_EQ(store->Certificates()[1]->Key(), nullptr);
    EXPECT_EQ(CertNameToStr(store->Certificates()[2]->Cert(), false), "CN=\"Alfa, \"\"A\"\"\", C=BR");
    // The number 0x0A0B0C comes out least significant byte first: 0C 0B 0A.
    EXPECT_EQ(store->Certificates()[0]->SerialNumberBlob(), std::string("\x0C\x0B\x0A", 3));
    // Another password leaves the PFX out.
    EXPECT_EQ(TCertStore::OpenSystemStore(false, "My", "outra")->Certificates().size(), 2u);
    EXPECT_TRUE(TCertStore::OpenSystemStore(true, "My", "segredo")->Certificates().empty());
    fs::remove_all(raiz);
}

TEST(CertStore, SignaturesAreLeastSignificantByteFirst)
{
    Par a("Alfa", 1);
    auto ctx = std::make_shared<TCertContext>(a.cert, a.chave);
    TKeyProvInfo info;
    ASSERT_TRUE(CryptAcquireCertificatePrivateKey(*ctx, info));
    EXPECT_EQ(info.ProvType, PROV_RSA_AES);
    // The container name leads back to the very same key object, not to a copy.
    EXPECT_EQ(CryptAcquireContext(info.Container, PROV_RSA_FULL).get(), a.chave);
    EXPECT_EQ(CryptAcquireContext(info.Container, 13), nullptr);
    EXPECT_EQ(GetLastCryptError(), NTE_KEYSET_NOT_DEF);

    auto h = TCryptHash::Create(TCryptAlg::SHA256);
    h->HashData("abc", 3);
    const Bytes le = h->SignHash(ctx->Key());
    // A 2048-bit RSA key gives signatures of 256 bytes.
    ASSERT_EQ(le.size(), 256u);
    // OpenSSL's own signature of the same text, most significant byte first.
    EVP_MD_CTX* m = EVP_MD_CTX_new();
    unsigned char be[256];
    size_t n = sizeof be;
    EVP_DigestSignInit(m, nullptr, EVP_sha256(), nullptr, a.chave);
    EVP_DigestSign(m, be, &n, reinterpret_cast<const unsigned char*>("abc"), 3);
    EVP_MD_CTX_free(m);
    // The default RSA padding for signatures has no random part, so two signatures of the same
    // text agree byte for byte once one is reversed.
    EXPECT_EQ(Bytes(le.rbegin(), le.rend()), Bytes(reinterpret_cast<char*>(be), n));

    auto v = TCryptHash::Create(TCryptAlg::SHA256);
    v->HashData("abc", 3);
    EXPECT_TRUE(v->VerifySignature(a.cert, le));
    auto w = TCryptHash::Create(TCryptAlg::SHA256);
    w->HashData("abd", 3);
    // The signature belongs to "abc", so a hash of "abd" must not match it.
    EXPECT_FALSE(w->VerifySignature(a.cert, le));
    EXPECT_EQ(GetLastCryptError(), NTE_BAD_SIGNATURE);

    EXPECT_EQ(TCryptHash::Create(TCryptAlg::MD2), nullptr);
    EXPECT_EQ(GetLastCryptError(), NTE_BAD_ALGID);
    EXPECT_FALSE(PFXIsPFXBlob("lixo"));
    EXPECT_FALSE(PFXVerifyPassword(a.Pfx("1"), "2"));
    EXPECT_EQ(GetLastCryptError(), ERROR_INVALID_PASSWORD);
}
