/*
 * Runs the order-import window and the lookup window it opens to find a customer or seller id. A
 * search picks one criterion from the fields, fetches the pre-sales and shows them in a grid;
 * importing then takes the current row and hands its id to the importer. In both windows the grid
 * row number is the index into FLinhas, so the model and that vector have to be refilled together.
 * Event filters on the fields and the lookup grid carry the keyboard flow, and the lookup returns
 * its choice through Escolhido() once exec() ends.
 */
#include "FImportaPedido.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "AppGuard.h"
#include "ContextoPrincipal.h"
#include "FPergunta.h"
#include "TCampoData.h"
#include "ZURoNumbers.h"

namespace
{

const QString kTituloJanela = QStringLiteral("Importação de Pedidos");
const QString kDicaGrade = QStringLiteral(
    "Pressione a Tecla [ ENTER ] ou Duplo Clique do mouse para  mostrar os produtos existentes na nota");

// Rows not selected: white on odd record numbers, money green on even ones.
QColor CorDaLinha(int linha)
{
    // `linha` counts from zero and the record number from one: row 0 is record 1 and white, row 1
    // is record 2 and green.
    return (linha + 1) % 2 == 1 ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC0, 0xDC, 0xC0);
}

// The date a blank field of the period searches with: the earliest date a
// date field takes, so a blank start bounds nothing and a blank end finds
// nothing.
const QDate kSemData(1752, 9, 14);

// Expects a period that PeriodoLegivel has already accepted, as Procurar ensures; only the blank
// case is handled here.
QDate DataDoPeriodo(const TCampoData* campo)
{
    return campo->Vazio() ? kSemData : campo->date();
}

QString Valor(double v)
{
    return QString::fromStdString(FormatDecimalComma(v, "###,##0.00"));
}

// The caller owns the new item until appendRow gives it to the model. The background is fixed from
// `linha` at creation, so rows must be rebuilt, not moved, for the stripes to stay alternate. The
// text is set to black because a dark theme's light text would be hard to read on these
// backgrounds.
QStandardItem* Celula(const QString& texto, int linha, Qt::Alignment alinhamento = Qt::AlignLeft)
{
    auto* c = new QStandardItem(texto);
    c->setEditable(false);
    c->setBackground(CorDaLinha(linha));
    c->setForeground(Qt::black);
    c->setTextAlignment(alinhamento | Qt::AlignVCenter);
    return c;
}

// The view does not take ownership of `modelo`; both callers give the model the dialog as parent,
// so it lives as long as the window. Single selection of whole rows suits callers that use only
// the row number of the current index.
QTableView* Grade(QStandardItemModel* modelo, QWidget* pai)
{
    auto* g = new QTableView(pai);
    g->setModel(modelo);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setStyleSheet(QStringLiteral("QTableView::item { padding-left: 2px; }"));
    return g;
}

} // namespace

