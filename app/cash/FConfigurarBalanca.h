#pragma once
// TFrmConfigurarBalanca ("Configuração de Balança"): the scale's settings of
// the back office's INI file and a test of the scale, over TConfigurarBalanca.
// Opened modally from the functions panel (F9) without a password. "Ok
// (Enter)" saves and closes; "Sair (Esc)" and Esc close without saving;
// closing always deactivates the window's scale.

#include <memory>

#include <QDialog>

#include "ConfigurarBalanca.h"
#include "JanelasFuncoes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmConfigurarBalanca : public QDialog
{
    Q_OBJECT
  public:
    TFrmConfigurarBalanca(std::unique_ptr<IZURoBAL> balanca, const QString& arqLogBalanca,
                          const QString& arqLogPorta, QWidget* parent = nullptr);
    ~TFrmConfigurarBalanca() override;

    TConfigurarBalanca& Logica() { return FLogica; }

    QComboBox* cbxModelo;
    QComboBox* cbxPorta;
    QLineEdit* edtTimeOut;
    QComboBox* cbxBaud;
    QLineEdit* edtMascara;
    QLabel* lblPesoLido;
    QLabel* lblResposta;
    QLabel* lblMensagem;
    QCheckBox* chkMonitorar;
    QPushButton* btnAtivar;
    QPushButton* btnLerPeso;
    QPushButton* btnDesativar;
    QLabel* lblArqLog;
    QPushButton* btnLerArquivo;
    QPushButton* btnOk;
    QPushButton* btnSair;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int resultado) override;

  private:
    // Fields to the logic and back.
    void LerCampos();
    void Mostrar();

    TConfigurarBalanca FLogica;
    bool FCarregado = false;
};

// The functions panel's windows of this build: the scale set-up is real, the
// other two stay stand-ins until their windows exist.
class TJanelasFuncoesPDV : public TJanelasFuncoesNaoImplementadas
{
  public:
    void ConfigurarBalanca(QWidget* pai) override;
};
