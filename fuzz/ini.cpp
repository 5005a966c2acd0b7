// The INI layer the checkout reads the back office's file with (TMemIniFile): any lines, then writes
// of keys and values taken from the input. Every write is either refused with EIniFileException or
// reads back, and leaves every other key of the file reading as before.
#include <map>
#include <utility>
#include <vector>

#include "Fuzz.h"
#include "IniFile.h"
#include "TextCompare.h"

namespace
{
// Every (section, key) -> value the file reads, section and key as the file writes them.
std::vector<std::pair<std::pair<std::string, std::string>, std::string>> Tudo(platform::TMemIniFile& ini)
{
    std::vector<std::pair<std::pair<std::string, std::string>, std::string>> r;
    for (const std::string& s : ini.ReadSections())
        for (const std::string& k : ini.ReadSection(s))
            r.push_back({{s, k}, ini.ReadString(s, k, "\x01")});
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada e(dados, tamanho);
    std::vector<std::string> linhas;
    const std::string_view texto = e.Texto();
    for (size_t i = 0; i <= texto.size();) {
        const size_t fim = std::min(texto.find('\n', i), texto.size());
        linhas.emplace_back(texto.substr(i, fim - i));
        i = fim + 1;
    }
    platform::TMemIniFile ini;
    ini.SetStrings(linhas);
    for (int passo = 0; passo < 8 && !e.Vazia(); ++passo) {
        const std::string secao(e.Texto()), chave(e.Texto()), valor(e.Texto());
        const auto antes = Tudo(ini);
        try {
            ini.WriteString(secao, chave, valor);
        } catch (const platform::EIniFileException&) {
            PDV_FUZZ_CHECK(Tudo(ini) == antes, "uma escrita recusada mudou o arquivo");
            continue;
        }
        // Values are read trimmed of blanks and tabs.
        std::string_view esperado = valor;
        while (!esperado.empty() && (esperado.front() == ' ' || esperado.front() == '\t'))
            esperado.remove_prefix(1);
        while (!esperado.empty() && (esperado.back() == ' ' || esperado.back() == '\t'))
            esperado.remove_suffix(1);
        PDV_FUZZ_CHECK(ini.ReadString(secao, chave, "\x01") == esperado,
                       "a escrita aceita não foi lida de volta");
        for (const auto& [onde, v] : antes) {
            if (platform::SameTextIgnoreCase(onde.first, secao) &&
                platform::SameTextIgnoreCase(onde.second, chave))
                continue;
            PDV_FUZZ_CHECK(ini.ReadString(onde.first, onde.second, "\x01") == v,
                           "uma escrita mudou outra chave");
        }
    }
    return 0;
}
