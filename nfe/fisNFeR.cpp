/*
 * Fills the note object NFe from the XML text held by Leitor. LerXml checks the root, the closing
 * tags, the Id and the version, then runs the group readers, with ide first because later readers
 * depend on it. The readers share one cursor: FL points at the reader in use, Grupo changes its
 * current group, and Str, Int, Val, Dbl and the date helpers read from that group, so outer fields
 * are read before an inner group is opened. FVer decides which fields and groups a layout version
 * has. LerDet cuts out the items, points FL at them in turn and gives it back to Leitor at the
 * end.
 */
#include "fisNFeR.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ConvertError.h"
#include "ZURoException.h"
#include "ZURoText.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"
#include "fisConversaoPagamento.h"
#include "fisXmlTexto.h"

namespace nfe
{

namespace
{

using K = TfisTipoCampo;

// A tag name written in the code: "vBC"_tag is the thread's TLeitor::NomeFixo of that name, so the
// reader finds it by the number kept with it.
template <size_t N> struct Literal {
    // N counts the literal's closing zero: "vBC" gives N = 4, which is why the operator below
    // passes sizeof L.texto - 1 = 3 characters as the name.
    char texto[N];
    // The constructor has to stay implicit and constexpr, and texto public: the compiler builds a
    // Literal from the quoted text while it picks the template argument of the operator.
    constexpr Literal(const char (&s)[N])
    {
        for (size_t i = 0; i < N; ++i)
            texto[i] = s[i];
    }
};
// Two different names instantiate two functions, hence two NomeFixo objects per thread, while the
// same name used in several readers shares one. The reference returned stays valid until the
// thread ends.
template <Literal L> TLeitor::NomeFixo& operator""_tag()
{
    // The view points into the template argument itself, which has static storage, so the name
    // outlives the thread_local object that refers to it.
    thread_local TLeitor::NomeFixo nome{std::string_view(L.texto, sizeof L.texto - 1)};
    return nome;
}

// The amount of a plain decimal text ("-12.3456"), exact; false for any other form or more than
// four decimals, which then go through the general number reading.
bool ValorExato(std::string_view t, Money& out)
{
    // The sign, the whole part and the decimals are gathered as integers, so no binary rounding
    // can touch the amount. "-12.3456" gives inteiro 12 and fracao 3456, hence -(12 * 10000 +
    // 3456) = -123456 units.
    size_t i = 0;
    const bool negativo = !t.empty() && t[0] == '-';
    if (negativo)
        i = 1;
    std::int64_t inteiro = 0;
    size_t digitos = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        // Fourteen digits times the scale of 10000 stay below 10^18, which an int64 holds. A
        // longer number is left to the general reading instead of overflowing here.
        if (++digitos > 14)
            return false;
        inteiro = inteiro * 10 + (t[i] - '0');
    }
    // Catches the empty text, a lone "-" and forms such as ".5", which have no digit before the
    // point.
    if (digitos == 0)
        return false;
    std::int64_t fracao = 0;
    size_t casas = 0;
    if (i < t.size()) {
        // Whatever follows the digits must be a point with at least one digit after it: "5." and
        // "1,5" are both turned down here.
        if (t[i] != '.' || i + 1 == t.size())
            return false;
        for (++i; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9' || ++casas > 4)
                return false;
            fracao = fracao * 10 + (t[i] - '0');
        }
    }
    // Brings the decimals to four places: "1.5" has fracao 5 and casas 1, so three rounds make it
    // 5000 and the total 15000 units.
    for (size_t c = casas; c < 4; ++c)
        fracao *= 10;
    // The sign is applied to the finished sum and not to inteiro, otherwise "-0.5" would lose it,
    // its whole part being 0.
    const std::int64_t unidades = inteiro * Money::kScale + fracao;
    out = Money::FromUnits(negativo ? -unidades : unidades);
    return true;
}

// The text of an item's opening tag (from "<det" up to its ">", or to the next "<" when it has
// none), for messages.
std::string_view AberturaEscrita(std::string_view item)
{
    // The second search starts at 1 to step over the tag's own "<". npos is the largest size_t, so
    // min picks whichever mark exists, and gives npos only when both are missing.
    const size_t fim = std::min(item.find('>'), item.find('<', 1));
    // A ">" is kept as part of the opening, whereas a "<" belongs to the next tag and is left out.
    // With neither mark the whole text is the opening, and item[fim] is not evaluated.
    return item.substr(0, fim == std::string_view::npos ? item.size() : fim + (item[fim] == '>'));
}

// Whether the "<det" that begins s opens an item: a start tag "<det" and white space carrying an
// nItem attribute, in either quote and among any others. An opening that names nItem but is not
// written as XML writes it is an item too, which NumeroDoItem then refuses.
bool AberturaDeItem(std::string_view s)
{
    // The blank after "<det" tells an item from longer names that begin the same way, such as
    // "<detExport" and "<detPag".
    if (s.size() < 5 || !IsXmlBlank(s[4]))
        return false;
    // The second test accepts an opening whose nItem is badly written, so that NumeroDoItem raises
    // an error for it. Without it such an item would be passed over in silence.
    return StartTagAttribute(s, "nItem") || AberturaEscrita(s).find("nItem") != std::string_view::npos;
}

// The item's number: its nItem attribute as a whole number, leading zeros allowed ("02" is 2).
// An opening whose nItem cannot be read raises EConvertError: the item is not read at all.
int NumeroDoItem(std::string_view item)
{
    const std::optional<std::string_view> atributo = StartTagAttribute(item, "nItem");
    if (!atributo)
        throw EConvertError("nItem: abertura do item inválida: '" + std::string(AberturaEscrita(item)) + "'");
    const std::string_view texto = *atributo;
    // Skips one leading sign, so the digits start at 1 for "+5" and at 0 for "5". A sign alone
    // leaves i equal to the size and fails on the next line.
    size_t i = !texto.empty() && (texto[0] == '-' || texto[0] == '+') ? 1 : 0;
    bool ok = i < texto.size();
    std::int64_t valor = 0;
    for (; ok && i < texto.size(); ++i) {
        // Testing valor before it grows keeps it below about 2.2 * 10^10, so a very long run of
        // digits stops here and cannot overflow the int64.
        if (texto[i] < '0' || texto[i] > '9' || valor > 2147483647)
            ok = false;
        else
            valor = valor * 10 + (texto[i] - '0');
    }
    // The loop checks valor only before adding a digit, so the last digit may still have pushed it
    // past the int range; this test catches that. The limit is applied without the sign, so
    // -2147483648 is refused too.
    if (!ok || valor > 2147483647)
        throw EConvertError("nItem: '" + std::string(texto) + "' não é um valor inteiro válido");
    return static_cast<int>(texto[0] == '-' ? -valor : valor);
}

// Position of needle in s at or after from (npos when absent). XML holds "<" every few bytes, so
// a search led by the first character alone stops at every tag: sixteen places at a time are
// checked for the first, middle and last characters of the needle before comparing.
size_t Buscar(std::string_view s, std::string_view needle, size_t from = 0)
{
    const size_t m = needle.size();
    // The length is compared with s.size() - from, after from is known to be in range, so the
    // subtraction cannot wrap. An empty needle is found at from itself.
    if (from > s.size() || m == 0 || m > s.size() - from)
        return m == 0 && from <= s.size() ? from : std::string_view::npos;
    const char* base = s.data();
    const size_t ultimo = s.size() - m; // last place the needle can start
    size_t i = from;
#ifdef __SSE2__
    // For "</det" (m = 5) the three characters compared are '<', 'd' and 't', at offsets 0, 2 and
    // 4. With m = 1 all three fall on the same place, which is still correct.
    const size_t meio = m / 2;
    const __m128i primeiro = _mm_set1_epi8(needle[0]);
    const __m128i doMeio = _mm_set1_epi8(needle[meio]);
    const __m128i final = _mm_set1_epi8(needle[m - 1]);
    // The block tests the sixteen starts i to i + 15, so i + 15 must not pass ultimo. The furthest
    // byte loaded is then ultimo + m - 1, the last one of s.
    while (i + 16 <= ultimo + 1) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + meio));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + m - 1));
        // Bit k of the mask is set when a needle could start at i + k, that is, when its first,
        // middle and last characters all match there.
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, primeiro), _mm_cmpeq_epi8(b, doMeio)),
                          _mm_cmpeq_epi8(c, final))));
        // Candidates are taken from the lowest bit up, so the first match returned is the
        // leftmost. Three equal characters do not prove a match, hence the memcmp; a failed
        // candidate is removed by clearing the lowest set bit.
        while (bits) {
            const size_t k = i + static_cast<size_t>(__builtin_ctz(bits));
            if (std::memcmp(base + k, needle.data(), m) == 0)
                return k;
            bits &= bits - 1;
        }
        i += 16;
    }
#endif
    // Finishes the last places, too few for a whole block, and does the entire search when SSE2 is
    // not available.
    for (; i <= ultimo; ++i)
        if (base[i] == needle[0] && std::memcmp(base + i, needle.data(), m) == 0)
            return i;
    return std::string_view::npos;
}

