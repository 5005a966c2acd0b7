#include "FStatusNFe.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace
{

QPointer<TFrmStatusNFe>& Instancia()
{
    static QPointer<TFrmStatusNFe> instancia;
    return instancia;
}

QFont Fonte(const QString& familia, int pontos, bool negrito)
{
    QFont fonte(familia, pontos);
    fonte.setBold(negrito);
    return fonte;
}

// Repaints what changed; user input waits for the end of the running action.
void Atualizar()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TFrmStatusNFe::TFrmStatusNFe(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FrmStatusNFe"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(828, 130);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* titulo = new QWidget(this);
    titulo->setAutoFillBackground(true);
    QPalette paleta = titulo->palette();
    paleta.setColor(QPalette::Window, QColor(0x40, 0x40, 0x41));
    paleta.setColor(QPalette::WindowText, Qt::white);
    titulo->setPalette(paleta);
    auto* tituloLayout = new QVBoxLayout(titulo);
    LblBarraTitulo = new QLabel(titulo);
    LblBarraTitulo->setTextFormat(Qt::PlainText);
    LblBarraTitulo->setAlignment(Qt::AlignCenter);
    LblBarraTitulo->setFont(Fonte(QStringLiteral("Tahoma"), 27, true));
    tituloLayout->addWidget(LblBarraTitulo);

    auto* status = new QWidget(this);
    auto* statusLayout = new QVBoxLayout(status);
    lblStatus = new QLabel(QStringLiteral("..."), status);
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    lblStatus->setFont(Fonte(QStringLiteral("Segoe UI"), 15, false));
    statusLayout->addWidget(lblStatus);

    layout->addWidget(titulo);
    layout->addWidget(status, 1);

    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (QWidget* ativa = QApplication::activeWindow())
        area = ativa->frameGeometry();
    else if (QScreen* tela = QApplication::primaryScreen())
        area = tela->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}

void MostrarStatusNFe(const QString& titulo, const QString& status, bool mostrar)
{
    QPointer<TFrmStatusNFe>& janela = Instancia();
    if (mostrar) {
        if (!janela)
            janela = new TFrmStatusNFe;
        janela->LblBarraTitulo->setText(titulo);
        janela->lblStatus->setText(status);
        janela->show();
        janela->raise();
    } else if (janela) {
        TFrmStatusNFe* fechar = janela;
        janela = nullptr;
        fechar->close();
    }
    Atualizar();
}

TFrmStatusNFe* FrmStatusNFe()
{
    return Instancia();
}
