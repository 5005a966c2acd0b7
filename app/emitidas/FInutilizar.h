#pragma once
// "Inutilização de Código NFC-e": asks the tax authority to void a range of
// NFC-e numbers that will never be used. Opened modally by the
// issued-documents window, which frees it and reopens its list afterwards;
// made when opened, so its year is always the current one.
//
// The typed range is checked against the sales first: a number that a sale
// holds with an access key (model 65) is never voided. The pending list
// ("Seq. Não Utilizada (Clique Aqui)") shows the real gaps: the numbers from 1
// to the terminal's NFCE_SEQUENCIA that no keyed sale holds (drawn by a
// process that died before recording them, or given up after a 539) and that
// were not voided already. The authority's answer is read: 102 is recorded
// among the voided ranges (the sequence never draws them), confirmed, and the
// window closes; so is a 563 (a range voided before) when the accepted voiding
// of that range is stored, its answer lost before it was recorded: it is
// recorded with the stored protocol, or with the protocol the range was
// recorded with when the proof's file is gone. A 563 with neither means the
// authority voided the range and its answer never arrived here: the range is
// recorded as voided, its protocol unknown, the cashier told so, and the
// window closes. Any other status is shown with its reason, and the window
// stays open with its fields, as it does after the NF-e component refuses the
// request.
//
// Enter moves to the next field, and in the justification (or on the
// buttons) voids the range; Esc closes the window.
//
// User-interface thread only.

#include <string>

#include <QDialog>
#include <QList>

#include "DialogosEmitidas.h"

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QLabel;
class TContextoPrincipal;

class TFrmInutilizar : public QDialog
{
    Q_OBJECT
  public:
    // The context must outlive the window.
    explicit TFrmInutilizar(TContextoPrincipal& contexto, QWidget* pai = nullptr,
                            TDialogosEmitidas dialogos = TDialogosEmitidas::Programa());
    ~TFrmInutilizar() override;

    QLabel* lblTitulo;
    QLineEdit* edtano;
    QLineEdit* edtmodelo;
    QLineEdit* edtserie;
    QLineEdit* edtinicial;
    QLineEdit* edtfinal;
    QLineEdit* edtjustificativa;
    // The two links.
    QPushButton* lblQuebraSequencia;
    QPushButton* lblSeqNaoUtilizada;
    // The pending numbers (column "NOTA FISCAL"), empty until the link is clicked.
    QStandardItemModel* quenfce;
    QTableView* grdNFCe;
    QPushButton* btnOk;
    QPushButton* btnCancelar;

    // "Ok (Enter)": the checks, the confirmation, the request and its answer.
    void Inutilizar();
    // "Seq. Não Utilizada (Clique Aqui)": the pending list read again.
    void AbrirPendentes();

    // The numbers from 1 to NFCE_SEQUENCIA that no sale of model 65 holds with an access key
    // and that are not voided.
    QList<int> NumerosPendentes();

    static constexpr const char* TextoQuebra = "Quebra de Sequência Numerica ";

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

  private:
    // The refusal when a keyed sale holds a number of the range (Abort() after its message).
    void ChecaArquivoXML(int inicial, int final);
    // The range voided at the authority, recorded in the terminal database with the answer it was
    // recorded on.
    void RegistrarInutilizacao(int inicial, int final, const QString& protocolo, const QString& resultado);
    // The voiding recorded, confirmed with the authority's answer, and the window closed.
    void Confirmar(int inicial, int final, int cStat, const std::string& xMotivo,
                   const std::string& protocolo);
    // The authority's 563 for a range with no proof stored here and no protocol recorded: it voided
    // the range and its answer never arrived. Recorded without protocol, said so, the window closed.
    void ConfirmarSemProtocolo(int inicial, int final, int cStat, const std::string& xMotivo);
    // The confirmation shown and the window closed.
    void Fechar(const QString& confirmacao);

    TContextoPrincipal& FContexto;
    TDialogosEmitidas FDialogos;
};
