#pragma once
// Whether a grid shows a text whole, measured as the item views draw it: the
// cell's text margins and grid line taken from its column's width, the text
// wrapped at its blanks when the grid wraps, every line within that room and
// all of them within the row's height.

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QLocale>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QTextOption>

namespace pdvtest
{

// The width a cell of `coluna` leaves its text.
inline int EspacoDaCelula(const QTableView* grade, int coluna)
{
    const int margens = 2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1);
    return grade->columnWidth(coluna) - margens - 1;
}

inline bool TextoInteiro(const QString& texto, const QFont& fonte, int largura, int altura, bool quebra)
{
    QTextLayout layout(texto, fonte);
    QTextOption opcao;
    opcao.setWrapMode(quebra ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(opcao);
    int linhas = 0;
    qreal maior = 0;
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        linha.setLineWidth(largura);
        maior = std::max(maior, linha.naturalTextWidth());
        ++linhas;
    }
    layout.endLayout();
    return maior <= largura && linhas * QFontMetrics(fonte).height() <= altura;
}

// The text the cell shows: its value as its column's delegate writes it (dates, numbers).
inline QString TextoExibido(const QTableView* grade, const QModelIndex& indice)
{
    auto* delegado = qobject_cast<QStyledItemDelegate*>(grade->itemDelegateForIndex(indice));
    return delegado ? delegado->displayText(indice.data(), QLocale()) : indice.data().toString();
}

// `texto` in the cell of `linha` and `coluna` of `grade`.
inline bool CelulaInteira(const QTableView* grade, int linha, int coluna, const QString& texto)
{
    return TextoInteiro(texto, grade->font(), EspacoDaCelula(grade, coluna), grade->rowHeight(linha),
                        grade->wordWrap());
}

// The heading of `coluna` whole in its section.
inline bool CabecalhoInteiro(const QTableView* grade, int coluna)
{
    const QHeaderView* cabecalho = grade->horizontalHeader();
    const int margens = 2 * grade->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cabecalho);
    const QString titulo = grade->model()->headerData(coluna, Qt::Horizontal).toString();
    return cabecalho->fontMetrics().horizontalAdvance(titulo) + margens <= cabecalho->sectionSize(coluna);
}

} // namespace pdvtest
