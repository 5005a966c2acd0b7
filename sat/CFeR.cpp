/*
 * Reads a sale's XML into a copy of the document, which replaces the original in one move once the
 * text has been read. Ler runs the group readers in a fixed order over one position reader; each
 * rExtrai call selects the group that the next lookups use, so the reader's position is state they
 * all share. An issued document, told by its nserieSAT tag, starts from an emptied copy, while the
 * application's form is laid over what the copy already holds. The items are cut out of the text
 * and read one at a time, each as if it were the whole text.
 */
#include "CFeR.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "CFe.h"
#include "ConvertError.h"
#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisXmlTexto.h"

namespace
{

using K = TfisTipoCampo;

// 0.07 becomes 7 and 0.08 becomes 8, which turns the layout tests into exact comparisons of whole
// numbers.
int EmCentesimos(double versao)
{
    return static_cast<int>(std::llround(versao * 100));
}

// The whole text as an integer; false when it is not one.
bool TentarInteiro(std::string_view texto, int& valor)
{
    // Trimmed because from_chars does not skip leading blanks, and trailing ones would fail the
    // test on the end.
    const std::string limpo = TrimText(texto);
    if (limpo.empty())
        return false;
    const char* fim = limpo.data() + limpo.size();
    const auto [p, erro] = std::from_chars(limpo.data(), fim, valor);
    // The test on the end refuses "12a", where from_chars stops after the 2; a number too large
    // for an int is refused through the error code. With "12a" valor already holds 12, so callers
    // may use it only when the result is true.
    return erro == std::errc() && p == fim;
}

// For numbers that must be right: blank, partial or oversized text raises, and the message quotes
// the text as it was given. NumeroDoItem uses this to stop the whole read.
int InteiroOuErro(std::string_view texto)
{
    int valor = 0;
    if (!TentarInteiro(texto, valor))
        throw EConvertError("'" + std::string(texto) + "' não é um valor inteiro válido");
    return valor;
}

// Carries out one read of one text into one document; LerXml makes an object for a single call of
// Ler. The private readers share the position reader, the target and FDocumentoCompleto, and one
// that finds its group missing returns and leaves that part of the document as it is.
class TLeituraCFe
{
  public:
    TLeituraCFe(TLeitor& leitor, TCFe& cfe) : L(leitor), C(cfe) {}

    void Ler()
    {
        // A document cut short is refused, not read as far as it goes.
        for (const char* grupo : {"infCFe", "CFe"})
            if (AbertoSemFechar(L, grupo))
                throw EZURoException("XML incompleto: falta </" + std::string(grupo) + ">");
        L.GroupRestore();
        // Kept as a copy, because LerItens swaps the reader's text for single items and needs this
        // one to put back afterwards.
        const std::string texto = L.Arquivo();
        // Without an nserieSAT tag the text counts as the application's form. Nothing is cleared
        // then, so what the form does not carry keeps the values the document had.
        FDocumentoCompleto = BuscarAbertura(texto, "nserieSAT") != std::string::npos;
        if (FDocumentoCompleto)
            C.Clear();

        // Goes first because VersaoDoLeiaute, which the items and the observations depend on,
        // needs the versions read here.
        LerInfCFe();
        LerIde();
        LerEmit();
        LerDest();
        LerEntrega();
        LerItens(texto);
        LerTotal();
        LerPagto();
        LerInfAdic();
        LerObsFisco();
        LerAssinatura();
    }

  private:
    // The layout of the text: the issued document's version, or for the
    // application's form (which carries only versaoDadosEnt) its input version.
    int VersaoDoLeiaute() const
    {
        // With versao 0.08 the result is 8 whatever versaoDadosEnt says; with versao 0 and
        // versaoDadosEnt 0.07 it is 7.
        const double versao = C.infCFe.versao > 0 ? C.infCFe.versao : C.infCFe.versaoDadosEnt;
        return EmCentesimos(versao);
    }

