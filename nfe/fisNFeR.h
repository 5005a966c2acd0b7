#pragma once
// TNFeR: the XML reader of one NF-e/NFC-e document, bare or inside an nfeProc wrapper. It is a
// tolerant text reader over TLeitor, not a parser: groups are cut out of the text by name, elements
// are found by tag without regard to letter case, the first occurrence in the group wins, and a
// missing element reads as an empty text, 0 or the zero date. A date-time keeps the offset it was
// written with beside it (TFusoLido), so the writer gives the same text back. A missing group leaves
// its part of the document as it was; lists are emptied and filled again from the text.
//
// Example:
//   nfe::TNFe doc;
//   nfe::TNFeR r(doc);
//   r.Leitor.SetArquivo(xml);
//   r.LerXml();            // doc.Ide.nNF, doc.Det... hold what the text holds
//
// The reader does not reset the document first: read into a new one. It raises EZURoException
// when the text's root is not NFe, nfeProc, enviNFe, procNFe or NFeDFe (nothing is read then),
// when infNFe or NFe opens and does not close ("XML incompleto: falta </infNFe>": a document cut
// short), when infNFe has no usable Id or versao, and EConvertError (naming the element and the text) for
// a value that does not convert; the document is then partly filled. Not thread-safe.

#include <cstdint>
#include <string>
#include <string_view>

#include "Money.h"
#include "fisLeitor.h"
#include "fisNFe.h"

namespace nfe
{

class TNFeR
{
  public:
    explicit TNFeR(TNFe& AOwner) : NFe(AOwner) {}
    TNFeR(const TNFeR&) = delete;
    TNFeR& operator=(const TNFeR&) = delete;

    TLeitor Leitor;
    TNFe& NFe;

    // Reads Leitor.Arquivo into NFe; true, or raises.
    bool LerXml();

  private:
    // The reader of the text being read: Leitor, or FLeitorItem while an item is read.
    TLeitor* FL = &Leitor;
    TLeitor FLeitorItem;
    double FVer = 2.0;

    // Field readers of the current group.
    std::string Str(TLeitor::NomeFixo& tag);
    std::string Esp(TLeitor::NomeFixo& tag);
    int Int(TLeitor::NomeFixo& tag);
    Money Val(TLeitor::NomeFixo& tag);
    double Dbl(TLeitor::NomeFixo& tag);
    TDateTime Dat(TLeitor::NomeFixo& tag);
    // The date-time, its offset kept in fuso.
    TDateTime DatHor(TLeitor::NomeFixo& tag, TFusoLido& fuso);
    TDateTime Hor(TLeitor::NomeFixo& tag);
    // No reference ('&') and no markup ('<'): the text reads as it stands.
    static bool SemMarcacao(std::string_view texto)
    {
        for (char c : texto)
            if (c == '&' || c == '<')
                return false;
        return true;
    }
    template <class E> E Enum(E (*codeTo)(bool&, std::string_view), TLeitor::NomeFixo& tag)
    {
        bool found = false;
        // A code without references or markup reads as it stands.
        const std::string_view texto = FL->rTexto(tag);
        if (SemMarcacao(texto))
            return Codigo(codeTo, texto);
        return codeTo(found, Str(tag));
    }
    // codeTo(codigo), remembered by the thread: documents hold the same few codes item after item,
    // and a conversion walks its whole table.
    template <class E> E Codigo(E (*codeTo)(bool&, std::string_view), std::string_view codigo)
    {
        const auto conversao = reinterpret_cast<std::uintptr_t>(codeTo);
        CodigoLembrado* c = CodigoJaVisto(conversao, codigo);
        if (c && c->conversao == conversao)
            return static_cast<E>(c->valor);
        bool found = false;
        const E valor = codeTo(found, codigo);
        if (c)
            c->Guardar(conversao, codigo, static_cast<long long>(valor));
        return valor;
    }
    struct CodigoLembrado {
        std::uintptr_t conversao = 0;
        std::uint8_t tamanho = 0;
        char codigo[15] = {};
        long long valor = 0;
        void Guardar(std::uintptr_t c, std::string_view texto, long long v);
    };
    // The place of the code of that conversion; its conversao is another one when the code is not
    // there yet. Null for a code too long to keep.
    static CodigoLembrado* CodigoJaVisto(std::uintptr_t conversao, std::string_view codigo);
    bool Grupo(int nivel, std::string_view tag, int item = 1);

    void LerIde();
    void LerNFref();
    template <class T> void LerEndereco(T& endereco);
    template <class T> void LerLocal(T& local);
    void LerEmit();
    void LerAvulsa();
    void LerDest();
    void LerRetirada();
    void LerEntrega();
    void LerAutXML();
    void LerDet();
    void LerItem(TDetCollectionItem& item);
    void LerProd(TProd& prod);
    void LerComb(TComb& comb);
    void LerImposto(TDetCollectionItem& item);
    void LerICMS(TICMS& icms);
    void LerTotal();
    void LerTransp();
    void LerCobr();
    void LerPag();
    void LerInfIntermed();
    void LerInfAdic();
    void LerExporta();
    void LerCompra();
    void LerCana();
    void LerInfRespTec();
    void LerAssinatura();
    void LerInfNFeSupl();
    void LerProtNFe();
};

} // namespace nfe
