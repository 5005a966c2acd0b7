/*
 * Carries pictures between BMP bytes, an in-memory bitmap, row rasters, text art, column bands and
 * PNG files. A colour bitmap is thresholded straight into a raster, while a monochrome one is
 * first written out as BMP bytes and read back by the BMP-to-raster routine. Column bands are
 * built from text art, so a raster headed for column mode is spelled out as '0' and '1' characters
 * on the way. Dot polarity changes between the steps: a set bit is a dot in a raster but palette
 * entry 1, white by default, in a bitmap. The routines share no state, and failures surface as
 * EZURoImage in most of them.
 */
#include "ZURoImage.h"

#include <cstring>
#include <iterator>
#include <sstream>

#include <png.h>
#include <qrencode.h>

#include "ZURoFiles.h"

namespace
{

// BMP numbers are stored low byte first, so bytes 3E 00 00 00 give 62. The caller must have
// checked that four bytes exist from this position.
std::uint32_t LerU32(const Bytes& b, size_t at)
{
    // The step through unsigned char matters where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended and fill the higher bytes with ones.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t LerU16(const Bytes& b, size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// Appends the low byte first whatever the byte order of the machine, mirroring LerU32: 62 becomes
// 3E 00 00 00.
void GravarU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void GravarU16(Bytes& b, std::uint16_t v)
{
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}

// Reads from the stream's current position, not its start, so the header offsets used afterwards
// count from wherever the caller left the stream.
Bytes LerTudo(std::istream& s)
{
    return Bytes(std::istreambuf_iterator<char>(s), std::istreambuf_iterator<char>());
}

} // namespace

// --- Bitmap ----------------------------------------------------------------

void TZURoBitmap::SetSize(int width, int height, bool monocromatico)
{
    // Negative sizes become 0, which keeps the product below from turning into a huge unsigned
    // count.
    Width = width < 0 ? 0 : width;
    Height = height < 0 ? 0 : height;
    Monocromatico = monocromatico;
    const size_t n = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    // Only the store for the chosen mode is filled and the other is emptied, so Monocromatico must
    // not be changed without calling this again. The fill is index 1 or 0xFFFFFF, a white page
    // under the default palette. The palette itself is left as it was.
    Indices.assign(monocromatico ? n : 0, 1);
    Pixels.assign(monocromatico ? 0 : n, 0xFFFFFF);
}

std::uint32_t TZURoBitmap::Cor(int x, int y) const
{
    // Pixels lie row by row from the top. Coordinates are not checked, so the caller keeps x below
    // Width and y below Height.
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x);
    return Monocromatico ? Palette[Indices[i] & 1] : Pixels[i];
}

void TZURoBitmap::SetCor(int x, int y, std::uint32_t cor)
{
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x);
    // A monochrome bitmap can hold just its two palette colours: one equal to entry 0 is stored as
    // 0 and every other colour as 1. With the default palette, red therefore ends up white.
    if (Monocromatico)
        Indices[i] = cor == Palette[0] ? 0 : 1;
    else
        Pixels[i] = cor;
}

void TZURoBitmap::LoadFromFile(const std::string& arquivo)
{
    Bytes bmp;
    if (!ReadBytesFromFile<EZURoImage>(arquivo, bmp))
        throw EZURoImage("Arquivo: " + arquivo + " não encontrado");
    LoadFromBytes(bmp);
}

