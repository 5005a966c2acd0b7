// The reprints of a CF-e from the issued-documents window, through F10, F7 of
// the real main window on the demo SAT terminal: the SAT emulator library
// (activated and associated), the extrato on escpos-emu.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "FConsultaVendas.h"
#include "FPDVPrint.h"
#include "FQuantidade.h"
#include "ImpressoraPos.h"
#include "ManutencaoNFeTestBase.h"
#include "SATEmuladorCheckout.h"
#include "ServicosFiscaisPrincipal.h"
#include "ServicosVenda.h"
#include "ZURoPosPrinter.h"
#include "ZURoSAT.h"

namespace fs = std::filesystem;

namespace
{

// Takes sales on a SAT terminal through the real main window, then reprints, cancels or consults
// them and compares three witnesses: the message boxes, the VENDAS row and the printer emulator's
// transcript. SetUp fixes an order: the bench supplies the printer port, the terminal's row stores
// it, the window opens on that row and the SAT is activated on the window's context. The tests
// sell first, mostly through Vender, and work the issued-documents window inside NaJanela
// callbacks. Receipts are counted from the start of the test, so each expected number includes
// those printed earlier.
class ManutencaoNFeSATTest : public emitidasteste::TesteManutencao
{
  protected:
    void SetUp() override
    {
        TesteManutencao::SetUp();
        Preparar({.terminal = pdvtest::TerminalConfig::SAT});
        FBancada = std::make_unique<pdvtest::TBancadaSAT>(env_->root());
        FPastaSAT = FBancada->Pasta();
        FImpressora = &FBancada->Impressora();
        // Checked before the port goes into PORTAESCPOS. A fatal failure in SetUp skips the test
        // body, but TearDown still runs.
        ASSERT_FALSE(FImpressora->Porta().empty());
        // The window prepares the receipt printer again from the terminal's row: the emulator's port.
        env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET SATDLL='" +
                                                      pdvtest::BibliotecaSATEmulador() + "', PORTAESCPOS='" +
                                                      FImpressora->Porta() + "';");
        AbrirCaixa();
        // The answer is in place before a sale starts. 50,00 also covers the 33,88 of the fuel
        // test.
        ResponderAVenda(QStringLiteral("50,00"));
        // The printer component has to be this one: the reprint test casts it back to
        // TZURoPosPrinterAdaptador, and a reference cast to the wrong type throws.
        Abrir([](TContextoPrincipal& ctx) { ctx.ZURoPosPrinter1 = CriarZURoPosPrinter(); });
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        ctx.ServicosFiscais = std::make_unique<TServicosFiscais>(
            ctx, [] { return std::make_unique<TFrmPDVPrintNaoImplementado>(); });
        // Built on the open window's context and the same emulator port, so it can only come after
        // Abrir.
        FSAT = std::make_unique<pdvtest::TSATEmuladorCheckout>(ctx, FImpressora->Porta());
        FSAT->Ativar();
        InstalarJanelas();
    }
    void TearDown() override
    {
        // Teardown runs against the order of construction. The SAT object was built on the
        // window's context and goes before the base teardown; the bench, whose printer the window
        // uses, goes last. Resetting an empty pointer does nothing, so this also holds when SetUp
        // stopped halfway.
        FSAT.reset();
        TesteManutencao::TearDown();
        FBancada.reset();
    }

