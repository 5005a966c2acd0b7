#include "AcertoPendenciasNFCe.h"

#include "AvisoDevolucoes.h"

#include <exception>
#include <set>
#include <string>

#include <QSqlQuery>

#include "AppFuncoes.h"
#include "EmissorNFCe.h"
#include "ContextoPrincipal.h"
#include "PersistenciaSql.h"
#include "RegistroCancelamento.h"
#include "Sequencias.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoDFeSSL.h"
#include "ZURoDates.h"
#include "ZURoNFe.h"
#include "fisEventoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeConsStatServ.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeInutilizacao.h"
#include "nfeWebServices.h"

namespace
{

using P = TPendenciasNFCe;

QString Q(const std::string& texto)
{
    return QString::fromStdString(texto);
}

bool EventoRegistrado(int cStat)
{
    return cStat == 135 || cStat == 136 || cStat == 155;
}

// The version of the checkout the events name as their application.
const char* const kVerAplic = "1.0.0.2";

// The component's document list and event batch emptied whatever ends the run.
struct TLimpar {
    nfe::TZURoNFe& nfe;
    ~TLimpar()
    {
        nfe.NotasFiscais().Clear();
        nfe.EventoNFe().Evento().Clear();
    }
};

} // namespace

struct TAcertoPendenciasNFCe::TVenda {
    bool Existe = false;
    QString Status;
    QString Chave;
    QString Situacao; // NFE_SITUACAOSEFAZ: the last answer kept for its document
};

TAcertoPendenciasNFCe::TAcertoPendenciasNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente)
    : FContexto(contexto), FComponente(componente), FPendencias(contexto)
{
}

TAcertoPendenciasNFCe::TVenda TAcertoPendenciasNFCe::LerVenda(int codigo) const
{
    TVenda v;
    if (codigo <= 0)
        return v;
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(q,
                           QStringLiteral("SELECT STATUS, NFE_CHAVEACESSO, NFE_SITUACAOSEFAZ FROM VENDAS "
                                          "WHERE CODIGO=:CODIGO"),
                           "ler a venda da pendência");
    q.bindValue(QStringLiteral(":CODIGO"), codigo);
    persistencia::executar(q, "ler a venda da pendência");
    if (q.next()) {
        v.Existe = true;
        v.Status = persistencia::texto(q.value(0)).trimmed();
        v.Chave = persistencia::texto(q.value(1)).trimmed();
        v.Situacao = persistencia::texto(q.value(2)).trimmed();
    }
    q.clear();
    return v;
}

bool TAcertoPendenciasNFCe::AutoridadeResponde()
{
    try {
        FComponente.SSL().CarregarCertificado();
        nfe::TNFeStatusServico& status = FComponente.WebServices().StatusServico();
        status.Executar();
        return status.cStat() == 107;
    } catch (const std::exception&) {
        return false;
    }
}

TResumoAcertoNFCe TAcertoPendenciasNFCe::AcertarPendencias()
{
    const TLimpar limpar{FComponente};
    TResumoAcertoNFCe resumo;
    const std::vector<TPendenciaNFCe> pendentes = FPendencias.Lista(true);
    std::set<int> ids;
    // Oldest first: the order the keys were left behind.
    for (auto it = pendentes.rbegin(); it != pendentes.rend(); ++it) {
        ids.insert(it->Id);
        if (!Acertar(*it, resumo.Falha)) {
            resumo.SemResposta = true;
            break;
        }
    }
    resumo.Avisos = FAvisos;
    for (const TPendenciaNFCe& p : FPendencias.Lista())
        if (p.Pendente())
            ++resumo.Pendentes;
        else if (ids.count(p.Id))
            ++resumo.Acertadas;
    return resumo;
}

