/*
 * Takes a cash operation from typed text to a database row and a printed slip. Free functions read
 * the session and operator rows, parse the typed id and amount, compare passwords and build the
 * slip's text; TCaixaPDV puts them to work. A confirmation first refuses bad input by throwing
 * ERecusaCaixa, then writes through TCaixaMovimento, then prints. The newest session is held in
 * FMovimento and read again after an opening or closing and before a cash-in or cash-out, which
 * refreshes the context's copy too. Opening and closing also set or clear the operator in the
 * shared configuration.
 */
#include "MovimentacaoCaixa.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "CaixaMovimento.h"
#include "ContextoPrincipal.h"
#include "PersistenciaSql.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "ZURoText.h"

using namespace persistencia;

namespace
{

const QString kAtencao = QStringLiteral("Atenção");

// An amount typed beyond what the books keep: above kValorMaximoGravavel, or
// digits no amount holds at all.
bool AlemDoLimite(const QString& texto, const std::optional<Money>& valor)
{
    static const QRegularExpression numero(QStringLiteral("^[0-9]+(,[0-9]*)?$"));
    // Without a parsed amount, text made of plain digits can only have failed for its size, so it
    // counts as beyond the limit. Malformed text such as "1a" gives false and is left to the
    // caller's refusal of a missing amount.
    return valor ? *valor > kValorMaximoGravavel : numero.match(texto.trimmed()).hasMatch();
}

QString Centralizar(const QString& texto, int largura, char32_t preenchimento)
{
    return QString::fromStdString(CentreInWidth(texto.toStdString(), largura, preenchimento));
}

} // namespace

// --- reading -------------------------------------------------------------------

TMovimentoCaixa LerMovimentoCaixa(QSqlDatabase principal, int terminal)
{
    QSqlQuery q(aberta(principal));
    // Newest means the highest ID of this terminal. With no rows MAX gives NULL, which equals no
    // ID, so the query returns nothing and Existe stays false.
    preparar(q,
             QStringLiteral("SELECT * FROM MOVIMENTO WHERE ID = (SELECT MAX(ID) FROM MOVIMENTO "
                            "WHERE IDCAIXA = :IDCAIXA)"),
             "Leitura do movimento de caixa");
    q.bindValue(QStringLiteral(":IDCAIXA"), terminal);
    executar(q, "Leitura do movimento de caixa");
    TMovimentoCaixa movimento;
    if (q.next()) {
        movimento.Existe = true;
        movimento.ID = inteiro(q.value(QStringLiteral("ID")));
        movimento.IDOperador = inteiro(q.value(QStringLiteral("IDOPERADOR")));
        movimento.INICIO = q.value(QStringLiteral("INICIO")).toDateTime();
        // Trimmed because the till checks compare it with "ABERTO" exactly, and padding from the
        // column would make an open session look closed.
        movimento.STATUS = texto(q.value(QStringLiteral("STATUS"))).trimmed();
    }
    return movimento;
}

TOperadorCaixa BuscarOperadorCaixa(QSqlDatabase principal, int id)
{
    QSqlQuery q(aberta(principal));
    preparar(q, QStringLiteral("SELECT * FROM USUARIO WHERE ID=:ID"), "Leitura do operador de caixa");
    q.bindValue(QStringLiteral(":ID"), id);
    executar(q, "Leitura do operador de caixa");
    TOperadorCaixa operador;
    if (q.next()) {
        operador.Encontrado = true;
        operador.USERNAME = texto(q.value(QStringLiteral("USERNAME")));
        operador.SENHA = texto(q.value(QStringLiteral("SENHA"))).trimmed();
    }
    return operador;
}

ERecusaCaixa::ERecusaCaixa(const QString& mensagem, TCampoCaixa campo, const QString& titulo, bool erro)
    : EZURoException(mensagem.toStdString()), Mensagem(mensagem), Titulo(titulo), Campo(campo), Erro(erro)
{
}

// --- texts ---------------------------------------------------------------------

QString FormatarDataHoraCurta(const QDateTime& momento)
{
    if (!momento.isValid())
        return QString();
    const QString data = momento.date().toString(QStringLiteral("dd/MM/yyyy"));
    // The comparison goes down to the millisecond: half a second past midnight still prints its
    // time, as 00:00:00.
    if (momento.time() == QTime(0, 0))
        return data;
    return data + QLatin1Char(' ') + momento.time().toString(QStringLiteral("hh:mm:ss"));
}

