// One total to the cent through the real main window, offscreen, on the demo
// NFC-e terminal with the program's fiscal routines, the stand-in authority
// and the receipt printer emulator: weighed items whose totals end in half a
// cent (1,250 kg x 39,90 = 49,875), sold and paid by card, in cash with
// change and mixed. The item rows keep four decimals; the document rounds
// each item to cents, and everything else must follow it: the grid, the
// screen's total, the payment window's amount to pay, TOTAL_NF, the books
// (payment columns, cash book, receivables) and the NFC-e's vNF, vPag and
// vTroco, which `nfe-check rules` accepts.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QStringList>
#include <QStandardItemModel>
#include <QTest>

#include "FDescontoVenda.h"
#include "FPagamento.h"
#include "FQuantidade.h"
#include "JanelaNFCeTeste.h"
#include "PathMap.h"
#include "RelatorioGerencial.h"
#include "SefazStandin.h"

namespace
{

using M = janelateste::TMeioPagamento;

// One item as the cashier enters it: its code and, for a weighed one, the weight typed.
struct TItemCaso {
    const char* codigo;
    const char* quantidade = nullptr; // nullptr: the proposed 1
};

struct TCasoTotal {
    const char* nome;
    std::vector<TItemCaso> itens;
    const char* descontoUltimo; // percentage taken off the last item with F11; nullptr: none
    std::vector<janelateste::TPagamentoJanela> pagamentos;
    const char* total;      // the document's, to the cent
    const char* itemUltimo; // the last item's total on the grid
    const char* troco;
    const char* cadastro = nullptr;       // run on the main database first (prices the back office stored)
    std::vector<const char*> naDanfce {}; // figures the DANFCe prints
    // The approximate taxes of the items (the rows' sums); nullptr: not checked.
    const char* federal = nullptr;
    const char* estadual = nullptr;
};

void PrintTo(const TCasoTotal& caso, std::ostream* os)
{
    *os << caso.nome;
}

const TCasoTotal kCasos[] = {
    // 49,875 + 4,59: the rows' own sum 54,465 would be paid as 54,46.
    {"QueijoPesadoNoCartaoDeDebito",
     {{"5", "1,250"}, {"7894900011517"}},
     nullptr,
     {{M::Debito, "54,47"}},
     "54,47",
     "4,59",
     "0,00"},
    // 9,975 three times: 29,94 on the document, 29,925 (paid as 29,92) summed by the rows.
    {"MeiosCentavosEmVariosItensEmDinheiro",
     {{"1"}, {"5", "0,250"}, {"5", "0,250"}, {"5", "0,250"}},
     nullptr,
     {{M::Dinheiro, "50,00"}},
     "39,94",
     "9,98",
     "10,06"},
    // 10% off 49,875 is 4,99: the document's 49,88 - 4,99 = 44,89; the row keeps 44,88.
    {"DescontoNoQueijoPagoNoCreditoEEmDinheiro",
     {{"5", "1,250"}},
     "10",
     {{M::Credito, "20,00"}, {M::Dinheiro, "30,00"}},
     "44,89",
     "44,89",
     "5,11"},
    {"QueijoPesadoNoDebitoEEmDinheiro",
     {{"7894900011517"}, {"5", "1,250"}},
     nullptr,
     {{M::Debito, "30,00"}, {M::Dinheiro, "30,00"}},
     "54,47",
     "49,88",
     "5,53"},
    // Prices the back office stored with three decimals: 4,595 is sold at 4,60, the promotions
    // 7,985 and 29,985 at 7,98 and 29,98 (NBR 5891), one price from the window to the DANFCe.
    {"PrecosGravadosComTresDecimais",
     {{"1", "3"}, {"2", "3"}, {"5", "0,755"}},
     nullptr,
     {{M::Debito, "60,37"}},
     "60,37",
     "22,63",
     "0,00",
     "UPDATE CAD_PRODUTOS SET PRC_VENDA=4.595 WHERE CODIGO=1; "
     "UPDATE CAD_PRODUTOS SET PROMOCAO=7.985 WHERE CODIGO=2; "
     "UPDATE CAD_PRODUTOS SET PROMOCAO=29.985 WHERE CODIGO=5;",
     {"4,60", "13,80", "7,98", "23,94", "29,98", "22,63"}},
    // Fuel is sold at three decimals: the grid and the DANFCe print 5,799, so 10 x 5,799 = 57,99.
    {"CombustivelComTresDecimais",
     {{"14", "10"}},
     nullptr,
     {{M::Debito, "57,99"}},
     "57,99",
     "57,99",
     "0,00",
     "UPDATE CAD_PRODUTOS SET PRC_VENDA=5.799, PROMOCAO=0, CFOPDENTROESTADO=5656, IDANP='320102001' "
     "WHERE CODIGO=14;",
     {"X 5,799", "57,99"}},
    // 3 of a product of 20,00 on promotion at 10,00 (4,2 % federal, 18 % state): the taxes of the
    // 30,00 paid, not of the 60,00 it lists at; and of 3 x 10,00 less 10 % (27,00).
    {"PromocaoTributosDoQueSePaga",
     {{"1", "3"}},
     nullptr,
     {{M::Debito, "30,00"}},
     "30,00",
     "30,00",
     "0,00",
     "UPDATE CAD_PRODUTOS SET PRC_VENDA=20, PROMOCAO=10 WHERE CODIGO=1;",
     {"Federal R$ 1,26 Estadual R$ 5,40 Municipal R$ 0,00"},
     "1,26",
     "5,40"},
    {"DescontoNoItemTributosDoQueSePaga",
     {{"1", "3"}},
     "10",
     {{M::Debito, "27,00"}},
     "27,00",
     "27,00",
     "0,00",
     nullptr,
     {"Federal R$ 1,13 Estadual R$ 4,86 Municipal R$ 0,00"},
     "1,13",
     "4,86"},
};

// The text of each <tag>...</tag> of the document, in order.
std::vector<std::string> Elementos(const std::string& xml, const std::string& tag)
{
    std::vector<std::string> valores;
    const std::string abre = "<" + tag + ">", fecha = "</" + tag + ">";
    for (std::size_t p = xml.find(abre); p != std::string::npos; p = xml.find(abre, p + 1)) {
        const std::size_t inicio = p + abre.size();
        valores.push_back(xml.substr(inicio, xml.find(fecha, inicio) - inicio));
    }
    return valores;
}

Money Valor(const std::string& texto)
{
    return Money::Parse(texto);
}

// The local rules of the authority (865 payments below the total, 869 wrong change...) over the
// document in `arquivo`, whose text is `xml`, at the moment it was issued.
void ConferirRegras(const std::string& xml, const std::string& arquivo)
{
    const std::string dhEmi = Elementos(xml, "dhEmi").at(0);
    const std::string agora =
        dhEmi.substr(8, 2) + "/" + dhEmi.substr(5, 2) + "/" + dhEmi.substr(0, 4) + " " + dhEmi.substr(11, 8);
    int rc = -1;
    const std::string regras = standin::Executar(
        std::string(NFE_CHECK) + " rules " + arquivo + " --agora \"" + agora + "\" 2>&1", &rc);
    EXPECT_EQ(rc, 0) << regras;
}

class TotalDoDocumentoTest : public janelanfce::TesteJanelaNFCe,
                             public ::testing::WithParamInterface<TCasoTotal>
{
  protected:
    Money Coluna(const QString& sql)
    {
        QSqlQuery q = Consulta(sql.arg(codigo_));
        return q.next() ? Money::FromDouble(q.value(0).toDouble()) : Money(-1);
    }
};

TEST_P(TotalDoDocumentoTest, TelaPagamentoLivrosENotaNoMesmoCentavo)
{
    const TCasoTotal& caso = GetParam();
    // The demo's IE (111.111.111.111) fails its check digits; the authority's local rules run
    // over the whole document, so the store gets a valid one of its state.
    Iniciar({}, false, "UPDATE CONFIGURACAO SET IE='110.042.490.114';");
    if (caso.cadastro)
        ProdutoSql(caso.cadastro);
    const Money total = Valor(caso.total);

    // The quantities typed as each item's window comes up, in order.
    std::vector<const char*> quantidades;
    for (const TItemCaso& item : caso.itens)
        quantidades.push_back(item.quantidade);
    respondedor_->responderQuantidade = janelateste::Quantidades(quantidades);
    respondedor_->outraJanela = [desconto = caso.descontoUltimo](QWidget* modal) {
        if (auto* janela = qobject_cast<TFrmDescontoVenda*>(modal); janela && desconto) {
            QTest::keyClicks(janela->EditDesconto, QString::fromLatin1(desconto));
            QTest::keyClick(janela, Qt::Key_F5);
        }
    };

    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    codigo_ = janela_->CodigoVendaAtual();
    for (const TItemCaso& item : caso.itens)
        Digitar(QString::fromLatin1(item.codigo));
    ASSERT_EQ(janela_->FModeloItens->rowCount(), static_cast<int>(caso.itens.size())) << Mensagens();
    if (caso.descontoUltimo)
        Tecla(Qt::Key_F11);
    EXPECT_EQ(janela_->FModeloItens->item(janela_->FModeloItens->rowCount() - 1, 8)->text().toStdString(),
              caso.itemUltimo);
    EXPECT_EQ(janela_->lblValorTotal->text().toStdString(), std::string("R$ ") + caso.total);
    std::vector<std::string> precosNaGrade;
    for (int i = 0; i < janela_->FModeloItens->rowCount(); ++i)
        precosNaGrade.push_back(janela_->FModeloItens->item(i, 7)->text().toStdString());

    // The payment window: its amount to pay noted, then each payment and "Concluir Venda".
    auto aPagar = std::make_shared<QString>();
    respondedor_->pagar = [aPagar, pagamentos = caso.pagamentos](TFrmPagamento* pagamento) {
        *aPagar = pagamento->lblAPagar->text();
        janelateste::Pagar(pagamento, pagamentos);
    };
    ASSERT_TRUE(Finalizar()) << Mensagens();
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(aPagar->toStdString(), std::string("R$ ") + caso.total);

    // The books.
    const Money troco = Valor(caso.troco);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1")), total);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT TROCO FROM VENDAS WHERE CODIGO=%1")), troco);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT VALORRECEBIDO - TROCO FROM VENDAS WHERE CODIGO=%1")), total);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT COALESCE(SUM(VLR_CREDITO),0) - COALESCE(SUM(VLR_DEBITO),0) "
                                    "FROM CTRL_CAIXA WHERE IDVENDA=%1")),
              total);
    EXPECT_EQ(Coluna(QStringLiteral("SELECT SUM(VALOR) FROM FIN_CTARECEBER WHERE IDVENDA=%1")) - troco,
              total);

    // The authorised document.
    const janelanfce::TLinhaNFCe l = Linha();
    ASSERT_EQ(l.transmitido, QStringLiteral("SIM")) << l.situacao.toStdString();
    const std::string arquivo = platform::MapWindowsPath(l.arquivo.toStdString());
    const std::string xml = fiscalteste::LerArquivo(arquivo);
    ASSERT_EQ(Elementos(xml, "vNF").size(), 1u) << xml;
    EXPECT_EQ(Valor(Elementos(xml, "vNF")[0]), total);
    Money pagos;
    for (const std::string& vPag : Elementos(xml, "vPag"))
        pagos += Valor(vPag);
    const std::vector<std::string> vTroco = Elementos(xml, "vTroco");
    const Money trocoNota = vTroco.empty() ? Money() : Valor(vTroco[0]);
    EXPECT_EQ(trocoNota, troco);
    EXPECT_EQ(pagos - trocoNota, total);
    // Each item one unit price: the grid's, the row's and the document's, at two decimals (three
    // for fuel), whose quantity times it is the item's vProd.
    const std::vector<std::string> vUnCom = Elementos(xml, "vUnCom"), qCom = Elementos(xml, "qCom"),
                                   vProd = Elementos(xml, "vProd");
    ASSERT_EQ(vUnCom.size(), caso.itens.size());
    ASSERT_EQ(vProd.size(), caso.itens.size() + 1); // the items', then the total's
    QSqlQuery itens = Consulta(
        QStringLiteral("SELECT VLR_UNIT FROM VENDAS_ITENS WHERE CODIGO=%1 ORDER BY ITEM").arg(codigo_));
    for (std::size_t i = 0; i < vUnCom.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i + 1));
        const Money preco = Valor(vUnCom[i]);
        const bool duasCasas = preco == preco.RoundTo(2);
        EXPECT_EQ(preco, preco.RoundTo(3));
        ASSERT_TRUE(itens.next());
        EXPECT_EQ(Money::FromDouble(itens.value(0).toDouble()), preco);
        EXPECT_EQ(precosNaGrade.at(i), preco.FormatBR(duasCasas ? 2 : 3));
        EXPECT_EQ(Valor(qCom[i]).MultiplyBy(preco).RoundTo(2), Valor(vProd[i]));
    }
    const std::string danfce = Transcricao(1);
    for (const char* figura : caso.naDanfce)
        EXPECT_NE(danfce.find(figura), std::string::npos) << figura << "\n" << danfce;
    // The approximate taxes: the rows', the document's vTotTrib (each item's, then the total's)
    // and the DANFCe's total line.
    if (caso.federal) {
        const Money federal = Valor(caso.federal), estadual = Valor(caso.estadual);
        EXPECT_EQ(Coluna(QStringLiteral("SELECT SUM(IN_VL_FEDERAL) FROM VENDAS_ITENS WHERE CODIGO=%1")),
                  federal);
        EXPECT_EQ(Coluna(QStringLiteral("SELECT SUM(IN_VL_ESTADUAL) FROM VENDAS_ITENS WHERE CODIGO=%1")),
                  estadual);
        const std::vector<std::string> vTotTrib = Elementos(xml, "vTotTrib");
        ASSERT_EQ(vTotTrib.size(), caso.itens.size() + 1);
        EXPECT_EQ(Valor(vTotTrib.back()), federal + estadual);
        const std::string linha =
            "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + (federal + estadual).FormatBR(2);
        EXPECT_NE(danfce.find(linha), std::string::npos) << linha << "\n" << danfce;
    }
    ConferirRegras(xml, arquivo);
    Conferir();
}