    // This lookup and the two below search the group selected last and do not select one
    // themselves, so a caller must have done its rExtrai before.
    std::string Texto(std::string_view tag) { return L.rCampo(K::tcStr, tag).TextRef(); }
    int Inteiro(std::string_view tag) { return static_cast<int>(L.rCampo(K::tcInt, tag).AsInteger()); }
    Money Valor(std::string_view tag) { return Money::FromReadDouble(L.rCampo(K::tcDe4, tag).AsFloat(), tag); }

    // The code converted by its table, or the given value when it is unknown.
    template <typename E, typename F> E Codigo(F conversao, std::string_view tag, E padrao)
    {
        // The flag has to be checked because the conversion returns some value for an unknown code
        // as well.
        bool achou = false;
        const E valor = conversao(achou, Texto(tag));
        return achou ? valor : padrao;
    }

    void LerInfCFe()
    {
        if (L.rExtrai(1, "infCFe").empty())
            return;
        TInfCFe& inf = C.infCFe;
        // The upper case makes the prefix match however it was written: "CFe3524" ends up as
        // "3524".
        inf.ID = FastReplace(UpperAscii(L.rAtributo("Id")), "CFE", "");
        // A version that is absent or not a number keeps the one already in the document; the
        // input version on the next line does too.
        inf.versao = TextToFloatOrDefault(L.rAtributo("versao"), inf.versao);
        inf.versaoDadosEnt = TextToFloatOrDefault(L.rAtributo("versaoDadosEnt"), inf.versaoDadosEnt);
        // A separate variable, because TentarInteiro may leave part of a number in its argument
        // even when it returns false.
        int sb = 0;
        if (TentarInteiro(L.rAtributo("versaoSB"), sb))
            inf.versaoSB = sb;
    }

    void LerIde()
    {
        if (L.rExtrai(1, "ide").empty())
            return;
        Tide& ide = C.ide;
        ide.cUF = Inteiro("cUF");
        ide.cNF = Inteiro("cNF");
        const std::string modelo = Texto("mod");
        if (!modelo.empty()) {
            // An empty or non-numeric mod keeps the model the document has, while the other
            // numbers of this group are assigned straight from the text. The local variable keeps
            // a partial number such as the 12 of "12a" out of the document.
            int valor = 0;
            if (TentarInteiro(modelo, valor))
                ide.modelo = valor;
        }
        ide.nserieSAT = Inteiro("nserieSAT");
        ide.nCFe = Inteiro("nCFe");
        ide.SetdEmi(L.rCampo(K::tcDatCFe, "dEmi").AsDateTime());
        ide.SethEmi(L.rCampo(K::tcHorCFe, "hEmi").AsDateTime());
        ide.cDV = Inteiro("cDV");
        // The application's form carries no environment: the document keeps its own.
        if (FDocumentoCompleto || !Texto("tpAmb").empty())
            ide.tpAmb = Codigo(CodeToTfisTipoAmbiente, "tpAmb", TfisTipoAmbiente::taProducao);
        ide.CNPJ = Texto("CNPJ");
        ide.signAC = Texto("signAC");
        ide.assinaturaQRCODE = Texto("assinaturaQRCODE");
        ide.numeroCaixa = Inteiro("numeroCaixa");
    }

