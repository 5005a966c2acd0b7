// Benchmark of the NF-e writer, printed as a ratio to one RSA-2048 signature measured in the same
// run.
//
// Figures count only from an optimised build in its own folder:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_nfe && build-rel/bin/bench_nfe
//
// Reference: one raw RSA-2048 PKCS#1 v1.5 SHA-1 signature (OpenSSL EVP, key parsed once) of a
// block the size of a SignedInfo. Measured: GerarXml of the 50-item NFC-e of the test documents,
// from its model (about 38 KB of XML). Goal: at most 0.5 of the reference. On a busy machine run
// it with --benchmark_repetitions=9: the ratio is then taken between the medians, and printed again
// between the fastest repetitions.

#include <benchmark/benchmark.h>

#include "Memory.h"
#include "ReferenciaRSA.h"
#include "fisNFeW.h"
#include "nfeTestDocs.h"

namespace
{

BENCHMARK(bench::AssinaturaRSA2048SHA1)
    ->Name("BM_AssinaturaRSA2048SHA1")
    ->UseRealTime()
    ->ComputeStatistics("min", bench::Menor);

void BM_GerarXmlNFCe50Itens(benchmark::State& state)
{
    nfe::TNFe doc;
    nfe::testdocs::NFCe50Itens(doc);
    nfe::TNFeW w(doc);
    size_t bytes = 0;
    for (auto _ : state) {
        w.GerarXml();
        bytes = w.Gerador.ArquivoFormatoXML.size();
        benchmark::DoNotOptimize(w.Gerador.ArquivoFormatoXML.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GerarXmlNFCe50Itens)->UseRealTime()->ComputeStatistics("min", bench::Menor);

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the checkout sets it up.
    platform::KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    bench::RazaoReporter reporter(
        "BM_AssinaturaRSA2048SHA1",
        "goals for the 50-item NFC-e: GerarXml at most 0.5, reading at most 0.5, Assinar at most 1.5");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ImprimirRazoes();
    benchmark::Shutdown();
    return 0;
}
