// Signing a 50-item NFC-e (fisNFCeAssinavel.h: accents, "&", infNFeSupl)
// through TDFeSSL::Assinar, printed as a ratio to the raw OpenSSL RSA-2048
// signature of a SHA-1 digest (EVP_PKEY_sign, key parsed beforehand),
// measured in the same run. The goal is at most 1.5 for both configurations:
// the default one (CryptoAPI and MSXML layers) and OpenSSL with libxml2.
// The DOM road alone (parse, canonicalise, serialise) is shown for comparison.
//
// Figures count only from an optimised build in its own folder:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_dfe && build-rel/bin/bench_dfe --benchmark_filter=Assin
//
// Each benchmark times its own loop with the wall clock, so that the ratio
// can be printed beside it ("razao") and again at the end of the run.

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "ZURoDFeSSL.h"
#include "ZURoDFeXmlAssinador.h"
#include "fisNFCeAssinavel.h"

namespace
{

using Relogio = std::chrono::steady_clock;

// One RSA-2048 key with a self-signed certificate, made once, as PKCS#12.
struct Chave {
    EVP_PKEY* pkey = nullptr;
    std::string pfx;
    Chave()
    {
        pkey = EVP_RSA_gen(2048);
        X509* x = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x), 20261207);
        X509_gmtime_adj(X509_getm_notBefore(x), 0);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 365);
        X509_set_pubkey(x, pkey);
        X509_NAME* nome = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("EMPRESA TESTE LTDA:11222333000181"), -1,
                                   -1, 0);
        X509_set_issuer_name(x, nome);
        X509_sign(x, pkey, EVP_sha256());
        PKCS12* p12 = PKCS12_create("1234", nullptr, pkey, x, nullptr, 0, 0, 0, 0, 0);
        unsigned char* der = nullptr;
        const int n = i2d_PKCS12(p12, &der);
        pfx.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
        OPENSSL_free(der);
        PKCS12_free(p12);
        X509_free(x);
    }
};

const Chave& ChaveBench()
{
    static const Chave c;
    return c;
}

std::map<std::string, double>& Tempos()
{
    static std::map<std::string, double> t;
    return t;
}

double& TempoBruto()
{
    static double t = 0;
    return t;
}

// Prints the ratios once the run is over (the figures it reads are made
// first, so they outlive it).
struct Resumo {
    Resumo()
    {
        Tempos();
        TempoBruto();
    }
    ~Resumo()
    {
        if (TempoBruto() <= 0 || Tempos().empty())
            return;
        std::printf("\nAssinatura da NFC-e de 50 itens / assinatura RSA-2048 bruta (%.1f us) desta execução:\n",
                    TempoBruto() * 1e6);
        for (const auto& [nome, s] : Tempos())
            std::printf("  %-28s %8.1f us   razão %6.2f\n", nome.c_str(), s * 1e6, s / TempoBruto());
    }
} gResumo;

void BM_AssinaturaRsaBruta(benchmark::State& state)
{
    EVP_PKEY* key = ChaveBench().pkey;
    unsigned char digest[20];
    unsigned int n = 0;
    EVP_Digest("documento", 9, digest, &n, EVP_sha1(), nullptr);
    unsigned char sig[512];
    const auto t0 = Relogio::now();
    for (auto _ : state) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        EVP_PKEY_sign_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1());
        size_t len = sizeof sig;
        EVP_PKEY_sign(ctx, sig, &len, digest, n);
        EVP_PKEY_CTX_free(ctx);
        benchmark::DoNotOptimize(sig);
    }
    TempoBruto() = std::chrono::duration<double>(Relogio::now() - t0).count() /
                   static_cast<double>(state.iterations());
}
BENCHMARK(BM_AssinaturaRsaBruta)->UseRealTime();

void Assinar(benchmark::State& state, const char* nome, TSSLCryptLib crypt, TSSLXmlSignLib sign, bool somenteDOM)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(crypt);
    ssl.SetSSLXmlSignLib(sign);
    ssl.SetDadosPFX(ChaveBench().pfx);
    ssl.SetSenha("1234");
    ssl.CarregarCertificado(); // once, not per document
    const std::string& nfce = NFCeParaAssinar();
    TDFeXmlAssinador::SomenteDOM() = somenteDOM;
    size_t bytes = 0;
    const auto t0 = Relogio::now();
    for (auto _ : state) {
        const std::string r = ssl.Assinar(nfce, "NFe", "infNFe");
        bytes = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    const double s =
        std::chrono::duration<double>(Relogio::now() - t0).count() / static_cast<double>(state.iterations());
    TDFeXmlAssinador::SomenteDOM() = false;
    Tempos()[nome] = s;
    state.counters["bytes"] = static_cast<double>(bytes);
    if (TempoBruto() > 0)
        state.counters["razao"] = s / TempoBruto();
}

void BM_AssinarNFCe_Padrao(benchmark::State& state)
{
    Assinar(state, "padrão (WinCrypt+MsXml)", TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsMsXml, false);
}
BENCHMARK(BM_AssinarNFCe_Padrao)->UseRealTime();

void BM_AssinarNFCe_OpenSSLLibXml2(benchmark::State& state)
{
    Assinar(state, "OpenSSL+LibXml2", TSSLCryptLib::cryOpenSSL, TSSLXmlSignLib::xsLibXml2, false);
}
BENCHMARK(BM_AssinarNFCe_OpenSSLLibXml2)->UseRealTime();

void BM_AssinarNFCe_SomenteDOM(benchmark::State& state)
{
    Assinar(state, "OpenSSL+LibXml2, só DOM", TSSLCryptLib::cryOpenSSL, TSSLXmlSignLib::xsLibXml2, true);
}
BENCHMARK(BM_AssinarNFCe_SomenteDOM)->UseRealTime();

} // namespace
