/*
 * Brings an existing database up to the current table definitions by comparing two fixed lists of
 * objects with the Firebird system tables and running the DDL of those it lacks. Each public
 * function passes its own list to Criar, which takes the entries in order, asks Existe about each
 * one and creates a missing one in its own transaction. Nothing records a schema version: what the
 * database holds at that moment decides, so running it again changes nothing once all the objects
 * are there. An existing object is matched by name alone, so editing its DDL here does not alter
 * it.
 */
#include "TabelasNFCe.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "PersistenciaSql.h"

using namespace persistencia;

namespace
{

// The same definitions as terminal_schema.sql, in the order they depend on each other.
struct TObjeto {
    // Written in capitals because Firebird stores unquoted names that way and Existe compares them
    // exactly.
    const char* nome; // a column's: "TABLE.COLUMN"
    const char* tipo; // "TABELA", "INDICE", "GERADOR" or "COLUNA"
    const char* ddl;
};

// Order matters: a table comes before its indexes and added columns. A column added later stands
// twice, in its table's CREATE and as a COLUNA entry. A new database gets RESULTADO with the table
// and the entry is then skipped; an older one skips the table and gets the ALTER.
const TObjeto kObjetos[] = {
    {"NFCE_NUMEROS", "TABELA",
     "CREATE TABLE NFCE_NUMEROS (NUMERO INTEGER NOT NULL, SERIE INTEGER NOT NULL, TERMINAL INTEGER NOT NULL, "
     "DATA TIMESTAMP NOT NULL)"},
    {"IX_NFCE_NUMEROS_TERMINAL", "INDICE",
     "CREATE INDEX IX_NFCE_NUMEROS_TERMINAL ON NFCE_NUMEROS (TERMINAL)"},
    {"NFCE_INUTILIZACOES", "TABELA",
     "CREATE TABLE NFCE_INUTILIZACOES (MODELO INTEGER NOT NULL, SERIE INTEGER NOT NULL, ANO INTEGER NOT "
     "NULL, "
     "NUMERO_INICIAL INTEGER NOT NULL, NUMERO_FINAL INTEGER NOT NULL, PROTOCOLO VARCHAR(20), "
     "DATA TIMESTAMP NOT NULL, RESULTADO VARCHAR(255))"},
    // Made after the table was.
    {"NFCE_INUTILIZACOES.RESULTADO", "COLUNA", "ALTER TABLE NFCE_INUTILIZACOES ADD RESULTADO VARCHAR(255)"},
    {"NFCE_PENDENCIAS", "TABELA",
     "CREATE TABLE NFCE_PENDENCIAS (ID INTEGER NOT NULL, MOTIVO VARCHAR(20) NOT NULL, CHAVE VARCHAR(44), "
     "NUMERO INTEGER NOT NULL, SERIE INTEGER NOT NULL, MODELO INTEGER NOT NULL, ANO INTEGER NOT NULL, "
     "CNF INTEGER, ARQUIVO VARCHAR(255), VENDA INTEGER, TERMINAL INTEGER, CHAVE_SUBSTITUTA VARCHAR(44), "
     "SITUACAO VARCHAR(20) NOT NULL, RESULTADO VARCHAR(255), PROTOCOLO VARCHAR(20), DATA TIMESTAMP NOT NULL, "
     "DATA_RESULTADO TIMESTAMP, JUSTIFICATIVA VARCHAR(255), CONSTRAINT PK_NFCE_PENDENCIAS PRIMARY KEY (ID))"},
    {"NFCE_PENDENCIAS.JUSTIFICATIVA", "COLUNA", "ALTER TABLE NFCE_PENDENCIAS ADD JUSTIFICATIVA VARCHAR(255)"},
    {"UQ_NFCE_PENDENCIAS_CHAVE", "INDICE",
     "CREATE UNIQUE INDEX UQ_NFCE_PENDENCIAS_CHAVE ON NFCE_PENDENCIAS (CHAVE)"},
    {"GEN_NFCE_PENDENCIAS_ID", "GERADOR", "CREATE GENERATOR GEN_NFCE_PENDENCIAS_ID"},
    {"PARCELAMENTOS", "TABELA",
     "CREATE TABLE PARCELAMENTOS (VENDA INTEGER NOT NULL, VALOR DOUBLE PRECISION NOT NULL, PARCELAS INTEGER "
     "NOT NULL, ACRESCIMO DOUBLE PRECISION NOT NULL, DESCONTO DOUBLE PRECISION NOT NULL, DATA TIMESTAMP NOT "
     "NULL, CONSTRAINT PK_PARCELAMENTOS PRIMARY KEY (VENDA))"},
    {"CLIENTES_ANTES_CREDITO", "TABELA",
     "CREATE TABLE CLIENTES_ANTES_CREDITO (VENDA INTEGER NOT NULL, CLIENTE INTEGER, DOCUMENTO VARCHAR(30), "
     "FORMAPAGTO INTEGER, DATA TIMESTAMP NOT NULL, CONSTRAINT PK_CLIENTES_ANTES_CREDITO PRIMARY KEY "
     "(VENDA))"},
    {"SAT_CANCELAMENTOS", "TABELA",
     "CREATE TABLE SAT_CANCELAMENTOS (VENDA INTEGER NOT NULL, CHAVE VARCHAR(44) NOT NULL, SESSAO INTEGER NOT "
     "NULL, DATA TIMESTAMP NOT NULL, CONSTRAINT PK_SAT_CANCELAMENTOS PRIMARY KEY (VENDA))"},
};

// The main database's columns added since main_schema.sql first made its tables: the sale a
// return pays back, the terminal that recorded it, a refund's card parts, whether the till that
// pays a refund told its cashier, and the sales another till took out of a till's open session.
const TObjeto kObjetosPrincipal[] = {
    {"CAIXA_DEVOLUCAO_EXCLUSAO.IDVENDA", "COLUNA",
     "ALTER TABLE CAIXA_DEVOLUCAO_EXCLUSAO ADD IDVENDA INTEGER"},
    {"CAIXA_DEVOLUCAO_EXCLUSAO.IDCAIXA", "COLUNA",
     "ALTER TABLE CAIXA_DEVOLUCAO_EXCLUSAO ADD IDCAIXA INTEGER"},
    {"CAIXA_DEVOLUCAO_EXCLUSAO.VALOR_CARTAOCREDITO", "COLUNA",
     "ALTER TABLE CAIXA_DEVOLUCAO_EXCLUSAO ADD VALOR_CARTAOCREDITO DOUBLE PRECISION"},
    {"CAIXA_DEVOLUCAO_EXCLUSAO.VALOR_CARTAODEBITO", "COLUNA",
     "ALTER TABLE CAIXA_DEVOLUCAO_EXCLUSAO ADD VALOR_CARTAODEBITO DOUBLE PRECISION"},
    {"CAIXA_DEVOLUCAO_EXCLUSAO.AVISADA", "COLUNA",
     "ALTER TABLE CAIXA_DEVOLUCAO_EXCLUSAO ADD AVISADA VARCHAR(1)"},
    {"DEVOLUCOES_AVISAR", "TABELA",
     "CREATE TABLE DEVOLUCOES_AVISAR (VENDA INTEGER NOT NULL, TERMINAL INTEGER NOT NULL, DATA DATE, "
     "CONSTRAINT PK_DEVOLUCOES_AVISAR PRIMARY KEY (VENDA))"},
};

bool Existe(QSqlDatabase db, const TObjeto& objeto)
{
    const QString tipo = QString::fromLatin1(objeto.tipo);
    // "NFCE_PENDENCIAS.JUSTIFICATIVA" splits into table and column; "NFCE_NUMEROS" stays a single
    // part.
    const QStringList nome = QString::fromLatin1(objeto.nome).split(QLatin1Char('.'));
    // Whatever is not one of the three types tested here is looked up as a generator, so a new
    // kind of object needs its own branch.
    const QString sql =
        tipo == QLatin1String("TABELA")
            ? QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=:NOME")
        : tipo == QLatin1String("INDICE")
            ? QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME=:NOME")
        : tipo == QLatin1String("COLUNA")
            ? QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:NOME AND "
                             "RDB$FIELD_NAME=:COLUNA")
            : QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME=:NOME");
    QSqlQuery q(db);
    preparar(q, sql, "conferir as tabelas de NFC-e");
    q.bindValue(QStringLiteral(":NOME"), nome.front());
    // Only the column query has :COLUNA. The dot decides here and the type decided above, so a
    // dotted name and COLUNA must go together.
    if (nome.size() > 1)
        q.bindValue(QStringLiteral(":COLUNA"), nome.back());
    executar(q, "conferir as tabelas de NFC-e");
    const bool existe = q.next() && inteiro(q.value(0)) > 0;
    // Ends the catalogue query before the caller runs DDL on the same connection.
    q.clear();
    return existe;
}

template <std::size_t N> void Criar(QSqlDatabase banco, const TObjeto (&objetos)[N])
{
    QSqlDatabase db = aberta(banco);
    for (const TObjeto& objeto : objetos) {
        // Checked just before each creation, not for the whole list up front, so a column's check
        // already sees the table an earlier entry made.
        if (Existe(db, objeto))
            continue;
        const std::string operacao = std::string("criar ") + objeto.nome;
        // One transaction per object: if a later one fails, those before it stay committed and the
        // next run resumes at the missing one.
        TransacaoLocal transacao(db);
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(objeto.ddl)))
            falhar(q, operacao.c_str());
        transacao.confirmar(operacao.c_str());
    }
}

} // namespace

void AtualizarTabelasNFCe(QSqlDatabase terminal)
{
    Criar(terminal, kObjetos);
}

// CAIXA_DEVOLUCAO_EXCLUSAO must already exist, since its entries only alter it; a failure there
// stops the run before DEVOLUCOES_AVISAR is reached.
void AtualizarTabelasPrincipal(QSqlDatabase principal)
{
    Criar(principal, kObjetosPrincipal);
}
