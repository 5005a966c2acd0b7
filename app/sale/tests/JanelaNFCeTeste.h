#pragma once
// The fixture of the NFC-e tests through the real main window, offscreen, on
// the demo NFC-e terminal with the program's fiscal routines: the stand-in
// authority (started by its script, with its certificate and CSC in the
// terminal's row), the receipt printer emulator (escpos-emu) on the
// terminal's port; a sale of three items with a CPF, F5 with cash; the row,
// the authority's store and the receipt read back; and the checks the fault
// harness makes over every sale of the database.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "DispositivosNFCeTeste.h"
#include "EscPosEmulador.h"
#include "FItemDialogos.h"
#include "FPrincipal.h"
#include "MontagemFiscalTeste.h"
#include "RespondedorVenda.h"
#include "SefazStandin.h"
#include "ServicosFiscais.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNFe.h"

// Inside an anonymous namespace, as the printer emulator's own class: each test
// file gets its own copy.
namespace
{
namespace janelanfce
{

using fiscalteste::Variavel;

// One row of a table test through the window: its name (the test's) and what it does with the
// fixture.
template <class TTeste> struct TCaso {
    const char* nome;
    std::function<void(TTeste&)> executar;
};

template <class TTeste> void PrintTo(const TCaso<TTeste>& caso, std::ostream* os)
{
    *os << caso.nome;
}

template <class TTeste> std::string NomeDoCaso(const ::testing::TestParamInfo<TCaso<TTeste>>& info)
{
    return info.param.nome;
}

// The sale row's NFC-e columns.
struct TLinhaNFCe {
    QString status;
    int numero = 0;
    QString chave, transmitido, recibo, situacao, arquivo, validado;
};

class TesteJanelaNFCe : public janelateste::TesteJanelaPrincipal, public nfceteste::TDispositivosNFCe
{
  public:
    // The checkout's NF-e component, for what a test does at the authority by itself.
    nfe::TZURoNFe& Componente()
    {
        return dynamic_cast<TZURoNFeCheckout&>(*janela_->Contexto().ZURoNFe1).Componente();
    }
    // The key cancelled at the authority by the test itself, as the back office or another
    // terminal would.
    void CancelarPorFora(const QString& chave) { CancelarNaAutoridade(Componente(), chave); }

    // The demo NFC-e terminal on the stand-in and a printer emulator started
    // with `impressora` (its options), in contingency when asked; `sql` runs
    // on the terminal's database before the window opens.
    void Iniciar(const std::vector<std::string>& impressora = {}, bool contingencia = false,
                 const std::string& sql = {})
    {
        const std::string sqlTerminal = IniciarDispositivos(impressora, contingencia);
        Preparar({.terminal = pdvtest::TerminalConfig::NFCe});
        env_->runSql(pdvtest::Database::Terminal, sqlTerminal);
        if (!sql.empty())
            env_->runSql(pdvtest::Database::Terminal, sql);
        if (copiarSchemas_)
            fiscalteste::CopiarSchemas();
        AbrirCaixa();
        ResponderAVenda(QStringLiteral("50,00"));
        respondedor_->outraJanela = [](QWidget* modal) { janelateste::ResponderCPF(modal); };
        AbrirJanela();
        ASSERT_TRUE(janela_->InicioConcluido());
        mensagensInicio_ = Mensagens();
        mensagens_.clear();
        tela_.mensagens.clear();
    }

    // The window as the program starts it, with the program's fiscal routines.
    void AbrirJanela()
    {
        Abrir([this](TContextoPrincipal& ctx) {
            fiscalteste::MontarServicosFiscais(ctx, &tela_);
            if (!pastaSchemasPrograma_.isEmpty())
                static_cast<TServicosFiscais&>(*ctx.ServicosFiscais)
                    .SetPastaSchemasPrograma(pastaSchemasPrograma_);
        });
    }

