#pragma once
// The order-import window ("LOJAMESTRE - Importação de Pedidos de Vendas",
// Insert on the sale screen) and its small lookup window of customers and
// sellers ("Consulta de Pedidos"). Presentation only: the searches and the
// import are TPreVendas and TImportacaoPreVenda.
//
// Keys: Enter in a search field searches, F5 imports the pre-sale of the
// grid's current row, Esc closes. A capital letter typed first in the
// customer or seller field opens the lookup window with that letter.

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>

#include "PreVendas.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimeEdit;
class TCampoData;

class TFrmImportaPedido : public QDialog
{
    Q_OBJECT
  public:
    // `novaVenda` starts a sale as F3 does. Everything given must outlive the window.
    TFrmImportaPedido(TContextoPrincipal& contexto, TVendaAtual& venda, const TPreVendas& preVendas,
                      std::function<void()> novaVenda, QWidget* parent = nullptr);

    QLineEdit* edtPedido;
    QLineEdit* edtCliente;
    QLineEdit* edtVendedor;
    QLineEdit* edtValor;
    // The period: blank, or a date typed as dd/mm/aaaa with or without the slashes.
    TCampoData* dtInicio;
    TCampoData* dtFim;
    QTimeEdit* hrInicio;
    QTimeEdit* hrFim;
    QPushButton* btnLimpar;
    QPushButton* btnProcurar;
    QTableView* grdPreVendas;
    QStandardItemModel* FModelo;
    QLabel* lblDica;
    QLabel* lblTitulo;
    QPushButton* btnImportar;
    QPushButton* btnSair;
    QLabel* pnlAguarde; // the busy panel, hidden

    // "&Procurar"; a date of the period that cannot be read is said and
    // nothing is searched.
    void Procurar();
    // "F5 - Importar".
    void Importar();
    // The pre-sales the grid shows.
    const std::vector<TPreVenda>& Linhas() const { return FLinhas; }

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void Mostrar(std::vector<TPreVenda> linhas);
    void AbrirConsulta(QLineEdit* campo, const QString& letra);

    TContextoPrincipal& FContexto;
    TVendaAtual& FVenda;
    const TPreVendas& FPreVendas;
    std::function<void()> FNovaVenda;
    std::vector<TPreVenda> FLinhas;
};

class TFrmConsultaPedidos : public QDialog
{
    Q_OBJECT
  public:
    enum class TTipo { Cliente, Vendedor };
    TFrmConsultaPedidos(const TPreVendas& preVendas, TTipo tipo, const QString& letra,
                        QWidget* parent = nullptr);

    QLineEdit* edtProcurar;
    QPushButton* btnConsultar;
    QTableView* grdConsulta;
    QStandardItemModel* FModelo;

    // "&consultar".
    void Consultar();
    // The id chosen with Enter on the grid.
    std::optional<int> Escolhido() const { return FEscolhido; }
    TTipo Tipo() const { return FTipo; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    const TPreVendas& FPreVendas;
    TTipo FTipo;
    std::vector<TCadastroPreVenda> FLinhas;
    std::optional<int> FEscolhido;
};
