// "Cancelar Venda" of an NFC-e, on a sale issued for real through the main
// window (offscreen, demo NFC-e terminal) against the stand-in authority:
// the justification window answered by a timer, the flows' dialogs recorded.
// Then the refusals, a row write that fails (a trigger of the test database)
// and the checkout killed between the event and the row (a child process of
// this test executable, at the fault point "cancelamento.evento"): each
// completed by the next "Cancelar Venda" through the authority's 573 and the
// protocol query, the stock returned once.

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "AppGuard.h"
#include "CancelamentoTeste.h"
#include "CancelamentoVenda.h"
#include "FNotaFiscalCancelar.h"
#include "PontosDeFalha.h"
#include "ProcessoFilho.h"
#include "ZURoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeConsulta.h"
#include "nfeWebServices.h"

extern char** environ;

namespace
{

using cancelamentoteste::Estoques;

// The cancellation row of a sale.
struct TLinhaCancelada {
    QString operacao, situacao, motivo, protocolo;
    QVariant data, codigo;
};

class CancelamentoNFCeTest : public cancelamentoteste::TesteNFCe
{
  protected:
    // Answers the justification window with each text in turn ("Enviar
    // Cancelamento" after each); "Sair (Esc)" when the window is still open
    // after the last one.
    void Justificar(std::vector<QString> textos)
    {
        janelateste::QuandoAbrir<TFrmNotaFiscalCancelar>([this, textos](TFrmNotaFiscalCancelar* janela) {
            ASSERT_NE(janela, nullptr);
            tituloJanela_ = janela->windowTitle();
            for (const QString& texto : textos) {
                janela->memoMotivo->setPlainText(texto);
                janela->btnEnviar->click();
                contador_ = janela->pnlContador->text();
                if (!janela->isVisible())
                    return;
            }
            janela->btnSair->click();
        });
    }

    // "Cancelar Venda" of that sale with the recorded dialogs; false when it
    // ended by a refusal or stopped (the guard shows nothing for Abort()).
    bool Cancelar(int codigo)
    {
        bool cancelada = false;
        AppGuard::Executar([&] {
            TCancelamentoVenda cancelamento(Contexto(), janela_.get(), dialogos_.Dialogos(),
                                            [this] { Informacao(); });
            cancelada = cancelamento.Cancelar(codigo);
        });
        return cancelada;
    }

    // What the issued-documents window's information window shows: the
    // document's situation queried at the authority.
    void Informacao()
    {
        auto* servicos = dynamic_cast<TServicosFiscais*>(Contexto().ServicosFiscais.get());
        nfe::TZURoNFe& nfe = *servicos->NFe();
        nfe.NotasFiscais().Clear();
        nfe.NotasFiscais().LoadFromFile(platform::MapWindowsPath(
            Valor(QStringLiteral("SELECT NFE_ARQUIVO FROM VENDAS WHERE CODIGO=%1").arg(codigo_))
                .toString()
                .trimmed()
                .toStdString()));
        nfe.Consultar();
        informacoes_.push_back(nfe.WebServices().Consulta().cStat());
        nfe.NotasFiscais().Clear();
    }

    TLinhaCancelada Linha(int codigo)
    {
        QSqlQuery q(Principal());
        q.exec(
            QStringLiteral("SELECT OPERACAO, NFE_SITUACAOSEFAZ, CANCELAMENTO_MOTIVO, CANCELAMENTO_PROTOCOLO, "
                           "CANCELAMENTO_DATA, CANCELAMENTO_CODIGORETORNO FROM VENDAS WHERE CODIGO=%1")
                .arg(codigo));
        TLinhaCancelada l;
        if (q.next())
            l = {q.value(0).toString().trimmed(),
                 q.value(1).toString().trimmed(),
                 q.value(2).toString(),
                 q.value(3).toString(),
                 q.value(4),
                 q.value(5)};
        return l;
    }

