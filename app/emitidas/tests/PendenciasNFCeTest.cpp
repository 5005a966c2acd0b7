// The ledger of NFC-e keys left behind, settled through the real windows
// (offscreen) on the demo NFC-e terminal with the stand-in authority (started
// by its script) and the receipt printer emulator.
//
// A sale's F5 finds no answer; after CTRL+X, F5 asks "Emitir em contingência
// com um novo número?" and, answered yes, gives the key up to the ledger and
// issues the contingency document under a new number (answered no, nothing
// changes; killed right after the ledger's write, the restart asks again and
// ends with one document and one entry). Then the authority answers and the earlier key is
// settled by what it became there: never received (its number voided), authorised
// (cancelled by substitution once the contingency document is resent),
// denied or cancelled already (nothing to do). The start-up tells the cashier
// what waits and settles it quietly once the authority answers; a number
// drawn and never recorded joins the ledger.
//
// Last, a sale's "Cancelar Venda" whose answer is lost: the key's query finds
// the cancellation and it is recorded; with no answer to the query either, the
// cancellation waits in the ledger and the next start-up settles it; with the
// key merely authorised, the next start asks again. A checkout killed inside
// its cancellation leaves it to the next start too.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>

#include "AcertoPendenciasNFCe.h"
#include "CancelamentoTeste.h"
#include "CelulasInteiras.h"
#include "DispositivosNFCeTeste.h"
#include "FConfigurar.h"
#include "IniFile.h"
#include "EscPosEmulador.h"
#include "ManutencaoNFeTestBase.h"
#include "MontagemFiscalTeste.h"
#include "PathMap.h"
#include "PendenciasNFCe.h"
#include "PontosDeFalha.h"
#include "ProcessoFilho.h"
#include "InutilizacoesTeste.h"
#include "SefazStandin.h"
#include "Sequencias.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoDFeSSL.h"
#include "ZURoNFe.h"
#include "ZURoNFeCheckout.h"
#include "ZURoDates.h"
#include "ZURoText.h"
#include "fisEventoNFe.h"
#include "fisNotasFiscais.h"

namespace
{

using fiscalteste::Variavel;

class PendenciasNFCeTest : public emitidasteste::TesteManutencao, public nfceteste::TDispositivosNFCe
{
  public:
    void Iniciar()
    {
        const std::string sqlTerminal = IniciarDispositivos({}, false);
        Preparar({.terminal = pdvtest::TerminalConfig::NFCe});
        env_->runSql(pdvtest::Database::Terminal, sqlTerminal);
        fiscalteste::CopiarSchemas();
        AbrirCaixa();
        AbrirJanela();
    }

    // The main window (again) on the same databases and devices.
    void AbrirJanela()
    {
        respondedor_.reset();
        janela_.reset();
        mensagens_.clear();
        ResponderAVenda(QStringLiteral("50,00"));
        Abrir([this](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx, &tela_); });
        ASSERT_TRUE(janela_->InicioConcluido());
        InstalarJanelas();
    }

    // F3, two items, the CPF; the sale's CODIGO.
    int Itens()
    {
        QTest::keyClick(janela_.get(), Qt::Key_F3);
        EXPECT_TRUE(janela_->Venda().VendaIniciada());
        const int codigo = janela_->CodigoVendaAtual();
        Digitar(QStringLiteral("1"));
        Digitar(QStringLiteral("7894900011517"));
        Tecla(Qt::Key_F9);
        return codigo;
    }

    // F5; true when the sale concluded.
    bool Finalizar()
    {
        Tecla(Qt::Key_F5);
        return !janela_->Venda().VendaIniciada();
    }

    // The sale open after an F5 without answer goes on in contingency under a new number: CTRL+X,
    // F5, the question answered yes. The earlier key; the new one in `nova`.
    QString SubstituirEmContingencia(int codigo, QString& nova)
    {
        const QString antiga = Coluna(codigo, "NFE_CHAVEACESSO");
        const int numero = Coluna(codigo, "NOTAFISCAL").toInt();
        EXPECT_EQ(antiga.size(), 44);
        Tecla(Qt::Key_X, Qt::ControlModifier);
        tela_.perguntas.clear();
        tela_.responder = [](const QString&, const QString&) { return true; };
        EXPECT_TRUE(Finalizar()) << Mensagens();
        tela_.responder = {};
        EXPECT_EQ(tela_.perguntas,
                  std::vector<QString>{QStringLiteral("A NFC-e %1 não teve resposta da SEFAZ. Emitir em "
                                                      "contingência com um novo número? (a NFC-e %1 será "
                                                      "cancelada ou inutilizada quando a SEFAZ responder)")
                                           .arg(numero)});
        nova = Coluna(codigo, "NFE_CHAVEACESSO");
        EXPECT_EQ(nova.size(), 44);
        EXPECT_EQ(nova.mid(34, 1), QStringLiteral("9")) << "a contingency key";
        EXPECT_EQ(Coluna(codigo, "NOTAFISCAL").toInt(), numero + 1);
        // The contingency receipt in two copies, under the new key.
        const std::string transcricao = Transcricao(2);
        EXPECT_EQ(Ocorrencias(transcricao, "[QRCODE"), 2u) << transcricao;
        EXPECT_EQ(Ocorrencias(transcricao, ("p=" + nova.toStdString()).c_str()), 2u) << transcricao;
        EXPECT_EQ(Ocorrencias(transcricao, QStringLiteral("NFC-e nº %1 Série")
                                               .arg(numero + 1, 9, 10, QLatin1Char('0'))
                                               .toStdString()
                                               .c_str()),
                  2u);
        Tecla(Qt::Key_N, Qt::ControlModifier);
        return antiga;
    }

    // A sale (F3, items) whose F5 the authority holds goes on in contingency under a new number
    // (SubstituirEmContingencia); the held request is then let go and authorised. Its CODIGO, the
    // key it left behind and its contingency key.
    void SubstituidaEAutorizada(int& codigo, QString& antiga, QString& nova)
    {
        Iniciar();
        codigo = Itens();
        Controle(R"({"NfeAutorizacao": {"falha": "reter"}})");
        ASSERT_FALSE(Finalizar());
        antiga = SubstituirEmContingencia(codigo, nova);
        Controle("{}");
        ASSERT_TRUE(Esperar("autorizadas", antiga));
    }

    static size_t Ocorrencias(const std::string& texto, const char* trecho)
    {
        size_t n = 0;
        for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1))
            ++n;
        return n;
    }

    // The requests of that service the stand-in received (held ones too).
    qsizetype Pedidos(const char* servico) const
    {
        return QDir(QString::fromStdString(sefaz_.Dir() + "estado/pedidos"))
            .entryList({QStringLiteral("*%1*").arg(QLatin1String(servico))}, QDir::Files)
            .size();
    }

    QString Coluna(int codigo, const char* coluna)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.exec(
            QStringLiteral("SELECT %1 FROM VENDAS WHERE CODIGO=%2").arg(QLatin1String(coluna)).arg(codigo));
        return q.next() ? q.value(0).toString().trimmed() : QString();
    }
    void Sql(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    std::optional<TPendenciaNFCe> Pendencia(const QString& chave)
    {
        return TPendenciasNFCe(janela_->Contexto()).PorChave(chave);
    }

    // The entry of a number never recorded.
    std::optional<TPendenciaNFCe> PendenciaDoNumero(int numero) const
    {
        for (const TPendenciaNFCe& p : TPendenciasNFCe(janela_->Contexto()).Lista())
            if (p.Numero == numero)
                return p;
        return std::nullopt;
    }

    // The protocols and answers of the rows recorded for the voided number (an empty text where a
    // row has none), "PROTOCOLO | RESULTADO" each.
    QStringList RegistrosDoNumero(int numero) const
    {
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT PROTOCOLO, RESULTADO FROM NFCE_INUTILIZACOES WHERE "
                                          "NUMERO_INICIAL=%1 AND NUMERO_FINAL=%1")
                               .arg(numero)));
        QStringList registros;
        while (q.next())
            registros << q.value(0).toString().trimmed() + QStringLiteral(" | ") + q.value(1).toString();
        return registros;
    }

    nfe::TZURoNFe& Componente()
    {
        return dynamic_cast<TZURoNFeCheckout&>(*janela_->Contexto().ZURoNFe1).Componente();
    }
    void CancelarPorFora(const QString& chave) { CancelarNaAutoridade(Componente(), chave); }

    // "Pendências" of the issued-documents window: `acao` on its window; the
    // situation column of the grid afterwards, by key.
    std::map<QString, QString> NaJanelaPendencias(const std::function<void(TFrmPendenciasNFCe&)>& acao)
    {
        std::map<QString, QString> situacoes;
        pendencias_ = [&](TFrmPendenciasNFCe& janela) {
            acao(janela);
            for (int i = 0; i < janela.FModelo->rowCount(); ++i) {
                const QString chave = janela.FModelo->item(i, TFrmPendenciasNFCe::cChave)->text();
                const QString numero = janela.FModelo->item(i, TFrmPendenciasNFCe::cNota)->text();
                situacoes[chave.isEmpty() ? numero : chave] =
                    janela.FModelo->item(i, TFrmPendenciasNFCe::cSituacao)->text();
            }
        };
        EXPECT_TRUE(NaJanela([](TFrmManutencaoNFe& janela) {
            ASSERT_TRUE(janela.btnPendencias->isVisible());
            janela.btnPendencias->click();
        }));
        pendencias_ = {};
        return situacoes;
    }
};

// Every cell of the grid whole at the width the window takes on a 1280-pixel screen, with no
// horizontal scroll: its text as the grid shows it, laid out in its column's room, has no line
// wider than that room nor more lines than its row holds; each heading fits its column, and the
// authority's answer is whole in its tooltip too.
void ConferirLarguras(TFrmPendenciasNFCe& janela)
{
    janela.resize(1240, 480);
    QApplication::processEvents();
    QTableView* grade = janela.grdPendencias;
    EXPECT_EQ(grade->horizontalScrollBar()->maximum(), 0);
    for (int c = 0; c < TFrmPendenciasNFCe::cColunas; ++c) {
        const QString titulo = janela.FModelo->horizontalHeaderItem(c)->text();
        EXPECT_TRUE(pdvtest::CabecalhoInteiro(grade, c)) << titulo.toStdString();
        for (int r = 0; r < janela.FModelo->rowCount(); ++r) {
            const QString texto = pdvtest::TextoExibido(grade, janela.FModelo->index(r, c));
            EXPECT_TRUE(pdvtest::TextoInteiro(texto, grade->font(), pdvtest::EspacoDaCelula(grade, c),
                                              grade->rowHeight(r), true))
                << titulo.toStdString() << ": " << texto.toStdString();
        }
    }
    for (int r = 0; r < janela.FModelo->rowCount(); ++r) {
        const QStandardItem* resultado = janela.FModelo->item(r, TFrmPendenciasNFCe::cResultado);
        EXPECT_EQ(resultado->toolTip(), resultado->text());
    }
}

// --- each fate of the key left behind ---

struct CasoPendencia {
    const char* nome;
    // How the stand-in takes the first F5 ("" stops it: the request never arrives).
    const char* controle;
    // Once the contingency document is issued: the authority back, what the key became there.
    std::function<void(PendenciasNFCeTest&, const QString& antiga, const QString& arquivo)> depois;
    // Settled by the resend of the contingency document (else by "Acertar Pendências").
    bool peloReenvio;
    const char* situacao;
    const char* resultado; // the start of the entry's outcome
};

class PendenciaTest : public PendenciasNFCeTest, public ::testing::WithParamInterface<CasoPendencia>
{
};

