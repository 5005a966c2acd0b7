#pragma once
// An NF-e component that does what the configuration window asks of its own:
// it takes the security libraries and opens the system's certificate
// selection of the fiscal framework's security facade (the certificate store
// folder, through the chooser the program installs). Everything else stays
// as the stand-in has it.

#include "ServicosNFe.h"
#include "ZURoDFeSSL.h"

class TZURoNFeCertificados : public TZURoNFeNaoImplementado
{
  public:
    void SetSSLCryptLib(TSSLCryptLib valor) override;
    // The chosen certificate's serial number; empty when none was chosen.
    QString SelecionarCertificado() override;

  private:
    TDFeSSL FSSL;
};
