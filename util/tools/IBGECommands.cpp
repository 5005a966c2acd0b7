// util-check command of the IBGE city table:
//   util-check ibge CODE   state and name of a city code from the table beside
//                          the program, e.g. "ibge 2304400" -> CE Fortaleza

#include <ostream>

#include "CheckCommands.h"
#include "ZURoIBGE.h"

namespace
{

int ibgeCommand(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 1, 1);
    const int codigo = cli::IntArg("CODIGO", args[0], 0, 9999999);
    TZURoIBGE ibge;
    if (ibge.BuscarPorCodigo(codigo) == 0) {
        out << "Município não encontrado: " << codigo << '\n';
        return 1;
    }
    out << ibge.Cidades()[0]->UF << ' ' << ibge.Cidades()[0]->Municipio << '\n';
    return 0;
}

const utilcheck::CheckCommandRegistrar ibgeRegistrar("ibge", "CODIGO", ibgeCommand);

} // namespace
