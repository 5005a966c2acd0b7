#pragma once
// The sales consultation of key F2 (TFrmConsultaVendas, "Consulta de Vendas")
// and the sale detail it opens by a double click (TFrmMostraVendas) with the
// item and sale deletion and the receipt copy; TServicosVendaConsulta opens
// the consultation for the sale screen.
//
// A cancelled sale's rows read "Venda cancelada" in the consultation's last
// column ("Situação") and in the detail's lblSituacao; the detail's item
// totals and sums are the sale's own figures (TConsultaVendas).
//
// The windows are owned by their opener, shown modally and freed.

#include <functional>
#include <memory>

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>

#include "ConsultaVendas.h"
#include "ServicosVenda.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TCampoData;
struct TRConfiguracao;

class TFrmConsultaVendas : public QDialog
{
    Q_OBJECT
  public:
    // `relogio` dates the returns a deletion records (the system's clock when empty).
    TFrmConsultaVendas(QSqlDatabase principal, const TRConfiguracao& configuracao, int vendedorId,
                       QWidget* parent = nullptr, TConsultaVendas::TRelogio relogio = {});

    QLineEdit* edtNota;
    QLineEdit* edtProduto;
    // The period: blank, or a date typed as dd/mm/aaaa with or without the slashes.
    TCampoData* edtDataInicial;
    TCampoData* edtDataFinal;
    QPushButton* btnProcurar;
    QPushButton* btnFechar;
    QTableWidget* Grade;

    // "&Procurar": runs the search with the fields as they are; a date of
    // the period that cannot be read is said and nothing is listed.
    void Procurar();
    // The double click: the detail window of the row, modally.
    void AbrirDetalhe(int linha);
    const QList<QSqlRecord>& Resultado() const { return FResultado; }

    // The product search of a typed capital letter; returns the chosen code
    // (0 for none). Default: TFrmPesquisaProdutos.
    std::function<int(const QString& letra)> FPesquisarProduto;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

  private:
    void PreencherGrade();
    void LimparDatas();

    QSqlDatabase FPrincipal;
    const TRConfiguracao& FConfiguracao;
    TConsultaVendas FConsulta;
    QList<QSqlRecord> FResultado;
    TFiltroConsulta FFiltro;
};

class TFrmMostraVendas : public QDialog
{
    Q_OBJECT
  public:
    TFrmMostraVendas(TConsultaVendas& consulta, QSqlDatabase principal, const TRConfiguracao& configuracao,
                     std::function<QList<QSqlRecord>()> reconsultar, QList<QSqlRecord> resultado, int atual,
                     QWidget* parent = nullptr);

    QLabel* lblNota;
    QLabel* lblData;
    QLabel* lblVendedor;
    QLabel* lblCaixa;
    QLabel* lblHora;
    QLabel* lblSituacao; // "Venda cancelada" for a cancelled sale
    QPushButton* btnPrimeiro;
    QPushButton* btnAnterior;
    QPushButton* btnProximo;
    QPushButton* btnUltimo;
    QTableWidget* Grade;
    QPlainTextEdit* MemoPagamento;
    QLabel* lblTotalVenda;
    QLabel* lblTotalRecebido;
    QLabel* lblDesconto;
    QPushButton* btnExcluirItem;
    QPushButton* btnExcluirNota;
    QPushButton* btnImprimir;
    QPushButton* btnFechar;

    void ExcluirItem();
    void ExcluirNota();
    void Imprimir();
    void IrPara(int linha);
    int Atual() const { return FAtual; }
    // "Excluir &Nota" acts (and is enabled) only when the search had a sale
    // number; it deletes the sale shown.
    void DefinirNotaInformada(bool informada);
    bool NotaInformada() const { return FNotaInformada; }

  private:
    void Mostrar();
    void Recarregar();

    TConsultaVendas& FConsulta;
    QSqlDatabase FPrincipal;
    const TRConfiguracao& FConfiguracao;
    std::function<QList<QSqlRecord>()> FReconsultar;
    QList<QSqlRecord> FResultado;
    int FAtual = 0;
    bool FNotaInformada = true;
};

// The sale screen's services with the real consultation; the other services
// are those of `resto`.
class TServicosVendaConsulta : public IServicosVenda
{
  public:
    TServicosVendaConsulta(std::unique_ptr<IServicosVenda> resto, std::function<QSqlDatabase()> principal,
                           const TRConfiguracao& configuracao, TConsultaVendas::TRelogio relogio = {});
    void ImportarPedido(TVendaAtual& venda, QWidget* pai) override { FResto->ImportarPedido(venda, pai); }
    void ImportacaoPedidos(TVendaAtual& venda, QWidget* pai) override { FResto->ImportacaoPedidos(venda, pai); }
    void ConsultarVendas(int vendedorId, QWidget* pai) override;

  private:
    std::unique_ptr<IServicosVenda> FResto;
    std::function<QSqlDatabase()> FPrincipal;
    const TRConfiguracao& FConfiguracao;
    TConsultaVendas::TRelogio FRelogio;
};