TFrmImportaPedido::TFrmImportaPedido(TContextoPrincipal& contexto, TVendaAtual& venda,
                                     const TPreVendas& preVendas, std::function<void()> novaVenda,
                                     QWidget* parent)
    : QDialog(parent), FContexto(contexto), FVenda(venda), FPreVendas(preVendas),
      FNovaVenda(std::move(novaVenda))
{
    setWindowTitle(QStringLiteral("LOJAMESTRE - Importação de Pedidos de Vendas"));
    auto* raiz = new QVBoxLayout(this);
    lblTitulo = new QLabel(kTituloJanela, this);
    QFont fonte = lblTitulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 4);
    lblTitulo->setFont(fonte);
    raiz->addWidget(lblTitulo);

    auto* topo = new QHBoxLayout;
    auto* consultar = new QGroupBox(QStringLiteral("Consultar Por ..."), this);
    auto* gc = new QGridLayout(consultar);
    edtPedido = new QLineEdit(consultar);
    edtCliente = new QLineEdit(consultar);
    edtVendedor = new QLineEdit(consultar);
    edtValor = new QLineEdit(consultar);
    // The order here is the order on screen: each pair takes one grid column, with the label in
    // row 0 and the field in row 1.
    const std::pair<const char*, QLineEdit*> campos[] = {{"Nº Pedido", edtPedido},
                                                         {"Cod. Cliente", edtCliente},
                                                         {"Cód. Vendedor", edtVendedor},
                                                         {"Valor do Pedido", edtValor}};
    int coluna = 0;
    for (const auto& [rotulo, campo] : campos) {
        gc->addWidget(new QLabel(QString::fromUtf8(rotulo), consultar), 0, coluna);
        gc->addWidget(campo, 1, coluna++);
        // The filter gives these fields their Enter key and keeps only one of them filled at a
        // time.
        campo->installEventFilter(this);
    }
    topo->addWidget(consultar);

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    auto* gp = new QGridLayout(periodo);
    dtInicio = new TCampoData(periodo);
    dtFim = new TCampoData(periodo);
    hrInicio = new QTimeEdit(periodo);
    hrFim = new QTimeEdit(periodo);
    // A time edit shows its special text when it is at its minimum, 00:00:00 here, so midnight
    // appears as a blank.
    for (QTimeEdit* h : {hrInicio, hrFim}) {
        h->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        h->setSpecialValueText(QStringLiteral(" "));
    }
    gp->addWidget(dtInicio, 0, 0);
    gp->addWidget(hrInicio, 0, 1);
    gp->addWidget(dtFim, 1, 0);
    gp->addWidget(hrFim, 1, 1);
    btnLimpar = new QPushButton(QStringLiteral("&Limpar\nData/hora"), periodo);
    gp->addWidget(btnLimpar, 0, 2, 2, 1);
    topo->addWidget(periodo);
    btnProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    topo->addWidget(btnProcurar);
    raiz->addLayout(topo);

    FModelo = new QStandardItemModel(0, 4, this);
    FModelo->setHorizontalHeaderLabels({QStringLiteral("Nº.Pré-Venda"), QStringLiteral("Data"),
                                        QStringLiteral("Vlr.Total"), QStringLiteral("Vlr.Recebido")});
    grdPreVendas = Grade(FModelo, this);
    grdPreVendas->setToolTip(QStringLiteral("Dê um clique duplo para consultar os produtos desta nota."));
    raiz->addWidget(grdPreVendas, 1);
    lblDica = new QLabel(this);
    raiz->addWidget(lblDica);
    pnlAguarde = new QLabel(QStringLiteral("Aguarde..."), this);
    pnlAguarde->hide();
    raiz->addWidget(pnlAguarde);

    auto* botoes = new QHBoxLayout;
    btnImportar = new QPushButton(QStringLiteral("F5 - Importar"), this);
    btnSair = new QPushButton(QStringLiteral("[ Esc ] Sair"), this);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed elsewhere in
    // the window could then click one of them.
    for (QPushButton* b : {btnLimpar, btnProcurar, btnImportar, btnSair})
        b->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(btnImportar);
    botoes->addWidget(btnSair);
    raiz->addLayout(botoes);
    resize(800, 500);

    connect(btnProcurar, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Procurar(); }); });
    connect(btnImportar, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Importar(); }); });
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    // Setting the minimum time is what blanks the hour fields, through their special text. Blank
    // dates are then searched as kSemData.
    connect(btnLimpar, &QPushButton::clicked, this, [this] {
        dtInicio->clear();
        dtFim->clear();
        for (QTimeEdit* h : {hrInicio, hrFim})
            h->setTime(h->minimumTime());
    });
    // textEdited fires for the user's edits but not for setText() or clear(), so AbrirConsulta can
    // change the field without opening the lookup again.
    for (QLineEdit* campo : {edtCliente, edtVendedor}) {
        connect(campo, &QLineEdit::textEdited, this, [this, campo](const QString& texto) {
            // The whole text is compared, not just its first character. "M" and a pasted "MARIA"
            // both fall between "A" and "Z" and open the lookup with "M"; "15" sorts before "A"
            // and "m" after "Z", so ids and small letters stay in the field.
            if (texto >= QLatin1String("A") && texto <= QLatin1String("Z"))
                AppGuard::Executar([this, campo, texto] { AbrirConsulta(campo, texto.left(1)); });
        });
    }
}

