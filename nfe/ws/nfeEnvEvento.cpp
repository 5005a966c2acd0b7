/*
 * Sends a batch of events and files the answers back into the caller's events. DefinirURL takes
 * address, environment and layout from the first event, so it must run before DefinirDadosMsg,
 * which copies the events into a local batch, signs each one and checks the message and the
 * details against their schemas. TratarResposta then pairs answers with events and joins the
 * signed parts in FPDadosMsg with the answer in FPRetWS into a procEventoNFe. FPDadosMsg must
 * therefore still hold the signed message when the answer is handled, and FEvento must keep its
 * order in between.
 */
#include "nfeEnvEvento.h"

#include <vector>

#include "ZURoDFeException.h"
#include "ZURoFiles.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisNotasFiscais.h"
#include "fisUF.h"
#include "nfeEventosComum.h"

namespace nfe
{

using evento::TDetEvento;
using evento::TInfEvento;
using T = TfisTpEvento;

namespace
{

// The schema of an event type's details; schErro for the types without one.
TSchemaNFe SchemaDoTipo(TfisTpEvento tipo)
{
    // DefinirDadosMsg reads schErro in two ways: such an event skips the check of its details, and
    // a batch where no event has a schema is refused. A new event type needs a case here as well
    // as in CopiarEvento.
    switch (tipo) {
    case T::teCCe:
        return TSchemaNFe::schEnvCCe;
    case T::teCancelamento:
        return TSchemaNFe::schcancNFe;
    case T::teManifDestConfirmacao:
        return TSchemaNFe::schManifDestConfirmacao;
    case T::teManifDestCiencia:
        return TSchemaNFe::schManifDestCiencia;
    case T::teManifDestDesconhecimento:
        return TSchemaNFe::schManifDestDesconhecimento;
    case T::teManifDestOperNaoRealizada:
        return TSchemaNFe::schManifDestOperNaoRealizada;
    case T::teEPECNFe:
        return TSchemaNFe::schEnvEPEC;
    case T::tePedProrrog1:
        return TSchemaNFe::schPedProrrog1;
    case T::tePedProrrog2:
        return TSchemaNFe::schPedProrrog2;
    case T::teCanPedProrrog1:
        return TSchemaNFe::schCanPedProrrog1;
    case T::teCanPedProrrog2:
        return TSchemaNFe::schCanPedProrrog2;
    case T::teCancSubst:
        return TSchemaNFe::schCancSubst;
    case T::teComprEntregaNFe:
        return TSchemaNFe::schCompEntrega;
    case T::teCancComprEntregaNFe:
        return TSchemaNFe::schCancCompEntrega;
    case T::teAtorInteressadoNFe:
        return TSchemaNFe::schAtorInteressadoNFe;
    default:
        return TSchemaNFe::schErro;
    }
}

// Copies what the type sends of an event.
void CopiarEvento(const TInfEvento& de, TInfEvento& para, TfisTipoAmbiente tpAmb)
{
    // The environment comes from the caller, not from the event, so the whole batch carries one
    // value even if the events differ.
    para.tpAmb = tpAmb;
    para.CNPJ = de.CNPJ;
    para.SetcOrgao(de.cOrgao());
    para.chNFe = de.chNFe;
    para.dhEvento = de.dhEvento;
    para.dhEventoFuso = de.dhEventoFuso;
    para.tpEvento = de.tpEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.versaoEvento = de.versaoEvento;
    const TDetEvento& a = de.detEvento;
    TDetEvento& b = para.detEvento;
    // Author fields shared by the types below that name who sends the event; the other types leave
    // them at their defaults.
    auto autor = [&] {
        b.cOrgaoAutor = a.cOrgaoAutor;
        b.tpAutor = a.tpAutor;
        b.verAplic = a.verAplic;
    };
    // A detail field outside the type's case keeps its default in the copy, so leftovers in the
    // caller's event are not sent: an xJust left on a teCCe is dropped.
    switch (de.tpEvento) {
    case T::teCCe:
        b.xCorrecao = a.xCorrecao;
        b.SetxCondUso(a.xCondUso());
        break;
    case T::teCancelamento:
        b.nProt = a.nProt;
        b.xJust = a.xJust;
        break;
    case T::teManifDestOperNaoRealizada:
        b.xJust = a.xJust;
        break;
    case T::teEPECNFe:
        autor();
        b.dhEmi = a.dhEmi;
        b.dhEmiFuso = a.dhEmiFuso;
        b.tpNF = a.tpNF;
        b.IE = a.IE;
        b.dest = a.dest;
        b.vNF = a.vNF;
        b.vICMS = a.vICMS;
        b.vST = a.vST;
        break;
    case T::tePedProrrog1:
    case T::tePedProrrog2:
        b.nProt = a.nProt;
        for (int i = 0; i < a.itemPedido().Count(); ++i) {
            // New adds to the list, so the copy is right only for a target whose list is still
            // empty, as in a freshly made lote.
            auto* item = b.itemPedido().New();
            item->numItem = a.itemPedido().GetItem(i)->numItem;
            item->qtdeItem = a.itemPedido().GetItem(i)->qtdeItem;
        }
        break;
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
        b.idPedidoCancelado = a.idPedidoCancelado;
        b.nProt = a.nProt;
        break;
    case T::teCancSubst:
        autor();
        b.nProt = a.nProt;
        b.xJust = a.xJust;
        b.chNFeRef = a.chNFeRef;
        break;
    case T::teComprEntregaNFe:
        autor();
        b.dhEntrega = a.dhEntrega;
        b.dhEntregaFuso = a.dhEntregaFuso;
        b.nDoc = a.nDoc;
        b.xNome = a.xNome;
        b.latGPS = a.latGPS;
        b.longGPS = a.longGPS;
        b.hashComprovante = a.hashComprovante;
        b.dhHashComprovante = a.dhHashComprovante;
        b.dhHashComprovanteFuso = a.dhHashComprovanteFuso;
        break;
    case T::teCancComprEntregaNFe:
        autor();
        b.nProtEvento = a.nProtEvento;
        break;
    case T::teAtorInteressadoNFe:
        autor();
        for (int i = 0; i < a.autXML().Count(); ++i)
            b.autXML().New()->Assign(*a.autXML().GetItem(i));
        b.tpAutorizacao = a.tpAutorizacao;
        b.SetxCondUso(a.xCondUso());
        break;
    // Types without details of their own, such as teManifDestCiencia, go out with just the common
    // fields copied above.
    default:
        break;
    }
}

// The evento pieces of a generated batch, each up to and including its "</evento>".
std::vector<std::string> PecasDeEvento(const std::string& gerado, std::string& cabeca)
{
    std::vector<std::string> pecas;
    // Without any evento, find gives npos: cabeca then takes the whole text and the list returned
    // is empty.
    const size_t ini = gerado.find("<evento ");
    cabeca = gerado.substr(0, ini);
    if (ini == std::string::npos)
        return pecas;
    // The closing tag of the batch is cut off here, and DefinirDadosMsg puts it back after
    // signing. A head followed by two events and "</envEvento>" gives the head in cabeca and two
    // pieces. A last piece without its end tag is dropped.
    const size_t fimLote = gerado.rfind("</envEvento>");
    std::string resto =
        gerado.substr(ini, fimLote == std::string::npos || fimLote < ini ? std::string::npos : fimLote - ini);
    while (!resto.empty()) {
        const size_t fim = resto.find("</evento>");
        if (fim == std::string::npos)
            break;
        const size_t corte = fim + std::string("</evento>").size();
        pecas.push_back(resto.substr(0, corte));
        resto.erase(0, corte);
    }
    return pecas;
}

} // namespace

TNFeEnvEvento::TNFeEnvEvento(TZURoNFe& AOwner, evento::TEventoNFe& AEvento, TNotasFiscais* ANotas)
    : TNFeWebService(AOwner), FEvento(AEvento), FNotas(ANotas)
{
    // Called here because the base constructor cannot reach this override; it creates
    // FEventoRetorno, which later methods dereference unchecked.
    Clear();
}

void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    FPArqEnv = "ped-eve";
    FPArqResp = "eve";
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    // A starting value from the configuration; DefinirURL replaces it with the first event's and
    // TratarResposta with the one answered.
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    FEventoRetorno = std::make_unique<evento::TRetEventoNFe>();
}

