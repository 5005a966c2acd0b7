// The store-credit and instalment windows opened from the payment window by
// its keys, on a sale of the embedded database.

#include "FCrediario.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "BancoVendaFixture.h"
#include "FPagamento.h"
#include "FParcelamento.h"
#include "FPergunta.h"
#include "FPesquisaClientes.h"
#include "JanelaTeste.h"
#include "VendaPagamentoBanco.h"

namespace
{

constexpr int kVenda = 9621;

class FCrediarioTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        BancoVendaFixture::SetUp();
        DefinirRespostaPergunta([this](TFrmPergunta& janela) {
            mensagens.push_back(janela.lblMensagem->text());
            janela.btnOk->click();
        });
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"EMPRESA", 1},
                           {"TERMINAL", 1},
                           {"OPERADOR", 1},
                           {"STATUS", "ABERTO"},
                           {"EMISSAO", QDate(2024, 3, 5)},
                           {"VALORPARCELADO", 0.0},
                           {"TOTAL_NF", 100.0}});
        for (int item = 1; item <= 2; ++item)
            Inserir("VENDAS_ITENS", {{"CODIGO", kVenda},
                                     {"ITEM", item},
                                     {"EMPRESA", 1},
                                     {"IDPRODUTO", item},
                                     {"QUANTIDADE", 1.0},
                                     {"VLR_UNIT", 50.0}});
        banco = std::make_unique<TVendaPagamentoBanco>(principal, terminal, 1);
        banco->OnClienteCrediario = [this](const TClienteCrediario& c) { clientes.push_back(c); };
        janela = std::make_unique<TFrmPagamento>(*banco, cartoes, principal);
        janela->FAbrirCrediario = [this](TPagamentoVenda& p, QWidget* pai) {
            return TFrmCrediario::Executar(
                p, principal, false, [] { return QDate(2024, 8, 31); }, pai);
        };
        janela->FAbrirParcelamento = [this](TPagamentoVenda& p, QWidget* pai) {
            return TFrmParcelamento::Executar(p, {principal, terminal, 1, 2, false}, pai);
        };
        janela->Pagamento.FIDVenda = kVenda;
        janela->Pagamento.FValorVenda = M("100");
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }

    void TearDown() override
    {
        janela.reset();
        banco.reset();
        DefinirRespostaPergunta({});
        BancoVendaFixture::TearDown();
    }

    int Contar(const char* tabela)
    {
        return Valor(QString("SELECT COUNT(*) FROM %1 WHERE IDVENDA=?").arg(tabela), {kVenda}).toInt();
    }

    TCartoesVenda cartoes;
    std::unique_ptr<TVendaPagamentoBanco> banco;
    std::unique_ptr<TFrmPagamento> janela;
    std::vector<QString> mensagens;
    std::vector<TClienteCrediario> clientes;
};

TEST_F(FCrediarioTest, LetraAbreAPesquisaEEscDesfazOCrediario)
{
    QString busca;
    janelateste::QuandoAbrir<TFrmCrediario>([&](TFrmCrediario* crediario) {
        ASSERT_TRUE(crediario);
        EXPECT_EQ(janela->Pagamento.FCrediario, M("100"));
        crediario->OnPesquisa = [&](TFrmPesquisaClientes& pesquisa) {
            janelateste::QuandoAbrir<TFrmPesquisaClientes>([&](TFrmPesquisaClientes* aberta) {
                ASSERT_EQ(aberta, &pesquisa);
                busca = aberta->edtbusca->text();
                QTest::keyClicks(aberta->edtbusca, "ARIA");
                EXPECT_EQ(aberta->edtbusca->text(), "MARIA");
                QTest::keyClick(aberta->edtbusca, Qt::Key_Return);
                EXPECT_EQ(aberta->FModelo->rowCount(), 1);
                QTest::keyClick(aberta->grdClientes, Qt::Key_Return);
                aberta->reject(); // a no-op once a client was taken
            });
        };
        QTest::keyClick(crediario->EdtCodCli, Qt::Key_M, Qt::ShiftModifier);
        EXPECT_EQ(crediario->EdtCodCli->text(), "2");
        EXPECT_EQ(crediario->lblcliente->text(), "MARIA TESTE");
        EXPECT_EQ(crediario->lblcpf->text(), "CPF/CNPJ: 111.444.777-35");
        EXPECT_EQ(crediario->Cliente.mcliente_id, 2);
        EXPECT_EQ(crediario->focusWidget(), crediario->edtcomprador);
        QTest::keyClick(crediario, Qt::Key_Escape);
    });
    QTest::keyClick(janela.get(), Qt::Key_F5);

    EXPECT_EQ(busca, "M");
    EXPECT_EQ(janela->Pagamento.FCrediario, Money());
    EXPECT_EQ(janela->Pagamento.mReceber, M("100"));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(clientes.empty());
    EXPECT_EQ(Contar("FICHARIO"), 0);
}