bool TAcertoPendenciasNFCe::Acertar(const TPendenciaNFCe& p, QString& falha)
{
    if (p.Chave.isEmpty())
        return Inutilizar(p, falha);
    if (p.Motivo == QLatin1String(P::MotivoCancelamento) ||
        p.Motivo == QLatin1String(P::MotivoCancelamentoEnviado))
        return AcertarCancelamento(p, falha);

    const TVenda venda = LerVenda(p.Venda);
    if (venda.Existe && venda.Chave == p.Chave) {
        // The sale never took another key: it decides the fate of this one.
        if (venda.Status == QLatin1String("S"))
            FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoMantida),
                                 QStringLiteral("A NFC-e continua sendo o documento da venda."), {});
        else
            FPendencias.Anotar(p.Id, QStringLiteral("A venda ainda usa esta NFC-e."));
        return true;
    }

    nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    try {
        FComponente.SSL().CarregarCertificado();
        FComponente.Consultar(p.Chave.toStdString());
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
        return false;
    }
    const int cStat = consulta.cStat();
    const QString resposta = StatusMotivo(cStat, consulta.XMotivo());
    if (cStat == 0) {
        falha = resposta;
        return false;
    }
    if (cStat == 217)
        return Inutilizar(p, falha);
    if (StatusDenegada(cStat)) {
        FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoDenegada), resposta,
                             Q(consulta.Protocolo()));
        return true;
    }
    if (StatusCancelada(cStat)) {
        const QString protocolo = ProtocoloCancelamentoConsultado(p.Chave, TipoCancelamento(p));
        if (!protocolo.isEmpty())
            FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoCancelada), resposta, protocolo);
        else
            FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoJaCancelada), resposta, {});
        return true;
    }
    if (!StatusAutorizada(cStat)) {
        FPendencias.Anotar(p.Id, resposta);
        return true;
    }
    return CancelarPorSubstituicao(p, Q(consulta.Protocolo()), falha);
}

bool TAcertoPendenciasNFCe::AcertarCancelamento(const TPendenciaNFCe& p, QString& falha)
{
    FAguardando.erase(p.Id);
    TRegistroFiscal registro(FContexto.ConexaoPrincipal(), p.Venda);
    const TSituacaoFiscal s = registro.Ler();
    if (s.Estado() == TEstadoFiscalVenda::Cancelada) {
        // Recorded by another terminal, or by this one before its entry was written settled.
        FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoCancelada),
                             QStringLiteral("A venda já está cancelada."), {});
        return true;
    }
    const TLimpar limpar{FComponente};
    const TCancelamentoConsultado consulta =
        ConsultarCancelamento(FComponente, p.Chave, FContexto.Agora().date());
    if (!consulta.Respondeu) {
        falha = consulta.Falha;
        return false;
    }
    if (consulta.Cancelada)
        return RegistrarCancelamento(p, consulta.Cancelamento, consulta.Resposta);
    if (!StatusAutorizada(consulta.cStat)) {
        FPendencias.Anotar(p.Id, consulta.Resposta);
        return true;
    }
    if (p.Motivo == QLatin1String(P::MotivoCancelamentoEnviado)) {
        // One query cannot tell a request never processed from one the authority still holds:
        // while it may still process it, the entry waits, and nothing is sent on the cashier's
        // behalf (a second request would cross the first).
        if (FContexto.Agora() < FimDaEsperaCancelamentoEnviado(p)) {
            const QString ate = TextoFimDaEsperaCancelamentoEnviado(p);
            FAguardando.insert(p.Id);
            const QString nota =
                QStringLiteral("Cancelamento não confirmado: a SEFAZ ainda não o registrou (%1), mas pode "
                               "registrá-lo até %2; até lá a NFC-e continua autorizada e a venda continua "
                               "concluída.")
                    .arg(consulta.Resposta, ate);
            // Told once (the note as the column keeps it): "Pendências" lists the note, and the
            // start-up counts what waits.
            if (nota.left(P::LarguraResultado).trimmed() != p.Resultado && FPendencias.Anotar(p.Id, nota))
                FAvisos << QStringLiteral(
                               "O cancelamento da NFC-e %1 (venda %2), enviado sem resposta, ainda não foi "
                               "registrado pela SEFAZ (%3), mas ela ainda pode registrá-lo: o cancelamento "
                               "não está confirmado, a NFC-e continua autorizada e a venda continua "
                               "concluída.\nA SEFAZ será consultada de novo ao iniciar o caixa (ou em "
                               "\"Notas Emitidas\", \"Pendências\"): se ela tiver registrado o "
                               "cancelamento, a venda será cancelada então; se não o registrar até %4, a "
                               "venda continua concluída e pode ser cancelada de novo.")
                               .arg(p.Numero)
                               .arg(p.Venda)
                               .arg(consulta.Resposta, ate);
            return true;
        }
        // The wait is over and the authority does not hold it: the sale stays as it was.
        if (FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoMantida), consulta.Resposta, {}))
            FAvisos << QStringLiteral("O cancelamento da NFC-e %1 (venda %2), enviado sem resposta, não foi "
                                      "registrado pela SEFAZ (%3): a NFC-e continua autorizada e a venda "
                                      "continua concluída. Se for o caso, cancele-a de novo em \"Notas "
                                      "Emitidas\".")
                           .arg(p.Numero)
                           .arg(p.Venda)
                           .arg(consulta.Resposta);
        return true;
    }
    // The request never reached the authority: the cashier's cancellation is sent now.
    return EnviarCancelamento(p, consulta.ProtocoloAutorizacao, {}, falha);
}

