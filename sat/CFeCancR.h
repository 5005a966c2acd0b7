#pragma once
// TCFeCancR: reads a cancellation's XML into a TCFeCanc with the position
// reader. The document is cleared first; absent groups stay cleared. The text
// is read into a fresh document that replaces the target only when the whole
// text was read, so a malformed date or time raises and changes nothing.
//
// Not thread-safe.

#include "fisLeitor.h"

namespace cfecanc
{
class TCFeCanc;
}

class TCFeCancR
{
  public:
    explicit TCFeCancR(cfecanc::TCFeCanc& AOwner);

    // Arquivo holds the text to read.
    TLeitor Leitor;
    cfecanc::TCFeCanc& CFeCanc;

    // True; a malformed date or time raises EConvertError, a text whose infCFe or CFeCanc opens
    // and does not close (cut short) EZURoException "XML incompleto: falta </infCFe>".
    bool LerXml();
};
