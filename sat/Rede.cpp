/*
 * Keeps the SAT device's network settings and turns them into XML and back. TRedeW and TRedeR each
 * hold a reference to the TRede they serve, so it must outlive them; GetXMLString and SetXMLString
 * create one for a single call. Saving to a file goes through GetXMLString and loading through
 * SetXMLString, with line ends normalized on the way. The enum values travel as text codes taken
 * from paired tables, which the writer and the reader share.
 */
#include "Rede.h"

#include <array>

#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisCodeTable.h"

namespace
{

// Code and value tables are paired by position: entry i of one belongs to entry i of the other. A
// new interface type needs a line in both, at the same index.
constexpr std::array<std::string_view, 2> kInterfaceCodigos = {"ETHE", "WIFI"};
constexpr std::array<TTipoInterface, 2> kInterfaceValores = {TTipoInterface::infETHE,
                                                             TTipoInterface::infWIFI};
// The empty code stands for segNONE, so a network without protection has no text to write in seg.
// Example: "wpa2" matches index 3 and gives segWPA2. The first entry is also what an unknown code
// falls back to, so segNONE must stay first.
constexpr std::array<std::string_view, 6> kSegCodigos = {"",     "WEP",         "WPA",
                                                         "WPA2", "WPAPERSONAL", "WPAENTERPRISE"};
constexpr std::array<TSegSemFio, 6> kSegValores = {
    TSegSemFio::segNONE, TSegSemFio::segWEP,          TSegSemFio::segWPA,
    TSegSemFio::segWPA2, TSegSemFio::segWPA_PERSONAL, TSegSemFio::segWPA_ENTERPRISE};
// IPFIX is the fixed address case: it is the one for which GerarXml writes the lanIP to lanDNS2
// fields.
constexpr std::array<std::string_view, 3> kLanCodigos = {"DHCP", "PPPoE", "IPFIX"};
constexpr std::array<TTipoLan, 3> kLanValores = {TTipoLan::lanDHCP, TTipoLan::lanPPPoE, TTipoLan::lanIPFIX};

} // namespace

std::string TTipoInterfaceToCode(TTipoInterface value)
{
    return LookupCodeByEnum<TTipoInterface>(value, kInterfaceCodigos, kInterfaceValores);
}
TTipoInterface CodeToTTipoInterface(bool& found, std::string_view code)
{
    return LookupEnumByCode<TTipoInterface>(found, code, kInterfaceCodigos, kInterfaceValores);
}
std::string TSegSemFioToCode(TSegSemFio value)
{
    return LookupCodeByEnum<TSegSemFio>(value, kSegCodigos, kSegValores);
}
TSegSemFio CodeToTSegSemFio(bool& found, std::string_view code)
{
    return LookupEnumByCode<TSegSemFio>(found, code, kSegCodigos, kSegValores);
}
std::string TTipoLanToCode(TTipoLan value)
{
    return LookupCodeByEnum<TTipoLan>(value, kLanCodigos, kLanValores);
}
TTipoLan CodeToTTipoLan(bool& found, std::string_view code)
{
    return LookupEnumByCode<TTipoLan>(found, code, kLanCodigos, kLanValores);
}

// Runs from the constructor and at the start of every LerXml, so a field added to the class must
// be reset here too, or a text without a config group would leave its old value behind.
void TRede::Clear()
{
    tipoInter = TTipoInterface::infETHE;
    SSID.clear();
    seg = TSegSemFio::segNONE;
    codigo.clear();
    tipoLan = TTipoLan::lanDHCP;
    lanIP.clear();
    lanMask.clear();
    lanGW.clear();
    lanDNS1.clear();
    lanDNS2.clear();
    usuario.clear();
    senha.clear();
    proxy = 0;
    proxy_ip.clear();
    proxy_porta = 0;
    proxy_user.clear();
    proxy_senha.clear();
}

std::string TRede::GetXMLString()
{
    TRedeW escritor(*this);
    // Opcoes is a reference to the generator's own options, so these settings must come before
    // GerarXml. Its result is not passed on: a caller who needs the alerts has to use TRedeW
    // directly.
    escritor.Opcoes.IdentarXML = true;
    escritor.Opcoes.TamanhoIdentacao = 3;
    escritor.GerarXml();
    return escritor.Gerador.ArquivoFormatoXML;
}

void TRede::SetXMLString(const std::string& xml)
{
    TRedeR leitor(*this);
    leitor.Leitor.SetArquivo(xml);
    leitor.LerXml();
}

bool TRede::LoadFromFile(const std::string& AFileName)
{
    Bytes bytes;
    if (!ReadBytesFromFile(AFileName, bytes))
        throw EZURoException("Arquivo: " + AFileName + " não encontrado.");
    std::string texto = NormalizeLineBreaks(bytes, "\r\n");
    // Ends the last line as well, so "a\nb" becomes "a\r\nb\r\n"; an empty file stays empty.
    if (!texto.empty() && !texto.ends_with("\r\n"))
        texto += "\r\n";
    SetXMLString(texto);
    return true;
}

bool TRede::SaveToFile(const std::string& AFileName)
{
    std::string texto = NormalizeLineBreaks(GetXMLString(), "\r\n");
    if (!texto.empty() && !texto.ends_with("\r\n"))
        texto += "\r\n";
    WriteBytesToFile(AFileName, texto);
    return true;
}