devolucaocaixa::TDevolucaoCancelamento TAcertoPendenciasNFCe::DevolucaoDaVenda(int venda) const
{
    const auto d = FDevolucoes.find(venda);
    return d == FDevolucoes.end() ? devolucaocaixa::TDevolucaoCancelamento{} : d->second;
}

bool TAcertoPendenciasNFCe::AguardaCancelamentoEnviado(int id) const
{
    return FAguardando.count(id) > 0;
}

QDateTime TAcertoPendenciasNFCe::FimDaEsperaCancelamentoEnviado(const TPendenciaNFCe& p)
{
    return p.Data.addSecs(EsperaCancelamentoEnviado);
}

QString TAcertoPendenciasNFCe::TextoFimDaEsperaCancelamentoEnviado(const TPendenciaNFCe& p)
{
    return FimDaEsperaCancelamentoEnviado(p).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

bool TAcertoPendenciasNFCe::RegistrarCancelamento(const TPendenciaNFCe& p,
                                                  const TCancelamentoFiscal& cancelamento,
                                                  const QString& resposta)
{
    devolucaocaixa::TDevolucaoCancelamento devolucao;
    try {
        devolucao = RegistrarCancelamentoVenda(FContexto, p.Venda, cancelamento);
    } catch (const std::exception& e) {
        // The next run records it: the authority keeps the cancellation.
        FPendencias.Anotar(p.Id, QStringLiteral("%1; a venda não pôde ser gravada cancelada: %2")
                                     .arg(resposta, QString::fromUtf8(e.what())));
        return true;
    }
    FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoCancelada), resposta, cancelamento.Protocolo);
    FDevolucoes[p.Venda] = devolucao;
    QStringList aviso{
        QStringLiteral("O cancelamento da NFC-e %1 (venda %2), que estava pendente, foi registrado "
                       "pela SEFAZ (protocolo %3): a venda está cancelada e os itens voltaram ao "
                       "estoque.")
            .arg(p.Numero)
            .arg(p.Venda)
            .arg(cancelamento.Protocolo)};
    // What goes back now, on which line, and from which till's drawer (which may not be this one).
    aviso << AvisoDevolucaoAcertada(FContexto, devolucao);
    FAvisos << aviso.join(QLatin1Char('\n'));
    return true;
}

TfisTpEvento TAcertoPendenciasNFCe::TipoCancelamento(const TPendenciaNFCe& p)
{
    // A key a sale gave up for a contingency document is cancelled by substitution; one it gave
    // up because it will never be its document (refused, voided, cancelled), or the key of a
    // sale being cancelled, by a cancellation.
    return p.Motivo == QLatin1String(P::MotivoContingencia) ? TfisTpEvento::teCancSubst
                                                            : TfisTpEvento::teCancelamento;
}

