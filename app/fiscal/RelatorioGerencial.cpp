/*
 * Builds the cash report of a till as a list of text lines, and gives the amounts its drawer
 * should hold to callers that need no text. One routine does both: it first settles whether the
 * figures cover a cash session or a calendar day, and that choice shapes the SQL text and the
 * bindings of the queries that follow. Sales, cash-ins, cash-outs and refunds are read first, then
 * combined into the drawer amounts, and the text is laid out after that. The ICMS query runs in
 * the middle of the layout, so a database error there leaves no partial report.
 */
#include "RelatorioGerencial.h"

#include <functional>
#include <utility>
#include <vector>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "AppFuncoes.h"
#include "Configuracao.h"
#include "DevolucoesCaixa.h"
#include "Money.h"
#include "PersistenciaSql.h"
#include "TextoRelatorio.h"
#include "ValorItem.h"

using namespace textorelatorio;

namespace
{

// Totals of the sales under one OPERACAO value. The members start at zero, so a scope without
// sales adds nothing to the sums made from them.
struct TVendasDia {
    int Quantidade = 0;
    Money Troco, Total, Desconto, Dinheiro, CartaoCredito, CartaoDebito;
};

// Count and amount of one kind of drawer movement: cash-ins, cash-outs or money paid back.
struct TRegistradorDia {
    int Quantidade = 0;
    Money Valor;
};

// Reads an amount by its column name or alias. The name must be one the SELECT gives, as QSqlQuery
// answers an unknown name with an invalid value and a warning, not an exception.
Money Valor(const QSqlQuery& q, const char* coluna)
{
    return persistencia::dinheiro(q.value(QLatin1String(coluna)));
}

// An amount as its line prints it (two decimals, NBR 5891): what a total adds.
Money NaLinha(Money valor)
{
    return valor.RoundTo(2);
}

// Gives the summary lines one shape, so that the amounts of the sales block and of the payment
// block line up in the same column.
QString Totalizador(const QString& rotulo, Money valor)
{
    return LinhaValor(rotulo, 50, QStringLiteral(" ") + Dinheiro(valor), 11);
}

} // namespace

// The clock may be left empty: Montar then takes the system time. Passing one fixes both the day
// that stands for today and the time printed in the heading.
TRelatorioGerencial::TRelatorioGerencial(QSqlDatabase principal, const TRConfiguracao& configuracao,
                                         TRelogio relogio)
    : FPrincipal(std::move(principal)), FConfiguracao(configuracao), FRelogio(std::move(relogio))
{
}

// Session 0 means none was given, so Montar looks for the operator's open session itself and falls
// back to the day when it finds no suitable one.
QStringList TRelatorioGerencial::Linhas(const QString& aTipo, const QDate& aDataHoje) const
{
    return Montar(aTipo, aDataHoje, 0, nullptr);
}

// Runs the whole report and throws its text away, so the drawer amounts come from the same
// arithmetic as the printed ones. The type affects only the text, and the date is left invalid
// because a session above zero takes the place of the day as the scope.
TRelatorioGerencial::TGaveta TRelatorioGerencial::GavetaDaSessao(int sessao) const
{
    TGaveta gaveta;
    Montar(QStringLiteral("RESUMO"), {}, sessao, &gaveta);
    return gaveta;
}

