#pragma once
// Checks made on a text that comes from outside (a file of a supplier, an answer of the tax
// authority, a reply of the SAT) before any reader looks at it: its size against the limit of its
// document family, and, for XML, that it carries no DOCTYPE. No fiscal document, event or
// answer of the authority has a document type declaration; one in such a text is refused rather
// than read, so no entity is ever declared, expanded or looked up.
//
// Example: ChecarTextoXml(texto, kLimiteXmlNFe, "XML da NF-e") on a text of 20 MiB raises
//   "XML da NF-e recusado pelo tamanho: 20971520 bytes, acima do limite de 16777216 bytes".
//
// Stateless and thread-safe.

#include <cstddef>
#include <string_view>

// NF-e and NFC-e texts and events read from XML or INI text (a distributed document is bounded
// by the same 16 MiB when it is unzipped).
inline constexpr std::size_t kLimiteXmlNFe = std::size_t(16) << 20;
// The answers of the authority's web services (the distribution answer carries the most).
inline constexpr std::size_t kLimiteRespostaWS = std::size_t(16) << 20;
// CF-e and cancellation texts: the SAT refuses a sale above 1,500 KB; the issued document adds
// the computed values and the signature.
inline constexpr std::size_t kLimiteXmlCFe = std::size_t(4) << 20;
// A reply of the SAT or of the MF-e integrator (a CF-e in Base64, or the device's logs).
inline constexpr std::size_t kLimiteRespostaSAT = std::size_t(16) << 20;

// The message of a refused DOCTYPE.
inline constexpr const char* kMensagemDoctype =
    "Documento XML com declaração DOCTYPE recusado: nenhum documento fiscal traz uma";

// Raises EZURoDFeException "<oQue> recusado pelo tamanho: N bytes, acima do limite de M bytes"
// when the text is longer than limite (oQue names the text: "XML da NF-e", "Texto da resposta").
void ChecarTamanho(std::string_view texto, std::size_t limite, std::string_view oQue);
// True when the prolog of the text (before its first element: declaration, processing
// instructions, comments, blanks, a byte-order mark) holds a "<!DOCTYPE".
bool TemDoctype(std::string_view texto);
// ChecarTamanho, then EZURoDFeException with kMensagemDoctype when the text carries a DOCTYPE.
void ChecarTextoXml(std::string_view texto, std::size_t limite, std::string_view oQue);
