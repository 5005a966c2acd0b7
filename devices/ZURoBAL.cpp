/*
 * Reads weights from a scale, and sends prices to it, through one front object, TZURoBAL, that
 * owns the device, the monitoring timer and a protocol object chosen by model. The protocol object
 * borrows the device, writes the request, reads the reply and turns it into a weight, where
 * negative values are status codes. A weight arrives either because the caller asks, which opens
 * the port if needed and then restores the earlier state, or because a timer tick finds bytes
 * waiting. The model can change only while the scale is closed, since that replaces the protocol
 * object.
 */
#include "ZURoBAL.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "DevicePort.h"
#include "ZURoBALFramed.h"
#include "ZURoBALLabelled.h"
#include "ZURoBALRegras.h"
#include "ZURoBALToledo.h"
#include "ZURoDates.h"
#include "ZURoDevice.h"
#include "ZURoDeviceLPT.h"
#include "ZURoException.h"
#include "ZURoFiles.h"

using namespace ZURoBALRegras;

namespace
{

// A scale is a device: a port that names a path of this machine must name a character device
// (a serial port, a pseudo-terminal) or a FIFO. A plain file, or for the file and parallel
// channels a path that does not exist (they would create it), is refused before anything opens
// it, so a port typed wrongly never empties or creates a file.
void ConferirPortaDaBalanca(const TZURoDevice& device)
{
    const TZURoDeviceType tipo = device.DeviceType();
    std::string caminho;
    bool criaria = false;
    if (tipo == TZURoDeviceType::dtFile || tipo == TZURoDeviceType::dtParallel) {
        caminho = TZURoDeviceLPT::NomeArquivo(device.Porta());
        // Marks the channels whose opening would create a missing path, so a missing path is
        // refused for them below.
        criaria = true;
    } else if (tipo == TZURoDeviceType::dtSerial) {
        // A missing serial port is the serial channel's own message.
        caminho = platform::MapDevicePortName(device.Porta());
    } else {
        // Any other channel type is not checked as a path.
        return;
    }
    struct stat st {
    };
    // The conditional covers the whole test: an existing path passes only as a character device or
    // FIFO, a missing one only when opening would not create it. A missing serial port therefore
    // passes here, while a missing path on the file channel throws. stat follows links, so a link
    // to a terminal device passes too.
    if (::stat(caminho.c_str(), &st) == 0 ? S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) : !criaria)
        return;
    throw EZURoException("A porta da balança \"" + device.Porta() +
                         "\" não é um dispositivo (porta serial ou FIFO); nenhum arquivo foi aberto.");
}
// Indexed by the numeric value of the model, so the order here must follow the enumeration; a name
// out of place would select another model without any error.
constexpr std::string_view kNomesModelo[TZURoBALModeloCount] = {
    "balNenhum",
    "balFilizola",
    "balToledo",
    "balToledo2090",
    "balToledo2180",
    "balUrano",
    "balLucasTec",
    "balMagna",
    "balDigitron",
    "balMagellan",
    "balUranoPOP",
    "balLider",
    "balRinnert",
    "balMuller",
    "balSaturno",
    "balAFTS",
    "balGenerica",
    "balLibratek",
    "balMicheletti",
    "balAlfa",
    "balToledo9091_8530_8540",
    "balWeightechWT1000",
    "balMarelCG62XL",
    "balWeightechWT3000_ABS",
    "balToledo2090N",
    "balToledoBCS21",
    "balPrecision",
    "balDigitron_UL",
    "balLibratekWT3000IR",
    "balToledoTi420",
    "balWeightechWT27R_ETH",
    "balCapital",
    "balMarte",
    "balLenkeLK2500",
    "balWeighTRUTest",
    "balUranoUDC",
};

