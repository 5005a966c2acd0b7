/*
 * Defines the values passed between the receipt printer and its settings: dialects, code pages,
 * fonts, alignments and status flags. Fonts and statuses travel as TZURoConjunto sets, which pack
 * one enumeration value per bit. TZURoConfigQRCode pulls numbers into range as they are set, while
 * the other configuration structs are plain fields that store what they are given. The functions
 * declared here convert enumeration values to names or numbers, and a name or number back to a
 * dialect.
 */
#pragma once
// Types of the receipt printer: dialects, code pages, fonts, alignment, the
// status set and the configuration objects. Ordinals are stored data: keep
// the order.

#include <cstdint>
#include <string>

#include "ZURoException.h"

class EPosPrinterException : public EZURoException
{
  public:
    explicit EPosPrinterException(const std::string& message) : EZURoException(message) {}
};

// A dialect that cannot print logos under the configured key codes.
class EPosPrinterLogoRecusado : public EPosPrinterException
{
  public:
    explicit EPosPrinterLogoRecusado(const std::string& message) : EPosPrinterException(message) {}
};

// The third field of a receipt printer's line in the USB device table is one of these ordinals: a
// line ending in ";1;12" selects ppEscSunmi.
enum class TZURoPosPrinterModelo {
    ppTexto,
    ppEscPosEpson,
    ppEscBematech,
    ppEscDaruma,
    ppEscVox,
    ppEscDiebold,
    ppEscEpsonP2,
    ppCustomPos,
    ppEscPosStar,
    ppEscZJiang,
    ppEscGPrinter,
    ppEscDatecs,
    ppEscSunmi,
    ppExterno,
};
enum class TZURoPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
enum class TZURoPosTipoCorte { ctTotal, ctParcial };
enum class TZURoPosDirecao {
    dirEsquerdaParaDireita,
    dirTopoParaBaixo,
    dirDireitaParaEsquerda,
    dirBaixoParaTopo
};
enum class TZURoPosTipoFonte {
    ftNormal,
    ftCondensado,
    ftExpandido,
    ftNegrito,
    ftSublinhado,
    ftInvertido,
    ftItalico,
    ftFonteB,
    ftAlturaDupla
};
enum class TZURoPosTipoAlinhamento { alEsquerda, alCentro, alDireita };
enum class TZURoPosTipoStatus {
    stErro,
    stApenasEscrita,
    stPoucoPapel,
    stSemPapel,
    stGavetaAberta,
    stImprimindo,
    stOffLine,
    stTampaAberta,
    stErroLeitura,
    stSlip,
    stMICR,
    stAguardandoSlip,
    stTOF,
    stBOF
};

// A set of enumeration values, element n at bit n.
template <typename E> class TZURoConjunto
{
  public:
    TZURoConjunto() = default;
    TZURoConjunto(std::initializer_list<E> itens)
    {
        for (E e : itens)
            Incluir(e);
    }
    bool Contem(E e) const { return (FBits >> static_cast<int>(e)) & 1u; }
    // The shift is done in int, so the result is cast back to 16 bits. With stPoucoPapel, ordinal
    // 2, the mask is 4; adding a value twice changes nothing.
    void Incluir(E e) { FBits = static_cast<std::uint16_t>(FBits | (1u << static_cast<int>(e))); }
    void Excluir(E e) { FBits = static_cast<std::uint16_t>(FBits & ~(1u << static_cast<int>(e))); }
    bool Vazio() const { return FBits == 0; }
    std::uint16_t Bits() const { return FBits; }
    bool operator==(const TZURoConjunto& o) const { return FBits == o.FBits; }

  private:
    // Sixteen bits hold ordinals 0 to 15. The largest enumeration used here, TZURoPosTipoStatus,
    // ends at 13; a value at 16 or above would be lost in the cast, so a longer enumeration needs
    // a wider type here and in Bits.
    std::uint16_t FBits = 0;
};

using TZURoPosFonte = TZURoConjunto<TZURoPosTipoFonte>;
using TZURoPosPrinterStatus = TZURoConjunto<TZURoPosTipoStatus>;

std::string NomeModeloPosPrinter(TZURoPosPrinterModelo modelo);
// The dialect named by its name ("ppEscPosEpson") or its number ("1"); false for any other text.
bool ModeloPosPrinterPorTexto(const std::string& texto, TZURoPosPrinterModelo& modelo);
std::string NomeTipoStatus(TZURoPosTipoStatus status);
// The Windows code page number: 0 for pcNone, 65001 for pcUTF8.
int NumeroPaginaCodigo(TZURoPosPaginaCodigo pagina);

class TZURoConfigQRCode
{
  public:
    int Tipo() const { return FTipo; }
    // Values outside 1 to 2 are moved to the nearer limit without an error: 0 becomes 1 and 7
    // becomes 2.
    void SetTipo(int v) { FTipo = v < 1 ? 1 : v > 2 ? 2 : v; }
    int LarguraModulo() const { return FLarguraModulo; }
    void SetLarguraModulo(int v) { FLarguraModulo = v < 1 ? 1 : v > 16 ? 16 : v; }
    int ErrorLevel() const { return FErrorLevel; }
    // The level is kept within 0 to 3, so 9 is stored as 3.
    void SetErrorLevel(int v) { FErrorLevel = v < 0 ? 0 : v > 3 ? 3 : v; }

  private:
    int FTipo = 2;
    int FLarguraModulo = 4;
    int FErrorLevel = 0;
};

struct TZURoConfigLogo {
    bool IgnorarLogo = false;
    std::uint8_t KeyCode1 = 32;
    std::uint8_t KeyCode2 = 32;
    std::uint8_t FatorX = 1;
    std::uint8_t FatorY = 1;
};

struct TZURoConfigGaveta {
    bool SinalInvertido = false;
    std::uint8_t TempoON = 50;
    std::uint8_t TempoOFF = 200;
};

struct TZURoConfigModoPagina {
    int Largura = 0;
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    TZURoPosDirecao Direcao = TZURoPosDirecao::dirEsquerdaParaDireita;
    std::uint8_t EspacoEntreLinhas = 0;
};
