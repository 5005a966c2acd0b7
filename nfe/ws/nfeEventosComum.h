#pragma once
// Small pieces shared by the protocol query, event sending and voiding: the
// namespace, code readers, the state section of a call and the copy of a read
// event answer.

#include <string>
#include <string_view>

#include "fisConversaoDocumento.h"
#include "fisEventoNFe.h"
#include "fisValor.h"

namespace nfe
{

class TConfiguracoesNFe;

inline constexpr const char* kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";

// The environment of a code; production for an unknown one.
TfisTipoAmbiente CodigoAmbiente(const std::string& codigo);
// The whole number of a field; 0 when it holds none.
int Inteiro(const TfisValor& valor);
// "SVC-AN" or "SVC-RS" in those contingencies, else the state given.
std::string UFDoServico(const TConfiguracoesNFe& conf, const std::string& uf);
std::string UpperAscii(std::string s);
// The fields a protocol query hands on of each event it read.
void CopiarRetEvento(const evento::TRetEventoNFe& de, evento::TRetEventoNFe& para);
// The i-th (1-based) element of that name, with its tags, counted at any depth; empty when absent.
std::string ElementoN(std::string_view texto, std::string_view nome, int i);

} // namespace nfe
