#pragma once
// What the fiscal benchmarks share: their reference, one RSA-2048 PKCS#1 v1.5 SHA-1 signature of a
// block the size of a SignedInfo (OpenSSL EVP, key parsed once), and a console reporter that
// prints every figure of the run as a ratio to it (between medians with --benchmark_repetitions,
// and again between the fastest repetitions).
//
// Header-only: each benchmark binary registers the reference itself, e.g.
//   BENCHMARK(bench::AssinaturaRSA2048SHA1)->Name("BM_AssinaturaRSA2048SHA1")->UseRealTime()
//       ->ComputeStatistics("min", bench::Menor);

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace bench
{

// The fastest repetition: on a loaded machine the other sessions slow some repetitions down, never
// speed one up.
inline double Menor(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// An RSA-2048 key, made once and read back from PEM as a key from a file would be.
inline EVP_PKEY* ChaveRSA()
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
inline const std::string& SignedInfoNFe()
{
    static const std::string texto =
        "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></"
        "CanonicalizationMethod><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod><Reference "
        "URI=\"#NFe35261211222333000181650010000004041482135790\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform><Transform "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></"
        "Transforms><DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod><DigestValue>"
        "qd8Hb1HhSFqNk8cY2v3bJtR2QXU=</DigestValue></Reference></SignedInfo>";
    return texto;
}

// One signature of the SignedInfo per iteration.
inline void AssinaturaRSA2048SHA1(benchmark::State& state)
{
    EVP_PKEY* chave = ChaveRSA();
    const std::string& texto = SignedInfoNFe();
    unsigned char assinatura[512];
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t tamanho = sizeof assinatura;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
        EVP_DigestSign(ctx, assinatura, &tamanho, reinterpret_cast<const unsigned char*>(texto.data()),
                       texto.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(assinatura);
    }
}

// Prints each figure of the run as a ratio to the reference benchmark of the same run.
class RazaoReporter : public benchmark::ConsoleReporter
{
  public:
    RazaoReporter(std::string referencia, std::string meta)
        : referencia_(std::move(referencia) + "/real_time"), meta_(std::move(meta))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const double segundos =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianas_[run.run_name.str()] = segundos;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                menores_[run.run_name.str()] = segundos;
            else if (run.run_type == Run::RT_Iteration)
                segundos_[run.run_name.str()] = segundos;
        }
    }

    // Seconds of the figure (the median when there were repetitions); 0 when it did not run.
    double Segundos(const std::string& nome) const
    {
        const auto m = medianas_.find(nome + "/real_time");
        if (m != medianas_.end())
            return m->second;
        const auto s = segundos_.find(nome + "/real_time");
        return s == segundos_.end() ? 0.0 : s->second;
    }

    void ImprimirRazoes()
    {
        for (const auto& [nome, segundos] : medianas_)
            segundos_[nome] = segundos;
        const auto ref = segundos_.find(referencia_);
        if (ref == segundos_.end() || ref->second <= 0)
            return;
        std::printf("\nRatio to one RSA-2048 SHA-1 signature (%.1f us) of this run:\n", ref->second * 1e6);
        for (const auto& [nome, segundos] : segundos_)
            std::printf("  %-40s %8.3f\n", nome.c_str(), segundos / ref->second);
        if (!meta_.empty())
            std::printf("  %s\n", meta_.c_str());
        const auto refMenor = menores_.find(referencia_);
        if (refMenor == menores_.end() || refMenor->second <= 0)
            return;
        std::printf("\nThe same between the fastest repetitions (signature %.1f us):\n",
                    refMenor->second * 1e6);
        for (const auto& [nome, segundos] : menores_)
            std::printf("  %-40s %8.3f\n", nome.c_str(), segundos / refMenor->second);
    }

  private:
    std::string referencia_, meta_;
    std::map<std::string, double> segundos_, medianas_, menores_;
};

} // namespace bench
