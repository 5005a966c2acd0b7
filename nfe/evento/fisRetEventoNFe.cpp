// The reader of event answers and the loaders of an event batch from stored XML and INI text.

#include <charconv>
#include <cmath>
#include <exception>

#include "IniFile.h"
#include "StringList.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisEntrada.h"
#include "fisEventoNFe.h"
#include "fisXmlTexto.h"

namespace nfe::evento
{

namespace
{

using K = TfisTipoCampo;

// Runs one of the CodeTo... conversions and drops its success flag, so for an unknown or missing
// code the caller gets whatever value the conversion returns. The XML reader goes through
// TipoEventoDoCodigo for the event type instead, where the flag decides.
template <class E, class F> E Codigo(F conversao, const std::string& texto)
{
    bool ok = false;
    return conversao(ok, texto);
}

// A code the conversion refuses becomes teNaoMapeado, so a stored event or answer of an unlisted
// type still loads without being taken for a known one.
TfisTpEvento TipoEventoDoCodigo(const std::string& codigo)
{
    bool ok = false;
    const TfisTpEvento t = CodeToTfisTpEventoNFe(ok, codigo);
    return ok ? t : TfisTpEvento::teNaoMapeado;
}

// The shortest decimal text of a number: 1.0 -> "1", 1.1 -> "1.1".
std::string TextoDecimalCurto(double valor)
{
    // std::to_chars writes the shortest text that reads back as the same double, which fits easily
    // in 64 characters. It adds no terminating null, hence the string is built from the returned
    // end pointer.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, valor);
    return std::string(buf, r.ptr);
}

} // namespace

// --- TRetEventoNFe -------------------------------------------------------------------

bool TRetEventoNFe::LerXml()
{
    // Two passes over the same text: first the event part, then the answer part. Each rExtrai
    // selects the group that the following rCampo calls read, its first argument being the nesting
    // level, so the fields of a group are read before the next group is extracted. Nothing is
    // cleared at the start: answers are appended to retEvento and FTemEvento stays set, so each
    // text needs a fresh reader object.
    bool resultado = false;
    TLeitor& L = Leitor;
    try {
        if (!L.rExtrai(1, "evento").empty()) {
            // Set before the fields are read, so on its own it does not mean the event was read
            // completely. LerXMLFromString tests it together with the result of LerXml.
            FTemEvento = true;
            if (!L.rExtrai(2, "infEvento").empty()) {
                InfEvento.id = L.rAtributo("Id=", "infEvento");
                InfEvento.SetcOrgao(static_cast<int>(L.rCampo(K::tcInt, "cOrgao").AsInteger()));
                InfEvento.tpAmb =
                    Codigo<TfisTipoAmbiente>(CodeToTfisTipoAmbiente, L.rCampo(K::tcStr, "tpAmb").AsText());
                InfEvento.CNPJ = L.rCampoCNPJCPF();
                InfEvento.chNFe = L.rCampo(K::tcStr, "chNFe").AsText();
                InfEvento.dhEvento = L.rCampo(K::tcDatHor, "dhEvento").AsDateTime();
                // The raw element text is handed over because the date value alone does not carry
                // the offset it was written with.
                InfEvento.dhEventoFuso.Lembrar(L.rTexto("dhEvento"));
                InfEvento.tpEvento = TipoEventoDoCodigo(L.rCampo(K::tcStr, "tpEvento").AsText());
                InfEvento.nSeqEvento = static_cast<int>(L.rCampo(K::tcInt, "nSeqEvento").AsInteger());
                // The version passes through a number and loses its trailing zeros: "1.00" in the
                // XML is stored as "1".
                InfEvento.versaoEvento = TextoDecimalCurto(L.rCampo(K::tcDe2, "verEvento").AsFloat());

                TDetEvento& det = InfEvento.detEvento;
                if (!L.rExtrai(3, "detEvento").empty()) {
                    det.descEvento = L.rCampo(K::tcStr, "descEvento").AsText();
                    det.xCorrecao = L.rCampo(K::tcStr, "xCorrecao").AsText();
                    // Going through the setter means an event without xCondUso, a cancellation for
                    // instance, ends up holding the correction letter's fixed text.
                    det.SetxCondUso(L.rCampo(K::tcStr, "xCondUso").AsText());
                    det.nProt = L.rCampo(K::tcStr, "nProt").AsText();
                    det.xJust = L.rCampo(K::tcStr, "xJust").AsText();
                    det.chNFeRef = L.rCampo(K::tcStr, "chNFeRef").AsText();
                    det.cOrgaoAutor = static_cast<int>(L.rCampo(K::tcInt, "cOrgaoAutor").AsInteger());
                    det.tpAutor =
                        Codigo<TfisTipoAutor>(CodeToTfisTipoAutor, L.rCampo(K::tcStr, "tpAutor").AsText());
                    det.verAplic = L.rCampo(K::tcStr, "verAplic").AsText();
                    det.dhEmi = L.rCampo(K::tcDatHor, "dhEmi").AsDateTime();
                    det.dhEmiFuso.Lembrar(L.rTexto("dhEmi"));
                    det.tpNF = Codigo<TfisTipoNFe>(CodeToTfisTipoNFe, L.rCampo(K::tcStr, "tpNF").AsText());
                    det.IE = L.rCampo(K::tcStr, "IE").AsText();
                    det.dhEntrega = L.rCampo(K::tcDatHor, "dhEntrega").AsDateTime();
                    det.dhEntregaFuso.Lembrar(L.rTexto("dhEntrega"));
                    det.nDoc = L.rCampo(K::tcStr, "nDoc").AsText();
                    det.xNome = L.rCampo(K::tcStr, "xNome").AsText();
                    det.latGPS = L.rCampo(K::tcDe6, "latGPS").AsFloat();
                    det.longGPS = L.rCampo(K::tcDe6, "longGPS").AsFloat();
                    det.hashComprovante = L.rCampo(K::tcStr, "hashComprovante").AsText();
                    det.dhHashComprovante = L.rCampo(K::tcDatHor, "dhHashComprovante").AsDateTime();
                    det.dhHashComprovanteFuso.Lembrar(L.rTexto("dhHashComprovante"));
                    det.nProtEvento = L.rCampo(K::tcStr, "nProtEvento").AsText();
                    det.tpAutorizacao = Codigo<TAutorizacao>(CodeToTAutorizacao,
                                                             L.rCampo(K::tcStr, "tpAutorizacao").AsText());
                    // The values of an EPEC stand inside dest (NF-e) or after it (NFC-e).
                    det.vNF = Money::FromReadDouble(L.rCampo(K::tcDe2, "vNF").AsFloat(), "vNF");
                    det.vICMS = Money::FromReadDouble(L.rCampo(K::tcDe2, "vICMS").AsFloat(), "vICMS");
                    det.vST = Money::FromReadDouble(L.rCampo(K::tcDe2, "vST").AsFloat(), "vST");

                    // Extracted only after detEvento's own fields have been read: IE occurs at
                    // both levels, the one above going to det.IE and the one inside dest to
                    // det.dest.IE.
                    if (!L.rExtrai(4, "dest").empty()) {
                        det.dest.UF = L.rCampo(K::tcStr, "UF").AsText();
                        det.dest.CNPJCPF = L.rCampoCNPJCPF();
                        det.dest.idEstrangeiro = L.rCampo(K::tcStr, "idEstrangeiro").AsText();
                        det.dest.IE = L.rCampo(K::tcStr, "IE").AsText();
                    }
                    // Indexes start at 1 and the first one that finds nothing ends the loop: two
                    // autXML elements are read with i = 1 and 2, and i = 3 stops.
                    for (int i = 1; !L.rExtrai(4, "autXML", "", i).empty(); ++i)
                        det.autXML().New()->CNPJCPF = L.rCampoCNPJCPF();
                }
            }
            // Back to level 2: Signature is a sibling of infEvento inside evento, not a part of
            // it.
            if (!L.rExtrai(2, "Signature").empty()) {
                signature.URI = L.rAtributo("Reference URI=");
                signature.DigestValue = L.rCampo(K::tcStr, "DigestValue").AsText();
                signature.SignatureValue = L.rCampo(K::tcStr, "SignatureValue").AsText();
                signature.X509Certificate = L.rCampo(K::tcStr, "X509Certificate").AsText();
            }
            // Finding evento is enough for success, even without infEvento or Signature; only an
            // exception in the answer part below can still turn this into false.
            resultado = true;
        }

        // The batch answer is tried first because it contains retEvento elements itself. Looking
        // for retEvento first would pick out a single answer and miss the batch's own idLote,
        // cStat and xMotivo.
        bool temResposta = !L.rExtrai(1, "retEnvEvento").empty();
        if (!temResposta)
            temResposta = !L.rExtrai(1, "retEvento").empty();
        if (!temResposta)
            return resultado;

        versao = L.rAtributo("versao=");
        idLote = L.rCampo(K::tcInt64, "idLote").AsInteger();
        tpAmb = Codigo<TfisTipoAmbiente>(CodeToTfisTipoAmbiente, L.rCampo(K::tcStr, "tpAmb").AsText());
        verAplic = L.rCampo(K::tcStr, "verAplic").AsText();
        cOrgao = static_cast<int>(L.rCampo(K::tcInt, "cOrgao").AsInteger());
        cStat = static_cast<int>(L.rCampo(K::tcInt, "cStat").AsInteger());
        xMotivo = L.rCampo(K::tcStr, "xMotivo").AsText();

        // Walks the answers by index, one infEvento per answered event, until an index finds none.
        for (int i = 1;; ++i) {
            const std::string grupo = L.rExtrai(2, "infEvento", "", i);
            if (grupo.empty())
                break;
            // New returns a pointer to an object the list owns, so r stays valid while later
            // answers are appended. If a field below raises, the partly filled answer remains in
            // the list.
            TRetInfEvento& r = retEvento.New()->RetInfEvento;
            r.XML = ConvertXmlToUTF8(grupo);
            r.Id = L.rAtributo("Id=", "infEvento");
            r.tpAmb = Codigo<TfisTipoAmbiente>(CodeToTfisTipoAmbiente, L.rCampo(K::tcStr, "tpAmb").AsText());
            r.verAplic = L.rCampo(K::tcStr, "verAplic").AsText();
            r.cOrgao = static_cast<int>(L.rCampo(K::tcInt, "cOrgao").AsInteger());
            r.cStat = static_cast<int>(L.rCampo(K::tcInt, "cStat").AsInteger());
            r.xMotivo = L.rCampo(K::tcStr, "xMotivo").AsText();
            r.chNFe = L.rCampo(K::tcStr, "chNFe").AsText();
            r.tpEvento = TipoEventoDoCodigo(L.rCampo(K::tcStr, "tpEvento").AsText());
            r.xEvento = L.rCampo(K::tcStr, "xEvento").AsText();
            r.nSeqEvento = static_cast<int>(L.rCampo(K::tcInt, "nSeqEvento").AsInteger());
            r.CNPJDest = L.rCampo(K::tcStr, "CNPJDest").AsText();
            // A recipient identified by CPF has no CNPJDest, so the CPF is stored in the same
            // field: with only CPFDest 52998224725 present, CNPJDest becomes "52998224725".
            if (TrimText(r.CNPJDest).empty())
                r.CNPJDest = L.rCampo(K::tcStr, "CPFDest").AsText();
            r.emailDest = L.rCampo(K::tcStr, "emailDest").AsText();
            r.cOrgaoAutor = static_cast<int>(L.rCampo(K::tcInt, "cOrgaoAutor").AsInteger());
            r.dhRegEvento = L.rCampo(K::tcDatHor, "dhRegEvento").AsDateTime();
            r.nProt = L.rCampo(K::tcStr, "nProt").AsText();
            // Done last in the round, because extracting at level 3 moves the reader away from the
            // infEvento group the fields above come from.
            for (int j = 1; !L.rExtrai(3, "chNFePend", "", j).empty(); ++j)
                r.chNFePend.New()->ChavePend = L.rCampo(K::tcStr, "chNFePend").AsText();
        }
        // Also reached when the answer holds no infEvento, as when a batch is refused as a whole:
        // cStat and xMotivo then tell the reason and retEvento stays empty.
        resultado = true;
    } catch (const std::exception&) {
        // Overrides the true set after the event part, so an answer that cannot be read makes
        // LerXMLFromString turn down the event stored with it as well.
        resultado = false;
    }
    return resultado;
}

// --- TEventoNFe: loaders -------------------------------------------------------------

bool TEventoNFe::LerXML(const std::string& CaminhoArquivo)
{
    Bytes bytes;
    if (!ReadBytesFromFile<EventoException>(CaminhoArquivo, bytes))
        throw EventoException("Arquivo não encontrado: " + CaminhoArquivo);
    // The three bytes are the UTF-8 byte order mark, which is not part of the XML and has to go
    // before the root element is looked up.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    platform::TStringList linhas;
    linhas.SetText(bytes);
    return LerXMLFromString(linhas.Text());
}

bool TEventoNFe::LerXMLFromString(const std::string& AXML)
{
    // This check and the root check below run before anything is appended, so an exception from
    // either leaves the batch as it was.
    ChecarTextoXml(AXML, kLimiteXmlNFe, "XML do evento");
    // Only event texts: a note, a voiding or another kind of document's event would be read as an
    // event it is not.
    const std::string_view raiz = XmlRootName(AXML);
    if (raiz != "envEvento" && raiz != "procEventoNFe" && raiz != "evento" && raiz != "retEnvEvento")
        throw EventoException(raiz.empty() ? std::string("O texto não é um XML de evento de NF-e")
                                           : "O XML não é de um evento de NF-e: elemento raiz <" +
                                                 std::string(raiz) + ">");
    TRetEventoNFe ret;
    ret.Leitor.SetArquivo(AXML);
    // A text that carries answers only, such as a plain retEnvEvento, passes the root check and is
    // read successfully, but FTemEvento stays unset and the result is false.
    if (!ret.LerXml() || !ret.FTemEvento)
        return false;

    // The item is created only now that reading has succeeded, so a failed load leaves no
    // half-filled event behind. One call adds at most one item.
    TInfEventoCollectionItem* item = FEvento.New();
    item->XML = AXML;
    TInfEvento& ev = item->InfEvento;
    const TInfEvento& lido = ret.InfEvento;
    ev.id = lido.id;
    // The getter derives a missing code from the key, and the derived value is what gets stored:
    // with 0 read and a key starting with "35", the new event holds 35 and no longer follows later
    // changes of chNFe.
    ev.SetcOrgao(lido.cOrgao());
    ev.tpAmb = lido.tpAmb;
    ev.CNPJ = lido.CNPJ;
    ev.chNFe = lido.chNFe;
    ev.dhEvento = lido.dhEvento;
    ev.dhEventoFuso = lido.dhEventoFuso;
    ev.tpEvento = lido.tpEvento;
    ev.nSeqEvento = lido.nSeqEvento;
    ev.versaoEvento = lido.versaoEvento;

    // Copied field by field because TDetEvento cannot be copied: it owns its lists through
    // unique_ptr. A field newly read in LerXml must be added here too, or it is lost with the
    // local reader.
    TDetEvento& d = ev.detEvento;
    const TDetEvento& s = lido.detEvento;
    d.descEvento = s.descEvento;
    d.xCorrecao = s.xCorrecao;
    d.SetxCondUso(s.xCondUso());
    d.nProt = s.nProt;
    d.xJust = s.xJust;
    d.chNFeRef = s.chNFeRef;
    d.cOrgaoAutor = s.cOrgaoAutor;
    d.tpAutor = s.tpAutor;
    d.verAplic = s.verAplic;
    d.dhEmi = s.dhEmi;
    d.dhEmiFuso = s.dhEmiFuso;
    d.tpNF = s.tpNF;
    d.IE = s.IE;
    d.dest = s.dest;
    d.vNF = s.vNF;
    d.vICMS = s.vICMS;
    d.vST = s.vST;
    d.dhEntrega = s.dhEntrega;
    d.dhEntregaFuso = s.dhEntregaFuso;
    d.nDoc = s.nDoc;
    d.xNome = s.xNome;
    d.latGPS = s.latGPS;
    d.longGPS = s.longGPS;
    d.hashComprovante = s.hashComprovante;
    d.dhHashComprovante = s.dhHashComprovante;
    d.dhHashComprovanteFuso = s.dhHashComprovanteFuso;
    d.nProtEvento = s.nProtEvento;
    d.tpAutorizacao = s.tpAutorizacao;
    // Each entry is created anew in the batch's own list, since the source list is freed with ret
    // at the end of this method.
    for (const auto& a : s.autXML())
        d.autXML().New()->Assign(*a);

    item->signature.Assign(ret.signature);

    // Only the first answer is taken, as the item has room for one. Without an answer RetInfEvento
    // keeps its defaults, so cStat 0 means that none was stored.
    if (ret.retEvento.Count() > 0) {
        const TRetInfEvento& r = ret.retEvento.GetItem(0)->RetInfEvento;
        TRetInfEvento& t = item->RetInfEvento;
        t.Id = r.Id;
        t.tpAmb = r.tpAmb;
        t.verAplic = r.verAplic;
        t.cOrgao = r.cOrgao;
        t.cStat = r.cStat;
        t.xMotivo = r.xMotivo;
        t.chNFe = r.chNFe;
        t.tpEvento = r.tpEvento;
        t.xEvento = r.xEvento;
        t.nSeqEvento = r.nSeqEvento;
        t.cOrgaoAutor = r.cOrgaoAutor;
        t.CNPJDest = r.CNPJDest;
        t.emailDest = r.emailDest;
        t.dhRegEvento = r.dhRegEvento;
        t.nProt = r.nProt;
        t.XML = r.XML;
    }
    return true;
}

namespace
{

TDateTime LerDataHora(const platform::TMemIniFile& ini, const std::string& secao, const std::string& chave)
{
    return ParseDateTimeText(ini.ReadString(secao, chave, ""));
}

// The key doubles as the field name given to FromReadDouble, just as LerXml passes "vNF" and the
// like.
Money LerValor(const platform::TMemIniFile& ini, const std::string& secao, const std::string& chave)
{
    return Money::FromReadDouble(TfisValor(ini.ReadString(secao, chave, "")).AsFloat(), chave);
}

// Accepts a number only when it fills the whole trimmed text: " 42 " gives 42, while "42a", "+42",
// an empty text or a value beyond 64 bits gives padrao.
std::int64_t LerInt64(const platform::TMemIniFile& ini, const std::string& secao, const std::string& chave,
                      std::int64_t padrao)
{
    const std::string texto = TrimText(ini.ReadString(secao, chave, ""));
    std::int64_t valor = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (texto.empty() || r.ec != std::errc() || r.ptr != texto.data() + texto.size())
        return padrao;
    return valor;
}

} // namespace

bool TEventoNFe::LerFromIni(const std::string& AIniString, bool CCe)
{
    // The size is checked before the old events are dropped. Loading comes after Clear, so when
    // the INI loader raises, the batch is already empty while idLote still has its former value.
    ChecarTamanho(AIniString, kLimiteXmlNFe, "INI do evento");
    FEvento.Clear();
    platform::TMemIniFile ini;
    LoadIniFromFileOrText(AIniString, ini);

    // The inner call supplies the default of the outer one: [EVENTO] wins, [CCE] serves when the
    // former is missing or not a number, and 0 is the last resort.
    idLote = LerInt64(ini, "EVENTO", "idLote", LerInt64(ini, "CCE", "idLote", 0));

    using T = TfisTpEvento;
    for (int n = 1;; ++n) {
        const std::string secao = "EVENTO" + ZeroPadNumber(n, 3);
        // Sections are numbered without gaps: EVENTO001, EVENTO002 and so on. The first one with a
        // missing or empty chNFe ends the list, so with EVENTO002 absent an EVENTO003 is not read.
        const std::string chave = ini.ReadString(secao, "chNFe", "FIM");
        if (chave == "FIM" || chave.empty())
            break;
        TInfEvento& ev = FEvento.New()->InfEvento;
        TDetEvento& det = ev.detEvento;
        // A missing cOrgao stays 0, which makes the getter take the state code from the key.
        ev.SetcOrgao(ini.ReadInteger(secao, "cOrgao", 0));
        ev.CNPJ = ini.ReadString(secao, "CNPJ", "");
        ev.chNFe = chave;
        ev.dhEvento = LerDataHora(ini, secao, "dhEvento");
        if (CCe)
            ev.tpEvento = T::teCCe;
        else
            ev.tpEvento = Codigo<T>(CodeToTfisTpEventoNFe, ini.ReadString(secao, "tpEvento", ""));
        ev.nSeqEvento = ini.ReadInteger(secao, "nSeqEvento", 1);
        ev.versaoEvento = ini.ReadString(secao, "versaoEvento", "1.00");

        // The EPEC is the one type with its own set of keys; the other types share the else
        // branch, and three of them read further keys below.
        if (ev.tpEvento == T::teEPECNFe) {
            det.cOrgaoAutor = ini.ReadInteger(secao, "cOrgaoAutor", 0);
            det.tpAutor = Codigo<TfisTipoAutor>(CodeToTfisTipoAutor, ini.ReadString(secao, "tpAutor", "1"));
            det.verAplic = ini.ReadString(secao, "verAplic", "1.0");
            det.dhEmi = LerDataHora(ini, secao, "dhEmi");
            det.tpNF = Codigo<TfisTipoNFe>(CodeToTfisTipoNFe, ini.ReadString(secao, "tpNF", "1"));
            det.IE = ini.ReadString(secao, "IE", "");
            // DEST carries no event number, so each EPEC event of the INI gets the same recipient.
            det.dest.UF = ini.ReadString("DEST", "DestUF", "");
            det.dest.CNPJCPF = ini.ReadString("DEST", "DestCNPJCPF", "");
            det.dest.IE = ini.ReadString("DEST", "DestIE", "");
            det.vNF = LerValor(ini, secao, "vNF");
            det.vICMS = LerValor(ini, secao, "vICMS");
            det.vST = LerValor(ini, secao, "vST");
        } else {
            det.xCorrecao = ini.ReadString(secao, "xCorrecao", "");
            // An empty value selects the correction letter's fixed text, as it does when reading
            // XML.
            det.SetxCondUso(ini.ReadString(secao, "xCondUso", ""));
            det.nProt = ini.ReadString(secao, "nProt", "");
            det.xJust = ini.ReadString(secao, "xJust", "");
            det.cOrgaoAutor = ini.ReadInteger(secao, "cOrgaoAutor", 0);
            det.verAplic = ini.ReadString(secao, "verAplic", "1.0");
            det.chNFeRef = ini.ReadString(secao, "chNFeRef", "");
            det.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
        }
        // What these three types gain here is tpAutor; cOrgaoAutor and verAplic repeat the reads
        // of the else branch with the same keys and defaults.
        if (ev.tpEvento == T::teComprEntregaNFe || ev.tpEvento == T::teCancComprEntregaNFe ||
            ev.tpEvento == T::teAtorInteressadoNFe) {
            det.cOrgaoAutor = ini.ReadInteger(secao, "cOrgaoAutor", 0);
            det.tpAutor = Codigo<TfisTipoAutor>(CodeToTfisTipoAutor, ini.ReadString(secao, "tpAutor", "1"));
            det.verAplic = ini.ReadString(secao, "verAplic", "1.0");
        }
        if (ev.tpEvento == T::teComprEntregaNFe) {
            det.dhEntrega = LerDataHora(ini, secao, "dhEntrega");
            det.nDoc = ini.ReadString(secao, "nDoc", "");
            det.xNome = ini.ReadString(secao, "xNome", "");
            det.latGPS = TfisValor(ini.ReadString(secao, "latGPS", "")).AsFloat();
            det.longGPS = TfisValor(ini.ReadString(secao, "longGPS", "")).AsFloat();
            det.hashComprovante = ini.ReadString(secao, "hashComprovante", "");
            det.dhHashComprovante = LerDataHora(ini, secao, "dhHashComprovante");
        }
        if (ev.tpEvento == T::teCancComprEntregaNFe)
            det.nProtEvento = ini.ReadString(secao, "nProtEvento", "");
        if (ev.tpEvento == T::teAtorInteressadoNFe) {
            det.tpAutorizacao =
                Codigo<TAutorizacao>(CodeToTAutorizacao, ini.ReadString(secao, "tpAutorizacao", "0"));
            // The sections autXML01, autXML02 and so on are shared by the interested-party events
            // of the INI. KeepDigits turns the default "FIM" into an empty text, which ends the
            // loop, as does a value without digits; "529.982.247-25" is stored as "52998224725".
            for (int m = 1;; ++m) {
                const std::string doc =
                    KeepDigits(ini.ReadString("autXML" + ZeroPadNumber(m, 2), "CNPJCPF", "FIM"));
                if (doc.empty())
                    break;
                det.autXML().New()->CNPJCPF = doc;
            }
        }
    }
    // Failures leave by exception, so true does not say that events were found: an INI without
    // EVENTO001 gives true and an empty batch.
    return true;
}

} // namespace nfe::evento
