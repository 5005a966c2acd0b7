// The scale models' reply parsers: the first byte picks the model (and, for the generic one, the
// positions of the weight), the rest is the reply. A reply gives a weight in kilograms or one of the
// negative status codes, never an infinite or undefined number; the same reply reads the same.
#include <cmath>

#include "Fuzz.h"
#include "ZURoBAL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada e(dados, tamanho);
    const auto modelo = static_cast<TZURoBALModelo>(1 + e.Byte() % (TZURoBALModeloCount - 1));
    const int ini = static_cast<int>(e.Byte() % 40), fim = static_cast<int>(e.Byte() % 40);
    const Bytes resposta(e.Resto());
    TZURoBAL bal;
    bal.SetModelo(modelo);
    bal.SetPosIni(ini);
    bal.SetPosFim(fim);
    double peso[2];
    for (double& p : peso) {
        try {
            p = bal.InterpretarRepostaPeso(resposta);
        } catch (const std::exception&) {
            p = -9; // the reading loop turns any failure into "no reading"
        }
        PDV_FUZZ_CHECK(std::isfinite(p), "peso que não é um número finito");
    }
    PDV_FUZZ_CHECK(peso[0] == peso[1], "a mesma resposta deu dois pesos");
    return 0;
}
