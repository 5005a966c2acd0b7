#pragma once
// TZURoIBGE, the table of Brazilian states and municipalities with their IBGE
// codes, names, area and population. It fetches what it lacks from the IBGE
// open-data REST service (JSON), keeps it in memory and in a text cache file
// (Windows-1252, CR LF), and reloads that file on the next start, so that after
// the first use no lookup needs the network.
//
// Cache lines, in ascending city code, each state's line just before its first
// city:
//   35|SP|São Paulo|SE|Sudeste|248219.481|46024937      (state)
//   3550308|São Paulo|35|SP|1521.11|12325232            (city)
//
// A fetch that fails leaves the lists as they were. A cache file older than
// CacheDiasValidade days is still read, and its table is kept (and the file
// too) while a refresh cannot reach the service.
//
// Not thread-safe; requests block the calling thread.

#include <functional>
#include <ostream>
#include <string>

#include "StringList.h"
#include "ZURoBase.h"
#include "ZURoException.h"
#include "ZURoSocket.h"

class TZURoIBGE;

class EZURoIBGEException : public EZURoException
{
  public:
    explicit EZURoIBGEException(const std::string& Msg) : EZURoException(Msg) {}
};

class TZURoIBGEUF
{
  public:
    int CodUF = 0;
    std::string UF;
    std::string Nome;
    std::string CodRegiao;
    std::string Regiao;
    double Area = 0;
    int Populacao = 0;
    bool CidadesCarregadas = false;

    // The state's cache line; setting it raises EZURoIBGEException
    // ("Linha de UF inválida: %s") unless it has exactly 7 fields.
    std::string AsString() const;
    void SetAsString(const std::string& linha);
};

class TZURoIBGECidade
{
  public:
    int CodMunicipio = 0;
    std::string Municipio;
    int CodUF = 0;
    std::string UF;
    // The search key: Municipio, or Municipio folded to ASCII and lower-cased
    // when the table ignores case and accents.
    std::string MunicipioIdx;
    double Area = 0;
    int Populacao = 0;

    // Copies every field except the search key.
    void Assign(const TZURoIBGECidade& origem);
    // The city's cache line; setting it raises EZURoIBGEException
    // ("Linha de Cidade inválida: %s") unless it has exactly 6 fields.
    std::string AsString() const;
    void SetAsString(const std::string& linha);
};

class TZURoIBGEUFs : public TZURoObjectList<TZURoIBGEUF>
{
  public:
    explicit TZURoIBGEUFs(TZURoIBGE* AIBGE) : IBGE(AIBGE) {}
    TZURoIBGE* IBGE;

    int Add(TZURoIBGEUF* uf);
    void Clear() override;
    // Index of the state of that code (-1 when none); sorts by code first.
    int Find(int ACodUF);
    // Index of the state of that abbreviation (any letter case), -1 when none.
    int Find(const std::string& AUF) const;
    // The code of the abbreviation, -1 when unknown.
    int UFToCodUF(const std::string& AUF) const;
    void SortCodUF();
    void SortNome();
    // Clears the list and fills it from the JSON array of the states query.
    void AddFromJSonStr(const std::string& json);
    // Area and population from a statistics answer.
    void ParseJSonStat(const std::string& json);

  private:
    int FSortOrder = 0;
    int sortOrder() const { return IsSorted() ? FSortOrder : 0; }
};

class TZURoIBGECidades : public TZURoObjectList<TZURoIBGECidade>
{
  public:
    explicit TZURoIBGECidades(TZURoIBGE* AIBGE) : IBGE(AIBGE) {}
    TZURoIBGE* IBGE;

    int Add(TZURoIBGECidade* cidade);
    void Clear() override;
    void SetObject(int index, TZURoIBGECidade* cidade);
    // By search key: the first equal one (Exact) or the nearest position;
    // -1 for an empty list or an empty key.
    int Find(const std::string& AMunicipio, bool Exact);
    // By code: the city of that code (Exact) or the nearest position.
    int Find(int ACodMunicipio, bool Exact);
    void SortByCodMunicipio();
    void SortByMunicipio();
    // Appends a copy of the city (search key rebuilt by the owner's setting).
    int Copy(const TZURoIBGECidade& cidade);
    // Appends the cities of a JSON array of the city queries.
    void AddFromJSonStr(const std::string& json);
    // Area and population from a statistics answer ("localidade" is the city
    // code without its check digit).
    void ParseJSonStat(const std::string& json);

  private:
    int FSortOrder = 0;
    int sortOrder() const { return IsSorted() ? FSortOrder : 0; }
};

class TZURoIBGE : public TZURoHTTP
{
  public:
    // Receives (or supplies) the cache lines; Tratado true means the handler
    // stored (or supplied) them and the file is not written (or read).
    using TEventoCache = std::function<void(platform::TStringList& ConteudoCache, bool& Tratado)>;

    TZURoIBGE();

    // The cache file; a bare name is placed in the program's folder.
    std::string CacheArquivo();
    void SetCacheArquivo(const std::string& nome) { FCacheArquivo = nome; }
    // Maximum age of the cache file in whole days (0: no limit).
    int CacheDiasValidade = 0;
    bool IgnorarCaixaEAcentos() const { return FIgnorarCaixaEAcentos; }
    void SetIgnorarCaixaEAcentos(bool valor);
    // The service's base address, to which the query paths are appended.
    std::string URLServico = "https://servicodados.ibge.gov.br";

    std::function<void(TZURoIBGE& Sender)> OnBuscaEfetuada;
    TEventoCache OnGravarCache;
    TEventoCache OnLerCache;

    TZURoIBGEUFs& ListaUFs() { return FListaUFs; }
    TZURoIBGECidades& ListaCidades() { return FListaCidades; }
    TZURoIBGECidades& Cidades() { return FCidades; }

    int BuscarPorCodigo(int ACodMun);
    int BuscarPorcUF(int AcUF);
    int BuscarPorUF(const std::string& AUF);
    int BuscarPorNome(const std::string& ACidade, const std::string& AUF = {}, bool Exata = false);

    void ObterUFs();
    void ObterCidades();
    void ObterCidades(int ACodUF);
    void ObterCidades(const std::string& AUF);
    int UFToCodUF(const std::string& AUF);

    void ObterEstatisticasUF();
    void ObterEstatisticasCidade(int ACodMunicipio);
    // Codes each followed by "|".
    void ObterEstatisticasCidades(const std::string& ListaMunicipios);
    void ObterEstatisticasCidadesUF(int ACodUF);
    void ObterEstatisticasCidadesUF(const std::string& AUF);

    void SalvarCidades(platform::TStringList& AStringList);
    void SalvarCidades(std::ostream& AStream);
    void SalvarCidades(const std::string& AFile, bool Overwrite = false);
    void SalvarCache();
    void CarregarCache();

    // GET with "Accept-Encoding: deflate, gzip" added to the current headers.
    void GetCompressed(const std::string& AURL);
    // The answer as text: decompressed when it is gzip, zlib or ZIP; UTF-8
    // when its Content-Type says so, Windows-1252 otherwise.
    std::string ReadResponseText();

    // The search key of a name under the current setting.
    std::string ChaveBusca(const std::string& nome) const;

  private:
    void buscaEfetuada();

    std::string FCacheArquivo = "ZURoIBGE.txt";
    bool FIgnorarCaixaEAcentos = false;
    bool fCacheLido = false;
    // The cache file read was older than CacheDiasValidade: one refresh is tried.
    bool FCacheVencido = false;
    TZURoIBGEUFs FListaUFs;
    TZURoIBGECidades FListaCidades;
    TZURoIBGECidades FCidades;
};
