#pragma once
// TLeitor: the position reader of fiscal XML. It builds no tree: it finds
// groups and fields by searching their tag texts and converts the text between
// the tags by the field kinds the writer uses (TfisTipoCampo).
//
// A reader walks down a document by extracting a group at level 1 (rExtrai),
// a sub-group at level 2 inside it, and so on up to level 10, and reads the
// fields (rCampo) and attributes (rAtributo) of the group extracted last
// (Grupo). Group and attribute searches are case-sensitive; field tags match
// in any letter case.
//
// Example: Arquivo "<retEnviNFe><cStat>104</cStat>...</retEnviNFe>";
//   rExtrai(1, "retEnviNFe"); rCampo(tcInt, "cStat").AsInteger() == 104.
//
// The file is indexed once: every plain opening tag ("<x>", "<x" and white space or "/") and
// closing tag ("</x>", or "</x" and white space before its ">") with its position, in document
// order; what stands inside comments, processing instructions, CDATA sections and declarations is
// text, not tags, there and in every search of the readers. The levels are parts of the file (no
// copies); the first time a part is searched, a table of the first tag of each name and kind in it
// is made, so finding a group or a field is a look-up in that table, whatever the depth and
// whether the name is there or not. Names are numbered once per thread (a dictionary), and a name
// kept by the caller (NomeFixo) carries its number. A group set by SetGrupo gets an index of its
// own. A reader is not thread-safe; readers of different threads share nothing they change.

#include <array>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZURoText.h"
#include "fisConversao.h"
#include "fisValor.h"

