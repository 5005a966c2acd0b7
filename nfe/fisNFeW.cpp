// The frame of the NF-e writer: options, access key, the root elements, the body order, the NFC-e
// supplement, the signature, the protocol wrapper, and the identification and party groups.

#include "fisNFeW.h"

#include <algorithm>

#include "ZURoText.h"
#include "ZURoValidador.h"
#include "ZURoDFeUtil.h"
#include "fisChaveAcesso.h"
#include "fisTimeZone.h"
#include "fisUF.h"
#include "fisXmlTexto.h"

namespace nfe
{

namespace
{

// Goes into the xmlns of both the nfeProc wrapper and the NFe element, so the two stay in step.
constexpr const char* kNameSpace = "http://www.portalfiscal.inf.br/nfe";

// Nothing but blanks and control characters (what the generator trims away).
bool semTexto(std::string_view s)
{
    // Without the cast, an accented byte of 0x80 or more would be negative where char is signed
    // and would pass for a control character, making a text of accents look empty.
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

// Not the exact opposite of semTexto: blank, tab, CR and LF are the characters skipped here, so a
// lone 0x01 counts as text here and as no text there. An empty string gives false.
bool temTexto(std::string_view s)
{
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// City table, key and CSRT.

int TTabelaMunicipios::CodigoPorNome(const std::string&, const std::string&, const std::string&)
{
    // The base table finds no city. 0 is also the value that NormalizarMunicipioUF reads as "no
    // code yet".
    return 0;
}

// UF is an output: it is cleared along with the empty name, so a caller does not keep an old state
// beside a city that was not found.
std::string TTabelaMunicipios::NomePorCodigo(int, std::string& UF, const std::string&)
{
    UF.clear();
    return {};
}

// ---------------------------------------------------------------------------------------------
// Field helpers.

TNFeW::TNFeW(TNFe& AOwner) : NFe(AOwner)
{
    Gerador.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
    // A line break inside a value reaches the XML as this one character, because wStr leaves CR
    // and LF for the generator.
    Gerador.Opcoes.QuebraLinha.assign(1, ';');
}

// Three ways out, tried from the cheapest: "VENDA" in natOp (1 to 60) is appended directly; an
// empty xFant (occ 0) returns in silence; an empty natOp (occ 1) goes on to the generator, which
// decides on the alert. Sizes are compared with valor.size(), so they count bytes. A negative max
// keeps an empty optional value from being dropped here.
void TNFeW::wStr(std::string_view ID, std::string_view TAG, int min, int max, int occ, std::string_view valor,
                 std::string_view desc)
{
    // Plain text within its sizes goes straight into the document; anything that needs cleaning,
    // escaping, an alert or the TXT twin takes the generator's full path.
    if (!valor.empty() && static_cast<int>(valor.size()) >= min && static_cast<int>(valor.size()) <= max &&
        EscritaDireta() && IsPlainXmlText(valor)) {
        AnexarElemento(TAG, valor);
        return;
    }
    // An optional element without a value writes nothing and raises no alert; only the TXT twin
    // needs to hear of it.
    if (occ == 0 && max >= 0 && EscritaDireta() && semTexto(valor))
        return;
    // Control characters inside a value (a TAB from a product name) become blanks; line breaks
    // stay for the generator, which writes them as its line-break text.
    bool controle = false;
    // Looks before copying, so a value without control characters goes on without touching FTexto.
    for (char c : valor)
        controle |= static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n';
    if (controle) {
        // valor is a view, so the cleaned copy has to live in the FTexto member until wCampo
        // returns. The next value that needs cleaning overwrites it, so no view of FTexto may be
        // kept after this call.
        FTexto.assign(valor);
        for (char& c : FTexto)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n')
                c = ' ';
        valor = FTexto;
    }
    Gerador.wCampo(TfisTipoCampo::tcStr, ID, TAG, min, max, occ, TfisValor(valor), desc);
}

// True when the document is bare XML: no TXT layout loaded, no indentation, no validate-only run
// and no tag prefix. Each of these asks for work that is left to wCampo, so an option of that kind
// added to the generator has to be tested here too, or wStr and wDec will bypass it.
bool TNFeW::EscritaDireta() const
{
    return Gerador.LayoutArquivoTXT.Empty() && !Gerador.Opcoes.IdentarXML && !Gerador.Opcoes.SomenteValidar &&
           Gerador.Prefixo.empty();
}

void TNFeW::AnexarElemento(std::string_view TAG, std::string_view conteudo)
{
    Gerador.wElementoPronto(TAG, conteudo);
}

void TNFeW::wInt(std::string_view ID, std::string_view TAG, int min, int max, int occ, std::int64_t valor,
                 std::string_view desc)
{
    Gerador.wCampo(TfisTipoCampo::tcInt, ID, TAG, min, max, occ, TfisValor(static_cast<long long>(valor)), desc);
}

// The TfisDataHora wrapper hands the value over as a date and time, not as the plain number that
// wDecD passes.
void TNFeW::wDat(std::string_view ID, std::string_view TAG, int min, int max, int occ, TDateTime valor,
                 std::string_view desc)
{
    Gerador.wCampo(TfisTipoCampo::tcDat, ID, TAG, min, max, occ, TfisValor(TfisDataHora{valor}), desc);
}

void TNFeW::wHor(std::string_view ID, std::string_view TAG, int min, int max, int occ, TDateTime valor,
                 std::string_view desc)
{
    Gerador.wCampo(TfisTipoCampo::tcHor, ID, TAG, min, max, occ, TfisValor(TfisDataHora{valor}), desc);
}

// Writes a Money by integer arithmetic alone: scale to the wanted decimals, round, then lay the
// digits down from right to left. With two decimals 12.345 gives "12.34" and 12.355 gives "12.36".
// Any occ other than 1 makes the field optional, which here means that a zero amount is omitted.
void TNFeW::wDec(std::string_view ID, std::string_view TAG, int decimais, int min, int max, int occ, Money valor,
                 std::string_view desc)
{
    // An optional zero is left out; otherwise the exact amount is rounded on its decimal digits
    // (NBR 5891: above half up, below half down, exactly half to the even digit) and written as
    // text, so it never passes through a double.
    if (occ != 1 && valor.IsZero())
        return;
    std::int64_t unidades = valor.units();
    int casas = decimais;
    // Decimals are dropped just for whole amounts: with the option on, 12 is written as "12",
    // while 12.5 keeps its places and becomes "12.50".
    if (Gerador.Opcoes.SuprimirDecimais && unidades % Money::kScale == 0)
        casas = 0;
    // Callers give min and max as digit counts, and the separator takes one character more. The 15
    // of wVal becomes 16 here: 13 integer digits, the separator and 2 decimals.
    if (!Gerador.Opcoes.SuprimirDecimais) {
        ++min;
        ++max;
    }
    // The sign is set apart so that rounding works on the magnitude: -12.345 becomes -12.34, just
    // as 12.345 becomes 12.34. The negation below is done unsigned because the lowest 64-bit value
    // has no positive signed counterpart.
    const bool negativo = unidades < 0;
    // Magnitude in units of the last written decimal (up to four exact places).
    std::uint64_t resto = negativo ? 0 - static_cast<std::uint64_t>(unidades) : static_cast<std::uint64_t>(unidades);
    // Money holds four decimals, so a field that asks for more gets four computed digits and zeros
    // for the rest.
    const int exatas = casas > 4 ? 4 : casas;
    static constexpr std::uint64_t kPotencia[] = {10000, 1000, 100, 10, 1};
    // Units per last written decimal: two decimals give 100, four give 1, and with 1 there is no
    // remainder and nothing to round.
    const std::uint64_t divisor = kPotencia[exatas];
    // For 12.345, 123450 units divided by 100 give q = 1234 and r = 50, exactly half; q is even
    // and stays. For 12.355, q = 1235 is odd and goes up to 1236.
    std::uint64_t q = resto / divisor;
    const std::uint64_t r = resto % divisor;
    if (divisor > 1 && (r * 2 > divisor || (r * 2 == divisor && (q & 1) != 0)))
        ++q;

    // Filled from the end towards the start, since division yields the last digit first. The text
    // is what lies between p and fim, with no terminating zero.
    char buffer[48];
    char* fim = buffer + sizeof buffer;
    char* p = fim;
    // Places beyond the fourth: a field with six decimals gets two zeros here, before the four
    // real ones are placed to their left.
    for (int i = exatas; i < casas; ++i)
        *--p = '0';
    for (int i = 0; i < exatas; ++i) {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    }
    if (casas > 0)
        *--p = Gerador.Opcoes.DecimalChar;
    // A do-while, so an amount below one still gets its integer digit: 0.05 becomes "0.05", not
    // ".05".
    do {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    } while (q != 0);
    // Tested on the finished digits, because rounding decides it: -0.004 with two decimals has
    // become "0.00" and takes no sign, while -0.006 has become "0.01" and does.
    if (negativo) {
        // No sign on an amount that rounds to zero.
        bool zero = true;
        for (const char* c = p; c < fim; ++c)
            zero &= *c == '0' || *c == Gerador.Opcoes.DecimalChar;
        if (!zero)
            *--p = '-';
    }
    // Zeros on the left up to the minimum length; the test on p keeps a large min from running
    // past the start of the buffer.
    while (fim - p < min && p > buffer)
        *--p = '0';
    // A text longer than max is not cut: it goes to wCampo with its limits, so that the generator
    // can judge the size. It goes with occ 1 because an optional zero has already returned above,
    // and what is left has to be written.
    const std::string_view texto(p, static_cast<size_t>(fim - p));
    if (static_cast<int>(texto.size()) <= max && EscritaDireta())
        AnexarElemento(TAG, texto);
    else
        Gerador.wCampo(TfisTipoCampo::tcStr, ID, TAG, min, max, 1, TfisValor(texto), desc, false);
}

// For values held as double. Nothing is rounded here: tipo tells the generator which format to
// apply, so the half-to-even rule of wDec does not cover these fields.
void TNFeW::wDecD(std::string_view ID, std::string_view TAG, TfisTipoCampo tipo, int min, int max, int occ,
                  double valor, std::string_view desc)
{
    Gerador.wCampo(tipo, ID, TAG, min, max, occ, TfisValor(valor), desc);
}

// Percentages follow the layout: from 3.10 on, four decimals and up to seven digits (18 becomes
// "18.0000"); before that, two decimals and up to five ("18.00"). Usar_tcDe4 is set at the start
// of GerarXml, so the result depends on the version of the document being generated.
void TNFeW::wRate(std::string_view ID, std::string_view TAG, int occ, Money valor, std::string_view desc)
{
    if (Usar_tcDe4)
        wDec(ID, TAG, 4, 1, 7, occ, valor, desc);
    else
        wDec(ID, TAG, 2, 1, 5, occ, valor, desc);
}

// Amounts in currency: two decimals, at most 15 digits. With occ 0 a zero amount leaves no
// element.
void TNFeW::wVal(std::string_view ID, std::string_view TAG, int occ, Money valor, std::string_view desc)
{
    wDec(ID, TAG, 2, 1, 15, occ, valor, desc);
}

// The issuer's state, taken from Ide.cUF, and the offset in lido go to the formatter together.
// Callers ask for exactly 25 characters: 19 of date and time and 6 of offset.
std::string TNFeW::DataHoraComFuso(TDateTime valor, const TFusoLido& lido) const
{
    return FormatXmlDateTimeZone(valor, UFCodeToAbbrev(NFe.Ide.cUF), lido);
}

bool TNFeW::ForcarTag938() const
{
    // The option is weighed against the environment of this document, so the same setting can give
    // true in production and false in homologation. A value without a case of its own forces
    // nothing.
    switch (Opcoes.ForcarGerarTagRejeicao938) {
    case TForcarGeracaoTag::fgtSempre:
        return true;
    case TForcarGeracaoTag::fgtSomenteProducao:
        return NFe.Ide.tpAmb == TfisTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao:
        return NFe.Ide.tpAmb == TfisTipoAmbiente::taHomologacao;
    default:
        return false;
    }
}

// Same choice by environment as ForcarTag938, but a sale to anyone other than a final consumer
// gives false before the option is looked at.
bool TNFeW::ForcarTag906() const
{
    if (NFe.Ide.indFinal != TfisConsumidorFinal::cfConsumidorFinal)
        return false;
    switch (Opcoes.ForcarGerarTagRejeicao906) {
    case TForcarGeracaoTag::fgtSempre:
        return true;
    case TForcarGeracaoTag::fgtSomenteProducao:
        return NFe.Ide.tpAmb == TfisTipoAmbiente::taProducao;
    case TForcarGeracaoTag::fgtSomenteHomologacao:
        return NFe.Ide.tpAmb == TfisTipoAmbiente::taHomologacao;
    default:
        return false;
    }
}

// KeepDigits takes the "NFe" prefix off the Id and leaves the digits of the key. The Id is set by
// GerarXml or by whoever filled the document; without one the name is just "-nfe.xml".
std::string TNFeW::ObterNomeArquivo() const
{
    return KeepDigits(NFe.infNFe.ID) + "-nfe.xml";
}

// ---------------------------------------------------------------------------------------------
// Frame.

bool TNFeW::GerarXml()
{
    // The result of the whole generation is whether this list is still empty at the end, so alerts
    // left from an earlier run have to go first.
    Gerador.ListaDeAlertas.Clear();
    FVer = NFe.infNFe.Versao();
    // The version is a floating-point number, and 3.10 has no exact binary form. The small margin
    // keeps a value a hair below it from being taken for an older layout.
    Usar_tcDe4 = FVer >= 3.10 - 1e-9;
    const std::string versaoStr = NFe.infNFe.VersaoStr();
    // VersaoStr is the whole attribute: in versao="4.00" the number starts at position 8 and takes
    // four characters, giving "4.00". The length test keeps substr within a shorter text, which
    // yields an empty version.
    FVersao = versaoStr.size() >= 12 ? versaoStr.substr(8, 4) : std::string();

    // Access key and Id; the numeric code drawn here is written back, so the next generation
    // gives the same key.
    const std::string emitente = temTexto(NFe.Avulsa.CNPJ) ? NFe.Avulsa.CNPJ : NFe.Emit.CNPJCPF;
    // The key takes the official code of the emission type, not the position of the value in the
    // enum.
    const int tpEmis = std::atoi(TfisTipoEmissaoToCode(NFe.Ide.tpEmis).c_str());
    FChaveNFe = BuildAccessKey(NFe.Ide.cUF, NFe.Ide.dEmi, emitente, NFe.Ide.serie, NFe.Ide.nNF, tpEmis,
                               NFe.Ide.cNF, NFe.Ide.modelo);
    // Id, check digit and numeric code must be in place before the body is written: GerarIde takes
    // cNF from the Id and cDV from Ide, and the signature refers to the Id.
    NFe.infNFe.ID = "NFe" + FChaveNFe;
    NFe.Ide.cDV = AccessKeyCheckDigit(FChaveNFe);
    NFe.Ide.cNF = AccessKeyNumericCode(FChaveNFe);

    // A layout left from an earlier run would keep EscritaDireta false and send every field down
    // the slower path, so it is cleared even when no TXT is wanted.
    Gerador.LayoutArquivoTXT.Clear();
    if (Opcoes.GerarTXTSimultaneamente)
        ObterLayoutTXT(FVersao, Gerador.LayoutArquivoTXT);
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ArquivoFormatoTXT.clear();
    // A size estimate that spares reallocations as the text grows: 10 items reserve 9024 bytes. It
    // is not a limit.
    Gerador.ArquivoFormatoXML.reserve(1024 + static_cast<size_t>(NFe.Det.Count()) * 800);

    // A protocol number means the document was already authorized and goes inside nfeProc together
    // with its protocol. The flag is passed on to GerarFinal, which has to close exactly what is
    // opened here.
    const bool comProtocolo = !NFe.procNFe.nProt.empty();
    if (comProtocolo)
        Gerador.wGrupo("nfeProc " + versaoStr + " xmlns=\"" + kNameSpace + "\"", "");
    Gerador.wGrupo(std::string("NFe xmlns=\"") + kNameSpace + "\"", "");
    Gerador.wGrupo("infNFe " + versaoStr + " Id=\"" + NFe.infNFe.ID + "\"", "A01");
    // Position just after the opening tag of infNFe; with fimConteudo it marks the body without
    // its own tags, which ConteudoInfNFe hands out.
    const size_t inicioConteudo = Gerador.ArquivoFormatoXML.size();
    GerarInfNFe();
    const size_t fimConteudo = Gerador.ArquivoFormatoXML.size();
    Gerador.wGrupo("/infNFe");
    // Snapshot of the generator right after infNFe closes and before anything that changes with
    // signing. GerarXmlAposAssinar returns to this point, so any further generator state that
    // GerarFinal alters would have to be saved here too. The initializers follow the order of the
    // struct's fields.
    FFimInfNFe = {true,
                  comProtocolo,
                  Gerador.ArquivoFormatoXML.size(),
                  Gerador.ListaDeAlertas.Count(),
                  Gerador.FTagNivel,
                  Gerador.IDNivel,
                  Gerador.Opcoes.FNivelIdentacao,
                  inicioConteudo,
                  fimConteudo};
    GerarFinal(comProtocolo);
    return Gerador.ListaDeAlertas.Empty();
}

// Gives the positions of the infNFe content inside ArquivoFormatoXML. It returns false, leaving
// both outputs untouched, when nothing was generated or the text is now shorter than at the
// snapshot. The positions hold until the XML is next changed.
bool TNFeW::ConteudoInfNFe(size_t& inicio, size_t& fim) const
{
    if (!FFimInfNFe.valido || Gerador.ArquivoFormatoXML.size() < FFimInfNFe.tamanhoXML)
        return false;
    inicio = FFimInfNFe.inicioConteudo;
    fim = FFimInfNFe.fimConteudo;
    return true;
}

// Rewrites just the tail after infNFe (supplement, signature, protocol), leaving the signed part
// byte for byte as it was. Changes made to the document's body since GerarXml are therefore not
// picked up here; they need a full GerarXml.
bool TNFeW::GerarXmlAposAssinar()
{
    const bool comProtocolo = !NFe.procNFe.nProt.empty();
    // The tail can be redone alone if what precedes it still fits. The nfeProc opening lies before
    // the cut, so gaining or losing a protocol forces a full run, as do a TXT twin, a missing
    // snapshot, and a text or alert list shorter than when the snapshot was taken.
    if (!FFimInfNFe.valido || FFimInfNFe.comProtocolo != comProtocolo || Opcoes.GerarTXTSimultaneamente ||
        !Gerador.LayoutArquivoTXT.Empty() || Gerador.ArquivoFormatoXML.size() < FFimInfNFe.tamanhoXML ||
        Gerador.ListaDeAlertas.Count() < FFimInfNFe.alertas)
        return GerarXml();
    Gerador.ArquivoFormatoXML.resize(FFimInfNFe.tamanhoXML);
    // Drops the alerts of the old tail, last one first, and keeps those of the body, so the result
    // still reports a problem found in the first run.
    while (Gerador.ListaDeAlertas.Count() > FFimInfNFe.alertas)
        Gerador.ListaDeAlertas.Delete(Gerador.ListaDeAlertas.Count() - 1);
    Gerador.FTagNivel = FFimInfNFe.tagNivel;
    Gerador.IDNivel = FFimInfNFe.idNivel;
    Gerador.Opcoes.FNivelIdentacao = FFimInfNFe.nivelIdentacao;
    GerarFinal(comProtocolo);
    return Gerador.ListaDeAlertas.Empty();
}

void TNFeW::GerarFinal(bool comProtocolo)
{
    // The supplement stands between infNFe and the signature and exists when a QR code text was
    // set, whatever the model.
    if (!NFe.infNFeSupl.qrCode.empty())
        GerarInfNFeSupl();

    const TSignature& sig = NFe.signature;
    bool assinatura = false;
    // The two conditional cases are not opposites: one needs all three parts of the signature, the
    // other needs all three empty. A signature with, say, a digest but no certificate is written
    // under taSempre alone.
    switch (Opcoes.GerarTagAssinatura) {
    case TfisTagAssinatura::taSempre:
        assinatura = true;
        break;
    case TfisTagAssinatura::taNunca:
        break;
    case TfisTagAssinatura::taSomenteSeAssinada:
        assinatura = !sig.DigestValue.empty() && !sig.SignatureValue.empty() && !sig.X509Certificate.empty();
        break;
    case TfisTagAssinatura::taSomenteParaNaoAssinada:
        assinatura = sig.DigestValue.empty() && sig.SignatureValue.empty() && sig.X509Certificate.empty();
        break;
    }
    if (assinatura) {
        // The reference must equal the Id of infNFe, which is "NFe" plus the key. Only the digits
        // are taken from the Id, because the prefix is already in the text above.
        NFe.signature.URI = "#NFe";
        NFe.signature.URI += KeepDigits(NFe.infNFe.ID);
        // The signature has a generator of its own, so it has to be told to indent or not like the
        // rest of the document.
        NFe.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
        NFe.signature.GerarXML();
        Gerador.wTexto(NFe.signature.Gerador.ArquivoFormatoXML);
    }
    Gerador.wGrupo("/NFe");
    if (comProtocolo) {
        GerarProtNFe();
        Gerador.wGrupo("/nfeProc");
    }
    Gerador.gtAjustarRegistros(NFe.infNFe.ID);
}

void TNFeW::GerarInfNFe()
{
    // The calls follow the element order of the layout; moving one changes the document's
    // structure, not just its looks. Most groups decide for themselves whether they have anything
    // to write, while the conditions below depend on model and version.
    GerarIde();
    GerarEmit();
    GerarAvulsa();
    // An NFC-e (model 65) may go without a buyer, so the group needs a document number, a foreign
    // id or a foreign address. For any other model it is written regardless, and missing data
    // shows up as alerts.
    if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() || NFe.Dest.EnderDest.UF == "EX" ||
        NFe.Ide.modelo != 65)
        GerarDest();
    GerarRetirada();
    GerarEntrega();
    GerarAutXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // In layout 3.10 payments are written for model 65 but not for 55; from 4.00 on, for both.
    if ((FVer >= 3.0 && NFe.Ide.modelo != 55) || FVer >= 4.0)
        GerarPag();
    if (FVer >= 4.0)
        GerarInfIntermed();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    if (FVer >= 4.0)
        GerarInfRespTec();
}

void TNFeW::GerarInfNFeSupl()
{
    Gerador.wGrupo("infNFeSupl", "ZX01");
    // Works on a copy, since the text is wrapped or escaped below while the document keeps the
    // plain one.
    std::string qr = NFe.infNFeSupl.qrCode;
    // A version-1 text (no "?p=") goes inside a CDATA section, unless it holds markup: the
    // reader finds tags by their text, so a "<" inside the section would read back as elements
    // of the document. Any other text is escaped.
    if (qr.find("?p=") == std::string::npos && qr.find('<') == std::string::npos &&
        qr.find("]]>") == std::string::npos)
        qr = "<![CDATA[" + qr + "]]>";
    else
        qr = EscapeXmlChars(qr);
    // The text is already wrapped or escaped, so the closing false keeps the generator from
    // treating it again: a second pass would turn "&amp;" into "&amp;amp;". urlChave below follows
    // the same rule.
    Gerador.wCampo(TfisTipoCampo::tcStr, "ZX02", "qrCode", 100, 600, 1, TfisValor(qr),
                   "Texto com o QR-Code impresso no DANFE NFC-e.", false);
    if (FVer >= 4.0)
        Gerador.wCampo(TfisTipoCampo::tcStr, "ZX03", "urlChave", 21, 85, 1, TfisValor(EscapeXmlChars(NFe.infNFeSupl.urlChave)),
                       "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    Gerador.wGrupo("/infNFeSupl");
}

void TNFeW::GerarProtNFe()
{
    const TProcNFe& p = NFe.procNFe;
    // The protocol's texts come from the authority or from a file: escaped, so they cannot
    // break the document.
    auto esc = [](const std::string& s) { return NormalizeXmlText(false, s, false, false, ""); };
    // The protocol is put together here as one string and handed over whole, so the field helpers
    // and their size checks and alerts play no part in it.
    std::string t;
    auto elemento = [&t](std::string_view tag, std::string_view valor) {
        t += '<';
        t += tag;
        t += '>';
        t += valor;
        t += "</";
        t += tag;
        t += '>';
    };
    t += "<protNFe ";
    t += NFe.infNFe.VersaoStr();
    t += "><infProt>";
    elemento("tpAmb", TfisTipoAmbienteToCode(p.tpAmb));
    elemento("verAplic", esc(p.verAplic));
    elemento("chNFe", esc(p.chNFe));
    std::string recebimento = FormatXmlDateTime(p.dhRecbto);
    // From layout 3.10 on the time carries its offset, worked out for the issuer's state at the
    // moment of receipt; older layouts stop at the seconds.
    if (FVer >= 3.10 - 1e-9)
        recebimento += p.dhRecbtoFuso.Para(UFCodeToAbbrev(NFe.Ide.cUF), p.dhRecbto);
    elemento("dhRecbto", recebimento);
    elemento("nProt", esc(p.nProt));
    elemento("digVal", esc(p.digVal));
    elemento("cStat", std::to_string(p.cStat));
    elemento("xMotivo", esc(p.xMotivo));
    // The two go together: a message without a code is still written with cMsg 0, and a code
    // without a message with an empty xMsg.
    if (p.cMsg > 0 || !p.xMsg.empty()) {
        elemento("cMsg", std::to_string(p.cMsg));
        elemento("xMsg", esc(p.xMsg));
    }
    t += "</infProt></protNFe>";
    Gerador.wTexto(t);
}

// ---------------------------------------------------------------------------------------------
// Identification.

void TNFeW::GerarIde()
{
    const TIde& ide = NFe.Ide;
    Gerador.wGrupo("ide", "B01");
    wInt("B02", "cUF", 2, 2, 1, ide.cUF, "Código do UF (Unidade da Federação)");
    // An alert does not hold the value back: the element above is already written, and the alert
    // makes GerarXml return false. The same pattern repeats in the groups below.
    if (!IsValidUFCode(ide.cUF))
        Gerador.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    // Taken from the key and not from ide.cNF, so the element cannot differ from the number inside
    // the key. Padded to its fixed eight places: 123 becomes "00000123".
    wStr("B03", "cNF", 8, 8, 1, ZeroPadNumber(AccessKeyNumericCode(NFe.infNFe.ID), 8),
         "Número da Nota Fiscal Eletrônica");
    wStr("B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    if (FVer < 4.0)
        wStr("B05", "indPag", 1, 1, 1, TfisIndicadorPagamentoToCode(ide.indPag), "Indicador da forma de pagamento");
    wInt("B06", "mod", 2, 2, 1, ide.modelo, "Modelo");
    wInt("B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
    wInt("B08", "nNF", 1, 9, 1, ide.nNF, "Número do Documento Fiscal");
    // Before 3.00, date and time are separate elements without an offset, and the time is written
    // only when there is a date. Later layouts join them in one 25-character text.
    if (FVer < 3.0) {
        wDat("B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão");
        wDat("B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt, "Data de saída ou entrada da mercadoria/produto");
        if (ide.dSaiEnt > 0)
            wHor("B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt, "Hora de saída ou entrada da mercadoria/produto");
    } else {
        wStr("B09", "dhEmi", 25, 25, 1, DataHoraComFuso(ide.dEmi, ide.dEmiFuso), "Data de emissão");
        // Model 65 has no exit date. The test for 0 is needed because an unset date would
        // otherwise be formatted as a real one.
        if (ide.modelo == 55 && ide.dSaiEnt != 0)
            wStr("B10", "dhSaiEnt", 25, 25, 0, DataHoraComFuso(ide.dSaiEnt, ide.dSaiEntFuso),
                 "Data de saída ou entrada da mercadoria/produto");
    }
    wStr("B11", "tpNF", 1, 1, 1, TfisTipoNFeToCode(ide.tpNF), "Tipo do Documento Fiscal");
    if (FVer >= 3.0)
        wStr("B11a", "idDest", 1, 1, 1, TfisDestinoOperacaoToCode(ide.idDest), "Destino da Operação");
    wInt("B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
    if (!IsValidCityCode(ide.cMunFG))
        Gerador.wAlerta("B12", "cMunFG", "Código do Município FG", "Conteúdo inválido");
    // References stand here in the layouts before 3.00 and at the end of the group from 3.00 on.
    // The two conditions exclude each other, so the list is written once.
    if (FVer < 3.0) {
        GerarNFref();
        // GerarNFref opens groups with ids of their own; the fields that follow belong to ide
        // again.
        Gerador.IDNivel = "B01";
    }
    wStr("B21", "tpImp", 1, 1, 1, TfisTipoImpressaoToCode(ide.tpImp), "Formato de Impressão do Documento Auxiliar");
    wStr("B22", "tpEmis", 1, 1, 1, TfisTipoEmissaoToCode(ide.tpEmis), "Forma de Emissão do DF-e");
    wInt("B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    wStr("B24", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(ide.tpAmb), "Identificação do Ambiente");
    wStr("B25", "finNFe", 1, 1, 1, TfisFinalidadeNFeToCode(ide.finNFe), "Finalidade de emissão da NFe");
    if (FVer >= 3.0) {
        wStr("B25a", "indFinal", 1, 1, 1, TfisConsumidorFinalToCode(ide.indFinal),
             "Indicador de Operação com Consumidor Final");
        wStr("B25b", "indPres", 1, 1, 1, TfisPresencaCompradorToCode(ide.indPres),
             "Indicador de Presença do Consumidor Final");
    }
    if (FVer >= 4.0)
        wStr("B25b", "indIntermed", 1, 1, 0, TindIntermedToCode(ide.indIntermed),
             "Indicador de Intermediador/marketplace");
    wStr("B26", "procEmi", 1, 1, 1, TfisProcessoEmissaoToCode(ide.procEmi), "Processo de emissão do DF-e");
    wStr("B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão do DF-e");
    // Either the date or the reason is enough to write both elements. Both are mandatory then, so
    // filling in one alone sends the other to the writer without a proper value.
    if (ide.dhCont > 0 || !ide.xJust.empty()) {
        if (FVer < 3.0)
            wStr("B28", "dhCont", 19, 19, 1, FormatXmlDateTime(ide.dhCont), "Data e Hora de entrada em contingencia");
        else
            wStr("B28", "dhCont", 25, 25, 1, DataHoraComFuso(ide.dhCont, ide.dhContFuso),
                 "Data e Hora de entrada em contingencia");
        wStr("B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa de entrada em contingencia");
    }
    if (FVer >= 3.0)
        GerarNFref();
    Gerador.wGrupo("/ide");
}

void TNFeW::GerarNFref()
{
    // Each entry gets its own NFref element, and the kinds are tested one by one: an entry with
    // two kinds filled in writes both inside the same element, and one with none filled in leaves
    // it empty.
    const TNFrefCollection& lista = NFe.Ide.NFref;
    for (int i = 0; i < lista.Count(); ++i) {
        const TNFrefCollectionItem& ref = *lista.GetItem(i);
        Gerador.wGrupo("NFref", "B12a");
        if (!ref.refNFe.empty() || !ref.refNFeSig.empty())
            GerarRefNFe(i);
        if (ref.RefNF.nNF > 0)
            GerarRefNF(i);
        if (ref.RefNFP.nNF > 0)
            GerarRefNFP(i);
        if (!ref.refCTe.empty())
            GerarRefCTe(i);
        if (!ref.RefECF.nCOO.empty())
            GerarRefECF(i);
        Gerador.wGrupo("/NFref");
    }
    // Counted after writing: with 1000 references all of them are in the document and the alert is
    // added on top; 999 pass without one.
    if (lista.Count() >= 1000)
        Gerador.wAlerta("B12a", "NFref", "Quantidade de Documento Fiscal",
                        "Número de ocorrências maior que o máximo permitido - Máximo 999");
}

void TNFeW::GerarRefNFe(int i)
{
    const TNFrefCollectionItem& ref = *NFe.Ide.NFref.GetItem(i);
    // When both are filled in, refNFe wins and refNFeSig is not written.
    if (!ref.refNFe.empty()) {
        Gerador.wCampo(TfisTipoCampo::tcEsp, "B13", "refNFe", 44, 44, 1, TfisValor(KeepDigits(ref.refNFe)),
                       "Chave de acesso das NF-e referenciadas");
        // The comparison catches a key typed with blanks or dots: its digits are written, but the
        // alert tells that the stored text was not a bare key.
        if (!IsValidAccessKey(ref.refNFe) || KeepDigits(ref.refNFe) != ref.refNFe)
            Gerador.wAlerta("B13", "refNFe", "Chave de acesso das NF-e referenciadas", "Conteúdo inválido");
    } else {
        Gerador.wCampo(TfisTipoCampo::tcEsp, "B13", "refNFeSig", 44, 44, 1, TfisValor(KeepDigits(ref.refNFeSig)),
                       "Chave de acesso das NF-e referenciadas");
    }
}

void TNFeW::GerarRefNF(int i)
{
    const TRefNF& r = NFe.Ide.NFref.GetItem(i)->RefNF;
    Gerador.wGrupo("refNF", "B14");
    wInt("B15", "cUF", 2, 2, 1, r.cUF, "Código do UF (Unidade da Federação)");
    if (!IsValidUFCode(r.cUF))
        Gerador.wAlerta("B15", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    Gerador.wCampo(TfisTipoCampo::tcEsp, "B16", "AAMM", 4, 4, 1, TfisValor(r.AAMM), "Ano e Mês");
    if (!IsValidYearMonth(r.AAMM))
        Gerador.wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
    Gerador.wCampoCNPJCPF("B17", "B17", r.CNPJ, true, true);
    wInt("B18", "mod", 2, 2, 1, r.modelo, "Modelo");
    // Which models may be referenced depends on the layout version, hence FVer in the call.
    if (!IsValidReferencedModel(r.modelo, FVer))
        Gerador.wAlerta("B18", "mod", "Modelo", "Modelo de documento inválido");
    wInt("B19", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
    wInt("B20", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
    Gerador.wGrupo("/refNF");
}

void TNFeW::GerarRefNFP(int i)
{
    const TRefNFP& r = NFe.Ide.NFref.GetItem(i)->RefNFP;
    Gerador.wGrupo("refNFP", "B20a");
    wInt("B20b", "cUF", 2, 2, 1, r.cUF, "Código do UF (Unidade da Federação)");
    if (!IsValidUFCode(r.cUF))
        Gerador.wAlerta("B20b", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    Gerador.wCampo(TfisTipoCampo::tcEsp, "B20c", "AAMM", 4, 4, 1, TfisValor(r.AAMM), "Ano e Mês");
    if (!IsValidYearMonth(r.AAMM))
        Gerador.wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
    Gerador.wCampoCNPJCPF("B20d", "B20e", r.CNPJCPF, true, true);
    wStr("B20f", "IE", 1, 14, 1, r.IE, "Inscrição Estadual");
    // The model is stored as text here, unlike in refNF. Starting from 0 keeps the value defined
    // if the text is not a number.
    std::int64_t modelo = 0;
    TfisValor(r.modelo).TryAsInteger(modelo);
    wInt("B20f", "mod", 2, 2, 1, modelo, "Modelo");
    wInt("B20g", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal");
    wInt("B20h", "nNF", 1, 9, 1, r.nNF, "Número do Documento Fiscal");
    Gerador.wGrupo("/refNFP");
}

void TNFeW::GerarRefCTe(int i)
{
    const std::string& ref = NFe.Ide.NFref.GetItem(i)->refCTe;
    Gerador.wCampo(TfisTipoCampo::tcEsp, "B20i", "refCTe", 44, 44, 1, TfisValor(KeepDigits(ref)),
                   "Chave de acesso do CT-e referenciado");
    // Same double test as in GerarRefNFe: the key has to be valid and stored as bare digits.
    if (!IsValidAccessKey(ref) || KeepDigits(ref) != ref)
        Gerador.wAlerta("B20i", "refCTe", "Chave de acesso do CT-e referenciado", "Conteúdo inválido");
}

void TNFeW::GerarRefECF(int i)
{
    const TRefECF& r = NFe.Ide.NFref.GetItem(i)->RefECF;
    Gerador.wGrupo("refECF", "B20j");
    wStr("B20k", "mod", 2, 2, 1, TfisECFModRefToCode(r.modelo), "Modelo");
    std::int64_t n = 0;
    TfisValor(r.nECF).TryAsInteger(n);
    wInt("B20l", "nECF", 3, 3, 1, n, "Número de ordem seqüencial do ECF");
    // Reset so that a counter that cannot be read does not inherit the ECF number parsed just
    // before.
    n = 0;
    TfisValor(r.nCOO).TryAsInteger(n);
    wInt("B20m", "nCOO", 6, 6, 1, n, "Número do Contador de Ordem de Operação - COO");
    Gerador.wGrupo("/refECF");
}

// ---------------------------------------------------------------------------------------------
// Parties.

void TNFeW::NormalizarMunicipioUF(int& cMun, std::string& xMun, std::string& UF, int cPais)
{
    // Runs before the option is looked at, so a foreign address gets its fixed city, name and
    // state even without a city table. The parameters are changed in place; the callers pass
    // copies and the document keeps its own data.
    if (cPais != 1058) {
        cMun = 9999999;
        xMun = "EXTERIOR";
        UF = "EX";
    }
    // The table pointer is tested before its Disponivel is called, so a writer without a table
    // stops here safely.
    if (!Opcoes.NormatizarMunicipios || !TabelaMunicipios || !TabelaMunicipios->Disponivel())
        return;
    // Name known, code missing: the code is looked up by name and state. The early return leaves
    // name and state as they came.
    if (cMun == 0 && xMun != "EXTERIOR") {
        cMun = TabelaMunicipios->CodigoPorNome(xMun, UF, Opcoes.PathArquivoMunicipios);
        return;
    }
    // Code known, name missing: the first two digits of a seven-digit city code are the state, so
    // 3550308 / 100000 gives 35. UF is emptied first because the table supplies it along with the
    // name; a code with an invalid state therefore leaves both empty, and the caller raises its
    // alert.
    if (xMun.empty() && cMun != 9999999) {
        UF.clear();
        if (IsValidUFCode(cMun / 100000))
            xMun = TabelaMunicipios->NomePorCodigo(cMun, UF, Opcoes.PathArquivoMunicipios);
    }
}

void TNFeW::GerarEmit()
{
    const TEmit& e = NFe.Emit;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02a", e.CNPJCPF, true, true);
    wStr("C03", "xNome", 2, 60, 1, e.xNome, "Razão Social ou Nome");
    wStr("C04", "xFant", 1, 60, 0, e.xFant, "Nome de Fantasia");
    GerarEnderEmit();
    // GerarEnderEmit moved the level to its own id; the fields below belong to the issuer group
    // again.
    Gerador.IDNivel = "C01";
    if (e.IE == "isento")
        // The lower-case word is not the exempt marker: it loses its letters and the element
        // goes out empty, which the authority refuses.
        Gerador.wAlerta("C17", "IE", "Inscrição Estadual", "Conteúdo inválido [isento]");
    // The exempt marker is kept as a word, while any other registration loses its punctuation:
    // "123.456" becomes "123456". Minimum 0 with occ 1 lets the element be written even when it is
    // empty.
    wStr("C17", "IE", 0, 14, 1, e.IE == "ISENTO" ? e.IE : KeepDigits(e.IE), "Inscrição Estadual");
    wStr("C18", "IEST", 2, 14, 0, e.IEST, "Inscrição Estadual do Substituto tributário");
    wStr("C19", "IM", 1, 15, 0, e.IM, "Inscrição Municipal");
    // CNAE goes along with the municipal registration: without IM it is left out even when filled
    // in.
    if (!e.IM.empty())
        wStr("C20", "CNAE", 7, 7, 0, e.CNAE, "Classificação Nacional de Atividades Econômicas");
    if (FVer >= 2.0)
        wStr("C21", "CRT", 1, 1, 1, TfisCRTToCode(e.CRT), "Código de Regime Tributário");
    Gerador.wGrupo("/emit");
}

void TNFeW::GerarEnderEmit()
{
    const TenderEmit& a = NFe.Emit.EnderEmit;
    // Copies, because NormalizarMunicipioUF changes its arguments and the document must keep what
    // the caller stored.
    int cMun = a.cMun;
    std::string xMun = a.xMun;
    std::string UF = a.UF;
    // The issuer is taken to be in the country with code 1058, whatever EnderEmit.cPais holds; the
    // cPais element below uses the same constant.
    NormalizarMunicipioUF(cMun, xMun, UF, 1058);
    Gerador.wGrupo("enderEmit", "C05");
    wStr("C06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
    wStr("C07", "nro", 1, 60, 1, a.nro, "Número");
    wStr("C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento (Endereço)");
    wStr("C09", "xBairro", 2, 60, 1, a.xBairro, "Bairro");
    wInt("C10", "cMun", 1, 7, 1, cMun, "Código do Município");
    if (!IsValidCityCode(cMun))
        Gerador.wAlerta("C10", "cMun", "Código do Município", "Conteúdo inválido");
    wStr("C11", "xMun", 2, 60, 1, xMun, "Nome do Município");
    wStr("C12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!IsValidUF(UF))
        Gerador.wAlerta("C12", "UF", "Sigla da UF", "Conteúdo inválido");
    wInt("C13", "CEP", 8, 8, 1, a.CEP, "CEP");
    wInt("C14", "cPais", 4, 4, 0, 1058, "Código do País");
    wStr("C15", "xPais", 1, 60, 0, a.xPais, "Nome do País");
    wStr("C16", "fone", 6, 14, 0, KeepDigits(a.fone), "Telefone");
    Gerador.wGrupo("/enderEmit");
}

void TNFeW::GerarAvulsa()
{
    const TAvulsa& a = NFe.Avulsa;
    // Same test that GerarXml uses to put this CNPJ into the access key, so the group is present
    // exactly when the key was built from it.
    if (!temTexto(a.CNPJ))
        return;
    Gerador.wGrupo("avulsa", "D01");
    wStr("D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
    wStr("D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
    wStr("D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
    wStr("D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
    wStr("D06", "fone", 6, 14, 0, KeepDigits(a.fone), "Telefone");
    wStr("D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!IsValidUF(a.UF))
        Gerador.wAlerta("D07", "UF", "Sigla da UF", "Conteúdo inválido");
    wStr("D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita");
    wDat("D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão");
    wVal("D10", "vDAR", 0, a.vDAR, "Valor total constante no Documento de arrecadação de Receita");
    wStr("D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
    wDat("D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação");
    Gerador.wGrupo("/avulsa");
}

void TNFeW::GerarDest()
{
    // Not const, unlike the other groups: indIEDest is written back below for older layouts.
    TDest& d = NFe.Dest;
    const bool mod55 = NFe.Ide.modelo == 55;
    Gerador.wGrupo("dest", "E01");
    // A foreign id or a foreign country replaces CNPJ/CPF. With minimum 0 and occ 1, a foreign
    // buyer without a document still gets an idEstrangeiro element, an empty one. A country of 0
    // counts as not informed and leads to CNPJ/CPF.
    if (FVer >= 3.0 && (!d.idEstrangeiro.empty() || (d.EnderDest.cPais != 0 && d.EnderDest.cPais != 1058)))
        wStr("E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro, "Documento de Identificação do Estrangeiro");
    else
        Gerador.wCampoCNPJCPF("E02", "E03", d.CNPJCPF, mod55, true);
    // In homologation the stored name is replaced in the XML by this fixed text; the document
    // itself keeps d.xNome.
    if (NFe.Ide.tpAmb == TfisTipoAmbiente::taHomologacao)
        wStr("E04", "xNome", 2, 60, mod55 ? 1 : 0, "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
             "Razão Social ou Nome");
    else
        wStr("E04", "xNome", 2, 60, mod55 ? 1 : 0, d.xNome, "Razão Social ou Nome");
    // Model 55 writes the address in any case; for the others a filled-in street is the sign that
    // there is one.
    if (mod55 || !d.EnderDest.xLgr.empty()) {
        GerarEnderDest();
        Gerador.IDNivel = "E01";
    }
    // Layouts before 3.10 have no such indicator. Setting it to contributor keeps the test below
    // from dropping the IE because of an exempt mark, and the change stays in the document after
    // generation.
    if (FVer < 3.10 - 1e-9)
        d.indIEDest = TfisindIEDest::inContribuinte;
    else
        wStr("E16a", "indIEDest", 1, 1, 1, TfisindIEDestToCode(d.indIEDest), "Indicador da IE do Destinatário");
    // An exempt buyer has no IE element. From 3.00 on an empty IE is left out as well, while older
    // layouts write it empty.
    if (d.indIEDest != TfisindIEDest::inIsento && (!d.IE.empty() || FVer < 3.0)) {
        if (d.IE == "isento")
            Gerador.wAlerta("E17", "IE", "Inscrição Estadual", "Conteúdo inválido [isento]");
        if (d.IE.empty() || d.IE == "ISENTO")
            wStr("E17", "IE", 0, 14, 1, d.IE, "Inscrição Estadual");
        else if (mod55 || temTexto(d.IE))
            wStr("E17", "IE", 0, 14, 1, KeepDigits(d.IE), "Inscrição Estadual");
    }
    wStr("E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA");
    wStr("E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal");
    wStr("E19", "email", 1, 60, 0, d.Email, "Endereço de Email");
    Gerador.wGrupo("/dest");
}

void TNFeW::GerarEnderDest()
{
    const TenderDest& a = NFe.Dest.EnderDest;
    int cMun = a.cMun;
    std::string xMun = a.xMun;
    std::string UF = a.UF;
    // Here the buyer's own country decides, so a foreign buyer gets code 9999999, "EXTERIOR" and
    // "EX" in place of the stored city.
    NormalizarMunicipioUF(cMun, xMun, UF, a.cPais);
    Gerador.wGrupo("enderDest", "E05");
    wStr("E06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
    wStr("E07", "nro", 1, 60, 1, a.nro, "Número");
    wStr("E08", "xCpl", 1, 60, 0, a.xCpl, "Complemento (Endereço)");
    wStr("E09", "xBairro", 1, 60, 1, a.xBairro, "Bairro");
    wInt("E10", "cMun", 1, 7, 1, cMun, "Código do Município");
    if (!IsValidCityCode(cMun))
        Gerador.wAlerta("E10", "cMun", "Código do Município", "Conteúdo inválido");
    wStr("E11", "xMun", 2, 60, 1, xMun, "Nome do Município");
    wStr("E12", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!IsValidUF(UF))
        Gerador.wAlerta("E12", "UF", "Sigla da UF", "Conteúdo inválido");
    wInt("E13", "CEP", 8, 8, 0, a.CEP, "CEP");
    wInt("E14", "cPais", 2, 4, 0, a.cPais, "Código do País");
    // 0 means not informed and raises no alert. The check returns a number rather than a yes or
    // no, and only 1 is accepted.
    if (a.cPais > 0 && IsValidCountryCode(a.cPais) != 1)
        Gerador.wAlerta("E14", "cPais", "Código do País", "Conteúdo inválido");
    wStr("E15", "xPais", 2, 60, 0, a.xPais, "Nome do País");
    wStr("E16", "fone", 6, 14, 0, KeepDigits(a.fone), "Telefone");
    Gerador.wGrupo("/enderDest");
}

void TNFeW::GerarRetirada()
{
    const TRetirada& r = NFe.Retirada;
    // The street decides whether the group exists; the other fields, filled in or not, have no
    // say.
    if (!temTexto(r.xLgr))
        return;
    int cMun = r.cMun;
    std::string xMun = r.xMun;
    std::string UF = r.UF;
    // The country passed is the issuer's, not r.cPais, which serves the cPais element alone.
    NormalizarMunicipioUF(cMun, xMun, UF, NFe.Emit.EnderEmit.cPais);
    Gerador.wGrupo("retirada", "F01");
    Gerador.wCampoCNPJCPF("F02", "F02a", r.CNPJCPF, true, false);
    wStr("F02b", "xNome", 2, 60, 0, r.xNome, "Razão Social ou Nome");
    wStr("F03", "xLgr", 2, 60, 1, r.xLgr, "Logradouro");
    wStr("F04", "nro", 1, 60, 1, r.nro, "Número");
    wStr("F05", "xCpl", 1, 60, 0, r.xCpl, "Complemento (Endereço)");
    wStr("F06", "xBairro", 1, 60, 1, r.xBairro, "Bairro");
    wInt("F07", "cMun", 1, 7, 1, cMun, "Código do Município");
    if (!IsValidCityCode(cMun))
        Gerador.wAlerta("F07", "cMun", "Código do Município", "Conteúdo inválido");
    wStr("F08", "xMun", 2, 60, 1, xMun, "Nome do Município");
    wStr("F09", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!IsValidUF(UF))
        Gerador.wAlerta("F09", "UF", "Sigla da UF", "Conteúdo inválido");
    wInt("F10", "CEP", 8, 8, 0, r.CEP, "CEP");
    wInt("F11", "cPais", 2, 4, 0, r.cPais, "Código do País");
    if (r.cPais > 0 && IsValidCountryCode(r.cPais) != 1)
        Gerador.wAlerta("F11", "cPais", "Código do País", "Conteúdo inválido");
    wStr("F12", "xPais", 2, 60, 0, r.xPais, "Nome do País");
    wStr("F13", "fone", 6, 14, 0, KeepDigits(r.fone), "Telefone");
    wStr("F14", "email", 1, 60, 0, r.Email, "Endereço de Email");
    // "ISENTO" is written as it is. Any other IE is reduced to its digits and is optional, so an
    // empty one leaves no element, unlike the issuer's.
    if (r.IE == "ISENTO")
        wStr("F15", "IE", 0, 14, 1, r.IE, "Inscrição Estadual");
    else
        wStr("F15", "IE", 2, 14, 0, KeepDigits(r.IE), "Inscrição Estadual");
    Gerador.wGrupo("/retirada");
}

void TNFeW::GerarEntrega()
{
    // Unlike the pickup address, this one does not go through NormalizarMunicipioUF: city, name
    // and state are written as stored, so a missing code is not looked up from the name.
    const TEntrega& r = NFe.Entrega;
    if (!temTexto(r.xLgr))
        return;
    Gerador.wGrupo("entrega", "G01");
    Gerador.wCampoCNPJCPF("G02", "G02a", r.CNPJCPF, true, false);
    wStr("G02b", "xNome", 2, 60, 0, r.xNome, "Razão Social ou Nome");
    wStr("G03", "xLgr", 2, 60, 1, r.xLgr, "Logradouro");
    wStr("G04", "nro", 1, 60, 1, r.nro, "Número");
    wStr("G05", "xCpl", 1, 60, 0, r.xCpl, "Complemento (Endereço)");
    wStr("G06", "xBairro", 1, 60, 1, r.xBairro, "Bairro");
    wInt("G07", "cMun", 1, 7, 1, r.cMun, "Código do Município");
    if (!IsValidCityCode(r.cMun))
        Gerador.wAlerta("G07", "cMun", "Código do Município", "Conteúdo inválido");
    wStr("G08", "xMun", 2, 60, 1, r.xMun, "Nome do Município");
    wStr("G09", "UF", 2, 2, 1, r.UF, "Sigla da UF");
    if (!IsValidUF(r.UF))
        Gerador.wAlerta("G09", "UF", "Sigla da UF", "Conteúdo inválido");
    wInt("G10", "CEP", 8, 8, 0, r.CEP, "CEP");
    wInt("G11", "cPais", 2, 4, 0, r.cPais, "Código do País");
    if (r.cPais > 0 && IsValidCountryCode(r.cPais) != 1)
        Gerador.wAlerta("G11", "cPais", "Código do País", "Conteúdo inválido");
    wStr("G12", "xPais", 2, 60, 0, r.xPais, "Nome do País");
    wStr("G13", "fone", 6, 14, 0, KeepDigits(r.fone), "Telefone");
    wStr("G14", "email", 1, 60, 0, r.Email, "Endereço de Email");
    // Same treatment of the IE as in GerarRetirada; the two should change together.
    if (r.IE == "ISENTO")
        wStr("G15", "IE", 0, 14, 1, r.IE, "Inscrição Estadual");
    else
        wStr("G15", "IE", 2, 14, 0, KeepDigits(r.IE), "Inscrição Estadual");
    Gerador.wGrupo("/entrega");
}

void TNFeW::GerarAutXML()
{
    // One autXML element per entry, each with a single CNPJ or CPF.
    for (int i = 0; i < NFe.autXML.Count(); ++i) {
        Gerador.wGrupo("autXML", "G50");
        Gerador.wCampoCNPJCPF("G51", "G52", NFe.autXML.GetItem(i)->CNPJCPF, true, true);
        Gerador.wGrupo("/autXML");
    }
    // Raised after the loop, so an eleventh entry is in the document and the alert makes the
    // generation report failure.
    if (NFe.autXML.Count() > 10)
        Gerador.wAlerta("G50", "autXML", "", "Número de ocorrências maior que o máximo permitido - Máximo 10");
}

} // namespace nfe