TEST_P(PendenciaTest, AcertadaPeloQueAChaveVirou)
{
    const CasoPendencia& caso = GetParam();
    Iniciar();
    const int codigo = Itens();
    if (*caso.controle)
        Controle(caso.controle);
    else
        Parar();
    ASSERT_FALSE(Finalizar()) << "no answer: the sale stays open";
    ASSERT_EQ(Coluna(codigo, "NOTAFISCAL"), QStringLiteral("1"));
    const QString arquivo = Coluna(codigo, "NFE_ARQUIVO");
    QString nova;
    const QString antiga = SubstituirEmContingencia(codigo, nova);
    EXPECT_EQ(Coluna(codigo, "NOTAFISCAL"), QStringLiteral("2"));
    EXPECT_EQ(Coluna(codigo, "STATUS"), QStringLiteral("S"));
    ASSERT_TRUE(Pendencia(antiga));
    EXPECT_TRUE(Pendencia(antiga)->Pendente());
    EXPECT_EQ(Pendencia(antiga)->Numero, 1);

    caso.depois(*this, antiga, arquivo);
    std::map<QString, QString> grade;
    if (caso.peloReenvio) {
        ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
            ASSERT_TRUE(janela.SelecionarVenda(codigo));
            janela.btnReenviar->click();
        }));
        EXPECT_EQ(Coluna(codigo, "NFE_TRANSMITIDO"), QStringLiteral("SIM")) << Mensagens();
        grade = NaJanelaPendencias([](TFrmPendenciasNFCe&) {});
    } else {
        grade = NaJanelaPendencias([](TFrmPendenciasNFCe& janela) {
            EXPECT_EQ(janela.lblPendentes->text(), QStringLiteral("Pendentes: 1"));
            janela.btnAcertar->click();
            EXPECT_EQ(janela.lblPendentes->text(), QStringLiteral("Pendentes: 0"));
        });
        EXPECT_NE(Mensagens().find("Pendências acertadas: 1"), std::string::npos) << Mensagens();
    }

    const std::optional<TPendenciaNFCe> p = Pendencia(antiga);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Situacao, QString::fromLatin1(caso.situacao)) << p->Resultado.toStdString();
    EXPECT_TRUE(p->Resultado.startsWith(QString::fromLatin1(caso.resultado))) << p->Resultado.toStdString();
    EXPECT_TRUE(p->DataResultado.isValid());
    EXPECT_EQ(p->ChaveSubstituta, nova);
    EXPECT_EQ(grade[antiga], QString::fromLatin1(caso.situacao));
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);

    const std::string evento =
        sefaz_.Dir() + "estado/eventos/" + antiga.toStdString() + "11011201-procEventoNFe.xml";
    const bool substituida = caso.situacao == std::string(TPendenciasNFCe::SituacaoCancelada);
    EXPECT_EQ(std::filesystem::exists(evento), substituida);
    if (substituida) {
        EXPECT_FALSE(p->Protocolo.isEmpty());
        const std::string texto = fiscalteste::LerArquivo(evento);
        EXPECT_NE(texto.find("<chNFeRef>" + nova.toStdString() + "</chNFeRef>"), std::string::npos) << texto;
        EXPECT_NE(texto.find("<nProt>" + p->Protocolo.toStdString() + "</nProt>"), std::string::npos)
            << texto;
        EXPECT_EQ(standin::Xmllint(evento, "procEventoCancSubst_v1.00.xsd"), "");
    }
    const bool inutilizada = caso.situacao == std::string(TPendenciasNFCe::SituacaoInutilizada);
    EXPECT_EQ(sefaz_.Contagem("inutilizacoes"), inutilizada ? 1 : 0);
    EXPECT_EQ(TSequencias(janela_->Contexto().ConexaoTerminal()).NumeroInutilizadoNFCe(1, 1), inutilizada);
    EXPECT_FALSE(std::filesystem::exists(sefaz_.Dir() + "erros.log"))
        << fiscalteste::LerArquivo(sefaz_.Dir() + "erros.log");
    if (!substituida && !inutilizada)
        return;

    // The settling's write lost (the process killed after the authority's answer): the next
    // settling finds what the authority holds (563, or the event in the query) and sends no
    // second event or voiding; the entry gets the protocol of the first answer (the event's from
    // the query, the voiding's from its stored proof).
    QSqlQuery q(janela_->Contexto().ConexaoTerminal());
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE NFCE_PENDENCIAS SET SITUACAO='PENDENTE', PROTOCOLO=NULL, "
                                      "DATA_RESULTADO=NULL WHERE ID=%1")
                           .arg(p->Id)));
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM NFCE_INUTILIZACOES")));
    q.clear();
    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
    const std::optional<TPendenciaNFCe> deNovo = Pendencia(antiga);
    EXPECT_EQ(deNovo->Situacao, QString::fromLatin1(caso.situacao)) << deNovo->Resultado.toStdString();
    EXPECT_EQ(deNovo->Protocolo, p->Protocolo);
    if (inutilizada) {
        EXPECT_EQ(deNovo->Resultado, p->Resultado);
    }
    EXPECT_EQ(TSequencias(janela_->Contexto().ConexaoTerminal()).NumeroInutilizadoNFCe(1, 1), inutilizada);
    EXPECT_EQ(sefaz_.Contagem("eventos"), substituida ? 1 : 0);
    EXPECT_EQ(sefaz_.Contagem("inutilizacoes"), inutilizada ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PendenciaTest,
    ::testing::Values(CasoPendencia{"NuncaRecebidaInutilizada", "",
                                    [](PendenciasNFCeTest& t, const QString&, const QString&) { t.Voltar(); },
                                    false, TPendenciasNFCe::SituacaoInutilizada, "102 - "},
                      CasoPendencia{"AutorizadaCanceladaPorSubstituicao",
                                    R"({"NfeAutorizacao": {"falha": "reter"}})",
                                    [](PendenciasNFCeTest& t, const QString& antiga, const QString&) {
                                        t.Controle("{}");
                                        ASSERT_TRUE(t.Esperar("autorizadas", antiga));
                                    },
                                    true, TPendenciasNFCe::SituacaoCancelada, "135 - "},
                      CasoPendencia{"DenegadaNadaAFazer",
                                    R"({"NfeAutorizacao": {"falha": "reter", "protocolo": 110}})",
                                    [](PendenciasNFCeTest& t, const QString& antiga, const QString&) {
                                        t.Controle("{}");
                                        ASSERT_TRUE(t.Esperar("denegadas", antiga));
                                    },
                                    false, TPendenciasNFCe::SituacaoDenegada, "110 - "},
                      CasoPendencia{"JaCanceladaNadaAFazer", R"({"NfeAutorizacao": {"falha": "reter"}})",
                                    [](PendenciasNFCeTest& t, const QString& antiga, const QString&) {
                                        t.Controle("{}");
                                        ASSERT_TRUE(t.Esperar("autorizadas", antiga));
                                        t.CancelarPorFora(antiga);
                                    },
                                    false, TPendenciasNFCe::SituacaoJaCancelada, "101 - "}),
    [](const ::testing::TestParamInfo<CasoPendencia>& info) { return std::string(info.param.nome); });

// An authorised key whose contingency document the authority does not hold yet waits for its
// resend: no event is sent, the entry says why.
TEST_F(PendenciasNFCeTest, SubstituidaAguardaOReenvioDaContingencia)
{
    int codigo = 0;
    QString antiga, nova;
    ASSERT_NO_FATAL_FAILURE(SubstituidaEAutorizada(codigo, antiga, nova));

    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
    std::optional<TPendenciaNFCe> p = Pendencia(antiga);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Pendente());
    EXPECT_TRUE(p->Resultado.contains(nova)) << p->Resultado.toStdString();
    EXPECT_TRUE(p->Resultado.contains(QStringLiteral("reenvie-a"))) << p->Resultado.toStdString();
    EXPECT_EQ(sefaz_.Contagem("eventos"), 0);
    EXPECT_NE(Mensagens().find("Aguardando: 1"), std::string::npos) << Mensagens();
    // The reason it waits, whole, in the message that ends the settling.
    EXPECT_NE(Mensagens().find(QStringLiteral("Aguardando acerto:\r\n- NFC-e 1 (chave %1): %2")
                                   .arg(antiga, p->Resultado)
                                   .toStdString()),
              std::string::npos)
        << Mensagens();
}

// The sale still holding the key (the process died after the ledger's write, before the new
// number): nothing is asked of the authority about it, whatever it became; once the sale
// concludes with it, the sale keeps it.
TEST_F(PendenciasNFCeTest, ChaveAindaDaVendaNuncaEAcertada)
{
    Iniciar();
    const int codigo = Itens();
    Controle(R"({"NfeAutorizacao": {"falha": "reter"}})");
    ASSERT_FALSE(Finalizar());
    const QString chave = Coluna(codigo, "NFE_CHAVEACESSO");
    TPendenciasNFCe(janela_->Contexto())
        .RegistrarChaveSubstituida(codigo, chave, Coluna(codigo, "NFE_ARQUIVO"));
    // Written again after a restart: one entry.
    TPendenciasNFCe(janela_->Contexto())
        .RegistrarChaveSubstituida(codigo, chave, Coluna(codigo, "NFE_ARQUIVO"));
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).Lista().size(), 1u);
    Controle("{}");
    ASSERT_TRUE(Esperar("autorizadas", chave));
    // The sale off the screen (Ctrl+F6), its row still open.
    Tecla(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_FALSE(janela_->Venda().VendaIniciada());
    const int pedidos = sefaz_.Contagem("pedidos");

    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
    ASSERT_TRUE(Pendencia(chave));
    EXPECT_TRUE(Pendencia(chave)->Pendente());
    EXPECT_EQ(sefaz_.Contagem("pedidos"), pedidos) << "nothing asked";

    // Restored (F3) and finished in normal emission: the key is queried and the sale concludes
    // with it.
    QTest::keyClick(janela_.get(), Qt::Key_F3);
    ASSERT_EQ(janela_->CodigoVendaAtual(), codigo);
    ASSERT_TRUE(Finalizar()) << Mensagens();
    EXPECT_EQ(Coluna(codigo, "NFE_CHAVEACESSO"), chave);
    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
    EXPECT_EQ(Pendencia(chave)->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoMantida));
    EXPECT_EQ(sefaz_.Contagem("eventos"), 0);
    EXPECT_EQ(sefaz_.Contagem("inutilizacoes"), 0);
}

