/*
 * Holds the settings tree: five parts under TConfiguracoes, each able to copy itself and to save
 * to and load from an INI. Setters store the value and, for settings the security facade shares,
 * pass it on through TConfiguracoes::SSL, which is null for a tree without an owner. Common
 * settings go into fixed sections; the rest go into the section named by SessaoIni and are skipped
 * while that name is empty. SessaoIni and ChaveCryptINI therefore have to be set before loading.
 * TArquivosConf also works out and creates the folders in which documents are saved.
 */
#include "ZURoDFeConfiguracoes.h"

#include <array>
#include <filesystem>

#include "Base64.h"
#include "IniFile.h"
#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "fisUF.h"

namespace fs = std::filesystem;

namespace
{

// An enumeration read by its ordinal; an ordinal outside the enumeration keeps
// the current value.
template <class E>
E ReadEnum(const platform::TCustomIniFile& ini, const char* section, const char* key, E current, E last)
{
    // The current value serves as the default, so a missing key changes nothing either.
    const int v = ini.ReadInteger(section, key, static_cast<int>(current));
    // The range test relies on the ordinals running from 0 to last without gaps; callers must pass
    // the new last member when an enumeration grows.
    if (v < 0 || v > static_cast<int>(last))
        return current;
    return static_cast<E>(v);
}

// The ordinal is what gets stored, so inserting or reordering members changes the meaning of INI
// files already written.
template <class E>
void WriteEnum(platform::TCustomIniFile& ini, const std::string& section, const char* key, E value)
{
    ini.WriteInteger(section, key, static_cast<int>(value));
}

// One named choice and the three back ends it stands for. The table is read both ways: SetSSLLib
// goes from name to back ends, RecalcularSSLLib from back ends to name.
struct TLinhaSSLLib {
    TSSLLib lib;
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xmlSign;
};

// In the order the three back ends are recognised.
constexpr std::array<TLinhaSSLLib, 5> kTabelaSSLLib{{
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomPlatformSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
     TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
}};

// These two sections are written and read even when SessaoIni is empty.
const char* const kSecaoDFe = "DFe";
const char* const kSecaoProxy = "Proxy";

} // namespace

// --- TGeralConf -----------------------------------------------------------------

TGeralConf::TGeralConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

// Sets all three back ends from one choice. A value with no row in the table, such as libCustom,
// leaves the back ends as they are and is just stored.
void TGeralConf::SetSSLLib(TSSLLib valor)
{
    // Keeps the three setters from working out FSSLLib halfway: going from libOpenSSL to
    // libWinCrypt, the new crypt back end beside the old HTTP one matches no row and would give
    // libCustom.
    FRecalcular = false;
    try {
        for (const auto& linha : kTabelaSSLLib) {
            if (linha.lib != valor)
                continue;
            SetSSLCryptLib(linha.crypt);
            SetSSLHttpLib(linha.http);
            SetSSLXmlSignLib(linha.xmlSign);
        }
    } catch (...) {
        // Must be switched on again on failure too, or later single changes would no longer update
        // FSSLLib. The exception goes on to the caller and FSSLLib keeps its former value.
        FRecalcular = true;
        throw;
    }
    FRecalcular = true;
    FSSLLib = valor;
}

// The facade is told first, so if it throws, the stored value stays as it was. A change made on
// its own then updates FSSLLib to match; the HTTP and signing setters below follow the same
// pattern.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor)
{
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetSSLCryptLib(valor);
    FSSLCryptLib = valor;
    if (FRecalcular)
        RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor)
{
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetSSLHttpLib(valor);
    FSSLHttpLib = valor;
    if (FRecalcular)
        RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetSSLXmlSignLib(valor);
    FSSLXmlSignLib = valor;
    if (FRecalcular)
        RecalcularSSLLib();
}

// The combination cryWinCrypt, httpWinHttp and xsLibXml2 gives libWinCrypt; swap the HTTP back end
// for httpIndy and no row matches, so it becomes libCustom.
void TGeralConf::RecalcularSSLLib()
{
    for (const auto& linha : kTabelaSSLLib) {
        if (linha.crypt == FSSLCryptLib && linha.http == FSSLHttpLib && linha.xmlSign == FSSLXmlSignLib) {
            FSSLLib = linha.lib;
            return;
        }
    }
    FSSLLib = TSSLLib::libCustom;
}

int TGeralConf::FormaEmissaoCodigo() const
{
    // The code comes as text and is converted; std::stoi throws if that text does not start with a
    // number.
    return std::stoi(TfisTipoEmissaoToCode(FFormaEmissao));
}

