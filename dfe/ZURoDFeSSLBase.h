#pragma once
// The three kinds of back end behind the security facade (TDFeSSL), with the
// work their base classes share, and the data of one certificate.
//
// - TDFeSSLCryptClass: certificates, digests and RSA signatures. The base loads
//   in a fixed order (URLPFX, DadosPFX, ArquivoPFX, NumeroSerie), reads PFX
//   files and downloads a PFX with a cache file; what a back end does not
//   supply is refused with "\"<operation>\" não suportado em: <class>".
// - TDFeSSLHttpClass: the HTTP transport. The base keeps the request and the
//   answer and builds the error text of a failed send; a transport performs
//   the request in Execute. A transport reads its settings from a snapshot
//   (TDFeSSLHttpParametros): the facade's own transport refreshes it from the
//   facade at every request, a send thread's transport keeps the copy it was
//   given, so it never reaches back into a facade that may be gone.
// - TDFeSSLXmlSignClass: XML signing and validation.
//
// Not thread-safe, except TDFeSSLHttpClass::Abortar, which another thread calls.

#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "CertStore.h"
#include "ZURoBase.h"
#include "ZURoDFeSSLTipos.h"
#include "ZURoDates.h"
#include "ZURoText.h"

class TDFeSSL;

// --- Certificate data ---------------------------------------------------------

class TDadosCertificado
{
  public:
    TDadosCertificado() { Clear(); }
    // Empties every field (dates to zero, Tipo to tpcDesconhecido).
    void Clear();

    // SHA-1 fingerprint, upper-case hexadecimal.
    std::string ThumbPrint;
    // Issuing authority, derived from IssuerName.
    std::string Certificadora;
    // CNPJ (or CPF) of the holder, digits.
    std::string CNPJ;
    // End of validity, local time.
    TDateTime DataVenc = 0;
    // Serial number, upper-case hexadecimal.
    std::string NumeroSerie;
    // Holder's name, derived from SubjectName.
    std::string RazaoSocial;
    TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
    // The certificate's DER encoding in Base64.
    std::string DERBase64;

    const std::string& SubjectName() const { return FSubjectName; }
    // A different value derives RazaoSocial (the CN up to ":" or ",") and CNPJ
    // (the 14 characters after that ":" when they hold a valid CNPJ or CPF).
    void SetSubjectName(const std::string& valor);
    const std::string& IssuerName() const { return FIssuerName; }
    // A different value derives Certificadora (the CN up to "RFB" or ",").
    void SetIssuerName(const std::string& valor);

  private:
    std::string FSubjectName;
    std::string FIssuerName;
};

// The value of an ICP-Brasil other-name (CNPJ, CPF data): an OCTET STRING
// header (0x04 and a one-byte length) is dropped, then blanks and control
// characters at both ends (which also takes other one-byte string headers).
std::string ValorDocumentoIcpBrasil(std::string_view valor);

class TListaCertificados : public TZURoObjectList<TDadosCertificado>
{
  public:
    // A new item, appended.
    TDadosCertificado& New()
    {
        Add(new TDadosCertificado());
        return *GetItem(Count() - 1);
    }
};

// --- Certificates and hashes --------------------------------------------------

class TDFeSSLCryptClass
{
  public:
    explicit TDFeSSLCryptClass(TDFeSSL& AFSSL);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
    TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

    // The run-time class name, for messages.
    virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

    // The CryptoAPI certificate context; none here.
    virtual void* CertContextWinApi() { return nullptr; }
    // PKCS#12 bytes of the loaded certificate: the facade's DadosPFX.
    virtual Bytes CertPFXData();
    virtual void LoadCertificateFromPFXFile();
    virtual void LoadCertificateFromURL();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void ReadCertificateInfo() {}
    virtual void Clear();
    virtual std::string Versao() { return {}; }
    // The digest of the stream, or with Assina its RSA signature (PKCS #1 v1.5,
    // most significant byte first). The stream is read from its start.
    virtual Bytes CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina);
    // The same over bytes held in memory; by default read through a stream over them.
    virtual Bytes CalcHashBytes(std::string_view Dados, TSSLDgst Digest, bool Assina);
    // With Assinado, whether Hash is the stream's signature by the loaded
    // certificate; otherwise whether Hash equals the stream's digest.
    virtual bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const Bytes& Hash, bool Assinado);
    virtual void DescarregarCertificado();
    virtual std::string SelecionarCertificado();
    virtual void LerCertificadosStore();
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

    // Unloads, then loads from the first source set; CertificadoLido only on success.
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    bool CertificadoLido() const { return FpCertificadoLido; }

    // Each loads the certificate first while DadosCertificado has no serial number.
    std::string CertNumeroSerie();
    std::string CertIssuerName();
    std::string CertCertificadora();
    TDateTime CertDataVenc();
    std::string CertSubjectName();
    std::string CertRazaoSocial();
    std::string CertCNPJ();
    TSSLTipoCertificado CertTipo();

    TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
    TListaCertificados& ListaCertificados() { return FpListaCertificados; }

  protected:
    [[noreturn]] void NaoSuportado(const std::string& operacao) const;
    void CarregarSeSemSerie();

    TDFeSSL& FpDFeSSL;
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
    bool FpCertificadoLido = false;
};