// The start-up: with the authority away it tells how many keys wait; once it answers, they are
// settled quietly (one status line). A number drawn and never recorded (the process died
// between the draw and the key's commit) joins them.
TEST_F(PendenciasNFCeTest, InicioAvisaEAcertaQuandoAAutoridadeResponde)
{
    Iniciar();
    const int codigo = Itens();
    Parar();
    ASSERT_FALSE(Finalizar());
    QString nova;
    const QString antiga = SubstituirEmContingencia(codigo, nova);
    // Drawn by this terminal and never recorded anywhere.
    const int solto = TSequencias(janela_->Contexto().ConexaoTerminal())
                          .ProximaSequenciaNFCe(janela_->Contexto().Configuracao.TerminalPDV);
    ASSERT_EQ(solto, 3);

    AbrirJanela();
    EXPECT_NE(Mensagens().find("Há 2 chave(s) de NFC-e aguardando acerto na SEFAZ"), std::string::npos)
        << Mensagens();
    // The contingency document that replaced the key still waits for its resend: told too.
    const std::string contingencia = "Há 1 NFC-e emitida(s) em contingência aguardando reenvio à SEFAZ:\n"
                                     "- NFC-e 2 de 05/03/2024 (venda " +
                                     std::to_string(codigo) + ")";
    EXPECT_NE(Mensagens().find(contingencia), std::string::npos) << Mensagens();
    EXPECT_EQ(janela_->lblInformacao->text(),
              QStringLiteral("Pendências de NFC-e: 0 acertada(s), 2 aguardando acerto, 1 em contingência "
                             "aguardando reenvio."));
    const std::vector<TPendenciaNFCe> lista = TPendenciasNFCe(janela_->Contexto()).Lista();
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].Motivo, QString::fromLatin1(TPendenciasNFCe::MotivoSemRegistro));
    EXPECT_EQ(lista[0].Numero, 3);
    EXPECT_EQ(lista[0].Chave, QString());

    Voltar();
    AbrirJanela();
    EXPECT_EQ(Mensagens().find("chave(s)"), std::string::npos) << "settled quietly: " << Mensagens();
    EXPECT_NE(Mensagens().find(contingencia), std::string::npos) << Mensagens();
    EXPECT_EQ(janela_->lblInformacao->text(),
              QStringLiteral("Pendências de NFC-e: 2 acertada(s), 0 aguardando acerto, 1 em contingência "
                             "aguardando reenvio."));
    for (const TPendenciaNFCe& p : TPendenciasNFCe(janela_->Contexto()).Lista()) {
        EXPECT_EQ(p.Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada)) << p.Numero;
        EXPECT_FALSE(p.Protocolo.isEmpty());
    }
    EXPECT_EQ(sefaz_.Contagem("inutilizacoes"), 2);

    // No key left: the next start-up asks the authority nothing (the document waits for its resend).
    const int pedidos = sefaz_.Contagem("pedidos");
    AbrirJanela();
    EXPECT_EQ(Mensagens().find("chave(s)"), std::string::npos) << Mensagens();
    EXPECT_NE(Mensagens().find(contingencia), std::string::npos) << Mensagens();
    EXPECT_EQ(sefaz_.Contagem("pedidos"), pedidos);
}

// A number drawn and never recorded, voided by the ledger in one month, the settling's write lost
// (the entry pending again, the range not recorded): settled again in the next month, the
// authority answers 563 and the entry takes the stored voiding's answer and protocol, found in
// the earlier month's folder. The range is recorded once and the 563 never takes the proof's name.
TEST_F(PendenciasNFCeTest, InutilizadaNoMesAnteriorAcertadaComOPrimeiroProtocolo)
{
    Iniciar();
    emitidasteste::TRelogioComponente relogio;
    relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(0, 15));
    QSqlDatabase terminal = janela_->Contexto().ConexaoTerminal();
    const int solto =
        TSequencias(terminal).ProximaSequenciaNFCe(janela_->Contexto().Configuracao.TerminalPDV);
    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
    const std::optional<TPendenciaNFCe> p = PendenciaDoNumero(solto);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada))
        << p->Resultado.toStdString();
    ASSERT_FALSE(p->Protocolo.isEmpty());
    nfe::TNFeInutilizacao& inutilizacao = Componente().WebServices().Inutilizacao();
    const std::string prova = inutilizacao.NomeArquivo;

    {
        QSqlQuery q(terminal);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE NFCE_PENDENCIAS SET SITUACAO='PENDENTE', RESULTADO=NULL, "
                                          "PROTOCOLO=NULL, DATA_RESULTADO=NULL WHERE ID=%1")
                               .arg(p->Id)));
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM NFCE_INUTILIZACOES")));
    }
    relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(1, 3));
    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
    EXPECT_EQ(inutilizacao.cStat(), 563);
    const std::optional<TPendenciaNFCe> deNovo = PendenciaDoNumero(solto);
    ASSERT_TRUE(deNovo);
    EXPECT_EQ(deNovo->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada));
    EXPECT_EQ(deNovo->Protocolo, p->Protocolo);
    EXPECT_EQ(deNovo->Resultado, p->Resultado);
    EXPECT_EQ(RegistrosDoNumero(solto), QStringList{p->Protocolo + QStringLiteral(" | ") + p->Resultado});
    EXPECT_EQ(inutilizacao.NomeArquivo, prova);
    EXPECT_EQ(emitidasteste::InutilizacoesComONome(Componente(), std::filesystem::path(prova).filename()),
              std::vector<std::string>{prova})
        << "no file of the new month under the proof's name";
    EXPECT_EQ(sefaz_.Contagem("inutilizacoes"), 1);
}

// A number drawn and never recorded, voided by the ledger: the authority voids it and its answer
// never arrives (the stand-in closes the connection after processing it), and the entry waits.
// Settled again, the same month or the next, the authority answers 563 and no proof is stored
// here: the entry is settled "INUTILIZADA" without protocol, its outcome (the listing's
// "Resultado") saying the SEFAZ had voided the number and its answer was not received here; the
// number is recorded once as voided, the same way, and no file takes the proof's name. A number
// the voiding window recorded with its protocol meanwhile settles the entry with that protocol.
TEST_F(PendenciasNFCeTest, InutilizacaoSemRespostaAcertadaInutilizadaSemProtocolo)
{
    Iniciar();
    emitidasteste::TRelogioComponente relogio;
    QSqlDatabase terminal = janela_->Contexto().ConexaoTerminal();
    nfe::TNFeInutilizacao& inutilizacao = Componente().WebServices().Inutilizacao();
    const struct {
        const char* nome;
        int meses;
        const char* registrado; // the protocol the window recorded the number with
    } casos[] = {
        {"no mesmo mês", 0, ""},
        {"no mês seguinte", 1, ""},
        {"registrado pela janela com o protocolo", 0, "135260000000777"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(0, 15));
        const int solto =
            TSequencias(terminal).ProximaSequenciaNFCe(janela_->Contexto().Configuracao.TerminalPDV);
        Controle(R"({"NfeInutilizacao": {"falha": "fechar"}})");
        NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
        ASSERT_TRUE(PendenciaDoNumero(solto));
        EXPECT_TRUE(PendenciaDoNumero(solto)->Pendente());
        EXPECT_EQ(RegistrosDoNumero(solto), QStringList{});
        const std::string nome = KeepDigits(inutilizacao.ID) + "-procInutNFe";
        const QString protocolo = QString::fromLatin1(c.registrado);
        if (!protocolo.isEmpty())
            TSequencias(terminal).RegistrarInutilizacaoNFCe(1, PendenciaDoNumero(solto)->Ano, solto, solto,
                                                            protocolo, janela_->Contexto().Agora(),
                                                            QStringLiteral("102 - pela janela"));

        Controle("{}");
        relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(c.meses, 3));
        NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
        EXPECT_EQ(inutilizacao.cStat(), 563);
        const std::optional<TPendenciaNFCe> p = PendenciaDoNumero(solto);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada));
        EXPECT_EQ(p->Protocolo, protocolo);
        EXPECT_TRUE(p->Resultado.startsWith(QStringLiteral("563 - "))) << p->Resultado.toStdString();
        EXPECT_EQ(p->Resultado.contains(QStringLiteral("a SEFAZ já tinha inutilizado a numeração e a "
                                                       "resposta dela não foi recebida aqui")),
                  protocolo.isEmpty())
            << p->Resultado.toStdString();
        EXPECT_EQ(p->Resultado.endsWith(QStringLiteral("(protocolo desconhecido)")), protocolo.isEmpty())
            << p->Resultado.toStdString();
        EXPECT_EQ(RegistrosDoNumero(solto),
                  QStringList{protocolo + QStringLiteral(" | ") +
                              (protocolo.isEmpty() ? p->Resultado : QStringLiteral("102 - pela janela"))});
        EXPECT_TRUE(TSequencias(terminal).NumeroInutilizadoNFCe(1, solto));
        EXPECT_EQ(emitidasteste::InutilizacoesComONome(Componente(), nome + ".xml"),
                  std::vector<std::string>{})
            << "no file of the proof's name";
        EXPECT_EQ(emitidasteste::InutilizacoesComONome(Componente(), nome + "-563.xml").size(), 1u);
    }
    EXPECT_EQ(sefaz_.Contagem("inutilizacoes"), 3);
}

// The status line's summary follows what waits: counted again once "Notas Emitidas" has settled
// a key, and gone once the contingency document is resent and nothing waits. The settled key's
// row (both keys, "INUTILIZADA", the authority's answer) shows whole in "Pendências".
TEST_F(PendenciasNFCeTest, LinhaDeStatusAcompanhaOAcerto)
{
    Iniciar();
    const int codigo = Itens();
    Parar();
    ASSERT_FALSE(Finalizar());
    QString nova;
    SubstituirEmContingencia(codigo, nova);
    AbrirJanela();
    EXPECT_EQ(janela_->lblInformacao->text(),
              QStringLiteral("Pendências de NFC-e: 0 acertada(s), 1 aguardando acerto, 1 em contingência "
                             "aguardando reenvio."));

    Voltar();
    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) {
        janela.btnAcertar->click();
        ConferirLarguras(janela);
    });
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0) << Mensagens();
    EXPECT_EQ(
        janela_->lblInformacao->text(),
        QStringLiteral("Pendências de NFC-e: 0 aguardando acerto, 1 em contingência aguardando reenvio."));

    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    EXPECT_EQ(Coluna(codigo, "NFE_TRANSMITIDO"), QStringLiteral("SIM")) << Mensagens();
    EXPECT_EQ(janela_->lblInformacao->text(), QString());
}

// No at the question: nothing of the sale changes, nothing goes to the ledger, no number is drawn.
TEST_F(PendenciasNFCeTest, NaoAPerguntaDeixaAVendaAberta)
{
    Iniciar();
    const int codigo = Itens();
    Parar();
    ASSERT_FALSE(Finalizar());
    const QString chave = Coluna(codigo, "NFE_CHAVEACESSO");
    Tecla(Qt::Key_X, Qt::ControlModifier);
    tela_.perguntas.clear();
    tela_.mensagens.clear();
    tela_.responder = [](const QString&, const QString&) { return false; };
    EXPECT_FALSE(Finalizar());
    EXPECT_EQ(tela_.perguntas.size(), 1u);
    ASSERT_FALSE(tela_.mensagens.empty());
    EXPECT_TRUE(
        tela_.mensagens.back().texto.startsWith(QStringLiteral("A SEFAZ não respondeu sobre a NFC-e 1")))
        << tela_.mensagens.back().texto.toStdString();
    EXPECT_TRUE(janela_->Venda().VendaIniciada());
    EXPECT_EQ(Coluna(codigo, "NFE_CHAVEACESSO"), chave);
    EXPECT_EQ(Coluna(codigo, "NOTAFISCAL"), QStringLiteral("1"));
    EXPECT_TRUE(TPendenciasNFCe(janela_->Contexto()).Lista().empty());
    QSqlQuery q(janela_->Contexto().ConexaoTerminal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q.clear();

    // Outside contingency mode nothing is asked.
    Tecla(Qt::Key_N, Qt::ControlModifier);
    tela_.perguntas.clear();
    EXPECT_FALSE(Finalizar());
    EXPECT_TRUE(tela_.perguntas.empty());
    EXPECT_EQ(Coluna(codigo, "NFE_CHAVEACESSO"), chave);
}

// A sale cancelled while the key it left behind waits (the settle after the resend had no answer,
// and said so): "Cancelar Venda" settles that key first. Without an answer it refuses, naming the
// key, and nothing is sent; once the authority answers, the key is cancelled by substitution, then
// the sale's own document.
TEST_F(PendenciasNFCeTest, CancelarVendaAcertaAntesAChaveDeixada)
{
    int codigo = 0;
    QString antiga, nova;
    ASSERT_NO_FATAL_FAILURE(SubstituidaEAutorizada(codigo, antiga, nova));

    Controle(R"({"NfeConsultaProtocolo": {"falha": "fechar"}})");
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    EXPECT_EQ(Coluna(codigo, "NFE_TRANSMITIDO"), QStringLiteral("SIM"));
    EXPECT_NE(Mensagens().find("não respondeu ao acerto"), std::string::npos) << Mensagens();
    ASSERT_TRUE(Pendencia(antiga));
    EXPECT_TRUE(Pendencia(antiga)->Pendente());

    const auto cancelar = [&] {
        return NaJanela([&](TFrmManutencaoNFe& janela) {
            ASSERT_TRUE(janela.SelecionarVenda(codigo));
            janela.btnCancelar->click();
        });
    };
    ASSERT_TRUE(cancelar());
    EXPECT_NE(Mensagens().find(("(chave " + antiga + "), deixada por esta venda").toStdString()),
              std::string::npos)
        << Mensagens();
    EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S"));
    EXPECT_EQ(sefaz_.Contagem("eventos"), 0);

    Controle("{}");
    ASSERT_TRUE(cancelar());
    EXPECT_NE(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
    EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("C"));
    EXPECT_EQ(Pendencia(antiga)->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoCancelada));
    EXPECT_TRUE(std::filesystem::exists(sefaz_.Dir() + "estado/eventos/" + antiga.toStdString() +
                                        "11011201-procEventoNFe.xml"));
    EXPECT_TRUE(std::filesystem::exists(sefaz_.Dir() + "estado/eventos/" + nova.toStdString() +
                                        "11011101-procEventoNFe.xml"));
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);
}

