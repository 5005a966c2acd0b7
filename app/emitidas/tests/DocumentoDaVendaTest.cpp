// One fiscal state per sale, through the real main window, offscreen, on the
// demo NFC-e terminal with the program's fiscal routines, the stand-in
// authority (started by its script) and escpos-emu: one row per way a sale's
// document was lost, issued twice or left stuck, each ending with the checks
// the fault harness makes over every sale (each sale concluded once or open
// without an authorised key, each authorised key held by one concluded row,
// no number or key twice, the sequence at the highest number held).
//
// The rows: a sale edited after "A SEFAZ não respondeu" (refused; then one
// authorisation and the books equal to the document); an NFC-e row restored on
// a non-fiscal and on a SAT terminal (told, nothing written) and the fiscal
// mode change refused; a CF-e row on an NFC-e terminal (told, its CF-e kept);
// a document made again across a month end and into contingency (the same
// key, one authorisation, number 1 recorded); a 539 naming an earlier version
// of the sale (that version recorded); two checkouts finishing the same row
// (one document, the other refused); a query answering 101 (the sale freed
// of the key) and one answering 999 (what it says is what the cashier reads); another operator's unsettled
// row told at F3 and listed in "Notas Emitidas".

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTest>

#include "FConfigurar.h"
#include "FManutencaoNFe.h"
#include "JanelaNFCeTeste.h"
#include "PathMap.h"
#include "PendenciasNFCe.h"
#include "SituacaoFiscal.h"

