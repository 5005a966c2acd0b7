// Offscreen tests of the sale screen driven through its keys: a sale of three
// items paid in cash, keys typed while an action runs, and the keys that open,
// end or refuse a sale.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "CelulasInteiras.h"
#include "ContextoPrincipal.h"
#include "DisplayX11.h"
#include "FAbreFechaCaixa.h"
#include "FDescontoVenda.h"
#include "FOutrasFuncoes.h"
#include "FPergunta.h"
#include "FPrincipal.h"
#include "FProdutos.h"
#include "FQuantidade.h"
#include "RelatorioGerencial.h"
#include "RespondedorVenda.h"
#include "ServicosFiscais.h"

namespace
{

using janelateste::Mensagem;

// The fiscal routines with the receipt noted instead of shown.
class ServicosFiscaisGravados : public TServicosFiscaisNaoImplementado
{
  public:
    using TServicosFiscaisNaoImplementado::TServicosFiscaisNaoImplementado;
    void CupomNaoFiscal(int venda) override { cupons.push_back(venda); }
    std::vector<int> cupons;
};

class FPrincipalVendaTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    void SetUp() override
    {
        TesteJanelaPrincipal::SetUp();
        Preparar();
        ResponderAVenda(QStringLiteral("30,00"));
        // The other windows the keys open: the functions panel (its till
        // opening), the till opening itself and the product search.
        respondedor_->outraJanela = [this](QWidget* modal) {
            if (auto* painel = qobject_cast<TFrmOutrasFuncoes*>(modal)) {
                QTimer::singleShot(0, painel, [painel] {
                    QTest::keyClick(painel, Qt::Key_F1); // "Abertura do Caixa"
                    painel->reject();
                });
            } else if (auto* abertura = qobject_cast<TFrmAbreFechaCaixa*>(modal)) {
                abertura->EditID->setText(QStringLiteral("1"));
                abertura->EditSenha->setText(QStringLiteral("1"));
                abertura->EditValor->setText(QStringLiteral("100"));
                abertura->Confirmar();
            } else if (auto* pesquisa = qobject_cast<TFrmPesquisaProdutos*>(modal)) {
                pesquisas_.push_back(pesquisa->Busca->EditProcurar->text());
                pesquisa->reject();
            }
        };
    }

    // The window started, its receipts noted, the messages of the start dropped.
    void AbrirIniciada()
    {
        Abrir();
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        auto fiscais = std::make_unique<ServicosFiscaisGravados>(*ctx.ZURoNFe1);
        fiscais_ = fiscais.get();
        ctx.ServicosFiscais = std::move(fiscais);
        mensagens_.clear();
    }

    QSqlRecord Venda(int codigo)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        q.exec();
        return q.next() ? q.record() : QSqlRecord();
    }
    int ContarVendas()
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM VENDAS"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // The six boxes of the right panel, top to bottom.
    std::vector<std::string> Caixas() const
    {
        return {
            janela_->lblPrecoUnit->text().toStdString(),     janela_->lblQtde->text().toStdString(),
            janela_->lblTotalItem->text().toStdString(),     janela_->edtsubtotal->text().toStdString(),
            janela_->lbltotaldesconto->text().toStdString(), janela_->lblValorTotal->text().toStdString()};
    }
    std::string Mensagens() const { return janelateste::Juntar(mensagens_); }

    QString EstadoCaixa()
    {
        janela_->Timer1Timer();
        return janela_->lblstatuscaixa->text();
    }

    // The quantity window's messages go to `avisos`; true once it is the
    // active window, where the cashier moves the focus; false, and the window
    // left, when it never becomes one.
    static bool QuantidadeAtiva(TFrmQuantidade* janela, std::vector<std::string>& avisos)
    {
        janela->Aviso = [&avisos](const QString& t) { avisos.push_back(t.toStdString()); };
        if (QTest::qWaitForWindowActive(janela, 60000))
            return true;
        ADD_FAILURE() << "the quantity window never became active";
        janela->reject();
        return false;
    }

    ServicosFiscaisGravados* fiscais_ = nullptr;
    std::vector<QString> pesquisas_;
};

