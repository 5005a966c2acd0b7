/*
 * Builds the distDFeInt request from the party's data, then names each delivered document, picks
 * its folder, saves it where the settings allow and hands the caller a second reading of the
 * answer. TDistribuicaoDFe fills a short-lived TDistDFeInt and takes its text as FPDadosMsg.
 * DefinirURL has to run before DefinirDadosMsg, because the version it settles becomes the versao
 * attribute. TratarResposta reaches the naming and folder methods once per document, and the names
 * it gathers in FListaArqs add up until Clear makes a new list.
 */
#include "nfeDistDFe.h"

#include "ZURoNFe.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisChaveAcesso.h"

namespace nfe
{

namespace
{

// An NSU as 15 digits; anything but a whole number counts as 0.
std::string NSU15(const std::string& texto)
{
    // Example: " 123 " gives 000000000000123, while "12a" and an empty text give fifteen zeros.
    // The limit of 18 digits keeps std::stoll within 64 bits, so it cannot throw for range.
    const std::string t = TrimText(texto);
    std::int64_t valor = 0;
    if (!t.empty() && t.size() <= 18 && t.find_first_not_of("0123456789") == std::string::npos)
        valor = std::stoll(t);
    return ZeroPadNumber(valor, 15);
}

} // namespace

// --- TDistDFeInt -------------------------------------------------------------------------

TDistDFeInt::TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                         std::string AtagconsChDFe, std::string AtagchDFe, bool AGerarcUFAutor)
    : FVersao(std::move(AVersao)), FNameSpace(std::move(ANameSpace)), FtagGrupoMsg(std::move(AtagGrupoMsg)),
      FtagconsChDFe(std::move(AtagconsChDFe)), FtagchDFe(std::move(AtagchDFe)), FGerarcUFAutor(AGerarcUFAutor)
{
}

bool TDistDFeInt::GerarXML()
{
    // Text and alerts of an earlier call are dropped, so the same object can generate again and
    // the result counts this run's alerts alone.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.Clear();
    if (!FtagGrupoMsg.empty())
        Gerador.wGrupo(FtagGrupoMsg);
    Gerador.wGrupo("distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\"");
    Gerador.wCampo(TfisTipoCampo::tcStr, "A03", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(tpAmb));
    if (FGerarcUFAutor)
        Gerador.wCampo(TfisTipoCampo::tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor);
    Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF);
    // The order of the tests sets the precedence: with both NSU and Chave filled, the key is
    // ignored. With neither, the distNSU form is written even when ultNSU is empty, and then asks
    // from fifteen zeros.
    if (!NSU.empty()) {
        Gerador.wGrupo("consNSU");
        Gerador.wCampo(TfisTipoCampo::tcStr, "A10", "NSU", 1, 15, 1, NSU15(NSU));
        Gerador.wGrupo("/consNSU");
    } else if (!Chave.empty()) {
        Gerador.wGrupo(FtagconsChDFe);
        Gerador.wCampo(TfisTipoCampo::tcStr, "A12", FtagchDFe, 44, 44, 1, Chave);
        // A bad key is still written to the text; the alert is what turns the return value to
        // false.
        if (!IsValidAccessKey(Chave))
            Gerador.wAlerta("A12", FtagchDFe, FtagchDFe, "Chave do DFe inválida");
        Gerador.wGrupo("/" + FtagconsChDFe);
    } else {
        Gerador.wGrupo("distNSU");
        Gerador.wCampo(TfisTipoCampo::tcStr, "A08", "ultNSU", 1, 15, 1, NSU15(ultNSU));
        Gerador.wGrupo("/distNSU");
    }
    Gerador.wGrupo("/distDFeInt");
    if (!FtagGrupoMsg.empty())
        Gerador.wGrupo("/" + FtagGrupoMsg);
    return Gerador.ListaDeAlertas.Count() == 0;
}

// The name is exact to the second, so two calls within one second give the same name.
std::string TDistDFeInt::ObterNomeArquivo() const
{
    return FormatDateTimeDMY(Now(), "YYYYMMDDhhnnss") + "-con-dist-dfe.xml";
}

// --- TDistribuicaoDFe ----------------------------------------------------------------------

