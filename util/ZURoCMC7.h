#pragma once
// The magnetic band (CMC-7 line) at the foot of Brazilian cheques: 30 digits
// in three blocks between delimiters, each block with its own check digit.
//
// Layout (34 characters): "<" bank(3) agency(4) DvCCT "<" clearing(3)
// number(6) type(1) ">" DvBcoAg account(10) DvCMC7 ":"; the delimiters may
// also be "=", "=", "^" and "/". Example: "<34112342<0180000155>200123456782:"
// is bank 341, agency 1234, clearing 018, cheque 000015, type 5, account
// 345678 (bank 341 keeps four digits of the field for itself).
//
// Assigning a band validates and splits it, raising EZURoException with a
// Portuguese message for a malformed one (the fields are then cleared). Not
// thread-safe.

#include <string>

#include "ZURoBase.h"

class TZURoCMC7 : public TZURoComponent
{
  public:
    TZURoCMC7() = default;

    const std::string& CMC7() const { return FCMC7; }
    // Validates and splits the band; an empty or blank band clears.
    void SetCMC7(const std::string& value);

    const std::string& CMC7Bloco1() const { return FCMC7Bloco1; }
    const std::string& CMC7Bloco2() const { return FCMC7Bloco2; }
    const std::string& CMC7Bloco3() const { return FCMC7Bloco3; }
    const std::string& Banco() const { return FBanco; }
    const std::string& Agencia() const { return FAgencia; }
    char DvCCT() const { return FDvCCT; }
    const std::string& Comp() const { return FComp; }
    const std::string& Numero() const { return FNumero; }
    char Tipificacao() const { return FTipificacao; }
    char DvBcoAg() const { return FDvBcoAg; }
    // The account: the account field less the bank's leading digits.
    const std::string& Conta() const { return FConta; }
    char DvCMC7() const { return FDvCMC7; }
    // The cheque's own check digits, printed on it beside the fields.
    int C1() const { return FC1; }
    int C2() const { return FC2; }
    int C3() const { return FC3; }

    // Builds a band from its fields (each right-aligned with "0" in its width;
    // a longer field is refused) and assigns it.
    void MontaCMC7(const std::string& pBanco, const std::string& pAgencia, const std::string& pConta,
                   const std::string& pNrCheque, const std::string& pCamaraCompesacao,
                   const std::string& pTipificacao);
    // Builds a band from its three blocks (8, 10 and 12 digits) and assigns it.
    void MontaCMC7(const std::string& Bloco1, const std::string& Bloco2, const std::string& Bloco3);

  private:
    void Limpar();

    std::string FCMC7;
    std::string FCMC7Bloco1, FCMC7Bloco2, FCMC7Bloco3;
    std::string FBanco, FAgencia, FComp, FNumero, FConta;
    char FDvCCT = ' ';
    char FTipificacao = ' ';
    char FDvBcoAg = ' ';
    char FDvCMC7 = ' ';
    int FC1 = 0, FC2 = 0, FC3 = 0;
};
