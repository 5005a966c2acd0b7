/*
 * Presents one device to callers and passes connecting, sending and reading on to one of eight
 * channel objects built in the constructor. SetPorta deduces the kind from the port text,
 * SetDeviceType points fsDeviceAtivo at the matching channel, and Ativar connects it with the
 * current time-out. fsAtivo guards that order: while it is true, a different port or kind is
 * refused. Calls are logged through GravaLog, and the errors detected here go through DoException,
 * which logs before raising.
 */
#include "ZURoDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoFiles.h"

namespace
{

std::string Maiusculas(std::string texto)
{
    // toupper is undefined for negative values, and bytes of accented text can be negative in a
    // plain char, hence the cast.
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

std::string Minusculas(std::string texto)
{
    for (char& c : texto)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return texto;
}

bool ComecaCom(const std::string& texto, const std::string& prefixo)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return texto.rfind(prefixo, 0) == 0;
}

bool TerminaCom(const std::string& texto, const std::string& sufixo)
{
    // The size test comes first because the subtraction would otherwise wrap: a 1-character text
    // against ".TXT" would give a huge offset, and compare would throw.
    return texto.size() >= sufixo.size() &&
           texto.compare(texto.size() - sufixo.size(), sufixo.size(), sufixo) == 0;
}

} // namespace

// The channels are created before SetDefaultValues, which already uses the serial one.
// fsDeviceAtivo borrows a pointer from these owners and starts at the channel for no device, so it
// can be used before a port is set.
TZURoDevice::TZURoDevice()
{
    fsDeviceNenhum = std::make_unique<TZURoDeviceClass>(this);
    fsDeviceSerial = std::make_unique<TZURoDeviceSerial>(this);
    fsDeviceTCP = std::make_unique<TZURoDeviceTCP>(this);
    fsDeviceLPT = std::make_unique<TZURoDeviceLPT>(this);
    fsDeviceHook = std::make_unique<TZURoDeviceHook>(this);
    fsDeviceRaw = std::make_unique<TZURoDeviceRaw>(this);
    fsDeviceWinUSB = std::make_unique<TZURoDeviceWinUSB>(this);
    fsDeviceBlueTooth = std::make_unique<TZURoDeviceBlueTooth>(this);
    fsDeviceAtivo = fsDeviceNenhum.get();
    SetDefaultValues();
}

TZURoDevice::~TZURoDevice()
{
    GravaLog("Destroy");
    // An exception leaving a destructor would end the program, so a failing disconnect is
    // swallowed.
    try {
        if (fsAtivo)
            fsDeviceAtivo->Desconectar(true);
    } catch (...) {
    }
}

void TZURoDevice::SetDefaultValues()
{
    GravaLog("SetDefaultValues");
    fsDeviceSerial->ValoresPadroes();
    fsPosImp = {};
}

// Files and parallel ports share the LPT channel. A kind without its own case falls to the channel
// for no device, so the result is not null once construction is done.
TZURoDeviceClass* TZURoDevice::CanalDoTipo(TZURoDeviceType tipo)
{
    switch (tipo) {
    case TZURoDeviceType::dtFile:
    case TZURoDeviceType::dtParallel:
        return fsDeviceLPT.get();
    case TZURoDeviceType::dtSerial:
        return fsDeviceSerial.get();
    case TZURoDeviceType::dtTCP:
        return fsDeviceTCP.get();
    case TZURoDeviceType::dtRawPrinter:
        return fsDeviceRaw.get();
    case TZURoDeviceType::dtHook:
        return fsDeviceHook.get();
    case TZURoDeviceType::dtUSB:
        return fsDeviceWinUSB.get();
    case TZURoDeviceType::dtBlueTooth:
        return fsDeviceBlueTooth.get();
    default:
        return fsDeviceNenhum.get();
    }
}

void TZURoDevice::SetAtivo(bool valor)
{
    if (valor)
        Ativar();
    else
        Desativar();
}

