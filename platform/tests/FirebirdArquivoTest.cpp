/*
 * Checks how a Firebird database file is judged by its first pages: whole, cut short, empty or not
 * a database at all. Banco builds the bytes of a small imitation database, and a Caso pairs such
 * bytes with the expected state and least size. The parameterised test writes them to a temporary
 * file and examines it. A separate test covers a missing path and paths that are not plain files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "FirebirdArquivo.h"

using platform::ExaminarBancoFirebird;
using platform::TEstadoBancoFirebird;

namespace
{

// The pages the engine writes at a database's start: a header page (type 1, page size, ODS)
// and the first page inventory page (type 2) counting `usadas` pages in use; `paginas` pages
// in all.
std::string Banco(std::uint16_t pagina, std::uint16_t ods, std::uint32_t usadas, std::size_t paginas,
                  std::uint32_t proximoCabecalho = 0)
{
    std::string bytes(static_cast<std::size_t>(pagina) * paginas, '\0');
    bytes[0] = 1;
    std::memcpy(&bytes[16], &pagina, 2);
    std::memcpy(&bytes[18], &ods, 2);
    std::memcpy(&bytes[24], &proximoCabecalho, 4);
    // With a single page there is no inventory page; writing one would run past the end of the
    // string.
    if (paginas > 1) {
        bytes[pagina] = 2;
        std::memcpy(&bytes[pagina + 24], &usadas, 4);
    }
    return bytes;
}

// minimo is the least size the file should have, and 0 in the cases whose state is not Truncado.
struct Caso {
    const char* nome;
    std::string bytes;
    TEstadoBancoFirebird estado;
    std::uint64_t minimo;
};

// GoogleTest prints a failing case through this function instead of dumping the raw bytes of the
// struct.
void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nome;
}

class FirebirdArquivo : public testing::TestWithParam<Caso>
{
};

} // namespace

TEST_P(FirebirdArquivo, ToldByItsFirstPages)
{
    const std::string arquivo =
        (std::filesystem::temp_directory_path() / ("pdv-fbarq-" + std::to_string(::getpid()))).string();
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the examination.
    std::ofstream(arquivo, std::ios::binary) << GetParam().bytes;
    const platform::TExameBancoFirebird exame = ExaminarBancoFirebird(arquivo);
    std::filesystem::remove(arquivo);
    EXPECT_EQ(exame.Estado, GetParam().estado);
    EXPECT_EQ(exame.Tamanho, GetParam().bytes.size());
    EXPECT_EQ(exame.TamanhoMinimo, GetParam().minimo);
}

// CortadoNaPagina counts 179 pages in use, so it needs 179 x 8192 = 1466368 bytes but has only 90
// pages. CortadoNoMeio stops at byte 100000, inside its 13th page. The bytes 01 20 read as 0x2001
// = 8193, which is no valid page size. VersaoAntigaSemInventarioContado and ContinuaEmOutroArquivo
// both count 500 pages in a file of 3 and still pass as whole.
INSTANTIATE_TEST_SUITE_P(
    Casos, FirebirdArquivo,
    testing::Values(
        Caso{"Inteiro", Banco(8192, 0x800C, 5, 5), TEstadoBancoFirebird::Integro, 0},
        Caso{"AlemDoUsado", Banco(4096, 0x800C, 5, 7), TEstadoBancoFirebird::Integro, 0},
        Caso{"CortadoNaPagina", Banco(8192, 0x800C, 179, 90), TEstadoBancoFirebird::Truncado, 179u * 8192},
        Caso{"CortadoNoMeio", Banco(8192, 0x800C, 179, 180).substr(0, 100000), TEstadoBancoFirebird::Truncado,
             179u * 8192},
        Caso{"SoOCabecalho", Banco(8192, 0x800C, 0, 1), TEstadoBancoFirebird::Truncado, 2u * 8192},
        Caso{"SeisBytes", "TESTE\n", TEstadoBancoFirebird::NaoEBanco, 0},
        Caso{"Vazio", "", TEstadoBancoFirebird::Vazio, 0},
        Caso{"Texto", std::string(20000, 'b'), TEstadoBancoFirebird::NaoEBanco, 0},
        Caso{"PaginaDeTamanhoInvalido", Banco(8192, 0x800C, 2, 2).replace(16, 2, "\x01\x20", 2),
             TEstadoBancoFirebird::NaoEBanco, 0},
        Caso{"OutraVersao", Banco(8192, 0x8020, 2, 2), TEstadoBancoFirebird::NaoEBanco, 0},
        Caso{"VersaoAntigaSemInventarioContado", Banco(4096, 0x800B, 500, 3), TEstadoBancoFirebird::Integro,
             0},
        Caso{"ContinuaEmOutroArquivo", Banco(8192, 0x800C, 500, 3, 7), TEstadoBancoFirebird::Integro, 0}),
    [](const testing::TestParamInfo<Caso>& info) { return std::string(info.param.nome); });

TEST(FirebirdArquivoOutros, NothingButPlainFilesIsRead)
{
    EXPECT_EQ(ExaminarBancoFirebird("/nao/existe.fdb").Estado, TEstadoBancoFirebird::Ausente);
    EXPECT_EQ(ExaminarBancoFirebird("/tmp").Estado, TEstadoBancoFirebird::NaoArquivo);
    EXPECT_EQ(ExaminarBancoFirebird("/dev/null").Estado, TEstadoBancoFirebird::NaoArquivo);
    // A FIFO with no writer would block a read: it is never opened.
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("pdv-fbfifo-" + std::to_string(::getpid()))).string();
    // An ASSERT, because without the FIFO the next check would examine a missing path.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ExaminarBancoFirebird(fifo).Estado, TEstadoBancoFirebird::NaoArquivo);
    std::filesystem::remove(fifo);
}
