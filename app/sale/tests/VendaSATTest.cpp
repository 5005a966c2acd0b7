// The CF-e SAT of a sale through the real main window, offscreen, on the demo
// SAT terminal: the SAT emulator library (SAT.DLL) with its state in the
// test's folder, the extrato on escpos-emu. A credit card and cash; then one
// case per fault path (the emulator's scripted faults, the checkout killed at
// the CF-e's fault points or while the SAT holds its answer back, then
// started again, a printer out of paper, F6 on a sale holding a session),
// each ending with one ledger line per concluded sale, none per open one, and
// no sale deleted. Last, the same sale through the MF-e integrator stand-in.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "CFe.h"
#include "ContextoPrincipal.h"
#include "FCrediario.h"
#include "FDescontoVenda.h"
#include "FItemDialogos.h"
#include "FPagamento.h"
#include "FPrincipal.h"
#include "FRecebimento.h"
#include "IntegradorNaRaiz.h"
#include "FSelecionarBandeiraCartao.h"
#include "ImpressoraPos.h"
#include "PathMap.h"
#include "RelatorioGerencial.h"
#include "ProcessoFilho.h"
#include "RespondedorVenda.h"
#include "SATEmuladorCheckout.h"
#include "ServicosFiscaisPrincipal.h"
#include "VendaAtual.h"
#include "ZURoIntegrador.h"
#include "ZURoIntegradorCheckout.h"
#include "ZURoSAT.h"
#include "ZURoSATResposta.h"

namespace fs = std::filesystem;

namespace
{

// A sale row's CF-e columns.
struct TLinhaCFe {
    bool existe = false;
    QString status;
    QString chave;
    QString transmitido;
    QString arquivo;
    int nota = 0;
    int sessao = 0;
    QString situacao;       // NFE_SITUACAOSEFAZ
    QString codigoSituacao; // NFE_SITUACAOCODIGO
};

class VendaSATTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    void SetUp() override
    {
        TesteJanelaPrincipal::SetUp();
        Preparar({.terminal = pdvtest::TerminalConfig::SAT});
        // The terminal's SAT library is the emulator's, as the fiscal set-up loads it at start-up.
        env_->runSql(pdvtest::Database::Terminal,
                     "UPDATE CONFIGURACAO SET SATDLL='" + pdvtest::BibliotecaSATEmulador() + "';");
        // The test's own connections, to read what the processes wrote.
        env_->conexoes().ConectarBancos();
        AbrirCaixa();
        FBancada = std::make_unique<pdvtest::TBancadaSAT>(env_->root());
        FPastaSAT = FBancada->Pasta();
        FImpressora = &FBancada->Impressora();
        ASSERT_FALSE(FImpressora->Porta().empty());
    }
    void TearDown() override
    {
        FSAT.reset();
        TesteJanelaPrincipal::TearDown();
        FBancada.reset();
    }

    // The next payment window pays with `pagamentos` (janelateste::Pagar); the amount to pay it
    // showed is noted in the text returned.
    std::shared_ptr<QString> PagarCom(std::vector<janelateste::TPagamentoJanela> pagamentos)
    {
        auto aPagar = std::make_shared<QString>();
        respondedor_->pagar = [aPagar, pagamentos = std::move(pagamentos)](TFrmPagamento* pagamento) {
            *aPagar = pagamento->lblAPagar->text();
            janelateste::Pagar(pagamento, pagamentos);
        };
        return aPagar;
    }

    // F5, the payment window answered as PagarCom says: the sale concluded without a message,
    // the window having asked `total` (`aPagar`, PagarCom's note).
    void Concluir(const QString& aPagar, const char* total)
    {
        Tecla(Qt::Key_F5);
        EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
        mensagens_.clear();
        ASSERT_FALSE(janela_->Venda().VendaIniciada());
        EXPECT_EQ(aPagar.toStdString(), std::string("R$ ") + total);
    }

    // The window as the program starts it, its SAT over the emulator
    // (activated and associated), the extrato on the printer at `porta`.
    // With `integrador` the SAT is the MF-e behind the integrator's folders,
    // whose waits run ten times faster than the clock.
    void Iniciar(const std::string& porta = {}, bool integrador = false)
    {
        ResponderAVenda(QStringLiteral("50,00"));
        Abrir([](TContextoPrincipal& ctx) { ctx.ZURoPosPrinter1 = CriarZURoPosPrinter(); });
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        ctx.ServicosFiscais = std::make_unique<TServicosFiscais>(
            ctx, [] { return std::make_unique<TFrmPDVPrintNaoImplementado>(); });
        TZURoIntegrador* mfe = nullptr;
        if (integrador) {
            mfe = &dynamic_cast<TZURoIntegradorCheckout&>(*ctx.FZURoIntegradorCeara).Componente();
            mfe->SetPastaInput(platform::MapWindowsPath("C:\\Integrador\\Input"));
            mfe->SetPastaOutput(platform::MapWindowsPath("C:\\Integrador\\Output"));
            mfe->SetTimeout(30);
            mfe->SetRelogio([this] { return 45356.5 + FMs / 86400000.0; });
            mfe->ComandoIntegrador().Dormir = [this](int passo) {
                FMs += passo;
                std::this_thread::sleep_for(std::chrono::microseconds(passo * 100));
            };
        }
        FSAT = std::make_unique<pdvtest::TSATEmuladorCheckout>(
            ctx, porta.empty() ? FImpressora->Porta() : porta, mfe);
        FSAT->Ativar();
        mensagens_.clear();
    }

