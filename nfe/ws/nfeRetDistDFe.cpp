/*
 * Turns a distribution answer into objects. LerXml reads the status header, then takes the docZip
 * groups in order, decodes and unpacks each one and passes the plain XML to LerDocumento, which
 * recognises the kind of document by its root tag and fills the matching part of the item. Field
 * reads work on the group extracted last, so each rExtrai call decides what the reads after it
 * see, and moving one changes their results.
 */
#include "nfeRetDistDFe.h"

#include "Base64.h"
#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisXmlTexto.h"
#include "nfeLeituraCampos.h"

namespace nfe
{

namespace
{

// A free text of the document: its references decoded once, the accented-letter ones
// ("&atilde;") among them.
std::string TextoDecodificado(TLeitor& l, std::string_view tag)
{
    // The letter references go first. Text sent as "&amp;atilde;" then comes out as the literal
    // "&atilde;"; unescaping first would expose that reference and the second pass would decode it
    // again into a letter.
    return UnescapeXmlText(DecodeXmlLetterEntities(l.rTexto(tag), true));
}

// An absent or unreadable amount gives a default Money, not whatever a failed parse left in m.
Money Valor(TLeitor& l, std::string_view tag)
{
    Money m;
    if (!Money::TryParse(LerTexto(l, tag), m))
        return Money();
    return m;
}

std::string ComDeclaracao(const std::string& grupo)
{
    return AddXmlDeclarationIfMissing(grupo, kUTF8XmlDeclaration);
}

} // namespace

// The item joins the list before it is filled; callers write through the returned pointer and do
// not delete it.
TitensAverbadosCollectionItem* TitensAverbadosCollection::New()
{
    auto* item = new TitensAverbadosCollectionItem();
    Add(item);
    return item;
}

TdocZipCollectionItem* TdocZipCollection::New()
{
    auto* item = new TdocZipCollectionItem();
    Add(item);
    return item;
}

TRetDistDFeInt::TRetDistDFeInt(std::string AtpDFe) : FtpDFe(std::move(AtpDFe)) {}

// A file that cannot be read raises, so false from here means only that the text has no
// retDistDFeInt.
bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo)
{
    Bytes texto;
    if (!ReadBytesFromFile(CaminhoArquivo, texto))
        throw EZURoException("Arquivo: " + CaminhoArquivo + " não encontrado.");
    Leitor.SetArquivo(std::move(texto));
    return LerXml();
}

bool TRetDistDFeInt::LerXml()
{
    // Kept before the root is checked, so the raw answer is available even when the result is
    // false.
    XML = Leitor.Arquivo();
    Leitor.SetGrupo(Leitor.Arquivo());
    if (Leitor.rExtrai(1, "retDistDFeInt").empty())
        return false;
    try {
        versao = Leitor.rAtributo("versao", "retDistDFeInt");
        tpAmb = LerAmbiente(Leitor);
        verAplic = LerTexto(Leitor, "verAplic");
        cStat = LerInteiro(Leitor, "cStat");
        xMotivo = LerTexto(Leitor, "xMotivo");
        dhResp = LerDataHora(Leitor, "dhResp");
        ultNSU = LerTexto(Leitor, "ultNSU");
        maxNSU = LerTexto(Leitor, "maxNSU");

        // Groups are counted from 1, and the first number without a group ends the list.
        for (int n = 1;; ++n) {
            const std::string grupo = Leitor.rExtrai(2, "docZip", {}, n);
            if (grupo.empty())
                break;
            // The item is in the list before its content is unpacked, so a document that then
            // fails stays there too, with its NSU and schema but without XML.
            TdocZipCollectionItem& item = *docZip.New();
            item.NSU = Leitor.rAtributo("NSU");
            item.schema = SchemaNameToTSchemaDFe(Leitor.rAtributo("schema"));
            // The Base64 text runs from the end of the docZip start tag to its closing tag; the
            // attributes were read above and are left out.
            item.InfZip = ExtractBetweenMarkers(grupo, ">", "</docZip");
            // A short compressed text can unpack to a huge one, so the limit, 16 shifted left by
            // 20 or 16,777,216 bytes, applies to each document.
            const Bytes xml =
                DecompressBytes(DecodeBase64Bytes(TrimText(item.InfZip)), kLimiteDocumentoDistribuido);
            LerDocumento(item, xml);
        }
    } catch (const std::exception& e) {
        throw EZURoException(e.what());
    }
    return true;
}

