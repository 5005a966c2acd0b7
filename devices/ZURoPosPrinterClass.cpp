/*
 * Supplies the default command builders that a printer dialect inherits, each returning bytes to
 * its caller instead of writing to a device. Most results come from the table FCmd, so a dialect
 * changes its output by filling that table, and an empty entry yields no bytes. The image commands
 * share one path: a bitmap becomes raster bytes plus width and height, which go to a virtual
 * raster command. Information about the printer is collected separately as name=value lines.
 */
#include "ZURoPosPrinterClass.h"

#include "ZURoFiles.h"
#include "ZURoImage.h"
#include "ZURoPosPrinter.h"

// Byte i comes from bits 8*i and up, so 300 with quantidade 2 gives 0x2C 0x01. The cast to
// unsigned makes negative values shift as plain bit patterns. Keep quantidade at 4 or less,
// because the shift must stay below the width of unsigned; zero gives an empty result.
Bytes IntToLEBytes(int valor, int quantidade)
{
    Bytes r;
    for (int i = 0; i < quantidade; ++i)
        r += static_cast<char>((static_cast<unsigned>(valor) >> (8 * i)) & 0xFF);
    return r;
}

TZURoPosPrinterClass::TZURoPosPrinterClass(TZURoPosPrinter* owner) : fpPosPrinter(owner) {}

TZURoPosPrinterClass::~TZURoPosPrinterClass() = default;

Bytes TZURoPosPrinterClass::ComandoCodBarras(const std::string&, const Bytes& ACodigo)
{
    return ACodigo;
}

Bytes TZURoPosPrinterClass::ComandoQrCode(const Bytes& ACodigo)
{
    return ACodigo;
}

Bytes TZURoPosPrinterClass::ComandoEspacoEntreLinhas(std::uint8_t Espacos)
{
    // Zero selects the default-spacing command and is not sent as a parameter.
    if (Espacos == 0)
        return FCmd.EspacoEntreLinhasPadrao;
    // Without this check, a dialect that has no spacing command would emit the bare parameter byte
    // as if it were text.
    if (FCmd.EspacoEntreLinhas.empty())
        return {};
    return FCmd.EspacoEntreLinhas + static_cast<char>(Espacos);
}

Bytes TZURoPosPrinterClass::ComandoPaginaCodigo(TZURoPosPaginaCodigo)
{
    return {};
}

Bytes TZURoPosPrinterClass::ComandoGaveta(int)
{
    return {};
}

Bytes TZURoPosPrinterClass::ComandoInicializa()
{
    // The owner is dereferenced here without a test, so it must be set before this runs.
    return ComandoEspacoEntreLinhas(fpPosPrinter->EspacoEntreLinhas()) +
           ComandoPaginaCodigo(fpPosPrinter->PaginaDeCodigo());
}

Bytes TZURoPosPrinterClass::ComandoPuloLinhas(int NLinhas)
{
    Bytes r;
    // A blank goes before every feed: NLinhas 2 with the default feed gives " \n \n". Zero or a
    // negative count gives nothing.
    for (int i = 0; i < NLinhas; ++i)
        r += " " + FCmd.PuloDeLinha;
    return r;
}

Bytes TZURoPosPrinterClass::ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar)
{
    switch (TipoFonte) {
    case TZURoPosTipoFonte::ftCondensado:
        return Ligar ? FCmd.LigaCondensado : FCmd.DesligaCondensado;
    case TZURoPosTipoFonte::ftExpandido:
        return Ligar ? FCmd.LigaExpandido : FCmd.DesligaExpandido;
    case TZURoPosTipoFonte::ftNegrito:
        return Ligar ? FCmd.LigaNegrito : FCmd.DesligaNegrito;
    case TZURoPosTipoFonte::ftSublinhado:
        return Ligar ? FCmd.LigaSublinhado : FCmd.DesligaSublinhado;
    case TZURoPosTipoFonte::ftInvertido:
        return Ligar ? FCmd.LigaInvertido : FCmd.DesligaInvertido;
    case TZURoPosTipoFonte::ftItalico:
        return Ligar ? FCmd.LigaItalico : FCmd.DesligaItalico;
    case TZURoPosTipoFonte::ftFonteB:
        // Font B has no off command of its own; switching it off means selecting font A.
        return Ligar ? FCmd.FonteB : FCmd.FonteA;
    case TZURoPosTipoFonte::ftAlturaDupla:
        return Ligar ? FCmd.LigaAlturaDupla : FCmd.DesligaAlturaDupla;
    default:
        return {};
    }
}

