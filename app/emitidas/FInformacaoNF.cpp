/*
 * Shows the authority's current answer about one NFC-e in a read-only memo. The constructor only
 * builds the window; Preencher must be called to load the file into the shared component, run the
 * query and write the text. The component's document list is borrowed for that call and emptied
 * when it ends.
 */
#include "FInformacaoNF.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "ZURoException.h"
#include "ZURoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeConsulta.h"
#include "nfeWebServices.h"

TFrmInformacaoNF::TFrmInformacaoNF(nfe::TZURoNFe& componente, QString arquivoLocal, QWidget* pai)
    : QDialog(pai), FComponente(componente), FArquivo(std::move(arquivoLocal))
{
    setWindowTitle(QStringLiteral("Informações Gerais"));
    resize(620, 360);
    mmInformacao = new QPlainTextEdit(this);
    mmInformacao->setObjectName(QStringLiteral("mmInformacao"));
    mmInformacao->setReadOnly(true);
    QFont fonte(QStringLiteral("Courier New"));
    fonte.setStyleHint(QFont::Monospace);
    // Families are tried in order, so the dotted labels stay aligned where Courier New is not
    // installed.
    fonte.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                       QStringLiteral("DejaVu Sans Mono")});
    mmInformacao->setFont(fonte);
    btnSair = new QPushButton(QStringLiteral("Sair (Esc)"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnSair);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mmInformacao);
    layout->addLayout(botoes);
}

void TFrmInformacaoNF::Preencher()
{
    if (FTipo != QLatin1String("STATUSNF"))
        return;
    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    // Empties the shared list on every way out, including an exception from the load or the query.
    struct Limpar {
        nfe::TNotasFiscais& notas;
        ~Limpar() { notas.Clear(); }
    } limpar{notas};
    // Starts from an empty list, so that the count below speaks of this file alone.
    notas.Clear();
    notas.LoadFromFile(FArquivo.toStdString());
    if (notas.Count() != 1)
        throw EZURoException("O arquivo \"" + FArquivo.toStdString() + "\" não contém uma NFC-e.");
    // The query leaves its answer in the component's Consulta object, which is read right after
    // it.
    FComponente.Consultar();
    nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    const QStringList linhas{
        QString(),
        QStringLiteral("SITUAÇÃO DA NFCE:"),
        QStringLiteral("Chave............: ") + QString::fromStdString(consulta.NFeChave()),
        QStringLiteral("Protocolo........: ") + QString::fromStdString(consulta.Protocolo()),
        QStringLiteral("Código Retorno...: ") + QString::number(consulta.cStat()),
        QStringLiteral("Situação.........: ") + QString::fromStdString(consulta.XMotivo()),
    };
    // Set in one go after the query, so a failure leaves the memo as it was.
    mmInformacao->setPlainText(linhas.join(QLatin1Char('\n')));
}
