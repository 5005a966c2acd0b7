// nfe-check rules: the local rejection rules of a stored document.
//
//   nfe-check rules FILE --agora "dd/mm/yyyy hh:nn:ss"
//     reads the document (NFe or nfeProc; every document of the file, in order) and prints the result
//     text of the rules: nothing for a document that passes, else "Erro(s) nas Regras de negócios da
//     nota: " + its number and one line per failed rule, each line ending in CR LF. The moment given
//     is "now" in the document's zone; the settings the rules compare with are the document's own:
//     the issuer's state (and its IBGE code), the environment and the emission type.
// Exit code 0 when every document passes, 1 when one fails, 2 for bad usage or a file that cannot
// be read or holds no document.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "NfeCheckCommands.h"
#include "ZURoDates.h"
#include "fisNotasFiscais.h"
#include "fisUF.h"
#include "nfeHostTeste.h"

namespace
{

int ComandoRegras(const std::vector<std::string>& args)
{
    const cli::Options opcoes(nfecheck::ArgsAfterName(args), {{"--agora"}});
    cli::ArgCount(opcoes.Positional(), 1, 1);
    if (!opcoes.Has("--agora"))
        throw cli::BadArgument("falta --agora");
    const std::string arquivo = cli::FileArg("FILE", opcoes.Positional()[0]);
    TDateTime agora = 0;
    try {
        agora = ParseDateTimeText(opcoes.Value("--agora"), "dd/mm/yyyy hh:nn:ss");
    } catch (const std::exception&) {
        throw cli::BadArgument("--agora: \"" + opcoes.Value("--agora") +
                               "\" não é uma data e hora dd/mm/yyyy hh:nn:ss");
    }
    SetDateTimeClock([agora] { return agora; });

    nfe::testdocs::THostTeste host;
    nfe::TNotasFiscais notas(&host);
    try {
        if (!notas.LoadFromFile(arquivo)) {
            std::cerr << "nenhum documento em " << arquivo << '\n';
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }

    int resultado = 0;
    for (int i = 0; i < notas.Count(); ++i) {
        nfe::NotaFiscal& nota = notas[i];
        const nfe::TNFe& doc = nota.NFe;
        host.Conf.WebServices.UF = doc.Emit.EnderEmit.UF;
        host.Conf.WebServices.UFCodigo = UFAbbrevToCode(doc.Emit.EnderEmit.UF);
        host.Conf.WebServices.Ambiente = doc.Ide.tpAmb;
        host.Conf.Geral.FormaEmissao = doc.Ide.tpEmis;
        if (!nota.ValidarRegrasdeNegocios())
            resultado = 1;
        std::cout << nota.ErroRegrasdeNegocios();
    }
    return resultado;
}

const nfecheck::NfeCheckRegistrar kRules("rules", "FILE --agora \"dd/mm/yyyy hh:nn:ss\"", ComandoRegras);

} // namespace
