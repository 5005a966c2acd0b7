// The issued-documents window on the demo NFC-e terminal, through F10, F7 of
// the real main window, with the stand-in authority (started by its script)
// and the receipt printer emulator: NFC-e issued by the sale screen (on-line
// or in contingency), then resent, queried and printed from the window.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "DispositivosNFCeTeste.h"
#include "EscPosEmulador.h"
#include "ImpressaoRelatorio.h"
#include "ManutencaoNFeTestBase.h"
#include "MontagemFiscalTeste.h"
#include "PathMap.h"
#include "SefazStandin.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoDFeSSL.h"
#include "ZURoNFe.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNFeDANFCeFortes.h"
#include "fisNotasFiscais.h"

namespace
{

using fiscalteste::Variavel;

struct TLinha {
    QString chave, transmitido, recibo, situacao, arquivo, danfe;
};

class ManutencaoNFeTest : public emitidasteste::TesteManutencao, public nfceteste::TDispositivosNFCe
{
  public:
    // The demo NFC-e terminal on the stand-in, in contingency when asked.
    void Iniciar(bool contingencia)
    {
        // The devices start first because they supply the SQL for the terminal's row. It is run
        // once Preparar has set up the databases and before Abrir, so the window opens already
        // configured.
        const std::string sqlTerminal = IniciarDispositivos({}, contingencia);
        Preparar({.terminal = pdvtest::TerminalConfig::NFCe});
        env_->runSql(pdvtest::Database::Terminal, sqlTerminal);
        fiscalteste::CopiarSchemas();
        AbrirCaixa();
        ResponderAVenda(QStringLiteral("50,00"));
        Abrir([this](TContextoPrincipal& ctx) { fiscalteste::MontarServicosFiscais(ctx, &tela_); });
        // A fatal failure here ends Iniciar, not the test that called it; the tests notice through
        // Vender's result.
        ASSERT_TRUE(janela_->InicioConcluido());
        InstalarJanelas();
    }

    // F3, two items, the CPF, F5: the sale's CODIGO once it is concluded (0 otherwise).
    int Vender()
    {
        QTest::keyClick(janela_.get(), Qt::Key_F3);
        // Leaves before typing items into a window with no open sale.
        if (!janela_->Venda().VendaIniciada())
            return 0;
        // Taken while the sale is open, since after F5 it may no longer be the current one.
        const int codigo = janela_->CodigoVendaAtual();
        Digitar(QStringLiteral("1"));
        Digitar(QStringLiteral("7894900011517"));
        Tecla(Qt::Key_F9);
        Tecla(Qt::Key_F5);
        return janela_->Venda().VendaIniciada() ? 0 : codigo;
    }

    // The terminal back on-line (its emission form stored and read again).
    void VoltarAoNormal()
    {
        // The window is already open with the old setting in its context, so the stored value
        // alone would change nothing until GetInformacoes reads it.
        env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET NFE_FORMAEMISSAO = 1;");
        janela_->Contexto().GetInformacoes();
    }

    // The NF-e component behind the context's interface. The reference cast throws if the context
    // holds another implementation.
    nfe::TZURoNFe& Componente()
    {
        return dynamic_cast<TZURoNFeCheckout&>(*janela_->Contexto().ZURoNFe1).Componente();
    }

    // A failed statement is reported but the test goes on. An UPDATE that matches no row counts as
    // success, so the caller must pass a valid CODIGO.
    void Sql(const QString& sql)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // Reads the row afresh on each call, so a copy taken earlier can serve as the "before". A
    // missing row gives empty fields, and so does a null column; comparing with QString() covers
    // both.
    TLinha Linha(int codigo)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.exec(QStringLiteral("SELECT NFE_CHAVEACESSO, NFE_TRANSMITIDO, NFE_RECIBO, NFE_SITUACAOSEFAZ, "
                              "NFE_ARQUIVO, NFE_DANFEIMPRESSA FROM VENDAS WHERE CODIGO=%1")
                   .arg(codigo));
        TLinha l;
        if (q.next()) {
            l.chave = q.value(0).toString().trimmed();
            l.transmitido = q.value(1).toString().trimmed();
            l.recibo = q.value(2).toString().trimmed();
            l.situacao = q.value(3).toString().trimmed();
            l.arquivo = q.value(4).toString().trimmed();
            l.danfe = q.value(5).toString().trimmed();
        }
        return l;
    }

