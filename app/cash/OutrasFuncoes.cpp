/*
 * Turns the user's answer into the day to summarise, then fetches that day's lines from the fiscal
 * services and prints them; without those services it does nothing.
 */
#include "OutrasFuncoes.h"

#include <QRegularExpression>
#include <QStringList>

#include "ContextoPrincipal.h"
#include "MovimentacaoCaixa.h"
#include "ServicosFiscais.h"

std::optional<QDate> DataResumoFinanceiro(bool confirmado, const QString& resposta, const QDate& hoje)
{
    if (!confirmado)
        return std::nullopt;
    const QString texto = resposta.trimmed();
    if (texto.isEmpty())
        return QDate(1899, 12, 30);
    static const QRegularExpression formato(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QRegularExpressionMatch partes = formato.match(texto);
    if (partes.hasMatch()) {
        // QDate takes year, month, day, the reverse of the typed order. A date such as 31/02/2024
        // fits the pattern but is not valid, so it falls through to today.
        const QDate dia(partes.captured(3).toInt(), partes.captured(2).toInt(), partes.captured(1).toInt());
        if (dia.isValid())
            return dia;
    }
    return hoje;
}

void ResumoFinanceiro(TCaixaPDV& caixa, const QDate& dia)
{
    IServicosFiscais* fiscais = caixa.Contexto().ServicosFiscais.get();
    if (!fiscais)
        return;
    const QStringList linhas = fiscais->RelatorioGerencial(QStringLiteral("RESUMO"), dia);
    caixa.ImprimirComCabecalho(QString::fromUtf8(TituloResumoFinanceiro),
                               linhas.join(QStringLiteral("\r\n")));
}
