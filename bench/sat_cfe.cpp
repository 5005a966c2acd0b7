// Benchmark of a 50-item CF-e sale through the SAT component and the SAT emulator (loaded by the
// component's own driver, dlopen): the sale's XML sent, checked, computed, signed by the device
// (its QR code text and the document) and the returned CF-e read back into the component. Printed
// as a ratio to one RSA-2048 SHA-1 signature measured in the same run. Goal: at most 6.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-rel --target bench_sat && build-rel/bin/bench_sat
//
// The emulator's state lives in a temporary folder (SAT_EMULADOR_PASTA), in /dev/shm when there is
// one, removed at the end. On a busy machine run it with --benchmark_repetitions=9: the ratio is
// then taken between the medians, and printed again between the fastest repetitions.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "Memory.h"
#include "ReferenciaRSA.h"
#include "ZURoSAT.h"

namespace
{

const char* const kCNPJSoftwareHouse = "16716114000172";
const char* const kCNPJEmitente = "11222333000181";
const char* const kSignAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";

// A sale of 50 grocery items with their taxes, paid in cash (about 28 KB).
std::string Venda50Itens()
{
    std::string itens;
    for (int i = 1; i <= 50; ++i) {
        const std::string n = std::to_string(i);
        itens += "<det nItem=\"" + n + "\"><prod><cProd>" + std::string(4 - n.size(), '0') + n +
                 "</cProd><cEAN>7891000100103</cEAN><xProd>PRODUTO DE MERCEARIA NUMERO " + n +
                 "</xProd><NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
                 "<vUnCom>3.33</vUnCom><indRegra>A</indRegra></prod><imposto><vItem12741>0.80</vItem12741>"
                 "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>"
                 "<PIS><PISAliq><CST>01</CST><vBC>6.66</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>"
                 "<COFINS><COFINSAliq><CST>01</CST><vBC>6.66</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq>"
                 "</COFINS></imposto></det>";
    }
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>") +
           kCNPJSoftwareHouse + "</CNPJ><signAC>" + kSignAC +
           "</signAC><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>" + kCNPJEmitente +
           "</CNPJ><IE>111111111111</IE><IM>123123</IM><cRegTribISSQN>3</cRegTribISSQN>"
           "<indRatISSQN>N</indRatISSQN></emit><dest/>" +
           itens +
           "<total><vCFeLei12741>40.00</vCFeLei12741></total><pgto><MP><cMP>01</cMP><vMP>400.00</vMP></MP>"
           "</pgto><infAdic><infCpl>Obrigado pela preferencia</infCpl></infAdic></infCFe></CFe>";
}

BENCHMARK(bench::AssinaturaRSA2048SHA1)
    ->Name("BM_AssinaturaRSA2048SHA1")
    ->UseRealTime()
    ->ComputeStatistics("min", bench::Menor);

void BM_VendaCFe50Itens(benchmark::State& state)
{
    TZURoSAT sat;
    sat.SetModelo(TZURoSATModelo::satDinamico_cdecl);
    sat.SetNomeDLL(SAT_EMULADOR);
    sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = "codigo-123"; };
    sat.OnGetsignAC = [](std::string& c) { c = kSignAC; };
    sat.Inicializar();
    sat.AtivarSAT(1, kCNPJEmitente, 35);
    sat.AssociarAssinatura(std::string(kCNPJSoftwareHouse) + kCNPJEmitente, kSignAC);
    if (sat.Resposta.codigoDeRetorno != 13000) {
        state.SkipWithError("the emulated SAT was not activated");
        return;
    }
    const std::string venda = Venda50Itens();
    for (auto _ : state) {
        sat.EnviarDadosVenda(venda);
        if (sat.Resposta.codigoDeRetorno != 6000 || sat.CFe.Det.Count() != 50) {
            state.SkipWithError(("sale not issued: " + sat.RespostaComando()).c_str());
            break;
        }
    }
    sat.DesInicializar();
}
BENCHMARK(BM_VendaCFe50Itens)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", bench::Menor);

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the checkout sets it up.
    platform::KeepFreedMemory();
    // The emulator's state goes to memory when the machine has a memory file system: the emulator
    // still writes its files, but the disk's time (the machine's, not the checkout's nor the
    // device's) stays out of the figure.
    char modelo[] = "/dev/shm/bench-sat-XXXXXX";
    char modeloTmp[] = "/tmp/bench-sat-XXXXXX";
    const char* pasta = ::mkdtemp(modelo);
    if (!pasta)
        pasta = ::mkdtemp(modeloTmp);
    if (!pasta)
        return 1;
    ::setenv("SAT_EMULADOR_PASTA", pasta, 1);
    benchmark::Initialize(&argc, argv);
    bench::RazaoReporter reporter("BM_AssinaturaRSA2048SHA1", "goal for the 50-item CF-e: at most 6");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ImprimirRazoes();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
    return 0;
}