    // The sale's saved document sent by the test itself: as it is, or as its
    // twin in normal emission (same number and cNF); the key sent.
    QString EnviarPorFora(int codigo, bool gemeaNormal)
    {
        nfe::TZURoNFe& c = Componente();
        nfe::TNotasFiscais& notas = c.NotasFiscais();
        // Emptied first so that Items(0) is this sale's document. The row stores a Windows path,
        // which is mapped before loading.
        notas.Clear();
        notas.LoadFromFile(platform::MapWindowsPath(Linha(codigo).arquivo.toStdString()));
        // The emission form is part of the access key, so changing it means generating the XML
        // again and signing it again: the old signature covers the old content.
        if (gemeaNormal) {
            notas.Items(0).NFe.Ide.tpEmis = TfisTipoEmissao::teNormal;
            notas.GerarNFe();
            c.SSL().CarregarCertificado();
            notas.Assinar();
        }
        c.SSL().CarregarCertificado();
        c.Enviar("202403051030", false, true, false);
        // Read after the send and before Clear, so for the twin it is the new key. Nothing here
        // updates the VENDAS row, which still describes the contingency document.
        const QString chave = QString::fromStdString(notas.Items(0).NumID());
        // Leaves the component empty, so the window's own resend starts without this document.
        notas.Clear();
        return chave;
    }

    // Compared with an earlier reading, not with a fixed number, so requests made before the step
    // under test do not matter.
    int Pedidos() const { return sefaz_.Contagem("pedidos"); }

};

// --- the resend of a contingency NFC-e ---

struct CasoReenvio {
    // Becomes the end of the gtest name: letters and digits, with no repeats among the cases.
    const char* nome;
    // Done before "Reenviar NF"; returns the key the row must end with (empty: its own).
    std::function<QString(ManutencaoNFeTest&, int codigo)> preparar;
    // Picks the half of the test that applies: a refused row stays OFFLINE, an authorised one is
    // checked further and then cancelled.
    bool autorizada;
    const char* mensagem; // part of the messages shown
};

class ReenvioTest : public ManutencaoNFeTest, public ::testing::WithParamInterface<CasoReenvio>
{
};

