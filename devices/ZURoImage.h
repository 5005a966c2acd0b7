#pragma once
// Pictures as the bit rasters receipt printers print, and back.
//
// Raster string: the image row by row, top row first, ceil(W / 8) bytes a row,
// the most significant bit the leftmost dot, a 1 bit a printed (black) dot.
// Text art: one line per row, '0' no dot and '1' a dot. Column bands: each
// covers B x 8 rows; for every column from the left, B bytes, the first byte's
// top bit the band's top row (the printers' bit-image column mode).
//
// TZURoBitmap is a small bitmap of our own: either one bit per pixel with a
// two-colour palette (as a monochrome BMP holds it) or a colour per pixel.
// Colours are 0x00BBGGRR (red in the lowest byte). Stateless routines;
// thread-safe.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "ZURoException.h"
#include "ZURoText.h"

class EZURoImage : public EZURoException
{
  public:
    explicit EZURoImage(const std::string& message) : EZURoException(message) {}
};

struct TZURoBitmap {
    int Width = 0;
    int Height = 0;
    // One bit per pixel: Indices hold palette positions (0 or 1) and Palette
    // the two colours; otherwise Pixels hold the colours.
    bool Monocromatico = false;
    std::vector<std::uint32_t> Palette{0x000000, 0xFFFFFF};
    std::vector<std::uint8_t> Indices;
    std::vector<std::uint32_t> Pixels;

    void SetSize(int width, int height, bool monocromatico);
    std::uint32_t Cor(int x, int y) const;
    void SetCor(int x, int y, std::uint32_t cor);

    // Reads a BMP file or BMP bytes (1, 4, 8, 24 or 32 bits a pixel, not
    // compressed); raises EZURoImage for anything else.
    void LoadFromFile(const std::string& arquivo);
    void LoadFromBytes(const Bytes& bmp);
    // BMP bytes: 1 bit a pixel for a monochrome bitmap, else 24.
    Bytes SaveToBytes() const;
};

bool IsBMPStream(std::istream& stream, bool checarMonocromatico);
// A monochrome BMP to a raster; the width comes back rounded up to a multiple
// of 8. Raises EZURoImage for other data, a height below 1, a width below 1 or
// rows that lie past the end of the data.
void BMPMonoToRasterStr(std::istream& stream, bool inverter, int& AWidth, Bytes& ARasterStr, int& AHeight);
void RasterStrToAscII(const Bytes& ARasterStr, int AWidth, bool inverter, std::vector<std::string>& lista);
void AscIIToRasterStr(const std::vector<std::string>& lista, int& AWidth, int& AHeight, Bytes& ARasterStr);
void RasterStrToColumnStr(const Bytes& ARasterStr, int AWidth, std::vector<Bytes>& lista, int bytesPorColuna);
void AscIIToColumnStr(const std::vector<std::string>& linhas, int bytesPorColuna, std::vector<Bytes>& lista,
                      int& AWidth, int& AHeight);
void ColorToRGBBytes(std::uint32_t cor, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
void BitmapToRasterStr(const TZURoBitmap& bitmap, bool inverter, std::uint8_t limiar, int& AWidth,
                       int& AHeight, Bytes& ARasterStr);
// The QR code of the text, one pixel per module with a quiet zone of one
// module, black on white. Encoded with libqrencode at error level M, in 8-bit
// mode (the encoding names how the text's bytes are taken: "UTF-8" keeps
// them, anything else converts the UTF-8 text to that code page first).
void QRCodeParaBitmap(const std::string& texto, TZURoBitmap& bitmap,
                      const std::string& codificacao = "UTF-8");

// A raster as a black-and-white PNG file (1 bits black), and back.
void SalvarRasterPNG(const std::string& arquivo, const Bytes& raster, int largura, int altura);
// A bitmap, each pixel scaled by the factor, as a PNG file.
void SalvarBitmapPNG(const std::string& arquivo, const TZURoBitmap& bitmap, int escala = 1);
// A PNG file as text art ('1' for pixels darker than middle grey).
std::vector<std::string> LerPNGComoAscII(const std::string& arquivo);
