#include "fisLeitor.h"

#include <atomic>
#include <charconv>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <iterator>
#include <sstream>

#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisXmlTexto.h"

namespace
{

char upperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string upperAscii(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = upperChar(c);
    return u;
}

bool isValidUTF8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        if (extra < 0 || (extra == 1 && b < 0xC2) ||
            i + static_cast<size_t>(extra) >= s.size() + (extra == 0))
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Case-insensitive (ASCII) search of an upper-case needle.
size_t findUpper(std::string_view text, std::string_view upperNeedle, size_t from)
{
    if (upperNeedle.empty() || upperNeedle.size() > text.size())
        return std::string_view::npos;
    for (size_t i = from; i + upperNeedle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < upperNeedle.size() && upperChar(text[i + k]) == upperNeedle[k])
            ++k;
        if (k == upperNeedle.size())
            return i;
    }
    return std::string_view::npos;
}

// The first closing tag of an upper-case name in any letter case at or after from: "</" + name,
// optional white space, ">". Its '<'; npos when none.
size_t fechamentoSemCaixa(std::string_view text, std::string_view upperName, size_t from)
{
    const std::string marca = "</" + std::string(upperName);
    TTrechosOpacos opacos(text, from);
    for (size_t p = findUpper(text, marca, from); p != std::string_view::npos;
         p = findUpper(text, marca, p + 1)) {
        if (opacos.Dentro(p)) {
            p = opacos.Fim() - 1;
            continue;
        }
        size_t q = p + marca.size();
        while (q < text.size() && IsXmlBlank(text[q]))
            ++q;
        if (q < text.size() && text[q] == '>')
            return p;
    }
    return std::string_view::npos;
}

int strictNumber(std::string_view text, size_t first, size_t count)
{
    // 1-based characters [first, first + count); raises when they are not digits.
    if (first < 1 || first - 1 + count > text.size())
        throw EConvertError("'" + std::string(text) + "' não é uma data ou hora válida");
    int value = 0;
    for (size_t i = first - 1; i < first - 1 + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw EConvertError("'" + std::string(text) + "' não é uma data ou hora válida");
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int lenientNumber(std::string_view text, size_t first, size_t count)
{
    try {
        return strictNumber(text, first, count);
    } catch (const EConvertError&) {
        return 0;
    }
}

TDateTime makeDate(std::string_view text, int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    TDateTime value = 0;
    if (!TryEncodeDateTime({y, m, d, h, n, s, 0}, value))
        throw EConvertError("'" + std::string(text) + "' não é uma data ou hora válida");
    return value;
}

TDateTime makeTime(std::string_view text, int h, int n, int s)
{
    if (h > 23 || n > 59 || s > 59)
        throw EConvertError("'" + std::string(text) + "' não é uma hora válida");
    return (h * 3600 + n * 60 + s) / 86400.0;
}

int impliedDecimals(TfisTipoCampo kind)
{
    switch (kind) {
    case TfisTipoCampo::tcDe2:
        return 2;
    case TfisTipoCampo::tcDe3:
        return 3;
    case TfisTipoCampo::tcDe4:
        return 4;
    case TfisTipoCampo::tcDe5:
        return 5;
    case TfisTipoCampo::tcDe6:
        return 6;
    case TfisTipoCampo::tcDe7:
        return 7;
    case TfisTipoCampo::tcDe8:
        return 8;
    case TfisTipoCampo::tcDe10:
        return 10;
    default:
        return -1;
    }
}

// The pieces joined into one text (one allocation).
std::string cat(std::initializer_list<std::string_view> parts)
{
    size_t n = 0;
    for (std::string_view p : parts)
        n += p.size();
    std::string s;
    s.reserve(n);
    for (std::string_view p : parts)
        s.append(p.data(), p.size());
    return s;
}

// Index of the next c at or after i (n when none). Hits in XML are often a
// few bytes apart, where a call to memchr costs more than looking.
inline size_t nextChar(const char* base, size_t i, size_t n, char c, size_t look = 16)
{
    const size_t near = std::min(n, i + look);
    for (; i < near; ++i)
        if (base[i] == c)
            return i;
    if (i >= n)
        return n;
    const void* hit = std::memchr(base + i, c, n - i);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - base) : n;
}

// The end of a start tag whose name ends at p: the position just after its '>', quoted values
// passed over; npos when a '<' comes first or the text ends (the tag is not complete). vazio: the
// tag closes its element itself ("<a/>", "<a k='1'/>").
size_t fimDaAbertura(std::string_view t, size_t p, bool& vazio)
{
    char aspas = 0;
    for (size_t i = p; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '<')
            return std::string_view::npos;
        if (aspas) {
            if (c == aspas)
                aspas = 0;
        } else if (c == '"' || c == '\'') {
            aspas = c;
        } else if (c == '>') {
            vazio = i > p && t[i - 1] == '/';
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Whether the name written at p is nome, ended as a start tag's name ends: by '>', white space,
// '/' or a ':' (a prefixed name).
bool nomeDeAbertura(std::string_view t, size_t p, std::string_view nome)
{
    if (nome.empty() || p + nome.size() >= t.size() || t.compare(p, nome.size(), nome) != 0)
        return false;
    const char fim = t[p + nome.size()];
    return fim == '>' || fim == '/' || fim == ':' || IsXmlBlank(fim);
}

// The name of a start text: up to its first white space.
std::string_view nomeDoInicio(std::string_view inicio)
{
    size_t n = 0;
    while (n < inicio.size() && !IsXmlBlank(inicio[n]))
        ++n;
    return inicio.substr(0, n);
}

// How the start text of a group is recognised in a start tag. A start text holding attributes
// ("det nItem=\"2\"") is a start tag of that name carrying them with those values, written as XML
// allows: in either quote, among other attributes in any order, white space around "=" and before
// ">". A start text whose attributes cannot be read is looked for as written.
class TAbertura
{
  public:
    explicit TAbertura(std::string_view inicio) : FNome(nomeDoInicio(inicio))
    {
        if (FNome.size() == inicio.size())
            return;
        FTag = cat({"<", inicio, ">"});
        if (ForEachStartTagAttribute(FTag, [&](std::string_view a, std::string_view v) {
                FAtributos.emplace_back(a, v);
                return true;
            })) {
            FComAtributos = true;
        } else {
            FAtributos.clear();
            FNome = inicio;
        }
    }
    TAbertura(const TAbertura&) = delete;
    TAbertura& operator=(const TAbertura&) = delete;

    std::string_view Nome() const { return FNome; }
    // Whether the tag whose '<' is at i opens with this start text (its name already matched).
    bool Abre(std::string_view t, size_t i) const
    {
        if (!FComAtributos)
            return true;
        if (!IsXmlBlank(t[i + 1 + FNome.size()]))
            return false;
        const std::string_view tag = t.substr(i);
        for (const auto& [a, v] : FAtributos) {
            const std::optional<std::string_view> valor = StartTagAttribute(tag, a);
            if (!valor || *valor != v)
                return false;
        }
        return true;
    }

  private:
    std::string_view FNome;
    // The start text as a tag, which the attribute names and values point into.
    std::string FTag;
    std::vector<std::pair<std::string_view, std::string_view>> FAtributos;
    bool FComAtributos = false;
};

// The first element of the text that opens as `abertura` says and ends with its own closing tag
// "</fim>" (white space allowed before its '>', or "</fim:...>"), the tags of that name inside it
// counted so that an element of the same name inside ends inside; or that is written as an empty
// element. Of several, the one that opens first. [ini, depois) of the text; false when there is
// none: an element whose closing tag is missing is not one.
bool acharElemento(std::string_view t, const TAbertura& abertura, std::string_view fim, size_t& ini,
                   size_t& depois)
{
    constexpr size_t npos = std::string_view::npos;
    // The openings not closed yet, each with the depth below which it ends. The depths grow from
    // the bottom up: an opening at a depth above a later one's would have ended before it.
    struct Pendente {
        size_t ini;
        long long limiar;
    };
    thread_local std::vector<Pendente> pendentes;
    pendentes.clear();
    const std::string_view inicio = abertura.Nome();
    const char* base = t.data();
    const size_t n = t.size();
    long long profundidade = 0;
    size_t melhor = npos, melhorDepois = npos;
    // The tags that matter, in order: when both names start with the same letter, found by that
    // letter, which the text holds far less often than "<"; otherwise by their "<".
    const bool porLetra = !inicio.empty() && inicio[0] == fim[0];
    // Tags written inside a comment, an instruction or a CDATA section are text.
    TTrechosOpacos opacos(t);
    const auto proxima = [&](size_t de) -> size_t {
        if (!porLetra)
            return nextChar(base, de, n, '<');
        for (size_t k = nextChar(base, de + 1, n, fim[0], 0); k < n; k = nextChar(base, k + 1, n, fim[0], 0)) {
            if (base[k - 1] == '<')
                return k - 1;
            if (k >= de + 2 && base[k - 1] == '/' && base[k - 2] == '<')
                return k - 2;
        }
        return n;
    };
    for (size_t i = proxima(0); i < n; i = proxima(i + 1)) {
        if (i + 1 < n && base[i + 1] == '/') {
            const size_t q = i + 2 + fim.size();
            if (q >= n || t.compare(i + 2, fim.size(), fim) != 0)
                continue;
            if (opacos.Dentro(i)) {
                i = opacos.Fim() - 1;
                continue;
            }
            size_t f;
            if (base[q] == '>' || IsXmlBlank(base[q])) {
                f = FimDoFechamento(t, i, fim);
                if (f == npos)
                    continue;
            } else if (base[q] == ':') {
                bool vazio = false;
                f = fimDaAbertura(t, q, vazio);
                if (f == npos)
                    continue;
            } else {
                continue;
            }
            --profundidade;
            while (!pendentes.empty() && profundidade < pendentes.back().limiar) {
                if (pendentes.back().ini < melhor) {
                    melhor = pendentes.back().ini;
                    melhorDepois = f;
                }
                pendentes.pop_back();
            }
            // Every opening before the best one has ended, or none was left.
            if (melhor != npos && pendentes.empty())
                break;
            continue;
        }
        const bool deFim = nomeDeAbertura(t, i + 1, fim);
        const bool deInicio = nomeDeAbertura(t, i + 1, inicio) && abertura.Abre(t, i);
        if (!deFim && !deInicio)
            continue;
        if (opacos.Dentro(i)) {
            i = opacos.Fim() - 1;
            continue;
        }
        bool vazio = false;
        const size_t f = fimDaAbertura(t, i + 1 + (deFim ? fim.size() : inicio.size()), vazio);
        if (f == npos)
            continue;
        if (deInicio && vazio && melhor == npos) {
            melhor = i;
            melhorDepois = f;
            if (pendentes.empty())
                break;
        }
        if (deFim && !vazio)
            ++profundidade;
        // One that opens after the best found so far cannot be better.
        if (deInicio && !vazio && melhor == npos)
            pendentes.push_back({i, profundidade});
    }
    if (melhor == npos)
        return false;
    ini = melhor;
    depois = melhorDepois;
    return true;
}

// An optional "-", digits, and at most one "." followed by digits.
bool isPlainDecimal(std::string_view t)
{
    size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    size_t digits = 0, point = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && point == 0 && digits > 0 && i + 1 < t.size())
            ++point;
        else
            return false;
    }
    return digits > 0 && digits <= 17;
}

// ASCII letters compared without case.
inline bool sameWithoutCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i] && upperChar(a[i]) != upperChar(b[i]))
            return false;
    return true;
}

} // namespace