    void LerEmit()
    {
        if (L.rExtrai(1, "emit").empty())
            return;
        TEmit& emit = C.Emit;
        // A blank value does not overwrite: a text may give only part of the issuer's data, and
        // the names already in the document then stay.
        auto seHouver = [](std::string& campo, const std::string& valor) {
            if (!TrimText(valor).empty())
                campo = valor;
        };
        seHouver(emit.CNPJ, L.rCampoCNPJCPF());
        seHouver(emit.xNome, Texto("xNome"));
        seHouver(emit.xFant, Texto("xFant"));
        seHouver(emit.IE, Texto("IE"));
        seHouver(emit.IM, Texto("IM"));
        // Two cases are kept apart: a missing code leaves the current regime alone, while one that
        // is present but unknown gives the fixed default. The next two codes follow the same
        // pattern.
        if (!Texto("cRegTrib").empty())
            emit.cRegTrib = Codigo(CodeToTfisRegTrib, "cRegTrib", TfisRegTrib::RTRegimeNormal);
        if (!Texto("cRegTribISSQN").empty())
            emit.cRegTribISSQN =
                Codigo(CodeToTfisRegTribISSQN, "cRegTribISSQN", TfisRegTribISSQN::RTISSNenhum);
        if (!Texto("indRatISSQN").empty())
            emit.indRatISSQN = Codigo(CodeToTfisindRatISSQN, "indRatISSQN", TfisindRatISSQN::irSim);

        // Without the group the address stays as it is. With it the fields are assigned directly,
        // without seHouver, so a blank tag empties its field.
        if (L.rExtrai(2, "enderEmit").empty())
            return;
        TenderEmit& ender = emit.EnderEmit;
        ender.xLgr = Texto("xLgr");
        ender.nro = Texto("nro");
        ender.xCpl = Texto("xCpl");
        ender.xBairro = Texto("xBairro");
        ender.xMun = Texto("xMun");
        ender.CEP = Inteiro("CEP");
    }

    void LerDest()
    {
        if (L.rExtrai(1, "dest").empty())
            return;
        C.Dest.CNPJCPF = L.rCampoCNPJCPF();
        C.Dest.xNome = Texto("xNome");
    }

    void LerEntrega()
    {
        if (L.rExtrai(1, "entrega").empty())
            return;
        TEntrega& e = C.Entrega;
        e.xLgr = Texto("xLgr");
        e.nro = Texto("nro");
        e.xCpl = Texto("xCpl");
        e.xBairro = Texto("xBairro");
        e.xMun = Texto("xMun");
        e.UF = Texto("UF");
    }

    // The items: each opens with a start tag "<det" carrying nItem, written as XML allows (white
    // space after the name and around "=", either quote, other attributes around it), and runs
    // through its first end tag "</det>", or up to the totals when that is missing. Tags inside
    // comments, instructions and CDATA sections are text.
    void LerItens(const std::string& texto)
    {
        constexpr size_t npos = std::string::npos;
        const size_t primeiro = AberturaDeItem(texto, 0);
        // Nothing has to be put back here, as the reader's text has not been replaced yet.
        if (primeiro == npos)
            return;
        // Searched from the first item on, so the range ends where the totals begin. It limits an
        // item whose end tag is missing, which would otherwise take in the totals as well.
        const size_t total = BuscarNaMarcacao(texto, "<total", primeiro);
        const std::string_view itens =
            std::string_view(texto).substr(primeiro, total == npos ? npos : total - primeiro);

        // Where each item lies, all taken before any is read: reading one replaces the reader's text.
        std::vector<std::string_view> lidos;
        // fim starts at the end of the range and is the item's limit when no end tag turns up. The
        // search goes on from there, so two closed items give two pieces and the third search ends
        // the loop.
        for (size_t pos = 0; (pos = AberturaDeItem(itens, pos)) != npos;) {
            size_t fim = itens.size();
            BuscarFechamento(itens, "det", pos, fim);
            lidos.push_back(itens.substr(pos, fim - pos));
            pos = fim;
        }
        for (const std::string_view item : lidos) {
            TDetCollectionItem& det = C.Det.New();
            // Converted before the item's content is read. A bad number raises, and as LerXml
            // works on a copy, the caller's document does not change.
            det.nItem = NumeroDoItem(item);
            // Both the text and the group become this one item, so that level 1 in LerItem means
            // the prod and imposto of this item and not the first ones in the document.
            L.SetArquivo(std::string(item));
            L.SetGrupo(std::string(item));
            LerItem(det);
        }
        // The readers from LerTotal on look in the whole document again.
        L.SetArquivo(texto);
    }

