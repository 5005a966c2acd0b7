// "Inutilização de Código NFC-e" on the demo NFC-e terminal's main window
// (offscreen) against the stand-in authority: a range voided (102), the
// refusals of a range holding a keyed sale and of one the authority finds
// used (241), a range voided again (563) in the same month or a later one,
// or after the authority's answer was lost, the empty fields, and the
// pending list of real gaps.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "CancelamentoTeste.h"
#include "FInutilizar.h"
#include "InutilizacoesTeste.h"
#include "Sequencias.h"
#include "ServicosFiscaisPrincipal.h"
#include "ZURoText.h"
#include "ZURoNFe.h"
#include "nfeInutilizacao.h"
#include "nfeWebServices.h"

namespace
{

class InutilizarTest : public cancelamentoteste::TesteNFCe
{
  protected:
    // Runs the window modally; `acao` acts on it once it is on screen, then
    // the window is closed with Esc when it is still open. True when it
    // closed by voiding.
    bool RodarJanela(const std::function<void(TFrmInutilizar&)>& acao)
    {
        TFrmInutilizar janela(Contexto(), janela_.get(), dialogos_.Dialogos());
        janelateste::QuandoAbrir<TFrmInutilizar>([&](TFrmInutilizar* aberta) {
            ASSERT_EQ(aberta, &janela);
            acao(janela);
            aberto_ = janela.isVisible();
            if (janela.isVisible())
                QTest::keyClick(&janela, Qt::Key_Escape);
        });
        return janela.exec() == QDialog::Accepted;
    }

    // The range typed, the standard justification, then Enter in the justification.
    static void Inutilizar(TFrmInutilizar& janela, const QString& inicial, const QString& final)
    {
        QTest::keyClicks(janela.edtinicial, inicial);
        QTest::keyClick(janela.edtinicial, Qt::Key_Return);
        QTest::keyClicks(janela.edtfinal, final);
        janela.lblQuebraSequencia->click();
        QTest::keyClick(janela.edtjustificativa, Qt::Key_Return);
    }

    // Types `inicial` and the number after it, as Inutilizar does.
    static std::function<void(TFrmInutilizar&)> DoisNumeros(int inicial)
    {
        return [inicial](TFrmInutilizar& janela) {
            Inutilizar(janela, QString::number(inicial), QString::number(inicial + 1));
        };
    }

    // The range voided through the window, the authority's 102 confirmed: the confirmation shown.
    QString Confirmacao(const std::function<void(TFrmInutilizar&)>& faixa)
    {
        cancelamentoteste::RespondedorCaixas caixas;
        EXPECT_TRUE(RodarJanela(faixa)) << dialogos_.Texto();
        EXPECT_EQ(caixas.textos.size(), 2u);
        return caixas.textos.size() == 2u ? caixas.textos[1] : QString();
    }

    // The protocol recorded for the voided range starting at `inicial` (empty without one).
    QString Protocolo(int inicial)
    {
        QSqlQuery q(Contexto().ConexaoTerminal());
        EXPECT_TRUE(q.exec(
            QStringLiteral("SELECT PROTOCOLO FROM NFCE_INUTILIZACOES WHERE NUMERO_INICIAL=%1").arg(inicial)));
        return q.next() ? q.value(0).toString().trimmed() : QString();
    }

