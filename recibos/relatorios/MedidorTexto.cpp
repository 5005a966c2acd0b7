/*
 * Splits text into paragraphs, then fits each one to a width by asking the measurer about growing
 * pieces of line. Every width comes from the IMedidorTexto passed in, so the same code serves real
 * fonts and the fixed-width measurer. Breaking works on whole UTF-8 characters, so a cut never
 * separates the bytes of a well-formed one.
 */
#include "MedidorTexto.h"

#include <algorithm>
#include <cmath>

#include "ZURoText.h"

namespace relatorio
{

namespace
{

// The byte length of the UTF-8 character starting with that byte.
size_t TamanhoCaractere(unsigned char c)
{
    if (c >= 0xF0)
        return 4;
    if (c >= 0xE0)
        return 3;
    if (c >= 0xC0)
        return 2;
    return 1;
}

std::vector<std::string> Caracteres(const std::string& texto)
{
    std::vector<std::string> r;
    for (size_t i = 0; i < texto.size();) {
        // Limited to the bytes left, so a sequence cut short at the end of the text stays within
        // bounds.
        const size_t n = std::min(TamanhoCaractere(static_cast<unsigned char>(texto[i])), texto.size() - i);
        r.push_back(texto.substr(i, n));
        i += n;
    }
    return r;
}

// The paragraphs of a text: every line break ends one.
std::vector<std::string> Paragrafos(const std::string& texto)
{
    std::vector<std::string> r;
    std::string atual;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            r.push_back(atual);
            atual.clear();
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
                ++i;
        } else {
            atual += c;
        }
    }
    // Added even when empty: "A\n" gives "A" and an empty paragraph, and an empty text gives one.
    r.push_back(atual);
    return r;
}

std::string SemBrancosAoFim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Runs of blanks and runs of other characters, in order.
std::vector<std::string> Trechos(const std::string& paragrafo)
{
    std::vector<std::string> r;
    for (const char c : paragrafo) {
        const bool branco = c == ' ';
        if (r.empty() || (r.back()[0] == ' ') != branco)
            r.emplace_back();
        r.back() += c;
    }
    return r;
}

// With 5-pixel characters and a 30-pixel box, "AB CD EF" gives "AB CD" and "EF", since adding "
// EF" would need 40 pixels. "ABCDEFGH" gives "ABCDEF" and "GH".
void QuebrarParagrafo(const std::string& paragrafo, double largura, const TFonte& fonte,
                      IMedidorTexto& medidor, std::vector<std::string>& linhas)
{
    std::string linha;
    // The line holds a word; the line continues a broken one.
    bool temPalavra = false;
    bool continuacao = false;
    const auto quebrar = [&] {
        linhas.push_back(SemBrancosAoFim(linha));
        linha.clear();
        temPalavra = false;
        continuacao = true;
    };
    for (const std::string& trecho : Trechos(paragrafo)) {
        if (trecho[0] == ' ') {
            // The blanks of a break are dropped; the others are kept.
            if (!continuacao || temPalavra)
                linha += trecho;
            continue;
        }
        // Breaks only after a word, so leading blanks never form a line of their own. The word is
        // then tested again on the emptied line.
        if (temPalavra && medidor.Largura(linha + trecho, fonte) > largura)
            quebrar();
        if (medidor.Largura(linha + trecho, fonte) <= largura) {
            linha += trecho;
            temPalavra = true;
            continue;
        }
        // A word wider than the box: cut between characters.
        for (const std::string& c : Caracteres(trecho)) {
            // Without a word on the line only blanks can be there, and they give way to the
            // character. It is added even if wider than the box, so a very narrow box gets one
            // character a line and the loop still advances.
            if (medidor.Largura(linha + c, fonte) > largura) {
                if (temPalavra)
                    quebrar();
                else
                    linha.clear();
            }
            linha += c;
            temPalavra = true;
        }
    }
    // The last line keeps its trailing blanks, and an empty paragraph still yields one line.
    linhas.push_back(linha);
}

} // namespace

int PontosParaPixels(double pontos)
{
    // Rounds to the nearest pixel: 8 points are 10.67, so 11.
    return static_cast<int>(std::lround(pontos * 96.0 / 72.0));
}

double TMedidorLarguraFixa::Largura(const std::string& texto, const TFonte& fonte)
{
    return TextLength(texto) * fonte.Tamanho / 2.0;
}

double TMedidorLarguraFixa::AlturaLinha(const TFonte& fonte)
{
    return fonte.Tamanho * 1.25;
}

double TMedidorLarguraFixa::Ascendente(const TFonte& fonte)
{
    return fonte.Tamanho;
}

std::vector<std::string> QuebrarLinhas(const std::string& texto, double largura, const TFonte& fonte,
                                       IMedidorTexto& medidor)
{
    std::vector<std::string> linhas;
    for (const std::string& p : Paragrafos(texto))
        QuebrarParagrafo(p, largura, fonte, medidor, linhas);
    return linhas;
}

double LarguraMaxima(const std::string& texto, const TFonte& fonte, IMedidorTexto& medidor)
{
    double r = 0;
    // Starting from zero, the result is never negative.
    for (const std::string& p : Paragrafos(texto))
        r = std::max(r, medidor.Largura(p, fonte));
    return r;
}

} // namespace relatorio
