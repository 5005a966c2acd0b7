// TCFe::LoadFromIni: a sale described as an INI text or file, laid over the
// document. Most values have two keys, the XML element name and a Portuguese
// name; the element name wins when both are present.

#include <cmath>
#include <cstdio>
#include <exception>

#include "CFe.h"
#include "IniFile.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "fisUF.h"

namespace
{

// Wraps the INI data with the lookups shared by the section readers below: one value under two key
// names, and its conversion to text, whole number, money or decimal. Callers pass the document's
// current value as the default where an absent key should keep it, and pass none where it should
// empty the field.
class TLeitorIniCFe
{
  public:
    // Only a reference is kept, so the INI object has to outlive this reader.
    explicit TLeitorIniCFe(const platform::TMemIniFile& ini) : FIni(ini) {}

    bool Tem(const std::string& secao, const std::string& chave) const
    {
        return FIni.ValueExists(secao, chave);
    }
    bool SecaoExiste(const std::string& secao) const { return FIni.SectionExists(secao); }

    // Key a, or key b when a is absent.
    std::string Texto(const std::string& secao, const std::string& a, const std::string& b = {},
                      const std::string& padrao = {}) const
    {
        // Presence decides, not content: when key a is there but blank, b is still not looked at.
        // With an empty cProd and Codigo=10, the result comes from cProd.
        if (b.empty() || Tem(secao, a))
            return FIni.ReadString(secao, a, padrao);
        return FIni.ReadString(secao, b, padrao);
    }
    int Inteiro(const std::string& secao, const std::string& a, const std::string& b, int padrao) const
    {
        // The same choice as in Texto; the default applies to whichever key was chosen.
        if (b.empty() || Tem(secao, a))
            return FIni.ReadInteger(secao, a, padrao);
        return FIni.ReadInteger(secao, b, padrao);
    }
    // "." or "," as the decimal separator, thousands dropped; 0 when empty or not a number.
    Money Valor(const std::string& secao, const std::string& a, const std::string& b = {}) const
    {
        // There is no default to pass in, so a money field filled through this method becomes zero
        // when its key is absent, whatever the document held before.
        Money valor;
        if (!Money::TryParse(Texto(secao, a, b), valor))
            return Money();
        return valor;
    }
    double Decimal(const std::string& secao, const std::string& a, const std::string& b, double padrao) const
    {
        // Texto gets no default here, so an absent key arrives as empty text and ends in padrao,
        // just like text that is not a number.
        return TextToFloatOrDefault(Texto(secao, a, b), padrao);
    }

