/*
 * Builds the settings window from tables of column names and labels, and edits the configuration
 * held by FLogica. Montar makes one widget per column, files it in FCampos and connects its
 * changes to DefinirTexto; Mostrar later opens the data and fills the widgets, with FMostrando
 * keeping that filling from being taken for edits. Saving first checks the values, then whether
 * the fiscal mode may change, and only then writes, reloads the running configuration and closes.
 * The import page stands apart: its settings bypass FLogica and are saved by its own button.
 */
#include "FConfigurar.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "AppFuncoes.h"
#include "AppGuard.h"
#include "ContextoPrincipal.h"
#include "FPergunta.h"
#include "ImpressoraPos.h"
#include "NFeCertificados.h"
#include "ServicosDispositivos.h"
#include "ServicosNFe.h"
#include "PendenciasNFCe.h"
#include "SituacaoFiscal.h"
#include "TabelasNFCe.h"
#include "TIDBEdit.h"

namespace
{

// One form row. Coluna is the key into FCampos and FLogica, so it must match the configuration's
// column name exactly. An "&" in Rotulo marks the Alt shortcut of the row: "CE&P" answers to
// Alt+P. The order of a table is the order of its rows on screen.
struct TRotulo {
    const char* Coluna;
    const char* Rotulo;
};

const TRotulo kEmpresa[] = {
    {"NOME", "Razão Social"},
    {"NOMEFANTASIA", "Nome fantasia:"},
    {"CNPJ", "CNPJ"},
    {"IE", "I.E."},
    {"IM", "I.M."},
    {"CNAE", "CNAE"},
    {"ENDERECO", "&Endereço"},
    {"NUMERO", "Número"},
    {"COMPLEMENTO", "Complemento"},
    {"BAIRRO", "&Bairro"},
    {"CEP", "CE&P"},
    {"CIDADE", "Ci&dade"},
    {"IDCIDADE", "Cód. Cidade [IBGE]"},
    {"UF", "&UF"},
    {"IDUF", "Cód. UF [IBGE]"},
    {"FONE", "F&one"},
    {"CONTATO", "Contato"},
    {"SITE", "Site da Empresa"},
    {"EMAIL", "E - mail da Empresa"},
    {"REGIME_TRIB", "Regime Tributário"},
    {"REGIME_TRIBALIQUOT", "Simples Nacional %"},
    {"ALIQPIS", "PIS %"},
    {"ALIQCOFINS", "COFINS %"},
    {"NFE_FORMAEMISSAO", "Tipo de Emissão:"},
    {"NFE_AMBIENTE", "Tipo de Ambiente (NFC-e)"},
};
const TRotulo kISSQN[] = {{"REGTRIBISSQN", "Regime Tributário ISSQN"}, {"INDRATISSQN", "Rateio ISSQN"}};
const TRotulo kOperacionais[] = {
    {"EMAIL_SMTPHOST", "Servidor de Saída (SMTP)"},
    {"EMAIL_SMTPPORTA", "Porta"},
    {"EMAIL_USUARIO", "Usuário"},
    {"EMAIL_SENHA", "Senha"},
    {"EMAIL_SSLTSL", "Usar segurança SSL/TSL"},
    {"EMAIL_POP3HOST", "Servidor de Entrada (POP)"},
    {"EMAIL_POP3PORTA", "Porta"},
    {"EMAIL_NOME", "De/From (nome abreviado da empresa)"},
    {"NFE_ENVIAREMAIL", "Enviar e-mail do XML/PDF da NF-e para o cliente"},
    {"NFE_CERTIFICADO_LOCAL", "Local do Certificado (A1)"},
    {"NFE_CERTIFICADO_SENHA", "Senha do Certificado"},
    {"NFE_CERTIFICADO_NUMSERIE", "Série do Certificado (A3)"},
    {"SSL_TIPO", "SSL - Tipo"},
    {"TSL_TIPO", "TSL - Tipo"},
};
const TRotulo kRespTec[] = {
    {"RESPTEC_CNPJ", "CNPJ:"},    {"RESPTEC_XCONTATO", "Contato:"}, {"RESPTEC_FONE", "F&one:"},
    {"RESPTEC_EMAIL", "E-mail:"}, {"RESPTEC_IDCSRT", "ID - CSRT:"}, {"RESPTEC_CSRT", "CSRT:"},
};
const TRotulo kFiscal[] = {
    {"NFCE_SEQUENCIA", "Ultima Sequência NFC-e:"},
    {"NFCE_IDCSC", "ID Token (IDCSC)"},
    {"NFCE_CSC", "Token CSC"},
    {"NFCE_CFOP", "Dentro do Estado (operações internas)"},
    {"NFCE_QRCODE", "QRCode - Versão"},
    {"SATMODELO", "Modelo (comunicação)"},
    {"SATQRCODELATERAL", "QRCode Lateral"},
    {"SATLOGOLATERAL", "Logo Lateral"},
    {"SATCODATIV", "Código de Ativação"},
    {"SATDLL", "Nome DLL:"},
    {"SAT_CFOP", "CFOP Dentro do Estado (operações internas)"},
    {"MFE_CHAVEACESSO", "Chave de Acesso Validador (MF-e)"},
    {"SATASSINATURA", "Assinatura (344 caracteres)"},
    {"MODELOESCPOS", "Modelo EscPos Printer"},
    {"PORTAESCPOS", "Porta Impressora (EscPos Printer)"},
    {"ABRIRGAVETA", "Abre a gaveta automaticamente ao concluir venda?"},
    {"SATNFCE", "O que irá utilizar?"},
    {"NFCE_DANFE", "Formato de impressão"},
    {"PDVTIPOFISCAL", "Qual tipo de emissão?"},
};

// The passwords are typed without being shown.
bool Mascarado(const QString& coluna)
{
    return coluna == "EMAIL_SENHA" || coluna == "NFE_CERTIFICADO_SENHA";
}

// The width a line edit needs to show the text whole: the text and what the
// field adds around it (its size hint is room for 17 "x").
int LarguraParaTexto(const QLineEdit* campo, const QString& texto)
{
    // With an "x" 8 pixels wide and a size hint of 150, the borders are 150 - 136 = 14; a text of
    // 100 pixels then asks for 100 + 14 + 1 = 115.
    const QFontMetrics medida(campo->fontMetrics());
    const int bordas = campo->sizeHint().width() - 17 * medida.horizontalAdvance(QLatin1Char('x'));
    return medida.horizontalAdvance(texto) + bordas + 1;
}

// A read-only description field that shows its whole text where the screen
// has room: as wide as the text needs, up to half the screen's width (the
// window grows with it); the text from its first character, and all of it as
// the tooltip.
void AjustarDescricao(QLineEdit* descricao, const QString& texto)
{
    // On a screen with 1920 pixels available the limit is 960: a text needing 1200 gets 960 and is
    // read whole in the tooltip. The cursor goes back to the start because setText leaves it at
    // the end, which would scroll a long text to its last part.
    int largura = LarguraParaTexto(descricao, texto);
    if (const QScreen* tela = descricao->screen())
        largura = std::min(largura, tela->availableGeometry().width() / 2);
    descricao->setMinimumWidth(std::max(largura, 0));
    descricao->setToolTip(texto);
    descricao->setCursorPosition(0);
}

// Puts a field and its button in one widget, so that a form row can hold both; the stretch gives
// the spare width to the field. A null button leaves the field alone in the row. The first
// argument may be a button too, as on the import page.
QWidget* ComBotao(QWidget* campo, QPushButton* botao)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(campo, 1);
    if (botao)
        l->addWidget(botao);
    return w;
}

} // namespace

