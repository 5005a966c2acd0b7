/*
 * Puts two modal dialogs on top of TConsultaVendas, one to search sales and one to browse and act
 * on the rows found. The search dialog keeps the filter of its last search and hands the detail a
 * copy of the rows plus a function that repeats that search. The detail runs it after each
 * deletion, and the search dialog repeats it again when the detail closes. In both dialogs row i
 * of the grid is element i of FResultado, so the list and the grid must be refreshed together.
 * Deletions are tested here for a friendly message and again by TConsultaVendas inside its
 * transaction.
 */
#include "FConsultaVendas.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include "AppFuncoes.h"
#include "AppGuard.h"
#include "Configuracao.h"
#include "FPDVPrint.h"
#include "FPergunta.h"
#include "FProdutos.h"
#include "FSenha.h"
#include "PersistenciaSql.h"
#include "TCampoData.h"
#include "TextoRelatorio.h"
#include "ValorItem.h"

using persistencia::dinheiro;
using persistencia::inteiro;
using persistencia::texto;

namespace
{

QString Moeda(Money valor)
{
    return QStringLiteral("R$ ") + textorelatorio::Dinheiro(valor);
}

// Both dialogs use this grid. Cells are read-only and one whole row is selected at a time, so the
// current row alone identifies a record. It starts with no rows, and pai owns it.
QTableWidget* NovaGrade(const QStringList& titulos, QWidget* pai)
{
    auto* grade = new QTableWidget(0, static_cast<int>(titulos.size()), pai);
    grade->setHorizontalHeaderLabels(titulos);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->verticalHeader()->hide();
    grade->horizontalHeader()->setStretchLastSection(true);
    return grade;
}

// Writes the rows in list order, which is what lets a grid row number serve as an index into the
// list. The colunas function returns the cell texts in the order of the grid's titles.
void PreencherLinhas(QTableWidget* grade, const QList<QSqlRecord>& linhas,
                     const std::function<QStringList(const QSqlRecord&)>& colunas)
{
    // Resizing first drops the rows left from a longer result and makes room for new ones, as
    // setItem needs the row to exist. In the detail dialog it can also move the current cell and
    // fire its signal.
    grade->setRowCount(static_cast<int>(linhas.size()));
    for (int i = 0; i < linhas.size(); ++i) {
        const QStringList valores = colunas(linhas[i]);
        // The table takes ownership of each item and deletes the one it replaces, so refilling the
        // grid leaks nothing.
        for (int c = 0; c < valores.size(); ++c)
            grade->setItem(i, c, new QTableWidgetItem(valores[c]));
    }
}

// Three decimals, as quantities may be fractional: 1.5 shows as 1,500.
QString Quantidade(const QSqlRecord& r)
{
    return QString::fromStdString(dinheiro(r.value("QUANTIDADE")).FormatBR(3));
}

// The mark of a cancelled sale's rows; empty for the others.
QString Situacao(const QSqlRecord& r)
{
    return TConsultaVendas::Cancelada(r) ? QStringLiteral("Venda cancelada") : QString();
}

// The detail's item rows: the item's price and total are the document's figures.
void PreencherItens(QTableWidget* grade, const QList<QSqlRecord>& linhas)
{
    // Price and total come from TConsultaVendas and not from the row's own columns, so the grid
    // shows the same value that a deletion would return for the item.
    PreencherLinhas(grade, linhas, [](const QSqlRecord& r) {
        return QStringList{QString::number(inteiro(r.value("VENDEDOR"))), texto(r.value("PRODUTO")),
                           Quantidade(r), QString::fromStdString(TextoPreco(TConsultaVendas::PrecoDoItem(r))),
                           textorelatorio::Dinheiro(TConsultaVendas::TotalDoItem(r))};
    });
}

} // namespace

// --- TFrmConsultaVendas ---

