// Reading the INI form of a document (see fisNFeIni.h): the INI store with its lookup rules, then
// the groups in document order.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ConvertError.h"
#include "IniFile.h"
#include "StringList.h"
#include "ZURoDates.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisConversao.h"
#include "fisNFeIni.h"
#include "fisNotasFiscais.h"
#include "fisUF.h"

namespace nfe
{
namespace
{

using Chaves = std::initializer_list<std::string_view>;
// Default passed to lookups that must tell an absent key from one present with an empty value. A
// key whose value is exactly this text therefore counts as absent wherever the marker is used.
const std::string kFim = "FIM";

// A whole decimal number, or hexadecimal after "0x" or "$"; false for anything else.
bool lerInteiro(std::string_view s, std::int64_t& valor)
{
    // Blanks around the number are ignored, and one sign may stand before the digits or before the
    // hexadecimal prefix: "-$10" gives -16 and "0x1F" gives 31. On failure the caller's variable
    // is left as it was.
    const std::string t = TrimText(s);
    size_t p = 0;
    bool negativo = false;
    if (p < t.size() && (t[p] == '-' || t[p] == '+'))
        negativo = t[p++] == '-';
    int base = 10;
    if (t.compare(p, 2, "0x") == 0 || t.compare(p, 2, "0X") == 0) {
        base = 16;
        p += 2;
    } else if (p < t.size() && t[p] == '$') {
        base = 16;
        ++p;
    }
    // Refuses the empty text, a sign alone and a prefix with no digits after it, which the digit
    // loop would otherwise accept as 0.
    if (p >= t.size())
        return false;
    std::int64_t v = 0;
    for (; p < t.size(); ++p) {
        const char c = t[p];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return false;
        v = v * base + d;
        // Stopping here keeps the 64-bit accumulator from overflowing on long digit strings:
        // before each step it is at most 4294967295, so multiplying by 16 and adding a digit still
        // fits.
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    v = negativo ? -v : v;
    // The result must fit a 32-bit int because callers narrow it with a cast. 2147483648 is
    // refused, while -2147483648 is accepted since the sign was applied first.
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    valor = v;
    return true;
}

// Number of a repeated section, at least three digits wide: 7 gives "007". Nested groups join
// these parts, so the second NVE of item 1 is section "NVE001002".
std::string pos3(int n)
{
    return ZeroPadNumber(n, 3);
}

// Two-digit numbering, used for the "origComb" sections and as the second form tried for "autXML":
// 7 gives "07".
std::string pos2(int n)
{
    return ZeroPadNumber(n, 2);
}

// The sections and keys of the text, names lower-cased; the first of a repeated key wins.
class TIniLida
{
  public:
    // Fills the store from INI text or from the file it names, taking one of two routes that
    // differ in when escapes are decoded. Nothing is cleared first, so a second call on the same
    // object would add to what it holds, with earlier keys winning.
    void Carregar(const std::string& AIniString)
    {
        std::vector<std::string> linhas;
        if (LooksLikeIniText(AIniString) && temQuebraDeLinha(AIniString)) {
            // Lines first, escapes afterwards: a CR or LF written as "\x0D"/"\x0A" stays inside
            // its value instead of starting a new key or section.
            platform::TStringList brutas;
            // TStringList does the splitting, so a line end is recognised here by the same rules
            // as in any other list text.
            brutas.SetText(AIniString);
            for (const std::string& bruta : brutas.Items())
                linhas.push_back(bruta);
            for (const std::string& linha : linhas)
                Analisar(linha, true);
            return;
        }
        // A one-line text (whose line breaks may be escapes) and files: as the INI loader reads them.
        platform::TMemIniFile ini;
        // The loader raises for a missing file or a text it cannot take, and at that point no
        // field of the document has been touched yet. Its lines are analysed without general
        // decoding; just the two line-break escapes are still replaced.
        LoadIniFromFileOrText(AIniString, ini);
        for (const std::string& linha : ini.GetStrings())
            Analisar(linha, false);
    }

    // A section counts as existing as soon as its header was seen, even with no key below it. This
    // is what makes an empty "[Emitente]" win over a filled "[emit]" in Alt.
    bool SecaoExiste(std::string_view secao) const { return FSecoes.count(LowerAscii(secao)) != 0; }

    // The value of the key when present; nullptr when absent.
    const std::string* Valor(std::string_view secao, std::string_view chave) const
    {
        // The name is folded exactly as Analisar folded it when storing, so both sides must keep
        // using the same function or lookups would miss. The pointer returned refers into the
        // store and stays valid while the store is unchanged.
        const auto s = FSecoes.find(LowerAscii(secao));
        if (s == FSecoes.end())
            return nullptr;
        const auto c = s->second.find(LowerAscii(chave));
        return c == s->second.end() ? nullptr : &c->second;
    }

    // The first key of the chain that is present, even when empty; else the default.
    std::string Str(std::string_view secao, Chaves chaves, std::string_view padrao = {}) const
    {
        // Presence decides, not content: with "xNome=" and "Razao=LOJA" in one section, the chain
        // xNome, Razao gives the empty text. Order the names of a chain with that in mind.
        for (std::string_view chave : chaves)
            if (const std::string* v = Valor(secao, chave))
                return *v;
        return std::string(padrao);
    }

    // Read with the default "FIM": neither "FIM" nor empty.
    bool TemValor(std::string_view secao, Chaves chaves) const
    {
        // The chain is resolved as in Str, so the first key present answers for the whole chain.
        // Most repeated groups use this test on a marker key to find the end of their numbered
        // sections.
        const std::string v = Str(secao, chaves, kFim);
        return v != kFim && !v.empty();
    }

    // The first key of the chain that holds a whole number; else the default.
    int Int(std::string_view secao, Chaves chaves, int padrao = 0) const
    {
        for (std::string_view chave : chaves)
            if (const std::string* v = Valor(secao, chave)) {
                std::int64_t n = 0;
                // Unlike Str, Num and Dec, a value that does not read passes the turn to the next
                // name: with "cMun=abc" and "CidadeCod=3550308" the result is 3550308.
                if (lerInteiro(*v, n))
                    return static_cast<int>(n);
            }
        return padrao;
    }

    // The first key present settles the result. If its text does not read as a number the default
    // is returned at once, without trying the remaining names.
    double Num(std::string_view secao, Chaves chaves, double padrao = 0) const
    {
        for (std::string_view chave : chaves)
            if (const std::string* v = Valor(secao, chave))
                return TextToFloatOrDefault(*v, padrao);
        return padrao;
    }

    // Same lookup as Num, with the value turned into Money at the end. The name of the key that
    // was found, not the first of the chain, goes along with the conversion.
    Money Dec(std::string_view secao, Chaves chaves, Money padrao = Money()) const
    {
        for (std::string_view chave : chaves)
            if (const std::string* v = Valor(secao, chave))
                return Money::FromReadDouble(TextToFloatOrDefault(*v, padrao.ToDouble()), chave);
        return padrao;
    }

    // "0" or empty is the empty date; a text that is no date raises EConvertError.
    TDateTime Dat(std::string_view secao, Chaves chaves) const
    {
        // An absent key takes the "0" default and so ends as the empty date, which the model
        // understands as "not set". Because the chain stops at the first key present, an empty
        // "dhEmi=" also gives the empty date even if "dEmi" is filled.
        return ParseDateTimeText(Str(secao, chaves, "0"));
    }

    // The first name when a section of that name exists, else the second.
    std::string Alt(const std::string& primeira, const std::string& segunda) const
    {
        // The choice is made once for the whole section: keys missing from the first section are
        // not looked up in the second. When neither exists the second name is returned and its
        // lookups simply yield defaults.
        return SecaoExiste(primeira) ? primeira : segunda;
    }

  private:
    static bool temQuebraDeLinha(std::string_view s)
    {
        // Looks for real CR or LF characters. Escapes written as text do not count, which is what
        // sends a one-line text with escaped line breaks to the loader in Carregar.
        return s.find_first_of("\r\n") != std::string_view::npos;
    }

    static std::string decodificar(std::string_view s)
    {
        // Text without an escape is returned untouched. The character conversion below is thus
        // applied just to text that went through the decoding, and plain UTF-8 values do not pass
        // through it.
        if (s.find("\\x") == std::string_view::npos && s.find("\\X") == std::string_view::npos)
            return std::string(s);
        return AnsiToNative(DecodeHexEscapes(s));
    }

    // A file is not decoded, except for the two escapes the writer puts in place of line breaks, so
    // that a written INI saved to a file reads back the same.
    static std::string decodificarQuebras(const std::string& s)
    {
        // Most values hold no backslash, so this test spares them the character-by-character copy.
        if (s.find('\\') == std::string::npos)
            return s;
        std::string r;
        r.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            // Four characters are needed for an escape, hence the bound on i + 3. In "A\x0D\x0AB"
            // the two escapes become CR and LF, while "\x41" is kept as written, as is a path such
            // as "C:\dados".
            if (s[i] == '\\' && i + 3 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') && s[i + 2] == '0') {
                const char d = s[i + 3];
                if (d == 'D' || d == 'd' || d == 'A' || d == 'a') {
                    r += (d == 'D' || d == 'd') ? '\r' : '\n';
                    // Skips three characters here and the fourth through the loop's own increment,
                    // so copying resumes right after the escape.
                    i += 3;
                    continue;
                }
            }
            r += s[i];
        }
        return r;
    }

    // Sorts one line into the store: a section header changes the current section, a "key=value"
    // line is filed under it, and anything else is dropped. Lines must arrive in their original
    // order, since a key belongs to the last header seen.
    void Analisar(const std::string& bruta, bool escapes)
    {
        // Trimming happens before any decoding, so blanks written as escapes at the end of a value
        // survive while literal ones are lost.
        const std::string linha = TrimText(bruta);
        if (linha.empty() || linha[0] == ';')
            return;
        if (linha.front() == '[' && linha.back() == ']') {
            FAtual = LowerAscii(TrimText(escapes ? decodificar(linha.substr(1, linha.size() - 2))
                                                 : linha.substr(1, linha.size() - 2)));
            // The lookup creates the section when it is new and leaves it alone when it was seen
            // before. Two blocks with the same header are therefore merged, and a header without
            // keys still exists for SecaoExiste.
            FSecoes[FAtual];
            FTemSecao = true;
            return;
        }
        // Keys ahead of the first header belong to no section. Without the flag they would be
        // filed under the empty name, which a real "[]" header can also have.
        if (!FTemSecao)
            return;
        // Splits at the first "=", so later ones stay in the value: "xCont=A=B" gives the value
        // "A=B". It is searched before decoding, so an escaped "=" cannot move the split.
        const size_t igual = linha.find('=');
        if (igual == std::string::npos)
            return; // a key without a value reads as absent
        std::string chave = TrimText(linha.substr(0, igual));
        std::string valor = linha.substr(igual + 1);
        const size_t ini = valor.find_first_not_of(" \t");
        valor = ini == std::string::npos ? std::string() : valor.substr(ini);
        if (escapes) {
            // The key is trimmed again because decoding can bring blanks to its ends; the value is
            // not, so decoded blanks and line breaks remain part of it.
            chave = TrimText(decodificar(chave));
            valor = decodificar(valor);
        } else {
            valor = decodificarQuebras(valor);
        }
        // emplace does nothing when the key already exists, which is how the first of several
        // equal keys is kept. Plain assignment would make the last one win.
        FSecoes[FAtual].emplace(LowerAscii(chave), std::move(valor));
    }

    // Section name, then key name, to value, with both names folded to lower case. The order of
    // the text is not kept, so readers find repeated groups by counting up their numbers.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> FSecoes;
    // Folded name of the section that receives the next keys; meaningful once FTemSecao is true.
    std::string FAtual;
    // Tells "no header yet" from a header with an empty name, since FAtual is empty in both cases.
    bool FTemSecao = false;
};

// Codes: the table's value, its fallback for a code it does not hold.
template <class T, class F> T codigo(F conversao, const std::string& texto)
{
    // Whether the code was known is discarded here. Callers that must react to an unknown code, as
    // the IPI, PIS and COFINS reading does, call the conversion directly and look at the flag.
    bool ok = false;
    return conversao(ok, texto);
}

// A value that must be a whole number; anything else stops the reading.
int inteiroObrigatorio(const std::string& texto)
{
    // Used where a wrong number must not quietly become 0, as Int would allow. The accepted forms
    // are those of lerInteiro, so "0x0A" passes and the empty text raises.
    std::int64_t n = 0;
    if (!lerInteiro(texto, n))
        throw EConvertError("'" + texto + "' is not a valid integer value");
    return static_cast<int>(n);
}

// Copies the store into the document group by group. Lookups go by name, so the order of sections
// in the text is irrelevant, but the order of statements here matters wherever one field serves as
// the default of another. Values are written straight into the document: an exception midway
// leaves the groups read so far in place.
class TLeitorIni
{
  public:
    TLeitorIni(TNFe& nfe, const TIniLida& ini, const TNFeHostConfiguracoes& conf) : N(nfe), I(ini), C(conf) {}