// The contingency document denied on resend while the key it replaced was authorised: the sale
// keeps that key as its document (recorded on its row, its file the nfeProc with the protocol the
// row records) and the entry is settled, no event sent; the cashier is told the denial (its
// status and reason in both boxes) and which NFC-e the sale holds now, and "Reimprimir Venda..."
// prints its DANFCe.
TEST_F(PendenciasNFCeTest, ContingenciaDenegadaDevolveAPrimeiraChaveAVenda)
{
    int codigo = 0;
    QString antiga, nova;
    ASSERT_NO_FATAL_FAILURE(SubstituidaEAutorizada(codigo, antiga, nova));

    Controle(R"({"NfeAutorizacao": {"protocolo": 301}})");
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    ASSERT_TRUE(Chaves("denegadas").count(nova)) << Mensagens();
    EXPECT_EQ(Coluna(codigo, "NFE_CHAVEACESSO"), antiga) << Mensagens();
    EXPECT_EQ(Coluna(codigo, "NOTAFISCAL"), QStringLiteral("1"));
    EXPECT_EQ(Coluna(codigo, "NFE_TRANSMITIDO"), QStringLiteral("SIM"));
    EXPECT_EQ(Coluna(codigo, "NFE_SITUACAOCODIGO"), QStringLiteral("100"));
    EXPECT_EQ(Coluna(codigo, "STATUS"), QStringLiteral("S"));
    const std::string proc = ProcAutorizada(antiga);
    EXPECT_EQ(Coluna(codigo, "NFE_RECIBO").toStdString(), pdvtest::ProtocoloDoProc(proc));
    ASSERT_TRUE(Pendencia(antiga));
    EXPECT_EQ(Pendencia(antiga)->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoMantida));
    EXPECT_EQ(sefaz_.Contagem("eventos"), 0);
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);

    const std::string xml =
        fiscalteste::LerArquivo(platform::MapWindowsPath(Coluna(codigo, "NFE_ARQUIVO").toStdString()));
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<protNFe"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Id=\"NFe" + antiga.toStdString() + "\""), std::string::npos);
    EXPECT_EQ(pdvtest::ProtocoloDoProc(xml), Coluna(codigo, "NFE_RECIBO").toStdString());
    const std::string m = Mensagens();
    EXPECT_NE(m.find("que substituía a NFC-e 1 na venda"), std::string::npos) << m;
    EXPECT_NE(m.find("foi denegada: 301 - "), std::string::npos) << m;
    EXPECT_NE(
        m.find(
            ("A NFC-e 1 (chave " + antiga.toStdString() + "), autorizada, voltou a ser o documento").c_str()),
        std::string::npos)
        << m;
    EXPECT_NE(m.find("imprima o DANFCe dela para o cliente"), std::string::npos) << m;
    // Both boxes of the denial give its status and reason; the second names the action that
    // prints the receipt (the DANFCe), not the page preview of "DANFE NF...".
    std::vector<QString> denegacao;
    for (const janelateste::Mensagem& caixa : mensagens_)
        if (caixa.texto.contains(QStringLiteral("Uso Denegado")))
            denegacao.push_back(caixa.texto);
    ASSERT_EQ(denegacao.size(), 2u) << m;
    EXPECT_TRUE(denegacao[0].startsWith(QStringLiteral("301 - Uso Denegado: ")))
        << denegacao[0].toStdString();
    EXPECT_TRUE(denegacao[1].contains(QStringLiteral("foi denegada: 301 - Uso Denegado: ")))
        << denegacao[1].toStdString();
    EXPECT_TRUE(denegacao[1].contains(QStringLiteral("em \"Notas Emitidas\" (\"Reimprimir Venda...\")")))
        << denegacao[1].toStdString();
    EXPECT_FALSE(denegacao[1].contains(QStringLiteral("DANFE NF..."))) << denegacao[1].toStdString();

    // That action prints, on the receipt printer, the DANFCe of the key the sale holds again.
    const auto cortes = [](const std::string& texto) { return Ocorrencias(texto, "[CORTE TOTAL]"); };
    const std::string antes = Transcricao(0);
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReimprimir->click();
    }));
    EXPECT_NE(Mensagens().find("Deseja reimprimir a NFC-e?"), std::string::npos) << Mensagens();
    const std::string depois = Transcricao(cortes(antes) + 1);
    ASSERT_EQ(cortes(depois), cortes(antes) + 1) << depois.substr(antes.size());
    const std::string reimpresso = depois.substr(antes.size());
    EXPECT_EQ(Ocorrencias(reimpresso, ("p=" + antiga.toStdString()).c_str()), 1u) << reimpresso;
    EXPECT_EQ(Ocorrencias(reimpresso, ("p=" + nova.toStdString()).c_str()), 0u) << reimpresso;

    // A row left so by an earlier version (its file the signed document alone): "Reenviar NF"
    // joins the protocol to it, the row unchanged.
    const std::string local = platform::MapWindowsPath(Coluna(codigo, "NFE_ARQUIVO").toStdString());
    std::filesystem::copy_file(local + ".v1", local, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(fiscalteste::LerArquivo(local).find("<protNFe"), std::string::npos);
    const auto envios = [this] { return Pedidos("nfeautorizacao"); };
    const qsizetype pedidos = envios();
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    EXPECT_NE(Mensagens().find("foi consultada e o arquivo gravado com o protocolo " +
                               Coluna(codigo, "NFE_RECIBO").toStdString()),
              std::string::npos)
        << Mensagens();
    EXPECT_EQ(pdvtest::ProtocoloDoProc(fiscalteste::LerArquivo(local)),
              Coluna(codigo, "NFE_RECIBO").toStdString());
    EXPECT_EQ(envios(), pedidos) << "nothing sent again";
}

// The child's side of a kill test: the sale `codigo` restored (F3), F5 with every question
// answered yes, the program expected to die at `ponto` before F5 returns.
class FilhoMortoNoF5 : public janelateste::TesteJanelaPrincipal
{
  protected:
    void RestaurarEFinalizar(const char* codigo, const char* ponto)
    {
        HabilitarPontosDeFalha();
        pdvtest::PrepareFirebird();
        fiscalteste::TelaGravada tela;
        tela.responder = [](const QString&, const QString&) { return true; };
        ResponderAVenda(QStringLiteral("50,00"));
        Abrir([&tela](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx, &tela); });
        ASSERT_TRUE(janela_->InicioConcluido());
        QTest::keyClick(janela_.get(), Qt::Key_F3);
        ASSERT_EQ(janela_->CodigoVendaAtual(), std::atoi(codigo));
        Tecla(Qt::Key_F5);
        ADD_FAILURE() << "not killed at " << ponto << ": " << tela.perguntas.size() << " question(s)";
    }
};

// The child's side of the next test: the program killed right after the ledger's write.
using PendenciasNFCeFilhoTest = FilhoMortoNoF5;

TEST_F(PendenciasNFCeFilhoTest, MortoDepoisDaPendencia)
{
    const char* codigo = std::getenv("PDV_TESTE_PENDENCIA");
    if (!codigo)
        GTEST_SKIP() << "run by PendenciasNFCeTest.MortoEntrePendenciaENovoNumero";
    RestaurarEFinalizar(codigo, "nfce.pendencia");
}

// Killed between the ledger's write and the new number: after the restart the sale still holds
// its earlier key, the question comes again and the sale ends with one document, the ledger with
// one entry.
TEST_F(PendenciasNFCeTest, MortoEntrePendenciaENovoNumero)
{
    Iniciar();
    const int codigo = Itens();
    Parar();
    ASSERT_FALSE(Finalizar());
    const QString antiga = Coluna(codigo, "NFE_CHAVEACESSO");
    Tecla(Qt::Key_X, Qt::ControlModifier);
    // The sale off the screen, the window closed: the child restores it.
    Tecla(Qt::Key_F6, Qt::ControlModifier);
    respondedor_.reset();
    janela_.reset();

    const pid_t pid =
        pdvtest::FilhoDoTeste("PendenciasNFCeFilhoTest.MortoDepoisDaPendencia", "nfce.pendencia",
                              {"PDV_TESTE_PENDENCIA=" + std::to_string(codigo)});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid));

    AbrirJanela();
    EXPECT_EQ(Coluna(codigo, "NFE_CHAVEACESSO"), antiga) << "the row untouched";
    ASSERT_EQ(TPendenciasNFCe(janela_->Contexto()).Lista().size(), 1u);
    EXPECT_TRUE(Pendencia(antiga));
    QTest::keyClick(janela_.get(), Qt::Key_F3);
    ASSERT_EQ(janela_->CodigoVendaAtual(), codigo);
    QString nova;
    EXPECT_EQ(SubstituirEmContingencia(codigo, nova), antiga);
    const std::vector<TPendenciaNFCe> lista = TPendenciasNFCe(janela_->Contexto()).Lista();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].Chave, antiga);
    EXPECT_EQ(lista[0].Numero, 1);
    EXPECT_EQ(lista[0].ChaveSubstituta, nova);
    EXPECT_EQ(Coluna(codigo, "NOTAFISCAL"), QStringLiteral("2"));
    EXPECT_EQ(Coluna(codigo, "STATUS"), QStringLiteral("S"));
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE NFE_CHAVEACESSO IS NOT NULL")) &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "one document";
}