TFrmConsultaVendas::TFrmConsultaVendas(QSqlDatabase principal, const TRConfiguracao& configuracao,
                                       int vendedorId, QWidget* parent, TConsultaVendas::TRelogio relogio)
    : QDialog(parent), FPrincipal(principal), FConfiguracao(configuracao),
      FConsulta(principal, vendedorId, std::move(relogio), configuracao.TerminalPDV)
{
    // By this point FConsulta has received the configuration's TerminalPDV, so deletions started
    // from the detail dialog look for the session open on this terminal.
    setWindowTitle(QStringLiteral("Consulta de Vendas"));
    edtNota = new QLineEdit(this);
    edtProduto = new QLineEdit(this);
    edtDataInicial = new TCampoData(this);
    edtDataFinal = new TCampoData(this);
    btnProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    btnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    Grade = NovaGrade({QStringLiteral("Nº.Nota"), QStringLiteral("Data"), QStringLiteral("Hora"),
                       QStringLiteral("Quantidade"), QStringLiteral("Produto"), QStringLiteral("Vendedor"),
                       QStringLiteral("Situação")},
                      this);
    Grade->setToolTip(QStringLiteral("Dê um duplo clique para abrir as informações sobre a venda."));

    // Labels sit on grid row 0 and fields on row 1. The two dates share the label of column 2, and
    // the search button closes the row.
    auto* campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Nº Nota"), this), 0, 0);
    campos->addWidget(edtNota, 1, 0);
    campos->addWidget(new QLabel(QStringLiteral("Produto"), this), 0, 1);
    campos->addWidget(edtProduto, 1, 1);
    campos->addWidget(new QLabel(QStringLiteral("Período"), this), 0, 2);
    campos->addWidget(edtDataInicial, 1, 2);
    campos->addWidget(edtDataFinal, 1, 3);
    campos->addWidget(btnProcurar, 1, 4);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(Grade);
    layout->addLayout(rodape);
    resize(800, 500);

    // The casts give the list a single element type, since the fields are of different classes.
    // Only these four objects are filtered, and eventFilter relies on that.
    for (QObject* campo : {static_cast<QObject*>(edtNota), static_cast<QObject*>(edtProduto),
                           static_cast<QObject*>(edtDataInicial), static_cast<QObject*>(edtDataFinal)})
        campo->installEventFilter(this);
    // Searching can throw on a database error, and an exception should not escape from a slot into
    // Qt's event loop. The work started by this and the other signals that reach the database is
    // therefore run through AppGuard::Executar.
    connect(btnProcurar, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Procurar(); }); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit* campo : {edtNota, edtProduto})
        connect(campo, &QLineEdit::returnPressed, this, [this] { AppGuard::Executar([this] { Procurar(); }); });
    // textEdited fires for typing only, not for setText, so the corrections made inside this
    // handler do not call it again. Typing "c" turns the field into "C" and opens the product
    // search with "C". Choosing product 57 leaves "57" in the field, and choosing none leaves it
    // empty. Digits pass through untouched.
    connect(edtProduto, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculo = texto.toUpper();
        if (maiusculo != texto)
            edtProduto->setText(maiusculo);
        if (!AbrePesquisaProduto(maiusculo))
            return;
        // Starts at 0 so that a search which ends without giving a code clears the field, instead
        // of leaving a letter that would match no product.
        int codigo = 0;
        AppGuard::Executar([&] { codigo = FPesquisarProduto(maiusculo.left(1)); });
        edtProduto->setText(codigo > 0 ? QString::number(codigo) : QString());
    });
    connect(Grade, &QTableWidget::cellDoubleClicked, this,
            [this](int linha, int) { AppGuard::Executar([this, linha] { AbrirDetalhe(linha); }); });

    // Assigned after the handler that uses it is connected, which is fine because the handler runs
    // only when someone types. Being a replaceable function, it lets the field's behaviour be
    // exercised without opening the product window.
    FPesquisarProduto = [this](const QString& letra) {
        TFrmPesquisaProdutos pesquisa(FPrincipal, FConfiguracao.CFOP, this);
        pesquisa.SetTexto(letra);
        pesquisa.exec();
        return pesquisa.CodigoEscolhido();
    };
}

// Keeps the sale number apart from the other criteria. The search joins its conditions with OR, so
// number 120 left beside product 57 would list sale 120 and every sale of product 57. Product and
// period may stay filled together.
bool TFrmConsultaVendas::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::FocusIn) {
        if (objeto == edtNota) {
            edtProduto->clear();
            LimparDatas();
        } else {
            // Reached for the product and both date fields, the only other objects this filter is
            // installed on.
            edtNota->clear();
        }
    }
    // The event goes on to the base class, so the field still receives its focus; the filter only
    // adds the clearing.
    return QDialog::eventFilter(objeto, evento);
}

void TFrmConsultaVendas::LimparDatas()
{
    edtDataInicial->clear();
    edtDataFinal->clear();
}

