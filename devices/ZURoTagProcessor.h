#pragma once
// The printer tag language: plain tags ("<n>", "</corte_total>") replaced by
// a command, block tags ("<ce>text</ce>", "<ean13>data</ean13>") whose content
// is translated first and then replaced as a whole. The processor finds the
// tags and asks its handlers (set by the receipt printer) for each translation.
// Texts and tags are byte strings; tag names compare in ASCII lower case.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZURoText.h"

class TZURoTag
{
  public:
    const std::string& Ajuda() const { return FAjuda; }
    void SetAjuda(const std::string& valor) { FAjuda = valor; }
    bool EhBloco() const { return FEhBloco; }
    void SetEhBloco(bool valor) { FEhBloco = valor; }
    const std::string& Nome() const { return FNome; }
    // Trimmed, lower-cased, with "<" and ">" added where missing.
    void SetNome(const std::string& valor);
    int Sequencia() const { return FSequencia; }
    void SetSequencia(int valor) { FSequencia = valor; }
    int Tamanho() const { return static_cast<int>(FNome.size()); }

  private:
    std::string FAjuda;
    bool FEhBloco = false;
    std::string FNome;
    int FSequencia = 0;
};

class TZURoTags
{
  public:
    TZURoTag& New();
    void Add(std::unique_ptr<TZURoTag> tag);
    // The first tag of that name (lower-cased first), or null.
    TZURoTag* AcharTag(const std::string& nome) const;
    size_t Count() const { return FItens.size(); }
    TZURoTag& operator[](size_t i) const { return *FItens[i]; }

  private:
    std::vector<std::unique_ptr<TZURoTag>> FItens;
};

using TZURoTraduzirTag = std::function<void(const std::string& ATag, Bytes& TagTraduzida)>;
using TZURoTraduzirTagBloco =
    std::function<void(const std::string& ATag, const Bytes& ConteudoBloco, Bytes& BlocoTraduzido)>;
using TZURoAdicionarBlocoResposta = std::function<void(const Bytes& ConteudoBloco)>;

class TZURoTagProcessor
{
  public:
    void AddTags(const std::vector<std::string>& ArrayTags, const std::vector<std::string>& ArrayHelpTags,
                 bool TagEhBloco);
    Bytes DecodificarTagsFormatacao(const Bytes& ABinaryString);
    Bytes TraduzirTag(const std::string& ATag);
    Bytes TraduzirTagBloco(const std::string& ATag, const Bytes& ConteudoBloco);
    void RetornarTags(std::vector<std::string>& AStringList, bool IncluiAjuda = true) const;

    TZURoTags& Tags() { return FTags; }
    bool IgnorarTags() const { return FIgnorarTags; }
    void SetIgnorarTags(bool valor) { FIgnorarTags = valor; }
    bool TraduzirTags() const { return FTraduzirTags; }
    void SetTraduzirTags(bool valor) { FTraduzirTags = valor; }

    TZURoTraduzirTag OnTraduzirTag;
    TZURoTraduzirTagBloco OnTraduzirTagBloco;
    TZURoAdicionarBlocoResposta OnAdicionarBlocoResposta;

  private:
    TZURoTags FTags;
    bool FIgnorarTags = false;
    bool FTraduzirTags = true;
    int FChamada = 0;
};

// The next tag at or after the 1-based position: its lower-cased text and its
// position (0 and empty when there is none).
void FindNextMarkupTag(const Bytes& texto, size_t inicio, std::string& tag, size_t& posicao);

// Makes document data safe to put in a tagged text: each "<" becomes "«"
// (a look-alike every printer code page keeps and no tag starts with), so a
// product named "</abre_gaveta>" prints as text and commands nothing; and
// every control byte becomes a blank, as in SemCaracteresDeControle.
std::string EscaparTags(const std::string& dado);

// The text with every control byte (0 to 31, the tab and the line breaks
// included, and 127) made a blank, its length kept: ESC, GS, FS and DLE start
// the printer's commands, so a text that reaches the printer this way can
// only print. The tags in it stay tags: the caller's own tagged text (a
// report's lines, a receipt's footer) keeps its formatting.
std::string SemCaracteresDeControle(const std::string& texto);