    // Sells item "1" by keyboard and returns the sale's CODIGO, or 0 when the sale is still open
    // after F5. Callers assert a value above 0 before using it. The check on the start is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    int Vender()
    {
        Tecla(Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        // Read while the sale is still open; after F5 the window may no longer hold it as the
        // current one.
        const int codigo = janela_->CodigoVendaAtual();
        Digitar(QStringLiteral("1"));
        Tecla(Qt::Key_F5);
        return janela_->Venda().VendaIniciada() ? 0 : codigo;
    }

    // The transcript's receipts (the lines up to each full cut).
    std::vector<std::string> Recibos(int cortes) const
    {
        // Starts with one empty receipt so that back() is valid from the first line. Each full cut
        // closes the current receipt and opens another: two cuts give two receipts plus a
        // remainder.
        std::vector<std::string> recibos(1);
        // The argument is how many cuts to wait for. The size of the result comes from the cut
        // marks really found, so a caller's size check notices both a missing and an extra
        // receipt.
        for (const std::string& linha : FImpressora->AguardarCortes(cortes)) {
            recibos.back() += linha + "\n";
            if (linha.find("[CORTE TOTAL]") != std::string::npos)
                recibos.emplace_back();
        }
        // Drops whatever follows the last cut. With no cut at all the result is empty.
        recibos.pop_back();
        return recibos;
    }

    std::string FPastaSAT;
    std::unique_ptr<pdvtest::TBancadaSAT> FBancada;
    // Points into FBancada, which owns the printer; not to be used once the bench is reset.
    pdvtest::TEmuladorImpressora* FImpressora = nullptr;
    std::unique_ptr<pdvtest::TSATEmuladorCheckout> FSAT;
};

TEST_F(ManutencaoNFeSATTest, ReimpressaoSemLogoEExtratoDeCancelamento)
{
    const int codigo = Vender();
    ASSERT_GT(codigo, 0) << Mensagens();
    ASSERT_EQ(Recibos(1).size(), 1u);
    // Reference to the component inside the context, kept so the same ConfigLogo can be read
    // before and after the reprint.
    TZURoPosPrinter& impressora =
        dynamic_cast<TZURoPosPrinterAdaptador&>(*janela_->Contexto().ZURoPosPrinter1).Impressora();
    // Without this precondition a reprint lacking the logo would prove nothing, since the
    // configuration itself could have suppressed it.
    ASSERT_FALSE(impressora.ConfigLogo().IgnorarLogo);

    QString titulo;
    // The title is copied out because the window is only at hand inside the callback. An ASSERT in
    // there leaves the lambda, not the test.
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        titulo = janela.windowTitle();
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReimprimir->click();
    }));
    EXPECT_EQ(titulo, QStringLiteral("Vendas Emitidas (SAT)"));
    // One message means the question was the whole dialogue, with no error box after it.
    ASSERT_EQ(mensagens_.size(), 1u) << Mensagens();
    EXPECT_EQ(mensagens_[0].texto, QStringLiteral("Reimprimir SAT?"));
    EXPECT_EQ(mensagens_[0].titulo, QStringLiteral("Atenção"));
    // Cumulative: index 0 is the sale's extrato, index 1 the reprint.
    std::vector<std::string> recibos = Recibos(2);
    ASSERT_EQ(recibos.size(), 2u);
    EXPECT_NE(recibos[0].find("[LOGO"), std::string::npos) << recibos[0];
    EXPECT_EQ(recibos[1].find("[LOGO"), std::string::npos) << recibos[1];
    // The barcode shows that the reprint is a real extrato; an empty receipt would also have no
    // logo.
    EXPECT_NE(recibos[1].find("[CODBARRAS"), std::string::npos) << recibos[1];
    // The printer's own setting is back: the next extrato has its logo.
    EXPECT_FALSE(impressora.ConfigLogo().IgnorarLogo);
    // Printed straight from the SAT component, past the window, so a logo setting left behind by
    // the reprint would show up here.
    FSAT->SAT().ImprimirExtrato();
    recibos = Recibos(3);
    ASSERT_EQ(recibos.size(), 3u);
    EXPECT_NE(recibos[2].find("[LOGO"), std::string::npos) << recibos[2];

    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    // Both halves matter: exec fails on bad SQL, next() when the row is missing.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT NFE_DANFEIMPRESSA FROM VENDAS WHERE CODIGO=%1").arg(codigo)) &&
                q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("SIM"));

    // A sale marked cancelled whose cancellation the SAT never saved: nothing
    // to reprint, and it says so (a real cancellation reprints its own
    // extrato: CancelamentoPelaJanelaEReimpressaoDoSeuExtrato).
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE VENDAS SET OPERACAO='C' WHERE CODIGO=%1").arg(codigo)));
    // This time through btnDanfe, so the missing cancellation file is met by the other print
    // button.
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnDanfe->click();
    }));
    // back() on an empty list is undefined, hence the fatal check first.
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_EQ(mensagens_.back().texto, QStringLiteral("Arquivo do cancelamento do CF-e não foi encontrado."))
        << Mensagens();
    // Still three receipts: the refusal printed nothing.
    EXPECT_EQ(Recibos(3).size(), 3u);
}

