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
    const cli::Options opcoes(args, {{"--ini"}});
    const std::vector<std::string>& p = opcoes.Positional();
    cli::ArgCount(p, 5, 5);
    const std::string ambiente = cli::ChoiceArg("P|H", p[2], {"P", "H"});
    double versao = cli::DecimalArg("VERSAO", p[4]);
    ComponenteServicos dfe;
    if (opcoes.Has("--ini"))
        dfe.Configuracoes().Arquivos().SetIniServicos(cli::FileArg("--ini", opcoes.Value("--ini")));
    std::string url, servico, soapAction;
    dfe.LerServicoDeParams(p[0], p[1],
                           ambiente == "P" ? TfisTipoAmbiente::taProducao : TfisTipoAmbiente::taHomologacao,
                           p[3], versao, url, servico, soapAction);
    out << "URL: " << url << '\n';
    out << "versao: " << FloatToTextWithSeparator(versao, '.', "0.00") << '\n';
    out << "WSDL: " << servico << '\n';
    out << "SoapAction: " << soapAction << '\n';
    return url.empty() ? 1 : 0;
}

const dfecheck::CheckCommandRegistrar kServico("servico", "MODELO UF P|H SERVICO VERSAO [--ini ARQUIVO]",
                                               Servico);

} // namespace