// A key waiting in the ledger and a contingency document never sent, issued on 31/12 (the
// window opens on March): the fiscal mode change is refused naming each of them (the
// contingency document alone still refuses it); "Notas Emitidas" lists the document whatever
// the period; a start-up in another mode tells both, the document with its date.
TEST_F(PendenciasNFCeTest, ChaveEContingenciaNuncaForaDeVista)
{
    Iniciar();
    const int codigo = Itens();
    Parar();
    ASSERT_FALSE(Finalizar());
    QString nova;
    const QString antiga = SubstituirEmContingencia(codigo, nova);
    ASSERT_EQ(Coluna(codigo, "STATUS"), QStringLiteral("S"));
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral("UPDATE VENDAS SET EMISSAO=? WHERE CODIGO=?"));
        q.addBindValue(QDate(2023, 12, 31));
        q.addBindValue(codigo);
        ASSERT_TRUE(q.exec());
    }
    const std::string entrada = QStringLiteral("- NFC-e 1 (chave %1), venda %2: substituída em contingência")
                                    .arg(antiga)
                                    .arg(codigo)
                                    .toStdString();
    const std::string documento =
        QStringLiteral("- NFC-e 2 de 31/12/2023 (venda %1)").arg(codigo).toStdString();

    const auto mudarModo = [&](const char* coluna, const char* valor) {
        mensagens_.clear();
        TFrmConfigurar configurar(janela_->Contexto(), {}, janela_.get());
        configurar.show();
        configurar.Logica().Definir(QString::fromLatin1(coluna), QString::fromLatin1(valor));
        configurar.GravarESair();
        EXPECT_TRUE(configurar.isVisible());
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT PDVTIPOFISCAL, SATNFCE FROM CONFIGURACAO")) && q.next());
        EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("FISCAL")) << "nothing saved";
        EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("NFCE")) << "nothing saved";
        return Mensagens();
    };
    for (const auto& [coluna, valor] :
         {std::pair{"SATNFCE", "SAT"}, std::pair{"PDVTIPOFISCAL", "NAOFISCAL"}}) {
        SCOPED_TRACE(valor);
        const std::string m = mudarModo(coluna, valor);
        EXPECT_NE(m.find("O modo fiscal não pode ser alterado"), std::string::npos) << m;
        EXPECT_NE(m.find(entrada), std::string::npos) << m;
        EXPECT_NE(m.find(documento), std::string::npos) << m;
    }

    // Listed in "Notas Emitidas", opened on this month.
    EXPECT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) { EXPECT_TRUE(janela.SelecionarVenda(codigo)); }));

    // Only the unsent document left: still refused, naming it alone.
    {
        const std::optional<TPendenciaNFCe> p = Pendencia(antiga);
        ASSERT_TRUE(p);
        TPendenciasNFCe(janela_->Contexto())
            .Resolver(p->Id, QString::fromLatin1(TPendenciasNFCe::SituacaoCancelada), QStringLiteral("135"),
                      QStringLiteral("1"));
    }
    const std::string m = mudarModo("SATNFCE", "SAT");
    EXPECT_NE(m.find("O modo fiscal não pode ser alterado"), std::string::npos) << m;
    EXPECT_EQ(m.find(entrada), std::string::npos) << m;
    EXPECT_NE(m.find(documento), std::string::npos) << m;

    // Started non-fiscal (set outside the window), with the entry pending again: both told.
    {
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE NFCE_PENDENCIAS SET SITUACAO='PENDENTE'")));
    }
    janela_.reset();
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET PDVTIPOFISCAL='NAOFISCAL';");
    AbrirJanela();
    const std::string inicio = Mensagens();
    EXPECT_NE(inicio.find("Há 1 chave(s) de NFC-e aguardando acerto na SEFAZ"), std::string::npos) << inicio;
    EXPECT_NE(inicio.find("Há 1 NFC-e emitida(s) em contingência aguardando reenvio à SEFAZ:\n" + documento),
              std::string::npos)
        << inicio;
    EXPECT_NE(inicio.find("Este terminal não está no modo NFC-e"), std::string::npos) << inicio;
    EXPECT_EQ(janela_->lblInformacao->text(),
              QStringLiteral("Pendências de NFC-e: 0 acertada(s), 1 aguardando acerto, 1 em contingência "
                             "aguardando reenvio."));
}

// The child's side of the month-end test: on 31/03 23:59:30 the sale restored, F5 answered yes
// to the contingency question, the program killed right after the contingency key's commit.
using ViradaNFCeFilhoTest = FilhoMortoNoF5;

TEST_F(ViradaNFCeFilhoTest, MortoNaChaveDaContingencia)
{
    const char* codigo = std::getenv("PDV_TESTE_VIRADA");
    if (!codigo)
        GTEST_SKIP() << "run by PendenciasNFCeTest.ContingenciaFeitaDeNovoNoOutroMes";
    relogio_ = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 30));
    RestaurarEFinalizar(codigo, "nfce.chave");
}

// Killed at the contingency key's commit on 31/03 23:59:30 and started again on 01/04: the
// contingency document is made again under an April key, and that key is what the first one,
// authorised meanwhile, is cancelled by substitution for. The sale ends with one authorised
// document and the ledger with its entry settled.
TEST_F(PendenciasNFCeTest, ContingenciaFeitaDeNovoNoOutroMes)
{
    relogio_ = QDateTime(QDate(2024, 3, 31), QTime(23, 58));
    Iniciar();
    const int codigo = Itens();
    Controle(R"({"NfeAutorizacao": {"falha": "reter"}})");
    ASSERT_FALSE(Finalizar());
    const QString antiga = Coluna(codigo, "NFE_CHAVEACESSO");
    ASSERT_EQ(antiga.mid(2, 4), QStringLiteral("2403"));
    // The held request reaches the authority, whose answer the checkout never learns.
    Controle("{}");
    ASSERT_TRUE(Esperar("autorizadas", antiga));
    Parar();
    Tecla(Qt::Key_X, Qt::ControlModifier);
    Tecla(Qt::Key_F6, Qt::ControlModifier);
    respondedor_.reset();
    janela_.reset();

    const pid_t pid = pdvtest::FilhoDoTeste("ViradaNFCeFilhoTest.MortoNaChaveDaContingencia", "nfce.chave",
                                            {"PDV_TESTE_VIRADA=" + std::to_string(codigo)});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid));

    // 01/04, the authority still away: F3, F5 prints the contingency document made again.
    relogio_ = QDateTime(QDate(2024, 4, 1), QTime(0, 0, 30));
    AbrirJanela();
    const QString marco = Coluna(codigo, "NFE_CHAVEACESSO");
    ASSERT_EQ(Coluna(codigo, "NOTAFISCAL"), QStringLiteral("2"));
    ASSERT_EQ(marco.mid(2, 4), QStringLiteral("2403"));
    ASSERT_EQ(marco.mid(34, 1), QStringLiteral("9"));
    QTest::keyClick(janela_.get(), Qt::Key_F3);
    ASSERT_EQ(janela_->CodigoVendaAtual(), codigo);
    ASSERT_TRUE(Finalizar()) << Mensagens();
    const QString abril = Coluna(codigo, "NFE_CHAVEACESSO");
    EXPECT_EQ(abril.mid(2, 4), QStringLiteral("2404"));
    EXPECT_EQ(abril.mid(34, 1), QStringLiteral("9"));
    EXPECT_EQ(Coluna(codigo, "NOTAFISCAL"), QStringLiteral("2"));
    EXPECT_EQ(Coluna(codigo, "STATUS"), QStringLiteral("S"));
    const std::string transcricao = Transcricao(2);
    EXPECT_EQ(Ocorrencias(transcricao, ("p=" + abril.toStdString()).c_str()), 2u) << transcricao;

    // The authority back: the contingency document resent from "Notas Emitidas" (March still
    // shown), then the ledger settled.
    Voltar();
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        janela.edtDataInicio->setDate(QDate(2024, 3, 1));
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    EXPECT_EQ(Coluna(codigo, "NFE_TRANSMITIDO"), QStringLiteral("SIM")) << Mensagens();
    EXPECT_EQ(Coluna(codigo, "NFE_CHAVEACESSO"), abril);
    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });

    const std::optional<TPendenciaNFCe> p = Pendencia(antiga);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoCancelada))
        << p->Resultado.toStdString();
    EXPECT_EQ(p->ChaveSubstituta, abril);
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);
    const std::string evento =
        sefaz_.Dir() + "estado/eventos/" + antiga.toStdString() + "11011201-procEventoNFe.xml";
    const std::string texto = fiscalteste::LerArquivo(evento);
    EXPECT_NE(texto.find("<chNFeRef>" + abril.toStdString() + "</chNFeRef>"), std::string::npos) << texto;
    EXPECT_EQ(sefaz_.Contagem("eventos"), 1);
    EXPECT_EQ(sefaz_.Contagem("inutilizacoes"), 0);
    // No two authorised documents for the sale: the first cancelled, the April one its document.
    EXPECT_EQ(Chaves("autorizadas"), (std::set<QString>{antiga, abril}));
    EXPECT_FALSE(Chaves("autorizadas").count(marco)) << "the March contingency key never sent";
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE NFE_CHAVEACESSO IS NOT NULL")) &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "one document";
}

// --- a sale's cancellation whose answer was lost ---

class CancelamentoSemRespostaTest : public PendenciasNFCeTest
{
  protected:
    // A sale concluded through F5 with its NFC-e authorised; the stock before it.
    int Vendida(std::map<int, double>& antes)
    {
        Iniciar();
        antes = cancelamentoteste::Estoques(janela_->Contexto().ConexaoPrincipal());
        const int codigo = Itens();
        EXPECT_TRUE(Finalizar()) << Mensagens();
        EXPECT_EQ(Coluna(codigo, "NFE_TRANSMITIDO"), QStringLiteral("SIM"));
        return codigo;
    }
    std::map<int, double> Estoques()
    {
        return cancelamentoteste::Estoques(janela_->Contexto().ConexaoPrincipal());
    }
    // "Cancelar Venda" of that sale in "Notas Emitidas", the reason typed in its window.
    void Cancelar(int codigo)
    {
        ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
            ASSERT_TRUE(janela.SelecionarVenda(codigo));
            janela.btnCancelar->click();
        }));
    }
    // "Cancelar Venda" with the stand-in set by `controle`, which leaves the cancellation unknown:
    // `mensagem` told, the sale as it was (`vendido` its stock), its key's entry pending (null when
    // there is none).
    std::optional<TPendenciaNFCe> CancelarSemSaber(int codigo, const char* controle, const char* mensagem,
                                                   const std::map<int, double>& vendido)
    {
        Controle(controle);
        Cancelar(codigo);
        EXPECT_NE(Mensagens().find(mensagem), std::string::npos) << Mensagens();
        EXPECT_EQ(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
        EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S"));
        EXPECT_EQ(Estoques(), vendido);
        std::optional<TPendenciaNFCe> p = Pendencia(Coluna(codigo, "NFE_CHAVEACESSO"));
        EXPECT_TRUE(p && p->Pendente());
        return p;
    }
    // The stand-in's cancellation event of that key ("" when it holds none).
    std::string EventoNaAutoridade(const QString& chave)
    {
        return fiscalteste::LerArquivo(sefaz_.Dir() + "estado/eventos/" + chave.toStdString() +
                                       "11011101-procEventoNFe.xml");
    }
    // The cancellation event this terminal stored for the key ("" when none).
    std::string EventoGuardado(const QString& chave)
    {
        const QString nome = QStringLiteral("110111") + chave + QStringLiteral("01-procEventoNFe.xml");
        QDirIterator it(QString::fromStdString(env_->root()), {nome}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? fiscalteste::LerArquivo(it.next().toStdString()) : std::string();
    }
    // The row cancelled with the authority's event: its status 135 and protocol, the event stored
    // here with that protocol, the stock as before the sale.
    void ConferirCancelada(int codigo, const QString& chave, const std::map<int, double>& antes)
    {
        EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("C"));
        EXPECT_EQ(Coluna(codigo, "NFE_SITUACAOSEFAZ"), QStringLiteral("CANCELADA"));
        EXPECT_EQ(Coluna(codigo, "CANCELAMENTO_CODIGORETORNO"), QStringLiteral("135"));
        const QString protocolo = Coluna(codigo, "CANCELAMENTO_PROTOCOLO");
        ASSERT_FALSE(protocolo.isEmpty());
        const std::string nProt = "<nProt>" + protocolo.toStdString() + "</nProt>";
        const std::string autoridade = EventoNaAutoridade(chave);
        EXPECT_NE(autoridade.find(nProt), std::string::npos) << autoridade;
        EXPECT_NE(autoridade.find("<xJust>" + justificativa_.toStdString() + "</xJust>"), std::string::npos);
        const std::string guardado = EventoGuardado(chave);
        EXPECT_NE(guardado.find(nProt), std::string::npos) << "stored event: " << guardado;
        EXPECT_EQ(Estoques(), antes);
        EXPECT_EQ(sefaz_.Contagem("eventos"), 1);
    }
};