// A fuel price of three decimals (5,799) as the SAT sells it: the quantity window, the grid and the
// "Preço" box show 5,799; 2,345 L and 3,5 L are the CF-e's truncated 13,59 and 20,29 (33,88). F2,
// the sale, a double click on its row: the detail's "Preco Vendido" is 5,799 beside each CF-e
// figure, and "Imprimir" prints a copy whose lines are those figures, adding up to its total.
TEST_F(ManutencaoNFeSATTest, CombustivelDeTresDecimaisNaConsultaENaCopia)
{
    env_->runSql(pdvtest::Database::Main, "UPDATE CAD_PRODUTOS SET PRC_VENDA=5.799, PROMOCAO=0, "
                                          "CFOPDENTROESTADO=5656, IDANP='320102001' WHERE CODIGO=14;");
    std::vector<std::string> mostrados;
    // Shared ownership keeps the list alive inside the stored handler. One quantity is consumed
    // per window and front() needs an element, so exactly two weighed items may be entered.
    auto pesos = std::make_shared<std::vector<const char*>>(std::vector<const char*>{"2,345", "3,5"});
    respondedor_->responderQuantidade = [&mostrados, pesos](TFrmQuantidade* janela) {
        // The price is noted before the answer is typed over the same box.
        mostrados.push_back(janela->edtvalor->text().toStdString());
        janelateste::Quantidades({pesos->front()})(janela);
        pesos->erase(pesos->begin());
    };
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    const int codigo = janela_->CodigoVendaAtual();
    // The same product twice must give two rows, weighed 2,345 and then 3,5, not one merged row.
    Digitar(QStringLiteral("14"));
    Digitar(QStringLiteral("14"));
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 2) << Mensagens();
    EXPECT_EQ(mostrados, (std::vector<std::string>{"5,799", "5,799"}));
    // 2,345 x 5,799 = 13,598655 and 3,5 x 5,799 = 20,2965. Truncated they give 13,59 and 20,29;
    // rounding would give 13,60 and 20,30, so these values tell the two rules apart.
    const char* const totais[] = {"13,59", "20,29"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(janela_->FModeloItens->item(i, 7)->text().toStdString(), "5,799");
        EXPECT_EQ(janela_->FModeloItens->item(i, 8)->text().toStdString(), totais[i]);
    }
    // The item boxes show the last item entered, while lblValorTotal holds the sum 13,59 + 20,29.
    EXPECT_EQ(janela_->lblPrecoUnit->text().toStdString(), "5,799");
    EXPECT_EQ(janela_->lblTotalItem->text().toStdString(), "20,29");
    EXPECT_EQ(janela_->lblValorTotal->text().toStdString(), "R$ 33,88");
    Tecla(Qt::Key_F5);
    ASSERT_FALSE(janela_->Venda().VendaIniciada()) << Mensagens();
    // Later failure texts then carry the consultation's messages without those of the sale.
    mensagens_.clear();

    // F2 with the real consultation: the sale by its number, its detail, the copy's preview.
    TContextoPrincipal& ctx = janela_->Contexto();
    // Replaced only after the sale has concluded. The lambdas fetch the connection and the clock
    // from the context on each call, so the context must live as long as this service.
    janela_->ServicosVenda = std::make_unique<TServicosVendaConsulta>(
        std::make_unique<TServicosVendaNaoImplementado>(), [&ctx] { return ctx.ConexaoPrincipal(); },
        ctx.Configuracao, [&ctx] { return ctx.Agora(); });
    std::vector<std::vector<std::string>> detalhe;
    QStringList copia;
    // Called for each modal window and re-entered as they nest: consultation, sale detail, receipt
    // preview. It writes to locals of this test, so those windows must be gone before the body
    // ends.
    respondedor_->outraJanela = [&](QWidget* modal) {
        if (auto* consulta = qobject_cast<TFrmConsultaVendas*>(modal)) {
            // The zero timer defers the steps until the modal's event loop is running; acting at
            // once would come before the window is ready for input.
            QTimer::singleShot(0, consulta, [consulta, codigo] {
                QTest::keyClicks(consulta->edtNota, QString::number(codigo));
                QTest::keyClick(consulta->edtNota, Qt::Key_Return);
                // With no row, item(0, 0) would be null. Skipping the clicks still reaches
                // btnFechar, and the test fails on the empty detail instead of hanging.
                if (consulta->Grade->rowCount() > 0) {
                    const QRect celula = consulta->Grade->visualItemRect(consulta->Grade->item(0, 0));
                    // visualItemRect gives viewport coordinates, so the mouse events go to the
                    // viewport and not to the grid.
                    QTest::mouseClick(consulta->Grade->viewport(), Qt::LeftButton, {}, celula.center());
                    QTest::mouseDClick(consulta->Grade->viewport(), Qt::LeftButton, {}, celula.center());
                }
                consulta->btnFechar->click();
            });
        } else if (auto* mostra = qobject_cast<TFrmMostraVendas*>(modal)) {
            QTimer::singleShot(0, mostra, [mostra, &detalhe] {
                for (int l = 0; l < mostra->Grade->rowCount(); ++l)
                    detalhe.push_back({mostra->Grade->item(l, 3)->text().toStdString(),
                                       mostra->Grade->item(l, 4)->text().toStdString()});
                mostra->btnImprimir->click();
                mostra->btnFechar->click();
            });
        } else if (auto* recibo = qobject_cast<TFrmPrintRecibo*>(modal)) {
            // The lines are taken before btnSair dismisses the preview.
            copia = recibo->Linhas();
            recibo->btnSair->click();
        } else {
            // Closes an unexpected modal, which would otherwise block the F2 key press for good.
            modal->close();
        }
    };
    Tecla(Qt::Key_F2);
    EXPECT_EQ(detalhe, (std::vector<std::vector<std::string>>{{"5,799", "13,59"}, {"5,799", "20,29"}}))
        << Mensagens();
    const std::string texto = copia.join('\n').toStdString();
    std::vector<std::string> itens;
    Money soma;
    for (const QString& linha : copia) {
        // The price between blanks picks out the item lines. The last blank-separated field is the
        // item's total, as in "5,799 13,59", which yields "13,59".
        if (!linha.contains(QStringLiteral(" 5,799 ")))
            continue;
        const QString valor = linha.trimmed().section(QLatin1Char(' '), -1);
        itens.push_back(valor.toStdString());
        soma += Money::Parse(valor.toStdString());
    }
    EXPECT_EQ(itens, (std::vector<std::string>{"13,59", "20,29"})) << texto;
    // Both totals are compared with the sum of the printed lines, not with a constant, so the copy
    // has to agree with itself. The labels begin with a blank, which is part of the match.
    for (const QString& rotulo : {QStringLiteral(" VALOR TOTAL R$:"), QStringLiteral(" VALOR A PAGAR R$:")}) {
        const auto linha = std::find_if(copia.cbegin(), copia.cend(),
                                         [&rotulo](const QString& l) { return l.startsWith(rotulo); });
        ASSERT_NE(linha, copia.cend()) << texto;
        EXPECT_EQ(Money::Parse(linha->trimmed().section(QLatin1Char(' '), -1).toStdString()), soma) << texto;
    }
}

