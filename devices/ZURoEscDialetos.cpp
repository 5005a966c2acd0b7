/*
 * Builds the byte commands in which each printer dialect differs from its base class, and reads
 * status and device information back. A constructor fills the FCmd table and the list of
 * unsupported tags; the Comando methods work out commands that depend on data or on the settings
 * fpPosPrinter holds at the time of the call; LerStatus and LerInfo question the printer through
 * TxRx. Base constructors run first, so a derived one changes only what differs. LerInfo begins by
 * clearing FInfo, which AdicionarInfo then fills and which other methods may search afterwards.
 */
#include "ZURoEscDialetos.h"

#include <algorithm>
#include <cctype>

#include "ZURoFiles.h"
#include "ZURoPosPrinter.h"

namespace
{

const char ESC = 0x1B;
const char GS = 0x1D;
const char FS = 0x1C;
const char DLE = 0x10;
const char DC2 = 0x12;
const char DC4 = 0x14;
const char SI = 0x0F;
const char ENQ = 0x05;

// Takes int values so that bytes above 0x7F and computed settings can be listed together, and
// appends them one by one so that a 0 is kept, where a string literal would end at it. Only the
// low eight bits survive: 300 becomes 44, so callers must keep values within one byte.
Bytes B(std::initializer_list<int> bytes)
{
    Bytes r;
    for (int b : bytes)
        r += static_cast<char>(b);
    return r;
}

using S = TZURoPosTipoStatus;
using F = TZURoPosTipoFonte;

// Bits count from 0 at the low end: for 0x14, bits 2 and 4 are set.
bool Bit(int v, int n)
{
    return (v >> n) & 1;
}

// One byte of a status reply; -1 when nothing came.
int PedirByte(TZURoPosPrinter& p, const Bytes& cmd)
{
    // An empty reply raises an exception here. The LerStatus methods that call this catch it and
    // report stErroLeitura, so no status flag is worked out from a missing byte.
    const Bytes r = p.TxRx(cmd, 1, 0, false);
    if (r.empty())
        throw EPosPrinterException("Leitura Status, retorno inválido");
    // The cast keeps the result within 0 to 255; a plain char such as 0x90 would come out negative
    // where char is signed.
    return static_cast<unsigned char>(r[0]);
}

// The two key codes read as one decimal number ("1" and "0" give 10).
bool KeyCodesComoNumero(const TZURoConfigLogo& l, int& n)
{
    // Both codes must be digits, so a KeyCode2 of 0 fails the test. The result lies between 0 and
    // 99 ("0" and "7" give 7), and n is written only on success.
    const std::string s{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)};
    if (!std::isdigit(static_cast<unsigned char>(s[0])) || !std::isdigit(static_cast<unsigned char>(s[1])))
        return false;
    n = std::stoi(s);
    return true;
}

