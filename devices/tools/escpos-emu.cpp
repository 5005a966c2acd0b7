// escpos-emu: an ESC/POS receipt printer played by a program, for tests and
// the demo. It decodes what it receives into a transcript of the paper
// (transcricao.txt in the output folder, PNG files for rasters beside it) and
// answers DLE EOT and GS "I" from the state given at start.
//
//   escpos-emu [--porta N | --pty] [--estado E] [--saida DIR] [--silencioso]
//              [--parar-leitura]
//       listens on 127.0.0.1:N (0 = any free port) or on a pseudo-terminal and
//       prints the port text to use ("TCP:127.0.0.1:N" or the pty path) on the
//       first line of its output; runs until SIGTERM or SIGINT, sleeping while
//       no client writes (no wake-up of its own).
//       E: pronto (default), pouco-papel, sem-papel, tampa-aberta, offline,
//       gaveta-aberta. --silencioso never answers; --parar-leitura accepts a
//       connection and then reads nothing.
//       --dialeto D reads and answers as a printer of that family: bematech,
//       elgin, daruma, diebold, custom, star, zjiang, gprinter, datecs, sunmi,
//       epsonp2 (default: ESC/POS).
//       --cheque N gives the printer a slip station with MICR: the slip status
//       says "waiting" for N readings, then "top of form" (N < 0: the slip
//       never comes); --cmc7 LINHA is the MICR line FS "b" answers.
//       --enquanto-trava ARQ ends it, as SIGTERM does, once no other process
//       holds the lock (flock) of the file ARQ: the demo's checkouts hold it
//       while they run.
//   escpos-emu --decodificar ARQ [--saida DIR] [--dialeto D]
//       decodes a file (a FILE: port's output) and prints the transcript.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "CommandLine.h"
#include "EscPosDecoder.h"

namespace
{

volatile std::sig_atomic_t gParar = 0;

void AoSinal(int)
{
    gParar = 1;
}

// SIGTERM and SIGINT are blocked while serving and let in only while it sleeps in Esperar, so a
// stop that comes between two waits is not lost and an idle emulator sleeps with no wake-up of
// its own.
sigset_t gSemParada;

struct Opcoes {
    int porta = 9100;
    bool pty = false;
    TEstadoEmulador estado = TEstadoEmulador::Pronto;
    std::string saida;
    bool silencioso = false;
    bool pararLeitura = false;
    std::string decodificar;
    std::string dialeto;
    int cheque = -1;
    std::string cmc7;
    std::string trava;
};

// The file of --enquanto-trava, opened by this process (a description of its
// own, so its whole lock is refused while any other process holds one), or -1.
int gTrava = -1;

// Whether serving goes on: no stop asked, and, tied to a lock, another
// process still holds it (asked twice a second at most; a whole lock taken
// to ask is let go at once).
bool Continuar()
{
    if (gParar)
        return false;
    if (gTrava < 0)
        return true;
    static auto proxima = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() < proxima)
        return true;
    proxima = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    if (::flock(gTrava, LOCK_EX | LOCK_NB) != 0)
        return true;
    ::flock(gTrava, LOCK_UN);
    gParar = 1;
    return false;
}

// Sleeps until `fd` is readable (none: until a signal only) or a stop signal comes: 1 readable,
// 0 woken by a signal, -1 an error. Tied to a lock (--enquanto-trava), it looks again every
// 500 ms, since the other process letting the lock go sends nothing.
int Esperar(int fd)
{
    pollfd p{fd, POLLIN, 0};
    const timespec meioSegundo{0, 500 * 1000 * 1000};
    const int pronto = ::ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, gTrava >= 0 ? &meioSegundo : nullptr,
                               &gSemParada);
    if (pronto < 0)
        return errno == EINTR ? 0 : -1;
    return pronto > 0 ? 1 : 0;
}

void GravarTranscricao(const Opcoes& o, TEscPosDecoder& d)
{
    if (o.saida.empty())
        return;
    const std::string final = o.saida + "/transcricao.txt";
    const std::string temp = final + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << d.Transcricao();
    }
    std::rename(temp.c_str(), final.c_str());
}

// Serves one connection (or the pty) until it closes or a stop is asked.
void Servir(int fd, const Opcoes& o, TEscPosDecoder& d)
{
    d.OnResposta = [&](const Bytes& r) {
        if (!o.silencioso)
            (void)!::write(fd, r.data(), r.size());
    };
    while (Continuar()) {
        // --parar-leitura: the connection stays unread until the stop.
        const int pronto = Esperar(o.pararLeitura ? -1 : fd);
        if (pronto <= 0 || o.pararLeitura)
            continue;
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == EIO)) {
                ::usleep(20000);
                continue;
            }
            return;
        }
        d.Alimentar(Bytes(buf, static_cast<size_t>(n)));
        GravarTranscricao(o, d);
    }
}

const char* const kUso =
    "uso: escpos-emu [--porta N | --pty] [--estado E] [--saida DIR] [--silencioso] [--parar-leitura]\n"
    "                  [--dialeto D] [--cheque N] [--cmc7 LINHA] [--enquanto-trava ARQ]\n"
    "       escpos-emu --decodificar ARQ [--saida DIR] [--dialeto D]\n"
    "  E: pronto, pouco-papel, sem-papel, tampa-aberta, offline, gaveta-aberta\n"
    "  D: bematech, elgin, daruma, diebold, custom, star, zjiang, gprinter, datecs, sunmi, epsonp2\n";

