// Schema identification and file names, and the contingency key of notes printed on security paper.

#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisNFe.h"
#include "fisTimeZone.h"

namespace nfe
{

// The tests run in order and the first match wins. Text with none of the four markers, an empty
// string included, falls back to schNfe. An event is told apart by its tpEvento code, and one
// whose code is absent or not listed counts as schEnvCCe.
TSchemaNFe TZURoNFe::IdentificaSchema(const std::string& AXML) const
{
    if (AXML.find("<infNFe") != std::string::npos)
        return TSchemaNFe::schNfe;
    if (AXML.find("<infCanc") != std::string::npos)
        return TSchemaNFe::schcancNFe;
    if (AXML.find("<infInut") != std::string::npos)
        return TSchemaNFe::schInutNFe;
    if (AXML.find("<infEvento") == std::string::npos)
        return TSchemaNFe::schNfe;

    std::string tpEvento;
    const std::string abre = "<tpEvento>";
    const size_t inicio = AXML.find(abre);
    if (inicio != std::string::npos) {
        const size_t de = inicio + abre.size();
        const size_t ate = AXML.find("</tpEvento>", de);
        // Without a closing tag the rest of the text is taken, which matches a code below only
        // when nothing but blanks follows the code.
        tpEvento = TrimText(AXML.substr(de, ate == std::string::npos ? std::string::npos : ate - de));
    }
    if (tpEvento == "110111")
        return TSchemaNFe::schEnvEventoCancNFe;
    if (tpEvento == "210200" || tpEvento == "210210" || tpEvento == "210220" || tpEvento == "210240")
        return TSchemaNFe::schEnvConfRecebto;
    if (tpEvento == "110140")
        return TSchemaNFe::schEnvEPEC;
    return TSchemaNFe::schEnvCCe;
}

std::string TZURoNFe::GerarNomeArqSchema(TLayOut Layout, double Versao)
{
    // A layout with no schema name ends here with an empty result; otherwise FindSchemaFile fills
    // arquivo.
    const std::string nome = SchemaNameForService(TLayOutToServiceName(Layout));
    if (nome.empty())
        return {};
    std::string arquivo;
    FindSchemaFile(nome, Versao, arquivo);
    return arquivo;
}

std::string TZURoNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double Versao)
{
    if (Versao == 0)
        return {};
    std::string nome = TSchemaNFeToEventSchemaStem(ASchemaEventoNFe);
    if (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC)
        nome += GetNomeModeloDFe();
    // Version 1 ends the name in "_v1.00.xsd". The path is only composed, with no look at the
    // disk.
    return Configuracoes().Arquivos().PathSchemas() + nome + "_v" +
           FloatToTextWithSeparator(Versao, '.', "0.00") + ".xsd";
}

// Modulo 11 over fixed weights, one per position. A body of zeros ending in 1 sums 2, so the digit
// is 11 - 2 = 9; remainders 0 and 1 give 0. A wrong length or a non-digit also gives 0, so callers
// can't tell that case from a real 0.
int TZURoNFe::ContingencyKeyDigit(const std::string& Corpo)
{
    static const std::string pesos = "43298765432987654329876543298765432";
    if (Corpo.size() != pesos.size())
        return 0;
    int soma = 0;
    for (size_t i = 0; i < pesos.size(); ++i) {
        if (Corpo[i] < '0' || Corpo[i] > '9')
            return 0;
        soma += (Corpo[i] - '0') * (pesos[i] - '0');
    }
    const int resto = soma % 11;
    return resto <= 1 ? 0 : 11 - resto;
}

// The body must come to the 35 positions ContingencyKeyDigit expects: 2 state, 1 emission type, 14
// document, 14 total, 1 and 1 tax flags, 2 day. The digit makes 36.
std::string TZURoNFe::GerarChaveContingencia(const TNFe& FNFe) const
{
    const bool exterior = FNFe.Dest.EnderDest.UF == "EX";

    std::string corpo;
    // The state: the first two digits of the city code of the recipient (outgoing note) or of
    // the issuer (incoming note); 99 abroad.
    if (exterior) {
        corpo = "99";
    } else {
        const int cMun =
            FNFe.Ide.tpNF == TfisTipoNFe::tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
        // City 3550308 gives "35".
        corpo = ZeroPadInt(cMun, 7).substr(0, 2);
    }

    switch (FNFe.Ide.tpEmis) {
    case TfisTipoEmissao::teContingencia:
    case TfisTipoEmissao::teFSDA:
    case TfisTipoEmissao::teSVCAN:
    case TfisTipoEmissao::teSVCRS:
        corpo += TfisTipoEmissaoToCode(FNFe.Ide.tpEmis);
        break;
    default:
        corpo += "0";
    }

    if (exterior) {
        corpo += std::string(14, '0');
    } else {
        std::string doc = TrimText(FNFe.Dest.CNPJCPF);
        if (doc.size() > 14)
            doc.resize(14);
        // An 11-digit document gets three leading zeros.
        corpo += std::string(14 - doc.size(), '0') + doc;
    }

    corpo += ZeroPadInt(FNFe.Total.ICMSTot.vNF.RoundTo(2).units() / 100, 14);
    corpo += FNFe.Total.ICMSTot.vICMS.IsZero() ? "2" : "1";
    corpo += FNFe.Total.ICMSTot.vST.IsZero() ? "2" : "1";
    corpo += ZeroPadInt(DecodeDateTime(FNFe.Ide.dEmi).day, 2);

    return corpo + std::to_string(ContingencyKeyDigit(corpo));
}

} // namespace nfe
