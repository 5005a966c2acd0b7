/*
 * Decides which amount one payment may take and turns an accepted card-like amount into an entry
 * of the sale's card list. ValorInicial gives the amount first shown, ConferirValor leaves the
 * accepted amount in FVRecebido, and RegistrarCartao reads it from there to build the entry
 * through NovoCartaoPagamento. RegistrarCartao checks nothing itself, so it must follow a
 * ConferirValor that returned Aceito. The brands offered are read from the database, their stored
 * ordinals turned into enumeration values on the way.
 */
#include "RecebimentoValor.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QtGlobal>

#include "PersistenciaSql.h"

TfisBandeiraCartao BandeiraDoOrdinal(const QVariant& idzuro)
{
    // The range check treats bcOutros as the highest ordinal; a brand placed after it in the
    // enumeration would be read as bcOutros until this bound moves.
    constexpr int kUltimo = static_cast<int>(TfisBandeiraCartao::bcOutros);
    bool numero = false;
    // toInt returns 0 for text that is not a number, and 0 passes the range check, so numero has
    // to be tested as well. NULL skips the conversion and leaves numero false.
    const int ordinal = idzuro.isNull() ? -1 : idzuro.toInt(&numero);
    if (numero && ordinal >= 0 && ordinal <= kUltimo)
        return static_cast<TfisBandeiraCartao>(ordinal);
    qWarning("CAD_BANDEIRACARTAO: IDZURO \"%s\" fora das bandeiras conhecidas; lida como Outros",
             qPrintable(idzuro.toString()));
    return TfisBandeiraCartao::bcOutros;
}

std::vector<TBandeiraEscolhida> CarregarBandeirasCartao(QSqlDatabase principal)
{
    QSqlQuery query(principal);
    query.setForwardOnly(true);
    persistencia::preparar(query, QStringLiteral("SELECT * FROM CAD_BANDEIRACARTAO"),
                           "CarregarBandeirasCartao");
    persistencia::executar(query, "CarregarBandeirasCartao");
    std::vector<TBandeiraEscolhida> bandeiras;
    while (query.next()) {
        const QSqlRecord r = query.record();
        TBandeiraEscolhida b;
        b.ID = persistencia::inteiro(r.value(QStringLiteral("ID")));
        b.Nome = persistencia::texto(r.value(QStringLiteral("BANDEIRA")));
        // A row with an unknown ordinal stays in the list with its own ID and name; only the
        // enumeration value falls back.
        b.Bandeira = BandeiraDoOrdinal(r.value(QStringLiteral("IDZURO")));
        b.CNPJ = persistencia::texto(r.value(QStringLiteral("CNPJ")));
        bandeiras.push_back(b);
    }
    return bandeiras;
}

TCartaoPagamento NovoCartaoPagamento(const TVendaAberta& venda, const QDateTime& agora,
                                     const TBandeiraEscolhida& bandeira, Money valor, const QString& tipo)
{
    TCartaoPagamento cartao;
    cartao.LimparCampos();
    cartao.IDVenda = venda.Codigo;
    cartao.IDCaixa = venda.Terminal;
    cartao.IDOperador = venda.Operador;
    // The moment is split in two: 14:35 gives Data at 00:00 of that day and Hora 14:35.
    cartao.Data = QDateTime(agora.date(), QTime(0, 0));
    cartao.Hora = agora.time();
    cartao.IDBandeiraCartao = bandeira.ID;
    cartao.BandeiraNome = bandeira.Nome;
    cartao.BandeiraCartao = bandeira.Bandeira;
    cartao.BandeiraCNPJ = bandeira.CNPJ;
    cartao.TipoPagto = QStringLiteral("A VISTA");
    cartao.ValorTransacao = valor;
    cartao.DebitoCredito = tipo;
    cartao.TEF = QStringLiteral("NAO");
    cartao.POS = QStringLiteral("SIM");
    // The comparison is exact and case-sensitive, so any other text, "DINHEIRO" included, gets
    // fpOutro.
    if (tipo == QLatin1String("DEBITO"))
        cartao.FormaPagamento = TfisFormaPagamento::fpCartaoDebito;
    else if (tipo == QLatin1String("CREDITO"))
        cartao.FormaPagamento = TfisFormaPagamento::fpCartaoCredito;
    else
        cartao.FormaPagamento = TfisFormaPagamento::fpOutro;
    return cartao;
}

QString MensagemResultadoValor(TResultadoValor resultado)
{
    switch (resultado) {
    case TResultadoValor::NenhumValor:
        return QStringLiteral("Nenhum valor informado.");
    case TResultadoValor::CartaoAcimaDoDevido:
        return QStringLiteral("Valor do cartão não pode ser maior que o valor a pagar.");
    case TResultadoValor::Aceito:
        break;
    }
    return QString();
}

Money TRecebimentoValor::ValorInicial() const
{
    return FCartao ? FVReceber : Money();
}

TResultadoValor TRecebimentoValor::ConferirValor(Money valor)
{
    // Cleared before the checks so that a refused retry cannot keep the earlier amount: 40,00
    // accepted and then 50,00 refused leaves 0.
    FVRecebido = Money();
    if (!(valor > Money()))
        return TResultadoValor::NenhumValor;
    // Only card-like payments are capped, and the exact amount due passes; with 40,00 due, 50,00
    // in cash is accepted.
    if (FCartao && valor > FVReceber)
        return TResultadoValor::CartaoAcimaDoDevido;
    FVRecebido = valor;
    return TResultadoValor::Aceito;
}

void TRecebimentoValor::RegistrarCartao(const TBandeiraEscolhida& bandeira, const TVendaAberta& venda,
                                        const QDateTime& agora, TCartoesVenda& cartoes)
{
    FIDBandeiraCartao = bandeira.ID;
    FBandeiraNome = bandeira.Nome;
    FBandeiraCartao = bandeira.Bandeira;
    FBandeiraCNPJ = bandeira.CNPJ;
    // The entry carries the amount accepted, not the amount due: 25,00 typed against 40,00 is
    // recorded as 25,00. Each call appends another entry.
    cartoes.push_back(NovoCartaoPagamento(venda, agora, bandeira, FVRecebido, FTipo));
}
