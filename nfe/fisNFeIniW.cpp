// Writing the INI form of a document (see fisNFeIni.h): sections in document order, keys in the
// order the reader takes them, numbers with "," and dates as dd/mm/yyyy.

#include <cstdint>
#include <string>
#include <string_view>

#include "ZURoDates.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisConversao.h"
#include "fisNFeIni.h"

namespace nfe
{
namespace
{

// The three digits keep joined positions apart in section names: unpadded, item 1 with entry 12
// and item 11 with entry 2 would both end in 112, while padded they end in 001012 and 011002.
// Callers pass positions counted from 1.
std::string pos3(int n)
{
    return ZeroPadNumber(n, 3);
}

// Two digits are used for just two kinds of section, autXML and origComb. For the first entry of
// item 1 the latter becomes origComb00101, three digits for the item and two for the entry.
std::string pos2(int n)
{
    return ZeroPadNumber(n, 2);
}

// A value made up of blanks counts as no text. Referencia uses this test to decide which kind of
// reference an entry holds.
bool temTexto(std::string_view s)
{
    return !TrimText(s).empty();
}

// Builds the whole INI text of one document in memory by appending to a single string. Gerar runs
// the section writers in order; they open sections with Secao and pass each field to a typed
// helper, and all of those helpers end in Str, the one place where a key line is formed. There is
// no other state than the text so far, so a key belongs to whichever section was opened last. That
// makes the order of calls part of the output: a section's own keys must be written before any
// subsection is opened.
class TEscritorIni
{
  public:
    explicit TEscritorIni(const TNFe& nfe) : N(nfe) {}

    // Meant to be called once per object, because the text is moved out at the end. The parts are
    // not independent of their order here: moving a call moves its sections in the output.
    std::string Gerar()
    {
        EscreverCabecalho();
        // The list counts from 0 but sections count from 1, so the item at index 0 becomes
        // Produto001.
        for (int i = 0; i < N.Det.Count(); ++i)
            EscreverItem(*N.Det.Items(i), i + 1);
        EscreverTotais();
        EscreverTransporte();
        for (int j = 0; j < N.autXML.Count(); ++j) {
            Secao("autXML" + pos2(j + 1));
            Str("CNPJCPF", N.autXML.Items(j)->CNPJCPF);
        }
        EscreverFinais();
        // FTexto is a member, so a plain return would copy it. After the move its content is
        // unspecified, and a further call to Gerar could not count on starting from an empty
        // string.
        return std::move(FTexto);
    }

  private:
    // Held by reference and not copied: the document must outlive the writer and should not change
    // while Gerar runs.
    const TNFe& N;
    // Grows by appending only; nothing already written is revisited or corrected.
    std::string FTexto;

    // Sections have no end mark; the next header closes the previous one. The name goes in
    // unescaped, which suits the callers here, as they pass fixed words followed by digits.
    void Secao(const std::string& nome)
    {
        FTexto += '[';
        FTexto += nome;
        FTexto += "]\r\n";
    }

    // A CR or LF inside the value is written as its escape, so it cannot end the line.
    void Str(std::string_view chave, std::string_view valor)
    {
        // An empty value still gives a line, the key followed by "=" and nothing else. A field
        // that must be absent therefore has to be skipped by the caller, as is done for
        // idEstrangeiro.
        FTexto += chave;
        FTexto += '=';
        // The value is copied character by character so that both halves of a CRLF are replaced:
        // "a", CR, LF, "b" comes out as a\x0D\x0Ab on one line.
        for (char c : valor) {
            if (c == '\r')
                FTexto += "\\x0D";
            else if (c == '\n')
                FTexto += "\\x0A";
            else
                FTexto += c;
        }
        FTexto += "\r\n";
    }
    // The 64-bit parameter lets integer fields of different widths share one helper. Zero is
    // written as 0 and not left out.
    void Int(std::string_view chave, std::int64_t v) { Str(chave, std::to_string(v)); }
    void Num(std::string_view chave, double v) { Str(chave, FloatToTextWithSeparator(v, ',', "")); }
    // Money goes through the double overload so that amounts and plain numbers get the same text
    // format.
    void Num(std::string_view chave, Money v) { Num(chave, v.ToDouble()); }
    // Writes the day alone, whatever time the value carries; use DataHora where the time matters.
    void Data(std::string_view chave, TDateTime v) { Str(chave, FormatDateDMY(v, "DD/MM/YYYY")); }
    // The time is left out at exactly midnight.
    void DataHora(std::string_view chave, TDateTime v)
    {
        // The time is tested as text to the second, so the decision matches what would be printed.
        // In the format "nn" stands for minutes, as "MM" is taken by the month. A value at
        // 14:30:00 keeps its time, one at 00:00:00 is written as the day only.
        const std::string t = FormatDateTimeDMY(v, "hh:nn:ss");
        Str(chave,
            t == "00:00:00" ? FormatDateDMY(v, "DD/MM/YYYY") : FormatDateTimeDMY(v, "DD/MM/YYYY hh:nn:ss"));
    }

    // Opens no section: the keys land in the one the caller has just opened. It is a template
    // because the issuer's address, the recipient's address and the places handled by Local are
    // passed to it, and it needs only that the field names match.
    template <class E> void Endereco(const E& e)
    {
        Str("xLgr", e.xLgr);
        Str("nro", e.nro);
        Str("xCpl", e.xCpl);
        Str("xBairro", e.xBairro);
        Int("cMun", e.cMun);
        Str("xMun", e.xMun);
        Str("UF", e.UF);
        Int("CEP", e.CEP);
        Int("cPais", e.cPais);
        Str("xPais", e.xPais);
        Str("Fone", e.fone);
    }