// Runs from the button, from Enter in the number or product field, and always reads the fields as
// they are now. An empty form is a valid search that finds nothing.
void TFrmConsultaVendas::Procurar()
{
    // A blank date searches without it; a date typed and not read is said, and nothing is
    // listed, rather than searched as blank.
    if (!TCampoData::PeriodoLegivel({edtDataInicial, edtDataFinal})) {
        // The old rows go too, so that a list from an earlier search is not mistaken for the
        // answer to the dates just typed. FFiltro keeps its former value, which does no harm
        // because with no rows the detail cannot open.
        FResultado.clear();
        PreencherGrade();
        return;
    }
    // Stored before searching because AbrirDetalhe needs the filter that produced the rows, not
    // the fields' later content.
    FFiltro = {edtNota->text(), edtProduto->text(), edtDataInicial->date(), edtDataFinal->date()};
    FResultado = FConsulta.Procurar(FFiltro);
    PreencherGrade();
}

// Shows FResultado as it stands and does not search, so it must be called after every change to
// that list. An empty list empties the grid.
void TFrmConsultaVendas::PreencherGrade()
{
    PreencherLinhas(Grade, FResultado, [](const QSqlRecord& r) {
        return QStringList{QString::number(inteiro(r.value("NOTA"))),
                           r.value("DATA").toDate().toString(QStringLiteral("dd/MM/yyyy")),
                           r.value("HORA").toTime().toString(QStringLiteral("hh:mm:ss")),
                           Quantidade(r),
                           texto(r.value("PRODUTO")),
                           QString::number(inteiro(r.value("VENDEDOR"))),
                           Situacao(r)};
    });
}

void TFrmConsultaVendas::AbrirDetalhe(int linha)
{
    // The row number comes from the grid, so it is checked against the list before the detail uses
    // it as an index.
    if (linha < 0 || linha >= FResultado.size())
        return;
    // The rows shown are those of the last search, whatever was typed since.
    const TFiltroConsulta filtro = FFiltro;
    // The detail gets a copy of the rows and works on its own list. It keeps a reference to
    // FConsulta, which is valid because this window outlives the modal dialog on the stack. The
    // filter is captured by value, so repeating the search does not depend on the fields.
    TFrmMostraVendas detalhe(
        FConsulta, FPrincipal, FConfiguracao, [this, filtro] { return FConsulta.Procurar(filtro); }, FResultado,
        linha, this);
    // A whole sale is deleted only from a search by its number: that of the rows shown, not
    // a number typed since.
    detalhe.DefinirNotaInformada(CodigoDaBusca(filtro.nota) > 0);
    detalhe.exec();
    // The detail may have deleted rows from the database while its changes stayed in its own copy,
    // so the search is repeated whether or not anything was deleted.
    FResultado = FConsulta.Procurar(filtro);
    PreencherGrade();
}

// --- TFrmMostraVendas ---

