#pragma once
// The test documents of the NF-e library: complete documents built field by field, each one the
// authority would accept (valid check digits of CNPJ, CPF, state registrations, GTINs, IBGE city
// codes and access keys; totals equal to the item sums; ICMS equal to base times rate; payments
// covering vNF with the right change). The emission time is Now() of util's clock, so a test that
// fixes the clock (SetDateTimeClock) gets the same document every time.
//
// All issuers are in São Paulo (cUF 35, city 3550308), layout 4.00, series 1, normal emission; the
// access key, cNF and cDV are filled in as the writer would compute them.
//
// Used by the tests of this library, of the libraries above it and by the benchmarks.

#include <string>

#include "ZURoDates.h"
#include "fisNFe.h"

namespace nfe::testdocs
{

// 1. NFC-e of a Simples Nacional issuer (CRT 1), production, number 101: five items with CSOSN 102,
//    103, 500, 300 and 900, a discount on the first; cash 100,00 and a credit card 60,00 (with its
//    card group) for a total of 152,00, change 8,00; anonymous consumer.
void NFCeSimplesNacional(TNFe& nfe);

// 2. NFC-e of a normal-regime issuer (CRT 3), homologation, number 202: six items with CST 00, 20,
//    40, 41, 60 and 90, PIS and COFINS by rate; consumer identified by CPF; cash and debit card
//    for exactly 139,57.
void NFCeRegimeNormal(TNFe& nfe);

// 3. NF-e (model 55), production, number 303: a recipient with CNPJ, state registration and
//    address; an item with ICMS 10 (tax substitution) and IPI, a second with CST 00; PIS and
//    COFINS; carrier, vehicle, two volumes with seals; invoice with three instalments; cash and
//    bank slip; obsCont; infRespTec.
void NFeModelo55(TNFe& nfe);

// 4. NFC-e of 50 items (CRT 3), production, number 404, whose descriptions carry accents and "&";
//    CST 00 and 60, PIS and COFINS by rate; paid in cash with change.
void NFCe50Itens(TNFe& nfe);

// 5. NF-e (model 55) of an import, production, number 505, for round trips: references in all five
//    forms (NF-e, model 1, producer, CT-e, ECF), import declarations with additions, a medicine
//    with batch tracking, a fuel, item observations, authorised downloads, purchase data,
//    referenced process and infRespTec.
void NFeCompleta(TNFe& nfe);

// The 44-digit access key; the check digit is modulo 11 of the first 43 digits.
std::string ChaveDeAcesso(int cUF, TDateTime dEmi, const std::string& CNPJCPF, int modelo, int serie, int nNF,
                          int tpEmis, int cNF);
// Fills infNFe.ID and cDV from the identification and the issuer (after a change of date, number
// or emission type).
void AtualizarChave(TNFe& nfe);

} // namespace nfe::testdocs
