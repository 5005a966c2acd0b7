// The list of the issued-documents window and its totals, through F10, F7 of
// the real main window: rows written straight into the demo database (no
// document needed), on a fiscal NFC-e terminal and on a non-fiscal one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>

#include "ManutencaoNFeTestBase.h"
#include "MontagemFiscalTeste.h"
#include "ServicosFiscaisPrincipal.h"
#include "SituacaoFiscal.h"

namespace
{

// Each test calls Iniciar first, writes its rows with Venda and Chave, then reads the window
// inside NaJanela and compares afterwards. The order matters: the row helpers use the connection
// and terminal number of the main window, and the list is read when the issued-documents window
// opens.
class ManutencaoNFeTotaisTest : public emitidasteste::TesteManutencao
{
  protected:
    // The fiscal services are set up in the callback given to Abrir, with a preview factory that
    // fills previas_. InstalarJanelas comes last because it works on janela_, which Abrir creates.
    void Iniciar(pdvtest::TerminalConfig terminal)
    {
        Preparar({.terminal = terminal});
        AbrirCaixa();
        Abrir([this](TContextoPrincipal& ctx) {
            fiscalteste::MontarComponentes(ctx);
            ctx.ServicosFiscais = std::make_unique<TServicosFiscais>(
                ctx, [this] { return std::make_unique<emitidasteste::PreviewGravado>(previas_); });
        });
        ASSERT_TRUE(janela_->InicioConcluido());
        InstalarJanelas();
    }

    // A row of this terminal and operator (or of operator `operador`) on that day; its CODIGO.
    int Venda(const char* tipo, double total, const char* situacao, const char* dia = "2024-03-05",
              int operador = 1)
    {
        // The terminal number is taken from the running configuration, since the list filters by
        // terminal and a row of another one would not show.
        const TContextoPrincipal& ctx = janela_->Contexto();
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral(
            "INSERT INTO VENDAS (EMISSAO, TERMINAL, OPERADOR, TIPONF, MODELO, OPERACAO, STATUS, TOTAL_NF, "
            "VALOR_PRODUTOS, VALORDINHEIRO, QTDE_PRODUTOS, NFE_SITUACAOSEFAZ, NFE_TRANSMITIDO, NOTAFISCAL) "
            "VALUES (:DIA, :TERMINAL, :OPERADOR, :TIPO, :MODELO, 'S', 'S', :TOTAL, :TOTAL2, :TOTAL3, 1, "
            ":SITUACAO, "
            ":TRANSMITIDO, 7) RETURNING CODIGO"));
        q.bindValue(QStringLiteral(":DIA"), QDate::fromString(QString::fromUtf8(dia), Qt::ISODate));
        q.bindValue(QStringLiteral(":TERMINAL"), ctx.Configuracao.TerminalPDV);
        q.bindValue(QStringLiteral(":OPERADOR"), operador);
        q.bindValue(QStringLiteral(":TIPO"), QString::fromUtf8(tipo));
        // The model follows the type: "NFCE" gives 65, "SAT" gives 59 and any other type gives
        // "PDV".
        const QString modelo = QString::fromUtf8(tipo) == QLatin1String("NFCE")  ? QStringLiteral("65")
                               : QString::fromUtf8(tipo) == QLatin1String("SAT") ? QStringLiteral("59")
                                                                                 : QStringLiteral("PDV");
        q.bindValue(QStringLiteral(":MODELO"), modelo);
        // One amount fills the document total, the products value and the cash value, so the sale
        // reads as paid exactly in cash. The reprint test relies on this when it looks for "
        // Dinheiro".
        q.bindValue(QStringLiteral(":TOTAL"), total);
        q.bindValue(QStringLiteral(":TOTAL2"), total);
        q.bindValue(QStringLiteral(":TOTAL3"), total);
        q.bindValue(QStringLiteral(":SITUACAO"), QString::fromUtf8(situacao));
        // A row with no situation is stored as OFFLINE and any other as SIM, a cancelled one
        // included.
        q.bindValue(QStringLiteral(":TRANSMITIDO"),
                    std::string(situacao).empty() ? QStringLiteral("OFFLINE") : QStringLiteral("SIM"));
        // The INSERT returns its CODIGO as a result row, so next() has to step onto it before
        // value(0) is read. On failure the test is marked failed and the method returns 0.
        EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        return q.value(0).toInt();
    }

    // The row's CF-e key, as the issue of a CF-e records it.
    void Chave(int codigo, const QString& chave)
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral("UPDATE VENDAS SET NFE_CHAVEACESSO=:CHAVE WHERE CODIGO=:CODIGO"));
        q.bindValue(QStringLiteral(":CHAVE"), chave);
        q.bindValue(QStringLiteral(":CODIGO"), codigo);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // One entry for each preview the fiscal services show. PreviewGravado keeps a reference to
    // this vector and appends its lines on ShowModal.
    std::vector<QStringList> previas_;
};

