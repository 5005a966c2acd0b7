/*
 * Turns print requests into ESC/POS byte sequences and decodes the replies to status,
 * identification and cheque queries. The constructor fills a table of fixed commands, while the
 * builders work out the variable ones from the settings held by the owning printer and return them
 * without sending. Only LerStatus, LerInfo and LeituraCheque talk to the device here, through
 * TxRx. The logo and image builders share one switch: a nonzero KeyCode2 selects the GS "(L"
 * graphics commands, and zero selects the older FS and ESC "*" ones. The free functions take plain
 * values instead of the printer's settings.
 */
#include "ZURoEscPosEpson.h"

#include <algorithm>

#include "ZURoImage.h"
#include "ZURoPosPrinter.h"

namespace
{

const char ESC = 0x1B;
const char GS = 0x1D;
const char FS = 0x1C;

// Each int is cut to its low eight bits, so 255 becomes the single byte 0xFF. Zeros are kept as
// data, which commands such as ESC "!" 0 depend on.
Bytes B(std::initializer_list<int> bytes)
{
    Bytes r;
    for (int b : bytes)
        r += static_cast<char>(b);
    return r;
}

// GS "(L" or, for a body above 65535 bytes, GS "8L" with a 4-byte length.
Bytes ComandoGraficos(const Bytes& corpo)
{
    // The size tested is the whole body, header fields included. A raster image adds 10 bytes: at
    // 72 bytes a row, 910 rows give 65530 and fit the short form, while 911 rows give 65602 and
    // need the long one.
    if (corpo.size() > 65535)
        return Bytes{GS, '8', 'L'} + IntToLEBytes(static_cast<int>(corpo.size()), 4) + corpo;
    return Bytes{GS, '(', 'L'} + IntToLEBytes(static_cast<int>(corpo.size()), 2) + corpo;
}

} // namespace

TZURoEscPosEpson::TZURoEscPosEpson(TZURoPosPrinter* owner) : TZURoPosPrinterClass(owner)
{
    fpModeloStr = "EscPosEpson";
    // A descendant's constructor body runs after this one, so it can overwrite single entries and
    // keep the rest.
    FCmd.Zera = B({ESC, '@'});
    FCmd.EspacoEntreLinhasPadrao = B({ESC, '2'});
    FCmd.EspacoEntreLinhas = B({ESC, '3'});
    FCmd.FonteNormal = B({ESC, '!', 0});
    FCmd.FonteA = B({ESC, 'M', 0});
    FCmd.FonteB = B({ESC, 'M', 1});
    FCmd.LigaNegrito = B({ESC, 'E', 1});
    FCmd.DesligaNegrito = B({ESC, 'E', 0});
    // GS "!" holds the width in its high four bits and the height in its low four: 16 doubles the
    // width, 1 doubles the height, and 0 puts both back to normal.
    FCmd.LigaExpandido = B({GS, '!', 16});
    FCmd.DesligaExpandido = B({GS, '!', 0});
    FCmd.LigaAlturaDupla = B({GS, '!', 1});
    FCmd.DesligaAlturaDupla = B({GS, '!', 0});
    FCmd.LigaSublinhado = B({ESC, '-', 1});
    FCmd.DesligaSublinhado = B({ESC, '-', 0});
    FCmd.LigaInvertido = B({GS, 'B', 1});
    FCmd.DesligaInvertido = B({GS, 'B', 0});
    FCmd.LigaCondensado = B({0x0F});
    FCmd.DesligaCondensado = B({0x12});
    FCmd.AlinhadoEsquerda = B({ESC, 'a', 0});
    FCmd.AlinhadoCentro = B({ESC, 'a', 1});
    FCmd.AlinhadoDireita = B({ESC, 'a', 2});
    FCmd.CorteTotal = B({GS, 'V', 0});
    FCmd.CorteParcial = B({GS, 'V', 1});
    FCmd.Beep = B({0x1B, 0x28, 0x41, 0x05, 0x00, 0x61, 0x64, 0x01, 0x32, 0x32});
    FCmd.LigaModoPagina = B({ESC, 'L'});
    FCmd.DesligaModoPagina = B({ESC, 'S'});
    FCmd.ImprimePagina = B({ESC, 0x0C});
    // "<msi>" is listed although MontarComandoCodBarras has a type letter for it.
    FTagsNaoSuportadas = {"<msi>", "<i>", "</i>"};
}

