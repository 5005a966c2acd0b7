/*
 * Searches clients by a typed text, lists them in a grid and keeps the record the cashier takes.
 * TBuscaClientes holds the window and its key handling, while the subclasses supply the query
 * through Pesquisar. Procurar fills FLinhas and the grid model together, and Escolher later uses
 * the grid row as an index into FLinhas, so both must keep the same order and length.
 */
#include "FPesquisaClientes.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "FPergunta.h"
#include "PersistenciaSql.h"

namespace
{

struct Coluna {
    const char* campo;
    const char* titulo;
};
// An entry's position is its grid column, and campo must name a field of the records Pesquisar
// returns. Another entry also means changing the 6 used twice in the constructor.
const Coluna kColunas[] = {{"CODIGO", "Código"},     {"NOME", "Nome do Cliente"}, {"ENDERECO", "Endereço"},
                           {"NOMECIDADE", "Cidade"}, {"FONE", "Telefone"},        {"CPF_CNPJ", "CPF/CNPJ"}};

// The search text keeps its caret at the end whenever it gets the focus, so
// what is typed goes after the letter the search was opened with.
class TCampoBusca : public QLineEdit
{
  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusInEvent(QFocusEvent* evento) override
    {
        // The base goes first because focus gained by Tab selects the whole text, and the next key
        // would replace it.
        QLineEdit::focusInEvent(evento);
        deselect();
        end(false);
    }
};

bool Enter(const QKeyEvent* tecla)
{
    return tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
}

} // namespace

TBuscaClientes::TBuscaClientes(QSqlDatabase principal, const QString& letra, QWidget* parent)
    : QDialog(parent), FPrincipal(principal), FLetra(letra)
{
    setWindowTitle(QStringLiteral("Pesquisa de Clientes"));
    lblBusca = new QLabel(QStringLiteral("Procurar por Todos os Clientes que Começam por...."), this);
    edtbusca = new TCampoBusca(this);
    connect(edtbusca, &QLineEdit::textEdited, this, [this](const QString& texto) {
        // setText moves the caret to the end, so its position is put back; otherwise a correction
        // in the middle would continue at the end. setText does not emit textEdited, so this slot
        // does not call itself.
        const int cursor = edtbusca->cursorPosition();
        edtbusca->setText(texto.toUpper());
        edtbusca->setCursorPosition(cursor);
    });
    btnProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    btnProcurar->setAutoDefault(false);
    connect(btnProcurar, &QPushButton::clicked, this, [this] { Procurar(); });
    FModelo = new QStandardItemModel(0, 6, this);
    for (int i = 0; i < 6; ++i)
        FModelo->setHeaderData(i, Qt::Horizontal, QString::fromUtf8(kColunas[i].titulo));
    grdClientes = new QTableView(this);
    grdClientes->setModel(FModelo);
    grdClientes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdClientes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdClientes->setSelectionMode(QAbstractItemView::SingleSelection);
    grdClientes->horizontalHeader()->setStretchLastSection(true);

    auto* linha = new QHBoxLayout;
    linha->addWidget(edtbusca, 1);
    linha->addWidget(btnProcurar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBusca);
    layout->addLayout(linha);
    layout->addWidget(grdClientes, 1);
    resize(760, 420);

    edtbusca->installEventFilter(this);
    grdClientes->installEventFilter(this);
}

void TBuscaClientes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FEscolhido.reset();
    edtbusca->setText(FLetra);
    edtbusca->setFocus();
    edtbusca->end(false);
}

void TBuscaClientes::Procurar()
{
    AppGuard::Executar([this] {
        // The query runs before the model is touched: if it throws, FLinhas and the grid still
        // hold the former result and still match.
        FLinhas = Pesquisar(edtbusca->text());
        FModelo->removeRows(0, FModelo->rowCount());
        for (const QSqlRecord& r : FLinhas) {
            QList<QStandardItem*> itens;
            for (const Coluna& c : kColunas)
                itens << new QStandardItem(persistencia::texto(r.value(QLatin1String(c.campo))).trimmed());
            FModelo->appendRow(itens);
        }
        grdClientes->setFocus();
        if (FLinhas.empty()) {
            // Without the message the text stays, ready to be corrected; with it the text is
            // emptied for a new search.
            if (AvisarSemResultado()) {
                MostrarMensagem(QStringLiteral("Cliente não Cadastrado"));
                edtbusca->clear();
            }
            edtbusca->setFocus();
            return;
        }
        // Makes the first client current, so Enter takes it at once.
        grdClientes->setCurrentIndex(FModelo->index(0, 1));
    });
}

void TBuscaClientes::Escolher()
{
    // The row is -1 when no cell is current. With 3 clients found, rows 0 to 2 pass; another row
    // leaves the window open.
    const int linha = grdClientes->currentIndex().row();
    if (linha < 0 || linha >= static_cast<int>(FLinhas.size()))
        return;
    FEscolhido = FLinhas[static_cast<std::size_t>(linha)];
    accept();
}

bool TBuscaClientes::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (objeto == edtbusca && Enter(tecla)) {
            Procurar();
            return true;
        }
        if (objeto == grdClientes) {
            if (Enter(tecla)) {
                Escolher();
                return true;
            }
            const QString texto = tecla->text();
            // Tab and the arrows carry no printable text and Ctrl+C has a modifier, so the grid
            // still gets them. Typing "m" here leaves "M" in the search text with the caret after
            // it, and the next letter continues the word.
            if (!texto.isEmpty() && texto.at(0).isPrint() && tecla->modifiers() == Qt::NoModifier) {
                edtbusca->setText(texto.toUpper());
                edtbusca->setFocus();
                edtbusca->end(false);
                return true;
            }
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

TFrmPesquisaClientes::TFrmPesquisaClientes(QSqlDatabase principal, const QString& letra, QWidget* parent)
    : TBuscaClientes(principal, letra, parent)
{
}

std::vector<QSqlRecord> TFrmPesquisaClientes::Pesquisar(const QString& texto)
{
    return crediario::PesquisarClientes(FPrincipal, texto);
}

TFrmPesqParcela::TFrmPesqParcela(QSqlDatabase principal, const QString& letra, QWidget* parent)
    : TBuscaClientes(principal, letra, parent)
{
    auto* grupo = new QGroupBox(QStringLiteral("Filtrar Por"), this);
    auto* linha = new QHBoxLayout(grupo);
    auto* botoes = new QButtonGroup(this);
    const char* rotulos[] = {"&Nome", "&CPF", "&Telefone", "C&idade", "&Bairro", "&Estado", "Nen&hum"};
    for (int i = 0; i < 7; ++i) {
        FFiltros[i] = new QRadioButton(QString::fromUtf8(rotulos[i]), grupo);
        botoes->addButton(FFiltros[i], i);
        linha->addWidget(FFiltros[i]);
    }
    FFiltros[0]->setChecked(true);
    // The base constructor laid out the label at 0, the search line at 1 and the grid at 2, so the
    // filters land between the search line and the grid. The cast relies on that layout being a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, grupo);
}

std::vector<QSqlRecord> TFrmPesqParcela::Pesquisar(const QString& texto)
{
    // The button's index is cast straight to the filter, so the captions must keep the order of
    // the enum: with "&Telefone" checked, filtro is 2.
    int filtro = 0;
    for (int i = 0; i < 7; ++i)
        if (FFiltros[i]->isChecked())
            filtro = i;
    return crediario::PesquisarClientes(FPrincipal, static_cast<crediario::TFiltroCliente>(filtro), texto);
}