bool TAcertoPendenciasNFCe::CancelarPorSubstituicao(const TPendenciaNFCe& p, const QString& nProt,
                                                    QString& falha)
{
    if (TipoCancelamento(p) == TfisTpEvento::teCancelamento)
        return EnviarCancelamento(p, nProt, {}, falha);
    // The first key's answer, before the substitute's query takes its place.
    TRespostaDocumento primeira;
    {
        nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
        primeira.Chave = p.Chave;
        primeira.Arquivo = p.Arquivo;
        primeira.Recibo = nProt;
        primeira.CodigoStatus = consulta.cStat();
        primeira.Situacao = Q(consulta.XMotivo());
        primeira.Transmitido = true;
    }
    // The document the sale holds now replaces the key (it may have been made again since the
    // entry learnt one); the entry's own when the row holds none.
    QString substituta = p.ChaveSubstituta;
    const TVenda venda = LerVenda(p.Venda);
    if (venda.Chave.size() == 44 && venda.Chave != p.Chave && venda.Chave != substituta) {
        substituta = venda.Chave;
        FPendencias.GravarChaveSubstituta(p.Id, substituta);
    }
    if (substituta.isEmpty()) {
        FPendencias.Anotar(
            p.Id, QStringLiteral("NFC-e autorizada; a NFC-e que a substitui ainda não é conhecida."));
        return true;
    }

    // The authority refuses the event until it holds the replacing document: asked first.
    nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    try {
        FComponente.SSL().CarregarCertificado();
        FComponente.Consultar(substituta.toStdString());
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
        return false;
    }
    if (consulta.cStat() == 0) {
        falha = StatusMotivo(consulta.cStat(), consulta.XMotivo());
        return false;
    }
    if (StatusDenegada(consulta.cStat()) || StatusCancelada(consulta.cStat()))
        return AcertarPelaPrimeira(p, primeira, substituta,
                                   StatusMotivo(consulta.cStat(), consulta.XMotivo()), falha);
    if (!StatusAutorizada(consulta.cStat())) {
        // The authority never took it: the refusal of its last resend, kept on the row, says why.
        QString resposta = StatusMotivo(consulta.cStat(), consulta.XMotivo());
        if (consulta.cStat() == 217 && venda.Chave == substituta && !venda.Situacao.isEmpty() &&
            venda.Situacao != QLatin1String(kSemRespostaSefaz))
            resposta = venda.Situacao;
        FPendencias.Anotar(p.Id, QStringLiteral("NFC-e autorizada; a NFC-e %1 que a substitui ainda não foi "
                                                "autorizada (%2): reenvie-a em \"Notas Emitidas\".")
                                     .arg(substituta, resposta));
        return true;
    }

    return EnviarCancelamento(p, nProt, substituta, falha);
}

