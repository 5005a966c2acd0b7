#pragma once
// Test support: a copy of a web-service table with every address moved by a
// mapping, so that the clients reach a stand-in instead of the authorities.
//
// Only the address sections (NFe_*, NFCe_*) change, and in them every value
// but the section references "Usar", "WSDL" and "SoapAction"; the WSDL and
// SOAP-action texts are not addresses and stay. Lines keep their CR LF.
//
// ParaLocalhost(PORT) is the mapping this library's tests use:
// "https://nfce.svrs.rs.gov.br/ws/x.asmx" -> "https://127.0.0.1:PORT/ws/x.asmx"
// (an address without a scheme, as some consultation addresses are, is
// treated the same way).

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace tabelaservicos
{

using TMapaEndereco = std::function<std::string(const std::string& endereco)>;

inline TMapaEndereco ParaLocalhost(int porta)
{
    return [porta](const std::string& endereco) {
        size_t inicio = endereco.find("://");
        inicio = inicio == std::string::npos ? 0 : inicio + 3;
        const size_t barra = endereco.find('/', inicio);
        const std::string caminho = barra == std::string::npos ? std::string("/") : endereco.substr(barra);
        return "https://127.0.0.1:" + std::to_string(porta) + caminho;
    };
}

// The table text with its addresses mapped.
inline std::string ReescreverEnderecos(const std::string& tabela, const TMapaEndereco& mapa)
{
    std::string saida;
    bool secaoDeEnderecos = false;
    size_t pos = 0;
    while (pos < tabela.size()) {
        size_t fim = tabela.find('\n', pos);
        fim = fim == std::string::npos ? tabela.size() : fim + 1;
        std::string linha = tabela.substr(pos, fim - pos);
        pos = fim;
        std::string quebra;
        while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) {
            quebra.insert(quebra.begin(), linha.back());
            linha.pop_back();
        }
        if (!linha.empty() && linha.front() == '[') {
            secaoDeEnderecos = linha.rfind("[NFe_", 0) == 0 || linha.rfind("[NFCe_", 0) == 0;
        } else if (secaoDeEnderecos && !linha.empty() && linha.front() != ';') {
            const size_t igual = linha.find('=');
            if (igual != std::string::npos) {
                const std::string chave = linha.substr(0, igual);
                const std::string valor = linha.substr(igual + 1);
                if (chave != "Usar" && chave != "WSDL" && chave != "SoapAction" && !valor.empty())
                    linha = chave + "=" + mapa(valor);
            }
        }
        saida += linha + quebra;
    }
    return saida;
}

// Writes the mapped copy of the file origem to destino.
inline void GravarTabelaReescrita(const std::string& origem, const std::string& destino,
                                  const TMapaEndereco& mapa)
{
    std::ifstream in(origem, std::ios::binary);
    const std::string tabela((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(destino, std::ios::binary) << ReescreverEnderecos(tabela, mapa);
}

} // namespace tabelaservicos
