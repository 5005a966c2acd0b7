// The NFC-e of a sale through the real main window, offscreen, on the demo
// NFC-e terminal with the program's fiscal routines: the stand-in authority
// (started by its script, with its certificate and CSC in the terminal's row),
// the receipt printer emulator (escpos-emu) on the terminal's port. F3, three
// items, F5 with cash; then the row, the authority's store and the receipt.
//
// The fault cases each break one step (an item, the authority, the printer),
// press F5, mend it when the case says so and press F5 again; every case ends
// with the checks the fault harness makes: each sale concluded once or open
// without an authorised key, each authorised key held by one concluded row,
// no number or key twice, and the sequence at the highest number held.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ContextoPrincipal.h"
#include "EscPosEmulador.h"
#include "FItemDialogos.h"
#include "FPagamento.h"
#include "FPrincipal.h"
#include "IntegradorNaRaiz.h"
#include "JanelaNFCeTeste.h"
#include "MontagemFiscalTeste.h"
#include "PathMap.h"
#include "ProcessoFilho.h"
#include "RespondedorVenda.h"
#include "SefazStandin.h"
#include "ServicosFiscais.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoIntegrador.h"
#include "ZURoIntegradorCheckout.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoPosPrinter.h"
#include "fisNotasFiscais.h"

namespace
{

using fiscalteste::Variavel;

using janelanfce::TLinhaNFCe;

class NFCeEmissaoTest : public janelanfce::TesteJanelaNFCe
{
};

TEST_F(NFCeEmissaoTest, VendaAutorizadaGravadaEImpressa)
{
    Iniciar();
    Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    EXPECT_EQ(Mensagens(), "");

    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.status, QStringLiteral("S"));
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(l.validado, QStringLiteral("SIM"));
    EXPECT_EQ(l.numero, 1);
    EXPECT_EQ(Sequencia(), 1);
    EXPECT_EQ(Chaves("autorizadas"), std::set<QString>{l.chave});
    EXPECT_EQ(l.situacao, QStringLiteral("Autorizado o uso da NF-e"));
    EXPECT_FALSE(l.recibo.isEmpty());
    ASSERT_TRUE(l.arquivo.startsWith(QStringLiteral("C:\\LOJAMESTRE\\"))) << l.arquivo.toStdString();

    const std::string arquivo = platform::MapWindowsPath(l.arquivo.toStdString());
    const std::string xml = fiscalteste::LerArquivo(arquivo);
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<nProt>" + l.recibo.toStdString() + "</nProt>"), std::string::npos);
    EXPECT_NE(xml.find("<CPF>11144477735</CPF>"), std::string::npos);
    EXPECT_EQ(standin::Xmllint(arquivo, "procNFe_v4.00.xsd"), "");
    EXPECT_EQ(sefaz_.Xmlsec(arquivo), "");

    const std::string transcricao = Transcricao();
    for (const char* trecho : {"ARROZ TIPO 1 5KG", "[QRCODE", "[CORTE TOTAL]"})
        EXPECT_NE(transcricao.find(trecho), std::string::npos) << trecho << "\n" << transcricao;
    Conferir();
}

// A fresh terminal's schema folder is empty: the start-up fills it from the
// schema package installed beside the program, and the first sale issues.
TEST_F(NFCeEmissaoTest, PastaDeSchemasVaziaPreenchidaNoInicio)
{
    copiarSchemas_ = false;
    Iniciar();
    EXPECT_EQ(mensagensInicio_, "");
    const QString pasta = PastaSchemasNFCe();
    EXPECT_TRUE(TemSchemaNFe(pasta));
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files).size(),
              QDir(QStringLiteral(PDV_SOURCE_DIR "/schemas/nfe-4.00")).entryList(QDir::Files).size());
    Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(Chaves("autorizadas"), std::set<QString>{l.chave});
    Conferir();
}

