/*
 * Runs a sale's money statements on the main database: the receivables, the cash-book lines and
 * the client's instalments and store-credit debits. Each call builds its SQL, binds it and
 * executes it on principal_, passing the method's own name along as the label. The receivable
 * insert, total and deletion use loja_ as the company, while the other statements find their rows
 * by sale code alone. No transaction is begun or committed here, so several calls form one unit
 * only inside a transaction the caller holds.
 */
#include "FinanceiroVenda.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "Cadastros.h"

using namespace persistencia;

// QSqlDatabase is a handle: the copy kept here works on the caller's own connection, and so inside
// whatever transaction is open on it.
TFinanceiroVenda::TFinanceiroVenda(QSqlDatabase principal, int loja, Relogio relogio)
    : principal_(std::move(principal)), loja_(loja), relogio_(std::move(relogio))
{
}

void TFinanceiroVenda::InserirContaReceber(int codigoVenda, int notaFiscal, int cliente, int terminal,
                                           int operador, const QDate& vencimento, Money valor,
                                           const QString& prazo, const QString& origem,
                                           const QString& especie, const QString& quitado, int bandeiraCartao)
{
    // Decided once, before the text is built: the column list and the binds below must agree on
    // it. A blank name for form 1 leaves FORMA_PAGTO out of the row.
    const bool temForma = !TCadastros(principal_).NomeFormaPagamento(1).trimmed().isEmpty();

    // This list gives both the columns and the placeholders, so a column added here also needs its
    // bindValue below, under the same condition.
    QStringList colunas{"EMPRESA", "IDVENDA"};
    if (cliente > 0) {
        colunas << "CLIENTE";
    }
    if (temForma) {
        colunas << "FORMA_PAGTO";
    }
    colunas << "IDTERMINAL"
            << "IDOPERADOR"
            << "IDBANDCARTAO"
            << "DATA"
            << "VENCIMENTO";
    if (notaFiscal > 0) {
        colunas << "NOTAFISCAL";
    }
    colunas << "DOCUMENTO"
            << "VALOR"
            << "ESPECIE"
            << "QUITADO"
            << "PRAZOPAGTO"
            << "HISTORICO";

    QSqlQuery q(aberta(principal_));
    // The second join puts ":" before every name but the first, whose colon is in the template:
    // EMPRESA, IDVENDA, CLIENTE becomes "( EMPRESA ,IDVENDA ,CLIENTE ) VALUES ( :EMPRESA ,:IDVENDA
    // ,:CLIENTE )".
    preparar(q,
             QString("INSERT INTO FIN_CTARECEBER ( %1 ) VALUES ( :%2 )")
                 .arg(colunas.join(" ,"), colunas.join(" ,:")),
             "InserirContaReceber");
    q.bindValue(":EMPRESA", loja_);
    q.bindValue(":IDVENDA", codigoVenda);
    if (cliente > 0) {
        q.bindValue(":CLIENTE", cliente);
    }
    if (temForma) {
        q.bindValue(":FORMA_PAGTO", 1);
    }
    q.bindValue(":IDTERMINAL", terminal);
    q.bindValue(":IDOPERADOR", operador);
    q.bindValue(":IDBANDCARTAO", bandeiraCartao);
    q.bindValue(":DATA", relogio_().date());
    q.bindValue(":VENCIMENTO", vencimento);
    if (notaFiscal > 0) {
        q.bindValue(":NOTAFISCAL", notaFiscal);
    }
    q.bindValue(":DOCUMENTO", QString::number(codigoVenda));
    q.bindValue(":VALOR", paraBanco(valor));
    q.bindValue(":ESPECIE", especie);
    q.bindValue(":QUITADO", quitado);
    q.bindValue(":PRAZOPAGTO", prazo);
    // Both values go into a single arg() call, which substitutes in one pass: a "%2" inside the
    // origin text stays as it is.
    q.bindValue(":HISTORICO",
                QString("ORIGEM: %1| CÓDIGO DA VENDA: %2").arg(origem, QString::number(codigoVenda)));
    executar(q, "InserirContaReceber");
}

