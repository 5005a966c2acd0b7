#include "ServicosDispositivos.h"

std::string_view NomeModeloBalanca(TZURoBALModelo modelo)
{
    return TZURoBALModeloToName(modelo);
}

std::optional<TZURoBALModelo> ModeloBalancaPorNome(std::string_view nome)
{
    // The devices' lookup ignores letter case; the stored names must match exactly.
    TZURoBALModelo modelo{};
    if (!TZURoBALModeloFromName(nome, modelo) || TZURoBALModeloToName(modelo) != nome)
        return std::nullopt;
    return modelo;
}
