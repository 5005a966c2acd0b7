/*
 * Turns one SQL search into the rows that the sums, the deletions and the receipt copy work on. An
 * item's price, value and discount come from one helper, ValorDoItem, so these figures agree with
 * each other. A deletion checks the seller's access, opens a transaction, tests the refusals,
 * rereads the sale, then writes stock, money and audit rows before it deletes and confirms. The
 * private writing helpers open no transaction themselves and count on their caller's. The receipt
 * copy is split: SegundaVia reads the database, MontarSegundaVia lays out lines from data alone.
 */
#include "ConsultaVendas.h"

#include <algorithm>

#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include "AppFuncoes.h"
#include "Configuracao.h"
#include "CupomNaoFiscal.h"
#include "DevolucoesCaixa.h"
#include "ImpressoraTexto.h"
#include "PersistenciaSql.h"
#include "SenhaVendedor.h"
#include "TextoRelatorio.h"
#include "ValorItem.h"
#include "ZURoException.h"

using namespace persistencia;
using namespace textorelatorio;

namespace
{

// The column name goes through QLatin1String, so it must be plain ASCII, as every name passed in
// this unit is.
Money Valor(const QSqlRecord& r, const char* coluna)
{
    return dinheiro(r.value(QLatin1String(coluna)));
}

// For text that ends up on the receipt: database content passes through SemTagsImpressora first,
// so a stored name or description is not taken as printer markup.
QString Texto(const QSqlRecord& r, const char* coluna)
{
    return SemTagsImpressora(texto(r.value(QLatin1String(coluna))));
}

// Strictly above zero: a zero or negative amount gets no line on the receipt.
bool Positivo(Money valor)
{
    return valor > Money();
}

// The row's sale was documented by a CF-e (a SAT sale).
bool DocumentoCFe(const QSqlRecord& r)
{
    return texto(r.value("TIPONF")).trimmed() == QLatin1String("SAT");
}

// The item of a consultation row on its sale's document (a CF-e for a SAT sale).
TValorItemDocumento ValorDoItem(const QSqlRecord& r)
{
    // The CFOP and the document kind go in along with the amounts, so a row must carry the CFOP
    // and TIPONF columns that Procurar adds to the view. Rows from another query would be valued
    // without them.
    return ValorItemDocumento(Valor(r, "QUANTIDADE"), Valor(r, "VLR_UNIT"), Valor(r, "DESCONTO"),
                              inteiro(r.value("CFOP")), DocumentoCFe(r));
}

// "#.000": three decimals, no thousands separator.
QString Saldo(Money valor)
{
    // Only the dots are removed and the decimal comma stays: 1.234,500 becomes 1234,500.
    return QString::fromStdString(valor.FormatBR(3)).remove(QLatin1Char('.'));
}

// "R$ #0.00".
QString Reais(Money valor)
{
    return QStringLiteral("R$ ") + QString::fromStdString(valor.FormatBR(2)).remove(QLatin1Char('.'));
}

} // namespace

// Surrounding spaces are dropped, then the whole text has to be a number: " 42 " gives 42, while
// "42a", an empty field or a number too large for an int gives -1. A typed "-5" is numeric and
// comes back as -5, so callers that need a real code test for a value above zero.
int CodigoDaBusca(const QString& texto)
{
    bool ok = false;
    const int codigo = texto.trimmed().toInt(&ok);
    return ok ? codigo : -1;
}

// Only the first character counts, and it is compared as it stands: "C" and "C12" open the search,
// "c", "Á" and "12" do not. The caller therefore turns the text to upper case before asking.
bool AbrePesquisaProduto(const QString& texto)
{
    return !texto.isEmpty() && texto.at(0) >= QLatin1Char('A') && texto.at(0) <= QLatin1Char('Z');
}

TConsultaVendas::TConsultaVendas(QSqlDatabase principal, int vendedorId, TRelogio relogio, int terminal)
    : FPrincipal(std::move(principal)), FVendedorId(vendedorId), FRelogio(std::move(relogio)),
      FTerminal(terminal)
{
    // An empty std::function would throw when called, so the system time takes its place. Return
    // records, audit rows and the receipt's date then all read the same clock, which a caller can
    // replace with a fixed one.
    if (!FRelogio)
        FRelogio = [] { return QDateTime::currentDateTime(); };
}

