#pragma once
// Four small modal windows of item entry, each created for one use by its
// caller, which reads the result after the modal run (none deletes itself):
// - TFrmExcluirItem (F4): the number of the item to cancel, showing its
//   description while it is typed;
// - TFrmCPFCNPJ (F9): the consumer's CPF or CNPJ, or none;
// - TFrmInformarPesoManual: a weight typed when no scale is configured;
// - TFrmAlteraItem (Ctrl+F8): the CFOP, NCM and CEST of the current item.
// In each, Enter or "Ok (Enter)" confirms and Esc or "Sair (Esc)" cancels.

#include <functional>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TAlteraItem;

// The common frame: a panel for the fields and the two buttons.
class TFrmItemBase : public QDialog
{
    Q_OBJECT
  public:
    TFrmItemBase(const QString& titulo, QWidget* parent);

    QWidget* pnCampos;
    QPushButton* btnOk;
    QPushButton* btnSair;

  protected:
    // "Ok (Enter)" and Enter in a field; the default accepts.
    virtual void Confirmar() { accept(); }
    // "Sair (Esc)"; the default rejects.
    virtual void Sair() { reject(); }
    void keyPressEvent(QKeyEvent* event) override;
};

class TFrmExcluirItem : public TFrmItemBase
{
    Q_OBJECT
  public:
    // descricaoDoItem: the description of a sale item, empty when none.
    explicit TFrmExcluirItem(std::function<QString(int)> descricaoDoItem, QWidget* parent = nullptr);

    QLineEdit* EditNumItem;
    QLabel* lblproduto;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    std::function<QString(int)> FDescricaoDoItem;
};

class TFrmCPFCNPJ : public TFrmItemBase
{
    Q_OBJECT
  public:
    explicit TFrmCPFCNPJ(QWidget* parent = nullptr);

    QLineEdit* EditDocumento;
    // The document handed back on OK: empty for none.
    QString Documento;

  protected:
    void Confirmar() override;
};

class TFrmInformarPesoManual : public TFrmItemBase
{
    Q_OBJECT
  public:
    explicit TFrmInformarPesoManual(QWidget* parent = nullptr);

    QLineEdit* EditPeso;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

class TFrmAlteraItem : public TFrmItemBase
{
    Q_OBJECT
  public:
    explicit TFrmAlteraItem(TAlteraItem& alteracao, QWidget* parent = nullptr);

    QLineEdit* CFOP;
    QLineEdit* NCM;
    QLineEdit* CEST;
    QLabel* lblDescricao;
    QLabel* lblProduto;

  protected:
    // OK stores the change (a refused text shows its message and the window stays open).
    void Confirmar() override;
    // "Cancelar (Esc)" puts the kept texts back.
    void Sair() override;

  private:
    TAlteraItem& FAlteracao;
};