namespace
{
// Positions in a text are kept in 32 bits.
void checarTamanho(const std::string& texto)
{
    if (texto.size() >= 0xFFFFFFF0u)
        throw EZURoException(LiteralAsNative("Texto grande demais para o leitor"));
}
} // namespace

size_t FimDoFechamento(std::string_view texto, size_t p, std::string_view nome)
{
    if (nome.empty() || p >= texto.size() || texto.size() - p < nome.size() + 3 || texto[p] != '<' ||
        texto[p + 1] != '/' || texto.compare(p + 2, nome.size(), nome) != 0)
        return std::string_view::npos;
    size_t q = p + 2 + nome.size();
    while (q < texto.size() && IsXmlBlank(texto[q]))
        ++q;
    return q < texto.size() && texto[q] == '>' ? q + 1 : std::string_view::npos;
}

size_t FimDoTrechoOpaco(std::string_view texto, size_t i)
{
    constexpr size_t npos = std::string_view::npos;
    if (i + 1 >= texto.size() || texto[i] != '<' || (texto[i + 1] != '!' && texto[i + 1] != '?'))
        return npos;
    const auto depoisDe = [&](std::string_view fim, size_t de) {
        const size_t at = de > texto.size() ? npos : texto.find(fim, de);
        return at == npos ? texto.size() : at + fim.size();
    };
    const std::string_view resto = texto.substr(i);
    if (resto.starts_with("<?"))
        return depoisDe("?>", i + 2);
    if (resto.starts_with("<!--"))
        return depoisDe("-->", i + 4);
    if (resto.starts_with("<![CDATA["))
        return depoisDe("]]>", i + 9);
    // A declaration ("<!DOCTYPE ...>"); an internal subset ends at "]>".
    const size_t colchete = texto.find('[', i);
    const size_t fecha = texto.find('>', i);
    return depoisDe(colchete < fecha ? "]>" : ">", i + 2);
}

bool TTrechosOpacos::Proximo(size_t ate)
{
    // A part begins with "<!" or "<?": the rare '!' and '?' are looked for, not every '<'.
    const size_t n = FTexto.size();
    const char* base = FTexto.data();
    const size_t limite = std::min(n, ate + 2); // the character after the '<', exclusive
    for (size_t de = FFim + 1; de < limite;) {
        const auto* exclamacao = static_cast<const char*>(std::memchr(base + de, '!', limite - de));
        const auto* interrogacao = static_cast<const char*>(std::memchr(base + de, '?', limite - de));
        const char* achado = !exclamacao     ? interrogacao
                             : !interrogacao ? exclamacao
                                             : std::min(exclamacao, interrogacao);
        if (!achado)
            break;
        const auto k = static_cast<size_t>(achado - base);
        if (base[k - 1] == '<') {
            FIni = k - 1;
            FFim = FimDoTrechoOpaco(FTexto, k - 1);
            return true;
        }
        de = k + 1;
    }
    FIni = FFim = std::max(FFim, ate + 1);
    return false;
}

size_t BuscarAbertura(std::string_view texto, std::string_view nome, size_t de)
{
    constexpr size_t npos = std::string_view::npos;
    if (nome.empty() || de >= texto.size())
        return npos;
    const std::string marca = "<" + std::string(nome);
    TTrechosOpacos opacos(texto, de);
    for (size_t p = texto.find(marca, de); p != npos; p = texto.find(marca, p + 1)) {
        const size_t q = p + marca.size();
        if (q >= texto.size())
            return npos;
        const char c = texto[q];
        if (c != '>' && !IsXmlBlank(c) && !(c == '/' && q + 1 < texto.size() && texto[q + 1] == '>'))
            continue;
        if (opacos.Dentro(p)) {
            p = opacos.Fim() - 1;
            continue;
        }
        return p;
    }
    return npos;
}

size_t BuscarNaMarcacao(std::string_view texto, std::string_view marca, size_t de)
{
    constexpr size_t npos = std::string_view::npos;
    if (marca.empty() || de > texto.size())
        return npos;
    TTrechosOpacos opacos(texto, de);
    for (size_t p = texto.find(marca, de); p != npos; p = texto.find(marca, p + 1)) {
        if (!opacos.Dentro(p))
            return p;
        p = std::max(p, opacos.Fim() - 1);
    }
    return npos;
}

