/*
 * Checks the document validator through its messages, its calculated digits and its formatted
 * layouts. Table rows feed parameterised tests that configure a new TZURoValidador, call Validar
 * and then read the outcome; plain tests cover settings, events and exceptions. State
 * registrations have tables of their own, because their rules vary by state and length. The
 * one-call Check functions answer with an empty string or the message, and the Format functions
 * are tested apart from validity. Messages are compared in full, so changing one character of a
 * text in the validator breaks rows here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZURoException.h"
#include "ZURoValidador.h"

namespace
{

using K = TZURoValTipoDocto;

// ---- every kind: valid and invalid numbers ----------------------------------

struct DocCase {
    const char* name;
    K kind;
    // Passed on as typed, punctuation and blanks included, so the rows also cover the cleaning
    // done before the check.
    const char* documento;
    // Carries the state for a CEP, and an empty one lifts the restriction to a state.
    const char* complemento;
    // Adds the expected digit to the wrong-digit message; the calculated digit can be read from
    // the validator either way.
    bool exibeDigito;
    const char* msg;    // empty: valid
    const char* digito; // nullptr: not checked
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DocCase& c, std::ostream* os)
{
    *os << c.name;
}

// The empty fixture only ties the suite to its parameter type. googletest finds PrintTo by
// argument-dependent lookup, so that function has to stay in the namespace of DocCase.
class ValidadorKinds : public testing::TestWithParam<DocCase>
{
};

TEST_P(ValidadorKinds, AnswersWithTheKindsMessage)
{
    const DocCase& c = GetParam();
    // A new validator for each row keeps the settings and message of one case out of the next.
    TZURoValidador v;
    v.SetTipoDocto(c.kind);
    v.SetDocumento(c.documento);
    v.SetComplemento(c.complemento);
    v.SetExibeDigitoCorreto(c.exibeDigito);
    // The expected result is derived from the message, so a row cannot ask for success and an
    // error text at once.
    EXPECT_EQ(v.Validar(), std::string(c.msg).empty());
    // Read after Validar, because until then the message only says that Validar was not called.
    EXPECT_EQ(v.MsgErro(), c.msg);
    // An empty digito is still compared and means that the validator reports no digit, as for
    // eleven ones, which are refused before a digit is reported although their arithmetic would
    // fit. Only nullptr skips the check, and it must not reach the comparison.
    if (c.digito) {
        // For the CPF 111444777 the weights 10 to 2 give 162, remainder 8 modulo 11, so the first
        // digit is 11 - 8 = 3. With that 3 appended, the weights 11 to 2 give 204, remainder 6, so
        // the second is 5: "35".
        EXPECT_EQ(v.DigitoCalculado(), c.digito);
    }
}

// Shared by the rows whose number is all digits but has a length outside the four allowed ones,
// from 11 up to 50 digits.
const char* const GtinLength = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";

// The closing lambda turns each row's name into a test name, so names must be unique and use only
// letters, digits or underscores. For the CAEPF 123456789023 the CNPJ arithmetic gives 93, and 93
// + 12 = 105 is reduced to "05", which keeps its leading zero. In the GTIN prefix rows the check
// digit comes first: 1401234567892 has a right digit and fails on its prefix, while the same
// number ending in 3 gets the digit message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidadorKinds,
    testing::Values(
        // CPF
        DocCase{"CpfValid", K::docCPF, "11144477735", "", false, "", "35"},
        DocCase{"CpfValidPunctuated", K::docCPF, "529.982.247-25", "", false, "", "25"},
        DocCase{"CpfWrongDigit", K::docCPF, "11144477736", "", false, "CPF inválido.", "35"},
        DocCase{"CpfWrongDigitShown", K::docCPF, "111.444.777-36", "", true,
                "CPF inválido... Dígito calculado: 35", "35"},
        DocCase{"CpfElevenOnes", K::docCPF, "111.111.111-11", "", false, "CPF inválido !", ""},
        DocCase{"CpfShort", K::docCPF, "1114447773", "", false, "CPF deve ter 11 dígitos. (Apenas números)",
                ""},
        DocCase{"CpfLetters", K::docCPF, "1114447773A", "", false,
                "CPF deve ter 11 dígitos. (Apenas números)", ""},
        DocCase{"CpfAccentedLetter", K::docCPF, "1114447773Ç", "", false,
                "CPF deve ter 11 dígitos. (Apenas números)", ""},
        DocCase{"CpfEmpty", K::docCPF, "  ", "", false, "CPF não pode ser vazio.", ""},
        // CNPJ
        DocCase{"CnpjValid", K::docCNPJ, "11.222.333/0001-81", "", false, "", "81"},
        DocCase{"CnpjValid2", K::docCNPJ, "11444777000161", "", false, "", "61"},
        DocCase{"CnpjWrongDigitShown", K::docCNPJ, "11222333000182", "", true,
                "CNPJ inválido... Digito calculado: 81", "81"},
        DocCase{"CnpjZeros", K::docCNPJ, "00000000000000", "", false, "CNPJ inválido.", ""},
        DocCase{"CnpjShort", K::docCNPJ, "1122233300018", "", false,
                "CNPJ deve ter 14 dígitos. (Apenas números)", ""},
        DocCase{"CnpjEmpty", K::docCNPJ, "", "", false, "CNPJ não pode ser vazio.", ""},
        // CAEPF: the CNPJ pair plus 12, modulo 100.
        DocCase{"CaepfValid", K::docCAEPF, "12345678900017", "", false, "", "17"},
        DocCase{"CaepfPair05Shown", K::docCAEPF, "123.456.789/023-00", "", true,
                "CAEPF inválido... Digito calculado: 05", "05"},
        DocCase{"CaepfPair05Valid", K::docCAEPF, "12345678902305", "", false, "", "05"},
        DocCase{"CaepfZeros", K::docCAEPF, "00000000000000", "", false, "CAEPF inválido.", ""},
        DocCase{"CaepfShort", K::docCAEPF, "123", "", false, "CAEPF deve ter 14 dígitos. (Apenas números)",
                ""},
        // UF
        DocCase{"UfLowerCase", K::docUF, "sp", "", false, "", ""},
        DocCase{"UfExterior", K::docUF, "ex", "", false, "", ""},
        DocCase{"UfUnknown", K::docUF, "XX", "", false, "UF inválido: XX", ""},
        DocCase{"UfTwoStates", K::docUF, "AC,AL", "", false, "UF inválido: AC,AL", ""},
        DocCase{"UfEmpty", K::docUF, "", "", false, "UF não pode ser vazio.", ""},
        // Cheque number: modulo 11 of all digits but the last.
        DocCase{"ChequeValid", K::docNumCheque, "1234560", "", false, "", "0"},
        DocCase{"ChequeWrongShown", K::docNumCheque, "1234561", "", true,
                "Número de Cheque inválido... Dígito correto: 0", "0"},
        DocCase{"ChequeLetters", K::docNumCheque, "12A", "", false, "Digite apenas os números do Cheque", ""},
        // PIS
        DocCase{"PisValid", K::docPIS, "123.45678.91-9", "", false, "", "9"},
        DocCase{"PisWrongShown", K::docPIS, "12345678910", "", true, "PIS inválido... Dígito calculado: 9",
                "9"},
        DocCase{"PisShort", K::docPIS, "1234567891", "", false, "PIS deve ter 11 dígitos. (Apenas números)",
                ""},
        // CEP
        DocCase{"CepSaoPaulo", K::docCEP, "01001-000", "SP", false, "", ""},
        DocCase{"CepNoState", K::docCEP, "01001000", "", false, "", ""},
        DocCase{"CepStateTrimmed", K::docCEP, "01001000", " SP ", false, "", ""},
        DocCase{"CepOtherState", K::docCEP, "01001000", "RJ", false, "CEP inválido para RJ !", ""},
        DocCase{"CepUnknownState", K::docCEP, "01001000", "XX", false, "UF inválido: XX", ""},
        DocCase{"CepGap", K::docCEP, "78950000", "", false, "CEP inválido !", ""},
        DocCase{"CepGapWithState", K::docCEP, "78950000", "MT", false, "CEP inválido para MT !", ""},
        DocCase{"CepBelowRanges", K::docCEP, "00999999", "", false, "CEP inválido !", ""},
        DocCase{"CepSecondRangeOfState", K::docCEP, "73000000", "DF", false, "", ""},
        DocCase{"CepRondonia", K::docCEP, "76800000", "RO", false, "", ""},
        DocCase{"CepShort", K::docCEP, "0100100", "", false, "CEP deve ter 8 dígitos. (Apenas números)", ""},
        // Card numbers: Luhn from the right for every length.
        DocCase{"Card16", K::docCartaoCredito, "4111111111111111", "", false, "", "1"},
        DocCase{"Card15Amex", K::docCartaoCredito, "378282246310005", "", false, "", "5"},
        DocCase{"Card13", K::docCartaoCredito, "4222222222222", "", false, "", "2"},
        DocCase{"CardWrongShown", K::docCartaoCredito, "4111111111111112", "", true,
                "Numero do Cartão Inválido... Dígito calculado: 1", "1"},
        DocCase{"CardOddLengthWrong", K::docCartaoCredito, "378282246310006", "", false,
                "Numero do Cartão Inválido.", "5"},
        DocCase{"CardSpaces", K::docCartaoCredito, "4111 1111 1111 1111", "", false,
                "Cartão deve ter apenas Números", ""},
        // SUFRAMA
        DocCase{"SuframaValid", K::docSuframa, "200106023", "", false, "", "3"},
        DocCase{"SuframaWrongShown", K::docSuframa, "200106024", "", true,
                "Número SUFRAMA inválido. Dígito calculado: 3", "3"},
        DocCase{"SuframaShort", K::docSuframa, "20010602", "", false,
                "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)", ""},
        // GTIN
        DocCase{"Gtin13", K::docGTIN, "4006381333931", "", false, "", "1"},
        DocCase{"Gtin12", K::docGTIN, "036000291452", "", false, "", "2"},
        DocCase{"Gtin8", K::docGTIN, "96385074", "", false, "", "4"},
        DocCase{"Gtin14", K::docGTIN, "17891000315504", "", false, "", "4"},
        DocCase{"GtinWrongShown", K::docGTIN, "4006381333932", "", true,
                "Código GTIN inválido. Dígito calculado: 1", "1"},
        DocCase{"Gtin11", K::docGTIN, "40063813339", "", false, GtinLength, ""},
        DocCase{"GtinLetters", K::docGTIN, "SEM GTIN", "", false,
                "Código GTIN inválido, o código GTIN deve conter somente números.", ""},
        DocCase{"GtinVeryLong", K::docGTIN, "12345678901234567890123456789012345678901234567890", "", false,
                GtinLength, ""},
        // GTIN prefix
        DocCase{"PrefixBrazil", K::docPrefixoGTIN, "7891000315507", "", false, "", nullptr},
        DocCase{"PrefixUpc", K::docPrefixoGTIN, "036000291452", "", false, "", nullptr},
        DocCase{"PrefixGtin8", K::docPrefixoGTIN, "96385074", "", false, "", nullptr},
        DocCase{"Prefix140", K::docPrefixoGTIN, "1401234567892", "", false,
                "Prefixo \"140\" do GTIN \"1401234567892\" informado inválido", nullptr},
        DocCase{"PrefixWrongDigitFirst", K::docPrefixoGTIN, "1401234567893", "", false,
                "Código GTIN inválido.", nullptr},
        // RENAVAM
        DocCase{"RenavamValid", K::docRenavam, "00639884962", "", false, "", "2"},
        DocCase{"RenavamWrongShown", K::docRenavam, "00639884963", "", true,
                "RENAVAM inválido... Dígito calculado: 2", "2"},
        DocCase{"RenavamShort", K::docRenavam, "639884962", "", false,
                "RENAVAM deve ter 11 dígitos. (Apenas números)", ""},
        // E-mail
        DocCase{"EmailValid", K::docEmail, "fulano@empresa.com.br", "", false, "", ""},
        DocCase{"EmailSevenChars", K::docEmail, "a@b.com", "", false,
                "e-mail não pode conter menos do que 8 caracteres!", ""},
        DocCase{"EmailDotBeforeAt", K::docEmail, "fulano.@empresa.com", "", false, "e-mail inválido!", ""},
        DocCase{"EmailDotAfterAt", K::docEmail, "fulano@.empresa.com", "", false, "e-mail inválido!", ""},
        DocCase{"EmailTwoAts", K::docEmail, "ful@no@empresa.com", "", false, "e-mail inválido!", ""},
        DocCase{"EmailNoDotAfterAt", K::docEmail, "fulano.silva@empresa", "", false, "e-mail inválido!", ""},
        DocCase{"EmailDoubleDot", K::docEmail, "fulano@empresa..com", "", false, "e-mail inválido!", ""},
        DocCase{"EmailAccent", K::docEmail, "joão@empresa.com", "", false, "e-mail inválido!", ""},
        DocCase{"EmailSpaceInside", K::docEmail, "fulano @empresa.com", "", false, "e-mail inválido!", ""},
        DocCase{"EmailEndsWithDot", K::docEmail, "fulano@empresa.com.", "", false, "e-mail inválido!", ""},
        // Driving licence
        DocCase{"CnhValid", K::docCNH, "12345678900", "", false, "", ""},
        DocCase{"CnhWrong", K::docCNH, "12345678901", "", false, "C.N.H. Inválida !!", ""},
        DocCase{"CnhRepeated", K::docCNH, "22222222222", "", false,
                "C.N.H. não deve conter números repetidos !", ""},
        DocCase{"CnhShort", K::docCNH, "1234567890", "", false,
                "C.N.H. deve ter 11 dígitos. (Apenas números)", ""},
        // Vehicle plate
        DocCase{"PlateMercosul", K::docPlacaMercosul, "BRA2E19", "", false, "", ""},
        DocCase{"PlateOldWithHyphen", K::docPlacaMercosul, "abc-1234", "", false, "", ""},
        DocCase{"PlateShort", K::docPlacaMercosul, "AB1234", "", false,
                "Placa deve ter 7 dígitos. (Somente letras e números)", ""},
        DocCase{"PlateAccent", K::docPlacaMercosul, "ABÇ1234", "", false,
                "Placa deve ter 7 dígitos. (Somente letras e números)", ""},
        // Health card
        DocCase{"CnsDefinitive", K::docCNS, "100000000000007", "", false, "", ""},
        DocCase{"CnsDefinitiveRemainderOne", K::docCNS, "100000000060018", "", false, "", ""},
        DocCase{"CnsProvisional", K::docCNS, "700000000000005", "", false, "", ""},
        DocCase{"CnsProvisionalWrong", K::docCNS, "700000000000006", "", false,
                "O número do Cartão Nacional do SUS informado é inválido!", ""},
        DocCase{"CnsDefinitiveWrong", K::docCNS, "100000000000008", "", false,
                "O número do Cartão Nacional do SUS informado é inválido!", ""},
        DocCase{"CnsStartsWith3", K::docCNS, "300000000000007", "", false,
                "O número do Cartão Nacional do SUS informado é inválido!", ""},
        DocCase{"CnsLettersNeverPass", K::docCNS, "1AAAAAAAAAA0007", "", false,
                "O número do Cartão Nacional do SUS informado é inválido!", ""},
        DocCase{"CnsShort", K::docCNS, "70000000000005", "", false,
                "O número do Cartão Nacional do SUS deve ter 15 dígitos", ""}),
    [](const testing::TestParamInfo<DocCase>& info) { return std::string(info.param.name); });

TEST(Validador, EmptyMessagesCarryTheKindsLabel)
{
    // These labels belong to the empty message alone. Other messages of the same kind may spell
    // the name another way, such as "RENAVAM" or "C.N.H.", so the texts cannot be built from one
    // shared label.
    const std::vector<std::pair<K, std::string>> labels = {{K::docInscEst, "Inscrição Estadual"},
                                                           {K::docNumCheque, "Número de Cheque"},
                                                           {K::docCartaoCredito, "Número de Cartão"},
                                                           {K::docRenavam, "Renavam"},
                                                           {K::docEmail, "E-Mail"},
                                                           {K::docCNH, "Carteira Nacional de Habilitação"},
                                                           {K::docPrefixoGTIN, "Prefixo do Código GTIN"},
                                                           {K::docPlacaMercosul, "Placa"},
                                                           {K::docCNS, "Número Cartão Nacional do SUS"},
                                                           {K::docSuframa, "SUFRAMA"}};
    for (const auto& [kind, label] : labels) {
        // A single blank counts as empty, so trimming comes before the test for emptiness.
        EXPECT_EQ(CheckDocument(kind, " "), label + " não pode ser vazio.");
        TZURoValidador v;
        v.SetTipoDocto(kind);
        // With empty input allowed, the same kinds accept a validator whose document was never
        // set, and the message is cleared rather than left at its initial text.
        v.SetPermiteVazio(true);
        EXPECT_TRUE(v.Validar());
        EXPECT_EQ(v.MsgErro(), "");
    }
}

TEST(Validador, MalformedInputNeverRaises)
{
    // The literal with the NUL is split because "\034" would be read as one octal escape, and its
    // length 5 is given because a plain conversion would stop at the NUL and keep only "12".
    const std::string entradas[] = {std::string(10000, '9'),
                                    std::string(5000, 'x'),
                                    "\xff\xfe\x80",
                                    "@",
                                    "ÇÃO-123",
                                    std::string("12\0"
                                                "34",
                                                5),
                                    "\t\r\n",
                                    "P",
                                    "...@..."};
    // Walks the enumeration by value from 0 to docCNS, so a kind placed after docCNS would not be
    // visited until this bound is moved.
    for (int k = 0; k <= static_cast<int>(K::docCNS); ++k) {
        for (const auto& entrada : entradas) {
            // Both settings matter, since size adjustment pads or cuts the input before the rules
            // see it.
            for (bool ajustar : {false, true}) {
                TZURoValidador v;
                v.SetTipoDocto(static_cast<K>(k));
                v.SetAjustarTamanho(ajustar);
                // A registration without a state stops at the request for one, so a real state is
                // needed to reach the rules behind it.
                v.SetComplemento(k == static_cast<int>(K::docInscEst) ? "BA" : "");
                v.SetDocumento(entrada);
                // EXPECT_NO_THROW lets the test go on after an exception, so the variable needs a
                // defined value for the comparison below.
                bool valido = true;
                // Only the first 20 bytes are printed, as an input can be 10000 characters long.
                EXPECT_NO_THROW(valido = v.Validar()) << k << ' ' << entrada.substr(0, 20);
                // The result and the message must agree for whatever input: valid exactly when the
                // message is empty.
                EXPECT_EQ(valido, v.MsgErro().empty());
                // Formatting has to cope with the same input, even right after a failed
                // validation.
                EXPECT_NO_THROW(v.Formatar());
            }
        }
    }
}

TEST(Validador, MessageBeforeValidarAndRecheckOnEveryCall)
{
    // No kind is set, so this also fixes CPF as the default.
    TZURoValidador v;
    v.SetDocumento("111.444.777-35");
    EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
    // The cleaned text can be read before Validar, because removing the ignored characters does
    // not depend on it.
    EXPECT_EQ(v.DoctoValidado(), "11144477735");
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.MsgErro(), "");
    // Assigning an equal value keeps the last result; a setter that reset it would bring back the
    // "not called" message here.
    v.SetDocumento("111.444.777-35"); // same value: nothing changes
    EXPECT_EQ(v.MsgErro(), "");
    v.SetDocumento("11144477736");
    EXPECT_FALSE(v.Validar());
    // The second call must check again and fail again, not report success because the first one
    // already ran.
    EXPECT_FALSE(v.Validar());
    EXPECT_EQ(v.MsgErro(), "CPF inválido.");
}

TEST(Validador, AjustarTamanhoPadsOrCutsOnlyTheCheckedText)
{
    TZURoValidador v;
    v.SetAjustarTamanho(true);
    // Missing digits are added as zeros on the left: "191" becomes 00000000191, whose check digits
    // are 91.
    v.SetDocumento("191");
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.DoctoValidado(), "00000000191");
    // Adjustment works on the checked copy, so the caller still gets back what was entered.
    EXPECT_EQ(v.Documento(), "191");

    v.SetTipoDocto(K::docCNPJ);
    v.SetDocumento("112223330001819"); // 15 digits: the first 14 are checked
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.DoctoValidado(), "11222333000181");

    // Adjustment is still on and now follows the new kind's length: 7 digits are padded to the 8
    // of a CEP.
    v.SetTipoDocto(K::docCEP);
    v.SetDocumento("1001000");
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.DoctoValidado(), "01001000");
}

TEST(Validador, IgnorarCharDecidesWhatIsRemoved)
{
    TZURoValidador v;
    // The blank is not among the characters ignored by default, so the blanks stay in the text and
    // the check fails.
    v.SetDocumento("111 444 777 35");
    EXPECT_FALSE(v.Validar());
    // The setter replaces the whole set, so the usual punctuation must be listed again along with
    // the blank. The document is cleaned anew without being assigned a second time.
    v.SetIgnorarChar("./- ");
    EXPECT_TRUE(v.Validar());
    EXPECT_EQ(v.DoctoValidado(), "11144477735");
}

TEST(Validador, FailureReachesTheEventAndRaisesOnlyWhenAsked)
{
    TZURoValidador v;
    std::vector<std::string> mensagens;
    // The handler keeps a reference to the vector, so the counts below include messages from later
    // calls.
    v.SetOnMsgErro([&](const std::string& m) { mensagens.push_back(m); });
    v.SetDocumento("123");
    // With raising still off, a failure gives false and one event.
    EXPECT_FALSE(v.Validar());
    v.SetRaiseExcept(true);
    try {
        v.Validar();
        // Reached only if nothing was thrown; without it, a validator that stopped raising would
        // slip past the catch block unnoticed.
        FAIL() << "expected EZURoException";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "CPF deve ter 11 dígitos. (Apenas números)");
    }
    // One event for each failure: raising an exception does not replace the call to the handler.
    EXPECT_EQ(mensagens.size(), 2u);
    v.SetDocumento("11144477735");
    EXPECT_TRUE(v.Validar());
    // A success neither fires the event nor raises, although raising is still switched on.
    EXPECT_EQ(mensagens.size(), 2u);
}

TEST(Validador, ModuloIsTheOwnedCalculator)
{
    TZURoValidador v;
    v.SetTipoDocto(K::docCNPJ);
    v.SetDocumento("11222333000181");
    // The result is ignored because only what the run leaves in the calculator matters here.
    v.Validar();
    // The calculator keeps its last run, which for a CNPJ is the second digit: the 12 base digits
    // followed by the first check digit, 8. Their weighted sum is 120, remainder 10 modulo 11, so
    // the final digit is 11 - 10 = 1.
    EXPECT_EQ(v.Modulo().Documento(), "1122233300018");
    EXPECT_EQ(v.Modulo().DigitoFinal(), 1);
}

// ---- state registrations ----------------------------------------------------

struct IECase {
    // Upper case is needed, since validation refuses a lower-case state.
    const char* uf;
    const char* numero;
    int posicaoDV; // 1-based position of a check digit, changed to test a wrong digit
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const IECase& c, std::ostream* os)
{
    *os << c.uf << ' ' << c.numero;
}

// Published example registrations, one or two shapes per state; PB and the
// 9-character shapes of AC and TO are built by the state's rule.
const IECase ValidIEs[] = {
    {"AC", "0100482300112", 13},    {"AC", "010000011", 9},      {"AL", "240000048", 9},
    {"AP", "030123459", 9},         {"AM", "999999990", 9},      {"BA", "12345663", 8},
    {"BA", "100000306", 9},         {"CE", "060000015", 9},      {"DF", "0730000100109", 13},
    {"ES", "999999990", 9},         {"GO", "109876547", 9},      {"MA", "120000385", 9},
    {"MT", "00130000019", 11},      {"MS", "283115947", 9},      {"MG", "0623079040081", 13},
    {"MG", "062.307.904/0081", 14}, {"PA", "159999995", 9},      {"PB", "160000017", 9},
    {"PR", "1234567850", 10},       {"PE", "032141840", 9},      {"PE", "18100100000049", 14},
    {"PI", "193016567", 9},         {"RJ", "99999993", 8},       {"RN", "200400401", 9},
    {"RN", "2000400400", 10},       {"RS", "2243658792", 10},    {"RO", "101625213", 9},
    {"RO", "00000000625213", 14},   {"RR", "240066281", 9},      {"SC", "251040852", 9},
    {"SP", "110042490114", 12},     {"SP", "P011004243002", 10}, {"SE", "271234563", 9},
    {"TO", "29010227836", 11},      {"TO", "290102278", 9},
};

// Each example is used twice, once as it stands and once with a character changed, so a row proves
// both acceptance and refusal.
class ValidIE : public testing::TestWithParam<IECase>
{
};

TEST_P(ValidIE, IsAcceptedAndAWrongCheckDigitIsNot)
{
    const IECase& c = GetParam();
    EXPECT_EQ(CheckStateRegistration(c.numero, c.uf), "");

    std::string errado = c.numero;
    // A reference into the copy, so the assignment below changes errado and leaves the table
    // alone. The position counts the characters as written, punctuation included, and must lie
    // between 1 and the length.
    char& dv = errado[static_cast<std::size_t>(c.posicaoDV - 1)];
    // Moves to the next digit and wraps 9 to 0, so the character always changes but stays a digit:
    // the final 4 of 110042490114 becomes 5.
    dv = dv == '9' ? '0' : static_cast<char>(dv + 1);
    // Expecting this exact text also proves that the altered number still passes the length and
    // position rules and fails on the check digit itself.
    EXPECT_EQ(CheckStateRegistration(errado, c.uf),
              std::string("Insc.Estadual inválida para ") + c.uf + " Dígito verificador inválido.");
}

// The index is part of the name because several states have more than one example, which would
// otherwise give duplicate names. The number itself cannot serve, as some contain punctuation that
// test names do not allow.
INSTANTIATE_TEST_SUITE_P(States, ValidIE, testing::ValuesIn(ValidIEs),
                         [](const testing::TestParamInfo<IECase>& info) {
                             return std::string(info.param.uf) + "_" + std::to_string(info.index);
                         });

// A plain test may share the name ValidIE with the fixture, as the parameterised suite is
// registered under "States/ValidIE".
TEST(ValidIE, EveryStateHasAnExample)
{
    const std::string ufs =
        "AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO";
    // Steps over two letters and a blank, so the list must keep exactly one blank between states.
    for (std::size_t i = 0; i < ufs.size(); i += 3) {
        const std::string uf = ufs.substr(i, 2);
        bool found = false;
        // Comparing a std::string with the row's pointer compares the characters, not the
        // addresses.
        for (const auto& c : ValidIEs)
            found = found || uf == c.uf;
        EXPECT_TRUE(found) << uf;
    }
}

// Covers what the valid examples cannot: messages for length, characters, positions and prefix,
// padding, and the digit left behind after success or failure.
struct IEMsgCase {
    const char* name;
    const char* numero;
    const char* uf;
    bool ajustar;
    bool exibe;
    const char* msg;
    const char* docto; // DoctoValidado afterwards (nullptr: not checked)
    const char* digito;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const IEMsgCase& c, std::ostream* os)
{
    *os << c.name;
}

// Kept apart from ValidIE because these rows also set the adjustment and digit options, which
// CheckStateRegistration takes no argument for.
class IEMessages : public testing::TestWithParam<IEMsgCase>
{
};

TEST_P(IEMessages, Answer)
{
    // The setters all come before Validar, since the state and both options affect the outcome
    // being compared.
    const IEMsgCase& c = GetParam();
    TZURoValidador v;
    v.SetTipoDocto(K::docInscEst);
    v.SetDocumento(c.numero);
    v.SetComplemento(c.uf);
    v.SetAjustarTamanho(c.ajustar);
    v.SetExibeDigitoCorreto(c.exibe);
    EXPECT_EQ(v.Validar(), std::string(c.msg).empty());
    EXPECT_EQ(v.MsgErro(), c.msg);
    // Null means that the row makes no claim about the checked text, and comparing a string with a
    // null pointer would be undefined.
    if (c.docto) {
        EXPECT_EQ(v.DoctoValidado(), c.docto);
    }
    if (c.digito) {
        EXPECT_EQ(v.DigitoCalculado(), c.digito);
    }
}

// The wording "somente" is fixed and also appears when the number is too long, as here with 10
// characters for 8.
const char* const Len8Got10 =
    "Insc.Estadual inválida para RJ Tamanho inválido: Esperado 8 caracteres, mas foram digitados somente 10 "
    "caracteres.";

// Order matters in several rows: "ISENTO" passes before the state is asked for, and in Goiás a
// wrong digit replaces the prefix message. For SP, a wrong first digit ends the check, so the
// calculated digit stays 0 instead of moving on to 4. In the Goiás range rows, 10103105 sums to 45
// and 10100009 to 34; both leave 1 modulo 11, hence 10, which becomes 1 inside the range and 0
// before it. For Amapá, 03019023 sums to 87, remainder 10, so its digit is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IEMessages,
    testing::Values(
        IEMsgCase{"IsentoAnyCaseNoState", " isento ", "", false, false, "", nullptr, nullptr},
        IEMsgCase{"IsentoForSP", "ISENTO", "SP", false, false, "", nullptr, nullptr},
        IEMsgCase{"NoState", "110042490114", "", false, false, "Informe a UF no campo Complemento", nullptr,
                  nullptr},
        IEMsgCase{"LowerCaseState", "110042490114", "sp", false, false, "UF inválido: sp", nullptr, nullptr},
        IEMsgCase{"Letters", "11004249011A", "SP", false, false, "Caracteres inválidos na Inscrição Estadual",
                  nullptr, nullptr},
        IEMsgCase{"OneCharacter", "1", "SP", false, false, "Caracteres inválidos na Inscrição Estadual",
                  nullptr, nullptr},
        IEMsgCase{"RuralProducerInMG", "P011004243002", "MG", false, false,
                  "Insc.Estadual inválida para MG Dígito 1 deveria ser 0-9 ", nullptr, nullptr},
        IEMsgCase{"RuralProducerChecksTenthCharacter", "P011004243999", "SP", false, false, "", nullptr, "3"},
        IEMsgCase{"BahiaEightDigitsPadded", "12345663", "BA", false, false, "", "012345663", nullptr},
        IEMsgCase{"MatoGrossoNineDigitsPadded", "130000019", "MT", false, false, "", "00130000019", nullptr},
        IEMsgCase{
            "ExteriorHasNoRule", "123456789", "EX", false, false,
            "Insc.Estadual inválida para EX Tamanho inválido: Esperado 0 caracteres, mas foram digitados "
            "somente 9 caracteres.",
            "123456789", nullptr},
        IEMsgCase{
            "ExteriorKeepsTheNumberWhenAdjusting", "123456789", "EX", true, false,
            "Insc.Estadual inválida para EX Tamanho inválido: Esperado 0 caracteres, mas foram digitados "
            "somente 9 caracteres.",
            "123456789", nullptr},
        IEMsgCase{"TooLongForRJ", "9999999300", "RJ", false, false, Len8Got10, nullptr, nullptr},
        IEMsgCase{"AdjustedPadsToTheStatesLength", "1234567850", "MG", true, false,
                  "Insc.Estadual inválida para MG Dígito verificador inválido.", "0001234567850", nullptr},
        IEMsgCase{"PositionPatternSingle", "130000019", "CE", true, false,
                  "Insc.Estadual inválida para CE Dígito 1 deveria ser 0 ", nullptr, nullptr},
        IEMsgCase{"PositionPatternList", "49999993", "RJ", false, false,
                  "Insc.Estadual inválida para RJ Dígito 1 deveria ser 1,7,8,9 ", nullptr, nullptr},
        IEMsgCase{"PositionPatternRange", "001625213", "RO", false, false,
                  "Insc.Estadual inválida para RO Dígito 1 deveria ser 1-9 ", nullptr, nullptr},
        IEMsgCase{"WrongDigitShown", "110042490115", "SP", false, true,
                  "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 4", nullptr, "4"},
        IEMsgCase{"FirstDigitFailsKeepsFirstComputed", "110042491114", "SP", false, false,
                  "Insc.Estadual inválida para SP Dígito verificador inválido.", nullptr, "0"},
        IEMsgCase{"SuccessLeavesLastDigit", "110042490114", "SP", false, false, "", nullptr, "4"},
        // Amapá: 11 becomes 1 inside 030170010..030190229, 0 before; from
        // 030190230 on the fixed addition stops.
        IEMsgCase{"AmapaMiddleRangeElevenIsOne", "030170071", "AP", false, false, "", nullptr, "1"},
        IEMsgCase{"AmapaLowRangeElevenIsZero", "030000020", "AP", false, false, "", nullptr, "0"},
        IEMsgCase{"AmapaHighRangePlainModulo", "030190231", "AP", false, false, "", nullptr, "1"},
        IEMsgCase{"AmapaHighRangeRefusesOldDigit", "030190233", "AP", false, false,
                  "Insc.Estadual inválida para AP Dígito verificador inválido.", nullptr, "1"},
        // Goiás: 10 becomes 1 inside 101031050..101199979; prefix 10, 11, 20-29.
        IEMsgCase{"GoiasRangeTenIsOne", "101031051", "GO", false, false, "", nullptr, "1"},
        IEMsgCase{"GoiasBeforeRangeTenIsZero", "101000090", "GO", false, false, "", nullptr, "0"},
        IEMsgCase{"GoiasPrefix15FailsDespiteRightDigit", "151234566", "GO", false, false,
                  "Insc.Estadual inválida para GO Prefixo IE Inválido 10 ou 11 / 20 a 29", nullptr, "6"},
        IEMsgCase{"GoiasPrefixMessageReplacedByLaterFailure", "151234567", "GO", false, false,
                  "Insc.Estadual inválida para GO Dígito verificador inválido.", nullptr, nullptr}),
    [](const testing::TestParamInfo<IEMsgCase>& info) { return std::string(info.param.name); });

// ---- one-call checks and layouts --------------------------------------------

TEST(OneCallChecks, AnswerEmptyOrTheMessage)
{
    // An empty answer means valid, so callers test for emptiness and not for a boolean.
    EXPECT_EQ(CheckCPF("111.444.777-35"), "");
    EXPECT_EQ(CheckCPF(""), "CPF não pode ser vazio.");
    EXPECT_EQ(CheckCNPJ("11222333000181"), "");
    EXPECT_EQ(CheckGTIN("7891000315507"), "");
    // A wrong check digit is reported without the right one, as the one-call form takes no option
    // for showing it.
    EXPECT_EQ(CheckGTIN("7891000315508"), "Código GTIN inválido.");
    EXPECT_EQ(CheckGTINPrefix("1401234567892"),
              "Prefixo \"140\" do GTIN \"1401234567892\" informado inválido");
    EXPECT_EQ(CheckStateRegistration("0623079040081", "MG"), "");
    EXPECT_EQ(CheckStateRegistration("0623079040081", ""), "Informe a UF no campo Complemento");
    EXPECT_EQ(CheckDocument(K::docCEP, "20040-020", "RJ"), "");
    EXPECT_EQ(CheckCNPJOrCPF("11.222.333/0001-81"), "");
    EXPECT_EQ(CheckCNPJOrCPF("111.444.777-35"), "");
    // Thirteen digits are judged as a CNPJ of the wrong length, whereas FormatCNPJOrCPF lays out
    // the same 13 digits as a CPF.
    EXPECT_EQ(CheckCNPJOrCPF("1122233300018"), "CNPJ deve ter 14 dígitos. (Apenas números)");
}

// The plain function pointer accepts only layouts that take a single string; those that need a
// mask, an area code or a state have their own tests below.
struct FormatCase {
    const char* name;
    std::string (*format)(const std::string&);
    const char* input;
    const char* expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class Layouts : public testing::TestWithParam<FormatCase>
{
};

TEST_P(Layouts, Format)
{
    // The input becomes a temporary string that lives until the comparison is done.
    EXPECT_EQ(GetParam().format(GetParam().input), GetParam().expected);
}

// Formatting does not validate; it pads or cuts to the layout. A CPF of 12 digits keeps the first
// 11, and "191" is padded on the left. A CEP depends on its digit count: up to five digits are
// taken as the first part, so "1234" gives "01234-000", while six are padded to eight, so "123456"
// gives "00123-456".
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    testing::Values(FormatCase{"Cpf", FormatCPF, "11144477735", "111.444.777-35"},
                    FormatCase{"CpfShortPadded", FormatCPF, "191", "000.000.001-91"},
                    FormatCase{"CpfTwelveDigitsKeepsFirst11", FormatCPF, "111444777351", "111.444.777-35"},
                    FormatCase{"Cnpj", FormatCNPJ, "11222333000181", "11.222.333/0001-81"},
                    FormatCase{"Caepf", FormatCAEPF, "12345678902305", "123.456.789/023-05"},
                    FormatCase{"CnpjOrCpfEmpty", FormatCNPJOrCPF, "", ""},
                    FormatCase{"CnpjOrCpfNoDigits", FormatCNPJOrCPF, "abc", ""},
                    FormatCase{"CnpjOrCpf14", FormatCNPJOrCPF, "11.222.333/0001-81", "11.222.333/0001-81"},
                    FormatCase{"CnpjOrCpf13", FormatCNPJOrCPF, "1122233300018", "112.223.330-00"},
                    FormatCase{"Plate", FormatPlate, " abc1234 ", "ABC-1234"},
                    FormatCase{"Cheque", FormatChequeNumber, "123456", "012345-6"},
                    FormatCase{"Pis", FormatPIS, "12345678919", "12.34567.891.9"},
                    FormatCase{"Cep4", FormatCEP, "1234", "01234-000"},
                    FormatCase{"Cep5", FormatCEP, "12345", "12345-000"},
                    FormatCase{"Cep6", FormatCEP, "123456", "00123-456"},
                    FormatCase{"Cep8", FormatCEP, "01001-000", "01001-000"},
                    FormatCase{"Suframa", FormatSUFRAMA, "200106023", "200106023"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(Layouts, DigitMaskAndPhones)
{
    // Each star takes one digit, and missing digits become zeros on the left: six stars turn
    // "12345" into 012345.
    EXPECT_EQ(ApplyDigitMask("12345", "**.***-*"), "01.234-5");
    // Surplus digits are dropped from the left, so five stars keep 56789. FormatCPF does the
    // opposite and keeps the first digits.
    EXPECT_EQ(ApplyDigitMask(" 123456789 ", "***-**"), "567-89");
    // An integer cannot hold the leading zero, so the layout restores it; written as 01001000 the
    // argument would be an octal literal.
    EXPECT_EQ(FormatCEPFromInt(1001000), "01001-000");

    struct Phone {
        const char* phone;
        const char* area;
        const char* expected;
    };
    // Digits are read from the right: the last 4, then 4 or 5 before the hyphen, then area and
    // country. An area found in the number is used once, so passing "11" along with 5511987654321
    // does not repeat it. Numbers starting with 0800 get their own layout without an area, and a
    // number of only zeros gives empty text.
    const Phone phones[] = {
        {"33334444", "11", "(11)3333-4444"},
        {"0800 123 4567", "", "0800-123-4567"},
        {"5511987654321", "11", "+55(11)98765-4321"},
        {"(11) 98765-4321", "", "(11)98765-4321"},
        {"33334444", "", "3333-4444"},
        {"987654321", "", "98765-4321"},
        {"551133334444", "", "+55(11)3333-4444"},
        {"000", "11", ""},
        {"", "11", ""},
    };
    for (const auto& p : phones)
        EXPECT_EQ(FormatPhoneNumber(p.phone, p.area), p.expected) << p.phone;
}

TEST(Layouts, StateRegistrations)
{
    struct IEFormat {
        const char* numero;
        const char* uf;
        const char* expected;
    };
    // The layout depends on state and length: PE with 9 digits and PE with 14 have different
    // masks, as do the two lengths of RN. The state may be lower case here, unlike in validation.
    // "isento" is returned as typed, and a state without a layout gives the bare characters, so
    // "12-345" loses its hyphen.
    const IEFormat cases[] = {
        {"110042490114", "SP", "110.042.490.114"},
        {"P011004243002", "sp", "P-01100424.3/002"},
        {"0623079040081", "MG", "062.307.904/0081"},
        {"032141840", "PE", "0321418-40"},
        {"0321418-40", "PE", "0321418-40"}, // already laid out: same state mask
        {"18100100000049", "PE", "18.1.001.0000004-9"},
        {"2000400400", "RN", "20.0.040.040-0"},
        {"200400401", "RN", "20.040.040-1"},
        {"29010227836", "TO", "29.01.022783-6"},
        {"0100482300112", "AC", "01.004.823/001-12"},
        {"isento", "SP", "isento"},
        {"12345", "EX", "12345"},
        {"12-345", "XX", "12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatStateRegistration(c.numero, c.uf), c.expected) << c.numero << ' ' << c.uf;
    // Without a layout the mask is one star for each character, which leaves the number as it is
    // when applied.
    EXPECT_EQ(StateRegistrationMask("12345", "EX"), "*****");
}

TEST(Layouts, FormatarUsesTheKindsLayout)
{
    TZURoValidador v;
    v.SetDocumento("11144477735");
    // No call to Validar is needed first, since formatting works from the document alone.
    EXPECT_EQ(v.Formatar(), "111.444.777-35");
    v.SetTipoDocto(K::docInscEst);
    v.SetComplemento("SP");
    // Existing punctuation is removed before the mask is applied, so a number that is already laid
    // out does not get its dots twice.
    v.SetDocumento("110.042.490.114");
    EXPECT_EQ(v.Formatar(), "110.042.490.114");
    v.SetTipoDocto(K::docGTIN);
    v.SetDocumento(" 7891000315507 ");
    // A GTIN has no separators, so only the surrounding blanks go.
    EXPECT_EQ(v.Formatar(), "7891000315507");
    v.SetTipoDocto(K::docPlacaMercosul);
    v.SetDocumento("bra2e19");
    // The plate is put in upper case and gets its hyphen after the third character, in the new
    // pattern as in the old one.
    EXPECT_EQ(v.Formatar(), "BRA-2E19");
}

} // namespace
