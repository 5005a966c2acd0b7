// dfe-check commands of the access-key builder and the technician's hash:
//   dfe-check chave-nova UF YYMM CNPJ-OR-CPF MODEL SERIES NUMBER TPEMIS [CNF]
//                           a new access key (a random cNF when none is given)
//   dfe-check csrt CSRT KEY the technician's hash (Base64 of SHA-1 of CSRT + KEY)
// UF is the abbreviation ("SP") or the IBGE code ("35").

#include <ostream>

#include "CheckCommands.h"
#include "ZURoDFeUtil.h"
#include "ZURoText.h"
#include "fisUF.h"

namespace
{

// A field of the key: up to nine digits.
int ReadNumber(const char* name, const std::string& text)
{
    return cli::IntArg(name, text, 0, 999999999);
}

int ChaveNova(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 7, 8);
    // The state by its abbreviation ("SP") or its IBGE code ("35").
    const bool codigo = !args[0].empty() && IsAllDigits(args[0]);
    const int uf = !codigo ? LookupUFCode(args[0]) : args[0].size() <= 2 ? std::stoi(args[0]) : 0;
    if (!IsValidUFCode(uf))
        throw cli::BadArgument("UF: \"" + args[0] + "\" não é uma sigla nem um código IBGE de estado");
    if (args[1].size() != 4 || !IsAllDigits(args[1]) || args[1].compare(2, 2, "01") < 0 ||
        args[1].compare(2, 2, "12") > 0)
        throw cli::BadArgument("AAMM: \"" + args[1] + "\" não é um ano e mês (2401 para janeiro de 2024)");
    const int year = 2000 + std::stoi(args[1].substr(0, 2));
    const int month = std::stoi(args[1].substr(2, 2));
    const int model = ReadNumber("MODELO", args[3]);
    const int series = ReadNumber("SERIE", args[4]);
    const int number = ReadNumber("NUMERO", args[5]);
    const int emission = ReadNumber("TPEMIS", args[6]);
    const int code = args.size() == 8 ? ReadNumber("CNF", args[7]) : -1;
    out << BuildAccessKey(uf, EncodeDateTime(year, month, 1), args[2], series, number, emission, code, model)
        << '\n';
    return 0;
}

int Csrt(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 2, 2);
    out << CalcCSRTHash(args[0], args[1]) << '\n';
    return 0;
}

const dfecheck::CheckCommandRegistrar
    kChaveNova("chave-nova", "UF AAMM CNPJ-OU-CPF MODELO SERIE NUMERO TPEMIS [CNF]", ChaveNova);
const dfecheck::CheckCommandRegistrar kCsrt("csrt", "CSRT CHAVE", Csrt);

} // namespace