// The first item opening in s at or after de (de outside comments, instructions and CDATA
// sections, whose tags are text), given `usual`, the first "<det nItem=" there that is markup (npos
// when none), which is one: openings written otherwise are looked for only before it.
size_t PrimeiraAbertura(std::string_view s, size_t de, size_t usual)
{
    TTrechosOpacos opacos(s, de);
    // The bound p <= usual saves testing the rest of the text once the usual opening is reached.
    // When usual is npos the bound is true for every position, and all candidates are examined.
    for (size_t p = Buscar(s, "<det", de); p != std::string_view::npos && p <= usual;
         p = Buscar(s, "<det", de)) {
        de = p + 4;
        // A "<det" inside a comment, instruction or CDATA section is text: the search resumes at
        // the end of that stretch, so its contents are not looked at again.
        if (opacos.Dentro(p)) {
            de = opacos.Fim();
            continue;
        }
        // The usual opening needs no further test, since the caller found it as markup and it
        // names nItem. Other candidates have to pass AberturaDeItem, which drops "<detExport" and
        // the like.
        if (p == usual || AberturaDeItem(s.substr(p)))
            return p;
    }
    return usual;
}

// The first closing tag of an item in s (outside comments, instructions and CDATA sections): the
// position of its '<' (npos when none), and in fim the position just after its '>'.
size_t FimDeItem(std::string_view s, size_t& fim)
{
    TTrechosOpacos opacos(s);
    for (size_t p = Buscar(s, "</det"), de = 0; p != std::string_view::npos; p = Buscar(s, "</det", de)) {
        de = p + 5;
        if (opacos.Dentro(p)) {
            de = opacos.Fim();
            continue;
        }
        // "</det" also begins "</detExport>", so FimDoFechamento has the last word on whether this
        // closes a det. If not, the search goes on from p + 5. The parameter fim is set only when
        // a closing tag is found.
        const size_t f = FimDoFechamento(s, p, "det");
        if (f != std::string_view::npos) {
            fim = f;
            return p;
        }
    }
    return std::string_view::npos;
}

// The first marca in s at or after de (outside comments, instructions and CDATA sections); npos
// when none.
size_t BuscarMarcacao(std::string_view s, std::string_view marca, size_t de = 0)
{
    TTrechosOpacos opacos(s, de);
    for (size_t p = Buscar(s, marca, de); p != std::string_view::npos; p = Buscar(s, marca, de)) {
        if (!opacos.Dentro(p))
            return p;
        // Moving to the end of the opaque stretch, and not just past this match, skips any other
        // copies of marca inside it in one step.
        de = opacos.Fim();
    }
    return std::string_view::npos;
}

// Drops the CR LF pairs of s; one that stands in a tag outside its quoted values becomes a blank,
// the white space it was there ("<det\r\nnItem=\"1\">"). Comments, instructions and CDATA
// sections lose theirs as the text does.
void RemoverCRLF(std::string& s)
{
    // Text without a pair is left untouched, which spares the character by character pass below.
    if (s.find("\r\n") == std::string::npos)
        return;
    bool naTag = false;
    char aspas = 0;
    // Characters before opacoAte belong to a comment, instruction or CDATA section. They are
    // copied without following tags or quotes, because a "<" or a quote in there opens nothing.
    size_t opacoAte = 0;
    size_t out = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i >= opacoAte) {
            if (!naTag && c == '<') {
                // The scan looks ahead in the same string it is compacting. That works because out
                // never passes i: what lies from i onwards is still the original text.
                const size_t f = FimDoTrechoOpaco(s, i);
                if (f != std::string::npos)
                    opacoAte = f;
                else
                    naTag = true;
            } else if (naTag) {
                // Inside a quoted value only the same quote ends it, so a ">" or the other kind of
                // quote there does not end the tag.
                if (aspas)
                    aspas = c == aspas ? 0 : aspas;
                else if (c == '"' || c == '\'')
                    aspas = c;
                else if (c == '>')
                    naTag = false;
            }
        }
        // Only the full pair is removed; a lone CR or LF is copied. "a\r\nb" in text or in a
        // quoted value becomes "ab", while the same pair between two attributes leaves one blank
        // so that they do not run together.
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            if (naTag && !aspas && i >= opacoAte)
                s[out++] = ' ';
            ++i; // the pair goes as a whole
            continue;
        }
        s[out++] = c;
    }
    s.resize(out);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Field readers. A conversion error names the element and the text found.