void TZURoDevice::Ativar()
{
    if (fsAtivo)
        return;
    GravaLog("Ativar - Porta " + NomeDeviceType(fsDeviceType).substr(2) + ": " + fsPorta);
    // Kind dtNenhum is accepted only for a port starting with "NULL" in any letter case; an empty
    // port or a text that matched no known form is refused.
    if (fsPorta.empty() ||
        (fsDeviceType == TZURoDeviceType::dtNenhum && !ComecaCom(Maiusculas(fsPorta), "NULL")))
        DoException("Porta não definida");
    fsDeviceAtivo->Conectar(fsPorta, fsTimeOutMilissegundos);
    // Set after Conectar returns, so when connecting throws the device stays inactive and Ativar
    // can be called again.
    fsAtivo = true;
}

void TZURoDevice::Desativar()
{
    if (!fsAtivo)
        return;
    GravaLog("Desativar");
    fsDeviceAtivo->Desconectar(true);
    fsAtivo = false;
}

void TZURoDevice::SetPorta(const std::string& valor)
{
    if (valor == fsPorta)
        return;
    GravaLog("SetPorta(" + valor + ")");
    if (fsAtivo)
        DoException("Não é possível mudar a Porta com o Dispositivo Ativo");
    // Only names starting with LPT or COM are stored in upper case: " com3 " becomes "COM3". Other
    // texts keep their case, since Linux paths are case-sensitive.
    std::string porta = TrimText(valor);
    const std::string maiusculas = Maiusculas(porta);
    if (ComecaCom(maiusculas, "LPT") || ComecaCom(maiusculas, "COM"))
        porta = maiusculas;
    // Stored before SetDeviceType runs, because that method deduces the kind from fsPorta again to
    // check the value it is given.
    fsPorta = porta;
    SetDeviceType(DeduzirTipoPorta(fsPorta));
}

// The kind must agree with the port text; an open port refuses any change, so
// no channel is left open behind a new current one.
void TZURoDevice::SetDeviceType(TZURoDeviceType valor)
{
    if (valor == fsDeviceType)
        return;
    GravaLog("SetDeviceType(" + NomeDeviceType(valor) + ")");
    if (fsAtivo)
        DoException("Não é possível mudar o Tipo de dispositivo com o Dispositivo Ativo");
    // No device and parallel are accepted for any port text. File and serial are interchangeable:
    // a port deduced as serial, such as "/dev/ttyS0", may be opened as a file, and the reverse.
    // Any other kind must equal the deduced one.
    if (valor != TZURoDeviceType::dtNenhum && valor != TZURoDeviceType::dtParallel) {
        const TZURoDeviceType deduzido = DeduzirTipoPorta(fsPorta);
        bool aceito;
        if (valor == TZURoDeviceType::dtFile || valor == TZURoDeviceType::dtSerial)
            aceito = deduzido == TZURoDeviceType::dtFile || deduzido == TZURoDeviceType::dtSerial;
        else
            aceito = deduzido == valor;
        if (!aceito)
            DoException("Tipo de dispositivo informado não condiz com o valor da Porta");
    }
    fsDeviceType = valor;
    fsDeviceAtivo = CanalDoTipo(valor);
}

int TZURoDevice::TimeOut() const
{
    // Whole seconds, rounded down but at least 1: 2500 ms reads as 2 and 500 ms as 1.
    return std::max(1, fsTimeOutMilissegundos / 1000);
}

void TZURoDevice::SetTimeOut(int segundos)
{
    const int ms = std::max(segundos, 1) * 1000;
    if (ms == fsTimeOutMilissegundos)
        return;
    GravaLog("SetTimeOut(" + std::to_string(segundos) + ")");
    fsTimeOutMilissegundos = ms;
    // Only the current channel is told. Another channel chosen later receives the value from
    // Ativar, which hands it to Conectar.
    fsDeviceAtivo->SetTimeOutMilissegundos(ms);
}

void TZURoDevice::SetTimeOutMilissegundos(int valor)
{
    if (valor == fsTimeOutMilissegundos)
        return;
    GravaLog("SetTimeOutMilissegundos(" + std::to_string(valor) + ")");
    fsTimeOutMilissegundos = valor;
    fsDeviceAtivo->SetTimeOutMilissegundos(valor);
}

