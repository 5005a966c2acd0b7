/*
 * Checks the printer class TZURoPosPrinter, the pos-print and escpos-emu programs and the decoder
 * against each other. Tests that need a live printer start an Emulador, point the printer class or
 * pos-print at its port, and compare the status, the transcript or the PNG files that come back.
 * The others catch the printer's bytes in a file or a callback, or write commands by hand, and
 * decode or inspect them without an emulator. The emulator runs as a process of its own, so its
 * transcript is polled for rather than read once.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <sys/wait.h>

#include "DeviceTestHelpers.h"
#include "EscPosEmulador.h"
#include "EscPosDecoder.h"
#include "ZURoImage.h"
#include "ZURoPosPrinter.h"

using devtest::AgoraMs;

namespace
{

// Returns whatever is there when the time runs out, so the caller's comparison shows what differs.
// The wait ends as soon as ultima is the last line; a text that also occurs earlier in the
// transcript could end it too soon.
std::vector<std::string> Transcricao(const std::string& pasta, const std::string& ultima,
                                     int esperaMs = 30000)
{
    const long long fim = AgoraMs() + esperaMs;
    std::vector<std::string> linhas;
    do {
        // The whole file is read afresh, so a line caught half-written is replaced by its full
        // text on the next turn. A file that does not exist yet gives no lines.
        linhas.clear();
        std::istringstream in(devtest::ReadFile(pasta + "/transcricao.txt"));
        std::string l;
        while (std::getline(in, l))
            linhas.push_back(l);
        if (!linhas.empty() && linhas.back() == ultima)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (AgoraMs() < fim);
    return linhas;
}

// Leaves the printer inactive; the caller activates it where the test needs that. The empty Pausa
// takes the printer's own pauses out of the run time.
TZURoPosPrinter* NovaImpressora(TZURoPosPrinter& p, const std::string& porta)
{
    p.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    p.SetPorta(porta);
    p.Pausa = [](int) {};
    return &p;
}

} // namespace

TEST(EscPosEmuTest, ReceiptReadsBackThroughTheEmulator)
{
    devtest::TempDir dir;
    // A 40 x 20 logo: a frame with a diagonal, as a monochrome BMP.
    TZURoBitmap logo;
    logo.SetSize(40, 20, true);
    // Index 0 is a dot and 1 is blank. In row 5 the dots are at x = 0, 10 and 39. The diagonal
    // makes a mirrored or upside-down picture differ from the source, which the frame alone would
    // not.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            logo.Indices[static_cast<size_t>(y * 40 + x)] =
                (x == 0 || y == 0 || x == 39 || y == 19 || x == 2 * y) ? 0 : 1;
    {
        std::ofstream(dir.File("logo.bmp"), std::ios::binary) << logo.SaveToBytes();
    }
    // Declared after dir, so it is destroyed before its output folder is.
    Emulador emu({}, dir.Path());
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    p.Ativar();
    p.GravarLogoArquivo(dir.File("logo.bmp"), 48, 49);
    const std::string url = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=4318|2|1|1|ABC";
    p.Imprimir(
        "</zera></logo><ce><n>MERCADO SÃO JOÃO</n></ce>\n</linha_simples>\n<ean13>7891234567895</ean13>\n"
        "<qrcode>" +
        url + "</qrcode>\nTotal R$ 10,00\n</corte_total>");
    p.Desativar();

    const auto linhas = Transcricao(dir.Path(), "[CORTE TOTAL]");
    // The logo is stored before Imprimir runs, so its line precedes the initialisation. The
    // barcode tag has 13 digits and the transcript 12: the last one, 5, is the check digit and
    // follows from the others (36 + 3 x 33 = 135, and 5 more make 140).
    const std::vector<std::string> esperado{"[LOGO GRAVADO 48,49 40x20: logo-48-49.png]",
                                            "[INICIALIZA]",
                                            "[LOGO 48,49: logo-48-49.png]",
                                            std::string(13, ' ') + "{N}MERCADO SÃO JOÃO{/N}",
                                            std::string(48, '-'),
                                            "[CODBARRAS EAN13 largura=2 altura=50 texto=0: 789123456789]",
                                            "",
                                            "[QRCODE modelo=2 modulo=4 nivel=0: " + url + "]",
                                            "",
                                            "Total R$ 10,00",
                                            "[CORTE TOTAL]"};
    EXPECT_EQ(linhas, esperado);

    // The stored logo equals the source pixel for pixel.
    const auto png = LerPNGComoAscII(dir.File("logo-48-49.png"));
    // Fatal, because the loop below indexes 20 rows.
    ASSERT_EQ(png.size(), 20u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(png[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1',
                      logo.Indices[static_cast<size_t>(y * 40 + x)] == 0)
                << x << "," << y;
}

// A value for the emulator's --estado option and the complete status set the printer must report
// for it.
struct CasoEstado {
    const char* estado;
    TZURoPosPrinterStatus esperado;
};

class EstadoEmuladorTest : public ::testing::TestWithParam<CasoEstado>
{
};

TEST_P(EstadoEmuladorTest, EachStateGivesItsStatusSet)
{
    Emulador emu({"--estado", GetParam().estado});
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    // Comparing the bits checks the whole set: a flag too many fails like a missing one. The
    // printer was not activated before this call.
    EXPECT_EQ(p.LerStatusImpressora(1).Bits(), GetParam().esperado.Bits()) << GetParam().estado;
    EXPECT_FALSE(p.Ativo()); // activated for the reading only
}

using S = TZURoPosTipoStatus;
// The empty braces stand for the empty set. Missing paper and an open cover also put the printer
// off line, while low paper and an open drawer do not.
INSTANTIATE_TEST_SUITE_P(Estados, EstadoEmuladorTest,
                         ::testing::Values(CasoEstado{"pronto", {}},
                                           CasoEstado{"pouco-papel", {S::stPoucoPapel}},
                                           CasoEstado{"sem-papel", {S::stSemPapel, S::stOffLine}},
                                           CasoEstado{"tampa-aberta", {S::stTampaAberta, S::stOffLine}},
                                           CasoEstado{"offline", {S::stOffLine}},
                                           CasoEstado{"gaveta-aberta", {S::stGavetaAberta}}),
                         [](const ::testing::TestParamInfo<CasoEstado>& i) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "sem-papel" becomes "sem_papel".
                             std::string n = i.param.estado;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// pos-print --status says every state in words, "pronta" when the printer reports none.
TEST(EscPosEmuTest, PosPrintStatusNamesEveryStateAndSaysReady)
{
    const struct {
        const char* estado;
        const char* saida;
    } casos[] = {{"pronto", "pronta\n"}, {"sem-papel", "stSemPapel\nstOffLine\n"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.estado);
        Emulador emu({"--estado", caso.estado});
        const std::string comando =
            std::string(PDV_BINARY_DIR) + "/bin/pos-print --porta " + emu.Porta() + " --status";
        // Only the standard output is caught, so the expected text is what the program writes
        // there.
        FILE* saida = ::popen(comando.c_str(), "r");
        ASSERT_NE(saida, nullptr);
        std::string texto;
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, saida))
            texto.append(buf, n);
        // Waits for the program's end and gives a wait status, from which WEXITSTATUS is valid
        // only after WIFEXITED.
        const int status = ::pclose(saida);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(texto, caso.saida);
    }
}

TEST(EscPosEmuTest, PaperOutStopsThePrintBeforeAnyByte)
{
    devtest::TempDir dir;
    Emulador emu({"--estado", "sem-papel"}, dir.Path());
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    // Without this check the print would not be refused for the missing paper.
    p.SetVerificarImpressora(true);
    p.Ativar();
    try {
        p.Imprimir("<n>CUPOM</n></corte_total>");
        // Reached only if Imprimir did not raise.
        FAIL() << "imprimiu sem papel";
    } catch (const EPosPrinterException& e) {
        EXPECT_STREQ(e.what(), "Impressora Sem Papel");
    }
    p.Desativar();
    // That nothing arrives cannot be polled for, so the emulator gets 200 ms in which stray bytes
    // would show up. A missing file and an empty one both read as "".
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(devtest::ReadFile(dir.File("transcricao.txt")), "");
}

TEST(EscPosEmuTest, SilentPrinterGivesAReadErrorInAboutOneAndAHalfSeconds)
{
    Emulador emu({"--silencioso"});
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    const long long inicio = AgoraMs();
    const TZURoPosPrinterStatus st = p.LerStatusImpressora(1);
    const long long gasto = AgoraMs() - inicio;
    EXPECT_EQ(st.Bits(), TZURoPosPrinterStatus{S::stErroLeitura}.Bits());
    // The lower bound shows that the printer really waited for an answer; the upper one leaves
    // room for a loaded machine. Pausa is empty, so it adds nothing to the time.
    EXPECT_GE(gasto, 1400);
    EXPECT_LT(gasto, 3000);
}

TEST(EscPosEmuTest, StalledPrinterMakesALongPrintRaiseInTime)
{
    // The emulator does not read, so sending must block once the buffers are full. A short print
    // could fit into them and seem to succeed, hence the megabytes below.
    Emulador emu({"--parar-leitura"});
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    p.Device().SetTimeOut(1);
    p.Ativar();
    // Raw bytes, so that only the sending is timed (converting 4 MB of text
    // takes seconds of its own on a loaded machine).
    const Bytes dados(4 * 1024 * 1024, 'x');
    const long long inicio = AgoraMs();
    EXPECT_THROW(p.ImprimirCmd(dados), std::exception);
    EXPECT_LT(AgoraMs() - inicio, 4000); // a time-out of 1 s
}

TEST(EscPosEmuTest, DrawerAndInfoThroughTheEmulator)
{
    devtest::TempDir dir;
    Emulador emu({}, dir.Path());
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    // Asked before Ativar: like the status, the information can be read from an inactive printer.
    EXPECT_EQ(p.LerInfoImpressora(),
              "Fabricante=PDV\r\nFirmware=1.0.0\r\nModelo=ESCPOS-EMU\r\nSerial=EMU0001\r\n"
              "Guilhotina=1\r\nCheque=0\r\n MICR=0\r\nAutenticacao=0\r\n");
    p.Ativar();
    EXPECT_EQ(p.TemGuilhotina(), 1);
    EXPECT_EQ(p.TemCheque(), 0);
    p.AbrirGaveta(1);
    p.Desativar();
    const auto linhas = Transcricao(dir.Path(), "[GAVETA 1]");
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(linhas.back(), "[GAVETA 1]");
}

// The processor time (user and system, in clock ticks) and the voluntary context switches of a
// process: how often it woke up and what it cost.
std::pair<long long, long long> TempoEDespertares(pid_t pid)
{
    const std::string stat = devtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself hold spaces or a parenthesis, so the
    // fields are counted from the last one. Skipping ") " leads to field 3, the process state.
    std::istringstream campos(stat.substr(stat.rfind(')') + 2));
    std::string campo;
    long long ticks = 0;
    // Fields 14 and 15 are the user and the system time: 3 and 2 ticks give 5.
    for (int i = 3; i <= 15 && campos >> campo; ++i)
        if (i >= 14)
            ticks += std::stoll(campo);
    const std::string status = devtest::ReadFile("/proc/" + std::to_string(pid) + "/status");
    // The label is 24 characters long, and stoll skips the white space after it. The nonvoluntary
    // line contains the same text but comes later, so find stops at the right one.
    const std::size_t trocas = status.find("voluntary_ctxt_switches:");
    return {ticks, trocas == std::string::npos ? -1 : std::stoll(status.substr(trocas + 24))};
}

// An idle emulator (one listening, no client) sleeps until a connection or a signal comes: over a
// minute it neither wakes nor uses the processor; then it serves a connection and the stop.
TEST(EscPosEmuTest, IdlePrinterSleepsUntilAConnectionOrASignal)
{
    devtest::TempDir dir;
    Emulador emu({}, dir.Path());
    // Counted from the moment it waits for a client (its start is no idle time).
    while (devtest::ReadFile("/proc/" + std::to_string(emu.Pid()) + "/wchan").find("poll") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only differences count, as the start has already used time and switches. A loop that woke
    // every 20 ms would add some 3000 switches in the minute.
    const auto antes = TempoEDespertares(emu.Pid());
    std::this_thread::sleep_for(std::chrono::minutes(1));
    const auto depois = TempoEDespertares(emu.Pid());
    EXPECT_EQ(depois.first - antes.first, 0) << "clock ticks used while idle";
    EXPECT_EQ(depois.second - antes.second, 0) << "wake-ups while idle";
    // After the long sleep the emulator must still accept a client and answer it.
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    EXPECT_NE(p.LerInfoImpressora().find("Modelo=ESCPOS-EMU"), std::string::npos);
}

TEST(EscPosEmuTest, DecodesAFilePortOutput)
{
    devtest::TempDir dir;
    TZURoPosPrinter p;
    NovaImpressora(p, "FILE:" + dir.File("cupom.prn"));
    p.SetPaginaDeCodigo(TZURoPosPaginaCodigo::pc1252);
    p.Ativar();
    p.Imprimir(
        "</ad>Preço: 1,00\n</ae><c>fim</c>\n<bmp>1111000011110000\n0000111100001111</bmp></corte_parcial>");
    // The port is closed before the other program reads the file.
    p.Desativar();
    const std::string cmd = std::string(PDV_BINARY_DIR) + "/bin/escpos-emu --decodificar " +
                            dir.File("cupom.prn") + " --saida " + dir.Path() + " > " + dir.File("t.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The text is right-aligned in 48 columns: "Preço: 1,00" has 11 characters, which leaves 37
    // spaces. Its ç went out in code page 1252 and comes back as UTF-8.
    EXPECT_EQ(devtest::ReadFile(dir.File("t.txt")),
              std::string(37, ' ') +
                  "Preço: 1,00\n{C}fim{/C}\n[IMAGEM 16x2: imagem-1.png]\n[CORTE PARCIAL]\n");
    EXPECT_EQ(LerPNGComoAscII(dir.File("imagem-1.png")),
              (std::vector<std::string>{"1111000011110000", "0000111100001111"}));
}

// A colour picture printed by pos-print: mid-grey pixels of luminance 128 and
// 129 lie above the printer's threshold (127) and print no dot.
TEST(EscPosEmuTest, PosPrintLeavesMidGreyPixelsBlank)
{
    devtest::TempDir dir;
    TZURoBitmap cinza;
    cinza.SetSize(8, 1, false);
    // Four pixels of each grey; with equal channels the luminance is the channel value itself.
    for (int x = 0; x < 8; ++x)
        cinza.SetCor(x, 0, x < 4 ? 0x808080 : 0x818181);
    {
        std::ofstream(dir.File("cinza.bmp"), std::ios::binary) << cinza.SaveToBytes();
    }
    // The single quotes keep the shell from taking the angle brackets as redirections. Here the
    // bmp tag holds a file name, not rows of digits.
    ASSERT_EQ(std::system((std::string(PDV_BINARY_DIR) + "/bin/pos-print --porta FILE:" +
                           dir.File("cinza.prn") + " '<bmp>" + dir.File("cinza.bmp") + "</bmp>'")
                              .c_str()),
              0);
    // The raster as sent: 8 dots wide, 1 high, then its single byte.
    const std::string enviado = devtest::ReadFile(dir.File("cinza.prn"));
    // The length is given because the text contains zero bytes, where a plain C string would end.
    // The literal is split so that the digit 1 is not read as part of the \x01 before it. Width
    // and height come low byte first: 08 00 is 8, 01 00 is 1.
    const std::string cabecalho = std::string("0p0\x01\x01"
                                              "1\x08\x00\x01\x00",
                                              10);
    const size_t imagem = enviado.find(cabecalho);
    ASSERT_NE(imagem, std::string::npos);
    ASSERT_LT(imagem + cabecalho.size(), enviado.size());
    // Eight pixels fill one byte, a bit for each dot; had the four of luminance 128 printed, it
    // would be 0xF0.
    EXPECT_EQ(static_cast<unsigned char>(enviado[imagem + cabecalho.size()]), 0x00);
}

TEST(EscPosEmuTest, RealTimeCommandsAreNamedEvents)
{
    struct Caso {
        Bytes comando;
        std::string evento;
    };
    // The commands differ in length, and the decoder must find each end by itself: function 3, for
    // one, ends after its third byte. Lengths are passed because some commands contain zero bytes.
    const Caso casos[] = {
        {Bytes("\x10\x14\x01\x00\x01", 5), "[GAVETA 1 TEMPO REAL]"},
        {Bytes("\x10\x14\x01\x01\x08", 5), "[GAVETA 2 TEMPO REAL]"},
        {Bytes("\x10\x14\x02\x01\x08", 5), "[DESLIGAR]"},
        {Bytes("\x10\x14\x07\x01", 4), "[STATUS TEMPO REAL 1]"},
        {Bytes("\x10\x14\x08\x01\x03\x14\x01\x06\x02\x08", 10), "[LIMPA BUFFER]"},
        {Bytes("\x10\x14\x03", 3), "[TEMPO REAL 3]"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.evento);
        // Fed a byte at a time, as a slow port gives it: the command waits for its last byte and
        // the text after it prints as text.
        TEscPosDecoder d;
        for (char b : c.comando + "OK\n")
            d.Alimentar(Bytes(1, b));
        d.Finalizar();
        // The transcript mixes events and text, while Eventos holds the events alone.
        EXPECT_EQ(d.Transcricao(), c.evento + "\nOK\n");
        EXPECT_EQ(d.Eventos(), std::vector<std::string>{c.evento});
    }
    // A printed text that looks like an event is text, not an event.
    TEscPosDecoder d;
    // 14 bytes of text with its line feed, then the 3 bytes of a real cut: the transcript shows
    // the same line twice, but there is one event.
    d.Alimentar(Bytes("[CORTE TOTAL]\n\x1dV\x00", 17));
    d.Finalizar();
    EXPECT_EQ(d.Transcricao(), "[CORTE TOTAL]\n[CORTE TOTAL]\n");
    EXPECT_EQ(d.Eventos(), std::vector<std::string>{"[CORTE TOTAL]"});
}

TEST(EscPosEmuTest, InvertedDrawerSensorFlipsTheDrawerState)
{
    Emulador emu({"--estado", "gaveta-aberta"});
    TZURoPosPrinter p;
    NovaImpressora(p, emu.Porta());
    // With the signal inverted, the open drawer counts as closed, and no other state is set.
    p.ConfigGaveta().SinalInvertido = true;
    EXPECT_TRUE(p.LerStatusImpressora(1).Vazio());
}

TEST(EscPosEmuTest, LegacySchemeImagesGoOutAsColumnBands)
{
    devtest::TempDir dir;
    TZURoPosPrinter p;
    NovaImpressora(p, "NULL");
    // This value makes the printer send pictures as column bands instead of a raster.
    p.ConfigLogo().KeyCode2 = 0;
    Bytes enviado;
    // Set before Ativar, so that bytes sent from activation on are collected too; tratado marks
    // them as handled.
    p.OnEnviarStringDevice = [&](const Bytes& b, bool& tratado) {
        enviado += b;
        tratado = true;
    };
    p.Ativar();
    p.Imprimir("<bmp>1111000011110000\n0000111100001111</bmp>fim\n");
    TEscPosDecoder d(dir.Path());
    d.Alimentar(enviado);
    d.Finalizar();
    // A band is 24 dots high, so the picture of 2 rows comes back with 22 blank rows below it.
    EXPECT_EQ(d.Transcricao(), "[IMAGEM COLUNAS 16x24: colunas-1.png]\nfim\n");
    const auto png = LerPNGComoAscII(dir.File("colunas-1.png"));
    ASSERT_EQ(png.size(), 24u);
    EXPECT_EQ(png[0], "1111000011110000");
    EXPECT_EQ(png[1], "0000111100001111");
    EXPECT_EQ(png[2], std::string(16, '0'));
}
