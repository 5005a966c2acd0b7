#pragma once
// The INI text form of an NF-e/NFC-e document: one section per group, one key per field, numbered
// sections ("Produto001", "NVE001002") for the repeated groups. NotaFiscal.LerArqIni and
// NotaFiscal.GerarNFeIni are the public way in; these are their bodies.
//
// Reading accepts Portuguese aliases beside the tag names ("Razao" for xNome), alternative section
// names ("emit" when there is no "Emitente"), names in any letter case, ";" comments, and takes the
// defaults of absent keys from the host's settings (layout version, environment, emission form).
// A key present with an empty value is the empty text; only an absent key gives the default.
//
// Numbers and dates use the fixed Brazilian settings on both sides, never the machine's locale:
// "12,5", "dd/mm/yyyy" and "dd/mm/yyyy hh:nn:ss". A CR or LF inside a value is written as "\x0D" /
// "\x0A", which reading decodes inside the value, so no value can open a key or a section. INI
// text has every "\xHH" decoded (after it is split into lines, when it has line breaks); a file
// only these two, and is read as Windows-1252 unless it starts with a UTF-8 byte-order mark.
//
// Example:
//   [Identificacao]
//   natOp=VENDA
//   [Emitente]
//   Razao=LOJA EXEMPLO LTDA
//   UF=SP              -> Ide.cUF 35, Emit.xNome "LOJA EXEMPLO LTDA"
//
// No state of their own: calls on different documents may run on different threads.

#include <string>

#include "fisNFe.h"

namespace nfe
{

struct TNFeHostConfiguracoes;

// Fills the document from INI text or an INI file (decided by LoadIniFromFileOrText's rules).
// Repeated groups are appended to the lists already there. Raises EZURoException for a text that
// is neither INI nor a file name and for a missing file, EConvertError for a date that does not
// read and for the few values that must be integers (nAdicao, a non-numeric ISSQN cMunFG, dia).
void LerNFeIni(TNFe& NFe, const std::string& AIniString, const TNFeHostConfiguracoes& conf);

// The INI text of the document, sections and keys in their fixed order, CR LF after every line.
// No check of the key is made here.
std::string EscreverNFeIni(const TNFe& NFe);

} // namespace nfe
