/*
 * Decides which button Enter and Esc press in a dialog. CaixaMensagem picks the two buttons from
 * the set it was given and passes them to DefinirTeclasResposta, which uses QMessageBox's own
 * settings for a message box and default flags plus an event filter for other dialogs. The box
 * then runs modally and its result is turned back into a standard button.
 */
#include "CaixaMensagem.h"

#include <initializer_list>

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace
{

// Esc clicks the cancel button (a hidden one leaves Esc to the dialog).
class TTeclaCancelar : public QObject
{
  public:
    // The dialog is the parent, so the filter is deleted with it.
    TTeclaCancelar(QDialog& dialogo, QAbstractButton* cancelar) : QObject(&dialogo), FCancelar(cancelar) {}

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::KeyPress && FCancelar && FCancelar->isVisible() &&
            FCancelar->isEnabled()) {
            const auto* tecla = static_cast<QKeyEvent*>(evento);
            if (tecla->key() == Qt::Key_Escape && tecla->modifiers() == Qt::NoModifier) {
                FCancelar->click();
                // Stops the event here; otherwise the dialog would also handle Esc and reject
                // itself.
                return true;
            }
        }
        return QObject::eventFilter(objeto, evento);
    }

  private:
    QAbstractButton* FCancelar;
};

QMessageBox::StandardButton Primeiro(QMessageBox::StandardButtons botoes,
                                     std::initializer_list<QMessageBox::StandardButton> preferidos)
{
    // The order of `preferidos` decides, not that of the buttons: Yes|Ok with {Ok, Yes} gives Ok.
    for (QMessageBox::StandardButton b : preferidos)
        if (botoes.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

} // namespace

void DefinirTeclasResposta(QDialog& dialogo, QAbstractButton* padrao, QAbstractButton* cancelar)
{
    // A null `cancelar` leaves the box to find its own escape button.
    if (auto* caixa = qobject_cast<QMessageBox*>(&dialogo)) {
        if (auto* botao = qobject_cast<QPushButton*>(padrao))
            caixa->setDefaultButton(botao);
        if (cancelar)
            caixa->setEscapeButton(cancelar);
        return;
    }
    // A push button with auto-default answers Enter while it has the focus;
    // the default one answers it when the focus is elsewhere.
    for (QAbstractButton* botao : {padrao, cancelar}) {
        if (auto* b = qobject_cast<QPushButton*>(botao))
            b->setAutoDefault(true);
    }
    if (auto* b = qobject_cast<QPushButton*>(padrao))
        b->setDefault(true);
    if (cancelar)
        dialogo.installEventFilter(new TTeclaCancelar(dialogo, cancelar));
}

QMessageBox::StandardButton CaixaMensagem(QWidget* pai, QMessageBox::Icon icone, const QString& titulo,
                                          const QString& texto, QMessageBox::StandardButtons botoes)
{
    QMessageBox caixa(icone, titulo, texto, botoes, pai);
    QMessageBox::StandardButton padrao = Primeiro(botoes, {QMessageBox::Ok, QMessageBox::Yes});
    if (padrao == QMessageBox::NoButton && !caixa.buttons().isEmpty())
        padrao = caixa.standardButton(caixa.buttons().constFirst());
    QMessageBox::StandardButton cancelar = Primeiro(botoes, {QMessageBox::Cancel, QMessageBox::No});
    // With Ok alone, Esc answers Ok. Several buttons without Cancel or No, such as Retry|Ignore,
    // leave NoButton here, and closing the box can then return NoButton.
    if (cancelar == QMessageBox::NoButton && caixa.buttons().size() == 1)
        cancelar = padrao;
    DefinirTeclasResposta(caixa, caixa.button(padrao), caixa.button(cancelar));
    caixa.exec();
    // Closed without a button (the window closed): the answer of Esc.
    QAbstractButton* escolhido = caixa.clickedButton();
    if (!escolhido)
        return cancelar;
    return caixa.standardButton(escolhido);
}
