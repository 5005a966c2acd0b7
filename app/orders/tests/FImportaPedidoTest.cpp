// Offscreen tests of the order windows: the pre-sale import through the real
// sale screen (Insert, a search, F5 with the seller's password), the lookup
// window, Insert without the order-import database, and the F12 order search.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "AppFuncoes.h"
#include "CampoInteiro.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "DisplayX11.h"
#include "EstSearchDialog.h"
#include "FImportaPedido.h"
#include "FPergunta.h"
#include "FPrincipal.h"
#include "FSenha.h"
#include "JanelaTeste.h"
#include "ServicosPedidos.h"
#include "TCampoData.h"
#include "TIDBEdit.h"
#include "TestDatabases.h"

namespace
{

struct Mensagem {
    QString titulo;
    QString texto;
};

class FImportaPedidoTest : public testing::Test
{
  protected:
    static QDateTime Agora() { return QDateTime(QDate(2024, 3, 5), QTime(10, 30)); }

    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        DefinirRespostaPergunta([this](TFrmPergunta& janela) {
            mensagens_.push_back({janela.lblTitulo->text(), janela.lblMensagem->text()});
            if (responderPergunta_ && responderPergunta_(janela))
                return;
            janela.btnOk->click();
        });
        DefinirEncerramento([] {});
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Responder(); });
    }
    void TearDown() override
    {
        timer_.stop();
        janela_.reset();
        env_.reset();
        DefinirRespostaPergunta({});
        DefinirEncerramento({});
    }

    // The sale screen on a throwaway $PDV_ROOT with an open till, F12 and
    // Insert served by the order services.
    void Abrir(bool importacao = true)
    {
        env_ = std::make_unique<pdvtest::TestEnvironment>(
            pdvtest::EnvironmentOptions{.useImport = importacao, .connect = false});
        env_->runSql(pdvtest::Database::Main, "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                              "VALUES (1, 1, '2024-03-05 08:00:00', 'ABERTO');");
        auto conexoes = std::make_unique<TConexoes>();
        conexoes->DefinirEspera([](int) {});
        auto contexto = std::make_unique<TContextoPrincipal>(*conexoes, [] { return Agora(); });
        janela_ = std::make_unique<TFrmPrincipal>(std::move(conexoes), std::move(contexto));
        TFrmPrincipal* janela = janela_.get();
        auto servicos =
            std::make_unique<TServicosPedidos>(janela_->Contexto(), [janela] { janela->btnBotao1->click(); });
        servicos_ = servicos.get();
        janela_->ServicosVenda = std::move(servicos);
        janela_->show();
        // The start-up runs on the event loop's next turn after the first show.
        for (const QDeadlineTimer prazo(60000); !janela_->InicioExecutado() && !prazo.hasExpired();)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(janela_->InicioConcluido());
        mensagens_.clear();
        timer_.start();
    }

    void Tecla(int tecla)
    {
        QWidget* alvo = janela_->focusWidget() ? janela_->focusWidget() : janela_.get();
        QTest::keyClick(alvo, static_cast<Qt::Key>(tecla));
    }

    // Answers the seller's password with "123" and hands the other modal
    // windows to `responder` once each.
    void Responder()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("respondida").toBool())
            return;
        modal->setProperty("respondida", true);
        if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
            senha->edtsenha->setText(QStringLiteral("123"));
            senha->Confirmar();
        } else if (responder_) {
            QTimer::singleShot(0, modal, [this, modal] { responder_(modal); });
        }
    }

    std::unique_ptr<pdvtest::TestEnvironment> env_;
    std::unique_ptr<TFrmPrincipal> janela_;
    TServicosPedidos* servicos_ = nullptr;
    // F12's order search answered by choosing the order `codigo` (once it is offered).
    void EscolherPedido(int codigo)
    {
        env_->runSql(
            pdvtest::Database::Main,
            QStringLiteral("UPDATE PEDIDOS SET STATUS='NAO' WHERE CODIGO=%1;").arg(codigo).toStdString());
        responder_ = [codigo](QWidget* modal) {
            auto* dialogo = qobject_cast<TFrmEstSearchDialog*>(modal);
            if (!dialogo) {
                modal->close();
                return;
            }
            dialogo->RunSearch();
            for (int i = 0; i < dialogo->RowCount(); ++i)
                if (dialogo->Setup().SearchRows->Record(i).value("CODIGO").toInt() == codigo)
                    return dialogo->ChooseRow(i);
            dialogo->reject();
        };
    }
    // The first row of a query on the sale `venda` (empty when none).
    QSqlRecord DaVenda(const char* sql, int venda)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QString::fromLatin1(sql));
        q.addBindValue(venda);
        q.exec();
        return q.next() ? q.record() : QSqlRecord();
    }
    QSqlRecord Venda(int codigo) { return DaVenda("SELECT * FROM VENDAS WHERE CODIGO=?", codigo); }
    int ContarItens(int venda)
    {
        return DaVenda("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=?", venda).value(0).toInt();
    }

    std::vector<Mensagem> mensagens_;
    std::function<void(QWidget*)> responder_;
    // Answers a question or message instead of OK when it returns true.
    std::function<bool(TFrmPergunta&)> responderPergunta_;
    QTimer timer_;
};

