#include "ImpressoraTexto.h"

#include <string>

#include "ZURoPosPrinter.h"
#include "ZURoTagProcessor.h"

namespace
{

// The receipt printer's tag vocabulary, with every tag translated to nothing
// and every block to its content. Built once; read-only afterwards.
TZURoTagProcessor& ProcessadorDaPrevia()
{
    static TZURoTagProcessor processador = [] {
        TZURoTagProcessor p;
        TZURoPosPrinter impressora;
        TZURoTags& tags = impressora.TagProcessor().Tags();
        for (size_t i = 0; i < tags.Count(); ++i)
            p.AddTags({tags[i].Nome()}, {tags[i].Ajuda()}, tags[i].EhBloco());
        p.SetIgnorarTags(true);
        return p;
    }();
    return processador;
}

} // namespace

QString TextoComoImpresso(const QString& texto)
{
    std::string atual = texto.toStdString();
    // A block keeps its content as written: the tags inside it go in the next
    // pass (blocks are never nested deeper than a few levels).
    for (int passo = 0; passo < 8; ++passo) {
        std::string sem = ProcessadorDaPrevia().DecodificarTagsFormatacao(atual);
        if (sem == atual)
            break;
        atual = std::move(sem);
    }
    return QString::fromStdString(atual);
}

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