// A custom format counts when it holds at least one of the markers: "Erro: %MSG%" is returned as
// it is, while "Erro" alone gives way to the default, since it would show nothing of the alert.
std::string TGeralConf::FormatoAlerta() const
{
    if (!FFormatoAlerta.empty()) {
        for (const char* marca : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
            if (FFormatoAlerta.find(marca) != std::string::npos)
                return FFormatoAlerta;
    }
    return kFormatoAlertaPadrao;
}

void TGeralConf::Assign(const TGeralConf& De)
{
    // The choice alone cannot reproduce a libCustom source, so the three back ends follow one by
    // one; each recalculates FSSLLib, which ends up matching the copied set.
    SetSSLLib(De.SSLLib());
    SetSSLCryptLib(De.SSLCryptLib());
    SetSSLHttpLib(De.SSLHttpLib());
    SetSSLXmlSignLib(De.SSLXmlSignLib());
    SetFormaEmissao(De.FormaEmissao());
    SetSalvar(De.Salvar());
    SetExibirErroSchema(De.ExibirErroSchema());
    SetFormatoAlerta(De.FormatoAlerta());
    SetRetirarAcentos(De.RetirarAcentos());
    SetRetirarEspacos(De.RetirarEspacos());
    SetIdentarXML(De.IdentarXML());
    SetValidarDigest(De.ValidarDigest());
}

// FSSLLib itself is not saved, as it can be worked out from the three back ends.
void TGeralConf::GravarIni(platform::TCustomIniFile& AIni) const
{
    WriteEnum(AIni, kSecaoDFe, "SSLCryptLib", FSSLCryptLib);
    WriteEnum(AIni, kSecaoDFe, "SSLHttpLib", FSSLHttpLib);
    WriteEnum(AIni, kSecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib);
    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    WriteEnum(AIni, s, "FormaEmissao", FFormaEmissao);
    AIni.WriteBool(s, "SalvarGer", FSalvar);
    AIni.WriteBool(s, "ExibirErroSchema", FExibirErroSchema);
    // Writes the format in effect, so the default text lands in the INI when no usable format was
    // set.
    AIni.WriteString(s, "FormatoAlerta", FormatoAlerta());
    AIni.WriteBool(s, "RetirarAcentos", FRetirarAcentos);
    AIni.WriteBool(s, "RetirarEspacos", FRetirarEspacos);
    AIni.WriteBool(s, "IdentarXML", FIdentarXML);
    AIni.WriteBool(s, "ValidarDigest", FValidarDigest);
}

// Each read passes the present value as default, so keys absent from the INI leave their settings
// unchanged. The setters are used so that the facade and FSSLLib follow what was loaded.
void TGeralConf::LerIni(const platform::TCustomIniFile& AIni)
{
    SetSSLCryptLib(ReadEnum(AIni, kSecaoDFe, "SSLCryptLib", FSSLCryptLib, TSSLCryptLib::cryWinCrypt));
    SetSSLHttpLib(ReadEnum(AIni, kSecaoDFe, "SSLHttpLib", FSSLHttpLib, TSSLHttpLib::httpIndy));
    SetSSLXmlSignLib(ReadEnum(AIni, kSecaoDFe, "SSLXmlSignLib", FSSLXmlSignLib, TSSLXmlSignLib::xsLibXml2));
    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    SetFormaEmissao(ReadEnum(AIni, s.c_str(), "FormaEmissao", FFormaEmissao, TfisTipoEmissao::teOffLine));
    SetSalvar(AIni.ReadBool(s, "SalvarGer", FSalvar));
    SetExibirErroSchema(AIni.ReadBool(s, "ExibirErroSchema", FExibirErroSchema));
    SetFormatoAlerta(AIni.ReadString(s, "FormatoAlerta", FormatoAlerta()));
    SetRetirarAcentos(AIni.ReadBool(s, "RetirarAcentos", FRetirarAcentos));
    SetRetirarEspacos(AIni.ReadBool(s, "RetirarEspacos", FRetirarEspacos));
    SetIdentarXML(AIni.ReadBool(s, "IdentarXML", FIdentarXML));
    SetValidarDigest(AIni.ReadBool(s, "ValidarDigest", FValidarDigest));
}

// --- TWebServicesConf -------------------------------------------------------------

TWebServicesConf::TWebServicesConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

// Accepts the abbreviation in any letter case and with blanks around it: " sp " is stored as "SP".
// FUF and FUFCodigo change together or not at all, so they keep naming the same state.
void TWebServicesConf::SetUF(const std::string& valor)
{
    const std::string uf = UpperAscii(TrimText(valor));
    const int codigo = LookupUFCode(uf);
    if (codigo > 0) {
        FUF = uf;
        FUFCodigo = codigo;
        return;
    }
    // An unknown state is ignored; it is logged so that documents silently
    // going to another state's services can be traced back.
    if (TZURoDFe* dono = FConfiguracoes.Owner()) {
        // Required by FazerLog but not looked at afterwards: this message is a warning and raises
        // nothing, whatever the handler answers.
        bool tratado = false;
        dono->FazerLog("UF inválida ignorada: \"" + valor + "\"; mantida " + FUF, tratado);
    }
}

int TWebServicesConf::AmbienteCodigo() const
{
    return std::stoi(TfisTipoAmbienteToCode(FAmbiente));
}

// Stores first and then forwards, the pattern of the proxy, time-out and SSL type setters. With no
// facade, as in a standalone tree, the value is just kept.
void TWebServicesConf::SetProxyHost(const std::string& valor)
{
    FProxyHost = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetProxyHost(valor);
}

void TWebServicesConf::SetProxyPort(const std::string& valor)
{
    FProxyPort = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetProxyPort(valor);
}

void TWebServicesConf::SetProxyUser(const std::string& valor)
{
    FProxyUser = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetProxyUser(valor);
}

void TWebServicesConf::SetProxyPass(const std::string& valor)
{
    FProxyPass = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetProxyPass(valor);
}

void TWebServicesConf::SetTimeOut(int valor)
{
    FTimeOut = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetTimeOut(valor);
}

void TWebServicesConf::SetTimeOutPorThread(bool valor)
{
    FTimeOutPorThread = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetTimeOutPorThread(valor);
}

void TWebServicesConf::SetSSLType(TSSLType valor)
{
    FSSLType = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetSSLType(valor);
}

void TWebServicesConf::Assign(const TWebServicesConf& De)
{
    SetVisualizar(De.Visualizar());
    SetUF(De.UF());
    SetAmbiente(De.Ambiente());
    SetProxyHost(De.ProxyHost());
    SetProxyPort(De.ProxyPort());
    SetProxyUser(De.ProxyUser());
    SetProxyPass(De.ProxyPass());
    SetAguardarConsultaRet(De.AguardarConsultaRet());
    SetTentativas(De.Tentativas());
    SetIntervaloTentativas(De.IntervaloTentativas());
    SetAjustaAguardaConsultaRet(De.AjustaAguardaConsultaRet());
    SetSalvar(De.Salvar());
    // Replaces the whole list; entries of the target are not merged with those of the source.
    FParams = De.Params();
    SetTimeOut(De.TimeOut());
    SetTimeOutPorThread(De.TimeOutPorThread());
    SetQuebradeLinha(De.QuebradeLinha());
    FTimeZoneConf.Assign(De.TimeZoneConf());
    SetSSLType(De.SSLType());
    SetResourceName(De.ResourceName());
}

namespace
{
// The key that scrambles the proxy password in the INI: ChaveCryptINI, or the
// proxy host when that key is blank.
Bytes ChaveProxy(const TConfiguracoes& conf, const std::string& host)
{
    // Blanks are trimmed for the test alone; a key that is not blank is used exactly as given.
    // Saving and loading must arrive at the same key, so a password saved under one host name
    // cannot be read back under another when the host serves as key.
    return TrimText(conf.ChaveCryptINI()).empty() ? Bytes(host) : conf.ChaveCryptINI();
}
} // namespace

// The state, time zone and proxy are saved for every session alike; what follows the test of the
// session name belongs to that session.
void TWebServicesConf::GravarIni(platform::TCustomIniFile& AIni) const
{
    AIni.WriteString(kSecaoDFe, "UF", FUF);
    WriteEnum(AIni, kSecaoDFe, "TimeZone.Modo", FTimeZoneConf.ModoDeteccao());
    AIni.WriteString(kSecaoDFe, "TimeZone.Str", FTimeZoneConf.TimeZoneStr());

    AIni.WriteString(kSecaoProxy, "Servidor", FProxyHost);
    AIni.WriteString(kSecaoProxy, "Porta", FProxyPort);
    AIni.WriteString(kSecaoProxy, "Usuario", FProxyUser);
    // Scrambled bytes may not be printable, so they are Base64 encoded to fit on one INI line.
    AIni.WriteString(kSecaoProxy, "Senha",
                     EncodeBase64Bytes(XorScramble(FProxyPass, ChaveProxy(FConfiguracoes, FProxyHost))));

    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    WriteEnum(AIni, s, "Ambiente", FAmbiente);
    AIni.WriteBool(s, "SalvarWS", FSalvar);
    AIni.WriteInteger(s, "Timeout", FTimeOut);
    AIni.WriteBool(s, "TimeoutPorThread", FTimeOutPorThread);
    AIni.WriteBool(s, "Visualizar", FVisualizar);
    AIni.WriteBool(s, "AjustaAguardaConsultaRet", FAjustaAguardaConsultaRet);
    AIni.WriteInteger(s, "AguardarConsultaRet", static_cast<int>(FAguardarConsultaRet));
    AIni.WriteInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas));
    AIni.WriteInteger(s, "Tentativas", FTentativas);
    WriteEnum(AIni, s, "SSLType", FSSLType);
    AIni.WriteString(s, "QuebradeLinha", FQuebradeLinha);
}

