#pragma once
// What the issued-documents window, the cancellation of a sale and the
// voiding window share: the dialogs they show (the program's own by default,
// recorded by tests that want to), the local path of a sale's XML file and
// the check that it is there.

#include <functional>

#include <QString>

struct TDialogosEmitidas {
    // The shared message dialog (erro: red title band, fixed font).
    std::function<void(const QString& mensagem, const QString& titulo, bool erro)> MostrarMensagem;
    // The shared question, OK focused; true when confirmed.
    std::function<bool(const QString& mensagem, const QString& titulo)> Confirmar;
    // The fiscal-status window: shown (created when needed) or closed.
    std::function<void(const QString& titulo, const QString& status, bool mostrar)> MostrarStatusNFe;

    // The program's dialogs (MostrarMensagem, Confirmar, MostrarStatusNFe).
    static TDialogosEmitidas Programa();
};

// The local path of a stored NFE_ARQUIVO, trimmed: the Windows form
// ("C:\LOJAMESTRE\NFCe\Geradas\...") mapped under the drive root, a local path
// as it is.
QString ArquivoLocal(const QString& nfeArquivo);

// The XML file check: the local path when the trimmed path names an existing
// file. Otherwise "Arquivo XML não foi encontrado." + CR LF + the path, title
// "Documento Fiscal", in the error style, and a silent stop (Abort()).
QString VerificarArquivoXML(const QString& caminho, const TDialogosEmitidas& dialogos);

// The fiscal-status window shown for the life of the object and closed when
// it goes, whatever ends the action.
class TStatusAcao
{
  public:
    TStatusAcao(const TDialogosEmitidas& dialogos, const QString& titulo, const QString& status);
    ~TStatusAcao();
    // Closes it now (before a message); the destructor then does nothing.
    void Fechar();
    TStatusAcao(const TStatusAcao&) = delete;
    TStatusAcao& operator=(const TStatusAcao&) = delete;

  private:
    const TDialogosEmitidas& FDialogos;
    bool FAberta = true;
};
