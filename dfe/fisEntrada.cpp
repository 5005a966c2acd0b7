/*
 * Refuses XML text that is too long or carries a document type declaration, by throwing
 * EZURoDFeException. The declaration is sought only in the prologue: blanks, processing
 * instructions and comments are skipped, and the first other markup decides.
 */
#include "fisEntrada.h"

#include <string>

#include "ZURoDFeException.h"

void ChecarTamanho(std::string_view texto, std::size_t limite, std::string_view oQue)
{
    if (texto.size() <= limite)
        return;
    throw EZURoDFeException(std::string(oQue) + " recusado pelo tamanho: " + std::to_string(texto.size()) +
                            " bytes, acima do limite de " + std::to_string(limite) + " bytes");
}

bool TemDoctype(std::string_view texto)
{
    size_t p = texto.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (p < texto.size()) {
        // Unsigned, so that bytes from 0x80 up are not negative and taken for blanks.
        const unsigned char c = static_cast<unsigned char>(texto[p]);
        if (c <= ' ') {
            ++p;
            continue;
        }
        if (c != '<')
            return false;
        const std::string_view resto = texto.substr(p);
        std::string_view fecho;
        if (resto.starts_with("<?"))
            fecho = "?>";
        else if (resto.starts_with("<!--"))
            fecho = "-->";
        else {
            // Letter case aside: no parser takes "<!doctype", but no document needs it either.
            constexpr std::string_view kDoctype = "doctype";
            if (!resto.starts_with("<!") || resto.size() < 2 + kDoctype.size())
                return false;
            // The size check above keeps 2 + i in range; 0x20 turns "D" (0x44) into "d" (0x64).
            for (size_t i = 0; i < kDoctype.size(); ++i)
                if ((resto[2 + i] | 0x20) != kDoctype[i])
                    return false;
            return true;
        }
        // Starting at 2 keeps "<?>" from closing itself with its own question mark.
        const size_t fim = resto.find(fecho, 2);
        if (fim == std::string_view::npos)
            return false;
        p += fim + fecho.size();
    }
    return false;
}

void ChecarTextoXml(std::string_view texto, std::size_t limite, std::string_view oQue)
{
    // Size goes first, so the scan never runs over more than limite bytes.
    ChecarTamanho(texto, limite, oQue);
    if (TemDoctype(texto))
        throw EZURoDFeException(kMensagemDoctype);
}