// Uses a reader of its own, because the member Leitor must stay on the answer for LerXml to find
// the next docZip. The four kinds are tried in turn without an early return, and an absent kind
// leaves its part of the item at its defaults. With "NFe" as the family, the summary is resNFe,
// the key chNFe and the situation cSitNFe.
void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem& item, const std::string& xml)
{
    TLeitor l;
    l.SetArquivo(xml);
    l.SetGrupo(l.Arquivo());
    const std::string ch = "ch" + FtpDFe;
    bool ok = false;

    // Document summary.
    std::string grupo = l.rExtrai(1, "res" + FtpDFe);
    if (!grupo.empty()) {
        item.XML = ComDeclaracao(grupo);
        TresDFe& r = item.resDFe;
        r.chDFe = LerTexto(l, ch);
        r.CNPJCPF = l.rCampoCNPJCPF();
        r.xNome = TextoDecodificado(l, "xNome");
        r.IE = LerTexto(l, "IE");
        r.dhEmi = LerDataHora(l, "dhEmi");
        r.tpNF = CodeToTfisTipoNFe(ok, LerTexto(l, "tpNF"));
        r.vNF = Valor(l, "vNF");
        r.digVal = LerTexto(l, "digVal");
        r.dhRecbto = LerDataHora(l, "dhRecbto");
        r.nProt = LerTexto(l, "nProt");
        r.cSitDFe = CodeToTSituacaoDFe(ok, LerTexto(l, "cSit" + FtpDFe));
    }

    // Event summary.
    grupo = l.rExtrai(1, "resEvento");
    if (!grupo.empty()) {
        item.XML = ComDeclaracao(grupo);
        TresEvento& r = item.resEvento;
        r.cOrgao = LerInteiro(l, "cOrgao");
        r.CNPJCPF = l.rCampoCNPJCPF();
        r.chDFe = LerTexto(l, ch);
        r.dhEvento = LerDataHora(l, "dhEvento");
        r.tpEvento = CodeToTfisTpEventoForDFe(ok, LerTexto(l, "tpEvento"), FtpDFe);
        r.nSeqEvento = static_cast<std::int8_t>(LerInteiro(l, "nSeqEvento"));
        r.xEvento = TextoDecodificado(l, "xEvento");
        r.dhRecbto = LerDataHora(l, "dhRecbto");
        r.nProt = LerTexto(l, "nProt");
    }

    // Full processed document.
    const std::string familia = LowerAscii(FtpDFe);
    // The root starts with the family in lower case: "CTe" tries cteProc, then cteOSProc, then
    // GTVeProc, and the first one found is used.
    for (const std::string& tag : {familia + "Proc", familia + "OSProc", std::string("GTVeProc")}) {
        grupo = l.rExtrai(1, tag);
        if (!grupo.empty())
            break;
    }
    if (!grupo.empty()) {
        item.XML = ComDeclaracao(grupo);
        TresDFe& r = item.resDFe;
        // The CT-e group is written infCte, so the general rule, which would give infCTe, does not
        // fit it; "NFe" gives infNFe.
        const std::string inf = FtpDFe == "CTe" ? "infCte" : "inf" + FtpDFe;
        const std::string infGrupo = l.rExtrai(1, inf);
        // The access key is the 44 characters after the family name in the Id attribute. For "NFe"
        // the marker is 7 characters long, and the key starts right behind it. Without the marker
        // chDFe stays empty.
        const std::string marca = "Id=\"" + FtpDFe;
        const size_t p = infGrupo.find(marca);
        if (p != std::string::npos)
            r.chDFe = infGrupo.substr(p + marca.size(), 44);
        if (!l.rExtrai(1, "emit").empty()) {
            r.CNPJCPF = l.rCampoCNPJCPF();
            r.xNome = TextoDecodificado(l, "xNome");
            r.IE = LerTexto(l, "IE");
        }
        if (!l.rExtrai(1, "ide").empty()) {
            r.dhEmi = LerDataHora(l, "dhEmi");
            // Zero means dhEmi was absent; older layouts carry dEmi instead, a date without a time
            // of day.
            if (r.dhEmi == 0)
                r.dhEmi = l.rCampo(TfisTipoCampo::tcDat, "dEmi").AsDateTime();
            r.tpNF = CodeToTfisTipoNFe(ok, LerTexto(l, "tpNF"));
        }
        if (!l.rExtrai(1, "total").empty())
            r.vNF = Valor(l, "vNF");
        // A CT-e has no vNF, so its amount is the service total vTPrest. An NF-e whose total
        // really is zero also gets here, finds no vPrest and stays at zero.
        if (r.vNF.IsZero() && !l.rExtrai(1, "vPrest").empty())
            r.vNF = Valor(l, "vTPrest");
        if (!l.rExtrai(1, "infProt").empty()) {
            r.digVal = LerTexto(l, "digVal");
            r.dhRecbto = LerDataHora(l, "dhRecbto");
            r.nProt = LerTexto(l, "nProt");
            switch (LerInteiro(l, "cStat")) {
            case 101:
                r.cSitDFe = TSituacaoDFe::snCancelado;
                break;
            case 110:
                r.cSitDFe = TSituacaoDFe::snDenegado;
                break;
            case 132:
                r.cSitDFe = TSituacaoDFe::snEncerrado;
                break;
            default:
                r.cSitDFe = TSituacaoDFe::snAutorizado;
            }
        }
    }

    // Processed event.
    grupo = l.rExtrai(1, "procEvento" + FtpDFe);
    if (!grupo.empty()) {
        item.XML = ComDeclaracao(grupo);
        TprocEvento& e = item.procEvento;
        e.Id = l.rAtributo("Id");
        e.cOrgao = LerInteiro(l, "cOrgao");
        e.tpAmb = LerAmbiente(l);
        e.CNPJ = LerTexto(l, "CNPJ");
        e.chDFe = LerTexto(l, ch);
        e.dhEvento = LerDataHora(l, "dhEvento");
        e.tpEvento = CodeToTfisTpEventoForDFe(ok, LerTexto(l, "tpEvento"), FtpDFe);
        e.nSeqEvento = LerInteiro(l, "nSeqEvento");
        e.verEvento = LerTexto(l, "verEvento");

        // detEvento becomes the current group before nProt and verAplic are read, since retEvento
        // uses the same tag names for its own values.
        if (!l.rExtrai(2, "detEvento").empty()) {
            TprocEvento_DetEvento& d = e.detEvento;
            d.versao = l.rAtributo("versao", "detEvento");
            d.nProt = LerTexto(l, "nProt");
            d.xJust = TextoDecodificado(l, "xJust");
            d.xCorrecao = TextoDecodificado(l, "xCorrecao");
            d.descEvento = TextoDecodificado(l, "descEvento");
            d.tpAutor = LerInteiro(l, "tpAutor");
            d.verAplic = LerTexto(l, "verAplic");
            // The nested groups come after the direct fields of detEvento, because entering one
            // moves the reader: from here nProt is that of the CT-e, no longer the one stored in
            // d.nProt.
            if (!l.rExtrai(3, "CTe").empty()) {
                d.CTe.chCTe = LerTexto(l, "chCTe");
                d.CTe.modal = CodeToTpcteModal(ok, LerTexto(l, "modal"));
                d.CTe.dhEmi = LerDataHora(l, "dhEmi");
                d.CTe.nProt = LerTexto(l, "nProt");
                d.CTe.dhRecbto = LerDataHora(l, "dhRecbto");
            }
            if (!l.rExtrai(3, "emit").empty()) {
                d.emit.CNPJ = LerTexto(l, "CNPJ");
                d.emit.IE = LerTexto(l, "IE");
                d.emit.xNome = TextoDecodificado(l, "xNome");
            }
            for (int n = 1; !l.rExtrai(3, "itensAverbados", {}, n).empty(); ++n) {
                TitensAverbadosCollectionItem& i = *d.itensAverbados.New();
                i.dhEmbarque = LerDataHora(l, "dhEmbarque");
                i.dhAverbacao = LerDataHora(l, "dhAverbacao");
                i.nDue = LerTexto(l, "nDue");
                i.nItem = LerInteiro(l, "nItem");
                i.nItemDue = LerInteiro(l, "nItemDue");
                i.qItem = LerInteiro(l, "qItem");
                i.motAlteracao = LerInteiro(l, "motAlteracao");
            }
        }

        // The answer group is named either plainly or with the family appended, as in
        // retEventoCTe. When neither is present, RetinfEvento keeps its defaults.
        std::string ret = l.rExtrai(2, "retEvento");
        if (ret.empty())
            ret = l.rExtrai(2, "retEvento" + FtpDFe);
        if (!ret.empty()) {
            TprocEvento_RetInfEvento& r = e.RetinfEvento;
            r.Id = l.rAtributo("Id");
            r.tpAmb = LerAmbiente(l);
            r.verAplic = LerTexto(l, "verAplic");
            r.cOrgao = LerInteiro(l, "cOrgao");
            r.cStat = LerInteiro(l, "cStat");
            r.xMotivo = TextoDecodificado(l, "xMotivo");
            r.chDFe = LerTexto(l, ch);
            r.tpEvento = CodeToTfisTpEventoForDFe(ok, LerTexto(l, "tpEvento"), FtpDFe);
            r.xEvento = TextoDecodificado(l, "xEvento");
            r.nSeqEvento = LerInteiro(l, "nSeqEvento");
            r.CNPJDest = LerTexto(l, "CNPJDest");
            r.dhRegEvento = LerDataHora(l, "dhRegEvento");
            r.nProt = LerTexto(l, "nProt");
        }
    }
}

} // namespace nfe
