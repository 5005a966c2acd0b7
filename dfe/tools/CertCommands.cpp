// dfe-check command of certificates:
//   dfe-check cert FILE
// prints the data of a PKCS#12 (PFX) file: holder, CNPJ or CPF, issuer,
// serial number and validity. The password comes from the environment
// variable PFX_SENHA, so it never shows in the process list.

#include <cstdlib>
#include <ostream>

#include "CheckCommands.h"
#include "ZURoDFeSSL.h"
#include "ZURoDates.h"

namespace
{

int Cert(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 1, 1);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetArquivoPFX(cli::FileArg("ARQUIVO", args[0]));
    const char* senha = std::getenv("PFX_SENHA");
    ssl.SetSenha(senha ? senha : "");
    ssl.CarregarCertificado();

    const TDadosCertificado& d = ssl.DadosCertificado();
    out << "titular: " << d.RazaoSocial << '\n';
    out << (d.CNPJ.size() == 11 ? "CPF: " : "CNPJ: ") << d.CNPJ << '\n';
    out << "emissor: " << d.IssuerName() << '\n';
    out << "certificadora: " << d.Certificadora << '\n';
    out << "serie: " << d.NumeroSerie << '\n';
    out << "validade: " << FormatDateTimeDMY(d.DataVenc) << '\n';
    return 0;
}

const dfecheck::CheckCommandRegistrar kCert("cert", "ARQUIVO (senha em PFX_SENHA)", Cert);

} // namespace