TEST_F(FPrincipalVendaTest, VendeTresItensPelasTeclasEPagaEmDinheiro)
{
    AbrirCaixa();
    AbrirIniciada();
    EXPECT_EQ(EstadoCaixa(), QStringLiteral("CAIXA LIVRE"));
    EXPECT_FALSE(janela_->EditCodigo->isEnabled());
    EXPECT_EQ(Caixas(), (std::vector<std::string>{"0,00", "0,00", "0,00", "R$ 0,00", "R$ 0,00", "R$ 0,00"}));

    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    const int codigo = janela_->CodigoVendaAtual();
    EXPECT_EQ(EstadoCaixa(), QStringLiteral("CAIXA OCUPADO"));
    EXPECT_TRUE(janela_->EditCodigo->isEnabled());
    EXPECT_FALSE(janela_->lbloperador->isHidden());
    EXPECT_EQ(janela_->lbloperador->text(), QStringLiteral("Operador : 1/VENDEDOR 1"));

    // 10.00, then 9.99 with a 10 % promotion discount, then 4.59 by its barcode.
    Digitar("1");
    Digitar("3");
    Digitar("7894900011517");
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 3);
    EXPECT_EQ(janela_->FModeloItens->item(2, 0)->text(), QStringLiteral("0003"));
    EXPECT_EQ(janela_->FModeloItens->item(2, 3)->text(), QStringLiteral("AÇÚCAR CRISTAL 1KG"));
    EXPECT_EQ(janela_->lblPrecoUnit->text(), QStringLiteral("4,59"));
    EXPECT_EQ(janela_->lblQtde->text(), QStringLiteral("1"));
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 23,58"));
    EXPECT_EQ(janela_->edtsubtotal->text(), QStringLiteral("R$ 24,58"));
    EXPECT_EQ(janela_->lbltotaldesconto->text(), QStringLiteral("R$ 1,00"));
    EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());

    Tecla(Qt::Key_F5);
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    EXPECT_EQ(fiscais_->cupons, std::vector<int>{codigo});
    const QSqlRecord r = Venda(codigo);
    EXPECT_EQ(r.value("STATUS").toString(), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(r.value("TOTAL_NF").toDouble(), 23.58);
    EXPECT_DOUBLE_EQ(r.value("VALORDINHEIRO").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(r.value("TROCO").toDouble(), 6.42);
    EXPECT_EQ(r.value("CLIENTE").toInt(), 1);
    // The screen is idle again.
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
    EXPECT_EQ(janela_->FrmPagamento(), nullptr);
    EXPECT_EQ(EstadoCaixa(), QStringLiteral("CAIXA LIVRE"));
    EXPECT_FALSE(janela_->EditCodigo->isEnabled());
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 0);
    // The boxes read as they did before the sale.
    EXPECT_EQ(Caixas(), (std::vector<std::string>{"0,00", "0,00", "0,00", "R$ 0,00", "R$ 0,00", "R$ 0,00"}));
}

// A weighed product typed by its code: its weight goes in through the quantity window, and then
// the instruction to weigh it leaves the screen; it neither stays under the next item nor under
// the payment.
TEST_F(FPrincipalVendaTest, InstrucaoDaBalancaSaiComOPeso)
{
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    const int codigo = janela_->CodigoVendaAtual();
    QString instrucaoNaJanela;
    respondedor_->responderQuantidade = [&](TFrmQuantidade* janela) {
        instrucaoNaJanela = janela_->lblMensagem->text();
        janela->edtquant->clear();
        QTest::keyClicks(janela->edtquant, "0,350");
        QTest::keyClick(janela->edtquant, Qt::Key_Return);
        QTest::keyClick(janela->edtvalor, Qt::Key_Return);
    };
    Digitar("5"); // QUEIJO MUSSARELA KG
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 1);
    EXPECT_EQ(instrucaoNaJanela.toStdString(), "Coloque produto na balança. E pressione / ");
    EXPECT_EQ(janela_->FModeloItens->item(0, 5)->text(), QStringLiteral("0,350"));
    EXPECT_EQ(janela_->lblMensagem->text().toStdString(), "");

    respondedor_->responderQuantidade = {};
    Digitar("1");
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 2);
    EXPECT_EQ(janela_->lblMensagem->text().toStdString(), "");

    QString instrucaoNoPagamento = QStringLiteral("not opened");
    respondedor_->pagar = [&](TFrmPagamento* pagamento) {
        instrucaoNoPagamento = janela_->lblMensagem->text();
        janelateste::Pagar(pagamento, {{janelateste::TMeioPagamento::Dinheiro, "50,00"}});
    };
    Tecla(Qt::Key_F5);
    EXPECT_EQ(instrucaoNoPagamento.toStdString(), "");
    EXPECT_EQ(Venda(codigo).value("STATUS").toString(), QStringLiteral("S")) << Mensagens();
}

// The item grid shows every heading and every text whole in the screen's font (an NCM's eight
// digits, a barcode's thirteen, a weight, amounts); run again on a real X display below.
TEST_F(FPrincipalVendaTest, GradeDeItensInteira)
{
    pdvtest::AnotarPlataforma();
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    respondedor_->responderQuantidade = [](TFrmQuantidade* janela) {
        janela->edtquant->clear();
        QTest::keyClicks(janela->edtquant, "12,345");
        QTest::keyClick(janela->edtquant, Qt::Key_Return);
        QTest::keyClick(janela->edtvalor, Qt::Key_Return);
    };
    Digitar("5");
    respondedor_->responderQuantidade = {};
    Digitar("7894900011517");
    Digitar("2");
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 3);
    EXPECT_EQ(janela_->FModeloItens->item(0, 4)->text(), QStringLiteral("04061010"));
    QApplication::processEvents();
    const QTableView* grade = janela_->cxGrid1;
    for (int c = 0; c < janela_->FModeloItens->columnCount(); ++c) {
        const std::string titulo = janela_->FModeloItens->horizontalHeaderItem(c)->text().toStdString();
        EXPECT_TRUE(pdvtest::CabecalhoInteiro(grade, c))
            << titulo << " in " << grade->columnWidth(c) << " px";
        for (int r = 0; r < janela_->FModeloItens->rowCount(); ++r) {
            const QString texto = janela_->FModeloItens->item(r, c)->text();
            EXPECT_TRUE(pdvtest::CelulaInteira(grade, r, c, texto))
                << titulo << ": " << texto.toStdString() << " in " << grade->columnWidth(c) << " px";
        }
    }
}

TEST(FPrincipalVendaX11Test, GradeDeItensInteiraNoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r = pdvtest::RodarNoDisplayX11("FPrincipalVendaTest.GradeDeItensInteira");
    EXPECT_TRUE(r.passou) << r.saida;
}

