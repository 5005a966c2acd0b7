/*
 * Turns a stream of printer commands into a readable transcript and plays the printer's side of
 * status requests. Alimentar buffers the bytes and has Comando decode one command at a time, with
 * ComandoDialeto tried first when a dialect is set. Characters gather in FLinha and column
 * graphics in FColunasLinhas until something closes them, so Finalizar has to run before the
 * transcript is read for the last time. Requests go out through the Responder callback and its
 * answer reaches OnResposta. TRespostaEmulador::Responder builds such answers from a simulated
 * state and falls back on RespostaEscPos.
 */
#include "EscPosDecoder.h"

#include <algorithm>
#include <sstream>

#include "ZURoImage.h"
#include "ZURoPosPrinterClass.h"

namespace
{

// One bit per attribute, so a character carries its whole style in one number. A new bit needs an
// entry in kMarcas as well, or FecharLinha writes no tag for it.
enum Atributo : unsigned {
    atNegrito = 1,
    atSublinhado = 2,
    atExpandido = 4,
    atAlturaDupla = 8,
    atCondensado = 16,
    atInvertido = 32,
    atFonteB = 64
};

// Tags are written in this order when several attributes change at once: bold with underline opens
// as {N}{S} and closes as {/N}{/S}.
const struct {
    unsigned bit;
    const char* marca;
} kMarcas[] = {{atNegrito, "N"},    {atSublinhado, "S"}, {atExpandido, "E"}, {atAlturaDupla, "A"},
               {atCondensado, "C"}, {atInvertido, "I"},  {atFonteB, "B"}};

// Goes through unsigned char because plain char may be signed: byte 0xE9 has to read as 233, not
// as a negative number. The caller makes sure that i is in range.
unsigned U8(std::string_view b, size_t i)
{
    return static_cast<unsigned char>(b[i]);
}
// Low byte first: 2C 01 gives 0x2C + 0x01 * 256 = 300. Both bytes must be present.
unsigned LE16(std::string_view b, size_t i)
{
    return U8(b, i) | U8(b, i + 1) << 8;
}

void Ligar(unsigned& atributos, unsigned bit, bool ligar)
{
    if (ligar)
        atributos |= bit;
    else
        atributos &= ~bit;
}

// GS k numbers most symbologies twice, from 0 for data ended by NUL and from 65 for data with a
// length byte. Both map to one name, so the transcript does not depend on the form used. An
// unknown number stays visible, as in TIPO80.
std::string NomeSimbologia(unsigned m)
{
    switch (m) {
    case 0:
    case 65:
        return "UPCA";
    case 1:
    case 66:
        return "UPCE";
    case 2:
    case 67:
        return "EAN13";
    case 3:
    case 68:
        return "EAN8";
    case 4:
    case 69:
        return "CODE39";
    case 5:
    case 70:
        return "ITF";
    case 6:
    case 71:
        return "CODABAR";
    case 72:
        return "CODE93";
    case 73:
        return "CODE128";
    case 82:
        return "MSI";
    default:
        return "TIPO" + std::to_string(m);
    }
}

// CODE128 data as text: the code-set prefix, and subset C bytes as digit pairs.
std::string DadosCodigoBarras(unsigned m, const Bytes& dados)
{
    // Other symbologies, and CODE128 data that does not start with "{", pass through unchanged.
    if (m != 73 || dados.size() < 2 || dados[0] != '{')
        return dados;
    std::string r = dados.substr(0, 2);
    if (dados[1] == 'C') {
        for (size_t i = 2; i < dados.size(); ++i) {
            const unsigned v = static_cast<unsigned char>(dados[i]);
            // A subset C byte is a value from 0 to 99, so "{C" followed by 0x0C 0x22 (12 and 34)
            // reads "{C1234". The % 10 on the tens keeps the character a digit for larger values:
            // 105 gives "05".
            r += static_cast<char>('0' + v / 10 % 10);
            r += static_cast<char>('0' + v % 10);
        }
        return r;
    }
    return r + dados.substr(2);
}

int PaginaPorNumero(unsigned n)
{
    switch (n) {
    case 0:
        return 437;
    case 2:
        return 850;
    case 3:
        return 860;
    case 16:
        return 1252;
    case 18:
        return 852;
    // Unknown numbers decode as page 437, the same page that ESC @ restores.
    default:
        return 437;
    }
}

} // namespace

// The match is exact, case included. On a false return estado keeps the value the caller had in
// it.
bool EstadoEmuladorPorNome(const std::string& nome, TEstadoEmulador& estado)
{
    static const std::pair<const char*, TEstadoEmulador> nomes[] = {
        {"pronto", TEstadoEmulador::Pronto},      {"pouco-papel", TEstadoEmulador::PoucoPapel},
        {"sem-papel", TEstadoEmulador::SemPapel}, {"tampa-aberta", TEstadoEmulador::TampaAberta},
        {"offline", TEstadoEmulador::OffLine},    {"gaveta-aberta", TEstadoEmulador::GavetaAberta}};
    for (const auto& [n, e] : nomes)
        if (nome == n) {
            estado = e;
            return true;
        }
    return false;
}

// Answers the common ESC/POS requests. An empty result means no answer, and TEscPosDecoder::Pedido
// then sends nothing. The size is tested before the bytes, so a short request is not read past its
// end.
Bytes RespostaEscPos(TEstadoEmulador estado, const Bytes& pedido)
{
    using E = TEstadoEmulador;
    if (pedido.size() >= 3 && pedido[0] == 0x10 && pedido[1] == 0x04) {
        unsigned v = 0x12; // the fixed bits 1 and 4
        switch (pedido[2]) {
        // The drawer bit is set while the drawer is closed: a ready printer answers 0x16, one with
        // the drawer open 0x12 and one without paper 0x1E.
        case 1:
            if (estado != E::GavetaAberta)
                v |= 0x04; // drawer closed
            if (estado == E::OffLine || estado == E::SemPapel || estado == E::TampaAberta)
                v |= 0x08;
            break;
        case 2:
            if (estado == E::TampaAberta)
                v |= 0x04;
            if (estado == E::SemPapel)
                v |= 0x20;
            break;
        // Both bits of a pair are set together: low paper gives 0x12 | 0x0C = 0x1E and no paper
        // 0x12 | 0x60 = 0x72.
        case 4:
            if (estado == E::PoucoPapel)
                v |= 0x0C;
            if (estado == E::SemPapel)
                v |= 0x60;
            break;
        default:
            break;
        }
        return Bytes(1, static_cast<char>(v));
    }
    if (pedido.size() >= 3 && pedido[0] == 0x1D && pedido[1] == 'I') {
        switch (pedido[2]) {
        case 'A':
            // The NUL is added separately because a string built from a literal stops at the first
            // NUL. It ends the text for the reader, as the "_" begins it.
            return Bytes("_1.0.0") + '\0';
        case 'B':
            return Bytes("_PDV") + '\0';
        case 'C':
            return Bytes("_ESCPOS-EMU") + '\0';
        case 'D':
            return Bytes("_EMU0001") + '\0';
        // The parameter may come as a digit or as a binary value, and both get the same answer.
        case '2':
        case 2:
            return Bytes(1, '\x02'); // cutter, no slip station
        case '1':
        case 1:
            return Bytes(1, '\x20');
        default:
            return Bytes(1, '\0');
        }
    }
    return {};
}

