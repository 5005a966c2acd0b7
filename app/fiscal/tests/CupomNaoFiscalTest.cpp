#include "CupomNaoFiscal.h"

#include <functional>

#include <QStringList>

#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "TestDatabases.h"
#include "ZURoException.h"

namespace
{

class CupomNaoFiscalTest : public FixtureFiscal
{
  protected:
    QStringList Cupom(int venda) const
    {
        return TCupomNaoFiscal(env->mainDb(), ctx->Configuracao, [] { return Agora(); }).Linhas(venda);
    }

    // 2 x 10,00 + 0,750 kg x 6,00 + 2 x 9,00 = 42,50, paid with 50,00 in cash.
    int VendaComTroco(const QVariantMap& colunas = {})
    {
        QVariantMap linha{{"QTDE_PRODUTOS", 3},    {"VALOR_PRODUTOS", 42.50}, {"TOTAL_NF", 42.50},
                          {"VALORRECEBIDO", 50.0}, {"VALORDINHEIRO", 50.0},   {"TROCO", 7.50}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            linha[it.key()] = it.value();
        const int venda = NovaVenda(linha);
        NovoItem(venda, 1, 1, 2, 10.00);
        NovoItem(venda, 2, 12, 0.75, 6.00, {{"BALANCA", "S"}, {"UND", "KG"}});
        NovoItem(venda, 3, 3, 2, 9.00);
        return venda;
    }
};

// A 62-character total line: the label on the left, the amount on the right.
QString Total(const QString& rotulo, const QString& valor)
{
    return rotulo.leftJustified(62 - valor.size()) + valor;
}

// Centred in 64 columns, the odd blank on the right.
QString C64(const QString& texto)
{
    const int antes = (64 - texto.size()) / 2;
    return QString(antes, QLatin1Char(' ')) + texto + QString(64 - texto.size() - antes, QLatin1Char(' '));
}

QString Codigo6(int venda)
{
    return QString::number(venda).rightJustified(6, QLatin1Char('0'));
}

TEST_F(CupomNaoFiscalTest, VendaEmDinheiroComTroco)
{
    const int venda = VendaComTroco();
    const QString tracos(64, QLatin1Char('-'));
    const QString iguais(64, QLatin1Char('='));
    const QStringList esperado{
        tracos,
        "                    MERCADINHO EXEMPLO LTDA                     ",
        "         CNPJ: 11.222.333/0001-81 - IE: 111.111.111.111         ",
        "        RUA DA CONSOLAÇÃO - CONSOLAÇÃO - SÃO PAULO - SP         ",
        tracos,
        "                  COMPROVANTE DE VENDA: " + Codigo6(venda) + "                  ",
        "                Data: 10/05/2024 - Hora: 14:30:00               ",
        iguais,
        "ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL",
        tracos,
        "0001 1             ARROZ TIPO 1 5KG UN     2     10,00     20,00",
        "0002 0012          PRESUNTO FATIADO KG 0,750      6,00      4,50",
        "0003 3             BISCOITO RECHEAD UN     2      9,00     18,00",
        tracos,
        " QTDE. TOTAL DE ITENS:                                       3",
        " VALOR TOTAL R$:                                         42,50",
        " VALOR A PAGAR R$:                                       42,50",
        tracos,
        " FORMA PAGAMENTO:                                   VALOR PAGO:",
        " Dinheiro                                                50,00",
        " Troco R$:                                                7,50",
        tracos,
        " LOJA: 001 - CAIXA: 001 - OPERADOR(A): CAIXA01",
        iguais,
        " LOJA SOFTWARE ",
        " Desenvolvedor ",
        iguais,
        " ",
        " ",
        " ",
    };
    EXPECT_EQ(Cupom(venda), esperado);
}

// One named case per variation: the sale's own columns, optional extra rows,
// lines that must appear exactly and texts that must appear in no line.
struct CasoCupom {
    const char* nome;
    QVariantMap colunas;
    std::function<void(CupomNaoFiscalTest&, int venda)> preparar;
    QStringList presentes;
    QStringList ausentes;
};

void PrintTo(const CasoCupom& caso, std::ostream* os)
{
    *os << caso.nome;
}

class CupomNaoFiscalCasos : public CupomNaoFiscalTest, public ::testing::WithParamInterface<CasoCupom>
{
};

TEST_P(CupomNaoFiscalCasos, Linhas)
{
    const CasoCupom& caso = GetParam();
    const int venda = VendaComTroco(caso.colunas);
    if (caso.preparar)
        caso.preparar(*this, venda);
    const QStringList linhas = Cupom(venda);
    for (const QString& linha : caso.presentes)
        EXPECT_TRUE(linhas.contains(linha)) << "falta: [" << linha.toStdString() << "]\n"
                                            << linhas.join('\n').toStdString();
    for (const QString& texto : caso.ausentes)
        for (const QString& linha : linhas)
            EXPECT_FALSE(linha.contains(texto)) << "não esperado: " << linha.toStdString();
}

const QString kAssinatura(50, QLatin1Char('-'));

INSTANTIATE_TEST_SUITE_P(
    Variacoes, CupomNaoFiscalCasos,
    ::testing::Values(
        CasoCupom{"ConsumidorSemDocumentoNaoAparece", {{"CLIENTE", 1}}, {}, {}, {"CNPJ/CPF:"}},
        CasoCupom{"ConsumidorComNome",
                  {{"CLIENTE", 2}},
                  {},
                  {C64("CNPJ/CPF: 11144477735 - Nome: MARIA TESTE")},
                  {}},
        CasoCupom{
            "ConsumidorSemNome",
            {{"CLIENTE", 2}},
            [](CupomNaoFiscalTest& t, int) { t.Exec("UPDATE CAD_CLIENTES SET NOME='' WHERE CODIGO=2"); },
            {C64("CNPJ/CPF: 11144477735")},
            {" - Nome: "}},
        CasoCupom{"ValoresDeDezMilGuardamTodosOsDigitos",
                  {{"VALOR_PRODUTOS", 12345.67},
                   {"TOTAL_NF", 12345.67},
                   {"VALORDINHEIRO", 12350.0},
                   {"TROCO", 4.33},
                   {"VALORRECEBIDO", 12350.0}},
                  [](CupomNaoFiscalTest& t, int venda) {
                      t.NovoItem(venda, 4, 10, 1000, 12.00, {{"VLR_TOTAL", 12000.0}});
                  },
                  {Total(" VALOR TOTAL R$:", "12.345,67"), Total(" VALOR A PAGAR R$:", "12.345,67"),
                   Total(" Dinheiro", "12.350,00"),
                   "0004 10            CADERNO 96 FOLHA UN  1000     12,00 12.000,00"},
                  {}},
        // The row keeps quantity times price unrounded (49,875); the line shows the cent the
        // sale's total adds, after the item's discount too.
        CasoCupom{"PesadoComMeioCentavo",
                  {},
                  [](CupomNaoFiscalTest& t, int venda) {
                      const QVariantMap pesado{{"BALANCA", "S"}, {"UND", "KG"}};
                      QVariantMap inteiro = pesado, comDesconto = pesado;
                      inteiro["VLR_TOTAL"] = 49.875;
                      comDesconto["VLR_TOTAL"] = 44.885;
                      comDesconto["VLR_DESCONTO"] = 4.99;
                      t.NovoItem(venda, 4, 12, 1.25, 39.90, inteiro);
                      t.NovoItem(venda, 5, 12, 1.25, 39.90, comDesconto);
                  },
                  {"0004 0012          PRESUNTO FATIADO KG 1,250     39,90     49,88",
                   "0005 0012          PRESUNTO FATIADO KG 1,250     39,90     44,89"},
                  {}},
        CasoCupom{"DescontoEAcrescimo",
                  {{"VLR_DESCONTO", 2.50}, {"VALORACRESCIMO", 1.25}, {"NATUREZAACRESCIMO", "ENTREGA"}},
                  {},
                  {Total(" DESCONTOS:", "2,50"), Total(" ACRÉSCIMOS (ENTREGA): ", "1,25")},
                  {}},
        CasoCupom{"CartoesSemDinheiro",
                  {{"VALORDINHEIRO", 0.0},
                   {"TROCO", 0.0},
                   {"VALORCARTAODEBITO", 30.0},
                   {"VALORCARTAOCREDITO", 12.50}},
                  {},
                  {Total(" Cartão Débito", "30,00"), Total(" Cartão Crédito", "12,50")},
                  {" Dinheiro", " Troco"}},
        CasoCupom{"CrediarioComFormaNomeada",
                  {{"VALORDINHEIRO", 0.0}, {"TROCO", 0.0}, {"VALORCREDIARIO", 42.50}, {"FORMAPAGTO", 3}},
                  {},
                  {" FORMA DE PAGAMENTO:                             VALOR A PAGAR:",
                   "CREDIÁRIO                                               42,50  ",
                   " CREDIARIO:        VENCIMENTO:          VALOR:                  ",
                   " 30 Dias         10/06/2024           42,50", kAssinatura,
                   " ASSINATURA DO CLIENTE:                           "},
                  {" FORMA PAGAMENTO:"}},
        CasoCupom{"CrediarioSemFormaNomeadaNaoTemBloco",
                  {{"VALORDINHEIRO", 0.0}, {"TROCO", 0.0}, {"VALORCREDIARIO", 42.50}, {"FORMAPAGTO", 99}},
                  {},
                  {Total(" Crediário", "42,50")},
                  {"30 Dias", "ASSINATURA"}},
        CasoCupom{
            "ParcelasComSuasLinhas",
            {{"VALORDINHEIRO", 0.0}, {"TROCO", 0.0}, {"VALORPARCELADO", 42.50}, {"FORMAPAGTO", 4}},
            [](CupomNaoFiscalTest& t, int venda) {
                t.Exec("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, "
                       "CREDIARIO_VALOR, CREDIARIO_VENCIMENTO) VALUES (1, ?, 2, 2, 21.25, '2024-07-10')",
                       {venda});
                t.Exec("INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, "
                       "CREDIARIO_VALOR, CREDIARIO_VENCIMENTO) VALUES (1, ?, 2, 1, 21.25, '2024-06-10')",
                       {venda});
            },
            {Total(" Parcelas", "42,50"), "PARCELADO                                               42,50  ",
             " PARCELAS:        VENCIMENTO:          VALOR:                   ",
             " 1               10/06/2024           21,25", " 2               10/07/2024           21,25",
             " ASSINATURA DO CLIENTE:                           "},
            {"30 Dias"}}),
    [](const ::testing::TestParamInfo<CasoCupom>& info) { return std::string(info.param.nome); });

TEST_F(CupomNaoFiscalTest, ParcelasNaOrdemDoNumero)
{
    const int venda = VendaComTroco({{"VALORPARCELADO", 42.50}, {"FORMAPAGTO", 4}});
    for (int parcela : {2, 1})
        Exec("INSERT INTO CREDIARIO (IDVENDA, CREDIARIO_PARCELA, CREDIARIO_VALOR, CREDIARIO_VENCIMENTO) "
             "VALUES (?, ?, 21.25, '2024-06-10')",
             {venda, parcela});
    const QStringList linhas = Cupom(venda);
    const int primeira = static_cast<int>(linhas.indexOf(" 1               10/06/2024           21,25"));
    const int segunda = static_cast<int>(linhas.indexOf(" 2               10/06/2024           21,25"));
    ASSERT_GE(primeira, 0);
    EXPECT_EQ(segunda, primeira + 1);
}

TEST_F(CupomNaoFiscalTest, QuarentaEOitoColunasCortamAsLinhasDeItem)
{
    ctx->Configuracao.ColunasCondensado = 48;
    const QStringList linhas = Cupom(VendaComTroco());
    EXPECT_TRUE(linhas.contains("0001 1             ARROZ TIPO 1 5KG UN     2    "));
    EXPECT_TRUE(linhas.contains(QString(48, QLatin1Char('-'))));
    for (const QString& linha : linhas) {
        if (linha.startsWith("000")) {
            EXPECT_EQ(linha.size(), 48);
        }
    }
}

TEST_F(CupomNaoFiscalTest, VendaInexistenteERecusada)
{
    EXPECT_THROW(Cupom(987654), EZURoException);
}

} // namespace
