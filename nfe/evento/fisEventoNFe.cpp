/*
 * Writes the XML of a lot of NF-e events and gives the name of the file that holds it.
 * TEventoNFe::GerarXML walks the lot: for each event it builds the Id, writes the fields common to
 * every type, then lets GerarDetalhe write the ones that depend on the type. The description table
 * supplies both the descEvento text of the XML and the labels of DescricaoTipoEvento. The writers
 * append to one TGerador, so the order of the calls is the order of the elements. Invalid content
 * adds an alert and the writing goes on, so the lot must be filled first and the result checked
 * afterwards.
 */
#include "fisEventoNFe.h"

#include <cctype>

#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisTimeZone.h"
#include "fisUF.h"

namespace nfe::evento
{

// The text SetxCondUso falls back to. It is plain ASCII, unlike the interested-party text below,
// and goes out in the correction letter's xCondUso, so an edit here changes the document sent.
const char* const kCondUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que "
    "o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao "
    "de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de "
    "saida.";

// Written straight from this constant by GerarDetalhe, which does not read the event's own
// xCondUso for this type. Keep the accents and the wording exactly as they are.
const char* const kCondUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF "
    "deste evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download "
    "da NF-e";

namespace
{

// Declared on envEvento and again on each evento inside it.
constexpr const char* kNameSpace = "http://www.portalfiscal.inf.br/nfe";

// One event type with its two texts: DescEvento takes the short one, DescricaoTipoEvento the long
// one.
struct TDescricao {
    TfisTpEvento tipo;
    // Goes into the XML as descEvento, so it is document content and not just a label.
    const char* curta;
    const char* longa; // null: the same as the short one
};

// Searched from the top, so the first row of a type wins. A type without a row gets an empty
// descEvento and the label "Não Definido"; a new event type therefore needs a row here as well as
// a case in GerarDetalhe.
const TDescricao kDescricoes[] = {
    {TfisTpEvento::teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {TfisTpEvento::teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {TfisTpEvento::teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {TfisTpEvento::teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {TfisTpEvento::teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {TfisTpEvento::teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {TfisTpEvento::teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {TfisTpEvento::teEPEC, "EPEC", "EPEC"},
    {TfisTpEvento::teEPECNFe, "EPEC", "EPEC"},
    {TfisTpEvento::teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {TfisTpEvento::teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {TfisTpEvento::teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {TfisTpEvento::teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {TfisTpEvento::teRegistroCTe, "CT-e Autorizado para NF-e", nullptr},
    {TfisTpEvento::teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", nullptr},
    {TfisTpEvento::teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", nullptr},
    {TfisTpEvento::teCTeCancelado, "CT-e Cancelado", nullptr},
    {TfisTpEvento::teMDFeCancelado, "MDF-e Cancelado", nullptr},
    {TfisTpEvento::teMDFeCancelado2, "MDF-e Cancelado", nullptr},
    {TfisTpEvento::teVistoriaSuframa, "Vistoria SUFRAMA", nullptr},
    {TfisTpEvento::tePedProrrog1, "Pedido de Prorrogacao", nullptr},
    {TfisTpEvento::tePedProrrog2, "Pedido de Prorrogacao", nullptr},
    {TfisTpEvento::teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {TfisTpEvento::teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {TfisTpEvento::teEventoFiscoPP1, "Evento Fisco", nullptr},
    {TfisTpEvento::teEventoFiscoPP2, "Evento Fisco", nullptr},
    {TfisTpEvento::teEventoFiscoCPP1, "Evento Fisco", nullptr},
    {TfisTpEvento::teEventoFiscoCPP2, "Evento Fisco", nullptr},
    {TfisTpEvento::teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {TfisTpEvento::teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr},
    {TfisTpEvento::teCTeAutorizado, "CT-e Autorizado", nullptr},
    {TfisTpEvento::teMDFeAutorizado, "MDF-e Autorizado", nullptr},
    {TfisTpEvento::teMDFeAutorizado2, "MDF-e Autorizado", nullptr},
    {TfisTpEvento::teCancSubst, "Cancelamento por substituicao", nullptr},
    {TfisTpEvento::teComprEntrega, "Comprovante de Entrega do CT-e", nullptr},
    {TfisTpEvento::teComprEntregaNFe, "Comprovante de Entrega da NF-e", nullptr},
    {TfisTpEvento::teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", nullptr},
    {TfisTpEvento::teAtorInteressadoNFe, "Ator interessado na NF-e", nullptr},
};

// The row of a type, or null when the table has none. The pointer leads into the static table, so
// it stays valid and must not be deleted.
const TDescricao* Descricao(TfisTpEvento tipo)
{
    for (const auto& d : kDescricoes)
        if (d.tipo == tipo)
            return &d;
    return nullptr;
}

// True for the four manifestations of the recipient. GerarXML asks because their author is not the
// issuer of the document, so the series in the key tells nothing about the author's number.
bool EhManifestacao(TfisTpEvento t)
{
    return t == TfisTpEvento::teManifDestConfirmacao || t == TfisTpEvento::teManifDestCiencia ||
           t == TfisTpEvento::teManifDestDesconhecimento || t == TfisTpEvento::teManifDestOperNaoRealizada;
}

// "yyyy-mm-ddThh:nn:ss" and the offset it was read with, or the UTC offset of the state of that
// authority code at that moment.
std::string DataHoraComFuso(TDateTime valor, const TFusoLido& lido, int codigoUF)
{
    // The offset in lido takes precedence over the one derived from codigoUF. Callers pass the
    // organ of the event for dhEvento and cOrgaoAutor for the times inside the detail.
    return FormatXmlDateTimeZone(valor, UFCodeToAbbrev(codigoUF), lido);
}

} // namespace

// --- TDetEvento ----------------------------------------------------------------------

TDetEvento::TDetEvento()
    : FitemPedido(std::make_unique<TitemPedidoCollection>()), FautXML(std::make_unique<TautXMLCollection>())
{
}

void TDetEvento::SetxCondUso(const std::string& value)
{
    // Setting an empty text restores the standard correction-letter condition instead of clearing
    // the field.
    FxCondUso = value.empty() ? kCondUsoCCe : value;
}

void TDetEvento::SetitemPedido(TitemPedidoCollection* value)
{
    // Takes ownership of value and destroys the collection held before, so references into the old
    // one end here. Null is ignored, which keeps the collection made by the constructor in place.
    // Passing the collection already held is ignored too: reset would delete it and keep the
    // dangling pointer.
    if (value && value != FitemPedido.get())
        FitemPedido.reset(value);
}

void TDetEvento::SetautXML(TautXMLCollection* value)
{
    // Same ownership rule as SetitemPedido: null and the collection already held change nothing.
    if (value && value != FautXML.get())
        FautXML.reset(value);
}

// --- TInfEvento ----------------------------------------------------------------------

int TInfEvento::cOrgao() const
{
    // An organ set explicitly wins over the state in the key, which matters for events addressed
    // to another authority than the issuer's state.
    if (FcOrgao != 0)
        return FcOrgao;
    // The first two digits of an access key are the state code: a key starting "35" gives 3 * 10 +
    // 5 = 35. The key is read as stored, without dropping other characters, so one with a text
    // prefix gives 0. The cast is needed because isdigit is undefined for negative char values.
    if (chNFe.size() >= 2 && std::isdigit(static_cast<unsigned char>(chNFe[0])) &&
        std::isdigit(static_cast<unsigned char>(chNFe[1])))
        return (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
    return 0;
}

std::string TInfEvento::DescEvento() const
{
    // Empty for a type that is not in the table.
    const TDescricao* d = Descricao(tpEvento);
    return d ? d->curta : std::string();
}

std::string TInfEvento::TipoEvento() const
{
    // The Id built in GerarXML counts on this code having six characters.
    return TfisTpEventoToCode(tpEvento);
}

std::string TInfEvento::DescricaoTipoEvento(TfisTpEvento tipo)
{
    const TDescricao* d = Descricao(tipo);
    if (!d)
        return "Não Definido";
    // Rows without a long text show the short one: teRegistroCTe gives "CT-e Autorizado para
    // NF-e".
    return d->longa ? d->longa : d->curta;
}

// --- TEventoNFe: writer --------------------------------------------------------------

namespace
{

// The recipient group of an EPEC. With nfe (model 55) the group is written in every case and
// carries the state registration and the totals; otherwise it is optional and the caller writes
// the totals after it.
void GerarDestEPEC(TGerador& g, const TDetEvento& det, bool nfe)
{
    const TDestinatario& d = det.dest;
    const std::string doc = KeepDigits(d.CNPJCPF);
    // Outside model 55 the recipient may be unidentified: with UF "SP" but neither CNPJCPF nor
    // idEstrangeiro, no dest group appears. This must be decided before the group is opened.
    if (!nfe && (d.UF.empty() || (d.CNPJCPF.empty() && d.idEstrangeiro.empty())))
        return;
    g.wGrupo("dest");
    g.wCampo(TfisTipoCampo::tcStr, "P27", "UF", 2, 2, 1, d.UF);
    // A foreign identification, or the state "EX", takes precedence over CNPJCPF, which is then
    // not written.
    if (!d.idEstrangeiro.empty() || d.UF == "EX") {
        g.wCampo(TfisTipoCampo::tcStr, "P30", "idEstrangeiro", 5, 20, 1, d.idEstrangeiro);
    } else if (doc.size() == 11) {
        g.wCampo(TfisTipoCampo::tcStr, "P29", "CPF", 11, 11, 1, doc, "CPF");
        // A failed check digit only raises an alert; the number has already been written.
        if (!IsValidCPF(doc))
            g.wAlerta("P29", "CPF", "CPF", "Conteúdo inválido");
    } else if (doc.size() == 14) {
        g.wCampo(TfisTipoCampo::tcStr, "P28", "CNPJ", 14, 14, 1, doc, "CNPJ(MF)");
        if (!IsValidCNPJ(doc))
            g.wAlerta("P28", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    }
    // For model 55 the totals belong inside dest, so they must come before the closing group.
    if (nfe) {
        if (!d.IE.empty())
            g.wCampo(TfisTipoCampo::tcStr, "P31", "IE", 2, 14, 1, d.IE);
        g.wCampo(TfisTipoCampo::tcDe2, "P32", "vNF", 1, 15, 1, det.vNF.ToDouble());
        g.wCampo(TfisTipoCampo::tcDe2, "P33", "vICMS", 1, 15, 1, det.vICMS.ToDouble(), "Valor do ICMS");
        g.wCampo(TfisTipoCampo::tcDe2, "P34", "vST", 1, 15, 1, det.vST.ToDouble(),
                 "Valor TOTAL Icms substituição Tributária");
    }
    g.wGrupo("/dest");
}

// The three author fields that open the detail of the EPEC, the delivery receipt, its cancellation
// and the interested-party event. Substitution cancelling writes its own, with other field ids.
void GerarAutor(TGerador& g, const TDetEvento& det, bool tpAutorFixo = false)
{
    g.wCampo(TfisTipoCampo::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, det.cOrgaoAutor);
    g.wCampo(TfisTipoCampo::tcStr, "P21", "tpAutor", 1, 1, 1,
             tpAutorFixo ? std::string("1") : TfisTipoAutorToCode(det.tpAutor));
    g.wCampo(TfisTipoCampo::tcStr, "P22", "verAplic", 1, 20, 1, det.verAplic);
}

// Writes what follows descEvento inside detEvento. The caller opens and closes that group; modelo
// is the two-digit model taken from the access key and matters only to the EPEC.
void GerarDetalhe(TGerador& g, const TInfEvento& ev, const std::string& modelo)
{
    const TDetEvento& det = ev.detEvento;
    using T = TfisTpEvento;
    using K = TfisTipoCampo;
    switch (ev.tpEvento) {
    case T::teCCe:
        g.wCampo(K::tcStr, "HP20", "xCorrecao", 15, 1000, 1, det.xCorrecao);
        g.wCampo(K::tcStr, "HP20a", "xCondUso", 1, 5000, 1, det.xCondUso());
        break;
    case T::teCancelamento:
        g.wCampo(K::tcStr, "HP20", "nProt", 15, 15, 1, det.nProt);
        g.wCampo(K::tcStr, "HP21", "xJust", 15, 255, 1, det.xJust);
        break;
    case T::teManifDestOperNaoRealizada:
        g.wCampo(K::tcStr, "HP21", "xJust", 15, 255, 1, det.xJust);
        break;
    case T::teEPECNFe:
        GerarAutor(g, det);
        g.wCampo(K::tcStr, "P23", "dhEmi", 1, 50, 1,
                 DataHoraComFuso(det.dhEmi, det.dhEmiFuso, det.cOrgaoAutor));
        g.wCampo(K::tcStr, "P24", "tpNF", 1, 1, 1, TfisTipoNFeToCode(det.tpNF));
        g.wCampo(K::tcStr, "P25", "IE", 2, 14, 1, det.IE);
        // An empty modelo, from a key too short to hold one, takes the other branch, the same as
        // any model that is not 55.
        if (modelo == "55") {
            GerarDestEPEC(g, det, true);
        } else {
            GerarDestEPEC(g, det, false);
            g.wCampo(K::tcDe2, "P32", "vNF", 1, 15, 1, det.vNF.ToDouble(), "Valor Total do DF-e");
            g.wCampo(K::tcDe2, "P33", "vICMS", 1, 15, 1, det.vICMS.ToDouble(), "Valor do ICMS");
        }
        break;
    case T::tePedProrrog1:
    case T::tePedProrrog2:
        g.wCampo(K::tcStr, "P19", "nProt", 15, 15, 1, det.nProt);
        for (const auto& item : det.itemPedido()) {
            // The attribute travels in the group name: item 3 opens itemPedido with numItem="3".
            // The closing call names the element alone.
            g.wGrupo("itemPedido numItem=\"" + std::to_string(item->numItem) + "\"");
            g.wCampo(K::tcDe2, "P22", "qtdeItem", 1, 15, 1, item->qtdeItem.ToDouble(), "***");
            g.wGrupo("/itemPedido");
        }
        break;
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
        g.wCampo(K::tcStr, "P19", "idPedidoCancelado", 54, 54, 1, det.idPedidoCancelado);
        g.wCampo(K::tcStr, "P20", "nProt", 15, 15, 1, det.nProt);
        break;
    case T::teCancSubst:
        g.wCampo(K::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, det.cOrgaoAutor);
        // Fixed at 1; det.tpAutor is not read for this event.
        g.wCampo(K::tcInt, "HP21", "tpAutor", 1, 1, 1, 1);
        g.wCampo(K::tcStr, "HP22", "verAplic", 1, 20, 1, det.verAplic);
        g.wCampo(K::tcStr, "HP23", "nProt", 15, 15, 1, det.nProt);
        g.wCampo(K::tcStr, "HP30", "xJust", 15, 255, 1, det.xJust);
        // The key of the substitute document, separate from ev.chNFe, which is the one being
        // cancelled. It gets its own check.
        g.wCampo(K::tcStr, "HP31", "chNFeRef", 44, 44, 1, det.chNFeRef, "Chave do DFe");
        if (!IsValidAccessKey(det.chNFeRef))
            g.wAlerta("HP31", "chNFeRef", "Chave do DFe", "Chave de NFe Refenciada inválida");
        break;
    case T::teComprEntregaNFe:
        GerarAutor(g, det);
        g.wCampo(K::tcStr, "P30", "dhEntrega", 25, 25, 1,
                 DataHoraComFuso(det.dhEntrega, det.dhEntregaFuso, det.cOrgaoAutor), "Data de emissão");
        g.wCampo(K::tcStr, "P31", "nDoc", 2, 20, 1, det.nDoc);
        g.wCampo(K::tcStr, "P32", "xNome", 2, 60, 1, det.xNome);
        g.wCampo(K::tcDe6, "P33", "latGPS", 1, 10, 0, det.latGPS);
        g.wCampo(K::tcDe6, "P34", "longGPS", 1, 11, 0, det.longGPS);
        g.wCampo(K::tcStr, "P35", "hashComprovante", 28, 28, 1, det.hashComprovante);
        g.wCampo(K::tcStr, "P36", "dhHashComprovante", 25, 25, 1,
                 DataHoraComFuso(det.dhHashComprovante, det.dhHashComprovanteFuso, det.cOrgaoAutor),
                 "Data de emissão");
        break;
    case T::teCancComprEntregaNFe:
        GerarAutor(g, det);
        g.wCampo(K::tcStr, "P23", "nProtEvento", 15, 15, 1, det.nProtEvento);
        break;
    case T::teAtorInteressadoNFe:
        GerarAutor(g, det);
        for (const auto& item : det.autXML()) {
            g.wGrupo("autXML");
            g.wCampoCNPJCPF("P24", "P25", item->CNPJCPF, true, true);
            g.wGrupo("/autXML");
        }
        g.wCampo(K::tcStr, "P26", "tpAutorizacao", 1, 1, 1, TAutorizacaoToCode(det.tpAutorizacao));
        // The condition text accompanies a permission only; with any other value the detail ends
        // at tpAutorizacao.
        if (det.tpAutorizacao == TAutorizacao::taPermite)
            // Written as it stands: the authority compares the text, accents included.
            g.wCampo(K::tcStr, "P27", "xCondUso", 1, 255, 1, std::string(kCondUsoAtorInteressado), {}, false);
        break;
    // Confirmation, awareness and unknown-operation manifestations have no fields beyond
    // descEvento and end here. So does any type without a case, with no alert.
    default:
        break;
    }
}

} // namespace

// Builds the whole lot in Gerador.ArquivoFormatoXML and returns whether the alert list is empty.
// On false the text is still complete, and ListaDeAlertas says what was found. It also changes the
// events: each one gets its id.
bool TEventoNFe::GerarXML()
{
    using K = TfisTipoCampo;
    TGerador& g = Gerador;
    // The writers append, so a second call would otherwise add a second lot after the first.
    g.ArquivoFormatoXML.clear();
    // The leading space lets the attribute be appended directly to a group name, as in detEvento
    // below.
    const std::string versao = " versao=\"" + Versao + "\"";
    g.wGrupo(std::string("envEvento xmlns=\"") + kNameSpace + "\"" + versao);
    g.wCampo(K::tcInt64, "HP03", "idLote", 1, 15, 1, static_cast<long long>(idLote), "Numero do Lote");

    for (const auto& item : FEvento) {
        TInfEvento& ev = item->InfEvento;
        const std::string chave = KeepDigits(ev.chNFe);
        // Characters 20 and 21 of the key, counted from 0, hold the model, after state (2), year
        // and month (4) and issuer (14).
        const std::string modelo = chave.size() >= 22 ? chave.substr(20, 2) : std::string();
        // The sequence takes two digits in the Id: 1 becomes "01", 12 stays "12". The nSeqEvento
        // field further down is passed without this padding.
        const std::string seq = ev.nSeqEvento >= 0 && ev.nSeqEvento < 10 ? "0" + std::to_string(ev.nSeqEvento)
                                                                         : std::to_string(ev.nSeqEvento);
        // Stored in the event as well as written, so callers can read it after the call. Only the
        // digits of the key go in.
        ev.id = "ID" + ev.TipoEvento() + chave + seq;

        g.wGrupo(std::string("evento xmlns=\"") + kNameSpace + "\"" + versao);
        g.wGrupo("infEvento Id=\"" + ev.id + "\"");
        // 2 for "ID", 6 for the type, 44 for the key and 2 for the sequence make 54; a shorter Id
        // means that the key or the type is incomplete.
        if (ev.id.size() < 54)
            g.wAlerta("HP07", "ID", "", "ID de Evento inválido");

        g.wCampo(K::tcInt, "HP08", "cOrgao", 1, 2, 1, ev.cOrgao());
        g.wCampo(K::tcStr, "HP09", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(ev.tpAmb),
                 "Identificação do Ambiente");

        // The author given in the event comes first; without one, the issuer is taken from the
        // key.
        std::string autor = KeepDigits(ev.CNPJ);
        if (autor.empty())
            autor = AccessKeyIssuerDocument(chave);
        // A key stores an individual's CPF padded with zeros to 14 digits. For series 910 to 969
        // the first three are dropped: "00012345678909" becomes "12345678909" and is written as
        // CPF below. The length test keeps substr within the key, and stoi sees digits only
        // because chave was filtered.
        if (autor.size() == 14 && !EhManifestacao(ev.tpEvento) && chave.size() >= 25) {
            const int serie = std::stoi(chave.substr(22, 3));
            if (serie >= 910 && serie <= 969)
                autor = autor.substr(3);
        }
        if (autor.size() == 14) {
            g.wCampo(K::tcStr, "HP10", "CNPJ", 14, 14, 1, autor, "CNPJ(MF)");
            if (!IsValidCNPJ(autor))
                g.wAlerta("HP10", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
        } else if (autor.size() == 11) {
            g.wCampo(K::tcStr, "HP11", "CPF", 11, 11, 1, autor, "CPF");
            if (!IsValidCPF(autor))
                g.wAlerta("HP11", "CPF", "CPF", "Conteúdo inválido");
        }

        // Written as the event holds it, while the Id uses the digits alone; a key with other
        // characters would make the two differ.
        g.wCampo(K::tcStr, "HP12", "chNFe", 44, 44, 1, ev.chNFe, "Chave do DFe");
        if (!IsValidAccessKey(ev.chNFe))
            g.wAlerta("HP12", "chNFe", "Chave do DFe", "Chave de NFe inválida");
        g.wCampo(K::tcStr, "HP13", "dhEvento", 1, 50, 1,
                 DataHoraComFuso(ev.dhEvento, ev.dhEventoFuso, ev.cOrgao()));
        g.wCampo(K::tcInt, "HP14", "tpEvento", 6, 6, 1, ev.TipoEvento());
        g.wCampo(K::tcInt, "HP15", "nSeqEvento", 1, 2, 1, ev.nSeqEvento);
        g.wCampo(K::tcStr, "HP16", "verEvento", 1, 4, 1, Versao);

        // The version appears three times per event: on evento, in verEvento and here, each from
        // Versao.
        g.wGrupo("detEvento" + versao);
        g.wCampo(K::tcStr, "HP19", "descEvento", 4, 60, 1, ev.DescEvento());
        GerarDetalhe(g, ev, modelo);
        g.wGrupo("/detEvento");
        g.wGrupo("/infEvento");

        // An event without signature data is written unsigned. The signature has a generator of
        // its own, so it gets this one's indentation setting before its text is inserted after
        // infEvento, still inside evento.
        if (!item->signature.URI.empty()) {
            item->signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
            item->signature.GerarXML();
            g.wTexto(item->signature.Gerador.ArquivoFormatoXML);
        }
        g.wGrupo("/evento");
    }
    g.wGrupo("/envEvento");
    return g.ListaDeAlertas.Count() == 0;
}

// The name depends on the type passed in, not on the events in the lot: correction, cancelling and
// manifestation files carry the lot number (lot 7 gives "7-cce.xml"), EPEC and extension files the
// key of the first event.
std::string TEventoNFe::ObterNomeArquivo(TfisTpEvento tpEvento) const
{
    using T = TfisTpEvento;
    // Called only by the cases that need a key, so the lot-numbered names work on an empty lot
    // while the others raise EventoException.
    auto primeiraChave = [this]() {
        if (FEvento.Count() == 0)
            throw EventoException("Nenhum evento no lote");
        return FEvento.GetItem(0)->InfEvento.chNFe;
    };
    switch (tpEvento) {
    case T::teCCe:
        return std::to_string(idLote) + "-cce.xml";
    case T::teCancelamento:
    case T::teCancSubst:
        return std::to_string(idLote) + "-can-eve.xml";
    case T::teManifDestConfirmacao:
    case T::teManifDestCiencia:
    case T::teManifDestDesconhecimento:
    case T::teManifDestOperNaoRealizada:
        return std::to_string(idLote) + "-man-des.xml";
    // teEPECNFe, not teEPEC: the two share a description, but only this one has a file name here
    // and a detail in GerarDetalhe.
    case T::teEPECNFe:
        return primeiraChave() + "-ped-epec.xml";
    case T::tePedProrrog1:
    case T::tePedProrrog2:
        return primeiraChave() + "-ped-prorr.xml";
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
        return primeiraChave() + "-can-prorr.xml";
    default:
        throw EventoException("Obter nome do arquivo de Evento não Implementado!");
    }
}

} // namespace nfe::evento