TFrmConfigurar::TFrmConfigurar(TContextoPrincipal& contexto, std::function<void()> atualizarCaption,
                               QWidget* parent, std::unique_ptr<IZURoNFe> nfe,
                               std::unique_ptr<IZURoPosPrinter> impressora)
    : QDialog(parent), FContexto(contexto), FAtualizarCaption(std::move(atualizarCaption)),
      FNFe(std::move(nfe)), FImpressora(std::move(impressora)), FLogica(contexto.ConexaoTerminal())
{
    // Either service may be passed as null; one is made here, since Mostrar and
    // LerSerieCertificado use them without checking.
    if (!FNFe)
        FNFe = std::make_unique<TZURoNFeNaoImplementado>();
    if (!FImpressora)
        FImpressora = CriarZURoPosPrinter();
    setObjectName("FrmConfigurar");
    setWindowTitle(QStringLiteral("Configurações - Frente de Caixa"));
    // Only the widgets are made here. The data is opened and read when the window is shown.
    Montar();
}

TFrmConfigurar::~TFrmConfigurar() = default;

QWidget* TFrmConfigurar::Campo(const QString& coluna) const
{
    // Gives null for a column that no table lists. The callers that cast the result straight away
    // name columns Montar has created, and must be changed along with the tables.
    auto it = FCampos.find(coluna);
    return it == FCampos.end() ? nullptr : it->second;
}

