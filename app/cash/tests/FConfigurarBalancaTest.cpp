/*
 * Drives the scale settings window with the real scale component, which talks to an emulated scale
 * through a port. A click goes through the window's logic to the component, and the answer comes
 * back as the weight, message and raw reply in the labels. What "Ok" saves is read back with
 * LerConfigBalanca from an INI file under a temporary root. The tests also repeat the baud rate
 * case on a real X display and open the window from the functions panel.
 */
#include "FConfigurarBalanca.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "AppGetConnect.h"
#include "Balanca.h"
#include "DisplayX11.h"
#include "EmuladorBalanca.h"
#include "IniFile.h"
#include "JanelaTeste.h"

namespace
{

// The backslashes are doubled, so the emulator receives the escapes as text; the window must then
// show the bytes 2 and 3 around "001.250".
const char* const kToledo = "\\x02001.250\\x03";

// The window on the real scale component over a temporary $PDV_ROOT.
class FConfigurarBalancaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is built.
        janelateste::GarantirAplicacao();
        FAnterior = qgetenv("PDV_ROOT");
        qputenv("PDV_ROOT", FRaiz.path().toUtf8());
    }
    void TearDown() override { qputenv("PDV_ROOT", FAnterior); }

    // Shows the window with the Toledo model on the port and the time-out given.
    std::unique_ptr<TFrmConfigurarBalanca> Abrir(const std::string& porta, const char* tempo = "2000")
    {
        auto j = std::make_unique<TFrmConfigurarBalanca>(CriarZURoBAL(), FRaiz.filePath("balanca.log"),
                                                         FRaiz.filePath("porta.log"));
        j->Logica().Esperar = [](int) {};
        j->show();
        QApplication::processEvents();
        // The fields are set after the window is shown, over whatever it loaded from the INI.
        j->cbxModelo->setCurrentText("balToledo");
        // The emulator's port need not be in the list; this works because the combo box takes free
        // text.
        j->cbxPorta->setCurrentText(QString::fromStdString(porta));
        j->edtTimeOut->setText(tempo);
        return j;
    }

    // Runs the event loop until the condition holds or the time is up.
    static bool Esperar(const std::function<bool()>& condicao, int ms)
    {
        QElapsedTimer t;
        t.start();
        // Events must keep running here, since the window updates its labels from them. The
        // condition is tested once more at the end, so a change in the last round still counts.
        while (!condicao() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return condicao();
    }

  private:
    QTemporaryDir FRaiz;
    QByteArray FAnterior;
};

} // namespace

TEST_F(FConfigurarBalancaTest, ActivateAndReadTheScale)
{
    // Declared before the window, so it is destroyed after it and the port outlives the scale's
    // use of it.
    EmuladorBalanca emu({"--resposta", kToledo});
    auto j = Abrir(emu.Porta());
    EXPECT_FALSE(j->btnLerPeso->isEnabled());
    j->btnAtivar->click();
    EXPECT_FALSE(j->btnAtivar->isEnabled());
    EXPECT_FALSE(j->cbxModelo->isEnabled());
    // Fatal, because a click on a disabled button does nothing and the checks below would mislead.
    ASSERT_TRUE(j->btnLerPeso->isEnabled());
    // The click returns only when the reading is over, so the labels can be checked at once.
    j->btnLerPeso->click();
    EXPECT_EQ(j->lblPesoLido->text(), "1,250");
    EXPECT_EQ(j->lblMensagem->text(), "Leitura OK !");
    EXPECT_EQ(j->lblResposta->text(), "#2 0 0 1 . 2 5 0 #3 ");
    EXPECT_TRUE(j->btnDesativar->isEnabled());
    EXPECT_EQ(j->lblArqLog->text(), j->Logica().ArqLog());

    // Esc closes without saving and deactivates the scale.
    j->reject();
    // The dialog is closed but still owned by j, so its component can be asked for its state.
    auto& balanca = static_cast<TZURoBALAdaptador&>(j->Logica().Balanca()).Balanca();
    EXPECT_FALSE(balanca.Ativo());
}