void TWebServicesConf::LerIni(const platform::TCustomIniFile& AIni)
{
    SetUF(AIni.ReadString(kSecaoDFe, "UF", FUF));
    // The mode first: the text is only kept in manual mode.
    FTimeZoneConf.SetModoDeteccao(ReadEnum(AIni, kSecaoDFe, "TimeZone.Modo", FTimeZoneConf.ModoDeteccao(),
                                           TTimeZoneModoDeteccao::tzManual));
    FTimeZoneConf.SetTimeZoneStr(AIni.ReadString(kSecaoDFe, "TimeZone.Str", FTimeZoneConf.TimeZoneStr()));

    // The host has to be loaded before the password, because it may be the key the password was
    // scrambled with.
    SetProxyHost(AIni.ReadString(kSecaoProxy, "Servidor", FProxyHost));
    SetProxyPort(AIni.ReadString(kSecaoProxy, "Porta", FProxyPort));
    SetProxyUser(AIni.ReadString(kSecaoProxy, "Usuario", FProxyUser));
    const Bytes chave = ChaveProxy(FConfiguracoes, FProxyHost);
    // The default is the current password scrambled with the same key, so a missing entry passes
    // through the decoding below and comes out unchanged.
    const std::string senha =
        AIni.ReadString(kSecaoProxy, "Senha", EncodeBase64Bytes(XorScramble(FProxyPass, chave)));
    // Scrambling a second time with the same key restores the text, so one function serves both
    // saving and loading.
    SetProxyPass(XorScramble(DecodeBase64Bytes(senha), chave));

    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    SetAmbiente(ReadEnum(AIni, s.c_str(), "Ambiente", FAmbiente, TfisTipoAmbiente::taHomologacao));
    SetSalvar(AIni.ReadBool(s, "SalvarWS", FSalvar));
    SetTimeOut(AIni.ReadInteger(s, "Timeout", FTimeOut));
    SetTimeOutPorThread(AIni.ReadBool(s, "TimeoutPorThread", FTimeOutPorThread));
    SetVisualizar(AIni.ReadBool(s, "Visualizar", FVisualizar));
    SetAjustaAguardaConsultaRet(AIni.ReadBool(s, "AjustaAguardaConsultaRet", FAjustaAguardaConsultaRet));
    // The INI holds signed integers, so a large unsigned value passes through a negative one:
    // 4294967295 is written as -1 and the cast turns -1 back into 4294967295.
    SetAguardarConsultaRet(static_cast<std::uint32_t>(
        AIni.ReadInteger(s, "AguardarConsultaRet", static_cast<int>(FAguardarConsultaRet))));
    SetIntervaloTentativas(static_cast<std::uint32_t>(
        AIni.ReadInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas))));
    SetTentativas(AIni.ReadInteger(s, "Tentativas", FTentativas));
    SetSSLType(ReadEnum(AIni, s.c_str(), "SSLType", FSSLType, TSSLType::LT_SSHv2));
    SetQuebradeLinha(AIni.ReadString(s, "QuebradeLinha", FQuebradeLinha));
}

