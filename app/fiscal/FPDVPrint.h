#pragma once
// The text-report preview: every non-fiscal printout of the checkout (the
// non-fiscal receipt, the daily summary, cash printouts, receipt copies) is
// shown here in fixed columns and printed on the receipt printer or on a
// system printer, or saved as a text file.
//
// TFrmPDVPrint ("Imprimir") is the general preview opened by ImprimirTexto;
// TFrmPrintRecibo ("Segunda Via de Recibo") is the receipt-copy preview, with
// the same behaviour. Each window has one owner (the opener), which runs it
// modally and frees it; it never deletes itself.
//
// The preview shows the text as the receipt printer prints it, without the
// printer's tags ("<c>", TextoComoImpresso); the receipt printer and the
// saved file get the text as it was added, tags included, while the system
// printer prints what the preview shows.
//
// Keys: Ctrl+P prints, Ctrl+S saves, Esc closes. The print and save actions
// run inside AppGuard, so a printer error is shown and the window stays open.
//
// The print and save dialogs can be replaced (FEscolherImpressora,
// FEscolherArquivo), so tests drive the window offscreen.

#include <functional>
#include <memory>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "ImpressoraTexto.h"
#include "ServicosFiscais.h"

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTextEdit;

class TFrmPDVPrint : public QDialog, public IFrmPDVPrint
{
    Q_OBJECT
  public:
    explicit TFrmPDVPrint(QWidget* parent = nullptr, const QString& caption = QStringLiteral("Imprimir"));
    ~TFrmPDVPrint() override;

    // --- IFrmPDVPrint ---
    // The receipt-printer dialect by its ordinal (ppTexto .. ppExterno); an
    // ordinal outside the enumeration keeps the current dialect.
    void SetModelo(int modelo) override;
    void SetPorta(const QString& porta) override { FPorta = porta; }
    // Appends the text (which may hold several lines) to the preview.
    void Adicionar(const QString& aTexto) override;
    void ShowModal() override;

    TZURoPosPrinterModelo FModelo = TZURoPosPrinterModelo::ppEscPosEpson;
    QString FPorta = QStringLiteral("RAW:EPSON TM-T20 Receipt");
    QString TituloDocumento = QStringLiteral("Titulo do Documento");
    int Copias = 1;               // copies preset in the print dialog
    bool ImpressaoDireta = false; // true: print on the system printer without the dialog
    Qt::Alignment Alinhamento = Qt::AlignLeft;

    // The lines added, in order, tags included (nothing added: empty).
    QStringList Linhas() const { return FLinhas; }
    // The whole text added: every line followed by a line break.
    QString Texto() const;
    // The lines the preview shows, as printed (without the printer's tags).
    QStringList LinhasMostradas() const;

    // Prints on the receipt printer with FPorta and FModelo.
    void Imprimir();
    void ImprimirPos(const QString& aPorta, TZURoPosPrinterModelo aModelo);
    // Prints the preview on a system printer (after the print dialog unless
    // ImpressaoDireta), with the title as the spooler's document name. A
    // cancelled dialog prints nothing.
    void ImprimirWindows(const QString& aTitulo);
    // The print action: nothing for a blank preview; otherwise the receipt
    // printer or the system printer, after the "Local de impressão" choice.
    void AcaoImprimir();
    // The save action: asks for the file and writes the preview's lines.
    void AcaoSalvar();
    // Writes the lines to the file as UTF-8, one line per "\n"; raises
    // EZURoException when the file cannot be written.
    void SalvarArquivo(const QString& arquivo) const;

    // The window's own receipt printer (dialect ppEscPosEpson, spooler
    // document "ZURoPorPrinterDemo", no lines between receipts, status checked).
    IZURoPosPrinterTexto& ImpressoraPos() { return *FImpressora; }
    // Replaces the window's receipt printer (tests, or the devices subsystem).
    void DefinirImpressoraPos(std::unique_ptr<IZURoPosPrinterTexto> impressora);

    // The print dialog: true when the user chose a printer. Default: QPrintDialog.
    std::function<bool(QPrinter&)> FEscolherImpressora;
    // The save dialog: the chosen file, empty when cancelled. Default: QFileDialog.
    std::function<QString()> FEscolherArquivo;

    QLabel* lblTitulo;
    QTextEdit* Memo;
    QPushButton* btnSair;
    QPushButton* btnSalvar;
    QPushButton* btnImprimir;
    QLabel* lblLocalImpressao;
    QComboBox* cbLocalImpressao;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void MontarTela(const QString& caption);
    void AplicarAlinhamento();
    bool EscolherImpressoraPadrao(QPrinter& impressora);
    QString EscolherArquivoPadrao();

    std::unique_ptr<IZURoPosPrinterTexto> FImpressora;
    QStringList FLinhas;
};

// The receipt-copy preview ("Segunda Via de Recibo"): the same window.
class TFrmPrintRecibo : public TFrmPDVPrint
{
    Q_OBJECT
  public:
    explicit TFrmPrintRecibo(QWidget* parent = nullptr)
        : TFrmPDVPrint(parent, QStringLiteral("Segunda Via de Recibo"))
    {
    }
};
