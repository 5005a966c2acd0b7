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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include "ContextoPrincipal.h"
#include "EscPosEmulador.h"
#include "FItemDialogos.h"
#include "FPagamento.h"
#include "FPrincipal.h"
#include "MontagemFiscalTeste.h"
#include "PathMap.h"
#include "RespondedorVenda.h"
#include "SefazStandin.h"
#include "ServicosFiscais.h"
#include "ServicosFiscaisPrincipal.h"

namespace
{

using fiscalteste::Variavel;

// The sale row's NFC-e columns.
struct TLinhaNFCe {
    QString status;
    int numero = 0;
    QString chave, transmitido, recibo, situacao, arquivo;
};

class NFCeEmissaoTest : public janelateste::TesteJanelaPrincipal
{
  public:
    // The demo NFC-e terminal on the stand-in and a printer emulator started
    // with `impressora` (its options), in contingency when asked; `sql` runs
    // on the terminal's database before the window opens.
    void Iniciar(const std::vector<std::string>& impressora = {}, bool contingencia = false,
                 const std::string& sql = {})
    {
        servicosStandin_.emplace("PDV_NFE_SERVICOS", sefaz_.Dir() + "ZURoNFeServicos.ini");
        caStandin_.emplace("PDV_NFE_CA", sefaz_.Dir() + "certs/ca.pem");
        emulador_ = std::make_unique<Emulador>(impressora, saida_.path().toStdString());
        Preparar({.terminal = pdvtest::TerminalConfig::NFCe});
        env_->runSql(pdvtest::Database::Terminal,
                     fiscalteste::SqlTerminalStandin(sefaz_.Dir(), emulador_->Porta(), contingencia));
        if (!sql.empty())
            env_->runSql(pdvtest::Database::Terminal, sql);
        if (copiarSchemas_)
            fiscalteste::CopiarSchemas();
        AbrirCaixa();
        ResponderAVenda(QStringLiteral("50,00"));
        respondedor_->outraJanela = [](QWidget* modal) {
            if (auto* cpf = qobject_cast<TFrmCPFCNPJ*>(modal)) {
                QTest::keyClicks(cpf->EditDocumento, QStringLiteral("11144477735"));
                QTest::keyClick(cpf->EditDocumento, Qt::Key_Return);
            }
        };
        Abrir([this](TContextoPrincipal& ctx) {
            fiscalteste::MontarServicosFiscais(ctx, &tela_);
            if (!pastaSchemasPrograma_.isEmpty())
                static_cast<TServicosFiscais&>(*ctx.ServicosFiscais)
                    .SetPastaSchemasPrograma(pastaSchemasPrograma_);
        });
        ASSERT_TRUE(janela_->InicioConcluido());
        mensagensInicio_ = Mensagens();
        mensagens_.clear();
        tela_.mensagens.clear();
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
        // The payment window stays from the sale's first F5: answered again.
        for (QWidget* janela : QApplication::topLevelWidgets())
            if (qobject_cast<TFrmPagamento*>(janela))
                janela->setProperty("respondida", false);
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
                                              "NFE_RECIBO, NFE_SITUACAOSEFAZ, NFE_ARQUIVO FROM VENDAS "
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
        return l;
    }