// --- TCertificadosConf ------------------------------------------------------------

TCertificadosConf::TCertificadosConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

// An unchanged value ends here and is not forwarded to the facade again; the setters of the file,
// the data and the serial number do the same.
void TCertificadosConf::SetURLPFX(const std::string& valor)
{
    if (valor == FURLPFX)
        return;
    FURLPFX = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetURLPFX(valor);
}

void TCertificadosConf::SetArquivoPFX(const std::string& valor)
{
    if (valor == FArquivoPFX)
        return;
    FArquivoPFX = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetArquivoPFX(valor);
}

void TCertificadosConf::SetDadosPFX(const Bytes& valor)
{
    if (valor == FDadosPFX)
        return;
    FDadosPFX = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetDadosPFX(valor);
}

// Brings the number into the form used for comparing, so "1b 0a" becomes "1B0A". The test for a
// change uses the cleaned text, so retyping the same number with other spacing does nothing.
void TCertificadosConf::SetNumeroSerie(const std::string& valor)
{
    std::string limpo;
    for (char c : valor)
        if (c != ' ')
            limpo += c;
    limpo = UpperAscii(TrimText(limpo));
    if (limpo == FNumeroSerie)
        return;
    FNumeroSerie = limpo;
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetNumeroSerie(limpo);
}

// The password is kept scrambled under FChaveSenha and restored on each call, so the caller
// receives a plain copy.
Bytes TCertificadosConf::Senha() const
{
    return XorScramble(FSenhaCifrada, FChaveSenha);
}

// Every real change draws a new key, and key and scrambled text are replaced together because
// Senha needs the matching pair.
void TCertificadosConf::SetSenha(const Bytes& valor)
{
    // Recognises an unchanged password by scrambling the new one with the present key and
    // comparing. An empty key means none was set so far, so the first call goes on even with an
    // empty password.
    if (!FChaveSenha.empty() && XorScramble(valor, FChaveSenha) == FSenhaCifrada)
        return;
    FChaveSenha = NovaChaveSenha();
    FSenhaCifrada = XorScramble(valor, FChaveSenha);
    // The facade receives the password as given, not the scrambled form.
    if (TDFeSSL* ssl = FConfiguracoes.SSL())
        ssl->SetSenha(valor);
}

void TCertificadosConf::Assign(const TCertificadosConf& De)
{
    SetURLPFX(De.URLPFX());
    SetArquivoPFX(De.ArquivoPFX());
    SetDadosPFX(De.DadosPFX());
    SetNumeroSerie(De.NumeroSerie());
    // Senha restores the source's text and SetSenha scrambles it again under a key of this object,
    // so the two objects do not share a key.
    SetSenha(De.Senha());
    SetVerificarValidade(De.VerificarValidade());
}

