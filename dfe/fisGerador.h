#pragma once
// TGerador: the text writer of the fiscal documents. It builds no tree: the
// document writer calls it in document order and it appends group tags and
// whole field elements to one text (ArquivoFormatoXML). Each field is
// formatted by its kind (TfisTipoCampo), checked against its size limits and
// occurrences, and every rule a value breaks becomes a line in ListaDeAlertas
// rather than an exception; a document is valid when that list is empty.
//
// The same calls can fill a flat "TXT" rendering (ArquivoFormatoTXT) from a
// record layout (LayoutArquivoTXT); with an empty layout no TXT is produced.
//
// Sizes count characters (code points) of the text before escaping.
// Text is UTF-8; no XML declaration is ever written.
//
// Example:
//   TGerador g;  g.wGrupo("ide", "B01");
//   g.wCampo(TfisTipoCampo::tcInt, "B02", "cUF", 2, 2, 1, 35);
//   g.wCampo(TfisTipoCampo::tcDe2, "W16", "vNF", 1, 15, 1, 12.5);
//   g.wGrupo("/ide");
//   -> "<ide><cUF>35</cUF><vNF>12.50</vNF></ide>", no alert.
//
// One writer per document; not thread-safe.

#include <bitset>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "StringList.h"
#include "fisConversao.h"
#include "fisValor.h"

// Settings of a writer, read on every call.
class TGeradorOpcoes
{
  public:
    char DecimalChar = '.';
    // Fields are checked and alerts recorded, but nothing is written.
    bool SomenteValidar = false;
    // Every tag and field on its own line, indented, ended by CR LF.
    bool IdentarXML = false;
    // Blanks per indentation level.
    int TamanhoIdentacao = 3;
    // Text normalisation of fields written with ParseTextoXML.
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    // A decimal field holding a whole number is written without decimals, and
    // the size limits are not widened for the separator.
    bool SuprimirDecimais = false;
    // An empty mandatory field as "<tag/>" rather than "<tag></tag>".
    bool TagVaziaNoFormatoResumido = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    // Replaces line breaks inside fields written with ParseTextoXML.
    std::string QuebraLinha;
    // The current indentation level, moved by wGrupo.
    int FNivelIdentacao = 0;
};

class TGerador
{
  public:
    TGerador() = default;
    virtual ~TGerador() = default;

    std::string ArquivoFormatoXML;
    std::string ArquivoFormatoTXT;
    platform::TStringList LayoutArquivoTXT;
    platform::TStringList ListaDeAlertas;
    // Path of the open groups ("<tag attrs>" each), for %TAGNIVEL% of alerts.
    std::string FTagNivel;
    // Upper-cased identifier of the last group: selects the TXT record.
    std::string IDNivel;
    TGeradorOpcoes Opcoes;
    // Namespace prefix put before every tag name.
    std::string Prefixo;
    // "|item|item|" lists of tag beginnings: tags that never enter the path,
    // and tags before which the indentation level drops by one more.
    // Each assignment is counted, so that the list is split again only after one.
    class TListaTags
    {
      public:
        TListaTags() = default;
        TListaTags(const TListaTags&) = default;
        // Taking another list's text counts as an assignment here (its count is its own).
        TListaTags& operator=(const TListaTags& outra) { return *this = std::string(outra.FTexto); }
        TListaTags& operator=(std::string texto)
        {
            FTexto = std::move(texto);
            ++FVersao;
            return *this;
        }
        operator const std::string&() const { return FTexto; }
        const std::string& Texto() const { return FTexto; }
        unsigned Versao() const { return FVersao; }

      private:
        std::string FTexto;
        unsigned FVersao = 0;
    };
    TListaTags FIgnorarTagNivel;
    TListaTags FIgnorarTagIdentacao;

    // An opening group tag, or a closing one when TAG begins with "/". TAG may
    // carry attributes and may end in "/" (a self-closed element).
    void wGrupo(std::string_view TAG, std::string_view ID = {}, bool Identar = true);
    // One field element. ocorrencias: 1 mandatory, 0 optional, above 1
    // repeated, negative skipped. min/max in characters.
    // (Inline so that the lengths of literal arguments are known where it is called.)
    void wCampo(TfisTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const TfisValor& valor, std::string_view Descricao = {},
                bool ParseTextoXML = true, std::string_view Atributo = {})
    {
        if (ocorrencias >= 0)
            writeField(
                TFieldCall{Tipo, min, max, ocorrencias, ParseTextoXML, ID, TAG, Descricao, Atributo, valor});
    }
    // A CNPJ or a CPF element chosen by the number of digits.
    void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    // The CNPJ (or CPF) of a Brazilian party (cPais 1058); an empty element otherwise.
    void wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(std::string_view ID, std::string_view CPF, int cPais, bool obrigatorio);
    // Records one alert line when the trimmed Alerta is not empty.
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                 std::string_view Alerta);
    // Appends raw text (an already built block).
    void wTexto(std::string_view Texto);
    // Appends "<TAG>Conteudo</TAG>" as it stands: the caller has already checked and formatted
    // the content (no alert, no TXT slot, no indentation, no prefix).
    void wElementoPronto(std::string_view TAG, std::string_view Conteudo);

    // Writes the TXT or the XML text to the file as UTF-8; true. Raises
    // EZURoException when the file cannot be written.
    bool SalvarArquivo(const std::string& CaminhoArquivo,
                       TfisFormatoGravacao FormatoGravacao = TfisFormatoGravacao::fgXML);

    // TXT rendering: selects (and starts) the records of a group, fills one
    // field slot, and finishes the text once the document is complete.
    void gtNivel(std::string_view ID);
    void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
    void gtAjustarRegistros(std::string_view ID);

  private:
    struct TFieldCall {
        TfisTipoCampo Tipo;
        int min, max, ocorrencias;
        bool ParseTextoXML;
        std::string_view ID, TAG, Descricao, Atributo;
        const TfisValor& valor;
    };
    void writeField(const TFieldCall& call);

    // The items of one of the "|" lists, split again only when the list is assigned (or the
    // cache was copied from another writer's).
    struct TListCache {
        const TListaTags* owner = nullptr;
        unsigned version = 0;
        std::vector<std::string> items;
        std::bitset<256> firstChars;
        bool Matches(std::string_view tag, const TListaTags& list);
    };

    void appendIndent();
    void appendElement(std::string_view tag, std::string_view atributo, std::string_view content);
    std::string FNormBuffer;
    TListCache FIgnorarTagNivelCache;
    TListCache FIgnorarTagIdentacaoCache;
    // Scratch buffers reused by every field, so a field costs no allocation.
    std::string FTagBuffer;
    std::string FCampoBuffer;
    std::string FGrupoBuffer;
    void writeEmpty(std::string_view tag, std::string_view atributo);
};
