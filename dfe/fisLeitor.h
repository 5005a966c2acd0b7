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
// Each text a reader works on (the file, each level, a group set by SetGrupo)
// gets an index of its tag names, built once as far as the lookups need, so
// reading many fields of one group, or looking for groups that are not there,
// does not rescan it. Not thread-safe.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fisConversao.h"
#include "fisValor.h"

class TLeitor
{
  public:
    TLeitor() = default;
    virtual ~TLeitor() = default;
    // The current group may point into the reader's own level texts.
    // A copy reads its own copy of the text, positioned as the original; its
    // name indexes are built again on first use.
    TLeitor(const TLeitor& other);
    TLeitor& operator=(const TLeitor& other);

    // Decimal fields are digit strings with implied decimals (1050 -> 10.50).
    bool FloatIsIntString = false;

    const std::string& Arquivo() const { return FArquivo; }
    void SetArquivo(std::string value);
    const std::string& Grupo() const { return *FGrupo; }
    // Any text can be made the current group.
    void SetGrupo(std::string value);

    // The whole file: a UTF-8 byte-order mark dropped, a file that is not
    // valid UTF-8 read as Windows-1252, every line ended by CR LF. True;
    // raises EZURoException when the file cannot be read.
    bool CarregarArquivo(const std::string& CaminhoArquivo);
    // The whole text of the stream, unchanged.
    bool CarregarArquivo(std::istream& Stream);

    // The item-th group TagInicio..TagFim inside the group of level nivel-1
    // (level 0 is the whole text); it becomes Grupo and level nivel. Empty when
    // absent. Raises EZURoException for a level outside 1..10.
    std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {}, int item = 1);
    // The field TAG of Grupo, converted by its kind; with TAGparada, a field
    // standing after that tag counts as absent. Raises EConvertError for a
    // malformed date or time and EZURoException for a kind it does not read.
    TfisValor rCampo(TfisTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = {});
    // The "CNPJ" field of Grupo, or "CPF" when that is empty.
    std::string rCampoCNPJCPF(std::string_view TAGparada = {});
    // The value of an attribute in Grupo (after Tag when given); empty when absent.
    std::string rAtributo(std::string_view Atributo, std::string_view Tag = {});
    // 1-based position of the last occurrence; 0 when none.
    int PosLast(std::string_view SubStr, std::string_view S) const;
    void GroupStore();
    // Grupo becomes the top of the stack (popped with ARemoveLast), or the
    // whole text when the stack is empty.
    void GroupRestore(bool ARemoveLast = true);

  private:
    struct FieldPositions {
        size_t open = std::string::npos;  // first "<TAG>"
        size_t close = std::string::npos; // first "</TAG>"
    };
    // One tag name of a text: where its name stands (compared without case), its
    // first plain opening and closing tags and its first "<TAG " opening.
    struct IndexEntry {
        std::uint32_t name = 0;
        std::uint32_t length = 0;
        std::uint32_t hash = 0;
        FieldPositions positions;
        size_t openBlank = std::string::npos;
    };
    // The tag names of one text (a level, or the group set by SetGrupo), built as
    // far as the lookups need and found through a small hash table.
    struct NameIndex {
        const std::string* text = nullptr;
        std::uint64_t generation = 0;
        size_t upTo = 0;
        bool colonTags = false; // some tag name holds ':'
        bool overflow = false;  // too many names for the table: a plain list
        std::vector<IndexEntry> entries;
        // Buckets of the hash table: (stamp, entry + 1); a bucket of another stamp is empty.
        // (Not "slots": Qt defines that word as a macro in the programs that include this.)
        std::vector<std::pair<std::uint32_t, std::uint32_t>> buckets;
        std::uint32_t stamp = 0;
    };
    static constexpr size_t kProprio = 11;

    std::string_view level(int n) const;
    NameIndex& indexOf(size_t slot);
    NameIndex& indexOfGrupo();
    // Indexes on until the first closing tag of upperTag is seen (the whole text when empty).
    void indexText(NameIndex& ix, std::string_view upperTag);
    const IndexEntry* findEntry(const NameIndex& ix, std::string_view upperTag, std::uint32_t hash) const;
    // The positions of a tag name (any letter case) in the current group.
    FieldPositions positionsOf(std::string_view upperTag);
    std::string_view fieldText(std::string_view TAG, std::string_view TAGparada);
    // The first "</TagFim>" (e) and the opening tag (start) of a level text from its index; false
    // when the index cannot tell and the text must be searched.
    bool locateIndexed(int nivelTexto, std::string_view TagInicio, std::string_view TagFim, size_t& close,
                       size_t& start);

    std::string FArquivo;
    // The current group: a level's own text after rExtrai (no copy), FArquivo after
    // GroupRestore with no stored group, or FGrupoProprio after SetGrupo.
    const std::string* FGrupo = &FGrupoProprio;
    std::string FGrupoProprio;
    // Levels 1..10; level 0 is Arquivo itself.
    std::array<std::string, 11> FNivel;
    // Bumped whenever a level's text changes (level 0: Arquivo; kProprio: FGrupoProprio).
    std::array<std::uint64_t, 12> FGeneration{};
    // Per level text: where the item search stopped. The text that remains
    // after cutting item - 1 groups named tag starts at offset.
    struct ItemCache {
        std::uint64_t generation = 0;
        std::string tag;
        int item = 0;
        size_t offset = 0;
        size_t close = std::string::npos; // first "</tag>" after offset, when known
    };
    std::array<ItemCache, 11> FItemCache{};
    std::vector<std::string> FGroup;
    // The tag names of each level text and of FGrupoProprio.
    std::array<NameIndex, 12> FIndexes{};
};