void ExigirLogoLegado(const TZURoConfigLogo& l, const std::string& nome)
{
    // Throws unless KeyCode1 converts to 1 and KeyCode2 is 0. Callers run it before building a
    // logo command, so refused codes produce no bytes at all; nome opens the message.
    if (ConverterKeyCode(l.KeyCode1) != 1 || l.KeyCode2 != 0)
        throw EPosPrinterLogoRecusado(nome + " apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string ValorInfo(const std::vector<std::string>& info, const std::string& nome)
{
    // Entries have the form "name=value". Comparing with the "=" included keeps "Modelo" from
    // matching a longer name that begins the same way. The first match wins, and a missing name
    // looks the same as an empty value.
    for (const std::string& l : info)
        if (l.compare(0, nome.size() + 1, nome + "=") == 0)
            return l.substr(nome.size() + 1);
    return {};
}

bool ParaInteiro(const std::string& s, int& v)
{
    const std::string t = TrimText(s);
    // Nine digits at most keep stoi within a 32-bit int (999999999 fits), so it cannot throw.
    // Signs and inner blanks are refused, and v stays untouched on failure.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9)
        return false;
    v = std::stoi(t);
    return true;
}

char LetraNivelQR(int nivel)
{
    static const char letras[] = {'L', 'M', 'Q', 'H'};
    // The clamp keeps the index inside the table: -1 gives 'L' and 7 gives 'H'.
    return letras[std::clamp(nivel, 0, 3)];
}

// GS "I" A..D up to a byte 0, as Star and Sunmi printers answer; empty when
// the firmware request gets no answer.
bool LerInfoGSI(TZURoPosPrinterClass& d, TZURoPosPrinter& p)
{
    // The firmware request doubles as a probe: without an answer the other three requests are
    // skipped and nothing is added to the list.
    const Bytes firmware = p.TxRx(B({GS, 'I', 'A'}), 0, 0, true);
    if (TrimText(firmware).empty())
        return false;
    d.AdicionarInfo("Firmware", firmware);
    d.AdicionarInfo("Fabricante", p.TxRx(B({GS, 'I', 'B'}), 0, 0, true));
    d.AdicionarInfo("Modelo", p.TxRx(B({GS, 'I', 'C'}), 0, 0, true));
    d.AdicionarInfo("Serial", p.TxRx(B({GS, 'I', 'D'}), 0, 0, true));
    return true;
}

std::string Minusculas(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Shared by the constructors that empty the page mode commands, so that commands and tags are
// withdrawn together.
const std::vector<std::string> kTagsModoPagina = {
    "<mp>",      "</mp>",        "</mp_imprimir>", "<mp_direcao>", "<mp_esquerda>",
    "<mp_topo>", "<mp_largura>", "<mp_altura>",    "<mp_espaco>",  "</mp_configurar>"};

} // namespace

// --- ESC/P2 ---------------------------------------------------------------------

TZURoEscEpsonP2::TZURoEscEpsonP2(TZURoPosPrinter* owner) : TZURoPosPrinterClass(owner)
{
    fpModeloStr = "EscEpsonP2";
    // ESC @ restores the printer's defaults, so SI has to come after it. SI selects condensed
    // print, which this dialect uses as its normal font, as FonteNormal shows.
    FCmd.Zera = B({ESC, '@', SI});
    FCmd.EspacoEntreLinhasPadrao = B({ESC, '2'});
    FCmd.EspacoEntreLinhas = B({ESC, '0'});
    FCmd.FonteNormal = B({SI});
    // DC2 cancels condensed print and SI selects it. Fonts A and B and condensed off and on are
    // therefore the same two commands, and switching one pair also switches the other.
    FCmd.FonteA = B({DC2});
    FCmd.FonteB = B({SI});
    FCmd.LigaNegrito = B({ESC, 'G'});
    FCmd.DesligaNegrito = B({ESC, 'H'});
    FCmd.LigaExpandido = B({ESC, 'W', '1'});
    FCmd.DesligaExpandido = B({ESC, 'W', '0'});
    FCmd.LigaSublinhado = B({ESC, '-', 1});
    FCmd.DesligaSublinhado = B({ESC, '-', 0});
    FCmd.LigaItalico = B({ESC, '4'});
    FCmd.DesligaItalico = B({ESC, '5'});
    FCmd.LigaCondensado = B({SI});
    FCmd.DesligaCondensado = B({DC2});
    // No alignment, cut or beep command is set above, and their tags are listed here with those of
    // bar codes, QR codes, drawer, logo and page mode. Adding such a command means changing both
    // places.
    FTagsNaoSuportadas = {"<ean8>",         "<ean13>",
                          "<std>",          "<inter>",
                          "<code11>",       "<code39>",
                          "<code93>",       "<code128>",
                          "<upca>",         "<upce>",
                          "<codabar>",      "<msi>",
                          "<code128a>",     "<code128b>",
                          "<code128c>",     "<qrcode>",
                          "<ad>",           "<ae>",
                          "<ce>",           "<in>",
                          "</in>",          "</corte_parcial>",
                          "</corte_total>", "<logo_imprimir>",
                          "</abre_gaveta>", "<abre_gaveta>",
                          "</beep>",        "<mp>"};
}

// --- Bematech -------------------------------------------------------------------

TZURoEscBematech::TZURoEscBematech(TZURoPosPrinter* owner) : TZURoPosPrinterClass(owner)
{
    fpModeloStr = "EscBematech";
    FCmd.Zera = B({ESC, '@'});
    FCmd.EspacoEntreLinhasPadrao = B({ESC, '2'});
    FCmd.EspacoEntreLinhas = B({ESC, '3'});
    // Chains three commands: the print mode is cleared, then the bytes of FonteA and
    // DesligaItalico follow, so returning to normal also ends font B and italics.
    FCmd.FonteNormal = B({ESC, '!', 0, ESC, 'H', ESC, '5'});
    FCmd.FonteA = B({ESC, 'H'});
    FCmd.FonteB = B({ESC, SI});
    FCmd.LigaNegrito = B({ESC, 'E'});
    FCmd.DesligaNegrito = B({ESC, 'F'});
    FCmd.LigaExpandido = B({ESC, 'W', 1});
    FCmd.DesligaExpandido = B({ESC, 'W', 0});
    FCmd.LigaAlturaDupla = B({ESC, 'd', 1});
    FCmd.DesligaAlturaDupla = B({ESC, 'd', 0});
    FCmd.LigaSublinhado = B({ESC, '-', 1});
    FCmd.DesligaSublinhado = B({ESC, '-', 0});
    FCmd.LigaItalico = B({ESC, '4'});
    FCmd.DesligaItalico = B({ESC, '5'});
    // Condensed on and off send the bytes of FonteB and FonteA, so ending condensed print leaves
    // the printer in font A whatever was chosen before.
    FCmd.LigaCondensado = B({ESC, SI});
    FCmd.DesligaCondensado = B({ESC, 'H'});
    FCmd.AlinhadoEsquerda = B({ESC, 'a', 0});
    FCmd.AlinhadoCentro = B({ESC, 'a', 1});
    FCmd.AlinhadoDireita = B({ESC, 'a', 2});
    FCmd.CorteTotal = B({ESC, 'w'});
    FCmd.CorteParcial = B({ESC, 'm'});
    FCmd.Beep = B({0x1B, 0x28, 0x41, 0x04, 0x00, 0x01, 0x02, 0x01, 0x00});
    FTagsNaoSuportadas = {"<msi>", "<code128c>", "<mp>"};
}

Bytes TZURoEscBematech::ComandoInicializa()
{
    return B({GS, 0xF9, 0x20, 0x00}) + TZURoPosPrinterClass::ComandoInicializa();
}

Bytes TZURoEscBematech::ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo)
{
    switch (APagCodigo) {
    case TZURoPosPaginaCodigo::pc437:
        return B({ESC, 't', 3});
    case TZURoPosPaginaCodigo::pc850:
        return B({ESC, 't', 2});
    case TZURoPosPaginaCodigo::pc860:
        return B({ESC, 't', 4});
    case TZURoPosPaginaCodigo::pcUTF8:
        return B({ESC, 't', 8});
    // Any other code page gives an empty command, so the printer stays on the table it already
    // has.
    default:
        return {};
    }
}

Bytes TZURoEscBematech::ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo)
{
    const TZURoECFConfigBarras& c = fpPosPrinter->ConfigBarras();
    return MontarComandoCodBarrasSimples(ATag, ACodigo, c.MostrarCodigo, c.LarguraLinha, c.Altura);
}

Bytes TZURoEscBematech::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // The module width is doubled, so a LarguraModulo of 4 sends 8. The data length follows in two
    // bytes, low byte first: 300 bytes send 2C 01. Two bytes can express at most 65535.
    return B({GS, 'k', 'Q', q.ErrorLevel(), q.LarguraModulo() * 2, 0, 1}) +
           IntToLEBytes(static_cast<int>(ACodigo.size()), 2) + ACodigo;
}

