#pragma once
// Test support: a stand-in tax authority of this test process, started by
// scripts/sefaz-standin in a fresh folder on a free port and stopped by its
// PID when the object goes, and a component configured from its nfe.ini.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "IniFile.h"
#include "PastaTemporaria.h"
#include "ZURoNFe.h"

namespace standin
{

// Runs a shell command; its standard output, and its exit code in rc.
inline std::string Executar(const std::string& comando, int* rc = nullptr)
{
    std::string saida;
    FILE* p = ::popen(comando.c_str(), "r");
    if (!p)
        return saida;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        saida.append(buf.data(), n);
    const int st = ::pclose(p);
    if (rc)
        *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return saida;
}

// xmllint --schema with the project's NF-e schema of that name: empty when the file passes, else
// what xmllint said.
inline std::string Xmllint(const std::string& arquivo, const std::string& schema)
{
    int rc = 0;
    const std::string saida = Executar("xmllint --noout --schema '" + std::string(PDV_SOURCE_DIR) +
                                           "/schemas/nfe-4.00/" + schema + "' '" + arquivo + "' 2>&1",
                                       &rc);
    return rc == 0 ? std::string() : saida;
}

class TSefazStandin
{
  public:
    TSefazStandin()
    {
        int rc = 0;
        const std::string saida = Executar(std::string(SEFAZ_STANDIN) + " start " + pasta.Str() + " 2>&1", &rc);
        if (rc != 0)
            ADD_FAILURE() << "stand-in did not start: " << saida;
        Controle("{}");
    }
    ~TSefazStandin() { Executar(std::string(SEFAZ_STANDIN) + " stop " + pasta.Str()); }

    std::string Dir() const { return pasta.Str(); }
    // How the next answers go (controle.json); "{}" for the normal ones. The tests run the checkout
    // on clocks of their own, so the emission time of an NFC-e is not checked against the
    // stand-in's clock unless the text says "toleranciaEmissao" itself.
    // The stand-in reads the file on every request and while it holds one, so the new text takes
    // its place at once (written beside it, then renamed): a reader never finds it empty or half
    // written, which it would take for "{}" (letting held requests go, answering normally).
    void Controle(const std::string& json) const
    {
        pasta.Escrever("controle.json.novo", SemAtrasoDeEmissao(json));
        std::filesystem::rename(pasta / "controle.json.novo", pasta / "controle.json");
    }
    static std::string SemAtrasoDeEmissao(const std::string& json)
    {
        const auto abre = json.find('{');
        if (abre == std::string::npos || json.find("\"toleranciaEmissao\"") != std::string::npos)
            return json;
        const auto seguinte = json.find_first_not_of(" \t\r\n", abre + 1);
        const bool vazio = seguinte != std::string::npos && json[seguinte] == '}';
        return json.substr(0, abre + 1) + R"("toleranciaEmissao": false)" + (vazio ? "" : ", ") +
               json.substr(abre + 1);
    }
    // "kind count" lines of the stand-in's store.
    int Contagem(const std::string& tipo) const
    {
        std::istringstream in(Executar("/usr/bin/python3 -B " + std::string(PDV_SOURCE_DIR) +
                                       "/nfe/ws/standin/sefaz_standin.py contar " + pasta.Str()));
        std::string nome;
        int n = 0;
        while (in >> nome >> n)
            if (nome == tipo)
                return n;
        return -1;
    }
    // xmlsec1 --verify with the stand-in's CA, the Id attribute of `idAttr`: empty when every
    // signature of the file verifies, else what xmlsec1 said.
    std::string Xmlsec(const std::string& arquivo, const std::string& idAttr = "infNFe") const
    {
        int rc = 0;
        const std::string saida = Executar("xmlsec1 --verify --trusted-pem '" + Dir() + "certs/ca.pem' --id-attr:Id " +
                                               idAttr + " '" + arquivo + "' 2>&1",
                                           &rc);
        return rc == 0 ? std::string() : saida;
    }
    // The component reads the stand-in's configuration and trusts its CA.
    void Configurar(nfe::TZURoNFe& c) const
    {
        platform::TMemIniFile ini(pasta / "nfe.ini");
        c.Configuracoes().LerIni(ini);
        c.SSL().SetCABundle(ini.ReadString("DFe", "CABundle", ""));
    }

    PastaTemporaria pasta;
};

} // namespace standin
