#pragma once
// The CF-e SAT of a sale: GerarCFe fills the SAT component's CF-e from the
// sale row, its item rows and their products, the consumer and the card
// payments of the sale; EnviarSAT hands it to the SAT device (or the MF-e
// through the integrator), records it in the sale row and prints its extrato.
//
// A sale never gets two CF-e, nor concludes without one, whatever fails and
// whenever the process dies. The row's state (SituacaoFiscal.h) decides, and
// every write of its CF-e columns goes through the row's writer
// (TRegistroFiscal). The session recovery, in one place:
// - record before send: the session of every send is committed to the row's
//   NFE_LOTE (AbrirSessao: Nenhum or SessaoCFe -> SessaoCFe) from the
//   component's OnEnviarDadosVenda, which fires once the session is drawn and
//   before the device is called;
// - settle first: F5 on SessaoCFe learns that session's fate before anything
//   is sent. While the SAT component holds the session unresolved
//   (SessaoVendaPendente) the sale is sent again and the component settles it
//   itself; otherwise (after a restart) the session is consulted: its 6000 is
//   the sale's CF-e; 11003, or another code of that session, means nothing
//   was issued and the sale is sent under a new session; no answer leaves the
//   sale open with a message. A CF-e the SAT issued whose file could not be
//   written says so and where (the sale stays open; F5 consults again);
// - record before print: on 6000 the file, the key, "SIM" and the CF-e's
//   number (NOTAFISCAL) are committed (RegistrarCFe -> CFeEmitido) before the
//   extrato prints; a print failure only asks for a reprint from "Notas
//   Emitidas". A row already holding a key prints its extrato again and the
//   sale concludes;
// - a refusal of the session's CF-e for its content (6005, 6010) means the
//   device issued nothing: the refusal is recorded, the session leaves the
//   row (RecusarCFe -> Nenhum) and the sale may be corrected, discarded, or
//   sent again as it then stands;
// - any other reply than 6000 keeps the sale open with its message;
// - every command of an issue takes its session from the terminal's SAT
//   sequence (ProximaSequenciaSAT), never a random one: a device answers a
//   session it still keeps with that session's stored reply, and a random
//   draw after a restart could meet another sale's session;
// - the row's own kind decides: an NFC-e row is refused with the message of
//   what it holds, nothing written;
// - a CF-e sent again after a restart carries the payments the row keeps
//   (the card list of the screen is gone then: its amounts come from the
//   row's card columns).
//
// The CF-e matches what was paid: no subtotal discount (each item carries its
// own), the sale's surcharge as the subtotal's surcharge, cancelled item rows
// left out, cheques as cheque ("02"), store credit and instalments as store
// credit ("05").
//
// Fault points for the fault harness: "cfe.sessao" (the session committed,
// the device not called), "cfe.resposta" (the CF-e issued, the row not
// written), "cfe.registrada" (the row written, the extrato not printed) and
// "cfe.impressa" (printed, the sale not concluded).
//
// No widget: messages go to the function the caller gives, the log memo's
// line to OnLog. User-interface thread only (the SAT component and the
// database connections are the main window's).

#include <functional>
#include <vector>

#include <QSqlDatabase>
#include <QString>

#include "Configuracao.h"
#include "Money.h"
#include "SituacaoFiscal.h"
#include "fisConversao.h"

class TCFe;
class TContextoPrincipal;
class TZURoSAT;
struct TClienteRecord;

// One VENDAS_ITENS row with what its product gives the CF-e.
struct TItemVendaCFe {
    int Item = 0;
    QString Status;
    int IDProduto = 0;
    QString CodigoBarra; // the item row's CODIGOBARRA (the product's reference)
    QString Descricao;
    QString NCM;
    int CFOP = 0;
    QString Und;
    Money Quantidade;
    double VlrUnit = 0;
    Money VlrDesconto;
    Money ICMS; // rate, percent
    Money PPIS; // rate, percent
    Money PCOFINS;
    Money VlFederal, VlEstadual, VlMunicipal; // approximate taxes
    // CAD_PRODUTOS: integers, 0 when not numeric.
    int IDCSTPIS = 0, IDCSTCOFINS = 0, IDCSTORIGEM = 0, IDCSTICMS = 0, IDCSOSNICMS = 0;
    QString CodigoBarraProduto; // CODIGO_BARRA
};