    // The cancellation event the stand-in registered for the sale's key.
    std::string EventoRegistrado(int codigo)
    {
        const QString chave =
            Valor(QStringLiteral("SELECT NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO=%1").arg(codigo))
                .toString()
                .trimmed();
        return fiscalteste::LerArquivo(sefaz_->Dir() + "estado/eventos/" + chave.toStdString() +
                                       "11011101-procEventoNFe.xml");
    }

    // A sale concluded, with the stock before it.
    void VendaConcluida()
    {
        Iniciar();
        antes_ = Estoques(Principal());
        codigo_ = Vender();
        ASSERT_NE(Estoques(Principal()), antes_);
        ASSERT_EQ(Valor(QStringLiteral("SELECT NFE_TRANSMITIDO FROM VENDAS WHERE CODIGO=%1").arg(codigo_))
                      .toString()
                      .trimmed(),
                  QStringLiteral("SIM"));
    }

    // The row cancelled with that status and the event's protocol, the stock
    // back as before the sale, the success message once.
    void ConferirCancelada(int cStat)
    {
        const TLinhaCancelada l = Linha(codigo_);
        EXPECT_EQ(l.operacao, QStringLiteral("C"));
        EXPECT_EQ(l.situacao, QStringLiteral("CANCELADA"));
        EXPECT_EQ(l.codigo.toInt(), cStat);
        EXPECT_EQ(l.data.toDate(), Agora().date());
        EXPECT_FALSE(l.motivo.isEmpty());
        const std::string evento = EventoRegistrado(codigo_);
        ASSERT_FALSE(l.protocolo.isEmpty());
        EXPECT_NE(evento.find("<nProt>" + l.protocolo.toStdString() + "</nProt>"), std::string::npos)
            << evento;
        EXPECT_EQ(Estoques(Principal()), antes_);
        // A cancellation an earlier attempt left to settle goes on to tell its refund.
        int sucessos = 0;
        for (const auto& m : dialogos_.mensagens)
            sucessos += m.texto == QStringLiteral("Venda cancelada com sucesso.") ||
                                m.texto.startsWith(QStringLiteral("Venda cancelada com sucesso.\nDevolver "))
                            ? 1
                            : 0;
        EXPECT_EQ(sucessos, 1) << dialogos_.Texto();
    }

