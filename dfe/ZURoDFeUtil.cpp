/*
 * Builds and checks the numbers and XML fragments that fiscal documents need, mostly as free
 * functions that keep no state. BuildAccessKey joins fixed-width fields, draws a numeric code when
 * none is given and closes with a check digit over what was written. The signature helpers work on
 * plain text without parsing the XML, so they depend on how tags and attributes are spelled. The
 * time-zone and city helpers do touch process-wide objects: the shared time-zone settings and one
 * city table whose cache path each call to GetIBGE sets again.
 */
#include "ZURoDFeUtil.h"

#include <cstdint>
#include <memory>

#include <openssl/rand.h>
#include <openssl/sha.h>

#include "Base64.h"
#include "ZURoCalcDigito.h"
#include "ZURoDFe.h"
#include "ZURoDFeConfiguracoes.h"
#include "ZURoDFeException.h"
#include "ZURoFiles.h"
#include "ZURoIBGE.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisTimeZone.h"
#include "fisUF.h"

namespace
{

// Serves both as the Signature's namespace and as the prefix of algorithm names, so the final "#"
// has to stay.
constexpr std::string_view kDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// The decimal digits of the value left-filled with "0" to width; a longer
// text keeps its first width characters.
std::string field(long long value, size_t width)
{
    // At width 3, 7 becomes "007" and 12345 becomes "123".
    std::string digits = std::to_string(value);
    if (digits.size() >= width)
        return digits.substr(0, width);
    return std::string(width - digits.size(), '0') + digits;
}

std::string fieldText(std::string_view digits, size_t width)
{
    // An 11-digit number in a 14-wide field gets three zeros in front.
    if (digits.size() >= width)
        return std::string(digits.substr(0, width));
    return std::string(width - digits.size(), '0') + std::string(digits);
}

int currentTwoDigitYear()
{
    return DecodeDateTime(Now()).year % 100;
}

bool yearWithin(std::string_view digits, int years)
{
    // Reads two characters without checking, so callers must make sure beforehand that the text
    // starts with two digits.
    const int year = (digits[0] - '0') * 10 + (digits[1] - '0');
    const int diff = year - currentTwoDigitYear();
    // With the clock in 2026 and years = 1, the values 25, 26 and 27 pass.
    return diff >= -years && diff <= years;
}

} // namespace

int GenerateNumericCode(int nNF, int digits)
{
    // Nine digits is the upper bound because 10^10 would overflow the 32-bit power, and the code
    // itself must fit an int.
    if (digits < 1 || digits > 9)
        throw EZURoDFeException("Quantidade de dígitos do código numérico inválida: " +
                                std::to_string(digits));
    std::uint32_t power = 1;
    for (int i = 0; i < digits; ++i)
        power *= 10;
    const std::uint32_t count = power - 1; // values 0 .. 10^digits - 2
    // The largest multiple of count that fits: draws at or above it are
    // dropped, so every value is equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) / count * count;
    for (;;) {
        std::uint32_t r = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
            throw EZURoDFeException("Falha ao gerar o código numérico aleatório");
        // For 8 digits count is 99999999 and limit is 42 times that, 4199999958. About 2% of draws
        // fall above it and are repeated; taking their remainder would favour the low codes.
        if (r >= limit)
            continue;
        const int code = static_cast<int>(r % count);
        // A code refused for this document number is drawn again from scratch, which keeps the
        // accepted ones equally likely.
        if (IsAcceptableNumericCode(code, nNF, digits))
            return code;
    }
}