    // Runs the steps in document order. Items append to the lists of the document, so running this
    // twice on the same document would double them.
    void Ler()
    {
        LerCabecalho();
        LerItens();
        LerTotais();
        LerTransporte();
        LerCobrancaPagamento();
        LerInformacoes();
    }

  private:
    // Borrowed references: the document, the loaded store and the settings must outlive the
    // reader, which LerNFeIni ensures by using it within a single expression.
    TNFe& N;
    const TIniLida& I;
    const TNFeHostConfiguracoes& C;

    // nro and xCpl: assigned only when one of the two keys holds a non-empty value.
    void condicional(std::string& campo, const std::string& s, std::string_view chave, std::string_view alias)
    {
        const std::string* a = I.Valor(s, chave);
        const std::string* b = I.Valor(s, alias);
        if ((a && !a->empty()) || (b && !b->empty()))
            campo = I.Str(s, {chave, alias});
    }

    // Works on the issuer's and the addressee's address alike because both types have the same
    // field names. The keys are read from the person's own section, there being no separate
    // address section, and absent country keys give Brazil.
    template <class E> void lerEndereco(E& e, const std::string& s)
    {
        e.xLgr = I.Str(s, {"xLgr", "Logradouro"});
        condicional(e.nro, s, "nro", "Numero");
        condicional(e.xCpl, s, "xCpl", "Complemento");
        e.xBairro = I.Str(s, {"xBairro", "Bairro"});
        e.cMun = I.Int(s, {"cMun", "CidadeCod"});
        e.xMun = I.Str(s, {"xMun", "Cidade"});
        e.UF = I.Str(s, {"UF"});
        e.CEP = I.Int(s, {"CEP"});
        e.cPais = I.Int(s, {"cPais", "PaisCod"}, 1058);
        e.xPais = I.Str(s, {"xPais", "Pais"}, "BRASIL");
        e.fone = I.Str(s, {"Fone"});
    }

    // Shared by pick-up and delivery places. The document number is the marker: without one the
    // whole place is skipped and keeps its current values, so the Brazil defaults below do not
    // make an unused place look filled.
    template <class L> void lerLocal(L& l, const std::string& s)
    {
        const std::string doc = I.Str(s, {"CNPJ", "CPF", "CNPJCPF"});
        if (doc.empty())
            return;
        l.CNPJCPF = doc;
        l.xNome = I.Str(s, {"xNome"});
        l.xLgr = I.Str(s, {"xLgr"});
        l.nro = I.Str(s, {"nro"});
        l.xCpl = I.Str(s, {"xCpl"});
        l.xBairro = I.Str(s, {"xBairro"});
        l.cMun = I.Int(s, {"cMun"});
        l.xMun = I.Str(s, {"xMun"});
        l.UF = I.Str(s, {"UF"});
        l.CEP = I.Int(s, {"CEP"});
        l.cPais = I.Int(s, {"cPais", "PaisCod"}, 1058);
        l.xPais = I.Str(s, {"xPais", "Pais"}, "BRASIL");
        l.fone = I.Str(s, {"Fone"});
        l.Email = I.Str(s, {"Email"});
        l.IE = I.Str(s, {"IE"});
    }

