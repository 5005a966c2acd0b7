/*
 * Checks the database side of paying a sale: reading the open sale, clearing its payments, finding
 * entries already recorded with their client, and passing notices on to the main window. Each test
 * starts from one open sale whose payment columns all hold a value. Results are read back from the
 * tables, except for the notices, which arrive through callbacks the test assigns.
 */
#include "VendaPagamentoBanco.h"

#include <gtest/gtest.h>

#include <QSqlRecord>

#include "BancoVendaFixture.h"
#include "FinanceiroVenda.h"

namespace
{

constexpr int kVenda = 9401;

class VendaPagamentoBancoTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        // No payment column is zero, so a column that clearing forgets will show up. The payment
        // forms add up to the total: 10 + 20 + 20 + 10 + 10 + 15 + 15 = 100.
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"EMPRESA", 1},
                           {"TERMINAL", 7},
                           {"OPERADOR", 3},
                           {"STATUS", "ABERTO"},
                           {"TOTAL_NF", 100.0},
                           {"VALORRECEBIDO", 100.0},
                           {"VALORDINHEIRO", 10.0},
                           {"TROCO", 1.0},
                           {"VALORCARTAODEBITO", 20.0},
                           {"VALORCARTAOCREDITO", 20.0},
                           {"VALORCHEQUE", 10.0},
                           {"VALORCHEQUEPRE", 10.0},
                           {"VALORCREDIARIO", 15.0},
                           {"VALORPARCELADO", 15.0}});
        banco = std::make_unique<TVendaPagamentoBanco>(principal, terminal, 1);
    }

    std::unique_ptr<TVendaPagamentoBanco> banco;
};

TEST_F(VendaPagamentoBancoTest, VendaAbertaELimparPagamentos)
{
    const TVendaAberta venda = banco->VendaAberta(kVenda);
    EXPECT_EQ(venda.Codigo, kVenda);
    EXPECT_EQ(venda.Terminal, 7);
    EXPECT_EQ(venda.Operador, 3);
    // A sale that does not exist comes back with code 0 rather than as an error.
    EXPECT_EQ(banco->VendaAberta(1).Codigo, 0);

    TFinanceiroVenda(principal, 1)
        .InserirContaReceber(kVenda, 0, 0, 7, 3, QDate(2024, 5, 6), M("10"), "A VISTA", "PDV", "DINHEIRO",
                             "S", 0);
    Inserir("FICHARIO", {{"EMPRESA", 1}, {"IDVENDA", kVenda}, {"CLIENTE", 2}});
    Inserir("CREDIARIO", {{"EMPRESA", 1}, {"IDVENDA", kVenda}, {"CLIENTE", 2}});
    // A row of the neighbouring sale, which must survive: the clearing has to filter by sale.
    Inserir("CREDIARIO", {{"EMPRESA", 1}, {"IDVENDA", kVenda + 1}, {"CLIENTE", 2}});
    banco->LimparPagamentosVenda(kVenda);
    for (const char* tabela : {"FIN_CTARECEBER", "FICHARIO", "CREDIARIO"})
        EXPECT_EQ(Valor(QString("SELECT COUNT(*) FROM %1 WHERE IDVENDA=?").arg(tabela), {kVenda}).toInt(), 0)
            << tabela;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=?", {kVenda + 1}).toInt(), 1);
    const QSqlRecord r = Linha("SELECT * FROM VENDAS WHERE CODIGO=?", {kVenda});
    for (const char* coluna :
         {"VALORRECEBIDO", "VALORDINHEIRO", "TROCO", "VALORCARTAODEBITO", "VALORCARTAOCREDITO", "VALORCHEQUE",
          "VALORCHEQUEPRE", "VALORCREDIARIO", "VALORPARCELADO"})
        EXPECT_EQ(r.value(coluna).toDouble(), 0.0) << coluna;
    // The total belongs to the sale and not to its payments, so it stays at 100.
    EXPECT_EQ(r.value("TOTAL_NF").toDouble(), 100.0);
}

TEST_F(VendaPagamentoBancoTest, LancamentosExistentesComOCliente)
{
    EXPECT_FALSE(banco->DebitosDaVenda(kVenda));
    EXPECT_FALSE(banco->ParcelasDaVenda(kVenda));

    Inserir("FICHARIO", {{"EMPRESA", 1}, {"IDVENDA", kVenda}, {"CLIENTE", 2}});
    // A different client from the FICHARIO row, so that mixing up the two searches would return
    // the wrong name.
    Inserir("CREDIARIO", {{"EMPRESA", 1}, {"IDVENDA", kVenda}, {"CLIENTE", 3}});
    const auto debitos = banco->DebitosDaVenda(kVenda);
    ASSERT_TRUE(debitos);
    EXPECT_EQ(debitos->Cliente, 2);
    EXPECT_EQ(debitos->NomeCliente, "MARIA TESTE");
    const auto parcelas = banco->ParcelasDaVenda(kVenda);
    ASSERT_TRUE(parcelas);
    EXPECT_EQ(parcelas->Cliente, 3);
    EXPECT_EQ(parcelas->NomeCliente, QString("COMÉRCIO EXEMPLO LTDA"));
    EXPECT_FALSE(banco->DebitosDaVenda(kVenda + 1));
}

TEST_F(VendaPagamentoBancoTest, AvisaAJanelaPrincipal)
{
    ExecTerminal("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=41");
    QString rotulo;
    int reaberturas = 0;
    std::vector<bool> cpf;
    // The callbacks capture local variables by reference, so they may only be called while this
    // test body runs.
    banco->OnUltimaVendaNFCe = [&](const QString& texto) { rotulo = texto; };
    banco->OnReabrirVenda = [&] { ++reaberturas; };
    banco->OnInformouCpf = [&](bool informou) { cpf.push_back(informou); };
    banco->MostrarUltimaVendaNFCe();
    banco->ReabrirVenda();
    banco->DefinirInformouCpf(false);
    EXPECT_EQ(rotulo, QString("Última Venda NFCe: 41"));
    EXPECT_EQ(reaberturas, 1);
    // The braces make a list with the single value false: one call, with the argument passed on
    // unchanged.
    EXPECT_EQ(cpf, std::vector<bool>{false});
}

} // namespace
