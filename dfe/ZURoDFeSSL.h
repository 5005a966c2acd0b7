#pragma once
// TDFeSSL, the security facade: the one object through which the fiscal
// framework reaches the taxpayer's certificate, digests, signatures and the
// HTTPS transport. It holds the settings the configuration tree hands it.
//
// The certificate has four sources that exclude each other (URLPFX, ArquivoPFX,
// DadosPFX, NumeroSerie); setting one clears the others as each setter says.
// The password is never held in clear: it is kept XOR-scrambled under a key
// made from the time of day when it is set.
//
// Not thread-safe: the application calls it from one thread.

#include <functional>
#include <string>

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
    TDFeSSL();
    virtual ~TDFeSSL();
    TDFeSSL(const TDFeSSL&) = delete;
    TDFeSSL& operator=(const TDFeSSL&) = delete;

    // Back to the defaults: no sources, no password, no back ends, TimeOut 5000,
    // TLS 1.2, SHA-1, the current user's "My" store.
    void Clear();

    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType valor) { FSSLType = valor; }
    TSSLDgst SSLDgst() const { return FSSLDgst; }
    void SetSSLDgst(TSSLDgst valor) { FSSLDgst = valor; }
    TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
    void SetStoreLocation(TSSLStoreLocation valor) { FStoreLocation = valor; }
    const std::string& StoreName() const { return FStoreName; }
    void SetStoreName(const std::string& valor) { FStoreName = valor; }

    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& valor);
    const Bytes& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const Bytes& valor);
    const std::string& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const std::string& valor);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    // Stored without blanks, upper-cased and trimmed.
    void SetNumeroSerie(const std::string& valor);

    // The password in clear.
    Bytes Senha() const;
    void SetSenha(const Bytes& valor);

    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& valor) { FProxyHost = valor; }
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& valor) { FProxyPort = valor; }
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& valor) { FProxyUser = valor; }
    const std::string& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string& valor) { FProxyPass = valor; }

    // Milliseconds.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor) { FTimeOut = valor; }
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool valor) { FTimeOutPorThread = valor; }
    const std::string& NameSpaceURI() const { return FNameSpaceURI; }
    void SetNameSpaceURI(const std::string& valor) { FNameSpaceURI = valor; }
    bool UseCertificateHTTP() const { return FUseCertificateHTTP; }
    void SetUseCertificateHTTP(bool valor) { FUseCertificateHTTP = valor; }

    const TDFeSSLAntesDeAssinar& AntesDeAssinar() const { return FAntesDeAssinar; }
    void SetAntesDeAssinar(TDFeSSLAntesDeAssinar valor) { FAntesDeAssinar = std::move(valor); }

    // The CNPJ of the loaded certificate; empty while no certificate back end
    // exists.
    std::string CertCNPJ();

    // Unloads a loaded certificate (nothing while no certificate back end exists).
    void DescarregarCertificado();

  private:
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
    TDFeSSLAntesDeAssinar FAntesDeAssinar;
};
