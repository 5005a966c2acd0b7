// port-send: sends a text through the device port.
//   port-send PORTA TEXTO [--log ARQ]   opens PORTA, sends TEXTO, closes
//   port-send --listar                  prints the ports found, one a line;
//                                       on stderr, what was searched when
//                                       none was found, and the device nodes
//                                       this user may not open, with the
//                                       group that opens them
// Exit status 0 on success, 1 on a failure (its message on stderr), 2 on bad
// arguments.

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CommandLine.h"
#include "DevicePort.h"
#include "ZURoDevice.h"

namespace
{

const char* const kUso =
    "uso: port-send PORTA TEXTO [--log ARQ]   envia TEXTO pela porta\n"
    "       port-send --listar                  lista as portas encontradas, uma por linha\n"
    "  PORTA: COM1 (/dev/ttyS0), /dev/ttyUSB0, LPT1, USB:..., RAW:FILA, BTH:NOME, TCP:HOST:PORTA,\n"
    "         FILE:ARQ; PDV_PORTAS leva COMn e LPTn a outros caminhos (\"COM1=/dev/ttyUSB0\")\n"
    "  --log ARQ  acrescenta ao arquivo o registro da porta\n"
    "Sem porta encontrada, --listar diz na saída de erro onde procurou; um dispositivo que este\n"
    "usuário não pode abrir é dito com o grupo que dá acesso (dialout, lp).\n"
    "Saída: 0 feito (também uma lista vazia), 1 falha (a mensagem na saída de erro), 2 argumentos\n"
    "errados.\n";

std::string NomeDoUsuario()
{
    const passwd* usuario = ::getpwuid(::geteuid());
    return usuario ? usuario->pw_name : std::to_string(::geteuid());
}

// Why this user cannot open the device node, or empty when it can (or it is not there). A node
// whose group may read and write it names that group; one only its owner opens names the owner
// and the group a Debian system gives such nodes.
std::string SemAcesso(const std::string& no, const char* grupoComum)
{
    struct stat st {};
    if (::stat(no.c_str(), &st) != 0 || ::access(no.c_str(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    const group* grupo = ::getgrgid(st.st_gid);
    const std::string nomeGrupo = grupo ? grupo->gr_name : std::to_string(st.st_gid);
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return no + ": o grupo " + nomeGrupo + " dá acesso (sudo usermod -aG " + nomeGrupo + " " + NomeDoUsuario() +
               "; vale a partir do próximo login)";
    const passwd* dono = ::getpwuid(st.st_uid);
    return no + ": só o dono (" + (dono ? dono->pw_name : std::to_string(st.st_uid)) +
           ") a abre; num sistema Debian o grupo " + grupoComum + " dá acesso a ela";
}

// On stderr: where --listar looked, when it found nothing, and every device node there that this
// user may not open.
void ExplicarLista(bool vazia)
{
    const char* portas = std::getenv("PDV_PORTAS");
    const char* cups = std::getenv("CUPS_SERVER");
    if (vazia)
        std::cerr << "port-send: nenhuma porta encontrada. Procurei:\n"
                  << "  USB: impressoras e adaptadores USB-serial (/sys/bus/usb/devices)\n"
                  << "  seriais: COM1 a COM64 (" << platform::MapDevicePortName("COM1") << " a "
                  << platform::MapDevicePortName("COM64") << (portas && *portas ? "; PDV_PORTAS=" : "")
                  << (portas ? portas : "") << "), /dev/ttyUSB*, /dev/ttyACM*\n"
                  << "  spooler: as filas de impressão do CUPS (" << (cups && *cups ? cups : "servidor local")
                  << ")\n"
                  << "  Bluetooth: os dispositivos pareados (BlueZ)\n";
    std::vector<std::pair<std::string, const char*>> nos;
    for (int i = 1; i <= 64; ++i)
        nos.emplace_back(platform::MapDevicePortName("COM" + std::to_string(i)), "dialout");
    for (const char* padrao : {"/dev/ttyUSB*", "/dev/ttyACM*", "/dev/rfcomm*"})
        for (const std::string& no : platform::ListDeviceNodes(padrao))
            nos.emplace_back(no, "dialout");
    for (const char* padrao : {"/dev/usb/lp*", "/dev/lp*"})
        for (const std::string& no : platform::ListDeviceNodes(padrao))
            nos.emplace_back(no, "lp");
    bool cabecalho = false;
    for (const auto& [no, grupo] : nos) {
        const std::string motivo = SemAcesso(no, grupo);
        if (motivo.empty())
            continue;
        if (!cabecalho)
            std::cerr << "port-send: dispositivos que o usuário " << NomeDoUsuario() << " não pode abrir:\n";
        cabecalho = true;
        std::cerr << "  " << motivo << '\n';
    }
}

int Enviar(const std::vector<std::string>& args)
{
    const cli::Options opcoes(args, {{"--log"}, {"--listar", false}});
    const std::vector<std::string>& posicionais = opcoes.Positional();
    const bool listar = opcoes.Has("--listar");
    cli::ArgCount(posicionais, listar ? 0 : 2, listar ? 0 : 2);
    try {
        TZURoDevice device;
        if (listar) {
            std::vector<std::string> portas;
            device.AcharPortas(portas);
            for (const std::string& p : portas)
                std::cout << p << '\n';
            std::cout.flush();
            ExplicarLista(portas.empty());
            return 0;
        }
        device.SetArqLOG(opcoes.Value("--log"));
        device.SetPorta(posicionais[0]);
        device.Ativar();
        device.EnviaString(posicionais[1]);
        device.Desativar();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("port-send", kUso, argc, argv, Enviar);
}
