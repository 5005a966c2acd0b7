/*
 * Prepares a receipt print and keeps the two-way link with the SAT component. Each printing call
 * first settles which documents to use, then resets the stream and records the layout; the stream
 * forms run the plain form and set their stream afterwards. What is left in FCFe, FCFeCanc,
 * FLayOut and FStream is what a derived layout reads, and ExigirChavesValidas checks the keys of
 * those same documents.
 */
#include "ZURoSATExtrato.h"

#include <algorithm>

#include "CFe.h"
#include "CFeCanc.h"
#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoSAT.h"
#include "ZURoSATErro.h"
#include "ZURoText.h"

TZURoSATExtratoClass::TZURoSATExtratoClass()
    : FMsgAppQRCode(
          "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e "
          "PlayStore (Android)")
{
    SetFormularioContinuo(true);
}

TZURoSATExtratoClass::~TZURoSATExtratoClass()
{
    // Unlinked while this object is still whole, before the base notifies.
    SetZURoSAT(nullptr);
}

void TZURoSATExtratoClass::SetZURoSAT(TZURoSAT* AValue)
{
    // This early return also makes the destructor's call harmless when nothing is linked, and
    // guarantees that a null AValue below means FZURoSAT is not null.
    if (AValue == FZURoSAT)
        return;
    if (AValue)
        AValue->SetExtrato(this); // also takes this receipt away from the previous component
    else if (FZURoSAT->Extrato() == this)
        FZURoSAT->SetExtrato(nullptr);
    else
        FZURoSAT = nullptr;
}

void TZURoSATExtratoClass::PrepararCFe(TCFe* ACFe)
{
    if (ACFe) {
        FCFe = ACFe;
        return;
    }
    if (!FZURoSAT)
        throw EZURoException("Componente ZURoSAT não atribuído");
    FCFe = &FZURoSAT->CFe;
}

void TZURoSATExtratoClass::PrepararCFeCanc(cfecanc::TCFeCanc* ACFeCanc)
{
    if (ACFeCanc) {
        FCFeCanc = ACFeCanc;
        return;
    }
    if (!FZURoSAT)
        throw EZURoException("Componente ZURoSAT não atribuído");
    FCFeCanc = &FZURoSAT->CFeCanc;
}

void TZURoSATExtratoClass::ImprimirExtrato(TCFe* ACFe)
{
    // Done first because it may raise: the stream and layout of the previous print then stay as
    // they were.
    PrepararCFe(ACFe);
    FStream = nullptr;
    FLayOut = TZURoSATExtratoLayOut::lCompleto;
}

void TZURoSATExtratoClass::ImprimirExtratoResumido(TCFe* ACFe)
{
    PrepararCFe(ACFe);
    FStream = nullptr;
    FLayOut = TZURoSATExtratoLayOut::lResumido;
}

void TZURoSATExtratoClass::ImprimirExtratoCancelamento(TCFe* ACFe, cfecanc::TCFeCanc* ACFeCanc)
{
    PrepararCFe(ACFe);
    PrepararCFeCanc(ACFeCanc);
    FStream = nullptr;
    FLayOut = TZURoSATExtratoLayOut::lCancelamento;
}

void TZURoSATExtratoClass::ImprimirExtrato(std::ostream& AStream, TCFe* ACFe)
{
    // The qualified name bypasses virtual dispatch; a plain call would run the derived layout's
    // override and start a print before the stream is known. The stream is set after it because
    // the plain form clears FStream.
    TZURoSATExtratoClass::ImprimirExtrato(ACFe);
    FStream = &AStream;
}

void TZURoSATExtratoClass::ImprimirExtratoResumido(std::ostream& AStream, TCFe* ACFe)
{
    TZURoSATExtratoClass::ImprimirExtratoResumido(ACFe);
    FStream = &AStream;
}

void TZURoSATExtratoClass::ImprimirExtratoCancelamento(std::ostream& AStream, TCFe* ACFe,
                                                       cfecanc::TCFeCanc* ACFeCanc)
{
    TZURoSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    FStream = &AStream;
}

std::string TZURoSATExtratoClass::CalcularConteudoQRCode(const std::string& ID, TDateTime dEmi_hEmi,
                                                         double Valor, const std::string& CNPJCPF,
                                                         const std::string& assinaturaQRCODE) const
{
    // The fields are positional, so an empty CNPJCPF still keeps both of its bars.
    return ID + "|" + CompactTimestampText(dEmi_hEmi) + "|" + FloatToTextWithSeparator(Valor, '.', "0.00") +
           "|" + TrimText(CNPJCPF) + "|" + assinaturaQRCODE;
}

namespace
{
bool EhChaveDeAcesso(const std::string& ID)
{
    return ID.size() == 44 && std::all_of(ID.begin(), ID.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

void TZURoSATExtratoClass::ExigirChavesValidas() const
{
    const char* const regra = "o Id deve ser \"CFe\" seguido dos 44 dígitos da chave";
    if (FCFe && !EhChaveDeAcesso(FCFe->infCFe.ID))
        throw EZURoSATErro(std::string("Chave de acesso do CF-e inválida: ") + regra);
    // FCFeCanc may be left over from an earlier cancellation, since sale prints do not clear it,
    // so it counts only in the cancellation layout. Null documents are skipped.
    if (FLayOut == TZURoSATExtratoLayOut::lCancelamento && FCFeCanc && !EhChaveDeAcesso(FCFeCanc->infCFe.ID))
        throw EZURoSATErro(std::string("Chave de acesso do cancelamento inválida: ") + regra);
}

std::string TZURoSATExtratoClass::DefinirPastaPDF(const std::string& APathBase) const
{
    // "/srv/pdf" and "/srv/pdf/" both give "/srv/pdf/SAT"; an empty base gives the relative "SAT".
    std::string pasta = APathBase;
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    return pasta + "SAT";
}
