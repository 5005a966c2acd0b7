/*
 * Checks the QR-code text and the consultation address that TZURoNFe gives for an NFC-e, first on
 * the component and at the end through nfe-check. A typical test sets up a component with
 * Configurar, loads the services table and writes its own addresses over it, then asks for the
 * text through QRCode, which fixes the emission time, amounts and digest so that only state, key,
 * recipient, layout and environment vary. Expected hashes are literals, so changing the CSC, the
 * digest or one of those fixed values means computing them again.
 */
#include <clocale>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "SefazStandin.h"
#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "fisNFeW.h"
#include "fisTimeZone.h"
#include "fisUF.h"
#include "nfeTestDocs.h"

using namespace nfe;

namespace
{

// A made-up CSC; keys with correct check digits (issuer CNPJ 11.222.333/0001-81); the recipient CPF
// 123.456.789-09.
const char* const kCSC = "0123456789ABCDEF0123456789ABCDEF0123";
// The two keys differ in their 35th digit, the emission type, and in the check digit that closes
// them. With all else equal, that is what separates the short on-line text of version 2 from the
// longer off-line one.
const char* const kChaveNormal = "35240111222333000181650010000001231123456708";  // emission type 1
const char* const kChaveOffLine = "35240111222333000181650010000001239123456703"; // emission type 9
const char* const kDigest = "EfatjsUqKYSrqv18O1FlA3hcIHI=";
// Has no question mark, so the expected texts show the component adding ?p= for version 2 and ?
// for version 1.
const char* const kBase = "https://127.0.0.1:8443/qrcode";

void Configurar(TZURoNFe& c, TfisVersaoQrCode versao = TfisVersaoQrCode::veqr200)
{
    c.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
    // Version 1 carries this identifier as it stands, cIdToken=000001, while version 2 shows it as
    // 1.
    c.Configuracoes().Geral().SetIdCSC("000001");
    c.Configuracoes().Geral().SetCSC(kCSC);
    c.Configuracoes().Geral().SetVersaoQRCode(versao);
    // The state's own offset whatever the machine's zone (-03:00 in SP and MG, -04:00 in MS).
    c.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
}

// State 35 in homologation gives NFCe_SP_H. Every environment other than production gets the _H
// ending.
std::string Secao(int cUF, TfisTipoAmbiente amb)
{
    return "NFCe_" + UFCodeToAbbrev(cUF) + (amb == TfisTipoAmbiente::taProducao ? "_P" : "_H");
}

// Every QR-code key of the state's homologation section gives that base.
void TrocarBase(TZURoNFe& c, int cUF, const std::string& base)
{
    // The table is loaded first so that the writes below go over its addresses.
    c.LoadServicesIni();
    const std::string secao = Secao(cUF, TfisTipoAmbiente::taHomologacao);
    // Writing all three keys keeps a case independent of which key its version reads; that choice
    // has its own test further down.
    for (const char* chave : {"URL-QRCode", "URL-QRCode_1.00", "URL-QRCode_2.00"})
        c.IniParams().WriteString(secao, chave, base);
}

// The time is passed without a remembered offset, so the one in the text comes from the state. The
// amounts also show the formatting: 10.5 has to appear as 10.50 and zero as 0.00.
std::string QRCode(TZURoNFe& c, int cUF, const std::string& chave, const std::string& dest,
                   double layout = 4.0, TfisTipoAmbiente amb = TfisTipoAmbiente::taHomologacao)
{
    return c.GetURLQRCode(cUF, amb, chave, dest, EncodeDateTime(2024, 1, 15, 10, 30, 0), Money::Parse("10.5"),
                          Money(0), kDigest, layout);
}

} // namespace

