/*
 * Shows the scale's settings and test results in a window and passes the operator's actions to
 * FLogica, which holds the field values, the enabled states and the result texts. LerCampos copies
 * the widgets into FLogica.Campos, FLogica works on that copy, and its OnAlterado calls Mostrar,
 * which writes the state back to the widgets. A handler that depends on typed values therefore has
 * to call LerCampos first, or FLogica works with the values of the last copy. Loading waits for
 * the first show, and the closing of the scale sits in done, where accept and reject meet.
 */
#include "FConfigurarBalanca.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "Balanca.h"
#include "ContextoPrincipal.h"

// FLogica takes over ownership of the scale component through the move, so it lives as long as the
// window. The constructor only builds widgets and connections; the settings are loaded in
// showEvent.
TFrmConfigurarBalanca::TFrmConfigurarBalanca(std::unique_ptr<IZURoBAL> balanca, const QString& arqLogBalanca,
                                             const QString& arqLogPorta, QWidget* parent)
    : QDialog(parent), FLogica(std::move(balanca), arqLogBalanca, arqLogPorta)
{
    setWindowTitle(QStringLiteral("Configuração de Balança"));

    cbxModelo = new QComboBox(this);
    cbxModelo->addItems(TConfigurarBalanca::Modelos());
    cbxPorta = new QComboBox(this);
    cbxPorta->setEditable(true);
    cbxPorta->addItems(TConfigurarBalanca::Portas());
    edtTimeOut = new QLineEdit(this);
    cbxBaud = new QComboBox(this);
    cbxBaud->addItems(TConfigurarBalanca::Bauds());
    edtMascara = new QLineEdit(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Balanca"), cbxModelo);
    form->addRow(QStringLiteral("Porta Serial"), cbxPorta);
    form->addRow(QStringLiteral("TimeOut (milissegundos)"), edtTimeOut);
    form->addRow(QStringLiteral("Baud rate"), cbxBaud);
    form->addRow(QStringLiteral("Máscara Etiqueta de Balança"), edtMascara);
    form->addRow(QString(), new QLabel(QStringLiteral("Se for por total: 2CCCCCTTTTTTDV\n"
                                                      "Se for por peso:  2CCCCCPPPPPPDV"),
                                       this));

    auto* teste = new QGroupBox(QStringLiteral("[Testar]"), this);
    lblPesoLido = new QLabel(teste);
    lblResposta = new QLabel(teste);
    lblResposta->setWordWrap(true);
    lblMensagem = new QLabel(teste);
    chkMonitorar = new QCheckBox(QStringLiteral("Monitorar a Balança (ler automaticamente)"), teste);
    btnAtivar = new QPushButton(QStringLiteral("Ativar"), teste);
    btnLerPeso = new QPushButton(QStringLiteral("Ler Peso"), teste);
    btnDesativar = new QPushButton(QStringLiteral("Desativar"), teste);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take Enter. With this off, Enter keeps going to btnOk.
    for (QPushButton* b : {btnAtivar, btnLerPeso, btnDesativar})
        b->setAutoDefault(false);
    auto* formTeste = new QFormLayout;
    formTeste->addRow(QStringLiteral("Peso Lido"), lblPesoLido);
    formTeste->addRow(QStringLiteral("Resposta"), lblResposta);
    formTeste->addRow(QStringLiteral("Mensagem"), lblMensagem);
    auto* botoesTeste = new QHBoxLayout;
    botoesTeste->addWidget(btnAtivar);
    botoesTeste->addWidget(btnLerPeso);
    botoesTeste->addWidget(btnDesativar);
    auto* layoutTeste = new QVBoxLayout(teste);
    layoutTeste->addLayout(formTeste);
    layoutTeste->addWidget(chkMonitorar);
    layoutTeste->addLayout(botoesTeste);

    auto* log = new QGroupBox(QStringLiteral("Log da Balança"), this);
    lblArqLog = new QLabel(log);
    btnLerArquivo = new QPushButton(QStringLiteral("Ler Arquivo..."), log);
    btnLerArquivo->setAutoDefault(false);
    auto* layoutLog = new QHBoxLayout(log);
    layoutLog->addWidget(lblArqLog, 1);
    layoutLog->addWidget(btnLerArquivo);

    btnOk = new QPushButton(QStringLiteral("Ok (Enter)"), this);
    btnOk->setDefault(true);
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setAutoDefault(false);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnSair);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(teste);
    layout->addWidget(log);
    layout->addLayout(botoes);

    // From here on a change reported by FLogica redraws the whole window from its state, which
    // replaces text typed since the last LerCampos.
    FLogica.OnAlterado = [this] { Mostrar(); };
    // Lets FLogica have pending events handled while one of its calls is still running. Clicks and
    // timers can then run nested inside that call, so the handlers below may be entered before an
    // earlier one has returned.
    FLogica.ProcessarMensagens = [] { QApplication::processEvents(); };

    connect(btnAtivar, &QPushButton::clicked, this, [this] {
        AppGuard::Executar([this] {
            LerCampos();
            FLogica.Ativar();
        });
    });
    connect(btnDesativar, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { FLogica.Desativar(); }); });
    connect(btnLerPeso, &QPushButton::clicked, this, [this] {
        AppGuard::Executar([this] {
            LerCampos();
            FLogica.LerPeso();
        });
    });
    // Mostrar never sets this box, so a redraw caused by SetMonitorar does not fire toggled again.
    connect(chkMonitorar, &QCheckBox::toggled, this,
            [this](bool v) { AppGuard::Executar([this, v] { FLogica.SetMonitorar(v); }); });
    connect(btnLerArquivo, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { FLogica.LerArquivo(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        AppGuard::Executar([this] {
            LerCampos();
            // accept comes after Salvar in the same lambda: an exception from Salvar leaves the
            // lambda first, and the window stays open with the typed values.
            FLogica.Salvar();
            accept();
        });
    });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Gives labels and buttons their starting state, since OnAlterado has not fired yet.
    Mostrar();
}

