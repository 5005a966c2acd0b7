// The grids of the issued-documents windows as the cashier reads them, on the
// offscreen platform and again on a real X display (Xvfb at 1280x1024, the
// platform and fonts the demo gets), where widths differ:
// - "Pendências de NFC-e" with a ledger holding an entry of each situation and
//   reason and the long answers the settling writes, opened at the size it
//   takes by itself: every cell's text whole in its column or whole in its
//   tooltip, every heading whole, nothing behind a horizontal scroll bar;
// - "Notas Emitidas" of an NFC-e terminal: every heading whole, a date and an
//   access key whole in their columns.

#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include "CelulasInteiras.h"
#include "DisplayX11.h"
#include "FManutencaoNFe.h"
#include "FPendenciasNFCe.h"
#include "FPrincipal.h"
#include "PendenciasNFCe.h"
#include "RespondedorVenda.h"

namespace
{

struct LinhaLedger {
    const char* motivo;
    const char* chave;
    int numero;
    int venda;
    const char* substituta;
    const char* situacao;
    const char* resultado;
    const char* protocolo;
};

// One entry of each situation, each reason, the longest answers the settling writes.
const LinhaLedger kLedger[] = {
    {"CONTINGENCIA", "35241212345678000190650010000000141000000141", 14, 1207,
     "35241212345678000190650010000000159000000159", "PENDENTE",
     "NFC-e autorizada; a NFC-e 35241212345678000190650010000000159000000159 que a substitui ainda não foi "
     "autorizada (108 - Serviço Paralisado Momentaneamente (curto prazo)): reenvie-a em \"Notas Emitidas\".",
     ""},
    {"CONTINGENCIA", "35241212345678000190650010000000121000000121", 12, 1205,
     "35241212345678000190650010000000139000000139", "CANCELADA",
     "135 - Evento registrado e vinculado a NFC-e", "135241200012345"},
    {"RECUSADA", "35241212345678000190650010000000111000000111", 11, 1204, "", "INUTILIZADA",
     "102 - Inutilização de número homologado", "135241200012344"},
    {"CONTINGENCIA", "35241212345678000190650010000000101000000101", 10, 1203,
     "35241212345678000190650010000000169000000169", "DENEGADA",
     "301 - Uso Denegado: Irregularidade fiscal do emitente", "135241200012343"},
    {"CONTINGENCIA", "35241212345678000190650010000000091000000091", 9, 1202,
     "35241212345678000190650010000000179000000179", "JA CANCELADA", "101 - Cancelamento de NF-e homologado",
     ""},
    {"CONTINGENCIA", "35241212345678000190650010000000081000000081", 8, 1201,
     "35241212345678000190650010000000189000000189", "MANTIDA",
     "A NFC-e 35241212345678000190650010000000189000000189 que a substituía foi denegada: esta NFC-e voltou "
     "a ser o documento da venda.",
     ""},
    {"SEM REGISTRO", "", 7, 0, "", "PENDENTE", "", ""},
};

class ColunasInteirasTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    void Gravar()
    {
        QSqlQuery q(janela_->Contexto().ConexaoTerminal());
        // Listed newest first: the first entry of the table takes the highest id.
        int id = static_cast<int>(std::size(kLedger)) + 1;
        for (const LinhaLedger& l : kLedger) {
            ASSERT_TRUE(q.prepare(
                QStringLiteral("INSERT INTO NFCE_PENDENCIAS (ID, MOTIVO, CHAVE, NUMERO, SERIE, MODELO, ANO, "
                               "CNF, VENDA, TERMINAL, "
                               "CHAVE_SUBSTITUTA, SITUACAO, RESULTADO, PROTOCOLO, DATA, DATA_RESULTADO) "
                               "VALUES (?, ?, ?, ?, 1, 65, 2024, 0, ?, 1, ?, ?, ?, ?, ?, ?)")));
            --id;
            const auto texto = [](const char* t) {
                return *t ? QVariant(QString::fromUtf8(t)) : QVariant(QMetaType(QMetaType::QString));
            };
            q.addBindValue(id);
            q.addBindValue(QString::fromLatin1(l.motivo));
            q.addBindValue(texto(l.chave));
            q.addBindValue(l.numero);
            q.addBindValue(l.venda > 0 ? QVariant(l.venda) : QVariant(QMetaType(QMetaType::Int)));
            q.addBindValue(texto(l.substituta));
            q.addBindValue(QString::fromLatin1(l.situacao));
            q.addBindValue(texto(l.resultado));
            q.addBindValue(texto(l.protocolo));
            q.addBindValue(QDateTime(QDate(2024, 12, 14), QTime(14, id)));
            q.addBindValue(QDateTime(QDate(2024, 12, 14), QTime(15, id)));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
};

TEST_F(ColunasInteirasTest, PendenciasCadaCelulaInteiraOuNaDica)
{
    Preparar({});
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    ASSERT_NO_FATAL_FAILURE(Gravar());

    TFrmPendenciasNFCe janela(janela_->Contexto(), janela_.get());
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela, 60000));
    QApplication::processEvents();
    ASSERT_EQ(janela.FModelo->rowCount(), static_cast<int>(std::size(kLedger)));
    const QRect tela = janela.screen()->availableGeometry();
    pdvtest::AnotarPlataforma();
    EXPECT_LE(janela.frameGeometry().width(), tela.width());

