/*
 * Tests the TDFeSSL facade against fakes for encryption, signing and transport, so that sends,
 * timeouts and certificate rules run without a network or a real certificate. Fachada installs the
 * factories and then selects the libraries; from there a facade call reaches a fake, which records
 * its input or plays back the answer the test prepared. The transport's answer lives in a Roteiro
 * held by shared pointer, because a threaded send can outlive the facade. The HMAC vectors and the
 * loading errors select cryOpenSSL on a plain TDFeSSL instead.
 */
#include "ZURoDFeSSL.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include "ZURoDFeException.h"
#include "ZURoNumbers.h"

namespace
{

// --- Fake back ends ------------------------------------------------------------------

// Records what it is asked; its "digest" is a fixed-length tag of the input.
class CryptFalso : public TDFeSSLCryptClass
{
  public:
    explicit CryptFalso(TDFeSSL& ssl) : TDFeSSLCryptClass(ssl) {}
    std::string ClassName() const override { return "CryptFalso"; }
    // The facade gets here when DadosPFX is the source set, so a text such as "PFX" will do. cnpj
    // is copied at this moment and has to be set before the load.
    void CarregarCertificadoDeDadosPFX() override
    {
        ++carregamentos;
        FpDadosCertificado.NumeroSerie = "01";
        FpDadosCertificado.CNPJ = cnpj;
    }
    void DescarregarCertificado() override
    {
        ++descarregamentos;
        TDFeSSLCryptClass::DescarregarCertificado();
    }
    Bytes CalcHash(std::istream& s, TSSLDgst, bool) override
    {
        std::string dados((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
        entradas.push_back(dados);
        // The tag has 20 bytes, the length of a SHA-1 digest, whichever digest is asked for. Its
        // byte is the low seven bits of the input's length: 72 bytes of input give 0x48 twenty
        // times, and 200 bytes give the same.
        return Bytes(20, static_cast<char>(dados.size() & 0x7F));
    }
    bool ValidarHash(std::istream&, TSSLDgst, const Bytes& h, bool) override { return h == "ok"; }

    std::string cnpj;
    int carregamentos = 0, descarregamentos = 0;
    std::vector<std::string> entradas;
};

// Answers with a text fixed at construction, whatever it is given to sign, so a test must choose
// the text before the signer is created.
class SignerFalso : public TDFeSSLXmlSignClass
{
  public:
    explicit SignerFalso(TDFeSSL& ssl, std::string resposta)
        : TDFeSSLXmlSignClass(ssl), resposta_(std::move(resposta))
    {
    }
    std::string Assinar(const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::string&, const std::string&, const std::string&) override
    {
        ++chamadas;
        return resposta_;
    }
    int chamadas = 0;

  private:
    std::string resposta_;
};

// How a fake transport answers; shared with the copies the send thread makes.
struct Roteiro {
    // Runs on the thread that called Execute, which in a threaded send is not the test's. The word
    // class declares HttpFalso in this namespace ahead of its definition below.
    std::function<void(class HttpFalso&)> executar;
    std::atomic<bool> abortado{false};
    std::mutex m;
    std::condition_variable cv;
};

class HttpFalso : public TDFeSSLHttpClass
{
  public:
    HttpFalso(TDFeSSL* ssl, std::shared_ptr<Roteiro> r) : TDFeSSLHttpClass(ssl), roteiro(std::move(r)) {}
    // The copy gets no facade pointer and shares the script, so what it uses does not die with the
    // facade. erro is not carried over: a copy starts with an empty one.
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override
    {
        return std::make_unique<HttpFalso>(nullptr, roteiro);
    }
    void Execute() override
    {
        TDFeSSLHttpClass::Execute();
        roteiro->executar(*this);
    }
    void Abortar() override
    {
        roteiro->abortado = true;
        roteiro->cv.notify_all();
    }
    std::string LastErrorDesc() override { return erro; }
    void Responder(int codigo, const std::string& corpo)
    {
        FpHTTPResultCode = codigo;
        DataResp = corpo;
    }
    // Waits until aborted, or at most the given time.
    void Demorar(std::chrono::milliseconds limite)
    {
        std::unique_lock<std::mutex> l(roteiro->m);
        roteiro->cv.wait_for(l, limite, [this] { return roteiro->abortado.load(); });
    }
    std::shared_ptr<Roteiro> roteiro;
    std::string erro;
};

// A facade whose OpenSSL, WinHttp and MsXml choices are fakes.
struct Fachada {
    // The factories capture this, so a Fachada must stay where it was built. Declared first, ssl
    // is destroyed last, after roteiro and assinado; the fakes therefore keep their own share of
    // the script and their own copy of the text.
    TDFeSSL ssl;
    std::shared_ptr<Roteiro> roteiro = std::make_shared<Roteiro>();
    std::string assinado = "<a>assinado</a>";

    Fachada()
    {
        TDFeSSL::TFabricas f;
        f.Crypt = [](TSSLCryptLib lib, TDFeSSL& s) -> std::unique_ptr<TDFeSSLCryptClass> {
            if (lib == TSSLCryptLib::cryWinCrypt)
                return std::make_unique<CryptFalso>(s);
            // Null leaves the choice to the facade, which then builds its own class: cryOpenSSL
            // gives TDFeOpenSSL in BackEndReplacement.
            return nullptr;
        };
        f.Http = [this](TSSLHttpLib lib, TDFeSSL& s) -> std::unique_ptr<TDFeSSLHttpClass> {
            if (lib == TSSLHttpLib::httpWinHttp)
                return std::make_unique<HttpFalso>(&s, roteiro);
            return nullptr;
        };
        f.XmlSign = [this](TSSLXmlSignLib lib, TDFeSSL& s) -> std::unique_ptr<TDFeSSLXmlSignClass> {
            if (lib == TSSLXmlSignLib::xsMsXml)
                return std::make_unique<SignerFalso>(s, assinado);
            return nullptr;
        };
        // Factories first, because the selections below create the back ends through them. No
        // signer is selected here, so that a test can still change assinado before choosing
        // xsMsXml.
        ssl.SetFabricas(f);
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        ssl.SetUseCertificateHTTP(false);
    }
    CryptFalso& crypt() { return static_cast<CryptFalso&>(ssl.SSLCryptClass()); }
};

// Gives back the error text, or "(nada)" if nothing was thrown. Other exception types pass through
// and fail the test, so a std::runtime_error from the transport must arrive here already converted
// by the facade.
std::string Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZURoDFeException& e) {
        return e.what();
    }
    return "(nada)";
}

} // namespace

