#include "FQuantidade.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "DisplayX11.h"
#include "JanelaTeste.h"

namespace
{

class FQuantidadeTest : public ::testing::Test
{
  protected:
    void SetUp() override { janelateste::GarantirAplicacao(); }

    // The window for a product of price 10,00, shown and active.
    std::unique_ptr<TFrmQuantidade> Abrir(const char* saldo = "10", const char* estoqueNegativo = "S",
                                          const char* promocao = "0")
    {
        auto w = std::make_unique<TFrmQuantidade>(TProdutoQuantidade{
            "ARROZ", Money(10), Money::Parse(promocao), Money::Parse(saldo), estoqueNegativo});
        w->Aviso = [this](const QString& t) { avisos.push_back(t.toStdString()); };
        w->show();
        // On a real display the focus moves only in the active window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), 60000));
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get(), 60000));
        QApplication::processEvents();
        return w;
    }
    void Enter(QWidget* campo) { QTest::keyClick(campo, Qt::Key_Return); }
    // The window of a product on promotion at 8,00, quantity 2 typed, the price reached with Tab
    // or a click.
    std::unique_ptr<TFrmQuantidade> PrecoDaPromocao(bool clique)
    {
        auto w = Abrir("10", "S", "8");
        QTest::keyClicks(w->edtquant, "2");
        if (clique)
            QTest::mouseClick(w->edtvalor, Qt::LeftButton, {}, w->edtvalor->rect().center());
        else
            QTest::keyClick(w->edtquant, Qt::Key_Tab);
        EXPECT_TRUE(w->edtvalor->hasFocus());
        return w;
    }

    std::vector<std::string> avisos;
};

TEST_F(FQuantidadeTest, QuantidadeEPrecoDigitados)
{
    auto w = Abrir();
    EXPECT_EQ(w->edtquant->text(), "1,000");
    EXPECT_EQ(w->edtvalor->text(), "10,00");
    EXPECT_FALSE(w->alerta->isVisible());
    QTest::keyClicks(w->edtquant, "2,5");
    Enter(w->edtquant);
    EXPECT_TRUE(w->edtvalor->hasFocus());
    w->edtvalor->setText("9,90");
    Enter(w->edtvalor);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(w->Resposta().Aceito);
    EXPECT_EQ(w->Resposta().Quantidade, Money::Parse("2.5"));
    EXPECT_EQ(w->Resposta().PrecoDigitado, Money::Parse("9.90"));
}

TEST_F(FQuantidadeTest, CodigoLidoNaQuantidadeViraProximoItem)
{
    auto w = Abrir();
    QTest::keyClicks(w->edtquant, "7891234567895");
    Enter(w->edtquant);
    EXPECT_EQ(w->edtquant->text(), "1,000");
    Enter(w->edtvalor);
    EXPECT_TRUE(w->Resposta().Aceito);
    EXPECT_EQ(w->Resposta().Quantidade, Money(1));
    EXPECT_EQ(w->Resposta().CodigoBarras, "7891234567895");
}

TEST_F(FQuantidadeTest, CodigoComDigitoErradoFicaNaQuantidade)
{
    auto w = Abrir();
    QTest::keyClicks(w->edtquant, "7891234567896");
    Enter(w->edtquant);
    EXPECT_EQ(w->edtquant->text(), "7891234567896");
    EXPECT_TRUE(w->Resposta().CodigoBarras.isEmpty());
}