// The window's totals count the CF-e the SAT issued as the authorised NFC-e
// are counted, and its "Situação" says it was issued; cancelled, it counts
// with the cancelled ones.
TEST_F(ManutencaoNFeSATTest, TotaisContamOCFeEmitidoEOCancelado)
{
    const int codigo = Vender();
    ASSERT_GT(codigo, 0) << Mensagens();
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1").arg(codigo)) &&
                q.next());
    // Formatted as the window shows amounts, with a decimal comma and two places, so that 1234.5
    // would read "1.234,50".
    const QString valor =
        QLocale(QLocale::Portuguese, QLocale::Brazil).toString(q.value(0).toDouble(), 'f', 2);
    // The cancelled sale is later expected to leave "0,00"; a sale worth zero would hide that
    // change.
    ASSERT_NE(valor, QStringLiteral("0,00"));

    struct Totais {
        QString total, autorizadas, canceladas, situacao;
    };
    // Selects the sale again on each reading, because the situation comes from column 8 of the
    // current row and a cancellation may have refilled the list.
    const auto ler = [&](TFrmManutencaoNFe& janela) {
        EXPECT_TRUE(janela.SelecionarVenda(codigo));
        return Totais{
            janela.totalemitidas->text(), janela.lblAutorizadas->text(), janela.lblCanceladas->text(),
            janela.grdNFe->model()->index(janela.grdNFe->currentIndex().row(), 8).data().toString()};
    };
    Totais emitido, cancelado;
    // Both readings happen in one opening of the window, so the totals must be refreshed by the
    // cancellation itself.
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        emitido = ler(janela);
        janela.btnCancelar->click();
        cancelado = ler(janela);
    }));
    ASSERT_EQ(mensagens_.size(), 2u) << Mensagens();
    EXPECT_EQ(mensagens_[1].texto, QStringLiteral("Venda cancelada com sucesso."));
    // The single sale moves from one counter to the other: 1 and 0 before, 0 and 1 after, with its
    // value leaving the total.
    EXPECT_EQ(emitido.total, valor);
    EXPECT_EQ(emitido.autorizadas, QStringLiteral("Notas Autorizadas : 1"));
    EXPECT_EQ(emitido.canceladas, QStringLiteral("Notas Canceladas : 0"));
    EXPECT_EQ(emitido.situacao, QStringLiteral("CF-e emitido pelo SAT"));
    EXPECT_EQ(cancelado.total, QStringLiteral("0,00"));
    EXPECT_EQ(cancelado.autorizadas, QStringLiteral("Notas Autorizadas : 0"));
    EXPECT_EQ(cancelado.canceladas, QStringLiteral("Notas Canceladas : 1"));
    EXPECT_EQ(cancelado.situacao, QStringLiteral("CANCELADA"));
}

