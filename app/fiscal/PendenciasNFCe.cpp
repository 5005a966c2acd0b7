/*
 * Keeps the terminal's ledger of NFC-e keys and numbers still to be settled, as rows of
 * NFCE_PENDENCIAS. Entries with a key come in through Registrar, which cuts the number, series and
 * year out of the key; entries without one come from ProcurarNumerosSemRegistro, which goes
 * through the numbers drawn in NFCE_NUMEROS and enters those that nothing accounts for. Resolver
 * and ResolverInutilizada settle an entry by a conditional UPDATE, and their answer tells the
 * caller whether its own write took effect. The ledger is in the terminal's database; the
 * principal one is asked only whether a sale holds a number.
 */
#include "PendenciasNFCe.h"

#include <filesystem>
#include <set>
#include <utility>

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "AppFuncoes.h"
#include "ContextoPrincipal.h"
#include "PathMap.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "Sequencias.h"
#include "ZURoException.h"

using namespace persistencia;

namespace
{

// Where this terminal saves its NFC-e documents (one folder a month below it).
const char* const kPastaNFCe = "C:\\LOJAMESTRE\\NFCe\\Geradas";

// Checks the form alone, 44 decimal digits; the check digit at the end is not recomputed.
bool ChaveValida(const QString& chave)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    return digitos.match(chave).hasMatch();
}

// Runs before a key is written. Registrar cuts fields out of fixed positions of the key, and a
// shorter text would yield zeros there instead of an error.
void ExigirChave(const QString& chave)
{
    if (!ChaveValida(chave))
        throw EZURoException("Chave de acesso inválida: \"" + chave.toStdString() + "\".");
}

TPendenciaNFCe LerPendencia(const QSqlQuery& q)
{
    // Columns are taken by name, so the callers' SELECT * does not depend on the table's column
    // order. The query must already stand on a row. An entry made from a drawn number has no key,
    // file or sale.
    const QSqlRecord r = q.record();
    TPendenciaNFCe p;
    p.Id = inteiro(r.value("ID"));
    p.Motivo = texto(r.value("MOTIVO")).trimmed();
    p.Chave = texto(r.value("CHAVE")).trimmed();
    p.Numero = inteiro(r.value("NUMERO"));
    p.Serie = inteiro(r.value("SERIE"));
    p.Modelo = inteiro(r.value("MODELO"));
    p.Ano = inteiro(r.value("ANO"));
    p.cNF = inteiro(r.value("CNF"));
    p.Arquivo = texto(r.value("ARQUIVO")).trimmed();
    p.Venda = inteiro(r.value("VENDA"));
    p.Terminal = inteiro(r.value("TERMINAL"));
    p.ChaveSubstituta = texto(r.value("CHAVE_SUBSTITUTA")).trimmed();
    p.Situacao = texto(r.value("SITUACAO")).trimmed();
    p.Resultado = texto(r.value("RESULTADO")).trimmed();
    p.Protocolo = texto(r.value("PROTOCOLO")).trimmed();
    p.Data = r.value("DATA").toDateTime();
    p.DataResultado = r.value("DATA_RESULTADO").toDateTime();
    p.Justificativa = texto(r.value("JUSTIFICATIVA")).trimmed();
    return p;
}

// The id of the entry of that key; 0 when there is none.
int IdDaChave(QSqlDatabase terminal, const QString& chave)
{
    QSqlQuery q(terminal);
    preparar(q, QStringLiteral("SELECT ID FROM NFCE_PENDENCIAS WHERE CHAVE=:CHAVE"),
             "ler a pendência da chave");
    q.bindValue(QStringLiteral(":CHAVE"), chave);
    executar(q, "ler a pendência da chave");
    const int id = q.next() ? inteiro(q.value(0)) : 0;
    q.finish();
    return id;
}

// A Firebird generator does not roll back with the transaction: an attempt that is undone leaves a
// gap in the ids, while two processes asking at once get different ones.
int NovoId(QSqlDatabase terminal)
{
    QSqlQuery q(terminal);
    preparar(q, QStringLiteral("SELECT GEN_ID(GEN_NFCE_PENDENCIAS_ID, 1) FROM RDB$DATABASE"),
             "numerar a pendência de NFC-e");
    executar(q, "numerar a pendência de NFC-e");
    if (!q.next())
        throw EBancoDados("Não foi possível numerar a pendência de NFC-e.");
    const int id = inteiro(q.value(0));
    q.finish();
    return id;
}