INSTANTIATE_TEST_SUITE_P(Casos, TotalDoDocumentoTest, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<TCasoTotal>& info) { return info.param.nome; });

// The taxes of what is charged: 3 of the demo's biscuit at 9,99 less its promotion discount of
// 10 % (3,00), 26,97 charged, ICMS 18 %, PIS 1,65 %, COFINS 7,6 %. The row, the sale's totals,
// the NFC-e's bases and values and the daily summary's ICMS section carry 4,85 / 0,45 / 2,05 of
// the 26,97, under the normal regime (CST 00, the ICMS base declared) and under the simples
// nacional (CSOSN 500: no ICMS base, the contributions' bases still declared).
struct TCasoRegime {
    const char* nome;
    const char* regime; // REGIME_TRIB
    // Every vBC, vICMS, vPIS and vCOFINS of the document in order: the item's, then the total's.
    std::vector<const char*> vBC, vICMS, vPIS, vCOFINS;
};

void PrintTo(const TCasoRegime& caso, std::ostream* os)
{
    *os << caso.nome;
}

class ImpostosDoQueSeCobraTest : public janelanfce::TesteJanelaNFCe,
                                 public ::testing::WithParamInterface<TCasoRegime>
{
};

TEST_P(ImpostosDoQueSeCobraTest, LinhaNotaEResumo)
{
    const TCasoRegime& caso = GetParam();
    Iniciar({}, false,
            std::string("UPDATE CONFIGURACAO SET IE='110.042.490.114', REGIME_TRIB=") + caso.regime + ";");
    respondedor_->responderQuantidade = janelateste::Quantidades({"3"});
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    codigo_ = janela_->CodigoVendaAtual();
    Digitar(QStringLiteral("3"));
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 1) << Mensagens();
    EXPECT_EQ(janela_->lblValorTotal->text(), QStringLiteral("R$ 26,97"));
    respondedor_->pagar = [](TFrmPagamento* pagamento) {
        janelateste::Pagar(pagamento, {{M::Debito, "26,97"}});
    };
    ASSERT_TRUE(Finalizar()) << Mensagens();
    EXPECT_EQ(Mensagens(), "");

    QSqlQuery item = Consulta(
        QStringLiteral(
            "SELECT VLR_TOTAL, VLR_DESCONTO, VLR_ICMS, VPIS, VCOFINS FROM VENDAS_ITENS WHERE CODIGO=%1")
            .arg(codigo_));
    ASSERT_TRUE(item.next());
    const auto m = [](const QVariant& v) { return Money::FromDouble(v.toDouble()); };
    EXPECT_EQ(m(item.value(0)), Valor("29.97"));
    EXPECT_EQ(m(item.value(1)), Valor("3.00"));
    EXPECT_EQ(m(item.value(2)), Valor("4.85"));
    EXPECT_EQ(m(item.value(3)), Valor("0.45"));
    EXPECT_EQ(m(item.value(4)), Valor("2.05"));
    QSqlQuery venda = Consulta(
        QStringLiteral("SELECT TOTAL_NF, ICMS_VALOR, VPIS, VCOFINS, EMISSAO FROM VENDAS WHERE CODIGO=%1")
            .arg(codigo_));
    ASSERT_TRUE(venda.next());
    EXPECT_EQ(m(venda.value(0)), Valor("26.97"));
    EXPECT_EQ(m(venda.value(1)), Valor("4.85"));
    EXPECT_EQ(m(venda.value(2)), Valor("0.45"));
    EXPECT_EQ(m(venda.value(3)), Valor("2.05"));

    const janelanfce::TLinhaNFCe l = Linha();
    ASSERT_EQ(l.transmitido, QStringLiteral("SIM")) << l.situacao.toStdString();
    const std::string arquivo = platform::MapWindowsPath(l.arquivo.toStdString());
    const std::string xml = fiscalteste::LerArquivo(arquivo);
    const auto valores = [&xml](const char* tag) {
        std::vector<std::string> v;
        for (const std::string& e : Elementos(xml, tag))
            v.push_back(Valor(e).FormatBR(2));
        return v;
    };
    const auto esperado = [](const std::vector<const char*>& v) {
        return std::vector<std::string>(v.begin(), v.end());
    };
    EXPECT_EQ(valores("vNF"), esperado({"26,97"}));
    EXPECT_EQ(valores("vBC"), esperado(caso.vBC)) << xml;
    EXPECT_EQ(valores("vICMS"), esperado(caso.vICMS)) << xml;
    EXPECT_EQ(valores("vPIS"), esperado(caso.vPIS)) << xml;
    EXPECT_EQ(valores("vCOFINS"), esperado(caso.vCOFINS)) << xml;
    ConferirRegras(xml, arquivo);

    // The summary's ICMS section: the rate's tax and, as its base, what was charged.
    const QStringList resumo =
        TRelatorioGerencial(janela_->Contexto().ConexaoPrincipal(), janela_->Contexto().Configuracao)
            .Linhas(QStringLiteral("RESUMO"), venda.value(4).toDate());
    for (const char* rotulo : {"18,00", "TOTAL"}) {
        const QString linha = QString::fromLatin1(rotulo).leftJustified(30) +
                              QStringLiteral("4,85").rightJustified(10) + QString(9, ' ') +
                              QStringLiteral("26,97").rightJustified(12);
        EXPECT_TRUE(resumo.contains(linha)) << linha.toStdString() << "\n" << resumo.join('\n').toStdString();
    }
    Conferir();
}

INSTANTIATE_TEST_SUITE_P(Casos, ImpostosDoQueSeCobraTest,
                         ::testing::Values(TCasoRegime{"RegimeNormal",
                                                       "3",
                                                       {"26,97", "26,97", "26,97", "26,97"},
                                                       {"4,85", "4,85"},
                                                       {"0,45", "0,45"},
                                                       {"2,05", "2,05"}},
                                           TCasoRegime{"SimplesNacional",
                                                       "1",
                                                       {"26,97", "26,97", "0,00"},
                                                       {"0,00"},
                                                       {"0,45", "0,45"},
                                                       {"2,05", "2,05"}}),
                         [](const ::testing::TestParamInfo<TCasoRegime>& info) { return info.param.nome; });

} // namespace