void TFrmConfigurar::Montar()
{
    auto* principal = new QVBoxLayout(this);
    pgcPaginas = new QTabWidget(this);
    principal->addWidget(pgcPaginas);

    // Makes the field of one column and returns what goes into the form row. That may be a
    // container with a button or a description, while FCampos keeps the field itself, because
    // Mostrar and ValoresAceitos cast it to its real type.
    auto criar = [this](const QString& coluna) -> QWidget* {
        // Used without a null check below, so a row added to the tables also needs its column in
        // TConfigurarSistema. The two CFOP columns do not use it.
        const TCampoConfig* campo = TConfigurarSistema::Campo(coluna);
        QWidget* w = nullptr;
        if (coluna == "NFCE_CFOP" || coluna == "SAT_CFOP") {
            auto* e = new TIDBEditDialog;
            auto* descricao = new QLineEdit;
            descricao->setReadOnly(true);
            // textChanged also fires when the program sets the text, so the width follows the
            // description however it arrives.
            connect(descricao, &QLineEdit::textChanged, descricao,
                    [descricao](const QString& t) { AjustarDescricao(descricao, t); });
            (coluna == "NFCE_CFOP" ? edtNFCeCFOPDescricao : edtSATCFOPDescricao) = descricao;
            e->SQLdbFazBusca = true;
            e->SQLdbSQL = {"SELECT * FROM CAD_CFOP", "WHERE", "CODIGO=:CODIGO"};
            e->SQLdbCampoParametro = "CODIGO";
            e->SQLdbCampoRetorno = "DESCRICAO";
            e->SQLdbRetornoVazio = "***";
            e->SQLdbMaxLenght = 10;
            e->SQLdbFocusControl = descricao;
            e->SetConnectionDialog(FContexto.ConexaoPrincipal());
            e->SetConnection(FContexto.ConexaoPrincipal());
            // The search is limited to rows with OPERACAO 'S'; the query by code above carries no
            // such condition.
            e->SearchQuery = {"SELECT * FROM CAD_CFOP", "WHERE", "OPERACAO='S'", "AND", "%WHERE%"};
            e->SearchDialogFieldList = {
                {"CODIGO", "", "CFOP", "", 0, 0, TEstFieldType::eftInteger, true,
                 TEstEmptyOperation::eoDefault, TEstSearchComparison::scEqual, TEstSearchCase::scMixed},
                {"DESCRICAO", "", "Nome:", "", 0, 0, TEstFieldType::eftString, true,
                 TEstEmptyOperation::eoDefault, TEstSearchComparison::scContains, TEstSearchCase::scUpper},
                {"OPERACAO", "", "Saída/Entrada", "", 0, 0, TEstFieldType::eftString, true,
                 TEstEmptyOperation::eoDefault, TEstSearchComparison::scBeginsWith, TEstSearchCase::scUpper},
            };
            e->DialogCaption = "Pesquisa";
            e->ButtonKeyClickBtn = QKeySequence(Qt::Key_F8);
            e->setToolTip(QStringLiteral("Clique no botão ou  tecle F8 para localizar"));
            connect(e, &QLineEdit::textChanged, this,
                    [this, coluna](const QString& t) { DefinirTexto(coluna, t); });
            FCampos[coluna] = e;
            // The code is short: the row's room goes to its description, never the room of the
            // code's own four digits beside its button.
            e->setMaximumWidth(LarguraParaTexto(e, QString(e->SQLdbMaxLenght, QLatin1Char('0'))));
            e->setMinimumWidth(LarguraParaTexto(e, QStringLiteral("0000")));
            // This branch files its field in FCampos itself and returns early: the common end of
            // the function would file this container in its place, and Mostrar would find no line
            // edit to fill.
            w = new QWidget;
            auto* l = new QHBoxLayout(w);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(e);
            l->addWidget(descricao, 1);
            return w;
        }
        if (campo->Tipo == TTipoCampoConfig::SimNao) {
            auto* c = new QCheckBox;
            // clicked comes from the user only, not from setChecked, so loading the window does
            // not write the value back.
            connect(c, &QCheckBox::clicked, this,
                    [this, coluna](bool marcado) { DefinirTexto(coluna, marcado ? "SIM" : "NAO"); });
            w = c;
        } else if (campo->Tipo == TTipoCampoConfig::Escolha) {
            auto* c = new QComboBox;
            // The user picks a label, but the value stored is the item's data, which Mostrar
            // attaches to each choice.
            connect(c, &QComboBox::activated, this,
                    [this, c, coluna](int i) { DefinirTexto(coluna, c->itemData(i).toString()); });
            w = c;
        } else if (coluna == "MODELOESCPOS" || coluna == "PORTAESCPOS") {
            auto* c = new QComboBox;
            // The port can be typed as well as picked, hence currentTextChanged, which catches
            // both. Unlike activated, it also fires while Mostrar fills the list; FMostrando
            // covers that.
            c->setEditable(coluna == "PORTAESCPOS");
            if (coluna == "PORTAESCPOS")
                connect(c, &QComboBox::currentTextChanged, this,
                        [this, coluna](const QString& t) { DefinirTexto(coluna, t); });
            else
                connect(c, &QComboBox::activated, this,
                        [this, c, coluna](int i) { DefinirTexto(coluna, c->itemText(i)); });
            w = c;
        } else if (coluna == "SATASSINATURA") {
            auto* e = new QPlainTextEdit;
            // This signal does not carry the text, so the whole content is read from the widget at
            // each change.
            connect(e, &QPlainTextEdit::textChanged, this,
                    [this, e, coluna] { DefinirTexto(coluna, e->toPlainText()); });
            w = e;
        } else {
            auto* e = new QLineEdit;
            if (Mascarado(coluna))
                e->setEchoMode(QLineEdit::Password);
            if (coluna == "UF")
                e->setMaxLength(2);
            if (coluna == "IDCIDADE" || coluna == "IDUF")
                e->setToolTip(QStringLiteral("obrigatório caso sua empresa emita Nota Fiscal Eletrônica"));
            connect(e, &QLineEdit::textChanged, this,
                    [this, coluna](const QString& t) { DefinirTexto(coluna, t); });
            w = e;
        }
        w->setObjectName(coluna);
        // Filed before any wrapping below, so the map holds the field and not the container with
        // its "..." button.
        FCampos[coluna] = w;
        if (coluna == "NFE_CERTIFICADO_LOCAL") {
            btnCertificado = new QPushButton("...");
            connect(btnCertificado, &QPushButton::clicked, this,
                    [this] { AppGuard::Executar([this] { EscolherCertificado(); }); });
            return ComBotao(w, btnCertificado);
        }
        if (coluna == "NFE_CERTIFICADO_NUMSERIE") {
            btnSerieCertificado = new QPushButton("...");
            connect(btnSerieCertificado, &QPushButton::clicked, this,
                    [this] { AppGuard::Executar([this] { LerSerieCertificado(); }); });
            return ComBotao(w, btnSerieCertificado);
        }
        if (coluna == "SATDLL") {
            btnSATDLL = new QPushButton("...");
            connect(btnSATDLL, &QPushButton::clicked, this,
                    [this] { AppGuard::Executar([this] { EscolherSATDLL(); }); });
            return ComBotao(w, btnSATDLL);
        }
        return w;
    };
    auto pagina = [&](const QString& titulo) {
        auto* p = new QWidget;
        auto* l = new QFormLayout(p);
        pgcPaginas->addTab(p, titulo);
        return l;
    };
    // The generic reference parameter keeps each table's array type and with it the size, so
    // tables of different lengths all work in the loop.
    auto preencher = [&](QFormLayout* l, const auto& rotulos) {
        for (const TRotulo& r : rotulos)
            l->addRow(QString::fromUtf8(r.Rotulo), criar(QString::fromUtf8(r.Coluna)));
    };

    // Each call to pagina adds a tab, so the order of these blocks is the order of the pages.
    QFormLayout* empresa = pagina(QStringLiteral("Dados da Empresa"));
    preencher(empresa, kEmpresa);
    grpISSQN = new QGroupBox(QStringLiteral("ISSQN"));
    preencher(new QFormLayout(grpISSQN), kISSQN);
    // Hidden, but its two fields are in FCampos and are loaded like the rest, so code that walks
    // the map meets them too.
    grpISSQN->setVisible(false);
    empresa->addRow(grpISSQN);

    QFormLayout* operacionais = pagina(QStringLiteral("Parâmetros Operacionais"));
    preencher(operacionais, kOperacionais);
    auto* resptec =
        new QGroupBox(QStringLiteral("Responsável Técnico do Software Emissor de NF-e/NFC-e/SAT CF-e"));
    preencher(new QFormLayout(resptec), kRespTec);
    operacionais->addRow(resptec);

    preencher(pagina(QStringLiteral("NFC-e | SAT / MF-e")), kFiscal);

    QFormLayout* importacao = pagina(QStringLiteral("Configurar Importação"));
    edtCaminhoImportacao = new QLineEdit;
    btnCaminhoImportacao = new QPushButton("...");
    connect(btnCaminhoImportacao, &QPushButton::clicked, this, [this] { EscolherCaminhoImportacao(); });
    importacao->addRow(QStringLiteral("Caminho para o Banco de Dados de Importação"),
                       ComBotao(edtCaminhoImportacao, btnCaminhoImportacao));
    chkUsarImportacao = new QCheckBox(QStringLiteral("Usar Importação"));
    importacao->addRow(chkUsarImportacao);
    btnConfirmarImportacao = new QPushButton(QStringLiteral("Confirmar"));
    btnTestarConexao = new QPushButton(QStringLiteral("Testar Conexão"));
    importacao->addRow(ComBotao(btnConfirmarImportacao, btnTestarConexao));
    // These two buttons act at once and do not wait for "Gravar e Sair".
    connect(btnConfirmarImportacao, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { ConfirmarImportacao(); }); });
    connect(btnTestarConexao, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { TestarConexao(); }); });

    btnGravar = new QPushButton(QStringLiteral("&Gravar e Sair"));
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar e Sair"));
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnGravar);
    botoes->addWidget(btnCancelar);
    principal->addLayout(botoes);
    connect(btnGravar, &QPushButton::clicked, this,
            [this] { AppGuard::Executar([this] { GravarESair(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { CancelarESair(); });
}

void TFrmConfigurar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    AppGuard::Executar([this] { Mostrar(); });
}

void TFrmConfigurar::Mostrar()
{
    FMostrando = true;
    // Resets the flag on every way out, an exception included. Left set, it would make
    // DefinirTexto drop whatever the user typed afterwards.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FMostrando};
    // Comes before the first Valor below, which reads the data opened here.
    FLogica.Abrir();

    // The model and port lists are filled before the loop, which then only selects or writes the
    // stored value. In the other order the model would not be found in an empty list.
    auto* modelo = static_cast<QComboBox*>(Campo("MODELOESCPOS"));
    modelo->clear();
    modelo->addItems(ModelosImpressora());
    QStringList seriais;
    FImpressora->Device().AcharPortasSeriais(seriais, 64);
    auto* porta = static_cast<QComboBox*>(Campo("PORTAESCPOS"));
    porta->clear();
    porta->addItems(
        PortasImpressora(seriais, FLogica.Valor("PORTAESCPOS"), QPrinterInfo::availablePrinterNames()));

    // The widget's own type decides how its value is shown. The CFOP search fields derive from
    // QLineEdit and take the last branch; setting their text there still emits textChanged, but
    // DefinirTexto ignores it while FMostrando is set.
    for (const auto& [coluna, w] : FCampos) {
        const QString valor = FLogica.Valor(coluna);
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // Anything but "SIM", an empty value included, shows as unticked; the stored value
            // stays as it is until the user clicks.
            c->setChecked(valor == "SIM");
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (const TCampoConfig* campo = TConfigurarSistema::Campo(coluna);
                campo->Tipo == TTipoCampoConfig::Escolha) {
                c->clear();
                for (const TOpcaoConfig& o : campo->Opcoes)
                    c->addItem(QString::fromUtf8(o.Rotulo), QString::fromUtf8(o.Valor));
                // With three choices and a stored value that matches none, the value is appended
                // as a fourth item and i becomes 4 - 1 = 3. An empty value keeps the negative
                // index, and the box shows no selection.
                int i = TConfigurarSistema::IndiceOpcao(*campo, valor);
                if (i < 0 && !valor.isEmpty()) {
                    // A stored value no choice offers is shown as it is.
                    c->addItem(valor, valor);
                    i = c->count() - 1;
                }
                c->setCurrentIndex(i);
            } else if (c->isEditable()) {
                c->setEditText(valor);
                c->lineEdit()->setCursorPosition(0);
            } else {
                // A model missing from the list gives -1 and an empty box. Nothing is written
                // back, so the stored model remains until another is picked.
                c->setCurrentIndex(c->findText(valor));
            }
        } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
            e->setPlainText(valor);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // From the first character: a long value (the CSC token) is read from its start.
            e->setText(valor);
            e->setCursorPosition(0);
        }
    }
    // Read apart from FLogica, so neither the column loop nor DefinirTexto is involved.
    const TConfigImportacao importacao = LerConfigImportacao();
    edtCaminhoImportacao->setText(importacao.Caminho);
    chkUsarImportacao->setChecked(importacao.Usar);
}