std::string BuildAccessKey(int cUF, TDateTime dEmi, std::string_view CNPJCPF, int serie, int nNF, int tpEmis,
                           int cNF, int modelo, int extraDigit)
{
    const bool extra = extraDigit != -1;
    // The extra digit takes one place from the numeric code, so the key has 43 digits before its
    // check digit either way.
    const int codeDigits = extra ? 7 : 8;
    // The order of the tests matters: a value below -1 becomes 0 only after the draw was decided,
    // so it is written as zeros and not replaced by a random code.
    if (cNF == 0 || cNF == -1)
        cNF = GenerateNumericCode(nNF, codeDigits);
    else if (cNF < -1)
        cNF = 0;
    const TDateTimeParts date = DecodeDateTime(dEmi);
    std::string key;
    key.reserve(44);
    key += field(cUF, 2);
    key += ZeroPadInt(date.year % 100, 2);
    key += ZeroPadInt(date.month, 2);
    // Punctuation is removed before padding; otherwise dots and slashes would take up places in
    // the field.
    key += fieldText(KeepDigits(CNPJCPF), 14);
    key += field(modelo, 2);
    key += field(serie, 3);
    key += field(nNF, 9);
    key += field(tpEmis, 1);
    if (extra)
        key += field(extraDigit, 1);
    key += field(cNF, static_cast<size_t>(codeDigits));
    // Must come last, since it is computed over the 43 digits already in key.
    key += Modulo11CheckDigit(key, 2, 9);
    return key;
}

std::string FormatAccessKey(std::string_view key)
{
    const std::string digits = KeepDigits(key);
    std::string text;
    for (size_t i = 0; i < digits.size(); i += 4) {
        if (i > 0)
            text += ' ';
        // substr stops at the end of the text, so a length that is no multiple of four leaves a
        // shorter last group: ten digits give groups of 4, 4 and 2.
        text += digits.substr(i, 4);
    }
    return text;
}

bool IsValidExportRegistration(std::string_view nRE)
{
    if (nRE.empty() || nRE == "000000000000")
        return true;
    // Also protects what follows: yearWithin and stoi both need digits at these positions.
    if (nRE.size() != 12 || !IsAllDigits(nRE))
        return false;
    const int last = std::stoi(std::string(nRE.substr(9, 3)));
    return yearWithin(nRE, 1) && last >= 1 && last <= 999;
}

bool IsValidDrawbackNumber(std::string_view nDraw)
{
    // Dropping the first two of 11 digits puts the two-digit year in front in both forms, where
    // yearWithin expects it.
    std::string digits = KeepDigits(nDraw);
    if (digits.size() == 11)
        digits = digits.substr(2);
    if (digits.size() != 9)
        return false;
    // The length test above guarantees that digits[8] exists.
    return yearWithin(digits, 2) && Modulo11CheckDigit(digits.substr(0, 8), 2, 9)[0] == digits[8];
}

bool IsValidRECOPINumber(std::string_view nRECOPI)
{
    const std::string digits = KeepDigits(nRECOPI);
    if (digits.size() != 20)
        return false;
    // The second digit is computed over 19 digits, the first check digit among them, so an error
    // in that one upsets both comparisons.
    return Modulo11CheckDigit(digits.substr(0, 18), 1, 18)[0] == digits[18] &&
           Modulo11CheckDigit(digits.substr(0, 19), 1, 19)[0] == digits[19];
}

bool IsValidNVE(std::string_view NVE)
{
    if (NVE.size() != 6)
        return false;
    // Compares ASCII ranges directly, so the result does not vary with the locale and accented
    // letters are refused.
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return letter(NVE[0]) && letter(NVE[1]) && IsAllDigits(NVE.substr(2));
}

bool XmlHasSignature(std::string_view xml)
{
    static constexpr std::string_view kTag = "<signature";
    // Adding to i, rather than subtracting from the size, keeps a text shorter than the tag from
    // wrapping the unsigned arithmetic.
    for (size_t i = 0; i + kTag.size() <= xml.size(); ++i) {
        size_t k = 0;
        // Setting bit 0x20 turns ASCII capitals into small letters. The opening angle bracket
        // already has that bit, so it compares unchanged. A tag with a namespace prefix, such as
        // ds:Signature, does not match.
        while (k < kTag.size() && (xml[i + k] | 0x20) == kTag[k])
            ++k;
        if (k == kTag.size())
            return true;
    }
    return false;
}