TEscPosDecoder::TEscPosDecoder(std::string pastaSaida) : FPasta(std::move(pastaSaida)) {}

std::string TEscPosDecoder::Transcricao() const
{
    std::string r;
    for (const std::string& l : FLinhas)
        r += l + "\n";
    return r;
}

// Judged by the first character of the pending line, or by the current attributes when there is
// none. Condensed is tested first, so a line both condensed and expanded counts as 64 columns.
// FecharLinha uses the width for padding and does not wrap longer lines.
int TEscPosDecoder::ColunasFonte() const
{
    unsigned a = FLinha.empty() ? FAtributos : FLinha.front().atributos;
    if (a & atCondensado)
        return 64;
    if (a & atExpandido)
        return 24;
    return 48;
}

// The character keeps the attributes in force when it arrives, so later changes do not affect it.
// FecharColunas runs first, so a pending picture enters the transcript before the text that
// follows it.
void TEscPosDecoder::Texto(unsigned char c)
{
    FecharColunas();
    // Every page the printers speak keeps ASCII as it is.
    const std::string texto =
        c < 0x80 ? std::string(1, static_cast<char>(c)) : CodePageToWide(std::string(1, static_cast<char>(c)), FPagina);
    // One entry per printed character, even if its converted text takes several bytes; FecharLinha
    // relies on this when it uses the size as a number of columns.
    FLinha.push_back({texto, FAtributos});
    FLinhaIniciada = true;
}

// Joins the pending characters into one transcript line with padding and attribute tags. With
// forcar a line is added even when nothing is pending, which is how a line feed alone gives a
// blank line.
void TEscPosDecoder::FecharLinha(bool forcar)
{
    if (!forcar && !FLinhaIniciada)
        return;
    const int largura = ColunasFonte();
    const int n = static_cast<int>(FLinha.size());
    int antes = 0;
    // The alignment is the one in force when the line closes, not when its characters came. Ten
    // characters in 48 columns get (48 - 10) / 2 = 19 spaces when centred and 38 on the right; a
    // line that fills the width gets none.
    if (FAlinhamento == 1 && n < largura)
        antes = (largura - n) / 2;
    else if (FAlinhamento == 2 && n < largura)
        antes = largura - n;
    std::string linha(static_cast<size_t>(antes), ' ');
    unsigned atual = 0;
    // Writes only the difference between two attribute sets, closings first: going from bold to
    // underline gives {/N}{S}.
    const auto trocar = [&](unsigned novo) {
        for (const auto& m : kMarcas)
            if ((atual & m.bit) && !(novo & m.bit))
                linha += std::string("{/") + m.marca + "}";
        for (const auto& m : kMarcas)
            if (!(atual & m.bit) && (novo & m.bit))
                linha += std::string("{") + m.marca + "}";
        atual = novo;
    };
    // Attributes of trailing blanks do not show on paper.
    int ultimo = n - 1;
    while (ultimo >= 0 && FLinha[static_cast<size_t>(ultimo)].texto == " ")
        --ultimo;
    for (int i = 0; i <= ultimo; ++i) {
        const Caractere& c = FLinha[static_cast<size_t>(i)];
        // A blank with other attributes leaves the tags alone, so two bold words with a plain
        // space between them give {N}AB CD{/N} instead of two pairs.
        if (c.texto != " " || c.atributos == atual)
            trocar(c.atributos);
        linha += c.texto;
    }
    // Closes the tags still open, because atual starts at 0 again for the next line.
    trocar(0);
    // A line of blanks is nothing but padding by now and becomes an empty line.
    while (!linha.empty() && linha.back() == ' ')
        linha.pop_back();
    FLinhas.push_back(linha);
    FLinha.clear();
    FLinhaIniciada = false;
}

// Records something other than text. Pending graphics and text are closed first, which keeps the
// transcript in print order and splits a line when the event comes in its middle. The event also
// goes to FEventos, apart from the text lines.
void TEscPosDecoder::Evento(const std::string& linha)
{
    FecharColunas();
    FecharLinha(false);
    FLinhas.push_back(linha);
    FEventos.push_back(linha);
}

// The name comes back even when no file is written, for want of a folder or of a size, so the
// transcript reads the same with and without an output folder.
std::string TEscPosDecoder::SalvarPNG(const std::string& nome, const Bytes& raster, int largura, int altura)
{
    if (!FPasta.empty() && largura > 0 && altura > 0)
        SalvarRasterPNG(FPasta + "/" + nome, raster, largura, altura);
    return nome;
}

// Ends the picture that ESC * bands have built up. ESC * closes the text line before it adds a
// band, and Texto calls this method before it adds a character, so a line and a picture are not
// pending together.
void TEscPosDecoder::FecharColunas()
{
    if (FColunasLinhas.empty())
        return;
    std::vector<std::string> arte;
    // The swap empties the field at once, so the same bands are not reported again by the next
    // call.
    arte.swap(FColunasLinhas);
    int w = 0, h = 0;
    Bytes raster;
    AscIIToRasterStr(arte, w, h, raster);
    // Comando counts up FImagens for raster images too, so the numbers run on across both kinds:
    // colunas-1.png can be followed by imagem-2.png.
    const std::string nome = SalvarPNG("colunas-" + std::to_string(++FImagens) + ".png", raster, w, h);
    FLinhas.push_back("[IMAGEM COLUNAS " + std::to_string(w) + "x" + std::to_string(h) + ": " + nome + "]");
    FEventos.push_back(FLinhas.back());
}

// Handles DLE DC4 with b still starting at the DLE, so the function number is byte 2. The result
// follows the rule of Comando: bytes used, or 0 while some are missing.
size_t TEscPosDecoder::TempoReal(std::string_view b)
{
    if (b.size() < 3)
        return 0;
    const unsigned fn = U8(b, 2);
    switch (fn) {
    case 1: // DLE DC4 1 m t: the drawer pulse, m 0 on pin 2 (drawer 1), 1 on pin 5 (drawer 2)
        if (b.size() < 5)
            return 0;
        Evento(std::string("[GAVETA ") + (U8(b, 3) == 1 || U8(b, 3) == '1' ? "2" : "1") + " TEMPO REAL]");
        return 5;
    case 2: // DLE DC4 2 1 8: the power-off sequence
        if (b.size() < 5)
            return 0;
        Evento("[DESLIGAR]");
        return 5;
    case 7: // DLE DC4 7 m: a status sent back at once
        if (b.size() < 4)
            return 0;
        Evento("[STATUS TEMPO REAL " + std::to_string(U8(b, 3)) + "]");
        return 4;
    // Three bytes of command and seven of data. Text received earlier stays in the transcript, as
    // Evento closes the pending line before it adds the event.
    case 8: // DLE DC4 8 d1..d7: the receive and print buffers emptied
        if (b.size() < 10)
            return 0;
        Evento("[LIMPA BUFFER]");
        return 10;
    default:
        Evento("[TEMPO REAL " + std::to_string(fn) + "]");
        return 3;
    }
}