void TFrmConfigurar::DefinirTexto(const QString& coluna, const QString& texto)
{
    // Filling the port list selects its first item and emits that text. Without this test it would
    // replace the stored port before the loop in Mostrar had read it.
    if (!FMostrando)
        FLogica.Definir(coluna, texto);
}

QString TFrmConfigurar::PendenciasNFCeDoTerminal()
{
    const int terminal = FContexto.Configuracao.TerminalPDV;
    QStringList linhas;
    // A terminal database older than the ledger gets its tables (as the start-up does).
    AtualizarTabelasNFCe(FContexto.ConexaoTerminal());
    // The list is not limited to this terminal, so entries of the others are skipped: only what
    // this one has to settle may block its mode.
    for (const TPendenciaNFCe& p : TPendenciasNFCe(FContexto).Lista(true)) {
        if (p.Terminal != terminal)
            continue;
        // For number 12 without a key and sale 7 the line reads "- NFC-e 12, venda 7: ", then the
        // reason in lower case and ", aguardando acerto". A missing key or sale adds nothing, not
        // even its comma.
        linhas << QStringLiteral("- NFC-e %1%2%3: %4, aguardando acerto")
                      .arg(p.Numero)
                      .arg(p.Chave.isEmpty() ? QString() : QStringLiteral(" (chave %1)").arg(p.Chave))
                      .arg(p.Venda > 0 ? QStringLiteral(", venda %1").arg(p.Venda) : QString())
                      .arg(TPendenciasNFCe::TextoMotivo(p.Motivo).toLower());
    }
    // Unlike the ledger tables brought up to date above, these are read through the main
    // connection, already limited to this terminal.
    const std::vector<TContingenciaNaoEnviada> contingencias =
        ContingenciasNaoEnviadas(FContexto.ConexaoPrincipal(), terminal);
    if (!contingencias.empty())
        linhas << QStringLiteral("NFC-e emitida(s) em contingência aguardando reenvio (\"Reenviar NF\"):") +
                      QStringLiteral("\n") + DescreverContingencias(contingencias);
    // With nothing pending the result is an empty string, which ModoFiscalPodeMudar takes as leave
    // to go on.
    return linhas.join(QLatin1Char('\n'));
}