// A scanner reading while the quantity window is open types its code and
// Enter into the field that has the focus: whether that is the quantity or
// the price, the code is read as the next product and the item keeps its
// price. A price beyond the limit is refused in the window.
TEST_F(FPrincipalVendaTest, LeituraNaJanelaDeQuantidadeViraProximoItem)
{
    const struct {
        const char* nome;
        const char* quantidade; // typed into the first window's quantity field
        const char* preco;      // then into its price field (after a refusal, "9,90")
        bool recusado;
        std::vector<double> precos; // VLR_UNIT of the items sold
    } casos[] = {
        {"NaQuantidade", "7894900011517", "", false, {10.0, 4.59}},
        {"NoPreco", "", "7894900011517", false, {10.0, 4.59}},
        {"PrecoAcimaDoLimite", "", "7891000100104", true, {9.90}},
    };
    AbrirCaixa();
    AbrirIniciada();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Tecla(Qt::Key_F3);
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        std::vector<std::string> avisos;
        bool primeira = true;
        respondedor_->responderQuantidade = [&](TFrmQuantidade* janela) {
            janela->Aviso = [&avisos](const QString& t) { avisos.push_back(t.toStdString()); };
            if (primeira) {
                primeira = false;
                QTest::keyClicks(janela->edtquant, caso.quantidade);
                QTest::keyClick(janela->edtquant, Qt::Key_Return);
                QTest::keyClicks(janela->edtvalor, caso.preco);
                QTest::keyClick(janela->edtvalor, Qt::Key_Return);
                if (!caso.recusado)
                    return;
                EXPECT_TRUE(janela->isVisible());
                QTest::keyClicks(janela->edtvalor, "9,90");
            } else {
                QTest::keyClick(janela->edtquant, Qt::Key_Return);
            }
            QTest::keyClick(janela->edtvalor, Qt::Key_Return);
        };
        Digitar("1");
        QTRY_COMPARE(janela_->FModeloItens->rowCount(), static_cast<int>(caso.precos.size()));
        EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());
        EXPECT_EQ(avisos.size(), caso.recusado ? 1u : 0u);
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral("SELECT VLR_UNIT FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec());
        std::vector<double> precos;
        while (q.next())
            precos.push_back(q.value(0).toDouble());
        EXPECT_EQ(precos, caso.precos);
        respondedor_->responderQuantidade = {};
        Tecla(Qt::Key_F6);
        ASSERT_FALSE(janela_->Venda().VendaIniciada());
    }
}

