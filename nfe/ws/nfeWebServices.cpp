/*
 * Fits the NF-e services into the SOAP call steps of TDFeWebService. TNFeWebService looks up the
 * endpoint, saves and restores the component settings a call changes and decides whether the
 * integrator takes part; the derived services supply names, message and reading of the answer. The
 * steps share protected fields: DefinirURL fills the version, service and action that the later
 * steps read or complete, so it has to run before them. TWebServices creates the service objects
 * on top of one component.
 */
#include "nfeWebServices.h"

#include <cmath>

#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "nfeAutorizacao.h"
#include "ZURoNumbers.h"
#include "ZURoXml.h"
#include "fisTimeZone.h"
#include "fisUF.h"
#include "nfeConsStatServ.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeInutilizacao.h"

namespace nfe
{

// --- TNFeWebService ---------------------------------------------------------------

TNFeWebService::TNFeWebService(TZURoNFe& AOwner)
    : TDFeWebService(AOwner), FPNFeOwner(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes())
{
    FPLayout = TLayOut::LayNfeStatusServico;
}

// The model follows UF, year and month and CNPJ (2 + 4 + 14 = 20 characters), hence offset 20. A
// key with "65" there gives NFC-e whatever the configuration says; a shorter key or an unknown
// code falls back to the configured model.
TfisModeloDF TNFeWebService::ModelOfKey(const std::string& AChave) const
{
    const std::string chave = TrimText(AChave);
    if (chave.size() >= 22) {
        bool ok = false;
        const TfisModeloDF m = CodeToTfisModeloDF(ok, chave.substr(20, 2));
        if (ok)
            return m;
    }
    return FPConfiguracoesNFe.Geral().ModeloDF();
}

// The SSL object belongs to the component, so this also switches the certificate back on for
// whatever uses it next. A service that wants it off has to say so after calling this method.
void TNFeWebService::Clear()
{
    TDFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stIdle;
    FPNFeOwner.SSL().SetUseCertificateHTTP(true);
}

void TNFeWebService::PrepareService()
{
    TDFeWebService::PrepareService();
    FOldSSLType = FPNFeOwner.SSL().SSLType();
    // Saved before the clearing below; saved after it, FinishService would put back an empty
    // header element.
    FOldHeaderElement = FPHeaderElement;
    if (FPConfiguracoesNFe.Geral().VersaoDF() > TfisVersaoDF::ve310)
        FPHeaderElement.clear();
    FPNFeOwner.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL()
{
    // Emptied first so that nothing from an earlier call survives a lookup that finds no value;
    // DefinirServicoEAction tests for empty to decide what to fill in.
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = 0;
    FPNFeOwner.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    // Fixed to a dot and two decimals, so 4 becomes "4.00" whatever the regional settings.
    FPVersaoServico = FloatToTextWithSeparator(versao, '.', "0.00");
}

void TNFeWebService::SetIntegratorParams()
{
    TDFeWebService::SetIntegratorParams();
    if (IDFeIntegradorWS* integ = Integrador())
        integ->SetNomeComponente(
            FPConfiguracoesNFe.Geral().ModeloDF() == TfisModeloDF::moNFCe ? "NFCE" : "NFE");
}

void TNFeWebService::SetIntegratorMethod(const std::string& AMetodo)
{
    if (IDFeIntegradorWS* integ = Integrador()) {
        integ->SetParametro("versaoDados", TfisVersaoDFToCode(FPConfiguracoesNFe.Geral().VersaoDF()));
        integ->SetNomeMetodo(AMetodo,
                             FPConfiguracoesNFe.WebServices().Ambiente() == TfisTipoAmbiente::taHomologacao);
    }
}

// For NF-e the integrator is detached from the component during the call and attached again on
// both ways out. Without the catch, one failed NF-e send would leave later NFC-e calls without an
// integrator.
void TNFeWebService::SendData()
{
    IDFeIntegrador* integ = FPNFeOwner.Integrador();
    if (FPConfiguracoesNFe.Geral().ModeloDF() == TfisModeloDF::moNFe && integ) {
        // Only NFC-e calls travel through the integrator.
        FPNFeOwner.SetIntegrador(nullptr);
        try {
            TDFeWebService::SendData();
        } catch (...) {
            FPNFeOwner.SetIntegrador(integ);
            throw;
        }
        FPNFeOwner.SetIntegrador(integ);
        return;
    }
    TDFeWebService::SendData();
}

// Undoes PrepareService and relies on it having run: otherwise the saved fields still hold their
// initial values, LT_all and an empty header, and those would be written to the component.
void TNFeWebService::FinishService()
{
    FPNFeOwner.SSL().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
    FPNFeOwner.SetStatus(TStatusZURoNFe::stIdle);
}

std::string TNFeWebService::GerarVersaoDadosSoap()
{
    // Looks the version up only when DefinirURL left none, and keeps it for later use.
    if (FPVersaoServico.empty())
        FPVersaoServico = FPNFeOwner.LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

// --- TNFeStatusServico --------------------------------------------------------------

TNFeStatusServico::TNFeStatusServico(TZURoNFe& AOwner) : TNFeWebService(AOwner)
{
    // Inside a constructor this runs the Clear of this class, even for an object of a derived
    // class.
    Clear();
}

// The base method goes first because it sets FPStatus to idle. Environment and UF start from the
// configuration and are replaced by those of the answer in TratarResposta.
void TNFeStatusServico::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stNFeStatusServico;
    FPLayout = TLayOut::LayNfeStatusServico;
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
    Fversao.clear();
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FdhRecbto = 0;
    FTMed = 0;
    FdhRetorno = 0;
    FxObs.clear();
    FtpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction()
{
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    if (geral.VersaoDF() >= TfisVersaoDF::ve400) {
        // From 4.00 on, names found by the lookup are kept and only empty ones are filled. The
        // action is built on the service name, so the service must be settled first.
        if (FPServico.empty())
            FPServico = ServiceNamespacePrefix() + "NFeStatusServico4";
        if (FPSoapAction.empty())
            FPSoapAction = FPServico + "/nfeStatusServicoNF";
        return;
    }
    // Bahia (29) uses names without the final 2 and a separate action for NF-e 3.10 in normal
    // emission. Contingency, NFC-e and other states take the other branch, where service and
    // action are the same. Both branches replace what the lookup returned.
    if (FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && geral.ModeloDF() == TfisModeloDF::moNFe &&
        geral.VersaoDF() == TfisVersaoDF::ve310 && geral.FormaEmissao() == TfisTipoEmissao::teNormal) {
        FPServico = ServiceNamespacePrefix() + "NfeStatusServico";
        FPSoapAction = FPServico + "/NfeStatusServicoNF";
    } else {
        FPServico = ServiceNamespacePrefix() + "NfeStatusServico2";
        FPSoapAction = FPServico;
    }
}

void TNFeStatusServico::DefinirDadosMsg()
{
    TConsStatServ cons(FPVersaoServico, "xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\"", {}, true);
    cons.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    cons.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    ApplyWriterOptions(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeStatusServico::SetIntegratorParams()
{
    TNFeWebService::SetIntegratorParams();
    SetIntegratorMethod("NfeStatusServico2Soap12");
}

bool TNFeStatusServico::TratarResposta()
{
    FPRetWS = ExtractFirstXmlTagContent({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"},
                                        FPRetornoWS, false, true, true);
    CheckResponse();

    TRetConsStatServ ret;
    ret.Leitor.SetArquivo(TextoDaResposta(FPRetWS));
    ret.LerXml();

    Fversao = ret.versao;
    FtpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FcUF = ret.cUF;

    // The shared authority has stamped its answers one hour ahead outside
    // summer time.
    FdhRecbto = ret.dhRecbto;
    // TDateTime counts days, so the difference times 86400 is in seconds, and 50 * 60 is 3000. A
    // stamp of 15:00 read at 14:01 is 3540 seconds off and becomes 14:00; one of 14:05 read at
    // 14:00 is 300 off and stays. HostSVRS is tested for empty because an empty text is found in
    // any URL; clearing it turns the correction off.
    if (ret.dhRecbto != 0 && !HostSVRS.empty() && FPURL.find(HostSVRS) != std::string::npos &&
        std::llround(std::fabs(ret.dhRecbto - Now()) * 86400.0) > 50 * 60 &&
        !IsBrazilianSummerTime(UFCodeToAbbrev(ret.cUF), ret.dhRecbto))
        FdhRecbto = ret.dhRecbto - 1.0 / 24.0;

    FTMed = ret.tMed;
    FdhRetorno = ret.dhRetorno;
    FxObs = ret.xObs;
    FPMsg = FxMotivo + "\r\n" + FxObs;

    // The average time comes in seconds and the wait is kept in milliseconds: 2 is stored as 2000.
    if (FPConfiguracoesNFe.WebServices().AjustaAguardaConsultaRet())
        FPConfiguracoesNFe.WebServices().SetAguardarConsultaRet(static_cast<std::uint32_t>(FTMed * 1000));

    // 107 means the service is in operation. Any other status, such as 108 for a temporary stop,
    // makes the result false although the answer was read in full.
    return FcStat == 107;
}

std::string TNFeStatusServico::BuildLogText()
{
    // Zero stands for no date and is printed as empty text instead of as the first day of the
    // calendar.
    auto dataHora = [](TDateTime d) { return d == 0 ? std::string() : FormatDateTimeDMY(d); };
    return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(FtpAmb) +
           "\r\nVersão Aplicativo: " + FverAplic + " \r\nStatus Código: " + std::to_string(FcStat) +
           "\r\nStatus Descrição: " + FxMotivo + "\r\nUF: " + UFCodeToAbbrev(FcUF) +
           "\r\nRecebimento: " + dataHora(FdhRecbto) + "\r\nTempo Médio: " + std::to_string(FTMed) +
           "\r\nRetorno: " + dataHora(FdhRetorno) + "\r\nObservação: " + FxObs + "\r\n";
}

std::string TNFeStatusServico::BuildErrorText(const std::exception&)
{
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// --- TNFeEnvioWebService -----------------------------------------------------------

TNFeEnvioWebService::TNFeEnvioWebService(TZURoNFe& AOwner) : TNFeWebService(AOwner)
{
    Clear();
}

// XMLEnvio, URLEnvio and SoapActionEnvio are left alone: they are the caller's input and must
// outlast the reset. The layout set here does not choose the address, since DefinirURL takes
// URLEnvio.
void TNFeEnvioWebService::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stEnvioWebService;
    FPLayout = TLayOut::LayNfeStatusServico;
    FPArqEnv.clear();
    FPArqResp.clear();
    FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL()
{
    FPURL = URLEnvio;
}

void TNFeEnvioWebService::DefinirServicoEAction()
{
    FPSoapAction = SoapActionEnvio;
    // An action without a slash serves as the service name as it stands.
    const size_t barra = SoapActionEnvio.rfind('/');
    FPServico = barra == std::string::npos ? SoapActionEnvio : SoapActionEnvio.substr(0, barra);
}

void TNFeEnvioWebService::DefinirDadosMsg()
{
    // The declaration is removed only for this search; otherwise the first tag found would be the
    // declaration and not the root. The message itself goes out exactly as given.
    const std::string semDeclaracao = RemoveXmlDeclaration(XMLEnvio);
    // The root's own start tag.
    const size_t inicio = semDeclaracao.find('<');
    const size_t fim = semDeclaracao.find('>', inicio == std::string::npos ? 0 : inicio);
    FVersao.clear();
    if (inicio != std::string::npos && fim != std::string::npos) {
        TLeitor raiz;
        // Only the root's start tag is searched, so a versao on an inner element is not taken for
        // that of the message. Without a root FVersao stays empty.
        raiz.SetGrupo(semDeclaracao.substr(inicio, fim - inicio + 1));
        FVersao = raiz.rAtributo("versao");
    }
    FPDadosMsg = XMLEnvio;
}

// Needs DefinirDadosMsg to have run, as FVersao is empty until then.
std::string TNFeEnvioWebService::GerarVersaoDadosSoap()
{
    return "<versaoDados>" + FVersao + "</versaoDados>";
}

// The status inside the answer is not examined, so true does not mean that the authority accepted
// the message; the caller has to read the returned XML.
bool TNFeEnvioWebService::TratarResposta()
{
    FPRetWS = ExtractFirstXmlTagContent({"soap:Body"}, FPRetornoWS, false, true, true);
    // Any other envelope prefix ("env:", none) reads alike.
    if (FPRetWS.empty())
        FPRetWS = ExtractFirstXmlTagContent({"Body"}, FPRetornoWS, false, true, true);
    CheckResponse();
    return true;
}

std::string TNFeEnvioWebService::BuildErrorText(const std::exception&)
{
    return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

// --- TWebServices --------------------------------------------------------------------

TWebServices::TWebServices(TZURoNFe& AOwner) : FZURoNFe(AOwner)
{
    // The service constructors already use the component's configuration, SSL object and notes, so
    // those must exist before this holder is built.
    FStatusServico = std::make_unique<TNFeStatusServico>(AOwner);
    // Batch authorisation and receipt polling.
    FEnviar = std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais());
    FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais());
    FRecibo = std::make_unique<TNFeRecibo>(AOwner, AOwner.NotasFiscais());
    FEnvioWebService = std::make_unique<TNFeEnvioWebService>(AOwner);
    CriarServicosEventos(AOwner);
}

// Defined here because the header only names the service classes, and destroying their unique_ptr
// members needs the full types from the includes above.
TWebServices::~TWebServices() = default;

} // namespace nfe
