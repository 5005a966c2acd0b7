/*
 * Builds the Portuguese text that tells a cashier which till's drawer pays back a cancelled sale
 * and whether it holds the cash. AvisoDevolucaoAcertada speaks of one refund just settled, while
 * AvisarDevolucoesDoCaixa gathers the refunds this till is still to be told of and marks them
 * told. Both take the amounts from devolucaocaixa::LinhasDevolucao and, when cash leaves a
 * session, end with FaltaNaGaveta, which recomputes that session's summary instead of trusting a
 * stored balance. Nothing is displayed here: the callers get strings, empty when there is nothing
 * to say.
 */
#include "AvisoDevolucoes.h"

#include <QSqlQuery>
#include <QVariant>

#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "PersistenciaSql.h"
#include "RelatorioGerencial.h"

namespace
{

QString Reais(Money valor)
{
    return QStringLiteral("R$ ") + QString::fromStdString(valor.FormatBR(2));
}

} // namespace

QStringList AvisoDevolucaoAcertada(TContextoPrincipal& contexto,
                                   const devolucaocaixa::TDevolucaoCancelamento& d)
{
    QStringList linhas = devolucaocaixa::LinhasDevolucao(d, true);
    if (linhas.isEmpty())
        return {};
    const bool outro = d.Terminal != contexto.Configuracao.TerminalPDV;
    if (outro)
        linhas.prepend(QStringLiteral("A devolução é do caixa %1, que recebeu a venda:").arg(d.Terminal));
    // With a total of zero or less there is no booking to explain, so the lines go back without a
    // session or drawer text.
    if (d.Total() <= Money())
        return linhas;
    // This flag is tested before Sessao because such a refund can carry a session number too; in
    // the other order it would be told as a booking rather than as a sale leaving its own session.
    if (d.NaSessaoDaVenda)
        linhas << (outro ? QStringLiteral(
                               "Ela sai da sessão de caixa aberta do caixa %1, que recebeu a venda e será "
                               "avisado.")
                               .arg(d.Terminal)
                         : QStringLiteral("Ela sai desta sessão de caixa, que recebeu a venda."));
    else if (d.Sessao > 0)
        linhas << (outro ? QStringLiteral("Ela foi lançada na sessão de caixa aberta do caixa %1, que será "
                                          "avisado.")
                               .arg(d.Terminal)
                         : QStringLiteral("Ela foi lançada nesta sessão de caixa."));
    else
        linhas << (outro ? QStringLiteral("O caixa %1 não tem sessão aberta: a devolução fica para a próxima "
                                          "abertura do caixa %1, que será avisado.")
                               .arg(d.Terminal)
                         : QStringLiteral("Este caixa não tem sessão aberta: a devolução fica para a próxima "
                                          "abertura do caixa (F10, F1)."));
    // A refund with Sessao 0 still waits for an opening, so there is no summary to check, and one
    // without cash takes nothing from the drawer.
    if (d.Sessao > 0 && d.Dinheiro > Money()) {
        const QString falta = FaltaNaGaveta(contexto, d.Terminal, d.Sessao);
        if (!falta.isEmpty())
            linhas << falta;
    }
    return linhas;
}

QString FaltaNaGaveta(TContextoPrincipal& contexto, int terminal, int sessao)
{
    if (sessao <= 0)
        return {};
    QSqlDatabase principal = contexto.ConexaoPrincipal();
    // A copy, so that the terminal and operator set below serve this report alone and the running
    // till's configuration stays as it is.
    TRConfiguracao configuracao = contexto.Configuracao;
    configuracao.TerminalPDV = terminal;
    {
        // The summary is computed for the operator on the session's row, who may not be the one at
        // this till; a row not found gives operator 0. The block ends the query before the report
        // uses the connection.
        QSqlQuery q(principal);
        persistencia::preparar(q, QStringLiteral("SELECT IDOPERADOR FROM MOVIMENTO WHERE ID=:SESSAO"),
                               "ler a sessão de caixa");
        q.bindValue(QStringLiteral(":SESSAO"), sessao);
        persistencia::executar(q, "ler a sessão de caixa");
        configuracao.Operador = q.next() ? persistencia::inteiro(q.value(0)) : 0;
    }
    // The drawer as the session's own summary counts it.
    const Money dinheiro =
        TRelatorioGerencial(principal, configuracao, [&contexto] { return contexto.Agora(); })
            .GavetaDaSessao(sessao)
            .Dinheiro;
    // A drawer at exactly zero is enough. At -12.50 the text shows that negative figure as
    // Dinheiro and asks for a reinforcement of 12.50, which brings it back to zero.
    if (dinheiro >= Money())
        return {};
    return QStringLiteral(
               "Falta dinheiro na gaveta do caixa %1: com a devolução, o resumo da sessão (F10, F4) "
               "mostra Dinheiro %2. Faça um reforço de caixa (F10, F2) de %3 antes de devolver o "
               "dinheiro ao cliente.")
        .arg(terminal)
        .arg(Reais(dinheiro), Reais(-dinheiro));
}

QString AvisarDevolucoesDoCaixa(TContextoPrincipal& contexto)
{
    QSqlDatabase principal = contexto.ConexaoPrincipal();
    const int terminal = contexto.Configuracao.TerminalPDV;
    const int sessao = devolucaocaixa::SessaoAberta(principal, terminal);
    const std::vector<devolucaocaixa::TDevolucaoRegistrada> devolucoes =
        devolucaocaixa::DevolucoesAAvisar(principal, terminal, sessao);
    if (devolucoes.empty())
        return {};
    QStringList partes;
    bool naSessao = false;
    for (const devolucaocaixa::TDevolucaoRegistrada& r : devolucoes) {
        const devolucaocaixa::TDevolucaoCancelamento& d = r.Devolucao;
        // The test above zero keeps a waiting refund (Sessao 0) from matching a till whose own
        // session number is 0.
        const bool nestaSessao = d.Sessao > 0 && d.Sessao == sessao;
        // Remembers whether at least one refund took cash from the open session, which decides if
        // the drawer is looked at after the loop.
        naSessao = naSessao || (nestaSessao && d.Dinheiro > Money());
        const QString cabecalho =
            d.NaSessaoDaVenda
                ? (nestaSessao
                       ? QStringLiteral("A venda %1 foi cancelada em %2 por outro caixa e sai desta "
                                        "sessão de caixa, que a recebeu:")
                       : QStringLiteral("A venda %1 foi cancelada em %2 por outro caixa e saiu da sessão "
                                        "de caixa que a recebeu:"))
            : d.Sessao > 0
                ? QStringLiteral("A devolução da venda %1, cancelada em %2, foi lançada nesta sessão de "
                                 "caixa:")
                : QStringLiteral("A devolução da venda %1, cancelada em %2, aguarda a próxima abertura "
                                 "deste caixa (F10, F1), que a lançará:");
        partes << (QStringList{cabecalho.arg(r.Venda).arg(r.Data.toString(QStringLiteral("dd/MM/yyyy")))} +
                   devolucaocaixa::LinhasDevolucao(r.Devolucao, true))
                      .join(QLatin1Char('\n'));
    }
    devolucaocaixa::MarcarAvisadas(principal, devolucoes);
    // The drawer is checked once, after the loop, because its balance already reflects the session
    // as a whole; a check per refund would repeat the same shortage.
    if (naSessao) {
        const QString falta = FaltaNaGaveta(contexto, terminal, sessao);
        if (!falta.isEmpty())
            partes << falta;
    }
    return partes.join(QStringLiteral("\n\n"));
}
