#pragma once
// TDFeCapicom, the certificate back end of the CAPICOM choice: TDFeWinCrypt's
// context, hashing, signing and PFX routines, plus a CAPICOM-style
// certificate object for the same certificate and the in-memory store
// "ZURoStore" that holds it, which the MSXML-with-CAPICOM signer signs with.
// Loading works from every source (store serial number, PFX file, bytes or
// address); the certificate object is always made from the CryptoAPI
// context's certificate, and ThumbPrint and DERBase64 are filled. There is
// no COM here: its scope is a no-op.
//
// Not thread-safe.

#include <memory>
#include <string>
#include <vector>

#include "ZURoDFeWinCrypt.h"
#include "ZURoDates.h"

// The CAPICOM certificate object: read-only views of one certificate.
class TCapicomCertificate
{
  public:
    explicit TCapicomCertificate(platform::PCertContext ctx) : FContexto(std::move(ctx)) {}
    // Upper-case hexadecimal.
    std::string SerialNumber() const;
    std::string SubjectName() const;
    std::string IssuerName() const;
    // Local time.
    TDateTime ValidToDate() const;
    // Each extension's data in multi-line text (other-names as "OID=hex bytes").
    std::vector<std::string> Extensions() const;
    bool HasPrivateKey() const;
    // The private key's provider (type, name, container).
    platform::TKeyProvInfo PrivateKey() const;
    bool PrivateKeyIsHardwareDevice() const { return false; }
    const platform::PCertContext& Contexto() const { return FContexto; }

  private:
    platform::PCertContext FContexto;
};

// A CAPICOM store: the folder store of a location (slLocalMachine, or the
// current user for any other) or, opened as memory, a named list of its own.
class TCapicomStore
{
  public:
    void Open(TSSLStoreLocation location, const std::string& name, const Bytes& senha);
    void OpenMemory(const std::string& name) { FNome = name; FCertificados.clear(); }
    void Add(const std::shared_ptr<TCapicomCertificate>& c) { FCertificados.push_back(c); }
    void Close() { FCertificados.clear(); }
    const std::string& Name() const { return FNome; }
    const std::vector<std::shared_ptr<TCapicomCertificate>>& Certificates() const { return FCertificados; }

  private:
    std::string FNome;
    std::vector<std::shared_ptr<TCapicomCertificate>> FCertificados;
};

// The CNPJ of the first extension whose text holds an ICP-Brasil CNPJ
// other-name: its hex bytes read back, digits only.
std::string CapicomCertificateCNPJ(const TCapicomCertificate& c);

class TDFeCapicom : public TDFeWinCrypt
{
  public:
    explicit TDFeCapicom(TDFeSSL& AFSSL) : TDFeWinCrypt(AFSSL) {}
    ~TDFeCapicom() override;

    std::string ClassName() const override { return "TDFeCapicom"; }

    void CarregarCertificadoDeDadosPFX() override;
    void CarregarCertificadoDeNumeroSerie() override;
    void ReadCertificateInfo() override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;

    const std::shared_ptr<TCapicomCertificate>& CertificadoCapicom() const { return FCertificado; }
    const std::shared_ptr<TCapicomStore>& Store() const { return FStoreCapicom; }

  private:
    std::shared_ptr<TCapicomCertificate> FCertificado;
    std::shared_ptr<TCapicomStore> FStoreCapicom;
};
