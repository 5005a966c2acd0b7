#include "QuantidadeItem.h"

#include <algorithm>
#include <cstdlib>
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

bool LerDecimalEm(const QString& texto, int casas, Money& valor, bool* exato)
{
    const QString t = texto.trimmed();
    Money lido;
    if (t.isEmpty() || !Money::TryParse(t.toStdString(), lido)) {
        return false;
    }
    casas = std::clamp(casas, 0, 4);
    const qsizetype separador = std::max(t.lastIndexOf(QLatin1Char(',')), t.lastIndexOf(QLatin1Char('.')));
    const QString descartados = separador < 0 ? QString() : t.mid(separador + 1 + casas);
    if (descartados.isEmpty()) {
        valor = lido;
        if (exato) {
            *exato = true;
        }
        return true;
    }
    // One rounding of the digits typed: rounding the four decimals an amount
    // keeps would round twice ("7,01499" would become 7,0150 and then 7,02).
    Money mantido;
    if (!Money::TryParse(t.left(separador + 1 + casas).toStdString(), mantido)) {
        return false;
    }
    std::int64_t passo = 1; // one unit of the last decimal kept
    for (int i = casas; i < 4; ++i) {
        passo *= 10;
    }
    const bool restoAposOCinco = descartados.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
    const bool impar = (std::abs(mantido.units()) / passo) % 2 != 0;
    const QChar primeiro = descartados.front();
    // NBR 5891: above half up, below half down, exactly half to the even digit.
    if (primeiro > QLatin1Char('5') || (primeiro == QLatin1Char('5') && (restoAposOCinco || impar))) {
        try {
            mantido += Money::FromUnits(t.startsWith(QLatin1Char('-')) ? -passo : passo);
        } catch (const std::overflow_error&) {
            return false;
        }
    }
    valor = mantido;
    if (exato) {
        *exato = !descartados.contains(QRegularExpression(QStringLiteral("[1-9]")));
    }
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

Money LerQuantidade(const QString& texto, bool* comoDigitada)
{
    Money quantidade;
    bool exata = false;
    const bool positiva = LerDecimalEm(texto, 3, quantidade, &exata) && quantidade.units() > 0;
    if (comoDigitada) {
        *comoDigitada = positiva && exata;
    }
    return positiva ? quantidade : Money(1);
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
    bool comoDigitada = false;
    const Money quantidade = LerQuantidade(texto, &comoDigitada);
    if (!comoDigitada) {
        // Not a quantity, or more decimals than the field takes: the field
        // shows the quantity taken.
        return FormatarQuantidade(quantidade);
    }
    const QString codigo = GtinNoInicio(texto);
    if (!codigo.isEmpty()) {
        FResposta.CodigoBarras = codigo;
        return FormatarQuantidade(Money(1));
    }
    return texto;
}

TQuantidadeItem::TConfirmacao TQuantidadeItem::ConfirmarQuantidade(const QString& texto)
{
    const Money quantidade = LerQuantidade(texto);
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
    if (EmPromocao()) {
        // The price field takes no typing: the item is sold at the promotion price.
        FResposta.PrecoDigitado = Money();
        FResposta.Aceito = FQuantidadeConfirmada;
        return TPreco::Aceito;
    }
    Money preco;
    // Digits no amount holds are a price beyond any limit, not "no price".
    const bool numero =
        limpo.trimmed().contains(QRegularExpression(QStringLiteral("^[0-9.,]*[0-9][0-9.,]*$")));
    // Taken at the decimals the item is sold at, as the sale's grid and documents show it.
    const bool lido = LerDecimalEm(limpo, FProduto.CasasPreco, preco);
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
