// Benchmark of a status call against the stand-in authority over HTTPS with the client
// certificate: the call over the connection the component keeps, against the same call when the
// authority closes every connection (so each call pays a new TLS handshake with the client
// certificate). Printed as the ratio kept / new, measured in the same run; goal: at most 0.5.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_nfe_ws && build-rel/bin/bench_nfe_ws
//
// The stand-in is started by scripts/sefaz-standin in a temporary folder and stopped at the end.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "ComponenteStandin.h"
#include "ZURoNFe.h"
#include "nfeWebServices.h"

namespace
{

std::string gPasta;

void Controle(const std::string& json)
{
    std::ofstream(gPasta + "/controle.json") << json;
}

nfe::TZURoNFe& Componente()
{
    static nfe::TZURoNFe* c = bench::ComponenteStandin(gPasta);
    return *c;
}

void Chamar(benchmark::State& state)
{
    nfe::TNFeStatusServico& s = Componente().WebServices().StatusServico();
    for (auto _ : state)
        if (!s.Executar())
            state.SkipWithError("status other than 107");
}

void BM_StatusConexaoMantida(benchmark::State& state)
{
    Controle("{}");
    Componente().WebServices().StatusServico().Executar();
    Chamar(state);
}
BENCHMARK(BM_StatusConexaoMantida)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StatusConexaoNova(benchmark::State& state)
{
    Controle("{\"*\": {\"conexao\": \"fechar\"}}");
    Chamar(state);
    Controle("{}");
}
BENCHMARK(BM_StatusConexaoNova)->UseRealTime()->Unit(benchmark::kMillisecond);

class RazaoReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double t = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianas_[run.run_name.function_name] = t;
            else if (run.run_type == Run::RT_Iteration)
                tempos_[run.run_name.function_name] = t;
        }
    }
    void ImprimirRazao()
    {
        for (const auto& [n, t] : medianas_)
            tempos_[n] = t;
        const double mantida = tempos_["BM_StatusConexaoMantida"], nova = tempos_["BM_StatusConexaoNova"];
        if (mantida <= 0 || nova <= 0)
            return;
        std::printf(
            "\nkept connection %.3f ms, new connection %.3f ms; ratio kept/new %.3f (goal: at most 0.5)\n",
            mantida * 1e3, nova * 1e3, mantida / nova);
    }

  private:
    std::map<std::string, double> tempos_, medianas_;
};

} // namespace

int main(int argc, char** argv)
{
    char modelo[] = "/tmp/bench-sefaz-XXXXXX";
    if (!mkdtemp(modelo))
        return 1;
    gPasta = modelo;
    const std::string script = std::string(PDV_SOURCE_DIR) + "/scripts/sefaz-standin";
    if (std::system((script + " start " + gPasta + " >/dev/null").c_str()) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    RazaoReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ImprimirRazao();
    benchmark::Shutdown();
    std::system((script + " stop " + gPasta).c_str());
    std::system(("rm -rf " + gPasta).c_str());
    return 0;
}