Bytes TZURoEscBematech::ComandoGaveta(int NumGaveta)
{
    const TZURoConfigGaveta& g = fpPosPrinter->ConfigGaveta();
    // The command has room for one time, so the longer of the two is taken: 50 and 200 give 200.
    // It must fit one byte. Drawer numbers up to 1 use the first command and higher ones the
    // second.
    const int t = std::max(g.TempoON, g.TempoOFF);
    return NumGaveta <= 1 ? B({ESC, 'v', t}) : B({ESC, 0x80, t});
}

Bytes TZURoEscBematech::ComandoLogo()
{
    const TZURoConfigLogo& l = fpPosPrinter->ConfigLogo();
    int n = 1;
    // With a second key code the pair is read as a decimal number, so '1' and '0' select logo 10,
    // and a pair that is not two digits falls back to 1. With KeyCode2 at 0, only KeyCode1 is
    // converted.
    if (l.KeyCode2 != 0) {
        if (!KeyCodesComoNumero(l, n))
            n = 1;
    } else {
        n = ConverterKeyCode(l.KeyCode1);
    }
    // Bit 0 asks for double width and bit 1 for double height. Factors 2 and 1 give 1, factors 2
    // and 3 give 3; anything above 1 counts as double.
    const int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
    return B({FS, 'p', n, m});
}

void TZURoEscBematech::VerificarKeyCodesLegado()
{
    ExigirLogoLegado(fpPosPrinter->ConfigLogo(), "Bematech");
}

Bytes TZURoEscBematech::ComandoGravarLogoRasterStr(const Bytes& RasterStr, int AWidth, int AHeight)
{
    VerificarKeyCodesLegado();
    return MontarComandoGravarLogoLegado(RasterStr, AWidth, AHeight, 1);
}

Bytes TZURoEscBematech::ComandoApagarLogo()
{
    VerificarKeyCodesLegado();
    // Erasing stores a blank image of 1 by 1 over the logo, with the same command that saves one,
    // and so under the same key code rule.
    return MontarComandoGravarLogoLegado(Bytes(1, '\0'), 1, 1, 1);
}

Bytes TZURoEscBematech::ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight)
{
    return MontarComandoImagemColunas(RasterStr, AWidth, AHeight,
                                      ComandoEspacoEntreLinhas(fpPosPrinter->EspacoEntreLinhas()));
}

void TZURoEscBematech::LerStatus(TZURoPosPrinterStatus& AStatus)
{
    try {
        // Five bytes are requested, but the first two hold every flag used here, so a shorter
        // reply of two or more is still read. LerInfo repeats the request for the third byte.
        const Bytes r = fpPosPrinter->TxRx(B({GS, 0xF8, '1'}), 5, 0, false);
        if (r.size() < 2)
            throw EPosPrinterException("Leitura Status, retorno inválido");
        const int b1 = static_cast<unsigned char>(r[0]);
        const int b2 = static_cast<unsigned char>(r[1]);
        // Bits 4 and 7 of the second byte report a condition when clear, the others when set.
        // Replies 0x00 and 0x90 therefore add nothing, while 0x00 and 0x00 add stGavetaAberta and
        // stTampaAberta.
        if (Bit(b1, 2) || Bit(b1, 4))
            AStatus.Incluir(S::stImprimindo);
        if (Bit(b1, 3))
            AStatus.Incluir(S::stOffLine);
        if (Bit(b2, 1))
            AStatus.Incluir(S::stPoucoPapel);
        if (Bit(b2, 2) || Bit(b2, 5))
            AStatus.Incluir(S::stSemPapel);
        if (!Bit(b2, 4))
            AStatus.Incluir(S::stGavetaAberta);
        if (Bit(b2, 6))
            AStatus.Incluir(S::stErro);
        if (!Bit(b2, 7))
            AStatus.Incluir(S::stTampaAberta);
    } catch (...) {
        // No exception reaches the caller. A failed read shows only as this flag, so the absence
        // of other flags means something only when this one is absent too.
        AStatus.Incluir(S::stErroLeitura);
    }
}

std::string TZURoEscBematech::LerInfo()
{
    FInfo.clear();
    TZURoPosPrinter& p = *fpPosPrinter;
    AdicionarInfo("Modelo", p.TxRx(B({GS, 0xF9, 39, 0}), 10, 0, false));
    AdicionarInfo("Serial", p.TxRx(B({GS, 0xF9, 39, 1}), 0, 0, false));
    AdicionarInfo("Firmware", p.TxRx(B({GS, 0xF9, 39, 3}), 3, 0, false));
    const Bytes r = p.TxRx(B({GS, 0xF8, '1'}), 5, 0, false);
    // The cutter bit is in the third byte and counts when clear. A shorter reply leaves the entry
    // out instead of reporting a value.
    if (r.size() > 2)
        AdicionarInfo("Guilhotina", !Bit(static_cast<unsigned char>(r[2]), 2));
    return InfoTexto();
}

// --- Elgin ----------------------------------------------------------------------

TZURoEscElgin::TZURoEscElgin(TZURoPosPrinter* owner) : TZURoEscBematech(owner)
{
    // The command table, start-up sequence, code pages, logo handling and LerInfo come from
    // TZURoEscBematech, so a change there reaches this dialect as well.
    fpModeloStr = "EscElgin";
}

Bytes TZURoEscElgin::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // No length is sent: the data runs up to the closing 0 byte, so ACodigo must not contain one.
    // Bytes(1, '\0') is needed because appending the literal "\0" would add nothing.
    return B({GS, 'o', 0, q.LarguraModulo(), 0, q.Tipo()}) + B({GS, 'k', 11, LetraNivelQR(q.ErrorLevel())}) +
           "A," + ACodigo + Bytes(1, '\0');
}

Bytes TZURoEscElgin::ComandoGaveta(int)
{
    const TZURoConfigGaveta& g = fpPosPrinter->ConfigGaveta();
    return B({ESC, 'v', 'n', std::max(g.TempoON, g.TempoOFF)});
}

