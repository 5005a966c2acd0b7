/*
 * Checks the OpenSSL provider through the TDFeSSL facade: loading PFX files, reading certificate
 * data, digests and signatures, and the cache of a downloaded PFX. Where possible the expected
 * value comes from the openssl command run on the same kit files. ComPFX only configures a facade,
 * and the certificate is loaded when a test asks for it or reads its data. Download goes further:
 * it replaces the HTTP object through the facade's factories and fixes the clock, so the expiry
 * rules run without a network. Time zone and clock are shared by the process and must be put back.
 */
#include "ZURoDFeOpenSSL.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "KitCertificados.h"
#include "PastaTemporaria.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoNumbers.h"

namespace kit = kitcertificados;
namespace fs = std::filesystem;

namespace
{

// Returns the exception's text, or "(nada)" when nothing was thrown, so an expected error that
// never comes shows up as a mismatch.
std::string Mensagem(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZURoDFeException& e) {
        return e.what();
    }
    return "(nada)";
}

// A facade over OpenSSL holding a PFX of the kit.
struct ComPFX {
    TDFeSSL ssl;
    // Stores the settings without loading anything, so a wrong password passes here and fails only
    // at the load.
    explicit ComPFX(const std::string& pfx, const std::string& senha = kit::kSenha)
    {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetArquivoPFX(kit::Arquivo(pfx));
        ssl.SetSenha(senha);
    }
};

// "notAfter=Jan  1 00:00:00 2055 GMT" as a local date-time.
TDateTime DataOpenSSL(const std::string& linha)
{
    std::tm tm{};
    // Keeps what follows the equals sign, so the same parsing serves any "name=date" line.
    const std::string texto = linha.substr(linha.find('=') + 1);
    ::strptime(texto.c_str(), "%b %d %H:%M:%S %Y GMT", &tm);
    // The fields are in UTC, hence timegm. With mktime the local offset would be applied here and
    // again in the conversion to local time.
    return UnixTimeToLocalDateTime(timegm(&tm));
}

std::string SemDoisPontos(std::string s)
{
    // The openssl command prints a fingerprint as pairs of digits separated by colons, while the
    // facade gives the digits alone.
    std::erase(s, ':');
    return s;
}

} // namespace

TEST(TDFeOpenSSL, BothPFXFormsLoad)
{
    // The same certificate in two containers; everything checked below must come out alike for
    // both.
    for (const char* pfx : {"ecnpj.pfx", "ecnpj-legacy.pfx"}) {
        ComPFX c(pfx);
        c.ssl.CarregarCertificado();
        EXPECT_TRUE(c.ssl.CertificadoLido()) << pfx;
        EXPECT_EQ(c.ssl.CertTipo(), TSSLTipoCertificado::tpcA1) << pfx;
        EXPECT_EQ(c.ssl.CertRazaoSocial(), "EMPRESA TESTE LTDA") << pfx;
        // Loading from the file leaves the facade holding the bytes.
        EXPECT_EQ(c.ssl.ArquivoPFX(), "") << pfx;
        EXPECT_EQ(c.ssl.DadosPFX(), kit::Ler(pfx)) << pfx;
    }
}

TEST(TDFeOpenSSL, WrongPasswordAndBadData)
{
    for (const char* pfx : {"ecnpj.pfx", "ecnpj-legacy.pfx"}) {
        ComPFX c(pfx, "errada");
        EXPECT_EQ(Mensagem([&] { c.ssl.CarregarCertificado(); }),
                  "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada")
            << pfx;
        // A failed load must not leave the facade claiming to hold a certificate.
        EXPECT_FALSE(c.ssl.CertificadoLido());
    }
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetDadosPFX("isto não é um PFX");
    const std::string m = Mensagem([&] { ssl.CarregarCertificado(); });
    EXPECT_EQ(m.rfind("Erro ao ler informações do Certificado.\r\n", 0), 0u) << m;
    // Data that is no PFX at all must not be blamed on the password, which is the hint given in
    // the wrong password case above.
    EXPECT_EQ(m.find("senha"), std::string::npos) << m;
}

