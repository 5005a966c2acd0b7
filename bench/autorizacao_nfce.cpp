// Benchmark of the authorisation of a fresh 50-item NFC-e against the stand-in authority over the
// connection the component keeps: Enviar signs, validates, builds the request, sends it, reads the
// answer and saves the authorised nfeProc. The stand-in reports in each answer the time it spent
// on the request (header X-Standin-Processamento, microseconds); the checkout's share is the wall
// time less that.
//
// The share is printed as a ratio to its floor, measured in the same run: one RSA-2048 SHA-1
// signature plus one exchange of the same sizes (request and answer, headers included) over a kept
// TLS connection with a bare echo server on 127.0.0.1 in this process. Goal: at most 3.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_autorizacao && build-rel/bin/bench_autorizacao
//
// The stand-in is started by scripts/sefaz-standin in a temporary folder and stopped at the end.
// On a busy machine run it with --benchmark_repetitions=9: the ratio is then taken between the
// medians, and printed again between the fastest repetitions.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "ComponenteStandin.h"
#include "Memory.h"
#include "ReferenciaRSA.h"
#include "ZURoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeAutorizacao.h"
#include "nfeTestDocs.h"
#include "nfeWebServices.h"

namespace
{

std::string gPasta;
// Bytes of the last request and answer of the authorisation (headers and body).
size_t gPedido = 0, gResposta = 0;

nfe::TZURoNFe& Componente()
{
    static nfe::TZURoNFe* c = [] {
        // The request and answer are not logged to files; the authorised nfeProc is saved.
        nfe::TZURoNFe* n = bench::ComponenteStandin(gPasta);
        n->Configuracoes().Arquivos().SetSalvar(true);
        n->Configuracoes().Arquivos().SetPathNFe(gPasta + "/notas");
        return n;
    }();
    return *c;
}

// A new sale's document: the 50-item NFC-e of the test documents under the stand-in's
// certificate, in homologation, with a number of its own.
void NovaNota(nfe::TZURoNFe& c)
{
    static int numero = 1000;
    c.NotasFiscais().Clear();
    nfe::NotaFiscal& nota = c.NotasFiscais().Add();
    nfe::testdocs::NFCe50Itens(nota.NFe);
    nota.NFe.Emit.CNPJCPF = "11222333000181";
    nota.NFe.Ide.tpAmb = TfisTipoAmbiente::taHomologacao;
    nota.NFe.Ide.nNF = ++numero;
}

size_t TamanhoCabecalho(const THttpHeader& h)
{
    size_t n = 0;
    for (int i = 0; i < h.Count(); ++i)
        n += h[i].size() + 2;
    return n + 2;
}

// Sends one note; false with the reason when it is not authorised. tempoStandin receives the
// stand-in's own seconds.
bool Autorizar(nfe::TZURoNFe& c, double& tempoStandin, std::string& erro)
{
    try {
        if (!c.Enviar("1", false, true)) {
            erro = "not authorised: " + c.WebServices().Enviar().xMotivo();
            return false;
        }
    } catch (const std::exception& e) {
        erro = e.what();
        return false;
    }
    TDFeSSLHttpClass& http = c.SSL().SSLHttpClass();
    const std::string us = http.HeaderResp.GetHeaderValue("X-Standin-Processamento:");
    if (us.empty()) {
        erro = "the stand-in's answer has no X-Standin-Processamento";
        return false;
    }
    tempoStandin = std::stod(us) * 1e-6;
    gPedido = http.DataReq.size() + TamanhoCabecalho(http.HeaderReq) + 80;
    gResposta = http.DataResp.size() + TamanhoCabecalho(http.HeaderResp) + 20;
    return true;
}

void BM_EnviarNFCe50Itens(benchmark::State& state)
{
    nfe::TZURoNFe& c = Componente();
    double standin = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NovaNota(c);
        state.ResumeTiming();
        double s = 0;
        std::string erro;
        if (!Autorizar(c, s, erro)) {
            state.SkipWithError(erro.c_str());
            break;
        }
        standin += s;
    }
    state.counters["standin_ms"] = benchmark::Counter(standin * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EnviarNFCe50Itens)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", bench::Menor);

// Assinar of a sale's new document through the component, as Enviar starts: the signed text and
// its QR code, under the component's configuration (services table, CSC, certificate).
void BM_AssinarNFCe50ItensNova(benchmark::State& state)
{
    nfe::TZURoNFe& c = Componente();
    for (auto _ : state) {
        state.PauseTiming();
        NovaNota(c);
        state.ResumeTiming();
        c.NotasFiscais().Assinar();
    }
}
BENCHMARK(BM_AssinarNFCe50ItensNova)->UseRealTime()->ComputeStatistics("min", bench::Menor);

BENCHMARK(bench::AssinaturaRSA2048SHA1)
    ->Name("BM_AssinaturaRSA2048SHA1")
    ->UseRealTime()
    ->ComputeStatistics("min", bench::Menor);

// --- The exchange of the floor ----------------------------------------------------------------

// A bare TLS server on 127.0.0.1 for one connection: reads gPedido bytes, writes gResposta bytes,
// until the client goes.
class ServidorEco
{
  public:
    ServidorEco()
    {
        FEscuta = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in end{};
        end.sin_family = AF_INET;
        end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FEscuta, reinterpret_cast<sockaddr*>(&end), sizeof end);
        ::listen(FEscuta, 1);
        socklen_t tam = sizeof end;
        ::getsockname(FEscuta, reinterpret_cast<sockaddr*>(&end), &tam);
        FPorta = ntohs(end.sin_port);
        FCtx = SSL_CTX_new(TLS_server_method());
        const std::string certs = gPasta + "/certs/";
        SSL_CTX_use_certificate_file(FCtx, (certs + "servidor.pem").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(FCtx, (certs + "servidor.key").c_str(), SSL_FILETYPE_PEM);
        FThread = std::thread([this] { Servir(); });
    }
    ~ServidorEco()
    {
        ::shutdown(FEscuta, SHUT_RDWR);
        ::close(FEscuta);
        FThread.join();
        SSL_CTX_free(FCtx);
    }
    int Porta() const { return FPorta; }

