/*
 * Spells an amount of money or a weight in words, in Portuguese, Spanish or English: 123 becomes
 * "Cento e Vinte e Três Reais". TZURoExtensoIdiomaClass holds the algorithm and the word tables,
 * which its language classes fill; the Brazilian one also adjusts the finished text. TZURoExtenso
 * owns one language object at a time and keeps the last amount with its text. SetValor and
 * ValorToTexto pass an amount to that object's TraduzValor, which rounds it, splits it and joins
 * the words. A change of language, format, unit name or zero option sets the kept amount to 0
 * without spelling again, so the amount must be set after it.
 */
#include "ZURoExtenso.h"

#include <cmath>

#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"

namespace
{
// The largest amount whose whole part still fits the twelve digits, four groups of three, that
// InteiroPorExtenso cuts up.
constexpr double ValorMaximo = 999999999999.99;
}

// ---- TZURoExtensoIdiomaClass ------------------------------------------------

void TZURoExtensoIdiomaClass::Inicializar()
{
    // Clear must come first: it empties texts that CarregarPalavras fills, and sets the format by
    // which CarregarFormato picks the unit names.
    Clear();
    CarregarPalavras();
}

void TZURoExtensoIdiomaClass::Clear()
{
    // Assigned directly, not through SetFormato, so no unit names are loaded here. The word tables
    // are left as they are.
    FFormato = TZURoExtensoFormato::extPadrao;
    StrZero.clear();
    StrInteiro.clear();
    StrInteiros.clear();
    StrDecimal.clear();
    StrDecimais.clear();
    Conjuncao.clear();
    Preposicao.clear();
    ZeroAEsquerda = true;
}

void TZURoExtensoIdiomaClass::SetFormato(TZURoExtensoFormato value)
{
    // An unchanged format loads nothing, so unit names already in place are kept.
    if (value == FFormato)
        return;
    FFormato = value;
    CarregarFormato();
}

void TZURoExtensoIdiomaClass::CarregarFormato()
{
    switch (FFormato) {
    case TZURoExtensoFormato::extPadrao:
        CarregarMoedaPadrao();
        break;
    case TZURoExtensoFormato::extDolar:
        CarregarMoedaDolar();
        break;
    case TZURoExtensoFormato::extQuilo:
        CarregarUnidadeQuilo();
        break;
    }
}

// A group of three digits: "Cento e Vinte e Três".
std::string TZURoExtensoIdiomaClass::GrupoPorExtenso(int grupo) const
{
    // 123 gives c = 1, d = 2, u = 3. The range is 0 to 999, and 0 gives an empty text.
    const int c = grupo / 100;
    const int d = grupo / 10 % 10;
    int u = grupo % 10;
    const std::string e = " " + Conjuncao + " ";
    std::string texto;
    // Entry 0 is the word for exactly 100 and entry 1 the one used when more follows: 100 is
    // "Cem", 101 is "Cento e Um".
    if (c > 0)
        texto = (c == 1 && d == 0 && u == 0) ? FCentenas[0] : FCentenas[static_cast<std::size_t>(c)];
    if (d > 0) {
        if (!texto.empty())
            texto += e;
        // 10 to 19 are single words, so the unit digit is used up here and cleared: 115 gives
        // "Cento e Quinze", with no "Cinco" after it.
        if (d == 1) {
            texto += FDezADezenove[static_cast<std::size_t>(u)];
            u = 0;
        } else {
            texto += FDezenas[static_cast<std::size_t>(d - 2)];
        }
    }
    if (u > 0) {
        if (!texto.empty())
            texto += e;
        texto += FUnidades[static_cast<std::size_t>(u - 1)];
    }
    return texto;
}

// The whole part by groups of thousands, followed by the unit name.
std::string TZURoExtensoIdiomaClass::InteiroPorExtenso(long long inteiro, bool temFracao) const
{
    // Called for whole parts above zero. 1234567 becomes "000001234567", read as the groups 000,
    // 001, 234 and 567: billions, millions, thousands and units.
    const std::string digitos = ZeroPadNumber(inteiro, 12);
    std::string texto;
    for (int g = 0; g < 4; ++g) {
        const int grupo = std::stoi(digitos.substr(static_cast<std::size_t>(g * 3), 3));
        // An empty group is skipped with its scale name, so 1000005 never mentions thousands.
        if (grupo == 0)
            continue;
        // The conjunction comes before the units group only when no fraction follows, since
        // TraduzValor puts it before the fraction: 1234 has "Mil e Duzentos", while 1234.50 has
        // "Mil, Duzentos" and then "Reais e Cinquenta Centavos".
        if (!texto.empty())
            texto += (g == 3 && !temFracao) ? " " + Conjuncao + " " : ", ";
        texto += GrupoPorExtenso(grupo);
        if (g < 3)
            texto += " " + (grupo == 1 ? FMilharesSingular : FMilharesPlural)[static_cast<std::size_t>(g)];
    }
    // Whole millions or billions take the preposition before the unit name: 2000000 is "Dois
    // Milhões de Reais", but 2001000 ends in "Um Mil Reais".
    if (digitos.compare(6, 6, "000000") == 0 && !Preposicao.empty())
        texto += " " + Preposicao;
    texto += " " + (inteiro == 1 ? StrInteiro : StrInteiros);
    return texto;
}

