#pragma once
// TRede: the SAT device's own network settings, as the commercial application
// configures them (the dadosConfiguracao of the network command) and as the
// device's status reports them. TRedeW writes them as indented XML with CR LF
// lines, each element only under its condition; TRedeR reads such XML back.
//
// The Wi-Fi key and the PPPoE and proxy passwords are held and written as
// given: keeping them out of logs is the caller's business.
//
// Example: a cleared TRede writes
//   <?xml version="1.0" encoding="UTF-8"?>\r\n<config>\r\n   <tipoInter>ETHE</tipoInter>\r\n
//   <tipoLan>DHCP</tipoLan>\r\n   <proxy>0</proxy>\r\n</config>\r\n
//
// Not thread-safe.

#include <string>
#include <string_view>

#include "fisGerador.h"
#include "fisLeitor.h"

enum class TTipoInterface : std::uint8_t { infETHE, infWIFI };
enum class TSegSemFio : std::uint8_t { segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE };
enum class TTipoLan : std::uint8_t { lanDHCP, lanPPPoE, lanIPFIX };

// Codes matched without regard to case; an unknown code gives the first value, found false.
std::string TTipoInterfaceToCode(TTipoInterface value);
TTipoInterface CodeToTTipoInterface(bool& found, std::string_view code);
std::string TSegSemFioToCode(TSegSemFio value);
TSegSemFio CodeToTSegSemFio(bool& found, std::string_view code);
std::string TTipoLanToCode(TTipoLan value);
TTipoLan CodeToTTipoLan(bool& found, std::string_view code);

class TRede
{
  public:
    TRede() { Clear(); }

    TTipoInterface tipoInter = TTipoInterface::infETHE;
    std::string SSID;
    TSegSemFio seg = TSegSemFio::segNONE;
    std::string codigo;
    TTipoLan tipoLan = TTipoLan::lanDHCP;
    std::string lanIP;
    std::string lanMask;
    std::string lanGW;
    std::string lanDNS1;
    std::string lanDNS2;
    std::string usuario;
    std::string senha;
    // 0 no proxy, 1 proxy with configuration, 2 transparent proxy.
    int proxy = 0;
    std::string proxy_ip;
    int proxy_porta = 0;
    std::string proxy_user;
    std::string proxy_senha;

    void Clear();

    // The configuration as indented XML (three blanks, CR LF lines).
    std::string GetXMLString();
    // Clears and reads the XML; a text without a config group leaves it cleared.
    void SetXMLString(const std::string& xml);
    std::string AsXMLString() { return GetXMLString(); }

    // Reads the file's text (lines joined with CR LF). Raises EZURoException
    // when it cannot be read.
    bool LoadFromFile(const std::string& AFileName);
    // Writes the XML text to the file as lines ended by CR LF.
    bool SaveToFile(const std::string& AFileName);
};

class TRedeW
{
  public:
    explicit TRedeW(TRede& AOwner) : Rede(AOwner) {}

    TGerador Gerador;
    TRede& Rede;
    TGeradorOpcoes& Opcoes = Gerador.Opcoes;

    // True when the generator raised no alert.
    bool GerarXml();
};

class TRedeR
{
  public:
    explicit TRedeR(TRede& AOwner) : Rede(AOwner) {}

    TLeitor Leitor;
    TRede& Rede;

    bool LerXml();
};
