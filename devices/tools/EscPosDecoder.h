#pragma once
// Decodes an ESC/POS byte stream into a transcript of the paper, as the
// printer emulator and the tests read it:
//   text lines       the line in UTF-8 (code page of ESC "t"), alignment of
//                    ESC "a" applied in the font's column count (48 normal,
//                    64 condensed, 24 expanded), trailing blanks dropped;
//                    attributes marked where they change: {N} bold, {S}
//                    underline, {E} expanded, {A} double height, {C}
//                    condensed, {I} inverse, {B} font B, closed by {/N} ...
//   events           "[INICIALIZA]", "[CORTE TOTAL]", "[CORTE PARCIAL]",
//                    "[GAVETA 1]", "[BEEP]", "[CODBARRAS EAN13 largura=2
//                    altura=50 texto=2: 789...]", "[QRCODE modelo=2 modulo=4
//                    nivel=0: dados]", "[MODO PAGINA]", "[REGIAO ...]",
//                    "[POSICAO x,y]", "[IMPRIME PAGINA]", "[FIM MODO PAGINA]";
//                    the real-time commands DLE DC4 fn: "[GAVETA 1 TEMPO REAL]"
//                    (fn 1, the drawer pulse on pin 2; "[GAVETA 2 TEMPO REAL]"
//                    on pin 5), "[DESLIGAR]" (fn 2, the power-off sequence),
//                    "[STATUS TEMPO REAL m]" (fn 7), "[LIMPA BUFFER]" (fn 8),
//                    "[TEMPO REAL fn]" for any other function
//   rasters          "[IMAGEM WxH: imagem-1.png]" (print buffer),
//                    "[LOGO GRAVADO 32,32 WxH: logo-32-32.png]",
//                    "[LOGO 32,32: logo-32-32.png]", "[IMAGEM COLUNAS WxH:
//                    colunas-1.png]" (ESC "*" bands), "[LOGO LEGADO 1 ...]"
// PNG files go to the output folder when one is given.
// Requests (DLE EOT n, GS "I" n) are handed to Responder, whose answer goes
// to OnResposta.
// With Dialeto set ("bematech", "elgin", "daruma", "diebold", "custom",
// "star", "zjiang", "gprinter", "datecs", "sunmi", "epsonp2") the commands of
// that family are read as well (its fonts, alignment, cut, drawer, beep,
// barcode and QR commands and its status and identification requests), and
// give the same transcript lines as their ESC/POS counterparts.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ZURoText.h"

// The printer states the emulator can play.
enum class TEstadoEmulador { Pronto, PoucoPapel, SemPapel, TampaAberta, OffLine, GavetaAberta };
bool EstadoEmuladorPorNome(const std::string& nome, TEstadoEmulador& estado);
// The printer's answer to a request in a state (empty for none).
Bytes RespostaEscPos(TEstadoEmulador estado, const Bytes& pedido);
bool DialetoEmuladorValido(const std::string& dialeto);

// The answers of an emulated printer of a family, with an optional slip
// station: with LeiturasAteCheque >= 0 it reports a cheque station and MICR
// reader, the slip status says "waiting for the slip" for that many readings
// and then "top of form"; a negative value other than -1 never brings the
// slip (-1: no slip station). FS "b" answers with LinhaCMC7.
class TRespostaEmulador
{
  public:
    TEstadoEmulador Estado = TEstadoEmulador::Pronto;
    std::string Dialeto;
    int LeiturasAteCheque = -1;
    std::string LinhaCMC7;

    Bytes Responder(const Bytes& pedido);

  private:
    int FLeiturasSlip = 0;
};

class TEscPosDecoder
{
  public:
    explicit TEscPosDecoder(std::string pastaSaida = {});

    void Alimentar(const Bytes& dados);
    // Ends a pending line and image.
    void Finalizar();
    const std::vector<std::string>& Linhas() const { return FLinhas; }
    std::string Transcricao() const;
    // The events alone, in order (the "[...]" lines the commands gave): a
    // printed text that looks like one is not among them.
    const std::vector<std::string>& Eventos() const { return FEventos; }

    std::string Dialeto;
    std::function<Bytes(const Bytes& pedido)> Responder;
    std::function<void(const Bytes& resposta)> OnResposta;

  private:
    struct Caractere {
        std::string texto; // UTF-8
        unsigned atributos;
    };
    // Parses one command at the start of the pending bytes; 0 when incomplete.
    size_t Comando(std::string_view b);
    // The same for the commands of Dialeto; kNaoTratado for the rest.
    static constexpr size_t kNaoTratado = static_cast<size_t>(-1);
    size_t ComandoDialeto(std::string_view b);
    // DLE DC4 fn ...: the real-time commands (0 when incomplete).
    size_t TempoReal(std::string_view b);
    void CodigoBarras(const std::string& simbologia, const Bytes& dados, int largura, int altura, int texto);
    void QRCode(const Bytes& dados, int modulo, int nivel);
    void Texto(unsigned char c);
    void FecharLinha(bool forcar);
    void Evento(const std::string& linha);
    void FecharColunas();
    std::string SalvarPNG(const std::string& nome, const Bytes& raster, int largura, int altura);
    void Pedido(const Bytes& pedido);
    int ColunasFonte() const;

    std::string FPasta;
    Bytes FPendente;
    std::vector<std::string> FLinhas;
    std::vector<std::string> FEventos;
    std::vector<Caractere> FLinha;
    bool FLinhaIniciada = false;
    unsigned FAtributos = 0;
    int FAlinhamento = 0;
    int FPagina = 437;
    int FBarraLargura = 2, FBarraAltura = 162, FBarraTexto = 0;
    int FQrModelo = 2, FQrModulo = 3, FQrNivel = 0;
    Bytes FQrDados;
    int FModoPaginaX = 0;
    Bytes FBufferRaster;
    int FBufferLargura = 0, FBufferAltura = 0;
    std::map<std::string, std::string> FLogos;
    std::vector<std::string> FColunasLinhas; // text art of the ESC "*" bands so far
    int FImagens = 0;
};
