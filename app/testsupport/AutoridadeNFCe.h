#pragma once
// What the back office or another terminal does at the authority, for the
// tests and the fault harness: an authorised NFC-e cancelled, a number voided,
// through an NF-e component set up with the terminal's certificate. Service
// failures propagate as the component raises them.

#include <string>

namespace nfe
{
class TZURoNFe;
}

namespace pdvtest
{

// The authorisation protocol (nProt) of a procNFe's text; empty when it has none.
std::string ProtocoloDoProc(const std::string& procNFe);

// The key cancelled by event 110111 with its authorisation protocol; the
// event's status (135 when registered).
int CancelarNaAutoridade(nfe::TZURoNFe& c, const std::string& chave, const std::string& protocolo,
                         const std::string& justificativa);

// The key's number voided, alone, in the key's year and series; the answer's
// status (102 when voided).
int InutilizarNaAutoridade(nfe::TZURoNFe& c, const std::string& chave, const std::string& justificativa);

} // namespace pdvtest