QString TextoComprovanteCaixa(TComprovanteCaixa tipo, bool pdv, int idOperador, const QString& nomeOperador,
                              Money valor, const QDateTime& inicio, int colunas)
{
    const bool fechamento = tipo == TComprovanteCaixa::Fechamento;
    QStringList linhas;
    linhas << QStringLiteral("Movimento do dia: ") + FormatarDataHoraCurta(inicio) << QStringLiteral(" ");
    if (fechamento) {
        linhas << QStringLiteral("Operador(a) ID: ") + QString::number(idOperador)
               << QStringLiteral("Operador(a)NOME: ") + nomeOperador;
    } else {
        linhas << QStringLiteral("Operador(a)") + QString::number(idOperador) + QLatin1Char(' ') +
                      nomeOperador;
    }

    QString rotulo;
    switch (tipo) {
    case TComprovanteCaixa::Abertura:
        rotulo = QStringLiteral("Valor da Abertura de Caixa: R$ ");
        break;
    case TComprovanteCaixa::Reforco:
        rotulo = pdv ? QStringLiteral("Valor do Reforco de Caixa: R$ ")
                     : QStringLiteral("Valor do Reforço de Caixa: R$ ");
        break;
    case TComprovanteCaixa::Retirada:
        rotulo = QStringLiteral("Valor da Retirada do Caixa: R$ ");
        break;
    case TComprovanteCaixa::Fechamento:
        rotulo = QStringLiteral("Valor da Abertura do Caixa: R$ ");
        break;
    }
    linhas << rotulo + QString::fromStdString(valor.FormatBR(2)) + QLatin1Char(' ');
    linhas << QStringLiteral(" ") << QStringLiteral(" ");

    const QString traco(40, QLatin1Char('_'));
    const QString assinatura = QStringLiteral("Assinatura");
    if (fechamento) {
        linhas << traco << assinatura;
    } else if (pdv) {
        QString recuo;
        if (tipo == TComprovanteCaixa::Reforco)
            recuo = QStringLiteral(" ");
        else if (tipo == TComprovanteCaixa::Retirada)
            recuo = QStringLiteral("  ");
        linhas << recuo + traco << assinatura;
    } else {
        // The line is padded with its own character, so it fills the whole width: at 64 columns
        // the 40 underscores gain 12 on each side.
        linhas << Centralizar(traco, colunas, U'_') << Centralizar(assinatura, colunas, U' ');
    }
    linhas << QStringLiteral(" ");
    return linhas.join(QStringLiteral("\r\n"));
}

int IdOperadorDigitado(const QString& texto)
{
    // Nine digits at most keep toInt within range: 999999999 fits an int, while a ten-digit number
    // might not. Longer text, signs and letters give 0, as does a typed "0", and the confirmations
    // take 0 as no operator.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
    const QString limpo = texto.trimmed();
    if (!digitos.match(limpo).hasMatch())
        return 0;
    return limpo.toInt();
}

std::optional<Money> ValorDigitado(const QString& texto)
{
    // Accepts "10", "10,", "10,5" and ",5". A sign or a thousands point, as in "1.000", does not
    // match and gives no amount.
    static const QRegularExpression numero(QStringLiteral("^([0-9]+(,[0-9]*)?|,[0-9]+)$"));
    static const QRegularExpression algarismoNaoZero(QStringLiteral("[1-9]"));
    QString limpo = texto.trimmed();
    // An empty field is zero, not an error: an opening accepts it, while a cash-in or cash-out
    // refuses it for not being above zero.
    if (limpo.isEmpty())
        return Money();
    if (!numero.match(limpo).hasMatch())
        return std::nullopt;
    // Rounded to the cent on every digit typed: past the third decimal a digit only tells
    // whether anything follows it, so no digit is rounded twice (0,01499 is 0,01).
    const qsizetype virgula = limpo.indexOf(QLatin1Char(','));
    // With more than four decimals, three are kept and the fourth becomes a marker, 1 if any later
    // digit is not zero. So 0,01499 becomes 0,0141 and rounds to 0,01; 0,00500001 becomes 0,0051
    // and rounds up to 0,01, while 0,00500000 becomes 0,0050 and remains an exact tie for RoundTo
    // to settle.
    if (virgula >= 0 && limpo.size() - virgula - 1 > 4) {
        const bool resto = limpo.mid(virgula + 4).contains(algarismoNaoZero);
        limpo = limpo.left(virgula + 4) + QLatin1Char(resto ? '1' : '0');
    }
    Money valor;
    if (!Money::TryParse(limpo.toStdString(), valor))
        return std::nullopt;
    return valor.RoundTo(2);
}

