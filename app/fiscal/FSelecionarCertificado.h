#pragma once
// The certificate selection window: the certificates of the store, one a
// row (holder, CNPJ or CPF, issuer, validity, serial number), the first one
// selected. Arrows move, Enter (or a double click) chooses, Esc gives up.
//
// InstalarSeletorCertificado makes it the chooser of the fiscal framework,
// so SelecionarCertificado of a security facade (CryptoAPI and CAPICOM back
// ends) opens it modally with that back end's title and text.

#include <string>

#include <QDialog>

#include "ZURoDFeSSLBase.h"

class QLabel;
class QTableWidget;

class TFrmSelecionarCertificado : public QDialog
{
    Q_OBJECT
  public:
    TFrmSelecionarCertificado(const TListaCertificados& certificados, const QString& titulo, const QString& texto,
                              QWidget* parent = nullptr);

    // The row chosen (0-based) after the window closed, -1 when none.
    int Indice() const { return FIndice; }

    // Runs the window modally and answers the chosen index or -1.
    static int Escolher(const TListaCertificados& certificados, const std::string& titulo,
                        const std::string& texto);

    QLabel* lblTexto;
    QTableWidget* grdCertificados;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Escolhido();
    int FIndice = -1;
};

// Installs the window as the fiscal framework's certificate chooser.
void InstalarSeletorCertificado();
