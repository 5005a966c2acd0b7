#pragma once
// TDFeOpenSSL, the certificate and hash back end over OpenSSL 3: it loads the
// certificate only from PKCS#12 data (bytes, a file or an address, through the
// base's loading order), reads its data, and makes digests and RSA
// signatures. It has no certificate stores: loading by serial number, store
// listing and selection are refused by the base class.
//
// OpenSSL's legacy and default providers are loaded once per process before
// the first PKCS#12 is read, so files protected with RC2 or 3DES (the usual
// Windows exports) open.
//
// Not thread-safe: one facade, one thread.

#include <string>

#include "CertStore.h"
#include "ZURoDFeSSLBase.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// Loads OpenSSL's legacy and default providers, once per process.
void CarregarProvedoresOpenSSL();

class TDFeOpenSSL : public TDFeSSLCryptClass
{
  public:
    explicit TDFeOpenSSL(TDFeSSL& AFSSL);
    ~TDFeOpenSSL() override;

    std::string ClassName() const override { return "TDFeOpenSSL"; }

    // Loads when needed; the same PFX imported by the CryptoAPI layer
    // (a platform::TCertContext), kept until unloading.
    void* CertContextWinApi() override;
    // Raises "Erro ao ler informações do Certificado.\r\nProvavelmente a senha
    // está errada" for a wrong password; any other failure names OpenSSL's error.
    void CarregarCertificadoDeDadosPFX() override;
    void Clear() override;
    std::string Versao() override { return OpenSSLVersion(); }
    Bytes CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
    // Bytes in memory go to the digest directly, with the digest fetched once per thread.
    Bytes CalcHashBytes(std::string_view Dados, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const Bytes& Hash, bool Assinado) override;
    void DescarregarCertificado() override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

    // The library's full version text.
    std::string OpenSSLVersion();
    // True before 1.1.0.
    bool OpenSSLOldVersion();

    X509* Certificado() const { return FCertificado; }

  private:
    // 1 loaded, 0 wrong password, -1 other failure (erro receives OpenSSL's text).
    int LoadPFXData(const Bytes& dados, const Bytes& senha, std::string& erro);
    void FillCertificateDataOpenSSL(X509* cert);
    void LiberarChaves();

    EVP_PKEY* FPrivKey = nullptr;
    X509* FCertificado = nullptr;
    platform::PCertStore FStoreWinApi;
    platform::PCertContext FContextoWinApi;
    std::string FVersao;
    bool FVersaoAntiga = false;
};
