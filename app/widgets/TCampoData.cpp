/*
 * A line edit that holds a date as text and parses it on demand. LerData is the one parser: date()
 * uses it, the editingFinished handler uses it through date() to rewrite readable text, and
 * PeriodoLegivel uses it to check several fields. No parsed date is stored, so text and date
 * cannot drift apart.
 */
#include "TCampoData.h"

#include <algorithm>

#include <QFontMetrics>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

#include "FPergunta.h"

namespace
{

const QString kFormato = QStringLiteral("dd/MM/yyyy");

} // namespace

TCampoData::TCampoData(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(10);
    // The pattern limits characters, not form. Blank and half-typed text also match it, which
    // matters because QLineEdit emits editingFinished only for acceptable input.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]*")), this));
    connect(this, &QLineEdit::editingFinished, this, [this] {
        const QDate data = date();
        if (data.isValid())
            setText(data.toString(kFormato));
    });
}

QSize TCampoData::minimumSizeHint() const
{
    const QSize minimo = QLineEdit::minimumSizeHint();
    // The text's room as QLineEdit paints it: the style's contents rectangle less the text
    // margins, two pixels a side and the font's overhanging bearings; the text needs one pixel
    // beyond its advance, or it scrolls.
    const QFontMetrics metricas(font());
    int maior = 0;
    // The widest accepted character is measured, as digits and slash may differ in width in a
    // proportional font.
    for (const QChar c : QStringLiteral("0123456789/"))
        maior = std::max(maior, metricas.horizontalAdvance(c));
    const int texto = maior * std::max(maxLength(), 1) + 1 + std::max(0, -metricas.minLeftBearing()) +
                      std::max(0, -metricas.minRightBearing());
    QStyleOptionFrame opcao;
    initStyleOption(&opcao);
    // The frame's width is found by asking the style to lay out a trial rectangle 1000 pixels wide
    // and taking what it withholds from the contents.
    constexpr int kLargura = 1000;
    opcao.rect = QRect(0, 0, kLargura, minimo.height());
    const int moldura = kLargura - style()->subElementRect(QStyle::SE_LineEditContents, &opcao, this).width();
    const QMargins margens = textMargins();
    const QMargins conteudo = contentsMargins();
    constexpr int kMargemHorizontal = 2;
    const int largura = texto + 2 * kMargemHorizontal + margens.left() + margens.right() + conteudo.left() +
                        conteudo.right() + moldura;
    return QSize(std::max(minimo.width(), largura), minimo.height());
}

QDate TCampoData::date() const
{
    return LerData(text());
}

void TCampoData::setDate(const QDate& data)
{
    setText(data.isValid() ? data.toString(kFormato) : QString());
}

bool TCampoData::Vazio() const
{
    return text().trimmed().isEmpty();
}

QDate TCampoData::LerData(const QString& texto)
{
    const QString t = texto.trimmed();
    // With a slash "1/2/2026" reads as 1 February 2026; without one exactly eight digits are
    // needed, so "141226" is invalid. Impossible dates such as "31/02/2026" are invalid too.
    if (t.contains(QLatin1Char('/')))
        return QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return t.size() == 8 ? QDate::fromString(t, QStringLiteral("ddMMyyyy")) : QDate();
}

bool TCampoData::PeriodoLegivel(std::initializer_list<TCampoData*> campos)
{
    for (TCampoData* campo : campos) {
        if (campo->Vazio() || campo->date().isValid())
            continue;
        MostrarMensagem(QStringLiteral("A data \"%1\" do período não é válida: digite-a como dd/mm/aaaa.")
                            .arg(campo->text()),
                        QStringLiteral("Atenção"), true);
        // The focus is set after the message call, so the operator can type over the selected text
        // at once.
        campo->setFocus();
        campo->selectAll();
        return false;
    }
    return true;
}