// Adding a model needs a case here as well as its name in the table above; without the case it
// silently gets the generic protocol.
std::unique_ptr<TZURoBALClass> criarProtocolo(TZURoBALModelo modelo, TZURoBAL* owner)
{
    using M = TZURoBALModelo;
    switch (modelo) {
    case M::balFilizola:
        return std::make_unique<TZURoBALFilizola>(owner);
    case M::balToledo:
        return std::make_unique<TZURoBALToledo>(owner);
    case M::balToledo2090:
        return std::make_unique<TZURoBALToledo2090>(owner);
    case M::balToledo2180:
        return std::make_unique<TZURoBALToledo2180>(owner);
    case M::balUrano:
        return std::make_unique<TZURoBALUrano>(owner);
    case M::balLucasTec:
        return std::make_unique<TZURoBALLucasTec>(owner);
    case M::balMagna:
        return std::make_unique<TZURoBALMagna>(owner);
    case M::balDigitron:
        return std::make_unique<TZURoBALDigitron>(owner);
    case M::balMagellan:
        return std::make_unique<TZURoBALMagellan>(owner);
    case M::balUranoPOP:
        return std::make_unique<TZURoBALUranoPOP>(owner);
    case M::balLider:
        return std::make_unique<TZURoBALLider>(owner);
    case M::balRinnert:
        return std::make_unique<TZURoBALRinnert>(owner);
    case M::balMuller:
        return std::make_unique<TZURoBALMuller>(owner);
    case M::balSaturno:
        return std::make_unique<TZURoBALSaturno>(owner);
    case M::balAFTS:
        return std::make_unique<TZURoBALAFTS>(owner);
    case M::balLibratek:
        return std::make_unique<TZURoBALLibratek>(owner);
    case M::balMicheletti:
        return std::make_unique<TZURoBALMicheletti>(owner);
    case M::balAlfa:
        return std::make_unique<TZURoBALAlfa>(owner);
    case M::balToledo9091_8530_8540:
        return std::make_unique<TZURoBALToledo9091_8530_8540>(owner);
    case M::balWeightechWT1000:
        return std::make_unique<TZURoBALWeightechWT1000>(owner);
    case M::balMarelCG62XL:
        return std::make_unique<TZURoBALMarelCG62XL>(owner);
    case M::balWeightechWT3000_ABS:
        return std::make_unique<TZURoBALWeightechWT3000_ABS>(owner);
    case M::balToledo2090N:
        return std::make_unique<TZURoBALToledo2090N>(owner);
    case M::balToledoBCS21:
        return std::make_unique<TZURoBALToledoBCS21>(owner);
    case M::balPrecision:
        return std::make_unique<TZURoBALPrecision>(owner);
    case M::balDigitron_UL:
        return std::make_unique<TZURoBALDigitron_UL>(owner);
    case M::balLibratekWT3000IR:
        return std::make_unique<TZURoBALLibratekWT3000IR>(owner);
    case M::balToledoTi420:
        return std::make_unique<TZURoBALToledoTi420>(owner);
    case M::balWeightechWT27R_ETH:
        return std::make_unique<TZURobalWeightechWT27R_ETH>(owner);
    case M::balCapital:
        return std::make_unique<TZURoBALCapital>(owner);
    case M::balMarte:
        return std::make_unique<TZURoBALMarte>(owner);
    case M::balLenkeLK2500:
        return std::make_unique<TZURoBALLenkeLK2500>(owner);
    case M::balWeighTRUTest:
        return std::make_unique<TZURoBALWeighTRUTest>(owner);
    case M::balUranoUDC:
        return std::make_unique<TZURoBALUranoUDC>(owner);
    // balNenhum and balGenerica have no case of their own and end here, with the base class as
    // protocol.
    default:
        return std::make_unique<TZURoBALClass>(owner);
    }
}

const std::string kLinha80(80, '-');
const std::string kCRLF = "\r\n";
} // namespace

std::string_view TZURoBALModeloToName(TZURoBALModelo modelo)
{
    const auto i = static_cast<size_t>(modelo);
    // A value outside the table gives an empty name instead of reading past its end.
    return i < std::size(kNomesModelo) ? kNomesModelo[i] : std::string_view{};
}

bool TZURoBALModeloFromName(std::string_view nome, TZURoBALModelo& modelo)
{
    // Both sides are lowered, so "BALTOLEDO" finds index 2, balToledo. When nothing matches,
    // modelo keeps the value the caller gave it.
    const Bytes procurado = Minusculas(nome);
    for (size_t i = 0; i < std::size(kNomesModelo); ++i)
        if (Minusculas(kNomesModelo[i]) == procurado) {
            modelo = static_cast<TZURoBALModelo>(i);
            return true;
        }
    return false;
}

TZURoBALRelogio TZURoBALRelogio::Sistema()
{
    // The steady clock never goes back, so a change of the system time cannot stretch or cut a
    // read's deadline. Its values serve only for differences, not as a time of day.
    return {[] {
                return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now().time_since_epoch())
                                                     .count());
            },
            [](int ms) {
                if (ms > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            }};
}

bool TZURoBALTimerManual::Tick()
{
    // The handler runs inside this call, on the caller's thread; the result tells whether it ran,
    // and an exception from it reaches the caller.
    if (!FEnabled || !FOnTimer)
        return false;
    FOnTimer();
    return true;
}

// --- TZURoBALClass ---------------------------------------------------------------