void TZURoEscElgin::LerStatus(TZURoPosPrinterStatus& AStatus)
{
    try {
        const int b = PedirByte(*fpPosPrinter, B({ENQ}));
        // Bits 0 and 3 report a condition when clear, the others when set: 0x09 adds nothing,
        // while 0x00 adds stOffLine and stTampaAberta.
        if (!Bit(b, 0))
            AStatus.Incluir(S::stOffLine);
        if (Bit(b, 1))
            AStatus.Incluir(S::stSemPapel);
        if (Bit(b, 2))
            AStatus.Incluir(S::stGavetaAberta);
        if (!Bit(b, 3))
            AStatus.Incluir(S::stTampaAberta);
        if (Bit(b, 4))
            AStatus.Incluir(S::stPoucoPapel);
    } catch (...) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

// --- Daruma ---------------------------------------------------------------------

TZURoEscDaruma::TZURoEscDaruma(TZURoPosPrinter* owner) : TZURoPosPrinterClass(owner)
{
    fpModeloStr = "EscDaruma";
    // Starting ratio, the one Configurar also gives models below 20001; it holds until Configurar
    // has identified the printer.
    FRazaoColunaFonte.Condensada = 0.8421;
    FCmd.Zera = B({ESC, '@'});
    FCmd.EspacoEntreLinhasPadrao = B({ESC, '2'});
    FCmd.EspacoEntreLinhas = B({ESC, '3'});
    FCmd.FonteNormal = B({ESC, '!', 0, DC2});
    FCmd.FonteA = B({DC4});
    FCmd.FonteB = B({ESC, SI});
    FCmd.LigaNegrito = B({ESC, 'E'});
    FCmd.DesligaNegrito = B({ESC, 'F'});
    FCmd.LigaExpandido = B({ESC, 'W', 1});
    FCmd.DesligaExpandido = B({ESC, 'W', 0});
    FCmd.LigaAlturaDupla = B({ESC, 'w', 1});
    FCmd.DesligaAlturaDupla = B({ESC, 'w', 0});
    FCmd.LigaSublinhado = B({ESC, '-', 1});
    FCmd.DesligaSublinhado = B({ESC, '-', 0});
    FCmd.LigaItalico = B({ESC, '4', 1});
    FCmd.DesligaItalico = B({ESC, '4', 0});
    FCmd.LigaCondensado = B({ESC, SI});
    FCmd.DesligaCondensado = B({DC2});
    FCmd.AlinhadoEsquerda = B({ESC, 'j', 0});
    FCmd.AlinhadoCentro = B({ESC, 'j', 1});
    FCmd.AlinhadoDireita = B({ESC, 'j', 2});
    // One cut command serves both kinds, so a partial cut sends the same bytes as a total one.
    FCmd.CorteTotal = B({ESC, 'm'});
    FCmd.CorteParcial = B({ESC, 'm'});
    FCmd.Beep = B({0x07});
    FTagsNaoSuportadas = {"<code128c>", "<mp>"};
}

Bytes TZURoEscDaruma::ComandoConfiguracao(char modo)
{
    // The two command bytes are followed by exactly 40 characters, with modo as the 31st and 'X'
    // in all other places. Both fillers must keep their lengths, or modo would move to another
    // position.
    return B({ESC, 0xC6}) + Bytes(30, 'X') + Bytes(1, modo) + Bytes(9, 'X');
}

void TZURoEscDaruma::Configurar()
{
    // Cleared first, so that an early return or an exception below leaves ComandoInicializa
    // sending the configuration itself.
    FConfigurado = false;
    TZURoDevice& dev = fpPosPrinter->Device();
    // The steps below need replies, so only serial, TCP and hook devices go on; on others the
    // column count and the ratio stay as they are.
    if (!dev.IsSerialPort() && !dev.IsTCPPort() && dev.DeviceType() != TZURoDeviceType::dtHook)
        return;
    // Must come before the ValorInfo calls, since it refills the FInfo list they search.
    LerInfo();
    int colunas = 0;
    if (ParaInteiro(ValorInfo(FInfo, "Colunas"), colunas))
        fpPosPrinter->SetColunasFonteNormal(colunas);
    int modelo = 0;
    // A model text that is not a plain number counts as 0 and takes the branch below 20001, whose
    // mode '1' is also the one ComandoInicializa uses when nothing was configured.
    if (!ParaInteiro(ValorInfo(FInfo, "Modelo"), modelo))
        modelo = 0;
    char modo;
    if (modelo < 20001) {
        FRazaoColunaFonte.Condensada = 0.8421;
        modo = '1';
    } else {
        FRazaoColunaFonte.Condensada = 0.75;
        modo = '0';
    }
    dev.EnviaString(ComandoConfiguracao(modo));
    // Set only once the configuration has been sent, because from here on ComandoInicializa leaves
    // it out.
    FConfigurado = true;
}

Bytes TZURoEscDaruma::ComandoInicializa()
{
    const Bytes base = TZURoPosPrinterClass::ComandoInicializa();
    // Without a successful Configurar, mode '1' goes ahead of the base sequence on each
    // initialization.
    return FConfigurado ? base : ComandoConfiguracao('1') + base;
}

Bytes TZURoEscDaruma::ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo)
{
    // The four code128 tags share type 5. A tag outside the chain gives the data back as it came,
    // with no command around it.
    int tipo = 0;
    if (ATag == "<ean13>")
        tipo = 1;
    else if (ATag == "<ean8>")
        tipo = 2;
    else if (ATag == "<std>")
        tipo = 3;
    else if (ATag == "<inter>")
        tipo = 4;
    else if (ATag == "<code128>" || ATag == "<code128a>" || ATag == "<code128b>" || ATag == "<code128c>")
        tipo = 5;
    else if (ATag == "<code39>")
        tipo = 6;
    else if (ATag == "<code93>")
        tipo = 7;
    else if (ATag == "<upca>")
        tipo = 8;
    else if (ATag == "<codabar>")
        tipo = 9;
    else if (ATag == "<msi>")
        tipo = 10;
    else if (ATag == "<code11>")
        tipo = 11;
    else
        return ACodigo;
    const TZURoECFConfigBarras& c = fpPosPrinter->ConfigBarras();
    // A setting of 0 selects the default, and others are held within limits: widths 1 and 9 become
    // 2 and 5, heights 0 and 300 become 50 and 200.
    const int largura = c.LarguraLinha == 0 ? 2 : std::clamp(c.LarguraLinha, 2, 5);
    const int altura = c.Altura == 0 ? 50 : std::clamp(c.Altura, 50, 200);
    // The code carries no length and ends at the final 0 byte, so the data itself must not hold
    // one.
    return B({ESC, 'b', tipo, largura, altura, c.MostrarCodigo ? 1 : 0}) + ACodigo + Bytes(1, '\0');
}

