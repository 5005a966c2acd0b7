#pragma once
// The scale component: reads a weight in kilograms from a weighing scale on
// its own device port and, for the Toledo family, sends a price per kilogram.
//
// TZURoBAL owns the port (TZURoDevice), a monitoring timer and one protocol
// object (TZURoBALClass or a model class) chosen by Modelo. The protocol
// object knows what to send to ask for a weight and how to read weight and
// status out of the reply. Every reading ends as one double:
//   > 0  the weight in kilograms
//     0  no weight (empty reply, a field that carries no number nor status)
//    -1  unstable weight          -2  negative weight
//    -9  read error (time-out, port failure, garbled reply)
//   -10  overload                 -11, -12  Toledo status letters C and E
//
// Replies are raw bytes. "The decimal separator" of conversions that take the
// reply's own separator is a setting of the component (SeparadorDecimal, ","
// by default), never the process's locale.
//
// Time: the request pauses and the reading deadlines take their clock from
// TZURoBALRelogio; reads on the port wait on the port itself. The monitoring
// timer is an interface (TZURoBALTimer) that the checkout wires to its event
// loop; TZURoBALTimerManual, the default, is ticked by hand.
//
// Not thread-safe: one component belongs to the thread that drives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Money.h"
#include "ZURoBase.h"
#include "ZURoText.h"

class TZURoDevice;
class TZURoBAL;

// The scale models; the ordinals are stored data (INI file, set-up window).
enum class TZURoBALModelo : std::uint8_t {
    balNenhum,
    balFilizola,
    balToledo,
    balToledo2090,
    balToledo2180,
    balUrano,
    balLucasTec,
    balMagna,
    balDigitron,
    balMagellan,
    balUranoPOP,
    balLider,
    balRinnert,
    balMuller,
    balSaturno,
    balAFTS,
    balGenerica,
    balLibratek,
    balMicheletti,
    balAlfa,
    balToledo9091_8530_8540,
    balWeightechWT1000,
    balMarelCG62XL,
    balWeightechWT3000_ABS,
    balToledo2090N,
    balToledoBCS21,
    balPrecision,
    balDigitron_UL,
    balLibratekWT3000IR,
    balToledoTi420,
    balWeightechWT27R_ETH,
    balCapital,
    balMarte,
    balLenkeLK2500,
    balWeighTRUTest,
    balUranoUDC,
};
constexpr int TZURoBALModeloCount = 36;

// The enumerator's own name ("balToledo"); empty for a value out of range.
std::string_view TZURoBALModeloToName(TZURoBALModelo modelo);
// The enumerator whose name equals the text (letter case ignored); false when none.
bool TZURoBALModeloFromName(std::string_view nome, TZURoBALModelo& modelo);

// Called after each reading with UltimoPesoLido and UltimaResposta.
using TZURoBALLePeso = std::function<void(double Peso, const Bytes& Resposta)>;
// Log hook: a handler that sets Tratado keeps the line out of the log file.
using TZURoGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// Milliseconds of a monotonic clock, and a pause, both replaceable by tests.
struct TZURoBALRelogio {
    std::function<std::int64_t()> AgoraMs;
    std::function<void(int ms)> Dormir;
    // The steady clock and std::this_thread::sleep_for.
    static TZURoBALRelogio Sistema();
};

// A single-threaded periodic callback. Interval is kept as the timer reports
// it back; OnTimer runs on the owner's thread.
class TZURoBALTimer
{
  public:
    virtual ~TZURoBALTimer() = default;
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;
    void SetOnTimer(std::function<void()> handler) { FOnTimer = std::move(handler); }

  protected:
    std::function<void()> FOnTimer;
};

// The timer of tests and command-line tools: Tick runs the handler when enabled.
class TZURoBALTimerManual : public TZURoBALTimer
{
  public:
    void SetInterval(int ms) override { FInterval = ms; }
    int Interval() const override { return FInterval; }
    void SetEnabled(bool enabled) override { FEnabled = enabled; }
    bool Enabled() const override { return FEnabled; }
    // True when the handler ran.
    bool Tick();

  private:
    int FInterval = 1000;
    bool FEnabled = false;
};

// The protocol base and, by itself, the generic protocol: the weight field is
// PosFim characters of the reply from position PosIni (1-based).
class TZURoBALClass
{
  public:
    // Raises "Essa Classe deve ser instanciada por TZURoBAL" without an owner.
    // Resets the owner's device to its default serial settings.
    explicit TZURoBALClass(TZURoBAL* AOwner);
    virtual ~TZURoBALClass();
    TZURoBALClass(const TZURoBALClass&) = delete;
    TZURoBALClass& operator=(const TZURoBALClass&) = delete;

    // The wait loop: requests (when aSolicitar) and reads until a reading other
    // than unstable (-1) comes or the deadline passes; each read waits at least 1 s.
    virtual double EsperarLeituraPeso(int aMillisecTimeOut, bool aSolicitar);
    virtual void Ativar();
    virtual void Desativar();
    virtual void SolicitarPeso();
    // Reads one reply and interprets it into UltimoPesoLido; never raises.
    virtual void LeSerial(int MillisecTimeOut = 500);
    virtual double LePeso(int MillisecTimeOut = 3000);
    virtual double InterpretarRepostaPeso(const Bytes& aResposta);
    virtual bool EnviarPrecoKg(const Money& aValor, int aMillisecTimeOut = 3000);