size_t BuscarFechamento(std::string_view texto, std::string_view nome, size_t de, size_t& fim)
{
    if (nome.empty())
        return std::string_view::npos;
    const std::string marca = "</" + std::string(nome);
    TTrechosOpacos opacos(texto, de);
    for (size_t p = texto.find(marca, de); p != std::string_view::npos; p = texto.find(marca, p + 2)) {
        if (opacos.Dentro(p)) {
            p = opacos.Fim() - 2;
            continue;
        }
        const size_t f = FimDoFechamento(texto, p, nome);
        if (f != std::string_view::npos) {
            fim = f;
            return p;
        }
    }
    return std::string_view::npos;
}

bool AbertoSemFechar(TLeitor& leitor, std::string_view nome)
{
    if (leitor.Extrai(1, nome))
        return false;
    return BuscarAbertura(leitor.Arquivo(), nome) != std::string_view::npos;
}

void TLeitor::SetArquivo(std::string value)
{
    checarTamanho(value);
    // Levels found in the old text keep it: each takes a copy of its part.
    for (size_t n = 1; n < FNivel.size(); ++n) {
        Vista& v = FNivel[n];
        if (v.fonte != kFonteArquivo)
            continue;
        const auto fonte = static_cast<std::uint8_t>(kFonteNivel + n - 1);
        // The level's previous copy goes: the deeper levels found in it end with it (empty).
        for (size_t m = n + 1; m < FNivel.size(); ++m)
            if (FNivel[m].fonte == fonte) {
                FNivel[m] = Vista{};
                ++FGeneration[m];
                if (FGrupo == static_cast<int>(m))
                    FGrupo = kGrupoProprio;
            }
        FNivelProprio[n].assign(FArquivo, v.ini, v.fim - v.ini);
        v = {fonte, 0, static_cast<std::uint32_t>(FNivelProprio[n].size())};
        mudarFonte(fonte);
    }
    FArquivo = std::move(value);
    mudarFonte(kFonteArquivo);
    ++FGeneration[0];
}

void TLeitor::SetGrupo(std::string value)
{
    checarTamanho(value);
    FGrupoProprio = std::move(value);
    mudarFonte(kFonteProprio);
    FGrupo = kGrupoProprio;
    FVagaAtual = -1;
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo)
{
    Bytes bytes;
    if (!ReadBytesFromFile(CaminhoArquivo, bytes))
        throw EZURoException(LiteralAsNative("Não foi possível abrir o arquivo: ") + CaminhoArquivo);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    else if (!isValidUTF8(bytes))
        bytes = AnsiToNative(bytes);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 40 + 2);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            text.append(bytes, start);
            text += "\r\n";
            break;
        }
        text.append(bytes, start, end - start);
        text += "\r\n";
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    SetArquivo(std::move(text));
    return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream)
{
    std::ostringstream all;
    all << Stream.rdbuf();
    SetArquivo(all.str());
    return true;
}

const std::string& TLeitor::texto(std::uint8_t fonte) const
{
    if (fonte == kFonteArquivo)
        return FArquivo;
    if (fonte == kFonteProprio)
        return FGrupoProprio;
    return FNivelProprio[static_cast<size_t>(fonte - kFonteNivel + 1)];
}

std::string_view TLeitor::vistaTexto(const Vista& v) const
{
    return std::string_view(texto(v.fonte)).substr(v.ini, v.fim - v.ini);
}

TLeitor::Vista TLeitor::nivelVista(int n) const
{
    if (n == 0)
        return {kFonteArquivo, 0, static_cast<std::uint32_t>(FArquivo.size())};
    return FNivel[static_cast<size_t>(n)];
}

TLeitor::Vista TLeitor::grupoVista() const
{
    if (FGrupo == kGrupoProprio)
        return {kFonteProprio, 0, static_cast<std::uint32_t>(FGrupoProprio.size())};
    return nivelVista(FGrupo);
}

const std::string& TLeitor::Grupo() const
{
    FGrupoCopia.assign(GrupoAtual());
    return FGrupoCopia;
}

std::string_view TLeitor::GrupoAtual() const
{
    return vistaTexto(grupoVista());
}

namespace
{
void checarNivel(int nivel)
{
    if (nivel < 1 || nivel > 10)
        throw EZURoException(LiteralAsNative("Nível de grupo inválido: ") + std::to_string(nivel) +
                             LiteralAsNative(" (deve estar entre 1 e 10)"));
}
} // namespace

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item)
{
    if (!Extrai(nivel, TagInicio, TagFim, item))
        return {};
    return std::string(GrupoAtual());
}

void TLeitor::DefinirNivel(int nivel, size_t inicio, size_t tamanho)
{
    checarNivel(nivel);
    if (!FGrupoProprio.empty()) {
        FGrupoProprio.clear();
        mudarFonte(kFonteProprio);
    }
    inicio = std::min(inicio, FArquivo.size());
    tamanho = std::min(tamanho, FArquivo.size() - inicio);
    FNivel[static_cast<size_t>(nivel)] = {kFonteArquivo, static_cast<std::uint32_t>(inicio),
                                          static_cast<std::uint32_t>(inicio + tamanho)};
    ++FGeneration[static_cast<size_t>(nivel)];
    FGrupo = nivel;
    FVagaAtual = -1;
}

bool TLeitor::Extrai(int nivel, std::string_view TagInicio, std::string_view TagFim, int item)
{
    checarNivel(nivel);
    TagInicio = TrimView(TagInicio);
    TagFim = TrimView(TagFim);
    if (TagFim.empty())
        TagFim = nomeDoInicio(TagInicio);
    const Vista pai = nivelVista(nivel - 1);
    const std::string_view whole = vistaTexto(pai);
    // Until a group is found, the current group is empty.
    if (!FGrupoProprio.empty()) {
        FGrupoProprio.clear();
        mudarFonte(kFonteProprio);
    }
    FGrupo = kGrupoProprio;
    FVagaAtual = -1;
    if (TagInicio.empty() || TagFim.empty())
        return false;
    constexpr size_t npos = std::string_view::npos;
    const int alvo = std::max(item, 1);
    const std::uint64_t geracao = FGeneration[static_cast<size_t>(nivel - 1)];
    ItemCache& cache = FItemCache[static_cast<size_t>(nivel - 1)];
    size_t ini = npos, depois = npos;
    if (alvo > 1 || !locateIndexed(nivel - 1, TagInicio, TagFim, ini, depois)) {
        // Readers walk the items of a group in order (det 1, 2, 3 ...): each item is the first
        // element after the one before, so a walk goes on from where the last item ended.
        const TAbertura abertura(TagInicio);
        int achados = 0;
        size_t de = 0;
        if (cache.generation == geracao && cache.item >= 1 && cache.item < alvo && cache.inicio == TagInicio &&
            cache.fim == TagFim) {
            achados = cache.item;
            de = cache.depois;
        }
        while (achados < alvo) {
            size_t i = 0, f = 0;
            if (!acharElemento(whole.substr(de), abertura, TagFim, i, f)) {
                ini = npos;
                break;
            }
            ini = de + i;
            depois = de + f;
            de = depois;
            ++achados;
        }
    }
    if (ini == npos)
        return false;
    cache.generation = geracao;
    cache.inicio.assign(TagInicio);
    cache.fim.assign(TagFim);
    cache.item = alvo;
    cache.depois = depois;

    const size_t inicio = pai.ini + ini;
    FNivel[static_cast<size_t>(nivel)] = {pai.fonte, static_cast<std::uint32_t>(inicio),
                                          static_cast<std::uint32_t>(pai.ini + depois)};
    ++FGeneration[static_cast<size_t>(nivel)];
    FGrupo = nivel;
    FVagaAtual = -1;
    return true;
}

namespace
{
// Hash of a tag name with its letters in upper case (bit 0x20 set, so both
// cases hash alike): its length and its first two and last two letters, mixed
// so that the low bits that pick a bucket depend on all of them. Names that
// share all of these are told apart by comparing them.
inline std::uint32_t hashUpper(const char* p, size_t n)
{
    if (n == 0)
        return 0;
    const auto c = [&](size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i]) | 0x20u);
    };
    std::uint32_t h = (c(0) << 24 | c(n > 1 ? 1 : 0) << 16 | c(n > 2 ? n - 2 : 0) << 8 | c(n - 1)) ^
                      static_cast<std::uint32_t>(n) * 0x9E3779B1u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h;
}