// Needs no session: the certificate settings lie in the common section and are shared by all
// sessions of the INI.
void TCertificadosConf::GravarIni(platform::TCustomIniFile& AIni) const
{
    AIni.WriteString(kSecaoDFe, "URLPFX", FURLPFX);
    AIni.WriteString(kSecaoDFe, "ArquivoPFX", FArquivoPFX);
    AIni.WriteString(kSecaoDFe, "NumeroSerie", FNumeroSerie);
    AIni.WriteBool(kSecaoDFe, "VerificarValidade", FVerificarValidade);
    AIni.WriteString(kSecaoDFe, "DadosPFX", EncodeBase64Bytes(FDadosPFX));
    // XorScramble with an empty key leaves the bytes as they are.
    AIni.WriteString(kSecaoDFe, "Senha",
                     EncodeBase64Bytes(XorScramble(Senha(), FConfiguracoes.ChaveCryptINI())));
}

// ChaveCryptINI must already hold the key used when saving, as it is not read here; with another
// key the password decodes to different bytes.
void TCertificadosConf::LerIni(const platform::TCustomIniFile& AIni)
{
    SetURLPFX(AIni.ReadString(kSecaoDFe, "URLPFX", FURLPFX));
    SetArquivoPFX(AIni.ReadString(kSecaoDFe, "ArquivoPFX", FArquivoPFX));
    SetNumeroSerie(AIni.ReadString(kSecaoDFe, "NumeroSerie", FNumeroSerie));
    SetVerificarValidade(AIni.ReadBool(kSecaoDFe, "VerificarValidade", FVerificarValidade));
    // The bytes travel as Base64, and so does the default, which lets a missing entry decode back
    // to the data already held.
    SetDadosPFX(DecodeBase64Bytes(AIni.ReadString(kSecaoDFe, "DadosPFX", EncodeBase64Bytes(FDadosPFX))));
    const Bytes& chave = FConfiguracoes.ChaveCryptINI();
    // The default is built the way GravarIni writes the entry, so that a missing one gives back
    // the present password.
    const std::string senha =
        AIni.ReadString(kSecaoDFe, "Senha", EncodeBase64Bytes(XorScramble(Senha(), chave)));
    SetSenha(XorScramble(DecodeBase64Bytes(senha), chave));
}

// --- TArquivosConf ----------------------------------------------------------------

std::string TTagOrdenacaoPathToName(TTagOrdenacaoPath valor)
{
    // There is no default branch, so the compiler can warn when a new member lacks a name.
    switch (valor) {
    case TTagOrdenacaoPath::opNenhum:
        return "(nenhum)";
    case TTagOrdenacaoPath::opCNPJ:
        return "CNPJ";
    case TTagOrdenacaoPath::opModelo:
        return "Modelo";
    case TTagOrdenacaoPath::opData:
        return "Data";
    case TTagOrdenacaoPath::opLiteral:
        return "Literal";
    case TTagOrdenacaoPath::opIE:
        return "IE";
    }
    // Reached just for a number cast to the type that matches no member.
    return {};
}

TArquivosConf::TArquivosConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

// Not const because the first call on an empty setting stores the default folder "Docs" beside the
// application. The separator is added to the returned text and not to the field, so callers can
// append a file name directly.
std::string TArquivosConf::PathSalvar()
{
    if (FPathSalvar.empty())
        FPathSalvar = ApplicationFolder() + "Docs";
    return WithTrailingBackslash(FPathSalvar);
}

// Works like PathSalvar, with "Schemas" as the default. TZURoDFe::FindSchemaFile appends its mask
// and file names without a separator and depends on the one added here.
std::string TArquivosConf::PathSchemas()
{
    if (FPathSchemas.empty())
        FPathSchemas = ApplicationFolder() + "Schemas";
    return WithTrailingBackslash(FPathSchemas);
}

// Returns a full file name, not a folder. ResourceName is consulted while the field is empty; once
// stored, as the TZURoDFe constructor brings about, a later change of ResourceName does not alter
// it.
std::string TArquivosConf::IniServicos()
{
    if (FIniServicos.empty())
        FIniServicos = ApplicationFolder() + FConfiguracoes.WebServices().ResourceName() + ".ini";
    return FIniServicos;
}

// Separation by day needs separation by month, because MontarPath puts the day folder inside the
// month folder. Switching the month off therefore switches the day off as well.
void TArquivosConf::SetSepararPorMes(bool valor)
{
    FSepararPorMes = valor;
    if (!valor)
        FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool valor)
{
    FSepararPorDia = valor;
    // The other half of the same rule: switching the day on brings the month with it.
    if (valor)
        FSepararPorMes = true;
}

void TArquivosConf::Assign(const TArquivosConf& De)
{
    // As a side effect, a source with empty paths has its defaults stored, and the target receives
    // them as explicit paths.
    auto& de = const_cast<TArquivosConf&>(De); // the path getters resolve defaults
    SetPathSalvar(de.PathSalvar());
    SetPathSchemas(de.PathSchemas());
    SetIniServicos(de.IniServicos());
    SetSalvar(De.Salvar());
    SetAdicionarLiteral(De.AdicionarLiteral());
    SetSepararPorCNPJ(De.SepararPorCNPJ());
    SetSepararPorIE(De.SepararPorIE());
    SetSepararPorModelo(De.SepararPorModelo());
    SetSepararPorAno(De.SepararPorAno());
    SetSepararPorMes(De.SepararPorMes());
    SetSepararPorDia(De.SepararPorDia());
    FDownloadDFe = De.DownloadDFe();
    // Copies the folder rules too, including those MontarPath already derived from the flags, so
    // the target then keeps the source's folder order.
    FOrdenacaoPath = De.OrdenacaoPath();
}

