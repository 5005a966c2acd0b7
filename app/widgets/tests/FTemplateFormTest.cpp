/*
 * Runs the template dialog modally once for each way of closing it, and checks the result code,
 * the control that had the focus and the caption of the cancel button.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "FTemplateForm.h"
#include "JanelaTeste.h"

namespace
{

TEST(FTemplateForm, BotoesEEscDecidemOResultado)
{
    janelateste::GarantirAplicacao();
    const struct {
        const char* nome;
        std::function<void(TFrmTemplateForm&)> acao;
        int esperado;
    } casos[] = {
        {"Ok", [](TFrmTemplateForm& j) { j.btnOk->click(); }, QDialog::Accepted},
        {"Sair", [](TFrmTemplateForm& j) { j.btnCancelar->click(); }, QDialog::Rejected},
        {"Esc", [](TFrmTemplateForm& j) { QTest::keyClick(&j, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const auto& caso : casos) {
        TFrmTemplateForm janela;
        janela.FFocoOk = true;
        bool focoNoOk = false;
        // exec() blocks until the dialog closes, so the action is queued beforehand and runs
        // inside its event loop. The focus is read before the action, which closes the dialog.
        QTimer::singleShot(0, &janela, [&] {
            focoNoOk = janela.focusWidget() == janela.btnOk;
            caso.acao(janela);
        });
        EXPECT_EQ(janela.exec(), caso.esperado) << caso.nome;
        EXPECT_TRUE(focoNoOk) << caso.nome;
        EXPECT_EQ(janela.btnCancelar->text(), QStringLiteral("Sair (Esc)"));
    }
}

} // namespace
