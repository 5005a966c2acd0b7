#include "FConfigurar.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "ContextoPrincipal.h"
#include "DisplayX11.h"
#include "FPergunta.h"
#include "IniFile.h"
#include "JanelaTeste.h"
#include "Money.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "NFeCertificados.h"
#include "TestDatabases.h"
#include "ZURoDFeWinCrypt.h"

namespace
{

// Records the reload steps and the certificate path they see.
class FiscaisRecarga : public TServicosFiscaisNaoImplementado
{
  public:
    FiscaisRecarga(TContextoPrincipal& ctx) : TServicosFiscaisNaoImplementado(*ctx.ZURoNFe1), FCtx(ctx) {}
    void SetCertificado() override { passos << "SetCertificado:" + FCtx.Configuracao.NFECertArquivo; }
    void NFCePreparaImpressora() override { passos << "NFCePreparaImpressora"; }
    QStringList passos;

  private:
    TContextoPrincipal& FCtx;
};

class NFeSerie : public TZURoNFeNaoImplementado
{
  public:
    QString SelecionarCertificado() override { return "5A3B0C"; }
};

class FConfigurarTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        janelateste::GarantirAplicacao();
        env_ = std::make_unique<pdvtest::TestEnvironment>();
        ctx_ = std::make_unique<TContextoPrincipal>(env_->conexoes());
        auto f = std::make_unique<FiscaisRecarga>(*ctx_);
        fiscais_ = f.get();
        ctx_->ServicosFiscais = std::move(f);
        DefinirRespostaPergunta([this](TFrmPergunta& p) {
            mensagens_ << p.lblMensagem->text();
            p.reject();
        });
    }
    void TearDown() override { DefinirRespostaPergunta({}); }

    std::unique_ptr<TFrmConfigurar> Abrir()
    {
        auto janela = std::make_unique<TFrmConfigurar>(
            *ctx_, [this] { fiscais_->passos << "Caption"; }, nullptr, std::make_unique<NFeSerie>());
        janela->show();
        return janela;
    }

    QLineEdit* Texto(TFrmConfigurar& j, const char* coluna)
    {
        return qobject_cast<QLineEdit*>(j.Campo(coluna));
    }

    // Shown and active, where the focus moves.
    std::unique_ptr<TFrmConfigurar> AbrirAtiva()
    {
        auto j = Abrir();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(j.get(), 60000));
        j->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(j.get(), 60000));
        return j;
    }

    // The page of the field: its index, and a click on its tab.
    int Pagina(TFrmConfigurar& j, QWidget* campo)
    {
        for (int i = 0; i < j.pgcPaginas->count(); ++i)
            if (j.pgcPaginas->widget(i)->isAncestorOf(campo))
                return i;
        ADD_FAILURE() << "no page holds " << campo->objectName().toStdString();
        return -1;
    }
    void MostrarPagina(TFrmConfigurar& j, QWidget* campo)
    {
        QTabBar* abas = j.pgcPaginas->tabBar();
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(Pagina(j, campo)).center());
        ASSERT_EQ(j.pgcPaginas->currentIndex(), Pagina(j, campo));
    }

    // On the field's page, a click into the field, its text selected and typed over.
    void Digitar(TFrmConfigurar& j, const char* coluna, const char* texto)
    {
        QLineEdit* campo = Texto(j, coluna);
        MostrarPagina(j, campo);
        QTest::mouseClick(campo, Qt::LeftButton, {}, campo->rect().center());
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(campo, texto);
    }

    // "&Gravar e Sair" by a click, or by Alt+G with the focus where it is;
    // waits for its message or for the window to close.
    void Gravar(TFrmConfigurar& j, bool clique)
    {
        const auto avisos = mensagens_.size();
        if (clique)
            QTest::mouseClick(j.btnGravar, Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &j, Qt::Key_G,
                            Qt::AltModifier);
        // The accelerator clicks the button as a press shown for a moment.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return mensagens_.size() > avisos || j.result() == QDialog::Accepted; }, 60000));
    }

    QStringList Linha()
    {
        QSqlQuery q(env_->terminalDb());
        EXPECT_TRUE(q.exec("SELECT * FROM CONFIGURACAO")) << q.lastError().text().toStdString();
        QStringList linha;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                linha << q.record().fieldName(i) + "=" + q.value(i).toString();
        return linha;
    }

    std::unique_ptr<pdvtest::TestEnvironment> env_;
    std::unique_ptr<TContextoPrincipal> ctx_;
    FiscaisRecarga* fiscais_ = nullptr;
    QStringList mensagens_;
};

