/*
 * Holds the NF-e/NFC-e settings on top of the general ones: numbering model, layout version, CSC,
 * flags for generated tags, and the folders where notes, inutilisations and events are stored.
 * TConfiguracoesNFe passes two factories to its base so that the general and file sections are
 * built as the NF-e types. Both types extend the base Assign, GravarIni and LerIni by calling the
 * base first and then handling their own fields in the same ini section. The folder methods
 * combine a configured root with CNPJ, IE and date through the inherited GetPath or MontarPath.
 */
#include "nfeConfiguracoes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "IniFile.h"
#include "ZURoDFe.h"
#include "ZURoFiles.h"
#include "ZURoText.h"

namespace nfe
{

namespace
{

// The range is checked on the integer, before the cast, so a stray number in the ini keeps the
// current value. It expects enumerators that run without gaps from 0 to ultimo; when an enum gains
// a later value, the ultimo passed in LerIni must move with it, or the new value is refused on
// reading.
template <class E>
E LerEnum(const platform::TCustomIniFile& ini, const std::string& secao, const char* chave, E atual, E ultimo)
{
    const int v = ini.ReadInteger(secao, chave, static_cast<int>(atual));
    if (v < 0 || v > static_cast<int>(ultimo))
        return atual;
    return static_cast<E>(v);
}

// Stores the ordinal, not a name, so reordering the enumerators would change the meaning of ini
// files already written.
template <class E>
void GravarEnum(platform::TCustomIniFile& ini, const std::string& secao, const char* chave, E valor)
{
    ini.WriteInteger(secao, chave, static_cast<int>(valor));
}

} // namespace

// --- TGeralConfNFe ---------------------------------------------------------------

TGeralConfNFe::TGeralConfNFe(TConfiguracoes& AOwner) : TGeralConf(AOwner) {}

// Keeps the enum and its numeric code in step, which is why Assign and LerIni go through here
// instead of setting FModeloDF. std::stoi throws if the code text does not start with a number.
void TGeralConfNFe::SetModeloDF(TfisModeloDF valor)
{
    FModeloDF = valor;
    FModeloDFCodigo = std::stoi(TfisModeloDFToCode(valor));
}

void TGeralConfNFe::SetIdCSC(const std::string& valor)
{
    if (valor == FIdCSC)
        return;
    int numero = 0;
    const char* fim = valor.data() + valor.size();
    // The whole text must be a number: "12" becomes "000012", while "12a" or " 12" counts as 0 and
    // becomes "000000".
    const auto r = std::from_chars(valor.data(), fim, numero);
    if (r.ec != std::errc{} || r.ptr != fim)
        numero = 0;
    FIdCSC = ZeroPadNumber(numero, 6).substr(0, 6);
}

void TGeralConfNFe::SetCSC(const std::string& valor)
{
    // Compares the text before trimming, so a value with outer spaces passes on and is stored
    // trimmed.
    if (valor == FCSC)
        return;
    FCSC = TrimText(valor);
}

void TGeralConfNFe::Assign(const TGeralConf& DeGeralConf)
{
    TGeralConf::Assign(DeGeralConf);
    // A source of another type yields null here, and then just the base settings are copied.
    const auto* de = dynamic_cast<const TGeralConfNFe*>(&DeGeralConf);
    if (!de)
        return;
    SetModeloDF(de->FModeloDF);
    SetVersaoDF(de->FVersaoDF);
    SetIdCSC(de->FIdCSC);
    SetCSC(de->FCSC);
    FAtualizarXMLCancelado = de->FAtualizarXMLCancelado;
    FVersaoQRCode = de->FVersaoQRCode;
    FCamposFatObrigatorios = de->FCamposFatObrigatorios;
    FForcar938 = de->FForcar938;
    FForcar906 = de->FForcar906;
}

void TGeralConfNFe::GravarIni(platform::TCustomIniFile& AIni) const
{
    TGeralConf::GravarIni(AIni);
    const std::string& s = FConfiguracoes.SessaoIni();
    AIni.WriteString(s, "IdCSC", FIdCSC);
    AIni.WriteString(s, "CSC", FCSC);
    GravarEnum(AIni, s, "ModeloDF", FModeloDF);
    GravarEnum(AIni, s, "VersaoDF", FVersaoDF);
    AIni.WriteBool(s, "AtualizarXMLCancelado", FAtualizarXMLCancelado);
    GravarEnum(AIni, s, "VersaoQRCode", FVersaoQRCode);
    AIni.WriteBool(s, "CamposFatObrigatorios", FCamposFatObrigatorios);
    GravarEnum(AIni, s, "TagNT2018005", FForcar938);
    GravarEnum(AIni, s, "ForcarGerarTagRejeicao906", FForcar906);
}

// Each read offers the current value as default, so a missing key leaves its setting as it was.
// Key names must match those in GravarIni; some differ from the field, such as TagNT2018005 for
// FForcar938.
void TGeralConfNFe::LerIni(const platform::TCustomIniFile& AIni)
{
    TGeralConf::LerIni(AIni);
    const std::string& s = FConfiguracoes.SessaoIni();
    SetIdCSC(AIni.ReadString(s, "IdCSC", FIdCSC));
    SetCSC(AIni.ReadString(s, "CSC", FCSC));
    SetModeloDF(LerEnum(AIni, s, "ModeloDF", FModeloDF, TfisModeloDF::moNFCe));
    SetVersaoDF(LerEnum(AIni, s, "VersaoDF", FVersaoDF, TfisVersaoDF::ve400));
    FAtualizarXMLCancelado = AIni.ReadBool(s, "AtualizarXMLCancelado", FAtualizarXMLCancelado);
    FVersaoQRCode = LerEnum(AIni, s, "VersaoQRCode", FVersaoQRCode, TfisVersaoQrCode::veqr200);
    FCamposFatObrigatorios = AIni.ReadBool(s, "CamposFatObrigatorios", FCamposFatObrigatorios);
    FForcar938 = LerEnum(AIni, s, "TagNT2018005", FForcar938, TForcarGeracaoTag::fgtSempre);
    FForcar906 = LerEnum(AIni, s, "ForcarGerarTagRejeicao906", FForcar906, TForcarGeracaoTag::fgtSempre);
}

// --- TArquivosConfNFe ------------------------------------------------------------

TArquivosConfNFe::TArquivosConfNFe(TConfiguracoes& AOwner) : TArquivosConf(AOwner) {}

void TArquivosConfNFe::Assign(const TArquivosConf& DeArquivosConf)
{
    TArquivosConf::Assign(DeArquivosConf);
    const auto* de = dynamic_cast<const TArquivosConfNFe*>(&DeArquivosConf);
    if (!de)
        return;
    FSalvarEvento = de->FSalvarEvento;
    FSalvarApenasNFeProcessadas = de->FSalvarApenasNFeProcessadas;
    FEmissaoPathNFe = de->FEmissaoPathNFe;
    FNormatizarMunicipios = de->FNormatizarMunicipios;
    FPathNFe = de->FPathNFe;
    FPathInu = de->FPathInu;
    FPathEvento = de->FPathEvento;
    FPathArquivoMunicipios = de->FPathArquivoMunicipios;
}

void TArquivosConfNFe::GravarIni(platform::TCustomIniFile& AIni) const
{
    TArquivosConf::GravarIni(AIni);
    const std::string& s = FConfiguracoes.SessaoIni();
    AIni.WriteBool(s, "SalvarEvento", FSalvarEvento);
    AIni.WriteBool(s, "SalvarApenasNFeProcessadas", FSalvarApenasNFeProcessadas);
    AIni.WriteBool(s, "EmissaoPathNFe", FEmissaoPathNFe);
    AIni.WriteBool(s, "NormatizarMunicipios", FNormatizarMunicipios);
    AIni.WriteString(s, "PathNFe", FPathNFe);
    AIni.WriteString(s, "PathInu", FPathInu);
    AIni.WriteString(s, "PathEvento", FPathEvento);
    AIni.WriteString(s, "PathArquivoMunicipios", FPathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const platform::TCustomIniFile& AIni)
{
    TArquivosConf::LerIni(AIni);
    const std::string& s = FConfiguracoes.SessaoIni();
    FSalvarEvento = AIni.ReadBool(s, "SalvarEvento", FSalvarEvento);
    FSalvarApenasNFeProcessadas = AIni.ReadBool(s, "SalvarApenasNFeProcessadas", FSalvarApenasNFeProcessadas);
    FEmissaoPathNFe = AIni.ReadBool(s, "EmissaoPathNFe", FEmissaoPathNFe);
    FNormatizarMunicipios = AIni.ReadBool(s, "NormatizarMunicipios", FNormatizarMunicipios);
    FPathNFe = AIni.ReadString(s, "PathNFe", FPathNFe);
    FPathInu = AIni.ReadString(s, "PathInu", FPathInu);
    FPathEvento = AIni.ReadString(s, "PathEvento", FPathEvento);
    FPathArquivoMunicipios = AIni.ReadString(s, "PathArquivoMunicipios", FPathArquivoMunicipios);
}

// Modelo 0 means the caller has no model at hand: the owner component supplies the name, or "NFe"
// is used without an owner. Any model other than 0, 55 and 65 leaves the name empty.
std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, const std::string& CNPJ, const std::string& IE,
                                         int Modelo)
{
    std::string nome;
    if (Modelo == 55)
        nome = "NFe";
    else if (Modelo == 65)
        nome = "NFCe";
    else if (Modelo == 0)
        nome = FConfiguracoes.Owner() ? FConfiguracoes.Owner()->GetNomeModeloDFe() : std::string("NFe");
    return GetPath(FPathNFe, nome, CNPJ, IE, Data, nome);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ, const std::string& IE)
{
    return GetPath(FPathInu, "Inu", CNPJ, IE, 0, {});
}

// Lists the distinct folders from today back to the day of desde, newest first. With today at
// 45000 and desde at 44998.7, it visits days 45000, 44999 and 44998; if all fall in one monthly
// folder, the list has one entry. The cost grows with the number of days, not of folders.
std::vector<std::string> TArquivosConfNFe::PastasInu(TDateTime desde, const std::string& CNPJ,
                                                     const std::string& IE)
{
    std::vector<std::string> pastas;
    const double hoje = std::floor(Now());
    // Day by day: a folder a day, a month or a year, or one for all, as configured.
    for (double dia = hoje; pastas.empty() || dia >= std::floor(desde); dia -= 1) {
        std::string pasta = MontarPath(FPathInu, "Inu", CNPJ, IE, dia + 0.5, {});
        if (std::find(pastas.begin(), pastas.end(), pasta) == pastas.end())
            pastas.push_back(std::move(pasta));
    }
    return pastas;
}

std::string TArquivosConfNFe::GetPathEvento(TfisTpEvento tipoEvento, const std::string& CNPJ,
                                            const std::string& IE, TDateTime Data)
{
    std::string dir = GetPath(FPathEvento, "Evento", CNPJ, IE, Data, {});
    // The event type's subfolder is added after GetPath has returned, so it has to be created
    // here. The error_code overload reports failure without throwing, and the path is returned
    // either way.
    if (AdicionarLiteral()) {
        dir = WithTrailingBackslash(dir) + TfisTpEventoToName(tipoEvento);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    return dir;
}

// --- TConfiguracoesNFe -----------------------------------------------------------

namespace
{

// Factories are passed in as data because a virtual call made during the base constructor would
// not reach an override in TConfiguracoesNFe.
TConfiguracoes::TFabricas FabricasNFe()
{
    TConfiguracoes::TFabricas f;
    f.CreateGeral = [](TConfiguracoes& c) { return std::make_unique<TGeralConfNFe>(c); };
    f.CreateArquivos = [](TConfiguracoes& c) { return std::make_unique<TArquivosConfNFe>(c); };
    return f;
}

} // namespace

TConfiguracoesNFe::TConfiguracoesNFe(TZURoComponent* AOwner) : TConfiguracoes(AOwner, FabricasNFe())
{
    // Names the ini section that GravarIni and LerIni of both types use; changing it would leave
    // settings saved under "NFe" unread.
    SetSessaoIni("NFe");
    WebServices().SetResourceName("ZURoNFeServicos");
}

} // namespace nfe
