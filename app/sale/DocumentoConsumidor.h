#pragma once
// The check of the consumer-document window (F9): an empty document, or one
// made only of zeros, means "no document"; otherwise it must be a valid CPF
// (11 digits) or CNPJ (14 digits).
//
// Example: "52998224725" -> valid CPF; "52998224724" -> "CPF inválido."
// titled "Informar CPF.".

#include <QString>

struct TDocumentoConsumidor {
    bool Valido = false;
    QString Documento; // the trimmed document; empty for "no document"
    QString Mensagem;  // why it was refused
    QString Titulo;    // the refusal's title
};

TDocumentoConsumidor ValidarDocumentoConsumidor(const QString& texto);
