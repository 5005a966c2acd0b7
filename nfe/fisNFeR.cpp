#include "fisNFeR.h"

#include <array>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "ConvertError.h"
#include "ZURoException.h"
#include "ZURoText.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"
#include "fisConversaoPagamento.h"
#include "fisXmlTexto.h"

namespace nfe
{

namespace
{

using K = TfisTipoCampo;

// The amount of a plain decimal text ("-12.3456"), exact; false for any other form or more than
// four decimals, which then go through the general number reading.
bool ValorExato(std::string_view t, Money& out)
{
    size_t i = 0;
    const bool negativo = !t.empty() && t[0] == '-';
    if (negativo)
        i = 1;
    std::int64_t inteiro = 0;
    size_t digitos = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        if (++digitos > 14)
            return false;
        inteiro = inteiro * 10 + (t[i] - '0');
    }
    if (digitos == 0)
        return false;
    std::int64_t fracao = 0;
    size_t casas = 0;
    if (i < t.size()) {
        if (t[i] != '.' || i + 1 == t.size())
            return false;
        for (++i; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9' || ++casas > 4)
                return false;
            fracao = fracao * 10 + (t[i] - '0');
        }
    }
    for (size_t c = casas; c < 4; ++c)
        fracao *= 10;
    const std::int64_t unidades = inteiro * Money::kScale + fracao;
    out = Money::FromUnits(negativo ? -unidades : unidades);
    return true;
}

// The 1-based position of "nItem=" plus its quote, the number between the quotes.
int NumeroDoItem(std::string_view item, char& aspas)
{
    const size_t at = item.find("nItem=");
    std::string_view resto = at == std::string_view::npos ? std::string_view() : item.substr(at + 6);
    aspas = !resto.empty() && (resto[0] == '"' || resto[0] == '\'') ? resto[0] : '"';
    if (!resto.empty() && resto[0] == aspas)
        resto.remove_prefix(1);
    const size_t fim = resto.find(aspas);
    const std::string_view texto = resto.substr(0, fim == std::string_view::npos ? resto.size() : fim);
    size_t i = !texto.empty() && (texto[0] == '-' || texto[0] == '+') ? 1 : 0;
    bool ok = i < texto.size() && texto.size() <= 10;
    std::int64_t valor = 0;
    for (; ok && i < texto.size(); ++i) {
        if (texto[i] < '0' || texto[i] > '9')
            ok = false;
        else
            valor = valor * 10 + (texto[i] - '0');
    }
    if (!ok || valor > 2147483647)
        throw EConvertError("nItem: '" + std::string(texto) + "' não é um valor inteiro válido");
    return static_cast<int>(texto[0] == '-' ? -valor : valor);
}

// Position of needle in s at or after from (npos when absent). XML holds "<" every few bytes, so
// a search led by the first character alone stops at every tag: sixteen places at a time are
// checked for the first, middle and last characters of the needle before comparing.
size_t Buscar(std::string_view s, std::string_view needle, size_t from = 0)
{
    const size_t m = needle.size();
    if (from > s.size() || m == 0 || m > s.size() - from)
        return m == 0 && from <= s.size() ? from : std::string_view::npos;
    const char* base = s.data();
    const size_t ultimo = s.size() - m; // last place the needle can start
    size_t i = from;
#ifdef __SSE2__
    const size_t meio = m / 2;
    const __m128i primeiro = _mm_set1_epi8(needle[0]);
    const __m128i doMeio = _mm_set1_epi8(needle[meio]);
    const __m128i final = _mm_set1_epi8(needle[m - 1]);
    while (i + 16 <= ultimo + 1) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + meio));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + m - 1));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(a, primeiro), _mm_cmpeq_epi8(b, doMeio)), _mm_cmpeq_epi8(c, final))));
        while (bits) {
            const size_t k = i + static_cast<size_t>(__builtin_ctz(bits));
            if (std::memcmp(base + k, needle.data(), m) == 0)
                return k;
            bits &= bits - 1;
        }
        i += 16;
    }
#endif
    for (; i <= ultimo; ++i)
        if (base[i] == needle[0] && std::memcmp(base + i, needle.data(), m) == 0)
            return i;
    return std::string_view::npos;
}

void RemoverCRLF(std::string& s)
{
    const size_t primeiro = s.find("\r\n");
    if (primeiro == std::string::npos)
        return;
    size_t out = primeiro;
    for (size_t i = primeiro; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            ++i; // the pair goes as a whole
            continue;
        }
        s[out++] = s[i];
    }
    s.resize(out);
}