// A scanner types a code and Enter into whichever field has the focus.
TEST_F(FQuantidadeTest, LeituraNaQuantidadeOuNoPrecoViraProximoItem)
{
    const struct {
        const char* nome;
        const char* quantidade; // typed into the quantity field before its Enter ("": none)
        const char* preco;      // typed into the price field before its Enter ("": none)
        const char* codigo;     // the next product's code handed back
        const char* aviso;      // part of the message shown ("": none, the window closes)
    } casos[] = {
        {"NaQuantidade", "7894900011517", "", "7894900011517", ""},
        {"NoPreco", "", "7894900011517", "7894900011517", ""},
        {"NaQuantidadeENoPreco", "7891234567895", "7894900011517", "7894900011517", ""},
        {"PrecoAcimaDoLimite", "", "7894900011518", "", "Valor do Item acima do permitido"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        avisos.clear();
        auto w = Abrir();
        QTest::keyClicks(w->edtquant, caso.quantidade);
        Enter(w->edtquant);
        ASSERT_TRUE(w->edtvalor->hasFocus());
        // The focus selects the price: a scan replaces it.
        QTest::keyClicks(w->edtvalor, caso.preco);
        Enter(w->edtvalor);
        EXPECT_EQ(w->Resposta().CodigoBarras, caso.codigo);
        if (*caso.aviso) {
            ASSERT_EQ(avisos.size(), 1u);
            EXPECT_NE(avisos[0].find(caso.aviso), std::string::npos) << avisos[0];
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->edtvalor->hasFocus());
            EXPECT_FALSE(w->Resposta().Aceito);
            // Another price is still taken.
            QTest::keyClicks(w->edtvalor, "9,90");
            Enter(w->edtvalor);
            EXPECT_EQ(w->Resposta().PrecoDigitado, Money::Parse("9.90"));
        } else {
            EXPECT_TRUE(avisos.empty());
            // The price stays the product's: none typed, or the one shown.
            const Money preco = w->Resposta().PrecoDigitado;
            EXPECT_TRUE(preco.IsZero() || preco == Money(10)) << preco.FormatBR();
            EXPECT_EQ(w->edtvalor->text(), "10,00");
            EXPECT_EQ(w->Resposta().Quantidade, Money(1));
        }
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(w->Resposta().Aceito);
    }
}

TEST_F(FQuantidadeTest, PromocaoFechaNaQuantidade)
{
    auto w = Abrir("10", "S", "8");
    EXPECT_TRUE(w->alerta->isVisible() || w->FPisca->isActive());
    EXPECT_EQ(w->prpromocao->text(), "8,00");
    QTest::keyClicks(w->edtquant, "3");
    Enter(w->edtquant);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->Resposta().Quantidade, Money(3));
}

// A product on promotion is sold at its promotion price: however the cashier
// reaches the price (Tab or a click out of the quantity) and leaves it, what
// is typed there never shows as the price taken. Run again on a real X
// display below.
TEST_F(FQuantidadeTest, PromocaoNaoTomaPrecoDigitado)
{
    pdvtest::AnotarPlataforma();
    enum class Saida { Enter, Tab, Clique };
    for (const bool clique : {false, true}) {
        for (const Saida saida : {Saida::Enter, Saida::Tab, Saida::Clique}) {
            SCOPED_TRACE(std::string(clique ? "Clique" : "Tab") + (saida == Saida::Enter ? " Enter"
                                                                   : saida == Saida::Tab ? " Tab"
                                                                                         : " Clique"));
            avisos.clear();
            auto w = PrecoDaPromocao(clique);
            QTest::keyClick(w->edtvalor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(w->edtvalor, "5");
            EXPECT_EQ(w->edtvalor->text(), "10,00");
            if (saida == Saida::Enter) {
                Enter(w->edtvalor);
            } else if (saida == Saida::Tab) {
                // On through the promotion price to the stock field.
                for (int i = 0; i < 3 && !w->saldo->hasFocus(); ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                EXPECT_TRUE(w->saldo->hasFocus());
            } else {
                QTest::mouseClick(w->saldo, Qt::LeftButton, {}, w->saldo->rect().center());
            }
            QApplication::processEvents(); // the stock field closes on the next turn
            EXPECT_TRUE(avisos.empty());
            EXPECT_EQ(w->result(), QDialog::Accepted);
            ASSERT_TRUE(w->Resposta().Aceito);
            EXPECT_EQ(w->Resposta().Quantidade, Money(2));
            EXPECT_TRUE(w->Resposta().PrecoDigitado.IsZero()) << w->Resposta().PrecoDigitado.FormatBR();
            EXPECT_EQ(w->edtvalor->text(), "10,00");
            EXPECT_EQ(w->prpromocao->text(), "8,00");
        }
    }
}

// The price of a product on promotion takes no typing, but a scanner reading
// there (the cashier moved on with Tab or a click) is the next product, as in
// any price field: this one is sold at its promotion price and the code goes
// on. Run again on a real X display below.
TEST_F(FQuantidadeTest, LeituraNoPrecoDaPromocaoViraProximoItem)
{
    pdvtest::AnotarPlataforma();
    for (const bool clique : {false, true}) {
        SCOPED_TRACE(clique ? "Clique" : "Tab");
        avisos.clear();
        auto w = PrecoDaPromocao(clique);
        QTest::keyClicks(w->edtvalor, "7894900011517");
        Enter(w->edtvalor);
        EXPECT_TRUE(avisos.empty());
        EXPECT_EQ(w->result(), QDialog::Accepted);
        ASSERT_TRUE(w->Resposta().Aceito);
        EXPECT_EQ(w->Resposta().CodigoBarras, "7894900011517");
        EXPECT_EQ(w->Resposta().Quantidade, Money(2));
        EXPECT_TRUE(w->Resposta().PrecoDigitado.IsZero()) << w->Resposta().PrecoDigitado.FormatBR();
        EXPECT_EQ(w->edtvalor->text(), "10,00");
    }
}

// No price is typed for a product on promotion, but its item value has the
// same limit: the quantity is refused and keeps the focus.
TEST_F(FQuantidadeTest, PromocaoAcimaDoLimiteFicaNaQuantidade)
{
    auto w = Abrir("10", "S", "8");
    QTest::keyClicks(w->edtquant, "200000000000");
    Enter(w->edtquant);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].find("Valor total do item (quantidade x valor) acima do permitido"),
              std::string::npos)
        << avisos[0];
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->edtquant->hasFocus());
    EXPECT_FALSE(w->Resposta().Aceito);
}

