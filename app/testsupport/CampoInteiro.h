#pragma once
// Whether a line edit shows its whole text, read from where it paints its
// caret: with the caret at the end of the text (as after typing it, a date
// shown on leaving the field, or the whole text selected), a field too narrow
// scrolls the text to keep the caret in view, and the caret then lies less
// than the text's advance from where the text starts. The field is repainted
// first (it scrolls when it paints); its caret and selection are left as
// they were.

#include <cmath>

#include <QFontMetrics>
#include <QLineEdit>
#include <QRect>
#include <QString>

namespace pdvtest
{

inline bool CampoInteiro(QLineEdit* campo)
{
    const QString texto = campo->text();
    if (campo->cursorPosition() != texto.size())
        return false; // only the caret at the end tells
    const auto caret = [campo] {
        campo->repaint();
        return campo->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    const int fim = caret();
    const bool selecionado = campo->hasSelectedText();
    const int inicioSelecao = campo->selectionStart();
    const int tamanhoSelecao = int(campo->selectedText().size());
    campo->setCursorPosition(0);
    const int inicio = caret();
    if (selecionado)
        campo->setSelection(inicioSelecao, tamanhoSelecao);
    else
        campo->setCursorPosition(int(texto.size()));
    campo->repaint();
    return std::abs(fim - inicio - QFontMetrics(campo->font()).horizontalAdvance(texto)) <= 1;
}

} // namespace pdvtest
