/*
 * Sets up the NF-e component over the generic document base and answers the services' lookups from
 * its configuration. The constructor hands the base a factory for the NF-e settings, then creates
 * the note list and the service holder. Endpoint and version lookups turn the configured model,
 * state, environment and layout into search keys and leave the table search to the base.
 */
#include "ZURoNFe.h"

#include "ZURoNumbers.h"
#include "nfeWebServices.h"

namespace nfe
{

namespace
{

const char* const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

} // namespace

TZURoNFe::TZURoNFe()
    : TZURoDFe([](TZURoDFe& dono) -> std::unique_ptr<TConfiguracoes> {
          return std::make_unique<TConfiguracoesNFe>(&dono);
      })
{
    // The namespace is known only now that this class answers it.
    ConfigurarSSL();
    // CriarServicosEventos dereferences this list, so it must exist before the event services are
    // created.
    FNotasFiscais = std::make_unique<TNotasFiscais>(this);
    FWebServices = std::make_unique<TWebServices>(*this);
}

TZURoNFe::~TZURoNFe()
{
    // The printer is linked, not owned: only the link goes.
    SetDANFE(nullptr);
    FNotasFiscais.reset();
    FWebServices.reset();
}

void TZURoNFe::SetStatus(TStatusZURoNFe AValue)
{
    if (AValue == FStatus)
        return;
    FStatus = AValue;
    if (OnStatusChange)
        OnStatusChange();
}

std::string TZURoNFe::GetNomeModeloDFe()
{
    return TfisModeloDFToPrefix(Configuracoes().Geral().ModeloDF());
}

std::string TZURoNFe::GetNameSpaceURI()
{
    return kNameSpaceNFe;
}

std::string TZURoNFe::SchemaNameForService(const std::string& NomeServico)
{
    bool ok = false;
    const TLayOut layout = ServiceNameToTLayOut(ok, NomeServico);
    // An unknown service and a layout without a schema both give an empty name.
    if (!ok)
        return {};
    const TSchemaNFe schema = TLayOutToTSchemaNFe(layout);
    if (schema == TSchemaNFe::schErro)
        return {};
    return TSchemaNFeToName(schema);
}

void TZURoNFe::LerServicoDeParams(TLayOut ALayOut, double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction)
{
    std::string uf;
    switch (Configuracoes().Geral().FormaEmissao()) {
    case TfisTipoEmissao::teSVCAN:
        uf = "SVC-AN";
        break;
    case TfisTipoEmissao::teSVCRS:
        uf = "SVC-RS";
        break;
    default:
        uf = Configuracoes().WebServices().UF();
    }
    // The caller's Versao is ignored on entry: the search starts from the configured version.
    Versao = TfisVersaoDFToNumber(Configuracoes().Geral().VersaoDF());
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TZURoDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, Configuracoes().WebServices().Ambiente(),
                                 TLayOutToServiceName(ALayOut), Versao, URL, Servico, SoapAction);
}

std::string TZURoNFe::LerVersaoDeParams(TLayOut LayOutServico)
{
    const double versao = TZURoDFe::LerVersaoDeParams(
        GetNomeModeloDFe(), Configuracoes().WebServices().UF(), Configuracoes().WebServices().Ambiente(),
        TLayOutToServiceName(LayOutServico), TfisVersaoDFToNumber(Configuracoes().Geral().VersaoDF()));
    // Two decimals and a point whatever the locale's separator, so 4 gives "4.00".
    return FloatToTextWithSeparator(versao, '.', "0.00");
}

} // namespace nfe
