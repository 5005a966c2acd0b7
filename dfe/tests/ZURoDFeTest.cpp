/*
 * These tests run TZURoDFe through its public calls and compare results and messages exactly, down
 * to the \r\n line breaks. They cover the search for schema files, the saving of XML, the path of
 * an error from log handler to exception, the hand-over of the configuration tree to the SSL
 * facade, and the links to a mail sender and an integrator. Files are written under a
 * PastaTemporaria, and recording fakes stand in for the linked components. The last test looks at
 * the libraries that the running program loads.
 */
#include "ZURoDFe.h"

#include <array>
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "PastaTemporaria.h"
#include "ZURoDFeException.h"

// --- Schema files ---------------------------------------------------------------

namespace
{
// googletest builds a new fixture for each test, so a folder changed in one test does not carry
// over to the next.
class SchemasTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The names cover two versions, a file without a version, an extension in capitals and a
        // file that is no schema.
        for (const char* nome :
             {"nfe_v4.00.xsd", "nfe_v3.10.xsd", "nfe.xsd", "consStatServ_v4.00.XSD", "leiame.txt"})
            pasta.Escrever(std::string("Schemas/") + nome, "<xs:schema/>");
        dfe.Configuracoes().Arquivos().SetPathSchemas(pasta / "Schemas");
    }
    // Declared before dfe, so it is destroyed after it and the folder outlives the component that
    // reads it.
    PastaTemporaria pasta;
    TZURoDFe dfe;
};
} // namespace

TEST_F(SchemasTest, FindsTheVersionAskedForOrTheHighestBelowIt)
{
    struct Caso {
        const char* nome;
        double pedida;
        const char* arquivo; // empty: none
        double achada;
    };
    // With 3.50 asked for, 4.00 is too high, so 3.10 is taken. With 3.00 both versions are too
    // high, and the result is an empty path and 0, not the unversioned nfe.xsd, which is found
    // only by asking for 0. Capitals in the name do not matter for an exact version (NFE 4.00) but
    // do in the search for a lower one (NFE 5.00).
    const Caso casos[] = {
        {"nfe", 4.00, "nfe_v4.00.xsd", 4.00},
        {"nfe", 5.00, "nfe_v4.00.xsd", 4.00},
        {"nfe", 3.50, "nfe_v3.10.xsd", 3.10},
        {"nfe", 0, "nfe.xsd", 0},
        {"nfe", 3.00, "", 0},
        {"NFE", 4.00, "nfe_v4.00.xsd", 4.00},
        {"NFE", 5.00, "", 0},
        {"consStatServ", 4.00, "consStatServ_v4.00.XSD", 4.00},
    };
    for (const Caso& c : casos) {
        // FindSchemaFile takes the version by reference: the one asked for goes in and the one
        // found comes out, so the table's value is copied first.
        double versao = c.pedida;
        // Starts with junk so that a lookup that finds nothing must be seen to empty the path.
        std::string arquivo = "lixo";
        dfe.FindSchemaFile(c.nome, versao, arquivo);
        EXPECT_EQ(arquivo, *c.arquivo ? pasta / (std::string("Schemas/") + c.arquivo) : "")
            << c.nome << " " << c.pedida;
        EXPECT_DOUBLE_EQ(versao, c.achada) << c.nome << " " << c.pedida;
    }
}