// The (series, number) of the NFC-e files of this terminal's issuer, by their names (the key first).
std::set<std::pair<int, int>> NumerosEmArquivos(const QString& cnpj)
{
    std::set<std::pair<int, int>> numeros;
    const std::filesystem::path pasta(platform::MapWindowsPath(kPastaNFCe));
    // The error_code forms report a missing folder here instead of raising: a terminal that has
    // saved nothing yet gives an empty set.
    std::error_code erro;
    if (!std::filesystem::is_directory(pasta, erro))
        return numeros;
    for (auto it = std::filesystem::recursive_directory_iterator(pasta, erro);
         !erro && it != std::filesystem::recursive_directory_iterator(); it.increment(erro)) {
        // The first 44 characters must be a whole key, so a month's folder or a shorter name is
        // passed over. Counting from zero, digits 6-19 of a key are the CNPJ, 20-21 the model,
        // 22-24 the series and 25-33 the number: "001" and "000000123" in the last two insert {1,
        // 123}. Several files of one document fall on the same pair.
        const QString chave = QString::fromStdString(it->path().filename().string()).left(44);
        if (ChaveValida(chave) && chave.mid(20, 2) == QLatin1String("65") && chave.mid(6, 14) == cnpj)
            numeros.insert({chave.mid(22, 3).toInt(), chave.mid(25, 9).toInt()});
    }
    return numeros;
}

} // namespace

bool TPendenciaNFCe::Pendente() const
{
    return Situacao == QLatin1String(TPendenciasNFCe::SituacaoPendente);
}

TPendenciasNFCe::TPendenciasNFCe(TContextoPrincipal& contexto) : FContexto(contexto) {}

// A motive with no text here is shown as it is stored.
QString TPendenciasNFCe::TextoMotivo(const QString& motivo)
{
    if (motivo == QLatin1String(MotivoContingencia))
        return QStringLiteral("Substituída em contingência");
    if (motivo == QLatin1String(MotivoSemRegistro))
        return QStringLiteral("Número sem registro");
    if (motivo == QLatin1String(MotivoRecusada))
        return QStringLiteral("Deixada pela venda");
    if (motivo == QLatin1String(MotivoCancelamento))
        return QStringLiteral("Cancelamento sem resposta");
    if (motivo == QLatin1String(MotivoCancelamentoEnviado))
        return QStringLiteral("Cancelamento enviado");
    return motivo;
}

// A key already in the ledger keeps its entry unchanged, whatever its situation, because this
// motive is not one of the cancellations for which Registrar updates an entry.
int TPendenciasNFCe::RegistrarChaveSubstituida(int codigoVenda, const QString& chave, const QString& arquivo)
{
    return Registrar(QString::fromLatin1(MotivoContingencia), codigoVenda, chave, arquivo,
                     QString::fromLatin1(SituacaoPendente), {}, {});
}

// The situation comes from the caller, so a key can enter the ledger already settled, with its
// result and protocol; Registrar then dates the result at once.
int TPendenciasNFCe::RegistrarChaveLiberada(int codigoVenda, const QString& chave, const QString& arquivo,
                                            const QString& situacao, const QString& resultado,
                                            const QString& protocolo)
{
    return Registrar(QString::fromLatin1(MotivoRecusada), codigoVenda, chave, arquivo, situacao, resultado,
                     protocolo);
}

// Unlike the two above, this can take over an existing entry: a settled one opens again, and one
// registered as a sent cancellation changes to this motive.
int TPendenciasNFCe::RegistrarCancelamentoPendente(int codigoVenda, const QString& chave,
                                                   const QString& arquivo, const QString& justificativa,
                                                   const QString& resultado)
{
    return Registrar(QString::fromLatin1(MotivoCancelamento), codigoVenda, chave, arquivo,
                     QString::fromLatin1(SituacaoPendente), resultado, {}, justificativa);
}