std::string TZURoExtensoIdiomaClass::TraduzValor(double aValor)
{
    // NaN compares false and is refused with the too-large amounts.
    if (!(aValor <= ValorMaximo))
        throw EZURoException(LiteralAsNative("Valor acima do permitido"));

    // Weights keep three decimals, so the fraction counts thousandths; the other formats keep two
    // and count hundredths.
    const bool quilo = FFormato == TZURoExtensoFormato::extQuilo;
    const double v = RoundNBR5891(aValor, quilo ? 3 : 2);
    // An amount in words is never negative (a cheque, a weight): refused rather
    // than spelled as zero.
    if (v < 0)
        throw EZURoException(LiteralAsNative("Valor negativo não permitido"));
    const auto inteiro = static_cast<long long>(std::trunc(v));
    // Rounded, not cut, because binary fractions fall just beside the decimal: 0.29 * 100 is
    // slightly below 29 and would be cut to 28.
    const long long fracao = std::llround((v - static_cast<double>(inteiro)) * (quilo ? 1000.0 : 100.0));

    // 0.50 gives "Zero e Cinquenta Centavos", or "Cinquenta Centavos" with ZeroAEsquerda off.
    // Exactly 0 gives StrZero with no unit name, or an empty text when the option is off.
    std::string texto;
    if (inteiro > 0)
        texto = InteiroPorExtenso(inteiro, fracao > 0);
    else if (ZeroAEsquerda)
        texto = StrZero;

    if (fracao > 0) {
        if (!texto.empty())
            texto += " " + Conjuncao + " ";
        texto += GrupoPorExtenso(static_cast<int>(fracao)) + " " + (fracao == 1 ? StrDecimal : StrDecimais);
    }
    return texto;
}

// ---- Portuguese -------------------------------------------------------------

