#pragma once
// Vendor printer libraries reached through the device's hook channel ("DLL"
// port texts). Each driver class registers itself at start-up with its brand;
// the receipt printer picks one when it is activated on a hook port.
//
// TZURoPosPrinterHook is the driver base: Init binds the library, Open opens
// the port in it ("USB" for "USB..." and "DLL..." port texts), WriteData and
// ReadData move bytes, Close and Shutdown undo. TElginUSBPrinter drives the
// Elgin library, TEpsonUSBPrinter the Epson one (answering status and
// identification requests from the library's own status calls).
//
// The libraries are shared objects in the program's folder, loaded by name
// with dlopen; their file names are settings ("libHprtPrinter.so" and
// "libInterfaceEpsonNF.so" by default). Not thread-safe.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoPosPrinterTypes.h"
#include "ZURoText.h"

// Errors of loading and using a driver.
class EZURoPosPrinterHook : public EZURoException
{
  public:
    using EZURoException::EZURoException;
};

class TZURoPosPrinterHook
{
  public:
    TZURoPosPrinterHook();
    // Shuts the driver down.
    virtual ~TZURoPosPrinterHook();
    TZURoPosPrinterHook(const TZURoPosPrinterHook&) = delete;
    TZURoPosPrinterHook& operator=(const TZURoPosPrinterHook&) = delete;

    virtual bool Initialized() const { return fpInitialized; }
    virtual bool Connected() const { return fpConnected; }
    virtual void Init();
    virtual void Shutdown();
    virtual void Open(const std::string& porta);
    virtual void Close();
    virtual void WriteData(const Bytes& dados);
    virtual Bytes ReadData(int numBytes, int timeOut);
    virtual std::string Brand() const { return "NONE"; }
    // The receipt-printer dialect to use with this library.
    virtual TZURoPosPrinterModelo fpPosPrinterModel() const
    {
        return static_cast<TZURoPosPrinterModelo>(fpPosPrinterModelo);
    }
    static bool CanInitilize() { return true; }

    const std::string& PrinterName() const { return fpPrinterName; }
    const std::string& LibName() const { return fpLibName; }
    const std::string& Port() const { return fpPort; }

  protected:
    // Raises "<class> não foi inicializada".
    virtual void RequireInitialized() const;
    // Raises "Não conectado a impressora <name>".
    virtual void RequireConnected() const;
    virtual void LoadLibraryFunctions() {}
    virtual void UnloadLibrary();
    virtual std::string ClassName() const { return "TZURoPosPrinterHook"; }

    // Looks the function up in the library, loading it for this driver on the
    // first call; raises "Erro ao carregar a função: F na Biblioteca: L" when
    // either is missing, and then the driver holds no load of it.
    void* BindFunction(const std::string& funcao);
    // The library's path: the program's folder + the file name.
    static std::string CaminhoBiblioteca(const std::string& nome);

    bool fpInitialized = false;
    bool fpConnected = false;
    std::string fpPrinterName = "NONE";
    std::string fpLibName;
    int fpPosPrinterModelo = 1;
    std::string fpPort;

  private:
    TZURoLibrary fpBiblioteca; // the driver's own load of the library
};

class TElginUSBPrinter : public TZURoPosPrinterHook
{
  public:
    TElginUSBPrinter();
    ~TElginUSBPrinter() override;

    bool Initialized() const override { return FPrinter != nullptr; }
    void Init() override;
    void Shutdown() override;
    void Open(const std::string& porta) override;
    void Close() override;
    // Raises "Erro ao Enviar Dados para porta P da impressora ELGIN" when the
    // library refuses the data.
    void WriteData(const Bytes& dados) override;
    Bytes ReadData(int numBytes, int timeOut) override;
    std::string Brand() const override { return BrandClasse(); }

    static bool CanInitilize();
    static std::string BrandClasse() { return "ELGIN"; }
    static const std::string& NomeBiblioteca();
    static void SetNomeBiblioteca(const std::string& nome);

  protected:
    void LoadLibraryFunctions() override;
    void UnloadLibrary() override;
    std::string ClassName() const override { return "TElginUSBPrinter"; }

  private:
    using TCreator = int (*)(void**, const wchar_t*);
    using TPortOpen = int (*)(void*, const wchar_t*);
    using TPortClose = int (*)(void*);
    using TDirectIO = int (*)(void*, const unsigned char*, unsigned, unsigned char*, unsigned, unsigned*);

    void* FPrinter = nullptr;
    TCreator FPrtPrinterCreatorW = nullptr;
    TPortOpen FPrtPortOpenW = nullptr;
    TPortClose FPrtPortClose = nullptr;
    TDirectIO FPrtDirectIO = nullptr;
};

class TEpsonUSBPrinter : public TZURoPosPrinterHook
{
  public:
    TEpsonUSBPrinter();
    ~TEpsonUSBPrinter() override;

    void Init() override;
    void Open(const std::string& porta) override;
    void Close() override;
    // Status (DLE EOT n) and identification (GS I n, FS b) requests are kept
    // and answered by the next ReadData; anything else goes to the library.
    void WriteData(const Bytes& dados) override;
    Bytes ReadData(int numBytes, int timeOut) override;
    std::string Brand() const override { return BrandClasse(); }

    static bool CanInitilize();
    static std::string BrandClasse() { return "EPSON"; }
    static const std::string& NomeBiblioteca();
    static void SetNomeBiblioteca(const std::string& nome);

  protected:
    void LoadLibraryFunctions() override;
    void UnloadLibrary() override;
    std::string ClassName() const override { return "TEpsonUSBPrinter"; }

  private:
    using TIniciaPorta = int (*)(const char*);
    using TSemArgumentos = int (*)();
    using TComandoTX = int (*)(const char*, int);
    using TBuffer = int (*)(char*);

    std::string Modelo();

    TIniciaPorta FIniciaPorta = nullptr;
    TSemArgumentos FFechaPorta = nullptr;
    TComandoTX FComandoTX = nullptr;
    TSemArgumentos FLe_Status = nullptr;
    TBuffer FLe_Status_Slip = nullptr;
    TSemArgumentos FLe_Status_Gaveta = nullptr;
    TBuffer FLeModelo = nullptr;
    TBuffer FLeNumeroSerie = nullptr;
    TBuffer FLeMICR = nullptr;
    int FStatusToRead = 0;
    int FInfoToRead = 32;
    std::string FModelo;
};

struct TZURoPosPrinterHookClass {
    std::string Brand;
    // True when the vendor library can be loaded.
    std::function<bool()> CanInitilize;
    std::function<std::unique_ptr<TZURoPosPrinterHook>()> Criar;
};

// Appends a driver class (the receipt printer's registry).
void RegistrarZURoPosPrinterHook(TZURoPosPrinterHookClass classe);
const std::vector<TZURoPosPrinterHookClass>& ZURoPosPrinterHooksRegistrados();

// Registers the Elgin driver, then the Epson one, each unless its brand is
// already listed; true. Run at start-up by every program that uses the drivers.
bool RegistrarDriversZURoPosPrinterHook();
inline const bool ZURoPosPrinterHooksPadrao = RegistrarDriversZURoPosPrinterHook();
