#pragma once
// Test support for the protocol query, events and voiding against the stand-in
// authority: one stand-in per test suite, a component configured from it with
// its folders in a fresh temporary folder, authorised notes placed straight
// into the stand-in's state folder, and the outside checkers (xmllint, xmlsec1).

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "EventoTestSupport.h"
#include "SefazStandin.h"
#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeInutilizacao.h"
#include "nfeWebServices.h"

namespace eventosws
{

inline constexpr const char* kCNPJ = "11222333000181";
inline constexpr const char* kNProtAutorizacao = "135240000012345";

// A model 55 key of SP issued by the stand-in's certificate holder.
inline std::string ChaveSP(int numero = 12345, const std::string& modelo = "55", int serie = 1,
                           char tpEmis = '1')
{
    return eventoteste::Chave("35", kCNPJ, modelo, serie, numero, tpEmis);
}

class EventosStandin : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { sefaz = new standin::TSefazStandin; }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }

    void SetUp() override
    {
        sefaz->Controle("{}");
        sefaz->Configurar(nfe);
        nfe::TConfiguracoesNFe& c = nfe.Configuracoes();
        c.Arquivos().SetPathSalvar(pasta / "docs");
        c.Arquivos().SetPathEvento(pasta / "eventos");
        c.Arquivos().SetPathInu(pasta / "inu");
        c.Arquivos().SetPathNFe(pasta / "nfe");
        nfe.OnGerarLog = [this](const std::string& m, bool&) { log += m + "\n"; };
    }

    // An authorised note in the stand-in's state, as its authorisation would leave it.
    static void Autorizar(const std::string& chave, const std::string& nProt = kNProtAutorizacao)
    {
        sefaz->pasta.Escrever(
            "estado/autorizadas/" + chave + "-procNFe.xml",
            "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><protNFe versao=\"4.00\">"
            "<infProt Id=\"ID" +
                nProt + "\"><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><chNFe>" + chave +
                "</chNFe><dhRecbto>2024-01-15T10:00:00-03:00</dhRecbto><nProt>" + nProt +
                "</nProt><digVal>q2Vv4pA0mSE0B3RTsyBVqU1fI0E=</digVal><cStat>100</cStat>"
                "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>");
    }

    std::string Erro(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(sem exceção)";
    }

    // The files of a folder (and its sub-folders) whose names end so.
    static std::vector<std::string> Arquivos(const std::string& pastaRaiz, const std::string& fim)
    {
        std::vector<std::string> r;
        std::error_code ec;
        if (!std::filesystem::exists(pastaRaiz, ec))
            return r;
        for (const auto& e : std::filesystem::recursive_directory_iterator(pastaRaiz))
            if (e.is_regular_file() && e.path().filename().string().ends_with(fim))
                r.push_back(e.path().string());
        std::sort(r.begin(), r.end());
        return r;
    }

    static std::string Xmllint(const std::string& arquivo, const std::string& schema)
    {
        return standin::Xmllint(arquivo, schema);
    }
    static std::string Xmlsec(const std::string& arquivo, const std::string& idAttr)
    {
        return sefaz->Xmlsec(arquivo, idAttr);
    }

    static standin::TSefazStandin* sefaz;
    PastaTemporaria pasta;
    nfe::TZURoNFe nfe;
    std::string log;
};

inline standin::TSefazStandin* EventosStandin::sefaz = nullptr;

} // namespace eventosws
