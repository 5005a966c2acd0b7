// TLeitor driven by the input: texts set, groups extracted at any level and item, fields and
// attributes read, groups stored and restored. Every group found must lie inside the text of the
// level it was searched in (as the caller last saw that text), start with its opening tag, and read
// the same in a copy of the reader.
#include <array>

#include "ConvertError.h"
#include "Fuzz.h"
#include "fisLeitor.h"

namespace
{
const char* const kTags[] = {"NFe",   "infNFe", "ide", "det", "prod", "imposto", "ICMS", "cUF",
                             "xNome", "a",      "b",   "x",   "y",    "Q",       "CFe",  "infCFe"};

std::string_view Tag(fuzz::Entrada& e)
{
    const unsigned b = e.Byte();
    if (b < 200)
        return kTags[b % std::size(kTags)];
    return e.Texto();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada e(dados, tamanho);
    TLeitor leitor;
    // What the caller knows of each level's text (level 0: the whole text); a level of unknown
    // text (set before a text that replaced it) is not checked.
    std::array<std::string, 11> nivel;
    std::array<bool, 11> conhecido{};
    conhecido[0] = true;
    // PDV_FUZZ_TRACO=1 prints each step when an input is replayed.
    static const bool traco = std::getenv("PDV_FUZZ_TRACO") != nullptr;
    for (int passo = 0; passo < 64 && !e.Vazia(); ++passo) {
        switch (e.Byte() % 8) {
        case 0: {
            const std::string t(e.Texto());
            leitor.SetArquivo(t);
            nivel[0] = t;
            if (traco)
                std::fprintf(stderr, "SetArquivo(%s)\n", t.c_str());
            // Levels found in the old text keep it; what is found inside them stays checkable.
            break;
        }
        case 1:
        case 2: {
            const int n = 1 + static_cast<int>(e.Byte() % 10);
            const std::string_view tag = Tag(e);
            const std::string_view fim = e.Byte() % 4 == 0 ? Tag(e) : std::string_view{};
            const int item = static_cast<int>(e.Byte() % 6);
            const std::string g = leitor.rExtrai(n, tag, fim, item);
            if (traco)
                std::fprintf(stderr, "rExtrai(%d, %.*s, %.*s, %d) = %s\n", n, int(tag.size()), tag.data(),
                             int(fim.size()), fim.data(), item, g.c_str());
            if (!g.empty()) {
                if (conhecido[static_cast<size_t>(n - 1)])
                    PDV_FUZZ_CHECK(nivel[static_cast<size_t>(n - 1)].find(g) != std::string::npos,
                                   "grupo achado fora do texto do nível de cima");
                PDV_FUZZ_CHECK(g[0] == '<', "grupo que não começa por uma marca");
                PDV_FUZZ_CHECK(leitor.Grupo() == g, "Grupo difere do grupo extraído");
                TLeitor copia(leitor);
                PDV_FUZZ_CHECK(copia.Grupo() == g, "a cópia lê outro grupo");
            }
            // A group not found leaves the level with the text it had.
            if (g.empty())
                break;
            nivel[static_cast<size_t>(n)] = g;
            conhecido[static_cast<size_t>(n)] = conhecido[static_cast<size_t>(n - 1)];
            // Deeper levels were found in the text this level had before.
            for (size_t m = static_cast<size_t>(n) + 1; m < nivel.size(); ++m)
                conhecido[m] = false;
            break;
        }
        case 3: {
            const auto tipo = static_cast<TfisTipoCampo>(e.Byte() % 23);
            const std::string_view tag = Tag(e);
            const std::string_view parada = e.Byte() % 3 == 0 ? Tag(e) : std::string_view{};
            try {
                const TfisValor v = leitor.rCampo(tipo, tag, parada);
                (void)v;
            } catch (const EZURoException&) {
            }
            const std::string_view texto = leitor.rTexto(tag, parada);
            PDV_FUZZ_CHECK(
                leitor.GrupoAtual().empty() || texto.empty() ||
                    (texto.data() >= leitor.GrupoAtual().data() &&
                     texto.data() + texto.size() <= leitor.GrupoAtual().data() + leitor.GrupoAtual().size()),
                "campo lido fora do grupo");
            break;
        }
        case 4:
            (void)leitor.rAtributo(Tag(e), e.Byte() % 2 ? Tag(e) : std::string_view{});
            break;
        case 5:
            if (e.Byte() % 2)
                leitor.GroupStore();
            else
                leitor.GroupRestore(e.Byte() % 2);
            break;
        case 6:
            leitor.SetGrupo(std::string(e.Texto()));
            if (traco)
                std::fprintf(stderr, "SetGrupo(%s)\n", leitor.Grupo().c_str());
            break;
        case 7: {
            const int n = 1 + static_cast<int>(e.Byte() % 10);
            const size_t ini = e.Byte() * 7u, tam = e.Byte() * 5u;
            leitor.DefinirNivel(n, ini, tam);
            if (traco)
                std::fprintf(stderr, "DefinirNivel(%d, %zu, %zu) = %s\n", n, ini, tam,
                             leitor.Grupo().c_str());
            nivel[static_cast<size_t>(n)] = leitor.Grupo();
            conhecido[static_cast<size_t>(n)] = true;
            for (size_t m = static_cast<size_t>(n) + 1; m < nivel.size(); ++m)
                conhecido[m] = false;
            PDV_FUZZ_CHECK(nivel[0].find(nivel[static_cast<size_t>(n)]) != std::string::npos,
                           "parte definida fora do texto");
            break;
        }
        }
    }
    return 0;
}