    // F3 and one item of `produto`, its quantity window answered with `quantidade`: the sale's
    // code, 0 when the item did not go in.
    int VenderUmItem(const char* produto, const char* quantidade)
    {
        respondedor_->responderQuantidade = janelateste::Quantidades({quantidade});
        Tecla(Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        Digitar(QString::fromLatin1(produto));
        EXPECT_EQ(janela_->FModeloItens->rowCount(), 1) << janelateste::Juntar(mensagens_);
        return janela_->Venda().VendaIniciada() && janela_->FModeloItens->rowCount() == 1 ? codigo : 0;
    }
    // F3 and two items (10,00 and 4,59), then F5 paid as the responder pays.
    int Vender()
    {
        Tecla(Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        Digitar(QStringLiteral("1"));
        Digitar(QStringLiteral("7894900011517"));
        Tecla(Qt::Key_F5);
        return codigo;
    }
    // F3 restores the sale the last process left (every question answered OK), then F5.
    int RestaurarEFinalizar()
    {
        Tecla(Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        // The restore question, answered OK, is the only message so far.
        EXPECT_EQ(mensagens_.size(), 1u) << janelateste::Juntar(mensagens_);
        if (!mensagens_.empty()) {
            EXPECT_TRUE(mensagens_[0].texto.contains(QStringLiteral("Deseja restaurar?")));
            mensagens_.clear();
        }
        const int codigo = janela_->CodigoVendaAtual();
        Tecla(Qt::Key_F5);
        return codigo;
    }

    TLinhaCFe Linha(int codigo)
    {
        QSqlQuery q(env_->mainDb());
        q.prepare(QStringLiteral("SELECT STATUS, NFE_CHAVEACESSO, NFE_TRANSMITIDO, NFE_ARQUIVO, NOTAFISCAL, "
                                 "NFE_LOTE, NFE_SITUACAOSEFAZ, NFE_SITUACAOCODIGO FROM VENDAS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        EXPECT_TRUE(q.exec());
        TLinhaCFe l;
        if (q.next()) {
            l.existe = true;
            l.status = q.value(0).toString().trimmed();
            l.chave = q.value(1).toString().trimmed();
            l.transmitido = q.value(2).toString().trimmed();
            l.arquivo = q.value(3).toString();
            l.nota = q.value(4).toInt();
            l.sessao = q.value(5).toInt();
            l.situacao = q.value(6).toString().trimmed();
            l.codigoSituacao = q.value(7).toString().trimmed();
        }
        return l;
    }
    // The sale the last process left on this terminal (its highest CODIGO).
    int UltimaVenda()
    {
        QSqlQuery q(env_->mainDb());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT MAX(CODIGO) FROM VENDAS WHERE TERMINAL=1")));
        return q.next() ? q.value(0).toInt() : 0;
    }

    std::vector<std::string> Livro() const { return pdvtest::EmitidosSAT(FPastaSAT); }
    // The key of a ledger line ("session|nCFe|key|value").
    static std::string ChaveDe(const std::string& linha)
    {
        const std::size_t b = linha.find('|', linha.find('|') + 1);
        return linha.substr(b + 1, linha.find('|', b + 1) - b - 1);
    }

    void Falhas(const std::string& linhas) const
    {
        std::ofstream(FPastaSAT + "/controle.txt", std::ios::app) << linhas;
    }

    // The harness's worker selling one sale on this terminal (no random
    // fault, the ready printer) with the fault point chosen; returns its pid.
    pid_t Filho(const std::string& ponto)
    {
        return pdvtest::TrabalhadorDoHarness(PDV_BINARY_DIR "/bin/pdv-harness", env_->root(), ponto, "sat",
                                             FImpressora->Porta(), env_->root() + "/worker.out");
    }
    static bool MortoPorSIGKILL(pid_t pid) { return pdvtest::MortoPorSIGKILL(pid); }

    // Every sale of the terminal: concluded with its CF-e in the ledger, or
    // open without one; the ledger holds exactly the concluded sales' CF-e;
    // `vendas` rows (none deleted).
    void ConferirLivro(int vendas)
    {
        QSqlQuery q(env_->mainDb());
        ASSERT_TRUE(
            q.exec(QStringLiteral("SELECT CODIGO, STATUS, NFE_CHAVEACESSO FROM VENDAS WHERE TERMINAL=1")));
        int linhas = 0;
        std::set<std::string> chaves;
        while (q.next()) {
            ++linhas;
            const bool concluida = q.value(1).toString().trimmed() == QLatin1String("S");
            const std::string chave = q.value(2).toString().trimmed().toStdString();
            EXPECT_EQ(concluida, !chave.empty()) << "sale " << q.value(0).toInt();
            if (concluida)
                chaves.insert(chave);
        }
        EXPECT_EQ(linhas, vendas);
        std::set<std::string> noLivro;
        for (const std::string& linha : Livro())
            noLivro.insert(ChaveDe(linha));
        EXPECT_EQ(Livro().size(), chaves.size());
        EXPECT_EQ(noLivro, chaves);
    }

    std::string FPastaSAT;
    std::unique_ptr<pdvtest::TBancadaSAT> FBancada;
    pdvtest::TEmuladorImpressora* FImpressora = nullptr;
    std::unique_ptr<pdvtest::TSATEmuladorCheckout> FSAT;
    long FMs = 0; // the integrator's clock, milliseconds
};

std::vector<std::string> Contendo(const std::vector<std::string>& linhas, const std::string& trecho)
{
    std::vector<std::string> r;
    for (const std::string& l : linhas)
        if (l.find(trecho) != std::string::npos)
            r.push_back(l);
    return r;
}

TEST_F(VendaSATTest, CartaoDeCreditoEDinheiro)
{
    Iniciar();
    // F3 (credit card) 10,00 with the first brand, F1 50,00 in cash, conclude.
    respondedor_->pagar = [](TFrmPagamento* pagamento) {
        auto chamada = std::make_shared<int>(0);
        pagamento->OnRecebimento = [chamada](TFrmRecebimento&) {
            const bool cartao = (*chamada)++ == 0;
            janelateste::QuandoAbrir<TFrmRecebimento>([cartao](TFrmRecebimento* aberta) {
                if (!aberta)
                    return;
                QTest::keyClicks(aberta->EditValor, cartao ? QStringLiteral("10") : QStringLiteral("50"));
                if (cartao)
                    janelateste::QuandoAbrir<TFrmSelecionarBandeiraCartao>(
                        [](TFrmSelecionarBandeiraCartao* p) {
                            if (p)
                                QTest::keyClick(p->Grade, Qt::Key_Return);
                        });
                QTest::keyClick(aberta->EditValor, Qt::Key_Return);
            });
        };
        // The buttons, not their keys: after the card's windows close the
        // payment window is active again only later (its shortcuts wait for it).
        pagamento->btnCartaoCredito->click();
        pagamento->btnDinheiro->click();
        pagamento->btnConcluir->click();
    };
    const int codigo = Vender();
    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    EXPECT_FALSE(janela_->Venda().VendaIniciada());

    const TLinhaCFe l = Linha(codigo);
    EXPECT_EQ(l.status, "S");
    EXPECT_EQ(l.transmitido, "SIM");
    ASSERT_EQ(l.chave.size(), 44);
    EXPECT_EQ(l.nota, 1);
    EXPECT_GT(l.sessao, 0);
    // "AD<key>.xml" in SAT\Venda\yyyy\mm, the year and month of its emission (in the key).
    const QString esperado = "C:\\LOJAMESTRE\\SAT\\Venda\\20" + l.chave.mid(2, 2) + "\\" + l.chave.mid(4, 2) +
                             "\\AD" + l.chave + ".xml";
    EXPECT_EQ(l.arquivo, esperado);
    TCFe cfe;
    ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(l.arquivo.toStdString())));
    EXPECT_EQ(cfe.infCFe.ID, l.chave.toStdString());
    ASSERT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto.Items(0).cMP, TfisCodigoMP::mpCartaodeCredito);
    EXPECT_EQ(cfe.Pagto.Items(0).vMP, Money(10));
    EXPECT_EQ(cfe.Pagto.Items(1).cMP, TfisCodigoMP::mpDinheiro);
    EXPECT_EQ(cfe.Pagto.Items(1).vMP, Money(50));
    EXPECT_EQ(cfe.Total.vCFe, Money::Parse("14,59"));
    EXPECT_EQ(cfe.Pagto.vTroco, Money::Parse("45,41"));

    // The extrato, with the key in its barcode; then the drawer.
    const std::vector<std::string> transcricao = FImpressora->AguardarCortes(1);
    EXPECT_EQ(Contendo(transcricao, "[CODBARRAS").size(), 1u);
    EXPECT_FALSE(Contendo(transcricao, l.chave.toStdString()).empty());
    EXPECT_FALSE(Contendo(transcricao, "Cartão de Crédito").empty());
    ASSERT_EQ(Livro().size(), 1u);
    EXPECT_EQ(ChaveDe(Livro()[0]), l.chave.toStdString());
    EXPECT_EQ(std::atoi(Livro()[0].c_str()), l.sessao);
    ConferirLivro(1);

    // The SAT's log holds no activation code.
    std::ifstream arquivo(
        TContextoPrincipal::NomeLog(QStringLiteral("SAT_"), TesteJanelaPrincipal::Agora().date())
            .toStdString());
    const std::string log((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("EnviarDadosVenda"), std::string::npos);
    // The code as a number of its own (a product's GTIN may hold its digits).
    EXPECT_FALSE(std::regex_search(log, std::regex("(^|[^0-9])12345678([^0-9]|$)")));
}

// A store credit of client 2 with no document typed with F9: she is the CF-e's consumer, as she
// is the sale row's and the debits'.
TEST_F(VendaSATTest, ClienteDoCrediarioEOConsumidor)
{
    Iniciar();
    respondedor_->pagar = [](TFrmPagamento* pagamento) { pagamento->btnCrediario->click(); };
    respondedor_->outraJanela = [](QWidget* modal) {
        if (auto* crediario = qobject_cast<TFrmCrediario*>(modal))
            janelateste::LancarCrediarioCliente2(crediario);
    };
    const int codigo = Vender();
    EXPECT_FALSE(janela_->Venda().VendaIniciada()) << janelateste::Juntar(mensagens_);

    const TLinhaCFe l = Linha(codigo);
    EXPECT_EQ(l.status, "S");
    TCFe cfe;
    ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(l.arquivo.toStdString())));
    EXPECT_EQ(cfe.Dest.CNPJCPF, "11144477735");
    EXPECT_EQ(cfe.Dest.xNome, "MARIA TESTE");
    ASSERT_EQ(cfe.Pagto.Count(), 1);
    EXPECT_EQ(cfe.Pagto.Items(0).cMP, TfisCodigoMP::mpCreditoLoja);
    QSqlQuery q(env_->mainDb());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT CLIENTE, CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=%1").arg(codigo)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("11144477735"));
}

// The CF-e's total is the SAT's: each item to cents, rounded (1,250 kg x 39,90 = 49,875 ->
// 49,88) or, for fuel, truncated (10,355 L x 5,79 = 59,95545 -> 59,95). The screen, the
// payment window, TOTAL_NF and the books follow it, and the change is the SAT's.
TEST_F(VendaSATTest, TotalDoCFeAoCentavo)
{
    env_->runSql(
        pdvtest::Database::Main,
        "INSERT INTO CAD_PRODUTOS (CODIGO, REFERENCIA, CODIGO_BARRA, DESCRICAO, UNIDADE, PRC_VENDA, "
        "PRC_CUSTO, PROMOCAO, PROMOCAODESCONTO, DESCONTO_MAXIMO, BALANCA, CFOPDENTROESTADO, IDNCM, "
        "IDCSTORIGEM, IDCSTICMS, IDCSOSNICMS, IDCSTPIS, IDCSTCOFINS, ICMS, PIS, COFINS, ESTOQUESALDO) "
        "VALUES (90, '90', '', 'GASOLINA COMUM', 'L', 5.79, 5.00, 0, 0, 0, 'N', 5656, '27101259', "
        "0, 0, 102, 1, 1, 18, 1.65, 7.6, 1000);");
    Iniciar();
    const struct {
        const char* nome;
        std::vector<const char*> codigos;
        std::vector<const char*> quantidades; // typed into each item's window, in order
        std::vector<janelateste::TPagamentoJanela> pagamentos;
        const char* total;
        const char* troco;
    } casos[] = {
        {"combustível truncado, cartão exato",
         {"90"},
         {"10,355"},
         {{janelateste::TMeioPagamento::Debito, "59,95"}},
         "59,95",
         "0,00"},
        {"pesado arredondado, dinheiro com troco",
         {"5", "7894900011517"},
         {"1,250", nullptr},
         {{janelateste::TMeioPagamento::Dinheiro, "100,00"}},
         "54,47",
         "45,53"},
        {"os dois, crédito e dinheiro",
         {"90", "5"},
         {"10,355", "1,250"},
         {{janelateste::TMeioPagamento::Credito, "50,00"}, {janelateste::TMeioPagamento::Dinheiro, "60,00"}},
         "109,83",
         "0,17"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        respondedor_->responderQuantidade = janelateste::Quantidades(caso.quantidades);
        const std::shared_ptr<QString> aPagar = PagarCom(caso.pagamentos);
        Tecla(Qt::Key_F3);
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        for (const char* c : caso.codigos)
            Digitar(QString::fromLatin1(c));
        EXPECT_EQ(janela_->lblValorTotal->text().toStdString(), std::string("R$ ") + caso.total);
        Tecla(Qt::Key_F5);
        EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
        mensagens_.clear();
        ASSERT_FALSE(janela_->Venda().VendaIniciada());
        EXPECT_EQ(aPagar->toStdString(), std::string("R$ ") + caso.total);

        const Money total = Money::Parse(caso.total), troco = Money::Parse(caso.troco);
        QSqlQuery q(env_->mainDb());
        q.prepare(QStringLiteral(
            "SELECT TOTAL_NF, VALORRECEBIDO - TROCO, TROCO, (SELECT COALESCE(SUM(VLR_CREDITO),0) - "
            "COALESCE(SUM(VLR_DEBITO),0) FROM CTRL_CAIXA C WHERE C.IDVENDA=V.CODIGO) FROM VENDAS V WHERE "
            "CODIGO=?"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec() && q.next());
        for (int coluna : {0, 1, 3})
            EXPECT_EQ(Money::FromDouble(q.value(coluna).toDouble()), total) << "column " << coluna;
        EXPECT_EQ(Money::FromDouble(q.value(2).toDouble()), troco);

        const TLinhaCFe l = Linha(codigo);
        TCFe cfe;
        ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(l.arquivo.toStdString())));
        EXPECT_EQ(cfe.Total.vCFe, total);
        EXPECT_EQ(cfe.Pagto.vTroco, troco);
        Money pagos;
        for (int i = 0; i < cfe.Pagto.Count(); ++i)
            pagos += cfe.Pagto.Items(i).vMP;
        EXPECT_EQ(pagos - cfe.Pagto.vTroco, total);
    }
    ConferirLivro(3);
}

// Prices the back office (or the price table) stored with three decimals are sold at the two the
// CF-e writes, rounded once by NBR 5891: 4,595 at 4,60 whether the quantity window is left by Enter
// or by Tab, the promotions 7,985 and 29,985 at 7,98 and 29,98. The window, the grid, the rows,
// the amount to pay, the CF-e (vUnCom, vProd, vCFe) and the extrato carry the same prices, so an
// exact payment is issued and one with change gives the SAT's change.
TEST_F(VendaSATTest, PrecoDeTresDecimaisUmSoPreco)
{
    env_->runSql(pdvtest::Database::Main, "UPDATE CAD_PRODUTOS SET PRC_VENDA=4.595 WHERE CODIGO=1; "
                                          "UPDATE CAD_PRODUTOS SET PROMOCAO=7.985 WHERE CODIGO=2; "
                                          "UPDATE CAD_PRODUTOS SET PROMOCAO=29.985 WHERE CODIGO=5;");
    Iniciar();
    struct TItem {
        const char* codigo;
        const char* quantidade;
        bool tab; // the window left by Tab into the stock field instead of Enter
        const char* mostrado; // the window's price (the promotion's, for a product on promotion)
    };
    const struct {
        const char* nome;
        std::vector<TItem> itens;
        std::vector<janelateste::TPagamentoJanela> pagamentos;
        const char* total;
        const char* troco;
    } casos[] = {
        {"por Enter e por Tab, débito exato",
         {{"1", "3", false, "4,60"}, {"1", "3", true, "4,60"}, {"7891000100103", "1", false, "7,98"}},
         {{janelateste::TMeioPagamento::Debito, "35,58"}},
         "35,58",
         "0,00"},
        {"promoção fracionada, dinheiro exato",
         {{"5", "0,755", false, "29,98"}},
         {{janelateste::TMeioPagamento::Dinheiro, "22,63"}},
         "22,63",
         "0,00"},
        {"promoção fracionada, dinheiro com troco",
         {{"5", "0,755", true, "29,98"}},
         {{janelateste::TMeioPagamento::Dinheiro, "60,00"}},
         "22,63",
         "37,37"},
    };
    int vendas = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto pendentes = std::make_shared<std::vector<TItem>>(caso.itens);
        auto mostrados = std::make_shared<std::vector<std::string>>();
        respondedor_->responderQuantidade = [pendentes, mostrados](TFrmQuantidade* janela) {
            const TItem item = pendentes->front();
            pendentes->erase(pendentes->begin());
            // The focus moves, and the stock field closes the window, only in the active window.
            if (!QTest::qWaitForWindowActive(janela, 60000)) {
                ADD_FAILURE() << "the quantity window never became active";
                janela->reject();
                return;
            }
            const bool promocao = janela->prpromocao->isVisible();
            mostrados->push_back((promocao ? janela->prpromocao : janela->edtvalor)->text().toStdString());
            QTest::keyClicks(janela->edtquant, QString::fromLatin1(item.quantidade));
            if (!item.tab) {
                QTest::keyClick(janela->edtquant, Qt::Key_Return);
                if (janela->isVisible())
                    QTest::keyClick(janela->edtvalor, Qt::Key_Return);
                return;
            }
            for (int i = 0; i < 3 && janela->isVisible() && !janela->saldo->hasFocus(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        };
        const std::shared_ptr<QString> aPagar = PagarCom(caso.pagamentos);
        Tecla(Qt::Key_F3);
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        for (const TItem& item : caso.itens)
            Digitar(QString::fromLatin1(item.codigo));
        ASSERT_EQ(janela_->FModeloItens->rowCount(), static_cast<int>(caso.itens.size()))
            << janelateste::Juntar(mensagens_);
        std::vector<std::string> grade;
        for (std::size_t i = 0; i < caso.itens.size(); ++i) {
            EXPECT_EQ(mostrados->at(i), caso.itens[i].mostrado);
            grade.push_back(janela_->FModeloItens->item(static_cast<int>(i), 7)->text().toStdString());
            EXPECT_EQ(grade.back(), caso.itens[i].mostrado);
        }
        EXPECT_EQ(janela_->lblValorTotal->text().toStdString(), std::string("R$ ") + caso.total);
        const std::size_t impressas = FImpressora->Transcricao().size();
        Concluir(*aPagar, caso.total);
        if (HasFatalFailure())
            return;
        ++vendas;

        const Money total = Money::Parse(caso.total), troco = Money::Parse(caso.troco);
        QSqlQuery q(env_->mainDb());
        q.prepare(QStringLiteral("SELECT TOTAL_NF, TROCO FROM VENDAS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(Money::FromDouble(q.value(0).toDouble()), total);
        EXPECT_EQ(Money::FromDouble(q.value(1).toDouble()), troco);

        const TLinhaCFe l = Linha(codigo);
        ASSERT_EQ(l.status, "S");
        TCFe cfe;
        ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(l.arquivo.toStdString())));
        EXPECT_EQ(cfe.Total.vCFe, total);
        EXPECT_EQ(cfe.Pagto.vTroco, troco);
        QSqlQuery itens(env_->mainDb());
        itens.prepare(QStringLiteral("SELECT VLR_UNIT FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM"));
        itens.addBindValue(codigo);
        ASSERT_TRUE(itens.exec());
        ASSERT_EQ(cfe.Det.Count(), static_cast<int>(caso.itens.size()));
        for (int i = 0; i < cfe.Det.Count(); ++i) {
            const Money preco = Money::FromDouble(cfe.Det.Items(i).Prod.vUnCom);
            ASSERT_TRUE(itens.next());
            EXPECT_EQ(Money::FromDouble(itens.value(0).toDouble()), preco);
            EXPECT_EQ(preco.FormatBR(2), grade[static_cast<std::size_t>(i)]);
        }
        // The extrato prints the prices and the total sold.
        const std::vector<std::string> todas = FImpressora->AguardarCortes(vendas);
        const std::vector<std::string> transcricao(todas.begin() + static_cast<std::ptrdiff_t>(impressas),
                                                   todas.end());
        for (const TItem& item : caso.itens)
            EXPECT_FALSE(Contendo(transcricao, item.mostrado).empty()) << item.mostrado;
        EXPECT_FALSE(Contendo(transcricao, caso.total).empty());
    }
    ConferirLivro(vendas);
}

// An item's CFOP changed before payment (Ctrl+F8) keeps one price and one total for the row, the
// screen, the amount asked and the CF-e. Fuel sold at 5,799 cannot go to 5102 (it would sell at
// 5,80): the change is refused and nothing is written. An ordinary item (1,005 sold at 1,00,
// 2,346 of it: 2,35 rounded) can go to 5656, whose CF-e truncates it (2,34): the grid and the
// total follow at once. Either way the exact amount shown is paid and is the CF-e's total.
TEST_F(VendaSATTest, CfopAlteradoAntesDoPagamentoUmSoPreco)
{
    env_->runSql(pdvtest::Database::Main,
                 "UPDATE CAD_PRODUTOS SET PRC_VENDA=5.799, PROMOCAO=0, CFOPDENTROESTADO=5656, "
                 "IDANP='320102001' WHERE CODIGO=14; "
                 "UPDATE CAD_PRODUTOS SET PRC_VENDA=1.005, PROMOCAO=0, CFOPDENTROESTADO=5102 WHERE CODIGO=10;");
    Iniciar();
    const struct {
        const char* nome;
        const char* produto;
        const char* quantidade;
        const char* cfop;
        bool recusado;
        const char* cfopDoItem; // the row's after the window
        const char* total;      // the grid's item and the amount asked
    } casos[] = {
        {"combustível para 5102", "14", "10", "5102", true, "5656", "57,99"},
        {"comum para 5656", "10", "2,346", "5656", false, "5656", "2,34"},
    };
    int vendas = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int codigo = VenderUmItem(caso.produto, caso.quantidade);
        ASSERT_GT(codigo, 0);
        mensagens_.clear();
        respondedor_->outraJanela = [cfop = caso.cfop](QWidget* modal) {
            auto* altera = qobject_cast<TFrmAlteraItem*>(modal);
            if (!altera) {
                modal->close();
                return;
            }
            QTimer::singleShot(0, altera, [altera, cfop] {
                QTest::keyClick(altera->CFOP, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(altera->CFOP, QString::fromLatin1(cfop));
                QTest::keyClick(altera->CFOP, Qt::Key_Return);
                if (altera->isVisible())
                    QTest::keyClick(altera, Qt::Key_Escape);
            });
        };
        Tecla(Qt::Key_F8, Qt::ControlModifier);
        EXPECT_EQ(mensagens_.size(), caso.recusado ? 1u : 0u) << janelateste::Juntar(mensagens_);
        mensagens_.clear();
        QSqlQuery q(env_->mainDb());
        q.prepare(QStringLiteral("SELECT CFOP FROM VENDAS_ITENS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toString().toStdString(), caso.cfopDoItem);
        EXPECT_EQ(janela_->FModeloItens->item(0, 8)->text().toStdString(), caso.total);
        EXPECT_EQ(janela_->lblValorTotal->text().toStdString(), std::string("R$ ") + caso.total);

        const std::shared_ptr<QString> aPagar = PagarCom({{janelateste::TMeioPagamento::Dinheiro, caso.total}});
        Concluir(*aPagar, caso.total);
        if (HasFatalFailure())
            return;
        ++vendas;
        q.prepare(QStringLiteral("SELECT TOTAL_NF, TROCO FROM VENDAS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(Money::FromDouble(q.value(0).toDouble()), Money::Parse(caso.total));
        EXPECT_EQ(Money::FromDouble(q.value(1).toDouble()), Money());
        TCFe cfe;
        ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(Linha(codigo).arquivo.toStdString())));
        EXPECT_EQ(cfe.Total.vCFe, Money::Parse(caso.total));
        EXPECT_EQ(cfe.Pagto.vTroco, Money());
    }
    ConferirLivro(vendas);
}

// The approximate taxes are those of what the sale charges for each item: a product of 20,00 on
// promotion at 10,00 (4,2 % federal, 18 % state), 3 sold for 30,00; a product of 4,59 (9,55 % and
// 7 %) with 5 % off 13,77 (13,08); fuel at 5,798, 7 of it truncated by the CF-e to 40,58 (not the
// 40,59 the row's 40,586 rounds to). The rows, the CF-e's vItem12741 and vCFeLei12741 and the
// extrato's lines carry them; the search inside the sale (Space, the description, Enter) shows
// the fuel item's price and subtotal as the grid does.
TEST_F(VendaSATTest, TributosAproximadosDoQueSeCobra)
{
    env_->runSql(pdvtest::Database::Main,
                 "UPDATE CAD_PRODUTOS SET PRC_VENDA=20, PROMOCAO=10 WHERE CODIGO=1; "
                 "UPDATE CAD_PRODUTOS SET PRC_VENDA=5.798, PROMOCAO=0, CFOPDENTROESTADO=5656, "
                 "IDANP='320102001', IDNCM='10063021' WHERE CODIGO=13;");
    Iniciar();
    const struct {
        const char* nome;
        const char* produto;
        const char* quantidade;
        const char* desconto; // percentage taken off with F11; nullptr: none
        const char* buscar;   // the description searched inside the sale; nullptr: none
        const char* total;
        const char* federal;
        const char* estadual;
    } casos[] = {
        {"promoção", "1", "3", nullptr, nullptr, "30,00", "1,26", "5,40"},
        {"desconto no item", "7894900011517", "3", "5", nullptr, "13,08", "1,25", "0,92"},
        {"combustível truncado", "13", "7", nullptr, "REFRI", "40,58", "1,70", "7,30"},
    };
    int vendas = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        respondedor_->outraJanela = [&caso](QWidget* modal) {
            if (auto* janela = qobject_cast<TFrmDescontoVenda*>(modal); janela && caso.desconto) {
                QTest::keyClicks(janela->EditDesconto, QString::fromLatin1(caso.desconto));
                QTest::keyClick(janela, Qt::Key_F5);
            } else if (auto* pergunta = qobject_cast<QInputDialog*>(modal); pergunta && caso.buscar) {
                QTimer::singleShot(0, pergunta, [pergunta, texto = QString::fromLatin1(caso.buscar)] {
                    auto* campo = pergunta->findChild<QLineEdit*>();
                    QTest::keyClicks(campo, texto);
                    QTest::keyClick(campo, Qt::Key_Return);
                });
            } else {
                modal->close();
            }
        };
        const int codigo = VenderUmItem(caso.produto, caso.quantidade);
        ASSERT_GT(codigo, 0);
        if (caso.desconto)
            Tecla(Qt::Key_F11);
        const std::string naGrade = janela_->FModeloItens->item(0, 8)->text().toStdString();
        EXPECT_EQ(naGrade, caso.total);
        if (caso.buscar) {
            janela_->lblTotalItem->clear();
            Tecla(Qt::Key_Space);
            EXPECT_EQ(janela_->lblTotalItem->text().toStdString(), naGrade);
            EXPECT_EQ(janela_->lblPrecoUnit->text().toStdString(),
                      janela_->FModeloItens->item(0, 7)->text().toStdString());
            EXPECT_EQ(janela_->lblPrecoUnit->text().toStdString(), "5,798");
        }
        EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
        mensagens_.clear();
        const std::size_t impressas = FImpressora->Transcricao().size();
        const std::shared_ptr<QString> aPagar = PagarCom({{janelateste::TMeioPagamento::Debito, caso.total}});
        Concluir(*aPagar, caso.total);
        if (HasFatalFailure())
            return;
        ++vendas;

        const Money federal = Money::Parse(caso.federal), estadual = Money::Parse(caso.estadual);
        const Money tributos = federal + estadual;
        QSqlQuery q(env_->mainDb());
        q.prepare(QStringLiteral("SELECT SUM(IN_VL_FEDERAL), SUM(IN_VL_ESTADUAL), SUM(IN_VL_MUNICIPAL) "
                                 "FROM VENDAS_ITENS WHERE CODIGO=?"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(Money::FromDouble(q.value(0).toDouble()), federal);
        EXPECT_EQ(Money::FromDouble(q.value(1).toDouble()), estadual);
        EXPECT_EQ(Money::FromDouble(q.value(2).toDouble()), Money());

        TCFe cfe;
        ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(Linha(codigo).arquivo.toStdString())));
        EXPECT_EQ(cfe.Total.vCFe, Money::Parse(caso.total));
        ASSERT_EQ(cfe.Det.Count(), 1);
        EXPECT_EQ(cfe.Det.Items(0).Imposto.vItem12741, tributos);
        EXPECT_EQ(cfe.Total.vCFeLei12741, tributos);

        // The extrato: the item's line and the document's.
        const std::vector<std::string> todas = FImpressora->AguardarCortes(vendas);
        const std::vector<std::string> transcricao(todas.begin() + static_cast<std::ptrdiff_t>(impressas),
                                                   todas.end());
        const std::string valor = tributos.FormatBR(2);
        EXPECT_EQ(Contendo(transcricao, " (" + valor + ") ").size(), 1u) << valor;
        bool documento = false;
        for (std::size_t i = 0; i < transcricao.size(); ++i)
            if (transcricao[i].find("tributos deste cupom") != std::string::npos)
                documento =
                    transcricao[i].find(valor) != std::string::npos ||
                    (i + 1 < transcricao.size() && transcricao[i + 1].find(valor) != std::string::npos);
        EXPECT_TRUE(documento) << valor;
    }
    ConferirLivro(vendas);
}

// The item's own taxes, on the SAT terminal under the normal regime, are those of what it is
// charged: 3 of the demo's biscuit at 9,99 less its promotion discount of 10 % (26,97 charged;
// ICMS 18 %, PIS 1,65 %, COFINS 7,6 %: 4,85 / 0,45 / 2,05), and fuel at 5,799, 5 of it truncated
// by the CF-e to 28,99 (5,22 / 0,48 / 2,20). The rows carry them, the device computes the same
// ICMS, PIS and COFINS from the CF-e, whose contribution bases are the item's value as it writes
// it (never the 29,00 that 28,995 rounds to), and the daily summary's ICMS section has the rate's
// tax and, as its base, what was charged.
TEST_F(VendaSATTest, ImpostosDoQueSeCobra)
{
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET REGIME_TRIB=3;");
    env_->runSql(pdvtest::Database::Main,
                 "UPDATE CAD_PRODUTOS SET PRC_VENDA=5.799, PROMOCAO=0, CFOPDENTROESTADO=5656, "
                 "IDANP='320102001' WHERE CODIGO=13;");
    Iniciar();
    const struct {
        const char* nome;
        const char* produto;
        const char* quantidade;
        const char* total;
        const char* icms;
        const char* pis;
        const char* cofins;
        bool icmsProprio; // CST 00: the CF-e declares the ICMS (the fuel's, CST 60, was charged before)
    } casos[] = {
        {"desconto promocional", "3", "3", "26,97", "4.85", "0.45", "2.05", true},
        {"combustível truncado", "13", "5", "28,99", "5.22", "0.48", "2.20", false},
    };
    int vendas = 0;
    QDate dia;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int codigo = VenderUmItem(caso.produto, caso.quantidade);
        ASSERT_GT(codigo, 0);
        const std::shared_ptr<QString> aPagar = PagarCom({{janelateste::TMeioPagamento::Debito, caso.total}});
        Concluir(*aPagar, caso.total);
        if (HasFatalFailure())
            return;
        ++vendas;

        QSqlQuery q(env_->mainDb());
        q.prepare(
            QStringLiteral("SELECT I.VLR_ICMS, I.VPIS, I.VCOFINS, V.ICMS_VALOR, V.VPIS, V.VCOFINS, V.EMISSAO "
                           "FROM VENDAS_ITENS I JOIN VENDAS V ON V.CODIGO=I.CODIGO WHERE I.CODIGO=?"));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec() && q.next());
        const auto m = [&q](int coluna) { return Money::FromDouble(q.value(coluna).toDouble()); };
        const Money icms = Money::Parse(caso.icms), pis = Money::Parse(caso.pis),
                    cofins = Money::Parse(caso.cofins);
        EXPECT_EQ(m(0), icms);
        EXPECT_EQ(m(1), pis);
        EXPECT_EQ(m(2), cofins);
        EXPECT_EQ(m(3), icms);
        EXPECT_EQ(m(4), pis);
        EXPECT_EQ(m(5), cofins);
        dia = q.value(6).toDate();

        TCFe cfe;
        ASSERT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(Linha(codigo).arquivo.toStdString())));
        EXPECT_EQ(cfe.Total.vCFe, Money::Parse(caso.total));
        ASSERT_EQ(cfe.Det.Count(), 1);
        const auto& det = cfe.Det.Items(0);
        const Money item = det.Prod.vProd - det.Prod.vDesc;
        EXPECT_EQ(item, Money::Parse(caso.total));
        EXPECT_EQ(det.Imposto.PIS.vBC, item);
        EXPECT_EQ(det.Imposto.COFINS.vBC, item);
        EXPECT_EQ(det.Imposto.PIS.vPIS, pis);
        EXPECT_EQ(det.Imposto.COFINS.vCOFINS, cofins);
        if (caso.icmsProprio) {
            EXPECT_EQ(det.Imposto.ICMS.CST, TfisCSTIcms::cst00);
            EXPECT_EQ(det.Imposto.ICMS.vICMS, icms);
        }
    }
    ConferirLivro(vendas);

    const QStringList resumo = TRelatorioGerencial(env_->mainDb(), janela_->Contexto().Configuracao)
                                   .Linhas(QStringLiteral("RESUMO"), dia);
    for (const char* rotulo : {"18,00", "TOTAL"}) {
        const QString linha = QString::fromLatin1(rotulo).leftJustified(30) +
                              QStringLiteral("10,07").rightJustified(10) + QString(9, ' ') +
                              QStringLiteral("55,96").rightJustified(12);
        EXPECT_TRUE(resumo.contains(linha)) << linha.toStdString() << "\n" << resumo.join('\n').toStdString();
    }
}

