// util-check commands of the document validator and its neighbours:
//   util-check cpf|cnpj|ie|gtin|pis|cep|... NUMBER [UF]   "OK" (exit 0) or the validator's message (exit 1)
//   util-check format KIND NUMBER [UF]                    the number in its printed layout
//                                                         (NumberCommands.cpp)
//   util-check extenso VALUE                              the amount in words, e.g. "extenso 1234,56";
//                                                         a negative amount is refused (exit 1)
//   util-check cmc7 BAND                                  the fields of a cheque band
//   util-check instore CODE [MASK]                        the fields of a scale label (mask 2CCCC0TTTTTTDV)

#include "ValidatorCommands.h"

#include <array>
#include <optional>
#include <ostream>
#include <utility>

#include "CheckCommands.h"
#include "ZURoCMC7.h"
#include "ZURoExtenso.h"
#include "ZURoInStore.h"
#include "ZURoNumbers.h"
#include "ZURoValidador.h"

namespace
{

using K = TZURoValTipoDocto;

// Command word and validator kind, read both by KindRegistrars and by KindNamed, so a new row adds
// a check command and a format kind together. The array size must match the rows: a size too large
// leaves entries with a null name, which KindNamed would compare.
const std::array<std::pair<const char*, K>, 17> Kinds = {{
    {"cpf", K::docCPF},
    {"cnpj", K::docCNPJ},
    {"uf", K::docUF},
    {"ie", K::docInscEst},
    {"cheque", K::docNumCheque},
    {"pis", K::docPIS},
    {"cep", K::docCEP},
    {"cartao", K::docCartaoCredito},
    {"suframa", K::docSuframa},
    {"gtin", K::docGTIN},
    {"renavam", K::docRenavam},
    {"email", K::docEmail},
    {"cnh", K::docCNH},
    {"prefixogtin", K::docPrefixoGTIN},
    {"caepf", K::docCAEPF},
    {"placa", K::docPlacaMercosul},
    {"cns", K::docCNS},
}};

// Exact, case-sensitive search: "cpf" is found, "CPF" gives nullopt.
std::optional<K> KindNamed(const std::string& name)
{
    for (const auto& [n, kind] : Kinds)
        if (name == n)
            return kind;
    return std::nullopt;
}

int CheckKind(K kind, const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 1, 2);
    // CheckDocument returns an empty text for a valid number, which sets both the printed OK and
    // the exit code. A missing UF is passed as an empty string.
    const std::string msg = CheckDocument(kind, args[0], args.size() > 1 ? args[1] : std::string());
    out << (msg.empty() ? "OK" : msg) << '\n';
    return msg.empty() ? 0 : 1;
}

// One registrar per document kind.
struct KindRegistrars {
    KindRegistrars()
    {
        for (const auto& [name, kind] : Kinds) {
            const char* n = name;
            // Copied because a lambda cannot capture a structured binding before C++20. The
            // capture is by value, since the command runs long after this loop has ended.
            const K k = kind;
            // The registrar is a temporary, so registration relies on its constructor alone.
            utilcheck::CheckCommandRegistrar(n, "NUMERO [UF]",
                                             [k](const std::vector<std::string>& args, std::ostream& out) {
                                                 return CheckKind(k, args, out);
                                             });
        }
    }
};

int ExtensoCommand(const std::vector<std::string>& args, std::ostream& out)
{
    // The count is checked before args is indexed, as operator[] does no bounds check.
    cli::ArgCount(args, 1, 1);
    const double valor = cli::DecimalArg("VALOR", args[0]);
    TZURoExtenso extenso;
    extenso.SetIdioma(TZURoExtensoIdioma::idiPortuguesBr);
    out << extenso.ValorToTexto(valor) << '\n';
    return 0;
}

int Cmc7Command(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 1, 1);
    TZURoCMC7 cmc7;
    // The band is set first; the getters below then read its fields, printed as name=value on one
    // line.
    cmc7.SetCMC7(args[0]);
    out << "Banco=" << cmc7.Banco() << " Agencia=" << cmc7.Agencia() << " DvCCT=" << cmc7.DvCCT()
        << " Comp=" << cmc7.Comp() << " Numero=" << cmc7.Numero() << " Tipificacao=" << cmc7.Tipificacao()
        << " DvBcoAg=" << cmc7.DvBcoAg() << " Conta=" << cmc7.Conta() << " DvCMC7=" << cmc7.DvCMC7()
        << " C1=" << cmc7.C1() << " C2=" << cmc7.C2() << " C3=" << cmc7.C3() << '\n';
    return 0;
}

int InStoreCommand(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 1, 2);
    TZURoInStore inStore;
    // The mask is set before Desmembrar splits the code; the default applies when only the code is
    // given.
    inStore.SetCodificacao(args.size() > 1 ? args[1] : "2CCCC0TTTTTTDV");
    inStore.Desmembrar(args[0]);
    // Weight is printed with three decimals and total with two, both with a decimal comma.
    out << "Prefixo=" << inStore.Prefixo() << " Codigo=" << inStore.Codigo()
        << " Peso=" << FormatDecimalComma(inStore.Peso(), "0.000")
        << " Total=" << FormatDecimalComma(inStore.Total(), "0.00") << " DV=" << inStore.DV() << '\n';
    return 0;
}

// Exists for its constructor, which fills the command map at start-up. Keep it below Kinds, which
// that constructor reads.
const KindRegistrars kindRegistrars;
const utilcheck::CheckCommandRegistrar extensoRegistrar("extenso", "VALOR", ExtensoCommand);
const utilcheck::CheckCommandRegistrar cmc7Registrar("cmc7", "BANDA", Cmc7Command);
const utilcheck::CheckCommandRegistrar inStoreRegistrar("instore", "CODIGO [MASCARA]", InStoreCommand);

} // namespace

namespace utilcheck
{

// Lets the format command tell its two forms apart: "cpf" selects the document layout, while a
// first word such as "1234.5" is no kind and is treated as a number.
bool IsDocumentKind(const std::string& name)
{
    return KindNamed(name).has_value();
}

int FormatDocumentCommand(const std::vector<std::string>& args, std::ostream& out)
{
    // The kind is itself an argument here, so the number is args[1] and the UF args[2], one place
    // later than in CheckKind.
    cli::ArgCount(args, 2, 3);
    const std::optional<K> kind = KindNamed(args[0]);
    // formatCommand has already tested the word, but this keeps the dereference of kind below
    // valid for any other caller.
    if (!kind)
        throw cli::BadArgument("TIPO: \"" + args[0] + "\" não é um tipo de documento");
    TZURoValidador validador;
    validador.SetTipoDocto(*kind);
    validador.SetDocumento(args[1]);
    // Kind, number and complement are all set before Formatar reads them; without a UF the
    // complement is empty.
    validador.SetComplemento(args.size() > 2 ? args[2] : std::string());
    out << validador.Formatar() << '\n';
    return 0;
}

} // namespace utilcheck
