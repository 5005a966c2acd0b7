/*
 * Talks to a family of scales: it sends one-letter commands and a price, and turns replies of
 * several layouts into a weight or a negative status code. LeSerial puts the raw reply in
 * fpUltimaResposta and the outcome in fpUltimoPesoLido, with -9 when reading throws.
 * TZURoBALToledo recognises the layout anew for each reply and records it in fpProtocolo, while
 * fpDecimais holds the divisor for weights sent without a separator. The 2180 and Ti420 readers
 * instead compare successive frames and share one frame parser.
 */
#include "ZURoBALToledo.h"

#include "ZURoBALRegras.h"
#include "ZURoDevice.h"
#include "ZURoException.h"

using namespace ZURoBALRegras;

namespace
{
// One frame of the 2180 and Ti420: the 6 characters after the first "`".
double interpretarQuadro2180(const Bytes& quadro)
{
    if (quadro.empty())
        return 0;
    // Without the mark the field becomes "I", which does not convert and so gives 0. The frame
    // "`01.250" gives 1.25; digits without a separator are not scaled.
    const int a = Pos("`", quadro);
    const Bytes campo = a == 0 ? Bytes("I") : Copiar(quadro, a + 1, 6);
    double peso = 0;
    return TentarDecimal(NormalizarDecimal(campo), '.', peso) ? peso : 0;
}
} // namespace

// --- TZURoBALSelfCheckout --------------------------------------------------------

void TZURoBALSelfCheckout::EnviarComando(char comando, std::string_view texto)
{
    // texto goes only to the log. The on and off calls for tare send the same 'T', and those for
    // the display the same 'L', so only the log tells them apart and no state is kept here.
    fpDevice->EnviaString(std::string(1, comando));
    GravarLog(" - " + HoraLog() + std::string(texto));
}

void TZURoBALSelfCheckout::AtivarTara()
{
    EnviarComando('T', " Ativar Tara");
}

void TZURoBALSelfCheckout::DesativarTara()
{
    EnviarComando('T', " Desativar Tara");
}

void TZURoBALSelfCheckout::ZerarDispositivo()
{
    EnviarComando('Z', " Zerar Dispositivo");
}

void TZURoBALSelfCheckout::LigarDisplay()
{
    EnviarComando('L', " LigarDisplay");
}

void TZURoBALSelfCheckout::DesligarDisplay()
{
    EnviarComando('L', " DesligarDisplay");
}

// --- TZURoBALToledo ------------------------------------------------------------------

TZURoBALToledo::TZURoBALToledo(TZURoBAL* AOwner) : TZURoBALSelfCheckout(AOwner)
{
    fpModeloStr = "Toledo";
    fpProtocolo = LiteralAsNative("Não Definido");
    // The starting divisor. In the parser only the A and P03 layouts set it, and their setting
    // stays for later replies.
    fpDecimais = 1000;
}

void TZURoBALToledo::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, "");
        GravarLog(" - " + HoraLog() + " RX <- " + fpUltimaResposta);
        // A copy, because the parser may rewrite fpUltimaResposta while it is still reading its
        // argument.
        const Bytes resposta = fpUltimaResposta;
        fpUltimoPesoLido = InterpretarRepostaPeso(resposta);
    } catch (const std::exception&) {
        fpUltimoPesoLido = -9;
    }
    GravarLogPeso(" - Resposta: ", fpUltimaResposta + " - Protocolo: " + fpProtocolo);
}