TEST_F(FConfigurarTest, CancelarESemEdicaoNaoGravam)
{
    const QStringList antes = Linha();
    {
        auto j = Abrir();
        EXPECT_EQ(j->windowTitle(), "Configurações - Frente de Caixa");
        EXPECT_FALSE(j->grpISSQN->isVisible());
        EXPECT_EQ(Texto(*j, "NFE_CERTIFICADO_SENHA")->echoMode(), QLineEdit::Password);
        QTest::keyClicks(Texto(*j, "UF"), "X");
        qobject_cast<QCheckBox*>(j->Campo("EMAIL_SSLTSL"))->click();
        QTest::keyClick(j.get(), Qt::Key_Escape);
        EXPECT_EQ(j->result(), QDialog::Rejected);
    }
    EXPECT_EQ(Linha(), antes);
    EXPECT_TRUE(fiscais_->passos.isEmpty());
    {
        auto j = Abrir();
        EXPECT_TRUE(j->Logica().Alteradas().isEmpty());
        j->btnGravar->click();
        EXPECT_EQ(j->result(), QDialog::Accepted);
    }
    EXPECT_EQ(Linha(), antes);
}

TEST_F(FConfigurarTest, ValorForaDasOpcoesEPortas)
{
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET REGIME_TRIB = 3;");
    auto j = Abrir();
    auto* regime = qobject_cast<QComboBox*>(j->Campo("REGIME_TRIB"));
    EXPECT_EQ(regime->currentText(), "3");
    EXPECT_EQ(regime->count(), 2);
    auto* portas = qobject_cast<QComboBox*>(j->Campo("PORTAESCPOS"));
    ASSERT_GE(portas->count(), PortasExemplo().size());
    QStringList fim;
    for (int i = portas->count() - PortasExemplo().size(); i < portas->count(); ++i)
        fim << portas->itemText(i);
    EXPECT_EQ(fim, PortasExemplo());
    EXPECT_EQ(qobject_cast<QComboBox*>(j->Campo("MODELOESCPOS"))->count(), 14);

    // The fields open at their first character: End, then the text goes after the value.
    QTest::keyClick(Texto(*j, "CIDADE"), Qt::Key_End);
    QTest::keyClicks(Texto(*j, "CIDADE"), " X");
    j->btnGravar->click();
    QSqlQuery q(env_->terminalDb());
    ASSERT_TRUE(q.exec("SELECT REGIME_TRIB, CIDADE FROM CONFIGURACAO") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_TRUE(q.value(1).toString().endsWith(" X"));
}

TEST_F(FConfigurarTest, GravarRecarregaUmaVez)
{
    auto j = Abrir();
    auto* uf = Texto(*j, "UF");
    uf->selectAll();
    QTest::keyClicks(uf, "RJ");
    auto* cert = Texto(*j, "NFE_CERTIFICADO_LOCAL");
    cert->setText("/certs/loja.pfx");
    auto* ssl = qobject_cast<QComboBox*>(j->Campo("SSL_TIPO"));
    ssl->setCurrentIndex(1);
    emit ssl->activated(1); // WinCrypt
    j->btnSerieCertificado->click();
    EXPECT_EQ(Texto(*j, "NFE_CERTIFICADO_NUMSERIE")->text(), "5A3B0C");
    j->btnGravar->click();

    EXPECT_EQ(j->result(), QDialog::Accepted);
    EXPECT_EQ(fiscais_->passos,
              (QStringList{"SetCertificado:/certs/loja.pfx", "NFCePreparaImpressora", "Caption"}));
    EXPECT_EQ(ctx_->Configuracao.UF, "RJ");
    QSqlQuery q(env_->terminalDb());
    ASSERT_TRUE(q.exec("SELECT UF, NFE_CERTIFICADO_NUMSERIE, SSL_TIPO FROM CONFIGURACAO") && q.next());
    EXPECT_EQ(q.value(0).toString(), "RJ");
    EXPECT_EQ(q.value(1).toString(), "5A3B0C");
    EXPECT_EQ(q.value(2).toString(), "WINCRYPT");
}

TEST_F(FConfigurarTest, ErroAoGravarDeixaAJanelaAberta)
{
    const QStringList antes = Linha();
    auto j = Abrir();
    Texto(*j, "IDCIDADE")->setText("abc");
    j->btnGravar->click();
    EXPECT_EQ(mensagens_.size(), 1);
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(j->Logica().Alteradas(), QStringList{"IDCIDADE"});
    EXPECT_TRUE(fiscais_->passos.isEmpty());
    EXPECT_EQ(Linha(), antes);
}

// A rate is read as every amount of the checkout is: the last "," or "."
// is the decimal separator, so "0.65" and "0,65" are alike; a text that is
// no number is refused with the window's message and nothing is saved. Saved
// by Alt+G with the focus still in the last field typed, and by a click on
// "&Gravar e Sair". Run again on a real X display below.
TEST_F(FConfigurarTest, TaxasComPontoOuVirgula)
{
    pdvtest::AnotarPlataforma();
    for (const bool clique : {false, true}) {
        SCOPED_TRACE(clique ? "Clique" : "Alt+G");
        env_->runSql(pdvtest::Database::Terminal,
                     "UPDATE CONFIGURACAO SET REGIME_TRIBALIQUOT = 4, ALIQPIS = 1, ALIQCOFINS = 2;");
        mensagens_.clear();
        const QStringList antes = Linha();
        auto j = AbrirAtiva();

        Digitar(*j, "ALIQPIS", "0.65");
        Digitar(*j, "ALIQCOFINS", "3,5");
        Digitar(*j, "REGIME_TRIBALIQUOT", "1,25%");
        Gravar(*j, clique);
        ASSERT_EQ(mensagens_.size(), 1);
        EXPECT_TRUE(mensagens_[0].contains("1,25%")) << mensagens_[0].toStdString();
        EXPECT_TRUE(j->isVisible());
        EXPECT_EQ(Linha(), antes);
        // The window is the active one again once the message is closed (a window manager's work).
        j->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(j.get(), 60000));

        Digitar(*j, "REGIME_TRIBALIQUOT", "1.25");
        Gravar(*j, clique);
        EXPECT_EQ(j->result(), QDialog::Accepted);
        EXPECT_EQ(mensagens_.size(), 1);
        QSqlQuery q(env_->terminalDb());
        ASSERT_TRUE(q.exec("SELECT REGIME_TRIBALIQUOT, ALIQPIS, ALIQCOFINS FROM CONFIGURACAO") && q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1.25);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 0.65);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 3.5);
    }
}

