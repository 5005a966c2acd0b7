/*
 * Cancels or voids a fiscal document through the caller's NF-e component and returns the service's
 * status code. Issuer, year, series and number are cut from fixed positions of the access key, so
 * a full key is expected. A cancellation also needs the protocol found in the procNFe text.
 */
#include "AutoridadeNFCe.h"

#include <cstdlib>

#include "ZURoDFeSSL.h"
#include "ZURoDates.h"
#include "ZURoNFe.h"
#include "fisEventoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeWebServices.h"

namespace pdvtest
{

std::string ProtocoloDoProc(const std::string& procNFe)
{
    const std::size_t inicio = procNFe.find("<nProt>");
    const std::size_t fim = procNFe.find("</nProt>");
    if (inicio == std::string::npos || fim == std::string::npos || fim < inicio)
        return {};
    // Skips the 7 characters of the opening tag: tags at 10 and 32 give 15 characters from 17.
    return procNFe.substr(inicio + 7, fim - inicio - 7);
}

int CancelarNaAutoridade(nfe::TZURoNFe& c, const std::string& chave, const std::string& protocolo,
                         const std::string& justificativa)
{
    c.NotasFiscais().Clear();
    nfe::evento::TEventoNFe& eventos = c.EventoNFe();
    eventos.Evento().Clear();
    nfe::evento::TInfEvento& ev = eventos.Evento().New()->InfEvento;
    ev.CNPJ = chave.substr(6, 14);
    ev.chNFe = chave;
    ev.dhEvento = Now();
    ev.tpEvento = TfisTpEvento::teCancelamento;
    ev.detEvento.nProt = protocolo;
    ev.detEvento.xJust = justificativa;
    // Empties the component's event list on every exit, exceptions included; the returned status
    // is read before this destructor runs.
    struct TLimpar {
        nfe::evento::TEventoNFe& eventos;
        ~TLimpar() { eventos.Evento().Clear(); }
    } limpar{eventos};
    c.SSL().CarregarCertificado();
    c.EnviarEvento(77);
    return eventos.Evento().GetItem(0)->RetInfEvento.cStat;
}

int InutilizarNaAutoridade(nfe::TZURoNFe& c, const std::string& chave, const std::string& justificativa)
{
    const int numero = std::atoi(chave.substr(25, 9).c_str());
    c.SSL().CarregarCertificado();
    // Key digits "24" give year 2024; the same number as both ends keeps the range to one.
    c.WebServices().Inutiliza(chave.substr(6, 14), justificativa,
                              2000 + std::atoi(chave.substr(2, 2).c_str()), 65,
                              std::atoi(chave.substr(22, 3).c_str()), numero, numero);
    return c.WebServices().Inutilizacao().cStat();
}

} // namespace pdvtest
