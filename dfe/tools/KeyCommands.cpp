// dfe-check commands of the access key and the time zones:
//   dfe-check chave KEY                                    validity and the key's parts
//   dfe-check fuso UF DATE-TIME [sistema|uf|manual OFFSET] the offset text ("-03:00")
// DATE-TIME is "YYYY-MM-DDThh:nn:ss" or "DD/MM/YYYY hh:nn:ss"; the mode defaults to uf.

#include <ostream>

#include "CheckCommands.h"
#include "ZURoDates.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisTimeZone.h"
#include "fisUF.h"

namespace
{

// Validity is judged on the key as typed, the parts on its digits alone. A key of 44 digits that
// fails validation still has its parts printed, but the exit code is 1.
int Chave(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 1, 1);
    const std::string& key = args[0];
    const std::string digits = KeepDigits(key);
    const bool valid = IsValidAccessKey(key);
    out << (valid ? "chave valida" : "chave invalida") << '\n';
    // The fixed positions and std::stoi calls below rely on all 44 digits being there.
    if (digits.size() != 44)
        return 1;
    const int uf = AccessKeyUFCode(digits);
    const std::string document = AccessKeyIssuerDocument(digits);
    const std::string model = AccessKeyModel(digits);
    int digit = 0;
    // Recomputed from the first 43 digits, so that the last line can show it beside the digit the
    // key carries.
    CalcAccessKeyCheckDigit(digit, digits.substr(0, 43));
    out << "modelo: " << model << '\n';
    out << "UF: " << uf << " (" << UFCodeToAbbrev(uf) << ")\n";
    out << "AAMM: " << digits.substr(2, 4) << '\n';
    out << (document.size() == 11 ? "CPF: " : "CNPJ: ") << document << '\n';
    // Model 59 has another layout: its number is the six digits from index 31, not the nine from
    // index 25, and no tpEmis is printed. std::stoi drops leading zeros, so "000000123" prints as
    // 123.
    if (model == "59") {
        out << "serie SAT: " << AccessKeySeries(digits) << '\n';
        out << "numero: " << std::stoi(digits.substr(31, 6)) << '\n';
    } else {
        out << "serie: " << AccessKeySeries(digits) << '\n';
        out << "numero: " << std::stoi(digits.substr(25, 9)) << '\n';
        out << "tpEmis: " << AccessKeyEmissionType(digits) << '\n';
    }
    out << "cNF: " << AccessKeyNumericCode(digits) << '\n';
    out << "DV: " << AccessKeyCheckDigit(digits) << " (calculado " << digit << ")\n";
    return valid ? 0 : 1;
}

// A '-' at index 4 selects the year-first form, whose 'T' at index 10 becomes the blank that the
// mask expects; other texts go to the default parser. Parsing errors are rethrown as BadArgument,
// so they are reported as a wrong argument.
TDateTime ReadDateTime(const std::string& text)
{
    try {
        if (text.size() >= 10 && text[4] == '-')
            return ParseDateTimeText(NormalizeDateTimeSeparators(text, '-', ':').replace(10, 1, " "),
                                     "yyyy-mm-dd hh:nn:ss");
        return ParseDateTimeText(text);
    } catch (const std::exception&) {
        throw cli::BadArgument("DATA-HORA: \"" + text +
                               "\" não é uma data e hora (AAAA-MM-DDThh:nn:ss ou DD/MM/AAAA hh:nn:ss)");
    }
}

int Fuso(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 2, 4);
    const std::string mode =
        args.size() >= 3 ? cli::ChoiceArg("modo", args[2], {"sistema", "uf", "manual"}) : "uf";
    // The second count depends on the mode: a fourth word is accepted with manual and refused with
    // sistema or uf.
    cli::ArgCount(args, 2, mode == "manual" ? 4 : 3);
    const TDateTime moment = ReadDateTime(args[1]);
    TTimeZoneConf& conf = GetTimeZoneConf();
    if (mode == "sistema")
        conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
    else if (mode == "uf")
        conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    else {
        // The mode has to come first, because an offset text set outside tzManual is dropped.
        conf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        conf.SetTimeZoneStr(args.size() == 4 ? args[3] : std::string());
    }
    out << GetTimeZoneOffset(args[0], moment) << '\n';
    return 0;
}

const dfecheck::CheckCommandRegistrar kChave("chave", "CHAVE", Chave);
const dfecheck::CheckCommandRegistrar kFuso("fuso", "UF DATA-HORA [sistema|uf|manual DESLOCAMENTO]", Fuso);

} // namespace