// Same name, the exact bytes tried first (names are short: no call to memcmp).
inline bool sameName(const char* a, const char* b, size_t n)
{
    return fis_detail::mesmoTexto(a, b, n) || sameWithoutCase(a, b, n);
}

inline bool sameBytes(const char* a, const char* b, size_t n)
{
    return fis_detail::mesmoTexto(a, b, n);
}

// Characters that end a tag name.
struct NameEnds {
    bool table[256] = {};
    constexpr NameEnds()
    {
        for (int c = 0; c <= ' '; ++c)
            table[c] = true;
        table[static_cast<unsigned char>('>')] = true;
        table[static_cast<unsigned char>('<')] = true;
        table[static_cast<unsigned char>('/')] = true;
    }
};
constexpr NameEnds kNameEnds;

// The end of the tag name starting at p (the first character of kNameEnds), and
// whether a ':' comes before it.
inline size_t nameEnd(const char* base, size_t p, size_t n, bool& colon)
{
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i dois = _mm_set1_epi8(':');
    while (p + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + p));
        // Bytes up to ' ' (as unsigned numbers), '>', '<' and '/'.
        const __m128i fim =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, blank), x), _mm_cmpeq_epi8(x, gt)),
                         _mm_or_si128(_mm_cmpeq_epi8(x, lt), _mm_cmpeq_epi8(x, slash)));
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(fim));
        const unsigned doisPontos = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, dois)));
        if (bits) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(bits));
            colon |= (doisPontos & ((1u << k) - 1)) != 0;
            return p + k;
        }
        colon |= doisPontos != 0;
        p += 16;
    }
#endif
    while (p < n && !kNameEnds.table[static_cast<unsigned char>(base[p])]) {
        colon |= base[p] == ':';
        ++p;
    }
    return p;
}

// Bit masks of the 64 bytes of text from b: '<', the characters that end a tag name, and ':'.
// Past the end of the text every byte ends a name.
struct Mascaras {
    std::uint64_t lt = 0, fim = 0, dois = 0;
};
inline Mascaras mascaras(const char* base, size_t b, size_t n)
{
    alignas(16) char resto[64];
    const char* p = base + b;
    if (b + 64 > n) {
        std::memset(resto, 0, sizeof resto);
        std::memcpy(resto, p, n - b);
        p = resto;
    }
    Mascaras m;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i dois = _mm_set1_epi8(':');
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i ehLt = _mm_cmpeq_epi8(x, lt);
        const __m128i fim =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, blank), x), _mm_cmpeq_epi8(x, gt)),
                         _mm_or_si128(ehLt, _mm_cmpeq_epi8(x, slash)));
        m.lt |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(ehLt))) << (16 * k);
        m.fim |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(fim))) << (16 * k);
        m.dois |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, dois))))
            << (16 * k);
    }
#else
    for (unsigned k = 0; k < 64; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        m.lt |= static_cast<std::uint64_t>(c == '<') << k;
        m.fim |= static_cast<std::uint64_t>(kNameEnds.table[c]) << k;
        m.dois |= static_cast<std::uint64_t>(c == ':') << k;
    }
#endif
    return m;
}
} // namespace

// One pass over the text, 64 bytes at a time, lists every plain tag in document order with its
// name's number, and notes the first tag of each name and kind.
void TLeitor::indexar(Indice& ix, std::string_view t)
{
    if (t.size() >= 0xFFFFFFF0u)
        throw EZURoException(LiteralAsNative("Texto grande demais para o leitor"));
    ix.dicionario = 0;
    ix.comDoisPontos = false;
    ix.nomes.clear();
    auto& tags = ix.ordem;
    tags.clear();
    ix.primeiras.assign(3 * 128, kNenhuma);
    ix.nomes.reserve(128);
    if (ix.baldes.empty())
        ix.baldes.assign(256, {0, 0});
    if (++ix.carimbo == 0) {
        std::fill(ix.baldes.begin(), ix.baldes.end(), std::pair<std::uint32_t, std::uint32_t>{0, 0});
        ix.carimbo = 1;
    }
    const char* base = t.data();
    const size_t n = t.size();
    size_t mascara = ix.baldes.size() - 1;
    const auto inserir = [&](std::uint32_t id) {
        size_t s = ix.nomes[id].hash & mascara;
        while (ix.baldes[s].first == ix.carimbo)
            s = (s + 1) & mascara;
        ix.baldes[s] = {ix.carimbo, id + 1};
    };
    // The elements open at this point (name position, length, number): a closing tag mostly
    // closes the one opened last, written alike, and then needs no look-up of its name. Tags never
    // closed ("<?xml ", an empty element with attributes) are passed over when a closing tag
    // matches one a little further down.
    struct Aberto {
        std::uint32_t pos, tamanho, id;
    };
    thread_local std::vector<Aberto> abertos;
    abertos.clear();
    // Documents repeat their structure (item after item): the name that followed a tag last time
    // is tried first, before the hash table. Per key of the tag before, that name's number + 1.
    thread_local std::vector<std::uint32_t> seguinte;
    std::fill(seguinte.begin(), seguinte.end(), 0);
    std::uint32_t anterior = 0; // key of the tag before + 1
    tags.reserve(n / 8);
    // Comments, instructions, CDATA sections and declarations are passed over whole: what is
    // written in them is no tag.
    size_t opacoAte = 0;
    for (size_t b = 0; b < n; b += 64) {
        const Mascaras m = mascaras(base, b, n);
        for (std::uint64_t lts = m.lt; lts; lts &= lts - 1) {
            const size_t i = b + static_cast<size_t>(__builtin_ctzll(lts));
            if (i < opacoAte)
                continue;
            if (i + 1 < n && (base[i + 1] == '!' || base[i + 1] == '?')) [[unlikely]] {
                opacoAte = FimDoTrechoOpaco(t, i);
                continue;
            }
            size_t p = i + 1;
            const bool closing = p < n && base[p] == '/';
            if (closing)
                ++p;
            // The end of the name, from the masks while it lies in this block.
            bool colon = false;
            size_t q;
            const size_t r = p - b;
            const std::uint64_t depois = r < 64 ? m.fim >> r : 0;
            if (depois) {
                const auto k = static_cast<unsigned>(__builtin_ctzll(depois));
                q = p + k;
                colon = ((m.dois >> r) & ((std::uint64_t(1) << k) - 1)) != 0;
            } else {
                q = nameEnd(base, p, n, colon);
            }
            if (colon)
                ix.comDoisPontos = true;
            const bool plain = q < n && base[q] == '>';
            const bool blank = !closing && q < n && IsXmlBlank(base[q]);
            const bool vazio = !closing && q < n && base[q] == '/';
            // A closing tag ends at its '>', white space allowed before it ("</det >").
            size_t maior = q;
            if (closing && !plain) {
                while (maior < n && IsXmlBlank(base[maior]))
                    ++maior;
                if (maior == q || maior >= n || base[maior] != '>')
                    continue;
            }
            if (!(plain || blank || vazio || closing) || q <= p)
                continue;
            const size_t length = q - p;
            std::uint32_t id = 0;
            bool achado = false;
            if (closing) {
                for (size_t k = abertos.size(), fundo = k > 3 ? k - 3 : 0; k > fundo; --k) {
                    const Aberto& a = abertos[k - 1];
                    if (a.tamanho == length && sameBytes(base + p, base + a.pos, length)) {
                        id = a.id;
                        achado = true;
                        abertos.resize(k - 1);
                        break;
                    }
                }
            } else if (anterior > 0 && anterior <= seguinte.size() && seguinte[anterior - 1] > 0) {
                const std::uint32_t palpite = seguinte[anterior - 1] - 1;
                const Indice::Nome& e = ix.nomes[palpite];
                if (e.tamanho == length && sameBytes(base + e.pos, base + p, length)) {
                    id = palpite;
                    achado = true;
                }
            }
            const std::uint32_t h = achado ? 0 : hashUpper(base + p, length);
            for (size_t s = h & mascara; !achado; s = (s + 1) & mascara) {
                const auto& balde = ix.baldes[s];
                if (balde.first != ix.carimbo) {
                    id = static_cast<std::uint32_t>(ix.nomes.size());
                    ix.nomes.push_back(
                        {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(length), h});
                    ix.baldes[s] = {ix.carimbo, id + 1};
                    // The table is kept at most half full.
                    if (ix.nomes.size() * 2 > ix.baldes.size()) {
                        ix.baldes.assign(ix.baldes.size() * 2, {0, 0});
                        ix.carimbo = 1;
                        mascara = ix.baldes.size() - 1;
                        for (std::uint32_t k = 0; k < ix.nomes.size(); ++k)
                            inserir(k);
                    }
                    break;
                }
                const Indice::Nome& e = ix.nomes[balde.second - 1];
                if (e.hash == h && e.tamanho == length && sameName(base + e.pos, base + p, length)) {
                    id = balde.second - 1;
                    break;
                }
            }
            Indice::Nome& nome = ix.nomes[id];
            if (closing) {
                nome.aberto = false;
            } else {
                nome.aninhado = nome.aninhado || nome.aberto;
                nome.aberto = true;
            }
            if (!closing) {
                if (!vazio)
                    abertos.push_back(
                        {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(length), id});
                if (anterior > 0) {
                    if (anterior > seguinte.size())
                        seguinte.resize(std::max<size_t>(anterior, seguinte.size() * 2), 0);
                    seguinte[anterior - 1] = id + 1;
                }
            }
            const std::uint32_t tipo = closing ? tFecha : plain ? tAbre : tAbreAtrib;
            const std::uint32_t chave = id * 3 + tipo;
            tags.push_back({static_cast<std::uint32_t>(i), chave, static_cast<std::uint32_t>(maior - i)});
            if (chave >= ix.primeiras.size())
                ix.primeiras.resize(std::max<size_t>(ix.nomes.size() * 3, ix.primeiras.size() * 2), kNenhuma);
            if (ix.primeiras[chave] == kNenhuma)
                ix.primeiras[chave] = static_cast<std::uint32_t>(i);
            anterior = chave + 1;
        }
    }
}

