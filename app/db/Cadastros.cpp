/*
 * Looks up single values of users, payment forms, clients and products by key. Each lookup runs
 * its own prepared query on the shared connection, binds the key as a parameter and reads the
 * first row at most. Finding no row is an ordinary result, not an error. A product field is read
 * in two steps: the text is first resolved to a product code, then the row of that code is read.
 */
#include "Cadastros.h"

#include <string>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "PersistenciaSql.h"
#include "ZURoException.h"

using namespace persistencia;

namespace
{

// Also false for whole numbers beyond the int range: a 13-digit bar code such as "7891234567895"
// fails, and valor is then 0.
bool numeroInteiro(const QString& texto, int& valor)
{
    bool ok = false;
    valor = texto.toInt(&ok);
    return ok;
}

// The named column of the query's current row, trimmed; empty when the query
// found no row. The column name only picks a field of the row read; it never
// reaches the statement text.
QString coluna(const QSqlQuery& q, bool achou, const QString& nome, const char* tabela)
{
    // Looked up in the result's columns, which are known even without a row, so a wrong column
    // name raises whether or not the record exists.
    const int indice = q.record().indexOf(nome);
    if (indice < 0) {
        throw EZURoException(std::string("Campo ") + nome.toStdString() + " não existe em " + tabela + ".");
    }
    return achou ? texto(q.value(indice)).trimmed() : QString("");
}

} // namespace

TCadastros::TCadastros(QSqlDatabase principal) : principal_(std::move(principal)) {}

QString TCadastros::NomeUsuario(int id) const
{
    QSqlQuery q(aberta(principal_));
    preparar(q, "SELECT * FROM USUARIO WHERE ID=:ID", "NomeUsuario");
    q.bindValue(":ID", id);
    executar(q, "NomeUsuario");
    return q.next() ? texto(q.value("USERNAME")) : QString("");
}

QString TCadastros::NomeFormaPagamento(int codigo) const
{
    QSqlQuery q(aberta(principal_));
    preparar(q, "SELECT NOME FROM CAD_FORMAPAGTO WHERE CODIGO=:CODIGO", "NomeFormaPagamento");
    q.bindValue(":CODIGO", codigo);
    executar(q, "NomeFormaPagamento");
    return q.next() ? texto(q.value("NOME")) : QString("");
}

QString TCadastros::CampoCliente(int codigo, const QString& nomeColuna) const
{
    QSqlQuery q(aberta(principal_));
    preparar(q, "select * from CAD_CLIENTES where CODIGO=:CODIGO", "CampoCliente");
    q.bindValue(":CODIGO", codigo);
    executar(q, "CampoCliente");
    const bool achou = q.next();
    return coluna(q, achou, nomeColuna, "CAD_CLIENTES");
}

QString TCadastros::CampoProduto(const QString& codigoOuReferencia, const QString& nomeColuna) const
{
    int numero = 0;
    // Text that is no int comes back unchanged, before any query and before the column name is
    // checked.
    if (!numeroInteiro(codigoOuReferencia, numero)) {
        return codigoOuReferencia;
    }
    QSqlQuery q(aberta(principal_));
    preparar(q, "SELECT * FROM CAD_PRODUTOS where CODIGO=:IDCODIGO", "CampoProduto");
    // A matching reference wins over the code. For "15", a product with REFERENCIA 15 and CODIGO
    // 40 makes this read product 40; without such a reference it reads product 15.
    q.bindValue(":IDCODIGO", CodigoProdutoPorReferencia(codigoOuReferencia));
    executar(q, "CampoProduto");
    const bool achou = q.next();
    return coluna(q, achou, nomeColuna, "CAD_PRODUTOS");
}

QString TCadastros::ReferenciaPorCodigoBarra(const QString& codigoBarra) const
{
    // Only this test trims; the search below uses the bar code exactly as given.
    if (codigoBarra.trimmed().isEmpty()) {
        return QString("");
    }
    QSqlQuery q(aberta(principal_));
    preparar(q, "SELECT * FROM CAD_PRODUTOS where CODIGO_BARRA=:IDCODIGO", "ReferenciaPorCodigoBarra");
    q.bindValue(":IDCODIGO", codigoBarra);
    executar(q, "ReferenciaPorCodigoBarra");
    return q.next() ? texto(q.value("REFERENCIA")) : QString("");
}

int TCadastros::CodigoProdutoPorReferencia(const QString& referencia) const
{
    int resultado = 0;
    // This is the answer when no row is found: "15" gives 15, "AB1" gives 0.
    if (!numeroInteiro(referencia, resultado)) {
        resultado = 0;
    }
    if (referencia.trimmed().isEmpty()) {
        return resultado;
    }
    QSqlQuery q(aberta(principal_));
    preparar(q, "SELECT * FROM CAD_PRODUTOS where REFERENCIA=:IDCODIGO", "CodigoProdutoPorReferencia");
    q.bindValue(":IDCODIGO", referencia);
    executar(q, "CodigoProdutoPorReferencia");
    if (q.next()) {
        const QString codigo = texto(q.value("CODIGO"));
        // When both texts are equal, the number parsed from the argument is kept.
        if (codigo != texto(q.value("REFERENCIA"))) {
            resultado = inteiro(q.value("CODIGO"));
        }
    }
    // No row: a whole-number argument already is the result.
    return resultado;
}