// The item sold is the quantity the window shows when it closes, however the
// cashier went back to it after its Enter and left it again: with 4 in stock
// and selling beyond it forbidden, 2 taken, then 5 is refused by the stock
// check and 3 is sold.
TEST_F(FPrincipalVendaTest, ItemVendidoComAQuantidadeNaTelaAoFechar)
{
    env_->runSql(pdvtest::Database::Main, "UPDATE PARAMETROSCR SET ESTOQUE_NEGATIVO='N';"
                                          "UPDATE CAD_PRODUTOS SET ESTOQUESALDO=4 WHERE CODIGO=1;");
    AbrirCaixa();
    AbrirIniciada();
    for (const bool peloMouse : {false, true}) {
        SCOPED_TRACE(peloMouse ? "Cliques" : "ShiftTabETab");
        Tecla(Qt::Key_F3);
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        std::vector<std::string> avisos;
        QString naTela;
        respondedor_->responderQuantidade = [&](TFrmQuantidade* janela) {
            if (!QuantidadeAtiva(janela, avisos))
                return;
            QLineEdit* quantidade = janela->edtquant;
            QLineEdit* preco = janela->edtvalor;
            QTest::keyClicks(quantidade, "2");
            QTest::keyClick(quantidade, Qt::Key_Return);
            // Back to the quantity, a new one typed over it, on to the price and Enter.
            const auto corrigir = [&](const char* nova) {
                if (peloMouse)
                    QTest::mouseClick(quantidade, Qt::LeftButton, {}, quantidade->rect().center());
                else if (preco->hasFocus())
                    QTest::keyClick(preco, Qt::Key_Tab, Qt::ShiftModifier);
                QTest::keyClick(quantidade, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(quantidade, nova);
                if (peloMouse)
                    QTest::mouseClick(preco, Qt::LeftButton, {}, preco->rect().center());
                else
                    QTest::keyClick(quantidade, Qt::Key_Tab);
                naTela = quantidade->text();
                QTest::keyClick(preco, Qt::Key_Return);
            };
            corrigir("5");
            if (!janela->isVisible())
                return;
            EXPECT_TRUE(quantidade->hasFocus());
            corrigir("3");
        };
        Digitar("1");
        respondedor_->responderQuantidade = {};
        EXPECT_EQ(avisos, std::vector<std::string>{"Saldo Insuficiente em Estoque"});
        EXPECT_EQ(naTela.toStdString(), "3");
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral("SELECT QUANTIDADE, VLR_TOTAL FROM VENDAS_ITENS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 3.0);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 30.0);
        EXPECT_FALSE(q.next());
        Tecla(Qt::Key_F6);
        ASSERT_FALSE(janela_->Venda().VendaIniciada());
    }
}

// The row written is what the quantity window showed when it closed, whether
// the cashier left the price by Enter, by Tab into the stock field or by a
// click on it: a price typed is sold at the two decimals the window shows
// (2 x 7,00 = 14,00; 7,005 is 7,00 and 1.234 is 1,23); a quantity of four
// decimals is sold at the three the window shows, the grid, the row and the
// total one figure; a product on promotion (10,00, promotion 8,00) takes no
// typed price and is sold at 8,00; an item value beyond the limit is refused
// in the window and, the window left with Esc, nothing is sold. A price or a
// promotion the back office stored with three decimals (4,595; 7,985) is
// shown and sold at two (4,60; 7,98) however the window is left; a fuel price
// keeps its third decimal (5,799) by every way out, and the window, the grid
// and the "Preço" box show it (10 x 5,799 = 57,99); a fuel price typed is
// taken at three decimals. Run again on a real X display below.
TEST_F(FPrincipalVendaTest, ItemGravadoComoAJanelaDeQuantidadeMostrou)
{
    pdvtest::AnotarPlataforma();
    enum class Saida { Enter, Tab, Clique };
    const struct {
        const char* nome;
        const char* produto;
        const char* quantidade; // left by Enter (on a product on promotion, by Tab)
        const char* preco;      // nullptr: none typed
        const char* grade;      // the grid's quantity; nullptr: refused, nothing sold
        double vendida;
        double unitario;
        const char* mostrado; // the window's price when it closed
        const char* vendido;  // the grid's and the "Preço" box's price
        const char* total;
    } casos[] = {
        {"PrecoDigitado", "1", "2", "7,00", "2,000", 2.0, 7.0, "7,00", "7,00", "R$ 14,00"},
        {"PrecoDeTresDecimais", "1", "2", "7,005", "2,000", 2.0, 7.0, "7,00", "7,00", "R$ 14,00"},
        {"PrecoComPontoDecimal", "1", "2", "1.234", "2,000", 2.0, 1.23, "1,23", "1,23", "R$ 2,46"},
        {"QuatroDecimais", "1", "1,0005", nullptr, "1,000", 1.0, 10.0, "10,00", "10,00", "R$ 10,00"},
        {"PrecoNaPromocao", "2", "2", "5", "2,000", 2.0, 8.0, "10,00", "8,00", "R$ 16,00"},
        {"ValorDoItemAcimaDoLimite", "1", "200000000000", nullptr, nullptr, 0, 0, nullptr, nullptr, "R$ 0,00"},
        {"PrecoGravadoComTresDecimais", "91", "3", nullptr, "3,000", 3.0, 4.60, "4,60", "4,60", "R$ 13,80"},
        {"PromocaoGravadaComTresDecimais", "92", "3", nullptr, "3,000", 3.0, 7.98, "9,99", "7,98", "R$ 23,94"},
        {"CombustivelComTresDecimais", "93", "10", nullptr, "10,000", 10.0, 5.799, "5,799", "5,799", "R$ 57,99"},
        {"CombustivelDigitadoComTresDecimais", "93", "10", "5,789", "10,000", 10.0, 5.789, "5,789", "5,789",
         "R$ 57,89"},
    };
    env_->runSql(pdvtest::Database::Main,
                 "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, CODIGO_BARRA, DESCRICAO, UNIDADE, PRC_VENDA, "
                 "PROMOCAO, PROMOCAODESCONTO, BALANCA, CFOPDENTROESTADO, IDNCM, ESTOQUESALDO) VALUES "
                 "(91, '91', '', 'SABAO EM BARRA', 'UN', 4.595, 0, 0, 'N', 5102, '34011190', 100);"
                 "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, CODIGO_BARRA, DESCRICAO, UNIDADE, PRC_VENDA, "
                 "PROMOCAO, PROMOCAODESCONTO, BALANCA, CFOPDENTROESTADO, IDNCM, ESTOQUESALDO) VALUES "
                 "(92, '92', '', 'DETERGENTE', 'UN', 9.99, 7.985, 20, 'N', 5102, '34022000', 100);"
                 "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, CODIGO_BARRA, DESCRICAO, UNIDADE, PRC_VENDA, "
                 "PROMOCAO, PROMOCAODESCONTO, BALANCA, CFOPDENTROESTADO, IDNCM, ESTOQUESALDO) VALUES "
                 "(93, '93', '', 'GASOLINA COMUM', 'L', 5.799, 0, 0, 'N', 5656, '27101259', 100);");
    AbrirCaixa();
    AbrirIniciada();
    for (const Saida saida : {Saida::Enter, Saida::Tab, Saida::Clique}) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(caso.nome) + (saida == Saida::Enter ? " Enter"
                                                   : saida == Saida::Tab ? " Tab"
                                                                         : " Clique"));
            Tecla(Qt::Key_F3);
            ASSERT_TRUE(janela_->Venda().VendaIniciada());
            const int codigo = janela_->CodigoVendaAtual();
            std::vector<std::string> avisos;
            QString mostrado;
            respondedor_->responderQuantidade = [&](TFrmQuantidade* janela) {
                if (!QuantidadeAtiva(janela, avisos))
                    return;
                const bool promocao = janela->prpromocao->isVisible();
                QTest::keyClicks(janela->edtquant, caso.quantidade);
                // Enter would close the window of a product on promotion.
                QTest::keyClick(janela->edtquant, promocao ? Qt::Key_Tab : Qt::Key_Return);
                if (caso.preco)
                    QTest::keyClicks(janela->edtvalor, caso.preco);
                if (saida == Saida::Enter) {
                    QTest::keyClick(janela->edtvalor, Qt::Key_Return);
                } else if (saida == Saida::Tab) {
                    // On (through the promotion price) to the stock field.
                    for (int i = 0; i < 3 && janela->isVisible() && !janela->saldo->hasFocus(); ++i)
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                } else {
                    QTest::mouseClick(janela->saldo, Qt::LeftButton, {}, janela->saldo->rect().center());
                }
                QApplication::processEvents(); // the stock field closes on the next turn
                if (janela->isVisible())
                    QTest::keyClick(janela, Qt::Key_Escape);
                else
                    mostrado = janela->edtvalor->text();
            };
            Digitar(caso.produto);
            respondedor_->responderQuantidade = {};
            EXPECT_EQ(avisos.size(), caso.grade ? 0u : 1u);
            QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
            q.prepare(
                QStringLiteral("SELECT QUANTIDADE, VLR_UNIT, VLR_TOTAL FROM VENDAS_ITENS WHERE CODIGO=?"));
            q.addBindValue(codigo);
            ASSERT_TRUE(q.exec());
            if (caso.grade) {
                ASSERT_TRUE(q.next());
                EXPECT_DOUBLE_EQ(q.value(0).toDouble(), caso.vendida);
                EXPECT_DOUBLE_EQ(q.value(1).toDouble(), caso.unitario);
                EXPECT_DOUBLE_EQ(q.value(2).toDouble(), caso.vendida * caso.unitario);
                EXPECT_EQ(mostrado.toStdString(), caso.mostrado);
                ASSERT_EQ(janela_->FModeloItens->rowCount(), 1);
                EXPECT_EQ(janela_->FModeloItens->item(0, 5)->text().toStdString(), caso.grade);
                // The grid's price and total are the row's, the price at the decimals it is sold
                // at; the "Preço" and "Subtotal do Item" boxes say the same.
                EXPECT_EQ(janela_->FModeloItens->item(0, 7)->text().toStdString(), caso.vendido);
                const std::string total = Money::FromDouble(q.value(2).toDouble()).FormatBR(2);
                EXPECT_EQ(janela_->FModeloItens->item(0, 8)->text().toStdString(), total);
                EXPECT_EQ(janela_->lblPrecoUnit->text().toStdString(), caso.vendido);
                EXPECT_EQ(janela_->lblTotalItem->text().toStdString(), total);
            }
            EXPECT_FALSE(q.next());
            EXPECT_EQ(janela_->lblValorTotal->text().toStdString(), caso.total);
            Tecla(Qt::Key_F6);
            ASSERT_FALSE(janela_->Venda().VendaIniciada());
        }
    }
}

