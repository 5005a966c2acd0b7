#pragma once
// The test documents of the CF-e library, shared by its tests, the receipt
// layouts' tests and the receipt tool: complete CF-e SAT documents as the
// device returns them, filled field by field, and a sale and its cancellation
// issued for real by the SAT emulator.
//
// The fixed documents have valid check digits (CNPJ, CPF, access keys) and
// totals that add up the way the device adds them (vItem = vProd - vDesc +
// vOutro; vCFe = the items' vProd - vDesc + vOutro - vDescSubtot +
// vAcresSubtot; the subtotal discount shared out over the items).
//
// Used by the tests of this library, of the libraries above it and by tools.

#include <string>

#include "CFe.h"
#include "CFeCanc.h"

namespace sat::testdocs
{

// The software house, emitter and signature the emulator is activated and
// associated with.
inline constexpr const char* CNPJ_SOFTWARE_HOUSE = "16716114000172";
inline constexpr const char* CNPJ_EMITENTE = "11222333000181";
inline constexpr const char* ASSINATURA_AC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";

// What the SAT component puts into the document before each sale: version
// 0.08, software house, checkout 1, homologation, a normal-regime emitter with
// IE and IM.
void ConfigurarCFeTeste(TCFe& c);

// The application's part of a three-item sale (a grocery item with a
// discount, fuel, a service taxed by ISSQN), a subtotal discount, two payments,
// a consumer and infCpl.
void PreencherVendaTeste(TCFe& c);

// That sale as the device returns it (homologation, number 42).
void PreencherDocumentoCompletoTeste(TCFe& c);

// The application's part of the production sale (without Clear): a Simples
// Nacional emitter; fuel (20,5 L at 5,899, an item discount), a grocery item
// (2 units, a surcharge), cheese by weight (1,5 kg) whose description carries
// "<" and ">", a service with an ISSQN deduction; a subtotal discount of 3,00;
// cash 200,00 and a credit card 100,00; a consumer by CPF and name; a delivery
// address; infCpl with ";" line breaks.
void PreencherItensVendaProducao(TCFe& c);

// The production sale as the device returns it: environment production, SAT
// 900004019, CF-e 1234 of 10/12/2026 14:30:05, total 270,57, change 29,43, an
// observation of the tax authority at document level.
void VendaProducao(TCFe& c);

// The cancellation of VendaProducao as the device returns it: CF-e 1235 of
// 10/12/2026 14:45:00, the sale's total and consumer.
void CancelamentoProducao(TCFeCanc& c);

// The real thing: PreencherItensVendaProducao issued through TZURoSAT on the
// SAT emulator library (the file `biblioteca`), then cancelled. The device's
// state, its log and the AD/ADC files go under `pasta` (the emulator is
// pointed at pasta + "/estado" through SAT_EMULADOR_PASTA, left set). The
// documents come back signed by the emulator, homologation, with their keys and
// assinaturaQRCODE. Raises EZURoSATErro when the device refuses a step.
void EmitirVendaECancelamentoNoEmulador(const std::string& biblioteca, const std::string& pasta, TCFe& venda,
                                        TCFeCanc& cancelamento);

} // namespace sat::testdocs
