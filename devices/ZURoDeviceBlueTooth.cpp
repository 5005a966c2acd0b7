/*
 * Carries a port's bytes over the serial socket of a paired Bluetooth device. Conectar finds the
 * device by name, stores the time-out and opens the socket; EnviaString and LeString then work on
 * that socket until Desconectar drops it. The found device is kept, so that a send can reopen the
 * socket by itself. Bytes that arrive beyond what a caller asked for wait in a buffer for later
 * reads by count or by terminator.
 */
#include "ZURoDeviceBlueTooth.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "DeviceIo.h"
#include "ZURoException.h"

namespace
{

std::string Maiusculas(std::string texto)
{
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

// The prefix is optional and matched in any case: "bth:MPT" and "MPT" both give "MPT".
std::string NomeDaPorta(const std::string& porta)
{
    std::string nome = porta;
    if (Maiusculas(nome.substr(0, 4)) == "BTH:")
        nome = nome.substr(4);
    return TrimText(nome);
}

// Only the message text tells a broken link from other failures: it must contain "ioexception", in
// any case, for EnviaString to reconnect.
bool ConexaoInterrompida(const std::exception& e)
{
    std::string texto = e.what();
    for (char& c : texto)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return texto.find("ioexception") != std::string::npos;
}

constexpr int kTimeOutLeitura = 5000;
constexpr int kTentativas = 5;

} // namespace

TZURoDeviceBlueTooth::TZURoDeviceBlueTooth(TZURoDevice* owner)
    : TZURoDeviceClass(owner),
      fsPausa([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

TZURoDeviceBlueTooth::~TZURoDeviceBlueTooth()
{
    // Closing may throw, and an exception leaving a destructor would end the program.
    try {
        FecharSocket();
    } catch (...) {
    }
}

IZURoBlueToothStack& TZURoDeviceBlueTooth::BlueTooth()
{
    if (!fsBluetooth)
        fsBluetooth = CriarZURoBlueToothBlueZ();
    return *fsBluetooth;
}

void TZURoDeviceBlueTooth::SetBlueTooth(std::shared_ptr<IZURoBlueToothStack> stack)
{
    // The open socket came from the old stack, so it goes first. After a null stack, the next
    // BlueTooth() call creates the BlueZ one.
    FecharSocket();
    fsBluetooth = std::move(stack);
}

bool TZURoDeviceBlueTooth::PedirPermissoes()
{
    // Nobody is asked on this platform: access is the system's to refuse.
    fsTemPermissao = true;
    return fsTemPermissao;
}

void TZURoDeviceBlueTooth::Prontidao()
{
    if (!PedirPermissoes())
        DoException("Sem Permissão para acesso a Dispositivos BlueTooth");
    if (!BlueTooth().Enabled())
        BlueTooth().Enable();
}

int TZURoDeviceBlueTooth::TimeOutMilissegundos()
{
    Prontidao();
    return fsTimeOut;
}

void TZURoDeviceBlueTooth::SetTimeOutMilissegundos(int valor)
{
    Prontidao();
    fsTimeOut = valor;
    if (fsBlueToothSocket)
        fsBlueToothSocket->SetTimeOut(valor);
}

bool TZURoDeviceBlueTooth::IsPrinterDevice(const TZURoBlueToothDevice& dispositivo)
{
    // Both bits must be set: 0x680 passes, while 0x200 has only one of them and fails.
    return (dispositivo.Classe & 0x600) == 0x600;
}

std::optional<TZURoBlueToothDevice> TZURoDeviceBlueTooth::GetBluetoothDevice(const std::string& nome)
{
    Prontidao();
    // Each paired name is cut to the length searched for, so "mpt" finds "MPT-II"; an empty name
    // matches the first paired device.
    const std::string procurado = Maiusculas(nome);
    for (const TZURoBlueToothDevice& d : BlueTooth().PairedDevices())
        if (Maiusculas(d.Nome.substr(0, procurado.size())) == procurado)
            return d;
    return std::nullopt;
}

void TZURoDeviceBlueTooth::AcharPortasBlueTooth(std::vector<std::string>& lista, bool TodasPortas)
{
    GravaLog("AcharPortasBlueTooth");
    Prontidao();
    const bool conectado = BlueTooth().Connected();
    GravaLog(conectado ? "BlueTooth Conectado!" : "BlueTooth Desconetado!");
    if (!conectado)
        return;
    for (const TZURoBlueToothDevice& d : BlueTooth().PairedDevices())
        if (TodasPortas || IsPrinterDevice(d))
            lista.push_back("BTH:" + d.Nome);
}

void TZURoDeviceBlueTooth::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    if (!PedirPermissoes())
        DoException("Sem Permissão para acesso a Dispositivos BlueTooth");
    Prontidao();
    fsBlueToothDevice = GetBluetoothDevice(NomeDaPorta(porta));
    if (!fsBlueToothDevice)
        DoException("Dispositivo [" + porta + "] não encontrado ou não pareado");
    // Must come before AbrirSocket, which gives fsTimeOut to the new socket.
    SetTimeOutMilissegundos(timeOutMilissegundos);
    AbrirSocket();
}

// Needs fsBlueToothDevice to be set; Conectar does so before calling, and the value is still there
// when EnviaString reconnects.
void TZURoDeviceBlueTooth::AbrirSocket()
{
    FecharSocket();
    const std::string falha = "Erro ao conectar com Dispositivo [" + fsBlueToothDevice->Nome + "]";
    fsBlueToothSocket = BlueTooth().CreateSocket(*fsBlueToothDevice, UUID_SERIAL_PORT, false);
    if (!fsBlueToothSocket)
        DoException(falha);
    fsBlueToothSocket->SetTimeOut(fsTimeOut);
    try {
        fsBlueToothSocket->Connect();
    } catch (const std::exception& e) {
        // A failed connect is only logged here; the Connected() test below decides, and raises a
        // message naming the device.
        GravaLog(std::string("  ") + e.what());
    }
    if (!fsBlueToothSocket->Connected()) {
        FecharSocket();
        DoException(falha);
    }
}

void TZURoDeviceBlueTooth::FecharSocket()
{
    if (!fsBlueToothSocket)
        return;
    fsBlueToothSocket->Close();
    fsBlueToothSocket.reset();
}

void TZURoDeviceBlueTooth::Desconectar(bool)
{
    FecharSocket();
    fsTemPermissao = false;
}

void TZURoDeviceBlueTooth::EnviaString(const Bytes& dados)
{
    GravaLog("  TZURoDeviceBlueTooth.EnviaString");
    // A receipt sent to nowhere is a lost receipt: say so.
    if (!fsBlueToothSocket)
        DoException("Dispositivo BlueTooth não está conectado");
    // The counter counts reconnections, not sends: the first send and five repeats make at most
    // six, and a sixth failure is raised. Each repeat sends the whole of dados again.
    for (int reconexoes = 0;; ++reconexoes) {
        try {
            fsBlueToothSocket->Send(dados);
            break;
        } catch (const std::exception& e) {
            if (!ConexaoInterrompida(e) || reconexoes >= kTentativas)
                DoException(std::current_exception());
            GravaLog(std::string("  ") + e.what() + " - reconectando");
        }
        FecharSocket();
        fsPausa(100);
        AbrirSocket();
    }
    const long long ritmo = static_cast<long long>(dados.size()) * 1000 / 9600;
    fsPausa(static_cast<int>(std::max<long long>(100, ritmo)));
}

Bytes TZURoDeviceBlueTooth::LerPacote(int timeOutMilissegundos)
{
    if (!fsBlueToothSocket)
        return {};
    const long long fim = platform::MonotonicMs() + timeOutMilissegundos;
    Bytes lidos;
    // Receive may come back empty before its time is up, so it is called again with what remains.
    while (lidos.empty()) {
        const long long resta = fim - platform::MonotonicMs();
        if (resta <= 0)
            break;
        try {
            lidos = fsBlueToothSocket->Receive(static_cast<int>(resta));
        } catch (...) {
            DoException(std::current_exception());
        }
    }
    return lidos;
}

Bytes TZURoDeviceBlueTooth::LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador)
{
    const int t = timeOutMilissegundos > 0 ? timeOutMilissegundos : kTimeOutLeitura;
    const long long fim = platform::MonotonicMs() + t;
    const auto resta = [fim] { return static_cast<int>(fim - platform::MonotonicMs()); };
    if (numBytes > 0) {
        const size_t n = static_cast<size_t>(numBytes);
        // On time-out the bytes that did arrive are returned, fewer than numBytes.
        while (fsInternalBuffer.size() < n && resta() > 0)
            fsInternalBuffer += LerPacote(resta());
        const Bytes resultado = fsInternalBuffer.substr(0, n);
        fsInternalBuffer.erase(0, resultado.size());
        return resultado;
    }
    if (!terminador.empty()) {
        size_t p;
        while ((p = fsInternalBuffer.find(terminador)) == std::string::npos) {
            // Here the partial answer stays in the buffer, so a later read can complete it.
            if (resta() <= 0)
                return {};
            fsInternalBuffer += LerPacote(resta());
        }
        // The terminator is removed but not returned: with "OK;AB" buffered and ";" as terminator,
        // p is 2, the caller gets "OK" and "AB" stays for a later read.
        const Bytes resultado = fsInternalBuffer.substr(0, p);
        fsInternalBuffer.erase(0, p + terminador.size());
        return resultado;
    }
    return LerPacote(t);
}

void TZURoDeviceBlueTooth::Limpar()
{
    // Bytes kept from an earlier read would answer the next request.
    fsInternalBuffer.clear();
    TZURoDeviceClass::Limpar();
}