// A value the row would not take (a rate beyond 0 to 100 or of more than
// four decimals, an integer beyond its column) is refused with the window's
// message before anything is written: the row stays as it was, with the other
// change of that save, and the window stays open on the field refused, its
// page shown. Mended, the save goes through. Alt+G from the field last typed
// in, and a click on "&Gravar e Sair". Run again on a real X display below.
TEST_F(FConfigurarTest, ValorRecusadoNaoGravaNadaEFicaNoCampo)
{
    pdvtest::AnotarPlataforma();
    const struct {
        const char* coluna;
        const char* texto;
        const char* correto;
        const char* gravado; // as the row holds the value mended
    } casos[] = {
        {"ALIQPIS", "99999999999999999999", "0,65", "0.65"},
        {"ALIQCOFINS", "-1", "3", "3"},
        {"REGIME_TRIBALIQUOT", "0,123456789", "0,1235", "0.1235"},
        {"REGIME_TRIBALIQUOT", "100,01", "100", "100"},
        {"NFCE_SEQUENCIA", "99999999999", "12", "12"},
    };
    for (const bool clique : {false, true}) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(caso.coluna) + " " + caso.texto + (clique ? " Clique" : " Alt+G"));
            env_->runSql(pdvtest::Database::Terminal,
                         "UPDATE CONFIGURACAO SET UF = 'SP', REGIME_TRIBALIQUOT = 4, ALIQPIS = 1, "
                         "ALIQCOFINS = 2, NFCE_SEQUENCIA = 5;");
            mensagens_.clear();
            const QStringList antes = Linha();
            auto j = AbrirAtiva();
            Digitar(*j, "UF", "RJ");
            Digitar(*j, caso.coluna, caso.texto);
            // Saved from another page.
            MostrarPagina(*j, Texto(*j, "EMAIL_SMTPHOST"));
            Gravar(*j, clique);
            ASSERT_EQ(mensagens_.size(), 1);
            EXPECT_TRUE(mensagens_[0].contains(
                QString("'%1' não é um valor válido para %2").arg(caso.texto, caso.coluna)))
                << mensagens_[0].toStdString();
            EXPECT_EQ(Linha(), antes);
            EXPECT_TRUE(fiscais_->passos.isEmpty());
            EXPECT_TRUE(j->isVisible());
            EXPECT_NE(j->result(), QDialog::Accepted);
            QLineEdit* campo = Texto(*j, caso.coluna);
            EXPECT_EQ(j->pgcPaginas->currentIndex(), Pagina(*j, campo));
            j->activateWindow(); // a window manager's work once the message is closed
            ASSERT_TRUE(QTest::qWaitForWindowActive(j.get(), 60000));
            EXPECT_TRUE(campo->hasFocus());

            QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(campo, caso.correto);
            Gravar(*j, clique);
            EXPECT_EQ(mensagens_.size(), 1) << mensagens_.join("|").toStdString();
            EXPECT_EQ(j->result(), QDialog::Accepted);
            QSqlQuery q(env_->terminalDb());
            ASSERT_TRUE(q.exec(QString("SELECT UF, %1 FROM CONFIGURACAO").arg(caso.coluna)) && q.next());
            EXPECT_EQ(q.value(0).toString(), "RJ");
            EXPECT_EQ(Money::FromDouble(q.value(1).toDouble()), Money::Parse(caso.gravado));
            fiscais_->passos.clear();
        }
    }
}

