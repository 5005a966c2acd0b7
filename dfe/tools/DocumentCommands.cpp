// dfe-check commands of the XML writer:
//   dfe-check nfce-demo    the 50-item demo NFC-e on standard output (its alerts, if
//                          any, on standard error with exit code 1)

#include <iostream>
#include <ostream>

#include "CheckCommands.h"
#include "fisNFCeDemo.h"

namespace
{

int NFCeDemo(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 0, 0);
    TGerador g;
    WriteNFCeDemo(g);
    out << g.ArquivoFormatoXML << '\n';
    for (int i = 0; i < g.ListaDeAlertas.Count(); ++i)
        std::cerr << g.ListaDeAlertas[i] << '\n';
    return g.ListaDeAlertas.Empty() ? 0 : 1;
}

const dfecheck::CheckCommandRegistrar kNFCeDemo("nfce-demo", "", NFCeDemo);

} // namespace