// Parses the header, checks sizes and format, and only then resizes this object, so input refused
// by one of the checks leaves the bitmap as it was.
void TZURoBitmap::LoadFromBytes(const Bytes& b)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header, which covers the fixed
    // offsets read below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        throw EZURoImage("Imagem não é um Bitmap (BMP)");
    const std::uint32_t dados = LerU32(b, 10);
    const std::uint32_t cabecalho = LerU32(b, 14);
    const int largura = static_cast<int>(LerU32(b, 18));
    const int alturaBruta = static_cast<int>(LerU32(b, 22));
    const int bits = LerU16(b, 28);
    const std::uint32_t compressao = LerU32(b, 30);
    // A negative height in a BMP means that the rows are stored top first; the sign is kept apart
    // because it decides which stored row is read for each y.
    const bool deCimaParaBaixo = alturaBruta < 0;
    const int altura = deCimaParaBaixo ? -alturaBruta : alturaBruta;
    if (largura < 1 || altura < 1 || largura > 20000 || altura > 20000)
        throw EZURoImage("Tamanho do Bitmap inválido");
    if (compressao != 0 && !(compressao == 3 && (bits == 32 || bits == 16)))
        throw EZURoImage("Bitmap comprimido não suportado");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        throw EZURoImage("Bitmap de " + std::to_string(bits) + " bits por pixel não suportado");
    // BMP rows are padded to a multiple of four bytes. A width of 10 takes (10 + 31) / 32 * 4 = 4
    // bytes at 1 bit a pixel, and (240 + 31) / 32 * 4 = 32 bytes at 24 bits.
    const size_t linha = ((static_cast<size_t>(largura) * static_cast<size_t>(bits) + 31) / 32) * 4;
    // The pixel loops index the data without further tests, so the whole pixel area has to be
    // checked before them.
    if (dados + linha * static_cast<size_t>(altura) > b.size())
        throw EZURoImage("Dados do Bitmap incompletos");
    std::vector<std::uint32_t> paleta;
    if (bits <= 8) {
        // The palette follows the info header, whose length is taken from the file since it can be
        // longer than 40 bytes. Entries are four bytes, blue first, and reading stops where the
        // pixel data begins.
        const size_t inicio = 14 + cabecalho;
        const size_t n = static_cast<size_t>(1) << bits;
        for (size_t i = 0; i < n && inicio + 4 * i + 3 < dados; ++i) {
            const auto B = static_cast<unsigned char>(b[inicio + 4 * i]);
            const auto G = static_cast<unsigned char>(b[inicio + 4 * i + 1]);
            const auto R = static_cast<unsigned char>(b[inicio + 4 * i + 2]);
            paleta.push_back(static_cast<std::uint32_t>(R) | G << 8 | static_cast<std::uint32_t>(B) << 16);
        }
        // A file may carry fewer colours than its bit depth allows, for example 16 at 8 bits. The
        // missing entries become black, so that each possible pixel value has an entry to look up.
        paleta.resize(n, 0);
    }
    SetSize(largura, altura, bits == 1);
    if (bits == 1)
        Palette = {paleta[0], paleta[1]};
    for (int y = 0; y < altura; ++y) {
        // Rows end up top first in memory. In a bottom-up file of 3 rows, y = 0 reads stored row 2
        // and y = 2 reads stored row 0.
        const size_t base = dados + linha * static_cast<size_t>(deCimaParaBaixo ? y : altura - 1 - y);
        for (int x = 0; x < largura; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(largura) + static_cast<size_t>(x);
            if (bits == 1) {
                // The leftmost pixel is the top bit of its byte: x = 10 is in byte 1, shifted
                // right by 5.
                Indices[i] = (static_cast<unsigned char>(b[base + x / 8]) >> (7 - x % 8)) & 1;
            } else if (bits == 4) {
                // Two pixels share a byte, with the left one in the high half.
                const unsigned v = static_cast<unsigned char>(b[base + x / 2]);
                Pixels[i] = paleta[x % 2 == 0 ? v >> 4 : v & 0x0F];
            } else if (bits == 8) {
                Pixels[i] = paleta[static_cast<unsigned char>(b[base + x])];
            } else {
                // The step is 3 or 4 bytes; at 32 bits a pixel the fourth byte is not used.
                const size_t p = base + static_cast<size_t>(x) * (bits / 8);
                const auto B = static_cast<unsigned char>(b[p]);
                const auto G = static_cast<unsigned char>(b[p + 1]);
                const auto R = static_cast<unsigned char>(b[p + 2]);
                Pixels[i] = static_cast<std::uint32_t>(R) | G << 8 | static_cast<std::uint32_t>(B) << 16;
            }
        }
    }
}