QString MensagemValorAcimaDoPermitido()
{
    return QStringLiteral("Valor acima do permitido: o máximo é R$ %1.")
        .arg(QString::fromStdString(kValorMaximoGravavel.FormatBR(2)));
}

QString ValorComoTomado(const QString& texto)
{
    const std::optional<Money> valor = ValorDigitado(texto);
    Money digitado;
    if (!valor || texto.trimmed().isEmpty() ||
        (Money::TryParse(texto.trimmed().toStdString(), digitado) && digitado == *valor))
        return texto;
    // The thousands points are removed because ValorDigitado would refuse them when the field is
    // read again: 1234,567 is formatted as 1.234,57 and shown as 1234,57.
    return QString::fromStdString(valor->FormatBR(2)).remove(QLatin1Char('.'));
}

bool SenhaConfere(const QString& digitada, const QString& armazenada)
{
    const QString senha = armazenada.trimmed();
    // The empty test comes first, since a blank typed password would otherwise equal a blank
    // stored one.
    return !senha.isEmpty() && digitada.trimmed().compare(senha, Qt::CaseInsensitive) == 0;
}

// --- TCaixaPDV -----------------------------------------------------------------

TCaixaPDV::TCaixaPDV(TContextoPrincipal& contexto, TAcoesPrincipal acoes)
    : FContexto(contexto), FAcoes(std::move(acoes))
{
}

TRConfiguracao& TCaixaPDV::Configuracao()
{
    return FContexto.Configuracao;
}

QSqlDatabase TCaixaPDV::ConexaoPrincipal()
{
    return FContexto.ConexaoPrincipal();
}

const TMovimentoCaixa& TCaixaPDV::CheckTblMovimento()
{
    // The reference returned is to FMovimento itself, so a later ReabrirMovimento changes what an
    // earlier caller still holds.
    if (!FMovimentoLido) {
        FMovimento = LerMovimentoCaixa(ConexaoPrincipal(), Configuracao().TerminalPDV);
        FMovimentoLido = true;
    }
    return FMovimento;
}

const TMovimentoCaixa& TCaixaPDV::ReabrirMovimento()
{
    // Lowered before reading: if the query throws, the flag stays down and the next check reads
    // the database again instead of relying on the old row.
    FMovimentoLido = false;
    CheckTblMovimento();
    FContexto.AbrirMovimento();
    return FMovimento;
}

void TCaixaPDV::CheckCaixaAberto()
{
    const TMovimentoCaixa& m = CheckTblMovimento();
    // A terminal that never had a session has an empty STATUS and passes, so its first opening is
    // allowed.
    if (m.STATUS == QLatin1String("ABERTO")) {
        throw ERecusaCaixa(QStringLiteral("Ultimo movimento: ") + FormatarDataHoraCurta(m.INICIO) +
                           QStringLiteral("\nStatus: ") + m.STATUS);
    }
}

void TCaixaPDV::CheckCaixaFechado()
{
    // Anything other than exactly "ABERTO" counts as closed, including the empty STATUS of a
    // terminal without sessions.
    if (CheckTblMovimento().STATUS != QLatin1String("ABERTO")) {
        throw ERecusaCaixa(QStringLiteral("Caixa está fechado: Abra o Caixa  (F10 - Funções Diversas)"),
                           TCampoCaixa::Nenhum, QStringLiteral("Status do Caixa."));
    }
}

void TCaixaPDV::CheckOperador()
{
    if (Configuracao().Operador == 0)
        throw ERecusaCaixa(QStringLiteral("Caixa sem operador(a)... Informe operador(a) de caixa."));
}

TOperadorCaixa TCaixaPDV::BuscarOperador(int id)
{
    return BuscarOperadorCaixa(ConexaoPrincipal(), id);
}

bool TCaixaPDV::ImpressaoPDV()
{
    return Configuracao().TIPO_IMPRESSAO.trimmed() == QLatin1String("PDV");
}

