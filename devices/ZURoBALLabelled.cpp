/*
 * Turns the bytes sent by several scales into a weight, or into a negative status code such as -1
 * for an unstable reading, -2 for a weight below zero and -9 for a failed read. LePeso paces the
 * requests and reads, LeSerial fetches and logs a reply, and InterpretarRepostaPeso cuts the
 * number out by label or position; a class overrides just the steps in which it departs from
 * TZURoBALClass. The result travels through fpUltimoPesoLido and the raw reply through
 * fpUltimaResposta, so both are reset before a new read. Positions are the 1-based ones of
 * ZURoBALRegras, with 0 for not found.
 */
#include "ZURoBALLabelled.h"

#include <algorithm>

#include "ZURoBALRegras.h"
#include "ZURoDevice.h"

using namespace ZURoBALRegras;

namespace
{
// Strings rather than chars, since Pos and LeString take text and the Lider parser joins STX to a
// letter.
const std::string kSTX(1, STX);
const std::string kCR(1, CR);
const std::string kLF(1, LF);

// Position of the first occurrence without regard to case.
int posSemCaixa(std::string_view sub, std::string_view s)
{
    // Upper-casing replaces bytes one for one, so the position found also holds in the original s.
    return Pos(Maiusculas(sub), Maiusculas(s));
}
} // namespace

// --- LucasTec ----------------------------------------------------------------------------

TZURoBALLucasTec::TZURoBALLucasTec(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "LucasTec";
}

// Reads four frames, each with the full MillisecTimeOut, so a call can last about four times that
// long. The first frame may be the tail of one already under way, so it is parsed but takes no
// part in the comparison.
void TZURoBALLucasTec::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    double leituras[4] = {};
    try {
        for (double& leitura : leituras) {
            fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, kCR);
            GravarLog(" - " + HoraLog() + " RX <- " + fpUltimaResposta);
            const Bytes quadro = fpUltimaResposta;
            leitura = InterpretarRepostaPeso(quadro);
        }
        // Exact equality is enough because equal text converts to equal doubles. Status values
        // take part as well: three times -2 gives -2, while 1.250, 1.250, 1.255 gives -1.
        fpUltimoPesoLido = leituras[1] == leituras[2] && leituras[2] == leituras[3] ? leituras[1] : -1;
    } catch (const std::exception& e) {
        // The exception text replaces the reply so that the log line below shows the cause.
        fpUltimoPesoLido = -9;
        fpUltimaResposta = e.what();
    }
    GravarLogPeso(" , Resposta: ", fpUltimaResposta);
}

double TZURoBALLucasTec::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return 0;
    const int s = Pos(kSTX, aResposta);
    Bytes T = s > 0 ? CopiarDe(aResposta, s + 1) : aResposta;
    // This test respects case and wants the blank after the B. Without that label the frame
    // shrinks to one letter, which the length test below turns into 0.
    if (Pos("kg B ", T) == 0)
        T = "I";
    if (T.size() < 2)
        return 0;
    // The value before a label: the last blank-separated word before it. A
    // label whose value does not convert spoils the whole frame.
    bool estragado = false;
    const auto valor = [&](std::string_view rotulo) -> double {
        const int r = posSemCaixa(rotulo, T);
        if (r == 0)
            return 0;
        const Bytes antes = Aparar(Copiar(T, 1, r - 1));
        // The cut starts at the blank itself, which the conversion skips. In "PB: 5.000 kg B" it
        // yields " 5.000", read as 5; the integer word "5000" also gives 5 through the divisor
        // 1000.
        const int branco = PosUltima(" ", antes);
        if (branco == 0)
            return 0;
        double v = 0;
        if (!TentarRegraNumero(NormalizarDecimal(CopiarDe(antes, branco)), 1000, '.', v)) {
            estragado = true;
            return 0;
        }
        return v;
    };
    const double bruto = valor("kg B");
    const double tara = valor("kg T");
    const double liquido = valor("kg L");
    // A missing label just counts as 0, but a value that did not convert would make the comparison
    // of gross and tare meaningless.
    if (estragado)
        return 0;
    // Gross 5, tare 1 and net 4 give 4; with no net value the same frame gives 5. Gross 1 with
    // tare 1.5 gives -2.
    if (bruto >= tara)
        return liquido > 0 ? liquido : bruto;
    return -2;
}

// --- Urano, UranoUDC, UranoPOP -------------------------------------------------------------

namespace
{
// The field read, as Urano reads it: number rule in thousandths, else I / N.
double converterUrano(const Bytes& campo)
{
    if (campo.empty())
        return 0;
    double peso = 0;
    // The number is tried first, so the status letter counts only for a field that does not
    // convert. "1,250" and "1250" both give 1.25.
    if (TentarRegraNumero(NormalizarDecimal(campo), 1000, '.', peso))
        return peso;
    const Bytes t = Aparar(campo);
    if (!t.empty() && t[0] == 'I')
        return -1;
    if (!t.empty() && t[0] == 'N')
        return -2;
    return 0;
}
} // namespace