// ESC "!" replaces the whole mode byte, so changing one attribute means sending all the others
// again. With bold already on, switching underline on sends 8 + 128 = 136; sending 128 alone would
// drop the bold. The four styles tested first are left to the parent's one-command-per-style
// handling.
Bytes TZURoEscPosEpson::ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar)
{
    using F = TZURoPosTipoFonte;
    if (TipoFonte == F::ftNormal || TipoFonte == F::ftInvertido || TipoFonte == F::ftItalico ||
        TipoFonte == F::ftFonteB)
        return TZURoPosPrinterClass::ComandoFonte(TipoFonte, Ligar);
    const TZURoPosFonte estado = FonteAlterada(TipoFonte, Ligar);
    Bytes r = ComandoModoImpressao(estado, false, false);
    if (estado.Contem(F::ftItalico))
        r += FCmd.LigaItalico;
    return r;
}

// Gives the style set as it will be after the change, working on a local copy. Including a style
// already present, or excluding an absent one, leaves the set as it was.
TZURoPosFonte TZURoEscPosEpson::FonteAlterada(TZURoPosTipoFonte TipoFonte, bool Ligar) const
{
    TZURoPosFonte estado = fpPosPrinter->FonteStatus();
    if (Ligar)
        estado.Incluir(TipoFonte);
    else
        estado.Excluir(TipoFonte);
    return estado;
}

// Adds up the ESC "!" byte, for example condensed plus expanded is 1 + 32 = 33. The two flags
// cover variants of that byte: italicoNoModo puts italic in bit 6, and fonteBCondensada lets font
// B set bit 0 as condensed does. The Epson ComandoFonte passes false for both.
Bytes TZURoEscPosEpson::ComandoModoImpressao(const TZURoPosFonte& estado, bool italicoNoModo,
                                             bool fonteBCondensada) const
{
    using F = TZURoPosTipoFonte;
    int n = 0;
    if (estado.Contem(F::ftCondensado) || (fonteBCondensada && estado.Contem(F::ftFonteB)))
        n |= 1;
    if (estado.Contem(F::ftNegrito))
        n |= 8;
    if (estado.Contem(F::ftAlturaDupla))
        n |= 16;
    if (estado.Contem(F::ftExpandido))
        n |= 32;
    if (italicoNoModo && estado.Contem(F::ftItalico))
        n |= 64;
    if (estado.Contem(F::ftSublinhado))
        n |= 128;
    Bytes r = B({ESC, '!', n});
    // Inverted print has no bit in the mode byte, so it follows as its own command, and only when
    // it is on.
    if (estado.Contem(F::ftInvertido))
        r += FCmd.LigaInvertido;
    return r;
}

