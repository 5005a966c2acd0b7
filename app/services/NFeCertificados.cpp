/*
 * Passes the cryptography library to both the inherited settings and FSSL, which selects the
 * certificate.
 */
#include "NFeCertificados.h"

void TZURoNFeCertificados::SetSSLCryptLib(TSSLCryptLib valor)
{
    TZURoNFeNaoImplementado::SetSSLCryptLib(valor);
    FSSL.SetSSLCryptLib(valor);
}

QString TZURoNFeCertificados::SelecionarCertificado()
{
    return QString::fromStdString(FSSL.SelecionarCertificado());
}
