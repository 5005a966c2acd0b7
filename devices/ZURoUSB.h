#pragma once
// USB printers: the USB-ID database (vendor and model names, device kind and
// printer dialect of known models), the list of USB devices present and the
// access object that opens one of them and reads and writes it with time-outs.
//
// Device lists are filled by enumeration classes (the class identifiers the
// back office and stored settings know):
//   {28D78FAD-5A12-11D1-AE5B-0000F803A8C2} USB printing: devices with an
//     interface of the printer class;
//   {4D36E978-E325-11CE-BFC1-08002BE10318} ports: USB-serial adapters with a
//     tty, whose friendly name ends in "(/dev/ttyUSB0)";
//   {A5DCBF10-6530-11D2-901F-00C04FB951ED} every USB device;
//   any other class has no devices here.
// A device's DeviceInterface is "\\?\usb#vid_XXXX&pid_YYYY#BUS-PORTS" (see
// ZURoUSBBackend.h); its GUID is "usb:BUS-PORTS", one per physical device, so
// a device found in two classes is known once.
//
// Port texts: "USB:name" (the first device whose name begins so, case ignored,
// "(COMn)" and "(/dev/tty...)" parts compared as equal), "USB:" (the first
// device), "\\?\usb#..." (that device) and "/dev/usb/lp0" (the kernel's
// printer node, or any other device node).
//
// Errors are EZURoException with the Portuguese messages; a read that times
// out is no error. Not thread-safe.

#include <memory>
#include <string>
#include <vector>

#include "IniFile.h"
#include "ZURoDeviceTypes.h"
#include "ZURoText.h"
#include "ZURoUSBBackend.h"

class TZURoUSBIDDataBase
{
  public:
    // Empty names: the program's folder + "ZURoUSBID.ini", resource "ZURoUSBID".
    explicit TZURoUSBIDDataBase(const std::string& AFileName = {}, const std::string& AResourceName = {});

    void Clear();
    // From the file when it exists, else from the built-in copy.
    bool Load();
    // Raises "VendorID inválido [x]" / "ProductID inválido [x]" for an id that
    // is not hexadecimal (an empty one passes). True when a vendor or model
    // was found.
    bool FindDeviceByID(const std::string& AVendorID, const std::string& AProductID, std::string& AVendorName,
                        std::string& AProductModel, int& AZURoProtocol, TZURoUSBHardwareType& ADeviceKind);

    const std::string& FileName() const { return FFileName; }
    // Raises "Arquivo: %s não encontrado" for a file that does not exist.
    void SetFileName(const std::string& valor);
    const std::string& ResourceName() const { return FResourceName; }
    void SetResourceName(const std::string& valor)
    {
        FResourceName = valor;
        FLoaded = false;
    }
    bool Loaded() const { return FLoaded; }

    // The built-in copy as INI text.
    static const char* TextoEmbutido();

  private:
    platform::TMemIniFile FIni;
    std::string FFileName;
    std::string FResourceName;
    bool FLoaded = false;
};

class TZURoUSBWinDeviceList;

class TZURoUSBWinDevice
{
  public:
    explicit TZURoUSBWinDevice(TZURoUSBWinDeviceList* AOwner);
    void Clear();

    TZURoUSBHardwareType DeviceKind();
    // "Epson, TM-T20"; the vendor name is left out when the model has a comma;
    // "vvvv, pppp" when neither is known.
    std::string DeviceZURoName();
    // DeviceZURoName, or the friendly name when the device is unknown.
    std::string DeviceName();
    const std::string& VendorID() const { return FVendorID; }
    void SetVendorID(const std::string& valor);
    std::string VendorName();
    const std::string& ProductID() const { return FProductID; }
    void SetProductID(const std::string& valor);
    std::string ProductModel();
    int ZURoProtocol();
    const std::string& DeviceInterface() const { return FDeviceInterface; }
    void SetDeviceInterface(const std::string& valor) { FDeviceInterface = valor; }
    const std::string& USBPort() const { return FUSBPort; }
    void SetUSBPort(const std::string& valor) { FUSBPort = valor; }
    const std::string& ClassGUID() const { return FClassGUID; }
    void SetClassGUID(const std::string& valor);
    const std::string& GUID() const { return FGUID; }
    void SetGUID(const std::string& valor);
    const std::string& FrendlyName() const { return FFrendlyName; }
    void SetFrendlyName(const std::string& valor) { FFrendlyName = valor; }
    const std::string& HardwareID() const { return FHardwareID; }
    void SetHardwareID(const std::string& valor) { FHardwareID = valor; }

  private:
    void CarregarDescricoes();

    int FZURoProtocol = 0;
    std::string FClassGUID;
    TZURoUSBHardwareType FDeviceKind = TZURoUSBHardwareType::htUnknown;
    std::string FFrendlyName;
    std::string FGUID;
    std::string FHardwareID;
    TZURoUSBWinDeviceList* FOwner;
    std::string FDeviceInterface;
    std::string FProductID;
    std::string FProductModel;
    std::string FUSBPort;
    std::string FVendorID;
    std::string FVendorName;
    bool FDescriptionsLoaded = false;
};