Bytes TZURoEscDaruma::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // A width of 0 selects 5; others are held between 3 and 7, so 1 becomes 3 and 10 becomes 7.
    // Levels outside 1 to 3 leave nivel as a 0 byte.
    int tamanho = q.LarguraModulo() == 0 ? 5 : std::clamp(q.LarguraModulo(), 3, 7);
    char nivel = 0;
    switch (q.ErrorLevel()) {
    case 1:
        nivel = 'M';
        break;
    case 2:
        nivel = 'Q';
        break;
    case 3:
        nivel = 'H';
        break;
    default:
        break;
    }
    // Long data needs a module of at least 4 dots and a real level to be
    // readable; only this code gets them, the configuration stays as it is.
    if (ACodigo.size() > 256) {
        // For 300 bytes with width 3 and level 0, this gives width 4 and level 'M'; a width of 6
        // or a level 'H' would stay.
        tamanho = std::max(tamanho, 4);
        if (nivel == 0)
            nivel = 'M';
    }
    // The length counts the width and level bytes along with the data: 300 bytes give 302, sent
    // low byte first as 2E 01.
    return B({ESC, 0x81}) + IntToLEBytes(static_cast<int>(ACodigo.size()) + 2, 2) + B({tamanho}) +
           Bytes(1, nivel) + ACodigo;
}

Bytes TZURoEscDaruma::ComandoLogo()
{
    return B({0x16, 0x08, 0x16, 0x09});
}

// The command has no place for a drawer number or pulse times, so both the argument and the
// configured times are ignored.
Bytes TZURoEscDaruma::ComandoGaveta(int)
{
    return B({ESC, 'p'});
}

void TZURoEscDaruma::LerStatus(TZURoPosPrinterStatus& AStatus)
{
    try {
        int b = PedirByte(*fpPosPrinter, B({ENQ}));
        // In this first reply only bit 4 counts when clear, so 0x10 adds nothing and 0x00 adds
        // stOffLine.
        if (Bit(b, 0))
            AStatus.Incluir(S::stImprimindo);
        if (Bit(b, 3))
            AStatus.Incluir(S::stErro);
        if (!Bit(b, 4))
            AStatus.Incluir(S::stOffLine);
        if (Bit(b, 5))
            AStatus.Incluir(S::stSemPapel);
        if (Bit(b, 7))
            AStatus.Incluir(S::stTampaAberta);
        // The second reply has its own layout: here it is bit 4, the cover, that counts when
        // clear. Offline, paper end, cover and error appear in both replies, and either one is
        // enough to set the flag. If this request fails, the flags of the first reply remain
        // beside stErroLeitura.
        b = PedirByte(*fpPosPrinter, B({GS, ENQ}));
        if (Bit(b, 0))
            AStatus.Incluir(S::stPoucoPapel);
        if (Bit(b, 1))
            AStatus.Incluir(S::stSemPapel);
        if (Bit(b, 3))
            AStatus.Incluir(S::stOffLine);
        if (!Bit(b, 4))
            AStatus.Incluir(S::stTampaAberta);
        if (Bit(b, 6))
            AStatus.Incluir(S::stErro);
        if (Bit(b, 7))
            AStatus.Incluir(S::stGavetaAberta);
    } catch (...) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

std::string TZURoEscDaruma::LerInfo()
{
    FInfo.clear();
    TZURoPosPrinter& p = *fpPosPrinter;
    AdicionarInfo("Fabricante", "Daruma");
    AdicionarInfo("Firmware", p.TxRx(B({ESC, 0xC7}), 13, 0, true));
    AdicionarInfo("Modelo", p.TxRx(B({ESC, 0xC3}), 13, 0, true));
    const Bytes r = p.TxRx(B({ESC, 0xE5}), 13, 0, true);
    // Values are taken by position, so each one is guarded by the length it needs and is left out
    // when the reply is shorter.
    if (r.size() >= 9)
        AdicionarInfo("Guilhotina", r.substr(8, 1));
    if (r.size() >= 12) {
        const char c = r[11];
        // Gives the column count as a number in text, which Configurar parses and passes to
        // SetColunasFonteNormal: '2' means 34, '1' means 52, and anything else counts as 48.
        AdicionarInfo("Colunas", c == '2' ? "34" : c == '1' ? "52" : "48");
    }
    if (r.size() >= 40)
        AdicionarInfo("CodPage", r.substr(39, 1));
    return InfoTexto();
}

// --- Diebold --------------------------------------------------------------------

TZURoEscDiebold::TZURoEscDiebold(TZURoPosPrinter* owner) : TZURoEscPosEpson(owner)
{
    fpModeloStr = "EscDiebold";
    // ESC ! sets the whole print mode at once, so ending expanded print also drops other styles
    // chosen through that command.
    FCmd.DesligaExpandido = B({ESC, '!', 0});
    FCmd.LigaItalico = B({ESC, '4'});
    FCmd.DesligaItalico = B({ESC, '5'});
    // This assignment replaces the inherited list; tags the base class had put there must be named
    // again to stay in it.
    FTagsNaoSuportadas = {"<msi>", "<code128c>"};
}

Bytes TZURoEscDiebold::ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo)
{
    const TZURoECFConfigBarras& c = fpPosPrinter->ConfigBarras();
    return MontarComandoCodBarrasSimples(ATag, ACodigo, c.MostrarCodigo, c.LarguraLinha, c.Altura);
}