// The letter put in m selects the GS "k" form that carries a length byte, so the data needs no
// terminator. Tags must match exactly, in lower case with their brackets. An unknown tag returns
// the code unchanged, which MontarComandoCodBarrasSimples uses to notice that no command was
// built.
Bytes MontarComandoCodBarras(const std::string& ATag, const Bytes& ACodigo, bool MostrarCodigo,
                             int LarguraLinha, int Altura)
{
    char m = 0;
    std::string prefixo;
    Bytes dados = ACodigo;
    if (ATag == "<upca>")
        m = 'A';
    else if (ATag == "<upce>")
        m = 'B';
    else if (ATag == "<ean13>")
        m = 'C';
    else if (ATag == "<ean8>")
        m = 'D';
    else if (ATag == "<code39>")
        m = 'E';
    else if (ATag == "<inter>")
        m = 'F';
    else if (ATag == "<codabar>")
        m = 'G';
    else if (ATag == "<code93>")
        m = 'H';
    else if (ATag == "<code128>" || ATag == "<code128b>") {
        m = 'I';
        prefixo = "{B";
    } else if (ATag == "<code128a>") {
        m = 'I';
        prefixo = "{A";
    } else if (ATag == "<code128c>") {
        m = 'I';
        prefixo = "{C";
        // Set C stores two digits in one byte. Other characters are dropped and an odd count gets
        // a leading zero: "12345" becomes "012345" and then the bytes 1, 23, 45.
        std::string digitos;
        for (char c : ACodigo)
            if (c >= '0' && c <= '9')
                digitos += c;
        if (digitos.size() % 2)
            digitos = "0" + digitos;
        dados.clear();
        for (size_t i = 0; i < digitos.size(); i += 2)
            dados += static_cast<char>((digitos[i] - '0') * 10 + (digitos[i + 1] - '0'));
    } else if (ATag == "<msi>")
        m = 'R';
    else
        return ACodigo;
    // Data that already starts with "{" keeps the code set chosen by the caller. Packed set C
    // bytes go no higher than 99, below "{" (123), so they always receive their prefix.
    if (m == 'I' && (dados.empty() || dados[0] != '{'))
        dados = prefixo + dados;
    // The length goes in one byte: a prefix plus 255 data bytes would overflow it.
    if (dados.size() > 255)
        dados.resize(255);
    // Zero means not configured and takes the default; other values are forced into range, so a
    // width of 9 becomes 4 and a height of 300 becomes 255.
    const int largura = LarguraLinha == 0 ? 2 : std::clamp(LarguraLinha, 1, 4);
    const int altura = Altura == 0 ? 50 : std::clamp(Altura, 1, 255);
    // The fixed part is 13 bytes long with the data length last, at index 12.
    // MontarComandoCodBarrasSimples patches that position, so both must change together.
    return B({GS, 'w', largura, GS, 'h', altura, GS, 'H', MostrarCodigo ? 2 : 0, GS, 'k', m,
              static_cast<int>(dados.size())}) +
           dados;
}

// Variant without the code set prefix. The A, B and C tags are all built as plain "<code128>", so
// set C digits stay text and are not packed. For "1234" the first step gives "{B1234" with length
// 6; removing the prefix and rewriting the length leaves "1234" with length 4.
Bytes MontarComandoCodBarrasSimples(const std::string& ATag, const Bytes& ACodigo, bool MostrarCodigo,
                                    int LarguraLinha, int Altura)
{
    const bool code128 = ATag == "<code128a>" || ATag == "<code128b>" || ATag == "<code128c>";
    Bytes r =
        MontarComandoCodBarras(code128 ? "<code128>" : ATag, ACodigo, MostrarCodigo, LarguraLinha, Altura);
    if (r == ACodigo)
        return r;
    // The search starts past the width, height, text and type bytes, which are not code data.
    const size_t chave = r.find('{', 12);
    if (chave != std::string::npos)
        r.erase(chave, 2);
    r[12] = static_cast<char>(std::min<size_t>(ACodigo.size(), 255));
    return r;
}

Bytes TZURoEscPosEpson::ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo)
{
    const TZURoECFConfigBarras& c = fpPosPrinter->ConfigBarras();
    return MontarComandoCodBarras(ATag, ACodigo, c.MostrarCodigo, c.LarguraLinha, c.Altura);
}

Bytes TZURoEscPosEpson::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // The model, module size and error correction come first, then the data is stored, and the
    // last command prints what was stored, so the order matters. The stored length also counts the
    // three bytes "1P0": a 20-character code is announced as 23.
    return B({GS, '(', 'k', 4, 0, '1', 'A', '0' + q.Tipo(), 0}) +
           B({GS, '(', 'k', 3, 0, '1', 'C', q.LarguraModulo()}) +
           B({GS, '(', 'k', 3, 0, '1', 'E', '0' + q.ErrorLevel()}) + B({GS, '(', 'k'}) +
           IntToLEBytes(static_cast<int>(ACodigo.size()) + 3, 2) + "1P0" + ACodigo +
           B({GS, '(', 'k', 3, 0, '1', 'Q', '0'});
}

// Maps the code page to the table number that ESC "t" expects. A page outside the list gives no
// bytes, so the printer stays on the table it had.
Bytes TZURoEscPosEpson::ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo)
{
    int n;
    switch (APagCodigo) {
    case TZURoPosPaginaCodigo::pc437:
        n = 0;
        break;
    case TZURoPosPaginaCodigo::pc850:
        n = 2;
        break;
    case TZURoPosPaginaCodigo::pc852:
        n = 18;
        break;
    case TZURoPosPaginaCodigo::pc860:
        n = 3;
        break;
    case TZURoPosPaginaCodigo::pc1252:
        n = 16;
        break;
    default:
        return {};
    }
    return B({ESC, 't', n});
}

