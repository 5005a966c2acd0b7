#pragma once
// Routines the fiscal documents share: the 44-digit access key with its random
// numeric code (cNF), the checks of customs and fuel-program numbers, the
// empty XML signature that a signing back end fills and the reference URI it
// signs, the technician's hash, a root-namespace fix-up and the current time in
// the configured zone.
//
// Example: BuildAccessKey(35, 7/12/2026, "11.222.333/0001-81", 1, 12345, 1,
// 48213579, 65) = "35261211222333000181650010000123451482135790".
//
// The current time comes from util's replaceable clock (Now). The numeric code
// is drawn from OpenSSL's generator, so it cannot be guessed from the clock.
// Thread-safe except NowInConfiguredTimeZone, which copies the component's
// settings into the process-wide time-zone settings (see fisTimeZone.h).

#include <string>
#include <string_view>

#include "ZURoDFeSSLTipos.h"
#include "ZURoDates.h"

class TZURoDFe;
class TTimeZoneConf;

// A uniformly drawn code from 0 to 10^digits - 2 (digits 1..9) that
// IsAcceptableNumericCode accepts for the document number.
int GenerateNumericCode(int nNF, int digits);
// The 44-digit access key: cUF (2), YYMM of dEmi (4), the document's digits
// (14), modelo (2), serie (3), nNF (9), tpEmis (1), cNF (8; or the extra digit
// and a 7-digit cNF when extraDigit is not -1) and the check digit. A cNF of 0
// or -1 is drawn; below -1 it is written as zeros. A field longer than its
// width keeps its first (high-order) digits.
std::string BuildAccessKey(int cUF, TDateTime dEmi, std::string_view CNPJCPF, int serie, int nNF, int tpEmis,
                           int cNF, int modelo, int extraDigit = -1);
// The key's digits in groups of four divided by blanks.
std::string FormatAccessKey(std::string_view key);

// Empty, "000000000000", or 12 digits whose year (first two) lies within one
// year of the current one and whose last three are 001..999.
bool IsValidExportRegistration(std::string_view nRE);
// 9 digits (11 lose their first two) whose year lies within two years of the
// current one and whose ninth is the modulo-11 digit of the first eight.
bool IsValidDrawbackNumber(std::string_view nDraw);
// 20 digits whose 19th and 20th are modulo-11 digits (weights 1..18, 1..19).
bool IsValidRECOPINumber(std::string_view nRECOPI);
// Two letters and four digits.
bool IsValidNVE(std::string_view NVE);

// True when the text holds "<signature" in any letter case.
bool XmlHasSignature(std::string_view xml);
// The empty Signature element for the digest: SHA-256 and SHA-512 name their
// RSA and digest algorithms, any other choice rsa-sha1 and sha1. The Reference
// URI is "#" + URI (empty when URI is). extraAttributes go into the Signature
// start tag; withCertificate adds the X509Data block.
std::string BuildSignatureTemplate(std::string_view URI, bool withCertificate = true,
                                   std::string_view extraAttributes = {},
                                   TSSLDgst digest = TSSLDgst::dgstSHA1);
// The value of the identifier attribute of the element (the first element
// when none is named), between double quotes or apostrophes; empty when the
// attribute is absent. Raises EZURoDFeException when a quote is missing.
std::string ExtractSignatureURI(std::string_view xml, std::string_view element = {},
                                std::string_view idAttribute = "Id");
// Base64 of the SHA-1 of CSRT + key (28 characters).
std::string CalcCSRTHash(std::string_view CSRT, std::string_view chave);
// The document whose root element carries xmlns="namespaceURI": added in front
// of the root's other attributes, which stay; a root that already has an xmlns
// is left as it is. Empty when the root is not found.
std::string InsertRootNamespace(std::string_view xml, std::string_view rootTag,
                                std::string_view namespaceURI);
// The current time; outside tzSistema, moved from the system zone to the zone
// the component's settings give for its UF.
TDateTime NowInConfiguredTimeZone(const TZURoDFe& component);
// The same for time-zone settings and a state given apart from a component
// (the settings are copied into the process-wide ones, as above).
TDateTime NowInTimeZone(const TTimeZoneConf& timeZoneConf, std::string_view uf);

// --- City table ---------------------------------------------------------------

class TZURoIBGE;

// The shared city table (created on first use, freed when the program ends),
// its cache file set to the folder given (the program's folder when empty)
// with the file name it already has ("ZURoIBGE.txt" by default).
TZURoIBGE& GetIBGE(const std::string& pasta = {});
// State and name of an IBGE city code; both empty first, and left empty when
// the code's first two digits are no state code or the city is unknown. An
// error of the table is raised again as EZURoDFeException with its message
// when raiseErrors is set, and ignored otherwise.
void LookupCityByCode(int cMun, std::string& UF, const std::string& pasta, std::string& xMun,
                      bool raiseErrors = true);
// The code of the first city of that name in that state, 0 when none. Errors
// of the table propagate unchanged.
int LookupCityCodeByName(const std::string& xMun, const std::string& UF, const std::string& pasta);
