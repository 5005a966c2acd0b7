#include "Crediario.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "BancoVendaFixture.h"
#include "VendaPagamentoBanco.h"

namespace
{

constexpr int kVenda = 9601;

TEST(CrediarioRegras, RemoveDeixaSoOsCaracteresSemBrancoNaFrente)
{
    EXPECT_EQ(crediario::Remove("529.982.247-25"), "52998224725");
    EXPECT_EQ(crediario::Remove("11.222.333/0001-81"), "11222333000181");
    EXPECT_EQ(crediario::Remove("(11)3333-4444"), "(11)33334444");
    EXPECT_EQ(crediario::Remove(""), "");
}

TEST(CrediarioRegras, VencimentoUmMesDepoisDoProximoDiaUtil)
{
    struct Caso {
        QDate hoje;
        QDate vencimento;
    };
    const Caso casos[] = {
        {QDate(2024, 5, 31), QDate(2024, 6, 30)}, // Friday, month end clamped
        {QDate(2024, 8, 31), QDate(2024, 10, 2)}, // Saturday: Monday 2 September
        {QDate(2024, 9, 1), QDate(2024, 10, 2)},  // Sunday
        {QDate(2025, 1, 31), QDate(2025, 2, 28)}, // 31 January (a Friday)
        {QDate(2024, 1, 31), QDate(2024, 2, 29)}, // 31 January of a leap year
    };
    for (const Caso& c : casos)
        EXPECT_EQ(crediario::Vencimento(c.hoje), c.vencimento) << c.hoje.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(crediario::ProximoDiaUtil(QDate(2024, 8, 31)), QDate(2024, 9, 2));
}

class CrediarioTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"EMPRESA", 1},
                           {"TERMINAL", 1},
                           {"OPERADOR", 1},
                           {"STATUS", "ABERTO"},
                           {"NOTAFISCAL", 0},
                           {"TOTAL_NF", 31.5}});
        // Three items sold and one cancelled.
        const struct {
            int item, produto;
            double quantidade, unitario;
            const char* status;
        } itens[] = {{1, 1, 2, 10.0, ""}, {2, 3, 1, 4.5, ""}, {3, 4, 1, 99.0, "C"}, {4, 2, 0.5, 14.0, ""}};
        for (const auto& i : itens)
            Inserir("VENDAS_ITENS", {{"CODIGO", kVenda},
                                     {"ITEM", i.item},
                                     {"EMPRESA", 1},
                                     {"IDPRODUTO", i.produto},
                                     {"QUANTIDADE", i.quantidade},
                                     {"VLR_UNIT", i.unitario},
                                     {"STATUS", i.status}});
    }

    crediario::TDadosCrediario Dados(bool fiscal = false)
    {
        crediario::TDadosCrediario d;
        d.IDVenda = kVenda;
        d.Cliente = *crediario::ClientePorCodigo(principal, "2");
        d.Comprador = "JOAO";
        d.DataCompra = QDate(2024, 8, 31);
        d.Vencimento = QDate(2024, 10, 2);
        d.TerminalFiscal = fiscal;
        return d;
    }
    int Debitos() { return Valor("SELECT COUNT(*) FROM FICHARIO WHERE IDVENDA=?", {kVenda}).toInt(); }
};

TEST_F(CrediarioTest, ClientePeloCodigoComOsCamposLimpos)
{
    EXPECT_FALSE(crediario::ClientePorCodigo(principal, "12A"));
    EXPECT_FALSE(crediario::ClientePorCodigo(principal, ""));
    EXPECT_FALSE(crediario::ClientePorCodigo(principal, "777"));
    const auto c = crediario::ClientePorCodigo(principal, " 2 ");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mcliente_id, 2);
    EXPECT_EQ(c->mnomecliente, "MARIA TESTE");
    EXPECT_EQ(c->cpf_cnpj, "111.444.777-35");
    EXPECT_EQ(c->mcpf, "11144477735");
    EXPECT_EQ(c->fone, "(11)33334444");
    EXPECT_EQ(c->mcep, 1310100);
    EXPECT_EQ(c->mcomplemento, "APTO 12");
    EXPECT_EQ(c->midcidade, 3550308);
    EXPECT_EQ(c->muf, "SP");
    EXPECT_EQ(c->midpais, 1058);
    EXPECT_EQ(c->mpais, "BRASIL");
}