TEST(TDFeOpenSSL, DataMatchesTheOpensslCommand)
{
    for (const char* nome : {"ecnpj", "vencido", "longo", "outra-ac", "antigo"}) {
        ComPFX c(std::string(nome) + "-legacy.pfx");
        const std::string pem = kit::Arquivo(std::string(nome) + ".pem");
        const std::string serie = kit::Executar("openssl x509 -noout -serial -in '" + pem + "'");
        const std::string digital = kit::Executar("openssl x509 -noout -fingerprint -sha1 -in '" + pem + "'");
        const std::string validade = kit::Executar("openssl x509 -noout -enddate -in '" + pem + "'");
        // The command's line is rebuilt whole, prefix and newline included, so a lost leading zero
        // or a change of letter case would show.
        EXPECT_EQ("serial=" + c.ssl.CertNumeroSerie() + "\n", serie) << nome;
        // A SHA-1 digest has 20 bytes, printed as 40 digits and 19 colons: 59 characters. Taking
        // just those leaves out the final newline.
        EXPECT_EQ(c.ssl.DadosCertificado().ThumbPrint,
                  SemDoisPontos(digital.substr(digital.find('=') + 1, 59)))
            << nome;
        EXPECT_DOUBLE_EQ(c.ssl.CertDataVenc(), DataOpenSSL(validade)) << nome << " " << validade;
    }
    // Local time at São Paulo, whatever zone the test runs in.
    const char* antes = std::getenv("TZ");
    // A copy, because the setenv that follows may invalidate the pointer. Later, antes only tells
    // whether the variable existed.
    const std::string tzAnterior = antes ? antes : "";
    ::setenv("TZ", "America/Sao_Paulo", 1);
    ::tzset();
    ComPFX longo("longo.pfx");
    // Midnight UTC on 1 January 2055 is 21:00 of the day before at -03:00, so the local date falls
    // in the previous year.
    EXPECT_EQ(FormatDateTimeDMY(longo.ssl.CertDataVenc()), "31/12/2054 21:00:00");
    ComPFX vencido("vencido.pfx");
    EXPECT_EQ(FormatDateTimeDMY(vencido.ssl.CertDataVenc()), "31/12/2020 21:00:00");
    // A two-digit year 99 is 1999, and São Paulo was on summer time (-02:00) then.
    ComPFX antigo("antigo.pfx");
    // At -02:00 this is 12:00 UTC; applying the usual -03:00 would give 09:00.
    EXPECT_EQ(FormatDateTimeDMY(antigo.ssl.CertDataVenc()), "31/12/1999 10:00:00");
    // Puts the zone back, or removes it if it was not set, so that later tests do not run in São
    // Paulo time.
    if (antes)
        ::setenv("TZ", tzAnterior.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(TDFeOpenSSL, DocumentFromTheNameOrTheIcpBrasilOtherName)
{
    struct Caso {
        const char* pfx;
        const char* documento;
        const char* razao;
    };
    // The san- files exercise the alternative name in two encodings. The last row expects an
    // 11-digit CPF from the same call that gives a 14-digit CNPJ for companies.
    const Caso casos[] = {
        {"ecnpj.pfx", "11222333000181", "EMPRESA TESTE LTDA"},
        {"san-octeto.pfx", "11444777000161", "EMPRESA SAN OCTETO LTDA"},
        {"san-texto.pfx", "11222333000181", "EMPRESA SAN TEXTO LTDA"},
        {"ecpf.pfx", "12345678909", "FULANO DE TAL"},
    };
    for (const Caso& c : casos) {
        ComPFX f(c.pfx);
        EXPECT_EQ(f.ssl.CertCNPJ(), c.documento) << c.pfx;
        // In the subject of ecnpj.pfx the common name is "EMPRESA TESTE LTDA:11222333000181"; the
        // company name must come back without the colon and the number.
        EXPECT_EQ(f.ssl.CertRazaoSocial(), c.razao) << c.pfx;
        EXPECT_EQ(f.ssl.CertCertificadora(), "AC TESTE SERPRO") << c.pfx;
    }
    ComPFX outra("outra-ac.pfx");
    // A second issuer shows that the authority is read from the certificate: it is the CN part of
    // the full issuer name checked next.
    EXPECT_EQ(outra.ssl.CertCertificadora(), "AC OUTRA TESTE");
    EXPECT_EQ(outra.ssl.CertIssuerName(), "C=BR, O=ICP-Brasil, CN=AC OUTRA TESTE");
}

TEST(TDFeOpenSSL, SignaturesVerifyWithTheOpensslCommand)
{
    PastaTemporaria pasta;
    const std::string dados = pasta.Escrever("dados.txt", "<infNFe Id=\"NFe123\">Pão</infNFe>");
    // The public key comes from the PEM file and not from the facade, so the verification further
    // down is independent of the code under test.
    kit::Executar("openssl x509 -pubkey -noout -in '" + kit::Arquivo("ecnpj.pem") + "' > '" +
                  (pasta / "pub.pem") + "'");
    ComPFX c("ecnpj-legacy.pfx");
    for (auto [digest, nome] :
         {std::pair{TSSLDgst::dgstSHA1, "sha1"}, std::pair{TSSLDgst::dgstSHA256, "sha256"}}) {
        // The final true asks for a signature instead of a plain digest. Its length is that of the
        // RSA key, 256 bytes for 2048 bits, whichever digest is used; a bare digest would have 20
        // or 32.
        const Bytes assinatura = c.ssl.CalcHashArquivo(dados, digest, TSSLHashOutput::outBinary, true);
        EXPECT_EQ(assinatura.size(), 256u);
        // The same bytes held in memory sign alike (PKCS #1 v1.5 is deterministic).
        EXPECT_EQ(c.ssl.CalcHash(PastaTemporaria::Ler(dados), digest, TSSLHashOutput::outBinary, true),
                  assinatura)
            << nome;
        const std::string arq = pasta.Escrever(std::string("sig-") + nome, assinatura);
        EXPECT_EQ(kit::Executar(std::string("openssl dgst -") + nome + " -verify '" + (pasta / "pub.pem") +
                                "' -signature '" + arq + "' '" + dados + "'"),
                  "Verified OK\n");
        EXPECT_TRUE(c.ssl.ValidarHash(PastaTemporaria::Ler(dados), digest, assinatura, true)) << nome;
        // One added space must be enough to make the verification fail.
        EXPECT_FALSE(c.ssl.ValidarHash(PastaTemporaria::Ler(dados) + " ", digest, assinatura, true)) << nome;
    }
    // Plain digests compare for equality, not containment.
    const Bytes sha1 = c.ssl.CalcHash(Bytes("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
    EXPECT_EQ(BytesToHexText(sha1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_TRUE(c.ssl.ValidarHash(Bytes("abc"), TSSLDgst::dgstSHA1, sha1));
    EXPECT_FALSE(c.ssl.ValidarHash(Bytes("abc"), TSSLDgst::dgstSHA1, "x" + sha1));
    EXPECT_EQ(c.ssl.CalcHash(Bytes("abc"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64),
              "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    // The message carries the short name of the digest that could not be loaded.
    EXPECT_EQ(Mensagem([&] { c.ssl.CalcHash(Bytes("abc"), TSSLDgst::dgstSHA); }),
              "Erro ao carregar Digest: sha");
    // A digest that failed to load leaves the others working.
    EXPECT_EQ(c.ssl.CalcHash(Bytes("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary), sha1);
}

TEST(TDFeOpenSSL, PublicCertificateAndVersion)
{
    ComPFX c("ecnpj.pfx");
    // The data may still be empty before a load. The comma expression then loads first and reads
    // the field afterwards, in that order.
    const std::string der = c.ssl.DadosCertificado().DERBase64.empty()
                                ? (c.ssl.CarregarCertificado(), c.ssl.DadosCertificado().DERBase64)
                                : c.ssl.DadosCertificado().DERBase64;
    TDFeSSL publico;
    publico.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    // Empty input is reported by the return value and not by an exception.
    EXPECT_FALSE(publico.CarregarCertificadoPublico(""));
    EXPECT_TRUE(publico.CarregarCertificadoPublico(der));
    // This facade was given no PFX and no password, so the CNPJ can only come from the public
    // certificate.
    EXPECT_EQ(publico.DadosCertificado().CNPJ, "11222333000181");

    // The cast holds because ComPFX selects cryOpenSSL; with another provider it would be
    // undefined behaviour.
    auto& openssl = static_cast<TDFeOpenSSL&>(c.ssl.SSLCryptClass());
    EXPECT_FALSE(openssl.OpenSSLOldVersion());
    EXPECT_EQ(openssl.Versao().rfind("OpenSSL 3", 0), 0u) << openssl.Versao();
    // The context must be available even though the provider in use is OpenSSL.
    EXPECT_NE(c.ssl.CertContextWinApi(), nullptr);
}

// --- PFX downloaded from an address, with its cache file -----------------------------------

namespace
{
// Serves one PFX of the kit (or a status) and counts the requests.
class HttpPFX : public TDFeSSLHttpClass
{
  public:
    // pedidos points to a counter owned by the test fixture, which must outlive this object. The
    // count has to live outside because the facade owns the instance that the factory creates.
    HttpPFX(TDFeSSL* ssl, int status, std::string corpo, int* pedidos)
        : TDFeSSLHttpClass(ssl), status_(status), corpo_(std::move(corpo)), pedidos_(pedidos)
    {
    }
    void Execute() override
    {
        // The base class runs first, so the canned status and body written below are what remains,
        // whatever the base left in those fields.
        TDFeSSLHttpClass::Execute();
        ++*pedidos_;
        // Recorded at the moment of the request, since the facade's own setting may be different
        // once the load is over.
        usouCertificado = Parametros().UseCertificateHTTP;
        FpHTTPResultCode = status_;
        DataResp = corpo_;
    }
    // Starts as true so that a test finding false knows Execute really recorded it.
    bool usouCertificado = true;

  private:
    int status_;
    std::string corpo_;
    int* pedidos_;
};

// A cached PFX, a fixed clock and a fake server. The order of the members matters: cache is built
// from pasta, and ssl comes after pedidos so that it is destroyed first, while the counter its
// HTTP object points to still exists. The factory captures this, so an instance must stay where it
// was built.
struct Download {
    PastaTemporaria pasta;
    std::string cache = pasta / "cache/a1.pfx";
    int pedidos = 0;
    TDFeSSL ssl;

    // The cache holds the e-CNPJ; today is set so that it expires in diasAteVencer days.
    Download(int diasAteVencer, int status, const std::string& servido, bool escritoHoje)
    {
        pasta.Escrever("cache/a1.pfx", kit::Ler("ecnpj.pfx"));
        TDFeSSL leitor;
        leitor.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        // This facade exists only to learn the expiry date. It gets the bytes directly, with no
        // address or file, so it cannot touch the cache or the request count.
        leitor.SetDadosPFX(kit::Ler("ecnpj.pfx"));
        leitor.SetSenha(kit::kSenha);
        // Dates count in days, so this is noon, diasAteVencer calendar days before the expiry
        // date. With an expiry of 50000.875 and 10 days: 50000 - 10 + 0.5 = 49990.5.
        const TDateTime hoje = std::floor(leitor.CertDataVenc()) - diasAteVencer + 0.5;
        SetDateTimeClock([hoje] { return hoje; });
        // The cache file was written today, or three days ago, by that clock.
        const TDateTimeParts p = DecodeDateTime(hoje - (escritoHoje ? 0 : 3));
        std::tm tm{};
        // A tm counts years from 1900 and months from 0.
        tm.tm_year = p.year - 1900;
        tm.tm_mon = p.month - 1;
        tm.tm_mday = p.day;
        // With noon, an hour more or less does not change the day, and the -1 below leaves it to
        // mktime to find out whether summer time applies.
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        // File times have a clock of their own whose epoch may differ from the system clock's,
        // hence the conversion.
        fs::last_write_time(cache, std::chrono::file_clock::from_sys(
                                       std::chrono::system_clock::from_time_t(std::mktime(&tm))));

        // An empty name stands for an empty body, not for a kit file.
        const std::string corpo = servido.empty() ? std::string() : kit::Ler(servido);
        TDFeSSL::TFabricas f;
        // status and corpo are captured by copy because the factory may be called after this
        // constructor has returned; this is needed for the address of pedidos.
        f.Http = [=, this](TSSLHttpLib, TDFeSSL& s) {
            return std::make_unique<HttpPFX>(&s, status, corpo, &pedidos);
        };
        // Installed before the library is chosen, so that the HTTP object comes from the factory
        // whenever it gets built.
        ssl.SetFabricas(f);
        ssl.SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetURLPFX("https://loja/a1.pfx");
        ssl.SetArquivoPFX(cache);
        ssl.SetSenha(kit::kSenha);
    }
    // Removes the fixed date, which would otherwise stay in force for the tests that follow.
    ~Download() { SetDateTimeClock({}); }
};
} // namespace

TEST(TDFeOpenSSL, CachedPFXIsUsedWhileFarFromExpiry)
{
    struct Caso {
        const char* nome;
        int dias;
        bool escritoHoje;
        int pedidos;
        const char* cacheFinal; // the kit file the cache holds at the end
    };
    // The server offers longo.pfx, which has the CNPJ of the cached ecnpj.pfx but other bytes, so
    // the final content tells whether the cache was replaced. Ten days from expiry calls for a new
    // download, unless the cache file was already written that day.
    const Caso casos[] = {
        {"20 dias: usa o cache", 20, false, 0, "ecnpj.pfx"},
        {"10 dias: baixa de novo", 10, false, 1, "longo.pfx"},
        {"10 dias, mas baixado hoje", 10, true, 0, "ecnpj.pfx"},
    };
    for (const Caso& c : casos) {
        Download d(c.dias, 200, "longo.pfx", c.escritoHoje);
        d.ssl.CarregarCertificado();
        EXPECT_EQ(d.pedidos, c.pedidos) << c.nome;
        EXPECT_EQ(d.ssl.CertCNPJ(), "11222333000181") << c.nome;
        EXPECT_TRUE(PastaTemporaria::Ler(d.cache) == kit::Ler(c.cacheFinal)) << c.nome;
        // The name with .novo must not remain beside the cache, whether or not there was a
        // download.
        EXPECT_FALSE(fs::exists(d.cache + ".novo")) << c.nome;
        if (c.pedidos) {
            // The download goes out without the client certificate, yet the facade's own setting
            // must read true afterwards.
            EXPECT_FALSE(static_cast<HttpPFX&>(d.ssl.SSLHttpClass()).usouCertificado) << c.nome;
            EXPECT_TRUE(d.ssl.UseCertificateHTTP()) << c.nome;
        }
    }
}

TEST(TDFeOpenSSL, ARefusedDownloadLeavesTheCache)
{
    struct Caso {
        int status;
        const char* servido;
        const char* erro;
    };
    // Each row is refused for a different reason: a valid PFX of another CNPJ, an HTTP error, a
    // success with an empty body, and a body that is a key file and not a PFX.
    const Caso casos[] = {
        {200, "outra-ac.pfx", "CNPJ do Certificado obtido de https://loja/a1.pfx é diferente do CNPJ atual"},
        {404, "", "Http erro 404, baixando Certificado de https://loja/a1.pfx"},
        {200, "", "Certificado obtido de https://loja/a1.pfx é inválido"},
        {200, "ecnpj.key", "Certificado obtido de https://loja/a1.pfx é inválido"},
    };
    for (const Caso& c : casos) {
        // Ten days left and a cache three days old is the combination that triggers a download, so
        // each row reaches the server's answer.
        Download d(10, c.status, c.servido, false);
        EXPECT_EQ(Mensagem([&] { d.ssl.CarregarCertificado(); }), c.erro);
        EXPECT_FALSE(d.ssl.CertificadoLido());
        EXPECT_TRUE(PastaTemporaria::Ler(d.cache) == kit::Ler("ecnpj.pfx")) << c.erro;
        // The facade points at the address and its cache again, not at the refused bytes.
        EXPECT_EQ(d.ssl.URLPFX(), "https://loja/a1.pfx");
        EXPECT_EQ(d.ssl.ArquivoPFX(), d.cache);
        // With no bytes kept, a later load has to start again from the address and the cache.
        EXPECT_TRUE(d.ssl.DadosPFX().empty());
    }
}

// Runs the installed command on the legacy container, with the password passed in the environment,
// and looks for whole lines of its output without depending on their order.
TEST(TDFeOpenSSL, DfeCheckPrintsALegacyPFX)
{
    const std::string saida =
        kit::Executar("PFX_SENHA=1234 '" + std::string(PDV_BINARY_DIR) + "/bin/dfe-check' cert '" +
                      kit::Arquivo("ecnpj-legacy.pfx") + "'");
    EXPECT_NE(saida.find("CNPJ: 11222333000181\n"), std::string::npos) << saida;
    EXPECT_NE(saida.find("titular: EMPRESA TESTE LTDA\n"), std::string::npos) << saida;
    EXPECT_NE(saida.find("certificadora: AC TESTE SERPRO\n"), std::string::npos) << saida;
}