// Leaves a trace of the request while its answer is not recorded. The entry can then be removed by
// Descartar, settled, or turned into a pending cancellation by registering the same key with that
// motive.
int TPendenciasNFCe::RegistrarCancelamentoEnviado(int codigoVenda, const QString& chave,
                                                  const QString& arquivo, const QString& justificativa)
{
    return Registrar(QString::fromLatin1(MotivoCancelamentoEnviado), codigoVenda, chave, arquivo,
                     QString::fromLatin1(SituacaoPendente),
                     QStringLiteral("Cancelamento enviado à SEFAZ; resposta ainda não registrada."), {},
                     justificativa);
}

bool TPendenciasNFCe::Descartar(int id)
{
    // Situation and motive are tested in the DELETE itself: an entry that was settled meanwhile,
    // or that became a pending cancellation, stays, and the answer is false.
    QSqlQuery q(FContexto.ConexaoTerminal());
    preparar(q,
             QStringLiteral("DELETE FROM NFCE_PENDENCIAS WHERE ID=:ID AND SITUACAO=:PENDENTE AND "
                            "MOTIVO=:MOTIVO"),
             "retirar o cancelamento enviado");
    q.bindValue(QStringLiteral(":ID"), id);
    q.bindValue(QStringLiteral(":PENDENTE"), QString::fromLatin1(SituacaoPendente));
    q.bindValue(QStringLiteral(":MOTIVO"), QString::fromLatin1(MotivoCancelamentoEnviado));
    executar(q, "retirar o cancelamento enviado");
    return q.numRowsAffected() == 1;
}

