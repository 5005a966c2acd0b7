/*
 * Checks the command bytes the printer dialects produce, then what those bytes mean when read
 * back. Traduzir runs a tagged text through a TZURoPosPrinter on a null port and catches the bytes
 * in an event; the results are compared with fixed tables, or decoded by TEscPosDecoder and
 * reduced by Leitura to a plain list that can be compared across dialects. The last two tests
 * replace the null port by an Emulador, since status, identification and the column count come
 * from the printer's answers. The model is set before the port is opened, because initialisation
 * sends that dialect's own sequence.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "DeviceTestHelpers.h"
#include "EscPosDecoder.h"
#include "EscPosEmulador.h"
#include "ZURoEscDialetos.h"
#include "ZURoPosPrinter.h"

namespace
{

using M = TZURoPosPrinterModelo;

// Hex text ("1B 61 01") to bytes; a quoted run ('AB') stands for its letters.
Bytes H(const std::string& hex)
{
    // A quoted run is copied up to its closing quote, which has to be there, and other bytes need
    // exactly two digits: "0C 'AB'" gives 0C 41 42.
    Bytes r;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
        } else if (hex[i] == '\'') {
            const size_t fim = hex.find('\'', i + 1);
            r += hex.substr(i + 1, fim - i - 1);
            i = fim + 1;
        } else {
            r += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            i += 2;
        }
    }
    return r;
}

// A blank follows each byte, the last one too, so literals compared with this result end in a
// blank.
std::string Hex(const Bytes& b)
{
    std::string r;
    char buf[4];
    // unsigned char matters: a signed 0xC8 would widen to a negative int and be formatted as
    // FFFFFFC8.
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        r += buf;
    }
    return r;
}

// The bytes a tagged text gives on a dialect, after the initialisation.
Bytes Traduzir(M modelo, const std::string& texto)
{
    // The handler marks the bytes as handled, so they are collected here, and the empty Pausa
    // keeps the run from waiting. Inicializar is called explicitly and its bytes are cleared
    // before printing, so the result holds the tagged text's commands alone. The printer is local,
    // which keeps a font or alignment set by one call out of the next.
    TZURoPosPrinter p;
    p.SetModelo(modelo);
    p.SetPorta("NULL");
    p.Pausa = [](int) {};
    Bytes enviado;
    p.OnEnviarStringDevice = [&](const Bytes& b, bool& tratado) {
        enviado += b;
        tratado = true;
    };
    p.Ativar();
    p.Inicializar();
    enviado.clear();
    p.Imprimir(texto);
    return enviado;
}

std::string Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// One tagged sample, fragment by fragment: fonts, an alignment command, the
// barcodes, the QR code, the drawers, the logo, the cut and the beep.
const std::vector<std::string> kAmostra = {"<n>N</n>",
                                           "</ce>",
                                           "<e>E</e>",
                                           "<a>A</a>",
                                           "</fb>",
                                           "<ean13>789123456789</ean13>",
                                           "<code128b>AB12</code128b>",
                                           "<qrcode>HTTP</qrcode>",
                                           "</abre_gaveta>",
                                           "<abre_gaveta>2</abre_gaveta>",
                                           "</logo>",
                                           "</corte_total>",
                                           "</beep>"};

// The strings are matched to kAmostra by position, so a fragment added or moved there needs the
// same change in each table.
struct Tabela {
    M modelo;
    std::vector<std::string> bytes; // one per fragment of kAmostra
};

// What a receipt reads as on paper: text lines ("T:"), barcodes ("B:" and
// the data without a code-set prefix), QR codes ("Q:"), drawer ("G") and cut
// ("C"), in order; empty lines and other events left out.
std::vector<std::string> Leitura(const std::string& dialeto, const Bytes& bytes)
{
    // The dialect has to be set before the bytes go in; an empty name is used for plain
    // EscPosEpson output.
    TEscPosDecoder d;
    d.Dialeto = dialeto;
    d.Alimentar(bytes);
    d.Finalizar();
    std::vector<std::string> r;
    for (std::string l : d.Linhas()) {
        const size_t dados = l.find(": ");
        if (l.rfind("[CODBARRAS", 0) == 0) {
            // Skips the colon and blank after the label and drops the closing bracket. A line like
            // "[QRCODE: HTTP]" has 14 characters and its colon at 7, so the data is the 14 - 7 - 3
            // = 4 characters from 9; the QR branch below uses the same sum.
            std::string v = l.substr(dados + 2, l.size() - dados - 3);
            // Some dialects send Code 128 data with a {B prefix and others without; removing it
            // lets {BAB12 and AB12 compare equal.
            if (v.size() > 2 && v[0] == '{')
                v.erase(0, 2);
            r.push_back("B:" + v);
        } else if (l.rfind("[QRCODE", 0) == 0) {
            r.push_back("Q:" + l.substr(dados + 2, l.size() - dados - 3));
        } else if (l.rfind("[GAVETA", 0) == 0) {
            // Leaving out the drawer number makes dialects comparable whichever way they address a
            // drawer.
            r.push_back("G");
        } else if (l.rfind("[CORTE", 0) == 0) {
            r.push_back("C");
        } else if (l.empty() || l[0] == '[') {
            continue;
        } else {
            std::string t;
            for (size_t i = 0; i < l.size(); ++i) {
                // Text from { to } is skipped and the loop goes on after the closing brace, so
                // lines that differ only in such marks give the same words.
                if (l[i] == '{') {
                    i = l.find('}', i);
                    continue;
                }
                t += l[i];
            }
            t = TrimText(t);
            if (!t.empty())
                r.push_back("T:" + t);
        }
    }
    return r;
}

const char* const kRecibo = "<n>LOJA EXEMPLO</n>\n</ce>Centro\n</ae></linha_simples>\n"
                            "<e>TOTAL</e> <c>10,00</c>\n<ean13>789123456789</ean13>\n"
                            "<code128>AB12</code128>\n<qrcode>HTTP://X.Y/Z?P=1</qrcode>\n"
                            "</abre_gaveta></logo></corte_total>";

struct Familia {
    M modelo;
    const char* dialeto;
};

const Familia kFamilias[] = {
    {M::ppEscBematech, "bematech"}, {M::ppEscVox, "elgin"},         {M::ppEscDaruma, "daruma"},
    {M::ppEscDiebold, "diebold"},   {M::ppCustomPos, "custom"},     {M::ppEscPosStar, "star"},
    {M::ppEscZJiang, "zjiang"},     {M::ppEscGPrinter, "gprinter"}, {M::ppEscDatecs, "datecs"},
    {M::ppEscSunmi, "sunmi"},       {M::ppEscEpsonP2, "epsonp2"}};

} // namespace

// The tables list the bytes for each fragment of kAmostra in order, in the notation of H; an empty
// string means the fragment sends nothing. Lengths inside the rows follow the data: in the
// EscPosEpson table the EAN-13 row has 0C for its 12 digits, {BAB12 has 06 where Bematech's bare
// AB12 has 04, and the command holding the QR data has 07 for 1P0 plus the 4 letters of HTTP.
TEST(ZURoEscDialetosTest, GoldenBytesPerDialect)
{
    // Notable rows: Bematech drawer 2 is 1B 80 C8 and Code 128 goes without
    // "{B"; Vox QR level 0 is the letter "L"; EscEpsonP2 prints barcode and
    // QR data as text and has no drawer, cut or beep; CustomPos, ZJiang and
    // Datecs refuse the default key codes so "</logo>" prints nothing, and
    // Sunmi does not know the tag; Sunmi "</fb>" is ESC "!" 1; Daruma's
    // drawer is a bare 1B 70.
    const std::vector<Tabela> tabelas = {
        {M::ppEscPosEpson,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 4D 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
          "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 "
          "'1P0HTTP' 1D 28 6B 03 00 31 51 30",
          "1B 70 00 32 C8", "1B 70 01 32 C8", "1D 28 4C 06 00 30 45 20 20 01 01", "1D 56 00",
          "1B 28 41 05 00 61 64 01 32 32"}},
        {M::ppEscBematech,
         {"1B 45 4E 1B 46", "1B 61 01", "1B 57 01 45 1B 57 00", "1B 64 01 41 1B 64 00", "1B 0F",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 'AB12'", "1D 6B 51 00 08 00 01 04 00 'HTTP'", "1B 76 C8",
          "1B 80 C8", "1C 70 01 00", "1B 77", "1B 28 41 04 00 01 02 01 00"}},
        {M::ppEscDaruma,
         {"1B 45 4E 1B 46", "1B 6A 01", "1B 57 01 45 1B 57 00", "1B 77 01 41 1B 77 00", "1B 0F",
          "1B 62 01 02 32 00 '789123456789' 00", "1B 62 05 02 32 00 'AB12' 00", "1B 81 06 00 04 00 'HTTP'",
          "1B 70", "1B 70", "16 08 16 09", "1B 6D", "07"}},
        {M::ppEscVox,
         {"1B 45 4E 1B 46", "1B 61 01", "1B 57 01 45 1B 57 00", "1B 64 01 41 1B 64 00", "1B 0F",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 'AB12'", "1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C 'HTTP' 00",
          "1B 76 6E C8", "1B 76 6E C8", "1C 70 01 00", "1B 77", "1B 28 41 04 00 01 02 01 00"}},
        {M::ppEscDiebold,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 4D 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 'AB12'",
          "1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 1B 28 6B 07 00 '1P0HTTP' "
          "1B 28 6B 03 00 31 51 30",
          "1B 70 00 32 C8", "1B 70 01 32 C8", "1D 30 39 00", "1D 56 00", "1B 28 41 05 00 61 64 01 32 32"}},
        {M::ppEscEpsonP2,
         {"1B 47 4E 1B 48", "", "1B 57 31 45 1B 57 30", "41", "0F", "'789123456789'", "'AB12'", "'HTTP'", "",
          "32", "", "", ""}},
        {M::ppCustomPos,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 4D 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
          "1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 04 1D 28 6B 03 00 31 45 00 1D 28 6B 07 00 '1P1HTTP' "
          "1D 28 6B 03 00 31 51 31",
          "1B 70 00 32 C8", "1B 70 01 32 C8", "", "1B 69", ""}},
        {M::ppEscPosStar,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 4D 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
          "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 "
          "'1P0HTTP' 1D 28 6B 03 00 31 51 30",
          "10 14 01 00 06", "10 14 01 00 06", "1D 28 4C 06 00 30 45 20 20 01 01", "1D 56 00",
          "1B 1D 07 01 02 05"}},
        {M::ppEscZJiang,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 4D 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'", "1B 5A 00 4C 04 04 00 'HTTP'", "1B 70 00 32 C8",
          "1B 70 01 32 C8", "", "1D 56 01", "1B 42 01 03"}},
        {M::ppEscGPrinter,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 4D 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
          "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 "
          "'1P0HTTP' 1D 28 6B 03 00 31 51 30",
          "1B 70 00 32 C8", "1B 70 01 32 C8", "1D 28 4C 06 00 30 45 20 20 01 01", "1D 56 00", "1B 42 01 03"}},
        {M::ppEscDatecs,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 4D 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'", "1D 53 00 1D 51 06 04 01 04 00 'HTTP'",
          "1B 70 00 32 C8", "1B 70 01 32 C8", "", "1D 56 00", "07"}},
        {M::ppEscSunmi,
         {"1B 21 08 4E 1B 21 00", "1B 61 01", "1B 21 20 45 1B 21 00", "1B 21 10 41 1B 21 00", "1B 21 01",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
          "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
          "1D 28 6B 04 00 31 41 00 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 "
          "'1P0HTTP' 1D 28 6B 03 00 31 51 30",
          "1B 70 00 32 C8", "1B 70 01 32 C8", "", "1D 56 00", "1B 1D 07 31 02 05"}},
    };
    // Guards against a dialect dropped from the list, which the loop below would pass over in
    // silence.
    ASSERT_EQ(tabelas.size(), 12u);
    // A new printer is made for each fragment, so a failure points at one dialect and one tag.
    // Passing the expected text through H and Hex brings both sides to the same spelling, and a
    // mismatch prints as readable hex.
    for (const Tabela& t : tabelas)
        for (size_t i = 0; i < kAmostra.size(); ++i)
            EXPECT_EQ(Hex(Traduzir(t.modelo, kAmostra[i])), Hex(H(t.bytes[i])))
                << NomeModeloPosPrinter(t.modelo) << " " << kAmostra[i];
}

TEST(ZURoEscDialetosTest, DialectEdgeCases)
{
    // EscEpsonP2: an alignment block is the bare text, the cut prints nothing,
    // not even the lines before it.
    EXPECT_EQ(Traduzir(M::ppEscEpsonP2, "<ce>AB</ce>"), "AB");
    {
        TZURoPosPrinter p;
        p.SetModelo(M::ppEscEpsonP2);
        // Traduzir has no way to set this, so its steps are repeated here; the 3 lines between
        // receipts must not go out either.
        p.SetLinhasEntreCupons(3);
        Bytes enviado;
        p.SetPorta("NULL");
        p.OnEnviarStringDevice = [&](const Bytes& b, bool& t) {
            enviado += b;
            t = true;
        };
        p.Ativar();
        p.Inicializar();
        enviado.clear();
        p.Imprimir("</corte_total>");
        EXPECT_EQ(enviado, "");
    }
    // Daruma: 48 normal columns give 57 condensed.
    EXPECT_EQ(Traduzir(M::ppEscDaruma, "<c></linha_simples></c>"), H("1B 0F") + Bytes(57, '-') + H("12"));
    EXPECT_EQ(Traduzir(M::ppEscPosEpson, "<c></linha_simples></c>"),
              H("1B 21 01") + Bytes(64, '-') + H("1B 21 00"));

    TZURoPosPrinter p;
    p.SetModelo(M::ppEscPosStar);
    // Commands are taken straight from the dialect object, so no port has to be open, and
    // SetModelo swaps the dialect on the same printer.
    EXPECT_EQ(Hex(p.PosPrinterClass().ComandoPaginaCodigo(TZURoPosPaginaCodigo::pc850)), "1C 2E 1B 74 02 ");
    p.SetModelo(M::ppEscBematech);
    EXPECT_EQ(Hex(p.PosPrinterClass().ComandoInicializa()), "1D F9 20 00 1B 32 1B 74 02 ");
    EXPECT_EQ(Mensagem([&] { p.PosPrinterClass().ComandoApagarLogo(); }),
              "Bematech apenas aceitas KeyCode1=1, KeyCode2=0");
    p.ConfigLogo().KeyCode1 = '1';
    p.ConfigLogo().KeyCode2 = '0';
    EXPECT_EQ(Hex(p.PosPrinterClass().ComandoLogo()), "1C 70 0A 00 "); // "1" "0" read as 10

    // Daruma: without configuration the initialisation carries ESC 198 with
    // mode "1"; long QR data gets module 4 and level "M" in that code only.
    p.SetModelo(M::ppEscDaruma);
    // The mode stands 31st of 40 characters, 30 before it and 9 after, so a changed filler length
    // would move it.
    EXPECT_EQ(p.PosPrinterClass().ComandoInicializa(),
              H("1B C6") + Bytes(30, 'X') + "1" + Bytes(9, 'X') + H("1B 32"));
    p.ConfigQRCode().SetLarguraModulo(3);
    const Bytes longo(300, 'A');
    // The length field is little-endian and counts the two bytes behind it: 300 + 2 = 302 = 0x012E
    // gives 2E 01, and AB gives 2 + 2 = 4, so 04 00. The short code keeps the configured module 3
    // and a zero level.
    EXPECT_EQ(Hex(p.PosPrinterClass().ComandoQrCode(longo).substr(0, 6)), "1B 81 2E 01 04 4D ");
    EXPECT_EQ(Hex(p.PosPrinterClass().ComandoQrCode("AB").substr(0, 6)), "1B 81 04 00 03 00 ");
    // The module of 4 used for the long code must not stick in the configuration, or later short
    // codes would change size too.
    EXPECT_EQ(p.ConfigQRCode().LarguraModulo(), 3);

    // A direct logo print on a dialect that refuses the key codes still fails.
    for (auto [modelo, mensagem] : std::vector<std::pair<M, std::string>>{
             {M::ppCustomPos, "Custom apenas aceitas KeyCode1=1, KeyCode2=0"},
             {M::ppEscZJiang, "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0"},
             {M::ppEscDatecs, "EscDatecs apenas aceitas KeyCode1=1, KeyCode2=0"}}) {
        // Each model gets a printer of its own, opened on the null port, so the message comes from
        // the dialect's check and not from a closed port.
        TZURoPosPrinter q;
        q.SetModelo(modelo);
        q.SetPorta("NULL");
        q.Ativar();
        EXPECT_EQ(Mensagem([&] { q.ImprimirLogo(); }), mensagem);
    }
    p.SetModelo(M::ppCustomPos);
    std::vector<std::string> log;
    // Inside a printed text the same refusal is written to the log and doesn't raise, unlike the
    // direct call above; the handler keeps the log lines in memory for the check.
    p.OnGravarLog = [&](const std::string& l, bool& t) {
        log.push_back(l);
        t = true;
    };
    p.SetPorta("NULL");
    p.Ativar();
    p.Imprimir("</logo>Cabecalho");
    EXPECT_NE(
        std::find(log.begin(), log.end(), "Logo não impresso: Custom apenas aceitas KeyCode1=1, KeyCode2=0"),
        log.end());
    p.Desativar();
    EXPECT_EQ(Mensagem([&] { p.PosPrinterClass().ComandoApagarLogo(); }),
              "Comando ApagarLogo ainda não suportado na CustomPos");

    // Every model has its dialect.
    for (int m = 0; m <= 12; ++m)
        EXPECT_NO_THROW(p.SetModelo(static_cast<M>(m))) << m;
}

TEST(ZURoEscDialetosTest, EachDialectReadsBackLikeEscPos)
{
    const std::vector<std::string> escpos = Leitura("", Traduzir(M::ppEscPosEpson, kRecibo));
    // The reference is asserted in full first; if it were empty or wrong, the comparisons below
    // could agree and prove nothing.
    ASSERT_EQ(escpos, (std::vector<std::string>{"T:LOJA EXEMPLO", "T:Centro", "T:" + std::string(48, '-'),
                                                "T:TOTAL 10,00", "B:789123456789", "B:AB12",
                                                "Q:HTTP://X.Y/Z?P=1", "G", "C"}));
    for (const Familia& f : kFamilias) {
        // EscEpsonP2 has no command for codes, drawer or cut, so its expected list turns B and Q
        // entries into text and leaves out G and C; the other dialects must match the reference
        // exactly.
        std::vector<std::string> esperado;
        for (const std::string& item : escpos) {
            if (f.modelo != M::ppEscEpsonP2)
                esperado.push_back(item);
            else if (item[0] == 'B' || item[0] == 'Q') // codes print as their data
                esperado.push_back("T:" + item.substr(2));
            else if (item != "G" && item != "C")
                esperado.push_back(item);
        }
        EXPECT_EQ(Leitura(f.dialeto, Traduzir(f.modelo, kRecibo)), esperado) << f.dialeto;
    }
}

namespace
{

struct CasoStatus {
    M modelo;
    const char* dialeto;
    const char* estado;
    TZURoPosPrinterStatus status;
    std::vector<std::string> info; // lines the identification must hold
};

} // namespace

TEST(ZURoEscDialetosTest, StatusAndIdentificationThroughTheEmulator)
{
    using S = TZURoPosTipoStatus;
    // The same condition can map to different flags: without paper, Sunmi also reports offline,
    // Bematech reports just the paper, and EscEpsonP2 reports nothing. An empty flag set is
    // therefore a real expectation, while an empty info list means the identification isn't
    // checked.
    const std::vector<CasoStatus> casos = {
        {M::ppEscBematech,
         "bematech",
         "pronto",
         {},
         {"Modelo=MP-4200 TH", "Serial=4200012345", "Firmware=010", "Guilhotina=1"}},
        {M::ppEscBematech, "bematech", "sem-papel", {S::stSemPapel}, {}},
        {M::ppEscBematech, "bematech", "tampa-aberta", {S::stTampaAberta}, {}},
        {M::ppEscVox, "elgin", "gaveta-aberta", {S::stGavetaAberta}, {}},
        {M::ppEscVox, "elgin", "pouco-papel", {S::stPoucoPapel}, {}},
        {M::ppEscDaruma,
         "daruma",
         "pronto",
         {},
         {"Fabricante=Daruma", "Firmware=02.50.01", "Modelo=700", "Guilhotina=1", "Colunas=52", "CodPage=2"}},
        {M::ppEscDaruma, "daruma", "gaveta-aberta", {S::stGavetaAberta}, {}},
        {M::ppEscDaruma, "daruma", "offline", {S::stOffLine}, {}},
        {M::ppEscDiebold, "diebold", "pouco-papel", {S::stPoucoPapel}, {"Fabricante=Diebold"}},
        {M::ppCustomPos,
         "custom",
         "pronto",
         {},
         {"Fabricante=CUSTOM", "Firmware=1.07", "Modelo=K3", "Guilhotina=1"}},
        {M::ppEscPosStar,
         "star",
         "sem-papel",
         {S::stSemPapel},
         {"Firmware=1.0", "Fabricante=STAR", "Modelo=TSP100", "Serial=ST0001", "Guilhotina=1", "Cheque=0",
          " MICR=0"}},
        {M::ppEscPosStar, "star", "gaveta-aberta", {S::stGavetaAberta}, {}},
        {M::ppEscZJiang, "zjiang", "offline", {S::stOffLine}, {"Fabricante=PDV"}},
        {M::ppEscGPrinter, "gprinter", "pronto", {}, {"Modelo=ESCPOS-EMU"}},
        {M::ppEscDatecs,
         "datecs",
         "pronto",
         {},
         {"Fabricante=Datecs", "Modelo=DATECS EP-55", "Firmware=1.0", "Serial=DT000123", "Guilhotina=0"}},
        {M::ppEscSunmi,
         "sunmi",
         "sem-papel",
         {S::stSemPapel, S::stOffLine},
         {"Fabricante=SUNMI", "Modelo=NT311", "Guilhotina=1"}},
        {M::ppEscEpsonP2, "epsonp2", "sem-papel", {}, {}},
    };
    for (const CasoStatus& c : casos) {
        // A new emulator per case starts in the wanted state, so nothing carries over from the
        // case before.
        Emulador emu({"--dialeto", c.dialeto, "--estado", c.estado});
        TZURoPosPrinter p;
        p.SetModelo(c.modelo);
        p.SetPorta(emu.Porta());
        const TZURoPosPrinterStatus st = p.LerStatusImpressora(1);
        EXPECT_EQ(st.Bits(), c.status.Bits()) << c.dialeto << " " << c.estado;
        if (c.info.empty())
            continue;
        const std::string info = p.LerInfoImpressora();
        // The line end is part of the search, so Firmware=1.0 wouldn't be satisfied by
        // Firmware=1.07.
        for (const std::string& linha : c.info)
            EXPECT_NE(info.find(linha + "\r\n"), std::string::npos)
                << c.dialeto << ": " << linha << " in " << info;
    }
}

TEST(ZURoEscDialetosTest, DarumaActivationTakesColumnsFromThePrinter)
{
    devtest::TempDir dir;
    // The directory is where the emulator leaves transcricao.txt, read further down.
    Emulador emu({"--dialeto", "daruma"}, dir.Path());
    TZURoPosPrinter p;
    p.SetModelo(M::ppEscDaruma);
    p.SetPorta(emu.Porta());
    p.Ativar();
    EXPECT_EQ(p.ColunasFonteNormal(), 52);
    // 52 / 0.8421 is about 61.75, cut to 61 and not rounded up to 62.
    EXPECT_EQ(p.ColunasFonteCondensada(), 61); // model 700: ratio 0.8421
    p.Imprimir("</linha_simples>\n");
    p.Desativar();
    // The emulator writes its transcript in its own time, so the file is read again every 20 ms
    // until the 52 dashes show up; the 30 seconds only bound a run in which they don't.
    const long long fim = devtest::AgoraMs() + 30000;
    std::string t;
    while (devtest::AgoraMs() < fim && t.find(std::string(52, '-')) == std::string::npos) {
        t = devtest::ReadFile(dir.Path() + "/transcricao.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(t.find("[CONFIGURA modo=1]"), std::string::npos) << t;
    EXPECT_NE(t.find(std::string(52, '-')), std::string::npos) << t;
    // find and rfind give the same place when the mark occurs no more than once; a second
    // initialisation would part them.
    EXPECT_EQ(t.find("[INICIALIZA]"), t.rfind("[INICIALIZA]")); // configured once, not again on printing
}