namespace fis_detail
{
// a[0, n) == b[0, n), a word at a time for the usual lengths of names.
inline bool mesmoTexto(const char* a, const char* b, size_t n)
{
    const auto palavra8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto palavra4 = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8 && n <= 16)
        return palavra8(a) == palavra8(b) && palavra8(a + n - 8) == palavra8(b + n - 8);
    if (n >= 4 && n < 8)
        return palavra4(a) == palavra4(b) && palavra4(a + n - 4) == palavra4(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace fis_detail

// The end tag of an element as the readers take it: "</" + nome, then optional white space (blank,
// tab, CR, LF), then ">" ("</det>", "</det >", "</infNFe\r\n>"). The name is compared as written.
// The position just after its '>' when one begins at p; npos otherwise.
size_t FimDoFechamento(std::string_view texto, size_t p, std::string_view nome);
// The first such end tag of nome at or after de (outside comments, instructions and CDATA sections,
// de standing outside them): the position of its '<' (npos when none), and in fim the position
// just after its '>'.
size_t BuscarFechamento(std::string_view texto, std::string_view nome, size_t de, size_t& fim);

// Comments ("<!-- -->"), processing instructions ("<?x ?>"), CDATA sections ("<![CDATA[ ]]>") and
// document type declarations hold no elements: the markup written inside them is text. When one
// begins at i (its '<'), the position just after its end (the text's size when it is never ended);
// npos otherwise.
size_t FimDoTrechoOpaco(std::string_view texto, size_t i);

// Walks a text forward from a position that lies outside any such part, telling whether the
// positions asked for (never less than the one asked before) lie inside one. It looks no further
// than the position asked for, so a search that stops early costs no more than it did.
class TTrechosOpacos
{
  public:
    explicit TTrechosOpacos(std::string_view texto, size_t de = 0) : FTexto(texto), FIni(de), FFim(de) {}
    // Whether p lies inside a comment, an instruction, a CDATA section or a declaration.
    bool Dentro(size_t p)
    {
        for (;;) {
            if (p < FFim)
                return p >= FIni;
            if (!Proximo(p))
                return false;
        }
    }
    // The end of the part the position asked last lies in (when Dentro was true).
    size_t Fim() const { return FFim; }

  private:
    // The next part that begins at or before ate, from where the walk stands; false when none.
    bool Proximo(size_t ate);
    std::string_view FTexto;
    size_t FIni, FFim;
};

// The first start tag of nome at or after de (outside comments, instructions and CDATA sections,
// de standing outside them): "<" + nome followed by white space, ">" or "/>". The position of its
// '<'; npos when none.
size_t BuscarAbertura(std::string_view texto, std::string_view nome, size_t de = 0);

// The first marca at or after de that does not stand inside a comment, an instruction or a CDATA
// section (de standing outside them): its position; npos when none.
size_t BuscarNaMarcacao(std::string_view texto, std::string_view marca, size_t de = 0);

class TLeitor;
// Whether the reader's text opens an element of that name ("<nome>", "<nome" and white space or
// "/") that the reader does not find closed: a document cut short. The search takes level 1.
bool AbertoSemFechar(TLeitor& leitor, std::string_view nome);

class TLeitor
{
  public:
    TLeitor() = default;
    virtual ~TLeitor() = default;
    // A copy reads its own copy of the text, positioned as the original.
    TLeitor(const TLeitor& other) = default;
    TLeitor& operator=(const TLeitor& other) = default;

    // Decimal fields are digit strings with implied decimals (1050 -> 10.50).
    bool FloatIsIntString = false;

    const std::string& Arquivo() const { return FArquivo; }
    // A new text; levels found in the old one keep their part of it (a copy). When a level's
    // copy is replaced so, the levels found inside that copy end (empty): a level never outlives
    // the text it was found in.
    void SetArquivo(std::string value);
    // The current group (a copy of its part of the text is made on each call).
    const std::string& Grupo() const;
    // The current group without a copy; valid until the reader changes.
    std::string_view GrupoAtual() const;
    // Any text can be made the current group.
    void SetGrupo(std::string value);

    // The whole file: a UTF-8 byte-order mark dropped, a file that is not
    // valid UTF-8 read as Windows-1252, every line ended by CR LF. True;
    // raises EZURoException when the file cannot be read.
    bool CarregarArquivo(const std::string& CaminhoArquivo);
    // The whole text of the stream, unchanged.
    bool CarregarArquivo(std::istream& Stream);

    // The item-th group TagInicio..TagFim inside the group of level nivel-1
    // (level 0 is the whole text); it becomes Grupo and level nivel. A group is
    // an element: its start tag ("<TagInicio>", "<TagInicio" and white space or
    // "/") through its own closing tag "</TagFim>" (white space allowed before its ">", as
    // everywhere the readers look for an end tag), the elements of that name
    // inside it counted, or an empty element "<TagInicio/>"; one whose closing
    // tag is missing is not found, wherever it stands. Item 1 (or 0) is the first
    // element, each next item the first after the one before. Empty when absent.
    // TagFim defaults to the name of TagInicio; a TagInicio holding attributes
    // ("det nItem=\"2\"") is found with them written as XML allows (either
    // quote, other attributes around, white space around "="). Raises
    // EZURoException for a level outside 1..10.
    std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);
    // rExtrai without the copy of the group: true when it was found.
    bool Extrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);
    // The part [inicio, inicio + tamanho) of Arquivo becomes level nivel and the
    // current group, as if rExtrai had found it there.
    void DefinirNivel(int nivel, size_t inicio, size_t tamanho);
    // The field TAG of Grupo, converted by its kind; with TAGparada, a field
    // standing after that tag counts as absent. The field's first start tag opens
    // it, with or without white space or attributes after its name ("<v>", "<v\n>",
    // "<v k='1'>"; one closed at once, "<v/>", is passed over). Raises
    // EConvertError for a malformed date or time and EZURoException for a kind it
    // does not read.
    TfisValor rCampo(TfisTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {});
    // A tag name asked for again and again, kept by the caller (one per name and thread): its
    // number in the thread's dictionary of names is kept with it, so it is not looked up by its
    // text each time. The name is written without blanks around it.
    struct NomeFixo {
        std::string_view nome;
        std::uint64_t dicionario = 0;
        std::uint32_t numero = 0;
    };
    // rCampo and rTexto of such a name, without a stop tag.
    TfisValor rCampo(TfisTipoCampo Tipo, NomeFixo& TAG);
    std::string_view rTexto(NomeFixo& TAG)
    {
        if (FVagaAtual < 0)
            fazerTabelaAtual();
        if (TAG.dicionario == FGeracaoDicionario && TAG.dicionario != 0) [[likely]] {
            const Tabela& t = FTabelas[static_cast<size_t>(FVagaAtual)];
            const Indice& ix = FIndices[t.fonte];
            if (ix.dicionario == TAG.dicionario && ix.geracao == FGeracaoFonte[t.fonte]) [[likely]] {
                const long long id = TAG.numero < ix.local.size() ? ix.local[TAG.numero] : -1;
                if (const std::optional<std::string_view> campo = campoDaTabela(t, id, TAG.nome.size()))
                    return *campo;
                return fieldText(TAG.nome, {});
            }
        }
        return rTextoNovo(TAG);
    }
    // The text rCampo converts (trimmed, references left as they are), without a
    // copy; valid until the group changes.
    std::string_view rTexto(std::string_view TAG, std::string_view TAGparada = {})
    {
        // The usual case, a field without a stop tag that stands whole in the group, straight from
        // the table; anything else goes through the general rules of fieldText.
        if (TAGparada.empty()) [[likely]] {
            const std::string_view tag = TrimView(TAG);
            if (FVagaAtual < 0)
                fazerTabelaAtual();
            const Tabela& t = FTabelas[static_cast<size_t>(FVagaAtual)];
            if (const std::optional<std::string_view> campo = campoDaTabela(t, acharNome(t.fonte, tag), tag.size()))
                return *campo;
        }
        return fieldText(TAG, TAGparada);
    }
    // The "CNPJ" field of Grupo, or "CPF" when that is empty.
    std::string rCampoCNPJCPF(std::string_view TAGparada = {});
    // The value of an attribute in Grupo (after the start tag of Tag when given); empty when
    // absent. It is read from the first start tag that carries it, as XML writes it (white space
    // around "=", either quote); "Reference URI=" names the attribute URI of an element
    // Reference. An attribute written as XML would not is looked for as the text "name=" (or
    // "name ") and a quoted value after it.
    std::string rAtributo(std::string_view Atributo, std::string_view Tag = {});
    // The position in Arquivo of the first occurrence of marca in Arquivo[de, ate), as a plain
    // text search would give it; npos when none. A tag ("<name " or "<name>" and what follows, or
    // "</name>") is found through the index of the tags.
    size_t BuscarNoArquivo(std::string_view marca, size_t de, size_t ate);
    // 1-based position of the last occurrence; 0 when none.
    int PosLast(std::string_view SubStr, std::string_view S) const;
    void GroupStore();
    // Grupo becomes the top of the stack (popped with ARemoveLast), or the
    // whole text when the stack is empty.
    void GroupRestore(bool ARemoveLast = true);