namespace
{
// The name's number in the index (letter case aside); -1 when absent.
template <class Indice> inline long long idDoNome(const Indice& ix, const char* base, std::string_view nome)
{
    if (nome.empty() || ix.nomes.empty())
        return -1;
    const std::uint32_t h = hashUpper(nome.data(), nome.size());
    const size_t mascara = ix.baldes.size() - 1;
    for (size_t s = h & mascara;; s = (s + 1) & mascara) {
        const auto& balde = ix.baldes[s];
        if (balde.first != ix.carimbo)
            return -1;
        const auto& e = ix.nomes[balde.second - 1];
        if (e.hash == h && e.tamanho == nome.size() && sameName(base + e.pos, nome.data(), nome.size()))
            return balde.second - 1;
    }
}

} // namespace

alignas(64) constinit thread_local std::array<TLeitor::NomeVisto, size_t(2) << TLeitor::kBitsNomesVistos>
    TLeitor::FNomesVistos{};
constinit thread_local std::uint64_t TLeitor::FGeracaoDicionario = 0;

namespace
{
// The names of the thread, each with a number, letter case aside. Emptied before a text is mapped
// when it would grow past kMaximo names; it then gets a new generation, and what was kept of the
// old one is dropped.
struct Dicionario {
    static constexpr size_t kMaximo = 1u << 16;
    std::uint64_t geracao = 0;
    std::vector<std::string> nomes;
    std::vector<std::uint32_t> hashes;
    std::vector<std::uint32_t> baldes; // number + 1; 0 is empty

    void esvaziar()
    {
        // Generations never repeat in the process, so a reader moved to another thread sees
        // another dictionary.
        static std::atomic<std::uint64_t> geracoes{1};
        geracao = geracoes.fetch_add(1, std::memory_order_relaxed);
        nomes.clear();
        hashes.clear();
        baldes.assign(1024, 0);
    }
    // The number of nome, given now when it has none. Numbers stay valid until esvaziar.
    std::uint32_t numero(std::string_view nome)
    {
        if (geracao == 0)
            esvaziar();
        const std::uint32_t h = hashUpper(nome.data(), nome.size());
        size_t mascara = baldes.size() - 1;
        size_t b = h & mascara;
        for (; baldes[b] != 0; b = (b + 1) & mascara) {
            const std::uint32_t k = baldes[b] - 1;
            if (hashes[k] == h && nomes[k].size() == nome.size() &&
                sameName(nomes[k].data(), nome.data(), nome.size()))
                return k;
        }
        const auto k = static_cast<std::uint32_t>(nomes.size());
        nomes.emplace_back(nome);
        hashes.push_back(h);
        baldes[b] = k + 1;
        // Kept at most half full.
        if (nomes.size() * 2 > baldes.size()) {
            baldes.assign(baldes.size() * 2, 0);
            mascara = baldes.size() - 1;
            for (std::uint32_t j = 0; j < nomes.size(); ++j) {
                size_t c = hashes[j] & mascara;
                while (baldes[c] != 0)
                    c = (c + 1) & mascara;
                baldes[c] = j + 1;
            }
        }
        return k;
    }
};

Dicionario& dicionario()
{
    thread_local Dicionario d;
    if (d.geracao == 0)
        d.esvaziar();
    return d;
}
} // namespace

long long TLeitor::acharNomeNovo(Indice& ix, std::uint8_t fonte, std::string_view nome, bool* simples)
{
    Dicionario& d = dicionario();
    if (ix.dicionario != d.geracao)
        mapear(ix, fonte);
    FGeracaoDicionario = d.geracao;
    NomeVisto* conjunto = &FNomesVistos[conjuntoDe(nome)];
    const NomeVisto* visto = conjunto[0].visto(d.geracao, nome)   ? &conjunto[0]
                             : conjunto[1].visto(d.geracao, nome) ? &conjunto[1]
                                                                  : nullptr;
    thread_local NomeVisto longo; // a name too long to keep, for this answer only
    if (!visto) {
        bool plain = true;
        for (char c : nome)
            plain = plain && !kNameEnds.table[static_cast<unsigned char>(c)];
        const std::uint32_t numero = d.numero(nome);
        NomeVisto& novo = nome.size() <= sizeof conjunto->texto ? conjunto[0] : longo;
        if (&novo == conjunto)
            conjunto[1] = conjunto[0];
        novo.endereco = &novo == &longo ? nullptr : nome.data();
        novo.dicionario = d.geracao;
        novo.numero = numero;
        novo.tamanho = static_cast<std::uint8_t>(std::min<size_t>(nome.size(), 255));
        novo.simples = plain;
        std::memcpy(novo.texto, nome.data(), std::min(nome.size(), sizeof novo.texto));
        visto = &novo;
    }
    if (simples)
        *simples = visto->simples;
    // A number given after the index was mapped is of a name the index does not hold.
    return visto->numero < ix.local.size() ? ix.local[visto->numero] : -1;
}

void TLeitor::mapear(Indice& ix, std::uint8_t fonte)
{
    Dicionario& d = dicionario();
    // The dictionary is emptied only here, before a text is mapped, so that it holds at most the
    // names of the texts read since then (and the names asked for).
    if (!d.nomes.empty() && d.nomes.size() + ix.nomes.size() >= Dicionario::kMaximo)
        d.esvaziar();
    const char* base = texto(fonte).data();
    std::vector<std::uint32_t> numeros(ix.nomes.size());
    for (size_t k = 0; k < ix.nomes.size(); ++k)
        numeros[k] = d.numero(std::string_view(base + ix.nomes[k].pos, ix.nomes[k].tamanho));
    ix.local.assign(d.nomes.size(), -1);
    for (size_t k = 0; k < numeros.size(); ++k)
        ix.local[numeros[k]] = static_cast<std::int32_t>(k);
    ix.dicionario = d.geracao;
    FGeracaoDicionario = d.geracao;
}