QList<QSqlRecord> TConsultaVendas::Procurar(const TFiltroConsulta& filtro) const
{
    QSqlQuery q(aberta(FPrincipal));
    // VENDAS is joined with LEFT JOIN so that a view row without its sale still comes back, with
    // null OPERACAO and TIPONF. The CFOP subquery takes one row at most, because a scalar subquery
    // returning two would fail. ITENS_DA_VENDA counts the sale's items whatever the search
    // matched, which is how Total can tell a complete sale from a partial one.
    preparar(q,
             QStringLiteral(
                 "SELECT M.*, M.DESCONTO AS VLR_DESCONTO, V.OPERACAO, V.TIPONF, "
                 "(SELECT FIRST 1 I.CFOP FROM VENDAS_ITENS I WHERE I.CODIGO = M.NOTA AND I.ITEM = M.ITEM "
                 "AND I.STATUS <> 'C') AS CFOP, "
                 "(SELECT COUNT(*) FROM VENDAS_ITENS I WHERE I.CODIGO = M.NOTA AND I.STATUS <> 'C') "
                 "AS ITENS_DA_VENDA "
                 "FROM MOSTRA_VENDA M LEFT JOIN VENDAS V ON V.CODIGO = M.NOTA "
                 "WHERE M.NOTA = :PNOTA OR M.PRODUTO_ID = :CODPROD OR M.DATA BETWEEN :PDATAI AND :PDATAF "
                 "ORDER BY M.NOTA, M.ITEM"),
             "consultar as vendas");
    // A typed null date. In SQL a BETWEEN with a null bound is never true, so with either end of
    // the period missing the date condition selects no row, and the other two conditions still
    // work.
    const QVariant semData(QMetaType(QMetaType::QDate));
    q.bindValue(QStringLiteral(":PNOTA"), CodigoDaBusca(filtro.nota));
    // Each condition needs its own value that matches nothing, because they are joined by OR: one
    // left open would bring in every sale.
    q.bindValue(QStringLiteral(":CODPROD"), CodigoDaBusca(filtro.produto));
    q.bindValue(QStringLiteral(":PDATAI"),
                filtro.dataInicial.isValid() ? QVariant(filtro.dataInicial) : semData);
    q.bindValue(QStringLiteral(":PDATAF"), filtro.dataFinal.isValid() ? QVariant(filtro.dataFinal) : semData);
    executar(q, "consultar as vendas");
    QList<QSqlRecord> linhas;
    while (q.next())
        linhas << q.record();
    return linhas;
}

bool TConsultaVendas::Cancelada(const QSqlRecord& linha)
{
    return texto(linha.value("OPERACAO")).trimmed() == QLatin1String("C");
}

// The value is net of the item's discount, which TotalDesconto reports separately. Adding the two
// sums gives the items' value before discount.
Money TConsultaVendas::TotalDoItem(const QSqlRecord& linha)
{
    return ValorDoItem(linha).Liquido();
}

Money TConsultaVendas::PrecoDoItem(const QSqlRecord& linha)
{
    return ValorDoItem(linha).Preco;
}

// Works in two passes: the first adds the item values and counts the rows of each sale, the second
// adds the surcharges. Rows of several sales may be mixed in the list, and an empty list gives
// zero.
Money TConsultaVendas::Total(const QList<QSqlRecord>& linhas)
{
    Money total;
    QMap<int, int> linhasDaVenda;
    for (const QSqlRecord& r : linhas) {
        if (Cancelada(r))
            continue;
        total += TotalDoItem(r);
        // Cancelled rows never reach this count, so a cancelled sale has no entry in the map and
        // its surcharge is not added either.
        ++linhasDaVenda[inteiro(r.value("NOTA"))];
    }
    // The surcharge belongs to the whole sale: added once, when every item is here.
    for (auto it = linhasDaVenda.cbegin(); it != linhasDaVenda.cend(); ++it) {
        // The list cannot be empty, as the key was taken from one of these same rows, so first()
        // is valid. Take a sale of 3 active items: with 2 of its rows in the result the count 2
        // differs from 3 and no surcharge is added. With all 3 it is added once, from the first
        // row, although every row repeats it.
        const QList<QSqlRecord> daNota = LinhasDaNota(linhas, it.key());
        if (inteiro(daNota.first().value("ITENS_DA_VENDA")) == it.value())
            total += AcrescimoDocumento(Valor(daNota.first(), "VALORACRESCIMO"));
    }
    return total;
}