struct CasoRespostaCortada {
    const char* nome;
    const char* controle;
};

class RespostaCortadaTest : public CancelamentoSemRespostaTest,
                            public ::testing::WithParamInterface<CasoRespostaCortada>
{
};

// The authority registers the event and its answer is lost (cut, HTTP 500, a page that is no
// answer): the key's query finds it cancelled, and the sale is recorded cancelled as by its own
// answer (row, stock, the event stored with its protocol), nothing left pending.
TEST_P(RespostaCortadaTest, CanceladaNaAutoridadeGravadaComoCancelada)
{
    std::map<int, double> antes;
    const int codigo = Vendida(antes);
    const QString chave = Coluna(codigo, "NFE_CHAVEACESSO");
    Controle(GetParam().controle);
    Cancelar(codigo);
    Controle("{}");
    EXPECT_NE(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
    ConferirCancelada(codigo, chave, antes);
    EXPECT_EQ(informacoes_.size(), 1u) << "the document's situation shown";
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).Lista().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RespostaCortadaTest,
    ::testing::Values(CasoRespostaCortada{"Fechada", R"({"RecepcaoEvento": {"falha": "fechar"}})"},
                      CasoRespostaCortada{"Http500", R"({"RecepcaoEvento": {"falha": "http500"}})"},
                      CasoRespostaCortada{"Html", R"({"RecepcaoEvento": {"falha": "html"}})"}),
    [](const ::testing::TestParamInfo<CasoRespostaCortada>& info) { return std::string(info.param.nome); });

struct CasoCancelamentoPendente {
    const char* nome;
    const char* controle;
    bool naAutoridade; // the event registered before its answer was lost
};

class CancelamentoPendenteTest : public CancelamentoSemRespostaTest,
                                 public ::testing::WithParamInterface<CasoCancelamentoPendente>
{
};

// Neither the event nor the query answered: the cancellation waits in the ledger with the
// cashier's reason, the sale as it was; "Cancelar Venda" again while the authority is silent asks
// it first and sends nothing. The next start-up, the authority back, records the cancellation it
// holds, or sends the one it never got, and tells the cashier.
TEST_P(CancelamentoPendenteTest, AcertadoNoInicioQuandoAAutoridadeResponde)
{
    const CasoCancelamentoPendente& caso = GetParam();
    std::map<int, double> antes;
    const int codigo = Vendida(antes);
    const std::map<int, double> vendido = Estoques();
    const QString chave = Coluna(codigo, "NFE_CHAVEACESSO");
    std::optional<TPendenciaNFCe> p = CancelarSemSaber(
        codigo, caso.controle, "O cancelamento pode ter chegado à SEFAZ: ele fica pendente", vendido);
    ASSERT_TRUE(p);
    EXPECT_EQ(EventoNaAutoridade(chave).empty(), !caso.naAutoridade);
    EXPECT_EQ(p->Motivo, QString::fromLatin1(TPendenciasNFCe::MotivoCancelamento));
    EXPECT_EQ(p->Venda, codigo);
    EXPECT_EQ(p->Justificativa, justificativa_);

    const int eventos = sefaz_.Contagem("eventos");
    Cancelar(codigo);
    EXPECT_NE(Mensagens().find("enviado antes sem resposta, aguarda acerto na SEFAZ"), std::string::npos)
        << Mensagens();
    EXPECT_EQ(sefaz_.Contagem("eventos"), eventos);
    EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S"));

    Controle("{}");
    AbrirJanela();
    EXPECT_NE(Mensagens().find("que estava pendente, foi registrado pela SEFAZ"), std::string::npos)
        << Mensagens();
    ConferirCancelada(codigo, chave, antes);
    p = Pendencia(chave);
    EXPECT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoCancelada))
        << p->Resultado.toStdString();
    EXPECT_EQ(p->Protocolo, Coluna(codigo, "CANCELAMENTO_PROTOCOLO"));
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, CancelamentoPendenteTest,
                         ::testing::Values(CasoCancelamentoPendente{"RegistradoSemResposta",
                                                                    R"({"*": {"falha": "http500"}})", true},
                                           CasoCancelamentoPendente{
                                               "NuncaRecebido",
                                               R"({"RecepcaoEvento": {"cStat": 108, "falha": "http500"},
                                                   "NfeConsultaProtocolo": {"falha": "fechar"}})",
                                               false}),
                         [](const ::testing::TestParamInfo<CasoCancelamentoPendente>& info) {
                             return std::string(info.param.nome);
                         });

// A real refusal is told with its status, as ever: nothing recorded, nothing left pending.
TEST_F(CancelamentoSemRespostaTest, RecusaNadaGrava)
{
    std::map<int, double> antes;
    const int codigo = Vendida(antes);
    const std::map<int, double> vendido = Estoques();
    const QString chave = Coluna(codigo, "NFE_CHAVEACESSO");
    Controle(R"({"RecepcaoEvento": {"resultados": [501]}})");
    Cancelar(codigo);
    EXPECT_NE(Mensagens().find("Ocorreu o seguinte erro ao cancelar NFC-e:\r\nCódigo:501"), std::string::npos)
        << Mensagens();
    EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S"));
    EXPECT_EQ(Estoques(), vendido);
    EXPECT_TRUE(EventoNaAutoridade(chave).empty());
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).Lista().size(), 0u);
}

struct CasoNaoConfirmado {
    const char* nome;
    const char* controle;
    bool registradoDepois; // the authority processes the request after the checkout gave up waiting
};

class NaoConfirmadoTest : public CancelamentoSemRespostaTest,
                          public ::testing::WithParamInterface<CasoNaoConfirmado>
{
};

// The event's answer lost and the key's query showing it merely authorised: the cashier is told the
// cancellation is not confirmed, nothing is recorded and the cancellation stays on record. One
// query cannot tell a request the authority still holds from one it never registered: while it may
// still process it, the settlings (the start, "Acertar Pendências", a new "Cancelar Venda" of the
// sale) leave the entry pending, send nothing and tell the cashier once what stands. A request the
// authority held past the time-out and past those settlings and processed later is recorded
// cancelled at the next start, with its protocol, the stock back once; one it never registered is
// settled as kept at the first start once the wait is over (not a minute before), told, the sale
// as it was and nothing sent for it; a later restart changes nothing, and a new "Cancelar Venda"
// then cancels the sale.
TEST_P(NaoConfirmadoTest, PerguntadoDeNovoNoInicio)
{
    const CasoNaoConfirmado& caso = GetParam();
    std::map<int, double> antes;
    const int codigo = Vendida(antes);
    const std::map<int, double> vendido = Estoques();
    const QString chave = Coluna(codigo, "NFE_CHAVEACESSO");
    std::optional<TPendenciaNFCe> p = CancelarSemSaber(
        codigo, caso.controle, "A consulta à SEFAZ mostra a NFC-e sem cancelamento (100 - ", vendido);
    ASSERT_TRUE(p);
    EXPECT_NE(Mensagens().find("o cancelamento não foi confirmado"), std::string::npos) << Mensagens();
    const QDateTime fim = TAcertoPendenciasNFCe::FimDaEsperaCancelamentoEnviado(*p);
    EXPECT_EQ(fim, relogio_.addSecs(TAcertoPendenciasNFCe::EsperaCancelamentoEnviado));
    const std::string ate = TAcertoPendenciasNFCe::TextoFimDaEsperaCancelamentoEnviado(*p).toStdString();
    // The event requests the stand-in received (held ones too).
    const auto pedidosDeEvento = [this] { return Pedidos("recepcaoevento"); };
    const qsizetype enviados = pedidosDeEvento();
    const auto aindaVendida = [&] {
        EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S"));
        EXPECT_EQ(Estoques(), vendido);
        EXPECT_EQ(pedidosDeEvento(), enviados) << "nothing sent while the first request may be processed";
        const std::optional<TPendenciaNFCe> e = Pendencia(chave);
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->Pendente()) << e->Situacao.toStdString();
        EXPECT_EQ(e->Motivo, QString::fromLatin1(TPendenciasNFCe::MotivoCancelamentoEnviado));
    };
    const char* aguarda = "ainda não foi registrado pela SEFAZ (100 - ";

    // The stand-in still holds the request (or never registered it): the start, "Acertar
    // Pendências" and a new "Cancelar Venda" of the sale.
    AbrirJanela();
    EXPECT_NE(Mensagens().find(aguarda), std::string::npos) << Mensagens();
    EXPECT_NE(Mensagens().find("o cancelamento não está confirmado, a NFC-e continua autorizada e a venda "
                               "continua concluída"),
              std::string::npos)
        << Mensagens();
    EXPECT_NE(Mensagens().find("se não o registrar até " + ate), std::string::npos) << Mensagens();
    EXPECT_NE(Mensagens().find("Há 1 chave(s) de NFC-e aguardando acerto"), std::string::npos) << Mensagens();
    aindaVendida();
    mensagens_.clear();
    NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
    EXPECT_NE(Mensagens().find("Aguardando: 1"), std::string::npos) << Mensagens();
    EXPECT_NE(Mensagens().find("Cancelamento não confirmado: a SEFAZ ainda não o registrou (100 - "),
              std::string::npos)
        << Mensagens();
    EXPECT_EQ(Mensagens().find(aguarda), std::string::npos) << "told once: " << Mensagens();
    aindaVendida();
    mensagens_.clear();
    Cancelar(codigo);
    EXPECT_NE(Mensagens().find("Nenhum novo cancelamento foi enviado"), std::string::npos) << Mensagens();
    EXPECT_NE(Mensagens().find("depois de " + ate + ", \"Cancelar Venda\" envia um novo cancelamento"),
              std::string::npos)
        << Mensagens();
    EXPECT_EQ(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
    aindaVendida();

    Controle("{}");
    if (caso.registradoDepois) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !EventoNaAutoridade(chave).empty(); }, 60000));
    } else {
        // A minute before the wait ends nothing changes and nothing is told again.
        relogio_ = fim.addSecs(-60);
        AbrirJanela();
        EXPECT_EQ(Mensagens().find(aguarda), std::string::npos) << Mensagens();
        EXPECT_EQ(Mensagens().find("não foi registrado pela SEFAZ"), std::string::npos) << Mensagens();
        aindaVendida();
        relogio_ = fim;
    }
    for (int inicio = 1; inicio <= 2; ++inicio) {
        SCOPED_TRACE(inicio);
        AbrirJanela();
        const bool avisado =
            Mensagens().find(caso.registradoDepois ? "que estava pendente, foi registrado pela SEFAZ"
                                                   : "enviado sem resposta, não foi registrado pela SEFAZ") !=
            std::string::npos;
        EXPECT_EQ(avisado, inicio == 1) << Mensagens();
        if (caso.registradoDepois) {
            ConferirCancelada(codigo, chave, antes);
        } else {
            EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S"));
            EXPECT_EQ(Estoques(), vendido);
            EXPECT_TRUE(EventoNaAutoridade(chave).empty()) << "nothing sent for the cashier";
            EXPECT_EQ(pedidosDeEvento(), enviados);
        }
        p = Pendencia(chave);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Situacao, QString::fromLatin1(caso.registradoDepois ? TPendenciasNFCe::SituacaoCancelada
                                                                         : TPendenciasNFCe::SituacaoMantida))
            << p->Resultado.toStdString();
        if (caso.registradoDepois) {
            EXPECT_EQ(p->Protocolo, Coluna(codigo, "CANCELAMENTO_PROTOCOLO"));
        }
        EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);
    }
    if (!caso.registradoDepois) {
        // The sale kept: "Cancelar Venda" sends a new cancellation, as the cashier was told.
        mensagens_.clear();
        Cancelar(codigo);
        EXPECT_NE(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
        EXPECT_EQ(pedidosDeEvento(), enviados + 1);
        ConferirCancelada(codigo, chave, antes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, NaoConfirmadoTest,
    ::testing::Values(CasoNaoConfirmado{"RetidoEProcessadoDepois",
                                        R"({"RecepcaoEvento": {"falha": "reter"}})", true},
                      CasoNaoConfirmado{"NuncaRegistrado",
                                        R"({"RecepcaoEvento": {"cStat": 108, "falha": "http500"}})", false}),
    [](const ::testing::TestParamInfo<CasoNaoConfirmado>& info) { return std::string(info.param.nome); });

// --- a checkout that dies while its cancellation is under way ---

// The child's side: "Cancelar Venda" of the sale in PDV_TESTE_CANCELAMENTO through the
// issued-documents window, waiting for the authority's answer as long as it takes; the parent
// kills it (at a fault point, or once the authority holds the event).
class CancelamentoFilhoTest : public emitidasteste::TesteManutencao
{
};

TEST_F(CancelamentoFilhoTest, CancelarVenda)
{
    const char* codigo = std::getenv("PDV_TESTE_CANCELAMENTO");
    if (!codigo)
        GTEST_SKIP() << "run by Casos/CancelamentoInterrompidoTest";
    HabilitarPontosDeFalha();
    pdvtest::PrepareFirebird();
    Abrir([](TContextoPrincipal& ctx) {
        fiscalteste::MontarServicosFiscais(ctx);
        dynamic_cast<TServicosFiscais&>(*ctx.ServicosFiscais).SetEsperaNFCe(600000);
    });
    ASSERT_TRUE(janela_->InicioConcluido());
    InstalarJanelas();
    NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(std::atoi(codigo)));
        janela.btnCancelar->click();
    });
    ADD_FAILURE() << "not killed: " << Mensagens();
}

