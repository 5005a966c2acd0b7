// util-check commands of the number routines:
//   util-check round VALUE DECIMALS   NBR 5891 rounding, e.g. "round 93779,055 2" -> 93779,06
//   util-check format VALUE MASK      number mask, e.g. "format 1234567.891 ,0.00" -> 1.234.567,89
//   util-check format KIND NUMBER [UF] a document in its printed layout, e.g. "format cpf 11144477735"
// VALUE may use "," or "." as the decimal separator.

#include <cstdlib>
#include <ostream>

#include "CheckCommands.h"
#include "ValidatorCommands.h"
#include "ZURoNumbers.h"

namespace
{

int roundCommand(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 2, 2);
    const double value = cli::DecimalArg("VALOR", args[0]);
    // The rounding works on at most 400 decimal places either side.
    const int decimals = cli::IntArg("DECIMAIS", args[1], -400, 400);
    const double rounded = RoundNBR5891(value, decimals);
    out << FormatDecimalComma(rounded, BuildDecimalMask(std::abs(decimals), false)) << '\n';
    return 0;
}

int formatCommand(const std::vector<std::string>& args, std::ostream& out)
{
    // A document kind as first word selects the document layout; anything else is a number.
    if (!args.empty() && utilcheck::IsDocumentKind(args[0]))
        return utilcheck::FormatDocumentCommand(args, out);
    cli::ArgCount(args, 2, 2);
    out << FormatDecimalComma(cli::DecimalArg("VALOR", args[0]), args[1]) << '\n';
    return 0;
}

const utilcheck::CheckCommandRegistrar roundRegistrar("round", "VALOR DECIMAIS", roundCommand);
const utilcheck::CheckCommandRegistrar formatRegistrar("format", "VALOR MASCARA | TIPO NUMERO [UF]",
                                                       formatCommand);

} // namespace