TEST_F(SchemasTest, ChangingTheFolderRereadsItAndAnEmptyFolderIsAnError)
{
    double versao = 4.00;
    std::string arquivo;
    // This lookup succeeds first, so the error below can come only from the change of folder and
    // not from a component that never worked.
    dfe.FindSchemaFile("nfe", versao, arquivo);
    ASSERT_FALSE(arquivo.empty());

    // The text file makes the folder exist while leaving it without a schema.
    pasta.Escrever("Outra/leiame.txt", "");
    dfe.Configuracoes().Arquivos().SetPathSchemas(pasta / "Outra");
    try {
        dfe.FindSchemaFile("nfe", versao, arquivo);
        // FAIL records the failure and returns without throwing EZURoDFeException, so the catch
        // below cannot hide it.
        FAIL();
    } catch (const EZURoDFeException& e) {
        // The message names the folder with a closing slash, although it was set without one.
        EXPECT_EQ(std::string(e.what()),
                  "Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta / "Outra/");
    }
}

// Zero stands for "no version" in both directions: it formats to an empty string, and text that is
// not a number parses to it.
TEST(TZURoDFe, SchemaNameRoutines)
{
    TZURoDFe dfe;
    EXPECT_EQ(dfe.SchemaVersionFromFileName("nfe_v4.00.xsd"), "4.00");
    EXPECT_EQ(dfe.SchemaVersionFromFileName("nfe_v4.00.XSD"), "4.00");
    EXPECT_EQ(dfe.SchemaVersionFromFileName("nfe.xsd"), "");
    EXPECT_EQ(dfe.FormatSchemaVersion(4), "4.00");
    EXPECT_EQ(dfe.FormatSchemaVersion(3.1), "3.10");
    EXPECT_EQ(dfe.FormatSchemaVersion(0), "");
    EXPECT_DOUBLE_EQ(dfe.ParseSchemaVersion("1.01"), 1.01);
    EXPECT_DOUBLE_EQ(dfe.ParseSchemaVersion("x"), 0);
}

// --- Saving -------------------------------------------------------------------------

TEST(TZURoDFe, GravarPlacesTheFileAndKeepsOneUTF8Declaration)
{
    // The expected bytes of each case begin with this declaration, whether the input had none, the
    // same one or another.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Caso {
        const char* nome;
        std::string arquivo;
        std::string aPath;
        std::string conteudo;
        // The accented text comes out byte for byte the same with true and with false, so text
        // that is already UTF-8 must not be encoded a second time.
        bool ehUTF8;
        std::string gravado; // relative to the temporary folder
        std::string bytes;
    };
    PastaTemporaria pasta;
    // A folder inside the file name wins over aPath, and aPath wins over PathSalvar. In the last
    // case the <-> marks vanish from the content, so <g><-><->x</g> is saved as <g>x</g>.
    const Caso casos[] = {
        {"nome sem pasta vai para PathSalvar", "a.xml", "", "<a>Ação</a>", false, "Docs/a.xml",
         decl + "<a>Ação</a>"},
        {"nome sem pasta vai para aPath", "b.xml", pasta / "Outra", "<b/>", false, "Outra/b.xml",
         decl + "<b/>"},
        {"caminho completo vence aPath", pasta / "Completa/c.xml", pasta / "Outra", "<c/>", false,
         "Completa/c.xml", decl + "<c/>"},
        {"UTF-8 sem declaracao", "d.xml", "", "<NFe><xNome>Pão de Açúcar</xNome></NFe>", true, "Docs/d.xml",
         decl + "<NFe><xNome>Pão de Açúcar</xNome></NFe>"},
        {"declaracao UTF-8 mantida", "e.xml", "", decl + "<e>é</e>", true, "Docs/e.xml", decl + "<e>é</e>"},
        {"outra declaracao trocada", "f.xml", "", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><f>ç</f>",
         true, "Docs/f.xml", decl + "<f>ç</f>"},
        {"marcas removidas", "g.xml", "", "<g><-><->x</g>", false, "Docs/g.xml", decl + "<g>x</g>"},
    };
    for (const Caso& c : casos) {
        // A new component for each case keeps settings apart. The folder is shared, so the cases
        // use different file names.
        TZURoDFe dfe;
        dfe.Configuracoes().Arquivos().SetPathSalvar(pasta / "Docs");
        EXPECT_TRUE(dfe.Gravar(c.arquivo, c.conteudo, c.aPath, c.ehUTF8)) << c.nome;
        EXPECT_EQ(PastaTemporaria::Ler(pasta / c.gravado), c.bytes) << c.nome;
    }
}

TEST(TZURoDFe, AFailedSaveIsLoggedAndRaisedUnlessTheHandlerTakesIt)
{
    const std::string texto = "Erro ao salvar.\r\nNome de arquivo não informado";
    TZURoDFe dfe;
    try {
        // No handler is set yet, so the failure reaches the caller as an exception.
        dfe.Gravar("", "<a/>");
        FAIL();
    } catch (const EZURoDFeException& e) {
        EXPECT_EQ(e.what(), texto);
    }

    std::vector<std::string> log;
    // Setting tratado to true takes the error over: Gravar then returns false instead of throwing.
    dfe.OnGerarLog = [&](const std::string& msg, bool& tratado) {
        log.push_back(msg);
        tratado = true;
    };
    // A name that ends in a slash has a folder but no file, and fails with the same message as an
    // empty name.
    EXPECT_FALSE(dfe.Gravar("pasta/", "<a/>"));
    ASSERT_EQ(log.size(), 1u);
    // The log text carries the prefix "ERRO: ", which the exception text does not.
    EXPECT_EQ(log[0], "ERRO: " + texto);
}

TEST(TZURoDFe, GerarExceptionAppendsTheCause)
{
    TZURoDFe dfe;
    std::string logado;
    // This handler leaves its flag alone, so the error is logged and still raised.
    dfe.OnGerarLog = [&](const std::string& msg, bool&) { logado = msg; };
    const std::runtime_error causa("disco cheio");
    try {
        dfe.GerarException("Falhou", &causa);
        FAIL();
    } catch (const EZURoDFeException& e) {
        EXPECT_STREQ(e.what(), "Falhou\r\ndisco cheio");
    }
    EXPECT_EQ(logado, "ERRO: Falhou\r\ndisco cheio");
}

