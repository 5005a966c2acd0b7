// Deletions in F2 after sales made through the real main window, offscreen, on the demo
// terminal without a fiscal document. BISCOITO carries its product's own 10 % (the row's
// VLR_TOTAL is the gross figure, VLR_DESCONTO beside it); ARROZ is given 10 % with F11 (its
// VLR_TOTAL is already net). F2, a search typed and run with Enter, a double click on a row of
// the sale, "&Excluir Item" (Alt+E) or "Excluir &Nota" (Alt+N), "Sim", the seller's password:
// each return row is what the sale took for the item, so a sale's rows add up to its total,
// and each audit line names that sale's own total.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "FConsultaVendas.h"
#include "FManutencaoNFe.h"
#include "ConsultaNaJanelaTestBase.h"
#include "RelatorioGerencial.h"

namespace
{

class FConsultaExclusaoTest : public consultateste::TesteConsultaNaJanela
{
  protected:
    void SetUp() override
    {
        TesteManutencao::SetUp();
        AbrirComConsultaEDetalhe([this](TFrmConsultaVendas& consulta) { NaConsulta(consulta); },
                                 [this](TFrmMostraVendas& detalhe) { NoDetalhe(detalhe); });
    }

    // F2; `busca` typed in the number field (or the product field) and Enter; the first row of
    // sale `nota` double-clicked; in its detail each accelerator key pressed with Alt, in order.
    void Excluir(const QString& busca, bool porProduto, int nota, std::vector<Qt::Key> teclas)
    {
        busca_ = busca;
        porProduto_ = porProduto;
        nota_ = nota;
        teclas_ = std::move(teclas);
        detalheAberto_ = false;
        Tecla(Qt::Key_F2);
        EXPECT_TRUE(detalheAberto_) << "no row of sale " << nota;
    }

    Money Soma(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        return q.exec(sql) && q.next() ? Money::FromDouble(q.value(0).toDouble()).RoundTo(2) : Money(-1);
    }
    Money TotalNF(int venda)
    {
        return Soma(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1").arg(venda));
    }
    Money Devolvido()
    {
        return Soma(QStringLiteral("SELECT SUM(VALOR_DEVOLUCAO) FROM CAIXA_DEVOLUCAO_EXCLUSAO"));
    }
    int Contar(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    void Sql(const QString& sql) { env_->runSql(pdvtest::Database::Main, sql.toStdString() + ";"); }

    // "TOTAL DA GAVETA" of the summary of today printed now with that operator logged in (0:
    // none, the whole day's).
    Money Gaveta(int operador)
    {
        const auto registradores = Registradores(operador, relogio_.date());
        const auto total = registradores.find("TOTAL DA GAVETA");
        return total != registradores.end() ? Money::Parse(total->second) : Money(-1);
    }
    // Today's registers, as Registradores.
    std::map<std::string, std::string> Resumo(int operador)
    {
        return Registradores(operador, relogio_.date());
    }
    // The session open now closed, and the next one opened, with nothing in its drawer.
    int ProximaSessao()
    {
        Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));
        AbrirCaixa();
        return Contar(QStringLiteral("SELECT MAX(ID) FROM MOVIMENTO"));
    }
    // F10, F7, the sale's row, "Cancelar Venda", confirmed.
    void Cancelar(int venda)
    {
        ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
            ASSERT_TRUE(janela.SelecionarVenda(venda));
            janela.btnCancelar->click();
        }));
        EXPECT_NE(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
    }
    // Every return row: "session type amount".
    std::vector<std::string> Devolucoes()
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT CAIXA_ID, TIPO_EXCLUSAO, VALOR_DEVOLUCAO FROM CAIXA_DEVOLUCAO_EXCLUSAO ORDER BY ID")));
        std::vector<std::string> devolucoes;
        while (q.next())
            devolucoes.push_back(QStringLiteral("%1 %2 %3")
                                     .arg(q.value(0).toInt())
                                     .arg(q.value(1).toString(), q.value(2).toString())
                                     .toStdString());
        return devolucoes;
    }

    std::vector<std::string> Historicos()
    {
        std::vector<std::string> linhas;
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT HISTORICO FROM SENTINELA ORDER BY SENTINELA_ID")));
        while (q.next())
            linhas.push_back(q.value(0).toString().toStdString());
        return linhas;
    }

  private:
    void NaConsulta(TFrmConsultaVendas& consulta)
    {
        QLineEdit* campo = porProduto_ ? consulta.edtProduto : consulta.edtNota;
        QTest::mouseClick(campo, Qt::LeftButton, {}, campo->rect().center());
        QTest::keyClicks(campo, busca_);
        QTest::keyClick(campo, Qt::Key_Return);
        for (int l = 0; l < consulta.Grade->rowCount(); ++l) {
            if (consulta.Grade->item(l, 0)->text().toInt() != nota_)
                continue;
            const QRect celula = consulta.Grade->visualItemRect(consulta.Grade->item(l, 0));
            QTest::mouseClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
            QTest::mouseDClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
            break;
        }
        consulta.btnFechar->click();
    }

    void NoDetalhe(TFrmMostraVendas& detalhe)
    {
        detalheAberto_ = true;
        // Shortcuts reach the active window only.
        QApplication::setActiveWindow(&detalhe);
        for (Qt::Key tecla : teclas_) {
            QPushButton* botao = tecla == Qt::Key_E ? detalhe.btnExcluirItem : detalhe.btnExcluirNota;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &detalhe, tecla,
                            Qt::AltModifier);
            // The accelerator presses the button and clicks it once it is let go.
            EXPECT_TRUE(QTest::qWaitFor([botao] { return !botao->isDown(); }));
        }
        detalhe.btnFechar->click();
    }

    QString busca_;
    bool porProduto_ = false;
    int nota_ = 0;
    std::vector<Qt::Key> teclas_;
    bool detalheAberto_ = false;
};