    // Reads the identification, the parties and the places. The issuer has to come after the
    // identification, because its section supplies the state code and may supply the city of the
    // taxable event.
    void LerCabecalho()
    {
        // The text's own version wins over the host's setting. If neither gives a number, 0 is
        // stored, which the model then reports as 2.0.
        N.infNFe.SetVersao(
            I.Num("infNFe", {"Versao"}, TextToFloatOrDefault(TfisVersaoDFToCode(C.Geral.VersaoDF), 0)));

        TIde& ide = N.Ide;
        const std::string s = I.Alt("Identificacao", "ide");
        ide.cNF = I.Int(s, {"cNF", "Codigo"});
        ide.natOp = I.Str(s, {"natOp", "NaturezaOperacao"});
        ide.indPag = codigo<TfisIndicadorPagamento>(CodeToTfisIndicadorPagamento,
                                                    I.Str(s, {"indPag", "FormaPag"}, "0"));
        // A text that names no model is taken as a consumer invoice, 65, and one without a series
        // as series 1. A value that is not a whole number gets the same defaults.
        ide.modelo = I.Int(s, {"mod", "Modelo"}, 65);
        ide.serie = I.Int(s, {"Serie"}, 1);
        ide.nNF = I.Int(s, {"nNF", "Numero"});
        // These reads raise on a text that is no date, which ends the whole reading. The offsets
        // the model keeps beside the dates are not filled from INI text.
        ide.dEmi = I.Dat(s, {"dhEmi", "dEmi", "Emissao"});
        ide.dSaiEnt = I.Dat(s, {"dhSaiEnt", "dSaiEnt", "Saida"});
        ide.hSaiEnt = I.Dat(s, {"hSaiEnt"});
        ide.tpNF = codigo<TfisTipoNFe>(CodeToTfisTipoNFe, I.Str(s, {"tpNF", "Tipo"}, "1"));
        ide.idDest = codigo<TfisDestinoOperacao>(CodeToTfisDestinoOperacao, I.Str(s, {"idDest"}, "1"));
        ide.cMunFG = I.Int(s, {"cMunFG"});
        // The default is turned into its code and back through the same table as a value from the
        // text, so both sources follow one path.
        ide.tpAmb = codigo<TfisTipoAmbiente>(
            CodeToTfisTipoAmbiente, I.Str(s, {"tpAmb"}, TfisTipoAmbienteToCode(C.WebServices.Ambiente)));
        ide.tpImp = codigo<TfisTipoImpressao>(CodeToTfisTipoImpressao, I.Str(s, {"tpImp"}, "1"));
        ide.tpEmis = codigo<TfisTipoEmissao>(
            CodeToTfisTipoEmissao, I.Str(s, {"tpEmis"}, TfisTipoEmissaoToCode(C.Geral.FormaEmissao)));
        ide.finNFe =
            codigo<TfisFinalidadeNFe>(CodeToTfisFinalidadeNFe, I.Str(s, {"finNFe", "Finalidade"}, "0"));
        ide.indFinal = codigo<TfisConsumidorFinal>(CodeToTfisConsumidorFinal, I.Str(s, {"indFinal"}, "0"));
        ide.indPres = codigo<TfisPresencaComprador>(CodeToTfisPresencaComprador, I.Str(s, {"indPres"}, "0"));
        // With no default given, an absent key hands the empty text to the conversion, and the
        // field gets whatever the table uses as its fallback. The same holds for the other codes
        // read without a default.
        ide.indIntermed = codigo<TindIntermed>(CodeToTindIntermed, I.Str(s, {"indIntermed"}));
        ide.procEmi = codigo<TfisProcessoEmissao>(CodeToTfisProcessoEmissao, I.Str(s, {"procEmi"}, "0"));
        ide.verProc = I.Str(s, {"verProc"}, "ZURoNFe");
        ide.dhCont = I.Dat(s, {"dhCont"});
        ide.xJust = I.Str(s, {"xJust"});

        LerReferencias();

        TEmit& emit = N.Emit;
        const std::string e = I.Alt("Emitente", "emit");
        emit.CNPJCPF = I.Str(e, {"CNPJ", "CNPJCPF", "CPF"});
        emit.xNome = I.Str(e, {"xNome", "Razao"});
        emit.xFant = I.Str(e, {"xFant", "Fantasia"});
        emit.IE = I.Str(e, {"IE"});
        emit.IEST = I.Str(e, {"IEST"});
        emit.IM = I.Str(e, {"IM"});
        emit.CNAE = I.Str(e, {"CNAE"});
        emit.CRT = codigo<TfisCRT>(CodeToTfisCRT, I.Str(e, {"CRT"}, "3"));
        lerEndereco(emit.EnderEmit, e);
        // Needs the address read just above: with "UF=SP" and no "cUF" the result is 35. A "cUF"
        // key in the issuer's section takes precedence over the abbreviation.
        ide.cUF = I.Int(e, {"cUF"}, UFAbbrevToCode(emit.EnderEmit.UF));
        // Fallback when the identification gave no city: the issuer's "cMunFG", then its
        // "CidadeCod", then the city of its address. With just "CidadeCod=3550308" there, both the
        // address and the taxable event get 3550308.
        if (ide.cMunFG == 0)
            ide.cMunFG = I.Int(e, {"cMunFG", "CidadeCod"}, emit.EnderEmit.cMun);

        // The tax office's CNPJ decides whether the group is read. Without it the group keeps what
        // the document already had.
        if (!I.Str("Avulsa", {"CNPJ"}).empty()) {
            TAvulsa& a = N.Avulsa;
            a.CNPJ = I.Str("Avulsa", {"CNPJ"});
            a.xOrgao = I.Str("Avulsa", {"xOrgao"});
            a.matr = I.Str("Avulsa", {"matr"});
            a.xAgente = I.Str("Avulsa", {"xAgente"});
            a.fone = I.Str("Avulsa", {"fone"});
            a.UF = I.Str("Avulsa", {"UF"});
            a.nDAR = I.Str("Avulsa", {"nDAR"});
            a.dEmi = I.Dat("Avulsa", {"dEmi"});
            a.vDAR = I.Dec("Avulsa", {"vDAR"});
            a.repEmi = I.Str("Avulsa", {"repEmi"});
            a.dPag = I.Dat("Avulsa", {"dPag"});
        }

        // Read without a presence test, so a text with no addressee section still resets these
        // fields: texts become empty, and the country becomes Brazil as in a new document.
        TDest& dest = N.Dest;
        const std::string d = I.Alt("Destinatario", "dest");
        dest.idEstrangeiro = I.Str(d, {"idEstrangeiro"});
        dest.CNPJCPF = I.Str(d, {"CNPJ", "CNPJCPF", "CPF"});
        dest.xNome = I.Str(d, {"xNome", "NomeRazao"});
        dest.indIEDest = codigo<TfisindIEDest>(CodeToTfisindIEDest, I.Str(d, {"indIEDest"}, "1"));
        dest.IE = I.Str(d, {"IE"});
        dest.ISUF = I.Str(d, {"ISUF"});
        dest.IM = I.Str(d, {"IM"});
        dest.Email = I.Str(d, {"Email"});
        lerEndereco(dest.EnderDest, d);

        lerLocal(N.Retirada, "Retirada");
        lerLocal(N.Entrega, "Entrega");

        for (int p = 1;; ++p) {
            // Punctuation is dropped before the test, so "111.222.333-44" is stored as
            // "11122233344" and a value with no digit at all ends the list.
            std::string doc = KeepDigits(I.Str("autXML" + pos3(p), {"CNPJ", "CPF", "CNPJCPF"}));
            // Tried for each number whose three-digit section gave nothing, so both widths may be
            // mixed: "autXML001" followed by "autXML02" reads as two entries.
            if (doc.empty())
                doc = KeepDigits(I.Str("autXML" + pos2(p), {"CNPJ", "CPF", "CNPJCPF"}));
            if (doc.empty())
                break;
            N.autXML.New()->CNPJCPF = doc;
        }
    }

    // Appends one item per "NFref" section, counting from 001 until a section gives no clue to its
    // kind. The kind comes from "Tipo" in any letter case or, failing that, from which key is
    // filled, and it decides which fields are read.
    void LerReferencias()
    {
        for (int p = 1;; ++p) {
            const std::string s = "NFref" + pos3(p);
            std::string tipo = UpperAscii(I.Str(s, {"Tipo"}));
            if (tipo.empty()) {
                // The order of these tests carries meaning. A producer invoice can have both "IE"
                // and "CNPJ", so "IE" is tested first; the other way round it would be taken for
                // an ordinary paper invoice.
                if (!I.Str(s, {"refNFe"}).empty() || !I.Str(s, {"refNFeSig"}).empty())
                    tipo = "NFE";
                else if (!I.Str(s, {"refCTe"}).empty())
                    tipo = "CTE";
                else if (!I.Str(s, {"nECF"}).empty())
                    tipo = "ECF";
                else if (!I.Str(s, {"IE"}).empty())
                    tipo = "NFP";
                else if (!I.Str(s, {"CNPJ"}).empty())
                    tipo = "NF";
                else
                    break;
            }
            // The item is created after the kind is known, so the section that ends the loop
            // leaves no empty entry behind.
            TNFrefCollectionItem& r = *N.Ide.NFref.New();
            if (tipo == "NFE") {
                r.refNFe = I.Str(s, {"refNFe"});
                r.refNFeSig = I.Str(s, {"refNFeSig"});
            } else if (tipo == "NF") {
                r.RefNF.cUF = I.Int(s, {"cUF"});
                r.RefNF.AAMM = I.Str(s, {"AAMM"});
                r.RefNF.CNPJ = I.Str(s, {"CNPJ"});
                r.RefNF.modelo = I.Int(s, {"mod", "Modelo"});
                r.RefNF.serie = I.Int(s, {"Serie"});
                r.RefNF.nNF = I.Int(s, {"nNF"});
            } else if (tipo == "NFP") {
                r.RefNFP.cUF = I.Int(s, {"cUF"});
                r.RefNFP.AAMM = I.Str(s, {"AAMM"});
                r.RefNFP.CNPJCPF = I.Str(s, {"CNPJ", "CPF", "CNPJCPF"});
                r.RefNFP.IE = I.Str(s, {"IE"});
                r.RefNFP.modelo = I.Str(s, {"mod", "Modelo"});
                r.RefNFP.serie = I.Int(s, {"Serie"});
                r.RefNFP.nNF = I.Int(s, {"nNF"});
            } else if (tipo == "CTE") {
                r.refCTe = I.Str(s, {"refCTe"});
            } else if (tipo == "ECF") {
                r.RefECF.modelo = codigo<TfisECFModRef>(CodeToTfisECFModRef, I.Str(s, {"mod", "ModECF"}));
                r.RefECF.nECF = I.Str(s, {"nECF"});
                r.RefECF.nCOO = I.Str(s, {"nCOO"});
            }
        }
    }

    // Reads products 001, 002 and so on; the first number without a product code key ends the
    // list, so items after a gap are not seen. The three digits are passed on because the item's
    // details and taxes sit in sections carrying the same number.
    void LerItens()
    {
        for (int i = 1;; ++i) {
            const std::string ii = pos3(i);
            const std::string s = I.Alt("Produto" + ii, "det" + ii);
            // Just an absent key stops the loop. A product whose code is present but empty is
            // still an item, unlike the repeated groups below that end on an empty marker.
            if (I.Str(s, {"Codigo", "cProd"}, kFim) == kFim)
                break;
            TDetCollectionItem& det = *N.Det.New();
            // The item number is the position in the count; no key can change it.
            det.Prod.nItem = i;
            LerProduto(det, s);
            LerDetalhes(det, ii);
            LerImpostos(det, ii);
        }
    }

