/*
 * Loads one sale item's fiscal codes and price, judges replacement codes and stores them in the
 * product and in the item row. The constructor has to find the row, because its price and CFOP are
 * what a new CFOP is compared with. Gravar runs both checks, writes inside one transaction and
 * renews the OLD texts only after the commit, so a failed write leaves the object as it was.
 */
#include "AlteraItem.h"

#include <QSqlQuery>
#include <QVariant>

#include "PersistenciaSql.h"
#include "ValorItem.h"
#include "Vendas.h"
#include "ZURoException.h"

using namespace persistencia;

namespace
{

// Compares with '0' to '9' because QChar::isDigit would also accept the digits of other scripts.
bool SoDigitos(const QString& texto, int tamanho)
{
    if (texto.size() != tamanho) {
        return false;
    }
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

TAlteraItem::TAlteraItem(QSqlDatabase principal, int codigoVenda, int item, bool documentoCFe)
    : FPrincipal(std::move(principal)), FCodigoVenda(codigoVenda), FItem(item), FDocumentoCFe(documentoCFe)
{
    QSqlQuery q(aberta(FPrincipal));
    preparar(q,
             "SELECT DESCRICAO, IDPRODUTO, CFOP, NCM, CEST, VLR_UNIT FROM VENDAS_ITENS WHERE CODIGO=:ID AND "
             "ITEM=:ITEM",
             "AlterarItem");
    q.bindValue(":ID", codigoVenda);
    q.bindValue(":ITEM", item);
    executar(q, "AlterarItem");
    if (!q.next()) {
        throw EZURoException("Item " + std::to_string(item) + " da venda " + std::to_string(codigoVenda) +
                             " não existe.");
    }
    Descricao = texto(q.value("DESCRICAO"));
    IDProduto = texto(q.value("IDPRODUTO"));
    // Kept untrimmed, unlike NCM and CEST, so RecusaDePreco trims it before converting.
    OLDCFOP = texto(q.value("CFOP"));
    OLDNCM = texto(q.value("NCM")).trimmed();
    OLDCEST = texto(q.value("CEST")).trimmed();
    FPreco = dinheiro(q.value("VLR_UNIT"));
}

QString TAlteraItem::Validar(const QString& cfop, const QString& ncm, const QString& cest)
{
    const QString c = cfop.trimmed();
    // The length is tested first: an empty text is refused there and c[0] is never read out of
    // range. "4102" has four digits but fails on its first one.
    if (!SoDigitos(c, 4) || !QStringLiteral("123567").contains(c[0])) {
        return QStringLiteral("CFOP inválido: informe os 4 dígitos do CFOP.");
    }
    if (!SoDigitos(ncm.trimmed(), 8)) {
        return QStringLiteral("NCM inválido: informe os 8 dígitos do NCM.");
    }
    // A CEST made only of spaces counts as empty and is accepted.
    if (!cest.trimmed().isEmpty() && !SoDigitos(cest.trimmed(), 7)) {
        return QStringLiteral("CEST inválido: informe os 7 dígitos do CEST ou deixe-o vazio.");
    }
    return QString();
}

// Prices the same stored unit price under the old and the new CFOP and compares the results. The
// CFOP itself is not judged: a change that leaves the selling price equal passes. The text must
// already have passed Validar, as toInt turns anything that is not a number into 0.
QString TAlteraItem::RecusaDePreco(const QString& cfop) const
{
    const int novo = cfop.trimmed().toInt();
    const Money atual = PrecoVendaItem(FPreco, OLDCFOP.trimmed().toInt());
    const Money vendido = PrecoVendaItem(FPreco, novo);
    if (vendido == atual)
        return QString();
    // Both prices in the message use this one format, so the cashier can compare them.
    auto reais = [](Money valor) { return QStringLiteral("R$ ") + QString::fromStdString(TextoPreco(valor)); };
    return QStringLiteral("Com o CFOP %2 o preço deste item, %1, seria vendido a %3 (só o combustível, CFOP "
                          "5656 ou 6656, é vendido com três casas decimais). O CFOP não foi alterado. Para "
                          "vender o item com esse CFOP, exclua-o (F4), altere o CFOP do produto na retaguarda "
                          "e lance-o de novo.")
        .arg(reais(atual), QString::number(novo), reais(vendido));
}

void TAlteraItem::Gravar(const QString& cfop, const QString& ncm, const QString& cest)
{
    QString erro = Validar(cfop, ncm, cest);
    // Runs only on valid texts, so an error of form is reported before one of price.
    if (erro.isEmpty())
        erro = RecusaDePreco(cfop);
    if (!erro.isEmpty()) {
        throw EZURoException(erro.toStdString());
    }
    const int valorCfop = cfop.trimmed().toInt();
    bool numero = false;
    int codigoProduto = IDProduto.trimmed().toInt(&numero);
    if (!numero) {
        // With code 0 the product update normally matches no row, which is no SQL error, and the
        // item row is still changed.
        codigoProduto = 0;
    }

    TransacaoLocal transacao(FPrincipal);
    QSqlQuery qp(aberta(FPrincipal));
    preparar(
        qp,
        "update cad_produtos set idncm=:idncm, cfopdentroestado=:cfop,idcest=:idcest where codigo=:pcodigo",
        "AlterarItem");
    qp.bindValue(":idncm", ncm.trimmed());
    qp.bindValue(":cfop", valorCfop);
    qp.bindValue(":idcest", cest.trimmed());
    qp.bindValue(":pcodigo", codigoProduto);
    executar(qp, "AlterarItem");

    QSqlQuery qi(aberta(FPrincipal));
    preparar(qi, "UPDATE VENDAS_ITENS SET CFOP=:CFOP, NCM=:NCM, CEST=:CEST WHERE CODIGO=:ID AND ITEM=:ITEM",
             "AlterarItem");
    qi.bindValue(":CFOP", valorCfop);
    qi.bindValue(":NCM", ncm.trimmed());
    qi.bindValue(":CEST", cest.trimmed());
    qi.bindValue(":ID", FCodigoVenda);
    qi.bindValue(":ITEM", FItem);
    executar(qi, "AlterarItem");
    // Receives only the item's key, not the new codes, so it must come after the UPDATE for the
    // new NCM to count, and before the commit to share its fate.
    RecalcularTributosItem(FPrincipal, FCodigoVenda, FItem, FDocumentoCFe);
    transacao.confirmar("AlterarItem");

    // These become the baseline of a further change; FPreco needs no renewal because VLR_UNIT is
    // not written here.
    OLDCFOP = QString::number(valorCfop);
    OLDNCM = ncm.trimmed();
    OLDCEST = cest.trimmed();
}