TEST_F(CrediarioTest, PesquisasDeClientes)
{
    auto codigos = [](const std::vector<QSqlRecord>& linhas) {
        std::vector<int> c;
        for (const QSqlRecord& r : linhas)
            c.push_back(r.value("CODIGO").toInt());
        return c;
    };
    using crediario::TFiltroCliente;
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, "MARIA")), std::vector<int>{2});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, "52998224725")), std::vector<int>{4});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, "RUA DAS")), std::vector<int>{3});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::Estado, "RJ")),
              std::vector<int>{3});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::Bairro, "JARD")),
              std::vector<int>{4});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::CPF, "111.444.777-35")),
              std::vector<int>{2});
    EXPECT_EQ(codigos(crediario::PesquisarClientes(principal, TFiltroCliente::Nenhum, "X")),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(crediario::PesquisarClientes(principal, TFiltroCliente::Nome, "ZZZ").empty());
}

TEST_F(CrediarioTest, UmDebitoPorItemVendidoEAVendaCarimbada)
{
    crediario::Confirmar(principal, Dados());
    QSqlQuery q(principal);
    ASSERT_TRUE(
        q.exec(QString("SELECT * FROM FICHARIO WHERE IDVENDA=%1 ORDER BY ITEM_VENDA_ID").arg(kVenda)));
    const struct {
        int item, produto;
        double quantidade, valor;
    } esperados[] = {{1, 1, 2, 10.0}, {2, 3, 1, 4.5}, {4, 2, 0.5, 14.0}};
    for (const auto& e : esperados) {
        ASSERT_TRUE(q.next()) << e.item;
        EXPECT_EQ(q.value("ITEM_VENDA_ID").toInt(), e.item);
        EXPECT_EQ(q.value("EMPRESA").toInt(), 1);
        EXPECT_EQ(q.value("CLIENTE").toInt(), 2);
        EXPECT_EQ(q.value("IDPRODUTO").toInt(), e.produto);
        EXPECT_DOUBLE_EQ(q.value("FICHARIO_QUANTIDADE").toDouble(), e.quantidade);
        EXPECT_DOUBLE_EQ(q.value("FICHARIO_VALOR").toDouble(), e.valor);
        EXPECT_EQ(q.value("FICHARIO_COMPRADOR").toString(), "JOAO");
        EXPECT_EQ(q.value("FICHARIO_DATACOMPRA").toDate(), QDate(2024, 8, 31));
        EXPECT_EQ(q.value("FICHARIO_VENCIMENTO").toDate(), QDate(2024, 10, 2));
        EXPECT_EQ(q.value("FICHARIO_SITUACAO").toString(), "A");
    }
    EXPECT_FALSE(q.next());

    const QSqlRecord v = Linha("SELECT * FROM VENDAS WHERE CODIGO=?", {kVenda});
    EXPECT_EQ(v.value("FORMAPAGTO").toInt(), 3);
    EXPECT_EQ(v.value("CLIENTE").toInt(), 2);
    EXPECT_EQ(v.value("CLIENTECPFCNPJ").toString(), "11144477735");
    EXPECT_EQ(v.value("NOTAFISCAL").toInt(), kVenda);
    EXPECT_DOUBLE_EQ(v.value("VALORCREDIARIO").toDouble(), 31.5);

    // A second confirmation never debits the client twice.
    EXPECT_THROW(crediario::Confirmar(principal, Dados()), std::runtime_error);
    EXPECT_EQ(Debitos(), 3);

    // F11 of the payment window takes the debits with the payment.
    TVendaPagamentoBanco(principal, terminal, 1).LimparPagamentosVenda(kVenda);
    EXPECT_EQ(Debitos(), 0);
}

TEST_F(CrediarioTest, TerminalFiscalNaoEscreveONumeroDoDocumento)
{
    crediario::Confirmar(principal, Dados(true));
    EXPECT_EQ(Linha("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=?", {kVenda}).value(0).toInt(), 0);
    EXPECT_EQ(Debitos(), 3);
}

TEST_F(CrediarioTest, FalhaNoSegundoItemNaoDeixaNada)
{
    Exec("CREATE EXCEPTION E_TESTE_DEBITO 'debito recusado'");
    Exec("CREATE TRIGGER FICHARIO_TESTE FOR FICHARIO BEFORE INSERT AS BEGIN "
         "IF (NEW.ITEM_VENDA_ID = 2) THEN EXCEPTION E_TESTE_DEBITO; END");
    EXPECT_ANY_THROW(crediario::Confirmar(principal, Dados()));
    EXPECT_EQ(Debitos(), 0);
    const QSqlRecord v = Linha("SELECT * FROM VENDAS WHERE CODIGO=?", {kVenda});
    EXPECT_EQ(v.value("STATUS").toString(), "ABERTO");
    EXPECT_TRUE(v.value("FORMAPAGTO").isNull());
    EXPECT_TRUE(v.value("CLIENTE").isNull());
    EXPECT_EQ(v.value("NOTAFISCAL").toInt(), 0);
}

} // namespace