TZURoBALUrano::TZURoBALUrano(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Urano";
}

double TZURoBALUrano::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

// Takes the text from two characters after the ":" up to the one before "kg". In "PESO L: 1,250kg"
// the colon is at 7 and the g at 15, so 5 characters are copied from position 9: "1,250", read as
// 1.25.
double TZURoBALUrano::InterpretarRepostaPeso(const Bytes& aResposta)
{
    Bytes S = aResposta;
    int a = Pos(":", S);
    if (a == 0)
        a = Pos("N0", S);
    const int peso = Pos("PESO", S);
    // A blank two places before "PESO" stands for an unstable reading and a minus right after the
    // colon for a negative one. S then becomes the letter that converterUrano maps to -1 or -2.
    if (peso > 2 && Car(S, peso - 2) == ' ')
        S = "I";
    else if (Car(S, a + 1) == '-')
        S = "N";
    Bytes campo = S;
    // A one-letter S is a status and must not be sliced. In longer text without a "g" the count
    // turns negative, so campo is empty and the weight 0.
    if (S.size() > 1)
        campo = Copiar(S, a + 2, Pos("g", S) - a - 3);
    return converterUrano(campo);
}

TZURoBALUranoUDC::TZURoBALUranoUDC(TZURoBAL* AOwner) : TZURoBALUrano(AOwner)
{
    fpModeloStr = "UranoUDC";
}

void TZURoBALUranoUDC::SolicitarPeso()
{
    GravarLog(" - " + HoraLog() + " TX -> " + std::string(1, EOT));
    fpDevice->Limpar();
    fpDevice->EnviaString(std::string(1, EOT));
}

TZURoBALUranoPOP::TZURoBALUranoPOP(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Urano";
}

// The 600 ms pause comes on top of MillisecTimeOut. There is one attempt, with no loop, so a
// status code goes straight back to the caller.
double TZURoBALUranoPOP::LePeso(int MillisecTimeOut)
{
    fpUltimoPesoLido = -1;
    SolicitarPeso();
    Dormir(600);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TZURoBALUranoPOP::InterpretarRepostaPeso(const Bytes& aResposta)
{
    Bytes campo;
    if (const int p = Pos("PESO L:", aResposta); p > 0) {
        // The 16-character window keeps the search for "g" close to the label, away from later
        // text in the reply.
        const Bytes F = Copiar(aResposta, p, 16);
        const int a = Pos(":", F);
        if (F.size() > 1)
            campo = Copiar(F, a + 2, Pos("g", F) - a - 3);
    } else if (const int k = Pos("kg", aResposta); k > 0) {
        // Takes the six characters that end two places before "kg", leaving out the one between.
        // In " 1,250 kg" the k is at 8, so the copy starts at 1 and gives " 1,250".
        campo = Copiar(aResposta, k - 7, 6);
    }
    return converterUrano(campo);
}

// --- Lider ------------------------------------------------------------------------------------

TZURoBALLider::TZURoBALLider(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Lider";
}

double TZURoBALLider::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, false);
}

void TZURoBALLider::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        // No terminator is given, so the reply can hold several frames or pieces of them; the
        // parser picks one.
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, "");
        GravarLog(" - " + HoraLog() + " RX <- " + fpUltimaResposta);
        const Bytes resposta = fpUltimaResposta;
        fpUltimoPesoLido = InterpretarRepostaPeso(resposta);
    } catch (const std::exception&) {
        fpUltimoPesoLido = -9;
    }
    GravarLogPeso(" , Resposta: ", fpUltimaResposta);
}

double TZURoBALLider::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return 0;
    Bytes S = aResposta;
    // The last complete frame of a stream: up to the last "E"/"I" + STX,
    // from the SOH before it.
    const Bytes maiusculo = Maiusculas(S);
    // The search runs on the upper-cased copy and its position is used on S, which works because
    // both have the same length. "I" is looked for only when no "E" frame exists, so a frame
    // ending in E wins even over a later one ending in I.
    int a = PosUltima("E" + kSTX, maiusculo);
    if (a == 0)
        a = PosUltima("I" + kSTX, maiusculo);
    if (a > 0) {
        // Keeps everything up to the STX after the letter, so the last SOH left in S is the one
        // that opens this frame.
        S = Copiar(S, 1, a + 1);
        if (const int soh = PosUltima(std::string(1, SOH), S); soh > 0)
            S = CopiarDe(S, soh);
    }
    if (!S.empty() && S.front() == SOH)
        S.erase(0, 1);
    if (!S.empty() && S.back() == STX)
        S.pop_back();
    // Blank padding becomes zeros: SOH, "  1.250E", STX is by now "  1.250E" and turns into
    // "001.250E", which ends as 1.25.
    std::replace(S.begin(), S.end(), ' ', '0');
    S = NormalizarDecimal(S);
    char letra = ' ';
    if (!S.empty()) {
        letra = Maiusculas(std::string(1, S.back()))[0];
        if (letra == 'E' || letra == 'I')
            S.pop_back();
    }
    if (letra == 'I')
        return -1;
    // A number counts only with the letter E behind it; a frame cut before its letter gives 0 even
    // if its digits are readable.
    if (letra != 'E')
        return 0;
    double peso = 0;
    return TentarDecimal(S, '.', peso) ? peso : 0;
}

