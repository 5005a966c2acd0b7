#pragma once
// What the checkout core touches of the NF-e/NFC-e component: the four
// security-library settings of its general configuration, the TLS type of its
// security object, the certificate selection and the document folders.
// Everything else the component does happens inside the fiscal routines
// (ServicosFiscais.h).
//
// TZURoNFeNaoImplementado stands in until the NF-e component is built; it keeps
// the settings it is given so they can be inspected. The program's entry
// (main.cpp) chooses the implementation.
//
// The security enumerations are the fiscal framework's (ZURoDFeSSLTipos.h).

#include <memory>

#include <QString>

#include "ZURoDFeSSLTipos.h"

class IZURoIntegrador;

class IZURoNFe
{
  public:
    virtual ~IZURoNFe() = default;

    // Configuracoes.Geral
    virtual void SetSSLLib(TSSLLib valor) = 0;
    virtual void SetSSLCryptLib(TSSLCryptLib valor) = 0;
    virtual void SetSSLHttpLib(TSSLHttpLib valor) = 0;
    virtual void SetSSLXmlSignLib(TSSLXmlSignLib valor) = 0;

    // SSL
    virtual void SetSSLType(TSSLType valor) = 0;
    // The chosen certificate's serial number; empty when the user cancels.
    virtual QString SelecionarCertificado() = 0;

    // Configuracoes.Arquivos: local folders (already mapped from their Windows form).
    virtual void SetPathSchemas(const QString& pasta) = 0;
    virtual void SetPathInu(const QString& pasta) = 0;
    virtual void SetPathNFe(const QString& pasta) = 0;
    virtual void SetPathEvento(const QString& pasta) = 0;
    virtual void SetPathSalvar(const QString& pasta) = 0;

    // The MF-e integrator the web-service calls go through; null for none.
    virtual void SetIntegrador(IZURoIntegrador* integrador) = 0;
};

class TZURoNFeNaoImplementado : public IZURoNFe
{
  public:
    void SetSSLLib(TSSLLib valor) override { SSLLib = valor; }
    void SetSSLCryptLib(TSSLCryptLib valor) override { SSLCryptLib = valor; }
    void SetSSLHttpLib(TSSLHttpLib valor) override { SSLHttpLib = valor; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor) override { SSLXmlSignLib = valor; }
    void SetSSLType(TSSLType valor) override { SSLType = valor; }
    QString SelecionarCertificado() override { return {}; }
    void SetPathSchemas(const QString& pasta) override { PathSchemas = pasta; }
    void SetPathInu(const QString& pasta) override { PathInu = pasta; }
    void SetPathNFe(const QString& pasta) override { PathNFe = pasta; }
    void SetPathEvento(const QString& pasta) override { PathEvento = pasta; }
    void SetPathSalvar(const QString& pasta) override { PathSalvar = pasta; }
    void SetIntegrador(IZURoIntegrador* integrador) override { Integrador = integrador; }

    TSSLLib SSLLib = TSSLLib::libNone;
    TSSLCryptLib SSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib SSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib SSLXmlSignLib = TSSLXmlSignLib::xsNone;
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    QString PathSchemas, PathInu, PathNFe, PathEvento, PathSalvar;
    IZURoIntegrador* Integrador = nullptr;
};

