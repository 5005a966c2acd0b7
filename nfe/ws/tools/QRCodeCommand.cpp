// nfe-check qrcode --uf N --amb 1|2 --chave KEY --emissao AAAA-MM-DDThh:mm:ss --vnf V --vicms V
//                  --digest B64 [--dest DOC] [--layout 4.00] [--versao-qr 0|1|2] --idcsc ID --csc CSC
//                  [--url BASE]
//   prints the NFC-e QR-code text. The emission time takes the state's offset from the states'
//   time-zone table; --url replaces the services table's base address of that state.
// nfe-check urlconsulta --uf N --amb 1|2
//   prints the state's consultation address (layout 4.00).
// Exit code 0 on success, 1 when the component refuses (its message on standard error), 2 for
// wrong arguments.

#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Money.h"
#include "TextCompare.h"
#include "ZURoDates.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "fisUF.h"

namespace
{

void usoQRCode(std::ostream& out)
{
    out << "uso: nfe-check qrcode --uf N --amb 1|2 --chave KEY --emissao AAAA-MM-DDThh:mm:ss --vnf V --vicms "
           "V\n"
           "                      --digest B64 [--dest DOC] [--layout 4.00] [--versao-qr 0|1|2] --idcsc ID\n"
           "                      --csc CSC [--url BASE]\n"
           "     nfe-check urlconsulta --uf N --amb 1|2\n";
}

// The "--name value" pairs after the command; false for a stray word, a missing value or an
// unknown name.
bool lerOpcoes(const std::vector<std::string>& args, const std::vector<std::string>& conhecidas,
               std::map<std::string, std::string>& opcoes)
{
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return false;
        bool conhecida = false;
        for (const std::string& nome : conhecidas)
            conhecida = conhecida || args[i] == nome;
        if (!conhecida)
            return false;
        opcoes[args[i]] = args[i + 1];
    }
    return true;
}

bool lerAmbiente(const std::string& texto, TfisTipoAmbiente& amb)
{
    if (texto == "1")
        amb = TfisTipoAmbiente::taProducao;
    else if (texto == "2")
        amb = TfisTipoAmbiente::taHomologacao;
    else
        return false;
    return true;
}

bool lerEmissao(const std::string& texto, TDateTime& valor)
{
    TDateTimeParts p;
    char t = 0;
    int lidos = 0;
    if (std::sscanf(texto.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &p.year, &p.month, &p.day, &t, &p.hour,
                    &p.minute, &p.second, &lidos) != 7 ||
        t != 'T' || static_cast<size_t>(lidos) != texto.size())
        return false;
    return TryEncodeDateTime(p, valor);
}

bool lerInteiro(const std::string& texto, int& valor)
{
    try {
        size_t fim = 0;
        valor = std::stoi(texto, &fim);
        return fim == texto.size();
    } catch (const std::exception&) {
        return false;
    }
}

int qrcode(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> o;
    if (!lerOpcoes(args,
                   {"--uf", "--amb", "--chave", "--emissao", "--vnf", "--vicms", "--digest", "--dest",
                    "--layout", "--versao-qr", "--idcsc", "--csc", "--url"},
                   o)) {
        usoQRCode(std::cerr);
        return 2;
    }
    for (const char* obrigatoria :
         {"--uf", "--amb", "--chave", "--emissao", "--vnf", "--vicms", "--digest", "--idcsc", "--csc"})
        if (!o.contains(obrigatoria)) {
            std::cerr << "falta " << obrigatoria << '\n';
            usoQRCode(std::cerr);
            return 2;
        }

    int uf = 0;
    TfisTipoAmbiente amb{};
    TDateTime emissao = 0;
    Money vnf, vicms;
    double layout = 4.0;
    nfe::TfisVersaoQrCode versaoQR = nfe::TfisVersaoQrCode::veqr200;
    const std::map<std::string, nfe::TfisVersaoQrCode> versoes = {{"0", nfe::TfisVersaoQrCode::veqr000},
                                                                  {"1", nfe::TfisVersaoQrCode::veqr100},
                                                                  {"2", nfe::TfisVersaoQrCode::veqr200}};
    std::string erro;
    if (!lerInteiro(o["--uf"], uf))
        erro = "--uf: código IBGE numérico";
    else if (!lerAmbiente(o["--amb"], amb))
        erro = "--amb: 1 ou 2";
    else if (!lerEmissao(o["--emissao"], emissao))
        erro = "--emissao: AAAA-MM-DDThh:mm:ss";
    else if (!Money::TryParse(o["--vnf"], vnf))
        erro = "--vnf: valor";
    else if (!Money::TryParse(o["--vicms"], vicms))
        erro = "--vicms: valor";
    else if (o.contains("--layout") && (layout = TextToFloatOrDefault(o["--layout"], 0)) <= 0)
        erro = "--layout: versão (4.00, 3.10...)";
    else if (o.contains("--versao-qr") && !versoes.contains(o["--versao-qr"]))
        erro = "--versao-qr: 0, 1 ou 2";
    if (!erro.empty()) {
        std::cerr << erro << '\n';
        return 2;
    }
    if (o.contains("--versao-qr"))
        versaoQR = versoes.at(o["--versao-qr"]);

    try {
        nfe::TZURoNFe componente;
        nfe::TConfiguracoesNFe& conf = componente.Configuracoes();
        conf.Geral().SetModeloDF(nfe::TfisModeloDF::moNFCe);
        conf.Geral().SetVersaoQRCode(versaoQR);
        conf.Geral().SetIdCSC(o["--idcsc"]);
        conf.Geral().SetCSC(o["--csc"]);
        conf.WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
        if (o.contains("--url")) {
            // Every QR-code key of the state's section (any version) gives the address asked for.
            componente.LoadServicesIni();
            platform::TMemIniFile& tabela = componente.IniParams();
            const std::string secao =
                "NFCe_" + UFCodeToAbbrev(uf) + (amb == TfisTipoAmbiente::taProducao ? "_P" : "_H");
            for (const std::string& chave : tabela.ReadSection(secao))
                if (platform::SameTextIgnoreCase(std::string_view(chave).substr(0, 10), "URL-QRCode"))
                    tabela.WriteString(secao, chave, o["--url"]);
            tabela.WriteString(secao, "URL-QRCode", o["--url"]);
        }
        std::cout << componente.GetURLQRCode(uf, amb, o["--chave"], o.contains("--dest") ? o["--dest"] : "",
                                             emissao, vnf, vicms, o["--digest"], layout)
                  << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

int urlConsulta(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> o;
    int uf = 0;
    TfisTipoAmbiente amb{};
    if (!lerOpcoes(args, {"--uf", "--amb"}, o) || !o.contains("--uf") || !o.contains("--amb") ||
        !lerInteiro(o["--uf"], uf) || !lerAmbiente(o["--amb"], amb)) {
        usoQRCode(std::cerr);
        return 2;
    }
    try {
        nfe::TZURoNFe componente;
        componente.Configuracoes().Geral().SetModeloDF(nfe::TfisModeloDF::moNFCe);
        std::cout << componente.GetURLConsultaNFCe(uf, amb, 4.0) << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

} // namespace

int ComandoQRCode(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "urlconsulta")
        return urlConsulta(args);
    return qrcode(args);
}