Money TConsultaVendas::TotalDesconto(const QList<QSqlRecord>& linhas)
{
    Money total;
    for (const QSqlRecord& r : linhas)
        if (!Cancelada(r))
            total += ValorDoItem(r).Desconto;
    return total;
}

// Keeps the order of the rows it is given, so a list ordered by item stays so. A number that is
// not in the list gives an empty list, which callers must test before using first().
QList<QSqlRecord> TConsultaVendas::LinhasDaNota(const QList<QSqlRecord>& linhas, int nota)
{
    QList<QSqlRecord> daNota;
    for (const QSqlRecord& r : linhas)
        if (inteiro(r.value("NOTA")) == nota)
            daNota << r;
    return daNota;
}

QString TConsultaVendas::RecusaFiscal(int nota) const
{
    QSqlQuery q(aberta(FPrincipal));
    preparar(q, QStringLiteral("SELECT NFE_CHAVEACESSO, NFE_ARQUIVO FROM VENDAS WHERE CODIGO = :NOTA"),
             "ler a venda");
    q.bindValue(QStringLiteral(":NOTA"), nota);
    executar(q, "ler a venda");
    // Either column is enough to refuse, and a column holding only spaces counts as blank. A sale
    // that is not in VENDAS yields no row and therefore no refusal.
    if (q.next() && (!texto(q.value(0)).trimmed().isEmpty() || !texto(q.value(1)).trimmed().isEmpty()))
        return QStringLiteral("A venda %1 tem documento fiscal e não pode ser excluída aqui. "
                              "Use \"Cancelar Venda\" na manutenção dos documentos emitidos.")
            .arg(nota);
    return {};
}

// The tests run from the most final reason to the least and the first that applies is returned, so
// the user sees one message even when several are true. A cancelled sale with a fiscal document is
// reported as cancelled.
QString TConsultaVendas::RecusaExclusao(int nota) const
{
    QSqlQuery q(aberta(FPrincipal));
    // COALESCE is needed because either amount may be null, and null plus a number is null in SQL.
    // With no store credit recorded and 150,00 in instalments the sum is 150,00 and the sale is
    // refused; without it the sum would be null and the test could miss the sale. FICHARIO and
    // CREDIARIO are counted as well, to catch debts that the sale's own columns do not show.
    preparar(q,
             QStringLiteral("SELECT OPERACAO, "
                            "(SELECT COUNT(*) FROM FICHARIO F WHERE F.IDVENDA = V.CODIGO) + "
                            "(SELECT COUNT(*) FROM CREDIARIO C WHERE C.IDVENDA = V.CODIGO), "
                            "COALESCE(VALORCREDIARIO, 0) + COALESCE(VALORPARCELADO, 0) "
                            "FROM VENDAS V WHERE CODIGO = :NOTA"),
             "ler a venda");
    q.bindValue(QStringLiteral(":NOTA"), nota);
    executar(q, "ler a venda");
    if (!q.next())
        return RecusaFiscal(nota);
    if (texto(q.value(0)).trimmed() == QLatin1String("C"))
        return QStringLiteral("A venda %1 foi cancelada e não pode ser excluída: "
                              "o estoque dos seus itens já voltou no cancelamento.")
            .arg(nota);
    // The client owes for it (or has paid the back office): deleting here would leave a debt
    // for nothing, or book as returned money no drawer took.
    if (inteiro(q.value(1)) > 0 || dinheiro(q.value(2)) > Money())
        return QStringLiteral("A venda %1 foi feita no crediário ou parcelada e não pode ser excluída aqui: "
                              "o cliente continuaria devendo por ela. Os débitos e as parcelas do cliente "
                              "são acertados na retaguarda.")
            .arg(nota);
    return RecusaFiscal(nota);
}