// Tests the layouts from the most specific to the loosest, then reduces each to one field that is
// read as a number or a status letter. The order matters, since a reply can fit several tests.
// Offsets count from p, the last STX, so in most layouts the newest frame is used; with no STX p
// is 0 and they count from the start.
double TZURoBALToledo::InterpretarRepostaPeso(const Bytes& aResposta)
{
    const Bytes S = aResposta;
    const int tamanho = static_cast<int>(S.size());
    const int p = PosUltima(std::string(1, STX), S);
    Bytes campo;
    bool incompleto = false;

    const auto primeiroCRApos = [&](int inicio) { return PosDe(std::string(1, CR), S, inicio); };
    bool p03 = false;
    if (Car(S, 1) == STX && Car(S, 17) == CR) {
        p03 = true;
    } else {
        const int s = Pos(std::string(1, STX), S);
        const int cr = primeiroCRApos(s + 1);
        // The P03 layout has its CR 16 places after the first STX. A missing CR is assumed just
        // past the end, so 16 characters starting with STX also pass.
        p03 = (cr == 0 ? tamanho + 1 : cr) == s + 16;
    }

    if (Copiar(S, p + 1, 2) == "02" && Car(S, p + 60) == ETX) {
        const int e = PosDe(std::string(1, ETX), S, p + 1);
        fpProtocolo = "Protocolo Eth";
        // Narrows the logged reply to this frame, from STX to just before ETX.
        fpUltimaResposta = Copiar(S, p, e - p);
        campo = Aparar(Copiar(S, p + 6, 6));
    } else if (Car(S, p + 21) == CR) {
        fpProtocolo = "Protocolo A";
        // With bit 3 set an integer is in hundredths, so "001250" gives 12.5; with it clear the
        // same digits give 1.25.
        fpDecimais = BitLigado(Car(S, 9), 3) ? 100 : 1000;
        campo = Aparar(Copiar(S, p + 2, 6));
    } else if (PosDe(std::string(1, ETX), S, p + 1) > 0) {
        const int e = PosDe(std::string(1, ETX), S, p + 1);
        // The weight is all that lies between STX and ETX: "01250" gives 1.25 with divisor 1000.
        fpProtocolo = "Protocolo B";
        campo = Aparar(Copiar(S, p + 1, e - p - 1));
    } else if (p03) {
        fpProtocolo = "Protocolo P03";
        const int s = Pos(std::string(1, STX), S);
        int e = primeiroCRApos(s + 1);
        if (e == 0)
            e = tamanho;
        // Cut from the first STX, so the status byte is character 2 and the weight characters 5 to
        // 10, whatever came before the frame.
        const Bytes quadro = Copiar(S, s, e - s + 1);
        fpDecimais = BitLigado(Car(quadro, 2), 3) ? 100 : 1000;
        campo = Copiar(quadro, 5, 6);
    } else {
        int e = primeiroCRApos(p + 1);
        if (e == 0) {
            // No frame end: a reply cut short, read only for its status letter.
            e = tamanho + 1;
            // Digits may be missing from the end, so the flag keeps the field from being taken as
            // a weight below.
            incompleto = true;
        } else {
            fpProtocolo = "Protocolo C";
        }
        campo = Substituir(Aparar(Copiar(S, p + 1, e - p - 1)), "kg", "");
    }

    // Status words, then the sign: a minus before the digits is a negative
    // weight, never a quantity to sell.
    campo = Aparar(campo);
    campo = Substituir(campo, "+III,III", "IIIII");
    campo = Substituir(campo, "-III,III", "NNNNN");
    campo = Substituir(campo, "+SSS,SSS", "SSSSS");
    bool negativo = false;
    if (!campo.empty() && (campo[0] == '+' || campo[0] == '-')) {
        negativo = campo[0] == '-';
        campo = Aparar(campo.substr(1));
    }

    if (S.empty())
        return 0;
    double peso = 0;
    // One sign is already removed. The conversion would accept another, so a field such as "+-5"
    // is kept out here.
    if (!incompleto && !campo.empty() && campo[0] != '+' && campo[0] != '-' &&
        TentarRegraNumero(NormalizarDecimal(campo), fpDecimais, '.', peso))
        return negativo && peso != 0 ? -2 : peso;

    switch (campo.empty() ? ' ' : campo[0]) {
    case 'C':
        return -11;
    case 'E':
        return -12;
    default:
        return LetraStatus(campo);
    }
}

// Returns true only if the whole reply is a single ACK; an extra byte or an empty reply gives
// false. Unlike in LeSerial, an exception from the device reaches the caller.
bool TZURoBALToledo::EnviarPrecoKg(const Money& aValor, int aMillisecTimeOut)
{
    // Cents, rounded half away from zero.
    const std::int64_t unidades = aValor.units();
    // The units are ten-thousandths, and the division cuts toward zero, so half a cent is added
    // with the sign of the amount. 12.345 is 123450 units; plus 50, divided by 100, that makes
    // 1235 cents.
    const std::int64_t centavos = (unidades + (unidades < 0 ? -50 : 50)) / 100;
    // 999999 is the most that the six-digit field holds. The check comes before any traffic, so a
    // refused price sends nothing.
    if (centavos < 0 || centavos > 999999)
        throw EZURoException(
            LiteralAsNative("Preço por Kg fora da faixa aceita pela balança (0,00 a 9999,99)"));
    // 1235 cents travel as STX, "001235", ETX.
    const Bytes quadro =
        std::string(1, STX) + FillLeftToWidthAnsi(std::to_string(centavos), 6, '0') + std::string(1, ETX);
    GravarLog(" - " + HoraLog() + " TX -> " + quadro);
    fpDevice->Limpar();
    fpDevice->EnviaString(quadro);
    Dormir(200);
    const Bytes resposta = fpDevice->LeString(aMillisecTimeOut, 0, "");
    return resposta == std::string(1, ACK);
}