// Expected texts computed apart from this code with Python's hashlib, e.g. for the on-line v2 case:
//   hashlib.sha1(b"35240111222333000181650010000001231123456708|2|2|1" + CSC).hexdigest().upper()
// and for v1 the parameter text "chNFe=...&cIdToken=" + "000001" + CSC, the dhEmi and digVal being
// "2024-01-15T10:30:00-03:00".encode().hex() and the digest's .encode().hex() (upper case but in
// states 35, 41 and 50). Emission 15/01/2024 10:30:00, vNF 10.5, vICMS 0, IdCSC "000001", tpAmb 2.
TEST(QRCode, TextsMatchIndependentlyComputedHashes)
{
    // After the key come the version 2, the environment 2, the CSC identifier 1 and the hash. An
    // on-line note carries no date, amount or digest.
    const std::string v2Normal = std::string(kBase) + "?p=35240111222333000181650010000001231123456708|2|2|1|"
                                                      "5115EA022CA43824FF2CA1E306785157C8E4A677";
    // An off-line note adds the day of emission (15), the amount and the digest written as hex of
    // its characters: Efatj becomes 456661746a.
    const std::string v2OffLineMinusc = std::string(kBase) +
                                        "?p=35240111222333000181650010000001239123456703|2|2|15|10.50|"
                                        "456661746a7355714b595372717631384f31466c413368634948493d|1|"
                                        "01D36BCABE85F8846741B84DC33E734C8DA7CEE7";
    // Differs from the lower-case text in more than the hex letters: the hash is taken over the
    // text, so a change of case gives another hash.
    const std::string v2OffLineMaiusc = std::string(kBase) +
                                        "?p=35240111222333000181650010000001239123456703|2|2|15|10.50|"
                                        "456661746A7355714B595372717631384F31466C413368634948493D|1|"
                                        "FA98E5B7988626715857AA75ECBF8B4203125CCB";
    // Kept without a base because it is joined once with ? and once with &. The hash is the same
    // in both, which shows that the base address is not part of what is hashed.
    const std::string v1Parametros =
        "chNFe=35240111222333000181650010000001231123456708&nVersao=100&tpAmb=2"
        "&cDest=12345678909&dhEmi=323032342D30312D31355431303A33303A30302D30333A3030"
        "&vNF=10.50&vICMS=0.00&digVal=456661746A7355714B595372717631384F31466C41336863"
        "4948493D&cIdToken=000001&cHashQRCode=5431D3ADC58D236D7328C4C486B70FF15595E38A";
    const std::string v1MG = std::string(kBase) + "?" + v1Parametros;

    // base is the address put into the services table, esperado the complete text expected, and
    // nome only labels a failure.
    struct Caso {
        const char* nome;
        int cUF;
        const char* chave;
        const char* dest;
        double layout;
        TfisVersaoQrCode versao;
        std::string base;
        std::string esperado;
    };
    // Cases come in pairs that change one thing, such as the state with the same off-line key, or
    // the recipient with and without spaces, so that a failing name points at the rule involved.
    // Several share one expected text to show that the difference must have no effect.
    const Caso casos[] = {
        {"v2 on-line (recipient not in v2)", 35, kChaveNormal, "12345678909", 4.0, TfisVersaoQrCode::veqr200,
         kBase, v2Normal},
        {"v2 off-line SP: lower-case hex", 35, kChaveOffLine, "", 4.0, TfisVersaoQrCode::veqr200, kBase,
         v2OffLineMinusc},
        {"v2 off-line PR: lower-case hex", 41, kChaveOffLine, "", 4.0, TfisVersaoQrCode::veqr200, kBase,
         v2OffLineMinusc},
        {"v2 off-line MS: lower-case hex", 50, kChaveOffLine, "", 4.0, TfisVersaoQrCode::veqr200, kBase,
         v2OffLineMinusc},
        {"v2 off-line MG: upper-case hex", 31, kChaveOffLine, "", 4.0, TfisVersaoQrCode::veqr200, kBase,
         v2OffLineMaiusc},
        {"v2 base already holding ?p=", 35, kChaveNormal, "", 4.0, TfisVersaoQrCode::veqr200,
         std::string(kBase) + "?p=", v2Normal},
        {"v2 key digits used as given", 35, "3524 0111 2223 3300 0181 6500 1000 0001 2311 2345 6708", "", 4.0,
         TfisVersaoQrCode::veqr200, kBase, v2Normal},
        {"v1 with recipient, upper-case hex", 31, kChaveNormal, "12345678909", 4.0, TfisVersaoQrCode::veqr100,
         kBase, v1MG},
        {"v1 recipient trimmed", 31, kChaveNormal, "  12345678909 ", 4.0, TfisVersaoQrCode::veqr100, kBase,
         v1MG},
        {"v1 without recipient: no cDest", 31, kChaveNormal, "", 4.0, TfisVersaoQrCode::veqr100, kBase,
         std::string(kBase) +
             "?chNFe=35240111222333000181650010000001231123456708&nVersao=100&tpAmb=2"
             "&dhEmi=323032342D30312D31355431303A33303A30302D30333A3030&vNF=10.50&vICMS=0.00"
             "&digVal=456661746A7355714B595372717631384F31466C413368634948493D&cIdToken=000001"
             "&cHashQRCode=368CEA21717E7308D6525F17C97E5ADDC44D369F"},
        {"v1 SP: lower-case hex, upper-case hash", 35, kChaveNormal, "12345678909", 4.0,
         TfisVersaoQrCode::veqr100, kBase,
         std::string(kBase) +
             "?chNFe=35240111222333000181650010000001231123456708&nVersao=100&tpAmb=2&cDest=12345678909"
             "&dhEmi=323032342d30312d31355431303a33303a30302d30333a3030&vNF=10.50&vICMS=0.00"
             "&digVal=456661746a7355714b595372717631384f31466c413368634948493d&cIdToken=000001"
             "&cHashQRCode=4F9029B789A9A0CFCF3785928E3DBB6B27A050E2"},
        {"v1 MS: -04:00 and lower-case hex", 50, kChaveNormal, "12345678909", 4.0, TfisVersaoQrCode::veqr100,
         kBase,
         std::string(kBase) +
             "?chNFe=35240111222333000181650010000001231123456708&nVersao=100&tpAmb=2&cDest=12345678909"
             "&dhEmi=323032342d30312d31355431303a33303a30302d30343a3030&vNF=10.50&vICMS=0.00"
             "&digVal=456661746a7355714b595372717631384f31466c413368634948493d&cIdToken=000001"
             "&cHashQRCode=DF1E0EA8B63D8BD5998DCC14A97704E60900EBF0"},
        {"v1 base with a query goes on with &", 31, kChaveNormal, "12345678909", 4.0,
         TfisVersaoQrCode::veqr100, "https://127.0.0.1:8443/nfce?tipo=qr",
         "https://127.0.0.1:8443/nfce?tipo=qr&" + v1Parametros},
        {"layout 4.00 with version 0 gives v1", 31, kChaveNormal, "12345678909", 4.0,
         TfisVersaoQrCode::veqr000, kBase, v1MG},
        {"layout 3.10 gives v1 whatever is configured", 31, kChaveNormal, "12345678909", 3.1,
         TfisVersaoQrCode::veqr200, kBase, v1MG},
    };
    // A new component for each case keeps the version and addresses of one from reaching the next.
    for (const Caso& caso : casos) {
        TZURoNFe c;
        Configurar(c, caso.versao);
        TrocarBase(c, caso.cUF, caso.base);
        EXPECT_EQ(QRCode(c, caso.cUF, caso.chave, caso.dest, caso.layout), caso.esperado) << caso.nome;
    }
}

