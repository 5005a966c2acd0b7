// dfe-check command of the web-service table:
//   dfe-check servico MODEL UF P|H SERVICE VERSION [--ini FILE]
// prints the address, the version found and the WSDL and SOAP-action texts of
// the service, from the table built into the program, or from FILE.

#include <ostream>

#include "CheckCommands.h"
#include "ZURoDFe.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"

namespace
{

// The NF-e component's table: its resource and, by default, the file of that
// name beside the program.
class ComponenteServicos : public TZURoDFe
{
  public:
    ComponenteServicos()
        : TZURoDFe([](TZURoDFe& dono) {
              auto conf = std::make_unique<TConfiguracoes>(&dono);
              conf->WebServices().SetResourceName("ZURoNFeServicos");
              return conf;
          })
    {
    }
};

int Servico(const std::vector<std::string>& args, std::ostream& out)
{
    const bool comIni = args.size() == 7 && args[5] == "--ini";
    if ((args.size() != 5 && !comIni) || (args[2] != "P" && args[2] != "H")) {
        out << "uso: dfe-check servico MODELO UF P|H SERVICO VERSAO [--ini ARQUIVO]\n";
        return 2;
    }
    ComponenteServicos dfe;
    if (comIni)
        dfe.Configuracoes().Arquivos().SetIniServicos(args[6]);
    double versao = TextToFloatOrDefault(args[4], 0);
    std::string url, servico, soapAction;
    dfe.LerServicoDeParams(args[0], args[1],
                           args[2] == "P" ? TfisTipoAmbiente::taProducao : TfisTipoAmbiente::taHomologacao,
                           args[3], versao, url, servico, soapAction);
    out << "URL: " << url << '\n';
    out << "versao: " << FloatToTextWithSeparator(versao, '.', "0.00") << '\n';
    out << "WSDL: " << servico << '\n';
    out << "SoapAction: " << soapAction << '\n';
    return url.empty() ? 1 : 0;
}

const dfecheck::CheckCommandRegistrar kServico("servico", "MODELO UF P|H SERVICO VERSAO [--ini ARQUIVO]",
                                               Servico);

} // namespace
