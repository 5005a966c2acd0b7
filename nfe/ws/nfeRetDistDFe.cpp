#include "nfeRetDistDFe.h"

#include <fstream>
#include <iterator>

#include "Base64.h"
#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "ZURoXml.h"

namespace nfe
{

namespace
{

int Inteiro(TLeitor& l, std::string_view tag)
{
    std::int64_t n = 0;
    return l.rCampo(TfisTipoCampo::tcInt, tag).TryAsInteger(n) ? static_cast<int>(n) : 0;
}

std::string Texto(TLeitor& l, std::string_view tag)
{
    return l.rCampo(TfisTipoCampo::tcStr, tag).AsText();
}

// A free text of the document: UTF-8 with the named entities resolved.
std::string TextoDecodificado(TLeitor& l, std::string_view tag)
{
    return ConvertXmlEntities(Texto(l, tag), true, true);
}

TDateTime DataHora(TLeitor& l, std::string_view tag)
{
    return l.rCampo(TfisTipoCampo::tcDatHor, tag).AsDateTime();
}

Money Valor(TLeitor& l, std::string_view tag)
{
    Money m;
    if (!Money::TryParse(Texto(l, tag), m))
        return Money();
    return m;
}

std::string Minusculas(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

TfisTipoAmbiente Ambiente(TLeitor& l)
{
    bool ok = false;
    return CodeToTfisTipoAmbiente(ok, Texto(l, "tpAmb"));
}

std::string ComDeclaracao(const std::string& grupo)
{
    return AddXmlDeclarationIfMissing(grupo, kUTF8XmlDeclaration);
}

} // namespace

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

bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo)
{
    std::ifstream in(CaminhoArquivo, std::ios::binary);
    if (!in)
        throw EZURoException("Arquivo: " + CaminhoArquivo + " não encontrado.");
    Leitor.SetArquivo(std::string(std::istreambuf_iterator<char>(in), {}));
    return LerXml();
}

bool TRetDistDFeInt::LerXml()
{
    XML = Leitor.Arquivo();
    Leitor.SetGrupo(Leitor.Arquivo());
    if (Leitor.rExtrai(1, "retDistDFeInt").empty())
        return false;
    try {
        versao = Leitor.rAtributo("versao", "retDistDFeInt");
        tpAmb = Ambiente(Leitor);
        verAplic = Texto(Leitor, "verAplic");
        cStat = Inteiro(Leitor, "cStat");
        xMotivo = Texto(Leitor, "xMotivo");
        dhResp = DataHora(Leitor, "dhResp");
        ultNSU = Texto(Leitor, "ultNSU");
        maxNSU = Texto(Leitor, "maxNSU");

        for (int n = 1;; ++n) {
            const std::string grupo = Leitor.rExtrai(2, "docZip", {}, n);
            if (grupo.empty())
                break;
            TdocZipCollectionItem& item = *docZip.New();
            item.NSU = Leitor.rAtributo("NSU");
            item.schema = SchemaNameToTSchemaDFe(Leitor.rAtributo("schema"));
            item.InfZip = ExtractBetweenMarkers(grupo, ">", "</docZip");
            const Bytes xml =
                DecompressBytes(DecodeBase64Bytes(TrimText(item.InfZip)), kLimiteDocumentoDistribuido);
            LerDocumento(item, xml);
        }
    } catch (const std::exception& e) {
        throw EZURoException(e.what());
    }
    return true;
}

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
        r.chDFe = Texto(l, ch);
        r.CNPJCPF = l.rCampoCNPJCPF();
        r.xNome = TextoDecodificado(l, "xNome");
        r.IE = Texto(l, "IE");
        r.dhEmi = DataHora(l, "dhEmi");
        r.tpNF = CodeToTfisTipoNFe(ok, Texto(l, "tpNF"));
        r.vNF = Valor(l, "vNF");
        r.digVal = Texto(l, "digVal");
        r.dhRecbto = DataHora(l, "dhRecbto");
        r.nProt = Texto(l, "nProt");
        r.cSitDFe = CodeToTSituacaoDFe(ok, Texto(l, "cSit" + FtpDFe));
    }

    // Event summary.
    grupo = l.rExtrai(1, "resEvento");
    if (!grupo.empty()) {
        item.XML = ComDeclaracao(grupo);
        TresEvento& r = item.resEvento;
        r.cOrgao = Inteiro(l, "cOrgao");
        r.CNPJCPF = l.rCampoCNPJCPF();
        r.chDFe = Texto(l, ch);
        r.dhEvento = DataHora(l, "dhEvento");
        r.tpEvento = CodeToTfisTpEventoForDFe(ok, Texto(l, "tpEvento"), FtpDFe);
        r.nSeqEvento = static_cast<std::int8_t>(Inteiro(l, "nSeqEvento"));
        r.xEvento = TextoDecodificado(l, "xEvento");
        r.dhRecbto = DataHora(l, "dhRecbto");
        r.nProt = Texto(l, "nProt");
    }

    // Full processed document.
    const std::string familia = Minusculas(FtpDFe);
    for (const std::string& tag : {familia + "Proc", familia + "OSProc", std::string("GTVeProc")}) {
        grupo = l.rExtrai(1, tag);
        if (!grupo.empty())
            break;
    }
    if (!grupo.empty()) {
        item.XML = ComDeclaracao(grupo);
        TresDFe& r = item.resDFe;
        const std::string inf = FtpDFe == "CTe" ? "infCte" : "inf" + FtpDFe;
        const std::string infGrupo = l.rExtrai(1, inf);
        const std::string marca = "Id=\"" + FtpDFe;
        const size_t p = infGrupo.find(marca);
        if (p != std::string::npos)
            r.chDFe = infGrupo.substr(p + marca.size(), 44);
        if (!l.rExtrai(1, "emit").empty()) {
            r.CNPJCPF = l.rCampoCNPJCPF();
            r.xNome = TextoDecodificado(l, "xNome");
            r.IE = Texto(l, "IE");
        }
        if (!l.rExtrai(1, "ide").empty()) {
            r.dhEmi = DataHora(l, "dhEmi");
            if (r.dhEmi == 0)
                r.dhEmi = l.rCampo(TfisTipoCampo::tcDat, "dEmi").AsDateTime();
            r.tpNF = CodeToTfisTipoNFe(ok, Texto(l, "tpNF"));
        }
        if (!l.rExtrai(1, "total").empty())
            r.vNF = Valor(l, "vNF");
        if (r.vNF.IsZero() && !l.rExtrai(1, "vPrest").empty())
            r.vNF = Valor(l, "vTPrest");
        if (!l.rExtrai(1, "infProt").empty()) {
            r.digVal = Texto(l, "digVal");
            r.dhRecbto = DataHora(l, "dhRecbto");
            r.nProt = Texto(l, "nProt");
            switch (Inteiro(l, "cStat")) {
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
        e.cOrgao = Inteiro(l, "cOrgao");
        e.tpAmb = Ambiente(l);
        e.CNPJ = Texto(l, "CNPJ");
        e.chDFe = Texto(l, ch);
        e.dhEvento = DataHora(l, "dhEvento");
        e.tpEvento = CodeToTfisTpEventoForDFe(ok, Texto(l, "tpEvento"), FtpDFe);
        e.nSeqEvento = Inteiro(l, "nSeqEvento");
        e.verEvento = Texto(l, "verEvento");

        if (!l.rExtrai(2, "detEvento").empty()) {
            TprocEvento_DetEvento& d = e.detEvento;
            d.versao = l.rAtributo("versao", "detEvento");
            d.nProt = Texto(l, "nProt");
            d.xJust = TextoDecodificado(l, "xJust");
            d.xCorrecao = TextoDecodificado(l, "xCorrecao");
            d.descEvento = TextoDecodificado(l, "descEvento");
            d.tpAutor = Inteiro(l, "tpAutor");
            d.verAplic = Texto(l, "verAplic");
            if (!l.rExtrai(3, "CTe").empty()) {
                d.CTe.chCTe = Texto(l, "chCTe");
                d.CTe.modal = CodeToTpcteModal(ok, Texto(l, "modal"));
                d.CTe.dhEmi = DataHora(l, "dhEmi");
                d.CTe.nProt = Texto(l, "nProt");
                d.CTe.dhRecbto = DataHora(l, "dhRecbto");
            }
            if (!l.rExtrai(3, "emit").empty()) {
                d.emit.CNPJ = Texto(l, "CNPJ");
                d.emit.IE = Texto(l, "IE");
                d.emit.xNome = TextoDecodificado(l, "xNome");
            }
            for (int n = 1; !l.rExtrai(3, "itensAverbados", {}, n).empty(); ++n) {
                TitensAverbadosCollectionItem& i = *d.itensAverbados.New();
                i.dhEmbarque = DataHora(l, "dhEmbarque");
                i.dhAverbacao = DataHora(l, "dhAverbacao");
                i.nDue = Texto(l, "nDue");
                i.nItem = Inteiro(l, "nItem");
                i.nItemDue = Inteiro(l, "nItemDue");
                i.qItem = Inteiro(l, "qItem");
                i.motAlteracao = Inteiro(l, "motAlteracao");
            }
        }

        std::string ret = l.rExtrai(2, "retEvento");
        if (ret.empty())
            ret = l.rExtrai(2, "retEvento" + FtpDFe);
        if (!ret.empty()) {
            TprocEvento_RetInfEvento& r = e.RetinfEvento;
            r.Id = l.rAtributo("Id");
            r.tpAmb = Ambiente(l);
            r.verAplic = Texto(l, "verAplic");
            r.cOrgao = Inteiro(l, "cOrgao");
            r.cStat = Inteiro(l, "cStat");
            r.xMotivo = TextoDecodificado(l, "xMotivo");
            r.chDFe = Texto(l, ch);
            r.tpEvento = CodeToTfisTpEventoForDFe(ok, Texto(l, "tpEvento"), FtpDFe);
            r.xEvento = TextoDecodificado(l, "xEvento");
            r.nSeqEvento = Inteiro(l, "nSeqEvento");
            r.CNPJDest = Texto(l, "CNPJDest");
            r.dhRegEvento = DataHora(l, "dhRegEvento");
            r.nProt = Texto(l, "nProt");
        }
    }
}

} // namespace nfe
