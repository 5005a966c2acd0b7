/*
 * Works out what a cancelled sale must give back, records it and lists it for the cashier who
 * hands it over. RegistrarCancelamento inserts a refund row or, when the sale's own session is
 * still open, at most a notice in DEVOLUCOES_AVISAR. A row written while no session is open waits
 * with a NULL CAIXA_ID until AdotarPendentes gives it one. DevolucoesAAvisar gathers rows and
 * notices, LinhasDevolucao words them and MarcarAvisadas retires them. No transaction is started
 * here, so steps that must stand together need one from the caller.
 */
#include "DevolucoesCaixa.h"

#include <algorithm>

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "PersistenciaSql.h"

using namespace persistencia;

namespace devolucaocaixa
{

// Looks only at the terminal's newest session: if that one is closed the result is 0, even when an
// older session is still marked ABERTO. Callers read 0 as "no session open".
int SessaoAberta(QSqlDatabase principal, int terminal)
{
    QSqlQuery q(aberta(principal));
    preparar(q,
             QStringLiteral("SELECT ID FROM MOVIMENTO WHERE ID = (SELECT MAX(ID) FROM MOVIMENTO "
                            "WHERE IDCAIXA=:TERMINAL) AND STATUS='ABERTO'"),
             "ler a sessão de caixa aberta");
    q.bindValue(QStringLiteral(":TERMINAL"), terminal);
    executar(q, "ler a sessão de caixa aberta");
    return q.next() ? inteiro(q.value(0)) : 0;
}

namespace
{

// One row; `caixa` 0 leaves it for the next session opened on `terminal`. `avisada`: its
// cashier is told of it now.
void Inserir(QSqlDatabase principal, int caixa, int terminal, Money valor, Money credito, Money debito,
             const QDateTime& quando, int vendedor, const char* tipo, int venda, bool avisada = false)
{
    QSqlQuery q(principal);
    preparar(
        q,
        QStringLiteral("insert into caixa_devolucao_exclusao(caixa_id,valor_devolucao,data,hora,vendedor,"
                       "tipo_exclusao,idvenda,idcaixa,valor_cartaocredito,valor_cartaodebito,avisada) "
                       "values(:pcaixa_id,:pvalor_devolucao,:pdata,:phora,:pvendedor,:ptipo_exclusao,"
                       ":pidvenda,:pidcaixa,:pcredito,:pdebito,:pavisada)"),
        "registrar a devolução");
    // An identifier of 0 or less is stored as NULL, not 0. AdotarPendentes and DevolucoesAAvisar
    // find waiting rows by CAIXA_ID IS NULL, so a stored 0 would never be picked up.
    const QVariant nulo(QMetaType(QMetaType::Int));
    q.bindValue(QStringLiteral(":pcaixa_id"), caixa > 0 ? QVariant(caixa) : nulo);
    q.bindValue(QStringLiteral(":pvalor_devolucao"), paraBanco(valor));
    q.bindValue(QStringLiteral(":pdata"), quando.date());
    q.bindValue(QStringLiteral(":phora"), quando.time());
    q.bindValue(QStringLiteral(":pvendedor"), vendedor);
    q.bindValue(QStringLiteral(":ptipo_exclusao"), QString::fromLatin1(tipo));
    q.bindValue(QStringLiteral(":pidvenda"), venda > 0 ? QVariant(venda) : nulo);
    q.bindValue(QStringLiteral(":pidcaixa"), terminal > 0 ? QVariant(terminal) : nulo);
    q.bindValue(QStringLiteral(":pcredito"), paraBanco(credito));
    q.bindValue(QStringLiteral(":pdebito"), paraBanco(debito));
    // The unset mark must be a null QVariant: a null QString would bind as '', fail the AVISADA IS
    // NULL test in DevolucoesAAvisar and leave the cashier untold.
    q.bindValue(QStringLiteral(":pavisada"),
                avisada ? QVariant(QStringLiteral("S")) : QVariant(QMetaType(QMetaType::QString)));
    executar(q, "registrar a devolução");
}

// Runs a one-value query whose only parameter is :VENDA. It serves for sums of money and also for
// the row count in RegistrarCancelamento, which is why a count is compared with Money() there.
Money Soma(QSqlDatabase principal, const QString& sql, int venda)
{
    QSqlQuery q(principal);
    preparar(q, sql, "ler as devoluções da venda");
    q.bindValue(QStringLiteral(":VENDA"), venda);
    executar(q, "ler as devoluções da venda");
    return q.next() ? dinheiro(q.value(0)) : Money();
}

// What the sale's item returns paid back, in cash.
Money DevolvidoPorItens(QSqlDatabase principal, int venda)
{
    // SUM over no rows is NULL, which COALESCE turns into 0 for a sale without item returns.
    return Soma(principal,
                QStringLiteral("SELECT COALESCE(SUM(VALOR_DEVOLUCAO),0) FROM CAIXA_DEVOLUCAO_EXCLUSAO "
                               "WHERE IDVENDA=:VENDA AND TIPO_EXCLUSAO='%1'")
                    .arg(QLatin1String(Item)),
                venda)
        .RoundTo(2);
}

} // namespace

// Takes what was already paid back off the cash first, then credit, then debit. With cash 30,
// credit 50 and 40 already returned, cash drops to 0, the remaining 10 comes off credit, and 40 is
// left to reverse there. JaDevolvido keeps the full 40 for the messages.
TDevolucaoCancelamento ARestituir(Money dinheiro, Money credito, Money debito, Money jaDevolvido)
{
    TDevolucaoCancelamento d;
    d.Dinheiro = dinheiro;
    d.Credito = credito;
    d.Debito = debito;
    d.JaDevolvido = jaDevolvido;
    Money pago = jaDevolvido;
    for (Money* linha : {&d.Dinheiro, &d.Credito, &d.Debito}) {
        // The lower bound of zero leaves a negative line as it is, so it cannot increase what
        // remains to be deducted. If more was returned than the three lines hold, they all end at
        // 0 and the excess is dropped.
        const Money abate = std::max(Money(), std::min(*linha, pago));
        *linha -= abate;
        pago -= abate;
    }
    return d;
}

void Registrar(QSqlDatabase principal, int caixa, Money valor, const QDateTime& quando, int vendedor,
               const char* tipo, int venda)
{
    // With no card parts the whole amount counts as cash. Terminal 0 leaves IDCAIXA NULL, and
    // AdotarPendentes matches by terminal, so `caixa` should be a real session: a row without one
    // would not be adopted later.
    Inserir(principal, caixa, 0, valor, Money(), Money(), quando, vendedor, tipo, venda);
}

// Finds the till that took the money and its open session, stops if a cancellation row already
// exists, and then chooses between a notice and a refund row. A sale that is missing or has no
// CAIXA_ID writes nothing. The query `q` must stay open to the end, since its columns are still
// read when the row is inserted.
TDevolucaoCancelamento RegistrarCancelamento(QSqlDatabase principal, int venda, int terminal,
                                             const QDateTime& quando)
{
    TDevolucaoCancelamento d;
    QSqlQuery q(principal);
    // The sale's terminal is its session's: the drawer that took its money.
    preparar(q,
             QStringLiteral("SELECT V.CAIXA_ID, V.VENDEDOR, V.VALORDINHEIRO, V.TROCO, V.VALORCARTAOCREDITO, "
                            "V.VALORCARTAODEBITO, COALESCE(M.IDCAIXA, V.TERMINAL) FROM VENDAS V LEFT JOIN "
                            "MOVIMENTO M ON M.ID = V.CAIXA_ID WHERE V.CODIGO=:CODIGO"),
             "ler a venda cancelada");
    q.bindValue(QStringLiteral(":CODIGO"), venda);
    executar(q, "ler a venda cancelada");
    if (!q.next() || q.value(0).isNull())
        return d;
    // The terminal passed in, where the cancellation is made, stands in only when neither the
    // session nor the sale names one above 0.
    const int daVenda = inteiro(q.value(6));
    d.Terminal = daVenda > 0 ? daVenda : terminal;
    d.Sessao = SessaoAberta(principal, d.Terminal);
    // Paid back once, whichever road records the cancellation.
    if (Soma(principal,
             QStringLiteral("SELECT COUNT(*) FROM CAIXA_DEVOLUCAO_EXCLUSAO WHERE IDVENDA=:VENDA AND "
                            "TIPO_EXCLUSAO='%1'")
                 .arg(QLatin1String(Cancelamento)),
             venda) > Money())
        return {};
    // Each amount as the summary prints it, so the refund is to the cent what the sale's
    // drawer counted on each line; the sale's items deleted before were paid back in cash
    // already, so the sale is never paid back more than its drawer took.
    const auto valor = [&q](int coluna) { return dinheiro(q.value(coluna)).RoundTo(2); };
    // Saved because ARestituir returns a fresh object, and assigning it to `d` would lose both
    // values.
    const int sessaoDoTerminal = d.Sessao;
    const int terminalDaVenda = d.Terminal;
    // Cash is what was tendered less the change: 100 in cash with 20 change and 50 on credit gives
    // 80 and 50. If item returns already paid 30, what is left is 50 in cash and 50 on credit.
    d = ARestituir(valor(2) - valor(3), valor(4), valor(5), DevolvidoPorItens(principal, venda));
    d.Terminal = terminalDaVenda;
    d.Sessao = sessaoDoTerminal;
    // In its own session the sale simply leaves that session's sales, and its item returns
    // with it: nothing is written, though the drawer hands back the same amounts.
    if (d.Sessao > 0 && inteiro(q.value(0)) == d.Sessao) {
        d.NaSessaoDaVenda = true;
        // Recorded by another till: the sale's own till tells its cashier, who hands it back.
        if (d.Terminal != terminal && (d.Total() > Money() || d.JaDevolvido > Money())) {
            // This branch writes no refund row, so the count above does not stop a second call;
            // MATCHING (VENDA) then updates the same notice instead of adding another. A sale with
            // nothing left to return still gets one if items were paid back, so the cashier learns
            // not to reverse the card.
            QSqlQuery aviso(principal);
            preparar(aviso,
                     QStringLiteral("UPDATE OR INSERT INTO DEVOLUCOES_AVISAR (VENDA, TERMINAL, DATA) VALUES "
                                    "(:VENDA, :TERMINAL, :DATA) MATCHING (VENDA)"),
                     "registrar a devolução a avisar");
            aviso.bindValue(QStringLiteral(":VENDA"), venda);
            aviso.bindValue(QStringLiteral(":TERMINAL"), d.Terminal);
            aviso.bindValue(QStringLiteral(":DATA"), quando.date());
            executar(aviso, "registrar a devolução a avisar");
        }
        return d;
    }
    // Set even when the total is 0 and no row follows, so LinhasDevolucao can still report the
    // earlier item returns.
    d.Devolvida = true;
    // The row counts as already told only when the sale's own till is cancelling with a session
    // open. Otherwise AVISADA stays NULL and DevolucoesAAvisar brings it up at that till.
    if (d.Total() > Money())
        Inserir(principal, d.Sessao, d.Terminal, d.Total(), d.Credito, d.Debito, quando, inteiro(q.value(1)),
                Cancelamento, venda, d.Sessao > 0 && d.Terminal == terminal);
    return d;
}

QStringList LinhasDevolucao(const TDevolucaoCancelamento& devolucao, bool sempre)
{
    if (!(devolucao.Devolvida || devolucao.NaSessaoDaVenda))
        return {};
    const bool parte = devolucao.JaDevolvido > Money();
    // Without earlier item returns the refund is the plain amount of the sale, so it is worded
    // only when the caller asks with `sempre` and there is something to give back.
    if (!parte && !(sempre && devolucao.Total() > Money()))
        return {};
    const auto reais = [](Money valor) {
        return QStringLiteral("R$ ") + QString::fromStdString(valor.FormatBR(2));
    };
    QStringList linhas;
    if (parte)
        linhas << QStringLiteral("%1 desta venda já foram devolvidos em dinheiro na exclusão de itens.")
                      .arg(reais(devolucao.JaDevolvido));
    // Only a sale with item returns gets here with nothing left, because the test above has
    // already sent the others back.
    if (devolucao.Total() <= Money()) {
        linhas << QStringLiteral("Nada mais a devolver: não estorne nada no cartão.");
        return linhas;
    }
    if (devolucao.Dinheiro > Money())
        linhas << QStringLiteral("Devolver %1 em dinheiro.").arg(reais(devolucao.Dinheiro));
    if (devolucao.Credito > Money())
        linhas << QStringLiteral("Estornar %1 no cartão de crédito.").arg(reais(devolucao.Credito));
    if (devolucao.Debito > Money())
        linhas << QStringLiteral("Estornar %1 no cartão de débito.").arg(reais(devolucao.Debito));
    // Printed after any item return, even one that came wholly out of the cash line: with cash 50,
    // credit 40 and 30 returned, cash is 20, credit is still 40 and the warning appears.
    if (parte && (devolucao.Credito > Money() || devolucao.Debito > Money()))
        linhas << QStringLiteral("No cartão, estorne só esse valor, não o total da venda.");
    return linhas;
}

void AdotarPendentes(QSqlDatabase principal, int sessao, int terminal)
{
    // AVISADA is left untouched, so an adopted row is still listed by DevolucoesAAvisar, now with
    // a session, and can then be marked.
    QSqlQuery q(principal);
    preparar(q,
             QStringLiteral("UPDATE CAIXA_DEVOLUCAO_EXCLUSAO SET CAIXA_ID=:SESSAO WHERE CAIXA_ID IS NULL AND "
                            "IDCAIXA=:TERMINAL"),
             "trazer as devoluções ao caixa aberto");
    q.bindValue(QStringLiteral(":SESSAO"), sessao);
    q.bindValue(QStringLiteral(":TERMINAL"), terminal);
    executar(q, "trazer as devoluções ao caixa aberto");
}

std::vector<TDevolucaoRegistrada> DevolucoesAAvisar(QSqlDatabase principal, int terminal, int sessao)
{
    const char* const operacao = "ler as devoluções a avisar";
    QSqlQuery q(principal);
    // Rows still without a session are listed whatever their AVISADA holds; rows of the given
    // session only until they are marked.
    preparar(q,
             QStringLiteral("SELECT ID, COALESCE(CAIXA_ID,0), IDVENDA, DATA, VALOR_DEVOLUCAO, "
                            "VALOR_CARTAOCREDITO, VALOR_CARTAODEBITO FROM CAIXA_DEVOLUCAO_EXCLUSAO WHERE "
                            "TIPO_EXCLUSAO='%1' AND IDCAIXA=:TERMINAL AND ((CAIXA_ID IS NULL) OR "
                            "(CAIXA_ID=:SESSAO AND AVISADA IS NULL)) ORDER BY ID")
                 .arg(QLatin1String(Cancelamento)),
             operacao);
    q.bindValue(QStringLiteral(":TERMINAL"), terminal);
    q.bindValue(QStringLiteral(":SESSAO"), sessao);
    executar(q, operacao);
    std::vector<TDevolucaoRegistrada> lista;
    while (q.next()) {
        TDevolucaoRegistrada r;
        r.Id = inteiro(q.value(0));
        r.Venda = inteiro(q.value(2));
        r.Data = q.value(3).toDate();
        TDevolucaoCancelamento& d = r.Devolucao;
        d.Devolvida = true;
        d.Terminal = terminal;
        d.Sessao = inteiro(q.value(1));
        d.Credito = dinheiro(q.value(5)).RoundTo(2);
        d.Debito = dinheiro(q.value(6)).RoundTo(2);
        // The table stores the total and its card parts, so cash is the remainder: 100 with 40
        // credit and 10 debit gives 50.
        d.Dinheiro = dinheiro(q.value(4)).RoundTo(2) - d.Credito - d.Debito;
        lista.push_back(r);
    }
    // Ends the SELECT's transaction before the per-sale queries below.
    q.clear();
    // The stored amounts are already net of item returns, so JaDevolvido is filled in for the
    // messages only; passing them through ARestituir again would deduct the returns twice.
    for (TDevolucaoRegistrada& r : lista)
        r.Devolucao.JaDevolvido = DevolvidoPorItens(principal, r.Venda);

    // The sales another till cancelled while the session that sold them was open here.
    QSqlQuery v(principal);
    // These sales have no refund row, so their amounts are rebuilt from VENDAS. The filter is the
    // terminal alone, so a notice appears whatever `sessao` is.
    preparar(
        v,
        QStringLiteral("SELECT A.VENDA, A.DATA, V.CAIXA_ID, V.VALORDINHEIRO, V.TROCO, V.VALORCARTAOCREDITO, "
                       "V.VALORCARTAODEBITO FROM DEVOLUCOES_AVISAR A JOIN VENDAS V ON V.CODIGO=A.VENDA "
                       "WHERE A.TERMINAL=:TERMINAL ORDER BY A.VENDA"),
        operacao);
    v.bindValue(QStringLiteral(":TERMINAL"), terminal);
    executar(v, operacao);
    std::vector<TDevolucaoRegistrada> saidas;
    while (v.next()) {
        TDevolucaoRegistrada r;
        r.Venda = inteiro(v.value(0));
        r.Data = v.value(1).toDate();
        const auto valor = [&v](int coluna) { return dinheiro(v.value(coluna)).RoundTo(2); };
        r.Devolucao = {};
        r.Devolucao.Sessao = inteiro(v.value(2));
        r.Devolucao.Dinheiro = valor(3) - valor(4);
        r.Devolucao.Credito = valor(5);
        r.Devolucao.Debito = valor(6);
        saidas.push_back(r);
    }
    v.clear();
    for (TDevolucaoRegistrada& r : saidas) {
        const int sessaoDaVenda = r.Devolucao.Sessao;
        const TDevolucaoCancelamento d = r.Devolucao;
        // Repeats the calculation RegistrarCancelamento made, so both tills show the same split.
        // The flag, terminal and session are set afterwards because the assignment replaces the
        // whole object.
        r.Devolucao = ARestituir(d.Dinheiro, d.Credito, d.Debito, DevolvidoPorItens(principal, r.Venda));
        r.Devolucao.NaSessaoDaVenda = true;
        r.Devolucao.Terminal = terminal;
        r.Devolucao.Sessao = sessaoDaVenda;
        lista.push_back(r);
    }
    return lista;
}

void MarcarAvisadas(QSqlDatabase principal, const std::vector<TDevolucaoRegistrada>& devolucoes)
{
    const char* const operacao = "marcar as devoluções avisadas";
    for (const TDevolucaoRegistrada& r : devolucoes) {
        QSqlQuery q(principal);
        // Must be tested before the session, because a notice carries its sale's session too; it
        // has no row Id and is removed by sale number.
        if (r.Devolucao.NaSessaoDaVenda) {
            preparar(q, QStringLiteral("DELETE FROM DEVOLUCOES_AVISAR WHERE VENDA=:VENDA"), operacao);
            q.bindValue(QStringLiteral(":VENDA"), r.Venda);
        } else if (r.Devolucao.Sessao > 0) {
            preparar(q, QStringLiteral("UPDATE CAIXA_DEVOLUCAO_EXCLUSAO SET AVISADA='S' WHERE ID=:ID"),
                     operacao);
            q.bindValue(QStringLiteral(":ID"), r.Id);
        } else {
            // A refund still waiting for a session stays unmarked, so it is shown again once a
            // session has adopted it.
            continue;
        }
        executar(q, operacao);
    }
}

} // namespace devolucaocaixa
