#pragma once
// Readers of one field of the group a TLeitor extracted last, for the services'
// answers: a field that is absent or does not convert reads as 0 or empty. With
// parada, a field standing after that tag (inside a nested group) does not count.

#include <string>
#include <string_view>

#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisLeitor.h"

namespace nfe
{

inline int LerInteiro(TLeitor& leitor, std::string_view tag, std::string_view parada = {})
{
    return static_cast<int>(leitor.rCampo(TfisTipoCampo::tcInt, tag, parada).AsInteger());
}

inline std::string LerTexto(TLeitor& leitor, std::string_view tag, std::string_view parada = {})
{
    return leitor.rCampo(TfisTipoCampo::tcStr, tag, parada).AsText();
}

inline TDateTime LerDataHora(TLeitor& leitor, std::string_view tag, std::string_view parada = {})
{
    return leitor.rCampo(TfisTipoCampo::tcDatHor, tag, parada).AsDateTime();
}

inline TfisTipoAmbiente LerAmbiente(TLeitor& leitor, std::string_view parada = {})
{
    bool ok = false;
    return CodeToTfisTipoAmbiente(ok, LerTexto(leitor, "tpAmb", parada));
}

} // namespace nfe