void TCaixaPDV::ConfirmarAbreFecha(const QString& movimento, const QString& titulo,
                                   const TDigitadoCaixa& digitado, const TOperadorCaixa& operador)
{
    // This method does not look at STATUS itself, so the till check that suits the operation has
    // to run before it.
    const bool abrir = movimento == QLatin1String(ABRIR);
    // An unknown movement is a caller's mistake rather than a user's, so it is raised as a plain
    // exception with no field to focus.
    if (!abrir && movimento != QLatin1String(FECHAR))
        throw EZURoException("Movimento de caixa desconhecido: " + movimento.toStdString());

    const int id = IdOperadorDigitado(digitado.ID);
    if (id <= 0)
        throw ERecusaCaixa(QStringLiteral("Informe o campo ID Operador(a)"), TCampoCaixa::ID);
    // A missing operator is refused here, whatever password was typed: the
    // session must never open (or close) under an operator who does not exist.
    if (!operador.Encontrado)
        throw ERecusaCaixa(QString::fromUtf8(OperadorNaoEncontrado), TCampoCaixa::ID);
    if (digitado.Senha.trimmed().isEmpty())
        throw ERecusaCaixa(QStringLiteral("Informe o campo Senha"), TCampoCaixa::Senha);
    if (!SenhaConfere(digitado.Senha, operador.SENHA))
        throw ERecusaCaixa(QStringLiteral("Senha incorreta."), TCampoCaixa::Senha);

    TRConfiguracao& configuracao = Configuracao();
    const int terminal = configuracao.TerminalPDV;
    TCaixaMovimento caixa(ConexaoPrincipal(), [this] { return FContexto.Agora(); });
    QString texto;

    if (abrir) {
        const std::optional<Money> valor = ValorDigitado(digitado.Valor);
        // Refused before anything is written: the session would open with an amount its
        // books cannot read back.
        if (AlemDoLimite(digitado.Valor, valor))
            throw ERecusaCaixa(MensagemValorAcimaDoPermitido(), TCampoCaixa::Valor);
        // Reached by malformed text only. The size test has to come before it, because an amount
        // too large to parse is also without a value and would get the wrong message.
        if (!valor)
            throw ERecusaCaixa(QStringLiteral("Informe o campo Valor"), TCampoCaixa::Valor);

        const int idMovimento = caixa.AbrirMovimento(terminal, id);
        const TMovimentoCaixa& novo = ReabrirMovimento();
        // The row just inserted must also be the terminal's newest one; otherwise the cash-in and
        // the slip below would refer to another session.
        if (idMovimento <= 0 || novo.ID != idMovimento) {
            throw ERecusaCaixa(QStringLiteral("Erro ao gerar movimento do dia."), TCampoCaixa::Nenhum,
                               QStringLiteral("Problema"), true);
        }
        // The opening amount is stored as a cash-in row of the new session. An opening with zero
        // writes no such row but still prints its slip.
        if (*valor > Money())
            caixa.InserirReforco(novo.ID, terminal, id, *valor, digitado.Nome);
        // Set after the session and its cash-in are written, so an error in either leaves the
        // terminal's operator as it was.
        configuracao.Operador = id;
        configuracao.OperadorNome = digitado.Nome;
        texto = TextoComprovanteCaixa(TComprovanteCaixa::Abertura, ImpressaoPDV(), id, digitado.Nome, *valor,
                                      novo.INICIO, configuracao.ColunasCondensado);
    } else {
        // A copy, not a reference: ReabrirMovimento below overwrites FMovimento, and this keeps
        // the ID and start of the session being closed.
        const TMovimentoCaixa atual = CheckTblMovimento();
        caixa.AtualizarMovimento(atual.ID, 0, QStringLiteral("FECHADO"));
        // The operator leaves the terminal only once the session is closed in
        // the database: a failed update keeps the till usable and closable.
        configuracao.Operador = 0;
        configuracao.OperadorNome.clear();
        const Money total = caixa.TotalReforcoMovimento(atual.ID, terminal);
        texto = TextoComprovanteCaixa(TComprovanteCaixa::Fechamento, ImpressaoPDV(), id, digitado.Nome, total,
                                      atual.INICIO, configuracao.ColunasCondensado);
        ReabrirMovimento();
        // Runs after the movement was read again, so the sale screen's hook finds the closed
        // session in the context.
        EncerrarVenda(false);
    }
    // Printing comes last, with the rows written and the configuration updated. If it throws,
    // nothing in this method undoes them.
    ImprimirComCabecalho(titulo, texto);
}

void TCaixaPDV::ConfirmarReforco(const TDigitadoCaixa& digitado, const TOperadorCaixa& operador)
{
    ConfirmarValor(TComprovanteCaixa::Reforco, digitado, operador);
}

void TCaixaPDV::ConfirmarRetirada(const TDigitadoCaixa& digitado, const TOperadorCaixa& operador)
{
    ConfirmarValor(TComprovanteCaixa::Retirada, digitado, operador);
}