// --- Libratek ---------------------------------------------------------------------------------

TZURoBALLibratek::TZURoBALLibratek(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Libratek";
    // fPosFim is passed to Copiar as a length, not as an end position: the field covers characters
    // 7 to 15.
    fPosIni = 7;
    fPosFim = 9;
}

// Each read gets only the time that is left, so the total stays near MillisecTimeOut. Zero and the
// negative codes do not end the loop; the last of them is returned at the deadline. A timeout of 0
// or less returns 0 without reading.
double TZURoBALLibratek::LePeso(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    const std::int64_t limite = AgoraMs() + MillisecTimeOut;
    while (!(fpUltimoPesoLido > 0)) {
        const std::int64_t resta = limite - AgoraMs();
        if (resta <= 0)
            break;
        LeSerial(static_cast<int>(resta));
    }
    return fpUltimoPesoLido;
}

void TZURoBALLibratek::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    Bytes campo;
    try {
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, "");
        GravarLog("- " + HoraLog() + " RX <- " + fpUltimaResposta);
        // In "ST,GS,00001.250kg" the nine characters from position 7 are "00001.250", read as
        // 1.25. campo is declared outside the try so that it can still be logged after a failure.
        campo = NormalizarDecimal(Aparar(Copiar(fpUltimaResposta, fPosIni, fPosFim)));
        const Bytes tipo = Copiar(fpUltimaResposta, 1, 2);
        if (tipo == "ST") {
            double peso = 0;
            fpUltimoPesoLido = TentarDecimal(campo, '.', peso) ? peso : -9;
        } else if (tipo == "OL") {
            // Position 7 is the first character of the weight field, where a minus separates -2
            // from -10. Packet types not tested here leave the 0 set at the top.
            fpUltimoPesoLido = Car(fpUltimaResposta, 7) == '-' ? -2 : -10;
        } else if (tipo == "US") {
            fpUltimoPesoLido = -1;
        }
    } catch (const std::exception&) {
        fpUltimoPesoLido = -9;
    }
    GravarLogPeso(" , Resposta: ", campo);
}

// --- Libratek WT3000IR ---------------------------------------------------------------------------

TZURoBALLibratekWT3000IR::TZURoBALLibratekWT3000IR(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Libratek WT3000IR";
}

// Stores the result in fpUltimoPesoLido as well as returning it. An "ST" frame starts with a
// letter, so trimming cannot shift it and the weight is at characters 8 to 15. An empty reply
// matches no type and gives -9.
double TZURoBALLibratekWT3000IR::InterpretarRepostaPeso(const Bytes& aResposta)
{
    const Bytes texto = Aparar(NormalizarDecimal(Aparar(Copiar(aResposta, 1, 19))));
    const Bytes tipo = Copiar(aResposta, 1, 2);
    if (tipo == "ST") {
        double peso = 0;
        // A value that does not convert is a failed read.
        fpUltimoPesoLido = TentarDecimal(Copiar(texto, 8, 8), '.', peso) ? peso : -9;
    } else if (tipo == "OL") {
        fpUltimoPesoLido = Car(aResposta, 7) == '-' ? -2 : -10;
    } else if (tipo == "US") {
        fpUltimoPesoLido = -1;
    } else {
        fpUltimoPesoLido = -9;
    }
    return fpUltimoPesoLido;
}

// --- Weightech WT1000, WT3000_ABS, WT27R_ETH ------------------------------------------------------

namespace
{
// After the first LF: a frame of exactly `tamanho` characters, "1" first when
// unstable, the weight as 7 characters at `posicao`.
double interpretarWeightech(const Bytes& resposta, int tamanho, int posicao)
{
    Bytes S = resposta;
    // Skipping to the first LF drops the tail of a frame already under way. A reply without LF is
    // taken whole and must then have the exact length itself.
    if (const int lf = Pos(kLF, S); lf > 0)
        S = Copiar(S, lf + 1, tamanho);
    // Rejects short frames, and also makes S[0] valid below.
    if (static_cast<int>(S.size()) != tamanho)
        return 0;
    if (S[0] == '1')
        return -1;
    double peso = 0;
    return TentarDecimal(NormalizarDecimal(Copiar(S, posicao, 7)), '.', peso) ? peso : 0;
}
} // namespace

