// Benchmark of the NF-e reader: the 50-item NFC-e of the test documents, written once by the
// writer (about 38 KB), read into a new document each time. Its ratio to the RSA-2048 signature of
// the same run is printed by the reporter in nfe_writer.cpp. Goal: at most 0.5.

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ReferenciaRSA.h"
#include "fisNFeR.h"
#include "fisNFeW.h"
#include "nfeTestDocs.h"

namespace
{

void BM_LerXmlNFCe50Itens(benchmark::State& state)
{
    std::string xml;
    {
        nfe::TNFe doc;
        nfe::testdocs::NFCe50Itens(doc);
        nfe::TNFeW w(doc);
        w.GerarXml();
        xml = w.Gerador.ArquivoFormatoXML;
    }
    for (auto _ : state) {
        nfe::TNFe doc;
        doc.SetXMLString(xml);
        benchmark::DoNotOptimize(doc.Det.Count());
    }
    state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_LerXmlNFCe50Itens)->UseRealTime()->ComputeStatistics("min", bench::Menor);

} // namespace
