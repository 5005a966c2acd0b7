/*
 * Builds the text forms of a document's layout version and of a vehicle's fuel code, and sets up
 * and copies whole documents. A new document starts with Brazil as the country of both parties.
 * TNFe cannot be copied by construction or assignment, so its Assign is the way to duplicate one:
 * it hands the work to the Assign of each member group.
 */
#include "fisNFe.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "ZURoText.h"

namespace nfe
{

std::string TInfNFe::VersaoStr() const
{
    // Two decimals with "." whatever the locale: the version is a small positive number, so its
    // hundredths are formatted as an integer.
    const long hundredths = std::lround(Versao() * 100);
    char text[32];
    // Quotient and remainder give the two parts: a version of 3.1 becomes 310, then "3" and "10".
    // The padding to two digits keeps 2.0 as "2.00" rather than "2.0".
    std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
    return std::string("versao=\"") + text + "\"";
}

std::string TveicProd::CombDescricao() const
{
    // Position matters: the text for code n stands at index n - 1, so a new entry goes at the end
    // and the upper limit tested below must grow with it.
    static constexpr std::array<const char*, 18> kDescricoes{"01 - ALCOOL",
                                                             "02 - GASOLINA",
                                                             "03 - DIESEL",
                                                             "04 - GASOGENIO",
                                                             "05 - GAS METANO",
                                                             "06 - ELETRICO/FONTE INTERNA",
                                                             "07 - ELETRICO/FONTE EXTERNA",
                                                             "08 - GASOL/GAS NATURAL COMBUSTIVEL",
                                                             "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
                                                             "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
                                                             "11 - VIDE/CAMPO/OBSERVACAO",
                                                             "12 - ALCOOL/GAS NATURAL VEICULAR",
                                                             "13 - GASOLINA/GAS NATURAL VEICULAR",
                                                             "14 - DIESEL/GAS NATURAL VEICULAR",
                                                             "15 - GAS NATURAL VEICULAR",
                                                             "16 - ALCOOL/GASOLINA",
                                                             "17 - GASOLINA/ALCOOL/GAS NATURAL",
                                                             "18 - GASOLINA/ELETRICO"};
    // A text that is not a whole number counts as 0, which has no description.
    const std::string code = TrimText(tpComb);
    int number = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), number);
    // The end check refuses trailing characters: "16" and "016" both give 16, while "16A" stops
    // after the digits and counts as 0.
    if (error != std::errc() || end != code.data() + code.size())
        number = 0;
    if (number >= 1 && number <= 18)
        return kDescricoes[static_cast<std::size_t>(number - 1)];
    // An unknown code comes back as it was stored, with its surrounding blanks, because the
    // trimmed copy served just for the lookup.
    return tpComb;
}

TNFe::TNFe()
{
    Emit.EnderEmit.xPais = "BRASIL";
    Emit.EnderEmit.cPais = 1058;
    Dest.EnderDest.xPais = "BRASIL";
    Dest.EnderDest.cPais = 1058;
}

// A member added to TNFe needs a line here too, otherwise copies silently keep the old value of
// the target.
void TNFe::Assign(const TNFe& source)
{
    if (&source == this)
        return;
    infNFe.Assign(source.infNFe);
    Ide.Assign(source.Ide);
    Emit.Assign(source.Emit);
    Avulsa.Assign(source.Avulsa);
    Dest.Assign(source.Dest);
    Retirada.Assign(source.Retirada);
    Entrega.Assign(source.Entrega);
    autXML.Assign(source.autXML);
    Det.Assign(source.Det);
    Total.Assign(source.Total);
    Transp.Assign(source.Transp);
    Cobr.Assign(source.Cobr);
    pag.Assign(source.pag);
    infIntermed.Assign(source.infIntermed);
    InfAdic.Assign(source.InfAdic);
    exporta.Assign(source.exporta);
    compra.Assign(source.compra);
    cana.Assign(source.cana);
    infNFeSupl.Assign(source.infNFeSupl);
    signature.Assign(source.signature);
    procNFe.Assign(source.procNFe);
    infRespTec.Assign(source.infRespTec);
}

} // namespace nfe
