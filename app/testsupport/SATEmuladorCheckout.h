#pragma once
// Test support of the receipt printer and the CF-e issue: the main window's
// SAT component set up over
// the SAT emulator library (SAT.DLL of target satemulador), activated and
// associated as sat-check does, with the ESC/POS extrato on the context's
// receipt printer; and the receipt-printer emulator (escpos-emu) started on
// a free loopback port and stopped by its PID.
//
// The SAT set-up is what the terminal's fiscal set-up makes of the demo SAT
// configuration (cdecl library, homologation, UTF-8, layout 0.07, the CF-e,
// cancellation and request files kept by year and month under
// "C:\LOJAMESTRE\SAT\..."), for the tests and the fault harness.
//
// Not thread-safe; one test (or harness worker) at a time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TContextoPrincipal;
class TZURoIntegrador;
class TZURoSAT;
class TZURoSATExtratoESCPOS;

namespace pdvtest
{

// The emulator library this build made.
std::string BibliotecaSATEmulador();

// Sets up the context's SAT component (its ZURoSAT1 must be the real one) as
// described above, from the context's configuration and fiscal flags: the
// emitter and software house, the checkout number, the regime (REGIME_TRIB 3
// normal, else simples nacional), the activation code and signature the
// context hands out. With `integrador` the SAT goes through the MF-e
// integrator instead of the library. Initialises it. The extrato prints on
// the context's receipt printer (its ZURoPosPrinter1 must be the real one),
// set up for ESC/POS on `portaImpressora` with the printer's status checked.
class TSATEmuladorCheckout
{
  public:
    TSATEmuladorCheckout(TContextoPrincipal& contexto, const std::string& portaImpressora,
                         TZURoIntegrador* integrador = nullptr);
    ~TSATEmuladorCheckout();
    TSATEmuladorCheckout(const TSATEmuladorCheckout&) = delete;
    TSATEmuladorCheckout& operator=(const TSATEmuladorCheckout&) = delete;

    // AtivarSAT (4000, or 4003 when already active with the same code) and
    // AssociarAssinatura (13000); raises std::runtime_error with the reply
    // otherwise.
    void Ativar();
    TZURoSAT& SAT();

  private:
    TContextoPrincipal& FContexto;
    std::unique_ptr<TZURoSATExtratoESCPOS> FExtrato;
};

// The ledger lines of the emulator's folder (TSATEmulador::Emitidos).
std::vector<std::string> EmitidosSAT(const std::string& pasta);

// escpos-emu on 127.0.0.1, any free port, in a state of its own ("pronto",
// "sem-papel", ...), writing its transcript into `pasta`. Stopped (SIGTERM,
// by PID) when the object goes.
class TEmuladorImpressora
{
  public:
    TEmuladorImpressora(const std::string& pasta, const std::string& estado = "pronto");
    ~TEmuladorImpressora();
    TEmuladorImpressora(const TEmuladorImpressora&) = delete;
    TEmuladorImpressora& operator=(const TEmuladorImpressora&) = delete;

    // "TCP:127.0.0.1:N"; empty when it did not start.
    const std::string& Porta() const { return FPorta; }
    // The transcript's lines (what the emulator printed so far).
    std::vector<std::string> Transcricao() const;
    // The transcript once it holds at least `cortes` full cuts
    // ("[CORTE TOTAL]"), or as it is after 30 s.
    std::vector<std::string> AguardarCortes(int cortes) const;
    // The transcript once its last line is `ultima`, or as it is after 30 s.
    std::vector<std::string> AguardarUltima(const std::string& ultima) const;

  private:
    std::vector<std::string>
    Aguardar(const std::function<bool(const std::vector<std::string>&)>& pronta) const;

    struct TProcesso;
    std::unique_ptr<TProcesso> FProcesso;
    std::string FPasta;
    std::string FPorta;
};

// What a SAT terminal's test sets up around the emulator library under
// `raiz` ($PDV_ROOT): the emulator's state folder (SAT_EMULADOR_PASTA, set
// for the life of the object), the checkout's log folder as the shop's
// installation has it, and a receipt printer emulator writing into
// raiz/impressora.
class TBancadaSAT
{
  public:
    explicit TBancadaSAT(const std::string& raiz);
    ~TBancadaSAT();
    TBancadaSAT(const TBancadaSAT&) = delete;
    TBancadaSAT& operator=(const TBancadaSAT&) = delete;

    // The emulator's state folder.
    const std::string& Pasta() const { return FPasta; }
    TEmuladorImpressora& Impressora() { return *FImpressora; }

  private:
    std::string FPasta;
    std::unique_ptr<TEmuladorImpressora> FImpressora;
};

} // namespace pdvtest