// BISCOITO x 3 (29,97 less its own 3,00) and ARROZ less 10 % by F11 (9,00), paid 35,97: its
// BISCOITO deleted alone, then the rest of the sale; BISCOITO x 1 (8,99) and ARROZ (10,00)
// deleted whole. Each sale's return rows add up to its total; the message shows the item's
// value as the detail does.
TEST_F(FConsultaExclusaoTest, DevolucoesSomamOTotalDaVenda)
{
    const int primeira = Vender({{"3", "3"}, {"1", nullptr, "10"}}, "35,97");
    ASSERT_GT(primeira, 0) << Mensagens();
    const int segunda = Vender({{"3"}, {"1"}}, "18,99");
    ASSERT_GT(segunda, 0) << Mensagens();
    ASSERT_EQ(TotalNF(primeira), Money::Parse("35,97"));
    ASSERT_EQ(TotalNF(segunda), Money::Parse("18,99"));
    ASSERT_EQ(Soma(QStringLiteral("SELECT SUM(VLR_TOTAL) FROM VENDAS_ITENS WHERE CODIGO=%1").arg(primeira)),
              Money::Parse("38,97"))
        << "BISCOITO's row keeps its gross figure beside its discount";

    mensagens_.clear();
    Excluir(QString::number(primeira), false, primeira, {Qt::Key_E});
    EXPECT_NE(Mensagens().find("Confirma Exclusão do Item?"), std::string::npos) << Mensagens();
    EXPECT_NE(Mensagens().find("Devoluções/Exclusões de : R$ 26,97\n"), std::string::npos) << Mensagens();
    EXPECT_EQ(Devolvido(), Money::Parse("26,97"));
    Excluir(QString::number(primeira), false, primeira, {Qt::Key_N});
    EXPECT_EQ(Devolvido(), Money::Parse("35,97"));

    Excluir(QString::number(segunda), false, segunda, {Qt::Key_N});
    EXPECT_EQ(Soma(QStringLiteral("SELECT SUM(VALOR_DEVOLUCAO) FROM CAIXA_DEVOLUCAO_EXCLUSAO "
                                  "WHERE TIPO_EXCLUSAO='N'")),
              Money::Parse("9,00") + Money::Parse("18,99"));
    EXPECT_EQ(Devolvido(), Money::Parse("35,97") + Money::Parse("18,99"));
    const std::string p = std::to_string(primeira), s = std::to_string(segunda);
    EXPECT_EQ(Historicos(), (std::vector<std::string>{"Excluiu a Nota : " + p + " no Valor de 35,97",
                                                      "Excluiu a Nota : " + p + " no Valor de 9,00",
                                                      "Excluiu a Nota : " + s + " no Valor de 18,99"}));
    EXPECT_EQ(Soma(QStringLiteral("SELECT COUNT(*) FROM VENDAS")), Money());
}

