/*
 * Supplies the program's own dialogs as replaceable callbacks, turns a stored XML path into a
 * local one, and ties the fiscal-status window to the life of an object. A callback left unset is
 * skipped, but a missing file still ends the action.
 */
#include "DialogosEmitidas.h"

#include <QFileInfo>

#include "Abort.h"
#include "FPergunta.h"
#include "FStatusNFe.h"
#include "PathMap.h"

TDialogosEmitidas TDialogosEmitidas::Programa()
{
    TDialogosEmitidas d;
    d.MostrarMensagem = [](const QString& mensagem, const QString& titulo, bool erro) {
        ::MostrarMensagem(mensagem, titulo, erro);
    };
    d.Confirmar = [](const QString& mensagem, const QString& titulo) { return ::Confirmar(mensagem, true, titulo); };
    d.MostrarStatusNFe = &::MostrarStatusNFe;
    return d;
}

QString ArquivoLocal(const QString& nfeArquivo)
{
    const QString caminho = nfeArquivo.trimmed();
    // A blank path stays empty, which VerificarArquivoXML then treats as a missing file.
    if (caminho.isEmpty())
        return caminho;
    return QString::fromStdString(platform::MapWindowsPath(caminho.toStdString()));
}

QString VerificarArquivoXML(const QString& caminho, const TDialogosEmitidas& dialogos)
{
    const QString local = ArquivoLocal(caminho);
    if (!local.isEmpty() && QFileInfo(local).isFile())
        return local;
    if (dialogos.MostrarMensagem)
        dialogos.MostrarMensagem(QStringLiteral("Arquivo XML não foi encontrado.\r\n") + caminho.trimmed(),
                                 QStringLiteral("Documento Fiscal"), true);
    // Abort() leaves by exception, so no path is returned here.
    Abort();
}

// Keeps a reference to `dialogos`, which must therefore outlive this object.
TStatusAcao::TStatusAcao(const TDialogosEmitidas& dialogos, const QString& titulo, const QString& status)
    : FDialogos(dialogos)
{
    if (FDialogos.MostrarStatusNFe)
        FDialogos.MostrarStatusNFe(titulo, status, true);
}

TStatusAcao::~TStatusAcao()
{
    Fechar();
}

void TStatusAcao::Fechar()
{
    if (!FAberta)
        return;
    // Cleared before the callback, so a second call or the destructor closes nothing twice.
    FAberta = false;
    if (FDialogos.MostrarStatusNFe)
        FDialogos.MostrarStatusNFe(QString(), QString(), false);
}
