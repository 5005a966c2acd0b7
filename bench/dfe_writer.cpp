// Benchmarks of the fiscal XML writer and reader, each printed as a ratio to
// one RSA-2048 signature measured in the same run.
//
// Figures count only from an optimised build in its own folder:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_dfe && build-rel/bin/bench_dfe
// (the binary lands where the build puts executables; find build-rel -name bench_dfe)
//
// References, through OpenSSL: one RSA-2048 PKCS#1 v1.5 SHA-1 signature of a
// 600-byte text with the key parsed once, and the SHA-1 of a 38 KB text. The
// project's goal for a 50-item NFC-e (build, sign, serialise) is 1.5 times
// (one signature + the SHA-1 of 38 KB); writing must stay under 0.5 of the
// signature and reading an authorisation answer under 0.05. Reading the
// 50-item NFC-e back is shown for the document reader, whose goal is 0.5.

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "ReferenciaRSA.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "fisNFCeDemo.h"

namespace
{

// Every figure is taken five times; the fastest run counts, as the one least
// disturbed by other work on the machine.
void Repeated(benchmark::internal::Benchmark* b)
{
    b->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void BM_RsaSign2048Sha1(benchmark::State& state)
{
    const std::string text(600, 'x');
    EVP_PKEY* key = bench::ChaveRSA();
    unsigned char signature[512];
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t length = sizeof signature;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(signature);
    }
}
BENCHMARK(BM_RsaSign2048Sha1)->Apply(Repeated);

void BM_Sha1_38KB(benchmark::State& state)
{
    const std::string text(38 * 1024, 'x');
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha1_38KB)->Apply(Repeated);

void BM_WriteNFCe50(benchmark::State& state)
{
    const TNFCeDemoData& data = NFCeDemoData();
    size_t bytes = 0;
    for (auto _ : state) {
        TGerador g;
        WriteNFCeDemo(g, data);
        bytes = g.ArquivoFormatoXML.size();
        benchmark::DoNotOptimize(g.ArquivoFormatoXML.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteNFCe50)->Apply(Repeated);

// An authorisation answer as the tax authority sends it (about 1 KB).
const std::string kRetEnviNFe =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
    "<soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">"
    "<retEnviNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
    "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
    "<dhRecbto>2026-12-07T10:20:35-03:00</dhRecbto><protNFe versao=\"4.00\"><infProt "
    "Id=\"ID135260000012345\">"
    "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>35261211222333000181650010000123451482135790"
    "</chNFe><dhRecbto>2026-12-07T10:20:35-03:00</dhRecbto><nProt>135260000012345</nProt>"
    "<digVal>qd8Hb1HhSFqNk8cY2v3bJtR2QXU=</digVal><cStat>100</cStat>"
    "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></retEnviNFe></nfeResultMsg>"
    "</soap:Body></soap:Envelope>";

void BM_ReadAuthorisationAnswer(benchmark::State& state)
{
    for (auto _ : state) {
        TLeitor r;
        r.SetArquivo(kRetEnviNFe);
        using K = TfisTipoCampo;
        r.rExtrai(1, "retEnviNFe");
        benchmark::DoNotOptimize(r.rAtributo("versao", "retEnviNFe"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "tpAmb"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "verAplic"));
        benchmark::DoNotOptimize(r.rCampo(K::tcInt, "cStat"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "xMotivo"));
        benchmark::DoNotOptimize(r.rCampo(K::tcInt, "cUF"));
        benchmark::DoNotOptimize(r.rCampo(K::tcDatHor, "dhRecbto"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "cMsg"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "xMsg"));
        r.rExtrai(2, "infRec");
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "nRec"));
        benchmark::DoNotOptimize(r.rCampo(K::tcInt, "tMed"));
        r.rExtrai(2, "protNFe");
        benchmark::DoNotOptimize(r.rAtributo("versao", "protNFe"));
        r.rExtrai(3, "infProt");
        benchmark::DoNotOptimize(r.rAtributo("Id", "infProt"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "tpAmb"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "verAplic"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "chNFe"));
        benchmark::DoNotOptimize(r.rCampo(K::tcDatHor, "dhRecbto"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "nProt"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "digVal"));
        benchmark::DoNotOptimize(r.rCampo(K::tcInt, "cStat"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "xMotivo"));
        benchmark::DoNotOptimize(r.rCampo(K::tcInt, "cMsg"));
        benchmark::DoNotOptimize(r.rCampo(K::tcStr, "xMsg"));
    }
}
BENCHMARK(BM_ReadAuthorisationAnswer)->Apply(Repeated);

// Reading the 50-item NFC-e back the way a document reader walks it: every
// item group by its number, then its product and tax fields.
void BM_ReadNFCe50(benchmark::State& state)
{
    TGerador g;
    WriteNFCeDemo(g);
    const std::string xml = g.ArquivoFormatoXML;
    using K = TfisTipoCampo;
    for (auto _ : state) {
        TLeitor r;
        r.SetArquivo(xml);
        r.rExtrai(1, "infNFe");
        benchmark::DoNotOptimize(r.rAtributo("Id", "infNFe"));
        r.rExtrai(2, "ide");
        benchmark::DoNotOptimize(r.rCampo(K::tcInt, "cUF"));
        benchmark::DoNotOptimize(r.rCampo(K::tcDatHor, "dhEmi"));
        for (int i = 1;; ++i) {
            if (r.rExtrai(2, "det", "", i).empty())
                break;
            benchmark::DoNotOptimize(r.rAtributo("nItem", "det"));
            r.rExtrai(3, "prod");
            for (const char* tag : {"cProd", "cEAN", "xProd", "NCM", "uCom", "cEANTrib", "uTrib", "indTot"})
                benchmark::DoNotOptimize(r.rCampo(K::tcStr, tag));
            benchmark::DoNotOptimize(r.rCampo(K::tcInt, "CFOP"));
            for (const char* tag : {"qCom", "qTrib"})
                benchmark::DoNotOptimize(r.rCampo(K::tcDe4, tag));
            for (const char* tag : {"vUnCom", "vUnTrib"})
                benchmark::DoNotOptimize(r.rCampo(K::tcDe10, tag));
            benchmark::DoNotOptimize(r.rCampo(K::tcDe2, "vProd"));
            r.rExtrai(3, "imposto");
            benchmark::DoNotOptimize(r.rCampo(K::tcDe2, "vTotTrib"));
            r.rExtrai(4, "ICMS00");
            for (const char* tag : {"orig", "CST", "modBC"})
                benchmark::DoNotOptimize(r.rCampo(K::tcStr, tag));
            for (const char* tag : {"vBC", "pICMS", "vICMS"})
                benchmark::DoNotOptimize(r.rCampo(K::tcDe2, tag));
            r.rExtrai(4, "PISAliq");
            benchmark::DoNotOptimize(r.rCampo(K::tcStr, "CST"));
            benchmark::DoNotOptimize(r.rCampo(K::tcDe2, "vPIS"));
            r.rExtrai(4, "COFINSAliq");
            benchmark::DoNotOptimize(r.rCampo(K::tcStr, "CST"));
            benchmark::DoNotOptimize(r.rCampo(K::tcDe2, "vCOFINS"));
        }
        r.rExtrai(2, "ICMSTot");
        benchmark::DoNotOptimize(r.rCampo(K::tcDe2, "vNF"));
    }
}
BENCHMARK(BM_ReadNFCe50)->Apply(Repeated);

// Prints each figure as a ratio to the RSA signature of the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // The "min" aggregate when there is one, else the single run.
            const bool min = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!min && run.run_type != Run::RT_Iteration)
                continue;
            std::string name = run.run_name.function_name;
            if (min || !seconds_.count(name))
                seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    void PrintRatios() const
    {
        const auto ref = seconds_.find("BM_RsaSign2048Sha1");
        if (ref == seconds_.end() || ref->second <= 0)
            return;
        std::printf("\nRatio to one RSA-2048 SHA-1 signature (%.1f us) of this run, fastest of 5:\n",
                    ref->second * 1e6);
        for (const auto& [name, seconds] : seconds_)
            std::printf("  %-40s %8.4f\n", name.c_str(), seconds / ref->second);
        const auto sha = seconds_.find("BM_Sha1_38KB");
        if (sha != seconds_.end())
            std::printf("  goal for a whole NFC-e: 1.5 x (signature + SHA-1 of 38 KB) = %.1f us\n",
                        1.5 * (ref->second + sha->second) * 1e6);
    }

  private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
