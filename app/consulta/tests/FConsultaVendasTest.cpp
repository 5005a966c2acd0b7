/*
 * Walks one path through several modal windows, from a key press on the main window to the lines
 * of the receipt copy. That key press returns only when the modal windows it opened are closed, so
 * a repeating timer answers them from inside their event loops, choosing the answer by window
 * type. What it gathers goes into local variables captured by reference, which the expectations
 * read once the timer is stopped. The window owns the connections and is destroyed before the
 * database environment.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "AppFuncoes.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FConsultaVendas.h"
#include "FPDVPrint.h"
#include "FPergunta.h"
#include "FPrincipal.h"
#include "FSenha.h"
#include "JanelaTeste.h"
#include "TestDatabases.h"

namespace
{

// F2 on the real sale screen, the seller's password, a search by number, a
// double click on the row and "&Imprimir": the copy of that sale is shown
// in the receipt-copy preview.
TEST(FConsultaVendas, DaTelaDeVendaAteASegundaVia)
{
    janelateste::GarantirAplicacao();
    QStringList mensagens;
    DefinirRespostaPergunta([&mensagens](TFrmPergunta& janela) {
        mensagens << janela.lblMensagem->text();
        janela.btnOk->click();
    });
    DefinirEncerramento([] {});
    pdvtest::EnvironmentOptions opcoes;
    opcoes.connect = false;
    auto env = std::make_unique<pdvtest::TestEnvironment>(opcoes);
    env->runSql(pdvtest::Database::Main,
                "INSERT INTO VENDAS (CODIGO, EMISSAO, HORA, STATUS, VENDEDOR, CAIXA_ID, VALOR_PRODUTOS, TOTAL_NF, "
                "VALORDINHEIRO, TROCO) VALUES (9001, '2024-03-05', '09:15:00', 'S', 1, 7, 10, 10, 20, 10);"
                "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, IDPRODUTO, DESCRICAO, CODIGOBARRA, UND, QUANTIDADE, "
                "VLR_UNIT, VLR_TOTAL, VLR_DESCONTO, BALANCA, STATUS) "
                "VALUES (9001, 1, 1, 'ARROZ CONSULTA', '789', 'UN', 2, 5, 10, 0, 'N', '');");

    auto conexoes = std::make_unique<TConexoes>();
    conexoes->DefinirEspera([](int) {});
    auto contexto = std::make_unique<TContextoPrincipal>(*conexoes);
    auto janela = std::make_unique<TFrmPrincipal>(std::move(conexoes), std::move(contexto));
    TContextoPrincipal& ctx = janela->Contexto();
    // The connection is asked of the context at each call, not copied here. ctx refers into the
    // window, so the function is usable only while the window lives.
    janela->ServicosVenda = std::make_unique<TServicosVendaConsulta>(
        std::make_unique<TServicosVendaNaoImplementado>(), [&ctx] { return ctx.ConexaoPrincipal(); },
        ctx.Configuracao);
    janela->show();
    QApplication::processEvents();

    QStringList janelas;
    QString notaDetalhe;
    QStringList copia;
    QString tituloCopia;
    QStringList letras;
    int voltas = 0;
    QTimer respondedor;
    respondedor.setInterval(10);
    QObject::connect(&respondedor, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The count grows on every tick, with or without a modal window: 3000 ticks of 10 ms give
        // the whole run about 30 seconds, not each window.
        if (++voltas > 3000 && modal) { // a stuck window ends the test instead of hanging it
            modal->close();
            return;
        }
        if (!modal || modal->property("respondida").toBool())
            return;
        // Marked before answering, because a window becomes the active one again when the one
        // above it closes; without the mark the consultation would be searched a second time.
        modal->setProperty("respondida", true);
        janelas << modal->windowTitle();
        if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
            senha->edtsenha->setText(QStringLiteral("123"));
            senha->Confirmar();
        } else if (auto* consulta = qobject_cast<TFrmConsultaVendas*>(modal)) {
            // Deferred so that the timer's slot returns first. The double click below stays
            // blocked until the detail closes, and the detail is answered by a later tick of that
            // same timer.
            QTimer::singleShot(0, consulta, [consulta, &letras] {
                // A capital letter in the product field opens the product search; a digit does not.
                consulta->FPesquisarProduto = [&letras](const QString& letra) {
                    letras << letra;
                    return 0;
                };
                QTest::keyClicks(consulta->edtProduto, QStringLiteral("1"));
                consulta->edtProduto->clear();
                QTest::keyClicks(consulta->edtProduto, QStringLiteral("m"));
                consulta->edtNota->setText(QStringLiteral("9001"));
                consulta->btnProcurar->click();
                // The rectangle is in viewport coordinates, so the mouse events go to the viewport
                // and not to the grid itself.
                const QRect celula = consulta->Grade->visualItemRect(consulta->Grade->item(0, 0));
                QTest::mouseClick(consulta->Grade->viewport(), Qt::LeftButton, {}, celula.center());
                QTest::mouseDClick(consulta->Grade->viewport(), Qt::LeftButton, {}, celula.center());
                consulta->btnFechar->click();
            });
        } else if (auto* detalhe = qobject_cast<TFrmMostraVendas*>(modal)) {
            notaDetalhe = detalhe->lblNota->text();
            QTimer::singleShot(0, detalhe, [detalhe] {
                detalhe->btnImprimir->click();
                detalhe->btnFechar->click();
            });
        } else if (auto* recibo = qobject_cast<TFrmPrintRecibo*>(modal)) {
            tituloCopia = recibo->windowTitle();
            copia = recibo->Linhas();
            recibo->btnSair->click();
        } else {
            // An unexpected window is closed, but its title is already in the list, so the
            // comparison of titles fails.
            modal->close();
        }
    });
    respondedor.start();
    QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela.get();
    QTest::keyClick(alvo, Qt::Key_F2);
    respondedor.stop();

    // The titles in order of appearance. The third, with a blank at its end, is the sale detail.
    EXPECT_EQ(janelas.join(" | ").toStdString(),
              "Senha de Acesso | Consulta de Vendas | Consulta de Vendas  | Segunda Via de Recibo");
    EXPECT_EQ(letras, QStringList{QStringLiteral("M")});
    EXPECT_EQ(notaDetalhe, QStringLiteral("9001"));
    EXPECT_EQ(tituloCopia, QStringLiteral("Segunda Via de Recibo"));
    EXPECT_TRUE(copia.join('\n').contains(QStringLiteral("COMPROVANTE DE VENDA: 009001")));
    EXPECT_TRUE(copia.join('\n').contains(QStringLiteral("ARROZ CONSULTA")));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join('\n').toStdString();

    // The window goes first, since its connections use the environment's database. The hooks are
    // cleared last because the message one refers to a local list.
    janela.reset();
    env.reset();
    DefinirRespostaPergunta({});
    DefinirEncerramento({});
}

} // namespace
