#include "EscPosDecoder.h"

#include <algorithm>
#include <sstream>

#include "ZURoImage.h"
#include "ZURoPosPrinterClass.h"

namespace
{

enum Atributo : unsigned {
    atNegrito = 1,
    atSublinhado = 2,
    atExpandido = 4,
    atAlturaDupla = 8,
    atCondensado = 16,
    atInvertido = 32,
    atFonteB = 64
};

const struct {
    unsigned bit;
    const char* marca;
} kMarcas[] = {{atNegrito, "N"},    {atSublinhado, "S"}, {atExpandido, "E"}, {atAlturaDupla, "A"},
               {atCondensado, "C"}, {atInvertido, "I"},  {atFonteB, "B"}};

unsigned U8(std::string_view b, size_t i)
{
    return static_cast<unsigned char>(b[i]);
}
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
    if (m != 73 || dados.size() < 2 || dados[0] != '{')
        return dados;
    std::string r = dados.substr(0, 2);
    if (dados[1] == 'C') {
        for (size_t i = 2; i < dados.size(); ++i) {
            const unsigned v = static_cast<unsigned char>(dados[i]);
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
    default:
        return 437;
    }
}

} // namespace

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

Bytes RespostaEscPos(TEstadoEmulador estado, const Bytes& pedido)
{
    using E = TEstadoEmulador;
    if (pedido.size() >= 3 && pedido[0] == 0x10 && pedido[1] == 0x04) {
        unsigned v = 0x12; // the fixed bits 1 and 4
        switch (pedido[2]) {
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
            return Bytes("_1.0.0") + '\0';
        case 'B':
            return Bytes("_PDV") + '\0';
        case 'C':
            return Bytes("_ESCPOS-EMU") + '\0';
        case 'D':
            return Bytes("_EMU0001") + '\0';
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

int TEscPosDecoder::ColunasFonte() const
{
    unsigned a = FLinha.empty() ? FAtributos : FLinha.front().atributos;
    if (a & atCondensado)
        return 64;
    if (a & atExpandido)
        return 24;
    return 48;
}

void TEscPosDecoder::Texto(unsigned char c)
{
    FecharColunas();
    const std::string texto = CodePageToWide(std::string(1, static_cast<char>(c)), FPagina);
    FLinha.push_back({texto, FAtributos});
    FLinhaIniciada = true;
}

void TEscPosDecoder::FecharLinha(bool forcar)
{
    if (!forcar && !FLinhaIniciada)
        return;
    const int largura = ColunasFonte();
    const int n = static_cast<int>(FLinha.size());
    int antes = 0;
    if (FAlinhamento == 1 && n < largura)
        antes = (largura - n) / 2;
    else if (FAlinhamento == 2 && n < largura)
        antes = largura - n;
    std::string linha(static_cast<size_t>(antes), ' ');
    unsigned atual = 0;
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
        if (c.texto != " " || c.atributos == atual)
            trocar(c.atributos);
        linha += c.texto;
    }
    trocar(0);
    while (!linha.empty() && linha.back() == ' ')
        linha.pop_back();
    FLinhas.push_back(linha);
    FLinha.clear();
    FLinhaIniciada = false;
}

void TEscPosDecoder::Evento(const std::string& linha)
{
    FecharColunas();
    FecharLinha(false);
    FLinhas.push_back(linha);
}

std::string TEscPosDecoder::SalvarPNG(const std::string& nome, const Bytes& raster, int largura, int altura)
{
    if (!FPasta.empty() && largura > 0 && altura > 0)
        SalvarRasterPNG(FPasta + "/" + nome, raster, largura, altura);
    return nome;
}

void TEscPosDecoder::FecharColunas()
{
    if (FColunasLinhas.empty())
        return;
    std::vector<std::string> arte;
    arte.swap(FColunasLinhas);
    int w = 0, h = 0;
    Bytes raster;
    AscIIToRasterStr(arte, w, h, raster);
    const std::string nome = SalvarPNG("colunas-" + std::to_string(++FImagens) + ".png", raster, w, h);
    FLinhas.push_back("[IMAGEM COLUNAS " + std::to_string(w) + "x" + std::to_string(h) + ": " + nome + "]");
}

void TEscPosDecoder::Pedido(const Bytes& pedido)
{
    if (!Responder)
        return;
    const Bytes r = Responder(pedido);
    if (!r.empty() && OnResposta)
        OnResposta(r);
}

void TEscPosDecoder::Alimentar(const Bytes& dados)
{
    FPendente += dados;
    size_t pos = 0;
    while (pos < FPendente.size()) {
        const size_t n = Comando(std::string_view(FPendente).substr(pos));
        if (n == 0)
            break;
        pos += n;
    }
    FPendente.erase(0, pos);
}

void TEscPosDecoder::Finalizar()
{
    FecharColunas();
    FecharLinha(false);
}

size_t TEscPosDecoder::Comando(std::string_view b)
{
    const unsigned c = U8(b, 0);
    const size_t t = b.size();
    const auto precisa = [&](size_t n) { return t >= n; };
    if (c == 0x0A) {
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
        return 2;
    }
    if (c == 0x1B) { // ESC
        if (!precisa(2))
            return 0;
        const unsigned k = U8(b, 1);
        switch (k) {
        case '@':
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
            Evento("[GAVETA " + std::to_string(U8(b, 2) == 0 || U8(b, 2) == '0' ? 1 : 2) + "]");
            return 5;
        case '$':
            if (!precisa(4))
                return 0;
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
            const size_t porColuna = m >= 32 ? 3 : 1;
            if (!precisa(5 + colunas * porColuna))
                return 0;
            const size_t linhasBanda = porColuna * 8;
            FecharLinha(false);
            std::vector<std::string> arte(linhasBanda, std::string(colunas, '0'));
            for (size_t x = 0; x < colunas; ++x)
                for (size_t k2 = 0; k2 < porColuna; ++k2) {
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
            const size_t n = U8(b, 3) | U8(b, 4) << 8 | U8(b, 5) << 16 | static_cast<size_t>(U8(b, 6)) << 24;
            if (!precisa(7 + n))
                return 0;
            const Bytes corpo(b.substr(7, n));
            const unsigned fn = corpo.size() >= 2 ? U8(corpo, 1) : 0;
            if (fn == 'p' && corpo.size() >= 10) {
                FBufferLargura = static_cast<int>(LE16(corpo, 6));
                FBufferAltura = static_cast<int>(LE16(corpo, 8));
                FBufferRaster = corpo.substr(10);
            } else if (fn == 'C' && corpo.size() >= 11) {
                const std::string chave = std::to_string(U8(corpo, 3)) + "," + std::to_string(U8(corpo, 4));
                const int w = static_cast<int>(LE16(corpo, 6)), h = static_cast<int>(LE16(corpo, 8));
                Bytes raster = corpo.substr(11);
                raster.resize(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h), '\0');
                const std::string nome = SalvarPNG("logo-" + std::to_string(U8(corpo, 3)) + "-" +
                                                       std::to_string(U8(corpo, 4)) + ".png",
                                                   raster, w, h);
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
        if (k == 'a')
            return precisa(3) ? (U8(b, 2) == '0' ? (precisa(4) ? 4 : 0) : 3) : 0;
        return 2;
    }
    if (c < 0x20)
        return 1;
    Texto(static_cast<unsigned char>(c));
    return 1;
}
