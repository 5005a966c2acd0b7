/*
 * Builds the price table and product search windows around one search bar, which turns Enter or a
 * click on its button into a single signal. Each window answers that signal by running its query
 * inside AppGuard and then resetting its grid model. The models hold no rows: they read through a
 * reference to the window's own data object, so whatever changes there has to be announced to the
 * view. Event filters on the grids decide which keys stay in the grid and which go back to the
 * search text. Edits in the price table are stored on leaving the row and dropped on closing.
 */
#include "FProdutos.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "FSenha.h"
#include "PersistenciaSql.h"
#include "ValorItem.h"
#include "Vendas.h"
#include "ZURoNumbers.h"

namespace
{

// How a column's value is shown.
QVariant Mostrar(const QVariant& valor)
{
    // A null column gives a blank cell, so a price that was never filled in is not mistaken for
    // 0,00.
    if (valor.isNull()) {
        return QString();
    }
    // Doubles get two decimals and thousands separators, so 1234.5 reads 1.234,50. Types without a
    // case of their own fall back to Qt's text conversion.
    switch (valor.typeId()) {
    case QMetaType::Double:
        return QString::fromStdString(FormatDecimalComma(valor.toDouble(), ",0.00"));
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default:
        return valor.toString();
    }
}

const QColor kAzul(Qt::blue);

// A cell of the price table: the stock and the prices with every decimal
// they hold (at least the column's own), so that an editor confirmed as it
// was opened gives back the very figure stored; the editor's text has no
// thousands separators.
QVariant MostrarNaTabela(const TColunaTabelaPrecos& coluna, const QVariant& valor, bool edicao)
{
    // A negative Decimais marks a column shown by its type instead of by a decimal mask. For the
    // editor every dot is removed from the shown text, so 1.234,50 opens as 1234,50.
    if (coluna.Decimais < 0 || valor.isNull()) {
        const QVariant mostrado = Mostrar(valor);
        return edicao ? QVariant(mostrado.toString().remove(QLatin1Char('.'))) : mostrado;
    }
    // The mask has the column's own decimals as fixed zeros and the rest, up to four, as optional
    // digits. With Decimais 2 the cell uses ",0.00##" and the editor "0.00##", so 4.5 shows as
    // 4,50 and 4.585 as 4,585. Decimais must not exceed 4: the count of optional digits would turn
    // negative and wrap to a huge size in the cast.
    const std::string mascara = std::string(edicao ? "" : ",") + "0." +
                                std::string(static_cast<std::size_t>(coluna.Decimais), '0') +
                                std::string(static_cast<std::size_t>(4 - coluna.Decimais), '#');
    return QString::fromStdString(FormatDecimalComma(persistencia::dinheiro(valor).ToDouble(), mascara));
}

} // namespace

// --- search bar -------------------------------------------------------------------

TBuscaProdutos::TBuscaProdutos(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Procurar Por ..."), this));
    EditProcurar = new QLineEdit(this);
    btnProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    // Inside a dialog a push button is auto-default, and an Enter that no control consumed would
    // press it and start a search.
    btnProcurar->setAutoDefault(false);
    linha->addWidget(EditProcurar, 1);
    linha->addWidget(btnProcurar);
    layout->addLayout(linha);

    auto* grupo = new QGroupBox(QStringLiteral("Filtrar Por:"), this);
    auto* filtros = new QHBoxLayout(grupo);
    rgFiltro = new QButtonGroup(this);
    // The button ids count up from 0 in the order of the names, and Filtro casts the id straight
    // to TFiltroProduto. The list of names and the enumeration therefore have to keep the same
    // order, and the list needs at least one entry for the first button to be checked.
    int id = 0;
    for (const QString& nome : NomesFiltroProduto()) {
        auto* opcao = new QRadioButton(nome, grupo);
        rgFiltro->addButton(opcao, id++);
        filtros->addWidget(opcao);
    }
    rgFiltro->button(0)->setChecked(true);
    layout->addWidget(grupo);

    // Typed text is upper case.
    connect(EditProcurar, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // setText sends the cursor to the end, so its position is saved and put back; otherwise a
        // letter typed in the middle of the text would make the next one land at the end. setText
        // does not emit textEdited, so this handler does not call itself.
        const int cursor = EditProcurar->cursorPosition();
        EditProcurar->setText(texto.toUpper());
        EditProcurar->setCursorPosition(cursor);
    });
    connect(btnProcurar, &QPushButton::clicked, this, &TBuscaProdutos::Procurar);
    EditProcurar->installEventFilter(this);
}

TFiltroProduto TBuscaProdutos::Filtro() const
{
    // checkedId is -1 when no button is checked; the clamp turns that into the first filter.
    return static_cast<TFiltroProduto>(std::max(0, rgFiltro->checkedId()));
}

