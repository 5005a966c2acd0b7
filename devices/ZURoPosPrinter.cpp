/*
 * Drives a receipt printer. Text, buffered or direct, goes through Imprimir, which converts it to
 * the selected code page, unifies line breaks, has the tag processor turn formatting tags into
 * command bytes and hands the result to EnviarStringDevice. Printer-specific bytes come from the
 * current dialect, FPosPrinterClass, which points either at an object owned here or at an external
 * one; the tag handlers ask the dialect first and fall back on generic translations. Translating
 * tags also updates font, alignment and page-mode state, so column widths depend on tag order.
 * Under FControlePorta the port is closed after a send and reopened for the next.
 */
#include "ZURoPosPrinter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "Base64.h"
#include "CodePage.h"
#include "ZURoDates.h"
#include "ZURoEscDialetos.h"
#include "ZURoEscPosEpson.h"
#include "ZURoFiles.h"
#include "ZURoImage.h"

namespace
{

// The list is a function-local static, so it is built on first use and registration can run from
// static initialisers of other translation units, whatever their order.
std::vector<TZURoPosPrinterHookClass>& Registro()
{
    static std::vector<TZURoPosPrinterHookClass> lista;
    return lista;
}

// The cast to unsigned char matters: toupper has undefined behaviour for negative values, which
// accented bytes become where char is signed.
std::string Maiusculas(std::string t)
{
    for (char& c : t)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// Parses a whole trimmed text as a decimal integer. For "-12" the loop starts at index 1, builds
// 12 and negates it. Empty text, a lone sign, a stray character as in "12a", or more than ten
// characters with the sign counted return false and leave valor as it was, so callers can keep an
// earlier setting.
bool LerInteiro(const std::string& texto, int& valor)
{
    const std::string t = TrimText(texto);
    if (t.empty() || t.size() > 10)
        return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i >= t.size())
        return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i])))
            return false;
        v = v * 10 + (t[i] - '0');
    }
    valor = static_cast<int>(t[0] == '-' ? -v : v);
    return true;
}

// Accepts true and false in either letter case, or an integer where nonzero means true, so "0"
// gives false and "7" gives true. Other text returns false and leaves valor untouched.
bool LerLogico(const std::string& texto, bool& valor)
{
    std::string t = TrimText(texto);
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int n = 0;
    if (t == "true") {
        valor = true;
        return true;
    }
    if (t == "false") {
        valor = false;
        return true;
    }
    if (LerInteiro(t, n)) {
        valor = n != 0;
        return true;
    }
    return false;
}

// Keeps the accepted bytes in their order and drops the rest without reporting them; the barcode
// tags use it to strip characters their symbology cannot encode.
std::string Apenas(const Bytes& dados, const std::function<bool(unsigned char)>& aceita)
{
    std::string r;
    for (char c : dados)
        if (aceita(static_cast<unsigned char>(c)))
            r += c;
    return r;
}

bool Digito(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Callers differ in the year: the activation banners ask for it, the per-line log prefix does not.
// Milliseconds take three digits after a colon.
std::string CarimboLog(bool comAno)
{
    const TDateTimeParts t = DecodeDateTime(Now());
    char buf[40];
    if (comAno)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d:%03d", t.day, t.month, t.year % 100,
                      t.hour, t.minute, t.second, t.millisecond);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d %02d:%02d:%02d:%03d", t.day, t.month, t.hour, t.minute,
                      t.second, t.millisecond);
    return buf;
}

const std::string kLinha80(80, '-');

} // namespace

// Registration order matters to ConfigurarHook: with no brand in the port name it takes the first
// class able to initialise, while a search by brand ends on the last match.
void RegistrarZURoPosPrinterHook(TZURoPosPrinterHookClass classe)
{
    Registro().push_back(std::move(classe));
}

const std::vector<TZURoPosPrinterHookClass>& ZURoPosPrinterHooksRegistrados()
{
    return Registro();
}

// The table is indexed by the enum value, so it has to follow the enum's order and grow with it.
// Index 1, for instance, gives ppEscPosEpson.
std::string NomeModeloPosPrinter(TZURoPosPrinterModelo modelo)
{
    static const char* const nomes[] = {"ppTexto",      "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",
                                        "ppEscVox",     "ppEscDiebold",  "ppEscEpsonP2",  "ppCustomPos",
                                        "ppEscPosStar", "ppEscZJiang",   "ppEscGPrinter", "ppEscDatecs",
                                        "ppEscSunmi",   "ppExterno"};
    return nomes[static_cast<int>(modelo)];
}

// Accepts the exact, case-sensitive name or the number in decimal, so "ppEscPosEpson" and "1"
// select the same model. The loop bound relies on ppExterno being the last enum value. On failure
// modelo keeps its value.
bool ModeloPosPrinterPorTexto(const std::string& texto, TZURoPosPrinterModelo& modelo)
{
    for (int i = 0; i <= static_cast<int>(TZURoPosPrinterModelo::ppExterno); ++i)
        if (texto == NomeModeloPosPrinter(static_cast<TZURoPosPrinterModelo>(i)) ||
            texto == std::to_string(i)) {
            modelo = static_cast<TZURoPosPrinterModelo>(i);
            return true;
        }
    return false;
}

// Indexed by enum value like the model names; LerStatusImpressora walks the same range up to stBOF
// when it logs a status.
std::string NomeTipoStatus(TZURoPosTipoStatus status)
{
    static const char* const nomes[] = {
        "stErro",       "stApenasEscrita",  "stPoucoPapel",  "stSemPapel",    "stGavetaAberta",
        "stImprimindo", "stOffLine",        "stTampaAberta", "stErroLeitura", "stSlip",
        "stMICR",       "stAguardandoSlip", "stTOF",         "stBOF"};
    return nomes[static_cast<int>(status)];
}

// Two entries are markers for CodificarPaginaDeCodigo rather than tables to convert with: 0 folds
// text to ASCII and 65001 leaves the UTF-8 bytes unchanged.
int NumeroPaginaCodigo(TZURoPosPaginaCodigo pagina)
{
    static const int numeros[] = {0, 437, 850, 852, 860, 65001, 1252};
    return numeros[static_cast<int>(pagina)];
}

// The caller owns the new dialect, which gets the printer it serves. ppExterno lands in the
// default branch and yields null, because an external dialect is supplied through SetModeloExterno
// and not built here.
std::unique_ptr<TZURoPosPrinterClass> CriarDialeto(TZURoPosPrinterModelo modelo, TZURoPosPrinter* printer)
{
    switch (modelo) {
    case TZURoPosPrinterModelo::ppTexto: {
        auto d = std::make_unique<TZURoPosPrinterClass>(printer);
        // With both ratios at 1.0 the condensed and expanded column counts equal the normal one,
        // so a text-only printer keeps the same line width whatever font tags appear.
        d->RazaoColunaFonte() = {1.0, 1.0};
        return d;
    }
    case TZURoPosPrinterModelo::ppEscPosEpson:
        return std::make_unique<TZURoEscPosEpson>(printer);
    case TZURoPosPrinterModelo::ppEscBematech:
        return std::make_unique<TZURoEscBematech>(printer);
    case TZURoPosPrinterModelo::ppEscDaruma:
        return std::make_unique<TZURoEscDaruma>(printer);
    case TZURoPosPrinterModelo::ppEscVox:
        return std::make_unique<TZURoEscElgin>(printer);
    case TZURoPosPrinterModelo::ppEscDiebold:
        return std::make_unique<TZURoEscDiebold>(printer);
    case TZURoPosPrinterModelo::ppEscEpsonP2:
        return std::make_unique<TZURoEscEpsonP2>(printer);
    case TZURoPosPrinterModelo::ppCustomPos:
        return std::make_unique<TZURoEscCustomPos>(printer);
    case TZURoPosPrinterModelo::ppEscPosStar:
        return std::make_unique<TZURoEscPosStar>(printer);
    case TZURoPosPrinterModelo::ppEscZJiang:
        return std::make_unique<TZURoEscZJiang>(printer);
    case TZURoPosPrinterModelo::ppEscGPrinter:
        return std::make_unique<TZURoEscGPrinter>(printer);
    case TZURoPosPrinterModelo::ppEscDatecs:
        return std::make_unique<TZURoEscDatecs>(printer);
    case TZURoPosPrinterModelo::ppEscSunmi:
        return std::make_unique<TZURoEscSunmi>(printer);
    default:
        return nullptr;
    }
}

