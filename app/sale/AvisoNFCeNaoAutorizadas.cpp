/*
 * Builds the warning about a terminal's NFC-e that the SEFAZ has not authorised yet. Two sources
 * feed one list of lines: the sale on screen, when it is not concluded, and the terminal's unsent
 * contingency documents. The advice on the open sale is gathered apart, so that it follows the
 * whole list and comes before the fixed instructions.
 */
#include "AvisoNFCeNaoAutorizadas.h"

#include <vector>

#include <QStringList>

#include "SituacaoFiscal.h"

namespace
{

// The open sale's document as it stands; empty for one the check does not speak of.
QString EstadoDaVendaAberta(const TSituacaoFiscal& s)
{
    switch (s.Estado()) {
    case TEstadoFiscalVenda::Numerado:
        return QStringLiteral("numerada, ainda não enviada à SEFAZ");
    case TEstadoFiscalVenda::Assinado:
        return QStringLiteral("enviada à SEFAZ, sem resposta");
    // Both texts go into one arg call, so a percent sign in the answer's words cannot be taken for
    // the second marker.
    case TEstadoFiscalVenda::Rejeitado:
        // Sent and answered: what the answer was, and whether it was a refusal.
        return QStringLiteral("%1 (%2)").arg(RespostaSefazEmPalavras(s), s.Situacao());
    case TEstadoFiscalVenda::Contingencia:
        return QStringLiteral("emitida em contingência, ainda não enviada à SEFAZ");
    // The caller takes the empty text as a sign to leave out both the line and the advice on the
    // open sale.
    default:
        return {};
    }
}

} // namespace

// The result is never empty, even when no document is found, so it cannot serve as a test of
// whether a warning is due.
QString AvisoNFCeNaoAutorizadas(QSqlDatabase principal, int terminal, int codigoVenda)
{
    QStringList linhas;
    QString aberta;
    if (codigoVenda > 0) {
        const TSituacaoFiscal s = TSituacaoFiscal::Ler(principal, codigoVenda);
        // A concluded sale is left to the terminal's list below; naming it here too could show one
        // document twice.
        if (!s.VendaConcluida()) {
            const QString estado = EstadoDaVendaAberta(s);
            if (!estado.isEmpty()) {
                // The state is filled in last because it may hold the authority's own words: an
                // earlier place would let a later arg replace a marker inside them.
                linhas << QStringLiteral("- NFC-e %1 da venda em andamento (venda %2): %3")
                              .arg(s.Numero())
                              .arg(s.Codigo())
                              .arg(estado);
                aberta =
                    QStringLiteral("\n\nA venda em andamento continua aberta: F3 a restaura e F5 a finaliza");
                // A document that may have reached the authority is asked for before it goes again.
                if (s.Estado() == TEstadoFiscalVenda::Assinado || s.Estado() == TEstadoFiscalVenda::Rejeitado)
                    aberta += QStringLiteral(", consultando a SEFAZ antes de qualquer novo envio");
                // The full stop is added here because the clause about asking the SEFAZ is
                // optional.
                aberta += QLatin1Char('.');
            }
        }
    }
    for (const TContingenciaNaoEnviada& d : ContingenciasNaoEnviadas(principal, terminal))
        linhas << QStringLiteral("- NFC-e %1 de %2 (venda %3): emitida em contingência, ainda não enviada à "
                                 "SEFAZ")
                      .arg(d.Situacao.Numero())
                      .arg(d.Emissao.toString(QStringLiteral("dd/MM/yyyy")))
                      .arg(d.Situacao.Codigo());

    // The heading ends in a colon only when lines follow it.
    QString texto = linhas.isEmpty()
                        ? QStringLiteral("Há NFC-e deste terminal ainda não autorizadas pela SEFAZ.")
                        : QStringLiteral("Há NFC-e deste terminal ainda não autorizadas pela SEFAZ:\n") +
                              linhas.join(QLatin1Char('\n'));
    texto += aberta;
    texto +=
        QStringLiteral("\n\nReenvie-as em \"Notas Emitidas\" (F10, F7), \"Reenviar NF\", para que não haja "
                       "quebra na sequência numérica da NFC-e. Uma que não possa ser autorizada tem o "
                       "seu número inutilizado nessa janela, em \"Inutilizar NFC-e\": a não "
                       "inutilização do número pode acarretar problemas no Fisco.");
    return texto;
}