    // The protocols of the rows recorded for the range (an empty text for a row without one).
    QStringList Registros(int inicial, int final)
    {
        QSqlQuery q(Contexto().ConexaoTerminal());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT PROTOCOLO FROM NFCE_INUTILIZACOES WHERE NUMERO_INICIAL=%1 "
                                          "AND NUMERO_FINAL=%2")
                               .arg(inicial)
                               .arg(final)));
        QStringList protocolos;
        while (q.next())
            protocolos << q.value(0).toString().trimmed();
        return protocolos;
    }

    // What the range starting at `inicial` was recorded on (RESULTADO).
    QString Resultado(int inicial)
    {
        QSqlQuery q(Contexto().ConexaoTerminal());
        EXPECT_TRUE(q.exec(
            QStringLiteral("SELECT RESULTADO FROM NFCE_INUTILIZACOES WHERE NUMERO_INICIAL=%1").arg(inicial)));
        return q.next() ? q.value(0).toString() : QString();
    }

    // The confirmation of a 563 for the range with no proof stored here and no protocol recorded:
    // the authority voided it before and its answer never arrived.
    static void ConfirmacaoSemProtocolo(const QString& texto, int inicial)
    {
        EXPECT_TRUE(texto.startsWith(QStringLiteral("Numeração %1 a %2 já estava inutilizada na SEFAZ.\r\n")
                                         .arg(inicial)
                                         .arg(inicial + 1)))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("mas a resposta dela não foi recebida aqui")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("\r\n563 - "))) << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(QStringLiteral("\r\nProtocolo: desconhecido"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("não inutilizou"))) << texto.toStdString();
    }

    nfe::TZURoNFe& Componente()
    {
        return *dynamic_cast<TServicosFiscais*>(Contexto().ServicosFiscais.get())->NFe();
    }
    nfe::TNFeInutilizacao& Servico() { return Componente().WebServices().Inutilizacao(); }

    bool aberto_ = false;
};

TEST_F(InutilizarTest, FaixaLivreInutilizadaEConfirmada)
{
    Iniciar();
    cancelamentoteste::RespondedorCaixas caixas;
    EXPECT_TRUE(RodarJanela([](TFrmInutilizar& janela) {
        EXPECT_EQ(janela.windowTitle(), QStringLiteral("Inutilização de Código NFC-e"));
        EXPECT_EQ(janela.edtano->text(), QString::number(Agora().date().year()));
        EXPECT_EQ(janela.edtmodelo->text(), QStringLiteral("65"));
        EXPECT_EQ(janela.edtserie->text(), QStringLiteral("1"));
        Inutilizar(janela, QStringLiteral("10"), QStringLiteral("12"));
        EXPECT_EQ(janela.edtjustificativa->text(), QStringLiteral("Quebra de Sequência Numerica "));
    })) << dialogos_.Texto();
    EXPECT_EQ(dialogos_.Texto(), "");
    ASSERT_EQ(caixas.textos.size(), 2u);
    EXPECT_EQ(caixas.textos[0], QStringLiteral("Confirma Inutilização da sequencia NFC-e ?"));
    EXPECT_TRUE(
        caixas.textos[1].startsWith(QStringLiteral("Numeração 10 a 12 inutilizada na SEFAZ.\r\n102 - ")))
        << caixas.textos[1].toStdString();
    EXPECT_EQ(sefaz_->Contagem("inutilizacoes"), 1);
}

TEST_F(InutilizarTest, CamposVaziosPedemOsNumeros)
{
    Iniciar();
    cancelamentoteste::RespondedorCaixas caixas;
    QWidget* foco[2] = {};
    QWidget* esperado[2] = {};
    EXPECT_FALSE(RodarJanela([&](TFrmInutilizar& janela) {
        QTest::keyClicks(janela.edtfinal, QStringLiteral("12"));
        janela.btnOk->click();
        QTest::qWait(50);
        foco[0] = janela.focusWidget();
        esperado[0] = janela.edtinicial;
        janela.edtfinal->clear();
        QTest::keyClicks(janela.edtinicial, QStringLiteral("10"));
        janela.btnOk->click();
        QTest::qWait(50);
        foco[1] = janela.focusWidget();
        esperado[1] = janela.edtfinal;
    }));
    EXPECT_TRUE(aberto_);
    EXPECT_EQ(foco[0], esperado[0]);
    EXPECT_EQ(foco[1], esperado[1]);
    EXPECT_EQ(caixas.textos,
              (std::vector<QString>(2, QStringLiteral("Preencha o Nº Inicial e o Nº Final para "
                                                      "Inutilizar a Sequencia"))));
    EXPECT_EQ(sefaz_->Contagem("pedidos"), 0);
}