    // The CNPJCPF decides whether the place exists: without it nothing is written, even if the
    // address is filled in. The place itself is passed to Endereco, since its address fields sit
    // directly in it and not in a nested object.
    template <class L> void Local(const std::string& nome, const L& l)
    {
        if (l.CNPJCPF.empty())
            return;
        Secao(nome);
        Str("CNPJCPF", l.CNPJCPF);
        Str("xNome", l.xNome);
        Endereco(l);
        Str("Email", l.Email);
        Str("IE", l.IE);
    }

    // Covers what comes before the items: identification, references, issuer, recipient and the
    // two places. Most sections here are written even when their fields are empty; Avulsa, the
    // references, Retirada and Entrega depend on their content.
    void EscreverCabecalho()
    {
        Secao("infNFe");
        Str("ID", N.infNFe.ID);
        Num("Versao", N.infNFe.Versao());

        const TIde& ide = N.Ide;
        Secao("Identificacao");
        Int("cUF", ide.cUF);
        Int("cNF", ide.cNF);
        Str("natOp", ide.natOp);
        // Enumerated fields are written as the text their ToCode function returns, not as the
        // enumerator's number. A new enumerated field should follow the same path.
        Str("indPag", TfisIndicadorPagamentoToCode(ide.indPag));
        Int("Modelo", ide.modelo);
        Int("Serie", ide.serie);
        Int("nNF", ide.nNF);
        DataHora("dhEmi", ide.dEmi);
        DataHora("dhSaiEnt", ide.dSaiEnt);
        Str("tpNF", TfisTipoNFeToCode(ide.tpNF));
        Str("idDest", TfisDestinoOperacaoToCode(ide.idDest));
        Int("cMunFG", ide.cMunFG);
        Str("tpAmb", TfisTipoAmbienteToCode(ide.tpAmb));
        Str("tpImp", TfisTipoImpressaoToCode(ide.tpImp));
        Str("tpemis", TfisTipoEmissaoToCode(ide.tpEmis));
        Str("finNFe", TfisFinalidadeNFeToCode(ide.finNFe));
        Str("indFinal", TfisConsumidorFinalToCode(ide.indFinal));
        Str("indPres", TfisPresencaCompradorToCode(ide.indPres));
        Str("indIntermed", TindIntermedToCode(ide.indIntermed));
        Str("procEmi", TfisProcessoEmissaoToCode(ide.procEmi));
        Str("verProc", ide.verProc);
        DataHora("dhCont", ide.dhCont);
        Str("xJust", ide.xJust);

        for (int p = 0; p < ide.NFref.Count(); ++p)
            Referencia(*ide.NFref.Items(p), p + 1);

        const TEmit& emit = N.Emit;
        Secao("Emitente");
        Str("CNPJCPF", emit.CNPJCPF);
        Str("xNome", emit.xNome);
        Str("xFant", emit.xFant);
        Str("IE", emit.IE);
        Str("IEST", emit.IEST);
        Str("IM", emit.IM);
        Str("CNAE", emit.CNAE);
        Str("CRT", TfisCRTToCode(emit.CRT));
        Endereco(emit.EnderEmit);

        const TAvulsa& a = N.Avulsa;
        // The CNPJ alone stands for the presence of this group; the other fields are not looked
        // at.
        if (!a.CNPJ.empty()) {
            Secao("Avulsa");
            Str("CNPJ", a.CNPJ);
            Str("xOrgao", a.xOrgao);
            Str("matr", a.matr);
            Str("xAgente", a.xAgente);
            Str("fone", a.fone);
            Str("UF", a.UF);
            Str("nDAR", a.nDAR);
            Data("dEmi", a.dEmi);
            Num("vDAR", a.vDAR);
            Str("repEmi", a.repEmi);
            Data("dPag", a.dPag);
        }

        const TDest& d = N.Dest;
        Secao("Destinatario");
        // The one key of this section that is left out when empty. The others, CNPJCPF included,
        // are written with an empty value.
        if (!d.idEstrangeiro.empty())
            Str("idEstrangeiro", d.idEstrangeiro);
        Str("CNPJCPF", d.CNPJCPF);
        Str("xNome", d.xNome);
        Str("indIEDest", TfisindIEDestToCode(d.indIEDest));
        Str("IE", d.IE);
        Str("ISUF", d.ISUF);
        Str("IM", d.IM);
        Str("Email", d.Email);
        Endereco(d.EnderDest);

        Local("Retirada", N.Retirada);
        Local("Entrega", N.Entrega);
    }

    // An entry is written as one kind only, the first in the order of the tests that has text, so
    // an entry with both refNFe and refCTe gives just the refNFe. An entry with none of them
    // writes nothing but still uses up its position: if the second of three is blank, the sections
    // are NFRef001 and NFRef003.
    void Referencia(const TNFrefCollectionItem& r, int p)
    {
        const std::string s = "NFRef" + pos3(p);
        if (temTexto(r.refNFe)) {
            Secao(s);
            Str("Tipo", "NFe");
            Str("refNFe", r.refNFe);
        } else if (temTexto(r.refNFeSig)) {
            Secao(s);
            // The type is the same as for refNFe; what tells the two apart is the key that
            // follows.
            Str("Tipo", "NFe");
            Str("refNFeSig", r.refNFeSig);
        } else if (temTexto(r.RefNF.CNPJ)) {
            Secao(s);
            Str("Tipo", "NF");
            Int("cUF", r.RefNF.cUF);
            Str("AAMM", r.RefNF.AAMM);
            Str("CNPJ", r.RefNF.CNPJ);
            Int("Modelo", r.RefNF.modelo);
            Int("Serie", r.RefNF.serie);
            Int("nNF", r.RefNF.nNF);
        } else if (temTexto(r.RefNFP.CNPJCPF)) {
            Secao(s);
            Str("Tipo", "NFP");
            Int("cUF", r.RefNFP.cUF);
            Str("AAMM", r.RefNFP.AAMM);
            // The key is CNPJ, as in the NF case, although the value comes from the field CNPJCPF.
            Str("CNPJ", r.RefNFP.CNPJCPF);
            Str("IE", r.RefNFP.IE);
            // Here the model is text, while in RefNF it is a number, hence Str and not Int.
            Str("Modelo", r.RefNFP.modelo);
            Int("Serie", r.RefNFP.serie);
            Int("nNF", r.RefNFP.nNF);
        } else if (temTexto(r.refCTe)) {
            Secao(s);
            Str("Tipo", "CTe");
            Str("refCTe", r.refCTe);
        } else if (temTexto(r.RefECF.nCOO)) {
            Secao(s);
            Str("Tipo", "ECF");
            // "mod" is the key the reader takes the model from.
            Str("mod", TfisECFModRefToCode(r.RefECF.modelo));
            Str("nECF", r.RefECF.nECF);
            Str("nCOO", r.RefECF.nCOO);
        }
    }

