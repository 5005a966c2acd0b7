#pragma once
// TDFeWinCrypt, the certificate and hash back end over the CryptoAPI-like layer
// (platform/CertStore.h): it finds certificates in the store folder
// certificados/<Location>/<StoreName>/ or imports PKCS#12 data, reads their
// data, lets the user pick one through the chooser the program installs,
// exports a certificate with its chain and key as PKCS#12, and makes digests
// and RSA signatures.
//
// Keys live in files here, so every key is a software key: KeyIsHardware
// answers false, loaded certificates are tpcA1 and no smart-card PIN is ever
// presented (SetSmartCardPin and CheckPinResult keep their rules for callers).
//
// Not thread-safe, except the process-wide PIN list, which is locked.

#include <functional>
#include <string>

#include "CertStore.h"
#include "ZURoDFeSSLBase.h"

// The certificate chooser: shows the certificates with the title and the
// text and answers the index chosen, or -1 when the user gives up.
using TSeletorCertificado =
    std::function<int(const TListaCertificados& certificados, const std::string& titulo, const std::string& texto)>;
// Installs the process-wide chooser (the program's selection window); without
// one, every selection answers "none".
void DefinirSeletorCertificado(TSeletorCertificado seletor);
const TSeletorCertificado& SeletorCertificado();

// Imports the PFX and gives the first certificate whose private key can be had.
void PFXDataToCertContextWinApi(const Bytes& AData, const Bytes& APass, platform::PCertStore& AStore,
                                platform::PCertContext& ACertContext);
// PKCS#12 of the certificate with its key and its chain (built from the pool's
// certificates), protected by the password.
Bytes ExportCertStoreToPFXData(const platform::PCertContext& ACertContext, const Bytes& APass,
                               const platform::TCertStore* APool = nullptr);
void GetProviderInfo(const platform::PCertContext& ACertContext, uint32_t& ProviderType, std::string& ProviderName,
                     std::string& ContainerName);
std::string GetSubjectName(const platform::PCertContext& ACertContext);
std::string GetIssuerName(const platform::PCertContext& ACertContext);
// The SHA-1 thumbprint in upper-case hexadecimal.
std::string GetHashSHA1(const platform::PCertContext& ACertContext);
// CNPJ (or, failing that, CPF) of the ICP-Brasil other-names of the subject
// alternative name; empty when there is none.
std::string ReadIcpBrasilDocument(const platform::PCertContext& ACertContext);
// The message of a provider error (0: the layer's last error).
std::string ProviderErrorText(uint32_t code = 0);
bool KeyIsHardware(const platform::PCertContext& ACertContext);
void SetSmartCardPin(const platform::PCertContext& ACertContext, const Bytes& APin, bool Strict = true);
// 0 and 1008 pass; a wrong PIN and a blocked card raise; any other code
// raises when Strict.
void CheckPinResult(uint32_t code, bool Strict);
// Fills the record from the context; with the key type, Tipo tells the key's
// kind (and stays tpcDesconhecido when the key cannot be had).
void FillCertificateData(const platform::PCertContext& ACertContext, TDadosCertificado& ADados,
                         bool DetermineKeyType);

class TDFeWinCrypt : public TDFeSSLCryptClass
{
  public:
    explicit TDFeWinCrypt(TDFeSSL& AFSSL);
    ~TDFeWinCrypt() override;

    std::string ClassName() const override { return "TDFeWinCrypt"; }

    // The loaded certificate's context (a platform::TCertContext), loading it if needed.
    void* CertContextWinApi() override;
    Bytes CertPFXData() override;
    void CarregarCertificadoDeDadosPFX() override;
    void CarregarCertificadoDeNumeroSerie() override;
    void ReadCertificateInfo() override;
    std::string Versao() override;
    Bytes CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const Bytes& Hash, bool Assinado) override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

    const platform::PCertContext& Certificado() const { return FpCertificado; }

    // The serial numbers whose PIN was presented, each followed by ",".
    static std::string ListaPINs();

  protected:
    void OpenCertStore();
    // Chooser over the store's certificates; the chosen serial number or empty.
    std::string EscolherNaStore(const std::string& titulo, const std::string& texto);

    platform::PCertContext FpCertificado;
    platform::PCertStore FpStore;
    Bytes FpPFXData;
};