    const std::string& ModeloStr() const { return fpModeloStr; }
    bool Ativo() const { return fAtivo; }
    void SetAtivo(bool value);
    const std::string& ArqLOG() const { return fArqLOG; }
    void SetArqLOG(const std::string& value) { fArqLOG = value; }
    const TZURoGravarLog& OnGravarLog() const { return fOnGravarLog; }
    void SetOnGravarLog(TZURoGravarLog value) { fOnGravarLog = std::move(value); }
    int PosIni() const { return fPosIni; }
    void SetPosIni(int value) { fPosIni = value; }
    int PosFim() const { return fPosFim; }
    void SetPosFim(int value) { fPosFim = value; }
    char SeparadorDecimal() const { return fSeparadorDecimal; }
    void SetSeparadorDecimal(char value) { fSeparadorDecimal = value; }
    const Bytes& UltimaResposta() const { return fpUltimaResposta; }
    double UltimoPesoLido() const { return fpUltimoPesoLido; }
    void SetRelogio(TZURoBALRelogio relogio) { fRelogio = std::move(relogio); }

    // Writes a line to the hook and the log file: with aTraduz the bytes are
    // first made readable; with aDataHora the file line gets the time prefix.
    void GravarLog(std::string_view aString, bool aTraduz = false, bool aDataHora = true);

  protected:
    // "hh:nn:ss:zzz" of now.
    std::string HoraLog() const;
    // The closing line of a reading: "              UltimoPesoLido: " + weight
    // + aSeparador + reply.
    void GravarLogPeso(std::string_view aSeparador, std::string_view aResposta);
    void Dormir(int ms) const;
    std::int64_t AgoraMs() const;

    bool fAtivo = false;
    TZURoGravarLog fOnGravarLog;
    std::string fArqLOG;
    int fPosIni = 0;
    int fPosFim = 0;
    TZURoDevice* fpDevice = nullptr;
    std::string fpModeloStr;
    double fpUltimoPesoLido = 0;
    Bytes fpUltimaResposta;
    char fSeparadorDecimal = ',';
    TZURoBALRelogio fRelogio;
};

class TZURoBAL : public TZURoComponent
{
  public:
    TZURoBAL();
    ~TZURoBAL() override;
    TZURoBAL(const TZURoBAL&) = delete;
    TZURoBAL& operator=(const TZURoBAL&) = delete;

    void Ativar();
    void Desativar();
    // One reading, opening the scale for it when closed; monitoring is off
    // meanwhile. Active state and monitoring are restored in every case.
    double LePeso(int MillisecTimeOut = 3000);
    // Price per kilogram, opening the scale for it when closed.
    bool EnviarPrecoKg(const Money& aValor, int aMillisecTimeOut = 3000);
    void SolicitarPeso();
    double InterpretarRepostaPeso(const Bytes& aResposta);

    TZURoBALModelo Modelo() const { return fsModelo; }
    // Refused while active; resets the device's serial settings.
    void SetModelo(TZURoBALModelo value);
    std::string Porta() const;
    void SetPorta(const std::string& value);
    int Intervalo() const { return fsIntervalo; }
    void SetIntervalo(int value);
    bool MonitorarBalanca() const { return fsMonitorarBalanca; }
    void SetMonitorarBalanca(bool value);
    const std::string& ArqLOG() const { return fsBAL->ArqLOG(); }
    void SetArqLOG(const std::string& value) { fsBAL->SetArqLOG(value); }
    const TZURoGravarLog& OnGravarLog() const { return fsBAL->OnGravarLog(); }
    void SetOnGravarLog(TZURoGravarLog value) { fsBAL->SetOnGravarLog(std::move(value)); }
    int PosIni() const { return fsBAL->PosIni(); }
    void SetPosIni(int value) { fsBAL->SetPosIni(value); }
    int PosFim() const { return fsBAL->PosFim(); }
    void SetPosFim(int value) { fsBAL->SetPosFim(value); }
    char SeparadorDecimal() const { return fsBAL->SeparadorDecimal(); }
    void SetSeparadorDecimal(char value) { fsBAL->SetSeparadorDecimal(value); }
    TZURoDevice& Device() { return *fsDevice; }
    const TZURoBALLePeso& OnLePeso() const { return fsOnLePeso; }
    void SetOnLePeso(TZURoBALLePeso value) { fsOnLePeso = std::move(value); }

    double UltimoPesoLido() const { return fsBAL->UltimoPesoLido(); }
    const Bytes& UltimaResposta() const { return fsBAL->UltimaResposta(); }
    bool Ativo() const { return fsAtivo; }
    void SetAtivo(bool value);
    TZURoBALClass& BAL() { return *fsBAL; }
    const std::string& ModeloStr() const { return fsBAL->ModeloStr(); }

    // Replaces the monitoring timer (the checkout gives one on its event loop)
    // and the clock of pauses and deadlines (kept across model changes).
    void SetTimer(std::unique_ptr<TZURoBALTimer> timer);
    TZURoBALTimer& Timer() { return *fsTimer; }
    void SetRelogio(TZURoBALRelogio relogio);

    // The timer handler: interprets whatever the scale sent by itself.
    virtual void MonitorarTimer();

  private:
    // The timer runs exactly when monitoring is on, the scale is active and
    // the interval is positive.
    void AplicarTimer();

    std::unique_ptr<TZURoDevice> fsDevice;
    std::unique_ptr<TZURoBALTimer> fsTimer;
    bool fsAtivo = false;
    TZURoBALModelo fsModelo = TZURoBALModelo::balNenhum;
    std::unique_ptr<TZURoBALClass> fsBAL;
    TZURoBALLePeso fsOnLePeso;
    bool fsMonitorarBalanca = false;
    int fsIntervalo = 200;
    TZURoBALRelogio fsRelogio;
};
