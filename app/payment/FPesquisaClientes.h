#pragma once
// The client searches of the store-credit window (TFrmPesquisaClientes) and
// of the instalment window (TFrmPesqParcela, with its "Filtrar Por" filters).
//
// Both: the search text (upper case) with the letter they were opened with,
// "&Procurar" (Enter in the search text searches), and a grid of the clients
// found (code, name, street, city, phone, document). Enter in the grid takes
// the current client and ends with Accepted; Esc ends with Rejected; a
// character typed in the grid goes back to the search text, replacing it.
// The caller owns the window and reads Escolhido() after exec().

#include <optional>
#include <vector>

#include <QDialog>
#include <QSqlDatabase>
#include <QSqlRecord>

#include "Crediario.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;

class TBuscaClientes : public QDialog
{
    Q_OBJECT
  public:
    QLabel* lblBusca;
    QLineEdit* edtbusca;
    QPushButton* btnProcurar;
    QTableView* grdClientes;
    QStandardItemModel* FModelo;

    // Runs the search with the text typed.
    void Procurar();
    // The client chosen with Enter; nothing after Esc.
    std::optional<QSqlRecord> Escolhido() const { return FEscolhido; }

  protected:
    TBuscaClientes(QSqlDatabase principal, const QString& letra, QWidget* parent);
    virtual std::vector<QSqlRecord> Pesquisar(const QString& texto) = 0;
    // True when an empty result says "Cliente não Cadastrado".
    virtual bool AvisarSemResultado() const { return false; }
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* event) override;

    QSqlDatabase FPrincipal;

  private:
    void Escolher();

    QString FLetra;
    std::vector<QSqlRecord> FLinhas;
    std::optional<QSqlRecord> FEscolhido;
};

// "Pesquisa de Clientes" of the store-credit window: name, street, city or
// phone starting with the text, or the document equal to it.
class TFrmPesquisaClientes : public TBuscaClientes
{
    Q_OBJECT
  public:
    TFrmPesquisaClientes(QSqlDatabase principal, const QString& letra, QWidget* parent = nullptr);

  protected:
    std::vector<QSqlRecord> Pesquisar(const QString& texto) override;
    bool AvisarSemResultado() const override { return true; }
};

// "Pesquisa de Clientes" of the instalment window, with the filter chosen
// among "&Nome" (the default), "&CPF", "&Telefone", "C&idade", "&Bairro",
// "&Estado" and "Nen&hum".
class TFrmPesqParcela : public TBuscaClientes
{
    Q_OBJECT
  public:
    TFrmPesqParcela(QSqlDatabase principal, const QString& letra, QWidget* parent = nullptr);

    QRadioButton* FFiltros[7]; // in the order of crediario::TFiltroCliente
    bool pesquisou() const { return Escolhido().has_value(); }

  protected:
    std::vector<QSqlRecord> Pesquisar(const QString& texto) override;
};
