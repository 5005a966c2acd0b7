// nfe-check: prints one of the library's test documents as NF-e XML, so a person (or a script with
// xmllint) can look at the writer's output without code.
//
//   nfe-check sample KIND [--template]
//
// KIND is one of the test documents (see the usage text). --template adds the empty signature
// template, which the schema accepts, so the output validates without a certificate. The XML goes
// to standard output; the writer's alerts, when there are any, to standard error.

#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "fisNFeW.h"
#include "nfeTestDocs.h"

namespace
{

const std::vector<std::pair<std::string, std::function<void(nfe::TNFe&)>>>& amostras()
{
    static const std::vector<std::pair<std::string, std::function<void(nfe::TNFe&)>>> lista = {
        {"nfce-simples", nfe::testdocs::NFCeSimplesNacional}, {"nfce-normal", nfe::testdocs::NFCeRegimeNormal},
        {"nfe", nfe::testdocs::NFeModelo55},                   {"nfce-50", nfe::testdocs::NFCe50Itens},
        {"nfe-completa", nfe::testdocs::NFeCompleta},
    };
    return lista;
}

void uso(std::ostream& out)
{
    out << "uso: nfe-check sample KIND [--template]\n  KIND:";
    for (const auto& [nome, _] : amostras())
        out << ' ' << nome;
    out << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || args.size() > 3 || args[0] != "sample" ||
        (args.size() == 3 && args[2] != "--template")) {
        uso(std::cerr);
        return 2;
    }
    for (const auto& [nome, montar] : amostras()) {
        if (nome != args[1])
            continue;
        nfe::TNFe doc;
        montar(doc);
        nfe::TNFeW w(doc);
        if (args.size() == 3)
            w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
        const bool ok = w.GerarXml();
        std::cout << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << w.Gerador.ArquivoFormatoXML << '\n';
        for (const std::string& alerta : w.Gerador.ListaDeAlertas)
            std::cerr << alerta << '\n';
        return ok ? 0 : 1;
    }
    std::cerr << "documento desconhecido: " << args[1] << '\n';
    uso(std::cerr);
    return 2;
}