bool TFrmConfigurar::ModoFiscalPodeMudar()
{
    QString natureza = FLogica.Valor(QStringLiteral("SATNFCE"));
    // An unset value counts as NFC-e, so that leaving the field empty is compared as that mode.
    if (natureza.isEmpty())
        natureza = QStringLiteral("NFCE");
    const bool fiscal = FLogica.Valor(QStringLiteral("PDVTIPOFISCAL")) == QLatin1String("FISCAL");
    // Both sides go through the same function, so what is compared is the kind of document and not
    // the two raw settings. An edit that leads to the same kind needs none of the checks below.
    const TTipoDocumento novo = TipoDocumentoDoTerminal(fiscal, natureza);
    const TTipoDocumento atual =
        TipoDocumentoDoTerminal(FContexto.FTipoVendaFiscal, FContexto.FNaturezaFiscal);
    if (novo == atual)
        return true;
    // NFC-e keys waiting in the ledger and contingency documents never sent are settled only by
    // an NFC-e terminal: no other mode may hide them.
    if (novo != TTipoDocumento::NFCe) {
        // Asked whatever the current mode is: a terminal already out of NFC-e may still have such
        // entries, and moving on to yet another mode is refused as well.
        const QString pendencias = PendenciasNFCeDoTerminal();
        if (!pendencias.isEmpty()) {
            MostrarMensagem(QStringLiteral("O modo fiscal não pode ser alterado: este terminal tem NFC-e a "
                                           "acertar na SEFAZ:\n") +
                                pendencias +
                                QStringLiteral("\nAcerte-as em \"Notas Emitidas\" (F10, F7) antes de mudar o "
                                               "modo fiscal. Nada foi gravado."),
                            QStringLiteral("Configurações"), true);
            return false;
        }
    }
    // A terminal that issued no documents until now has no open sale tied to a document kind, so
    // the query is skipped.
    if (atual == TTipoDocumento::Nenhum)
        return true;
    // Their documents can only be settled in the mode they were made in.
    const std::vector<TSituacaoFiscal> vendas =
        VendasAbertasComDocumento(FContexto.ConexaoPrincipal(), FContexto.Configuracao.TerminalPDV, atual);
    // The query looks for documents of the current kind, not the new one, since it is the current
    // mode that would be left behind.
    if (vendas.empty())
        return true;
    MostrarMensagem(
        QStringLiteral("O modo fiscal não pode ser alterado: há venda aberta deste terminal com "
                       "documento fiscal pendente:\n") +
            DescreverVendas(vendas) +
            QStringLiteral("\nFinalize-a (F3 e F5) antes de mudar o modo fiscal. Nada foi gravado."),
        QStringLiteral("Configurações"), true);
    return false;
}