// The product search opened by a capital letter in the code field shows each price as the sale
// sells it, by the sale's own rounding: 4,585 at 4,58, 1,005 at 1,00, a promotion of 0,125 at
// 0,12 (NBR 5891, a product without its own CFOP taking the configuration's), a fuel 5,799 at
// 5,799.
TEST_F(FPrincipalVendaTest, PesquisaMostraOsPrecosComoAVendaOsVende)
{
    env_->runSql(pdvtest::Database::Main,
                 "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, CODIGO_BARRA, DESCRICAO, UNIDADE, PRC_VENDA, "
                 "PROMOCAO, PROMOCAODESCONTO, BALANCA, CFOPDENTROESTADO, IDNCM, ESTOQUESALDO) VALUES "
                 "(94, '94', '', 'PESQUISA ACUCAR', 'UN', 4.585, 0, 0, 'N', 5102, '17019900', 100);"
                 "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, CODIGO_BARRA, DESCRICAO, UNIDADE, PRC_VENDA, "
                 "PROMOCAO, PROMOCAODESCONTO, BALANCA, CFOPDENTROESTADO, IDNCM, ESTOQUESALDO) VALUES "
                 "(95, '95', '', 'PESQUISA CADERNO', 'UN', 1.005, 0.125, 0, 'N', 0, '48202000', 100);"
                 "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, CODIGO_BARRA, DESCRICAO, UNIDADE, PRC_VENDA, "
                 "PROMOCAO, PROMOCAODESCONTO, BALANCA, CFOPDENTROESTADO, IDNCM, ESTOQUESALDO) VALUES "
                 "(96, '96', '', 'PESQUISA GASOLINA', 'L', 5.799, 0, 0, 'N', 5656, '27101259', 100);");
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    std::map<std::string, std::pair<std::string, std::string>> precos; // description: sale, promotion
    respondedor_->outraJanela = [&precos](QWidget* modal) {
        auto* pesquisa = qobject_cast<TFrmPesquisaProdutos*>(modal);
        if (!pesquisa) {
            modal->close();
            return;
        }
        QTest::keyClicks(pesquisa->Busca->EditProcurar, QStringLiteral("ESQUISA"));
        QTest::keyClick(pesquisa->Busca->EditProcurar, Qt::Key_Return);
        const QAbstractItemModel* m = pesquisa->Grade->model();
        for (int l = 0; l < m->rowCount(); ++l)
            precos[m->index(l, 2).data().toString().toStdString()] = {m->index(l, 4).data().toString().toStdString(),
                                                                      m->index(l, 5).data().toString().toStdString()};
        pesquisa->reject();
    };
    QTest::keyClicks(janela_->EditCodigo, "P");
    const std::map<std::string, std::pair<std::string, std::string>> esperados{
        {"PESQUISA ACUCAR", {"4,58", "0,00"}},
        {"PESQUISA CADERNO", {"1,00", "0,12"}},
        {"PESQUISA GASOLINA", {"5,799", "0,00"}},
    };
    EXPECT_EQ(precos, esperados);
}

TEST(FPrincipalVendaX11Test, ItemGravadoComoAJanelaMostrouNoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("FPrincipalVendaTest.ItemGravadoComoAJanelaDeQuantidadeMostrou");
    EXPECT_TRUE(r.passou) << r.saida;
}

