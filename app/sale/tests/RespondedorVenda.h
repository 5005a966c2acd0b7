#pragma once
// Offscreen tests of the main window: the fixture that starts it on a
// throwaway $PDV_ROOT with every question answered and noted, and the
// responder that answers the modal windows of a sale as they come up.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "AppFuncoes.h"
#include "FAbreFechaCaixa.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FCrediario.h"
#include "FItemDialogos.h"
#include "FOutrasFuncoes.h"
#include "FPagamento.h"
#include "FPergunta.h"
#include "FPrincipal.h"
#include "FQuantidade.h"
#include "FRecebimento.h"
#include "FSelecionarBandeiraCartao.h"
#include "FSenha.h"
#include "JanelaTeste.h"
#include "Money.h"
#include "RelatorioGerencial.h"
#include "TestDatabases.h"
#include "ZURoNumbers.h"

namespace janelateste
{

// A question the window asked (and that was answered with OK).
struct Mensagem {
    QString titulo;
    QString texto;
    // The main window was on screen (its native window shown) when it came up.
    bool sobreAJanela = false;
};

// An in-store label of the scale for the terminal's mask (the usual
// "2CCCC0TTTTTTDV" when none is set): "C" the product code, "T" the total in
// cents, digits kept, the last position the EAN-13 check digit.
inline QString EtiquetaBalanca(const QString& mascaraConfigurada, const QString& codigo,
                               const QString& totalCentavos)
{
    const QString mascara = mascaraConfigurada.trimmed().isEmpty() ? QStringLiteral("2CCCC0TTTTTTDV")
                                                                   : mascaraConfigurada.trimmed();
    QString etiqueta;
    int c = 0;
    int t = 0;
    for (const QChar ch : mascara.left(12))
        etiqueta += ch == QLatin1Char('C')   ? codigo.at(c++)
                    : ch == QLatin1Char('T') ? totalCentavos.at(t++)
                    : ch.isDigit()           ? ch
                                             : QLatin1Char('0');
    return etiqueta + QString::fromStdString(EAN13CheckDigit(etiqueta.toStdString()));
}

// Answers the consumer's document window with a valid CPF; false for any other window.
inline bool ResponderCPF(QWidget* modal, const QString& documento = QStringLiteral("11144477735"))
{
    auto* cpf = qobject_cast<TFrmCPFCNPJ*>(modal);
    if (!cpf)
        return false;
    QTest::keyClicks(cpf->EditDocumento, documento);
    QTest::keyClick(cpf->EditDocumento, Qt::Key_Return);
    return true;
}

// Fills the store-credit window as the cashier does, once it is on screen: the client of that
// code, buyer "joao", the purchase date proposed. A window still open afterwards (the store
// credit refused) is left, so the test goes on instead of waiting.
inline void LancarCrediario(TFrmCrediario* janela, const char* cliente)
{
    QTimer::singleShot(0, janela, [janela, cliente] {
        QTest::keyClicks(janela->EdtCodCli, QString::fromLatin1(cliente));
        QTest::keyClick(janela->EdtCodCli, Qt::Key_Return);
        QTest::keyClicks(janela->edtcomprador, "joao");
        QTest::keyClick(janela->edtcomprador, Qt::Key_Return);
        QTest::keyClick(janela->datac, Qt::Key_Return);
        if (janela->isVisible())
            janela->reject();
    });
}

inline void LancarCrediarioCliente2(TFrmCrediario* janela)
{
    LancarCrediario(janela, "2");
}

// The messages one a line, "title: text", for a failure report.
inline std::string Juntar(const std::vector<Mensagem>& mensagens)
{
    std::string texto;
    for (const Mensagem& m : mensagens)
        texto += m.titulo.toStdString() + ": " + m.texto.toStdString() + "\n";
    return texto;
}

// One payment of the payment window: the button pressed and the amount typed.
enum class TMeioPagamento { Dinheiro, Debito, Credito };
struct TPagamentoJanela {
    TMeioPagamento meio;
    const char* valor;
};

// Pays with each of `pagamentos` in order (a card with the first brand), then
// "Concluir Venda", leaving the window when it did not conclude; for
// RespondedorVenda::pagar.
inline void Pagar(TFrmPagamento* pagamento, const std::vector<TPagamentoJanela>& pagamentos)
{
    auto chamada = std::make_shared<std::size_t>(0);
    pagamento->OnRecebimento = [chamada, pagamentos](TFrmRecebimento&) {
        const TPagamentoJanela p = pagamentos.at((*chamada)++);
        QuandoAbrir<TFrmRecebimento>([p](TFrmRecebimento* aberta) {
            if (!aberta)
                return;
            QTest::keyClicks(aberta->EditValor, QString::fromLatin1(p.valor));
            if (p.meio != TMeioPagamento::Dinheiro)
                QuandoAbrir<TFrmSelecionarBandeiraCartao>([](TFrmSelecionarBandeiraCartao* b) {
                    if (b)
                        QTest::keyClick(b->Grade, Qt::Key_Return);
                });
            QTest::keyClick(aberta->EditValor, Qt::Key_Return);
            // An amount refused (a card above what is due) leaves the window open: Esc.
            if (aberta->isVisible())
                aberta->reject();
        });
    };
    // The buttons, not their keys: after a card's windows close the payment
    // window is active again only later (its shortcuts wait for it).
    for (const TPagamentoJanela& p : pagamentos)
        (p.meio == TMeioPagamento::Dinheiro ? pagamento->btnDinheiro
         : p.meio == TMeioPagamento::Debito ? pagamento->btnCartaoDebito
                                            : pagamento->btnCartaoCredito)
            ->click();
    pagamento->btnConcluir->click();
    // Not concluded (a payment refused, too little paid): the window is left with Esc, so that
    // F5 returns and the test reports what it finds instead of waiting.
    if (pagamento->isVisible())
        pagamento->reject();
}

// Answers the quantity windows of the next items with these quantities, in
// order (nullptr: the proposed one); for RespondedorVenda::responderQuantidade.
inline std::function<void(TFrmQuantidade*)> Quantidades(std::vector<const char*> quantidades)
{
    auto pendentes = std::make_shared<std::vector<const char*>>(std::move(quantidades));
    return [pendentes](TFrmQuantidade* janela) {
        const char* quantidade = pendentes->empty() ? nullptr : pendentes->front();
        if (!pendentes->empty())
            pendentes->erase(pendentes->begin());
        if (quantidade)
            QTest::keyClicks(janela->edtquant, QString::fromLatin1(quantidade));
        QTest::keyClick(janela->edtquant, Qt::Key_Return);
        QTest::keyClick(janela->edtvalor, Qt::Key_Return);
    };
}

// Answers the modal windows of a sale every 10 ms while it lives: the
// seller's password "123", the quantity window as it comes (quantity 1), and
// the payment window with `dinheiro` in cash, then concluded.
class RespondedorVenda
{
  public:
    explicit RespondedorVenda(QString valorDinheiro) : dinheiro(std::move(valorDinheiro))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Responder(); });
        timer_.start();
    }
    RespondedorVenda(const RespondedorVenda&) = delete;
    RespondedorVenda& operator=(const RespondedorVenda&) = delete;

    // The cash typed into the payment window.
    QString dinheiro;
    // Runs once, when the next quantity window opens (before it is answered).
    std::function<void()> aoAbrirQuantidade;
    // When set, answers the quantity windows instead of Enter in both fields.
    std::function<void(TFrmQuantidade*)> responderQuantidade;
    // Answers any other modal window.
    std::function<void(QWidget*)> outraJanela;
    // When set, pays in the payment window instead of the cash above.
    std::function<void(TFrmPagamento*)> pagar;

  private:
    void Responder()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A window is answered once each time it runs (a later one may reuse its address).
        if (!modal || modal->property("respondida").toBool())
            return;
        // Window shortcuts (the payment keys) work once the window is active.
        if (qobject_cast<TFrmPagamento*>(modal) && !modal->isActiveWindow())
            return;
        modal->setProperty("respondida", true);
        // A window run again (the main window keeps its payment window) is a
        // new question.
        if (auto* dialogo = qobject_cast<QDialog*>(modal))
            QObject::connect(
                dialogo, &QDialog::finished, dialogo,
                [dialogo] { dialogo->setProperty("respondida", false); }, Qt::SingleShotConnection);
        if (auto* senha = qobject_cast<TFrmsenha*>(modal)) {
            senha->edtsenha->setText(QStringLiteral("123"));
            senha->Confirmar();
        } else if (auto* quantidade = qobject_cast<TFrmQuantidade*>(modal)) {
            if (aoAbrirQuantidade) {
                auto acao = std::move(aoAbrirQuantidade);
                aoAbrirQuantidade = {};
                acao();
            }
            if (responderQuantidade) {
                responderQuantidade(quantidade);
                return;
            }
            QTest::keyClick(quantidade->edtquant, Qt::Key_Return);
            QTest::keyClick(quantidade->edtvalor, Qt::Key_Return);
        } else if (auto* pagamento = qobject_cast<TFrmPagamento*>(modal); pagamento && pagar) {
            QTimer::singleShot(0, pagamento, [this, pagamento] { pagar(pagamento); });
        } else if (auto* pagamento = qobject_cast<TFrmPagamento*>(modal)) {
            const QString valor = dinheiro;
            pagamento->OnRecebimento = [valor](TFrmRecebimento&) {
                QuandoAbrir<TFrmRecebimento>([valor](TFrmRecebimento* aberta) {
                    if (!aberta)
                        return;
                    QTest::keyClicks(aberta->EditValor, valor);
                    QTest::keyClick(aberta->EditValor, Qt::Key_Return);
                });
            };
            // Actions that open windows run outside this timer (it never re-enters).
            QTimer::singleShot(0, pagamento, [pagamento] {
                QTest::keyClick(pagamento, Qt::Key_F1);
                pagamento->btnConcluir->click();
            });
        } else if (outraJanela) {
            outraJanela(modal);
        }
    }

    QTimer timer_;
};

