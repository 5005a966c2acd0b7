#pragma once
// The fiscal-status window: a borderless window (828 x 130) with a title band
// (LblBarraTitulo) over a status line (lblStatus), shown while the NF-e
// component talks to the tax authority. One at a time: MostrarStatusNFe
// creates it on the first show, updates it on later ones and closes it on
// hide; closing frees it and empties the reference to it.
//
// The window never takes the focus: keys typed while it shows stay with the
// main window, whose action queue holds them until the running action ends.
// Its display is pumped without user input (mouse and keys wait for the end of
// the action), so no other action of the till starts in the middle of an
// issue.
//
// User-interface thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

class TFrmStatusNFe : public QWidget
{
    Q_OBJECT
  public:
    // Centred on the owner when there is one, else on the active window or the screen.
    explicit TFrmStatusNFe(QWidget* owner = nullptr);

    QLabel* LblBarraTitulo;
    QLabel* lblStatus;
};

// Shows (creating when needed, in front) or closes the fiscal-status window;
// the display is brought up to date before returning.
void MostrarStatusNFe(const QString& titulo, const QString& status, bool mostrar);

// The window on screen; null when none.
TFrmStatusNFe* FrmStatusNFe();
