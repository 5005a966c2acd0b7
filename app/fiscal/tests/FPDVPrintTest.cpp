/*
 * Exercises printing of receipt text, first through the ImprimirTextoPos function and then through
 * the preview window that calls the printer on a button click. A recording printer takes the place
 * of the device: it logs its calls in order and copies the buffer it was asked to print. The
 * fixture hands that printer to the window and replaces the system print dialog with a callback
 * that writes a PDF into a temporary folder. Tests fill the window with Adicionar, click a button,
 * and then read the log, the copied buffer or the files.
 */
#include "FPDVPrint.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include "FPergunta.h"
#include "ImpressoraTexto.h"

namespace
{

// Receipt printer that records what it is told; Imprimir can be made to fail.
class ImpressoraGravadora : public IZURoPosPrinterTexto
{
  public:
    void SetModelo(TZURoPosPrinterModelo modelo) override
    {
        // The enum is logged as its number, so ppEscBematech appears as "Modelo 2" and ppEscDaruma
        // as "Modelo 3" in the expectations.
        Chamadas << QStringLiteral("Modelo %1").arg(int(modelo));
    }
    void SetPorta(const QString& porta) override { Chamadas << QStringLiteral("Porta ") + porta; }
    void SetNomeDocumento(const QString&) override {}
    void SetLinhasEntreCupons(int) override {}
    void SetVerificarImpressora(bool) override {}
    void Ativar() override { Chamadas << QStringLiteral("Ativar"); }
    void Desativar() override { Chamadas << QStringLiteral("Desativar"); }
    // Returned by reference: the code under test writes its lines straight into FBuffer, and
    // Imprimir later picks them up from there.
    QStringList& Buffer() override { return FBuffer; }
    void Imprimir(const QString& aString, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                  int copias) override
    {
        // The booleans become 0 or 1, so "Imprimir '' 0 1 1 1" reads as empty text, no line skip,
        // tags decoded, page encoded, one copy.
        Chamadas << QStringLiteral("Imprimir '%1' %2 %3 %4 %5")
                        .arg(aString)
                        .arg(pulaLinha)
                        .arg(decodificarTags)
                        .arg(codificarPagina)
                        .arg(copias);
        // The buffer is copied and emptied before the possible throw, so a failing print still
        // leaves its call and its lines to be checked.
        Impresso = FBuffer;
        FBuffer.clear();
        if (Falhar)
            throw std::runtime_error("Impressora desligada");
    }

