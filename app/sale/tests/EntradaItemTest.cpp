/*
 * Drives TEntradaItem through reading codes, proposing quantities, searching, weighing,
 * cancelling, discounting and editing, and checks the rows it leaves in the test database. A test
 * scripts the fakes, puts text in the screen's code field where one is needed, calls an entry
 * method and then reads the sale tables or the recorded messages. The scripts must be in place
 * before the call, since the entry code asks for its answers while it runs. Parameterised suites
 * cover the case tables, and ItensNaVenda starts from a sale that already has three items.
 */
#include "EntradaItem.h"

#include <QSqlRecord>

#include "AppGuard.h"
#include "BancoVendaFixture.h"
#include "Configuracao.h"
#include "EntradaItemFakes.h"
#include "ZURoException.h"

namespace
{

constexpr int kVenda = 9201;
// A weighed product whose reference is 13 characters long (no quantity window).
constexpr int kPesadoLongo = 9301;
// Thirteen characters, beginning with 7; the scale labels in these tests begin with 2, so this
// text is looked up as a reference.
const char* const kReferenciaLonga = "7777777777770";

class EntradaItemTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        Inserir("VENDAS", {{"CODIGO", kVenda}, {"STATUS", "ABERTO"}, {"TERMINAL", 1}, {"OPERADOR", 1}});
        Inserir("CAD_PRODUTOS", {{"CODIGO", kPesadoLongo},
                                 {"REFERENCIA", kReferenciaLonga},
                                 {"DESCRICAO", "PICANHA KG"},
                                 {"UNIDADE", "KG"},
                                 {"PRC_VENDA", 50.0},
                                 {"BALANCA", "SIM"},
                                 {"CFOPDENTROESTADO", 5102},
                                 {"IDNCM", "02013000"}});
        configuracao.Loja = 1;
        configuracao.TerminalPDV = 1;
        configuracao.CFOP = 5405;
        tela = std::make_unique<TelaFalsa>(principal, kVenda);
        // entrada works on these objects by reference, so a test can still change configuracao,
        // balanca, tela or dialogos after this point and the next call sees it.
        entrada = std::make_unique<TEntradaItem>(principal, configuracao, balanca, *tela, dialogos);
    }

    void TearDown() override
    {
        // entrada refers to the screen, so it goes first; both were given the database connection
        // and are gone before the base fixture cleans up.
        entrada.reset();
        tela.reset();
        BancoVendaFixture::TearDown();
    }

    // Types the code and presses Enter, as the main window does (inside the guard).
    bool Ler(const QString& codigo)
    {
        // The result is false when the guard catches a refusal. Tests that check the exception
        // itself call LerCodigoProduto directly.
        tela->DefinirCodigo(codigo);
        return AppGuard::Executar([this] { entrada->LerCodigoProduto(); });
    }

    int Itens() { return Valor("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=?", {kVenda}).toInt(); }
    QSqlRecord Item(int item)
    {
        return Linha("SELECT * FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM=?", {kVenda, item});
    }
    Money TotalVenda() { return M(Valor("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=?", {kVenda})); }
    QString UltimaMensagem()
    {
        return dialogos.mensagens.empty() ? QString() : dialogos.mensagens.back().texto;
    }

    TRConfiguracao configuracao;
    BalancaFalsa balanca;
    DialogosFalsos dialogos;
    std::unique_ptr<TelaFalsa> tela;
    std::unique_ptr<TEntradaItem> entrada;
};

// --- one code read as one item -------------------------------------------------