// A row holding a value the window would refuse (stored by hand or by an
// older version) is shown as it is and never blocks a save: with the focus on
// another page, a change there or nothing at all is saved by Alt+G or a click,
// the running checkout reloads it with no message, and the value stays. Run
// again on a real X display below.
TEST_F(FConfigurarTest, ValorGuardadoForaDoLimiteNaoImpedeGravar)
{
    pdvtest::AnotarPlataforma();
    env_->runSql(pdvtest::Database::Terminal,
                 "UPDATE CONFIGURACAO SET ALIQPIS = 1e20, ALIQCOFINS = -1, REGIME_TRIBALIQUOT = 0.123456789, "
                 "NFCE_CSC = 'CSC-DE-TESTE';");
    for (const bool clique : {false, true}) {
        for (const char* porta : {"/tmp/ecf.txt", static_cast<const char*>(nullptr)}) {
            SCOPED_TRACE(std::string(clique ? "Clique" : "Alt+G") + (porta ? " porta" : " nada mudado"));
            mensagens_.clear();
            fiscais_->passos.clear();
            auto j = AbrirAtiva();
            EXPECT_EQ(Texto(*j, "ALIQPIS")->text(), "100000000000000000000");
            EXPECT_EQ(Texto(*j, "ALIQCOFINS")->text(), "-1");
            auto* portas = qobject_cast<QComboBox*>(j->Campo("PORTAESCPOS"));
            MostrarPagina(*j, portas);
            QTest::mouseClick(portas->lineEdit(), Qt::LeftButton, {}, portas->lineEdit()->rect().center());
            if (porta) {
                QTest::keyClick(portas->lineEdit(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(portas->lineEdit(), porta);
            }
            Gravar(*j, clique);
            EXPECT_TRUE(mensagens_.isEmpty()) << mensagens_.join("|").toStdString();
            EXPECT_EQ(j->result(), QDialog::Accepted);
            ASSERT_FALSE(fiscais_->passos.isEmpty());
            EXPECT_EQ(fiscais_->passos.last(), "Caption");
            // The whole row reloaded, the columns read after the rates too.
            EXPECT_EQ(ctx_->Configuracao.NFETokenCSC, "CSC-DE-TESTE");
            QSqlQuery q(env_->terminalDb());
            ASSERT_TRUE(q.exec("SELECT ALIQPIS, ALIQCOFINS, PORTAESCPOS FROM CONFIGURACAO") && q.next());
            EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1e20);
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), -1);
            if (porta) {
                EXPECT_EQ(q.value(2).toString(), porta);
            }
            EXPECT_EQ(ctx_->Configuracao.PortaImpressora, q.value(2).toString());
        }
    }
}