    // The first start tag of an item at or after de: "<det" carrying nItem, or naming it where XML
    // would not write it so (NumeroDoItem refuses that one). npos when none.
    static size_t AberturaDeItem(std::string_view texto, size_t de)
    {
        // A det tag without nItem does not count as an item, and the search goes on four
        // characters further, past "<det".
        for (size_t p = BuscarAbertura(texto, "det", de); p != std::string_view::npos;
             p = BuscarAbertura(texto, "det", p + 4)) {
            // When no ">" follows, the count is larger than what is left and substr simply takes
            // the rest of the text.
            const std::string_view abertura = texto.substr(p, texto.find('>', p) - p);
            if (StartTagAttribute(texto.substr(p), "nItem") ||
                abertura.find("nItem") != std::string_view::npos)
                return p;
        }
        return std::string_view::npos;
    }

    // The item's number: the value of its nItem, a whole number.
    static int NumeroDoItem(std::string_view item)
    {
        if (const std::optional<std::string_view> valor = StartTagAttribute(item, "nItem"))
            return InteiroOuErro(*valor);
        // Not written as XML writes it ("nItem=1"): what stands after the "=" is named.
        const std::string_view abertura = item.substr(0, item.find('>'));
        // The name is known to be there, since AberturaDeItem lets no tag through without it, and
        // 5 is its length. For nItem=1 without quotes the loop steps over the "=" and the message
        // names '1'.
        size_t i = abertura.find("nItem") + 5;
        while (i < abertura.size() && (IsXmlBlank(abertura[i]) || abertura[i] == '='))
            ++i;
        throw EConvertError("'" + std::string(abertura.substr(std::min(i, abertura.size()))) +
                            "' não é um valor inteiro válido");
    }

