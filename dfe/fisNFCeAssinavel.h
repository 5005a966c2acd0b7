#pragma once
// The 50-item demo NFC-e (fisNFCeDemo.h) made ready for signing, as the
// signing tests, "dfe-check sign" users and the signing benchmark take it:
// without the empty signature the writer put in, with accented names and
// "&" in item descriptions, and with the infNFeSupl block (QR code and
// consultation address) after infNFe. Schema-valid once signed.

#include <string>

// The document text, without XML declaration and line breaks (built once).
const std::string& NFCeParaAssinar();