void TArquivosConf::GravarIni(platform::TCustomIniFile& AIni) const
{
    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    // Saving resolves empty paths and stores them in this object, so the INI holds full paths
    // instead of blanks.
    auto& eu = const_cast<TArquivosConf&>(*this); // the path getters resolve defaults
    AIni.WriteString(s, "PathSalvar", eu.PathSalvar());
    AIni.WriteString(s, "PathSchemas", eu.PathSchemas());
    AIni.WriteString(s, "IniServicos", eu.IniServicos());
    AIni.WriteBool(s, "SalvarArq", FSalvar);
    AIni.WriteBool(s, "AdicionarLiteral", FAdicionarLiteral);
    AIni.WriteBool(s, "SepararPorCNPJ", FSepararPorCNPJ);
    AIni.WriteBool(s, "SepararPorIE", FSepararPorIE);
    AIni.WriteBool(s, "SepararPorModelo", FSepararPorModelo);
    AIni.WriteBool(s, "SepararPorAno", FSepararPorAno);
    AIni.WriteBool(s, "SepararPorMes", FSepararPorMes);
    AIni.WriteBool(s, "SepararPorDia", FSepararPorDia);
    AIni.WriteString(s, "Download.PathDownload", FDownloadDFe.PathDownload);
    AIni.WriteBool(s, "Download.SepararPorNome", FDownloadDFe.SepararPorNome);
}

// Uses the plain fields as defaults, not the getters, so a path that is neither set nor in the INI
// stays empty and is resolved when first asked for.
void TArquivosConf::LerIni(const platform::TCustomIniFile& AIni)
{
    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    SetPathSalvar(AIni.ReadString(s, "PathSalvar", FPathSalvar));
    SetPathSchemas(AIni.ReadString(s, "PathSchemas", FPathSchemas));
    SetIniServicos(AIni.ReadString(s, "IniServicos", FIniServicos));
    SetSalvar(AIni.ReadBool(s, "SalvarArq", FSalvar));
    SetAdicionarLiteral(AIni.ReadBool(s, "AdicionarLiteral", FAdicionarLiteral));
    SetSepararPorCNPJ(AIni.ReadBool(s, "SepararPorCNPJ", FSepararPorCNPJ));
    SetSepararPorIE(AIni.ReadBool(s, "SepararPorIE", FSepararPorIE));
    SetSepararPorModelo(AIni.ReadBool(s, "SepararPorModelo", FSepararPorModelo));
    SetSepararPorAno(AIni.ReadBool(s, "SepararPorAno", FSepararPorAno));
    // The month comes before the day, so a contradictory INI with month off and day on ends with
    // both on: SetSepararPorDia has the last word.
    SetSepararPorMes(AIni.ReadBool(s, "SepararPorMes", FSepararPorMes));
    SetSepararPorDia(AIni.ReadBool(s, "SepararPorDia", FSepararPorDia));
    FDownloadDFe.PathDownload = AIni.ReadString(s, "Download.PathDownload", FDownloadDFe.PathDownload);
    FDownloadDFe.SepararPorNome = AIni.ReadBool(s, "Download.SepararPorNome", FDownloadDFe.SepararPorNome);
}

// Builds the path with MontarPath and makes sure the folder exists, including its parents.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral,
                                   const std::string& CNPJ, const std::string& IE, TDateTime Data,
                                   const std::string& ModeloDescr)
{
    const std::string Dir = MontarPath(APath, ALiteral, CNPJ, IE, Data, ModeloDescr);
    std::error_code ec;
    if (!fs::is_directory(Dir, ec))
        fs::create_directories(Dir, ec);
    return Dir;
}