void TZURoExtensoIdiomaClass::CarregarPalavrasPortugues()
{
    StrZero = "Zero";
    Conjuncao = "e";
    Preposicao = "de";
    // Highest scale first, matching the group index g in InteiroPorExtenso; the units group has no
    // entry.
    FMilharesSingular = {"Bilhão", "Milhão", "Mil"};
    FMilharesPlural = {"Bilhões", "Milhões", "Mil"};
    FUnidades = {"Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"};
    FDezADezenove = {"Dez",    "Onze",      "Doze",      "Treze",   "Quatorze",
                     "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
    FDezenas = {"Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
    // Ten entries for nine hundreds digits: entry 0 is for exactly 100, and entries 1 to 9 are
    // indexed by the digit.
    FCentenas = {"Cem",        "Cento",      "Duzentos",   "Trezentos",  "Quatrocentos",
                 "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};
}

void TZURoExtensoIdiomaPTBr::CarregarPalavras()
{
    CarregarPalavrasPortugues();
    // Loads the unit names of the format in force, which Clear has just emptied when the call
    // comes through Inicializar.
    CarregarFormato();
}

void TZURoExtensoIdiomaPTBr::CarregarMoedaPadrao()
{
    StrInteiro = "Real";
    StrInteiros = "Reais";
    StrDecimal = "Centavo";
    StrDecimais = "Centavos";
}

void TZURoExtensoIdiomaPTBr::CarregarMoedaDolar()
{
    StrInteiro = "Dólar";
    StrInteiros = "Dolares";
    StrDecimal = "Centavo de Dólar";
    StrDecimais = "Centavos de Dólar";
}

void TZURoExtensoIdiomaPTBr::CarregarUnidadeQuilo()
{
    // 1.250 is spelled "Um Quilo e Duzentos e Cinquenta Gramas".
    StrInteiro = "Quilo";
    StrInteiros = "Quilos";
    StrDecimal = "Grama";
    StrDecimais = "Gramas";
}

// Amounts of one thousand reais are written "Hum Mil" on cheques. Decided on
// the rounded amount, so 1999.999 (spelled "Dois Mil") is left alone.
std::string TZURoExtensoIdiomaPTBr::TraduzValor(double aValor)
{
    // 1500 comes back as "Um Mil e Quinhentos Reais" and leaves as "Hum Mil e Quinhentos Reais".
    // Amounts refused by the base method raise there, before the second rounding.
    std::string texto = TZURoExtensoIdiomaClass::TraduzValor(aValor);
    const double v = RoundNBR5891(aValor, 2);
    if (Formato() == TZURoExtensoFormato::extPadrao && v >= 1000 && v < 2000 && texto.starts_with("Um"))
        texto = "Hum" + texto.substr(2);
    return texto;
}

void TZURoExtensoIdiomaCustom::CarregarPalavras()
{
    // Portuguese words, but no CarregarFormato as in the other languages: the unit names are left
    // for the caller to set.
    CarregarPalavrasPortugues();
}

// ---- Spanish ----------------------------------------------------------------

void TZURoExtensoIdiomaES::CarregarPalavras()
{
    StrZero = "Cero";
    Conjuncao = "y";
    Preposicao = "de";
    FMilharesSingular = {"Mil Millones", "Millones", "Miles"};
    FMilharesPlural = {"Mil Millones", "Millones", "Miles"};
    FUnidades = {"Uno", "Dos", "Tres", "Cuatro", "Cinco", "Seis", "Siete", "Ocho", "Nueve"};
    FDezADezenove = {"Diez",   "Once",      "Doce",       "Trece",     "Catorce",
                     "Quince", "Dieciséis", "Diecisiete", "Dieciocho", "Diecinueve"};
    FDezenas = {"Veinte", "Treinta", "Cuarenta", "Cincuenta", "Sesenta", "Setenta", "Ochenta", "Noventa"};
    FCentenas = {"Cien",       "Ciento",      "Doscientos",  "Trescientos", "Cuatrocientos",
                 "Quinientos", "Seiscientos", "Setecientos", "Ochocientos", "Novecientos"};
    CarregarFormato();
}

void TZURoExtensoIdiomaES::CarregarMoedaPadrao()
{
    StrInteiro = "Real";
    StrInteiros = "Reales";
    StrDecimal = "Centavo";
    StrDecimais = "Centavos";
}

void TZURoExtensoIdiomaES::CarregarMoedaDolar()
{
    StrInteiro = "Dólar";
    StrInteiros = "Dolares";
    StrDecimal = "Centavo";
    StrDecimais = "Centavos";
}

void TZURoExtensoIdiomaES::CarregarUnidadeQuilo()
{
    // 2.005 is spelled "Dos Kilos y Cinco Gramos".
    StrInteiro = "Kilo";
    StrInteiros = "Kilos";
    StrDecimal = "Gramo";
    StrDecimais = "Gramos";
}

// ---- English ----------------------------------------------------------------

void TZURoExtensoIdiomaEN::CarregarPalavras()
{
    StrZero = "Zero";
    Conjuncao = "and";
    // With no preposition InteiroPorExtenso adds nothing before the unit name: "One Million
    // Reais".
    Preposicao.clear();
    FMilharesSingular = {"Billion", "Million", "Thousand"};
    FMilharesPlural = {"Billions", "Millions", "Thousands"};
    FUnidades = {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    FDezADezenove = {"Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                     "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
    FDezenas = {"Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
    // The first two entries are equal because 100 reads the same alone and before other words.
    FCentenas = {"One hundred",  "One hundred", "Two hundred",   "Three hundred", "Four hundred",
                 "Five hundred", "Six hundred", "Seven hundred", "Eight hundred", "Nine hundred"};
    CarregarFormato();
}

void TZURoExtensoIdiomaEN::CarregarMoedaPadrao()
{
    StrInteiro = "Real";
    StrInteiros = "Reais";
    StrDecimal = "Cent";
    StrDecimais = "Cents";
}

void TZURoExtensoIdiomaEN::CarregarMoedaDolar()
{
    StrInteiro = "Dollar";
    StrInteiros = "Dollars";
    StrDecimal = "Cent";
    StrDecimais = "Cents";
}

void TZURoExtensoIdiomaEN::CarregarUnidadeQuilo()
{
    StrInteiro = "Kilo";
    StrInteiros = "Kilos";
    StrDecimal = "Gram";
    StrDecimais = "Grams";
}

// ---- TZURoExtenso -----------------------------------------------------------

TZURoExtenso::TZURoExtenso()
{
    Clear();
}

void TZURoExtenso::Clear()
{
    FValor = 0;
    FTexto.clear();
    // Set directly and followed by NovoIdioma, because SetIdioma would do nothing when the
    // language is already custom.
    FIdioma = TZURoExtensoIdioma::idiCustom;
    NovoIdioma(FIdioma);
}

void TZURoExtenso::NovoIdioma(TZURoExtensoIdioma idioma)
{
    // The previous language object is destroyed, and settings made on it, such as ZeroAEsquerda,
    // are not carried over.
    switch (idioma) {
    case TZURoExtensoIdioma::idiCustom:
        FIdiomaObj = std::make_unique<TZURoExtensoIdiomaCustom>();
        // A fresh custom language has no names; neither have the copies.
        FStrMoeda.clear();
        FStrMoedas.clear();
        FStrCentavo.clear();
        FStrCentavos.clear();
        break;
    case TZURoExtensoIdioma::idiPortuguesBr:
        FIdiomaObj = std::make_unique<TZURoExtensoIdiomaPTBr>();
        break;
    case TZURoExtensoIdioma::idiEspanhol:
        FIdiomaObj = std::make_unique<TZURoExtensoIdiomaES>();
        break;
    case TZURoExtensoIdioma::idiIngles:
        FIdiomaObj = std::make_unique<TZURoExtensoIdiomaEN>();
        break;
    }
}

void TZURoExtenso::SetValor(double value)
{
    // The same amount is not spelled twice. This is why the setters that change the wording reset
    // FValor to 0.
    if (value == FValor)
        return;
    FValor = value;
    FTexto = FIdiomaObj->TraduzValor(value);
}

void TZURoExtenso::SetIdioma(TZURoExtensoIdioma value)
{
    if (value == FIdioma)
        return;
    FIdioma = value;
    NovoIdioma(value);
    // Forgets the amount, so that setting the same nonzero one again is spelled in the new
    // language. FTexto keeps the old words until then.
    FValor = 0;
}

void TZURoExtenso::SetFormato(TZURoExtensoFormato value)
{
    FIdiomaObj->SetFormato(value);
    FValor = 0;
}

void TZURoExtenso::SetZeroAEsquerda(bool value)
{
    FIdiomaObj->ZeroAEsquerda = value;
    FValor = 0;
}

void TZURoExtenso::SetNome(std::string TZURoExtensoIdiomaClass::*nome, std::string& copia,
                           const std::string& value, bool atalhoEmCustom)
{
    // nome selects the field of the language object and copia is its counterpart here. Giving a
    // named language the name it already has changes nothing, so it stays selected; atalhoEmCustom
    // extends that shortcut to a custom language.
    if ((atalhoEmCustom || FIdioma != TZURoExtensoIdioma::idiCustom) && value == (*FIdiomaObj).*nome)
        return;
    // A different name turns a named language into a custom one: number words become Portuguese
    // and the other three names become empty. Setting "Euro" as StrMoeda in English therefore
    // requires the remaining names to be set too.
    if (FIdioma != TZURoExtensoIdioma::idiCustom) {
        FIdioma = TZURoExtensoIdioma::idiCustom;
        NovoIdioma(FIdioma);
    }
    // Stored after NovoIdioma, which clears the copies and replaces the object. The object's field
    // is used for spelling, the copy is what the getter returns.
    copia = value;
    (*FIdiomaObj).*nome = value;
    FValor = 0;
}

std::string TZURoExtenso::StrMoeda() const
{
    // A custom language answers with the copy stored by SetNome, which a format change in the
    // language object does not touch.
    return FIdioma == TZURoExtensoIdioma::idiCustom ? FStrMoeda : FIdiomaObj->StrInteiro;
}

std::string TZURoExtenso::StrMoedas() const
{
    return FIdioma == TZURoExtensoIdioma::idiCustom ? FStrMoedas : FIdiomaObj->StrInteiros;
}

std::string TZURoExtenso::StrCentavo() const
{
    return FIdioma == TZURoExtensoIdioma::idiCustom ? FStrCentavo : FIdiomaObj->StrDecimal;
}

std::string TZURoExtenso::StrCentavos() const
{
    return FIdioma == TZURoExtensoIdioma::idiCustom ? FStrCentavos : FIdiomaObj->StrDecimais;
}

void TZURoExtenso::SetStrMoeda(const std::string& value)
{
    SetNome(&TZURoExtensoIdiomaClass::StrInteiro, FStrMoeda, value, true);
}

void TZURoExtenso::SetStrMoedas(const std::string& value)
{
    SetNome(&TZURoExtensoIdiomaClass::StrInteiros, FStrMoedas, value, true);
}

void TZURoExtenso::SetStrCentavo(const std::string& value)
{
    SetNome(&TZURoExtensoIdiomaClass::StrDecimal, FStrCentavo, value, true);
}

// The plural fraction name is stored again even when unchanged in a custom
// language, which also resets Valor.
void TZURoExtenso::SetStrCentavos(const std::string& value)
{
    SetNome(&TZURoExtensoIdiomaClass::StrDecimais, FStrCentavos, value, false);
}

std::string TZURoExtenso::ValorToTexto(double aValor, TZURoExtensoFormato aFormato)
{
    SetFormato(aFormato);
    // SetFormato has just set FValor to 0, so SetValor would take an amount of 0 as unchanged and
    // leave the old text. Zero is therefore spelled directly.
    if (aValor == FValor)
        FTexto = FIdiomaObj->TraduzValor(aValor);
    else
        SetValor(aValor);
    return FTexto;
}
