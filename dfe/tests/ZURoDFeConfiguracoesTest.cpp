/*
 * Checks the configuration tree of the fiscal components: how setters correct their input, how SSL
 * back ends are derived, how the password is held, how the settings travel through an INI file,
 * and which save folders come out. Most tests build a new TConfiguracoes without an owner, or a
 * component that carries one, so no setting leaks from one case to the next. AlterarTudo() and
 * Diferencas() work as a pair: the first fills a tree with unusual values, the second names each
 * compared setting that did not arrive in another tree. Tests that create folders work inside a
 * PastaTemporaria.
 */
#include "ZURoDFeConfiguracoes.h"

#include <gtest/gtest.h>

#include "Base64.h"
#include "IniFile.h"
#include "PastaTemporaria.h"
#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "ZURoFiles.h"

namespace
{

// One library value with the three back ends it stands for. The table is read in both directions,
// so no two rows may share the same three back ends.
struct LinhaSSLLib {
    TSSLLib lib;
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xs;
};

// libCapicom and libCapicomPlatformSoap differ only in the HTTP back end, httpWinINet against
// httpIndy, so that field alone decides which of the two is recognised.
const LinhaSSLLib kLinhas[] = {
    {TSSLLib::libNone, TSSLCryptLib::cryNone, TSSLHttpLib::httpNone, TSSLXmlSignLib::xsNone},
    {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL, TSSLXmlSignLib::xsLibXml2},
    {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet, TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libCapicomPlatformSoap, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpIndy,
     TSSLXmlSignLib::xsMsXmlCapicom},
    {TSSLLib::libWinCrypt, TSSLCryptLib::cryWinCrypt, TSSLHttpLib::httpWinHttp, TSSLXmlSignLib::xsLibXml2},
};

} // namespace

TEST(TGeralConf, SSLLibSetsTheThreeBackEndsAndIsRecognisedFromThem)
{
    for (const LinhaSSLLib& l : kLinhas) {
        TConfiguracoes conf(nullptr);
        conf.Geral().SetSSLLib(l.lib);
        EXPECT_EQ(conf.Geral().SSLCryptLib(), l.crypt) << static_cast<int>(l.lib);
        EXPECT_EQ(conf.Geral().SSLHttpLib(), l.http) << static_cast<int>(l.lib);
        EXPECT_EQ(conf.Geral().SSLXmlSignLib(), l.xs) << static_cast<int>(l.lib);

        // The opposite direction: a second tree starts as libCustom and gets the three back ends
        // one at a time. Once the last one is set, SSLLib() must name the row they form.
        TConfiguracoes outra(nullptr);
        outra.Geral().SetSSLLib(TSSLLib::libCustom);
        outra.Geral().SetSSLCryptLib(l.crypt);
        outra.Geral().SetSSLHttpLib(l.http);
        outra.Geral().SetSSLXmlSignLib(l.xs);
        EXPECT_EQ(outra.Geral().SSLLib(), l.lib) << static_cast<int>(l.lib);
    }
}