// Starts from the refusals shared with the item deletion and adds the session test only when they
// pass. Without a terminal number, or with no session open on it, there is no drawer to compare
// with and the shared answer stands.
QString TConsultaVendas::RecusaExclusaoNota(int nota) const
{
    const QString recusa = RecusaExclusao(nota);
    if (!recusa.isEmpty() || FTerminal <= 0)
        return recusa;
    const int sessao = devolucaocaixa::SessaoAberta(FPrincipal, FTerminal);
    if (sessao <= 0)
        return {};
    QSqlQuery q(aberta(FPrincipal));
    preparar(q, QStringLiteral("SELECT CAIXA_ID FROM VENDAS WHERE CODIGO = :NOTA"), "ler a venda");
    q.bindValue(QStringLiteral(":NOTA"), nota);
    executar(q, "ler a venda");
    // The sale's own session counted it and closed its drawer with it: taken away whole, it
    // would leave that session's books, and the money paid back would show in none.
    if (q.next() && !q.value(0).isNull() && inteiro(q.value(0)) != sessao)
        return QStringLiteral("A venda %1 é de outra sessão de caixa, que já a contou, e não pode ser "
                              "excluída inteira no caixa aberto. Exclua os seus itens um a um "
                              "(\"Excluir Item\"): a devolução de cada um sai deste caixa.")
            .arg(nota);
    return {};
}

// Turns the refusal text into an exception, so a deletion stops here before it has written
// anything. The dialogs ask the same Recusa methods beforehand to show the message; this is the
// check that binds.
void TConsultaVendas::ConferirExclusao(int nota, bool inteira) const
{
    const QString recusa = inteira ? RecusaExclusaoNota(nota) : RecusaExclusao(nota);
    if (!recusa.isEmpty())
        throw EZURoException(recusa.toStdString());
}

// The addition is done by the database, not from a balance read earlier. With 10 in stock, 2 sold
// on another terminal meanwhile and 3 returned here, the result is 11; writing back a computed 13
// would lose that sale.
void TConsultaVendas::DevolverEstoque(int produto, Money quantidade) const
{
    QSqlQuery q(FPrincipal);
    preparar(q,
             QStringLiteral("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = ESTOQUESALDO + :QTDE, "
                            "SALDO_A = SALDO_A + :QTDE WHERE CODIGO = :PRODUTO"),
             "devolver o estoque");
    q.bindValue(QStringLiteral(":QTDE"), paraBanco(quantidade));
    q.bindValue(QStringLiteral(":PRODUTO"), produto);
    executar(q, "devolver o estoque");
}

void TConsultaVendas::RegistrarDevolucao(int nota, int caixa, Money valor, const char* tipo) const
{
    // The drawer open now pays the money back, whichever session the sale was made in; with
    // none open, the sale's own session.
    const int sessao = FTerminal > 0 ? devolucaocaixa::SessaoAberta(FPrincipal, FTerminal) : 0;
    devolucaocaixa::Registrar(FPrincipal, sessao > 0 ? sessao : caixa, valor, FRelogio(), FVendedorId, tipo,
                              nota);
}

// The total is passed in ready-made because the caller works it out from rows read before the
// delete. The produto argument may be a null QVariant, which is how the row of a whole-sale
// deletion is told from that of a single item.
void TConsultaVendas::RegistrarSentinela(int nota, Money totalDaVenda, const QVariant& produto) const
{
    // The key comes from the database's generator.
    QSqlQuery q(FPrincipal);
    preparar(q,
             QStringLiteral("insert into sentinela(DATA,VENDEDOR_ID,HISTORICO,PRODUTO_ID) "
                            "VALUES(:PDATA,:PVENDEDOR_ID,:PHISTORICO,:PPRODUTO_ID)"),
             "registrar a exclusão");
    q.bindValue(QStringLiteral(":PDATA"), FRelogio());
    q.bindValue(QStringLiteral(":PVENDEDOR_ID"), FVendedorId);
    q.bindValue(QStringLiteral(":PHISTORICO"),
                QStringLiteral("Excluiu a Nota : %1 no Valor de %2").arg(nota).arg(Dinheiro(totalDaVenda)));
    q.bindValue(QStringLiteral(":PPRODUTO_ID"), produto);
    executar(q, "registrar a exclusão");
}

