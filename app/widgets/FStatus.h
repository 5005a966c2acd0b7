#pragma once
// The status window: a borderless, non-modal window with a title, a status
// line and a progress bar, shown while a long action runs. One at a time:
// MostrarStatus creates it on the first show, updates it on later shows and
// closes (frees) it on hide.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

class TFrmStatus : public QWidget
{
    Q_OBJECT
  public:
    explicit TFrmStatus(QWidget* parent = nullptr);

    QWidget* pnTitulo;
    QLabel* lblTitulo;
    QLabel* lblStatus;
    QProgressBar* pgbStatus;

    // Sets the progress bar's range and position, then lets pending events run
    // so the bar is drawn at once.
    void SetStatusBar(int minimo, int maximo, int posicao);
};

// Shows (creating when needed) or hides the status window; pending events
// run before and after, also when something fails.
void MostrarStatus(const QString& titulo, const QString& status, bool mostrar);

// The status window on screen; null when none.
TFrmStatus* FrmStatus();