// ---------------------------------------------------------------------------
// One case per fault path.

class VendaSATFalhas;

struct CasoFalha {
    const char* nome;
    // Runs the path; returns the number of sale rows it made.
    std::function<int(VendaSATFalhas&)> executar;
};

void PrintTo(const CasoFalha& caso, std::ostream* os)
{
    *os << caso.nome;
}

class VendaSATFalhas : public VendaSATTest, public ::testing::WithParamInterface<CasoFalha>
{
  public:
    using VendaSATTest::ConferirLivro;
    using VendaSATTest::Falhas;
    using VendaSATTest::Filho;
    using VendaSATTest::Iniciar;
    using VendaSATTest::Linha;
    using VendaSATTest::Livro;
    using VendaSATTest::MortoPorSIGKILL;
    using VendaSATTest::RestaurarEFinalizar;
    using VendaSATTest::Tecla;
    using VendaSATTest::UltimaVenda;
    using VendaSATTest::Vender;
    using VendaSATTest::Digitar;
    std::vector<janelateste::Mensagem>& Mensagens() { return mensagens_; }
    bool Aberta() const { return janela_->Venda().VendaIniciada(); }
    // Whether a payment is kept that blocks an item's cancel (F4) and discounts.
    bool PagamentoIniciado() const { return janela_->Venda().PagamentoIniciado(); }
    pdvtest::TEmuladorImpressora& Impressora() { return *FImpressora; }
    const std::string& PastaSAT() const { return FPastaSAT; }
};

