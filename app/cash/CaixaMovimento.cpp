/*
 * Keeps the till session in SQL: AbrirMovimento creates the row and returns the ID that the other
 * methods take as their key. They share one connection and an injected clock, so dates come from
 * that clock and not from the database server. Each statement is prepared, bound by name and run
 * under a label with the method's name.
 */
#include "CaixaMovimento.h"

#include <QSqlQuery>
#include <QVariant>

#include "DevolucoesCaixa.h"

using namespace persistencia;

TCaixaMovimento::TCaixaMovimento(QSqlDatabase principal, Relogio relogio)
    : principal_(std::move(principal)), relogio_(std::move(relogio))
{
}

int TCaixaMovimento::AbrirMovimento(int terminal, int operador)
{
    // The session and the refunds it inherits, recorded on the terminal while no session was
    // open, are written together: its drawer pays them.
    TransacaoLocal transacao(aberta(principal_));
    QSqlQuery q(aberta(principal_));
    preparar(
        q,
        "INSERT INTO MOVIMENTO ( IDCAIXA ,IDOPERADOR ,INICIO ,VALORVENDABRUTA ,STATUS ,ENVIADASERVIDOR ) "
        "VALUES ( :IDCAIXA ,:IDOPERADOR ,:INICIO ,:VALORVENDABRUTA ,:STATUS ,:ENVIADASERVIDOR) RETURNING ID",
        "AbrirMovimento");
    q.bindValue(":IDCAIXA", terminal);
    q.bindValue(":IDOPERADOR", operador);
    q.bindValue(":INICIO", relogio_());
    q.bindValue(":VALORVENDABRUTA", 0.0);
    q.bindValue(":STATUS", QString("ABERTO"));
    q.bindValue(":ENVIADASERVIDOR", QString("N"));
    executar(q, "AbrirMovimento");
    // RETURNING makes the INSERT yield a row with the new key. Without a row the ID is 0, no
    // refunds are adopted, and 0 is returned.
    const int id = q.next() ? inteiro(q.value(0)) : 0;
    if (id > 0)
        devolucaocaixa::AdotarPendentes(principal_, id, terminal);
    // Must stay after the adoption: confirmed earlier, the session could be stored without its
    // refunds if AdotarPendentes throws.
    transacao.confirmar("AbrirMovimento");
    return id;
}

void TCaixaMovimento::AtualizarMovimento(int idMovimento, int operador, const QString& modo)
{
    // The comparison is exact, so a lower-case fechado counts as unknown and is refused before any
    // SQL runs.
    const bool fechar = modo == "FECHADO";
    if (!fechar && modo != "OPERADOR") {
        throw EMovimentoCaixa("Problema ao atualizar movimentação.");
    }
    QSqlQuery q(aberta(principal_));
    preparar(q,
             fechar ? "UPDATE MOVIMENTO SET IDOPERADOR=:IDOPERADOR ,STATUS=:STATUS ,FECHAMENTO=:FECHAMENTO "
                      "WHERE ID=:ID"
                    : "UPDATE MOVIMENTO SET IDOPERADOR=:IDOPERADOR WHERE ID=:ID",
             "AtualizarMovimento");
    q.bindValue(":IDOPERADOR", operador);
    // The shorter UPDATE has no such placeholders, so these two values are bound only when
    // closing.
    if (fechar) {
        q.bindValue(":STATUS", QString("FECHADO"));
        q.bindValue(":FECHAMENTO", relogio_());
    }
    q.bindValue(":ID", idMovimento);
    executar(q, "AtualizarMovimento");
}

void TCaixaMovimento::InserirReforco(int idMovimento, int terminal, int operador, Money valor,
                                     const QString& nomeOperador)
{
    QSqlQuery q(aberta(principal_));
    preparar(
        q,
        "INSERT INTO REFORCO( IDMOVIMENTO ,IDCAIXA ,IDOPERADOR ,NOMEOPERADOR ,DATA ,VALOR ,ENVIADASERVIDOR ) "
        "VALUES ( :IDMOVIMENTO ,:IDCAIXA ,:IDOPERADOR ,:NOMEOPERADOR ,:DATA ,:VALOR ,:ENVIADASERVIDOR)",
        "InserirReforco");
    q.bindValue(":IDMOVIMENTO", idMovimento);
    q.bindValue(":IDCAIXA", terminal);
    q.bindValue(":IDOPERADOR", operador);
    q.bindValue(":NOMEOPERADOR", nomeOperador);
    q.bindValue(":DATA", relogio_());
    q.bindValue(":VALOR", paraBanco(valor));
    // New rows start with N, as they do in AbrirMovimento and InserirRetirada.
    q.bindValue(":ENVIADASERVIDOR", QString("N"));
    executar(q, "InserirReforco");
}

void TCaixaMovimento::InserirRetirada(int idMovimento, int terminal, int operador, Money valor,
                                      const QString& nomeOperador, const QString& motivo)
{
    QSqlQuery q(aberta(principal_));
    preparar(q,
             "INSERT INTO RETIRADA( IDMOVIMENTO ,IDCAIXA ,IDOPERADOR ,DATA ,VALOR ,NOMEOPERADOR ,MOTIVO "
             ",ENVIADASERVIDOR ) VALUES ( :IDMOVIMENTO ,:IDCAIXA ,:IDOPERADOR ,:DATA ,:VALOR ,:NOMEOPERADOR "
             ",:MOTIVO ,:ENVIADASERVIDOR)",
             "InserirRetirada");
    q.bindValue(":IDMOVIMENTO", idMovimento);
    q.bindValue(":IDCAIXA", terminal);
    q.bindValue(":IDOPERADOR", operador);
    q.bindValue(":DATA", relogio_());
    // The sign is not turned here: the table, not a minus, marks the row as a cash-out.
    q.bindValue(":VALOR", paraBanco(valor));
    q.bindValue(":NOMEOPERADOR", nomeOperador);
    q.bindValue(":MOTIVO", motivo);
    q.bindValue(":ENVIADASERVIDOR", QString("N"));
    executar(q, "InserirRetirada");
}

Money TCaixaMovimento::TotalReforcoMovimento(int idMovimento, int terminal) const
{
    QSqlQuery q(aberta(principal_));
    preparar(q,
             "SELECT SUM(COALESCE(VALOR,0)) AS VALOR FROM REFORCO WHERE IDMOVIMENTO=:IDMOVIMENTO "
             "AND IDCAIXA=:IDCAIXA",
             "TotalReforcoMovimento");
    q.bindValue(":IDMOVIMENTO", idMovimento);
    q.bindValue(":IDCAIXA", terminal);
    executar(q, "TotalReforcoMovimento");
    // SUM over no rows still returns one row, holding NULL, so that case goes through dinheiro and
    // not Money(). The COALESCE only covers a NULL amount in a single row. Cash-ins of 100,00 and
    // 50,00 give 150,00.
    return q.next() ? dinheiro(q.value(0)) : Money();
}
