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

#include "CommandLine.h"
#include "IniFile.h"
#include "NfeCheckCommands.h"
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

int ComandoEventosWS(const std::vector<std::string>& todos)
{
    const bool comConfig = todos[0] == "--config";
    const std::string config = comConfig ? todos[1] : "nfe.ini";
    const std::string& comando = todos[comConfig ? 2 : 0];
    // args: the command and its words, as "nfe-check consultar KEY" has them.
    std::vector<std::string> args = nfecheck::ArgsAfterName(todos);
    const size_t n = comando == "consultar" ? 1 : comando == "cancelar" ? 3 : 5;
    cli::ArgCount(args, n, n);
    args.insert(args.begin(), comando);
    int ano = 0, serie = 0, inicial = 0, final = 0;
    if (comando == "inutilizar") {
        ano = cli::IntArg("ANO", args[1], 0, 999999999);
        serie = cli::IntArg("SERIE", args[2], 0, 999999999);
        inicial = cli::IntArg("INICIAL", args[3], 0, 999999999);
        final = cli::IntArg("FINAL", args[4], 0, 999999999);
    }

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

const nfecheck::NfeCheckRegistrar kConsultar("consultar", "KEY", ComandoEventosWS,
                                             nfecheck::Config::optional);
const nfecheck::NfeCheckRegistrar kCancelar("cancelar", "KEY NPROT JUSTIFICATIVA", ComandoEventosWS,
                                            nfecheck::Config::optional);
const nfecheck::NfeCheckRegistrar kInutilizar("inutilizar", "ANO SERIE INICIAL FINAL JUSTIFICATIVA",
                                              ComandoEventosWS, nfecheck::Config::optional);

} // namespace
