#pragma once
// The enumerations of the fiscal formats with their code conversions, and the field kinds and
// options of the fiscal writers that carry no code.
//
// Each enumeration with a code table has a pair of conversions named after its type: TToCode(value)
// and CodeToT(found, code), built on one table (fisCodeTable.h). Ordinals are stored data (card
// brands in the card-brand table, the environment and the ISSQN regime in the terminal
// configuration), so declaration orders are fixed: new values go at the end.

#include <cstdint>

#include "fisCodeTable.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"
#include "fisConversaoPagamento.h"
#include "fisEvento.h"

// Field format of the XML text writer and reader.
enum class TfisTipoCampo : std::uint8_t {
    tcStr,
    tcInt,
    tcDat,
    tcDatHor,
    tcEsp,
    tcDe2,
    tcDe3,
    tcDe4,
    tcDe5,
    tcDe6,
    tcDe7,
    tcDe8,
    tcDe10,
    tcHor,
    tcDatCFe,
    tcHorCFe,
    tcDatVcto,
    tcDatHorCFe,
    tcBoolStr,
    tcStrOrig,
    tcNumStr,
    tcInt64,
    tcDe1
};

// Output format of a saved document.
enum class TfisFormatoGravacao : std::uint8_t { fgXML, fgTXT };

// When a document writer emits the signature element.
enum class TfisTagAssinatura : std::uint8_t {
    taSempre,
    taNunca,
    taSomenteSeAssinada,
    taSomenteParaNaoAssinada
};

// Decimal places of a receipt setting given as a number or as a mask.
enum class TDetFormato : std::uint8_t { tdetInteger, tdetMascara };

// When an optional tag is forced out: never, only in production, only in homologation, always.
enum class TForcarGeracaoTag : std::uint8_t {
    fgtNunca,
    fgtSomenteProducao,
    fgtSomenteHomologacao,
    fgtSempre
};