// Seven sales, of which four belong in the list: 10,00, 5,00, 7,00 and the CF-e of 3,00. The PDV
// sale, the one of February and the one of operator 2 must stay out.
TEST_F(ManutencaoNFeTotaisTest, TotaisDoPeriodoEPeriodoVazio)
{
    Iniciar(pdvtest::TerminalConfig::NFCe);
    Venda("NFCE", 10.0, "Autorizado o uso da NF-e");
    Venda("NFCE", 5.0, "CANCELADA");
    Venda("NFCE", 7.0, "Autorizado o uso da NF-e");
    const int cfe = Venda("SAT", 3.0, "");
    const int pdv = Venda("PDV", 2.0, "");
    Venda("NFCE", 9.0, "Autorizado o uso da NF-e", "2024-02-29");
    Venda("NFCE", 8.0, "Autorizado o uso da NF-e", "2024-03-05", 2);

    // Values are copied out while the window is open, because NaJanela closes it before the
    // comparisons run.
    struct Visto {
        QString titulo, total, autorizadas, canceladas, consulta;
        int linhas = 0;
        bool cfeListada = false, pdvListada = false;
        QColor corOffline;
        bool botoesFiscais = false;
        QString totalVazio, autorizadasVazio, canceladasVazio;
        // Starts at -1 so that the expected 0 can come only from a real reading.
        int linhasVazio = -1;
    } v;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        v.titulo = janela.windowTitle();
        v.consulta = janela.TextoConsulta();
        v.linhas = janela.QuantidadeLinhas();
        v.total = janela.totalemitidas->text();
        v.autorizadas = janela.lblAutorizadas->text();
        v.canceladas = janela.lblCanceladas->text();
        v.cfeListada = janela.SelecionarVenda(cfe);
        // Reads the current row, which SelecionarVenda has just moved to the CF-e, so this must
        // come before the PDV sale is looked for.
        v.corOffline = janela.grdNFe->model()
                           ->index(janela.grdNFe->currentIndex().row(), 6)
                           .data(Qt::ForegroundRole)
                           .value<QBrush>()
                           .color();
        v.pdvListada = janela.SelecionarVenda(pdv);
        v.botoesFiscais = !janela.btnSituacao->isHidden() && !janela.btnReenviar->isHidden();
        // A period without sales: the labels emptied, the total kept.
        // (The end first: each change reads the list again.)
        janela.edtDataFim->setDate(QDate(2023, 1, 31));
        // Were the start moved first, the period would stretch back over February and take in the
        // 9,00 sale, making the kept total 26,00 instead of 17,00.
        janela.edtDataInicio->setDate(QDate(2023, 1, 1));
        v.linhasVazio = janela.QuantidadeLinhas();
        v.totalVazio = janela.totalemitidas->text();
        v.autorizadasVazio = janela.lblAutorizadas->text();
        v.canceladasVazio = janela.lblCanceladas->text();
    }));
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(v.titulo, QStringLiteral("Vendas Emitidas (NFC-e)"));
    // Compared character by character, down to the missing space before the first AND. The pending
    // condition stands beside both the operator and the period, so a pending document is listed
    // whatever its operator or day, but still by terminal and type.
    EXPECT_EQ(v.consulta,
              QStringLiteral("SELECT * FROM VENDAS WHERE TIPONF IN ('NFCE','SAT')AND TERMINAL=:IDTERMINAL "
                             "AND (OPERADOR=:IDOPERADOR OR ") +
                  QLatin1String(kSqlDocumentoPendente) +
                  QStringLiteral(") AND (EMISSAO BETWEEN :PDATAINICIO AND :PDATAFIM OR ") +
                  QLatin1String(kSqlDocumentoPendente) +
                  QStringLiteral(") "
                                 "ORDER BY CODIGO DESC, EMISSAO DESC, NOTAFISCAL DESC "));
    EXPECT_EQ(v.linhas, 4) << "this month, this operator, NFC-e and CF-e rows";
    EXPECT_TRUE(v.cfeListada);
    EXPECT_FALSE(v.pdvListada);
    EXPECT_EQ(v.corOffline, QColor(Qt::red));
    EXPECT_TRUE(v.botoesFiscais);
    // 10,00 + 7,00: the cancelled 5,00 and the CF-e of 3,00 without a key are listed but not
    // added.
    EXPECT_EQ(v.total, QStringLiteral("17,00"));
    EXPECT_EQ(v.autorizadas, QStringLiteral("Notas Autorizadas : 2"));
    EXPECT_EQ(v.canceladas, QStringLiteral("Notas Canceladas : 1"));
    EXPECT_EQ(v.linhasVazio, 0);
    EXPECT_EQ(v.totalVazio, QStringLiteral("17,00"));
    EXPECT_EQ(v.autorizadasVazio, QString());
    EXPECT_EQ(v.canceladasVazio, QString());
}