// --- TZURoBALToledo2090 ----------------------------------------------------------------

TZURoBALToledo2090::TZURoBALToledo2090(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Toledo 2090";
}

void TZURoBALToledo2090::SolicitarPeso()
{
    GravarLog(" - " + HoraLog() + " TX -> " + std::string(1, ENQ));
    fpDevice->EnviaString(std::string(1, ENQ));
}

// Splits the reply into lines and reads the second, since the first may be the tail of a frame
// already under way. The length and STX tests then catch a second line that was cut short.
// Unusable replies give -9, not 0.
double TZURoBALToledo2090::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return -9;
    // Lines end at CR, LF or CR LF; a final line break opens no new line.
    std::vector<Bytes> linhas;
    Bytes linha;
    for (size_t i = 0; i < aResposta.size(); ++i) {
        const char c = aResposta[i];
        if (c == CR || c == LF) {
            linhas.push_back(linha);
            linha.clear();
            // Without this skip the LF of a CR LF pair would add an empty line, and linhas[1]
            // would no longer be the second frame.
            if (c == CR && i + 1 < aResposta.size() && aResposta[i + 1] == LF)
                ++i;
        } else {
            linha += c;
        }
    }
    if (!linha.empty())
        linhas.push_back(linha);
    if (linhas.size() < 2)
        return -9;
    const Bytes& quadro = linhas[1];
    const int tamanho = static_cast<int>(quadro.size());
    if ((Car(quadro, 1) != STX && Car(quadro, 2) != STX) || (tamanho != 16 && tamanho != 17))
        return -9;
    const Bytes campo = Copiar(quadro, 5, 7);
    if (campo.empty())
        return -9;
    double peso = 0;
    // The line length picks the divisor: "0001250" gives 12.5 in a 17-character line and 1.25 in
    // one of 16.
    if (!TentarRegraNumero(NormalizarDecimal(campo), tamanho == 17 ? 100 : 1000, '.', peso))
        return -9;
    // Reached only with a readable weight, so a bad field gives -9 whatever the status. An 'r'
    // keeps the amount, so 1.25 comes back as -1.25.
    switch (Minusculas(std::string(1, Car(quadro, 3)))[0]) {
    case 'r':
        return -peso;
    case 's':
        return -10;
    default:
        return peso;
    }
}

// --- TZURoBALToledo2090N ----------------------------------------------------------------

TZURoBALToledo2090N::TZURoBALToledo2090N(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Toledo 2090N";
}

double TZURoBALToledo2090N::InterpretarRepostaPeso(const Bytes& aResposta)
{
    // A copy, because fpUltimaResposta is rewritten below and aResposta may refer to it.
    const Bytes S = aResposta;
    const int s = Pos(std::string(1, STX), S);
    int e = PosDe(std::string(1, ETX), S, s + 1);
    if (e == 0)
        e = static_cast<int>(S.size()) + 1;
    fpUltimaResposta = Copiar(S, s, e - s);
    // The weight takes the six characters from s + 4 and the tare the six right after it.
    const Bytes campoPeso = Aparar(Copiar(S, s + 4, 6));
    const Bytes campoTara = Aparar(Copiar(S, s + 10, 6));
    if (campoPeso.empty())
        return 0;
    double peso = 0;
    double tara = 0;
    // Both fields must convert, or the result is 0. Only the weight needs scaling, because the
    // tare is merely compared with zero.
    if (!TentarRegraNumero(NormalizarDecimal(campoPeso), 1000, '.', peso) ||
        !TentarDecimal(campoTara, fSeparadorDecimal, tara))
        return 0;
    const char status = Minusculas(std::string(1, Car(S, 3)))[0];
    // The same letter reads differently with a tare: 's' gives -10 here but 0 further down, and
    // instability is 'x' here but 'y' there.
    if (tara <= 0) {
        if (status == 'x')
            return -1;
        if (status == 'r')
            return -2;
        if (status == 's')
            return -10;
        return peso;
    }
    if (status == 'y')
        return -1;
    if (status == 's')
        return 0;
    return peso;
}

// --- TZURoBALToledo2180 and TZURoBALToledoTi420 ------------------------------------------

