#include "PersistenciaSql.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "AppGetConnect.h"
#include "Conexoes.h"
#include "ZURoNumbers.h"

namespace persistencia
{

namespace
{

// Firebird's code for "update conflicts with concurrent update" (lock conflict).
constexpr const char* kCodigoConflito = "-913";

std::int64_t cru(Money valor)
{
    return valor.units();
}

Money deCru(std::int64_t valor)
{
    return Money::FromUnits(valor);
}

bool conflito(const QSqlError& erro)
{
    if (erro.nativeErrorCode() == QLatin1String(kCodigoConflito))
        return true;
    // -901 is shared by many errors; only the lock ones are worth a retry.
    const QString texto = erro.databaseText();
    return texto.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
           texto.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive) ||
           texto.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

} // namespace

void falhar(const QSqlError& erro, const char* operacao)
{
    const std::string mensagem =
        std::string("Erro no banco de dados (") + operacao + "): " + erro.text().toStdString();
    if (conflito(erro))
        throw EConflitoBanco(mensagem);
    throw EBancoDados(mensagem);
}

void falhar(const QSqlQuery& query, const char* operacao)
{
    falhar(query.lastError(), operacao);
}

QSqlDatabase aberta(QSqlDatabase db)
{
    TConexoes::Abrir(db);
    return db;
}

Relogio relogioDoSistema()
{
    return [] { return QDateTime::currentDateTime(); };
}

void preparar(QSqlQuery& query, const QString& sql, const char* operacao)
{
    if (!query.prepare(sql)) {
        falhar(query.lastError(), operacao);
    }
}

void executar(QSqlQuery& query, const char* operacao)
{
    if (!query.exec()) {
        falhar(query.lastError(), operacao);
    }
}

TransacaoLocal::TransacaoLocal(QSqlDatabase db) : db_(std::move(db))
{
    // Connections are closed after every sale and reopened on demand: opened
    // only by the first statement, the connection would have no transaction
    // of ours and each statement would commit on its own.
    TConexoes::Abrir(db_);
    // QIBASE refuses a second transaction on a connection that has one open:
    // then the caller's transaction holds our statements.
    propria_ = db_.transaction();
}

TransacaoLocal::~TransacaoLocal()
{
    if (propria_) {
        db_.rollback();
    }
}

void TransacaoLocal::confirmar(const char* operacao)
{
    if (!propria_) {
        return;
    }
    propria_ = false;
    if (!db_.commit()) {
        const QSqlError erro = db_.lastError();
        db_.rollback();
        falhar(erro, operacao);
    }
}

bool conflitoDeAtualizacao(const QSqlQuery& query)
{
    return conflito(query.lastError());
}

void repetirEmConflito(const char* operacao, const std::function<void()>& acao,
                       std::chrono::milliseconds limite)
{
    using Relogio = std::chrono::steady_clock;
    const Relogio::time_point fim = Relogio::now() + limite;
    thread_local std::minstd_rand sorteio{std::random_device{}()};
    int teto = 1;
    for (;;) {
        try {
            acao();
            return;
        } catch (const EConflitoBanco&) {
            if (Relogio::now() >= fim)
                throw EBancoDados(std::string("O banco de dados continua ocupado por outro terminal (") +
                                  operacao + "). Tente novamente.");
        }
        std::uniform_int_distribution<int> pausa(1, teto);
        std::this_thread::sleep_for(std::chrono::milliseconds(pausa(sorteio)));
        teto = std::min(teto * 2, 50);
    }
}

Money dinheiro(const QVariant& valor)
{
    if (valor.isNull()) {
        return deCru(0);
    }
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > 9.0e14) {
        return deCru(0);
    }
    return Money::FromDouble(d);
}

double paraBanco(Money valor)
{
    return valor.ToDouble();
}

int inteiro(const QVariant& valor)
{
    return valor.isNull() ? 0 : valor.toInt();
}

QString texto(const QVariant& valor)
{
    return valor.isNull() ? QString("") : valor.toString();
}

QVariant textoOuNulo(const QString& texto, int largura)
{
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto.left(largura));
}

Money percentualArredondado(Money base, Money percentual)
{
    // base x percentual carries 8 decimals; / 100 makes 10, all exact. The
    // double handed to RoundNBR5891 then reads back as that decimal.
    const __int128 produto = static_cast<__int128>(cru(base)) * cru(percentual);
    const long double exato = static_cast<long double>(produto) / 1e10L;
    const double d = RoundNBR5891(static_cast<double>(exato), 2);
    return deCru(static_cast<std::int64_t>(std::llround(d * 100.0)) * 100);
}

} // namespace persistencia