// Without the schemas and without a package to fill them from, the start-up
// says so and every sale stops with the same message before a number is
// drawn; once the folder holds them the same sale issues.
TEST_F(NFCeEmissaoTest, SemSchemasAVendaParaAntesDoNumero)
{
    copiarSchemas_ = false;
    pastaSchemasPrograma_ = saida_.filePath(QStringLiteral("sem-schemas"));
    Iniciar();
    EXPECT_NE(mensagensInicio_.find("nfe_v4.00.xsd"), std::string::npos) << mensagensInicio_;
    Itens();
    EXPECT_FALSE(Finalizar());
    const std::string mensagens = Mensagens();
    const std::string problema = mensagensInicio_.substr(mensagensInicio_.find(": ") + 2);
    EXPECT_NE(mensagens.find(problema.substr(0, problema.find('\n'))), std::string::npos) << mensagens;
    EXPECT_EQ(Sequencia(), 0) << "no number drawn";
    EXPECT_EQ(Linha().numero, 0);
    EXPECT_EQ(sefaz_.Contagem("pedidos"), 0) << "nothing sent";

    fiscalteste::CopiarSchemas();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    EXPECT_EQ(Linha().numero, 1);
    EXPECT_EQ(Linha().transmitido, QStringLiteral("SIM"));
    Conferir();
}

TEST_F(NFCeEmissaoTest, ContingenciaGravadaEmDuasVias)
{
    Iniciar({}, true);
    Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    EXPECT_EQ(Mensagens(), "") << "no \"0 - \" message";
    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.transmitido, QStringLiteral("OFFLINE"));
    ASSERT_EQ(l.chave.size(), 44);
    EXPECT_EQ(l.chave.at(34), QLatin1Char('9'));
    EXPECT_EQ(l.situacao, QStringLiteral("ERRO NO WEBSERVICE DA SEFAZ"));
    EXPECT_EQ(l.validado, QStringLiteral("SIM")) << "signed after its schema validation";
    EXPECT_EQ(sefaz_.Contagem("pedidos"), 0) << "nothing sent";
    const std::string transcricao = Transcricao(2);
    size_t vias = 0;
    for (size_t p = transcricao.find("[QRCODE"); p != std::string::npos;
         p = transcricao.find("[QRCODE", p + 1))
        ++vias;
    EXPECT_EQ(vias, 2u) << transcricao;
    Conferir();
}

TEST_F(NFCeEmissaoTest, NumeroJaTomadoPorOutraChaveRecusadoPelaAutoridade)
{
    Iniciar();
    Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    const QString primeira = Linha().chave;
    // The terminal's sequence goes back (a database restored from a copy): the
    // next sale draws number 1 again, under another key.
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET NFCE_SEQUENCIA = 0;");
    Itens();
    EXPECT_FALSE(Finalizar());
    EXPECT_NE(Mensagens().find("539 - "), std::string::npos) << Mensagens();
    TLinhaNFCe l = Linha();
    EXPECT_EQ(l.chave, QString()) << "the refused key left the row";
    EXPECT_EQ(l.numero, 0);
    EXPECT_TRUE(Finalizar()) << Mensagens();
    l = Linha();
    EXPECT_EQ(l.numero, 2);
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(Chaves("autorizadas"), (std::set<QString>{primeira, l.chave}));
    Conferir();
}

// A request held past the wait and a version made again after the query found
// nothing: the authority then authorises the held version and answers 204 to
// the others. The query's protocol belongs to the earlier version, which F5
// records; the sale concludes with the one authorised key.
TEST_F(NFCeEmissaoTest, VersaoRetidaAutorizadaDepoisDeRefeita)
{
    Iniciar();
    Itens();
    sefaz_.Controle(R"({"NfeAutorizacao": {"falha": "reter"}})");
    EXPECT_FALSE(Finalizar());
    EXPECT_NE(Mensagens().find("A SEFAZ não respondeu sobre a NFC-e 1"), std::string::npos) << Mensagens();
    // Another NCM: the version made again at the next F5 is another document.
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE VENDAS_ITENS SET NCM = '10063011' WHERE CODIGO = %1").arg(codigo_)));
    EXPECT_FALSE(Finalizar());
    sefaz_.Controle("{}");
    EsperarAutorizadas(1);
    ASSERT_EQ(Chaves("autorizadas").size(), 1u);
    EXPECT_TRUE(Finalizar()) << Mensagens();
    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(l.numero, 1);
    EXPECT_EQ(Chaves("autorizadas"), std::set<QString>{l.chave});
    // The recorded nfeProc is the authorised version's.
    const std::string xml = fiscalteste::LerArquivo(platform::MapWindowsPath(l.arquivo.toStdString()));
    const std::string autorizada = ProcAutorizada(l.chave);
    const auto digest = [](const std::string& texto) {
        const size_t i = texto.find("<DigestValue>");
        return i == std::string::npos ? std::string() : texto.substr(i, texto.find("</DigestValue>", i) - i);
    };
    EXPECT_FALSE(digest(xml).empty());
    EXPECT_EQ(digest(xml), digest(autorizada));
    Conferir();
}