    // Reads the fields kept in the product's own section. The commercial unit, quantity and price
    // must be read before the taxable ones, which use them as defaults.
    void LerProduto(TDetCollectionItem& det, const std::string& s)
    {
        TProd& p = det.Prod;
        det.infAdProd = I.Str(s, {"infAdProd"});
        p.cProd = I.Str(s, {"cProd", "Codigo"});
        // The bar code keeps its current value when neither key carries text, so an empty key
        // cannot wipe it; the taxable bar code below is treated the same way.
        condicional(p.cEAN, s, "cEAN", "EAN");
        p.cBarra = I.Str(s, {"cBarra"});
        p.xProd = I.Str(s, {"xProd", "Descricao"});
        p.NCM = I.Str(s, {"NCM"});
        p.CEST = I.Str(s, {"CEST"});
        p.indEscala = codigo<TfisIndEscala>(CodeToTfisIndEscala, I.Str(s, {"indEscala"}));
        p.CNPJFab = I.Str(s, {"CNPJFab"});
        p.cBenef = I.Str(s, {"cBenef"});
        p.EXTIPI = I.Str(s, {"EXTIPI"});
        p.CFOP = I.Str(s, {"CFOP"});
        p.uCom = I.Str(s, {"uCom", "Unidade"});
        p.qCom = I.Dec(s, {"qCom", "Quantidade"});
        p.vUnCom = I.Num(s, {"vUnCom", "ValorUnitario"});
        p.vProd = I.Dec(s, {"vProd", "ValorTotal"});
        if (const std::string* v = I.Valor(s, "cEANTrib"); v && !v->empty())
            p.cEANTrib = *v;
        p.cBarraTrib = I.Str(s, {"cBarraTrib"});
        // Without taxable keys the commercial values are repeated: "uCom=CX", "qCom=10" and
        // "vUnCom=2,5" alone also give uTrib "CX", qTrib 10 and vUnTrib 2.5. A "uTrib" present but
        // empty stays empty, since presence is what counts.
        p.uTrib = I.Str(s, {"uTrib"}, p.uCom);
        p.qTrib = I.Dec(s, {"qTrib"}, p.qCom);
        p.vUnTrib = I.Num(s, {"vUnTrib"}, p.vUnCom);
        p.vFrete = I.Dec(s, {"vFrete"});
        p.vSeg = I.Dec(s, {"vSeg"});
        p.vDesc = I.Dec(s, {"vDesc", "ValorDesconto"});
        p.vOutro = I.Dec(s, {"vOutro"});
        p.IndTot = codigo<TfisIndicadorTotal>(CodeToTfisIndicadorTotal, I.Str(s, {"indTot"}, "1"));
        p.xPed = I.Str(s, {"xPed"});
        p.nItemPed = I.Str(s, {"nItemPed"});
        p.nFCI = I.Str(s, {"nFCI"});
        p.nRECOPI = I.Str(s, {"nRECOPI"});
        // First source of the returned-goods figures. LerDetalhes runs later and replaces both
        // when the item has an "impostoDevol" section with a percentage.
        det.pDevol = I.Dec(s, {"pDevol"});
        det.vIPIDevol = I.Dec(s, {"vIPIDevol"});
        det.Imposto.vTotTrib = I.Dec(s, {"vTotTrib"});
    }

    // Reads the item's repeated and specialised groups from their own sections, named by group,
    // item number and then position. Each list ends at the first position whose marker key is
    // missing or empty, and a group without its marker leaves the product untouched.
    void LerDetalhes(TDetCollectionItem& det, const std::string& ii)
    {
        TProd& p = det.Prod;
        for (int j = 1;; ++j) {
            const std::string v = I.Str("NVE" + ii + pos3(j), {"NVE"});
            if (v.empty())
                break;
            p.NVE.New()->NVE = v;
        }
        for (int j = 1;; ++j) {
            // The batches of item 1 are "rastro001001", "rastro001002" and so on; the batch number
            // is the marker, so an entry with dates but no number ends the list.
            const std::string s = "rastro" + ii + pos3(j);
            const std::string lote = I.Str(s, {"nLote"});
            if (lote.empty())
                break;
            TRastroCollectionItem& r = *p.rastro.New();
            r.nLote = lote;
            r.qLote = I.Dec(s, {"qLote"});
            r.dFab = I.Dat(s, {"dFab"});
            r.dVal = I.Dat(s, {"dVal"});
            r.cAgreg = I.Str(s, {"cAgreg"});
        }
        for (int j = 1;; ++j) {
            // Kept as item plus declaration number because the additions below extend it with a
            // third part: the first addition of the second declaration of item 1 is
            // "LADI001002001", or "adi001002001".
            const std::string jj = ii + pos3(j);
            const std::string s = "DI" + jj;
            const std::string nDi = I.Str(s, {"NumeroDI", "nDi"});
            if (nDi.empty())
                break;
            TDICollectionItem& di = *p.DI.New();
            di.nDi = nDi;
            di.dDi = I.Dat(s, {"dDi", "DataRegistroDI"});
            di.xLocDesemb = I.Str(s, {"xLocDesemb", "LocalDesembaraco"});
            di.UFDesemb = I.Str(s, {"UFDesemb", "UFDesembaraco"});
            di.dDesemb = I.Dat(s, {"dDesemb", "DataDesembaraco"});
            di.cExportador = I.Str(s, {"cExportador", "CodigoExportador"});
            di.tpViaTransp = codigo<TfisTipoViaTransp>(CodeToTfisTipoViaTransp, I.Str(s, {"tpViaTransp"}));
            di.vAFRMM = I.Dec(s, {"vAFRMM"});
            di.tpIntermedio =
                codigo<TfisTipoIntermedio>(CodeToTfisTipoIntermedio, I.Str(s, {"tpIntermedio"}));
            di.CNPJ = I.Str(s, {"CNPJ"});
            di.UFTerceiro = I.Str(s, {"UFTerceiro"});
            for (int k = 1;; ++k) {
                const std::string a = I.Alt("LADI" + jj + pos3(k), "adi" + jj + pos3(k));
                const std::string n = I.Str(a, {"nAdicao", "NumeroAdicao"}, kFim);
                if (n == kFim || n.empty())
                    break;
                TAdiCollectionItem& adi = *di.adi.New();
                // A filled addition number that is not a whole number raises instead of ending the
                // list, so a typing error cannot drop the remaining additions unnoticed.
                adi.nAdicao = inteiroObrigatorio(n);
                // The sequence defaults to the position within this declaration, so additions
                // without the key are numbered 1, 2, 3 and restart for the next declaration.
                adi.nSeqAdi = I.Int(a, {"nSeqAdi"}, k);
                adi.cFabricante = I.Str(a, {"cFabricante", "CodigoFabricante"});
                adi.vDescDI = I.Dec(a, {"vDescDI", "DescontoADI"});
                adi.nDraw = I.Str(a, {"nDraw"});
            }
        }
        for (int j = 1;; ++j) {
            const std::string s = "detExport" + ii + pos3(j);
            // Any one of the three keys keeps the list going, because an export entry may carry
            // just some of them.
            if (!I.TemValor(s, {"nRE"}) && !I.TemValor(s, {"chNFe"}) && !I.TemValor(s, {"nDraw"}))
                break;
            TdetExportCollectionItem& e = *p.detExport.New();
            e.nDraw = I.Str(s, {"nDraw"});
            e.nRE = I.Str(s, {"nRE"});
            e.chNFe = I.Str(s, {"chNFe"});
            e.qExport = I.Dec(s, {"qExport"});
        }
        // Overrides the figures taken from the product's section. Both are replaced together, so
        // with just "pDevol" in this section the value becomes 0 even if the product's section had
        // one.
        if (I.TemValor("impostoDevol" + ii, {"pDevol"})) {
            det.pDevol = I.Dec("impostoDevol" + ii, {"pDevol"});
            det.vIPIDevol = I.Dec("impostoDevol" + ii, {"vIPIDevol"});
        }
        const std::string sv = I.Alt("Veiculo" + ii, "veicProd" + ii);
        // The chassis is the marker of the vehicle group; the fuel code read below stays as text
        // and is what CombDescricao later turns into a description.
        if (I.TemValor(sv, {"Chassi"})) {
            TveicProd& v = p.veicProd;
            v.tpOP = codigo<TfisTipoOperacao>(CodeToTfisTipoOperacao, I.Str(sv, {"tpOP"}, "0"));
            v.chassi = I.Str(sv, {"Chassi"});
            v.cCor = I.Str(sv, {"cCor"});
            v.xCor = I.Str(sv, {"xCor"});
            v.pot = I.Str(sv, {"pot"});
            v.Cilin = I.Str(sv, {"Cilin", "CM3"});
            v.pesoL = I.Str(sv, {"pesoL"});
            v.pesoB = I.Str(sv, {"pesoB"});
            v.nSerie = I.Str(sv, {"nSerie"});
            v.tpComb = I.Str(sv, {"tpComb"});
            v.nMotor = I.Str(sv, {"nMotor"});
            v.CMT = I.Str(sv, {"CMT", "CMKG"});
            v.dist = I.Str(sv, {"dist"});
            v.anoMod = I.Int(sv, {"anoMod"});
            v.anoFab = I.Int(sv, {"anoFab"});
            v.tpPint = I.Str(sv, {"tpPint"});
            v.tpVeic = I.Int(sv, {"tpVeic"});
            v.espVeic = I.Int(sv, {"espVeic"});
            v.VIN = I.Str(sv, {"VIN"});
            v.condVeic = codigo<TfisCondicaoVeiculo>(CodeToTfisCondicaoVeiculo, I.Str(sv, {"condVeic"}, "1"));
            v.cMod = I.Str(sv, {"cMod"});
            v.cCorDENATRAN = I.Str(sv, {"cCorDENATRAN"});
            v.lota = I.Int(sv, {"lota"});
            v.tpRest = I.Int(sv, {"tpRest"});
        }
        for (int j = 1;; ++j) {
            const std::string s = I.Alt("Medicamento" + ii + pos3(j), "med" + ii + pos3(j));
            // The product's registration key is the marker here, not the batch number, so a
            // medicine without a batch is still read.
            if (!I.TemValor(s, {"cProdANVISA"}))
                break;
            TmedCollectionItem& m = *p.med.New();
            m.nLote = I.Str(s, {"nLote"});
            m.cProdANVISA = I.Str(s, {"cProdANVISA"});
            m.xMotivoIsencao = I.Str(s, {"xMotivoIsencao"});
            m.qLote = I.Dec(s, {"qLote"});
            m.dFab = I.Dat(s, {"dFab"});
            m.dVal = I.Dat(s, {"dVal"});
            m.vPMC = I.Dec(s, {"vPMC"});
        }
        for (int j = 1;; ++j) {
            const std::string s = "Arma" + ii + pos3(j);
            if (!I.TemValor(s, {"nSerie"}))
                break;
            TarmaCollectionItem& a = *p.arma.New();
            a.tpArma = codigo<TfisTipoArma>(CodeToTfisTipoArma, I.Str(s, {"tpArma"}, "0"));
            a.nSerie = I.Str(s, {"nSerie"});
            a.nCano = I.Str(s, {"nCano"});
            a.descr = I.Str(s, {"descr"});
        }
        const std::string sc = I.Alt("Combustivel" + ii, "comb" + ii);
        // The product code opens the whole fuel group, including the sections below that have
        // names of their own. Without it, a filled "CIDE" or "encerrante" section for the item is
        // not looked at.
        if (I.TemValor(sc, {"cProdANP"})) {
            TComb& c = p.comb;
            c.cProdANP = I.Int(sc, {"cProdANP"});
            c.pMixGN = I.Dec(sc, {"pMixGN"});
            c.descANP = I.Str(sc, {"descANP"});
            c.pGLP = I.Dec(sc, {"pGLP"});
            c.pGNn = I.Dec(sc, {"pGNn"});
            c.pGNi = I.Dec(sc, {"pGNi"});
            c.vPart = I.Dec(sc, {"vPart"});
            c.CODIF = I.Str(sc, {"CODIF"});
            c.qTemp = I.Dec(sc, {"qTemp"});
            c.UFcons = I.Str(sc, {"UFCons"});
            c.pBio = I.Dec(sc, {"pBio"});
            for (int j = 1;; ++j) {
                // Mixed numbering: three digits for the item and two for the origin, as in
                // "origComb00101". Using three for both would not find these sections.
                const std::string s = "origComb" + ii + pos2(j);
                if (!I.TemValor(s, {"cUFOrig"}))
                    break;
                TorigCombCollectionItem& o = *c.origComb.New();
                o.indImport = codigo<TindImport>(CodeToTindImport, I.Str(s, {"indImport"}, "0"));
                o.cUFOrig = I.Int(s, {"cUFOrig"});
                o.pOrig = I.Dec(s, {"pOrig"});
            }
            const std::string cide = "CIDE" + ii;
            // Read without a test, since a missing section just yields zeros. The two groups
            // further down are guarded by their base amounts instead and keep their values when it
            // is missing.
            c.CIDE.qBCProd = I.Dec(cide, {"qBCprod"});
            c.CIDE.vAliqProd = I.Dec(cide, {"vAliqProd"});
            c.CIDE.vCIDE = I.Dec(cide, {"vCIDE"});
            const std::string enc = "encerrante" + ii;
            c.encerrante.nBico = I.Int(enc, {"nBico"});
            c.encerrante.nBomba = I.Int(enc, {"nBomba"});
            c.encerrante.nTanque = I.Int(enc, {"nTanque"});
            c.encerrante.vEncIni = I.Dec(enc, {"vEncIni"});
            c.encerrante.vEncFin = I.Dec(enc, {"vEncFin"});
            const std::string ic = "ICMSComb" + ii;
            c.ICMS.vBCICMS = I.Dec(ic, {"vBCICMS"});
            c.ICMS.vICMS = I.Dec(ic, {"vICMS"});
            c.ICMS.vBCICMSST = I.Dec(ic, {"vBCICMSST"});
            c.ICMS.vICMSST = I.Dec(ic, {"vICMSST"});
            const std::string inter = "ICMSInter" + ii;
            if (I.TemValor(inter, {"vBCICMSSTDest"})) {
                c.ICMSInter.vBCICMSSTDest = I.Dec(inter, {"vBCICMSSTDest"});
                c.ICMSInter.vICMSSTDest = I.Dec(inter, {"vICMSSTDest"});
            }
            const std::string cons = "ICMSCons" + ii;
            if (I.TemValor(cons, {"vBCICMSSTCons"})) {
                c.ICMSCons.vBCICMSSTCons = I.Dec(cons, {"vBCICMSSTCons"});
                c.ICMSCons.vICMSSTCons = I.Dec(cons, {"vICMSSTCons"});
                c.ICMSCons.UFcons = I.Str(cons, {"UFCons"});
            }
        }
    }

