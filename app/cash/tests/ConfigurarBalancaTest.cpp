#include "ConfigurarBalanca.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AppGetConnect.h"
#include "IniFile.h"

namespace
{

// A temporary $PDV_ROOT without an INI file, the previous one restored after.
class ConfigurarBalancaTest : public ::testing::Test
{
  protected:
    // Must run before anything asks for CaminhoIni(), which the tests expect to lie under this
    // root.
    void SetUp() override
    {
        FAnterior = qgetenv("PDV_ROOT");
        qputenv("PDV_ROOT", FRaiz.path().toUtf8());
    }
    void TearDown() override { qputenv("PDV_ROOT", FAnterior); }

    std::unique_ptr<TConfigurarBalanca> Nova()
    {
        auto l = std::make_unique<TConfigurarBalanca>(std::make_unique<TZURoBALNaoImplementado>(),
                                                      "balanca.log", "porta.log");
        // Records the wait instead of sleeping, so the tests lose no time and can count the waits.
        l->Esperar = [this](int ms) { esperas.push_back(ms); };
        return l;
    }
    std::string Chave(const char* chave)
    {
        // Opens the file anew at each call, so it sees what was written to it; "?" tells a missing
        // key from an empty one.
        return platform::TIniFile(CaminhoIni().toStdString()).ReadString("BALANCA", chave, "?");
    }

    std::vector<int> esperas;

  private:
    QTemporaryDir FRaiz;
    QByteArray FAnterior;
};

} // namespace

TEST_F(ConfigurarBalancaTest, MissingIniIsCreatedFromTheWindowsDefaultsAndReadBack)
{
    auto l = Nova();
    l->Carregar();
    // Creating the file costs one wait of 500 ms.
    EXPECT_EQ(esperas, std::vector<int>{500});
    EXPECT_EQ(Chave("Modelo"), "balNenhum");
    EXPECT_EQ(Chave("Porta"), "COM1");
    EXPECT_EQ(Chave("TimeOut"), "2000");
    EXPECT_EQ(Chave("Baudrate"), "9600");
    EXPECT_EQ(Chave("MascaraBalanca"), "2CCCC0TTTTTTDV");
    EXPECT_EQ(l->Campos.Baud, "9600");
    EXPECT_EQ(l->Campos.TimeOut, "2000");
    EXPECT_EQ(l->ArqLog(), "balanca.log");
    // The cast holds because Nova() hands over exactly this type.
    auto& balanca = static_cast<TZURoBALNaoImplementado&>(l->Balanca());
    EXPECT_EQ(balanca.FArqLOG, "balanca.log");
    EXPECT_EQ(balanca.FDevice.FArqLOG, "porta.log");
    EXPECT_EQ(balanca.FDevice.FTimeOut, 2); // seconds of the 2000 ms field

    // Keys read back trimmed; a missing baud rate reads as 4800.
    {
        platform::TIniFile ini(CaminhoIni().toStdString());
        ini.WriteString("BALANCA", "Modelo", " balToledo ");
        ini.WriteString("BALANCA", "Porta", "/dev/ttyUSB0");
        ini.WriteString("BALANCA", "TimeOut", "500");
        ini.DeleteKey("BALANCA", "Baudrate");
    }
    // A new object has to take everything from the file; esperas belongs to the fixture and keeps
    // the first wait.
    l = Nova();
    l->Carregar();
    EXPECT_EQ(esperas.size(), 1u); // the file exists now: no wait
    EXPECT_EQ(l->Campos.Modelo, "balToledo");
    EXPECT_EQ(l->Campos.Porta, "/dev/ttyUSB0");
    EXPECT_EQ(l->Campos.Baud, "4800");
    EXPECT_EQ(static_cast<TZURoBALNaoImplementado&>(l->Balanca()).FModelo, TZURoBALModelo::balToledo);
    // 500 ms is less than a whole second and is raised to 1, where 2000 ms gave 2.
    EXPECT_EQ(static_cast<TZURoBALNaoImplementado&>(l->Balanca()).FDevice.FTimeOut, 1); // at least 1 s

    // Saving: letters in the time-out or the baud rate save the defaults.
    l->Campos.TimeOut = "2s";
    // The fallback here is 4800, as for a missing key, and not the 9600 written when the file is
    // created.
    l->Campos.Baud = "rápido";
    l->Campos.Porta = " COM3 ";
    l->Salvar();
    EXPECT_EQ(Chave("TimeOut"), "2000");
    EXPECT_EQ(Chave("Baudrate"), "4800");
    EXPECT_EQ(Chave("Porta"), "COM3");
}

