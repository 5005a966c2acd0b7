#pragma once
// The values written into the local rejection rules of an NF-e/NFC-e document
// (NotaFiscal::ValidarRegrasdeNegocios, fisNFeRegras.cpp), in one table.
//
// They are the tax authority's rules as this system received them: the CFOPs an
// NFC-e may carry, the states that refuse an off-line NFC-e or home delivery,
// the CFOPs that free a medicine from batch tracing, the ANP code of LPG and the
// two amount tolerances. The authority changes them through its technical notes
// (a new CFOP allowed, a state dropping off-line issuing), so compare them with
// the notes in force when the rules are updated. The list of states refusing
// home delivery holds only the placeholder "XX", which matches no state.
//
// Constants only; safe from any thread.

#include <array>
#include <string_view>

namespace nfe::regras
{

struct TPoliticaRegras {
    // The CFOPs an NFC-e item may carry (rule 725); a CFOP passes only when its
    // digits are exactly one of them.
    static constexpr std::array<std::string_view, 9> CFOPsNFCe = {"5101", "5102", "5103", "5104", "5115",
                                                                  "5405", "5656", "5667", "5933"};
    // States without the off-line contingency of the NFC-e (rule 712); exact, case-sensitive.
    static constexpr std::array<std::string_view, 1> UFsSemContingenciaOffLine = {"SP"};
    // States refusing an NFC-e with home delivery (rule 785); a placeholder only.
    static constexpr std::array<std::string_view, 1> UFsSemEntregaDomicilio = {"XX"};
    // CFOPs of a medicine item that needs no batch tracing (rule 873); exact text.
    static constexpr std::array<std::string_view, 8> CFOPsMedicamentoSemRastro = {
        "5922", "6922", "5118", "6118", "5119", "6119", "5120", "6120"};
    // ANP product code of liquefied petroleum gas (rules 854, 855, 856, 461).
    static constexpr int CodigoANPGLP = 210203001;
    // Tolerance of an item's ICMS against its base times its rate (rule 528).
    static constexpr double ToleranciaICMSItem = 0.01;
    // Tolerance of the goods total and of the document total against the items (rules 564, 610).
    static constexpr double ToleranciaTotais = 0.009;
};

} // namespace nfe::regras
