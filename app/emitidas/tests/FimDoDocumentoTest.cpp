// Every NFC-e reaches its end and a sale is never frozen for good, through the
// real main window, offscreen, on the demo NFC-e terminal with the program's
// fiscal routines, the stand-in authority (started by its script) and
// escpos-emu: one row per document that will never be its sale's, each
// ending with the checks the fault harness makes over every sale.
//
// The rows: a document refused at every send (the sale freed, corrected and
// issued under a new number, the first number voided); a number voided at
// the authority while the sale's request was held (the sale freed, the
// ledger's entry written voided and the number among the voided ranges, an
// item then cancelled with F4); a key cancelled at the authority while its
// sale is open (the sale freed and issued under a new number). Each freed
// sale keeps no payment (nothing hidden blocks F4). The authority saying
// "try later" (108, 109) at every send: the message names CTRL+X; started
// again, the checkout names the answer in its notice and its restore question
// (not a refusal); in contingency mode F5 asks the contingency question, naming
// the answer too; no leaves the sale open with a message that says what to do
// in that mode (no CTRL+X) and names the answer once; yes issues the sale under
// a new number and the first number is voided once the service answers.

#include <functional>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "AcertoPendenciasNFCe.h"
#include "AutoridadeNFCe.h"
#include "JanelaNFCeTeste.h"
#include "PendenciasNFCe.h"
#include "Sequencias.h"

namespace
{

using janelanfce::TLinhaNFCe;

const char* const kReter = R"({"NfeAutorizacao": {"falha": "reter"}})";

bool Contem(const std::string& texto, const char* trecho)
{
    return texto.find(trecho) != std::string::npos;
}

class FimDoDocumento;

using CasoFim = janelanfce::TCaso<FimDoDocumento>;

class FimDoDocumento : public janelanfce::TesteJanelaNFCe, public ::testing::WithParamInterface<CasoFim>
{
  public:
    using TesteJanelaNFCe::Chaves;
    using TesteJanelaNFCe::Controle;
    using TesteJanelaNFCe::Digitar;
    using TesteJanelaNFCe::Finalizar;
    using TesteJanelaNFCe::Iniciar;
    using TesteJanelaNFCe::Itens;
    using TesteJanelaNFCe::Linha;
    using TesteJanelaNFCe::Mensagens;
    using TesteJanelaNFCe::Tecla;

    TFrmPrincipal& Janela() { return *janela_; }
    int Codigo() const { return codigo_; }
    standin::TSefazStandin& Sefaz() { return sefaz_; }