// The harness's worker sells one sale on this terminal and is killed once
// the authority authorised its document and before anything of the answer
// was recorded ("nfce.resposta"). The checkout started again restores the
// sale (F3) and finishes it (F5): the key is queried and its authorisation
// recorded, one authorisation in all, the sale concluded once.
TEST_F(NFCeEmissaoTest, MortoEmNfceRespostaReiniciadoEConcluido)
{
    Iniciar();
    const std::string saida = env_->root() + "/worker.out";
    const pid_t filho =
        pdvtest::TrabalhadorDoHarness(PDV_BINARY_DIR "/bin/pdv-harness", env_->root(), "nfce.resposta", "nfce",
                                      emulador_->Porta() + ";" + emulador_->Porta(), saida);
    ASSERT_TRUE(pdvtest::MortoPorSIGKILL(filho)) << fiscalteste::LerArquivo(saida);
    codigo_ = UltimaVenda();
    const TLinhaNFCe antes = Linha();
    EXPECT_EQ(antes.status, QStringLiteral("ABERTO"));
    EXPECT_EQ(antes.transmitido, QStringLiteral("OFFLINE"));
    EXPECT_FALSE(antes.arquivo.isEmpty());
    ASSERT_EQ(Chaves("autorizadas"), std::set<QString>{antes.chave}) << "authorised before the kill";

    Reabrir();
    Restaurar();
    ASSERT_EQ(janela_->CodigoVendaAtual(), codigo_);
    EXPECT_TRUE(Finalizar()) << Mensagens();
    EXPECT_EQ(Mensagens(), "");
    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.status, QStringLiteral("S"));
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(l.chave, antes.chave);
    EXPECT_FALSE(l.recibo.isEmpty());
    EXPECT_EQ(Chaves("autorizadas"), std::set<QString>{antes.chave});
    // The DANFCe printed from the restored sale's file carries the tax summary by level, from
    // its items, as one printed at once (not the document's total alone).
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    q.prepare(QStringLiteral("SELECT SUM(IN_VL_FEDERAL), SUM(IN_VL_ESTADUAL) FROM VENDAS_ITENS "
                             "WHERE CODIGO=? AND COALESCE(STATUS, '')<>'C'"));
    q.addBindValue(codigo_);
    ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
    auto reais = [](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); };
    const double federal = q.value(0).toDouble(), estadual = q.value(1).toDouble();
    ASSERT_GT(federal + estadual, 0.0);
    const std::string transcricao = Transcricao();
    EXPECT_NE(transcricao.find("Tributos Incidentes Lei Federal 12.741/12 - Total R$ " +
                               reais(federal + estadual).toStdString()),
              std::string::npos)
        << transcricao;
    EXPECT_NE(transcricao.find(QStringLiteral("Federal R$ %1 Estadual R$ %2 Municipal R$ 0,00")
                                   .arg(reais(federal), reais(estadual))
                                   .toStdString()),
              std::string::npos)
        << transcricao;
    EXPECT_EQ(transcricao.find("Tributos Totais Incidentes"), std::string::npos);
    Conferir();
}

// In the state of CE an authorised NFC-e's fiscal answer goes to the MF-e
// integrator (its stand-in started by its script, stopped by its PID); when it
// answers "erro", the failure is shown and logged, and the sale, recorded,
// concludes.
TEST_F(NFCeEmissaoTest, CearaComOIntegradorRespondendoErro)
{
    Iniciar({}, false, "UPDATE CONFIGURACAO SET UF='CE', IDUF=23, IDCIDADE=2304400;");
    const integradorteste::TIntegradorNaRaiz integrador(env_->root(), "erro Falha simulada do Integrador\n");
    ASSERT_TRUE(integrador.Iniciado());
    TZURoIntegrador& mfe =
        dynamic_cast<TZURoIntegradorCheckout&>(*janela_->Contexto().FZURoIntegradorCeara).Componente();
    mfe.SetPastaInput(integrador.In());
    mfe.SetPastaOutput(integrador.Out());

    Itens();
    EXPECT_TRUE(Finalizar()) << Mensagens();
    EXPECT_NE(Mensagens().find("Falha ao enviar a resposta fiscal ao Integrador"), std::string::npos)
        << Mensagens();
    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.status, QStringLiteral("S"));
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(l.chave.left(2), QStringLiteral("23"));
    EXPECT_TRUE(janela_->mLog->toPlainText().contains(QStringLiteral("Resposta fiscal da NFC-e não enviada")))
        << janela_->mLog->toPlainText().toStdString();
    Conferir();
}