    void LerItem(TDetCollectionItem& det)
    {
        // Read while the group is still the entire item, before rExtrai narrows it to prod.
        det.infAdProd = Texto("infAdProd");

        if (!L.rExtrai(1, "prod").empty()) {
            TProd& prod = det.Prod;
            prod.cProd = Texto("cProd");
            prod.cEAN = Texto("cEAN");
            prod.xProd = Texto("xProd");
            prod.NCM = Texto("NCM");
            // CEST is taken from layout 0.08 on; with 0.07 the field stays as the new item had it.
            if (VersaoDoLeiaute() >= 8)
                prod.CEST = Texto("CEST");
            prod.CFOP = Texto("CFOP");
            prod.uCom = Texto("uCom");
            prod.qCom = Valor("qCom");
            // Read directly as a floating-point number, since the unit price is not held as Money
            // and so does not go through Valor.
            prod.vUnCom = L.rCampo(K::tcDe4, "vUnCom").AsFloat();
            prod.vProd = Valor("vProd");
            prod.indRegra = Codigo(CodeToTfisindRegra, "indRegra", TfisindRegra::irArredondamento);
            prod.vDesc = Valor("vDesc");
            prod.vOutro = Valor("vOutro");
            prod.vItem = Valor("vItem");
            prod.vRatDesc = Valor("vRatDesc");
            prod.vRatAcr = Valor("vRatAcr");
            // No tag of its own is read for fuel: an item whose rule is truncation counts as fuel.
            // This has to come after indRegra has been set.
            prod.EhCombustivel = prod.indRegra == TfisindRegra::irTruncamento;
            // Comes after the product's own fields, because each pass moves the reader to one
            // observation inside prod. The first missing occurrence ends the loop.
            for (int i = 1; !L.rExtrai(2, "obsFiscoDet", {}, i).empty(); ++i) {
                TobsFiscoDetCollectionItem& obs = prod.obsFiscoDet.New();
                obs.xCampoDet = L.rAtributo("xCampoDet");
                obs.xTextoDet = Texto("xTextoDet");
            }
        }

        if (L.rExtrai(1, "imposto").empty())
            return;
        TImposto& imp = det.Imposto;
        // Stands directly in imposto, so it is read before one of the taxes is selected.
        imp.vItem12741 = Valor("vItem12741");

        // Several taxes use the same tag names, such as CST and vBC, so the fields of each are
        // read right after its own group was selected. A tax that is absent keeps the defaults of
        // the new item.
        if (!L.rExtrai(2, "ICMS").empty()) {
            imp.ICMS.orig = Codigo(CodeToTfisOrigemMercadoria, "Orig", TfisOrigemMercadoria::oeNacional);
            imp.ICMS.CST = Codigo(CodeToTfisCSTIcms, "CST", TfisCSTIcms::cstVazio);
            imp.ICMS.CSOSN = Codigo(CodeToTfisCSOSNIcms, "CSOSN", TfisCSOSNIcms::csosnVazio);
            imp.ICMS.pICMS = Valor("pICMS");
            imp.ICMS.vICMS = Valor("vICMS");
        }
        if (!L.rExtrai(2, "PIS").empty()) {
            imp.PIS.CST = Codigo(CodeToTfisCstPis, "CST", TfisCstPis::pis01);
            imp.PIS.vBC = Valor("vBC");
            imp.PIS.pPIS = Valor("pPIS");
            imp.PIS.vPIS = Valor("vPIS");
            imp.PIS.qBCProd = Valor("qBCProd");
            imp.PIS.vAliqProd = Valor("vAliqProd");
        }
        if (!L.rExtrai(2, "PISST").empty()) {
            imp.PISST.vBc = Valor("vBC");
            imp.PISST.pPis = Valor("pPIS");
            imp.PISST.qBCProd = Valor("qBCProd");
            imp.PISST.vAliqProd = Valor("vAliqProd");
            imp.PISST.vPIS = Valor("vPIS");
        }
        if (!L.rExtrai(2, "COFINS").empty()) {
            imp.COFINS.CST = Codigo(CodeToTfisCstCofins, "CST", TfisCstCofins::cof01);
            imp.COFINS.vBC = Valor("vBC");
            imp.COFINS.pCOFINS = Valor("pCOFINS");
            imp.COFINS.qBCProd = Valor("qBCProd");
            imp.COFINS.vAliqProd = Valor("vAliqProd");
            imp.COFINS.vCOFINS = Valor("vCOFINS");
        }
        if (!L.rExtrai(2, "COFINSST").empty()) {
            imp.COFINSST.vBC = Valor("vBC");
            imp.COFINSST.pCOFINS = Valor("pCOFINS");
            imp.COFINSST.qBCProd = Valor("qBCProd");
            imp.COFINSST.vAliqProd = Valor("vAliqProd");
            imp.COFINSST.vCOFINS = Valor("vCOFINS");
        }
        if (!L.rExtrai(2, "ISSQN").empty()) {
            TISSQN& iss = imp.ISSQN;
            iss.vDeducISSQN = Valor("vDeducISSQN");
            iss.vBC = Valor("vBC");
            iss.vAliq = Valor("vAliq");
            iss.vISSQN = Valor("vISSQN");
            iss.cMunFG = Inteiro("cMunFG");
            iss.cListServ = Texto("cListServ");
            iss.cServTribMun = Texto("cServTribMun");
            iss.cNatOp = Inteiro("cNatOp");
            iss.indIncFisc = Codigo(CodeToTfisindIncentivo, "indIncFisc", TfisindIncentivo::iiSim);
        }
    }

