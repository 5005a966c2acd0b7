#pragma once
// The checkout's NF-e component (IZURoNFe) served by the real NF-e component.
// The component itself is reachable for the fiscal routines that issue NFC-e.
// Linking the checkout's MF-e integrator links its component, so NFC-e calls
// of a terminal set for the integrator travel through it.

#include <memory>

#include "ServicosNFe.h"
#include "ZURoNFe.h"

class TZURoNFeCheckout : public IZURoNFe
{
  public:
    TZURoNFeCheckout();
    ~TZURoNFeCheckout() override;

    nfe::TZURoNFe& Componente() { return *FNFe; }
    IZURoIntegrador* Integrador() const { return FIntegrador; }

    void SetSSLLib(TSSLLib valor) override;
    void SetSSLCryptLib(TSSLCryptLib valor) override;
    void SetSSLHttpLib(TSSLHttpLib valor) override;
    void SetSSLXmlSignLib(TSSLXmlSignLib valor) override;
    void SetSSLType(TSSLType valor) override;
    QString SelecionarCertificado() override;
    void SetPathSchemas(const QString& pasta) override;
    void SetPathInu(const QString& pasta) override;
    void SetPathNFe(const QString& pasta) override;
    void SetPathEvento(const QString& pasta) override;
    void SetPathSalvar(const QString& pasta) override;
    void SetIntegrador(IZURoIntegrador* integrador) override;

  private:
    std::unique_ptr<nfe::TZURoNFe> FNFe;
    IZURoIntegrador* FIntegrador = nullptr;
};

// The NF-e component the program uses.
std::unique_ptr<IZURoNFe> CriarZURoNFe();