    // The padded position in ii is the prefix shared by all the sections of this item, including
    // those written by Combustivel and EscreverImpostos, and it is what ties them back to their
    // Produto section.
    void EscreverItem(const TDetCollectionItem& det, int i)
    {
        const std::string ii = pos3(i);
        const TProd& p = det.Prod;
        Secao("Produto" + ii);
        // The number comes from the item's place in the list, so nItem always agrees with the
        // section name.
        Int("nItem", i);
        Str("infAdProd", det.infAdProd);
        Str("cProd", p.cProd);
        Str("cEAN", p.cEAN);
        Str("cBarra", p.cBarra);
        Str("xProd", p.xProd);
        Str("NCM", p.NCM);
        Str("CEST", p.CEST);
        Str("indEscala", TfisIndEscalaToCode(p.indEscala));
        Str("CNPJFab", p.CNPJFab);
        Str("cBenef", p.cBenef);
        Str("EXTIPI", p.EXTIPI);
        Str("CFOP", p.CFOP);
        Str("uCom", p.uCom);
        Num("qCom", p.qCom);
        Num("vUnCom", p.vUnCom);
        Num("vProd", p.vProd);
        Str("cEANTrib", p.cEANTrib);
        Str("cBarraTrib", p.cBarraTrib);
        Str("uTrib", p.uTrib);
        Num("qTrib", p.qTrib);
        Num("vUnTrib", p.vUnTrib);
        Num("vFrete", p.vFrete);
        Num("vSeg", p.vSeg);
        Num("vDesc", p.vDesc);
        Num("vOutro", p.vOutro);
        Str("IndTot", TfisIndicadorTotalToCode(p.IndTot));
        Str("xPed", p.xPed);
        Str("nItemPed", p.nItemPed);
        Str("nFCI", p.nFCI);
        Str("nRECOPI", p.nRECOPI);
        Num("pDevol", det.pDevol);
        Num("vIPIDevol", det.vIPIDevol);
        // This is the last key of the Produto section. A key added after this point would fall
        // into whichever subsection was opened last, so new product keys belong above.
        Num("vTotTrib", det.Imposto.vTotTrib);

        // The loop ends at the first entry with an empty NVE, not just at the end of the list.
        // With values in entries 1 and 3 and none in entry 2, only entry 1 is written.
        for (int j = 0; j < p.NVE.Count() && !p.NVE.Items(j)->NVE.empty(); ++j) {
            Secao("NVE" + ii + pos3(j + 1));
            Str("NVE", p.NVE.Items(j)->NVE);
        }
        // Same stopping rule as for NVE, here on nLote: an entry without it ends the list.
        for (int j = 0; j < p.rastro.Count() && !p.rastro.Items(j)->nLote.empty(); ++j) {
            const TRastroCollectionItem& r = *p.rastro.Items(j);
            Secao("Rastro" + ii + pos3(j + 1));
            Str("nLote", r.nLote);
            Num("qLote", r.qLote);
            DataHora("dFab", r.dFab);
            DataHora("dVal", r.dVal);
            Str("cAgreg", r.cAgreg);
        }
        for (int j = 0; j < p.DI.Count() && !p.DI.Items(j)->nDi.empty(); ++j) {
            const TDICollectionItem& di = *p.DI.Items(j);
            // The prefix for this declaration and its additions. For item 2 and declaration 1 it
            // is 002001, and the third addition then gets the section LADI002001003.
            const std::string jj = ii + pos3(j + 1);
            Secao("DI" + jj);
            Str("nDi", di.nDi);
            Data("dDi", di.dDi);
            Str("xLocDesemb", di.xLocDesemb);
            Str("UFDesemb", di.UFDesemb);
            Data("dDesemb", di.dDesemb);
            Str("cExportador", di.cExportador);
            Str("tpViaTransp", TfisTipoViaTranspToCode(di.tpViaTransp));
            // The value is tied to sea transport: for any other tpViaTransp the key is absent,
            // rather than present with a zero.
            if (di.tpViaTransp == TfisTipoViaTransp::tvMaritima)
                Num("vAFRMM", di.vAFRMM);
            Str("tpIntermedio", TfisTipoIntermedioToCode(di.tpIntermedio));
            // The third party's keys are left out for tiContaPropria and written, even if empty,
            // for any other kind of intermediation.
            if (di.tpIntermedio != TfisTipoIntermedio::tiContaPropria) {
                Str("CNPJ", di.CNPJ);
                Str("UFTerceiro", di.UFTerceiro);
            }
            // Unlike the declarations, additions are not checked for empty fields; each one in the
            // list is written. The loop comes last because every LADI header ends the DI section.
            for (int k = 0; k < di.adi.Count(); ++k) {
                const TAdiCollectionItem& a = *di.adi.Items(k);
                Secao("LADI" + jj + pos3(k + 1));
                Int("nAdicao", a.nAdicao);
                Int("nSeqAdi", a.nSeqAdi);
                Str("cFabricante", a.cFabricante);
                Num("vDescDI", a.vDescDI);
                Str("nDraw", a.nDraw);
            }
        }
        // Every export detail under its own position, an empty nDraw included.
        for (int j = 0; j < p.detExport.Count(); ++j) {
            const TdetExportCollectionItem& e = *p.detExport.Items(j);
            Secao("detExport" + ii + pos3(j + 1));
            Str("nDraw", e.nDraw);
            Str("nRe", e.nRE);
            Str("chNFe", e.chNFe);
            Num("qExport", e.qExport);
        }
        // These two values are already in the Produto section; this group repeats them when pDevol
        // is above the default amount.
        if (det.pDevol > Money()) {
            Secao("impostoDevol" + ii);
            Num("pDevol", det.pDevol);
            Num("vIPIDevol", det.vIPIDevol);
        }
        // The chassis number marks the item as a vehicle. Without it none of the vehicle fields
        // are written.
        if (!p.veicProd.chassi.empty()) {
            const TveicProd& v = p.veicProd;
            Secao("Veiculo" + ii);
            Str("tpOP", TfisTipoOperacaoToCode(v.tpOP));
            Str("Chassi", v.chassi);
            Str("cCor", v.cCor);
            Str("xCor", v.xCor);
            Str("pot", v.pot);
            Str("Cilin", v.Cilin);
            Str("pesoL", v.pesoL);
            Str("pesoB", v.pesoB);
            Str("nSerie", v.nSerie);
            Str("tpComb", v.tpComb);
            Str("nMotor", v.nMotor);
            Str("CMT", v.CMT);
            Str("dist", v.dist);
            Int("anoMod", v.anoMod);
            Int("anoFab", v.anoFab);
            Str("tpPint", v.tpPint);
            Int("tpVeic", v.tpVeic);
            Int("espVeic", v.espVeic);
            Str("VIN", v.VIN);
            Str("condVeic", TfisCondicaoVeiculoToCode(v.condVeic));
            Str("cMod", v.cMod);
            Str("cCorDENATRAN", v.cCorDENATRAN);
            Int("lota", v.lota);
            Int("tpRest", v.tpRest);
        }
        // Chooses between two sets of medicine keys. A document of version 3.10 takes the second
        // branch, with lot, quantity and dates in Medicamento; from 4 on those keys are absent
        // there and xMotivoIsencao takes their place. The Rastro sections are written above
        // regardless of the version.
        const bool v4 = N.infNFe.Versao() >= 4;
        for (int j = 0; j < p.med.Count(); ++j) {
            const TmedCollectionItem& m = *p.med.Items(j);
            Secao("Medicamento" + ii + pos3(j + 1));
            // cProdANVISA is written for every version: the reader counts the medicine by it.
            Str("cProdANVISA", m.cProdANVISA);
            if (v4) {
                Str("xMotivoIsencao", m.xMotivoIsencao);
            } else {
                Str("nLote", m.nLote);
                Num("qLote", m.qLote);
                Data("dFab", m.dFab);
                Data("dVal", m.dVal);
            }
            Num("vPMC", m.vPMC);
        }
        for (int j = 0; j < p.arma.Count(); ++j) {
            const TarmaCollectionItem& a = *p.arma.Items(j);
            Secao("Arma" + ii + pos3(j + 1));
            Str("tpArma", TfisTipoArmaToCode(a.tpArma));
            Str("nSerie", a.nSerie);
            Str("nCano", a.nCano);
            Str("descr", a.descr);
        }
        // A product code of zero or less means the item has no fuel group, and then none of the
        // sections from Combustivel to ICMSCons appear.
        if (p.comb.cProdANP > 0)
            Combustivel(p.comb, ii);
        EscreverImpostos(det, ii);
    }