// Both callbacks are optional. Without Responder the request is dropped, and an empty answer is
// not passed on to OnResposta.
void TEscPosDecoder::Pedido(const Bytes& pedido)
{
    if (!Responder)
        return;
    const Bytes r = Responder(pedido);
    if (!r.empty() && OnResposta)
        OnResposta(r);
}

// Input may be cut anywhere. The bytes of an incomplete command stay in FPendente and are decoded
// again from its first byte when more arrive: 1B in one call and 40 in the next give one
// [INICIALIZA].
void TEscPosDecoder::Alimentar(const Bytes& dados)
{
    FPendente += dados;
    size_t pos = 0;
    while (pos < FPendente.size()) {
        // The view points into FPendente, so the buffer must not change while the loop runs. A
        // callback reached through Pedido therefore must not call Alimentar, and the used bytes
        // are erased only after the loop.
        const size_t n = Comando(std::string_view(FPendente).substr(pos));
        if (n == 0)
            break;
        pos += n;
    }
    FPendente.erase(0, pos);
}

// Closes a picture or line that no line feed or event has ended. An incomplete command stays in
// FPendente and is not reported.
void TEscPosDecoder::Finalizar()
{
    FecharColunas();
    FecharLinha(false);
}

// Decodes the command at the start of b, which must not be empty, and returns its length in bytes.
// A result of 0 asks for more input, and the command is then read again from its start; an event
// raised before a length check would appear twice.
size_t TEscPosDecoder::Comando(std::string_view b)
{
    if (!Dialeto.empty()) {
        // A dialect can give the same bytes another meaning or length, so it is asked first.
        // kNaoTratado hands the command to the common code below.
        const size_t n = ComandoDialeto(b);
        if (n != kNaoTratado)
            return n;
    }
    const unsigned c = U8(b, 0);
    const size_t t = b.size();
    const auto precisa = [&](size_t n) { return t >= n; };
    if (c == 0x0A) {
        // Dropping the line feed keeps the picture open, so bands sent one after another join: two
        // bands of 24 rows make one picture of 48 rows.
        if (!FColunasLinhas.empty())
            return 1; // the line feed after a column band
        FecharLinha(true);
        return 1;
    }
    if (c == 0x0D)
        return 1;
    if (c == 0x0C) {
        FecharLinha(false);
        return 1;
    }
    if (c == 0x0F) {
        Ligar(FAtributos, atCondensado, true);
        return 1;
    }
    if (c == 0x12) {
        Ligar(FAtributos, atCondensado, false);
        return 1;
    }
    if (c == 0x10) { // DLE
        if (!precisa(2))
            return 0;
        if (U8(b, 1) == 0x04) {
            if (!precisa(3))
                return 0;
            // DLE EOT 8 has one parameter byte more than the other status requests, and the answer
            // depends on it.
            if (U8(b, 2) == 8) {
                if (!precisa(4))
                    return 0;
                Pedido(Bytes(b.substr(0, 4)));
                return 4;
            }
            Pedido(Bytes(b.substr(0, 3)));
            return 3;
        }
        if (U8(b, 1) == 0x05)
            return precisa(3) ? 3 : 0;
        if (U8(b, 1) == 0x14) // DC4: a real-time command, carried out as it arrives
            return TempoReal(b);
        return 2;
    }
    if (c == 0x1B) { // ESC
        if (!precisa(2))
            return 0;
        const unsigned k = U8(b, 1);
        switch (k) {
        case '@':
            // Has to come before the resets, because it closes the pending line, which still needs
            // the old alignment. Bar code settings, QR settings and stored logos survive the
            // reset.
            Evento("[INICIALIZA]");
            FAtributos = 0;
            FAlinhamento = 0;
            FPagina = 437;
            return 2;
        case '2':
            return 2;
        case 'L':
            Evento("[MODO PAGINA]");
            return 2;
        case 'S':
            Evento("[FIM MODO PAGINA]");
            return 2;
        case 0x0C:
            Evento("[IMPRIME PAGINA]");
            return 2;
        // These commands share the form ESC k n. Those with no branch below, such as ESC 3 and ESC
        // J, leave no trace but must still be consumed, or n would be decoded as the next
        // character or command.
        case '3':
        case 'J':
        case 'M':
        case 'E':
        case '-':
        case 'a':
        case 't':
        case '!':
        case 'T':
        case '=': {
            if (!precisa(3))
                return 0;
            const unsigned n = U8(b, 2);
            if (k == 'M')
                Ligar(FAtributos, atFonteB, n & 1);
            else if (k == 'E')
                Ligar(FAtributos, atNegrito, n & 1);
            else if (k == '-')
                Ligar(FAtributos, atSublinhado, n != 0 && n != '0');
            else if (k == 'a')
                FAlinhamento = static_cast<int>(n >= '0' ? n - '0' : n);
            else if (k == 't')
                FPagina = PaginaPorNumero(n);
            else if (k == '!') {
                // n carries several attributes at once and a 0 bit switches its attribute off:
                // 0x28 (8 + 32) leaves bold and expanded on, and condensed, double height and
                // underline off. Font B and inverted print are not touched.
                Ligar(FAtributos, atCondensado, n & 1);
                Ligar(FAtributos, atNegrito, n & 8);
                Ligar(FAtributos, atAlturaDupla, n & 16);
                Ligar(FAtributos, atExpandido, n & 32);
                Ligar(FAtributos, atSublinhado, n & 128);
            } else if (k == 'T')
                Evento("[DIRECAO " + std::to_string(n) + "]");
            return 3;
        }
        case 'f':
            return precisa(4) ? 4 : 0;
        case 'p':
            if (!precisa(5))
                return 0;
            // The parameter counts from 0 and the event from 1. It may be binary or a digit, and
            // other values are reported as drawer 2.
            Evento("[GAVETA " + std::to_string(U8(b, 2) == 0 || U8(b, 2) == '0' ? 1 : 2) + "]");
            return 5;
        case '$':
            if (!precisa(4))
                return 0;
            // Kept until GS $ brings the vertical position and reports both in one event.
            FModoPaginaX = static_cast<int>(LE16(b, 2));
            return 4;
        case 'W':
            if (!precisa(10))
                return 0;
            Evento("[REGIAO esquerda=" + std::to_string(LE16(b, 2)) + " topo=" + std::to_string(LE16(b, 4)) +
                   " largura=" + std::to_string(LE16(b, 6)) + " altura=" + std::to_string(LE16(b, 8)) + "]");
            return 10;
        case '(': { // ESC ( A: beep and other functions with a length
            if (!precisa(5))
                return 0;
            const size_t n = LE16(b, 3);
            // The declared length lets an unknown function be skipped whole, so its data is not
            // taken for text.
            if (!precisa(5 + n))
                return 0;
            if (U8(b, 2) == 'A')
                Evento("[BEEP]");
            return 5 + n;
        }
        case '*': {
            if (!precisa(5))
                return 0;
            const unsigned m = U8(b, 2);
            const size_t colunas = LE16(b, 3);
            // Modes from 32 up send three bytes (24 dots) per column and the lower ones a single
            // byte. Mode 33 with 100 columns needs 5 + 100 * 3 = 305 bytes.
            const size_t porColuna = m >= 32 ? 3 : 1;
            if (!precisa(5 + colunas * porColuna))
                return 0;
            const size_t linhasBanda = porColuna * 8;
            // Text that came before the band goes into the transcript ahead of the picture.
            FecharLinha(false);
            std::vector<std::string> arte(linhasBanda, std::string(colunas, '0'));
            for (size_t x = 0; x < colunas; ++x)
                for (size_t k2 = 0; k2 < porColuna; ++k2) {
                    // The highest bit is the top dot of its byte: 0x80 as the second byte of a
                    // column sets row 1 * 8 + 0 = 8.
                    const unsigned v = U8(b, 5 + x * porColuna + k2);
                    for (int bit = 0; bit < 8; ++bit)
                        if ((v >> (7 - bit)) & 1)
                            arte[k2 * 8 + static_cast<size_t>(bit)][x] = '1';
                }
            for (const std::string& l : arte)
                FColunasLinhas.push_back(l);
            return 5 + colunas * porColuna;
        }
        default:
            return 2;
        }
    }
    if (c == 0x1D) { // GS
        if (!precisa(2))
            return 0;
        const unsigned k = U8(b, 1);
        switch (k) {
        case '!':
        case 'B':
        case 'w':
        case 'h':
        case 'H': {
            if (!precisa(3))
                return 0;
            const unsigned n = U8(b, 2);
            if (k == '!') {
                // The high half of n is about width and the low half about height. The factor
                // itself is not kept, so 0x10 and 0x30 both just mean expanded.
                Ligar(FAtributos, atExpandido, (n & 0xF0) != 0);
                Ligar(FAtributos, atAlturaDupla, (n & 0x0F) != 0);
            } else if (k == 'B')
                Ligar(FAtributos, atInvertido, n & 1);
            else if (k == 'w')
                FBarraLargura = static_cast<int>(n);
            else if (k == 'h')
                FBarraAltura = static_cast<int>(n);
            else
                FBarraTexto = static_cast<int>(n >= '0' ? n - '0' : n);
            return 3;
        }
        case 'V': {
            if (!precisa(3))
                return 0;
            const unsigned m = U8(b, 2);
            size_t n = 3;
            // Forms from 65 up have a fourth byte, which would be decoded as data if it were left
            // behind: GS V 66 0 takes four bytes and GS V 1 three.
            if (m >= 65) {
                if (!precisa(4))
                    return 0;
                n = 4;
            }
            const bool parcial = m == 1 || m == '1' || m == 66;
            Evento(parcial ? "[CORTE PARCIAL]" : "[CORTE TOTAL]");
            return n;
        }
        case 'I':
            if (!precisa(3))
                return 0;
            Pedido(Bytes(b.substr(0, 3)));
            return 3;
        case '$':
            if (!precisa(4))
                return 0;
            Evento("[POSICAO " + std::to_string(FModoPaginaX) + "," + std::to_string(LE16(b, 2)) + "]");
            return 4;
        case 'k': {
            if (!precisa(3))
                return 0;
            const unsigned m = U8(b, 2);
            Bytes dados;
            size_t n;
            // Numbers up to 6 end their data with NUL: in 1D 6B 04 41 42 00 fim is 5, dados is
            // "AB" and 6 bytes are used. Higher numbers send a length byte instead, so their data
            // may itself contain NUL.
            if (m <= 6) {
                const size_t fim = b.find('\0', 3);
                if (fim == std::string::npos)
                    return 0;
                dados = Bytes(b.substr(3, fim - 3));
                n = fim + 1;
            } else {
                if (!precisa(4))
                    return 0;
                const size_t tamanho = U8(b, 3);
                if (!precisa(4 + tamanho))
                    return 0;
                dados = Bytes(b.substr(4, tamanho));
                n = 4 + tamanho;
            }
            // Width, height and text position come from earlier GS w, GS h and GS H commands and
            // stay in force for the codes that follow.
            Evento("[CODBARRAS " + NomeSimbologia(m) + " largura=" + std::to_string(FBarraLargura) +
                   " altura=" + std::to_string(FBarraAltura) + " texto=" + std::to_string(FBarraTexto) +
                   ": " + CodePageToWide(DadosCodigoBarras(m, dados), 1252) + "]");
            return n;
        }
        case '(': {
            if (!precisa(5))
                return 0;
            const unsigned f = U8(b, 2);
            const size_t n = LE16(b, 3);
            if (!precisa(5 + n))
                return 0;
            const Bytes p(b.substr(5, n));
            // Byte 1 selects the function. Settings and data are only stored until Q reports them,
            // so they have to come before it. FQrDados is not cleared afterwards, and a second Q
            // reports the same data again.
            if (f == 'k' && p.size() >= 2) {
                const unsigned fn = U8(p, 1);
                if (fn == 'A' && p.size() >= 3)
                    FQrModelo = static_cast<int>(U8(p, 2) - '0');
                else if (fn == 'C' && p.size() >= 3)
                    FQrModulo = static_cast<int>(U8(p, 2));
                else if (fn == 'E' && p.size() >= 3)
                    FQrNivel = static_cast<int>(U8(p, 2) - '0');
                else if (fn == 'P' && p.size() >= 3)
                    FQrDados = p.substr(3);
                else if (fn == 'Q')
                    Evento("[QRCODE modelo=" + std::to_string(FQrModelo) +
                           " modulo=" + std::to_string(FQrModulo) + " nivel=" + std::to_string(FQrNivel) +
                           ": " + CodePageToWide(FQrDados, 1252) + "]");
            } else if (f == 'L') {
                // Graphics functions; the body is the same as that of GS "8L".
                const auto corpo = p;
                if (corpo.size() >= 2) {
                    const unsigned fn = U8(corpo, 1);
                    if (fn == '2' || fn == 50) {
                        const std::string nome = SalvarPNG("imagem-" + std::to_string(++FImagens) + ".png",
                                                           FBufferRaster, FBufferLargura, FBufferAltura);
                        Evento("[IMAGEM " + std::to_string(FBufferLargura) + "x" +
                               std::to_string(FBufferAltura) + ": " + nome + "]");
                    } else if (fn == 'E' && corpo.size() >= 4) {
                        // The key is the two key bytes as decimal numbers, built the same way
                        // where GS 8 L stores a logo: "A" and "1" give "65,49".
                        const std::string chave =
                            std::to_string(U8(corpo, 2)) + "," + std::to_string(U8(corpo, 3));
                        const auto it = FLogos.find(chave);
                        Evento("[LOGO " + chave + ": " + (it == FLogos.end() ? "(nao gravado)" : it->second) +
                               "]");
                    } else if (fn == 'B' && corpo.size() >= 4) {
                        const std::string chave =
                            std::to_string(U8(corpo, 2)) + "," + std::to_string(U8(corpo, 3));
                        FLogos.erase(chave);
                        Evento("[LOGO APAGADO " + chave + "]");
                    } else {
                        // Wraps the body in the long form and decodes it again, so storing a
                        // raster or a logo is coded in one place. The body is complete, so the
                        // returned length is not needed. The literal is split because "\x1D8"
                        // would be read as a single hexadecimal escape.
                        Comando(Bytes("\x1D"
                                      "8L",
                                      3) +
                                IntToLEBytes(static_cast<int>(corpo.size()), 4) + corpo);
                    }
                }
            }
            return 5 + n;
        }
        case '8': {
            if (!precisa(7))
                return 0;
            // Four length bytes, low byte first, where GS ( has two and could not describe more
            // than 65535 bytes.
            const size_t n = U8(b, 3) | U8(b, 4) << 8 | U8(b, 5) << 16 | static_cast<size_t>(U8(b, 6)) << 24;
            if (!precisa(7 + n))
                return 0;
            const Bytes corpo(b.substr(7, n));
            const unsigned fn = corpo.size() >= 2 ? U8(corpo, 1) : 0;
            // Only fills the print buffer; nothing enters the transcript until the print function
            // runs. The buffer is kept after printing, so the image can be printed again.
            if (fn == 'p' && corpo.size() >= 10) {
                FBufferLargura = static_cast<int>(LE16(corpo, 6));
                FBufferAltura = static_cast<int>(LE16(corpo, 8));
                FBufferRaster = corpo.substr(10);
            } else if (fn == 'C' && corpo.size() >= 11) {
                const std::string chave = std::to_string(U8(corpo, 3)) + "," + std::to_string(U8(corpo, 4));
                const int w = static_cast<int>(LE16(corpo, 6)), h = static_cast<int>(LE16(corpo, 8));
                Bytes raster = corpo.substr(11);
                // Brings the data to the exact size of rows of whole bytes: 10 x 3 dots need (10 +
                // 7) / 8 * 3 = 6 bytes. Missing data becomes zero bytes and extra data is cut.
                raster.resize(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h), '\0');
                const std::string nome = SalvarPNG("logo-" + std::to_string(U8(corpo, 3)) + "-" +
                                                       std::to_string(U8(corpo, 4)) + ".png",
                                                   raster, w, h);
                // Storing under a key already in use replaces the earlier logo for later print
                // commands.
                FLogos[chave] = nome;
                Evento("[LOGO GRAVADO " + chave + " " + std::to_string(w) + "x" + std::to_string(h) + ": " +
                       nome + "]");
            } else if (fn == '2' || fn == 50) {
                const std::string nome = SalvarPNG("imagem-" + std::to_string(++FImagens) + ".png",
                                                   FBufferRaster, FBufferLargura, FBufferAltura);
                Evento("[IMAGEM " + std::to_string(FBufferLargura) + "x" + std::to_string(FBufferAltura) +
                       ": " + nome + "]");
            }
            return 7 + n;
        }
        default:
            return 2;
        }
    }
    if (c == 0x1C) { // FS
        if (!precisa(2))
            return 0;
        const unsigned k = U8(b, 1);
        if (k == 'p') {
            if (!precisa(4))
                return 0;
            // The prefix keeps these numbers apart from the two-number keys in the same map. FS q
            // numbers its logos from 1 in the order they are sent, so FS p 1 refers to the first.
            const std::string chave = "legado-" + std::to_string(U8(b, 2));
            const auto it = FLogos.find(chave);
            Evento("[LOGO LEGADO " + std::to_string(U8(b, 2)) + ": " +
                   (it == FLogos.end() ? "(nao gravado)" : it->second) + "]");
            return 4;
        }
        if (k == 'q') {
            if (!precisa(3))
                return 0;
            size_t pos = 3;
            for (unsigned i = 0; i < U8(b, 2); ++i) {
                if (!precisa(pos + 4))
                    return 0;
                const size_t w = LE16(b, pos), hb = LE16(b, pos + 2);
                if (!precisa(pos + 4 + w * hb * 8))
                    return 0;
                // Columns of hb * 8 dots, top byte first.
                std::vector<std::string> arte(hb * 8, std::string(w, '0'));
                for (size_t x = 0; x < w; ++x)
                    for (size_t y = 0; y < hb * 8; ++y)
                        if ((U8(b, pos + 4 + x * hb + y / 8) >> (7 - y % 8)) & 1)
                            arte[y][x] = '1';
                int ww = 0, hh = 0;
                Bytes raster;
                AscIIToRasterStr(arte, ww, hh, raster);
                const std::string nome =
                    SalvarPNG("logo-legado-" + std::to_string(i + 1) + ".png", raster, ww, hh);
                FLogos["legado-" + std::to_string(i + 1)] = nome;
                Evento("[LOGO LEGADO GRAVADO " + std::to_string(i + 1) + " " + std::to_string(ww) + "x" +
                       std::to_string(hh) + ": " + nome + "]");
                pos += 4 + w * hb * 8;
            }
            return pos;
        }
        if (k == '(') {
            if (!precisa(5))
                return 0;
            const size_t n = LE16(b, 3);
            return precisa(5 + n) ? 5 + n : 0;
        }
        // The form with "0" has one more byte than the others, so the third byte must be there
        // before the length is known.
        if (k == 'a')
            return precisa(3) ? (U8(b, 2) == '0' ? (precisa(4) ? 4 : 0) : 3) : 0;
        // The request is passed on without its parameters; TRespostaEmulador answers it with the
        // cheque line when a slip station is simulated.
        if (k == 'b') // MICR line request
            Pedido(Bytes(b.substr(0, 2)));
        return 2;
    }
    // Control characters not handled above print nothing and are dropped one byte at a time.
    if (c < 0x20)
        return 1;
    Texto(static_cast<unsigned char>(c));
    return 1;
}