class NFCeFalhaTest;

// One fault, F5, the mending (when any), F5 again.
struct CasoFalha {
    const char* nome;
    std::vector<std::string> impressora; // escpos-emu options
    bool contingencia;
    std::function<void(NFCeFalhaTest&)> quebrar;
    bool concluiPrimeiro;
    const char* mensagem;                          // part of the first F5's messages ("" for none)
    std::function<void(NFCeFalhaTest&)> consertar; // none: no second F5
    int autorizadas;                               // keys the stand-in authorised or denied at the end
    int numero;                                    // the sale's number at the end
    std::function<void(NFCeFalhaTest&)> conferir;  // what else the case checks at the end
};

class NFCeFalhaTest : public NFCeEmissaoTest, public ::testing::WithParamInterface<CasoFalha>
{
  public:
    using NFCeEmissaoTest::Transcricao;
    // The local folder of the row's document file.
    QString PastaDoArquivo()
    {
        return QFileInfo(QString::fromStdString(platform::MapWindowsPath(Linha().arquivo.toStdString())))
            .absolutePath();
    }
};

TEST_P(NFCeFalhaTest, TerminaComAVendaInteira)
{
    const CasoFalha& caso = GetParam();
    Iniciar(caso.impressora, caso.contingencia);
    Itens();
    if (caso.quebrar)
        caso.quebrar(*this);
    EXPECT_EQ(Finalizar(), caso.concluiPrimeiro) << Mensagens();
    EXPECT_NE(Mensagens().find(caso.mensagem), std::string::npos) << Mensagens();
    if (caso.consertar) {
        caso.consertar(*this);
        EXPECT_TRUE(Finalizar()) << Mensagens();
    }
    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.status, QStringLiteral("S"));
    EXPECT_EQ(l.numero, caso.numero);
    EXPECT_EQ(static_cast<int>(Chaves("autorizadas").size() + Chaves("denegadas").size()), caso.autorizadas);
    if (caso.conferir)
        caso.conferir(*this);
    Conferir();
}

const char* const kSemResposta = "A SEFAZ não respondeu sobre a NFC-e 1";