    // F3, three items (10,00 + 4,59 + 10,00), the CPF with F9.
    void Itens()
    {
        QTest::keyClick(janela_.get(), Qt::Key_F3);
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        codigo_ = janela_->CodigoVendaAtual();
        Digitar(QStringLiteral("1"));
        Digitar(QStringLiteral("7894900011517"));
        Digitar(QStringLiteral("1"));
        ASSERT_EQ(janela_->FModeloItens->rowCount(), 3);
        Tecla(Qt::Key_F9);
    }

    // F5, and whether the sale left the screen (concluded).
    bool Finalizar()
    {
        mensagens_.clear();
        tela_.mensagens.clear();
        Tecla(Qt::Key_F5);
        return !janela_->Venda().VendaIniciada();
    }

    // Every message shown since the last F5 (the fiscal routines' and the window's).
    std::string Mensagens() const
    {
        std::string texto = janelateste::Juntar(mensagens_);
        for (const auto& m : tela_.mensagens)
            texto += m.titulo.toStdString() + ": " + m.texto.toStdString() + "\n";
        return texto;
    }

    QSqlQuery Consulta(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        return q;
    }

    TLinhaNFCe Linha()
    {
        QSqlQuery q = Consulta(QStringLiteral("SELECT STATUS, NOTAFISCAL, NFE_CHAVEACESSO, NFE_TRANSMITIDO, "
                                              "NFE_RECIBO, NFE_SITUACAOSEFAZ, NFE_ARQUIVO, NFE_VALIDADO FROM VENDAS "
                                              "WHERE CODIGO=%1")
                                   .arg(codigo_));
        TLinhaNFCe l;
        if (!q.next())
            return l;
        l.status = q.value(0).toString().trimmed();
        l.numero = q.value(1).toInt();
        l.chave = q.value(2).toString().trimmed();
        l.transmitido = q.value(3).toString().trimmed();
        l.recibo = q.value(4).toString().trimmed();
        l.situacao = q.value(5).toString().trimmed();
        l.arquivo = q.value(6).toString().trimmed();
        l.validado = q.value(7).toString().trimmed();
        return l;
    }

    int Sequencia()
    {
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        q.exec(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The fault harness's checks over every sale of the database.
    void Conferir()
    {
        struct Venda {
            QString status, chave, transmitido;
            int numero;
        };
        std::vector<Venda> vendas;
        QSqlQuery q = Consulta(
            QStringLiteral("SELECT STATUS, NFE_CHAVEACESSO, NFE_TRANSMITIDO, NOTAFISCAL FROM VENDAS"));
        while (q.next())
            vendas.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                              q.value(2).toString().trimmed(), q.value(3).toInt()});
        std::set<QString> autorizadas = Chaves("autorizadas");
        for (const QString& c : Chaves("denegadas"))
            autorizadas.insert(c);
        std::map<QString, int> porChave;
        std::map<int, int> porNumero;
        int maior = 0;
        for (const Venda& v : vendas) {
            if (!v.chave.isEmpty())
                ++porChave[v.chave];
            // Numbers of the NFC-e sequence: the keys of model 65.
            if (v.chave.mid(20, 2) == QLatin1String("65")) {
                ++porNumero[v.numero];
                maior = std::max(maior, v.numero);
            }
            if (v.status != QLatin1String("S")) {
                EXPECT_EQ(autorizadas.count(v.chave), 0u) << "open sale with an authorised key";
            }
        }
        // A key cancelled at the authority (event 110111 or 110112) is no sale's document.
        std::set<QString> canceladas;
        for (const QString& nome :
             QDir(QString::fromStdString(sefaz_.Dir() + "estado/eventos")).entryList(QDir::Files))
            if (nome.mid(44, 6) == QLatin1String("110111") || nome.mid(44, 6) == QLatin1String("110112"))
                canceladas.insert(nome.left(44));
        for (const QString& chave : autorizadas) {
            // Looked up without inserting: a missing key is reported here, once, and not again
            // below as a key twice.
            if (porChave.count(chave) == 0) {
                EXPECT_TRUE(canceladas.count(chave))
                    << "authorised key held by no sale and not cancelled: " << chave.toStdString();
                continue;
            }
            for (const Venda& v : vendas)
                if (v.chave == chave) {
                    EXPECT_EQ(v.status, QStringLiteral("S"));
                    EXPECT_EQ(v.transmitido, QStringLiteral("SIM"));
                }
        }
        for (const auto& [chave, n] : porChave)
            EXPECT_EQ(n, 1) << "key twice: " << chave.toStdString();
        for (const auto& [numero, n] : porNumero)
            EXPECT_EQ(n, 1) << "number twice: " << numero;
        EXPECT_GE(Sequencia(), maior);
    }