// --- The facade at creation -----------------------------------------------------------

namespace
{
// A component whose tree comes with every certificate source set, so the
// facade's exclusive sources show the order in which it was handed them.
class ComponentePreConfigurado : public TZURoDFe
{
  public:
    // The base constructor receives a function that builds the tree, and that function returns it
    // already filled. Ownership passes to the base with the returned unique_ptr.
    explicit ComponentePreConfigurado(bool comSerie)
        : TZURoDFe([comSerie](TZURoDFe& dono) {
              auto conf = std::make_unique<TConfiguracoes>(&dono);
              auto& cert = conf->Certificados();
              cert.SetURLPFX("https://loja/a1.pfx");
              cert.SetArquivoPFX("/srv/a1.pfx");
              if (comSerie)
                  cert.SetNumeroSerie("0a 1b");
              cert.SetSenha("1234");
              auto& ws = conf->WebServices();
              ws.SetProxyHost("proxy");
              ws.SetProxyPort("3128");
              ws.SetProxyUser("u");
              ws.SetProxyPass("p");
              ws.SetTimeOut(18000);
              ws.SetTimeOutPorThread(true);
              conf->Geral().SetSSLLib(TSSLLib::libOpenSSL);
              return conf;
          })
    {
    }
};
} // namespace

TEST(TZURoDFe, ANewComponentHandsTheFacadeTheTreeInOrder)
{
    {
        // Without a serial number the address and the file are the last certificate sources handed
        // over, and the facade keeps both.
        ComponentePreConfigurado dfe(false);
        TDFeSSL& ssl = dfe.SSL();
        // The file after the address: both stay (the file is the address's cache).
        EXPECT_EQ(ssl.URLPFX(), "https://loja/a1.pfx");
        EXPECT_EQ(ssl.ArquivoPFX(), "/srv/a1.pfx");
        EXPECT_EQ(ssl.Senha(), "1234");
        EXPECT_EQ(ssl.ProxyHost(), "proxy");
        EXPECT_EQ(ssl.ProxyPort(), "3128");
        EXPECT_EQ(ssl.ProxyUser(), "u");
        EXPECT_EQ(ssl.ProxyPass(), "p");
        EXPECT_EQ(ssl.TimeOut(), 18000);
        EXPECT_TRUE(ssl.TimeOutPorThread());
        // The tree's single libOpenSSL choice becomes three in the facade, with XML signing going
        // to libxml2.
        EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
        EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
        EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    }
    {
        // The serial number comes after the file and the address, and clears them.
        ComponentePreConfigurado dfe(true);
        // The serial number is normalised on its way: "0a 1b" loses its space and turns to
        // capitals.
        EXPECT_EQ(dfe.SSL().NumeroSerie(), "0A1B");
        EXPECT_EQ(dfe.SSL().URLPFX(), "");
        EXPECT_EQ(dfe.SSL().ArquivoPFX(), "");
        // The tree keeps its own copies.
        EXPECT_EQ(dfe.Configuracoes().Certificados().ArquivoPFX(), "/srv/a1.pfx");
    }
}

