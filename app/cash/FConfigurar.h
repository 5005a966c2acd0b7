#pragma once
// The configuration window TFrmConfigurar ("Configurações - Frente de Caixa"):
// the terminal's CONFIGURACAO row on the pages "Dados da Empresa",
// "Parâmetros Operacionais" and "NFC-e | SAT / MF-e" (plus a hidden ISSQN
// group), and the order-import keys on "Configurar Importação".
//
// Every bound widget is named after its column and hands what the operator
// changes to TConfigurarSistema, which writes only the changed columns.
// "&Gravar e Sair" saves, reloads the running checkout and closes;
// "&Cancelar e Sair" and Esc drop the changes.
//
// TJanelasFuncoesConfigurar is the functions panel's F8 with this window.

#include <functional>
#include <map>
#include <memory>

#include <QDialog>

#include "ConfigurarSistema.h"
#include "JanelasFuncoes.h"
#include "ServicosDispositivos.h"
#include "ServicosNFe.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QGroupBox;
class TContextoPrincipal;

class TFrmConfigurar : public QDialog
{
    Q_OBJECT
  public:
    // The window's own NF-e component (certificate serial) and receipt-printer
    // component (serial ports); the stand-ins when not given.
    TFrmConfigurar(TContextoPrincipal& contexto, std::function<void()> atualizarCaption,
                   QWidget* parent = nullptr, std::unique_ptr<IZURoNFe> nfe = {},
                   std::unique_ptr<IZURoPosPrinter> impressora = {});
    ~TFrmConfigurar() override;

    // The widget bound to the column (QLineEdit, QPlainTextEdit, QComboBox or QCheckBox).
    QWidget* Campo(const QString& coluna) const;
    TConfigurarSistema& Logica() { return FLogica; }

    QTabWidget* pgcPaginas;
    QGroupBox* grpISSQN;
    QLineEdit* edtNFCeCFOPDescricao;
    QLineEdit* edtSATCFOPDescricao;
    QPushButton* btnCertificado;
    QPushButton* btnSerieCertificado;
    QPushButton* btnSATDLL;
    QLineEdit* edtCaminhoImportacao;
    QPushButton* btnCaminhoImportacao;
    QCheckBox* chkUsarImportacao;
    QPushButton* btnConfirmarImportacao;
    QPushButton* btnTestarConexao;
    QPushButton* btnGravar;
    QPushButton* btnCancelar;

    // Saves unless a value typed is refused (its message, the focus on its
    // field) or the fiscal mode changes while open rows of this terminal hold
    // a document of the current mode (they are named); then nothing is saved
    // and the window stays open.
    void GravarESair();
    void CancelarESair();
    void ConfirmarImportacao();
    void TestarConexao();
    void EscolherCertificado();
    void LerSerieCertificado();
    void EscolherSATDLL();
    void EscolherCaminhoImportacao();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // A value the row would not take is refused with its message before
    // anything is written; the focus goes to its field.
    bool ValoresAceitos();
    bool ModoFiscalPodeMudar();
    // This terminal's NFC-e keys waiting in the ledger and its contingency
    // documents never sent, one line each; empty when none.
    QString PendenciasNFCeDoTerminal();
    void Montar();
    void Mostrar();
    void DefinirTexto(const QString& coluna, const QString& texto);

    TContextoPrincipal& FContexto;
    std::function<void()> FAtualizarCaption;
    std::unique_ptr<IZURoNFe> FNFe;
    std::unique_ptr<IZURoPosPrinter> FImpressora;
    TConfigurarSistema FLogica;
    std::map<QString, QWidget*> FCampos;
    bool FMostrando = false;
};

// The functions panel's windows with the configuration window real; the
// others stay as the base class has them.
class TJanelasFuncoesConfigurar : public TJanelasFuncoesNaoImplementadas
{
  public:
    // The context and the caption routine belong to the sale screen.
    TJanelasFuncoesConfigurar(TContextoPrincipal& contexto, std::function<void()> atualizarCaption)
        : FContexto(contexto), FAtualizarCaption(std::move(atualizarCaption))
    {
    }
    void Configurar(QWidget* pai) override;

  private:
    TContextoPrincipal& FContexto;
    std::function<void()> FAtualizarCaption;
};