// One path for all cases: sell in contingency, go back on-line, let the case set the scene, click
// "Reenviar NF", then compare the row with the authority.
TEST_P(ReenvioTest, RegistraOQueAAutoridadeDiz)
{
    const CasoReenvio& caso = GetParam();
    Iniciar(true);
    const int codigo = Vender();
    ASSERT_GT(codigo, 0);
    const TLinha antes = Linha(codigo);
    ASSERT_EQ(antes.transmitido, QStringLiteral("OFFLINE"));
    // Index 34 is the 35th digit of the access key, after state, year and month, CNPJ, model,
    // series and number (2+4+14+2+3+9 = 34). It holds the emission form, and 9 is the off-line
    // contingency of the NFC-e.
    ASSERT_EQ(antes.chave.at(34), QLatin1Char('9'));
    // Comes before the case's preparation, so a document sent by the test itself already goes out
    // with the terminal on-line.
    VoltarAoNormal();
    // Only the twin case returns a key; for the others the row must end with the key it began
    // with.
    QString chave = caso.preparar(*this, codigo);
    if (chave.isEmpty())
        chave = antes.chave;

    QString enviado;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
        // Selected again because the resend may refill the grid; column 6 is then read from the
        // right row.
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        enviado = janela.grdNFe->model()->index(janela.grdNFe->currentIndex().row(), 6).data().toString();
    }));
    EXPECT_NE(Mensagens().find(caso.mensagem), std::string::npos) << Mensagens();
    // What is shown is the authority's answer, never a box holding only the document's path.
    for (const janelateste::Mensagem& m : mensagens_)
        EXPECT_FALSE(m.texto.trimmed().endsWith(QStringLiteral(".xml"))) << m.texto.toStdString();

    const TLinha l = Linha(codigo);
    // A refusal must leave the sale open to another attempt: still OFFLINE, same key, with the
    // answer ("778 - ...") as its situation and nothing authorised. There is nothing to cancel, so
    // the test ends here.
    if (!caso.autorizada) {
        EXPECT_EQ(l.transmitido, QStringLiteral("OFFLINE"));
        EXPECT_EQ(enviado, QStringLiteral("OFFLINE"));
        EXPECT_TRUE(l.situacao.startsWith(QString::fromUtf8(caso.mensagem))) << l.situacao.toStdString();
        EXPECT_EQ(l.chave, antes.chave);
        EXPECT_TRUE(Chaves("autorizadas").empty());
        return;
    }
    EXPECT_EQ(l.transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(enviado, QStringLiteral("SIM"));
    // In the twin case this differs from the key before the resend: the row takes over the key the
    // authority really holds.
    EXPECT_EQ(l.chave, chave);
    EXPECT_EQ(l.situacao, QStringLiteral("Autorizado o uso da NF-e"));
    EXPECT_FALSE(l.recibo.isEmpty());
    // Exactly one key. A lost answer or a duplicate must not end in a second authorised document
    // for the same sale.
    EXPECT_EQ(Chaves("autorizadas"), std::set<QString>{chave});
    // The row names the nfeProc of its key, in Windows form.
    ASSERT_TRUE(l.arquivo.startsWith(QStringLiteral("C:\\LOJAMESTRE\\"))) << l.arquivo.toStdString();
    const std::string xml = fiscalteste::LerArquivo(platform::MapWindowsPath(l.arquivo.toStdString()));
    EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
    EXPECT_NE(xml.find("<chNFe>" + chave.toStdString() + "</chNFe>"), std::string::npos);
    // Ties the row to its file: NFE_RECIBO holds the protocol number of the authorisation found in
    // the XML.
    EXPECT_NE(xml.find("<nProt>" + l.recibo.toStdString() + "</nProt>"), std::string::npos);

    // The row as recorded is cancelled through the window: its file gives the event the
    // authorised key and protocol, and the situation shown afterwards is the cancellation's.
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnCancelar->click();
    }));
    EXPECT_NE(Mensagens().find("Venda cancelada com sucesso."), std::string::npos) << Mensagens();
    QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT OPERACAO, NFE_SITUACAOSEFAZ, CANCELAMENTO_CODIGORETORNO, "
                                      "CANCELAMENTO_PROTOCOLO FROM VENDAS WHERE CODIGO=%1")
                           .arg(codigo)) &&
                q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("C"));
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("CANCELADA"));
    // 135 is the authority's code for an event registered and linked to the document.
    EXPECT_EQ(q.value(2).toInt(), 135);
    EXPECT_FALSE(q.value(3).toString().trimmed().isEmpty());
    ASSERT_EQ(informacoes_.size(), 1u);
    EXPECT_TRUE(informacoes_[0].contains(chave)) << informacoes_[0].toStdString();
    // 101 is the code for a cancelled document, so the memo shows the state after the event and
    // not the earlier 100.
    EXPECT_TRUE(informacoes_[0].contains(QStringLiteral("Código Retorno...: 101")))
        << informacoes_[0].toStdString();
}