// Appends one folder per rule to the base path. With CNPJ, year, month and literal switched on,
// "12.345.678/0001-95", 5 March 2024 and "NFe" add the folders 12345678000195, 2024, 03 and NFe in
// that order. It creates nothing on disk, but can store the default PathSalvar and the rule list.
std::string TArquivosConf::MontarPath(const std::string& APath, const std::string& ALiteral,
                                      const std::string& CNPJ, const std::string& IE, TDateTime Data,
                                      const std::string& ModeloDescr)
{
    std::string Dir = APath.empty() ? PathSalvar() : APath;

    // Filled once: later changes of the five flags no longer change the rules.
    if (FOrdenacaoPath.Count() == 0) {
        // The order in which the rules are added here is the order of the folders in the path. A
        // list the application filled itself is not touched.
        if (FSepararPorCNPJ)
            FOrdenacaoPath.New().Item = TTagOrdenacaoPath::opCNPJ;
        if (FSepararPorIE)
            FOrdenacaoPath.New().Item = TTagOrdenacaoPath::opIE;
        if (FSepararPorModelo)
            FOrdenacaoPath.New().Item = TTagOrdenacaoPath::opModelo;
        // Three flags share one date rule; which of the year, month and day folders appear is
        // decided when the rule is applied.
        if (FSepararPorAno || FSepararPorMes || FSepararPorDia)
            FOrdenacaoPath.New().Item = TTagOrdenacaoPath::opData;
        if (FAdicionarLiteral)
            FOrdenacaoPath.New().Item = TTagOrdenacaoPath::opLiteral;
    }

    // Adds the separator before each folder, so the finished path normally ends without one.
    auto acrescentar = [&Dir](const std::string& pasta) { Dir = WithTrailingBackslash(Dir) + pasta; };
    auto doisDigitos = [](int v) { return ZeroPadNumber(v, 2); };

    for (const TOrdenacaoPathItem& item : FOrdenacaoPath.Itens()) {
        switch (item.Item) {
        case TTagOrdenacaoPath::opCNPJ: {
            std::string digitos = KeepDigits(CNPJ);
            // Falls back to the CNPJ of the certificate. If that has no digits either, the folder
            // is left out instead of leaving an empty name in the path.
            if (digitos.empty())
                if (TDFeSSL* ssl = FConfiguracoes.SSL())
                    digitos = KeepDigits(ssl->CertCNPJ());
            if (!digitos.empty())
                acrescentar(digitos);
            break;
        }
        case TTagOrdenacaoPath::opIE: {
            const std::string digitos = KeepDigits(IE);
            if (!digitos.empty())
                acrescentar(digitos);
            break;
        }
        case TTagOrdenacaoPath::opModelo: {
            std::string modelo = ModeloDescr;
            // The owner's model name stands in for a missing description; a tree without an owner
            // has none to offer.
            if (modelo.empty())
                if (TZURoDFe* dono = FConfiguracoes.Owner())
                    modelo = dono->GetNomeModeloDFe();
            acrescentar(modelo);
            break;
        }
        case TTagOrdenacaoPath::opData: {
            // A date of 0 means that none was given, so the current date is used.
            const TDateTimeParts d = DecodeDateTime(Data == 0 ? Now() : Data);
            if (FSepararPorAno)
                acrescentar(ZeroPadNumber(d.year, 4));
            // 5 March 2024 gives 2024, 03 and 05 as nested folders with all three flags on.
            // Without the year flag the month folder carries the year itself, 202403, so that the
            // same month of two years stays apart.
            if (FSepararPorMes) {
                if (FSepararPorAno)
                    acrescentar(doisDigitos(d.month));
                else
                    acrescentar(ZeroPadNumber(d.year, 4) + doisDigitos(d.month));
                if (FSepararPorDia)
                    acrescentar(doisDigitos(d.day));
            }
            break;
        }
        case TTagOrdenacaoPath::opLiteral:
            // Skips an empty literal and one the path already ends with: a base ending in "Down"
            // does not get a second "Down" below it. The comparison is on the end of the text.
            if (!ALiteral.empty() &&
                !(Dir.size() >= ALiteral.size() &&
                  Dir.compare(Dir.size() - ALiteral.size(), ALiteral.size(), ALiteral) == 0))
                acrescentar(ALiteral);
            break;
        case TTagOrdenacaoPath::opNenhum:
            break;
        }
    }
    return Dir;
}

std::string TArquivosConf::BaseDownload(const std::string& xNome)
{
    // The default is stored on first use, so a later change of PathSalvar does not move the
    // download folder.
    if (FDownloadDFe.PathDownload.empty())
        FDownloadDFe.PathDownload = PathSalvar();
    // The name is reduced to letters and digits to be usable as a folder: "Loja 12 - Sul" becomes
    // "Loja12Sul". An empty name gets no folder of its own.
    if (FDownloadDFe.SepararPorNome && !xNome.empty())
        return WithTrailingBackslash(FDownloadDFe.PathDownload) + KeepLettersAndDigits(xNome);
    return FDownloadDFe.PathDownload;
}

std::string TArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ,
                                           const std::string& IE, TDateTime Data)
{
    // "Down" becomes a folder just when the rule list holds the literal rule; the CNPJ, IE and
    // date folders follow the same rules as for saved documents.
    return GetPath(BaseDownload(xNome), "Down", CNPJ, IE, Data);
}

// Downloaded events go below the literal "Evento", with one more folder per event type when
// literals are switched on.
std::string TArquivosConf::GetPathDownloadEvento(TfisTpEvento tipoEvento, const std::string& xNome,
                                                 const std::string& CNPJ, const std::string& IE,
                                                 TDateTime Data)
{
    std::string Dir = GetPath(BaseDownload(xNome), "Evento", CNPJ, IE, Data);
    if (FAdicionarLiteral)
        Dir = WithTrailingBackslash(Dir) + TfisTpEventoToName(tipoEvento);
    std::error_code ec;
    // GetPath created the folder above; the event type folder added afterwards still has to be
    // made.
    if (!fs::is_directory(Dir, ec))
        fs::create_directories(Dir, ec);
    return Dir;
}