TEST_F(FConfigurarBalancaTest, SilentScaleShowsTheTimeOut)
{
    // Without a reply to give, the emulator stays silent and the reading runs into its time-out.
    EmuladorBalanca emu({});
    auto j = Abrir(emu.Porta(), "1000");
    j->btnAtivar->click();
    QElapsedTimer t;
    t.start();
    j->btnLerPeso->click();
    // The time-out is 1 s; the limit of 4 s leaves room for a slow machine.
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(j->lblMensagem->text(), "TimeOut !\r\nColoque o produto sobre a Balança!");
    // A reading that timed out must leave the button enabled for another try.
    EXPECT_TRUE(j->btnLerPeso->isEnabled());
}

TEST_F(FConfigurarBalancaTest, MonitoringUpdatesTheWeightWithoutAClick)
{
    EmuladorBalanca emu({"--periodo", "200", "--resposta", kToledo});
    auto j = Abrir(emu.Porta());
    j->chkMonitorar->setChecked(true);
    j->btnAtivar->click();
    // The 5 s are an upper limit; the wait ends as soon as the weight appears.
    EXPECT_TRUE(Esperar([&] { return j->lblPesoLido->text() == "1,250"; }, 5000))
        << j->lblPesoLido->text().toStdString();
    EXPECT_EQ(j->lblMensagem->text(), "Leitura OK !");

    // "Ok" saves what the fields hold.
    j->btnOk->click();
    EXPECT_EQ(j->result(), QDialog::Accepted);
    EXPECT_EQ(LerConfigBalanca().Modelo, "balToledo");
    EXPECT_EQ(LerConfigBalanca().Porta.toStdString(), emu.Porta());
}

// A baud rate the list lacks, as a serial device outside "COM1".."COM8", is
// shown as stored and kept by "Ok (Enter)", by Enter or a click. Run again on
// a real X display below.
TEST_F(FConfigurarBalancaTest, BaudRateOutsideTheListSurvivesOk)
{
    pdvtest::AnotarPlataforma();
    // The INI is written again in each round, as the round before has saved over it.
    for (const bool clique : {false, true}) {
        SCOPED_TRACE(clique ? "click" : "Enter");
        {
            platform::TIniFile ini(CaminhoIni().toStdString());
            ini.WriteString("BALANCA", "Modelo", "balToledo");
            ini.WriteString("BALANCA", "Porta", "/dev/ttyUSB0");
            ini.WriteInteger("BALANCA", "Baudrate", 115200);
        }
        TFrmConfigurarBalanca j(CriarZURoBAL(), "balanca.log", "porta.log");
        j.show();
        // Keyboard input needs an active window, hence both waits; 60 s is only a ceiling.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&j, 60000));
        j.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&j, 60000));
        EXPECT_EQ(j.cbxBaud->currentText().toStdString(), "115200");
        EXPECT_EQ(j.cbxPorta->currentText().toStdString(), "/dev/ttyUSB0");
        // Enter is sent to the baud rate box, not to the button, so the key must get from there to
        // "Ok".
        if (clique)
            QTest::mouseClick(j.btnOk, Qt::LeftButton);
        else
            QTest::keyClick(j.cbxBaud, Qt::Key_Return);
        EXPECT_EQ(j.result(), QDialog::Accepted);
        EXPECT_EQ(LerConfigBalanca().Baudrate, 115200);
        EXPECT_EQ(LerConfigBalanca().Porta.toStdString(), "/dev/ttyUSB0");
    }
}

TEST(FConfigurarBalancaX11Test, BaudRateOutsideTheListOnARealDisplay)
{
    janelateste::GarantirAplicacao();
    // The test is chosen by its full name, so renaming it means changing this text.
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("FConfigurarBalancaTest.BaudRateOutsideTheListSurvivesOk");
    EXPECT_TRUE(r.passou) << r.saida;
}

TEST_F(FConfigurarBalancaTest, FunctionsPanelOpensTheWindow)
{
    TJanelasFuncoesPDV janelas;
    QString titulo;
    // Registered beforehand because ConfigurarBalanca returns only once the window is closed. If
    // no window came, j is null, titulo stays empty and the check of the title fails.
    janelateste::QuandoAbrir<TFrmConfigurarBalanca>([&](TFrmConfigurarBalanca* j) {
        if (!j)
            return;
        titulo = j->windowTitle();
        j->reject();
    });
    janelas.ConfigurarBalanca(nullptr);
    EXPECT_EQ(titulo, "Configuração de Balança");
    // The window was cancelled, so the file comes from opening it, not from saving.
    EXPECT_EQ(LerConfigBalanca().Baudrate, 9600); // created from the window's defaults
}
