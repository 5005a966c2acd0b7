/*
 * Translates scale models to and from their stored names through one table, where position equals
 * the enumerator's ordinal.
 */
#include "ServicosDispositivos.h"

#include <array>

namespace
{

// Same order as TZURoBALModelo: a name out of place would make stored settings select another
// model. Example: index 2 is balToledo.
constexpr std::array<std::string_view, 36> kNomesBalanca = {
    "balNenhum",
    "balFilizola",
    "balToledo",
    "balToledo2090",
    "balToledo2180",
    "balUrano",
    "balLucasTec",
    "balMagna",
    "balDigitron",
    "balMagellan",
    "balUranoPOP",
    "balLider",
    "balRinnert",
    "balMuller",
    "balSaturno",
    "balAFTS",
    "balGenerica",
    "balLibratek",
    "balMicheletti",
    "balAlfa",
    "balToledo9091_8530_8540",
    "balWeightechWT1000",
    "balMarelCG62XL",
    "balWeightechWT3000_ABS",
    "balToledo2090N",
    "balToledoBCS21",
    "balPrecision",
    "balDigitron_UL",
    "balLibratekWT3000IR",
    "balToledoTi420",
    "balWeightechWT27R_ETH",
    "balCapital",
    "balMarte",
    "balLenkeLK2500",
    "balWeighTRUTest",
    "balUranoUDC",
};

} // namespace

std::string_view NomeModeloBalanca(TZURoBALModelo modelo)
{
    // at() throws std::out_of_range for a value cast from outside 0 to 35.
    return kNomesBalanca.at(static_cast<std::size_t>(modelo));
}

std::optional<TZURoBALModelo> ModeloBalancaPorNome(std::string_view nome)
{
    // Exact, case-sensitive match: "baltoledo" finds nothing.
    for (std::size_t i = 0; i < kNomesBalanca.size(); ++i) {
        if (kNomesBalanca[i] == nome)
            return static_cast<TZURoBALModelo>(i);
    }
    return std::nullopt;
}
