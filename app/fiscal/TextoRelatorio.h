#pragma once
// Column routines of the text printouts (non-fiscal receipt, daily summary,
// printouts under the company header): fixed columns counted in characters
// (code points), money in the Brazilian form whatever the machine's locale.
//
// Amount columns never lose digits: an amount wider than its column takes the
// room it needs from the blanks of the label beside it (LinhaValor) or simply
// widens the line (ColunaValor), so "10.000,00" never prints as "0.000,00".

#include <QString>

#include "Money.h"

class QDate;
class QDateTime;

namespace textorelatorio
{

// "###,##0.00" with "." for thousands and "," for decimals: 12345.6 -> "12.345,60".
QString Dinheiro(Money valor);
QString Dinheiro(double valor);

// The text followed by blanks up to the width, cut to its first `largura` characters.
QString Direita(const QString& texto, int largura);
// Blanks followed by the text up to the width, cut to its LAST `largura` characters.
QString Esquerda(const QString& texto, int largura);
// Blanks followed by the amount text up to the width; a longer text is kept whole.
QString ColunaValor(const QString& valor, int largura);
// The text centred in the width: half the spare room (rounded down) of `preenchimento`
// in front, the rest after it; a longer text is cut to its first `largura` characters.
QString Centralizar(const QString& texto, int largura, QChar preenchimento = QLatin1Char(' '));
// `largura` times the character.
QString Repetir(QChar caractere, int largura);

// Direita(rotulo, largRotulo) + ColunaValor(valor, largValor), the label giving up
// trailing room when the amount is wider than its column.
// LinhaValor(" TOTAL:", 10, "10.000,00", 8) == " TOTAL:  10.000,00" (18 characters wide).
QString LinhaValor(const QString& rotulo, int largRotulo, const QString& valor, int largValor);

// "dd/MM/yyyy" and "hh:mm:ss": the short date and long time of the printouts.
QString Data(const QDate& data);
QString Hora(const QDateTime& momento);

} // namespace textorelatorio