TFrmConfigurarBalanca::~TFrmConfigurarBalanca() = default;

void TFrmConfigurarBalanca::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes again when the window is restored after being minimised. Loading a second
    // time would replace what the operator has typed since.
    if (FCarregado)
        return;
    // Set before the load, so a show event that arrives during it, or after a load that failed,
    // does not start another.
    FCarregado = true;
    AppGuard::Executar([this] {
        LerCampos();
        FLogica.Carregar();
    });
}

// Ok reaches this through accept, Sair and Esc through reject. Fechar runs before QDialog::done
// hides the window and ends exec.
void TFrmConfigurarBalanca::done(int resultado)
{
    AppGuard::Executar([this] { FLogica.Fechar(); });
    QDialog::done(resultado);
}

// Takes the texts as they stand, with no trimming or conversion to numbers. For the editable port
// box currentText is what was typed, whether or not the list has it.
void TFrmConfigurarBalanca::LerCampos()
{
    TConfigurarBalanca::TCampos& c = FLogica.Campos;
    c.Modelo = cbxModelo->currentText();
    c.Porta = cbxPorta->currentText();
    c.TimeOut = edtTimeOut->text();
    c.Baud = cbxBaud->currentText();
    c.Mascara = edtMascara->text();
}

// Rewrites all the fields, buttons and result labels from FLogica, so callers need not know what
// changed. None of the widgets set here has a change signal connected to the logic, so a redraw
// cannot call back into it.
void TFrmConfigurarBalanca::Mostrar()
{
    const TConfigurarBalanca& l = FLogica;
    cbxModelo->setCurrentIndex(cbxModelo->findText(l.Campos.Modelo));
    // The port keeps a text outside the list: a serial device of this machine
    // ("/dev/ttyUSB0") would otherwise be wiped by the next save.
    cbxPorta->setCurrentText(l.Campos.Porta);
    edtTimeOut->setText(l.Campos.TimeOut);
    // So does the baud rate: a rate the list lacks (115200) is added to it,
    // shown and saved again as it was.
    const QString baud = l.Campos.Baud.trimmed();
    // An empty rate is not added as an item. The search comes first because this runs at each
    // change: 115200 is added on the first call and found on the next, so it is listed once.
    if (!baud.isEmpty() && cbxBaud->findText(baud) < 0)
        cbxBaud->addItem(baud);
    cbxBaud->setCurrentIndex(cbxBaud->findText(baud));
    edtMascara->setText(l.Campos.Mascara);
    for (QWidget* w : std::initializer_list<QWidget*>{cbxModelo, cbxPorta, edtTimeOut, cbxBaud, edtMascara})
        w->setEnabled(l.ConfiguracoesHabilitadas);
    btnAtivar->setEnabled(l.AtivarHabilitado);
    btnLerPeso->setEnabled(l.LerPesoHabilitado);
    btnDesativar->setEnabled(l.DesativarHabilitado);
    lblPesoLido->setText(l.PesoLido);
    lblResposta->setText(l.Resposta);
    lblMensagem->setText(l.Mensagem);
    lblArqLog->setText(l.ArqLog());
}

void TJanelasFuncoesPDV::ConfigurarBalanca(QWidget* pai)
{
    // The day is read once so that both log names carry the same date even if midnight passes
    // between the two calls. A window left open overnight keeps the names it was opened with.
    const QDate hoje = QDate::currentDate();
    TFrmConfigurarBalanca janela(CriarZURoBAL(),
                                 TContextoPrincipal::NomeLog(QStringLiteral("BALANCA_"), hoje),
                                 TContextoPrincipal::NomeLog(QStringLiteral("BALANCA_DEVICE_"), hoje), pai);
    janela.exec();
}
