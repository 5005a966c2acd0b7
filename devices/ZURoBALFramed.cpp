/*
 * Turns one raw reply of a scale into the component's single double. Each model overrides
 * InterpretarRepostaPeso to cut out its weight field and convert it; many of them then try the
 * field as a status letter when it is not a number. Positions are 1-based and a search that finds
 * nothing gives 0, so "s + 1" also means the start of the reply when the start mark is absent.
 * Models differ in what an integer is worth and in whether an empty field means no weight (0) or a
 * read error (-9), so these choices cannot be merged. Only Magellan's decimals carry over from one
 * reply to the interpretation of the next.
 */
#include "ZURoBALFramed.h"

#include <algorithm>

#include "ZURoBALRegras.h"
#include "ZURoDevice.h"

using namespace ZURoBALRegras;

namespace
{
const std::string kSTX(1, STX);
const std::string kETX(1, ETX);
const std::string kCR(1, CR);

// Up to 10 characters: the number rule in thousandths; a longer field reads
// its first 6 characters as a decimal number of grams.
bool regraCampoLongo(const Bytes& normalizado, double& peso)
{
    // For example "001500" has no separator and counts as thousandths: 1.5 kg.
    if (normalizado.size() <= 10)
        return TentarRegraNumero(normalizado, 1000, '.', peso);
    // An 11-character field such as "00150000000" is cut to "001500", read as 1500 grams and
    // divided to 1.5 kg. What follows the sixth character is ignored.
    if (!TentarDecimal(Copiar(normalizado, 1, 6), '.', peso))
        return false;
    peso /= 1000;
    return true;
}
} // namespace

// --- Filizola -----------------------------------------------------------------------

TZURoBALFilizola::TZURoBALFilizola(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Filizola";
}

// Overridden so that an unstable reading is asked for again until the deadline, where the one-shot
// models hand back -1 at once.
double TZURoBALFilizola::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

double TZURoBALFilizola::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // The end mark is searched after STX, so one left over from an earlier frame cannot close this
    // one. ETX wins over CR even when CR comes first, and with neither the field runs to the end.
    // For STX "01234" ETX, s is 1 and e is 7, so 5 characters are copied and read as 1.234 kg.
    const int s = Pos(kSTX, aResposta);
    int e = PosDe(kETX, aResposta, s + 1);
    if (e == 0)
        e = PosDe(kCR, aResposta, s + 1);
    if (e == 0)
        e = static_cast<int>(aResposta.size()) + 1;
    const Bytes campo = Aparar(Copiar(aResposta, s + 1, e - s - 1));
    if (campo.empty())
        return 0;
    double peso = 0;
    if (regraCampoLongo(NormalizarDecimal(campo), peso))
        return peso;
    return LetraStatus(campo);
}

// --- Rinnert and Muller -----------------------------------------------------------------

namespace
{
// The 7 characters after the first "+" (the whole reply without one), less a
// closing ETX when the reply ends in one.
Bytes campoRinnert(const Bytes& resposta)
{
    const int mais = Pos("+", resposta);
    Bytes campo = mais > 0 ? Copiar(resposta, mais + 1, 7) : resposta;
    // ETX gets into the field only when fewer than 7 characters follow the "+": "+1.234" ETX gives
    // "1.234" plus ETX, which would not convert. A field already cut before the ETX loses nothing.
    if (!resposta.empty() && resposta.back() == ETX && !campo.empty() && campo.back() == ETX)
        campo.pop_back();
    return campo;
}

// Shared by Rinnert and Muller. There is no divisor: "1.234" is 1.234 kg, but "001234" is 1234 kg,
// so the separator in the reply carries the scale.
double converterRinnert(const Bytes& campo)
{
    if (Aparar(campo).empty())
        return 0;
    double peso = 0;
    if (TentarDecimal(NormalizarDecimal(campo), '.', peso))
        return peso;
    return LetraStatus(campo);
}
} // namespace

TZURoBALRinnert::TZURoBALRinnert(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Rinnert";
}

double TZURoBALRinnert::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

double TZURoBALRinnert::InterpretarRepostaPeso(const Bytes& aResposta)
{
    return converterRinnert(campoRinnert(aResposta));
}

TZURoBALMuller::TZURoBALMuller(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Muller";
}

double TZURoBALMuller::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