TFrmMostraVendas::TFrmMostraVendas(TConsultaVendas& consulta, QSqlDatabase principal,
                                   const TRConfiguracao& configuracao,
                                   std::function<QList<QSqlRecord>()> reconsultar, QList<QSqlRecord> resultado,
                                   int atual, QWidget* parent)
    : QDialog(parent), FConsulta(consulta), FPrincipal(std::move(principal)), FConfiguracao(configuracao),
      FReconsultar(std::move(reconsultar)), FResultado(std::move(resultado)), FAtual(atual)
{
    // The widgets are all created before any signal is connected, and the rows are loaded last.
    // The handlers and Mostrar can therefore use every label and button without testing for null.
    setWindowTitle(QStringLiteral("Consulta de Vendas "));
    auto* titulo = new QLabel(QStringLiteral("Controle de Vendas"), this);
    lblNota = new QLabel(this);
    lblData = new QLabel(this);
    lblVendedor = new QLabel(this);
    lblCaixa = new QLabel(this);
    lblHora = new QLabel(this);
    lblSituacao = new QLabel(this);
    lblSituacao->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    btnPrimeiro = new QPushButton(QStringLiteral("|<"), this);
    btnAnterior = new QPushButton(QStringLiteral("<"), this);
    btnProximo = new QPushButton(QStringLiteral(">"), this);
    btnUltimo = new QPushButton(QStringLiteral(">|"), this);
    Grade = NovaGrade({QStringLiteral("Vendedor"), QStringLiteral("Produto"), QStringLiteral("Quantidade"),
                       QStringLiteral("Preco Vendido"), QStringLiteral("Total do Item")},
                      this);
    MemoPagamento = new QPlainTextEdit(this);
    MemoPagamento->setReadOnly(true);
    lblTotalVenda = new QLabel(this);
    lblTotalRecebido = new QLabel(this);
    lblDesconto = new QLabel(this);
    btnExcluirItem = new QPushButton(QStringLiteral("&Excluir Item"), this);
    btnExcluirNota = new QPushButton(QStringLiteral("Excluir &Nota"), this);
    btnImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    btnFechar = new QPushButton(QStringLiteral("&Fechar"), this);

    auto* dados = new QGridLayout;
    // Pairs each title with the label that shows its value; the loop below places them one column
    // per pair. The titles are read as UTF-8 because of the "º". The cancelled mark takes the
    // column after the last pair and has no title.
    const std::pair<const char*, QLabel*> campos[] = {{"Nº Nota", lblNota},   {"Data", lblData},
                                                      {"Vend/Finalizou", lblVendedor}, {"Caixa", lblCaixa},
                                                      {"Hora", lblHora}};
    int coluna = 0;
    for (const auto& [rotulo, campo] : campos) {
        dados->addWidget(new QLabel(QString::fromUtf8(rotulo), this), 0, coluna);
        dados->addWidget(campo, 1, coluna++);
    }
    dados->addWidget(lblSituacao, 1, coluna);
    auto* navegador = new QHBoxLayout;
    for (QPushButton* b : {btnPrimeiro, btnAnterior, btnProximo, btnUltimo})
        navegador->addWidget(b);
    navegador->addStretch();
    auto* totais = new QGridLayout;
    totais->addWidget(new QLabel(QStringLiteral("Forma de Pagamento"), this), 0, 0);
    // The payment text spans three grid rows, one for each of the totals placed beside it from row
    // 1 on.
    totais->addWidget(MemoPagamento, 1, 0, 3, 1);
    const std::pair<const char*, QLabel*> valores[] = {
        {"Total da Venda", lblTotalVenda}, {"Total Recebido", lblTotalRecebido}, {"Desconto", lblDesconto}};
    int linha = 1;
    for (const auto& [rotulo, campo] : valores) {
        totais->addWidget(new QLabel(QString::fromUtf8(rotulo), this), linha, 1);
        totais->addWidget(campo, linha++, 2);
    }
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {btnExcluirItem, btnExcluirNota, btnImprimir})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(btnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(dados);
    layout->addLayout(navegador);
    layout->addWidget(Grade);
    layout->addLayout(totais);
    layout->addLayout(botoes);
    resize(760, 560);

    // The buttons ask for the target row without testing the limits, because IrPara brings any
    // number back into range.
    connect(btnPrimeiro, &QPushButton::clicked, this, [this] { IrPara(0); });
    connect(btnAnterior, &QPushButton::clicked, this, [this] { IrPara(FAtual - 1); });
    connect(btnProximo, &QPushButton::clicked, this, [this] { IrPara(FAtual + 1); });
    connect(btnUltimo, &QPushButton::clicked, this, [this] { IrPara(static_cast<int>(FResultado.size()) - 1); });
    // Follows the user's selection in the grid. Mostrar itself moves the current cell, which fires
    // this signal again; by then the row equals FAtual and the test ends the exchange. A row of -1
    // means the grid has no current cell and is ignored.
    connect(Grade, &QTableWidget::currentCellChanged, this, [this](int l, int, int, int) {
        if (l >= 0 && l != FAtual)
            IrPara(l);
    });
    connect(btnExcluirItem, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { ExcluirItem(); }); });
    connect(btnExcluirNota, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { ExcluirNota(); }); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { AppGuard::Executar([this] { Imprimir(); }); });
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);

    // The grid is filled before Mostrar, because Mostrar selects row FAtual and that row has to
    // exist.
    PreencherItens(Grade, FResultado);
    Mostrar();
}

// Redraws at once because Mostrar decides from this flag whether the button that deletes a whole
// sale is enabled. The constructor has already drawn the window by the time the caller sets it.
void TFrmMostraVendas::DefinirNotaInformada(bool informada)
{
    FNotaInformada = informada;
    Mostrar();
}

void TFrmMostraVendas::IrPara(int linha)
{
    if (FResultado.isEmpty())
        return;
    // With 5 rows, asking for 5 from the last row stays on 4, and asking for -1 from the first
    // stays on 0. The empty case has to leave earlier, as the upper limit would be -1, below the
    // lower one.
    FAtual = qBound(0, linha, static_cast<int>(FResultado.size()) - 1);
    Mostrar();
}

