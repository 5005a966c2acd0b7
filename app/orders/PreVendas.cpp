/*
 * Searches the pre-sales of one database and copies the items of a chosen one into a sale of
 * another. The searches in TPreVendas differ in their SQL and bound values and share two readers,
 * Cabecalhos for headers and Cadastros for id and name lists. TImportacaoPreVenda starts the sale
 * through a callback, takes the items from TPreVendas::Itens, finds each product in the main
 * database and inserts it through TVendas. The databases are never joined in one query: the
 * product id is the only link between them.
 */
#include "PreVendas.h"

#include <algorithm>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "ContextoPrincipal.h"
#include "PersistenciaSql.h"
#include "VendaAtual.h"
#include "Vendas.h"

using persistencia::dinheiro;
using persistencia::executar;
using persistencia::inteiro;
using persistencia::preparar;
using persistencia::texto;

namespace
{

// A null amount counts as zero.
double Numero(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// Values are bound by position, so the list must have the order of the ? marks in the SQL. Call it
// after preparar and before executar.
void Vincular(QSqlQuery& q, const QVariantList& valores)
{
    for (const QVariant& v : valores)
        q.addBindValue(v);
}

} // namespace

TPreVendas::TPreVendas(QSqlDatabase dbOutro) : FConexao(dbOutro.connectionName()) {}

QSqlDatabase TPreVendas::Banco() const
{
    // Only the connection's name is stored and the handle is looked up on each call. The false
    // argument stops Qt from opening a closed connection here, which lets Conectado report its
    // real state. An unknown name gives an invalid handle, which also counts as not open.
    return QSqlDatabase::database(FConexao, false);
}

bool TPreVendas::Conectado() const
{
    return Banco().isOpen();
}

std::vector<TPreVenda> TPreVendas::Cabecalhos(const QString& sql, const QVariantList& valores,
                                              const char* operacao) const
{
    QSqlQuery q(Banco());
    q.setForwardOnly(true);
    preparar(q, sql, operacao);
    Vincular(q, valores);
    executar(q, operacao);
    std::vector<TPreVenda> linhas;
    while (q.next()) {
        TPreVenda p;
        // Columns are read by name because the searches select *, so their position depends on the
        // table.
        p.VendaNotaId = inteiro(q.value(QStringLiteral("VENDA_NOTA_ID")));
        p.DataHora = q.value(QStringLiteral("VENDA_DATA_HORA")).toDateTime();
        p.Total = Numero(q.value(QStringLiteral("VENDA_TOTAL")));
        p.Recebido = Numero(q.value(QStringLiteral("VENDA_RECEBIDO")));
        linhas.push_back(p);
    }
    return linhas;
}

std::vector<TPreVenda> TPreVendas::PorPeriodo(const QDate& inicio, const QDate& fim) const
{
    // The cast drops the time of day and BETWEEN includes both ends: a pre-sale of the 10th at
    // 18:30 is found when the end date is the 10th. A start after the end finds nothing. The id
    // settles the order of equal times.
    return Cabecalhos(QStringLiteral("select * from CAB_VENDAS WHERE CAST(VENDA_DATA_HORA AS DATE) BETWEEN "
                                     "? AND ? ORDER BY VENDA_DATA_HORA, VENDA_NOTA_ID"),
                      {inicio, fim}, "PesquisarPeriodo");
}

std::vector<TPreVenda> TPreVendas::PorNumero(const QString& numero) const
{
    bool ok = false;
    // " 152 " becomes 152, while "15a" or a number too large for an int fails to convert. Those
    // become -1, and the query still runs; it finds nothing as long as no pre-sale has that id.
    int codigo = numero.trimmed().toInt(&ok);
    if (!ok)
        codigo = -1;
    return Cabecalhos(QStringLiteral("SELECT * FROM CAB_VENDAS WHERE VENDA_NOTA_ID=?"), {codigo},
                      "PesquisarNumero");
}

std::vector<TPreVenda> TPreVendas::PorCliente(int clienteId) const
{
    // With IN, a pre-sale that has several FICHARIO rows for the customer is listed once; a join
    // would repeat it.
    return Cabecalhos(QStringLiteral("SELECT * FROM CAB_VENDAS WHERE VENDA_NOTA_ID IN (SELECT VENDA_NOTA_ID "
                                     "FROM FICHARIO WHERE CLIENTE_ID=?) ORDER BY VENDA_NOTA_ID"),
                      {clienteId}, "PesquisarCliente");
}

std::vector<TPreVenda> TPreVendas::PorVendedor(int vendedorId) const
{
    return Cabecalhos(QStringLiteral("SELECT * FROM CAB_VENDAS WHERE VENDEDOR_ID=? ORDER BY VENDA_NOTA_ID"),
                      {vendedorId}, "PesquisarVendedor");
}

std::vector<TPreVenda> TPreVendas::PorValor(const QString& valor) const
{
    Money quantia;
    if (!Money::TryParse(valor.trimmed().toStdString(), quantia))
        return {};
    // The single-precision column holds 9,18 as 9,1800003...: both sides are
    // compared as whole cents (the cast rounds to the nearest).
    const qint64 centavos = quantia.RoundTo(2).units() / 100;
    return Cabecalhos(
        QStringLiteral("SELECT * FROM CAB_VENDAS WHERE CAST(VENDA_RECEBIDO * 100 AS BIGINT) = ? "
                       "ORDER BY VENDA_NOTA_ID"),
        {centavos}, "PesquisarValor");
}

std::vector<TItemPreVenda> TPreVendas::Itens(int vendaNotaId) const
{
    // The inner join returns only items whose product exists in PRODUTOS. The first two values are
    // read by position because I.* brings a second PRODUTO_ID into the result; keep P.PRODUTO_ID
    // and PRODUTO at the front of the select list.
    QSqlQuery q(Banco());
    q.setForwardOnly(true);
    preparar(
        q,
        QStringLiteral("SELECT P.PRODUTO_ID,PRODUTO,P.COD_BARRAS, I.* FROM PRODUTOS P, ITEM_VENDAS I WHERE "
                       "(VENDA_NOTA_ID =:VENDA_NOTA_ID) AND (P.PRODUTO_id=I.PRODUTO_ID) ORDER BY "
                       "I.ITEMVEND_ID"),
        "ItensPreVenda");
    q.bindValue(QStringLiteral(":VENDA_NOTA_ID"), vendaNotaId);
    executar(q, "ItensPreVenda");
    std::vector<TItemPreVenda> itens;
    while (q.next())
        itens.push_back(
            {inteiro(q.value(0)), texto(q.value(1)), dinheiro(q.value(QStringLiteral("ITEMVEND_QUANT")))});
    return itens;
}

std::optional<QString> TPreVendas::NomeCliente(int clienteId) const
{
    QSqlQuery q(Banco());
    q.setForwardOnly(true);
    preparar(q, QStringLiteral("select cliente_id,cliente from clientes where cliente_id=:pcliente"),
             "NomeCliente");
    q.bindValue(QStringLiteral(":pcliente"), clienteId);
    executar(q, "NomeCliente");
    // An empty optional means no such customer, which the caller can tell apart from a customer
    // whose name is blank.
    if (!q.next())
        return std::nullopt;
    return texto(q.value(1));
}

// The underscore in texto_ keeps the parameter from hiding the function persistencia::texto, which
// is called below. The SQL must select the id first and the name second, since both are read by
// position.
std::vector<TCadastroPreVenda> TPreVendas::Cadastros(const QString& sql, const QString& texto_,
                                                     const char* operacao) const
{
    QSqlQuery q(Banco());
    q.setForwardOnly(true);
    preparar(q, sql, operacao);
    // The wildcard is part of the bound value, not of the SQL: "MAR" is sent as "MAR%". An empty
    // text is sent as "%" and lists every row with a name.
    q.addBindValue(texto_ + QStringLiteral("%"));
    executar(q, operacao);
    std::vector<TCadastroPreVenda> linhas;
    while (q.next())
        linhas.push_back({inteiro(q.value(0)), texto(q.value(1))});
    return linhas;
}

std::vector<TCadastroPreVenda> TPreVendas::ProcurarClientes(const QString& texto_) const
{
    return Cadastros(
        QStringLiteral("SELECT CLIENTE_ID, CLIENTE FROM CLIENTES WHERE CLIENTE LIKE ? ORDER BY CLIENTE"),
        texto_, "ProcurarCliente");
}

std::vector<TCadastroPreVenda> TPreVendas::ProcurarVendedores(const QString& texto_) const
{
    return Cadastros(
        QStringLiteral(
            "SELECT vendedor_ID, vendedor FROM vendedores WHERE vendedor like ? ORDER BY vendedor"),
        texto_, "ProcurarVendedor");
}

// --- import ---

TImportacaoPreVenda::TImportacaoPreVenda(TContextoPrincipal& contexto, TVendaAtual& venda,
                                         const TPreVendas& preVendas, TIniciarVenda iniciarVenda,
                                         TMensagem mensagem)
    : FContexto(contexto), FVenda(venda), FPreVendas(preVendas), FIniciarVenda(std::move(iniciarVenda)),
      FMensagem(std::move(mensagem))
{
}

// The sale is started before the items are read, so a pre-sale without items returns SemItens with
// the new sale already open. Parcial and Completa both pass through the final recalculation.
TImportacaoPreVenda::TResultado TImportacaoPreVenda::Importar(int vendaNotaId)
{
    const QString titulo = QString::fromUtf8(kTitulo);
    if (FVenda.VendaIniciada() || FVenda.CodigoVenda() > 0)
        return TResultado::VendaAberta;

    FIniciarVenda();
    const int venda = FVenda.CodigoVenda();
    // The callback returns nothing, so its outcome is read from the sale itself: it must be marked
    // as started and have a code above 0.
    if (!FVenda.VendaIniciada() || venda <= 0) {
        FMensagem(QStringLiteral("A venda não foi iniciada. Nenhum item da pré-venda foi importado."),
                  titulo);
        return TResultado::Recusada;
    }
    FVenda.ReabrirTabela();

    const std::vector<TItemPreVenda> itens = FPreVendas.Itens(vendaNotaId);
    if (itens.empty())
        return TResultado::SemItens;

    QSqlDatabase db = persistencia::aberta(FContexto.ConexaoPrincipal());
    const TRConfiguracao& cfg = FContexto.Configuracao;
    TVendas vendas(db, cfg.TerminalPDV, cfg.CFOP);
    vendas.ItensEmCFe(FVenda.DocumentoCFe());
    // A restored sale may already hold items: the new ones follow them, so no
    // two rows share a number before the renumbering.
    int item = 0;
    // Finds the highest number in use. A restored sale with items 1, 2 and 5 makes the first new
    // item 6; a sale without items starts at 1.
    for (const QSqlRecord& r : FVenda.Itens())
        item = std::max(item, inteiro(r.value(QStringLiteral("ITEM"))));

    TResultado resultado = TResultado::Completa;
    for (const TItemPreVenda& i : itens) {
        QSqlQuery p(db);
        p.setForwardOnly(true);
        preparar(p, QStringLiteral("SELECT * FROM CAD_PRODUTOS WHERE CODIGO=:PCODIGO"), "FbProduto");
        p.bindValue(QStringLiteral(":PCODIGO"), i.ProdutoId);
        executar(p, "FbProduto");
        // A missing product ends the loop but not the method: the steps after it still run for the
        // items already inserted.
        if (!p.next()) {
            resultado = TResultado::Parcial;
            FMensagem(QStringLiteral("Produto \"") + QString::number(i.ProdutoId) + QStringLiteral(" - ") +
                          i.Produto.trimmed() +
                          QStringLiteral("\" não existe no cadastro. Os itens anteriores foram importados."),
                      titulo);
            break;
        }
        const QSqlRecord produto = p.record();
        p.clear();
        // No price is passed, unlike the import of an order, so the product's own price applies.
        vendas.InserirItemVenda(cfg.Loja, venda, ++item, i.Quantidade, produto);
    }

    // The order matters. The items are reopened so the new rows are loaded before the totals are
    // computed; then the numbers are closed up, for example 1, 2, 5, 6 to 1, 2, 3, 4; the second
    // reopening loads those new numbers.
    FVenda.TabelaItemFecharAbrir();
    FVenda.CalcularVenda();
    vendas.RenumerarItensVenda(venda); // corrigesequenciaitem
    FVenda.TabelaItemFecharAbrir();
    return resultado;
}