namespace
{
// The first tag of ordem at or after pos. Parts are mostly searched in document order, near the
// one searched before: it is looked for from there (dica), in steps that double, before halving.
template <class Marca> size_t localizar(const std::vector<Marca>& ordem, size_t dica, std::uint32_t pos)
{
    const size_t n = ordem.size();
    size_t baixo, alto; // the answer lies in [baixo, alto]
    if (dica < n && ordem[dica].pos < pos) {
        baixo = dica + 1;
        size_t passo = 1;
        alto = dica + passo;
        while (alto < n && ordem[alto].pos < pos) {
            baixo = alto + 1;
            passo *= 2;
            alto = dica + passo;
        }
        alto = std::min(alto, n);
    } else {
        dica = std::min(dica, n);
        alto = dica;
        size_t passo = 1;
        baixo = dica >= passo ? dica - passo : 0;
        while (baixo > 0 && ordem[baixo].pos >= pos) {
            alto = baixo;
            passo *= 2;
            baixo = dica >= passo ? dica - passo : 0;
        }
    }
    return static_cast<size_t>(
        std::lower_bound(ordem.begin() + baixo, ordem.begin() + alto, pos,
                         [](const Marca& tag, std::uint32_t p) { return tag.pos < p; }) -
        ordem.begin());
}
} // namespace

const TLeitor::Tabela& TLeitor::montarTabela(Tabela& t, const Indice& ix, const Vista& v)
{
    t.fonte = v.fonte;
    t.ini = v.ini;
    t.fim = v.fim;
    t.geracao = ix.geracao;
    if (t.chaves.size() < ix.nomes.size() * 3)
        t.chaves.resize(ix.nomes.size() * 3);
    if (++t.carimbo == 0) {
        std::fill(t.chaves.begin(), t.chaves.end(), Tabela::Entrada{});
        t.carimbo = 1;
    }
    const auto& ordem = ix.ordem;
    if (v.ini == 0 && v.fim == texto(v.fonte).size()) {
        // The whole text: its first tags were noted while it was indexed. Every listed tag ends
        // before the end of the text.
        for (size_t k = 0; k < ix.nomes.size() * 3; ++k)
            t.chaves[k] = {t.carimbo, k < ix.primeiras.size() ? ix.primeiras[k] : kNenhuma};
        return t;
    }
    const size_t ip = localizar(ordem, FDicaOrdem, v.ini);
    FDicaOrdem = ip;
    // Later tags of a key start later and are as long: the first one alone tells whether any ends
    // inside.
    const std::uint32_t carimbo = t.carimbo;
    Tabela::Entrada* chaves = t.chaves.data();
    for (auto it = ordem.begin() + ip; it != ordem.end() && it->pos < v.fim; ++it) {
        Tabela::Entrada& e = chaves[it->chave];
        if (e.marca != carimbo)
            e = {carimbo, it->pos + it->alcance < v.fim ? it->pos : kNenhuma};
    }
    return t;
}

inline size_t TLeitor::primeiraExata(const Tabela& t, long long id, std::string_view nome, Tipo tipo,
                                     size_t fim)
{
    if (id < 0)
        return std::string::npos;
    const size_t chave = static_cast<size_t>(id) * 3 + tipo;
    const size_t p = primeiraNa(t, chave);
    const size_t pula = tipo == tFecha ? 2 : 1;
    if (p == std::string::npos || p + pula + nome.size() >= fim)
        return std::string::npos;
    if (sameBytes(texto(t.fonte).data() + p + pula, nome.data(), nome.size())) [[likely]]
        return p;
    return seguinteExata(t, chave, nome, pula, p, fim);
}

size_t TLeitor::seguinteExata(const Tabela& t, size_t chave, std::string_view nome, size_t pula, size_t p,
                              size_t fim)
{
    // The first one is written in another letter case: a later one may be written alike.
    const char* base = texto(t.fonte).data();
    const auto& ordem = FIndices[t.fonte].ordem;
    auto it = std::upper_bound(ordem.begin(), ordem.end(), static_cast<std::uint32_t>(p),
                               [](std::uint32_t pos, const Indice::Marca& tag) { return pos < tag.pos; });
    for (; it != ordem.end() && it->pos < fim; ++it) {
        if (it->chave != chave)
            continue;
        if (it->pos + pula + nome.size() >= fim)
            return std::string::npos;
        if (sameBytes(base + it->pos + pula, nome.data(), nome.size()))
            return it->pos;
    }
    return std::string::npos;
}

bool TLeitor::locateIndexed(int nivelTexto, std::string_view TagInicio, std::string_view TagFim, size_t& ini,
                            size_t& depois)
{
    // Only a plain name, the same for both tags: anything else is searched in the text.
    const bool mesmoNome =
        TagInicio.data() == TagFim.data() ? TagInicio.size() == TagFim.size() : TagInicio == TagFim;
    if (!mesmoNome)
        return false;
    const Vista v = nivelVista(nivelTexto);
    bool simples = true;
    const long long id = acharNome(v.fonte, TagFim, &simples);
    const Indice& ix = indice(v.fonte);
    if (!simples || ix.comDoisPontos)
        return false;
    constexpr size_t npos = std::string::npos;
    ini = depois = npos;
    if (id < 0)
        return true; // a name the text does not hold
    // A name opened twice with no closing tag between (nested, or left open) needs the count of
    // the text search. Otherwise its tags alternate: the first opening is closed by the first
    // closing tag after it.
    if (ix.nomes[static_cast<size_t>(id)].aninhado)
        return false;
    const Tabela& t = tabela(static_cast<size_t>(nivelTexto) + 1, v);
    const size_t chave = static_cast<size_t>(id) * 3;
    const size_t abre = std::min(primeiraNa(t, chave + tAbre), primeiraNa(t, chave + tAbreAtrib));
    if (abre == npos)
        return true;
    const std::string& texto = this->texto(v.fonte);
    const std::string_view parte(texto.data() + v.ini, v.fim - v.ini);
    const size_t a = abre - v.ini;
    // Written in another letter case, the name is not the one asked for.
    if (!sameBytes(parte.data() + a + 1, TagFim.data(), TagFim.size()))
        return false;
    bool vazio = false;
    const size_t fimAbertura = fimDaAbertura(parte, a + 1 + TagFim.size(), vazio);
    if (fimAbertura == npos)
        return false;
    if (vazio) {
        ini = a;
        depois = fimAbertura;
        return true;
    }
    const size_t fecha = primeiraNa(t, chave + tFecha);
    if (fecha == npos)
        return true; // never closed
    const size_t c = fecha - v.ini;
    if (c < a || !sameBytes(parte.data() + c + 2, TagFim.data(), TagFim.size()))
        return false;
    const size_t f = FimDoFechamento(parte, c, TagFim);
    if (f == npos)
        return false;
    ini = a;
    depois = f;
    return true;
}

