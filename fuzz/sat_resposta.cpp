// The SAT's replies: TZURoSATResposta on any line, and LerStatusOperacional on it as a status reply.
// The fields split from a reply join back into it, and the status fills without raising.
#include "ConvertError.h"
#include "Fuzz.h"
#include "Rede.h"
#include "ZURoSATResposta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    TZURoSATResposta r;
    r.SetRetornoStr(texto);
    std::string junto;
    for (size_t i = 0; i < r.RetornoLst.size(); ++i)
        junto += (i ? "|" : "") + r.RetornoLst[i];
    PDV_FUZZ_CHECK(junto == texto, "os campos não refazem a resposta");
    PDV_FUZZ_CHECK(r.Campo(r.RetornoLst.size()).empty(), "campo além do fim não vazio");
    (void)MensagemRetornoSAT(r.codigoDeRetorno);
    TZURoSATStatus status;
    TRede rede;
    try {
        LerStatusOperacional(r, status, rede);
    } catch (const EZURoException&) {
    }
    return 0;
}