Bytes TZURoEscDiebold::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // The alignment travels inside the QR command itself: left sends '0', and both centre and
    // right send '1'.
    const bool esquerda = fpPosPrinter->Alinhamento() == TZURoPosTipoAlinhamento::alEsquerda;
    // Each block starts with the length of what follows it, so "3, 0" announces three bytes. The
    // data block adds 3 for "1P0": 10 bytes of data announce 13. Settings come first, then the
    // data, and the 'Q' block that prints them must stay last.
    return B({ESC, '(', 'k', 3, 0, '1', 'B', esquerda ? '0' : '1'}) +
           B({ESC, '(', 'k', 3, 0, '1', 'C', q.LarguraModulo()}) +
           B({ESC, '(', 'k', 3, 0, '1', 'E', '0' + q.ErrorLevel()}) + B({ESC, '(', 'k'}) +
           IntToLEBytes(static_cast<int>(ACodigo.size()) + 3, 2) + "1P0" + ACodigo +
           B({ESC, '(', 'k', 3, 0, '1', 'Q', '0'});
}

Bytes TZURoEscDiebold::ComandoLogo()
{
    // Both key codes must be digits, otherwise 0 is used. The number is capped at 9: '0' and '7'
    // give 7, '2' and '5' give 9.
    int n = 0;
    if (!KeyCodesComoNumero(fpPosPrinter->ConfigLogo(), n))
        n = 0;
    return B({GS, '0', '9', std::min(n, 9)});
}

std::string TZURoEscDiebold::LerInfo()
{
    FInfo.clear();
    // The text is fixed and no request is sent, so this gives a result even when the printer does
    // not answer.
    AdicionarInfo("Fabricante", "Diebold");
    return InfoTexto();
}

// --- CustomPos ------------------------------------------------------------------

TZURoEscCustomPos::TZURoEscCustomPos(TZURoPosPrinter* owner) : TZURoEscPosEpson(owner)
{
    fpModeloStr = "EscCustomPos";
    FCmd.CorteTotal = B({ESC, 'i'});
    FCmd.CorteParcial = B({ESC, 'm'});
    // Empties commands inherited from TZURoEscPosEpson that this dialect should not send. Beep and
    // page mode are also named in the tag list below, while italics and condensed print are only
    // emptied here.
    FCmd.Beep.clear();
    FCmd.ImprimePagina.clear();
    FCmd.LigaModoPagina.clear();
    FCmd.DesligaModoPagina.clear();
    FCmd.LigaItalico.clear();
    FCmd.DesligaItalico.clear();
    FCmd.LigaCondensado.clear();
    FCmd.DesligaCondensado.clear();
    FTagsNaoSuportadas = {"<msi>", "</beep>"};
    FTagsNaoSuportadas.insert(FTagsNaoSuportadas.end(), kTagsModoPagina.begin(), kTagsModoPagina.end());
}

Bytes TZURoEscCustomPos::ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar)
{
    // These six styles are sent as one print mode, built from what FonteAlterada returns for the
    // change; the remaining font types keep the base class commands.
    if (TipoFonte != F::ftCondensado && TipoFonte != F::ftExpandido && TipoFonte != F::ftNegrito &&
        TipoFonte != F::ftSublinhado && TipoFonte != F::ftItalico && TipoFonte != F::ftAlturaDupla)
        return TZURoEscPosEpson::ComandoFonte(TipoFonte, Ligar);
    return ComandoModoImpressao(FonteAlterada(TipoFonte, Ligar), true, false);
}

Bytes TZURoEscCustomPos::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // A Tipo of 2 sends 0 and any other sends 1, and the module width is at least 2. The data
    // length adds 3 for "1P1", so 300 bytes announce 303, sent as 2F 01. The printing block 'Q'
    // has to follow the data.
    return B({GS, '(', 'k', 3, 0, '1', 'A', q.Tipo() == 2 ? 0 : 1}) +
           B({GS, '(', 'k', 3, 0, '1', 'B', std::max(2, q.LarguraModulo())}) +
           B({GS, '(', 'k', 3, 0, '1', 'E', q.ErrorLevel()}) + B({GS, '(', 'k'}) +
           IntToLEBytes(static_cast<int>(ACodigo.size()) + 3, 2) + "1P1" + ACodigo +
           B({GS, '(', 'k', 3, 0, '1', 'Q', '1'});
}

void TZURoEscCustomPos::VerificarKeyCodes()
{
    ExigirLogoLegado(fpPosPrinter->ConfigLogo(), "Custom");
}

Bytes TZURoEscCustomPos::ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight)
{
    return MontarComandoImagemColunas(RasterStr, AWidth, AHeight,
                                      ComandoEspacoEntreLinhas(fpPosPrinter->EspacoEntreLinhas()));
}

Bytes TZURoEscCustomPos::ComandoGravarLogoRasterStr(const Bytes&, int, int)
{
    // Throwing here, and in ComandoApagarLogo, keeps the base class command from being used, so
    // the caller learns at once that the logo was not changed.
    throw EPosPrinterException("Comando GravarLogoRasterStr ainda não suportado na CustomPos");
}

Bytes TZURoEscCustomPos::ComandoApagarLogo()
{
    throw EPosPrinterException("Comando ApagarLogo ainda não suportado na CustomPos");
}

