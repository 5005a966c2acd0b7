#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "AppFuncoes.h"
#include "Configuracao.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "ServicosSAT.h"

namespace
{

struct CasoLargura {
    const char* nome;
    // A function pointer, so one test body serves all three routines, which share this signature.
    QString (*funcao)(const QString&, int);
    const char* texto;
    int largura;
    const char* esperado;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const CasoLargura& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class Largura : public testing::TestWithParam<CasoLargura>
{
};

TEST_P(Largura, PreencheECorta)
{
    const CasoLargura& caso = GetParam();
    EXPECT_EQ(caso.funcao(QString::fromUtf8(caso.texto), caso.largura), QString::fromUtf8(caso.esperado));
}

// The routines differ when the text is too long for the width. With "ABC" and width 2,
// CompletarDireita keeps the start ("AB"), CompletarEsquerda keeps the end ("BC"), while
// ZerosEsquerda returns an overlong number whole. The accented cases prove that width counts
// letters, not UTF-8 bytes: "AÇÃO" is four letters, so width 6 adds two spaces. The last argument
// names each case, and GoogleTest requires those names to be unique and made of valid identifier
// characters.
INSTANTIATE_TEST_SUITE_P(
    Rotinas, Largura,
    testing::Values(CasoLargura{"DireitaPreenche", CompletarDireita, "ABC", 5, "ABC  "},
                    CasoLargura{"DireitaCortaNoInicio", CompletarDireita, "ABC", 2, "AB"},
                    CasoLargura{"DireitaContaLetras", CompletarDireita, "AÇÃO", 6, "AÇÃO  "},
                    CasoLargura{"DireitaLarguraZero", CompletarDireita, "ABC", 0, ""},
                    CasoLargura{"EsquerdaPreenche", CompletarEsquerda, "ABC", 5, "  ABC"},
                    CasoLargura{"EsquerdaGuardaOFim", CompletarEsquerda, "ABC", 2, "BC"},
                    CasoLargura{"EsquerdaContaLetras", CompletarEsquerda, "AÇÃO", 3, "ÇÃO"},
                    CasoLargura{"EsquerdaLarguraZero", CompletarEsquerda, "ABC", 0, ""},
                    CasoLargura{"ZerosPreenche", ZerosEsquerda, "123", 6, "000123"},
                    CasoLargura{"ZerosTextoLongoIntacto", ZerosEsquerda, "1234567", 6, "1234567"},
                    CasoLargura{"ZerosTextoVazio", ZerosEsquerda, "", 3, "000"}),
    [](const testing::TestParamInfo<CasoLargura>& info) { return info.param.nome; });

TEST(SomenteNumeros, GuardaSoOsDigitos)
{
    EXPECT_EQ(SomenteNumeros(QStringLiteral("11.222.333/0001-81")), QStringLiteral("11222333000181"));
    // The fraction and the Arabic-Indic three are numeric characters in Unicode, yet only 0 to 9
    // may pass, so nothing is left.
    EXPECT_EQ(SomenteNumeros(QStringLiteral("Ação ½ ٣")), QString());
}

TEST(ModeloPosPrinter, ReconheceOsOitoPrimeirosSemCaixa)
{
    // The result is the position in the list of names, compared without regard to case. An unknown
    // or empty name gives 0, the same value as ppTexto, so a caller cannot tell them apart.
    const struct {
        const char* nome;
        int esperado;
    } casos[] = {{"ppTexto", 0},
                 {"PPESCPOSEPSON", 1},
                 {"ppescbematech", 2},
                 {"ppEscDaruma", 3},
                 {"ppEscVox", 4},
                 {"ppEscDiebold", 5},
                 {"ppEscEpsonP2", 6},
                 {"ppCustomPos", 7},
                 {"ppEscPosStar", 0},
                 {"ppExterno", 0},
                 {"", 0},
                 {"epson", 0}};
    for (const auto& caso : casos)
        EXPECT_EQ(ModeloPosPrinter(QString::fromUtf8(caso.nome)), caso.esperado) << caso.nome;
}

TEST(LoteNFCe, DataHoraLoteENumeroLoteEvento)
{
    const QDateTime fimDe2021(QDate(2021, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(DataHoraLote(fimDe2021), QStringLiteral("20211231235958"));
    // The number drops the century and the seconds of the batch text: 20211231235958 becomes 21 12
    // 31 23 59.
    EXPECT_EQ(NumeroLoteEvento(fimDe2021), 2112312359);
    // From 2022 on the number passes 32 bits and must still be the moment's digits.
    const QDateTime marco2024(QDate(2024, 3, 5), QTime(9, 7, 0));
    // Above 2147483647, the largest signed 32-bit value, so the result has to be held in 64 bits;
    // the LL suffix keeps the expected side equally wide.
    EXPECT_EQ(NumeroLoteEvento(marco2024), 2403050907LL);
}

TEST(ValorNaLista, ComparaAoDecimoMilesimo)
{
    const std::vector<double> aceitos = {100, 110, 150, 301, 302};
    EXPECT_TRUE(ValorNaLista(aceitos, Money(150)));
    EXPECT_FALSE(ValorNaLista(aceitos, Money::Parse("150,5")));
    EXPECT_FALSE(ValorNaLista({}, Money(150)));
    // As doubles, 0.1 + 0.2 is slightly more than 0.3, so an exact comparison would reject this
    // value; at four decimals both are 0.3000.
    EXPECT_TRUE(ValorNaLista({0.1 + 0.2}, Money::Parse("0,3")));
}

class SerialVolumeTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        const char* raiz = std::getenv("PDV_ROOT");
        // Copied into a string because a later setenv may invalidate the pointer from getenv. The
        // optional keeps "unset" apart from "set but empty", so TearDown can restore either state.
        antigo_ = raiz ? std::optional<std::string>(raiz) : std::nullopt;
    }
    void TearDown() override
    {
        if (antigo_)
            setenv("PDV_ROOT", antigo_->c_str(), 1);
        else
            unsetenv("PDV_ROOT");
    }
    std::optional<std::string> antigo_;
};

TEST_F(SerialVolumeTest, OitoDigitosHexadecimais)
{
    // The serial needs a root that exists, and the temporary folder does on any machine. Its value
    // varies, so the test checks the format and that a second call repeats it.
    setenv("PDV_ROOT", std::filesystem::temp_directory_path().c_str(), 1);
    const QString serie = SerialVolume(QLatin1Char('C'));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(serie).hasMatch())
        << serie.toStdString();
    EXPECT_EQ(serie, SerialVolume(QLatin1Char('C')));
}

TEST_F(SerialVolumeTest, RaizInexistenteDaZeros)
{
    setenv("PDV_ROOT", "/nao/existe/pdv-raiz", 1);
    EXPECT_EQ(SerialVolume(QLatin1Char('C')), QStringLiteral("00000000"));
}

// Records the order of the security settings a component receives.
class NFeGravador : public TZURoNFeNaoImplementado
{
  public:
    // Each override notes its call and then forwards to the base, so the final values can be
    // checked as well as the order.
    void SetSSLLib(TSSLLib v) override
    {
        chamadas.push_back("lib");
        TZURoNFeNaoImplementado::SetSSLLib(v);
    }
    void SetSSLCryptLib(TSSLCryptLib v) override
    {
        chamadas.push_back("crypt");
        TZURoNFeNaoImplementado::SetSSLCryptLib(v);
    }
    void SetSSLHttpLib(TSSLHttpLib v) override
    {
        chamadas.push_back("http");
        TZURoNFeNaoImplementado::SetSSLHttpLib(v);
    }
    void SetSSLXmlSignLib(TSSLXmlSignLib v) override
    {
        chamadas.push_back("xml");
        TZURoNFeNaoImplementado::SetSSLXmlSignLib(v);
    }
    std::vector<std::string> chamadas;
};

TEST(ConfigurarSSLLib, AplicaAsBibliotecasDaEscolha)
{
    const struct {
        const char* nome;
        TSSLLib lib;
        TSSLCryptLib crypt;
        TSSLHttpLib http;
        TSSLXmlSignLib xml;
        // The calls expected after the common first round, in the order this choice makes them.
        std::vector<std::string> segundaOrdem;
    } casos[] = {
        {"OPENSSL",
         TSSLLib::libOpenSSL,
         TSSLCryptLib::cryOpenSSL,
         TSSLHttpLib::httpOpenSSL,
         TSSLXmlSignLib::xsLibXml2,
         {"lib", "crypt", "http", "xml"}},
        {"CAPICOM",
         TSSLLib::libCapicom,
         TSSLCryptLib::cryCapicom,
         TSSLHttpLib::httpWinINet,
         TSSLXmlSignLib::xsMsXmlCapicom,
         {"lib", "crypt", "http", "xml"}},
        {"openssl",
         TSSLLib::libWinCrypt,
         TSSLCryptLib::cryWinCrypt,
         TSSLHttpLib::httpWinHttp,
         TSSLXmlSignLib::xsMsXml,
         {"lib", "xml", "crypt", "http"}},
        {"",
         TSSLLib::libWinCrypt,
         TSSLCryptLib::cryWinCrypt,
         TSSLHttpLib::httpWinHttp,
         TSSLXmlSignLib::xsMsXml,
         {"lib", "xml", "crypt", "http"}},
    };
    for (const auto& caso : casos) {
        // A fresh recorder for each case, since the call list only grows.
        NFeGravador nfe;
        ConfigurarSSLLib(nfe, QString::fromUtf8(caso.nome));
        EXPECT_EQ(nfe.SSLLib, caso.lib) << caso.nome;
        EXPECT_EQ(nfe.SSLCryptLib, caso.crypt) << caso.nome;
        EXPECT_EQ(nfe.SSLHttpLib, caso.http) << caso.nome;
        EXPECT_EQ(nfe.SSLXmlSignLib, caso.xml) << caso.nome;
        // Every choice starts with the same four calls, followed by its own round. For "OPENSSL"
        // that makes eight: lib, xml, crypt, http, lib, crypt, http, xml. The name is matched
        // exactly, so "openssl" ends with the WinCrypt set, just like an empty name.
        std::vector<std::string> esperado = {"lib", "xml", "crypt", "http"};
        esperado.insert(esperado.end(), caso.segundaOrdem.begin(), caso.segundaOrdem.end());
        EXPECT_EQ(nfe.chamadas, esperado) << caso.nome;
    }
}

TEST(ConfigurarSSLType, SoTLS12PeloNomeExato)
{
    TZURoNFeNaoImplementado nfe;
    ConfigurarSSLType(nfe, QStringLiteral("LT_TLSV1_2"));
    EXPECT_EQ(nfe.SSLType, TSSLType::LT_TLSv1_2);
    // Differs only in the lowercase v. Reusing the component shows that an unrecognised name
    // actively sets LT_all and does not leave the earlier TLS 1.2 in place.
    ConfigurarSSLType(nfe, QStringLiteral("LT_TLSv1_2"));
    EXPECT_EQ(nfe.SSLType, TSSLType::LT_all);
}

// The preview outlives the call here, so its settings can be read afterwards.
class PreviewGuardado : public IFrmPDVPrint
{
  public:
    // Holds a reference, so the target must outlive this object; the settings are forwarded there,
    // while ShowModal only counts and never blocks the test.
    explicit PreviewGuardado(TFrmPDVPrintNaoImplementado& destino) : destino_(destino) {}
    void SetModelo(int modelo) override { destino_.SetModelo(modelo); }
    void SetPorta(const QString& porta) override { destino_.SetPorta(porta); }
    void Adicionar(const QString& texto) override { destino_.Adicionar(texto); }
    void ShowModal() override { ++mostrado; }
    int mostrado = 0;