// Writes a bottom-up, uncompressed BMP that LoadFromBytes and BMPMonoToRasterStr can both read.
// The header is 54 bytes, followed by two palette entries when monochrome, so the pixels start at
// 62 or at 54. Palette must hold exactly two colours, because that offset counts 8 bytes for it.
Bytes TZURoBitmap::SaveToBytes() const
{
    const int bits = Monocromatico ? 1 : 24;
    const size_t linha = ((static_cast<size_t>(Width) * bits + 31) / 32) * 4;
    const std::uint32_t paleta = Monocromatico ? 8 : 0;
    const std::uint32_t dados = 14 + 40 + paleta;
    const std::uint32_t tamanho = static_cast<std::uint32_t>(linha * static_cast<size_t>(Height));
    Bytes b = "BM";
    GravarU32(b, dados + tamanho);
    GravarU32(b, 0);
    GravarU32(b, dados);
    GravarU32(b, 40);
    GravarU32(b, static_cast<std::uint32_t>(Width));
    GravarU32(b, static_cast<std::uint32_t>(Height));
    GravarU16(b, 1);
    GravarU16(b, static_cast<std::uint16_t>(bits));
    GravarU32(b, 0);
    GravarU32(b, tamanho);
    GravarU32(b, 2835);
    GravarU32(b, 2835);
    GravarU32(b, Monocromatico ? 2 : 0);
    GravarU32(b, 0);
    if (Monocromatico)
        for (std::uint32_t c : Palette) {
            // Colours hold red in the lowest byte while BMP stores blue first, hence the
            // high-to-low order.
            b += static_cast<char>((c >> 16) & 0xFF);
            b += static_cast<char>((c >> 8) & 0xFF);
            b += static_cast<char>(c & 0xFF);
            b += '\0';
        }
    for (int y = Height - 1; y >= 0; --y) {
        // Starting from zeros leaves the padding bytes at 0 and lets the monochrome branch set
        // bits for index 1 alone.
        Bytes row(linha, '\0');
        for (int x = 0; x < Width; ++x) {
            if (Monocromatico) {
                if (Indices[static_cast<size_t>(y) * Width + x] & 1)
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                const std::uint32_t c = Cor(x, y);
                row[3 * x] = static_cast<char>((c >> 16) & 0xFF);
                row[3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
                row[3 * x + 2] = static_cast<char>(c & 0xFF);
            }
        }
        b += row;
    }
    return b;
}

// --- Rasters ----------------------------------------------------------------

bool IsBMPStream(std::istream& stream, bool checarMonocromatico)
{
    // The position is remembered because this is a peek: BMPMonoToRasterStr reads the same stream
    // again from here after the check.
    const std::streampos inicio = stream.tellg();
    char cab[30] = {};
    stream.read(cab, 2);
    bool ok = stream.gcount() == 2 && cab[0] == 'B' && cab[1] == 'M';
    if (ok && checarMonocromatico) {
        // Offset 26 holds the plane count and 28 the bits per pixel, both 16-bit low byte first,
        // so a monochrome file shows 1 0 1 0.
        stream.seekg(inicio + std::streamoff(26));
        stream.read(cab, 4);
        ok = stream.gcount() == 4 && cab[0] == 1 && cab[1] == 0 && cab[2] == 1 && cab[3] == 0;
    }
    // A read that hits the end sets the fail state, and seekg does nothing while that is set. The
    // flags therefore go before the position is restored.
    stream.clear();
    stream.seekg(inicio);
    return ok;
}

// Works on the stored bits and does not look at the palette, so the caller picks the polarity. In
// a file whose entry 1 is white, a set bit is background, and inverter must be true for black
// pixels to come out as dots.
void BMPMonoToRasterStr(std::istream& stream, bool inverter, int& AWidth, Bytes& ARasterStr, int& AHeight)
{
    if (!IsBMPStream(stream, true))
        throw EZURoImage("Imagem não é BMP Monocromática");
    const Bytes b = LerTudo(stream);
    // The image size field sits at offsets 34 to 37, so 38 bytes are needed before it can be read.
    if (b.size() < 38)
        throw EZURoImage("Imagem não é BMP Monocromática");
    const std::uint32_t dados = LerU32(b, 10);
    const int largura = static_cast<int>(LerU32(b, 18));
    const int altura = static_cast<int>(LerU32(b, 22));
    std::uint64_t tamanho = LerU32(b, 34);
    // Besides 0, this turns away files with a negative height, that is, those stored top first.
    if (altura < 1)
        throw EZURoImage("Altura do Bitmap [" + std::to_string(altura) + "] inválida");
    if (largura < 1)
        throw EZURoImage("Largura do Bitmap [" + std::to_string(largura) + "] inválida");
    if (dados >= b.size())
        throw EZURoImage("Dados do Bitmap incompletos");
    const int R = (largura + 7) / 8;
    // Marks the unused low bits of a row's last byte. For a width of 10, R is 2 and 16 - 10 = 6
    // bits are spare, giving 0x3F; a multiple of 8 needs no mask.
    const unsigned char mascara = largura % 8 ? static_cast<unsigned char>((1u << (8 * R - largura)) - 1) : 0;
    // Uncompressed BMPs may leave the size field at 0; what follows the data offset is then taken
    // as the image.
    if (tamanho == 0)
        tamanho = b.size() - dados;
    const std::uint64_t bits = tamanho * 8;
    // The stored row length comes from the data size and the height, not from the width. With 12
    // bytes and 3 rows, 96 / 3 = 32 bits, and (32 + 7) / 8 = 4 bytes a row.
    const std::uint64_t F = (bits / static_cast<std::uint64_t>(altura) + 7) / 8;
    if (F < static_cast<std::uint64_t>(R))
        throw EZURoImage("Linha do Bitmap [" + std::to_string(F) + " bytes] menor que a largura");
    if (dados + F * static_cast<std::uint64_t>(altura) > b.size())
        throw EZURoImage("Dados do Bitmap incompletos");
    AWidth = 8 * R;
    AHeight = altura;
    ARasterStr.clear();
    ARasterStr.reserve(static_cast<size_t>(R) * static_cast<size_t>(altura));
    // The file's bottom row comes first: walk back so the raster starts at the top.
    for (int linha = altura - 1; linha >= 0; --linha) {
        // Takes the R bytes that hold dots and drops the row's alignment padding.
        Bytes row = b.substr(dados + F * static_cast<std::uint64_t>(linha), static_cast<size_t>(R));
        // The spare bits are set before the inversion, so with inverter they turn to 0 and print
        // nothing beyond the right edge. Without inverter they stay 1.
        if (mascara)
            row.back() = static_cast<char>(static_cast<unsigned char>(row.back()) | mascara);
        if (inverter)
            for (char& c : row)
                c = static_cast<char>(~static_cast<unsigned char>(c));
        ARasterStr += row;
    }
}

void RasterStrToAscII(const Bytes& ARasterStr, int AWidth, bool inverter, std::vector<std::string>& lista)
{
    lista.clear();
    if (AWidth < 1)
        throw EZURoImage("RasterStrToAscII: AWidth é obrigatório");
    // Lines come out a whole number of bytes wide: an AWidth of 10 gives 16 characters. A last row
    // with fewer than R bytes is dropped.
    const size_t R = static_cast<size_t>((AWidth + 7) / 8);
    for (size_t i = 0; i + R <= ARasterStr.size(); i += R) {
        std::string linha;
        for (size_t j = 0; j < R; ++j) {
            unsigned char v = static_cast<unsigned char>(ARasterStr[i + j]);
            if (inverter)
                v = static_cast<unsigned char>(~v);
            for (int bit = 7; bit >= 0; --bit)
                linha += (v >> bit) & 1 ? '1' : '0';
        }
        lista.push_back(linha);
    }
}

void AscIIToRasterStr(const std::vector<std::string>& lista, int& AWidth, int& AHeight, Bytes& ARasterStr)
{
    ARasterStr.clear();
    AHeight = static_cast<int>(lista.size());
    if (lista.empty()) {
        AWidth = 0;
        return;
    }
    // The first line sets the width for the whole picture. AWidth reports its length unrounded,
    // while the rows are packed to full bytes.
    AWidth = static_cast<int>(lista[0].size());
    const size_t largura = 8 * ((lista[0].size() + 7) / 8);
    for (const std::string& l : lista) {
        std::string linha = l;
        // Shorter lines are filled with blank dots and longer ones cut, so that the rows all take
        // the same number of bytes. The line "1010000001" becomes 16 characters and packs to A0
        // 40.
        linha.resize(largura, '0');
        for (size_t i = 0; i < largura; i += 8) {
            unsigned char v = 0;
            for (size_t j = 0; j < 8; ++j)
                v = static_cast<unsigned char>(v << 1 | (linha[i + j] == '1' ? 1 : 0));
            ARasterStr += static_cast<char>(v);
        }
    }
}

void AscIIToColumnStr(const std::vector<std::string>& linhas, int bytesPorColuna, std::vector<Bytes>& lista,
                      int& AWidth, int& AHeight)
{
    lista.clear();
    AHeight = static_cast<int>(linhas.size());
    AWidth = 0;
    if (linhas.empty())
        return;
    AWidth = static_cast<int>(linhas[0].size());
    const int colunas = 8 * ((AWidth + 7) / 8);
    int B = bytesPorColuna;
    // With no band height given, or a picture of fewer rows than B, a single band covers
    // everything: 30 rows with B = 0 give B = 4, one band of 32 rows.
    if (B <= 0 || AHeight < B)
        B = (AHeight + 7) / 8;
    const int faixa = 8 * B;
    // Rounds the height up to whole bands. With 30 rows and B = 3, a band is 24 rows and the total
    // 48, so two bands come out, the second padded with 18 blank rows.
    const int total = ((AHeight + faixa - 1) / faixa) * faixa;
    for (int topo = 0; topo < total; topo += faixa) {
        Bytes banda;
        for (int x = 0; x < colunas; ++x) {
            unsigned char v = 0;
            int n = 0;
            for (int y = topo; y < topo + faixa; ++y) {
                // Rows past the last line and columns past the end of a short line count as blank,
                // which lets the loops run over the rounded sizes.
                const bool ponto = y < AHeight &&
                                   x < static_cast<int>(linhas[static_cast<size_t>(y)].size()) &&
                                   linhas[static_cast<size_t>(y)][static_cast<size_t>(x)] == '1';
                v = static_cast<unsigned char>(v << 1 | (ponto ? 1 : 0));
                if (++n == 8) {
                    banda += static_cast<char>(v);
                    v = 0;
                    n = 0;
                }
            }
        }
        lista.push_back(banda);
    }
}

void RasterStrToColumnStr(const Bytes& ARasterStr, int AWidth, std::vector<Bytes>& lista, int bytesPorColuna)
{
    // Text art serves as the intermediate because its characters can be addressed by row and
    // column. An AWidth below 1 raises there.
    std::vector<std::string> arte;
    RasterStrToAscII(ARasterStr, AWidth, false, arte);
    int w = 0, h = 0;
    AscIIToColumnStr(arte, bytesPorColuna, lista, w, h);
}

void ColorToRGBBytes(std::uint32_t cor, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b)
{
    r = static_cast<std::uint8_t>(cor & 0xFF);
    g = static_cast<std::uint8_t>((cor >> 8) & 0xFF);
    b = static_cast<std::uint8_t>((cor >> 16) & 0xFF);
}

void BitmapToRasterStr(const TZURoBitmap& bitmap, bool inverter, std::uint8_t limiar, int& AWidth,
                       int& AHeight, Bytes& ARasterStr)
{
    // Monochrome bitmaps go through BMP bytes, where index 0 becomes a dot whatever the palette
    // colours are; inverter and limiar play no part. The width returned is rounded up to a
    // multiple of 8, whereas the colour path below returns it unchanged.
    if (bitmap.Monocromatico) {
        std::istringstream s(bitmap.SaveToBytes());
        BMPMonoToRasterStr(s, true, AWidth, ARasterStr, AHeight);
        return;
    }
    AWidth = bitmap.Width;
    AHeight = bitmap.Height;
    ARasterStr.clear();
    for (int y = 0; y < bitmap.Height; ++y) {
        unsigned char v = 0;
        int n = 0;
        for (int x = 0; x < bitmap.Width; ++x) {
            std::uint8_t r, g, b;
            ColorToRGBBytes(bitmap.Cor(x, y), r, g, b);
            // In whole numbers: the weights in floating point would put a grey of
            // exactly 128 at 127.999... and print it as a dot.
            const int luminancia = (30 * r + 59 * g + 11 * b) / 100;
            // A set bit means light at this point, so inverter must be true for dark pixels to
            // become dots. With limiar 127, a grey of 128 counts as light and is left blank.
            bool bit = luminancia > limiar;
            if (inverter)
                bit = !bit;
            v = static_cast<unsigned char>(v << 1 | (bit ? 1 : 0));
            if (++n == 8) {
                ARasterStr += static_cast<char>(v);
                v = 0;
                n = 0;
            }
        }
        // Left-aligns the last partial byte and fills it with zeros: a width of 10 leaves 2 bits,
        // shifted up by 6.
        if (n > 0)
            ARasterStr += static_cast<char>(v << (8 - n));
    }
}

void QRCodeParaBitmap(const std::string& texto, TZURoBitmap& bitmap, const std::string& codificacao)
{
    // An encoding other than UTF-8 or "ANSI" must begin with a code page number, since std::stoi
    // throws its own exception otherwise. Version 0 in the call below lets the library choose the
    // symbol size.
    const Bytes dados = codificacao.empty() || codificacao == "UTF-8" || codificacao == "utf-8"
                            ? Bytes(texto)
                            : WideToCodePage(texto, codificacao == "ANSI" ? 1252 : std::stoi(codificacao));
    // Error level M: the checkout's receipts leave the level to us, and M
    // survives a smudged thermal print at a size that still fits the receipt.
    QRcode* qr = QRcode_encodeData(static_cast<int>(dados.size()),
                                   reinterpret_cast<const unsigned char*>(dados.data()), 0, QR_ECLEVEL_M);
    if (!qr)
        throw EZURoImage("Não foi possível gerar o QRCode");
    const int n = qr->width;
    TZURoBitmap novo;
    // White from SetSize supplies the one-module margin, and the modules are drawn shifted by one.
    // A symbol of 21 modules gives a bitmap of 23 by 23.
    novo.SetSize(n + 2, n + 2, false);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (qr->data[y * n + x] & 1)
                novo.SetCor(x + 1, y + 1, 0x000000);
    QRcode_free(qr);
    // The result is built aside and moved in last, so a failed encoding leaves the caller's bitmap
    // untouched.
    bitmap = std::move(novo);
}

// --- PNG ---------------------------------------------------------------------

namespace
{

// Expects one grey byte a pixel, rows top first with no padding, which is why largura doubles as
// the row stride. libpng's simplified API requires the structure zeroed and its version set before
// use.
void GravarPNGCinza(const std::string& arquivo, const std::vector<std::uint8_t>& cinza, int largura,
                    int altura)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(largura);
    img.height = static_cast<png_uint_32>(altura);
    img.format = PNG_FORMAT_GRAY;
    if (!png_image_write_to_file(&img, arquivo.c_str(), 0, cinza.data(), largura, nullptr))
        throw EZURoImage("Não foi possível gravar " + arquivo + ": " + img.message);
}

} // namespace