std::string TZURoEscCustomPos::LerInfo()
{
    FInfo.clear();
    TZURoPosPrinter& p = *fpPosPrinter;
    AdicionarInfo("Fabricante", "CUSTOM");
    AdicionarInfo("Firmware", p.TxRx(B({GS, 'I', 3}), 4, 0, false));
    const Bytes id = p.TxRx(B({GS, 'I', 1}), 1, 0, false);
    std::string modelo;
    if (!id.empty()) {
        const int b = static_cast<unsigned char>(id[0]);
        // The one-byte answer decides which second request tells the models apart: 142 and 255
        // lead to a two-byte identity, '_' and 'e' to a single byte. An unknown or short identity
        // leaves modelo empty.
        if (b == 142 || b == 255) {
            const Bytes r = p.TxRx(B({GS, 'I', 255}), 2, 0, false);
            if (r == B({0x02, 0x0A}))
                modelo = "K3";
            else if (r == B({0x02, 0x29}))
                modelo = "Q3X";
            else if (r == B({0x02, 0x4F}))
                modelo = "Q3X ETH";
        } else if (b == '_' || b == 'e') {
            const Bytes r = p.TxRx(B({GS, 'I', 5}), 1, 0, false);
            // -1 lies outside the range of a byte, so an empty reply matches neither model.
            const int v = r.empty() ? -1 : static_cast<unsigned char>(r[0]);
            if (v == 188)
                modelo = "KUBE II";
            else if (v == 166)
                modelo = "KUBE II ETH";
        }
    }
    // An unrecognized printer still shows its raw identity byte in readable form instead of a
    // blank model.
    AdicionarInfo("Modelo", modelo.empty() ? DescribeControlChars(id) : modelo);
    const Bytes g = p.TxRx(B({GS, 'I', 2}), 1, 0, false);
    // The cutter is bit 1 of the reply; no reply counts as no cutter, and the test for empty must
    // come first because g[0] is read after it.
    AdicionarInfo("Guilhotina", !g.empty() && Bit(static_cast<unsigned char>(g[0]), 1));
    return InfoTexto();
}

// --- Star -----------------------------------------------------------------------

TZURoEscPosStar::TZURoEscPosStar(TZURoPosPrinter* owner) : TZURoEscPosEpson(owner)
{
    fpModeloStr = "EscPosStar";
    FCmd.Beep = B({0x1B, 0x1D, 0x07, 0x01, 0x02, 0x05});
}

Bytes TZURoEscPosStar::ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo)
{
    // FS '.' cancels Kanji mode in ESC/POS, so that bytes above 0x7F are read one at a time from
    // the chosen table. It is sent even when the base class gives no command for the page.
    return B({FS, '.'}) + TZURoEscPosEpson::ComandoPaginaCodigo(APagCodigo);
}

Bytes TZURoEscPosStar::ComandoGaveta(int)
{
    const TZURoConfigGaveta& g = fpPosPrinter->ConfigGaveta();
    // The time is divided in whole numbers: a TempoOFF of 200 sends 6, and anything below 31 sends
    // 0. TempoON and the drawer number are not used.
    return B({DLE, DC4, 1, g.SinalInvertido ? 1 : 0, g.TempoOFF / 31});
}

Bytes TZURoEscPosStar::ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight)
{
    return MontarComandoImagemColunas(RasterStr, AWidth, AHeight,
                                      ComandoEspacoEntreLinhas(fpPosPrinter->EspacoEntreLinhas()), false);
}

void TZURoEscPosStar::LerStatus(TZURoPosPrinterStatus& AStatus)
{
    try {
        // Stands inside the try so that a port that cannot be opened also ends as stErroLeitura. A
        // port opened here is not closed again afterwards.
        if (!fpPosPrinter->Ativo())
            fpPosPrinter->Ativar();
        int b = PedirByte(*fpPosPrinter, B({GS, 'r', 1}));
        // Either bit of a mask is enough: 0x01 reports low paper, 0x04 reports no paper, and 0x0F
        // reports both.
        if (b & 0x03)
            AStatus.Incluir(S::stPoucoPapel);
        if (b & 0x0C)
            AStatus.Incluir(S::stSemPapel);
        b = PedirByte(*fpPosPrinter, B({GS, 'r', 2}));
        if (Bit(b, 0))
            AStatus.Incluir(S::stGavetaAberta);
    } catch (...) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

std::string TZURoEscPosStar::LerInfo()
{
    FInfo.clear();
    // An empty text tells the caller that the printer did not answer, and the request below is not
    // made.
    if (!LerInfoGSI(*this, *fpPosPrinter))
        return {};
    const Bytes tipo = fpPosPrinter->TxRx(B({GS, 'I', '2'}), 1, 0, false);
    // A missing reply counts as 0, so the fields that follow are reported as false instead of
    // being left out.
    const int v = tipo.empty() ? 0 : static_cast<unsigned char>(tipo[0]);
    AdicionarInfo("Guilhotina", Bit(v, 1));
    AdicionarInfo("Cheque", Bit(v, 3));
    AdicionarInfo(" MICR", Bit(v, 3));
    return InfoTexto();
}

// --- ZJiang ---------------------------------------------------------------------

TZURoEscZJiang::TZURoEscZJiang(TZURoPosPrinter* owner) : TZURoEscPosEpson(owner)
{
    fpModeloStr = "EscZJiang";
    FCmd.CorteTotal = B({GS, 'V', 1});
    FCmd.Beep = B({ESC, 'B', 1, 3});
    FCmd.LigaModoPagina.clear();
    FCmd.DesligaModoPagina.clear();
    FCmd.ImprimePagina.clear();
    // Appends to the inherited list, so the tags refused by the base class stay refused.
    FTagsNaoSuportadas.insert(FTagsNaoSuportadas.end(), kTagsModoPagina.begin(), kTagsModoPagina.end());
}

void TZURoEscZJiang::VerificarKeyCodes()
{
    ExigirLogoLegado(fpPosPrinter->ConfigLogo(), "EscZJiang");
}

Bytes TZURoEscZJiang::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // Widths above 8 are sent as 8, and the level goes as a letter. The length is that of the data
    // alone, in two bytes, low byte first: 300 gives 2C 01.
    return B({ESC, 'Z', 0, LetraNivelQR(q.ErrorLevel()), std::min(8, q.LarguraModulo())}) +
           IntToLEBytes(static_cast<int>(ACodigo.size()), 2) + ACodigo;
}

// --- GPrinter -------------------------------------------------------------------

