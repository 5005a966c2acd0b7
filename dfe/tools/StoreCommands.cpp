// dfe-check command of the certificate store:
//   dfe-check store [LocalMachine|CurrentUser] [STORE]
// lists the certificates of the store folder (default CurrentUser, "My"),
// one a line: serial number, CNPJ or CPF, holder, issuer and validity,
// separated by " | ". Encrypted entries open with PFX_SENHA.

#include <cstdlib>
#include <ostream>

#include "CheckCommands.h"
#include "ZURoDFeSSL.h"
#include "ZURoDates.h"

namespace
{

int Store(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 0, 2);
    if (!args.empty())
        cli::ChoiceArg("local", args[0], {"LocalMachine", "CurrentUser"});
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    if (!args.empty() && args[0] == "LocalMachine")
        ssl.SetStoreLocation(TSSLStoreLocation::slLocalMachine);
    if (args.size() > 1)
        ssl.SetStoreName(args[1]);
    const char* senha = std::getenv("PFX_SENHA");
    ssl.SetSenha(senha ? senha : "");
    ssl.LerCertificadosStore();
    const TListaCertificados& lista = ssl.ListaCertificados();
    for (int i = 0; i < lista.Count(); ++i) {
        const TDadosCertificado& d = *lista.GetItem(i);
        out << d.NumeroSerie << " | " << d.CNPJ << " | " << d.RazaoSocial << " | " << d.Certificadora << " | "
            << FormatDateTimeDMY(d.DataVenc) << '\n';
    }
    return 0;
}

const dfecheck::CheckCommandRegistrar kStore("store", "[LocalMachine|CurrentUser] [NOME] (senha em PFX_SENHA)",
                                              Store);

} // namespace
