// "Pendências de NFC-e" as the cashier reads it: a ledger holding an entry of
// each situation and reason, with the long answers the settling writes, opened
// at the size it takes by itself. Every cell's text is whole in its column or
// whole in its tooltip, every heading whole, nothing behind a horizontal
// scroll bar. The same test runs again on a real X display (Xvfb at
// 1280x1024, the platform and fonts the demo gets): widths measured offscreen
// are not the ones a cashier sees.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QWindow>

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

class PendenciasNFCeTelaTest : public janelateste::TesteJanelaPrincipal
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

// A cell's text laid out as the grid draws it (word wrap in the room its column leaves): whole
// when no line is wider than that room and its lines fit the row's height.
bool Inteira(const QString& texto, const QFont& fonte, int largura, int altura)
{
    QTextLayout layout(texto, fonte);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opcao);
    int linhas = 0;
    qreal maior = 0;
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        linha.setLineWidth(largura);
        maior = std::max(maior, linha.naturalTextWidth());
        ++linhas;
    }
    layout.endLayout();
    return maior <= largura && linhas * QFontMetrics(fonte).height() <= altura;
}

TEST_F(PendenciasNFCeTelaTest, CadaCelulaInteiraOuNaDica)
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
    std::cout << "[ INFO     ] " << qPrintable(QGuiApplication::platformName()) << ", screen " << tela.width()
              << "x" << tela.height() << ", window " << janela.width() << "x" << janela.height() << ", font "
              << qPrintable(janela.grdPendencias->font().toString()) << std::endl;
    EXPECT_LE(janela.frameGeometry().width(), tela.width());

    QTableView* grade = janela.grdPendencias;
    // A screen of 1280 pixels holds every column (the offscreen one is narrower).
    if (tela.width() >= 1280) {
        EXPECT_EQ(grade->horizontalScrollBar()->maximum(), 0) << "columns behind a scroll bar";
    }
    const int margens = 2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1);
    const int margensCabecalho = 2 * grade->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grade);
    for (int c = 0; c < TFrmPendenciasNFCe::cColunas; ++c) {
        const QString titulo = janela.FModelo->horizontalHeaderItem(c)->text();
        EXPECT_LE(grade->horizontalHeader()->fontMetrics().horizontalAdvance(titulo) + margensCabecalho,
                  grade->columnWidth(c))
            << titulo.toStdString();
        for (int r = 0; r < janela.FModelo->rowCount(); ++r) {
            const QModelIndex indice = janela.FModelo->index(r, c);
            auto* delegado = qobject_cast<QStyledItemDelegate*>(grade->itemDelegateForIndex(indice));
            ASSERT_TRUE(delegado);
            const QString texto = delegado->displayText(indice.data(), QLocale());
            // The room less the cell's grid line.
            if (Inteira(texto, grade->font(), grade->columnWidth(c) - margens - 1, grade->rowHeight(r)))
                continue;
            EXPECT_EQ(indice.data(Qt::ToolTipRole).toString().toStdString(),
                      indice.data().toString().toStdString())
                << titulo.toStdString() << " cut without its tooltip: " << texto.toStdString() << " in "
                << grade->columnWidth(c) << " px";
        }
    }
    // Each situation and reason shown as written.
    for (int r = 0; r < janela.FModelo->rowCount(); ++r) {
        EXPECT_EQ(janela.FModelo->item(r, TFrmPendenciasNFCe::cSituacao)->text(),
                  QString::fromLatin1(kLedger[r].situacao));
        EXPECT_EQ(janela.FModelo->item(r, TFrmPendenciasNFCe::cMotivo)->text(),
                  TPendenciasNFCe::TextoMotivo(QString::fromLatin1(kLedger[r].motivo)));
    }
}

// The test above on a real X display of 1280x1024, started for it (Xvfb tells its free display
// number through a descriptor) and stopped by its PID.
TEST(PendenciasNFCeX11Test, CadaCelulaInteiraNoDisplayReal)
{
    janelateste::GarantirAplicacao();
    QProcess xvfb;
    xvfb.setProgram(QStringLiteral("Xvfb"));
    xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.start();
    ASSERT_TRUE(xvfb.waitForStarted(60000)) << "Xvfb: " << xvfb.errorString().toStdString();
    QByteArray numero;
    for (const QDeadlineTimer prazo(60000); !numero.contains('\n') && !prazo.hasExpired();) {
        if (xvfb.state() != QProcess::Running)
            break;
        xvfb.waitForReadyRead(1000);
        numero += xvfb.readAllStandardOutput();
    }
    ASSERT_TRUE(numero.contains('\n'))
        << "no display from Xvfb: " << xvfb.readAllStandardError().toStdString();
    const QString display = QStringLiteral(":") + QString::fromLatin1(numero.trimmed());

    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.insert(QStringLiteral("DISPLAY"), display);
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {QStringLiteral("--gtest_filter=PendenciasNFCeTelaTest.CadaCelulaInteiraOuNaDica")});
    ASSERT_TRUE(filho.waitForStarted(60000));
    const bool terminou = filho.waitForFinished(300000);
    const std::string saida = filho.readAll().toStdString();
    xvfb.terminate();
    EXPECT_TRUE(xvfb.waitForFinished(60000));
    ASSERT_TRUE(terminou) << saida;
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida;
    EXPECT_EQ(filho.exitCode(), 0) << saida;
    EXPECT_NE(saida.find("[  PASSED  ] 1 test"), std::string::npos) << saida;
    EXPECT_NE(saida.find("[ INFO     ] xcb"), std::string::npos) << saida;
}

} // namespace
