// The component's protocol query, events and voiding, and the service holder's
// part of them.

#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeInutilizacao.h"
#include "nfeWebServices.h"

namespace nfe
{

// --- TWebServices --------------------------------------------------------------------------

void TWebServices::CriarServicosEventos(TZURoNFe& AOwner)
{
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, &AOwner.NotasFiscais());
    FInutilizacao = std::make_unique<TNFeInutilizacao>(AOwner);
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe(), &AOwner.NotasFiscais());
}

bool TWebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal)
{
    const std::string digitos = KeepDigits(ACNPJ);
    const bool valido = digitos.size() > 11 ? IsValidCNPJ(digitos) : IsValidCPF(digitos);
    if (!valido)
        throw EZURoNFeException("CNPJ: " + digitos + ", inválido.");
    TNFeInutilizacao& inu = *FInutilizacao;
    inu.CNPJ = digitos;
    inu.Modelo = Modelo;
    inu.Serie = Serie;
    inu.Ano = Ano;
    inu.NumeroInicial = NumeroInicial;
    inu.NumeroFinal = NumeroFinal;
    inu.SetJustificativa(AJustificativa);
    if (!inu.Executar())
        FZURoNFe.GerarException(inu.Msg());
    return true;
}

} // namespace nfe
