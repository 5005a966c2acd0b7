#include "ImpressoraTexto.h"

#include "ZURoTagProcessor.h"

QString SemTagsImpressora(const QString& dado)
{
    return QString::fromStdString(EscaparTags(dado.toStdString()));
}

void ImprimirTextoPos(IZURoPosPrinterTexto& impressora, const QString& aPorta, TZURoPosPrinterModelo aModelo,
                      const QString& texto)
{
    impressora.SetPorta(aPorta);
    impressora.SetModelo(aModelo);
    try {
        impressora.Ativar();
        QStringList& buffer = impressora.Buffer();
        buffer.clear();
        buffer << QStringLiteral("</zera><c>") + texto + QStringLiteral("</c>");
        buffer << QStringLiteral("</corte_total></zera>");
        impressora.Imprimir(QString(), false, true, true, 1);
    } catch (...) {
        impressora.Desativar();
        throw;
    }
    impressora.Desativar();
}