  private:
    // Where a text lives: the file, the group of SetGrupo, or a level's own copy
    // (kept when the file is replaced under it).
    static constexpr std::uint8_t kFonteArquivo = 0;
    static constexpr std::uint8_t kFonteProprio = 1;
    static constexpr std::uint8_t kFonteNivel = 2; // + level, 1..10
    static constexpr size_t kFontes = 13;
    // A part [ini, fim) of a text.
    struct Vista {
        std::uint8_t fonte = kFonteProprio;
        std::uint32_t ini = 0;
        std::uint32_t fim = 0;
    };
    // Kinds of tag listed: "<x>", "<x" followed by white space or "/", and "</x>" (also with white
    // space before its ">").
    enum Tipo : std::uint32_t { tAbre = 0, tAbreAtrib = 1, tFecha = 2 };
    // The tags of one text. Names are told apart without regard to letter case.
    struct Indice {
        std::uint64_t geracao = ~std::uint64_t(0);
        // Per number of the dictionary of the thread (see NomeVisto), the name's number here
        // (-1 when absent), for the dictionary of that generation.
        std::vector<std::int32_t> local;
        std::uint64_t dicionario = 0;
        bool comDoisPontos = false; // some tag name holds ':'
        struct Nome {
            std::uint32_t pos = 0; // where the name is first written
            std::uint32_t tamanho = 0;
            std::uint32_t hash = 0;
            bool aberto = false;   // its last tag so far opens
            bool aninhado = false; // opened twice somewhere with no closing tag between
        };
        std::vector<Nome> nomes;
        // Hash table of the names: (stamp, name + 1); a bucket of another stamp is empty.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> baldes;
        std::uint32_t carimbo = 0;
        // Every listed tag in document order.
        struct Marca {
            std::uint32_t pos;
            std::uint32_t chave;   // the name's number * 3 + its Tipo
            // From pos to the character after the name; for a closing tag, to its '>'.
            std::uint32_t alcance;
        };
        std::vector<Marca> ordem;
        // Per key, its first tag in the whole text (kNenhuma when none): the table of the whole text.
        std::vector<std::uint32_t> primeiras;
    };
    // The first tag of each key inside one part of a text (the tag's last character inside
    // too), made when the part is first searched: a field or a group is then found with one
    // look-up, however many names are asked for and whether they are there or not.
    struct Tabela {
        std::uint8_t fonte = kFonteProprio;
        std::uint32_t ini = 0;
        std::uint32_t fim = 0;
        std::uint64_t geracao = ~std::uint64_t(0); // of the text it was made from
        // An entry counts only with this stamp; the others are keys absent from the part.
        std::uint32_t carimbo = 0;
        struct Entrada {
            std::uint32_t marca = 0;
            std::uint32_t pos = 0; // kNenhuma when the first one ends past the part
        };
        std::vector<Entrada> chaves;
    };
    static constexpr std::uint32_t kNenhuma = 0xFFFFFFFFu;
    // Names already looked up, by the address of their text: their number in the dictionary of
    // the thread (every name ever looked up or indexed by its readers, letter case aside). The
    // text is kept as well, so a name written anew at the same address is looked up again;
    // longer names are not kept.
    struct NomeVisto {
        const char* endereco = nullptr;
        std::uint64_t dicionario = 0; // the dictionary's generation
        std::uint32_t numero = 0;
        std::uint8_t tamanho = 0;
        bool simples = false;
        char texto[26] = {};
        bool visto(std::uint64_t d, std::string_view nome) const
        {
            return endereco == nome.data() && tamanho == nome.size() && dicionario == d &&
                   fis_detail::mesmoTexto(texto, nome.data(), nome.size());
        }
    };
    // Two places per set, the one kept last first; shared by the readers of a thread.
    static constexpr unsigned kBitsNomesVistos = 9;
    alignas(
        64) static constinit thread_local std::array<NomeVisto, size_t(2) << kBitsNomesVistos> FNomesVistos;
    // The generation of the thread's dictionary of names, 0 before it is made.
    static constinit thread_local std::uint64_t FGeracaoDicionario;
    // The first tag of key chave in the part of table t; npos when none.
    static size_t primeiraNa(const Tabela& t, size_t chave)
    {
        const auto& e = t.chaves[chave];
        return e.marca != t.carimbo || e.pos == kNenhuma ? std::string::npos : e.pos;
    }
    // The field of name id (of tamanho characters) in table t, when the table alone decides it:
    // empty when the name is absent from the group, its text (trimmed) when it stands whole
    // there, between its opening and its closing tag; nullopt when the general rules of
    // fieldText must decide.
    std::optional<std::string_view> campoDaTabela(const Tabela& t, long long id, size_t tamanho) const
    {
        if (id < 0)
            return std::string_view{};
        const size_t chave = static_cast<size_t>(id) * 3;
        const size_t open = primeiraNa(t, chave + tAbre);
        const size_t close = primeiraNa(t, chave + tFecha);
        if (open == std::string::npos && close == std::string::npos)
            return std::string_view{};
        // A start tag with white space or attributes before it ("<v >") is for fieldText to weigh.
        const size_t outra = primeiraNa(t, chave + tAbreAtrib);
        if (open != std::string::npos && close != std::string::npos && close >= open + tamanho + 2 &&
            (outra == std::string::npos || outra > open)) {
            const size_t inicio = open + tamanho + 2;
            return TrimView(std::string_view(texto(t.fonte).data() + inicio, close - inicio));
        }
        return std::nullopt;
    }
    // Makes (or finds) the table of the current group and keeps its slot in FVagaAtual.
    void fazerTabelaAtual();