    std::map<int, double> antes_;
    int codigo_ = 0;
    QString tituloJanela_, contador_;
    std::vector<int> informacoes_;
};

// 135 and 155 (cancelled out of time) both register the cancellation.
class CancelamentoNFCeStatusTest : public CancelamentoNFCeTest, public testing::WithParamInterface<int>
{
};

TEST_P(CancelamentoNFCeStatusTest, EventoRegistradoGravaDevolveEstoqueEMostraSituacao)
{
    const int cStat = GetParam();
    VendaConcluida();
    if (cStat != 135)
        sefaz_->Controle(R"({"RecepcaoEvento": {"resultados": [155]}})");
    // 14 characters once trimmed are refused (the window stays), 15 are sent trimmed.
    Justificar({QStringLiteral("  CLIENTE DESIS  "), QStringLiteral("  CLIENTE DESISTIU  ")});
    ASSERT_TRUE(Cancelar(codigo_)) << dialogos_.Texto();
    sefaz_->Controle("{}");

    const QString numero = QStringLiteral("%1").arg(
        Valor(QStringLiteral("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=%1").arg(codigo_)).toInt(), 6, 10,
        QLatin1Char('0'));
    EXPECT_EQ(tituloJanela_, QStringLiteral("NFC-e Número: ") + numero + QStringLiteral(" | Cancelar "));
    EXPECT_EQ(contador_, QStringLiteral(" caracteres: 16"));
    ASSERT_GE(dialogos_.mensagens.size(), 1u);
    EXPECT_EQ(dialogos_.mensagens[0].texto,
              QStringLiteral("Escreva uma justificativa válida para o cancelamento da NFC-e Número: ") +
                  numero + QStringLiteral(".\r\nO minimo é 15 caracteres."));
    EXPECT_EQ(dialogos_.mensagens[0].titulo, QStringLiteral("Cancelar Documento Fiscal"));
    EXPECT_EQ(dialogos_.perguntas, std::vector<QString>{QStringLiteral("Tem certeza que deseja CANCELAR?")});
    EXPECT_NE(EventoRegistrado(codigo_).find("<xJust>CLIENTE DESISTIU</xJust>"), std::string::npos);
    ConferirCancelada(cStat);
    // The status window closed before the information window, which shows the cancellation.
    EXPECT_EQ(dialogos_.status,
              (std::vector<QString>{QStringLiteral("Cancelar Venda: ") + numero, QString()}));
    EXPECT_EQ(informacoes_, std::vector<int>{101});

    // Cancelled already: refused, nothing sent.
    dialogos_.Limpar();
    const int pedidos = sefaz_->Contagem("pedidos");
    EXPECT_FALSE(Cancelar(codigo_));
    EXPECT_EQ(dialogos_.Texto(), "Cancelamento: Documento fiscal já foi cancelado.\n");
    EXPECT_EQ(sefaz_->Contagem("pedidos"), pedidos);
}

INSTANTIATE_TEST_SUITE_P(Status, CancelamentoNFCeStatusTest, testing::Values(135, 155));

TEST_F(CancelamentoNFCeTest, RecusasNaoEnviamNemGravam)
{
    VendaConcluida();
    const std::map<int, double> vendido = Estoques(Principal());
    struct Caso {
        const char* sql;
        const char* mensagem;
    } casos[] = {
        {"UPDATE VENDAS SET NFE_TRANSMITIDO='OFFLINE' WHERE CODIGO=%1",
         "Documento Fiscal: Documento fiscal ainda não foi transmitido.\n"},
        {"UPDATE VENDAS SET STATUS='ABERTO' WHERE CODIGO=%1",
         "Cancelamento: Venda ainda não foi concluída.\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.sql);
        Executar(QStringLiteral("UPDATE VENDAS SET NFE_TRANSMITIDO='SIM', STATUS='S' WHERE CODIGO=%1")
                     .arg(codigo_));
        Executar(QString::fromLatin1(caso.sql).arg(codigo_));
        dialogos_.Limpar();
        EXPECT_FALSE(Cancelar(codigo_));
        EXPECT_EQ(dialogos_.Texto(), caso.mensagem);
        EXPECT_EQ(Linha(codigo_).operacao, QStringLiteral("S"));
        EXPECT_EQ(Estoques(Principal()), vendido);
    }
    // Given up in the justification window: nothing sent either.
    Executar(
        QStringLiteral("UPDATE VENDAS SET NFE_TRANSMITIDO='SIM', STATUS='S' WHERE CODIGO=%1").arg(codigo_));
    Justificar({});
    EXPECT_FALSE(Cancelar(codigo_));
    EXPECT_TRUE(EventoRegistrado(codigo_).empty());
    EXPECT_EQ(Linha(codigo_).operacao, QStringLiteral("S"));
}

// The reason given by the caller: no window; under 15 characters once trimmed refused, nothing
// sent; otherwise sent trimmed and the sale cancelled as through the window (the success message
// is the whole action's, not shown here).
TEST_F(CancelamentoNFCeTest, MotivoDadoSemJanela)
{
    VendaConcluida();
    const auto cancelar = [this](const char* motivo) {
        bool cancelada = false;
        AppGuard::Executar([&] {
            cancelada = TCancelamentoVenda(Contexto(), nullptr, dialogos_.Dialogos())
                            .CancelarNFCe(codigo_, QString::fromLatin1(motivo));
        });
        return cancelada;
    };
    const int pedidos = sefaz_->Contagem("pedidos");
    EXPECT_FALSE(cancelar("  CLIENTE DESIS  "));
    EXPECT_EQ(dialogos_.Texto(),
              "Cancelar Documento Fiscal: Escreva uma justificativa válida para o cancelamento "
              "da NFC-e.\r\nO minimo é 15 caracteres.\n");
    EXPECT_EQ(sefaz_->Contagem("pedidos"), pedidos);
    EXPECT_EQ(Linha(codigo_).operacao, QStringLiteral("S"));

    dialogos_.Limpar();
    ASSERT_TRUE(cancelar("  CLIENTE DESISTIU  ")) << dialogos_.Texto();
    EXPECT_TRUE(dialogos_.perguntas.empty());
    EXPECT_NE(EventoRegistrado(codigo_).find("<xJust>CLIENTE DESISTIU</xJust>"), std::string::npos);
    const TLinhaCancelada l = Linha(codigo_);
    EXPECT_EQ(l.operacao, QStringLiteral("C"));
    EXPECT_EQ(l.situacao, QStringLiteral("CANCELADA"));
    EXPECT_EQ(l.codigo.toInt(), 135);
    EXPECT_EQ(Estoques(Principal()), antes_);
}

TEST_F(CancelamentoNFCeTest, GravacaoQueFalhaCompletadaPeloProximoCancelamento)
{
    VendaConcluida();
    const std::map<int, double> vendido = Estoques(Principal());
    cancelamentoteste::RecusarCancelamentos(*env_, true);
    Justificar({QStringLiteral("CLIENTE DESISTIU DA COMPRA")});
    EXPECT_FALSE(Cancelar(codigo_));
    ASSERT_FALSE(dialogos_.mensagens.empty());
    EXPECT_TRUE(dialogos_.mensagens.back().texto.startsWith(
        QStringLiteral("Ocorreram erros ao gravar o evento no banco de dados\r\n")))
        << dialogos_.Texto();
    EXPECT_EQ(Linha(codigo_).operacao, QStringLiteral("S"));
    EXPECT_EQ(Estoques(Principal()), vendido);
    EXPECT_TRUE(informacoes_.empty());
    ASSERT_FALSE(EventoRegistrado(codigo_).empty()) << "cancelled at the authority";

    cancelamentoteste::RecusarCancelamentos(*env_, false);
    dialogos_.Limpar();
    Justificar({QStringLiteral("CLIENTE DESISTIU DA COMPRA")});
    ASSERT_TRUE(Cancelar(codigo_)) << dialogos_.Texto();
    ConferirCancelada(135);
}

// The child's side of the next test: runs only when the parent starts it.
TEST_F(CancelamentoNFCeTest, FilhoMortoNoPontoDeFalha)
{
    const char* codigo = std::getenv("PDV_TESTE_CANCELAR");
    if (!codigo)
        GTEST_SKIP() << "run by CancelamentoNFCeTest.ProcessoMortoEntreEventoELinha";
    HabilitarPontosDeFalha();
    pdvtest::PrepareFirebird();
    AbrirJanela();
    Justificar({QStringLiteral("CLIENTE DESISTIU DA COMPRA")});
    Cancelar(std::atoi(codigo));
    ADD_FAILURE() << "not killed at cancelamento.evento: " << dialogos_.Texto();
}

TEST_F(CancelamentoNFCeTest, ProcessoMortoEntreEventoELinha)
{
    if (std::getenv("PDV_TESTE_CANCELAR"))
        GTEST_SKIP();
    VendaConcluida();
    const std::map<int, double> vendido = Estoques(Principal());

    const pid_t pid =
        pdvtest::FilhoDoTeste("CancelamentoNFCeTest.FilhoMortoNoPontoDeFalha", "cancelamento.evento",
                              {"PDV_TESTE_CANCELAR=" + std::to_string(codigo_)});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid));

    // Cancelled at the authority, the row untouched.
    ASSERT_FALSE(EventoRegistrado(codigo_).empty());
    EXPECT_EQ(Linha(codigo_).operacao, QStringLiteral("S"));
    EXPECT_EQ(Estoques(Principal()), vendido);

    // Started again: the event gets 573, the query shows the cancellation, which is recorded.
    Justificar({QStringLiteral("CLIENTE DESISTIU DA COMPRA")});
    ASSERT_TRUE(Cancelar(codigo_)) << dialogos_.Texto();
    ConferirCancelada(135);
    EXPECT_EQ(informacoes_, std::vector<int>{101});
}

} // namespace
