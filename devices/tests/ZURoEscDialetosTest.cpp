#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "ZURoEscDialetos.h"
#include "ZURoPosPrinter.h"

namespace
{

using M = TZURoPosPrinterModelo;

// Hex text ("1B 61 01") to bytes; a quoted run ('AB') stands for its letters.
Bytes H(const std::string& hex)
{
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

std::string Hex(const Bytes& b)
{
    std::string r;
    char buf[4];
    for (unsigned char c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        r += buf;
    }
    return r;
}

// The bytes a tagged text gives on a dialect, after the initialisation.
Bytes Traduzir(M modelo, const std::string& texto)
{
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

struct Tabela {
    M modelo;
    std::vector<std::string> bytes; // one per fragment of kAmostra
};

} // namespace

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
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 4D 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
      "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 '1P0HTTP' 1D 28 6B 03 00 31 51 30",
      "1B 70 00 32 C8",
      "1B 70 01 32 C8",
      "1D 28 4C 06 00 30 45 20 20 01 01",
      "1D 56 00",
      "1B 28 41 05 00 61 64 01 32 32"}},
    {M::ppEscBematech,
     {"1B 45 4E 1B 46",
      "1B 61 01",
      "1B 57 01 45 1B 57 00",
      "1B 64 01 41 1B 64 00",
      "1B 0F",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 'AB12'",
      "1D 6B 51 00 08 00 01 04 00 'HTTP'",
      "1B 76 C8",
      "1B 80 C8",
      "1C 70 01 00",
      "1B 77",
      "1B 28 41 04 00 01 02 01 00"}},
    {M::ppEscDaruma,
     {"1B 45 4E 1B 46",
      "1B 6A 01",
      "1B 57 01 45 1B 57 00",
      "1B 77 01 41 1B 77 00",
      "1B 0F",
      "1B 62 01 02 32 00 '789123456789' 00",
      "1B 62 05 02 32 00 'AB12' 00",
      "1B 81 06 00 04 00 'HTTP'",
      "1B 70",
      "1B 70",
      "16 08 16 09",
      "1B 6D",
      "07"}},
    {M::ppEscVox,
     {"1B 45 4E 1B 46",
      "1B 61 01",
      "1B 57 01 45 1B 57 00",
      "1B 64 01 41 1B 64 00",
      "1B 0F",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 'AB12'",
      "1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C 'HTTP' 00",
      "1B 76 6E C8",
      "1B 76 6E C8",
      "1C 70 01 00",
      "1B 77",
      "1B 28 41 04 00 01 02 01 00"}},
    {M::ppEscDiebold,
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 4D 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 04 'AB12'",
      "1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 1B 28 6B 07 00 '1P0HTTP' 1B 28 6B 03 00 31 51 30",
      "1B 70 00 32 C8",
      "1B 70 01 32 C8",
      "1D 30 39 00",
      "1D 56 00",
      "1B 28 41 05 00 61 64 01 32 32"}},
    {M::ppEscEpsonP2,
     {"1B 47 4E 1B 48",
      "",
      "1B 57 31 45 1B 57 30",
      "41",
      "0F",
      "'789123456789'",
      "'AB12'",
      "'HTTP'",
      "",
      "32",
      "",
      "",
      ""}},
    {M::ppCustomPos,
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 4D 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
      "1D 28 6B 03 00 31 41 00 1D 28 6B 03 00 31 42 04 1D 28 6B 03 00 31 45 00 1D 28 6B 07 00 '1P1HTTP' 1D 28 6B 03 00 31 51 31",
      "1B 70 00 32 C8",
      "1B 70 01 32 C8",
      "",
      "1B 69",
      ""}},
    {M::ppEscPosStar,
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 4D 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
      "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 '1P0HTTP' 1D 28 6B 03 00 31 51 30",
      "10 14 01 00 06",
      "10 14 01 00 06",
      "1D 28 4C 06 00 30 45 20 20 01 01",
      "1D 56 00",
      "1B 1D 07 01 02 05"}},
    {M::ppEscZJiang,
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 4D 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
      "1B 5A 00 4C 04 04 00 'HTTP'",
      "1B 70 00 32 C8",
      "1B 70 01 32 C8",
      "",
      "1D 56 01",
      "1B 42 01 03"}},
    {M::ppEscGPrinter,
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 4D 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
      "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 '1P0HTTP' 1D 28 6B 03 00 31 51 30",
      "1B 70 00 32 C8",
      "1B 70 01 32 C8",
      "1D 28 4C 06 00 30 45 20 20 01 01",
      "1D 56 00",
      "1B 42 01 03"}},
    {M::ppEscDatecs,
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 4D 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
      "1D 53 00 1D 51 06 04 01 04 00 'HTTP'",
      "1B 70 00 32 C8",
      "1B 70 01 32 C8",
      "",
      "1D 56 00",
      "07"}},
    {M::ppEscSunmi,
     {"1B 21 08 4E 1B 21 00",
      "1B 61 01",
      "1B 21 20 45 1B 21 00",
      "1B 21 10 41 1B 21 00",
      "1B 21 01",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 43 0C '789123456789'",
      "1D 77 02 1D 68 32 1D 48 00 1D 6B 49 06 '{BAB12'",
      "1D 28 6B 04 00 31 41 00 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B 07 00 '1P0HTTP' 1D 28 6B 03 00 31 51 30",
      "1B 70 00 32 C8",
      "1B 70 01 32 C8",
      "",
      "1D 56 00",
      "1B 1D 07 31 02 05"}},
    };
    ASSERT_EQ(tabelas.size(), 12u);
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
    EXPECT_EQ(p.PosPrinterClass().ComandoInicializa(),
              H("1B C6") + Bytes(30, 'X') + "1" + Bytes(9, 'X') + H("1B 32"));
    p.ConfigQRCode().SetLarguraModulo(3);
    const Bytes longo(300, 'A');
    EXPECT_EQ(Hex(p.PosPrinterClass().ComandoQrCode(longo).substr(0, 6)), "1B 81 2E 01 04 4D ");
    EXPECT_EQ(Hex(p.PosPrinterClass().ComandoQrCode("AB").substr(0, 6)), "1B 81 04 00 03 00 ");
    EXPECT_EQ(p.ConfigQRCode().LarguraModulo(), 3);

    // A direct logo print on a dialect that refuses the key codes still fails.
    for (auto [modelo, mensagem] : std::vector<std::pair<M, std::string>>{
             {M::ppCustomPos, "Custom apenas aceitas KeyCode1=1, KeyCode2=0"},
             {M::ppEscZJiang, "EscZJiang apenas aceitas KeyCode1=1, KeyCode2=0"},
             {M::ppEscDatecs, "EscDatecs apenas aceitas KeyCode1=1, KeyCode2=0"}}) {
        TZURoPosPrinter q;
        q.SetModelo(modelo);
        q.SetPorta("NULL");
        q.Ativar();
        EXPECT_EQ(Mensagem([&] { q.ImprimirLogo(); }), mensagem);
    }
    p.SetModelo(M::ppCustomPos);
    EXPECT_EQ(Mensagem([&] { p.PosPrinterClass().ComandoApagarLogo(); }),
              "Comando ApagarLogo ainda não suportado na CustomPos");

    // Every model has its dialect.
    for (int m = 0; m <= 12; ++m)
        EXPECT_NO_THROW(p.SetModelo(static_cast<M>(m))) << m;
}
