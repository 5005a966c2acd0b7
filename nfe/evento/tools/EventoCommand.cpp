// nfe-check evento: the event batch of an INI file as envEvento, and what a stored event holds.
//
//   nfe-check evento INI-FILE
//     prints the envEvento (unsigned) of the INI file's events; the writer's alerts go to standard
//     error. Exit code 0 without alerts, 1 with alerts or when the file holds no event.
//   nfe-check evento --ler XML-FILE
//     reads a stored event (evento or procEventoNFe) and prints one line each for its type, key,
//     sequence, protocol and the answer's status. Exit code 1 when the file holds no event (its
//     root is not an event's, or no evento is in it).
// Exit code 2 for bad usage or a file that cannot be read.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "NfeCheckCommands.h"
#include "fisEventoNFe.h"

namespace
{

int ComandoEvento(const std::vector<std::string>& args)
{
    using namespace nfe::evento;
    const cli::Options opcoes(nfecheck::ArgsAfterName(args), {{"--ler"}});
    const bool ler = opcoes.Has("--ler");
    cli::ArgCount(opcoes.Positional(), ler ? 0 : 1, ler ? 0 : 1);
    const std::string arquivo =
        ler ? cli::FileArg("--ler", opcoes.Value("--ler")) : cli::FileArg("INI-FILE", opcoes.Positional()[0]);
    nfe::RegisterNFeEventTypeParser();
    TEventoNFe lote;
    try {
        if (ler) {
            if (!lote.LerXML(arquivo)) {
                std::cerr << "nenhum evento em " << arquivo << '\n';
                return 1;
            }
            const TInfEventoCollectionItem& item = *lote.Evento().GetItem(0);
            const TInfEvento& ev = item.InfEvento;
            std::cout << "tpEvento: " << ev.TipoEvento() << " (" << ev.DescEvento() << ")\n"
                      << "chNFe: " << ev.chNFe << '\n'
                      << "nSeqEvento: " << ev.nSeqEvento << '\n'
                      << "nProt: " << item.RetInfEvento.nProt << '\n'
                      << "cStat: " << item.RetInfEvento.cStat << ' ' << item.RetInfEvento.xMotivo << '\n';
            return 0;
        }
        lote.LerFromIni(arquivo);
    } catch (const EventoException& e) {
        // A file that holds something other than an event.
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
    // An empty or binary file reads as a batch of no event.
    if (lote.Evento().Count() == 0) {
        std::cerr << "nenhum evento em " << arquivo << '\n';
        return 1;
    }
    const bool ok = lote.GerarXML();
    std::cout << lote.Gerador.ArquivoFormatoXML << '\n';
    for (const std::string& alerta : lote.Gerador.ListaDeAlertas.Items())
        std::cerr << alerta << '\n';
    return ok ? 0 : 1;
}

const nfecheck::NfeCheckRegistrar kEvento("evento", "INI-FILE\n--ler XML-FILE", ComandoEvento);

} // namespace