// With no customer, CLIENTE is left out of the SET and keeps its stored value. Fiscal number and
// series have no such condition: a 0 or an empty series replaces what the rows held.
void TFinanceiroVenda::AtualizarContaReceberVenda(int codigoVenda, int cliente, int operador, int terminal,
                                                  int notaFiscal, const QString& serie)
{
    if (codigoVenda == 0) {
        return;
    }
    QSqlQuery q(aberta(principal_));
    preparar(q,
             QString("UPDATE FIN_CTARECEBER SET IDOPERADOR=:IDOPERADOR ,IDTERMINAL=:IDTERMINAL "
                     ",NOTAFISCAL=:NOTAFISCAL ,SERIENF=:SERIENF%1 WHERE IDVENDA=:IDVENDA")
                 .arg(cliente > 0 ? " ,CLIENTE=:CLIENTE" : ""),
             "AtualizarContaReceberVenda");
    q.bindValue(":IDOPERADOR", operador);
    q.bindValue(":IDTERMINAL", terminal);
    q.bindValue(":NOTAFISCAL", notaFiscal);
    q.bindValue(":SERIENF", serie);
    if (cliente > 0) {
        q.bindValue(":CLIENTE", cliente);
    }
    q.bindValue(":IDVENDA", codigoVenda);
    executar(q, "AtualizarContaReceberVenda");
}

Money TFinanceiroVenda::TotalContaReceberVenda(int codigoVenda) const
{
    if (codigoVenda < 1) {
        return Money();
    }
    QSqlQuery q(aberta(principal_));
    preparar(q, "SELECT SUM(VALOR) AS VALOR FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND IDVENDA=:IDVENDA",
             "TotalContaReceberVenda");
    q.bindValue(":EMPRESA", loja_);
    q.bindValue(":IDVENDA", codigoVenda);
    executar(q, "TotalContaReceberVenda");
    // SUM gives one row even when no receivable matches, with NULL in it, so next() succeeding
    // does not mean the sale has receivables.
    return q.next() ? dinheiro(q.value(0)) : Money();
}

// QUITADO is not looked at: settled receivables go together with the open ones.
void TFinanceiroVenda::ExcluirContasReceberVenda(int codigoVenda)
{
    if (codigoVenda < 1) {
        return;
    }
    QSqlQuery q(aberta(principal_));
    preparar(q, "DELETE FROM FIN_CTARECEBER WHERE EMPRESA=:EMPRESA AND IDVENDA=:IDVENDA",
             "ExcluirContasReceberVenda");
    q.bindValue(":EMPRESA", loja_);
    q.bindValue(":IDVENDA", codigoVenda);
    executar(q, "ExcluirContasReceberVenda");
}

TCrediarioVenda TFinanceiroVenda::CrediarioVenda(int codigoVenda) const
{
    TCrediarioVenda c;
    QSqlQuery q(aberta(principal_));
    q.setForwardOnly(true);
    // RDB$DATABASE has exactly one row, so the four subqueries come back as one record. Joining
    // the tables instead would multiply rows: 3 instalments and 2 debits would make 6 and double
    // the instalment sum. The inner COALESCEs keep a debit with a NULL discount in the sum: 2 x
    // 10.00 with no discount counts 20.00, where a NULL result would be skipped.
    preparar(q,
             "SELECT (SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=:ID1), "
             "(SELECT COALESCE(SUM(CREDIARIO_VALOR), 0) FROM CREDIARIO WHERE IDVENDA=:ID2), "
             "(SELECT COUNT(*) FROM FICHARIO WHERE IDVENDA=:ID3), "
             "(SELECT COALESCE(SUM(COALESCE(FICHARIO_QUANTIDADE, 0) * COALESCE(FICHARIO_VALOR, 0) - "
             "COALESCE(FICHARIO_DESCONTO, 0)), 0) FROM FICHARIO WHERE IDVENDA=:ID4) "
             "FROM RDB$DATABASE",
             "CrediarioVenda");
    for (const char* id : {":ID1", ":ID2", ":ID3", ":ID4"})
        q.bindValue(id, codigoVenda);
    executar(q, "CrediarioVenda");
    if (q.next()) {
        c.QtdeParcelas = inteiro(q.value(0));
        // Rounded after the sum, not row by row: three amounts of 1.234 give 3.702 and so 3.70,
        // where rounding each first would give 3.69.
        c.Parcelas = dinheiro(q.value(1)).RoundTo(2);
        c.QtdeDebitos = inteiro(q.value(2));
        c.Debitos = dinheiro(q.value(3)).RoundTo(2);
    }
    return c;
}