    QStringList Chamadas;
    QStringList Impresso;
    QStringList FBuffer;
    bool Falhar = false;
};

TEST(ImprimirTextoPos, UmaLinhaVaiEntreZeraCondensadoECorte)
{
    ImpressoraGravadora impressora;
    // A leftover line is placed in the buffer first; the expected output lacks it, which proves
    // the buffer is emptied before the new text goes in.
    impressora.FBuffer << QStringLiteral("resto de outra impressão");
    ImprimirTextoPos(impressora, QStringLiteral("/dev/usb/lp0"), TZURoPosPrinterModelo::ppEscBematech,
                     QStringLiteral("TOTAL 10,00\n"));
    EXPECT_EQ(impressora.Impresso, QStringList({"</zera><c>TOTAL 10,00\n</c>", "</corte_total></zera>"}));
    // The whole list is compared because order matters: port and model are set before Ativar, and
    // Desativar closes the sequence.
    EXPECT_EQ(impressora.Chamadas,
              QStringList({"Porta /dev/usb/lp0", "Modelo 2", "Ativar", "Imprimir '' 0 1 1 1", "Desativar"}));
}

TEST(ImprimirTextoPos, FalhaDeImpressaoDesativaEPassaOErro)
{
    ImpressoraGravadora impressora;
    impressora.Falhar = true;
    EXPECT_THROW(ImprimirTextoPos(impressora, QStringLiteral("COM1"), TZURoPosPrinterModelo::ppEscPosEpson,
                                  QStringLiteral("X\n")),
                 std::runtime_error);
    // The error reaches the caller, yet the last call is still Desativar, so the port is released
    // on the failing path too.
    EXPECT_EQ(impressora.Chamadas.last(), QStringLiteral("Desativar"));
}

class FPDVPrintTest : public ::testing::Test
{
  protected:
    FPDVPrintTest()
    {
        auto impressora = std::make_unique<ImpressoraGravadora>();
        // The raw pointer is taken before the move empties the unique_ptr; it stays usable for as
        // long as the window keeps the printer.
        gravadora = impressora.get();
        janela.DefinirImpressoraPos(std::move(impressora));
        // Plays the system print dialog: false means cancelled, true means accepted with the
        // output sent to the PDF path.
        janela.FEscolherImpressora = [this](QPrinter& printer) {
            ++dialogosImpressao;
            if (!aceitarImpressao)
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
    }
    // The answer is held outside the window and may capture a local of the test, so it is emptied
    // before the next test can reach it.
    ~FPDVPrintTest() override { DefinirRespostaPergunta({}); }

    QTemporaryDir pasta;
    // Initialised from pasta, so pasta has to stay declared above it.
    QString pdf = pasta.filePath(QStringLiteral("saida.pdf"));
    TFrmPDVPrint janela;
    ImpressoraGravadora* gravadora = nullptr;
    int dialogosImpressao = 0;
    bool aceitarImpressao = true;
};

TEST_F(FPDVPrintTest, AdicionarAcrescentaLinhas)
{
    EXPECT_TRUE(janela.Linhas().isEmpty());
    janela.Adicionar(QStringLiteral("PRIMEIRA"));
    janela.Adicionar(QStringLiteral("SEGUNDA\nTERCEIRA"));
    janela.Adicionar(QString());
    EXPECT_EQ(janela.Linhas(), QStringList({"PRIMEIRA", "SEGUNDA", "TERCEIRA", ""}));
    // Each line gets its own line break, so the empty fourth line shows as the second of the two
    // breaks at the end.
    EXPECT_EQ(janela.Texto(), QStringLiteral("PRIMEIRA\nSEGUNDA\nTERCEIRA\n\n"));
}

TEST_F(FPDVPrintTest, ImprimeNoPDVComPortaEModeloDoTerminal)
{
    janela.SetModelo(int(TZURoPosPrinterModelo::ppEscDaruma));
    janela.SetPorta(QStringLiteral("TCP:192.168.0.50:9100"));
    janela.Adicionar(QStringLiteral("<c>\nCUPOM"));
    janela.btnImprimir->click();
    // The text's own <c> is kept inside the one added around it, and the last line gains a line
    // break before the closing tag.
    EXPECT_EQ(gravadora->Impresso, QStringList({"</zera><c><c>\nCUPOM\n</c>", "</corte_total></zera>"}));
    EXPECT_TRUE(gravadora->Chamadas.contains("Porta TCP:192.168.0.50:9100"));
    EXPECT_TRUE(gravadora->Chamadas.contains("Modelo 3"));
    EXPECT_EQ(dialogosImpressao, 0);
}

TEST_F(FPDVPrintTest, PreviaMostraOTextoComoImpressoEAImpressoraRecebeAsTags)
{
    janela.Adicionar(QStringLiteral("<c>\n</ce>RESUMO <n>DIA</n>"));
    janela.Adicionar(QStringLiteral("<ce><n>TOTAL</n></ce> <xyz> a < b"));
    // Printer tags go, a block keeps its content, anything else stays.
    EXPECT_EQ(janela.LinhasMostradas(), QStringList({"", "RESUMO DIA", "TOTAL <xyz> a < b"}));
    // Removing tags affects what is shown; the stored lines keep them, and the printer is fed from
    // those.
    EXPECT_EQ(janela.Linhas(),
              QStringList({"<c>", "</ce>RESUMO <n>DIA</n>", "<ce><n>TOTAL</n></ce> <xyz> a < b"}));
    janela.btnImprimir->click();
    EXPECT_EQ(gravadora->Impresso,
              QStringList({"</zera><c><c>\n</ce>RESUMO <n>DIA</n>\n<ce><n>TOTAL</n></ce> <xyz> a < b\n</c>",
                           "</corte_total></zera>"}));
}

TEST_F(FPDVPrintTest, TextoEmBrancoNaoImprimeEmNenhumLocal)
{
    // Spaces and line breaks alone count as blank, although Adicionar did store lines. Index 0 is
    // the receipt printer and index 1 the system printer.
    janela.Adicionar(QStringLiteral("   \n \n"));
    for (int local : {0, 1}) {
        janela.cbLocalImpressao->setCurrentIndex(local);
        janela.btnImprimir->click();
    }
    EXPECT_TRUE(gravadora->Chamadas.isEmpty());
    EXPECT_EQ(dialogosImpressao, 0);
}

TEST_F(FPDVPrintTest, ImpressoraDoSistemaPassaPeloDialogo)
{
    janela.Adicionar(QStringLiteral("RELATORIO"));
    janela.cbLocalImpressao->setCurrentIndex(1);
    // The dialog is refused first, to show that no file appears, and then accepted in the same
    // window.
    aceitarImpressao = false;
    janela.btnImprimir->click();
    EXPECT_EQ(dialogosImpressao, 1);
    EXPECT_FALSE(QFile::exists(pdf));

    aceitarImpressao = true;
    janela.btnImprimir->click();
    EXPECT_EQ(dialogosImpressao, 2);
    EXPECT_GT(QFile(pdf).size(), 0);
    EXPECT_TRUE(gravadora->Chamadas.isEmpty());
}

TEST_F(FPDVPrintTest, SalvarGravaAsLinhasComAsTags)
{
    const QString arquivo = pasta.filePath(QStringLiteral("relatorio.txt"));
    janela.FEscolherArquivo = [&arquivo] { return arquivo; };
    janela.Adicionar(QStringLiteral("  EMPRESA  "));
    janela.Adicionar(QStringLiteral("<c>"));
    janela.Adicionar(QStringLiteral("ACRÉSCIMOS 1,00"));
    janela.btnSalvar->click();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Outer spaces, printer tags and accents survive, the file is UTF-8, and the last line ends
    // with a line break as well.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("  EMPRESA  \n<c>\nACRÉSCIMOS 1,00\n"));
}

TEST_F(FPDVPrintTest, SalvarCanceladoNaoGrava)
{
    // An empty path is how the file chooser reports a cancel.
    janela.FEscolherArquivo = [] { return QString(); };
    janela.Adicionar(QStringLiteral("X"));
    janela.btnSalvar->click();
    EXPECT_TRUE(pasta.isValid());
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(FPDVPrintTest, ErroDaImpressoraEMostradoEAJanelaContinua)
{
    QString mensagem;
    // Reads the message before clicking OK, which ends the dialog that would otherwise wait for a
    // user.
    DefinirRespostaPergunta([&mensagem](TFrmPergunta& dialogo) {
        mensagem = dialogo.lblMensagem->text();
        dialogo.btnOk->click();
    });
    gravadora->Falhar = true;
    janela.Adicionar(QStringLiteral("CUPOM"));
    janela.btnImprimir->click();
    EXPECT_EQ(mensagem, QStringLiteral("Impressora desligada"));
    EXPECT_EQ(gravadora->Chamadas.last(), QStringLiteral("Desativar"));
}

TEST_F(FPDVPrintTest, MostradaCentralizaEFechaComEsc)
{
    janela.Adicionar(QStringLiteral("LINHA"));
    EXPECT_EQ(janela.Memo->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    Qt::Alignment alinhamento;
    // Queued before ShowModal because that call blocks; the timer fires inside its event loop,
    // when the text has been centred, and Esc then ends the loop.
    QTimer::singleShot(0, &janela, [this, &alinhamento] {
        alinhamento = janela.Memo->document()->begin().blockFormat().alignment();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&janela, &esc);
    });
    janela.ShowModal();
    EXPECT_EQ(janela.result(), QDialog::Rejected);
    EXPECT_EQ(alinhamento & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Imprimir"));
}

TEST(FrmPrintRecibo, MesmaJanelaComOutroTitulo)
{
    // No setter is called, so the port and model checked below are the defaults of this window.
    TFrmPrintRecibo recibo;
    EXPECT_EQ(recibo.windowTitle(), QStringLiteral("Segunda Via de Recibo"));
    EXPECT_EQ(recibo.FPorta, QStringLiteral("RAW:EPSON TM-T20 Receipt"));
    EXPECT_EQ(recibo.FModelo, TZURoPosPrinterModelo::ppEscPosEpson);
}

} // namespace