// The cases differ in what happened before the click. A clean send and one with the answer lost
// end authorised. Duplicate 204 (same key already authorised) and 539 (same number under another
// key) also end authorised, because the existing document is the sale's. Rejection 778 is final
// for that attempt.
INSTANTIATE_TEST_SUITE_P(
    Casos, ReenvioTest,
    ::testing::Values(CasoReenvio{"Autorizada", [](ManutencaoNFeTest&, int) { return QString(); }, true,
                                  "Autorizado o uso da NF-e"},
                      CasoReenvio{"RespostaPerdida",
                                  [](ManutencaoNFeTest& t, int) {
                                      // The send fails by closing, yet the row must end as
                                      // authorised with a single key at the authority. The resend
                                      // therefore has to settle what became of the document
                                      // instead of reporting a failure.
                                      t.Controle(R"({"NfeAutorizacao": {"falha": "fechar"}})");
                                      return QString();
                                  },
                                  true, "Autorizado o uso da NF-e"},
                      CasoReenvio{"AutorizadaNoIntervalo204",
                                  [](ManutencaoNFeTest& t, int codigo) {
                                      // The very same document goes in first, so the window's send
                                      // meets a duplicate. The key returned is the row's own,
                                      // hence the empty string.
                                      t.EnviarPorFora(codigo, false);
                                      return QString();
                                  },
                                  true, "Autorizado o uso da NF-e"},
                      CasoReenvio{"Rejeitada778",
                                  [](ManutencaoNFeTest& t, int) {
                                      // Sets the protocol's code and not a transport failure: the
                                      // authority does answer, and the answer is a refusal.
                                      t.Controle(R"({"NfeAutorizacao": {"protocolo": 778}})");
                                      return QString();
                                  },
                                  false, "778 - "},
                      CasoReenvio{
                          "GemeaNormalAutorizada539",
                          [](ManutencaoNFeTest& t, int codigo) { return t.EnviarPorFora(codigo, true); },
                          true, "Autorizado o uso da NF-e"}),
    [](const ::testing::TestParamInfo<CasoReenvio>& info) { return std::string(info.param.nome); });

// Three rows that must not be resent. The sale is made on-line and its row is then altered by SQL,
// so each click meets a different reason to stop.
TEST_F(ManutencaoNFeTest, ReenvioRecusadoSemEnviar)
{
    Iniciar(false);
    const int codigo = Vender();
    ASSERT_GT(codigo, 0);
    // Counted after the sale and compared once at the end, which covers all three clicks.
    const int pedidos = Pedidos();
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    EXPECT_NE(Mensagens().find("Documento já foi enviado para a SEFAZ."), std::string::npos) << Mensagens();

    // OFFLINE takes away the first reason for refusal, so the cancelled operation is what stops
    // this click.
    Sql(QStringLiteral("UPDATE VENDAS SET NFE_TRANSMITIDO='OFFLINE', OPERACAO='C' WHERE CODIGO=%1")
            .arg(codigo));
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    EXPECT_NE(Mensagens().find("Documento fiscal já foi cancelado e não pode ser reenviado."),
              std::string::npos)
        << Mensagens();

    // A CF-e row listed on this NFC-e terminal is never loaded as an NF-e.
    Sql(QStringLiteral("UPDATE VENDAS SET OPERACAO='S', TIPONF='SAT' WHERE CODIGO=%1").arg(codigo));
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReenviar->click();
    }));
    // This refusal is silent. OPERACAO is back to 'S' and the row is still OFFLINE, which leaves
    // TIPONF as the only obstacle.
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Pedidos(), pedidos);
}

// A second click while the first resend waits on the authority sends nothing more.
TEST_F(ManutencaoNFeTest, SegundoCliqueDuranteOReenvioIgnorado)
{
    Iniciar(true);
    const int codigo = Vender();
    ASSERT_GT(codigo, 0);
    VoltarAoNormal();
    // The one-second delay opens a window in which a timer of 20 ms gets many chances to click.
    Controle(R"({"NfeAutorizacao": {"falha": "demora", "segundos": 1}})");
    const int pedidos = Pedidos();
    int cliquesDurante = 0;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        QTimer insistir;
        insistir.setInterval(20);
        // Fires while the outer click() has not yet returned, since the wait still processes
        // events. Clicks count only while the window says it is busy, so they all fall inside the
        // first resend.
        QObject::connect(&insistir, &QTimer::timeout, &janela, [&] {
            if (janela.Ocupada()) {
                ++cliquesDurante;
                janela.btnReenviar->click();
            }
        });
        insistir.start();
        janela.btnReenviar->click();
        // Stopped as soon as the first resend returns, so that a late tick cannot click on an idle
        // window.
        insistir.stop();
    }));
    // Without a click during the wait, the single request counted below would prove nothing.
    EXPECT_GT(cliquesDurante, 0) << "no click arrived during the wait";
    EXPECT_EQ(Pedidos(), pedidos + 1);
    EXPECT_EQ(Linha(codigo).transmitido, QStringLiteral("SIM"));
    EXPECT_EQ(Chaves("autorizadas").size(), 1u);
}

