/*
 * Drives vendor printer libraries through a base that keeps the common state (initialized,
 * connected, port) and two drivers that add the library calls. The order is Init, Open, then
 * writes and reads, then Close and Shutdown; repeating one of the four state changes returns at
 * once. When opening, a driver runs the base step before the vendor call and rolls the state back
 * on failure; when closing, the vendor call comes first. The Elgin driver passes all data through
 * one function, while the Epson driver intercepts some requests and composes their answers itself.
 * Both are listed by brand at the end.
 */
#include "ZURoPosPrinterHook.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "ZURoFiles.h"

namespace
{

std::string Maiusculas(std::string texto)
{
    // The cast to unsigned char is required: std::toupper is undefined for the negative values
    // that a signed char gives for bytes above 0x7F.
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

// Widens byte by byte without decoding, which suits ASCII port texts such as "USB".
std::wstring Largo(const std::string& texto)
{
    return std::wstring(texto.begin(), texto.end());
}

// A buffer of the given size filled with blanks for the library to fill; the
// text it left, up to its first zero character.
std::string TextoDoBuffer(const std::string& buffer)
{
    // When there is no zero character, find returns npos and the whole buffer is kept.
    return buffer.substr(0, buffer.find('\0'));
}

bool ExisteNaPastaDoPrograma(const std::string& nome)
{
    // The error_code form makes a missing file or an unreadable folder answer false instead of
    // throwing.
    std::error_code ec;
    return !nome.empty() && std::filesystem::is_regular_file(ApplicationFolder() + nome, ec);
}

// The name is built on the first call, so it is usable even from code that runs during static
// initialisation. The returned reference is writable, and that is how the setter changes it.
std::string& NomeElgin()
{
    static std::string nome = "libHprtPrinter.so";
    return nome;
}

std::string& NomeEpson()
{
    static std::string nome = "libInterfaceEpsonNF.so";
    return nome;
}

} // namespace

// --- Base ------------------------------------------------------------------------

TZURoPosPrinterHook::TZURoPosPrinterHook() = default;

TZURoPosPrinterHook::~TZURoPosPrinterHook()
{
    try {
        // Virtual calls made from here reach only this class, because the derived part is already
        // destroyed; that is why each driver shuts itself down in its own destructor. If that
        // attempt failed in the vendor's close call, the flags are still set and this one releases
        // the library. An exception leaving a destructor would end the program, hence the catch.
        TZURoPosPrinterHook::Shutdown();
    } catch (...) {
    }
}

std::string TZURoPosPrinterHook::CaminhoBiblioteca(const std::string& nome)
{
    // A name containing '/' is taken as a path and used unchanged; a bare file name is looked for
    // in the program's folder.
    return nome.find('/') == std::string::npos ? ApplicationFolder() + nome : nome;
}

void TZURoPosPrinterHook::RequireInitialized() const
{
    if (!Initialized())
        throw EZURoPosPrinterHook(ClassName() + " não foi inicializada");
}

void TZURoPosPrinterHook::RequireConnected() const
{
    if (!Connected())
        throw EZURoPosPrinterHook("Não conectado a impressora " + fpPrinterName);
}

void* TZURoPosPrinterHook::BindFunction(const std::string& funcao)
{
    // The driver takes a load of the library of its own, kept until it is
    // shut down: another driver on the same library, or whoever else loaded
    // it, giving its load back never unmaps the functions bound here.
    fpBiblioteca.Open(CaminhoBiblioteca(TrimText(fpLibName)));
    void* ponteiro = fpBiblioteca.Function(funcao);
    if (!ponteiro) {
        fpBiblioteca.Close();
        throw EZURoPosPrinterHook("Erro ao carregar a função: " + funcao + " na Biblioteca: " + fpLibName);
    }
    return ponteiro;
}

void TZURoPosPrinterHook::UnloadLibrary()
{
    fpBiblioteca.Close();
}

void TZURoPosPrinterHook::Init()
{
    if (Initialized())
        return;
    // Binding comes before the flag for two reasons: a throw here leaves the driver uninitialized,
    // and the Epson loader does nothing once Initialized() is true.
    LoadLibraryFunctions();
    fpInitialized = true;
    fpConnected = false;
    fpPort.clear();
}

void TZURoPosPrinterHook::Shutdown()
{
    if (!Initialized())
        return;
    // The port must be closed while the library is still loaded, since closing calls a function
    // inside it. If Close throws, the library stays bound and the driver stays initialized.
    Close();
    UnloadLibrary();
    fpInitialized = false;
}

void TZURoPosPrinterHook::Open(const std::string& porta)
{
    if (Connected())
        return;
    // Only the first three characters count, in either case, so "dll:abc" and "usb1" both become
    // "USB" while another port text is kept as given.
    const std::string inicio = Maiusculas(porta.substr(0, 3));
    // The empty test is needed because searching for an empty string succeeds at position 0, which
    // would turn a blank port into "USB".
    fpPort = !inicio.empty() && std::string("USB|DLL").find(inicio) != std::string::npos ? "USB" : porta;
    RequireInitialized();
    // Only the state changes here. A driver makes its vendor call after this returns, so it must
    // undo the flag if that call fails.
    fpConnected = true;
}

void TZURoPosPrinterHook::Close()
{
    if (!Connected())
        return;
    fpPort.clear();
    fpConnected = false;
}

void TZURoPosPrinterHook::WriteData(const Bytes&)
{
    RequireConnected();
}

Bytes TZURoPosPrinterHook::ReadData(int, int)
{
    RequireConnected();
    return {};
}

// --- Elgin -----------------------------------------------------------------------

TElginUSBPrinter::TElginUSBPrinter()
{
    fpPrinterName = "ELGIN";
    // The name is copied at construction, so SetNomeBiblioteca affects drivers created afterwards,
    // not this one.
    fpLibName = NomeBiblioteca();
}

TElginUSBPrinter::~TElginUSBPrinter()
{
    try {
        // Must run here, while the overridden Close and the printer handle still exist.
        Shutdown();
    } catch (...) {
    }
}

const std::string& TElginUSBPrinter::NomeBiblioteca()
{
    return NomeElgin();
}

void TElginUSBPrinter::SetNomeBiblioteca(const std::string& nome)
{
    NomeElgin() = nome;
}

bool TElginUSBPrinter::CanInitilize()
{
    return ExisteNaPastaDoPrograma(NomeBiblioteca());
}

void TElginUSBPrinter::LoadLibraryFunctions()
{
    if (Initialized())
        return;
    FPrtPrinterCreatorW = reinterpret_cast<TCreator>(BindFunction("PrtPrinterCreatorW"));
    FPrtPortOpenW = reinterpret_cast<TPortOpen>(BindFunction("PrtPortOpenW"));
    FPrtPortClose = reinterpret_cast<TPortClose>(BindFunction("PrtPortClose"));
    FPrtDirectIO = reinterpret_cast<TDirectIO>(BindFunction("PrtDirectIO"));
}

void TElginUSBPrinter::UnloadLibrary()
{
    // Once the library is released, the bound addresses may no longer be mapped, so they are
    // cleared to keep stale pointers from being called.
    TZURoPosPrinterHook::UnloadLibrary();
    FPrtPrinterCreatorW = nullptr;
    FPrtPortOpenW = nullptr;
    FPrtPortClose = nullptr;
    FPrtDirectIO = nullptr;
}

void TElginUSBPrinter::Init()
{
    if (Initialized())
        return;
    try {
        // Runs this class's LoadLibraryFunctions through virtual dispatch, so the creator function
        // used next is bound when this returns.
        TZURoPosPrinterHook::Init();
        const int r = FPrtPrinterCreatorW(&FPrinter, L"i7");
        if (r != 0) {
            // Initialized() tests this handle, so a failed creation must leave it null or the
            // driver would count as ready.
            FPrinter = nullptr;
            throw EZURoPosPrinterHook("Erro ao criar instância do Objeto da impressora ELGIN: " +
                                      std::to_string(r));
        }
    } catch (...) {
        // The base step may already have set the flag. Clearing it and releasing the library lets
        // a later Init start from the beginning.
        fpInitialized = false;
        UnloadLibrary();
        throw;
    }
}

void TElginUSBPrinter::Shutdown()
{
    // The base tests Initialized(), which here means a non-null FPrinter. Clearing the handle
    // first would make it return without closing the port or releasing the library.
    TZURoPosPrinterHook::Shutdown();
    FPrinter = nullptr;
}

void TElginUSBPrinter::Open(const std::string& porta)
{
    if (Connected())
        return;
    try {
        TZURoPosPrinterHook::Open(porta);
        if (FPrtPortOpenW(FPrinter, Largo(fpPort).c_str()) != 0)
            throw EZURoException("Erro ao Abrir porta " + fpPort + " da impressora " + fpPrinterName);
    } catch (...) {
        // The base has already marked the driver connected, so the mark is removed directly. Close
        // is not used, because it would ask the library to close a port that never opened.
        fpConnected = false;
        fpPort.clear();
        throw;
    }
}

void TElginUSBPrinter::Close()
{
    if (!Connected())
        return;
    // The vendor call goes before the base step, which clears the port text that the message
    // needs. A failure leaves the driver connected.
    if (FPrtPortClose(FPrinter) != 0)
        throw EZURoException("Erro ao Fechar a porta " + fpPort + " da impressora " + fpPrinterName);
    TZURoPosPrinterHook::Close();
}

void TElginUSBPrinter::WriteData(const Bytes& dados)
{
    RequireConnected();
    unsigned lidos = 0;
    const int r = FPrtDirectIO(FPrinter, reinterpret_cast<const unsigned char*>(dados.data()),
                               static_cast<unsigned>(dados.size()), nullptr, 0, &lidos);
    // A refused write is a receipt that did not print.
    if (r != 0)
        throw EZURoException("Erro ao Enviar Dados para porta " + fpPort + " da impressora " + fpPrinterName);
}

Bytes TElginUSBPrinter::ReadData(int, int)
{
    RequireConnected();
    // Both parameters are ignored: one call asks for up to 1024 bytes.
    std::string buffer(1024, ' ');
    unsigned lidos = 0;
    FPrtDirectIO(FPrinter, nullptr, 0, reinterpret_cast<unsigned char*>(buffer.data()),
                 static_cast<unsigned>(buffer.size()), &lidos);
    // The count starts at 0, so a call that reports nothing gives an empty result; the minimum
    // keeps a larger count within the buffer.
    return buffer.substr(0, std::min<size_t>(lidos, buffer.size()));
}

// --- Epson -----------------------------------------------------------------------

TEpsonUSBPrinter::TEpsonUSBPrinter()
{
    fpPrinterName = "EPSON";
    fpLibName = NomeBiblioteca();
}

TEpsonUSBPrinter::~TEpsonUSBPrinter()
{
    try {
        Shutdown();
    } catch (...) {
    }
}

const std::string& TEpsonUSBPrinter::NomeBiblioteca()
{
    return NomeEpson();
}

void TEpsonUSBPrinter::SetNomeBiblioteca(const std::string& nome)
{
    NomeEpson() = nome;
}

bool TEpsonUSBPrinter::CanInitilize()
{
    return ExisteNaPastaDoPrograma(NomeBiblioteca());
}

void TEpsonUSBPrinter::LoadLibraryFunctions()
{
    if (Initialized())
        return;
    FIniciaPorta = reinterpret_cast<TIniciaPorta>(BindFunction("IniciaPorta"));
    FFechaPorta = reinterpret_cast<TSemArgumentos>(BindFunction("FechaPorta"));
    FComandoTX = reinterpret_cast<TComandoTX>(BindFunction("ComandoTX"));
    FLe_Status = reinterpret_cast<TSemArgumentos>(BindFunction("Le_Status"));
    FLe_Status_Slip = reinterpret_cast<TBuffer>(BindFunction("Le_Status_Slip"));
    FLe_Status_Gaveta = reinterpret_cast<TSemArgumentos>(BindFunction("Le_Status_Gaveta"));
    FLeModelo = reinterpret_cast<TBuffer>(BindFunction("LeModelo"));
    FLeNumeroSerie = reinterpret_cast<TBuffer>(BindFunction("LeNumeroSerie"));
    FLeMICR = reinterpret_cast<TBuffer>(BindFunction("LeMICR"));
}

void TEpsonUSBPrinter::UnloadLibrary()
{
    TZURoPosPrinterHook::UnloadLibrary();
    FIniciaPorta = nullptr;
    FFechaPorta = nullptr;
    FComandoTX = nullptr;
    FLe_Status = nullptr;
    FLe_Status_Slip = nullptr;
    FLe_Status_Gaveta = nullptr;
    FLeModelo = nullptr;
    FLeNumeroSerie = nullptr;
    FLeMICR = nullptr;
}

void TEpsonUSBPrinter::Init()
{
    if (Initialized())
        return;
    TZURoPosPrinterHook::Init();
    FStatusToRead = 0;
    // 32 marks that no identification request is waiting, as 0 does for status. Forgetting the
    // model makes a new session ask the library again.
    FInfoToRead = 32;
    FModelo.clear();
}

void TEpsonUSBPrinter::Open(const std::string& porta)
{
    if (Connected())
        return;
    try {
        TZURoPosPrinterHook::Open(porta);
        // This library reports success as 1, whereas the Elgin one uses 0.
        if (FIniciaPorta(fpPort.c_str()) != 1)
            throw EZURoException("Erro ao Abrir porta " + fpPort + " da impressora " + fpPrinterName);
    } catch (...) {
        fpConnected = false;
        fpPort.clear();
        throw;
    }
}

void TEpsonUSBPrinter::Close()
{
    if (!Connected())
        return;
    if (FFechaPorta() != 1)
        throw EZURoException("Erro ao Fechar a porta " + fpPort + " da impressora " + fpPrinterName);
    TZURoPosPrinterHook::Close();
}

void TEpsonUSBPrinter::WriteData(const Bytes& dados)
{
    RequireConnected();
    // Without the cast, a byte of 0x80 or more could turn negative when stored as an int and would
    // not match the codes tested in ReadData.
    const auto byte = [&dados](size_t i) { return static_cast<unsigned char>(dados[i]); };
    // The bytes 10 04 02 leave FStatusToRead at 2 and send nothing. The whole buffer is consumed,
    // so a request must be written on its own. Without a third byte no status is pending.
    if (dados.size() >= 2 && byte(0) == 0x10 && byte(1) == 0x04) {
        FStatusToRead = dados.size() > 2 ? byte(2) : 0;
        return;
    }
    if (dados.size() >= 2 && byte(0) == 0x1D && byte(1) == 0x49) {
        FInfoToRead = dados.size() > 2 ? byte(2) : 32;
        return;
    }
    if (dados.size() >= 2 && byte(0) == 0x1C && byte(1) == 0x62) {
        FInfoToRead = 0x62;
        return;
    }
    if (FComandoTX(dados.data(), static_cast<int>(dados.size())) != 1)
        throw EZURoException("Erro ao Enviar Dados para porta " + fpPort + " da impressora " + fpPrinterName);
}

std::string TEpsonUSBPrinter::Modelo()
{
    // The library is asked only while the cache is empty, so a failed read is tried again on the
    // next call.
    if (FModelo.empty()) {
        // Filled with blanks and closed by a zero, so the text is bounded even if the library
        // writes no terminator.
        std::string buffer(32, ' ');
        buffer.push_back('\0');
        if (FLeModelo(buffer.data()) == 1)
            FModelo = TrimText(TextoDoBuffer(buffer));
    }
    return FModelo;
}

Bytes TEpsonUSBPrinter::ReadData(int, int)
{
    RequireConnected();
    // Status goes first: if an identification request is also waiting, it is kept for the
    // following read.
    if (FStatusToRead > 0) {
        unsigned char b = 0;
        switch (FStatusToRead) {
        case 1:
            if (FLe_Status_Gaveta() == 2)
                b |= 1 << 2;
            break;
        case 2: {
            // At most one bit is set: 0 gives 0x40, 9 gives 0x04, 32 gives 0x20, and other results
            // give a zero byte.
            const int s = FLe_Status();
            if (s == 0)
                b |= 1 << 6;
            else if (s == 9)
                b |= 1 << 2;
            else if (s == 32)
                b |= 1 << 5;
            break;
        }
        case 4: {
            // The same library call is mapped differently here: 32 sets bit 6, not bit 5 as for
            // request 2, and 5 sets bit 2.
            const int s = FLe_Status();
            if (s == 5)
                b |= 1 << 2;
            else if (s == 32)
                b |= 1 << 6;
            break;
        }
        case 5: {
            // The answer starts at 6 and bits are added by character: "111" gives 6 + 8 = 14, and
            // "000" gives 6 + 32 + 64 = 102. The blanks put in beforehand count as not '1', so an
            // untouched buffer also gives 102.
            std::string buffer(4, ' ');
            buffer.push_back('\0');
            FLe_Status_Slip(buffer.data());
            b = 6;
            if (buffer[0] == '1')
                b |= 1 << 3;
            if (buffer[1] != '1')
                b |= 1 << 5;
            if (buffer[2] != '1')
                b |= 1 << 6;
            break;
        }
        default:
            break;
        }
        // Clearing the request gives it exactly one answer. An unknown number still answers, with
        // a zero byte.
        FStatusToRead = 0;
        return Bytes(1, static_cast<char>(b));
    }
    if (FInfoToRead != 32) {
        Bytes resposta;
        switch (FInfoToRead) {
        case 50:
            // The answer is a single byte, 10 when the model text contains "H6000" and 2
            // otherwise, also when the model could not be read.
            resposta = Bytes(1, static_cast<char>(Modelo().find("H6000") != std::string::npos ? 10 : 2));
            break;
        case 65:
            resposta = "A";
            break;
        case 66:
            resposta = "_EPSON";
            break;
        case 67:
            resposta = Modelo();
            break;
        case 68: {
            std::string buffer(32, ' ');
            buffer.push_back('\0');
            if (FLeNumeroSerie(buffer.data()) == 1)
                resposta = TrimText(TextoDoBuffer(buffer));
            break;
        }
        // A code not listed gives an empty answer, yet the request is still cleared below.
        default:
            break;
        }
        FInfoToRead = 32;
        return resposta;
    }
    return {};
}

// --- Registry --------------------------------------------------------------------

bool RegistrarDriversZURoPosPrinterHook()
{
    // A brand already listed is skipped, so running this again adds no duplicates and does not
    // replace an earlier entry of the same brand.
    const auto registrar = [](TZURoPosPrinterHookClass classe) {
        for (const auto& c : ZURoPosPrinterHooksRegistrados())
            if (c.Brand == classe.Brand)
                return;
        RegistrarZURoPosPrinterHook(std::move(classe));
    };
    registrar({TElginUSBPrinter::BrandClasse(), &TElginUSBPrinter::CanInitilize,
               [] { return std::unique_ptr<TZURoPosPrinterHook>(std::make_unique<TElginUSBPrinter>()); }});
    registrar({TEpsonUSBPrinter::BrandClasse(), &TEpsonUSBPrinter::CanInitilize,
               [] { return std::unique_ptr<TZURoPosPrinterHook>(std::make_unique<TEpsonUSBPrinter>()); }});
    return true;
}