bool TFrmConfigurar::ValoresAceitos()
{
    const std::optional<TRecusaConfig> recusa = FLogica.Recusada();
    if (!recusa)
        return true;
    // The window stays open on the field refused, its page shown.
    QWidget* campo = Campo(recusa->Coluna);
    // Run twice: before the message, so that the page and field are visible behind it, and after
    // it, because the message box has taken the focus.
    const auto focar = [this, campo] {
        if (!campo)
            return;
        // The field may sit several containers deep, in a group box or beside its button, so its
        // page is found by ancestry and not by its direct parent.
        for (int i = 0; i < pgcPaginas->count(); ++i)
            if (pgcPaginas->widget(i)->isAncestorOf(campo))
                pgcPaginas->setCurrentIndex(i);
        campo->setFocus();
        // The refused text is selected so that typing replaces it. The CFOP fields are line edits
        // too and get the same.
        if (auto* e = qobject_cast<QLineEdit*>(campo))
            e->selectAll();
    };
    focar();
    MostrarMensagem(recusa->Mensagem);
    focar();
    return false;
}

void TFrmConfigurar::GravarESair()
{
    // The order counts: the fiscal mode is judged only on values already accepted. Each check
    // shows its own message, and returning here keeps the window open with the edits in place.
    if (!ValoresAceitos() || !ModoFiscalPodeMudar())
        return;
    FLogica.Gravar();
    // Must follow Gravar, as it brings the saved values into the running program. Its errors are
    // shown, but the window still closes because the settings are already written.
    const QStringList erros = RecarregarConfiguracao(FContexto, FAtualizarCaption);
    if (!erros.isEmpty())
        MostrarMensagem(erros.join('\n'));
    accept();
}