struct CasoInterrompido {
    const char* nome;
    // How the stand-in takes the event, and the fault point the child dies at ("" none: it is killed
    // once the authority holds the event).
    const char* controle;
    const char* ponto;
    bool sessaoAnterior; // the sale made in the session before the one open
};

class CancelamentoInterrompidoTest : public CancelamentoSemRespostaTest,
                                     public ::testing::WithParamInterface<CasoInterrompido>
{
};

// The checkout killed while the authority holds the cancellation (registered, its answer held), or
// after the answer and before the row: the next start, with no second "Cancelar Venda", records
// the cancellation with the authority's protocol, the stock back once, the drawer's refund once
// (only for a sale of an earlier session), nothing pending, the cashier told; a later restart
// changes nothing.
TEST_P(CancelamentoInterrompidoTest, RegistradoNoInicioSeguinte)
{
    const CasoInterrompido& caso = GetParam();
    std::map<int, double> antes;
    const int codigo = Vendida(antes);
    const QString chave = Coluna(codigo, "NFE_CHAVEACESSO");
    if (caso.sessaoAnterior) {
        Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO', FECHAMENTO='2024-03-05 10:00:00'"));
        Sql(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES (1, 1, "
                           "'2024-03-05 10:05:00', 'ABERTO')"));
    }
    const double total = Coluna(codigo, "TOTAL_NF").toDouble();
    respondedor_.reset();
    janela_.reset();
    Controle(caso.controle);

    const pid_t pid =
        pdvtest::FilhoDoTeste("CancelamentoFilhoTest.CancelarVenda", *caso.ponto ? caso.ponto : "nenhum",
                              {"PDV_TESTE_CANCELAMENTO=" + std::to_string(codigo)});
    ASSERT_GT(pid, 0);
    if (!*caso.ponto) {
        const bool naAutoridade = QTest::qWaitFor([&] { return !EventoNaAutoridade(chave).empty(); }, 120000);
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(naAutoridade);
    }
    ASSERT_TRUE(pdvtest::MortoPorSIGKILL(pid));
    Controle("{}");

    for (int inicio = 1; inicio <= 2; ++inicio) {
        SCOPED_TRACE(inicio);
        AbrirJanela();
        EXPECT_EQ(Mensagens().find("que estava pendente, foi registrado pela SEFAZ") != std::string::npos,
                  inicio == 1)
            << Mensagens();
        ConferirCancelada(codigo, chave, antes);
        EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(VALOR_DEVOLUCAO), MAX(CAIXA_ID) FROM "
                                          "CAIXA_DEVOLUCAO_EXCLUSAO WHERE TIPO_EXCLUSAO='C'")) &&
                    q.next());
        EXPECT_EQ(q.value(0).toInt(), caso.sessaoAnterior ? 1 : 0);
        if (caso.sessaoAnterior) {
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), total);
            QSqlQuery aberta(janela_->Contexto().ConexaoPrincipal());
            ASSERT_TRUE(aberta.exec(QStringLiteral("SELECT ID FROM MOVIMENTO WHERE STATUS='ABERTO'")) &&
                        aberta.next());
            EXPECT_EQ(q.value(2).toInt(), aberta.value(0).toInt()) << "paid back by the session open";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CancelamentoInterrompidoTest,
    ::testing::Values(
        CasoInterrompido{"RetidoNaSessaoAberta",
                         R"({"RecepcaoEvento": {"falha": "demora", "segundos": 600}})", "", false},
        CasoInterrompido{"RetidoNaSessaoAnterior",
                         R"({"RecepcaoEvento": {"falha": "demora", "segundos": 600}})", "", true},
        CasoInterrompido{"DepoisDaRespostaNaSessaoAberta", "{}", "cancelamento.evento", false},
        CasoInterrompido{"DepoisDaRespostaNaSessaoAnterior", "{}", "cancelamento.evento", true}),
    [](const ::testing::TestParamInfo<CasoInterrompido>& info) { return std::string(info.param.nome); });

// A sale of 14,59 paid by debit 5,00 and cash 20,00 (change 10,41), its cancellation left pending
// in its own session, which then closes. The next start, the authority answering and no session
// open, records the cancellation and keeps the refund for the next session: opened through F10
// with 100,00, that session pays it back, each part off the line the sale counted it on, and the
// two sessions add up to the day line by line.
TEST_F(CancelamentoSemRespostaTest, AcertadoSemCaixaAbertoDevolvidoNoCaixaSeguinte)
{
    using janelateste::TMeioPagamento;
    Iniciar();
    respondedor_->pagar = [](TFrmPagamento* pagamento) {
        janelateste::Pagar(pagamento,
                           {{TMeioPagamento::Debito, "5,00"}, {TMeioPagamento::Dinheiro, "20,00"}});
    };
    const int codigo = Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    const QDate dia = relogio_.date();
    const auto sessao1 = Registradores(1, dia);
    EXPECT_EQ(sessao1, (std::map<std::string, std::string>{{"Dinheiro", "9,59"},
                                                           {"TEFPos-Credito", "0,00"},
                                                           {"TEFPos-Debito", "5,00"},
                                                           {"TOTAL DA GAVETA", "14,59"}}));
    Controle(R"({"*": {"falha": "http500"}})");
    Cancelar(codigo);
    ASSERT_NE(Mensagens().find("O cancelamento pode ter chegado à SEFAZ: ele fica pendente"),
              std::string::npos)
        << Mensagens();
    Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));

    Controle("{}");
    AbrirJanela();
    EXPECT_NE(Mensagens().find("que estava pendente, foi registrado pela SEFAZ"), std::string::npos)
        << Mensagens();
    EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("C"));
    const auto devolucoes = [this] {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COALESCE(CAIXA_ID, 0), TIPO_EXCLUSAO, VALOR_DEVOLUCAO, "
                                          "VALOR_CARTAOCREDITO, VALOR_CARTAODEBITO, IDVENDA FROM "
                                          "CAIXA_DEVOLUCAO_EXCLUSAO")));
        std::vector<std::string> linhas;
        while (q.next()) {
            QStringList l;
            for (int i = 0; i < 6; ++i)
                l << q.value(i).toString().trimmed();
            linhas.push_back(l.join(QLatin1Char(' ')).toStdString());
        }
        return linhas;
    };
    const std::string venda = std::to_string(codigo);
    EXPECT_EQ(devolucoes(), std::vector<std::string>{"0 C 14.59 0 5 " + venda})
        << "kept for the next session";

    mensagens_.clear();
    AbrirCaixaPelaJanela(QStringLiteral("100,00"));
    EXPECT_EQ(janela_->Contexto().Configuracao.Operador, 1) << Mensagens();
    const int sessao = janela_->Contexto().Movimento().ID;
    ASSERT_GT(sessao, 1);
    EXPECT_EQ(devolucoes(), std::vector<std::string>{std::to_string(sessao) + " C 14.59 0 5 " + venda});
    const auto sessao2 = Registradores(1, dia);
    EXPECT_EQ(sessao2, (std::map<std::string, std::string>{{"DEVOLUCAO", "9,59"},
                                                           {"Dinheiro", "90,41"},
                                                           {"TEFPos-Credito", "0,00"},
                                                           {"TEFPos-Debito", "-5,00"},
                                                           {"TOTAL DA GAVETA", "85,41"}}));
    Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));
    const auto doDia = Registradores(0, dia);
    EXPECT_EQ(doDia, (std::map<std::string, std::string>{{"Dinheiro", "100,00"},
                                                         {"TEFPos-Credito", "0,00"},
                                                         {"TEFPos-Debito", "0,00"},
                                                         {"TOTAL DA GAVETA", "100,00"}}));
    EXPECT_EQ(SomaDasLinhas({sessao1, sessao2}), doDia);
}

struct CasoOutroCaixa {
    const char* nome;
    bool pelasPendencias; // settled from till 2's "Pendências" (else at till 2's start)
    bool sessaoAberta;    // the session that sold it still open on till 1
    bool itemDevolvido = false; // 4,59 of it paid back before, in cash, by an item return
    bool sessaoSeguinte = false;     // till 1's next session, with nothing in its drawer, open already
    const char* abertura = "100,00"; // the float of till 1's next session, opened through F10
};