TEST_F(FImportaPedidoTest, InsertProcuraPeloNumeroEF5ImportaParaANovaVenda)
{
    Abrir();
    bool vista = false;
    responder_ = [&vista](QWidget* modal) {
        auto* janela = qobject_cast<TFrmImportaPedido*>(modal);
        if (!janela)
            return;
        vista = true;
        EXPECT_EQ(janela->dtInicio->date(), QDate(2024, 3, 5));
        EXPECT_TRUE(janela->edtPedido->hasFocus());
        QTest::keyClicks(janela->edtPedido, QStringLiteral("1"));
        QTest::keyClick(janela->edtPedido, Qt::Key_Return);
        EXPECT_EQ(janela->Linhas().size(), 1u);
        EXPECT_TRUE(janela->grdPreVendas->hasFocus());
        QTest::keyClick(janela->grdPreVendas, Qt::Key_F5);
        if (janela->isVisible())
            janela->reject();
    };
    Tecla(Qt::Key_Insert);
    EXPECT_TRUE(vista);
    EXPECT_TRUE(mensagens_.empty()) << mensagens_.front().texto.toStdString();
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    EXPECT_EQ(janela_->lbloperador->text(), QStringLiteral("Operador : 1/VENDEDOR 1"));
    const std::vector<QSqlRecord>& itens = janela_->Venda().Itens();
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].value("ITEM").toInt(), 1);
    EXPECT_EQ(itens[0].value("IDPRODUTO").toInt(), 1);
    EXPECT_EQ(itens[1].value("ITEM").toInt(), 2);
    EXPECT_EQ(janela_->cxGrid1->model()->rowCount(), 2);

    // With the sale on screen, a second import adds nothing.
    responder_ = [](QWidget* modal) {
        if (auto* janela = qobject_cast<TFrmImportaPedido*>(modal)) {
            janela->edtPedido->setText(QStringLiteral("2"));
            janela->Procurar();
            QTest::keyClick(janela->grdPreVendas, Qt::Key_F5);
            janela->reject();
        }
    };
    Tecla(Qt::Key_Insert);
    EXPECT_EQ(janela_->Venda().Itens().size(), 2u);
}