    // Called only with a positive cProdANP. CIDE, encerrante and ICMSComb are then written even
    // when all their values are zero, while ICMSInter and ICMSCons need a base above the default
    // amount.
    void Combustivel(const TComb& c, const std::string& ii)
    {
        Secao("Combustivel" + ii);
        Int("cProdANP", c.cProdANP);
        Num("pMixGN", c.pMixGN);
        Str("descANP", c.descANP);
        Num("pGLP", c.pGLP);
        Num("pGNn", c.pGNn);
        Num("pGNi", c.pGNi);
        Num("vPart", c.vPart);
        Str("CODIF", c.CODIF);
        Num("qTemp", c.qTemp);
        Str("UFCons", c.UFcons);
        Num("pBio", c.pBio);
        // The origins open sections of their own, so every key of the Combustivel section has to
        // be written before this loop.
        for (int j = 0; j < c.origComb.Count(); ++j) {
            const TorigCombCollectionItem& o = *c.origComb.Items(j);
            Secao("origComb" + ii + pos2(j + 1));
            Str("indImport", TindImportToCode(o.indImport));
            Int("cUFOrig", o.cUFOrig);
            Num("pOrig", o.pOrig);
        }
        Secao("CIDE" + ii);
        Num("qBCprod", c.CIDE.qBCProd);
        Num("vAliqProd", c.CIDE.vAliqProd);
        Num("vCIDE", c.CIDE.vCIDE);
        Secao("encerrante" + ii);
        Int("nBico", c.encerrante.nBico);
        Int("nBomba", c.encerrante.nBomba);
        Int("nTanque", c.encerrante.nTanque);
        Num("vEncIni", c.encerrante.vEncIni);
        Num("vEncFin", c.encerrante.vEncFin);
        Secao("ICMSComb" + ii);
        Num("vBCICMS", c.ICMS.vBCICMS);
        Num("vICMS", c.ICMS.vICMS);
        Num("vBCICMSST", c.ICMS.vBCICMSST);
        Num("vICMSST", c.ICMS.vICMSST);
        if (c.ICMSInter.vBCICMSSTDest > Money()) {
            Secao("ICMSInter" + ii);
            Num("vBCICMSSTDest", c.ICMSInter.vBCICMSSTDest);
            Num("vICMSSTDest", c.ICMSInter.vICMSSTDest);
        }
        if (c.ICMSCons.vBCICMSSTCons > Money()) {
            Secao("ICMSCons" + ii);
            Num("vBCICMSSTCons", c.ICMSCons.vBCICMSSTCons);
            Num("vICMSSTCons", c.ICMSCons.vICMSSTCons);
            // Not the UFCons of the Combustivel section: this one comes from the ICMSCons group,
            // and the section keeps the two apart.
            Str("UFCons", c.ICMSCons.UFcons);
        }
    }

