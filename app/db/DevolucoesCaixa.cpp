#include "DevolucoesCaixa.h"

#include <QSqlQuery>
#include <QString>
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

void Registrar(QSqlDatabase principal, int caixa, Money valor, const QDateTime& quando, int vendedor,
               const char* tipo)
{
    QSqlQuery q(principal);
    preparar(
        q,
        QStringLiteral("insert into caixa_devolucao_exclusao(caixa_id,valor_devolucao,data,hora,vendedor,"
                       "tipo_exclusao) values(:pcaixa_id,:pvalor_devolucao,:pdata,:phora,:pvendedor,"
                       ":ptipo_exclusao)"),
        "registrar a devolução");
    q.bindValue(QStringLiteral(":pcaixa_id"), caixa);
    q.bindValue(QStringLiteral(":pvalor_devolucao"), paraBanco(valor));
    q.bindValue(QStringLiteral(":pdata"), quando.date());
    q.bindValue(QStringLiteral(":phora"), quando.time());
    q.bindValue(QStringLiteral(":pvendedor"), vendedor);
    q.bindValue(QStringLiteral(":ptipo_exclusao"), QString::fromLatin1(tipo));
    executar(q, "registrar a devolução");
}

void RegistrarCancelamento(QSqlDatabase principal, int venda, int terminal, const QDateTime& quando)
{
    const int sessao = SessaoAberta(principal, terminal);
    if (sessao <= 0)
        return;
    QSqlQuery q(principal);
    preparar(q,
             QStringLiteral("SELECT CAIXA_ID, VENDEDOR, VALORDINHEIRO, TROCO, VALORCARTAOCREDITO, "
                            "VALORCARTAODEBITO FROM VENDAS WHERE CODIGO=:CODIGO"),
             "ler a venda cancelada");
    q.bindValue(QStringLiteral(":CODIGO"), venda);
    executar(q, "ler a venda cancelada");
    if (!q.next() || q.value(0).isNull() || inteiro(q.value(0)) == sessao)
        return;
    // Each amount as the summary prints it, so the return is to the cent what the sale's
    // drawer counted.
    const auto valor = [&q](int coluna) { return dinheiro(q.value(coluna)).RoundTo(2); };
    const Money devolvido = valor(2) - valor(3) + valor(4) + valor(5);
    if (devolvido > Money())
        Registrar(principal, sessao, devolvido, quando, inteiro(q.value(1)), Cancelamento);
}

} // namespace devolucaocaixa
