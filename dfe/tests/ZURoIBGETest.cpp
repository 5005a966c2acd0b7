// The IBGE city table: the shipped copy beside the program (no network), cache
// fixtures, and the REST queries against the local test HTTP server.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "PastaTemporaria.h"
#include "ZURoDFeException.h"
#include "ZURoDFeUtil.h"
#include "ZURoFiles.h"
#include "ZURoHttpTestServer.h"
#include "ZURoIBGE.h"
#include "fisChaveAcesso.h"

namespace
{

// A port nothing listens on: any request fails at once.
const std::string kSemServico = "http://127.0.0.1:9";

// Runs a call and returns the text of its error, so a test can compare messages with a plain
// EXPECT_EQ. A call that does not throw gives "(nenhum erro)", which matches none of the expected
// texts and so shows up as a failed comparison.
std::string mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// --- The shipped copy ---------------------------------------------------------

TEST(ZURoIBGECopia, CompletaValidaEIdenticaAoRegravar)
{
    // With the service unreachable, ObterUFs has nothing but the cache file to fill the two lists
    // from.
    TZURoIBGE ibge;
    ibge.URLServico = kSemServico;
    // The test never calls SetCacheArquivo, so this is the default path. It is an ASSERT because
    // the counts below mean something only for this file.
    ASSERT_EQ(ibge.CacheArquivo(), ApplicationFolder() + "ZURoIBGE.txt");
    ibge.ObterUFs(); // no request: the copy has every state with its cities
    EXPECT_EQ(ibge.ListaUFs().Count(), 27);
    EXPECT_EQ(ibge.ListaCidades().Count(), 5570);
    for (const auto& uf : ibge.ListaUFs())
        EXPECT_TRUE(uf->CidadesCarregadas) << uf->UF;
    // Bad codes are counted, not reported one by one, so a damaged table gives one failure instead
    // of thousands. The first two of a city code's seven digits are its state: 3550308 / 100000 =
    // 35.
    int invalidos = 0;
    for (const auto& c : ibge.ListaCidades())
        if (!IsValidCityCode(c->CodMunicipio) || c->CodMunicipio / 100000 != c->CodUF)
            ++invalidos;
    EXPECT_EQ(invalidos, 0);

    // The comparison is byte for byte, so the order of lines, the number format, the encoding and
    // the line ends must all survive loading and saving.
    std::ostringstream regravado;
    ibge.SalvarCidades(regravado);
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps two whole tables out of the failure
    // message.
    EXPECT_TRUE(regravado.str() == PastaTemporaria::Ler(ibge.CacheArquivo())) << "round trip differs";
}

TEST(ZURoIBGECopia, ConsultasDoFrameworkSemRede)
{
    // The Lookup functions below receive no table. They work on the one GetIBGE returns, so its
    // service address and matching mode are set here first.
    TZURoIBGE& tabela = GetIBGE("");
    tabela.URLServico = kSemServico;
    tabela.SetIgnorarCaixaEAcentos(false);
    EXPECT_EQ(tabela.CacheArquivo(), ApplicationFolder() + "ZURoIBGE.txt");

    // Both strings start as "x" to show that the lookup overwrites them.
    std::string uf = "x", nome = "x";
    LookupCityByCode(3550308, uf, "", nome);
    EXPECT_EQ(uf, "SP");
    EXPECT_EQ(nome, "São Paulo");
    LookupCityByCode(2304400, uf, "", nome);
    EXPECT_EQ(uf + " " + nome, "CE Fortaleza");
    // Unknown city, and a code whose first digits are no state: both empty, no error.
    LookupCityByCode(3599999, uf, "", nome);
    // The strings still held CE and Fortaleza from the lookup before, so this also shows that a
    // miss clears them instead of leaving the old city in place.
    EXPECT_EQ(uf + nome, "");
    LookupCityByCode(9912345, uf, "", nome);
    EXPECT_EQ(uf + nome, "");

    // With the flag off, case and accents must match. A name that is not found, or that belongs to
    // another state, gives 0 and no error.
    EXPECT_EQ(LookupCityCodeByName("São Paulo", "SP", ""), 3550308);
    EXPECT_EQ(LookupCityCodeByName("SAO PAULO", "SP", ""), 0);
    EXPECT_EQ(LookupCityCodeByName("São Paulo", "RJ", ""), 0);
    // The flag covers the state abbreviation as well as the name: "sp" is accepted below.
    tabela.SetIgnorarCaixaEAcentos(true);
    EXPECT_EQ(LookupCityCodeByName("SAO PAULO", "SP", ""), 3550308);
    EXPECT_EQ(LookupCityCodeByName("sao paulo", "sp", ""), 3550308);
    // The flag stays on the table between calls, so it is put back to exact matching.
    tabela.SetIgnorarCaixaEAcentos(false);
    // An unknown state is an error of the table, passed on unchanged.
    EXPECT_EQ(mensagem([] { LookupCityCodeByName("X", "ZZ", ""); }), "UF ZZ não encontrada");
}

TEST(ZURoIBGECopia, BuscaPorPrefixoIgnorandoCaixaEAcentos)
{
    TZURoIBGE ibge;
    ibge.URLServico = kSemServico;
    ibge.SetIgnorarCaixaEAcentos(true);
    int eventos = 0;
    // The event counts searches, not hits, so a search that finds nothing raises it too.
    ibge.OnBuscaEfetuada = [&](TZURoIBGE&) { ++eventos; };

    const int n = ibge.BuscarPorNome("Sao", "", false);
    // The expected number comes from a separate walk over the whole list, taking both spellings.
    // rfind with position 0 looks only at the start of the name, which makes it a prefix test.
    int esperado = 0;
    for (const auto& c : ibge.ListaCidades())
        if (c->Municipio.rfind("São", 0) == 0 || c->Municipio.rfind("Sao", 0) == 0)
            ++esperado;
    // A lower bound, so that the next check cannot pass with two counts that are both zero.
    EXPECT_GT(n, 300);
    EXPECT_EQ(n, esperado);
    // The hits must come sorted by MunicipioIdx. An empty string is not greater than any other, so
    // the first city passes, and equal keys are allowed.
    std::string anterior;
    for (const auto& c : ibge.Cidades()) {
        EXPECT_TRUE(c->Municipio.rfind("São", 0) == 0 || c->Municipio.rfind("Sao", 0) == 0) << c->Municipio;
        EXPECT_LE(anterior, c->MunicipioIdx);
        anterior = c->MunicipioIdx;
    }
    EXPECT_EQ(ibge.BuscarPorNome("Sao Paulo", "SP", false), 1);
    EXPECT_EQ(ibge.BuscarPorNome("Xyzq", "", false), 0);
    EXPECT_EQ(ibge.BuscarPorNome("SAO PAULO", "SP", true), 1);
    // Cidades() holds the hits of the last search only, so index 0 is the one city found just
    // above, not the first of the "Sao" list.
    EXPECT_EQ(ibge.Cidades()[0]->CodMunicipio, 3550308);
    // Four searches so far: "Sao", "Sao Paulo", "Xyzq" with no hit, and "SAO PAULO".
    EXPECT_EQ(eventos, 4);

    // Switching the flag on a loaded table must take effect at once: the spelling that found one
    // city above now finds none.
    ibge.SetIgnorarCaixaEAcentos(false);
    EXPECT_EQ(ibge.BuscarPorNome("SAO PAULO", "SP", true), 0);
    EXPECT_EQ(ibge.BuscarPorNome("São Paulo", "SP", true), 1);
    // The same kind of search by abbreviation and by code. State 53, the Distrito Federal, has a
    // single city.
    EXPECT_EQ(ibge.BuscarPorUF("CE"), 184);
    EXPECT_EQ(ibge.BuscarPorcUF(53), 1);
}

TEST(ZURoIBGECopia, ErrosDasBuscas)
{
    PastaTemporaria pasta;
    TZURoIBGE ibge;
    ibge.URLServico = kSemServico;
    // One byte long, so the size check at the end can tell whether the table was written over it.
    const std::string existente = pasta.Escrever("existe.txt", "x");
    // Each case pairs a call with its exact message. The lambdas capture by reference and run in
    // order in the loop on the same component, so an error in one must not spoil the next. For
    // 9912345 the message names state 99, from 9912345 / 100000.
    const struct {
        std::function<void()> f;
        std::string texto;
    } casos[] = {
        {[&] { ibge.BuscarPorCodigo(0); }, "Código do Município deve ser informado"},
        {[&] { ibge.BuscarPorCodigo(9912345); }, "Código da UF: 99 inválido"},
        {[&] { ibge.BuscarPorNome("X", "ZZ", false); }, "UF ZZ não encontrada"},
        {[&] { ibge.BuscarPorNome("  ", "", false); }, "Nome do Município deve ser informado"},
        {[&] { ibge.ObterCidades(std::string("ZZ")); }, "UF: ZZ inválida"},
        {[&] { ibge.SalvarCidades(std::string(" ")); }, "Nome do Arquivo não informado"},
        {[&] { ibge.SalvarCidades(existente, false); }, "Arquivo " + existente + " já existente"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(mensagem(c.f), c.texto);
    }
    // The same file that was refused a moment ago is replaced once overwriting is allowed. Its
    // size then shows that the full table was in memory in spite of the errors before.
    ibge.SalvarCidades(existente, true);
    EXPECT_GT(std::filesystem::file_size(existente), 100000u);
}

// --- Cache fixtures ----------------------------------------------------------

TEST(ZURoIBGECache, LinhasInvalidasEEventos)
{
    PastaTemporaria pasta;
    // A state line has seven fields and a city line six. Only the Ceará and Fortaleza lines are
    // kept: the São Paulo line has too few fields, the Acaraú line has one too many and is not
    // taken for a state either, and the last has no fields at all.
    const std::string arquivo = pasta.Escrever(
        "cache.txt", NativeToAnsi("23|CE|Ceará|NE|Nordeste|148894.75|9187103\r\n"
                                  "35|SP|São Paulo\r\n"
                                  "2304400|Fortaleza|23|CE|312.35|2703391\r\n"
                                  "2300200|Acaraú|23|CE|0|0|a mais\r\n"
                                  "lixo\r\n"));
    TZURoIBGE ibge;
    ibge.URLServico = kSemServico;
    ibge.SetCacheArquivo(arquivo);
    ibge.CarregarCache();
    // ASSERT, since the checks below read element 0 of both lists.
    ASSERT_EQ(ibge.ListaUFs().Count(), 1);
    ASSERT_EQ(ibge.ListaCidades().Count(), 1);
    EXPECT_EQ(ibge.ListaUFs()[0]->Populacao, 9187103);
    EXPECT_DOUBLE_EQ(ibge.ListaUFs()[0]->Area, 148894.75);
    EXPECT_DOUBLE_EQ(ibge.ListaCidades()[0]->Area, 312.35);

    // A handler that stores the lines itself: the file stays as it was.
    platform::TStringList gravadas;
    // Setting tratado tells SalvarCache that the handler has done the storing. The lines are
    // copied into gravadas so that they can be examined after the call.
    ibge.OnGravarCache = [&](platform::TStringList& linhas, bool& tratado) {
        gravadas = linhas;
        tratado = true;
    };
    const std::string antes = PastaTemporaria::Ler(arquivo);
    ibge.SalvarCache();
    EXPECT_EQ(PastaTemporaria::Ler(arquivo), antes);
    ASSERT_EQ(gravadas.Count(), 2);
    // States come before cities, and the text is in the native encoding here. The conversion to
    // Windows-1252 concerns only the file.
    EXPECT_EQ(gravadas[0], "23|CE|Ceará|NE|Nordeste|148894.75|9187103");
    EXPECT_EQ(gravadas[1], "2304400|Fortaleza|23|CE|312.35|2703391");

    // Without the handler the file is rewritten, Windows-1252 with CR LF.
    ibge.OnGravarCache = nullptr;
    ibge.SalvarCache();
    // The rejected lines are gone from the file as well: it is written from the loaded table and
    // not patched.
    EXPECT_EQ(PastaTemporaria::Ler(arquivo), NativeToAnsi("23|CE|Ceará|NE|Nordeste|148894.75|9187103\r\n"
                                                          "2304400|Fortaleza|23|CE|312.35|2703391\r\n"));

    // A handler that supplies the lines replaces the file.
    TZURoIBGE outro;
    outro.SetCacheArquivo(arquivo);
    // The file at this path still holds Fortaleza, so finding only Brasília proves that it was not
    // read.
    outro.OnLerCache = [](platform::TStringList& linhas, bool& tratado) {
        linhas.Add("53|DF|Distrito Federal|CO|Centro-Oeste|0|0");
        linhas.Add("5300108|Brasília|53|DF|0|0");
        tratado = true;
    };
    outro.CarregarCache();
    ASSERT_EQ(outro.ListaCidades().Count(), 1);
    EXPECT_EQ(outro.ListaCidades()[0]->Municipio, "Brasília");
}

// --- REST queries ---------------------------------------------------------------

const struct {
    // The tens digit of cod runs from 1 to 5 and selects the region in SetUp.
    int cod;
    const char* sigla;
    const char* nome;
} kUFs[] = {{11, "RO", "Rondônia"},  {12, "AC", "Acre"},        {13, "AM", "Amazonas"},
            {14, "RR", "Roraima"},   {15, "PA", "Pará"},        {16, "AP", "Amapá"},
            {17, "TO", "Tocantins"}, {21, "MA", "Maranhão"},    {22, "PI", "Piauí"},
            {23, "CE", "Ceará"},     {24, "RN", "Rio Grande do Norte"}, {25, "PB", "Paraíba"},
            {26, "PE", "Pernambuco"}, {27, "AL", "Alagoas"},    {28, "SE", "Sergipe"},
            {29, "BA", "Bahia"},     {31, "MG", "Minas Gerais"}, {32, "ES", "Espírito Santo"},
            {33, "RJ", "Rio de Janeiro"}, {35, "SP", "São Paulo"}, {41, "PR", "Paraná"},
            {42, "SC", "Santa Catarina"}, {43, "RS", "Rio Grande do Sul"}, {50, "MS", "Mato Grosso do Sul"},
            {51, "MT", "Mato Grosso"}, {52, "GO", "Goiás"},     {53, "DF", "Distrito Federal"}};

// Builds one city object as the service sends it. With comRegiao the state sits three levels down,
// inside "microrregiao" and "mesorregiao"; without it that branch is null and only the id tells
// the state. The name goes in unescaped, so it must hold no quote or backslash.
std::string cidadeJson(int cod, const std::string& nome, bool comRegiao)
{
    // The state is the code without its last five digits: 2304400 gives 23, which the loop turns
    // into CE.
    const int uf = cod / 100000;
    std::string sigla;
    for (const auto& u : kUFs)
        if (u.cod == uf)
            sigla = u.sigla;
    if (!comRegiao)
        return "{\"id\":" + std::to_string(cod) + ",\"nome\":\"" + nome + "\",\"microrregiao\":null}";
    return "{\"id\":" + std::to_string(cod) + ",\"nome\":\"" + nome +
           "\",\"microrregiao\":{\"id\":1,\"nome\":\"m\",\"mesorregiao\":{\"id\":2,\"nome\":\"x\",\"UF\":{\"id\":" +
           std::to_string(uf) + ",\"sigla\":\"" + sigla + "\",\"nome\":\"n\"}}}}";
}

// The canned answers of the service.
class ZURoIBGEServico : public ::testing::Test
{
  protected:
    // Writes the answer files and then starts the server on their folder. A file is named after
    // the request path with the slashes turned into underscores, and serves both the /json and the
    // /gz root.
    void SetUp() override
    {
        std::string ufs = "[";
        for (const auto& u : kUFs) {
            const char* reg[][2] = {{"N", "Norte"}, {"NE", "Nordeste"}, {"SE", "Sudeste"}, {"S", "Sul"},
                                    {"CO", "Centro-Oeste"}};
            // The tens digit is the region: 23 / 10 - 1 = 1 gives Nordeste, 53 / 10 - 1 = 4 gives
            // Centro-Oeste.
            const auto& r = reg[u.cod / 10 - 1];
            // The text starts as "[", so a size above 1 means an object is already there and a
            // comma is due.
            ufs += std::string(ufs.size() > 1 ? "," : "") + "{\"id\":" + std::to_string(u.cod) + ",\"sigla\":\"" +
                   u.sigla + "\",\"nome\":\"" + u.nome + "\",\"regiao\":{\"id\":1,\"sigla\":\"" + r[0] +
                   "\",\"nome\":\"" + r[1] + "\"}}";
        }
        dados.Escrever("api_v1_localidades_estados.json", ufs + "]");
        dados.Escrever("api_v1_localidades_estados_23_municipios.json",
                       "[" + cidadeJson(2304400, "Fortaleza", true) + "," + cidadeJson(2300200, "Acaraú", false) +
                           "]");
        std::string sp = "[";
        // 645 made-up cities with codes 3500105, 3500115 and so on up to 3506545, all inside state
        // 35. Estatisticas depends on this number and on the step of 10.
        for (int k = 0; k < 645; ++k)
            sp += std::string(k ? "," : "") + cidadeJson(3500105 + 10 * k, "Cidade " + std::to_string(k), true);
        dados.Escrever("api_v1_localidades_estados_35_municipios.json", sp + "]");
        dados.Escrever("api_v1_localidades_municipios.json",
                       "[" + cidadeJson(2304400, "Fortaleza", true) + "," + cidadeJson(5300108, "Brasília", true) +
                           "," + cidadeJson(2300200, "Acaraú", false) + "]");
        httptest::Opcoes o;
        o.tls = false;
        o.arquivos = dados.Str();
        servidor = std::make_unique<httptest::Servidor>(o);
    }

    // GET requests whose path holds the text; a text ending in a blank must end the path.
    int pedidos(const std::string& trecho) const
    {
        // The log is read afresh at each call, so the result covers every request since the
        // fixture was set up. The blank added to each line lets "/estados/ " match at the end of a
        // path but not within "/estados/23/municipios".
        std::istringstream log(servidor->log());
        int n = 0;
        for (std::string l; std::getline(log, l);)
            if (l.rfind("GET ", 0) == 0 && (l + " ").find(trecho) != std::string::npos)
                ++n;
        return n;
    }

    // The server is declared last and so destroyed first, before the folder it serves. The
    // component's own files go to a second folder, apart from the answers.
    PastaTemporaria dados, cache;
    std::unique_ptr<httptest::Servidor> servidor;
};

TEST_F(ZURoIBGEServico, RespostasSimplesEComprimidas)
{
    for (const std::string raiz : {"/json", "/gz"}) {
        SCOPED_TRACE(raiz);
        // One cache file for each root, "cjson.txt" and "cgz.txt", so the second pass also starts
        // without a file and has to ask the service.
        const std::string arquivo = cache / ("c" + raiz.substr(1) + ".txt");
        TZURoIBGE ibge;
        ibge.URLServico = servidor->url(raiz);
        ibge.SetCacheArquivo(arquivo);

        // With nothing cached, this one search fetches the states and then the cities of state 23.
        ASSERT_EQ(ibge.BuscarPorCodigo(2300200), 1);
        // Its "microrregiao" is null: the state comes from the code.
        EXPECT_EQ(ibge.Cidades()[0]->Municipio, "Acaraú");
        EXPECT_EQ(ibge.Cidades()[0]->CodUF, 23);
        EXPECT_EQ(ibge.Cidades()[0]->UF, "CE");
        EXPECT_EQ(ibge.ListaUFs().Count(), 27);
        // All 27 states are in memory, but the file gets only the one whose cities were loaded.
        // The cities are sorted by code, although the answer had Fortaleza first.
        EXPECT_EQ(PastaTemporaria::Ler(arquivo), NativeToAnsi("23|CE|Ceará|NE|Nordeste|0|0\r\n"
                                                              "2300200|Acaraú|23|CE|0|0\r\n"
                                                              "2304400|Fortaleza|23|CE|0|0\r\n"));
        // All cities at once replaces the list.
        EXPECT_EQ(ibge.BuscarPorNome("Brasília", "", true), 1);
        EXPECT_EQ(ibge.ListaCidades().Count(), 3);

        // A second component fetches the states again (the file has two) and
        // takes the cities of those two from the file.
        TZURoIBGE outro;
        outro.URLServico = servidor->url(raiz);
        outro.SetCacheArquivo(arquivo);
        EXPECT_EQ(outro.BuscarPorCodigo(5300108), 1);
        EXPECT_EQ(outro.BuscarPorCodigo(2304400), 1);
    }
    // One state request from each of the two components.
    EXPECT_EQ(pedidos("/gz/api/v1/localidades/estados/ "), 2);
    EXPECT_EQ(pedidos("/json/api/v1/localidades/municipios "), 1);
    // For each of the two roots, one request for the cities of state 23 and one for all cities.
    EXPECT_EQ(pedidos("/municipios "), 4); // the second component asked for none
}

TEST_F(ZURoIBGEServico, FalhaDeConsultaMantemATabela)
{
    TZURoIBGE ibge;
    ibge.URLServico = servidor->url("/json");
    ibge.SetCacheArquivo(cache / "c.txt");
    // Loads state 23 with its two cities, the content that the failures below must leave alone.
    ASSERT_EQ(ibge.BuscarPorCodigo(2304400), 1);

    ibge.URLServico = servidor->url("/nada");
    // The list may be replaced only after a good answer has arrived; clearing it before the
    // request would leave the table empty here.
    EXPECT_THROW(ibge.ObterCidades(), EZURoHTTPError);
    EXPECT_EQ(ibge.ListaCidades().Count(), 2);
    // State 23 is already loaded, so this search succeeds although the service address is now
    // useless.
    EXPECT_EQ(ibge.BuscarPorCodigo(2304400), 1);
    EXPECT_THROW(ibge.ObterCidades(35), EZURoHTTPError);
    EXPECT_EQ(ibge.ListaCidades().Count(), 2);

    // An incomplete state list whose refresh fails keeps what it had.
    const std::string parcial =
        cache.Escrever("parcial.txt", NativeToAnsi("23|CE|Ceará|NE|Nordeste|0|0\r\n2304400|Fortaleza|23|CE|0|0\r\n"));
    TZURoIBGE outro;
    outro.URLServico = kSemServico;
    outro.SetCacheArquivo(parcial);
    EXPECT_THROW(outro.ObterUFs(), EZURoHTTPError);
    EXPECT_EQ(outro.ListaUFs().Count(), 1);
    EXPECT_EQ(outro.ListaCidades().Count(), 1);
}

TEST_F(ZURoIBGEServico, CacheVencido)
{
    namespace fs = std::filesystem;
    const std::string arquivo = cache / "c.txt";
    fs::copy_file(ApplicationFolder() + "ZURoIBGE.txt", arquivo);
    // Ten days old: expired for a validity of 5 days, still good for one of 30.
    fs::last_write_time(arquivo, fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
    // Read back from the file, not taken from the computed value, because the file system may
    // store the time less finely.
    const auto velho = fs::last_write_time(arquivo);

    // Service unreachable: the old table serves and the file stays.
    {
        TZURoIBGE ibge;
        ibge.URLServico = kSemServico;
        ibge.CacheDiasValidade = 5;
        ibge.SetCacheArquivo(arquivo);
        EXPECT_EQ(ibge.BuscarPorCodigo(2304400), 1);
        EXPECT_EQ(ibge.BuscarPorNome("Brasília", "", true), 1);
        EXPECT_EQ(ibge.ListaCidades().Count(), 5570);
        ASSERT_TRUE(fs::exists(arquivo));
        EXPECT_EQ(fs::last_write_time(arquivo), velho);
    }
    // Within its validity the old file makes no request.
    {
        TZURoIBGE ibge;
        ibge.URLServico = kSemServico;
        ibge.CacheDiasValidade = 30;
        ibge.SetCacheArquivo(arquivo);
        EXPECT_EQ(ibge.BuscarPorCodigo(2304400), 1);
    }
    // Service back: states and that state's cities are fetched again and the file rewritten.
    const int antes = pedidos("/json/api/v1/localidades/estados/ ");
    TZURoIBGE ibge;
    ibge.URLServico = servidor->url("/json");
    ibge.CacheDiasValidade = 5;
    ibge.SetCacheArquivo(arquivo);
    EXPECT_EQ(ibge.BuscarPorCodigo(2300200), 1);
    // The blank at the end keeps the request for the cities of state 23, checked next, out of this
    // count.
    EXPECT_EQ(pedidos("/json/api/v1/localidades/estados/ "), antes + 1);
    EXPECT_EQ(pedidos("/json/api/v1/localidades/estados/23/municipios"), 1);
    EXPECT_GT(fs::last_write_time(arquivo), velho);
    // The state's 184 cities gave way to the 2 of the answer.
    EXPECT_EQ(ibge.ListaCidades().Count(), 5570 - 184 + 2);
    EXPECT_EQ(ibge.ListaUFs().Count(), 27);
}

TEST_F(ZURoIBGEServico, Estatisticas)
{
    const std::string arquivo = cache / "c.txt";
    TZURoIBGE ibge;
    ibge.URLServico = servidor->url("/gz");
    ibge.SetCacheArquivo(arquivo);
    ibge.ObterEstatisticasCidadesUF("SP");
    // 645 cities asked for in groups of 25: 25 full groups and one of 20 make 26 requests.
    EXPECT_EQ(pedidos("/pesquisas/indicadores/"), 26);
    // The last group starts after 625 cities, at 3500105 + 10 * 625 = 3506355.
    EXPECT_EQ(pedidos("resultados/3506355|"), 1); // the last request: the remaining 20

    // The first and the last of the 645 cities. Their figures differ, so values given to the wrong
    // city would show, and the second comes from the short last group.
    ASSERT_EQ(ibge.BuscarPorCodigo(3500105), 1);
    EXPECT_EQ(ibge.Cidades()[0]->Populacao, 50010);
    EXPECT_DOUBLE_EQ(ibge.Cidades()[0]->Area, 10); // "10.75", whole part only
    ASSERT_EQ(ibge.BuscarPorCodigo(3506545), 1);
    EXPECT_EQ(ibge.Cidades()[0]->Populacao, 50654);
    // The line ends on both sides make this a match of one whole line, and show that the figures
    // reached the file.
    EXPECT_NE(PastaTemporaria::Ler(arquivo).find("\r\n3500105|Cidade 0|35|SP|10|50010\r\n"), std::string::npos);

    ibge.ObterEstatisticasUF();
    // Find returns the position in the list for a state code, not the state itself.
    const int sp = ibge.ListaUFs().Find(35);
    EXPECT_EQ(ibge.ListaUFs()[sp]->Populacao, 35);
    EXPECT_DOUBLE_EQ(ibge.ListaUFs()[sp]->Area, 35);
}

} // namespace
