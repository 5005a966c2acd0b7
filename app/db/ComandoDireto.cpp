/*
 * Runs SQL through the Firebird client API on the attachment that Qt's driver opened, keeping
 * prepared statements and one transaction per connection name. TTransacaoDireta puts its
 * transaction handle in the connection's entry; a TComando created while that handle is set
 * borrows the entry's prepared statement, otherwise it falls back to a QSqlQuery. On the direct
 * path the values go into the input descriptor's buffers, the engine writes each row into the
 * output descriptor's, and valor or registro turns them into Qt values. The cached statements
 * belong to one attachment, so the entry is emptied when the attachment handle changes and has to
 * be released before the connection closes.
 */
#include "ComandoDireto.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTime>

#include <ibase.h>

#include "PersistenciaSql.h"

namespace persistencia
{

namespace
{

// The driver hands out the attachment as an unsigned handle value; the header
// keeps the transaction handle as one.
static_assert(std::is_same_v<isc_db_handle, unsigned int>);
static_assert(std::is_same_v<isc_tr_handle, unsigned int>);

// Dialect 3, where DATE, TIME and TIMESTAMP are separate types. The same value goes to the
// prepare, describe, execute and fetch calls, which have to agree on it.
constexpr unsigned short kDialeto = SQL_DIALECT_V6;

// The engine's error as the driver reports it: the engine's lines joined by
// " - ", the driver's own text, and the SQL code as the native code.
[[noreturn]] void falharDireto(const ISC_STATUS* status, const char* textoDriver, QSqlError::ErrorType tipo,
                               const char* operacao)
{
    // Works on the status vector as the failed call left it: a caller that makes another API call
    // before reporting must give that call a vector of its own, as confirmar does.
    const ISC_LONG codigo = isc_sqlcode(status);
    QString banco;
    char linha[512];
    const ISC_STATUS* p = status;
    // fb_interpret writes one message per call and moves p past it, returning 0 when none is left;
    // p is a copy so that status itself stays at the start.
    while (fb_interpret(linha, sizeof linha, &p)) {
        if (!banco.isEmpty())
            banco += QLatin1String(" - ");
        banco += QString::fromUtf8(linha);
    }
    falhar(QSqlError(QString::fromLatin1(textoDriver), banco, tipo, QString::number(codigo)), operacao);
}

// A value the driver binds as NULL: a null variant, or a null text, byte
// array, date, time or timestamp held in one.
bool nulo(const QVariant& valor)
{
    if (valor.isNull())
        return true;
    // isNull answers for the variant and not for the object it holds, so a variant holding a null
    // QString gets past the test above and has to be opened by type.
    switch (valor.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(valor.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(valor.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(valor.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(valor.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(valor.constData())->isNull();
    default:
        return false;
    }
}

// Days of ISC_DATE count from 17 November 1858; ISC_TIME in 1/10000 s.
const QDate kBaseData(1858, 11, 17);

// Whole days from the base date: 18 November 1858 gives 1, and earlier dates than the base come
// out negative.
ISC_DATE paraData(const QDate& data)
{
    return static_cast<ISC_DATE>(kBaseData.daysTo(data));
}
// Milliseconds since midnight times 10: noon is 43,200,000 ms and becomes 432,000,000.
ISC_TIME paraHora(const QTime& hora)
{
    return static_cast<ISC_TIME>(QTime(0, 0).msecsTo(hora)) * 10;
}
QDate deData(ISC_DATE data)
{
    return kBaseData.addDays(data);
}
// The inverse of paraHora. QTime holds milliseconds, so the last digit of the engine's value is
// dropped: 432,000,005 gives noon exactly.
QTime deHora(ISC_TIME hora)
{
    return QTime(0, 0).addMSecs(static_cast<int>(hora / 10));
}

// The type of a column's value as the driver gives it.
QMetaType::Type tipoDaColuna(const XSQLVAR& v)
{
    // The lowest bit of sqltype only says whether the column takes NULL, so it is masked off
    // before the type is compared.
    switch (v.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::QString;
    case SQL_SHORT:
    case SQL_LONG:
        // A negative scale marks a NUMERIC or DECIMAL stored as a scaled integer; escalar turns
        // such a value into a double, and this type has to match what valor returns.
        return v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        // Types without a case, such as blobs, end here, and the constructor of TComandoDireto
        // refuses a statement that returns one.
        return QMetaType::UnknownType;
    }
}

// An XSQLDA of n variables with the data buffers of what it describes.
class Descritor
{
  public:
    // Starts with room for n variables but no data buffers. The order is describe, redimensionar
    // and describe again if the room was too small, then alocar.
    explicit Descritor(short n) { redimensionar(n); }

    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(memoria_.data()); }
    const XSQLDA* da() const { return reinterpret_cast<const XSQLDA*>(memoria_.data()); }

    // XSQLDA is a header followed by a variable number of XSQLVAR, so its size depends on n. The
    // storage is made of max_align_t units to be aligned for the structure, rounded up: with
    // 16-byte units, 200 bytes take 13. The contents are zeroed, so an earlier description is lost
    // and must be asked for again.
    void redimensionar(short n)
    {
        memoria_.assign((XSQLDA_LENGTH(n) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {});
        da()->version = SQLDA_VERSION1;
        // sqln is the room available, set here; sqld, filled in by the engine, is the number of
        // variables the statement has. Comparing the two tells whether the room was enough.
        da()->sqln = n;
    }

    // Gives every variable a buffer of its described type and length.
    void alocar()
    {
        const int n = da()->sqld;
        // Offsets are worked out first and pointers taken only after dados_ has its final size,
        // since resizing the vector would move the bytes the pointers lead to.
        std::size_t total = 0;
        std::vector<std::size_t> posicoes(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const XSQLVAR& v = da()->sqlvar[i];
            std::size_t tamanho = static_cast<std::size_t>(v.sqllen);
            // A VARCHAR buffer begins with a two-byte length that sqllen does not count.
            if ((v.sqltype & ~1) == SQL_VARYING)
                tamanho += sizeof(short);
            posicoes[static_cast<std::size_t>(i)] = total;
            // Rounds each buffer up to a multiple of 8, so that the next one starts at such an
            // offset: a VARCHAR of 10 bytes needs 12 and takes 16.
            total += (tamanho + 7) & ~std::size_t(7);
        }
        // The extra 8 bytes keep the buffer from being empty when the statement has no variables.
        dados_.assign(total + 8, 0);
        indicadores_.assign(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = da()->sqlvar[i];
            v.sqldata = dados_.data() + posicoes[static_cast<std::size_t>(i)];
            v.sqlind = &indicadores_[static_cast<std::size_t>(i)];
        }
    }

  private:
    std::vector<std::max_align_t> memoria_;
    std::vector<char> dados_;
    std::vector<short> indicadores_;
};

} // namespace

// One statement prepared on an attachment, with its parameter and column
// descriptions and buffers. The kept ones live in their connection's cache.
class TComandoDireto
{
  public:
    // Allocates, prepares and describes the statement, leaving both descriptors with buffers ready
    // for any number of executions. The transaction has to be open already, since preparing takes
    // place within it.
    TComandoDireto(isc_db_handle* anexo, isc_tr_handle* transacao, const QString& sql, const char* operacao)
        : entrada_(1), saida_(1)
    {
        ISC_STATUS_ARRAY status;
        if (isc_dsql_allocate_statement(status, anexo, &comando_))
            falharDireto(status, "Could not allocate statement", QSqlError::StatementError, operacao);
        const QByteArray texto = sql.toUtf8();
        // Length 0 tells the client to read the text up to its terminating zero. The prepare call
        // also describes the columns into saida_, which has room for just one at this point.
        if (isc_dsql_prepare(status, transacao, &comando_, 0, texto.constData(), kDialeto, saida_.da()))
            falharDireto(status, "Could not prepare statement", QSqlError::StatementError, operacao);
        // With five columns, sqld is 5 and sqln 1: only the count is usable, so the descriptor
        // grows and the columns are described a second time.
        if (saida_.da()->sqld > saida_.da()->sqln) {
            saida_.redimensionar(saida_.da()->sqld);
            if (isc_dsql_describe(status, &comando_, kDialeto, saida_.da()))
                falharDireto(status, "Could not describe statement", QSqlError::StatementError, operacao);
        }
        saida_.alocar();
        // Parameters are not described by the prepare call and need this one; the same
        // grow-and-repeat step follows when there is more than one.
        if (isc_dsql_describe_bind(status, &comando_, kDialeto, entrada_.da()))
            falharDireto(status, "Could not describe input statement", QSqlError::StatementError, operacao);
        if (entrada_.da()->sqld > entrada_.da()->sqln) {
            entrada_.redimensionar(entrada_.da()->sqld);
            if (isc_dsql_describe_bind(status, &comando_, kDialeto, entrada_.da()))
                falharDireto(status, "Could not describe input statement", QSqlError::StatementError,
                             operacao);
        }
        entrada_.alocar();

        // Asks for the kind of statement, which executar needs in order to choose how to run it.
        const char pedido[] = {isc_info_sql_stmt_type};
        char resposta[16] = {};
        if (isc_dsql_sql_info(status, &comando_, sizeof pedido, pedido, sizeof resposta, resposta))
            falharDireto(status, "Could not get query info", QSqlError::StatementError, operacao);
        if (resposta[0] == isc_info_sql_stmt_type) {
            // The reply is the item code, a two-byte length with the low byte first, then the
            // value in that many bytes. Bytes 04 00 followed by 01 00 00 00 read as length 4 and
            // type 1, a SELECT.
            const short tamanho = static_cast<short>(isc_vax_integer(resposta + 1, 2));
            tipo_ = isc_vax_integer(resposta + 3, tamanho);
        }

        // Names and types of the columns are fixed once prepared, so the empty record is built a
        // single time and registro copies it for each row. An unsupported column type is refused
        // here, before anything runs.
        for (int i = 0; i < saida_.da()->sqld; ++i) {
            const XSQLVAR& v = saida_.da()->sqlvar[i];
            if (tipoDaColuna(v) == QMetaType::UnknownType)
                throw EBancoDados(std::string("Erro no banco de dados (") + operacao +
                                  "): tipo de coluna não suportado");
            modelo_.append(
                QSqlField(QString::fromUtf8(v.aliasname, v.aliasname_length), QMetaType(tipoDaColuna(v))));
        }
    }

    ~TComandoDireto() { liberar(); }
    TComandoDireto(const TComandoDireto&) = delete;
    TComandoDireto& operator=(const TComandoDireto&) = delete;

    // Frees the statement (nothing when the attachment is gone already).
    void liberar() noexcept
    {
        // DSQL_drop discards the prepared statement itself, unlike the DSQL_close of fechar.
        // Zeroing the handle makes a second call, such as the destructor's, do nothing.
        if (comando_) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &comando_, DSQL_drop);
            comando_ = 0;
        }
    }

    // Forgets a statement whose attachment is gone: its handle may no
    // longer be ours to free.
    void esquecer() noexcept
    {
        // With the handle at zero the destructor's liberar skips the engine call, and with cursor_
        // false so does fechar.
        comando_ = 0;
        cursor_ = false;
    }

    // Set by the TComando that holds the statement and cleared when it is destroyed. The statement
    // has a single cursor and one set of buffers, so two holders would overwrite each other's
    // rows.
    bool emUso = false;

    void executar(isc_tr_handle* transacao, const QVariant* valores, std::size_t n, const char* operacao)
    {
        // A cursor left open by the previous run has to be closed before the statement can be
        // executed again.
        fechar();
        vincular(valores, n, operacao);
        ISC_STATUS_ARRAY status;
        linhaPendente_ = false;
        // A SELECT opens a cursor and its rows are fetched one by one in proxima; the other
        // branches finish within the call.
        if (tipo_ == isc_info_sql_stmt_select || tipo_ == isc_info_sql_stmt_select_for_upd) {
            if (isc_dsql_execute(status, transacao, &comando_, kDialeto, entrada_.da()))
                falharDireto(status, "Unable to execute query", QSqlError::StatementError, operacao);
            cursor_ = true;
        } else if (saida_.da()->sqld > 0) {
            // INSERT ... RETURNING, EXECUTE PROCEDURE: one row, at once.
            if (isc_dsql_execute2(status, transacao, &comando_, kDialeto, entrada_.da(), saida_.da()))
                falharDireto(status, "Unable to execute query", QSqlError::StatementError, operacao);
            // The row is already in the output buffers, so proxima has to report it once without
            // fetching.
            linhaPendente_ = true;
        } else if (isc_dsql_execute(status, transacao, &comando_, kDialeto, entrada_.da())) {
            falharDireto(status, "Unable to execute query", QSqlError::StatementError, operacao);
        }
    }

    // Gives true for each row and false from the end on. A statement that returns nothing has
    // neither a pending row nor a cursor, and gives false at the first call.
    bool proxima(const char* operacao)
    {
        if (linhaPendente_) {
            linhaPendente_ = false;
            return true;
        }
        if (!cursor_)
            return false;
        ISC_STATUS_ARRAY status;
        const ISC_STATUS r = isc_dsql_fetch(status, &comando_, kDialeto, saida_.da());
        // 100 is the engine's code for no more rows. Closing the cursor here makes later calls
        // return false instead of fetching past the end.
        if (r == 100) {
            fechar();
            return false;
        }
        if (r != 0)
            falharDireto(status, "Could not fetch next item", QSqlError::StatementError, operacao);
        return true;
    }

    // Closes an open result (never throws: a cursor the end of its
    // transaction closed already only reports so).
    void fechar() noexcept
    {
        // DSQL_close ends the result but keeps the statement prepared, which is what lets it be
        // executed again. The status is ignored.
        if (cursor_) {
            ISC_STATUS_ARRAY status;
            isc_dsql_free_statement(status, &comando_, DSQL_close);
            cursor_ = false;
        }
    }

    // Reads straight from the output buffers, so the answer is for the row last fetched and the
    // next proxima replaces it. A position outside the columns gives an invalid variant.
    QVariant valor(int coluna) const
    {
        if (coluna < 0 || coluna >= saida_.da()->sqld)
            return QVariant();
        const XSQLVAR& v = saida_.da()->sqlvar[coluna];
        // The indicator counts only when the column takes NULL; the result is a null variant that
        // still carries the column's type.
        if ((v.sqltype & 1) && *v.sqlind == -1)
            return QVariant(QMetaType(tipoDaColuna(v)));
        const char* d = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_VARYING: {
            short tamanho;
            std::memcpy(&tamanho, d, sizeof tamanho);
            return QString::fromUtf8(d + sizeof(short), tamanho);
        }
        case SQL_TEXT:
            // A CHAR comes at its full declared length, so the blanks that pad it are part of the
            // text returned.
            return QString::fromUtf8(d, v.sqllen);
        case SQL_SHORT: {
            short x;
            std::memcpy(&x, d, sizeof x);
            return escalar(x, v.sqlscale, QVariant(int(x)));
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, d, sizeof x);
            return escalar(x, v.sqlscale, QVariant(int(x)));
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, d, sizeof x);
            return escalar(x, v.sqlscale, QVariant(qlonglong(x)));
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, d, sizeof x);
            return double(x);
        }
        case SQL_DOUBLE: {
            double x;
            std::memcpy(&x, d, sizeof x);
            return x;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE x;
            std::memcpy(&x, d, sizeof x);
            return deData(x);
        }
        case SQL_TYPE_TIME: {
            ISC_TIME x;
            std::memcpy(&x, d, sizeof x);
            return deHora(x);
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP x;
            std::memcpy(&x, d, sizeof x);
            return QDateTime(deData(x.timestamp_date), deHora(x.timestamp_time));
        }
        case SQL_BOOLEAN:
            return *reinterpret_cast<const unsigned char*>(d) != 0;
        default:
            return QVariant();
        }
    }

    QSqlRecord registro() const
    {
        QSqlRecord r = modelo_;
        for (int i = 0; i < saida_.da()->sqld; ++i)
            r.setValue(i, valor(i));
        return r;
    }

  private:
    // Undoes the scale of a NUMERIC: 1999 with scale -2 is 1999 / 100 = 19.99. Without a scale the
    // integer passed by the caller goes back unchanged, keeping its int or qlonglong type.
    static QVariant escalar(long long x, short escala, QVariant inteiro)
    {
        if (escala < 0)
            return double(x) / std::pow(10.0, -escala);
        return inteiro;
    }

    // The values converted to the parameters' described types as the driver
    // converts them (a NULL only where the parameter takes one).
    void vincular(const QVariant* valores, std::size_t n, const char* operacao)
    {
        XSQLDA* da = entrada_.da();
        // Checked before any buffer is written, since the loop below indexes valores by the
        // parameter count.
        if (n != static_cast<std::size_t>(da->sqld))
            throw EBancoDados(std::string("Erro no banco de dados (") + operacao +
                              "): número de valores diferente do número de parâmetros");
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            const QVariant& valor = valores[i];
            // For a parameter that does not take NULL, a null value goes on to the conversion
            // below and becomes that type's default, such as empty text or 0.
            if (v.sqltype & 1) {
                if (nulo(valor)) {
                    *v.sqlind = -1;
                    continue;
                }
                *v.sqlind = 0;
            }
            char* d = v.sqldata;
            switch (v.sqltype & ~1) {
            case SQL_VARYING: {
                const QByteArray texto = valor.toString().toUtf8();
                // sqllen is in bytes, so the limit applies to the UTF-8 form: 12 bytes for a
                // 10-byte parameter are stored as 10. Without it the copy would run past the
                // buffer.
                const short tamanho = static_cast<short>(std::min<qsizetype>(texto.size(), v.sqllen));
                std::memcpy(d, &tamanho, sizeof tamanho);
                std::memcpy(d + sizeof(short), texto.constData(), static_cast<std::size_t>(tamanho));
                break;
            }
            case SQL_TEXT: {
                // Pads with blanks or cuts to exactly sqllen bytes, the amount the copy below
                // reads: two letters for a 5-byte CHAR get three blanks.
                const QByteArray texto = valor.toString().toUtf8().leftJustified(v.sqllen, ' ', true);
                std::memcpy(d, texto.constData(), static_cast<std::size_t>(v.sqllen));
                break;
            }
            case SQL_SHORT: {
                const short x = static_cast<short>(valor.toInt());
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_LONG: {
                // A scaled parameter takes the value times a power of ten, rounded to the nearest
                // integer: with scale -2, 19.99 becomes 1999 even if the product falls just below
                // it, where plain truncation would give 1998. A negative half goes up, so -2.5
                // becomes -2.
                const ISC_LONG x = v.sqlscale < 0 ? static_cast<ISC_LONG>(std::floor(
                                                        0.5 + valor.toDouble() * std::pow(10.0, -v.sqlscale)))
                                                  : static_cast<ISC_LONG>(valor.toInt());
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_INT64: {
                const ISC_INT64 x =
                    v.sqlscale < 0 ? static_cast<ISC_INT64>(
                                         std::floor(0.5 + valor.toDouble() * std::pow(10.0, -v.sqlscale)))
                                   : static_cast<ISC_INT64>(valor.toLongLong());
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_FLOAT: {
                const float x = static_cast<float>(valor.toDouble());
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_DOUBLE: {
                const double x = valor.toDouble();
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE x = paraData(valor.toDate());
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME x = paraHora(valor.toTime());
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime quando = valor.toDateTime();
                ISC_TIMESTAMP x;
                x.timestamp_date = paraData(quando.date());
                x.timestamp_time = paraHora(quando.time());
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_BOOLEAN:
                *reinterpret_cast<unsigned char*>(d) = valor.toBool() ? 1 : 0;
                break;
            default:
                throw EBancoDados(std::string("Erro no banco de dados (") + operacao +
                                  "): tipo de parâmetro não suportado");
            }
        }
    }

    isc_stmt_handle comando_ = 0;
    Descritor entrada_;
    Descritor saida_;
    int tipo_ = 0;
    bool cursor_ = false;
    bool linhaPendente_ = false;
    QSqlRecord modelo_;
};

namespace
{

// What is kept per connection (by its name): the attachment the statements
// were prepared on, the statements by SQL text, and the open direct
// transaction.
struct Conexao {
    // The handle the statements were prepared on; conexaoDe compares it with the driver's current
    // one.
    isc_db_handle anexo = 0;
    // 0 while no direct transaction is open, which is how comTransacao tells.
    isc_tr_handle transacao = 0;
    std::map<QString, std::unique_ptr<TComandoDireto>> comandos;
};

// Entries of a std::map stay in place while others are added, and TComando counts on that: it
// keeps the address of its entry's transacao.
std::map<QString, Conexao>& conexoes()
{
    static std::map<QString, Conexao> todas;
    return todas;
}

void esquecerComandos(Conexao& c)
{
    // The handles are forgotten before the map is cleared, or the destructors would ask the engine
    // to free statements of an attachment that no longer exists.
    for (auto& [sql, comando] : c.comandos)
        comando->esquecer();
    c.comandos.clear();
}

// The connection's entry, its statements dropped when the attachment changed
// (closed and opened again elsewhere). Opens the connection when closed.
Conexao& conexaoDe(QSqlDatabase db)
{
    // Comes first, because the driver has an attachment handle to give only once the connection is
    // open.
    db = aberta(db);
    const isc_db_handle anexo = db.driver()->handle().value<unsigned int>();
    // A name seen for the first time gets an entry with attachment 0, which differs from the real
    // handle and so takes the same path as a changed attachment.
    Conexao& c = conexoes()[db.connectionName()];
    if (c.anexo != anexo) {
        esquecerComandos(c); // the old attachment freed them with it
        c.transacao = 0;
        c.anexo = anexo;
    }
    return c;
}

// Looks the name up without creating an entry or opening the connection; null means that
// statements have to go through Qt.
Conexao* comTransacao(const QSqlDatabase& db)
{
    auto c = conexoes().find(db.connectionName());
    if (c == conexoes().end() || c->second.transacao == 0)
        return nullptr;
    return &c->second;
}

// The key is the exact SQL text, so two spellings of one query are prepared separately. Needs an
// open transaction in c, as the constructor prepares with it.
TComandoDireto& comandoGuardado(Conexao& c, const QString& sql, const char* operacao)
{
    auto guardado = c.comandos.find(sql);
    if (guardado == c.comandos.end()) {
        // Built before it enters the map: when preparing throws, nothing is kept and the next call
        // tries again.
        auto novo = std::make_unique<TComandoDireto>(&c.anexo, &c.transacao, sql, operacao);
        guardado = c.comandos.emplace(sql, std::move(novo)).first;
    }
    return *guardado->second;
}

} // namespace

// --- TTransacaoDireta ---------------------------------------------------------

TTransacaoDireta::TTransacaoDireta(QSqlDatabase db) : conexao_(db.connectionName())
{
    Conexao& c = conexaoDe(db);
    // Joining leaves propria_ false, which turns both confirmar and the destructor of this object
    // into no-ops.
    if (c.transacao)
        return;
    ISC_STATUS_ARRAY status;
    // One attachment, with an empty parameter block that asks for the engine's default
    // transaction.
    if (isc_start_transaction(status, &c.transacao, 1, &c.anexo, 0, nullptr)) {
        c.transacao = 0;
        falharDireto(status, "Could not start transaction", QSqlError::TransactionError, "transação");
    }
    propria_ = true;
}

TTransacaoDireta::~TTransacaoDireta()
{
    if (!propria_)
        return;
    // Searched again by name rather than kept as a pointer, since liberarComandosDiretos may have
    // rolled back and erased the entry in the meantime.
    auto c = conexoes().find(conexao_);
    if (c == conexoes().end() || !c->second.transacao)
        return;
    // The end of the transaction ends its cursors too, so they are closed first and each cursor_
    // flag stays in step with the engine.
    for (auto& [sql, comando] : c->second.comandos)
        comando->fechar();
    ISC_STATUS_ARRAY status;
    if (isc_rollback_transaction(status, &c->second.transacao))
        c->second.transacao = 0; // the attachment is gone: so is the transaction
}

void TTransacaoDireta::confirmar(const char* operacao)
{
    if (!propria_)
        return;
    // Cleared before anything can throw, so the destructor does not try to end the same
    // transaction again after a failed commit.
    propria_ = false;
    auto c = conexoes().find(conexao_);
    if (c == conexoes().end() || !c->second.transacao)
        throw EBancoDados(std::string("Erro no banco de dados (") + operacao + "): transação encerrada");
    for (auto& [sql, comando] : c->second.comandos)
        comando->fechar();
    ISC_STATUS_ARRAY status;
    if (isc_commit_transaction(status, &c->second.transacao)) {
        // A second status vector, so that the rollback does not overwrite the commit's error,
        // which is the one reported below.
        ISC_STATUS_ARRAY outro;
        isc_rollback_transaction(outro, &c->second.transacao);
        c->second.transacao = 0;
        falharDireto(status, "Unable to commit transaction", QSqlError::TransactionError, operacao);
    }
}

// --- TComando -------------------------------------------------------------------

TComando::TComando(QSqlDatabase db, const QString& sql, const char* operacao) : operacao_(operacao)
{
    // The path is chosen once, here: a TComando created outside a direct transaction stays on Qt
    // even if one is opened later.
    if (Conexao* c = comTransacao(db)) {
        TComandoDireto& guardado = comandoGuardado(*c, sql, operacao);
        if (!guardado.emUso) {
            direto_ = &guardado;
        } else {
            // The kept statement belongs to another live TComando with the same SQL, as in nested
            // loops, so this one prepares a private copy that is dropped with it.
            avulso_ = std::make_unique<TComandoDireto>(&c->anexo, &c->transacao, sql, operacao);
            direto_ = avulso_.get();
        }
        direto_->emUso = true;
        transacao_ = &c->transacao;
        return;
    }
    query_ = std::make_unique<QSqlQuery>(aberta(db));
    // Rows are read in one direction through proxima, so Qt need not store those already passed.
    query_->setForwardOnly(true);
    preparar(*query_, sql, operacao);
}

TComando::~TComando()
{
    if (direto_) {
        // Closes the result but leaves a kept statement prepared for the next TComando; a private
        // copy is freed afterwards, when avulso_ is destroyed.
        direto_->fechar();
        direto_->emUso = false;
    }
}

void TComando::executar(std::initializer_list<QVariant> valores)
{
    executar(std::vector<QVariant>(valores));
}

void TComando::executar(const std::vector<QVariant>& valores)
{
    if (direto_) {
        direto_->executar(transacao_, valores.data(), valores.size(), operacao_);
        return;
    }
    for (std::size_t i = 0; i < valores.size(); ++i)
        query_->bindValue(static_cast<int>(i), valores[i]);
    // Qualified because the member executar hides the namespace's function of that name.
    persistencia::executar(*query_, operacao_);
}

bool TComando::proxima()
{
    if (direto_)
        return direto_->proxima(operacao_);
    return query_->next();
}

QVariant TComando::valor(int coluna) const
{
    return direto_ ? direto_->valor(coluna) : query_->value(coluna);
}

QSqlRecord TComando::registro() const
{
    return direto_ ? direto_->registro() : query_->record();
}

// --- the statements kept --------------------------------------------------------

void prepararComandosDiretos(QSqlDatabase db, std::initializer_list<const char*> sqls, const char* operacao)
{
    // Preparing needs a transaction, and this also opens the connection and creates its entry, so
    // comTransacao below finds one. If a statement fails to prepare, the destructor rolls back and
    // those prepared before it remain cached.
    TTransacaoDireta transacao(db);
    Conexao* c = comTransacao(db);
    for (const char* sql : sqls)
        comandoGuardado(*c, QString::fromUtf8(sql), operacao);
    transacao.confirmar(operacao);
}

// Any direct transaction still open is rolled back, losing its uncommitted work. No TComando using
// the direct path may outlive this call, since its pointers lead into the entry erased here.
void liberarComandosDiretos(const QSqlDatabase& db)
{
    auto c = conexoes().find(db.connectionName());
    if (c == conexoes().end())
        return;
    // The engine is called only while the connection still has the attachment the statements came
    // from; otherwise the old handles are merely forgotten.
    if (db.isOpen() && db.driver()->handle().value<unsigned int>() == c->second.anexo) {
        if (c->second.transacao) {
            ISC_STATUS_ARRAY status;
            isc_rollback_transaction(status, &c->second.transacao);
        }
        for (auto& [sql, comando] : c->second.comandos)
            comando->liberar();
    }
    esquecerComandos(c->second);
    conexoes().erase(c);
}

// Counts cached statements alone; private copies held by a TComando are not in the map.
std::size_t comandosDiretosPreparados(const QSqlDatabase& db)
{
    auto c = conexoes().find(db.connectionName());
    return c == conexoes().end() ? 0 : c->second.comandos.size();
}

bool transacaoDiretaAberta(const QSqlDatabase& db)
{
    return comTransacao(db) != nullptr;
}

} // namespace persistencia