int TZURoDevice::MaxBandwidth()
{
    return fsDeviceAtivo->MaxSendBandwidth();
}

void TZURoDevice::SetMaxBandwidth(int valor)
{
    GravaLog("SetMaxBandwidth(" + std::to_string(valor) + ")");
    // Applies to the channel selected at this moment; SetDeviceType does not carry the limit over
    // to the next one.
    fsDeviceAtivo->SetMaxSendBandwidth(valor);
}

const std::string& TZURoDevice::NomeDocumento()
{
    // The default is filled in on first reading, so setting a blank name brings "TZURoDevice"
    // back.
    if (fsNomeDocumento.empty())
        fsNomeDocumento = "TZURoDevice";
    return fsNomeDocumento;
}

void TZURoDevice::SetNomeDocumento(const std::string& valor)
{
    GravaLog("SetNomeDocumento(" + valor + ")");
    fsNomeDocumento = TrimText(valor);
}

void TZURoDevice::SetArqLOG(const std::string& valor)
{
    fsArqLOG = valor;
    // The USB channel gets the same log file name, whichever channel is current.
    fsDeviceWinUSB->SetArqLog(valor);
}

void TZURoDevice::SetOnStatus(std::function<void(int, const std::string&)> evento)
{
    // The event is attached to the serial port object, whatever the current kind.
    fsDeviceSerial->Serial().OnStatus = std::move(evento);
}

void TZURoDevice::EnviaString(const Bytes& dados)
{
    // The flag makes control bytes readable in the log; the data sent stays unchanged.
    GravaLog("EnviaString(" + dados + ")", true);
    fsDeviceAtivo->EnviaString(dados);
}

void TZURoDevice::EnviaByte(std::uint8_t valor)
{
    GravaLog("EnviaByte(" + std::to_string(valor) + ")");
    fsDeviceAtivo->EnviaByte(valor);
}

Bytes TZURoDevice::LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador)
{
    // A time-out below 1 ms stands for the configured one, as in LeByte.
    if (timeOutMilissegundos < 1)
        timeOutMilissegundos = fsTimeOutMilissegundos;
    GravaLog("LeString(" + std::to_string(timeOutMilissegundos) + ", " + std::to_string(numBytes) + ", " +
                 terminador + ")",
             true);
    const Bytes lido = fsDeviceAtivo->LeString(timeOutMilissegundos, numBytes, terminador);
    GravaLog("  " + lido, true);
    return lido;
}

std::uint8_t TZURoDevice::LeByte(int timeOutMilissegundos)
{
    if (timeOutMilissegundos < 1)
        timeOutMilissegundos = fsTimeOutMilissegundos;
    GravaLog("LeByte(" + std::to_string(timeOutMilissegundos) + ")");
    const std::uint8_t lido = fsDeviceAtivo->LeByte(timeOutMilissegundos);
    GravaLog("  " + std::to_string(lido));
    return lido;
}

void TZURoDevice::Limpar()
{
    GravaLog("Limpar");
    fsDeviceAtivo->Limpar();
}

int TZURoDevice::BytesParaLer()
{
    const int n = fsDeviceAtivo->BytesParaLer();
    GravaLog("BytesParaLer: " + std::to_string(n));
    return n;
}

bool TZURoDevice::EmLinha(int timeOutSegundos)
{
    GravaLog("EmLinha(" + std::to_string(timeOutSegundos) + ")");
    // Takes seconds, with a minimum of 1, while the channel expects milliseconds: 0 becomes 1000.
    const bool pronto = fsDeviceAtivo->EmLinha(std::max(timeOutSegundos, 1) * 1000);
    GravaLog(std::string("  ") + (pronto ? "True" : "False"));
    return pronto;
}