// Inserts the entry of a new key, or updates that of a known one when the motive is a
// cancellation, and returns the entry's id in either case, even when nothing was changed. Looking
// the key up first is what keeps a key registered twice from getting two entries.
int TPendenciasNFCe::Registrar(const QString& motivo, int codigoVenda, const QString& chave,
                               const QString& arquivo, const QString& situacao, const QString& resultado,
                               const QString& protocolo, const QString& justificativa)
{
    ExigirChave(chave);
    const char* const operacao = "registrar a chave de NFC-e pendente";
    QSqlDatabase terminal = FContexto.ConexaoTerminal();
    const bool acertada = situacao != QLatin1String(SituacaoPendente);
    int id = 0;
    bool nova = false;
    // id and nova live outside the block but are set anew on each run of it, so a repeated attempt
    // does not act on what an undone one found.
    repetirEmConflito(operacao, [&] {
        TransacaoLocal transacao(terminal);
        id = IdDaChave(terminal, chave);
        nova = id == 0;
        if (!nova) {
            // The key a concluded sale kept (its entry settled) is cancelled later by the sale:
            // the entry opens again for that cancellation. A cancellation on its way whose
            // answer and query were both lost becomes one left pending.
            if (motivo != QLatin1String(MotivoCancelamento) &&
                motivo != QLatin1String(MotivoCancelamentoEnviado))
                return;
            // Two kinds of entry pass this WHERE: one no longer pending, and one pending as a sent
            // cancellation. An entry pending for another motive is not changed. The old protocol
            // and result date are cleared because they belong to the earlier settling; the key,
            // its number and its file stay.
            QSqlQuery q(terminal);
            preparar(
                q,
                QStringLiteral("UPDATE NFCE_PENDENCIAS SET MOTIVO=:MOTIVO, VENDA=:VENDA, SITUACAO=:SITUACAO, "
                               "RESULTADO=:RESULTADO, PROTOCOLO=NULL, DATA=:DATA, DATA_RESULTADO=NULL, "
                               "JUSTIFICATIVA=:JUSTIFICATIVA WHERE ID=:ID AND (SITUACAO<>:PENDENTE OR "
                               "MOTIVO=:ENVIADO)"),
                operacao);
            q.bindValue(QStringLiteral(":MOTIVO"), motivo);
            q.bindValue(QStringLiteral(":VENDA"), codigoVenda);
            q.bindValue(QStringLiteral(":SITUACAO"), situacao);
            q.bindValue(QStringLiteral(":RESULTADO"), textoOuNulo(resultado, LarguraResultado));
            q.bindValue(QStringLiteral(":DATA"), FContexto.Agora());
            q.bindValue(QStringLiteral(":JUSTIFICATIVA"), textoOuNulo(justificativa, 255));
            q.bindValue(QStringLiteral(":ID"), id);
            q.bindValue(QStringLiteral(":PENDENTE"), QString::fromLatin1(SituacaoPendente));
            q.bindValue(QStringLiteral(":ENVIADO"), QString::fromLatin1(MotivoCancelamentoEnviado));
            executar(q, operacao);
            q.finish();
            transacao.confirmar(operacao);
            return;
        }
        id = NovoId(terminal);
        QSqlQuery q(terminal);
        preparar(q,
                 QStringLiteral(
                     "INSERT INTO NFCE_PENDENCIAS (ID, MOTIVO, CHAVE, NUMERO, SERIE, MODELO, ANO, CNF, "
                     "ARQUIVO, VENDA, TERMINAL, SITUACAO, RESULTADO, PROTOCOLO, DATA, DATA_RESULTADO, "
                     "JUSTIFICATIVA) VALUES (:ID, :MOTIVO, :CHAVE, :NUMERO, :SERIE, :MODELO, :ANO, :CNF, "
                     ":ARQUIVO, :VENDA, :TERMINAL, :SITUACAO, :RESULTADO, :PROTOCOLO, :DATA, "
                     ":DATA_RESULTADO, :JUSTIFICATIVA)"),
                 operacao);
        // One moment serves the entry, its result and the voided range, so the three agree.
        const QDateTime agora = FContexto.Agora();
        q.bindValue(QStringLiteral(":ID"), id);
        q.bindValue(QStringLiteral(":MOTIVO"), motivo);
        q.bindValue(QStringLiteral(":CHAVE"), chave);
        // These fields come from the key and not from the sale. "24" at position 2 gives the year
        // 2024, "001" at 22 the series 1 and "000000123" at 25 the number 123. The code starts at
        // 35 because position 34 holds the emission type, which is not stored apart.
        q.bindValue(QStringLiteral(":NUMERO"), chave.mid(25, 9).toInt());
        q.bindValue(QStringLiteral(":SERIE"), chave.mid(22, 3).toInt());
        q.bindValue(QStringLiteral(":MODELO"), chave.mid(20, 2).toInt());
        q.bindValue(QStringLiteral(":ANO"), 2000 + chave.mid(2, 2).toInt());
        q.bindValue(QStringLiteral(":CNF"), chave.mid(35, 8).toInt());
        q.bindValue(QStringLiteral(":ARQUIVO"), textoOuNulo(arquivo.trimmed(), 255));
        q.bindValue(QStringLiteral(":VENDA"), codigoVenda);
        q.bindValue(QStringLiteral(":TERMINAL"), FContexto.Configuracao.TerminalPDV);
        q.bindValue(QStringLiteral(":SITUACAO"), situacao);
        q.bindValue(QStringLiteral(":RESULTADO"), textoOuNulo(resultado, LarguraResultado));
        q.bindValue(QStringLiteral(":PROTOCOLO"), textoOuNulo(protocolo, 20));
        q.bindValue(QStringLiteral(":DATA"), agora);
        // A typed null, so the column receives NULL while the entry is pending.
        q.bindValue(QStringLiteral(":DATA_RESULTADO"),
                    acertada ? QVariant(agora) : QVariant(QMetaType(QMetaType::QDateTime)));
        q.bindValue(QStringLiteral(":JUSTIFICATIVA"), textoOuNulo(justificativa, 255));
        executar(q, operacao);
        q.finish();
        // A number the authority holds voided (another program voided it) is recorded among the
        // terminal's voided ranges with the entry, as a voiding of this terminal's would be.
        if (situacao == QLatin1String(SituacaoInutilizada))
            TSequencias(terminal).RegistrarInutilizacaoNFCe(
                chave.mid(22, 3).toInt(), 2000 + chave.mid(2, 2).toInt(), chave.mid(25, 9).toInt(),
                chave.mid(25, 9).toInt(), protocolo, agora, resultado);
        // Confirmed once, after both writes, so a voided number's entry is not confirmed without
        // its range.
        transacao.confirmar(operacao);
    });
    if (nova)
        // Written, and nothing of the sale changed yet.
        PontoDeFalha("nfce.pendencia");
    return id;
}