TEST(TGeralConf, MixedBackEndsAreCustomUntilARowMatches)
{
    // cryWinCrypt and httpWinHttp with xsMsXml form no row of the table, so the result is
    // libCustom. Changing only the signer to xsLibXml2 completes the libWinCrypt row.
    TConfiguracoes conf(nullptr);
    conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    conf.Geral().SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    conf.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
    EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libCustom);
    conf.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libWinCrypt);

    // libCustom leaves the three as they are.
    conf.Geral().SetSSLLib(TSSLLib::libCustom);
    // The three back ends still form the libWinCrypt row here, yet libCustom is reported: an
    // explicit choice of libCustom stands, and it is the back-end setters that lead to a new
    // recognition.
    EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libCustom);
    EXPECT_EQ(conf.Geral().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(conf.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
}

TEST(TGeralConf, FormatoAlertaFallsBackToTheDefaultWithoutAPlaceholder)
{
    struct Caso {
        const char* valor;
        bool mantido;
    };
    // A text without a placeholder, the empty one included, is replaced by the default format.
    // Placeholders are matched with their letter case, so "%MSG%" is kept and "%msg%" is not.
    for (const Caso& c : {Caso{"Erro", false}, Caso{"", false}, Caso{"%MSG%", true},
                          Caso{"[%TAGNIVEL%] %DESCRICAO%", true}, Caso{"%msg%", false}}) {
        TConfiguracoes conf(nullptr);
        conf.Geral().SetFormatoAlerta(c.valor);
        EXPECT_EQ(conf.Geral().FormatoAlerta(),
                  c.mantido ? std::string(c.valor) : TGeralConf::kFormatoAlertaPadrao)
            << c.valor;
    }
}

TEST(TWebServicesConf, UFIsTrimmedAndUpperCasedAndAnUnknownOneIsIgnoredAndLogged)
{
    struct Caso {
        const char* valor;
        const char* uf;
        int codigo;
        bool logado;
    };
    // Every case starts from a new component, so SP with code 35 is what remains when a value is
    // refused. "EX" is refused just as "XX" and the empty text are, while " ce "-like variations
    // of a valid UF are accepted without a log entry.
    const Caso casos[] = {
        {"CE", "CE", 23, false}, {"ce", "CE", 23, false}, {" CE ", "CE", 23, false},
        {"XX", "SP", 35, true},  {"", "SP", 35, true},    {"EX", "SP", 35, true},
    };
    for (const Caso& c : casos) {
        TZURoDFe dfe;
        std::vector<std::string> log;
        // The handler only collects messages. The test asks whether at least one arrived, not what
        // it says.
        dfe.OnGerarLog = [&](const std::string& msg, bool&) { log.push_back(msg); };
        dfe.Configuracoes().WebServices().SetUF(c.valor);
        EXPECT_EQ(dfe.Configuracoes().WebServices().UF(), c.uf) << c.valor;
        EXPECT_EQ(dfe.Configuracoes().WebServices().UFCodigo(), c.codigo) << c.valor;
        EXPECT_EQ(!log.empty(), c.logado) << c.valor;
    }
}

TEST(TWebServicesConf, RetriesAndIntervalAreCorrected)
{
    struct Caso {
        int tentativas, tentativasGuardadas;
    };
    // Values below 1 become 5, not the nearest allowed value: 0 gives 5, while 1 stays 1.
    for (const Caso& c : {Caso{-1, 5}, Caso{0, 5}, Caso{1, 1}, Caso{12, 12}}) {
        TConfiguracoes conf(nullptr);
        conf.WebServices().SetTentativas(c.tentativas);
        EXPECT_EQ(conf.WebServices().Tentativas(), c.tentativasGuardadas) << c.tentativas;
    }
    struct CasoIntervalo {
        std::uint32_t valor, guardado;
    };
    // The interval, unlike the number of attempts, is raised to its lower limit: 999 gives 1000,
    // and 1000 and 2500 stay.
    for (const CasoIntervalo& c : {CasoIntervalo{200, 1000}, CasoIntervalo{0, 1000}, CasoIntervalo{999, 1000},
                                   CasoIntervalo{1000, 1000}, CasoIntervalo{2500, 2500}}) {
        TConfiguracoes conf(nullptr);
        conf.WebServices().SetIntervaloTentativas(c.valor);
        EXPECT_EQ(conf.WebServices().IntervaloTentativas(), c.guardado) << c.valor;
    }
}

namespace
{
// Shows the scrambled password and its key, which the tree never hands out.
class CertificadosEspiao : public TCertificadosConf
{
  public:
    using TCertificadosConf::TCertificadosConf;
    // Both accessors return references into the object, so a test that compares the state before
    // and after SetSenha() has to take copies first.
    const Bytes& Cifrada() const { return FSenhaCifrada; }
    const std::string& Chave() const { return FChaveSenha; }
};

// Makes a tree build its certificates node as a CertificadosEspiao. The function receives the tree
// under construction and passes it on to the node's constructor.
TConfiguracoes::TFabricas FabricaEspiao()
{
    TConfiguracoes::TFabricas f;
    f.CreateCertificados = [](TConfiguracoes& c) { return std::make_unique<CertificadosEspiao>(c); };
    return f;
}
} // namespace

TEST(TCertificadosConf, PasswordIsHeldScrambledAndTheSameOneTwiceChangesNothing)
{
    TConfiguracoes conf(nullptr, FabricaEspiao());
    // The cast is valid only because this tree was built with FabricaEspiao(); on a tree with the
    // ordinary node it would be undefined behaviour.
    auto& cert = static_cast<CertificadosEspiao&>(conf.Certificados());
    cert.SetSenha("segredo123");
    EXPECT_EQ(cert.Senha(), "segredo123");
    EXPECT_EQ(cert.Chave().size(), 9u);
    EXPECT_NE(cert.Cifrada(), "segredo123");
    // Copies, not references: a reference would follow the object and the comparisons below would
    // hold whatever SetSenha() did.
    const Bytes cifrada = cert.Cifrada();
    const std::string chave = cert.Chave();

    // Setting an equal password must leave both the key and the scrambled bytes as they were. The
    // different password afterwards shows that a real change still gets through.
    cert.SetSenha("segredo123");
    EXPECT_EQ(cert.Cifrada(), cifrada);
    EXPECT_EQ(cert.Chave(), chave);

    cert.SetSenha("outra");
    EXPECT_EQ(cert.Senha(), "outra");
}

TEST(TCertificadosConf, SerialNumberLosesBlanksAndIsUpperCased)
{
    TConfiguracoes conf(nullptr);
    // Blanks inside the number go as well as those at the ends: "  0a 1b 2c " gives "0A1B2C".
    conf.Certificados().SetNumeroSerie("  0a 1b 2c ");
    EXPECT_EQ(conf.Certificados().NumeroSerie(), "0A1B2C");
}

TEST(TConfiguracoes, OwnerMustBeAFiscalComponent)
{
    // A plain TZURoComponent satisfies the parameter type, so the refusal happens at run time,
    // inside the constructor. The exact message is part of the check.
    TZURoComponent outro;
    try {
        TConfiguracoes conf(&outro);
        FAIL() << "aceitou o dono";
    } catch (const EZURoDFeException& e) {
        EXPECT_STREQ(e.what(), "Owner de TConfiguracoes deve ser do tipo TZURoDFe");
    }
}

namespace
{

// Every setting changed from its default.
void AlterarTudo(TConfiguracoes& c)
{
    // Each value should differ from the default of its setting. One that equals the default would
    // look correct after a round trip even if it had never been written or read.
    c.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.Geral().SetFormaEmissao(TfisTipoEmissao::teOffLine);
    c.Geral().SetSalvar(false);
    c.Geral().SetExibirErroSchema(false);
    c.Geral().SetFormatoAlerta("%TAG% - %MSG%");
    c.Geral().SetRetirarAcentos(false);
    c.Geral().SetRetirarEspacos(false);
    c.Geral().SetIdentarXML(true);
    c.Geral().SetValidarDigest(false);

    auto& ws = c.WebServices();
    ws.SetVisualizar(true);
    ws.SetUF("CE");
    ws.SetAmbiente(TfisTipoAmbiente::taProducao);
    // The round-trip test also uses this host name as the key that unscrambles the proxy password,
    // so changing it here means changing it there.
    ws.SetProxyHost("proxy.loja");
    ws.SetProxyPort("3128");
    ws.SetProxyUser("caixa");
    ws.SetProxyPass("p@ss!");
    ws.SetAguardarConsultaRet(1500);
    ws.SetTentativas(7);
    ws.SetIntervaloTentativas(3000);
    ws.SetAjustaAguardaConsultaRet(true);
    ws.SetSalvar(true);
    ws.SetTimeOut(18000);
    ws.SetTimeOutPorThread(true);
    ws.SetQuebradeLinha(";");
    ws.TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    ws.TimeZoneConf().SetTimeZoneStr("-04:00");
    ws.SetSSLType(TSSLType::LT_TLSv1_3);

    auto& cert = c.Certificados();
    cert.SetURLPFX("https://certificados.loja/a1.pfx");
    cert.SetArquivoPFX("/srv/pdv/a1.pfx");
    cert.SetNumeroSerie("ABCDEF");
    // The explicit length keeps the zero byte in the data. Built from the pointer alone, the
    // string would stop after the first two bytes, 0x30 and 0x82.
    cert.SetDadosPFX(std::string("\x30\x82\x00\x01\xff", 5));
    cert.SetSenha("senha-do-certificado");
    cert.SetVerificarValidade(false);

    auto& arq = c.Arquivos();
    arq.SetPathSalvar("/srv/pdv/Docs");
    arq.SetPathSchemas("/srv/pdv/Schemas");
    arq.SetIniServicos("/srv/pdv/servicos.ini");
    arq.SetSalvar(false);
    arq.SetAdicionarLiteral(true);
    arq.SetSepararPorCNPJ(true);
    arq.SetSepararPorIE(true);
    arq.SetSepararPorModelo(true);
    arq.SetSepararPorAno(true);
    // SepararPorMes is not set in this function because switching the day on also switches the
    // month on.
    arq.SetSepararPorDia(true);
    arq.DownloadDFe().PathDownload = "/srv/pdv/Down";
    arq.DownloadDFe().SepararPorNome = true;

    c.RespTec().SetIdCSRT(3);
    c.RespTec().SetCSRT("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
}

// The differences between two trees, one line each.
std::string Diferencas(TConfiguracoes& a, TConfiguracoes& b)
{
    // The result is empty when the compared settings agree. Otherwise it lists the names of those
    // that differ, so one failed expectation shows them all. A new setting needs a line here and
    // one in AlterarTudo(). The session name and the INI key are not compared; the tests set them
    // on each tree themselves.
    std::string d;
    // A generic lambda, so each pair can have its own type. It asks only for operator==, and both
    // values must have the same meaning of equality.
    auto cmp = [&d](const char* nome, const auto& x, const auto& y) {
        if (!(x == y))
            d += std::string(nome) + "\n";
    };
    cmp("SSLLib", a.Geral().SSLLib(), b.Geral().SSLLib());
    cmp("SSLCryptLib", a.Geral().SSLCryptLib(), b.Geral().SSLCryptLib());
    cmp("SSLHttpLib", a.Geral().SSLHttpLib(), b.Geral().SSLHttpLib());
    cmp("SSLXmlSignLib", a.Geral().SSLXmlSignLib(), b.Geral().SSLXmlSignLib());
    cmp("FormaEmissao", a.Geral().FormaEmissao(), b.Geral().FormaEmissao());
    cmp("SalvarGer", a.Geral().Salvar(), b.Geral().Salvar());
    cmp("ExibirErroSchema", a.Geral().ExibirErroSchema(), b.Geral().ExibirErroSchema());
    cmp("FormatoAlerta", a.Geral().FormatoAlerta(), b.Geral().FormatoAlerta());
    cmp("RetirarAcentos", a.Geral().RetirarAcentos(), b.Geral().RetirarAcentos());
    cmp("RetirarEspacos", a.Geral().RetirarEspacos(), b.Geral().RetirarEspacos());
    cmp("IdentarXML", a.Geral().IdentarXML(), b.Geral().IdentarXML());
    cmp("ValidarDigest", a.Geral().ValidarDigest(), b.Geral().ValidarDigest());
    const auto &wa = a.WebServices(), &wb = b.WebServices();
    cmp("Visualizar", wa.Visualizar(), wb.Visualizar());
    cmp("UF", wa.UF(), wb.UF());
    cmp("UFCodigo", wa.UFCodigo(), wb.UFCodigo());
    cmp("Ambiente", wa.Ambiente(), wb.Ambiente());
    cmp("ProxyHost", wa.ProxyHost(), wb.ProxyHost());
    cmp("ProxyPort", wa.ProxyPort(), wb.ProxyPort());
    cmp("ProxyUser", wa.ProxyUser(), wb.ProxyUser());
    cmp("ProxyPass", wa.ProxyPass(), wb.ProxyPass());
    cmp("AguardarConsultaRet", wa.AguardarConsultaRet(), wb.AguardarConsultaRet());
    cmp("Tentativas", wa.Tentativas(), wb.Tentativas());
    cmp("IntervaloTentativas", wa.IntervaloTentativas(), wb.IntervaloTentativas());
    cmp("AjustaAguardaConsultaRet", wa.AjustaAguardaConsultaRet(), wb.AjustaAguardaConsultaRet());
    cmp("SalvarWS", wa.Salvar(), wb.Salvar());
    cmp("TimeOut", wa.TimeOut(), wb.TimeOut());
    cmp("TimeOutPorThread", wa.TimeOutPorThread(), wb.TimeOutPorThread());
    cmp("QuebradeLinha", wa.QuebradeLinha(), wb.QuebradeLinha());
    cmp("TimeZone.Modo", wa.TimeZoneConf().ModoDeteccao(), wb.TimeZoneConf().ModoDeteccao());
    cmp("TimeZone.Str", wa.TimeZoneConf().TimeZoneStr(), wb.TimeZoneConf().TimeZoneStr());
    cmp("SSLType", wa.SSLType(), wb.SSLType());
    const auto &ca = a.Certificados(), &cb = b.Certificados();
    cmp("URLPFX", ca.URLPFX(), cb.URLPFX());
    cmp("ArquivoPFX", ca.ArquivoPFX(), cb.ArquivoPFX());
    cmp("NumeroSerie", ca.NumeroSerie(), cb.NumeroSerie());
    cmp("DadosPFX", ca.DadosPFX(), cb.DadosPFX());
    cmp("Senha", ca.Senha(), cb.Senha());
    cmp("VerificarValidade", ca.VerificarValidade(), cb.VerificarValidade());
    auto &aa = a.Arquivos(), &ab = b.Arquivos();
    cmp("PathSalvar", aa.PathSalvar(), ab.PathSalvar());
    cmp("PathSchemas", aa.PathSchemas(), ab.PathSchemas());
    cmp("IniServicos", aa.IniServicos(), ab.IniServicos());
    cmp("SalvarArq", aa.Salvar(), ab.Salvar());
    cmp("AdicionarLiteral", aa.AdicionarLiteral(), ab.AdicionarLiteral());
    cmp("SepararPorCNPJ", aa.SepararPorCNPJ(), ab.SepararPorCNPJ());
    cmp("SepararPorIE", aa.SepararPorIE(), ab.SepararPorIE());
    cmp("SepararPorModelo", aa.SepararPorModelo(), ab.SepararPorModelo());
    cmp("SepararPorAno", aa.SepararPorAno(), ab.SepararPorAno());
    cmp("SepararPorMes", aa.SepararPorMes(), ab.SepararPorMes());
    cmp("SepararPorDia", aa.SepararPorDia(), ab.SepararPorDia());
    cmp("Download.PathDownload", aa.DownloadDFe().PathDownload, ab.DownloadDFe().PathDownload);
    cmp("Download.SepararPorNome", aa.DownloadDFe().SepararPorNome, ab.DownloadDFe().SepararPorNome);
    cmp("IdCSRT", a.RespTec().IdCSRT(), b.RespTec().IdCSRT());
    cmp("CSRT", a.RespTec().CSRT(), b.RespTec().CSRT());
    return d;
}

// Joins the lines of the INI for failure messages, so that a lost setting can be looked up in what
// was actually written.
std::string TextoIni(const platform::TMemIniFile& ini)
{
    std::string t;
    for (const std::string& linha : ini.GetStrings())
        t += linha + "\n";
    return t;
}

} // namespace

TEST(TConfiguracoes, IniRoundTripKeepsEverySetting)
{
    TConfiguracoes origem(nullptr);
    // Both values must be in place before GravarIni(): the first names the section for the
    // session's own settings, the second scrambles the certificate password.
    origem.SetSessaoIni("NFCe");
    origem.SetChaveCryptINI("chave-da-loja");
    AlterarTudo(origem);
    TConfiguracoes padrao(nullptr);
    // Makes sure the comparison below can fail at all: with two equal trees, an empty list of
    // differences would prove nothing.
    ASSERT_EQ(Diferencas(origem, padrao).size() > 0, true);

    platform::TMemIniFile ini;
    origem.GravarIni(ini);

    TConfiguracoes lida(nullptr);
    // The reading tree needs the same session name and key before LerIni(). With another key the
    // password would come back as different bytes.
    lida.SetSessaoIni("NFCe");
    lida.SetChaveCryptINI("chave-da-loja");
    lida.LerIni(ini);
    EXPECT_EQ(Diferencas(origem, lida), "") << TextoIni(ini);

    // The password in the file: Base64 of the password XOR-ed with the key.
    const Bytes guardada = DecodeBase64Bytes(ini.ReadString("DFe", "Senha", ""));
    EXPECT_NE(guardada, "senha-do-certificado");
    // XOR with the same key undoes itself, so XorScramble() serves for both directions: applied
    // once more to the stored bytes, it returns the password.
    EXPECT_EQ(XorScramble(guardada, "chave-da-loja"), "senha-do-certificado") << TextoIni(ini);
    // Without a key the password is only Base64-encoded.
    platform::TMemIniFile semChave;
    // The key is consulted at the moment of writing. Clearing it on the same tree changes only the
    // second INI, and the first one stays as it was.
    origem.SetChaveCryptINI("");
    origem.GravarIni(semChave);
    EXPECT_EQ(DecodeBase64Bytes(semChave.ReadString("DFe", "Senha", "")), "senha-do-certificado");
    // The proxy password falls back to the proxy host as key.
    EXPECT_EQ(XorScramble(DecodeBase64Bytes(semChave.ReadString("Proxy", "Senha", "")), "proxy.loja"),
              "p@ss!");
}

TEST(TConfiguracoes, AssignCopiesEverySetting)
{
    // Uses the same two helpers as the INI round trip, but with no file between the trees. A
    // failure here alone therefore points to Assign() and not to the reading or writing of the
    // INI.
    TConfiguracoes origem(nullptr);
    AlterarTudo(origem);
    TConfiguracoes copia(nullptr);
    copia.Assign(origem);
    EXPECT_EQ(Diferencas(origem, copia), "");
}

TEST(TConfiguracoes, WithoutSessaoIniOnlyTheDFeAndProxySectionsAreWritten)
{
    TConfiguracoes conf(nullptr);
    // Everything is changed, so missing sections cannot be explained by untouched defaults. The
    // expected vector also fixes the order, DFe before Proxy.
    AlterarTudo(conf);
    platform::TMemIniFile ini;
    conf.GravarIni(ini);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"DFe", "Proxy"})) << TextoIni(ini);
}