TEST_F(FQuantidadeTest, SaldoInsuficienteMantemAJanela)
{
    auto w = Abrir("1", "N");
    QTest::keyClicks(w->edtquant, "2");
    Enter(w->edtquant);
    EXPECT_EQ(avisos, std::vector<std::string>{"Saldo Insuficiente em Estoque"});
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->Resposta().Aceito);
}

// The quantity handed back is the one on screen when the window closes,
// however the cashier went back to it after its Enter (Shift+Tab, a click)
// and left it again (Tab, a click, Tab on into the stock field): it is
// normalised as on any leaving and passes the stock check again.
TEST_F(FQuantidadeTest, QuantidadeMudadaDepoisDoEnterEAQueFecha)
{
    enum class Volta { ShiftTab, Clique };
    enum class Saida { TabEEnter, CliqueEEnter, TabAteOSaldo };
    const struct {
        const char* nome;
        Volta volta;
        const char* digitado;
        Saida saida;
        const char* quantidade; // handed back; nullptr: refused by the stock
        const char* codigo;     // the next product's code handed back
    } casos[] = {
        {"ShiftTabETab", Volta::ShiftTab, "3", Saida::TabEEnter, "3", ""},
        {"Cliques", Volta::Clique, "3,5", Saida::CliqueEEnter, "3.5", ""},
        {"TabAteOSaldo", Volta::ShiftTab, "3", Saida::TabAteOSaldo, "3", ""},
        {"ZeroViraUm", Volta::Clique, "0", Saida::CliqueEEnter, "1", ""},
        {"CodigoViraProximoItem", Volta::ShiftTab, "7891234567895", Saida::TabEEnter, "1", "7891234567895"},
        {"SaldoInsuficientePeloShiftTab", Volta::ShiftTab, "5", Saida::TabEEnter, nullptr, ""},
        {"SaldoInsuficientePeloClique", Volta::Clique, "5", Saida::CliqueEEnter, nullptr, ""},
        {"SaldoInsuficienteAoEntrarNoSaldo", Volta::ShiftTab, "5", Saida::TabAteOSaldo, nullptr, ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        avisos.clear();
        auto w = Abrir("4", "N");
        QTest::keyClicks(w->edtquant, "2");
        Enter(w->edtquant);
        ASSERT_TRUE(w->edtvalor->hasFocus());

        if (caso.volta == Volta::ShiftTab) {
            QTest::keyClick(w->edtvalor, Qt::Key_Tab, Qt::ShiftModifier); // selects the quantity
        } else {
            QTest::mouseClick(w->edtquant, Qt::LeftButton, {}, w->edtquant->rect().center());
            QTest::keyClick(w->edtquant, Qt::Key_A, Qt::ControlModifier);
        }
        ASSERT_TRUE(w->edtquant->hasFocus());
        QTest::keyClicks(w->edtquant, caso.digitado);

        if (caso.saida == Saida::CliqueEEnter) {
            QTest::mouseClick(w->edtvalor, Qt::LeftButton, {}, w->edtvalor->rect().center());
        } else {
            QTest::keyClick(w->edtquant, Qt::Key_Tab);
        }
        ASSERT_TRUE(w->edtvalor->hasFocus());
        if (caso.saida == Saida::TabAteOSaldo) {
            QTest::keyClick(w->edtvalor, Qt::Key_Tab);
            QApplication::processEvents(); // the stock field closes on the next turn
        } else {
            Enter(w->edtvalor);
        }

        if (!caso.quantidade) {
            EXPECT_EQ(avisos, std::vector<std::string>{"Saldo Insuficiente em Estoque"});
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->edtquant->hasFocus());
            EXPECT_FALSE(w->Resposta().Aceito);
            continue;
        }
        EXPECT_TRUE(avisos.empty());
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(w->Resposta().Aceito);
        EXPECT_EQ(w->Resposta().Quantidade.FormatPlain(3), Money::Parse(caso.quantidade).FormatPlain(3));
        EXPECT_EQ(w->Resposta().TextoQuantidade.toStdString(), w->edtquant->text().toStdString());
        EXPECT_EQ(w->Resposta().CodigoBarras, caso.codigo);
    }
}