// Finds the entry by the replaced key; false means that key has none. The situation is not looked
// at, so a settled entry takes the new key too.
bool TPendenciasNFCe::GravarChaveSubstituta(const QString& chave, const QString& chaveSubstituta)
{
    ExigirChave(chave);
    ExigirChave(chaveSubstituta);
    QSqlQuery q(FContexto.ConexaoTerminal());
    preparar(q, QStringLiteral("UPDATE NFCE_PENDENCIAS SET CHAVE_SUBSTITUTA=:SUBSTITUTA WHERE CHAVE=:CHAVE"),
             "gravar a chave substituta");
    q.bindValue(QStringLiteral(":SUBSTITUTA"), chaveSubstituta);
    q.bindValue(QStringLiteral(":CHAVE"), chave);
    executar(q, "gravar a chave substituta");
    return q.numRowsAffected() > 0;
}

// Goes by id, so it also serves an entry that has no key of its own, as those made from drawn
// numbers.
void TPendenciasNFCe::GravarChaveSubstituta(int id, const QString& chaveSubstituta)
{
    ExigirChave(chaveSubstituta);
    QSqlQuery q(FContexto.ConexaoTerminal());
    preparar(q, QStringLiteral("UPDATE NFCE_PENDENCIAS SET CHAVE_SUBSTITUTA=:SUBSTITUTA WHERE ID=:ID"),
             "gravar a chave substituta");
    q.bindValue(QStringLiteral(":SUBSTITUTA"), chaveSubstituta);
    q.bindValue(QStringLiteral(":ID"), id);
    executar(q, "gravar a chave substituta");
}

