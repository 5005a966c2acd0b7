/*
 * Builds the fixed-width text of printout lines by padding short strings with blanks and cutting
 * long ones. Largura measures and Primeiros and Ultimos cut, all through UCS-4, so a character
 * stored as a surrogate pair counts once and is not split. An amount is first turned into text by
 * Dinheiro and then placed by ColunaValor or LinhaValor, which keep all its digits. The functions
 * share no state.
 */
#include "TextoRelatorio.h"

#include <cmath>

#include <QDate>
#include <QDateTime>

namespace textorelatorio
{

namespace
{

// Number of characters (code points), not UTF-16 units.
int Largura(const QString& texto)
{
    return static_cast<int>(texto.toUcs4().size());
}

QString Primeiros(const QString& texto, int n)
{
    const QList<uint> cp = texto.toUcs4();
    if (n <= 0)
        return {};
    if (cp.size() <= n)
        return texto;
    // toUcs4 gives uint and fromUcs4 takes char32_t, hence the cast; n is below the list size
    // here, so the read stays inside it.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cp.constData()), n);
}

QString Ultimos(const QString& texto, int n)
{
    const QList<uint> cp = texto.toUcs4();
    if (n <= 0)
        return {};
    if (cp.size() <= n)
        return texto;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cp.constData() + (cp.size() - n)), n);
}

} // namespace

QString Dinheiro(Money valor)
{
    return QString::fromStdString(valor.FormatBR(2));
}

QString Dinheiro(double valor)
{
    // NaN and infinities print as a default Money instead of reaching FromDouble.
    if (!std::isfinite(valor))
        return Dinheiro(Money());
    return Dinheiro(Money::FromDouble(valor));
}

QString Direita(const QString& texto, int largura)
{
    const int n = Largura(texto);
    if (n >= largura)
        return Primeiros(texto, largura);
    return texto + QString(largura - n, QLatin1Char(' '));
}

QString Esquerda(const QString& texto, int largura)
{
    const int n = Largura(texto);
    if (n >= largura)
        return Ultimos(texto, largura);
    return QString(largura - n, QLatin1Char(' ')) + texto;
}

QString ColunaValor(const QString& valor, int largura)
{
    const int n = Largura(valor);
    if (n >= largura)
        return valor;
    return QString(largura - n, QLatin1Char(' ')) + valor;
}

QString Centralizar(const QString& texto, int largura, QChar preenchimento)
{
    const int n = Largura(texto);
    if (n >= largura)
        return Primeiros(texto, largura);
    // An odd spare blank goes after the text: width 7 with 4 characters leaves 3, split 1 before
    // and 2 after.
    const int antes = (largura - n) / 2;
    return QString(antes, preenchimento) + texto + QString(largura - n - antes, preenchimento);
}

QString Repetir(QChar caractere, int largura)
{
    return QString(qMax(0, largura), caractere);
}

QString LinhaValor(const QString& rotulo, int largRotulo, const QString& valor, int largValor)
{
    // For " TOTAL:" in 10 and "10.000,00" in 8 the excess is 1, so the padded label keeps 9
    // characters and the line stays at 18. An excess above largRotulo drops the whole label and
    // the line grows.
    const int excesso = Largura(valor) - largValor;
    if (excesso <= 0)
        return Direita(rotulo, largRotulo) + ColunaValor(valor, largValor);
    // The label gives up its trailing room (its padding blanks first, as
    // labels are far shorter than their columns).
    return Primeiros(Direita(rotulo, largRotulo), qMax(0, largRotulo - excesso)) + valor;
}

QString Data(const QDate& data)
{
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

QString Hora(const QDateTime& momento)
{
    return momento.time().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace textorelatorio