TNFeR::CodigoLembrado* TNFeR::CodigoJaVisto(std::uintptr_t conversao, std::string_view codigo)
{
    // A small table per thread remembers codes already converted, one slot per hash value. A slot
    // returned with c.conversao equal to the argument holds the value of this very code; any other
    // content means it has yet to be filled with Guardar. Zero marks a free slot, so conversao
    // must not be 0.
    constexpr unsigned kBits = 8;
    thread_local std::array<CodigoLembrado, size_t(1) << kBits> lembrados{};
    // A code that does not fit the slot's buffer is not remembered at all: the null tells the
    // caller to convert it without the table.
    if (codigo.size() > sizeof lembrados[0].codigo)
        return nullptr;
    std::uint64_t h = conversao ^ codigo.size();
    for (char c : codigo)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    // The top 8 bits of the product give an index from 0 to 255. Two codes may share a slot; the
    // later one then takes it over.
    CodigoLembrado& c = lembrados[(h * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
    // The same conversion with another text is a collision, so the slot is marked free before it
    // is handed out. Without this the caller would take the value of a different code for its own.
    if (c.conversao == conversao &&
        (c.tamanho != codigo.size() || !fis_detail::mesmoTexto(c.codigo, codigo.data(), codigo.size())))
        c.conversao = 0;
    return &c;
}

// Relies on CodigoJaVisto having refused texts longer than codigo, because the length is not
// checked again before the copy. Only c, the length and the bytes identify the entry later; valor
// is the converted result as a number.
void TNFeR::CodigoLembrado::Guardar(std::uintptr_t c, std::string_view texto, long long v)
{
    conversao = c;
    tamanho = static_cast<std::uint8_t>(texto.size());
    // An absent field is an empty view whose data may be null.
    if (!texto.empty())
        std::memcpy(codigo, texto.data(), texto.size());
    valor = v;
}

// Copies the field's text straight away when it holds nothing to decode, and unescapes it
// otherwise. The result is an own string, so it does not depend on the reader's text staying in
// place.
std::string TNFeR::Str(TLeitor::NomeFixo& tag)
{
    // rTexto trims as the unescaping does, so a text without references or markup is taken as is.
    const std::string_view texto = FL->rTexto(tag);
    if (SemMarcacao(texto))
        return std::string(texto);
    return UnescapeXmlText(texto);
}

std::string TNFeR::Esp(TLeitor::NomeFixo& tag)
{
    // Codes are digits in a valid document; anything else is still read as text, unescaped, so
    // that writing it again does not escape it once more.
    const std::string_view texto = FL->rTexto(tag);
    if (SemMarcacao(texto))
        return std::string(texto);
    return UnescapeXmlText(texto);
}

// Goes through the reader's general conversion to a whole number and narrows the result to int.
// Callers use it for codes whose leading zeros do not matter; those that must keep them are read
// with Str or Esp.
int TNFeR::Int(TLeitor::NomeFixo& tag)
{
    return static_cast<int>(FL->rCampo(K::tcInt, tag).AsInteger());
}

// Tries three ways in order: the exact integer reading for plain decimals, zero for an empty
// field, and the general number reading for all the rest. "1234.56" takes the first way and gives
// 12345600 units; a number with five decimals takes the last.
Money TNFeR::Val(TLeitor::NomeFixo& tag)
{
    const std::string_view texto = FL->rTexto(tag);
    Money valor;
    if (ValorExato(texto, valor))
        return valor;
    if (texto.empty())
        return Money();
    // This way passes through a double, so the tag name goes along for the conversion to Money.
    return Money::FromReadDouble(FL->rCampo(K::tcDe4, tag).AsFloat(), tag.nome);
}

// Used for unit prices and the sugar cane quantities, which are doubles in the model and may carry
// more than the four decimals a Money holds.
double TNFeR::Dbl(TLeitor::NomeFixo& tag)
{
    return FL->rCampo(K::tcDe10, tag).AsFloat();
}

namespace
{
// Takes the reading as a callable so that it runs inside the try block: a failure in reading the
// field or in turning it into a date gets the tag name put in front of its message.
template <class F> TDateTime DataComNome(std::string_view tag, F&& ler)
{
    try {
        return ler().AsDateTime();
    } catch (const EConvertError& e) {
        throw EConvertError(std::string(tag) + ": " + e.what());
    }
}
} // namespace

TDateTime TNFeR::Dat(TLeitor::NomeFixo& tag)
{
    return DataComNome(tag.nome, [&] { return FL->rCampo(K::tcDat, tag); });
}

TDateTime TNFeR::DatHor(TLeitor::NomeFixo& tag, TFusoLido& fuso)
{
    const TDateTime valor = DataComNome(tag.nome, [&] { return FL->rCampo(K::tcDatHor, tag); });
    // Hands over the text as written, since the TDateTime alone does not show which offset it came
    // with. It runs after the conversion, so a date that fails leaves fuso as it was.
    fuso.Lembrar(FL->rTexto(tag));
    return valor;
}

TDateTime TNFeR::Hor(TLeitor::NomeFixo& tag)
{
    return DataComNome(tag.nome, [&] { return FL->rCampo(K::tcHor, tag); });
}

// Makes the item-th occurrence of tag the current group at the given level, looked for inside the
// group one level up. The list readers count item from 1 and stop at the first false. After a
// false the current group is empty, so fields read next do not come from the group that was open
// before.
bool TNFeR::Grupo(int nivel, std::string_view tag, int item)
{
    // A group found is never empty; one not found leaves an empty current group.
    return FL->Extrai(nivel, tag, {}, item);
}

// ---------------------------------------------------------------------------------------------

bool TNFeR::LerXml()
{
    // Starts from the whole document whatever an earlier call left behind: FL may have been on
    // another reader and Leitor inside some group.
    FL = &Leitor;
    FL->GroupRestore();
    // Only a note, its processed form, a batch of notes or the containers the program stores them
    // in: any other text (an event, a voiding, a CT-e...) would be read as a note it is not.
    const std::string_view raiz = XmlRootName(FL->Arquivo());
    // The comparison is exact, capitals included. An empty root name, as in a text that is not
    // XML, gets its own message because there is no element to name.
    if (raiz != "NFe" && raiz != "nfeProc" && raiz != "enviNFe" && raiz != "procNFe" && raiz != "NFeDFe")
        throw EZURoException(raiz.empty()
                                 ? std::string("O texto não é um XML de NF-e")
                                 : "O XML não é de uma NF-e: elemento raiz <" + std::string(raiz) + ">");

    // A document cut short is refused, not read as far as it goes.
    for (const char* grupo : {"infNFe", "NFe"})
        if (AbertoSemFechar(*FL, grupo))
            throw EZURoException("XML incompleto: falta </" + std::string(grupo) + ">");
    FL->GroupRestore();

    // The Id is stored as written; the digits are taken out only to check that the attribute holds
    // some. An Id made of letters alone is refused like a missing one.
    NFe.infNFe.ID = FL->rAtributo("Id=", "infNFe");
    if (KeepDigits(NFe.infNFe.ID).empty())
        throw EZURoException("Não encontrei o atributo: Id");
    std::string versao = TrimText(FL->rAtributo("versao=", "infNFe"));
    // Accepts a decimal comma, so "4,00" is converted as "4.00" and selects the same branches.
    for (char& c : versao)
        if (c == ',')
            c = '.';
    double ver = 0;
    if (versao.empty() || !TfisValor(versao).TryAsFloat(ver))
        throw EZURoException("Não encontrei o atributo: versao");
    NFe.infNFe.SetVersao(ver);
    // FVer is taken back from the model after SetVersao, so the readers use the version the model
    // holds. It must be set before LerIde, which already chooses its fields by it.
    FVer = NFe.infNFe.Versao();

    // LerIde comes before LerDet because the IPI reading looks at NFe.Ide.tpNF. The readers after
    // LerDet count on FL being back on Leitor, which LerDet takes care of.
    LerIde();
    LerEmit();
    LerAvulsa();
    LerDest();
    LerRetirada();
    LerEntrega();
    LerAutXML();
    LerDet();
    LerTotal();
    LerTransp();
    LerCobr();
    LerPag();
    LerInfIntermed();
    LerInfAdic();
    LerExporta();
    LerCompra();
    LerCana();
    LerInfRespTec();
    LerAssinatura();
    LerInfNFeSupl();
    LerProtNFe();
    return true;
}

void TNFeR::LerIde()
{
    if (!Grupo(1, "ide"))
        return;
    TIde& ide = NFe.Ide;
    ide.cUF = Int("cUF"_tag);
    ide.cNF = Int("cNF"_tag);
    // A code that is missing or written as zero is stored as -2, so after an ide group has been
    // read cNF is not 0.
    if (ide.cNF == 0)
        ide.cNF = -2;
    ide.natOp = Str("natOp"_tag);
    ide.indPag = Enum(CodeToTfisIndicadorPagamento, "indPag"_tag);
    ide.modelo = Int("mod"_tag);
    ide.serie = Int("serie"_tag);
    ide.nNF = Int("nNF"_tag);
    // Before version 3.0 the dates have no time of day and the departure time is a field of its
    // own. From 3.0 on one field holds date, time and offset; hSaiEnt is then not filled, and the
    // offsets go to the Fuso fields.
    if (FVer < 3.0) {
        ide.dEmi = Dat("dEmi"_tag);
        ide.dSaiEnt = Dat("dSaiEnt"_tag);
        ide.hSaiEnt = Hor("hSaiEnt"_tag);
    } else {
        ide.dEmi = DatHor("dhEmi"_tag, ide.dEmiFuso);
        ide.dSaiEnt = DatHor("dhSaiEnt"_tag, ide.dSaiEntFuso);
    }
    ide.tpNF = Enum(CodeToTfisTipoNFe, "tpNF"_tag);
    if (FVer >= 3.0)
        ide.idDest = Enum(CodeToTfisDestinoOperacao, "idDest"_tag);
    ide.cMunFG = Int("cMunFG"_tag);
    ide.tpImp = Enum(CodeToTfisTipoImpressao, "tpImp"_tag);
    ide.tpEmis = Enum(CodeToTfisTipoEmissao, "tpEmis"_tag);
    ide.cDV = Int("cDV"_tag);
    ide.tpAmb = Enum(CodeToTfisTipoAmbiente, "tpAmb"_tag);
    ide.finNFe = Enum(CodeToTfisFinalidadeNFe, "finNFe"_tag);
    if (FVer >= 3.0) {
        ide.indFinal = Enum(CodeToTfisConsumidorFinal, "indFinal"_tag);
        ide.indPres = Enum(CodeToTfisPresencaComprador, "indPres"_tag);
    }
    if (FVer >= 4.0)
        ide.indIntermed = Enum(CodeToTindIntermed, "indIntermed"_tag);
    ide.procEmi = Enum(CodeToTfisProcessoEmissao, "procEmi"_tag);
    ide.verProc = Str("verProc"_tag);
    ide.dhCont = DatHor("dhCont"_tag, ide.dhContFuso);
    ide.xJust = Str("xJust"_tag);
    // Must stay last: it opens groups at level 2, after which the current group is no longer ide
    // and its fields could not be read.
    LerNFref();
}

void TNFeR::LerNFref()
{
    TNFrefCollection& lista = NFe.Ide.NFref;
    lista.Clear();
    // Runs i = 1, 2, 3... until an occurrence is missing, adding one entry for each group found,
    // so the list keeps document order. The other list readers below follow the same pattern.
    for (int i = 1; Grupo(2, "NFref", i); ++i) {
        TNFrefCollectionItem& ref = *lista.New();
        ref.refNFe = Esp("refNFe"_tag);
        ref.refNFeSig = Esp("refNFeSig"_tag);
        // refNF is a group, but reading it as text serves as the test for its presence: any
        // content means it is there. The fields inside are then read with NFref still the current
        // group, without opening a further level.
        if (!TrimText(Esp("refNF"_tag)).empty()) {
            ref.RefNF.cUF = Int("cUF"_tag);
            ref.RefNF.AAMM = Esp("AAMM"_tag);
            ref.RefNF.CNPJ = Esp("CNPJ"_tag);
            ref.RefNF.modelo = Int("mod"_tag);
            ref.RefNF.serie = Int("serie"_tag);
            ref.RefNF.nNF = Int("nNF"_tag);
        }
        if (!TrimText(Esp("refNFP"_tag)).empty()) {
            ref.RefNFP.cUF = Int("cUF"_tag);
            ref.RefNFP.AAMM = Esp("AAMM"_tag);
            ref.RefNFP.CNPJCPF = FL->rCampoCNPJCPF();
            ref.RefNFP.IE = Esp("IE"_tag);
            // The model is a text here, unlike in RefNF. Passing through Int drops leading zeros,
            // so "04" is stored as "4".
            ref.RefNFP.modelo = std::to_string(Int("mod"_tag));
            ref.RefNFP.serie = Int("serie"_tag);
            ref.RefNFP.nNF = Int("nNF"_tag);
        }
        ref.refCTe = Esp("refCTe"_tag);
        ref.RefECF.modelo = Enum(CodeToTfisECFModRef, "mod"_tag);
        ref.RefECF.nECF = Str("nECF"_tag);
        ref.RefECF.nCOO = Str("nCOO"_tag);
    }
}

// The address fields shared by enderEmit and enderDest, with the country defaults.
template <class T> void TNFeR::LerEndereco(T& e)
{
    e.xLgr = Str("xLgr"_tag);
    e.nro = Str("nro"_tag);
    e.xCpl = Str("xCpl"_tag);
    e.xBairro = Str("xBairro"_tag);
    e.cMun = Int("cMun"_tag);
    e.xMun = Str("xMun"_tag);
    e.UF = Str("UF"_tag);
    e.CEP = Int("CEP"_tag);
    e.cPais = Int("cPais"_tag);
    // Code and name are defaulted independently of each other: an address with a code but no name
    // keeps its code and still gets "BRASIL".
    if (e.cPais == 0)
        e.cPais = 1058;
    e.xPais = Str("xPais"_tag);
    if (e.xPais.empty())
        e.xPais = "BRASIL";
    e.fone = Str("fone"_tag);
}

// The place groups retirada and entrega.
template <class T> void TNFeR::LerLocal(T& l)
{
    // Unlike LerEndereco, no country is filled in: a missing cPais or xPais stays as read. The
    // caller must have opened the place group already.
    l.CNPJCPF = FL->rCampoCNPJCPF();
    l.xNome = Str("xNome"_tag);
    l.xLgr = Str("xLgr"_tag);
    l.nro = Str("nro"_tag);
    l.xCpl = Str("xCpl"_tag);
    l.xBairro = Str("xBairro"_tag);
    l.cMun = Int("cMun"_tag);
    l.xMun = Str("xMun"_tag);
    l.UF = Str("UF"_tag);
    l.CEP = Int("CEP"_tag);
    l.cPais = Int("cPais"_tag);
    l.xPais = Str("xPais"_tag);
    l.fone = Str("fone"_tag);
    l.Email = Str("email"_tag);
    l.IE = Str("IE"_tag);
}

void TNFeR::LerEmit()
{
    if (!Grupo(1, "emit"))
        return;
    TEmit& emit = NFe.Emit;
    emit.CNPJCPF = FL->rCampoCNPJCPF();
    emit.xNome = Str("xNome"_tag);
    emit.xFant = Str("xFant"_tag);
    emit.IE = Str("IE"_tag);
    emit.IEST = Str("IEST"_tag);
    emit.IM = Str("IM"_tag);
    emit.CNAE = Str("CNAE"_tag);
    emit.CRT = Enum(CodeToTfisCRT, "CRT"_tag);
    // The address has its own level and is opened after the last field of emit, because from here
    // on the helpers read from enderEmit.
    if (Grupo(2, "enderEmit")) {
        LerEndereco(emit.EnderEmit);
    }
}

void TNFeR::LerAvulsa()
{
    if (!Grupo(1, "avulsa"))
        return;
    TAvulsa& a = NFe.Avulsa;
    a.CNPJ = Str("CNPJ"_tag);
    a.xOrgao = Str("xOrgao"_tag);
    a.matr = Str("matr"_tag);
    a.xAgente = Str("xAgente"_tag);
    a.fone = Str("fone"_tag);
    a.UF = Str("UF"_tag);
    a.nDAR = Str("nDAR"_tag);
    a.dEmi = Dat("dEmi"_tag);
    a.vDAR = Val("vDAR"_tag);
    a.repEmi = Str("repEmi"_tag);
    a.dPag = Dat("dPag"_tag);
}

void TNFeR::LerDest()
{
    TDest& dest = NFe.Dest;
    // A note without a recipient still gets a definite indIEDest, set to non-contributor; the
    // other fields of Dest are not touched.
    if (!Grupo(1, "dest")) {
        dest.indIEDest = TfisindIEDest::inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = FL->rCampoCNPJCPF();
    if (FVer >= 3.0)
        dest.idEstrangeiro = Str("idEstrangeiro"_tag);
    dest.xNome = Str("xNome"_tag);
    if (FVer >= 3.0)
        dest.indIEDest = Enum(CodeToTfisindIEDest, "indIEDest"_tag);
    dest.IE = Str("IE"_tag);
    dest.ISUF = Str("ISUF"_tag);
    if (FVer >= 3.0)
        dest.IM = Str("IM"_tag);
    dest.Email = Str("email"_tag);
    if (Grupo(2, "enderDest")) {
        LerEndereco(dest.EnderDest);
    }
}

void TNFeR::LerRetirada()
{
    if (!Grupo(1, "retirada"))
        return;
    LerLocal(NFe.Retirada);
}

void TNFeR::LerEntrega()
{
    if (!Grupo(1, "entrega"))
        return;
    LerLocal(NFe.Entrega);
}

void TNFeR::LerAutXML()
{
    // Cleared before reading, so reading into the same note again replaces the entries and does
    // not add to them.
    NFe.autXML.Clear();
    for (int i = 1; Grupo(1, "autXML", i); ++i)
        NFe.autXML.New()->CNPJCPF = FL->rCampoCNPJCPF();
}

// ---------------------------------------------------------------------------------------------
// Items. Item groups repeat the names of document groups (ICMS, IPI, vBC...), so each item is cut
// out of the text and read as a text of its own.

void TNFeR::LerDet()
{
    // The usual opening; others ("<det  nItem=", another attribute first) are found by their name.
    static constexpr std::string_view kInicio = "<det nItem=";
    // The views and pointers below refer to this text, so Leitor's content must not be replaced
    // while the items are being read.
    const std::string& original = Leitor.Arquivo();
    NFe.Det.Clear();

    // The item area: from the first item up to the totals, without CR LF pairs. Without such
    // pairs the area is the document's own text, and items are read where they stand.
    std::string copia;
    std::string_view area;
    {
        // The usual opening is searched for first and then given as the upper bound, so
        // PrimeiraAbertura examines other spellings only in the stretch before it.
        const size_t inicio = PrimeiraAbertura(original, 0, BuscarMarcacao(original, kInicio));
        const size_t total = BuscarMarcacao(original, "<total");
        // A text with no item, no totals, or the totals before the first item leaves the area
        // empty, and the list of items stays empty.
        if (inicio != std::string::npos && total != std::string::npos && total > inicio)
            area = std::string_view(original).substr(inicio, total - inicio);
        if (area.find("\r\n") != std::string_view::npos) {
            // CR LF pairs are taken out of a copy, because positions in Leitor's own text must
            // stay as they are. From here on area points into copia, which has to live as long as
            // the views do.
            copia.assign(area);
            RemoverCRLF(copia);
            area = copia;
        }
    }
    // A copy made above starts with "<det" and so cannot be empty. An empty copia therefore means
    // the area is the document's own text, or that there is no area at all.
    const bool noDocumento = copia.empty();

    // The area is consumed item by item: `resto` is what follows the last item taken out, and
    // `sobras` holds what stood between the items taken out, which stays part of the area.
    std::string_view resto(area);
    std::string sobras;
    // In the document's own text the tags are found through the reader's index.
    const auto noResto = [&](std::string_view marca) -> size_t {
        // The reader's index knows only the document's text, so a copy is searched directly. The
        // empty case must go this way too: resto may then have a null pointer, and the subtraction
        // below would be meaningless.
        if (!noDocumento || resto.empty())
            return BuscarMarcacao(resto, marca);
        // Both pointers lie in the same buffer, so their distance is the position of resto in the
        // document. The index answers with a document position, which is turned back into one
        // relative to resto.
        const auto de = static_cast<size_t>(resto.data() - original.data());
        const size_t at = Leitor.BuscarNoArquivo(marca, de, de + resto.size());
        return at == std::string::npos ? std::string_view::npos : at - de;
    };
    // The next usual opening, kept while the area is consumed up to it (null: none left).
    const char* usual = nullptr;
    bool usualConhecida = false;
    const auto proximoItem = [&]() -> std::string_view {
        // The search is repeated only when the remembered opening has been passed. One that still
        // lies ahead is kept, and null after a first search means none is left, so a long area is
        // not scanned again for each item. A pointer is kept because positions in resto shift
        // whenever its front is removed.
        if (!usualConhecida || (usual && usual < resto.data())) {
            const size_t u = noResto(kInicio);
            usual = u == std::string_view::npos ? nullptr : resto.data() + u;
            usualConhecida = true;
        }
        size_t depois = 0;
        const size_t p = PrimeiraAbertura(
            resto, 0, usual ? static_cast<size_t>(usual - resto.data()) : std::string_view::npos);
        // An empty view ends the reading of items: either no opening is left, or the text gathered
        // between the items already taken holds a closing tag of an item.
        if (p == std::string_view::npos || FimDeItem(sobras, depois) != std::string::npos)
            return {};
        const size_t q = FimDeItem(resto, depois);
        // Also ends the reading: the opening has no closing tag, or a closing tag comes before it,
        // so where the item ends cannot be told.
        if (q == std::string_view::npos || q < p)
            return {};
        sobras.append(resto.substr(0, p));
        const std::string_view item = resto.substr(p, depois - p);
        // Only the front of the view moves; the characters stay in place, so item remains valid
        // after this. The next search starts just after this item's closing tag.
        resto.remove_prefix(depois);
        return item;
    };

    // Each item is read as a text of its own: its opening tag through its "</det>" (white space
    // allowed before the '>') is level 1, so the groups of one item are never looked for in
    // another, and an item is never read from the group of the one before. In the document's own
    // text that level is the item where it stands.
    std::string_view item = proximoItem();
    // Puts FL back on the document's reader however the loop is left, also when a field raises an
    // error. Otherwise the readers that follow could look for the totals inside the last item.
    struct Devolver {
        TNFeR& r;
        ~Devolver() { r.FL = &r.Leitor; }
    } devolver{*this};
    while (!item.empty()) {
        // Read before anything is added to the list, so an item whose number is invalid raises its
        // error without leaving an entry behind.
        const int nItem = NumeroDoItem(item);
        if (noDocumento) {
            FL = &Leitor;
            // Declares the stretch of the document from the item's opening to its closing tag as
            // level 1, without copying it. The groups of level 2 are then searched for only inside
            // that stretch.
            Leitor.DefinirNivel(1, static_cast<size_t>(item.data() - original.data()), item.size());
        } else {
            FL = &FLeitorItem;
            // The copy with the pairs removed is not Leitor's text, so the item goes to a reader
            // of its own, where it takes up the whole of level 1.
            FL->SetArquivo(std::string(item));
            FL->DefinirNivel(1, 0, item.size());
        }
        // From here on item means the following one; what the current item still needs, its number
        // and its place in FL, has been taken from it above.
        item = proximoItem();
        TDetCollectionItem& det = *NFe.Det.New();
        det.Prod.nItem = nItem;
        LerItem(det);
    }
}

void TNFeR::LerItem(TDetCollectionItem& det)
{
    // infAdProd stands beside prod and not inside it, so it is read while the whole item is still
    // the current group.
    det.infAdProd = Str("infAdProd"_tag);
    // The result needs no check: when prod is missing the current group becomes empty, so LerProd
    // finds no fields, rather than picking them up from elsewhere in the item.
    Grupo(2, "prod");
    LerProd(det.Prod);
    LerImposto(det);
    if (Grupo(2, "impostoDevol")) {
        det.pDevol = Val("pDevol"_tag);
        // With impostoDevol open at level 2, this finds the IPI of the returned goods and not the
        // group of the same name inside imposto.
        if (Grupo(3, "IPI"))
            det.vIPIDevol = Val("vIPIDevol"_tag);
    }
    if (Grupo(2, "obsItem")) {
        if (Grupo(3, "obsCont")) {
            // rAtributo without a group name takes the attribute from the group just opened, so it
            // has to follow the Grupo call directly.
            det.obsCont.xCampo = TrimText(FL->rAtributo("xCampo"));
            det.obsCont.xTexto = Str("xTexto"_tag);
        }
        if (Grupo(3, "obsFisco")) {
            det.obsFisco.xCampo = TrimText(FL->rAtributo("xCampo"));
            det.obsFisco.xTexto = Str("xTexto"_tag);
        }
    }
}

void TNFeR::LerProd(TProd& p)
{
    // The simple fields come before the loops and groups below, each of which makes another group
    // current and closes the way back to prod's own fields.
    p.cProd = Str("cProd"_tag);
    p.cEAN = Str("cEAN"_tag);
    p.cBarra = Str("cBarra"_tag);
    p.xProd = Str("xProd"_tag);
    p.NCM = Str("NCM"_tag);
    p.CEST = Str("CEST"_tag);
    if (FVer >= 4.0) {
        p.indEscala = Enum(CodeToTfisIndEscala, "indEscala"_tag);
        p.CNPJFab = Str("CNPJFab"_tag);
        p.cBenef = Str("cBenef"_tag);
    }
    p.EXTIPI = Str("EXTIPI"_tag);
    p.CFOP = Esp("CFOP"_tag);
    p.uCom = Str("uCom"_tag);
    p.qCom = Val("qCom"_tag);
    p.vUnCom = Dbl("vUnCom"_tag);
    p.vProd = Val("vProd"_tag);
    p.cEANTrib = Str("cEANTrib"_tag);
    p.cBarraTrib = Str("cBarraTrib"_tag);
    p.uTrib = Str("uTrib"_tag);
    p.qTrib = Val("qTrib"_tag);
    p.vUnTrib = Dbl("vUnTrib"_tag);
    p.vFrete = Val("vFrete"_tag);
    p.vSeg = Val("vSeg"_tag);
    p.vDesc = Val("vDesc"_tag);
    p.vOutro = Val("vOutro"_tag);
    // Reading the code as a number first makes "01" and "1" the same text for the conversion.
    p.IndTot = Codigo(CodeToTfisIndicadorTotal, std::to_string(Int("indTot"_tag)));
    p.xPed = Str("xPed"_tag);
    p.nItemPed = Str("nItemPed"_tag);
    p.nRECOPI = Str("nRECOPI"_tag);
    p.nFCI = Str("nFCI"_tag);

    p.NVE.Clear();
    for (int i = 1; Grupo(3, "NVE", i); ++i)
        p.NVE.New()->NVE = Str("NVE"_tag);

    p.DI.Clear();
    for (int i = 1; Grupo(3, "DI", i); ++i) {
        TDICollectionItem& di = *p.DI.New();
        di.nDi = Str("nDI"_tag);
        di.dDi = Dat("dDI"_tag);
        di.xLocDesemb = Str("xLocDesemb"_tag);
        di.UFDesemb = Str("UFDesemb"_tag);
        di.dDesemb = Dat("dDesemb"_tag);
        bool found = false;
        // This code and tpIntermedio go straight to their conversion functions, and found is not
        // consulted: the value they return is what is stored.
        di.tpViaTransp = CodeToTfisTipoViaTransp(found, std::to_string(Int("tpViaTransp"_tag)));
        di.vAFRMM = Val("vAFRMM"_tag);
        di.tpIntermedio = CodeToTfisTipoIntermedio(found, std::to_string(Int("tpIntermedio"_tag)));
        di.CNPJ = FL->rCampoCNPJCPF();
        di.UFTerceiro = Str("UFTerceiro"_tag);
        di.cExportador = Str("cExportador"_tag);
        // Level 4 limits the search to the DI opened at level 3, so additions are not mixed
        // between declarations. It comes after the declaration's fields because it changes the
        // current group; the list belongs to a new object and needs no clearing.
        for (int j = 1; Grupo(4, "adi", j); ++j) {
            TAdiCollectionItem& adi = *di.adi.New();
            adi.nAdicao = Int("nAdicao"_tag);
            adi.nSeqAdi = Int("nSeqAdic"_tag);
            adi.cFabricante = Str("cFabricante"_tag);
            adi.vDescDI = Val("vDescDI"_tag);
            adi.nDraw = Str("nDraw"_tag);
        }
    }

    p.detExport.Clear();
    for (int i = 1; Grupo(3, "detExport", i); ++i) {
        TdetExportCollectionItem& ex = *p.detExport.New();
        ex.nDraw = Str("nDraw"_tag);
        // nDraw is read above, from detExport itself; the three fields below belong to exportInd.
        // If that group is missing they are read from an empty group.
        Grupo(4, "exportInd");
        ex.nRE = Str("nRE"_tag);
        ex.chNFe = Str("chNFe"_tag);
        ex.qExport = Val("qExport"_tag);
    }

    p.rastro.Clear();
    for (int i = 1; Grupo(3, "rastro", i); ++i) {
        TRastroCollectionItem& r = *p.rastro.New();
        r.nLote = Str("nLote"_tag);
        r.qLote = Val("qLote"_tag);
        r.dFab = Dat("dFab"_tag);
        r.dVal = Dat("dVal"_tag);
        r.cAgreg = Str("cAgreg"_tag);
    }

    if (Grupo(3, "veicProd")) {
        TveicProd& v = p.veicProd;
        v.tpOP = Enum(CodeToTfisTipoOperacao, "tpOp"_tag);
        v.chassi = Str("chassi"_tag);
        v.cCor = Str("cCor"_tag);
        v.xCor = Str("xCor"_tag);
        v.pot = Str("pot"_tag);
        v.Cilin = Str("cilin"_tag);
        v.pesoL = Str("pesoL"_tag);
        v.pesoB = Str("pesoB"_tag);
        v.nSerie = Str("nSerie"_tag);
        v.tpComb = Str("tpComb"_tag);
        v.nMotor = Str("nMotor"_tag);
        v.CMT = Str("CMT"_tag);
        v.dist = Str("dist"_tag);
        v.anoMod = Int("anoMod"_tag);
        v.anoFab = Int("anoFab"_tag);
        v.tpPint = Str("tpPint"_tag);
        v.tpVeic = Int("tpVeic"_tag);
        v.espVeic = Int("espVeic"_tag);
        v.VIN = Str("VIN"_tag);
        v.condVeic = Enum(CodeToTfisCondicaoVeiculo, "condVeic"_tag);
        v.cMod = Str("cMod"_tag);
        v.cCorDENATRAN = Str("cCorDENATRAN"_tag);
        v.lota = Int("lota"_tag);
        v.tpRest = Int("tpRest"_tag);
    }

    p.med.Clear();
    for (int i = 1; Grupo(3, "med", i); ++i) {
        TmedCollectionItem& m = *p.med.New();
        m.cProdANVISA = Str("cProdANVISA"_tag);
        m.xMotivoIsencao = Str("xMotivoIsencao"_tag);
        m.nLote = Str("nLote"_tag);
        m.qLote = Val("qLote"_tag);
        m.dFab = Dat("dFab"_tag);
        m.dVal = Dat("dVal"_tag);
        m.vPMC = Val("vPMC"_tag);
    }

    p.arma.Clear();
    for (int i = 1; Grupo(3, "arma", i); ++i) {
        TarmaCollectionItem& a = *p.arma.New();
        a.tpArma = Enum(CodeToTfisTipoArma, "tpArma"_tag);
        a.nSerie = Str("nSerie"_tag);
        a.nCano = Str("nCano"_tag);
        a.descr = Str("descr"_tag);
    }

    if (Grupo(3, "comb"))
        LerComb(p.comb);
}

void TNFeR::LerComb(TComb& c)
{
    // The fields of comb itself must be read before origComb and the groups at level 4, which take
    // over the current group.
    c.cProdANP = Int("cProdANP"_tag);
    c.pMixGN = Val("qMixGN"_tag);
    c.descANP = Str("descANP"_tag);
    c.pGLP = Val("pGLP"_tag);
    c.pGNn = Val("pGNn"_tag);
    c.pGNi = Val("pGNi"_tag);
    c.vPart = Val("vPart"_tag);
    c.CODIF = Esp("CODIF"_tag);
    c.qTemp = Val("qTemp"_tag);
    c.UFcons = Str("UFCons"_tag);
    // Gives ICMSCons the state written in comb as a starting value; when the ICMSCons group
    // exists, its own UFCons replaces it below.
    c.ICMSCons.UFcons = c.UFcons;
    c.pBio = Val("pBio"_tag);

    c.origComb.Clear();
    for (int i = 1; Grupo(4, "origComb", i); ++i) {
        TorigCombCollectionItem& o = *c.origComb.New();
        o.indImport = Enum(CodeToTindImport, "indImport"_tag);
        o.cUFOrig = Int("cUFOrig"_tag);
        o.pOrig = Val("pOrig"_tag);
    }
    if (Grupo(4, "CIDE")) {
        c.CIDE.qBCProd = Val("qBCProd"_tag);
        c.CIDE.vAliqProd = Val("vAliqProd"_tag);
        c.CIDE.vCIDE = Val("vCIDE"_tag);
    }
    if (Grupo(4, "encerrante")) {
        c.encerrante.nBico = Int("nBico"_tag);
        c.encerrante.nBomba = Int("nBomba"_tag);
        c.encerrante.nTanque = Int("nTanque"_tag);
        c.encerrante.vEncIni = Val("vEncIni"_tag);
        c.encerrante.vEncFin = Val("vEncFin"_tag);
    }
    if (Grupo(4, "ICMSComb")) {
        c.ICMS.vBCICMS = Val("vBCICMS"_tag);
        c.ICMS.vICMS = Val("vICMS"_tag);
        c.ICMS.vBCICMSST = Val("vBCICMSST"_tag);
        c.ICMS.vICMSST = Val("vICMSST"_tag);
    }
    if (Grupo(4, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Val("vBCICMSSTDest"_tag);
        c.ICMSInter.vICMSSTDest = Val("vICMSSTDest"_tag);
    }
    if (Grupo(4, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Val("vBCICMSSTCons"_tag);
        c.ICMSCons.vICMSSTCons = Val("vICMSSTCons"_tag);
        c.ICMSCons.UFcons = Str("UFCons"_tag);
    }
}

void TNFeR::LerImposto(TDetCollectionItem& det)
{
    TImposto& imp = det.Imposto;
    // Makes imposto the parent for the searches at level 3 that follow. If it is missing, vTotTrib
    // and those groups are looked for in an empty text, and groups that are not found leave their
    // objects unchanged.
    Grupo(2, "imposto");
    imp.vTotTrib = Val("vTotTrib"_tag);

    // Names such as vBC and CST occur in several taxes. Opening each tax before reading it is what
    // keeps the vBC of ICMS apart from that of PIS or COFINS.
    if (Grupo(3, "ICMS"))
        LerICMS(imp.ICMS);

    if (Grupo(3, "ICMSUFDest")) {
        TICMSUFDest& u = imp.ICMSUFDest;
        u.vBCUFDest = Val("vBCUFDest"_tag);
        u.vBCFCPUFDest = Val("vBCFCPUFDest"_tag);
        u.pFCPUFDest = Val("pFCPUFDest"_tag);
        u.pICMSUFDest = Val("pICMSUFDest"_tag);
        u.pICMSInter = Val("pICMSInter"_tag);
        u.pICMSInterPart = Val("pICMSInterPart"_tag);
        u.vFCPUFDest = Val("vFCPUFDest"_tag);
        u.vICMSUFDest = Val("vICMSUFDest"_tag);
        u.vICMSUFRemet = Val("vICMSUFRemet"_tag);
    }

    if (Grupo(3, "IPI")) {
        TIPI& ipi = imp.IPI;
        ipi.clEnq = Str("clEnq"_tag);
        ipi.CNPJProd = Str("CNPJProd"_tag);
        ipi.cSelo = Str("cSelo"_tag);
        ipi.qSelo = Int("qSelo"_tag);
        ipi.cEnq = Str("cEnq"_tag);
        // An IPI group with neither sub-group keeps the situation that fits the note's direction.
        ipi.CST = NFe.Ide.tpNF == TfisTipoNFe::tnEntrada ? TfisCstIpi::ipi53 : TfisCstIpi::ipi03;
        // The sub-groups are opened at level 3 like IPI itself, so the fields that stand directly
        // in IPI have to be read before this. Whichever sub-group is found overrides the situation
        // set above.
        if (Grupo(3, "IPITrib")) {
            ipi.CST = Enum(CodeToTfisCstIpi, "CST"_tag);
            ipi.vBC = Val("vBC"_tag);
            ipi.qUnid = Val("qUnid"_tag);
            ipi.vUnid = Val("vUnid"_tag);
            ipi.pIPI = Val("pIPI"_tag);
            ipi.vIPI = Val("vIPI"_tag);
        }
        if (Grupo(3, "IPINT"))
            ipi.CST = Enum(CodeToTfisCstIpi, "CST"_tag);
    }

    if (Grupo(3, "II")) {
        imp.II.vBc = Val("vBC"_tag);
        imp.II.vDespAdu = Val("vDespAdu"_tag);
        imp.II.vII = Val("vII"_tag);
        imp.II.vIOF = Val("vIOF"_tag);
    }

    if (Grupo(3, "PIS")) {
        TPIS& pis = imp.PIS;
        pis.CST = Enum(CodeToTfisCstPis, "CST"_tag);
        pis.vBC = Val("vBC"_tag);
        pis.pPIS = Val("pPIS"_tag);
        pis.vPIS = Val("vPIS"_tag);
        pis.qBCProd = Val("qBCProd"_tag);
        pis.vAliqProd = Val("vAliqProd"_tag);
    }
    if (Grupo(3, "PISST")) {
        TPISST& st = imp.PISST;
        st.vBc = Val("vBC"_tag);
        st.pPis = Val("pPIS"_tag);
        st.qBCProd = Val("qBCProd"_tag);
        st.vAliqProd = Val("vAliqProd"_tag);
        st.vPIS = Val("vPIS"_tag);
        st.indSomaPISST = Enum(CodeToTIndSomaPISST, "indSomaPISST"_tag);
    }
    if (Grupo(3, "COFINS")) {
        TCOFINS& cof = imp.COFINS;
        cof.CST = Enum(CodeToTfisCstCofins, "CST"_tag);
        cof.vBC = Val("vBC"_tag);
        cof.pCOFINS = Val("pCOFINS"_tag);
        cof.qBCProd = Val("qBCProd"_tag);
        cof.vAliqProd = Val("vAliqProd"_tag);
        cof.vCOFINS = Val("vCOFINS"_tag);
    }
    if (Grupo(3, "COFINSST")) {
        TCOFINSST& st = imp.COFINSST;
        st.vBC = Val("vBC"_tag);
        st.pCOFINS = Val("pCOFINS"_tag);
        st.qBCProd = Val("qBCProd"_tag);
        st.vAliqProd = Val("vAliqProd"_tag);
        st.vCOFINS = Val("vCOFINS"_tag);
        st.indSomaCOFINSST = Enum(CodeToTIndSomaCOFINSST, "indSomaCOFINSST"_tag);
    }
    if (Grupo(3, "ISSQN")) {
        TISSQN& iss = imp.ISSQN;
        iss.vBC = Val("vBC"_tag);
        iss.vAliq = Val("vAliq"_tag);
        iss.vISSQN = Val("vISSQN"_tag);
        iss.cMunFG = Int("cMunFG"_tag);
        iss.cListServ = Str("cListServ"_tag);
        iss.cSitTrib = Enum(CodeToTfisISSQNcSitTrib, "cSitTrib"_tag);
        iss.vDeducao = Val("vDeducao"_tag);
        iss.vOutro = Val("vOutro"_tag);
        iss.vDescIncond = Val("vDescIncond"_tag);
        iss.vDescCond = Val("vDescCond"_tag);
        iss.vISSRet = Val("vISSRet"_tag);
        iss.indISS = Enum(CodeToTfisindISS, "indISS"_tag);
        iss.cServico = Str("cServico"_tag);
        iss.cMun = Int("cMun"_tag);
        iss.cPais = Int("cPais"_tag);
        iss.nProcesso = Str("nProcesso"_tag);
        iss.indIncentivo = Enum(CodeToTfisindIncentivo, "indIncentivo"_tag);
    }
}

void TNFeR::LerICMS(TICMS& i)
{
    // One pass reads the fields of all tax situations, whichever sub-group of ICMS holds them;
    // those the item does not have are read as missing. The situation read here is refined at the
    // end by the name of the sub-group.
    i.orig = Enum(CodeToTfisOrigemMercadoria, "orig"_tag);
    i.CST = Enum(CodeToTfisCSTIcms, "CST"_tag);
    // Goes through a number, as indTot does, so leading zeros make no difference to the
    // conversion.
    i.CSOSN = Codigo(CodeToTfisCSOSNIcms, std::to_string(Int("CSOSN"_tag)));
    i.modBC = Enum(CodeToTfisDeterminacaoBaseIcms, "modBC"_tag);
    i.pRedBC = Val("pRedBC"_tag);
    i.vBC = Val("vBC"_tag);
    i.pICMS = Val("pICMS"_tag);
    i.vICMSOp = Val("vICMSOp"_tag);
    i.pDif = Val("pDif"_tag);
    i.vICMSDif = Val("vICMSDif"_tag);
    i.vICMS = Val("vICMS"_tag);
    i.vBCFCP = Val("vBCFCP"_tag);
    i.pFCP = Val("pFCP"_tag);
    i.vFCP = Val("vFCP"_tag);
    i.modBCST = Enum(CodeToTfisDeterminacaoBaseIcmsST, "modBCST"_tag);
    i.pMVAST = Val("pMVAST"_tag);
    i.pRedBCST = Val("pRedBCST"_tag);
    i.vBCST = Val("vBCST"_tag);
    i.pICMSST = Val("pICMSST"_tag);
    i.vICMSST = Val("vICMSST"_tag);
    i.vBCFCPST = Val("vBCFCPST"_tag);
    i.pFCPST = Val("pFCPST"_tag);
    i.vFCPST = Val("vFCPST"_tag);
    i.UFST = Str("UFST"_tag);
    i.pBCOp = Val("pBCOp"_tag);
    i.vBCSTRet = Val("vBCSTRet"_tag);
    i.vICMSSTRet = Val("vICMSSTRet"_tag);
    i.vICMSDeson = Val("vICMSDeson"_tag);
    i.vBCFCPSTRet = Val("vBCFCPSTRet"_tag);
    i.pFCPSTRet = Val("pFCPSTRet"_tag);
    i.vFCPSTRet = Val("vFCPSTRet"_tag);
    i.pST = Val("pST"_tag);
    i.motDesICMS = Enum(CodeToTfisMotivoDesoneracaoICMS, "motDesICMS"_tag);
    i.pCredSN = Val("pCredSN"_tag);
    i.vCredICMSSN = Val("vCredICMSSN"_tag);
    i.vBCSTDest = Val("vBCSTDest"_tag);
    i.vICMSSTDest = Val("vICMSSTDest"_tag);
    i.pRedBCEfet = Val("pRedBCEfet"_tag);
    i.vBCEfet = Val("vBCEfet"_tag);
    i.pICMSEfet = Val("pICMSEfet"_tag);
    i.vICMSEfet = Val("vICMSEfet"_tag);
    i.vICMSSTDeson = Val("vICMSSTDeson"_tag);
    i.motDesICMSST = Enum(CodeToTfisMotivoDesoneracaoICMS, "motDesICMSST"_tag);
    i.pFCPDif = Val("pFCPDif"_tag);
    i.vFCPDif = Val("vFCPDif"_tag);
    i.vFCPEfet = Val("vFCPEfet"_tag);
    i.adRemICMS = Val("adRemICMS"_tag);
    i.vICMSMono = Val("vICMSMono"_tag);
    i.adRemICMSReten = Val("adRemICMSReten"_tag);
    i.vICMSMonoReten = Val("vICMSMonoReten"_tag);
    i.adRemICMSDif = Val("adRemICMSDif"_tag);
    i.vICMSMonoDif = Val("vICMSMonoDif"_tag);
    i.adRemICMSRet = Val("adRemICMSRet"_tag);
    i.vICMSMonoRet = Val("vICMSMonoRet"_tag);
    i.vICMSSubstituto = Val("vICMSSubstituto"_tag);

    // The sharing and withholding groups tell back the situation the writer chose them for.
    if (Grupo(4, "ICMSPart")) {
        // CST alone cannot tell a shared operation from an ordinary one: 10 inside ICMSPart
        // becomes cstPart10, and 41 inside ICMSST becomes cstRep41. This must come after the field
        // reading, since even a failed Grupo replaces the current group.
        if (i.CST == TfisCSTIcms::cst10)
            i.CST = TfisCSTIcms::cstPart10;
        else if (i.CST == TfisCSTIcms::cst90)
            i.CST = TfisCSTIcms::cstPart90;
    } else if (Grupo(4, "ICMSST")) {
        if (i.CST == TfisCSTIcms::cst41)
            i.CST = TfisCSTIcms::cstRep41;
        else if (i.CST == TfisCSTIcms::cst60)
            i.CST = TfisCSTIcms::cstRep60;
    }
}

// ---------------------------------------------------------------------------------------------
// Totals and the closing groups.

void TNFeR::LerTotal()
{
    if (!Grupo(1, "total"))
        return;
    // ICMSTot and ISSQNtot share names such as vBC, vPIS and vCOFINS, so each is opened at level 2
    // before its fields are read. An absent one leaves its totals as they were.
    if (Grupo(2, "ICMSTot")) {
        TICMSTot& t = NFe.Total.ICMSTot;
        t.vBC = Val("vBC"_tag);
        t.vICMS = Val("vICMS"_tag);
        t.vICMSDeson = Val("vICMSDeson"_tag);
        t.vFCPUFDest = Val("vFCPUFDest"_tag);
        t.vICMSUFDest = Val("vICMSUFDest"_tag);
        t.vICMSUFRemet = Val("vICMSUFRemet"_tag);
        t.vFCP = Val("vFCP"_tag);
        t.vBCST = Val("vBCST"_tag);
        t.vST = Val("vST"_tag);
        t.vFCPST = Val("vFCPST"_tag);
        t.vFCPSTRet = Val("vFCPSTRet"_tag);
        t.vICMSMono = Val("vICMSMono"_tag);
        t.vICMSMonoReten = Val("vICMSMonoReten"_tag);
        t.vICMSMonoRet = Val("vICMSMonoRet"_tag);
        t.vProd = Val("vProd"_tag);
        t.vFrete = Val("vFrete"_tag);
        t.vSeg = Val("vSeg"_tag);
        t.vDesc = Val("vDesc"_tag);
        t.vII = Val("vII"_tag);
        t.vIPI = Val("vIPI"_tag);
        t.vIPIDevol = Val("vIPIDevol"_tag);
        t.vPIS = Val("vPIS"_tag);
        t.vCOFINS = Val("vCOFINS"_tag);
        t.vOutro = Val("vOutro"_tag);
        t.vNF = Val("vNF"_tag);
        t.vTotTrib = Val("vTotTrib"_tag);
    }
    if (Grupo(2, "ISSQNtot")) {
        TISSQNtot& t = NFe.Total.ISSQNtot;
        t.vServ = Val("vServ"_tag);
        t.vBC = Val("vBC"_tag);
        t.vISS = Val("vISS"_tag);
        t.vPIS = Val("vPIS"_tag);
        t.vCOFINS = Val("vCOFINS"_tag);
        if (FVer >= 3.0) {
            t.dCompet = Dat("dCompet"_tag);
            t.vDeducao = Val("vDeducao"_tag);
            t.vOutro = Val("vOutro"_tag);
            t.vDescIncond = Val("vDescIncond"_tag);
            t.vDescCond = Val("vDescCond"_tag);
            t.vISSRet = Val("vISSRet"_tag);
            t.cRegTrib = Enum(CodeToTfisRegTribISSQN, "cRegTrib"_tag);
        }
    }
    if (Grupo(2, "retTrib")) {
        TretTrib& t = NFe.Total.retTrib;
        t.vRetPIS = Val("vRetPIS"_tag);
        t.vRetCOFINS = Val("vRetCOFINS"_tag);
        t.vRetCSLL = Val("vRetCSLL"_tag);
        t.vBCIRRF = Val("vBCIRRF"_tag);
        t.vIRRF = Val("vIRRF"_tag);
        t.vBCRetPrev = Val("vBCRetPrev"_tag);
        t.vRetPrev = Val("vRetPrev"_tag);
    }
}

void TNFeR::LerTransp()
{
    if (!Grupo(1, "transp"))
        return;
    TTransp& t = NFe.Transp;
    // Read before the sub-groups, because these fields stand directly in transp.
    t.modFrete = Enum(CodeToTfisModalidadeFrete, "modFrete"_tag);
    t.vagao = Str("vagao"_tag);
    t.balsa = Str("balsa"_tag);
    if (Grupo(2, "transporta")) {
        t.Transporta.CNPJCPF = FL->rCampoCNPJCPF();
        t.Transporta.xNome = Str("xNome"_tag);
        t.Transporta.IE = Str("IE"_tag);
        t.Transporta.xEnder = Str("xEnder"_tag);
        t.Transporta.xMun = Str("xMun"_tag);
        t.Transporta.UF = Str("UF"_tag);
    }
    if (Grupo(2, "retTransp")) {
        TretTransp& r = t.retTransp;
        r.vServ = Val("vServ"_tag);
        r.vBCRet = Val("vBCRet"_tag);
        r.pICMSRet = Val("pICMSRet"_tag);
        r.vICMSRet = Val("vICMSRet"_tag);
        r.CFOP = Esp("CFOP"_tag);
        const std::string cMunFG = Str("cMunFG"_tag);
        std::int64_t codigo = 0;
        // Reads the text first and converts it separately, so that a value that is not a whole
        // number stops the reading with a message naming cMunFG and what was found.
        if (!TfisValor(cMunFG).TryAsInteger(codigo))
            throw EConvertError("cMunFG: '" + cMunFG + "' não é um valor inteiro válido");
        r.cMunFG = static_cast<int>(codigo);
    }
    if (Grupo(2, "veicTransp")) {
        t.veicTransp.placa = Str("placa"_tag);
        t.veicTransp.UF = Str("UF"_tag);
        t.veicTransp.RNTC = Str("RNTC"_tag);
    }
    t.Reboque.Clear();
    for (int i = 1; Grupo(2, "reboque", i); ++i) {
        TreboqueCollectionItem& r = *t.Reboque.New();
        r.placa = Str("placa"_tag);
        r.UF = Str("UF"_tag);
        r.RNTC = Str("RNTC"_tag);
    }
    t.Vol.Clear();
    for (int i = 1; Grupo(2, "vol", i); ++i) {
        TVolCollectionItem& v = *t.Vol.New();
        v.qVol = Int("qVol"_tag);
        v.esp = Str("esp"_tag);
        v.marca = Str("marca"_tag);
        v.nVol = Str("nVol"_tag);
        v.pesoL = Val("pesoL"_tag);
        v.pesoB = Val("pesoB"_tag);
        // Level 3 keeps the seals with their own volume: the search covers only the vol opened by
        // the outer loop, and j starts again at 1 for the next one.
        for (int j = 1; Grupo(3, "lacres", j); ++j)
            v.Lacres.New()->nLacre = Str("nLacre"_tag);
    }
}

void TNFeR::LerCobr()
{
    if (!Grupo(1, "cobr"))
        return;
    // fat and dup are opened at level 1, in place of cobr, so cobr serves only as the condition
    // for reading them.
    if (Grupo(1, "fat")) {
        TFat& f = NFe.Cobr.Fat;
        f.nFat = Str("nFat"_tag);
        f.vOrig = Val("vOrig"_tag);
        f.vDesc = Val("vDesc"_tag);
        f.vLiq = Val("vLiq"_tag);
    }
    NFe.Cobr.Dup.Clear();
    for (int i = 1; Grupo(1, "dup", i); ++i) {
        TDupCollectionItem& d = *NFe.Cobr.Dup.New();
        d.nDup = Str("nDup"_tag);
        d.dVenc = Dat("dVenc"_tag);
        d.vDup = Val("vDup"_tag);
    }
}

void TNFeR::LerPag()
{
    // Layouts before 3.0 are not read for payments, and the list is not even cleared.
    if (FVer < 3.0)
        return;
    NFe.pag.Clear();
    const bool detalhado = FVer >= 4.0;
    if (detalhado && Grupo(1, "pag"))
        NFe.pag.vTroco = Val("vTroco"_tag);
    // In 3.x each pag group is one payment. From 4.0 on pag is a single container with the change,
    // vTroco, and the payments are its detPag groups: two of them give two entries, and the search
    // for a third ends the loop.
    const std::string_view grupo = detalhado ? "detPag" : "pag";
    for (int i = 1; Grupo(1, grupo, i); ++i) {
        TpagCollectionItem& p = *NFe.pag.New();
        p.indPag = Enum(CodeToTfisIndicadorPagamento, "indPag"_tag);
        p.tPag = Enum(CodeToTfisFormaPagamento, "tPag"_tag);
        p.xPag = Str("xPag"_tag);
        p.vPag = Val("vPag"_tag);
        // Opened after the payment's own fields. A payment without a card group keeps the defaults
        // of the new entry for the four fields below.
        if (Grupo(2, "card")) {
            p.tpIntegra = Enum(CodeToTtpIntegra, "tpIntegra"_tag);
            p.CNPJ = Str("CNPJ"_tag);
            p.tBand = Enum(CodeToTfisBandeiraCartao, "tBand"_tag);
            p.cAut = Str("cAut"_tag);
        }
    }
}

void TNFeR::LerInfIntermed()
{
    if (!Grupo(1, "infIntermed"))
        return;
    NFe.infIntermed.CNPJ = Str("CNPJ"_tag);
    NFe.infIntermed.idCadIntTran = Str("idCadIntTran"_tag);
}

void TNFeR::LerInfAdic()
{
    if (!Grupo(1, "infAdic"))
        return;
    TInfAdic& a = NFe.InfAdic;
    a.infAdFisco = Str("infAdFisco"_tag);
    a.infCpl = Str("infCpl"_tag);
    a.obsCont.Clear();
    // These are the remarks of the whole note, found inside infAdic at level 2; those of an item
    // are read in LerItem. The attribute comes from the opening of the group just found.
    for (int i = 1; Grupo(2, "obsCont", i); ++i) {
        TobsContCollectionItem& o = *a.obsCont.New();
        o.xCampo = TrimText(FL->rAtributo("xCampo"));
        o.xTexto = Str("xTexto"_tag);
    }
    a.obsFisco.Clear();
    for (int i = 1; Grupo(2, "obsFisco", i); ++i) {
        TobsFiscoCollectionItem& o = *a.obsFisco.New();
        o.xCampo = TrimText(FL->rAtributo("xCampo"));
        o.xTexto = Str("xTexto"_tag);
    }
    a.procRef.Clear();
    for (int i = 1; Grupo(2, "procRef", i); ++i) {
        TprocRefCollectionItem& p = *a.procRef.New();
        p.nProc = Str("nProc"_tag);
        p.indProc = Enum(CodeToTfisIndicadorProcesso, "indProc"_tag);
        p.tpAto = Enum(CodeToTtpAto, "tpAto"_tag);
    }
}

void TNFeR::LerExporta()
{
    if (!Grupo(1, "exporta"))
        return;
    TExporta& e = NFe.exporta;
    e.UFembarq = Str("UFEmbarq"_tag);
    e.xLocEmbarq = Str("xLocEmbarq"_tag);
    e.UFSaidaPais = Str("UFSaidaPais"_tag);
    e.xLocExporta = Str("xLocExporta"_tag);
    e.xLocDespacho = Str("xLocDespacho"_tag);
}

void TNFeR::LerCompra()
{
    if (!Grupo(1, "compra"))
        return;
    NFe.compra.xNEmp = Str("xNEmp"_tag);
    NFe.compra.xPed = Str("xPed"_tag);
    NFe.compra.xCont = Str("xCont"_tag);
}

void TNFeR::LerCana()
{
    if (!Grupo(1, "cana"))
        return;
    TCana& c = NFe.cana;
    c.safra = Str("safra"_tag);
    c.ref = Str("ref"_tag);
    // The three quantities are read as doubles, while the amounts below and the quantity of each
    // day are Money.
    c.qTotMes = Dbl("qTotMes"_tag);
    c.qTotAnt = Dbl("qTotAnt"_tag);
    c.qTotGer = Dbl("qTotGer"_tag);
    c.vFor = Val("vFor"_tag);
    c.vTotDed = Val("vTotDed"_tag);
    c.vLiqFor = Val("vLiqFor"_tag);
    c.fordia.Clear();
    for (int i = 1; Grupo(2, "forDia", i); ++i) {
        TForDiaCollectionItem& f = *c.fordia.New();
        const std::string dia = FL->rAtributo("dia");
        std::int64_t valor = 0;
        // The day is an attribute, so it does not pass through Int. It gets the same strict check
        // as cMunFG, and a bad value is named in the error.
        if (!TfisValor(dia).TryAsInteger(valor))
            throw EConvertError("dia: '" + dia + "' não é um valor inteiro válido");
        f.dia = static_cast<int>(valor);
        f.qtde = Val("qtde"_tag);
    }
    c.deduc.Clear();
    for (int i = 1; Grupo(2, "deduc", i); ++i) {
        TDeducCollectionItem& d = *c.deduc.New();
        d.xDed = Str("xDed"_tag);
        d.vDed = Val("vDed"_tag);
    }
}

void TNFeR::LerInfRespTec()
{
    if (!Grupo(1, "infRespTec"))
        return;
    TinfRespTec& r = NFe.infRespTec;
    r.CNPJ = Str("CNPJ"_tag);
    r.xContato = Str("xContato"_tag);
    r.email = Str("email"_tag);
    r.fone = Str("fone"_tag);
    r.idCSRT = Int("idCSRT"_tag);
    r.hashCSRT = Str("hashCSRT"_tag);
}

void TNFeR::LerAssinatura()
{
    // The signature may stand anywhere; its values are the first ones of the whole text.
    FL->GroupRestore();
    TSignature& s = NFe.signature;
    s.URI = FL->rAtributo("Reference URI=");
    s.DigestValue = Str("DigestValue"_tag);
    s.SignatureValue = Str("SignatureValue"_tag);
    s.X509Certificate = Str("X509Certificate"_tag);
}

void TNFeR::LerInfNFeSupl()
{
    // Opened from the whole document at level 1, since it lies outside infNFe. A note without it
    // leaves both texts untouched.
    if (!Grupo(1, "infNFeSupl"))
        return;
    // The text comes unescaped, a CDATA section's markers already taken off: any "]]>" left
    // is the code's own.
    NFe.infNFeSupl.qrCode = Str("qrCode"_tag);
    NFe.infNFeSupl.urlChave = Str("urlChave"_tag);
}

void TNFeR::LerProtNFe()
{
    // A note that has no protocol attached ends here with procNFe unchanged, and the reading still
    // succeeds.
    if (!Grupo(1, "protNFe"))
        return;
    TProcNFe& p = NFe.procNFe;
    p.tpAmb = Enum(CodeToTfisTipoAmbiente, "tpAmb"_tag);
    p.verAplic = Str("verAplic"_tag);
    p.chNFe = Str("chNFe"_tag);
    // The time received is stored with its offset apart, in dhRecbtoFuso, as the dates of ide are
    // from version 3.0 on.
    p.dhRecbto = DatHor("dhRecbto"_tag, p.dhRecbtoFuso);
    p.nProt = Str("nProt"_tag);
    p.digVal = Str("digVal"_tag);
    p.cStat = Int("cStat"_tag);
    p.xMotivo = Str("xMotivo"_tag);
    p.cMsg = Int("cMsg"_tag);
    p.xMsg = Str("xMsg"_tag);
}

} // namespace nfe