INSTANTIATE_TEST_SUITE_P(
    Casos, NFCeFalhaTest,
    ::testing::Values(
        CasoFalha{
            "CodigoTributarioDesconhecido",
            {},
            false,
            [](NFCeFalhaTest& t) { t.ProdutoSql("UPDATE CAD_PRODUTOS SET IDCSTPIS = 47 WHERE CODIGO = 1;"); },
            false,
            "PIS \"47\" desconhecida",
            [](NFCeFalhaTest& t) {
                EXPECT_EQ(t.Sequencia(), 0) << "nothing drawn";
                t.ProdutoSql("UPDATE CAD_PRODUTOS SET IDCSTPIS = 1 WHERE CODIGO = 1;");
            },
            1,
            1},
        CasoFalha{
            "NCMRecusadoPeloSchema",
            {},
            false,
            [](NFCeFalhaTest& t) { t.SqlVenda("UPDATE VENDAS_ITENS SET NCM = '1234' WHERE CODIGO = %1"); },
            false,
            "",
            [](NFCeFalhaTest& t) {
                t.SqlVenda("UPDATE VENDAS_ITENS SET NCM = '10063021' WHERE CODIGO = %1");
            },
            1,
            1},
        CasoFalha{"AutoridadeParadaEReiniciada",
                  {},
                  false,
                  [](NFCeFalhaTest& t) { t.Parar(); },
                  false,
                  kSemResposta,
                  [](NFCeFalhaTest& t) { t.Reiniciar(); },
                  1,
                  1},
        CasoFalha{"RespostaPerdida",
                  {},
                  false,
                  [](NFCeFalhaTest& t) { t.Controle(R"({"NfeAutorizacao": {"falha": "fechar"}})"); },
                  true,
                  "",
                  nullptr,
                  1,
                  1},
        CasoFalha{
            "RespostaAlemDaEspera",
            {},
            false,
            [](NFCeFalhaTest& t) { t.Controle(R"({"NfeAutorizacao": {"falha": "demora", "segundos": 4}})"); },
            true,
            "",
            nullptr,
            1,
            1},
        CasoFalha{"PedidoRetidoConsultadoEReenviado",
                  {},
                  false,
                  [](NFCeFalhaTest& t) { t.Controle(R"({"NfeAutorizacao": {"falha": "reter"}})"); },
                  false,
                  kSemResposta,
                  [](NFCeFalhaTest& t) {
                      t.Controle("{}");
                      t.EsperarAutorizadas(1);
                  },
                  1,
                  1},
        // Refused for its own data and nothing held under its key: the number goes to the
        // ledger and the sale, freed, is issued under the next one.
        CasoFalha{"Rejeicao778",
                  {},
                  false,
                  [](NFCeFalhaTest& t) { t.Controle(R"({"NfeAutorizacao": {"protocolo": 778}})"); },
                  false,
                  "778 - Rejeição: Informado NCM inexistente",
                  [](NFCeFalhaTest& t) { t.Controle("{}"); },
                  1,
                  2},
        CasoFalha{"Duplicidade204",
                  {},
                  false,
                  [](NFCeFalhaTest& t) {
                      t.Controle(R"({"NfeAutorizacao": {"falha": "fechar"}, )"
                                 R"("NfeConsultaProtocolo": {"cStat": 217}})");
                  },
                  false,
                  kSemResposta,
                  [](NFCeFalhaTest& t) { t.Controle("{}"); },
                  1,
                  1},
        CasoFalha{"Duplicidade539",
                  {},
                  false,
                  [](NFCeFalhaTest& t) { t.Controle(R"({"NfeAutorizacao": {"cStat": 539}})"); },
                  false,
                  "539 - ",
                  [](NFCeFalhaTest& t) { t.Controle("{}"); },
                  1,
                  2},
        CasoFalha{"ImpressoraSemPapel",
                  {"--estado", "sem-papel"},
                  false,
                  nullptr,
                  true,
                  "Notas Emitidas",
                  nullptr,
                  1,
                  1},
        CasoFalha{"Denegada302",
                  {},
                  false,
                  [](NFCeFalhaTest& t) { t.Controle(R"({"NfeAutorizacao": {"protocolo": 302}})"); },
                  true,
                  "302 - Uso Denegado",
                  nullptr,
                  1,
                  1,
                  [](NFCeFalhaTest& t) {
                      // No receipt is cut for a denied document: the transcript as it stands,
                      // without waiting for a cut that never comes.
                      const std::string transcricao = t.Transcricao(0);
                      EXPECT_EQ(transcricao.find("[QRCODE"), std::string::npos) << transcricao;
                  }},
        // The folder of the document's file replaced by a file once the
        // document went out: the answer cannot be saved, which is said with
        // the place; mended, F5 asks the authority and records it.
        CasoFalha{"PastaDaNFCeInacessivelDepoisDoEnvio",
                  {},
                  false,
                  [](NFCeFalhaTest& t) {
                      t.AoEnviar([&t] {
                          const QString pasta = t.PastaDoArquivo();
                          ASSERT_TRUE(QDir().rename(pasta, pasta + QStringLiteral(".guardada")));
                          QFile arquivo(pasta);
                          ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
                      });
                  },
                  false,
                  "não pôde ser gravado em",
                  [](NFCeFalhaTest& t) {
                      const QString pasta = t.PastaDoArquivo();
                      EXPECT_TRUE(t.Mensagens().find(pasta.toStdString()) != std::string::npos) << t.Mensagens();
                      ASSERT_TRUE(QFile::remove(pasta));
                      ASSERT_TRUE(QDir().rename(pasta + QStringLiteral(".guardada"), pasta));
                  },
                  1,
                  1},
        // The database refuses the record of the answer (a trigger): the
        // sale stays open with the reason; once it accepts, F5 records it.
        CasoFalha{"BancoRecusaORegistro",
                  {},
                  false,
                  [](NFCeFalhaTest& t) {
                      t.SqlPrincipal(QStringLiteral("CREATE EXCEPTION E_REGISTRO 'registro recusado'"));
                      t.SqlPrincipal(QStringLiteral("CREATE TRIGGER T_REGISTRO FOR VENDAS BEFORE UPDATE AS "
                                                    "BEGIN IF (NEW.NFE_TRANSMITIDO = 'SIM') THEN "
                                                    "EXCEPTION E_REGISTRO; END"));
                  },
                  false,
                  "não pôde ser gravada no banco de dados",
                  [](NFCeFalhaTest& t) {
                      EXPECT_EQ(t.Chaves("autorizadas").size(), 1u);
                      t.SqlPrincipal(QStringLiteral("DROP TRIGGER T_REGISTRO"));
                  },
                  1,
                  1},
        CasoFalha{"ContingenciaSemPapel",
                  {"--estado", "sem-papel"},
                  true,
                  nullptr,
                  true,
                  "Notas Emitidas",
                  nullptr,
                  0,
                  1}),
    [](const ::testing::TestParamInfo<CasoFalha>& info) { return std::string(info.param.nome); });

} // namespace

