#pragma once
// "Vendas Emitidas": the sales this terminal's current operator closed in a
// period (the current month when it opens), with the period's totals, and the
// actions on the selected sale: its NFC-e's situation at the authority, the
// DANFCe through the report form, the reprint of the NFC-e, the CF-e extrato
// or the non-fiscal receipt, the resend of an NFC-e issued off-line, the
// cancellation of the sale and the voiding of NFC-e numbers; on an NFC-e
// terminal, "Pendências": the ledger of NFC-e keys and numbers left to settle
// at the authority, and their settling (also run after every resend that the
// authority answered).
//
// A fiscal terminal lists its NFC-e and CF-e sales ("NFCE" and "SAT" rows),
// whatever its nature; a non-fiscal terminal its "PDV" sales, numbered by
// CODIGO. Besides the current operator's rows, the list holds the rows of
// any operator of this terminal whose document is not settled (an open sale
// holding a number, a file or a CF-e session, or an NFC-e still off-line), so
// no document waits unseen for its operator. The list is read again after
// every write to a row.
//
// Actions run one at a time: a click that arrives while one waits on the
// authority or the SAT (the status window lets pending events through) is
// dropped. Each runs inside AppGuard: errors show in its dialog, a refusal
// already shown stops silently.
//
// Created by the functions panel for one use, shown modally and freed. The
// context must outlive the window. User-interface thread only.

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QSqlRecord>
#include <QString>

#include "DialogosEmitidas.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class IFrmPDVPrint;
class TContextoPrincipal;
class TZURoSAT;
namespace nfe
{
class TZURoNFe;
}

class TFrmManutencaoNFe : public QDialog
{
    Q_OBJECT
  public:
    using TCriarPreview = std::function<std::unique_ptr<IFrmPDVPrint>()>;

    explicit TFrmManutencaoNFe(TContextoPrincipal& contexto, QWidget* pai = nullptr,
                               TDialogosEmitidas dialogos = TDialogosEmitidas::Programa());
    ~TFrmManutencaoNFe() override;

    // --- the list ---
    QTableView* grdNFe;
    QDateEdit* edtDataInicio;
    QDateEdit* edtDataFim;
    QLabel* lblAutorizadas;
    QLabel* lblCanceladas;
    QLineEdit* totalemitidas;

    // --- the buttons, left to right ---
    QPushButton* btnSituacao;
    QPushButton* btnDanfe;
    QPushButton* btnReenviar;
    QPushButton* btnReimprimir;
    QPushButton* btnCancelar;
    QPushButton* btnInutilizar;
    QPushButton* btnPendencias;
    QPushButton* btnLocalizarXml;
    QPushButton* btnSair;
    // Hidden: the totals of the list.
    QPushButton* b_somar;

    // Mode of the list: the terminal's fiscal nature, "PDV" on a non-fiscal terminal.
    QString FTipoNF;
    int FIDOperador = 0;
    int FIDTerminal = 0;
    // The file chosen with "Localizar Xml" (local path); empty when none.
    QString localizouxml;

    // The preview of the second non-fiscal text; the program's text preview by default.
    TCriarPreview CriarPreview;

    // The list query's text for the current mode.
    QString TextoConsulta() const;
    // The list read again for the dates shown (mode, filters, components, totals).
    void AbrirLista();
    // The totals of the rows listed (b_somar).
    void Somar();

    int QuantidadeLinhas() const { return static_cast<int>(FLinhas.size()); }
    // The row of the list at that index, and the current one (empty when none).
    const QSqlRecord& Linha(int indice) const { return FLinhas.at(static_cast<size_t>(indice)); }
    QSqlRecord LinhaAtual() const;
    // Makes the sale with that CODIGO the current row; false when it is not listed.
    bool SelecionarVenda(int codigo);
    // "Localizar Xml" with the file chosen (the tests' way past the dialog).
    void LocalizarArquivo(const QString& caminho);
    // An action of a button is running.
    bool Ocupada() const { return FOcupada; }

    // --- the actions, as the buttons run them (inside the guard) ---
    void BtnSituacaoClick();
    void BtnDanfeClick();
    void BtnReenviarClick();
    void BtnReimprimirClick();
    void BtnCancelarNFeClick();
    void BtnInutilizarClick();
    void BtnPendenciasClick();
    void BtnLocalizarXmlClick();

    // --- the routines behind them ---
    // The file the actions work on (localizouxml, else the row's NFE_ARQUIVO),
    // as a local path; the missing-file message and a silent stop otherwise.
    QString VerificarArquivoXML();
    void MostrarInformacao(const QString& tipo);
    void ImprimirDANFCe();
    void ReimprimirSAT();
    void ReimprimirNFCe();
    void ReenviarNFCe();
    void ReimprimirVendaPDV();
    void CancelarNFCe();
    void CancelarSAT();
    void CancelarVendaPDV();

    // Esc and "Sair (Esc)"; ignored while an action runs.
    void reject() override;

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void Montar();
    void Modo();
    // Runs a button's action unless one is running already.
    void Executar(const std::function<void()>& acao);
    // The list read again on the same sale.
    void Atualizar();
    void PrepararComponentes();
    // The chosen file shown and kept, then the situation and the DANFE on it.
    void ArquivoLocalizado(const QString& caminho);
    void MarcarDanfeImpressa(int codigo);
    QString Texto(const char* coluna) const;
    int CodigoAtual() const;
    nfe::TZURoNFe& NFe() const;
    TZURoSAT& SAT() const;

    TContextoPrincipal& FContexto;
    TDialogosEmitidas FDialogos;
    QStandardItemModel* FModelo;
    std::vector<QSqlRecord> FLinhas;
    bool FOcupada = false;
};