// Runs at each showing, so a window opened again starts from today's full day by the context's
// clock, not from the last period used.
void TFrmImportaPedido::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pnlAguarde->hide();
    const QDate hoje = FContexto.Agora().date();
    dtInicio->setDate(hoje);
    dtFim->setDate(hoje);
    hrInicio->setTime(QTime(0, 0, 0));
    hrFim->setTime(QTime(23, 59, 59));
    edtPedido->setFocus();
}

void TFrmImportaPedido::keyPressEvent(QKeyEvent* event)
{
    // Key presses reach the dialog when the focused child leaves them unhandled, so F5 imports
    // from the grid and from the search fields alike.
    if (event->key() == Qt::Key_F5) {
        AppGuard::Executar([this] { Importar(); });
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && grdPreVendas->hasFocus())
        return;                    // the products of the note are not listed here
    QDialog::keyPressEvent(event); // Esc closes
}

bool TFrmImportaPedido::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* campo = qobject_cast<QLineEdit*>(objeto);
    if (campo && evento->type() == QEvent::FocusIn) {
        // Procurar uses the first filled field in a fixed order, so text left in another field
        // could win over the one being typed. Entering a field therefore empties the other three;
        // its own text stays, and the event still goes on to the base class so that the focus
        // change completes.
        for (QLineEdit* outro : {edtPedido, edtCliente, edtVendedor, edtValor})
            if (outro != campo)
                outro->clear();
        lblDica->clear();
    } else if (campo && evento->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(evento)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            AppGuard::Executar([this] { Procurar(); });
            // Consumes the Enter, so neither the field nor the dialog handles it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

// Replaces the typed letter with the id chosen in the lookup. The field is cleared first, so
// closing the lookup without a choice leaves it blank rather than holding a letter that is no id.
// The choice is only filled in: the search still waits for Enter or the button.
void TFrmImportaPedido::AbrirConsulta(QLineEdit* campo, const QString& letra)
{
    campo->clear();
    const auto tipo =
        campo == edtCliente ? TFrmConsultaPedidos::TTipo::Cliente : TFrmConsultaPedidos::TTipo::Vendedor;
    TFrmConsultaPedidos consulta(FPreVendas, tipo, letra, this);
    consulta.exec();
    if (consulta.Escolhido())
        campo->setText(QString::number(*consulta.Escolhido()));
    campo->setFocus();
}

// The first field that is not blank decides the search, in the order order number, customer,
// seller, value; the period counts only when all four are blank. Each search that finds nothing
// empties the grid before its message, so F5 cannot import a row left from an earlier search. The
// title is reset first because a customer search writes the customer's name there.
void TFrmImportaPedido::Procurar()
{
    lblTitulo->setText(kTituloJanela);
    const QString atencao = QStringLiteral("Atenção");
    // Reads an id with surrounding spaces allowed: " 15 " gives 15, while "12a" or a number too
    // large for an int gives -1.
    auto numero = [](const QString& texto) {
        bool ok = false;
        const int n = texto.trimmed().toInt(&ok);
        return ok ? n : -1;
    };
    std::vector<TPreVenda> linhas;
    if (!edtPedido->text().trimmed().isEmpty()) {
        linhas = FPreVendas.PorNumero(edtPedido->text());
        if (linhas.empty()) {
            Mostrar({});
            lblDica->clear();
            ::MostrarMensagem(QStringLiteral("Pré-Venda não Localizada"), atencao);
            return;
        }
    } else if (!edtCliente->text().trimmed().isEmpty()) {
        const int cliente = numero(edtCliente->text());
        // The title becomes, for example, "15 | " and the customer's name; the part after the bar
        // stays blank when no name is found. It is set before the search, so it also shows for a
        // customer without pre-sales.
        lblTitulo->setText(QString::number(cliente) + QStringLiteral(" | ") +
                           FPreVendas.NomeCliente(cliente).value_or(QString()));
        linhas = FPreVendas.PorCliente(cliente);
        if (linhas.empty()) {
            Mostrar({});
            ::MostrarMensagem(QStringLiteral("Não Existe Venda Registrada para Este Cliente!"), atencao);
            return;
        }
    } else if (!edtVendedor->text().trimmed().isEmpty()) {
        linhas = FPreVendas.PorVendedor(numero(edtVendedor->text()));
        if (linhas.empty()) {
            Mostrar({});
            ::MostrarMensagem(QStringLiteral("Vendedor não efetuou nenhuma venda!"), atencao);
            edtVendedor->setFocus();
            return;
        }
    } else if (!edtValor->text().trimmed().isEmpty()) {
        linhas = FPreVendas.PorValor(edtValor->text());
        if (linhas.empty()) {
            Mostrar({});
            ::MostrarMensagem(QStringLiteral("Não foi encontrado nenhuma venda com este valor!"), atencao);
            edtCliente->setFocus();
            return;
        }
    } else {
        // This check must come before DataDoPeriodo, which cannot tell an unreadable date from a
        // good one. On failure the grid is emptied too, leaving F5 nothing to import.
        if (!TCampoData::PeriodoLegivel({dtInicio, dtFim})) {
            Mostrar({});
            lblDica->clear();
            return;
        }
        linhas = FPreVendas.PorPeriodo(DataDoPeriodo(dtInicio), DataDoPeriodo(dtFim));
        if (linhas.empty()) {
            Mostrar({});
            lblDica->clear();
            ::MostrarMensagem(QStringLiteral("Pré-Venda não Localizada"), atencao);
            return;
        }
    }
    Mostrar(std::move(linhas));
    lblDica->setText(kDicaGrade);
    // With the first row already current and the focus here, the arrow keys and F5 work at once.
    // The grid has no event filter in this window, so the search text stays in its field.
    grdPreVendas->setFocus();
}

// The one place that changes FLinhas and the grid, keeping row i equal to FLinhas[i]; Importar
// depends on that match. An empty vector just clears both.
void TFrmImportaPedido::Mostrar(std::vector<TPreVenda> linhas)
{
    FLinhas = std::move(linhas);
    // Removing the rows keeps the column headings, which clear() on the model would drop.
    FModelo->removeRows(0, FModelo->rowCount());
    for (int i = 0; i < int(FLinhas.size()); ++i) {
        const TPreVenda& p = FLinhas[std::size_t(i)];
        FModelo->appendRow({Celula(QString::number(p.VendaNotaId), i, Qt::AlignRight),
                            Celula(p.DataHora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), i),
                            Celula(Valor(p.Total), i, Qt::AlignRight),
                            Celula(Valor(p.Recebido), i, Qt::AlignRight)});
    }
    // selectRow also makes the row current, and the current index is what Importar reads.
    if (!FLinhas.empty())
        grdPreVendas->selectRow(0);
}

