/*
 * Checks how TZURoDFe finds a web service in an INI-style table. Model, state and environment form
 * a section name such as NFe_SP_P; the lookup reads the key there or follows "Usar" to another
 * section, and returns the address, the version found and the WSDL and SOAP texts. The first tests
 * hand in a small table of their own through SetParams. The later ones use the table built into
 * the program, alone or with a services file read over it, and compare it with the repository's
 * file, the key list, the README and the output of dfe-check.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PastaTemporaria.h"
#include "TabelaServicosCopia.h"
#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "ZURoDFeRecursos.h"

namespace
{

// The sections serve one rule or another: AC redirects but keeps a QR key of its own, SP mixes
// versioned, unversioned and short "_2.0" keys, MG names other sections for its texts, AA and BB
// point at each other, CC lacks the service asked for, and DD leads to a section that does not
// exist.
const char* const kTabela =
    "; tabela de teste\r\n"
    "[NFCe_AC_P]\r\nUsar=NFCe_SVRS_P\r\nURL-QRCode=http://ac/qrcode\r\n\r\n"
    "[NFCe_SVRS_P]\r\nNFeAutorizacao_4.00=https://svrs/aut4\r\n"
    "NfeStatusServico_3.10=https://svrs/st310\r\nNfeStatusServico_4.00=https://svrs/st400\r\n\r\n"
    "[NFCe_SP_P]\r\nURL-QRCode=https://sp/qr\r\n"
    "URL-QRCode_1.00=https://sp/qr1\r\nNfeConsultaCadastro_2.0=https://sp/cad20\r\n"
    "NfeStatusServico_4.00=https://sp/st\r\n\r\n"
    "[NFCe_MG_P]\r\nWSDL=WSDL_T\r\nSoapAction=SOAP_T\r\nNfeStatusServico_4.00=https://mg/st\r\n"
    "[WSDL_T]\r\nNfeStatusServico_4.00=http://wsdl/st4\r\n"
    "[SOAP_T]\r\nNfeStatusServico_4.00=http://soap/st4\r\n"
    "[NFe_AA_P]\r\nUsar=NFe_BB_P\r\n[NFe_BB_P]\r\nUsar=NFe_AA_P\r\n"
    "[NFe_CC_P]\r\nOutro_4.00=x\r\n"
    "[NFe_DD_H]\r\nUsar=NFe_ZZ_H\r\n";

void UsarTabela(TZURoDFe& dfe, const std::string& texto)
{
    platform::TStringList linhas;
    linhas.SetText(texto);
    dfe.Configuracoes().WebServices().SetParams(linhas);
}

struct Resultado {
    std::string url, servico, soapAction;
    double versao;
};

Resultado Consultar(TZURoDFe& dfe, const std::string& modelo, const std::string& uf, TfisTipoAmbiente amb,
                    const std::string& servico, double versao)
{
    Resultado r{};
    // Goes in as the version asked for and comes out as the one found, so a test can compare the
    // two.
    r.versao = versao;
    dfe.LerServicoDeParams(modelo, uf, amb, servico, r.versao, r.url, r.servico, r.soapAction);
    return r;
}

constexpr auto P = TfisTipoAmbiente::taProducao;
constexpr auto H = TfisTipoAmbiente::taHomologacao;

} // namespace

// The version taken is the highest one not above the request: 4.10 finds 4.00 although 3.10 is
// there too. A key without a version leaves the requested 2.00 as it was; in SP, where a "_1.00"
// key exists as well, that one wins and 1.00 is returned. AC's own QR key is used in spite of its
// redirect. "_2.0" counts as 2.00, and upper or lower case makes no difference.
TEST(LerServicoDeParams, FindsAddressVersionAndTexts)
{
    struct Caso {
        const char* nome;
        const char* modelo;
        const char* uf;
        const char* servico;
        double pedida;
        Resultado esperado;
    };
    const Caso casos[] = {
        {"redirecionado a SVRS", "NFCe", "AC", "NFeAutorizacao", 4.00, {"https://svrs/aut4", "", "", 4.00}},
        {"QR so com a chave sem versao",
         "NFCe",
         "AC",
         "URL-QRCode",
         2.00,
         {"http://ac/qrcode", "", "", 2.00}},
        {"QR com chave _1.00", "NFCe", "SP", "URL-QRCode", 2.00, {"https://sp/qr1", "", "", 1.00}},
        {"4.10 pedida, ha 3.10 e 4.00",
         "NFCe",
         "AC",
         "NfeStatusServico",
         4.10,
         {"https://svrs/st400", "", "", 4.00}},
        {"chave escrita _2.0", "NFCe", "SP", "NfeConsultaCadastro", 2.00, {"https://sp/cad20", "", "", 2.00}},
        {"textos WSDL e SOAP",
         "NFCe",
         "MG",
         "NfeStatusServico",
         4.00,
         {"https://mg/st", "http://wsdl/st4", "http://soap/st4", 4.00}},
        {"nomes em outra caixa",
         "NFCE",
         "mg",
         "NFESTATUSSERVICO",
         4.00,
         {"https://mg/st", "http://wsdl/st4", "http://soap/st4", 4.00}},
    };
    for (const Caso& c : casos) {
        TZURoDFe dfe;
        UsarTabela(dfe, kTabela);
        const Resultado r = Consultar(dfe, c.modelo, c.uf, P, c.servico, c.pedida);
        EXPECT_EQ(r.url, c.esperado.url) << c.nome;
        EXPECT_DOUBLE_EQ(r.versao, c.esperado.versao) << c.nome;
        EXPECT_EQ(r.servico, c.esperado.servico) << c.nome;
        EXPECT_EQ(r.soapAction, c.esperado.soapAction) << c.nome;
    }
}

// The message names the section where the search stopped, which need not be the one asked for: DD
// is redirected and the error speaks of NFe_ZZ_H. For the loop AA, BB, AA it is the section met
// for the second time.
TEST(LerServicoDeParams, ErrorsNameTheSectionAndTheTable)
{
    struct Caso {
        const char* modelo;
        const char* uf;
        TfisTipoAmbiente amb;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"NFe", "AA", P,
         "Redirecionamento circular detectado: Sessão \"NFe_AA_P\" no arquivo \"ZURoServicos\""},
        {"NFe", "XX", P, "Sessão \"NFe_XX_P\", não encontrada no arquivo \"ZURoServicos\""},
        {"NFe", "DD", H, "Sessão \"NFe_ZZ_H\", não encontrada no arquivo \"ZURoServicos\""},
        {"NFe", "CC", P,
         "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_CC_P\" no arquivo "
         "\"ZURoServicos\""},
        {"", "SP", P, "ModeloDFe não pode ser vazio"},
        {"NFe", "", P, "UF não pode ser vazia"},
    };
    for (const Caso& c : casos) {
        TZURoDFe dfe;
        UsarTabela(dfe, kTabela);
        try {
            Consultar(dfe, c.modelo, c.uf, c.amb, "NfeStatusServico", 4.00);
            ADD_FAILURE() << c.mensagem;
        } catch (const EZURoDFeException& e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
    }
}

TEST(LerServicoDeParams, VersionAndURLShortcuts)
{
    TZURoDFe dfe;
    UsarTabela(dfe, kTabela);
    // 3.50 is not in the table and 4.00 is above it, so both shortcuts settle on 3.10, one giving
    // its version and the other its address.
    EXPECT_DOUBLE_EQ(dfe.LerVersaoDeParams("NFCe", "AC", P, "NfeStatusServico", 3.50), 3.10);
    EXPECT_EQ(dfe.LerURLDeParams("NFCe", "AC", P, "NfeStatusServico", 3.50), "https://svrs/st310");
}

namespace
{
class ComponenteComSchemas : public TZURoDFe
{
  public:
    std::string SchemaNameForService(const std::string& servico) override
    {
        return servico == "NfeStatusServico" ? "consStatServ" : "";
    }
};
} // namespace

TEST(LerServicoDeParams, TheSchemaFileVersionWins)
{
    PastaTemporaria pasta;
    ComponenteComSchemas dfe;
    UsarTabela(dfe, kTabela);
    dfe.Configuracoes().Arquivos().SetPathSchemas(pasta / "Schemas");
    // The files are empty because the version is read from the name. outro_v4.00 has another
    // prefix and must not count, although its version is higher.
    pasta.Escrever("Schemas/consStatServ_v3.10.xsd", "");
    pasta.Escrever("Schemas/outro_v4.00.xsd", "");
    const Resultado r = Consultar(dfe, "NFCe", "SP", P, "NfeStatusServico", 4.00);
    // SP has only a 4.00 status key, so the address is still the one for the version asked for;
    // the schema's 3.10 changes the version returned and not the address.
    EXPECT_EQ(r.url, "https://sp/st");
    EXPECT_DOUBLE_EQ(r.versao, 3.10);

    ComponenteComSchemas semSchemas;
    UsarTabela(semSchemas, kTabela);
    // Nothing was written under this path. A service that has a schema name but no matching file
    // is an error and does not fall back to the table's version.
    semSchemas.Configuracoes().Arquivos().SetPathSchemas(pasta / "Vazia");
    EXPECT_THROW(Consultar(semSchemas, "NFCe", "SP", P, "NfeStatusServico", 4.00), EZURoDFeException);
}

// --- The real table -----------------------------------------------------------------

namespace
{
const std::string kArquivoTabela = std::string(PDV_SOURCE_DIR) + "/dfe/data/ZURoNFeServicos.ini";

// The NF-e component's table, read from iniServicos when that file exists.
class ComponenteNFe : public TZURoDFe
{
  public:
    // The configuration is made by a function handed to the base class, so the table name and the
    // services file are set on it before the component receives it. The path is captured by value,
    // which keeps the function independent of the caller's string.
    explicit ComponenteNFe(const std::string& iniServicos)
        : TZURoDFe([iniServicos](TZURoDFe& dono) {
              auto conf = std::make_unique<TConfiguracoes>(&dono);
              conf->WebServices().SetResourceName("ZURoNFeServicos");
              conf->Arquivos().SetIniServicos(iniServicos);
              return conf;
          })
    {
    }
};

struct ConsultaReal {
    const char* modelo;
    const char* uf;
    const char* servico;
    double versao;
    const char* url;
    const char* soapAction;
};

// Covers a redirect (CE to SVRS), a QR address and an entry with a SOAP text. Keep the CE entry
// first: AConfiguredFileReplacesIt takes its address by index 0.
const ConsultaReal kConsultasReais[] = {
    {"NFCe", "CE", "NFeAutorizacao", 4.00,
     "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", ""},
    {"NFCe", "SP", "URL-QRCode", 2.00, "https://www.nfce.fazenda.sp.gov.br/qrcode", ""},
    {"NFe", "BA", "NfeStatusServico", 4.00,
     "https://nfe.sefaz.ba.gov.br/webservices/NFeStatusServico4/NFeStatusServico4.asmx",
     "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
};
} // namespace

TEST(TabelaEmbutida, HoldsTheRepositoryFileByteForByte)
{
    std::string_view dados;
    ASSERT_TRUE(FindDFeResource("zuronfeservicos", dados));
    EXPECT_TRUE(dados == PastaTemporaria::Ler(kArquivoTabela));
    // Equality alone would also hold if both sides had lost their CR LF line ends.
    EXPECT_NE(dados.find("\r\n"), std::string_view::npos);

    PastaTemporaria pasta;
    ComponenteNFe dfe(pasta / "nao-existe.ini");
    dfe.LoadServicesIni();
    // A section added to or taken from the table changes this number, here and in
    // AServicesFileIsReadOverTheTable.
    EXPECT_EQ(dfe.IniParams().ReadSections().size(), 127u);
}

TEST(TabelaEmbutida, AnswersTheAuthoritiesAddresses)
{
    PastaTemporaria pasta;
    ComponenteNFe dfe(pasta / "nao-existe.ini");
    for (const ConsultaReal& c : kConsultasReais) {
        const Resultado r = Consultar(dfe, c.modelo, c.uf, P, c.servico, c.versao);
        EXPECT_EQ(r.url, c.url) << c.modelo << c.uf << c.servico;
        EXPECT_DOUBLE_EQ(r.versao, c.versao) << c.modelo << c.uf << c.servico;
        EXPECT_EQ(r.soapAction, c.soapAction) << c.modelo << c.uf << c.servico;
    }
}

TEST(TabelaEmbutida, AConfiguredFileReplacesIt)
{
    PastaTemporaria pasta;
    const std::string local = pasta / "ZURoNFeServicos.ini";
    tabelaservicos::GravarTabelaReescrita(kArquivoTabela, local, tabelaservicos::ParaLocalhost(8443));
    // The copy changed only addresses.
    const std::string copia = PastaTemporaria::Ler(local);
    EXPECT_NE(copia.find("SoapAction=SOAP_V4_BA\r\n"), std::string::npos);
    EXPECT_NE(copia.find("Usar=NFCe_SVRS_P\r\n"), std::string::npos);
    // This value looks like an address but is a SOAP action, an identifier and not a place to
    // connect to, so the rewriting must leave it alone.
    EXPECT_NE(copia.find("=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\r\n"),
              std::string::npos);

    ComponenteNFe dfe(local);
    for (const ConsultaReal& c : kConsultasReais) {
        const Resultado r = Consultar(dfe, c.modelo, c.uf, P, c.servico, c.versao);
        const std::string url = c.url;
        // Skips the scheme, finds the next slash and keeps the rest, so SP's QR address yields
        // "/qrcode": the copy has another host and port but the same path.
        const std::string caminho = url.substr(url.find('/', url.find("://") + 3));
        EXPECT_EQ(r.url, "https://127.0.0.1:8443" + caminho) << c.modelo << c.uf << c.servico;
        EXPECT_EQ(r.soapAction, c.soapAction) << c.modelo << c.uf << c.servico;
    }

    // A file that is not there (or a blank name) leaves the built-in table.
    for (const std::string& ini : {pasta / "sumiu.ini", std::string("   ")}) {
        ComponenteNFe embutida(ini);
        EXPECT_EQ(Consultar(embutida, "NFCe", "CE", P, "NFeAutorizacao", 4.00).url, kConsultasReais[0].url)
            << ini;
    }
}

namespace
{

// The README's "What it does not do": what the built-in table does not serve is named there.
std::string NaoFaz()
{
    const std::string readme = PastaTemporaria::Ler(std::string(PDV_SOURCE_DIR) + "/README.md");
    const size_t inicio = readme.find("## What it does not do");
    if (inicio == std::string::npos)
        return {};
    // If this is the README's last section the search gives npos, and the huge length makes substr
    // stop at the end of the text. A heading with three signs does not end the section, because
    // the pattern wants a blank after two.
    return readme.substr(inicio, readme.find("\n## ", inicio + 1) - inicio);
}

// A key the built-in table holds no address for, and the words the README names it with.
struct Lacuna {
    std::vector<std::string> readme;
    std::function<bool(const std::string& secao, const std::string& chave)> vale;
};

const std::vector<Lacuna>& Lacunas()
{
    static const std::vector<Lacuna> lacunas = {
        {{"older layouts", "`_3.10`"}, [](auto&, auto& k) { return k.ends_with("_3.10"); }},
        {{"older layouts", "`_2.00`"}, [](auto&, auto& k) { return k.ends_with("_2.00"); }},
        {{"`NfeRecepcao`"}, [](auto&, auto& k) { return k.starts_with("NfeRecepcao_"); }},
        {{"`NfeRetRecepcao`"}, [](auto&, auto& k) { return k.starts_with("NfeRetRecepcao_"); }},
        {{"the states' `RecepcaoEvento_1.00`"},
         [](auto& s, auto& k) { return k == "RecepcaoEvento_1.00" && !s.starts_with("NFe_AN_"); }},
        {{"`_1.00`", "QR-code keys of BA, GO, PR and SP"},
         [](auto&, auto& k) { return k == "URL-QRCode_1.00" || k == "URL-ConsultaNFCe_1.00"; }},
        {{"SVAN's `NfeDownloadNF_1.00`"},
         [](auto& s, auto& k) { return s.starts_with("NFe_SVAN_") && k == "NfeDownloadNF_1.00"; }},
        {{"registry query", "(`NfeConsultaCadastro`) of AM, MA and NFC-e"},
         [](auto& s, auto& k) {
             return k.starts_with("NfeConsultaCadastro_") &&
                    (s.starts_with("NFe_AM_") || s.starts_with("NFe_MA_") || s.starts_with("NFCe_"));
         }},
    };
    return lacunas;
}

} // namespace

// Every section and key the component's configuration fixes for the table (the list in
// tests/data) is in the built-in table: in its section, or in the section its "Usar" leads to
// (CE's NFC-e goes to SVRS, as the authority routes it), or it is among the keys the README says
// the table does not serve. "Usar" and "SoapAction" name exactly the listed sections.
TEST(TabelaEmbutida, HoldsTheListedKeysOrTheReadmeNamesThem)
{
    PastaTemporaria pasta;
    ComponenteNFe dfe(pasta / "nao-existe.ini");
    dfe.LoadServicesIni();
    platform::TMemIniFile& ini = dfe.IniParams();
    const std::string naoFaz = NaoFaz();
    ASSERT_FALSE(naoFaz.empty());

    std::ifstream lista(std::string(PDV_SOURCE_DIR) + "/dfe/tests/data/ChavesServicos.txt");
    ASSERT_TRUE(lista);
    std::set<std::string> secoes;
    std::string secao, linha;
    int chaves = 0, lacunas = 0;
    while (std::getline(lista, linha)) {
        if (linha.empty() || linha[0] == '#')
            continue;
        if (linha[0] == '[') {
            // The second argument is a length: in "[NFe_SP_P]" the bracket is at 9 and eight
            // characters are taken. The name stays current for the key lines that follow.
            secao = linha.substr(1, linha.find(']') - 1);
            secoes.insert(secao);
            EXPECT_TRUE(ini.SectionExists(secao)) << secao;
            continue;
        }
        ++chaves;
        // A line with "=" fixes the value too and must be matched in its own section. One without
        // it lists just the key, npos making substr take the whole line.
        const size_t igual = linha.find('=');
        const std::string chave = linha.substr(0, igual);
        if (igual != std::string::npos) {
            EXPECT_TRUE(ini.ValueExists(secao, chave)) << secao << " " << chave;
            EXPECT_EQ(ini.ReadString(secao, chave, "?"), linha.substr(igual + 1)) << secao << " " << chave;
            continue;
        }
        bool achada = false;
        std::string onde = secao;
        // Looks in the listed section and then in at most two more along "Usar". The limit also
        // ends the walk if the redirects form a loop; an empty "Usar" ends it sooner.
        for (int salto = 0; salto < 3 && !achada && !onde.empty(); ++salto) {
            achada = ini.ValueExists(onde, chave);
            onde = ini.ReadString(onde, "Usar", "");
        }
        if (achada)
            continue;
        ++lacunas;
        const auto lacuna = std::find_if(Lacunas().begin(), Lacunas().end(),
                                         [&](const Lacuna& l) { return l.vale(secao, chave); });
        if (lacuna == Lacunas().end()) {
            ADD_FAILURE() << secao << " " << chave << ": not in the built-in table nor named by the README";
            continue;
        }
        for (const std::string& palavras : lacuna->readme)
            EXPECT_NE(naoFaz.find(palavras), std::string::npos)
                << secao << " " << chave << ": the README does not say \"" << palavras << "\"";
    }
    const std::vector<std::string> naTabela = ini.ReadSections();
    // Equality works in both directions: a section the list does not know fails as much as one
    // missing from the table.
    EXPECT_EQ(std::set<std::string>(naTabela.begin(), naTabela.end()), secoes);
    // A list cut short would let the loop above pass while checking little, and with no gap met
    // the README words would go unchecked.
    EXPECT_GT(chaves, 1000);
    EXPECT_GT(lacunas, 0);
}

// A services file is read over the built-in table, as the README says: a file holding only
// Maranhão's own registry-query key, a layout-3.10 authorisation key and another address for São
// Paulo's status answers those through the same lookup (the built-in table alone refuses the first
// two, naming the section it searched last), and every other key is still the table's.
TEST(TabelaEmbutida, AServicesFileIsReadOverTheTable)
{
    // These phrases tie the README's promise to the behaviour tested below; rewording it means
    // changing them here.
    for (const char* palavras : {"holding only the keys to add serves them", "and every other key stays"})
        EXPECT_NE(NaoFaz().find(palavras), std::string::npos) << palavras;
    PastaTemporaria pasta;
    const std::string arquivo =
        pasta.Escrever("servicos.ini", "[NFe_MA_P]\r\nNfeConsultaCadastro_2.00=https://ma.exemplo/cad\r\n"
                                       "[NFe_SP_P]\r\nNFeAutorizacao_3.10=https://sp.exemplo/aut310\r\n"
                                       "NfeStatusServico_4.00=https://sp.exemplo/status\r\n");

    const struct {
        const char* modelo;
        const char* uf;
        const char* servico;
        double versao;
        // Null stands for the address the built-in table gives, which the loop asks for first
        // without the file.
        const char* url;
        double versaoAchada;
        const char* semArquivo; // the built-in table's refusal; null where it has an address
    } casos[] = {
        {"NFe", "MA", "NfeConsultaCadastro", 4.00, "https://ma.exemplo/cad", 2.00,
         "URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão \"NFe_SVAN_P\" no arquivo "
         "\"ZURoNFeServicos\""},
        {"NFe", "SP", "NFeAutorizacao", 3.10, "https://sp.exemplo/aut310", 3.10,
         "URL para o serviço \"NFeAutorizacao\" não encontrada na sessão \"NFe_SP_P\" no arquivo "
         "\"ZURoNFeServicos\""},
        {"NFe", "SP", "NfeStatusServico", 4.00, "https://sp.exemplo/status", 4.00, nullptr},
        // The table's own keys, in the file's sections and in the others.
        {"NFe", "SP", "NFeAutorizacao", 4.00, "https://nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx", 4.00,
         nullptr},
        {"NFe", "MA", "NfeStatusServico", 4.00, nullptr, 4.00, nullptr},
        {"NFCe", "CE", "NFeAutorizacao", 4.00,
         "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", 4.00, nullptr},
    };
    // Each case is asked twice, without the file and with it. MA shows how the two combine: the
    // table sends it to SVAN, where the registry query is missing, while the file's key in
    // NFe_MA_P answers, with 2.00 for the 4.00 asked. MA's status service still gets the table's
    // address, so the file adds keys to the section and does not replace it.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.modelo) + " " + c.uf + " " + c.servico);
        ComponenteNFe embutida(pasta / "nao-existe.ini");
        Resultado daTabela{};
        try {
            daTabela = Consultar(embutida, c.modelo, c.uf, P, c.servico, c.versao);
            EXPECT_EQ(c.semArquivo, nullptr);
        } catch (const EZURoDFeException& e) {
            ASSERT_NE(c.semArquivo, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.semArquivo);
        }

        ComponenteNFe comArquivo(arquivo);
        const Resultado r = Consultar(comArquivo, c.modelo, c.uf, P, c.servico, c.versao);
        EXPECT_EQ(r.url, c.url ? std::string(c.url) : daTabela.url);
        EXPECT_FALSE(r.url.empty());
        EXPECT_DOUBLE_EQ(r.versao, c.versaoAchada);
    }
    ComponenteNFe comArquivo(arquivo);
    comArquivo.LoadServicesIni();
    // Both sections of the file exist in the table already, so the count is unchanged.
    EXPECT_EQ(comArquivo.IniParams().ReadSections().size(), 127u);
}

TEST(TabelaEmbutida, ANameWithoutBuiltInTableIsAClearError)
{
    PastaTemporaria pasta;
    TZURoDFe dfe;
    // The plain TZURoDFe looks for ZURoServicos, which has no table in the program, and this path
    // rules out a services file, leaving no source at all.
    dfe.Configuracoes().Arquivos().SetIniServicos(pasta / "nao-existe.ini");
    try {
        Consultar(dfe, "NFe", "SP", P, "NfeStatusServico", 4.00);
        FAIL();
    } catch (const EZURoDFeException& e) {
        EXPECT_NE(std::string(e.what()).find("\"ZURoServicos\""), std::string::npos) << e.what();
    }
}

TEST(TabelaEmbutida, DfeCheckPrintsTheService)
{
    const std::string comando =
        std::string(PDV_BINARY_DIR) + "/bin/dfe-check servico NFCe CE P NFeAutorizacao 4.00";
    // popen captures standard output; what the tool writes to standard error goes to the test's
    // own. The binary has to be built before this runs.
    FILE* p = ::popen(comando.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string saida;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        saida += buf;
    EXPECT_EQ(::pclose(p), 0) << saida;
    EXPECT_EQ(saida, "URL: https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx\n"
                     "versao: 4.00\nWSDL: \nSoapAction: \n");
}