// AÇÚCAR in two sales (ARROZ + AÇÚCAR, 14,59; AÇÚCAR + SABONETE, 7,09). Found by the product,
// both rows on screen: the second sale's row opened and its item deleted records that sale's
// own total, not the rows' sum.
TEST_F(FConsultaExclusaoTest, ExcluirItemPeloProdutoComOTotalDaPropriaVenda)
{
    const int primeira = Vender({{"1"}, {"4"}}, "14,59");
    ASSERT_GT(primeira, 0) << Mensagens();
    const int segunda = Vender({{"4"}, {"7"}}, "7,09");
    ASSERT_GT(segunda, 0) << Mensagens();
    ASSERT_EQ(TotalNF(segunda), Money::Parse("7,09"));

    mensagens_.clear();
    Excluir(QStringLiteral("4"), true, segunda, {Qt::Key_E});
    EXPECT_EQ(Historicos(),
              std::vector<std::string>{"Excluiu a Nota : " + std::to_string(segunda) + " no Valor de 7,09"})
        << Mensagens();
    EXPECT_EQ(Devolvido(), Money::Parse("4,59"));
    EXPECT_EQ(Soma(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=%1").arg(primeira)),
              Money::Parse("2"));
    EXPECT_EQ(Soma(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=%1").arg(segunda)),
              Money::Parse("1"));
}

// A day of two sessions on the demo till. Session 1 sells ARROZ (10,00) and AÇÚCAR + SABONETE
// (7,09), both in cash, and closes; session 2 opens with nothing in its drawer, and there sale 1
// is cancelled (F10, F7, "Cancelar Venda") and the AÇÚCAR of sale 2 deleted (F2, Alt+E): the
// drawer of session 2 pays both back. "Excluir Nota" of sale 2 is refused there, saying why:
// taken away whole, it would leave session 1's books. Each session's summary, printed while it
// is open, is what its drawer holds, and the two add up to the day's with no operator.
TEST_F(FConsultaExclusaoTest, OCaixaAbertoPagaAsDevolucoesDasVendasDeOutraSessao)
{
    const int primeira = Vender({{"1"}}, "10,00");
    ASSERT_GT(primeira, 0) << Mensagens();
    const int segunda = Vender({{"4"}, {"7"}}, "7,09");
    ASSERT_GT(segunda, 0) << Mensagens();
    const Money sessao1 = Gaveta(1);
    EXPECT_EQ(sessao1, Money::Parse("17,09"));

    const int sessao = ProximaSessao();
    Cancelar(primeira);
    mensagens_.clear();
    Excluir(QString::number(segunda), false, segunda, {Qt::Key_E});
    EXPECT_NE(Mensagens().find("Devoluções/Exclusões de : R$ 4,59"), std::string::npos) << Mensagens();
    mensagens_.clear();
    Excluir(QString::number(segunda), false, segunda, {Qt::Key_N});
    EXPECT_EQ(Mensagens(), "Atenção: A venda " + std::to_string(segunda) +
                               " é de outra sessão de caixa, que já a contou, e não pode ser excluída "
                               "inteira no caixa aberto. Exclua os seus itens um a um (\"Excluir Item\"): a "
                               "devolução de cada um sai deste caixa.\n");
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=%1").arg(segunda)), 1);

    const std::string s2 = std::to_string(sessao);
    EXPECT_EQ(Devolucoes(), (std::vector<std::string>{s2 + " C 10", s2 + " I 4.59"}));

    const Money sessao2 = Gaveta(1);
    EXPECT_EQ(sessao2, -Money::Parse("14,59"));
    Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));
    EXPECT_EQ(Gaveta(0), sessao1 + sessao2);
}

