// The DANFCe of the authorised 50-item NFC-e, from layout to ESC/POS bytes kept in memory (the
// printer's OnEnviarStringDevice takes them; nothing reaches a port), in one and two columns.
// Each benchmark prints the byte count and the ratio of its wall time to the time those bytes take
// on a 115200-baud serial line (bytes x 10 bits / 115200 s): the receipt must be ready long before
// the slowest common printer line could carry it. The goal is a ratio under 1/50 (0,02).
//
// Figures count only from an optimised build in its own folder:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_recibos && build-rel/bin/bench_recibos

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "ReciboFixtures.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoPosPrinter.h"

namespace
{

using Relogio = std::chrono::steady_clock;

constexpr double kBaudios = 115200;

// The last figures of each form, printed again when the run ends.
struct Resumo {
    std::map<std::string, std::string> linhas;
    ~Resumo()
    {
        for (const auto& [forma, linha] : linhas)
            std::printf("%s: %s\n", forma.c_str(), linha.c_str());
    }
};

Resumo& Figuras()
{
    static Resumo r;
    return r;
}

void DANFCe50Itens(benchmark::State& state, bool duasColunas)
{
    TZURoPosPrinter impressora;
    impressora.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    impressora.SetPorta("FILE:/dev/null");
    size_t bytes = 0;
    impressora.OnEnviarStringDevice = [&bytes](const Bytes& dados, bool& tratado) {
        bytes += dados.size();
        tratado = true;
    };
    nfe::TZURoNFe componente;
    nfe::TZURoNFeDANFeESCPOS danfe;
    danfe.SetPosPrinter(&impressora);
    danfe.SetZURoNFe(&componente);
    danfe.SetImprimeLogoLateral(duasColunas);
    danfe.SetImprimeQRCodeLateral(duasColunas);
    nfe::recibos::Venda50Itens(componente.NotasFiscais().Add().NFe);
    impressora.Ativar();
    // The first receipt carries the printer's initialisation; the ones timed do not.
    danfe.ImprimirDANFE();

    size_t bytesPorRecibo = 0;
    double segundos = 0;
    for (auto _ : state) {
        bytes = 0;
        const auto inicio = Relogio::now();
        danfe.ImprimirDANFE();
        segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
        bytesPorRecibo = bytes;
    }
    const double porRecibo = segundos / static_cast<double>(state.iterations());
    const double linha = static_cast<double>(bytesPorRecibo) * 10 / kBaudios;
    state.counters["bytes"] = static_cast<double>(bytesPorRecibo);
    state.counters["razao"] = porRecibo / linha;
    char texto[200];
    std::snprintf(texto, sizeof texto,
                  "%zu bytes, %.1f us por recibo, %.1f ms na linha de 115200 baud, razao %.5f "
                  "(meta < 0,02)",
                  bytesPorRecibo, porRecibo * 1e6, linha * 1e3, porRecibo / linha);
    Figuras().linhas[duasColunas ? "duas colunas" : "uma coluna"] = texto;
}

} // namespace

BENCHMARK_CAPTURE(DANFCe50Itens, UmaColuna, false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DANFCe50Itens, DuasColunas, true)->UseRealTime()->Unit(benchmark::kMicrosecond);