TDistribuicaoDFe::TDistribuicaoDFe(TZURoNFe& AOwner) : TNFeWebService(AOwner)
{
    // The event codes of the delivered NF-e events are read through the
    // family's table.
    RegisterNFeEventTypeParser();
    // The base constructor cannot reach this class's override, so the call here creates the answer
    // and list objects that the accessors dereference.
    Clear();
}

void TDistribuicaoDFe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stDistDFeInt;
    FPLayout = TLayOut::LayDistDFeInt;
    FPArqEnv = "con-dist-dfe";
    FPArqResp = "dist-dfe";
    FPBodyElement = "nfeDistDFeInteresse";
    FPHeaderElement.clear();
    FNomeArq.clear();
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
    FListaArqs = std::make_unique<platform::TStringList>();
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    // These names are fixed; the service and action that DefinirURL reads into locals are not
    // used.
    FPServico = ServiceNamespacePrefix() + "NFeDistribuicaoDFe";
    FPSoapAction = FPServico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    double versao = TfisVersaoDFToNumber(FPConfiguracoesNFe.Geral().VersaoDF());
    std::string servico, acao;
    // The environment is always looked up under "AN", whatever cUFAutor holds. The version text is
    // made after the lookup, from versao as the call leaves it.
    FPNFeOwner.TZURoDFe::LerServicoDeParams(TfisModeloDFToPrefix(ModelOfKey(chNFe)), "AN",
                                            FPConfiguracoesNFe.WebServices().Ambiente(),
                                            TLayOutToServiceName(FPLayout), versao, FPURL, servico, acao);
    FPVersaoServico = FloatToTextWithSeparator(versao, '.', "0.00");
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    TDistDFeInt dist(FPVersaoServico, "xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\"", "nfeDadosMsg",
                     "consChNFe", "chNFe", true);
    dist.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    dist.cUFAutor = cUFAutor;
    dist.CNPJCPF = CNPJCPF;
    // Trimming comes before the choice of form, so an NSU or key of blanks counts as empty and
    // does not win over the next form.
    dist.ultNSU = TrimText(ultNSU);
    dist.NSU = TrimText(NSU);
    dist.Chave = TrimText(chNFe);
    ApplyWriterOptions(dist.Gerador.Opcoes);
    dist.GerarXML();
    FPDadosMsg = dist.Gerador.ArquivoFormatoXML;
}

std::string TDistribuicaoDFe::NomeDocumento(const TdocZipCollectionItem& item, int posicao)
{
    // Only the document's own digits make a name, so none can leave the
    // folder; a document whose key is not one falls back on its NSU.
    auto digitosOuNSU = [&](const std::string& digitos, size_t tamanho) {
        // The length test rejects a missing or cut key. Without NSU digits either, the position
        // names the file: the third document becomes "doc3".
        if (digitos.size() == tamanho)
            return digitos;
        std::string nsu = KeepDigits(item.NSU);
        return nsu.empty() ? "doc" + std::to_string(posicao) : nsu;
    };
    switch (item.schema) {
    case TSchemaDFe::schresNFe:
        return digitosOuNSU(KeepDigits(item.resDFe.chDFe), 44) + "-resNFe.xml";
    case TSchemaDFe::schresEvento: {
        const std::string chave = KeepDigits(item.resEvento.chDFe);
        // The id is type code, key and two-digit sequence, so a six-digit code gives 6 + 44 + 2 =
        // 52 digits, as in the procEventoNFe case. Since id.size() is compared with itself, the
        // key's length is the real test.
        const std::string id = KeepDigits(TfisTpEventoToCode(item.resEvento.tpEvento) + chave +
                                          ZeroPadNumber(item.resEvento.nSeqEvento, 2));
        return digitosOuNSU(chave.size() == 44 ? id : std::string(), id.size()) + "-resEventoNFe.xml";
    }
    case TSchemaDFe::schprocNFe:
        return digitosOuNSU(KeepDigits(item.resDFe.chDFe), 44) + "-nfe.xml";
    case TSchemaDFe::schprocEventoNFe:
        return digitosOuNSU(KeepDigits(item.procEvento.Id), 52) + "-procEventoNFe.xml";
    default:
        return {};
    }
}

