// nfe-check [--config FILE] consultar KEY
// nfe-check [--config FILE] cancelar KEY NPROT JUSTIFICATIVA
// nfe-check [--config FILE] inutilizar ANO SERIE INICIAL FINAL JUSTIFICATIVA
//
// Ask the configured authority for a document's situation, cancel it by event,
// or void a range of numbers of the configured model and series, for the
// holder of the configured certificate. Each prints the status line
// "cStat - xMotivo" (the event's own for a cancellation) and, on the next line,
// the file written (the answer of the query, the stored event, the voiding
// document) when there is one. Exit 0 when the authority accepted (query 100,
// 101...; event registered; range voided), 1 otherwise; a failure prints its
// message to standard error and exits 1; wrong arguments exit 2.
//
// FILE is an NF-e configuration INI ("nfe.ini" of the current folder when not
// given). Its [DFe] key CABundle, when present, names the CA file the server is
// checked against (a stand-in's own CA).

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "IniFile.h"
#include "ZURoDates.h"
#include "ZURoFiles.h"
#include "ZURoNFe.h"
#include "ZURoText.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeInutilizacao.h"
#include "nfeWebServices.h"

namespace
{

int Uso()
{
    std::cerr << "uso: nfe-check [--config FILE] consultar KEY\n"
                 "     nfe-check [--config FILE] cancelar KEY NPROT JUSTIFICATIVA\n"
                 "     nfe-check [--config FILE] inutilizar ANO SERIE INICIAL FINAL JUSTIFICATIVA\n";
    return 2;
}

bool Numero(const std::string& texto, int& valor)
{
    if (texto.empty() || texto.size() > 9 || !IsAllDigits(texto))
        return false;
    valor = std::stoi(texto);
    return true;
}

void Configurar(nfe::TZURoNFe& componente, const std::string& arquivo)
{
    platform::TMemIniFile ini(arquivo);
    componente.Configuracoes().LerIni(ini);
    const std::string ca = ini.ReadString("DFe", "CABundle", "");
    if (!ca.empty())
        componente.SSL().SetCABundle(ca);
}

void Arquivo(const std::string& caminho)
{
    std::error_code ec;
    if (!caminho.empty() && std::filesystem::exists(caminho, ec))
        std::cout << caminho << '\n';
}

} // namespace

int ComandoEventosWS(const std::vector<std::string>& todos)
{
    std::vector<std::string> args = todos;
    std::string config = "nfe.ini";
    if (args.size() >= 2 && args[0] == "--config") {
        config = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || (args[0] != "consultar" && args[0] != "cancelar" && args[0] != "inutilizar"))
        return -1;
    const std::string& comando = args[0];
    if ((comando == "consultar" && args.size() != 2) || (comando == "cancelar" && args.size() != 4) ||
        (comando == "inutilizar" && args.size() != 6))
        return Uso();

    try {
        nfe::TZURoNFe componente;
        Configurar(componente, config);

        if (comando == "consultar") {
            componente.Consultar(args[1]);
            nfe::TNFeConsulta& c = componente.WebServices().Consulta();
            std::cout << c.cStat() << " - " << c.XMotivo() << '\n';
            Arquivo(WithTrailingBackslash(componente.Configuracoes().Arquivos().PathSalvar()) + c.NFeChave() +
                    "-sit.xml");
            return componente.CstatProcessado(c.cStat()) || componente.CstatCancelada(c.cStat()) ? 0 : 1;
        }

        if (comando == "cancelar") {
            nfe::evento::TEventoNFe& lote = componente.EventoNFe();
            lote.Evento().Clear();
            nfe::evento::TInfEvento& ev = lote.Evento().New()->InfEvento;
            ev.chNFe = KeepDigits(args[1]);
            ev.tpEvento = TfisTpEvento::teCancelamento;
            ev.dhEvento = Now();
            ev.detEvento.nProt = args[2];
            ev.detEvento.xJust = args[3];
            componente.EnviarEvento(1);
            const nfe::evento::TRetInfEvento& r = lote.Evento().GetItem(0)->RetInfEvento;
            std::cout << r.cStat << " - " << r.xMotivo << '\n';
            Arquivo(r.NomeArquivo);
            return r.cStat == 135 || r.cStat == 136 || r.cStat == 155 ? 0 : 1;
        }

        int ano = 0, serie = 0, inicial = 0, final = 0;
        if (!Numero(args[1], ano) || !Numero(args[2], serie) || !Numero(args[3], inicial) ||
            !Numero(args[4], final))
            return Uso();
        nfe::TNFeInutilizacao& inu = componente.WebServices().Inutilizacao();
        int rc = 0;
        try {
            componente.Inutilizar(componente.SSL().CertCNPJ(), args[5], ano, serie, inicial, final);
        } catch (const std::exception&) {
            // An answer other than 102 is reported by its status line below.
            if (inu.cStat() == 0)
                throw;
            rc = 1;
        }
        std::cout << inu.cStat() << " - " << inu.xMotivo() << '\n';
        if (!inu.XML_ProcInutNFe().empty())
            Arquivo(inu.NomeArquivo);
        return rc;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