  private:
    void Servir()
    {
        const int s = ::accept(FEscuta, nullptr, nullptr);
        if (s < 0)
            return;
        const int um = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        SSL* ssl = SSL_new(FCtx);
        SSL_set_fd(ssl, s);
        if (SSL_accept(ssl) == 1) {
            std::string buf(1 << 16, '\0');
            const std::string resposta(gResposta, 'r');
            for (;;) {
                size_t lidos = 0;
                while (lidos < gPedido) {
                    const int n = SSL_read(ssl, buf.data(), static_cast<int>(buf.size()));
                    if (n <= 0)
                        break;
                    lidos += static_cast<size_t>(n);
                }
                if (lidos < gPedido ||
                    SSL_write(ssl, resposta.data(), static_cast<int>(resposta.size())) <= 0)
                    break;
            }
        }
        SSL_free(ssl);
        ::close(s);
    }

    int FEscuta = -1;
    int FPorta = 0;
    SSL_CTX* FCtx = nullptr;
    std::thread FThread;
};

void BM_TrocaTLSConexaoMantida(benchmark::State& state)
{
    ServidorEco servidor;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    end.sin_port = htons(static_cast<uint16_t>(servidor.Porta()));
    const int um = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    if (::connect(s, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 || !SSL_set_fd(ssl, s) ||
        SSL_connect(ssl) != 1) {
        state.SkipWithError("no TLS connection with the echo server");
    } else {
        const std::string pedido(gPedido, 'p');
        std::string buf(1 << 16, '\0');
        for (auto _ : state) {
            SSL_write(ssl, pedido.data(), static_cast<int>(pedido.size()));
            size_t lidos = 0;
            while (lidos < gResposta) {
                const int n = SSL_read(ssl, buf.data(), static_cast<int>(buf.size()));
                if (n <= 0)
                    break;
                lidos += static_cast<size_t>(n);
            }
            if (lidos < gResposta) {
                state.SkipWithError("the echo server went");
                break;
            }
        }
        SSL_shutdown(ssl);
    }
    state.counters["pedido_bytes"] = static_cast<double>(gPedido);
    state.counters["resposta_bytes"] = static_cast<double>(gResposta);
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(s);
}
BENCHMARK(BM_TrocaTLSConexaoMantida)->UseRealTime()->ComputeStatistics("min", bench::Menor);

// Prints the checkout's share of the authorisation as a ratio to its floor.
class ReporterAutorizacao : public bench::RazaoReporter
{
  public:
    ReporterAutorizacao() : RazaoReporter("BM_AssinaturaRSA2048SHA1", {}) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        RazaoReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_name.function_name != "BM_EnviarNFCe50Itens")
                continue;
            const auto c = run.counters.find("standin_ms");
            if (c == run.counters.end())
                continue;
            const bool mediana = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (mediana || (run.run_type == Run::RT_Iteration && !temMediana_))
                standin_ = c->second.value * 1e-3;
            temMediana_ = temMediana_ || mediana;
        }
    }

    void ImprimirParcela()
    {
        const double enviar = Segundos("BM_EnviarNFCe50Itens");
        const double rsa = Segundos("BM_AssinaturaRSA2048SHA1");
        const double troca = Segundos("BM_TrocaTLSConexaoMantida");
        if (enviar <= 0 || rsa <= 0 || troca <= 0)
            return;
        const double parcela = enviar - standin_, piso = rsa + troca;
        std::printf("\nEnviar of a fresh 50-item NFC-e: %.3f ms wall, of which %.3f ms in the stand-in\n",
                    enviar * 1e3, standin_ * 1e3);
        std::printf("floor: one RSA-2048 SHA-1 signature %.3f ms + one kept-connection TLS exchange "
                    "(%zu / %zu bytes) %.3f ms = %.3f ms\n",
                    rsa * 1e3, gPedido, gResposta, troca * 1e3, piso * 1e3);
        std::printf("checkout's share %.3f ms; ratio to the floor %.2f (goal: at most 3)\n", parcela * 1e3,
                    parcela / piso);
    }

  private:
    double standin_ = 0;
    bool temMediana_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the checkout sets it up.
    platform::KeepFreedMemory();
    // The stand-in's folder, the notes and every file written go to memory when the machine has a
    // memory file system: the checkout still writes and flushes its files, but the disk's flush
    // time (the machine's, not the checkout's) stays out of the figure.
    char modelo[] = "/dev/shm/bench-autorizacao-XXXXXX";
    char modeloTmp[] = "/tmp/bench-autorizacao-XXXXXX";
    const char* pasta = ::mkdtemp(modelo);
    if (!pasta)
        pasta = ::mkdtemp(modeloTmp);
    if (!pasta)
        return 1;
    gPasta = pasta;
    const std::string script = std::string(PDV_SOURCE_DIR) + "/scripts/sefaz-standin";
    if (std::system((script + " start " + gPasta + " >/dev/null").c_str()) != 0)
        return 1;
    int rc = 0;
    {
        // One authorisation first: the sizes of the exchange, the connection and the process's
        // one-off work (schemas, certificate) are then in place, as in a shop's day.
        nfe::TZURoNFe& c = Componente();
        NovaNota(c);
        double s = 0;
        std::string erro;
        if (!Autorizar(c, s, erro)) {
            std::fprintf(stderr, "first authorisation failed: %s\n", erro.c_str());
            rc = 1;
        }
    }
    if (rc == 0) {
        benchmark::Initialize(&argc, argv);
        ReporterAutorizacao reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.ImprimirRazoes();
        reporter.ImprimirParcela();
        benchmark::Shutdown();
    }
    std::system((script + " stop " + gPasta).c_str());
    std::error_code ec;
    std::filesystem::remove_all(gPasta, ec);
    return rc;
}