TZURoEscGPrinter::TZURoEscGPrinter(TZURoPosPrinter* owner) : TZURoEscPosEpson(owner)
{
    fpModeloStr = "EscGPrinter";
    // Apart from the model name, only the beep differs; everything else follows TZURoEscPosEpson.
    FCmd.Beep = B({ESC, 'B', 1, 3});
}

// --- Datecs ---------------------------------------------------------------------

TZURoEscDatecs::TZURoEscDatecs(TZURoPosPrinter* owner) : TZURoEscPosEpson(owner)
{
    fpModeloStr = "EscDatecs";
    FCmd.Beep = B({0x07});
}

void TZURoEscDatecs::VerificarKeyCodes()
{
    ExigirLogoLegado(fpPosPrinter->ConfigLogo(), "EscDatecs");
}

Bytes TZURoEscDatecs::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // The width is capped at 14, and the level is sent one higher than configured, so 0 becomes 1
    // and 3 becomes 4. The length counts the data alone.
    return B({GS, 'S', 0, GS, 'Q', 6, std::min(14, q.LarguraModulo()), q.ErrorLevel() + 1}) +
           IntToLEBytes(static_cast<int>(ACodigo.size()), 2) + ACodigo;
}

std::string TZURoEscDatecs::LerInfo()
{
    FInfo.clear();
    TZURoPosPrinter& p = *fpPosPrinter;
    AdicionarInfo("Fabricante", "Datecs");
    const Bytes r = p.TxRx(B({ESC, 'Z'}), 0, 0, false);
    // The reply has fixed columns: the first 22 characters are the model and the next three the
    // firmware. The size test below keeps substr from starting beyond the end of a short reply.
    if (!r.empty())
        AdicionarInfo("Modelo", TrimText(r.substr(0, 22)));
    if (r.size() > 22)
        AdicionarInfo("Firmware", TrimText(r.substr(22, 3)));
    Bytes serial;
    // The serial number is optional: a failed request leaves it empty and the information gathered
    // so far is kept. A failure of the ESC 'Z' request above goes to the caller instead.
    try {
        serial = p.TxRx(B({ESC, 'N'}), 0, 0, false);
    } catch (...) {
    }
    AdicionarInfo("Serial", TrimText(serial));
    AdicionarInfo("Guilhotina", "0");
    return InfoTexto();
}

// --- Sunmi ----------------------------------------------------------------------

TZURoEscSunmi::TZURoEscSunmi(TZURoPosPrinter* owner) : TZURoEscPosEpson(owner)
{
    fpModeloStr = "EscSunmi";
    FCmd.FonteA = B({ESC, 'M', 0});
    // A reset is followed at once by the FonteA command, so the printer starts in font A whatever
    // its own default is.
    FCmd.Zera = B({ESC, '@', ESC, 'M', 0});
    FCmd.Beep = B({0x1B, 0x1D, 0x07, 0x31, 0x02, 0x05});
    FCmd.LigaCondensado.clear();
    FCmd.DesligaCondensado.clear();
    // Adds the logo tags to the inherited list instead of replacing it.
    FTagsNaoSuportadas.insert(FTagsNaoSuportadas.end(),
                              {"</logo>", "<logo_kc1>", "<logo_kc2>", "<logo_fatorx>", "<logo_fatory>"});
}

Bytes TZURoEscSunmi::ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar)
{
    // Only these two types keep the base class commands; every other change is sent as a print
    // mode built from what FonteAlterada returns.
    if (TipoFonte == F::ftNormal || TipoFonte == F::ftInvertido)
        return TZURoEscPosEpson::ComandoFonte(TipoFonte, Ligar);
    return ComandoModoImpressao(FonteAlterada(TipoFonte, Ligar), true, true);
}

Bytes TZURoEscSunmi::ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo)
{
    // As in TZURoEscPosStar, Kanji mode is cancelled before the table is chosen, because the order
    // decides how the text that follows is read.
    return B({FS, '.'}) + TZURoEscPosEpson::ComandoPaginaCodigo(APagCodigo);
}

Bytes TZURoEscSunmi::ComandoQrCode(const Bytes& ACodigo)
{
    const TZURoConfigQRCode& q = fpPosPrinter->ConfigQRCode();
    // The first block announces four bytes because it carries two parameters; the setting blocks
    // after it carry one and announce three. The data length includes "1P0", so 10 bytes announce
    // 13, and the 'Q' block prints what was stored before it.
    return B({GS, '(', 'k', 4, 0, '1', 'A', 0, 0}) + B({GS, '(', 'k', 3, 0, '1', 'C', q.LarguraModulo()}) +
           B({GS, '(', 'k', 3, 0, '1', 'E', '0' + q.ErrorLevel()}) + B({GS, '(', 'k'}) +
           IntToLEBytes(static_cast<int>(ACodigo.size()) + 3, 2) + "1P0" + ACodigo +
           B({GS, '(', 'k', 3, 0, '1', 'Q', '0'});
}

Bytes TZURoEscSunmi::ComandoImprimirImagemRasterStr(const Bytes& RasterStr, int AWidth, int AHeight)
{
    return MontarComandoImagemColunas(RasterStr, AWidth, AHeight,
                                      ComandoEspacoEntreLinhas(fpPosPrinter->EspacoEntreLinhas()), false);
}

std::string TZURoEscSunmi::LerInfo()
{
    FInfo.clear();
    // Has to run before the ValorInfo calls, which search the entries it adds; with no answer the
    // result is an empty text.
    if (!LerInfoGSI(*this, *fpPosPrinter))
        return {};
    // The cutter is not asked for but worked out from the maker and model texts. Both must match,
    // and lower case makes "NT" and "nt" count alike.
    const bool guilhotina = Minusculas(ValorInfo(FInfo, "Fabricante")).find("sunmi") != std::string::npos &&
                            Minusculas(ValorInfo(FInfo, "Modelo")).find("nt") != std::string::npos;
    AdicionarInfo("Guilhotina", guilhotina);
    return InfoTexto();
}