TEST(TConfiguracoes, LerParamsNeedsAnExistingFile)
{
    PastaTemporaria pasta;
    TConfiguracoes conf(nullptr);
    // The path is part of the expected message, so the text names the file that was looked for.
    try {
        conf.LerParams(pasta / "faltando.ini");
        FAIL();
    } catch (const EZURoDFeException& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo de Parâmetro não encontrado: " + (pasta / "faltando.ini"));
    }
    // The same tree is used after the failed attempt, which must not stop a later load. The text
    // has to come back unchanged, including the CR LF at the end of each line.
    conf.LerParams(pasta.Escrever("servicos.ini", "[NFe_SP_P]\r\nNfeStatusServico_4.00=https://sp\r\n"));
    EXPECT_EQ(conf.WebServices().Params().Text(), "[NFe_SP_P]\r\nNfeStatusServico_4.00=https://sp\r\n");
}

// --- Save folders ---------------------------------------------------------------

namespace
{
class ComponenteNFe : public TZURoDFe
{
  public:
    // This name becomes the folder when SepararPorModelo is on, which is why the folder test needs
    // a component and not a tree without an owner.
    std::string GetNomeModeloDFe() override { return "NFCe"; }
};
} // namespace

TEST(TArquivosConf, GetPathBuildsTheFolderFromTheRules)
{
    // 7 March 2023 has a month and a day of one digit, so the cases also show the zero filling:
    // "202303" and "2023/03/07".
    const TDateTime marco = EncodeDateTime(2023, 3, 7, 10, 0, 0);
    struct Caso {
        const char* nome;
        std::function<void(TArquivosConf&)> configurar;
        const char* base; // empty: PathSalvar
        const char* literal;
        const char* esperado; // after PathSalvar (or the base)
    };
    const Caso casos[] = {
        {"nada ligado", [](TArquivosConf&) {}, "", "", ""},
        {"CNPJ e mes",
         [](TArquivosConf& a) {
             // With the month but not the year switched on, both share one folder, "202303". The
             // CNPJ is passed with punctuation, "11.222.333/0001-81", and becomes a folder of
             // digits only.
             a.SetSepararPorCNPJ(true);
             a.SetSepararPorMes(true);
         },
         "", "", "11222333000181/202303"},
        {"ano, mes e dia", [](TArquivosConf& a) { a.SetSepararPorAno(true), a.SetSepararPorDia(true); }, "",
         "", "2023/03/07"},
        {"so o dia nao acrescenta",
         [](TArquivosConf& a) {
             // An opData entry does not bring in the month or the day by itself. Only the year is
             // switched on, so the date adds just "2023".
             a.SetSepararPorAno(true);
             a.OrdenacaoPath().New().Item = TTagOrdenacaoPath::opData;
         },
         "", "", "2023"},
        {"literal", [](TArquivosConf& a) { a.SetAdicionarLiteral(true); }, "", "Inu", "Inu"},
        {"literal nao dobra", [](TArquivosConf& a) { a.SetAdicionarLiteral(true); }, "base/Inu", "Inu", ""},
        {"modelo do componente", [](TArquivosConf& a) { a.SetSepararPorModelo(true); }, "", "", "NFCe"},
        {"IE e CNPJ pela ordem",
         [](TArquivosConf& a) {
             // The two entries are enough to get both folders, with no SepararPor switch set, and
             // their order in the list is the order in the path: IE first, then CNPJ.
             a.OrdenacaoPath().New().Item = TTagOrdenacaoPath::opIE;
             a.OrdenacaoPath().New().Item = TTagOrdenacaoPath::opCNPJ;
         },
         "", "", "123456789/11222333000181"},
    };
    for (const Caso& c : casos) {
        // Folder and component are new for each case. This is required, because the first
        // GetPath() freezes the rules and a reused component would ignore the next configurar.
        PastaTemporaria pasta;
        ComponenteNFe dfe;
        TArquivosConf& arq = dfe.Configuracoes().Arquivos();
        arq.SetPathSalvar(pasta / "Docs");
        c.configurar(arq);
        // A base is placed inside the temporary folder; without one the empty text is passed and
        // GetPath() starts from PathSalvar.
        const std::string base = *c.base ? pasta / c.base : std::string();
        const std::string caminho = arq.GetPath(base, c.literal, "11.222.333/0001-81", "123.456.789", marco);
        const std::string inicio = *c.base ? base : arq.PathSalvar();
        // With nothing to add, the start folder must come back exactly as it is, without a
        // separator added. In the "literal nao dobra" case the base already ends in "Inu", so the
        // literal is not appended again.
        const std::string esperado = *c.esperado ? WithTrailingBackslash(inicio) + c.esperado : inicio;
        EXPECT_EQ(caminho, esperado) << c.nome;
        // GetPath() does more than build a text: the folder has to exist when it returns.
        EXPECT_TRUE(std::filesystem::is_directory(caminho)) << c.nome;
    }
}

