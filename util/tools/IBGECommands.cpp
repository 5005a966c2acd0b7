// util-check command of the IBGE city table:
//   util-check ibge CODE   state and name of a city code from the table beside
//                          the program, e.g. "ibge 2304400" -> CE Fortaleza

#include <charconv>
#include <ostream>

#include "CheckCommands.h"
#include "ZURoIBGE.h"

namespace
{

int ibgeCommand(const std::vector<std::string>& args, std::ostream& out)
{
    int codigo = 0;
    if (args.size() != 1 ||
        std::from_chars(args[0].data(), args[0].data() + args[0].size(), codigo).ptr != args[0].data() + args[0].size()) {
        out << "uso: util-check ibge CODIGO\n";
        return 2;
    }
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