// --- Other printer families ------------------------------------------------------

bool DialetoEmuladorValido(const std::string& dialeto)
{
    // ComandoDialeto and TRespostaEmulador compare against these exact names, so a new dialect or
    // a changed spelling has to be carried through there too.
    static const char* const nomes[] = {"bematech", "elgin",    "daruma", "diebold", "custom", "star",
                                        "zjiang",   "gprinter", "datecs", "sunmi",   "epsonp2"};
    return std::find(std::begin(nomes), std::end(nomes), dialeto) != std::end(nomes);
}

// Gives the same event text as GS k in Comando, for a command that brings its settings along. The
// stored FBarraLargura, FBarraAltura and FBarraTexto are neither read nor changed.
void TEscPosDecoder::CodigoBarras(const std::string& simbologia, const Bytes& dados, int largura, int altura,
                                  int texto)
{
    Evento("[CODBARRAS " + simbologia + " largura=" + std::to_string(largura) +
           " altura=" + std::to_string(altura) + " texto=" + std::to_string(texto) + ": " +
           CodePageToWide(dados, 1252) + "]");
}

// The callers pass no model, so the event states 2 and FQrModelo is left alone.
void TEscPosDecoder::QRCode(const Bytes& dados, int modulo, int nivel)
{
    Evento("[QRCODE modelo=2 modulo=" + std::to_string(modulo) + " nivel=" + std::to_string(nivel) + ": " +
           CodePageToWide(dados, 1252) + "]");
}