void TNFeEnvEvento::DefinirURL()
{
    // The lines below read item 0, so an empty batch has to end here.
    if (FEvento.Evento().Count() == 0) {
        RaiseError("ERRO: Nenhum Evento adicionado ao Lote");
        return;
    }
    const TInfEvento& ev = FEvento.Evento().GetItem(0)->InfEvento;
    FPLayout = TLayOut::LayNFeEvento;
    double versao = TfisVersaoDFToNumber(FPConfiguracoesNFe.Geral().VersaoDF());
    FCNPJ = ev.CNPJ;
    FTpAmb = ev.tpAmb;
    const std::string modelo = TfisModeloDFToPrefix(ModelOfKey(ev.chNFe));
    FIE = ev.detEvento.IE;
    const std::string chave = KeepDigits(ev.chNFe);
    // The first two digits of the key are the UF code: a key starting with 35 passes 35. A key
    // that is too short or has no digits passes 0 instead of making std::stoi throw.
    std::string uf =
        UFDoServico(FPConfiguracoesNFe, UFCodeToAbbrev(chave.size() >= 2 && IsAllDigits(chave.substr(0, 2))
                                                           ? std::stoi(chave.substr(0, 2))
                                                           : 0));
    const T tipo = ev.tpEvento;
    // EPEC is tested first because it can go two ways: under this configuration it keeps the
    // state's uf with its own layout, otherwise it falls into the branch below and goes to "AN".
    // Corrections, cancellations, extension requests and their cancellations keep the state and
    // LayNFeEvento; the remaining types, such as teManifDestConfirmacao, go to "AN".
    if (tipo == T::teEPECNFe && FPConfiguracoesNFe.WebServices().UFCodigo() == 35 &&
        FPConfiguracoesNFe.Geral().ModeloDF() == TfisModeloDF::moNFCe) {
        FPLayout = TLayOut::LayNFCeEPEC;
    } else if (tipo != T::teCCe && tipo != T::teCancelamento && tipo != T::tePedProrrog1 &&
               tipo != T::tePedProrrog2 && tipo != T::teCanPedProrrog1 && tipo != T::teCanPedProrrog2 &&
               tipo != T::teCancSubst) {
        FPLayout = TLayOut::LayNFeEventoAN;
        uf = "AN";
    }
    FPURL.clear();
    // The lookup also receives FPServico and FPSoapAction, whose values DefinirServicoEAction
    // keeps from version 4.00 on.
    FPNFeOwner.TZURoDFe::LerServicoDeParams(modelo, uf, FTpAmb, TLayOutToServiceName(FPLayout), versao, FPURL,
                                            FPServico, FPSoapAction);
    FPVersaoServico = FloatToTextWithSeparator(versao, '.', "0.00");
}

