#pragma once
// A weighing scale on a pseudo-terminal, for tests and for trying the
// checkout without a scale. The scale side is the pty master; the path of the
// slave ("/dev/pts/N") is the port text the scale component opens.
//
// Rules say what the scale does:
// - on request bytes (ENQ, "P", "W", EOT, "{RW}", "D05", a price frame...)
//   it writes a reply after a delay, whole or cut into pieces written apart;
//   an empty request answers any bytes received;
// - with a period, it writes the reply every period by itself;
// - with no rule it stays silent.
// Everything received is recorded.
//
// The emulator runs its own thread; the rule list is fixed once started.
// Recebido and LimparRecebido may be called from any thread.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScaleEmulator
{
  public:
    struct Regra {
        std::string Pedido;   // bytes that trigger the reply; empty = any bytes
        std::string Resposta; // bytes written back
        int AtrasoMs = 0;     // pause before the reply
        int Pedacos = 1;      // the reply cut into this many writes
        int IntervaloPedacosMs = 0;
        int PeriodoMs = 0; // above 0: written by itself every period, no request
    };

    // Opens the pseudo-terminal pair; raises std::runtime_error on failure.
    ScaleEmulator();
    ~ScaleEmulator();
    ScaleEmulator(const ScaleEmulator&) = delete;
    ScaleEmulator& operator=(const ScaleEmulator&) = delete;

    const std::string& Caminho() const { return fCaminho; }
    void AdicionarRegra(Regra regra);
    void Iniciar();
    void Parar();

    std::string Recebido() const;
    void LimparRecebido();

  private:
    void Executar();
    void Escrever(const Regra& regra);

    int fMestre = -1;
    int fEscravo = -1;
    std::string fCaminho;
    std::vector<Regra> fRegras;
    std::thread fThread;
    std::atomic<bool> fParar{false};
    mutable std::mutex fMutex;
    std::string fRecebido;
};
