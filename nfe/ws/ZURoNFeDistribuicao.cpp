// The component's CSC administration and distribution operations, and the
// service holder's registry, CSC and distribution services.

#include "ZURoNFe.h"
#include "nfeAdmCSC.h"
#include "nfeConsCad.h"
#include "nfeDistDFe.h"
#include "nfeWebServices.h"

namespace nfe
{

// Created on the first call and kept by the holder, so later calls return the same object with the
// fields the last use left in it.
TNFeConsultaCadastro& TWebServices::ConsultaCadastro()
{
    if (!FConsultaCadastro)
        FConsultaCadastro = std::make_shared<TNFeConsultaCadastro>(FZURoNFe);
    return *FConsultaCadastro;
}

TAdministrarCSCNFCe& TWebServices::AdministrarCSCNFCe()
{
    if (!FAdministrarCSCNFCe)
        FAdministrarCSCNFCe = std::make_shared<TAdministrarCSCNFCe>(FZURoNFe);
    return *FAdministrarCSCNFCe;
}

TDistribuicaoDFe& TWebServices::DistribuicaoDFe()
{
    if (!FDistribuicaoDFe)
        FDistribuicaoDFe = std::make_shared<TDistribuicaoDFe>(FZURoNFe);
    return *FDistribuicaoDFe;
}

bool TZURoNFe::AdministrarCSC(const std::string& ARaizCNPJ, TfisIndOperacao AIndOP, int AIdCSC,
                              const std::string& ACodigoCSC)
{
    // The service object is reused between calls, so all four request fields are assigned each
    // time.
    TAdministrarCSCNFCe& servico = WebServices().AdministrarCSCNFCe();
    servico.RaizCNPJ = ARaizCNPJ;
    servico.indOP = AIndOP;
    servico.idCsc = AIdCSC;
    servico.codigoCsc = ACodigoCSC;
    const bool ok = servico.Executar();
    // The request holds the CSC code, and the exception text comes from MsgMascarada(), not from
    // Msg() as in DistribuicaoDFe.
    if (!ok)
        GerarException(servico.MsgMascarada());
    return ok;
}

bool TZURoNFe::DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                               const std::string& ANSU, const std::string& AchNFe)
{
    TDistribuicaoDFe& servico = WebServices().DistribuicaoDFe();
    servico.cUFAutor = AcUFAutor;
    servico.CNPJCPF = ACNPJCPF;
    // All three search keys are assigned, the empty ones too: a key left from an earlier NSU query
    // would otherwise travel with the next query by ultNSU.
    servico.ultNSU = AultNSU;
    servico.NSU = ANSU;
    servico.chNFe = AchNFe;
    const bool ok = servico.Executar();
    if (!ok)
        GerarException(servico.Msg());
    return ok;
}

bool TZURoNFe::DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF,
                                        const std::string& AultNSU)
{
    // Only ultNSU is filled; the empty NSU and key clear what an earlier query left.
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool TZURoNFe::DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU)
{
    // The NSU goes fourth: in the third place it would be taken as ultNSU.
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, ANSU, {});
}

bool TZURoNFe::DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF,
                                          const std::string& AchNFe)
{
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

} // namespace nfe
