/*
 * Sends batches of notes to the tax authority and writes the protocols it returns into the notes.
 * TWebServices::Envia drives the path: TNFeRecepcao sends the batch and either merges a protocol
 * from the same answer or obtains a receipt, which TNFeRetRecepcao then polls until the batch is
 * processed. TNFeRecibo queries a receipt once and leaves the notes alone. The services work on a
 * shared list of notes, whose first entry decides layout, model and state for the whole batch.
 * Each PrepareService fixes FVersaoDF before the base class runs, because the address, the service
 * names and the header depend on it.
 */
#include "nfeAutorizacao.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <zlib.h>

#include "Base64.h"
#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisNotasFiscais.h"
#include "fisProcNFe.h"
#include "fisUF.h"
#include "nfeLeituraCampos.h"

namespace nfe
{

namespace
{

// The authority's limit on the data of one call, in bytes of the UTF-8 body.
constexpr size_t kLimiteDadosMsg = 512000;

const char* const kAmbienteDiferente =
    "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)";

// A date of zero means none was read and gives empty text instead of a formatted day zero.
std::string DataHora(TDateTime d)
{
    return d == 0 ? std::string() : FormatDateTimeDMY(d);
}

// gzip (RFC 1952) of the bytes.
std::string Gzip(const std::string& dados)
{
    // Zeroed fields make zlib use its default allocator.
    z_stream z{};
    // Window bits 15 + 16 ask for a 32 KB window with a gzip header and trailer instead of the
    // zlib ones.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZURoNFeException("Falha ao compactar os dados");
    // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can
    // complete and no loop is needed.
    std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int r = deflate(&z, Z_FINISH);
    // The real length is taken from z before deflateEnd releases the state, and the release comes
    // before the throw so that both outcomes free it.
    saida.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw EZURoNFeException("Falha ao compactar os dados");
    return saida;
}

// The batch's layout: that of its first note, else the configured one.
TfisVersaoDF VersaoDoLote(TNotasFiscais& notas, const TConfiguracoesNFe& conf)
{
    if (notas.Count() == 0)
        return conf.Geral().VersaoDF();
    bool ok = false;
    const TfisVersaoDF v = NumberToTfisVersaoDF(ok, notas.Items(0).NFe.infNFe.Versao());
    // A version number that matches no known layout is treated like an empty batch and takes the
    // configured layout.
    return ok ? v : conf.Geral().VersaoDF();
}

// The SOAP header follows the batch's layout, not the configured one.
std::string CabecalhoDoLote(TfisVersaoDF versao)
{
    // Layout 3.10 names the header element nfeCabecMsg; from 4.00 on the name is empty.
    return versao < TfisVersaoDF::ve400 ? "nfeCabecMsg" : "";
}

// The result of RotearLote. Both DefinirURL methods copy it into their own members, after which
// DefinirServicoEAction may still replace the service and action names.
struct TRotaLote {
    TLayOut Layout = TLayOut::LayNfeAutorizacao;
    std::string URL, Servico, SoapAction, VersaoServico;
    int cUF = 0;
};

// Where a batch (or its receipt) goes: the first note's model and UF (SVC
// sections in SVC contingency). Raises when the first note's environment is
// not the configured one.
TRotaLote RotearLote(TZURoNFe& dono, TNotasFiscais& notas, TfisVersaoDF versao, TLayOut layAutorizacao,
                     TLayOut layAntigo)
{
    TConfiguracoesNFe& conf = dono.Configuracoes();
    TRotaLote r;
    TfisModeloDF modelo = conf.Geral().ModeloDF();
    r.cUF = conf.WebServices().UFCodigo();
    // With no notes loaded, as when just a receipt is queried, model and state come from the
    // configuration and no environment is compared.
    if (notas.Count() > 0) {
        const TNFe& primeira = notas.Items(0).NFe;
        // Model 65 is taken as NFC-e and any other value as NF-e.
        modelo = primeira.Ide.modelo == 65 ? TfisModeloDF::moNFCe : TfisModeloDF::moNFe;
        r.cUF = primeira.Ide.cUF;
        if (primeira.Ide.tpAmb != conf.WebServices().Ambiente())
            throw EZURoNFeException(kAmbienteDiferente);
    }
    double numero = TfisVersaoDFToNumber(versao);
    // EhAutorizacao picks between the two layouts the caller offers, so the same routing serves
    // both the sending and the receipt query.
    r.Layout = dono.EhAutorizacao(versao, modelo, r.cUF) ? layAutorizacao : layAntigo;
    std::string uf;
    // In SVC contingency the section name replaces the state's abbreviation in the lookup, while
    // r.cUF keeps the state of the note.
    switch (conf.Geral().FormaEmissao()) {
    case TfisTipoEmissao::teSVCAN:
        uf = "SVC-AN";
        break;
    case TfisTipoEmissao::teSVCRS:
        uf = "SVC-RS";
        break;
    default:
        uf = UFCodeToAbbrev(r.cUF);
    }
    // The cast makes the method name be looked up in TZURoDFe, whatever TZURoNFe declares under
    // the same name.
    static_cast<TZURoDFe&>(dono).LerServicoDeParams(
        TfisModeloDFToPrefix(modelo), uf, conf.WebServices().Ambiente(), TLayOutToServiceName(r.Layout),
        numero, r.URL, r.Servico, r.SoapAction);
    // Two decimals and a point: 4 becomes "4.00", the form the versao attributes of the messages
    // use.
    r.VersaoServico = FloatToTextWithSeparator(numero, '.', "0.00");
    return r;
}

// Writes the protocol into the note; a processed one also makes the note's
// nfeProc, saved when the configuration says so. Raises on a digest that is not
// the note's.
void MesclarProtocolo(TZURoNFe& dono, NotaFiscal& nota, const TProtDFeCollectionItem& prot,
                      TfisTipoAmbiente tpAmb, const std::string& verAplic, const std::string& versaoServico,
                      const ::TGeradorOpcoes& opcoes)
{
    TConfiguracoesNFe& conf = dono.Configuracoes();
    // The digest is compared before anything is written, so a mismatch leaves the note as it was.
    // A protocol that carries no digest passes.
    if (conf.Geral().ValidarDigest() && !prot.digVal.empty() && prot.digVal != nota.NFe.signature.DigestValue)
        throw EZURoNFeException("DigestValue do documento " + nota.NumID() + " não confere.");

    TProcNFe& p = nota.NFe.procNFe;
    p.tpAmb = tpAmb;
    p.verAplic = verAplic;
    p.chNFe = prot.chDFe;
    p.dhRecbto = prot.dhRecbto;
    p.dhRecbtoFuso = prot.dhRecbtoFuso;
    p.nProt = prot.nProt;
    p.digVal = prot.digVal;
    p.cStat = prot.cStat;
    p.xMotivo = prot.xMotivo;
    p.cMsg = prot.cMSg;
    p.xMsg = prot.xMsg;
    // A status that does not count as processed is still recorded in the note above, but it makes
    // no nfeProc and saves no file.
    if (!dono.CstatProcessado(prot.cStat))
        return;

    TProcNFe proc;
    proc.Gerador().Opcoes = opcoes;
    // The note becomes an inner element of nfeProc, and XML allows a declaration only at the start
    // of a document.
    proc.XML_NFe = RemoveXmlDeclaration(nota.XMLAssinado());
    proc.XML_prot = prot.XMLprotDFe;
    proc.Versao = versaoServico;
    proc.GerarXML();
    nota.SetXMLOriginal(proc.Gerador().ArquivoFormatoXML);

    // With SalvarApenasNFeProcessadas on, a note is saved only if Processada() holds; with it off,
    // saving depends on Salvar alone.
    if (conf.Arquivos().Salvar() && (!conf.Arquivos().SalvarApenasNFeProcessadas() || nota.Processada())) {
        std::error_code ec;
        // A file the note already has is rewritten in place with the new XML. If its name is not
        // the calculated one, GravarXML runs as well, which also covers a note that has no file
        // name yet. The error_code form of exists keeps a file system error from throwing.
        if (!nota.NomeArq.empty() && std::filesystem::exists(nota.NomeArq, ec))
            dono.Gravar(nota.NomeArq, nota.XMLOriginal());
        if (nota.NomeArq != nota.CalcularNomeArquivoCompleto())
            nota.GravarXML();
    }
}

// The caller must have moved the reader to infProt first, since the fields are read from the
// current group. The suffix completes the key's tag: "NFe" reads chNFe.
void LerProtocolo(TLeitor& leitor, TProtDFeCollectionItem& prot, const std::string& sufixo)
{
    prot.Id = leitor.rAtributo("Id", "infProt");
    prot.tpAmb = LerAmbiente(leitor);
    prot.verAplic = LerTexto(leitor, "verAplic");
    prot.chDFe = LerTexto(leitor, ("ch" + sufixo).c_str());
    prot.dhRecbto = leitor.rCampo(TfisTipoCampo::tcDatHor, "dhRecbto").AsDateTime();
    // The raw text is handed over besides the parsed date, because it is what carries the time
    // zone offset.
    prot.dhRecbtoFuso.Lembrar(leitor.rTexto("dhRecbto"));
    prot.nProt = LerTexto(leitor, "nProt");
    prot.digVal = LerTexto(leitor, "digVal");
    prot.cStat = LerInteiro(leitor, "cStat");
    prot.xMotivo = LerTexto(leitor, "xMotivo");
    prot.cMSg = LerInteiro(leitor, "cMsg");
    prot.xMsg = LerTexto(leitor, "xMsg");
}

const std::string kPrefixoWsdl = "/wsdl/";

} // namespace

// --- Messages ------------------------------------------------------------------------

bool TretEnvNFe::LerXml()
{
    // An exception during reading becomes false, and the fields filled before it keep their
    // values. An answer without retEnviNFe changes nothing.
    try {
        Leitor.SetGrupo(Leitor.Arquivo());
        if (Leitor.rExtrai(1, "retEnviNFe").empty())
            return false;
        versao = Leitor.rAtributo("versao", "retEnviNFe");
        tpAmb = LerAmbiente(Leitor);
        verAplic = LerTexto(Leitor, "verAplic");
        cStat = LerInteiro(Leitor, "cStat");
        xMotivo = LerTexto(Leitor, "xMotivo");
        cUF = LerInteiro(Leitor, "cUF");
        infRec.nRec = LerTexto(Leitor, "nRec");
        infRec.dhRecbto = Leitor.rCampo(TfisTipoCampo::tcDatHor, "dhRecbto").AsDateTime();
        infRec.tMed = LerInteiro(Leitor, "tMed");
        return true;
    } catch (...) {
        return false;
    }
}

TProtDFeCollectionItem& TProtDFeCollection::New()
{
    // Each item has its own allocation, so the reference returned here stays valid while the
    // vector grows, until Clear or Assign drops the items.
    FItens.push_back(std::make_unique<TProtDFeCollectionItem>());
    return *FItens.back();
}

void TProtDFeCollection::Assign(const TProtDFeCollection& Origem)
{
    // Without this test, clearing the list would destroy the very items about to be copied.
    if (&Origem == this)
        return;
    FItens.clear();
    // The items are copied one by one, so the two lists share nothing afterwards.
    for (const auto& item : Origem.FItens)
        FItens.push_back(std::make_unique<TProtDFeCollectionItem>(*item));
}

TConsReciDFe::TConsReciDFe(std::string Versao, std::string AtributoNs, std::string TagGrupoMsg)
    : FVersao(std::move(Versao)), FAtributoNs(std::move(AtributoNs)), FTagGrupoMsg(std::move(TagGrupoMsg))
{
}

bool TConsReciDFe::GerarXML()
{
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.Clear();
    // With the group "NFe" the root is consReciNFe. FAtributoNs is inserted as it stands, so it
    // must be a complete xmlns attribute.
    Gerador.wGrupo("consReci" + FTagGrupoMsg + " " + FAtributoNs + " versao=\"" + FVersao + "\"");
    Gerador.wCampo(TfisTipoCampo::tcStr, "BP03", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(tpAmb));
    // Punctuation and blanks are dropped from the receipt before the writer applies its length of
    // exactly 15.
    Gerador.wCampo(TfisTipoCampo::tcEsp, "BP04", "nRec", 15, 15, 1, KeepDigits(nRec));
    Gerador.wGrupo("/consReci" + FTagGrupoMsg);
    return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TConsReciDFe::ObterNomeArquivo() const
{
    return KeepDigits(nRec) + "-ped-rec.xml";
}

TRetConsReciDFe::TRetConsReciDFe(std::string TagGrupoMsg) : FTagGrupoMsg(std::move(TagGrupoMsg)) {}

bool TRetConsReciDFe::LerXML()
{
    try {
        Leitor.SetGrupo(Leitor.Arquivo());
        const std::string raiz = "retConsReci" + FTagGrupoMsg;
        // The level 1 extraction moves the reader to the root element; an answer with another root
        // leaves the object unchanged.
        if (Leitor.rExtrai(1, raiz).empty())
            return false;
        versao = Leitor.rAtributo("versao", raiz);
        // A protocol's fields of the same names are not the answer's own.
        const std::string parada = "prot" + FTagGrupoMsg;
        tpAmb = LerAmbiente(Leitor, parada);
        verAplic = LerTexto(Leitor, "verAplic", parada);
        nRec = LerTexto(Leitor, "nRec", parada);
        cStat = LerInteiro(Leitor, "cStat", parada);
        xMotivo = LerTexto(Leitor, "xMotivo", parada);
        cUF = LerInteiro(Leitor, "cUF", parada);
        cMsg = LerInteiro(Leitor, "cMsg", parada);
        xMsg = LerTexto(Leitor, "xMsg", parada);
        // Emptied whatever the status, so protocols of an earlier poll do not survive an answer
        // that brings none.
        FProtDFe.Clear();
        // Protocols are looked for only at status 104. This comes after the answer's own fields
        // because each extraction below moves the reader to another group.
        if (cStat == 104) {
            for (int i = 1;; ++i) {
                const std::string prot = Leitor.rExtrai(1, "prot" + FTagGrupoMsg, {}, i);
                if (prot.empty())
                    break;
                TProtDFeCollectionItem& item = FProtDFe.New();
                item.XMLprotDFe = prot;
                // A protocol without infProt stays in the list with its XML alone, its other
                // fields at their defaults.
                if (!Leitor.rExtrai(2, "infProt").empty())
                    LerProtocolo(Leitor, item, FTagGrupoMsg);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

// --- TNFeRecepcao --------------------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
    // Within the constructor this runs the class's own Clear, which creates the answer objects the
    // other methods dereference unchecked.
    Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

std::string TNFeRecepcao::Lote() const
{
    return TrimText(FLote);
}

std::string TNFeRecepcao::Recibo() const
{
    return TrimText(FRecibo);
}

// The base class is reset first and this service's values go over it. New answer objects take the
// place of the old ones, so no field of an earlier batch can show through. Sincrono, Zipado and
// FLote are not set here; Envia assigns them after the call.
void TNFeRecepcao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    FPArqEnv = "env-lot";
    FPArqResp = "rec";
    Fversao.clear();
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    FdhRecbto = 0;
    FTMed = 0;
    FRecibo.clear();
    FProtocolo.clear();
    FcStatLote = 0;
    FxMotivoLote.clear();
    FchNFeSinc.clear();
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FNFeRetornoAsync = std::make_unique<TretEnvNFe>();
    FProtSinc = std::make_unique<TProtDFeCollectionItem>();
}

void TNFeRecepcao::PrepareService()
{
    // The layout has to be known before the base class prepares the call, and the header element
    // is set after it so that the batch's choice prevails.
    FVersaoDF = VersaoDoLote(FNotasFiscais, FPConfiguracoesNFe);
    TNFeWebService::PrepareService();
    FPHeaderElement = CabecalhoDoLote(FVersaoDF);
}

void TNFeRecepcao::DefinirURL()
{
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    // Version and address are emptied before the routing, which may throw, so a failed attempt
    // leaves no address from an earlier call.
    FPVersaoServico.clear();
    FPURL.clear();
    const TRotaLote r =
        RotearLote(FPNFeOwner, FNotasFiscais, FVersaoDF, TLayOut::LayNfeAutorizacao, TLayOut::LayNfeRecepcao);
    FPLayout = r.Layout;
    FcUF = r.cUF;
    FPURL = r.URL;
    FPServico = r.Servico;
    FPSoapAction = r.SoapAction;
    FPVersaoServico = r.VersaoServico;
}

void TNFeRecepcao::DefinirServicoEAction()
{
    const std::string prefixo = ServiceNamespacePrefix();
    // Before 4.00 the names are fixed here and overwrite those found by DefinirURL. From 4.00 on,
    // the names found by the lookup prevail and only blank ones are filled in.
    if (FPLayout == TLayOut::LayNfeRecepcao) {
        FPServico = prefixo + "NfeRecepcao2";
        FPSoapAction = FPServico;
    } else if (FVersaoDF < TfisVersaoDF::ve400) {
        FPServico = prefixo + "NfeAutorizacao";
        FPSoapAction = FPServico;
    } else {
        if (FPServico.empty())
            FPServico = prefixo + "NFeAutorizacao4";
        // The service name must be settled first, because the default action is built on it.
        if (FPSoapAction.empty())
            FPSoapAction = FPServico + "/nfeAutorizacaoLote";
    }
    // The suffix is appended, so DefinirURL must have renewed the action beforehand or a second
    // call would add it twice. In 3.10 the action ends in NfeAutorizacaoLoteZip, and the default
    // one of 4.00 in nfeAutorizacaoLoteZIP.
    if (Zipado) {
        FPSoapAction += FVersaoDF < TfisVersaoDF::ve400 ? "LoteZip" : "ZIP";
        FPBodyElement = "nfeDadosMsgZip";
    } else
        FPBodyElement = "nfeDadosMsg";
}

void TNFeRecepcao::DefinirDadosMsg()
{
    std::string indSinc;
    // The element is left out only when all three tests fail: the older reception layout, a
    // configured model other than NFC-e and a version below 3.10.
    if (FPLayout == TLayOut::LayNfeAutorizacao ||
        FPConfiguracoesNFe.Geral().ModeloDF() == TfisModeloDF::moNFCe || FVersaoDF >= TfisVersaoDF::ve310)
        indSinc = std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";

    std::string notas;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        const std::string& xml = FNotasFiscais.Items(i).XMLAssinado();
        // Only the NFe element: a declaration or a wrapper around it is dropped.
        const size_t inicio = xml.find("<NFe");
        // A note whose signed XML has no NFe element is left out of the batch without an error.
        if (inicio == std::string::npos)
            continue;
        // The 6 is the length of "</NFe>", so the closing tag is kept. If it is absent, the text
        // is taken to its end.
        const size_t fim = xml.find("</NFe>", inicio);
        notas += fim == std::string::npos ? xml.substr(inicio) : xml.substr(inicio, fim + 6 - inicio);
    }

    FPDadosMsg = "<enviNFe xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\" versao=\"" + FPVersaoServico +
                 "\"><idLote>" + Lote() + "</idLote>" + indSinc + notas + "</enviNFe>";
    // The XML declaration goes inside the compressed data. The base64 text then takes the place of
    // the XML as the content of the call.
    if (Zipado)
        FPDadosMsg = EncodeBase64Bytes(Gzip(std::string(kUTF8XmlDeclaration) + FPDadosMsg));

    // The size is measured after compression and encoding, on what is really sent, so a zipped
    // batch may hold more XML. The limit is 500 x 1024 bytes; 614400 bytes are reported as 600
    // Kbytes.
    if (FPDadosMsg.size() > kLimiteDadosMsg)
        RaiseError("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                   std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
    // An older receipt would otherwise pass for this batch's if the call failed, and FileStamp
    // would use it to name the request.
    FRecibo.clear();
}

void TNFeRecepcao::SetIntegratorParams()
{
    TNFeWebService::SetIntegratorParams();
    IDFeIntegradorWS* integ = Integrador();
    // Without an integrator there is nothing to fill, and without notes there is no first note to
    // describe.
    if (!integ || FNotasFiscais.Count() == 0)
        return;
    const TNFe& nfe = FNotasFiscais.Items(0).NFe;
    integ->SetParametro("versaoDados", FloatToTextWithSeparator(nfe.infNFe.Versao(), '.', "0.00"));
    integ->SetParametro("NumeroNFCe", KeepDigits(nfe.infNFe.ID));
    integ->SetParametro("DataHoraNFCeGerado", FormatDateTimeDMY(nfe.Ide.dEmi, "YYYYMMDDhhnnss"));
    integ->SetParametro("ValorNFCe", FloatToTextWithSeparator(nfe.Total.ICMSTot.vNF.ToDouble(), '.', "0.00"));
    integ->SetNomeMetodo("NfeAutorizacaoLote12",
                         FPConfiguracoesNFe.WebServices().Ambiente() == TfisTipoAmbiente::taHomologacao);
}

// Tells how the answer is to be read, which can differ from what was asked: below 3.10, with a
// configured model other than NFC-e, it is read as a receipt even when Sincrono is set. The answer
// handling, the log text and the file stamp share this test so that they agree.
bool TNFeRecepcao::LeituraSincrona() const
{
    const bool sempreAssincrono =
        FPConfiguracoesNFe.Geral().ModeloDF() != TfisModeloDF::moNFCe && FVersaoDF < TfisVersaoDF::ve310;
    return Sincrono && !sempreAssincrono;
}

bool TNFeRecepcao::TratarResposta()
{
    // The result element varies with the version of the service and with compression, so several
    // names are offered.
    FPRetWS = ExtractFirstXmlTagContent({"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult",
                                         "nfeAutorizacaoLoteZipResult", "nfeResultMsg", "nfeResultMsgZip",
                                         "nfeRecepcaoLote2Result"},
                                        FPRetornoWS, false, true, true);
    CheckResponse();
    const std::string texto = TextoDaResposta(FPRetWS);

    if (!LeituraSincrona()) {
        TretEnvNFe& ret = *FNFeRetornoAsync;
        ret.Leitor.SetArquivo(texto);
        ret.LerXml();
        Fversao = ret.versao;
        FTpAmb = ret.tpAmb;
        FverAplic = ret.verAplic;
        FcStat = ret.cStat;
        FxMotivo = ret.xMotivo;
        FdhRecbto = ret.infRec.dhRecbto;
        FTMed = ret.infRec.tMed;
        FcUF = ret.cUF;
        FPMsg = FxMotivo;
        FRecibo = ret.infRec.nRec;
        // For a receipt, success means that the batch was received (103); it says nothing yet
        // about the notes.
        return FcStat == 103;
    }

    // Synchronous: the batch's status and, when processed, the note's protocol.
    TLeitor leitor;
    leitor.SetArquivo(texto);
    leitor.SetGrupo(texto);
    TProtDFeCollectionItem& prot = *FProtSinc;
    // A synchronous answer may have either root, and retConsReciNFe is assumed when retEnviNFe
    // does not occur.
    const char* raiz = texto.find("retEnviNFe") != std::string::npos ? "retEnviNFe" : "retConsReciNFe";
    if (!leitor.rExtrai(1, raiz).empty()) {
        const std::string_view parada = "protNFe";
        Fversao = leitor.rAtributo("versao", raiz);
        FTpAmb = LerAmbiente(leitor, parada);
        FverAplic = LerTexto(leitor, "verAplic", parada);
        FcStatLote = LerInteiro(leitor, "cStat", parada);
        FxMotivoLote = LerTexto(leitor, "xMotivo", parada);
        FcUF = LerInteiro(leitor, "cUF", parada);
        FdhRecbto = LerDataHora(leitor, "dhRecbto", parada);
        FTMed = LerInteiro(leitor, "tMed", parada);
        FRecibo = LerTexto(leitor, "nRec", parada);
        // The protocol is extracted after the batch fields, because the extraction moves the
        // reader into it.
        const std::string xmlProt = leitor.rExtrai(2, "protNFe");
        if (!xmlProt.empty()) {
            prot.XMLprotDFe = xmlProt;
            if (!leitor.rExtrai(3, "infProt").empty())
                LerProtocolo(leitor, prot, "NFe");
        }
    }
    FchNFeSinc = prot.chDFe;
    // The note's status wins over the batch's: batch 104 with protocol 100 reports 100, while
    // batch 103 without a protocol reports 103. The reason text is chosen by its own test, so an
    // empty one in the protocol falls back to the batch's.
    FcStat = prot.cStat > 0 ? prot.cStat : FcStatLote;
    FxMotivo = !prot.xMotivo.empty() ? prot.xMotivo : FxMotivoLote;
    FPMsg = FxMotivo;

    // Both levels must succeed: the batch processed and the note's status counted as processed.
    // Otherwise the note is not touched, and the status and message set above explain why.
    if (FcStatLote != 104 || !FPNFeOwner.CstatProcessado(prot.cStat))
        return false;

    FProtocolo = prot.nProt;
    const std::string chave = KeepDigits(prot.chDFe);
    ::TGeradorOpcoes opcoes;
    ApplyWriterOptions(opcoes);
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal& nota = FNotasFiscais.Items(i);
        // The notes are matched by key digits, not by position. If none matches, nothing is merged
        // and the call still succeeds.
        if (nota.NumID() != chave)
            continue;
        MesclarProtocolo(FPNFeOwner, nota, prot, FTpAmb, FverAplic, FPVersaoServico, opcoes);
        break;
    }
    return true;
}

std::string TNFeRecepcao::BuildLogText()
{
    if (LeituraSincrona())
        return "Versão Layout: " + Fversao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(FTpAmb) +
               " \r\nVersão Aplicativo: " + FverAplic +
               " \r\nStatus Código: " + std::to_string(FProtSinc->cStat) +
               " \r\nStatus Descrição: " + FProtSinc->xMotivo + " \r\nUF: " + UFCodeToAbbrev(FcUF) +
               " \r\ndhRecbto: " + DataHora(FdhRecbto) + " \r\nchNFe: " + FchNFeSinc + " \r\n";
    const TretEnvNFe& ret = *FNFeRetornoAsync;
    return "Versão Layout: " + ret.versao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(ret.tpAmb) +
           " \r\nVersão Aplicativo: " + ret.verAplic + " \r\nStatus Código: " + std::to_string(ret.cStat) +
           " \r\nStatus Descrição: " + ret.xMotivo + " \r\nUF: " + UFCodeToAbbrev(ret.cUF) +
           " \r\nRecibo: " + ret.infRec.nRec + " \r\nRecebimento: " + DataHora(ret.infRec.dhRecbto) +
           " \r\nTempo Médio: " + std::to_string(ret.infRec.tMed) + " \r\n";
}

// Besides giving the stamp, this may change the suffix of the answer's file in FPArqResp. A
// synchronous answer with a receipt is stored under the receipt as pro-rec, one without it under
// the batch number as pro-lot.
std::string TNFeRecepcao::FileStamp()
{
    if (!LeituraSincrona())
        return Lote();
    if (!Recibo().empty()) {
        FPArqResp = "pro-rec";
        return Recibo();
    }
    // The request is saved before the answer exists and keeps its own suffix.
    if (!FPRetWS.empty())
        FPArqResp = "pro-lot";
    return Lote();
}

// --- TNFeReciboBase ------------------------------------------------------------------

TNFeReciboBase::TNFeReciboBase(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais)
{
}

TNFeReciboBase::~TNFeReciboBase() = default;

std::string TNFeReciboBase::Recibo() const
{
    return TrimText(FRecibo);
}

// The receipt is not emptied here. Clear does not create its own request data either, so the
// caller sets the receipt before executing.
void TNFeReciboBase::Clear()
{
    TNFeWebService::Clear();
    FPLayout = TLayOut::LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    FverAplic.clear();
    FcStat = 0;
    FxMotivo.clear();
    Fversao.clear();
    FxMsg.clear();
    FcMsg = 0;
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeReciboBase::PrepareService()
{
    // As in the sending service, the layout is chosen before the base class prepares the call and
    // the header is replaced after it.
    FVersaoDF = VersaoDoLote(FNotasFiscais, FPConfiguracoesNFe);
    TNFeWebService::PrepareService();
    FPHeaderElement = CabecalhoDoLote(FVersaoDF);
}

void TNFeReciboBase::DefinirURL()
{
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    // Emptied before the routing for the same reason as in TNFeRecepcao: RotearLote may throw.
    FPVersaoServico.clear();
    FPURL.clear();
    const TRotaLote r = RotearLote(FPNFeOwner, FNotasFiscais, FVersaoDF, TLayOut::LayNfeRetAutorizacao,
                                   TLayOut::LayNfeRetRecepcao);
    FPLayout = r.Layout;
    FPURL = r.URL;
    FPServico = r.Servico;
    FPSoapAction = r.SoapAction;
    FPVersaoServico = r.VersaoServico;
}

void TNFeReciboBase::DefinirServicoEAction()
{
    const std::string prefixo = ServiceNamespacePrefix();
    // Same rule as for sending: fixed names before 4.00, and from 4.00 on defaults only for what
    // the lookup left blank.
    if (FPLayout == TLayOut::LayNfeRetRecepcao) {
        FPServico = prefixo + "NfeRetRecepcao2";
        FPSoapAction = FPServico;
    } else if (FVersaoDF < TfisVersaoDF::ve400) {
        FPServico = prefixo + "NfeRetAutorizacao";
        FPSoapAction = FPServico;
    } else {
        if (FPServico.empty())
            FPServico = prefixo + "NFeRetAutorizacao4";
        if (FPSoapAction.empty())
            FPSoapAction = FPServico + "/nfeRetAutorizacaoLote";
    }
}

void TNFeReciboBase::DefinirDadosMsg()
{
    TConsReciDFe cons(FPVersaoServico, "xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\"", "NFe");
    // The environment and version come from DefinirURL, so the routing must be done before this
    // message is built.
    cons.tpAmb = FTpAmb;
    cons.nRec = Recibo();
    ApplyWriterOptions(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeReciboBase::SetIntegratorParams()
{
    TNFeWebService::SetIntegratorParams();
    SetIntegratorMethod("NfeRetAutorizacaoLote12");
}

// The common part of both receipt services. It copies the answer into the members and judges
// nothing; each TratarResposta then decides by FcStat what its result means.
void TNFeReciboBase::LerRetorno()
{
    FPRetWS = ExtractFirstXmlTagContent(
        {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"},
        FPRetornoWS, false, true, true);
    CheckResponse();
    TRetConsReciDFe& ret = *FNFeRetorno;
    ret.Leitor.SetArquivo(TextoDaResposta(FPRetWS));
    ret.LerXML();
    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FcUF = ret.cUF;
    FxMotivo = ret.xMotivo;
    FcMsg = ret.cMsg;
    FxMsg = ret.xMsg;
    FPMsg = FxMotivo;
}

// --- TNFeRetRecepcao -----------------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeReciboBase(AOwner, ANotasFiscais)
{
    // Executar waits only through this function, given in milliseconds. The default blocks the
    // calling thread.
    Aguardar = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    Clear();
}

TNFeRetRecepcao::~TNFeRetRecepcao() = default;

void TNFeRetRecepcao::Clear()
{
    TNFeReciboBase::Clear();
    FPStatus = TStatusZURoNFe::stNFeRetRecepcao;
}

// Here the base Executar returns what TratarResposta says, and true means "still processing", not
// success. The final result comes from MergeProtocols instead.
bool TNFeRetRecepcao::Executar()
{
    FPNFeOwner.SetStatus(TStatusZURoNFe::stNFeRetRecepcao);
    bool processando = false;
    try {
        TWebServicesConf& ws = FPConfiguracoesNFe.WebServices();
        if (ws.AguardarConsultaRet() > 0)
            Aguardar(ws.AguardarConsultaRet());
        // The pause is never under one second: a configured 200 ms becomes 1000.
        const std::uint32_t intervalo = std::max<std::uint32_t>(1000, ws.IntervaloTentativas());
        int tentativas = 0;
        processando = TNFeWebService::Executar();
        // The first query is not counted as an attempt, so with Tentativas at 5 up to six queries
        // are sent.
        while (processando && tentativas < ws.Tentativas()) {
            ++tentativas;
            Aguardar(intervalo);
            processando = TNFeWebService::Executar();
        }
    } catch (...) {
        // The status must go back to idle even when a query throws, because FinishService leaves
        // it alone.
        FPNFeOwner.SetStatus(TStatusZURoNFe::stIdle);
        throw;
    }
    FPNFeOwner.SetStatus(TStatusZURoNFe::stIdle);
    // Any other status, including 105 after the last attempt, ends in false without touching the
    // notes.
    if (FNFeRetorno->cStat == 104)
        return MergeProtocols();
    return false;
}

void TNFeRetRecepcao::PrepareService()
{
    // Both values are saved before the base class and the layout choice can change them;
    // FinishService puts them back.
    FSSLTypeAnterior = FPNFeOwner.SSL().SSLType();
    FHeaderAnterior = FPHeaderElement;
    TNFeReciboBase::PrepareService();
}

bool TNFeRetRecepcao::TratarResposta()
{
    LerRetorno();
    // 105: the batch is still being processed, so the loop asks again.
    return FcStat == 105;
}

void TNFeRetRecepcao::FinishService()
{
    // The polling loop owns the component's status; only the rest is restored.
    FPNFeOwner.SSL().SetSSLType(FSSLTypeAnterior);
    FPHeaderElement = FHeaderAnterior;
}

// Joins protocols to notes by key, then judges the whole list. It returns true as soon as one note
// is confirmed, and FPMsg still names those that are not, so a caller that needs every note
// confirmed must look at the notes themselves.
bool TNFeRetRecepcao::MergeProtocols()
{
    const TProtDFeCollection& prots = FNFeRetorno->ProtDFe();
    if (prots.Count() > 0) {
        FPMsg = prots.Items(0).xMotivo;
        FxMotivo = FPMsg;
    }

    // The records an earlier answer wrote are emptied now that a new one is merged.
    for (const std::string& chave : FChavesMescladas)
        for (int i = 0; i < FNotasFiscais.Count(); ++i) {
            // A note that the new answer no longer mentions would otherwise keep the old protocol
            // and pass for confirmed.
            NotaFiscal& nota = FNotasFiscais.Items(i);
            if (nota.NumID() != chave)
                continue;
            TProcNFe& p = nota.NFe.procNFe;
            p.verAplic.clear();
            p.chNFe.clear();
            p.nProt.clear();
            p.digVal.clear();
            p.xMotivo.clear();
            p.xMsg.clear();
            p.dhRecbto = 0;
            p.dhRecbtoFuso = {};
            p.cStat = 0;
            p.cMsg = 0;
        }
    FChavesMescladas.clear();

    ::TGeradorOpcoes opcoes;
    ApplyWriterOptions(opcoes);
    for (int j = 0; j < prots.Count(); ++j) {
        const TProtDFeCollectionItem& prot = prots.Items(j);
        const std::string chave = KeepDigits(prot.chDFe);
        for (int i = 0; i < FNotasFiscais.Count(); ++i) {
            NotaFiscal& nota = FNotasFiscais.Items(i);
            if (nota.NumID() != chave)
                continue;
            // The key is noted before the merge, so a record left by a merge that throws partway
            // is emptied next time too.
            FChavesMescladas.push_back(chave);
            // Environment and application version come from the protocol itself, whereas the
            // synchronous path passes those of the batch.
            MesclarProtocolo(FPNFeOwner, nota, prot, prot.tpAmb, prot.verAplic, FPVersaoServico, opcoes);
            break;
        }
    }

    bool algumaConfirmada = false;
    std::string naoConfirmadas;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal& nota = FNotasFiscais.Items(i);
        // The loop covers notes without a protocol in this answer as well. Number 15 with status
        // 204 is listed as "15->204-" and its message.
        if (nota.Confirmada())
            algumaConfirmada = true;
        else
            naoConfirmadas += std::to_string(nota.NFe.Ide.nNF) + "->" + std::to_string(nota.cStat()) + "-" +
                              nota.Msg() + "\r\n";
    }
    // This replaces the first protocol's reason, which remains in FxMotivo.
    if (!naoConfirmadas.empty())
        FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;

    // From here on FcStat holds the first note's status instead of the batch's 104, which stays in
    // FNFeRetorno.
    if (prots.Count() > 0) {
        FChaveNFe = prots.Items(0).chDFe;
        FProtocolo = prots.Items(0).nProt;
        FcStat = prots.Items(0).cStat;
    }
    return algumaConfirmada;
}

std::string TNFeRetRecepcao::BuildLogText()
{
    const TRetConsReciDFe& r = *FNFeRetorno;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nRecibo: " + r.nRec +
           " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nUF: " + UFCodeToAbbrev(r.cUF) + " \r\ncMsg: " + std::to_string(r.cMsg) +
           " \r\nxMsg: " + r.xMsg + " \r\n";
}

std::string TNFeRetRecepcao::FileStamp()
{
    // Repeated polls of one receipt share this stamp.
    return Recibo();
}

// --- TNFeRecibo ----------------------------------------------------------------------

TNFeRecibo::TNFeRecibo(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeReciboBase(AOwner, ANotasFiscais)
{
    Clear();
}

TNFeRecibo::~TNFeRecibo() = default;

void TNFeRecibo::Clear()
{
    TNFeReciboBase::Clear();
    FPStatus = TStatusZURoNFe::stNFeRecibo;
}

bool TNFeRecibo::TratarResposta()
{
    LerRetorno();
    // True means the batch has been processed. Unlike TNFeRetRecepcao, this service neither
    // repeats the query nor merges protocols into the notes.
    return FcStat == 104;
}

std::string TNFeRecibo::BuildLogText()
{
    const TRetConsReciDFe& r = *FNFeRetorno;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nRecibo: " + r.nRec +
           " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nUF: " + UFCodeToAbbrev(r.cUF) + " \r\n";
}

// --- TWebServices.Envia --------------------------------------------------------------

bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado)
{
    TNFeRecepcao& enviar = Enviar();
    TNFeRetRecepcao& retorno = Retorno();
    // Both services are cleared before the batch data is set, so nothing of an earlier batch, such
    // as its receipt or status, takes part in the decisions below.
    enviar.Clear();
    retorno.Clear();
    enviar.SetLote(ALote);
    enviar.Sincrono = ASincrono;
    enviar.Zipado = AZipado;

    // A synchronous batch the authority only received (103 with a receipt) is
    // polled like an asynchronous one.
    const bool recebidoSincrono = [&] {
        const bool ok = enviar.Executar();
        if (ok)
            return false;
        // Executar returns false for this case because no note has been processed yet, though the
        // batch was accepted. It must therefore be told apart from a refusal before GerarException
        // is called.
        if (ASincrono && enviar.cStat() == 103 && !enviar.Recibo().empty())
            return true;
        FZURoNFe.GerarException(enviar.Msg());
        return false;
    }();
    // A synchronous batch that was settled at once ends here. One with a receipt and status 103
    // goes on to polling even if Executar succeeded, which happens when LeituraSincrona made the
    // answer be read as asynchronous.
    if (ASincrono && !recebidoSincrono && (enviar.Recibo().empty() || enviar.cStat() != 103))
        return true;

    retorno.SetRecibo(enviar.Recibo());
    // False here means that no note was confirmed or that the batch was not processed in time; the
    // message comes from the polling service.
    if (!retorno.Executar())
        FZURoNFe.GerarException(retorno.Msg());
    return true;
}

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado)
{
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

} // namespace nfe
