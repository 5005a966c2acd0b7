/*
 * Settles sale cancellations sent to the SAT whose outcome was not recorded. A row in
 * SAT_CANCELAMENTOS ties the sale to the device session its command used, and that session number
 * is what the device is asked about later. AcertarCancelamentosSAT takes the rows of this
 * terminal's sales, queries each one through ConsultarSessaoCancelamentoSAT, and then records the
 * cancellation, drops the row or leaves it waiting. The order matters: the row is written before
 * the device is called and removed after the result is in the database, so an interruption at
 * either point leaves something to resume from.
 */
#include "CancelamentosSAT.h"

#include <exception>
#include <string>
#include <utility>

#include <QSqlQuery>

#include "AvisoDevolucoes.h"
#include "ContextoPrincipal.h"
#include "EmissaoCFe.h"
#include "PersistenciaSql.h"
#include "RegistroCancelamento.h"
#include "ServicosFiscaisPrincipal.h"
#include "SituacaoFiscal.h"
#include "ZURoException.h"
#include "ZURoSAT.h"

using persistencia::inteiro;
using persistencia::texto;

namespace
{

// The SAT's reply to a session it never ran.
constexpr int kSessaoInexistente = 11003;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// The earlier handler is moved into FAntes before the new one is installed, so it is not lost and
// the destructor can hand it back.
TSessoesSATDoTerminal::TSessoesSATDoTerminal(TZURoSAT& sat, TContextoPrincipal& contexto)
    : FSAT(sat), FAntes(std::move(sat.OnGetNumeroSessao))
{
    // The handler holds contexto by reference, so contexto must outlive this object. Each session
    // number the component asks for is a fresh one from NovaSessaoSAT.
    sat.OnGetNumeroSessao = [&contexto](int& numero) { numero = NovaSessaoSAT(contexto); };
}

TSessoesSATDoTerminal::~TSessoesSATDoTerminal()
{
    // Restoring in the destructor covers early returns and exceptions too. Nested objects must end
    // in reverse order, as locals do, or an outer handler would be put back too late.
    FSAT.OnGetNumeroSessao = std::move(FAntes);
}

// The session a sale's cancellation goes under, committed before the device is called.
void GravarSessaoCancelamentoSAT(QSqlDatabase terminal, int venda, const QString& chave, int sessao,
                                 const QDateTime& agora)
{
    const char* const operacao = "gravar a sessão do cancelamento no SAT";
    QSqlQuery q(terminal);
    // Matching on VENDA keeps one row per sale: a second attempt replaces the key, session and
    // date of the first, so the session of the earlier attempt can no longer be queried from here.
    persistencia::preparar(
        q,
        QStringLiteral("UPDATE OR INSERT INTO SAT_CANCELAMENTOS (VENDA, CHAVE, SESSAO, DATA) "
                       "VALUES (:VENDA, :CHAVE, :SESSAO, :DATA) MATCHING (VENDA)"),
        operacao);
    q.bindValue(QStringLiteral(":VENDA"), venda);
    q.bindValue(QStringLiteral(":CHAVE"), chave);
    q.bindValue(QStringLiteral(":SESSAO"), sessao);
    q.bindValue(QStringLiteral(":DATA"), agora);
    persistencia::executar(q, operacao);
}

void RetirarSessaoCancelamentoSAT(QSqlDatabase terminal, int venda)
{
    const char* const operacao = "retirar a sessão do cancelamento no SAT";
    QSqlQuery q(terminal);
    // Deleting a sale that has no row is not an error, so callers need not check first.
    persistencia::preparar(q, QStringLiteral("DELETE FROM SAT_CANCELAMENTOS WHERE VENDA=:VENDA"), operacao);
    q.bindValue(QStringLiteral(":VENDA"), venda);
    persistencia::executar(q, operacao);
}

std::vector<TCancelamentoEnviadoSAT> SessoesCancelamentoSAT(QSqlDatabase terminal, int venda)
{
    const char* const operacao = "ler as sessões de cancelamento no SAT";
    QSqlQuery q(terminal);
    // The same number is bound under two names: the first is compared with 0 to let every row
    // through, the second with the column. With 0 the whole table is read; with 57, the row of
    // sale 57.
    persistencia::preparar(q,
                           QStringLiteral("SELECT VENDA, CHAVE, SESSAO FROM SAT_CANCELAMENTOS WHERE "
                                          ":VENDA=0 OR VENDA=:VENDA2 ORDER BY DATA"),
                           operacao);
    q.bindValue(QStringLiteral(":VENDA"), venda);
    q.bindValue(QStringLiteral(":VENDA2"), venda);
    persistencia::executar(q, operacao);
    std::vector<TCancelamentoEnviadoSAT> lista;
    // The key is trimmed because it is later compared whole with the one the device returns, and
    // padding would make a true match fail.
    while (q.next())
        lista.push_back({inteiro(q.value(0)), texto(q.value(1)).trimmed(), inteiro(q.value(2))});
    return lista;
}

// What the device did under the cancellation's own session: this sale's cancellation (decoded
// and saved by the component), nothing (its refusal, or a session it never ran), or unknown.
TSessaoCancelamentoSAT ConsultarSessaoCancelamentoSAT(TZURoSAT& sat, TContextoPrincipal& contexto,
                                                      const TCancelamentoEnviadoSAT& enviado)
{
    // The query itself runs under a new session number from the terminal's sequence, distinct from
    // enviado.Sessao, which is the one being asked about.
    const TSessoesSATDoTerminal sessoes(sat, contexto);
    // Without this, the cancellation decoded for the previous sale in the loop could be mistaken
    // for this one's answer.
    sat.CFeCanc.Clear();
    // A failed call proves nothing about the cancellation, so it counts as no answer and the row
    // is kept.
    try {
        sat.ConsultarNumeroSessao(enviado.Sessao);
    } catch (const std::exception&) {
        return TSessaoCancelamentoSAT::SemResposta;
    }
    const TZURoSATResposta& r = sat.Resposta;
    // A success code is not enough: the cancelled key must be this sale's, prefixed with "CFe",
    // and the cancellation must have an ID to record. If either fails the result is SemResposta,
    // not NaoFeita, since the device did report a cancellation and the row must not be dropped.
    if (r.numeroSessao == enviado.Sessao && r.codigoDeRetorno == kCancelamentoSAT)
        return Q(sat.CFeCanc.infCFe.chCanc) == QStringLiteral("CFe") + enviado.Chave &&
                       !sat.CFeCanc.infCFe.ID.empty()
                   ? TSessaoCancelamentoSAT::Cancelada
                   : TSessaoCancelamentoSAT::SemResposta;
    // Another positive code counts as a refusal when the reply bears the queried session. The
    // reply for an unknown session is accepted whatever number it bears. A code of zero or less
    // settles nothing.
    if ((r.numeroSessao == enviado.Sessao && r.codigoDeRetorno > 0) ||
        r.codigoDeRetorno == kSessaoInexistente)
        return TSessaoCancelamentoSAT::NaoFeita;
    return TSessaoCancelamentoSAT::SemResposta;
}

QStringList AcertarCancelamentosSAT(TContextoPrincipal& contexto)
{
    QSqlDatabase terminal = contexto.ConexaoTerminal();
    // Only this terminal's sales: the tills of a shop share the terminal database, and a
    // session is known only to the SAT that ran it. Another till's device, asked, would answer
    // it never ran that session, and the cancellation its own SAT made would be dropped.
    std::vector<TCancelamentoEnviadoSAT> enviados;
    for (TCancelamentoEnviadoSAT& enviado : SessoesCancelamentoSAT(terminal))
        if (TSituacaoFiscal::Ler(contexto.ConexaoPrincipal(), enviado.Venda).Colunas().Terminal ==
            contexto.Configuracao.TerminalPDV)
            enviados.push_back(std::move(enviado));
    // Returning before the component is looked up lets a till with no pending row start even when
    // it has no SAT configured.
    if (enviados.empty())
        return {};
    auto* servicos = dynamic_cast<TServicosFiscais*>(contexto.ServicosFiscais.get());
    TZURoSAT* componente = servicos ? servicos->SAT() : nullptr;
    if (!componente)
        throw EZURoException("Componente SAT não configurado.");
    servicos->ExigirSAT();
    TZURoSAT& sat = *componente;
    QStringList avisos;
    for (const TCancelamentoEnviadoSAT& enviado : enviados) {
        TRegistroFiscal registro(contexto.ConexaoPrincipal(), enviado.Venda);
        const TSituacaoFiscal s = registro.Ler();
        // Reached when the sale was recorded as cancelled but the program stopped before its row
        // was removed. The device is not asked and the cashier gets no notice.
        if (s.Estado() == TEstadoFiscalVenda::Cancelada) {
            RetirarSessaoCancelamentoSAT(terminal, enviado.Venda);
            continue;
        }
        switch (ConsultarSessaoCancelamentoSAT(sat, contexto, enviado)) {
        case TSessaoCancelamentoSAT::Cancelada: {
            // The record takes the current date, not the day the command was sent, and the ID the
            // component has just decoded into CFeCanc, which must be read before the next query
            // clears it.
            const devolucaocaixa::TDevolucaoCancelamento devolucao = RegistrarCancelamentoVenda(
                contexto, enviado.Venda, {contexto.Agora().date(), {}, {}, Q(sat.CFeCanc.infCFe.ID)});
            // Removed after the cancellation is recorded: if recording raises, the row survives
            // and the next start tries again.
            RetirarSessaoCancelamentoSAT(terminal, enviado.Venda);
            avisos << (QStringList{
                           QStringLiteral("O cancelamento da venda %1 (CF-e %2), feito pelo SAT sem que a "
                                          "resposta fosse registrada, foi registrado agora: a venda "
                                          "está cancelada e os itens voltaram ao estoque.")
                               .arg(enviado.Venda)
                               .arg(s.Numero())} +
                       AvisoDevolucaoAcertada(contexto, devolucao))
                          .join(QLatin1Char('\n'));
            break;
        }
        case TSessaoCancelamentoSAT::NaoFeita:
            // With the row gone, a new "Cancelar Venda" starts afresh. The sale itself is not
            // touched.
            RetirarSessaoCancelamentoSAT(terminal, enviado.Venda);
            avisos << QStringLiteral("O cancelamento da venda %1 (CF-e %2), enviado ao SAT sem resposta, não "
                                     "foi feito pelo SAT: a venda continua concluída. Se for o caso, "
                                     "cancele-a de novo em \"Notas Emitidas\".")
                          .arg(enviado.Venda)
                          .arg(s.Numero());
            break;
        // The row stays, so the same session is asked about again at the next start or the next
        // "Cancelar Venda".
        case TSessaoCancelamentoSAT::SemResposta:
            avisos << QStringLiteral("O cancelamento da venda %1 (CF-e %2, sessão %3), enviado ao SAT sem "
                                     "resposta, aguarda o SAT: use \"Cancelar Venda\" em \"Notas Emitidas\" "
                                     "quando o SAT responder.")
                          .arg(enviado.Venda)
                          .arg(s.Numero())
                          .arg(enviado.Sessao);
            break;
        }
    }
    return avisos;
}