TEST_F(InutilizarTest, FaixaComVendaAutorizadaRecusada)
{
    Iniciar();
    const int codigo = Vender();
    const int numero =
        Valor(QStringLiteral("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=%1").arg(codigo)).toInt();
    ASSERT_GT(numero, 0);
    const QString arquivo =
        Valor(QStringLiteral("SELECT NFE_ARQUIVO FROM VENDAS WHERE CODIGO=%1").arg(codigo))
            .toString()
            .trimmed();
    const int pedidos = sefaz_->Contagem("pedidos");
    cancelamentoteste::RespondedorCaixas caixas;
    EXPECT_FALSE(RodarJanela([&](TFrmInutilizar& janela) {
        Inutilizar(janela, QString::number(numero), QString::number(numero + 5));
    }));
    EXPECT_TRUE(aberto_);
    EXPECT_TRUE(caixas.textos.empty());
    ASSERT_EQ(dialogos_.mensagens.size(), 1u);
    EXPECT_EQ(
        dialogos_.mensagens[0].texto,
        QStringLiteral("Esta Numeração não pode ser Inutilizada pois existe vendas autorizadas com esta "
                       "númeração na SEFAZ.\r\nNº %1: %2")
            .arg(numero)
            .arg(arquivo));
    EXPECT_EQ(dialogos_.mensagens[0].titulo, QStringLiteral("Documento Fiscal"));
    EXPECT_EQ(sefaz_->Contagem("pedidos"), pedidos);

    // A number the authority authorised and no sale holds any longer: its 241 shown, the window stays.
    Executar(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO=NULL WHERE CODIGO=%1").arg(codigo));
    dialogos_.Limpar();
    EXPECT_FALSE(RodarJanela([&](TFrmInutilizar& janela) {
        Inutilizar(janela, QString::number(numero), QString::number(numero));
    }));
    EXPECT_TRUE(aberto_);
    EXPECT_EQ(dialogos_.Texto(), "Inutilização de Código NFC-e: A SEFAZ não inutilizou a numeração:\r\n241 - "
                                 "Rejeição: Um número da faixa já foi utilizado\n");
    EXPECT_EQ(sefaz_->Contagem("inutilizacoes"), 0);
}

TEST_F(InutilizarTest, PendentesSaoAsLacunasDaSequencia)
{
    Iniciar();
    // Number 1 held by a concluded keyed sale, 2 by an open keyed sale (it
    // will still send its number), 3 drawn by a process killed before it
    // recorded it; 4 a keyless row with its number (never drawn: the
    // sequence is at 3).
    const QString chave = QStringLiteral("3524031234567800019065001000000%1123456781");
    Executar(
        QStringLiteral("INSERT INTO VENDAS (EMPRESA, TERMINAL, OPERADOR, OPERACAO, STATUS, TIPONF, MODELO, "
                       "NOTAFISCAL, NFE_CHAVEACESSO) VALUES (1, 1, 1, 'S', 'S', 'NFCE', '65', 1, '%1')")
            .arg(chave.arg(1)));
    Executar(
        QStringLiteral("INSERT INTO VENDAS (EMPRESA, TERMINAL, OPERADOR, OPERACAO, STATUS, TIPONF, MODELO, "
                       "NOTAFISCAL, NFE_CHAVEACESSO) VALUES (1, 1, 1, 'S', 'ABERTO', 'NFCE', '65', 2, '%1')")
            .arg(chave.arg(2)));
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET NFCE_SEQUENCIA = 3;");
    QStringList lista;
    int antes = -1;
    RodarJanela([&](TFrmInutilizar& janela) {
        antes = janela.quenfce->rowCount();
        janela.lblSeqNaoUtilizada->click();
        for (int i = 0; i < janela.quenfce->rowCount(); ++i)
            lista << janela.quenfce->item(i, 0)->text();
        EXPECT_EQ(janela.quenfce->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NOTA FISCAL"));
    });
    EXPECT_EQ(antes, 0) << "empty until the link is clicked";
    EXPECT_EQ(lista, QStringList{QStringLiteral("3")});
}

// A range voided ahead of the sequence (accepted by the window, 102 from the authority, or 563
// when it was voided before) is never drawn: the next sale takes the number after it. Voided
// numbers leave the pending list; a number drawn and never recorded stays on it.
TEST_F(InutilizarTest, FaixaAFrenteNuncaESorteada)
{
    Iniciar();
    const int primeira = Vender();
    ASSERT_EQ(Valor(QStringLiteral("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=%1").arg(primeira)).toInt(),
              1);
    {
        cancelamentoteste::RespondedorCaixas caixas;
        ASSERT_TRUE(RodarJanela([](TFrmInutilizar& janela) {
            Inutilizar(janela, QStringLiteral("2"), QStringLiteral("3"));
        })) << dialogos_.Texto();
    }
    EXPECT_EQ(sefaz_->Contagem("inutilizacoes"), 1);
    // The answer lost before it was recorded: voided again, the authority's 563 answered and the
    // range recorded all the same.
    env_->runSql(pdvtest::Database::Terminal, "DELETE FROM NFCE_INUTILIZACOES;");
    dialogos_.Limpar();
    {
        cancelamentoteste::RespondedorCaixas caixas;
        EXPECT_TRUE(RodarJanela([](TFrmInutilizar& janela) {
            Inutilizar(janela, QStringLiteral("2"), QStringLiteral("3"));
        })) << dialogos_.Texto();
    }
    EXPECT_TRUE(TSequencias(Contexto().ConexaoTerminal()).NumeroInutilizadoNFCe(1, 3));

    const int segunda = Vender();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOTAFISCAL FROM VENDAS WHERE CODIGO=%1").arg(segunda)).toInt(), 4);
    EXPECT_EQ(Valor(QStringLiteral("SELECT NFE_TRANSMITIDO FROM VENDAS WHERE CODIGO=%1").arg(segunda))
                  .toString()
                  .trimmed(),
              QStringLiteral("SIM"));

    // Drawn and never recorded.
    TSequencias(Contexto().ConexaoTerminal()).ProximaSequenciaNFCe(Contexto().Configuracao.TerminalPDV);
    QStringList lista;
    RodarJanela([&](TFrmInutilizar& janela) {
        janela.lblSeqNaoUtilizada->click();
        for (int i = 0; i < janela.quenfce->rowCount(); ++i)
            lista << janela.quenfce->item(i, 0)->text();
    });
    EXPECT_EQ(lista, QStringList{QStringLiteral("5")});
}

// A voiding whose answer was lost before it was recorded (the stored proof saved, the row not
// written): the same range again is answered 563, and the window records the stored voiding with
// its protocol and confirms it as the first answer would have been. Without the stored proof the
// range is recorded as voided without protocol, and the cashier told the protocol is unknown.
TEST_F(InutilizarTest, RepeticaoAposRespostaPerdidaGravaOProtocoloGuardado)
{
    Iniciar();
    const struct {
        const char* nome;
        bool guardada;
    } casos[] = {{"com a inutilização guardada", true}, {"sem ela", false}};
    int inicial = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto faixa = DoisNumeros(inicial);
        const QString confirmacao = Confirmacao(faixa);
        const QString protocolo = Protocolo(inicial);
        ASSERT_EQ(protocolo.size(), 15) << confirmacao.toStdString();

        env_->runSql(pdvtest::Database::Terminal, "DELETE FROM NFCE_INUTILIZACOES;");
        if (!c.guardada)
            std::filesystem::remove(Servico().NomeArquivo);
        dialogos_.Limpar();
        cancelamentoteste::RespondedorCaixas caixas;
        const bool fechou = RodarJanela(faixa);
        EXPECT_EQ(Servico().cStat(), 563);
        EXPECT_TRUE(TSequencias(Contexto().ConexaoTerminal()).NumeroInutilizadoNFCe(1, inicial + 1));
        if (c.guardada) {
            EXPECT_TRUE(fechou) << dialogos_.Texto();
            EXPECT_EQ(dialogos_.Texto(), "");
            ASSERT_EQ(caixas.textos.size(), 2u);
            EXPECT_EQ(caixas.textos[1], confirmacao);
            EXPECT_EQ(Protocolo(inicial), protocolo);
        } else {
            EXPECT_TRUE(fechou) << dialogos_.Texto();
            EXPECT_EQ(dialogos_.Texto(), "");
            ASSERT_EQ(caixas.textos.size(), 2u);
            ConfirmacaoSemProtocolo(caixas.textos[1], inicial);
            EXPECT_EQ(Registros(inicial, inicial + 1), QStringList{QString()});
        }
        inicial += 10;
    }
    EXPECT_EQ(sefaz_->Contagem("inutilizacoes"), 2);
}

// A range voided and then asked again, in the same month or the next (the cashier did not know,
// or the answer was lost before the range was recorded): the authority answers 563, and the window
// confirms the stored voiding as the first answer did, whichever month's folder holds its proof.
// The range is recorded once, with the first protocol, and the 563 never takes the proof's name.
// With the proof's file gone, the range recorded with its protocol is confirmed with that protocol.
TEST_F(InutilizarTest, FaixaInutilizadaOutraVezRegistradaUmaVezComOPrimeiroProtocolo)
{
    Iniciar();
    emitidasteste::TRelogioComponente relogio;
    const struct {
        const char* nome;
        int meses;
        bool perdida;          // the first answer lost before the range was recorded
        bool semProva = false; // the proof's file lost, the range recorded with its protocol
    } casos[] = {
        {"no mesmo mês", 0, false},
        {"no mês seguinte", 1, false},
        {"no mês seguinte, a resposta perdida", 1, true},
        {"no mês seguinte, o arquivo da prova perdido", 1, false, true},
    };
    int inicial = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto faixa = DoisNumeros(inicial);
        relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(0, 15));
        const QString confirmacao = Confirmacao(faixa);
        const QStringList registro = Registros(inicial, inicial + 1);
        ASSERT_EQ(registro.size(), 1);
        ASSERT_EQ(registro[0].size(), 15) << confirmacao.toStdString();
        const std::string prova = Servico().NomeArquivo;
        const std::string nome = std::filesystem::path(prova).filename().string();

        if (c.perdida)
            env_->runSql(pdvtest::Database::Terminal, "DELETE FROM NFCE_INUTILIZACOES;");
        if (c.semProva) {
            ASSERT_TRUE(std::filesystem::remove(prova));
        }
        relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(c.meses, 3));
        dialogos_.Limpar();
        cancelamentoteste::RespondedorCaixas caixas;
        EXPECT_TRUE(RodarJanela(faixa)) << dialogos_.Texto();
        EXPECT_EQ(Servico().cStat(), 563);
        EXPECT_EQ(dialogos_.Texto(), "");
        ASSERT_EQ(caixas.textos.size(), 2u);
        EXPECT_EQ(Registros(inicial, inicial + 1), registro);
        if (c.semProva) {
            // Confirmed by the authority's 563, with the protocol the range was recorded with.
            EXPECT_TRUE(caixas.textos[1].startsWith(
                QStringLiteral("Numeração %1 a %2 inutilizada na SEFAZ.\r\n563 - ")
                    .arg(inicial)
                    .arg(inicial + 1)))
                << caixas.textos[1].toStdString();
            EXPECT_TRUE(caixas.textos[1].endsWith(QStringLiteral("Protocolo: ") + registro[0]))
                << caixas.textos[1].toStdString();
        } else {
            EXPECT_EQ(caixas.textos[1], confirmacao);
            EXPECT_EQ(Servico().NomeArquivo, prova);
            EXPECT_EQ(emitidasteste::InutilizacoesComONome(Componente(), nome),
                      std::vector<std::string>{prova});
        }
        inicial += 10;
    }
    EXPECT_EQ(sefaz_->Contagem("inutilizacoes"), 4);
}

