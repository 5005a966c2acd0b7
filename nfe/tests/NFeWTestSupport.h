#pragma once
// Shared by the writer tests: schema validation through xmllint against the project's copy of the
// NF-e schema package, and the element names of one group of a written document.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace nfe::testes
{

struct TResultadoSchema {
    bool valido = false;
    std::string mensagens;
};

// Validates the text (an NFe, or an nfeProc with procNFe_v4.00.xsd) with xmllint --nonet.
inline TResultadoSchema ValidarNoSchema(const std::string& xml, const std::string& schema = "nfe_v4.00.xsd")
{
    namespace fs = std::filesystem;
    static int contador = 0;
    const fs::path pasta = fs::temp_directory_path() /
                           ("nfew-" + std::to_string(::getpid()) + "-" + std::to_string(++contador));
    fs::create_directories(pasta);
    const std::string arquivo = (pasta / "doc.xml").string();
    const std::string log = (pasta / "xmllint.log").string();
    {
        std::ofstream saida(arquivo, std::ios::binary);
        saida << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << xml;
    }
    const std::string caminho = std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/" + schema;
    const std::string comando =
        "xmllint --noout --nonet --schema '" + caminho + "' '" + arquivo + "' >'" + log + "' 2>&1";
    TResultadoSchema r;
    r.valido = std::system(comando.c_str()) == 0;
    std::ifstream leitura(log);
    r.mensagens.assign(std::istreambuf_iterator<char>(leitura), {});
    fs::remove_all(pasta);
    return r;
}

// The text from the first "<tag>" or "<tag " to the end of the last "</tag>" of the text.
inline std::string Trecho(const std::string& xml, const std::string& tag)
{
    size_t inicio = xml.find("<" + tag + ">");
    const size_t comAtributo = xml.find("<" + tag + " ");
    if (comAtributo < inicio)
        inicio = comAtributo;
    const size_t fim = xml.rfind("</" + tag + ">");
    if (inicio == std::string::npos || fim == std::string::npos || fim < inicio)
        return {};
    return xml.substr(inicio, fim + tag.size() + 3 - inicio);
}

// The names of the opening (and self-closed) tags of a text, blank-separated, in order.
inline std::string Elementos(const std::string& xml)
{
    std::string nomes;
    for (size_t i = xml.find('<'); i != std::string::npos; i = xml.find('<', i + 1)) {
        if (i + 1 < xml.size() && (xml[i + 1] == '/' || xml[i + 1] == '!' || xml[i + 1] == '?'))
            continue;
        const size_t fim = xml.find_first_of(" />", i + 1);
        if (!nomes.empty())
            nomes += ' ';
        nomes += xml.substr(i + 1, fim - i - 1);
    }
    return nomes;
}

} // namespace nfe::testes
