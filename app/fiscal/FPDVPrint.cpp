#include "FPDVPrint.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "ImpressoraPos.h"
#include "ZURoException.h"

namespace
{

QFont FonteFixa(int pontos)
{
    QFont fonte(QStringLiteral("Courier New"), pontos);
    fonte.setStyleHint(QFont::Monospace);
    fonte.setFixedPitch(true);
    return fonte;
}

} // namespace

TFrmPDVPrint::TFrmPDVPrint(QWidget* parent, const QString& caption)
    : QDialog(parent), FImpressora(CriarZURoPosPrinterTexto())
{
    FImpressora->SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    FImpressora->SetNomeDocumento(QStringLiteral("ZURoPorPrinterDemo"));
    FImpressora->SetLinhasEntreCupons(0);
    FImpressora->SetVerificarImpressora(true);
    MontarTela(caption);
}

TFrmPDVPrint::~TFrmPDVPrint() = default;

void TFrmPDVPrint::MontarTela(const QString& caption)
{
    setWindowTitle(caption);
    setModal(true);
    resize(640, 600);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* pnTitulo = new QFrame(this);
    pnTitulo->setObjectName(QStringLiteral("pnTitulo"));
    pnTitulo->setStyleSheet(QStringLiteral("#pnTitulo { background-color: #2d2d30; }"));
    auto* layTitulo = new QHBoxLayout(pnTitulo);
    layTitulo->setContentsMargins(8, 6, 8, 6);
    lblTitulo = new QLabel(caption, pnTitulo);
    lblTitulo->setFont(FonteFixa(14));
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setStyleSheet(
        QStringLiteral("color: white; border: 1px dotted white; border-radius: 6px; padding: 4px;"));
    layTitulo->addWidget(lblTitulo);
    raiz->addWidget(pnTitulo);

    Memo = new QTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setAcceptRichText(false);
    Memo->setLineWrapMode(QTextEdit::NoWrap);
    Memo->setFocusPolicy(Qt::NoFocus);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setFont(FonteFixa(10));
    Memo->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
    raiz->addWidget(Memo, 1);

    auto* pnBotoes = new QFrame(this);
    auto* layBotoes = new QHBoxLayout(pnBotoes);
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), pnBotoes);
    btnSalvar = new QPushButton(QStringLiteral("Salvar"), pnBotoes);
    btnImprimir = new QPushButton(QStringLiteral("Imprimir"), pnBotoes);
    for (QPushButton* b : {btnSair, btnSalvar, btnImprimir}) {
        b->setAutoDefault(false);
        layBotoes->addWidget(b);
    }
    layBotoes->addStretch(1);
    auto* layLocal = new QVBoxLayout();
    lblLocalImpressao = new QLabel(QStringLiteral("Local de impressão"), pnBotoes);
    cbLocalImpressao = new QComboBox(pnBotoes);
    cbLocalImpressao->addItem(QStringLiteral("PDV (Impressora Não Fiscal)"));
    cbLocalImpressao->addItem(QStringLiteral("Windows (você escolhe a impressora)"));
    cbLocalImpressao->setCurrentIndex(0);
    layLocal->addWidget(lblLocalImpressao);
    layLocal->addWidget(cbLocalImpressao);
    layBotoes->addLayout(layLocal);
    raiz->addWidget(pnBotoes);

    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSalvar, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { AcaoSalvar(); }); });
    connect(btnImprimir, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { AcaoImprimir(); }); });
    auto* atalhoImprimir = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(atalhoImprimir, &QShortcut::activated, btnImprimir, &QPushButton::click);
    auto* atalhoSalvar = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(atalhoSalvar, &QShortcut::activated, btnSalvar, &QPushButton::click);
}

void TFrmPDVPrint::SetModelo(int modelo)
{
    if (modelo >= static_cast<int>(TZURoPosPrinterModelo::ppTexto) &&
        modelo <= static_cast<int>(TZURoPosPrinterModelo::ppExterno))
        FModelo = static_cast<TZURoPosPrinterModelo>(modelo);
}