Bytes TZURoEscPosEpson::ComandoGaveta(int NumGaveta)
{
    const TZURoConfigGaveta& g = fpPosPrinter->ConfigGaveta();
    // Drawer 1 or lower uses the first connector pin, and any higher number the second. ESC "p"
    // counts both pulse times in units of 2 ms, so 50 means 100 ms.
    return B({ESC, 'p', NumGaveta <= 1 ? 0 : 1, g.TempoON, g.TempoOFF});
}

Bytes TZURoEscPosEpson::ComandoConfiguraModoPagina()
{
    const TZURoConfigModoPagina& m = fpPosPrinter->ConfigModoPagina();
    // ESC "T" numbers the directions counterclockwise, so top to bottom is 3 and bottom to top is
    // 1. Zero also serves as the fallback for a value outside the enum.
    int d = 0;
    switch (m.Direcao) {
    case TZURoPosDirecao::dirEsquerdaParaDireita:
        d = 0;
        break;
    case TZURoPosDirecao::dirTopoParaBaixo:
        d = 3;
        break;
    case TZURoPosDirecao::dirDireitaParaEsquerda:
        d = 2;
        break;
    case TZURoPosDirecao::dirBaixoParaTopo:
        d = 1;
        break;
    }
    // The print area goes out as left, top, width and height, two bytes each with the low byte
    // first.
    return B({ESC, 'T', d}) + ComandoEspacoEntreLinhas(m.EspacoEntreLinhas) + B({ESC, 'W'}) +
           IntToLEBytes(m.Esquerda, 2) + IntToLEBytes(m.Topo, 2) + IntToLEBytes(m.Largura, 2) +
           IntToLEBytes(m.Altura, 2);
}

// Horizontal position first, then vertical, each low byte first: an X of 300 is sent as 44, 1.
Bytes TZURoEscPosEpson::ComandoPosicionaModoPagina(TZURoPonto2D APoint)
{
    return B({ESC, '$'}) + IntToLEBytes(APoint.X, 2) + B({GS, '$'}) + IntToLEBytes(APoint.Y, 2);
}

Bytes TZURoEscPosEpson::PrepararSlip(int SegundosEspera)
{
    // ESC "f" takes its second value in tenths of a second, hence the factor of ten: 5 seconds are
    // sent as 50.
    return B({ESC, '=', 1, ESC, 'f', 0, (SegundosEspera * 10) & 0xFF, ESC, 'J', 0});
}

Bytes TZURoEscPosEpson::ComandoCarregaCheque(bool LerCMC7, int SegundosEspera)
{
    // Either branch starts with the slip preparation, because ComandoLerCMC7 begins with
    // PrepararSlip itself.
    const Bytes preparo = LerCMC7 ? ComandoLerCMC7(0) : PrepararSlip(SegundosEspera);
    return preparo + B({GS, '(', 'G', 2, 0, '0', 4, GS, '(', 'G', 2, 0, 'T', 1});
}

// Only builds the request to read the magnetic line; LeituraCheque fetches the result afterwards
// with FS "b".
Bytes TZURoEscPosEpson::ComandoLerCMC7(int SegundosEspera)
{
    return PrepararSlip(SegundosEspera) + B({FS, '(', 'f', 8, 0, 0, 255, 1, 1, 2, 1, 3, 0}) +
           B({FS, 'a', '0', 1});
}

Bytes TZURoEscPosEpson::ComandoEjetarCheque()
{
    // Two pieces come from the command table, so a descendant that changes those entries changes
    // this sequence as well.
    return B({0x10, 0x05, 0x03, 0x18}) + FCmd.DesligaModoPagina + B({FS, 'a', '2'}) + FCmd.PuloDePagina;
}