TZURoBALClass::TZURoBALClass(TZURoBAL* AOwner) : fRelogio(TZURoBALRelogio::Sistema())
{
    if (AOwner == nullptr)
        throw EZURoException(LiteralAsNative("Essa Classe deve ser instanciada por TZURoBAL"));
    // Borrowed from the owner, which must outlive this object. The default values are applied to
    // that shared device each time a protocol object is built, so also on a change of model.
    fpDevice = &AOwner->Device();
    fpDevice->SetDefaultValues();
    fpModeloStr = "Generica";
}

TZURoBALClass::~TZURoBALClass()
{
    fpDevice = nullptr;
}

void TZURoBALClass::SetAtivo(bool value)
{
    if (value)
        Ativar();
    else
        Desativar();
}

std::string TZURoBALClass::HoraLog() const
{
    return FormatDateTimeDMY(Now(), "hh:nn:ss:zzz");
}

void TZURoBALClass::Dormir(int ms) const
{
    fRelogio.Dormir(ms);
}

std::int64_t TZURoBALClass::AgoraMs() const
{
    return fRelogio.AgoraMs();
}

void TZURoBALClass::GravarLog(std::string_view aString, bool aTraduz, bool aDataHora)
{
    std::string linha = aTraduz ? DescribeControlChars(aString) : std::string(aString);
    bool tratado = false;
    // The handler comes before the file and gets the line without the date prefix. Setting tratado
    // keeps the line out of the file; with no file name set, the handler is the only destination.
    if (fOnGravarLog)
        fOnGravarLog(linha, tratado);
    if (tratado || fArqLOG.empty())
        return;
    if (aDataHora)
        linha = "-- " + FormatDateTimeDMY(Now(), "dd/mm hh:nn:ss:zzz") + " - " + linha;
    AppendLogLine(fArqLOG, linha);
}

void TZURoBALClass::GravarLogPeso(std::string_view aSeparador, std::string_view aResposta)
{
    GravarLog("              UltimoPesoLido: " + TextoPeso(fpUltimoPesoLido, fSeparadorDecimal) +
              std::string(aSeparador) + std::string(aResposta));
}

void TZURoBALClass::Ativar()
{
    if (fAtivo)
        return;
    // Logged before the port is opened, so a failed opening still leaves the model and port in the
    // log.
    GravarLog(kCRLF + kLinha80 + kCRLF + "ATIVAR - " + FormatDateTimeDMY(Now(), "dd/mm/yy hh:nn:ss:zzz") +
              " - Modelo: " + fpModeloStr + " - Porta: " + fpDevice->Porta() +
              "         Device: " + fpDevice->DeviceToString(false) + kCRLF + kLinha80 + kCRLF);
    // With an empty port the object becomes active without touching the device. Otherwise the path
    // check must come before the opening, and an exception from either leaves fAtivo false.
    if (!fpDevice->Porta().empty()) {
        ConferirPortaDaBalanca(*fpDevice);
        fpDevice->Ativar();
    }
    fAtivo = true;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = 0;
}

void TZURoBALClass::Desativar()
{
    if (!fAtivo)
        return;
    if (!fpDevice->Porta().empty())
        fpDevice->Desativar();
    fAtivo = false;
}

void TZURoBALClass::SolicitarPeso()
{
    GravarLog(" - " + HoraLog() + " TX -> " + std::string(1, ENQ));
    // Bytes left from an earlier reply must go before the request is sent; cleared afterwards, the
    // new reply itself could be lost.
    fpDevice->Limpar();
    fpDevice->EnviaString(std::string(1, ENQ));
}

void TZURoBALClass::LeSerial(int MillisecTimeOut)
{
    // Reset first, so a failed read never leaves the previous weight looking like a new one.
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, "");
        GravarLog(" - " + HoraLog() + " RX <- " + fpUltimaResposta);
        // A copy, so the argument stays intact if the interpretation assigns to fpUltimaResposta.
        const Bytes resposta = fpUltimaResposta;
        fpUltimoPesoLido = InterpretarRepostaPeso(resposta);
    } catch (const std::exception&) {
        // A standard exception while reading, logging or interpreting becomes the weight -9
        // instead of reaching the caller.
        fpUltimoPesoLido = -9;
    }
    GravarLogPeso(" - Resposta: ", fpUltimaResposta);
}