TEST(TArquivosConf, RulesAreFrozenByTheFirstGetPath)
{
    PastaTemporaria pasta;
    TConfiguracoes conf(nullptr);
    TArquivosConf& arq = conf.Arquivos();
    arq.SetPathSalvar(pasta / "Docs");
    arq.SetSepararPorCNPJ(true);
    // The result is not needed; the call is made for its effect of fixing the rules. Switching the
    // CNPJ off afterwards no longer changes the path, so all rules have to be set before the first
    // call.
    arq.GetPath("", "", "11222333000181");
    arq.SetSepararPorCNPJ(false);
    EXPECT_EQ(arq.GetPath("", "", "11222333000181"), pasta / "Docs/11222333000181");
}

TEST(TArquivosConf, DayAndMonthSwitchEachOther)
{
    TConfiguracoes conf(nullptr);
    TArquivosConf& arq = conf.Arquivos();
    // A day folder needs its month, so the two switches are tied: day on turns month on, and month
    // off turns day off.
    arq.SetSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.SetSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorDia());
}

TEST(TArquivosConf, DownloadFoldersStartFromPathSalvar)
{
    PastaTemporaria pasta;
    TConfiguracoes conf(nullptr);
    TArquivosConf& arq = conf.Arquivos();
    arq.SetPathSalvar(pasta / "Docs");
    arq.SetAdicionarLiteral(true);
    arq.DownloadDFe().SepararPorNome = true;
    // Blanks, the full stop and accented letters are dropped from the name, not folded to plain
    // ones: "Ação" becomes "Ao", and the whole name "LojaAoLtda".
    EXPECT_EQ(arq.GetPathDownload("Loja Ação Ltda."), pasta / "Docs/LojaAoLtda/Down");
    // The test never assigns PathDownload. After the call it holds PathSalvar with a trailing
    // slash.
    EXPECT_EQ(arq.DownloadDFe().PathDownload, pasta / "Docs/");
    // No name is passed here, so the path has no name folder even though SepararPorNome is still
    // on.
    EXPECT_EQ(arq.GetPathDownloadEvento(TfisTpEvento::teCancelamento),
              pasta / "Docs/Evento/" + TfisTpEventoToName(TfisTpEvento::teCancelamento));
    EXPECT_TRUE(std::filesystem::is_directory(pasta / "Docs/Evento/" +
                                              TfisTpEventoToName(TfisTpEvento::teCancelamento)));
}

TEST(TArquivosConf, DefaultsComeFromTheProgramFolder)
{
    TConfiguracoes conf(nullptr);
    // The parts are joined without a separator, so ApplicationFolder() has to end in one itself.
    EXPECT_EQ(conf.Arquivos().PathSalvar(), ApplicationFolder() + "Docs/");
    EXPECT_EQ(conf.Arquivos().PathSchemas(), ApplicationFolder() + "Schemas/");
    EXPECT_EQ(conf.Arquivos().IniServicos(), ApplicationFolder() + "ZURoServicos.ini");
}