    void SqlVenda(const std::string& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        const QString texto = QString::fromStdString(sql).arg(codigo_);
        EXPECT_TRUE(q.exec(texto)) << texto.toStdString();
    }
    void ProdutoSql(const std::string& sql) { env_->runSql(pdvtest::Database::Main, sql); }
    // A statement on the checkout's own connection to the main database.
    void SqlPrincipal(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Runs once, while the document is being sent ("Enviando dados da NFC-e...").
    void AoEnviar(std::function<void()> acao)
    {
        tela_.statusAguardado = QStringLiteral("Enviando dados da NFC-e...");
        tela_.aoMostrarStatus = std::move(acao);
    }
    // F3 restores the sale left open (the question answered OK); the messages shown since.
    std::string Restaurar()
    {
        mensagens_.clear();
        tela_.mensagens.clear();
        Tecla(Qt::Key_F3);
        codigo_ = janela_->CodigoVendaAtual();
        return Mensagens();
    }
    // The terminal's sale with the highest CODIGO (the one a process left).
    int UltimaVenda()
    {
        QSqlQuery q = Consulta(QStringLiteral("SELECT MAX(CODIGO) FROM VENDAS WHERE TERMINAL=1"));
        return q.next() ? q.value(0).toInt() : 0;
    }
    // The stand-in stopped and started again.
    void Reiniciar()
    {
        Parar();
        Voltar();
    }

    // The checkout closed and started again, on the terminal's row as `sql` leaves it.
    void Reabrir(const std::string& sql = {})
    {
        janela_.reset();
        if (!sql.empty())
            env_->runSql(pdvtest::Database::Terminal, sql);
        AbrirJanela();
        ASSERT_TRUE(janela_->InicioConcluido());
        mensagensInicio_ = Mensagens();
        mensagens_.clear();
        tela_.mensagens.clear();
    }

    // A second checkout on the same terminal and databases (another process of
    // the terminal), its fiscal routines showing through `tela`.
    std::unique_ptr<TFrmPrincipal> OutraJanela(TTelaFiscal tela)
    {
        auto conexoes = std::make_unique<TConexoes>();
        conexoes->DefinirEspera([](int) {});
        auto contexto = std::make_unique<TContextoPrincipal>(*conexoes, [this] { return relogio_; });
        fiscalteste::MontarComponentes(*contexto);
        auto servicos = std::make_unique<TServicosFiscais>(*contexto, TServicosFiscais::TCriarPreview{},
                                                           TServicosFiscais::TRelogio{}, std::move(tela));
        servicos->SetEsperaNFCe(2000);
        contexto->ServicosFiscais = std::move(servicos);
        auto janela = std::make_unique<TFrmPrincipal>(std::move(conexoes), std::move(contexto));
        janela->show();
        // The start-up runs on the event loop's next turn after the first show.
        for (const QDeadlineTimer prazo(60000); !janela->InicioExecutado() && !prazo.hasExpired();)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return janela;
    }

    int codigo_ = 0;
    // The terminal's schema folder filled by the test before the start (else left empty).
    bool copiarSchemas_ = true;
    // The schema package the start-up fills an empty folder from (empty: the one beside the program).
    QString pastaSchemasPrograma_;
    // What the start-up showed.
    std::string mensagensInicio_;
};

} // namespace janelanfce
} // namespace
