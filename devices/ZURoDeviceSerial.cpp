/*
 * Drives a serial port through an ISerialPort object and keeps the line settings applied to it.
 * Setters store a value and call ConfigurarSerial, which does nothing while the port is closed, so
 * settings may be made before connecting and Conectar applies them once the port is open. Time-out
 * and send bandwidth live in the port object instead. That object normally raises on errors; the
 * destructor, and Desconectar when told to ignore errors, turn this off around the close. The
 * settings also travel as one text, which includes pacing values belonging to the owner.
 */
#include "ZURoDeviceSerial.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "DeviceIo.h"
#include "DevicePort.h"
#include "ZURoDevice.h"
#include "ZURoException.h"

namespace
{

std::string Maiusculas(std::string texto)
{
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

// The value of a key in the settings text: the text after the key's first
// occurrence, trimmed, without a leading "=", up to the first space.
std::string ValorDaChave(const std::string& texto, const std::string& chave)
{
    const size_t at = texto.find(chave);
    if (at == std::string::npos)
        return {};
    // Trimmed before and after the "=", so "DATA = 7" and "DATA=7 STOP=2" both give "7". With no
    // space left, find gives npos and the rest is taken whole.
    std::string resto = TrimText(texto.substr(at + chave.size()));
    if (!resto.empty() && resto[0] == '=')
        resto = TrimText(resto.substr(1));
    const size_t espaco = resto.find(' ');
    return TrimText(resto.substr(0, espaco));
}

bool LerInteiro(const std::string& texto, int& valor)
{
    // Nine characters at most keep the value within int: 999999999 still fits. valor is written
    // only on success, so the caller's number is otherwise unchanged.
    if (texto.empty() || texto.size() > 9)
        return false;
    size_t i = 0;
    bool negativo = false;
    if (texto[0] == '-' || texto[0] == '+') {
        negativo = texto[0] == '-';
        i = 1;
    }
    if (i >= texto.size())
        return false;
    int v = 0;
    for (; i < texto.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(texto[i])))
            return false;
        v = v * 10 + (texto[i] - '0');
    }
    valor = negativo ? -v : v;
    return true;
}

} // namespace

TZURoDeviceSerial::TZURoDeviceSerial(TZURoDevice* owner)
    : TZURoDeviceClass(owner), fsSerial(std::make_unique<platform::TermiosSerialPort>())
{
    fsSerial->SetRaiseExcept(true);
}

TZURoDeviceSerial::~TZURoDeviceSerial()
{
    if (fsSerial) {
        fsSerial->SetRaiseExcept(false);
        fsSerial->CloseSocket();
    }
}

// porta must not be null, as it is used at once. The new object brings its own time-out and
// bandwidth, and gets the line settings only when ConfigurarSerial next runs with it open.
void TZURoDeviceSerial::SetSerial(std::unique_ptr<platform::ISerialPort> porta)
{
    fsSerial->SetRaiseExcept(false);
    fsSerial->CloseSocket();
    fsSerial = std::move(porta);
    fsSerial->SetRaiseExcept(true);
}

int TZURoDeviceSerial::MaxSendBandwidth()
{
    return fsSerial->MaxSendBandwidth();
}
int TZURoDeviceSerial::TimeOutMilissegundos()
{
    return fsSerial->DeadlockTimeout();
}
void TZURoDeviceSerial::SetMaxSendBandwidth(int valor)
{
    fsSerial->SetMaxSendBandwidth(valor);
}
void TZURoDeviceSerial::SetTimeOutMilissegundos(int valor)
{
    fsSerial->SetDeadlockTimeout(valor);
}

void TZURoDeviceSerial::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    try {
        Desconectar(true);
        fsSerial->SetDeadlockTimeout(timeOutMilissegundos);
        fsSerial->Connect(porta);
        ConfigurarSerial();
        Limpar();
    } catch (const platform::EDeviceIoError& e) {
        // The cause is read before Desconectar, which works on the same port object and could
        // change its last error.
        const std::string mensagem = fsSerial->LastError() == platform::ERRO_PORTA_INEXISTENTE
                                         ? "Porta " + porta + " não encontrada"
                                         : std::string(e.what());
        Desconectar(true);
        DoException(mensagem);
    } catch (const std::exception& e) {
        DoException(NomeClasseErro(e) + ": " + e.what());
    }
}

void TZURoDeviceSerial::Desconectar(bool IgnorarErros)
{
    TZURoDeviceClass::Desconectar(IgnorarErros);
    // Raising follows the caller's wish for the close only; both ways out set it back to true, so
    // that later failures are reported again.
    fsSerial->SetRaiseExcept(!IgnorarErros);
    try {
        if (fsSerial->IsOpen())
            fsSerial->CloseSocket();
    } catch (...) {
        fsSerial->SetRaiseExcept(true);
        throw;
    }
    fsSerial->SetRaiseExcept(true);
}

