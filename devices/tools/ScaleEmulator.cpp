/*
 * Plays the scale side of a pseudo-terminal: requests arriving on the master get scripted replies,
 * and periodic rules write by themselves. The constructor readies the pair, rules are added, and
 * Iniciar starts the thread that runs Executar, which picks a rule and hands it to Escrever. Rules
 * must be in place before Iniciar, because the thread reads the list without a lock. Only the
 * record of received bytes is shared under the mutex; an atomic flag carries the stop.
 */
#include "ScaleEmulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace
{
using Relogio = std::chrono::steady_clock;

// Raw mode turns off echo, line buffering and newline translation; with echo on, the scale's own
// replies would come back to the master as requests.
void tornarCru(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

// Writes what the line takes; when nobody reads the scale for a while (a
// full input queue), the rest of the frame is dropped as a real line would.
void escreverTudo(int fd, const std::string& bytes)
{
    size_t feito = 0;
    while (feito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            pollfd p{fd, POLLOUT, 0};
            if (errno == EAGAIN && ::poll(&p, 1, 50) > 0)
                continue;
            return;
        }
        feito += static_cast<size_t>(n);
    }
}
} // namespace

ScaleEmulator::ScaleEmulator()
{
    fMestre = posix_openpt(O_RDWR | O_NOCTTY);
    if (fMestre < 0 || grantpt(fMestre) != 0 || unlockpt(fMestre) != 0)
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    char nome[128] = {};
    if (ptsname_r(fMestre, nome, sizeof nome) != 0)
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    fCaminho = nome;
    tornarCru(fMestre);
    ::fcntl(fMestre, F_SETFL, ::fcntl(fMestre, F_GETFL) | O_NONBLOCK);
    // The emulator keeps the slave open too: the line stays raw before the
    // scale component opens it, and the master never sees a hang-up between
    // two openings.
    fEscravo = ::open(nome, O_RDWR | O_NOCTTY);
    if (fEscravo < 0)
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    tornarCru(fEscravo);
}

ScaleEmulator::~ScaleEmulator()
{
    // The thread uses the master descriptor, so it must be joined before the close.
    Parar();
    if (fEscravo >= 0)
        ::close(fEscravo);
    if (fMestre >= 0)
        ::close(fMestre);
}

void ScaleEmulator::AdicionarRegra(Regra regra)
{
    // Zero would give Escrever's loop no pass, leaving the reply unsent.
    if (regra.Pedacos < 1)
        regra.Pedacos = 1;
    fRegras.push_back(std::move(regra));
}

void ScaleEmulator::Iniciar()
{
    // Assigning over a joinable std::thread would terminate the program; after Parar, a new start
    // is possible.
    if (fThread.joinable())
        return;
    fParar = false;
    fThread = std::thread([this] { Executar(); });
}

void ScaleEmulator::Parar()
{
    // A sleep already begun in Escrever runs to its end, so the join can last as long as a rule's
    // delay.
    fParar = true;
    if (fThread.joinable())
        fThread.join();
}

std::string ScaleEmulator::Recebido() const
{
    std::lock_guard<std::mutex> trava(fMutex);
    return fRecebido;
}

void ScaleEmulator::LimparRecebido()
{
    // Clears the record only; a half-received request in Executar can still be completed.
    std::lock_guard<std::mutex> trava(fMutex);
    fRecebido.clear();
}

void ScaleEmulator::Escrever(const Regra& regra)
{
    if (regra.AtrasoMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(regra.AtrasoMs));
    const size_t total = regra.Resposta.size();
    const size_t pedacos = std::min<size_t>(static_cast<size_t>(regra.Pedacos), std::max<size_t>(total, 1));
    size_t inicio = 0;
    for (size_t i = 0; i < pedacos && !fParar; ++i) {
        // Cutting by proportion spreads the remainder: 10 bytes in 3 pieces end at 3, 6 and 10.
        const size_t fim = total * (i + 1) / pedacos;
        escreverTudo(fMestre, regra.Resposta.substr(inicio, fim - inicio));
        inicio = fim;
        if (i + 1 < pedacos && regra.IntervaloPedacosMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(regra.IntervaloPedacosMs));
    }
}

void ScaleEmulator::Executar()
{
    std::vector<Relogio::time_point> proximos(fRegras.size(), Relogio::now());
    for (size_t i = 0; i < fRegras.size(); ++i)
        proximos[i] += std::chrono::milliseconds(fRegras[i].PeriodoMs);
    // Kept across reads, so a request split between two of them still matches.
    std::string pendente;
    while (!fParar) {
        // The 5 ms limit lets periods and the stop flag be checked while nothing arrives.
        pollfd p{fMestre, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(fMestre, buf, sizeof buf);
            if (n > 0) {
                {
                    // The lock ends before any reply, so Recebido never waits through a rule's
                    // delay.
                    std::lock_guard<std::mutex> trava(fMutex);
                    fRecebido.append(buf, static_cast<size_t>(n));
                }
                pendente.append(buf, static_cast<size_t>(n));
                // Answer each request found, earliest first, once per request.
                bool achou = true;
                while (achou && !fParar) {
                    achou = false;
                    size_t melhor = std::string::npos;
                    size_t fim = 0;
                    const Regra* regra = nullptr;
                    for (const Regra& r : fRegras) {
                        if (r.PeriodoMs > 0)
                            continue;
                        const size_t pos = r.Pedido.empty() ? (pendente.empty() ? std::string::npos : 0)
                                                            : pendente.find(r.Pedido);
                        // The strict comparison gives a tie to the rule added first.
                        if (pos != std::string::npos && (melhor == std::string::npos || pos < melhor)) {
                            melhor = pos;
                            fim = r.Pedido.empty() ? pendente.size() : pos + r.Pedido.size();
                            regra = &r;
                        }
                    }
                    if (regra != nullptr) {
                        // Bytes before the match go too: with "xWP" pending and rules "P" and "W",
                        // "xW" is erased and "W" answered, then "P".
                        pendente.erase(0, fim);
                        Escrever(*regra);
                        achou = true;
                    }
                }
                // Bounds unmatched input, keeping a tail where a request may have begun.
                if (pendente.size() > 4096)
                    pendente.erase(0, pendente.size() - 64);
            }
        }
        const auto agora = Relogio::now();
        for (size_t i = 0; i < fRegras.size() && !fParar; ++i)
            if (fRegras[i].PeriodoMs > 0 && agora >= proximos[i]) {
                Escrever(fRegras[i]);
                // Counted from the end of the write, so late periods don't pile up.
                proximos[i] = Relogio::now() + std::chrono::milliseconds(fRegras[i].PeriodoMs);
            }
    }
}
