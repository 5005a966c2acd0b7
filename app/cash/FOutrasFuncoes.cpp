/*
 * Shows the ten functions F1 to F10 as buttons and runs the one chosen by click or key. Both ways
 * end in ExecutarFuncao, which looks the action up by number and runs it through
 * ExecutarAcaoCaixa. The actions that deal with the cash session work on the shared FCaixa, and
 * after them the session is read again into FStatus and FData. The windows for issued notes,
 * system settings and the scale come from FJanelas instead. AbrirFuncoes is the way in: it refuses
 * while a sale is under way and closes the connections once the panel is gone.
 */
#include "FOutrasFuncoes.h"

#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "Conexoes.h"
#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "FAbreFechaCaixa.h"
#include "FCaixaBase.h"
#include "FPergunta.h"
#include "FReforcoCaixa.h"
#include "FRetirada.h"
#include "FSenha.h"
#include "JanelasFuncoes.h"
#include "MovimentacaoCaixa.h"
#include "OutrasFuncoes.h"
#include "ProgramasExternos.h"

namespace
{

struct TPainel {
    const char* tecla;
    const char* legenda;
};

// The position is what counts: entry i calls function i + 1, so the order must match the table in
// ExecutarFuncao. Entry 8, "F9", calls function 9, which is acoes[8], ConfigurarBalanca. The key
// text also names the button, here "pnF9".
constexpr TPainel kPaineis[10] = {
    {"F1", "Abertura do Caixa"},  {"F2", "Reforço de Caixa"},
    {"F3", "Retirada (sangria)"}, {"F4", "Resumo Financeiro"},
    {"F5", "Abrir Gaveta"},       {"F6", "Fechamento do Caixa"},
    {"F7", "Notas Emitidas"},     {"F8", "Configuração do Sistema"},
    {"F9", "Configurar Balança"}, {"F10", "Enviar XML Contabilidade"},
};

// Fills the operator fields of a cash-in or cash-out window with the terminal's operator.
void PreencherOperador(TFrmCaixaBase& janela, const TRConfiguracao& configuracao)
{
    janela.EditID->setText(QString::number(configuracao.Operador));
    janela.EditNome->setText(configuracao.OperadorNome);
}

} // namespace

TFrmOutrasFuncoes::TFrmOutrasFuncoes(TCaixaPDV& caixa, IJanelasFuncoes& janelas, QWidget* parent)
    : TFrmTemplateForm(parent), FCaixa(caixa), FJanelas(janelas)
{
    setWindowTitle(QStringLiteral("Funções"));
    lblTitulo->setText(QStringLiteral("Funções"));
    btnOk->hide();

    auto* grade = new QGridLayout(pnPrincipal);
    grade->setContentsMargins(20, 20, 20, 20);
    grade->setSpacing(12);
    for (int i = 0; i < 10; ++i) {
        auto* painel = new QPushButton(QString::fromUtf8(kPaineis[i].tecla) + QLatin1Char('\n') +
                                           QString::fromUtf8(kPaineis[i].legenda),
                                       pnPrincipal);
        painel->setObjectName(QStringLiteral("pn") + QString::fromUtf8(kPaineis[i].tecla));
        painel->setAutoDefault(false);
        // The buttons never take the keyboard focus, so a click does not move it and Space or
        // Enter cannot trigger a function by accident.
        painel->setFocusPolicy(Qt::NoFocus);
        painel->setMinimumSize(200, 70);
        QFont fonte = painel->font();
        fonte.setPointSize(12);
        fonte.setBold(true);
        painel->setFont(fonte);
        connect(painel, &QPushButton::clicked, this, [this, i] { ExecutarFuncao(i + 1); });
        // Fills two columns of five from top to bottom: F1 to F5 on the left, F6 to F10 on the
        // right. F8 has i = 7 and lands in row 2, column 1.
        grade->addWidget(painel, i % 5, i / 5);
        FPaineis[i] = painel;
    }
}

void TFrmOutrasFuncoes::showEvent(QShowEvent* event)
{
    TFrmTemplateForm::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // Only a show made by the program reads the session.
    if (!event->spontaneous())
        ExecutarAcaoCaixa([this] { AtualizarMovimento(false); });
}

// With reabrir true the session is fetched through ReabrirMovimento, as needed after an action
// that may have changed it; the first show settles for CheckTblMovimento. Status and start are
// copied at once, so no reference to the session is kept.
void TFrmOutrasFuncoes::AtualizarMovimento(bool reabrir)
{
    const TMovimentoCaixa& movimento = reabrir ? FCaixa.ReabrirMovimento() : FCaixa.CheckTblMovimento();
    FStatus = movimento.STATUS;
    FData = movimento.INICIO;
}

void TFrmOutrasFuncoes::keyPressEvent(QKeyEvent* event)
{
    const int tecla = event->key();
    // Qt numbers the function keys consecutively, so the distance from Key_F1 plus one is the
    // function number: F7 gives 6 + 1 = 7.
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F10) {
        // Alt+F4 belongs to the window manager, never to the summary.
        if (tecla == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
            TFrmTemplateForm::keyPressEvent(event);
            return;
        }
        event->accept();
        ExecutarFuncao(tecla - Qt::Key_F1 + 1);
        return;
    }
    TFrmTemplateForm::keyPressEvent(event);
}

