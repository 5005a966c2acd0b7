#pragma once
// "Pendências de NFC-e", opened by "Pendências" of the issued-documents
// window: the ledger of NFC-e keys and numbers left to settle at the
// authority (TPendenciasNFCe), newest first, each with its reason, number,
// keys, situation, last answer and protocol; "Acertar Pendências" settles
// every pending one (TAcertoPendenciasNFCe) and lists them again. On opening
// the numbers this terminal drew and never recorded join the ledger.
//
// Made for one use and shown modally by its opener. The context must outlive
// the window. User-interface thread only.

#include <QDialog>

#include "DialogosEmitidas.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TContextoPrincipal;

class TFrmPendenciasNFCe : public QDialog
{
    Q_OBJECT
  public:
    explicit TFrmPendenciasNFCe(TContextoPrincipal& contexto, QWidget* pai = nullptr,
                                TDialogosEmitidas dialogos = TDialogosEmitidas::Programa());
    ~TFrmPendenciasNFCe() override;

    enum Coluna {
        cData,
        cMotivo,
        cNota,
        cSerie,
        cVenda,
        cChave,
        cSubstituta,
        cSituacao,
        cResultado,
        cProtocolo,
        cColunas
    };

    QTableView* grdPendencias;
    QStandardItemModel* FModelo;
    // "Pendentes: N".
    QLabel* lblPendentes;
    QPushButton* btnAcertar;
    QPushButton* btnSair;

    // The ledger read again (the numbers never recorded entered first).
    void Listar();
    // "Acertar Pendências": every pending entry settled, the list read again
    // and the outcome told.
    void Acertar();

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    // The columns as wide as the rows' texts, then the tooltips.
    void AjustarColunas();
    // A tooltip on every cell whose text one line of its column cannot hold.
    void MostrarDicas();
    // A cell's text as the grid shows it (a key in groups of four digits).
    QString TextoExibido(const QModelIndex& indice) const;

    TContextoPrincipal& FContexto;
    TDialogosEmitidas FDialogos;
    bool FListada = false;
};