TEST_F(FImportaPedidoTest, LetraNoClienteAbreAConsultaEPeriodoPintaAsLinhas)
{
    Abrir();
    QString procurado;
    std::vector<QColor> cores;
    QString cliente;
    responder_ = [&](QWidget* modal) {
        if (auto* consulta = qobject_cast<TFrmConsultaPedidos*>(modal)) {
            procurado = consulta->edtProcurar->text();
            QTest::keyClick(consulta->edtProcurar, Qt::Key_Return);
            EXPECT_EQ(consulta->FModelo->rowCount(), 2);
            QTest::keyClick(consulta->grdConsulta, Qt::Key_Down);
            QTest::keyClick(consulta->grdConsulta, Qt::Key_Return);
            return;
        }
        auto* janela = qobject_cast<TFrmImportaPedido*>(modal);
        if (!janela)
            return;
        QTest::keyClicks(janela->edtCliente, QStringLiteral("J")); // the lookup runs inside
        cliente = janela->edtCliente->text();
        janela->edtCliente->clear();
        janela->dtInicio->setDate(QDate(2024, 3, 1));
        janela->dtFim->setDate(QDate(2024, 3, 5));
        janela->Procurar();
        for (int i = 0; i < janela->FModelo->rowCount(); ++i)
            cores.push_back(janela->FModelo->item(i, 0)->background().color());
        janela->reject();
    };
    Tecla(Qt::Key_Insert);
    EXPECT_EQ(procurado, QStringLiteral("J"));
    EXPECT_EQ(cliente, QStringLiteral("3"));
    ASSERT_EQ(cores.size(), 5u);
    EXPECT_EQ(cores[0], QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(cores[1], QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(cores[2], QColor(0xFF, 0xFF, 0xFF));
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
}

// The "Período" as the operator uses it: "&Limpar", a click in each blank date,
// the date typed (with or without the slashes), "&Procurar". The demo has one
// pre-sale a day, numbered 1 to 6, from 01/03 to 06/03/2024. Each row: the
// start and end typed (empty: left blank), what the fields show after the
// search, the pre-sales listed and the message shown (empty: none).
TEST_F(FImportaPedidoTest, PeriodoDigitadoNasDatasLimpas)
{
    const QString ilegivel =
        QStringLiteral("A data \"%1\" do período não é válida: digite-a como dd/mm/aaaa.");
    const struct {
        const char* nome;
        const char* inicio;
        const char* fim;
        const char* mostraInicio;
        const char* mostraFim;
        std::vector<int> notas;
        QString mensagem;
    } casos[] = {
        {"ComBarras", "02/03/2024", "02/03/2024", "02/03/2024", "02/03/2024", {2}, {}},
        {"SemBarras", "02032024", "02032024", "02/03/2024", "02/03/2024", {2}, {}},
        {"TresDias", "02032024", "04/03/2024", "02/03/2024", "04/03/2024", {2, 3, 4}, {}},
        // Blank, as ever: a blank start bounds nothing, a blank end finds nothing.
        {"InicioEmBranco", "", "02032024", "", "02/03/2024", {1, 2}, {}},
        {"FimEmBranco", "05032024", "", "05/03/2024", "", {}, QStringLiteral("Pré-Venda não Localizada")},
        // Not a date: said and nothing searched; the text stays, selected, to be mended.
        {"Dia32", "02032024", "32/03/2024", "02/03/2024", "32/03/2024", {}, ilegivel.arg("32/03/2024")},
        {"Incompleta", "0203", "05032024", "0203", "05/03/2024", {}, ilegivel.arg("0203")},
        // Whole dates in the fields as wide as the window leaves them.
        {"OutroAno",
         "14122026",
         "14/12/2026",
         "14/12/2026",
         "14/12/2026",
         {},
         QStringLiteral("Pré-Venda não Localizada")},
        {"Dia32DeOutroAno",
         "14122026",
         "32/12/2026",
         "14/12/2026",
         "32/12/2026",
         {},
         ilegivel.arg("32/12/2026")},
    };
    pdvtest::AnotarPlataforma();
    Abrir();
    bool vista = false;
    responder_ = [&](QWidget* modal) {
        auto* janela = qobject_cast<TFrmImportaPedido*>(modal);
        if (!janela)
            return;
        vista = true;
        // What a field shows, spaces aside.
        auto texto = [](const QWidget* campo) {
            return campo->property("text").toString().trimmed().toStdString();
        };
        auto digitar = [](QWidget* campo, const char* t) {
            QTest::mouseClick(campo, Qt::LeftButton, {}, campo->rect().center());
            QTest::keyClicks(campo, QString::fromLatin1(t));
        };
        QWidget* inicio = janela->dtInicio;
        QWidget* fim = janela->dtFim;
        EXPECT_EQ(texto(inicio), "05/03/2024");
        EXPECT_EQ(texto(fim), "05/03/2024");
        // Each date is shown whole, not its scrolled tail ("2024").
        for (TCampoData* campo : {janela->dtInicio, janela->dtFim})
            EXPECT_TRUE(pdvtest::CampoInteiro(campo)) << campo->width() << " px";
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nome);
            mensagens_.clear();
            // Back from a message box, as the window manager would bring it back.
            janela->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
            QTest::mouseClick(janela->btnLimpar, Qt::LeftButton);
            EXPECT_EQ(texto(inicio), "");
            EXPECT_EQ(texto(fim), "");
            if (*c.inicio)
                digitar(inicio, c.inicio);
            if (*c.fim)
                digitar(fim, c.fim);
            QTest::mouseClick(janela->btnProcurar, Qt::LeftButton);

            EXPECT_EQ(texto(inicio), c.mostraInicio);
            EXPECT_EQ(texto(fim), c.mostraFim);
            for (TCampoData* campo : {janela->dtInicio, janela->dtFim})
                EXPECT_TRUE(pdvtest::CampoInteiro(campo))
                    << campo->text().toStdString() << " in " << campo->width() << " px";
            std::vector<int> notas;
            for (const TPreVenda& p : janela->Linhas())
                notas.push_back(p.VendaNotaId);
            EXPECT_EQ(notas, c.notas);
            EXPECT_EQ(janela->FModelo->rowCount(), int(c.notas.size()));
            QStringList textos;
            for (const Mensagem& m : mensagens_) {
                textos << m.texto;
                EXPECT_EQ(m.titulo.toStdString(), "Atenção");
            }
            EXPECT_EQ(textos.join('\n').toStdString(), c.mensagem.toStdString());
            if (c.mensagem.startsWith(QStringLiteral("A data"))) {
                QWidget* campo =
                    c.mensagem == ilegivel.arg(QString::fromStdString(texto(inicio))) ? inicio : fim;
                EXPECT_EQ(janela->focusWidget(), campo);
                EXPECT_EQ(campo->property("selectedText").toString().toStdString(), texto(campo));
            }
            if (std::string(c.nome) == "Dia32DeOutroAno") {
                // A picture of the window as the box left it, for a person to look at (build
                // folder): the screen itself on a real display.
                const QString plataforma = QGuiApplication::platformName();
                const QPixmap imagem =
                    plataforma == QLatin1String("xcb") ? janela->screen()->grabWindow(0) : janela->grab();
                imagem.save(QStringLiteral(PDV_BINARY_DIR "/FImportaPedido-") + plataforma +
                            QStringLiteral(".png"));
            }
        }
        janela->reject();
    };
    Tecla(Qt::Key_Insert);
    EXPECT_TRUE(vista);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());
}