void SalvarRasterPNG(const std::string& arquivo, const Bytes& raster, int largura, int altura)
{
    if (largura < 1 || altura < 1)
        throw EZURoImage("Imagem vazia: " + arquivo);
    const size_t R = static_cast<size_t>((largura + 7) / 8);
    // Starts white, so dots that lie past the end of a short raster stay white instead of being
    // read.
    std::vector<std::uint8_t> cinza(static_cast<size_t>(largura) * static_cast<size_t>(altura), 255);
    for (int y = 0; y < altura; ++y)
        for (int x = 0; x < largura; ++x) {
            const size_t at = static_cast<size_t>(y) * R + static_cast<size_t>(x / 8);
            if (at < raster.size() && (static_cast<unsigned char>(raster[at]) >> (7 - x % 8)) & 1)
                cinza[static_cast<size_t>(y) * largura + x] = 0;
        }
    GravarPNGCinza(arquivo, cinza, largura, altura);
}

void SalvarBitmapPNG(const std::string& arquivo, const TZURoBitmap& bitmap, int escala)
{
    const int e = escala < 1 ? 1 : escala;
    const int w = bitmap.Width * e, h = bitmap.Height * e;
    std::vector<std::uint8_t> cinza(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division repeats each source pixel e times both ways: at a scale of 3, x
            // from 0 to 2 reads column 0. Greys are kept, not thresholded.
            std::uint8_t r, g, b;
            ColorToRGBBytes(bitmap.Cor(x / e, y / e), r, g, b);
            cinza[static_cast<size_t>(y) * w + x] = static_cast<std::uint8_t>(0.3 * r + 0.59 * g + 0.11 * b);
        }
    GravarPNGCinza(arquivo, cinza, w, h);
}

std::vector<std::string> LerPNGComoAscII(const std::string& arquivo)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, arquivo.c_str()))
        throw EZURoImage("Não foi possível ler " + arquivo);
    // The format is set after the header has been read and before PNG_IMAGE_SIZE, which derives
    // the buffer size from it. Grey means one byte a pixel, so the index below is y * width + x.
    img.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> cinza(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, cinza.data(), 0, nullptr))
        throw EZURoImage("Não foi possível ler " + arquivo);
    std::vector<std::string> linhas;
    for (png_uint_32 y = 0; y < img.height; ++y) {
        std::string l;
        // 127 is still a dot and 128 is not. A file written by SalvarRasterPNG holds just 0 and
        // 255, so its dots come back unchanged.
        for (png_uint_32 x = 0; x < img.width; ++x)
            l += cinza[y * img.width + x] < 128 ? '1' : '0';
        linhas.push_back(l);
    }
    return linhas;
}