    const std::string& texto(std::uint8_t fonte) const;
    std::string_view vistaTexto(const Vista& v) const;
    Vista nivelVista(int n) const;
    Vista grupoVista() const;
    Indice& indice(std::uint8_t fonte)
    {
        Indice& ix = FIndices[fonte];
        if (ix.geracao != FGeracaoFonte[fonte]) [[unlikely]] {
            indexar(ix, texto(fonte));
            ix.geracao = FGeracaoFonte[fonte];
        }
        return ix;
    }
    void indexar(Indice& ix, std::string_view t);
    // The name's number in the index of the text (letter case aside); -1 when absent. It is
    // remembered by where the name is written: readers ask for the same literal names over and
    // over. With simples, also whether the name holds no character that ends a tag name.
    long long acharNome(std::uint8_t fonte, std::string_view nome, bool* simples = nullptr)
    {
        Indice& ix = indice(fonte);
        const std::uint64_t geracao = FGeracaoDicionario;
        const NomeVisto* conjunto = &FNomesVistos[conjuntoDe(nome)];
        const NomeVisto* visto = conjunto[0].visto(geracao, nome)   ? &conjunto[0]
                                 : conjunto[1].visto(geracao, nome) ? &conjunto[1]
                                                                    : nullptr;
        if (visto && ix.dicionario == geracao && geracao != 0) [[likely]] {
            if (simples)
                *simples = visto->simples;
            return visto->numero < ix.local.size() ? ix.local[visto->numero] : -1;
        }
        return acharNomeNovo(ix, fonte, nome, simples);
    }
    long long acharNomeNovo(Indice& ix, std::uint8_t fonte, std::string_view nome, bool* simples);
    static size_t conjuntoDe(std::string_view nome)
    {
        const auto endereco = reinterpret_cast<std::uintptr_t>(nome.data());
        return 2 * (((endereco + nome.size()) * 0x9E3779B97F4A7C15u) >> (64 - kBitsNomesVistos));
    }
    // The numbers of the index's names in the dictionary of the thread, made again when that
    // dictionary is another one.
    void mapear(Indice& ix, std::uint8_t fonte);
    // The table of part v, kept in slot `vaga` (a level + 1; 0 for the group of SetGrupo).
    const Tabela& tabela(size_t vaga, const Vista& v)
    {
        const Tabela& t = FTabelas[vaga];
        const Indice& ix = indice(v.fonte);
        if (t.geracao == ix.geracao && t.ini == v.ini && t.fim == v.fim && t.fonte == v.fonte) [[likely]]
            return t;
        return montarTabela(FTabelas[vaga], ix, v);
    }
    const Tabela& montarTabela(Tabela& t, const Indice& ix, const Vista& v);
    // The first tag of that kind and name (number id) in the part of table t, ending before fim
    // and written in that letter case; npos when none.
    size_t primeiraExata(const Tabela& t, long long id, std::string_view nome, Tipo tipo, size_t fim);
    // The same, after the tag of key chave at p, written in another letter case.
    size_t seguinteExata(const Tabela& t, size_t chave, std::string_view nome, size_t pula, size_t p,
                         size_t fim);
    std::string_view fieldText(std::string_view TAG, std::string_view TAGparada);
    // rTexto of a NomeFixo whose number is not kept yet (or no more).
    std::string_view rTextoNovo(NomeFixo& TAG);
    // The value of text as a field of that kind (TAG names it in errors).
    TfisValor converter(TfisTipoCampo Tipo, std::string_view text, std::string_view TAG);
    // The first element TagInicio..TagFim in the text of level nivelTexto, [ini, depois) relative
    // to it (npos when there is none), from the index; false when the index cannot tell and the
    // text must be searched.
    bool locateIndexed(int nivelTexto, std::string_view TagInicio, std::string_view TagFim, size_t& ini,
                       size_t& depois);
    void mudarFonte(std::uint8_t fonte)
    {
        ++FGeracaoFonte[fonte];
        FVagaAtual = -1;
    }