    std::optional<TPendenciaNFCe> Pendencia(const QString& chave)
    {
        return TPendenciasNFCe(janela_->Contexto()).PorChave(chave);
    }
    int ItensAtivos()
    {
        QSqlQuery q = Consulta(
            QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=%1 AND STATUS<>'C'").arg(codigo_));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // F3, three items, F5 while the authority holds the request: the sale
    // open, its document sent, its fate unknown.
    void VendaSemResposta()
    {
        Itens();
        Controle(kReter);
        EXPECT_FALSE(Finalizar());
        EXPECT_EQ(Linha().transmitido, QStringLiteral("OFFLINE"));
    }
    // Held requests let go, until the stand-in holds that many authorised keys.
    void Liberar(size_t autorizadas)
    {
        Controle("{}");
        EsperarAutorizadas(autorizadas);
        ASSERT_EQ(Chaves("autorizadas").size(), autorizadas);
    }
    // The number voided at the authority by the test itself (another terminal, the back office).
    void InutilizarPorFora(const QString& chave)
    {
        ASSERT_EQ(pdvtest::InutilizarNaAutoridade(Componente(), chave.toStdString(),
                                                  "Numero inutilizado pelo teste"),
                  102);
    }
    // The ledger settled as the issued-documents window and the start-up do it.
    TResumoAcertoNFCe Acertar() { return AcertarPendenciasNFCe(janela_->Contexto()); }
    bool NumeroInutilizado(int numero)
    {
        return TSequencias(janela_->Contexto().ConexaoTerminal()).NumeroInutilizadoNFCe(1, numero);
    }
    // The sale's request held, its key then authorised and cancelled at the authority; F5 frees
    // the sale (Liberada). The key.
    QString CanceladaNaVendaAberta()
    {
        Iniciar();
        VendaSemResposta();
        const QString chave = Linha().chave;
        Liberar(1);
        CancelarPorFora(chave);
        EXPECT_FALSE(Finalizar());
        Liberada(chave);
        return chave;
    }
    // F4 on item 3 of the freed sale, the cancel confirmed: the messages shown.
    std::string CancelarItem3()
    {
        mensagens_.clear();
        respondedor_->outraJanela = [](QWidget* modal) {
            if (auto* item = qobject_cast<TFrmExcluirItem*>(modal)) {
                QTest::keyClicks(item->EditNumItem, QStringLiteral("3"));
                QTest::keyClick(item->EditNumItem, Qt::Key_Return);
            } else if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
                // "Cancelar o Item :...": OK.
                if (QAbstractButton* ok = caixa->button(QMessageBox::Ok))
                    QTimer::singleShot(0, ok, [ok] { ok->click(); });
            } else {
                janelateste::ResponderCPF(modal);
            }
        };
        Tecla(Qt::Key_F4);
        respondedor_->outraJanela = [](QWidget* modal) { janelateste::ResponderCPF(modal); };
        return Mensagens();
    }
    // The authority answers "try later" as `controle` says at every send: F5 shows `status` and
    // names CTRL+X. The checkout ends and starts again (the row as a kill leaves it): the start-up
    // notice and the restore question name the answer, never a refusal. After CTRL+X, F5 asks the
    // contingency question, which names the answer too; answered no, the message says what to do
    // in contingency mode and names the answer once; answered yes, F5 issues the sale under
    // number 2 in contingency; once the service answers, number 1 is voided.
    void TentarMaisTardeEmContingencia(const char* controle, const char* status)
    {
        Iniciar();
        Itens();
        Controle(controle);
        EXPECT_FALSE(Finalizar());
        const std::string m = Mensagens();
        EXPECT_TRUE(Contem(m, status)) << m;
        EXPECT_TRUE(Contem(m, "tecle CTRL+X e finalize (F5): a venda é emitida em contingência")) << m;
        const TLinhaNFCe antes = Linha();
        EXPECT_EQ(antes.numero, 1);
        EXPECT_EQ(antes.transmitido, QStringLiteral("OFFLINE"));

        const std::string documento = std::string("a NFC-e nº 1 (não processada pela SEFAZ: ") + status + ")";
        const int venda = Codigo();
        ASSERT_NO_FATAL_FAILURE(Reabrir());
        EXPECT_TRUE(Contem(mensagensInicio_, ("Há uma venda pendente com " + documento + ".").c_str()))
            << mensagensInicio_;
        EXPECT_FALSE(Contem(mensagensInicio_, "recusada")) << mensagensInicio_;
        const std::string restaurada = Restaurar();
        ASSERT_TRUE(Janela().Venda().VendaIniciada()) << restaurada;
        EXPECT_TRUE(
            Contem(restaurada, ("Há uma venda pendente com " + documento + ". Deseja restaurar?").c_str()))
            << restaurada;
        EXPECT_EQ(Codigo(), venda);

        Tecla(Qt::Key_X, Qt::ControlModifier);
        Janela().Contexto().FContigencia = true;
        tela_.perguntas.clear();
        tela_.responder = [](const QString&, const QString&) { return false; };
        EXPECT_FALSE(Finalizar());
        ASSERT_EQ(tela_.perguntas.size(), 1u) << Mensagens();
        const std::string nao = Mensagens();
        EXPECT_FALSE(Contem(nao, "CTRL+X")) << nao;
        EXPECT_TRUE(
            Contem(nao, "Para continuar vendendo sem a SEFAZ, finalize (F5) e responda Sim à pergunta"))
            << nao;
        EXPECT_TRUE(Contem(nao, status)) << nao;
        EXPECT_EQ(nao.find(status), nao.rfind(status)) << "the answer said once: " << nao;
        EXPECT_EQ(Linha().numero, 1);

        tela_.perguntas.clear();
        tela_.responder = [](const QString&, const QString&) { return true; };
        EXPECT_TRUE(Finalizar()) << Mensagens();
        tela_.responder = {};
        ASSERT_EQ(tela_.perguntas.size(), 1u) << Mensagens();
        EXPECT_EQ(tela_.perguntas[0].toStdString(),
                  std::string("A SEFAZ não processou a NFC-e 1 (") + status +
                      "). Emitir em contingência com um novo número? (a NFC-e 1 será cancelada ou "
                      "inutilizada quando a SEFAZ responder)");
        const TLinhaNFCe l = Linha();
        EXPECT_EQ(l.status, QStringLiteral("S"));
        EXPECT_EQ(l.numero, 2);
        EXPECT_EQ(l.chave.mid(34, 1), QStringLiteral("9"));
        const std::optional<TPendenciaNFCe> p = Pendencia(antes.chave);
        ASSERT_TRUE(p) << "the first key handed to the ledger";
        EXPECT_EQ(p->Motivo, QString::fromLatin1(TPendenciasNFCe::MotivoContingencia));

        // The service back: the first number, never taken, voided once.
        Controle("{}");
        const TResumoAcertoNFCe resumo = Acertar();
        EXPECT_EQ(resumo.Pendentes, 0) << resumo.Falha.toStdString();
        EXPECT_EQ(Pendencia(antes.chave)->Situacao,
                  QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada));
        EXPECT_TRUE(NumeroInutilizado(1));
        EXPECT_EQ(Sefaz().Contagem("inutilizacoes"), 1);
        EXPECT_TRUE(Chaves("autorizadas").empty());
    }
    // F5 on the freed sale: it concludes under number 2, sent, and nothing waits in the ledger.
    void EmitidaSobONumero2()
    {
        EXPECT_TRUE(Finalizar()) << Mensagens();
        const TLinhaNFCe l = Linha();
        EXPECT_EQ(l.status, QStringLiteral("S"));
        EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
        EXPECT_EQ(l.numero, 2);
        EXPECT_EQ(Acertar().Pendentes, 0);
    }
    // After the sale was freed: no number or key on its row, the sale still open on screen
    // and nothing of it refused; the payment recorded with the document gone with it (the
    // payment window starts empty at the next F5: nothing it does not show blocks F4 or F11).
    void Liberada(const QString& chave)
    {
        const TLinhaNFCe l = Linha();
        EXPECT_EQ(l.status, QStringLiteral("ABERTO"));
        EXPECT_EQ(l.numero, 0);
        EXPECT_EQ(l.chave, QString());
        EXPECT_EQ(l.arquivo, QString());
        EXPECT_TRUE(Janela().Venda().VendaIniciada());
        EXPECT_EQ(Janela().Venda().RecusaAlteracao(), std::nullopt);
        EXPECT_FALSE(Janela().Venda().PagamentoIniciado());
        QSqlQuery q = Consulta(
            QStringLiteral("SELECT COALESCE(VALORRECEBIDO, 0) FROM VENDAS WHERE CODIGO=%1").arg(codigo_));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toDouble(), 0.0);
        const std::optional<TPendenciaNFCe> p = Pendencia(chave);
        ASSERT_TRUE(p) << "the key handed to the ledger";
        EXPECT_EQ(p->Motivo, QString::fromLatin1(TPendenciasNFCe::MotivoRecusada));
        EXPECT_EQ(p->Venda, codigo_);
        EXPECT_EQ(p->Numero, 1);
    }
};