QList<QSqlRecord> TConsultaVendas::LinhasDaVenda(int nota) const
{
    // The product stays empty and the dates null, so those conditions match nothing and the OR
    // comes down to the sale number. Going through Procurar gives the rows the same extra columns,
    // which the valuation and the totals need.
    return Procurar({QString::number(nota), QString(), QDate(), QDate()});
}

// The linha argument only supplies the sale and item numbers. Quantity, product, session and value
// are read again from the database, so a row that has been on screen for a while cannot return
// wrong amounts.
TExclusaoItem TConsultaVendas::ExcluirItem(const QSqlRecord& linha, const TAcessoVendedor& acesso)
{
    TExclusaoItem r;
    if (!acesso.Permite(acesso.VACESSO_VENDA))
        return r;
    const int nota = inteiro(linha.value("NOTA"));
    const int item = inteiro(linha.value("ITEM"));

    // Opened after the access test, so a denied password touches nothing. The checks, reads and
    // writes that follow belong to this one transaction, up to the call to confirmar.
    TransacaoLocal transacao(aberta(FPrincipal));
    // Read in the deletion's transaction: a cancellation committed meanwhile is seen.
    ConferirExclusao(nota);
    // The sale as it stands now: the audit line carries its own total, whatever other sales'
    // rows were on screen, and the item is taken from it, not from a screen that may be stale.
    const QList<QSqlRecord> daVenda = LinhasDaVenda(nota);
    const auto doItem = std::find_if(daVenda.cbegin(), daVenda.cend(), [item](const QSqlRecord& r) {
        return inteiro(r.value("ITEM")) == item;
    });
    if (doItem == daVenda.cend())
        throw EZURoException(
            QStringLiteral("O item %1 da venda %2 já foi excluído.").arg(item).arg(nota).toStdString());
    const int produto = inteiro(doItem->value("PRODUTO_ID"));
    QSqlQuery q(FPrincipal);
    preparar(q, QStringLiteral("select estoquesaldo from cad_produtos where codigo = :pcod"),
             "ler o estoque");
    q.bindValue(QStringLiteral(":pcod"), produto);
    executar(q, "ler o estoque");
    // Read before the update, so that the message can show both balances. The new one is computed
    // rather than read again: 10,000 in stock and 3,000 returned show 13,000. A product that is no
    // longer registered shows zero as its former balance.
    r.saldoAnterior = q.next() ? dinheiro(q.value(0)) : Money();
    const Money quantidade = Valor(*doItem, "QUANTIDADE");
    r.saldoNovo = r.saldoAnterior + quantidade;
    // What the sale took for the item, as the detail shows it.
    r.valorDevolucao = TotalDoItem(*doItem);

    // These three writes use values from the rows read above, and the item is deleted only
    // afterwards. The total in the audit row therefore still includes the item being removed.
    DevolverEstoque(produto, quantidade);
    RegistrarDevolucao(nota, inteiro(doItem->value("CAIXA")), r.valorDevolucao, devolucaocaixa::Item);
    RegistrarSentinela(nota, Total(daVenda), produto);
    QSqlQuery d(FPrincipal);
    preparar(d, QStringLiteral("delete from vendas_itens where codigo = :pnota and item = :pitem"),
             "excluir o item");
    d.bindValue(QStringLiteral(":pnota"), nota);
    d.bindValue(QStringLiteral(":pitem"), item);
    executar(d, "excluir o item");
    transacao.confirmar("excluir o item");
    // Set only once confirmar has returned. An exception on the way leaves the method without a
    // result, so the caller never sees excluido true for a deletion that was not committed.
    r.excluido = true;
    return r;
}