    std::string FArquivo;
    std::string FGrupoProprio;
    // Own copies of levels that pointed into a file since replaced.
    std::array<std::string, 11> FNivelProprio;
    std::array<std::uint64_t, kFontes> FGeracaoFonte{};
    // Levels 1..10 (level 0 is Arquivo itself).
    std::array<Vista, 11> FNivel{};
    // The current group: kGrupoProprio, kGrupoArquivo or a level 1..10.
    static constexpr int kGrupoProprio = -1;
    static constexpr int kGrupoArquivo = 0;
    int FGrupo = kGrupoProprio;
    // The slot of FTabelas that holds the table of the current group, once made; -1 after any
    // change of the current group or of a text.
    int FVagaAtual = -1;
    mutable std::string FGrupoCopia;
    // Bumped whenever a level changes (level 0: Arquivo).
    std::array<std::uint64_t, 11> FGeneration{};
    // Per level text: the last item found there by rExtrai and where it ended, so that a walk
    // through the items goes on from there.
    struct ItemCache {
        std::uint64_t generation = 0;
        std::string inicio, fim; // the tags it was found by
        int item = 0;
        size_t depois = 0; // just after the item's closing tag
    };
    std::array<ItemCache, 11> FItemCache{};
    std::vector<std::string> FGroup;
    std::array<Indice, kFontes> FIndices{};
    std::array<Tabela, 12> FTabelas{};
    size_t FDicaOrdem = 0; // where the bounds of the last table were found in Indice::ordem
    size_t FDicaBusca = 0; // where BuscarNoArquivo started last in Indice::ordem
};
