/*
 * Builds the request that consults or changes the security codes of a CNPJ root, sends it through
 * the hooks of TNFeWebService and reads the codes that come back. DefinirDadosMsg copies the
 * service's public fields into a TAdmCSCNFCe writer, and TratarResposta hands the answer to the
 * TRetAdmCSCNFCe reader held in FretAdmCSCNFCe. Log and error texts pass through Mascarar before
 * they go on to the base class. Mascarar also looks up the codes held by that reader, so the
 * reader must exist from construction on; Clear creates it.
 */
#include "nfeAdmCSC.h"

#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "nfeLeituraCampos.h"

namespace nfe
{

namespace
{

// The result is as long as the input: "ABCDEFGH" becomes "****EFGH", while four characters or
// fewer turn wholly into asterisks.
std::string Mascara(const std::string& codigo)
{
    const size_t manter = codigo.size() > 4 ? 4 : 0;
    return std::string(codigo.size() - manter, '*') + codigo.substr(codigo.size() - manter);
}

} // namespace

// Two passes: first by element, which needs no knowledge of the codes, then by value, for codes
// quoted outside such an element.
std::string MascararCSC(const std::string& Texto, const std::vector<std::string>& Codigos)
{
    std::string t = Texto;
    // Every codigoCsc element, whatever its prefix.
    const std::string marca = "codigoCsc>";
    for (size_t p = t.find(marca); p != std::string::npos; p = t.find(marca, p + 1)) {
        // At p == 0 there is nothing before the name, and p - 1 would wrap round and search the
        // whole text.
        const size_t abre = p == 0 ? std::string::npos : t.rfind('<', p - 1);
        if (abre == std::string::npos || t.compare(abre + 1, 1, "/") == 0)
            continue; // a closing tag, or no tag at all
        const size_t inicio = p + marca.size();
        const size_t fim = t.find('<', inicio);
        // Text cut off inside the element is masked up to its end. The mask keeps the length, so
        // the search can go on from p.
        const size_t n = (fim == std::string::npos ? t.size() : fim) - inicio;
        t.replace(inicio, n, Mascara(t.substr(inicio, n)));
    }
    // The codes themselves, wherever else they stand.
    for (const std::string& codigo : Codigos) {
        const std::string c = TrimText(codigo);
        // An empty code would match everywhere and never advance the loop below; a very short one
        // could blot out unrelated text.
        if (c.size() < 8)
            continue;
        const std::string m = Mascara(c);
        for (size_t p = t.find(c); p != std::string::npos; p = t.find(c, p + m.size()))
            t.replace(p, c.size(), m);
    }
    return t;
}

// --- TAdmCSCNFCe -------------------------------------------------------------------------

bool TAdmCSCNFCe::GerarXML()
{
    // Output and alerts are emptied first, so a repeated call does not append to an earlier
    // document.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.Clear();
    Gerador.wGrupo("admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + Versao + "\"");
    Gerador.wCampo(TfisTipoCampo::tcStr, "AP03", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(tpAmb));
    Gerador.wCampo(TfisTipoCampo::tcStr, "AP04", "indOp", 1, 1, 1, TfisIndOperacaoToCode(indOP));
    Gerador.wCampo(TfisTipoCampo::tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ);
    if (indOP == TfisIndOperacao::ioRevogaCSC) {
        Gerador.wGrupo("dadosCsc");
        // The number is padded to six digits: 7 is written as 000007.
        Gerador.wCampo(TfisTipoCampo::tcStr, "AP07", "idCsc", 6, 6, 1, ZeroPadNumber(idCsc, 6));
        Gerador.wCampo(TfisTipoCampo::tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc);
        Gerador.wGrupo("/dadosCsc");
    }
    Gerador.wGrupo("/admCscNFCe");
    return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const
{
    return FormatDateTimeDMY(Now(), "YYYYMMDDhhnnss") + "-ped-csc.xml";
}

// --- TRetAdmCSCNFCe ----------------------------------------------------------------------

TRetdadosCscCollectionItem* TRetdadosCscCollection::New()
{
    auto* item = new TRetdadosCscCollectionItem();
    // The qualified name is needed because this class's own Add() hides the one inherited from the
    // list.
    TZURoObjectList::Add(item);
    return item;
}

// Items are appended without emptying dadosCsc, so one object should read one answer; the
// service's Clear supplies a new one. If reading throws halfway, the fields already read keep
// their values.
bool TRetAdmCSCNFCe::LerXml()
{
    try {
        Leitor.SetGrupo(Leitor.Arquivo());
        if (Leitor.rExtrai(1, "retAdmCscNFCe").empty())
            return false;
        versao = Leitor.rAtributo("versao", "retAdmCscNFCe");
        tpAmb = LerAmbiente(Leitor);
        bool ok = false;
        indOP = CodeToTfisIndOperacao(ok, LerTexto(Leitor, "indOp"));
        cStat = LerInteiro(Leitor, "cStat");
        xMotivo = LerTexto(Leitor, "xMotivo");
        // The item index starts at 1 and the first empty extraction ends the list.
        for (int i = 1; !Leitor.rExtrai(2, "dadosCsc", {}, i).empty(); ++i) {
            TRetdadosCscCollectionItem& item = *dadosCsc.New();
            item.idCsc = LerInteiro(Leitor, "idCsc");
            item.codigoCsc = LerTexto(Leitor, "codigoCsc");
        }
        if (dadosCsc.Count() == 0)
            dadosCsc.New();
        return true;
    } catch (...) {
        return false;
    }
}

// --- TAdministrarCSCNFCe -------------------------------------------------------------------

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TZURoNFe& AOwner) : TNFeWebService(AOwner)
{
    Clear();
}

void TAdministrarCSCNFCe::Clear()
{
    // The base class resets first, then this service sets its own values over them. The request
    // fields RaizCNPJ, indOP, idCsc and codigoCsc are not touched here.
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stAdmCSCNFCe;
    FPLayout = TLayOut::LayAdministrarCSCNFCe;
    FPArqEnv = "ped-csc";
    FPArqResp = "csc";
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

// Gathers the code of the request, the configured one and those of the last answer read.
std::string TAdministrarCSCNFCe::Mascarar(const std::string& Texto) const
{
    std::vector<std::string> codigos{codigoCsc, FPConfiguracoesNFe.Geral().CSC()};
    for (int i = 0; i < FretAdmCSCNFCe->dadosCsc.Count(); ++i)
        codigos.push_back(FretAdmCSCNFCe->dadosCsc[i]->codigoCsc);
    return MascararCSC(Texto, codigos);
}

std::string TAdministrarCSCNFCe::MsgMascarada() const
{
    return Mascarar(FPMsg);
}

void TAdministrarCSCNFCe::LogMessage(const std::string& AMessage, bool Show)
{
    TNFeWebService::LogMessage(Mascarar(AMessage), Show);
}

void TAdministrarCSCNFCe::RaiseError(const std::string& AMessage, const std::exception* AException)
{
    if (!AException) {
        TNFeWebService::RaiseError(Mascarar(AMessage));
        return;
    }
    // The base class gets a new exception with the masked text, so the type of the original one is
    // not passed on.
    const EZURoDFeException mascarada(Mascarar(AException->what()));
    TNFeWebService::RaiseError(Mascarar(AMessage), &mascarada);
}

void TAdministrarCSCNFCe::DefinirServicoEAction()
{
    FPServico = ServiceNamespacePrefix() + "CscNFCe";
    FPSoapAction = FPServico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg()
{
    TAdmCSCNFCe adm;
    adm.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    adm.raizCNPJ = RaizCNPJ;
    adm.indOP = indOP;
    adm.idCsc = idCsc;
    adm.codigoCsc = codigoCsc;
    adm.Versao = FPVersaoServico;
    ApplyWriterOptions(adm.Gerador.Opcoes);
    adm.GerarXML();
    FPDadosMsg = adm.Gerador.ArquivoFormatoXML;
}

// When the root element is absent, cStat keeps the 0 of a new reader and the call counts as
// failed. Success is a status from 150 to 153.
bool TAdministrarCSCNFCe::TratarResposta()
{
    FPRetWS = ExtractFirstXmlTagContent({"cscNFCeResult", "nfeResultMsg"}, FPRetornoWS, false, true, true);
    CheckResponse();
    FretAdmCSCNFCe->Leitor.SetArquivo(
        TextoDaResposta(FPRetWS));
    FretAdmCSCNFCe->LerXml();
    FPMsg = FretAdmCSCNFCe->xMotivo;
    return FretAdmCSCNFCe->cStat >= 150 && FretAdmCSCNFCe->cStat <= 153;
}

std::string TAdministrarCSCNFCe::BuildLogText()
{
    const TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(r.tpAmb) +
           " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo + " \r\n";
}

std::string TAdministrarCSCNFCe::BuildErrorText(const std::exception&)
{
    return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

} // namespace nfe