bool TConsultaVendas::ExcluirNota(int nota, const TAcessoVendedor& acesso)
{
    if (!acesso.Permite(acesso.VACESSO_VENDA))
        return false;

    TransacaoLocal transacao(aberta(FPrincipal));
    // Read in the deletion's transaction: a cancellation committed meanwhile is seen.
    ConferirExclusao(nota, true);
    // The audit line carries the sale's own total, whatever other rows were on screen; each
    // item returns what the sale took for it, so the returns add up to that total.
    const QList<QSqlRecord> itens = LinhasDaVenda(nota);
    // Two items of the same product each add their own quantity, which works because the stock
    // update is relative. Each item also gets its own return record rather than one for the sale.
    for (const QSqlRecord& item : itens) {
        DevolverEstoque(inteiro(item.value("PRODUTO_ID")), Valor(item, "QUANTIDADE"));
        RegistrarDevolucao(nota, inteiro(item.value("CAIXA")), TotalDoItem(item), devolucaocaixa::Nota);
    }
    // A null of integer type goes into PRODUTO_ID, since the audit row concerns no single product.
    RegistrarSentinela(nota, Total(itens), QVariant(QMetaType(QMetaType::Int)));
    // The items go before the sale row they refer to, so no item is left pointing at a sale that
    // is gone. Both statements take the same :pnota, which lets one loop run them.
    for (const char* sql :
         {"delete from vendas_itens where codigo = :pnota", "delete from vendas where codigo = :pnota"}) {
        QSqlQuery d(FPrincipal);
        preparar(d, QString::fromLatin1(sql), "excluir a venda");
        d.bindValue(QStringLiteral(":pnota"), nota);
        executar(d, "excluir a venda");
    }
    transacao.confirmar("excluir a venda");
    return true;
}

// The balances are quantities and show three decimals, while the returned value is money and shows
// two. The text makes sense only for a result whose excluido is true; otherwise all three figures
// are zero.
QString TConsultaVendas::MensagemItemExcluido(const TExclusaoItem& exclusao)
{
    return QStringLiteral("Item Excluído com Sucesso! O Saldo se elevou de Saldo Atual : ") +
           Saldo(exclusao.saldoAnterior) + QStringLiteral("  Novo Saldo : ") + Saldo(exclusao.saldoNovo) +
           QLatin1Char('\r') +
           QStringLiteral("O Valor de Devolução foi Debitado em Devoluções/Exclusões de : ") +
           Reais(exclusao.valorDevolucao);
}

// Collects what the rows themselves do not carry: the clock, the footer, the sale's full discount
// and the client's data. A missing footer or client leaves the fields at their defaults, empty
// text and code 0, and the copy is still produced.
QStringList TConsultaVendas::SegundaVia(const QList<QSqlRecord>& linhasDaNota,
                                        const TRConfiguracao& configuracao) const
{
    TDadosSegundaVia dados;
    dados.agora = FRelogio();
    QSqlQuery p(aberta(FPrincipal));
    preparar(p, QStringLiteral("select mensagemrodape from parametroscr"), "ler o rodapé");
    executar(p, "ler o rodapé");
    if (p.next())
        dados.rodape = SemTagsImpressora(texto(p.value(0)));
    // Guards the calls to first(), which are invalid on an empty list. MontarSegundaVia makes its
    // own test and returns no lines in that case.
    if (!linhasDaNota.isEmpty()) {
        // The sale's discount from all of its rows, whichever of them the search found.
        for (const QSqlRecord& r : LinhasDaVenda(inteiro(linhasDaNota.first().value("NOTA"))))
            dados.desconto += ValorDoItem(r).Desconto;
        QSqlQuery c(FPrincipal);
        preparar(c, QStringLiteral("select codigo, nome, cpf_cnpj from cad_clientes where codigo = :pcod"),
                 "ler o cliente");
        c.bindValue(QStringLiteral(":pcod"), inteiro(linhasDaNota.first().value("CLIENTE")));
        executar(c, "ler o cliente");
        if (c.next()) {
            dados.clienteCodigo = inteiro(c.value(0));
            dados.clienteNome = SemTagsImpressora(texto(c.value(1)));
            dados.clienteDocumento = SemTagsImpressora(texto(c.value(2)));
        }
    }
    return MontarSegundaVia(linhasDaNota, configuracao, dados);
}

