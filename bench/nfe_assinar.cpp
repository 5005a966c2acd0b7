// Benchmark of signing the 50-item NFC-e through the document list: generation, the signature with
// the key loaded once (libxml2 signer over OpenSSL), the QR code, the second generation and the
// signed text. Its ratio to the RSA-2048 signature of the same run is printed by the reporter in
// nfe_writer.cpp. Goal: at most 1.5.
//
// The certificate is a self-signed RSA-2048 one made once with the openssl command in a temporary
// folder.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "ReferenciaRSA.h"
#include "ZURoDFeSSL.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

namespace
{

std::string ArquivoPFX()
{
    static const std::string pfx = [] {
        const std::string pasta =
            (std::filesystem::temp_directory_path() / ("bench-nfe-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(pasta);
        const std::string comando =
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + pasta + "/key.pem' -out '" + pasta +
            "/cert.pem' -days 30 -subj '/CN=MERCADINHO TESTE' 2>/dev/null && openssl pkcs12 "
            "-export -inkey '" +
            pasta + "/key.pem' -in '" + pasta + "/cert.pem' -out '" + pasta + "/c.pfx' -passout pass:1234";
        if (std::system(comando.c_str()) != 0)
            return std::string();
        return pasta + "/c.pfx";
    }();
    return pfx;
}

// OpenSSL and libxml2 with the test certificate, loaded once before the timing starts.
void ConfigurarHost(nfe::testdocs::THostTeste& host)
{
    host.Ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    host.Ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    host.Ssl.SetArquivoPFX(ArquivoPFX());
    host.Ssl.SetSenha("1234");
    host.Ssl.CarregarCertificado();
}

void BM_AssinarNFCe50Itens(benchmark::State& state)
{
    nfe::testdocs::THostTeste host;
    ConfigurarHost(host);
    nfe::TNotasFiscais notas(&host);
    nfe::NotaFiscal& nota = notas.Add();
    nfe::testdocs::NFCe50Itens(nota.NFe);
    size_t bytes = 0;
    for (auto _ : state) {
        // A sale's document is signed once: the previous round's signature and QR code go.
        nota.NFe.signature.DigestValue.clear();
        nota.NFe.signature.SignatureValue.clear();
        nota.NFe.signature.X509Certificate.clear();
        nota.NFe.infNFeSupl.qrCode.clear();
        nota.NFe.infNFeSupl.urlChave.clear();
        nota.Assinar();
        bytes = nota.XMLAssinado().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AssinarNFCe50Itens)->UseRealTime()->ComputeStatistics("min", bench::Menor);

// A sale's new document each time: a fresh note of the list, the same 50 items under another
// number (so another access key), signed once. Only the signing is timed.
void BM_AssinarNFCe50ItensNova(benchmark::State& state)
{
    nfe::testdocs::THostTeste host;
    ConfigurarHost(host);
    nfe::TNotasFiscais notas(&host);
    int numero = 1000;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        notas.Clear();
        nfe::NotaFiscal& nota = notas.Add();
        nfe::testdocs::NFCe50Itens(nota.NFe);
        nota.NFe.Ide.nNF = ++numero;
        state.ResumeTiming();
        nota.Assinar();
        bytes = nota.XMLAssinado().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AssinarNFCe50ItensNova)->UseRealTime()->ComputeStatistics("min", bench::Menor);

// Validar of the signed 50-item NFC-e against the official schema (compiled once per process).
void BM_ValidarNFCe50Itens(benchmark::State& state)
{
    nfe::testdocs::THostTeste host;
    ConfigurarHost(host);
    host.Conf.Arquivos.PathSchemas = PDV_SOURCE_DIR "/schemas/nfe-4.00";
    nfe::TNotasFiscais notas(&host);
    nfe::NotaFiscal& nota = notas.Add();
    nfe::testdocs::NFCe50Itens(nota.NFe);
    nota.Assinar();
    for (auto _ : state)
        nota.Validar();
}
BENCHMARK(BM_ValidarNFCe50Itens)->UseRealTime()->ComputeStatistics("min", bench::Menor);

// The signer alone on the generated text, to tell its share of the figure above.
void BM_SomenteAssinadorNFCe50Itens(benchmark::State& state)
{
    nfe::testdocs::THostTeste host;
    ConfigurarHost(host);
    nfe::TNotasFiscais notas(&host);
    nfe::NotaFiscal& nota = notas.Add();
    nfe::testdocs::NFCe50Itens(nota.NFe);
    const std::string xml = nota.GerarXML();
    for (auto _ : state) {
        std::string assinado = host.Ssl.Assinar(xml, "NFe", "infNFe");
        benchmark::DoNotOptimize(assinado.data());
    }
}
BENCHMARK(BM_SomenteAssinadorNFCe50Itens)->UseRealTime()->ComputeStatistics("min", bench::Menor);

} // namespace
