/*
 * Sends and reads data through a USB access object, fsWinUSB, and finds which connected device a
 * port text stands for. Errors of the access object go to the caller uncaught. AcharPortasUSB and
 * DetectarTipoEProtocoloDispositivoUSB share that object's device list: the first searches again
 * on each call, the second only when the list is empty.
 */
#include "ZURoDeviceWinUSB.h"

#include <algorithm>
#include <cctype>

#include "ZURoDevice.h"

namespace
{

std::string Maiusculas(std::string texto)
{
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

// The serial port a device name carries: "COM4" of "Printer (COM4)",
// "/dev/ttyUSB0" of "Serial (/dev/ttyUSB0)"; empty when none.
std::string PortaSerialDoNome(const std::string& nome)
{
    // Tries each parenthesis in turn: in "Printer (A) (COM4)" the "A" fails both tests and "COM4"
    // is returned.
    for (size_t abre = nome.find('('); abre != std::string::npos; abre = nome.find('(', abre + 1)) {
        const size_t fecha = nome.find(')', abre);
        if (fecha == std::string::npos)
            return {};
        const std::string dentro = nome.substr(abre + 1, fecha - abre - 1);
        // The size test is needed because all_of is true for an empty range and would let a bare
        // "COM" through.
        if (dentro.size() > 3 && dentro.compare(0, 3, "COM") == 0 &&
            std::all_of(dentro.begin() + 3, dentro.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return dentro;
        if (dentro.rfind("/dev/tty", 0) == 0)
            return dentro;
    }
    return {};
}

} // namespace

TZURoDeviceWinUSB::TZURoDeviceWinUSB(TZURoDevice* owner) : TZURoDeviceClass(owner) {}

TZURoDeviceWinUSB::~TZURoDeviceWinUSB()
{
    fsWinUSB.Close();
}

void TZURoDeviceWinUSB::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    fsWinUSB.Connect(porta);
    fsWinUSB.SetTimeOut(timeOutMilissegundos);
}

void TZURoDeviceWinUSB::Desconectar(bool IgnorarErros)
{
    TZURoDeviceClass::Desconectar(IgnorarErros);
    fsWinUSB.Close();
}

void TZURoDeviceWinUSB::EnviaString(const Bytes& dados)
{
    GravaLog("  TZURoDeviceWinUSB.EnviaString");
    // The block is at least 1, since a block of 0 would never move posicao forward and the loop
    // would not end.
    const size_t bloco = static_cast<size_t>(std::max(TamanhoBloco(dados.size()), 1));
    for (size_t posicao = 0; posicao < dados.size(); posicao += bloco) {
        const size_t tamanho = std::min(bloco, dados.size() - posicao);
        GravaLog("  BytesToSend:" + std::to_string(tamanho));
        fsWinUSB.SendData(dados.substr(posicao, tamanho), fsWinUSB.TimeOut());
        PausaEntreBlocos();
    }
}

Bytes TZURoDeviceWinUSB::LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador)
{
    // A byte count takes precedence over a terminator; when neither is given, whatever arrives as
    // one packet is returned.
    if (numBytes > 0)
        return fsWinUSB.ReceiveNumBytes(numBytes, timeOutMilissegundos);
    if (!terminador.empty())
        return fsWinUSB.ReceiveTerminated(terminador, timeOutMilissegundos);
    return fsWinUSB.ReceivePacket(timeOutMilissegundos);
}

void TZURoDeviceWinUSB::Limpar()
{
    fsWinUSB.Purge();
}

void TZURoDeviceWinUSB::AcharPortasUSB(std::vector<std::string>& lista)
{
    GravaLog("AcharPortasUSB");
    fsWinUSB.FindUSBPrinters();
    TZURoUSBWinDeviceList& dispositivos = fsWinUSB.DeviceList();
    for (int i = 0; i < dispositivos.Count(); ++i)
        lista.push_back("USB:" + dispositivos.Items(i).DeviceName());
}

bool TZURoDeviceWinUSB::DetectarTipoEProtocoloDispositivoUSB(std::string& porta,
                                                             TZURoUSBHardwareType& TipoHardware,
                                                             int& ProtocoloZURo)
{
    TZURoUSBWinDeviceList& dispositivos = fsWinUSB.DeviceList();
    // The list is held by reference, so the second Count() sees what this search found.
    if (dispositivos.Count() == 0)
        fsWinUSB.FindUSBPrinters();
    if (dispositivos.Count() == 0)
        return false;
    const std::string U = Maiusculas(porta);
    // Holds what follows "USB:" in the port text. For "USB:" alone it is empty, and an empty
    // prefix matches the first device listed.
    const std::string R = U.size() > 4 ? Maiusculas(NormalizarNomePortaUSB(porta.substr(4))) : std::string();
    for (int i = 0; i < dispositivos.Count(); ++i) {
        TZURoUSBWinDevice& d = dispositivos.Items(i);
        bool casa = false;
        // The parentheses make "COM1" match "(COM1)" but not "(COM10)". Interface paths and USB
        // names are compared by prefix instead, so a shortened text takes the first device whose
        // name begins with it.
        if (U.rfind("COM", 0) == 0 || U.rfind("/DEV/TTY", 0) == 0)
            casa = Maiusculas(d.FrendlyName()).find("(" + U + ")") != std::string::npos;
        else if (U.rfind("\\\\?", 0) == 0)
            casa = Maiusculas(d.DeviceInterface().substr(0, U.size())) == U;
        else if (U.rfind("USB", 0) == 0)
            casa = Maiusculas(NormalizarNomePortaUSB(d.DeviceName())).substr(0, R.size()) == R;
        if (!casa)
            continue;
        // The first match ends the search; with no match, both outputs and the port text keep the
        // values the caller gave them.
        TipoHardware = d.DeviceKind();
        ProtocoloZURo = d.ZURoProtocol();
        if (Owner()->DeviceType() == TZURoDeviceType::dtUSB) {
            const std::string serial = PortaSerialDoNome(d.DeviceName());
            if (!serial.empty())
                porta = serial;
        }
        return true;
    }
    return false;
}
