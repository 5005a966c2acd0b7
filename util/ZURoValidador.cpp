/*
 * Checks Brazilian document numbers (tax ids, state registrations, postcodes, cards, GTINs and
 * others) and lays them out for display. SetDocumento stores the raw text; Validar cleans it into
 * FDoctoValidado and hands it to the checker of the current type. The checkers share the object's
 * state: they may pad FDoctoValidado, they report failure only by filling FMsgErro, and an empty
 * message means valid. State registrations are driven by a rule table, and several of the other
 * types get their digits from the shared FModulo calculator. The free check functions wrap a
 * throwaway validator, while the formatting functions hold no state and validate nothing.
 */
#include "ZURoValidador.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "ZURoException.h"
#include "ZURoText.h"

namespace
{

// ---- characters of a UTF-8 text ---------------------------------------------

std::u32string ToChars(std::string_view text)
{
    return platform::Utf8ToCodePoints(text);
}

std::string FromChars(std::u32string_view chars)
{
    return platform::CodePointsToUtf8(chars);
}

// Subtracts 32 inside the ASCII and Latin-1 small-letter ranges, so "ç" (0xE7) becomes "Ç" (0xC7).
// Characters outside those ranges pass through.
char32_t UpperChar(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    // 0xF7 is the division sign in the middle of the letters, and 0xFF has no capital inside
    // Latin-1, so both stay out of the range.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) // Latin-1 small letters
        return c - 32;
    return c;
}

// Decodes first so that an accented letter, two bytes in UTF-8, is changed as one character.
std::string UpperCase(std::string_view text)
{
    std::u32string chars = ToChars(text);
    for (auto& c : chars)
        c = UpperChar(c);
    return FromChars(chars);
}

// Takes a 1-based position. A start beyond the end gives an empty string where substr alone would
// throw, and position 0 wraps to a huge index and is empty as well.
std::string Mid(const std::string& text, std::size_t pos1, std::size_t count)
{
    return pos1 - 1 < text.size() ? text.substr(pos1 - 1, count) : std::string();
}

// Formats twice: the first call only measures, the second writes into a string of that size.
// Arguments go through C varargs, so strings must be passed as c_str().
template <typename... Args> std::string Printf(const char* format, Args... args)
{
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(static_cast<std::size_t>(n), '\0');
    // The extra byte is for the terminator, which lands on the null the string already keeps after
    // its last character.
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

// ---- tables -----------------------------------------------------------------

const char* const Labels[] = {"CPF",
                              "CNPJ",
                              "UF",
                              "Inscrição Estadual",
                              "Número de Cheque",
                              "PIS",
                              "CEP",
                              "Número de Cartão",
                              "SUFRAMA",
                              "GTIN",
                              "Renavam",
                              "E-Mail",
                              "Carteira Nacional de Habilitação",
                              "Prefixo do Código GTIN",
                              "CAEPF",
                              "Placa",
                              "Número Cartão Nacional do SUS"};

// The commas at both ends let a search for ",SP," match whole entries only, including the first
// and the last.
const std::string_view UFs =
    ",AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,RS,RO,RR,SC,SP,SE,TO,EX,";

// One inclusive postcode range of a state. The bounds are eight-digit strings, so comparing them
// as text gives the same order as comparing numbers.
struct FaixaCEP {
    const char* inicio;
    const char* fim;
    const char* uf;
};

// Scanned from top to bottom, so the rows need not be sorted, and a state may own several: AM has
// two, with RR between them. A value in no row, such as 00999999, belongs to no state.
const FaixaCEP FaixasCEP[] = {
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"}, {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"}, {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"}, {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"}, {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"}, {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"}, {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"}, {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"}, {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
};

// GS1 company prefixes in use, as inclusive ranges.
const std::pair<int, int> PrefixosGS1[] = {
    {0, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440}, {450, 471},
    {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560}, {569, 579}, {590, 590},
    {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611}, {613, 613}, {615, 616}, {618, 629},
    {640, 649}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771}, {773, 773}, {775, 775},
    {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 880},
    {884, 885}, {888, 888}, {890, 890}, {893, 893}, {896, 896}, {899, 919}, {930, 951}, {955, 955},
    {958, 958}, {960, 969}, {977, 984}, {990, 999},
};

// ---- state registration rules ----------------------------------------------

// Weights by position counted from the right end (index 0 = last character).
const int PesosIE[14][14] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},   {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},   {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},   {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},   {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0}, {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},  {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7},
};

// One state's rule. quando: the number's length that selects this row (0:
// any length; -1: a number beginning with "P"). padrao: the pattern of each
// character from the first, "d*n" standing for n times "0-9".
struct RegraUF {
    // A state may have several rows; ValidarIE takes the first one that fits.
    const char* uf;
    int quando;
    // Length the number must have after any padding, equal to the number of positions the pattern
    // expands to.
    int tamanho;
    // Besides digits and ranges, a token can be a comma list of alternatives ("7,8"), a fixed
    // character, or DVX and DVY, which mark where the check digits sit.
    const char* padrao;
    // Letters that switch steps of the digit calculation: A adds the tens of each product, B
    // multiplies the sum by 10, C adds a constant, and E takes modulus minus remainder. Without E
    // the remainder itself is the digit, which is all that "D" amounts to.
    const char* rotina1;
    int modulo1;
    // Row of PesosIE, counted from 1.
    int peso1;
    const char* rotina2;
    int modulo2;
    // 0 means the registration has no second check digit.
    int peso2;
    // Digit used when the calculation comes to 10, which does not fit one position; valor11 does
    // the same for 11.
    int valor10;
    int valor11;
};