TEST_P(FimDoDocumento, NenhumaVendaCongelada)
{
    GetParam().executar(*this);
    if (HasFatalFailure())
        return;
    Conferir();
}

INSTANTIATE_TEST_SUITE_P(
    Achados, FimDoDocumento,
    ::testing::Values(
        // Refused at every send: the query finds nothing under the key, the sale is freed with
        // the authority's reason said once; an item added, F5 issues it under number 2; the
        // ledger voids number 1.
        CasoFim{"Recusada704EmTodoEnvio",
                [](FimDoDocumento& t) {
                    t.Iniciar();
                    t.Itens();
                    t.Controle(R"({"NfeAutorizacao": {"protocolo": 704}})");
                    EXPECT_FALSE(t.Finalizar());
                    const std::string m = t.Mensagens();
                    EXPECT_TRUE(Contem(m, "704 - ")) << m;
                    EXPECT_TRUE(Contem(m, "pode agora ser corrigida")) << m;
                    EXPECT_EQ(m.find("704 - "), m.rfind("704 - ")) << "the reason said once: " << m;
                    ASSERT_TRUE(t.Chaves("autorizadas").empty());
                    const std::vector<TPendenciaNFCe> lista = TPendenciasNFCe(t.Janela().Contexto()).Lista();
                    ASSERT_EQ(lista.size(), 1u);
                    const QString chave = lista[0].Chave;
                    EXPECT_TRUE(lista[0].Pendente());
                    EXPECT_TRUE(lista[0].Resultado.startsWith(QStringLiteral("704 - ")))
                        << lista[0].Resultado.toStdString();
                    t.Liberada(chave);

                    // Corrected: one more item; F5 under a new number.
                    t.Digitar(QStringLiteral("1"));
                    EXPECT_EQ(t.ItensAtivos(), 4);
                    t.Controle("{}");
                    EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
                    const TLinhaNFCe l = t.Linha();
                    EXPECT_EQ(l.status, QStringLiteral("S"));
                    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
                    EXPECT_EQ(l.numero, 2);
                    EXPECT_NE(l.chave, chave);
                    EXPECT_TRUE(Contem(t.ProcAutorizada(l.chave), "nItem=\"4\""));

                    const TResumoAcertoNFCe resumo = t.Acertar();
                    EXPECT_EQ(resumo.Pendentes, 0) << resumo.Falha.toStdString();
                    const std::optional<TPendenciaNFCe> p = t.Pendencia(chave);
                    EXPECT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada))
                        << p->Resultado.toStdString();
                    EXPECT_FALSE(p->Protocolo.isEmpty());
                    EXPECT_TRUE(t.NumeroInutilizado(1));
                    EXPECT_EQ(t.Sefaz().Contagem("inutilizacoes"), 1);
                    EXPECT_EQ(t.Sefaz().Contagem("eventos"), 0);
                }},
        // Number 1 voided at the authority while the sale's request was held: the held request
        // gets 206, and so does the document made again; the sale is freed, the ledger's entry
        // written voided (nothing more to send), and F5 issues number 2.
        CasoFim{"Inutilizada206",
                [](FimDoDocumento& t) {
                    t.Iniciar();
                    t.VendaSemResposta();
                    const QString chave = t.Linha().chave;
                    t.InutilizarPorFora(chave);
                    t.Controle("{}");
                    EXPECT_FALSE(t.Finalizar());
                    const std::string m = t.Mensagens();
                    EXPECT_TRUE(Contem(m, "206 - ")) << m;
                    EXPECT_TRUE(Contem(m, "O número 1 da NFC-e está inutilizado na SEFAZ")) << m;
                    t.Liberada(chave);
                    const std::optional<TPendenciaNFCe> p = t.Pendencia(chave);
                    EXPECT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada));
                    EXPECT_TRUE(p->Resultado.startsWith(QStringLiteral("206 - ")))
                        << p->Resultado.toStdString();
                    // Among the terminal's voided ranges, as a voiding of its own: never to void.
                    EXPECT_TRUE(t.NumeroInutilizado(1));

                    // The freed sale changes: item 3 cancelled with F4, nothing blocking it.
                    const std::string f4 = t.CancelarItem3();
                    EXPECT_FALSE(Contem(f4, "Pagamento já foi iniciado")) << f4;
                    EXPECT_EQ(t.ItensAtivos(), 2) << f4;

                    t.EmitidaSobONumero2();
                    EXPECT_EQ(t.Sefaz().Contagem("inutilizacoes"), 1) << "nothing voided twice";
                }},
        // The key authorised and then cancelled at the authority while its sale is open: F5
        // records it cancelled in the ledger and frees the sale; the next F5 issues number 2.
        CasoFim{"Cancelada101NaVendaAberta",
                [](FimDoDocumento& t) {
                    const QString chave = t.CanceladaNaVendaAberta();
                    EXPECT_TRUE(Contem(t.Mensagens(), "consta como cancelada na SEFAZ: 101 - "))
                        << t.Mensagens();
                    const std::optional<TPendenciaNFCe> p = t.Pendencia(chave);
                    EXPECT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoJaCancelada));

                    t.EmitidaSobONumero2();
                    EXPECT_EQ(t.Sefaz().Contagem("inutilizacoes"), 0);
                }},
        // The same, discarded instead (F6): the row goes, the ledger keeps the cancelled key.
        CasoFim{"Cancelada101DescartadaComF6",
                [](FimDoDocumento& t) {
                    const QString chave = t.CanceladaNaVendaAberta();
                    t.Tecla(Qt::Key_F6);
                    EXPECT_FALSE(t.Janela().Venda().VendaIniciada()) << t.Mensagens();
                    QSqlQuery q = t.Consulta(
                        QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE CODIGO=%1").arg(t.Codigo()));
                    ASSERT_TRUE(q.next());
                    EXPECT_EQ(q.value(0).toInt(), 0);
                    EXPECT_EQ(t.Pendencia(chave)->Situacao,
                              QString::fromLatin1(TPendenciasNFCe::SituacaoJaCancelada));
                    EXPECT_EQ(t.Acertar().Pendentes, 0);
                }},
        // Every service stopped for now (108, the query too) and the authorisation stopped with no
        // forecast (109, the query finding nothing): both go the road of no answer in
        // contingency mode.
        CasoFim{"Paralisado108EmTodoServico",
                [](FimDoDocumento& t) {
                    t.TentarMaisTardeEmContingencia(R"({"*": {"cStat": 108}})",
                                                    "108 - Serviço Paralisado Momentaneamente (curto prazo)");
                }},
        CasoFim{"SemPrevisao109NaAutorizacao",
                [](FimDoDocumento& t) {
                    t.TentarMaisTardeEmContingencia(R"({"NfeAutorizacao": {"cStat": 109}})",
                                                    "109 - Serviço Paralisado sem Previsão");
                }}),
    janelanfce::NomeDoCaso<FimDoDocumento>);

} // namespace
