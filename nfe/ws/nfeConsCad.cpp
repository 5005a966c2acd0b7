/*
 * Asks a state's taxpayer registry about one registrant and keeps the registrations it returns.
 * TNFeConsultaCadastro holds the question and fills in the steps of TNFeWebService: DefinirURL
 * looks up address, service and action, DefinirServicoEAction completes them, and DefinirDadosMsg
 * has TConsCad write the request. TratarResposta then gives the answer to TRetConsCad and copies
 * its header fields into the service. State MT under layout 4.00 needs another body element and a
 * wrapped message, so PrepareService changes FPBodyElement and FinishService puts it back.
 */
#include "nfeConsCad.h"

#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisUF.h"
#include "nfeLeituraCampos.h"

namespace nfe
{

namespace
{

// Trimmed and, when not empty, zero-filled on the left to the width.
std::string Preencher(const std::string& doc, size_t largura)
{
    const std::string t = TrimText(doc);
    // An empty number stays empty, so an absent tag does not turn into a row of zeros, and a
    // number already at the width or beyond is returned uncut. With width 14, "191" becomes
    // "00000000000191".
    if (t.empty() || t.size() >= largura)
        return t;
    return ZeroPadLeft(t, static_cast<int>(largura));
}

} // namespace

// --- TConsCad ------------------------------------------------------------------------

bool TConsCad::GerarXML()
{
    // Text and alerts are both emptied first, so a second call on the same object neither appends
    // to the old message nor counts its alerts in the result.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.Clear();
    Gerador.wGrupo("ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + Versao + "\"");
    Gerador.wGrupo("infCons");
    Gerador.wCampo(TfisTipoCampo::tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD");
    Gerador.wCampo(TfisTipoCampo::tcStr, "GP05", "UF", 2, 2, 1, UF);
    // When all three are empty no identifier is written and the group closes right after UF.
    if (!IE.empty())
        Gerador.wCampo(TfisTipoCampo::tcStr, "GP06", "IE", 2, 14, 1, IE);
    else if (!CNPJ.empty())
        Gerador.wCampoCNPJCPF("GP07", "GP08", CNPJ);
    else if (!CPF.empty())
        Gerador.wCampoCNPJCPF("GP07", "GP08", CPF);
    Gerador.wGrupo("/infCons");
    Gerador.wGrupo("/ConsCad");
    return Gerador.ListaDeAlertas.Count() == 0;
}

// --- TRetConsCad ---------------------------------------------------------------------

TInfCadCollectionItem* TInfCadCollection::New()
{
    auto* item = new TInfCadCollectionItem();
    // The item joins the list before it is filled, so a reading that throws midway leaves a partly
    // filled item behind.
    Add(item);
    return item;
}

bool TRetConsCad::LerXML()
{
    // Any exception while reading ends as false; fields read before it keep their new values.
    try {
        Leitor.SetGrupo(Leitor.Arquivo());
        versao = Leitor.rAtributo("versao");
        if (Leitor.rExtrai(1, "infCons").empty())
            return false;
        // The header must be read before the loop below: infCad repeats tag names such as IE, CNPJ
        // and UF, and extracting it moves the reader onto that registration.
        CNPJ = Preencher(LerTexto(Leitor, "CNPJ"), 14);
        CPF = Preencher(LerTexto(Leitor, "CPF"), 11);
        verAplic = LerTexto(Leitor, "verAplic");
        cStat = LerInteiro(Leitor, "cStat");
        xMotivo = LerTexto(Leitor, "xMotivo");
        UF = LerTexto(Leitor, "UF");
        IE = LerTexto(Leitor, "IE");
        dhCons = Leitor.rCampo(TfisTipoCampo::tcDatHor, "dhCons").AsDateTime();
        cUF = LerInteiro(Leitor, "cUF");

        // Occurrences are numbered from 1 and the first missing one ends the loop: with three
        // infCad groups, n = 4 comes back empty and InfCad has gained three items.
        for (int n = 1; !Leitor.rExtrai(2, "infCad", {}, n).empty(); ++n) {
            TInfCadCollectionItem& i = *InfCad.New();
            i.IE = LerTexto(Leitor, "IE");
            i.CNPJ = Preencher(LerTexto(Leitor, "CNPJ"), 14);
            i.CPF = Preencher(LerTexto(Leitor, "CPF"), 11);
            i.UF = LerTexto(Leitor, "UF");
            i.cSit = LerInteiro(Leitor, "cSit");
            i.indCredNFe = LerInteiro(Leitor, "indCredNFe");
            i.indCredCTe = LerInteiro(Leitor, "indCredCTe");
            i.xNome = LerTexto(Leitor, "xNome");
            i.xFant = LerTexto(Leitor, "xFant");
            i.xRegApur = LerTexto(Leitor, "xRegApur");
            i.CNAE = LerInteiro(Leitor, "CNAE");
            i.dIniAtiv = Leitor.rCampo(TfisTipoCampo::tcDat, "dIniAtiv").AsDateTime();
            i.dUltSit = Leitor.rCampo(TfisTipoCampo::tcDat, "dUltSit").AsDateTime();
            i.dBaixa = Leitor.rCampo(TfisTipoCampo::tcDat, "dBaixa").AsDateTime();
            i.IEUnica = LerTexto(Leitor, "IEUnica");
            i.IEAtual = LerTexto(Leitor, "IEAtual");
            i.xLgr = LerTexto(Leitor, "xLgr");
            i.nro = LerTexto(Leitor, "nro");
            i.xCpl = LerTexto(Leitor, "xCpl");
            i.xBairro = LerTexto(Leitor, "xBairro");
            i.cMun = LerInteiro(Leitor, "cMun");
            i.xMun = LerTexto(Leitor, "xMun");
            i.CEP = LerInteiro(Leitor, "CEP");
        }
        // Lets a caller take Items(0) after a successful reading without testing the count. One
        // item therefore does not prove that a registration was found.
        if (InfCad.Count() == 0)
            InfCad.New();
        return true;
    } catch (...) {
        return false;
    }
}

// --- TNFeConsultaCadastro ---------------------------------------------------------------

TNFeConsultaCadastro::TNFeConsultaCadastro(TZURoNFe& AOwner) : TNFeWebService(AOwner)
{
    // Creates FRetConsCad, which RetConsCad() dereferences without a test.
    Clear();
}

void TNFeConsultaCadastro::SetIE(const std::string& v)
{
    FIE = v;
    // An empty text only empties this field; the other two keep their values.
    if (!v.empty()) {
        FCNPJ.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCNPJ(const std::string& v)
{
    // TConsCad prefers IE to CNPJ, so an IE left from an earlier query would win over the number
    // set here if it were not cleared.
    FCNPJ = v;
    if (!v.empty()) {
        FIE.clear();
        FCPF.clear();
    }
}

void TNFeConsultaCadastro::SetCPF(const std::string& v)
{
    FCPF = v;
    if (!v.empty()) {
        FIE.clear();
        FCNPJ.clear();
    }
}

void TNFeConsultaCadastro::Clear()
{
    // The base runs first and the values of this service are set over its own. The question (FUF,
    // FIE, FCNPJ, FCPF) is not touched here.
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stNFeCadastro;
    FPLayout = TLayOut::LayNfeCadastro;
    FPArqEnv = "ped-cad";
    FPArqResp = "cad";
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    Fversao.clear();
    FDhCons = 0;
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // A new object rather than an emptied one, because LerXML appends to InfCad. References
    // obtained earlier from RetConsCad() end here.
    FRetConsCad = std::make_unique<TRetConsCad>();
}

bool TNFeConsultaCadastro::MTComLayout4() const
{
    return FPConfiguracoesNFe.Geral().VersaoDF() == TfisVersaoDF::ve400 && UpperAscii(FUF) == "MT";
}

void TNFeConsultaCadastro::PrepareService()
{
    TNFeWebService::PrepareService();
    // Saved after the base has prepared the service and before the MT change, so FinishService can
    // restore the usual element for the next call.
    FOldBodyElement = FPBodyElement;
    if (MTComLayout4())
        FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::FinishService()
{
    TNFeWebService::FinishService();
    if (!FOldBodyElement.empty())
        FPBodyElement = FOldBodyElement;
}

void TNFeConsultaCadastro::DefinirServicoEAction()
{
    // Below 4.00 both names are overwritten, whatever the lookup gave, and the action equals the
    // service. From 4.00 on the looked-up names win and only empty ones are filled, the action
    // being the service plus "/consultaCadastro".
    if (FPConfiguracoesNFe.Geral().VersaoDF() < TfisVersaoDF::ve400) {
        FPServico = ServiceNamespacePrefix() + "CadConsultaCadastro2";
        FPSoapAction = FPServico;
        return;
    }
    if (FPServico.empty())
        FPServico = ServiceNamespacePrefix() + "CadConsultaCadastro4";
    if (FPSoapAction.empty())
        FPSoapAction = FPServico + "/consultaCadastro";
}

void TNFeConsultaCadastro::DefinirURL()
{
    // Emptied before the lookup because DefinirServicoEAction keeps any name it finds filled; one
    // left from an earlier state would be used again.
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = TfisVersaoDFToNumber(FPConfiguracoesNFe.Geral().VersaoDF());
    if (FUF.empty())
        FUF = FPConfiguracoesNFe.WebServices().UF();
    FPNFeOwner.TZURoDFe::LerServicoDeParams(
        FPNFeOwner.GetNomeModeloDFe(), FUF, FPConfiguracoesNFe.WebServices().Ambiente(),
        TLayOutToServiceName(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = FloatToTextWithSeparator(versao, '.', "0.00");
}

void TNFeConsultaCadastro::DefinirDadosMsg()
{
    TConsCad cons;
    cons.UF = UpperAscii(FUF);
    cons.IE = FIE;
    cons.CNPJ = FCNPJ;
    cons.CPF = FCPF;
    // The message has its own layout version, independent of the service version that DefinirURL
    // puts in FPVersaoServico.
    cons.Versao = "2.00";
    ApplyWriterOptions(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
    // Goes together with the body element chosen in PrepareService; both ask MTComLayout4 and must
    // keep agreeing.
    if (MTComLayout4())
        FPDadosMsg = "<nfeDadosMsg>" + FPDadosMsg + "</nfeDadosMsg>";
}

void TNFeConsultaCadastro::SetIntegratorParams()
{
    TNFeWebService::SetIntegratorParams();
    SetIntegratorMethod("CadConsultaCadastro2Soap12");
}

bool TNFeConsultaCadastro::TratarResposta()
{
    FPRetWS =
        ExtractFirstXmlTagContent({"consultaCadastro2Result", "nfeResultMsg", "consultaCadastro4Result"},
                                  FPRetornoWS, false, true, true);
    CheckResponse();
    FRetConsCad->Leitor.SetArquivo(TextoDaResposta(FPRetWS));
    FRetConsCad->LerXML();

    Fversao = FRetConsCad->versao;
    FverAplic = FRetConsCad->verAplic;
    FcStat = FRetConsCad->cStat;
    FxMotivo = FRetConsCad->xMotivo;
    FDhCons = FRetConsCad->dhCons;
    FcUF = FRetConsCad->cUF;
    FPMsg = FxMotivo;
    // Only these two codes count as success. With any other the header fields above are still
    // filled, so the caller can read the reason in xMotivo.
    return FcStat == 111 || FcStat == 112;
}

std::string TNFeConsultaCadastro::BuildLogText()
{
    return "Versão Layout: " + Fversao + " \r\nVersão Aplicativo: " + FverAplic +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FxMotivo +
           " \r\nUF: " + UFCodeToAbbrev(FcUF) + " \r\nConsulta: " + FormatDateTimeDMY(FDhCons) + " \r\n";
}

std::string TNFeConsultaCadastro::BuildUFSoap()
{
    // Taken from the state being asked, not from FcUF, which starts as the configured state's code
    // and later holds the answer's.
    return "<cUF>" + std::to_string(UFAbbrevToCode(FUF)) + "</cUF>";
}

} // namespace nfe