// The same on a real X display of 1280x1024, where the window's fields take the widths a
// cashier sees.
TEST(FImportaPedidoX11Test, NoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("FImportaPedidoTest.PeriodoDigitadoNasDatasLimpas");
    EXPECT_TRUE(r.passou) << r.saida;
}

// F12 with an order whose second reference is no product: the product's message, and the sale
// keeps the first item (3 x 9,99) with its totals computed, on screen and in its row.
TEST_F(FImportaPedidoTest, F12ParadoNumProdutoDesconhecidoTotalizaOItemQueFicou)
{
    pdvtest::AnotarPlataforma();
    Abrir();
    EscolherPedido(2);
    Tecla(Qt::Key_F12);

    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_EQ(mensagens_[0].titulo, QStringLiteral("Importar Pedido de Venda"));
    EXPECT_EQ(mensagens_[1].texto, QStringLiteral("Produto \"XYZ\" informado não existe."));
    const int venda = janela_->CodigoVendaAtual();
    EXPECT_EQ(ContarItens(venda), 1);
    const QSqlRecord linha = Venda(venda);
    // The product's promotion takes 3,00 off the order's 29,97.
    EXPECT_DOUBLE_EQ(linha.value("VALOR_PRODUTOS").toDouble(), 29.97);
    EXPECT_DOUBLE_EQ(linha.value("TOTAL_NF").toDouble(), 26.97);
    EXPECT_EQ(janela_->edtsubtotal->text().toStdString(), "R$ 29,97");
    EXPECT_EQ(janela_->lblValorTotal->text().toStdString(), "R$ 26,97");
}