struct CasoLeitura {
    const char* nome;
    const char* codigo;
    const char* quantidadeJanela; // nullptr: the window is left with Esc
    int idProduto;                // 0: nothing written
    // The stored code is the product's reference, not what was read: barcode 7891234567895 is
    // saved as 1.
    const char* codigoBarra;
    const char* quantidade;
    const char* vlrUnit;
    const char* balanca;
    bool abriuJanela;
    const char* mensagem; // nullptr: none
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct.
void PrintTo(const CasoLeitura& c, std::ostream* os)
{
    *os << c.nome;
}

// WithParamInterface adds the case table to the existing fixture; TestWithParam would bring in a
// second Test base.
class LeituraDeCodigo : public EntradaItemTest, public ::testing::WithParamInterface<CasoLeitura>
{
};

TEST_P(LeituraDeCodigo, GravaOItemComSuaQuantidade)
{
    const CasoLeitura& c = GetParam();
    // A product known by its barcode whose reference is "123" (product 7).
    Exec("UPDATE CAD_PRODUTOS SET CODIGO_BARRA='7896543210982' WHERE CODIGO=7");
    // With nothing queued the window answers cancel, so nullptr serves both for Esc and for codes
    // that should open no window.
    if (c.quantidadeJanela) {
        dialogos.quantidades.push_back(DialogosFalsos::Aceita(c.quantidadeJanela));
    }

    Ler(c.codigo);

    EXPECT_EQ(!dialogos.produtosQuantidade.empty(), c.abriuJanela);
    EXPECT_EQ(UltimaMensagem(), c.mensagem ? QString::fromUtf8(c.mensagem) : QString());
    // The proposed quantity is back to 1 and the code field empty after success, refusal and
    // cancelling alike, so nothing carries over to the next code.
    EXPECT_EQ(entrada->EditQtde(), "1");
    EXPECT_EQ(tela->Codigo(), "");
    if (c.idProduto == 0) {
        EXPECT_EQ(Itens(), 0);
        return;
    }
    ASSERT_EQ(Itens(), 1);
    const QSqlRecord item = Item(1);
    EXPECT_EQ(item.value("IDPRODUTO").toInt(), c.idProduto);
    EXPECT_EQ(item.value("CODIGOBARRA").toString(), c.codigoBarra);
    EXPECT_EQ(M(item.value("QUANTIDADE")), M(c.quantidade));
    EXPECT_EQ(M(item.value("VLR_UNIT")), M(c.vlrUnit));
    EXPECT_EQ(item.value("BALANCA").toString(), c.balanca);
    // The sale has this one item, so its total is quantity times price: 2.5 x 6 = 15 for the label
    // case.
    EXPECT_EQ(TotalVenda(), (M(c.quantidade) * 1).MultiplyBy(M(c.vlrUnit).ToDouble()));
    EXPECT_EQ(tela->ItemAtual(), 1);
}

// A code is matched as reference before product code: 123 finds product 7, whose reference it is,
// while 0123 matches no reference and finds product 123. The window depends on the length of the
// product's reference, not on the text read, so barcode 7896543210982 still opens it for reference
// 123. Label 2001200015007 splits into 2, product 0012, total 15.00 and check digit 7; at a price
// of 6 that makes 2.5. A number too large for an integer, such as 98765432109, must end as an
// unknown product and not as a conversion error.
INSTANTIATE_TEST_SUITE_P(
    EntradaItem, LeituraDeCodigo,
    ::testing::Values(
        CasoLeitura{"ReferenciaDigitada", "1", "2", 1, "1", "2", "10", "N", true, nullptr},
        CasoLeitura{"GtinDoProduto", "7891234567895", "3", 1, "1", "3", "10", "N", true, nullptr},
        CasoLeitura{"GtinDeReferenciaCurtaAbreJanela", "7896543210982", "1", 7, "123", "1", "2.50", "N", true,
                    nullptr},
        CasoLeitura{"ReferenciaAntesDoCodigo", "123", "1", 7, "123", "1", "2.50", "N", true, nullptr},
        CasoLeitura{"CodigoQuandoNaoHaReferencia", "0123", "1", 123, "9001", "1", "7.80", "N", true, nullptr},
        CasoLeitura{"EtiquetaDeTotal", "2001200015007", nullptr, 12, "0012", "2.5", "6", "S", false, nullptr},
        CasoLeitura{"PrecoZeroAceito", "11", "1", 11, "11", "1", "0", "N", true, nullptr},
        CasoLeitura{"JanelaDeixadaComEsc", "1", nullptr, 0, "", "", "", "", true, nullptr},
        CasoLeitura{"CodigoDesconhecido", "999", nullptr, 0, "", "", "", "", false,
                    "Produto \"999\" informado não existe."},
        CasoLeitura{"CodigoLongoDemaisParaInteiro", "98765432109", nullptr, 0, "", "", "", "", false,
                    "Produto \"98765432109\" informado não existe."},
        CasoLeitura{"EtiquetaDeProdutoDesconhecido", "2009900015006", nullptr, 0, "", "", "", "", false,
                    "Produto \"0099\" informado não existe."},
        // Codes the product columns cannot hold name no product; the database is not asked.
        CasoLeitura{"Codigo30Caracteres", "123456789012345678901234567890", nullptr, 0, "", "", "", "", false,
                    "Produto \"123456789012345678901234567890\" informado não existe."},
        CasoLeitura{"Codigo31Caracteres", "1234567890123456789012345678901", nullptr, 0, "", "", "", "",
                    false, "Produto \"1234567890123456789012345678901\" informado não existe."},
        CasoLeitura{"CaractereForaDoWin1252", "ARROZ\u2603", nullptr, 0, "", "", "", "", false,
                    "Produto \"ARROZ\u2603\" informado não existe."},
        CasoLeitura{"CaractereForaDoPlanoBasico", "7891234567895\U0001F600", nullptr, 0, "", "", "", "",
                    false, "Produto \"7891234567895\U0001F600\" informado não existe."},
        CasoLeitura{"AcentoDoWin1252", "FEIJÃO€", nullptr, 0, "", "", "", "", false,
                    "Produto \"FEIJÃO€\" informado não existe."},
        CasoLeitura{"ControleC1", "ABC\u0081", nullptr, 0, "", "", "", "", false,
                    "Produto \"ABC\u0081\" informado não existe."},
        CasoLeitura{"PesadoSemLeituraFicaComZero", kReferenciaLonga, nullptr, kPesadoLongo, kReferenciaLonga,
                    "0", "50", "S", false, nullptr}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(EntradaItemTest, EtiquetaComDigitoErradoNaoGravaNada)
{
    // The same label with 7 as last digit is valid; changing it to 8 must stop the entry before
    // any row is written.
    tela->DefinirCodigo("2001200015008");
    EXPECT_THROW(entrada->LerCodigoProduto(), EZURoException);
    EXPECT_EQ(Itens(), 0);
    EXPECT_EQ(entrada->EditQtde(), "1");
}

TEST_F(EntradaItemTest, EtiquetaSegueAMascaraConfigurada)
{
    // Five product digits and the weight in grams: 2, 00012, 001250, check digit.
    configuracao.BalancaMascara = "2CCCCCPPPPPPDV";
    // The mask is set after entrada was built and still applies, so it is not fixed at
    // construction. 001250 grams become 1.25 kg; here the digits carry the weight itself, so no
    // price is involved in the quantity.
    Ler("2000120012509");
    ASSERT_EQ(Itens(), 1);
    EXPECT_EQ(Item(1).value("IDPRODUTO").toInt(), 12);
    EXPECT_EQ(M(Item(1).value("QUANTIDADE")), M("1.25"));
}

TEST_F(EntradaItemTest, SemVendaPedeF3)
{
    tela->vendaIniciada = false;
    Ler("1");
    EXPECT_EQ(UltimaMensagem(), "Inicie uma nova venda, pressionando F3");
    EXPECT_EQ(Itens(), 0);
}

TEST_F(EntradaItemTest, PesadoSemLeituraBloqueiaOProximoItem)
{
    Ler(kReferenciaLonga);
    ASSERT_EQ(Itens(), 1);
    EXPECT_EQ(tela->instrucao, TEntradaItem::kColoqueNaBalanca);

    // While the item above has no weight the next code is refused, even though it is a known
    // product; otherwise an item with quantity 0 could stay in the sale unnoticed.
    EXPECT_FALSE(Ler("1"));
    EXPECT_EQ(Itens(), 1);
    ASSERT_FALSE(dialogos.mensagens.empty());
    EXPECT_EQ(dialogos.mensagens.back().texto, "Produto [PICANHA KG] ainda não foi pesado na balança");
    EXPECT_EQ(dialogos.mensagens.back().titulo, "Balança");
    EXPECT_TRUE(dialogos.mensagens.back().erro);
}

TEST_F(EntradaItemTest, PrecoDigitadoValeSoParaSeuItem)
{
    // The typed 7.50 replaces the price of 10 for this item alone. The label that follows must use
    // its own 6: 7.50 + 2.5 x 6 = 22.50.
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("1", "7.50"));
    Ler("1");
    Ler("2001200015007");
    ASSERT_EQ(Itens(), 2);
    EXPECT_EQ(M(Item(1).value("VLR_UNIT")), M("7.50"));
    EXPECT_EQ(M(Item(2).value("VLR_UNIT")), M("6"));
    EXPECT_EQ(TotalVenda(), M("22.50"));
}

TEST_F(EntradaItemTest, GtinLidoNaJanelaDeQuantidadeEOProximoItem)
{
    // A barcode scanned in the first window both accepts product 1 and becomes the next code, so a
    // single Ler stores two items and uses up both queued answers.
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("1", "0", "7891000100103"));
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("2"));
    Ler("1");
    ASSERT_EQ(Itens(), 2);
    EXPECT_EQ(Item(1).value("IDPRODUTO").toInt(), 1);
    EXPECT_EQ(Item(2).value("IDPRODUTO").toInt(), 2);
    EXPECT_EQ(M(Item(2).value("QUANTIDADE")), M("2"));
    EXPECT_EQ(tela->Codigo(), "");
}