class OutroCaixaTest : public CancelamentoSemRespostaTest,
                       public ::testing::WithParamInterface<CasoOutroCaixa>
{
  protected:
    // The checkout stopped, then started again as till `terminal` on the same databases.
    void ComoCaixa(int terminal)
    {
        respondedor_.reset();
        janela_.reset();
        platform::TIniFile(env_->iniPath())
            .WriteString("PARAMETROS", "TerminalPDV", std::to_string(terminal));
        AbrirJanela();
        ASSERT_EQ(janela_->Contexto().Configuracao.TerminalPDV, terminal);
    }
    // Every refund of a cancellation: "session terminal amount sale" (session 0: none yet).
    std::vector<std::string> Reembolsos()
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT COALESCE(CAIXA_ID, 0), IDCAIXA, VALOR_DEVOLUCAO, IDVENDA FROM "
                                  "CAIXA_DEVOLUCAO_EXCLUSAO WHERE TIPO_EXCLUSAO='C'")));
        std::vector<std::string> linhas;
        while (q.next())
            linhas.push_back(QStringLiteral("%1 %2 %3 %4")
                                 .arg(q.value(0).toInt())
                                 .arg(q.value(1).toInt())
                                 .arg(q.value(2).toString())
                                 .arg(q.value(3).toInt())
                                 .toStdString());
        return linhas;
    }
};

// Two NFC-e tills on one set of databases. Till 1 sells 14,59 (50,00 in cash, change 35,41) and
// its cancellation is left pending; till 2, its own session open, settles it (at its start or
// from "Pendências"). The money goes back by the rule of till 1, whose drawer took it: while the
// session that sold it is open the sale just leaves that session's sales and nothing is paid
// back anywhere; once it closed, one refund waits for till 1's next session, which pays it (or
// goes to that session, open already). Till 2's drawer is never touched, and the sale is
// cancelled once. Till 2's cashier is told what goes back on each line, from till 1's drawer and
// when; till 1's cashier at each start while it waits, and once a session of its own takes it
// (its opening, or its start with the session open), once, or once its start finds the sale
// gone from the session that sold it, still open; a drawer left without the cash to pay
// it is told at that moment, with the cash-in that covers it; till 1's summary names the sale.
TEST_P(OutroCaixaTest, DevolvidoPeloCaixaDaVenda)
{
    const CasoOutroCaixa& caso = GetParam();
    Iniciar();
    const std::map<int, double> antes = Estoques();
    const int codigo = Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    const QDate dia = relogio_.date();
    if (caso.itemDevolvido)
        Sql(QStringLiteral("INSERT INTO CAIXA_DEVOLUCAO_EXCLUSAO (CAIXA_ID, VALOR_DEVOLUCAO, DATA, HORA, "
                           "VENDEDOR, TIPO_EXCLUSAO, IDVENDA) SELECT CAIXA_ID, 4.59, CURRENT_DATE, "
                           "CURRENT_TIME, VENDEDOR, 'I', CODIGO FROM VENDAS WHERE CODIGO=%1")
                .arg(codigo));
    Controle(R"({"*": {"falha": "http500"}})");
    Cancelar(codigo);
    ASSERT_NE(Mensagens().find("O cancelamento pode ter chegado à SEFAZ: ele fica pendente"),
              std::string::npos)
        << Mensagens();
    ASSERT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S"));
    if (!caso.sessaoAberta)
        Sql(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO' WHERE IDCAIXA=1"));
    if (caso.sessaoSeguinte)
        Sql(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES (1, 1, "
                           "'2024-03-05 08:30:00', 'ABERTO')"));
    Sql(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES (2, 1, "
                       "'2024-03-05 09:00:00', 'ABERTO')"));

    if (!caso.pelasPendencias)
        Controle("{}");
    ComoCaixa(2);
    if (caso.pelasPendencias) {
        EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("S")) << "the authority still silent";
        Controle("{}");
        NaJanelaPendencias([](TFrmPendenciasNFCe& janela) { janela.btnAcertar->click(); });
        EXPECT_NE(Mensagens().find("Pendências acertadas: 1"), std::string::npos) << Mensagens();
    } else {
        EXPECT_NE(Mensagens().find("que estava pendente, foi registrado pela SEFAZ"), std::string::npos)
            << Mensagens();
    }
    // Till 2's cashier is told what goes back, and from which drawer, when an item return paid
    // part of the sale before.
    const std::string devolucao =
        "A devolução é do caixa 1, que recebeu a venda:\nR$ 4,59 desta venda já foram "
        "devolvidos em dinheiro na exclusão de itens.\nDevolver R$ 10,00 em dinheiro.";
    EXPECT_EQ(Mensagens().find(devolucao) != std::string::npos, caso.itemDevolvido) << Mensagens();
    const Money reembolso = Money::Parse(caso.itemDevolvido ? "10,00" : "14,59");
    const std::string linhas = caso.itemDevolvido ? "R$ 4,59 desta venda já foram devolvidos em dinheiro na "
                                                    "exclusão de itens.\nDevolver R$ 10,00 em "
                                                    "dinheiro."
                                                  : "Devolver R$ 14,59 em dinheiro.";
    const auto falta = [](Money dinheiro) {
        return "Falta dinheiro na gaveta do caixa 1: com a devolução, o resumo da sessão (F10, F4) mostra "
               "Dinheiro R$ " +
               dinheiro.FormatBR(2) + ". Faça um reforço de caixa (F10, F2) de R$ " +
               (-dinheiro).FormatBR(2) + " antes de devolver o dinheiro ao cliente.";
    };
    const std::string onde =
        caso.sessaoAberta
            ? "Ela sai da sessão de caixa aberta do caixa 1, que recebeu a venda e será avisado."
        : caso.sessaoSeguinte
            ? "Ela foi lançada na sessão de caixa aberta do caixa 1, que será avisado.\n" + falta(-reembolso)
            : "O caixa 1 não tem sessão aberta: a devolução fica para a próxima abertura do "
              "caixa 1, que será avisado.";
    EXPECT_NE(Mensagens().find("A devolução é do caixa 1, que recebeu a venda:\n" + linhas + "\n" + onde),
              std::string::npos)
        << Mensagens();
    EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("C"));
    EXPECT_EQ(sefaz_.Contagem("eventos"), 1);
    EXPECT_EQ(TPendenciasNFCe(janela_->Contexto()).QuantidadePendentes(), 0);
    const std::string venda = std::to_string(codigo);
    const std::string valor = caso.itemDevolvido ? "10" : "14.59";
    const int seguinte = caso.sessaoSeguinte ? 2 : 0;
    const std::vector<std::string> esperado =
        caso.sessaoAberta ? std::vector<std::string>{}
                          : std::vector<std::string>{std::to_string(seguinte) + " 1 " + valor + " " + venda};
    EXPECT_EQ(Reembolsos(), esperado) << "nothing in till 2's drawer";
    const std::map<std::string, std::string> zero{{"Dinheiro", "0,00"},
                                                  {"TEFPos-Credito", "0,00"},
                                                  {"TEFPos-Debito", "0,00"},
                                                  {"TOTAL DA GAVETA", "0,00"}};
    EXPECT_EQ(Registradores(1, dia), zero) << "till 2's session";

    ComoCaixa(1);
    EXPECT_EQ(Coluna(codigo, "OPERACAO"), QStringLiteral("C"));
    EXPECT_EQ(sefaz_.Contagem("eventos"), 1);
    EXPECT_EQ(Estoques(), antes) << "the stock back once";
    EXPECT_EQ(Reembolsos(), esperado);
    const std::string cancelada =
        "A devolução da venda " + venda + ", cancelada em " + dia.toString("dd/MM/yyyy").toStdString();
    if (caso.sessaoAberta) {
        // Its drawer hands it back: told at the start, once.
        EXPECT_NE(Mensagens().find("A venda " + venda + " foi cancelada em " +
                                   dia.toString("dd/MM/yyyy").toStdString() +
                                   " por outro caixa e sai desta sessão de caixa, que a recebeu:\n" + linhas),
                  std::string::npos)
            << Mensagens();
        ComoCaixa(1);
        EXPECT_EQ(Mensagens().find("foi cancelada em"), std::string::npos) << Mensagens();
        EXPECT_EQ(Registradores(1, dia), zero) << "the sale left the session that sold it";
        return;
    }
    // The refund's lines on till 1's summary name the sale.
    const auto nomeada = [&] {
        const QString linha = QStringLiteral("  VENDA %1 CANCELADA").arg(codigo).leftJustified(30) +
                              QStringLiteral("Dinheiro").leftJustified(21) +
                              QString::fromStdString(reembolso.FormatBR(2)).rightJustified(10);
        const QStringList resumo = LinhasDoResumo(1, dia);
        EXPECT_TRUE(resumo.contains(linha)) << resumo.join(QLatin1Char('\n')).toStdString();
    };
    int sessao = seguinte;
    Money gaveta = -reembolso;
    if (caso.sessaoSeguinte) {
        // Told at the start, once.
        EXPECT_NE(Mensagens().find(cancelada + ", foi lançada nesta sessão de caixa:\n" + linhas + "\n\n" +
                                   falta(-reembolso)),
                  std::string::npos)
            << Mensagens();
        ComoCaixa(1);
        EXPECT_EQ(Mensagens().find("A devolução da venda"), std::string::npos) << Mensagens();
    } else {
        // Told at each start while it waits.
        for (int inicio = 0; inicio < 2; ++inicio) {
            if (inicio > 0)
                ComoCaixa(1);
            EXPECT_NE(Mensagens().find(cancelada +
                                       ", aguarda a próxima abertura deste caixa (F10, F1), que a "
                                       "lançará:\n" +
                                       linhas),
                      std::string::npos)
                << Mensagens();
        }
        mensagens_.clear();
        AbrirCaixaPelaJanela(QString::fromLatin1(caso.abertura));
        sessao = janela_->Contexto().Movimento().ID;
        ASSERT_GT(sessao, 2) << Mensagens();
        gaveta += Money::Parse(caso.abertura);
        const std::string tomada = cancelada + ", foi lançada nesta sessão de caixa:\n" + linhas;
        EXPECT_NE(Mensagens().find(gaveta < Money() ? tomada + "\n\n" + falta(gaveta) : tomada + "\n"),
                  std::string::npos)
            << Mensagens();
        EXPECT_EQ(Mensagens().find("Falta dinheiro") != std::string::npos, gaveta < Money()) << Mensagens();
    }
    EXPECT_EQ(Reembolsos(), std::vector<std::string>{std::to_string(sessao) + " 1 " + valor + " " + venda});
    EXPECT_EQ(Registradores(1, dia),
              (std::map<std::string, std::string>{{"DEVOLUCAO", reembolso.FormatBR(2)},
                                                  {"Dinheiro", gaveta.FormatBR(2)},
                                                  {"TEFPos-Credito", "0,00"},
                                                  {"TEFPos-Debito", "0,00"},
                                                  {"TOTAL DA GAVETA", gaveta.FormatBR(2)}}));
    nomeada();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OutroCaixaTest,
    ::testing::Values(CasoOutroCaixa{"NoInicioComASessaoDaVendaAberta", false, true},
                      CasoOutroCaixa{"NasPendenciasComASessaoDaVendaAberta", true, true},
                      CasoOutroCaixa{"NoInicioDepoisDaSessaoDaVenda", false, false},
                      CasoOutroCaixa{"NasPendenciasDepoisDaSessaoDaVenda", true, false},
                      CasoOutroCaixa{"NoInicioComUmItemDevolvidoAntes", false, false, true},
                      CasoOutroCaixa{"NoInicioComASessaoSeguinteAberta", false, false, false, true},
                      CasoOutroCaixa{"NasPendenciasComASessaoSeguinteAberta", true, false, false, true},
                      CasoOutroCaixa{"NasPendenciasAbertoComMenosQueADevolucao", true, false, false, false,
                                     "10,00"}),
    [](const ::testing::TestParamInfo<CasoOutroCaixa>& info) { return std::string(info.param.nome); });

} // namespace
