/*
 * Separates data from behaviour: a derived dialect fills the protected tables and overrides the
 * virtual operations whose defaults do not fit. The non-virtual image functions load a picture and
 * pass its raster to the virtual raster operations, so overriding those two covers both files and
 * streams. Several accessors return references to the live tables, so a caller can still alter a
 * dialect after it is built.
 */
#pragma once
// The printer dialect base: the command table, the column ratios, the tags a
// dialect cannot honour and every command operation with its default. Used as
// it is, it is the plain-text dialect (ppTexto): every command is empty, so
// tagged text prints as bare text.

#include <istream>
#include <string>
#include <vector>

#include "ZURoPosPrinterTypes.h"
#include "ZURoText.h"

// Only pointers to the printer are used here, so the forward declaration is enough and this header
// need not include the printer's own.
class TZURoPosPrinter;

// An entry left empty means the dialect has no such command, and the operations built on it then
// return nothing. Only the line feed and the form feed start with a value.
struct TZURoPosComandos {
    Bytes Beep, AlinhadoCentro, AlinhadoDireita, AlinhadoEsquerda, CorteParcial, DesligaAlturaDupla,
        DesligaInvertido, DesligaModoPagina, EspacoEntreLinhasPadrao, ImprimePagina, LigaAlturaDupla,
        LigaInvertido, FonteNormal, LigaCondensado, CorteTotal, EspacoEntreLinhas, LigaExpandido,
        DesligaCondensado, DesligaExpandido, DesligaItalico, DesligaNegrito, DesligaSublinhado, FonteA,
        FonteB, LigaItalico, LigaModoPagina, LigaNegrito, LigaSublinhado, PuloDeLinha = "\n",
                                                                          PuloDePagina = "\f", Zera;
    // Assigning a fresh object brings the initialisers back, so PuloDeLinha returns to "\n" and
    // does not end up empty.
    void Clear() { *this = TZURoPosComandos(); }
};

struct TZURoPosRazaoColunaFonte {
    double Condensada = 0.75;
    double Expandida = 2.0;
};

struct TZURoPonto2D {
    int X = 0;
    int Y = 0;
};

class TZURoPosPrinterClass
{
  public:
    explicit TZURoPosPrinterClass(TZURoPosPrinter* owner);
    virtual ~TZURoPosPrinterClass();

    virtual void AntesDecodificar(Bytes&) {}
    virtual void AdicionarBlocoResposta(const Bytes&) {}
    virtual void DepoisDecodificar(Bytes&) {}
    // False reports that the tag was not translated; the output argument is then left untouched.
    virtual bool TraduzirTag(const std::string&, Bytes&) { return false; }
    virtual bool TraduzirTagBloco(const std::string&, const Bytes&, Bytes&) { return false; }
    virtual Bytes ComandoCodBarras(const std::string& ATag, const Bytes& ACodigo);
    virtual Bytes ComandoQrCode(const Bytes& ACodigo);
    virtual Bytes ComandoEspacoEntreLinhas(std::uint8_t Espacos);
    virtual Bytes ComandoPaginaCodigo(TZURoPosPaginaCodigo APagCodigo);
    virtual Bytes ComandoGaveta(int NumGaveta = 1);
    virtual Bytes ComandoInicializa();
    virtual Bytes ComandoPuloLinhas(int NLinhas);
    virtual Bytes ComandoFonte(TZURoPosTipoFonte TipoFonte, bool Ligar);
    virtual Bytes ComandoConfiguraModoPagina() { return {}; }
    virtual Bytes ComandoPosicionaModoPagina(TZURoPonto2D) { return {}; }
    virtual Bytes ComandoCarregaCheque(bool, int) { return {}; }
    virtual Bytes ComandoEjetarCheque() { return {}; }
    virtual void Configurar() {}
    virtual void LerStatus(TZURoPosPrinterStatus&) {}
    virtual std::string LerInfo() { return {}; }
    virtual Bytes ComandoLerCMC7(int) { return {}; }
    virtual Bytes LeituraCheque() { return {}; }
    // Image files and image streams both end here, so with this default an image yields no bytes
    // and raises no error.
    virtual Bytes ComandoImprimirImagemRasterStr(const Bytes&, int, int) { return {}; }
    virtual Bytes ComandoLogo() { return {}; }
    virtual Bytes ComandoGravarLogoRasterStr(const Bytes&, int, int) { return {}; }
    virtual Bytes ComandoApagarLogo() { return {}; }

    Bytes ComandoImprimirImagemArquivo(const std::string& ArquivoBMP);
    Bytes ComandoGravarLogoArquivo(const std::string& ArquivoBMP);
    Bytes ComandoImprimirImagemStream(std::istream& ABMPStream);
    Bytes ComandoGravarLogoStream(std::istream& ABMPStream);
    // A BMP file as a raster (dark pixels print); all empty for a blank name.
    void ArquivoImagemToRasterStr(const std::string& ArquivoImagem, int& AWidth, int& AHeight,
                                  Bytes& ARasterStr);
    void AdicionarInfo(const std::string& nome, const std::string& valor);
    // Needed because a string literal converts to bool more readily than to std::string. Without
    // this overload, a value such as "abc" would pick the bool version and be stored as 1.
    void AdicionarInfo(const std::string& nome, const char* valor)
    {
        AdicionarInfo(nome, std::string(valor));
    }
    void AdicionarInfo(const std::string& nome, bool valor);

    // Returns the table itself, so a change made through it shows in the next command built.
    TZURoPosComandos& Cmd() { return FCmd; }
    TZURoPosRazaoColunaFonte& RazaoColunaFonte() { return FRazaoColunaFonte; }
    std::vector<std::string>& TagsNaoSuportadas() { return FTagsNaoSuportadas; }
    // name=value lines.
    std::vector<std::string>& Info() { return FInfo; }
    std::string InfoTexto() const;
    const std::string& ModeloStr() const { return fpModeloStr; }
    TZURoPosPrinter* PosPrinter() const { return fpPosPrinter; }
    void SetPosPrinter(TZURoPosPrinter* p) { fpPosPrinter = p; }

  protected:
    TZURoPosComandos FCmd;
    TZURoPosRazaoColunaFonte FRazaoColunaFonte;
    std::vector<std::string> FTagsNaoSuportadas;
    std::vector<std::string> FInfo;
    std::string fpModeloStr = "Texto";
    // Not owned: the destructor leaves it alone, so the printer must stay alive as long as
    // commands that read its settings are built.
    TZURoPosPrinter* fpPosPrinter;
};

// Bytes of a 16-bit value, low byte first.
Bytes IntToLEBytes(int valor, int quantidade);