// Does nothing when the grid has no current row. The importer gets the pre-sale's id, not the
// row's data, and reports its messages through the callback, which shows them as errors.
void TFrmImportaPedido::Importar()
{
    const int linha = grdPreVendas->currentIndex().isValid() ? grdPreVendas->currentIndex().row() : -1;
    if (linha < 0 || linha >= int(FLinhas.size()))
        return;
    TImportacaoPreVenda importacao(
        FContexto, FVenda, FPreVendas, FNovaVenda,
        [](const QString& mensagem, const QString& titulo) { ::MostrarMensagem(mensagem, titulo, true); });
    // Only a complete import closes the window; after another result it stays open with the same
    // rows, so the user can retry or choose another.
    if (importacao.Importar(FLinhas[std::size_t(linha)].VendaNotaId) ==
        TImportacaoPreVenda::TResultado::Completa)
        accept();
}

// --- lookup window ---

TFrmConsultaPedidos::TFrmConsultaPedidos(const TPreVendas& preVendas, TTipo tipo, const QString& letra,
                                         QWidget* parent)
    : QDialog(parent), FPreVendas(preVendas), FTipo(tipo)
{
    setWindowTitle(QStringLiteral("Consulta de Pedidos"));
    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(tipo == TTipo::Cliente ? QStringLiteral("Procurar pelo Cliente")
                                                     : QStringLiteral("Procurar pelo Vendedor"),
                              this);
    raiz->addWidget(titulo);
    auto* linha = new QHBoxLayout;
    // The letter that opened the window is only a starting text: nothing is searched until Enter
    // or the button.
    edtProcurar = new QLineEdit(letra, this);
    btnConsultar = new QPushButton(QStringLiteral("&consultar"), this);
    btnConsultar->setAutoDefault(false);
    linha->addWidget(edtProcurar, 1);
    linha->addWidget(btnConsultar);
    raiz->addLayout(linha);
    FModelo = new QStandardItemModel(0, 2, this);
    FModelo->setHorizontalHeaderLabels(
        tipo == TTipo::Cliente ? QStringList{QStringLiteral("cliente_id"), QStringLiteral("cliente")}
                               : QStringList{QStringLiteral("vendedor_id"), QStringLiteral("vendedor")});
    grdConsulta = Grade(FModelo, this);
    raiz->addWidget(grdConsulta, 1);
    // The field needs the filter for its cursor and Enter, the grid for choosing a row and for
    // letters that start a new search.
    edtProcurar->installEventFilter(this);
    grdConsulta->installEventFilter(this);
    connect(btnConsultar, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { Consultar(); }); });
    resize(500, 400);
    edtProcurar->setFocus();
    // The cursor goes after the opening letter so typing continues it: "M" followed by "A" gives
    // "MA".
    edtProcurar->setCursorPosition(edtProcurar->text().size());
}