// Accounts for each number this terminal has drawn. One held by a sale with a key, by an entry, by
// a voided range or by a saved file only loses its drawing; each of the others becomes a pending
// entry, and the count of these is returned. A number just drawn for a sale still being issued has
// none of those holders yet and would be entered as well, so this must not run in the middle of an
// issue.
int TPendenciasNFCe::ProcurarNumerosSemRegistro()
{
    const char* const operacao = "conferir os números de NFC-e sorteados";
    QSqlDatabase terminal = FContexto.ConexaoTerminal();
    const int terminalPDV = FContexto.Configuracao.TerminalPDV;

    struct TSorteio {
        int numero, serie, ano;
    };
    std::vector<TSorteio> sorteios;
    {
        QSqlQuery q(terminal);
        // A number drawn more than once in a series comes out as one line, dated by its earliest
        // drawing, which decides the year of the entry. The list is read in full and closed before
        // rows of this table are deleted below.
        preparar(q,
                 QStringLiteral("SELECT NUMERO, SERIE, MIN(DATA) FROM NFCE_NUMEROS WHERE TERMINAL=:TERMINAL "
                                "GROUP BY NUMERO, SERIE ORDER BY NUMERO"),
                 operacao);
        q.bindValue(QStringLiteral(":TERMINAL"), terminalPDV);
        executar(q, operacao);
        while (q.next())
            sorteios.push_back(
                {inteiro(q.value(0)), inteiro(q.value(1)), q.value(2).toDateTime().date().year()});
        q.clear();
    }
    if (sorteios.empty())
        return 0;

    auto conta = [&](QSqlDatabase db, const QString& sql, const TSorteio& s) {
        QSqlQuery q(db);
        preparar(q, sql, operacao);
        q.bindValue(QStringLiteral(":NUMERO"), s.numero);
        q.bindValue(QStringLiteral(":SERIE"), s.serie);
        executar(q, operacao);
        const int n = q.next() ? inteiro(q.value(0)) : 0;
        q.clear();
        return n;
    };
    const TSequencias sequencias(terminal);
    std::vector<TSorteio> soltos;
    std::vector<TSorteio> guardados;
    for (const TSorteio& s : sorteios) {
        // The tests stop at the first that answers yes: the sales, then the ledger, then the
        // voided ranges. A number in none of them is still only a candidate, since a file may hold
        // it.
        const bool guardado =
            NumeroDeVendaComChave(s.numero) ||
            conta(terminal,
                  QStringLiteral("SELECT COUNT(*) FROM NFCE_PENDENCIAS WHERE MODELO=65 AND SERIE=:SERIE AND "
                                 "NUMERO=:NUMERO"),
                  s) > 0 ||
            sequencias.NumeroInutilizadoNFCe(s.serie, s.numero);
        (guardado ? guardados : soltos).push_back(s);
    }
    // The folder is walked once for all the candidates, and only when there are some. With a saved
    // file of series 1, number 123, that candidate moves to the kept ones. The CNPJ is reduced to
    // its digits because that is how the key holds it.
    if (!soltos.empty()) {
        // A saved document holds its number (the authority may have it): never a number to void.
        const std::set<std::pair<int, int>> arquivos =
            NumerosEmArquivos(SomenteNumeros(FContexto.Configuracao.CNPJ));
        std::vector<TSorteio> semArquivo;
        for (const TSorteio& s : soltos)
            (arquivos.count({s.serie, s.numero}) ? guardados : semArquivo).push_back(s);
        soltos = std::move(semArquivo);
    }

    // Opens no transaction of its own; both loops below wrap it in one. It removes each of this
    // terminal's drawings of the number, matching the grouping of the reading.
    auto apagar = [&](const TSorteio& s) {
        QSqlQuery q(terminal);
        preparar(q,
                 QStringLiteral("DELETE FROM NFCE_NUMEROS WHERE TERMINAL=:TERMINAL AND SERIE=:SERIE AND "
                                "NUMERO=:NUMERO"),
                 operacao);
        q.bindValue(QStringLiteral(":TERMINAL"), terminalPDV);
        q.bindValue(QStringLiteral(":SERIE"), s.serie);
        q.bindValue(QStringLiteral(":NUMERO"), s.numero);
        executar(q, operacao);
    };
    // One transaction per number: a failure keeps what is done so far and leaves the other
    // drawings for the next run.
    for (const TSorteio& s : guardados)
        repetirEmConflito(operacao, [&] {
            TransacaoLocal transacao(terminal);
            apagar(s);
            transacao.confirmar(operacao);
        });
    for (const TSorteio& s : soltos)
        repetirEmConflito(operacao, [&] {
            // The new entry and the removal of its drawing are confirmed together. If the drawing
            // went first and alone, a stop in between would lose the number from both tables.
            TransacaoLocal transacao(terminal);
            QSqlQuery q(terminal);
            preparar(q,
                     QStringLiteral(
                         "INSERT INTO NFCE_PENDENCIAS (ID, MOTIVO, NUMERO, SERIE, MODELO, ANO, TERMINAL, "
                         "SITUACAO, DATA) VALUES (:ID, :MOTIVO, :NUMERO, :SERIE, 65, :ANO, :TERMINAL, "
                         ":SITUACAO, :DATA)"),
                     operacao);
            q.bindValue(QStringLiteral(":ID"), NovoId(terminal));
            q.bindValue(QStringLiteral(":MOTIVO"), QString::fromLatin1(MotivoSemRegistro));
            q.bindValue(QStringLiteral(":NUMERO"), s.numero);
            q.bindValue(QStringLiteral(":SERIE"), s.serie);
            // A null drawing date gives the year 0, and the current year then takes its place.
            q.bindValue(QStringLiteral(":ANO"), s.ano > 0 ? s.ano : FContexto.Agora().date().year());
            q.bindValue(QStringLiteral(":TERMINAL"), terminalPDV);
            q.bindValue(QStringLiteral(":SITUACAO"), QString::fromLatin1(SituacaoPendente));
            q.bindValue(QStringLiteral(":DATA"), FContexto.Agora());
            executar(q, operacao);
            apagar(s);
            transacao.confirmar(operacao);
        });
    return static_cast<int>(soltos.size());
}