void TNFeEnvEvento::DefinirServicoEAction()
{
    // Below 4.00 the names are fixed and replace whatever the lookup gave. From 4.00 on, names
    // already present win and only empty ones are filled, the action after the service because it
    // is built from it.
    if (FPConfiguracoesNFe.Geral().VersaoDF() < TfisVersaoDF::ve400) {
        FPServico = ServiceNamespacePrefix() + "RecepcaoEvento";
        FPSoapAction = FPServico;
        return;
    }
    if (FPServico.empty())
        FPServico = ServiceNamespacePrefix() + "NFeRecepcaoEvento4";
    if (FPSoapAction.empty())
        FPSoapAction = FPServico + "/nfeRecepcaoEvento";
}

void TNFeEnvEvento::DefinirDadosMsg()
{
    evento::TEventoNFe lote;
    lote.idLote = idLote;
    // Ends as the schema of the last event that has one: teCCe followed by a type without schema
    // leaves schEnvCCe. It stays schErro only if no event has one.
    TSchemaNFe schemaLote = TSchemaNFe::schErro;
    for (int i = 0; i < FEvento.Evento().Count(); ++i) {
        const TInfEvento& de = FEvento.Evento().GetItem(i)->InfEvento;
        CopiarEvento(de, lote.Evento().New()->InfEvento, FTpAmb);
        const TSchemaNFe s = SchemaDoTipo(de.tpEvento);
        if (s != TSchemaNFe::schErro)
            schemaLote = s;
    }
    lote.Versao = FPVersaoServico;
    ApplyWriterOptions(lote.Gerador.Opcoes);
    // Has to follow ApplyWriterOptions, which sets the options from the configuration and would
    // undo the change.
    if (schemaLote == TSchemaNFe::schAtorInteressadoNFe)
        lote.Gerador.Opcoes.RetirarAcentos = false;
    lote.GerarXML();
    const std::string gerado = lote.Gerador.ArquivoFormatoXML;

    // Each evento is signed on its own; the signed pieces carry no XML
    // declaration, so the message stays one well-formed document inside the
    // SOAP body.
    std::string cabeca;
    const std::vector<std::string> pecas = PecasDeEvento(gerado, cabeca);
    std::string assinado;
    for (const std::string& peca : pecas) {
        // SignMessage leaves its result in FPDadosMsg, so each signed piece is collected before
        // the next call replaces it.
        SignMessage(peca, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
        assinado += RemoveXmlDeclaration(FPDadosMsg, true);
    }
    // Head and closing tag come from outside the pieces, so the signed parts are joined unchanged.
    FPDadosMsg = cabeca + assinado + "</envEvento>";

    // The message against its schema.
    FPMsg.clear();
    std::string erro;
    bool ok = false;
    try {
        // A false result and an exception from Validar end in the same error below; only the text
        // in erro differs.
        ok = FPNFeOwner.SSL().Validar(
            FPDadosMsg,
            FPNFeOwner.GerarNomeArqSchema(FPLayout, FPNFeOwner.ParseSchemaVersion(FPVersaoServico)), erro);
    } catch (const std::exception& E) {
        erro = E.what();
    }
    // A batch without any known schema is refused even when the message itself validates, and an
    // empty erro then gets a text of its own.
    if (!ok || schemaLote == TSchemaNFe::schErro) {
        if (erro.empty() && schemaLote == TSchemaNFe::schErro)
            erro = "Schema do Evento não foi definido";
        throw EZURoNFeException("Falha na validação da Mensagem do Evento: " + erro);
    }

    // Each event's details against the schema of its own type, so a batch of
    // mixed types passes.
    for (size_t i = 0; i < pecas.size() && static_cast<int>(i) < lote.Evento().Count(); ++i) {
        const TSchemaNFe s = SchemaDoTipo(lote.Evento().GetItem(static_cast<int>(i))->InfEvento.tpEvento);
        if (s == TSchemaNFe::schErro)
            continue;
        // Only the content of detEvento is extracted, so the element is rebuilt with its version
        // and namespace to stand as a document by itself. The details are read from the unsigned
        // pieces.
        const std::string det = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" + kNFeNamespace +
                                "\">" + ExtractXmlTagContent(pecas[i], "detEvento") + "</detEvento>";
        erro.clear();
        ok = false;
        try {
            ok = FPNFeOwner.SSL().Validar(
                det, FPNFeOwner.GerarNomeArqSchemaEvento(s, FPNFeOwner.ParseSchemaVersion(FPVersaoServico)),
                erro);
        } catch (const std::exception& E) {
            erro = E.what();
        }
        if (!ok)
            throw EZURoNFeException("Falha na validação dos dados do Evento: " + erro);
    }

    // CopiarEvento does not carry the id, so the batch's ids are handed back here; TratarResposta
    // builds the file names from them. If a check above throws, the caller's ids stay as they
    // were.
    for (int i = 0; i < lote.Evento().Count() && i < FEvento.Evento().Count(); ++i)
        FEvento.Evento().GetItem(i)->InfEvento.id = lote.Evento().GetItem(i)->InfEvento.id;
}

void TNFeEnvEvento::SetIntegratorParams()
{
    TNFeWebService::SetIntegratorParams();
    IDFeIntegradorWS* integ = Integrador();
    // Without an integrator just the base class's part applies.
    if (!integ)
        return;
    // The document's data is added for a cancellation only, and both the event and the document
    // are the first of their lists. FNotas may be null, so it is tested before Count.
    if (FEvento.Evento().Count() > 0 &&
        FEvento.Evento().GetItem(0)->InfEvento.tpEvento == T::teCancelamento && FNotas &&
        FNotas->Count() > 0) {
        const TNFe& nfe = FNotas->Items(0).NFe;
        integ->SetParametro("versaoDados", FloatToTextWithSeparator(nfe.infNFe.Versao(), '.', "0.00"));
        integ->SetParametro("NumeroNFCe", KeepDigits(nfe.infNFe.ID));
        integ->SetParametro("DataHoraNFCeGerado", FormatDateTimeDMY(nfe.Ide.dEmi, "YYYYMMDDhhnnss"));
        integ->SetParametro("ValorNFCe", nfe.Total.ICMSTot.vNF.FormatPlain(2));
    }
    integ->SetNomeMetodo("RecepcaoEvento",
                         FPConfiguracoesNFe.WebServices().Ambiente() == TfisTipoAmbiente::taHomologacao);
}

bool TNFeEnvEvento::TratarResposta()
{
    FEvento.idLote = idLote;
    FPRetWS =
        ExtractFirstXmlTagContent({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"},
                                  FPRetornoWS, false, true, true);
    CheckResponse();
    evento::TRetEventoNFe& ret = *FEventoRetorno;
    ret.Leitor.SetArquivo(TextoDaResposta(FPRetWS));
    ret.LerXml();

    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FPMsg = FxMotivo;
    FTpAmb = ret.tpAmb;
    // With any other batch status no event is touched; the reason is in FPMsg and FxMotivo.
    if (FcStat != 128)
        return false;

    const std::string V = FPNFeOwner.LerVersaoDeParams(TLayOut::LayNFeEvento);
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    const T tipoPrimeiro = FEvento.Evento().GetItem(0)->InfEvento.tpEvento;

    for (int i = 0; i < FEvento.Evento().Count(); ++i) {
        evento::TInfEventoCollectionItem& ev = *FEvento.Evento().GetItem(i);
        // By key, type and sequence; by position when none has all three, so
        // two events of one key each get their own answer. An answer about another
        // key never belongs to the event; one that names no key is taken by position
        // only to tell a rejection.
        const std::string chave = KeepDigits(ev.InfEvento.chNFe);
        // Stays -1 while no answer fits. Sequence matters as much as key and type: two corrections
        // of one document, with sequences 1 and 2, differ in nothing else.
        int j = -1;
        for (int k = 0; k < ret.retEvento.Count(); ++k) {
            const evento::TRetInfEvento& r = ret.retEvento.GetItem(k)->RetInfEvento;
            if (KeepDigits(r.chNFe) == chave && r.tpEvento == ev.InfEvento.tpEvento &&
                r.nSeqEvento == ev.InfEvento.nSeqEvento) {
                j = k;
                break;
            }
        }
        if (j < 0 && i < ret.retEvento.Count()) {
            const evento::TRetInfEvento& r = ret.retEvento.GetItem(i)->RetInfEvento;
            const std::string daResposta = KeepDigits(r.chNFe);
            // The statuses that count as registered. An answer without a key and with cStat 135 is
            // not taken by position, since it would mark the event as registered without proof
            // that it is the one meant.
            const bool registro = r.cStat == 135 || r.cStat == 136 || r.cStat == 155;
            if (daResposta == chave || (daResposta.empty() && !registro))
                j = i;
        }
        // An event without an answer keeps the RetInfEvento it had before the call.
        if (j < 0)
            continue;
        evento::TRetInfEvento& resp = ret.retEvento.GetItem(j)->RetInfEvento;
        // Status and reason are copied for rejected events too, so the caller can read why each
        // one failed; the document below is built for registered ones only.
        evento::TRetInfEvento& dest = ev.RetInfEvento;
        dest.tpAmb = resp.tpAmb;
        dest.nProt = resp.nProt;
        dest.dhRegEvento = resp.dhRegEvento;
        dest.cStat = resp.cStat;
        dest.xMotivo = resp.xMotivo;

        if (resp.cStat != 135 && resp.cStat != 136 && resp.cStat != 155)
            continue;
        const std::string& ns = kNFeNamespace;
        // The sent parts are picked by the event's position and the answer by the position of its
        // match, both counted from 1. If the first event matched the second answer, i = 0 and j =
        // 1 take the first infEvento sent and the second one returned. Using i for both would join
        // an event with another's protocol.
        const std::string texto =
            "<procEventoNFe versao=\"" + V + "\" xmlns=\"" + ns + "\"><evento versao=\"" + V + "\">" +
            ElementoN(FPDadosMsg, "infEvento", i + 1) + "<Signature xmlns=\"" + kDSigNamespace + "\">" +
            ElementoN(FPDadosMsg, "SignedInfo", i + 1) + ElementoN(FPDadosMsg, "SignatureValue", i + 1) +
            ElementoN(FPDadosMsg, "KeyInfo", i + 1) + "</Signature></evento><retEvento versao=\"" + V +
            "\">" + ElementoN(FPRetWS, "infEvento", j + 1) + "</retEvento></procEventoNFe>";
        if (arquivos.Salvar()) {
            const std::string nome = KeepDigits(ev.InfEvento.id) + "-procEventoNFe.xml";
            const std::string pasta = WithTrailingBackslash(
                arquivos.GetPathEvento(tipoPrimeiro, ev.InfEvento.CNPJ, ev.InfEvento.detEvento.IE, 0));
            FPDFeOwner.Gravar(nome, texto, pasta, true);
            // Path and name go to both the answer and the caller's event, and stay unset by this
            // call when saving is off.
            resp.NomeArquivo = pasta + nome;
            dest.NomeArquivo = pasta + nome;
        }
        // The XML is kept in memory whether or not a file was written.
        resp.XML = ConvertXmlToUTF8(texto);
        dest.XML = resp.XML;
    }
    // True means the batch was processed, not that each event was accepted; callers have to look
    // at the cStat of each RetInfEvento.
    return true;
}

std::string TNFeEnvEvento::BuildLogText()
{
    const evento::TRetEventoNFe& r = *FEventoRetorno;
    std::string t = "Versão Layout: " + r.versao + " \r\nAmbiente: " + TfisTipoAmbienteToCode(r.tpAmb) +
                    " \r\nVersão Aplicativo: " + r.verAplic +
                    " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
                    " \r\n";
    // Only the first answer's registration time is logged, and a time of 0 leaves the field blank.
    if (r.retEvento.Count() > 0) {
        const TDateTime d = r.retEvento.GetItem(0)->RetInfEvento.dhRegEvento;
        t += "Recebimento: " + (d == 0 ? std::string() : FormatDateTimeDMY(d)) + " \r\n";
    }
    return t;
}

std::string TNFeEnvEvento::FileStamp()
{
    // The stamp is the batch number, so two batches sent with the same idLote share it.
    return std::to_string(idLote);
}

} // namespace nfe