// Where a state has several rows, the one tied to a length or to "P" must stand before its row
// with quando 0, because that row accepts any number and ends the search.
const RegraUF RegrasUF[] = {
    {"AC", 9, 9, "0 1 d*6 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"AC", 0, 13, "0 1 d*9 DVX DVY", "E", 11, 2, "E", 11, 1, 0, 0},
    {"AL", 0, 9, "2 4 d*6 DVX", "BD", 11, 1, "", 11, 0, 0, 0},
    {"AP", 0, 9, "0 3 d*6 DVX", "CE", 11, 1, "", 11, 0, 0, 0},
    {"AM", 0, 9, "d*8 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"BA", 0, 9, "d*7 DVY DVX", "E", 11, 2, "E", 11, 3, 0, 0},
    {"CE", 0, 9, "0 d*7 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"DF", 0, 13, "0 7,8 d*9 DVX DVY", "E", 11, 2, "E", 11, 1, 0, 0},
    {"ES", 0, 9, "d*8 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"GO", 0, 9, "1,2 d*7 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"MA", 0, 9, "1 2 d*6 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"MT", 0, 11, "d*10 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"MS", 0, 9, "2 8 d*6 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"MG", 0, 13, "d*11 DVX DVY", "AE", 10, 10, "E", 11, 11, 0, 0},
    {"PA", 0, 9, "1 5 d*6 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"PB", 0, 9, "1 6 d*6 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"PR", 0, 10, "d*8 DVX DVY", "E", 11, 9, "E", 11, 8, 0, 0},
    {"PE", 14, 14, "1 8 1-9 d*10 DVX", "E", 11, 7, "", 11, 0, 0, 1},
    {"PE", 0, 9, "d*7 DVX DVY", "E", 11, 14, "E", 11, 7, 0, 0},
    {"PI", 0, 9, "1 9 d*6 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"RJ", 0, 8, "1,7,8,9 d*6 DVX", "E", 11, 8, "", 11, 0, 0, 0},
    {"RN", 9, 9, "2 0 d*6 DVX", "BD", 11, 1, "", 11, 0, 0, 0},
    {"RN", 0, 10, "2 0 d*7 DVX", "BD", 11, 11, "", 11, 0, 0, 0},
    {"RS", 0, 10, "d*9 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"RO", 9, 9, "1-9 d*7 DVX", "E", 11, 4, "", 11, 0, 0, 1},
    {"RO", 0, 14, "d*13 DVX", "E", 11, 1, "", 11, 0, 0, 1},
    {"RR", 0, 9, "2 4 d*6 DVX", "D", 9, 5, "", 9, 0, 0, 0},
    {"SC", 0, 9, "d*8 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"SE", 0, 9, "d*8 DVX", "E", 11, 1, "", 11, 0, 0, 0},
    {"SP", -1, 13, "P d*8 DVX d*3", "D", 11, 12, "", 11, 0, 0, 0},
    {"SP", 0, 12, "d*8 DVX d d DVY", "D", 11, 12, "D", 11, 13, 0, 0},
    {"TO", 11, 11, "2 9 0,9 1,2,3,9 d*6 DVX", "E", 11, 6, "", 11, 0, 0, 0},
    {"TO", 0, 9, "d*8 DVX", "E", 11, 1, "", 11, 0, 0, 0},
};

// The rule of one check, as set up for the number at hand.
struct RegraIE {
    // Stays 0 when the state has no row, which makes the length test refuse the number.
    int tamanho = 0;
    std::array<std::string, 14> padroes; // index 0 = leftmost of the 14 positions
    std::string rotina1, rotina2;
    int modulo1 = 11, modulo2 = 11;
    int peso1 = 1, peso2 = 0;
    int valor10 = 0, valor11 = 0;
};

// Copies the row and expands its pattern into one entry per character, aligned to the right end of
// 14 positions. "0 1 d*6 DVX" gives 2 + 6 + 1 = 9 entries, stored at indexes 5 to 13; indexes 0 to
// 4 stay empty and stand for blanks.
RegraIE MontarRegra(const RegraUF& r)
{
    RegraIE regra;
    regra.tamanho = r.tamanho;
    regra.rotina1 = r.rotina1;
    regra.modulo1 = r.modulo1;
    regra.peso1 = r.peso1;
    regra.rotina2 = r.rotina2;
    regra.modulo2 = r.modulo2;
    regra.peso2 = r.peso2;
    regra.valor10 = r.valor10;
    regra.valor11 = r.valor11;

    std::vector<std::string> padroes;
    std::string_view resto = r.padrao;
    while (!resto.empty()) {
        const auto space = resto.find(' ');
        std::string_view token = resto.substr(0, space);
        resto = space == std::string_view::npos ? std::string_view() : resto.substr(space + 1);
        if (token.starts_with("d*") || token == "d") {
            const int n = token == "d" ? 1 : std::stoi(std::string(token.substr(2)));
            padroes.insert(padroes.end(), static_cast<std::size_t>(n), "0-9");
        } else {
            padroes.emplace_back(token);
        }
    }
    // A pattern may expand to at most 14 entries; a longer one would wrap this unsigned
    // subtraction and copy outside the array.
    const std::size_t first = 14 - padroes.size();
    std::copy(padroes.begin(), padroes.end(), regra.padroes.begin() + static_cast<long>(first));
    return regra;
}

// Tests one character against one expanded pattern entry.
bool ConfereComPadrao(char c, const std::string& padrao)
{
    // Positions left of a short number hold the padding blank and must hold nothing else.
    if (padrao.empty())
        return c == ' ';
    // Only the kind of character is tested here; the value is compared after the digits have been
    // calculated.
    if (padrao == "DVX" || padrao == "DVY")
        return IsDigitChar(c);
    // Alternatives are single characters, so they sit at the even indexes: "7,8" is compared at 0
    // and 2.
    if (padrao.find(',') != std::string::npos) {
        for (std::size_t i = 0; i < padrao.size(); i += 2)
            if (padrao[i] == c)
                return true;
        return false;
    }
    if (padrao.size() == 3 && padrao[1] == '-')
        return c >= padrao[0] && c <= padrao[2];
    return padrao.size() == 1 && padrao[0] == c;
}

} // namespace

// ---- TZURoValidador ---------------------------------------------------------

void TZURoValidador::SetDocumento(const std::string& value)
{
    // Setting the same text again keeps the message and the calculated digit of the last
    // validation.
    if (value == FDocumento)
        return;
    FDocumento = value;
    // Until Validar runs, the message is not empty, so an unchecked document cannot be taken for a
    // valid one.
    FMsgErro = "Função Validar não foi chamada";
    FDigitoCalculado.clear();
    FDoctoValidado = Limpar(FDocumento);
}

// Drops the characters listed in FIgnorarChar and upper-cases the rest, character by character, so
// an accented separator is removed whole. With "." and "-" ignored, "123.456-7" becomes "1234567".
// E-mails are only trimmed, because punctuation and case belong to them.
std::string TZURoValidador::Limpar(const std::string& texto) const
{
    if (FTipoDocto == TZURoValTipoDocto::docEmail)
        return TrimText(texto);
    const std::u32string ignorar = ToChars(FIgnorarChar);
    std::u32string limpo;
    for (char32_t c : ToChars(texto))
        if (ignorar.find(c) == std::u32string::npos)
            limpo.push_back(UpperChar(c));
    // Trimming comes last so that blanks uncovered by a removed separator go too.
    return TrimText(FromChars(limpo));
}

// Appends to the message already set, so callers must assign FMsgErro and FDigitoCalculado first.
void TZURoValidador::AppendDigito(const std::string& separador)
{
    if (FExibeDigitoCorreto)
        FMsgErro += separador + FDigitoCalculado;
}

// FModulo is shared by the checks, so every setting is given again on each call. Its sum and
// remainder describe the latest call only; ValidarCNS reads them straight after it.
int TZURoValidador::CalcularModulo(const std::string& digitos, int inicial, int final,
                                   TZURoCalcDigFormula formula)
{
    FModulo.CalculoPadrao();
    FModulo.SetMultiplicadorInicial(inicial);
    FModulo.SetMultiplicadorFinal(final);
    FModulo.SetFormulaDigito(formula);
    FModulo.SetDocumento(digitos);
    FModulo.Calcular();
    return FModulo.DigitoFinal();
}

bool TZURoValidador::Validar()
{
    FMsgErro.clear();
    // Cleaned again although SetDocumento did it, since the type or the ignored characters may
    // have been set after the document.
    FDoctoValidado = Limpar(FDocumento);
    FDigitoCalculado.clear();

    // An allowed empty document returns at once; otherwise the message set here keeps the checkers
    // from running.
    if (FDoctoValidado.empty()) {
        if (FPermiteVazio)
            return true;
        // Labels is indexed by the enum value, so its order must follow TZURoValTipoDocto.
        FMsgErro = std::string(Labels[static_cast<int>(FTipoDocto)]) + " não pode ser vazio.";
    }

    // Several checkers index the text or take its size minus one, so they must not see an empty
    // document.
    if (FMsgErro.empty()) {
        switch (FTipoDocto) {
        case TZURoValTipoDocto::docCPF:
            ValidarCPF();
            break;
        case TZURoValTipoDocto::docCNPJ:
            ValidarCNPJ();
            break;
        case TZURoValTipoDocto::docUF:
            ValidarUF(FDoctoValidado);
            break;
        case TZURoValTipoDocto::docInscEst:
            ValidarIE();
            break;
        case TZURoValTipoDocto::docNumCheque:
            ValidarCheque();
            break;
        case TZURoValTipoDocto::docPIS:
            ValidarPIS();
            break;
        case TZURoValTipoDocto::docCEP:
            ValidarCEP();
            break;
        case TZURoValTipoDocto::docCartaoCredito:
            ValidarCartaoCredito();
            break;
        case TZURoValTipoDocto::docSuframa:
            ValidarSuframa();
            break;
        case TZURoValTipoDocto::docGTIN:
            ValidarGTIN();
            break;
        case TZURoValTipoDocto::docRenavam:
            ValidarRenavam();
            break;
        case TZURoValTipoDocto::docEmail:
            ValidarEmail();
            break;
        case TZURoValTipoDocto::docCNH:
            ValidarCNH();
            break;
        case TZURoValTipoDocto::docPrefixoGTIN:
            ValidarPrefixoGTIN();
            break;
        case TZURoValTipoDocto::docCAEPF:
            ValidarCAEPF();
            break;
        case TZURoValTipoDocto::docPlacaMercosul:
            ValidarPlacaMercosul();
            break;
        case TZURoValTipoDocto::docCNS:
            ValidarCNS();
            break;
        }
    }

    if (FMsgErro.empty())
        return true;
    // The handler is called before the exception is raised, so it hears of the failure in both
    // modes.
    if (FOnMsgErro)
        FOnMsgErro(FMsgErro);
    if (FRaiseExcept)
        throw EZURoException(FMsgErro);
    return false;
}

// The first nine digits are the base and the last two are recalculated from them.
void TZURoValidador::ValidarCPF()
{
    // Restores leading zeros lost when the number was held as an integer. FillLeftToWidth also
    // cuts a longer text to its first 11 characters, so with this option on, an overlong number is
    // checked on those; the other padded types behave alike.
    if (FAjustarTamanho)
        FDoctoValidado = FillLeftToWidth(FDoctoValidado, 11, U'0');
    if (FDoctoValidado.size() != 11 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "CPF deve ter 11 dígitos. (Apenas números)";
        return;
    }
    // Eleven equal digits satisfy the check digit arithmetic, so they have to be refused
    // separately.
    if (FDoctoValidado == std::string(11, FDoctoValidado[0])) {
        FMsgErro = "CPF inválido !";
        return;
    }
    const std::string base = FDoctoValidado.substr(0, 9);
    const int d1 = CalcularModulo(base, 2, 11);
    // The second digit covers the first one too, so the order of the two calls matters.
    const int d2 = CalcularModulo(base + std::to_string(d1), 2, 11);
    FDigitoCalculado = std::to_string(d1) + std::to_string(d2);
    if (FDigitoCalculado != FDoctoValidado.substr(9, 2)) {
        FMsgErro = "CPF inválido.";
        AppendDigito(".. Dígito calculado: ");
    }
}

// Works like ValidarCPF with a base of 12 digits, but the weights stop at 9 and start over at 2,
// as the base is longer than the run of weights.
void TZURoValidador::ValidarCNPJ()
{
    if (FAjustarTamanho)
        FDoctoValidado = FillLeftToWidth(FDoctoValidado, 14, U'0');
    if (FDoctoValidado.size() != 14 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "CNPJ deve ter 14 dígitos. (Apenas números)";
        return;
    }
    // All zeros give a sum of zero and would match check digits 00.
    if (FDoctoValidado == std::string(14, '0')) {
        FMsgErro = "CNPJ inválido.";
        return;
    }
    const std::string base = FDoctoValidado.substr(0, 12);
    const int d1 = CalcularModulo(base, 2, 9);
    const int d2 = CalcularModulo(base + std::to_string(d1), 2, 9);
    FDigitoCalculado = std::to_string(d1) + std::to_string(d2);
    if (FDigitoCalculado != FDoctoValidado.substr(12, 2)) {
        FMsgErro = "CNPJ inválido.";
        AppendDigito(".. Digito calculado: ");
    }
}

// Calculates two digits as ValidarCNPJ does, then shifts them as one two-digit number.
void TZURoValidador::ValidarCAEPF()
{
    if (FAjustarTamanho)
        FDoctoValidado = FillLeftToWidth(FDoctoValidado, 14, U'0');
    if (FDoctoValidado.size() != 14 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "CAEPF deve ter 14 dígitos. (Apenas números)";
        return;
    }
    if (FDoctoValidado == std::string(14, '0')) {
        FMsgErro = "CAEPF inválido.";
        return;
    }
    const std::string base = FDoctoValidado.substr(0, 12);
    const int d1 = CalcularModulo(base, 2, 9);
    const int d2 = CalcularModulo(base + std::to_string(d1), 2, 9);
    // Digits 9 and 5 give 95 + 12 = 107, which wraps to 7 and is written "07". The largest
    // possible value is 99 + 12 = 111, so one subtraction is enough.
    int n = d1 * 10 + d2 + 12;
    if (n >= 100)
        n -= 100;
    FDigitoCalculado = Printf("%02d", n);
    if (FDigitoCalculado != FDoctoValidado.substr(12, 2)) {
        FMsgErro = "CAEPF inválido.";
        AppendDigito(".. Digito calculado: ");
    }
}

// Takes the state as a parameter because the postcode and registration checks pass FComplemento
// through it. The comparison is case-sensitive.
void TZURoValidador::ValidarUF(const std::string& uf)
{
    // The comma test stops a text such as "AC,AL" from matching across two entries. An empty state
    // searches for ",,", which the list does not hold.
    if (uf.find(',') != std::string::npos || UFs.find("," + uf + ",") == std::string_view::npos)
        FMsgErro = "UF inválido: " + uf;
}

// Accepts any length; the last digit is the check digit of all those before it.
void TZURoValidador::ValidarCheque()
{
    if (!IsAllDigits(FDoctoValidado)) {
        FMsgErro = "Digite apenas os números do Cheque";
        return;
    }
    const int digito = CalcularModulo(FDoctoValidado.substr(0, FDoctoValidado.size() - 1), 2, 9);
    FDigitoCalculado = std::to_string(digito);
    if (FDigitoCalculado != FDoctoValidado.substr(FDoctoValidado.size() - 1)) {
        FMsgErro = "Número de Cheque inválido.";
        AppendDigito(".. Dígito correto: ");
    }
}

void TZURoValidador::ValidarPIS()
{
    if (FAjustarTamanho)
        FDoctoValidado = FillLeftToWidth(FDoctoValidado, 11, U'0');
    if (FDoctoValidado.size() != 11 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "PIS deve ter 11 dígitos. (Apenas números)";
        return;
    }
    // The only check that passes its own digit formula instead of the default of CalcularModulo.
    const int digito = CalcularModulo(FDoctoValidado.substr(0, 10), 2, 9, TZURoCalcDigFormula::frModulo10PIS);
    FDigitoCalculado = std::to_string(digito);
    if (FDigitoCalculado != FDoctoValidado.substr(10, 1)) {
        FMsgErro = "PIS inválido.";
        AppendDigito(".. Dígito calculado: ");
    }
}

// Accepts a postcode that falls in a known range and, when FComplemento names a state, only in a
// range of that state.
void TZURoValidador::ValidarCEP()
{
    if (FAjustarTamanho)
        FDoctoValidado = FillLeftToWidth(TrimText(FDoctoValidado), 8, U'0');
    if (FDoctoValidado.size() != 8 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "CEP deve ter 8 dígitos. (Apenas números)";
        return;
    }
    // Trims the field itself, so the complement stays trimmed after validation.
    FComplemento = TrimText(FComplemento);
    if (!FComplemento.empty()) {
        ValidarUF(FComplemento);
        if (!FMsgErro.empty())
            return;
    }
    // "01310100" lies in the SP row and passes with no complement or with "SP". With "RJ" that row
    // is skipped, no other fits, and the message names RJ. "EX" is a listed state without a range,
    // so it fails every postcode.
    for (const auto& faixa : FaixasCEP)
        if (FDoctoValidado >= faixa.inicio && FDoctoValidado <= faixa.fim &&
            (FComplemento.empty() || FComplemento == faixa.uf))
            return;
    FMsgErro = FComplemento.empty() ? "CEP inválido !" : "CEP inválido para " + FComplemento + " !";
}

// Luhn: from the digit left of the check digit leftwards, every other digit is
// doubled, so numbers of any length (13, 15, 16, 19 digits) check right.
void TZURoValidador::ValidarCartaoCredito()
{
    if (!IsAllDigits(FDoctoValidado)) {
        FMsgErro = "Cartão deve ter apenas Números";
        return;
    }
    int soma = 0;
    int peso = 2;
    // The decrement inside the condition makes the first pass use the digit just left of the check
    // digit.
    for (std::size_t i = FDoctoValidado.size() - 1; i-- > 0;) {
        const int produto = (FDoctoValidado[i] - '0') * peso;
        // A two-digit product counts as the sum of its digits. For "4531" the products are 3*2 =
        // 6, 5*1 = 5 and 4*2 = 8, the sum is 19, and the digit is 10 - 9 = 1, which matches.
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    FDigitoCalculado = std::to_string((10 - soma % 10) % 10);
    if (FDigitoCalculado != FDoctoValidado.substr(FDoctoValidado.size() - 1)) {
        FMsgErro = "Numero do Cartão Inválido.";
        AppendDigito(".. Dígito calculado: ");
    }
}

// Nine digits are the minimum: the first eight are weighed and the ninth is the check digit.
// Digits after the ninth take no part.
void TZURoValidador::ValidarSuframa()
{
    if (FDoctoValidado.size() <= 8 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
        return;
    }
    FDigitoCalculado = std::to_string(CalcularModulo(FDoctoValidado.substr(0, 8), 2, 9));
    if (FDigitoCalculado != FDoctoValidado.substr(8, 1)) {
        FMsgErro = "Número SUFRAMA inválido.";
        AppendDigito(" Dígito calculado: ");
    }
}

void TZURoValidador::ValidarGTIN()
{
    if (!IsAllDigits(FDoctoValidado)) {
        FMsgErro = "Código GTIN inválido, o código GTIN deve conter somente números.";
        return;
    }
    const std::size_t n = FDoctoValidado.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) {
        FMsgErro = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
        return;
    }
    // Padding to 13 lines up the four lengths from the right, so the digit beside the check digit
    // always weighs 3.
    const std::string base = FillLeftToWidth(FDoctoValidado.substr(0, n - 1), 13, U'0');
    int soma = 0;
    for (std::size_t i = 0; i < 13; ++i)
        soma += (base[i] - '0') * (i % 2 == 0 ? 3 : 1); // position i + 1 odd weighs 3
    // For "12345670" the base is "0000001234567": (1 + 3 + 5 + 7) * 3 + (2 + 4 + 6) = 60, so the
    // digit is 0 and matches.
    FDigitoCalculado = std::to_string((10 - soma % 10) % 10);
    if (FDigitoCalculado != FDoctoValidado.substr(n - 1)) {
        FMsgErro = "Código GTIN inválido.";
        AppendDigito(" Dígito calculado: ");
    }
}

// Runs the full GTIN check first and keeps its message on failure; the prefix is looked up only
// for a number whose check digit is right.
void TZURoValidador::ValidarPrefixoGTIN()
{
    ValidarGTIN();
    if (!FMsgErro.empty())
        return;
    const std::string codigo = FillLeftToWidth(TrimText(FDoctoValidado), 14, U'0');
    // In 14 positions a GTIN-8 shows six leading zeros and its prefix starts after them:
    // "00000012345670" gives 123. In the other lengths the prefix starts at index 1, after the
    // zero or the leading digit of a GTIN-14.
    const bool gtin8 = codigo.compare(0, 6, "000000") == 0;
    const int prefixo = std::stoi(codigo.substr(gtin8 ? 6 : 1, 3));
    for (const auto& [inicio, fim] : PrefixosGS1)
        if (prefixo >= inicio && prefixo <= fim)
            return;
    // Quotes the document as typed, not the cleaned text.
    FMsgErro = Printf("Prefixo \"%d\" do GTIN \"%s\" informado inválido", prefixo, FDocumento.c_str());
}

void TZURoValidador::ValidarRenavam()
{
    if (FAjustarTamanho)
        FDoctoValidado = FillLeftToWidth(FDoctoValidado, 11, U'0');
    if (FDoctoValidado.size() != 11 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "RENAVAM deve ter 11 dígitos. (Apenas números)";
        return;
    }
    // Weight of each position as one digit, from the leftmost digit on.
    static const std::string pesos = "3298765432";
    int soma = 0;
    for (std::size_t i = 0; i < 10; ++i)
        soma += (FDoctoValidado[i] - '0') * (pesos[i] - '0');
    // "00000000019" has a sum of 1 * 2 = 2, and 20 % 11 gives 9, its last digit. A sum of 12 gives
    // 120 % 11 = 10, which is written as 0.
    int digito = soma * 10 % 11;
    if (digito == 10)
        digito = 0;
    FDigitoCalculado = std::to_string(digito);
    if (FDigitoCalculado != FDoctoValidado.substr(10, 1)) {
        FMsgErro = "RENAVAM inválido.";
        AppendDigito(".. Dígito calculado: ");
    }
}

// Tests the text as typed rather than FDoctoValidado, so a blank at either end is still there and
// is refused with the other forbidden characters.
void TZURoValidador::ValidarEmail()
{
    const std::u32string email = ToChars(FDocumento);
    if (email.size() < 8) {
        FMsgErro = "e-mail não pode conter menos do que 8 caracteres!";
        return;
    }
    // Set in advance so that each failed test below can simply return; only passing them all
    // clears it.
    FMsgErro = "e-mail inválido!";
    static const std::u32string proibidos =
        ToChars(" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³");
    // Exactly one "@" is accepted.
    const auto arroba = email.find(U'@');
    if (arroba == std::u32string::npos || email.find(U'@', arroba + 1) != std::u32string::npos)
        return;
    if (email.find(U'.') == std::u32string::npos || email.find(U"..") != std::u32string::npos)
        return;
    const auto pontaProibida = [](char32_t c) { return c == U'.' || c == U'@'; };
    if (pontaProibida(email.front()) || pontaProibida(email.back()))
        return;
    // Both neighbours of the "@" exist, because the test above refuses an "@" at either end.
    if (email[arroba + 1] == U'.' || email[arroba - 1] == U'.')
        return;
    // The part after the "@" needs a dot of its own; the earlier search accepts one anywhere.
    if (email.find(U'.', arroba + 1) == std::u32string::npos)
        return;
    if (email.find_first_of(proibidos) != std::u32string::npos)
        return;
    FMsgErro.clear();
}

// Weighs the first nine digits twice, with 9 down to 1 and with 1 up to 9, and compares the two
// remainders with the last two digits. FDigitoCalculado stays empty for this type, so the message
// never shows the expected digits.
void TZURoValidador::ValidarCNH()
{
    if (FDoctoValidado.size() != 11 || !IsAllDigits(FDoctoValidado)) {
        FMsgErro = "C.N.H. deve ter 11 dígitos. (Apenas números)";
        return;
    }
    if (FDoctoValidado == std::string(11, FDoctoValidado[0])) {
        FMsgErro = "C.N.H. não deve conter números repetidos !";
        return;
    }
    int s1 = 0, s2 = 0;
    for (int i = 1; i <= 9; ++i) {
        const int d = FDoctoValidado[static_cast<std::size_t>(i - 1)] - '0';
        s1 += d * (10 - i);
        s2 += d * i;
    }
    const int r1 = s1 % 11;
    // A first remainder of 10 is written as 0 and takes 2 off the second one. For "600000000" the
    // sums are 54 and 6: 54 % 11 = 10 gives digit 0, and 6 - 2 gives 4, so "60000000004" is valid.
    const int correcao = r1 == 10 ? -2 : 0;
    const int dv1 = r1 > 9 ? 0 : r1;
    int dv2 = s2 % 11 + correcao;
    // A second remainder of 0 or 1 less the correction is negative; adding 11 brings it to 9 or
    // 10, and 10 is then written as 0.
    if (dv2 < 0)
        dv2 += 11;
    if (dv2 > 9)
        dv2 = 0;
    if (std::to_string(dv1) + std::to_string(dv2) != FDoctoValidado.substr(9, 2))
        FMsgErro = "C.N.H. Inválida !!";
}

// Checks the length and the kind of characters, not which positions hold letters, so "ABC1234" and
// "ABC1D23" both pass.
void TZURoValidador::ValidarPlacaMercosul()
{
    if (FDoctoValidado.size() != 7 || !IsAllLettersOrDigits(FDoctoValidado))
        FMsgErro = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

// The first digit decides the method: 1 and 2 rebuild the whole number from its first 11 digits, 7
// to 9 need a weighted sum with no remainder, and other beginnings are refused.
void TZURoValidador::ValidarCNS()
{
    if (FAjustarTamanho)
        FDoctoValidado = FillLeftToWidth(FDoctoValidado, 15, U'0');
    if (TextLength(FDoctoValidado) != 15) {
        FMsgErro = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
        return;
    }
    // Only digits can form a card number; a letter would weigh 0 and could
    // otherwise pass.
    bool valido = IsAllDigits(FDoctoValidado);
    const char inicio = FDoctoValidado[0];
    if (valido && (inicio == '1' || inicio == '2')) {
        const std::string base = FDoctoValidado.substr(0, 11);
        // Called for its side effects: the sum, remainder and digit are read from FModulo right
        // after it, before another calculation replaces them.
        CalcularModulo(base, 5, 15);
        const int soma = FModulo.SomaDigitos();
        const int resto = FModulo.ModuloFinal();
        // A remainder of 1 would need the digit 10. The filler "001" is used instead, and its 1,
        // standing at weight 2, adds 2 to the sum: with 100, 102 % 11 = 3 and the digit is 8.
        const std::string esperado = resto == 1 ? base + "001" + std::to_string(11 - (soma + 2) % 11)
                                                : base + "000" + std::to_string(FModulo.DigitoFinal());
        valido = FDoctoValidado == esperado;
    } else if (valido && (inicio == '7' || inicio == '8' || inicio == '9')) {
        // The check digit takes part with weight 1, so a right number leaves no remainder.
        CalcularModulo(FDoctoValidado, 1, 15);
        valido = FModulo.ModuloFinal() == 0;
    } else {
        valido = false;
    }
    if (!valido)
        FMsgErro = "O número do Cartão Nacional do SUS informado é inválido!";
}

// Picks the state's rule, adjusts it for ranges with special treatment, pads the number, matches
// it position by position and only then calculates the check digits. Failures before the rule is
// chosen keep their plain message; later ones get the state in front.
void TZURoValidador::ValidarIE()
{
    // An exempt registration is valid without a state.
    if (TrimText(FDoctoValidado) == "ISENTO")
        return;
    if (FComplemento.empty()) {
        FMsgErro = "Informe a UF no campo Complemento";
        return;
    }
    ValidarUF(FComplemento);
    if (!FMsgErro.empty())
        return;
    // A reference, so it follows the padding done below; the typed length is therefore taken
    // before FDoctoValidado changes.
    const std::string& numero = FDoctoValidado;
    // At least two characters are needed because the steps below read the second one. "P" passes
    // here for every state, and the pattern of the chosen rule then decides.
    if (numero.size() < 2 || !IsAllDigits(std::string_view(numero).substr(1)) ||
        !(IsDigitChar(numero[0]) || numero[0] == 'P')) {
        FMsgErro = "Caracteres inválidos na Inscrição Estadual";
        return;
    }

    // Set up the state's rule.
    const int tamanhoDigitado = static_cast<int>(numero.size());
    const RegraUF* escolhida = nullptr;
    // The length as typed selects the row, before any padding. For TO, 11 digits take the
    // 11-position rule and any other length the 9-position one.
    for (const auto& r : RegrasUF) {
        if (FComplemento != r.uf)
            continue;
        if (r.quando == 0 || (r.quando == -1 && numero[0] == 'P') || r.quando == tamanhoDigitado) {
            escolhida = &r;
            break;
        }
    }
    // EX has no rule: its expected length 0 fails every number.
    RegraIE regra = escolhida ? MontarRegra(*escolhida) : RegraIE{};

    if (FComplemento == "BA") {
        // Done whatever FAjustarTamanho says, since the modulus depends on the second of nine
        // digits: "12345663" becomes "012345663" and its second digit 1 selects modulus 10.
        if (FDoctoValidado.size() < 9)
            FDoctoValidado = FillLeftToWidth(FDoctoValidado, 9, U'0');
        const int modulo =
            std::string_view("0123458").find(FDoctoValidado[1]) != std::string_view::npos ? 10 : 11;
        regra.modulo1 = regra.modulo2 = modulo;
    } else if (FComplemento == "MT") {
        // Nine digits are extended to the eleven the rule expects, even without FAjustarTamanho.
        if (FDoctoValidado.size() == 9)
            FDoctoValidado = FillLeftToWidth(FDoctoValidado, 11, U'0');
    } else if (FComplemento == "GO") {
        const std::string inicio = FDoctoValidado.substr(0, 2);
        // A number beginning with "P" gets prefix 0, so std::stoi is never given a letter and the
        // prefix test refuses it.
        const int prefixo = IsAllDigits(inicio) ? std::stoi(inicio) : 0;
        if (!(prefixo == 10 || prefixo == 11 || (prefixo >= 20 && prefixo <= 29)))
            FMsgErro = "Prefixo IE Inválido 10 ou 11 / 20 a 29";
        // In this range a calculated 10 is written as 1 instead of 0. Comparing as text works
        // because both bounds have the same length.
        if (FDoctoValidado >= "101031050" && FDoctoValidado <= "101199979")
            regra.valor10 = 1;
    } else if (FComplemento == "AP") {
        // Up to 030170009 the sum gets 5 added. In this range valor11 raises that to 9 and also
        // makes a calculated 11 read as 1; from 030190230 on, routine "E" adds nothing.
        if (FDoctoValidado >= "030170010" && FDoctoValidado <= "030190229")
            regra.valor11 = 1;
        else if (FDoctoValidado >= "030190230")
            regra.rotina1 = "E";
    }

    // An expected length of 0 (EX) leaves the number as typed.
    if (FAjustarTamanho && regra.tamanho > 0)
        FDoctoValidado = FillLeftToWidth(FDoctoValidado, regra.tamanho, U'0');

    const int tamanho = static_cast<int>(FDoctoValidado.size());
    if (regra.tamanho == 0 || regra.tamanho != tamanho) {
        FMsgErro =
            Printf("Tamanho inválido: Esperado %d caracteres, mas foram digitados somente %d caracteres.",
                   regra.tamanho, tamanho);
    } else {
        // Aligned to the right with blanks, so each position has the same index here as in the
        // expanded pattern.
        const std::string campo = FillLeftToWidth(FDoctoValidado, 14, U' ');
        char dvx = ' ', dvy = ' ';
        bool posicoesOk = true;
        for (int p = 0; p < 14; ++p) {
            const char c = campo[static_cast<std::size_t>(p)];
            const std::string& padrao = regra.padroes[static_cast<std::size_t>(p)];
            if (!ConfereComPadrao(c, padrao)) {
                // Converts the index among 14 into the position in the number: with 9 characters
                // the first is at p = 5, and 5 - (14 - 9) + 1 = 1.
                FMsgErro = Printf("Dígito %d deveria ser %s ", p - (14 - tamanho) + 1, padrao.c_str());
                posicoesOk = false;
                break;
            }
            if (padrao == "DVX")
                dvx = c;
            else if (padrao == "DVY")
                dvy = c;
        }

        // Weighs the number from its right end with one row of PesosIE. For BA "012345663" row 2
        // skips both check digits and gives 77; modulus 10 leaves 7, so the last digit is 3. Row 3
        // then includes that 3 with weight 2 and gives 104, so the digit before it is 10 - 4 = 6.
        const auto calcularDigito = [&](const std::string& rotina, int modulo, int linha) {
            const int* pesos = PesosIE[linha - 1];
            int soma = 0;
            for (int p = 0; p < 14; ++p) {
                const char c = campo[static_cast<std::size_t>(13 - p)];
                // Padding blanks and a leading "P" add nothing, but still use up their position's
                // weight.
                if (!IsDigitChar(c))
                    continue;
                const int produto = (c - '0') * pesos[p];
                soma += produto;
                // Adding the tens digit of the product equals summing its digits when the modulus
                // is 10: 18 adds 19, which leaves 9, the same as 1 + 8.
                if (rotina.find('A') != std::string::npos)
                    soma += produto / 10;
            }
            // For AP "030123459" the products sum to 74; C adds 5, 79 % 11 leaves 2, and 11 - 2
            // gives the digit 9.
            if (rotina.find('A') == std::string::npos) {
                if (rotina.find('B') != std::string::npos)
                    soma *= 10;
                else if (rotina.find('C') != std::string::npos)
                    soma += 5 + 4 * regra.valor11;
            }
            const int resto = soma % modulo;
            int digito = rotina.find('E') != std::string::npos ? modulo - resto : resto;
            // With E, a remainder of 0 gives the modulus itself and, in modulus 11, a remainder of
            // 1 gives 10. Both are replaced here, so the result is always a single digit.
            if (digito == 10)
                digito = regra.valor10;
            else if (digito == 11)
                digito = regra.valor11;
            return digito;
        };

        if (posicoesOk) {
            FDigitoCalculado = std::to_string(calcularDigito(regra.rotina1, regra.modulo1, regra.peso1));
            bool confere = FDigitoCalculado[0] == dvx;
            // The second digit is calculated only after the first one agrees, and it overwrites
            // FDigitoCalculado, so the message shows the digit that failed.
            if (confere && regra.peso2 > 0) {
                FDigitoCalculado = std::to_string(calcularDigito(regra.rotina2, regra.modulo2, regra.peso2));
                confere = FDigitoCalculado[0] == dvy;
            }
            if (!confere) {
                FMsgErro = "Dígito verificador inválido.";
                AppendDigito(".. Calculado: ");
            }
        }
    }

    FDoctoValidado = TrimText(FDoctoValidado);
    if (!FMsgErro.empty())
        FMsgErro = "Insc.Estadual inválida para " + FComplemento + " " + FMsgErro;
}

// Cleans FDocumento itself and does not read FDoctoValidado, so it works without a previous
// Validar and does not see its padding. Types without a layout give back the cleaned text.
std::string TZURoValidador::Formatar() const
{
    const std::string docto = Limpar(FDocumento);
    switch (FTipoDocto) {
    case TZURoValTipoDocto::docCPF:
        return FormatCPF(docto);
    case TZURoValTipoDocto::docCNPJ:
        return FormatCNPJ(docto);
    case TZURoValTipoDocto::docCAEPF:
        return FormatCAEPF(docto);
    case TZURoValTipoDocto::docInscEst:
        return FormatStateRegistration(docto, FComplemento);
    case TZURoValTipoDocto::docNumCheque:
        return FormatChequeNumber(docto);
    case TZURoValTipoDocto::docPIS:
        return FormatPIS(docto);
    case TZURoValTipoDocto::docCEP:
        return FormatCEP(docto);
    case TZURoValTipoDocto::docSuframa:
        return FormatSUFRAMA(docto);
    case TZURoValTipoDocto::docPlacaMercosul:
        return FormatPlate(docto);
    default:
        return docto;
    }
}

// ---- one-call checks --------------------------------------------------------

std::string CheckDocument(TZURoValTipoDocto kind, const std::string& document, const std::string& complement)
{
    // Exceptions are off so that a failure comes back as the message; an empty result means valid.
    // An empty document counts as a failure.
    TZURoValidador validador;
    validador.SetRaiseExcept(false);
    validador.SetPermiteVazio(false);
    validador.SetTipoDocto(kind);
    validador.SetDocumento(document);
    validador.SetComplemento(complement);
    validador.Validar();
    return validador.MsgErro();
}

std::string CheckCPF(const std::string& document)
{
    return CheckDocument(TZURoValTipoDocto::docCPF, document);
}

std::string CheckCNPJ(const std::string& document)
{
    return CheckDocument(TZURoValTipoDocto::docCNPJ, document);
}

std::string CheckStateRegistration(const std::string& registration, const std::string& state)
{
    return CheckDocument(TZURoValTipoDocto::docInscEst, registration, state);
}

std::string CheckGTIN(const std::string& code)
{
    return CheckDocument(TZURoValTipoDocto::docGTIN, code);
}

std::string CheckGTINPrefix(const std::string& code)
{
    return CheckDocument(TZURoValTipoDocto::docPrefixoGTIN, code);
}

std::string CheckCNPJOrCPF(const std::string& document)
{
    // Only the choice uses the bare digits; the text goes on as given, so stray characters are
    // still judged by the chosen check.
    return KeepDigits(document).size() > 11 ? CheckCNPJ(document) : CheckCPF(document);
}

// ---- layouts ----------------------------------------------------------------

std::string ApplyDigitMask(const std::string& value, const std::string& mask)
{
    // Fills the mask from its right end. Spare "*" positions become 0 and surplus characters on
    // the left are dropped: "1234567" in "***.*****-**" gives "000.12345-67".
    const std::u32string valor = ToChars(TrimText(value));
    const std::u32string mascara = ToChars(mask);
    std::u32string resultado(mascara.size(), U' ');
    std::size_t restantes = valor.size();
    for (std::size_t i = mascara.size(); i-- > 0;) {
        if (mascara[i] == U'*')
            resultado[i] = restantes > 0 ? valor[--restantes] : U'0';
        else
            resultado[i] = mascara[i];
    }
    return FromChars(resultado);
}

// Reduces the number to its significant digits and picks a mask by their count, with or without
// area and country code.
std::string FormatPhoneNumber(const std::string& phone, const std::string& defaultAreaCode)
{
    std::string d = KeepDigits(phone);
    // Remembered before the zeros are stripped, because it later tells a 0800 number from an
    // ordinary one with ten digits.
    const bool comecaComZero = !d.empty() && d[0] == '0';
    d = StripLeadingZeros(d);
    // StripLeadingZeros keeps the last character, so a number made only of zeros arrives here as
    // "0".
    if (d.empty() || d == "0")
        return std::string();
    // Up to nine digits there is no area code yet; the first two characters of the default are put
    // in front.
    if (d.size() <= 9 && !defaultAreaCode.empty())
        d = defaultAreaCode.substr(0, 2) + d;
    // Removes a trunk zero between country and area code: "55011912345678" becomes "5511912345678"
    // and prints as "+55(11)91234-5678".
    if (d.size() > 12)
        d = d.substr(0, 2) + StripLeadingZeros(d.substr(2));

    const std::size_t n = d.size();
    std::string mascara;
    if (n == 9)
        mascara = "*****-****";
    else if (n == 10)
        mascara = comecaComZero && d.compare(1, 2, "00") == 0 ? "****-***-****" : "(**)****-****";
    else if (n == 11)
        mascara = "(**)*****-****";
    else if (n == 12)
        mascara = "+**(**)****-****";
    else if (n > 12)
        mascara = "+**(**)*****-****";
    else
        mascara = "****-****";
    return ApplyDigitMask(d, mascara);
}

std::string FormatCPF(const std::string& text)
{
    // Padding to the full width keeps each substr below in range: "123456789" prints as
    // "001.234.567-89".
    const std::string d = FillLeftToWidth(KeepDigits(text), 11, U'0');
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string FormatCNPJ(const std::string& text)
{
    const std::string d = FillLeftToWidth(KeepDigits(text), 14, U'0');
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" +
           d.substr(12, 2);
}

std::string FormatCAEPF(const std::string& text)
{
    const std::string d = FillLeftToWidth(KeepDigits(text), 14, U'0');
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "/" + d.substr(9, 3) + "-" +
           d.substr(12, 2);
}

std::string FormatCNPJOrCPF(const std::string& text)
{
    const std::string d = KeepDigits(text);
    // Without this an empty text would come out as a layout full of zeros.
    if (d.empty())
        return std::string();
    return d.size() == 14 ? FormatCNPJ(d) : FormatCPF(d);
}

std::string FormatPlate(const std::string& text)
{
    const std::string placa = UpperCase(TrimText(text));
    // Mid tolerates short texts, so "AB" gives "AB-" instead of an exception.
    return Mid(placa, 1, 3) + "-" + Mid(placa, 4, 4);
}

std::string FormatChequeNumber(const std::string& text)
{
    // Only trimmed and padded, not reduced to digits: "12345" gives "001234-5".
    const std::string numero = FillLeftToWidth(TrimText(text), 7, U'0');
    return Mid(numero, 1, 6) + "-" + Mid(numero, 7, 1);
}

std::string FormatPIS(const std::string& text)
{
    const std::string pis = FillLeftToWidth(TrimText(text), 11, U'0');
    return Mid(pis, 1, 2) + "." + Mid(pis, 3, 5) + "." + Mid(pis, 8, 3) + "." + Mid(pis, 11, 1);
}

std::string FormatCEP(const std::string& text)
{
    std::string d = KeepDigits(text);
    // Up to five digits are read as the first part of the postcode and completed with "000":
    // "1310" gives "01310-000". Longer values only lack leading zeros: "1310100" gives
    // "01310-100".
    if (d.size() < 5)
        d = FillLeftToWidth(d, 5, U'0');
    if (d.size() == 5)
        d += "000";
    else
        d = FillLeftToWidth(d, 8, U'0');
    return d.substr(0, 5) + "-" + d.substr(5, 3);
}

std::string FormatCEPFromInt(std::int32_t value)
{
    // An integer has lost its leading zeros; FormatCEP puts them back.
    return FormatCEP(std::to_string(value));
}

std::string FormatSUFRAMA(const std::string& text)
{
    return text;
}

// The layout is chosen by the registration's own characters, so an already
// formatted registration ("0321418-40") gets the same mask as its digits.
std::string StateRegistrationMask(const std::string& registration, const std::string& state)
{
    const std::string uf = UpperCase(TrimText(state));
    const std::string limpo = KeepLettersAndDigits(registration);
    const std::size_t n = limpo.size();
    if (uf == "AC")
        return "**.***.***/***-**";
    if (uf == "AL" || uf == "AP" || uf == "ES" || uf == "MA" || uf == "PI")
        return "*********";
    if (uf == "AM" || uf == "GO" || uf == "MS" || uf == "SE")
        return "**.***.***-*";
    if (uf == "BA")
        return "*******-**";
    if (uf == "CE" || uf == "PB" || uf == "RR")
        return "********-*";
    if (uf == "DF")
        return "***********-**";
    if (uf == "MT")
        return "**********-*";
    if (uf == "MG")
        return "***.***.***/****";
    if (uf == "PA")
        return "**-******-*";
    if (uf == "PR")
        return "***.*****-**";
    if (uf == "PE")
        return n > 9 ? "**.*.***.*******-*" : "*******-**";
    if (uf == "RJ")
        return "**.***.**-*";
    if (uf == "RN")
        return n > 9 ? "**.*.***.***-*" : "**.***.***-*";
    if (uf == "RS")
        return "***/*******";
    if (uf == "RO")
        return n > 13 ? "*************-*" : "***.*****-*";
    if (uf == "SC")
        return "***.***.***";
    if (uf == "SP")
        return n >= 2 && limpo[0] == 'P' ? "*-********.*/***" : "***.***.***.***";
    if (uf == "TO")
        return n == 11 ? "**.**.******-*" : "**.***.***-*";
    // A state without a mask gets one "*" per character, so the registration comes out without
    // separators.
    return std::string(n, '*');
}

std::string FormatStateRegistration(const std::string& registration, const std::string& state)
{
    // The exemption word goes back as typed, since a mask would spread its letters over the digit
    // places.
    if (UpperCase(TrimText(registration)) == "ISENTO")
        return registration;
    // The value is filtered the same way as in the choice of the mask. For BA, "12345663" has one
    // character less than the mask and prints as "0123456-63".
    return ApplyDigitMask(KeepLettersAndDigits(registration), StateRegistrationMask(registration, state));
}
