/*
 * Turns tagged text into printer bytes by finding each tag, looking it up in the tag list and
 * asking the handlers for its translation. DecodificarTagsFormatacao drives the work and
 * TraduzirTagBloco calls it again for the content of a block, so inner tags are translated before
 * the block around them. FChamada counts that nesting, and only the outermost level reports its
 * pieces to OnAdicionarBlocoResposta. Separate helpers clean data before it is put in a text.
 */
#include "ZURoTagProcessor.h"

#include <algorithm>
#include <cctype>

namespace
{

std::string Minusculas(std::string t)
{
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// Restores the nesting depth on every exit.
struct Profundidade {
    explicit Profundidade(int& n) : FN(n) { ++FN; }
    ~Profundidade() { --FN; }
    int& FN;
};

} // namespace

void TZURoTag::SetNome(const std::string& valor)
{
    // AcharTag compares whole names, brackets included, so they are normalised here: " N " is
    // stored as "<n>", and an empty name as "<>".
    std::string n = Minusculas(TrimText(valor));
    if (n.empty() || n.front() != '<')
        n = "<" + n;
    if (n.back() != '>')
        n += ">";
    FNome = n;
}

TZURoTag& TZURoTags::New()
{
    Add(std::make_unique<TZURoTag>());
    return *FItens.back();
}

void TZURoTags::Add(std::unique_ptr<TZURoTag> tag)
{
    FItens.push_back(std::move(tag));
    // Taken after the push, so the first tag gets sequence 1.
    FItens.back()->SetSequencia(static_cast<int>(FItens.size()));
}

TZURoTag* TZURoTags::AcharTag(const std::string& nome) const
{
    const std::string procurado = Minusculas(nome);
    for (const auto& t : FItens)
        if (t->Nome() == procurado)
            return t.get();
    return nullptr;
}

void FindNextMarkupTag(const Bytes& texto, size_t inicio, std::string& tag, size_t& posicao)
{
    tag.clear();
    posicao = 0;
    if (inicio < 1)
        inicio = 1;
    const size_t abre = texto.find('<', inicio - 1);
    if (abre == std::string::npos)
        return;
    const size_t fecha = texto.find('>', abre + 1);
    if (fecha == std::string::npos)
        return;
    // Starts from the last "<" before the ">", so a loose "<" stays text: in "a < b <n>" the tag
    // found is "<n>" at position 7.
    const size_t ultimo = texto.rfind('<', fecha);
    tag = Minusculas(texto.substr(ultimo, fecha - ultimo + 1));
    posicao = ultimo + 1;
}

void TZURoTagProcessor::AddTags(const std::vector<std::string>& ArrayTags,
                                const std::vector<std::string>& ArrayHelpTags, bool TagEhBloco)
{
    for (size_t i = 0; i < ArrayTags.size(); ++i) {
        auto tag = std::make_unique<TZURoTag>();
        tag->SetNome(ArrayTags[i]);
        if (i < ArrayHelpTags.size())
            tag->SetAjuda(ArrayHelpTags[i]);
        tag->SetEhBloco(TagEhBloco);
        FTags.Add(std::move(tag));
    }
}

Bytes TZURoTagProcessor::DecodificarTagsFormatacao(const Bytes& S)
{
    if (!FTraduzirTags)
        return S;
    Profundidade nivel(FChamada);
    Bytes resultado;
    const auto acrescentar = [&](const Bytes& parte) {
        if (parte.empty())
            return;
        resultado += parte;
        // Deeper levels stay silent because their bytes come back inside the translation of the
        // outer block; reporting them too would deliver them twice.
        if (FChamada == 1 && OnAdicionarBlocoResposta)
            OnAdicionarBlocoResposta(parte);
    };
    size_t marca = 0; // bytes already consumed
    std::string tag;
    size_t p = 0;
    FindNextMarkupTag(S, 1, tag, p);
    while (p > 0) {
        size_t n = tag.size();
        acrescentar(S.substr(marca, p - 1 - marca));
        const TZURoTag* t = FTags.AcharTag(tag);
        Bytes traducao;
        if (!t) {
            // An unknown tag is kept as text, in the lower case the search gave it.
            traducao = tag;
        } else if (!t->EhBloco()) {
            traducao = TraduzirTag(tag);
        } else {
            // The first closing tag of the same name ends the block, so a block cannot hold
            // another of its own name. Other tags met on the way are skipped here and translated
            // later with the content.
            const std::string fechamento = "</" + tag.substr(1);
            size_t inicioConteudo = p - 1 + n;
            std::string proxima;
            size_t q = 0;
            FindNextMarkupTag(S, inicioConteudo + 1, proxima, q);
            while (q > 0 && proxima != fechamento)
                FindNextMarkupTag(S, q + proxima.size(), proxima, q);
            // Without a closing tag, n still covers just the opening tag and the translation stays
            // empty: the tag disappears and what follows is handled as ordinary text.
            if (q > 0) {
                const Bytes conteudo = S.substr(inicioConteudo, q - 1 - inicioConteudo);
                traducao = TraduzirTagBloco(tag, conteudo);
                // Widens n to the whole block. For "<ce>ab</ce>", p is 1, q is 7 and n becomes 6 +
                // 5 - 0 = 11, so the scan resumes after the closing tag.
                n = q - 1 + proxima.size() - (p - 1);
            }
        }
        acrescentar(traducao);
        marca = p - 1 + n;
        FindNextMarkupTag(S, marca + 1, tag, p);
    }
    acrescentar(S.substr(marca));
    return resultado;
}

Bytes TZURoTagProcessor::TraduzirTag(const std::string& ATag)
{
    Bytes r;
    if (FIgnorarTags || ATag.empty() || !OnTraduzirTag)
        return r;
    OnTraduzirTag(ATag, r);
    return r;
}

Bytes TZURoTagProcessor::TraduzirTagBloco(const std::string& ATag, const Bytes& ConteudoBloco)
{
    // The content returns undecoded here, so tags inside it stay as text.
    if (FIgnorarTags || ATag.empty() || ATag == "<ignorar_tags>")
        return ConteudoBloco;
    const Bytes decodificado = DecodificarTagsFormatacao(ConteudoBloco);
    // Starts as the raw content, which is the result when no handler is set or the handler leaves
    // it alone.
    Bytes r = ConteudoBloco;
    if (OnTraduzirTagBloco)
        OnTraduzirTagBloco(ATag, decodificado, r);
    return r;
}

void TZURoTagProcessor::RetornarTags(std::vector<std::string>& AStringList, bool IncluiAjuda) const
{
    AStringList.clear();
    for (size_t i = 0; i < FTags.Count(); ++i) {
        const TZURoTag& t = FTags[i];
        std::string linha = t.Nome();
        if (IncluiAjuda)
            linha += std::string(t.EhBloco() ? " - Bloco" : "") + " - " + t.Ajuda();
        AStringList.push_back(linha);
    }
}

namespace
{
bool EhControle(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}
} // namespace

std::string EscaparTags(const std::string& dado)
{
    std::string r;
    r.reserve(dado.size());
    for (char c : dado) {
        if (c == '<')
            r += "\xC2\xAB"; // «
        else if (EhControle(c))
            r += ' ';
        else
            r += c;
    }
    return r;
}

std::string SemCaracteresDeControle(const std::string& texto)
{
    std::string r = texto;
    std::replace_if(r.begin(), r.end(), EhControle, ' ');
    return r;
}