// The totals cover every row of the result, which may belong to several sales, while the labels,
// the cancelled mark and the payments describe the sale of the current row alone. Moving between
// rows changes only the second group.
void TFrmMostraVendas::Mostrar()
{
    const Money total = TConsultaVendas::Total(FResultado);
    lblTotalVenda->setText(Moeda(total));
    lblTotalRecebido->setText(Moeda(total));
    lblDesconto->setText(Moeda(TConsultaVendas::TotalDesconto(FResultado)));
    MemoPagamento->clear();
    const bool vazio = FResultado.isEmpty();
    // Enables or disables the three buttons together, then the next statement narrows the
    // whole-sale one. In the opposite order this loop would undo that restriction.
    for (QPushButton* b : {btnExcluirItem, btnExcluirNota, btnImprimir})
        b->setEnabled(!vazio);
    btnExcluirNota->setEnabled(!vazio && FNotaInformada);
    // With no rows FAtual indexes nothing, so the labels are cleared and the method returns before
    // it reads the record.
    if (vazio) {
        for (QLabel* l : {lblNota, lblData, lblVendedor, lblCaixa, lblHora, lblSituacao})
            l->clear();
        return;
    }
    // Skipped when the grid is already there, so a click on any column keeps that column current
    // instead of jumping to the first one.
    if (Grade->currentRow() != FAtual)
        Grade->setCurrentCell(FAtual, 0);
    const QSqlRecord& r = FResultado[FAtual];
    lblNota->setText(QString::number(inteiro(r.value("NOTA"))));
    lblData->setText(r.value("DATA").toDate().toString(QStringLiteral("dd/MM/yyyy")));
    lblVendedor->setText(QString::number(inteiro(r.value("VENDEDOR"))));
    lblCaixa->setText(QString::number(inteiro(r.value("CAIXA"))));
    lblHora->setText(r.value("HORA").toTime().toString(QStringLiteral("hh:mm:ss")));
    lblSituacao->setText(Situacao(r));

    // Both lambdas serve the payment text only. Money columns are read from the current record,
    // and reais drops the dots that separate thousands, leaving 1234,50 for 1.234,50.
    auto valor = [&r](const char* coluna) { return dinheiro(r.value(QLatin1String(coluna))); };
    auto reais = [](Money v) {
        return QStringLiteral("R$ ") + QString::fromStdString(v.FormatBR(2)).remove(QLatin1Char('.'));
    };
    // One line is gathered for each payment form with an amount above zero, so a sale paid in cash
    // alone shows a single line.
    QStringList memo;
    if (valor("VALORDINHEIRO") > Money())
        memo << QStringLiteral("Dinheiro =>") + reais(valor("VALORDINHEIRO"));
    if (valor("VALORCARTACREDITO") > Money())
        memo << QStringLiteral("Cartão de Crédio =>") + reais(valor("VALORCARTACREDITO"));
    if (valor("VALORCARTAODEBITO") > Money())
        memo << QStringLiteral("Cartão de Débito =>") + reais(valor("VALORCARTAODEBITO"));
    // The client is looked up only for a sale on store credit, where it matters who owes. This
    // runs each time such a row is shown, so browsing costs one query per row. A client not found
    // leaves the name blank and the amount still appears.
    if (valor("VALORCREDIARIO") > Money()) {
        QString cliente;
        QSqlQuery q(persistencia::aberta(FPrincipal));
        persistencia::preparar(q, QStringLiteral("select codigo, nome, cpf_cnpj from cad_clientes where codigo =:pcod"),
                               "ler o cliente");
        q.bindValue(QStringLiteral(":pcod"), inteiro(r.value("CLIENTE")));
        persistencia::executar(q, "ler o cliente");
        if (q.next())
            cliente = QString::number(inteiro(q.value(0))) + QStringLiteral("/") + texto(q.value(1));
        memo << QStringLiteral("Crediário =>   ") + reais(valor("VALORCREDIARIO")) << QString()
             << QStringLiteral("Cliente   =>   ") + cliente;
    }
    if (valor("VALORPARCELADO") > Money())
        memo << QStringLiteral("Parcelamento =>") + reais(valor("VALORPARCELADO"));
    MemoPagamento->setPlainText(memo.join(QLatin1Char('\n')));
}

void TFrmMostraVendas::Recarregar()
{
    // The list is replaced before the grid is filled, because shrinking the grid can fire
    // currentCellChanged, whose handler reads FResultado through IrPara. It must find the new rows
    // there.
    FResultado = FReconsultar();
    PreencherItens(Grade, FResultado);
    // Keeps the position when it still exists: at row 4 of 5, after one deletion, the last row is
    // 3 and FAtual becomes 3. qMax stops the upper limit at 0 for an empty result, since qBound
    // needs a range that is not inverted.
    FAtual = qBound(0, FAtual, qMax(0, static_cast<int>(FResultado.size()) - 1));
    Mostrar();
}