// AÇÚCAR and ARROZ (14,59, paid 20,00): AÇÚCAR deleted (F2, Alt+E) and then the sale cancelled
// (F10, F7), once in the sale's own session and once, for the same sale made again, in the next
// session. The books pay back 14,59 and no more: in its own session the sale simply leaves the
// drawer's figures, its item's return with it; in the next one the refund is what the return did
// not pay. Each drawer total ends where the money left it, and the sessions add up to the day.
TEST_F(FConsultaExclusaoTest, ItemExcluidoEDepoisAVendaCanceladaDevolveOQueAVendaTomou)
{
    const std::map<std::string, std::string> zero{{"Dinheiro", "0,00"},
                                                  {"TEFPos-Credito", "0,00"},
                                                  {"TEFPos-Debito", "0,00"},
                                                  {"TOTAL DA GAVETA", "0,00"}};
    const int primeira = Vender({{"4"}, {"1"}}, "20,00");
    ASSERT_GT(primeira, 0) << Mensagens();
    Excluir(QString::number(primeira), false, primeira, {Qt::Key_E});
    Cancelar(primeira);
    EXPECT_EQ(Resumo(1), zero) << "the session as before the sale";

    const int segunda = Vender({{"4"}, {"1"}}, "20,00");
    ASSERT_GT(segunda, 0) << Mensagens();
    const auto sessao1 = Resumo(1);
    EXPECT_EQ(sessao1.at("TOTAL DA GAVETA"), "14,59");
    const int sessao = ProximaSessao();
    mensagens_.clear();
    Excluir(QString::number(segunda), false, segunda, {Qt::Key_E});
    EXPECT_NE(Mensagens().find("Devoluções/Exclusões de : R$ 4,59"), std::string::npos) << Mensagens();
    Cancelar(segunda);
    const std::string s1 = std::to_string(sessao - 1), s2 = std::to_string(sessao);
    EXPECT_EQ(Devolucoes(), (std::vector<std::string>{s1 + " I 4.59", s2 + " I 4.59", s2 + " C 10"}));
    const auto sessao2 = Resumo(1);
    EXPECT_EQ(sessao2, (std::map<std::string, std::string>{{"DEVOLUCAO", "14,59"},
                                                           {"Dinheiro", "-14,59"},
                                                           {"TEFPos-Credito", "0,00"},
                                                           {"TEFPos-Debito", "0,00"},
                                                           {"TOTAL DA GAVETA", "-14,59"}}));
    Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));
    EXPECT_EQ(Resumo(0), zero);
    EXPECT_EQ(SomaDasLinhas({sessao1, sessao2}), zero);
}

// AÇÚCAR by debit card (4,59), ARROZ by credit card (10,00), and both (14,59) by debit 5,00 and
// cash 20,00 (change 10,41), sold in session 1 and cancelled in session 2: each line of session
// 2's summary moves by what the sales counted on it, and the sessions add up to the day line by
// line.
TEST_F(FConsultaExclusaoTest, VendasNoCartaoCanceladasNoCaixaSeguinteSaemDaLinhaDeCadaCartao)
{
    using janelateste::TMeioPagamento;
    const std::vector<int> vendas{
        Vender({{"4"}}, "", {{TMeioPagamento::Debito, "4,59"}}),
        Vender({{"1"}}, "", {{TMeioPagamento::Credito, "10,00"}}),
        Vender({{"1"}, {"4"}}, "", {{TMeioPagamento::Debito, "5,00"}, {TMeioPagamento::Dinheiro, "20,00"}})};
    for (int venda : vendas)
        ASSERT_GT(venda, 0) << Mensagens();
    const auto sessao1 = Resumo(1);
    EXPECT_EQ(sessao1, (std::map<std::string, std::string>{{"Dinheiro", "9,59"},
                                                           {"TEFPos-Credito", "10,00"},
                                                           {"TEFPos-Debito", "9,59"},
                                                           {"TOTAL DA GAVETA", "29,18"}}));
    ProximaSessao();
    for (int venda : vendas)
        Cancelar(venda);
    const auto sessao2 = Resumo(1);
    EXPECT_EQ(sessao2, (std::map<std::string, std::string>{{"DEVOLUCAO", "9,59"},
                                                           {"Dinheiro", "-9,59"},
                                                           {"TEFPos-Credito", "-10,00"},
                                                           {"TEFPos-Debito", "-9,59"},
                                                           {"TOTAL DA GAVETA", "-29,18"}}));
    Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));
    const auto doDia = Resumo(0);
    EXPECT_EQ(doDia.at("TOTAL DA GAVETA"), "0,00");
    EXPECT_EQ(SomaDasLinhas({sessao1, sessao2}), doDia);
}