namespace
{

using janelanfce::TLinhaNFCe;

const char* const kReter = R"({"NfeAutorizacao": {"falha": "reter"}})";
const char* const kSemResposta = "A SEFAZ não respondeu sobre a NFC-e 1";

class DocumentoDaVenda;

using CasoDocumento = janelanfce::TCaso<DocumentoDaVenda>;

class DocumentoDaVenda : public janelanfce::TesteJanelaNFCe,
                         public ::testing::WithParamInterface<CasoDocumento>
{
  public:
    using TesteJanelaNFCe::Chaves;
    using TesteJanelaNFCe::Digitar;
    using TesteJanelaNFCe::Finalizar;
    using TesteJanelaNFCe::Iniciar;
    using TesteJanelaNFCe::Itens;
    using TesteJanelaNFCe::Linha;
    using TesteJanelaNFCe::Mensagens;
    using TesteJanelaNFCe::Reabrir;
    using TesteJanelaNFCe::Registradores;
    using TesteJanelaNFCe::Restaurar;
    using TesteJanelaNFCe::Sequencia;
    using TesteJanelaNFCe::Tecla;

    TFrmPrincipal& Janela() { return *janela_; }
    int Codigo() const { return codigo_; }
    QDateTime& Relogio() { return relogio_; }
    std::vector<janelateste::Mensagem>& Perguntas() { return mensagens_; }
    fiscalteste::TelaGravada& Tela() { return tela_; }
    pdvtest::TestEnvironment& Ambiente() { return *env_; }

    // The row's fiscal and payment columns as text, to see that nothing changed.
    QString Colunas()
    {
        QSqlQuery q = Consulta(QStringLiteral("SELECT TIPONF, STATUS, NOTAFISCAL, NFE_CHAVEACESSO, "
                                              "NFE_ARQUIVO, NFE_TRANSMITIDO, NFE_SITUACAOSEFAZ, "
                                              "NFE_LOTE, VALORRECEBIDO, VALORDINHEIRO, TROCO, TOTAL_NF, "
                                              "QTDE_PRODUTOS FROM VENDAS WHERE CODIGO=%1")
                                   .arg(codigo_));
        QStringList v;
        if (q.next())
            for (int i = 0; i < 13; ++i)
                v << q.value(i).toString();
        return v.join('|');
    }
    int ItensAtivos()
    {
        QSqlQuery q = Consulta(
            QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=%1 AND STATUS<>'C'").arg(codigo_));
        return q.next() ? q.value(0).toInt() : -1;
    }
    double Soma(const QString& sql)
    {
        QSqlQuery q = Consulta(sql.arg(codigo_));
        return q.next() ? q.value(0).toDouble() : -1;
    }
    // Held requests let go, until the stand-in holds that many authorised keys.
    void Liberar(size_t autorizadas)
    {
        Controle("{}");
        EsperarAutorizadas(autorizadas);
        ASSERT_EQ(Chaves("autorizadas").size(), autorizadas);
    }
    // F3, three items, F5 while the authority holds the request: the sale
    // open, its document signed and sent, its fate unknown.
    void VendaSemResposta()
    {
        Itens();
        Controle(kReter);
        EXPECT_FALSE(Finalizar());
        EXPECT_NE(Mensagens().find(kSemResposta), std::string::npos) << Mensagens();
        // The way to keep selling without the authority is said with it.
        EXPECT_NE(Mensagens().find("tecle CTRL+X e finalize (F5): a venda é emitida em contingência"),
                  std::string::npos)
            << Mensagens();
        EXPECT_EQ(Linha().transmitido, QStringLiteral("OFFLINE"));
    }
};

TEST_P(DocumentoDaVenda, UmDocumentoPorVenda)
{
    GetParam().executar(*this);
    if (HasFatalFailure())
        return;
    Conferir();
}

bool Contem(const std::string& texto, const char* trecho)
{
    return texto.find(trecho) != std::string::npos;
}

INSTANTIATE_TEST_SUITE_P(
    Achados, DocumentoDaVenda,
    ::testing::Values(
        // Nothing of the sale changes once its document may have gone out:
        // item, F4, F11, Ctrl+F8 and F9 refused naming it; F5 concludes with
        // the items and payment the document carries.
        CasoDocumento{"EdicaoRecusadaDepoisDeNaoRespondeu",
                      [](DocumentoDaVenda& t) {
                          t.Iniciar();
                          t.VendaSemResposta();
                          const QString antes = t.Colunas();
                          const std::string recusa = "nada dela pode ser alterado. Finalize-a com F5.";
                          const auto tentar = [&](const std::function<void()>& acao, const char* nome) {
                              t.Perguntas().clear();
                              acao();
                              const std::string m = janelateste::Juntar(t.Perguntas());
                              EXPECT_TRUE(Contem(m, recusa.c_str())) << nome << ": " << m;
                              EXPECT_TRUE(Contem(m, "Esta venda já tem a NFC-e 1 (chave "))
                                  << nome << ": " << m;
                          };
                          tentar([&] { t.Digitar(QStringLiteral("1")); }, "item");
                          tentar([&] { t.Tecla(Qt::Key_F4); }, "F4");
                          tentar([&] { t.Tecla(Qt::Key_F11); }, "F11");
                          tentar([&] { t.Tecla(Qt::Key_F8, Qt::ControlModifier); }, "Ctrl+F8");
                          tentar([&] { t.Tecla(Qt::Key_F9); }, "F9");
                          EXPECT_EQ(t.Janela().FModeloItens->rowCount(), 3);
                          EXPECT_EQ(t.ItensAtivos(), 3);
                          EXPECT_EQ(t.Colunas(), antes);

                          t.Liberar(1);
                          EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
                          const TLinhaNFCe l = t.Linha();
                          EXPECT_EQ(l.status, QStringLiteral("S"));
                          EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
                          // The books equal the document: its three items and 24,59,
                          // the cash taken with it and its change.
                          const std::string proc = t.ProcAutorizada(l.chave);
                          EXPECT_TRUE(Contem(proc, "<vNF>24.59</vNF>")) << proc;
                          EXPECT_FALSE(Contem(proc, "nItem=\"4\""));
                          EXPECT_TRUE(Contem(proc, "<CPF>11144477735</CPF>"));
                          EXPECT_EQ(t.ItensAtivos(), 3);
                          EXPECT_DOUBLE_EQ(
                              t.Soma(QStringLiteral("SELECT TOTAL_NF FROM VENDAS WHERE CODIGO=%1")), 24.59);
                          EXPECT_DOUBLE_EQ(t.Soma(QStringLiteral(
                                               "SELECT SUM(VLR_CREDITO) - SUM(VLR_DEBITO) FROM CTRL_CAIXA "
                                               "WHERE IDVENDA=%1")),
                                           24.59);
                      }},
        // The NFC-e row restored on a non-fiscal terminal and on a SAT
        // terminal: F3 and F5 say which document it holds and what must be set
        // up, nothing written; back on the NFC-e terminal the mode change is
        // refused while the row is open; then F5 settles it.
        CasoDocumento{"NFCeRestauradaEmOutroModo",
                      [](DocumentoDaVenda& t) {
                          t.Iniciar();
                          t.VendaSemResposta();
                          const QString antes = t.Colunas();
                          for (const char* modo : {"PDVTIPOFISCAL='NAOFISCAL'", "SATNFCE='SAT'"}) {
                              SCOPED_TRACE(modo);
                              t.Reabrir(std::string("UPDATE CONFIGURACAO SET PDVTIPOFISCAL='FISCAL', "
                                                    "SATNFCE='NFCE';UPDATE CONFIGURACAO SET ") +
                                        modo + ";");
                              const std::string f3 = t.Restaurar();
                              EXPECT_TRUE(Contem(f3, "Esta venda tem a NFC-e 1 (chave ")) << f3;
                              EXPECT_TRUE(Contem(f3, "não está configurado para a NFC-e")) << f3;
                              EXPECT_TRUE(t.Janela().Venda().VendaIniciada());
                              EXPECT_FALSE(t.Finalizar());
                              EXPECT_TRUE(Contem(t.Mensagens(), "não está configurado para a NFC-e"))
                                  << t.Mensagens();
                              EXPECT_EQ(t.Colunas(), antes);
                          }
                          EXPECT_EQ(t.Sequencia(), 1);

                          t.Reabrir("UPDATE CONFIGURACAO SET PDVTIPOFISCAL='FISCAL', SATNFCE='NFCE';");
                          {
                              TFrmConfigurar configurar(t.Janela().Contexto(), {}, &t.Janela());
                              configurar.show();
                              configurar.Logica().Definir(QStringLiteral("SATNFCE"), QStringLiteral("SAT"));
                              t.Perguntas().clear();
                              configurar.GravarESair();
                              const std::string m = janelateste::Juntar(t.Perguntas());
                              EXPECT_TRUE(Contem(m, "O modo fiscal não pode ser alterado")) << m;
                              EXPECT_TRUE(Contem(m, ("- venda " + std::to_string(t.Codigo()) +
                                                     ", operador(a) 1: a NFC-e 1 (chave ")
                                                        .c_str()))
                                  << m;
                              EXPECT_TRUE(configurar.isVisible());
                          }
                          QSqlQuery q(t.Janela().Contexto().ConexaoTerminal());
                          q.exec(QStringLiteral("SELECT SATNFCE FROM CONFIGURACAO"));
                          EXPECT_TRUE(q.next());
                          EXPECT_EQ(q.value(0).toString(), QStringLiteral("NFCE")) << "nothing saved";

                          t.Restaurar();
                          t.Liberar(1);
                          EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
                          EXPECT_EQ(t.Linha().status, QStringLiteral("S"));
                      }},
        // Paid and sent on 05/03 and the checkout started again on 06/03, the request held
        // meanwhile and that session closed: in a new session F3 restores the sale and F5
        // concludes it on its document, in the session and the day whose drawer took its payment.
        // The new session and its day count nothing of it.
        CasoDocumento{"PagaAntesDoCorteContaNaSessaoENoDiaDoPagamento",
                      [](DocumentoDaVenda& t) {
                          t.Iniciar();
                          t.VendaSemResposta();
                          const QDate dia = t.Relogio().date();
                          const int sessao = t.Janela().Contexto().Movimento().ID;
                          ASSERT_GT(sessao, 0);
                          t.SqlPrincipal(QStringLiteral("UPDATE MOVIMENTO SET STATUS='FECHADO'"));
                          t.Relogio() = t.Relogio().addDays(1);
                          t.Ambiente().runSql(pdvtest::Database::Main,
                                              "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                              "VALUES (1, 1, '2024-03-06 08:00:00', 'ABERTO');");
                          t.Reabrir();
                          ASSERT_GT(t.Janela().Contexto().Movimento().ID, sessao);
                          t.Restaurar();
                          t.Liberar(1);
                          EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
                          EXPECT_EQ(t.Linha().status, QStringLiteral("S"));
                          EXPECT_EQ(static_cast<int>(t.Soma(
                                        QStringLiteral("SELECT CAIXA_ID FROM VENDAS WHERE CODIGO=%1"))),
                                    sessao);
                          QSqlQuery q = t.Consulta(
                              QStringLiteral("SELECT EMISSAO FROM VENDAS WHERE CODIGO=%1").arg(t.Codigo()));
                          ASSERT_TRUE(q.next());
                          EXPECT_EQ(q.value(0).toDate(), dia);
                          EXPECT_EQ(t.Registradores(1, t.Relogio().date()).at("TOTAL DA GAVETA"), "0,00");
                          EXPECT_EQ(t.Registradores(0, t.Relogio().date()).at("TOTAL DA GAVETA"), "0,00");
                          EXPECT_EQ(t.Registradores(0, dia).at("TOTAL DA GAVETA"), "24,59");
                      }},
        // The row a SAT terminal left (its CF-e recorded, the sale open) on
        // the NFC-e terminal: told, nothing drawn nor sent, the CF-e kept.
        CasoDocumento{
            "CFeNumTerminalNFCe",
            [](DocumentoDaVenda& t) {
                t.Iniciar();
                t.Itens();
                const QString chave = QStringLiteral("35240311222333000181590000000010000011234561");
                t.SqlVenda("UPDATE VENDAS SET TIPONF='SAT', MODELO='59', SERIE='', NOTAFISCAL=12, "
                           "NFE_LOTE=7, NFE_TRANSMITIDO='SIM', NFE_CHAVEACESSO='" +
                           chave.toStdString() + "', NFE_ARQUIVO='C:\\LOJAMESTRE\\SAT\\Venda\\AD" +
                           chave.toStdString() +
                           ".xml', VALORRECEBIDO=50, VALORDINHEIRO=50, TROCO=25.41 WHERE CODIGO=%1");
                t.Reabrir();
                const QString antes = t.Colunas();
                const std::string f3 = t.Restaurar();
                EXPECT_TRUE(
                    Contem(f3, ("Esta venda tem o CF-e 000012 (chave " + chave.toStdString()).c_str()))
                    << f3;
                EXPECT_TRUE(Contem(f3, "não está configurado para o SAT")) << f3;
                EXPECT_FALSE(t.Finalizar());
                EXPECT_TRUE(Contem(t.Mensagens(), "não está configurado para o SAT")) << t.Mensagens();
                EXPECT_EQ(t.Colunas(), antes);
                EXPECT_EQ(t.Linha().chave, chave);
                EXPECT_EQ(t.Sequencia(), 0) << "no NFC-e number drawn";
            }},
        // Held at 31/03 23:59, made again at 01/04 00:01 with the terminal in
        // contingency: the same key (March, normal emission), one
        // authorisation, number 1 recorded.
        CasoDocumento{"RefeitaNaViradaDoMesEEmContingencia",
                      [](DocumentoDaVenda& t) {
                          t.Relogio() = QDateTime(QDate(2024, 3, 31), QTime(23, 59));
                          t.Iniciar();
                          t.VendaSemResposta();
                          const QString chave = t.Linha().chave;
                          ASSERT_EQ(chave.mid(2, 4), QStringLiteral("2403"));
                          t.Relogio() = QDateTime(QDate(2024, 4, 1), QTime(0, 1));
                          t.Tecla(Qt::Key_X, Qt::ControlModifier);
                          t.Janela().Contexto().FContigencia = true;
                          EXPECT_FALSE(t.Finalizar());
                          EXPECT_NE(t.Mensagens().find(kSemResposta), std::string::npos) << t.Mensagens();
                          EXPECT_EQ(t.Linha().chave, chave) << "made again under the same key";
                          t.Liberar(1);
                          EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
                          const TLinhaNFCe l = t.Linha();
                          EXPECT_EQ(l.chave, chave);
                          EXPECT_EQ(l.chave.at(34), QLatin1Char('1'));
                          EXPECT_EQ(l.numero, 1);
                          EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
                          EXPECT_EQ(t.Chaves("autorizadas"), std::set<QString>{chave});
                      }},
        // A row left holding a number whose document an older checkout would
        // make again (the file's name gone from it) after its first version,
        // under another month's key, was authorised: the new key's 539 names
        // the first, a version of this sale, which is recorded.
        CasoDocumento{"Duplicidade539DeUmaVersaoDaVenda",
                      [](DocumentoDaVenda& t) {
                          t.Relogio() = QDateTime(QDate(2024, 3, 31), QTime(23, 59));
                          t.Iniciar();
                          t.VendaSemResposta();
                          const QString primeira = t.Linha().chave;
                          t.Liberar(1);
                          t.SqlVenda("UPDATE VENDAS SET NFE_ARQUIVO=NULL WHERE CODIGO=%1");
                          t.Relogio() = QDateTime(QDate(2024, 4, 1), QTime(0, 1));
                          EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
                          const TLinhaNFCe l = t.Linha();
                          EXPECT_EQ(l.chave, primeira);
                          EXPECT_EQ(l.numero, 1);
                          EXPECT_EQ(l.status, QStringLiteral("S"));
                          EXPECT_EQ(t.Chaves("autorizadas"), std::set<QString>{primeira});
                          // The recorded file is the authorised version's nfeProc.
                          const std::string xml =
                              fiscalteste::LerArquivo(platform::MapWindowsPath(l.arquivo.toStdString()));
                          EXPECT_TRUE(Contem(xml, ("<chNFe>" + primeira.toStdString()).c_str())) << xml;
                      }},
        // Two checkouts of the terminal finish the same row: the second reads
        // it, and while it asks the authority the first records and concludes
        // it; the second's record is refused with a message, nothing written.
        CasoDocumento{"DoisProcessosFinalizamAMesmaVenda",
                      [](DocumentoDaVenda& t) {
                          t.Iniciar();
                          t.VendaSemResposta();
                          t.Liberar(1);
                          fiscalteste::TelaGravada telaOutra;
                          std::unique_ptr<TFrmPrincipal> outra = t.OutraJanela(telaOutra.Tela());
                          t.Perguntas().clear();
                          QTest::keyClick(outra.get(), Qt::Key_F3);
                          ASSERT_TRUE(outra->Venda().VendaIniciada());
                          ASSERT_EQ(outra->CodigoVendaAtual(), t.Codigo());
                          bool primeiraConcluiu = false;
                          telaOutra.statusAguardado = QStringLiteral("Consultando NFe...");
                          telaOutra.aoMostrarStatus = [&] { primeiraConcluiu = t.Finalizar(); };
                          t.Perguntas().clear();
                          QTest::keyClick(outra.get(), Qt::Key_F5);
                          EXPECT_TRUE(primeiraConcluiu);
                          const std::string m = janelateste::Juntar(t.Perguntas());
                          EXPECT_TRUE(Contem(m, "foi alterada por outro processo")) << m;
                          EXPECT_TRUE(Contem(m, "nada foi gravado")) << m;
                          // The sale, concluded by the first, leaves the second's screen.
                          EXPECT_FALSE(outra->Venda().VendaIniciada());
                          EXPECT_EQ(t.Linha().status, QStringLiteral("S"));
                          EXPECT_DOUBLE_EQ(
                              t.Soma(QStringLiteral("SELECT COUNT(*) FROM CTRL_CAIXA WHERE IDVENDA=%1")), 2);
                          EXPECT_EQ(t.Chaves("autorizadas").size(), 1u);
                      }},
        // The key found cancelled elsewhere: recorded as cancelled in the
        // ledger with a message, never "no answer"; the sale stays open, freed
        // of it, and F6 discards it.
        CasoDocumento{"ConsultaCancelada101",
                      [](DocumentoDaVenda& t) {
                          t.Iniciar();
                          t.VendaSemResposta();
                          t.Controle(std::string(R"({"NfeAutorizacao": {"falha": "reter"}, )") +
                                     R"("NfeConsultaProtocolo": {"cStat": 101, "xMotivo": )" +
                                     R"("Cancelamento de NF-e homologado"}})");
                          const QString chave = t.Linha().chave;
                          EXPECT_FALSE(t.Finalizar());
                          EXPECT_TRUE(Contem(t.Mensagens(),
                                             "consta como cancelada na SEFAZ: 101 - Cancelamento "
                                             "de NF-e homologado"))
                              << t.Mensagens();
                          EXPECT_FALSE(Contem(t.Mensagens(), "não respondeu"));
                          EXPECT_EQ(t.Linha().chave, QString());
                          EXPECT_EQ(t.Linha().status, QStringLiteral("ABERTO"));
                          const std::optional<TPendenciaNFCe> p =
                              TPendenciasNFCe(t.Janela().Contexto()).PorChave(chave);
                          ASSERT_TRUE(p);
                          EXPECT_EQ(p->Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoJaCancelada));
                          // Discarded (F6): nothing of it is left open.
                          t.Tecla(Qt::Key_F6);
                          EXPECT_FALSE(t.Janela().Venda().VendaIniciada()) << t.Mensagens();
                          EXPECT_EQ(t.Linha().status, QString());
                      }},
        // A status the code does not expect: "cStat - xMotivo" shown and
        // kept; once the authority has the document, F5 records it.
        CasoDocumento{"ConsultaComStatus999",
                      [](DocumentoDaVenda& t) {
                          t.Iniciar();
                          t.VendaSemResposta();
                          t.Controle(std::string(R"({"NfeAutorizacao": {"falha": "reter"}, )") +
                                     R"("NfeConsultaProtocolo": {"cStat": 999, "xMotivo": )" +
                                     R"("Rejeição: Erro não catalogado"}})");
                          EXPECT_FALSE(t.Finalizar());
                          EXPECT_TRUE(Contem(t.Mensagens(), "999 - Rejeição: Erro não catalogado"))
                              << t.Mensagens();
                          EXPECT_FALSE(Contem(t.Mensagens(), "não respondeu"));
                          EXPECT_EQ(t.Linha().situacao,
                                    QStringLiteral("999 - Rejeição: Erro não catalogado"));
                          t.Liberar(1);
                          EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
                          EXPECT_EQ(t.Linha().transmitido, QStringLiteral("SIM"));
                      }},
        // Operator 1's sale left unsettled; operator 2 on the same terminal
        // is told at F3 and sees it in "Notas Emitidas"; back as operator 1
        // it is finished.
        CasoDocumento{
            "PendenteDeOutroOperador",
            [](DocumentoDaVenda& t) {
                t.Iniciar();
                t.VendaSemResposta();
                const int venda = t.Codigo();
                t.Tecla(Qt::Key_F6, Qt::ControlModifier);
                ASSERT_FALSE(t.Janela().Venda().VendaIniciada());
                t.Ambiente().runSql(pdvtest::Database::Main,
                                    "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                    "VALUES (1, 2, '2024-03-05 09:00:00', 'ABERTO');");
                t.Reabrir();
                ASSERT_EQ(t.Janela().Contexto().Configuracao.Operador, 2);
                const std::string f3 = t.Restaurar();
                EXPECT_TRUE(Contem(f3, "Há venda de outro(a) operador(a) neste terminal")) << f3;
                EXPECT_TRUE(Contem(
                    f3, ("- venda " + std::to_string(venda) + ", operador(a) 1: a NFC-e 1 (chave ").c_str()))
                    << f3;
                EXPECT_NE(t.Janela().CodigoVendaAtual(), venda) << "another operator's sale is not restored";
                t.Tecla(Qt::Key_F6, Qt::ControlModifier);
                {
                    TFrmManutencaoNFe emitidas(t.Janela().Contexto(), &t.Janela());
                    emitidas.show();
                    EXPECT_TRUE(emitidas.SelecionarVenda(venda)) << "listed for operator 2";
                }
                t.Ambiente().runSql(pdvtest::Database::Main,
                                    "INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) "
                                    "VALUES (1, 1, '2024-03-05 10:00:00', 'ABERTO');");
                t.Reabrir();
                t.Restaurar();
                ASSERT_EQ(t.Janela().CodigoVendaAtual(), venda);
                t.Liberar(1);
                EXPECT_TRUE(t.Finalizar()) << t.Mensagens();
            }}),
    janelanfce::NomeDoCaso<DocumentoDaVenda>);

} // namespace