// Asks for the last magnetic line read and returns it from its first "=" on, without spaces. Three
// reply shapes are accepted: "_" plus a status byte, "7*" plus a status byte, or text starting
// directly with "=". For example "_@ =123 45" gives "=12345". Any other shape, or an empty reply,
// gives an empty result.
Bytes TZURoEscPosEpson::LeituraCheque()
{
    const int tempo = std::max(fpPosPrinter->Device().TimeOutMilissegundos(), 2000);
    const Bytes r = fpPosPrinter->TxRx(B({FS, 'b'}), 0, tempo, true);
    Bytes tomado;
    if (!r.empty() && r[0] == '_') {
        // Bit 5 of the status byte marks a failed read, so the text after it is ignored.
        if (r.size() >= 2 && !(static_cast<unsigned char>(r[1]) & 0x20))
            tomado = TrimText(r.substr(2));
    } else if (r.size() >= 2 && r[0] == '7' && r[1] == '*') {
        if (r.size() >= 3 && !(static_cast<unsigned char>(r[2]) & 0x20))
            tomado = TrimText(r.substr(3));
    } else if (!r.empty() && r[0] == '=') {
        tomado = TrimText(r);
    }
    tomado.erase(std::remove(tomado.begin(), tomado.end(), ' '), tomado.end());
    const size_t igual = tomado.find('=');
    if (igual != std::string::npos)
        tomado = tomado.substr(igual);
    return tomado;
}