void TFinanceiroVenda::ExcluirCrediarioVenda(int codigoVenda)
{
    // Two separate statements: only the caller's transaction can undo the first when the second
    // fails.
    for (const char* sql :
         {"DELETE FROM CREDIARIO WHERE IDVENDA=:IDVENDA", "DELETE FROM FICHARIO WHERE IDVENDA=:IDVENDA"}) {
        QSqlQuery q(aberta(principal_));
        preparar(q, sql, "ExcluirCrediarioVenda");
        q.bindValue(":IDVENDA", codigoVenda);
        executar(q, "ExcluirCrediarioVenda");
    }
}

bool TFinanceiroVenda::ExcluirParcelasNaoConfirmadas(int codigoVenda)
{
    QSqlQuery q(aberta(principal_));
    // An instalment stays only if the sale's row exists with form 4 and the same client. For a
    // sale stamped 4 for client 7, client 7's instalments stay and client 9's go; with no sale
    // row, or a NULL client on either side, they are deleted. FICHARIO is not touched.
    preparar(q,
             "DELETE FROM CREDIARIO WHERE IDVENDA=:ID1 AND NOT EXISTS (SELECT 1 FROM VENDAS V WHERE "
             "V.CODIGO=:ID2 AND V.FORMAPAGTO=4 AND V.CLIENTE=CREDIARIO.CLIENTE)",
             "ExcluirParcelasNaoConfirmadas");
    q.bindValue(":ID1", codigoVenda);
    q.bindValue(":ID2", codigoVenda);
    executar(q, "ExcluirParcelasNaoConfirmadas");
    // Qt gives -1 when the count cannot be determined, which reads as false here.
    return q.numRowsAffected() > 0;
}

void TFinanceiroVenda::InserirControleCaixa(int codigoVenda, int terminal, int operador, Money valor,
                                            const QString& origem, const QString& direcao,
                                            const QString& tipoMovimento, const QString& especie,
                                            int bandeiraCartao)
{
    QSqlQuery q(aberta(principal_));
    preparar(q,
             "INSERT INTO CTRL_CAIXA( IDVENDA, DOCUMENTO, DATA, DC, ESPECIE, IDTERMINAL, IDOPERADOR, "
             "IDBANDCARTAO, HISTORICO, VLR_CREDITO, VLR_DEBITO, EFETIVADO) VALUES ( :IDVENDA, :DOCUMENTO, "
             ":DATA, :DC, :ESPECIE, :IDTERMINAL, :IDOPERADOR, :IDBANDCARTAO, :HISTORICO, :VLR_CREDITO, "
             ":VLR_DEBITO, :EFETIVADO)",
             "InserirControleCaixa");
    // A null variant that still carries the type double, for the amount column the direction does
    // not use.
    const QVariant nulo(QMetaType::fromType<double>());
    q.bindValue(":IDVENDA", codigoVenda);
    q.bindValue(":DOCUMENTO", QString::number(codigoVenda));
    q.bindValue(":DATA", relogio_().date());
    q.bindValue(":DC", direcao);
    q.bindValue(":ESPECIE", especie);
    q.bindValue(":IDTERMINAL", terminal);
    q.bindValue(":IDOPERADOR", operador);
    q.bindValue(":IDBANDCARTAO", bandeiraCartao);
    q.bindValue(":HISTORICO", QString("ORIGEM: %1 | CÓDIGO DA VENDA: %2 | TIPO DE MOVIMENTACAO: %3")
                                  .arg(origem, QString::number(codigoVenda), tipoMovimento));
    // The comparison is exact, case included. The two tests are independent, so a direction that
    // is neither word is still stored in DC, with both amounts NULL.
    q.bindValue(":VLR_CREDITO", direcao == "CREDITO" ? QVariant(paraBanco(valor)) : nulo);
    q.bindValue(":VLR_DEBITO", direcao == "DEBITO" ? QVariant(paraBanco(valor)) : nulo);
    q.bindValue(":EFETIVADO", QString("S"));
    executar(q, "InserirControleCaixa");
}
