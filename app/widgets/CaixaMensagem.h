#pragma once
// Enter and Esc in the checkout's questions and message boxes, as a cashier
// whose hands stay on those two keys expects of every one of them (and as a
// Windows message box answers them):
//
// - Enter answers with the button that has the focus; when the focus is on
//   none of the box's buttons, with its default button (OK / Sim);
// - Esc answers with its cancel button (Cancelar / Não); a box with a single
//   button closes with that one.
//
// DefinirTeclasResposta gives a dialog of our own (TFrmPergunta) that
// behaviour; CaixaMensagem builds the platform's plain message box with it.
// Every question and message box of the checkout goes through one of the two,
// so none is left without a default button.
//
// User-interface thread only.

#include <QMessageBox>
#include <QString>

class QAbstractButton;
class QDialog;
class QWidget;

// Makes `padrao` the dialog's default button and `cancelar` (may be null) the
// one Esc answers with; both answer Enter while they have the focus.
void DefinirTeclasResposta(QDialog& dialogo, QAbstractButton* padrao, QAbstractButton* cancelar);

// Shows the platform's message box modally over `pai` and returns the button
// chosen. The default button is OK, else Yes, else the first of `botoes`; Esc
// gives Cancel, else No, else the only button.
// Example: CaixaMensagem(this, QMessageBox::Warning, "Atenção", "Cancelar o Item :...",
//                        QMessageBox::Ok | QMessageBox::Cancel) -> Ok on Enter, Cancel on Esc.
QMessageBox::StandardButton CaixaMensagem(QWidget* pai, QMessageBox::Icon icone, const QString& titulo,
                                          const QString& texto,
                                          QMessageBox::StandardButtons botoes = QMessageBox::Ok);