void TFrmConfigurar::CancelarESair()
{
    // The edits held by FLogica are given up before the dialog ends.
    FLogica.Cancelar();
    reject();
}

void TFrmConfigurar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Left to QDialog, Esc would call reject directly and skip FLogica.Cancelar.
        CancelarESair();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmConfigurar::ConfirmarImportacao()
{
    // Writes the path and the tick together at once. "Cancelar e Sair" works on FLogica only and
    // does not take this back.
    GravarConfigImportacao({edtCaminhoImportacao->text(), chkUsarImportacao->isChecked()});
}

void TFrmConfigurar::TestarConexao()
{
    // Tests the path as it stands in the field, so it can be tried before "Confirmar" saves it.
    if (!TestarConexaoImportacao(edtCaminhoImportacao->text()))
        MostrarMensagem(QStringLiteral("Não foi possível realizar a conexão."));
}

void TFrmConfigurar::EscolherCertificado()
{
    const QString arquivo =
        QFileDialog::getOpenFileName(this, QStringLiteral("Selecione o Certificado"), {},
                                     QStringLiteral("Arquivos PFX (*.pfx);;Todos os Arquivos (*)"));
    // A cancelled dialog returns an empty name and the field keeps its value. Otherwise setText
    // emits textChanged, and that is what carries the path to FLogica.
    if (!arquivo.isEmpty())
        static_cast<QLineEdit*>(Campo("NFE_CERTIFICADO_LOCAL"))->setText(arquivo);
}