    // Reads the item's taxes, one section per tax carrying the item's number. Most are guarded by
    // a key that shows the tax is in use; when it is missing the group is skipped and keeps what
    // it had.
    void LerImpostos(TDetCollectionItem& det, const std::string& ii)
    {
        TImposto& imp = det.Imposto;
        const std::string s = "ICMS" + ii;
        // Either code opens the group, as an issuer uses one or the other depending on its regime.
        // Both fields are then set: with just "CSOSN" given, CST still becomes the entry for "00".
        if (I.TemValor(s, {"CST"}) || I.TemValor(s, {"CSOSN"})) {
            TICMS& c = imp.ICMS;
            c.orig =
                codigo<TfisOrigemMercadoria>(CodeToTfisOrigemMercadoria, I.Str(s, {"orig", "Origem"}, "0"));
            c.CST = codigo<TfisCSTIcms>(CodeToTfisCSTIcms, I.Str(s, {"CST"}, "00"));
            c.CSOSN = codigo<TfisCSOSNIcms>(CodeToTfisCSOSNIcms, I.Str(s, {"CSOSN"}));
            c.modBC = codigo<TfisDeterminacaoBaseIcms>(CodeToTfisDeterminacaoBaseIcms,
                                                       I.Str(s, {"modBC", "Modalidade"}, "0"));
            c.pRedBC = I.Dec(s, {"pRedBC", "PercentualReducao"});
            c.vBC = I.Dec(s, {"vBC", "ValorBase"});
            c.pICMS = I.Dec(s, {"pICMS", "Aliquota"});
            c.vICMS = I.Dec(s, {"vICMS", "Valor"});
            c.vBCFCP = I.Dec(s, {"vBCFCP", "ValorBaseFCP"});
            c.pFCP = I.Dec(s, {"pFCP", "PercentualFCP"});
            c.vFCP = I.Dec(s, {"vFCP", "ValorFCP"});
            c.modBCST = codigo<TfisDeterminacaoBaseIcmsST>(CodeToTfisDeterminacaoBaseIcmsST,
                                                           I.Str(s, {"modBCST", "ModalidadeST"}, "0"));
            c.pMVAST = I.Dec(s, {"pMVAST", "PercentualMargemST"});
            c.pRedBCST = I.Dec(s, {"pRedBCST", "PercentualReducaoST"});
            c.vBCST = I.Dec(s, {"vBCST", "ValorBaseST"});
            c.pICMSST = I.Dec(s, {"pICMSST", "AliquotaST"});
            c.vICMSST = I.Dec(s, {"vICMSST", "ValorST"});
            c.vBCFCPST = I.Dec(s, {"vBCFCPST", "ValorBaseFCPST"});
            c.pFCPST = I.Dec(s, {"pFCPST", "PercentualFCPST"});
            c.vFCPST = I.Dec(s, {"vFCPST", "ValorFCPST"});
            c.UFST = I.Str(s, {"UFST"});
            c.pBCOp = I.Dec(s, {"pBCOp"});
            c.vBCSTRet = I.Dec(s, {"vBCSTRet"});
            c.pST = I.Dec(s, {"pST"});
            c.vICMSSTRet = I.Dec(s, {"vICMSSTRet"});
            c.vBCFCPSTRet = I.Dec(s, {"vBCFCPSTRet", "ValorBaseFCPSTRes"});
            c.pFCPSTRet = I.Dec(s, {"pFCPSTRet", "PercentualFCPSTRet"});
            c.vFCPSTRet = I.Dec(s, {"vFCPSTRet", "ValorFCPSTRet"});
            c.motDesICMS = codigo<TfisMotivoDesoneracaoICMS>(CodeToTfisMotivoDesoneracaoICMS,
                                                             I.Str(s, {"motDesICMS"}, "0"));
            // Reads the amounts that have no alias by walking a table of key and member pointer;
            // the reason codes around the two loops need a conversion and so stand apart.
            for (const auto& [chave, campo] : icmsMeio())
                c.*campo = I.Dec(s, {chave});
            c.motDesICMSST = codigo<TfisMotivoDesoneracaoICMS>(CodeToTfisMotivoDesoneracaoICMS,
                                                               I.Str(s, {"motDesICMSST"}, "0"));
            for (const auto& [chave, campo] : icmsFim())
                c.*campo = I.Dec(s, {chave});
        }
        const std::string u = "ICMSUFDest" + ii;
        if (I.TemValor(u, {"vBCUFDest"})) {
            TICMSUFDest& d = imp.ICMSUFDest;
            d.vBCUFDest = I.Dec(u, {"vBCUFDest"});
            d.vBCFCPUFDest = I.Dec(u, {"vBCFCPUFDest"});
            d.pFCPUFDest = I.Dec(u, {"pFCPUFDest"});
            d.pICMSUFDest = I.Dec(u, {"pICMSUFDest"});
            d.pICMSInter = I.Dec(u, {"pICMSInter"});
            d.pICMSInterPart = I.Dec(u, {"pICMSInterPart"});
            d.vFCPUFDest = I.Dec(u, {"vFCPUFDest"});
            d.vICMSUFDest = I.Dec(u, {"vICMSUFDest"});
            d.vICMSUFRemet = I.Dec(u, {"vICMSUFRemet"});
        }
        const std::string ipi = "IPI" + ii;
        if (I.TemValor(ipi, {"CST"})) {
            TIPI& t = imp.IPI;
            bool ok = false;
            // The flag matters here: with a code the table does not hold, CST is set to what the
            // conversion returned, but the amounts are not read. PIS and COFINS below follow the
            // same pattern.
            t.CST = CodeToTfisCstIpi(ok, I.Str(ipi, {"CST"}));
            if (ok) {
                t.clEnq = I.Str(ipi, {"clEnq", "ClasseEnquadramento"});
                t.CNPJProd = I.Str(ipi, {"CNPJProd", "CNPJProdutor"});
                t.cSelo = I.Str(ipi, {"cSelo", "CodigoSeloIPI"});
                t.qSelo = I.Int(ipi, {"qSelo", "QuantidadeSelos"});
                t.cEnq = I.Str(ipi, {"cEnq", "CodigoEnquadramento"});
                t.vBC = I.Dec(ipi, {"vBC", "ValorBase"});
                t.qUnid = I.Dec(ipi, {"qUnid", "Quantidade"});
                t.vUnid = I.Dec(ipi, {"vUnid", "ValorUnidade"});
                t.pIPI = I.Dec(ipi, {"pIPI", "Aliquota"});
                t.vIPI = I.Dec(ipi, {"vIPI", "Valor"});
            }
        }
        const std::string sii = "II" + ii;
        // The import tax has no situation code, so its base amount is the marker, under either
        // name.
        if (I.TemValor(sii, {"vBC"}) || I.TemValor(sii, {"ValorBase"})) {
            imp.II.vBc = I.Dec(sii, {"vBC", "ValorBase"});
            imp.II.vDespAdu = I.Dec(sii, {"vDespAdu", "ValorDespAduaneiras"});
            imp.II.vII = I.Dec(sii, {"vII", "ValorII"});
            imp.II.vIOF = I.Dec(sii, {"vIOF", "ValorIOF"});
        }
        const std::string pis = "PIS" + ii;
        if (I.TemValor(pis, {"CST"})) {
            bool ok = false;
            imp.PIS.CST = CodeToTfisCstPis(ok, I.Str(pis, {"CST"}));
            if (ok) {
                imp.PIS.vBC = I.Dec(pis, {"vBC", "ValorBase"});
                imp.PIS.pPIS = I.Dec(pis, {"pPIS", "Aliquota"});
                imp.PIS.qBCProd = I.Dec(pis, {"qBCProd", "Quantidade"});
                imp.PIS.vAliqProd = I.Dec(pis, {"vAliqProd", "ValorAliquota"});
                imp.PIS.vPIS = I.Dec(pis, {"vPIS", "Valor"});
            }
        }
        const std::string pisst = "PISST" + ii;
        // Substitution groups have no situation code either, so presencaST judges them by the base
        // amount or the quantity.
        if (presencaST(pisst)) {
            TPISST& t = imp.PISST;
            t.vBc = I.Dec(pisst, {"vBC", "ValorBase"});
            t.pPis = I.Dec(pisst, {"pPis", "AliquotaPerc"});
            t.qBCProd = I.Dec(pisst, {"qBCProd", "Quantidade"});
            t.vAliqProd = I.Dec(pisst, {"vAliqProd", "AliquotaValor"});
            t.vPIS = I.Dec(pisst, {"vPIS", "ValorPISST"});
            t.indSomaPISST = codigo<TIndSomaPISST>(CodeToTIndSomaPISST, I.Str(pisst, {"indSomaPISST"}));
        }
        const std::string cof = "COFINS" + ii;
        if (I.TemValor(cof, {"CST"})) {
            bool ok = false;
            imp.COFINS.CST = CodeToTfisCstCofins(ok, I.Str(cof, {"CST"}));
            if (ok) {
                imp.COFINS.vBC = I.Dec(cof, {"vBC", "ValorBase"});
                imp.COFINS.pCOFINS = I.Dec(cof, {"pCOFINS", "Aliquota"});
                imp.COFINS.qBCProd = I.Dec(cof, {"qBCProd", "Quantidade"});
                imp.COFINS.vAliqProd = I.Dec(cof, {"vAliqProd", "ValorAliquota"});
                imp.COFINS.vCOFINS = I.Dec(cof, {"vCOFINS", "Valor"});
            }
        }
        const std::string cofst = "COFINSST" + ii;
        if (presencaST(cofst)) {
            TCOFINSST& t = imp.COFINSST;
            t.vBC = I.Dec(cofst, {"vBC", "ValorBase"});
            t.pCOFINS = I.Dec(cofst, {"pCOFINS", "AliquotaPerc"});
            t.qBCProd = I.Dec(cofst, {"qBCProd", "Quantidade"});
            t.vAliqProd = I.Dec(cofst, {"vAliqProd", "AliquotaValor"});
            t.vCOFINS = I.Dec(cofst, {"vCOFINS", "ValorCOFINSST"});
            t.indSomaCOFINSST =
                codigo<TIndSomaCOFINSST>(CodeToTIndSomaCOFINSST, I.Str(cofst, {"indSomaCOFINSST"}));
        }
        const std::string iss = "ISSQN" + ii;
        const std::string base = I.Str(iss, {"ValorBase", "vBC"}, kFim);
        // The service tax counts as in use when its base reads as more than zero: "ValorBase=0,00"
        // skips the group, and so does a text that is no number, as it falls back to 0.
        if (base != kFim && !base.empty() && TextToFloatOrDefault(base, 0) > 0) {
            TISSQN& t = imp.ISSQN;
            // Converts the text already tested, so the base stored is the one that opened the
            // group; here "ValorBase" comes before "vBC", the reverse of the order used for other
            // taxes.
            t.vBC = Money::FromReadDouble(TextToFloatOrDefault(base, 0), "vBC");
            t.vAliq = I.Dec(iss, {"vAliq", "Aliquota"});
            t.vISSQN = I.Dec(iss, {"vISSQN", "ValorISSQN"});
            // Without the key the city is 0; a value that is no whole number stops the reading.
            const std::string mun = I.Str(iss, {"cMunFG", "MunicipioFatoGerador"}, kFim);
            t.cMunFG = mun == kFim ? 0 : inteiroObrigatorio(mun);
            t.cListServ = I.Str(iss, {"cListServ", "CodigoServico"});
            t.cSitTrib = codigo<TfisISSQNcSitTrib>(CodeToTfisISSQNcSitTrib, I.Str(iss, {"cSitTrib"}));
            t.vDeducao = I.Dec(iss, {"vDeducao", "ValorDeducao"});
            t.vOutro = I.Dec(iss, {"vOutro", "ValorOutro"});
            t.vDescIncond = I.Dec(iss, {"vDescIncond", "ValorDescontoIncondicional"});
            t.vDescCond = I.Dec(iss, {"vDescCond", "vDescontoCondicional"});
            t.vISSRet = I.Dec(iss, {"vISSRet", "ValorISSRetido"});
            t.indISS = codigo<TfisindISS>(CodeToTfisindISS, I.Str(iss, {"indISS"}));
            t.cServico = I.Str(iss, {"cServico"});
            t.cMun = I.Int(iss, {"cMun"});
            t.cPais = I.Int(iss, {"cPais"}, 1058);
            t.nProcesso = I.Str(iss, {"nProcesso"});
            t.indIncentivo = codigo<TfisindIncentivo>(CodeToTfisindIncentivo, I.Str(iss, {"indIncentivo"}));
        }
        // Read without a marker, so an item lacking these sections ends with empty observation
        // texts.
        det.obsCont.xCampo = I.Str("obsContItem" + ii, {"xCampo"});
        det.obsCont.xTexto = I.Str("obsContItem" + ii, {"xTexto"});
        det.obsFisco.xCampo = I.Str("obsFiscoItem" + ii, {"xCampo"});
        det.obsFisco.xTexto = I.Str("obsFiscoItem" + ii, {"xTexto"});
    }

