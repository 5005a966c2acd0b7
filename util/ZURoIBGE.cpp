/*
 * Keeps tables of Brazilian states and municipalities in memory, filled from a text cache or from
 * the IBGE web service's JSON, and searches them by code, state or name. ObterUFs comes first in
 * the load path: it reads the cache once and requests the states if the table is incomplete or out
 * of date, and ObterCidades then fetches the cities whose state is not yet flagged
 * CidadesCarregadas. The BuscarPor methods fill FCidades with copies of the matching rows and
 * return their count. Lookups by number or city name sort the list in place, so an index is valid
 * just until the next sort or change. Statistics arrive by separate requests that fill Area and
 * Populacao in rows already loaded.
 */
#include "ZURoIBGE.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ZURoFiles.h"
#include "ZURoNumbers.h"

namespace
{

using ojson = nlohmann::ordered_json;

constexpr const char* kPathUFs = "/api/v1/localidades/estados/";
constexpr const char* kPathMunicipios = "/api/v1/localidades/municipios";
constexpr const char* kPathMunicipiosUF = "/api/v1/localidades/estados/{idUF}/municipios";
constexpr const char* kPathEstatUF = "/api/v1/pesquisas/indicadores/{indicadores}/resultados/{idUF}";
constexpr const char* kPathEstatMun = "/api/v1/pesquisas/indicadores/{indicadores}/resultados/{idMunicipio}";

// These ids go into the statistics URLs and are compared with the ids in the reply, so both uses
// must share the same constants.
constexpr int kAreaUF = 48980, kPopulacaoUF = 48985, kAreaMunicipio = 29167, kPopulacaoMunicipio = 29171;

// Splits at each '|' and keeps empty fields: "a||b" gives three fields and an empty line gives
// one. SetAsString relies on this to check the field count.
std::vector<std::string> campos(const std::string& linha)
{
    std::vector<std::string> r;
    size_t ini = 0;
    for (;;) {
        const size_t p = linha.find('|', ini);
        r.push_back(linha.substr(ini, p == std::string::npos ? std::string::npos : p - ini));
        if (p == std::string::npos)
            return r;
        ini = p + 1;
    }
}

// Accepts surrounding blanks but no trailing text: for "12a" stoll uses 2 of 3 characters, so the
// call throws. Empty text throws as well, from stoll itself.
int inteiro(const std::string& texto)
{
    const std::string t = TrimText(texto);
    size_t usados = 0;
    const long long v = std::stoll(t, &usados);
    if (usados != t.size())
        throw std::invalid_argument(t);
    return static_cast<int>(v);
}

// Replaces the first occurrence and returns the text unchanged if the marker is absent. Working on
// a copy lets callers fill one marker and pass the result on to fill the next.
std::string substituir(std::string texto, const std::string& marca, const std::string& valor)
{
    const size_t p = texto.find(marca);
    if (p != std::string::npos)
        texto.replace(p, marca.size(), valor);
    return texto;
}

// Pads with a leading zero, so 5 becomes "05" and 35 stays "35".
std::string doisDigitos(int cod)
{
    std::string s = std::to_string(cod);
    return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

// Ids may come as a JSON number or as text such as "35"; both give the same int, and other JSON
// types throw.
int jsonInteiro(const ojson& v)
{
    if (v.is_number())
        return v.get<int>();
    if (v.is_string())
        return inteiro(v.get<std::string>());
    throw EZURoIBGEException("Valor inteiro esperado: " + v.dump());
}

// The value of an indicator for one place: the last member of its "res"
// object, whole part only; 0 when empty or not a number.
long long valorIndicador(const ojson& res)
{
    // This check also protects the step back from end() below, which is invalid on an empty
    // object.
    if (!res.is_object() || res.empty())
        return 0;
    // The last member means the last one in the reply because ordered_json keeps insertion order;
    // the plain json type would sort the keys.
    const ojson& ultimo = (--res.end()).value();
    // dump() turns a plain number into text, so both forms go through the same digit loop.
    std::string t = ultimo.is_string() ? ultimo.get<std::string>() : ultimo.dump();
    t = TrimText(t);
    long long v = 0;
    size_t i = 0;
    const bool negativo = !t.empty() && t[0] == '-';
    if (negativo)
        i = 1;
    // Stops at the first character that is not a digit: "1521.11" gives 1521, "-12.5" gives -12,
    // and "..." gives 0.
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i)
        v = v * 10 + (t[i] - '0');
    return negativo ? -v : v;
}

// Calls aplicar(indicator id, place code, value) for each place under each indicator. A place
// without "res" counts as an empty object and yields 0, while a missing "id" or "localidade"
// throws and ends the walk with the earlier values already applied.
template <class F> void percorrerEstatisticas(const std::string& json, F aplicar)
{
    const ojson doc = ojson::parse(json);
    for (const ojson& indicador : doc) {
        const int id = jsonInteiro(indicador.at("id"));
        for (const ojson& item : indicador.at("res"))
            aplicar(id, jsonInteiro(item.at("localidade")), valorIndicador(item.value("res", ojson::object())));
    }
}

std::string lowerAscii(std::string s)
{
    // The cast to unsigned char is required: tolower is undefined for negative values, which
    // accented bytes can be where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upperAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// --- TZURoIBGEUF ------------------------------------------------------------

std::string TZURoIBGEUF::AsString() const
{
    // Field order and count must match SetAsString, which expects seven fields. CidadesCarregadas
    // is not written, and a '|' inside a name would shift the fields, as nothing is escaped.
    return std::to_string(CodUF) + "|" + UF + "|" + Nome + "|" + CodRegiao + "|" + Regiao + "|" +
           FloatToTextWithSeparator(Area, '.', "") + "|" + std::to_string(Populacao);
}

void TZURoIBGEUF::SetAsString(const std::string& linha)
{
    const std::vector<std::string> c = campos(linha);
    try {
        if (c.size() != 7)
            throw std::invalid_argument(linha);
        // Parsing goes into a temporary, so a line that fails halfway leaves this object as it
        // was.
        TZURoIBGEUF n;
        n.CodUF = inteiro(c[0]);
        n.UF = c[1];
        n.Nome = c[2];
        n.CodRegiao = c[3];
        n.Regiao = c[4];
        n.Area = ParseDecimalText(c[5]);
        n.Populacao = inteiro(c[6]);
        // The flag is not part of the line, so the current value is carried over before the whole
        // object is overwritten.
        n.CidadesCarregadas = CidadesCarregadas;
        *this = n;
    } catch (const std::exception&) {
        // Every standard exception from parsing becomes this one type, which CarregarCache catches
        // to skip a bad line.
        throw EZURoIBGEException(LiteralAsNative("Linha de UF inválida: ") + linha);
    }
}

// --- TZURoIBGECidade ---------------------------------------------------------

void TZURoIBGECidade::Assign(const TZURoIBGECidade& origem)
{
    // MunicipioIdx is not copied here, because the key depends on the owner's search setting; Copy
    // rebuilds it after this call.
    CodMunicipio = origem.CodMunicipio;
    Municipio = origem.Municipio;
    CodUF = origem.CodUF;
    UF = origem.UF;
    Area = origem.Area;
    Populacao = origem.Populacao;
}

std::string TZURoIBGECidade::AsString() const
{
    return std::to_string(CodMunicipio) + "|" + Municipio + "|" + std::to_string(CodUF) + "|" + UF + "|" +
           FloatToTextWithSeparator(Area, '.', "") + "|" + std::to_string(Populacao);
}

void TZURoIBGECidade::SetAsString(const std::string& linha)
{
    const std::vector<std::string> c = campos(linha);
    try {
        // The six fields must stay in step with AsString above; as with states, a temporary
        // protects the object from a half-read line.
        if (c.size() != 6)
            throw std::invalid_argument(linha);
        TZURoIBGECidade n;
        n.CodMunicipio = inteiro(c[0]);
        n.Municipio = c[1];
        n.CodUF = inteiro(c[2]);
        n.UF = c[3];
        n.Area = ParseDecimalText(c[4]);
        n.Populacao = inteiro(c[5]);
        // The search key is not stored in the line and keeps its old value, so a caller that
        // changes the name must rebuild it, as CarregarCache does.
        n.MunicipioIdx = MunicipioIdx;
        *this = n;
    } catch (const std::exception&) {
        throw EZURoIBGEException(LiteralAsNative("Linha de Cidade inválida: ") + linha);
    }
}

// --- TZURoIBGEUFs --------------------------------------------------------------

int TZURoIBGEUFs::Add(TZURoIBGEUF* uf)
{
    // FSortOrder is 0 for unsorted, 1 for code order and 2 for name order. A new entry may break
    // the order, so the next sort must really run.
    FSortOrder = 0;
    return TZURoObjectList::Add(uf);
}

void TZURoIBGEUFs::Clear()
{
    TZURoObjectList::Clear();
    FSortOrder = 0;
}

void TZURoIBGEUFs::SortCodUF()
{
    if (sortOrder() == 1)
        return;
    // Subtracting two comparisons gives -1, 0 or 1 and cannot overflow, as subtracting the codes
    // themselves could.
    Sort([](const TZURoIBGEUF* a, const TZURoIBGEUF* b) { return (a->CodUF > b->CodUF) - (a->CodUF < b->CodUF); });
    FSortOrder = 1;
}

void TZURoIBGEUFs::SortNome()
{
    if (sortOrder() == 2)
        return;
    Sort([](const TZURoIBGEUF* a, const TZURoIBGEUF* b) { return a->Nome.compare(b->Nome); });
    FSortOrder = 2;
}

// Looks up by code with a temporary key object in which just CodUF matters to the comparison. It
// sorts the list first, so indexes taken while the list was in name order no longer hold.
int TZURoIBGEUFs::Find(int ACodUF)
{
    if (Count() == 0)
        return -1;
    SortCodUF();
    TZURoIBGEUF chave;
    chave.CodUF = ACodUF;
    return FindObject(&chave, [](const TZURoIBGEUF* a, const TZURoIBGEUF* b) {
        return (a->CodUF > b->CodUF) - (a->CodUF < b->CodUF);
    });
}

// A linear scan that leaves the order alone, which is why it can be const. Only the argument is
// upper-cased, so "sp" finds a stored "SP" but a stored lower-case value would not match.
int TZURoIBGEUFs::Find(const std::string& AUF) const
{
    const std::string uf = upperAscii(AUF);
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->UF == uf)
            return i;
    return -1;
}

int TZURoIBGEUFs::UFToCodUF(const std::string& AUF) const
{
    const int i = Find(AUF);
    return i < 0 ? -1 : GetItem(i)->CodUF;
}

void TZURoIBGEUFs::AddFromJSonStr(const std::string& json)
{
    const ojson doc = ojson::parse(json);
    // Parsing happens before clearing, so malformed JSON leaves the old list intact. An entry
    // lacking a field still throws with the list partly filled, which is why ObterUFs passes in a
    // temporary list.
    Clear();
    for (const ojson& e : doc) {
        auto uf = std::make_unique<TZURoIBGEUF>();
        uf->CodUF = jsonInteiro(e.at("id"));
        uf->UF = e.at("sigla").get<std::string>();
        uf->Nome = e.at("nome").get<std::string>();
        uf->CodRegiao = e.at("regiao").at("sigla").get<std::string>();
        uf->Regiao = e.at("regiao").at("nome").get<std::string>();
        // Until this point the unique_ptr frees the entry if a field is missing; release() gives
        // it up to the list.
        Add(uf.release());
    }
}

// Values for a state that is not in the list are ignored, as are indicators other than the two
// requested. Changing these fields does not affect either sort order.
void TZURoIBGEUFs::ParseJSonStat(const std::string& json)
{
    percorrerEstatisticas(json, [this](int id, int localidade, long long valor) {
        const int i = Find(localidade);
        if (i < 0)
            return;
        if (id == kAreaUF)
            GetItem(i)->Area = static_cast<double>(valor);
        else if (id == kPopulacaoUF)
            GetItem(i)->Populacao = static_cast<int>(valor);
    });
}

// --- TZURoIBGECidades ----------------------------------------------------------

int TZURoIBGECidades::Add(TZURoIBGECidade* cidade)
{
    FSortOrder = 0;
    return TZURoObjectList::Add(cidade);
}

void TZURoIBGECidades::Clear()
{
    TZURoObjectList::Clear();
    FSortOrder = 0;
}

void TZURoIBGECidades::SetObject(int index, TZURoIBGECidade* cidade)
{
    // The replacement may have another code or name, so the order has to be treated as lost, just
    // as in Add.
    SetItem(index, cidade);
    FSortOrder = 0;
}

void TZURoIBGECidades::SortByCodMunicipio()
{
    if (sortOrder() == 1)
        return;
    Sort([](const TZURoIBGECidade* a, const TZURoIBGECidade* b) {
        return (a->CodMunicipio > b->CodMunicipio) - (a->CodMunicipio < b->CodMunicipio);
    });
    FSortOrder = 1;
}

void TZURoIBGECidades::SortByMunicipio()
{
    if (sortOrder() == 2)
        return;
    Sort([](const TZURoIBGECidade* a, const TZURoIBGECidade* b) { return a->MunicipioIdx.compare(b->MunicipioIdx); });
    FSortOrder = 2;
}

// Compares against MunicipioIdx, so the name must already have gone through ChaveBusca. Without
// Exact the index may point at a neighbour that does not match, and callers have to check the row
// they get.
int TZURoIBGECidades::Find(const std::string& AMunicipio, bool Exact)
{
    if (Count() == 0 || AMunicipio.empty())
        return -1;
    SortByMunicipio();
    TZURoIBGECidade chave;
    chave.MunicipioIdx = AMunicipio;
    return FindObject(
        &chave, [](const TZURoIBGECidade* a, const TZURoIBGECidade* b) { return a->MunicipioIdx.compare(b->MunicipioIdx); },
        !Exact);
}

int TZURoIBGECidades::Find(int ACodMunicipio, bool Exact)
{
    if (Count() == 0)
        return -1;
    SortByCodMunicipio();
    TZURoIBGECidade chave;
    chave.CodMunicipio = ACodMunicipio;
    return FindObject(
        &chave,
        [](const TZURoIBGECidade* a, const TZURoIBGECidade* b) {
            return (a->CodMunicipio > b->CodMunicipio) - (a->CodMunicipio < b->CodMunicipio);
        },
        !Exact);
}

// Adds an independent copy, so later changes to the source table do not reach it. The key is
// rebuilt from the name, or is the plain name when there is no owner.
int TZURoIBGECidades::Copy(const TZURoIBGECidade& cidade)
{
    auto nova = std::make_unique<TZURoIBGECidade>();
    nova->Assign(cidade);
    nova->MunicipioIdx = IBGE ? IBGE->ChaveBusca(nova->Municipio) : nova->Municipio;
    return Add(nova.release());
}

void TZURoIBGECidades::AddFromJSonStr(const std::string& json)
{
    const ojson doc = ojson::parse(json);
    // Entries are collected here first, so a bad one throws before the list is touched. Existing
    // rows are kept: this method appends and does not clear.
    std::vector<std::unique_ptr<TZURoIBGECidade>> novas;
    for (const ojson& e : doc) {
        auto c = std::make_unique<TZURoIBGECidade>();
        c->CodMunicipio = jsonInteiro(e.at("id"));
        c->Municipio = e.at("nome").get<std::string>();
        // The conditional yields a temporary that the const reference keeps alive to the end of
        // the loop body. A missing or null member makes is_object() false and leads to the
        // fallback.
        const ojson& micro = e.contains("microrregiao") ? e.at("microrregiao") : ojson();
        if (micro.is_object()) {
            const ojson& uf = micro.at("mesorregiao").at("UF");
            c->CodUF = jsonInteiro(uf.at("id"));
            c->UF = uf.at("sigla").get<std::string>();
        } else {
            // Recent municipalities come without their region: the state is
            // the code's first two digits.
            c->CodUF = c->CodMunicipio / 100000;
            // The abbreviation comes from the owner's state table; if there is no owner or the
            // state is not loaded, UF is left unset.
            if (IBGE) {
                const int i = IBGE->ListaUFs().Find(c->CodUF);
                if (i >= 0)
                    c->UF = IBGE->ListaUFs()[i]->UF;
            }
        }
        c->MunicipioIdx = IBGE ? IBGE->ChaveBusca(c->Municipio) : c->Municipio;
        novas.push_back(std::move(c));
    }
    for (auto& c : novas)
        Add(c.release());
}

void TZURoIBGECidades::ParseJSonStat(const std::string& json)
{
    percorrerEstatisticas(json, [this](int id, int localidade, long long valor) {
        // The reply's place codes lack the last digit of the stored ones. For 355030 the search
        // starts from 3550300 and lands near 3550308; dividing that by 10 gives 355030 again,
        // which confirms the match. Without this check a neighbouring city could receive the
        // values.
        const int i = Find(localidade * 10, false);
        if (i < 0 || i >= Count() || GetItem(i)->CodMunicipio / 10 != localidade)
            return;
        if (id == kAreaMunicipio)
            GetItem(i)->Area = static_cast<double>(valor);
        else if (id == kPopulacaoMunicipio)
            GetItem(i)->Populacao = static_cast<int>(valor);
    });
}

// --- TZURoIBGE -------------------------------------------------------------------

TZURoIBGE::TZURoIBGE() : FListaUFs(this), FListaCidades(this), FCidades(this) {}

std::string TZURoIBGE::CacheArquivo()
{
    // A bare file name is placed in the application folder and stored back, so later calls find a
    // separator and leave it alone. An empty name stays empty and means there is no cache file.
    if (!FCacheArquivo.empty() && FCacheArquivo.find('\\') == std::string::npos &&
        FCacheArquivo.find('/') == std::string::npos)
        FCacheArquivo = ApplicationFolder() + FCacheArquivo;
    return FCacheArquivo;
}

void TZURoIBGE::SetIgnorarCaixaEAcentos(bool valor)
{
    if (valor == FIgnorarCaixaEAcentos)
        return;
    // Existing search keys were built under the old setting. Resetting fCacheLido makes the next
    // ObterUFs read the cache again, and loading its rows rebuilds their keys.
    FIgnorarCaixaEAcentos = valor;
    fCacheLido = false;
}

// Stored names and search text must both pass through here, or they would not compare equal. With
// the option on, case and accents are removed; otherwise the name is its own key.
std::string TZURoIBGE::ChaveBusca(const std::string& nome) const
{
    return FIgnorarCaixaEAcentos ? lowerAscii(FoldToPrintableAscii(nome)) : nome;
}

void TZURoIBGE::buscaEfetuada()
{
    if (OnBuscaEfetuada)
        OnBuscaEfetuada(*this);
}

void TZURoIBGE::GetCompressed(const std::string& AURL)
{
    // Asking for compression is paired with ReadResponseText, which unpacks the body.
    HTTPSend().Headers.Add("Accept-Encoding: deflate, gzip");
    HTTPMethod("GET", AURL);
}

std::string TZURoIBGE::ReadResponseText()
{
    const Bytes& doc = HTTPSend().Document;
    Bytes bytes = doc;
    // Compression is recognised from the leading bytes and not from a header. For zlib the first
    // two bytes, read as one number, must be a multiple of 31: 0x789C is 30876, or 31 times 996. A
    // body with none of these signatures is used as it is.
    const bool gzip = doc.size() >= 2 && static_cast<unsigned char>(doc[0]) == 0x1F &&
                      static_cast<unsigned char>(doc[1]) == 0x8B;
    const bool zlib = doc.size() >= 2 && static_cast<unsigned char>(doc[0]) == 0x78 &&
                      (static_cast<unsigned char>(doc[0]) * 256 + static_cast<unsigned char>(doc[1])) % 31 == 0;
    const bool zip = doc.size() >= 4 && doc.compare(0, 4, "PK\x03\x04") == 0;
    if (gzip || zlib || zip)
        bytes = DecompressBytes(doc);
    // Lower-casing lets "UTF-8" and "utf-8" in the header both select UTF-8 decoding.
    const std::string tipo = lowerAscii(HTTPSend().Headers.GetHeaderValue("Content-Type:"));
    return DecodeAnsiOrUTF8(bytes, tipo.find("utf-8") != std::string::npos);
}

void TZURoIBGE::ObterUFs()
{
    if (!fCacheLido)
        CarregarCache();
    // Brazil has 26 states and the Federal District, so a table with fewer than 27 rows is
    // incomplete and is requested again.
    if (FListaUFs.Count() >= 27 && !FCacheVencido)
        return;

    // The flag is remembered and then cleared before the request, so a failed refresh is not tried
    // again on every later call.
    const bool refrescar = FCacheVencido;
    FCacheVencido = false;
    TZURoIBGEUFs novas(this);
    try {
        GetCompressed(URLServico + kPathUFs);
        novas.AddFromJSonStr(ReadResponseText());
    } catch (const std::exception&) {
        // An old but complete table serves until the service can be reached.
        if (refrescar && FListaUFs.Count() >= 27)
            return;
        throw;
    }
    // When completing a partial table, states keep their loaded flag, matched by abbreviation. On
    // a refresh this list stays empty, so all flags become false and the cities are fetched anew
    // when needed.
    std::vector<std::string> carregadas;
    if (!refrescar)
        for (const auto& uf : FListaUFs)
            if (uf->CidadesCarregadas)
                carregadas.push_back(uf->UF);
    for (const auto& uf : novas)
        uf->CidadesCarregadas = std::find(carregadas.begin(), carregadas.end(), uf->UF) != carregadas.end();
    FListaUFs.Assign(novas);
}

void TZURoIBGE::ObterCidades()
{
    ObterUFs();
    // Starts as false for an empty table; otherwise the loop would find nothing missing and skip
    // the request.
    bool todas = FListaUFs.Count() > 0;
    for (const auto& uf : FListaUFs)
        todas = todas && uf->CidadesCarregadas;
    if (todas)
        return;

    // The reply is parsed into a separate list, so a failed request or bad JSON leaves the current
    // cities and flags unchanged.
    TZURoIBGECidades novas(this);
    HTTPGet(URLServico + kPathMunicipios);
    novas.AddFromJSonStr(ReadResponseText());
    FListaCidades.Assign(novas);
    for (const auto& uf : FListaUFs)
        uf->CidadesCarregadas = true;
    SalvarCache();
}

void TZURoIBGE::ObterCidades(int ACodUF)
{
    ObterUFs();
    const int i = FListaUFs.Find(ACodUF);
    if (i < 0)
        throw EZURoIBGEException(LiteralAsNative("Código da UF: ") + std::to_string(ACodUF) +
                                 LiteralAsNative(" inválido"));
    TZURoIBGEUF* uf = FListaUFs[i];
    if (uf->CidadesCarregadas)
        return;

    // Fetching comes before the deletion below, so an error leaves the state's old rows in place.
    TZURoIBGECidades novas(this);
    HTTPGet(URLServico + substituir(kPathMunicipiosUF, "{idUF}", doisDigitos(ACodUF)));
    novas.AddFromJSonStr(ReadResponseText());
    // Cities of this state from an older table give way to the new ones.
    for (int k = FListaCidades.Count() - 1; k >= 0; --k)
        if (FListaCidades[k]->CodUF == ACodUF)
            FListaCidades.Delete(k);
    // The temporary list keeps its own entries, so copies are what goes into the main table.
    for (const auto& c : novas) {
        auto copia = std::make_unique<TZURoIBGECidade>(*c);
        FListaCidades.Add(copia.release());
    }
    // Set only once the rows are in, so a failure before this point leads to another request on
    // the next call.
    uf->CidadesCarregadas = true;
    SalvarCache();
}

void TZURoIBGE::ObterCidades(const std::string& AUF)
{
    if (FListaUFs.Count() == 0)
        ObterUFs();
    const int cod = FListaUFs.UFToCodUF(AUF);
    if (cod <= 0)
        throw EZURoIBGEException(LiteralAsNative("UF: ") + AUF + LiteralAsNative(" inválida"));
    ObterCidades(cod);
}

int TZURoIBGE::UFToCodUF(const std::string& AUF)
{
    if (FListaUFs.Count() == 0)
        ObterUFs();
    // Gives -1 for an unknown abbreviation and does not throw; callers decide what that means.
    return FListaUFs.UFToCodUF(AUF);
}

int TZURoIBGE::BuscarPorCodigo(int ACodMun)
{
    RespHTTP().Clear();
    // Clearing before the checks means a search that throws leaves an empty result, not the
    // previous one.
    FCidades.Clear();
    if (ACodMun == 0)
        throw EZURoIBGEException(LiteralAsNative("Código do Município deve ser informado"));
    // The first two digits of a municipality code are its state: 3550308 gives 35, so just that
    // state's cities need loading. Digits that match no state make ObterCidades throw.
    const int codUF = std::stoi(std::to_string(ACodMun).substr(0, 2));
    ObterCidades(codUF);
    const int i = FListaCidades.Find(ACodMun, true);
    if (i >= 0)
        FCidades.Copy(*FListaCidades[i]);
    buscaEfetuada();
    return FCidades.Count();
}

int TZURoIBGE::BuscarPorcUF(int AcUF)
{
    RespHTTP().Clear();
    FCidades.Clear();
    ObterCidades(AcUF);
    // State 35 starts at 3500000, and code order keeps its cities together, so the loop runs from
    // there until CodUF changes. Copy adds to FCidades and does not disturb the list being walked.
    int i = FListaCidades.Find(AcUF * 100000, false);
    for (; i >= 0 && i < FListaCidades.Count() && FListaCidades[i]->CodUF == AcUF; ++i)
        FCidades.Copy(*FListaCidades[i]);
    buscaEfetuada();
    return FCidades.Count();
}

int TZURoIBGE::BuscarPorUF(const std::string& AUF)
{
    // An unknown abbreviation arrives as -1, which ObterCidades rejects with an exception.
    return BuscarPorcUF(UFToCodUF(TrimText(AUF)));
}

int TZURoIBGE::BuscarPorNome(const std::string& ACidade, const std::string& AUF, bool Exata)
{
    RespHTTP().Clear();
    FCidades.Clear();
    if (TrimText(ACidade).empty())
        throw EZURoIBGEException(LiteralAsNative("Nome do Município deve ser informado"));
    // Zero stands for no state filter and makes daUF accept every city.
    int codUF = 0;
    if (!TrimText(AUF).empty()) {
        codUF = UFToCodUF(TrimText(AUF));
        if (codUF < 0)
            throw EZURoIBGEException(LiteralAsNative("UF ") + AUF + LiteralAsNative(" não encontrada"));
        ObterCidades(codUF);
    } else {
        ObterCidades();
    }
    const std::string chave = ChaveBusca(ACidade);
    // The filter is needed even after loading one state, since other states' cities may already be
    // in the table.
    auto daUF = [&](const TZURoIBGECidade* c) { return codUF == 0 || c->CodUF == codUF; };

    int i = FListaCidades.Find(chave, Exata);
    // Cities with the same name in different states are neighbours in name order. The exact search
    // walks through them to the first in the wanted state and stops, so it returns at most one
    // city.
    if (Exata) {
        for (; i >= 0 && i < FListaCidades.Count() && FListaCidades[i]->MunicipioIdx == chave; ++i)
            if (daUF(FListaCidades[i])) {
                FCidades.Copy(*FListaCidades[i]);
                break;
            }
    } else {
        // Comparing just the first chave.size() characters makes this a prefix search: with the
        // option on, "sao p" matches "sao paulo". The matches are adjacent in name order, so the
        // first mismatch ends the loop.
        for (; i >= 0 && i < FListaCidades.Count() && FListaCidades[i]->MunicipioIdx.compare(0, chave.size(), chave) == 0;
             ++i)
            if (daUF(FListaCidades[i]))
                FCidades.Copy(*FListaCidades[i]);
    }
    buscaEfetuada();
    return FCidades.Count();
}

void TZURoIBGE::ObterEstatisticasUF()
{
    // Uses the states already in memory, so they must be loaded first. The new values are not
    // saved here and reach the cache with the next SalvarCache.
    std::string ufs;
    for (const auto& uf : FListaUFs)
        ufs += doisDigitos(uf->CodUF) + "|";
    std::string url = substituir(kPathEstatUF, "{indicadores}",
                                 std::to_string(kAreaUF) + "|" + std::to_string(kPopulacaoUF));
    GetCompressed(URLServico + substituir(url, "{idUF}", ufs));
    FListaUFs.ParseJSonStat(ReadResponseText());
}

void TZURoIBGE::ObterEstatisticasCidade(int ACodMunicipio)
{
    ObterEstatisticasCidades(std::to_string(ACodMunicipio));
}

// Expects codes separated by '|'. Values are stored only for cities already in FListaCidades; the
// rest of the reply is ignored.
void TZURoIBGE::ObterEstatisticasCidades(const std::string& ListaMunicipios)
{
    std::string url = substituir(kPathEstatMun, "{indicadores}",
                                 std::to_string(kAreaMunicipio) + "|" + std::to_string(kPopulacaoMunicipio));
    GetCompressed(URLServico + substituir(url, "{idMunicipio}", ListaMunicipios));
    FListaCidades.ParseJSonStat(ReadResponseText());
    SalvarCache();
}

void TZURoIBGE::ObterEstatisticasCidadesUF(int ACodUF)
{
    ObterCidades(ACodUF);
    // ObterEstatisticasCidades ends by saving the cache. With the file name blanked, the batches
    // do not rewrite the file, and one save follows at the end; an OnGravarCache handler is still
    // called for each batch. The name must be restored on both the normal and the error path.
    const std::string guardado = FCacheArquivo;
    FCacheArquivo.clear();
    try {
        std::string lista;
        int n = 0;
        int i = FListaCidades.Find(ACodUF * 100000, false);
        // Codes are gathered before any request, so the batches do not depend on positions in the
        // table.
        std::vector<int> codigos;
        for (; i >= 0 && i < FListaCidades.Count() && FListaCidades[i]->CodUF == ACodUF; ++i)
            codigos.push_back(FListaCidades[i]->CodMunicipio);
        for (int cod : codigos) {
            lista += std::to_string(cod) + "|";
            // Requests carry up to 25 codes, which limits the URL length: 60 cities go out as 25,
            // 25 and 10, the last group being sent after the loop.
            if (++n == 25) {
                ObterEstatisticasCidades(lista);
                lista.clear();
                n = 0;
            }
        }
        if (n > 0)
            ObterEstatisticasCidades(lista);
    } catch (...) {
        FCacheArquivo = guardado;
        throw;
    }
    FCacheArquivo = guardado;
    SalvarCache();
}

void TZURoIBGE::ObterEstatisticasCidadesUF(const std::string& AUF)
{
    const int cod = UFToCodUF(AUF);
    // An unknown abbreviation is silently ignored here, while the overload taking a code throws
    // for an unknown state.
    if (cod > 0)
        ObterEstatisticasCidadesUF(cod);
}

void TZURoIBGE::SalvarCidades(platform::TStringList& AStringList)
{
    AStringList.Clear();
    // Code order groups the cities by state, so a change of CodUF marks where the next state line
    // belongs. States without cities in the table get no line, and CarregarCache depends on that.
    FListaCidades.SortByCodMunicipio();
    int ultimaUF = -1;
    for (const auto& c : FListaCidades) {
        if (c->CodUF != ultimaUF) {
            ultimaUF = c->CodUF;
            const int i = FListaUFs.Find(c->CodUF);
            if (i >= 0)
                AStringList.Add(FListaUFs[i]->AsString());
        }
        AStringList.Add(c->AsString());
    }
}

void TZURoIBGE::SalvarCidades(std::ostream& AStream)
{
    platform::TStringList linhas;
    SalvarCidades(linhas);
    for (int i = 0; i < linhas.Count(); ++i)
        AStream << NativeToAnsi(linhas[i]) << "\r\n";
}

void TZURoIBGE::SalvarCidades(const std::string& AFile, bool Overwrite)
{
    if (TrimText(AFile).empty())
        throw EZURoIBGEException(LiteralAsNative("Nome do Arquivo não informado"));
    struct stat st {};
    if (!Overwrite && ::stat(AFile.c_str(), &st) == 0)
        throw EZURoIBGEException(LiteralAsNative("Arquivo ") + AFile + LiteralAsNative(" já existente"));
    // The whole text is built in memory first, so an error while producing it happens before the
    // file is written.
    std::ostringstream texto;
    SalvarCidades(texto);
    SaveBytesToFile(AFile, texto.str());
}

void TZURoIBGE::SalvarCache()
{
    const std::string arquivo = CacheArquivo();
    // With neither a file nor a handler there is nothing to save, and returning here keeps the
    // checks for empty tables from throwing when caching is not in use.
    if (arquivo.empty() && !OnGravarCache)
        return;
    if (FListaUFs.Count() == 0)
        throw EZURoIBGEException(LiteralAsNative("Tabelas de UF não está na memória"));
    if (FListaCidades.Count() == 0)
        throw EZURoIBGEException(LiteralAsNative("Tabelas de Cidades não está na memória"));
    platform::TStringList linhas;
    SalvarCidades(linhas);
    bool tratado = false;
    if (OnGravarCache)
        OnGravarCache(linhas, tratado);
    // A handler that sets tratado has stored the lines itself, so the file is left alone.
    if (tratado || arquivo.empty())
        return;
    std::string texto;
    for (int i = 0; i < linhas.Count(); ++i)
        texto += NativeToAnsi(linhas[i]) + "\r\n";
    SaveBytesToFile(arquivo, texto);
}

void TZURoIBGE::CarregarCache()
{
    // Set before any attempt, so an absent or unusable cache is not looked for again at each
    // ObterUFs.
    fCacheLido = true;
    const std::string arquivo = CacheArquivo();
    if (arquivo.empty() && !OnLerCache)
        return;
    platform::TStringList linhas;
    bool tratado = false;
    if (OnLerCache)
        OnLerCache(linhas, tratado);
    bool vencido = false;
    struct stat st {};
    if (!tratado && !arquivo.empty() && ::stat(arquivo.c_str(), &st) == 0) {
        // Age is taken from the file's modification time: 30 days allow 2,592,000 seconds. Zero or
        // a negative value turns expiry off, and lines supplied by a handler that sets tratado do
        // not expire.
        if (CacheDiasValidade > 0 &&
            std::difftime(std::time(nullptr), st.st_mtime) > CacheDiasValidade * 86400.0)
            vencido = true;
        // A cache that cannot be read is no cache: the tables are fetched again.
        Bytes bytes;
        std::string falha;
        ReadBytesFromFile(arquivo, bytes, falha);
        linhas.SetText(AnsiToNative(bytes));
    }
    if (linhas.Count() == 0)
        return;

    // The tables are cleared only now, when there are lines to replace them.
    FListaUFs.Clear();
    FListaCidades.Clear();
    FCidades.Clear();
    for (int i = 0; i < linhas.Count(); ++i) {
        const std::string& linha = linhas[i];
        // A line that cannot be parsed is dropped and the rest still load; if that leaves too few
        // states, ObterUFs requests them.
        try {
            // State codes have two digits, so "35|SP|..." has its first bar at position 2, while
            // "3550308|..." has it at 7.
            if (linha.find('|') == 2) {
                auto uf = std::make_unique<TZURoIBGEUF>();
                uf->SetAsString(linha);
                // Safe to assume because SalvarCidades writes a state line just when it has cities
                // of that state to write after it.
                uf->CidadesCarregadas = true;
                FListaUFs.Add(uf.release());
            } else {
                auto c = std::make_unique<TZURoIBGECidade>();
                c->SetAsString(linha);
                c->MunicipioIdx = ChaveBusca(c->Municipio);
                FListaCidades.Add(c.release());
            }
        } catch (const EZURoIBGEException&) {
        }
    }
    // Expired rows are loaded all the same; the flag makes ObterUFs try a refresh, with these rows
    // to fall back on.
    FCacheVencido = vencido;
}