double TZURoBALMuller::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // Must come before the ETX test, because back() on an empty string is undefined.
    if (aResposta.empty())
        return 0;
    // A frame that does not end in ETX was cut short: its digits run
    // together would read a weight a thousand times too large.
    if (aResposta.back() != ETX)
        return -9;
    return converterRinnert(campoRinnert(aResposta));
}

// --- Marel CG62XL ---------------------------------------------------------------------

TZURoBALMarelCG62XL::TZURoBALMarelCG62XL(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Marel";
}

double TZURoBALMarelCG62XL::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

double TZURoBALMarelCG62XL::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return -9;
    // A real copy, not a reference: aResposta may be fpUltimaResposta itself, which is overwritten
    // below while the field is still to be cut.
    const Bytes S = aResposta;
    // The last STX picks the newest frame when several arrived together. UltimaResposta is then
    // narrowed to that frame, and the weight is its characters 15 to 23, counting STX as 1.
    const int p = PosUltima(kSTX, S);
    fpUltimaResposta = CopiarDe(S, p);
    const Bytes campo = Aparar(Copiar(S, p + 14, 9));
    double peso = 0;
    // An integer field is whole kilograms, as the indicator sends it.
    if (TentarRegraNumero(NormalizarDecimal(campo), 1, '.', peso))
        return peso;
    return LetraStatus(campo, -9);
}

// --- Digitron and Digitron_UL -------------------------------------------------------------

TZURoBALDigitron::TZURoBALDigitron(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Digitron";
}

double TZURoBALDigitron::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return -9;
    // Only the first 10 characters count, the leading STX included, so an ETX further on is not
    // seen. STX "000150" ETX leaves "000150", which is 1.5 kg in hundredths.
    Bytes campo = Copiar(aResposta, 1, 10);
    if (!campo.empty() && campo[0] == STX)
        campo.erase(0, 1);
    const int e = Pos(kETX, campo);
    if (e > 0)
        campo = Copiar(campo, 1, e - 1);
    if (Aparar(campo).empty())
        return -9;
    double peso = 0;
    if (TentarRegraNumero(NormalizarDecimal(campo), 100, '.', peso))
        return peso;
    return LetraStatus(campo, -9);
}

TZURoBALDigitron_UL::TZURoBALDigitron_UL(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Digitron_UL";
}

double TZURoBALDigitron_UL::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return -9;
    Bytes campo = Copiar(aResposta, 1, 8);
    // Each letter is tested once, in this order, so "DE" loses both letters but "ED" loses only
    // the E. The 8 characters are taken before this, so a prefix letter leaves at most 7 for the
    // weight.
    for (char letra : {'D', 'E', 'F', '@'})
        if (!campo.empty() && campo[0] == letra)
            campo.erase(0, 1);
    if (Aparar(campo).empty())
        return -9;
    double peso = 0;
    if (TentarRegraNumero(NormalizarDecimal(campo), 100, '.', peso))
        return peso;
    return LetraStatus(campo, -9);
}

// --- AFTS, Micheletti, Alfa, Capital ----------------------------------------------------------

TZURoBALAFTS::TZURoBALAFTS(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "AFTS";
}

double TZURoBALAFTS::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // Characters 2 to 8 of the reply, turned round before conversion: "052.100" becomes "001.250",
    // or 1.25 kg. The status rule below also gets the reversed text.
    Bytes campo = Aparar(Copiar(Copiar(aResposta, 1, 10), 2, 7));
    std::reverse(campo.begin(), campo.end());
    if (campo.empty())
        return 0;
    double peso = 0;
    if (TentarDecimal(NormalizarDecimal(campo), '.', peso))
        return peso;
    return LetraStatus(campo);
}

TZURoBALMicheletti::TZURoBALMicheletti(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Micheletti";
}

double TZURoBALMicheletti::InterpretarRepostaPeso(const Bytes& aResposta)
{
    const Bytes campo = Aparar(Copiar(Copiar(aResposta, 1, 10), 4, 7));
    double peso = 0;
    // Characters 4 to 10 hold the weight. No status letter is tried, so text that does not convert
    // reads as 0, the same as an empty field.
    return !campo.empty() && TentarDecimal(NormalizarDecimal(campo), '.', peso) ? peso : 0;
}

TZURoBALAlfa::TZURoBALAlfa(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Alfa";
}