// A CF-e holding its key counts with the authorised NFC-e and reads as issued;
// a cancelled one counts as cancelled; a CF-e sale without a key (nothing
// issued yet) counts nowhere.
TEST_F(ManutencaoNFeTotaisTest, CFeEmitidoContaComoNFCeAutorizada)
{
    Iniciar(pdvtest::TerminalConfig::NFCe);
    Venda("NFCE", 10.0, "Autorizado o uso da NF-e");
    const int emitido = Venda("SAT", 35.0, "");
    // The key alone makes this row count as issued, as its situation is left empty.
    Chave(emitido, QStringLiteral("CFe35240311222333000181590009000040190000011234"));
    const int cancelado = Venda("SAT", 4.0, "CANCELADA");
    Chave(cancelado, QStringLiteral("CFe35240311222333000181590009000040190000025678"));
    const int semChave = Venda("SAT", 3.0, "");

    QString total, autorizadas, canceladas;
    QStringList situacoes;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        total = janela.totalemitidas->text();
        autorizadas = janela.lblAutorizadas->text();
        canceladas = janela.lblCanceladas->text();
        for (int codigo : {emitido, cancelado, semChave}) {
            EXPECT_TRUE(janela.SelecionarVenda(codigo));
            situacoes
                << janela.grdNFe->model()->index(janela.grdNFe->currentIndex().row(), 8).data().toString();
        }
    }));
    EXPECT_EQ(Mensagens(), "");
    // 10,00 of the NFC-e plus 35,00 of the CF-e with a key. The cancelled 4,00 stays out although
    // it holds a key, and so does the 3,00 without one.
    EXPECT_EQ(total, QStringLiteral("45,00"));
    EXPECT_EQ(autorizadas, QStringLiteral("Notas Autorizadas : 2"));
    EXPECT_EQ(canceladas, QStringLiteral("Notas Canceladas : 1"));
    EXPECT_EQ(situacoes,
              QStringList({QStringLiteral("CF-e emitido pelo SAT"), QStringLiteral("CANCELADA"), QString()}));
}

// On a non-fiscal terminal the list turns around: the PDV sale shows and the NFC-e does not.
// Reprinting then goes through two preview factories, each recorded in its own vector.
TEST_F(ManutencaoNFeTotaisTest, TerminalNaoFiscalListaEReimprimeVendasPDV)
{
    Iniciar(pdvtest::TerminalConfig::PDV);
    const int pdv = Venda("PDV", 12.5, "");
    Venda("NFCE", 10.0, "Autorizado o uso da NF-e");

    QString titulo, coluna, cabecalho;
    int linhas = 0;
    // Both flags start at the opposite of what is expected, so neither check passes unless the
    // window was read.
    bool escondidas = false, botoesFiscais = true;
    std::vector<QStringList> previasJanela;
    ASSERT_TRUE(NaJanela([&](TFrmManutencaoNFe& janela) {
        titulo = janela.windowTitle();
        linhas = janela.QuantidadeLinhas();
        janela.SelecionarVenda(pdv);
        coluna = janela.grdNFe->model()->index(janela.grdNFe->currentIndex().row(), 1).data().toString();
        cabecalho = janela.grdNFe->model()->headerData(1, Qt::Horizontal).toString();
        escondidas = janela.grdNFe->isColumnHidden(2) && janela.grdNFe->isColumnHidden(6) &&
                     janela.grdNFe->isColumnHidden(7);
        // Joined with "or", so one fiscal button left showing is enough to fail the check.
        botoesFiscais = !janela.btnSituacao->isHidden() || !janela.btnDanfe->isHidden() ||
                        !janela.btnReenviar->isHidden() || !janela.btnInutilizar->isHidden();
        // The window's own factory is replaced before the click, which keeps its text apart from
        // the receipt that the fiscal services put in previas_.
        janela.CriarPreview = [&] { return std::make_unique<emitidasteste::PreviewGravado>(previasJanela); };
        janela.btnReimprimir->click();
    }));
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(titulo, QStringLiteral("Vendas Emitidas (PDV)"));
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(coluna, QString::number(pdv));
    EXPECT_EQ(cabecalho, QStringLiteral("Venda"));
    EXPECT_TRUE(escondidas);
    EXPECT_FALSE(botoesFiscais);
    // Both previews: the receipt's own, then the shorter text.
    ASSERT_EQ(previas_.size(), 1u);
    // An ASSERT, since element 0 is read below and an empty vector must end the test first.
    ASSERT_EQ(previasJanela.size(), 1u);
    // The sale number is padded with zeros to six digits: sale 12 prints as 000012.
    const QString numero = QStringLiteral("COMPROVANTE DE VENDA: %1").arg(pdv, 6, 10, QLatin1Char('0'));
    EXPECT_TRUE(previas_[0].join('\n').contains(numero));
    const QString texto = previasJanela[0].join('\n');
    EXPECT_TRUE(texto.contains(numero)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral(" VALOR A PAGAR R$:"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("12,50")));
    EXPECT_TRUE(texto.contains(QStringLiteral(" Dinheiro")));
    EXPECT_TRUE(texto.contains(QStringLiteral(" LOJA SOFTWARE ")));
}

} // namespace
