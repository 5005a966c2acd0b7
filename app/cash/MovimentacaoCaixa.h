#pragma once
// The cash session of this terminal as the cash windows and the functions
// panel work it: the newest MOVIMENTO row of the terminal, the till checks,
// the operator look-up in USUARIO, the confirmation of the four operations
// (opening, cash-in "reforço", cash-out "retirada", closing) and the signed
// slip each one prints under the company header.
//
// The cash session is the terminal's own: every read takes the newest row
// whose IDCAIXA is the terminal (TerminalPDV of the configuration), so two
// terminals sharing one main database never see or close each other's
// session.
//
// Refusals are raised as ERecusaCaixa: the window shows the message with its
// title, puts the focus on the field named and abandons the action. Database
// errors are raised as they come (EBancoDados, EZURoException).
//
// The slip goes through IServicosFiscais::ImprimirComCabecalho of the context
// (the fiscal subsystem's preview); what only the sale screen can do
// (EncerrarVenda, Identificadores, AbrirGaveta) comes in TAcoesPrincipal.
//
// Not thread-safe: user-interface thread only.

#include <functional>
#include <optional>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "Money.h"
#include "ZURoException.h"

class TContextoPrincipal;
struct TRConfiguracao;

// The newest cash-session row of a terminal (QryMovimento).
struct TMovimentoCaixa {
    bool Existe = false;
    int ID = 0;
    int IDOperador = 0;
    QDateTime INICIO;
    QString STATUS;
};

// Reads the newest MOVIMENTO row whose IDCAIXA is the terminal; Existe false
// when the terminal never had one.
TMovimentoCaixa LerMovimentoCaixa(QSqlDatabase principal, int terminal);

// A row of USUARIO, the back office's operators. SENHA is kept trimmed.
struct TOperadorCaixa {
    bool Encontrado = false;
    QString USERNAME;
    QString SENHA;
};

// "SELECT * FROM USUARIO WHERE ID=:ID"; Encontrado false when there is none.
TOperadorCaixa BuscarOperadorCaixa(QSqlDatabase principal, int id);

// The field a refusal sends the focus back to.
enum class TCampoCaixa { Nenhum, ID, Senha, Valor };

class ERecusaCaixa : public EZURoException
{
  public:
    explicit ERecusaCaixa(const QString& mensagem, TCampoCaixa campo = TCampoCaixa::Nenhum,
                          const QString& titulo = QStringLiteral("Atenção"), bool erro = false);
    QString Mensagem;
    QString Titulo;
    TCampoCaixa Campo;
    bool Erro; // shown with the error look
};

// The four slips.
enum class TComprovanteCaixa { Abertura, Reforco, Retirada, Fechamento };

inline constexpr const char* OperadorNaoEncontrado = "Operador(a) de caixa não encontrado.";
inline constexpr const char* MotivoRetirada = "<informar motivo>";

// The platform's "c" date-time text: "dd/mm/yyyy hh:nn:ss", the date alone
// when the moment is exactly midnight; empty for an invalid moment.
QString FormatarDataHoraCurta(const QDateTime& momento);

// The slip's text, lines joined by "\r\n":
//   "Movimento do dia: " + start of the session ("c" format), " ",
//   the operator line(s), the amount line (label + "###,##0.00" + " "),
//   " ", " ", the signature line, "Assinatura", " ".
// `pdv` is the receipt-roll print format (TIPO_IMPRESSAO "PDV"); `colunas` the
// condensed column count the signature is centred in otherwise.
// Example, opening of 100 by operator 1 "CAIXA01", not PDV, 64 columns:
//   "Operador(a)1 CAIXA01" / "Valor da Abertura de Caixa: R$ 100,00 " /
//   64 "_" / 27 blanks + "Assinatura" + 27 blanks.
QString TextoComprovanteCaixa(TComprovanteCaixa tipo, bool pdv, int idOperador, const QString& nomeOperador,
                              Money valor, const QDateTime& inicio, int colunas);