double TZURoBALAlfa::InterpretarRepostaPeso(const Bytes& aResposta)
{
    const Bytes campo = Copiar(Copiar(aResposta, 1, 10), 5, 6);
    if (Aparar(campo).empty())
        return 0;
    double peso = 0;
    if (TentarRegraNumero(NormalizarDecimal(campo), 100, '.', peso))
        return peso;
    // The status is looked for in the whole trimmed reply, not in the weight field, which is only
    // characters 5 to 10.
    return LetraStatus(Aparar(aResposta));
}

TZURoBALCapital::TZURoBALCapital(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Capital";
}

double TZURoBALCapital::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // Starting at the last "E" takes the newest weight in the reply. In "E1.2340" CR, p is 1 and e
    // is 8, so 5 characters are copied: "1.234".
    const int p = PosUltima("E", aResposta);
    const int e = PosDe(kCR, aResposta, p + 1);
    // With a CR the character just before it is left out.
    const Bytes campo = Aparar(e > 0 ? Copiar(aResposta, p + 1, e - 2 - p) : CopiarDe(aResposta, p + 1));
    double peso = 0;
    return !campo.empty() && TentarDecimal(NormalizarDecimal(campo), '.', peso) ? peso : 0;
}

// --- Magna --------------------------------------------------------------------------------------

TZURoBALMagna::TZURoBALMagna(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Magna";
}

void TZURoBALMagna::SolicitarPeso()
{
    GravarLog(" - " + HoraLog() + " TX -> P");
    // The port is cleared before the request goes out; clearing it afterwards could throw away the
    // start of the answer.
    fpDevice->Limpar();
    fpDevice->EnviaString("P");
}

double TZURoBALMagna::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // The count runs from the start of the reply, not from the TAB.
    const Bytes quadro = Copiar(aResposta, PosUltima(std::string(1, TAB), aResposta),
                                PosUltima(std::string(1, CR), aResposta) - 1);
    // The field runs from the first blank up to, but not including, the "k" of the unit. Without a
    // "k" the last character of the frame takes its place and is left out.
    const int b = Pos(" ", quadro);
    int k = Pos("k", quadro);
    if (k == 0)
        k = static_cast<int>(quadro.size());
    const Bytes campo = Copiar(quadro, b, k - b);
    if (Aparar(campo).empty())
        return 0;
    double peso = 0;
    if (regraCampoLongo(NormalizarDecimal(Aparar(campo)), peso))
        return peso;
    // front() is valid here because a blank field has already returned 0.
    return Aparar(campo).front() == 'N' ? -2 : 0;
}

// --- Magellan ---------------------------------------------------------------------------------

TZURoBALMagellan::TZURoBALMagellan(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Magellan";
    fpDecimais = 1000;
}

void TZURoBALMagellan::SolicitarPeso()
{
    GravarLog(" - " + HoraLog() + " TX -> W");
    fpDevice->Limpar();
    fpDevice->EnviaString("W");
}

double TZURoBALMagellan::InterpretarRepostaPeso(const Bytes& aResposta)
{
    const Bytes& S = aResposta;
    Bytes campo;
    // A short reply is cut by its control characters and does not state its decimals, so it uses
    // those of the last long reply, or thousandths before any came. The same "001234" is therefore
    // 1.234 kg or 12.34 kg.
    if (S.size() < 21) {
        const int s = Pos(kSTX, S);
        int e = Pos(kETX, S);
        if (e == 0)
            e = Pos(kCR, S);
        if (e == 0)
            e = static_cast<int>(S.size()) + 1;
        campo = Aparar(Copiar(S, s + 1, e - s - 1));
    } else {
        // Each long reply says whether its integers are in hundredths.
        fpDecimais = BitLigado(Car(S, 9), 3) ? 100 : 1000;
        // Long replies have a fixed layout: the weight is characters 3 to 8, just before the
        // status character 9 tested above.
        campo = Aparar(Copiar(S, 3, 6));
    }
    if (campo.empty())
        return 0;
    // The point is changed to the component's own separator, which the conversion below is told to
    // expect. The status rule still gets the unchanged field.
    Bytes convertido = campo;
    std::replace(convertido.begin(), convertido.end(), '.', fSeparadorDecimal);
    double peso = 0;
    if (TentarRegraNumero(convertido, fpDecimais, fSeparadorDecimal, peso))
        return peso;
    return LetraStatus(campo);
}

// --- Saturno ------------------------------------------------------------------------------------

TZURoBALSaturno::TZURoBALSaturno(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Saturno";
}

