/*
 * Builds, signs and sends the request to void a range of document numbers, checks that the answer
 * belongs to it and stores both together as proof. TNFeInutilizacao has TinutNFe write the request
 * and TRetInutNFe read the answer; TinutNFe also reads stored files back. DefinirURL must run
 * before the service and message steps, which use the version and service name it sets, and
 * DefinirDadosMsg before TratarResposta, which relies on ID and FPDadosMsg. The digits of the
 * request's Id name the saved files, and ProvaGuardada computes them again to find an earlier
 * proof.
 */
#include "nfeInutilizacao.h"

#include <algorithm>
#include <filesystem>

#include "ZURoDFeException.h"
#include "ZURoFiles.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisChaveAcesso.h"
#include "fisUF.h"
#include "nfeEventosComum.h"

namespace nfe
{

using K = TfisTipoCampo;

namespace
{

// The number in width digits, higher digits cut.
std::string Digitos(std::int64_t valor, int largura)
{
    // Padding comes first, then the cut keeps the last digits: in a width of 3, 7 gives "007" and
    // 1234 gives "234".
    const std::string t = ZeroPadNumber(valor < 0 ? -valor : valor, largura);
    return t.substr(t.size() - static_cast<size_t>(largura));
}

// The request's Id: "ID", the state, the year's last two digits, the document, the model, the series
// and the range, each zero-filled to its width.
std::string IdDoPedido(int cUF, int ano, const std::string& CNPJ, int modelo, int serie, int inicial,
                       int final)
{
    std::string documento = KeepDigits(CNPJ);
    // An 11-digit CPF in state 51 gets three zeros, so that the document fills 14 digits like a
    // CNPJ and the Id keeps its fixed length.
    if (cUF == 51 && documento.size() == 11)
        documento = "000" + documento;
    // The year may come with two or four digits: 24 and 2024 both end in "24". State 35, year
    // 2024, model 55, series 1 and numbers 10 to 12 give "ID3524", the document, then
    // "55001000000010000000012".
    return "ID" + Digitos(cUF, 2) + Digitos(ano, 4).substr(2) + documento + Digitos(modelo, 2) +
           Digitos(serie, 3) + Digitos(inicial, 9) + Digitos(final, 9);
}

// The first field in which a voiding answer differs from what was asked, named as in the message
// with both values ("serie 920 (pedido: 1)"); empty when the answer is the request's. The answer's
// echo of the request is optional: a field it leaves out differs in nothing.
std::string DiferencaDoPedido(const std::string& resposta, int cUF, int ano, const std::string& documento,
                              int modelo, int serie, int inicial, int final)
{
    TLeitor L;
    L.SetArquivo(resposta);
    // The answer's group is tried first, so in a stored file holding request and answer together
    // it is the answer that gets compared.
    if (L.rExtrai(1, "retInutNFe").empty())
        L.rExtrai(1, "infInut");
    const auto campo = [&L](std::string_view tag) { return std::string(TrimView(L.rTexto(tag))); };
    // Leading zeros do not count as a difference: "001" equals "1", and "000" becomes "0" rather
    // than an empty text.
    const auto semZeros = [](const std::string& t) {
        const size_t i = t.find_first_not_of('0');
        return i == std::string::npos ? std::string("0") : t.substr(i);
    };
    std::string dif;
    // The first difference stays: once dif is filled, later calls change nothing, so the order of
    // the calls below decides which field is reported.
    const auto comparar = [&](const char* tag, const std::string& lido, const std::string& pedido) {
        if (dif.empty() && !lido.empty() && semZeros(lido) != semZeros(pedido))
            dif = std::string(tag) + " " + lido + " (pedido: " + pedido + ")";
    };
    // A CPF may come in its own field or zero-filled in the CNPJ one, as in the request's Id.
    std::string doc = campo("CNPJ");
    if (doc.empty())
        doc = campo("CPF");
    comparar("CNPJ/CPF", doc, KeepDigits(documento));
    comparar("cUF", campo("cUF"), std::to_string(cUF));
    // The year is compared in its two-digit form: 2024 as 24.
    comparar("ano", campo("ano"), std::to_string(ano > 2000 ? ano - 2000 : ano));
    comparar("mod", campo("mod"), std::to_string(modelo));
    comparar("serie", campo("serie"), std::to_string(serie));
    comparar("nNFIni", campo("nNFIni"), std::to_string(inicial));
    comparar("nNFFin", campo("nNFFin"), std::to_string(final));
    return dif;
}

} // namespace

// --- TRetInutNFe -------------------------------------------------------------------------

bool TRetInutNFe::LerXml()
{
    TLeitor& L = Leitor;
    try {
        // The Id is the request's, found when the text holds the request as well, as a stored file
        // does; a bare answer leaves the field as it was.
        if (!L.rExtrai(1, "inutNFe").empty())
            Id = L.rAtributo("Id=");
        std::string grupo = "retInutNFe";
        if (L.rExtrai(1, grupo).empty()) {
            grupo = "infInut";
            if (L.rExtrai(1, grupo).empty())
                return false;
        }
        versao = L.rAtributo("versao", grupo);
        tpAmb = CodigoAmbiente(L.rCampo(K::tcStr, "tpAmb").AsText());
        verAplic = L.rCampo(K::tcStr, "verAplic").AsText();
        cStat = Inteiro(L.rCampo(K::tcInt, "cStat"));
        xMotivo = L.rCampo(K::tcStr, "xMotivo").AsText();
        cUF = Inteiro(L.rCampo(K::tcInt, "cUF"));
        ano = Inteiro(L.rCampo(K::tcInt, "ano"));
        // cUF has to be read before this line, since it decides whether a CPF is accepted in place
        // of the CNPJ.
        CNPJ = cUF == 51 ? L.rCampoCNPJCPF() : L.rCampo(K::tcStr, "CNPJ").AsText();
        Modelo = Inteiro(L.rCampo(K::tcInt, "mod"));
        Serie = Inteiro(L.rCampo(K::tcInt, "serie"));
        nNFIni = Inteiro(L.rCampo(K::tcInt, "nNFIni"));
        nNFFin = Inteiro(L.rCampo(K::tcInt, "nNFFin"));
        dhRecbto = L.rCampo(K::tcDatHor, "dhRecbto").AsDateTime();
        nProt = L.rCampo(K::tcStr, "nProt").AsText();
        // Moving the reader to infInut comes last, because the reads above depend on the group
        // selected before.
        if (!L.rExtrai(1, "infInut").empty())
            xJust = L.rCampo(K::tcStr, "xJust").AsText();
        return true;
    } catch (...) {
        // Fields read before the failure keep their values, so a caller should not use them after
        // false.
        return false;
    }
}

// --- TinutNFe ----------------------------------------------------------------------------

bool TinutNFe::GerarXML()
{
    // Taken before the year is shortened, though a second call gives the same ID: IdDoPedido keeps
    // the last two digits of either form.
    ID = IdDoPedido(cUF, ano, CNPJ, modelo, serie, nNFIni, nNFFin);
    if (ano > 2000)
        ano -= 2000;

    TGerador& g = Gerador;
    g.ArquivoFormatoXML.clear();
    g.wGrupo("inutNFe xmlns=\"" + std::string(kNFeNamespace) + "\" versao=\"" + Versao + "\"");
    g.wGrupo("infInut Id=\"" + ID + "\"");
    // A complete ID has 2 + 2 + 2 + 14 + 2 + 3 + 9 + 9 = 43 characters; without a document it
    // would have 29.
    if (ID.size() < 43)
        g.wAlerta("DP04", "ID", "", "ID de inutilização inválido");
    g.wCampo(K::tcStr, "DP05", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(tpAmb), "Identificação do Ambiente");
    g.wCampo(K::tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
    g.wCampo(K::tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
    if (!IsValidUFCode(cUF))
        g.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    g.wCampo(K::tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
    if (cUF == 51) {
        g.wCampoCNPJCPF("DP09", "DP09", KeepDigits(CNPJ), true, true);
    } else {
        g.wCampo(K::tcStr, "DP09", "CNPJ", 14, 14, 1, KeepDigits(CNPJ), "CNPJ(MF)");
        if (!IsValidCNPJ(CNPJ))
            g.wAlerta("DP09", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    }
    g.wCampo(K::tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
    g.wCampo(K::tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
    g.wCampo(K::tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
    g.wCampo(K::tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
    // Equal bounds are accepted and void a single number.
    if (nNFFin < nNFIni)
        g.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
    g.wCampo(K::tcStr, "CP14", "xJust", 15, 255, 1, xJust, "Justificativa");
    g.wGrupo("/infInut");
    // A signature read earlier by LerXMLFromString is written back after infInut, inside inutNFe.
    // A new request has no URI yet and is signed later, by SignMessage.
    if (!signature.URI.empty()) {
        signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
        signature.GerarXML();
        g.wTexto(signature.Gerador.ArquivoFormatoXML);
    }
    g.wGrupo("/inutNFe");
    // Alerts do not stop the writing: on false the whole text is still in Gerador.
    return g.ListaDeAlertas.Count() == 0;
}

// Needs the ID set by GerarXML or by a read; its letters are dropped, leaving the digits.
std::string TinutNFe::ObterNomeArquivo() const
{
    return KeepDigits(ID) + "-ped-inu.xml";
}

// A file that cannot be read raises an exception, while content that holds no voiding returns
// false.
bool TinutNFe::LerXML(const std::string& CaminhoArquivo)
{
    Bytes texto;
    if (!ReadBytesFromFile<EZURoNFeException>(CaminhoArquivo, texto))
        throw EZURoNFeException("Arquivo não encontrado: " + CaminhoArquivo);
    return LerXMLFromString(texto);
}

// Reads the request's side into this object, then has a separate TRetInutNFe read the answer's
// side of the same text. The result is that second reading's. As it also accepts a bare infInut, a
// request with no answer can give true, so RetInutNFe.cStat has to be checked to know whether the
// voiding was accepted.
bool TinutNFe::LerXMLFromString(const std::string& AXML)
{
    const std::string texto = DecodeUTF8XmlWithoutDeclaration(AXML);
    TLeitor& L = Leitor;
    L.SetArquivo(texto);
    bool resultado = false;
    try {
        if (!L.rExtrai(1, "infInut").empty()) {
            resultado = true;
            // Keeps the text as given, before decoding; ProvaGuardada compares it with the request
            // later.
            XML = AXML;
            ID = L.rAtributo("Id=");
            Versao = L.rAtributo("versao", "infInut");
            tpAmb = CodigoAmbiente(L.rCampo(K::tcStr, "tpAmb").AsText());
            cUF = Inteiro(L.rCampo(K::tcInt, "cUF"));
            ano = Inteiro(L.rCampo(K::tcInt, "ano"));
            CNPJ = cUF == 51 ? L.rCampoCNPJCPF() : L.rCampo(K::tcStr, "CNPJ").AsText();
            modelo = Inteiro(L.rCampo(K::tcInt, "mod"));
            serie = Inteiro(L.rCampo(K::tcInt, "serie"));
            nNFIni = Inteiro(L.rCampo(K::tcInt, "nNFIni"));
            nNFFin = Inteiro(L.rCampo(K::tcInt, "nNFFin"));
            xJust = L.rCampo(K::tcStr, "xJust").AsText();
        }
        // A URI stored here is what makes GerarXML write the signature out again.
        if (!L.rExtrai(1, "Signature").empty()) {
            signature.URI = L.rAtributo("Reference URI=");
            signature.DigestValue = L.rCampo(K::tcStr, "DigestValue").AsText();
            signature.SignatureValue = L.rCampo(K::tcStr, "SignatureValue").AsText();
            signature.X509Certificate = L.rCampo(K::tcStr, "X509Certificate").AsText();
        }
    } catch (...) {
        return false;
    }
    // A fresh reader, so that a field missing from this text does not keep its value from an
    // earlier read when copied below.
    TRetInutNFe ret;
    ret.Leitor.SetArquivo(texto);
    resultado = ret.LerXml();
    if (ID.empty()) {
        ID = ret.Id;
        tpAmb = ret.tpAmb;
    }
    RetInutNFe.Id = ret.Id;
    RetInutNFe.tpAmb = ret.tpAmb;
    RetInutNFe.verAplic = ret.verAplic;
    RetInutNFe.cStat = ret.cStat;
    RetInutNFe.xMotivo = ret.xMotivo;
    RetInutNFe.cUF = ret.cUF;
    RetInutNFe.xJust = ret.xJust;
    RetInutNFe.ano = ret.ano;
    RetInutNFe.CNPJ = ret.CNPJ;
    RetInutNFe.Modelo = ret.Modelo;
    RetInutNFe.Serie = ret.Serie;
    RetInutNFe.nNFIni = ret.nNFIni;
    RetInutNFe.nNFFin = ret.nNFFin;
    RetInutNFe.dhRecbto = ret.dhRecbto;
    RetInutNFe.nProt = ret.nProt;
    return resultado;
}

// --- TNFeInutilizacao --------------------------------------------------------------------

TNFeInutilizacao::TNFeInutilizacao(TZURoNFe& AOwner) : TNFeWebService(AOwner)
{
    // In a constructor this reaches this class's Clear, not an override further down, and sets the
    // status, layout and file suffixes before first use.
    Clear();
}

// Trimmed before measuring, so surrounding blanks do not count towards the 15 characters, the same
// minimum GerarXML sets for xJust.
void TNFeInutilizacao::SetJustificativa(const std::string& AValue)
{
    const std::string texto = TrimText(AValue);
    if (texto.empty())
        RaiseError("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    else if (TextLength(texto) < 15)
        RaiseError(
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo "
            "15 caracteres");
    FJustificativa = texto;
}

// Resets what an answer fills in and leaves the request's inputs (Ano, CNPJ, Modelo, Serie, the
// range and the justification) as the caller set them. Environment and state start from the
// configuration, so the log has values for them before an answer is read.
void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    FPArqEnv = "ped-inu";
    FPArqResp = "inu";
    FverAplic.clear();
    FxMotivo.clear();
    Fversao.clear();
    Protocolo.clear();
    FXML_ProcInutNFe.clear();
    FcStat = 0;
    FdhRecbto = 0;
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeInutilizacao::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    bool ok = false;
    const TfisModeloDF modelo = CodeToTfisModeloDF(ok, std::to_string(Modelo));
    // The model picks the section to look in, so an unknown one ends the call before any lookup.
    if (!ok)
        throw EZURoNFeException("Modelo Inválido: " + std::to_string(Modelo));
    double versao = TfisVersaoDFToNumber(FPConfiguracoesNFe.Geral().VersaoDF());
    FPNFeOwner.TZURoDFe::LerServicoDeParams(
        TfisModeloDFToPrefix(modelo), FPConfiguracoesNFe.WebServices().UF(),
        FPConfiguracoesNFe.WebServices().Ambiente(), TLayOutToServiceName(FPLayout), versao, FPURL, FPServico,
        FPSoapAction);
    // Formatted after the lookup that receives versao, with a point and two decimals, as in
    // "4.00". It becomes the versao of both the request and the stored proof.
    FPVersaoServico = FloatToTextWithSeparator(versao, '.', "0.00");
}

// From version 4.00 on, a service or action already found by DefinirURL is kept and the defaults
// fill just the blanks. Before that, the action is replaced in both branches and the service is
// replaced in the general one.
void TNFeInutilizacao::DefinirServicoEAction()
{
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    if (geral.VersaoDF() >= TfisVersaoDF::ve400) {
        if (FPServico.empty())
            FPServico = ServiceNamespacePrefix() + "NFeInutilizacao4";
        if (FPSoapAction.empty())
            FPSoapAction = FPServico + "/nfeInutilizacaoNF";
        return;
    }
    bool ok = false;
    const TfisModeloDF modelo = CodeToTfisModeloDF(ok, std::to_string(Modelo));
    // State 29 has its own service name for version 3.10 in normal emission. All four conditions
    // must hold; otherwise the "2" service is used, with the action equal to the service.
    if (FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && (!ok || modelo == TfisModeloDF::moNFe) &&
        geral.VersaoDF() == TfisVersaoDF::ve310 && geral.FormaEmissao() == TfisTipoEmissao::teNormal) {
        if (FPServico.empty())
            FPServico = ServiceNamespacePrefix() + "NfeInutilizacao";
        FPSoapAction = FPServico + "/NfeInutilizacao";
    } else {
        FPServico = ServiceNamespacePrefix() + "NfeInutilizacao2";
        FPSoapAction = FPServico;
    }
}

void TNFeInutilizacao::SetIntegratorParams()
{
    // The base's setup runs first, so that the method name set next is the one that stands.
    TNFeWebService::SetIntegratorParams();
    SetIntegratorMethod("NfeInutilizacao2Soap12");
}

// Fills a new TinutNFe from the caller's fields and the configuration. The version comes from
// FPVersaoServico, so DefinirURL has to run before.
void TNFeInutilizacao::DefinirDadosMsg()
{
    TinutNFe inut;
    ApplyWriterOptions(inut.Gerador.Opcoes);
    inut.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    inut.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = FPVersaoServico;
    inut.GerarXML();
    SignMessage(inut.Gerador.ArquivoFormatoXML, "inutNFe", "infInut",
                "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
    // Signed pieces go into the SOAP body: no XML declaration inside it.
    FPDadosMsg = RemoveXmlDeclaration(FPDadosMsg, true);
    // Kept for FileStamp, which names the saved files by it.
    ID = inut.ID;
}

// With a 14-digit document this is 41 digits, the 43 characters of the ID less its two letters. It
// needs DefinirDadosMsg to have set ID.
std::string TNFeInutilizacao::FileStamp()
{
    return TrimText(KeepDigits(ID));
}

// Extracts and reads the answer, compares an accepted one with the request, then takes over its
// fields and stores the proof. When the comparison fails it returns before any field is taken
// over, and FPMsg names the difference.
bool TNFeInutilizacao::TratarResposta()
{
    FPRetWS =
        ExtractFirstXmlTagContent({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"},
                                  FPRetornoWS, false, true, true);
    CheckResponse();
    TRetInutNFe ret;
    ret.Leitor.SetArquivo(TextoDaResposta(FPRetWS));
    ret.LerXml();

    // An accepted answer is the proof of the voiding: one that speaks of another taxpayer, state,
    // year, model, series or range proves nothing of this request, so none of it is kept or saved.
    if (ret.cStat == 102 || ret.cStat == 563) {
        const std::string diferenca =
            DiferencaDoPedido(ret.Leitor.Arquivo(), FPConfiguracoesNFe.WebServices().UFCodigo(), Ano, CNPJ,
                              Modelo, Serie, NumeroInicial, NumeroFinal);
        if (!diferenca.empty()) {
            FPMsg = "A resposta da inutilização não corresponde ao pedido: " + diferenca;
            return false;
        }
    }

    // Other answers, rejections included, are taken over too, so the log and FPMsg show their
    // status and reason.
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FcUF = ret.cUF;
    FdhRecbto = ret.dhRecbto;
    Protocolo = ret.nProt;
    FPMsg = ret.xMotivo;

    if (FcStat == 102 || FcStat == 563) {
        // Request and answer are joined under one root with a single XML declaration at the top;
        // this works because DefinirDadosMsg removed the request's own, which would not be allowed
        // inside the document.
        FXML_ProcInutNFe = std::string(kUTF8XmlDeclaration) + "<ProcInutNFe versao=\"" + FPVersaoServico +
                           "\" xmlns=\"" + kNFeNamespace + "\">" + FPDadosMsg + FPRetWS + "</ProcInutNFe>";
        TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
        const std::string pasta =
            WithTrailingBackslash(arquivos.GetPathInu(arquivos.SepararPorCNPJ() ? CNPJ : std::string(), {}));
        // A stored accepted voiding is the shop's only proof of it, in whichever folder it was saved:
        // a later answer for the same range (563, or the stand-in's 102 again) is kept in today's
        // folder under a name of its own, never over it nor under its name. The proof's name is
        // only ever a 102's: a 563 holds no protocol, and with no proof stored (its answer lost) it
        // is kept under its own name all the same, where NomeArquivo names it.
        TinutNFe guardada;
        // A proof found here keeps its path in NomeArquivo, even though today's answer is saved
        // under another name.
        NomeArquivo = ProvaGuardada(guardada);
        // With no proof stored, 102 is saved with the ending "-procInutNFe.xml", the name
        // ProvaGuardada looks for. With one stored, a repeated 102 ends in "-procInutNFe-102.xml";
        // a 563 ends in "-procInutNFe-563.xml" in both cases.
        const bool prova = NomeArquivo.empty() && FcStat == 102;
        const std::string nome =
            FileStamp() + (prova ? "-procInutNFe.xml" : "-procInutNFe-" + std::to_string(FcStat) + ".xml");
        if (NomeArquivo.empty())
            NomeArquivo = pasta + nome;
        if (arquivos.Salvar())
            FPDFeOwner.Gravar(nome, FXML_ProcInutNFe, pasta, true);
    }
    // A 563 is stored as well but does not count as success.
    return FcStat == 102;
}

// On true, guardada holds the stored request and answer. On false it may hold a file that was read
// and turned down, so its fields must not be used.
bool TNFeInutilizacao::InutilizacaoGuardada(TinutNFe& guardada) const
{
    return !ProvaGuardada(guardada).empty();
}

// Works from the request's fields instead of ID, so it can be called before anything is sent.
// Returns the path of the first file that passes the checks, or an empty text when none does.
std::string TNFeInutilizacao::ProvaGuardada(TinutNFe& guardada) const
{
    const int cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // The date needs the full year, so 24 becomes 2024; the Id comes out the same for both forms.
    const int ano = Ano >= 0 && Ano < 100 ? 2000 + Ano : Ano;
    const std::string nome =
        KeepDigits(IdDoPedido(cUF, ano, CNPJ, Modelo, Serie, NumeroInicial, NumeroFinal)) +
        "-procInutNFe.xml";
    // A range is voided in its own year or later: the folders of every day since the year began,
    // ten years at most.
    TDateTime desde = 0;
    // A year that makes no valid date narrows the search to start today.
    if (!TryEncodeDateTime(TDateTimeParts{ano, 1, 1}, desde))
        desde = Now();
    desde = std::max(desde, Now() - 3660);
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    // The CNPJ is passed under the same condition as when TratarResposta saves; if the two
    // differed, stored proofs could be missed.
    for (const std::string& pasta :
         arquivos.PastasInu(desde, arquivos.SepararPorCNPJ() ? CNPJ : std::string(), {})) {
        const std::string caminho = WithTrailingBackslash(pasta) + nome;
        // With an error code the check does not throw: a folder that is absent or cannot be
        // reached is skipped like one without the file.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(caminho, ec))
            continue;
        try {
            if (!guardada.LerXML(caminho))
                continue;
        } catch (const std::exception&) {
            // Unreadable: no proof.
            continue;
        }
        // The name alone is not enough: the content must be an accepted voiding, carry a protocol
        // and agree with the request. A file holding just a request fails on cStat.
        if (guardada.RetInutNFe.cStat == 102 && !TrimText(guardada.RetInutNFe.nProt).empty() &&
            DiferencaDoPedido(guardada.XML, cUF, Ano, CNPJ, Modelo, Serie, NumeroInicial, NumeroFinal)
                .empty())
            return caminho;
    }
    return {};
}

// Shows the fields of the last answer taken over, or Clear's values before one. A receipt date of
// 0 means none was read and is left blank.
std::string TNFeInutilizacao::BuildLogText()
{
    return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(FTpAmb) +
           " \r\nVersão Aplicativo: " + FverAplic + " \r\nStatus Código: " + std::to_string(FcStat) +
           " \r\nStatus Descrição: " + FxMotivo + " \r\nUF: " + UFCodeToAbbrev(FcUF) +
           " \r\nRecebimento: " + (FdhRecbto == 0 ? std::string() : FormatDateTimeDMY(FdhRecbto)) + " \r\n";
}

} // namespace nfe
