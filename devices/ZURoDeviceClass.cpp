/*
 * Gives the channels their common base, and the texts that stand for enum values and error
 * classes. A channel reaches its owner for logging and for the send settings, and DoException logs
 * an error before raising it. The byte-level calls rest on the virtual EnviaString and LeString,
 * so a channel that overrides those two gets working EnviaByte, LeByte and Limpar with them.
 */
#include "ZURoDeviceClass.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "DeviceIo.h"
#include "ZURoDevice.h"
#include "ZURoException.h"

std::string NomeDeviceType(TZURoDeviceType value)
{
    // Indexed by the enum's value without a range check, so the table must keep the enum's order
    // and grow with it; the three tables below follow the same rule.
    static const char* const nomes[] = {"dtNenhum",     "dtFile", "dtSerial", "dtParallel", "dtTCP",
                                        "dtRawPrinter", "dtHook", "dtUSB",    "dtBlueTooth"};
    return nomes[static_cast<int>(value)];
}

std::string NomeHandShake(TZURoHandShake value)
{
    static const char* const nomes[] = {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"};
    return nomes[static_cast<int>(value)];
}

std::string NomeSerialParity(TZURoSerialParity value)
{
    static const char* const nomes[] = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
    return nomes[static_cast<int>(value)];
}

std::string NomeSerialStop(TZURoSerialStop value)
{
    static const char* const nomes[] = {"s1", "s1eMeio", "s2"};
    return nomes[static_cast<int>(value)];
}

// The first match wins; a std::filesystem error, for example, derives from std::system_error and
// reads "EInOutError".
std::string NomeClasseErro(const std::exception& erro)
{
    if (auto* io = dynamic_cast<const platform::EDeviceIoError*>(&erro))
        return io->Kind();
    if (dynamic_cast<const EZURoException*>(&erro))
        return "EZURoException";
    if (dynamic_cast<const std::system_error*>(&erro))
        return "EInOutError";
    return "Exception";
}

TZURoDeviceClass::TZURoDeviceClass(TZURoDevice* owner) : fpOwner(owner)
{
    // The other methods use fpOwner without testing it.
    if (!owner)
        throw EZURoException("Dono de TZURoDeviceClass deve ser TZURoDevice");
}

TZURoDeviceClass::~TZURoDeviceClass() = default;

void TZURoDeviceClass::GravaLog(const std::string& texto, bool traduz)
{
    fpOwner->GravaLog(texto, traduz);
}

void TZURoDeviceClass::DoException(std::exception_ptr erro)
{
    // Rethrowing gives access to the exception's text. The second rethrow, outside the try, keeps
    // the original type; an object not derived from std::exception is raised without a log line.
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        GravaLog(NomeClasseErro(e) + ": " + e.what());
    } catch (...) {
    }
    std::rethrow_exception(erro);
}

void TZURoDeviceClass::DoException(const std::string& mensagem)
{
    DoException(std::make_exception_ptr(EZURoException(mensagem)));
}

void TZURoDeviceClass::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    GravaLog("   " + NomeClasse() + ".Conectar(" + porta + ", " + std::to_string(timeOutMilissegundos) + ")");
    fpPorta = porta;
}

void TZURoDeviceClass::Desconectar(bool IgnorarErros)
{
    GravaLog("   " + NomeClasse() + ".Desconectar(" + (IgnorarErros ? "True" : "False") + ")");
}

bool TZURoDeviceClass::EmLinha(int)
{
    return true;
}

void TZURoDeviceClass::EnviaString(const Bytes&) {}

void TZURoDeviceClass::EnviaByte(std::uint8_t valor)
{
    EnviaString(Bytes(1, static_cast<char>(valor)));
}

Bytes TZURoDeviceClass::LeString(int, int, const Bytes&)
{
    return {};
}

std::uint8_t TZURoDeviceClass::LeByte(int timeOutMilissegundos)
{
    const Bytes b = LeString(timeOutMilissegundos, 1, {});
    // A 0 can be a received zero byte or no answer at all.
    return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

void TZURoDeviceClass::Limpar()
{
    while (!LeString(100, 0, {}).empty()) {
    }
}

int TZURoDeviceClass::TamanhoBloco(size_t tamanho) const
{
    const int n = fpOwner->SendBytesCount();
    // A count of 512 gives 512 whatever the size; 0 or less gives the whole size, which is 0 for
    // empty data.
    return n > 0 ? n : static_cast<int>(tamanho);
}

void TZURoDeviceClass::PausaEntreBlocos()
{
    const int intervalo = fpOwner->SendBytesInterval();
    if (intervalo <= 0)
        return;
    GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
}