bool TRedeW::GerarXml()
{
    using K = TfisTipoCampo;
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ArquivoFormatoTXT.clear();
    Gerador.wTexto(kUTF8XmlDeclaration);
    if (Opcoes.IdentarXML)
        Gerador.wTexto("\r\n");

    // The Wi-Fi fields are written only for infWIFI. Values left in SSID, seg or codigo after a
    // change to ETHE stay in the object but do not reach the XML.
    const bool wifi = Rede.tipoInter == TTipoInterface::infWIFI;
    Gerador.wGrupo("config");
    Gerador.wCampo(K::tcStr, "C01", "tipoInter", 1, 4, 1, TTipoInterfaceToCode(Rede.tipoInter),
                   "Tipo de interface");
    if (wifi) {
        Gerador.wCampo(K::tcStr, "C02", "SSID", 1, 32, 0, Rede.SSID, "Nome da rede sem fio");
        Gerador.wCampo(K::tcStr, "C03", "seg", 1, 25, 0, TSegSemFioToCode(Rede.seg),
                       "Segurança da rede sem fio");
        Gerador.wCampo(K::tcStr, "C04", "codigo", 1, 64, 0, Rede.codigo, "Senha da rede sem fio");
    }
    Gerador.wCampo(K::tcStr, "C05", "tipoLan", 1, 8, 1, TTipoLanToCode(Rede.tipoLan), "Tipo de rede");
    // The PPPoE and fixed address blocks exclude each other, and DHCP writes neither.
    if (Rede.tipoLan == TTipoLan::lanPPPoE) {
        Gerador.wCampo(K::tcStr, "C11", "usuario", 1, 64, 0, Rede.usuario, "Usuário PPPoE");
        Gerador.wCampo(K::tcStr, "C12", "senha", 1, 64, 0, Rede.senha, "Senha PPPoE");
    }
    if (Rede.tipoLan == TTipoLan::lanIPFIX) {
        Gerador.wCampo(K::tcStr, "C06", "lanIP", 1, 15, 0, Rede.lanIP, "Endereço IP");
        Gerador.wCampo(K::tcStr, "C07", "lanMask", 1, 15, 0, Rede.lanMask, "Máscara de sub-rede");
        Gerador.wCampo(K::tcStr, "C08", "lanGW", 1, 15, 0, Rede.lanGW, "Gateway padrão");
        Gerador.wCampo(K::tcStr, "C09", "lanDNS1", 1, 15, 0, Rede.lanDNS1, "DNS preferencial");
        Gerador.wCampo(K::tcStr, "C10", "lanDNS2", 1, 15, 0, Rede.lanDNS2, "DNS alternativo");
    }
    Gerador.wCampo(K::tcInt, "C13", "proxy", 1, 1, 1, Rede.proxy, "Proxy");
    // Both 1 and 2 write the proxy fields; with 0 they are left out, whatever they hold.
    if (Rede.proxy > 0) {
        Gerador.wCampo(K::tcStr, "C14", "proxy_ip", 1, 15, 0, Rede.proxy_ip, "Endereço IP do proxy");
        Gerador.wCampo(K::tcInt, "C15", "proxy_porta", 1, 5, 0, Rede.proxy_porta, "Porta do proxy");
        Gerador.wCampo(K::tcStr, "C16", "proxy_user", 1, 64, 0, Rede.proxy_user, "Usuário do proxy");
        Gerador.wCampo(K::tcStr, "C17", "proxy_senha", 1, 64, 0, Rede.proxy_senha, "Senha do proxy");
    }
    Gerador.wGrupo("/config");
    // Read after the last field, since each wCampo may add an alert. The XML is complete in the
    // buffer even when this gives false.
    return Gerador.ListaDeAlertas.Count() == 0;
}

bool TRedeR::LerXml()
{
    using K = TfisTipoCampo;
    Rede.Clear();
    // True is also the result for a text without a config group, so the return value does not tell
    // whether settings were found.
    if (Leitor.rExtrai(1, "config").empty())
        return true;
    auto texto = [&](std::string_view tag) { return Leitor.rCampo(K::tcStr, tag).TextRef(); };
    auto inteiro = [&](std::string_view tag) {
        return static_cast<int>(Leitor.rCampo(K::tcInt, tag).AsInteger());
    };
    // Needed by the signature of the code functions but not looked at: an unknown code silently
    // becomes ETHE, segNONE or DHCP.
    bool achou = false;
    Rede.tipoInter = CodeToTTipoInterface(achou, texto("tipoInter"));
    Rede.SSID = texto("SSID");
    Rede.seg = CodeToTSegSemFio(achou, texto("seg"));
    Rede.codigo = texto("codigo");
    Rede.tipoLan = CodeToTTipoLan(achou, texto("tipoLan"));
    Rede.lanIP = texto("lanIP");
    Rede.lanMask = texto("lanMask");
    Rede.lanGW = texto("lanGW");
    Rede.lanDNS1 = texto("lanDNS1");
    Rede.lanDNS2 = texto("lanDNS2");
    Rede.usuario = texto("usuario");
    Rede.senha = texto("senha");
    Rede.proxy = inteiro("proxy");
    Rede.proxy_ip = texto("proxy_ip");
    Rede.proxy_porta = inteiro("proxy_porta");
    Rede.proxy_user = texto("proxy_user");
    Rede.proxy_senha = texto("proxy_senha");
    return true;
}