TEST_F(ConfigurarBalancaTest, ReadableAnswerAndMessages)
{
    // Each byte is followed by a space. Printable characters stand for themselves, but quotes, the
    // backtick, control bytes and those from 127 up become "#" and their decimal value: 0x02 gives
    // "#2 ", 0xC8 gives "#200 ". A space thus yields two spaces. The first literal is split after
    // \x02 because a hex escape would otherwise swallow the digits that follow.
    const struct {
        QByteArray resposta;
        const char* legivel;
    } respostas[] = {
        {QByteArray("\x02"
                    "001.250\r"),
         "#2 0 0 1 . 2 5 0 #13 "},
        {QByteArray("a\"b"), "a #34 b "},
        {QByteArray("'`~ !#&(_"), "#39 #96 ~   ! # & ( _ "},
        {QByteArray("\xC8\x7F", 2), "#200 #127 "},
        {QByteArray(), ""},
    };
    for (const auto& r : respostas)
        EXPECT_EQ(TConfigurarBalanca::RespostaLegivel(r.resposta), QString::fromUtf8(r.legivel)) << r.legivel;

    const QString antes = "anterior";
    // The number is either a weight or a negative code. A code without a message of its own, such
    // as -11, keeps the text shown before.
    const struct {
        double peso;
        const char* mensagem;
    } mensagens[] = {
        {1.25, "Leitura OK !"},
        {0, "TimeOut !\r\nColoque o produto sobre a Balança!"},
        {-9, "TimeOut !\r\nColoque o produto sobre a Balança!"},
        {-1, "Peso Instavel ! \r\nTente Nova Leitura"},
        {-2, "Peso Negativo !"},
        {-10, "Sobrepeso !"},
        {-11, "anterior"},
        {-0.5, "TimeOut !\r\nColoque o produto sobre a Balança!"}, // truncated to 0
    };
    for (const auto& m : mensagens)
        EXPECT_EQ(TConfigurarBalanca::MensagemLeitura(m.peso, antes), QString::fromUtf8(m.mensagem))
            << m.peso;

    // Adding or removing a model means changing this count too.
    EXPECT_EQ(TConfigurarBalanca::Modelos().size(), 36);
    EXPECT_EQ(TConfigurarBalanca::Modelos().back(), "balUranoUDC");
}

TEST_F(ConfigurarBalancaTest, ButtonsFollowTheScaleAndClosingDeactivates)
{
    auto l = Nova();
    l->Carregar();
    QString aberto;
    l->AbrirArquivo = [&](const QString& a) { aberto = a; };
    EXPECT_TRUE(l->AtivarHabilitado);
    EXPECT_FALSE(l->LerPesoHabilitado);
    EXPECT_FALSE(l->DesativarHabilitado);
    l->Ativar();
    EXPECT_FALSE(l->ConfiguracoesHabilitadas);
    EXPECT_FALSE(l->AtivarHabilitado);
    EXPECT_TRUE(l->LerPesoHabilitado);
    EXPECT_TRUE(l->DesativarHabilitado);

    // During the reading the three buttons are off; afterwards as before.
    std::vector<bool> durante;
    // LerPeso calls this while it is reading, so the flags are sampled midway. Were it not called,
    // durante would stay empty and the comparison below would fail.
    l->ProcessarMensagens = [&] {
        durante = {l->AtivarHabilitado, l->LerPesoHabilitado, l->DesativarHabilitado};
    };
    l->LerPeso();
    EXPECT_EQ(durante, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(l->LerPesoHabilitado);
    EXPECT_TRUE(l->DesativarHabilitado);

    l->Desativar();
    EXPECT_TRUE(l->ConfiguracoesHabilitadas);
    EXPECT_TRUE(l->AtivarHabilitado);
    // Hands the log's name to AbrirArquivo, which only notes it here.
    l->LerArquivo();
    EXPECT_EQ(aberto, "balanca.log");
}