// The single routine behind both public methods. `sessaoDada` above zero imposes that session and
// skips the search for an open one; `gaveta` may be null and is filled only when given.
QStringList TRelatorioGerencial::Montar(const QString& aTipo, const QDate& aDataHoje, int sessaoDada,
                                        TGaveta* gaveta) const
{
    const TRConfiguracao& cfg = FConfiguracao;
    const int W = cfg.ColunasCondensado;
    // The clock is read once, so the day used for filtering and the date and time in the heading
    // cannot fall on two sides of midnight.
    const QDateTime agora = FRelogio ? FRelogio() : QDateTime::currentDateTime();
    // No day, or the zero date (30/12/1899), means today.
    const QDate dia = (aDataHoje.isValid() && aDataHoje != QDate(1899, 12, 30)) ? aDataHoje : agora.date();
    // Zero stands for no operator or no terminal configured. The matching condition is then left
    // out of the sales queries, and its value must not be bound either.
    const bool porOperador = cfg.Operador > 0;
    const bool porTerminal = cfg.TerminalPDV > 0;

    // Joins the SQL fragments with line breaks, so a fragment without a trailing space, such as
    // "FROM VENDAS", cannot run into the next word. An empty fragment leaves just a blank line.
    auto preparar = [this](QSqlQuery& q, const QStringList& partes, const char* operacao) {
        persistencia::preparar(q, partes.join(QLatin1Char('\n')), operacao);
    };

    // The operator's cash session, when one is open on this terminal (the terminal's newest
    // session) and had started by the day asked: the drawer is that session's, its sales
    // (CAIXA_ID), its movements and its returns whatever day they fall on (a session open across
    // midnight, a sale of an earlier day concluded in it), so an operator's second session of a
    // day counts nothing of the first.
    int sessao = sessaoDada;
    // A session given by the caller wins. Without an operator no session is looked for and the
    // report covers the day.
    if (sessao == 0 && porOperador) {
        const int aberta = devolucaocaixa::SessaoAberta(FPrincipal, cfg.TerminalPDV);
        if (aberta > 0) {
            QSqlQuery q(FPrincipal);
            preparar(q, {QStringLiteral("SELECT INICIO FROM MOVIMENTO WHERE ID=:SESSAO")},
                     "ler a sessão de caixa aberta");
            q.bindValue(QStringLiteral(":SESSAO"), aberta);
            persistencia::executar(q, "ler a sessão de caixa aberta");
            // A session that began after the day asked cannot hold that day's drawer. With a
            // session opened on the 10th, a report for the 9th stays a day report, while one for
            // the 10th or 11th uses the session.
            if (q.next() && q.value(0).toDate() <= dia)
                sessao = aberta;
        }
    }
    // From here on this flag decides whether a query carries a date placeholder or a session one.
    // The SQL text and the bindings test the same conditions and have to change together, since a
    // placeholder without a value makes the query fail or match nothing.
    const bool doDia = sessao == 0;

    // 1. Sales of the day, concluded ("S") or cancelled ("C").
    QStringList sqlVendas{
        QStringLiteral("SELECT "),
        QStringLiteral("COUNT(VENDAS.CODIGO) AS QTDEVENDA "),
        QStringLiteral(",COALESCE(SUM(VENDAS.TROCO),0) AS VVALORTROCO"),
        QStringLiteral(",COALESCE(SUM(VENDAS.TOTAL_NF),0) AS VVALORTOTAL"),
        QStringLiteral(",COALESCE(SUM(VENDAS.VLR_DESCONTO),0) AS VVALORDESCONTO"),
        QStringLiteral(",COALESCE(SUM(VENDAS.VALORDINHEIRO),0) AS VVALORDINHEIRO"),
        QStringLiteral(",COALESCE(SUM(VENDAS.VALORCARTAOCREDITO),0) AS VVALORCARTAOCREDITO"),
        QStringLiteral(",COALESCE(SUM(VENDAS.VALORCARTAODEBITO),0) AS VVALORCARTAODEBITO"),
        QStringLiteral("FROM VENDAS"),
        QStringLiteral("WHERE"),
        doDia ? QStringLiteral(" CAST(VENDAS.EMISSAO AS DATE)=:DTHOJE AND") : QString(),
        QStringLiteral(" VENDAS.OPERACAO=:VSTATUS "),
        QStringLiteral(" AND VENDAS.CUPOM='S'"),
        QStringLiteral(" AND VENDAS.STATUS='S'")};
    // The operator and terminal conditions are added to the session's as well: a session narrows
    // the sales further and does not replace these filters.
    if (porOperador)
        sqlVendas << QStringLiteral("AND VENDAS.OPERADOR=:OPERADOR");
    if (porTerminal)
        sqlVendas << QStringLiteral("AND VENDAS.TERMINAL=:TERMINAL");
    if (sessao > 0)
        sqlVendas << QStringLiteral("AND VENDAS.CAIXA_ID=:SESSAO");
    // Runs the same SQL once for each OPERACAO value, changing only :VSTATUS, so concluded and
    // cancelled sales are chosen by identical filters. An aggregate without GROUP BY returns one
    // row even when no sale matches, and COALESCE turns its null sums into zero.
    auto vendasDoDia = [&](const char* operacao) {
        QSqlQuery q(FPrincipal);
        preparar(q, sqlVendas, "ler as vendas do dia");
        if (doDia)
            q.bindValue(QStringLiteral(":DTHOJE"), dia);
        q.bindValue(QStringLiteral(":VSTATUS"), QString::fromLatin1(operacao));
        if (porOperador)
            q.bindValue(QStringLiteral(":OPERADOR"), cfg.Operador);
        if (porTerminal)
            q.bindValue(QStringLiteral(":TERMINAL"), cfg.TerminalPDV);
        if (sessao > 0)
            q.bindValue(QStringLiteral(":SESSAO"), sessao);
        persistencia::executar(q, "ler as vendas do dia");
        TVendasDia v;
        if (q.next()) {
            v.Quantidade = persistencia::inteiro(q.value("QTDEVENDA"));
            v.Troco = Valor(q, "VVALORTROCO");
            v.Total = Valor(q, "VVALORTOTAL");
            v.Desconto = Valor(q, "VVALORDESCONTO");
            v.Dinheiro = Valor(q, "VVALORDINHEIRO");
            v.CartaoCredito = Valor(q, "VVALORCARTAOCREDITO");
            v.CartaoDebito = Valor(q, "VVALORCARTAODEBITO");
        }
        return v;
    };
    // The two sets cannot overlap, as a sale has one OPERACAO. Of the cancelled figures only Total
    // is used below; the money those sales left in the drawer is worked out sale by sale further
    // down.
    const TVendasDia vendas = vendasDoDia("S");
    const TVendasDia canceladas = vendasDoDia("C");

    // 3 and 4. Cash-ins and cash-outs of the day.
    auto registrador = [&](const QStringList& partes, const char* quantidade, const char* valor,
                           const char* operacao, const std::function<void(const QSqlQuery&)>& mais = {}) {
        QSqlQuery q(FPrincipal);
        preparar(q, partes, operacao);
        // The terminal is bound whatever its value, unlike in the sales queries, so each statement
        // handed to this lambda must contain :TERMINAL.
        q.bindValue(QStringLiteral(":TERMINAL"), cfg.TerminalPDV);
        if (doDia)
            q.bindValue(QStringLiteral(":DTHOJE"), dia);
        // Follows the choice doOperador makes when it writes the condition: a session takes the
        // place of the operator, so the two are not bound together.
        if (sessao > 0)
            q.bindValue(QStringLiteral(":SESSAO"), sessao);
        else if (porOperador)
            q.bindValue(QStringLiteral(":OPERADOR"), cfg.Operador);
        persistencia::executar(q, operacao);
        TRegistradorDia r;
        if (q.next()) {
            r.Quantidade = persistencia::inteiro(q.value(QLatin1String(quantidade)));
            r.Valor = Valor(q, valor);
            // The callback reads further columns of the same row, so it has to run here, while the
            // query is still placed on it.
            if (mais)
                mais(q);
        }
        return r;
    };
    // Each movement belongs to the session whose drawer it went into: with the operator's
    // session open, every movement of that session, whoever made it, and none of another
    // session; otherwise the operator's own of the day (every operator's with none logged in).
    const auto doOperador = [sessao](const QString& tabela) {
        return sessao > 0 ? QStringLiteral("%1.IDMOVIMENTO=:SESSAO").arg(tabela)
                          : QStringLiteral("%1.IDOPERADOR=:OPERADOR").arg(tabela);
    };
    QStringList sqlReforco{QStringLiteral("select  count(REFORCO.IDMOVIMENTO) as qtref,  "
                                          "COALESCE(sum(REFORCO.valor),0) as vdinheiro  from REFORCO "),
                           QStringLiteral("where"), QStringLiteral("REFORCO.IDCAIXA=:TERMINAL")};
    if (doDia)
        sqlReforco << QStringLiteral("AND ") << QStringLiteral(" CAST(REFORCO.DATA AS DATE)=:DTHOJE ");
    if (porOperador)
        sqlReforco << QStringLiteral("AND ") << doOperador(QStringLiteral("REFORCO"));
    QStringList sqlRetirada{QStringLiteral(" SELECT  "),
                            QStringLiteral(" COUNT(RETIRADA.IDMOVIMENTO) AS QTSANG, "),
                            QStringLiteral(" COALESCE(SUM(RETIRADA.VALOR),0) AS VSANGRIA "),
                            QStringLiteral(" FROM RETIRADA "),
                            QStringLiteral(" WHERE "),
                            QStringLiteral(" RETIRADA.IDCAIXA=:TERMINAL")};
    if (doDia)
        sqlRetirada << QStringLiteral(" AND CAST(RETIRADA.DATA AS DATE)=:DTHOJE  ");
    if (porOperador)
        sqlRetirada << QStringLiteral(" and ") + doOperador(QStringLiteral("RETIRADA"));
    // The aliases of the REFORCO query are written in lower case and asked for in upper case. This
    // works because Qt compares field names without regard to case.
    const TRegistradorDia reforco = registrador(sqlReforco, "QTREF", "VDINHEIRO", "ler os reforços do dia");
    const TRegistradorDia sangria = registrador(sqlRetirada, "QTSANG", "VSANGRIA", "ler as retiradas do dia");
    // Money paid back after the fact: a session's item returns and its refunds of earlier
    // sessions' sales cancelled after them; the day's item returns. A cancelled sale leaves the
    // sales of its day and of its own session, and takes its item returns with it there (the
    // refund of a later session pays back only what they did not). By the session that paid it,
    // so by the terminal and operator of that session. The line counts what left the drawer in
    // cash; a refund's card parts come off their card lines.
    const QString emDinheiro = QStringLiteral("(D.VALOR_DEVOLUCAO - COALESCE(D.VALOR_CARTAOCREDITO,0) - "
                                              "COALESCE(D.VALOR_CARTAODEBITO,0))");
    // The count takes only rows that paid out more than half a cent in cash, while the sums take
    // every row. A return of 30.00 made wholly to a credit card counts 0 and adds 0.00 to the
    // cash, but still adds 30.00 to VCREDITO. The LEFT JOIN keeps a return whose sale is not
    // found.
    QStringList sqlDevolucao{
        QStringLiteral("SELECT COUNT(CASE WHEN %1 > 0.005 THEN 1 END) AS QTDEV, COALESCE(SUM(%1),0) "
                       "AS VDEVOLUCAO, COALESCE(SUM(D.VALOR_CARTAOCREDITO),0) AS VCREDITO, "
                       "COALESCE(SUM(D.VALOR_CARTAODEBITO),0) AS VDEBITO FROM CAIXA_DEVOLUCAO_EXCLUSAO D "
                       "JOIN MOVIMENTO M ON M.ID = D.CAIXA_ID LEFT JOIN VENDAS V ON V.CODIGO = D.IDVENDA")
            .arg(emDinheiro),
        QStringLiteral("WHERE M.IDCAIXA=:TERMINAL")};
    const QString item = QLatin1String(devolucaocaixa::Item);
    // COALESCE lets a return with no sale, or with a null OPERACAO, pass as not cancelled; a bare
    // comparison with null would drop it. For the same reason the session branch uses IS DISTINCT
    // FROM, so a sale without a CAIXA_ID counts as belonging to another session and its item
    // returns stay in.
    if (doDia)
        sqlDevolucao << QStringLiteral("AND D.DATA=:DTHOJE")
                     << QStringLiteral("AND D.TIPO_EXCLUSAO='%1'").arg(item)
                     << QStringLiteral("AND COALESCE(V.OPERACAO,'')<>'C'");
    else
        sqlDevolucao << QStringLiteral("AND D.TIPO_EXCLUSAO IN ('%1','%2')")
                            .arg(item, QLatin1String(devolucaocaixa::Cancelamento))
                     << QStringLiteral("AND (D.TIPO_EXCLUSAO<>'%1' OR COALESCE(V.OPERACAO,'')<>'C' OR "
                                       "V.CAIXA_ID IS DISTINCT FROM D.CAIXA_ID)")
                            .arg(item);
    if (sessao > 0)
        sqlDevolucao << QStringLiteral("AND D.CAIXA_ID=:SESSAO");
    else if (porOperador)
        sqlDevolucao << QStringLiteral("AND M.IDOPERADOR=:OPERADOR");
    // Filled by the callback below, since TRegistradorDia has room for one amount only. They are
    // taken off the card lines, not off the cash.
    Money devolvidoCredito, devolvidoDebito;
    const TRegistradorDia devolucao =
        registrador(sqlDevolucao, "QTDEV", "VDEVOLUCAO", "ler as devoluções do dia", [&](const QSqlQuery& q) {
            devolvidoCredito = Valor(q, "VCREDITO");
            devolvidoDebito = Valor(q, "VDEBITO");
        });

    // A sale cancelled in its own session (it has no refund row) or, in a day's summary, any
    // cancelled sale of the day: it left the sales with its item returns, but what they paid
    // out and what the cancellation left on each line moved all the same.
    Money mantidoDinheiro, mantidoCredito, mantidoDebito;
    {
        // This condition goes into two subqueries: VJA adds up everything the sale's item returns
        // paid back, wherever that happened, and VAQUI only what was paid within this day or
        // session.
        const QString itensDaVenda = QStringLiteral("D.IDVENDA=V.CODIGO AND D.TIPO_EXCLUSAO='%1'").arg(item);
        QStringList sqlMantido{
            QStringLiteral("SELECT V.VALORDINHEIRO, V.TROCO, V.VALORCARTAOCREDITO, V.VALORCARTAODEBITO, "
                           "(SELECT COALESCE(SUM(D.VALOR_DEVOLUCAO),0) FROM CAIXA_DEVOLUCAO_EXCLUSAO D "
                           "WHERE %1) AS VJA, (SELECT COALESCE(SUM(D.VALOR_DEVOLUCAO),0) FROM "
                           "CAIXA_DEVOLUCAO_EXCLUSAO D WHERE %1 AND %2) AS VAQUI FROM VENDAS V")
                .arg(itensDaVenda,
                     doDia ? QStringLiteral("D.DATA=:DTHOJE2") : QStringLiteral("D.CAIXA_ID=:SESSAO2")),
            QStringLiteral("WHERE V.OPERACAO='C' AND V.CUPOM='S' AND V.STATUS='S'")};
        // In a session, a sale that has a cancellation refund row is left out, because that row
        // already takes the refund from the drawer that paid it. A day report does not read those
        // rows, so it works out the effect of each cancelled sale here.
        if (doDia)
            sqlMantido << QStringLiteral("AND CAST(V.EMISSAO AS DATE)=:DTHOJE");
        else
            sqlMantido << QStringLiteral("AND V.CAIXA_ID=:SESSAO")
                       << QStringLiteral("AND NOT EXISTS (SELECT 1 FROM CAIXA_DEVOLUCAO_EXCLUSAO C WHERE "
                                         "C.IDVENDA=V.CODIGO AND C.TIPO_EXCLUSAO='%1')")
                              .arg(QLatin1String(devolucaocaixa::Cancelamento));
        if (porOperador)
            sqlMantido << QStringLiteral("AND V.OPERADOR=:OPERADOR");
        if (porTerminal)
            sqlMantido << QStringLiteral("AND V.TERMINAL=:TERMINAL");
        QSqlQuery q(FPrincipal);
        preparar(q, sqlMantido, "ler as vendas canceladas");
        // The scope value appears twice in the statement, in the subquery and in the outer WHERE,
        // under names that differ by the final 2. Both get the same value, and renaming one
        // placeholder means renaming its pair.
        const QString chave = doDia ? QStringLiteral(":DTHOJE") : QStringLiteral(":SESSAO");
        const QVariant escopo = doDia ? QVariant(dia) : QVariant(sessao);
        q.bindValue(chave, escopo);
        q.bindValue(chave + QLatin1Char('2'), escopo);
        if (porOperador)
            q.bindValue(QStringLiteral(":OPERADOR"), cfg.Operador);
        if (porTerminal)
            q.bindValue(QStringLiteral(":TERMINAL"), cfg.TerminalPDV);
        persistencia::executar(q, "ler as vendas canceladas");
        while (q.next()) {
            // Each amount is rounded before it is used, so the differences below are exact to the
            // cent. Columns are read by position: changing the order of the SELECT list changes
            // the meaning of valor(0) to valor(5).
            const auto valor = [&q](int coluna) { return NaLinha(persistencia::dinheiro(q.value(coluna))); };
            // Cash handed over less the change given: 100.00 received with 20.00 of change is
            // 80.00 that stayed in the drawer.
            const Money dinheiro = valor(0) - valor(1);
            // What the cancellation paid back, by the routine that paid it.
            const devolucaocaixa::TDevolucaoCancelamento d =
                devolucaocaixa::ARestituir(dinheiro, valor(2), valor(3), valor(4));
            // What remains of the sale's cash after the refund and the item returns paid here.
            // With 80.00 net and 30.00 returned earlier, a cash refund of 50.00 leaves 80.00 -
            // 50.00 - 30.00 = 0.00. Had another session paid that 30.00, valor(5) would be zero
            // and 30.00 would stay here, matched by the 30.00 missing from the other drawer.
            mantidoDinheiro += dinheiro - d.Dinheiro - valor(5);
            mantidoCredito += valor(2) - d.Credito;
            mantidoDebito += valor(3) - d.Debito;
        }
    }
    // The session's refunds of cancelled sales, each named on its lines.
    struct TReembolso {
        // One cancellation refund split by means of payment. The list serves only the printed
        // detail: its amounts are already in the refund sums read above and must not be added to a
        // total again.
        int Venda = 0;
        Money Dinheiro, Credito, Debito;
    };
    std::vector<TReembolso> reembolsos;
    // Only a session report lists these. In a day report the list stays empty, in line with the
    // day's refund query, which takes item returns only.
    if (sessao > 0) {
        QSqlQuery q(FPrincipal);
        preparar(q,
                 {QStringLiteral("SELECT IDVENDA, VALOR_DEVOLUCAO, COALESCE(VALOR_CARTAOCREDITO,0), "
                                 "COALESCE(VALOR_CARTAODEBITO,0) FROM CAIXA_DEVOLUCAO_EXCLUSAO WHERE "
                                 "CAIXA_ID=:SESSAO AND TIPO_EXCLUSAO='%1' ORDER BY ID")
                      .arg(QLatin1String(devolucaocaixa::Cancelamento))},
                 "ler os cancelamentos devolvidos");
        q.bindValue(QStringLiteral(":SESSAO"), sessao);
        persistencia::executar(q, "ler os cancelamentos devolvidos");
        while (q.next()) {
            TReembolso r;
            r.Venda = persistencia::inteiro(q.value(0));
            r.Credito = NaLinha(persistencia::dinheiro(q.value(2)));
            r.Debito = NaLinha(persistencia::dinheiro(q.value(3)));
            // VALOR_DEVOLUCAO is the whole refund, so cash is what the cards leave: 100.00 with
            // 60.00 on credit and 15.00 on debit gives 25.00. Rounding each part first keeps the
            // three equal to the rounded whole.
            r.Dinheiro = NaLinha(persistencia::dinheiro(q.value(1))) - r.Credito - r.Debito;
            reembolsos.push_back(r);
        }
    }

    // Every figure computed from others is computed from them as printed, so the summary adds
    // up by plain addition even over amounts stored with more than two decimals.
    const Money vendaBruta = NaLinha(vendas.Total) + NaLinha(canceladas.Total) + NaLinha(vendas.Desconto);
    // The change comes off here, once. Cancelled sales are not in the first two terms, so the cash
    // they left behind is added separately.
    const Money dinheiroVendas = NaLinha(vendas.Dinheiro) - NaLinha(vendas.Troco) + mantidoDinheiro;
    // Cash-ins raise the drawer; cash-outs and cash paid back lower it: 200.00 - 150.00 - 30.00 =
    // 20.00. The result may be negative.
    const Money registradores = NaLinha(reforco.Valor) - NaLinha(sangria.Valor) - NaLinha(devolucao.Valor);
    const Money dinheiroGaveta = dinheiroVendas + registradores;
    // Starts from the concluded sales' card amount, takes off the card part of refunds and adds
    // what cancelled sales left on the card. The debit line follows the same rule.
    const Money credito = NaLinha(vendas.CartaoCredito) - NaLinha(devolvidoCredito) + mantidoCredito;
    const Money debito = NaLinha(vendas.CartaoDebito) - NaLinha(devolvidoDebito) + mantidoDebito;
    const Money totalGaveta = dinheiroGaveta + credito + debito;
    // The caller's amounts are the same three values the payment block prints, in the order cash,
    // credit, debit. TGaveta is filled by position, so its members must keep that order.
    if (gaveta)
        *gaveta = {dinheiroGaveta, credito, debito};

    QStringList linhas;
    // The type changes only the title here and the signature block at the end; the figures do not
    // depend on it. Any other type gets no title line.
    if (aTipo == QLatin1String("OPERADOR")) {
        linhas << QStringLiteral("SAIDA DE OPERADOR")
               << QStringLiteral("Operador: ") + QString::number(cfg.Operador) + QStringLiteral(" ") +
                      cfg.OperadorNome;
    } else if (aTipo == QLatin1String("CAIXA")) {
        linhas << QStringLiteral("FECHAMENTO DO CAIXA");
    } else if (aTipo == QLatin1String("RESUMO")) {
        linhas << QStringLiteral("RESUMO FINANCEIRO");
    }
    linhas << QStringLiteral("MOVIMENTO DO DIA: ") + Data(agora.date()) + QStringLiteral(" ") + Hora(agora)
           << QString();

    // The lines read as a sum: with 900.00 of concluded sales, 60.00 cancelled and 40.00 of
    // discounts, gross is 1000.00, and 1000.00 - 40.00 - 60.00 gives back the net 900.00. Only the
    // concluded sales' discounts are in it.
    linhas << Centralizar(QStringLiteral(" TOTALIZADORES "), W, QLatin1Char('-'))
           << Totalizador(QStringLiteral("=Venda Bruta"), vendaBruta)
           << Totalizador(QStringLiteral("-Descontos"), vendas.Desconto)
           << Totalizador(QStringLiteral("-Cancelamentos"), canceladas.Total)
           << Totalizador(QStringLiteral("=Venda Liquida"), vendas.Total) << QStringLiteral(" ");

    // 2. ICMS by rate of the day's concluded sales.
    linhas << Centralizar(QStringLiteral(" I C M S "), W, QLatin1Char('-'))
           << Direita(QStringLiteral("TOTALIZADOR"), 30) + Direita(QStringLiteral("   Imposto"), 15) +
                  QStringLiteral("     ") + Direita(QStringLiteral("Base Calculo"), 12);
    // Each rate's base is what its items were charged, each item valued as its sale's document
    // values it (a CF-e for a SAT sale), the value its taxes were computed on; a cancelled item
    // charged nothing. Rates in ascending order, as a grouping by rate returns them.
    QStringList sqlIcms{
        QStringLiteral("SELECT "),
        QStringLiteral(" VENDAS_ITENS.ICMS, VENDAS_ITENS.VLR_ICMS, VENDAS_ITENS.QUANTIDADE, "),
        QStringLiteral(" VENDAS_ITENS.VLR_UNIT, VENDAS_ITENS.VLR_DESCONTO, VENDAS_ITENS.CFOP, "),
        QStringLiteral(" VENDAS.TIPONF "),
        QStringLiteral(" FROM VENDAS_ITENS INNER JOIN VENDAS "),
        QStringLiteral(" ON VENDAS.CODIGO = VENDAS_ITENS.CODIGO "),
        QStringLiteral(" WHERE  "),
        doDia ? QStringLiteral(" CAST(VENDAS.EMISSAO AS DATE)=:DTHOJE AND") : QString(),
        QStringLiteral("  VENDAS.STATUS='S'  "),
        QStringLiteral(" AND VENDAS.OPERACAO='S' "),
        QStringLiteral(" AND COALESCE(VENDAS_ITENS.STATUS,'')<>'C' ")};
    if (porOperador)
        sqlIcms << QStringLiteral(" AND VENDAS.OPERADOR=:OPERADOR ");
    if (porTerminal)
        sqlIcms << QStringLiteral("AND VENDAS.TERMINAL=:TERMINAL");
    if (sessao > 0)
        sqlIcms << QStringLiteral("AND VENDAS.CAIXA_ID=:SESSAO");
    // The grouping below compares each row with the previous rate only, so it depends on this
    // ordering.
    sqlIcms << QStringLiteral(" ORDER BY VENDAS_ITENS.ICMS ");
    QSqlQuery qIcms(FPrincipal);
    // The rows are read once from first to last, so the driver does not have to keep them for
    // moving back.
    qIcms.setForwardOnly(true);
    preparar(qIcms, sqlIcms, "ler o ICMS do dia");
    if (doDia)
        qIcms.bindValue(QStringLiteral(":DTHOJE"), dia);
    if (porOperador)
        qIcms.bindValue(QStringLiteral(":OPERADOR"), cfg.Operador);
    if (porTerminal)
        qIcms.bindValue(QStringLiteral(":TERMINAL"), cfg.TerminalPDV);
    if (sessao > 0)
        qIcms.bindValue(QStringLiteral(":SESSAO"), sessao);
    persistencia::executar(qIcms, "ler o ICMS do dia");
    struct TAliquotaDia {
        Money Aliquota, Imposto, Base;
    };
    std::vector<TAliquotaDia> aliquotas;
    while (qIcms.next()) {
        const Money aliquota = Valor(qIcms, "ICMS");
        // A new group opens when the rate differs from the last one: rates 7, 7, 18 give two
        // groups. If the rows came unordered, a rate could be printed on several lines.
        if (aliquotas.empty() || aliquotas.back().Aliquota != aliquota)
            aliquotas.push_back({aliquota, Money(), Money()});
        aliquotas.back().Imposto += Valor(qIcms, "VLR_ICMS");
        // The base is added up unrounded and rounded only when its line is made. TIPONF is trimmed
        // so that padding blanks do not keep a SAT sale from being recognised, which would value
        // its items by the other document's rule.
        aliquotas.back().Base +=
            ValorItemDocumento(
                Valor(qIcms, "QUANTIDADE"), Valor(qIcms, "VLR_UNIT"), Valor(qIcms, "VLR_DESCONTO"),
                persistencia::inteiro(qIcms.value(QStringLiteral("CFOP"))),
                persistencia::texto(qIcms.value(QStringLiteral("TIPONF"))).trimmed() == QLatin1String("SAT"))
                .Liquido();
    }
    Money somaIcms;
    Money somaBase;
    for (const TAliquotaDia& a : aliquotas) {
        // The totals add the rounded lines, not the raw sums. Two rates with 10.004 of tax each
        // print 10.00 and 10.00, and the total is 20.00, where rounding the raw 20.008 would print
        // 20.01.
        const Money icms = NaLinha(a.Imposto);
        const Money base = NaLinha(a.Base);
        somaIcms += icms;
        somaBase += base;
        linhas << Direita(Direita(Dinheiro(a.Aliquota), 6), 30) + ColunaValor(Dinheiro(icms), 10) +
                      QString(9, QLatin1Char(' ')) + ColunaValor(Dinheiro(base), 12);
    }
    // Printed even when no item was found; the total line then shows zeros.
    linhas << Direita(QStringLiteral(" "), 30) + Repetir(QLatin1Char('-'), 10) +
                  QString(9, QLatin1Char(' ')) + Repetir(QLatin1Char('-'), 12)
           << Direita(QStringLiteral("TOTAL"), 30) + ColunaValor(Dinheiro(somaIcms), 10) +
                  QString(9, QLatin1Char(' ')) + ColunaValor(Dinheiro(somaBase), 12)
           << QStringLiteral(" ");

    linhas << Centralizar(QStringLiteral(" REGISTRADORES NAO FISCAIS "), W, QLatin1Char('-'))
           << Direita(QStringLiteral("REFORCO"), 25) +
                  Esquerda(ZerosEsquerda(QString::number(reforco.Quantidade), 4), 11) +
                  QString(15, QLatin1Char(' ')) + ColunaValor(Dinheiro(reforco.Valor), 10)
           << Direita(QStringLiteral("SANGRIA"), 25) +
                  Esquerda(ZerosEsquerda(QString::number(sangria.Quantidade), 4), 11) +
                  QString(15, QLatin1Char(' ')) + ColunaValor(Dinheiro(sangria.Valor), 10);
    // The quantity counts only returns with a cash part, so a period whose returns all went to
    // cards prints no line here, though its card totals below are lower.
    if (devolucao.Quantidade > 0)
        linhas << Direita(QStringLiteral("DEVOLUCAO"), 25) +
                      Esquerda(ZerosEsquerda(QString::number(devolucao.Quantidade), 4), 11) +
                      QString(15, QLatin1Char(' ')) + ColunaValor(Dinheiro(devolucao.Valor), 10);
    // Names the sale behind each refund and how it was paid back. These lines are detail: their
    // cash is already in the DEVOLUCAO amount and their card parts in the card totals, so the
    // TOTAL below does not add them.
    for (const TReembolso& r : reembolsos) {
        const QString venda = QStringLiteral("  VENDA %1 CANCELADA").arg(r.Venda);
        const std::pair<const char*, Money> partes[] = {
            {"Dinheiro", r.Dinheiro}, {"TEFPos-Credito", r.Credito}, {"TEFPos-Debito", r.Debito}};
        // A part equal to zero is skipped, so a refund made wholly in cash takes one line and a
        // mixed one takes up to three.
        for (const auto& [rotulo, valor] : partes)
            if (valor != Money())
                linhas << Direita(venda, 30) + Direita(QLatin1String(rotulo), 21) +
                              ColunaValor(Dinheiro(valor), 10);
    }
    linhas << Esquerda(Repetir(QLatin1Char('-'), 12), 61)
           << LinhaValor(QStringLiteral("TOTAL"), 51, Dinheiro(registradores), 10) << QStringLiteral(" ");

    // The drawer total is cash plus credit plus debit. The change is shown for information and is
    // not subtracted again, since the cash line already has it taken off: 80.00 in cash after
    // 20.00 of change, with 50.00 credit and 10.00 debit, totals 140.00.
    linhas << Centralizar(QStringLiteral(" REGISTRADORES DE PAGAMENTO "), W, QLatin1Char('-'))
           << Totalizador(QStringLiteral("Dinheiro"), dinheiroGaveta)
           << Totalizador(QStringLiteral("TEFPos-Credito"), credito)
           << Totalizador(QStringLiteral("TEFPos-Debito"), debito)
           << Totalizador(QStringLiteral("-Troco"), vendas.Troco)
           << Esquerda(Repetir(QLatin1Char('-'), 12), 61)
           << Totalizador(QStringLiteral("TOTAL DA GAVETA"), totalGaveta);

    linhas << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
    // Only the operator's sign-off carries a line to sign; the other types end with blank lines.
    if (aTipo == QLatin1String("OPERADOR"))
        linhas << Centralizar(Repetir(QLatin1Char('_'), 41), W)
               << Centralizar(QStringLiteral("Assinatura"), W);
    linhas << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
    return linhas;
}