TEST_P(VendaSATFalhas, CadaCaminho)
{
    const int vendas = GetParam().executar(*this);
    if (HasFatalFailure())
        return;
    ConferirLivro(vendas);
}

int SessaoDeLinha(const std::string& linha)
{
    return std::atoi(linha.c_str());
}

bool AlgumaContem(const std::vector<janelateste::Mensagem>& mensagens, const QString& titulo,
                  const QString& trecho)
{
    for (const janelateste::Mensagem& m : mensagens)
        if (m.titulo == titulo && m.texto.contains(trecho))
            return true;
    return false;
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, VendaSATFalhas,
    ::testing::Values(
        // A refusal of the sale's content (at every send, until the sale is
        // corrected) issues nothing: the row keeps the refusal and leaves its
        // session, the sale may change; said once, with what the SAT said
        // (its code as the device wrote it, its Windows-1252 text read right).
        // Once an item is added, F5 issues the sale as it stands.
        CasoFalha{"Codigo6010ItemAlteradoEmitido",
                  [](VendaSATFalhas& t) {
                      t.Falhas("EnviarDadosVenda codigo 6010\nEnviarDadosVenda codigo 6010\n");
                      t.Iniciar();
                      const int codigo = t.Vender();
                      const QString esperada =
                          QStringLiteral("O SAT recusou o CF-e desta venda:\n06010 - Erro de validação do "
                                         "conteúdo.\n\nNenhum CF-e foi emitido. A venda pode ser corrigida "
                                         "(itens, preços, descontos, consumidor, pagamento) ou excluída (F6); "
                                         "finalize-a novamente com F5.");
                      int recusas = 0;
                      for (const janelateste::Mensagem& m : t.Mensagens())
                          if (m.titulo == QLatin1String("Erro ao enviar SAT")) {
                              EXPECT_EQ(m.texto.toStdString(), esperada.toStdString());
                              ++recusas;
                          }
                      EXPECT_EQ(recusas, 1) << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(t.Aberta());
                      const TLinhaCFe recusada = t.Linha(codigo);
                      EXPECT_EQ(recusada.status, "ABERTO");
                      EXPECT_EQ(recusada.sessao, 0);
                      EXPECT_EQ(recusada.situacao, "06010 - Erro de validação do conteúdo.");
                      EXPECT_EQ(recusada.codigoSituacao, "6010");
                      EXPECT_TRUE(t.Livro().empty());
                      // The payment went with the refused CF-e: the next F5's payment window, which
                      // starts empty, and F4 agree.
                      EXPECT_FALSE(t.PagamentoIniciado());
                      // Sent again as it is: refused again, the same way.
                      t.Mensagens().clear();
                      t.Tecla(Qt::Key_F5);
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Erro ao enviar SAT", "pode ser corrigida"))
                          << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(t.Aberta());
                      // An item added (10,00), then the sale issued with it.
                      t.Mensagens().clear();
                      t.Digitar(QStringLiteral("1"));
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      t.Tecla(Qt::Key_F5);
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      const TLinhaCFe l = t.Linha(codigo);
                      EXPECT_EQ(l.status, "S");
                      EXPECT_EQ(l.transmitido, "SIM");
                      EXPECT_EQ(l.situacao, "");
                      TCFe cfe;
                      EXPECT_TRUE(cfe.LoadFromFile(platform::MapWindowsPath(l.arquivo.toStdString())));
                      EXPECT_EQ(cfe.Det.Count(), 3);
                      EXPECT_EQ(cfe.Total.vCFe, Money::Parse("24,59"));
                      return 1;
                  }},
        // Refused for its content, the sale may be discarded: F6 deletes it.
        CasoFalha{"Codigo6010F6Exclui",
                  [](VendaSATFalhas& t) {
                      t.Falhas("EnviarDadosVenda codigo 6010\n");
                      t.Iniciar();
                      const int codigo = t.Vender();
                      EXPECT_TRUE(t.Aberta());
                      t.Mensagens().clear();
                      t.Tecla(Qt::Key_F6);
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Atenção", "Deseja cancelar venda atual?"))
                          << janelateste::Juntar(t.Mensagens());
                      EXPECT_FALSE(t.Aberta());
                      EXPECT_FALSE(t.Linha(codigo).existe);
                      EXPECT_TRUE(t.Livro().empty());
                      return 0;
                  }},
        // The reply lost, the session consulted within the same send.
        CasoFalha{"PerdidaComConsultaRespondida",
                  [](VendaSATFalhas& t) {
                      t.Falhas("EnviarDadosVenda perder nulo\n");
                      t.Iniciar();
                      const int codigo = t.Vender();
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      EXPECT_EQ(t.Linha(codigo).status, "S");
                      return 1;
                  }},
        // Lost with both consultations: unknown, the sale open; F5 settles it
        // (the component holds the session): its CF-e, none new.
        CasoFalha{"PerdidaComConsultaPerdida",
                  [](VendaSATFalhas& t) {
                      t.Falhas("EnviarDadosVenda perder nulo\nConsultarNumeroSessao perder nulo\n"
                               "ConsultarUltimaSessaoFiscal perder nulo\n");
                      t.Iniciar();
                      const int codigo = t.Vender();
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Atenção",
                                               "Ocorreu o seguinte erro ao tentar enviar o CF-e:"))
                          << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Atenção", "situação desconhecida"));
                      EXPECT_TRUE(t.Aberta());
                      EXPECT_EQ(t.Livro().size(), 1u);
                      t.Mensagens().clear();
                      t.Tecla(Qt::Key_F5);
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      EXPECT_EQ(t.Linha(codigo).status, "S");
                      EXPECT_EQ(SessaoDeLinha(t.Livro()[0]), t.Linha(codigo).sessao);
                      return 1;
                  }},
        // Killed with the session committed, the device not called: after
        // the restart the session is unknown to the SAT (11003) and the sale
        // goes under a new one.
        CasoFalha{"MortoEmCfeSessao",
                  [](VendaSATFalhas& t) {
                      EXPECT_TRUE(VendaSATFalhas::MortoPorSIGKILL(t.Filho("cfe.sessao")));
                      const int codigo = t.UltimaVenda();
                      const int sessao = t.Linha(codigo).sessao;
                      EXPECT_GT(sessao, 0);
                      EXPECT_TRUE(t.Livro().empty());
                      t.Iniciar();
                      EXPECT_EQ(t.RestaurarEFinalizar(), codigo);
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      const TLinhaCFe l = t.Linha(codigo);
                      EXPECT_EQ(l.status, "S");
                      EXPECT_NE(l.sessao, sessao);
                      EXPECT_EQ(SessaoDeLinha(t.Livro().at(0)), l.sessao);
                      return 1;
                  }},
        // Killed while the SAT, having issued, holds its answer back: the
        // restarted checkout consults the session and records its CF-e.
        CasoFalha{"MortoDentroDoAtrasoDepois",
                  [](VendaSATFalhas& t) {
                      t.Falhas("EnviarDadosVenda atraso-depois 20000\n");
                      const pid_t filho = t.Filho("");
                      const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                      while (t.Livro().empty() && std::chrono::steady_clock::now() < prazo)
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      ::kill(filho, SIGKILL);
                      EXPECT_TRUE(VendaSATFalhas::MortoPorSIGKILL(filho));
                      const int codigo = t.UltimaVenda();
                      const TLinhaCFe antes = t.Linha(codigo);
                      EXPECT_EQ(antes.chave, "");
                      EXPECT_EQ(t.Livro().size(), 1u);
                      t.Iniciar();
                      EXPECT_EQ(t.RestaurarEFinalizar(), codigo);
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      const TLinhaCFe l = t.Linha(codigo);
                      EXPECT_EQ(l.status, "S");
                      EXPECT_EQ(l.sessao, antes.sessao);
                      EXPECT_EQ(SessaoDeLinha(t.Livro().at(0)), antes.sessao);
                      return 1;
                  }},
        // Killed with the CF-e issued and nothing of it recorded (the row
        // holds the session): the restarted checkout consults the session,
        // records its CF-e and concludes; none issued again.
        CasoFalha{"MortoEmCfeResposta",
                  [](VendaSATFalhas& t) {
                      EXPECT_TRUE(VendaSATFalhas::MortoPorSIGKILL(t.Filho("cfe.resposta")));
                      const int codigo = t.UltimaVenda();
                      const TLinhaCFe antes = t.Linha(codigo);
                      EXPECT_EQ(antes.chave, "");
                      EXPECT_GT(antes.sessao, 0);
                      EXPECT_EQ(t.Livro().size(), 1u);
                      t.Iniciar();
                      EXPECT_EQ(t.RestaurarEFinalizar(), codigo);
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      const TLinhaCFe l = t.Linha(codigo);
                      EXPECT_EQ(l.status, "S");
                      EXPECT_EQ(l.sessao, antes.sessao);
                      EXPECT_EQ(t.Livro().size(), 1u);
                      EXPECT_EQ(SessaoDeLinha(t.Livro().at(0)), antes.sessao);
                      return 1;
                  }},
        // The CF-e's folder replaced by a file: the SAT issues, the file
        // cannot be written. Each F5 says so and where (never that the SAT
        // did not answer); once the folder is back the session's CF-e is
        // recorded, none issued again.
        CasoFalha{"ArquivoDoCFeNaoGravado",
                  [](VendaSATFalhas& t) {
                      t.Iniciar();
                      const QString pasta =
                          QString::fromStdString(platform::MapWindowsPath("C:\\LOJAMESTRE\\SAT\\Venda"));
                      EXPECT_TRUE(QDir().rename(pasta, pasta + QStringLiteral(".guardada")));
                      {
                          QFile arquivo(pasta);
                          EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
                      }
                      const int codigo = t.Vender();
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Atenção", "Erro ao gravar o arquivo: "))
                          << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(t.Aberta());
                      EXPECT_EQ(t.Livro().size(), 1u);
                      t.Mensagens().clear();
                      t.Tecla(Qt::Key_F5);
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Erro ao enviar SAT",
                                               "mas o arquivo do CF-e não pôde ser gravado"))
                          << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Erro ao enviar SAT", pasta));
                      EXPECT_FALSE(AlgumaContem(t.Mensagens(), "Erro ao enviar SAT", "Sem resposta do SAT"));
                      EXPECT_EQ(t.Linha(codigo).status, "ABERTO");
                      EXPECT_TRUE(QFile::remove(pasta));
                      EXPECT_TRUE(QDir().rename(pasta + QStringLiteral(".guardada"), pasta));
                      t.Mensagens().clear();
                      t.Tecla(Qt::Key_F5);
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      EXPECT_EQ(t.Linha(codigo).status, "S");
                      EXPECT_EQ(t.Livro().size(), 1u);
                      return 1;
                  }},
        // Killed with the row recorded, the extrato not printed: F5 prints it
        // and concludes.
        CasoFalha{"MortoEmCfeRegistrada",
                  [](VendaSATFalhas& t) {
                      EXPECT_TRUE(VendaSATFalhas::MortoPorSIGKILL(t.Filho("cfe.registrada")));
                      const int codigo = t.UltimaVenda();
                      EXPECT_EQ(t.Linha(codigo).chave.size(), 44);
                      EXPECT_EQ(t.Linha(codigo).status, "ABERTO");
                      EXPECT_TRUE(Contendo(t.Impressora().Transcricao(), "[CODBARRAS").empty());
                      t.Iniciar();
                      EXPECT_EQ(t.RestaurarEFinalizar(), codigo);
                      EXPECT_TRUE(t.Mensagens().empty()) << janelateste::Juntar(t.Mensagens());
                      EXPECT_EQ(t.Linha(codigo).status, "S");
                      const auto transcricao = t.Impressora().AguardarCortes(1);
                      EXPECT_EQ(Contendo(transcricao, "[CODBARRAS").size(), 1u);
                      return 1;
                  }},
        // Out of paper: the CF-e recorded, a reprint asked for, the sale concluded.
        CasoFalha{"SemPapel",
                  [](VendaSATFalhas& t) {
                      fs::create_directories(t.PastaSAT() + "/../sem-papel");
                      pdvtest::TEmuladorImpressora semPapel(t.PastaSAT() + "/../sem-papel", "sem-papel");
                      t.Iniciar(semPapel.Porta());
                      const int codigo = t.Vender();
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Atenção", "Impressora Sem Papel"))
                          << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Atenção", "Notas Emitidas"));
                      EXPECT_EQ(t.Linha(codigo).status, "S");
                      EXPECT_EQ(t.Linha(codigo).transmitido, "SIM");
                      return 1;
                  }},
        // A reply that says nothing of the content (the SAT busy) keeps the
        // session; F6 on that sale is refused at once, without asking first:
        // its CF-e may exist. F5 settles the session.
        CasoFalha{"F6NaVendaComSessaoRecusado",
                  [](VendaSATFalhas& t) {
                      t.Falhas("EnviarDadosVenda codigo 6098\n");
                      t.Iniciar();
                      const int codigo = t.Vender();
                      EXPECT_GT(t.Linha(codigo).sessao, 0);
                      t.Mensagens().clear();
                      t.Tecla(Qt::Key_F6);
                      EXPECT_EQ(t.Mensagens().size(), 1u) << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(AlgumaContem(t.Mensagens(), "Atenção",
                                               QString::fromUtf8(TVendaAtual::kVendaComDocumentoFiscal)))
                          << janelateste::Juntar(t.Mensagens());
                      EXPECT_TRUE(t.Linha(codigo).existe);
                      EXPECT_TRUE(t.Aberta());
                      t.Tecla(Qt::Key_F5);
                      EXPECT_EQ(t.Linha(codigo).status, "S");
                      return 1;
                  }}),
    [](const ::testing::TestParamInfo<CasoFalha>& info) { return std::string(info.param.nome); });

// The same sale through the MF-e (SATMODELO 3 in Ceará), the integrator
// stand-in started by its script and stopped by its PID: the sale taken and
// never answered ("sem-resposta") is settled by the consultation, once.
TEST_F(VendaSATTest, PeloIntegradorMFe)
{
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET UF='CE', IDUF=23, SATMODELO='3';");
    const integradorteste::TIntegradorNaRaiz integrador(env_->root());
    ASSERT_TRUE(integrador.Iniciado());

    Iniciar({}, true);
    integrador.Falhas("sem-resposta\n");
    const int codigo = Vender();
    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    EXPECT_GE(FMs, 25000);
    const TLinhaCFe l = Linha(codigo);
    EXPECT_EQ(l.status, "S");
    EXPECT_EQ(l.transmitido, "SIM");
    const std::vector<std::string> livro = pdvtest::EmitidosSAT(integrador.Estado() + "/mfe");
    ASSERT_EQ(livro.size(), 1u);
    EXPECT_EQ(ChaveDe(livro[0]), l.chave.toStdString());
    EXPECT_EQ(Contendo(FImpressora->AguardarCortes(1), "[CODBARRAS").size(), 1u);
}

} // namespace