// Shared path of cash-in and cash-out. The checks run in the order password, amount, operator,
// password match, and the first that fails decides the message and the focus; nothing is written
// until all have passed.
void TCaixaPDV::ConfirmarValor(TComprovanteCaixa tipo, const TDigitadoCaixa& digitado,
                               const TOperadorCaixa& operador)
{
    const std::optional<Money> valor = ValorDigitado(digitado.Valor);
    if (digitado.Senha.trimmed().isEmpty())
        throw ERecusaCaixa(QStringLiteral("Informe o campo Senha"), TCampoCaixa::Senha);
    // An amount the books cannot read back would turn the session's sums to nothing.
    if (AlemDoLimite(digitado.Valor, valor))
        throw ERecusaCaixa(MensagemValorAcimaDoPermitido(), TCampoCaixa::Valor);
    // A malformed amount is refused like an empty one instead of counting as 0.
    if (!valor || *valor <= Money())
        throw ERecusaCaixa(QStringLiteral("Informe o campo Valor"), TCampoCaixa::Valor);
    const int id = IdOperadorDigitado(digitado.ID);
    if (id <= 0 || !operador.Encontrado)
        throw ERecusaCaixa(QString::fromUtf8(OperadorNaoEncontrado), TCampoCaixa::Senha);
    if (!SenhaConfere(digitado.Senha, operador.SENHA))
        throw ERecusaCaixa(QStringLiteral("Senha incorreta."), TCampoCaixa::Senha);

    TRConfiguracao& configuracao = Configuracao();
    // Read again so that the row is tied to the terminal's newest session in the database, not to
    // one read earlier.
    const TMovimentoCaixa& movimento = ReabrirMovimento();
    TCaixaMovimento caixa(ConexaoPrincipal(), [this] { return FContexto.Agora(); });
    // The row and the slip name the operator whose id and password they carry,
    // whoever the terminal's operator is.
    const QString& nome = operador.USERNAME;
    QString titulo;
    // Whatever is not a cash-in is written as a cash-out, so callers must pass Reforco or Retirada
    // and no other type.
    if (tipo == TComprovanteCaixa::Reforco) {
        caixa.InserirReforco(movimento.ID, configuracao.TerminalPDV, id, *valor, nome);
        titulo = QStringLiteral("REFORÇO DE CAIXA");
    } else {
        caixa.InserirRetirada(movimento.ID, configuracao.TerminalPDV, id, *valor, nome,
                              QString::fromUtf8(MotivoRetirada));
        titulo = QStringLiteral("RETIRADA DO CAIXA");
    }
    ImprimirComCabecalho(titulo, TextoComprovanteCaixa(tipo, ImpressaoPDV(), id, nome, *valor,
                                                       movimento.INICIO, configuracao.ColunasCondensado));
}

void TCaixaPDV::EncerrarVenda(bool paraPedido)
{
    // Calling an empty std::function throws std::bad_function_call, so an unset hook is skipped.
    if (FAcoes.EncerrarVenda)
        FAcoes.EncerrarVenda(paraPedido);
}

void TCaixaPDV::Identificadores()
{
    if (FAcoes.Identificadores)
        FAcoes.Identificadores();
}

void TCaixaPDV::AbrirGaveta()
{
    // A hook replaces the printer route entirely, including the conditions tested below.
    if (FAcoes.AbrirGaveta) {
        FAcoes.AbrirGaveta();
        return;
    }
    // Returns silently on a terminal that is not fiscal, is not configured to open the drawer, or
    // has no printer object.
    if (!FContexto.FTipoVendaFiscal || !Configuracao().AbrirGaveta || !FContexto.ZURoPosPrinter1)
        return;
    IZURoPosPrinter& impressora = *FContexto.ZURoPosPrinter1;
    struct Desativar {
        IZURoPosPrinter& impressora;
        // Runs on every way out of the method. An exception leaving a destructor would end the
        // program, hence the catch-all.
        ~Desativar()
        {
            try {
                impressora.Desativar();
            } catch (...) {
                // Closing the port must not hide the error that got us here.
            }
        }
    };
    // Created before Ativar, so the printer is deactivated even when the activation itself throws.
    Desativar desativar{impressora};
    impressora.Ativar();
    impressora.AbrirGaveta(1);
}

void TCaixaPDV::ImprimirComCabecalho(const QString& titulo, const QString& texto)
{
    // Without fiscal services nothing is printed and no error is raised, so a confirmation still
    // succeeds.
    if (FContexto.ServicosFiscais)
        FContexto.ServicosFiscais->ImprimirComCabecalho(titulo, texto);
}