// Tries the commands in which a dialect differs from the common set. The result is a length, 0
// when bytes are missing, or kNaoTratado, on which Comando decodes the same bytes itself. A path
// that ends in kNaoTratado must not change state first, or the command could take effect twice.
size_t TEscPosDecoder::ComandoDialeto(std::string_view b)
{
    const std::string& d = Dialeto;
    const bool bema = d == "bematech" || d == "elgin";
    const bool daruma = d == "daruma";
    const bool p2 = d == "epsonp2";
    const unsigned c = U8(b, 0);
    const size_t t = b.size();
    const auto precisa = [&](size_t n) { return t >= n; };
    // Some printers send the level as a letter and others as a number: "Q" becomes 2, and a value
    // that is not one of the four letters is kept as it is.
    const auto nivelLetra = [](unsigned v) {
        return v == 'L' ? 0 : v == 'M' ? 1 : v == 'Q' ? 2 : v == 'H' ? 3 : static_cast<int>(v);
    };

    // Both dialects send the same byte, but TRespostaEmulador gives the bits of the answer
    // different meanings for each.
    if (c == 0x05 && (d == "elgin" || daruma)) { // ENQ: status
        Pedido(Bytes(1, '\x05'));
        return 1;
    }
    if (c == 0x07 && (daruma || d == "datecs")) {
        Evento("[BEEP]");
        return 1;
    }
    if (c == 0x14 && daruma) // DC4: font A
        return 1;
    if (c == 0x16 && daruma) { // SYN BS SYN HT: the stored logo
        if (!precisa(4))
            return 0;
        Evento("[LOGO 1]");
        return 4;
    }
    if (c == 0x10 && d == "star") { // DLE DC4 1 m t: drawer
        if (!precisa(2))
            return 0;
        // Leaves the DLE EOT status requests to the common code.
        if (U8(b, 1) != 0x14)
            return kNaoTratado;
        if (!precisa(5))
            return 0;
        Evento("[GAVETA 1]");
        return 5;
    }
    if (c == 0x1B) {
        if (!precisa(2))
            return 0;
        const unsigned k = U8(b, 1);
        if (k == 0x1D && (d == "star" || d == "sunmi")) { // ESC GS BEL: buzzer
            if (!precisa(6))
                return 0;
            Evento("[BEEP]");
            return 6;
        }
        if (k == 'B' && (d == "zjiang" || d == "gprinter")) {
            if (!precisa(4))
                return 0;
            Evento("[BEEP]");
            return 4;
        }
        if (k == 'Z' && d == "zjiang") { // ESC Z 0 level size nL nH data
            if (!precisa(7))
                return 0;
            // The length is in bytes 5 and 6 and counts the data alone, so 5 characters make a
            // command of 7 + 5 = 12 bytes.
            const size_t n = LE16(b, 5);
            if (!precisa(7 + n))
                return 0;
            QRCode(Bytes(b.substr(7, n)), static_cast<int>(U8(b, 4)), nivelLetra(U8(b, 3)));
            return 7 + n;
        }
        if ((k == 'Z' || k == 'N') && d == "datecs") {
            Pedido(Bytes(b.substr(0, 2)));
            return 2;
        }
        if (d == "custom" && (k == 'i' || k == 'm')) {
            Evento(k == 'i' ? "[CORTE TOTAL]" : "[CORTE PARCIAL]");
            return 2;
        }
        if (d == "diebold" && k == '(') { // ESC ( k: QR functions
            if (!precisa(5))
                return 0;
            const size_t n = LE16(b, 3);
            if (!precisa(5 + n))
                return 0;
            // Other ESC ( functions, such as the beep, are decoded by Comando.
            if (U8(b, 2) != 'k')
                return kNaoTratado;
            const std::string_view f = b.substr(5, n);
            // Works on the same stored fields as GS ( k in Comando: size, level and data are kept,
            // and only Q reports them.
            if (f.size() >= 3 && f[1] == 'C')
                FQrModulo = static_cast<int>(U8(f, 2));
            else if (f.size() >= 3 && f[1] == 'E')
                FQrNivel = static_cast<int>(U8(f, 2) - '0');
            else if (f.size() >= 3 && f[1] == 'P')
                FQrDados = Bytes(f.substr(3));
            else if (f.size() >= 2 && f[1] == 'Q')
                QRCode(FQrDados, FQrModulo, FQrNivel);
            return 5 + n;
        }
        // The cases below are for bematech, elgin, daruma and epsonp2. Without this exit the other
        // dialects would lose the common meaning of commands such as ESC E and ESC W.
        if (!bema && !daruma && !p2)
            return kNaoTratado;
        switch (k) {
        // In epsonp2 the decoder waits for a third byte, because an SI there belongs to the reset.
        // Left in the stream, it would switch condensed print on straight after the reset.
        case '@':
            // ESC/P2 resets with ESC "@" SI.
            if (p2 && !precisa(3))
                return 0;
            Evento("[INICIALIZA]");
            FAtributos = 0;
            FAlinhamento = 0;
            FPagina = 437;
            return p2 && U8(b, 2) == 0x0F ? 3 : 2;
        case 'E':
        case 'F':
            if (p2)
                return kNaoTratado;
            // This form has no parameter byte, while Comando would read one: in ESC E "A" the
            // letter would be taken as n and vanish from the text.
            Ligar(FAtributos, atNegrito, k == 'E');
            return 2;
        case 'G':
            Ligar(FAtributos, atNegrito, true);
            return 2;
        // One code with two meanings: it ends bold in epsonp2 and condensed print in the other
        // three dialects.
        case 'H':
            if (p2)
                Ligar(FAtributos, atNegrito, false);
            else
                Ligar(FAtributos, atCondensado, false);
            return 2;
        case 0x0F:
            Ligar(FAtributos, atCondensado, true);
            return 2;
        case '0':
        case '5':
            return 2;
        case '4':
            return daruma ? (precisa(3) ? 3 : 0) : 2;
        // Expanded print with one parameter. Comando uses ESC W for a page region and would wait
        // for ten bytes.
        case 'W':
            if (!precisa(3))
                return 0;
            Ligar(FAtributos, atExpandido, U8(b, 2) == 1 || U8(b, 2) == '1');
            return 3;
        case 'd':
            if (!bema)
                return kNaoTratado;
            if (!precisa(3))
                return 0;
            Ligar(FAtributos, atAlturaDupla, U8(b, 2) != 0 && U8(b, 2) != '0');
            return 3;
        // A cut without a parameter for bematech and elgin, but double height with a parameter
        // byte for the others, so the length depends on the dialect as well.
        case 'w':
            if (bema) {
                Evento("[CORTE TOTAL]");
                return 2;
            }
            if (!precisa(3))
                return 0;
            Ligar(FAtributos, atAlturaDupla, U8(b, 2) != 0);
            return 3;
        case 'm':
            Evento(bema ? "[CORTE PARCIAL]" : "[CORTE TOTAL]");
            return 2;
        case 'v':
            if (!bema)
                return kNaoTratado;
            // The elgin form is one byte longer than the bematech one; taking three bytes for both
            // would leave a stray byte in the text.
            if (d == "elgin") {
                if (!precisa(4))
                    return 0;
                Evento("[GAVETA 1]");
                return 4;
            }
            if (!precisa(3))
                return 0;
            Evento("[GAVETA 1]");
            return 3;
        case 0x80:
            if (!precisa(3))
                return 0;
            Evento("[GAVETA 2]");
            return 3;
        case 'p':
            if (!daruma)
                return kNaoTratado;
            // Two bytes are the whole command here, while the common ESC p has three parameter
            // bytes.
            Evento("[GAVETA 1]");
            return 2;
        case 'j':
            if (!precisa(3))
                return 0;
            // The value may be a digit or binary: "1" and 1 both centre the line.
            FAlinhamento = static_cast<int>(U8(b, 2) >= '0' ? U8(b, 2) - '0' : U8(b, 2));
            return 3;
        case 0xC6: // Daruma configuration: 30 "X", the mode, 9 "X"
            if (!precisa(42))
                return 0;
            // The mode follows the two command bytes and the 30 fill characters, at 2 + 30 = 32;
            // nine more bytes bring the command to 42.
            Evento(std::string("[CONFIGURA modo=") + b[32] + "]");
            return 42;
        case 0xC7:
        case 0xC3:
        case 0xE5:
            Pedido(Bytes(b.substr(0, 2)));
            return 2;
        case 'b': { // ESC b type width height text data NUL
            if (!daruma)
                return kNaoTratado;
            // The search starts at the data because width, height and text may be zero themselves
            // and would otherwise pass for the end of the code.
            const size_t fim = b.find('\0', 6);
            if (!precisa(6) || fim == std::string::npos)
                return 0;
            static const char* const tipos[] = {"",       "EAN13",  "EAN8", "STD",     "ITF", "CODE128",
                                                "CODE39", "CODE93", "UPCA", "CODABAR", "MSI", "CODE11"};
            const unsigned tipo = U8(b, 2);
            // The type is the index into tipos, so 5 is CODE128. Numbers past the table are named
            // by value, as in TIPO12.
            CodigoBarras(tipo < 12 ? tipos[tipo] : "TIPO" + std::to_string(tipo), Bytes(b.substr(6, fim - 6)),
                         static_cast<int>(U8(b, 3)), static_cast<int>(U8(b, 4)), static_cast<int>(U8(b, 5)));
            return fim + 1;
        }
        case 0x81: { // ESC 129 nL nH size level data (n = data + 2)
            if (!precisa(4))
                return 0;
            // n also counts the size and level bytes: n = 7 means 5 characters of data starting at
            // byte 6, and 4 + 7 = 11 bytes in all.
            const size_t n = LE16(b, 2);
            if (n < 2 || !precisa(4 + n))
                return 0;
            QRCode(Bytes(b.substr(6, n - 2)), static_cast<int>(U8(b, 4)), nivelLetra(U8(b, 5)));
            return 4 + n;
        }
        default:
            return kNaoTratado;
        }
    }
    if (c == 0x1D) {
        if (!precisa(2))
            return 0;
        const unsigned k = U8(b, 1);
        if (bema && k == 0xF9) { // GS 249 32 0 (set-up) and GS 249 39 n (identification)
            if (!precisa(4))
                return 0;
            // Only the identification form expects an answer; the others are consumed without one.
            if (U8(b, 2) == 39)
                Pedido(Bytes(b.substr(0, 4)));
            return 4;
        }
        if (bema && k == 0xF8) { // GS 248 "1": status
            if (!precisa(3))
                return 0;
            Pedido(Bytes(b.substr(0, 3)));
            return 3;
        }
        // Has to be caught before Comando, which would read "Q" as a symbology number and the next
        // byte as a data length. With only two bytes here the test fails, and Comando then waits
        // for the third.
        if (bema && k == 'k' && precisa(3) && U8(b, 2) == 'Q') { // GS k Q level size 0 1 nL nH data
            if (!precisa(9))
                return 0;
            const size_t n = LE16(b, 7);
            if (!precisa(9 + n))
                return 0;
            // The size byte is halved to get the module, so 8 is reported as modulo=4.
            QRCode(Bytes(b.substr(9, n)), static_cast<int>(U8(b, 4) / 2), static_cast<int>(U8(b, 3)));
            return 9 + n;
        }
        if (d == "elgin" && k == 'o') { // GS o 0 size 0 type: QR set-up
            if (!precisa(6))
                return 0;
            // Kept for the GS k 11 that follows, which has no size of its own.
            FQrModulo = static_cast<int>(U8(b, 3));
            return 6;
        }
        if (d == "elgin" && k == 'k' && precisa(3) && U8(b, 2) == 11) { // GS k 11 level "A," data NUL
            const size_t fim = b.find('\0', 4);
            if (fim == std::string::npos)
                return 0;
            // The data starts after the two characters "A,": with "A,abc" from byte 4 fim is 9,
            // the data is "abc" and 10 bytes are used.
            QRCode(Bytes(b.substr(6, fim - 6)), FQrModulo, nivelLetra(U8(b, 3)));
            return fim + 1;
        }
        if (d == "diebold" && k == '0') { // GS 0 9 n: stored logo
            if (!precisa(4))
                return 0;
            Evento("[LOGO " + std::to_string(U8(b, 3)) + "]");
            return 4;
        }
        if (d == "custom" && k == '(' && precisa(3) && U8(b, 2) == 'k') {
            if (!precisa(5))
                return 0;
            const size_t n = LE16(b, 3);
            if (!precisa(5 + n))
                return 0;
            const std::string_view f = b.substr(5, n);
            // In this dialect B sets the module size, where Comando uses C, and the level is a
            // plain number instead of a digit.
            if (f.size() >= 3 && f[1] == 'B')
                FQrModulo = static_cast<int>(U8(f, 2));
            else if (f.size() >= 3 && f[1] == 'E')
                FQrNivel = static_cast<int>(U8(f, 2));
            else if (f.size() >= 3 && f[1] == 'P')
                FQrDados = Bytes(f.substr(3));
            else if (f.size() >= 2 && f[1] == 'Q')
                QRCode(FQrDados, FQrModulo, FQrNivel);
            return 5 + n;
        }
        if (d == "star" && k == 'r') {
            if (!precisa(3))
                return 0;
            Pedido(Bytes(b.substr(0, 3)));
            return 3;
        }
        if (d == "datecs" && k == 'S')
            return precisa(3) ? 3 : 0;
        if (d == "datecs" && k == 'Q') { // GS Q 6 size level nL nH data
            if (!precisa(7))
                return 0;
            const size_t n = LE16(b, 5);
            if (!precisa(7 + n))
                return 0;
            // The level on the wire starts at 1 and the one in the event at 0, so 1 is reported as
            // nivel=0.
            QRCode(Bytes(b.substr(7, n)), static_cast<int>(U8(b, 3)), static_cast<int>(U8(b, 4)) - 1);
            return 7 + n;
        }
        if (daruma && k == 0x05) {
            Pedido(Bytes(b.substr(0, 2)));
            return 2;
        }
        if (d == "custom" && k == 'I') {
            if (!precisa(3))
                return 0;
            Pedido(Bytes(b.substr(0, 3)));
            return 3;
        }
    }
    // Everything not recognised above goes back to Comando for the common decoding.
    return kNaoTratado;
}