    int Sequencia()
    {
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        q.exec(QStringLiteral("SELECT NFCE_SEQUENCIA FROM CONFIGURACAO"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The keys the stand-in holds in one of its folders.
    std::set<QString> Chaves(const char* pasta) const
    {
        std::set<QString> chaves;
        const QDir dir(QString::fromStdString(sefaz_.Dir() + "estado/" + pasta));
        for (const QString& nome : dir.entryList(QDir::Files))
            chaves.insert(nome.left(44));
        return chaves;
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
            if (!v.chave.isEmpty()) {
                ++porChave[v.chave];
                ++porNumero[v.numero];
                maior = std::max(maior, v.numero);
            }
            if (v.status != QLatin1String("S")) {
                EXPECT_EQ(autorizadas.count(v.chave), 0u) << "open sale with an authorised key";
            }
        }
        for (const QString& chave : autorizadas) {
            EXPECT_EQ(porChave[chave], 1) << chave.toStdString();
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

    std::string Transcricao() const
    {
        std::string texto;
        for (int i = 0; i < 250; ++i) {
            texto = fiscalteste::LerArquivo(saida_.filePath(QStringLiteral("transcricao.txt")).toStdString());
            if (texto.find("[CORTE TOTAL]") != std::string::npos)
                break;
            QTest::qWait(20);
        }
        return texto;
    }

    standin::TSefazStandin sefaz_;
    QTemporaryDir saida_;
    std::unique_ptr<Emulador> emulador_;
    std::optional<Variavel> servicosStandin_;
    std::optional<Variavel> caStandin_;
    fiscalteste::TelaGravada tela_;
    int codigo_ = 0;
    // The terminal's schema folder filled by the test before the start (else left empty).
    bool copiarSchemas_ = true;
    // The schema package the start-up fills an empty folder from (empty: the one beside the program).
    QString pastaSchemasPrograma_;
    // What the start-up showed.
    std::string mensagensInicio_;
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
    EXPECT_EQ(sefaz_.Contagem("pedidos"), 0) << "nothing sent";
    std::string transcricao;
    for (int i = 0; i < 250; ++i) {
        transcricao = Transcricao();
        size_t cortes = 0;
        for (size_t p = transcricao.find("[CORTE TOTAL]"); p != std::string::npos;
             p = transcricao.find("[CORTE TOTAL]", p + 1))
            ++cortes;
        if (cortes >= 2)
            break;
        QTest::qWait(20);
    }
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
    for (int i = 0; i < 500 && Chaves("autorizadas").empty(); ++i)
        QTest::qWait(20);
    ASSERT_EQ(Chaves("autorizadas").size(), 1u);
    EXPECT_TRUE(Finalizar()) << Mensagens();
    const TLinhaNFCe l = Linha();
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(l.numero, 1);
    EXPECT_EQ(Chaves("autorizadas"), std::set<QString>{l.chave});
    // The recorded nfeProc is the authorised version's.
    const std::string xml = fiscalteste::LerArquivo(platform::MapWindowsPath(l.arquivo.toStdString()));
    const std::string autorizada = fiscalteste::LerArquivo(sefaz_.Dir() + "estado/autorizadas/" +
                                                           l.chave.toStdString() + "-procNFe.xml");
    const auto digest = [](const std::string& texto) {
        const size_t i = texto.find("<DigestValue>");
        return i == std::string::npos ? std::string() : texto.substr(i, texto.find("</DigestValue>", i) - i);
    };
    EXPECT_FALSE(digest(xml).empty());
    EXPECT_EQ(digest(xml), digest(autorizada));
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
};

class NFCeFalhaTest : public NFCeEmissaoTest, public ::testing::WithParamInterface<CasoFalha>
{
  public:
    // Test access for the cases.
    void Controle(const std::string& json) { sefaz_.Controle(json); }
    void SqlVenda(const std::string& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        const QString texto = QString::fromStdString(sql).arg(codigo_);
        EXPECT_TRUE(q.exec(texto)) << texto.toStdString();
    }
    void ProdutoSql(const std::string& sql) { env_->runSql(pdvtest::Database::Main, sql); }
    void Reiniciar()
    {
        standin::Executar(std::string(SEFAZ_STANDIN) + " stop " + sefaz_.Dir());
        standin::Executar(std::string(SEFAZ_STANDIN) + " start " + sefaz_.Dir());
    }
    void Parar() { standin::Executar(std::string(SEFAZ_STANDIN) + " stop " + sefaz_.Dir()); }
    // Until the stand-in holds that many authorised keys (held requests processed).
    void EsperarAutorizadas(size_t n)
    {
        for (int i = 0; i < 500 && Chaves("autorizadas").size() < n; ++i)
            QTest::qWait(20);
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
        CasoFalha{"Rejeicao778",
                  {},
                  false,
                  [](NFCeFalhaTest& t) { t.Controle(R"({"NfeAutorizacao": {"protocolo": 778}})"); },
                  false,
                  "778 - Rejeição: Informado NCM inexistente",
                  [](NFCeFalhaTest& t) { t.Controle("{}"); },
                  1,
                  1},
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
