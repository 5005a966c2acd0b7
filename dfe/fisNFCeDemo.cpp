/*
 * Fills a table of 50 deterministic sale items with rounded amounts and totals, then writes them
 * with fixed header data as one NFC-e through the caller's writer. The totals are sums of already
 * rounded item amounts, so the total group agrees with the det groups. Control runs straight down
 * in document order: a group is opened by name and closed by the same name with a slash, so the
 * calls must stay balanced and in place. The signature template comes last, built by a separate
 * object and added as text once infNFe is closed.
 */
#include "fisNFCeDemo.h"

#include "ZURoNumbers.h"
#include "fisSignature.h"
#include "fisTimeZone.h"

namespace
{

using K = TfisTipoCampo;

// Holds for 0 to 99: 7 gives "07", but 100 would give ':' as its first character. The callers pass
// 1 to 50.
std::string twoDigits(int i)
{
    return std::string(1, static_cast<char>('0' + i / 10)) + static_cast<char>('0' + i % 10);
}

// EAN-13 of a 12-digit prefix.
std::string ean13(const std::string& first12)
{
    return first12 + EAN13CheckDigit(first12);
}

} // namespace

const TNFCeDemoData& NFCeDemoData()
{
    // The lambda runs on the first call only, and C++ makes that initialization thread-safe. Later
    // calls return the same object, so the reference stays valid until static destruction.
    static const TNFCeDemoData data = [] {
        static const char* const names[] = {"Pão de açúcar & café", "Feijão carioca & arroz",
                                            "Maçã gala & pêra", "Açúcar cristal", "Óleo de soja"};
        TNFCeDemoData d;
        for (int i = 1; i <= 50; ++i) {
            TNFCeDemoItem item;
            item.cProd = "PRD" + twoDigits(i);
            // Nine fixed digits plus 501 to 550 make the 12 digits ean13 needs. From item 500 on
            // the suffix would grow to four digits and break the length.
            item.cEAN = ean13("789100031" + std::to_string(500 + i));
            // i starts at 1, so item 1 takes the second name and item 5 wraps to the first.
            item.xProd = std::string(names[i % 5]) + " nº " + twoDigits(i);
            item.NCM = i % 2 ? "19059090" : "09012100";
            // Quantities cycle from 1 to 1.75 in steps of 0.125, values a double holds exactly.
            item.qCom = 1 + 0.125 * (i % 7);
            item.vUnCom = 2.49 + 0.37 * i;
            // Item 1: 1.125 x 2.86 = 3.2175, rounded to 3.22. The taxes below start from that
            // rounded amount, which is also the base written to the document: ICMS 0.5796 becomes
            // 0.58, PIS 0.05313 becomes 0.05 and COFINS 0.24472 becomes 0.24.
            item.vProd = RoundNBR5891(item.qCom * item.vUnCom, 2);
            item.vICMS = RoundNBR5891(item.vProd * 0.18, 2);
            item.vPIS = RoundNBR5891(item.vProd * 0.0165, 2);
            item.vCOFINS = RoundNBR5891(item.vProd * 0.076, 2);
            item.vTotTrib = RoundNBR5891(item.vProd * 0.3145, 2);
            d.vProd += item.vProd;
            d.vICMS += item.vICMS;
            d.vPIS += item.vPIS;
            d.vCOFINS += item.vCOFINS;
            d.vTotTrib += item.vTotTrib;
            // The move comes last because the sums above still read the item.
            d.items.push_back(std::move(item));
        }
        // Adding 50 two-decimal doubles can leave a small binary residue, which this clears. The
        // list holds pointers so that the loop writes back into d.
        for (double* total : {&d.vProd, &d.vICMS, &d.vPIS, &d.vCOFINS, &d.vTotTrib})
            *total = RoundNBR5891(*total, 2);
        return d;
    }();
    return data;
}

