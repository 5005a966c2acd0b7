/*
 * Passes the checkout's NF-e settings on to the real NF-e component it owns, turning QString
 * folders into std::string on the way. Library choices and folders land in the component's
 * configuration, while the TLS type and the certificate choice go through its SSL object. The
 * integrator is held by plain pointer and stays the caller's, so it is unlinked before the
 * component is destroyed.
 */
#include "ZURoNFeCheckout.h"

#include "ZURoIntegradorCheckout.h"

TZURoNFeCheckout::TZURoNFeCheckout() : FNFe(std::make_unique<nfe::TZURoNFe>()) {}

TZURoNFeCheckout::~TZURoNFeCheckout()
{
    // The integrator belongs to the checkout, not to the component.
    FNFe->SetIntegrador(nullptr);
}

void TZURoNFeCheckout::SetSSLLib(TSSLLib valor)
{
    FNFe->Configuracoes().Geral().SetSSLLib(valor);
}

void TZURoNFeCheckout::SetSSLCryptLib(TSSLCryptLib valor)
{
    FNFe->Configuracoes().Geral().SetSSLCryptLib(valor);
}

void TZURoNFeCheckout::SetSSLHttpLib(TSSLHttpLib valor)
{
    FNFe->Configuracoes().Geral().SetSSLHttpLib(valor);
}

void TZURoNFeCheckout::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    FNFe->Configuracoes().Geral().SetSSLXmlSignLib(valor);
}

void TZURoNFeCheckout::SetSSLType(TSSLType valor)
{
    FNFe->SSL().SetSSLType(valor);
}

QString TZURoNFeCheckout::SelecionarCertificado()
{
    return QString::fromStdString(FNFe->SSL().SelecionarCertificado());
}

void TZURoNFeCheckout::SetPathSchemas(const QString& pasta)
{
    FNFe->Configuracoes().Arquivos().SetPathSchemas(pasta.toStdString());
}

void TZURoNFeCheckout::SetPathInu(const QString& pasta)
{
    FNFe->Configuracoes().Arquivos().SetPathInu(pasta.toStdString());
}

void TZURoNFeCheckout::SetPathNFe(const QString& pasta)
{
    FNFe->Configuracoes().Arquivos().SetPathNFe(pasta.toStdString());
}

void TZURoNFeCheckout::SetPathEvento(const QString& pasta)
{
    FNFe->Configuracoes().Arquivos().SetPathEvento(pasta.toStdString());
}

void TZURoNFeCheckout::SetPathSalvar(const QString& pasta)
{
    FNFe->Configuracoes().Arquivos().SetPathSalvar(pasta.toStdString());
}

void TZURoNFeCheckout::SetIntegrador(IZURoIntegrador* integrador)
{
    FIntegrador = integrador;
    auto* real = dynamic_cast<TZURoIntegradorCheckout*>(integrador);
    // Only the real integrator has a component to link. Null or another implementation makes the
    // cast give null, which unlinks the NF-e component, while FIntegrador still keeps the pointer
    // it was given.
    FNFe->SetIntegrador(real ? &real->Componente() : nullptr);
}

std::unique_ptr<IZURoNFe> CriarZURoNFe()
{
    return std::make_unique<TZURoNFeCheckout>();
}