// The callback runs after the line is stored and may print and empty the buffer before Add
// returns, so callers should not count on the line still being there.
void TZURoBufferLinhas::Add(const std::string& linha)
{
    FLinhas.push_back(linha);
    if (OnChange)
        OnChange();
}

// Starts with the plain text dialect, so FPosPrinterClass is usable before a model is chosen. The
// callbacks set here capture this, which ties them to the address of this object.
TZURoPosPrinter::TZURoPosPrinter()
{
    FDevice = std::make_unique<TZURoDevice>();
    FDevice->SetTimeOutMilissegundos(300);
    FDevice->WinUSB().SetHardwareType(TZURoUSBHardwareType::htPOSPrinter);
    FDialetoProprio = CriarDialeto(TZURoPosPrinterModelo::ppTexto, this);
    FPosPrinterClass = FDialetoProprio.get();
    RegistrarTags();
    FTagProcessor.OnTraduzirTag = [this](const std::string& t, Bytes& r) { TraduzirTagHandler(t, r); };
    FTagProcessor.OnTraduzirTagBloco = [this](const std::string& t, const Bytes& c, Bytes& r) {
        TraduzirTagBlocoHandler(t, c, r);
    };
    // FPosPrinterClass is read when the callback runs, not when it is installed, so a later change
    // of model needs no rewiring.
    FTagProcessor.OnAdicionarBlocoResposta = [this](const Bytes& c) {
        FPosPrinterClass->AdicionarBlocoResposta(c);
    };
    // Prints the buffer by itself once it grows past FLinhasBuffer: with a limit of 10 the
    // eleventh line triggers it, and 0 turns this off. The flag stops a nested drain if the buffer
    // changes while Imprimir is working, and it is cleared on an exception too, otherwise
    // automatic draining would stay off for good.
    FBuffer.OnChange = [this] {
        if (FLinhasBuffer > 0 && static_cast<int>(FBuffer.Count()) > FLinhasBuffer && !FEsvaziandoBuffer) {
            GravarLog("Esvaziando Buffer: " + std::to_string(FBuffer.Count()) + " linhas");
            FEsvaziandoBuffer = true;
            try {
                Imprimir("", false, true, true, 1);
            } catch (...) {
                FEsvaziandoBuffer = false;
                throw;
            }
            FEsvaziandoBuffer = false;
        }
    };
    Pausa = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

TZURoPosPrinter::~TZURoPosPrinter()
{
    // The links are walked through a copy and the member list is emptied first, so a link that
    // calls RemoveFreeNotification from its callback cannot invalidate the iteration.
    const auto vinculos = FVinculos;
    FVinculos.clear();
    for (IZURoPosPrinterVinculo* v : vinculos)
        v->PosPrinterDestruida(this);
    // An exception leaving a destructor would end the program, so a failing port close is
    // swallowed.
    try {
        if (FAtivo)
            FDevice->Desativar();
    } catch (...) {
    }
}

TVinculoPosPrinter::~TVinculoPosPrinter()
{
    Set(nullptr);
}

// Leaves the old printer's notification list before joining the new one's, so a link is registered
// with at most one printer. Passing null just detaches, which is how the destructor uses it.
void TVinculoPosPrinter::Set(TZURoPosPrinter* AValue)
{
    if (AValue == FPosPrinter)
        return;
    if (FPosPrinter)
        FPosPrinter->RemoveFreeNotification(this);
    FPosPrinter = AValue;
    if (FPosPrinter)
        FPosPrinter->FreeNotification(this);
}

// For code that cannot go on without a printer: the reference is valid until the printer is
// destroyed or the link is set to something else.
TZURoPosPrinter& TVinculoPosPrinter::Exigir() const
{
    if (!FPosPrinter)
        throw EZURoException("Componente PosPrinter não associado");
    return *FPosPrinter;
}

// Only drops the pointer. There is no need to unregister, since the printer empties its list
// before making these calls.
void TVinculoPosPrinter::PosPrinterDestruida(TZURoPosPrinter* APosPrinter)
{
    if (APosPrinter == FPosPrinter)
        FPosPrinter = nullptr;
}

// Null and repeated links are ignored, so a link is notified once on destruction and a single
// RemoveFreeNotification is enough to detach it.
void TZURoPosPrinter::FreeNotification(IZURoPosPrinterVinculo* AVinculo)
{
    if (AVinculo && std::find(FVinculos.begin(), FVinculos.end(), AVinculo) == FVinculos.end())
        FVinculos.push_back(AVinculo);
}

void TZURoPosPrinter::RemoveFreeNotification(IZURoPosPrinterVinculo* AVinculo)
{
    FVinculos.erase(std::remove(FVinculos.begin(), FVinculos.end(), AVinculo), FVinculos.end());
}

// Changing the model closes an active printer and does not reopen it; the caller has to activate
// again. ppExterno can be chosen here only after SetModeloExterno has supplied an object.
void TZURoPosPrinter::SetModelo(TZURoPosPrinterModelo valor)
{
    if (valor == FModelo)
        return;
    if (FAtivo)
        Desativar();
    GravarLog("SetModelo(" + NomeModeloPosPrinter(valor) + ")");
    if (valor == TZURoPosPrinterModelo::ppExterno) {
        if (!FModeloExterno)
            throw EPosPrinterException("Nenhum Modelo Externo atribuído");
        FDialetoProprio.reset();
        FPosPrinterClass = FModeloExterno;
        FModelo = valor;
        return;
    }
    // The new dialect is built before the old one is released, so a model that cannot be created
    // leaves FPosPrinterClass pointing at a live object.
    auto novo = CriarDialeto(valor, this);
    if (!novo)
        throw EPosPrinterException("Modelo de impressora " + NomeModeloPosPrinter(valor) +
                                   " não disponível nesta versão");
    FDialetoProprio = std::move(novo);
    FPosPrinterClass = FDialetoProprio.get();
    FModelo = valor;
}

// The external dialect is held as a plain pointer and not owned, so the caller must keep it alive
// while it is selected. Passing null returns to the text dialect; passing an object selects it at
// once, without a call to SetModelo.
void TZURoPosPrinter::SetModeloExterno(TZURoPosPrinterClass* valor)
{
    if (valor == FModeloExterno)
        return;
    GravarLog("SetModeloExterno()");
    if (!valor) {
        FModeloExterno = nullptr;
        SetModelo(TZURoPosPrinterModelo::ppTexto);
        // SetModelo returns early when FModelo is already ppTexto, so this makes sure an owned
        // dialect exists before FPosPrinterClass is used again.
        if (!FDialetoProprio) {
            FDialetoProprio = CriarDialeto(TZURoPosPrinterModelo::ppTexto, this);
            FPosPrinterClass = FDialetoProprio.get();
            FModelo = TZURoPosPrinterModelo::ppTexto;
        }
        return;
    }
    FDialetoProprio.reset();
    FModeloExterno = valor;
    // The dialect needs its printer before Configurar runs, and FPosPrinterClass and FModelo are
    // switched first so that Configurar sees the final selection.
    FModeloExterno->SetPosPrinter(this);
    FPosPrinterClass = valor;
    FModelo = TZURoPosPrinterModelo::ppExterno;
    valor->Configurar();
}

void TZURoPosPrinter::SetAtivo(bool v)
{
    if (v == FAtivo)
        return;
    if (v)
        Ativar();
    else
        Desativar();
}

// The ratio is character width relative to the normal font, and the result is cut to whole
// columns. With 48 normal columns a ratio of 0.75 gives 64.
int TZURoPosPrinter::ColunasFonteCondensada() const
{
    return static_cast<int>(FColunasFonteNormal / FPosPrinterClass->RazaoColunaFonte().Condensada);
}

// Works like the condensed count but with a ratio usually above 1: 48 normal columns at a ratio of
// 2 give 24.
int TZURoPosPrinter::ColunasFonteExpandida() const
{
    return static_cast<int>(FColunasFonteNormal / FPosPrinterClass->RazaoColunaFonte().Expandida);
}

// The width follows the font tags translated so far. When condensed and expanded are both on,
// condensed decides.
int TZURoPosPrinter::Colunas() const
{
    if (FFonteStatus.Contem(TZURoPosTipoFonte::ftCondensado))
        return ColunasFonteCondensada();
    if (FFonteStatus.Contem(TZURoPosTipoFonte::ftExpandido))
        return ColunasFonteExpandida();
    return FColunasFonteNormal;
}

// --- Activation -----------------------------------------------------------------

void TZURoPosPrinter::Ativar()
{
    if (FAtivo)
        return;
    // The banner is built before hook and USB detection, so it shows the model configured at this
    // point, which either of them may still replace.
    std::string banner = "\r\n" + kLinha80 + "\r\nATIVAR - " + CarimboLog(true) +
                         "\r\n  - Modelo.: " + FPosPrinterClass->ModeloStr() +
                         "\r\n  - TimeOut: " + std::to_string(FDevice->TimeOutMilissegundos()) +
                         " milissegundos\r\n  - Porta..: " + FDevice->Porta() +
                         "\r\n  - Tipo...: " + NomeDeviceType(FDevice->DeviceType()).substr(2);
    if (FDevice->IsSerialPort())
        banner += "\r\n  - Params.: " + FDevice->DeviceToString(true);
    banner += "\r\n" + kLinha80 + "\r\n";
    GravarLog(banner, false, false);

    // Has to come before the device opens, because it installs the callbacks a hook port works
    // through and may switch the dialect.
    ConfigurarHook();

    TZURoUSBHardwareType tipo = TZURoUSBHardwareType::htPOSPrinter;
    int protocolo = 0;
    FDevice->DetectarTipoEProtocoloDispositivoUSB(tipo, protocolo);
    // An unknown type is let through, since not every port can be identified; only a device
    // recognised as some other kind is refused.
    if (tipo != TZURoUSBHardwareType::htUnknown && tipo != TZURoUSBHardwareType::htPOSPrinter)
        throw EPosPrinterException("Porta: " + FDevice->Porta() + " não está conectada a uma Impressora");
    // The detected protocol number is used directly as a model value, and zero keeps the
    // configured model. This must happen while FAtivo is still false, or SetModelo would run
    // Desativar in the middle of the activation.
    if (protocolo > 0)
        SetModelo(static_cast<TZURoPosPrinterModelo>(protocolo));

    // If opening throws, FAtivo stays false and the printer still counts as inactive. Configurar
    // comes after both, so the dialect finds an open device.
    FDevice->Ativar();
    FAtivo = true;
    FPosPrinterClass->Configurar();
    FInicializada = false;
    // The value -2 marks a capability not yet asked for, so the next query after an activation
    // reads it from the connected printer again.
    FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -2;
}

// Does nothing when already inactive, so cleanup code can call it freely. It also forgets the
// initialisation and the cached capabilities, as a different printer may be attached next time.
void TZURoPosPrinter::Desativar()
{
    if (!FAtivo)
        return;
    GravarLog("\r\n" + kLinha80 + "\r\nDESATIVAR - " + CarimboLog(true) + "\r\n" + kLinha80 + "\r\n", false,
              false);
    FDevice->Desativar();
    FAtivo = false;
    FInicializada = false;
    FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -2;
}

// Connects the device to a brand-specific USB library when the port is of hook type. The text
// after the first colon of the port name picks the brand, trimmed and in upper case: "X: epson"
// gives EPSON.
void TZURoPosPrinter::ConfigurarHook()
{
    if (FDevice->DeviceType() != TZURoDeviceType::dtHook) {
        // The callbacks are removed before the hook is destroyed, because they hold a raw pointer
        // to it.
        if (FHook) {
            FDevice->SetHookAtivar(nullptr);
            FDevice->SetHookDesativar(nullptr);
            FDevice->SetHookEnviaString(nullptr);
            FDevice->SetHookLeString(nullptr);
            FHook.reset();
        }
        return;
    }
    const std::string porta = FDevice->Porta();
    const size_t doisPontos = porta.find(':');
    std::string marca =
        doisPontos == std::string::npos ? "" : TrimText(Maiusculas(porta.substr(doisPontos + 1)));
    const auto& classes = ZURoPosPrinterHooksRegistrados();
    // With no brand given, the first registered class that reports it can initialise supplies one;
    // if none does, activation fails here.
    if (marca.empty()) {
        for (const auto& c : classes)
            if (c.CanInitilize && c.CanInitilize()) {
                marca = Maiusculas(c.Brand);
                break;
            }
        if (marca.empty())
            throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
    }
    // A hook of the same brand is reused as it stands, without a second Init or a model change.
    if (FHook) {
        if (Maiusculas(FHook->Brand()) == marca)
            return;
        FHook.reset();
    }
    const TZURoPosPrinterHookClass* escolhida = nullptr;
    // The loop has no break, so when several classes share a brand the last one registered is
    // used.
    for (const auto& c : classes)
        if (Maiusculas(c.Brand) == marca)
            escolhida = &c;
    if (!escolhida)
        throw EPosPrinterException("Marca " + marca + ", não tem suporte em modo USB");
    FHook = escolhida->Criar();
    // The hook dictates the dialect, replacing the model chosen earlier.
    SetModelo(FHook->fpPosPrinterModel());
    FHook->Init();
    // The lambdas capture the raw pointer, so FHook must outlive their use by the device. The read
    // callback takes size then timeout and returns its data through the reference parameter.
    TZURoPosPrinterHook* h = FHook.get();
    FDevice->SetHookAtivar([h](const std::string& p, const std::string&) { h->Open(p); });
    FDevice->SetHookDesativar([h](const std::string&) { h->Close(); });
    FDevice->SetHookEnviaString([h](const Bytes& b) { h->WriteData(b); });
    FDevice->SetHookLeString([h](int n, int t, Bytes& r) { r = h->ReadData(n, t); });
}

// --- Tags -------------------------------------------------------------------------

bool TZURoPosPrinter::EhNaoSuportada(const std::string& tag) const
{
    const auto& lista = FPosPrinterClass->TagsNaoSuportadas();
    return std::find(lista.begin(), lista.end(), tag) != lista.end();
}

// Translates a tag without content. An unsupported tag yields nothing and leaves the state alone;
// otherwise the dialect answers first and the generic table only when it declines.
void TZURoPosPrinter::TraduzirTagHandler(const std::string& ATag, Bytes& TagTraduzida)
{
    TagTraduzida.clear();
    if (EhNaoSuportada(ATag))
        return;
    if (!FPosPrinterClass->TraduzirTag(ATag, TagTraduzida))
        TagTraduzida = TraducaoGenerica(ATag);
    // State changes after translation, and also when the dialect handled the tag itself. A ruler
    // line that follows the condensed tag is therefore measured with the condensed width.
    AtualizarEstado(ATag);
    GravarLog("TraduzirTag(" + ATag + ") -> " + TagTraduzida, true);
}

void TZURoPosPrinter::TraduzirTagBlocoHandler(const std::string& ATag, const Bytes& ConteudoBloco,
                                              Bytes& BlocoTraduzido)
{
    // The content is the starting result, so a block tag the dialect does not support prints its
    // text plainly instead of losing it.
    BlocoTraduzido = ConteudoBloco;
    if (EhNaoSuportada(ATag))
        return;
    if (FPosPrinterClass->TraduzirTagBloco(ATag, ConteudoBloco, BlocoTraduzido))
        return;
    BlocoTraduzido = TraducaoGenericaBloco(ATag, ConteudoBloco);
    GravarLog("TraduzirTagBloco(" + ATag + ", " + ConteudoBloco + ") -> " + BlocoTraduzido, true);
}

// Supplies the bytes for tags the dialect left unhandled, built from its command table and helper
// methods. Tags not listed here return nothing, so they vanish from the output.
Bytes TZURoPosPrinter::TraducaoGenerica(const std::string& tag)
{
    TZURoPosPrinterClass& d = *FPosPrinterClass;
    TZURoPosComandos& c = d.Cmd();
    using F = TZURoPosTipoFonte;
    // AtualizarEstado keeps a table with the same pairs. A font tag added to one belongs in the
    // other too, or the bytes sent and the tracked state would drift apart.
    static const struct {
        const char* tag;
        F fonte;
        bool ligar;
    } fontes[] = {
        {"<e>", F::ftExpandido, true},     {"</e>", F::ftExpandido, false},  {"<a>", F::ftAlturaDupla, true},
        {"</a>", F::ftAlturaDupla, false}, {"<n>", F::ftNegrito, true},      {"</n>", F::ftNegrito, false},
        {"<s>", F::ftSublinhado, true},    {"</s>", F::ftSublinhado, false}, {"<c>", F::ftCondensado, true},
        {"</c>", F::ftCondensado, false},  {"<i>", F::ftItalico, true},      {"</i>", F::ftItalico, false},
        {"</fa>", F::ftFonteB, false},     {"</fb>", F::ftFonteB, true},     {"<in>", F::ftInvertido, true},
        {"</in>", F::ftInvertido, false}};
    for (const auto& f : fontes)
        if (tag == f.tag)
            return d.ComandoFonte(f.fonte, f.ligar);
    if (tag == "</fn>")
        return c.FonteNormal;
    if (tag == "</ae>")
        return c.AlinhadoEsquerda;
    if (tag == "</ce>")
        return c.AlinhadoCentro;
    if (tag == "</ad>")
        return c.AlinhadoDireita;
    // The ruler fills the current width. The clamp to zero matters because a negative count
    // converted to size_t would become an enormous length.
    if (tag == "</linha_simples>")
        return Bytes(static_cast<size_t>(std::max(Colunas(), 0)), '-');
    if (tag == "</linha_dupla>")
        return Bytes(static_cast<size_t>(std::max(Colunas(), 0)), '=');
    if (tag == "</pular_linhas>")
        return d.ComandoPuloLinhas(FLinhasEntreCupons);
    if (tag == "</logo>") {
        if (FConfigLogo.IgnorarLogo)
            return {};
        // Receipt headers carry this tag: a dialect that refuses the logo's key
        // codes prints the receipt without the logo instead of not at all.
        try {
            return d.ComandoLogo();
        } catch (const EPosPrinterLogoRecusado& e) {
            GravarLog(std::string("Logo não impresso: ") + e.what());
            return {};
        }
    }
    // The generic cut delegates to one of the two specific tags according to FTipoCorte, so the
    // recursion goes one level deep.
    if (tag == "</corte>")
        return TraducaoGenerica(FTipoCorte == TZURoPosTipoCorte::ctParcial ? "</corte_parcial>"
                                                                           : "</corte_total>");
    // The paper feed is sent even when FCortaPapel is off, so receipts stay separated on printers
    // that do not cut.
    if (tag == "</corte_parcial>")
        return d.ComandoPuloLinhas(FLinhasEntreCupons) + (FCortaPapel ? c.CorteParcial : Bytes());
    if (tag == "</corte_total>")
        return d.ComandoPuloLinhas(FLinhasEntreCupons) + (FCortaPapel ? c.CorteTotal : Bytes());
    if (tag == "</abre_gaveta>")
        return d.ComandoGaveta(1);
    if (tag == "</beep>")
        return c.Beep;
    // The reset is followed by initialisation in the same bytes, which is why AtualizarEstado can
    // mark the printer as initialised for this tag but not for the plain reset.
    if (tag == "</zera>")
        return c.Zera + d.ComandoInicializa();
    if (tag == "</lf>")
        return d.ComandoPuloLinhas(1);
    if (tag == "</cr>")
        return "\r";
    if (tag == "</reset>")
        return c.Zera;
    if (tag == "<mp>")
        return c.LigaModoPagina;
    // The page has to be printed before page mode is switched off, which is why the two commands
    // are joined in this order.
    if (tag == "</mp>")
        return c.ImprimePagina + c.DesligaModoPagina;
    if (tag == "</mp_imprimir>")
        return c.ImprimePagina;
    if (tag == "</mp_configurar>")
        return d.ComandoConfiguraModoPagina();
    return {};
}

// Handles a tag that encloses content. Some blocks return bytes to print, others only store a
// setting and return nothing, so a setting must come before the tag that uses it.
Bytes TZURoPosPrinter::TraducaoGenericaBloco(const std::string& tag, const Bytes& conteudo)
{
    TZURoPosPrinterClass& d = *FPosPrinterClass;
    const int colunas = Colunas();
    // These alignments pad with spaces to the current column count rather than sending a printer
    // command, so they depend on the font in force.
    if (tag == "<ad>")
        return FillLeftToWidthAnsi(conteudo, colunas);
    if (tag == "<ae>")
        return FillRightToWidthAnsi(conteudo, colunas);
    if (tag == "<ce>")
        return CentreInWidthAnsi(conteudo, colunas);
    if (tag == "<qrcode>")
        return d.ComandoQrCode(conteudo);

    static const char* const barras[] = {"<ean8>",    "<ean13>",  "<std>",      "<inter>",    "<code11>",
                                         "<code39>",  "<code93>", "<code128>",  "<upca>",     "<upce>",
                                         "<codabar>", "<msi>",    "<code128a>", "<code128b>", "<code128c>"};
    if (std::find(std::begin(barras), std::end(barras), tag) != std::end(barras)) {
        std::string dados;
        const auto digitos = Apenas(conteudo, Digito);
        // Forces exactly n digits: longer input keeps its first n, shorter input gets leading
        // zeros. The check digit is not part of the count, so for ean13 the input 7891234567895
        // becomes 789123456789, and for ean8 the input 123 becomes 0000123.
        const auto fixo = [&](size_t n) {
            std::string d =
                digitos.size() >= n ? digitos.substr(0, n) : std::string(n - digitos.size(), '0') + digitos;
            return d;
        };
        // Each symbology gets only characters it can carry. Interleaved codes store digits in
        // pairs, so 12345 becomes 012345; code39 has no lower-case letters, so "abC1" is reduced
        // to "C1".
        if (tag == "<upca>")
            dados = fixo(11);
        else if (tag == "<ean13>")
            dados = fixo(12);
        else if (tag == "<ean8>")
            dados = fixo(7);
        else if (tag == "<inter>")
            dados = digitos.size() % 2 ? "0" + digitos : digitos;
        else if (tag == "<code39>")
            dados = Apenas(conteudo, [](unsigned char c) {
                return c == ' ' || std::string("$%*+-./").find(static_cast<char>(c)) != std::string::npos ||
                       Digito(c) || (c >= 'A' && c <= 'Z');
            });
        else if (tag == "<code93>")
            dados = Apenas(conteudo, [](unsigned char c) { return c < 128; });
        else if (tag == "<codabar>")
            dados = Apenas(conteudo, [](unsigned char c) {
                return std::string("$+-./:").find(static_cast<char>(c)) != std::string::npos || Digito(c) ||
                       (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd');
            });
        else if (tag == "<code128>" || tag == "<code128a>" || tag == "<code128b>")
            dados = conteudo;
        else
            dados = digitos; // upce, code128c, std, code11, msi
        // The cut to 255 bytes comes after filtering and padding, so it applies to the data
        // actually handed to the dialect.
        return d.ComandoCodBarras(tag, dados.substr(0, 255));
    }

    int n = 0;
    bool flag = false;
    // Content that is not a number opens drawer 1.
    if (tag == "<abre_gaveta>")
        return d.ComandoGaveta(LerInteiro(conteudo, n) ? n : 1);
    if (tag == "<barra_mostrar>") {
        // In this chain of settings, unreadable content normally leaves the earlier value in
        // place, and the new value stays in force for later tags and later print calls.
        if (LerLogico(conteudo, flag))
            FConfigBarras.MostrarCodigo = flag;
    } else if (tag == "<barra_largura>") {
        if (LerInteiro(conteudo, n))
            FConfigBarras.LarguraLinha = n;
    } else if (tag == "<barra_altura>") {
        if (LerInteiro(conteudo, n))
            FConfigBarras.Altura = n;
    } else if (tag == "<qrcode_tipo>") {
        if (LerInteiro(conteudo, n))
            FConfigQRCode.SetTipo(n);
    } else if (tag == "<qrcode_largura>") {
        if (LerInteiro(conteudo, n))
            FConfigQRCode.SetLarguraModulo(n);
    } else if (tag == "<qrcode_error>") {
        if (LerInteiro(conteudo, n))
            FConfigQRCode.SetErrorLevel(n);
    } else if (tag == "<bmp>") {
        // The image content may take three forms, tested in this order: rows of 0 and 1, Base64
        // data, and otherwise a file name.
        const std::string c = TrimText(conteudo);
        if (c.empty())
            return {};
        // Ten characters decide whether this is a drawing in 0 and 1. A line break among them
        // already fails the test, so the first row has to be at least that wide unless the whole
        // content is shorter.
        const std::string inicio = c.substr(0, 10);
        if (inicio.find_first_not_of("01") == std::string::npos) {
            std::vector<std::string> linhas;
            std::string linha;
            // Either line-break character ends a row and empty rows are skipped, so a CR and LF
            // pair does not produce a blank row between two real ones.
            for (char ch : c) {
                if (ch == '\n' || ch == '\r') {
                    if (!linha.empty())
                        linhas.push_back(linha);
                    linha.clear();
                } else {
                    linha += ch;
                }
            }
            if (!linha.empty())
                linhas.push_back(TrimText(linha));
            int w = 0, h = 0;
            Bytes raster;
            AscIIToRasterStr(linhas, w, h, raster);
            if (!raster.empty() && w > 0 && h > 0)
                return d.ComandoImprimirImagemRasterStr(raster, w, h);
            return {};
        }
        if (IsBase64Text(c)) {
            std::istringstream s(DecodeBase64Bytes(c));
            return d.ComandoImprimirImagemStream(s);
        }
        return d.ComandoImprimirImagemArquivo(c);
    } else if (tag == "<mp_direcao>") {
        // Unlike the neighbouring settings, an unreadable or out-of-range direction resets to 0
        // instead of keeping the old one, so the cast receives a value from 0 to 3.
        FConfigModoPagina.Direcao =
            static_cast<TZURoPosDirecao>(LerInteiro(conteudo, n) && n >= 0 && n <= 3 ? n : 0);
    } else if (tag == "<mp_esquerda>") {
        if (LerInteiro(conteudo, n))
            FConfigModoPagina.Esquerda = n;
    } else if (tag == "<mp_topo>") {
        if (LerInteiro(conteudo, n))
            FConfigModoPagina.Topo = n;
    } else if (tag == "<mp_largura>") {
        if (LerInteiro(conteudo, n))
            FConfigModoPagina.Largura = n;
    } else if (tag == "<mp_altura>") {
        if (LerInteiro(conteudo, n))
            FConfigModoPagina.Altura = n;
    } else if (tag == "<mp_espaco>") {
        if (LerInteiro(conteudo, n))
            FConfigModoPagina.EspacoEntreLinhas = static_cast<std::uint8_t>(n);
    } else if (tag == "<mp_pos>") {
        const size_t virgula = conteudo.find(',');
        TZURoPonto2D p;
        // Content "10,20" gives X 10 and Y 20. Without a comma the substring is the whole text, so
        // "10" sets X and leaves Y at 0; an unreadable part also counts as 0.
        p.X = LerInteiro(conteudo.substr(0, virgula), n) ? n : 0;
        p.Y = virgula != std::string::npos && LerInteiro(conteudo.substr(virgula + 1), n) ? n : 0;
        return d.ComandoPosicionaModoPagina(p);
    } else if (tag == "<logo_imprimir>") {
        // The tag says whether to print the logo while the setting says whether to ignore it,
        // hence the negation.
        if (LerLogico(conteudo, flag))
            FConfigLogo.IgnorarLogo = !flag;
    } else if (tag == "<logo_kc1>") {
        if (LerInteiro(conteudo, n))
            FConfigLogo.KeyCode1 = static_cast<std::uint8_t>(n);
    } else if (tag == "<logo_kc2>") {
        if (LerInteiro(conteudo, n))
            FConfigLogo.KeyCode2 = static_cast<std::uint8_t>(n);
    } else if (tag == "<logo_fatorx>") {
        if (LerInteiro(conteudo, n))
            FConfigLogo.FatorX = static_cast<std::uint8_t>(n);
    } else if (tag == "<logo_fatory>") {
        if (LerInteiro(conteudo, n))
            FConfigLogo.FatorY = static_cast<std::uint8_t>(n);
    } else {
        // An unknown block tag keeps its content, so the text still prints.
        return conteudo;
    }
    return {};
}

// Mirrors the effect of a translated tag in FFonteStatus, FAlinhamento, FModoPagina and
// FInicializada. It sends nothing; Colunas and EnviarStringDevice read the result.
void TZURoPosPrinter::AtualizarEstado(const std::string& tag)
{
    using F = TZURoPosTipoFonte;
    static const struct {
        const char* tag;
        F fonte;
        bool ligar;
    } fontes[] = {
        {"<e>", F::ftExpandido, true},     {"</e>", F::ftExpandido, false},  {"<a>", F::ftAlturaDupla, true},
        {"</a>", F::ftAlturaDupla, false}, {"<n>", F::ftNegrito, true},      {"</n>", F::ftNegrito, false},
        {"<s>", F::ftSublinhado, true},    {"</s>", F::ftSublinhado, false}, {"<c>", F::ftCondensado, true},
        {"</c>", F::ftCondensado, false},  {"<i>", F::ftItalico, true},      {"</i>", F::ftItalico, false},
        {"<in>", F::ftInvertido, true},    {"</in>", F::ftInvertido, false}, {"</fa>", F::ftFonteB, false},
        {"</fb>", F::ftFonteB, true}};
    for (const auto& f : fontes)
        if (tag == f.tag) {
            if (f.ligar)
                FFonteStatus.Incluir(f.fonte);
            else
                FFonteStatus.Excluir(f.fonte);
            return;
        }
    // Drops the font attributes back to normal. With true, font B survives if it was on; with
    // false it is cleared as well.
    const auto manter = [this](bool fonteB) {
        const bool b = FFonteStatus.Contem(F::ftFonteB);
        FFonteStatus = TZURoPosFonte{F::ftNormal};
        if (fonteB && b)
            FFonteStatus.Incluir(F::ftFonteB);
    };
    if (tag == "</ae>")
        FAlinhamento = TZURoPosTipoAlinhamento::alEsquerda;
    else if (tag == "</ad>")
        FAlinhamento = TZURoPosTipoAlinhamento::alDireita;
    else if (tag == "</ce>")
        FAlinhamento = TZURoPosTipoAlinhamento::alCentro;
    else if (tag == "<mp>")
        FModoPagina = true;
    else if (tag == "</mp>")
        FModoPagina = false;
    else if (tag == "</fn>")
        manter(false);
    else if (tag == "</zera>") {
        FInicializada = true;
        manter(true);
    } else if (tag == "</reset>") {
        // A plain reset carries no initialisation bytes, so the flag is cleared and a later send
        // puts them in front.
        FInicializada = false;
        manter(true);
    }
}

void TZURoPosPrinter::RetornarTags(std::vector<std::string>& AStringList, bool IncluiAjuda) const
{
    FTagProcessor.RetornarTags(AStringList, IncluiAjuda);
}

// Discards pending buffer content and prints the list of known tags as one job.
void TZURoPosPrinter::ImprimirTags()
{
    GravarLog("ImprimirTags");
    std::vector<std::string> linhas;
    RetornarTags(linhas, true);
    FBuffer.Clear();
    // The listing sits inside the block that switches tag handling off; otherwise the tags being
    // listed would be executed instead of shown. The reset and condensed font stay outside it, so
    // they do take effect.
    FBuffer.Add("</zera><c><ignorar_tags>");
    for (const std::string& l : linhas)
        FBuffer.Add(l);
    FBuffer.Add("</ignorar_tags>");
    FBuffer.Add("</corte_total>");
    Imprimir("", false, true, true, 1);
}

// --- Printing -------------------------------------------------------------------

Bytes TZURoPosPrinter::CodificarPaginaDeCodigo(const std::string& texto) const
{
    // Converts UTF-8 text to the bytes of the selected page, trying the whole text at once and
    // going character by character only when something was lost.
    const int pagina = NumeroPaginaCodigo(FPaginaDeCodigo);
    if (pagina == 0)
        return FoldToPrintableAscii(texto);
    if (pagina == 65001)
        return texto;
    const Bytes convertido = WideToCodePage(texto, pagina);
    // A lost character shows up as an extra question mark, so equal counts mean nothing was
    // replaced. Text with one genuine question mark that comes back with one is accepted as it is.
    if (std::count(convertido.begin(), convertido.end(), '?') == std::count(texto.begin(), texto.end(), '?'))
        return convertido;
    // Characters the page lacks: an accented letter loses its accent, the
    // rest becomes "?".
    Bytes r;
    size_t i = 0;
    while (i < texto.size()) {
        char32_t cp = 0;
        const size_t n = platform::DecodeUtf8At(texto, i, cp);
        const std::string ch = texto.substr(i, n);
        Bytes b = WideToCodePage(ch, pagina);
        // A genuine question mark is excluded from the repair. The folded form is used only if it
        // is a single non-blank character, so a replacement fills one position and column
        // alignment holds.
        if (b == "?" && ch != "?") {
            const std::string dobrado = FoldToPrintableAscii(ch);
            b = dobrado.size() == 1 && dobrado != " " ? dobrado : "?";
        }
        r += b;
        i += n;
    }
    return r;
}

// Joins buffer and argument into one job and sends it Copias times. PulaLinha adds one line break
// at the end; DecodificarTags false sends tags as literal text; CodificarPagina false sends the
// bytes unconverted.
void TZURoPosPrinter::Imprimir(const std::string& AString, bool PulaLinha, bool DecodificarTags,
                               bool CodificarPagina, int Copias)
{
    if (!FAtivo) {
        if (!FControlePorta)
            throw EPosPrinterException("Não está Ativo");
        Ativar();
    }
    // The checks come before the buffer is touched, so a refused job leaves its lines waiting for
    // another try. A write-only port reports just that status and passes them.
    if (FVerificarImpressora) {
        const TZURoPosPrinterStatus st = LerStatusImpressora(1);
        if (st.Contem(TZURoPosTipoStatus::stTampaAberta))
            throw EPosPrinterException("Impressora com Tampa Aberta");
        if (st.Contem(TZURoPosTipoStatus::stSemPapel))
            throw EPosPrinterException("Impressora Sem Papel");
        if (st.Contem(TZURoPosTipoStatus::stOffLine))
            throw EPosPrinterException("Impressora Desligada");
        if (st.Contem(TZURoPosTipoStatus::stErro))
            throw EPosPrinterException("Impressora em Erro");
    }
    const Bytes pulo = FPosPrinterClass->Cmd().PuloDeLinha;
    std::string texto;
    // The dialect's line break goes between buffered lines but not after the last one, so AString
    // continues that line.
    for (size_t i = 0; i < FBuffer.Count(); ++i) {
        if (i > 0)
            texto += pulo;
        texto += FBuffer.Linhas()[i];
    }
    texto += AString;
    // Emptied before decoding and sending: if a later step throws, these lines are no longer in
    // the buffer.
    FBuffer.Clear();
    GravarLog("Imprimir, Copias:" + std::to_string(Copias) + ", DecodificarTags:" +
              (DecodificarTags ? "SIM" : "NAO") + ", TraduzirTags:" + (TraduzirTags() ? "SIM" : "NAO"));
    GravarLog(texto, true);

    // Conversion and line-break replacement must precede tag decoding. Afterwards the data holds
    // binary commands and image bytes, which either step would corrupt.
    Bytes dados = CodificarPagina ? CodificarPaginaDeCodigo(texto) : Bytes(texto);
    // The CR and LF pair is handled before its single characters. With "\n" as the target,
    // "a\r\nb\rc" becomes "a\nb\nc"; replacing the lone CR first would turn the pair into two
    // breaks.
    if (pulo != "\r\n")
        dados = ReplaceAllBytes(dados, "\r\n", pulo);
    if (pulo != "\r")
        dados = ReplaceAllBytes(dados, "\r", pulo);
    if (pulo != "\n")
        dados = ReplaceAllBytes(dados, "\n", pulo);
    if (PulaLinha)
        dados += pulo;
    if (DecodificarTags) {
        // The dialect may alter the data just before and just after the tags are translated; both
        // calls work on dados in place.
        FPosPrinterClass->AntesDecodificar(dados);
        dados = FTagProcessor.DecodificarTagsFormatacao(dados);
        FPosPrinterClass->DepoisDecodificar(dados);
    }
    // The tags are decoded once and the same bytes are resent, so settings and font state are not
    // applied again for a further copy.
    for (int i = 0; i < Copias; ++i)
        EnviarStringDevice(dados);
}

void TZURoPosPrinter::ImprimirLinha(const std::string& AString)
{
    Imprimir(AString, true, true, true, 1);
}

// Sends raw command bytes. Buffered text is printed first, so a cut or drawer command cannot
// overtake the lines queued before it; empty bytes flush the buffer and send nothing more.
void TZURoPosPrinter::ImprimirCmd(const Bytes& AString)
{
    if (FBuffer.Count() > 0)
        Imprimir("", false, true, true, 1);
    if (!AString.empty())
        EnviarStringDevice(AString);
}

// The exit point for print data and commands: opens the port if needed, adds initialisation when
// due, lets a handler take over the write, and closes the port again under FControlePorta.
void TZURoPosPrinter::EnviarStringDevice(const Bytes& dados)
{
    if (dados.empty())
        return;
    Bytes s = dados;
    try {
        if (!FDevice->Ativo()) {
            GravarLog("Ativando a porta: " + FDevice->Porta());
            FDevice->Ativar();
        }
        if (!FInicializada) {
            // Data that already contains the initialisation, or a dialect that has none, just sets
            // the flag, which avoids sending it twice. A send consisting solely of the reset
            // command goes out bare and leaves the flag false, so the next data gets the prefix.
            const Bytes inicializa = FPosPrinterClass->ComandoInicializa();
            if (inicializa.empty() || s.find(inicializa) != std::string::npos) {
                FInicializada = true;
            } else if (s != FPosPrinterClass->Cmd().Zera) {
                GravarLog("EnviarStringDevice - Inicializando: " + inicializa, true);
                s = inicializa + s;
                FInicializada = true;
            }
        }
        bool tratado = false;
        // The handler receives the bytes with any initialisation already added. If it sets
        // tratado, nothing is written to the device.
        if (OnEnviarStringDevice)
            OnEnviarStringDevice(s, tratado);
        if (tratado) {
            GravarLog("OnEnviarStringDevice(" + s + ")", true);
        } else {
            GravarLog("EnviarStringDevice(" + s + ")", true);
            FDevice->EnviaString(s);
        }
    } catch (...) {
        // The port is released on failure as well, so another program can use it. A second error
        // while closing is swallowed to let the original one reach the caller.
        if (FControlePorta && FDevice->Ativo()) {
            GravarLog("Desativando a porta: " + FDevice->Porta());
            try {
                FDevice->Desativar();
            } catch (...) {
            }
            if (!FDevice->IsSerialPort())
                FInicializada = false;
        }
        throw;
    }
    if (FControlePorta && FDevice->Ativo()) {
        GravarLog("Desativando a porta: " + FDevice->Porta());
        FDevice->Desativar();
        // Closing a non-serial port is treated as losing the printer's setup, so the next send
        // initialises again; on a serial port the flag is kept.
        if (!FDevice->IsSerialPort())
            FInicializada = false;
    }
}

// Zero stands for the configured gap between receipts, FLinhasEntreCupons.
void TZURoPosPrinter::PularLinhas(int NumLinhas)
{
    GravarLog("PularLinhas(" + std::to_string(NumLinhas) + ")");
    ImprimirCmd(FPosPrinterClass->ComandoPuloLinhas(NumLinhas == 0 ? FLinhasEntreCupons : NumLinhas));
}

// Sends the bare cut command. Unlike the cut tags it neither feeds paper first nor looks at
// FCortaPapel, so the caller must feed enough lines beforehand.
void TZURoPosPrinter::CortarPapel(bool Parcial)
{
    GravarLog(std::string("CortarPapel(") + (Parcial ? "Parcial" : "Total") + ")");
    ImprimirCmd(Parcial ? FPosPrinterClass->Cmd().CorteParcial : FPosPrinterClass->Cmd().CorteTotal);
    // Holds the caller for half a second after the cut before more data can be sent.
    Pausa(500);
}

void TZURoPosPrinter::AbrirGaveta(int NumGaveta)
{
    GravarLog("AbrirGaveta");
    ImprimirCmd(FPosPrinterClass->ComandoGaveta(NumGaveta));
    Pausa(500);
}

// Resets the printer and initialises it straight away. The font state goes fully back to normal,
// font B included, whereas Reset keeps font B and leaves initialisation to the next send.
void TZURoPosPrinter::Zerar()
{
    GravarLog("Zerar");
    ImprimirCmd(FPosPrinterClass->Cmd().Zera);
    FInicializada = false;
    FFonteStatus = TZURoPosFonte{TZURoPosTipoFonte::ftNormal};
    Inicializar();
}

void TZURoPosPrinter::Inicializar()
{
    GravarLog("Inicializar");
    // EnviarStringDevice finds the initialisation bytes in this very data, so they are not
    // prefixed a second time.
    ImprimirCmd(FPosPrinterClass->ComandoInicializa());
    FInicializada = true;
}

void TZURoPosPrinter::Reset()
{
    GravarLog("Reset");
    ImprimirCmd(FPosPrinterClass->Cmd().Zera);
    FInicializada = false;
    // Font B is remembered before the state is overwritten and then put back.
    const bool b = FFonteStatus.Contem(TZURoPosTipoFonte::ftFonteB);
    FFonteStatus = TZURoPosFonte{TZURoPosTipoFonte::ftNormal};
    if (b)
        FFonteStatus.Incluir(TZURoPosTipoFonte::ftFonteB);
}

// The stream must be seekable: its size is measured for the log by going to the end, then it is
// rewound so the dialect reads from the first byte.
void TZURoPosPrinter::ImprimirImagemStream(std::istream& ABMPStream)
{
    ABMPStream.seekg(0, std::ios::end);
    const auto tamanho = static_cast<long long>(ABMPStream.tellg());
    ABMPStream.seekg(0);
    GravarLog("ImprimirImagemStream( " + std::to_string(tamanho) + " bytes )");
    ImprimirCmd(FPosPrinterClass->ComandoImprimirImagemStream(ABMPStream));
}

void TZURoPosPrinter::ImprimirImagemArquivo(const std::string& ArquivoBMP)
{
    GravarLog("ImprimirImagemArquivo( " + ArquivoBMP + " )");
    ImprimirCmd(FPosPrinterClass->ComandoImprimirImagemArquivo(ArquivoBMP));
}

void TZURoPosPrinter::ImprimirImagemRasterStr(const Bytes& ARasterStr, int AWidth, int AHeight)
{
    GravarLog("ImprimirImagemRasterStr( " + std::to_string(ARasterStr.size()) + " bytes, " +
              std::to_string(AWidth) + ", " + std::to_string(AHeight) + " )");
    ImprimirCmd(FPosPrinterClass->ComandoImprimirImagemRasterStr(ARasterStr, AWidth, AHeight));
}

// A negative argument keeps the configured value, while zero or more replaces it in FConfigLogo.
// The change is lasting, so later logo tags use it too. IgnorarLogo is not consulted here.
void TZURoPosPrinter::ImprimirLogo(int AKC1, int AKC2, int AFatorX, int AFatorY)
{
    GravarLog("ImprimirLogo( " + std::to_string(AKC1) + ", " + std::to_string(AKC2) + ", " +
              std::to_string(AFatorX) + ", " + std::to_string(AFatorY) + " )");
    if (AKC1 >= 0)
        FConfigLogo.KeyCode1 = static_cast<std::uint8_t>(AKC1);
    if (AKC2 >= 0)
        FConfigLogo.KeyCode2 = static_cast<std::uint8_t>(AKC2);
    if (AFatorX >= 0)
        FConfigLogo.FatorX = static_cast<std::uint8_t>(AFatorX);
    if (AFatorY >= 0)
        FConfigLogo.FatorY = static_cast<std::uint8_t>(AFatorY);
    ImprimirCmd(FPosPrinterClass->ComandoLogo());
}

// Stores an image in the printer under the two key codes. They are saved in FConfigLogo first
// because the dialect call receives only the stream; negative values keep the current codes.
void TZURoPosPrinter::GravarLogoStream(std::istream& ABMPStream, int AKC1, int AKC2)
{
    ABMPStream.seekg(0, std::ios::end);
    const auto tamanho = static_cast<long long>(ABMPStream.tellg());
    ABMPStream.seekg(0);
    GravarLog("GravarLogoStream( " + std::to_string(tamanho) + " bytes, " + std::to_string(AKC1) + ", " +
              std::to_string(AKC2) + " )");
    if (AKC1 >= 0)
        FConfigLogo.KeyCode1 = static_cast<std::uint8_t>(AKC1);
    if (AKC2 >= 0)
        FConfigLogo.KeyCode2 = static_cast<std::uint8_t>(AKC2);
    ImprimirCmd(FPosPrinterClass->ComandoGravarLogoStream(ABMPStream));
}

void TZURoPosPrinter::GravarLogoArquivo(const std::string& ArquivoBMP, int AKC1, int AKC2)
{
    GravarLog("GravarLogoArquivo( " + ArquivoBMP + ", " + std::to_string(AKC1) + ", " + std::to_string(AKC2) +
              " )");
    if (AKC1 >= 0)
        FConfigLogo.KeyCode1 = static_cast<std::uint8_t>(AKC1);
    if (AKC2 >= 0)
        FConfigLogo.KeyCode2 = static_cast<std::uint8_t>(AKC2);
    ImprimirCmd(FPosPrinterClass->ComandoGravarLogoArquivo(ArquivoBMP));
}

// Selects the logo to delete through FConfigLogo, so the codes given here also remain the current
// ones for later logo calls.
void TZURoPosPrinter::ApagarLogo(int AKC1, int AKC2)
{
    GravarLog("ApagarLogo( " + std::to_string(AKC1) + ", " + std::to_string(AKC2) + " )");
    if (AKC1 >= 0)
        FConfigLogo.KeyCode1 = static_cast<std::uint8_t>(AKC1);
    if (AKC2 >= 0)
        FConfigLogo.KeyCode2 = static_cast<std::uint8_t>(AKC2);
    ImprimirCmd(FPosPrinterClass->ComandoApagarLogo());
}

// A line spacing of 0 stands for the printer's default and is counted as 60, plus 2 per line:
// three lines then take 3 * 62 = 186.
int TZURoPosPrinter::CalcularAlturaTexto(int ALinhas) const
{
    const int espaco = FEspacoEntreLinhas == 0 ? 60 : FEspacoEntreLinhas;
    return ALinhas * (espaco + 2);
}

int TZURoPosPrinter::CalcularLinhasAltura(int AAltura) const
{
    return static_cast<int>(std::lround(static_cast<double>(AAltura) / (FEspacoEntreLinhas + 2)));
}

// Picks the smallest symbol whose limit exceeds the text length and returns its height: 21 modules
// plus 4 per step, 10 more as margin, times 8. For 100 characters the first larger limit is 122 at
// index 4, giving (21 + 16 + 10) * 8 = 376. Lengths from 600 up throw.
int TZURoPosPrinter::CalcularAlturaQRCodeAlfaNumM(const std::string& QRCodeData) const
{
    static const int limites[] = {20, 38, 61, 90, 122, 154, 178, 221, 262, 311, 366, 419, 483, 528, 600};
    const int n = static_cast<int>(QRCodeData.size());
    for (int i = 0; i < 15; ++i)
        if (n < limites[i])
            return (21 + 4 * i + 10) * 8;
    throw EPosPrinterException("QRCode muito grande");
}

// Returns tag text and sends nothing; the caller has to print it with tag decoding on.
std::string TZURoPosPrinter::ConfigurarRegiaoModoPagina(int AEsquerda, int ATopo, int AAltura, int ALargura,
                                                        TZURoPosDirecao ADirecao)
{
    const auto valor = [](const std::string& nome, int v) {
        return "<" + nome + ">" + std::to_string(v) + "</" + nome + ">";
    };
    // The configuring tag comes last because the blocks before it only store values, which it then
    // turns into a printer command.
    return valor("mp_direcao", static_cast<int>(ADirecao)) + valor("mp_esquerda", AEsquerda) +
           valor("mp_topo", ATopo) + valor("mp_altura", AAltura) + valor("mp_largura", ALargura) +
           valor("mp_espaco", FEspacoEntreLinhas) + "</mp_configurar>";
}

// --- Status and information ------------------------------------------------------

bool TZURoPosPrinter::PodeLerDaPorta() const
{
    // File, parallel and raw-printer ports are treated as write-only; the status and information
    // queries check this before trying to read.
    const TZURoDeviceType t = FDevice->DeviceType();
    return t != TZURoDeviceType::dtFile && t != TZURoDeviceType::dtParallel &&
           t != TZURoDeviceType::dtRawPrinter;
}

// Sends a command and returns the reply. With WaitForTerminator, BytesToRead is not a count but
// the code of the character that ends the reply. The device must already be open, which the status
// and information methods arrange.
Bytes TZURoPosPrinter::TxRx(const Bytes& ACmd, std::uint8_t BytesToRead, int ATimeOut, bool WaitForTerminator)
{
    // Clears leftover input first, so the reply read below is not mixed with bytes from an earlier
    // exchange.
    FDevice->Limpar();
    GravarLog("TX -> " + ACmd, true);
    int tempo = ATimeOut;
    // Zero asks for the device's own timeout, raised to at least 1500 ms on TCP. With the
    // constructor's 300 ms, a TCP port waits 1500 and the others 300.
    if (tempo == 0) {
        tempo = FDevice->TimeOutMilissegundos();
        if (FDevice->IsTCPPort())
            tempo = std::max(tempo, 1500);
    }
    // Both settings are changed just for this exchange and put back on the normal and the
    // exception path, so printing keeps its own timing.
    const int tempoAnterior = FDevice->TimeOutMilissegundos();
    const int intervaloAnterior = FDevice->SendBytesInterval();
    Bytes resposta;
    try {
        FDevice->SetTimeOutMilissegundos(tempo);
        FDevice->SetSendBytesInterval(0);
        if (!ACmd.empty()) {
            FDevice->EnviaString(ACmd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (WaitForTerminator)
            resposta = FDevice->LeString(tempo, 0, Bytes(1, static_cast<char>(BytesToRead)));
        else
            resposta = FDevice->LeString(tempo, BytesToRead, "");
    } catch (...) {
        FDevice->SetTimeOutMilissegundos(tempoAnterior);
        FDevice->SetSendBytesInterval(intervaloAnterior);
        throw;
    }
    FDevice->SetTimeOutMilissegundos(tempoAnterior);
    FDevice->SetSendBytesInterval(intervaloAnterior);
    GravarLog("RX <- " + resposta, true);
    return resposta;
}

// Covers two cases: a printer never activated, and an active one whose port was closed between
// sends under FControlePorta.
void TZURoPosPrinter::AbrirDispositivoSeFechado()
{
    if (!FAtivo)
        Ativar();
    if (!FDevice->Ativo()) {
        GravarLog("Ativando a porta: " + FDevice->Porta());
        FDevice->Ativar();
    }
}

// Asks the dialect for the status, repeating only while it reports a read error; fewer than one
// attempt counts as one. The printer is left as it was found.
TZURoPosPrinterStatus TZURoPosPrinter::LerStatusImpressora(int Tentativas)
{
    const int tentativas = std::max(Tentativas, 1);
    GravarLog("LerStatusImpressora( " + std::to_string(tentativas) + " )");
    TZURoPosPrinterStatus status;
    if (!PodeLerDaPorta()) {
        status.Incluir(TZURoPosTipoStatus::stApenasEscrita);
    } else {
        const bool estavaAtivo = FAtivo;
        // A printer activated just for this query is deactivated again. One that was active stays
        // so, and its port is closed only under FControlePorta.
        const auto restaurar = [&] {
            if (!estavaAtivo)
                Desativar();
            else if (FControlePorta && FDevice->Ativo())
                FDevice->Desativar();
        };
        try {
            AbrirDispositivoSeFechado();
            for (int i = 0; i < tentativas; ++i) {
                // Starts from an empty set, so flags of a failed attempt do not carry over into
                // the next.
                status = TZURoPosPrinterStatus();
                FPosPrinterClass->LerStatus(status);
                if (!status.Contem(TZURoPosTipoStatus::stErroLeitura))
                    break;
            }
            // Some drawers wire the sensor the other way round, so the open flag is toggled once,
            // after the last attempt.
            if (FConfigGaveta.SinalInvertido) {
                if (status.Contem(TZURoPosTipoStatus::stGavetaAberta))
                    status.Excluir(TZURoPosTipoStatus::stGavetaAberta);
                else
                    status.Incluir(TZURoPosTipoStatus::stGavetaAberta);
            }
        } catch (...) {
            restaurar();
            throw;
        }
        restaurar();
    }
    std::string nomes;
    for (int i = 0; i <= static_cast<int>(TZURoPosTipoStatus::stBOF); ++i)
        if (status.Contem(static_cast<TZURoPosTipoStatus>(i)))
            nomes += NomeTipoStatus(static_cast<TZURoPosTipoStatus>(i)) + ", ";
    GravarLog("   " + nomes);
    return status;
}

// Throws on a write-only port, where LerStatusImpressora returns a flag instead. Activation state
// is restored in the same way on success and on failure.
std::string TZURoPosPrinter::LerInfoImpressora()
{
    GravarLog("LerInfoImpressora");
    if (!PodeLerDaPorta())
        throw EPosPrinterException("Leitura de Informações não disponível na porta: " +
                                   NomeDeviceType(FDevice->DeviceType()));
    const bool estavaAtivo = FAtivo;
    std::string info;
    const auto restaurar = [&] {
        if (!estavaAtivo)
            Desativar();
        else if (FControlePorta && FDevice->Ativo())
            FDevice->Desativar();
    };
    try {
        AbrirDispositivoSeFechado();
        info = FPosPrinterClass->LerInfo();
        if (!info.empty())
            GravarLog("   " + info, true);
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
    return info;
}

// Fills the four capability fields from the information text. If the query throws they stay at -2,
// so the next question tries again.
void TZURoPosPrinter::LerCapacidades()
{
    if (!PodeLerDaPorta()) {
        // -1 means the port cannot answer, and being different from -2 it also prevents further
        // attempts until the next activation or deactivation.
        FTemGuilhotina = FTemCheque = FTemAutenticacao = FTemMICR = -1;
        return;
    }
    // Must come before the assignments below: the query may activate and deactivate the printer,
    // and both set these fields back to -2.
    const std::string info = LerInfoImpressora();
    // Finds the line starting with the name and an equals sign and returns its number. A line
    // "Guilhotina=1" gives 1; a missing line or a value that is not a number gives 0.
    const auto valor = [&](const std::string& nome) {
        std::istringstream in(info);
        std::string linha;
        while (std::getline(in, linha)) {
            if (!linha.empty() && linha.back() == '\r')
                linha.pop_back();
            if (linha.compare(0, nome.size() + 1, nome + "=") == 0) {
                int n = 0;
                return LerInteiro(linha.substr(nome.size() + 1), n) ? n : 0;
            }
        }
        return 0;
    };
    FTemGuilhotina = valor("Guilhotina");
    FTemCheque = valor("Cheque");
    FTemAutenticacao = valor("Autenticacao");
    FTemMICR = valor(" MICR");
}

// Reads the printer on first use and answers from the cache afterwards: -1 for a port that cannot
// be read, 0 for absent, otherwise the value the printer reported. The three methods that follow
// work the same way.
int TZURoPosPrinter::TemGuilhotina()
{
    if (FTemGuilhotina == -2)
        LerCapacidades();
    return FTemGuilhotina;
}

int TZURoPosPrinter::TemCheque()
{
    if (FTemCheque == -2)
        LerCapacidades();
    return FTemCheque;
}

int TZURoPosPrinter::TemAutenticacao()
{
    if (FTemAutenticacao == -2)
        LerCapacidades();
    return FTemAutenticacao;
}

int TZURoPosPrinter::TemMICR()
{
    if (FTemMICR == -2)
        LerCapacidades();
    return FTemMICR;
}

// Offers the line to the OnGravarLog handler first; if that sets tratado, or no log file is
// configured, nothing is written. Traduz is meant for text holding printer commands, whose control
// characters are made readable.
void TZURoPosPrinter::GravarLog(const std::string& AString, bool Traduz, bool AdicionaTempo)
{
    if (!OnGravarLog && FArqLOG.empty())
        return;
    std::string linha = Traduz ? DescribeControlChars(AString) : AString;
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(linha, tratado);
    if (tratado || FArqLOG.empty())
        return;
    // The time prefix is added after the handler has run, so the handler sees the line without it.
    if (AdicionaTempo)
        linha = "-- " + CarimboLog(false) + " - " + linha;
    AppendLogLine(FArqLOG, linha);
}
