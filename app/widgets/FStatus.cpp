/*
 * Keeps at most one tracked status window, which MostrarStatus creates, refills or closes and
 * SetStatusBar advances. The shared QPointer turns null when the window is destroyed, so a later
 * request builds a new one. Pending events are processed around these updates, so the window
 * repaints while the caller is busy, but other handlers may run during a call.
 */
#include "FStatus.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace
{

QPointer<TFrmStatus>& Instancia()
{
    static QPointer<TFrmStatus> instancia;
    return instancia;
}

// Centres the window over the application's main window (the active one), or
// the screen when there is none.
void Centralizar(QWidget& janela)
{
    QRect area;
    if (QWidget* principal = QApplication::activeWindow(); principal && principal != &janela)
        area = principal->frameGeometry();
    else if (QScreen* tela = QApplication::primaryScreen())
        area = tela->availableGeometry();
    // With no area found the position is left alone. On a 1024 x 768 screen at the origin, the
    // centre (511, 383) less (449, 67) for a 900 x 135 window gives (62, 316).
    if (area.isValid())
        janela.move(area.center() - janela.rect().center());
}

} // namespace

TFrmStatus::TFrmStatus(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(900, 135);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnTitulo = new QWidget(this);
    pnTitulo->setAutoFillBackground(true);
    QPalette paletaTitulo = pnTitulo->palette();
    paletaTitulo.setColor(QPalette::Window, QColor(0x40, 0x40, 0x41));
    paletaTitulo.setColor(QPalette::WindowText, Qt::white);
    pnTitulo->setPalette(paletaTitulo);
    auto* tituloLayout = new QVBoxLayout(pnTitulo);
    lblTitulo = new QLabel(pnTitulo);
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont fonteTitulo = lblTitulo->font();
    fonteTitulo.setBold(true);
    lblTitulo->setFont(fonteTitulo);
    tituloLayout->addWidget(lblTitulo);

    auto* pnStatus = new QWidget(this);
    auto* statusLayout = new QVBoxLayout(pnStatus);
    lblStatus = new QLabel(pnStatus);
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    statusLayout->addWidget(lblStatus, 1);
    pgbStatus = new QProgressBar(pnStatus);
    statusLayout->addWidget(pgbStatus);

    layout->addWidget(pnTitulo);
    layout->addWidget(pnStatus, 1);
}

void TFrmStatus::SetStatusBar(int minimo, int maximo, int posicao)
{
    // The range comes first because QProgressBar ignores a value outside its current range.
    pgbStatus->setRange(minimo, maximo);
    pgbStatus->setValue(posicao);
    QCoreApplication::processEvents();
}

void MostrarStatus(const QString& titulo, const QString& status, bool mostrar)
{
    QCoreApplication::processEvents();
    struct ProcessarDepois {
        ~ProcessarDepois() { QCoreApplication::processEvents(); }
    } processarDepois;

    QPointer<TFrmStatus>& janela = Instancia();
    if (mostrar) {
        if (!janela) {
            // Centred only on creation, so later updates leave the window where it is.
            janela = new TFrmStatus;
            Centralizar(*janela);
        }
        janela->pgbStatus->setValue(0);
        janela->lblTitulo->setText(titulo);
        janela->lblStatus->setText(status);
        janela->show();
        janela->raise();
    } else if (janela) {
        TFrmStatus* fechar = janela;
        // Cleared before closing because WA_DeleteOnClose deletes the window later; until then the
        // pointer would stay set and a new request could reuse a window about to vanish.
        janela = nullptr;
        fechar->close();
    }
}

TFrmStatus* FrmStatus()
{
    // Null when no window is open, so callers must test it.
    return Instancia();
}