double TZURoBALClass::EsperarLeituraPeso(int aMillisecTimeOut, bool aSolicitar)
{
    const std::int64_t limite = AgoraMs() + aMillisecTimeOut;
    double peso = -1;
    // Only -1 means keep trying; zero, a weight or another negative code ends the wait. A timeout
    // of zero or less returns -1 without sending a request.
    while (peso == -1 && limite > AgoraMs()) {
        if (aSolicitar) {
            SolicitarPeso();
            Dormir(200);
        }
        // Each read gets at least one second, so the total may pass the limit. With 3000 ms, a
        // round begun at 2900 asks, sleeps until 3100 and may still read for 1000 ms, ending near
        // 4100.
        LeSerial(static_cast<int>(std::max<std::int64_t>(limite - AgoraMs(), 1000)));
        peso = fpUltimoPesoLido;
    }
    return peso;
}

double TZURoBALClass::LePeso(int MillisecTimeOut)
{
    // The generic protocol repeats the request until the timeout; the other models that use this
    // method ask once, give the scale 200 ms and read once.
    if (fpModeloStr == "Generica")
        return EsperarLeituraPeso(MillisecTimeOut, true);
    SolicitarPeso();
    Dormir(200);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TZURoBALClass::InterpretarRepostaPeso(const Bytes& aResposta)
{
    if (aResposta.empty())
        return 0;
    // With no positions configured the reply is not parsed at all, and any text counts as weight
    // 0.
    if (fPosIni == 0 && fPosFim == 0)
        return 0;
    const Bytes campo = Aparar(Copiar(aResposta, fPosIni, fPosFim));
    double peso = 0;
    // The number is tried first. Failing that, a blank field gives -9, the same code as a failed
    // read, and other text is looked up as a status letter.
    if (TentarRegraNumero(NormalizarDecimal(campo), 1000, '.', peso))
        return peso;
    if (campo.empty())
        return -9;
    return LetraStatus(campo);
}

bool TZURoBALClass::EnviarPrecoKg(const Money&, int)
{
    // The base refuses; a protocol that can send prices has to override this.
    throw EZURoException(LiteralAsNative("Modelo " + fpModeloStr + " não possui essa funcionalidade"));
}

// --- TZURoBAL ------------------------------------------------------------------------

TZURoBAL::TZURoBAL()
    : fsDevice(std::make_unique<TZURoDevice>()), fsTimer(std::make_unique<TZURoBALTimerManual>()),
      fsRelogio(TZURoBALRelogio::Sistema())
{
    fsDevice->SetPorta("COM1");
    fsDevice->SetTimeOut(1);
    fsTimer->SetEnabled(false);
    fsTimer->SetOnTimer([this] { MonitorarTimer(); });
    // Built after the device, because the protocol's constructor already uses it.
    fsBAL = std::make_unique<TZURoBALClass>(this);
    SetIntervalo(200);
}

TZURoBAL::~TZURoBAL()
{
    // An exception leaving a destructor would end the program, so a failure to close is dropped
    // here.
    try {
        Desativar();
    } catch (...) {
    }
    // Desativar returns early on a closed scale, so the timer is stopped here too. The protocol
    // goes before the members are destroyed because it points into the device.
    fsTimer->SetEnabled(false);
    fsBAL.reset();
}

void TZURoBAL::SetModelo(TZURoBALModelo value)
{
    if (value == fsModelo)
        return;
    if (fsAtivo)
        throw EZURoException(LiteralAsNative("Não é possível mudar o Modelo com ZURoBAL Ativo"));
    // The user's settings live in the protocol object, so they are taken out before it is
    // destroyed and handed to its successor.
    const std::string arqLog = fsBAL ? fsBAL->ArqLOG() : std::string();
    TZURoGravarLog gravarLog = fsBAL ? fsBAL->OnGravarLog() : TZURoGravarLog();
    const int posIni = fsBAL ? fsBAL->PosIni() : 0;
    const int posFim = fsBAL ? fsBAL->PosFim() : 0;
    const char separador = fsBAL ? fsBAL->SeparadorDecimal() : ',';
    fsBAL.reset();
    fsBAL = criarProtocolo(value, this);
    // A model's own positions (Libratek's) stay unless the user gave some.
    if (posIni != 0 || posFim != 0) {
        fsBAL->SetPosIni(posIni);
        fsBAL->SetPosFim(posFim);
    }
    fsBAL->SetArqLOG(arqLog);
    fsBAL->SetOnGravarLog(std::move(gravarLog));
    fsBAL->SetSeparadorDecimal(separador);
    // A new protocol object starts with the system clock; without this a clock set by the caller
    // would be lost on a change of model.
    fsBAL->SetRelogio(fsRelogio);
    fsModelo = value;
}

std::string TZURoBAL::Porta() const
{
    return fsDevice->Porta();
}

void TZURoBAL::SetPorta(const std::string& value)
{
    fsDevice->SetPorta(value);
}

void TZURoBAL::SetRelogio(TZURoBALRelogio relogio)
{
    fsRelogio = std::move(relogio);
    // Kept in the owner as well, so protocol objects created later receive it.
    fsBAL->SetRelogio(fsRelogio);
}

void TZURoBAL::SetTimer(std::unique_ptr<TZURoBALTimer> timer)
{
    // The old timer is stopped before it is destroyed. The new one must not be null, and stays off
    // until its handler and interval are in place.
    fsTimer->SetEnabled(false);
    fsTimer = std::move(timer);
    fsTimer->SetOnTimer([this] { MonitorarTimer(); });
    fsTimer->SetEnabled(false);
    SetIntervalo(fsIntervalo);
}

void TZURoBAL::AplicarTimer()
{
    // The one rule for the timer: monitoring wanted, scale active and a positive interval.
    // Whatever changes one of the three calls this again.
    fsTimer->SetEnabled(fsMonitorarBalanca && fsAtivo && fsIntervalo > 0);
}

void TZURoBAL::SetIntervalo(int value)
{
    fsTimer->SetInterval(value);
    // Read back from the timer, so the stored value is the one the timer really holds.
    fsIntervalo = fsTimer->Interval();
    AplicarTimer();
}

void TZURoBAL::SetMonitorarBalanca(bool value)
{
    fsMonitorarBalanca = value;
    AplicarTimer();
}

void TZURoBAL::SetAtivo(bool value)
{
    if (value)
        Ativar();
    else
        Desativar();
}

void TZURoBAL::Ativar()
{
    // If this throws, fsAtivo stays false and the timer is not started.
    if (!fsAtivo)
        fsBAL->Ativar();
    fsAtivo = true;
    SetIntervalo(fsIntervalo);
}

void TZURoBAL::Desativar()
{
    if (!fsAtivo)
        return;
    // Stopped before the port closes, so no tick tries to read a port being closed.
    fsTimer->SetEnabled(false);
    fsBAL->Desativar();
    fsAtivo = false;
}

double TZURoBAL::LePeso(int MillisecTimeOut)
{
    const bool estavaAtivo = fsAtivo;
    const bool monitorava = fsMonitorarBalanca;
    const auto restaurar = [&] {
        // Monitoring comes back last, after the port is in its earlier state. This also overrides
        // a change the weight handler made to either during the call.
        SetAtivo(estavaAtivo);
        SetMonitorarBalanca(monitorava);
    };
    double peso = 0;
    try {
        // Paused so that a timer tick cannot consume the reply this call is waiting for.
        SetMonitorarBalanca(false);
        if (!fsAtivo)
            Ativar();
        peso = fsBAL->LePeso(MillisecTimeOut);
        if (fsOnLePeso)
            fsOnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
    } catch (...) {
        // An error while restoring is dropped, so the caller gets the original one.
        try {
            restaurar();
        } catch (...) {
        }
        throw;
    }
    restaurar();
    return peso;
}

bool TZURoBAL::EnviarPrecoKg(const Money& aValor, int aMillisecTimeOut)
{
    const bool estavaAtivo = fsAtivo;
    bool resultado = false;
    try {
        // A closed scale is opened just for this call and closed again afterwards, whether the
        // sending succeeds or throws.
        if (!fsAtivo)
            Ativar();
        resultado = fsBAL->EnviarPrecoKg(aValor, aMillisecTimeOut);
    } catch (...) {
        try {
            SetAtivo(estavaAtivo);
        } catch (...) {
        }
        throw;
    }
    SetAtivo(estavaAtivo);
    return resultado;
}

void TZURoBAL::SolicitarPeso()
{
    // Unlike LePeso, this does not open the port; the scale must already be active.
    fsBAL->SolicitarPeso();
}

double TZURoBAL::InterpretarRepostaPeso(const Bytes& aResposta)
{
    return fsBAL->InterpretarRepostaPeso(aResposta);
}

void TZURoBAL::MonitorarTimer()
{
    // Off while the tick is handled: a read may take 500 ms against a default interval of 200, and
    // a second tick must not enter in the middle.
    fsTimer->SetEnabled(false);
    try {
        // Monitoring sends no request; it only collects what has already arrived, so a tick with
        // nothing waiting does not call the handler.
        if (fsDevice->Ativo() && fsDevice->BytesParaLer() > 0) {
            fsBAL->LeSerial(500);
            if (fsOnLePeso)
                fsOnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
        }
    } catch (...) {
        // Applied before the exception goes on, so one failing handler does not end the
        // monitoring.
        AplicarTimer();
        throw;
    }
    // The handler may have switched monitoring off or closed the scale: the
    // timer follows the rule again rather than a stale state.
    AplicarTimer();
}
