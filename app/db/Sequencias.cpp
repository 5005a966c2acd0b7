#include "Sequencias.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "PersistenciaSql.h"
#include "ZURoException.h"

using namespace persistencia;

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
    int numero = 0;
    bool propria = true;
    auto sortear = [&] {
        TransacaoLocal transacao(terminal_);
        propria = transacao.propria();
        QSqlQuery q(aberta(terminal_));
        preparar(q, sql, operacao);
        executar(q, operacao);
        if (!q.next())
            throw EZURoException(std::string("Configuração do terminal não encontrada (") + operacao + ").");
        numero = inteiro(q.value(0));
        q.finish();
        transacao.confirmar(operacao);
    };
    try {
        sortear();
        return numero;
    } catch (const EConflitoBanco&) {
        // Inside a caller's transaction a conflict cannot be retried here: its
        // snapshot would conflict again. The caller starts its work over.
        if (!propria)
            throw;
    }
    repetirEmConflito(operacao, sortear);
    return numero;
}