void TZURoDevice::ImprimePos(int linha, int coluna, const Bytes& texto)
{
    if (texto.empty() || linha < 0 || coluna < 0)
        return;
    Bytes prefixo;
    // Paper does not go back, so a line above the current one starts a new page.
    if (linha < fsPosImp.X)
        Eject();
    if (fsPosImp.X < linha) {
        prefixo += Bytes(static_cast<size_t>(linha - fsPosImp.X), '\n');
        fsPosImp.X = linha;
    }
    // Neither a line feed nor Eject resets Y, so moving left takes a carriage return. With Y=8 and
    // column 3 it sends the return and then three spaces.
    if (coluna < fsPosImp.Y) {
        prefixo += '\r';
        fsPosImp.Y = 0;
    }
    if (fsPosImp.Y < coluna) {
        prefixo += Bytes(static_cast<size_t>(coluna - fsPosImp.Y), ' ');
        fsPosImp.Y = coluna;
    }
    EnviaString(prefixo + texto);
    fsPosImp.Y += static_cast<int>(texto.size());
}

void TZURoDevice::Eject()
{
    EnviaString("\f");
    // The column is left as it was; the next ImprimePos issues a carriage return if it needs one.
    fsPosImp.X = 0;
}

// The first match wins, so the order counts: "COM1.TXT" is a file because the suffix is tested
// before the COM prefix, and "/dev/usb/lp0" is USB while "/dev/lp0" is parallel. Keywords ignore
// case, the /dev paths do not. The printer list is fetched only for a non-blank name without "/"
// that matched nothing earlier, since that lookup may take up to the time-out. What is left is a
// file if it holds a slash or backslash, otherwise no device.
TZURoDeviceType TZURoDevice::DeduzirTipoPorta(const std::string& porta)
{
    GravaLog("DeduzirTipoPorta(" + porta + ")");
    const std::string U = Maiusculas(porta);
    TZURoDeviceType tipo;
    if (porta == "*")
        tipo = TZURoDeviceType::dtRawPrinter;
    else if (ComecaCom(U, "NULL"))
        tipo = TZURoDeviceType::dtNenhum;
    else if (ComecaCom(U, "TCP:"))
        tipo = TZURoDeviceType::dtTCP;
    else if (ComecaCom(U, "RAW:"))
        tipo = TZURoDeviceType::dtRawPrinter;
    else if (ComecaCom(U, "BTH:"))
        tipo = TZURoDeviceType::dtBlueTooth;
    else if (TerminaCom(U, ".TXT"))
        tipo = TZURoDeviceType::dtFile;
    else if (ComecaCom(U, "FILE:"))
        tipo = TZURoDeviceType::dtFile;
    else if (ComecaCom(U, "LPT"))
        tipo = TZURoDeviceType::dtParallel;
    else if (ComecaCom(U, "COM"))
        tipo = TZURoDeviceType::dtSerial;
    else if (ComecaCom(porta, "\\\\.\\"))
        tipo = TZURoDeviceType::dtSerial;
    else if (ComecaCom(U, "DLL"))
        tipo = TZURoDeviceType::dtHook;
    else if (ComecaCom(U, "USB"))
        tipo = TZURoDeviceType::dtUSB;
    else if (Minusculas(porta.substr(0, 7)) == "\\\\?\\usb")
        tipo = TZURoDeviceType::dtUSB;
    // Device paths of this machine.
    else if (ComecaCom(porta, "/dev/tty") || ComecaCom(porta, "/dev/pts/"))
        tipo = TZURoDeviceType::dtSerial;
    else if (ComecaCom(porta, "/dev/usb/lp"))
        tipo = TZURoDeviceType::dtUSB;
    else if (ComecaCom(porta, "/dev/lp"))
        tipo = TZURoDeviceType::dtParallel;
    else if (!TrimText(porta).empty() && porta.find('/') == std::string::npos &&
             TZURoDeviceRaw::ProcurarImpressora(TZURoDeviceRaw::ListarImpressoras(fsTimeOutMilissegundos),
                                                porta) >= 0)
        tipo = TZURoDeviceType::dtRawPrinter;
    else if (porta.find('\\') != std::string::npos || porta.find('/') != std::string::npos)
        tipo = TZURoDeviceType::dtFile;
    else
        tipo = TZURoDeviceType::dtNenhum;
    // Skips building the text when there is no log file.
    if (TemArqLog())
        GravaLog("  " + NomeDeviceType(tipo));
    return tipo;
}