// Refills FLinhas and the grid together, in the same order, because the Enter handling in
// eventFilter looks the id up by row number. With results the first row is selected and focused,
// so a second Enter chooses it; without any, the focus returns to the text.
void TFrmConsultaPedidos::Consultar()
{
    FLinhas = FTipo == TTipo::Cliente ? FPreVendas.ProcurarClientes(edtProcurar->text())
                                      : FPreVendas.ProcurarVendedores(edtProcurar->text());
    FModelo->removeRows(0, FModelo->rowCount());
    for (int i = 0; i < int(FLinhas.size()); ++i) {
        const TCadastroPreVenda& c = FLinhas[std::size_t(i)];
        FModelo->appendRow({Celula(QString::number(c.Id), i, Qt::AlignRight), Celula(c.Nome, i)});
    }
    if (FLinhas.empty()) {
        ::MostrarMensagem(FTipo == TTipo::Cliente ? QStringLiteral("Nenhum Cliente Encontrado.")
                                                  : QStringLiteral("Nenhum Vendedor Encontrado."));
        edtProcurar->setFocus();
        return;
    }
    grdConsulta->selectRow(0);
    grdConsulta->setFocus();
}

// Enter in the field or the grid is consumed by eventFilter before it gets here; this stops the
// Enter that other children, such as the button, leave unhandled.
void TFrmConsultaPedidos::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // Enter never closes the window by itself
    QDialog::keyPressEvent(event);
}

bool TFrmConsultaPedidos::eventFilter(QObject* objeto, QEvent* evento)
{
    // When setFocus() brings the user back, the cursor stands at the end with nothing selected, so
    // the next letter extends the text instead of replacing it.
    if (evento->type() == QEvent::FocusIn && objeto == edtProcurar) {
        edtProcurar->deselect();
        edtProcurar->setCursorPosition(edtProcurar->text().size());
    }
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);
    const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
    if (objeto == edtProcurar && enter) {
        // The focus leaves the field before the search, so if Consultar finds nothing its
        // setFocus() is a real focus change and the FocusIn step above places the cursor again.
        btnConsultar->setFocus();
        AppGuard::Executar([this] { Consultar(); });
        return true;
    }
    if (objeto == grdConsulta) {
        if (enter) {
            const QModelIndex atual = grdConsulta->currentIndex();
            if (atual.isValid() && atual.row() < int(FLinhas.size())) {
                // The id must be stored before accept() ends exec(), because AbrirConsulta reads
                // it right after. Closing the window in another way leaves FEscolhido empty, which
                // means no choice.
                FEscolhido = FLinhas[std::size_t(atual.row())].Id;
                accept();
            }
            // Enter is consumed even when no row is current, so it does nothing on an empty grid.
            return true;
        }
        const QString texto = tecla->text();
        // A printable character other than a digit, typed on the grid, starts a new search text:
        // with "MAR" in the field, "J" leaves just "J". Arrow keys carry no text and Esc is not
        // printable, so they pass on and still move through the rows or close the window.
        if (texto.size() == 1 && texto[0].isPrint() && !texto[0].isDigit() &&
            tecla->key() != Qt::Key_Backspace) {
            edtProcurar->setText(texto);
            edtProcurar->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
