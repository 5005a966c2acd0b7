#include "Parcelamento.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>

#include "BancoVendaFixture.h"

namespace
{

constexpr int kVenda = 9611;

TEST(geraparcelas, DivisaoPelaNBR5891ComORestoNaUltima)
{
    struct Caso {
        const char* valor;
        int quantidade;
        const char* acrescimo;
        const char* desconto;
        std::vector<const char*> parcelas;
    };
    const Caso casos[] = {
        {"100", 3, "0", "0", {"33.33", "33.33", "33.34"}},
        {"100", 2, "10", "0", {"55", "55"}},
        {"100.05", 2, "0", "0", {"50.02", "50.03"}},        // 50,025: the tie goes to the even cent
        {"200", 3, "0", "0", {"66.67", "66.67", "66.66"}},  // negative remainder
        {"100", 3, "10", "5", {"34.83", "34.83", "34.84"}}, // 110,00 then 104,50
        {"100", 1, "0", "0", {"100"}},
    };
    for (const Caso& c : casos) {
        TParametrosCR p;
        p.NUMERO_MAXPARCELAS = 6;
        p.ACRESCIMO_PARCELA = M(c.acrescimo);
        p.DESCONTO_ANTECIPACAO = M(c.desconto);
        const TPlanoParcelas plano = geraparcelas(M(c.valor), c.quantidade, p);
        std::vector<Money> esperadas;
        for (const char* v : c.parcelas)
            esperadas.push_back(M(v));
        EXPECT_EQ(plano.Valores, esperadas) << c.valor << " / " << c.quantidade;
    }
}

TEST(geraparcelas, RecusasComAsMensagens)
{
    TParametrosCR p;
    p.NUMERO_MAXPARCELAS = 6;
    p.VALOR_MIN_PARCELA = M("30");
    auto recusa = [&](const char* valor, int quantidade) -> ERecusaParcelamento {
        try {
            geraparcelas(M(valor), quantidade, p);
        } catch (const ERecusaParcelamento& e) {
            return e;
        }
        ADD_FAILURE() << "aceito: " << valor << " / " << quantidade;
        return ERecusaParcelamento({}, {}, false);
    };
    const ERecusaParcelamento minimo = recusa("100", 4);
    EXPECT_EQ(minimo.Texto, "Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima "
                            "exigida...: R$ 30,00\r\nParcela do cliente.......: R$ 25,00");
    EXPECT_EQ(minimo.Titulo, "Contas a Receber");
    EXPECT_TRUE(minimo.Enfatizada);
    EXPECT_EQ(recusa("1000", 7).Texto, "O Número Máximo de Parcelas aceitas é de :6");
    EXPECT_FALSE(recusa("1000", 7).Enfatizada);
    EXPECT_TRUE(recusa("100", 0).Texto.startsWith(" Quantidades de parcelas abaixo de 1."));
    EXPECT_EQ(geraparcelas(M("100"), 3, p).Valores.size(), 3u);
}

class ParcelamentoTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        Inserir("VENDAS", {{"CODIGO", kVenda},
                           {"EMPRESA", 1},
                           {"TERMINAL", 1},
                           {"STATUS", "ABERTO"},
                           {"EMISSAO", QDate(2024, 3, 5)},
                           {"NOTAFISCAL", 0},
                           {"TOTAL_NF", 100.0}});
        plano = std::make_unique<TParcelamentoVenda>(principal, kVenda, 1, M("100"));
        plano->FormShow();
    }
    int Parcelas() { return Valor("SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=?", {kVenda}).toInt(); }

    std::unique_ptr<TParcelamentoVenda> plano;
};

TEST_F(ParcelamentoTest, GerarDuasVezesDeixaUmConjunto)
{
    EXPECT_EQ(plano->Parametros.NUMERO_MAXPARCELAS, 6);
    EXPECT_EQ(plano->Parametros.INTEVALO_MAX_PARCELAS, 30);
    EXPECT_THROW(plano->GerarParcelas(3, "JOAO"), ERecusaParcelamento); // no client yet
    EXPECT_EQ(Parcelas(), 0);
    EXPECT_FALSE(plano->BuscarCliente("X"));
    ASSERT_TRUE(plano->BuscarCliente("3"));

    plano->GerarParcelas(2, "JOAO");
    plano->GerarParcelas(3, "JOAO");
    const std::vector<QSqlRecord> linhas = plano->Parcelas();
    ASSERT_EQ(linhas.size(), 3u);
    const char* valores[] = {"33.33", "33.33", "33.34"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(linhas[k].value("CREDIARIO_PARCELA").toInt(), k + 1);
        EXPECT_EQ(M(linhas[k].value("CREDIARIO_VALOR")), M(valores[k]));
        EXPECT_EQ(linhas[k].value("CLIENTE").toInt(), 3);
        EXPECT_EQ(linhas[k].value("EMPRESA").toInt(), 1);
        EXPECT_EQ(linhas[k].value("CREDIARIO_COMPRADOR").toString(), "JOAO");
    }
    // Emission plus 30 days, the procedure spreading the later ones a month apart.
    EXPECT_EQ(linhas[0].value("CREDIARIO_VENCIMENTO").toDate(), QDate(2024, 4, 4));

    // A refused generation keeps what is there.
    EXPECT_THROW(plano->GerarParcelas(7, "JOAO"), ERecusaParcelamento);
    EXPECT_EQ(Parcelas(), 3);

    plano->Cancelar();
    EXPECT_EQ(Parcelas(), 0);
    EXPECT_FALSE(plano->fGerouParcelas);
}

TEST_F(ParcelamentoTest, ConfirmarCarimbaAVenda)
{
    ASSERT_TRUE(plano->BuscarCliente("4"));
    EXPECT_THROW(plano->Confirmar(5, false), ERecusaParcelamento); // nothing generated
    plano->GerarParcelas(2, "");
    plano->Confirmar(5, false);
    const QSqlRecord v = Linha("SELECT * FROM VENDAS WHERE CODIGO=?", {kVenda});
    EXPECT_DOUBLE_EQ(v.value("VALORPARCELADO").toDouble(), 100.0);
    EXPECT_EQ(v.value("CLIENTE").toInt(), 4);
    EXPECT_EQ(v.value("CLIENTECPFCNPJ").toString(), "52998224725");
    EXPECT_EQ(v.value("VENDEDOR").toInt(), 5);
    EXPECT_EQ(v.value("FORMAPAGTO").toInt(), 4);
    EXPECT_EQ(v.value("NOTAFISCAL").toInt(), kVenda);

    Exec("UPDATE VENDAS SET NOTAFISCAL=0 WHERE CODIGO=?", {kVenda});
    plano->Confirmar(5, true);
    EXPECT_EQ(Linha("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=?", {kVenda}).value(0).toInt(), 0);
}

TEST_F(ParcelamentoTest, VendaComParcelasRegistradas)
{
    EXPECT_FALSE(plano->MensagemParcelasExistentes());
    Inserir("CREDIARIO", {{"EMPRESA", 1}, {"IDVENDA", kVenda}, {"CLIENTE", 2}});
    const auto mensagem = plano->MensagemParcelasExistentes();
    ASSERT_TRUE(mensagem);
    EXPECT_EQ(*mensagem,
              QString("Já existem Parcelas Registradas para Esta Venda nº %1, Favor Verificar! \r2 / "
                      "MARIA TESTE")
                  .arg(kVenda));
}

} // namespace