bool TPendenciasNFCe::NumeroDeVendaComChave(int numero) const
{
    const char* const operacao = "conferir o número de NFC-e";
    QSqlQuery q(FContexto.ConexaoPrincipal());
    // COALESCE makes a null key count as an empty one: a sale that has the number but no key does
    // not hold it, and the number can still become an entry.
    preparar(q,
             QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE MODELO='65' AND NOTAFISCAL=:NUMERO AND "
                            "COALESCE(NFE_CHAVEACESSO, '')<>''"),
             operacao);
    q.bindValue(QStringLiteral(":NUMERO"), numero);
    executar(q, operacao);
    const bool usado = q.next() && inteiro(q.value(0)) > 0;
    q.clear();
    return usado;
}

// Newest first by id, so an entry that was opened again, with its DATA renewed, keeps its place in
// the list.
std::vector<TPendenciaNFCe> TPendenciasNFCe::Lista(bool somentePendentes) const
{
    QSqlQuery q(FContexto.ConexaoTerminal());
    preparar(q,
             somentePendentes
                 ? QStringLiteral("SELECT * FROM NFCE_PENDENCIAS WHERE SITUACAO=:SITUACAO ORDER BY ID DESC")
                 : QStringLiteral("SELECT * FROM NFCE_PENDENCIAS ORDER BY ID DESC"),
             "ler as pendências de NFC-e");
    if (somentePendentes)
        q.bindValue(QStringLiteral(":SITUACAO"), QString::fromLatin1(SituacaoPendente));
    executar(q, "ler as pendências de NFC-e");
    std::vector<TPendenciaNFCe> lista;
    while (q.next())
        lista.push_back(LerPendencia(q));
    q.clear();
    return lista;
}

// Counts in the database what Lista(true) would return, without reading the rows.
int TPendenciasNFCe::QuantidadePendentes() const
{
    QSqlQuery q(FContexto.ConexaoTerminal());
    preparar(q, QStringLiteral("SELECT COUNT(*) FROM NFCE_PENDENCIAS WHERE SITUACAO=:SITUACAO"),
             "contar as pendências de NFC-e");
    q.bindValue(QStringLiteral(":SITUACAO"), QString::fromLatin1(SituacaoPendente));
    executar(q, "contar as pendências de NFC-e");
    const int n = q.next() ? inteiro(q.value(0)) : 0;
    q.clear();
    return n;
}

// Gives the entry whatever its situation, or an empty optional when there is none. The form of the
// key is not checked here: a malformed one raises nothing and finds no entry made by Registrar.
std::optional<TPendenciaNFCe> TPendenciasNFCe::PorChave(const QString& chave) const
{
    QSqlQuery q(FContexto.ConexaoTerminal());
    preparar(q, QStringLiteral("SELECT * FROM NFCE_PENDENCIAS WHERE CHAVE=:CHAVE"),
             "ler a pendência da chave");
    q.bindValue(QStringLiteral(":CHAVE"), chave);
    executar(q, "ler a pendência da chave");
    std::optional<TPendenciaNFCe> p;
    if (q.next())
        p = LerPendencia(q);
    q.clear();
    return p;
}

// Changes the result text alone: the entry stays pending and gets no result date. False means that
// it was settled meanwhile or does not exist.
bool TPendenciasNFCe::Anotar(int id, const QString& resultado)
{
    QSqlQuery q(FContexto.ConexaoTerminal());
    preparar(q,
             QStringLiteral("UPDATE NFCE_PENDENCIAS SET RESULTADO=:RESULTADO WHERE ID=:ID AND "
                            "SITUACAO=:PENDENTE"),
             "anotar a pendência de NFC-e");
    q.bindValue(QStringLiteral(":RESULTADO"), textoOuNulo(resultado, LarguraResultado));
    q.bindValue(QStringLiteral(":ID"), id);
    q.bindValue(QStringLiteral(":PENDENTE"), QString::fromLatin1(SituacaoPendente));
    executar(q, "anotar a pendência de NFC-e");
    return q.numRowsAffected() == 1;
}

