// The item taxes of the NF-e writer: ICMS in all its variants, IPI, II, PIS, PISST, COFINS,
// COFINSST, ISSQN, ICMSUFDest, impostoDevol and the item's observations.

#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisChaveAcesso.h"
#include "fisNFeW.h"
#include "fisXmlTexto.h"

namespace nfe
{

namespace
{

bool positivo(Money m)
{
    return m > Money();
}

template <class... M> bool algumPositivo(M... valores)
{
    return (positivo(valores) || ...);
}

std::string_view aparado(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

int caracteres(std::string_view s)
{
    int n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

std::string EscaparAtributo(std::string_view texto)
{
    std::string out;
    out.reserve(texto.size() + 8);
    for (size_t i = 0; i < texto.size(); ++i) {
        const auto b = static_cast<unsigned char>(texto[i]);
        if (AppendXmlSpecial(out, b))
            continue;
        if (b < 0x20)
            out += ' ';
        else if (b >= 0xE0) {
            // Three or four bytes: above U+00FF, which the layout's text type refuses.
            out += '?';
            while (i + 1 < texto.size() && (static_cast<unsigned char>(texto[i + 1]) & 0xC0) == 0x80)
                ++i;
        } else if (b >= 0xC4 && b < 0xE0) {
            out += '?';
            if (i + 1 < texto.size())
                ++i;
        } else
            out += static_cast<char>(b);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// ICMS.

void TNFeW::GerarICMS(int i)
{
    const TICMS& c = NFe.Det.GetItem(i)->Imposto.ICMS;
    const bool v4 = FVer >= 4.0;
    const bool v310 = FVer >= 3.10 - 1e-9;
    const bool f938 = ForcarTag938();
    const bool f906 = ForcarTag906();

    auto val = [&](std::string_view id, std::string_view tag, int occ, Money v, std::string_view desc) { wVal(id, tag, occ, v, desc); };
    auto rate = [&](std::string_view id, std::string_view tag, int occ, Money v, std::string_view desc) {
        wRate(id, tag, occ, v, desc);
    };
    auto modBC = [&] {
        wStr("N13", "modBC", 1, 1, 1, TfisDeterminacaoBaseIcmsToCode(c.modBC),
             "Modalidade de determinação da BC do ICMS");
    };
    auto vBC = [&](int occ = 1) { val("N15", "vBC", occ, c.vBC, "Valor da BC do ICMS"); };
    auto pICMS = [&](int occ = 1) { rate("N16", "pICMS", occ, c.pICMS, "Alíquota do imposto"); };
    auto vICMS = [&](int occ = 1) { val("N17", "vICMS", occ, c.vICMS, "Valor do ICMS"); };
    auto pRedBC = [&](int occ = 1) { rate("N14", "pRedBC", occ, c.pRedBC, "Percentual da Redução de BC"); };
    auto fcp = [&](const char* id1, const char* id2, const char* id3, int occ) {
        val(id1, "vBCFCP", occ, c.vBCFCP, "Valor da Base de Cálculo do FCP");
        rate(id2, "pFCP", occ, c.pFCP, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        val(id3, "vFCP", occ, c.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    };
    auto fcpSe = [&](const char* id1 = "N17a", const char* id2 = "N17b", const char* id3 = "N17c", int occ = 1) {
        if (v4 && algumPositivo(c.vBCFCP, c.pFCP, c.vFCP))
            fcp(id1, id2, id3, occ);
    };
    auto st = [&](bool mvaDuasCasas) {
        wStr("N18", "modBCST", 1, 1, 1, TfisDeterminacaoBaseIcmsSTToCode(c.modBCST),
             "Modalidade de determinação da BC do ICMS ST");
        if (mvaDuasCasas)
            wDec("N19", "pMVAST", 2, 1, 5, 0, c.pMVAST, "Percentual da margem de valor Adicionado do ICMS ST");
        else
            rate("N19", "pMVAST", 0, c.pMVAST, "Percentual da margem de valor Adicionado do ICMS ST");
        rate("N20", "pRedBCST", 0, c.pRedBCST, "Percentual da Redução de BC do ICMS ST");
        val("N21", "vBCST", 1, c.vBCST, "Valor da BC do ICMS ST");
        rate("N22", "pICMSST", 1, c.pICMSST, "Alíquota do imposto do ICMS ST");
        val("N23", "vICMSST", 1, c.vICMSST, "Valor do ICMS Substituição Tributaria");
    };
    auto fcpstSe = [&](int occ = 1) {
        if (v4 && algumPositivo(c.vBCFCPST, c.pFCPST, c.vFCPST)) {
            val("N23a", "vBCFCPST", occ, c.vBCFCPST, "Valor da Base de Cálculo do FCP por Substituição Tributária");
            rate("N23b", "pFCPST", occ, c.pFCPST, "Percentual do FCP retido por Substituição Tributária");
            val("N23d", "vFCPST", occ, c.vFCPST, "Valor do FCP retido por Substituição Tributária");
        }
    };
    auto retST = [&](const char* idPST, const char* descVBC, int occPST, int occSubst) {
        val("N26", "vBCSTRet", 1, c.vBCSTRet, descVBC);
        if (v4) {
            rate(idPST, "pST", occPST, c.pST, "Alíquota suportada pelo Consumidor Final");
            val("N26b", "vICMSSubstituto", occSubst, c.vICMSSubstituto, "Valor do ICMS Substituto");
        }
        val("N27", "vICMSSTRet", 1, c.vICMSSTRet, "Valor do ICMS Substituição Tributaria Retido");
    };
    auto retSTSe = [&](const char* idPST) {
        if (f938 || algumPositivo(c.vBCSTRet, c.pST, c.vICMSSubstituto, c.vICMSSTRet))
            retST(idPST, "Valor da BC do ICMS ST Retido", 1, f938 ? 1 : 0);
    };
    auto retFCPST = [&](const char* id1, const char* id2, const char* id3) {
        if (algumPositivo(c.vBCFCPSTRet, c.pFCPSTRet, c.vFCPSTRet)) {
            val(id1, "vBCFCPSTRet", 1, c.vBCFCPSTRet, "Valor da Base de Cálculo do FCP por Substituição Tributária");
            rate(id2, "pFCPSTRet", 1, c.pFCPSTRet,
                 "Percentual do FCP retido anteriormente por Substituição Tributária");
            val(id3, "vFCPSTRet", 1, c.vFCPSTRet, "Valor do FCP retido por Substituição Tributária");
        }
    };
    auto efetSe = [&] {
        if (f906 || algumPositivo(c.pRedBCEfet, c.vBCEfet, c.pICMSEfet, c.vICMSEfet)) {
            rate("N34", "pRedBCEfet", 1, c.pRedBCEfet, "Percentual de redução da base de cálculo efetiva");
            val("N35", "vBCEfet", 1, c.vBCEfet, "Valor da base de cálculo efetiva");
            rate("N36", "pICMSEfet", 1, c.pICMSEfet, "Alíquota do ICMS efetiva");
            val("N37", "vICMSEfet", 1, c.vICMSEfet, "Valor do ICMS efetivo");
        }
    };
    auto desoneracao = [&](const char* id1 = "N27a", const char* id2 = "N28") {
        if (positivo(c.vICMSDeson)) {
            val(id1, "vICMSDeson", 1, c.vICMSDeson, "Valor do ICMS Desoneração");
            wStr(id2, "motDesICMS", 1, 2, 1, TfisMotivoDesoneracaoICMSToCode(c.motDesICMS),
                 "Motivo da desoneração do ICMS");
        }
    };
    auto desoneracaoST = [&] {
        if (positivo(c.vICMSSTDeson) && v4) {
            val("N33a", "vICMSSTDeson", 1, c.vICMSSTDeson, "Valor do ICMS- ST desonerado");
            wStr("N33b", "motDesICMSST", 1, 2, 1, TfisMotivoDesoneracaoICMSToCode(c.motDesICMSST),
                 "Motivo da desoneração do ICMS- ST");
        }
    };
    auto credito = [&] {
        rate("N29", "pCredSN", 1, c.pCredSN, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
        val("N30", "vCredICMSSN", 1, c.vCredICMSSN,
            "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
    };
    auto partilha = [&] {
        if (!c.UFST.empty() || !c.pBCOp.IsZero()) {
            rate("N25", "pBCOp", 1, c.pBCOp, "Percentual da BC operação própria");
            wStr("N24", "UFST", 2, 2, 1, c.UFST, "UF para qual é devido o ICMS ST");
        }
    };
    auto orig = [&] {
        wStr("N11", "orig", 1, 1, 1, TfisOrigemMercadoriaToCode(c.orig), "Origem da mercadoria");
    };

    Gerador.wGrupo("ICMS", "N01");
    if (NFe.Emit.CRT == TfisCRT::crtSimplesNacional) {
        const std::string sufixo = TfisCSOSNIcmsToGroupSuffix(c.CSOSN);
        std::string id = "N";
        id += TfisCSOSNIcmsToFieldIdSuffix(c.CSOSN);
        Gerador.wGrupo("ICMSSN" + sufixo, id);
        orig();
        wStr("N12a", "CSOSN", 3, 3, 1, TfisCSOSNIcmsToCode(c.CSOSN),
             "Código de Situação da Operação – Simples Nacional");
        switch (c.CSOSN) {
        case TfisCSOSNIcms::csosn101:
            credito();
            break;
        case TfisCSOSNIcms::csosn201:
            st(false);
            fcpstSe();
            credito();
            break;
        case TfisCSOSNIcms::csosn202:
        case TfisCSOSNIcms::csosn203:
            st(false);
            fcpstSe();
            break;
        case TfisCSOSNIcms::csosn500:
            if (FVer >= 2.0)
                retSTSe("N26.1");
            if (v4) {
                retFCPST("N27a", "N27b", "N27d");
                efetSe();
            }
            break;
        case TfisCSOSNIcms::csosn900:
            if (algumPositivo(c.vBC, c.vICMS)) {
                modBC();
                vBC();
                pRedBC(0);
                pICMS();
                vICMS();
            }
            if (algumPositivo(c.vBCST, c.vICMSST))
                st(false);
            fcpstSe();
            if (positivo(c.pCredSN))
                credito();
            break;
        default:
            break;
        }
        Gerador.wGrupo("/ICMSSN" + sufixo);
    } else if (NFe.Emit.CRT == TfisCRT::crtSimplesExcessoReceita || NFe.Emit.CRT == TfisCRT::crtRegimeNormal) {
        std::string grupo;
        switch (c.CST) {
        case TfisCSTIcms::cst00: grupo = "00"; break;
        case TfisCSTIcms::cst10: grupo = "10"; break;
        case TfisCSTIcms::cstPart10:
        case TfisCSTIcms::cstPart90: grupo = "Part"; break;
        case TfisCSTIcms::cst20: grupo = "20"; break;
        case TfisCSTIcms::cst30: grupo = "30"; break;
        case TfisCSTIcms::cst40:
        case TfisCSTIcms::cst41:
        case TfisCSTIcms::cst50: grupo = "40"; break;
        case TfisCSTIcms::cst51: grupo = "51"; break;
        case TfisCSTIcms::cst60: grupo = "60"; break;
        case TfisCSTIcms::cst70: grupo = "70"; break;
        case TfisCSTIcms::cst90: grupo = "90"; break;
        case TfisCSTIcms::cstRep41: grupo = "ST"; break;
        case TfisCSTIcms::cstRep60: grupo = v4 ? "ST" : "60"; break;
        case TfisCSTIcms::cst02: grupo = "02"; break;
        case TfisCSTIcms::cst15: grupo = "15"; break;
        case TfisCSTIcms::cst53: grupo = "53"; break;
        case TfisCSTIcms::cst61: grupo = "61"; break;
        case TfisCSTIcms::cst80: grupo = "80"; break;
        case TfisCSTIcms::cst81: grupo = "81"; break;
        default:
            break;
        }
        // These situations have no group in the current layout: the group is written as the
        // older layouts had it, which the schema refuses, so the document also gets an alert.
        if (c.CST == TfisCSTIcms::cst45 || c.CST == TfisCSTIcms::cst80 || c.CST == TfisCSTIcms::cst81 ||
            c.CST == TfisCSTIcms::cstICMSOutraUF || c.CST == TfisCSTIcms::cstICMSSN)
            Gerador.wAlerta("N12", "CST", "Código da situação tributária",
                            std::string("Conteúdo inválido [").append(TfisCSTIcmsToCode(c.CST)).append("]"));
        std::string id = "N";
        id += TfisCSTIcmsToFieldIdSuffix(c.CST);
        Gerador.wGrupo("ICMS" + grupo, id);
        orig();
        wStr("N12", "CST", 2, 2, 1, TfisCSTIcmsToCode(c.CST), "Código da situação tributária");
        switch (c.CST) {
        case TfisCSTIcms::cst00:
            modBC();
            vBC();
            pICMS();
            vICMS();
            if (v4 && algumPositivo(c.pFCP, c.vFCP)) {
                rate("N17b", "pFCP", 1, c.pFCP, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                val("N17c", "vFCP", 1, c.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            }
            break;
        case TfisCSTIcms::cst10:
            modBC();
            vBC();
            pICMS();
            vICMS();
            fcpSe();
            st(false);
            fcpstSe();
            desoneracaoST();
            break;
        case TfisCSTIcms::cstPart10:
            modBC();
            vBC();
            wDec("N14", "pRedBC", 2, 1, 5, 0, c.pRedBC, "Percentual da Redução de BC");
            pICMS();
            vICMS();
            st(false);
            fcpstSe();
            partilha();
            break;
        case TfisCSTIcms::cst20:
            modBC();
            pRedBC();
            vBC();
            pICMS();
            vICMS();
            fcpSe();
            if (v310)
                desoneracao();
            break;
        case TfisCSTIcms::cst30:
            st(false);
            fcpstSe();
            if (v310)
                desoneracao();
            break;
        case TfisCSTIcms::cst40:
        case TfisCSTIcms::cst41:
        case TfisCSTIcms::cst50:
            if (!v310) {
                val("N17", "vICMS", 0, c.vICMS, "Valor do ICMS");
                if (positivo(c.vICMS))
                    wStr("N28", "motDesICMS", 1, 1, 0, TfisMotivoDesoneracaoICMSToCode(c.motDesICMS),
                         "Motivo da desoneração do ICMS");
            } else {
                desoneracao("N13a", "N13b");
            }
            break;
        case TfisCSTIcms::cst51:
            if (c.modBC != TfisDeterminacaoBaseIcms::dbiNenhum)
                modBC();
            pRedBC();
            vBC();
            pICMS();
            val("N16a", "vICMSOp", 1, c.vICMSOp, "Valor do ICMS");
            rate("N16b", "pDif", 1, c.pDif, "Alíquota do imposto");
            val("N16c", "vICMSDif", 1, c.vICMSDif, "Valor do ICMS");
            vICMS();
            fcpSe();
            if (v4 && algumPositivo(c.pFCPDif, c.vFCPDif, c.vFCPEfet)) {
                rate("N17d", "pFCPDif", 1, c.pFCPDif,
                     "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                val("N17e", "vFCPDif", 1, c.vFCPDif,
                    "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
                val("N17f", "vFCPEfet", 0, c.vFCPEfet,
                    "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            }
            break;
        case TfisCSTIcms::cst60:
            if (FVer < 2.0) {
                val("N21", "vBCST", 1, c.vBCST, "Valor da BC do ICMS ST");
                val("N23", "vICMSST", 1, c.vICMSST, "Valor do ICMS Substituição Tributaria");
            } else {
                retSTSe("N26a");
                if (v4) {
                    retFCPST("N23a", "N27b", "N27d");
                    efetSe();
                }
            }
            break;
        case TfisCSTIcms::cst70:
            modBC();
            pRedBC();
            vBC();
            pICMS();
            vICMS();
            fcpSe("N23a", "N23b", "N23d");
            st(false);
            fcpstSe();
            if (FVer >= 3.0)
                desoneracao();
            desoneracaoST();
            break;
        case TfisCSTIcms::cst90:
        case TfisCSTIcms::cstPart90: {
            const bool parte = c.CST == TfisCSTIcms::cstPart90;
            if (algumPositivo(c.vBC, c.vICMS)) {
                modBC();
                vBC();
                pRedBC(0);
                pICMS();
                vICMS();
            }
            if (!parte)
                fcpSe("N17a", "N17b", "N17c", 0);
            if (algumPositivo(c.vBCST, c.vICMSST))
                st(true);
            fcpstSe(0);
            if (!parte) {
                if (v310)
                    desoneracao();
                desoneracaoST();
            } else {
                partilha();
            }
            break;
        }
        case TfisCSTIcms::cstRep41:
        case TfisCSTIcms::cstRep60:
            retST("N26a", "BC do ICMS ST retido", f938 ? 1 : 0, f938 ? 1 : 0);
            if (algumPositivo(c.vBCFCPSTRet, c.pFCPSTRet, c.vFCPSTRet)) {
                val("N27a", "vBCFCPSTRet", 0, c.vBCFCPSTRet, "Valor da Base de Cálculo do FCP");
                rate("N27b", "pFCPSTRet", 0, c.pFCPSTRet,
                     "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                val("N27c", "vFCPSTRet", 0, c.vFCPSTRet,
                    "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            }
            val("N31", "vBCSTDest", 1, c.vBCSTDest, "BC do ICMS ST da UF de destino");
            val("N32", "vICMSSTDest", 1, c.vICMSSTDest, "BC do ICMS ST da UF de destino");
            efetSe();
            break;
        case TfisCSTIcms::cst02:
            wDec("N15", "adRemICMS", 4, 1, 5, 1, c.adRemICMS, "Alíquota ad rem do imposto");
            val("N17", "vICMSMono", 1, c.vICMSMono, "Valor do ICMS próprio");
            break;
        case TfisCSTIcms::cst15:
            wDec("N15", "adRemICMS", 4, 1, 5, 1, c.adRemICMS, "Alíquota ad rem do imposto");
            val("N17", "vICMSMono", 1, c.vICMSMono, "Valor do ICMS próprio");
            wDec("N15", "adRemICMSReten", 4, 1, 5, 1, c.adRemICMSReten, "Alíquota ad rem do imposto com retenção");
            val("N17", "vICMSMonoReten", 1, c.vICMSMonoReten, "Valor do ICMS com retenção");
            break;
        case TfisCSTIcms::cst53:
            // The layout puts the deferred amount before the deferred ad rem rate.
            val("N17", "vICMSMonoDif", 1, c.vICMSMonoDif, "Valor do ICMS diferido");
            wDec("N15", "adRemICMSDif", 4, 1, 5, 1, c.adRemICMSDif, "Alíquota ad rem do imposto diferido");
            break;
        case TfisCSTIcms::cst61:
            wDec("N15", "adRemICMSRet", 4, 1, 5, 1, c.adRemICMSRet, "Alíquota ad rem do imposto retido anteriormente");
            val("N17", "vICMSMonoRet", 1, c.vICMSMonoRet, "Valor do ICMS retido anteriormente");
            break;
        default:
            break;
        }
        Gerador.wGrupo("/ICMS" + grupo);
    }
    Gerador.wGrupo("/ICMS");
}

// ---------------------------------------------------------------------------------------------
// IPI and II.

void TNFeW::GerarIPI(int i)
{
    TIPI& ipi = NFe.Det.GetItem(i)->Imposto.IPI;
    if (NFe.Ide.modelo != 55)
        return;
    const bool tributado = ipi.CST == TfisCstIpi::ipi00 || ipi.CST == TfisCstIpi::ipi49 ||
                           ipi.CST == TfisCstIpi::ipi50 || ipi.CST == TfisCstIpi::ipi99;
    if (!tributado && !Opcoes.GerarTagIPIparaNaoTributado())
        return;
    if (ipi.cEnq.empty() && ipi.CST == TfisCstIpi::ipi00 && ipi.vBC.IsZero() && ipi.qUnid.IsZero() &&
        ipi.vUnid.IsZero() && ipi.pIPI.IsZero() && ipi.vIPI.IsZero())
        return;
    Gerador.wGrupo("IPI", "O01");
    if (FVer < 4.0)
        wStr("O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
    wStr("O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd, "CNPJ do produtor da mercadoria, quando diferente do emitente");
    wStr("O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
    wInt("O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    if (ipi.cEnq.empty())
        ipi.cEnq = "999";
    wStr("O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");
    if (!tributado) {
        Gerador.wGrupo("IPINT", "O08");
        wStr("O09", "CST", 2, 2, 1, TfisCstIpiToCode(ipi.CST), "Código da situação tributária");
        Gerador.wGrupo("/IPINT");
    } else {
        const bool porUnidade = positivo(ipi.vUnid + ipi.qUnid);
        if (positivo(ipi.pIPI + ipi.vBC) && porUnidade)
            Gerador.wAlerta("O07", "IPITrib", "IPI Tributável",
                            "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
        Gerador.wGrupo("IPITrib", "O07");
        wStr("O09", "CST", 2, 2, 1, TfisCstIpiToCode(ipi.CST), "Código da situação tributária");
        if (!porUnidade) {
            wVal("O10", "vBC", 1, ipi.vBC, "Valor da BC do ICMS");
            wRate("O13", "pIPI", 1, ipi.pIPI, "Alíquota do IPI");
        } else {
            wDec("O11", "qUnid", 4, 1, 16, 1, ipi.qUnid,
                 "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)");
            wDec("O12", "vUnid", 4, 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
        }
        wVal("O14", "vIPI", 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
        Gerador.wGrupo("/IPITrib");
    }
    Gerador.wGrupo("/IPI");
}

void TNFeW::GerarII(int i)
{
    const TDetCollectionItem& det = *NFe.Det.GetItem(i);
    const TII& ii = det.Imposto.II;
    if (!algumPositivo(ii.vBc, ii.vDespAdu, ii.vII, ii.vIOF) && !det.Prod.CFOP.starts_with("3"))
        return;
    Gerador.wGrupo("II", "P01");
    wVal("P02", "vBC", 1, ii.vBc, "Valor da BC do ICMS");
    wVal("P03", "vDespAdu", 1, ii.vDespAdu, "Valor das despesas aduaneiras");
    wVal("P04", "vII", 1, ii.vII, "Valor do Imposto de Importação");
    wVal("P05", "vIOF", 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
    Gerador.wGrupo("/II");
}

// ---------------------------------------------------------------------------------------------
// PIS and COFINS, with their substitution groups. The twins share one writer over the names of
// each tax.

struct TNomesContribuicao {
    std::string_view grupo;    // PIS / COFINS
    std::string_view ids[6];   // group, Aliq, Qtde, NT, Outr, CST
    std::string_view idVBC;
    std::string_view tagAliq;  // pPIS / pCOFINS
    std::string_view idAliq;
    std::string_view descAliq;
    std::string_view idQBC;
    std::string_view idVAliq;
    std::string_view tagValor; // vPIS / vCOFINS
    std::string_view idValor;
    std::string_view descValor;
    std::string_view descOutr;
    std::string_view msgConflito;
};

constexpr TNomesContribuicao kPIS{
    "PIS", {"Q01", "Q02", "Q03", "Q04", "Q05", "Q06"}, "Q07", "pPIS", "Q08", "Alíquota do PIS (em percentual)",
    "Q10", "Q11", "vPIS", "Q09", "Valor do PIS", "Grupo PIS outras operações",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};

constexpr TNomesContribuicao kCOFINS{
    "COFINS", {"S01", "S02", "S03", "S04", "S05", "S06"}, "S07", "pCOFINS", "S08",
    "Alíquota da COFINS (em percentual)", "S09", "S10", "vCOFINS", "S11", "Valor do COFINS",
    "Grupo COFINS outras operações",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};

namespace
{

// Position of a CST among the 33 codes: 0-1 by rate, 2 by quantity, 3-8 non-taxed, 9.. others.
enum class TFormaContribuicao { Aliq, Qtde, NT, Outr };

TFormaContribuicao formaDe(int ordinal)
{
    if (ordinal <= 1)
        return TFormaContribuicao::Aliq;
    if (ordinal == 2)
        return TFormaContribuicao::Qtde;
    if (ordinal <= 8)
        return TFormaContribuicao::NT;
    return TFormaContribuicao::Outr;
}

} // namespace

void TNFeW::GerarPIS(int i)
{
    const TPIS& p = NFe.Det.GetItem(i)->Imposto.PIS;
    const bool cstEscrito = p.CST == TfisCstPis::pis49 || p.CST == TfisCstPis::pis99;
    GerarContribuicao(kPIS, TfisCstPisToCode(p.CST), static_cast<int>(p.CST), cstEscrito,
                      {p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd});
}

void TNFeW::GerarCOFINS(int i)
{
    const TCOFINS& p = NFe.Det.GetItem(i)->Imposto.COFINS;
    const bool cstEscrito = p.CST == TfisCstCofins::cof49 || p.CST == TfisCstCofins::cof99;
    GerarContribuicao(kCOFINS, TfisCstCofinsToCode(p.CST), static_cast<int>(p.CST), cstEscrito,
                      {p.vBC, p.pCOFINS, p.vCOFINS, p.qBCProd, p.vAliqProd});
}

void TNFeW::GerarContribuicao(const TNomesContribuicao& n, const std::string& cst, int ordinal, bool cst49ou99,
                              const TValoresContribuicao& v)
{
    const bool semValores =
        v.vBC.IsZero() && v.aliquota.IsZero() && v.valor.IsZero() && v.qBCProd.IsZero() && v.vAliqProd.IsZero();
    const bool cstEscrito = (ordinal >= 3 && ordinal <= 8) || cst49ou99;
    if (NFe.Ide.modelo != 55 && semValores && !cstEscrito)
        return;
    Gerador.wGrupo(n.grupo, n.ids[0]);
    auto porAliquota = [&] {
        wVal(n.idVBC, "vBC", 1, v.vBC, "Valor da BC do ICMS");
        wRate(n.idAliq, n.tagAliq, 1, v.aliquota, n.descAliq);
        wVal(n.idValor, n.tagValor, 1, v.valor, n.descValor);
    };
    auto porQuantidade = [&] {
        wDec(n.idQBC, "qBCProd", 4, 1, 16, 1, v.qBCProd, "BC da CIDE");
        wDec(n.idVAliq, "vAliqProd", 4, 1, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
        wVal(n.idValor, n.tagValor, 1, v.valor, n.descValor);
    };
    std::string grupo(n.grupo);
    switch (formaDe(ordinal)) {
    case TFormaContribuicao::Aliq:
        grupo += "Aliq";
        Gerador.wGrupo(grupo, n.ids[1]);
        wStr(n.ids[5], "CST", 2, 2, 1, cst, "Código da situação tributária");
        porAliquota();
        break;
    case TFormaContribuicao::Qtde:
        grupo += "Qtde";
        Gerador.wGrupo(grupo, n.ids[2]);
        wStr(n.ids[5], "CST", 2, 2, 1, cst, "Código da situação tributária");
        porQuantidade();
        break;
    case TFormaContribuicao::NT:
        grupo += "NT";
        Gerador.wGrupo(grupo, n.ids[3]);
        wStr(n.ids[5], "CST", 2, 2, 1, cst, "Código da situação tributária");
        break;
    case TFormaContribuicao::Outr: {
        grupo += "Outr";
        const bool qtde = positivo(v.vAliqProd + v.qBCProd);
        if (positivo(v.aliquota + v.vBC) && qtde)
            Gerador.wAlerta(n.ids[4], grupo, n.descOutr, n.msgConflito);
        Gerador.wGrupo(grupo, n.ids[4]);
        wStr(n.ids[5], "CST", 2, 2, 1, cst, "Código da situação tributária");
        if (qtde)
            porQuantidade();
        else
            porAliquota();
        break;
    }
    }
    Gerador.wGrupo("/" + grupo);
    Gerador.wGrupo(std::string("/").append(n.grupo));
}

void TNFeW::GerarPISST(int i)
{
    const TPISST& p = NFe.Det.GetItem(i)->Imposto.PISST;
    if (!algumPositivo(p.vBc, p.pPis, p.qBCProd, p.vAliqProd, p.vPIS))
        return;
    const bool aliquota = positivo(p.pPis + p.vBc);
    const bool quantidade = positivo(p.vAliqProd + p.qBCProd);
    if (aliquota && quantidade)
        Gerador.wAlerta("R01", "PISST", "Grupo PIS Substituição Tributária", kPIS.msgConflito);
    auto fim = [&] {
        wVal("R06", "vPIS", 1, p.vPIS, "Valor do PIS");
        if (FVer >= 4.0 && p.indSomaPISST != TIndSomaPISST::ispNenhum)
            wStr("R07", "indSomaPISST", 1, 1, 1, TIndSomaPISSTToCode(p.indSomaPISST),
                 "Indica se o valor do PIS ST compõe o valor total da NF-e");
        Gerador.wGrupo("/PISST");
    };
    if (aliquota) {
        Gerador.wGrupo("PISST", "R01");
        wVal("R02", "vBC", 1, p.vBc, "Valor da BC do ICMS");
        wRate("R03", "pPIS", 1, p.pPis, "Alíquota do PIS (em percentual)");
        fim();
    }
    if (quantidade) {
        Gerador.wGrupo("PISST", "R01");
        wDec("R04", "qBCProd", 4, 1, 16, 1, p.qBCProd, "BC da CIDE");
        wDec("R05", "vAliqProd", 4, 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)");
        fim();
    }
}

void TNFeW::GerarCOFINSST(int i)
{
    const TCOFINSST& p = NFe.Det.GetItem(i)->Imposto.COFINSST;
    if (!algumPositivo(p.vBC, p.pCOFINS, p.qBCProd, p.vAliqProd, p.vCOFINS))
        return;
    const bool aliquota = positivo(p.pCOFINS + p.vBC);
    const bool quantidade = positivo(p.vAliqProd + p.qBCProd);
    if (aliquota && quantidade)
        Gerador.wAlerta("T01", "COFINSST", "Grupo de COFINS Substituição Tributária", kCOFINS.msgConflito);
    auto fim = [&] {
        wVal("T06", "vCOFINS", 1, p.vCOFINS, "Valor do COFINS");
        if (FVer >= 4.0 && p.indSomaCOFINSST != TIndSomaCOFINSST::iscNenhum)
            wStr("T07", "indSomaCOFINSST", 1, 1, 1, TIndSomaCOFINSSTToCode(p.indSomaCOFINSST),
                 "Indica se o valor da COFINS ST compõe o valor total da NF-e");
        Gerador.wGrupo("/COFINSST");
    };
    if (aliquota) {
        Gerador.wGrupo("COFINSST", "T01");
        wVal("T02", "vBC", 1, p.vBC, "Valor da BC do ICMS");
        wRate("T03", "pCOFINS", 1, p.pCOFINS, "Alíquota da COFINS (em percentual)");
        fim();
    }
    if (quantidade) {
        Gerador.wGrupo("COFINSST", "T01");
        wDec("T04", "qBCProd", 4, 1, 16, 1, p.qBCProd, "BC da CIDE");
        wDec("T05", "vAliqProd", 4, 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)");
        fim();
    }
}

// ---------------------------------------------------------------------------------------------
// ISSQN, ICMSUFDest, impostoDevol, obsItem.

void TNFeW::GerarISSQN(int i)
{
    const TISSQN& s = NFe.Det.GetItem(i)->Imposto.ISSQN;
    if (!algumPositivo(s.vBC, s.vAliq, s.vISSQN) && s.cMunFG <= 0 && s.cListServ.empty())
        return;
    const bool v310 = FVer >= 3.10 - 1e-9;
    Gerador.wGrupo("ISSQN", "U01");
    wVal("U02", "vBC", 1, s.vBC, "Valor da Base de Cálculo do ISSQN");
    wRate("U03", "vAliq", 1, s.vAliq, "Alíquota");
    wVal("U04", "vISSQN", 1, s.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
    wInt("U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do Município FG");
    if (!IsValidCityCode(s.cMunFG))
        Gerador.wAlerta("U05", "cMunFG", "Código do Município FG", "Conteúdo inválido");
    if (v310)
        wStr("U06", "cListServ", 5, 5, 1, s.cListServ, "Lista Prestação de Serviços");
    else
        wStr("U06", "cListServ", 3, 4, 1, s.cListServ, "Lista Prestação de Serviços");
    if (Opcoes.ValidarListaServicos() && !s.cListServ.empty()) {
        std::string chave = s.cListServ;
        if (v310)
            chave = s.cListServ.substr(0, 2) + (s.cListServ.size() > 3 ? s.cListServ.substr(3, 2) : "");
        std::int64_t item = 0;
        TfisValor(chave).TryAsInteger(item);
        if (!IsValidServiceListItem(static_cast<int>(item)))
            Gerador.wAlerta("U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido");
    }
    if (FVer >= 2.0 && FVer < 3.0)
        wStr("U07", "cSitTrib", 1, 1, 1, TfisISSQNcSitTribToCode(s.cSitTrib), "Código de Tributação do ISSQN");
    if (v310) {
        wVal("U07", "vDeducao", 0, s.vDeducao, "Valor da Dedução");
        wVal("U08", "vOutro", 0, s.vOutro, "Valor Outras Deduções");
        wVal("U09", "vDescIncond", 0, s.vDescIncond, "Valor Desconto Incondicionado");
        wVal("U10", "vDescCond", 0, s.vDescCond, "Valor Desconto Condicionado");
        wVal("U12", "vISSRet", 0, s.vISSRet, "Valor Retenção ISS");
        wStr("U13", "indISS", 1, 1, 1, TfisindISSToCode(s.indISS), "Indicador da Exigibilidade do ISS");
        wStr("U14", "cServico", 1, 20, 0, s.cServico, "Código do Serviço");
        wInt("U15", "cMun", 1, 7, 0, s.cMun, "Código do Município");
        wInt("U16", "cPais", 1, 4, 0, s.cPais, "Código do País");
        wStr("U17", "nProcesso", 1, 30, 0, s.nProcesso, "Número do Processo");
        wStr("U18", "indIncentivo", 1, 1, 1, TfisindIncentivoToCode(s.indIncentivo), "Indicador de Incentivo Fiscal");
    }
    Gerador.wGrupo("/ISSQN");
}

void TNFeW::GerarICMSUFDest(int i)
{
    const TICMSUFDest& d = NFe.Det.GetItem(i)->Imposto.ICMSUFDest;
    Gerador.wGrupo("ICMSUFDest", "NA01");
    wVal("NA03", "vBCUFDest", 1, d.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
    if (FVer >= 4.0)
        wVal("NA04", "vBCFCPUFDest", 1, d.vBCFCPUFDest, "Valor da BC do ICMS na UF do destinatário");
    wRate("NA05", "pFCPUFDest", 1, d.pFCPUFDest, "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    wRate("NA07", "pICMSUFDest", 1, d.pICMSUFDest, "Alíquota interna da UF do destinatário");
    wDec("NA09", "pICMSInter", 2, 1, 5, 1, d.pICMSInter, "Alíquota interestadual das UF envolvidas");
    wRate("NA11", "pICMSInterPart", 1, d.pICMSInterPart, "Percentual provisório de partilha entre os Estados");
    wVal("NA13", "vFCPUFDest", 1, d.vFCPUFDest, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    wVal("NA15", "vICMSUFDest", 1, d.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
    wVal("NA17", "vICMSUFRemet", 1, d.vICMSUFRemet, "Valor do ICMS de partilha para a UF do remetente");
    Gerador.wGrupo("/ICMSUFDest");
}

void TNFeW::GerarImpostoDevol(int i)
{
    const TDetCollectionItem& det = *NFe.Det.GetItem(i);
    Gerador.wGrupo("impostoDevol", "U50");
    wDec("U51", "pDevol", 2, 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida");
    Gerador.wGrupo("IPI", "U60");
    wVal("U61", "vIPIDevol", 1, det.vIPIDevol, "Valor do IPI Devolvido");
    Gerador.wGrupo("/IPI");
    Gerador.wGrupo("/impostoDevol");
}

std::string TNFeW::AtributoXCampo(std::string_view xCampo, std::string_view idAlerta)
{
    const std::string_view campo = aparado(xCampo);
    if (caracteres(campo) > 20)
        Gerador.wAlerta(idAlerta, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
    if (campo.empty())
        Gerador.wAlerta(idAlerta, "xCampo", "Identificação do Campo", "Nenhum valor informado");
    // The attribute value is escaped: a quote or "&" would break the document.
    std::string atributo = "xCampo=\"";
    atributo += EscaparAtributo(xCampo);
    atributo += '"';
    return atributo;
}

void TNFeW::GerarObsItem(int i)
{
    const TDetCollectionItem& det = *NFe.Det.GetItem(i);
    if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty())
        return;
    Gerador.wGrupo("obsItem", "VA01");
    if (!det.obsCont.xTexto.empty()) {
        const std::string atributo = AtributoXCampo(det.obsCont.xCampo, "VA03");
        Gerador.wGrupo("obsCont " + atributo, "VA02");
        wStr("VA04", "xTexto", 1, 60, 1, det.obsCont.xTexto, "Conteúdo do Campo");
        Gerador.wGrupo("/obsCont");
    }
    if (!det.obsFisco.xTexto.empty()) {
        const std::string atributo = AtributoXCampo(det.obsFisco.xCampo, "VA06");
        Gerador.wGrupo("obsFisco " + atributo, "VA05");
        wStr("VA07", "xTexto", 1, 60, 1, det.obsFisco.xTexto, "Conteúdo do Campo");
        Gerador.wGrupo("/obsFisco");
    }
    Gerador.wGrupo("/obsItem");
}

} // namespace nfe