TEST(QRCode, IdCSCWithoutLeadingZerosInV2AndAmountsWithPointWhateverTheLocale)
{
    // The returned pointer belongs to the C library and a later setlocale may overwrite what it
    // points to, hence the copy into a string before the locale is changed.
    const char* const anterior = std::setlocale(LC_ALL, nullptr);
    const std::string salvo = anterior ? anterior : "C";
    // Where this locale is not installed the call returns null and changes nothing. The test still
    // runs, but then says nothing about a decimal comma; the failure message mentions it.
    const bool alemao = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr; // ',' as decimal separator

    TZURoNFe c;
    Configurar(c);
    c.Configuracoes().Geral().SetIdCSC("123");
    TrocarBase(c, 35, kBase);
    // hashlib.sha1(b"35240111222333000181650010000001231123456708|2|2|123" + CSC)
    EXPECT_EQ(QRCode(c, 35, kChaveNormal, ""), std::string(kBase) +
                                                   "?p=35240111222333000181650010000001231123456708|2|2|123|"
                                                   "705C00525AE219B81F26522BF1E8962B2EEF8266");
    const std::string offLine = QRCode(c, 35, kChaveOffLine, "");
    // A number formatted by the German locale would give 10,50 here, and the search would fail.
    EXPECT_NE(offLine.find("|15|10.50|"), std::string::npos)
        << offLine << (alemao ? "" : " (locale not available)");

    // The locale belongs to the whole process, so leaving it changed would reach the tests that
    // run later.
    std::setlocale(LC_ALL, salvo.c_str());
}

