/*
 * Judges whether a file looks like a complete Firebird database without connecting to a server.
 * ExaminarBancoFirebird first sorts out missing, irregular, empty and unreadable paths, then
 * checks the header fields and compares the file's size with the least size they imply. Integro
 * therefore speaks for the header and the length only; the contents of the data pages are not
 * examined.
 */
#include "FirebirdArquivo.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

constexpr unsigned char kPaginaCabecalho = 1;
constexpr unsigned char kPaginaInventario = 2;
constexpr std::size_t kPosTamanhoPagina = 16;
constexpr std::size_t kPosVersaoODS = 18;
constexpr std::size_t kPosProximoCabecalho = 24;
constexpr std::size_t kPosPaginasUsadas = 24;
constexpr std::uint16_t kMarcaFirebird = 0x8000;

template <class T> T Ler(const unsigned char* bytes)
{
    // Copied with memcpy because the field may not be aligned for T; the bytes are taken in the
    // machine's own order.
    T valor;
    std::memcpy(&valor, bytes, sizeof valor);
    return valor;
}

bool TamanhoDePagina(std::uint32_t tamanho)
{
    for (std::uint32_t p = 1024; p <= 32768; p *= 2)
        if (tamanho == p)
            return true;
    return false;
}

// Reads up to `n` bytes at `posicao`; the count read, or -1 on an error.
long LerEm(int fd, unsigned char* destino, std::size_t n, off_t posicao)
{
    // pread may return less than asked, so it is repeated; a final count below n means the file
    // ended.
    std::size_t lidos = 0;
    while (lidos < n) {
        const ssize_t r = ::pread(fd, destino + lidos, n - lidos, posicao + static_cast<off_t>(lidos));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        lidos += static_cast<std::size_t>(r);
    }
    return static_cast<long>(lidos);
}

} // namespace

TExameBancoFirebird ExaminarBancoFirebird(const std::string& caminho)
{
    TExameBancoFirebird exame;
    struct stat estado {
    };
    if (caminho.empty() || ::stat(caminho.c_str(), &estado) != 0) {
        exame.Estado = errno == EACCES ? TEstadoBancoFirebird::Ilegivel : TEstadoBancoFirebird::Ausente;
        return exame;
    }
    if (!S_ISREG(estado.st_mode)) {
        exame.Estado = TEstadoBancoFirebird::NaoArquivo;
        return exame;
    }
    exame.Tamanho = static_cast<std::uint64_t>(estado.st_size);
    if (exame.Tamanho == 0) {
        exame.Estado = TEstadoBancoFirebird::Vazio;
        return exame;
    }
    // O_NONBLOCK keeps the open from hanging should the path have become a FIFO since the stat.
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        exame.Estado = TEstadoBancoFirebird::Ilegivel;
        return exame;
    }
    unsigned char cabecalho[32] = {};
    static_assert(sizeof cabecalho >= kPosProximoCabecalho + 4);
    const long lidos = LerEm(fd, cabecalho, sizeof cabecalho, 0);
    // Stands unless a check below replaces it: a short header, another page type, an unlisted page
    // size or a version outside 8..13 all leave this result.
    exame.Estado = TEstadoBancoFirebird::NaoEBanco;
    if (lidos < 0) {
        exame.Estado = TEstadoBancoFirebird::Ilegivel;
    } else if (lidos >= static_cast<long>(kPosVersaoODS + 2) && cabecalho[0] == kPaginaCabecalho) {
        const std::uint32_t pagina = Ler<std::uint16_t>(cabecalho + kPosTamanhoPagina);
        const std::uint16_t ods = Ler<std::uint16_t>(cabecalho + kPosVersaoODS);
        // The top bit is a mark, not part of the number: 0x800C gives 12.
        const unsigned versao = ods & ~kMarcaFirebird;
        if (TamanhoDePagina(pagina) && versao >= 8 && versao <= 13) {
            exame.TamanhoPagina = pagina;
            // At least the header and the first inventory page; from version 12 on, every page
            // the inventory counts in use, unless the database goes on in another file.
            std::uint64_t minimo = 2ull * pagina;
            unsigned char inventario[32] = {};
            // If the inventory page cannot be read in full or has another type, the two-page
            // minimum stays.
            if (versao >= 12 && Ler<std::uint32_t>(cabecalho + kPosProximoCabecalho) == 0 &&
                LerEm(fd, inventario, sizeof inventario, static_cast<off_t>(pagina)) ==
                    static_cast<long>(sizeof inventario) &&
                inventario[0] == kPaginaInventario) {
                // Held in 64 bits so the product cannot overflow. With 8192-byte pages and 200 in
                // use, the minimum rises from 16384 to 1638400, and a file of 1000000 bytes is
                // Truncado.
                const std::uint64_t usadas = Ler<std::uint32_t>(inventario + kPosPaginasUsadas);
                if (usadas * pagina > minimo)
                    minimo = usadas * pagina;
            }
            exame.Estado =
                exame.Tamanho < minimo ? TEstadoBancoFirebird::Truncado : TEstadoBancoFirebird::Integro;
            if (exame.Estado == TEstadoBancoFirebird::Truncado)
                exame.TamanhoMinimo = minimo;
        }
    }
    ::close(fd);
    return exame;
}

} // namespace platform
