/*
 * Trims the consumer's document and sorts it into none, valid or refused with a message and title,
 * its length choosing between the CPF and the CNPJ check.
 */
#include "DocumentoConsumidor.h"

#include "ZURoValidador.h"

TDocumentoConsumidor ValidarDocumentoConsumidor(const QString& texto)
{
    TDocumentoConsumidor r;
    r.Documento = texto.trimmed();
    // Starts true so that an empty text, which skips the loop, also counts as no document.
    bool soZeros = true;
    for (const QChar c : r.Documento) {
        soZeros = soZeros && c == QLatin1Char('0');
    }
    if (soZeros) {
        r.Documento.clear();
        r.Valido = true;
        return r;
    }
    if (r.Documento.size() != 11 && r.Documento.size() != 14) {
        r.Mensagem = QStringLiteral("Documento informado não é CPF ou CNPJ.");
        r.Titulo = QStringLiteral("Informar Documento.");
        return r;
    }
    // CheckCPF returns an empty text for a valid number. Eleven zeros never get here.
    if (r.Documento.size() == 11 && !CheckCPF(r.Documento.toStdString()).empty()) {
        r.Mensagem = QStringLiteral("CPF inválido.");
        r.Titulo = QStringLiteral("Informar CPF.");
        return r;
    }
    if (r.Documento.size() == 14 && !CheckCNPJ(r.Documento.toStdString()).empty()) {
        r.Mensagem = QStringLiteral("CNPJ inválido.");
        r.Titulo = QStringLiteral("Informar CNPJ.");
        return r;
    }
    r.Valido = true;
    return r;
}
