/*
 * Opens the small item windows of the sale one by one, types into them as a cashier would, and
 * checks what the fields keep, how each window closes and which messages appear. The windows for
 * the item number, the document and the manual weight are checked by their widgets and result
 * alone. The item alteration window works through a TAlteraItem on the test database, so its tests
 * also read the item and product rows back. The base fixture sets up the database and answers
 * message windows.
 */
#include "FItemDialogos.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AlteraItem.h"
#include "BancoVendaFixture.h"
#include "FPergunta.h"
#include "JanelaTeste.h"

namespace
{

class FItemDialogosTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        BancoVendaFixture::SetUp();
        janelateste::GarantirAplicacao();
        DefinirRespostaPergunta([this](TFrmPergunta& p) {
            mensagens.push_back({p.lblMensagem->text().toStdString(), p.lblTitulo->text().toStdString()});
            p.accept();
        });
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the responder writes to this fixture's list,
        // so it goes first.
        DefinirRespostaPergunta({});
        BancoVendaFixture::TearDown();
    }
    void Mostrar(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
    // Text first, then title, of each message window answered.
    std::vector<std::pair<std::string, std::string>> mensagens;
};

TEST_F(FItemDialogosTest, NumeroDoItemMostraADescricao)
{
    // The window gets descriptions from this lookup, which knows item 2 only; any other number
    // gives an empty string and so an empty label.
    TFrmExcluirItem w([](int n) { return n == 2 ? QString("FEIJAO") : QString(); });
    Mostrar(w);
    QTest::keyClicks(w.EditNumItem, "2");
    EXPECT_EQ(w.lblproduto->text(), "FEIJAO");
    QTest::keyClick(w.EditNumItem, Qt::Key_Backspace);
    EXPECT_EQ(w.lblproduto->text(), "");
    // The letter is dropped as it is typed, so the field holds 2 and Return accepts it.
    QTest::keyClicks(w.EditNumItem, "x2");
    EXPECT_EQ(w.EditNumItem->text(), "2");
    QTest::keyClick(w.EditNumItem, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

struct CasoDocumentoJanela {
    const char* nome;
    const char* digitado;
    bool aceito;
    const char* mensagem; // "" none
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoDocumentoJanela& c, std::ostream* os)
{
    *os << c.nome;
}
// Adds the parameter to the item fixture in a class of its own, so the plain TEST_F cases do not
// need one.
class DocumentoNaJanela : public FItemDialogosTest, public ::testing::WithParamInterface<CasoDocumentoJanela>
{
};
TEST_P(DocumentoNaJanela, AceitaOuMostraOMotivo)
{
    const CasoDocumentoJanela& c = GetParam();
    TFrmCPFCNPJ w;
    Mostrar(w);
    QTest::keyClicks(w.EditDocumento, c.digitado);
    QTest::keyClick(w.EditDocumento, Qt::Key_Return);
    EXPECT_EQ(w.result() == QDialog::Accepted, c.aceito);
    // With no message the comparison falls back to an empty string, which is what the accepted
    // cases carry. An empty document is accepted; 52998224724 differs from the valid CPF in its
    // last check digit; ten digits fit neither the 11 of a CPF nor the 14 of a CNPJ.
    EXPECT_EQ(mensagens.empty() ? std::string() : mensagens[0].first, c.mensagem);
}
INSTANTIATE_TEST_SUITE_P(FItemDialogos, DocumentoNaJanela,
                         ::testing::Values(CasoDocumentoJanela{"Vazio", "", true, ""},
                                           CasoDocumentoJanela{"Cpf", "52998224725", true, ""},
                                           CasoDocumentoJanela{"CpfErrado", "52998224724", false,
                                                               "CPF inválido."},
                                           CasoDocumentoJanela{"DezDigitos", "1234567890", false,
                                                               "Documento informado não é CPF ou CNPJ."}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(FItemDialogosTest, PesoManualSoAceitaNumeros)
{
    TFrmInformarPesoManual w;
    Mostrar(w);
    QTest::keyClicks(w.EditPeso, "1a,5x");
    EXPECT_EQ(w.EditPeso->text(), "1,5");
    QTest::keyClick(w.EditPeso, Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

class FAlteraItemTest : public FItemDialogosTest
{
  protected:
    void SetUp() override
    {
        FItemDialogosTest::SetUp();
        // Runs after the base SetUp, which readies the database this row goes into.
        Inserir("VENDAS_ITENS", {{"CODIGO", 9501},
                                 {"ITEM", 1},
                                 {"IDPRODUTO", 1},
                                 {"DESCRICAO", "ARROZ TIPO 1 5KG"},
                                 {"CFOP", 5102},
                                 {"NCM", "10063021"},
                                 {"STATUS", ""}});
    }
    QString NcmDoItem() { return Valor("SELECT NCM FROM VENDAS_ITENS WHERE CODIGO=9501").toString(); }
};

TEST_F(FAlteraItemTest, OkGravaDepoisDeConferir)
{
    TAlteraItem a(principal, 9501, 1);
    TFrmAlteraItem w(a);
    Mostrar(w);
    EXPECT_EQ(w.lblDescricao->text(), "ARROZ TIPO 1 5KG");
    // Four digits are refused: the message shows, the window stays open and the stored NCM is
    // unchanged, so the same window can be corrected below.
    w.NCM->setText("1006");
    w.btnOk->click();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].first, "NCM inválido: informe os 8 dígitos do NCM.");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(NcmDoItem(), "10063021");

    w.NCM->setText("10063029");
    QTest::keyClick(w.NCM, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(NcmDoItem(), "10063029");
    // Confirming writes the new NCM to the product's record as well as to the item.
    EXPECT_EQ(Produto(1).value("IDNCM").toString(), "10063029");
}

TEST_F(FAlteraItemTest, CancelarRestauraEEscNaoGrava)
{
    TAlteraItem a(principal, 9501, 1);
    {
        // The inner block destroys the first window before a second one opens on the same
        // TAlteraItem.
        TFrmAlteraItem w(a);
        Mostrar(w);
        w.CFOP->setText("5405");
        w.btnSair->click();
        EXPECT_EQ(w.CFOP->text(), "5102");
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    TFrmAlteraItem w(a);
    Mostrar(w);
    // Eight digits, so the length check is not what keeps this NCM out of the database; leaving
    // with Esc is.
    w.NCM->setText("99999999");
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(NcmDoItem(), "10063021");
    EXPECT_EQ(Produto(1).value("IDNCM").toString(), "10063021");
}

} // namespace
