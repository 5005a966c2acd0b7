#include "Sequencias.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "PersistenciaSql.h"
#include "ZURoException.h"

using namespace persistencia;

namespace
{
// A draw that meets a concurrent draw waits for it and then retries; far more
// tries than two terminals can ever need.
constexpr int kTentativas = 100;
} // namespace

TSequencias::TSequencias(QSqlDatabase terminal) : terminal_(std::move(terminal)) {}

int TSequencias::ProximaSequenciaNFCe() const
{
    return proxima("NFCE_SEQUENCIA", "ProximaSequenciaNFCe");
}

int TSequencias::ProximaSequenciaSAT() const
{
    return proxima("SAT_SEQUENCIA", "ProximaSequenciaSAT");
}

int TSequencias::SequenciaAtualNFCe() const
{
    QSqlQuery q(aberta(terminal_));
    preparar(q, "SELECT NFCE_SEQUENCIA FROM CONFIGURACAO", "SequenciaAtualNFCe");
    executar(q, "SequenciaAtualNFCe");
    return q.next() ? inteiro(q.value(0)) : 0;
}

int TSequencias::proxima(const char* coluna, const char* operacao) const
{
    const QString sql =
        QString("UPDATE CONFIGURACAO SET %1 = COALESCE(%1, 0) + 1 RETURNING %1").arg(QLatin1String(coluna));
    for (int tentativa = 1;; ++tentativa) {
        TransacaoLocal transacao(terminal_);
        QSqlQuery q(aberta(terminal_));
        preparar(q, sql, operacao);
        if (q.exec()) {
            if (!q.next()) {
                throw EZURoException(std::string("Configuração do terminal não encontrada (") + operacao +
                                     ").");
            }
            const int numero = inteiro(q.value(0));
            q.finish();
            transacao.confirmar(operacao);
            return numero;
        }
        // Inside a caller's transaction a conflict cannot be retried: its
        // snapshot would conflict again.
        if (!conflitoDeAtualizacao(q) || !transacao.propria() || tentativa >= kTentativas) {
            falhar(q, operacao);
        }
    }
}