// --- TRespTecConf -----------------------------------------------------------------

TRespTecConf::TRespTecConf(TConfiguracoes& AOwner) : FConfiguracoes(AOwner) {}

void TRespTecConf::Assign(const TRespTecConf& De)
{
    SetIdCSRT(De.IdCSRT());
    SetCSRT(De.CSRT());
}

// Both values belong to a session, so nothing is saved without a session name.
void TRespTecConf::GravarIni(platform::TCustomIniFile& AIni) const
{
    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    AIni.WriteInteger(s, "IdCSRT", FIdCSRT);
    AIni.WriteString(s, "CSRT", FCSRT);
}

void TRespTecConf::LerIni(const platform::TCustomIniFile& AIni)
{
    const std::string& s = FConfiguracoes.SessaoIni();
    if (s.empty())
        return;
    SetIdCSRT(AIni.ReadInteger(s, "IdCSRT", FIdCSRT));
    SetCSRT(AIni.ReadString(s, "CSRT", FCSRT));
}

// --- TConfiguracoes ---------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TZURoComponent* AOwner) : TConfiguracoes(AOwner, TFabricas{}) {}

// The owner may be null, which gives a tree that works on its own and forwards nothing. Each part
// comes from its factory when one is given, so a derived component can supply its own classes;
// otherwise the plain class is used.
TConfiguracoes::TConfiguracoes(TZURoComponent* AOwner, const TFabricas& fabricas)
{
    if (AOwner) {
        // Set before the parts are built, because they receive this object and may ask it for the
        // owner. The cast also works while the owner is still in its TZURoDFe constructor, as the
        // object already has that type there. Another kind of component is refused.
        FOwner = dynamic_cast<TZURoDFe*>(AOwner);
        if (!FOwner)
            throw EZURoDFeException("Owner de TConfiguracoes deve ser do tipo TZURoDFe");
    }
    // The parts are built in this order, so a factory can use those made before its own but not
    // the later ones.
    FGeral = fabricas.CreateGeral ? fabricas.CreateGeral(*this) : std::make_unique<TGeralConf>(*this);
    FWebServices = fabricas.CreateWebServices ? fabricas.CreateWebServices(*this)
                                              : std::make_unique<TWebServicesConf>(*this);
    FCertificados = fabricas.CreateCertificados ? fabricas.CreateCertificados(*this)
                                                : std::make_unique<TCertificadosConf>(*this);
    FArquivos =
        fabricas.CreateArquivos ? fabricas.CreateArquivos(*this) : std::make_unique<TArquivosConf>(*this);
    FRespTec = fabricas.CreateRespTec ? fabricas.CreateRespTec(*this) : std::make_unique<TRespTecConf>(*this);
}

TConfiguracoes::~TConfiguracoes() = default;

// Gives the tree its session name right after construction, so the session's settings are included
// in the first save or load. The caller owns the result.
std::unique_ptr<TConfiguracoes> TConfiguracoes::CreateNomearSessao(TZURoComponent* AOwner,
                                                                   const std::string& aSessaoIni)
{
    auto conf = std::make_unique<TConfiguracoes>(AOwner);
    conf->SetSessaoIni(aSessaoIni);
    return conf;
}

// Null without an owner and also while the owner is being built or taken down, when its facade
// does not exist. The setters test for this on each call.
TDFeSSL* TConfiguracoes::SSL() const
{
    return FOwner ? FOwner->FSSL.get() : nullptr;
}

// Copies the five parts through their setters, so this tree's facade follows. The session name and
// ChaveCryptINI are not copied here and stay those of the target.
void TConfiguracoes::Assign(const TConfiguracoes& De)
{
    FGeral->Assign(De.Geral());
    FWebServices->Assign(De.WebServices());
    FCertificados->Assign(De.Certificados());
    FArquivos->Assign(De.Arquivos());
    FRespTec->Assign(De.RespTec());
}

void TConfiguracoes::GravarIni(platform::TCustomIniFile& AIni) const
{
    FGeral->GravarIni(AIni);
    FWebServices->GravarIni(AIni);
    FCertificados->GravarIni(AIni);
    FArquivos->GravarIni(AIni);
    FRespTec->GravarIni(AIni);
}

// Each part reads its own keys with its present values as defaults, so an INI holding just some of
// the keys updates those and keeps the rest.
void TConfiguracoes::LerIni(const platform::TCustomIniFile& AIni)
{
    FGeral->LerIni(AIni);
    FWebServices->LerIni(AIni);
    FCertificados->LerIni(AIni);
    FArquivos->LerIni(AIni);
    FRespTec->LerIni(AIni);
}

void TConfiguracoes::LerParams(const std::string& NomeArqParams)
{
    std::error_code ec;
    // The error code form turns an unreadable path into a plain false, so a missing file, a folder
    // and a path that cannot be examined all raise the same message.
    if (!fs::is_regular_file(NomeArqParams, ec))
        throw EZURoDFeException("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
    FWebServices->ReadParamsFromFile(NomeArqParams);
}