    void LerTotal()
    {
        if (L.rExtrai(1, "total").empty())
            return;
        TTotal& t = C.Total;
        // These two stand directly in total and are read before an inner group is selected. The
        // inner groups repeat names such as vPIS, and only the selection tells them apart.
        t.vCFe = Valor("vCFe");
        t.vCFeLei12741 = Valor("vCFeLei12741");
        if (!L.rExtrai(2, "ICMSTot").empty()) {
            t.ICMSTot.vICMS = Valor("vICMS");
            t.ICMSTot.vProd = Valor("vProd");
            t.ICMSTot.vDesc = Valor("vDesc");
            t.ICMSTot.vPIS = Valor("vPIS");
            t.ICMSTot.vCOFINS = Valor("vCOFINS");
            t.ICMSTot.vPISST = Valor("vPISST");
            t.ICMSTot.vCOFINSST = Valor("vCOFINSST");
            t.ICMSTot.vOutro = Valor("vOutro");
        }
        if (!L.rExtrai(2, "ISSQNtot").empty()) {
            t.ISSQNtot.vBC = Valor("vBC");
            t.ISSQNtot.vISS = Valor("vISS");
            t.ISSQNtot.vPIS = Valor("vPIS");
            t.ISSQNtot.vCOFINS = Valor("vCOFINS");
            t.ISSQNtot.vPISST = Valor("vPISST");
            t.ISSQNtot.vCOFINSST = Valor("vCOFINSST");
        }
        if (!L.rExtrai(2, "DescAcrEntr").empty()) {
            t.DescAcrEntr.vDescSubtot = Valor("vDescSubtot");
            t.DescAcrEntr.vAcresSubtot = Valor("vAcresSubtot");
        }
    }

    void LerPagto()
    {
        if (L.rExtrai(1, "pgto").empty())
            return;
        // The change belongs to pgto itself and has to be read before the loop moves the reader to
        // the single payments.
        C.Pagto.vTroco = Valor("vTroco");
        for (int i = 1; !L.rExtrai(2, "MP", {}, i).empty(); ++i) {
            TMPCollectionItem& mp = C.Pagto.New();
            // A means of payment that the table does not know is taken as mpDinheiro.
            mp.cMP = Codigo(CodeToTfisCodigoMP, "cMP", TfisCodigoMP::mpDinheiro);
            mp.vMP = Valor("vMP");
            mp.cAdmC = Inteiro("cAdmC");
        }
    }

    void LerInfAdic()
    {
        if (L.rExtrai(1, "infAdic").empty())
            return;
        C.InfAdic.infCpl = Texto("infCpl");
        // From layout 0.08 on the observations are looked up outside infAdic, by LerObsFisco.
        if (VersaoDoLeiaute() > 7)
            return;
        for (int i = 1; !L.rExtrai(2, "obsFisco", {}, i).empty(); ++i) {
            TobsFiscoCollectionItem& obs = C.InfAdic.obsFisco.New();
            obs.xCampo = L.rAtributo("xCampo");
            obs.xTexto = Texto("xTexto");
            // Each observation goes into both lists, so code that reads the document's own list
            // finds them in the older layout too.
            C.obsFisco.New() = obs;
        }
    }

    void LerObsFisco()
    {
        // The counterpart of the test in LerInfAdic: a layout of 7 or less is handled there and 8
        // or more here, so the same observation is not read twice.
        if (VersaoDoLeiaute() < 8)
            return;
        for (int i = 1; !L.rExtrai(1, "obsFisco", {}, i).empty(); ++i) {
            TobsFiscoCollectionItem& obs = C.obsFisco.New();
            obs.xCampo = L.rAtributo("xCampo");
            obs.xTexto = Texto("xTexto");
        }
    }

    void LerAssinatura()
    {
        // The signature is sought in the whole text; without this the tags would be looked up in
        // whichever group was selected last.
        L.SetGrupo(L.Arquivo());
        TSignature& s = C.signature;
        s.URI = L.rAtributo("Reference URI=");
        s.DigestValue = Texto("DigestValue");
        s.SignatureValue = Texto("SignatureValue");
        s.X509Certificate = Texto("X509Certificate");
    }

    TLeitor& L;
    TCFe& C;
    // Set by Ler before the group readers run. LerIde needs it to decide whether a missing tpAmb
    // keeps the document's environment.
    bool FDocumentoCompleto = false;
};

} // namespace

TCFeR::TCFeR(TCFe& AOwner) : CFe(AOwner) {}

bool TCFeR::LerXml()
{
    // A copy and not an empty document, because the application's form leaves fields out and these
    // must keep their values. An exception from Ler discards the copy, and the owner's document
    // stays as it was.
    TCFe novo(CFe);
    TLeituraCFe(Leitor, novo).Ler();
    CFe = std::move(novo);
    return true;
}