    // PIS-ST and COFINS-ST: the pair "ValorBase"/"Quantidade", or "vBC"/"qBCProd" when neither of
    // the first is present; read when a key of the pair is present, unless both are and are empty.
    bool presencaST(const std::string& s) const
    {
        // The pairs are not mixed: once "ValorBase" or "Quantidade" is present, "vBC" and
        // "qBCProd" play no part in the decision. A lone "ValorBase=" with nothing after it counts
        // as present, while "ValorBase=" together with "Quantidade=" does not.
        const std::string* a = I.Valor(s, "ValorBase");
        const std::string* b = I.Valor(s, "Quantidade");
        if (!a && !b) {
            a = I.Valor(s, "vBC");
            b = I.Valor(s, "qBCProd");
        }
        if (!a && !b)
            return false;
        return !(a && b && a->empty() && b->empty());
    }

  public:
    using CampoICMS = Money TICMS::*;
    // Key and field pairs of the ICMS amounts read by their tag name alone; a further amount of
    // that sort needs just a row here. The table is built on the first call, which the language
    // makes thread-safe, and callers share it by reference.
    static const std::vector<std::pair<std::string_view, CampoICMS>>& icmsMeio()
    {
        static const std::vector<std::pair<std::string_view, CampoICMS>> t = {
            {"pCredSN", &TICMS::pCredSN},
            {"vCredICMSSN", &TICMS::vCredICMSSN},
            {"vBCSTDest", &TICMS::vBCSTDest},
            {"vICMSSTDest", &TICMS::vICMSSTDest},
            {"vICMSDeson", &TICMS::vICMSDeson},
            {"vICMSOp", &TICMS::vICMSOp},
            {"pDif", &TICMS::pDif},
            {"vICMSDif", &TICMS::vICMSDif},
            {"pRedBCEfet", &TICMS::pRedBCEfet},
            {"vBCEfet", &TICMS::vBCEfet},
            {"pICMSEfet", &TICMS::pICMSEfet},
            {"vICMSEfet", &TICMS::vICMSEfet},
            {"vICMSSubstituto", &TICMS::vICMSSubstituto},
            {"vICMSSTDeson", &TICMS::vICMSSTDeson},
        };
        return t;
    }
    // Second half of the table, read after the reason code for the substitution relief. As each
    // row fills a field of its own, the split has no effect on the result.
    static const std::vector<std::pair<std::string_view, CampoICMS>>& icmsFim()
    {
        static const std::vector<std::pair<std::string_view, CampoICMS>> t = {
            {"pFCPDif", &TICMS::pFCPDif},
            {"vFCPDif", &TICMS::vFCPDif},
            {"vFCPEfet", &TICMS::vFCPEfet},
            {"adRemICMS", &TICMS::adRemICMS},
            {"vICMSMono", &TICMS::vICMSMono},
            {"adRemICMSReten", &TICMS::adRemICMSReten},
            {"vICMSMonoReten", &TICMS::vICMSMonoReten},
            {"adRemICMSDif", &TICMS::adRemICMSDif},
            {"vICMSMonoDif", &TICMS::vICMSMonoDif},
            {"adRemICMSRet", &TICMS::adRemICMSRet},
            {"vICMSMonoRet", &TICMS::vICMSMonoRet},
        };
        return t;
    }