class TZURoUSBWinDeviceList
{
  public:
    explicit TZURoUSBWinDeviceList(const std::string& AIniFileName = {});

    // Appends a device with those ids; raises (adding nothing) for an id that
    // is not hexadecimal.
    TZURoUSBWinDevice& New(const std::string& AVendorID, const std::string& AProductID);
    int FindDeviceByGUID(const std::string& AGUID) const;
    int FindDeviceByDescription(const std::string& ADeviceName);

    int Count() const { return static_cast<int>(FItems.size()); }
    TZURoUSBWinDevice& Items(int i) { return *FItems.at(static_cast<size_t>(i)); }
    void Clear() { FItems.clear(); }
    void Delete(int i) { FItems.erase(FItems.begin() + i); }
    TZURoUSBIDDataBase& Database() { return FDataBase; }

  private:
    std::vector<std::unique_ptr<TZURoUSBWinDevice>> FItems;
    TZURoUSBIDDataBase FDataBase;
};

// Names compare with their serial-port part made equal: "Printer (COM3)" and
// "Printer (COM7)", "Printer (/dev/ttyUSB0)" and "Printer (/dev/ttyACM1)".
std::string NormalizarNomePortaUSB(const std::string& nome);

inline constexpr const char* GUID_USB_PRINTING = "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";
inline constexpr const char* GUID_PORTS = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* GUID_PRINTERS = "{4D36E979-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* GUID_EPSON_TM = "{5DD901C0-BCF4-11D1-9738-008029E6A5B3}";
inline constexpr const char* GUID_USB_DEVICE = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

class TZURoUSBWinDeviceAPI
{
  public:
    TZURoUSBWinDeviceAPI();
    ~TZURoUSBWinDeviceAPI();
    TZURoUSBWinDeviceAPI(const TZURoUSBWinDeviceAPI&) = delete;
    TZURoUSBWinDeviceAPI& operator=(const TZURoUSBWinDeviceAPI&) = delete;

    // The scanning back end; libusb unless one was given (tests give a fake).
    void SetBackend(std::shared_ptr<IZURoUSBBackend> backend);
    void LoadAPI();
    void UnLoadAPI();
    bool Loaded() const { return FLoaded; }

    // Fills the list (its own when none is given) with the printers found;
    // an enumeration class that is not available counts 0.
    int FindUSBPrinters(TZURoUSBWinDeviceList* AList = nullptr);
    int FindUSBKnownDevices(TZURoUSBWinDeviceList& AList);
    // -1 when USB cannot be scanned at all.
    int FindUSBDevicesByGUID(const std::string& AGUID, TZURoUSBWinDeviceList& AList,
                             const std::string& APathSuffix = {});

    void Connect(const std::string& AInterfaceName);
    void Close();
    // Drops pending input, including bytes kept from an earlier read.
    void Purge();
    int SendData(const Bytes& AData, int ATimeOut = 0);
    Bytes ReceivePacket(int ATimeOut = 0);
    Bytes ReceiveNumBytes(int BytesToRead, int ATimeOut = 0);
    Bytes ReceiveTerminated(const Bytes& ATerminator, int ATimeOut = 0);
    void DoLog(const std::string& AMessage, bool Translate = false, bool AddTime = true);

    TZURoUSBWinDeviceList& DeviceList() { return FDeviceList; }
    TZURoUSBIDDataBase& DataBase() { return FDeviceList.Database(); }
    int DeviceIndex() const { return FDeviceIndex; }
    void SetDeviceIndex(int valor);
    TZURoUSBHardwareType HardwareType() const { return FHardwareType; }
    void SetHardwareType(TZURoUSBHardwareType valor) { FHardwareType = valor; }
    const std::string& InterfaceName() const { return FInterfaceName; }
    bool Active() const { return FUSBHandle != nullptr; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor) { FTimeOut = valor; }
    void SetOnLog(TZURoGravarLog evento) { FOnLog = std::move(evento); }
    const std::string& LogFile() const { return FLogFile; }
    void SetLogFile(const std::string& valor) { FLogFile = valor; }

  private:
    std::shared_ptr<IZURoUSBBackend> FBackend;
    bool FLoaded = false;
    TZURoUSBWinDeviceList FDeviceList;
    std::unique_ptr<IZURoUSBConexao> FUSBHandle;
    std::string FInterfaceName;
    int FDeviceIndex = -1;
    int FTimeOut = 1000;
    Bytes FInternalBuffer;
    std::string FLogFile;
    TZURoGravarLog FOnLog;
    TZURoUSBHardwareType FHardwareType = TZURoUSBHardwareType::htUnknown;
};