void TBuscaProdutos::SetFiltro(TFiltroProduto filtro)
{
    // The filter must have a button in the group, since button() gives null for an unknown id.
    rgFiltro->button(static_cast<int>(filtro))->setChecked(true);
}

bool TBuscaProdutos::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == EditProcurar && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        // Return and the keypad's Enter both search. The key is consumed here, so the dialog does
        // not act on it as well.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            emit Procurar();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

// --- price table -------------------------------------------------------------------

class TFrmTabela::TModelo : public QAbstractTableModel
{
  public:
    // Keeps only a reference: the table must outlive the use of the model, and a change made to it
    // outside setData shows once Recarregar or LinhaMudou is called.
    explicit TModelo(TTabelaPrecos& tabela, QObject* pai) : QAbstractTableModel(pai), FTabela(tabela) {}

    // A flat table: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : FTabela.Linhas(); }
    int columnCount(const QModelIndex& pai = {}) const override
    {
        return pai.isValid() ? 0 : static_cast<int>(ColunasTabelaPrecos().size());
    }
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override
    {
        if (o == Qt::Horizontal && papel == Qt::DisplayRole) {
            return QString::fromUtf8(ColunasTabelaPrecos()[static_cast<std::size_t>(secao)].Titulo);
        }
        return {};
    }
    QVariant data(const QModelIndex& i, int papel) const override
    {
        if (papel == Qt::DisplayRole || papel == Qt::EditRole) {
            return MostrarNaTabela(ColunasTabelaPrecos()[static_cast<std::size_t>(i.column())],
                                   FTabela.Valor(i.row(), i.column()), papel == Qt::EditRole);
        }
        if (papel == Qt::ForegroundRole) {
            return FTabela.SemNCM(i.row()) ? kAzul : QColor(Qt::black);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        if (ColunasTabelaPrecos()[static_cast<std::size_t>(i.column())].Editavel) {
            f |= Qt::ItemIsEditable;
        }
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& valor, int papel) override
    {
        if (papel != Qt::EditRole) {
            return false;
        }
        // Stays false when Editar throws: the guard shows the error and the view is told that the
        // value was not taken.
        bool ok = false;
        AppGuard::Executar([&] { ok = FTabela.Editar(i.row(), i.column(), valor.toString()); });
        if (ok) {
            // The whole row is announced, not just the cell, because the text colour of each cell
            // depends on the row's NCM.
            emit dataChanged(index(i.row(), 0), index(i.row(), columnCount() - 1));
        }
        return ok;
    }
    void Recarregar()
    {
        // Called after the rows were replaced. A reset makes the view read everything again and
        // clears the current cell without emitting currentRowChanged, so callers have to select a
        // row afterwards.
        beginResetModel();
        endResetModel();
    }
    void LinhaMudou(int linha) { emit dataChanged(index(linha, 0), index(linha, columnCount() - 1)); }

  private:
    TTabelaPrecos& FTabela;
};

// The callback given to Tabela uses Grade, which is only created in the body below; it may run
// only once an edit is under way, never during construction. Without a pedirSenha function the
// cleared access record is returned as it is.
TFrmTabela::TFrmTabela(QSqlDatabase principal, TTabelaPrecos::TPedirSenha pedirSenha, QWidget* parent)
    : QDialog(parent), Tabela(std::move(principal), [this, pedir = std::move(pedirSenha)] {
          // The password window opens while the cell's editor commits; the
          // editor is closed while this window is not active, and the focus
          // would pass on to the search text. It goes back to the cell, so
          // that Down (the grid's hint) posts the change.
          const QModelIndex celula = Grade->currentIndex();
          TAcessoVendedor acesso;
          acesso.Limpar();
          if (pedir) {
              acesso = pedir();
          }
          Grade->setFocus(Qt::OtherFocusReason);
          if (celula.isValid()) {
              Grade->setCurrentIndex(celula);
          }
          return acesso;
      })
{
    setWindowTitle(QStringLiteral("Tabela de Preços"));
    auto* layout = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("TABELA DE PREÇOS"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titulo->setFont(f);
    layout->addWidget(titulo);
    Busca = new TBuscaProdutos(this);
    layout->addWidget(Busca);
    Grade = new QTableView(this);
    FModelo = new TModelo(Tabela, this);
    Grade->setModel(FModelo);
    Grade->setToolTip(QStringLiteral("Tecle para Baixo para Confirmar a Atualização"));
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A typed key opens the cell's editor, but eventFilter takes the letters first, so in practice
    // digits, comma and dot start an edit by typing.
    Grade->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    layout->addWidget(Grade, 1);
    resize(1000, 600);

    connect(Busca, &TBuscaProdutos::Procurar, this, &TFrmTabela::Procurar);
    // Moving to another row stores the row in edit.
    connect(Grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& anterior) {
                // Only leaving the very row in edit stores it. After a reset the previous index is
                // invalid, so selecting the first row of a new list stores nothing. The move has
                // already happened when this runs, so a failed Gravar shows its error but does not
                // bring the selection back.
                const std::optional<int> linha = Tabela.LinhaEmEdicao();
                if (linha && anterior.isValid() && anterior.row() == *linha) {
                    AppGuard::Executar([this] { Tabela.Gravar(); });
                    FModelo->LinhaMudou(*linha);
                }
            });
    Grade->installEventFilter(this);
}

TFrmTabela::~TFrmTabela() = default;

void TFrmTabela::Procurar()
{
    // A row in edit is posted before the list is replaced, as moving to
    // another row posts it; when it cannot be stored the error is shown and
    // the list stays, the change with it.
    if (Tabela.LinhaEmEdicao()) {
        const int linha = *Tabela.LinhaEmEdicao();
        const bool gravou = AppGuard::Executar([this] { Tabela.Gravar(); });
        // Repainted whether or not the row was stored, so that the grid shows what the table now
        // holds.
        FModelo->LinhaMudou(linha);
        if (!gravou) {
            return;
        }
    }
    // The reset comes after the query within the same guarded step: when the query throws,
    // Recarregar is skipped and the view is not reset.
    AppGuard::Executar([this] {
        Tabela.Procurar(Busca->Filtro(), Busca->EditProcurar->text());
        FModelo->Recarregar();
    });
    Grade->setFocus();
    // An empty result has no cell to select. Otherwise the first row becomes current, so the arrow
    // keys work at once.
    if (FModelo->rowCount() > 0) {
        Grade->setCurrentIndex(FModelo->index(0, 0));
    }
}

void TFrmTabela::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmTabela::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == Grade && evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        const QString texto = tecla->text();
        // Digits, comma and dot are left to the grid, where they begin a number. Keys such as
        // Enter or Ctrl combinations carry no printable text and pass on too.
        const bool letra = !texto.isEmpty() && texto[0].isPrint() && !texto[0].isDigit() &&
                           texto[0] != QLatin1Char(',') && texto[0] != QLatin1Char('.');
        // The character replaces the old search text instead of adding to it: "a" over "ARROZ"
        // leaves "A". It is put in upper case here because setText bypasses the textEdited
        // handler, and end(false) leaves the cursor after it with nothing selected, so the next
        // letter is appended.
        if (letra) { // keys of an open cell editor never reach the grid itself
            // Any other character goes to the search text.
            Busca->EditProcurar->setText(texto.toUpper());
            Busca->EditProcurar->setFocus();
            Busca->EditProcurar->end(false);
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmTabela::done(int resultado)
{
    // accept, reject and the window's close button all pass through done, so this one place drops
    // an unstored edit however the window is left.
    Tabela.Descartar();
    QDialog::done(resultado);
}

void MostrarTabelaPrecos(QSqlDatabase principal, QWidget* pai)
{
    // The lambda keeps its own copy of the database handle, which refers to the same connection.
    // exec blocks until the window closes, so the window can live on the stack.
    TFrmTabela janela(
        principal, [principal, pai] { return PedirSenhaVendedor(principal, pai); }, pai);
    janela.exec();
}

// --- product search ------------------------------------------------------------------

class TFrmPesquisaProdutos::TModelo : public QAbstractTableModel
{
  public:
    TModelo(TPesquisaProdutos& pesquisa, int cfopConfiguracao, QObject* pai)
        : QAbstractTableModel(pai), FPesquisa(pesquisa), FCfopConfiguracao(cfopConfiguracao)
    {
    }

    // Pairs of record field and heading; their order is the order of the grid's columns. Cells are
    // looked up by field name, and a name the record lacks yields a null value, hence a blank
    // cell.
    static const std::vector<std::pair<const char*, const char*>>& Colunas()
    {
        static const std::vector<std::pair<const char*, const char*>> colunas{
            {"CODIGO", "Código"},
            {"REFERENCIA", "Referência"},
            {"DESCRICAO", "Descrição do Produto"},
            {"ESTOQUESALDO", "Saldo em Estoque"},
            {"PRC_VENDA", "Preço Venda"},
            {"PROMOCAO", "Pr.Promoção"},
            {"PROMOCAODESCONTO", "Pr.Promoção Desconto"},
            {"DT_ULTIMA_COMPRA", "Última Compra"},
            {"DT_ULTIMA_VENDA", "Última Venda"},
            {"DESCONTO_MAXIMO", "Desconto Máximo"},
            {"PRC_CUSTO", "Pr.Custo"},
        };
        return colunas;
    }
    int rowCount(const QModelIndex& pai = {}) const override
    {
        return pai.isValid() ? 0 : static_cast<int>(FPesquisa.Produtos().size());
    }
    int columnCount(const QModelIndex& pai = {}) const override
    {
        return pai.isValid() ? 0 : static_cast<int>(Colunas().size());
    }
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override
    {
        if (o == Qt::Horizontal && papel == Qt::DisplayRole) {
            return QString::fromUtf8(Colunas()[static_cast<std::size_t>(secao)].second);
        }
        return {};
    }
    QVariant data(const QModelIndex& i, int papel) const override
    {
        const QSqlRecord& r = FPesquisa.Produtos()[static_cast<std::size_t>(i.row())];
        if (papel == Qt::DisplayRole) {
            const QString coluna = QString::fromLatin1(Colunas()[static_cast<std::size_t>(i.column())].first);
            const QVariant valor = r.value(coluna);
            // A price is shown as the sale sells it: rounded by the sale's own rule, at the
            // decimals it is sold at (4,585 is sold, and shown, at 4,58; a fuel 5,799 at 5,799).
            const bool venda = coluna == QLatin1String("PRC_VENDA");
            // A null price skips the sale's rounding and stays blank through Mostrar.
            if (!valor.isNull() && (venda || coluna == QLatin1String("PROMOCAO"))) {
                const TPrecosProduto precos = PrecosDeVenda(r, FCfopConfiguracao);
                return QString::fromStdString(TextoPreco(venda ? precos.Venda : precos.Promocao));
            }
            return Mostrar(valor);
        }
        if (papel == Qt::ForegroundRole) {
            const bool comNcm = !persistencia::texto(r.value("IDNCM")).trimmed().isEmpty();
            return comNcm ? kAzul : QColor(Qt::black);
        }
        return {};
    }
    void Recarregar()
    {
        beginResetModel();
        endResetModel();
    }

  private:
    TPesquisaProdutos& FPesquisa;
    int FCfopConfiguracao;
};

TFrmPesquisaProdutos::TFrmPesquisaProdutos(QSqlDatabase principal, int cfopConfiguracao, QWidget* parent)
    : QDialog(parent), Pesquisa(std::move(principal))
{
    setWindowTitle(QStringLiteral("Pesquisa de Produtos"));
    auto* layout = new QVBoxLayout(this);
    Busca = new TBuscaProdutos(this);
    layout->addWidget(Busca);
    Grade = new QTableView(this);
    FModelo = new TModelo(Pesquisa, cfopConfiguracao, this);
    Grade->setModel(FModelo);
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    // With editing off, Enter and typed characters in the grid are free for eventFilter to use.
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(Grade, 1);
    resize(1000, 600);
    connect(Busca, &TBuscaProdutos::Procurar, this, &TFrmPesquisaProdutos::Procurar);
    Grade->installEventFilter(this);
}

void TFrmPesquisaProdutos::SetTexto(const QString& texto)
{
    // Put in upper case by hand, as setText does not trigger the bar's own conversion. No search
    // is run by this call.
    Busca->EditProcurar->setText(texto.toUpper());
}

int TFrmPesquisaProdutos::CodigoEscolhido() const
{
    // A current row alone is not a choice: pesquisou must hold too. Enter in the grid sets it when
    // a row is current, and Esc clears it.
    if (!Pesquisa.pesquisou || !Grade->currentIndex().isValid()) {
        return 0;
    }
    return Pesquisa.Codigo(Grade->currentIndex().row());
}

void TFrmPesquisaProdutos::Procurar()
{
    bool consultou = false;
    AppGuard::Executar([&] {
        consultou = Pesquisa.Procurar(Busca->Filtro(), Busca->EditProcurar->text());
        FModelo->Recarregar();
    });
    // Reached with false both when Procurar answers so and when it throws; the focus then goes
    // back to the search text so that the user can change it.
    if (!consultou) {
        Busca->EditProcurar->setFocus();
        return;
    }
    Grade->setFocus();
    if (FModelo->rowCount() > 0) {
        Grade->setCurrentIndex(FModelo->index(0, 0));
    }
}

void TFrmPesquisaProdutos::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Cleared before reject, so that CodigoEscolhido gives 0 once the modal run ends even
        // though a row is still current.
        Pesquisa.pesquisou = false;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmPesquisaProdutos::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == Grade && evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            // Without a current row Enter is swallowed and the window stays open, so accept always
            // comes with a valid row.
            Pesquisa.pesquisou = Grade->currentIndex().isValid();
            if (Pesquisa.pesquisou) {
                accept();
            }
            return true;
        }
        const QString texto = tecla->text();
        // Digits count here as well, since this grid has no cells to edit. Consuming the key also
        // keeps the view's own keyboard search from jumping to another row.
        if (tecla->key() != Qt::Key_Escape && !texto.isEmpty() && texto[0].isPrint()) {
            Pesquisa.letras = texto.left(1);
            Busca->EditProcurar->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
