#pragma once
// Document number sequences of the terminal database (CONFIGURACAO): the last
// NFC-e and CF-e SAT numbers used by the terminal.
//
// Drawing a number is one atomic UPDATE ... RETURNING, so two terminals (or two
// connections) sharing one terminal database never draw the same number.
//
// An NFC-e number the authority voided (NFCE_INUTILIZACOES, recorded by
// RegistrarInutilizacaoNFCe) is never drawn: the draw steps over the voided
// ranges ahead of the sequence. Every NFC-e draw leaves a row in NFCE_NUMEROS
// with the terminal that drew it, in the draw's own transaction, so a number
// drawn and never recorded by a process that died can be found later
// (TPendenciasNFCe). The NFC-e documents of this checkout are series 1.

#include <functional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class TSequencias
{
  public:
    explicit TSequencias(QSqlDatabase terminal);

    // The next NFC-e number: NFCE_SEQUENCIA + 1, or past the end of the voided
    // range that holds it, stored and returned; the draw recorded in
    // NFCE_NUMEROS for `terminalPDV`.
    // `quando`: the checkout's clock, kept with the draw (the year of a number
    // never recorded is the key's); without it, the database's.
    int ProximaSequenciaNFCe(int terminalPDV, const QDateTime& quando = {}) const;
    // SAT_SEQUENCIA + 1, stored and returned.
    int ProximaSequenciaSAT() const;
    // The current NFCE_SEQUENCIA (the last number used), unchanged.
    int SequenciaAtualNFCe() const;

    // Records NFC-e numbers `inicial` to `final` of `serie` voided at the
    // authority (model 65, the voiding's year and protocol, and `resultado`,
    // the answer it was recorded on: "cStat - xMotivo", or
    // ResultadoSemProtocolo's text). A range recorded already (same year,
    // series and numbers) is not recorded again: it only takes the protocol,
    // with its answer, when it has none. Joins the caller's transaction when
    // there is one.
    void RegistrarInutilizacaoNFCe(int serie, int ano, int inicial, int final, const QString& protocolo,
                                   const QDateTime& quando, const QString& resultado = {}) const;
    // What a range is recorded with when the authority holds it voided (its
    // 563, `resposta`) and the answer that voided it, with the protocol, never
    // reached this checkout: PROTOCOLO stays empty and RESULTADO says so.
    static QString ResultadoSemProtocolo(const QString& resposta);
    // The protocol a range of NFC-e numbers was recorded with (same year,
    // series and numbers); empty when it is not recorded or has none.
    QString ProtocoloInutilizacaoNFCe(int serie, int ano, int inicial, int final) const;
    // Whether NFC-e number `numero` of `serie` lies in a voided range.
    bool NumeroInutilizadoNFCe(int serie, int numero) const;
    // The voided ranges of `serie` (first and last number).
    std::vector<std::pair<int, int>> FaixasInutilizadasNFCe(int serie) const;

  private:
    // The column's next number, drawn in a transaction (again on a write
    // conflict); `depois`, when given, runs in that transaction after the
    // draw and returns the number finally taken.
    int proxima(const char* coluna, const char* operacao,
                const std::function<int(QSqlDatabase, int)>& depois = {}) const;

    QSqlDatabase terminal_;
};