// --- the situation, the located file, the prints ---

TEST_F(ManutencaoNFeTest, SituacaoNoArquivoDaLinhaOuNoLocalizado)
{
    Iniciar(false);
    // Two sales, so that the key shown in a memo tells whether the selected row's file or the
    // located one was used.
    const int primeira = Vender();
    const int segunda = Vender();
    ASSERT_GT(primeira, 0);
    ASSERT_GT(segunda, 0);
    const TLinha a = Linha(primeira);
    const TLinha b = Linha(segunda);
    const QString arquivoB = QString::fromStdString(platform::MapWindowsPath(b.arquivo.toStdString()));
    int impressos = 0;
    // Both callbacks feed one counter: here it matters that one DANFE came out, not whether by
    // printing or by preview.
    relatorio::TGanchoImpressaoTemporario gancho(
        {[&](const relatorio::TTrabalhoImpressao&) { ++impressos; },
         [&](const relatorio::TTrabalhoImpressao&) { ++impressos; }});

    QString locBefore, locAfter;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(primeira));
        // The open-file dialog cancelled: nothing happens.
        janela.btnLocalizarXml->click();
        janela.btnSituacao->click();
        // The second sale's file located: the situation and the DANFE work on it.
        janela.LocalizarArquivo(arquivoB);
        janela.btnSituacao->click();
        // Kept to show that asking for the situation does not consume the located file; it lasts
        // until the resend button clears it.
        locBefore = janela.localizouxml;
        // "Reenviar NF" clears it (and refuses the transmitted row).
        janela.btnReenviar->click();
        locAfter = janela.localizouxml;
        janela.btnSituacao->click();
    }));
    // Four memos from three clicks on btnSituacao: the first sale by its row, the second sale from
    // LocalizarArquivo itself, the second again by the button, and the first once more after the
    // path was cleared.
    ASSERT_EQ(informacoes_.size(), 4u) << Mensagens();
    auto contem = [](const QString& memo, const QString& trecho) { return memo.contains(trecho); };
    EXPECT_TRUE(contem(informacoes_[0], QStringLiteral("SITUAÇÃO DA NFCE:")))
        << informacoes_[0].toStdString();
    EXPECT_TRUE(contem(informacoes_[0], QStringLiteral("Chave............: ") + a.chave));
    EXPECT_TRUE(contem(informacoes_[0], QStringLiteral("Protocolo........: ") + a.recibo));
    EXPECT_TRUE(contem(informacoes_[0], QStringLiteral("Código Retorno...: 100")));
    EXPECT_TRUE(contem(informacoes_[0], QStringLiteral("Situação.........: Autorizado o uso da NF-e")));
    for (size_t i : {1u, 2u})
        EXPECT_TRUE(contem(informacoes_[i], QStringLiteral("Chave............: ") + b.chave))
            << i << informacoes_[i].toStdString();
    EXPECT_TRUE(contem(informacoes_[3], QStringLiteral("Chave............: ") + a.chave));
    // The file dialog is the only other window opened; cancelling it left the row's own file in
    // use, as the first memo shows.
    EXPECT_EQ(outras_, QStringList{QStringLiteral("QFileDialog")});
    EXPECT_EQ(impressos, 1) << "the located file's DANFE";
    // The DANFE printed came from the located file while another row was selected, so the second
    // sale's printed mark must stay empty.
    EXPECT_EQ(Linha(segunda).danfe, QString()) << "the row's own file was not printed";
    EXPECT_EQ(locBefore, arquivoB);
    EXPECT_EQ(locAfter, QString());
    EXPECT_NE(Mensagens().find(arquivoB.toStdString()), std::string::npos) << "the located path shown";
    // The queries load documents into the shared component, and it must be left empty for whatever
    // uses it next.
    EXPECT_EQ(Componente().NotasFiscais().Count(), 0);
}