// Fixture of the main window tests: every question answered with OK and
// noted in mensagens_, the application's end counted, the window on the
// clock relogio_ (the fixed Agora() unless a test moves it).
class TesteJanelaPrincipal : public testing::Test
{
  protected:
    static QDateTime Agora() { return QDateTime(QDate(2024, 3, 5), QTime(10, 30)); }

    void SetUp() override
    {
        GarantirAplicacao();
        DefinirRespostaPergunta([this](TFrmPergunta& janela) {
            mensagens_.push_back({janela.lblTitulo->text(), janela.lblMensagem->text(),
                                  janela_ && janela_->windowHandle() && janela_->windowHandle()->isVisible()});
            janela.btnOk->click();
        });
        DefinirEncerramento([this] { ++encerramentos_; });
    }

    void TearDown() override
    {
        respondedor_.reset();
        janela_.reset();
        env_.reset();
        DefinirRespostaPergunta({});
        DefinirEncerramento({});
    }

    // The throwaway $PDV_ROOT (the window opens the databases itself).
    void Preparar(pdvtest::EnvironmentOptions opcoes = {})
    {
        opcoes.connect = false;
        env_ = std::make_unique<pdvtest::TestEnvironment>(opcoes);
    }

    // The till row of this terminal, opened by operator 1.
    void AbrirCaixa()
    {
        env_->runSql(pdvtest::Database::Main, "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                              "VALUES (1, 1, '2024-03-05 08:00:00', 'ABERTO');");
    }

    // The session opened as the cashier opens it in the window on screen: F10, "Abertura do
    // Caixa" (F1), operator 1, password 1 and the float `valor`, each with Enter, F2.
    void AbrirCaixaPelaJanela(const QString& valor)
    {
        auto anterior = respondedor_->outraJanela;
        respondedor_->outraJanela = [valor, anterior](QWidget* modal) {
            if (auto* painel = qobject_cast<TFrmOutrasFuncoes*>(modal)) {
                QTimer::singleShot(0, painel, [painel] {
                    QTest::keyClick(painel, Qt::Key_F1);
                    painel->reject();
                });
            } else if (auto* abertura = qobject_cast<TFrmAbreFechaCaixa*>(modal)) {
                QTimer::singleShot(0, abertura, [abertura, valor] {
                    QTest::keyClicks(abertura->EditID, QStringLiteral("1"));
                    QTest::keyClick(abertura->EditID, Qt::Key_Return);
                    QTest::keyClicks(abertura->EditSenha, QStringLiteral("1"));
                    QTest::keyClick(abertura->EditSenha, Qt::Key_Return);
                    QTest::keyClicks(abertura->EditValor, valor);
                    QTest::keyClick(abertura, Qt::Key_F2);
                });
            } else if (anterior) {
                anterior(modal);
            }
        };
        Tecla(Qt::Key_F10);
        respondedor_->outraJanela = anterior;
    }

    // The summary printed now for the day `dia` with operator `operador` logged in (0: none).
    QStringList LinhasDoResumo(int operador, const QDate& dia)
    {
        TContextoPrincipal& ctx = janela_->Contexto();
        const int antes = ctx.Configuracao.Operador;
        ctx.Configuracao.Operador = operador;
        const QStringList linhas = TRelatorioGerencial(ctx.ConexaoPrincipal(), ctx.Configuracao, [this] {
                                       return relogio_;
                                   }).Linhas(QStringLiteral("RESUMO"), dia);
        ctx.Configuracao.Operador = antes;
        return linhas;
    }

    // The registers of the summary printed now for the day `dia` with operator `operador` logged
    // in (0: none, the whole day's): the returns paid in cash ("DEVOLUCAO", absent when none), each
    // payment line and "TOTAL DA GAVETA", by label, as printed.
    std::map<std::string, std::string> Registradores(int operador, const QDate& dia)
    {
        const QStringList linhas = LinhasDoResumo(operador, dia);
        std::map<std::string, std::string> registradores;
        for (const char* rotulo :
             {"DEVOLUCAO", "Dinheiro", "TEFPos-Credito", "TEFPos-Debito", "TOTAL DA GAVETA"})
            for (const QString& linha : linhas)
                if (linha.startsWith(QLatin1String(rotulo) + QLatin1Char(' ')))
                    registradores[rotulo] = linha.simplified().section(QLatin1Char(' '), -1).toStdString();
        return registradores;
    }

    // The payment lines of these summaries added line by line, as printed.
    static std::map<std::string, std::string>
    SomaDasLinhas(const std::vector<std::map<std::string, std::string>>& resumos)
    {
        std::map<std::string, std::string> soma;
        for (const char* rotulo : {"Dinheiro", "TEFPos-Credito", "TEFPos-Debito", "TOTAL DA GAVETA"}) {
            Money total;
            for (const auto& resumo : resumos)
                total += Money::Parse(resumo.at(rotulo));
            soma[rotulo] = total.FormatBR(2);
        }
        return soma;
    }

    // Starts the window as the program does and shows it; `montar` may set
    // the context's components first (as the program's services do).
    void Abrir(const std::function<void(TContextoPrincipal&)>& montar = {})
    {
        auto conexoes = std::make_unique<TConexoes>();
        conexoes->DefinirEspera([](int) {});
        if (prepararConexoes_)
            prepararConexoes_(*conexoes);
        auto contexto = std::make_unique<TContextoPrincipal>(*conexoes, [this] { return relogio_; });
        if (montar)
            montar(*contexto);
        janela_ = std::make_unique<TFrmPrincipal>(std::move(conexoes), std::move(contexto));
        janela_->show();
        // The start-up runs on the event loop's next turn after the first show.
        for (const QDeadlineTimer prazo(60000); !janela_->InicioExecutado() && !prazo.hasExpired();)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // From now on the modal windows of a sale are answered as they come up.
    void ResponderAVenda(const QString& dinheiro)
    {
        respondedor_ = std::make_unique<RespondedorVenda>(dinheiro);
    }

    // A key to the focused widget (the window when none has the focus).
    void Tecla(int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* alvo = janela_->focusWidget() ? janela_->focusWidget() : janela_.get();
        QTest::keyClick(alvo, static_cast<Qt::Key>(tecla), mods);
    }
    // A code typed into the code field, then Enter.
    void Digitar(const QString& codigo)
    {
        QTest::keyClicks(janela_->EditCodigo, codigo);
        QTest::keyClick(janela_->EditCodigo, Qt::Key_Return);
    }

    QDateTime relogio_ = Agora();
    // Given the connections before the window is made (as main gives them what it watches).
    std::function<void(TConexoes&)> prepararConexoes_;
    std::unique_ptr<pdvtest::TestEnvironment> env_;
    std::unique_ptr<TFrmPrincipal> janela_;
    std::unique_ptr<RespondedorVenda> respondedor_;
    std::vector<Mensagem> mensagens_;
    int encerramentos_ = 0;
};

} // namespace janelateste
