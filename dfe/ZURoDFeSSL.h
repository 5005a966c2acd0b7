#pragma once
// TDFeSSL, the security facade: the one object through which the fiscal
// framework reaches the taxpayer's certificate, digests, RSA signatures, XML
// signing and validation and the HTTPS/SOAP transport. It holds the settings
// and delegates to three replaceable back ends (ZURoDFeSSLBase.h); it always
// holds one object of each kind, the base class when the choice is none.
//
// The certificate has four sources that exclude each other (URLPFX, ArquivoPFX,
// DadosPFX, NumeroSerie); setting one clears the others as each setter says and
// unloads a loaded certificate. The password is never held in clear: it is
// kept XOR-scrambled under a key made from the time of day when it is set.
//
// Threads: the application calls the facade from one thread. Enviar serialises
// sends with a lock; with TimeOutPorThread the exchange runs on a worker
// thread that owns its transport, a copy of the settings and a share of the
// lock, so a facade destroyed after a time-out leaves nothing dangling.

#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "StringList.h"
#include "ZURoDFeSSLBase.h"
#include "ZURoDFeSSLTipos.h"
#include "ZURoText.h"

// Called before every signature with a copy of the text; a handler that
// changes the copy has signed it itself.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

// A fresh scrambling key: the time of day as nine digits (hhnnsszzz).
std::string NovaChaveSenha();

class TDFeSSL
{
  public:
    // Where back-end objects come from. A function that is set and returns an
    // object replaces the built-in choice (tests put fakes in this way).
    struct TFabricas {
        std::function<std::unique_ptr<TDFeSSLCryptClass>(TSSLCryptLib, TDFeSSL&)> Crypt;
        std::function<std::unique_ptr<TDFeSSLHttpClass>(TSSLHttpLib, TDFeSSL&)> Http;
        std::function<std::unique_ptr<TDFeSSLXmlSignClass>(TSSLXmlSignLib, TDFeSSL&)> XmlSign;
    };

    TDFeSSL();
    virtual ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Back to the defaults: no sources, no password, the base back ends,
    // TimeOut 5000, TLS 1.2, SHA-1, the current user's "My" store.
    void Clear();
    void SetFabricas(TFabricas fabricas) { FFabricas = std::move(fabricas); }