void TFrmConfigurar::LerSerieCertificado()
{
    // Taken from FLogica, not from the running configuration, so a type just picked in the window
    // applies before it is saved.
    const QString tipo = FLogica.Valor("SSL_TIPO");
    if (tipo == "OPENSSL") {
        MostrarMensagem(QStringLiteral("[Tipo de SSL] Para ler número de série de certificado digital, "
                                       "utilize WinCrypt ou Capicom."),
                        QStringLiteral("Atenção"));
        return;
    }
    // The library has to be set before the selection, which works through it. An empty serial
    // means none was chosen, and the field is left alone.
    ConfigurarSSLLib(*FNFe, tipo);
    const QString serie = FNFe->SelecionarCertificado();
    if (!serie.isEmpty())
        static_cast<QLineEdit*>(Campo("NFE_CERTIFICADO_NUMSERIE"))->setText(serie);
}

void TFrmConfigurar::EscolherSATDLL()
{
    // The dialog starts at the file currently set; cancelling it leaves the field as it was.
    const QString atual = FLogica.Valor("SATDLL");
    const QString arquivo =
        QFileDialog::getOpenFileName(this, {}, atual, QStringLiteral("Biblioteca do SAT (*.so)"));
    if (!arquivo.isEmpty())
        static_cast<QLineEdit*>(Campo("SATDLL"))->setText(arquivo);
}

void TFrmConfigurar::EscolherCaminhoImportacao()
{
    // A save dialog accepts a file that does not exist yet, where an open dialog would refuse it.
    // It only returns the name and writes nothing.
    const QString arquivo = QFileDialog::getSaveFileName(this, {}, edtCaminhoImportacao->text());
    if (!arquivo.isEmpty())
        edtCaminhoImportacao->setText(arquivo);
}

void TJanelasFuncoesConfigurar::Configurar(QWidget* pai)
{
    // Passes a certificate service so that the serial number button has one to work with; without
    // it the constructor would fall back to TZURoNFeNaoImplementado. The printer is left out and
    // created by the constructor.
    TFrmConfigurar janela(FContexto, FAtualizarCaption, pai, std::make_unique<TZURoNFeCertificados>());
    // Blocks until the window closes. The result is not needed, because GravarESair has already
    // reloaded the configuration by then.
    janela.exec();
}