// What the CF-e takes from the sale row and the main database.
struct TVendaCFe {
    int Codigo = 0;
    int NotaFiscal = 0;
    Money ValorAcrescimo;
    Money ValorDinheiro;
    Money ValorCrediario;
    Money ValorParcelado;
    Money ValorCartaoDebito;
    Money ValorCartaoCredito;
    Money ValorCheque; // VALORCHEQUE + VALORCHEQUEPRE
    // TotalContaReceberVenda of the sale.
    Money TotalContaReceber;
    std::vector<TItemVendaCFe> Itens; // ordered by ITEM, then STATUS

    // Reads the sale with that CODIGO; raises EBancoDados on a database error
    // and EZURoException when the row does not exist.
    static TVendaCFe Ler(QSqlDatabase principal, int loja, int codigo);
};

// The card list of the sale as the CF-e takes it: the screen's list when it
// holds any entry, else one entry per card column of the row above 0 (debit,
// credit) and one cheque entry for the cheques (a sale restored after a
// restart).
TCartoesVenda CartoesDaVenda(const TVendaCFe& venda, const TCartoesVenda& daTela);

// Fills a CF-e the SAT component has just initialised: checkout number, cNF,
// consumer and delivery, one Det per item row that is not cancelled (nItem
// counting from 1), the subtotal's surcharge, the approximate-tax total and
// the payments in this order: the card list (credit "03", debit "04", a
// cheque entry "02"), cash, store credit. Raises EZURoException with the
// message of the first tax code not in its table, naming the item.
void PreencherCFe(TCFe& cfe, const TVendaCFe& venda, const TClienteRecord& consumidor,
                  const TCartoesVenda& cartoes, int numeroCaixa, int cNF, TfisRegTrib regime);

// A session for a SAT command of the checkout, drawn from the terminal's SAT
// sequence (ProximaSequenciaSAT): six digits, from 1, back to 1 after 999999.
int NovaSessaoSAT(TContextoPrincipal& contexto);

class TEmissaoCFe
{
  public:
    using TMostrarMensagem = std::function<void(const QString& texto, const QString& titulo, bool erro)>;

    // The context must outlive the object; its ZURoSAT1 must be the real SAT
    // component (TZURoSATCheckout).
    explicit TEmissaoCFe(TContextoPrincipal& contexto);

    // Fills the SAT component's CF-e from the sale with that CODIGO; nothing
    // outside a fiscal SAT terminal, nor for a row that already holds its
    // CF-e. Raises on an unknown tax code (the CF-e half filled, nothing
    // sent) and on database errors.
    void GerarCFe(int codigoVenda, const TClienteRecord& consumidor);

    // Issues the sale's CF-e as the header describes. True when the sale
    // holds its CF-e (it may conclude); false after a message (the sale stays
    // open). An exception of the send comes back as EZURoException "Ocorreu
    // o seguinte erro ao tentar enviar o CF-e:" with its text and the
    // reply's error code and message. The receipt printer is deactivated in
    // every case.
    bool EnviarSAT(int codigoVenda, const TMostrarMensagem& mostrar);

    // The main window's log memo (mLog).
    std::function<void(const QString& linha)> OnLog;

    static constexpr const char* TituloErroSAT = "Erro ao enviar SAT";

  private:
    bool ModoSAT() const;
    TZURoSAT& SAT() const;
    // The session's fate, consulted on the device: its CF-e decoded into the
    // component (Emitida), nothing issued (NaoEmitida), no answer, or its
    // CF-e issued and not saved (ArquivoNaoGravado, the error in `erro`).
    enum class TConsulta { Emitida, NaoEmitida, SemResposta, ArquivoNaoGravado };
    TConsulta Consultar(TZURoSAT& sat, int sessao, QString& erro);
    // A session drawn from the terminal's SAT sequence.
    int NovaSessao();
    // Sends the CF-e; each session drawn is committed to the row (`s` follows).
    void Enviar(TZURoSAT& sat, TRegistroFiscal& registro, TSituacaoFiscal& s);
    void Imprimir(TZURoSAT& sat, const TMostrarMensagem& mostrar);
    void Reimprimir(TZURoSAT& sat, const TSituacaoFiscal& situacao, const TMostrarMensagem& mostrar);

    TContextoPrincipal& FContexto;
};