TZURoBALWeightechWT1000::TZURoBALWeightechWT1000(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Weightech WT1000";
}

double TZURoBALWeightechWT1000::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

double TZURoBALWeightechWT1000::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // The weight fills the last seven characters, 19 to 25.
    return interpretarWeightech(aResposta, 25, 19);
}

TZURoBALWeightechWT3000_ABS::TZURoBALWeightechWT3000_ABS(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Weightech WT3000_ABS";
}

double TZURoBALWeightechWT3000_ABS::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

double TZURoBALWeightechWT3000_ABS::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // The weight is at characters 8 to 14, with two more behind it.
    return interpretarWeightech(aResposta, 16, 8);
}

TZURobalWeightechWT27R_ETH::TZURobalWeightechWT27R_ETH(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "WeightechWT27R_ETH";
}

double TZURobalWeightechWT27R_ETH::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return 0;
    const Bytes T = Aparar(aResposta);
    if (Car(T, 1) == 'I')
        return -1;
    if (Car(FillLeftToWidthAnsi(T, 9), 9) == '-')
        return -2;
    const Bytes campo = Aparar(Copiar(T, 10, 6));
    // Six characters must remain after trimming, so a cut frame or a blank-padded value gives 0.
    if (campo.size() != 6)
        return 0;
    // Tested before the conversion, which would accept it as an ordinary number.
    if (Maiusculas(campo) == "999999")
        return -10;
    int divisor = 1;
    // Without a decimal separator the unit says whether the value is in grams.
    if (campo.find(fSeparadorDecimal) == Bytes::npos && Minusculas(Aparar(Copiar(T, 4, 2))) != "kg")
        divisor = 1000;
    double peso = 0;
    // The field "001250" without a separator gives 1250 when characters 4 and 5 are "kg", and 1250
    // / 1000 = 1.25 otherwise.
    return TentarDecimal(NormalizarDecimal(campo), '.', peso) ? peso / divisor : 0;
}

// --- WeighTRUTest ---------------------------------------------------------------------------------

TZURoBALWeighTRUTest::TZURoBALWeighTRUTest(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Weigh TRU-Test";
}

double TZURoBALWeighTRUTest::LePeso(int MillisecTimeOut)
{
    return EsperarLeituraPeso(MillisecTimeOut, true);
}

void TZURoBALWeighTRUTest::SolicitarPeso()
{
    fpDevice->Limpar();
    fpDevice->EnviaString("{RW}");
}

// The timeout argument is ignored; the read uses a fixed 200 ms. The brackets are removed before
// the first character is tested, so "[U1.25]" gives -1 and "[1.25]" gives 1.25.
void TZURoBALWeighTRUTest::LeSerial(int)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    Bytes campo;
    try {
        const int esperando = fpDevice->BytesParaLer() & 0xFF;
        fpUltimaResposta = fpDevice->LeString(200, esperando >= 1 ? esperando : 0, "");
        campo = fpUltimaResposta;
        campo.erase(std::remove_if(campo.begin(), campo.end(), [](char c) { return c == '[' || c == ']'; }),
                    campo.end());
        GravarLog(" - " + HoraLog() + " RX <- " + fpUltimaResposta);
        // Nothing left between the brackets is a failed read here, whereas the parser on its own
        // answers 0 for empty text.
        if (campo.empty())
            fpUltimoPesoLido = -9;
        else if (campo[0] == 'U')
            fpUltimoPesoLido = -1;
        else
            fpUltimoPesoLido = InterpretarRepostaPeso(campo);
    } catch (const std::exception&) {
        GravarLogPeso(" , Resposta: ", campo);
        fpUltimoPesoLido = -9;
    }
}

double TZURoBALWeighTRUTest::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return 0;
    // The scale writes "." or ","; both read as the decimal separator here,
    // without touching any process-wide setting.
    Bytes F = aResposta;
    // With both marks mapped to one, "1.25" and "1,25" give 1.25, while "1.2,5" has two separators
    // and gives 0. An integer stays unscaled.
    std::replace(F.begin(), F.end(), '.', ',');
    double peso = 0;
    return TentarDecimal(F, ',', peso) ? peso : 0;
}

// --- Marte ------------------------------------------------------------------------------------------

TZURoBALMarte::TZURoBALMarte(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Marte";
}

void TZURoBALMarte::SolicitarPeso()
{
    // Limpar runs between the two sends, after the base request and before "D05".
    TZURoBALClass::SolicitarPeso();
    fpDevice->Limpar();
    fpDevice->EnviaString("D05");
}