bool TAcertoPendenciasNFCe::AcertarPelaPrimeira(const TPendenciaNFCe& p, const TRespostaDocumento& primeira,
                                                const QString& substituta, const QString& respostaSubstituta,
                                                QString& falha)
{
    // The substitute ended denied or cancelled: what is left settles the entry. A sale concluded
    // on the denied substitute keeps the first key, authorised, as its document; otherwise (the
    // sale cancelled) the first key is cancelled.
    if (p.Venda > 0) {
        TRegistroFiscal registro(FContexto.ConexaoPrincipal(), p.Venda);
        const TSituacaoFiscal s = registro.Ler();
        if (s.VendaConcluida() && s.EstadoDocumento() == TEstadoFiscalVenda::Denegado &&
            s.Chave() == substituta) {
            // The row names the authorised document, as every authorised row does: the signed
            // first key joined with its protocol, written before the row takes it back.
            TRespostaDocumento autorizada = primeira;
            if (!CarregarArquivoNFCe(FComponente, p.Arquivo)) {
                FPendencias.Anotar(p.Id,
                                   QStringLiteral("A NFC-e %1 que a substituía foi denegada, mas o arquivo "
                                                  "desta NFC-e não foi encontrado: \"%2\".")
                                       .arg(substituta, p.Arquivo));
                return true;
            }
            try {
                if (!GravarAutorizacaoNFCe(FComponente, p.Arquivo, p.Chave, autorizada)) {
                    const nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
                    FPendencias.Anotar(
                        p.Id, QStringLiteral("A NFC-e %1 que a substituía foi denegada, mas a "
                                             "consulta desta NFC-e não a deu autorizada: %2")
                                  .arg(substituta, StatusMotivo(consulta.cStat(), consulta.XMotivo())));
                    return true;
                }
            } catch (const std::exception& e) {
                // The next run does it (the file is written before the row names it).
                falha = QString::fromUtf8(e.what());
                return false;
            }
            FComponente.NotasFiscais().Clear();
            registro.Retomar(s, p.Numero, autorizada);
            FPendencias.Resolver(
                p.Id, QString::fromLatin1(P::SituacaoMantida),
                QStringLiteral("A NFC-e %1 que a substituía foi denegada: esta NFC-e voltou a "
                               "ser o documento da venda.")
                    .arg(substituta),
                autorizada.Recibo);
            FAvisos << QStringLiteral("A NFC-e %1 (chave %2), que substituía a NFC-e %3 na venda %4, foi "
                                      "denegada: %5.\nA NFC-e %3 (chave %6), autorizada, voltou a ser o "
                                      "documento da venda: imprima o DANFCe dela para o cliente em \"Notas "
                                      "Emitidas\" (\"Reimprimir Venda...\").")
                           .arg(s.Numero())
                           .arg(substituta)
                           .arg(p.Numero)
                           .arg(p.Venda)
                           .arg(respostaSubstituta, p.Chave);
            return true;
        }
    }
    return EnviarCancelamento(p, primeira.Recibo, {}, falha);
}

