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

#include "CommandLine.h"
#include "Money.h"
#include "NfeCheckCommands.h"
#include "TextCompare.h"
#include "ZURoDates.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "fisUF.h"

namespace
{

// The "--name value" pairs after the command, by name; a stray word is a wrong argument.
std::map<std::string, std::string> lerOpcoes(const std::vector<std::string>& args,
                                             std::initializer_list<cli::Options::Option> conhecidas)
{
    const cli::Options opcoes(nfecheck::ArgsAfterName(args), conhecidas);
    cli::ArgCount(opcoes.Positional(), 0, 0);
    // Assigning through the key means that when Given() holds a name twice, the later value
    // replaces the earlier one. Callers test contains() on this map to tell an option that was
    // given from one left out.
    std::map<std::string, std::string> lidas;
    for (const auto& [nome, valor] : opcoes.Given())
        lidas[nome] = valor;
    return lidas;
}

// ChoiceArg limits the text to "1" or "2", so the second branch stands for "2" alone. It runs
// outside the callers' try blocks, so a refused value is treated as a wrong argument, not as a
// component failure.
TfisTipoAmbiente lerAmbiente(const std::string& texto)
{
    return cli::ChoiceArg("--amb", texto, {"1", "2"}) == "1" ? TfisTipoAmbiente::taProducao
                                                             : TfisTipoAmbiente::taHomologacao;
}

// Reads the whole text or fails. The seven conversions are the six numbers and the separator; %n
// is not counted in the result but stores how many characters were consumed. Comparing that with
// the size rejects a tail: "2024-05-10T08:30:00Z" consumes 19 of 20 characters and is refused.
bool lerEmissao(const std::string& texto, TDateTime& valor)
{
    TDateTimeParts p;
    char t = 0;
    int lidos = 0;
    if (std::sscanf(texto.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &p.year, &p.month, &p.day, &t, &p.hour,
                    &p.minute, &p.second, &lidos) != 7 ||
        t != 'T' || static_cast<size_t>(lidos) != texto.size())
        return false;
    // The scan checks only the shape; a month 13 gets this far, and whether the parts form a date
    // is decided here.
    return TryEncodeDateTime(p, valor);
}

// Works in two stages. Arguments are checked first, outside the try, so BadArgument leaves the
// function for the caller to handle; only then is the component built, and its exceptions become a
// message and exit code 1. A new argument check belongs before the try to keep that distinction.
int qrcode(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> o = lerOpcoes(args, {{"--uf"},
                                                            {"--amb"},
                                                            {"--chave"},
                                                            {"--emissao"},
                                                            {"--vnf"},
                                                            {"--vicms"},
                                                            {"--digest"},
                                                            {"--dest"},
                                                            {"--layout"},
                                                            {"--versao-qr"},
                                                            {"--idcsc"},
                                                            {"--csc"},
                                                            {"--url"}});
    // Must come before the o[...] reads below: operator[] on a map inserts an empty string for a
    // missing name, which would hide the omission and make a later contains() true.
    for (const char* obrigatoria :
         {"--uf", "--amb", "--chave", "--emissao", "--vnf", "--vicms", "--digest", "--idcsc", "--csc"})
        if (!o.contains(obrigatoria))
            throw cli::BadArgument(std::string("falta ") + obrigatoria);

    const int uf = cli::IntArg("--uf", o["--uf"], 0, 99);
    const TfisTipoAmbiente amb = lerAmbiente(o["--amb"]);
    TDateTime emissao = 0;
    Money vnf, vicms;
    // These defaults stand when --layout or --versao-qr is absent.
    double layout = 4.0;
    nfe::TfisVersaoQrCode versaoQR = nfe::TfisVersaoQrCode::veqr200;
    const std::map<std::string, nfe::TfisVersaoQrCode> versoes = {{"0", nfe::TfisVersaoQrCode::veqr000},
                                                                  {"1", nfe::TfisVersaoQrCode::veqr100},
                                                                  {"2", nfe::TfisVersaoQrCode::veqr200}};
    std::string erro;
    // The first failing test sets the message and skips the rest. The layout test also assigns:
    // text that can't be read becomes 0, so one "<= 0" refuses both bad text and non-positive
    // numbers, while contains() keeps 4.0 untouched when the option is absent.
    if (!lerEmissao(o["--emissao"], emissao))
        erro = "--emissao: AAAA-MM-DDThh:mm:ss";
    else if (!Money::TryParse(o["--vnf"], vnf))
        erro = "--vnf: valor";
    else if (!Money::TryParse(o["--vicms"], vicms))
        erro = "--vicms: valor";
    else if (o.contains("--layout") && (layout = TextToFloatOrDefault(o["--layout"], 0)) <= 0)
        erro = "--layout: versão (4.00, 3.10...)";
    else if (o.contains("--versao-qr") && !versoes.contains(o["--versao-qr"]))
        erro = "--versao-qr: 0, 1 ou 2";
    if (!erro.empty())
        throw cli::BadArgument(erro);
    // at() finds its key here, because the chain above has already refused values outside the
    // table.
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
            // A reference to the component's own table, so the writes below change what it holds;
            // the table is loaded first so that its existing keys can be listed.
            platform::TMemIniFile& tabela = componente.IniParams();
            // With uf 35 and --amb 1 the section is "NFCe_SP_P"; with --amb 2 it is "NFCe_SP_H".
            const std::string secao =
                "NFCe_" + UFCodeToAbbrev(uf) + (amb == TfisTipoAmbiente::taProducao ? "_P" : "_H");
            // The first ten characters are compared without regard to case, so any suffix after
            // "URL-QRCode" matches too. A shorter key is compared whole and doesn't match.
            for (const std::string& chave : tabela.ReadSection(secao))
                if (platform::SameTextIgnoreCase(std::string_view(chave).substr(0, 10), "URL-QRCode"))
                    tabela.WriteString(secao, chave, o["--url"]);
            // Written even if the loop matched nothing, so the section has the plain key in every
            // case.
            tabela.WriteString(secao, "URL-QRCode", o["--url"]);
        }
        // The call finishes before its text is streamed, so an exception leaves standard output
        // empty. A missing --dest is passed as an empty string.
        std::cout << componente.GetURLQRCode(uf, amb, o["--chave"], o.contains("--dest") ? o["--dest"] : "",
                                             emissao, vnf, vicms, o["--digest"], layout)
                  << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

// Follows the same split as qrcode: argument errors escape before the try, component errors return
// 1. Only the state and environment are needed, so no CSC is set.
int urlConsulta(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> o = lerOpcoes(args, {{"--uf"}, {"--amb"}});
    for (const char* obrigatoria : {"--uf", "--amb"})
        if (!o.contains(obrigatoria))
            throw cli::BadArgument(std::string("falta ") + obrigatoria);
    const int uf = cli::IntArg("--uf", o["--uf"], 0, 99);
    const TfisTipoAmbiente amb = lerAmbiente(o["--amb"]);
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

// Constructing this namespace-scope constant ties the command name and its usage text to the
// handler; nothing else here refers to qrcode. The usage text is separate from the option list and
// the required list in the handler, so a changed option has to be updated in each. No
// nfecheck::Config is passed, and the handler reads no configuration file.
const nfecheck::NfeCheckRegistrar
    kQRCode("qrcode",
            "--uf N --amb 1|2 --chave KEY --emissao AAAA-MM-DDThh:mm:ss --vnf V --vicms V --digest B64 "
            "[--dest DOC] [--layout 4.00] [--versao-qr 0|1|2] --idcsc ID --csc CSC [--url BASE]",
            qrcode);
const nfecheck::NfeCheckRegistrar kUrlConsulta("urlconsulta", "--uf N --amb 1|2", urlConsulta);

} // namespace
