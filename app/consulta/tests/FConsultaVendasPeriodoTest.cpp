// The consultation as the operator uses it. Its "Período": click the blank
// date, type it (with or without the slashes), click on, "&Procurar". Sales of
// three days; the grid lists each sale found once per item row. "Excluir Nota"
// of the sale detail reached by a search run with Enter, a number typed
// afterwards without Enter and a double click on the first row.

#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "BancoVendaFixture.h"
#include "Configuracao.h"
#include "DisplayX11.h"
#include "FConsultaVendas.h"
#include "FPergunta.h"
#include "FSenha.h"
#include "JanelaTeste.h"
#include "TCampoData.h"

namespace
{

const QDate kDia(2026, 12, 14);

class FConsultaVendasPeriodoTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        janelateste::GarantirAplicacao();
        // Two sales on the day, one the day before, one the day after; one product each.
        const struct {
            int venda;
            QDate data;
            int produto;
        } vendas[] = {{9001, kDia, 9101},
                      {9002, kDia, 9102},
                      {9003, kDia.addDays(-1), 9103},
                      {9004, kDia.addDays(1), 9101}};
        for (const auto& v : vendas) {
            Inserir("VENDAS", {{"CODIGO", v.venda},
                               {"EMISSAO", v.data},
                               {"HORA", QTime(9, 15)},
                               {"STATUS", "S"},
                               {"VENDEDOR", 1},
                               {"CAIXA_ID", 7},
                               {"VALOR_PRODUTOS", 5.0},
                               {"TOTAL_NF", 5.0}});
            Inserir("VENDAS_ITENS", {{"CODIGO", v.venda},
                                     {"ITEM", 1},
                                     {"IDPRODUTO", v.produto},
                                     {"DESCRICAO", QString("PRODUTO %1").arg(v.produto)},
                                     {"CODIGOBARRA", QString::number(v.produto)},
                                     {"UND", "UN"},
                                     {"QUANTIDADE", 1.0},
                                     {"VLR_UNIT", 5.0},
                                     {"VLR_TOTAL", 5.0},
                                     {"VLR_DESCONTO", 0.0},
                                     {"BALANCA", "N"},
                                     {"STATUS", ""}});
        }
        DefinirRespostaPergunta([this](TFrmPergunta& janela) {
            mensagens_ << janela.lblMensagem->text();
            janela.btnOk->click();
        });
    }
    void TearDown() override
    {
        DefinirRespostaPergunta({});
        BancoVendaFixture::TearDown();
    }

    // The window shown and active, as the operator finds it.
    static bool NaTela(QWidget& janela)
    {
        janela.show();
        if (!QTest::qWaitForWindowExposed(&janela))
            return false;
        janela.activateWindow();
        return QTest::qWaitForWindowActive(&janela);
    }
    // A click in the field, then the text typed key by key.
    static void Digitar(QWidget* campo, const QString& texto)
    {
        QTest::mouseClick(campo, Qt::LeftButton, {}, campo->rect().center());
        QTest::keyClicks(campo, texto);
    }
    // What a field shows (a blank field may hold spaces).
    static std::string Texto(const QWidget* campo)
    {
        return campo->property("text").toString().trimmed().toStdString();
    }
    // The sale numbers of the grid, each once, in order.
    static QList<int> Notas(const QTableWidget* grade)
    {
        QList<int> notas;
        for (int l = 0; l < grade->rowCount(); ++l)
            if (const int nota = grade->item(l, 0)->text().toInt(); !notas.contains(nota))
                notas << nota;
        return notas;
    }

    QStringList mensagens_;
};

// Each row: the product typed (may be empty), then the start and end dates
// typed into the blank fields (an empty one is left untouched); what the two
// fields show after the search, the sales listed and the text the message
// quotes as no date (none: no message).
TEST_F(FConsultaVendasPeriodoTest, DataDigitadaBuscaAquelePeriodo)
{
    const struct {
        const char* nome;
        const char* produto;
        const char* inicio;
        const char* fim;
        const char* mostraInicio;
        const char* mostraFim;
        QList<int> notas;
        const char* ilegivel;
    } casos[] = {
        {"ComBarras", "", "14/12/2026", "14/12/2026", "14/12/2026", "14/12/2026", {9001, 9002}, ""},
        {"SemBarras", "", "14122026", "14122026", "14/12/2026", "14/12/2026", {9001, 9002}, ""},
        {"DoisDias", "", "13122026", "14/12/2026", "13/12/2026", "14/12/2026", {9001, 9002, 9003}, ""},
        // Blank: the search goes without that date, as ever (an open period matches no row).
        {"DatasEmBranco", "9101", "", "", "", "", {9001, 9004}, ""},
        {"InicioEmBranco", "9103", "", "14122026", "", "14/12/2026", {9003}, ""},
        // Not a date: said, and nothing listed; the text stays for the operator to mend.
        {"DiaQueNaoExiste", "", "14/12/2026", "32/12/2026", "14/12/2026", "32/12/2026", {}, "32/12/2026"},
        {"Incompleta", "", "1412", "14122026", "1412", "14/12/2026", {}, "1412"},
    };
    pdvtest::AnotarPlataforma();
    TRConfiguracao configuracao;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens_.clear();
        TFrmConsultaVendas consulta(principal, configuracao, 1);
        ASSERT_TRUE(NaTela(consulta));
        QWidget* inicio = consulta.edtDataInicial;
        QWidget* fim = consulta.edtDataFinal;
        EXPECT_EQ(Texto(inicio), "");
        EXPECT_EQ(Texto(fim), "");
        if (*c.produto)
            Digitar(consulta.edtProduto, QString::fromLatin1(c.produto));
        if (*c.inicio) {
            Digitar(inicio, QString::fromLatin1(c.inicio));
            QTest::mouseClick(fim, Qt::LeftButton, {}, fim->rect().center());
            EXPECT_EQ(Texto(inicio), c.mostraInicio) << "on leaving the field";
        }
        if (*c.fim)
            Digitar(fim, QString::fromLatin1(c.fim));
        QTest::mouseClick(consulta.btnProcurar, Qt::LeftButton);

        EXPECT_EQ(Texto(inicio), c.mostraInicio);
        EXPECT_EQ(Texto(fim), c.mostraFim);
        EXPECT_EQ(Notas(consulta.Grade), c.notas);
        const QString mensagem =
            QStringLiteral("A data \"%1\" do período não é válida: digite-a como dd/mm/aaaa.")
                .arg(c.ilegivel);
        EXPECT_EQ(mensagens_.join('\n').toStdString(), *c.ilegivel ? mensagem.toStdString() : "");
    }
}

