#include "QuantidadeItem.h"

#include <stdexcept>
#include <string>

#include <QRegularExpression>

namespace
{

// The text's first 13 characters when they are a GTIN (a barcode typed or
// scanned into a field of the window); empty otherwise.
QString GtinNoInicio(const QString& texto)
{
    const QString inicio = texto.trimmed().left(13);
    return ValidaGTIN(inicio) ? inicio : QString();
}

QString Reais(Money valor)
{
    return QStringLiteral("R$ ") + QString::fromStdString(valor.FormatBR(2));
}

} // namespace

bool ValidaGTIN(const QString& texto)
{
    const int tamanho = texto.size();
    if (tamanho != 8 && tamanho != 12 && tamanho != 13 && tamanho != 14) {
        return false;
    }
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    int soma = 0;
    int peso = 3;
    for (int i = tamanho - 2; i >= 0; --i) {
        soma += (texto[i].unicode() - '0') * peso;
        peso = peso == 3 ? 1 : 3;
    }
    const int digito = (10 - soma % 10) % 10;
    return digito == texto[tamanho - 1].unicode() - '0';
}

bool LerDecimal(const QString& texto, Money& valor)
{
    const std::string t = texto.trimmed().toStdString();
    if (t.empty()) {
        return false;
    }
    Money lido;
    if (!Money::TryParse(t, lido)) {
        return false;
    }
    valor = lido;
    return true;
}

Money LerPesoManual(const QString& texto)
{
    Money peso;
    if (!LerDecimal(texto, peso) || peso.IsNegative()) {
        return Money();
    }
    return peso;
}

Money LerQuantidade(const QString& texto, Money& lida)
{
    lida = Money();
    if (!LerDecimal(texto, lida)) {
        return Money(1);
    }
    const Money quantidade = lida.RoundTo(3);
    return quantidade.units() > 0 ? quantidade : Money(1);
}

QString FormatarQuantidade(Money quantidade)
{
    return QString::fromStdString(quantidade.FormatPlain(3)).replace(QLatin1Char('.'), QLatin1Char(','));
}

TQuantidadeItem::TQuantidadeItem(TProdutoQuantidade produto) : FProduto(std::move(produto)) {}

void TQuantidadeItem::EntrarQuantidade()
{
    FResposta.CodigoBarras.clear();
}

QString TQuantidadeItem::SairQuantidade(const QString& texto)
{
    Money lida;
    const Money quantidade = LerQuantidade(texto, lida);
    if (quantidade == Money(1) && lida != quantidade) {
        return FormatarQuantidade(quantidade);
    }
    const QString codigo = GtinNoInicio(texto);
    if (!codigo.isEmpty()) {
        FResposta.CodigoBarras = codigo;
        return FormatarQuantidade(Money(1));
    }
    // More decimals than the field takes: the field shows the quantity taken.
    return lida == quantidade ? texto : FormatarQuantidade(quantidade);
}

TQuantidadeItem::TConfirmacao TQuantidadeItem::ConfirmarQuantidade(const QString& texto)
{
    Money lida;
    const Money quantidade = LerQuantidade(texto, lida);
    if (FProduto.EstoqueNegativo.trimmed() == QLatin1String("N") &&
        (FProduto.Saldo - quantidade).IsNegative()) {
        return TConfirmacao::SaldoInsuficiente;
    }
    FResposta.Quantidade = quantidade;
    FResposta.TextoQuantidade = texto.trimmed();
    FQuantidadeConfirmada = true;
    if (EmPromocao()) {
        // No price is typed for a product on promotion: the item is sold at the promotion price.
        if (!ValorDoItemCabe(FProduto.Promocao)) {
            FQuantidadeConfirmada = false;
            return TConfirmacao::AcimaDoLimite;
        }
        FResposta.Aceito = true;
        return TConfirmacao::Fechar;
    }
    return TConfirmacao::Preco;
}

void TQuantidadeItem::AlterarQuantidade(const QString& texto)
{
    if (texto.trimmed() != FResposta.TextoQuantidade) {
        FQuantidadeConfirmada = false;
        FResposta.Aceito = false;
    }
}

void TQuantidadeItem::EntrarPreco()
{
    FResposta.PrecoDigitado = Money();
}

TQuantidadeItem::TPreco TQuantidadeItem::ConfirmarPreco(const QString& texto)
{
    QString limpo = texto;
    limpo.remove(QStringLiteral("R$"));
    const QString codigo = GtinNoInicio(limpo);
    if (!codigo.isEmpty()) {
        FResposta.CodigoBarras = codigo;
        FResposta.PrecoDigitado = Money();
        FResposta.Aceito = FQuantidadeConfirmada;
        return TPreco::CodigoBarras;
    }
    Money preco;
    // Digits no amount holds are a price beyond any limit, not "no price".
    const bool numero =
        limpo.trimmed().contains(QRegularExpression(QStringLiteral("^[0-9.,]*[0-9][0-9.,]*$")));
    const bool lido = LerDecimal(limpo, preco);
    if (!lido || preco.IsNegative()) {
        preco = Money();
    }
    if ((numero && !lido) || preco > kPrecoMaximo) {
        FMensagemLimite =
            QStringLiteral("Valor do Item acima do permitido: o máximo é %1.").arg(Reais(kPrecoMaximo));
        return TPreco::AcimaDoLimite;
    }
    // The item's value as the sale will hold it: the typed price, else the product's.
    if (!ValorDoItemCabe(preco.IsZero() ? FProduto.Preco : preco)) {
        return TPreco::AcimaDoLimite;
    }
    FResposta.PrecoDigitado = preco;
    FResposta.Aceito = FQuantidadeConfirmada;
    return TPreco::Aceito;
}

bool TQuantidadeItem::ValorDoItemCabe(Money unitario)
{
    bool cabe = true;
    try {
        cabe = FResposta.Quantidade.MultiplyBy(unitario) <= kValorItemMaximo;
    } catch (const std::overflow_error&) {
        cabe = false;
    }
    if (!cabe) {
        FMensagemLimite =
            QStringLiteral("Valor total do item (quantidade x valor) acima do permitido: o máximo "
                           "é %1.")
                .arg(Reais(kValorItemMaximo));
    }
    return cabe;
}

void TQuantidadeItem::Cancelar()
{
    FResposta.Aceito = false;
    FResposta.Quantidade = Money();
    FResposta.PrecoDigitado = Money();
}
