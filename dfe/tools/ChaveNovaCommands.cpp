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

bool ReadNumber(const std::string& text, int& value)
{
    if (!IsAllDigits(text) || text.size() > 9)
        return false;
    value = std::stoi(text);
    return true;
}

int ChaveNova(const std::vector<std::string>& args, std::ostream& out)
{
    int uf = 0, model = 0, series = 0, number = 0, emission = 0, code = -1;
    const bool ufOk = IsAllDigits(args.empty() ? "" : args[0])
                          ? ReadNumber(args[0], uf) && IsValidUFCode(uf)
                          : (uf = LookupUFCode(args.empty() ? "" : args[0])) > 0;
    if (args.size() < 7 || args.size() > 8 || !ufOk || args[1].size() != 4 || !IsAllDigits(args[1]) ||
        !ReadNumber(args[3], model) || !ReadNumber(args[4], series) || !ReadNumber(args[5], number) ||
        !ReadNumber(args[6], emission) || (args.size() == 8 && !ReadNumber(args[7], code))) {
        out << "uso: dfe-check chave-nova UF AAMM CNPJ-OU-CPF MODELO SERIE NUMERO TPEMIS [CNF]\n";
        return 2;
    }
    const int year = 2000 + std::stoi(args[1].substr(0, 2));
    const int month = std::stoi(args[1].substr(2, 2));
    if (month < 1 || month > 12) {
        out << "AAMM invalido: " << args[1] << '\n';
        return 2;
    }
    out << BuildAccessKey(uf, EncodeDateTime(year, month, 1), args[2], series, number, emission, code, model)
        << '\n';
    return 0;
}

int Csrt(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() != 2) {
        out << "uso: dfe-check csrt CSRT CHAVE\n";
        return 2;
    }
    out << CalcCSRTHash(args[0], args[1]) << '\n';
    return 0;
}

const dfecheck::CheckCommandRegistrar
    kChaveNova("chave-nova", "UF AAMM CNPJ-OU-CPF MODELO SERIE NUMERO TPEMIS [CNF]", ChaveNova);
const dfecheck::CheckCommandRegistrar kCsrt("csrt", "CSRT CHAVE", Csrt);

} // namespace