void TZURoDevice::AcharPortas(std::vector<std::string>& lista)
{
    // The four searches fill the same list in this order, the serial one with 64 as its last port.
    AcharPortasUSB(lista);
    AcharPortasSeriais(lista, 64);
    AcharPortasRAW(lista);
    AcharPortasBlueTooth(lista, true);
}

void TZURoDevice::AcharPortasSeriais(std::vector<std::string>& lista, int ultimaPorta)
{
    fsDeviceSerial->AcharPortasSeriais(lista, ultimaPorta);
}

void TZURoDevice::AcharPortasRAW(std::vector<std::string>& lista)
{
    fsDeviceRaw->AcharPortasRAW(lista);
}

void TZURoDevice::AcharPortasUSB(std::vector<std::string>& lista)
{
    fsDeviceWinUSB->AcharPortasUSB(lista);
}

void TZURoDevice::AcharPortasBlueTooth(std::vector<std::string>& lista, bool TodasPortas)
{
    fsDeviceBlueTooth->AcharPortasBlueTooth(lista, TodasPortas);
}

bool TZURoDevice::PedirPermissoes()
{
    const bool ok = fsDeviceAtivo->PedirPermissoes();
    GravaLog(std::string("PedirPermissoes  ") + (ok ? "True" : "False"));
    return ok;
}

bool TZURoDevice::PedirPermissoesBlueTooth()
{
    // Asks the Bluetooth channel directly, so it works before a Bluetooth port has been chosen.
    const bool ok = fsDeviceBlueTooth->PedirPermissoes();
    GravaLog(std::string("PedirPermissoesBlueTooth  ") + (ok ? "True" : "False"));
    return ok;
}

void TZURoDevice::DetectarTipoEProtocoloDispositivoUSB(TZURoUSBHardwareType& TipoHardware, int& ProtocoloZURo)
{
    // Cleared first, so callers see protocol 0 when the kind is neither serial nor USB;
    // TipoHardware is left untouched in that case.
    ProtocoloZURo = 0;
    if (fsDeviceType != TZURoDeviceType::dtSerial && fsDeviceType != TZURoDeviceType::dtUSB)
        return;
    // Detection works on a copy and may put another port in it. That port is adopted only while
    // the device is inactive, because SetPorta would raise on an active one.
    std::string porta = fsPorta;
    if (fsDeviceWinUSB->DetectarTipoEProtocoloDispositivoUSB(porta, TipoHardware, ProtocoloZURo) &&
        porta != fsPorta && !fsAtivo)
        SetPorta(porta);
}

std::string TZURoDevice::DeviceToString(bool apenasDiferentes)
{
    // Returns the serial parameters whatever the current kind.
    return fsDeviceSerial->ParametrosSerial(apenasDiferentes);
}

void TZURoDevice::GravaLog(const std::string& texto, bool Traduz)
{
    if (fsArqLOG.empty())
        return;
    const TDateTimeParts t = DecodeDateTime(Now());
    char carimbo[32];
    // Day comes before month and milliseconds close the stamp, as in "-- 05/03 14:07:09:042 ".
    // That is 22 characters, so the 32-byte buffer has room.
    std::snprintf(carimbo, sizeof carimbo, "-- %02d/%02d %02d:%02d:%02d:%03d ", t.day, t.month, t.hour,
                  t.minute, t.second, t.millisecond);
    AppendLogLine(fsArqLOG, carimbo + (Traduz ? DescribeControlChars(texto) : texto));
}

// Logs the error and raises the same exception object again, so callers can still catch its
// original class. The first rethrow exists to reach the message; something not derived from
// std::exception passes on unlogged. The pointer must hold an exception, as rethrow_exception
// requires a non-null one.
void TZURoDevice::DoException(std::exception_ptr erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        GravaLog(NomeClasseErro(e) + ": " + e.what());
    } catch (...) {
    }
    std::rethrow_exception(erro);
}

void TZURoDevice::DoException(const std::string& mensagem)
{
    // Wraps the text in EZURoException so that it takes the same path through the log.
    DoException(std::make_exception_ptr(EZURoException(mensagem)));
}