void TFrmOutrasFuncoes::ExecutarFuncao(int numero)
{
    using Acao = void (TFrmOutrasFuncoes::*)();
    // Indexed by function number minus one, in the order of kPaineis. A new function needs an
    // entry in both tables, and the limits in the range check and in keyPressEvent have to follow.
    static constexpr Acao acoes[10] = {
        &TFrmOutrasFuncoes::AberturaCaixa,     &TFrmOutrasFuncoes::ReforcoCaixa,
        &TFrmOutrasFuncoes::RetiradaCaixa,     &TFrmOutrasFuncoes::ResumoFinanceiro,
        &TFrmOutrasFuncoes::AbrirGaveta,       &TFrmOutrasFuncoes::FechamentoCaixa,
        &TFrmOutrasFuncoes::NotasEmitidas,     &TFrmOutrasFuncoes::ConfiguracaoSistema,
        &TFrmOutrasFuncoes::ConfigurarBalanca, &TFrmOutrasFuncoes::EnviarXMLContabilidade,
    };
    if (numero < 1 || numero > 10)
        return;
    const Acao acao = acoes[numero - 1];
    // Opening, cash-in, cash-out and closing (1, 2, 3 and 6) can change the session; the others
    // skip the second read.
    const bool movimentoDeCaixa = numero <= 3 || numero == 6;
    ExecutarAcaoCaixa([this, acao] { (this->*acao)(); });
    // The refresh is a separate call because, inside the first lambda, an exception thrown by the
    // action would skip it.
    if (movimentoDeCaixa) {
        // Whatever the window did, the panel and the sale screen show the
        // session as the database now has it.
        ExecutarAcaoCaixa([this] {
            AtualizarMovimento(true);
            FCaixa.Identificadores();
        });
    }
}

void TFrmOutrasFuncoes::AberturaCaixa()
{
    // The check comes before the window is built, so an exception from it means that no window
    // opens. The other cash actions follow the same order.
    FCaixa.CheckCaixaAberto();
    TFrmAbreFechaCaixa janela(FCaixa, this);
    // The same window class serves opening and closing; FMovimento tells it which, and has to be
    // set before exec.
    janela.FMovimento = QString::fromLatin1(TCaixaPDV::ABRIR);
    janela.exec();
}

void TFrmOutrasFuncoes::ReforcoCaixa()
{
    FCaixa.CheckOperador();
    TFrmReforcoCaixa janela(FCaixa, this);
    PreencherOperador(janela, FCaixa.Configuracao());
    janela.exec();
}

void TFrmOutrasFuncoes::RetiradaCaixa()
{
    FCaixa.CheckOperador();
    TFrmRetirada janela(FCaixa, this);
    PreencherOperador(janela, FCaixa.Configuracao());
    janela.exec();
}

void TFrmOutrasFuncoes::ResumoFinanceiro()
{
    bool confirmado = false;
    // In Qt formats MM is the month and mm the minutes, so the capitals matter here although the
    // prompt shows mm. 5 March 2024 is offered as 05/03/2024.
    const QString hoje = FCaixa.Contexto().Agora().date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString resposta = QInputDialog::getText(this, QStringLiteral("Resumo financeiro"),
                                                   QStringLiteral("Informe a data (formato: dd/mm/yyyy )"),
                                                   QLineEdit::Normal, hoje, &confirmado);
    const std::optional<QDate> dia =
        DataResumoFinanceiro(confirmado, resposta, FCaixa.Contexto().Agora().date());
    // No date means nothing to show. The leading :: picks the free function; without it the name
    // would find this member, which takes no arguments.
    if (dia)
        ::ResumoFinanceiro(FCaixa, *dia);
}

void TFrmOutrasFuncoes::AbrirGaveta()
{
    FCaixa.AbrirGaveta();
}

void TFrmOutrasFuncoes::FechamentoCaixa()
{
    FCaixa.CheckOperador();
    FCaixa.CheckCaixaFechado();
    TFrmAbreFechaCaixa janela(FCaixa, this);
    janela.FMovimento = QString::fromLatin1(TCaixaPDV::FECHAR);
    janela.exec();
}

void TFrmOutrasFuncoes::NotasEmitidas()
{
    FJanelas.ManutencaoNFe(this);
}

// Asks for the seller's password at each call and remembers nothing, so F8 and F10 ask again every
// time. The permission tested belongs to the seller just identified, not to the terminal's
// operator.
bool TFrmOutrasFuncoes::AcessoParametros()
{
    const TAcessoVendedor acesso = PedirSenhaVendedor(FCaixa.ConexaoPrincipal(), this);
    return acesso.Permite(acesso.VACESSO_PARAMETROS);
}

void TFrmOutrasFuncoes::ConfiguracaoSistema()
{
    if (AcessoParametros())
        FJanelas.Configurar(this);
}

void TFrmOutrasFuncoes::ConfigurarBalanca()
{
    FJanelas.ConfigurarBalanca(this);
}

void TFrmOutrasFuncoes::EnviarXMLContabilidade()
{
    if (AcessoParametros())
        IniciarLOJAFISCO();
}

// Returns false only when a sale is under way, in which case nothing has been opened; true says
// that the panel was shown and closed, not that a function succeeded.
bool AbrirFuncoes(TContextoPrincipal& contexto, const TAcoesPrincipal& acoes, IJanelasFuncoes& janelas,
                  QWidget* pai)
{
    if (contexto.FVendaIniciada) {
        MostrarMensagem(
            QStringLiteral("Venda já foi iniciada. Conclua ou cancele a venda atual antes abrir tela "
                           "de funcionalidades."),
            QStringLiteral("Venda Pendente"), true);
        return false;
    }
    {
        // The inner block ends the lives of panel and caixa before the connections are closed. The
        // panel works on caixa, so it is declared second and destroyed first.
        TCaixaPDV caixa(contexto, acoes);
        TFrmOutrasFuncoes painel(caixa, janelas, pai);
        painel.exec();
    }
    contexto.Conexoes().FecharConexoes();
    return true;
}