    QTableView* grade = janela.grdPendencias;
    // A screen of 1280 pixels holds every column (the offscreen one is narrower).
    if (tela.width() >= 1280) {
        EXPECT_EQ(grade->horizontalScrollBar()->maximum(), 0) << "columns behind a scroll bar";
    }
    for (int c = 0; c < TFrmPendenciasNFCe::cColunas; ++c) {
        const QString titulo = janela.FModelo->horizontalHeaderItem(c)->text();
        EXPECT_TRUE(pdvtest::CabecalhoInteiro(grade, c)) << titulo.toStdString();
        for (int r = 0; r < janela.FModelo->rowCount(); ++r) {
            const QModelIndex indice = janela.FModelo->index(r, c);
            if (pdvtest::CelulaInteira(grade, r, c, pdvtest::TextoExibido(grade, indice)))
                continue;
            EXPECT_EQ(indice.data(Qt::ToolTipRole).toString().toStdString(),
                      indice.data().toString().toStdString())
                << titulo.toStdString() << " cut without its tooltip, in " << grade->columnWidth(c) << " px";
        }
    }
    // Each situation and reason shown as written.
    for (int r = 0; r < janela.FModelo->rowCount(); ++r) {
        EXPECT_EQ(janela.FModelo->item(r, TFrmPendenciasNFCe::cSituacao)->text(),
                  QString::fromLatin1(kLedger[r].situacao));
        EXPECT_EQ(janela.FModelo->item(r, TFrmPendenciasNFCe::cMotivo)->text(),
                  TPendenciasNFCe::TextoMotivo(QString::fromLatin1(kLedger[r].motivo)));
    }

    // "Situação" dragged to the width of "PENDENTE": "JA CANCELADA" gets its tooltip, and loses it
    // once the column is wide again; "PENDENTE", still whole, keeps none.
    const int situacao = TFrmPendenciasNFCe::cSituacao;
    const int largura = grade->columnWidth(situacao);
    const int linha = 4;
    ASSERT_EQ(janela.FModelo->item(linha, situacao)->text(), QStringLiteral("JA CANCELADA"));
    grade->horizontalHeader()->resizeSection(
        situacao, grade->fontMetrics().horizontalAdvance(QStringLiteral("PENDENTE")) + 12);
    EXPECT_EQ(janela.FModelo->item(linha, situacao)->toolTip(), QStringLiteral("JA CANCELADA"));
    EXPECT_EQ(janela.FModelo->item(0, situacao)->toolTip(), QString());
    grade->horizontalHeader()->resizeSection(situacao, largura);
    EXPECT_EQ(janela.FModelo->item(linha, situacao)->toolTip(), QString());
}

TEST_F(ColunasInteirasTest, NotasEmitidasCabecalhosInteiros)
{
    Preparar({.terminal = pdvtest::TerminalConfig::NFCe});
    Abrir();
    ASSERT_TRUE(janela_->InicioConcluido());
    pdvtest::AnotarPlataforma();

    TFrmManutencaoNFe janela(janela_->Contexto(), janela_.get());
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela, 60000));
    QApplication::processEvents();
    ASSERT_EQ(janela.windowTitle(), QStringLiteral("Vendas Emitidas (NFC-e)"));
    const QAbstractItemModel* modelo = janela.grdNFe->model();
    ASSERT_EQ(modelo->columnCount(), 9);
    for (int c = 0; c < modelo->columnCount(); ++c) {
        EXPECT_FALSE(janela.grdNFe->isColumnHidden(c)) << c;
        EXPECT_TRUE(pdvtest::CabecalhoInteiro(janela.grdNFe, c))
            << modelo->headerData(c, Qt::Horizontal).toString().toStdString() << " in "
            << janela.grdNFe->columnWidth(c) << " px";
    }
    const struct {
        int coluna;
        QString texto;
    } maiores[] = {{0, QStringLiteral("31/12/2024")}, {7, QString(44, QLatin1Char('8'))}};
    for (const auto& m : maiores)
        EXPECT_TRUE(pdvtest::TextoInteiro(m.texto, janela.grdNFe->font(),
                                          pdvtest::EspacoDaCelula(janela.grdNFe, m.coluna), 1000, false))
            << m.texto.toStdString() << " in " << janela.grdNFe->columnWidth(m.coluna) << " px";
}

// The tests above on a real X display of 1280x1024.
TEST(ColunasInteirasX11Test, NoDisplayReal)
{
    janelateste::GarantirAplicacao();
    const pdvtest::ResultadoX11 r = pdvtest::RodarNoDisplayX11("ColunasInteirasTest.*");
    EXPECT_TRUE(r.passou) << r.saida;
}

} // namespace