    // --- Back ends (setting the same value keeps the object) -------------------
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    // xsXmlSec is refused; the choice stays and a base signer stands.
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);
    TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
    TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
    TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

    // --- Settings ----------------------------------------------------------------
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType valor) { FSSLType = valor; }
    TSSLDgst SSLDgst() const { return FSSLDgst; }
    void SetSSLDgst(TSSLDgst valor) { FSSLDgst = valor; }
    TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
    void SetStoreLocation(TSSLStoreLocation valor) { FStoreLocation = valor; }
    const std::string& StoreName() const { return FStoreName; }
    void SetStoreName(const std::string& valor) { FStoreName = valor; }

    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    // Clears NumeroSerie and DadosPFX (not URLPFX: the file is its cache).
    void SetArquivoPFX(const std::string& valor);
    const Bytes& DadosPFX() const { return FDadosPFX; }
    // Clears ArquivoPFX, URLPFX and NumeroSerie.
    void SetDadosPFX(const Bytes& valor);
    const std::string& URLPFX() const { return FURLPFX; }
    // Clears NumeroSerie and DadosPFX.
    void SetURLPFX(const std::string& valor);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    // Stored without blanks, upper-cased and trimmed; clears the three others.
    void SetNumeroSerie(const std::string& valor);

    // The password (or smart-card PIN) in clear.
    Bytes Senha() const;
    // The same password again changes nothing; another one unloads the certificate.
    void SetSenha(const Bytes& valor);

    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& valor) { FProxyHost = valor; }
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& valor) { FProxyPort = valor; }
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& valor) { FProxyUser = valor; }
    const std::string& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string& valor) { FProxyPass = valor; }

    // Milliseconds: the transport's time-out and the deadline of a threaded send.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor) { FTimeOut = valor; }
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool valor) { FTimeOutPorThread = valor; }
    const std::string& NameSpaceURI() const { return FNameSpaceURI; }
    void SetNameSpaceURI(const std::string& valor) { FNameSpaceURI = valor; }
    bool UseCertificateHTTP() const { return FUseCertificateHTTP; }
    void SetUseCertificateHTTP(bool valor) { FUseCertificateHTTP = valor; }
    // A PEM file of the CAs that verify the servers; empty: the system's store.
    const std::string& CABundle() const { return FCABundle; }
    void SetCABundle(const std::string& valor) { FCABundle = valor; }
    // Accept a server certificate that does not verify (unknown CA, wrong
    // name, expired). Off by default.
    bool IgnorarErrosCertificadoServidor() const { return FIgnorarErrosCertificadoServidor; }
    void SetIgnorarErrosCertificadoServidor(bool valor) { FIgnorarErrosCertificadoServidor = valor; }

    const TDFeSSLAntesDeAssinar& AntesDeAssinar() const { return FAntesDeAssinar; }
    void SetAntesDeAssinar(TDFeSSLAntesDeAssinar valor) { FAntesDeAssinar = std::move(valor); }

    // A part of the next text given to Assinar that its writer knows to be the content of the
    // signed element made of balanced elements with well-formed names: when every tag and text
    // in it is already as the canonical form and a parser write them (which the libxml2 signer
    // checks byte-wise), its text road takes the part without following each element. First
    // and one-past-last byte inside that text; Assinar forgets it.
    struct TTrechoCanonico {
        const char* Inicio = nullptr;
        const char* Fim = nullptr;
    };
    void SetTrechoCanonico(TTrechoCanonico valor) { FTrechoCanonico = valor; }
    const TTrechoCanonico& TrechoCanonico() const { return FTrechoCanonico; }

    // The settings a transport sends with, as they are now.
    TDFeSSLHttpParametros ParametrosHttp();

    // --- Certificate ----------------------------------------------------------------
    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    void LerCertificadosStore();
    // The chosen serial number; a non-empty one is loaded.
    std::string SelecionarCertificado();
    // Unloads; false for an empty text, else the back end's answer.
    virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

    bool CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }
    void* CertContextWinApi() { return FSSLCryptClass->CertContextWinApi(); }
    std::string CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
    TDateTime CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
    std::string CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
    std::string CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
    std::string CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
    std::string CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
    std::string CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
    TSSLTipoCertificado CertTipo() { return FSSLCryptClass->CertTipo(); }
    TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
    TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

    // Raises when the document's CNPJ is invalid or its company root (first
    // eight digits) differs from the certificate's; checks nothing when either
    // side is not a 14-digit CNPJ.
    void ValidarCNPJCertificado(const std::string& CNPJDocumento);

    // --- XML -------------------------------------------------------------------------
    // Signs through AntesDeAssinar or the signer; a UTF-8 declaration the text
    // came with is put back in front.
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode = {},
                        const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {},
                        const std::string& IdAttr = {});
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                             const std::string& infElement = {}, const std::string& SignatureNode = {},
                             const std::string& SelectionNamespaces = {}, const std::string& IdSignature = {},
                             const std::string& IdAttr = {});

    // --- Hashes ----------------------------------------------------------------------
    // The digest (or with Assina the signature) of the stream read from its start.
    Bytes CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                   bool Assina = false);
    Bytes CalcHash(const Bytes& BinaryString, TSSLDgst Digest,
                   TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    // The list hashes as its lines, each ended by CR LF.
    Bytes CalcHash(const platform::TStringList& AStringList, TSSLDgst Digest,
                   TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    Bytes CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                          TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    // Hash is raw bytes: a digest compared for equality, or with Assinado a signature.
    bool ValidarHash(std::istream* AStream, TSSLDgst Digest, const Bytes& Hash, bool Assinado = false);
    bool ValidarHash(const Bytes& SourceString, TSSLDgst Digest, const Bytes& Hash, bool Assinado = false);
    bool ValidarHash(const platform::TStringList& AStringList, TSSLDgst Digest, const Bytes& Hash,
                     bool Assinado = false);
    // RFC 2104 HMAC over the digest, with the digest's own block size.
    Bytes CalcHMAC(const Bytes& BinaryString, const Bytes& AKey, TSSLDgst Digest);

    // --- HTTP ------------------------------------------------------------------------
    // Sends the request (see the class comment) and returns the reply.
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                       const std::string& ASoapAction, const std::string& AMimeType = {},
                       const std::string& AAuthorizationHeader = {}, bool AValidateReturnCode = true);
    void HTTPMethod(const std::string& AMethod, const std::string& AURL);
    Bytes HTTPGet(const std::string& AURL);
    Bytes HTTPPost(const Bytes& ADataToSend, const std::string& AURL);
    int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
    int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }

  private:
    // The raw digest or signature in the form asked for.
    static Bytes FormatarHash(const Bytes& bruto, TSSLHashOutput ModoSaida);
    std::unique_ptr<TDFeSSLCryptClass> CriarCrypt(TSSLCryptLib valor);
    std::unique_ptr<TDFeSSLHttpClass> CriarHttp(TSSLHttpLib valor);
    std::unique_ptr<TDFeSSLXmlSignClass> CriarXmlSign(TSSLXmlSignLib valor);
    std::string EnviarPorThread(const std::string& ConteudoXML, const std::string& AURL,
                                const std::string& ASoapAction, const std::string& AMimeType);

    TFabricas FFabricas;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    std::shared_ptr<std::mutex> FLock = std::make_shared<std::mutex>();

    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    TSSLType FSSLType = TSSLType::LT_TLSv1_2;
    TSSLDgst FSSLDgst = TSSLDgst::dgstSHA1;
    TSSLStoreLocation FStoreLocation = TSSLStoreLocation::slCurrentUser;
    std::string FStoreName;
    std::string FArquivoPFX;
    Bytes FDadosPFX;
    std::string FURLPFX;
    std::string FNumeroSerie;
    Bytes FSenhaCifrada;
    std::string FChaveSenha;
    std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    std::string FNameSpaceURI;
    bool FUseCertificateHTTP = true;
    std::string FCABundle;
    bool FIgnorarErrosCertificadoServidor = false;
    TDFeSSLAntesDeAssinar FAntesDeAssinar;
    TTrechoCanonico FTrechoCanonico;
};

// A send on a worker thread (Enviar with TimeOutPorThread). The thread owns its
// transport, a copy of the request and a share of the facade's lock.
class TDFeSendThread
{
  public:
    // Refuses a missing facade, an empty request or URL ("TDFeSendThread,
    // parâmetros inválidos"); starts at once.
    TDFeSendThread(TDFeSSL* AFSSL, const TDFeSSLHttpClass& AModelo, std::shared_ptr<std::mutex> ALock,
                   const std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                   const std::string& AMimeType);
    // Waits for the thread unless it was abandoned by Abort.
    ~TDFeSendThread();
    TDFeSendThread(const TDFeSendThread&) = delete;
    TDFeSendThread& operator=(const TDFeSendThread&) = delete;

    // The request ended (with a reply, an error or an empty reply).
    bool Done() const;
    std::string Response() const;
    std::string ExceptMessage() const;
    int HTTPResultCode() const;
    // Abandons the thread: its request is cancelled and it cleans up by itself.
    void Abort();

  private:
    struct TEstado;
    std::shared_ptr<TEstado> FEstado;
    std::thread FThread;
};
