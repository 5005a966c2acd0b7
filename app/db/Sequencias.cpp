/*
 * Draws the terminal's NFC-e and SAT numbers from counters in CONFIGURACAO and keeps the table of
 * voided NFC-e ranges. Both draws go through proxima, which increments a counter and reads it back
 * in one statement, inside its own transaction or the caller's. The NFC-e draw adds a step before
 * the commit that moves the counter past voided ranges and logs the number in NFCE_NUMEROS, so
 * counter and log row stand or fall together. A voided range recorded here therefore changes which
 * numbers later draws give.
 */
#include "Sequencias.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "PersistenciaSql.h"
#include "ZURoException.h"

using namespace persistencia;

TSequencias::TSequencias(QSqlDatabase terminal) : terminal_(std::move(terminal)) {}

namespace
{

constexpr int kModeloNFCe = 65;
// The draw checks and logs this series only; the methods over voided ranges take the series from
// their caller.
constexpr int kSerieNFCe = 1;

// Binds a voided range's key: model 65, series, year and numbers.
void LigarFaixaNFCe(QSqlQuery& q, int serie, int ano, int inicial, int final)
{
    q.bindValue(":MODELO", kModeloNFCe);
    q.bindValue(":SERIE", serie);
    q.bindValue(":ANO", ano);
    q.bindValue(":INICIAL", inicial);
    q.bindValue(":FINAL", final);
}

// The last number of the voided range of `serie` that holds `numero`; 0 when none does.
int FimDaFaixaInutilizada(QSqlDatabase db, int serie, int numero, const char* operacao)
{
    QSqlQuery q(db);
    // The year is not part of the search, so a range voided in any year counts. MAX gives one row
    // even when nothing matches; its NULL then becomes 0 through inteiro. When ranges overlap, the
    // farthest end wins.
    preparar(q,
             "SELECT MAX(NUMERO_FINAL) FROM NFCE_INUTILIZACOES WHERE MODELO=:MODELO AND SERIE=:SERIE AND "
             ":NUMERO BETWEEN NUMERO_INICIAL AND NUMERO_FINAL",
             operacao);
    q.bindValue(":MODELO", kModeloNFCe);
    q.bindValue(":SERIE", serie);
    q.bindValue(":NUMERO", numero);
    executar(q, operacao);
    const int fim = q.next() ? inteiro(q.value(0)) : 0;
    q.finish();
    return fim;
}

// Runs a draw that sets `propria` (whether it ran in a transaction of its own),
// again on a write conflict. Inside a caller's transaction a conflict cannot be
// retried here: its snapshot would conflict again, so the caller starts its
// work over.
template <class Sorteio> void SortearRepetindo(const char* operacao, const bool& propria, Sorteio& sortear)
{
    // The first attempt runs outside repetirEmConflito because `propria` is known only once the
    // draw has opened or joined a transaction.
    try {
        sortear();
        return;
    } catch (const EConflitoBanco&) {
        if (!propria)
            throw;
    }
    repetirEmConflito(operacao, sortear);
}

} // namespace