// F12 over a sale left pending: the question F3 asks comes before anything is deleted.
// "Não" discards it and the order becomes the new sale; "Sim" brings it back on screen, says
// why the order waits and copies nothing.
TEST_F(FImportaPedidoTest, F12SobreVendaPendentePerguntaAntesDeExcluir)
{
    pdvtest::AnotarPlataforma();
    for (const bool restaurar : {false, true}) {
        SCOPED_TRACE(restaurar ? "Sim" : "Não");
        Abrir();
        env_->runSql(
            pdvtest::Database::Main,
            "INSERT INTO VENDAS (CODIGO, EMPRESA, EMISSAO, HORA, TERMINAL, OPERADOR, OPERACAO, CUPOM, "
            "STATUS, TIPONF) VALUES (900, 1, '2024-03-05', '10:00:00', 1, 1, 'S', 'S', 'ABERTO', 'PDV');"
            "INSERT INTO VENDAS_ITENS (CODIGO, ITEM, IDPRODUTO, DESCRICAO, QUANTIDADE, VLR_UNIT, "
            "VLR_TOTAL, STATUS) VALUES (900, 1, 4, 'ACUCAR', 1, 4.59, 4.59, '');");
        EscolherPedido(1);
        int itensAoPerguntar = -1;
        responderPergunta_ = [&](TFrmPergunta& janela) {
            if (!janela.lblMensagem->text().startsWith(QStringLiteral("Há uma venda pendente")))
                return false;
            itensAoPerguntar = ContarItens(900);
            (restaurar ? janela.btnOk : janela.btnCancelar)->click();
            return true;
        };
        Tecla(Qt::Key_F12);

        EXPECT_EQ(itensAoPerguntar, 1) << "asked, with the pending sale still whole";
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        const int venda = janela_->CodigoVendaAtual();
        if (restaurar) {
            EXPECT_EQ(venda, 900);
            EXPECT_EQ(ContarItens(900), 1);
            EXPECT_TRUE(Venda(900).value("PEDIDO").isNull());
            ASSERT_FALSE(mensagens_.empty());
            EXPECT_EQ(
                mensagens_.back().texto,
                QStringLiteral("Venda já foi iniciada. Conclua ou cancele a venda atual antes de importar "
                               "Pedido de Venda."));
        } else {
            EXPECT_NE(venda, 900);
            EXPECT_TRUE(Venda(900).isEmpty());
            EXPECT_EQ(ContarItens(900), 0);
            EXPECT_EQ(ContarItens(venda), 2);
            EXPECT_EQ(Venda(venda).value("PEDIDO").toInt(), 1);
            ASSERT_FALSE(mensagens_.empty());
            EXPECT_EQ(mensagens_.back().texto,
                      QStringLiteral("Pedido importado com sucesso. \r\nConclua o pagamento da venda."));
        }
        timer_.stop();
        janela_.reset();
        env_.reset();
        mensagens_.clear();
        responderPergunta_ = {};
    }
}

// Both on a real X display.
TEST(FImportaPedidoX11Test, F12NoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r = pdvtest::RodarNoDisplayX11("FImportaPedidoTest.F12*");
    EXPECT_TRUE(r.passou) << r.saida;
}

TEST_F(FImportaPedidoTest, InsertSemBancoDeImportacaoAvisaENadaAbre)
{
    Abrir(false);
    bool abriu = false;
    responder_ = [&abriu](QWidget* modal) {
        abriu = true;
        modal->close();
    };
    Tecla(Qt::Key_Insert);
    EXPECT_FALSE(abriu);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].texto, QString::fromUtf8(TServicosPedidos::kSemImportacao));
}

TEST_F(FImportaPedidoTest, PesquisaDoF12OfereceSoPedidosAbertosDaEmpresa1MaisNovosPrimeiro)
{
    Abrir();
    env_->runSql(pdvtest::Database::Main,
                 "INSERT INTO PEDIDOS (EMPRESA, CLIENTE, VENDEDOR, DATA, DATA_ENTREGA, STATUS) "
                 "VALUES (2, 2, 1, CURRENT_DATE, CURRENT_DATE, 'NAO');");
    std::vector<int> codigos;
    responder_ = [&codigos](QWidget* modal) {
        auto* dialogo = qobject_cast<TFrmEstSearchDialog*>(modal);
        if (!dialogo)
            return;
        EXPECT_EQ(dialogo->width(), 965);
        dialogo->RunSearch();
        for (int i = 0; i < dialogo->RowCount(); ++i)
            codigos.push_back(dialogo->Setup().SearchRows->Record(i).value("CODIGO").toInt());
        dialogo->ChooseRow(0);
    };
    TIDBEditDialog* procurar = servicos_->PedidoProcurar(janela_.get());
    procurar->SetConnection(janela_->Contexto().ConexaoPrincipal());
    EXPECT_TRUE(procurar->Execute());
    EXPECT_EQ(codigos, (std::vector<int>{1, 3}));
    EXPECT_EQ(procurar->ResultFieldAsInteger(QStringLiteral("CODIGO")), 1);
    EXPECT_EQ(procurar->ResultFieldAsString(QStringLiteral("CLIENTE_NOME")).isEmpty(), false);
}

} // namespace
