/*
 * Finds USB devices, gives them readable names from an id table and exchanges bytes with the
 * chosen one. A search asks the backend for the connected devices and adds them to a list; each
 * device looks up its vendor, model, kind and protocol on first use, through the database its list
 * owns. Connect resolves a name or path to a list entry or device node and opens a handle, which
 * SendData and the Receive methods then use. Surplus received bytes wait in FInternalBuffer for
 * the next sized or terminated read.
 */
#include "ZURoUSB.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "DeviceIo.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoFiles.h"

namespace
{

std::string Maiusculas(std::string texto)
{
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

// An empty text passes, because all_of holds for no characters; ValidarID therefore accepts an
// empty id.
bool Hexadecimal(const std::string& id)
{
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void ValidarID(const std::string& nome, const std::string& id)
{
    if (!Hexadecimal(id))
        throw EZURoException(nome + " inválido [" + id + "]");
}

// Reads an optional number of a table line. Blank text, trailing characters as in "1x", and values
// too large for int all give 0, since stoi's exceptions are caught.
int InteiroOuZero(const std::string& texto)
{
    const std::string t = TrimText(texto);
    if (t.empty())
        return 0;
    try {
        size_t fim = 0;
        const int valor = std::stoi(t, &fim);
        return fim == t.size() ? valor : 0;
    } catch (...) {
        return 0;
    }
}

// "a, b": the part is appended after ", " unless it is blank.
void Juntar(std::string& nome, const std::string& parte)
{
    if (TrimText(parte).empty())
        return;
    if (!nome.empty())
        nome += ", ";
    nome += parte;
}

// Recognises the "vvvv, pppp" fallback that DeviceZURoName builds when the table has no names,
// such as "04b8, 0e99": hexadecimal digits at 0 to 3 and 6 to 9, with the comma at 4. Only the
// first ten characters are examined.
bool FormaReserva(const std::string& nome)
{
    if (nome.size() < 10 || nome[4] != ',')
        return false;
    return Hexadecimal(nome.substr(0, 4)) && Hexadecimal(nome.substr(6, 4));
}

// The text after "vid_"/"pid_" in a device path, four characters.
std::string IdDoCaminho(const std::string& caminho, const std::string& marca)
{
    // The search uses a lower-cased copy, but the id is cut from the original. The positions agree
    // because lower-casing changes bytes one for one.
    const size_t p = Minusculas(caminho).find(marca);
    if (p == std::string::npos)
        return {};
    return caminho.substr(p + marca.size(), 4);
}

// Used when the ini file is absent. Keys must be lower case, as FindDeviceByID lower-cases the ids
// it looks up. A comma in a description has a meaning too: DeviceZURoName then leaves out the
// vendor name. Kind and dialect may be omitted and read as 0.
const char* const kUSBIDEmbutido = R"INI(; USB devices known to the checkout.
; Kinds: 0 = various, 1 = POS printer, 2 = label printer, 3 = SAT/MF-e
; Receipt-printer dialects: 0 ppTexto, 1 ppEscPosEpson, 2 ppEscBematech,
;   3 ppEscDaruma, 4 ppEscVox, 5 ppEscDiebold, 6 ppEscEpsonP2, 7 ppCustomPos,
;   8 ppEscPosStar, 9 ppEscZJiang, 10 ppEscGPrinter, 11 ppEscDatecs, 12 ppEscSunmi
; Label-printer protocols: 0 etqNenhum, 1 etqPpla, 2 etqPplb, 3 etqZPLII, 4 etqEpl2
; SAT: 0 satNenhum, 1 satDinamico_cdecl, 2 satDinamico_stdcall, 3 mfe_Integrador_XML
; [Vendors]  vendor id = vendor name
; [vendor id]  product id = description;kind;dialect

[Vendors]
0483=STMicroelectronics
04b8=Epson
0525=PLX Technology
067b=Prolific
0a5f=Zebra
0b1b=Bematech
0dd4=Custom
0fe6=Sospita
154f=Shandong New
1753=Gertec
1cbe=Texas Instruments
1c8a=Shin Heung
20d1=Dascom
23b8=Daruma
2d84=Zhuhai J-Speed
3036=Control iD
324f=Sunmi

[0483]
5742=Tec Toy,Q4;1;10
5743=Tanca,TP-550;1;10

[04b8]
0202=USB Controller;0;1
0e03=TM-T20;1;1
0e27=TM-T20X;1;1

[0525]
a4a7=Tanca, TS-1000;3;2

[067b]
2303=USB-to-Serial Comm Port;0

[0a5f]
00d3=GC420t;2;0

[0b1b]
0003=MP-4200 TH;1;0
0006=MP-5100 TH;1;2
0007=MP-2800 TH;1;1

[0dd4]
018e=Q3X;1;7
818e=Q3X;1;7

[0fe6]
811e=Tanca, TP-650;1;10

[154f]
1000=Elgin, L42;2;0
1300=Sunmi, NT210;1;0

[1cbe]
0002=Dimep, D-Print 250;1;1

[1c8a]
3001=Sweda, SI-300S;1;1
3002=Sweda, SI-300S;1;1

[1753]
0b00=G250

[20d1]
0700=Elgin, L42 PRO;2;0
7007=Elgin, I7;1;1
7008=Elgin, I9;1;1

[2d84]
7589=Elgin, L42DT;2;0
71a9=Tanca, TLP-300;2;0

[23b8]
0005=DR800;1;3

[3036]
0001=Print iD;1;1

[324f]
00d2=NT312;1;12
)INI";

} // namespace

// Replaces the port name with a fixed word, so that a saved device name still matches after the
// system numbers the port differently: "Printer (COM3)" and "Printer (COM7)" both become "Printer
// (VCOM)". A name without a port in parentheses comes back unchanged.
std::string NormalizarNomePortaUSB(const std::string& nome)
{
    size_t abre = nome.find("(COM");
    if (abre == std::string::npos)
        abre = nome.find("(/dev/tty");
    if (abre == std::string::npos)
        return nome;
    const size_t fecha = nome.find(')', abre);
    if (fecha == std::string::npos)
        return nome;
    const std::string porta = nome.substr(abre + 1, fecha - abre - 1);
    if (porta.empty())
        return nome;
    std::string r;
    // Replaces each occurrence of the port name, including those outside the parentheses. The
    // search goes on after the occurrence in the source text, so the inserted "VCOM" is not
    // scanned again.
    for (size_t p = 0;;) {
        const size_t q = nome.find(porta, p);
        if (q == std::string::npos) {
            r += nome.substr(p);
            break;
        }
        r += nome.substr(p, q - p) + "VCOM";
        p = q + porta.size();
    }
    return r;
}

// --- ID database -----------------------------------------------------------------

TZURoUSBIDDataBase::TZURoUSBIDDataBase(const std::string& AFileName, const std::string& AResourceName)
    : FFileName(AFileName.empty() ? ApplicationFolder() + "ZURoUSBID.ini" : AFileName),
      FResourceName(AResourceName.empty() ? "ZURoUSBID" : AResourceName)
{
}

const char* TZURoUSBIDDataBase::TextoEmbutido()
{
    return kUSBIDEmbutido;
}

void TZURoUSBIDDataBase::Clear()
{
    FIni.Clear();
    FLoaded = false;
}

// Reads the ini file if it exists, otherwise the built-in table. The old content is dropped first,
// and the return value is true whenever no exception is thrown.
bool TZURoUSBIDDataBase::Load()
{
    FIni.Clear();
    // The error_code overload does not throw: a path that cannot be examined counts as no file and
    // leads to the built-in table.
    std::error_code ec;
    if (!FFileName.empty() && std::filesystem::is_regular_file(FFileName, ec)) {
        LoadIniFromFileOrText(FFileName, FIni);
    } else {
        // Just one table is built in, so another resource name can work only together with an
        // existing file.
        if (FResourceName != "ZURoUSBID")
            throw EZURoException("Recurso " + FResourceName + " não encontrado");
        LoadIniFromFileOrText(kUSBIDEmbutido, FIni);
    }
    FLoaded = true;
    return FLoaded;
}

// Checks the new name before storing it, so a missing file leaves the previous name and table in
// place. An empty name is accepted and selects the built-in table. The load happens at once,
// except when the name is unchanged.
void TZURoUSBIDDataBase::SetFileName(const std::string& valor)
{
    if (valor == FFileName)
        return;
    std::error_code ec;
    if (!valor.empty() && !std::filesystem::exists(valor, ec))
        throw EZURoException("Arquivo: " + valor + " não encontrado");
    FFileName = valor;
    Load();
}

// Looks the vendor up in [Vendors] and the product in the section named after the vendor id. Ids
// "04B8" and "0E27" are lower-cased, the line "TM-T20X;1;1" is split at the semicolons, and the
// result is model "TM-T20X", kind 1 and protocol 1. The table is loaded on the first lookup.
bool TZURoUSBIDDataBase::FindDeviceByID(const std::string& AVendorID, const std::string& AProductID,
                                        std::string& AVendorName, std::string& AProductModel,
                                        int& AZURoProtocol, TZURoUSBHardwareType& ADeviceKind)
{
    // The outputs are reset before the ids are checked, so they hold no values of an earlier
    // device if the check throws.
    AVendorName.clear();
    AProductModel.clear();
    AZURoProtocol = 0;
    ADeviceKind = TZURoUSBHardwareType::htUnknown;
    ValidarID("VendorID", AVendorID);
    ValidarID("ProductID", AProductID);
    if (!FLoaded)
        Load();
    const std::string v = Minusculas(AVendorID);
    const std::string p = Minusculas(AProductID);
    AVendorName = FIni.ReadString("Vendors", v, "");
    const std::string linha = FIni.ReadString(v, p, "");
    std::vector<std::string> campos;
    // Each pass stores a field before testing for the end, so even an empty line yields one field
    // and campos[0] exists.
    for (size_t i = 0;;) {
        const size_t j = linha.find(';', i);
        campos.push_back(linha.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    AProductModel = campos[0];
    if (campos.size() > 1) {
        const int tipo = InteiroOuZero(campos[1]);
        // A kind outside 0 to 3 must not be cast to the enumeration; it becomes htUnknown.
        ADeviceKind = tipo >= 0 && tipo <= 3 ? static_cast<TZURoUSBHardwareType>(tipo)
                                             : TZURoUSBHardwareType::htUnknown;
    }
    if (campos.size() > 2)
        AZURoProtocol = InteiroOuZero(campos[2]);
    // A known vendor is enough for true, even when the product is not in the table.
    return !AVendorName.empty() || !AProductModel.empty();
}

// --- Device ------------------------------------------------------------------------

TZURoUSBWinDevice::TZURoUSBWinDevice(TZURoUSBWinDeviceList* AOwner) : FOwner(AOwner) {}

// Returns the device to its blank state but keeps FOwner, which the next description lookup needs.
void TZURoUSBWinDevice::Clear()
{
    FZURoProtocol = 0;
    FDeviceKind = TZURoUSBHardwareType::htUnknown;
    FClassGUID.clear();
    FFrendlyName.clear();
    FGUID.clear();
    FHardwareID.clear();
    FDeviceInterface.clear();
    FProductID.clear();
    FProductModel.clear();
    FUSBPort.clear();
    FVendorID.clear();
    FVendorName.clear();
    FDescriptionsLoaded = false;
}

// The check comes before the assignment, so a malformed id leaves the old one. Clearing the flag
// makes the next getter look the descriptions up again for the new id.
void TZURoUSBWinDevice::SetVendorID(const std::string& valor)
{
    ValidarID("VendorID", valor);
    FVendorID = Minusculas(valor);
    FDescriptionsLoaded = false;
}

void TZURoUSBWinDevice::SetProductID(const std::string& valor)
{
    ValidarID("ProductID", valor);
    FProductID = Minusculas(valor);
    FDescriptionsLoaded = false;
}

void TZURoUSBWinDevice::SetClassGUID(const std::string& valor)
{
    FClassGUID = Minusculas(valor);
}

void TZURoUSBWinDevice::SetGUID(const std::string& valor)
{
    FGUID = Minusculas(valor);
}

// Fills the vendor name, model, protocol and kind on the first getter call and keeps them until an
// id changes or Clear is called. It goes through FOwner, so the list must outlive the device.
void TZURoUSBWinDevice::CarregarDescricoes()
{
    if (FDescriptionsLoaded)
        return;
    // Set before the lookup, so a lookup that throws is not repeated by each later getter.
    FDescriptionsLoaded = true;
    FOwner->Database().FindDeviceByID(FVendorID, FProductID, FVendorName, FProductModel, FZURoProtocol,
                                      FDeviceKind);
}

TZURoUSBHardwareType TZURoUSBWinDevice::DeviceKind()
{
    CarregarDescricoes();
    return FDeviceKind;
}

std::string TZURoUSBWinDevice::VendorName()
{
    CarregarDescricoes();
    return FVendorName;
}

std::string TZURoUSBWinDevice::ProductModel()
{
    CarregarDescricoes();
    return FProductModel;
}

int TZURoUSBWinDevice::ZURoProtocol()
{
    CarregarDescricoes();
    return FZURoProtocol;
}

// Builds "vendor, model" from the table, or the two ids as "vvvv, pppp" when both names are blank.
// FormaReserva depends on that last form, so the two must change together.
std::string TZURoUSBWinDevice::DeviceZURoName()
{
    CarregarDescricoes();
    std::string nome;
    // A comma in the model means the brand is already in it; adding the vendor would name it
    // twice.
    if (FProductModel.find(',') == std::string::npos)
        Juntar(nome, FVendorName);
    Juntar(nome, FProductModel);
    if (nome.empty())
        nome = FVendorID + ", " + FProductID;
    return nome;
}

// Prefers the table's name and falls back to the system's friendly name only when the table had
// nothing better than the ids.
std::string TZURoUSBWinDevice::DeviceName()
{
    const std::string nome = DeviceZURoName();
    if (!FFrendlyName.empty() && FormaReserva(nome))
        return FFrendlyName;
    return nome;
}

// --- List ------------------------------------------------------------------------

TZURoUSBWinDeviceList::TZURoUSBWinDeviceList(const std::string& AIniFileName) : FDataBase(AIniFileName) {}

// Both ids are checked before the device enters the list, so an exception leaves the list as it
// was. The reference stays good while the list grows, because the list holds pointers, but not
// after the item is deleted.
TZURoUSBWinDevice& TZURoUSBWinDeviceList::New(const std::string& AVendorID, const std::string& AProductID)
{
    auto dispositivo = std::make_unique<TZURoUSBWinDevice>(this);
    dispositivo->SetVendorID(AVendorID);
    dispositivo->SetProductID(AProductID);
    FItems.push_back(std::move(dispositivo));
    return *FItems.back();
}

// Returns the index of the first match, or -1. Stored GUIDs are already lower-cased by SetGUID, so
// only the argument needs converting. FindUSBKnownDevices relies on getting the first match.
int TZURoUSBWinDeviceList::FindDeviceByGUID(const std::string& AGUID) const
{
    const std::string g = Minusculas(TrimText(AGUID));
    if (FItems.empty() || g.empty())
        return -1;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GUID() == g)
            return static_cast<int>(i);
    return -1;
}

// Finds the first device whose name begins with the given text, ignoring letter case and port
// numbers. An empty text selects device 0, and an empty list gives -1.
int TZURoUSBWinDeviceList::FindDeviceByDescription(const std::string& ADeviceName)
{
    if (FItems.empty())
        return -1;
    if (ADeviceName.empty())
        return 0;
    const std::string procurado = Maiusculas(NormalizarNomePortaUSB(ADeviceName));
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string nome = Maiusculas(NormalizarNomePortaUSB(FItems[i]->DeviceName()));
        // A prefix is enough, so list order decides between similar names: "L42" takes whichever
        // of "L42" and "L42DT" comes first.
        if (nome.substr(0, procurado.size()) == procurado)
            return static_cast<int>(i);
    }
    return -1;
}

// --- Access object ---------------------------------------------------------------

TZURoUSBWinDeviceAPI::TZURoUSBWinDeviceAPI() = default;

// The handle is released before the backend that opened it.
TZURoUSBWinDeviceAPI::~TZURoUSBWinDeviceAPI()
{
    FUSBHandle.reset();
    UnLoadAPI();
}

// Closes the open device first, since its handle belongs to the old backend. A null backend leaves
// FLoaded false, so the next LoadAPI goes back to libusb.
void TZURoUSBWinDeviceAPI::SetBackend(std::shared_ptr<IZURoUSBBackend> backend)
{
    Close();
    FBackend = std::move(backend);
    FLoaded = FBackend != nullptr;
}

// Keeps a backend set through SetBackend and otherwise takes the shared libusb one. FLoaded says
// that a backend is assigned, not that it works; FindUSBDevicesByGUID asks Disponivel for that.
void TZURoUSBWinDeviceAPI::LoadAPI()
{
    if (FLoaded)
        return;
    // One libusb context for every port of the program.
    static std::shared_ptr<IZURoUSBBackend> libusb = CriarZURoUSBBackendLibusb();
    FBackend = libusb;
    FLoaded = true;
}

void TZURoUSBWinDeviceAPI::UnLoadAPI()
{
    // Gives up this object's share only. The static pointer in LoadAPI keeps the libusb backend
    // for later calls.
    FBackend.reset();
    FLoaded = false;
}

// Offers the text to FOnLog first, without a time stamp. The line goes to the log file only if the
// handler left tratado false and a file name is set.
void TZURoUSBWinDeviceAPI::DoLog(const std::string& AMessage, bool Translate, bool AddTime)
{
    std::string texto = Translate ? DescribeControlChars(AMessage) : AMessage;
    bool tratado = false;
    if (FOnLog)
        FOnLog(texto, tratado);
    if (tratado || FLogFile.empty())
        return;
    if (AddTime) {
        const TDateTimeParts t = DecodeDateTime(Now());
        // With two-digit fields and three-digit milliseconds the stamp takes 24 characters, as in
        // "-- 05/03 14:07:09:042 - "; snprintf limits the write to the buffer in any case.
        char carimbo[40];
        std::snprintf(carimbo, sizeof carimbo, "-- %02d/%02d %02d:%02d:%02d:%03d - ", t.day, t.month, t.hour,
                      t.minute, t.second, t.millisecond);
        texto = carimbo + texto;
    }
    AppendLogLine(FLogFile, texto);
}

// Appends the connected devices of one class to AList and returns how many were added, or -1 when
// the backend is unavailable. It neither clears the list nor looks for duplicates; its callers do
// that.
int TZURoUSBWinDeviceAPI::FindUSBDevicesByGUID(const std::string& AGUID, TZURoUSBWinDeviceList& AList,
                                               const std::string& APathSuffix)
{
    LoadAPI();
    if (!FBackend->Disponivel())
        return -1;
    const std::string classe = Maiusculas(TrimText(AGUID));
    const bool impressoras = classe == GUID_USB_PRINTING;
    const bool portas = classe == GUID_PORTS;
    const bool todos = classe == GUID_USB_DEVICE;
    // Any other class finds nothing, which counts as a successful empty search and not as a
    // failure.
    if (!impressoras && !portas && !todos)
        return 0;
    int achados = 0;
    for (const TZURoUSBInfo& info : FBackend->Listar()) {
        // The printing class needs the backend's printer mark and the ports class a tty name; the
        // general USB class accepts every device.
        if ((impressoras && !info.Impressora) || (portas && info.Tty.empty()))
            continue;
        const std::string caminho =
            "\\\\?\\usb#vid_" + info.VendorID + "&pid_" + info.ProductID + "#" + info.Local;
        // Four characters are always cut out. A shorter id brings the separator along, as in
        // "4b8&", which New then rejects as not hexadecimal.
        const std::string v = IdDoCaminho(caminho, "vid_");
        const std::string p = IdDoCaminho(caminho, "pid_");
        if (v.empty() || p.empty())
            continue;
        TZURoUSBWinDevice* dispositivo = nullptr;
        try {
            dispositivo = &AList.New(v, p);
        } catch (const EZURoException& e) {
            // One device with a malformed id must not hide the others.
            DoLog(std::string("  ") + e.what());
            continue;
        }
        dispositivo->SetClassGUID(AGUID);
        dispositivo->SetDeviceInterface(caminho + APathSuffix);
        // Made from the bus place alone, so a device found through two classes gets the same value
        // and can be recognised as a duplicate.
        dispositivo->SetGUID("usb:" + info.Local);
        dispositivo->SetUSBPort(info.Local);
        dispositivo->SetHardwareID("USB\\VID_" + Maiusculas(v) + "&PID_" + Maiusculas(p));
        std::string amigavel = info.Produto;
        // The port goes in parentheses at the end, the place where NormalizarNomePortaUSB looks
        // for it.
        if (!info.Tty.empty())
            amigavel =
                (amigavel.empty() ? std::string("USB Serial Device") : amigavel) + " (" + info.Tty + ")";
        dispositivo->SetFrendlyName(amigavel);
        ++achados;
    }
    return achados;
}

// Appends all USB devices, then deletes those of another kind, of an unknown vendor or already in
// the list. Entries present before the call stay untouched, and the result counts the new ones
// kept. An unavailable backend gives 0.
int TZURoUSBWinDeviceAPI::FindUSBKnownDevices(TZURoUSBWinDeviceList& AList)
{
    const int antes = AList.Count();
    if (FindUSBDevicesByGUID(GUID_USB_DEVICE, AList) < 0)
        return 0;
    int mantidos = 0;
    // Runs backwards, so that a deletion moves only entries already examined.
    for (int i = AList.Count() - 1; i >= antes; --i) {
        TZURoUSBWinDevice& d = AList.Items(i);
        // htUnknown in FHardwareType means that every kind is wanted.
        const bool tipo = FHardwareType == TZURoUSBHardwareType::htUnknown || FHardwareType == d.DeviceKind();
        const bool conhecido = !d.VendorName().empty();
        // The lookup returns the lowest index with this GUID. If entry 5 repeats entry 1, it
        // returns 1, which is not 5, and entry 5 is deleted.
        const bool primeiro = AList.FindDeviceByGUID(d.GUID()) == i;
        if (tipo && conhecido && primeiro)
            ++mantidos;
        else
            AList.Delete(i);
    }
    return mantidos;
}

// Refills AList, or the object's own list when it is null, and returns the number of entries
// added. The class searches run first, so that the search for known devices can drop what they
// already found.
int TZURoUSBWinDeviceAPI::FindUSBPrinters(TZURoUSBWinDeviceList* AList)
{
    TZURoUSBWinDeviceList& lista = AList ? *AList : FDeviceList;
    // An index into the old content would point to a different device once the list is refilled.
    if (&lista == &FDeviceList)
        FDeviceIndex = -1;
    lista.Clear();
    int total = 0;
    // A search without a backend returns -1, which must not reduce the total.
    const auto somar = [&total](int n) { total += std::max(n, 0); };
    somar(FindUSBDevicesByGUID(GUID_USB_PRINTING, lista));
    somar(FindUSBDevicesByGUID(GUID_PORTS, lista));
    somar(FindUSBDevicesByGUID(GUID_PRINTERS, lista));
    somar(FindUSBDevicesByGUID(GUID_EPSON_TM, lista, "\\TM"));
    somar(FindUSBKnownDevices(lista));
    return total;
}

// Choosing another device closes the current one but does not open the new one. An index past the
// end throws before the close, so the open device stays. Any negative value is stored as -1, no
// device.
void TZURoUSBWinDeviceAPI::SetDeviceIndex(int valor)
{
    if (valor == FDeviceIndex)
        return;
    if (valor >= FDeviceList.Count())
        throw EZURoException("Dispositivo USB num: " + std::to_string(valor) + " não existe");
    Close();
    FDeviceIndex = valor < 0 ? -1 : valor;
}

// Opens a device given by path, by the start of its name, or, with an empty name, the first in the
// list. The previous connection is closed at the start, so a failed call leaves nothing open.
void TZURoUSBWinDeviceAPI::Connect(const std::string& AInterfaceName)
{
    Close();
    const std::string porta = TrimText(AInterfaceName);
    // Drops "USB" and the one character after it: "USB:TM-T20" becomes "TM-T20". The min keeps a
    // bare "USB" from going past the end; it becomes empty and selects the first device.
    const std::string nome =
        Maiusculas(porta.substr(0, 3)) == "USB" ? porta.substr(std::min<size_t>(4, porta.size())) : porta;
    // Searches only when the list is empty. A device plugged in later is not found by name until
    // FindUSBPrinters runs again.
    if (FDeviceList.Count() == 0)
        FindUSBPrinters();
    std::string caminho;
    // A path is used as given and need not be in the list, so no index is selected.
    if (nome.rfind("\\\\", 0) == 0 || nome.rfind("/", 0) == 0) {
        FDeviceIndex = -1;
        caminho = nome;
    } else if (!nome.empty()) {
        const int i = FDeviceList.FindDeviceByDescription(nome);
        if (i < 0)
            throw EZURoException("Erro, dispositivo [" + AInterfaceName + "] não encontrado");
        FDeviceIndex = i;
        caminho = FDeviceList.Items(i).DeviceInterface();
    } else {
        if (FDeviceList.Count() == 0)
            throw EZURoException("Nenhum dispositivo USB encontrado");
        FDeviceIndex = 0;
        caminho = FDeviceList.Items(0).DeviceInterface();
    }
    try {
        // A path starting with "/" is opened as a device node, without the backend.
        if (caminho.rfind("/", 0) == 0) {
            FUSBHandle = AbrirZURoUSBNo(caminho);
        } else {
            // "\\?\usb#vid_XXXX&pid_YYYY#BUS-PORTS[suffix]": the place on the bus.
            const size_t a = caminho.find('#');
            const size_t b = a == std::string::npos ? a : caminho.find('#', a + 1);
            std::string local = b == std::string::npos ? std::string() : caminho.substr(b + 1);
            local = local.substr(0, local.find('\\'));
            LoadAPI();
            FUSBHandle = FBackend->Abrir(local);
        }
    } catch (const EZURoUSBIo& e) {
        DoLog(std::string("  ") + e.what());
        // The low-level text goes to the log, while the caller gets an EZURoException with the
        // code in hexadecimal.
        throw EZURoException("Erro " + ErrorCodeHex(static_cast<unsigned>(e.Codigo())) +
                             " ao abrir o Porta USB " + AInterfaceName);
    }
    FInterfaceName = AInterfaceName;
}

void TZURoUSBWinDeviceAPI::Close()
{
    if (!FUSBHandle)
        return;
    FUSBHandle.reset();
    FInterfaceName.clear();
}

// Empties FInternalBuffer even when no device is open, so a later read does not start with bytes
// of an earlier reply. What the open handle still holds is then discarded too.
void TZURoUSBWinDeviceAPI::Purge()
{
    DoLog("Purge");
    FInternalBuffer.clear();
    if (!FUSBHandle)
        return;
    DoLog("  RX");
    FUSBHandle->Descartar();
    DoLog("  TX");
}

// Sends the bytes and returns the count reported by the handle. A timeout of 0 or less means
// FTimeOut, here and in the Receive methods. Write failures are logged and thrown as
// EZURoException.
int TZURoUSBWinDeviceAPI::SendData(const Bytes& AData, int ATimeOut)
{
    if (!FUSBHandle)
        throw EZURoException("Dispositivo USB não está aberto");
    const int t = ATimeOut > 0 ? ATimeOut : FTimeOut;
    try {
        return FUSBHandle->Escrever(AData, t);
    } catch (const EZURoUSBIo& e) {
        DoLog(std::string("  ") + e.what());
        const std::string codigo = e.Codigo() == EZURoUSBIo::CODIGO_TIMEOUT
                                       ? std::string("TimeOut")
                                       : ErrorCodeHex(static_cast<unsigned>(e.Codigo()));
        throw EZURoException("Erro " + codigo + ", ao enviar " + std::to_string(AData.size()) +
                             " bytes para USB");
    }
}

// Returns the bytes of the first read that brings some, asking for up to 1024. A timeout or a read
// error gives an empty result, and only the log tells them apart; a closed device throws.
// FInternalBuffer is not consulted, so bytes left there by the other two Receive methods are not
// returned.
Bytes TZURoUSBWinDeviceAPI::ReceivePacket(int ATimeOut)
{
    if (!FUSBHandle)
        throw EZURoException("Dispositivo USB não está aberto");
    const int t = ATimeOut > 0 ? ATimeOut : FTimeOut;
    DoLog("ReceivePacket: TimeOut: " + std::to_string(t));
    Bytes resultado;
    const long long fim = platform::MonotonicMs() + t;
    while (resultado.empty()) {
        const long long resta = fim - platform::MonotonicMs();
        if (resta <= 0)
            break;
        Bytes lidos;
        try {
            lidos = FUSBHandle->Ler(1024, static_cast<int>(resta));
        } catch (const EZURoUSBIo& e) {
            DoLog("  ReadFile: Err: " + std::to_string(e.Codigo()) + " " + e.what());
            break;
        }
        if (lidos.empty()) {
            DoLog("  ReadFile: TimeOut");
            break;
        }
        DoLog("  Err: 0, BytesReaded: " + std::to_string(lidos.size()));
        DoLog("  Buffer Lido: " + DescribeControlChars(lidos));
        resultado += lidos;
    }
    return resultado;
}

// Returns BytesToRead bytes, or fewer if the time runs out. Surplus stays for the next call: with
// 2 bytes buffered, 4 wanted and a packet of 5, the buffer reaches 7, 4 are returned and 3 remain.
Bytes TZURoUSBWinDeviceAPI::ReceiveNumBytes(int BytesToRead, int ATimeOut)
{
    if (BytesToRead < 1)
        return {};
    const int t = ATimeOut > 0 ? ATimeOut : FTimeOut;
    DoLog("ReceiveNumBytes: BytesToRead: " + std::to_string(BytesToRead) + ", TimeOut: " + std::to_string(t));
    // One deadline covers all packets, and each read gets just the time left, so many small
    // packets do not extend the wait.
    const long long fim = platform::MonotonicMs() + t;
    const size_t n = static_cast<size_t>(BytesToRead);
    while (FInternalBuffer.size() < n) {
        const long long resta = fim - platform::MonotonicMs();
        if (resta <= 0)
            break;
        FInternalBuffer += ReceivePacket(static_cast<int>(resta));
    }
    const Bytes resultado = FInternalBuffer.substr(0, n);
    FInternalBuffer.erase(0, resultado.size());
    return resultado;
}

// Returns the bytes before the terminator and removes both from the buffer: with CR LF as
// terminator, "OK", CR, LF, "AB" gives "OK" and keeps "AB". An empty result can mean a timeout, or
// a terminator that came first.
Bytes TZURoUSBWinDeviceAPI::ReceiveTerminated(const Bytes& ATerminator, int ATimeOut)
{
    if (ATerminator.empty())
        return {};
    const int t = ATimeOut > 0 ? ATimeOut : FTimeOut;
    DoLog(DescribeControlChars("ReceiveTerminated: Terminator: " + ATerminator +
                               ", TimeOut: " + std::to_string(t)));
    const long long fim = platform::MonotonicMs() + t;
    size_t p;
    // Searches the whole buffer after each packet, so a terminator split between two packets is
    // still found.
    while ((p = FInternalBuffer.find(ATerminator)) == std::string::npos) {
        const long long resta = fim - platform::MonotonicMs();
        // What has arrived stays in the buffer, so a later call can complete the reply.
        if (resta <= 0)
            return {};
        FInternalBuffer += ReceivePacket(static_cast<int>(resta));
    }
    const Bytes resultado = FInternalBuffer.substr(0, p);
    FInternalBuffer.erase(0, p + ATerminator.size());
    return resultado;
}