  private:
    // Takes the totals as the text states them; nothing is summed from the items, so a missing key
    // gives 0 and not a computed amount. The service and withholding totals come from sections of
    // their own.
    void LerTotais()
    {
        TICMSTot& t = N.Total.ICMSTot;
        const std::string s = "Total";
        t.vBC = I.Dec(s, {"vBC", "BaseICMS"});
        t.vICMS = I.Dec(s, {"vICMS", "ValorICMS"});
        t.vICMSDeson = I.Dec(s, {"vICMSDeson"});
        t.vFCP = I.Dec(s, {"vFCP", "ValorFCP"});
        t.vBCST = I.Dec(s, {"vBCST", "BaseICMSSubstituicao"});
        t.vST = I.Dec(s, {"vST", "ValorICMSSubstituicao"});
        t.vFCPST = I.Dec(s, {"vFCPST", "ValorFCPST"});
        t.vFCPSTRet = I.Dec(s, {"vFCPSTRet", "ValorFCPSTRet"});
        t.vICMSMono = I.Dec(s, {"vICMSMono"});
        t.vICMSMonoReten = I.Dec(s, {"vICMSMonoReten"});
        t.vICMSMonoRet = I.Dec(s, {"vICMSMonoRet"});
        t.vProd = I.Dec(s, {"vProd", "ValorProduto"});
        t.vFrete = I.Dec(s, {"vFrete", "ValorFrete"});
        t.vSeg = I.Dec(s, {"vSeg", "ValorSeguro"});
        t.vDesc = I.Dec(s, {"vDesc", "ValorDesconto"});
        t.vII = I.Dec(s, {"vII", "ValorII"});
        t.vIPI = I.Dec(s, {"vIPI", "ValorIPI"});
        t.vIPIDevol = I.Dec(s, {"vIPIDevol", "ValorIPIDevol"});
        t.vPIS = I.Dec(s, {"vPIS", "ValorPIS"});
        t.vCOFINS = I.Dec(s, {"vCOFINS", "ValorCOFINS"});
        t.vOutro = I.Dec(s, {"vOutro", "ValorOutrasDespesas"});
        t.vNF = I.Dec(s, {"vNF", "ValorNota"});
        t.vTotTrib = I.Dec(s, {"vTotTrib"});
        t.vFCPUFDest = I.Dec(s, {"vFCPUFDest"});
        t.vICMSUFDest = I.Dec(s, {"vICMSUFDest"});
        t.vICMSUFRemet = I.Dec(s, {"vICMSUFRemet"});

        TISSQNtot& q = N.Total.ISSQNtot;
        const std::string sq = "ISSQNtot";
        q.vServ = I.Dec(sq, {"vServ", "ValorServicos"});
        q.vBC = I.Dec(sq, {"vBC", "ValorBaseISS"});
        q.vISS = I.Dec(sq, {"vISS", "ValorISSQN"});
        q.vPIS = I.Dec(sq, {"vPIS", "ValorPISISS"});
        q.vCOFINS = I.Dec(sq, {"vCOFINS", "ValorCONFINSISS"});
        q.dCompet = I.Dat(sq, {"dCompet"});
        q.vDeducao = I.Dec(sq, {"vDeducao"});
        q.vOutro = I.Dec(sq, {"vOutro"});
        q.vDescIncond = I.Dec(sq, {"vDescIncond"});
        q.vDescCond = I.Dec(sq, {"vDescCond"});
        q.vISSRet = I.Dec(sq, {"vISSRet"});
        q.cRegTrib = codigo<TfisRegTribISSQN>(CodeToTfisRegTribISSQN, I.Str(sq, {"cRegTrib"}, "1"));

        TretTrib& r = N.Total.retTrib;
        const std::string sr = "retTrib";
        r.vRetPIS = I.Dec(sr, {"vRetPIS"});
        r.vRetCOFINS = I.Dec(sr, {"vRetCOFINS"});
        r.vRetCSLL = I.Dec(sr, {"vRetCSLL"});
        r.vBCIRRF = I.Dec(sr, {"vBCIRRF"});
        r.vIRRF = I.Dec(sr, {"vIRRF"});
        r.vBCRetPrev = I.Dec(sr, {"vBCRetPrev"});
        r.vRetPrev = I.Dec(sr, {"vRetPrev"});
    }

    // Carrier, withheld ICMS and vehicle share one section, while trailers, volumes and seals have
    // numbered ones. The shared section is read without a presence test, so absent keys reset
    // these fields.
    void LerTransporte()
    {
        TTransp& t = N.Transp;
        const std::string s = I.Alt("Transportador", "transp");
        t.modFrete = codigo<TfisModalidadeFrete>(CodeToTfisModalidadeFrete,
                                                 I.Str(s, {"modFrete", "FretePorConta"}, "0"));
        t.Transporta.CNPJCPF = I.Str(s, {"CNPJCPF"});
        t.Transporta.xNome = I.Str(s, {"xNome", "NomeRazao"});
        t.Transporta.IE = I.Str(s, {"IE"});
        t.Transporta.xEnder = I.Str(s, {"xEnder", "Endereco"});
        t.Transporta.xMun = I.Str(s, {"xMun", "Cidade"});
        t.Transporta.UF = I.Str(s, {"UF"});
        t.retTransp.vServ = I.Dec(s, {"vServ", "ValorServico"});
        // The general aliases "ValorBase", "Aliquota" and "Valor" mean the withheld ICMS in this
        // section, not the freight, whose alias is "ValorServico".
        t.retTransp.vBCRet = I.Dec(s, {"vBCRet", "ValorBase"});
        t.retTransp.pICMSRet = I.Dec(s, {"pICMSRet", "Aliquota"});
        t.retTransp.vICMSRet = I.Dec(s, {"vICMSRet", "Valor"});
        t.retTransp.CFOP = I.Str(s, {"CFOP"});
        t.retTransp.cMunFG = I.Int(s, {"cMunFG", "CidadeCod"});
        t.veicTransp.placa = I.Str(s, {"Placa"});
        // The vehicle's state needs a key of its own because "UF" in this section is already the
        // carrier's.
        t.veicTransp.UF = I.Str(s, {"UFPlaca"});
        t.veicTransp.RNTC = I.Str(s, {"RNTC"});
        t.vagao = I.Str(s, {"vagao"});
        t.balsa = I.Str(s, {"balsa"});

        for (int j = 1;; ++j) {
            const std::string r = "Reboque" + pos3(j);
            // The plate is the marker, so a trailer given with just its state or registration ends
            // the list.
            if (!I.TemValor(r, {"placa"}))
                break;
            TreboqueCollectionItem& b = *t.Reboque.New();
            b.placa = I.Str(r, {"placa"});
            b.UF = I.Str(r, {"UF"});
            b.RNTC = I.Str(r, {"RNTC"});
        }
        for (int j = 1;; ++j) {
            const std::string v = I.Alt("Volume" + pos3(j), "vol" + pos3(j));
            const std::string qVol = I.Str(v, {"qVol", "Quantidade"});
            const std::string esp = I.Str(v, {"esp", "Especie"});
            const std::string marca = I.Str(v, {"Marca"});
            const std::string nVol = I.Str(v, {"nVol", "Numeracao"});
            const std::string pesoL = I.Str(v, {"pesoL", "PesoLiquido"});
            const std::string pesoB = I.Str(v, {"pesoB", "PesoBruto"});
            // No single field is required of a volume: the list ends at the first number where all
            // six are missing or empty, so a volume with just a gross weight is kept.
            if (qVol.empty() && esp.empty() && marca.empty() && nVol.empty() && pesoL.empty() &&
                pesoB.empty())
                break;
            TVolCollectionItem& vol = *t.Vol.New();
            std::int64_t n = 0;
            // A quantity that is not a whole number, such as "2,5", becomes 0 and the volume is
            // kept. The text is parsed directly here, so an unreadable "qVol" does not fall
            // through to "Quantidade" as it would with Int.
            vol.qVol = lerInteiro(I.Str(v, {"qVol", "Quantidade"}, "0"), n) ? static_cast<int>(n) : 0;
            vol.esp = esp;
            vol.marca = marca;
            vol.nVol = nVol;
            vol.pesoL = I.Dec(v, {"pesoL", "PesoLiquido"});
            vol.pesoB = I.Dec(v, {"pesoB", "PesoBruto"});
            for (int k = 1;; ++k) {
                // Seals are numbered within their volume: the second seal of volume 1 is
                // "lacres001002" or "Lacre001002". Each seal picks its section name afresh, so the
                // two spellings may alternate.
                const std::string l = I.Alt("lacres" + pos3(j) + pos3(k), "Lacre" + pos3(j) + pos3(k));
                if (!I.TemValor(l, {"nLacre"}))
                    break;
                vol.Lacres.New()->nLacre = I.Str(l, {"nLacre"});
            }
        }
    }