// --- HTTP transport -----------------------------------------------------------

// What a transport sends with: the facade's settings at the time of the request.
struct TDFeSSLHttpParametros {
    TSSLHttpLib SSLHttpLib = TSSLHttpLib::httpNone;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    // Milliseconds.
    int TimeOut = 5000;
    bool UseCertificateHTTP = true;
    // The client certificate as PKCS#12 bytes and its password (empty without one).
    Bytes CertPFXData;
    Bytes Senha;
    // The certificate context of a back end that has one (CryptoAPI-like).
    platform::PCertContext CertContext;
    // CA certificates that verify servers (empty: the system's store) and
    // the explicit tolerance of a server certificate that does not verify.
    std::string CABundle;
    bool IgnorarErrosCertificadoServidor = false;
};

class TDFeSSLHttpClass
{
  public:
    // A transport of the facade (which it reads its settings from), or, with
    // null, a transport that keeps the settings given by FixarParametros.
    explicit TDFeSSLHttpClass(TDFeSSL* AFSSL);
    virtual ~TDFeSSLHttpClass() = default;
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual std::string ClassName() const { return "TDFeSSLHttpClass"; }
    // A new transport of the same class without a facade (the send thread's).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const;

    // Empties the answer and the codes and takes the settings (from the facade
    // when there is one). A transport calls it first, then configures its client.
    virtual void ConfigureConnection();
    // The text of the transport's last error.
    virtual std::string LastErrorDesc() { return {}; }
    // Performs the request: HTTPResultCode, InternalErrorCode, DataResp and
    // HeaderResp. The base only configures.
    virtual void Execute();
    // Cancels the running Execute; called from another thread.
    virtual void Abortar() {}

    void Clear();
    void HTTPMethod(const std::string& AMethod, const std::string& AURL);
    // POSTs the text as it is (a GET when it is empty) and returns the answer.
    // A failure (or, with AValidateReturnCode, a status outside 200..202)
    // raises "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s", the transport's
    // error text, the answer so far and the transport's own message.
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                       const std::string& ASoapAction, const std::string& AMimeType,
                       const std::string& AAuthorizationHeader = {}, bool AValidateReturnCode = true);

    void FixarParametros(const TDFeSSLHttpParametros& p) { FpParametros = p; }
    const TDFeSSLHttpParametros& Parametros() const { return FpParametros; }

    Bytes DataReq, DataResp;
    THttpHeader HeaderReq, HeaderResp;
    std::string URL, Method, MimeType, SoapAction;
    int HTTPResultCode() const { return FpHTTPResultCode; }
    int InternalErrorCode() const { return FpInternalErrorCode; }

  protected:
    TDFeSSL* FpDFeSSL;
    TDFeSSLHttpParametros FpParametros;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
};

// --- XML signer ---------------------------------------------------------------

class TDFeSSLXmlSignClass
{
  public:
    explicit TDFeSSLXmlSignClass(TDFeSSL& AFSSL) : FpDFeSSL(AFSSL) {}
    virtual ~TDFeSSLXmlSignClass() = default;
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }
    virtual std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                const std::string& infElement, const std::string& SignatureNode,
                                const std::string& SelectionNamespaces, const std::string& IdSignature,
                                const std::string& IdAttr);
    virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                     const std::string& infElement, const std::string& SignatureNode,
                                     const std::string& SelectionNamespaces, const std::string& IdSignature,
                                     const std::string& IdAttr);

    // The empty signature of the facade's digest put before the last
    // "</docElement>" (raises "Não encontrei final do elemento: </docElement>").
    std::string InsertSignatureTemplate(const std::string& aXML, bool AddX509Data, const std::string& docElement,
                                        const std::string& IdSignature, const std::string& IdAttr);
    // Clean-up after a signer: a declaration other than UTF-8 goes, line
    // breaks go, KeyInfo keeps one certificate (the given one, or the last one
    // written), and no blanks stay between SignatureValue and </KeyInfo>.
    static std::string NormalizeSignedXml(const std::string& aXML, const std::string& ACertificado = {});
    // The digest named by the SignatureMethod algorithm of the text.
    static TSSLDgst DigestFromSignatureMethod(const std::string& aXML);

  protected:
    TDFeSSL& FpDFeSSL;
};