// AÇÚCAR and 2 x ARROZ (24,59) by debit card; AÇÚCAR deleted (F2, Alt+E), 4,59 paid back in
// cash; then the sale cancelled (F10, F7): the card is to be reversed by the 20,00 left, not the
// sale's 24,59, and the cashier is told so below "Venda cancelada com sucesso." and on the slip
// the cancellation prints. Once all in one session (the sale just leaves it, nothing written),
// and once sold in session 1, its item deleted in session 2 and cancelled in session 3 (the
// refund row: 20,00 on the debit card).
TEST_F(FConsultaExclusaoTest, CanceladaDepoisDeUmItemDevolvidoDizQuantoEstornarNoCartao)
{
    using janelateste::TMeioPagamento;
    const std::string devolucao =
        "R$ 4,59 desta venda já foram devolvidos em dinheiro na exclusão de itens.\n"
        "Estornar R$ 20,00 no cartão de débito.\n"
        "No cartão, estorne só esse valor, não o total da venda.";
    auto& impressos = dynamic_cast<consultateste::CupomAnotado&>(*janela_->Contexto().ServicosFiscais);
    for (const bool sessoesSeguintes : {false, true}) {
        SCOPED_TRACE(sessoesSeguintes ? "cancelled two sessions later" : "all in one session");
        const int venda = Vender({{"4"}, {"1"}, {"1"}}, "", {{TMeioPagamento::Debito, "24,59"}});
        ASSERT_GT(venda, 0) << Mensagens();
        EXPECT_EQ(TotalNF(venda), Money::Parse("24,59"));
        if (sessoesSeguintes)
            ProximaSessao();
        Excluir(QString::number(venda), false, venda, {Qt::Key_E});
        EXPECT_NE(Mensagens().find("Devoluções/Exclusões de : R$ 4,59"), std::string::npos) << Mensagens();
        const int sessao = sessoesSeguintes ? ProximaSessao() : 0;
        impressos.comprovantes.clear();
        Cancelar(venda);

        EXPECT_NE(Mensagens().find("Cancelamento: Venda cancelada com sucesso.\n" + devolucao + "\n"),
                  std::string::npos)
            << Mensagens();
        ASSERT_EQ(impressos.comprovantes.size(), 1u);
        const QString comprovante = impressos.comprovantes.front();
        EXPECT_TRUE(comprovante.startsWith(
            QStringLiteral("CANCELAMENTO DE VENDA\nVenda: %1\r\n").arg(venda, 6, 10, QLatin1Char('0'))))
            << comprovante.toStdString();
        EXPECT_TRUE(comprovante.endsWith(
            QString::fromStdString(devolucao).replace(QLatin1Char('\n'), QStringLiteral("\r\n"))))
            << comprovante.toStdString();

        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAIXA_ID, VALOR_DEVOLUCAO, VALOR_CARTAOCREDITO, "
                                          "VALOR_CARTAODEBITO FROM CAIXA_DEVOLUCAO_EXCLUSAO WHERE "
                                          "TIPO_EXCLUSAO='C' AND IDVENDA=%1")
                               .arg(venda)));
        ASSERT_EQ(q.next(), sessoesSeguintes);
        if (!sessoesSeguintes)
            continue;
        EXPECT_EQ(q.value(0).toInt(), sessao);
        EXPECT_EQ(Money::FromDouble(q.value(1).toDouble()).RoundTo(2), Money::Parse("20,00"));
        EXPECT_EQ(Money::FromDouble(q.value(2).toDouble()).RoundTo(2), Money());
        EXPECT_EQ(Money::FromDouble(q.value(3).toDouble()).RoundTo(2), Money::Parse("20,00"));
        EXPECT_FALSE(q.next());
        EXPECT_EQ(Resumo(1).at("TEFPos-Debito"), "-20,00");
    }
}

// Session opened with 100,00: AÇÚCAR + ARROZ x 2 (24,59) by debit card, and ARROZ x 2 + AÇÚCAR by
// 10,00 credit card and 20,00 cash (change 5,41). AÇÚCAR of the first and the ARROZ line of the
// second paid back in cash (F2, Alt+E), then both sales cancelled (F10, F7): the cashier is told
// to reverse 20,00 on the debit card and 4,59 on the credit card. Done so, the drawer holds 90,00
// and the cards kept 4,59 (debit) and 5,41 (credit): each line of the summary says so, whether the
// sales were cancelled in their own session or in the next one (opened with nothing), and the
// day's, every session closed, is the sessions' sum line by line.
class CanceladasDepoisDeItensDevolvidosTest : public FConsultaExclusaoTest,
                                              public ::testing::WithParamInterface<bool>
{
};