    // ICMS, ICMSUFDEST, PIS and COFINS are written for every item. IPI, II, PISST, COFINSST, ISSQN
    // and the item's notes each have their own presence test.
    void EscreverImpostos(const TDetCollectionItem& det, const std::string& ii)
    {
        const TImposto& imp = det.Imposto;
        const TICMS& c = imp.ICMS;
        // No choice is made by CST: the full set of fields is written, CST and CSOSN side by side,
        // zeros included. PIS and COFINS below work differently and write only the values their
        // CST uses.
        Secao("ICMS" + ii);
        Str("orig", TfisOrigemMercadoriaToCode(c.orig));
        Str("CST", TfisCSTIcmsToCode(c.CST));
        Str("CSOSN", TfisCSOSNIcmsToCode(c.CSOSN));
        Str("modBC", TfisDeterminacaoBaseIcmsToCode(c.modBC));
        Num("pRedBC", c.pRedBC);
        Num("vBC", c.vBC);
        Num("pICMS", c.pICMS);
        Num("vICMS", c.vICMS);
        Num("vBCFCP", c.vBCFCP);
        Num("pFCP", c.pFCP);
        Num("vFCP", c.vFCP);
        Str("modBCST", TfisDeterminacaoBaseIcmsSTToCode(c.modBCST));
        Num("pMVAST", c.pMVAST);
        Num("pRedBCST", c.pRedBCST);
        Num("vBCST", c.vBCST);
        Num("pICMSST", c.pICMSST);
        Num("vICMSST", c.vICMSST);
        Num("vBCFCPST", c.vBCFCPST);
        Num("pFCPST", c.pFCPST);
        Num("vFCPST", c.vFCPST);
        Str("UFST", c.UFST);
        Num("pBCOp", c.pBCOp);
        Num("vBCSTRet", c.vBCSTRet);
        Num("pST", c.pST);
        Num("vICMSSTRet", c.vICMSSTRet);
        Num("vBCFCPSTRet", c.vBCFCPSTRet);
        Num("pFCPSTRet", c.pFCPSTRet);
        Num("vFCPSTRet", c.vFCPSTRet);
        Str("motDesICMS", TfisMotivoDesoneracaoICMSToCode(c.motDesICMS));
        Num("pCredSN", c.pCredSN);
        Num("vCredICMSSN", c.vCredICMSSN);
        Num("vBCSTDest", c.vBCSTDest);
        Num("vICMSSTDest", c.vICMSSTDest);
        Num("vICMSDeson", c.vICMSDeson);
        Num("vICMSOp", c.vICMSOp);
        Num("pDif", c.pDif);
        Num("vICMSDif", c.vICMSDif);
        Num("pRedBCEfet", c.pRedBCEfet);
        Num("vBCEfet", c.vBCEfet);
        Num("pICMSEfet", c.pICMSEfet);
        Num("vICMSEfet", c.vICMSEfet);
        Num("vICMSSubstituto", c.vICMSSubstituto);
        Num("vICMSSTDeson", c.vICMSSTDeson);
        Str("motDesICMSST", TfisMotivoDesoneracaoICMSToCode(c.motDesICMSST));
        Num("pFCPDif", c.pFCPDif);
        Num("vFCPDif", c.vFCPDif);
        Num("vFCPEfet", c.vFCPEfet);
        Num("adRemICMS", c.adRemICMS);
        Num("vICMSMono", c.vICMSMono);
        Num("adRemICMSReten", c.adRemICMSReten);
        Num("vICMSMonoReten", c.vICMSMonoReten);
        Num("adRemICMSDif", c.adRemICMSDif);
        Num("vICMSMonoDif", c.vICMSMonoDif);
        Num("adRemICMSRet", c.adRemICMSRet);
        Num("vICMSMonoRet", c.vICMSMonoRet);

        const TICMSUFDest& u = imp.ICMSUFDest;
        Secao("ICMSUFDEST" + ii);
        Num("vBCUFDest", u.vBCUFDest);
        Num("vBCFCPUFDest", u.vBCFCPUFDest);
        Num("pICMSUFDest", u.pICMSUFDest);
        Num("pICMSInter", u.pICMSInter);
        Num("pICMSInterPart", u.pICMSInterPart);
        Num("vICMSUFDest", u.vICMSUFDest);
        Num("vICMSUFRemet", u.vICMSUFRemet);
        Num("pFCPUFDest", u.pFCPUFDest);
        Num("vFCPUFDest", u.vFCPUFDest);

        // The group whenever the item has one (a legal code, a CST or any value), so an untaxed IPI
        // (CST 53, 55...) or one of zero values comes back from the INI as it was.
        const TIPI& ipi = imp.IPI;
        // Of the CST values only ipi00 says nothing by itself, so it needs another filled field.
        // CST ipi00 with a cEnq of 999 is written; CST ipi00 with everything else empty or zero is
        // not.
        if (!ipi.cEnq.empty() || ipi.CST != TfisCstIpi::ipi00 || !ipi.clEnq.empty() ||
            !ipi.CNPJProd.empty() || !ipi.cSelo.empty() || ipi.qSelo != 0 || !ipi.vBC.IsZero() ||
            !ipi.qUnid.IsZero() || !ipi.vUnid.IsZero() || !ipi.pIPI.IsZero() || !ipi.vIPI.IsZero()) {
            Secao("IPI" + ii);
            Str("CST", TfisCstIpiToCode(ipi.CST));
            Str("cEnq", ipi.cEnq);
            Str("clEnq", ipi.clEnq);
            Str("CNPJProd", ipi.CNPJProd);
            Str("cSelo", ipi.cSelo);
            Int("qSelo", ipi.qSelo);
            Num("vBC", ipi.vBC);
            Num("qUnid", ipi.qUnid);
            Num("vUnid", ipi.vUnid);
            Num("pIPI", ipi.pIPI);
            Num("vIPI", ipi.vIPI);
        }
        // The base is the only test, so vDespAdu, vII or vIOF without a vBc does not bring the
        // section out.
        if (imp.II.vBc > Money()) {
            Secao("II" + ii);
            Num("vBc", imp.II.vBc);
            Num("vDespAdu", imp.II.vDespAdu);
            Num("vII", imp.II.vII);
            Num("vIOF", imp.II.vIOF);
        }

        Secao("PIS" + ii);
        const std::string cstPis = TfisCstPisToCode(imp.PIS.CST);
        Str("CST", cstPis);
        // The CST line is already written by now; Contribuicao adds just the values below it. It
        // receives the enumerator's position, not its code, so the order of the enumerators
        // matters here.
        Contribuicao(static_cast<int>(imp.PIS.CST), imp.PIS.vBC, imp.PIS.pPIS, imp.PIS.qBCProd,
                     imp.PIS.vAliqProd, imp.PIS.vPIS, "pPIS", "vPIS");
        // Once the base is above the default amount, both the rate fields and the quantity fields
        // are written, with no choice by CST.
        if (imp.PISST.vBc > Money()) {
            const TPISST& t = imp.PISST;
            Secao("PISST" + ii);
            Num("vBc", t.vBc);
            Num("pPis", t.pPis);
            Num("qBCProd", t.qBCProd);
            Num("vAliqProd", t.vAliqProd);
            Num("vPIS", t.vPIS);
            Str("indSomaPISST", TIndSomaPISSTToCode(t.indSomaPISST));
        }
        Secao("COFINS" + ii);
        const std::string cstCofins = TfisCstCofinsToCode(imp.COFINS.CST);
        Str("CST", cstCofins);
        // Shares the thresholds with PIS, which relies on both CST enumerations having the same
        // order. Only the names of the rate and value keys differ.
        Contribuicao(static_cast<int>(imp.COFINS.CST), imp.COFINS.vBC, imp.COFINS.pCOFINS, imp.COFINS.qBCProd,
                     imp.COFINS.vAliqProd, imp.COFINS.vCOFINS, "pCOFINS", "vCOFINS");
        if (imp.COFINSST.vBC > Money()) {
            const TCOFINSST& t = imp.COFINSST;
            Secao("COFINSST" + ii);
            Num("vBC", t.vBC);
            Num("pCOFINS", t.pCOFINS);
            Num("qBCProd", t.qBCProd);
            Num("vAliqProd", t.vAliqProd);
            Num("vCOFINS", t.vCOFINS);
            Str("indSomaCOFINSST", TIndSomaCOFINSSTToCode(t.indSomaCOFINSST));
        }
        const TISSQN& iss = imp.ISSQN;
        // The whole group hangs on vBC; an item with other ISSQN fields but no base gets no
        // section.
        if (iss.vBC > Money()) {
            Secao("ISSQN" + ii);
            Num("vBC", iss.vBC);
            Num("vAliq", iss.vAliq);
            Num("vISSQN", iss.vISSQN);
            Int("cMunFG", iss.cMunFG);
            Str("cListServ", iss.cListServ);
            Str("cSitTrib", TfisISSQNcSitTribToCode(iss.cSitTrib));
            Num("vDeducao", iss.vDeducao);
            Num("vOutro", iss.vOutro);
            Num("vDescIncond", iss.vDescIncond);
            Num("vDescCond", iss.vDescCond);
            Num("vISSRet", iss.vISSRet);
            Str("indISS", TfisindISSToCode(iss.indISS));
            Str("cServico", iss.cServico);
            Int("cMun", iss.cMun);
            Int("cPais", iss.cPais);
            Str("nProcesso", iss.nProcesso);
            Str("indIncentivo", TfisindIncentivoToCode(iss.indIncentivo));
        }
        // The text decides, not the field name: xCampo without xTexto is not written. The "Item"
        // in the section name separates these notes from those of the whole document, which
        // EscreverFinais writes.
        if (!det.obsCont.xTexto.empty()) {
            Secao("obsContItem" + ii);
            Str("xCampo", det.obsCont.xCampo);
            Str("xTexto", det.obsCont.xTexto);
        }
        if (!det.obsFisco.xTexto.empty()) {
            Secao("obsFiscoItem" + ii);
            Str("xCampo", det.obsFisco.xCampo);
            Str("xTexto", det.obsFisco.xTexto);
        }
    }

