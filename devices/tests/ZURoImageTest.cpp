/*
 * Exercises the conversions between monochrome BMP streams, packed raster bytes, text art and
 * column bands, plus the drawing of a QR code. In the expected rasters a set bit is a printed dot,
 * the leftmost dot is the highest bit and each row takes whole bytes. Inputs are built in memory:
 * one helper writes a bitmap and then overwrites its header, so the header can disagree with the
 * rows. Another helper turns a raised error into its text, which lets malformed input be checked
 * by message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "DeviceTestHelpers.h"
#include "ZURoImage.h"

namespace
{

// Appending byte by byte keeps zero bytes, which a plain string literal would cut short.
Bytes Hex(std::initializer_list<int> v)
{
    Bytes r;
    for (int b : v)
        r += static_cast<char>(b);
    return r;
}

// A monochrome BMP with every pixel at palette index 0 (black).
Bytes BmpMono(int largura, int altura, std::uint32_t tamanhoDeclarado = 0, size_t cortarDados = 0,
              int larguraReal = -1)
{
    TZURoBitmap b;
    // The rows are built for this width while the header later declares largura, so the two can
    // differ on purpose. Sizes below 1 are raised to 1 here so that a bitmap exists to be saved.
    const int real = larguraReal > 0 ? larguraReal : largura;
    b.SetSize(real < 1 ? 1 : real, altura < 1 ? 1 : altura, true);
    std::fill(b.Indices.begin(), b.Indices.end(), 0);
    Bytes bmp = b.SaveToBytes();
    // Writes little-endian, lowest byte first; a height of -2 becomes FE FF FF FF.
    const auto gravar32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Offsets 18, 22 and 34 are the width, height and image size fields of a standard BMP header.
    gravar32(18, static_cast<std::uint32_t>(largura));
    gravar32(22, static_cast<std::uint32_t>(altura));
    gravar32(34, tamanhoDeclarado);
    // The cut comes last, so the header still promises the bytes that were removed.
    bmp.resize(bmp.size() - cortarDados);
    return bmp;
}

// Only EZURoImage is caught; another exception type escapes and fails the test.
std::string Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZURoImage& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

} // namespace

TEST(ZURoImageTest, MonochromeBmpToRaster)
{
    std::istringstream s(BmpMono(12, 2));
    EXPECT_TRUE(IsBMPStream(s, true));
    // The check must leave the stream at its start, because the same stream is converted next.
    EXPECT_EQ(s.tellg(), 0);
    int w = 0, h = 0;
    Bytes raster;
    BMPMonoToRasterStr(s, true, w, raster, h);
    // Twelve columns round up to 16, two bytes a row. Black pixels come out as ones and the four
    // filler columns as zeros, hence FF F0.
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(raster, Hex({0xFF, 0xF0, 0xFF, 0xF0}));
}

TEST(ZURoImageTest, MalformedBmpRaisesInsteadOfReadingGarbage)
{
    int w = 0, h = 0;
    Bytes r;
    const auto ler = [&](const Bytes& bmp) {
        return Mensagem([&] {
            std::istringstream s(bmp);
            BMPMonoToRasterStr(s, true, w, r, h);
        });
    };
    EXPECT_EQ(ler("GIF89a....................................."), "Imagem não é BMP Monocromática");
    EXPECT_EQ(ler(BmpMono(8, 0)), "Altura do Bitmap [0] inválida");
    EXPECT_EQ(ler(BmpMono(8, -2)), "Altura do Bitmap [-2] inválida");
    EXPECT_EQ(ler(BmpMono(0, 2)), "Largura do Bitmap [0] inválida");
    // A row of 64 dots takes 8 bytes, so four rows need 32 and the cut leaves 24.
    EXPECT_NE(ler(BmpMono(64, 4, 0, 8)), "(nenhum erro)");      // rows past the end of the data
    EXPECT_NE(ler(BmpMono(64, 4, 1000000)), "(nenhum erro)");   // declared size past the end
    // 2000 dots need 250 bytes a row, but rows built for 8 dots hold 4 bytes each, padding
    // included.
    EXPECT_NE(ler(BmpMono(2000, 2, 0, 0, 8)), "(nenhum erro)"); // width beyond the rows held
}

TEST(ZURoImageTest, TextArtAndColumnBands)
{
    std::vector<std::string> arte;
    RasterStrToAscII(Hex({0xA5, 0x0F}), 16, false, arte);
    EXPECT_EQ(arte, std::vector<std::string>{"1010010100001111"});
    RasterStrToAscII(Hex({0xA5, 0x0F}), 16, true, arte);
    // The second call replaces the lines of the first instead of adding to them.
    EXPECT_EQ(arte, std::vector<std::string>{"0101101011110000"});
    EXPECT_EQ(Mensagem([&] { RasterStrToAscII("x", 0, false, arte); }),
              "RasterStrToAscII: AWidth é obrigatório");

    int w = 0, h = 0;
    Bytes raster;
    // The shorter row is filled with blanks on the right: "101" gives A0 and "1" gives 80. The
    // width stays 3, not rounded to 8.
    AscIIToRasterStr({"101", "1"}, w, h, raster);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(raster, Hex({0xA0, 0x80}));

    std::vector<Bytes> bandas;
    AscIIToColumnStr({"11", "01"}, 3, bandas, w, h); // fewer rows than bytes: one byte a column
    ASSERT_EQ(bandas.size(), 1u);
    // Column 0 reads 1 then 0 downwards, giving 80; column 1 reads 1 then 1, giving C0. The other
    // six columns fill the raster byte.
    EXPECT_EQ(bandas[0], Hex({0x80, 0xC0, 0, 0, 0, 0, 0, 0}));
    AscIIToColumnStr({"1"}, 0, bandas, w, h);
    EXPECT_EQ(bandas.size(), 1u);

    // A 24-row image in one band of three bytes a column.
    std::vector<std::string> alta(24, "10000000");
    AscIIToRasterStr(alta, w, h, raster);
    RasterStrToColumnStr(raster, 8, bandas, 3);
    ASSERT_EQ(bandas.size(), 1u);
    EXPECT_EQ(bandas[0].substr(0, 3), Hex({0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bandas[0].substr(3, 3), Hex({0, 0, 0}));
}

TEST(ZURoImageTest, BitmapToRasterByLuminance)
{
    TZURoBitmap b;
    b.SetSize(2, 1, false);
    b.SetCor(0, 0, 0x000000);
    b.SetCor(1, 0, 0xFFFFFF);
    int w = 0, h = 0;
    Bytes raster;
    // Black falls under the threshold of 127 and sets the first bit; white leaves the second
    // clear, so the byte is 80.
    BitmapToRasterStr(b, true, 127, w, h, raster);
    EXPECT_EQ(raster, Hex({0x80}));

    // Around the threshold: a luminance of exactly 128 is not a dot, 127 is.
    const struct {
        std::uint32_t cor;
        int raster;
    } cinzas[] = {{0x808080, 0x00}, {0x7F7F7F, 0xFF}, {0x818181, 0x00}, {0x7E7E7E, 0xFF}};
    for (const auto& c : cinzas) {
        SCOPED_TRACE(c.cor);
        TZURoBitmap g;
        // Eight equal pixels fill one byte, so the result is either FF or 00.
        g.SetSize(8, 1, false);
        for (int x = 0; x < 8; ++x)
            g.SetCor(x, 0, c.cor);
        BitmapToRasterStr(g, true, 127, w, h, raster);
        EXPECT_EQ(raster, Hex({c.raster}));
    }
    std::uint8_t r, g, bl;
    // Red sits in the lowest byte of the colour and blue in the third.
    ColorToRGBBytes(0x00332211, r, g, bl);
    EXPECT_EQ(r, 0x11);
    EXPECT_EQ(g, 0x22);
    EXPECT_EQ(bl, 0x33);

    // A monochrome bitmap goes through its BMP form: index 0 prints.
    TZURoBitmap m;
    m.SetSize(3, 1, true);
    m.Indices = {0, 1, 0};
    BitmapToRasterStr(m, false, 0, w, h, raster);
    // Three columns become 8 on this path, and indices 0, 1, 0 give the bits 101, which is A0.
    EXPECT_EQ(w, 8);
    EXPECT_EQ(raster, Hex({0xA0}));
}

TEST(ZURoImageTest, QRCodeBitmapScaledReadsBackThroughZbarimg)
{
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zbarimg ausente (zbar-tools)";
    devtest::TempDir dir;
    const std::string texto =
        "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43181234567890123456789012345678901234|2|1";
    TZURoBitmap qr;
    QRCodeParaBitmap(texto, qr);
    EXPECT_EQ(qr.Width, qr.Height);
    EXPECT_EQ(qr.Cor(0, 0), 0xFFFFFFu); // quiet zone
    EXPECT_EQ(qr.Cor(1, 1), 0x000000u); // finder pattern corner
    SalvarBitmapPNG(dir.File("qr.png"), qr, 4);
    const std::string cmd = "zbarimg --quiet --raw " + dir.File("qr.png") + " > " + dir.File("qr.txt");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string lido = devtest::ReadFile(dir.File("qr.txt"));
    // The reader ends its output with a line break that is not part of the code's text.
    while (!lido.empty() && (lido.back() == '\n' || lido.back() == '\r'))
        lido.pop_back();
    EXPECT_EQ(lido, texto);
}