// Cancelled through the window, each sale as the SAT's last: "Reimprimir
// Venda..." of the first prints its own cancellation, not the one the second
// cancellation left in the SAT component.
TEST_F(ManutencaoNFeSATTest, CancelamentoPelaJanelaEReimpressaoDoSeuExtrato)
{
    // Joins three columns into one text, such as "C|CANCELADA|" followed by the key. A null column
    // becomes an empty field, so the split still gives three parts.
    auto cancelamento = [&](int codigo) {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT OPERACAO, NFE_SITUACAOSEFAZ, CANCELAMENTO_PROTOCOLO FROM VENDAS "
                                          "WHERE CODIGO=%1")
                               .arg(codigo)) &&
                    q.next());
        return q.value(0).toString().trimmed() + "|" + q.value(1).toString().trimmed() + "|" +
               q.value(2).toString().trimmed();
    };
    int cortes = 0;
    std::vector<QString> chaves;
    std::vector<int> codigos;
    // Each sale is cancelled before the next one is made, so it is the SAT's last at that moment.
    for (int i = 0; i < 2; ++i) {
        const int codigo = Vender();
        ASSERT_GT(codigo, 0) << Mensagens();
        codigos.push_back(codigo);
        ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
            ASSERT_TRUE(janela.SelecionarVenda(codigo));
            janela.btnCancelar->click();
        }));
        ASSERT_EQ(mensagens_.size(), 2u) << Mensagens();
        EXPECT_EQ(mensagens_[0].texto, QStringLiteral("Tem certeza que deseja CANCELAR?"));
        EXPECT_EQ(mensagens_[1].texto, QStringLiteral("Venda cancelada com sucesso."));
        const QStringList linha = cancelamento(codigo).split(QLatin1Char('|'));
        ASSERT_EQ(linha.size(), 3);
        EXPECT_EQ(linha[0], QStringLiteral("C"));
        EXPECT_EQ(linha[1], QStringLiteral("CANCELADA"));
        // 44 characters is the length of an access key: the protocol column holds the key of the
        // cancellation's own CF-e.
        ASSERT_EQ(linha[2].size(), 44) << linha[2].toStdString();
        chaves.push_back(linha[2]);
        cortes += 2; // the sale's extrato and the cancellation's
        ASSERT_EQ(Recibos(cortes).size(), static_cast<size_t>(cortes));
    }
    // With equal keys the two searches at the end would contradict each other.
    ASSERT_NE(chaves[0], chaves[1]);

    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigos[0]));
        janela.btnReimprimir->click();
    }));
    // Four receipts from the two rounds, then the reprint as the fifth.
    const std::vector<std::string> recibos = Recibos(cortes + 1);
    ASSERT_EQ(recibos.size(), static_cast<size_t>(cortes + 1)) << Mensagens();
    const std::string& reimpresso = recibos.back();
    EXPECT_NE(reimpresso.find("CANCELAMENTO"), std::string::npos) << reimpresso;
    // The first sale's key must be there and the second's absent; finding the second would mean
    // the component's latest cancellation was printed.
    EXPECT_NE(reimpresso.find(chaves[0].toStdString()), std::string::npos) << reimpresso;
    EXPECT_EQ(reimpresso.find(chaves[1].toStdString()), std::string::npos) << reimpresso;
}

} // namespace