// CTRL+X issues the very next NFC-e in contingency, CTRL+N the one after on-line again, with no
// restart in between; the choice is stored for the next start.
TEST_F(NFCeEmissaoTest, TeclasDeContingenciaValemParaAProximaNota)
{
    Iniciar();
    Tecla(Qt::Key_X, Qt::ControlModifier);
    QSqlQuery forma(janela_->Contexto().ConexaoTerminal());
    ASSERT_TRUE(forma.exec(QStringLiteral("SELECT NFE_FORMAEMISSAO FROM CONFIGURACAO")) && forma.next());
    EXPECT_EQ(forma.value(0).toString().trimmed(), QStringLiteral("2"));
    forma.clear();
    Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    TLinhaNFCe l = Linha();
    EXPECT_EQ(l.transmitido, QStringLiteral("OFFLINE"));
    ASSERT_EQ(l.chave.size(), 44);
    EXPECT_EQ(l.chave.at(34), QLatin1Char('9'));
    EXPECT_EQ(sefaz_.Contagem("pedidos"), 0) << "nothing sent";

    Tecla(Qt::Key_N, Qt::ControlModifier);
    Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    l = Linha();
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(l.chave.at(34), QLatin1Char('1'));
    EXPECT_EQ(l.numero, 2);
    EXPECT_EQ(Chaves("autorizadas"), std::set<QString>{l.chave});
}