TEST(FConfigurarX11Test, TaxasNoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r =
        pdvtest::RodarNoDisplayX11("FConfigurarTest.TaxasComPontoOuVirgula:"
                                   "FConfigurarTest.ValorRecusadoNaoGravaNadaEFicaNoCampo:"
                                   "FConfigurarTest.ValorGuardadoForaDoLimiteNaoImpedeGravar");
    EXPECT_TRUE(r.passou) << r.saida;
}

TEST_F(FConfigurarTest, SerieComOpenSSLAvisa)
{
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET SSL_TIPO = 'OPENSSL';");
    auto j = Abrir();
    j->btnSerieCertificado->click();
    EXPECT_EQ(mensagens_,
              QStringList{"[Tipo de SSL] Para ler número de série de certificado digital, utilize "
                          "WinCrypt ou Capicom."});
    EXPECT_TRUE(Texto(*j, "NFE_CERTIFICADO_NUMSERIE")->text().isEmpty() ||
                Texto(*j, "NFE_CERTIFICADO_NUMSERIE")->text() != "5A3B0C");
}

// The serial button with WinCrypt opens the certificate store's chooser.
TEST_F(FConfigurarTest, SerieDoCertificadoEscolhido)
{
    const std::string pasta = env_->root() + "/certificados/CurrentUser/My";
    std::filesystem::create_directories(pasta);
    const std::string gerar = "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -set_serial 0x5A3B0C "
                              "-subj '/CN=MERCADINHO EXEMPLO:12345678000195' -keyout '" +
                              pasta + "/loja.key' -out '" + pasta + "/loja.pem' >/dev/null 2>&1";
    ASSERT_EQ(std::system(gerar.c_str()), 0);
    int mostrados = -1;
    DefinirSeletorCertificado([&](const TListaCertificados& l, const std::string&, const std::string&) {
        mostrados = l.Count();
        return 0;
    });
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET SSL_TIPO = 'WINCRYPT';");
    TFrmConfigurar j(*ctx_, {}, nullptr, std::make_unique<TZURoNFeCertificados>());
    j.show();
    j.btnSerieCertificado->click();
    DefinirSeletorCertificado({});
    EXPECT_EQ(mostrados, 1);
    EXPECT_TRUE(mensagens_.isEmpty()) << mensagens_.join("|").toStdString();
    EXPECT_EQ(qobject_cast<QLineEdit*>(j.Campo("NFE_CERTIFICADO_NUMSERIE"))->text().toUpper(), "5A3B0C");
    EXPECT_EQ(j.Logica().Alteradas(), QStringList{"NFE_CERTIFICADO_NUMSERIE"});
}

TEST_F(FConfigurarTest, PaginaDeImportacao)
{
    auto j = Abrir();
    EXPECT_TRUE(j->chkUsarImportacao->isChecked());
    EXPECT_EQ(j->edtCaminhoImportacao->text().toStdString(), env_->path(pdvtest::Database::Import));

    j->edtCaminhoImportacao->setText(QString::fromStdString(env_->root() + "/errado.fdb"));
    j->btnTestarConexao->click();
    EXPECT_EQ(mensagens_, QStringList{"Não foi possível realizar a conexão."});
    QSqlQuery q(env_->importDb());
    EXPECT_TRUE(q.exec("SELECT 1 FROM RDB$DATABASE"));

    j->chkUsarImportacao->setChecked(false);
    j->btnConfirmarImportacao->click();
    const platform::TIniFile ini(env_->iniPath());
    EXPECT_EQ(ini.ReadString("DBIMPORTA", "USARIMPORTACAO", ""), "0");
    EXPECT_EQ(ini.ReadString("DBIMPORTA", "CAMINHODB", ""), env_->root() + "/errado.fdb");
}