    // PIS and COFINS: the values of the XML group their CST selects (by the CST's place in its
    // table): 01 and 02 by rate, 03 by quantity, 04 to 09 none, 49 and later every value, since
    // those groups carry both forms.
    void Contribuicao(int ordinal, Money vBC, Money p, Money qBCProd, Money vAliqProd, Money valor,
                      std::string_view chaveP, std::string_view chaveV)
    {
        // Positions count from 0, so 0 and 1 are CST 01 and 02, and 2 is CST 03. Positions 3 to 8
        // match no branch and leave the section with its CST line alone. An enumerator inserted
        // before the ninth position would shift these limits.
        if (ordinal <= 1) {
            Num("vBC", vBC);
            Num(chaveP, p);
            Num(chaveV, valor);
        } else if (ordinal == 2) {
            Num("qBCProd", qBCProd);
            Num("vAliqProd", vAliqProd);
            Num(chaveV, valor);
        } else if (ordinal > 8) {
            Num("vBC", vBC);
            Num(chaveP, p);
            Num("qBCProd", qBCProd);
            Num("vAliqProd", vAliqProd);
            Num(chaveV, valor);
        }
    }

    // Copies the totals as stored in the document; nothing is summed from the items here, so they
    // must be filled in before writing. The three sections are written even when all values are
    // zero. Keys such as vBC and vPIS occur in more than one of them and differ only by section.
    void EscreverTotais()
    {
        const TICMSTot& t = N.Total.ICMSTot;
        Secao("Total");
        Num("vBC", t.vBC);
        Num("vICMS", t.vICMS);
        Num("vICMSDeson", t.vICMSDeson);
        Num("vFCP", t.vFCP);
        Num("vICMSUFDest", t.vICMSUFDest);
        Num("vICMSUFRemet", t.vICMSUFRemet);
        Num("vFCPUFDest", t.vFCPUFDest);
        Num("vBCST", t.vBCST);
        Num("vST", t.vST);
        Num("vFCPST", t.vFCPST);
        Num("vFCPSTRet", t.vFCPSTRet);
        Num("vICMSMono", t.vICMSMono);
        Num("vICMSMonoReten", t.vICMSMonoReten);
        Num("vICMSMonoRet", t.vICMSMonoRet);
        Num("vProd", t.vProd);
        Num("vFrete", t.vFrete);
        Num("vSeg", t.vSeg);
        Num("vDesc", t.vDesc);
        Num("vII", t.vII);
        Num("vIPI", t.vIPI);
        Num("vIPIDevol", t.vIPIDevol);
        Num("vPIS", t.vPIS);
        Num("vCOFINS", t.vCOFINS);
        Num("vOutro", t.vOutro);
        Num("vNF", t.vNF);
        Num("vTotTrib", t.vTotTrib);

        const TISSQNtot& q = N.Total.ISSQNtot;
        Secao("ISSQNtot");
        Num("vServ", q.vServ);
        Num("vBC", q.vBC);
        Num("vISS", q.vISS);
        Num("vPIS", q.vPIS);
        Num("vCOFINS", q.vCOFINS);
        // Written with DataHora, so a value at midnight shows the day alone.
        DataHora("dCompet", q.dCompet);
        Num("vDeducao", q.vDeducao);
        Num("vOutro", q.vOutro);
        Num("vDescIncond", q.vDescIncond);
        Num("vDescCond", q.vDescCond);
        Num("vISSRet", q.vISSRet);
        Str("cRegTrib", TfisRegTribISSQNToCode(q.cRegTrib));

        const TretTrib& r = N.Total.retTrib;
        Secao("retTrib");
        Num("vRetPIS", r.vRetPIS);
        Num("vRetCOFINS", r.vRetCOFINS);
        Num("vRetCSLL", r.vRetCSLL);
        Num("vBCIRRF", r.vBCIRRF);
        Num("vIRRF", r.vIRRF);
        Num("vBCRetPrev", r.vBCRetPrev);
        Num("vRetPrev", r.vRetPrev);
    }