// Removes the first occurrence of `marca` from s.
void RemoverPrimeira(std::string& s, std::string_view marca)
{
    const size_t at = s.find(marca);
    if (at != std::string::npos)
        s.erase(at, marca.size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Field readers. A conversion error names the element and the text found.

TNFeR::CodigoLembrado* TNFeR::CodigoJaVisto(std::uintptr_t conversao, std::string_view codigo)
{
    constexpr unsigned kBits = 8;
    thread_local std::array<CodigoLembrado, size_t(1) << kBits> lembrados{};
    if (codigo.size() > sizeof lembrados[0].codigo)
        return nullptr;
    std::uint64_t h = conversao ^ codigo.size();
    for (char c : codigo)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    CodigoLembrado& c = lembrados[(h * 0x9E3779B97F4A7C15u) >> (64 - kBits)];
    if (c.conversao == conversao && (c.tamanho != codigo.size() || !fis_detail::mesmoTexto(c.codigo, codigo.data(), codigo.size())))
        c.conversao = 0;
    return &c;
}

void TNFeR::CodigoLembrado::Guardar(std::uintptr_t c, std::string_view texto, long long v)
{
    conversao = c;
    tamanho = static_cast<std::uint8_t>(texto.size());
    std::memcpy(codigo, texto.data(), texto.size());
    valor = v;
}

std::string TNFeR::Str(std::string_view tag)
{
    // rTexto trims as the unescaping does, so a text without references or markup is taken as is.
    const std::string_view texto = FL->rTexto(tag);
    if (SemMarcacao(texto))
        return std::string(texto);
    return UnescapeXmlText(texto);
}

std::string TNFeR::Esp(std::string_view tag)
{
    return std::string(FL->rTexto(tag));
}

int TNFeR::Int(std::string_view tag)
{
    return static_cast<int>(FL->rCampo(K::tcInt, tag).AsInteger());
}

Money TNFeR::Val(std::string_view tag)
{
    const std::string_view texto = FL->rTexto(tag);
    Money valor;
    if (ValorExato(texto, valor))
        return valor;
    if (texto.empty())
        return Money();
    return Money::FromDouble(FL->rCampo(K::tcDe4, tag).AsFloat());
}

double TNFeR::Dbl(std::string_view tag)
{
    return FL->rCampo(K::tcDe10, tag).AsFloat();
}

namespace
{
template <class F> TDateTime DataComNome(std::string_view tag, F&& ler)
{
    try {
        return ler().AsDateTime();
    } catch (const EConvertError& e) {
        throw EConvertError(std::string(tag) + ": " + e.what());
    }
}
} // namespace

TDateTime TNFeR::Dat(std::string_view tag)
{
    return DataComNome(tag, [&] { return FL->rCampo(K::tcDat, tag); });
}

TDateTime TNFeR::DatHor(std::string_view tag)
{
    return DataComNome(tag, [&] { return FL->rCampo(K::tcDatHor, tag); });
}

TDateTime TNFeR::Hor(std::string_view tag)
{
    return DataComNome(tag, [&] { return FL->rCampo(K::tcHor, tag); });
}

bool TNFeR::Grupo(int nivel, std::string_view tag, int item)
{
    // A group found is never empty; one not found leaves an empty current group.
    return FL->Extrai(nivel, tag, {}, item);
}

// ---------------------------------------------------------------------------------------------

bool TNFeR::LerXml()
{
    FL = &Leitor;
    FL->GroupRestore();
    FAspas = FL->Arquivo().find("versao=\"") != std::string::npos ? '"' : '\'';

    NFe.infNFe.ID = FL->rAtributo("Id=", "infNFe");
    if (KeepDigits(NFe.infNFe.ID).empty())
        throw EZURoException("Não encontrei o atributo: Id");
    std::string versao = TrimText(FL->rAtributo("versao=", "infNFe"));
    for (char& c : versao)
        if (c == ',')
            c = '.';
    double ver = 0;
    if (versao.empty() || !TfisValor(versao).TryAsFloat(ver))
        throw EZURoException("Não encontrei o atributo: versao");
    NFe.infNFe.SetVersao(ver);
    FVer = NFe.infNFe.Versao();

    LerIde();
    LerEmit();
    LerAvulsa();
    LerDest();
    LerRetirada();
    LerEntrega();
    LerAutXML();
    LerDet();
    LerTotal();
    LerTransp();
    LerCobr();
    LerPag();
    LerInfIntermed();
    LerInfAdic();
    LerExporta();
    LerCompra();
    LerCana();
    LerInfRespTec();
    LerAssinatura();
    LerInfNFeSupl();
    LerProtNFe();
    return true;
}

void TNFeR::LerIde()
{
    if (!Grupo(1, "ide"))
        return;
    TIde& ide = NFe.Ide;
    ide.cUF = Int("cUF");
    ide.cNF = Int("cNF");
    if (ide.cNF == 0)
        ide.cNF = -2;
    ide.natOp = Str("natOp");
    ide.indPag = Enum(CodeToTfisIndicadorPagamento, "indPag");
    ide.modelo = Int("mod");
    ide.serie = Int("serie");
    ide.nNF = Int("nNF");
    if (FVer < 3.0) {
        ide.dEmi = Dat("dEmi");
        ide.dSaiEnt = Dat("dSaiEnt");
        ide.hSaiEnt = Hor("hSaiEnt");
    } else {
        ide.dEmi = DatHor("dhEmi");
        ide.dSaiEnt = DatHor("dhSaiEnt");
    }
    ide.tpNF = Enum(CodeToTfisTipoNFe, "tpNF");
    if (FVer >= 3.0)
        ide.idDest = Enum(CodeToTfisDestinoOperacao, "idDest");
    ide.cMunFG = Int("cMunFG");
    ide.tpImp = Enum(CodeToTfisTipoImpressao, "tpImp");
    ide.tpEmis = Enum(CodeToTfisTipoEmissao, "tpEmis");
    ide.cDV = Int("cDV");
    ide.tpAmb = Enum(CodeToTfisTipoAmbiente, "tpAmb");
    ide.finNFe = Enum(CodeToTfisFinalidadeNFe, "finNFe");
    if (FVer >= 3.0) {
        ide.indFinal = Enum(CodeToTfisConsumidorFinal, "indFinal");
        ide.indPres = Enum(CodeToTfisPresencaComprador, "indPres");
    }
    if (FVer >= 4.0)
        ide.indIntermed = Enum(CodeToTindIntermed, "indIntermed");
    ide.procEmi = Enum(CodeToTfisProcessoEmissao, "procEmi");
    ide.verProc = Str("verProc");
    ide.dhCont = DatHor("dhCont");
    ide.xJust = Str("xJust");
    LerNFref();
}

void TNFeR::LerNFref()
{
    TNFrefCollection& lista = NFe.Ide.NFref;
    lista.Clear();
    for (int i = 1; Grupo(2, "NFref", i); ++i) {
        TNFrefCollectionItem& ref = *lista.New();
        ref.refNFe = Esp("refNFe");
        ref.refNFeSig = Esp("refNFeSig");
        if (!TrimText(Esp("refNF")).empty()) {
            ref.RefNF.cUF = Int("cUF");
            ref.RefNF.AAMM = Esp("AAMM");
            ref.RefNF.CNPJ = Esp("CNPJ");
            ref.RefNF.modelo = Int("mod");
            ref.RefNF.serie = Int("serie");
            ref.RefNF.nNF = Int("nNF");
        }
        if (!TrimText(Esp("refNFP")).empty()) {
            ref.RefNFP.cUF = Int("cUF");
            ref.RefNFP.AAMM = Esp("AAMM");
            ref.RefNFP.CNPJCPF = FL->rCampoCNPJCPF();
            ref.RefNFP.IE = Esp("IE");
            ref.RefNFP.modelo = std::to_string(Int("mod"));
            ref.RefNFP.serie = Int("serie");
            ref.RefNFP.nNF = Int("nNF");
        }
        ref.refCTe = Esp("refCTe");
        ref.RefECF.modelo = Enum(CodeToTfisECFModRef, "mod");
        ref.RefECF.nECF = Str("nECF");
        ref.RefECF.nCOO = Str("nCOO");
    }
}

// The address fields shared by enderEmit and enderDest, with the country defaults.
template <class T> void TNFeR::LerEndereco(T& e)
{
    e.xLgr = Str("xLgr");
    e.nro = Str("nro");
    e.xCpl = Str("xCpl");
    e.xBairro = Str("xBairro");
    e.cMun = Int("cMun");
    e.xMun = Str("xMun");
    e.UF = Str("UF");
    e.CEP = Int("CEP");
    e.cPais = Int("cPais");
    if (e.cPais == 0)
        e.cPais = 1058;
    e.xPais = Str("xPais");
    if (e.xPais.empty())
        e.xPais = "BRASIL";
    e.fone = Str("fone");
}

// The place groups retirada and entrega.
template <class T> void TNFeR::LerLocal(T& l)
{
    l.CNPJCPF = FL->rCampoCNPJCPF();
    l.xNome = Str("xNome");
    l.xLgr = Str("xLgr");
    l.nro = Str("nro");
    l.xCpl = Str("xCpl");
    l.xBairro = Str("xBairro");
    l.cMun = Int("cMun");
    l.xMun = Str("xMun");
    l.UF = Str("UF");
    l.CEP = Int("CEP");
    l.cPais = Int("cPais");
    l.xPais = Str("xPais");
    l.fone = Str("fone");
    l.Email = Str("email");
    l.IE = Str("IE");
}

void TNFeR::LerEmit()
{
    if (!Grupo(1, "emit"))
        return;
    TEmit& emit = NFe.Emit;
    emit.CNPJCPF = FL->rCampoCNPJCPF();
    emit.xNome = Str("xNome");
    emit.xFant = Str("xFant");
    emit.IE = Str("IE");
    emit.IEST = Str("IEST");
    emit.IM = Str("IM");
    emit.CNAE = Str("CNAE");
    emit.CRT = Enum(CodeToTfisCRT, "CRT");
    if (Grupo(2, "enderEmit")) {
        LerEndereco(emit.EnderEmit);
    }
}

void TNFeR::LerAvulsa()
{
    if (!Grupo(1, "avulsa"))
        return;
    TAvulsa& a = NFe.Avulsa;
    a.CNPJ = Str("CNPJ");
    a.xOrgao = Str("xOrgao");
    a.matr = Str("matr");
    a.xAgente = Str("xAgente");
    a.fone = Str("fone");
    a.UF = Str("UF");
    a.nDAR = Str("nDAR");
    a.dEmi = Dat("dEmi");
    a.vDAR = Val("vDAR");
    a.repEmi = Str("repEmi");
    a.dPag = Dat("dPag");
}

void TNFeR::LerDest()
{
    TDest& dest = NFe.Dest;
    if (!Grupo(1, "dest")) {
        dest.indIEDest = TfisindIEDest::inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = FL->rCampoCNPJCPF();
    if (FVer >= 3.0)
        dest.idEstrangeiro = Str("idEstrangeiro");
    dest.xNome = Str("xNome");
    if (FVer >= 3.0)
        dest.indIEDest = Enum(CodeToTfisindIEDest, "indIEDest");
    dest.IE = Str("IE");
    dest.ISUF = Str("ISUF");
    if (FVer >= 3.0)
        dest.IM = Str("IM");
    dest.Email = Str("email");
    if (Grupo(2, "enderDest")) {
        LerEndereco(dest.EnderDest);
    }
}

void TNFeR::LerRetirada()
{
    if (!Grupo(1, "retirada"))
        return;
    LerLocal(NFe.Retirada);
}

void TNFeR::LerEntrega()
{
    if (!Grupo(1, "entrega"))
        return;
    LerLocal(NFe.Entrega);
}

void TNFeR::LerAutXML()
{
    NFe.autXML.Clear();
    for (int i = 1; Grupo(1, "autXML", i); ++i)
        NFe.autXML.New()->CNPJCPF = FL->rCampoCNPJCPF();
}

// ---------------------------------------------------------------------------------------------
// Items. Item groups repeat the names of document groups (ICMS, IPI, vBC...), so each item is cut
// out of the text and read as a text of its own.

void TNFeR::LerDet()
{
    static constexpr std::string_view kInicio = "<det nItem=";
    static constexpr std::string_view kFim = "</det>";
    const std::string& original = Leitor.Arquivo();
    NFe.Det.Clear();

    // The item area: from the first item up to the totals, without CR LF pairs. Without such
    // pairs the area is the document's own text, and items are read where they stand.
    std::string copia;
    std::string_view area;
    {
        const size_t inicio = Buscar(original, kInicio);
        const size_t total = Buscar(original, "<total");
        if (inicio != std::string::npos && total != std::string::npos && total > inicio)
            area = std::string_view(original).substr(inicio, total - inicio);
        if (area.find("\r\n") != std::string_view::npos) {
            copia.assign(area);
            RemoverCRLF(copia);
            area = copia;
        }
    }
    const bool noDocumento = copia.empty();

    // The area is consumed item by item: `resto` is what follows the last item taken out, and
    // `sobras` holds what stood between the items taken out, which stays part of the area.
    std::string_view resto(area);
    std::string sobras;
    // In the document's own text the tags are found through the reader's index.
    const auto noResto = [&](std::string_view marca) -> size_t {
        if (!noDocumento || resto.empty())
            return Buscar(resto, marca);
        const auto de = static_cast<size_t>(resto.data() - original.data());
        const size_t at = Leitor.BuscarNoArquivo(marca, de, de + resto.size());
        return at == std::string::npos ? std::string_view::npos : at - de;
    };
    const auto proximoItem = [&]() -> std::string_view {
        const size_t p = noResto(kInicio);
        if (p == std::string_view::npos || Buscar(sobras, kFim) != std::string::npos)
            return {};
        const size_t q = noResto(kFim);
        if (q == std::string_view::npos || q < p)
            return {};
        sobras.append(resto.substr(0, p));
        const std::string_view item = resto.substr(p, q + kFim.size() - p);
        resto.remove_prefix(q + kFim.size());
        return item;
    };

    // Each item is read as a text of its own holding "Item " and the item's text, so the groups of
    // one item are never looked for in another. An item that starts with its own opening tag as
    // written here (the usual case) would be found whole at level 1 of that text: it is made level
    // 1 of the document's reader directly, with no copy.
    std::string_view item = proximoItem();
    struct Devolver {
        TNFeR& r;
        ~Devolver() { r.FL = &r.Leitor; }
    } devolver{*this};
    std::string texto;
    std::string inicio;
    while (item.find(kInicio) != std::string_view::npos) {
        char aspas = FAspas;
        const int nItem = NumeroDoItem(item, aspas);
        inicio.assign("det nItem=").append(1, aspas).append(std::to_string(nItem)).append(1, aspas);
        if (noDocumento && item.size() > inicio.size() + 1 && item[0] == '<' &&
            item.compare(1, inicio.size(), inicio) == 0 && item[inicio.size() + 1] == '>') {
            FL = &Leitor;
            Leitor.DefinirNivel(1, static_cast<size_t>(item.data() - original.data()), item.size());
        } else {
            FL = &FLeitorItem;
            texto.assign("Item ");
            texto.append(item);
            FL->SetArquivo(std::move(texto));
            FL->Extrai(1, inicio, "det");
        }
        item = proximoItem();
        TDetCollectionItem& det = *NFe.Det.New();
        det.Prod.nItem = nItem;
        LerItem(det);
        texto = std::string();
    }
}

void TNFeR::LerItem(TDetCollectionItem& det)
{
    det.infAdProd = Str("infAdProd");
    Grupo(2, "prod");
    LerProd(det.Prod);
    LerImposto(det);
    if (Grupo(2, "impostoDevol")) {
        det.pDevol = Val("pDevol");
        if (Grupo(3, "IPI"))
            det.vIPIDevol = Val("vIPIDevol");
    }
    if (Grupo(2, "obsItem")) {
        if (Grupo(3, "obsCont")) {
            det.obsCont.xCampo = TrimText(FL->rAtributo("xCampo"));
            det.obsCont.xTexto = Str("xTexto");
        }
        if (Grupo(3, "obsFisco")) {
            det.obsFisco.xCampo = TrimText(FL->rAtributo("xCampo"));
            det.obsFisco.xTexto = Str("xTexto");
        }
    }
}

void TNFeR::LerProd(TProd& p)
{
    p.cProd = Str("cProd");
    p.cEAN = Str("cEAN");
    p.cBarra = Str("cBarra");
    p.xProd = Str("xProd");
    p.NCM = Str("NCM");
    p.CEST = Str("CEST");
    if (FVer >= 4.0) {
        p.indEscala = Enum(CodeToTfisIndEscala, "indEscala");
        p.CNPJFab = Str("CNPJFab");
        p.cBenef = Str("cBenef");
    }
    p.EXTIPI = Str("EXTIPI");
    p.CFOP = Esp("CFOP");
    p.uCom = Str("uCom");
    p.qCom = Val("qCom");
    p.vUnCom = Dbl("vUnCom");
    p.vProd = Val("vProd");
    p.cEANTrib = Str("cEANTrib");
    p.cBarraTrib = Str("cBarraTrib");
    p.uTrib = Str("uTrib");
    p.qTrib = Val("qTrib");
    p.vUnTrib = Dbl("vUnTrib");
    p.vFrete = Val("vFrete");
    p.vSeg = Val("vSeg");
    p.vDesc = Val("vDesc");
    p.vOutro = Val("vOutro");
    p.IndTot = Codigo(CodeToTfisIndicadorTotal, std::to_string(Int("indTot")));
    p.xPed = Str("xPed");
    p.nItemPed = Str("nItemPed");
    p.nRECOPI = Str("nRECOPI");
    p.nFCI = Str("nFCI");

    p.NVE.Clear();
    for (int i = 1; Grupo(3, "NVE", i); ++i)
        p.NVE.New()->NVE = Str("NVE");

    p.DI.Clear();
    for (int i = 1; Grupo(3, "DI", i); ++i) {
        TDICollectionItem& di = *p.DI.New();
        di.nDi = Str("nDI");
        di.dDi = Dat("dDI");
        di.xLocDesemb = Str("xLocDesemb");
        di.UFDesemb = Str("UFDesemb");
        di.dDesemb = Dat("dDesemb");
        bool found = false;
        di.tpViaTransp = CodeToTfisTipoViaTransp(found, std::to_string(Int("tpViaTransp")));
        di.vAFRMM = Val("vAFRMM");
        di.tpIntermedio = CodeToTfisTipoIntermedio(found, std::to_string(Int("tpIntermedio")));
        di.CNPJ = FL->rCampoCNPJCPF();
        di.UFTerceiro = Str("UFTerceiro");
        di.cExportador = Str("cExportador");
        for (int j = 1; Grupo(4, "adi", j); ++j) {
            TAdiCollectionItem& adi = *di.adi.New();
            adi.nAdicao = Int("nAdicao");
            adi.nSeqAdi = Int("nSeqAdic");
            adi.cFabricante = Str("cFabricante");
            adi.vDescDI = Val("vDescDI");
            adi.nDraw = Str("nDraw");
        }
    }

    p.detExport.Clear();
    for (int i = 1; Grupo(3, "detExport", i); ++i) {
        TdetExportCollectionItem& ex = *p.detExport.New();
        ex.nDraw = Str("nDraw");
        Grupo(4, "exportInd");
        ex.nRE = Str("nRE");
        ex.chNFe = Str("chNFe");
        ex.qExport = Val("qExport");
    }

    p.rastro.Clear();
    for (int i = 1; Grupo(3, "rastro", i); ++i) {
        TRastroCollectionItem& r = *p.rastro.New();
        r.nLote = Str("nLote");
        r.qLote = Val("qLote");
        r.dFab = Dat("dFab");
        r.dVal = Dat("dVal");
        r.cAgreg = Str("cAgreg");
    }

    if (Grupo(3, "veicProd")) {
        TveicProd& v = p.veicProd;
        v.tpOP = Enum(CodeToTfisTipoOperacao, "tpOp");
        v.chassi = Str("chassi");
        v.cCor = Str("cCor");
        v.xCor = Str("xCor");
        v.pot = Str("pot");
        v.Cilin = Str("cilin");
        v.pesoL = Str("pesoL");
        v.pesoB = Str("pesoB");
        v.nSerie = Str("nSerie");
        v.tpComb = Str("tpComb");
        v.nMotor = Str("nMotor");
        v.CMT = Str("CMT");
        v.dist = Str("dist");
        v.anoMod = Int("anoMod");
        v.anoFab = Int("anoFab");
        v.tpPint = Str("tpPint");
        v.tpVeic = Int("tpVeic");
        v.espVeic = Int("espVeic");
        v.VIN = Str("VIN");
        v.condVeic = Enum(CodeToTfisCondicaoVeiculo, "condVeic");
        v.cMod = Str("cMod");
        v.cCorDENATRAN = Str("cCorDENATRAN");
        v.lota = Int("lota");
        v.tpRest = Int("tpRest");
    }

    p.med.Clear();
    for (int i = 1; Grupo(3, "med", i); ++i) {
        TmedCollectionItem& m = *p.med.New();
        m.cProdANVISA = Str("cProdANVISA");
        m.xMotivoIsencao = Str("xMotivoIsencao");
        m.nLote = Str("nLote");
        m.qLote = Val("qLote");
        m.dFab = Dat("dFab");
        m.dVal = Dat("dVal");
        m.vPMC = Val("vPMC");
    }

    p.arma.Clear();
    for (int i = 1; Grupo(3, "arma", i); ++i) {
        TarmaCollectionItem& a = *p.arma.New();
        a.tpArma = Enum(CodeToTfisTipoArma, "tpArma");
        a.nSerie = Str("nSerie");
        a.nCano = Str("nCano");
        a.descr = Str("descr");
    }

    if (Grupo(3, "comb"))
        LerComb(p.comb);
}

void TNFeR::LerComb(TComb& c)
{
    c.cProdANP = Int("cProdANP");
    c.pMixGN = Val("qMixGN");
    c.descANP = Str("descANP");
    c.pGLP = Val("pGLP");
    c.pGNn = Val("pGNn");
    c.pGNi = Val("pGNi");
    c.vPart = Val("vPart");
    c.CODIF = Esp("CODIF");
    c.qTemp = Val("qTemp");
    c.UFcons = Str("UFCons");
    c.ICMSCons.UFcons = c.UFcons;
    c.pBio = Val("pBio");

    c.origComb.Clear();
    for (int i = 1; Grupo(4, "origComb", i); ++i) {
        TorigCombCollectionItem& o = *c.origComb.New();
        o.indImport = Enum(CodeToTindImport, "indImport");
        o.cUFOrig = Int("cUFOrig");
        o.pOrig = Val("pOrig");
    }
    if (Grupo(4, "CIDE")) {
        c.CIDE.qBCProd = Val("qBCProd");
        c.CIDE.vAliqProd = Val("vAliqProd");
        c.CIDE.vCIDE = Val("vCIDE");
    }
    if (Grupo(4, "encerrante")) {
        c.encerrante.nBico = Int("nBico");
        c.encerrante.nBomba = Int("nBomba");
        c.encerrante.nTanque = Int("nTanque");
        c.encerrante.vEncIni = Val("vEncIni");
        c.encerrante.vEncFin = Val("vEncFin");
    }
    if (Grupo(4, "ICMSComb")) {
        c.ICMS.vBCICMS = Val("vBCICMS");
        c.ICMS.vICMS = Val("vICMS");
        c.ICMS.vBCICMSST = Val("vBCICMSST");
        c.ICMS.vICMSST = Val("vICMSST");
    }
    if (Grupo(4, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Val("vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = Val("vICMSSTDest");
    }
    if (Grupo(4, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Val("vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = Val("vICMSSTCons");
        c.ICMSCons.UFcons = Str("UFCons");
    }
}

void TNFeR::LerImposto(TDetCollectionItem& det)
{
    TImposto& imp = det.Imposto;
    Grupo(2, "imposto");
    imp.vTotTrib = Val("vTotTrib");

    if (Grupo(3, "ICMS"))
        LerICMS(imp.ICMS);

    if (Grupo(3, "ICMSUFDest")) {
        TICMSUFDest& u = imp.ICMSUFDest;
        u.vBCUFDest = Val("vBCUFDest");
        u.vBCFCPUFDest = Val("vBCFCPUFDest");
        u.pFCPUFDest = Val("pFCPUFDest");
        u.pICMSUFDest = Val("pICMSUFDest");
        u.pICMSInter = Val("pICMSInter");
        u.pICMSInterPart = Val("pICMSInterPart");
        u.vFCPUFDest = Val("vFCPUFDest");
        u.vICMSUFDest = Val("vICMSUFDest");
        u.vICMSUFRemet = Val("vICMSUFRemet");
    }

    if (Grupo(3, "IPI")) {
        TIPI& ipi = imp.IPI;
        ipi.clEnq = Str("clEnq");
        ipi.CNPJProd = Str("CNPJProd");
        ipi.cSelo = Str("cSelo");
        ipi.qSelo = Int("qSelo");
        ipi.cEnq = Str("cEnq");
        // An IPI group with neither sub-group keeps the situation that fits the note's direction.
        ipi.CST = NFe.Ide.tpNF == TfisTipoNFe::tnEntrada ? TfisCstIpi::ipi53 : TfisCstIpi::ipi03;
        if (Grupo(3, "IPITrib")) {
            ipi.CST = Enum(CodeToTfisCstIpi, "CST");
            ipi.vBC = Val("vBC");
            ipi.qUnid = Val("qUnid");
            ipi.vUnid = Val("vUnid");
            ipi.pIPI = Val("pIPI");
            ipi.vIPI = Val("vIPI");
        }
        if (Grupo(3, "IPINT"))
            ipi.CST = Enum(CodeToTfisCstIpi, "CST");
    }

    if (Grupo(3, "II")) {
        imp.II.vBc = Val("vBC");
        imp.II.vDespAdu = Val("vDespAdu");
        imp.II.vII = Val("vII");
        imp.II.vIOF = Val("vIOF");
    }

    if (Grupo(3, "PIS")) {
        TPIS& pis = imp.PIS;
        pis.CST = Enum(CodeToTfisCstPis, "CST");
        pis.vBC = Val("vBC");
        pis.pPIS = Val("pPIS");
        pis.vPIS = Val("vPIS");
        pis.qBCProd = Val("qBCProd");
        pis.vAliqProd = Val("vAliqProd");
    }
    if (Grupo(3, "PISST")) {
        TPISST& st = imp.PISST;
        st.vBc = Val("vBC");
        st.pPis = Val("pPIS");
        st.qBCProd = Val("qBCProd");
        st.vAliqProd = Val("vAliqProd");
        st.vPIS = Val("vPIS");
        st.indSomaPISST = Enum(CodeToTIndSomaPISST, "indSomaPISST");
    }
    if (Grupo(3, "COFINS")) {
        TCOFINS& cof = imp.COFINS;
        cof.CST = Enum(CodeToTfisCstCofins, "CST");
        cof.vBC = Val("vBC");
        cof.pCOFINS = Val("pCOFINS");
        cof.qBCProd = Val("qBCProd");
        cof.vAliqProd = Val("vAliqProd");
        cof.vCOFINS = Val("vCOFINS");
    }
    if (Grupo(3, "COFINSST")) {
        TCOFINSST& st = imp.COFINSST;
        st.vBC = Val("vBC");
        st.pCOFINS = Val("pCOFINS");
        st.qBCProd = Val("qBCProd");
        st.vAliqProd = Val("vAliqProd");
        st.vCOFINS = Val("vCOFINS");
        st.indSomaCOFINSST = Enum(CodeToTIndSomaCOFINSST, "indSomaCOFINSST");
    }
    if (Grupo(3, "ISSQN")) {
        TISSQN& iss = imp.ISSQN;
        iss.vBC = Val("vBC");
        iss.vAliq = Val("vAliq");
        iss.vISSQN = Val("vISSQN");
        iss.cMunFG = Int("cMunFG");
        iss.cListServ = Str("cListServ");
        iss.cSitTrib = Enum(CodeToTfisISSQNcSitTrib, "cSitTrib");
        iss.vDeducao = Val("vDeducao");
        iss.vOutro = Val("vOutro");
        iss.vDescIncond = Val("vDescIncond");
        iss.vDescCond = Val("vDescCond");
        iss.vISSRet = Val("vISSRet");
        iss.indISS = Enum(CodeToTfisindISS, "indISS");
        iss.cServico = Str("cServico");
        iss.cMun = Int("cMun");
        iss.cPais = Int("cPais");
        iss.nProcesso = Str("nProcesso");
        iss.indIncentivo = Enum(CodeToTfisindIncentivo, "indIncentivo");
    }
}

void TNFeR::LerICMS(TICMS& i)
{
    i.orig = Enum(CodeToTfisOrigemMercadoria, "orig");
    i.CST = Enum(CodeToTfisCSTIcms, "CST");
    i.CSOSN = Codigo(CodeToTfisCSOSNIcms, std::to_string(Int("CSOSN")));
    i.modBC = Enum(CodeToTfisDeterminacaoBaseIcms, "modBC");
    i.pRedBC = Val("pRedBC");
    i.vBC = Val("vBC");
    i.pICMS = Val("pICMS");
    i.vICMSOp = Val("vICMSOp");
    i.pDif = Val("pDif");
    i.vICMSDif = Val("vICMSDif");
    i.vICMS = Val("vICMS");
    i.vBCFCP = Val("vBCFCP");
    i.pFCP = Val("pFCP");
    i.vFCP = Val("vFCP");
    i.modBCST = Enum(CodeToTfisDeterminacaoBaseIcmsST, "modBCST");
    i.pMVAST = Val("pMVAST");
    i.pRedBCST = Val("pRedBCST");
    i.vBCST = Val("vBCST");
    i.pICMSST = Val("pICMSST");
    i.vICMSST = Val("vICMSST");
    i.vBCFCPST = Val("vBCFCPST");
    i.pFCPST = Val("pFCPST");
    i.vFCPST = Val("vFCPST");
    i.UFST = Str("UFST");
    i.pBCOp = Val("pBCOp");
    i.vBCSTRet = Val("vBCSTRet");
    i.vICMSSTRet = Val("vICMSSTRet");
    i.vICMSDeson = Val("vICMSDeson");
    i.vBCFCPSTRet = Val("vBCFCPSTRet");
    i.pFCPSTRet = Val("pFCPSTRet");
    i.vFCPSTRet = Val("vFCPSTRet");
    i.pST = Val("pST");
    i.motDesICMS = Enum(CodeToTfisMotivoDesoneracaoICMS, "motDesICMS");
    i.pCredSN = Val("pCredSN");
    i.vCredICMSSN = Val("vCredICMSSN");
    i.vBCSTDest = Val("vBCSTDest");
    i.vICMSSTDest = Val("vICMSSTDest");
    i.pRedBCEfet = Val("pRedBCEfet");
    i.vBCEfet = Val("vBCEfet");
    i.pICMSEfet = Val("pICMSEfet");
    i.vICMSEfet = Val("vICMSEfet");
    i.vICMSSTDeson = Val("vICMSSTDeson");
    i.motDesICMSST = Enum(CodeToTfisMotivoDesoneracaoICMS, "motDesICMSST");
    i.pFCPDif = Val("pFCPDif");
    i.vFCPDif = Val("vFCPDif");
    i.vFCPEfet = Val("vFCPEfet");
    i.adRemICMS = Val("adRemICMS");
    i.vICMSMono = Val("vICMSMono");
    i.adRemICMSReten = Val("adRemICMSReten");
    i.vICMSMonoReten = Val("vICMSMonoReten");
    i.adRemICMSDif = Val("adRemICMSDif");
    i.vICMSMonoDif = Val("vICMSMonoDif");
    i.adRemICMSRet = Val("adRemICMSRet");
    i.vICMSMonoRet = Val("vICMSMonoRet");
    i.vICMSSubstituto = Val("vICMSSubstituto");

    // The sharing and withholding groups tell back the situation the writer chose them for.
    if (Grupo(4, "ICMSPart")) {
        if (i.CST == TfisCSTIcms::cst10)
            i.CST = TfisCSTIcms::cstPart10;
        else if (i.CST == TfisCSTIcms::cst90)
            i.CST = TfisCSTIcms::cstPart90;
    } else if (Grupo(4, "ICMSST")) {
        if (i.CST == TfisCSTIcms::cst41)
            i.CST = TfisCSTIcms::cstRep41;
        else if (i.CST == TfisCSTIcms::cst60)
            i.CST = TfisCSTIcms::cstRep60;
    }
}

// ---------------------------------------------------------------------------------------------
// Totals and the closing groups.

void TNFeR::LerTotal()
{
    if (!Grupo(1, "total"))
        return;
    if (Grupo(2, "ICMSTot")) {
        TICMSTot& t = NFe.Total.ICMSTot;
        t.vBC = Val("vBC");
        t.vICMS = Val("vICMS");
        t.vICMSDeson = Val("vICMSDeson");
        t.vFCPUFDest = Val("vFCPUFDest");
        t.vICMSUFDest = Val("vICMSUFDest");
        t.vICMSUFRemet = Val("vICMSUFRemet");
        t.vFCP = Val("vFCP");
        t.vBCST = Val("vBCST");
        t.vST = Val("vST");
        t.vFCPST = Val("vFCPST");
        t.vFCPSTRet = Val("vFCPSTRet");
        t.vICMSMono = Val("vICMSMono");
        t.vICMSMonoReten = Val("vICMSMonoReten");
        t.vICMSMonoRet = Val("vICMSMonoRet");
        t.vProd = Val("vProd");
        t.vFrete = Val("vFrete");
        t.vSeg = Val("vSeg");
        t.vDesc = Val("vDesc");
        t.vII = Val("vII");
        t.vIPI = Val("vIPI");
        t.vIPIDevol = Val("vIPIDevol");
        t.vPIS = Val("vPIS");
        t.vCOFINS = Val("vCOFINS");
        t.vOutro = Val("vOutro");
        t.vNF = Val("vNF");
        t.vTotTrib = Val("vTotTrib");
    }
    if (Grupo(2, "ISSQNtot")) {
        TISSQNtot& t = NFe.Total.ISSQNtot;
        t.vServ = Val("vServ");
        t.vBC = Val("vBC");
        t.vISS = Val("vISS");
        t.vPIS = Val("vPIS");
        t.vCOFINS = Val("vCOFINS");
        if (FVer >= 3.0) {
            t.dCompet = Dat("dCompet");
            t.vDeducao = Val("vDeducao");
            t.vOutro = Val("vOutro");
            t.vDescIncond = Val("vDescIncond");
            t.vDescCond = Val("vDescCond");
            t.vISSRet = Val("vISSRet");
            t.cRegTrib = Enum(CodeToTfisRegTribISSQN, "cRegTrib");
        }
    }
    if (Grupo(2, "retTrib")) {
        TretTrib& t = NFe.Total.retTrib;
        t.vRetPIS = Val("vRetPIS");
        t.vRetCOFINS = Val("vRetCOFINS");
        t.vRetCSLL = Val("vRetCSLL");
        t.vBCIRRF = Val("vBCIRRF");
        t.vIRRF = Val("vIRRF");
        t.vBCRetPrev = Val("vBCRetPrev");
        t.vRetPrev = Val("vRetPrev");
    }
}

void TNFeR::LerTransp()
{
    if (!Grupo(1, "transp"))
        return;
    TTransp& t = NFe.Transp;
    t.modFrete = Enum(CodeToTfisModalidadeFrete, "modFrete");
    t.vagao = Str("vagao");
    t.balsa = Str("balsa");
    if (Grupo(2, "transporta")) {
        t.Transporta.CNPJCPF = FL->rCampoCNPJCPF();
        t.Transporta.xNome = Str("xNome");
        t.Transporta.IE = Str("IE");
        t.Transporta.xEnder = Str("xEnder");
        t.Transporta.xMun = Str("xMun");
        t.Transporta.UF = Str("UF");
    }
    if (Grupo(2, "retTransp")) {
        TretTransp& r = t.retTransp;
        r.vServ = Val("vServ");
        r.vBCRet = Val("vBCRet");
        r.pICMSRet = Val("pICMSRet");
        r.vICMSRet = Val("vICMSRet");
        r.CFOP = Esp("CFOP");
        const std::string cMunFG = Str("cMunFG");
        std::int64_t codigo = 0;
        if (!TfisValor(cMunFG).TryAsInteger(codigo))
            throw EConvertError("cMunFG: '" + cMunFG + "' não é um valor inteiro válido");
        r.cMunFG = static_cast<int>(codigo);
    }
    if (Grupo(2, "veicTransp")) {
        t.veicTransp.placa = Str("placa");
        t.veicTransp.UF = Str("UF");
        t.veicTransp.RNTC = Str("RNTC");
    }
    t.Reboque.Clear();
    for (int i = 1; Grupo(2, "reboque", i); ++i) {
        TreboqueCollectionItem& r = *t.Reboque.New();
        r.placa = Str("placa");
        r.UF = Str("UF");
        r.RNTC = Str("RNTC");
    }
    t.Vol.Clear();
    for (int i = 1; Grupo(2, "vol", i); ++i) {
        TVolCollectionItem& v = *t.Vol.New();
        v.qVol = Int("qVol");
        v.esp = Str("esp");
        v.marca = Str("marca");
        v.nVol = Str("nVol");
        v.pesoL = Val("pesoL");
        v.pesoB = Val("pesoB");
        for (int j = 1; Grupo(3, "lacres", j); ++j)
            v.Lacres.New()->nLacre = Str("nLacre");
    }
}

void TNFeR::LerCobr()
{
    if (!Grupo(1, "cobr"))
        return;
    if (Grupo(1, "fat")) {
        TFat& f = NFe.Cobr.Fat;
        f.nFat = Str("nFat");
        f.vOrig = Val("vOrig");
        f.vDesc = Val("vDesc");
        f.vLiq = Val("vLiq");
    }
    NFe.Cobr.Dup.Clear();
    for (int i = 1; Grupo(1, "dup", i); ++i) {
        TDupCollectionItem& d = *NFe.Cobr.Dup.New();
        d.nDup = Str("nDup");
        d.dVenc = Dat("dVenc");
        d.vDup = Val("vDup");
    }
}

void TNFeR::LerPag()
{
    if (FVer < 3.0)
        return;
    NFe.pag.Clear();
    const bool detalhado = FVer >= 4.0;
    if (detalhado && Grupo(1, "pag"))
        NFe.pag.vTroco = Val("vTroco");
    const std::string_view grupo = detalhado ? "detPag" : "pag";
    for (int i = 1; Grupo(1, grupo, i); ++i) {
        TpagCollectionItem& p = *NFe.pag.New();
        p.indPag = Enum(CodeToTfisIndicadorPagamento, "indPag");
        p.tPag = Enum(CodeToTfisFormaPagamento, "tPag");
        p.xPag = Str("xPag");
        p.vPag = Val("vPag");
        if (Grupo(2, "card")) {
            p.tpIntegra = Enum(CodeToTtpIntegra, "tpIntegra");
            p.CNPJ = Str("CNPJ");
            p.tBand = Enum(CodeToTfisBandeiraCartao, "tBand");
            p.cAut = Str("cAut");
        }
    }
}

void TNFeR::LerInfIntermed()
{
    if (!Grupo(1, "infIntermed"))
        return;
    NFe.infIntermed.CNPJ = Str("CNPJ");
    NFe.infIntermed.idCadIntTran = Str("idCadIntTran");
}

void TNFeR::LerInfAdic()
{
    if (!Grupo(1, "infAdic"))
        return;
    TInfAdic& a = NFe.InfAdic;
    a.infAdFisco = Str("infAdFisco");
    a.infCpl = Str("infCpl");
    a.obsCont.Clear();
    for (int i = 1; Grupo(2, "obsCont", i); ++i) {
        TobsContCollectionItem& o = *a.obsCont.New();
        o.xCampo = TrimText(FL->rAtributo("xCampo"));
        o.xTexto = Str("xTexto");
    }
    a.obsFisco.Clear();
    for (int i = 1; Grupo(2, "obsFisco", i); ++i) {
        TobsFiscoCollectionItem& o = *a.obsFisco.New();
        o.xCampo = TrimText(FL->rAtributo("xCampo"));
        o.xTexto = Str("xTexto");
    }
    a.procRef.Clear();
    for (int i = 1; Grupo(2, "procRef", i); ++i) {
        TprocRefCollectionItem& p = *a.procRef.New();
        p.nProc = Str("nProc");
        p.indProc = Enum(CodeToTfisIndicadorProcesso, "indProc");
        p.tpAto = Enum(CodeToTtpAto, "tpAto");
    }
}

void TNFeR::LerExporta()
{
    if (!Grupo(1, "exporta"))
        return;
    TExporta& e = NFe.exporta;
    e.UFembarq = Str("UFEmbarq");
    e.xLocEmbarq = Str("xLocEmbarq");
    e.UFSaidaPais = Str("UFSaidaPais");
    e.xLocExporta = Str("xLocExporta");
    e.xLocDespacho = Str("xLocDespacho");
}

void TNFeR::LerCompra()
{
    if (!Grupo(1, "compra"))
        return;
    NFe.compra.xNEmp = Str("xNEmp");
    NFe.compra.xPed = Str("xPed");
    NFe.compra.xCont = Str("xCont");
}

void TNFeR::LerCana()
{
    if (!Grupo(1, "cana"))
        return;
    TCana& c = NFe.cana;
    c.safra = Str("safra");
    c.ref = Str("ref");
    c.qTotMes = Dbl("qTotMes");
    c.qTotAnt = Dbl("qTotAnt");
    c.qTotGer = Dbl("qTotGer");
    c.vFor = Val("vFor");
    c.vTotDed = Val("vTotDed");
    c.vLiqFor = Val("vLiqFor");
    c.fordia.Clear();
    for (int i = 1; Grupo(2, "forDia", i); ++i) {
        TForDiaCollectionItem& f = *c.fordia.New();
        const std::string dia = FL->rAtributo("dia");
        std::int64_t valor = 0;
        if (!TfisValor(dia).TryAsInteger(valor))
            throw EConvertError("dia: '" + dia + "' não é um valor inteiro válido");
        f.dia = static_cast<int>(valor);
        f.qtde = Val("qtde");
    }
    c.deduc.Clear();
    for (int i = 1; Grupo(2, "deduc", i); ++i) {
        TDeducCollectionItem& d = *c.deduc.New();
        d.xDed = Str("xDed");
        d.vDed = Val("vDed");
    }
}

void TNFeR::LerInfRespTec()
{
    if (!Grupo(1, "infRespTec"))
        return;
    TinfRespTec& r = NFe.infRespTec;
    r.CNPJ = Str("CNPJ");
    r.xContato = Str("xContato");
    r.email = Str("email");
    r.fone = Str("fone");
    r.idCSRT = Int("idCSRT");
    r.hashCSRT = Str("hashCSRT");
}

void TNFeR::LerAssinatura()
{
    // The signature may stand anywhere; its values are the first ones of the whole text.
    FL->GroupRestore();
    TSignature& s = NFe.signature;
    s.URI = FL->rAtributo("Reference URI=");
    s.DigestValue = Str("DigestValue");
    s.SignatureValue = Str("SignatureValue");
    s.X509Certificate = Str("X509Certificate");
}

void TNFeR::LerInfNFeSupl()
{
    if (!Grupo(1, "infNFeSupl"))
        return;
    std::string qr = Str("qrCode");
    RemoverPrimeira(qr, "<![CDATA[");
    RemoverPrimeira(qr, "]]>");
    NFe.infNFeSupl.qrCode = std::move(qr);
    NFe.infNFeSupl.urlChave = Str("urlChave");
}

void TNFeR::LerProtNFe()
{
    if (!Grupo(1, "protNFe"))
        return;
    TProcNFe& p = NFe.procNFe;
    p.tpAmb = Enum(CodeToTfisTipoAmbiente, "tpAmb");
    p.verAplic = Str("verAplic");
    p.chNFe = Str("chNFe");
    p.dhRecbto = DatHor("dhRecbto");
    p.nProt = Str("nProt");
    p.digVal = Str("digVal");
    p.cStat = Int("cStat");
    p.xMotivo = Str("xMotivo");
    p.cMsg = Int("cMsg");
    p.xMsg = Str("xMsg");
}

} // namespace nfe
