/*
 * Collects the justification for cancelling a fiscal document and reports the decision only
 * through the dialog's result; nothing here contacts the authority or changes the sale. Each edit
 * of the memo refreshes the stored text and the counter, and the send button runs the length check
 * and then the question inside AppGuard. The document's type and number must be set before
 * showing, because the title and the refusal message are built from them at that moment.
 */
#include "FNotaFiscalCancelar.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "AppFuncoes.h"
#include "AppGuard.h"

TFrmNotaFiscalCancelar::TFrmNotaFiscalCancelar(QWidget* pai, TDialogosEmitidas dialogos)
    : QDialog(pai), FDialogos(std::move(dialogos))
{
    setWindowTitle(QStringLiteral("Nota Fiscal | Cancelar"));
    setMinimumSize(620, 360);

    auto* layout = new QVBoxLayout(this);
    lblTitulo = new QLabel(QStringLiteral("Cancelamento de Venda"), this);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setStyleSheet(
        QStringLiteral("background-color: #404041; color: white; font-weight: bold; font-size: 14pt; "
                       "padding: 8px;"));
    layout->addWidget(lblTitulo);

    auto* grupo = new QGroupBox(
        QStringLiteral("Motivo do Cancelamento [exigência da Receita Estadual: no minimo 15 caracteres]"),
        this);
    auto* grupoLayout = new QVBoxLayout(grupo);
    memoMotivo = new QPlainTextEdit(grupo);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    memoMotivo->setFont(fixa);
    memoMotivo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of putting a tab character into the justification.
    memoMotivo->setTabChangesFocus(true);
    pnlContador = new QLabel(QStringLiteral("[..]"), grupo);
    pnlContador->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grupoLayout->addWidget(memoMotivo, 1);
    grupoLayout->addWidget(pnlContador);
    layout->addWidget(grupo, 1);

    auto* botoes = new QHBoxLayout;
    btnEnviar = new QPushButton(QStringLiteral("Enviar Cancelamento"), this);
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    for (QPushButton* botao : {btnEnviar, btnSair}) {
        // Otherwise Qt could make one of these the dialog's default button, pressed by an Enter
        // that the focused widget does not take.
        botao->setAutoDefault(false);
        botao->setMinimumSize(170, 40);
    }
    botoes->addWidget(btnEnviar);
    botoes->addStretch();
    botoes->addWidget(btnSair);
    layout->addLayout(botoes);

    connect(memoMotivo, &QPlainTextEdit::textChanged, this, [this] { AtualizarContador(); });
    connect(btnEnviar, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { EnviarCancelamento(); }); });
    // Esc rejects too (QDialog's own handling).
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmNotaFiscalCancelar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QString numero = ZerosEsquerda(FIDNF, 6);
    // Any other type leaves mTipo as it was, empty on a first showing.
    if (FTipoNF == QLatin1String("NFCE"))
        mTipo = QStringLiteral("NFC-e Número: ") + numero;
    else if (FTipoNF == QLatin1String("SAT"))
        mTipo = QStringLiteral("SAT Número: ") + numero;
    setWindowTitle(mTipo + QStringLiteral(" | Cancelar "));
    // Showing the window emits no textChanged, so without this call the counter would keep its
    // "[..]" placeholder until the first edit.
    AtualizarContador();
    memoMotivo->setFocus();
}

void TFrmNotaFiscalCancelar::AtualizarContador()
{
    // Trimming comes before counting, so blanks at the ends do not help reach the minimum: "  erro
    // " counts 4, not 8.
    FJustificativa = memoMotivo->toPlainText().trimmed();
    pnlContador->setText(QStringLiteral(" caracteres: ") + QString::number(FJustificativa.size()));
}

void TFrmNotaFiscalCancelar::EnviarCancelamento()
{
    AtualizarContador();
    // 14 characters are refused, 15 pass.
    if (FJustificativa.size() < MinimoCaracteres) {
        if (FDialogos.MostrarMensagem)
            FDialogos.MostrarMensagem(
                QStringLiteral("Escreva uma justificativa válida para o cancelamento da ") + mTipo +
                    QStringLiteral(".\r\nO minimo é 15 caracteres."),
                QStringLiteral("Cancelar Documento Fiscal"), true);
        // Leaves the method before the question, with neither accept nor reject called, so the
        // typed text stays for correction.
        Abort();
    }
    // With no Confirmar callback set, the answer counts as a "no".
    const bool sim =
        FDialogos.Confirmar &&
        FDialogos.Confirmar(QStringLiteral("Tem certeza que deseja CANCELAR?"), QStringLiteral("Atenção"));
    // Both answers close the window and keep FJustificativa filled, so the caller must decide by
    // the dialog's result, not by the text.
    if (sim)
        accept();
    else
        reject();
}