std::string BuildSignatureTemplate(std::string_view URI, bool withCertificate,
                                   std::string_view extraAttributes, TSSLDgst digest)
{
    // SHA-1 is the starting choice, so a digest value not handled below ends up with it.
    std::string signatureMethod = std::string(kDSig) + "rsa-sha1";
    std::string digestMethod = std::string(kDSig) + "sha1";
    if (digest == TSSLDgst::dgstSHA256) {
        signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        digestMethod = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (digest == TSSLDgst::dgstSHA512) {
        signatureMethod = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        digestMethod = "http://www.w3.org/2001/04/xmlenc#sha512";
    }
    std::string t = "<Signature xmlns=\"" + std::string(kDSig) + "\"";
    if (!extraAttributes.empty()) {
        // Supplies the blank that must separate the attributes from the xmlns before them, unless
        // the caller already did.
        if (extraAttributes.front() != ' ')
            t += ' ';
        t += extraAttributes;
    }
    t += ">";
    t += "<SignedInfo>";
    t += "<CanonicalizationMethod Algorithm=\"" + std::string(kC14N) + "\" />";
    t += "<SignatureMethod Algorithm=\"" + signatureMethod + "\" />";
    // In XML signatures an empty URI refers to the whole document, while "#" plus an Id refers to
    // one element.
    t += "<Reference URI=\"" + (URI.empty() ? std::string() : "#" + std::string(URI)) + "\">";
    t += "<Transforms>";
    // Takes the Signature element itself out of the digested content, without which filling in the
    // values would invalidate the digest. It comes before the canonicalization, which turns the
    // remaining nodes into bytes.
    t += "<Transform Algorithm=\"" + std::string(kDSig) + "enveloped-signature\" />";
    t += "<Transform Algorithm=\"" + std::string(kC14N) + "\" />";
    t += "</Transforms>";
    t += "<DigestMethod Algorithm=\"" + digestMethod + "\" />";
    t += "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>";
    t += "<KeyInfo>";
    if (withCertificate)
        t += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    t += "</KeyInfo></Signature>";
    return t;
}

std::string ExtractSignatureURI(std::string_view xml, std::string_view element, std::string_view idAttribute)
{
    // Stays 0 when no element is named, or when the named one is not found; the search then takes
    // the first matching attribute of the whole text.
    size_t from = 0;
    if (!element.empty()) {
        std::string open = "<";
        open += element;
        const size_t at = xml.find(open);
        if (at != std::string_view::npos)
            from = at;
    }
    const size_t attr = xml.find(std::string(idAttribute) + "=", from);
    if (attr == std::string_view::npos)
        return {};
    // The value stands between double quotes or apostrophes, whichever comes first.
    const size_t open = xml.find_first_of("\"'", attr + 2);
    if (open == std::string_view::npos)
        throw EZURoDFeException("Não encontrei inicio do URI: aspas inicial");
    // The closing quote must be of the same kind as the opening one, so a value in double quotes
    // may contain an apostrophe.
    const size_t close = xml.find(xml[open], open + 1);
    if (close == std::string_view::npos)
        throw EZURoDFeException("Não encontrei inicio do URI: aspas final");
    return std::string(xml.substr(open + 1, close - open - 1));
}

std::string CalcCSRTHash(std::string_view CSRT, std::string_view chave)
{
    // The order, token first and key second, and the conversion to ANSI bytes both change the
    // hash.
    const Bytes data = NativeToAnsi(std::string(CSRT) + std::string(chave));
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    // Encodes the 20 raw bytes of the digest, not their hexadecimal text.
    return EncodeBase64Bytes(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string InsertRootNamespace(std::string_view xml, std::string_view rootTag, std::string_view namespaceURI)
{
    // The root's start tag: "<" + tag followed by a blank, ">" or "/".
    std::string open = "<";
    open += rootTag;
    size_t at = xml.find(open);
    while (at != std::string_view::npos) {
        // Checking the character after the name keeps root "NFe" from matching a longer tag such
        // as "NFeX"; the search then goes on from the next position.
        const size_t after = at + open.size();
        if (after < xml.size() && (xml[after] == ' ' || xml[after] == '>' || xml[after] == '/' ||
                                   xml[after] == '\t' || xml[after] == '\r' || xml[after] == '\n'))
            break;
        at = xml.find(open, at + 1);
    }
    if (at == std::string_view::npos)
        return {};
    const size_t nameEnd = at + open.size();
    const size_t tagEnd = xml.find('>', nameEnd);
    // A start tag without its closing bracket is taken to run to the end of the text.
    const std::string_view startTag =
        xml.substr(at, tagEnd == std::string_view::npos ? xml.size() - at : tagEnd - at);
    for (size_t p = startTag.find("xmlns"); p != std::string_view::npos; p = startTag.find("xmlns", p + 1)) {
        size_t q = p + 5;
        while (q < startTag.size() && startTag[q] == ' ')
            ++q;
        // Counts only a default namespace: xmlns needs a blank before it and, blanks aside, "="
        // after it. A prefixed declaration such as xmlns:ds has ":" there and does not stop the
        // insertion.
        if (q < startTag.size() && startTag[q] == '=' && p > 0 &&
            (startTag[p - 1] == ' ' || startTag[p - 1] == '\t' || startTag[p - 1] == '\r' ||
             startTag[p - 1] == '\n'))
            return std::string(xml);
    }
    // Cutting right after the tag name keeps what follows it, blanks included, so the other
    // attributes stay separated from the new one.
    std::string result(xml.substr(0, nameEnd));
    result += " xmlns=\"";
    result += namespaceURI;
    result += '"';
    result += xml.substr(nameEnd);
    return result;
}

TDateTime NowInConfiguredTimeZone(const TZURoDFe& component)
{
    const TWebServicesConf& webServices = component.Configuracoes().WebServices();
    return NowInTimeZone(webServices.TimeZoneConf(), webServices.UF());
}

TDateTime NowInTimeZone(const TTimeZoneConf& timeZoneConf, std::string_view uf)
{
    const TDateTime now = Now();
    if (timeZoneConf.ModoDeteccao() == TTimeZoneModoDeteccao::tzSistema)
        return now;
    // GetTimeZoneOffset receives only the state and the time, so the settings have to be in the
    // process-wide object before it is called.
    GetTimeZoneConf().Assign(timeZoneConf);
    const std::string offset = GetTimeZoneOffset(uf, now);
    const TDateTime utc = ZonedTimeToUtc("", now);
    // The bias is in minutes and TDateTime counts days, hence 1440. A bias of 180 takes 0.125 day,
    // three hours, from UTC.
    return utc - TimeZoneTextToBias(offset) / 1440.0;
}

// --- City table ---------------------------------------------------------------

TZURoIBGE& GetIBGE(const std::string& pasta)
{
    static std::unique_ptr<TZURoIBGE> tabela;
    if (!tabela)
        tabela = std::make_unique<TZURoIBGE>();
    // Only the file name survives from the current path. With "/a/x.txt" set and "/b" given, the
    // table moves to x.txt in "/b". The table is shared, so the last folder given holds for
    // whoever keeps the reference.
    std::string nome = tabela->CacheArquivo();
    const size_t barra = nome.find_last_of("/\\");
    if (barra != std::string::npos)
        nome.erase(0, barra + 1);
    if (nome.empty())
        nome = "ZURoIBGE.txt";
    tabela->SetCacheArquivo(WithTrailingBackslash(TrimText(pasta).empty() ? ApplicationFolder() : pasta) + nome);
    return *tabela;
}

void LookupCityByCode(int cMun, std::string& UF, const std::string& pasta, std::string& xMun, bool raiseErrors)
{
    UF.clear();
    xMun.clear();
    // 3550308 / 100000 gives state code 35. Codes of fewer than seven digits are refused, and
    // neither case touches the table.
    if (!IsValidUFCode(cMun / 100000) || cMun < 1000000)
        return;
    try {
        // Obtained inside the try so that a failure to set up the table also follows raiseErrors.
        TZURoIBGE& tabela = GetIBGE(pasta);
        if (tabela.BuscarPorCodigo(cMun) > 0) {
            // The first entry is read only after the search reports at least one match.
            UF = tabela.Cidades()[0]->UF;
            xMun = tabela.Cidades()[0]->Municipio;
        }
    } catch (const std::exception& e) {
        if (raiseErrors)
            throw EZURoDFeException(e.what());
    }
}

int LookupCityCodeByName(const std::string& xMun, const std::string& UF, const std::string& pasta)
{
    TZURoIBGE& tabela = GetIBGE(pasta);
    // There is no try here, unlike in LookupCityByCode, so 0 means that no city was found and not
    // that the table failed.
    if (tabela.BuscarPorNome(xMun, UF, true) > 0)
        return tabela.Cidades()[0]->CodMunicipio;
    return 0;
}