// Adds flags to the set passed in and never clears it, so the caller must start with an empty one.
// It activates the printer if needed. An exception ends the queries, but flags already found stay,
// joined by stErroLeitura.
void TZURoEscPosEpson::LerStatus(TZURoPosPrinterStatus& AStatus)
{
    using S = TZURoPosTipoStatus;
    try {
        if (!fpPosPrinter->Ativo())
            fpPosPrinter->Ativar();
        const auto pedir = [&](const Bytes& cmd) -> int {
            const Bytes r = fpPosPrinter->TxRx(cmd, 1, 0, false);
            // An empty reply becomes -1, which skips that group of bits; taken as 0 it would
            // report an open drawer.
            return r.empty() ? -1 : static_cast<unsigned char>(r[0]);
        };
        const auto bit = [](int v, int n) { return (v >> n) & 1; };
        int b = pedir(B({0x10, 0x04, 1}));
        if (b >= 0) {
            // The drawer bit works the other way round: 0 means open. A reply of 0x16 sets no
            // flag, while 0x12, with bit 2 clear, reports the drawer open.
            if (!bit(b, 2))
                AStatus.Incluir(S::stGavetaAberta);
            if (bit(b, 3))
                AStatus.Incluir(S::stOffLine);
            if (bit(b, 5))
                AStatus.Incluir(S::stErro);
            if (bit(b, 6))
                AStatus.Incluir(S::stImprimindo);
        }
        b = pedir(B({0x10, 0x04, 2}));
        if (b >= 0) {
            if (bit(b, 2))
                AStatus.Incluir(S::stTampaAberta);
            if (bit(b, 3))
                AStatus.Incluir(S::stImprimindo);
            if (bit(b, 5))
                AStatus.Incluir(S::stSemPapel);
            if (bit(b, 6))
                AStatus.Incluir(S::stErro);
        }
        b = pedir(B({0x10, 0x04, 4}));
        if (b >= 0) {
            // Both sensor bits must be set. A reply of 0x1E has bits 2 and 3 on and bits 5 and 6
            // off, so it means low paper but not paper out.
            if (bit(b, 2) && bit(b, 3))
                AStatus.Incluir(S::stPoucoPapel);
            if (bit(b, 5) && bit(b, 6))
                AStatus.Incluir(S::stSemPapel);
        }
        if (fpPosPrinter->TemCheque() == 1) {
            // Both replies are decoded the same way; the command's length tells which one is being
            // handled, 3 bytes for the slip and 4 for the MICR.
            for (const Bytes& cmd : {B({0x10, 0x04, 5}), B({0x10, 0x04, 8, 1})}) {
                b = pedir(cmd);
                if (b < 0)
                    continue;
                if (!bit(b, 2))
                    AStatus.Incluir(cmd.size() == 3 ? S::stSlip : S::stMICR);
                if (bit(b, 3))
                    AStatus.Incluir(S::stAguardandoSlip);
                if (!bit(b, 5))
                    AStatus.Incluir(S::stTOF);
                if (!bit(b, 6))
                    AStatus.Incluir(S::stBOF);
            }
        }
    } catch (...) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

// Clears the previous result and then collects the fields one by one. Only the serial number query
// swallows exceptions; one thrown by another query reaches the caller.
std::string TZURoEscPosEpson::LerInfo()
{
    FInfo.clear();
    TZURoPosPrinter& p = *fpPosPrinter;
    AdicionarInfo("Fabricante", p.TxRx(B({GS, 'I', 'B'}), 0, 0, true));
    AdicionarInfo("Firmware", p.TxRx(B({GS, 'I', 'A'}), 0, 0, true));
    AdicionarInfo("Modelo", p.TxRx(B({GS, 'I', 'C'}), 0, 0, true));
    Bytes serial;
    try {
        serial = p.TxRx(B({GS, 'I', 'D'}), 0, 0, true);
    } catch (...) {
    }
    // A failed or empty first attempt is repeated with the last TxRx argument set to false. If
    // that fails too, the serial number is recorded as empty.
    if (serial.empty()) {
        try {
            serial = p.TxRx(B({GS, 'I', 'D'}), 0, 0, false);
        } catch (...) {
        }
    }
    AdicionarInfo("Serial", serial);
    const Bytes tipo = p.TxRx(B({GS, 'I', '2'}), 1, 0, false);
    // No reply counts as 0, so all four features read as absent. A value of 0x02 reports only the
    // cutter.
    const int v = tipo.empty() ? 0 : static_cast<unsigned char>(tipo[0]);
    AdicionarInfo("Guilhotina", static_cast<bool>((v >> 1) & 1));
    AdicionarInfo("Cheque", static_cast<bool>((v >> 3) & 1));
    AdicionarInfo(" MICR", static_cast<bool>((v >> 3) & 1));
    AdicionarInfo("Autenticacao", static_cast<bool>((v >> 6) & 1));
    return InfoTexto();
}

// Accepts a logo number as a digit character or as a plain number: "1" (49) and 1 both give 1.
int ConverterKeyCode(int keyCode)
{
    return keyCode >= '0' && keyCode <= '9' ? keyCode - '0' : keyCode;
}

void VerificarFaixaKeyCode(int keyCode, const std::string& nome)
{
    if (keyCode < 32 || keyCode > 126)
        throw EPosPrinterException(nome + " deve estar entre 32 a 126");
}

// Virtual, so a descendant can accept another range while keeping the logo builders that call it.
void TZURoEscPosEpson::VerificarKeyCodes()
{
    VerificarFaixaKeyCode(fpPosPrinter->ConfigLogo().KeyCode1, "KeyCode1");
    VerificarFaixaKeyCode(fpPosPrinter->ConfigLogo().KeyCode2, "KeyCode2");
}

Bytes MontarComandoGravarLogoLegado(const Bytes& RasterStr, int AWidth, int AHeight, int keyCode)
{
    if (keyCode != 1)
        throw EPosPrinterException(
            "ZURoPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
    std::vector<Bytes> bandas;
    Bytes dados;
    if (!RasterStr.empty() && AWidth > 0) {
        RasterStrToColumnStr(RasterStr, AWidth, bandas, 0);
        for (const Bytes& b : bandas)
            dados += b;
    }
    // Height is counted in groups of 8 dots, rounded up: 50 dots give 7.
    const int linhas = (AHeight + 7) / 8;
    const size_t total = static_cast<size_t>(AWidth) * static_cast<size_t>(linhas) * 8;
    if (dados.size() < total)
        dados.resize(total, '\0');
    return Bytes{FS, 'q', 1} + IntToLEBytes(AWidth, 2) + IntToLEBytes(linhas, 2) + dados;
}

Bytes TZURoEscPosEpson::ComandoLogo()
{
    const TZURoConfigLogo& l = fpPosPrinter->ConfigLogo();
    if (l.KeyCode2 != 0) {
        VerificarKeyCodes();
        return B({GS, '(', 'L', 6, 0, '0', 'E', l.KeyCode1, l.KeyCode2, l.FatorX, l.FatorY});
    }
    // Older printers can only double each direction, so any factor above 1 counts as 2: factors 3
    // and 1 give mode 1, and 2 and 2 give mode 3.
    const int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
    return B({FS, 'p', ConverterKeyCode(l.KeyCode1), m});
}

Bytes TZURoEscPosEpson::ComandoGravarLogoRasterStr(const Bytes& RasterStr, int AWidth, int AHeight)
{
    const TZURoConfigLogo& l = fpPosPrinter->ConfigLogo();
    if (l.KeyCode2 != 0) {
        // The range is tested before any byte is built, so a bad key code throws and yields no
        // partial command.
        VerificarKeyCodes();
        const Bytes corpo = Bytes{'0', 'C', '0'} + B({l.KeyCode1, l.KeyCode2, 1}) + IntToLEBytes(AWidth, 2) +
                            IntToLEBytes(AHeight, 2) + "1" + RasterStr + B({1});
        return ComandoGraficos(corpo);
    }
    return MontarComandoGravarLogoLegado(RasterStr, AWidth, AHeight, ConverterKeyCode(l.KeyCode1));
}

Bytes TZURoEscPosEpson::ComandoApagarLogo()
{
    const TZURoConfigLogo& l = fpPosPrinter->ConfigLogo();
    if (l.KeyCode2 != 0) {
        VerificarKeyCodes();
        return B({GS, '(', 'L', 4, 0, '0', 'B', l.KeyCode1, l.KeyCode2});
    }
    // Called only for its exception when the logo number is not 1; the returned bytes are dropped.
    if (ConverterKeyCode(l.KeyCode1) != 1)
        MontarComandoGravarLogoLegado({}, 1, 1, ConverterKeyCode(l.KeyCode1));
    // Erases by storing a blank image over the logo: width 1 and height 1, followed by 1 x 1 x 8 =
    // 8 zero bytes.
    return B({0x1C, 0x71, 0x01, 0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
}

Bytes MontarComandoImagemColunas(const Bytes& RasterStr, int AWidth, int, const Bytes& espacoRestaurado,
                                 bool puloAposBanda)
{
    // Bands of 24 dots, three bytes a column, whatever the image's height: the
    // column conversion drops to one byte a column for images of fewer than
    // three rows, which ESC "*" 33 would print as garbage.
    const size_t linhaBytes = static_cast<size_t>((AWidth + 7) / 8);
    Bytes raster = RasterStr;
    // Pads a short image with blank rows up to 24: at 384 dots a row takes 48 bytes, so the
    // minimum is 1152. An empty raster with a nonzero width therefore prints one blank band.
    if (linhaBytes > 0 && raster.size() < linhaBytes * 24)
        raster.resize(linhaBytes * 24, '\0');
    std::vector<Bytes> bandas;
    if (!raster.empty() && AWidth > 0)
        RasterStrToColumnStr(raster, AWidth, bandas, 3);
    // The tighter line spacing is for the bands only; espacoRestaurado, added at the end, must
    // bring back the spacing used for text.
    Bytes r = B({ESC, '3', 16});
    for (const Bytes& banda : bandas) {
        // ESC "*" wants the number of columns, not bytes: a band of 1152 bytes has 384 columns.
        const int colunas = static_cast<int>(banda.size() / 3);
        r += B({ESC, '*', 33}) + IntToLEBytes(colunas, 2) + banda + (puloAposBanda ? "\n" : "");
    }
    return r + espacoRestaurado;
}

Bytes TZURoEscPosEpson::ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight)
{
    // KeyCode2 only selects the command family here. The key codes are not sent, so their range is
    // not checked.
    if (fpPosPrinter->ConfigLogo().KeyCode2 != 0) {
        const Bytes corpo = Bytes{'0', 'p', '0'} + B({1, 1, '1'}) + IntToLEBytes(AWidth, 2) +
                            IntToLEBytes(AHeight, 2) + RasterStr;
        // The first command only loads the image into the print buffer; the second one prints it.
        return ComandoGraficos(corpo) + B({GS, '(', 'L', 2, 0, '0', '2'});
    }
    return MontarComandoImagemColunas(RasterStr, AWidth, AHeight,
                                      ComandoEspacoEntreLinhas(fpPosPrinter->EspacoEntreLinhas()));
}
