#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, a check that stops the run with
// a message (a broken property is a finding, as a crash is), and the reading of the input as a
// sequence of choices and texts.
//
// A target reads its input as outside text, the way the program receives it, and asserts what
// it can about the result: a document read, written and read again gives the same fields, an
// accepted write reads back, a refused text is refused with its message. Errors the readers
// raise on bad input (EZURoException and its kinds) are expected; anything else escapes and is a
// finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ZURoException.h"

#define PDV_FUZZ_CHECK(cond, what)                                                                           \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "propriedade violada em %s:%d: %s\n", __FILE__, __LINE__, what);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz
{

// The input as a source of small choices and of texts, front to back; past its end every choice is
// 0 and every text empty.
class Entrada
{
  public:
    Entrada(const std::uint8_t* dados, std::size_t tamanho)
        : FTexto(reinterpret_cast<const char*>(dados), tamanho)
    {
    }
    bool Vazia() const { return FPos >= FTexto.size(); }
    // One byte.
    unsigned Byte() { return FPos < FTexto.size() ? static_cast<unsigned char>(FTexto[FPos++]) : 0u; }
    // Up to the next byte 0 (not included) or the end.
    std::string_view Texto()
    {
        const std::size_t fim = FTexto.find('\0', FPos);
        const std::string_view t =
            FTexto.substr(FPos, fim == std::string_view::npos ? std::string_view::npos : fim - FPos);
        FPos = fim == std::string_view::npos ? FTexto.size() : fim + 1;
        return t;
    }
    // What is left.
    std::string_view Resto()
    {
        const std::string_view t = FTexto.substr(std::min(FPos, FTexto.size()));
        FPos = FTexto.size();
        return t;
    }

  private:
    std::string_view FTexto;
    std::size_t FPos = 0;
};

// A text the system wrote reads back and, written again twice, gives the same text both times:
// the first writing may drop what the format cannot carry (a code outside its table, a service
// item without values), from then on the text is a fixed point. reescrever reads a text and
// writes it again; what it raises on the system's own text is a finding.
template <class Reescrever> void ConferirPontoFixo(std::string escrito, Reescrever reescrever)
{
    std::string textos[2];
    for (std::string& t : textos) {
        try {
            t = reescrever(escrito);
        } catch (const EZURoException& e) {
            std::fprintf(stderr, "%s\n%s\n", e.what(), escrito.c_str());
            PDV_FUZZ_CHECK(false, "o texto escrito pelo próprio sistema não foi lido de volta");
        }
        escrito = t;
    }
    if (textos[1] != textos[0])
        std::fprintf(stderr, "escrito:\n%s\nreescrito:\n%s\n", textos[0].c_str(), textos[1].c_str());
    PDV_FUZZ_CHECK(textos[1] == textos[0], "lido, escrito e lido de novo, o documento mudou");
}

// The round trip of a reader and its writer: escrever reads a text and writes the document again.
// An outside text the reader refuses (EZURoException) ends the check; a text it reads must then be
// written to a fixed point (ConferirPontoFixo).
template <class Escrever> int ConferirIdaEVolta(const std::string& texto, Escrever escrever)
{
    std::string escrito;
    try {
        escrito = escrever(texto);
    } catch (const EZURoException&) {
        return 0;
    }
    ConferirPontoFixo(escrito, escrever);
    return 0;
}

} // namespace fuzz
