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

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "fisNFeW.h"
#include "nfeTestDocs.h"

namespace
{

// The fastest repetition: on a loaded machine the other sessions slow some repetitions down, never
// speed one up.
double Menor(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

EVP_PKEY* chaveRSA()
{
    static EVP_PKEY* chave = [] {
        EVP_PKEY* gerada = EVP_RSA_gen(2048);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(bio, gerada, nullptr, nullptr, 0, nullptr, nullptr);
        EVP_PKEY* lida = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        EVP_PKEY_free(gerada);
        return lida;
    }();
    return chave;
}

// A SignedInfo as the NF-e signs it (about 600 bytes).
const std::string kSignedInfo =
    "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><CanonicalizationMethod "
    "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod><SignatureMethod "
    "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod><Reference "
    "URI=\"#NFe35261211222333000181650010000004041482135790\"><Transforms><Transform "
    "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform><Transform "
    "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms><DigestMethod "
    "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod><DigestValue>"
    "qd8Hb1HhSFqNk8cY2v3bJtR2QXU=</DigestValue></Reference></SignedInfo>";

void BM_AssinaturaRSA2048SHA1(benchmark::State& state)
{
    EVP_PKEY* chave = chaveRSA();
    unsigned char assinatura[512];
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t tamanho = sizeof assinatura;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
        EVP_DigestSign(ctx, assinatura, &tamanho, reinterpret_cast<const unsigned char*>(kSignedInfo.data()),
                       kSignedInfo.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(assinatura);
    }
}
BENCHMARK(BM_AssinaturaRSA2048SHA1)->UseRealTime()->ComputeStatistics("min", Menor);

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
BENCHMARK(BM_GerarXmlNFCe50Itens)->UseRealTime()->ComputeStatistics("min", Menor);

// Prints each figure as a ratio to the signature of the same run.
class RazaoReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the medians stand for each benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double segundos = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianas_[run.run_name.str()] = segundos;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                menores_[run.run_name.str()] = segundos;
            else if (run.run_type == Run::RT_Iteration)
                segundos_[run.run_name.str()] = segundos;
        }
    }
    void ImprimirRazoes()
    {
        for (const auto& [nome, segundos] : medianas_)
            segundos_[nome] = segundos;
        const auto ref = segundos_.find("BM_AssinaturaRSA2048SHA1/real_time");
        if (ref == segundos_.end() || ref->second <= 0)
            return;
        std::printf("\nRatio to one RSA-2048 SHA-1 signature (%.1f us) of this run:\n", ref->second * 1e6);
        for (const auto& [nome, segundos] : segundos_)
            std::printf("  %-40s %8.4f\n", nome.c_str(), segundos / ref->second);
        std::printf("  goals for the 50-item NFC-e: GerarXml at most 0.5, reading at most 0.5, Assinar at most 1.5\n");
        const auto refMenor = menores_.find("BM_AssinaturaRSA2048SHA1/real_time");
        if (refMenor == menores_.end() || refMenor->second <= 0)
            return;
        std::printf("\nThe same between the fastest repetitions (signature %.1f us):\n", refMenor->second * 1e6);
        for (const auto& [nome, segundos] : menores_)
            std::printf("  %-40s %8.4f\n", nome.c_str(), segundos / refMenor->second);
    }

  private:
    std::map<std::string, double> segundos_;
    std::map<std::string, double> medianas_;
    std::map<std::string, double> menores_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RazaoReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ImprimirRazoes();
    benchmark::Shutdown();
    return 0;
}