TEST(TDFeSSL, DefaultsAfterClear)
{
    TDFeSSL ssl;
    EXPECT_EQ(ssl.TimeOut(), 5000);
    EXPECT_EQ(ssl.SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(ssl.SSLDgst(), TSSLDgst::dgstSHA1);
    EXPECT_EQ(ssl.StoreLocation(), TSSLStoreLocation::slCurrentUser);
    EXPECT_EQ(ssl.StoreName(), "My");
    EXPECT_TRUE(ssl.UseCertificateHTTP());
    EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeSSLCryptClass");
    EXPECT_EQ(ssl.SSLHttpClass().ClassName(), "TDFeSSLHttpClass");
    EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignClass");
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST(TDFeSSL, BackEndReplacement)
{
    Fachada f;
    TDFeSSLCryptClass* crypt = &f.ssl.SSLCryptClass();
    f.ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_EQ(&f.ssl.SSLCryptClass(), crypt) << "o mesmo valor mantém o objeto";
    f.ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(f.ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
    f.ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    EXPECT_EQ(f.ssl.SSLCryptClass().ClassName(), "TDFeCapicom");

    TDFeSSLHttpClass* http = &f.ssl.SSLHttpClass();
    f.ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(&f.ssl.SSLHttpClass(), http);
    f.ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    EXPECT_NE(&f.ssl.SSLHttpClass(), http);

    f.ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
    EXPECT_EQ(Mensagem([&] { f.ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec); }),
              "Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou "
              "{$DEFINE DFE_SEM_XMLSEC}");
    // A refused library must leave the earlier choice whole, both the stored value and the object.
    // SignerFalso has no ClassName of its own and so answers with the base class's name.
    EXPECT_EQ(f.ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsMsXml);
    EXPECT_EQ(f.ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignClass");
}

TEST(TDFeSSL, CertificateSourcesExcludeEachOther)
{
    struct Caso {
        const char* nome;
        std::function<void(TDFeSSL&)> definir;
        bool arquivo, dados, url, serie; // what stays set
    };
    const Caso casos[] = {
        {"ArquivoPFX mantém a URL", [](TDFeSSL& s) { s.SetArquivoPFX("/a.pfx"); }, true, false, true, false},
        {"DadosPFX limpa tudo", [](TDFeSSL& s) { s.SetDadosPFX("PFX"); }, false, true, false, false},
        {"URLPFX mantém o arquivo", [](TDFeSSL& s) { s.SetURLPFX("https://x/a.pfx"); }, true, false, true,
         false},
        {"NumeroSerie limpa tudo", [](TDFeSSL& s) { s.SetNumeroSerie("ab"); }, false, false, false, true},
    };
    for (const Caso& c : casos) {
        Fachada f;
        f.ssl.SetURLPFX("https://antes/a.pfx");
        f.ssl.SetArquivoPFX("/antes.pfx");
        f.ssl.SetNumeroSerie("01");
        // SetNumeroSerie wipes the file and the URL, so they are set again after it; SetArquivoPFX
        // in turn removes the serial. The case under test thus begins with file and URL filled,
        // data and serial empty.
        f.ssl.SetArquivoPFX("/antes.pfx");
        f.ssl.SetURLPFX("https://antes/a.pfx");
        c.definir(f.ssl);
        EXPECT_EQ(!f.ssl.ArquivoPFX().empty(), c.arquivo) << c.nome;
        EXPECT_EQ(!f.ssl.DadosPFX().empty(), c.dados) << c.nome;
        EXPECT_EQ(!f.ssl.URLPFX().empty(), c.url) << c.nome;
        EXPECT_EQ(!f.ssl.NumeroSerie().empty(), c.serie) << c.nome;
    }
    TDFeSSL ssl;
    // Blanks are dropped, inner ones too, and letters go to upper case, so serials typed in
    // different layouts compare equal.
    ssl.SetNumeroSerie("  0a 1b  2c ");
    EXPECT_EQ(ssl.NumeroSerie(), "0A1B2C");
}

TEST(TDFeSSL, OnlyAnotherPasswordUnloadsTheCertificate)
{
    Fachada f;
    f.ssl.SetDadosPFX("PFX");
    f.ssl.SetSenha("1234");
    f.ssl.CarregarCertificado();
    ASSERT_TRUE(f.ssl.CertificadoLido());
    // Setting the same password again must not cost a reload. A different one drops the
    // certificate, which was loaded with the old password.
    f.ssl.SetSenha("1234");
    EXPECT_TRUE(f.ssl.CertificadoLido());
    EXPECT_EQ(f.ssl.Senha(), "1234");
    f.ssl.SetSenha("4321");
    EXPECT_FALSE(f.ssl.CertificadoLido());
    EXPECT_EQ(f.ssl.Senha(), "4321");
}

// What counts is the declaration of the input. If the input began with the UTF-8 one, the result
// begins with it exactly once: it is put back when the signer dropped it, and it replaces a
// shorter one instead of standing beside it. Without it in the input, the signer's output comes
// back unchanged.
TEST(TDFeSSL, AssinarRestoresTheUTF8Declaration)
{
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Caso {
        const char* nome;
        std::string entrada, doAssinador, esperado;
    };
    const Caso casos[] = {
        {"assinador tirou", decl + "<a/>", "<a>s</a>", decl + "<a>s</a>"},
        {"assinador trocou", decl + "<a/>", "<?xml version=\"1.0\"?><a>s</a>", decl + "<a>s</a>"},
        {"sem declaração UTF-8 volta como veio", "<a/>", "<?xml version=\"1.0\"?><a>s</a>",
         "<?xml version=\"1.0\"?><a>s</a>"},
    };
    for (const Caso& c : casos) {
        Fachada f;
        f.assinado = c.doAssinador;
        f.ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
        EXPECT_EQ(f.ssl.Assinar(c.entrada, "NFe", "infNFe"), c.esperado) << c.nome;
    }
}

TEST(TDFeSSL, AntesDeAssinarCanSignInsteadOfTheSigner)
{
    Fachada f;
    f.ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
    auto& signer = static_cast<SignerFalso&>(f.ssl.SSLXmlSignClass());
    f.ssl.SetAntesDeAssinar([](std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&) {});
    EXPECT_EQ(f.ssl.Assinar("<a/>", "a", "a"), "<a>assinado</a>");
    EXPECT_EQ(signer.chamadas, 1);

    // The handler gets the XML by reference. Once it has changed the text, that text is the result
    // and the signer is skipped, which shows in the count staying at 1; the empty handler above
    // left the signing to the signer.
    f.ssl.SetAntesDeAssinar([](std::string& xml, const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&) { xml = "<a>pelo evento</a>"; });
    EXPECT_EQ(f.ssl.Assinar("<a/>", "a", "a"), "<a>pelo evento</a>");
    EXPECT_EQ(signer.chamadas, 1);
}

TEST(TDFeSSL, ValidationNeedsASchemaFile)
{
    Fachada f;
    // Starts non-empty to show that Validar clears the message even on the path that throws.
    std::string msg = "x";
    EXPECT_EQ(Mensagem([&] { f.ssl.Validar("<a/>", "", msg); }), "Arquivo de Schema não especificado");
    EXPECT_EQ(msg, "");
    EXPECT_EQ(Mensagem([&] { f.ssl.Validar("<a/>", "/nao/existe.xsd", msg); }),
              "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");
}

TEST(TDFeSSL, HashInputChecks)
{
    Fachada f;
    EXPECT_EQ(Mensagem([&] { f.ssl.CalcHash(static_cast<std::istream*>(nullptr), TSSLDgst::dgstSHA1); }),
              "Stream inválido");
    EXPECT_EQ(Mensagem([&] { f.ssl.CalcHash(Bytes(), TSSLDgst::dgstSHA1); }), "Stream vazio");
    EXPECT_EQ(Mensagem([&] { f.ssl.ValidarHash(Bytes(), TSSLDgst::dgstSHA1, "ok"); }), "Stream vazio");
    EXPECT_EQ(Mensagem([&] { f.ssl.ValidarHash(Bytes("abc"), TSSLDgst::dgstSHA1, ""); }), "Hash vazio");
    EXPECT_TRUE(f.ssl.ValidarHash(Bytes("abc"), TSSLDgst::dgstSHA1, "ok"));
    // A string list hashes as its lines ended by CR LF.
    f.ssl.CalcHash(platform::TStringList{"a", "b"}, TSSLDgst::dgstSHA1);
    EXPECT_EQ(f.crypt().entradas.back(), "a\r\nb\r\n");
}

// HMAC with SHA-1 works on 64-byte blocks. A 64-byte key is used as it is and leaves two hash
// calls, inner and outer; a 65-byte key is first hashed down to 20 bytes, which makes three.
TEST(TDFeSSL, HMACHashesOnlyKeysLongerThanTheBlock)
{
    for (size_t tamanho : {64u, 65u}) {
        Fachada f;
        f.ssl.CalcHMAC("mensagem", Bytes(tamanho, 'k'), TSSLDgst::dgstSHA1);
        const auto& e = f.crypt().entradas;
        ASSERT_EQ(e.size(), tamanho == 64 ? 2u : 3u) << tamanho;
        if (tamanho == 65) {
            EXPECT_EQ(e[0], Bytes(65, 'k'));
        }
        // The inner hash runs over the 64-byte pad and the message.
        EXPECT_EQ(e[e.size() - 2].size(), 64u + 8u) << tamanho;
    }
}

// Runs the whole HMAC with the real OpenSSL digests. The key lengths matter: 80 bytes exceed
// SHA-1's 64-byte block and 131 exceed SHA-512's 128-byte block, so both take the path that hashes
// the key first, while the short keys are padded.
TEST(TDFeSSL, HMACVectors)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    struct Caso {
        const char* nome;
        TSSLDgst digest;
        Bytes chave, dados;
        const char* hmac;
    };
    const Caso casos[] = {
        {"RFC 2202 MD5 1", TSSLDgst::dgstMD5, Bytes(16, '\x0b'), "Hi There",
         "9294727A3638BB1C13F48EF8158BFC9D"},
        {"RFC 2202 SHA1 2", TSSLDgst::dgstSHA1, "Jefe", "what do ya want for nothing?",
         "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79"},
        {"RFC 2202 SHA1 6 (chave de 80)", TSSLDgst::dgstSHA1, Bytes(80, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "AA4AE5E15272D00E95705637CE8A3B55ED402112"},
        {"RFC 4231 SHA256 2", TSSLDgst::dgstSHA256, "Jefe", "what do ya want for nothing?",
         "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843"},
        {"RFC 4231 SHA512 2", TSSLDgst::dgstSHA512, "Jefe", "what do ya want for nothing?",
         "164B7A7BFCF819E2E395FBE73B56E0A387BD64222E831FD610270CD7EA2505549758BF75C05A994A6D034F65F8F0E6FDCAE"
         "AB1A34D4A6B4B636E070A38BCE737"},
        {"RFC 4231 SHA512 6 (chave de 131)", TSSLDgst::dgstSHA512, Bytes(131, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "80B24263C7C1A3EBB71493C1DD7BE8B49B46D1F41B4AEEC1121B013783F8F3526B56D037E05F2598BD0FD2215D6A1E5295E"
         "64F73F63F0AEC8B915A985D786598"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(BytesToHexText(ssl.CalcHMAC(c.dados, c.chave, c.digest)), c.hmac) << c.nome;
}

// Two numbers match when their first eight digits, the company's root, are equal: 11222333 serves
// branches 0001 and 0002 alike, while 11444777 is another company. The comparison is skipped for a
// certificate holding an 11-digit CPF and for a document number without 14 digits. One with 14
// digits but a wrong check digit, 82 where 81 is right, is an error of its own.
TEST(TDFeSSL, CNPJOfTheDocumentAgainstTheCertificate)
{
    struct Caso {
        const char* nome;
        const char* certificado;
        const char* documento;
        const char* erro; // empty: passes
    };
    const Caso casos[] = {
        {"outra filial da mesma empresa", "11222333000181", "11.222.333/0002-62", ""},
        {"outra empresa", "11222333000181", "11.444.777/0001-61",
         "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {"certificado de CPF", "12345678909", "11.444.777/0001-61", ""},
        {"documento sem 14 digitos", "11222333000181", "123", ""},
        {"CNPJ do documento invalido", "11222333000181", "11.222.333/0001-82", "Erro CNPJ Documento: "},
    };
    for (const Caso& c : casos) {
        Fachada f;
        f.crypt().cnpj = c.certificado;
        f.ssl.SetDadosPFX("PFX");
        const std::string m = Mensagem([&] { f.ssl.ValidarCNPJCertificado(c.documento); });
        if (*c.erro) {
            EXPECT_EQ(m.rfind(c.erro, 0), 0u) << c.nome << ": " << m;
        } else {
            EXPECT_EQ(m, "(nada)") << c.nome;
        }
    }
}

// --- Sending -----------------------------------------------------------------------------

TEST(TDFeSSL, EnviarSendsTheBytesAndReportsFailures)
{
    Fachada f;
    std::string recebido, metodo, mime;
    f.roteiro->executar = [&](HttpFalso& h) {
        recebido = h.DataReq;
        metodo = h.Method;
        mime = h.MimeType;
        h.Responder(200, "<ok/>");
    };
    EXPECT_EQ(f.ssl.Enviar("<x>ação</x>", "https://h/ws", "acao"), "<ok/>");
    EXPECT_EQ(recebido, "<x>ação</x>");
    EXPECT_EQ(metodo, "POST");
    EXPECT_EQ(mime, "application/soap+xml; charset=utf-8");
    // No body means nothing to post, so the same call goes out as a GET.
    f.ssl.Enviar("", "https://h/ws", "acao");
    EXPECT_EQ(metodo, "GET");

    f.roteiro->executar = [](HttpFalso& h) {
        h.erro = "falha do transporte";
        h.Responder(500, "<fault/>");
    };
    EXPECT_EQ(Mensagem([&] { f.ssl.Enviar("<x/>", "https://h/ws", "acao"); }),
              "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: https://h/ws\r\nfalha do transporte\r\n<fault/>");

    f.roteiro->executar = [](HttpFalso& h) {
        // erro may still hold the text of the send before. The expected message has HTTP code 0
        // and an empty body: nothing of the earlier 500 answer leaks into this failure, and the
        // exception's text is added at the end.
        h.erro.clear();
        throw std::runtime_error("conexão recusada");
    };
    EXPECT_EQ(Mensagem([&] { f.ssl.Enviar("<x/>", "https://h/ws", "acao"); }),
              "Erro Interno: 0\r\nErro HTTP: 0\r\nURL: https://h/ws\r\n\r\n\r\nconexão recusada");
}

TEST(TDFeSSL, ThreadedSendTimesOutAfterTimeOut)
{
    using namespace std::chrono;
    auto roteiro = std::make_shared<Roteiro>();
    {
        Fachada f;
        f.roteiro = roteiro;
        // Choosing the same library again would keep the transport made with Fachada's first
        // script. Passing through httpNone forces a new one, built with the script just assigned.
        f.ssl.SetSSLHttpLib(TSSLHttpLib::httpNone);
        f.ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        roteiro->executar = [](HttpFalso& h) {
            // Six times the time-out, unless an abort ends the wait sooner. The script captures
            // nothing from this test's stack, since it can still be running when the block is
            // left.
            h.Demorar(seconds(3));
            h.Responder(200, "<tarde/>");
        };
        f.ssl.SetTimeOutPorThread(true);
        f.ssl.SetTimeOut(500);
        const auto inicio = steady_clock::now();
        EXPECT_EQ(Mensagem([&] { f.ssl.Enviar("<x/>", "https://h/ws", "acao"); }),
                  "Timeout - Não foi possível obter a resposta do servidor");
        const auto passou = duration_cast<milliseconds>(steady_clock::now() - inicio).count();
        // 450 leaves room for timer inaccuracy under the 500 ms asked for. 1500 is well short of
        // the script's 3 s, which shows that the caller did not wait for the transport to finish.
        EXPECT_GE(passou, 450);
        EXPECT_LT(passou, 1500);
    }
    // The facade is gone; the abandoned thread was told to abort and ends on
    // its own with its own copies.
    EXPECT_TRUE(roteiro->abortado);
    std::this_thread::sleep_for(milliseconds(100));
}

// An exception does not leave the send thread by itself: the facade has to carry its text over and
// raise it in the caller, with a prefix saying where it came from.
TEST(TDFeSSL, ThreadedSendReportsTheThreadsError)
{
    Fachada f;
    f.ssl.SetTimeOutPorThread(true);
    f.ssl.SetTimeOut(2000);
    f.roteiro->executar = [](HttpFalso&) { throw std::runtime_error("sem rota"); };
    const std::string m = Mensagem([&] { f.ssl.Enviar("<x/>", "https://h/ws", "acao"); });
    EXPECT_EQ(m.rfind("Erro na thread de envio: Erro Interno: 0", 0), 0u) << m;
    EXPECT_NE(m.find("sem rota"), std::string::npos) << m;

    f.roteiro->executar = [](HttpFalso& h) { h.Responder(202, ""); };
    EXPECT_EQ(Mensagem([&] { f.ssl.Enviar("<x/>", "https://h/ws", "acao"); }),
              "Resposta vazia do servidor - Erro HTTP: 202");

    f.roteiro->executar = [](HttpFalso& h) { h.Responder(200, "<ok/>"); };
    EXPECT_EQ(f.ssl.Enviar("<x/>", "https://h/ws", "acao"), "<ok/>");
}

TEST(TDFeSSL, HTTPGetAndPostUseTheFacadesTransport)
{
    Fachada f;
    // Echoes the request, so the result shows what was sent. The 404 is not an error for these two
    // calls, unlike the 500 in Enviar: the body is returned and the code is read separately.
    f.roteiro->executar = [](HttpFalso& h) { h.Responder(404, h.Method + " " + h.URL + " " + h.DataReq); };
    EXPECT_EQ(f.ssl.HTTPGet("https://h/a"), "GET https://h/a ");
    EXPECT_EQ(f.ssl.HTTPResultCode(), 404);
    EXPECT_EQ(f.ssl.HTTPPost("dados", "https://h/b"), "POST https://h/b dados");
}

TEST(TDFeSSL, LoadingNeedsASource)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(Mensagem([&] { ssl.CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    // A getter loads first, and passes the load's error on.
    EXPECT_EQ(Mensagem([&] { ssl.CertCNPJ(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    ssl.SetNumeroSerie("0A");
    EXPECT_EQ(Mensagem([&] { ssl.CarregarCertificado(); }),
              "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
    EXPECT_EQ(Mensagem([&] { ssl.SelecionarCertificado(); }),
              "\"SelecionarCertificado\" não suportado em: TDFeOpenSSL");
    EXPECT_EQ(Mensagem([&] { ssl.LerCertificadosStore(); }),
              "\"LerCertificadosStore\" não suportado em: TDFeOpenSSL");
    // Setting the file also removes the serial number, so the next load goes to the file and not
    // back to the unsupported operation.
    ssl.SetArquivoPFX("/nao/existe.pfx");
    EXPECT_EQ(Mensagem([&] { ssl.CarregarCertificado(); }), "Arquivo: /nao/existe.pfx não encontrado");
    EXPECT_FALSE(ssl.CertificadoLido());
}

// The CN is cut at its colon into name and document number, and ends at the next comma. An
// 11-digit CPF is stored in CNPJ too. A number that fails its check digits, such as
// 12345678901234, leaves CNPJ blank and the name intact; without a CN both stay empty.
TEST(TDadosCertificado, NamesFromSubjectAndIssuer)
{
    struct Caso {
        const char* subject;
        const char* razao;
        const char* cnpj;
    };
    const Caso casos[] = {
        {"C=BR, O=ICP-Brasil, CN=EMPRESA TESTE LTDA:11222333000181", "EMPRESA TESTE LTDA", "11222333000181"},
        {"C=BR, CN=FULANO DE TAL:12345678909, OU=x", "FULANO DE TAL", "12345678909"},
        {"C=BR, CN=EMPRESA:12345678901234", "EMPRESA", ""},
        {"C=BR, CN=SEM DOCUMENTO, O=x", "SEM DOCUMENTO", ""},
        {"C=BR, O=Sem CN", "", ""},
    };
    for (const Caso& c : casos) {
        TDadosCertificado d;
        d.SetSubjectName(c.subject);
        EXPECT_EQ(d.RazaoSocial, c.razao) << c.subject;
        EXPECT_EQ(d.CNPJ, c.cnpj) << c.subject;
    }
    TDadosCertificado d;
    d.SetIssuerName("C=BR, O=ICP-Brasil, CN=AC SERPRO RFB v5");
    EXPECT_EQ(d.Certificadora, "AC SERPRO");
    d.SetIssuerName("C=BR, CN=AC OUTRA, O=x");
    EXPECT_EQ(d.Certificadora, "AC OUTRA");
}
