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

#include "ZURoDates.h"
#include "fisNotasFiscais.h"
#include "fisUF.h"
#include "nfeHostTeste.h"

int ComandoRegras(const std::vector<std::string>& args)
{
    if (args.size() != 4 || args[2] != "--agora") {
        std::cerr << "uso: nfe-check rules FILE --agora \"dd/mm/yyyy hh:nn:ss\"\n";
        return 2;
    }
    TDateTime agora = 0;
    try {
        agora = ParseDateTimeText(args[3], "dd/mm/yyyy hh:nn:ss");
    } catch (const std::exception&) {
        std::cerr << "data e hora inválidas: " << args[3] << '\n';
        return 2;
    }
    SetDateTimeClock([agora] { return agora; });

    nfe::testdocs::THostTeste host;
    nfe::TNotasFiscais notas(&host);
    try {
        if (!notas.LoadFromFile(args[1])) {
            std::cerr << "nenhum documento em " << args[1] << '\n';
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