TEST_F(ManutencaoNFeTest, DanfePeloFormularioEReimpressaoComPrevia)
{
    Iniciar(false);
    const int codigo = Vender();
    ASSERT_GT(codigo, 0);
    int impressos = 0;
    int previas = 0;
    // Separate counters this time, printing first and preview second, because the reprint must go
    // to the preview and not to the printer.
    relatorio::TGanchoImpressaoTemporario gancho({[&](const relatorio::TTrabalhoImpressao&) { ++impressos; },
                                                  [&](const relatorio::TTrabalhoImpressao&) { ++previas; }});
    nfe::TZURoDFeDANFeReport* configurado = nullptr;
    nfe::TZURoDFeDANFeReport* depois = nullptr;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        // Taken just before and just after the click, so a DANFE swapped in for the print and not
        // put back would be seen.
        configurado = Componente().DANFE();
        janela.btnDanfe->click();
        depois = Componente().DANFE();
    }));
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(impressos + previas, 1) << "through the report form";
    EXPECT_NE(configurado, nullptr);
    EXPECT_EQ(depois, configurado) << "the configured DANFE stays";
    // Makes the comparison above meaningful: the configured DANFE is not the Fortes report, so
    // using the form requires a temporary change.
    EXPECT_NE(configurado, janela_->Contexto().ZURoNFeDANFCeFortes1.get());
    EXPECT_EQ(Linha(codigo).danfe, QStringLiteral("SIM"));

    // The reprint of a sale printed on the report form: the question, then the preview.
    janela_->Contexto().Configuracao.TIPO_IMPRESSAO = QStringLiteral("TELA");
    nfe::TZURoNFeDANFCeFortes& fortes = *janela_->Contexto().ZURoNFeDANFCeFortes1;
    // Starts switched off, so the one preview counted below shows the reprint turned it on, and
    // the later check shows it was turned off again.
    fortes.SetMostraPreview(false);
    impressos = previas = 0;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnReimprimir->click();
    }));
    EXPECT_NE(Mensagens().find("Deseja reimprimir a NFC-e?"), std::string::npos) << Mensagens();
    EXPECT_EQ(previas, 1);
    EXPECT_EQ(impressos, 0);
    EXPECT_FALSE(fortes.MostraPreview()) << "its preview setting back";
    EXPECT_EQ(Componente().DANFE(), configurado);

    // The file gone: the message with its path, nothing printed.
    Sql(QStringLiteral("UPDATE VENDAS SET NFE_ARQUIVO='C:\\LOJAMESTRE\\NFCe\\Geradas\\sumiu-nfe.xml', "
                       "NFE_DANFEIMPRESSA=NULL WHERE CODIGO=%1")
            .arg(codigo));
    // Counters cleared once more. The UPDATE also set NFE_DANFEIMPRESSA to null, removing the SIM
    // of the first print, so the final check can detect a wrong mark.
    impressos = previas = 0;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        ASSERT_TRUE(janela.SelecionarVenda(codigo));
        janela.btnDanfe->click();
        janela.btnSituacao->click();
    }));
    // One message for each of the two buttons, both with the Windows path as stored in the row and
    // not the mapped one.
    EXPECT_EQ(mensagens_.size(), 2u) << Mensagens();
    for (const janelateste::Mensagem& m : mensagens_) {
        EXPECT_EQ(m.titulo, QStringLiteral("Documento Fiscal"));
        EXPECT_TRUE(m.texto.startsWith(QStringLiteral("Arquivo XML não foi encontrado.")));
        EXPECT_TRUE(m.texto.contains(QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\sumiu-nfe.xml")));
    }
    EXPECT_EQ(impressos + previas, 0);
    // The situation button stopped at the missing file and produced no memo.
    EXPECT_TRUE(informacoes_.empty());
    EXPECT_EQ(Linha(codigo).danfe, QString());
}

} // namespace

namespace
{

// "Inutilizar NFC-e" opens the voiding window modally over the list.
TEST_F(ManutencaoNFeTest, InutilizarAbreAJanelaDeInutilizacao)
{
    Iniciar(false);
    ASSERT_TRUE(NaJanela([](TFrmManutencaoNFe& janela) { janela.btnInutilizar->click(); }));
    // The list names the windows opened besides the tested one, so equality also excludes a second
    // one. The terminal is on-line and no sale is needed for this button.
    EXPECT_EQ(outras_, QStringList{QStringLiteral("TFrmInutilizar")}) << Mensagens();
}

} // namespace
