// sat-check: runs SAT commands through the SAT component on a device library,
// so a person can try a library (the emulator or a maker's) without the
// checkout. Prints the reply, its code with the explanation, and what the
// component made of it.
//
//   sat-check [--lib ARQUIVO] [--codigo CODIGO] [--pasta PASTA] [--log ARQUIVO]
//             [--entrada PASTA --saida PASTA [--timeout SEGUNDOS]] COMANDO [ARGUMENTOS]
//
// With --entrada and --saida the commands go to an MF-e through the MF-e
// integrator's input and output folders (replies read as UTF-8) instead of a
// device library; scripts/integrador starts the integrator stand-in on two
// folders.
//
// With the emulator (build/sat/emulador/SAT.DLL): ativar 11222333000181 35;
// associar 1671611400017211222333000181 "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
// venda sat/tools/venda-exemplo.xml; cancelar <pasta>/Vendas/<aaaa>/<mm>/AD<chave>.xml.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "FileIO.h"
#include "PathMap.h"
#include "ZURoIntegrador.h"
#include "ZURoSAT.h"

namespace
{

void Uso(std::ostream& out)
{
    out << "uso: sat-check [--lib ARQUIVO] [--codigo CODIGO] [--pasta PASTA] [--log ARQUIVO]\n"
           "                 [--entrada PASTA --saida PASTA [--timeout SEGUNDOS]] COMANDO\n"
           "  ativar CNPJ UF           ativação (subcomando 1)\n"
           "  associar CNPJS ASSINATURA associação da assinatura (CNPJ da software house + emitente)\n"
           "  status                   status operacional\n"
           "  venda ARQUIVO            envia a venda do arquivo XML\n"
           "  cancelar ARQUIVO         cancela o CF-e emitido no arquivo (AD<chave>.xml)\n"
           "  sessao NUMERO            consulta uma sessão\n";
}

std::string LerArquivo(const std::string& nome)
{
    std::string bytes;
    if (!platform::ReadFileBytes(platform::MapWindowsPath(nome), bytes))
        throw EZURoSATErro("Arquivo não encontrado: " + nome);
    return bytes;
}

void Mostrar(TZURoSAT& sat)
{
    std::cout << "Resposta: " << sat.RespostaComando() << '\n';
    std::cout << "Codigo: " << sat.Resposta.codigoDeRetorno << " - "
              << MensagemRetornoSAT(sat.Resposta.codigoDeRetorno) << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string biblioteca = "SAT.DLL", codigo = "123456789", pasta, log, entrada, saida;
    int timeout = 0;
    std::size_t i = 0;
    for (; i + 1 < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
        if (args[i] == "--lib")
            biblioteca = args[i + 1];
        else if (args[i] == "--codigo")
            codigo = args[i + 1];
        else if (args[i] == "--pasta")
            pasta = args[i + 1];
        else if (args[i] == "--log")
            log = args[i + 1];
        else if (args[i] == "--entrada")
            entrada = args[i + 1];
        else if (args[i] == "--saida")
            saida = args[i + 1];
        else if (args[i] == "--timeout")
            timeout = std::atoi(args[i + 1].c_str());
        else
            break;
    }
    if (i >= args.size()) {
        Uso(std::cerr);
        return 2;
    }
    const std::string comando = args[i];
    const std::vector<std::string> resto(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    const auto precisa = [&](std::size_t n) {
        if (resto.size() < n) {
            Uso(std::cerr);
            std::exit(2);
        }
    };

    try {
        TZURoIntegrador integrador;
        TZURoSAT sat;
        if (!entrada.empty() || !saida.empty()) {
            integrador.SetPastaInput(entrada);
            integrador.SetPastaOutput(saida);
            if (timeout > 0)
                integrador.SetTimeout(timeout);
            sat.SetIntegrador(&integrador);
            sat.SetModelo(TZURoSATModelo::mfe_Integrador_XML);
            sat.Config.SetPaginaDeCodigo(65001);
        } else {
            sat.SetModelo(TZURoSATModelo::satDinamico_cdecl);
            sat.SetNomeDLL(biblioteca);
        }
        sat.ArqLOG = log;
        sat.OnGetcodigoDeAtivacao = [&](std::string& c) { c = codigo; };
        if (!pasta.empty()) {
            sat.ConfigArquivos.SetPastaCFeVenda(pasta + "/Vendas");
            sat.ConfigArquivos.SetPastaCFeCancelamento(pasta + "/Cancelamentos");
            sat.ConfigArquivos.SetPastaEnvio(pasta + "/Enviado");
            sat.ConfigArquivos.SalvarCFe = true;
            sat.ConfigArquivos.SalvarCFeCanc = true;
            sat.ConfigArquivos.SalvarEnvio = true;
            sat.ConfigArquivos.SepararPorAno = true;
            sat.ConfigArquivos.SetSepararPorMes(true);
        }
        sat.Inicializar();

        if (comando == "ativar") {
            precisa(2);
            sat.AtivarSAT(1, resto[0], std::stoi(resto[1]));
        } else if (comando == "associar") {
            precisa(2);
            sat.AssociarAssinatura(resto[0], resto[1]);
        } else if (comando == "status") {
            sat.ConsultarStatusOperacional();
        } else if (comando == "venda") {
            precisa(1);
            sat.EnviarDadosVenda(LerArquivo(resto[0]));
        } else if (comando == "cancelar") {
            precisa(1);
            sat.CFe.SetAsXMLString(LerArquivo(resto[0]));
            sat.CancelarUltimaVenda();
        } else if (comando == "sessao") {
            precisa(1);
            sat.ConsultarNumeroSessao(std::stoi(resto[0]));
        } else {
            std::cerr << "comando desconhecido: " << comando << '\n';
            Uso(std::cerr);
            return 2;
        }
        Mostrar(sat);
        const int cod = sat.Resposta.codigoDeRetorno;
        if (comando == "status" && cod == 10000)
            std::cout << "Serie: " << sat.Status.NSERIE << "\nLayout: " << sat.Status.VER_LAYOUT
                      << "\nEstado: " << TZURoSATStatus::EstadoOperacaoToStr(sat.Status.ESTADO_OPERACAO)
                      << '\n';
        if (cod == 6000 || (comando == "sessao" && sat.Resposta.codigoDeRetorno == 6000))
            std::cout << "Chave: " << sat.CFe.infCFe.ID << "\nCFe: " << sat.CFe.ide.nCFe
                      << "\nTotal: " << sat.CFe.Total.vCFe.FormatBR() << '\n';
        if (cod == 7000)
            std::cout << "Chave: " << sat.CFeCanc.infCFe.ID << '\n';
        sat.DesInicializar();
        return 0;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n';
        return 1;
    }
}
