/*
 * Keeps the item rows of a sale with their prices, discounts and taxes, and the stock, payment and
 * status updates around them. An insert settles one unit price and one discount, values them as
 * the terminal's document does, and takes the taxes from that value; a later discount, or a change
 * of CFOP or NCM, repeats the valuation from the stored row. The order of kImpostos ties the tax
 * code together, since some of it works by index. The rate cache and the CF-e flag must be set
 * before the inserts they are meant to affect. Deleting an item leaves a gap in the numbering
 * until the items are renumbered.
 */
#include "Vendas.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include "ComandoDireto.h"
#include "DadosFiscaisItem.h"
#include "PersistenciaSql.h"
#include "ValorItem.h"
#include "ZURoException.h"

using namespace persistencia;

namespace
{

// Zero and negative amounts both count as "not given", which is how prices, rates and discounts
// are tested throughout.
bool positivo(Money valor)
{
    return valor.units() > 0;
}
Money zero()
{
    return Money::FromUnits(0);
}

// One tax of the product: its percentage column in CAD_PRODUTOS and the
// percentage and value columns of the item row.
struct Imposto {
    const char* produto;
    const char* percentual;
    const char* valor;
};
// The order is relied on by index: InserirItemVenda binds percentuais[1] as IPI, and
// RecalcularTributosItem reads its columns 7 to 10 as ICMS, IPI, PIS, COFINS. Moving an entry
// means changing both.
constexpr Imposto kImpostos[] = {
    {"ICMS", "ICMS", "VLR_ICMS"},
    {"IPI", "IPI", "VLR_IPI"},
    {"PIS", "PPIS", "VPIS"},
    {"COFINS", "PCOFINS", "VCOFINS"},
};

// The item's scale flag: the product row may say "S" or "SIM"; item rows hold "S".
QVariant balancaDoItem(const QVariant& balancaProduto)
{
    // Only the comparison uses the trimmed, upper-case copy, so " sim " becomes "S".
    const QString valor = texto(balancaProduto).trimmed().toUpper();
    if (valor == "S" || valor == "SIM") {
        return QString("S");
    }
    // Anything else goes into the item row exactly as the product holds it, with its own type,
    // case and blanks.
    return balancaProduto;
}

// Binds the six approximate-tax columns of an item sold for `vendido`.
void vincularIBPT(QSqlQuery& q, const TIBPTRecord& ibpt, Money vendido)
{
    // The rates are bound as they were read; only the three values depend on what the item is sold
    // for. The statement must contain kColunasIBPT for these names to exist.
    const TTributosAproximados valores = TributosAproximados(ibpt, vendido);
    q.bindValue(":IN_ALIQ_MUNICIPAL", paraBanco(ibpt.AliquotaMunicipal));
    q.bindValue(":IN_VL_MUNICIPAL", paraBanco(valores.Municipal));
    q.bindValue(":IN_ALIQ_ESTADUAL", paraBanco(ibpt.AliquotaEstadual));
    q.bindValue(":IN_VL_ESTADUAL", paraBanco(valores.Estadual));
    q.bindValue(":IN_ALIQ_FEDERAL", paraBanco(ibpt.ALiquotaFederal));
    q.bindValue(":IN_VL_FEDERAL", paraBanco(valores.Federal));
}

// The assignments of the six approximate-tax columns that vincularIBPT binds.
constexpr const char* kColunasIBPT = "IN_ALIQ_MUNICIPAL=:IN_ALIQ_MUNICIPAL, IN_VL_MUNICIPAL=:IN_VL_MUNICIPAL"
                                     ", IN_ALIQ_ESTADUAL=:IN_ALIQ_ESTADUAL, IN_VL_ESTADUAL=:IN_VL_ESTADUAL"
                                     ", IN_ALIQ_FEDERAL=:IN_ALIQ_FEDERAL, IN_VL_FEDERAL=:IN_VL_FEDERAL";

TIBPTRecord ibptDoProduto(const QSqlDatabase& db, const QSqlRecord& produto)
{
    TIBPTRecord ibpt;
    // Cleared before the lookup, so a product whose NCM matches no row ends with a cleared record
    // instead of leftovers.
    ibpt.Limpar();
    ibpt.GetIBPT(db, texto(produto.value("IDNCM")), texto(produto.value("EXTIPI")),
                 inteiro(produto.value("IDCSTORIGEM")));
    return ibpt;
}

// The item row: its columns and, in the same order, the values bound.
constexpr const char* kSqlInserirItem =
    "INSERT INTO VENDAS_ITENS ( CODIGO ,EMPRESA ,ITEM ,STATUS ,IDPRODUTO ,CODIGOBARRA ,BALANCA "
    ",DESCRICAO ,UND ,QUANTIDADE ,VLR_UNIT ,VLR_DESCONTO ,VLR_TOTAL ,NCM ,EXTIPI ,CEST ,CFOP ,IPI "
    ",VLR_IPI ,PPIS ,VPIS ,PCOFINS ,VCOFINS ,VLR_ICMS ,ICMS ,IN_ALIQ_MUNICIPAL ,IN_VL_MUNICIPAL "
    ",IN_ALIQ_ESTADUAL ,IN_VL_ESTADUAL ,IN_ALIQ_FEDERAL ,IN_VL_FEDERAL) VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

// The insert is prepared by both routes, through QSqlQuery and as a direct command, and so is the
// rate lookup. The SQL text must be the very constant InserirItemVenda executes, or the
// preparation serves another statement.
void TVendas::PrepararInsercaoItem(QSqlDatabase principal)
{
    QSqlQuery q(aberta(principal));
    preparar(q, kSqlInserirItem, "InserirItemVenda");
    TIBPTRecord::Preparar(principal);
    prepararComandosDiretos(principal, {kSqlInserirItem}, "InserirItemVenda");
    TIBPTRecord::PrepararDireto(principal);
}

const TIBPTRecord& TAliquotasLidas::Obter(const QSqlDatabase& principal, const QString& ncm,
                                          const QString& extipi, int origem)
{
    // An empty and a NULL EX-TIPI read the same row.
    auto chave = std::make_tuple(ncm, extipi.isNull() ? QString("") : extipi, origem);
    // The returned reference points into the map. Later insertions do not move std::map elements,
    // but Limpar destroys them, so a caller must not hold the reference across it.
    auto lida = lidas_.find(chave);
    if (lida == lidas_.end()) {
        TIBPTRecord ibpt;
        ibpt.Limpar();
        ibpt.GetIBPT(principal, ncm, extipi, origem);
        // Stored only after the lookup has returned, so an exception in it leaves no entry behind.
        // A combination without a matching row is stored too, as a cleared record, and is not
        // searched for again.
        lida = lidas_.emplace(std::move(chave), std::move(ibpt)).first;
    }
    return lida->second;
}

int CfopDoItem(const QSqlRecord& produto, int cfopConfiguracao)
{
    const int cfop = inteiro(produto.value("CFOPDENTROESTADO"));
    // A product holding 0 takes the configured CFOP, say 5102; one holding 5656 keeps its own.
    return cfop < 1 ? cfopConfiguracao : cfop;
}

TPrecosProduto PrecosDeVenda(const QSqlRecord& produto, int cfopConfiguracao)
{
    // The CFOP comes first because it decides the decimals of both prices: 5,799 stays 5,799 for
    // fuel and becomes 5,80 for other goods.
    const int cfop = CfopDoItem(produto, cfopConfiguracao);
    return {PrecoVendaItem(dinheiro(produto.value("PRC_VENDA")), cfop),
            PrecoVendaItem(dinheiro(produto.value("PROMOCAO")), cfop)};
}

TTributosAproximados TributosAproximados(const TIBPTRecord& aliquotas, Money vendido)
{
    // Each share is rounded on its own, so the three may not add up to the tax at the summed rate:
    // 1,00 at 1,4 % three times gives 0,01 each, 0,03 in all, while 4,2 % at once gives 0,04.
    return {ImpostoDoItem(aliquotas.AliquotaMunicipal, vendido),
            ImpostoDoItem(aliquotas.AliquotaEstadual, vendido),
            ImpostoDoItem(aliquotas.ALiquotaFederal, vendido)};
}

Money ImpostoDoItem(Money percentual, Money vendido)
{
    // Both factors must be above 0, so a negative rate or value never produces a negative tax. For
    // example, 18 % of 49,88 is 8,9784, stored as 8,98.
    return positivo(percentual) && positivo(vendido) ? percentualArredondado(vendido, percentual) : zero();
}

bool RecalcularTributosItem(QSqlDatabase principal, int codigoVenda, int item, bool cfe)
{
    QSqlQuery qi(aberta(principal));
    // The columns are read by position below, so their order matters. The LEFT JOIN keeps an item
    // whose product row is gone; its origin is then NULL and the recalculation still runs.
    preparar(qi,
             "SELECT I.QUANTIDADE, I.VLR_UNIT, I.VLR_DESCONTO, I.CFOP, I.NCM, I.EXTIPI, P.IDCSTORIGEM, "
             "I.ICMS, I.IPI, I.PPIS, I.PCOFINS "
             "FROM VENDAS_ITENS I LEFT JOIN CAD_PRODUTOS P ON P.CODIGO=I.IDPRODUTO "
             "WHERE I.CODIGO=:ID AND I.ITEM=:ITEM",
             "RecalcularTributosItem");
    qi.bindValue(":ID", codigoVenda);
    qi.bindValue(":ITEM", item);
    executar(qi, "RecalcularTributosItem");
    if (!qi.next()) {
        return false;
    }
    // Built from the row's current CFOP, which can change the cents: 10,005 litres at 5,799 make
    // 58,018995, which is 58,02 on an NFC-e and 58,01 when a CF-e truncates fuel.
    const Money vendido = ValorItemDocumento(dinheiro(qi.value(0)), dinheiro(qi.value(1)),
                                             dinheiro(qi.value(2)), inteiro(qi.value(3)), cfe)
                              .Liquido();
    TIBPTRecord ibpt;
    ibpt.Limpar();
    // NCM and EX-TIPI are the item row's own, since they may differ from the product's after a
    // change; only the origin comes from the product.
    ibpt.GetIBPT(principal, texto(qi.value(4)).trimmed(), texto(qi.value(5)).trimmed(), inteiro(qi.value(6)));
    // The row's own rates, in the order of kImpostos; a tax without one is left as it is.
    QString sql = QString("UPDATE VENDAS_ITENS SET ") + kColunasIBPT;
    // The pointers refer to the constant table kImpostos, so they stay valid while the vector is
    // used.
    std::vector<std::pair<const Imposto*, Money>> impostos;
    for (std::size_t i = 0; i < std::size(kImpostos); ++i) {
        // Column 7 is I.ICMS; the next three follow the table's order.
        const Money percentual = dinheiro(qi.value(7 + static_cast<int>(i)));
        if (positivo(percentual)) {
            impostos.emplace_back(&kImpostos[i], percentual);
            // Only the value column is assigned, for example ", VPIS=:VPIS"; the rate in the row
            // stays as it is.
            sql += QString(", %1=:%1").arg(kImpostos[i].valor);
        }
    }
    // Everything needed has been copied out by now. The cursor is closed before the same row is
    // updated.
    qi.finish();

    QSqlQuery qu(aberta(principal));
    preparar(qu, sql + " WHERE CODIGO=:ID AND ITEM=:ITEM", "RecalcularTributosItem");
    vincularIBPT(qu, ibpt, vendido);
    // Walks the same list that built the SQL, so each placeholder gets a value and no absent one
    // is bound.
    for (const auto& [imposto, percentual] : impostos) {
        qu.bindValue(QString(":") + imposto->valor, paraBanco(ImpostoDoItem(percentual, vendido)));
    }
    qu.bindValue(":ID", codigoVenda);
    qu.bindValue(":ITEM", item);
    executar(qu, "RecalcularTributosItem");
    return true;
}

TVendas::TVendas(QSqlDatabase principal, int terminalPDV, int cfopConfiguracao)
    : principal_(std::move(principal)), terminalPDV_(terminalPDV), cfopConfiguracao_(cfopConfiguracao)
{
}

bool TVendas::InserirItemVenda(int empresa, int codigoVenda, int item, Money quantidade,
                               const QSqlRecord& produto, Money precoExplicito, Money precoDigitado)
{
    // With a cache attached by UsarAliquotasLidas, items sharing NCM, EX-TIPI and origin cost one
    // read; otherwise each insert reads the rates. The record is copied here, so clearing the
    // cache afterwards does not affect it.
    const TIBPTRecord ibpt =
        aliquotas_ ? aliquotas_->Obter(principal_, texto(produto.value("IDNCM")),
                                       texto(produto.value("EXTIPI")), inteiro(produto.value("IDCSTORIGEM")))
                   : ibptDoProduto(principal_, produto);

    // Quantities have four decimals, so 10000 units are 1. A quantity of 0 is not replaced: it
    // gives a total of 0 and no taxes.
    const Money q = quantidade.units() < 0 ? Money::FromUnits(10000) : quantidade;
    const int cfop = CfopDoItem(produto, cfopConfiguracao_);
    // One unit price from here on: the row, the grid, the documents and the
    // receipts carry the price as sold, whatever decimals it is stored with.
    const TPrecosProduto precos = PrecosDeVenda(produto, cfopConfiguracao_);
    // The typed price is only a candidate here; the explicit price below overrides it when both
    // are above 0.
    Money preco = positivo(precoDigitado) ? PrecoVendaItem(precoDigitado, cfop) : precos.Venda;
    if (positivo(precoExplicito)) {
        preco = PrecoVendaItem(precoExplicito, cfop);
    }
    const Money promocao = precos.Promocao;
    // The row's total keeps its decimals beyond the cent, 1,250 at 39,90 being 49,8750. It is the
    // document value further down that goes to cents.
    const Money total = q.MultiplyBy(preco);
    const Money totalPromocao = positivo(promocao) ? q.MultiplyBy(promocao) : zero();
    const Money percentualPromocao = dinheiro(produto.value("PROMOCAODESCONTO"));
    // Taken on the total at the ordinary price, and dropped below when a promotion price exists.
    const Money desconto =
        positivo(percentualPromocao) ? percentualArredondado(total, percentualPromocao) : zero();
    // VLR_TOTAL: the promotion total when there is one, else the gross total
    // with the promotion discount beside it in VLR_DESCONTO.
    const Money cobrado = positivo(totalPromocao) ? totalPromocao : total;
    // A promotion price also replaces a typed or explicit one. For 3 units at 20,00 with a
    // promotion price of 10,00 and a promotion discount of 10 %, the row gets a unit price of
    // 10,00, a total of 30,00 and a discount of 0.
    const Money unitario = positivo(totalPromocao) ? promocao : preco;
    const Money descontoGravado = positivo(promocao) ? zero() : desconto;
    // Every tax of the item, its own and the approximate ones, is that of what
    // the item is sold for, as its document charges it: the document's base
    // times the rate gives the stored value, and no discount is taxed.
    const Money vendido = ValorItemDocumento(q, unitario, descontoGravado, cfop, cfe_).Liquido();
    const TTributosAproximados aproximados = TributosAproximados(ibpt, vendido);

    // The tax columns come in pairs, ICMS last: IPI, VLR_IPI, PPIS, VPIS,
    // PCOFINS, VCOFINS, VLR_ICMS, ICMS.
    Money percentuais[std::size(kImpostos)];
    Money valores[std::size(kImpostos)];
    // Both arrays share the index of kImpostos. A rate that is not above 0 is stored as 0, with a
    // value of 0.
    for (std::size_t i = 0; i < std::size(kImpostos); ++i) {
        const Money percentual = dinheiro(produto.value(kImpostos[i].produto));
        percentuais[i] = positivo(percentual) ? percentual : zero();
        valores[i] = ImpostoDoItem(percentual, vendido);
    }
    TComando qi(principal_, kSqlInserirItem, "InserirItemVenda");
    // The values are matched to the columns of kSqlInserirItem by position alone; a column added
    // or moved there must be added or moved here too.
    qi.executar({
        codigoVenda,
        empresa,
        item,
        QString(""), // STATUS of an active item: empty text, never NULL
        inteiro(produto.value("CODIGO")),
        produto.value("REFERENCIA"),
        balancaDoItem(produto.value("BALANCA")),
        produto.value("DESCRICAO"),
        produto.value("UNIDADE"),
        paraBanco(q),
        paraBanco(unitario),
        paraBanco(descontoGravado),
        paraBanco(cobrado),
        produto.value("IDNCM"),
        produto.value("EXTIPI"),
        produto.value("IDCEST"),
        cfop,
        paraBanco(percentuais[1]), // IPI
        paraBanco(valores[1]),
        paraBanco(percentuais[2]), // PIS
        paraBanco(valores[2]),
        paraBanco(percentuais[3]), // COFINS
        paraBanco(valores[3]),
        paraBanco(valores[0]), // VLR_ICMS, then ICMS
        paraBanco(percentuais[0]),
        paraBanco(ibpt.AliquotaMunicipal),
        paraBanco(aproximados.Municipal),
        paraBanco(ibpt.AliquotaEstadual),
        paraBanco(aproximados.Estadual),
        paraBanco(ibpt.ALiquotaFederal),
        paraBanco(aproximados.Federal),
    });
    return true;
}

bool TVendas::AtualizarItemVenda(int codigoVenda, int item, Money percentualDesconto,
                                 std::optional<Money> valorDesconto)
{
    QSqlQuery qi(aberta(principal_));
    preparar(qi, "SELECT * FROM VENDAS_ITENS WHERE CODIGO=:ID AND ITEM=:ITEM", "AtualizarItemVenda");
    qi.bindValue(":ID", codigoVenda);
    qi.bindValue(":ITEM", item);
    executar(qi, "AtualizarItemVenda");
    if (!qi.next()) {
        return false;
    }
    const Money preco = dinheiro(qi.value("VLR_UNIT"));
    const Money quantidade = dinheiro(qi.value("QUANTIDADE"));
    const int idProduto = inteiro(qi.value("IDPRODUTO"));
    // The CFOP as the item row holds it, not the product's, because it may have been changed after
    // the insert.
    const int cfop = inteiro(qi.value("CFOP"));
    qi.finish();

    QSqlQuery qp(aberta(principal_));
    preparar(qp, "SELECT * FROM CAD_PRODUTOS WHERE CODIGO=:IDPRODUTO", "AtualizarItemVenda");
    qp.bindValue(":IDPRODUTO", idProduto);
    executar(qp, "AtualizarItemVenda");
    if (!qp.next()) {
        // Nothing has been written at this point, so a missing product leaves the item exactly as
        // it was.
        return false;
    }
    // The record is a copy, which is why the query can be finished while the rates are still to be
    // read from it.
    const QSqlRecord produto = qp.record();
    qp.finish();
    const TIBPTRecord ibpt = ibptDoProduto(principal_, produto);

    // Starts from the gross total each time, so a new discount replaces the earlier one and does
    // not add to it: 10 % and then 5 % on 20,00 leaves 19,00.
    const Money total = quantidade.MultiplyBy(preco);
    Money desconto;
    // An amount is not derived from its percentage, because the rounded percentage would miss it:
    // 6,67 % of 5000,00 is 333,50, not the 333,33 given. An amount of 0 or less removes the
    // discount.
    if (valorDesconto)
        desconto = positivo(*valorDesconto) ? valorDesconto->RoundTo(2) : zero();
    else
        desconto = positivo(percentualDesconto) ? percentualArredondado(total, percentualDesconto) : zero();
    const Money limitado = desconto.units() > total.units() ? total : desconto; // at most the total
    // The net total (the new VLR_TOTAL).
    const Money cobrado = (total - limitado).RoundTo(2);
    // What the item is now sold for, as its document charges it: every tax follows it.
    const Money vendido = ValorItemDocumento(quantidade, preco, limitado, cfop, cfe_).Liquido();

    QString sql =
        "UPDATE VENDAS_ITENS SET DESCONTO=:DESCONTO, VLR_DESCONTO=:VLR_DESCONTO, VLR_TOTAL=:VLR_TOTAL";
    std::vector<const Imposto*> impostos;
    // Taxes with a rate above 0 get both columns refreshed, the rate from the product and the
    // value, such as ", PPIS=:PPIS, VPIS=:VPIS". The others are left out of the statement and keep
    // what the row holds.
    for (const Imposto& imposto : kImpostos) {
        if (positivo(dinheiro(produto.value(imposto.produto)))) {
            impostos.push_back(&imposto);
            sql += QString(", %1=:%1, %2=:%2").arg(imposto.percentual, imposto.valor);
        }
    }
    sql += QString(", ") + kColunasIBPT + " WHERE CODIGO=:ID AND ITEM=:ITEM";

    QSqlQuery qu(aberta(principal_));
    preparar(qu, sql, "AtualizarItemVenda");
    // The percentage is recorded as given, without the cap: 150 stays 150 while the discount
    // amount stops at the total.
    qu.bindValue(":DESCONTO", paraBanco(percentualDesconto));
    qu.bindValue(":VLR_DESCONTO", paraBanco(limitado));
    qu.bindValue(":VLR_TOTAL", paraBanco(cobrado));
    for (const Imposto* imposto : impostos) {
        const Money percentual = dinheiro(produto.value(imposto->produto));
        qu.bindValue(QString(":") + imposto->percentual, paraBanco(percentual));
        qu.bindValue(QString(":") + imposto->valor, paraBanco(ImpostoDoItem(percentual, vendido)));
    }
    // A discount equal to the whole total makes the value sold 0, and with it all the taxes bound
    // here.
    vincularIBPT(qu, ibpt, vendido);
    qu.bindValue(":ID", codigoVenda);
    qu.bindValue(":ITEM", item);
    executar(qu, "AtualizarItemVenda");
    return true;
}

void TVendas::ExcluirItemVenda(int codigoVenda, int item)
{
    // Inside a direct transaction (an item entry that replaces an item) it
    // runs there, with the rest of the entry.
    TComando q(aberta(principal_), "DELETE FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM=?", "ExcluirItemVenda");
    q.executar({codigoVenda, item});
}

void TVendas::RenumerarItensVenda(int codigoVenda)
{
    if (codigoVenda < 1) {
        return;
    }
    // The numbers are collected, and the reading command is closed by the inner scope, before the
    // first update, so the cursor never walks over rows being renumbered.
    std::vector<int> itens;
    {
        TComando q(aberta(principal_), "SELECT CODIGO, ITEM FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM",
                   "RenumerarItensVenda");
        q.executar({codigoVenda});
        while (q.proxima()) {
            itens.push_back(inteiro(q.valor(1)));
        }
    }
    // One transaction of its own, unless the caller's direct one holds it.
    std::optional<TransacaoLocal> transacao;
    if (!transacaoDiretaAberta(principal_)) {
        transacao.emplace(principal_);
    }
    TComando q(principal_, "UPDATE VENDAS_ITENS SET ITEM=? WHERE CODIGO=? AND ITEM=?", "RenumerarItensVenda");
    // Walking upwards, the new number is never above the old one and every
    // lower number is already taken by an earlier row: no two rows collide.
    for (std::size_t i = 0; i < itens.size(); ++i) {
        // Items 1, 3, 4 become 1, 2, 3: the first is skipped as already right, then 3 moves to 2
        // and 4 to the 3 just freed. The ascending ORDER BY above is what makes this work.
        const int novo = static_cast<int>(i) + 1;
        if (itens[i] == novo) {
            continue;
        }
        q.executar({novo, codigoVenda, itens[i]});
    }
    // Confirms only the transaction opened here; one belonging to the caller stays open for the
    // caller to finish.
    if (transacao) {
        transacao->confirmar("RenumerarItensVenda");
    }
}

bool TVendas::AtualizarEstoqueVenda(int codigoVenda, const QString& sinal)
{
    // The sign is pasted into the SQL text as an operator, since it cannot be bound as a value;
    // this check limits it to the two expected characters.
    if (sinal != "-" && sinal != "+") {
        throw EZURoException("Sinal inválido para atualizar o estoque: " + sinal.toStdString());
    }
    struct Movimento {
        int produto;
        double quantidade;
    };
    std::vector<Movimento> movimentos;
    bool temItens = false;
    {
        QSqlQuery q(aberta(principal_));
        preparar(q, "SELECT IDPRODUTO, QUANTIDADE, STATUS FROM VENDAS_ITENS WHERE CODIGO=:ID ORDER BY ITEM",
                 "AtualizarEstoqueVenda");
        q.bindValue(":ID", codigoVenda);
        executar(q, "AtualizarEstoqueVenda");
        while (q.next()) {
            // Set before the cancelled items are skipped, so a sale with nothing but cancelled
            // items still returns true although no stock moves.
            temItens = true;
            if (texto(q.value("STATUS")).trimmed() == "C") {
                continue; // a cancelled item took no goods out of the shop
            }
            movimentos.push_back({inteiro(q.value("IDPRODUTO")), q.value("QUANTIDADE").toDouble()});
        }
    }
    // The stock of all items is confirmed together at the end, not item by item.
    TransacaoLocal transacao(principal_);
    QSqlQuery q(aberta(principal_));
    // The name :NQTDE appears twice and a single bind fills both places, so the two balances move
    // by the same quantity.
    preparar(q,
             QString("UPDATE CAD_PRODUTOS SET ESTOQUESALDO = (ESTOQUESALDO %1 :NQTDE), "
                     "saldo_a = (saldo_a %1 :NQTDE) WHERE CODIGO=:IDCODIGO")
                 .arg(sinal),
             "AtualizarEstoqueVenda");
    // The update is relative to the current balance, so a product sold in two rows, 2 and 3 units,
    // moves by 5.
    for (const Movimento& m : movimentos) {
        q.bindValue(":NQTDE", m.quantidade);
        q.bindValue(":IDCODIGO", m.produto);
        executar(q, "AtualizarEstoqueVenda");
    }
    transacao.confirmar("AtualizarEstoqueVenda");
    return temItens;
}

void TVendas::ExcluirVenda(int codigoVenda)
{
    if (codigoVenda == 0) {
        return;
    }
    QSqlQuery q(aberta(principal_));
    // Names the VENDAS row alone; item rows are deleted through ExcluirItemVenda.
    preparar(q, "DELETE FROM VENDAS WHERE CODIGO=:ID", "ExcluirVenda");
    q.bindValue(":ID", codigoVenda);
    executar(q, "ExcluirVenda");
}

void TVendas::ZerarPagamentosVenda(QSqlDatabase principal, int codigoVenda)
{
    QSqlQuery q(aberta(principal));
    // Touches the payment columns only; the sale's status and items stay as they are.
    preparar(q,
             "UPDATE VENDAS SET VALORRECEBIDO=0, VALORDINHEIRO=0, TROCO=0, VALORCARTAODEBITO=0, "
             "VALORCARTAOCREDITO=0, VALORCHEQUE=0, VALORCHEQUEPRE=0, VALORCREDIARIO=0, VALORPARCELADO=0 "
             "WHERE CODIGO=:CODIGO",
             "ZerarPagamentosVenda");
    q.bindValue(":CODIGO", codigoVenda);
    executar(q, "ZerarPagamentosVenda");
}

void TVendas::AtualizarStatusPedido(int codigoPedido, const QString& status)
{
    if (codigoPedido == 0) {
        return;
    }
    QSqlQuery q(aberta(principal_));
    // The status is written as received, without checking it against a list.
    preparar(q, "UPDATE PEDIDOS SET STATUS=:STATUS WHERE CODIGO=:CODIGO", "AtualizarStatusPedido");
    q.bindValue(":STATUS", status);
    q.bindValue(":CODIGO", codigoPedido);
    executar(q, "AtualizarStatusPedido");
}

bool TVendas::VerificarVendasContingencia(int codigoVenda) const
{
    QSqlQuery q(aberta(principal_));
    // The parentheses make the OFFLINE condition apply to both alternatives. The given sale counts
    // whatever its status or terminal, while other sales count only when concluded ('S') on this
    // terminal. One row is enough for the answer, hence FIRST 1.
    preparar(q,
             "SELECT FIRST 1 CODIGO FROM VENDAS WHERE NFE_TRANSMITIDO=:PTRANSMITIDO "
             "AND (CODIGO=:CODIGO OR (TERMINAL=:TERMINAL AND STATUS='S'))",
             "VerificarVendasContingencia");
    q.bindValue(":PTRANSMITIDO", QString("OFFLINE"));
    q.bindValue(":CODIGO", codigoVenda);
    q.bindValue(":TERMINAL", terminalPDV_);
    executar(q, "VerificarVendasContingencia");
    return q.next();
}
