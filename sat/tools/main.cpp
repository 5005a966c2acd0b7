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
//
// Exit code 0 when the device did what was asked (its reply code of success: 04000, 13000, 10000,
// 06000, 07000; for sessao any reply of the session consulted), 1 when it refused (06010,
// 07002...) or failed, 2 for wrong arguments, which are checked before the device library loads.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FileIO.h"
#include "PathMap.h"
#include "ZURoIntegrador.h"
#include "ZURoSAT.h"
#include "ZURoText.h"
#include "fisUF.h"

namespace
{

const char* const kUso =
    "uso: sat-check [--lib ARQUIVO] [--codigo CODIGO] [--pasta PASTA] [--log ARQUIVO]\n"
    "                 [--entrada PASTA --saida PASTA [--timeout SEGUNDOS]] COMANDO\n"
    "  ativar CNPJ UF           ativação (subcomando 1); UF é o código IBGE do estado (35)\n"
    "  associar CNPJS ASSINATURA associação da assinatura (CNPJ da software house + emitente)\n"
    "  status                   status operacional\n"
    "  venda ARQUIVO            envia a venda do arquivo XML\n"
    "  cancelar ARQUIVO         cancela o CF-e emitido no arquivo (AD<chave>.xml)\n"
    "  sessao NUMERO            consulta uma sessão\n"
    "Para vender sat/tools/venda-exemplo.xml no emulador ou no integrador, antes:\n"
    "  ativar 11222333000181 35\n"
    "  associar 1671611400017211222333000181 \"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT\"\n"
    "Código de saída: 0 quando o SAT fez o que foi pedido, 1 quando recusou ou falhou, 2 para\n"
    "argumentos errados.\n";

// A command of the device: its words and the reply code of success.
struct Comando {
    const char* nome;
    size_t argumentos;
    int sucesso;
};

constexpr Comando kComandos[] = {
    {"ativar", 2, 4000}, {"associar", 2, 13000}, {"status", 0, 10000},
    {"venda", 1, 6000},  {"cancelar", 1, 7000},  {"sessao", 1, 0},
};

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

// The state's IBGE code; the abbreviation is refused with the code to give instead.
int LerUF(const std::string& texto)
{
    if (const int codigo = LookupUFCode(texto); codigo > 0 && !IsAllDigits(texto))
        throw cli::BadArgument("UF: informe o código IBGE do estado, não a sigla (" + texto + " = " +
                               std::to_string(codigo) + ")");
    const int codigo = cli::IntArg("UF", texto, 0, 99);
    if (!IsValidUFCode(codigo))
        throw cli::BadArgument("UF: \"" + texto + "\" não é o código IBGE de um estado");
    return codigo;
}

// True when the device did what was asked: the command's success code; for a session
// query, any reply but the query's own failures (11001 and on), since the session
// consulted may have been a refused sale.
bool Sucesso(const Comando& comando, int codigo)
{
    if (comando.sucesso == 0)
        return codigo != 0 && (codigo / 1000 != 11 || codigo == 11000);
    return codigo == comando.sucesso;
}

int Executar(const std::vector<std::string>& args)
{
    const cli::Options opcoes(
        args, {{"--lib"}, {"--codigo"}, {"--pasta"}, {"--log"}, {"--entrada"}, {"--saida"}, {"--timeout"}},
        true);
    const std::vector<std::string>& palavras = opcoes.Positional();
    if (palavras.empty())
        throw cli::BadArgument();
    const Comando* comando = nullptr;
    for (const Comando& c : kComandos)
        if (palavras[0] == c.nome)
            comando = &c;
    if (!comando)
        throw cli::BadArgument("comando desconhecido: " + palavras[0]);
    const std::vector<std::string> resto(palavras.begin() + 1, palavras.end());
    cli::ArgCount(resto, comando->argumentos, comando->argumentos);
    const std::string nome = comando->nome;

    // Every argument is checked before the device library is loaded.
    const int timeout = cli::IntArg("--timeout", opcoes.Value("--timeout", "0"), 0, 86400);
    int uf = 0, sessao = 0;
    if (nome == "ativar")
        uf = LerUF(resto[1]);
    else if (nome == "sessao")
        sessao = cli::IntArg("NUMERO", resto[0], 0, 999999);
    else if (nome == "venda" || nome == "cancelar")
        cli::FileArg("ARQUIVO", platform::MapWindowsPath(resto[0]));
    const std::string entrada = opcoes.Value("--entrada"), saida = opcoes.Value("--saida");
    const std::string pasta = opcoes.Value("--pasta");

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
            sat.SetNomeDLL(opcoes.Value("--lib", "SAT.DLL"));
        }
        sat.ArqLOG = opcoes.Value("--log");
        const std::string codigo = opcoes.Value("--codigo", "123456789");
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

        if (nome == "ativar") {
            sat.AtivarSAT(1, resto[0], uf);
        } else if (nome == "associar") {
            sat.AssociarAssinatura(resto[0], resto[1]);
        } else if (nome == "status") {
            sat.ConsultarStatusOperacional();
        } else if (nome == "venda") {
            sat.EnviarDadosVenda(LerArquivo(resto[0]));
        } else if (nome == "cancelar") {
            sat.CFe.SetAsXMLString(LerArquivo(resto[0]));
            sat.CancelarUltimaVenda();
        } else {
            sat.ConsultarNumeroSessao(sessao);
        }
        Mostrar(sat);
        const int cod = sat.Resposta.codigoDeRetorno;
        if (nome == "status" && cod == 10000)
            std::cout << "Serie: " << sat.Status.NSERIE << "\nLayout: " << sat.Status.VER_LAYOUT
                      << "\nEstado: " << TZURoSATStatus::EstadoOperacaoToStr(sat.Status.ESTADO_OPERACAO)
                      << '\n';
        if (cod == 6000)
            std::cout << "Chave: " << sat.CFe.infCFe.ID << "\nCFe: " << sat.CFe.ide.nCFe
                      << "\nTotal: " << sat.CFe.Total.vCFe.FormatBR() << '\n';
        if (cod == 7000)
            std::cout << "Chave: " << sat.CFeCanc.infCFe.ID << '\n';
        sat.DesInicializar();
        return Sucesso(*comando, cod) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cout << e.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("sat-check", kUso, argc, argv, Executar);
}