// Sale 9001 given a second item (19,59) is worth 24,59; sale 9004 sells its product 9101 too.
// Each case: the field the search is typed in and run with Enter, then "9004" typed in the
// number without Enter, the first row (9001) opened and "Excluir Nota" clicked with the
// manager's password; the sales left and the audit line written.
TEST_F(FConsultaVendasPeriodoTest, ExcluirNotaSoDaVendaMostradaComOTotalDela)
{
    Inserir("VENDAS_ITENS", {{"CODIGO", 9001},
                             {"ITEM", 2},
                             {"IDPRODUTO", 9102},
                             {"DESCRICAO", "PRODUTO 9102"},
                             {"UND", "UN"},
                             {"QUANTIDADE", 1.0},
                             {"VLR_UNIT", 19.59},
                             {"VLR_TOTAL", 19.59},
                             {"VLR_DESCONTO", 0.0},
                             {"BALANCA", "N"},
                             {"STATUS", ""}});
    const struct {
        const char* nome;
        bool porProduto;
        const char* busca;
        bool habilitado;
        int vendasRestantes;
        const char* historico;
    } casos[] = {
        // Found by its product with another sale's rows: no sale was asked for by number.
        {"PeloProduto", true, "9101", false, 2, ""},
        // Found by its number: that sale goes, whatever number was typed since, recorded at
        // its own total.
        {"PeloNumero", false, "9001", true, 1, "Excluiu a Nota : 9001 no Valor de 24,59"},
    };
    // The detail: what it shows, then "Excluir Nota" and "&Fechar" clicked; the manager's
    // password when it is asked.
    std::string notaMostrada;
    bool excluirHabilitado = false;
    QTimer respondedor;
    respondedor.setInterval(10);
    QObject::connect(&respondedor, &QTimer::timeout, &respondedor, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("respondida").toBool())
            return;
        modal->setProperty("respondida", true);
        if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
            QTest::keyClicks(senha->edtsenha, QStringLiteral("999"));
            QTest::keyClick(senha->edtsenha, Qt::Key_Return);
        } else if (auto* detalhe = qobject_cast<TFrmMostraVendas*>(modal)) {
            QTimer::singleShot(0, detalhe, [&, detalhe] {
                notaMostrada = detalhe->lblNota->text().toStdString();
                excluirHabilitado = detalhe->btnExcluirNota->isEnabled();
                QTest::mouseClick(detalhe->btnExcluirNota, Qt::LeftButton);
                QTest::mouseClick(detalhe->btnFechar, Qt::LeftButton);
            });
        }
    });
    respondedor.start();
    pdvtest::AnotarPlataforma();
    TRConfiguracao configuracao;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens_.clear();
        notaMostrada.clear();
        TFrmConsultaVendas consulta(principal, configuracao, 1);
        ASSERT_TRUE(NaTela(consulta));
        QLineEdit* campo = c.porProduto ? consulta.edtProduto : consulta.edtNota;
        Digitar(campo, QString::fromLatin1(c.busca));
        QTest::keyClick(campo, Qt::Key_Return);
        ASSERT_GT(consulta.Grade->rowCount(), 0);
        ASSERT_EQ(consulta.Grade->item(0, 0)->text(), "9001");
        Digitar(consulta.edtNota, QStringLiteral("9004"));
        const QRect celula = consulta.Grade->visualItemRect(consulta.Grade->item(0, 0));
        QTest::mouseClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(consulta.Grade->viewport(), Qt::LeftButton, {}, celula.center());

        EXPECT_EQ(notaMostrada, "9001");
        EXPECT_EQ(excluirHabilitado, c.habilitado);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENDAS WHERE CODIGO IN (9001, 9004)").toInt(),
                  c.vendasRestantes);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENDAS WHERE CODIGO = 9004").toInt(), 1);
        EXPECT_EQ(Valor("SELECT LIST(HISTORICO) FROM SENTINELA").toString().toStdString(), c.historico);
        EXPECT_EQ(mensagens_.contains(QStringLiteral("Nota Excluída com Sucesso")), c.habilitado);
    }
}

// Both on a real X display, where the focus moves as the operator's clicks move it.
TEST(FConsultaVendasPeriodoX11Test, NoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r = pdvtest::RodarNoDisplayX11("FConsultaVendasPeriodoTest.*");
    EXPECT_TRUE(r.passou) << r.saida;
}

} // namespace