// The taxes of each item row are its rates on the value charged: the demo's
// promotional item (8,00 instead of 10,00, ICMS 18 %) stores 1,44, the biscuit
// sold at 9,99 less its promotion discount of 10 % (1,00) 18 % of 8,99 (1,62,
// not 1,80), PIS and COFINS alike; the sale's tax totals add the rows, and the
// daily summary's ICMS line has what was charged as its base. The approximate
// taxes (4,2 % federal, 18 % state) are those of what is charged too; the
// biscuit's NCM has no rates.
TEST_F(FPrincipalVendaTest, ImpostosDoItemSobreOValorCobradoChegamAoResumo)
{
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    const int codigo = janela_->CodigoVendaAtual();
    for (const char* produto : {"2", "1", "3"})
        Digitar(produto);
    Tecla(Qt::Key_F5);
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    ASSERT_EQ(Venda(codigo).value("STATUS").toString(), QStringLiteral("S"));

    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    q.prepare(QStringLiteral("SELECT VLR_TOTAL, VLR_DESCONTO, VLR_ICMS, VPIS, VCOFINS, IN_VL_FEDERAL, "
                             "IN_VL_ESTADUAL FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM"));
    q.addBindValue(codigo);
    ASSERT_TRUE(q.exec());
    // The promotional item, the plain one and the one with a promotion
    // discount (whose VLR_TOTAL is the gross total, its discount beside it).
    const struct {
        const char *total, *desconto, *icms, *pis, *cofins, *federal, *estadual;
    } esperado[] = {{"8.00", "0", "1.44", "0.13", "0.61", "0.34", "1.44"},
                    {"10.00", "0", "1.80", "0.16", "0.76", "0.42", "1.80"},
                    {"9.99", "1.00", "1.62", "0.15", "0.68", "0", "0"}};
    const auto m = [](const QVariant& v) { return Money::FromDouble(v.toDouble()); };
    for (const auto& e : esperado) {
        SCOPED_TRACE(e.total);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(m(q.value("VLR_TOTAL")), Money::Parse(e.total));
        EXPECT_EQ(m(q.value("VLR_DESCONTO")), Money::Parse(e.desconto));
        EXPECT_EQ(m(q.value("VLR_ICMS")), Money::Parse(e.icms));
        EXPECT_EQ(m(q.value("VPIS")), Money::Parse(e.pis));
        EXPECT_EQ(m(q.value("VCOFINS")), Money::Parse(e.cofins));
        EXPECT_EQ(m(q.value("IN_VL_FEDERAL")), Money::Parse(e.federal));
        EXPECT_EQ(m(q.value("IN_VL_ESTADUAL")), Money::Parse(e.estadual));
    }
    const QSqlRecord venda = Venda(codigo);
    EXPECT_EQ(m(venda.value("TOTAL_NF")), Money::Parse("26.99"));
    EXPECT_EQ(m(venda.value("ICMS_VALOR")), Money::Parse("4.86"));
    EXPECT_EQ(m(venda.value("VPIS")), Money::Parse("0.44"));
    EXPECT_EQ(m(venda.value("VCOFINS")), Money::Parse("2.05"));

    const QDate dia = venda.value("EMISSAO").toDate();
    const QStringList resumo =
        TRelatorioGerencial(janela_->Contexto().ConexaoPrincipal(), janela_->Contexto().Configuracao, [] {
            return Agora();
        }).Linhas(QStringLiteral("RESUMO"), dia);
    // 18 % of the 26,99 charged: the rate's base is the sale's net total.
    const QString linha = QStringLiteral("18,00").leftJustified(30) +
                          QStringLiteral("4,86").rightJustified(10) + QString(9, ' ') +
                          QStringLiteral("26,99").rightJustified(12);
    EXPECT_TRUE(resumo.contains(linha)) << linha.toStdString() << "\n" << resumo.join('\n').toStdString();
    const QString total = QStringLiteral("TOTAL").leftJustified(30) +
                          QStringLiteral("4,86").rightJustified(10) + QString(9, ' ') +
                          QStringLiteral("26,99").rightJustified(12);
    EXPECT_TRUE(resumo.contains(total)) << resumo.join('\n').toStdString();
}

// Items entered add their rows to the grid one by one; the grid and its
// footer then read exactly as a grid filled afresh from the sale's rows.
TEST_F(FPrincipalVendaTest, GradeAcrescidaItemAItemIgualAGradeRelida)
{
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    const auto grade = [this] {
        std::vector<QString> textos;
        for (int linha = 0; linha < janela_->FModeloItens->rowCount(); ++linha)
            for (int coluna = 0; coluna < janela_->FModeloItens->columnCount(); ++coluna) {
                const QStandardItem* celula = janela_->FModeloItens->item(linha, coluna);
                textos.push_back(celula ? celula->text() + QString::number(celula->foreground().color().rgb())
                                        : QStringLiteral("-"));
            }
        textos.push_back(janela_->lblRodapeGrade->text());
        return textos;
    };
    for (const char* codigo : {"1", "3", "7894900011517", "1", "3"})
        Digitar(codigo);
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 5);
    const std::vector<QString> acrescida = grade();
    janela_->Venda().TabelaItemFecharAbrir();
    EXPECT_EQ(grade(), acrescida);
    Digitar("3");
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 6);
    EXPECT_EQ(janela_->FModeloItens->item(5, 0)->text(), QStringLiteral("0006"));
    const std::vector<QString> seis = grade();
    janela_->Venda().TabelaItemFecharAbrir();
    EXPECT_EQ(grade(), seis);
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
}