    // Reads the bill, its instalments, the payments and the sale's intermediary. Bill and
    // intermediary are plain sections reset by absent keys; instalments and payments are numbered
    // lists appended to the document.
    void LerCobrancaPagamento()
    {
        const std::string f = I.Alt("Fatura", "fat");
        N.Cobr.Fat.nFat = I.Str(f, {"nFat", "Numero"});
        N.Cobr.Fat.vOrig = I.Dec(f, {"vOrig", "ValorOriginal"});
        N.Cobr.Fat.vDesc = I.Dec(f, {"vDesc", "ValorDesconto"});
        N.Cobr.Fat.vLiq = I.Dec(f, {"vLiq", "ValorLiquido"});
        for (int j = 1;; ++j) {
            const std::string d = I.Alt("Duplicata" + pos3(j), "dup" + pos3(j));
            // The instalment number is the marker, so one given with just a due date and an amount
            // ends the list.
            if (!I.TemValor(d, {"nDup", "Numero"}))
                break;
            TDupCollectionItem& dup = *N.Cobr.Dup.New();
            dup.nDup = I.Str(d, {"nDup", "Numero"});
            dup.dVenc = I.Dat(d, {"dVenc", "DataVencimento"});
            dup.vDup = I.Dec(d, {"vDup", "Valor"});
        }
        for (int j = 1;; ++j) {
            const std::string p = "pag" + pos3(j);
            if (!I.TemValor(p, {"tpag"}))
                break;
            TpagCollectionItem& pag = *N.pag.New();
            // The payment code was tested for text, not for being known: an unknown one still adds
            // a payment, with the table's fallback as its form.
            pag.tPag = codigo<TfisFormaPagamento>(CodeToTfisFormaPagamento, I.Str(p, {"tpag"}));
            pag.xPag = I.Str(p, {"xPag"});
            pag.vPag = I.Dec(p, {"vPag"});
            pag.indPag = codigo<TfisIndicadorPagamento>(CodeToTfisIndicadorPagamento, I.Str(p, {"indPag"}));
            pag.tpIntegra = codigo<TtpIntegra>(CodeToTtpIntegra, I.Str(p, {"tpIntegra"}));
            pag.CNPJ = I.Str(p, {"CNPJ"});
            pag.tBand = codigo<TfisBandeiraCartao>(CodeToTfisBandeiraCartao, I.Str(p, {"tBand"}, "99"));
            pag.cAut = I.Str(p, {"cAut"});
            // Change belongs to the list as a whole, though the text gives it inside a payment.
            // Zero or absent change is passed over so it cannot erase an earlier amount; with 5,00
            // on the first payment and 2,00 on the second, 2.00 remains.
            const Money troco = I.Dec(p, {"vTroco"});
            if (troco > Money())
                N.pag.vTroco = troco;
        }
        N.infIntermed.CNPJ = I.Str("infIntermed", {"CNPJ"});
        N.infIntermed.idCadIntTran = I.Str("infIntermed", {"idCadIntTran"});
    }

    // Reads what closes the document: additional information, export, purchase, sugar cane and the
    // technical contact. Some groups are guarded by a marker and keep their values without it;
    // others are overwritten with defaults.
    void LerInformacoes()
    {
        TInfAdic& a = N.InfAdic;
        const std::string s = I.Alt("DadosAdicionais", "infAdic");
        a.infAdFisco = I.Str(s, {"infAdFisco", "Fisco"});
        a.infCpl = I.Str(s, {"infCpl", "Complemento"});
        for (int j = 1;; ++j) {
            // The numbered alias "InfAdic001" is a different section from the plain "infAdic"
            // chosen above, as the digits are part of the name.
            const std::string o = I.Alt("obsCont" + pos3(j), "InfAdic" + pos3(j));
            if (!I.TemValor(o, {"xCampo", "Campo"}))
                break;
            TobsContCollectionItem& obs = *a.obsCont.New();
            obs.xCampo = I.Str(o, {"xCampo", "Campo"});
            obs.xTexto = I.Str(o, {"xTexto", "Texto"});
        }
        for (int j = 1;; ++j) {
            const std::string o = "obsFisco" + pos3(j);
            if (!I.TemValor(o, {"xCampo", "Campo"}))
                break;
            TobsFiscoCollectionItem& obs = *a.obsFisco.New();
            obs.xCampo = I.Str(o, {"xCampo", "Campo"});
            obs.xTexto = I.Str(o, {"xTexto", "Texto"});
        }
        for (int j = 1;; ++j) {
            const std::string p = "procRef" + pos3(j);
            // The process number is the marker; the kind of act has no default, so without its key
            // the conversion receives the empty text.
            if (!I.TemValor(p, {"nProc"}))
                break;
            TprocRefCollectionItem& r = *a.procRef.New();
            r.nProc = I.Str(p, {"nProc"});
            r.indProc =
                codigo<TfisIndicadorProcesso>(CodeToTfisIndicadorProcesso, I.Str(p, {"indProc"}, "0"));
            r.tpAto = codigo<TtpAto>(CodeToTtpAto, I.Str(p, {"tpAto"}));
        }

        if (I.TemValor("exporta", {"UFembarq", "UFSaidaPais"})) {
            TExporta& e = N.exporta;
            e.UFembarq = I.Str("exporta", {"UFembarq"});
            e.xLocEmbarq = I.Str("exporta", {"xLocEmbarq"});
            e.UFSaidaPais = I.Str("exporta", {"UFSaidaPais"});
            e.xLocExporta = I.Str("exporta", {"xLocExporta"});
            e.xLocDespacho = I.Str("exporta", {"xLocDespacho"});
        }
        const std::string xNEmp = I.Str("compra", {"xNEmp"});
        const std::string xPed = I.Str("compra", {"xPed"});
        const std::string xCont = I.Str("compra", {"xCont"});
        // One filled key is enough to replace all three fields, so values from two sources are not
        // mixed. With none filled, the document's purchase data stays.
        if (!xNEmp.empty() || !xPed.empty() || !xCont.empty()) {
            N.compra.xNEmp = xNEmp;
            N.compra.xPed = xPed;
            N.compra.xCont = xCont;
        }

        // The harvest fields are read without a presence test, so a text lacking the section sets
        // the totals to 0. The monthly totals go through Num because the model holds them as
        // double, the amounts through Dec.
        TCana& c = N.cana;
        c.safra = I.Str("cana", {"safra"});
        c.ref = I.Str("cana", {"ref"});
        c.qTotMes = I.Num("cana", {"qTotMes"});
        c.qTotAnt = I.Num("cana", {"qTotAnt"});
        c.qTotGer = I.Num("cana", {"qTotGer"});
        c.vFor = I.Dec("cana", {"vFor"});
        c.vTotDed = I.Dec("cana", {"vTotDed"});
        c.vLiqFor = I.Dec("cana", {"vLiqFor"});
        for (int j = 1;; ++j) {
            const std::string d = "forDia" + pos3(j);
            // An absent or empty day ends the list quietly, while a filled one that is not a whole
            // number raises below.
            const std::string dia = I.Str(d, {"dia"}, kFim);
            if (dia == kFim || dia.empty())
                break;
            TForDiaCollectionItem& f = *c.fordia.New();
            f.dia = inteiroObrigatorio(dia);
            f.qtde = I.Dec(d, {"qtde"});
        }
        for (int j = 1;; ++j) {
            const std::string d = "deduc" + pos3(j);
            // The description is the marker, so a deduction given with just an amount ends the
            // list.
            if (!I.TemValor(d, {"xDed"}))
                break;
            TDeducCollectionItem& x = *c.deduc.New();
            x.xDed = I.Str(d, {"xDed"});
            x.vDed = I.Dec(d, {"vDed"});
        }

        // Here the header alone decides, so an empty section clears these four fields. The
        // remaining two fields of the group are not read from INI text and keep their values.
        if (I.SecaoExiste("infRespTec")) {
            N.infRespTec.CNPJ = I.Str("infRespTec", {"CNPJ"});
            N.infRespTec.xContato = I.Str("infRespTec", {"xContato"});
            N.infRespTec.email = I.Str("infRespTec", {"email"});
            N.infRespTec.fone = I.Str("infRespTec", {"fone"});
        }
    }
};

} // namespace

void LerNFeIni(TNFe& NFe, const std::string& AIniString, const TNFeHostConfiguracoes& conf)
{
    TIniLida ini;
    // The whole text is parsed before the first field is written, so a failure to load leaves the
    // document unchanged. A failure in the next step, such as a bad date, can leave it partly
    // filled, and a caller should then discard it.
    ini.Carregar(AIniString);
    TLeitorIni(NFe, ini, conf).Ler();
}

} // namespace nfe
