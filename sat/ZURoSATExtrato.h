#pragma once
// What the SAT component needs of a CF-e receipt (the extrato): printing the
// sale, its short form and the cancellation. The receipt components implement
// it; the SAT component and its receipt are linked both ways, and a receipt
// that is destroyed clears the link of the component it served.

#include "ZURoDFeVinculos.h"

class TCFe;
class TZURoSAT;
namespace cfecanc
{
class TCFeCanc;
}

class TZURoSATExtratoClass : public TDFeComponenteVinculado
{
  public:
    ~TZURoSATExtratoClass() override = default;

    // Without a document the receipt prints the linked component's CFe (and CFeCanc).
    virtual void ImprimirExtrato(TCFe* ACFe = nullptr) = 0;
    virtual void ImprimirExtratoResumido(TCFe* ACFe = nullptr) = 0;
    virtual void ImprimirExtratoCancelamento(TCFe* ACFe = nullptr, cfecanc::TCFeCanc* ACFeCanc = nullptr) = 0;

    // The component this receipt prints for; set by the component's Extrato setter.
    TZURoSAT* ZURoSAT() const { return FZURoSAT; }

  private:
    friend class TZURoSAT;
    TZURoSAT* FZURoSAT = nullptr;
};
