/*
 * Exercises the one shared status window: MostrarStatus shows or closes it, and FrmStatus gives
 * the window on screen, or null when there is none. The steps of the test depend on their order,
 * since each checks what the one before left behind.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "FStatus.h"
#include "JanelaTeste.h"

namespace
{

class FStatusTest : public testing::Test
{
  protected:
    void SetUp() override { janelateste::GarantirAplicacao(); }
    // The window outlives the test body, so a test that stops at a failed assertion would
    // otherwise hand it on to the next one.
    void TearDown() override { MostrarStatus(QString(), QString(), false); }
};

TEST_F(FStatusTest, MostraAtualizaEFechaUmaSoJanela)
{
    MostrarStatus(QStringLiteral("NFC-e"), QStringLiteral("Enviando..."), true);
    TFrmStatus* primeira = FrmStatus();
    ASSERT_NE(primeira, nullptr);
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_EQ(primeira->lblTitulo->text(), QStringLiteral("NFC-e"));
    primeira->SetStatusBar(0, 10, 7);
    EXPECT_EQ(primeira->pgbStatus->maximum(), 10);
    EXPECT_EQ(primeira->pgbStatus->value(), 7);

    // A second show reuses the window and starts its bar again.
    MostrarStatus(QStringLiteral("NFC-e"), QStringLiteral("Consultando..."), true);
    EXPECT_EQ(FrmStatus(), primeira);
    EXPECT_EQ(primeira->lblStatus->text(), QStringLiteral("Consultando..."));
    EXPECT_EQ(primeira->pgbStatus->value(), 0);

    MostrarStatus(QString(), QString(), false);
    EXPECT_EQ(FrmStatus(), nullptr);
    // Hiding with no window on screen does nothing.
    MostrarStatus(QString(), QString(), false);
    EXPECT_EQ(FrmStatus(), nullptr);
}

} // namespace