// The operator id typed: a positive whole number, else 0.
int IdOperadorDigitado(const QString& texto);
// The amount typed (digits with at most one ","), taken in cents: rounded to
// two decimals by NBR 5891 ("10,555" is 10,56). Empty text is 0; anything
// else that is not such a number gives nothing.
std::optional<Money> ValorDigitado(const QString& texto);
// The refusal of an amount beyond what the books keep (kValorMaximoGravavel):
// "Valor acima do permitido: o máximo é R$ 99.999.999.999,99.".
QString MensagemValorAcimaDoPermitido();
// What the amount field shows once left: the text as typed when it is the
// amount taken (or no amount at all), else the amount taken ("10,555" ->
// "10,56").
QString ValorComoTomado(const QString& texto);
// The typed password against the stored one: both trimmed, letter case
// ignored (the password field turns what is typed into upper case). An empty
// stored password never matches.
bool SenhaConfere(const QString& digitada, const QString& armazenada);

// What only the sale screen can do. Unset hooks do nothing, except
// AbrirGaveta, which then opens the drawer as the sale screen does after a
// fiscal sale (see TCaixaPDV::AbrirGaveta).
struct TAcoesPrincipal {
    std::function<void(bool paraPedido)> EncerrarVenda;
    std::function<void()> Identificadores;
    std::function<void()> AbrirGaveta;
};

// What the user typed in a cash window.
struct TDigitadoCaixa {
    QString ID;
    QString Nome;
    QString Senha;
    QString Valor;
};

class TCaixaPDV
{
  public:
    static constexpr const char* ABRIR = "ABRIR";
    static constexpr const char* FECHAR = "FECHAR";

    // The context must outlive this object.
    explicit TCaixaPDV(TContextoPrincipal& contexto, TAcoesPrincipal acoes = {});

    TContextoPrincipal& Contexto() { return FContexto; }
    TRConfiguracao& Configuracao();
    QSqlDatabase ConexaoPrincipal();

    // --- the movement query (newest session of this terminal) ---
    // Reads it when it was not read yet; an earlier reading is not refreshed.
    const TMovimentoCaixa& CheckTblMovimento();
    // Reads it again, and the sale screen's copy in the context as well.
    const TMovimentoCaixa& ReabrirMovimento();
    const TMovimentoCaixa& Movimento() const { return FMovimento; }

    // --- till checks: each refuses with its own message ---
    // Refuses when the session is open ("Ultimo movimento: ..." / "Status: ...").
    void CheckCaixaAberto();
    // Refuses when the session is not open ("Caixa está fechado: ...", titled "Status do Caixa.").
    void CheckCaixaFechado();
    // Refuses when the terminal has no operator ("Caixa sem operador(a)...").
    void CheckOperador();

    TOperadorCaixa BuscarOperador(int id);

    // --- confirmations: refusals as ERecusaCaixa; success prints the slip ---
    // Opening ("ABRIR") or closing ("FECHAR") by the operator typed, whose
    // USUARIO row is `operador` (looked up for the typed id). `titulo` is
    // the slip's title.
    void ConfirmarAbreFecha(const QString& movimento, const QString& titulo, const TDigitadoCaixa& digitado,
                            const TOperadorCaixa& operador);
    void ConfirmarReforco(const TDigitadoCaixa& digitado, const TOperadorCaixa& operador);
    void ConfirmarRetirada(const TDigitadoCaixa& digitado, const TOperadorCaixa& operador);

    // --- sale-screen actions ---
    void EncerrarVenda(bool paraPedido);
    void Identificadores();
    // The hook when set; otherwise, on a fiscal terminal whose configuration
    // opens the drawer, activates the receipt printer, opens drawer 1 and
    // deactivates it again (also after an error).
    void AbrirGaveta();

    // Prints a text under the company header through the fiscal services.
    void ImprimirComCabecalho(const QString& titulo, const QString& texto);

  private:
    bool ImpressaoPDV();
    // Cash-in or cash-out: the checks, the row and the slip.
    void ConfirmarValor(TComprovanteCaixa tipo, const TDigitadoCaixa& digitado,
                        const TOperadorCaixa& operador);

    TContextoPrincipal& FContexto;
    TAcoesPrincipal FAcoes;
    TMovimentoCaixa FMovimento;
    bool FMovimentoLido = false;
};
