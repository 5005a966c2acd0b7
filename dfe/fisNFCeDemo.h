#pragma once
// A 50-item NFC-e written through TGerador with the default options, making
// the calls an NF-e 4.00 document writer makes (ide, emit, 50 det with prod
// and imposto, total, transp, pag, infAdic, infRespTec and the signature
// template). About 1,500 fields and 38 KB. The writer's tests, its benchmark
// and "dfe-check nfce-demo" share it, so all three measure the same document.
//
// The document is fixed: SP, 7 December 2026 10:20:30, key
// 35261211222333000181650010000123451482135790; dhEmi takes its offset from
// GetTimeZoneOffset, so it follows the global time-zone settings.

#include <string>
#include <vector>

#include "fisGerador.h"

struct TNFCeDemoItem {
    std::string cProd, cEAN, xProd, NCM;
    double qCom = 0, vUnCom = 0, vProd = 0, vTotTrib = 0;
    double vICMS = 0, vPIS = 0, vCOFINS = 0;
};

struct TNFCeDemoData {
    std::vector<TNFCeDemoItem> items;
    double vProd = 0, vICMS = 0, vPIS = 0, vCOFINS = 0, vTotTrib = 0;
};

// The 50 items and their totals, built once.
const TNFCeDemoData& NFCeDemoData();
// Writes the whole document into the writer (which should be fresh).
void WriteNFCeDemo(TGerador& g, const TNFCeDemoData& data = NFCeDemoData());
// The access key of the demo document.
inline constexpr const char* kNFCeDemoChave = "35261211222333000181650010000123451482135790";