// Version 1 carries dhEmi as the document writes it: a document dated -04:00 in a state whose
// offset is -03:00 keeps its -04:00 (hash computed apart, as above, over
// "2024-01-15T10:30:00-04:00"); a moment other than the one read takes the state's offset.
TEST(QRCode, Version1CarriesTheEmissionTimeAsTheDocumentWritesIt)
{
    TZURoNFe c;
    Configurar(c, TfisVersaoQrCode::veqr100);
    TrocarBase(c, 31, kBase);
    const TDateTime emissao = EncodeDateTime(2024, 1, 15, 10, 30, 0);
    TFusoLido lido;
    // Remembers the time as text, offset included. The lookup below hands it over together with a
    // moment, and the offset counts only while the two agree.
    lido.Lembrar("2024-01-15T10:30:00-04:00");
    // Only the moment varies between the two calls; the remembered text is the same.
    const auto qr = [&](TDateTime quando) {
        return c.GetURLQRCode(31, TfisTipoAmbiente::taHomologacao, kChaveNormal, "12345678909", quando,
                              Money::Parse("10.5"), Money(0), kDigest, 4.0, lido);
    };
    // The dhEmi value ends in 2D30343A3030, which is the hex of -04:00, although the state's own
    // offset is -03:00.
    EXPECT_EQ(qr(emissao),
              std::string(kBase) +
                  "?chNFe=35240111222333000181650010000001231123456708&nVersao=100&tpAmb=2"
                  "&cDest=12345678909&dhEmi=323032342D30312D31355431303A33303A30302D30343A3030"
                  "&vNF=10.50&vICMS=0.00&digVal=456661746A7355714B595372717631384F31466C41336863"
                  "4948493D&cIdToken=000001&cHashQRCode=D70276CAAB50ED194CFBBE57BCF94D3E54444566");
    // One minute later than the remembered text, so that text no longer applies: the hex reads
    // 10:31:00-03:00, with the state's offset.
    EXPECT_NE(qr(EncodeDateTime(2024, 1, 15, 10, 31, 0))
                  .find("&dhEmi=323032342D30312D31355431303A33313A30302D30333A3030&"),
              std::string::npos);

    // From a document read: the NFC-e sample dated -04:00, its QR code built from what was read.
    TNFe doc;
    testdocs::NFCeSimplesNacional(doc);
    // State 31 uses upper-case hex, which the conversion below has to match.
    doc.Ide.cUF = 31;
    TNFeW w(doc);
    w.GerarXml();
    std::string xml = w.Gerador.ArquivoFormatoXML;
    // Seven is the length of the opening tag, so dh points at the first character of the value.
    // The date and time take 19 characters and the offset the next 6.
    const size_t dh = xml.find("<dhEmi>") + 7;
    // Confirms that these six characters are the offset before they are overwritten; otherwise the
    // replacement could damage another part of the XML.
    ASSERT_EQ(xml.substr(dh + 19, 6), "-03:00");
    xml.replace(dh + 19, 6, "-04:00");
    TNFe lidoDoc;
    lidoDoc.SetXMLString(xml);
    const std::string texto = xml.substr(dh, 25);
    std::string hex;
    // unsigned char keeps both table indexes between 0 and 15. The character 2, code 0x32, gives
    // 32.
    for (const unsigned char ch : texto) {
        static const char* const d = "0123456789ABCDEF";
        hex += d[ch >> 4];
        hex += d[ch & 15];
    }
    // Moment and offset both come from the same reading of the document, so they agree and the
    // -04:00 has to survive.
    const std::string v1 = c.GetURLQRCode(lidoDoc.Ide.cUF, TfisTipoAmbiente::taHomologacao, lidoDoc.infNFe.ID,
                                          "", lidoDoc.Ide.dEmi, lidoDoc.Total.ICMSTot.vNF,
                                          lidoDoc.Total.ICMSTot.vICMS, kDigest, 4.0, lidoDoc.Ide.dEmiFuso);
    // The & on both sides makes the search match the complete value, not just a part of a longer
    // one.
    EXPECT_NE(v1.find("&dhEmi=" + hex + "&"), std::string::npos) << texto << "\n" << v1;
}

