/*
 * Builds the modal question window and runs it for routines that differ in texts, fonts, buttons
 * and initial focus. Each routine fills a new window and then hands it to Executar, which measures
 * the text, shows the window and returns the dialog result. That order matters: the size is
 * computed once, from the text and font set by then, while the focus flags are read later, in
 * showEvent. One shared answering function, empty by default, can reply in place of the user.
 */
#include "FPergunta.h"

#include <algorithm>
#include <memory>

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "CaixaMensagem.h"
#include "FStatus.h"

namespace
{

// The window's size for a short text; a longer one makes it grow.
constexpr int kLargura = 564;
constexpr int kAltura = 245;

// Dark grey of the title bar (the stored colour value 4276288).
const QColor kCorTitulo(0x40, 0x40, 0x41);

// Returns a reference to the one stored function, so an assignment through it is what Executar
// sees next.
std::function<void(TFrmPergunta&)>& Responder()
{
    static std::function<void(TFrmPergunta&)> responder;
    return responder;
}

int Executar(TFrmPergunta& janela)
{
    janela.AjustarAoTexto();
    if (Responder()) {
        // exec() blocks, so the call is queued first and runs once the dialog's event loop starts.
        // With the window as context, the call is dropped if the window is destroyed earlier. The
        // function is tested again because it may have been cleared meanwhile.
        QTimer::singleShot(0, &janela, [&janela] {
            if (Responder())
                Responder()(janela);
        });
    }
    return janela.exec();
}

QFont FonteFixa(int pontos)
{
    QFont fonte(QStringLiteral("Courier New"), pontos);
    fonte.setStyleHint(QFont::TypeWriter);
    return fonte;
}

} // namespace

TFrmPergunta::TFrmPergunta(QWidget* parent) : QDialog(parent)
{
    // CustomizeWindowHint drops the default title bar buttons, leaving a caption without a close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kLargura, kAltura);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnTitulo = new QWidget(this);
    auto* tituloLayout = new QVBoxLayout(pnTitulo);
    tituloLayout->setContentsMargins(0, 0, 0, 0);
    shpTitulo = new QFrame(pnTitulo);
    shpTitulo->setAutoFillBackground(true);
    auto* shpLayout = new QVBoxLayout(shpTitulo);
    lblTitulo = new QLabel(QStringLiteral("Atenção"), shpTitulo);
    lblTitulo->setTextFormat(Qt::PlainText);
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont fonteTitulo = lblTitulo->font();
    fonteTitulo.setBold(true);
    fonteTitulo.setPointSize(14);
    lblTitulo->setFont(fonteTitulo);
    QPalette paletaTitulo = lblTitulo->palette();
    paletaTitulo.setColor(QPalette::WindowText, Qt::white);
    lblTitulo->setPalette(paletaTitulo);
    shpLayout->addWidget(lblTitulo);
    tituloLayout->addWidget(shpTitulo);
    SetCorTitulo(kCorTitulo);

    pnMensagem = new QWidget(this);
    auto* mensagemLayout = new QVBoxLayout(pnMensagem);
    // The text scrolls only when even the largest window would cut it.
    scrMensagem = new QScrollArea(pnMensagem);
    scrMensagem->setFrameShape(QFrame::NoFrame);
    scrMensagem->setWidgetResizable(true);
    scrMensagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lblMensagem = new QLabel(QStringLiteral("deseja continuar?"));
    lblMensagem->setTextFormat(Qt::PlainText);
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    QFont fonteMensagem = lblMensagem->font();
    fonteMensagem.setPointSize(12);
    lblMensagem->setFont(fonteMensagem);
    // The scroll area takes ownership of the label, created without a parent, and keeps it as wide
    // as the viewport so that word wrap follows the window.
    scrMensagem->setWidget(lblMensagem);
    mensagemLayout->addWidget(scrMensagem);

    pnBotoes = new QWidget(this);
    auto* botoesLayout = new QHBoxLayout(pnBotoes);
    btnOk = new QPushButton(QStringLiteral("Sim"), pnBotoes);
    btnCancelar = new QPushButton(QStringLiteral("Não"), pnBotoes);
    for (QPushButton* botao : {btnOk, btnCancelar})
        botao->setMinimumSize(150, 40);
    // Enter answers with the focused button (OK when the focus is on OK), Esc with "Não".
    DefinirTeclasResposta(*this, btnOk, btnCancelar);
    botoesLayout->addWidget(btnOk);
    botoesLayout->addStretch();
    botoesLayout->addWidget(btnCancelar);
    setTabOrder(btnCancelar, btnOk);

    layout->addWidget(pnTitulo);
    layout->addWidget(pnMensagem, 1);
    layout->addWidget(pnBotoes);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmPergunta::SetCorTitulo(const QColor& cor)
{
    QPalette paleta = shpTitulo->palette();
    paleta.setColor(QPalette::Window, cor);
    shpTitulo->setPalette(paleta);
}

void TFrmPergunta::AjustarAoTexto()
{
    // The screen the window opens on, less room for the window's frame.
    QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = tela ? tela->availableGeometry() : QRect(0, 0, 1024, 768);
    // The outer max keeps each upper limit at or above its minimum, which std::clamp requires. A
    // 1024 x 768 area gives 921 and 691; a width of 600 would give 540, so 564 stands.
    const int larguraMaxima = std::max(kLargura, area.width() * 9 / 10);
    const int alturaMaxima = std::max(kAltura, area.height() * 9 / 10);

    layout()->activate();
    // What the window holds besides the text: the title, the buttons and the margins.
    const QMargins margens = pnMensagem->layout()->contentsMargins();
    const int extraLargura = margens.left() + margens.right();
    const int extraAltura =
        pnTitulo->sizeHint().height() + pnBotoes->sizeHint().height() + margens.top() + margens.bottom();
    const int barra = scrMensagem->verticalScrollBar()->sizeHint().width();

    // As wide as the longest line (a line longer than the largest window wraps
    // at its blanks), as tall as the wrapped text.
    const QFontMetrics medida(lblMensagem->font());
    int linhaMaisLonga = 0;
    for (const QString& linha : lblMensagem->text().split(QLatin1Char('\n')))
        linhaMaisLonga = std::max(linhaMaisLonga, medida.horizontalAdvance(linha));
    const int margemTexto = 2 * lblMensagem->margin() + 2 * medida.averageCharWidth();
    // A longest line of 600 with 16 of text margin and 22 of layout margins gives 638, which fits
    // under 921 and is kept; a line of 300 gives 338 and is raised to 564.
    const int largura = std::clamp(linhaMaisLonga + margemTexto + extraLargura, kLargura, larguraMaxima);
    int alturaTexto = lblMensagem->heightForWidth(largura - extraLargura);
    // heightForWidth is negative when the label has no height that depends on width.
    if (alturaTexto < 0)
        alturaTexto = lblMensagem->sizeHint().height();
    // With a limit of 691, a total need of 800 is cut to 691. The comparison below then detects
    // scrolling, and a width of 700 with a bar of 17 becomes 717.
    const int altura = std::clamp(alturaTexto + extraAltura, kAltura, alturaMaxima);
    // Scrolling, the vertical bar takes room from the text: the window widens by it when it can.
    const int larguraFinal =
        altura < alturaTexto + extraAltura ? std::min(largura + barra, larguraMaxima) : largura;
    setFixedSize(larguraFinal, altura);
}

void TFrmPergunta::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FFocoOk wins over FFocoSim and also replaces the caption "Sim". With neither set, the focus
    // goes to "Não", so a hasty Enter declines.
    if (FFocoOk) {
        btnOk->setText(QStringLiteral("&Ok"));
        btnOk->setFocus();
    } else if (FFocoSim) {
        btnOk->setFocus();
    } else {
        btnCancelar->setFocus();
    }
}