// Every way out of the price takes what the window shows: Enter in it, Tab
// on to the stock field, a click on the stock field. The price typed is
// taken at the field's two decimals, rounded once by NBR 5891 ("1.234" reads
// as 1,234), and the field shows it as taken (none typed: the product's
// stays); a barcode there is the next product; a price or an item value
// beyond the limits is refused with its message and the window stays open on
// the price. The quantity is taken at the three decimals the field shows.
// Run again on a real X display below.
TEST_F(FQuantidadeTest, CadaSaidaDoPrecoTomaOQueATelaMostra)
{
    pdvtest::AnotarPlataforma();
    enum class Saida { Enter, Tab, Clique };
    const struct {
        const char* nome;
        const char* quantidade;       // typed over "1,000" before its Enter
        const char* preco;            // typed over the price; nullptr: none typed
        const char* quantidadeTomada; // nullptr: refused with `aviso`
        const char* precoTomado;      // nullptr: none (0, or the 10,00 shown)
        const char* codigo;
        const char* aviso;
    } casos[] = {
        {"PrecoDigitado", "2", "7,00", "2", "7", "", ""},
        {"PrecoDeTresDecimaisMetadePar", "2", "7,005", "2", "7", "", ""},
        {"PrecoDeTresDecimaisMetadeImpar", "2", "7,015", "2", "7.02", "", ""},
        {"PrecoComPontoDecimal", "2", "1.234", "2", "1.23", "", ""},
        {"PrecoArredondadoUmaVezSo", "1", "7,01499", "1", "7.01", "", ""},
        {"PrecoQueArredondaAcimaDoLimite", "", "99999999999,995", nullptr, nullptr, "",
         "Valor do Item acima do permitido"},
        {"NenhumPrecoDigitado", "2", nullptr, "2", nullptr, "", ""},
        {"QuantidadeDeQuatroDecimais", "1,0005", nullptr, "1", nullptr, "", ""},
        {"QuantidadeArredondadaParaCima", "2,0015", "7,00", "2.002", "7", "", ""},
        {"CodigoNoPreco", "", "7894900011517", "1", nullptr, "7894900011517", ""},
        {"PrecoAcimaDoLimite", "", "100000000000", nullptr, nullptr, "", "Valor do Item acima do permitido"},
        {"ValorDoItemAcimaDoLimite", "200000000000", nullptr, nullptr, nullptr, "",
         "Valor total do item (quantidade x valor) acima do permitido"},
    };
    for (const Saida saida : {Saida::Enter, Saida::Tab, Saida::Clique}) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(caso.nome) + (saida == Saida::Enter ? " Enter"
                                                   : saida == Saida::Tab ? " Tab"
                                                                         : " Clique"));
            avisos.clear();
            auto w = Abrir();
            QTest::keyClicks(w->edtquant, caso.quantidade);
            Enter(w->edtquant);
            ASSERT_TRUE(w->edtvalor->hasFocus());
            if (caso.preco)
                QTest::keyClicks(w->edtvalor, caso.preco);
            const QString precoNaTela = w->edtvalor->text();
            const QString quantidadeNaTela = w->edtquant->text();
            if (saida == Saida::Enter) {
                Enter(w->edtvalor);
            } else {
                if (saida == Saida::Tab)
                    QTest::keyClick(w->edtvalor, Qt::Key_Tab);
                else
                    QTest::mouseClick(w->saldo, Qt::LeftButton, {}, w->saldo->rect().center());
                EXPECT_TRUE(w->saldo->hasFocus());
                QApplication::processEvents(); // the stock field closes on the next turn
            }

            if (!caso.quantidadeTomada) {
                ASSERT_EQ(avisos.size(), 1u);
                EXPECT_NE(avisos[0].find(caso.aviso), std::string::npos) << avisos[0];
                EXPECT_TRUE(w->isVisible());
                EXPECT_NE(w->result(), QDialog::Accepted);
                EXPECT_TRUE(w->edtvalor->hasFocus());
                EXPECT_FALSE(w->Resposta().Aceito);
                continue;
            }
            EXPECT_TRUE(avisos.empty()) << avisos.front();
            EXPECT_EQ(w->result(), QDialog::Accepted);
            ASSERT_TRUE(w->Resposta().Aceito);
            EXPECT_EQ(w->Resposta().Quantidade.FormatPlain(4),
                      Money::Parse(caso.quantidadeTomada).FormatPlain(4));
            // The quantity the field shows is the one taken.
            EXPECT_EQ(quantidadeNaTela.toStdString(), w->Resposta().TextoQuantidade.toStdString());
            EXPECT_EQ(Money::Parse(quantidadeNaTela.toStdString()), w->Resposta().Quantidade);
            EXPECT_EQ(w->Resposta().CodigoBarras.toStdString(), caso.codigo);
            const Money preco = w->Resposta().PrecoDigitado;
            if (caso.precoTomado)
                EXPECT_EQ(preco, Money::Parse(caso.precoTomado)) << precoNaTela.toStdString();
            else
                EXPECT_TRUE(preco.IsZero() || preco == Money(10)) << preco.FormatBR();
            // The price the field shows on closing is the one sold.
            EXPECT_EQ(w->edtvalor->text().toStdString(), (preco.IsZero() ? Money(10) : preco).FormatBR(2));
        }
    }
}

TEST(FQuantidadeX11Test, CadaSaidaDoPrecoNoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("FQuantidadeTest.CadaSaidaDoPrecoTomaOQueATelaMostra:FQuantidadeTest."
                                   "PromocaoNaoTomaPrecoDigitado:FQuantidadeTest."
                                   "LeituraNoPrecoDaPromocaoViraProximoItem");
    EXPECT_TRUE(r.passou) << r.saida;
}

TEST_F(FQuantidadeTest, EscCancelaEQuantidadeZeroViraUm)
{
    auto w = Abrir();
    QTest::keyClicks(w->edtquant, "0");
    w->edtvalor->setFocus();
    EXPECT_EQ(w->edtquant->text(), "1,000");
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(w->Resposta().Aceito);
}

} // namespace
