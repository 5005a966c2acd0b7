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

// One row; `caixa` 0 leaves it for the next session opened on `terminal`.
void Inserir(QSqlDatabase principal, int caixa, int terminal, Money valor, Money credito, Money debito,
             const QDateTime& quando, int vendedor, const char* tipo, int venda)
{
    QSqlQuery q(principal);
    preparar(
        q,
        QStringLiteral("insert into caixa_devolucao_exclusao(caixa_id,valor_devolucao,data,hora,vendedor,"
                       "tipo_exclusao,idvenda,idcaixa,valor_cartaocredito,valor_cartaodebito) "
                       "values(:pcaixa_id,:pvalor_devolucao,:pdata,:phora,:pvendedor,:ptipo_exclusao,"
                       ":pidvenda,:pidcaixa,:pcredito,:pdebito)"),
        "registrar a devolução");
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
    executar(q, "registrar a devolução");
}

Money Soma(QSqlDatabase principal, const QString& sql, int venda)
{
    QSqlQuery q(principal);
    preparar(q, sql, "ler as devoluções da venda");
    q.bindValue(QStringLiteral(":VENDA"), venda);
    executar(q, "ler as devoluções da venda");
    return q.next() ? dinheiro(q.value(0)) : Money();
}

} // namespace

void Registrar(QSqlDatabase principal, int caixa, Money valor, const QDateTime& quando, int vendedor,
               const char* tipo, int venda)
{
    Inserir(principal, caixa, 0, valor, Money(), Money(), quando, vendedor, tipo, venda);
}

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
    // drawer counted on each line.
    const auto valor = [&q](int coluna) { return dinheiro(q.value(coluna)).RoundTo(2); };
    d.Dinheiro = valor(2) - valor(3);
    d.Credito = valor(4);
    d.Debito = valor(5);
    // The sale's items deleted before were paid back in cash already: that comes off the cash
    // first, then off the cards, so the sale is never paid back more than its drawer took.
    d.JaDevolvido =
        Soma(principal,
             QStringLiteral("SELECT COALESCE(SUM(VALOR_DEVOLUCAO),0) FROM CAIXA_DEVOLUCAO_EXCLUSAO "
                            "WHERE IDVENDA=:VENDA AND TIPO_EXCLUSAO='%1'")
                 .arg(QLatin1String(Item)),
             venda)
            .RoundTo(2);
    Money pago = d.JaDevolvido;
    for (Money* linha : {&d.Dinheiro, &d.Credito, &d.Debito}) {
        const Money abate = std::max(Money(), std::min(*linha, pago));
        *linha -= abate;
        pago -= abate;
    }
    // In its own session the sale simply leaves that session's sales, and its item returns
    // with it: nothing is written, though the drawer hands back the same amounts.
    if (d.Sessao > 0 && inteiro(q.value(0)) == d.Sessao) {
        d.NaSessaoDaVenda = true;
        return d;
    }
    d.Devolvida = true;
    if (d.Total() > Money())
        Inserir(principal, d.Sessao, d.Terminal, d.Total(), d.Credito, d.Debito, quando, inteiro(q.value(1)),
                Cancelamento, venda);
    return d;
}

QStringList LinhasDevolucao(const TDevolucaoCancelamento& devolucao)
{
    if (!(devolucao.Devolvida || devolucao.NaSessaoDaVenda) || devolucao.JaDevolvido <= Money())
        return {};
    const auto reais = [](Money valor) {
        return QStringLiteral("R$ ") + QString::fromStdString(valor.FormatBR(2));
    };
    QStringList linhas{QStringLiteral("%1 desta venda já foram devolvidos em dinheiro na exclusão de itens.")
                           .arg(reais(devolucao.JaDevolvido))};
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
    if (devolucao.Credito > Money() || devolucao.Debito > Money())
        linhas << QStringLiteral("No cartão, estorne só esse valor, não o total da venda.");
    return linhas;
}

void AdotarPendentes(QSqlDatabase principal, int sessao, int terminal)
{
    QSqlQuery q(principal);
    preparar(q,
             QStringLiteral("UPDATE CAIXA_DEVOLUCAO_EXCLUSAO SET CAIXA_ID=:SESSAO WHERE CAIXA_ID IS NULL AND "
                            "IDCAIXA=:TERMINAL"),
             "trazer as devoluções ao caixa aberto");
    q.bindValue(QStringLiteral(":SESSAO"), sessao);
    q.bindValue(QStringLiteral(":TERMINAL"), terminal);
    executar(q, "trazer as devoluções ao caixa aberto");
}

} // namespace devolucaocaixa