// The till opened through F10, then a sale.
TEST_F(FPrincipalVendaTest, AbreOCaixaPeloF10EVende)
{
    AbrirIniciada();
    Tecla(Qt::Key_F10);
    for (const Mensagem& m : mensagens_)
        ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
    EXPECT_EQ(janela_->Contexto().Configuracao.Operador, 1);
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    Digitar("4");
    respondedor_->dinheiro = QStringLiteral("4,59");
    Tecla(Qt::Key_F5);
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(fiscais_->cupons.size(), 1u);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
}

// F11 on an item of 5000,00: a discount typed as an amount is the amount
// given, to the cent (333,33 is 6,67 %, which applied would give 333,50); a
// percentage typed is applied as a percentage. Confirming the window again
// without typing keeps the item's discount; the sale is paid at the total.
// The item's approximate taxes (4,2 % federal, 18 % state) are those of the
// total paid.
TEST_F(FPrincipalVendaTest, DescontoDigitadoComoValorOuPercentual)
{
    const struct {
        const char* nome;
        bool valor; // typed in "Valor" (else in "Desconto %")
        const char* digitado;
        const char* outroCampo; // what the other field shows
        double vlrDesconto, desconto, totalNF;
        const char* caixaDesconto; // the screen's "Total Desconto"
        double federal, estadual;
    } casos[] = {
        {"Valor", true, "333,33", "6,67", 333.33, 6.67, 4666.67, "R$ 333,33", 196.00, 840.00},
        {"Percentual", false, "10", "500,00", 500.00, 10.0, 4500.00, "R$ 500,00", 189.00, 810.00},
    };
    env_->runSql(pdvtest::Database::Main, "UPDATE CAD_PRODUTOS SET PRC_VENDA = 5000 WHERE CODIGO = 1;");
    AbrirCaixa();
    AbrirIniciada();
    respondedor_->dinheiro = QStringLiteral("5000,00");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Tecla(Qt::Key_F3);
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        Digitar("1");
        ASSERT_EQ(janela_->FModeloItens->rowCount(), 1);

        QString outroCampo;
        bool digitar = true;
        respondedor_->outraJanela = [&](QWidget* modal) {
            auto* janela = qobject_cast<TFrmDescontoVenda*>(modal);
            if (!janela)
                return;
            if (digitar) {
                TEditDesconto* campo = caso.valor ? janela->EditDescontoValor : janela->EditDesconto;
                QTest::keyClicks(campo, QString::fromLatin1(caso.digitado));
                outroCampo = (caso.valor ? janela->EditDesconto : janela->EditDescontoValor)->text();
            }
            QTest::keyClick(janela, Qt::Key_F5);
        };
        Tecla(Qt::Key_F11);
        EXPECT_EQ(outroCampo.toStdString(), caso.outroCampo);
        EXPECT_EQ(janela_->lbltotaldesconto->text().toStdString(), caso.caixaDesconto);
        digitar = false; // F11 again, F5 on the proposed percentage
        Tecla(Qt::Key_F11);

        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT VLR_DESCONTO, DESCONTO, VLR_TOTAL, IN_VL_FEDERAL, "
                                          "IN_VL_ESTADUAL FROM VENDAS_ITENS WHERE CODIGO=%1")
                               .arg(codigo)) &&
                    q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), caso.vlrDesconto);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), caso.desconto);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), caso.totalNF);
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), caso.federal);
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), caso.estadual);

        Tecla(Qt::Key_F5);
        for (const Mensagem& m : mensagens_)
            ADD_FAILURE() << m.titulo.toStdString() << ": " << m.texto.toStdString();
        ASSERT_FALSE(janela_->Venda().VendaIniciada());
        const QSqlRecord r = Venda(codigo);
        EXPECT_DOUBLE_EQ(r.value("VLR_DESCONTO").toDouble(), caso.vlrDesconto);
        EXPECT_DOUBLE_EQ(r.value("TOTAL_NF").toDouble(), caso.totalNF);
        EXPECT_DOUBLE_EQ(r.value("VALORRECEBIDO").toDouble() - r.value("TROCO").toDouble(), caso.totalNF);
    }
}

// Ctrl+N and Ctrl+X store the emission form and swap the hint colours, even
// with text in the code field (where Ctrl+X would otherwise cut it).
TEST_F(FPrincipalVendaTest, CtrlNECtrlXGravamAFormaDeEmissao)
{
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    QTest::keyClicks(janela_->EditCodigo, "12");
    const struct {
        const char* nome;
        Qt::Key tecla;
        const char* forma;
        QColor label1;
        QColor label2;
    } casos[] = {{"Contingencia", Qt::Key_X, "2", Qt::yellow, Qt::white},
                 {"Normal", Qt::Key_N, "1", Qt::white, Qt::yellow}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Tecla(caso.tecla, Qt::ControlModifier);
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT NFE_FORMAEMISSAO FROM CONFIGURACAO")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(caso.forma));
        EXPECT_EQ(janela_->Label1->palette().color(QPalette::WindowText), caso.label1);
        EXPECT_EQ(janela_->Label2->palette().color(QPalette::WindowText), caso.label2);
        EXPECT_EQ(janela_->EditCodigo->text(), QStringLiteral("12"));
    }
}