void TFrmPDVPrint::Adicionar(const QString& aTexto)
{
    QTextCursor cursor(Memo->document());
    cursor.movePosition(QTextCursor::End);
    if (!FLinhas.isEmpty())
        cursor.insertBlock();
    // Line breaks of any kind become the document's paragraphs.
    QString texto = aTexto;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FLinhas += texto.split(QLatin1Char('\n'));
    cursor.insertText(TextoComoImpresso(texto));
    AplicarAlinhamento();
}

void TFrmPDVPrint::AplicarAlinhamento()
{
    QTextCursor cursor(Memo->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat formato;
    formato.setAlignment(Alinhamento);
    cursor.mergeBlockFormat(formato);
}

QStringList TFrmPDVPrint::LinhasMostradas() const
{
    QStringList linhas;
    if (FLinhas.isEmpty())
        return linhas;
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next())
        linhas << b.text();
    return linhas;
}

QString TFrmPDVPrint::Texto() const
{
    QString texto;
    for (const QString& linha : Linhas())
        texto += linha + QLatin1Char('\n');
    return texto;
}

void TFrmPDVPrint::showEvent(QShowEvent* event)
{
    Alinhamento = Qt::AlignHCenter;
    AplicarAlinhamento();
    QDialog::showEvent(event);
}

void TFrmPDVPrint::ShowModal()
{
    exec();
}

void TFrmPDVPrint::DefinirImpressoraPos(std::unique_ptr<IZURoPosPrinterTexto> impressora)
{
    if (impressora)
        FImpressora = std::move(impressora);
}

void TFrmPDVPrint::Imprimir()
{
    ImprimirPos(FPorta, FModelo);
}

void TFrmPDVPrint::ImprimirPos(const QString& aPorta, TZURoPosPrinterModelo aModelo)
{
    ImprimirTextoPos(*FImpressora, aPorta, aModelo, Texto());
}

bool TFrmPDVPrint::EscolherImpressoraPadrao(QPrinter& impressora)
{
    QPrintDialog dialogo(&impressora, this);
    dialogo.setMinMax(1, 10);
    return dialogo.exec() == QDialog::Accepted;
}

void TFrmPDVPrint::ImprimirWindows(const QString& aTitulo)
{
    QPrinter impressora;
    impressora.setCopyCount(Copias);
    impressora.setDocName(aTitulo);
    if (!ImpressaoDireta) {
        const bool escolheu =
            FEscolherImpressora ? FEscolherImpressora(impressora) : EscolherImpressoraPadrao(impressora);
        if (!escolheu)
            return;
    }
    Memo->document()->print(&impressora);
}

void TFrmPDVPrint::AcaoImprimir()
{
    if (Texto().trimmed().isEmpty())
        return;
    if (cbLocalImpressao->currentIndex() == 0)
        ImprimirPos(FPorta, FModelo);
    else if (cbLocalImpressao->currentIndex() == 1)
        ImprimirWindows(QString());
}

QString TFrmPDVPrint::EscolherArquivoPadrao()
{
    QFileDialog dialogo(this, QStringLiteral("Salvar relátorio"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.setDefaultSuffix(QStringLiteral("txt"));
    dialogo.setNameFilters({QStringLiteral("*.txt (*.txt)"), QStringLiteral("*.* (*)")});
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    return dialogo.selectedFiles().constFirst();
}

void TFrmPDVPrint::AcaoSalvar()
{
    const QString arquivo = FEscolherArquivo ? FEscolherArquivo() : EscolherArquivoPadrao();
    if (arquivo.isEmpty())
        return;
    SalvarArquivo(arquivo);
}

void TFrmPDVPrint::SalvarArquivo(const QString& arquivo) const
{
    QFile saida(arquivo);
    const QByteArray dados = Texto().toUtf8();
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) || saida.write(dados) != dados.size() ||
        !saida.flush())
        throw EZURoException("Não foi possível gravar o arquivo \"" + arquivo.toStdString() +
                             "\": " + saida.errorString().toStdString());
}