TEST_P(CanceladasDepoisDeItensDevolvidosTest, CadaLinhaContaOQueSeMoveu)
{
    using janelateste::TMeioPagamento;
    const bool sessaoSeguinte = GetParam();
    Sql(QStringLiteral(
            "INSERT INTO REFORCO (IDMOVIMENTO, IDCAIXA, IDOPERADOR, DATA, VALOR) SELECT MAX(ID), 1, "
            "1, '%1', 100 FROM MOVIMENTO")
            .arg(relogio_.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    const int debito = Vender({{"4"}, {"1"}, {"1"}}, "", {{TMeioPagamento::Debito, "24,59"}});
    ASSERT_GT(debito, 0) << Mensagens();
    const int misto = Vender({{"1", "2"}, {"4"}}, "",
                             {{TMeioPagamento::Credito, "10,00"}, {TMeioPagamento::Dinheiro, "20,00"}});
    ASSERT_GT(misto, 0) << Mensagens();
    Excluir(QString::number(debito), false, debito, {Qt::Key_E});
    mensagens_.clear();
    Excluir(QString::number(misto), false, misto, {Qt::Key_E});
    EXPECT_NE(Mensagens().find("Devoluções/Exclusões de : R$ 20,00"), std::string::npos) << Mensagens();

    std::vector<std::map<std::string, std::string>> sessoes;
    if (sessaoSeguinte) {
        sessoes.push_back(Resumo(1));
        EXPECT_EQ(sessoes.back(), (std::map<std::string, std::string>{{"DEVOLUCAO", "24,59"},
                                                                      {"Dinheiro", "90,00"},
                                                                      {"TEFPos-Credito", "10,00"},
                                                                      {"TEFPos-Debito", "24,59"},
                                                                      {"TOTAL DA GAVETA", "124,59"}}));
        ProximaSessao();
    }
    mensagens_.clear();
    Cancelar(debito);
    EXPECT_NE(Mensagens().find("R$ 4,59 desta venda já foram devolvidos em dinheiro na exclusão de itens.\n"
                               "Estornar R$ 20,00 no cartão de débito.\n"),
              std::string::npos)
        << Mensagens();
    mensagens_.clear();
    Cancelar(misto);
    EXPECT_NE(Mensagens().find("R$ 20,00 desta venda já foram devolvidos em dinheiro na exclusão de itens.\n"
                               "Estornar R$ 4,59 no cartão de crédito.\n"),
              std::string::npos)
        << Mensagens();

    sessoes.push_back(Resumo(1));
    const std::map<std::string, std::string> moveu{{"Dinheiro", "90,00"},
                                                   {"TEFPos-Credito", "5,41"},
                                                   {"TEFPos-Debito", "4,59"},
                                                   {"TOTAL DA GAVETA", "100,00"}};
    if (sessaoSeguinte) {
        EXPECT_EQ(sessoes.back(), (std::map<std::string, std::string>{{"Dinheiro", "0,00"},
                                                                      {"TEFPos-Credito", "-4,59"},
                                                                      {"TEFPos-Debito", "-20,00"},
                                                                      {"TOTAL DA GAVETA", "-24,59"}}));
        // Each refund's lines name its sale.
        const QStringList linhas = LinhasDoResumo(1, relogio_.date());
        for (const auto& [venda, linha] : {std::pair{debito, QStringLiteral("TEFPos-Debito")},
                                           std::pair{misto, QStringLiteral("TEFPos-Credito")}}) {
            const QString esperada =
                QStringLiteral("  VENDA %1 CANCELADA").arg(venda).leftJustified(30) +
                linha.leftJustified(21) +
                (venda == debito ? QStringLiteral("20,00") : QStringLiteral("4,59")).rightJustified(10);
            EXPECT_TRUE(linhas.contains(esperada)) << esperada.toStdString() << "\n"
                                                   << linhas.join(QLatin1Char('\n')).toStdString();
        }
    } else {
        EXPECT_EQ(sessoes.back(), moveu);
    }
    Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));
    const auto doDia = Resumo(0);
    EXPECT_EQ(doDia, moveu);
    EXPECT_EQ(SomaDasLinhas(sessoes), moveu);
}

INSTANTIATE_TEST_SUITE_P(Casos, CanceladasDepoisDeItensDevolvidosTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "NaSessaoSeguinte" : "NaPropriaSessao";
                         });

