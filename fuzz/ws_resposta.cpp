// One answer reader of the authority's web services, chosen at build time (PDV_FUZZ_RESPOSTA), on
// any text, as it comes out of the SOAP envelope and is prepared for the readers (unwrapped when
// it came as escaped text, TextoDaResposta). A reader that answers true has found the element it
// keys on; two readers of the same text read the same status and reason.
#include "ConvertError.h"
#include "Fuzz.h"
#include "ZURoDFeWebService.h"
#include "ZURoXml.h"
#include "fisEventoNFe.h"
#include "nfeAdmCSC.h"
#include "nfeAutorizacao.h"
#include "nfeConsCad.h"
#include "nfeConsStatServ.h"
#include "nfeConsulta.h"
#include "nfeInutilizacao.h"
#include "nfeRetDistDFe.h"

namespace
{
struct Lido {
    bool ok = false;
    int cStat = 0;
    std::string xMotivo;
};

template <class T, class Criar, class Ler> Lido LerCom(const std::string& texto, Criar criar, Ler ler)
{
    auto r = criar();
    r->Leitor.SetArquivo(TextoDaResposta(UnwrapEscapedXml(texto)));
    Lido l;
    try {
        l.ok = ler(*r);
    } catch (const EZURoException&) {
        l.ok = false;
        return l;
    }
    l.cStat = r->cStat;
    l.xMotivo = r->xMotivo;
    return l;
}

#define PDV_LEITOR(Tipo, Raiz, ...)                                                                          \
    constexpr const char* kRaiz = Raiz;                                                                      \
    auto ler = [](const std::string& t) {                                                                    \
        return LerCom<Tipo>(                                                                                 \
            t, [] { return std::make_unique<Tipo>(__VA_ARGS__); }, [](Tipo& r) { return r.PDV_LER(); });     \
    }

#if PDV_FUZZ_RESPOSTA == 1
#define PDV_LER LerXml
PDV_LEITOR(nfe::TRetConsStatServ, "retConsStatServ");
#elif PDV_FUZZ_RESPOSTA == 2
#define PDV_LER LerXml
PDV_LEITOR(nfe::TretEnvNFe, "retEnviNFe");
#elif PDV_FUZZ_RESPOSTA == 3
#define PDV_LER LerXML
PDV_LEITOR(nfe::TRetConsReciDFe, "retConsReciNFe", "NFe");
#elif PDV_FUZZ_RESPOSTA == 4
#define PDV_LER LerXml
PDV_LEITOR(nfe::TRetConsSitNFe, "retConsSitNFe");
#elif PDV_FUZZ_RESPOSTA == 5
#define PDV_LER LerXml
PDV_LEITOR(nfe::evento::TRetEventoNFe, "");
#elif PDV_FUZZ_RESPOSTA == 6
#define PDV_LER LerXml
PDV_LEITOR(nfe::TRetInutNFe, "retInutNFe|infInut");
#elif PDV_FUZZ_RESPOSTA == 7
#define PDV_LER LerXML
PDV_LEITOR(nfe::TRetConsCad, "infCons");
#elif PDV_FUZZ_RESPOSTA == 8
#define PDV_LER LerXml
PDV_LEITOR(nfe::TRetAdmCSCNFCe, "retAdmCscNFCe");
#elif PDV_FUZZ_RESPOSTA == 9
#define PDV_LER LerXml
PDV_LEITOR(nfe::TRetDistDFeInt, "retDistDFeInt");
#else
#error "PDV_FUZZ_RESPOSTA: 1 a 9"
#endif
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    const Lido a = ler(texto);
    if (a.ok && *kRaiz) {
        // The element the reader keys on (one of several, separated by "|").
        bool achou = false;
        for (std::string_view r = kRaiz; !r.empty();) {
            const size_t barra = std::min(r.find('|'), r.size());
            achou = achou || texto.find(r.substr(0, barra)) != std::string::npos;
            r.remove_prefix(std::min(barra + 1, r.size()));
        }
        PDV_FUZZ_CHECK(achou, "resposta lida sem o seu elemento");
    }
    const Lido b = ler(texto);
    PDV_FUZZ_CHECK(a.ok == b.ok && a.cStat == b.cStat && a.xMotivo == b.xMotivo,
                   "duas leituras do mesmo texto diferem");
    return 0;
}