// A scanner typing while the quantity window of the previous item is open:
// its keys wait and are read after that item, never inside it.
TEST_F(FPrincipalVendaTest, TeclasDuranteUmaAcaoEsperamNaFila)
{
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    respondedor_->aoAbrirQuantidade = [this] {
        EXPECT_TRUE(janela_->Ocupado());
        for (const char* t : {"4", "\r"}) {
            const int tecla = t[0] == '\r' ? Qt::Key_Return : Qt::Key_4;
            QCoreApplication::postEvent(
                janela_->EditCodigo,
                new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, QString::fromLatin1(t)));
        }
        QCoreApplication::processEvents();
        // Held back: the field is untouched while the first item is read.
        EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());
    };
    Digitar("1");
    QTRY_COMPARE(janela_->FModeloItens->rowCount(), 2);
    EXPECT_EQ(janela_->FModeloItens->item(0, 3)->text(), QStringLiteral("ARROZ TIPO 1 5KG"));
    EXPECT_EQ(janela_->FModeloItens->item(1, 3)->text(), QStringLiteral("AÇÚCAR CRISTAL 1KG"));
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 14,59"));
}

TEST_F(FPrincipalVendaTest, TeclasQueAbremEncerramERecusamAVenda)
{
    // Till closed: F3 refuses and creates nothing.
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].texto,
              QStringLiteral("Caixa está fechado: Abra o Caixa  (F10 - Funções Diversas)"));
    EXPECT_EQ(ContarVendas(), 0);
    // Space without items does nothing.
    Tecla(Qt::Key_Space);
    EXPECT_EQ(mensagens_.size(), 1u);

    janela_.reset();
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    const int codigo = janela_->CodigoVendaAtual();
    Digitar("1");

    // Typing "A" opens the product search with "A"; digits never do.
    QTest::keyClicks(janela_->EditCodigo, "12");
    EXPECT_TRUE(pesquisas_.empty());
    QTest::keyClick(janela_->EditCodigo, Qt::Key_Delete);
    EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());
    QTest::keyClicks(janela_->EditCodigo, "a");
    EXPECT_EQ(pesquisas_, std::vector<QString>{QStringLiteral("A")});

    // F10 is refused during a sale; Alt+F4 and F4 with Alt held do nothing.
    Tecla(Qt::Key_F10);
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_EQ(mensagens_.back().titulo, QStringLiteral("Venda Pendente"));
    Tecla(Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(janela_->isVisible());
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 1);

    // Ctrl+F6 takes the sale off the screen; its row stays open and comes back at F3.
    Tecla(Qt::Key_F6, Qt::ControlModifier);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
    EXPECT_EQ(Venda(codigo).value("STATUS").toString(), QStringLiteral("ABERTO"));
    mensagens_.clear();
    Tecla(Qt::Key_F3);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].texto, QStringLiteral("Há uma venda pendente... Deseja restaurar?"));
    EXPECT_EQ(janela_->CodigoVendaAtual(), codigo);
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 1);
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 10,00"));

    // F6 confirmed deletes it.
    Tecla(Qt::Key_F6);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
    EXPECT_TRUE(Venda(codigo).isEmpty());
    EXPECT_EQ(ContarVendas(), 0);
}

// The program ended with a sale holding an NFC-e: the next start tells of it
// before anything else, and F3 names the document in a "Sim"/"Não" question.
TEST_F(FPrincipalVendaTest, VendaComNFCeAvisadaNoInicioEPerguntadaComSimNao)
{
    AbrirCaixa();
    AbrirIniciada();
    Tecla(Qt::Key_F3);
    const int codigo = janela_->CodigoVendaAtual();
    Digitar("1");
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    q.prepare(
        QStringLiteral("UPDATE VENDAS SET NOTAFISCAL=5, NFE_TRANSMITIDO='OFFLINE', "
                       "NFE_CHAVEACESSO='35240312345678000195650010000000051000000051', "
                       "NFE_ARQUIVO='35240312345678000195650010000000051000000051-nfe.xml' WHERE CODIGO=?"));
    q.addBindValue(codigo);
    ASSERT_TRUE(q.exec());
    q.finish();
    janela_.reset();

    mensagens_.clear();
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    const QString documento = QStringLiteral("a NFC-e nº 5 (enviada à SEFAZ, sem resposta)");
    ASSERT_EQ(mensagens_.size(), 1u) << janelateste::Juntar(mensagens_);
    EXPECT_EQ(mensagens_[0].titulo, QStringLiteral("Venda Pendente"));
    EXPECT_EQ(mensagens_[0].texto,
              QStringLiteral("Há uma venda pendente com %1.\nPressione F3 para restaurá-la e "
                             "F5 para concluí-la.")
                  .arg(documento));
    // Over the main window, once it is on screen.
    EXPECT_TRUE(mensagens_[0].sobreAJanela);

    struct {
        QString texto, ok, cancelar;
        bool focoNoOk = false;
    } pergunta;
    // The restore question is the first; the message that this (non-fiscal)
    // terminal cannot finish the NFC-e follows it.
    DefinirRespostaPergunta([&pergunta](TFrmPergunta& janela) {
        if (pergunta.texto.isEmpty())
            pergunta = {janela.lblMensagem->text(), janela.btnOk->text(), janela.btnCancelar->text(),
                        janela.focusWidget() == janela.btnOk};
        QTest::keyClick(&janela, Qt::Key_Return);
    });
    Tecla(Qt::Key_F3);
    EXPECT_EQ(pergunta.texto,
              QStringLiteral("Há uma venda pendente com %1. Deseja restaurar?").arg(documento));
    EXPECT_EQ(pergunta.ok, QStringLiteral("Sim"));
    EXPECT_EQ(pergunta.cancelar, QStringLiteral("Não"));
    EXPECT_TRUE(pergunta.focoNoOk) << "Enter restores";
    EXPECT_EQ(janela_->CodigoVendaAtual(), codigo);
    EXPECT_EQ(janela_->FModeloItens->rowCount(), 1);
}

} // namespace