double TZURoBALSaturno::InterpretarRepostaPeso(const Bytes& aResposta)
{
    Bytes t = Aparar(aResposta);
    if (!t.empty()) {
        for (char& c : t) {
            const auto b = static_cast<unsigned char>(c);
            // Maps digits sent with the high bit set to plain ones, such as 0xB5 to "5". Other
            // bytes stay as they are.
            if (b >= 0xB0 && b <= 0xB9)
                c = static_cast<char>('0' + (b - 0xB0));
        }
        t = Substituir(t, kCR, "");
        t = Substituir(t, std::string(1, LF), "");
        t = Substituir(t, "[CR]", "");
        t = Substituir(t, "[LF]", "");
    }
    // Trimmed again because removing the line ends can expose blanks at the edges. Upper case lets
    // the search below also find "e" and "o".
    t = Maiusculas(Aparar(t));
    if (t.empty())
        return 0;
    Bytes campo;
    // "E" is preferred to "O" wherever each stands, and the weight is what comes before it:
    // "1,250E" reads 1.25 kg with the default separator. A letter in first place leaves an empty
    // field, hence 0.
    if (const int e = Pos("E", t); e > 0)
        campo = Copiar(t, 1, e - 1);
    else if (const int o = Pos("O", t); o > 0)
        campo = Copiar(t, 1, o - 1);
    else
        campo = Copiar(t, 1, 9);
    if (campo.empty())
        return 0;
    double peso = 0;
    if (TentarDecimal(campo, fSeparadorDecimal, peso))
        return peso;
    return LetraStatus(campo);
}

// --- Precision and Lenke LK2500 ---------------------------------------------------------------

TZURoBALPrecision::TZURoBALPrecision(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Precision";
}

void TZURoBALPrecision::SolicitarPeso() {}

double TZURoBALPrecision::InterpretarRepostaPeso(const Bytes& aResposta)
{
    const int s = Pos(kSTX, aResposta);
    int e = PosDe(kCR, aResposta, s + 1);
    if (e == 0)
        e = static_cast<int>(aResposta.size()) + 1;
    const Bytes quadro = s > 0 ? Copiar(aResposta, s, e - s) : Copiar(aResposta, 1, e - 1);
    const char primeiro = Car(quadro, 1);
    Bytes textoPeso = Aparar(Copiar(quadro, s + 2, 6));
    if (textoPeso.empty())
        return 0;
    if (std::string_view("HILMT").find(primeiro) != std::string_view::npos && primeiro != '\0')
        textoPeso = "-" + textoPeso;
    double peso = 0;
    // The number has to convert before the leading letter is looked at, so a garbled weight gives
    // 0 even when the letter would mean unstable or negative.
    if (!TentarRegraNumero(textoPeso, 1000, fSeparadorDecimal, peso))
        return 0;
    // A status letter replaces the weight, even a valid one; the converted value is returned only
    // for other characters.
    switch (Maiusculas(std::string(1, primeiro))[0]) {
    case 'G':
    case 'F':
        return 0;
    case 'A':
    case '@':
        return -1;
    case 'H':
    case 'T':
    case 'M':
    case 'L':
    case 'I':
        return -2;
    default:
        return peso;
    }
}

TZURoBALLenkeLK2500::TZURoBALLenkeLK2500(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Lenke LK2500";
}

void TZURoBALLenkeLK2500::SolicitarPeso() {}

double TZURoBALLenkeLK2500::InterpretarRepostaPeso(const Bytes& aResposta)
{
    const int s = Pos(kSTX, aResposta);
    int e = PosDe(kCR, aResposta, s + 1);
    if (e == 0)
        e = static_cast<int>(aResposta.size()) + 1;
    // The copy keeps the STX as character 1, and the state letters at 9 and 10 are counted from
    // there.
    const Bytes quadro = Copiar(aResposta, s, e - s);
    Bytes textoPeso = Aparar(Copiar(quadro, s, 8));
    if (Pos("MN", quadro) > 0)
        textoPeso = "-" + textoPeso;
    if (textoPeso.empty())
        return 0;
    double peso = 0;
    // As in Precision, a field that does not convert gives 0 before the state letters are
    // considered.
    if (!TentarRegraNumero(textoPeso, 1000, fSeparadorDecimal, peso))
        return 0;
    const Bytes estado = Maiusculas(Copiar(quadro, 9, 2));
    if (estado == "MP")
        return -1;
    if (estado == "MN")
        return -2;
    return peso;
}