std::string TDistribuicaoDFe::PathDocumento(const TdocZipCollectionItem& item)
{
    // The first date that is set wins: issue, summary event, full event. When the setting is off
    // or no date is known, today's date chooses the folder.
    TDateTime data = 0;
    if (FPConfiguracoesNFe.Arquivos().EmissaoPathNFe()) {
        data = item.resDFe.dhEmi;
        if (data == 0)
            data = item.resEvento.dhEvento;
        if (data == 0)
            data = item.procEvento.dhEvento;
    }
    if (data == 0)
        data = Now();
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    switch (item.schema) {
    case TSchemaDFe::schresEvento:
        return arquivos.GetPathDownloadEvento(item.resEvento.tpEvento, item.resDFe.xNome,
                                              item.resEvento.CNPJCPF, item.resDFe.IE, data);
    case TSchemaDFe::schprocEventoNFe:
        return arquivos.GetPathDownloadEvento(item.procEvento.tpEvento, item.resDFe.xNome,
                                              item.procEvento.CNPJ, item.resDFe.IE, data);
    case TSchemaDFe::schresNFe:
    case TSchemaDFe::schprocNFe:
        return arquivos.GetPathDownload(item.resDFe.xNome, item.resDFe.CNPJCPF, item.resDFe.IE, data);
    default:
        return {};
    }
}

bool TDistribuicaoDFe::TratarResposta()
{
    FPRetWS = ExtractFirstXmlTagContent({"nfeDistDFeInteresseResult", "nfeResultMsg"}, FPRetornoWS, false,
                                        true, true);
    CheckResponse();

    // This first reading serves the saving: the item texts written to disk come from FPRetWS
    // before TextoDaResposta is applied.
    FretDistDFeInt->Leitor.SetArquivo(FPRetWS);
    FretDistDFeInt->LerXml();

    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    std::vector<std::string> nomes;
    for (int i = 0; i < FretDistDFeInt->docZip.Count(); ++i) {
        TdocZipCollectionItem& item = *FretDistDFeInt->docZip[i];
        FNomeArq.clear();
        // One entry is added before any skip, so nomes keeps the same index as docZip. If the
        // second of three documents has no XML, its entry stays empty and the third still gets its
        // own path.
        nomes.emplace_back();
        if (item.XML.empty())
            continue;
        FNomeArq = NomeDocumento(item, i + 1);
        if (FNomeArq.empty())
            continue;
        FListaArqs->Add(FNomeArq);
        const std::string pasta = PathDocumento(item);
        // The path is recorded before the save settings are looked at, so NomeArq is filled even
        // when no file is written.
        item.NomeArq = WithTrailingBackslash(pasta) + FNomeArq;
        nomes.back() = item.NomeArq;
        // Events need both settings, Salvar and SalvarEvento; the other documents need Salvar
        // alone.
        const bool evento =
            item.schema == TSchemaDFe::schresEvento || item.schema == TSchemaDFe::schprocEventoNFe;
        if (arquivos.Salvar() && (!evento || arquivos.SalvarEvento()))
            FPNFeOwner.TZURoDFe::Gravar(FNomeArq, item.XML, pasta, true);
    }

    // The caller's answer, read from the decoded text; it keeps where each
    // document went.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>("NFe");
    FretDistDFeInt->Leitor.SetArquivo(
        TextoDaResposta(FPRetWS));
    FretDistDFeInt->LerXml();
    // Paths are matched by position, which relies on both readings giving the documents in the
    // same order; the second bound guards against a longer second list.
    for (int i = 0; i < FretDistDFeInt->docZip.Count() && i < static_cast<int>(nomes.size()); ++i)
        FretDistDFeInt->docZip[i]->NomeArq = nomes[static_cast<size_t>(i)];

    FPMsg = FretDistDFeInt->xMotivo;
    // Any other status returns false, with the service's reason already in FPMsg. Documents in
    // such an answer have been handled by then.
    return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

std::string TDistribuicaoDFe::BuildLogText()
{
    const TRetDistDFeInt& r = *FretDistDFeInt;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
           " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nResposta: " + (r.dhResp == 0 ? std::string() : FormatDateTimeDMY(r.dhResp)) +
           " \r\nÚltimo NSU: " + r.ultNSU + " \r\nMáximo NSU: " + r.maxNSU + " \r\n";
}

std::string TDistribuicaoDFe::BuildErrorText(const std::exception&)
{
    // The exception's own text is left out; the caller gets this fixed message.
    return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

} // namespace nfe