    // Flattens the carrier, the withheld tax and the vehicle into one section. Trailers and
    // volumes are lists with sections of their own and are left to EscreverFinais.
    void EscreverTransporte()
    {
        const TTransp& t = N.Transp;
        Secao("Transportador");
        Str("modFrete", TfisModalidadeFreteToCode(t.modFrete));
        Str("CNPJCPF", t.Transporta.CNPJCPF);
        Str("xNome", t.Transporta.xNome);
        Str("IE", t.Transporta.IE);
        Str("xEnder", t.Transporta.xEnder);
        Str("xMun", t.Transporta.xMun);
        Str("UF", t.Transporta.UF);
        Num("vServ", t.retTransp.vServ);
        Num("vBCRet", t.retTransp.vBCRet);
        Num("pICMSRet", t.retTransp.pICMSRet);
        Num("vICMSRet", t.retTransp.vICMSRet);
        Str("CFOP", t.retTransp.CFOP);
        Int("cMunFG", t.retTransp.cMunFG);
        Str("Placa", t.veicTransp.placa);
        // The carrier's own UF already has the key UF in this section, so the vehicle's needs a
        // different one.
        Str("UFPlaca", t.veicTransp.UF);
        Str("RNTC", t.veicTransp.RNTC);
        Str("vagao", t.vagao);
        Str("balsa", t.balsa);
    }

