// The checkout's receipt printer against the printer emulator (escpos-emu)
// on a loopback port: the preview's print and the drawer pulse reach it.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FPDVPrint.h"
#include "ImpressoraPos.h"
#include "SATEmuladorCheckout.h"

TEST(ImpressoraPosTest, PreviewPrintedOnTheReceiptPrinterReachesTheEmulator)
{
    // Declared before the emulator so that the folder outlives it.
    QTemporaryDir pasta;
    pdvtest::TEmuladorImpressora emulador(pasta.path().toStdString());
    ASSERT_FALSE(emulador.Porta().empty());
    TFrmPDVPrint janela;
    janela.Adicionar(QStringLiteral("CUPOM NÃO FISCAL"));
    // The opening "<" of the tag comes out as "«", so the drawer command is printed as text. The
    // expected lines hold no drawer pulse.
    janela.Adicionar(QStringLiteral("0001 ") + SemTagsImpressora(QStringLiteral("</abre_gaveta>CAFÉ")));
    janela.Adicionar(QStringLiteral("TOTAL 10,00"));
    janela.ImprimirPos(QString::fromStdString(emulador.Porta()), TZURoPosPrinterModelo::ppEscPosEpson);

    const auto linhas = emulador.AguardarUltima("[INICIALIZA]");
    // The whole output is compared, so order matters: each text line centred, then a blank line,
    // the full cut and a second initialisation, which is also the marker waited for.
    const std::vector<std::string> esperado{"[INICIALIZA]",
                                            "{C}CUPOM NÃO FISCAL{/C}",
                                            "{C}0001 «/abre_gaveta>CAFÉ{/C}",
                                            "{C}TOTAL 10,00{/C}",
                                            "",
                                            "[CORTE TOTAL]",
                                            "[INICIALIZA]"};
    EXPECT_EQ(linhas, esperado);
}

TEST(ImpressoraPosTest, DrawerThroughTheCheckoutsPrinterInterface)
{
    QTemporaryDir pasta;
    pdvtest::TEmuladorImpressora emulador(pasta.path().toStdString());
    std::unique_ptr<IZURoPosPrinter> impressora = CriarZURoPosPrinter();
    // Port, timeout and log file are all set before the printer is activated.
    impressora->Device().SetPorta(QString::fromStdString(emulador.Porta()));
    impressora->Device().SetTimeOut(10);
    impressora->SetArqLOG(pasta.filePath(QStringLiteral("POSPRINTER.log")));
    impressora->Ativar();
    impressora->AbrirGaveta(1);
    impressora->Desativar();
    const auto linhas = emulador.AguardarUltima("[GAVETA 1]");
    // Stops here when nothing arrived, since back() on an empty vector is undefined.
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(linhas.back(), "[GAVETA 1]");
    // The log is read after Desativar and must mention the drawer call, which checks the printer's
    // own record as well as what the emulator received.
    std::ifstream log(pasta.filePath(QStringLiteral("POSPRINTER.log")).toStdString());
    std::stringstream texto;
    texto << log.rdbuf();
    EXPECT_NE(texto.str().find("AbrirGaveta"), std::string::npos);
}