void TFrmPergunta::keyPressEvent(QKeyEvent* event)
{
    // Rejects directly instead of clicking btnCancelar, so it does not depend on that button being
    // visible.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Confirmar(const QString& mensagem, bool focoOk, const QString& titulo, bool fonteFixa)
{
    auto janela = std::make_unique<TFrmPergunta>();
    janela->setWindowTitle(titulo);
    janela->lblTitulo->setText(titulo);
    janela->lblMensagem->setText(mensagem);
    janela->FFocoOk = focoOk;
    if (fonteFixa) {
        janela->lblMensagem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        janela->lblMensagem->setFont(FonteFixa(11));
    }
    // Only Accepted counts as yes; Escape and "Não" both give false.
    return Executar(*janela) == QDialog::Accepted;
}

bool ConfirmarSim(const QString& mensagem, const QString& titulo)
{
    auto janela = std::make_unique<TFrmPergunta>();
    janela->setWindowTitle(titulo);
    janela->lblTitulo->setText(titulo);
    janela->lblMensagem->setText(mensagem);
    janela->FFocoSim = true;
    return Executar(*janela) == QDialog::Accepted;
}

void MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro)
{
    MostrarStatus(QString(), QString(), false);
    // Declared before janela, so it is destroyed after it: the window is freed first, then a
    // status window opened in the meantime is closed, even if an exception leaves the function.
    struct FecharStatus {
        ~FecharStatus() { MostrarStatus(QString(), QString(), false); }
    } fecharDepois;

    auto janela = std::make_unique<TFrmPergunta>();
    janela->setWindowTitle(titulo);
    janela->lblTitulo->setText(titulo);
    janela->lblMensagem->setText(mensagem);
    janela->btnCancelar->hide();
    // Moves the focus to the remaining button; otherwise showEvent would give it to the hidden
    // one.
    janela->FFocoOk = true;
    if (erro) {
        janela->SetCorTitulo(Qt::red);
        janela->lblMensagem->setFont(FonteFixa(10));
    }
    Executar(*janela);
}

void DefinirRespostaPergunta(std::function<void(TFrmPergunta&)> responder)
{
    Responder() = std::move(responder);
}