// The order spares the user needless steps: the refusal comes first, then the confirmation, and
// the password only for a deletion that can go ahead.
void TFrmMostraVendas::ExcluirItem()
{
    if (FResultado.isEmpty())
        return;
    // A copy of the record, so it stays valid whatever happens to FResultado while the message,
    // confirmation and password windows are open.
    const QSqlRecord linha = FResultado[FAtual];
    const QString recusa = FConsulta.RecusaExclusao(inteiro(linha.value("NOTA")));
    if (!recusa.isEmpty()) {
        MostrarMensagem(recusa, QStringLiteral("Atenção"), true);
        return;
    }
    if (!Confirmar(QStringLiteral("Confirma Exclusão do Item?"), false, QStringLiteral("Confirmação")))
        return;
    const TAcessoVendedor acesso = PedirSenhaVendedor(FPrincipal, this);
    // The refusal is tested again inside this call, since the sale may have changed while the
    // windows above were open; it then raises an exception instead of returning a text. A password
    // without the needed access comes back with excluido false and nothing is deleted.
    const TExclusaoItem exclusao = FConsulta.ExcluirItem(linha, acesso);
    if (!exclusao.excluido)
        return;
    MostrarMensagem(TConsultaVendas::MensagemItemExcluido(exclusao));
    // Reached only after a real deletion. It searches again, so the grid, the totals and the
    // position reflect what the database now holds.
    Recarregar();
}

void TFrmMostraVendas::ExcluirNota()
{
    // The flag is tested here too, so the rule does not rest on the button's state alone.
    if (FResultado.isEmpty() || !FNotaInformada)
        return;
    const int nota = inteiro(FResultado[FAtual].value("NOTA"));
    // Asks the stricter question of the two: this refusal also covers a sale of another cash
    // session, whose items ExcluirItem may still remove one by one.
    const QString recusa = FConsulta.RecusaExclusaoNota(nota);
    if (!recusa.isEmpty()) {
        MostrarMensagem(recusa, QStringLiteral("Atenção"), true);
        return;
    }
    if (!Confirmar(QStringLiteral("Confirma Exclusão da Nota?"), false, QStringLiteral("Confirmação")))
        return;
    const TAcessoVendedor acesso = PedirSenhaVendedor(FPrincipal, this);
    if (!FConsulta.ExcluirNota(nota, acesso))
        return;
    // Reloads before the message, so the deleted sale is already off the window when the user
    // reads it. When the search found nothing else, the window is left empty with its action
    // buttons disabled.
    Recarregar();
    MostrarMensagem(QStringLiteral("Nota Excluída com Sucesso"));
}

void TFrmMostraVendas::Imprimir()
{
    if (FResultado.isEmpty())
        return;
    // Takes only the current sale's rows out of a result that may mix several. When the search
    // found just some of its items only those are listed, while SegundaVia reads the discount from
    // the whole sale.
    const QList<QSqlRecord> daNota =
        TConsultaVendas::LinhasDaNota(FResultado, inteiro(FResultado[FAtual].value("NOTA")));
    // The print window is passed as a function that creates it, so ImprimirTexto builds it only if
    // it needs one.
    ImprimirTexto(FConfiguracao, FConsulta.SegundaVia(daNota, FConfiguracao),
                  [this] { return std::make_unique<TFrmPrintRecibo>(this); });
}

// --- TServicosVendaConsulta ---

TServicosVendaConsulta::TServicosVendaConsulta(std::unique_ptr<IServicosVenda> resto,
                                               std::function<QSqlDatabase()> principal,
                                               const TRConfiguracao& configuracao,
                                               TConsultaVendas::TRelogio relogio)
    : FResto(std::move(resto)), FPrincipal(std::move(principal)), FConfiguracao(configuracao),
      FRelogio(std::move(relogio))
{
}

// The connection is asked for at each opening rather than kept, so the window works with the one
// that is current then. exec blocks until the window closes, which is why the dialog can live on
// the stack.
void TServicosVendaConsulta::ConsultarVendas(int vendedorId, QWidget* pai)
{
    TFrmConsultaVendas consulta(FPrincipal(), FConfiguracao, vendedorId, pai, FRelogio);
    consulta.exec();
}