int TSequencias::ProximaSequenciaNFCe(int terminalPDV, const QDateTime& quando) const
{
    const char* const operacao = "ProximaSequenciaNFCe";
    return proxima("NFCE_SEQUENCIA", operacao, [&](QSqlDatabase db, int numero) {
        // Voided ranges ahead of the sequence (each may end where another begins) are stepped over.
        for (int fim; (fim = FimDaFaixaInutilizada(db, kSerieNFCe, numero, operacao)) >= numero;) {
            // Example: the counter gives 10 and the ranges 10-12 and 13-15 are voided. The first
            // pass stores 13, the second 16; no range holds 16, the lookup gives 0 and the loop
            // ends. The counter is left at 16, so the next draw starts from 17.
            QSqlQuery salto(db);
            preparar(salto, "UPDATE CONFIGURACAO SET NFCE_SEQUENCIA = :NUMERO RETURNING NFCE_SEQUENCIA",
                     operacao);
            salto.bindValue(":NUMERO", fim + 1);
            executar(salto, operacao);
            numero = salto.next() ? inteiro(salto.value(0)) : fim + 1;
            salto.finish();
        }
        QSqlQuery sorteio(db);
        // Without a valid `quando` the database's own clock dates the row, and that statement has
        // no :DATA to bind.
        preparar(sorteio,
                 quando.isValid() ? "INSERT INTO NFCE_NUMEROS (NUMERO, SERIE, TERMINAL, DATA) "
                                    "VALUES (:NUMERO, :SERIE, :TERMINAL, :DATA)"
                                  : "INSERT INTO NFCE_NUMEROS (NUMERO, SERIE, TERMINAL, DATA) "
                                    "VALUES (:NUMERO, :SERIE, :TERMINAL, CURRENT_TIMESTAMP)",
                 operacao);
        if (quando.isValid())
            sorteio.bindValue(":DATA", quando);
        sorteio.bindValue(":NUMERO", numero);
        sorteio.bindValue(":SERIE", kSerieNFCe);
        sorteio.bindValue(":TERMINAL", terminalPDV);
        // A failure here leaves by exception before proxima commits, so a transaction of its own
        // also undoes the increment and the skips.
        executar(sorteio, operacao);
        return numero;
    });
}

QString TSequencias::ResultadoSemProtocolo(const QString& resposta)
{
    return resposta + QStringLiteral(": a SEFAZ já tinha inutilizado a numeração e a resposta dela não "
                                     "foi recebida aqui (protocolo desconhecido)");
}

// Updates the row of exactly this range and inserts one only when none exists, so recording the
// same range again adds no second row.
void TSequencias::RegistrarInutilizacaoNFCe(int serie, int ano, int inicial, int final,
                                            const QString& protocolo, const QDateTime& quando,
                                            const QString& resultado) const
{
    const char* const operacao = "RegistrarInutilizacaoNFCe";
    const auto faixaEProtocolo = [&](QSqlQuery& q) {
        LigarFaixaNFCe(q, serie, ano, inicial, final);
        // An empty protocol or answer binds NULL, which the COALESCEs of the update rely on to
        // keep what is stored.
        q.bindValue(":PROTOCOLO", textoOuNulo(protocolo, 20));
        q.bindValue(":RESULTADO", textoOuNulo(resultado, 255));
    };
    QSqlQuery faixa(aberta(terminal_));
    // The answer goes with the protocol: a row that takes one takes its answer too; one left
    // without keeps the answer it has.
    preparar(faixa,
             "UPDATE NFCE_INUTILIZACOES SET RESULTADO=CASE WHEN PROTOCOLO IS NULL AND :COMPLETA=1 THEN "
             ":RESULTADO ELSE COALESCE(RESULTADO, :RESULTADO) END, PROTOCOLO=COALESCE(PROTOCOLO, :PROTOCOLO) "
             "WHERE MODELO=:MODELO AND SERIE=:SERIE AND ANO=:ANO AND NUMERO_INICIAL=:INICIAL AND "
             "NUMERO_FINAL=:FINAL",
             operacao);
    faixaEProtocolo(faixa);
    // Example: a row without protocol holds answer A. A call with protocol P and answer B stores
    // both; a later call with Q and C changes neither.
    faixa.bindValue(":COMPLETA", protocolo.isEmpty() ? 0 : 1);
    executar(faixa, operacao);
    // Read before finish, which makes the query inactive and its row count unavailable.
    const bool registrada = faixa.numRowsAffected() > 0;
    faixa.finish();
    if (registrada)
        return;

    QSqlQuery q(aberta(terminal_));
    preparar(
        q,
        "INSERT INTO NFCE_INUTILIZACOES (MODELO, SERIE, ANO, NUMERO_INICIAL, NUMERO_FINAL, PROTOCOLO, "
        "RESULTADO, DATA) VALUES (:MODELO, :SERIE, :ANO, :INICIAL, :FINAL, :PROTOCOLO, :RESULTADO, :DATA)",
        operacao);
    faixaEProtocolo(q);
    // Only the insert sets DATA; a later update keeps the first date.
    q.bindValue(":DATA", quando);
    executar(q, operacao);
}