std::string_view TLeitor::fieldText(std::string_view TAG, std::string_view TAGparada)
{
    const std::string_view tag = TrimView(TAG);
    const Vista g = grupoVista();
    const char* base = texto(g.fonte).data();
    constexpr size_t npos = std::string::npos;
    // Positions relative to the group.
    size_t open = npos, close = npos, abreComBranco = npos;
    const long long id = acharNome(g.fonte, tag);
    const std::string_view stop = TrimView(TAGparada);
    // A name the text does not hold at all needs no look at the group.
    if (id < 0 && stop.empty())
        return {};
    const Tabela& t = tabela(static_cast<size_t>(FGrupo + 1), g);
    if (id >= 0) {
        const size_t chave = static_cast<size_t>(id) * 3;
        open = primeiraNa(t, chave + tAbre);
        close = primeiraNa(t, chave + tFecha);
        abreComBranco = primeiraNa(t, chave + tAbreAtrib);
        if (open != npos)
            open -= g.ini;
        if (close != npos)
            close -= g.ini;
        if (abreComBranco != npos)
            abreComBranco -= g.ini;
    }
    if (open == npos && close == npos && stop.empty())
        return {};
    const std::string_view grupo(base + g.ini, g.fim - g.ini);
    // A start tag with white space or attributes after the name ("<v >", "<v\n>", "<v k='1'>")
    // opens the field as "<v>" does, when it comes first; its text begins after its '>'. One that
    // closes itself ("<v/>") is passed over.
    size_t depoisDaAbertura = npos;
    if (abreComBranco != npos && (open == npos || abreComBranco < open)) {
        bool vazio = false;
        const size_t f = fimDaAbertura(grupo, abreComBranco + 1 + tag.size(), vazio);
        if (f != npos && !vazio) {
            open = abreComBranco;
            depoisDaAbertura = f;
        }
    }
    // Positions as 1-based numbers with 0 for "absent", as the rules are stated.
    const size_t start = open == npos ? 0 : open + 1;
    size_t limit;
    if (!stop.empty()) {
        const long long idStop = acharNome(g.fonte, stop);
        size_t s = idStop < 0 ? npos : primeiraNa(t, static_cast<size_t>(idStop) * 3 + tAbre);
        limit = s == npos ? start : s - g.ini + 1;
    } else {
        limit = close == npos ? 0 : close + 1;
    }
    if (limit < start)
        return {};
    size_t begin; // 0-based
    if (start > 0) {
        begin = depoisDaAbertura != npos ? depoisDaAbertura : open + tag.size() + 2;
    } else {
        if (limit == 0)
            return {};
        const size_t gt = grupo.rfind('>', limit - 1);
        if (gt == npos)
            return {};
        begin = gt + 1;
    }
    size_t end = close;
    if (end == npos || end < begin)
        end = fechamentoSemCaixa(grupo, upperAscii(tag), begin);
    if (end == npos)
        return {};
    return TrimView(grupo.substr(begin, end - begin));
}

void TLeitor::fazerTabelaAtual()
{
    tabela(static_cast<size_t>(FGrupo + 1), grupoVista());
    FVagaAtual = FGrupo + 1;
}

TfisValor TLeitor::rCampo(TfisTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada)
{
    // A view into the current group, valid until the group changes.
    return converter(Tipo, rTexto(TAG, TAGparada), TAG);
}

TfisValor TLeitor::rCampo(TfisTipoCampo Tipo, NomeFixo& TAG)
{
    return converter(Tipo, rTexto(TAG), TAG.nome);
}

std::string_view TLeitor::rTextoNovo(NomeFixo& TAG)
{
    // The name's number in the thread's dictionary, as a look-up by text gives it.
    if (FVagaAtual < 0)
        fazerTabelaAtual();
    const Tabela& t = FTabelas[static_cast<size_t>(FVagaAtual)];
    Indice& ix = indice(t.fonte);
    acharNome(t.fonte, TAG.nome);
    const NomeVisto* conjunto = &FNomesVistos[conjuntoDe(TAG.nome)];
    const NomeVisto* visto = conjunto[0].visto(FGeracaoDicionario, TAG.nome)   ? &conjunto[0]
                             : conjunto[1].visto(FGeracaoDicionario, TAG.nome) ? &conjunto[1]
                                                                               : nullptr;
    if (visto && ix.dicionario == FGeracaoDicionario) {
        TAG.dicionario = FGeracaoDicionario;
        TAG.numero = visto->numero;
        return rTexto(TAG);
    }
    return rTexto(TAG.nome);
}

TfisValor TLeitor::converter(TfisTipoCampo Tipo, std::string_view text, std::string_view TAG)
{
    using K = TfisTipoCampo;
    switch (Tipo) {
    case K::tcStr:
        return UnescapeXmlText(text);
    case K::tcEsp:
        return std::string(text);
    case K::tcInt:
    case K::tcInt64: {
        // Only the digits count: signs and separators are dropped.
        long long v = 0;
        int digits = 0;
        for (char c : text)
            if (c >= '0' && c <= '9') {
                if (++digits > 18)
                    return 0LL;
                v = v * 10 + (c - '0');
            }
        if (Tipo == K::tcInt && v > 2147483647LL)
            v = 0;
        return v;
    }
    case K::tcDat:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 6, 2), strictNumber(text, 9, 2))};
    case K::tcDatCFe:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 5, 2), strictNumber(text, 7, 2))};
    case K::tcDatVcto:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeDate(text, strictNumber(text, 7, 4), strictNumber(text, 4, 2), strictNumber(text, 1, 2))};
    case K::tcHor:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeTime(text, strictNumber(text, 1, 2), strictNumber(text, 4, 2), strictNumber(text, 7, 2))};
    case K::tcHorCFe:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{
            makeTime(text, strictNumber(text, 1, 2), strictNumber(text, 3, 2), strictNumber(text, 5, 2))};
    case K::tcDatHor: {
        if (text.empty())
            return TfisDataHora{};
        if (text.find('/') != std::string::npos) {
            const bool separated = text.size() >= 11 && (text[10] == 'T' || text[10] == ' ');
            const size_t h = separated ? 12 : 11;
            return TfisDataHora{makeDate(text, strictNumber(text, 7, 4), strictNumber(text, 4, 2),
                                         strictNumber(text, 1, 2), strictNumber(text, h, 2),
                                         strictNumber(text, h + 3, 2), lenientNumber(text, h + 6, 2))};
        }
        return TfisDataHora{makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 6, 2),
                                     strictNumber(text, 9, 2), strictNumber(text, 12, 2),
                                     strictNumber(text, 15, 2), lenientNumber(text, 18, 2))};
    }
    case K::tcDatHorCFe:
        if (text.empty())
            return TfisDataHora{};
        return TfisDataHora{makeDate(text, strictNumber(text, 1, 4), strictNumber(text, 5, 2),
                                     strictNumber(text, 7, 2), strictNumber(text, 9, 2),
                                     strictNumber(text, 11, 2), strictNumber(text, 13, 2))};
    default: {
        const int decimals = impliedDecimals(Tipo);
        if (decimals < 0)
            throw EZURoException(
                cat({"Tag <", upperAscii(TrimView(TAG)), "> com conteúdo inválido. ", text}));
        if (FloatIsIntString) {
            if (text.empty())
                return 0.0;
            return ImpliedDecimalToFloat(text, decimals);
        }
        // The usual form of the fiscal formats ("-123.45") reads directly; any
        // other goes through the general reading (grouping, comma, exponent).
        double value = 0;
        if (isPlainDecimal(text)) {
            std::from_chars(text.data(), text.data() + text.size(), value);
            return value;
        }
        return TextToFloatOrDefault(text, 0);
    }
    }
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada)
{
    std::string value = rCampo(TfisTipoCampo::tcStr, "CNPJ", TAGparada).TextRef();
    if (TrimView(value).empty())
        value = rCampo(TfisTipoCampo::tcStr, "CPF", TAGparada).TextRef();
    return value;
}