// Once the component exists, a setter on the tree must reach the facade at once, without a new
// hand-over.
TEST(TZURoDFe, TreeSettersForwardToTheFacade)
{
    TZURoDFe dfe;
    dfe.Configuracoes().Certificados().SetDadosPFX("PFX");
    dfe.Configuracoes().Certificados().SetSenha("abc");
    dfe.Configuracoes().WebServices().SetSSLType(TSSLType::LT_TLSv1_3);
    dfe.Configuracoes().WebServices().SetTimeOut(700);
    dfe.Configuracoes().Geral().SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(dfe.SSL().DadosPFX(), "PFX");
    EXPECT_EQ(dfe.SSL().Senha(), "abc");
    EXPECT_EQ(dfe.SSL().SSLType(), TSSLType::LT_TLSv1_3);
    EXPECT_EQ(dfe.SSL().TimeOut(), 700);
    EXPECT_EQ(dfe.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
}

// --- Linked components ---------------------------------------------------------------

namespace
{
// Writes each call down as one line of text, so a test can compare the whole conversation, order
// included, with a single vector. The second string of the address methods is not recorded.
class MailFalso : public IDFeMail
{
  public:
    std::vector<std::string> chamadas;
    void Clear() override { chamadas.push_back("Clear"); }
    void AddAddress(const std::string& e, const std::string&) override { chamadas.push_back("To:" + e); }
    void AddCC(const std::string& e, const std::string&) override { chamadas.push_back("CC:" + e); }
    void AddBCC(const std::string& e) override { chamadas.push_back("BCC:" + e); }
    void AddReplyTo(const std::string& e, const std::string&) override { chamadas.push_back("ReplyTo:" + e); }
    void SetSubject(const std::string& s) override { chamadas.push_back("Subject:" + s); }
    void SetBody(const platform::TStringList& b) override { chamadas.push_back("Body:" + b.Text()); }
    void SetAltBody(const platform::TStringList& b) override { chamadas.push_back("AltBody:" + b.Text()); }
    void ClearAttachments() override { chamadas.push_back("ClearAttachments"); }
    void AddAttachment(const std::string& f) override { chamadas.push_back("File:" + f); }
    void AddAttachment(std::istream& s, const std::string& d) override
    {
        // Reads the stream to its end. The extra parentheses around the first iterator keep the
        // line from being parsed as a function declaration.
        std::string conteudo((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
        chamadas.push_back("Stream:" + d + "=" + conteudo);
    }
    void Send() override { chamadas.push_back("Send"); }
};

// Overrides nothing, because the linking test needs only an object to attach and destroy.
class IntegradorFalso : public IDFeIntegrador
{
};
} // namespace

TEST(TZURoDFe, EnviarEmailFillsTheLinkedSender)
{
    TZURoDFe dfe;
    try {
        // With no sender linked the call must raise an error rather than drop the message.
        dfe.EnviarEmail("a@b", "x");
        FAIL();
    } catch (const EZURoDFeException& e) {
        EXPECT_STREQ(e.what(), "Componente ZURoMail não associado");
    }

    MailFalso mail;
    dfe.SetMAIL(&mail);
    platform::TStringList mensagem{"<p>Segue a <b>NFC-e</b></p>"};
    platform::TStringList cc{"c1@x", "c2@x"}, anexos{"/tmp/danfe.pdf"}, bcc{"oculto@x"}, responder{"r@x"};
    std::istringstream xml("<NFe/>");
    // Reply addresses are passed before the blind copies, yet the sender below receives them
    // after.
    dfe.EnviarEmail("cliente@x", "NFC-e", &mensagem, &cc, &anexos, &xml, "nfe.xml", &responder, &bcc);
    // Clear comes first, so nothing is left from an earlier message, and Send last. The
    // alternative body is the same text with its tags removed, and the stream is attached before
    // the files on disk.
    EXPECT_EQ(mail.chamadas,
              (std::vector<std::string>{"Clear", "To:cliente@x", "Subject:NFC-e",
                                        "Body:<p>Segue a <b>NFC-e</b></p>\r\n", "AltBody:Segue a NFC-e\r\n",
                                        "ClearAttachments", "Stream:nfe.xml=<NFe/>", "File:/tmp/danfe.pdf",
                                        "CC:c1@x", "CC:c2@x", "BCC:oculto@x", "ReplyTo:r@x", "Send"}));
}

TEST(TZURoDFe, ALinkedComponentDestroyedFirstIsUnlinked)
{
    // Lives longer than the inner block, so its pointers can be read after the linked objects are
    // gone.
    TZURoDFe dfe;
    {
        MailFalso mail;
        IntegradorFalso integrador;
        dfe.SetMAIL(&mail);
        dfe.SetIntegrador(&integrador);
        EXPECT_EQ(dfe.MAIL(), &mail);
        EXPECT_EQ(dfe.Integrador(), &integrador);
    }
    // Destroying a linked object must set the component's pointer to null, or it would dangle
    // here.
    EXPECT_EQ(dfe.MAIL(), nullptr);
    EXPECT_EQ(dfe.Integrador(), nullptr);

    // The other way round: the component goes first, the sender outlives it.
    MailFalso mail;
    {
        TZURoDFe outro;
        outro.SetMAIL(&mail);
    }
    // Adds no check of its own. What counts is that outro, and later mail at the end of the test,
    // are destroyed without touching the other once it is dead.
    SUCCEED();
}

TEST(dfeLibrary, LinksNoQt)
{
    // /proc/self would name the shell that popen starts: resolve it here.
    const std::string programa = std::filesystem::read_symlink("/proc/self/exe").string();
    // ldd lists the shared libraries of this very program. The quotes let its path contain spaces.
    FILE* p = ::popen(("ldd '" + programa + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string saida;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), p))
        saida += buf.data();
    ::pclose(p);
    // Proves that ldd really listed something; without it, empty output would pass the Qt check
    // below.
    ASSERT_NE(saida.find("libc.so"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("libQt"), std::string::npos) << saida;
}