// The room a line edit gives its text, as it paints it: its contents less its
// text margins (a button's room) and a margin of 2 pixels each side.
int EspacoDoTexto(const QLineEdit* campo)
{
    QStyleOptionFrame opcao;
    opcao.initFrom(campo);
    opcao.rect = campo->rect();
    opcao.lineWidth = campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, campo);
    const QMargins margens = campo->textMargins();
    return campo->style()->subElementRect(QStyle::SE_LineEditContents, &opcao, campo).width() -
           margens.left() - margens.right() - 2 * 2;
}

// The page "NFC-e | SAT / MF-e" reads its long values from their first
// character: each CFOP description all of it in the tooltip and, where the
// screen has room (up to half its width: 400 pixels on the tests' screen),
// whole in the field; the CSC token from its start.
TEST_F(FConfigurarTest, DescricaoDoCFOPETokenCSCLidosDoInicio)
{
    const QString token = QStringLiteral("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D");
    env_->runSql(pdvtest::Database::Terminal,
                 "UPDATE CONFIGURACAO SET NFCE_CFOP = 5102, SAT_CFOP = 5102, NFCE_CSC = '" +
                     token.toStdString() + "';");
    const struct {
        const char* descricao;
        bool inteira; // fits in half the tests' screen
    } casos[] = {
        {"VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS", true},
        {"VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS EM OPERACAO COM MERCADORIA SUJEITA AO "
         "REGIME DE SUBSTITUICAO TRIBUTARIA",
         false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        const QString descricao = QString::fromUtf8(caso.descricao);
        env_->runSql(pdvtest::Database::Main, "UPDATE CAD_CFOP SET DESCRICAO = '" +
                                                  std::string(caso.descricao) + "' WHERE CODIGO = 5102;");
        auto j = Abrir();
        for (int i = 0; i < j->pgcPaginas->count(); ++i)
            if (j->pgcPaginas->tabText(i) == QStringLiteral("NFC-e | SAT / MF-e"))
                j->pgcPaginas->setCurrentIndex(i);
        ASSERT_EQ(j->pgcPaginas->tabText(j->pgcPaginas->currentIndex()),
                  QStringLiteral("NFC-e | SAT / MF-e"));
        QApplication::processEvents();

        for (QLineEdit* campo : {j->edtNFCeCFOPDescricao, j->edtSATCFOPDescricao}) {
            EXPECT_EQ(campo->text(), descricao);
            EXPECT_EQ(campo->toolTip(), descricao);
            EXPECT_EQ(campo->cursorPosition(), 0);
            const int espaco = EspacoDoTexto(campo);
            const int texto = campo->fontMetrics().horizontalAdvance(descricao);
            EXPECT_EQ(espaco >= texto, caso.inteira) << espaco << " para " << texto;
        }
        // Beside its "..." button, each code shows its four digits whole, however long the
        // description beside it.
        for (const char* coluna : {"NFCE_CFOP", "SAT_CFOP"}) {
            SCOPED_TRACE(coluna);
            auto* codigo = qobject_cast<QLineEdit*>(j->Campo(QString::fromLatin1(coluna)));
            ASSERT_TRUE(codigo);
            EXPECT_EQ(codigo->text(), QStringLiteral("5102"));
            const int espaco = EspacoDoTexto(codigo);
            const int texto = codigo->fontMetrics().horizontalAdvance(codigo->text());
            EXPECT_GE(espaco, texto);
        }
        auto* csc = Texto(*j, "NFCE_CSC");
        EXPECT_EQ(csc->text(), token);
        EXPECT_EQ(csc->cursorPosition(), 0);
    }
}

} // namespace