// The authority voids the range and its answer never arrives (the stand-in closes the connection
// after processing it): the window shows the failure and stays open, nothing recorded. Voided
// again, the same month or the next, the authority answers 563 and no proof is stored here: the
// range is recorded once as voided, its protocol unknown, the cashier told the SEFAZ voided it
// before and its answer was not received here, and the window closes. The 563 is kept under a
// name of its own; no file takes the proof's. A third try, answered alike to the byte, is taken
// for the authority's answer it is and records nothing more.
TEST_F(InutilizarTest, RespostaPerdidaA563RegistraAFaixaInutilizadaSemProtocolo)
{
    Iniciar();
    emitidasteste::TRelogioComponente relogio;
    const struct {
        const char* nome;
        int meses;
    } casos[] = {{"no mesmo mês", 0}, {"no mês seguinte", 1}};
    int inicial = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto faixa = DoisNumeros(inicial);
        relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(0, 15));
        sefaz_->Controle(R"({"NfeInutilizacao": {"falha": "fechar"}})");
        dialogos_.Limpar();
        {
            cancelamentoteste::RespondedorCaixas caixas;
            EXPECT_FALSE(RodarJanela(faixa));
        }
        EXPECT_TRUE(aberto_);
        EXPECT_NE(dialogos_.Texto(), "");
        EXPECT_EQ(Registros(inicial, inicial + 1), QStringList{});
        const std::string nome = KeepDigits(Servico().ID) + "-procInutNFe";

        // The two tries' answers alike to the byte, as within one second.
        sefaz_->Controle(R"({"NfeInutilizacao": {"dhRecbto": "2025-06-02T10:00:00-03:00"}})");
        relogio.Acertar(emitidasteste::TRelogioComponente::MesesDepois(c.meses, 3));
        for (const char* vez : {"a primeira repetição", "a segunda"}) {
            SCOPED_TRACE(vez);
            dialogos_.Limpar();
            cancelamentoteste::RespondedorCaixas caixas;
            EXPECT_TRUE(RodarJanela(faixa)) << dialogos_.Texto();
            EXPECT_EQ(Servico().cStat(), 563);
            EXPECT_EQ(dialogos_.Texto(), "");
            ASSERT_EQ(caixas.textos.size(), 2u);
            ConfirmacaoSemProtocolo(caixas.textos[1], inicial);
            EXPECT_EQ(Registros(inicial, inicial + 1), QStringList{QString()});
            EXPECT_TRUE(Resultado(inicial).startsWith(QStringLiteral("563 - ")))
                << Resultado(inicial).toStdString();
            EXPECT_TRUE(Resultado(inicial).endsWith(QStringLiteral("(protocolo desconhecido)")))
                << Resultado(inicial).toStdString();
            EXPECT_EQ(emitidasteste::InutilizacoesComONome(Componente(), nome + ".xml"),
                      std::vector<std::string>{})
                << "no file of the proof's name";
            EXPECT_EQ(emitidasteste::InutilizacoesComONome(Componente(), nome + "-563.xml").size(), 1u);
        }
        EXPECT_TRUE(TSequencias(Contexto().ConexaoTerminal()).NumeroInutilizadoNFCe(1, inicial + 1));
        inicial += 10;
    }
    EXPECT_EQ(sefaz_->Contagem("inutilizacoes"), 2);
}

} // namespace