namespace
{
// Five CR-ended frames; the 3rd, 4th and 5th must read alike, else unstable.
template <class TLerQuadro, class TGravar>
double lerCincoQuadros(TLerQuadro lerQuadro, TGravar gravar, Bytes& resposta)
{
    double leituras[5] = {};
    try {
        // Each frame gets its own full timeout, so a call can last about five of them. resposta
        // belongs to the caller and ends up with the last frame read, ready for its log line.
        for (double& leitura : leituras) {
            resposta = lerQuadro();
            gravar(resposta);
            leitura = interpretarQuadro2180(resposta);
        }
    } catch (const std::exception&) {
        return -9;
    }
    // The first two frames are read but not compared. Frames of 0, 1.2, 1.25, 1.25, 1.25 give
    // 1.25; a differing last one gives -1.
    return leituras[2] == leituras[3] && leituras[3] == leituras[4] ? leituras[2] : -1;
}
} // namespace

TZURoBALToledo2180::TZURoBALToledo2180(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Toledo 2180";
}

void TZURoBALToledo2180::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = lerCincoQuadros(
        [&] { return fpDevice->LeString(MillisecTimeOut, 0, std::string(1, CR)); },
        [&](const Bytes& q) { GravarLog(" - " + HoraLog() + " RX <- " + q); }, fpUltimaResposta);
    GravarLogPeso(" - Resposta: ", fpUltimaResposta);
}

// LeSerial calls interpretarQuadro2180 directly, so overriding this method would not change what
// it reads.
double TZURoBALToledo2180::InterpretarRepostaPeso(const Bytes& aResposta)
{
    return interpretarQuadro2180(aResposta);
}

TZURoBALToledoTi420::TZURoBALToledoTi420(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Toledo Ti420";
}

void TZURoBALToledoTi420::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimoPesoLido = lerCincoQuadros(
        [&] { return fpDevice->LeString(MillisecTimeOut, 0, std::string(1, CR)); },
        [&](const Bytes& q) { GravarLog(" - " + HoraLog() + " RX <- " + q); }, fpUltimaResposta);
    GravarLogPeso(" - Resposta: ", fpUltimaResposta);
}

double TZURoBALToledoTi420::InterpretarRepostaPeso(const Bytes& aResposta)
{
    return interpretarQuadro2180(aResposta);
}

// --- TZURoBALToledo9091_8530_8540 ---------------------------------------------------------

TZURoBALToledo9091_8530_8540::TZURoBALToledo9091_8530_8540(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Toledo 9091 8530 8540";
}

double TZURoBALToledo9091_8530_8540::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty() || Pos(std::string(1, STX), aResposta) == 0)
        return -9;
    // Industrial indicators send whole kilograms: the integer stays unscaled.
    const Bytes campo = Car(aResposta, 4) == ' ' ? Copiar(aResposta, 5, 6) : Copiar(aResposta, 4, 6);
    std::int64_t valor = 0;
    // The field starts one place later when character 4 is blank. "001250" gives 1250, and a field
    // with a decimal separator does not convert and gives 0.
    return TentarInteiro(campo, valor) ? static_cast<double>(valor) : 0;
}

// --- TZURoBALToledoBCS21 -------------------------------------------------------------------

TZURoBALToledoBCS21::TZURoBALToledoBCS21(TZURoBAL* AOwner) : TZURoBALClass(AOwner)
{
    fpModeloStr = "Toledo BCS21";
    fpDecimais = 1000;
}

double TZURoBALToledoBCS21::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return 0;
    // Starts at the last STX, so older frames in the reply are passed over; a missing CR lets the
    // field run to the end.
    const int p = PosUltima(std::string(1, STX), aResposta);
    int e = PosDe(std::string(1, CR), aResposta, p + 1);
    if (e == 0)
        e = static_cast<int>(aResposta.size()) + 1;
    const Bytes campo = NormalizarDecimal(Aparar(Copiar(aResposta, p + 1, e - p - 1)));
    const Bytes prefixo = Maiusculas(Copiar(campo, 1, 2));
    if (prefixo == "S+") {
        double peso = 0;
        // For "S+  1.250" the characters from the third on are "  1.250", read as 1.25. At most
        // eight are taken, and one that is not part of a number, such as a unit letter, gives -9.
        return TentarDecimal(Copiar(campo, 3, 8), '.', peso) ? peso : -9;
    }
    if (prefixo == "S-")
        return -2;
    // D stands for an unstable reading whatever the sign, so the digits are not looked at.
    if (prefixo == "D+" || prefixo == "D-")
        return -1;
    return 0;
}
