// dfe-check command of the certificate store:
//   dfe-check store [LocalMachine|CurrentUser] [STORE]
// lists the certificates of the store folder (default CurrentUser, "My"),
// one a line: serial number, CNPJ or CPF, holder, issuer and validity,
// separated by " | ". Encrypted entries open with PFX_SENHA. On standard
// error: each certificate file that did not open, and why; the store's folder
// when it shows none. Exit status 1 when files were there and none opened.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "CertStore.h"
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
    out.flush();
    // The folder read again by the layer under the list, for the files it left out.
    const bool maquina = ssl.StoreLocation() == TSSLStoreLocation::slLocalMachine;
    const auto store = platform::TCertStore::OpenSystemStore(maquina, ssl.StoreName(), ssl.Senha());
    for (const auto& recusado : store->Rejected())
        std::cerr << "dfe-check: " << recusado.File << ": " << recusado.Reason << '\n';
    if (lista.Count() > 0)
        return 0;
    const std::string pasta = platform::TCertStore::SystemStoreFolder(maquina, ssl.StoreName());
    std::error_code ec;
    if (!store->Rejected().empty()) {
        std::cerr << "dfe-check: nenhum certificado de " << pasta << " abriu (a senha vem de PFX_SENHA)\n";
        return 1;
    }
    std::cerr << "dfe-check: o repositório " << pasta
              << (std::filesystem::is_directory(pasta, ec) ? " não tem certificados" : " não existe")
              << " (.pfx, .p12, .pem, .crt, .cer)\n";
    return 0;
}

const dfecheck::CheckCommandRegistrar kStore("store", "[LocalMachine|CurrentUser] [NOME] (senha em PFX_SENHA)",
                                              Store);

} // namespace