TEST_F(EntradaItemTest, JanelaDeQuantidadeMostraSaldoMenosOQueAVendaJaTem)
{
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("4"));
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("1"));
    Ler("1");
    Ler("1");
    ASSERT_EQ(dialogos.produtosQuantidade.size(), 2u);
    const TProdutoQuantidade& p = dialogos.produtosQuantidade[1];
    EXPECT_EQ(p.Descricao, "ARROZ TIPO 1 5KG");
    EXPECT_EQ(p.Preco, M("10"));
    EXPECT_EQ(p.Saldo, M("96")); // 100 in stock, 4 already in the sale
    EXPECT_EQ(p.EstoqueNegativo, "S");
}

struct CasoMultiplicar {
    const char* nome;
    const char* campo;
    const char* editQtde;
    const char* campoDepois;
    const char* mensagem;
};
void PrintTo(const CasoMultiplicar& c, std::ostream* os)
{
    *os << c.nome;
}
class Multiplicar : public EntradaItemTest, public ::testing::WithParamInterface<CasoMultiplicar>
{
};
TEST_P(Multiplicar, PropoeQuantidadeOuRecusa)
{
    const CasoMultiplicar& c = GetParam();
    tela->DefinirCodigo(c.campo);
    entrada->MultiplicarQuantidade();
    EXPECT_EQ(entrada->EditQtde(), c.editQtde);
    EXPECT_EQ(tela->Codigo(), c.campoDepois);
    EXPECT_EQ(UltimaMensagem(), c.mensagem ? QString::fromUtf8(c.mensagem) : QString());
}
// 1,5000 has six characters and is kept exactly as typed, with its comma and zeros. Eight digits
// are refused: the proposal stays at 1 and the text remains in the field.
INSTANTIATE_TEST_SUITE_P(EntradaItem, Multiplicar,
                         ::testing::Values(CasoMultiplicar{"Tres", "3", "3", "", nullptr},
                                           CasoMultiplicar{"SeisCaracteres", "1,5000", "1,5000", "", nullptr},
                                           CasoMultiplicar{"OitoDigitos", "12345678", "1", "12345678",
                                                           "Quantidade inválida."}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(EntradaItemTest, QuantidadePropostaValeParaCodigoSemJanela)
{
    // With the weighing flag off, the 13-character reference opens no window and needs no scale,
    // so the proposed 3 is the quantity. It serves one item and then returns to 1.
    Exec("UPDATE CAD_PRODUTOS SET BALANCA='N' WHERE CODIGO=?", {kPesadoLongo});
    tela->DefinirCodigo("3");
    entrada->MultiplicarQuantidade();
    Ler(kReferenciaLonga);
    EXPECT_EQ(M(Item(1).value("QUANTIDADE")), M("3"));
    EXPECT_EQ(entrada->EditQtde(), "1");
}

TEST_F(EntradaItemTest, ProdutoPesquisadoELidoPeloCodigo)
{
    // Product 123's code is product 7's reference: the chosen product must win.
    dialogos.produtoPesquisado = 123;
    // The search ends in a normal item entry, so the quantity window opens and needs an answer;
    // with an empty queue nothing would be stored.
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("1"));
    EXPECT_TRUE(AppGuard::Executar([this] { entrada->PesquisarProduto("E"); }));
    EXPECT_EQ(dialogos.textoPesquisa, "E");
    ASSERT_EQ(Itens(), 1);
    EXPECT_EQ(Item(1).value("IDPRODUTO").toInt(), 123);
}

TEST_F(EntradaItemTest, PesquisaSemEscolhaNaoGrava)
{
    tela->DefinirCodigo("A");
    entrada->PesquisarProduto("A");
    EXPECT_EQ(Itens(), 0);
    EXPECT_EQ(tela->Codigo(), "");
}

// --- weighing again ---------------------------------------------------------------

struct CasoBalanca {
    const char* nome;
    double leitura;
    const char* quantidade; // of the item afterwards
    const char* mensagem;   // nullptr: none
};
void PrintTo(const CasoBalanca& c, std::ostream* os)
{
    *os << c.nome;
}
class Repesagem : public EntradaItemTest, public ::testing::WithParamInterface<CasoBalanca>
{
};
TEST_P(Repesagem, UsaOPesoOuMostraOCodigoDaLeitura)
{
    const CasoBalanca& c = GetParam();
    Ler(kReferenciaLonga);
    balanca.leitura = c.leitura;
    tela->DefinirCodigo("/");

    EXPECT_TRUE(AppGuard::Executar([this] { entrada->Repesar(); }));

    // The default wait is 10000 ms. The scale must be on during the reading and off again
    // afterwards, for a weight as for an error code.
    EXPECT_EQ(balanca.tempoPedido, 10000);
    EXPECT_TRUE(balanca.ativaDuranteLeitura);
    EXPECT_FALSE(balanca.ativa);
    EXPECT_FALSE(balanca.monitorando);
    EXPECT_FALSE(entrada->LeituraPeso());
    EXPECT_EQ(tela->configuracoesBalanca, 1);
    ASSERT_EQ(Itens(), 1);
    EXPECT_EQ(M(Item(1).value("QUANTIDADE")), M(c.quantidade));
    if (c.mensagem) {
        ASSERT_FALSE(dialogos.mensagens.empty());
        EXPECT_EQ(dialogos.mensagens.back().texto, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(dialogos.mensagens.back().titulo, "Balança");
    } else {
        EXPECT_TRUE(dialogos.mensagens.empty());
    }
}
// Status codes leave the quantity at 0 and show their own text: -10 overload, -9 unreadable
// answer, -2 negative weight, -1 unstable weight, and 0 for a timeout. A code without a text, such
// as -5, is passed over silently but still writes no weight.
INSTANTIATE_TEST_SUITE_P(
    EntradaItem, Repesagem,
    ::testing::Values(CasoBalanca{"Peso", 1.235, "1.235", nullptr},
                      CasoBalanca{
                          "TempoEsgotado", 0, "0",
                          "TimeOut (coloque o produto sobre a Balança)\r\nTente nova leitura do peso."},
                      CasoBalanca{"Sobrecarga", -10, "0", "Sobrecarga de Peso."},
                      CasoBalanca{"RespostaIlegivel", -9, "0", "Peso não foi recebido."},
                      CasoBalanca{"Negativo", -2, "0", "Peso Negativo."},
                      CasoBalanca{"Instavel", -1, "0", "Peso Instável.\r\nTente nova leitura do peso."},
                      CasoBalanca{"OutroCodigoSemMensagem", -5, "0", nullptr}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(EntradaItemTest, RepesagemComPesoLiberaOProximoItem)
{
    Ler(kReferenciaLonga);
    // The stored 0.8 lifts the block that an unweighed item puts on the next code, so product 1 is
    // accepted.
    balanca.leitura = 0.8;
    entrada->Repesar();
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("1"));
    EXPECT_TRUE(Ler("1"));
    EXPECT_EQ(Itens(), 2);
    EXPECT_EQ(TotalVenda(), M("50")); // 0,8 kg x 50,00 + 1 x 10,00
}

TEST_F(EntradaItemTest, FalhaDaBalancaDesligaEMantemOItem)
{
    Ler(kReferenciaLonga);
    balanca.falha = true;
    // Called without the guard, so the scale's own exception can be seen. On the way out the scale
    // is switched off and the reading flag cleared, and the item stays for another attempt.
    EXPECT_THROW(entrada->Repesar(), std::runtime_error);
    EXPECT_FALSE(balanca.ativa);
    EXPECT_FALSE(entrada->LeituraPeso());
    EXPECT_EQ(Itens(), 1);
}

TEST_F(EntradaItemTest, ItemNaoPesadoNaoSeRepesa)
{
    dialogos.quantidades.push_back(DialogosFalsos::Aceita("1"));
    Ler("1");
    // Product 1 is not sold by weight, so the request is refused before the scale is configured at
    // all.
    entrada->Repesar();
    ASSERT_FALSE(dialogos.mensagens.empty());
    EXPECT_EQ(dialogos.mensagens.back().texto, "Peso não se aplica a esse produto.");
    EXPECT_EQ(tela->configuracoesBalanca, 0);
}

struct CasoPesoManual {
    const char* nome;
    std::optional<QString> texto;
    const char* quantidade;
};
void PrintTo(const CasoPesoManual& c, std::ostream* os)
{
    *os << c.nome;
}
class PesoManual : public EntradaItemTest, public ::testing::WithParamInterface<CasoPesoManual>
{
};
TEST_P(PesoManual, SemBalancaPedeOPeso)
{
    const CasoPesoManual& c = GetParam();
    // With no scale model chosen, Repesar asks the operator for the weight instead of reading a
    // device.
    balanca.modelo = TZURoBALModelo::balNenhum;
    Ler(kReferenciaLonga);
    dialogos.pesoManual = c.texto;
    entrada->Repesar();
    EXPECT_EQ(dialogos.pesosManuais, 1);
    EXPECT_EQ(M(Item(1).value("QUANTIDADE")), M(c.quantidade));
    EXPECT_FALSE(entrada->LeituraPeso());
}
// Comma and point both work as decimal separator, so 1,5 and 1.5 give the same weight. Negative,
// non-numeric and cancelled input leave the quantity at 0, and the window is not shown a second
// time.
INSTANTIATE_TEST_SUITE_P(EntradaItem, PesoManual,
                         ::testing::Values(CasoPesoManual{"Virgula", QString("1,5"), "1.5"},
                                           CasoPesoManual{"Ponto", QString("1.5"), "1.5"},
                                           CasoPesoManual{"Negativo", QString("-2"), "0"},
                                           CasoPesoManual{"NaoNumero", QString("abc"), "0"},
                                           CasoPesoManual{"Cancelado", std::nullopt, "0"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// --- F4, F11, Space ---------------------------------------------------------------

class ItensNaVenda : public EntradaItemTest
{
  protected:
    void SetUp() override
    {
        EntradaItemTest::SetUp();
        for (const char* codigo : {"1", "2", "4"}) {
            // Each answer is queued just before its code. The result is item 1 at 10.00, item 2 at
            // 8.00 and item 3 at 4.59, two of each, with item 3 current.
            dialogos.quantidades.push_back(DialogosFalsos::Aceita("2"));
            Ler(codigo);
        }
        ASSERT_EQ(Itens(), 3);
    }
};

TEST_F(ItensNaVenda, CancelarItemRenumeraOsSeguintes)
{
    dialogos.numeroItem = "2";
    entrada->CancelarItem();
    EXPECT_EQ(dialogos.descricaoVista.toStdString(), "FEIJÃO CARIOCA 1KG");
    ASSERT_EQ(dialogos.avisos.size(), 1u);
    EXPECT_EQ(dialogos.avisos[0].toStdString(), "Cancelar o Item :2 / FEIJÃO CARIOCA 1KG");
    ASSERT_EQ(Itens(), 2);
    // Item 3, product 4, has moved up to number 2, so the numbers stay without gaps.
    EXPECT_EQ(Item(2).value("IDPRODUTO").toInt(), 4);
    EXPECT_EQ(TotalVenda(), M("29.18")); // 2 x 10,00 + 2 x 4,59
}

TEST_F(ItensNaVenda, CancelarItemRecusadoOuInexistenteNaoMudaNada)
{
    dialogos.numeroItem = "2";
    dialogos.confirmarAviso = false;
    entrada->CancelarItem();
    dialogos.numeroItem = "9";
    dialogos.confirmarAviso = true;
    entrada->CancelarItem();
    // Only the refused cancellation asked for confirmation; item 9 does not exist, so it ends
    // before the question.
    EXPECT_EQ(dialogos.avisos.size(), 1u);
    EXPECT_EQ(Itens(), 3);
}

TEST_F(ItensNaVenda, PagamentoIniciadoRecusaCancelamentoEDesconto)
{
    tela->pagamentoIniciado = true;
    dialogos.numeroItem = "1";
    dialogos.desconto = M("10");
    entrada->CancelarItem();
    entrada->DescontoItem();
    ASSERT_EQ(dialogos.mensagens.size(), 2u);
    EXPECT_EQ(
        dialogos.mensagens[0].texto,
        "Pagamento já foi iniciado. Exclua todos pagamentos realizados antes de cancelar item.\r\n\r\nDica: "
        "pressione F5 para abrir tela de pagamentos.");
    EXPECT_EQ(dialogos.mensagens[1].texto, "Pagamento já foi iniciado. Desconto não é mais permitido.");
    EXPECT_EQ(Itens(), 3);
    EXPECT_EQ(M(Item(3).value("VLR_DESCONTO")), M("0"));
}

TEST_F(ItensNaVenda, DescontoUsaABaseBrutaDoItem)
{
    dialogos.desconto = M("10");
    entrada->DescontoItem(); // item 3: 2 x 4,59 = 9,18
    EXPECT_EQ(dialogos.baseDesconto, M("9.18"));
    EXPECT_EQ(M(Item(3).value("VLR_DESCONTO")), M("0.92"));

    // A second discount is offered on the same gross base, with the current percentage.
    dialogos.desconto = M("12.3456");
    entrada->DescontoItem();
    EXPECT_EQ(dialogos.baseDesconto, M("9.18"));
    EXPECT_EQ(dialogos.descontoAtual, M("10"));
    // The percentage is kept with two decimals, 12.35, and 9.18 x 12.35% = 1.13. On the net 8.26
    // the discount would be 1.02.
    EXPECT_EQ(M(Item(3).value("DESCONTO")), M("12.35"));
    EXPECT_EQ(M(Item(3).value("VLR_DESCONTO")), M("1.13"));
    EXPECT_EQ(tela->informacao, "");
}

TEST_F(ItensNaVenda, BuscaNaVendaPelaDescricao)
{
    dialogos.descricao = "feij";
    // A lower-case fragment finds the description FEIJÃO CARIOCA 1KG; the boxes show that item
    // with decimal commas, the quantity with three places.
    entrada->BuscarNaVenda();
    EXPECT_EQ(tela->ItemAtual(), 2);
    EXPECT_EQ(tela->caixas, (std::vector<QString>{"2,000", "8,00", "16,00"}));

    dialogos.descricao = "LEITE";
    entrada->BuscarNaVenda();
    EXPECT_EQ(UltimaMensagem(), "Produto não Encontrado");
    EXPECT_EQ(tela->caixas, (std::vector<QString>{"", "", ""}));
}

TEST_F(ItensNaVenda, AlterarItemGravaProdutoEItem)
{
    // SetUp leaves item 3 current, so item 1 is chosen first; it must still be current afterwards,
    // although a reload of the fake screen jumps to the last item.
    tela->SelecionarItem(1);
    dialogos.alteracaoItem = std::vector<QString>{"5405", "10063029", "1234567"};
    entrada->AlterarItem();
    EXPECT_EQ(Item(1).value("CFOP").toInt(), 5405);
    EXPECT_EQ(Item(1).value("NCM").toString(), "10063029");
    // CEST goes to the product record, whereas CFOP and NCM are checked on the item.
    EXPECT_EQ(Valor("SELECT IDCEST FROM CAD_PRODUTOS WHERE CODIGO=1").toString(), "1234567");
    EXPECT_EQ(tela->ItemAtual(), 1);
}

} // namespace