  private:
    TFrmPDVPrintNaoImplementado& destino_;
};

TEST(ImprimirTexto, EntregaAsLinhasComoUmTexto)
{
    TRConfiguracao configuracao;
    configuracao.ModeloEscPos = QStringLiteral("ppEscBematech");
    configuracao.PortaImpressora = QStringLiteral("/dev/usb/lp0");
    TFrmPDVPrintNaoImplementado guardado;
    // The two lines must arrive in a single Adicionar call, joined by one line feed with none at
    // the end. The factory hands over ownership of the preview, which is why the results are read
    // from guardado.
    ImprimirTexto(configuracao, {QStringLiteral("linha 1"), QStringLiteral("linha 2")},
                  [&guardado] { return std::make_unique<PreviewGuardado>(guardado); });
    EXPECT_EQ(guardado.FModelo, 2);
    EXPECT_EQ(guardado.FPorta, QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(guardado.FTexto, QStringList{QStringLiteral("linha 1\nlinha 2")});
}

TEST(EnviarRespostaFiscal, PreencheAChaveECNPJDaConfiguracao)
{
    TRConfiguracao configuracao;
    configuracao.MFE_Chave = QStringLiteral("chave-mfe");
    configuracao.CNPJ = QStringLiteral("11222333000181");
    TZURoIntegradorNaoImplementado integrador;
    // The key and CNPJ are not passed as arguments, so they can only come from the configuration;
    // the empty arguments must stay empty in the reply.
    EnviarRespostaFiscal(integrador, configuracao, 0, {}, {}, {}, {}, {}, QStringLiteral("3524"));
    const TRespostaFiscal& r = integrador.UltimaResposta;
    EXPECT_EQ(r.ChaveAcessoValidador, QStringLiteral("chave-mfe"));
    EXPECT_EQ(r.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(r.IDFila, 0);
    EXPECT_EQ(r.ChaveAcesso, QStringLiteral("3524"));
    EXPECT_TRUE(r.Nsu.isEmpty());
}

} // namespace