bool TAcertoPendenciasNFCe::EnviarCancelamento(const TPendenciaNFCe& p, const QString& nProt,
                                               const QString& substituta, QString& falha)
{
    const bool substituicao = !substituta.isEmpty();
    // The cashier's cancellation of the sale: what settles it is the sale recorded cancelled.
    const bool cancelamentoDaVenda = p.Motivo == QLatin1String(P::MotivoCancelamento);
    const TfisTpEvento tipo = substituicao ? TfisTpEvento::teCancSubst : TfisTpEvento::teCancelamento;
    const QDateTime agora = FContexto.Agora();
    const std::int64_t lote = NumeroLoteEvento(agora);
    FComponente.NotasFiscais().Clear();
    nfe::evento::TEventoNFe& eventos = FComponente.EventoNFe();
    eventos.Evento().Clear();
    eventos.idLote = lote;
    nfe::evento::TInfEvento& ev = eventos.Evento().New()->InfEvento;
    ev.CNPJ = SomenteNumeros(FContexto.Configuracao.CNPJ).toStdString();
    ev.chNFe = p.Chave.toStdString();
    ev.dhEvento = ParaTDateTime(agora);
    ev.tpEvento = tipo;
    ev.nSeqEvento = 1;
    ev.detEvento.nProt = nProt.toStdString();
    if (substituicao) {
        ev.detEvento.cOrgaoAutor = p.Chave.left(2).toInt();
        ev.detEvento.tpAutor = TfisTipoAutor::taEmpresaEmitente;
        ev.detEvento.verAplic = kVerAplic;
        ev.detEvento.xJust = JustificativaSubstituicao;
        ev.detEvento.chNFeRef = substituta.toStdString();
    } else if (cancelamentoDaVenda) {
        ev.detEvento.xJust = p.Justificativa.isEmpty() ? std::string(JustificativaCancelamento)
                                                       : p.Justificativa.toStdString();
    } else {
        ev.detEvento.xJust = JustificativaCancelamento;
    }

    nfe::TNFeEnvEvento& envio = FComponente.WebServices().EnvEvento();
    try {
        FComponente.SSL().CarregarCertificado();
        FComponente.EnviarEvento(lote);
    } catch (const std::exception& e) {
        if (envio.cStat() == 0) {
            falha = QString::fromUtf8(e.what());
            return false;
        }
        // The batch was refused: its reason stays on the entry.
        FPendencias.Anotar(p.Id, StatusMotivo(envio.cStat(), envio.xMotivo()));
        return true;
    }
    nfe::evento::TRetEventoNFe& retorno = envio.EventoRetorno();
    if (retorno.retEvento.Count() == 0) {
        FPendencias.Anotar(p.Id, StatusMotivo(envio.cStat(), envio.xMotivo()));
        return true;
    }
    const nfe::evento::TRetInfEvento& r = retorno.retEvento.GetItem(0)->RetInfEvento;
    const QString resposta = StatusMotivo(r.cStat, r.xMotivo);
    if (cancelamentoDaVenda && EventoRegistrado(r.cStat))
        return RegistrarCancelamento(p, {agora.date(), Q(r.xMotivo), r.cStat, Q(r.nProt)}, resposta);
    if (cancelamentoDaVenda && r.cStat == 573) {
        // Registered by a request whose answer was lost: the query shows it.
        const TCancelamentoConsultado consulta = ConsultarCancelamento(FComponente, p.Chave, agora.date());
        if (!consulta.Respondeu) {
            falha = consulta.Falha;
            return false;
        }
        if (consulta.Cancelada)
            return RegistrarCancelamento(p, consulta.Cancelamento, consulta.Resposta);
    }
    if (cancelamentoDaVenda && r.cStat != 573) {
        // Refused: the NFC-e stays the sale's document, and the cashier is told.
        FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoMantida), resposta, {});
        FAvisos << QStringLiteral(
                       "O cancelamento da NFC-e %1 (venda %2), que estava pendente, foi recusado pela "
                       "SEFAZ: %3.\nA NFC-e continua autorizada e a venda continua concluída.")
                       .arg(p.Numero)
                       .arg(p.Venda)
                       .arg(resposta);
        return true;
    }
    if (EventoRegistrado(r.cStat)) {
        FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoCancelada), resposta, Q(r.nProt));
        return true;
    }
    if (r.cStat == 573) {
        // Registered by an earlier run whose answer was lost: the query shows it.
        try {
            FComponente.SSL().CarregarCertificado();
            FComponente.Consultar(p.Chave.toStdString());
        } catch (const std::exception& e) {
            falha = QString::fromUtf8(e.what());
            return false;
        }
        const QString protocolo = ProtocoloCancelamentoConsultado(p.Chave, tipo);
        if (!protocolo.isEmpty()) {
            FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoCancelada), resposta, protocolo);
            return true;
        }
    }
    if (r.cStat == 501)
        // Past the cancellation's deadline: nothing this checkout may send settles it.
        FPendencias.Anotar(p.Id, resposta + QStringLiteral(": a NFC-e continua autorizada e o prazo de "
                                                           "cancelamento terminou; a loja deve regularizá-la "
                                                           "junto à SEFAZ."));
    else
        FPendencias.Anotar(p.Id, resposta);
    return true;
}

QString TAcertoPendenciasNFCe::ProtocoloCancelamentoConsultado(const QString& chave, TfisTpEvento tipo)
{
    nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    for (int i = 0; i < consulta.procEventoNFe().Count(); ++i) {
        const nfe::evento::TRetEventoNFe& proc = consulta.procEventoNFe().GetItem(i)->RetEventoNFe;
        for (int j = 0; j < proc.retEvento.Count(); ++j) {
            const nfe::evento::TRetInfEvento& r = proc.retEvento.GetItem(j)->RetInfEvento;
            if (r.tpEvento == tipo && EventoRegistrado(r.cStat) && (r.chNFe.empty() || Q(r.chNFe) == chave))
                return Q(r.nProt);
        }
    }
    return {};
}

