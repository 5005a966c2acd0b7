/*
 * Turns a filter and a typed text into a statement on cad_produtos and runs it on the main
 * database. MontarConsultaProdutos only builds the statement and its parameter, and BuscarProdutos
 * binds and runs them, so a text that cannot be read as a number raises before the database is
 * touched. TPesquisaProdutos chains the two, keeps the rows in FProdutos and reads a product's
 * code back by row index.
 */
#include "ProdutosBusca.h"

#include <QSqlQuery>

#include "PersistenciaSql.h"
#include "QuantidadeItem.h"
#include "ZURoException.h"

using namespace persistencia;

const std::vector<QString>& NomesFiltroProduto()
{
    static const std::vector<QString> nomes{
        QStringLiteral("&Nenhum"),           QStringLiteral("&Todos"),      QStringLiteral("&Código"),
        QStringLiteral("C&odigo de Barras"), QStringLiteral("&Fornecedor"), QStringLiteral("&Em Promoção")};
    return nomes;
}

// The description and supplier filters append "%" and so match by prefix: "12" finds the suppliers
// "12" and "123". The barcode and promotion filters bind their value without it.
TConsultaProdutos MontarConsultaProdutos(TListaProdutos lista, TFiltroProduto filtro, const QString& texto)
{
    const bool tabela = lista == TListaProdutos::TabelaPrecos;
    switch (filtro) {
    case TFiltroProduto::Nenhum:
        return {QStringLiteral("select * from cad_produtos where descricao like :pdesc"),
                QStringLiteral(":pdesc"), texto + QLatin1Char('%')};
    case TFiltroProduto::Todos:
        return {QStringLiteral("select * from cad_produtos order by codigo"), QString(), QVariant()};
    case TFiltroProduto::Codigo: {
        bool ok = false;
        // The whole trimmed text must be a decimal int: " 0012 " looks up 12, while "12a" or a
        // number beyond int raises.
        const int codigo = texto.trimmed().toInt(&ok);
        if (!ok) {
            throw EZURoException("Código do produto inválido: \"" + texto.toStdString() + "\"");
        }
        return {QStringLiteral("select * from cad_produtos where codigo = :pcod"), QStringLiteral(":pcod"),
                codigo};
    }
    case TFiltroProduto::CodigoBarras:
        return {tabela ? QStringLiteral("select * from cad_produtos where codigo_barra = :pbarras")
                       : QStringLiteral("select * from cad_produtos where codigo_barra like :pbarras"),
                QStringLiteral(":pbarras"), texto};
    case TFiltroProduto::Fornecedor:
        return {QStringLiteral("select * from cad_produtos where fornecedor like :pfor"),
                QStringLiteral(":pfor"), texto + QLatin1Char('%')};
    case TFiltroProduto::EmPromocao:
        if (tabela) {
            Money preco;
            if (!LerDecimal(texto, preco)) {
                throw EZURoException("Preço promocional inválido: \"" + texto.toStdString() + "\"");
            }
            return {QStringLiteral("select * from cad_produtos where promocao = :pprom"),
                    QStringLiteral(":pprom"), preco.ToDouble()};
        }
        return {QStringLiteral("select * from cad_produtos where promocao like :pprom"),
                QStringLiteral(":pprom"), texto};
    }
    return {};
}

std::vector<QSqlRecord> BuscarProdutos(QSqlDatabase principal, const TConsultaProdutos& consulta)
{
    QSqlQuery q(aberta(principal));
    preparar(q, consulta.Sql, "BuscarProdutos");
    if (!consulta.Parametro.isEmpty()) {
        q.bindValue(consulta.Parametro, consulta.Valor);
    }
    executar(q, "BuscarProdutos");
    std::vector<QSqlRecord> linhas;
    while (q.next()) {
        linhas.push_back(q.record());
    }
    return linhas;
}

TPesquisaProdutos::TPesquisaProdutos(QSqlDatabase principal) : FPrincipal(std::move(principal)) {}

bool TPesquisaProdutos::Procurar(TFiltroProduto filtro, const QString& texto)
{
    if (texto.trimmed().isEmpty()) {
        letras.clear();
        return false;
    }
    FProdutos =
        BuscarProdutos(FPrincipal, MontarConsultaProdutos(TListaProdutos::PesquisaProdutos, filtro, texto));
    return true;
}

int TPesquisaProdutos::Codigo(int linha) const
{
    // A row outside the list, such as -1 or any row before the first search, gives 0.
    if (linha < 0 || linha >= static_cast<int>(FProdutos.size())) {
        return 0;
    }
    return inteiro(FProdutos[static_cast<std::size_t>(linha)].value("CODIGO"));
}