// A refund another till booked into this till's open session while it runs (the row as that
// till's settling writes it: this terminal's, its open session, not told): the next F3 tells the
// cashier the sale, what to hand back and what the empty drawer lacks, before the sale; the F3
// after it tells nothing more.
TEST_F(FConsultaExclusaoTest, DevolucaoLancadaPorOutroCaixaAvisadaNaProximaVenda)
{
    const int venda = Vender({{"1"}}, "10,00");
    ASSERT_GT(venda, 0) << Mensagens();
    const int sessao = ProximaSessao();
    Sql(QStringLiteral("UPDATE VENDAS SET OPERACAO='C' WHERE CODIGO=%1").arg(venda));
    Sql(QStringLiteral(
            "INSERT INTO CAIXA_DEVOLUCAO_EXCLUSAO (CAIXA_ID, IDCAIXA, VALOR_DEVOLUCAO, DATA, HORA, "
            "VENDEDOR, TIPO_EXCLUSAO, IDVENDA) VALUES (%1, 1, 10, '%2', '10:00:00', 1, 'C', %3)")
            .arg(sessao)
            .arg(relogio_.date().toString(QStringLiteral("yyyy-MM-dd")))
            .arg(venda));
    mensagens_.clear();
    ASSERT_GT(Vender({{"4"}}, "4,59"), 0) << Mensagens();
    EXPECT_NE(
        Mensagens().find("A devolução da venda " + std::to_string(venda) + ", cancelada em " +
                         relogio_.date().toString(QStringLiteral("dd/MM/yyyy")).toStdString() +
                         ", foi lançada nesta sessão de caixa:\nDevolver R$ 10,00 em dinheiro.\n\nFalta "
                         "dinheiro na gaveta do caixa 1: com a devolução, o resumo da sessão (F10, F4) "
                         "mostra Dinheiro R$ -10,00. Faça um reforço de caixa (F10, F2) de R$ 10,00 antes "
                         "de devolver o dinheiro ao cliente."),
        std::string::npos)
        << Mensagens();
    mensagens_.clear();
    ASSERT_GT(Vender({{"4"}}, "4,59"), 0) << Mensagens();
    EXPECT_EQ(Mensagens().find("A devolução da venda"), std::string::npos) << Mensagens();
}

// A sale on a client's store credit and one in instalments (the client's FICHARIO and
// CREDIARIO rows beside each, as the payment writes them): "Excluir Nota" and "Excluir Item"
// refuse, saying why, and the sale, its items and the client's rows stay, with nothing booked
// as returned.
TEST_F(FConsultaExclusaoTest, VendaNoCrediarioOuParceladaNaoEExcluida)
{
    const struct {
        const char* tabela;
        const char* coluna;
        const char* linha;
    } casos[] = {
        {"FICHARIO", "VALORCREDIARIO",
         "INSERT INTO FICHARIO (EMPRESA, IDVENDA, CLIENTE, IDPRODUTO, FICHARIO_QUANTIDADE, FICHARIO_VALOR, "
         "FICHARIO_SITUACAO) VALUES (1, %1, 2, 1, 1, 10, 'A')"},
        {"CREDIARIO", "VALORPARCELADO",
         "INSERT INTO CREDIARIO (EMPRESA, IDVENDA, CLIENTE, CREDIARIO_PARCELA, CREDIARIO_VALOR, "
         "CREDIARIO_VENCIMENTO) VALUES (1, %1, 2, 1, 10, '2024-04-05')"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tabela);
        const int venda = Vender({{"1"}}, "10,00");
        ASSERT_GT(venda, 0) << Mensagens();
        Sql(QString::fromLatin1(caso.linha).arg(venda));
        Sql(QStringLiteral("UPDATE VENDAS SET VALORDINHEIRO=0, CLIENTE=2, %1=10 WHERE CODIGO=%2")
                .arg(QLatin1String(caso.coluna))
                .arg(venda));
        const std::string recusa = "Atenção: A venda " + std::to_string(venda) +
                                   " foi feita no crediário ou parcelada e não pode ser excluída aqui: o "
                                   "cliente continuaria devendo por ela. Os débitos e as parcelas do "
                                   "cliente são acertados na retaguarda.\n";
        for (Qt::Key tecla : {Qt::Key_N, Qt::Key_E}) {
            mensagens_.clear();
            Excluir(QString::number(venda), false, venda, {tecla});
            EXPECT_EQ(Mensagens(), recusa);
        }
        EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=%1").arg(venda)), 1);
        EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDVENDA=%2")
                             .arg(QLatin1String(caso.tabela))
                             .arg(venda)),
                  1);
    }
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM VENDAS")), 2);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM CAIXA_DEVOLUCAO_EXCLUSAO")), 0);
}

} // namespace