bool TAcertoPendenciasNFCe::Inutilizar(const TPendenciaNFCe& p, QString& falha)
{
    // A number a keyed sale took after all (a sequence set back) is never voided.
    if (FPendencias.NumeroDeVendaComChave(p.Numero)) {
        FPendencias.Resolver(p.Id, QString::fromLatin1(P::SituacaoMantida),
                             QStringLiteral("O número %1 é de uma venda com NFC-e.").arg(p.Numero), {});
        return true;
    }

    nfe::TNFeInutilizacao& inutilizacao = FComponente.WebServices().Inutilizacao();
    // Set only once the request is made: a refusal before it leaves an earlier request's status.
    inutilizacao.ID.clear();
    try {
        FComponente.SSL().CarregarCertificado();
        FComponente.WebServices().Inutiliza(SomenteNumeros(FContexto.Configuracao.CNPJ).toStdString(),
                                            JustificativaInutilizacao, p.Ano, p.Modelo, p.Serie, p.Numero,
                                            p.Numero);
    } catch (const std::exception& e) {
        if (inutilizacao.ID.empty() || inutilizacao.cStat() == 0) {
            falha = QString::fromUtf8(e.what());
            return false;
        }
    }
    const int cStat = inutilizacao.cStat();
    const QString resposta = StatusMotivo(cStat, inutilizacao.xMotivo());
    if (cStat == 102) {
        FPendencias.ResolverInutilizada(p, resposta, Q(inutilizacao.Protocolo));
        return true;
    }
    if (cStat != 563) {
        FPendencias.Anotar(p.Id, resposta);
        return true;
    }
    nfe::TinutNFe guardada;
    if (inutilizacao.InutilizacaoGuardada(guardada)) {
        // Voided by an earlier settling whose answer was lost before it was recorded: the entry
        // takes the stored voiding's answer and protocol.
        FPendencias.ResolverInutilizada(p,
                                        StatusMotivo(guardada.RetInutNFe.cStat, guardada.RetInutNFe.xMotivo),
                                        Q(guardada.RetInutNFe.nProt));
        return true;
    }
    // The number recorded voided with its protocol (by the voiding window), its proof gone: voided,
    // as recorded. Otherwise the authority voided it and its answer never arrived here.
    const QString registrado = TSequencias(FContexto.ConexaoTerminal())
                                   .ProtocoloInutilizacaoNFCe(p.Serie, p.Ano, p.Numero, p.Numero);
    FPendencias.ResolverInutilizada(
        p, registrado.isEmpty() ? TSequencias::ResultadoSemProtocolo(resposta) : resposta, registrado);
    return true;
}

TResumoAcertoNFCe AcertarPendenciasNFCe(TContextoPrincipal& contexto, bool verificarServico)
{
    TPendenciasNFCe pendencias(contexto);
    auto* servicos = dynamic_cast<TServicosFiscais*>(contexto.ServicosFiscais.get());
    nfe::TZURoNFe* componente = servicos ? servicos->NFe() : nullptr;
    if (!contexto.FTipoVendaFiscal || contexto.FNaturezaFiscal != QLatin1String("NFCE") || !componente) {
        TResumoAcertoNFCe resumo;
        resumo.Pendentes = pendencias.QuantidadePendentes();
        return resumo;
    }
    pendencias.ProcurarNumerosSemRegistro();
    if (pendencias.QuantidadePendentes() == 0)
        return {};
    servicos->PrepararNFCe();
    TAcertoPendenciasNFCe acerto(contexto, *componente);
    if (verificarServico && !acerto.AutoridadeResponde()) {
        TResumoAcertoNFCe resumo;
        resumo.Pendentes = pendencias.QuantidadePendentes();
        resumo.SemResposta = true;
        return resumo;
    }
    return acerto.AcertarPendencias();
}
