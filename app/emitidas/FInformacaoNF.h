#pragma once
// "Informações Gerais": what the authority says of an NFC-e, in a read-only
// fixed-font memo. In the mode "STATUSNF" (the only one in use) the document
// of the file given is loaded and its key queried: key, protocol, status
// code and reason. The window writes nothing.
//
// The NF-e component must outlive the window; its document list is left
// empty. User-interface thread only.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
namespace nfe
{
class TZURoNFe;
}

class TFrmInformacaoNF : public QDialog
{
    Q_OBJECT
  public:
    TFrmInformacaoNF(nfe::TZURoNFe& componente, QString arquivoLocal, QWidget* pai = nullptr);

    QString FTipo = QStringLiteral("STATUSNF");
    QPlainTextEdit* mmInformacao;
    QPushButton* btnSair;

    // The memo filled for the mode (the query at the authority); raises the
    // component's error, the document list emptied either way.
    void Preencher();

  private:
    nfe::TZURoNFe& FComponente;
    QString FArquivo;
};
