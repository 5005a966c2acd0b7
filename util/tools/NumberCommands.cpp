// util-check commands of the number routines:
//   util-check round VALUE DECIMALS   NBR 5891 rounding, e.g. "round 93779,055 2" -> 93779,06
//   util-check format VALUE MASK      number mask, e.g. "format 1234567.891 ,0.00" -> 1.234.567,89
//   util-check format KIND NUMBER [UF] a document in its printed layout, e.g. "format cpf 11144477735"
// VALUE may use "," or "." as the decimal separator.

#include <charconv>
#include <cstdlib>
#include <ostream>
#include <sstream>

#include "CheckCommands.h"
#include "ValidatorCommands.h"
#include "ZURoNumbers.h"

namespace
{

bool parseInt(const std::string& text, int& value)
{
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

int roundCommand(const std::vector<std::string>& args, std::ostream& out)
{
    int decimals = 0;
    if (args.size() != 2 || !parseInt(args[1], decimals)) {
        out << "uso: util-check round VALOR DECIMAIS\n";
        return 2;
    }
    const double rounded = RoundNBR5891(ParseDecimalText(args[0]), decimals);
    out << FormatDecimalComma(rounded, BuildDecimalMask(std::abs(decimals), false)) << '\n';
    return 0;
}

int formatCommand(const std::vector<std::string>& args, std::ostream& out)
{
    // A document kind as first word selects the document layout; anything else is a number.
    std::ostringstream document;
    if (const int rc = utilcheck::FormatDocumentCommand(args, document); rc != 2) {
        out << document.str();
        return rc;
    }
    if (args.size() != 2) {
        out << "uso: util-check format VALOR MASCARA\n";
        return 2;
    }
    out << FormatDecimalComma(ParseDecimalText(args[0]), args[1]) << '\n';
    return 0;
}

const utilcheck::CheckCommandRegistrar roundRegistrar("round", "VALOR DECIMAIS", roundCommand);
const utilcheck::CheckCommandRegistrar formatRegistrar("format", "VALOR MASCARA | TIPO NUMERO [UF]",
                                                       formatCommand);

} // namespace