TEST(QRCode, EmptyCSCIsRefused)
{
    TZURoNFe c;
    Configurar(c);
    // Blanks alone count as no CSC, so the message is the one for a missing value.
    c.Configuracoes().Geral().SetCSC("   ");
    for (const auto versao : {TfisVersaoQrCode::veqr100, TfisVersaoQrCode::veqr200}) {
        c.Configuracoes().Geral().SetVersaoQRCode(versao);
        try {
            QRCode(c, 35, kChaveNormal, "");
            // Reached only when no exception came. The try block is used because the message has
            // to be compared as well as the type.
            ADD_FAILURE() << "a QR code without CSC";
        } catch (const EZURoDFeException& e) {
            EXPECT_STREQ(e.what(), "CSC não informado.");
        }
    }
}

// Each state's base of version 2 is its "_2.00" key, not the plain one (made different here).
TEST(QRCode, EveryStateTakesItsVersion2BaseAndConsultationAddress)
{
    TZURoNFe c;
    Configurar(c);
    c.LoadServicesIni();
    int estados = 0;
    // Sweeps the whole range of state codes. Numbers with no abbreviation, such as 18 or 34, are
    // gaps and are skipped.
    for (int cUF = 11; cUF <= 53; ++cUF) {
        if (UFCodeToAbbrev(cUF).empty())
            continue;
        ++estados;
        for (const auto amb : {TfisTipoAmbiente::taProducao, TfisTipoAmbiente::taHomologacao}) {
            const std::string secao = Secao(cUF, amb);
            // The expected addresses are taken from the table itself, before the plain keys are
            // overwritten, so the test does not repeat any address.
            const std::string base = c.IniParams().ReadString(secao, "URL-QRCode_2.00", "");
            const std::string consulta = c.IniParams().ReadString(secao, "URL-ConsultaNFCe_2.00", "");
            // An empty base would let the comparison below pass with nothing but ?p= in it.
            ASSERT_FALSE(base.empty()) << secao;
            ASSERT_FALSE(consulta.empty()) << secao;
            c.IniParams().WriteString(secao, "URL-QRCode", "http://sem-versao/qrcode");
            c.IniParams().WriteString(secao, "URL-ConsultaNFCe", "http://sem-versao/consulta");

            const std::string texto = QRCode(c, cUF, kChaveNormal, "", 4.0, amb);
            // The three extra characters are ?p=, which shows that the base ends exactly where the
            // parameters begin.
            EXPECT_EQ(texto.substr(0, base.size() + 3), base + "?p=") << secao;
            EXPECT_EQ(c.GetURLConsultaNFCe(cUF, amb, 4.0), consulta) << secao;
        }
    }
    // Guards the skip above: a state whose abbreviation went missing would otherwise drop out of
    // the test unnoticed.
    EXPECT_EQ(estados, 27);
}