void TZURoPosPrinterClass::ArquivoImagemToRasterStr(const std::string& ArquivoImagem, int& AWidth,
                                                    int& AHeight, Bytes& ARasterStr)
{
    // The outputs are reset first, so a blank name or an unreadable file leaves an empty raster
    // instead of the caller's old values.
    AWidth = 0;
    AHeight = 0;
    ARasterStr.clear();
    const std::string nome = TrimText(ArquivoImagem);
    if (nome.empty())
        return;
    Bytes bmp;
    if (!ReadBytesFromFile<EPosPrinterException>(nome, bmp))
        throw EPosPrinterException("Arquivo: " + nome + " não encontrado");
    TZURoBitmap bitmap;
    bitmap.LoadFromBytes(bmp);
    BitmapToRasterStr(bitmap, true, 127, AWidth, AHeight, ARasterStr);
}

Bytes TZURoPosPrinterClass::ComandoImprimirImagemArquivo(const std::string& ArquivoBMP)
{
    int w = 0, h = 0;
    Bytes raster;
    // A blank name does not stop here: the raster command is still called, with no bytes and size
    // 0 x 0, so an override must accept that.
    ArquivoImagemToRasterStr(ArquivoBMP, w, h, raster);
    return ComandoImprimirImagemRasterStr(raster, w, h);
}

Bytes TZURoPosPrinterClass::ComandoGravarLogoArquivo(const std::string& ArquivoBMP)
{
    int w = 0, h = 0;
    Bytes raster;
    ArquivoImagemToRasterStr(ArquivoBMP, w, h, raster);
    return ComandoGravarLogoRasterStr(raster, w, h);
}

Bytes TZURoPosPrinterClass::ComandoImprimirImagemStream(std::istream& ABMPStream)
{
    int w = 0, h = 0;
    Bytes raster;
    // The argument order differs from ArquivoImagemToRasterStr: here the raster comes before the
    // height.
    BMPMonoToRasterStr(ABMPStream, true, w, raster, h);
    return ComandoImprimirImagemRasterStr(raster, w, h);
}

Bytes TZURoPosPrinterClass::ComandoGravarLogoStream(std::istream& ABMPStream)
{
    int w = 0, h = 0;
    Bytes raster;
    BMPMonoToRasterStr(ABMPStream, true, w, raster, h);
    return ComandoGravarLogoRasterStr(raster, w, h);
}

void TZURoPosPrinterClass::AdicionarInfo(const std::string& nome, const std::string& valor)
{
    std::string v = TrimText(valor);
    if (v.empty())
        return;
    // One leading mark is dropped, so "_EPSON" is kept as "EPSON". The empty test came earlier, so
    // a value of just ":" is still stored, as "nome=".
    if (v[0] == ':' || v[0] == '_')
        v.erase(0, 1);
    const std::string linha = nome + "=" + v;
    // The '=' is part of the comparison, so a name does not match a longer one that merely starts
    // with it. A match is replaced in place and keeps its position in the list.
    for (std::string& l : FInfo)
        if (l.compare(0, nome.size() + 1, nome + "=") == 0) {
            l = linha;
            return;
        }
    FInfo.push_back(linha);
}

void TZURoPosPrinterClass::AdicionarInfo(const std::string& nome, bool valor)
{
    AdicionarInfo(nome, std::string(valor ? "1" : "0"));
}

std::string TZURoPosPrinterClass::InfoTexto() const
{
    std::string r;
    for (const std::string& l : FInfo)
        r += l + "\r\n";
    return r;
}