// The pending condition is part of the UPDATE, so of two processes settling the same entry the
// second changes no row, gets false and does not overwrite the result of the first.
bool TPendenciasNFCe::Resolver(int id, const QString& situacao, const QString& resultado,
                               const QString& protocolo)
{
    bool escrita = false;
    repetirEmConflito("acertar a pendência de NFC-e", [&] {
        QSqlQuery q(FContexto.ConexaoTerminal());
        preparar(
            q,
            QStringLiteral("UPDATE NFCE_PENDENCIAS SET SITUACAO=:SITUACAO, RESULTADO=:RESULTADO, "
                           "PROTOCOLO=:PROTOCOLO, DATA_RESULTADO=:DATA WHERE ID=:ID AND SITUACAO=:PENDENTE"),
            "acertar a pendência de NFC-e");
        q.bindValue(QStringLiteral(":SITUACAO"), situacao);
        q.bindValue(QStringLiteral(":RESULTADO"), textoOuNulo(resultado, LarguraResultado));
        q.bindValue(QStringLiteral(":PROTOCOLO"), textoOuNulo(protocolo, 20));
        q.bindValue(QStringLiteral(":DATA"), FContexto.Agora());
        q.bindValue(QStringLiteral(":ID"), id);
        q.bindValue(QStringLiteral(":PENDENTE"), QString::fromLatin1(SituacaoPendente));
        executar(q, "acertar a pendência de NFC-e");
        escrita = q.numRowsAffected() == 1;
    });
    return escrita;
}

// Besides settling the entry, as Resolver does, this records its number among the terminal's
// voided ranges in the same transaction. The series, year and number come from the caller's copy,
// but the situation is tested on the row, which may have changed since that copy was read.
bool TPendenciasNFCe::ResolverInutilizada(const TPendenciaNFCe& pendencia, const QString& resultado,
                                          const QString& protocolo)
{
    const char* const operacao = "registrar a inutilização da NFC-e";
    QSqlDatabase terminal = FContexto.ConexaoTerminal();
    bool escrita = false;
    repetirEmConflito(operacao, [&] {
        TransacaoLocal transacao(terminal);
        // Settled only while pending; the voiding's protocol also completes a settling that had
        // none (another process's 563, written first).
        QSqlQuery q(terminal);
        // With a protocol :COMPLETA is 1, and the row passes when it is pending or voided without
        // a protocol. Without one it is 0 and only a pending row passes, so an empty protocol
        // cannot rewrite an earlier voiding. An entry settled in another way, or voided with its
        // protocol, is left as it is.
        preparar(q,
                 QStringLiteral("UPDATE NFCE_PENDENCIAS SET SITUACAO=:SITUACAO, RESULTADO=:RESULTADO, "
                                "PROTOCOLO=:PROTOCOLO, DATA_RESULTADO=:DATA WHERE ID=:ID AND "
                                "(SITUACAO=:PENDENTE OR (SITUACAO=:SITUACAO AND PROTOCOLO IS NULL AND "
                                ":COMPLETA=1))"),
                 operacao);
        const QDateTime agora = FContexto.Agora();
        q.bindValue(QStringLiteral(":SITUACAO"), QString::fromLatin1(SituacaoInutilizada));
        q.bindValue(QStringLiteral(":RESULTADO"), textoOuNulo(resultado, LarguraResultado));
        q.bindValue(QStringLiteral(":PROTOCOLO"), textoOuNulo(protocolo, 20));
        q.bindValue(QStringLiteral(":DATA"), agora);
        q.bindValue(QStringLiteral(":ID"), pendencia.Id);
        q.bindValue(QStringLiteral(":PENDENTE"), QString::fromLatin1(SituacaoPendente));
        q.bindValue(QStringLiteral(":COMPLETA"), protocolo.isEmpty() ? 0 : 1);
        executar(q, operacao);
        escrita = q.numRowsAffected() == 1;
        q.finish();
        // No row changed: no range is recorded and nothing is confirmed.
        if (!escrita)
            return;
        // A range recorded already (another settling's) only takes the protocol when it has none.
        TSequencias(terminal).RegistrarInutilizacaoNFCe(pendencia.Serie, pendencia.Ano, pendencia.Numero,
                                                        pendencia.Numero, protocolo, agora, resultado);
        // Entry and range are confirmed together. The range is a single number, first and last
        // being the same: 123 is recorded as 123 to 123.
        transacao.confirmar(operacao);
    });
    return escrita;
}