namespace
{

// The printer's transcript cut into its receipts (each up to its full cut), with the blank
// lines between receipts and the drawer's pulse left out.
std::vector<std::string> Recibos(const std::string& transcricao)
{
    std::vector<std::string> recibos;
    std::string atual;
    size_t inicio = 0;
    while (inicio < transcricao.size()) {
        size_t fim = transcricao.find('\n', inicio);
        if (fim == std::string::npos)
            fim = transcricao.size();
        const std::string linha = transcricao.substr(inicio, fim - inicio);
        inicio = fim + 1;
        if ((atual.empty() && linha.find_first_not_of(' ') == std::string::npos) ||
            linha.rfind("[GAVETA", 0) == 0)
            continue;
        atual += linha + "\n";
        if (linha.find("[CORTE TOTAL]") != std::string::npos)
            recibos.push_back(std::exchange(atual, {}));
    }
    return recibos;
}

struct CasoDANFCe {
    const char* nome;
    bool contingencia;
};

class DANFCeTest : public NFCeEmissaoTest, public ::testing::WithParamInterface<CasoDANFCe>
{
};

// The DANFCe of a sale finished at once is printed from its document as written (the nfeProc
// once authorised, the signed document in contingency): the same, text for text, as the one
// printed from that file, the homologation notice in the first item's place and the address
// as the file holds it.
TEST_P(DANFCeTest, ImpressoDoDocumentoComoGravado)
{
    Iniciar({}, GetParam().contingencia);
    Itens();
    ASSERT_TRUE(Finalizar()) << Mensagens();
    const size_t vias = GetParam().contingencia ? 2 : 1;
    const std::vector<std::string> daVenda = Recibos(Transcricao(vias));
    ASSERT_EQ(daVenda.size(), vias) << Transcricao(vias);

    const std::string arquivo = platform::MapWindowsPath(Linha().arquivo.toStdString());
    const std::string xml = fiscalteste::LerArquivo(arquivo);
    EXPECT_EQ(xml.find("<nfeProc") != std::string::npos, !GetParam().contingencia);
    nfe::TNotasFiscais& notas = Componente().NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(arquivo);
    ASSERT_EQ(notas.Count(), 1);
    nfe::TZURoNFeDANFeESCPOS& danfe = *janela_->Contexto().ZURoNFeDANFeESCPOS1;
    danfe.ViaConsumidor = true;
    danfe.ImprimirDANFE(&notas.Items(0).NFe);
    danfe.ViaConsumidor = false;
    danfe.PosPrinter()->Desativar();
    notas.Clear();
    const std::vector<std::string> todos = Recibos(Transcricao(vias + 1));
    ASSERT_EQ(todos.size(), vias + 1);

    EXPECT_EQ(daVenda.front(), todos.back());
    for (const char* trecho : {"NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                               "AÇÚCAR CRISTAL 1KG", "ARROZ TIPO 1 5KG"})
        EXPECT_EQ(daVenda.front().find(trecho) != std::string::npos, xml.find(trecho) != std::string::npos)
            << trecho << "\n"
            << daVenda.front();
    EXPECT_NE(daVenda.front().find("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO"), std::string::npos)
        << daVenda.front();
}

INSTANTIATE_TEST_SUITE_P(Casos, DANFCeTest,
                         ::testing::Values(CasoDANFCe{"Autorizada", false}, CasoDANFCe{"Contingencia", true}),
                         [](const ::testing::TestParamInfo<CasoDANFCe>& info) {
                             return std::string(info.param.nome);
                         });

struct CasoFechamento {
    const char* nome;
    bool contingencia;
    // What the closing check says of the sale's NFC-e (%1 its number, %2 the sale).
    const char* documento;
    // What the stand-in answers the sale's F5 (none: it is stopped, unless in contingency).
    const char* controle = nullptr;
};

class FechamentoTest : public NFCeEmissaoTest, public ::testing::WithParamInterface<CasoFechamento>
{
};

// Leaving (Ctrl+S) with an NFC-e the authority has not authorised: the closing check names it
// as it stands and sends the cashier to "Notas Emitidas", where it is resent or its number voided.
TEST_P(FechamentoTest, AvisoNomeiaADocumentoEAJanelaDoAcerto)
{
    const CasoFechamento& caso = GetParam();
    Iniciar({}, caso.contingencia);
    Itens();
    if (caso.controle)
        Controle(caso.controle);
    else if (!caso.contingencia)
        Parar();
    EXPECT_EQ(Finalizar(), caso.contingencia) << Mensagens();
    QStringList caixas;
    respondedor_->outraJanela = [&caixas](QWidget* modal) {
        if (auto* caixa = qobject_cast<QMessageBox*>(modal)) {
            caixas << caixa->text();
            QTimer::singleShot(0, caixa, [caixa] { caixa->button(QMessageBox::Ok)->click(); });
        }
    };
    const int numero = Linha().numero;
    mensagens_.clear();
    Tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(encerramentos_, 1);
    ASSERT_EQ(caixas.size(), 1) << Mensagens();
    const std::string texto = caixas.front().toStdString();
    EXPECT_NE(texto.find(QString::fromUtf8(caso.documento).arg(numero).arg(codigo_).toStdString()),
              std::string::npos)
        << texto;
    for (const char* trecho : {"\"Notas Emitidas\" (F10, F7), \"Reenviar NF\"", "\"Inutilizar NFC-e\""})
        EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
    for (const char* trecho : {"Corrigir Seq", "Menu Funçoes"})
        EXPECT_EQ(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
    EXPECT_EQ(texto.find("contingência") != std::string::npos, caso.contingencia) << texto;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FechamentoTest,
    ::testing::Values(
        CasoFechamento{"SemResposta", false,
                       "- NFC-e %1 da venda em andamento (venda %2): enviada à SEFAZ, sem resposta"},
        // The service stopped for now: nothing was refused, and the answer is named.
        CasoFechamento{
            "Paralisada108", false,
            "- NFC-e %1 da venda em andamento (venda %2): não processada pela SEFAZ (108 - Serviço "
            "Paralisado Momentaneamente (curto prazo))",
            R"({"*": {"cStat": 108}})"},
        CasoFechamento{
            "EmContingencia", true,
            "- NFC-e %1 de 05/03/2024 (venda %2): emitida em contingência, ainda não enviada à SEFAZ"}),
    [](const ::testing::TestParamInfo<CasoFechamento>& info) { return std::string(info.param.nome); });

} // namespace