// Version 2 reads "_2.00", version 1 "_1.00" (also for a 4.00 note configured with version 0),
// and a note of layout 3.10 the plain key.
TEST(QRCode, VersionChoosesTheKeyOfTheServicesTable)
{
    struct Caso {
        double layout;
        TfisVersaoQrCode versao;
        const char* base;
    };
    // Each base ends with the start of the parameters, so a case checks both the key read and the
    // form of the text. The last row asks for version 2 with layout 3.10 and still expects the
    // version 1 form.
    const Caso casos[] = {{4.0, TfisVersaoQrCode::veqr200, "http://v2/qr?p="},
                          {4.0, TfisVersaoQrCode::veqr100, "http://v1/qr?chNFe="},
                          {4.0, TfisVersaoQrCode::veqr000, "http://v1/qr?chNFe="},
                          {3.1, TfisVersaoQrCode::veqr200, "http://plain/qr?chNFe="}};
    for (const Caso& caso : casos) {
        TZURoNFe c;
        Configurar(c, caso.versao);
        c.LoadServicesIni();
        const std::string secao = Secao(31, TfisTipoAmbiente::taHomologacao);
        c.IniParams().WriteString(secao, "URL-QRCode", "http://plain/qr");
        c.IniParams().WriteString(secao, "URL-QRCode_1.00", "http://v1/qr");
        c.IniParams().WriteString(secao, "URL-QRCode_2.00", "http://v2/qr");
        c.IniParams().WriteString(secao, "URL-ConsultaNFCe", "http://plain/consulta");
        c.IniParams().WriteString(secao, "URL-ConsultaNFCe_1.00", "http://v1/consulta");
        // Deleted, not blanked, so that the version 2 case finds no such key and has to fall back.
        c.IniParams().DeleteKey(secao, "URL-ConsultaNFCe_2.00");
        // Only the beginning is compared; the hashes are covered by the test of complete texts.
        EXPECT_TRUE(QRCode(c, 31, kChaveNormal, "", caso.layout).starts_with(caso.base)) << caso.base;
        // No "_2.00" consultation key: version 2 falls back to "_1.00".
        EXPECT_EQ(c.GetURLConsultaNFCe(31, TfisTipoAmbiente::taHomologacao, caso.layout),
                  caso.layout < 4 ? "http://plain/consulta" : "http://v1/consulta");
    }
}

TEST(QRCode, StateOutsideTheTableFailsInTheLookup)
{
    TZURoNFe c;
    Configurar(c);
    // None of these codes has an abbreviation, so the lookup receives an empty state and says so
    // in its message.
    for (const int cUF : {0, 10, 99}) {
        EXPECT_THROW(QRCode(c, cUF, kChaveNormal, ""), EZURoDFeException) << cUF;
        try {
            c.GetURLConsultaNFCe(cUF, TfisTipoAmbiente::taProducao, 4.0);
            ADD_FAILURE() << cUF;
        } catch (const EZURoDFeException& e) {
            EXPECT_STREQ(e.what(), "UF não pode ser vazia");
        }
    }
}