void TZURoDeviceSerial::ConfigurarSerial()
{
    if (!fsSerial->IsOpen())
        return;
    GravaLog("  ConfigurarSerial");
    fsSerial->Config(fsBaud, fsData, fsParity, fsStop, fsSoftFlow, fsHardFlow);
    if (fsHandShake == TZURoHandShake::hsRTS_CTS) {
        GravaLog("  Serial.RTS");
        fsSerial->SetRTS(true);
    } else if (fsHandShake == TZURoHandShake::hsDTR_DSR) {
        GravaLog("  Serial.DTR");
        fsSerial->SetDTR(true);
    }
}

bool TZURoDeviceSerial::EmLinha(int timeOutMilissegundos)
{
    if (!fsSerial->IsOpen())
        return false;
    const long long limite = platform::MonotonicMs() + timeOutMilissegundos;
    for (;;) {
        // The signal is read before the clock, so a time-out of 0 still gets one reading. Without
        // a hardware handshake there is no signal to ask, and an open port counts as ready.
        bool pronto;
        if (fsHandShake == TZURoHandShake::hsRTS_CTS)
            pronto = fsSerial->CTS();
        else if (fsHandShake == TZURoHandShake::hsDTR_DSR)
            pronto = fsSerial->DSR();
        else
            return true;
        if (pronto)
            return true;
        if (platform::MonotonicMs() >= limite)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int TZURoDeviceSerial::BytesParaLer()
{
    return fsSerial->WaitingData();
}

void TZURoDeviceSerial::EnviaString(const Bytes& dados)
{
    GravaLog("  TZURoDeviceSerial.EnviaString");
    const size_t bloco = static_cast<size_t>(TamanhoBloco(dados.size()));
    size_t posicao = 0;
    int falhas = 0;
    // Besides ten failures in a row, a port that has taken nothing for the
    // whole time-out (held by RTS/CTS, for example) gives up.
    long long limite = platform::MonotonicMs() + std::max(fsSerial->DeadlockTimeout(), 1);
    while (posicao < dados.size() && falhas < 10) {
        const size_t tamanho = std::min(bloco, dados.size() - posicao);
        GravaLog("  BytesToSend:" + std::to_string(tamanho));
        const int escritos = fsSerial->SendBuffer(dados.data() + posicao, static_cast<int>(tamanho));
        if (escritos > 0) {
            falhas = 0;
            // Any progress restarts both limits, so a slow port that keeps taking bytes is not
            // given up.
            limite = platform::MonotonicMs() + std::max(fsSerial->DeadlockTimeout(), 1);
        } else {
            ++falhas;
            GravaLog("  FailCount:" + std::to_string(falhas));
            // Setting the count to 10 ends the loop and leads to the same error below. With a 3000
            // ms time-out and failed sends of about 500 ms each, the sixth failure reaches the
            // limit.
            if (platform::MonotonicMs() >= limite)
                falhas = 10;
        }
        PausaEntreBlocos();
        // Only bytes taken count: if 10 of 16 go, the next block starts at byte 10. The max keeps
        // a negative result from wrapping to a huge size_t.
        posicao += static_cast<size_t>(std::max(escritos, 0));
    }
    if (falhas >= 10)
        DoException("Erro ao enviar dados para a porta: " + fpPorta);
}

void TZURoDeviceSerial::EnviaByte(std::uint8_t valor)
{
    fsSerial->SendByte(valor);
}

Bytes TZURoDeviceSerial::LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador)
{
    if (numBytes > 0)
        return fsSerial->RecvBufferStr(numBytes, timeOutMilissegundos);
    if (!terminador.empty())
        return fsSerial->RecvTerminated(timeOutMilissegundos, terminador);
    return fsSerial->RecvPacket(timeOutMilissegundos);
}

std::uint8_t TZURoDeviceSerial::LeByte(int timeOutMilissegundos)
{
    return fsSerial->RecvByte(timeOutMilissegundos);
}

void TZURoDeviceSerial::Limpar()
{
    fsSerial->Purge();
}

// Changes the fields only; an open port keeps its settings until ConfigurarSerial runs.
void TZURoDeviceSerial::ValoresPadroes()
{
    fsHardFlow = false;
    fsSoftFlow = false;
    fsHandShake = TZURoHandShake::hsNenhum;
    fsParity = 'N';
    fsData = 8;
    fsBaud = 9600;
    fsStop = 0;
}

void TZURoDeviceSerial::SetBaud(int valor)
{
    if (valor == fsBaud)
        return;
    GravaLog("SetBaud(" + std::to_string(valor) + ")");
    if (valor < 50 || valor > 4000000)
        DoException(
            "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
    fsBaud = valor;
    ConfigurarSerial();
}

void TZURoDeviceSerial::SetData(int valor)
{
    if (valor == fsData)
        return;
    GravaLog("SetData(" + std::to_string(valor) + ")");
    if (valor < 5 || valor > 8)
        DoException(
            "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8");
    fsData = valor;
    ConfigurarSerial();
}

TZURoSerialParity TZURoDeviceSerial::Parity() const
{
    switch (fsParity) {
    case 'O':
        return TZURoSerialParity::pOdd;
    case 'E':
        return TZURoSerialParity::pEven;
    case 'M':
        return TZURoSerialParity::pMark;
    case 'S':
        return TZURoSerialParity::pSpace;
    default:
        return TZURoSerialParity::pNone;
    }
}

void TZURoDeviceSerial::SetParity(TZURoSerialParity valor)
{
    if (valor == Parity())
        return;
    GravaLog("SetParity(" + NomeSerialParity(valor) + ")");
    // Indexed by the enum's numeric value, so the letters must stay in the order of
    // TZURoSerialParity: none, odd, even, mark, space.
    static const char caracteres[] = {'N', 'O', 'E', 'M', 'S'};
    fsParity = caracteres[static_cast<int>(valor)];
    ConfigurarSerial();
}

TZURoSerialStop TZURoDeviceSerial::Stop() const
{
    return fsStop == 1 ? TZURoSerialStop::s1eMeio : fsStop == 2 ? TZURoSerialStop::s2 : TZURoSerialStop::s1;
}

void TZURoDeviceSerial::SetStop(TZURoSerialStop valor)
{
    if (valor == Stop())
        return;
    GravaLog("SetStop(" + NomeSerialStop(valor) + ")");
    // Stores the enum's number, which Stop() and ParametrosSerial read back as 0 for 1 bit, 1 for
    // 1.5 and 2 for 2.
    fsStop = static_cast<int>(valor);
    ConfigurarSerial();
}

void TZURoDeviceSerial::SetHandShake(TZURoHandShake valor)
{
    GravaLog("SetHandShake(" + NomeHandShake(valor) + ")");
    // At most one flag can be true; DTR/DSR and no handshake clear both. There is no test for an
    // unchanged value, so each call reconfigures an open port.
    fsHardFlow = valor == TZURoHandShake::hsRTS_CTS;
    fsSoftFlow = valor == TZURoHandShake::hsXON_XOFF;
    fsHandShake = valor;
    ConfigurarSerial();
}

// The flow flags go through the handshake setter, so the flag, the handshake
// and an open port always agree.
void TZURoDeviceSerial::SetHardFlow(bool valor)
{
    GravaLog(std::string("SetHardFlow(") + (valor ? "True" : "False") + ")");
    // Turning the flag off clears the handshake only if it is RTS/CTS, so an active XON/XOFF or
    // DTR/DSR survives.
    if (valor)
        SetHandShake(TZURoHandShake::hsRTS_CTS);
    else if (fsHandShake == TZURoHandShake::hsRTS_CTS)
        SetHandShake(TZURoHandShake::hsNenhum);
}

void TZURoDeviceSerial::SetSoftFlow(bool valor)
{
    GravaLog(std::string("SetSoftFlow(") + (valor ? "True" : "False") + ")");
    if (valor)
        SetHandShake(TZURoHandShake::hsXON_XOFF);
    else if (fsHandShake == TZURoHandShake::hsXON_XOFF)
        SetHandShake(TZURoHandShake::hsNenhum);
}

std::string TZURoDeviceSerial::ParametrosSerial(bool apenasDiferentes)
{
    std::string texto;
    const bool todos = !apenasDiferentes;
    if (todos || fsBaud != 9600)
        texto += " BAUD=" + std::to_string(fsBaud);
    if (todos || fsData != 8)
        texto += " DATA=" + std::to_string(fsData);
    if (todos || fsParity != 'N')
        texto += std::string(" PARITY=") + fsParity;
    if (todos || fsStop != 0)
        texto += std::string(" STOP=") + (fsStop == 1 ? "1,5" : fsStop == 2 ? "2" : "1");
    if (todos || fsHandShake != TZURoHandShake::hsNenhum) {
        static const char* const nomes[] = {"", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
        texto += std::string(" HANDSHAKE=") + nomes[static_cast<int>(fsHandShake)];
    }
    if (fsHardFlow)
        texto += " HARDFLOW";
    if (fsSoftFlow)
        texto += " SOFTFLOW";
    const int banda = fpOwner->MaxBandwidth();
    if (todos || banda > 0)
        texto += " MAXBANDWIDTH=" + std::to_string(banda);
    if (todos || fpOwner->SendBytesCount() > 0)
        texto += " SENDBYTESCOUNT=" + std::to_string(fpOwner->SendBytesCount());
    if (todos || fpOwner->SendBytesInterval() > 0)
        texto += " SENDBYTESINTERVAL=" + std::to_string(fpOwner->SendBytesInterval());
    texto = TrimText(texto);
    GravaLog("  DeviceToString: " + texto);
    return texto;
}

void TZURoDeviceSerial::SetParamsString(const std::string& valor)
{
    GravaLog("SetParamsString(" + valor + ")");
    // Starting from the defaults means that a key left out resets that line setting instead of
    // keeping the earlier one.
    ValoresPadroes();
    const std::string S = Maiusculas(TrimText(valor));
    int numero = 0;

    // A missing or unreadable number passes the current value, which SetBaud ignores as unchanged.
    // One out of range, such as BAUD=10, raises, and the rest of the text is not read.
    SetBaud(LerInteiro(ValorDaChave(S, "BAUD"), numero) ? numero : fsBaud);

    const std::string paridade = ValorDaChave(S, "PARITY");
    // Only the first letter counts, so "EVEN" and "E" both give 'E'; letters outside the list
    // leave the default 'N'.
    if (!paridade.empty() && std::string("EMNOS").find(paridade[0]) != std::string::npos)
        fsParity = paridade[0];

    SetData(LerInteiro(ValorDaChave(S, "DATA"), numero) ? numero : fsData);

    const std::string stop = ValorDaChave(S, "STOP");
    // Only "1,5", with a comma, and "2" are recognised; anything else, or no key, means one stop
    // bit.
    SetStop(stop == "1,5" ? TZURoSerialStop::s1eMeio
            : stop == "2" ? TZURoSerialStop::s2
                          : TZURoSerialStop::s1);

    // Order decides conflicts: SOFTFLOW replaces HARDFLOW, and a recognised HANDSHAKE value
    // replaces both. "HARDFLOW SOFTFLOW HANDSHAKE=DTR/DSR" ends as DTR/DSR with both flags false.
    SetHardFlow(S.find("HARDFLOW") != std::string::npos);
    SetSoftFlow(S.find("SOFTFLOW") != std::string::npos);

    // The full settings text holds a bare "HANDSHAKE=" when none is set; the value read is then
    // the next word, which matches no mode and changes nothing.
    const std::string handshake = ValorDaChave(S, "HANDSHAKE");
    if (handshake == "XON/XOFF")
        SetHandShake(TZURoHandShake::hsXON_XOFF);
    else if (handshake == "DTR/DSR")
        SetHandShake(TZURoHandShake::hsDTR_DSR);
    else if (handshake == "RTS/CTS")
        SetHandShake(TZURoHandShake::hsRTS_CTS);

    // Unlike the line settings, the owner's pacing values keep their present value when the key is
    // missing.
    fpOwner->SetMaxBandwidth(LerInteiro(ValorDaChave(S, "MAXBANDWIDTH"), numero) ? numero
                                                                                 : fpOwner->MaxBandwidth());
    fpOwner->SetSendBytesCount(
        LerInteiro(ValorDaChave(S, "SENDBYTESCOUNT"), numero) ? numero : fpOwner->SendBytesCount());
    fpOwner->SetSendBytesInterval(
        LerInteiro(ValorDaChave(S, "SENDBYTESINTERVAL"), numero) ? numero : fpOwner->SendBytesInterval());
}

void TZURoDeviceSerial::AcharPortasSeriais(std::vector<std::string>& lista, int ultimaPorta)
{
    GravaLog("AcharPortasSeriais(" + std::to_string(ultimaPorta) + ")");
    // A separate object does the probing, so the device's own port is not touched. With raising
    // off, failures are looked up in LastError.
    platform::TermiosSerialPort teste;
    teste.SetRaiseExcept(false);
    for (int i = 1; i <= ultimaPorta; ++i) {
        const std::string nome = "COM" + std::to_string(i);
        try {
            teste.Connect(nome);
            // Only these three errors rule a name out; a port that fails for another reason is
            // still listed.
            const int erro = teste.LastError();
            if (erro != platform::ERRO_PORTA_INEXISTENTE && erro != platform::ERRO_ACESSO_NEGADO &&
                erro != platform::ERRO_DISPOSITIVO_INVALIDO)
                lista.push_back(nome);
            teste.CloseSocket();
        } catch (...) {
        }
    }
    for (const char* padrao : {"/dev/ttyUSB*", "/dev/ttyACM*"})
        for (const std::string& no : platform::ListDeviceNodes(padrao))
            lista.push_back(no);
}