Opcoes LerOpcoes(const std::vector<std::string>& args)
{
    const cli::Options lidas(args, {{"--porta"},
                                    {"--pty", false},
                                    {"--estado"},
                                    {"--saida"},
                                    {"--silencioso", false},
                                    {"--parar-leitura", false},
                                    {"--decodificar"},
                                    {"--dialeto"},
                                    {"--cheque"},
                                    {"--cmc7"},
                                    {"--enquanto-trava"}});
    cli::ArgCount(lidas.Positional(), 0, 0);
    Opcoes o;
    if (lidas.Has("--porta"))
        o.porta = cli::IntArg("--porta", lidas.Value("--porta"), 0, 65535);
    o.pty = lidas.Has("--pty");
    if (lidas.Has("--estado") && !EstadoEmuladorPorNome(lidas.Value("--estado"), o.estado))
        throw cli::BadArgument("--estado: estado desconhecido: " + lidas.Value("--estado"));
    o.saida = lidas.Value("--saida");
    o.silencioso = lidas.Has("--silencioso");
    o.pararLeitura = lidas.Has("--parar-leitura");
    o.dialeto = lidas.Value("--dialeto");
    if (lidas.Has("--dialeto") && !DialetoEmuladorValido(o.dialeto))
        throw cli::BadArgument("--dialeto: dialeto desconhecido: " + o.dialeto);
    if (lidas.Has("--cheque")) {
        o.cheque = cli::IntArg("--cheque", lidas.Value("--cheque"), -1000000, 1000000);
        // -1 is "no slip station"; any negative count given means a slip that never comes.
        if (o.cheque == -1)
            o.cheque = -2;
    }
    o.cmc7 = lidas.Value("--cmc7");
    o.trava = lidas.Value("--enquanto-trava");
    if (lidas.Has("--decodificar"))
        o.decodificar = cli::FileArg("--decodificar", lidas.Value("--decodificar"));
    return o;
}

int Emular(const std::vector<std::string>& args)
{
    const Opcoes o = LerOpcoes(args);

    TEscPosDecoder decodificador(o.saida);
    decodificador.Dialeto = o.dialeto;
    if (!o.decodificar.empty()) {
        std::ifstream f(o.decodificar, std::ios::binary);
        if (!f) {
            std::cerr << "Arquivo: " << o.decodificar << " não encontrado\n";
            return 1;
        }
        decodificador.Alimentar(Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()));
        decodificador.Finalizar();
        std::cout << decodificador.Transcricao();
        return 0;
    }

    std::signal(SIGTERM, AoSinal);
    std::signal(SIGINT, AoSinal);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t parada;
    sigemptyset(&parada);
    sigaddset(&parada, SIGTERM);
    sigaddset(&parada, SIGINT);
    ::sigprocmask(SIG_BLOCK, &parada, &gSemParada);
    sigdelset(&gSemParada, SIGTERM);
    sigdelset(&gSemParada, SIGINT);
    if (!o.trava.empty()) {
        gTrava = ::open(o.trava.c_str(), O_RDONLY | O_CLOEXEC);
        if (gTrava < 0) {
            std::cerr << "escpos-emu: --enquanto-trava: " << o.trava << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    TRespostaEmulador respostas;
    respostas.Estado = o.estado;
    respostas.Dialeto = o.dialeto;
    respostas.LeiturasAteCheque = o.cheque;
    respostas.LinhaCMC7 = o.cmc7;
    decodificador.Responder = [&respostas](const Bytes& pedido) { return respostas.Responder(pedido); };

    if (o.pty) {
        const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (mestre < 0 || ::grantpt(mestre) != 0 || ::unlockpt(mestre) != 0) {
            std::cerr << "escpos-emu: pseudo-terminal indisponível\n";
            return 1;
        }
        termios t{};
        ::tcgetattr(mestre, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(mestre, TCSANOW, &t);
        const std::string escravo = ::ptsname(mestre);
        // Holding the slave open keeps the master readable between clients.
        const int segura = ::open(escravo.c_str(), O_RDWR | O_NOCTTY);
        if (segura >= 0) {
            ::tcgetattr(segura, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(segura, TCSANOW, &t);
        }
        std::cout << escravo << std::endl;
        Servir(mestre, o, decodificador);
        decodificador.Finalizar();
        GravarTranscricao(o, decodificador);
        return 0;
    }

    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int um = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    if (o.pararLeitura) {
        const int pequeno = 4096;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &pequeno, sizeof pequeno);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(o.porta));
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0) {
        std::cerr << "escpos-emu: porta " << o.porta << " indisponível: " << std::strerror(errno) << "\n";
        return 1;
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    std::cout << "TCP:127.0.0.1:" << ntohs(a.sin_port) << std::endl;
    while (Continuar()) {
        if (Esperar(s) <= 0)
            continue;
        const int c = ::accept(s, nullptr, nullptr);
        if (c < 0)
            continue;
        Servir(c, o, decodificador);
        ::close(c);
        decodificador.Finalizar();
        GravarTranscricao(o, decodificador);
    }
    ::close(s);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return cli::RunTool("escpos-emu", kUso, argc, argv, Emular);
}