    // Begins with the rest of the transport data, which thus comes after the autXML sections, and
    // ends with the protocol. Lists write one section per entry, with no test for empty fields.
    void EscreverFinais()
    {
        const TTransp& t = N.Transp;
        for (int j = 0; j < t.Reboque.Count(); ++j) {
            const TreboqueCollectionItem& r = *t.Reboque.Items(j);
            Secao("Reboque" + pos3(j + 1));
            Str("placa", r.placa);
            Str("UF", r.UF);
            Str("RNTC", r.RNTC);
        }
        for (int j = 0; j < t.Vol.Count(); ++j) {
            const TVolCollectionItem& v = *t.Vol.Items(j);
            Secao("Volume" + pos3(j + 1));
            Int("qVol", v.qVol);
            Str("esp", v.esp);
            Str("marca", v.marca);
            Str("nVol", v.nVol);
            Num("pesoL", v.pesoL);
            Num("pesoB", v.pesoB);
            // Seals carry the volume's position and then their own: the first seal of volume 2 is
            // Lacre002001. Each header ends the Volume section, so the volume's keys must all come
            // before this loop.
            for (int k = 0; k < v.Lacres.Count(); ++k) {
                Secao("Lacre" + pos3(j + 1) + pos3(k + 1));
                Str("nLacre", v.Lacres.Items(k)->nLacre);
            }
        }

        // Written even without an invoice number or amounts, whereas each Duplicata section needs
        // an entry in the list.
        Secao("Fatura");
        Str("nFat", N.Cobr.Fat.nFat);
        Num("vOrig", N.Cobr.Fat.vOrig);
        Num("vDesc", N.Cobr.Fat.vDesc);
        Num("vLiq", N.Cobr.Fat.vLiq);
        for (int j = 0; j < N.Cobr.Dup.Count(); ++j) {
            const TDupCollectionItem& d = *N.Cobr.Dup.Items(j);
            Secao("Duplicata" + pos3(j + 1));
            Str("nDup", d.nDup);
            Data("dVenc", d.dVenc);
            Num("vDup", d.vDup);
        }
        for (int j = 0; j < N.pag.Count(); ++j) {
            const TpagCollectionItem& p = *N.pag.Items(j);
            Secao("pag" + pos3(j + 1));
            Str("tPag", TfisFormaPagamentoToCode(p.tPag));
            Str("xPag", p.xPag);
            Num("vPag", p.vPag);
            Str("indPag", TfisIndicadorPagamentoToCode(p.indPag));
            Str("tpIntegra", TtpIntegraToCode(p.tpIntegra));
            Str("CNPJ", p.CNPJ);
            Str("tBand", TfisBandeiraCartaoToCode(p.tBand));
            Str("cAut", p.cAut);
            // The change is stored once for the whole payment list, not per payment, so it goes
            // into the last section only: with three payments it is in pag003. If there are no
            // payments it is not written.
            if (j == N.pag.Count() - 1)
                Num("vTroco", N.pag.vTroco);
        }

        Secao("infIntermed");
        Str("CNPJ", N.infIntermed.CNPJ);
        Str("idCadIntTran", N.infIntermed.idCadIntTran);

        const TInfAdic& a = N.InfAdic;
        Secao("DadosAdicionais");
        Str("infAdFisco", a.infAdFisco);
        Str("infCpl", a.infCpl);
        for (int j = 0; j < a.obsCont.Count(); ++j) {
            // The obsCont entries go under the name InfAdic, while obsFisco below keeps its own
            // name; the general texts are in DadosAdicionais.
            Secao("InfAdic" + pos3(j + 1));
            Str("xCampo", a.obsCont.Items(j)->xCampo);
            Str("xTexto", a.obsCont.Items(j)->xTexto);
        }
        for (int j = 0; j < a.obsFisco.Count(); ++j) {
            Secao("ObsFisco" + pos3(j + 1));
            Str("xCampo", a.obsFisco.Items(j)->xCampo);
            Str("xTexto", a.obsFisco.Items(j)->xTexto);
        }
        for (int j = 0; j < a.procRef.Count(); ++j) {
            const TprocRefCollectionItem& r = *a.procRef.Items(j);
            Secao("procRef" + pos3(j + 1));
            Str("nProc", r.nProc);
            Str("indProc", TfisIndicadorProcessoToCode(r.indProc));
            Str("tpAto", TtpAtoToCode(r.tpAto));
        }

        const TExporta& e = N.exporta;
        // Either UF is enough to bring out the group. The xLoc fields are not tested, so a place
        // without a UF is not written.
        if (!e.UFembarq.empty() || !e.UFSaidaPais.empty()) {
            Secao("Exporta");
            Str("UFembarq", e.UFembarq);
            Str("xLocEmbarq", e.xLocEmbarq);
            Str("UFSaidaPais", e.UFSaidaPais);
            Str("xLocExporta", e.xLocExporta);
            Str("xLocDespacho", e.xLocDespacho);
        }
        const TCompra& c = N.compra;
        // Any one of the three fields brings out the section, and the other two are then written
        // empty.
        if (!c.xNEmp.empty() || !c.xPed.empty() || !c.xCont.empty()) {
            Secao("Compra");
            Str("xNEmp", c.xNEmp);
            Str("xPed", c.xPed);
            Str("xCont", c.xCont);
        }

        const TCana& k = N.cana;
        // Written for every document, with empty texts and zero totals if the group is unused. The
        // days and deductions follow in numbered sections and exist only for entries in the lists.
        Secao("cana");
        Str("safra", k.safra);
        Str("ref", k.ref);
        Num("qTotMes", k.qTotMes);
        Num("qTotAnt", k.qTotAnt);
        Num("qTotGer", k.qTotGer);
        Num("vFor", k.vFor);
        Num("vTotDed", k.vTotDed);
        Num("vLiqFor", k.vLiqFor);
        for (int j = 0; j < k.fordia.Count(); ++j) {
            Secao("forDia" + pos3(j + 1));
            Int("dia", k.fordia.Items(j)->dia);
            Num("qtde", k.fordia.Items(j)->qtde);
        }
        for (int j = 0; j < k.deduc.Count(); ++j) {
            Secao("deduc" + pos3(j + 1));
            Str("xDed", k.deduc.Items(j)->xDed);
            Num("vDed", k.deduc.Items(j)->vDed);
        }

        Secao("infRespTec");
        Str("CNPJ", N.infRespTec.CNPJ);
        Str("xContato", N.infRespTec.xContato);
        Str("email", N.infRespTec.email);
        Str("fone", N.infRespTec.fone);

        const TProcNFe& p = N.procNFe;
        Secao("procNFe");
        // This is the environment recorded in the protocol, a separate field from the tpAmb of the
        // Identificacao section; the two are not compared here.
        Str("tpAmb", TfisTipoAmbienteToCode(p.tpAmb));
        Str("verAplic", p.verAplic);
        Str("chNFe", p.chNFe);
        DataHora("dhRecbto", p.dhRecbto);
        Str("nProt", p.nProt);
        Str("digVal", p.digVal);
        Int("cStat", p.cStat);
        Str("xMotivo", p.xMotivo);
    }
};

} // namespace

// The only entry point outside the unnamed namespace. It makes a new writer for each call, so the
// text always starts empty and the reference to NFe is needed only until the call returns. The
// document is read and not changed.
std::string EscreverNFeIni(const TNFe& NFe)
{
    return TEscritorIni(NFe).Gerar();
}

} // namespace nfe
