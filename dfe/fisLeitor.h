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
// The field index of a group is built once when the group becomes current, so
// reading many fields of one group does not rescan it. Not thread-safe.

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
    // Copies point their current group at their own texts.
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
    // One tag name of the current group: where its name stands in the group
    // (compared without case) and its first plain opening and closing tags.
    struct IndexEntry {
        std::uint32_t name = 0;
        std::uint32_t length = 0;
        std::uint32_t hash = 0; // of the upper-cased name (nameHash)
        FieldPositions positions;
    };

    std::string_view level(int n) const;
    void indexGroup(std::string_view upperTag);
    FieldPositions positionsOf(std::string_view upperTag);
    std::string_view fieldText(std::string_view TAG, std::string_view TAGparada);

    std::string FArquivo;
    // The current group: a level's own text after rExtrai (no copy), or
    // FGrupoProprio after SetGrupo and GroupRestore.
    const std::string* FGrupo = &FGrupoProprio;
    std::string FGrupoProprio;
    // Levels 1..10; level 0 is Arquivo itself.
    std::array<std::string, 11> FNivel;
    // Bumped whenever a level's text changes (level 0: Arquivo).
    std::array<std::uint64_t, 11> FGeneration{};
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
    // Every tag name of the current group, in order of first appearance, and
    // an open-addressing table of them by hash (entry number + 1, 0 = free).
    std::vector<IndexEntry> FIndex;
    std::array<std::uint16_t, 256> FSlots{};
    IndexEntry* findEntry(std::uint32_t hash, const char* name, size_t length);
    // The index belongs to one group text: FIndexedFor and its generation.
    const std::string* FIndexedFor = nullptr;
    std::uint64_t FIndexGeneration = 0;
    std::uint64_t FGrupoGeneration = 1;
    size_t FIndexedUpTo = 0;
};
