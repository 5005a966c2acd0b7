/*
 * Runs the cash window in one of two modes, opening or closing a session, chosen from FMovimento
 * when the window is shown, so that field has to be set before. Leaving the id field looks the
 * operator up, and Concluir repeats the look-up before handing the typed values to the cash logic.
 * The two share the base window's FOperador and FSenha.
 */
#include "FAbreFechaCaixa.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "AvisoDevolucoes.h"
#include "Configuracao.h"
#include "FPergunta.h"

TFrmAbreFechaCaixa::TFrmAbreFechaCaixa(TCaixaPDV& caixa, QWidget* parent) : TFrmCaixaBase(caixa, parent)
{
    setWindowTitle(QStringLiteral("Movimentação PDV"));
    lblValor->setText(QStringLiteral("Valor Abertura R$"));
}

void TFrmAbreFechaCaixa::showEvent(QShowEvent* event)
{
    TFrmCaixaBase::showEvent(event);
    // A spontaneous show, such as a restore from minimized, must not reset the focus and titles
    // again.
    if (!event->spontaneous())
        ExecutarAcaoCaixa([this] { FormShow(); });
}

void TFrmAbreFechaCaixa::FormShow()
{
    if (FMovimento == QLatin1String(TCaixaPDV::FECHAR)) {
        setWindowTitle(QStringLiteral("Fechamento de Caixa"));
        lblTitulo->setText(QStringLiteral("Fechamento de Caixa"));
        FTitulo = QStringLiteral("FECHAMENTO DE CAIXA");
        EditID->setEnabled(false);
        EditNome->setEnabled(false);
        lblValor->hide();
        EditValor->hide();
        const TRConfiguracao& configuracao = FCaixa.Configuracao();
        EditID->setText(QString::number(configuracao.Operador));
        EditNome->setText(configuracao.OperadorNome);
        // The disabled id field never triggers the look-up on leaving it, so it is run here.
        OperadorPesquisar(true);
        EditSenha->setFocus();
    } else {
        setWindowTitle(QStringLiteral("Abertura de Caixa"));
        lblTitulo->setText(QStringLiteral("Abertura de Caixa"));
        FTitulo = QStringLiteral("ABERTURA DE CAIXA");
        EditID->setFocus();
    }
}

void TFrmAbreFechaCaixa::EditIDExit()
{
    // The refusal's message box can take the focus and raise another FocusOut; FPesquisando stops
    // a second look-up inside the first.
    if (FPesquisando || IdOperadorDigitado(EditID->text()) <= 0)
        return;
    FPesquisando = true;
    const bool encontrado = ExecutarAcaoCaixa([this] {
        if (!OperadorPesquisar(true))
            throw ERecusaCaixa(QString::fromUtf8(OperadorNaoEncontrado), TCampoCaixa::ID);
    });
    if (!encontrado) {
        // Back to the id once the focus change that got us here has settled.
        QTimer::singleShot(0, this, [this] {
            EditID->setFocus();
            EditID->selectAll();
        });
    }
    FPesquisando = false;
}

bool TFrmAbreFechaCaixa::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == EditID && evento->type() == QEvent::FocusOut && EditID->isEnabled()) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
        // Switching application or opening a context menu also takes the focus, but the user has
        // not left the field.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            EditIDExit();
    }
    return TFrmCaixaBase::eventFilter(objeto, evento);
}

void TFrmAbreFechaCaixa::Concluir()
{
    // The operator is looked up again for the id on screen, so a password
    // kept from an earlier id can never pass.
    FOperador = TOperadorCaixa{};
    FSenha.clear();
    // An empty or zero id returns without touching FOperador or FSenha, which is why both are
    // cleared first.
    OperadorPesquisar(true);
    FCaixa.ConfirmarAbreFecha(FMovimento, FTitulo, Digitado(), FOperador);
    // The session opened takes the refunds that waited for it: its cashier hands them back.
    if (FMovimento == QLatin1String(TCaixaPDV::ABRIR)) {
        const QString aviso = AvisarDevolucoesDoCaixa(FCaixa.Contexto());
        if (!aviso.isEmpty())
            MostrarMensagem(aviso, QStringLiteral("Atenção"), false);
    }
}