// Only items and totals come from data; key, date and issuer are fixed here. Totals are written as
// given, not recomputed, so a caller with its own data must keep them equal to the item sums. An
// empty item list writes no det group.
void WriteNFCeDemo(TGerador& g, const TNFCeDemoData& data)
{
    // The 44 digits repeat fields written below: 35 (cUF), 2612 (year and month of dhEmi),
    // 11222333000181 (issuer CNPJ), 65 (mod), 001 (serie), 000012345 (nNF), 1 (tpEmis), 48213579
    // (cNF), 0 (cDV). Changing one of those fields means changing the key and its check digit too.
    const std::string chave = kNFCeDemoChave;
    const TDateTime dhEmi = EncodeDateTime(2026, 12, 7, 10, 20, 30);

    g.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    // The signature's URI points at this Id, so both must be built from the same key.
    g.wGrupo("infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"", "A01");

    g.wGrupo("ide", "B01");
    g.wCampo(K::tcInt, "B02", "cUF", 2, 2, 1, 35, "Código da UF do emitente do Documento Fiscal");
    g.wCampo(K::tcInt, "B03", "cNF", 8, 8, 1, 48213579, "Código Numérico que compõe a Chave de Acesso");
    g.wCampo(K::tcStr, "B04", "natOp", 1, 60, 1, "VENDA", "Descrição da Natureza da Operação");
    g.wCampo(K::tcInt, "B06", "mod", 2, 2, 1, 65, "Modelo do Documento Fiscal");
    g.wCampo(K::tcInt, "B07", "serie", 1, 3, 1, 1, "Série do Documento Fiscal");
    g.wCampo(K::tcInt, "B08", "nNF", 1, 9, 1, 12345, "Número do Documento Fiscal");
    // The offset is asked for the emission instant itself, not for the current time. Date and time
    // take 19 characters and an offset such as -03:00 takes 6, which fills the fixed length of 25.
    g.wCampo(K::tcStr, "B09", "dhEmi", 25, 25, 1, FormatXmlDateTime(dhEmi) + GetTimeZoneOffset("SP", dhEmi),
             "Data e hora de emissão do Documento Fiscal");
    g.wCampo(K::tcStr, "B11", "tpNF", 1, 1, 1, "1", "Tipo de Operação");
    g.wCampo(K::tcStr, "B11a", "idDest", 1, 1, 1, "1", "Identificador de local de destino da operação");
    g.wCampo(K::tcInt, "B12", "cMunFG", 7, 7, 1, 3550308,
             "Código do Município de Ocorrência do Fato Gerador");
    g.wCampo(K::tcStr, "B21", "tpImp", 1, 1, 1, "4", "Formato de Impressão do DANFE");
    g.wCampo(K::tcStr, "B22", "tpEmis", 1, 1, 1, "1", "Tipo de Emissão da NF-e");
    // Taken from the key's last character, so the two cannot differ. The modulo 11 rule confirms
    // it: the other 43 digits, weighted 2 to 9 from the right, sum to 584, which leaves remainder
    // 1 and so gives digit 0.
    g.wCampo(K::tcInt, "B23", "cDV", 1, 1, 1, chave.back() - '0', "Dígito Verificador da Chave de Acesso");
    g.wCampo(K::tcStr, "B24", "tpAmb", 1, 1, 1, "2", "Identificação do Ambiente");
    g.wCampo(K::tcStr, "B25", "finNFe", 1, 1, 1, "1", "Finalidade de emissão da NF-e");
    g.wCampo(K::tcStr, "B25a", "indFinal", 1, 1, 1, "1", "Indica operação com Consumidor final");
    g.wCampo(K::tcStr, "B25b", "indPres", 1, 1, 1, "1", "Indicador de presença do comprador");
    g.wCampo(K::tcStr, "B26", "procEmi", 1, 1, 1, "0", "Processo de emissão da NF-e");
    g.wCampo(K::tcStr, "B27", "verProc", 1, 20, 1, "PDV 1.0", "Versão do Processo de emissão");
    g.wGrupo("/ide");

    g.wGrupo("emit", "C01");
    // Must stay the CNPJ held in digits 7 to 20 of the key.
    g.wCampoCNPJCPF("C02", "C02a", "11.222.333/0001-81");
    g.wCampo(K::tcStr, "C03", "xNome", 2, 60, 1, "Mercado Exemplo & Filhos Ltda",
             "Razão Social ou Nome do emitente");
    g.wCampo(K::tcStr, "C04", "xFant", 1, 60, 0, "Mercado Exemplo", "Nome fantasia");
    g.wGrupo("enderEmit", "C05");
    g.wCampo(K::tcStr, "C06", "xLgr", 2, 60, 1, "Avenida Paulista", "Logradouro");
    g.wCampo(K::tcStr, "C07", "nro", 1, 60, 1, "1578", "Número");
    g.wCampo(K::tcStr, "C08", "xCpl", 1, 60, 0, "Loja 2", "Complemento");
    g.wCampo(K::tcStr, "C09", "xBairro", 2, 60, 1, "Bela Vista", "Bairro");
    g.wCampo(K::tcInt, "C10", "cMun", 7, 7, 1, 3550308, "Código do município");
    g.wCampo(K::tcStr, "C11", "xMun", 2, 60, 1, "São Paulo", "Nome do município");
    g.wCampo(K::tcStr, "C12", "UF", 2, 2, 1, "SP", "Sigla da UF");
    g.wCampo(K::tcStr, "C13", "CEP", 8, 8, 0, "01310200", "Código do CEP");
    g.wCampo(K::tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do País");
    g.wCampo(K::tcStr, "C15", "xPais", 1, 60, 0, "BRASIL", "Nome do País");
    g.wCampo(K::tcStr, "C16", "fone", 6, 14, 0, "1133334444", "Telefone");
    g.wGrupo("/enderEmit");
    g.wCampo(K::tcStr, "C17", "IE", 2, 14, 1, "110042490114", "Inscrição Estadual do Emitente");
    g.wCampo(K::tcStr, "C21", "CRT", 1, 1, 1, "3", "Código de Regime Tributário");
    g.wGrupo("/emit");

    int nItem = 0;
    for (const TNFCeDemoItem& item : data.items) {
        ++nItem;
        // nItem follows the position in the vector and starts at 1, so reordering the items
        // renumbers them.
        g.wGrupo("det nItem=\"" + std::to_string(nItem) + "\"", "H01");
        g.wGrupo("prod", "I01");
        g.wCampo(K::tcStr, "I02", "cProd", 1, 60, 1, item.cProd, "Código do produto ou serviço");
        g.wCampo(K::tcStr, "I03", "cEAN", 0, 14, 1, item.cEAN, "GTIN (Global Trade Item Number) do produto");
        g.wCampo(K::tcStr, "I04", "xProd", 1, 120, 1, item.xProd, "Descrição do produto ou serviço");
        g.wCampo(K::tcStr, "I05", "NCM", 2, 8, 1, item.NCM, "Código NCM com 8 dígitos");
        g.wCampo(K::tcInt, "I08", "CFOP", 4, 4, 1, 5102, "Código Fiscal de Operações e Prestações");
        g.wCampo(K::tcStr, "I09", "uCom", 1, 6, 1, "UN", "Unidade Comercial");
        g.wCampo(K::tcDe4, "I10", "qCom", 0, 15, 1, item.qCom, "Quantidade Comercial");
        g.wCampo(K::tcDe10, "I10a", "vUnCom", 0, 21, 1, item.vUnCom, "Valor Unitário de Comercialização");
        g.wCampo(K::tcDe2, "I11", "vProd", 0, 15, 1, item.vProd,
                 "Valor Total Bruto dos Produtos ou Serviços");
        g.wCampo(K::tcStr, "I12", "cEANTrib", 0, 14, 1, item.cEAN, "GTIN da unidade tributável");
        g.wCampo(K::tcStr, "I13", "uTrib", 1, 6, 1, "UN", "Unidade Tributável");
        // Commercial and taxable units are both UN, so quantity, unit price and GTIN are repeated
        // unchanged.
        g.wCampo(K::tcDe4, "I14", "qTrib", 0, 15, 1, item.qCom, "Quantidade Tributável");
        g.wCampo(K::tcDe10, "I14a", "vUnTrib", 0, 21, 1, item.vUnCom, "Valor Unitário de tributação");
        g.wCampo(K::tcStr, "I17b", "indTot", 1, 1, 1, "1", "Indicador de Totalização");
        g.wGrupo("/prod");

        g.wGrupo("imposto", "M01");
        g.wCampo(K::tcDe2, "M02", "vTotTrib", 1, 15, 0, item.vTotTrib, "Valor aproximado total de tributos");
        g.wGrupo("ICMS", "N01");
        g.wGrupo("ICMS00", "N02");
        g.wCampo(K::tcStr, "N11", "orig", 1, 1, 1, "0", "Origem da mercadoria");
        g.wCampo(K::tcStr, "N12", "CST", 2, 2, 1, "00", "Tributação do ICMS");
        g.wCampo(K::tcStr, "N13", "modBC", 1, 1, 1, "3", "Modalidade de determinação da BC do ICMS");
        g.wCampo(K::tcDe2, "N15", "vBC", 1, 15, 1, item.vProd, "Valor da BC do ICMS");
        g.wCampo(K::tcDe2, "N16", "pICMS", 1, 5, 1, 18.0, "Alíquota do imposto");
        // The rates written here, 18, 1.65 and 7.6 percent, must match the factors 0.18, 0.0165
        // and 0.076 in NFCeDemoData; otherwise base times rate no longer gives the tax amount
        // shown.
        g.wCampo(K::tcDe2, "N17", "vICMS", 1, 15, 1, item.vICMS, "Valor do ICMS");
        g.wGrupo("/ICMS00");
        g.wGrupo("/ICMS");
        g.wGrupo("PIS", "Q01");
        g.wGrupo("PISAliq", "Q02");
        g.wCampo(K::tcStr, "Q06", "CST", 2, 2, 1, "01", "Código de Situação Tributária do PIS");
        g.wCampo(K::tcDe2, "Q07", "vBC", 1, 15, 1, item.vProd, "Valor da Base de Cálculo do PIS");
        g.wCampo(K::tcDe4, "Q08", "pPIS", 1, 7, 1, 1.65, "Alíquota do PIS (em percentual)");
        g.wCampo(K::tcDe2, "Q09", "vPIS", 1, 15, 1, item.vPIS, "Valor do PIS");
        g.wGrupo("/PISAliq");
        g.wGrupo("/PIS");
        g.wGrupo("COFINS", "S01");
        g.wGrupo("COFINSAliq", "S02");
        g.wCampo(K::tcStr, "S06", "CST", 2, 2, 1, "01", "Código de Situação Tributária da COFINS");
        g.wCampo(K::tcDe2, "S07", "vBC", 1, 15, 1, item.vProd, "Valor da Base de Cálculo da COFINS");
        g.wCampo(K::tcDe4, "S08", "pCOFINS", 1, 7, 1, 7.6, "Alíquota da COFINS (em percentual)");
        g.wCampo(K::tcDe2, "S11", "vCOFINS", 1, 15, 1, item.vCOFINS, "Valor da COFINS");
        g.wGrupo("/COFINSAliq");
        g.wGrupo("/COFINS");
        g.wGrupo("/imposto");
        g.wGrupo("/det");
    }

    g.wGrupo("total", "W01");
    g.wGrupo("ICMSTot", "W02");
    // Each item is taxed on its full vProd, so the ICMS base total equals the product total.
    g.wCampo(K::tcDe2, "W03", "vBC", 1, 15, 1, data.vProd, "Base de Cálculo do ICMS");
    g.wCampo(K::tcDe2, "W04", "vICMS", 1, 15, 1, data.vICMS, "Valor Total do ICMS");
    g.wCampo(K::tcDe2, "W04a", "vICMSDeson", 1, 15, 1, 0.0, "Valor Total do ICMS desonerado");
    g.wCampo(K::tcDe2, "W04h", "vFCP", 1, 15, 1, 0.0, "Valor Total do FCP");
    g.wCampo(K::tcDe2, "W05", "vBCST", 1, 15, 1, 0.0, "Base de Cálculo do ICMS ST");
    g.wCampo(K::tcDe2, "W06", "vST", 1, 15, 1, 0.0, "Valor Total do ICMS ST");
    g.wCampo(K::tcDe2, "W06a", "vFCPST", 1, 15, 1, 0.0, "Valor Total do FCP retido por ST");
    g.wCampo(K::tcDe2, "W06b", "vFCPSTRet", 1, 15, 1, 0.0, "Valor Total do FCP retido anteriormente por ST");
    g.wCampo(K::tcDe2, "W07", "vProd", 1, 15, 1, data.vProd, "Valor Total dos produtos e serviços");
    g.wCampo(K::tcDe2, "W08", "vFrete", 1, 15, 1, 0.0, "Valor Total do Frete");
    g.wCampo(K::tcDe2, "W09", "vSeg", 1, 15, 1, 0.0, "Valor Total do Seguro");
    g.wCampo(K::tcDe2, "W10", "vDesc", 1, 15, 1, 0.0, "Valor Total do Desconto");
    g.wCampo(K::tcDe2, "W11", "vII", 1, 15, 1, 0.0, "Valor Total do II");
    g.wCampo(K::tcDe2, "W12", "vIPI", 1, 15, 1, 0.0, "Valor Total do IPI");
    g.wCampo(K::tcDe2, "W12a", "vIPIDevol", 1, 15, 1, 0.0, "Valor Total do IPI devolvido");
    g.wCampo(K::tcDe2, "W13", "vPIS", 1, 15, 1, data.vPIS, "Valor do PIS");
    g.wCampo(K::tcDe2, "W14", "vCOFINS", 1, 15, 1, data.vCOFINS, "Valor da COFINS");
    g.wCampo(K::tcDe2, "W15", "vOutro", 1, 15, 1, 0.0, "Outras Despesas acessórias");
    // Equals the product total because freight, insurance, discount, ST, IPI and other expenses
    // are all written as zero. A nonzero value in one of them would have to enter this sum as
    // well.
    g.wCampo(K::tcDe2, "W16", "vNF", 1, 15, 1, data.vProd, "Valor Total da NF-e");
    g.wCampo(K::tcDe2, "W16a", "vTotTrib", 1, 15, 0, data.vTotTrib, "Valor aproximado total de tributos");
    g.wGrupo("/ICMSTot");
    g.wGrupo("/total");

    g.wGrupo("transp", "X01");
    g.wCampo(K::tcStr, "X02", "modFrete", 1, 1, 1, "9", "Modalidade do frete");
    g.wGrupo("/transp");

    g.wGrupo("pag", "YA01");
    g.wGrupo("detPag", "YA01a");
    g.wCampo(K::tcStr, "YA02", "tPag", 2, 2, 1, "01", "Forma de pagamento");
    // Pays 0.50 more than the total, and vTroco below returns the same 0.50, so payment less
    // change equals vNF.
    g.wCampo(K::tcDe2, "YA03", "vPag", 1, 15, 1, data.vProd + 0.5, "Valor do Pagamento");
    g.wGrupo("/detPag");
    g.wCampo(K::tcDe2, "YA09", "vTroco", 1, 15, 0, 0.5, "Valor do troco");
    g.wGrupo("/pag");

    g.wGrupo("infAdic", "Z01");
    // Repeats the vTotTrib of the totals as text, with a decimal comma, so both come from one
    // value.
    g.wCampo(K::tcStr, "Z03", "infCpl", 1, 5000, 0,
             "Trib aprox R$ " + FloatToTextWithSeparator(data.vTotTrib, ',', "0.00") +
                 " Fonte: IBPT - Obrigado pela preferência, volte sempre!",
             "Informações Complementares de interesse do Contribuinte");
    g.wGrupo("/infAdic");

    g.wGrupo("infRespTec", "ZD01");
    g.wCampoCNPJCPF("ZD02", "ZD02", "11222333000181");
    g.wCampo(K::tcStr, "ZD04", "xContato", 2, 60, 1, "Suporte do Sistema", "Nome da pessoa a ser contatada");
    g.wCampo(K::tcStr, "ZD05", "email", 6, 60, 1, "suporte@exemplo.com.br", "E-mail da pessoa jurídica");
    g.wCampo(K::tcStr, "ZD06", "fone", 6, 14, 1, "1133334444", "Telefone da pessoa jurídica");
    g.wGrupo("/infRespTec");

    // Closed before the signature is added, because Signature is a sibling of infNFe inside NFe,
    // not part of the content it refers to.
    g.wGrupo("/infNFe");

    TSignature signature;
    signature.URI = "#NFe" + chave;
    // The template is built by its own writer, so the indentation option is copied to keep its
    // layout in line with the rest. URI and option must be set before GerarXML, and the text is
    // read only after it.
    signature.Gerador.Opcoes.IdentarXML = g.Opcoes.IdentarXML;
    signature.GerarXML();
    g.wTexto(signature.Gerador.ArquivoFormatoXML);

    g.wGrupo("/NFe");
}