namespace
{
// The first start tag of g (outside comments, instructions and CDATA sections) named nome, or
// prefixed and so named ("<ns2:retEnviNFe"): the position of its '<'; npos when none.
size_t aberturaDoElemento(std::string_view g, std::string_view nome)
{
    constexpr size_t npos = std::string_view::npos;
    TTrechosOpacos opacos(g);
    for (size_t p = g.find(nome); p != npos; p = g.find(nome, p + 1)) {
        const size_t q = p + nome.size();
        if (p == 0 || q >= g.size() || (g[q] != '>' && g[q] != '/' && !IsXmlBlank(g[q])))
            continue;
        size_t lt = p - 1;
        if (g[lt] == ':') {
            // A prefix: a name without white space or markup, right after the '<'.
            while (lt > 0 && g[lt - 1] != '<' && !IsXmlBlank(g[lt - 1]) && g[lt - 1] != '>' &&
                   g[lt - 1] != '/')
                --lt;
            if (lt == 0 || lt == p - 1)
                continue;
            --lt;
        }
        if (g[lt] != '<')
            continue;
        if (opacos.Dentro(lt)) {
            p = std::max(p, opacos.Fim() - 1);
            continue;
        }
        return lt;
    }
    return npos;
}

// The value of the attribute nome written in a start tag of g at or after de (outside comments,
// instructions and CDATA sections), of an element named elemento when given; as XML writes it:
// white space around "=", either quote. nullopt when no start tag carries it.
std::optional<std::string_view> atributoEmAbertura(std::string_view g, std::string_view elemento,
                                                   std::string_view nome, size_t de)
{
    constexpr size_t npos = std::string_view::npos;
    TTrechosOpacos opacos(g);
    size_t ultima = npos; // the last start tag looked at
    for (size_t at = g.find(nome, de); at != npos; at = g.find(nome, at + 1)) {
        // The tag the name is written in.
        const size_t lt = g.rfind('<', at);
        if (lt == npos || lt == ultima || lt + 1 >= g.size() || g[lt + 1] == '/' || g[lt + 1] == '!' ||
            g[lt + 1] == '?')
            continue;
        ultima = lt;
        if (opacos.Dentro(lt)) {
            at = std::max(at, opacos.Fim() - 1);
            continue;
        }
        const std::string_view tag = g.substr(lt);
        if (!elemento.empty()) {
            size_t fimNome = 1;
            while (fimNome < tag.size() && tag[fimNome] != '>' && tag[fimNome] != '/' &&
                   !IsXmlBlank(tag[fimNome]))
                ++fimNome;
            std::string_view nomeTag = tag.substr(1, fimNome - 1);
            if (const size_t dois = nomeTag.find(':'); dois != npos)
                nomeTag.remove_prefix(dois + 1);
            if (nomeTag != elemento)
                continue;
        }
        if (const std::optional<std::string_view> valor = StartTagAttribute(tag, nome))
            return valor;
    }
    return std::nullopt;
}
} // namespace

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag)
{
    const std::string_view name = TrimView(Atributo);
    if (name.empty())
        return {};
    const std::string_view tag = TrimView(Tag);
    const std::string_view g = GrupoAtual();
    constexpr size_t npos = std::string_view::npos;

    // The attribute asked for: "Id", "Id=", or "Reference URI=" (the attribute URI of an element
    // Reference).
    std::string_view atributo = name;
    if (atributo.back() == '=')
        atributo = TrimView(atributo.substr(0, atributo.size() - 1));
    std::string_view elemento;
    for (size_t i = 0; i < atributo.size(); ++i)
        if (IsXmlBlank(atributo[i])) {
            elemento = atributo.substr(0, i);
            atributo = TrimView(atributo.substr(i));
            break;
        }
    // Read from the start tag that carries it (after the tag named by Tag, when that is there).
    size_t de = 0;
    if (!tag.empty()) {
        de = aberturaDoElemento(g, tag);
        if (de == npos)
            de = g.find(tag);
        if (de == npos)
            de = 0;
    }
    if (!atributo.empty()) {
        if (const std::optional<std::string_view> valor = atributoEmAbertura(g, elemento, atributo, de))
            return valor->empty() ? std::string() : UnescapeXmlText(*valor);
    }

    // Written otherwise (a start tag XML would refuse, "<x a='1'Id='2'>"): the text "name=" or
    // "name " where an attribute's name stands in a start tag (after white space or a quote,
    // outside quoted values), and the quoted text after it.
    const size_t tagAt = tag.empty() ? npos : g.find(tag);
    std::string key(name);
    const auto comoNomeDeAtributo = [&](size_t at) {
        if (at == 0 || (!IsXmlBlank(g[at - 1]) && g[at - 1] != '"' && g[at - 1] != '\''))
            return false;
        const size_t lt = g.rfind('<', at);
        if (lt == npos || lt + 1 >= g.size() || g[lt + 1] == '/' || g[lt + 1] == '!' || g[lt + 1] == '?')
            return false;
        char aspas = 0;
        for (size_t i = lt + 1; i < at; ++i) {
            if (aspas)
                aspas = g[i] == aspas ? 0 : aspas;
            else if (g[i] == '"' || g[i] == '\'')
                aspas = g[i];
            else if (g[i] == '>')
                return false;
        }
        return aspas == 0;
    };
    const auto findText = [&](std::string_view marca, size_t from) {
        TTrechosOpacos opacos(g);
        for (size_t at = g.find(marca, from); at != npos; at = g.find(marca, at + 1)) {
            if (opacos.Dentro(at)) {
                at = std::max(at, opacos.Fim() - 1);
                continue;
            }
            if (comoNomeDeAtributo(at))
                return at;
        }
        return npos;
    };
    const auto findName = [&](size_t from) -> std::pair<size_t, size_t> {
        if (key.back() == '=') {
            const size_t at = findText(key, from);
            return {at, key.size()};
        }
        size_t at = findText(key + "=", from);
        if (at != npos)
            return {at, key.size() + 1};
        at = findText(key + " ", from);
        return {at, key.size() + 1};
    };
    auto [at, length] = findName(0);
    if (at != npos && tagAt != npos && at < tagAt)
        std::tie(at, length) = findName(tagAt);
    if (at == npos)
        return {};

    std::string_view rest = TrimView(g.substr(at + length));
    const size_t dq = rest.find('"');
    const size_t sq = rest.find('\'');
    char quote = 0;
    size_t q = npos;
    if (sq != npos && (dq == npos || sq < dq)) {
        quote = '\'';
        q = sq;
    } else if (dq != npos) {
        quote = '"';
        q = dq;
    }
    if (!quote)
        return {};
    rest = TrimView(rest.substr(q + 1));
    const size_t endq = rest.find(quote);
    const std::string_view value = rest.substr(0, endq == npos ? rest.size() : endq);
    // A value runs into no tag.
    if (value.empty() || value.find('<') != std::string_view::npos)
        return {};
    return UnescapeXmlText(value);
}

size_t TLeitor::BuscarNoArquivo(std::string_view marca, size_t de, size_t ate)
{
    constexpr size_t npos = std::string::npos;
    ate = std::min(ate, FArquivo.size());
    if (de > ate || marca.size() > ate - de)
        return npos;
    const std::string_view texto(FArquivo.data(), ate);
    // The name of the tag the text starts with, and its kind.
    const bool fecha = marca.size() > 1 && marca[1] == '/';
    const size_t p = fecha ? 2 : 1;
    size_t q = p;
    while (q < marca.size() && !kNameEnds.table[static_cast<unsigned char>(marca[q])] && marca[q] != ':')
        ++q;
    const bool comoTag = !marca.empty() && marca[0] == '<' && q > p && q < marca.size() &&
                         (marca[q] == '>' || (!fecha && marca[q] == ' ')) &&
                         (!fecha || q + 1 == marca.size());
    if (!comoTag)
        return texto.find(marca, de);
    // Every '<' of the text followed by such a name and that character is listed in the index.
    const Indice& ix = indice(kFonteArquivo);
    const long long id = idDoNome(ix, FArquivo.data(), marca.substr(p, q - p));
    if (id < 0)
        return npos;
    const std::uint32_t chave = static_cast<std::uint32_t>(id) * 3 + (fecha             ? tFecha
                                                                      : marca[q] == '>' ? tAbre
                                                                                        : tAbreAtrib);
    const auto& ordem = ix.ordem;
    FDicaBusca = localizar(ordem, FDicaBusca, static_cast<std::uint32_t>(de));
    for (auto it = ordem.begin() + FDicaBusca; it != ordem.end() && it->pos + marca.size() <= ate; ++it)
        if (it->chave == chave && sameBytes(texto.data() + it->pos, marca.data(), marca.size()))
            return it->pos;
    return npos;
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) const
{
    if (SubStr.empty())
        return 0;
    const size_t at = S.rfind(SubStr);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void TLeitor::GroupStore()
{
    FGroup.emplace_back(GrupoAtual());
}

void TLeitor::GroupRestore(bool ARemoveLast)
{
    if (FGroup.empty()) {
        FGrupo = kGrupoArquivo;
        FVagaAtual = -1;
        return;
    }
    std::string top = FGroup.back();
    if (ARemoveLast)
        FGroup.pop_back();
    SetGrupo(std::move(top));
}