  private:
    const platform::TMemIniFile& FIni;
};

// Builds the section names of numbered groups: "Produto" and 1 give "Produto001". Three digits are
// the least, not the most, so 1000 gives "Produto1000". The buffer has room for the longest 32-bit
// number with its sign and terminator.
std::string Numerada(const std::string& nome, int n)
{
    char sufixo[16];
    std::snprintf(sufixo, sizeof sufixo, "%03d", n);
    return nome + sufixo;
}

// A code by its table; an unknown code gives the table's first value.
template <typename E, typename F> E PorCodigo(F conversao, const std::string& codigo)
{
    // The flag is not passed on, so a caller cannot tell an unknown code from the table's first
    // one. To keep the document's value when a key is absent, callers pass the code of that value
    // as the default text.
    bool achou = false;
    return conversao(achou, codigo);
}

// The date-time of a Brazilian "dd/mm/yyyy hh:nn:ss" text (or either part);
// false when it does not read.
bool LerDataHora(const std::string& texto, TDateTime& valor)
{
    if (texto.empty())
        return false;
    try {
        // When the parser raises, the assignment does not take place and valor keeps what it had.
        // An exception of another kind is not caught here and makes LoadFromIni give up the whole
        // load.
        valor = ParseDateTimeText(texto);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

bool VersaoAte007(double versao)
{
    // 0.07 gives 7 and passes, 0.08 gives 8 and does not. Rounding takes away the small binary
    // error of the product before the comparison.
    return std::llround(versao * 100) <= 7;
}

// Fills the identification. The current values serve as defaults, so a key that the INI leaves out
// does not disturb what the document already holds.
void LerIdentificacao(const TLeitorIniCFe& ini, TCFe& cfe)
{
    const std::string sIde = "Identificacao";
    Tide& ide = cfe.ide;

    // The issuer's state stands in for a missing cUF. With 35 in the document and no UF key, the
    // code is turned into SP and back into 35; with UF=RJ it becomes 33, unless cUF itself is
    // given.
    const std::string uf = ini.Texto("Emitente", "UF", {}, UFCodeToAbbrev(ide.cUF));
    ide.cUF = ini.Inteiro(sIde, "cUF", {}, UFAbbrevToCode(uf));
    ide.cNF = ini.Inteiro(sIde, "cNF", "Codigo", ide.cNF);
    ide.modelo = ini.Inteiro(sIde, "mod", "Modelo", ide.modelo);
    ide.nserieSAT = ini.Inteiro(sIde, "nserieSAT", {}, ide.nserieSAT);
    ide.nCFe = ini.Inteiro(sIde, "nCFe", "nNF", ide.nCFe);

    TDateTime lido = 0;
    // dhEmi takes over by being present: if its text does not read, the document keeps its date
    // and time, and dEmi, Emissao and hEmi are not tried.
    if (ini.Tem(sIde, "dhEmi")) {
        if (LerDataHora(ini.Texto(sIde, "dhEmi"), lido))
            ide.SetDataHoraEmissao(lido);
    } else {
        // Date and time are read apart from each other, so an unreadable date does not stop the
        // time from being set, nor the other way round.
        const std::string data = ini.Tem(sIde, "dEmi") ? ini.Texto(sIde, "dEmi") : ini.Texto(sIde, "Emissao");
        if (LerDataHora(data, lido))
            ide.SetdEmi(lido);
        if (LerDataHora(ini.Texto(sIde, "hEmi"), lido))
            ide.SethEmi(lido);
    }

    ide.cDV = ini.Inteiro(sIde, "cDV", {}, ide.cDV);
    // The current environment goes in as its code and comes back through the table, which keeps it
    // when the key is absent.
    ide.tpAmb = PorCodigo<TfisTipoAmbiente>(CodeToTfisTipoAmbiente,
                                            ini.Texto(sIde, "tpAmb", {}, TfisTipoAmbienteToCode(ide.tpAmb)));
    ide.CNPJ = ini.Texto(sIde, "CNPJ", {}, ide.CNPJ);
    ide.signAC = ini.Texto(sIde, "signAC", {}, ide.signAC);
    ide.assinaturaQRCODE = ini.Texto(sIde, "assinaturaQRCODE", {}, ide.assinaturaQRCODE);
    ide.numeroCaixa = ini.Inteiro(sIde, "numeroCaixa", {}, ide.numeroCaixa);
}

// Fills the issuer in the same way as LerIdentificacao, with the current values as defaults, so
// issuer data set beforehand survives an INI that describes only the sale.
void LerEmitente(const TLeitorIniCFe& ini, TEmit& emit)
{
    const std::string s = "Emitente";
    emit.CNPJ = ini.Texto(s, "CNPJ", "CNPJCPF", emit.CNPJ);
    emit.xNome = ini.Texto(s, "xNome", "Razao", emit.xNome);
    emit.xFant = ini.Texto(s, "xFant", "Fantasia", emit.xFant);
    emit.IE = ini.Texto(s, "IE", {}, emit.IE);
    emit.IM = ini.Texto(s, "IM", {}, emit.IM);
    // Only an absent key keeps the current regime. A code that is present but unknown does not:
    // PorCodigo then gives the table's first value. The two codes that follow behave alike.
    emit.cRegTrib = PorCodigo<TfisRegTrib>(CodeToTfisRegTrib,
                                           ini.Texto(s, "cRegTrib", {}, TfisRegTribToCode(emit.cRegTrib)));
    emit.cRegTribISSQN = PorCodigo<TfisRegTribISSQN>(
        CodeToTfisRegTribISSQN,
        ini.Texto(s, "cRegTribISSQN", {}, TfisRegTribISSQNToCode(emit.cRegTribISSQN)));
    emit.indRatISSQN = PorCodigo<TfisindRatISSQN>(
        CodeToTfisindRatISSQN, ini.Texto(s, "indRatISSQN", {}, TfisindRatISSQNToCode(emit.indRatISSQN)));

    TenderEmit& ender = emit.EnderEmit;
    ender.xLgr = ini.Texto(s, "xLgr", "Logradouro", ender.xLgr);
    ender.nro = ini.Texto(s, "nro", "Numero", ender.nro);
    ender.xCpl = ini.Texto(s, "xCpl", "Complemento", ender.xCpl);
    ender.xBairro = ini.Texto(s, "xBairro", "Bairro", ender.xBairro);
    ender.xMun = ini.Texto(s, "xMun", "Cidade", ender.xMun);
    ender.CEP = ini.Inteiro(s, "CEP", {}, ender.CEP);
}

// Reads the taxes of one item. n is the item's number and picks the sections, so item 2 reads
// ICMS002, PIS002 and so on. A tax is filled only when its section shows a sign of use, which
// differs from tax to tax; otherwise it keeps the defaults of the new item.
void LerImpostos(const TLeitorIniCFe& ini, int n, TImposto& imposto)
{
    const std::string sICMS = Numerada("ICMS", n);
    // Either of the two codes marks the section as used; a rate or an amount alone is not enough.
    if (ini.Tem(sICMS, "CST") || ini.Tem(sICMS, "CSOSN")) {
        TICMS& icms = imposto.ICMS;
        icms.orig = PorCodigo<TfisOrigemMercadoria>(CodeToTfisOrigemMercadoria,
                                                    ini.Texto(sICMS, "orig", "Origem", "0"));
        icms.CST = PorCodigo<TfisCSTIcms>(CodeToTfisCSTIcms, ini.Texto(sICMS, "CST", {}, "00"));
        icms.CSOSN = PorCodigo<TfisCSOSNIcms>(CodeToTfisCSOSNIcms, ini.Texto(sICMS, "CSOSN"));
        icms.pICMS = ini.Valor(sICMS, "pICMS", "Aliquota");
        icms.vICMS = ini.Valor(sICMS, "vICMS", "Valor");
    }

    const std::string sPIS = Numerada("PIS", n);
    if (ini.Tem(sPIS, "CST")) {
        TPIS& pis = imposto.PIS;
        pis.CST = PorCodigo<TfisCstPis>(CodeToTfisCstPis, ini.Texto(sPIS, "CST", {}, "01"));
        pis.vBC = ini.Valor(sPIS, "vBC", "ValorBase");
        pis.pPIS = ini.Valor(sPIS, "pPIS", "Aliquota");
        pis.qBCProd = ini.Valor(sPIS, "qBCProd", "Quantidade");
        pis.vAliqProd = ini.Valor(sPIS, "vAliqProd", "ValorAliquota");
        pis.vPIS = ini.Valor(sPIS, "vPIS", "Valor");
    }

    // The ST sections are not asked for a CST. A base or a quantity, under either of its names,
    // marks them as used, so a section that holds just ValorPISST is skipped.
    auto temBaseST = [&](const std::string& secao) {
        return ini.Tem(secao, "ValorBase") || ini.Tem(secao, "Quantidade") || ini.Tem(secao, "vBC") ||
               ini.Tem(secao, "qBCProd");
    };

    const std::string sPISST = Numerada("PISST", n);
    if (temBaseST(sPISST)) {
        TPISST& st = imposto.PISST;
        st.vBc = ini.Valor(sPISST, "vBC", "ValorBase");
        st.pPis = ini.Valor(sPISST, "pPis", "AliquotaPerc");
        st.qBCProd = ini.Valor(sPISST, "qBCProd", "Quantidade");
        st.vAliqProd = ini.Valor(sPISST, "vAliqProd", "AliquotaValor");
        st.vPIS = ini.Valor(sPISST, "vPIS", "ValorPISST");
    }

    const std::string sCOFINS = Numerada("COFINS", n);
    if (ini.Tem(sCOFINS, "CST")) {
        TCOFINS& cofins = imposto.COFINS;
        cofins.CST = PorCodigo<TfisCstCofins>(CodeToTfisCstCofins, ini.Texto(sCOFINS, "CST", {}, "01"));
        cofins.vBC = ini.Valor(sCOFINS, "vBC", "ValorBase");
        cofins.pCOFINS = ini.Valor(sCOFINS, "pCOFINS", "Aliquota");
        cofins.qBCProd = ini.Valor(sCOFINS, "qBCProd", "Quantidade");
        cofins.vAliqProd = ini.Valor(sCOFINS, "vAliqProd", "ValorAliquota");
        cofins.vCOFINS = ini.Valor(sCOFINS, "vCOFINS", "Valor");
    }

    const std::string sCOFINSST = Numerada("COFINSST", n);
    if (temBaseST(sCOFINSST)) {
        TCOFINSST& st = imposto.COFINSST;
        st.vBC = ini.Valor(sCOFINSST, "vBC", "ValorBase");
        st.pCOFINS = ini.Valor(sCOFINSST, "pCOFINS", "AliquotaPerc");
        st.qBCProd = ini.Valor(sCOFINSST, "qBCProd", "Quantidade");
        st.vAliqProd = ini.Valor(sCOFINSST, "vAliqProd", "AliquotaValor");
        st.vCOFINS = ini.Valor(sCOFINSST, "vCOFINS", "ValorCOFINSST");
    }

    const std::string sISSQN = Numerada("ISSQN", n);
    // Here the section's existence is enough: its fields are set even when it lacks some keys, and
    // an absent amount becomes zero.
    if (ini.SecaoExiste(sISSQN)) {
        TISSQN& iss = imposto.ISSQN;
        iss.vDeducISSQN = ini.Valor(sISSQN, "vDeducISSQN");
        iss.vBC = ini.Valor(sISSQN, "vBC", "ValorBase");
        iss.vAliq = ini.Valor(sISSQN, "vAliq", "Aliquota");
        iss.vISSQN = ini.Valor(sISSQN, "vISSQN", "ValorISSQN");
        iss.cMunFG = ini.Inteiro(sISSQN, "cMunFG", "MunicipioFatoGerador", 0);
        iss.cListServ = ini.Texto(sISSQN, "cListServ", "CodigoServico");
        iss.cServTribMun = ini.Texto(sISSQN, "cServTribMun");
        iss.cNatOp = ini.Inteiro(sISSQN, "cNatOp", {}, 0);
        iss.indIncFisc = PorCodigo<TfisindIncentivo>(CodeToTfisindIncentivo, ini.Texto(sISSQN, "indIncFisc"));
    }
}

// Reads Produto001, Produto002 and so on until one has no product code. The numbers must run
// without a gap: with sections 001 and 003, only the first is read.
void LerItens(const TLeitorIniCFe& ini, TCFe& cfe)
{
    for (int n = 1;; ++n) {
        const std::string s = Numerada("Produto", n);
        const std::string codigo = ini.Texto(s, "cProd", "Codigo");
        if (codigo.empty())
            break;

        TDetCollectionItem& det = cfe.Det.New();
        // The number comes from the section's name, and the same n leads LerImpostos and the
        // observations below to the sections of this item.
        det.nItem = n;
        det.infAdProd = ini.Texto(s, "infAdProd");

        TProd& prod = det.Prod;
        prod.cProd = codigo;
        prod.cEAN = ini.Texto(s, "cEAN", "EAN");
        prod.xProd = ini.Texto(s, "xProd", "Descricao");
        prod.NCM = ini.Texto(s, "NCM");
        prod.CEST = ini.Texto(s, "CEST");
        prod.CFOP = ini.Texto(s, "CFOP");
        prod.uCom = ini.Texto(s, "uCom", "Unidade");
        // Only the value 1 marks the item as fuel; an absent key or another number does not.
        prod.EhCombustivel = ini.Inteiro(s, "Combustivel", {}, 0) == 1;
        prod.qCom = ini.Valor(s, "qCom", "Quantidade");
        // The unit price is a decimal number and not Money, unlike the other amounts of the item,
        // so it does not go through Valor.
        prod.vUnCom = ini.Decimal(s, "vUnCom", "ValorUnitario", 0);
        prod.vProd = ini.Valor(s, "vProd", "ValorTotal");
        prod.indRegra = PorCodigo<TfisindRegra>(CodeToTfisindRegra, ini.Texto(s, "indRegra", {}, "A"));
        prod.vDesc = ini.Valor(s, "vDesc", "ValorDesconto");
        prod.vOutro = ini.Valor(s, "vOutro");
        prod.vItem = ini.Valor(s, "vItem");
        prod.vRatDesc = ini.Valor(s, "vRatDesc");
        prod.vRatAcr = ini.Valor(s, "vRatAcr");
        det.Imposto.vItem12741 = ini.Valor(s, "vItem12741", "vTotTrib");

        // These section names carry two numbers, the item's and then the observation's: the third
        // observation of item 2 is "OBSFISCODET002003". The first one without a name ends the
        // list.
        for (int m = 1;; ++m) {
            const std::string sObs = Numerada(Numerada("OBSFISCODET", n), m);
            const std::string campo = ini.Texto(sObs, "xCampoDet");
            if (campo.empty())
                break;
            TobsFiscoDetCollectionItem& obs = prod.obsFiscoDet.New();
            obs.xCampoDet = campo;
            obs.xTextoDet = ini.Texto(sObs, "xTextoDet");
        }

        LerImpostos(ini, n, det.Imposto);
    }
}

// Takes the totals as the INI gives them, without adding up the items. An absent key sets zero
// here, even when the document had a value, unlike the identification and the issuer.
void LerTotal(const TLeitorIniCFe& ini, TCFe& cfe)
{
    const std::string s = "Total";
    TICMSTot& icms = cfe.Total.ICMSTot;
    icms.vICMS = ini.Valor(s, "vICMS", "ValorICMS");
    icms.vProd = ini.Valor(s, "vProd", "ValorProduto");
    icms.vDesc = ini.Valor(s, "vDesc", "ValorDesconto");
    icms.vPIS = ini.Valor(s, "vPIS", "ValorPIS");
    icms.vCOFINS = ini.Valor(s, "vCOFINS", "ValorCOFINS");
    icms.vPISST = ini.Valor(s, "vPISST", "ValorPISST");
    icms.vCOFINSST = ini.Valor(s, "vCOFINSST", "ValorCOFINSST");
    icms.vOutro = ini.Valor(s, "vOutro", "ValorOutrasDespesas");
    cfe.Total.vCFe = ini.Valor(s, "vCFe", "ValorNota");
    cfe.Total.vCFeLei12741 = ini.Valor(s, "vCFeLei12741", "vTotTrib");

    // A key of section Total, or else the named key of another section.
    auto totalOu = [&](const std::string& chave, const std::string& secao, const std::string& outra) {
        // Presence in Total decides. When vBC is there, the other section is not consulted; when
        // it is not, ValorBaseISS of ISSQNtot gives the value, or zero if that is missing as well.
        if (ini.Tem(s, chave))
            return ini.Valor(s, chave);
        return ini.Valor(secao, outra);
    };
    TISSQNtot& iss = cfe.Total.ISSQNtot;
    iss.vBC = totalOu("vBC", "ISSQNtot", "ValorBaseISS");
    iss.vISS = totalOu("vISS", "ISSQNtot", "ValorISSQN");
    iss.vPIS = totalOu("vPIS", "ISSQNtot", "ValorPISISS");
    iss.vCOFINS = totalOu("vCOFINS", "ISSQNtot", "ValorCONFINSISS");
    iss.vPISST = totalOu("vPISST", "ISSQNtot", "ValorPISISSST");
    iss.vCOFINSST = totalOu("vCOFINSST", "ISSQNtot", "ValorCONFINSISSST");

    // For these two the key has the same name in both places, so only the section changes.
    cfe.Total.DescAcrEntr.vAcresSubtot = totalOu("vAcresSubtot", "DescAcrEntr", "vAcresSubtot");
    cfe.Total.DescAcrEntr.vDescSubtot = totalOu("vDescSubtot", "DescAcrEntr", "vDescSubtot");
    // vTroco is written among the totals in the INI but belongs to the payments in the document.
    cfe.Pagto.vTroco = ini.Valor(s, "vTroco");
}

// Each number is tried under two section names, first pag001 and then Pagto001, so one text may
// mix them. The first number that has cMP under neither name ends the list.
void LerPagamentos(const TLeitorIniCFe& ini, TCFe& cfe)
{
    for (int n = 1;; ++n) {
        std::string s = Numerada("pag", n);
        std::string codigo = ini.Texto(s, "cMP");
        if (codigo.empty()) {
            // The section name is changed together with the code, so that the amount and cAdmC are
            // read from the same section that supplied cMP.
            s = Numerada("Pagto", n);
            codigo = ini.Texto(s, "cMP");
        }
        if (codigo.empty())
            break;
        TMPCollectionItem& mp = cfe.Pagto.New();
        mp.cMP = PorCodigo<TfisCodigoMP>(CodeToTfisCodigoMP, codigo);
        mp.vMP = ini.Valor(s, "vMP", "vPag");
        mp.cAdmC = ini.Inteiro(s, "cAdmC", {}, 0);
    }
}

void LerObservacoes(const TLeitorIniCFe& ini, TCFe& cfe)
{
    // Up to version 0.07 the observations belong inside InfAdic, from 0.08 on in the document's
    // own list. The version must therefore be set before this runs. The reference is bound to the
    // list itself, so New adds to the document and not to a copy.
    TobsFiscoCollection& lista =
        VersaoAte007(cfe.infCFe.versaoDadosEnt) ? cfe.InfAdic.obsFisco : cfe.obsFisco;
    for (int n = 1;; ++n) {
        const std::string s = Numerada("ObsFisco", n);
        const std::string campo = ini.Texto(s, "xCampo", "Campo");
        if (campo.empty())
            break;
        TobsFiscoCollectionItem& obs = lista.New();
        obs.xCampo = campo;
        obs.xTexto = ini.Texto(s, "xTexto", "Texto");
    }
}

} // namespace

bool TCFe::LoadFromIni(const std::string& IniArquivoOuString)
{
    platform::TMemIniFile arquivo;
    // This stands before the try block: an exception raised while the INI is loaded reaches the
    // caller, whereas one raised while the values are read turns into false.
    LoadIniFromFileOrText(IniArquivoOuString, arquivo);
    const TLeitorIniCFe ini(arquivo);

    // The values go into a copy, which replaces the document only when every
    // value was read.
    TCFe novo(*this);
    try {
        // Read before the rest because LerObservacoes chooses its list by this version.
        novo.infCFe.versaoDadosEnt = ini.Decimal("infCFe", "versao", {}, novo.infCFe.versaoDadosEnt);
        LerIdentificacao(ini, novo);
        LerEmitente(ini, novo.Emit);

        const std::string sDest = "Destinatario";
        // Three names are tried in order: CNPJ, CNPJCPF and CPF. With none of them the recipient's
        // number is emptied and not kept, and xNome is handled alike.
        novo.Dest.CNPJCPF =
            ini.Tem(sDest, "CNPJ") ? ini.Texto(sDest, "CNPJ") : ini.Texto(sDest, "CNPJCPF", "CPF");
        novo.Dest.xNome = ini.Texto(sDest, "xNome", "NomeRazao");

        const std::string sEntrega = "Entrega";
        // The street stands for the whole address. Without it the document's delivery address
        // stays untouched; with it all six fields are replaced, those with absent keys by empty
        // text.
        if (!ini.Texto(sEntrega, "xLgr").empty()) {
            novo.Entrega.xLgr = ini.Texto(sEntrega, "xLgr");
            novo.Entrega.nro = ini.Texto(sEntrega, "nro");
            novo.Entrega.xCpl = ini.Texto(sEntrega, "xCpl");
            novo.Entrega.xBairro = ini.Texto(sEntrega, "xBairro");
            novo.Entrega.xMun = ini.Texto(sEntrega, "xMun");
            novo.Entrega.UF = ini.Texto(sEntrega, "UF");
        }

        LerItens(ini, novo);
        LerTotal(ini, novo);
        LerPagamentos(ini, novo);
        novo.InfAdic.infCpl = ini.Texto("DadosAdicionais", "infCpl", "Complemento");
        LerObservacoes(ini, novo);
    } catch (const std::exception&) {
        // The copy is dropped with whatever it had received so far, so the document is as it was
        // before the call. The caller learns that the load failed but not why.
        return false;
    }
    *this = std::move(novo);
    return true;
}