TEST_F(FCrediarioTest, CodigoDesconhecidoEDepoisConfirmacaoPeloTeclado)
{
    janelateste::QuandoAbrir<TFrmCrediario>([&](TFrmCrediario* crediario) {
        ASSERT_TRUE(crediario);
        QTest::keyClicks(crediario->EdtCodCli, "77");
        QTest::keyClick(crediario->EdtCodCli, Qt::Key_Return);
        EXPECT_EQ(mensagens, std::vector<QString>{"Cliente não Cadastrado"});
        EXPECT_EQ(crediario->focusWidget(), crediario->EdtCodCli);
        crediario->EdtCodCli->clear();
        QTest::keyClicks(crediario->EdtCodCli, "4");
        QTest::keyClick(crediario->EdtCodCli, Qt::Key_Return);
        QTest::keyClicks(crediario->edtcomprador, "ana");
        QTest::keyClick(crediario->edtcomprador, Qt::Key_Return);
        EXPECT_EQ(crediario->datac->date(), QDate(2024, 8, 31));
        QTest::keyClick(crediario->datac, Qt::Key_Return);
    });
    QTest::keyClick(janela.get(), Qt::Key_F5);

    EXPECT_EQ(janela->result(), QDialog::Accepted);
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(janela->Pagamento.FCrediario, M("100"));
    EXPECT_EQ(Contar("FICHARIO"), 2);
    const QSqlRecord r = Linha("SELECT * FROM FICHARIO WHERE IDVENDA=? AND ITEM_VENDA_ID=2", {kVenda});
    EXPECT_EQ(r.value("CLIENTE").toInt(), 4);
    EXPECT_EQ(r.value("FICHARIO_COMPRADOR").toString(), "ANA");
    EXPECT_EQ(r.value("FICHARIO_VENCIMENTO").toDate(), QDate(2024, 10, 2));
    ASSERT_EQ(clientes.size(), 1u);
    EXPECT_EQ(clientes[0].mcpf, "52998224725");
    EXPECT_EQ(clientes[0].mcep, 30110000);
}

TEST_F(FCrediarioTest, EscNoParcelamentoApagaAsParcelasEDesfazAReserva)
{
    janelateste::QuandoAbrir<TFrmParcelamento>([&](TFrmParcelamento* parcelamento) {
        ASSERT_TRUE(parcelamento);
        EXPECT_EQ(parcelamento->windowTitle(), "Gerar Parcelas (R$ 100,00)");
        QTest::keyClicks(parcelamento->edtcodcli, "3");
        QTest::keyClick(parcelamento->edtcodcli, Qt::Key_Return);
        EXPECT_EQ(parcelamento->lblcliente->text(), QString("COMÉRCIO EXEMPLO LTDA"));
        QTest::keyClick(parcelamento->EdtComprador, Qt::Key_Return);
        QTest::keyClicks(parcelamento->edtquantidadeparcela, "7");
        QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Tab);
        EXPECT_EQ(mensagens, std::vector<QString>{"O Número Máximo de Parcelas aceitas é de :6"});
        EXPECT_EQ(Contar("CREDIARIO"), 0);
        parcelamento->edtquantidadeparcela->clear();
        QTest::keyClicks(parcelamento->edtquantidadeparcela, "3");
        QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
        EXPECT_EQ(parcelamento->FModelo->rowCount(), 3);
        EXPECT_EQ(parcelamento->FModelo->item(2, 2)->text(), "33,34");
        EXPECT_EQ(Contar("CREDIARIO"), 3);
        QTest::keyClick(parcelamento, Qt::Key_Escape);
    });
    QTest::keyClick(janela.get(), Qt::Key_F4);

    EXPECT_EQ(Contar("CREDIARIO"), 0);
    EXPECT_EQ(janela->Pagamento.FParcelas, Money());
    EXPECT_EQ(Valor("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=?", {kVenda}).toDouble(), 0.0);
    EXPECT_TRUE(clientes.empty());
    EXPECT_TRUE(janela->isVisible());
}

// A second number refused (above the maximum, or an instalment under the minimum) keeps the
// list generated before: the field shows that list's count, and it is what "&Confirmar" confirms.
TEST_F(FCrediarioTest, QuantidadeRecusadaMostraAQuantidadeDaListaMantida)
{
    Exec("UPDATE PARAMETROSCR SET NUMERO_MAXPARCELAS=6, VALOR_MIN_PARCELA=30");
    janelateste::QuandoAbrir<TFrmParcelamento>([&](TFrmParcelamento* parcelamento) {
        ASSERT_TRUE(parcelamento);
        // The window's check of the sale's instalments, queued when it opened, runs first.
        QCoreApplication::processEvents();
        QTest::keyClicks(parcelamento->edtcodcli, "3");
        QTest::keyClick(parcelamento->edtcodcli, Qt::Key_Return);
        QTest::keyClick(parcelamento->EdtComprador, Qt::Key_Return);
        QTest::keyClicks(parcelamento->edtquantidadeparcela, "3");
        QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
        ASSERT_EQ(parcelamento->FModelo->rowCount(), 3);
        for (const char* recusada : {"7", "4"}) { // 7 above 6; 4 of 25,00 under 30,00
            SCOPED_TRACE(recusada);
            mensagens.clear();
            parcelamento->edtquantidadeparcela->setFocus();
            parcelamento->edtquantidadeparcela->selectAll();
            QTest::keyClicks(parcelamento->edtquantidadeparcela, recusada);
            QTest::keyClick(parcelamento->edtquantidadeparcela, Qt::Key_Return);
            EXPECT_EQ(mensagens.size(), 1u);
            EXPECT_EQ(parcelamento->edtquantidadeparcela->text(), "3");
            EXPECT_EQ(parcelamento->FModelo->rowCount(), 3);
        }
        parcelamento->btnConfirmar->click();
    });
    QTest::keyClick(janela.get(), Qt::Key_F4);

    EXPECT_EQ(Contar("CREDIARIO"), 3);
    EXPECT_EQ(Valor("SELECT VALORPARCELADO FROM VENDAS WHERE CODIGO=?", {kVenda}).toDouble(), 100.0);
}

} // namespace