TEST(QRCode, AjustarVersaoQRCode)
{
    TZURoNFe c;
    using V = TfisVersaoQrCode;
    // At layout 4.00 an unset version is raised to 1, while 1 and 2 stay as they are.
    EXPECT_EQ(c.AjustarVersaoQRCode(V::veqr000, TfisVersaoDF::ve400), V::veqr100);
    EXPECT_EQ(c.AjustarVersaoQRCode(V::veqr100, TfisVersaoDF::ve400), V::veqr100);
    EXPECT_EQ(c.AjustarVersaoQRCode(V::veqr200, TfisVersaoDF::ve400), V::veqr200);
    // Below 4.00 even a configured version 2 becomes veqr000, in line with the 3.10 cases above,
    // which read the plain key.
    for (const auto layout : {TfisVersaoDF::ve200, TfisVersaoDF::ve300, TfisVersaoDF::ve310})
        EXPECT_EQ(c.AjustarVersaoQRCode(V::veqr200, layout), V::veqr000);
}

#ifdef NFE_CHECK
TEST(QRCode, NfeCheckPrintsTheTextAndTheConsultationAddress)
{
    int rc = -1;
    // Stops before --csc so that the success call and the refusal below differ in that argument
    // alone. The key is the off-line one, so the output should equal the lower-case text expected
    // for SP.
    const std::string comum = std::string(NFE_CHECK) +
                              " qrcode --uf 35 --amb 2 --chave 35240111222333000181650010000001239123456703"
                              " --emissao 2024-01-15T10:30:00 --vnf 10.5 --vicms 0 --digest " +
                              kDigest + " --idcsc 000001 --url " + kBase;
    EXPECT_EQ(standin::Executar(comum + " --csc " + kCSC, &rc),
              std::string(kBase) + "?p=35240111222333000181650010000001239123456703|2|2|15|10.50|"
                                   "456661746a7355714b595372717631384f31466c413368634948493d|1|"
                                   "01D36BCABE85F8846741B84DC33E734C8DA7CEE7\n");
    EXPECT_EQ(rc, 0);
    // v1 of MS: the table's -04:00 whatever the machine's zone.
    EXPECT_EQ(
        standin::Executar("TZ=UTC " + std::string(NFE_CHECK) +
                              " qrcode --uf 50 --amb 2 --chave 35240111222333000181650010000001231123456708"
                              " --emissao 2024-01-15T10:30:00 --vnf 10.50 --vicms 0.00 --digest " +
                              kDigest + " --dest 12345678909 --versao-qr 1 --idcsc 1 --csc " + kCSC +
                              " --url " + kBase,
                          &rc),
        std::string(kBase) +
            "?chNFe=35240111222333000181650010000001231123456708&nVersao=100&tpAmb=2&cDest=12345678909"
            "&dhEmi=323032342d30312d31355431303a33303a30302d30343a3030&vNF=10.50&vICMS=0.00"
            "&digVal=456661746a7355714b595372717631384f31466c413368634948493d&cIdToken=000001"
            "&cHashQRCode=DF1E0EA8B63D8BD5998DCC14A97704E60900EBF0\n");
    EXPECT_EQ(rc, 0);
    // An empty CSC leaves standard output empty and gives exit code 1; the error stream is
    // discarded so that it cannot reach the comparison.
    EXPECT_EQ(standin::Executar(comum + " --csc '' 2>/dev/null", &rc), "");
    EXPECT_EQ(rc, 1);

    // This component only supplies the expected address: state 41 in environment 1 is section
    // NFCe_PR_P, and the command should print its version 2 address.
    TZURoNFe c;
    c.LoadServicesIni();
    EXPECT_EQ(standin::Executar(std::string(NFE_CHECK) + " urlconsulta --uf 41 --amb 1", &rc),
              c.IniParams().ReadString("NFCe_PR_P", "URL-ConsultaNFCe_2.00", "") + "\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(standin::Executar(std::string(NFE_CHECK) + " urlconsulta --uf 99 --amb 1 2>/dev/null", &rc),
              "");
    EXPECT_EQ(rc, 1);
}
#endif
