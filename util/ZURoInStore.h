#pragma once
// Splits the EAN-13 labels that in-store scales print for weighed goods: a
// mask gives each barcode position a meaning ("C" product code, "P" weight in
// grams, "T" total in cents; any other character only holds its place).
//
// Example: mask "2CCCC0TTTTTTDV", label "2012300012506" -> Prefixo "2",
// Codigo "0123", Total 12.50, Peso 0 (0.5 when the unit price asked through
// OnGetPrecoUnitario is 25.00), DV "6".
//
// Not thread-safe.

#include <functional>
#include <string>

#include "ZURoBase.h"

class TZURoInStore : public TZURoComponent
{
  public:
    // Asked for the unit price of a product code; PrecoUnitario starts at 0.
    using TZURoInStoreGetPrecoUnitario =
        std::function<void(const std::string& Codigo, double& PrecoUnitario)>;

    TZURoInStore() = default;

    const std::string& Codificacao() const { return FCodificacao; }
    // Stores the mask; Prefixo becomes its characters before the first "C".
    void SetCodificacao(const std::string& value);
    const TZURoInStoreGetPrecoUnitario& OnGetPrecoUnitario() const { return FOnGetPrecoUnitario; }
    void SetOnGetPrecoUnitario(TZURoInStoreGetPrecoUnitario value) { FOnGetPrecoUnitario = std::move(value); }

    const std::string& Prefixo() const { return FPrefixo; }
    const std::string& Codigo() const { return FCodigo; }
    double Peso() const { return FPeso; }   // kilograms
    double Total() const { return FTotal; } // money
    const std::string& DV() const { return FDV; }

    void ZerarDados();
    // Splits a label by the mask. Raises EZURoException for a mask shorter
    // than 13 characters or whose letters are not in one run each, a code
    // shorter than 13 characters, or a wrong EAN-13 check digit; the results
    // then keep their previous values.
    void Desmembrar(const std::string& pCodigoEtiqueta);

  private:
    std::string FCodificacao;
    TZURoInStoreGetPrecoUnitario FOnGetPrecoUnitario;
    std::string FPrefixo;
    std::string FCodigo;
    double FPeso = 0;
    double FTotal = 0;
    std::string FDV;
};