// Picks the answer for one request as cut out by the decoder. Cheque requests come first, then
// those of the dialect, and what is left goes to RespostaEscPos. An empty result means the printer
// stays silent.
Bytes TRespostaEmulador::Responder(const Bytes& p)
{
    using E = TEstadoEmulador;
    // Reads past the end give 0, so short requests can be compared without a size test. The cast
    // to unsigned char lets a parameter such as 255 match its case.
    const auto u = [&](size_t i) {
        return i < p.size() ? static_cast<unsigned>(static_cast<unsigned char>(p[i])) : 0u;
    };
    const auto um = [](unsigned v) { return Bytes(1, static_cast<char>(v)); };
    // -1 means there is no slip station. From 0 up it is the number of slip status reads answered
    // before the cheque is in place; any other negative value is a station where the cheque does
    // not arrive.
    const bool cheque = LeiturasAteCheque != -1;
    const std::string& d = Dialeto;

    if (u(0) == 0x1C && u(1) == 'b')
        return cheque ? Bytes("_") + '@' + LinhaCMC7 + '\0' : Bytes();
    if (cheque && u(0) == 0x10 && u(1) == 4 && (u(2) == 5 || (u(2) == 8 && u(3) == 1))) {
        // Only DLE EOT 5 moves the simulated wait forward. With LeiturasAteCheque at 2 the first
        // two reads answer 0x7A and the third 0x5A, without the 0x20 bit; DLE EOT 8 1 reports the
        // same state without counting.
        if (u(2) == 5)
            ++FLeiturasSlip;
        const bool noLugar = LeiturasAteCheque >= 0 && FLeiturasSlip > LeiturasAteCheque;
        // Waiting for the slip; the top-of-form sensor sees paper once it is in.
        return um(0x12 | 0x08 | 0x40 | (noLugar ? 0 : 0x20));
    }
    if (d == "bematech" || d == "elgin") {
        if (p == Bytes("\x1D\xF8"
                       "1")) {
            // Five bytes, of which only the first two vary. A ready printer sends 00 90 00 00 00;
            // the second byte becomes 0x92 for low paper and 0xB4 for none. Cover and drawer work
            // the other way round and clear a bit, giving 0x10 and 0x80.
            unsigned b1 = 0, b2 = 0x90;
            if (Estado == E::OffLine)
                b1 |= 0x08;
            if (Estado == E::PoucoPapel)
                b2 |= 0x02;
            if (Estado == E::SemPapel)
                b2 |= 0x24;
            if (Estado == E::TampaAberta)
                b2 &= ~0x80u;
            if (Estado == E::GavetaAberta)
                b2 &= ~0x10u;
            return um(b1) + um(b2) + Bytes(3, '\0');
        }
        if (u(0) == 0x1D && u(1) == 0xF9 && u(2) == 39)
            return u(3) == 0 ? Bytes("MP-4200 TH") : u(3) == 1 ? Bytes("4200012345") : Bytes("010");
    }
    if (d == "elgin" && p == "\x05") {
        // Two bits are set when all is well and cleared on trouble: ready is 0x09, offline 0x08
        // and an open cover 0x01. The other states add a bit, such as 0x0B without paper.
        unsigned v = 0x09;
        if (Estado == E::OffLine)
            v &= ~0x01u;
        if (Estado == E::SemPapel)
            v |= 0x02;
        if (Estado == E::GavetaAberta)
            v |= 0x04;
        if (Estado == E::TampaAberta)
            v &= ~0x08u;
        if (Estado == E::PoucoPapel)
            v |= 0x10;
        return um(v);
    }
    if (d == "daruma") {
        if (p == "\x05") {
            // This status tells offline (0x00), no paper (0x30) and open cover (0x90) from ready
            // (0x10). Low paper and an open drawer look like ready here and show only in the GS
            // ENQ answer.
            unsigned v = 0x10;
            if (Estado == E::OffLine)
                v &= ~0x10u;
            if (Estado == E::SemPapel)
                v |= 0x20;
            if (Estado == E::TampaAberta)
                v |= 0x80;
            return um(v);
        }
        if (p == "\x1D\x05") {
            // The bits differ from those of the ENQ answer: 0x90 means an open drawer here and an
            // open cover there.
            unsigned v = 0x10;
            if (Estado == E::PoucoPapel)
                v |= 0x01;
            if (Estado == E::SemPapel)
                v |= 0x02;
            if (Estado == E::TampaAberta)
                v &= ~0x10u;
            if (Estado == E::GavetaAberta)
                v |= 0x80;
            return um(v);
        }
        if (p == "\x1B\xC7")
            return "02.50.01\r";
        if (p == "\x1B\xC3")
            return "700\r";
        if (p == "\x1B\xE5") {
            // Cutter at byte 9, 52 columns ("1") at byte 12, code page at byte 40.
            std::string r(44, '0');
            // Positions count from 1, so byte 9 is r[8]. The 44 characters and the closing
            // carriage return make 45 bytes.
            r[8] = '1';
            r[11] = '1';
            r[39] = '2';
            return r + "\r";
        }
    }
    if (d == "star") {
        // Low paper sets the two lowest bits (0x03) and no paper the next two (0x0C); the other
        // states answer 0, which is still one byte and not silence.
        if (p == "\x1Dr\x01")
            return um(Estado == E::PoucoPapel ? 0x03 : Estado == E::SemPapel ? 0x0C : 0);
        if (p == "\x1Dr\x02")
            return um(Estado == E::GavetaAberta ? 1 : 0);
    }
    if ((d == "star" || d == "sunmi") && u(0) == 0x1D && u(1) == 'I') {
        const bool star = d == "star";
        switch (u(2)) {
        case 'A':
            return Bytes(star ? "_1.0" : "_2.0") + '\0';
        case 'B':
            return Bytes(star ? "_STAR" : "_SUNMI") + '\0';
        case 'C':
            return Bytes(star ? "_TSP100" : "_NT311") + '\0';
        case 'D':
            return Bytes(star ? "_ST0001" : "_SN0001") + '\0';
        // Other parameters go on to the slip station test and RespostaEscPos, so GS I 2 still gets
        // an answer.
        default:
            break;
        }
    }
    if (d == "custom" && u(0) == 0x1D && u(1) == 'I') {
        switch (u(2)) {
        case 3:
            return "1.07";
        case 1:
            return um(142);
        case 255:
            return um(0x02) + um(0x0A);
        case 2:
            return um(0x02);
        // Returns nothing at once, so parameters not listed do not reach the common answers.
        default:
            return {};
        }
    }
    if (d == "datecs") {
        if (p == "\x1BZ")
            return "DATECS EP-55          "
                   "1.0";
        if (p == "\x1BN")
            return "DT000123";
    }
    // Must come before RespostaEscPos, whose answer to the same request is 0x02, a printer without
    // a slip station; with one it is 0x0A.
    if (cheque && u(0) == 0x1D && u(1) == 'I' && (u(2) == '2' || u(2) == 2))
        return um(0x02 | 0x08); // cutter, slip station with MICR
    return RespostaEscPos(Estado, p);
}
