#pragma once
// TCFeR: reads CF-e SAT XML text into a TCFe with the position reader.
//
// A complete document (one holding <nserieSAT>, as a device issues it)
// replaces the whole content; any other text (the application's form) is laid
// over what the document holds: the emitter's identification, the model, the
// versions and the environment stay when the text does not carry them, and
// items, payments and observations are appended.
//
// Parts that depend on the layout (CEST, where the observations of the tax
// authority stand) follow the document's version, or, for the application's
// form, which carries none, the version of its input layout.
//
// The reading is done on a copy that replaces the document only when the whole
// text was read: a malformed date, time or item number raises and leaves the
// document as it was. A text whose infCFe or CFe opens and does not close (a
// document cut short) raises EZURoException "XML incompleto: falta </infCFe>"
// (or </CFe>) before anything is read.
//
// Not thread-safe.

#include "fisLeitor.h"

class TCFe;

class TCFeR
{
  public:
    explicit TCFeR(TCFe& AOwner);

    // Arquivo holds the text to read (already decoded, without declaration).
    TLeitor Leitor;
    TCFe& CFe;

    // True; every failure raises.
    bool LerXml();
};
