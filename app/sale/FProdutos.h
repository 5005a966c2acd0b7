#pragma once
// The two product windows over CAD_PRODUTOS:
// - TFrmTabela ("Tabela de Preços", F7): the price table; an authorised
//   seller edits stock, prices, NCM and CEST in the grid (TTabelaPrecos);
//   moving to another row stores the row edited; closing drops an edit not
//   yet stored;
// - TFrmPesquisaProdutos ("Pesquisa de Produtos", F8 or a capital letter in
//   the code field): Enter in the grid chooses the current product, Esc
//   leaves without one.
// Both: a search text (upper case), "&Procurar", the filters "Filtrar Por:"
// and Enter in the search text searches. Esc closes. The caller owns the
// window and reads the result after the modal run.

#include <memory>

#include <QAbstractTableModel>
#include <QDialog>
#include <QSqlDatabase>

#include "ProdutosBusca.h"
#include "TabelaPrecos.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTableView;

// The search bar shared by both windows.
class TBuscaProdutos : public QWidget
{
    Q_OBJECT
  public:
    explicit TBuscaProdutos(QWidget* parent = nullptr);

    QLineEdit* EditProcurar;
    QPushButton* btnProcurar;
    QButtonGroup* rgFiltro;

    TFiltroProduto Filtro() const;
    void SetFiltro(TFiltroProduto filtro);

  signals:
    void Procurar();

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

class TFrmTabela : public QDialog
{
    Q_OBJECT
  public:
    TFrmTabela(QSqlDatabase principal, TTabelaPrecos::TPedirSenha pedirSenha, QWidget* parent = nullptr);
    ~TFrmTabela() override;

    TBuscaProdutos* Busca;
    QTableView* Grade;
    TTabelaPrecos Tabela;

    // Runs the search of the bar (errors shown, the list kept).
    void Procurar();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void done(int resultado) override;

  private:
    class TModelo;
    TModelo* FModelo;
};

// F7 of the sale screen: the price table, whose edits ask the seller password
// window (TFrmsenha).
void MostrarTabelaPrecos(QSqlDatabase principal, QWidget* pai);

class TFrmPesquisaProdutos : public QDialog
{
    Q_OBJECT
  public:
    // `cfopConfiguracao` (the configuration's CFOP) is the CFOP of the
    // products without their own: the prices are shown as the sale sells them.
    TFrmPesquisaProdutos(QSqlDatabase principal, int cfopConfiguracao, QWidget* parent = nullptr);

    TBuscaProdutos* Busca;
    QTableView* Grade;
    TPesquisaProdutos Pesquisa;

    // The first search text (a letter typed in the code field).
    void SetTexto(const QString& texto);
    // CODIGO of the chosen product; 0 when none was chosen.
    int CodigoEscolhido() const;
    void Procurar();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    class TModelo;
    TModelo* FModelo;
};