std::vector<std::pair<int, int>> TSequencias::FaixasInutilizadasNFCe(int serie) const
{
    const char* const operacao = "FaixasInutilizadasNFCe";
    QSqlQuery q(aberta(terminal_));
    preparar(
        q,
        "SELECT NUMERO_INICIAL, NUMERO_FINAL FROM NFCE_INUTILIZACOES WHERE MODELO=:MODELO AND SERIE=:SERIE "
        "ORDER BY NUMERO_INICIAL",
        operacao);
    q.bindValue(":MODELO", kModeloNFCe);
    q.bindValue(":SERIE", serie);
    executar(q, operacao);
    std::vector<std::pair<int, int>> faixas;
    while (q.next())
        faixas.emplace_back(inteiro(q.value(0)), inteiro(q.value(1)));
    q.clear();
    return faixas;
}

// Matches the exact range, not one that contains it. The result is empty both when the range is
// not recorded and when it is recorded without a protocol.
QString TSequencias::ProtocoloInutilizacaoNFCe(int serie, int ano, int inicial, int final) const
{
    const char* const operacao = "ProtocoloInutilizacaoNFCe";
    QSqlQuery q(aberta(terminal_));
    preparar(q,
             "SELECT FIRST 1 PROTOCOLO FROM NFCE_INUTILIZACOES WHERE MODELO=:MODELO AND SERIE=:SERIE AND "
             "ANO=:ANO AND NUMERO_INICIAL=:INICIAL AND NUMERO_FINAL=:FINAL AND COALESCE(PROTOCOLO, '')<>''",
             operacao);
    LigarFaixaNFCe(q, serie, ano, inicial, final);
    executar(q, operacao);
    return q.next() ? texto(q.value(0)).trimmed() : QString();
}

bool TSequencias::NumeroInutilizadoNFCe(int serie, int numero) const
{
    // The lookup answers 0 for no range, which would pass the comparison for a zero or negative
    // number; hence the second test.
    return FimDaFaixaInutilizada(aberta(terminal_), serie, numero, "NumeroInutilizadoNFCe") >= numero &&
           numero > 0;
}

int TSequencias::ProximaSequenciaSAT() const
{
    return proxima("SAT_SEQUENCIA", "ProximaSequenciaSAT");
}

// Reads the last number drawn without drawing one; a NULL counter or a missing row gives 0.
int TSequencias::SequenciaAtualNFCe() const
{
    QSqlQuery q(aberta(terminal_));
    preparar(q, "SELECT NFCE_SEQUENCIA FROM CONFIGURACAO", "SequenciaAtualNFCe");
    executar(q, "SequenciaAtualNFCe");
    return q.next() ? inteiro(q.value(0)) : 0;
}

int TSequencias::proxima(const char* coluna, const char* operacao,
                         const std::function<int(QSqlDatabase, int)>& depois) const
{
    // A column name cannot be a bound value, so it is put into the text: pass only fixed names. A
    // NULL counter yields 1 first. The updated row stays locked until the transaction ends, which
    // keeps two draws from getting the same number.
    const QString sql =
        QString("UPDATE CONFIGURACAO SET %1 = COALESCE(%1, 0) + 1 RETURNING %1").arg(QLatin1String(coluna));
    int numero = 0;
    bool propria = true;
    auto sortear = [&] {
        // Built anew at each attempt, so a retry sees the counter as the other transaction left
        // it.
        TransacaoLocal transacao(terminal_);
        propria = transacao.propria();
        QSqlQuery q(aberta(terminal_));
        preparar(q, sql, operacao);
        executar(q, operacao);
        if (!q.next())
            throw EZURoException(std::string("Configuração do terminal não encontrada (") + operacao + ").");
        numero = inteiro(q.value(0));
        q.finish();
        if (depois)
            numero = depois(aberta(terminal_), numero);
        // Does nothing in a caller's transaction: the number is then final only when the caller
        // commits, and a rollback there gives it back.
        transacao.confirmar(operacao);
    };
    SortearRepetindo(operacao, propria, sortear);
    return numero;
}