// Touches neither database nor clock, so the same rows, configuration and data give the same
// lines. The lines are built from top to bottom: company, sale, items, totals, payments,
// instalments, signature and footer.
QStringList MontarSegundaVia(const QList<QSqlRecord>& linhasDaNota, const TRConfiguracao& cfg,
                             const TDadosSegundaVia& dados)
{
    if (linhasDaNota.isEmpty())
        return {};
    const int W = cfg.ColunasCondensado;
    const QString tracos = Repetir(QLatin1Char('-'), W);
    const QString iguais = Repetir(QLatin1Char('='), W);
    auto C = [W](const QString& texto) { return Centralizar(texto, W); };
    // Sale-level columns such as the payments and the totals repeat on every row of the view, so
    // the first row speaks for the whole sale.
    const QSqlRecord& venda = linhasDaNota.first();

    QStringList linhas;
    linhas << tracos << C(SemTagsImpressora(cfg.RazaoSocial))
           << C(SemTagsImpressora(QStringLiteral("CNPJ: ") + cfg.CNPJ + QStringLiteral(" - IE: ") + cfg.IE))
           << C(SemTagsImpressora(cfg.Endereco + QStringLiteral(" - ") + cfg.Bairro + QStringLiteral(" - ") +
                                  cfg.Cidade + QStringLiteral(" - ") + cfg.UF))
           << tracos;
    // The number is padded with zeros to six digits: sale 42 prints as 000042.
    linhas << C(QStringLiteral("COMPROVANTE DE VENDA: ") +
                ZerosEsquerda(QString::number(inteiro(venda.value("NOTA"))), 6));
    linhas << C(QStringLiteral(" Data: ") + Data(dados.agora.date()) + QStringLiteral(" - Hora: ") +
                Hora(dados.agora));
    linhas << iguais << C(QStringLiteral("ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL"))
           << tracos;
    for (const QSqlRecord& item : linhasDaNota)
        linhas << C(LinhaItemCupom(item, "PRODUTO", DocumentoCFe(item)).trimmed());

    const Money acrescimo = Valor(venda, "VALORACRESCIMO");
    const Money desconto = dados.desconto;
    // From here to the end of the function this local hides the function persistencia::dinheiro.
    // Amounts are read through Valor, which is defined outside and is not affected.
    const Money dinheiro = Valor(venda, "VALORDINHEIRO");
    const Money debito = Valor(venda, "VALORCARTAODEBITO");
    const Money credito = Valor(venda, "VALORCARTACREDITO");
    const Money crediario = Valor(venda, "VALORCREDIARIO");
    const Money parcelado = Valor(venda, "VALORPARCELADO");
    const Money cheque = Valor(venda, "VALORCHEQUE");
    const Money chequePre = Valor(venda, "VALORCHEQUEPRE");
    const Money troco = Valor(venda, "TROCO");

    linhas << tracos;
    linhas << LinhaValor(
        QStringLiteral(" QTDE. TOTAL DE ITENS:"), 54,
        QString::fromStdString(Money::FromDouble(inteiro(linhasDaNota.last().value("ITEM"))).FormatBR(0)), 8);
    linhas << LinhaValor(QStringLiteral(" VALOR TOTAL R$:"), 54, Dinheiro(Valor(venda, "VALOR_PRODUTOS")), 8);
    // The surcharge and the discount each appear only when above zero, while the products' total
    // and the amount to pay are printed for every sale. The surcharge's description is cut at 40
    // characters.
    if (Positivo(acrescimo))
        linhas << LinhaValor(QStringLiteral(" ACRÉSCIMOS (") + Texto(venda, "NATUREZAACRESCIMO").left(40) +
                                 QStringLiteral("): "),
                             54, Dinheiro(acrescimo), 8);
    if (Positivo(desconto))
        linhas << LinhaValor(QStringLiteral(" DESCONTOS:"), 54, Dinheiro(desconto), 8);
    linhas << LinhaValor(QStringLiteral(" VALOR A PAGAR R$:"), 54, Dinheiro(Valor(venda, "TOTAL_NF")), 8);

    // The heading depends on cash, cards, cheques and change. Store credit and instalments do not
    // bring it out, as each has a block of its own further down.
    if (Positivo(dinheiro) || Positivo(debito) || Positivo(credito) || Positivo(troco) || Positivo(cheque) ||
        Positivo(chequePre))
        linhas << tracos
               << Direita(QStringLiteral(" FORMA PAGAMENTO:"), 20) +
                      Esquerda(QStringLiteral("VALOR PAGO:"), 43);
    // Skips amounts that are not positive, so the calls below can list every payment form and only
    // those used are printed. The labels are read as UTF-8 because some carry accents.
    auto pagamento = [&](const char* rotulo, Money valor) {
        if (Positivo(valor))
            linhas << LinhaValor(QString::fromUtf8(rotulo), 54, Dinheiro(valor), 8);
    };
    pagamento(" Dinheiro", dinheiro);
    pagamento(" Cartão Débito", debito);
    pagamento(" Cartão Crédito", credito);
    // The client's data is printed only here, as this block is what ties the debt to a person. It
    // ends in a line of equals signs, and any remaining payments follow below it.
    if (Positivo(crediario))
        linhas << tracos
               << LinhaValor(QStringLiteral(" Venda a Prazo (Crediário)"), 54, Dinheiro(crediario), 8)
               << QString()
               << Direita(QStringLiteral(" Cliente :") + QString::number(dados.clienteCodigo) +
                              QStringLiteral("/") + dados.clienteNome,
                          60)
               << Direita(QStringLiteral(" CPF :") + dados.clienteDocumento, 60) << iguais;
    pagamento(" Parcelas", parcelado);
    pagamento(" Cheque", cheque);
    pagamento(" Cheque Pre", chequePre);
    pagamento(" Troco R$:", troco);

    const QString forma = texto(venda.value("FORMAPAGTO")).trimmed();
    // Needs both a payment form name and a positive instalment amount. The amount is written with
    // four decimals, then its dots and trailing zeros go: 1.250,5000 becomes 1250,5 and 150,0000
    // becomes 150. The zero in 150 survives because the pattern must reach the end of the text,
    // and the comma stops a match that begins before it.
    if (!forma.isEmpty() && Positivo(parcelado)) {
        linhas << tracos
               << Direita(QStringLiteral(" FORMA DE PAGAMENTO:"), 23) +
                      Esquerda(QStringLiteral("VALOR A PAGAR:"), 40)
               << LinhaValor(forma, 53, Dinheiro(parcelado), 8) + QStringLiteral("  ") << tracos
               << Direita(QStringLiteral(" PARCELAS:        VENCIMENTO:          VALOR:"), W)
               << QStringLiteral(" ") +
                      Direita(QString::fromStdString(parcelado.FormatBR(4))
                                  .remove(QLatin1Char('.'))
                                  .remove(QRegularExpression(QStringLiteral(",?0+$"))),
                              12) +
                      QStringLiteral("    ") + Direita(Data(venda.value("DATA").toDate()), 10) +
                      QStringLiteral("      ") + ColunaValor(Dinheiro(parcelado), 10);
    }

    // Only a sale that leaves the client owing needs a signature. The other sales get two blank
    // lines in its place.
    const bool assinatura = Positivo(crediario) || Positivo(parcelado);
    if (assinatura)
        linhas << Repetir(QLatin1Char('-'), 50) << Direita(QStringLiteral(" ASSINATURA DO CLIENTE:"), 50)
               << QStringLiteral(" ");
    else
        linhas << QStringLiteral(" ") << QStringLiteral(" ");
    // The footer is cut into four pieces of 30 characters, and text beyond 120 is not printed.
    // mid() past the end gives an empty string, so a 70-character footer prints as 30, 30, 10 and
    // an empty line, and the number of lines stays the same. The cut is by position and may fall
    // inside a word.
    const QString rodape = dados.rodape;
    linhas << Repetir(QLatin1Char('='), 50) << Centralizar(rodape.mid(0, 30), 30)
           << Centralizar(rodape.mid(30, 30), 50) << Centralizar(rodape.mid(60, 30), 50)
           << Centralizar(rodape.mid(90, 30), 50) << Repetir(QLatin1Char('='), 50);
    if (assinatura)
        linhas << QStringLiteral(" ");
    return linhas;
}
