// nfe-check --config FILE status: asks the configured authority for its service
// status and prints "cStat - xMotivo" (exit 0 for 107, 1 otherwise; a failure
// prints its message to standard error and exits 1).
//
// FILE is an NF-e configuration INI. Its [DFe] key CABundle, when present,
// names the CA file the server is checked against (a stand-in's own CA).

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "IniFile.h"
#include "NfeCheckCommands.h"
#include "ZURoNFe.h"
#include "nfeWebServices.h"

namespace
{

int ComandoStatus(const std::vector<std::string>& args)
{
    cli::ArgCount(nfecheck::ArgsAfterName(args), 0, 0);
    const std::string& arquivoConfig = args[1];
    try {
        nfe::TZURoNFe componente;
        platform::TMemIniFile ini(arquivoConfig);
        componente.Configuracoes().LerIni(ini);
        const std::string ca = ini.ReadString("DFe", "CABundle", "");
        if (!ca.empty())
            componente.SSL().SetCABundle(ca);
        nfe::TNFeStatusServico& status = componente.WebServices().StatusServico();
        const bool ok = status.Executar();
        std::cout << status.cStat() << " - " << status.xMotivo() << '\n';
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

const nfecheck::NfeCheckRegistrar kStatus("status", "", ComandoStatus, nfecheck::Config::required);

} // namespace
