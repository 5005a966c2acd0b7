/*
 * Finds a block of bytes built into the program by walking a constant table and comparing names
 * without regard to case.
 */
#include "ZURoDFeRecursos.h"

#include <cstddef>

#include "TextCompare.h"

// Generated at build time from dfe/data (cmake/EmbedFile.cmake).
extern const unsigned char kRecursoZURoNFeServicos[];
extern const std::size_t kRecursoZURoNFeServicosTamanho;

namespace
{
struct TRecurso {
    const char* nome;
    const unsigned char* dados;
    // Held by address, since the size is defined in another unit and is read only at lookup.
    const std::size_t* tamanho;
};

const TRecurso kRecursos[] = {
    {"ZURoNFeServicos", kRecursoZURoNFeServicos, &kRecursoZURoNFeServicosTamanho},
};
} // namespace

bool FindDFeResource(std::string_view nome, std::string_view& dados)
{
    for (const TRecurso& r : kRecursos) {
        if (platform::CompareTextIgnoreCase(nome, r.nome) == 0) {
            dados = std::string_view(reinterpret_cast<const char*>(r.dados), *r.tamanho);
            return true;
        }
    }
    return false;
}
