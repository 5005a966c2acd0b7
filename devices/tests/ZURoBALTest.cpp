/*
 * Exercises the scale component from its text rules up to the installed commands. The first tests
 * need no port: the generic field parser, model selection and kept settings. The later ones put a
 * ScaleEmulator on a pseudo-terminal, give it rules, start it through Balanca and then compare the
 * weight, the bytes the emulator received and, where a time limit matters, the time spent.
 * Monitoring is driven by ticking the timer by hand, and the last command test runs emulator and
 * reader as separate processes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "ScaleEmulator.h"
#include "ZURoBALTabela.h"
#include "ZURoBALToledo.h"
#include "ZURoDevice.h"
#include "ZURoException.h"

using namespace tabela;
using M = TZURoBALModelo;
using Regra = ScaleEmulator::Regra;

namespace
{
long long agoraMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so differences between two calls
    // are real elapsed time.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string arquivoTemporario(const std::string& nome)
{
    // The process id in the name keeps test processes running side by side from sharing a log.
    const auto caminho =
        std::filesystem::path(testing::TempDir()) / (nome + "_" + std::to_string(::getpid()) + ".log");
    // A leftover from an earlier process with the same id would let the log searches match old
    // text. Removing a file that is not there is no error.
    std::filesystem::remove(caminho);
    return caminho.string();
}

std::string lerArquivo(const std::string& caminho)
{
    // Binary mode keeps the \r\n of the log and the control bytes as they are. A file that cannot
    // be opened comes back as an empty string.
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A scale of the given model on the emulator's pseudo-terminal.
struct Balanca {
    // Give the emulator its rules before building this, because the constructor starts it. The
    // emulator is not owned here: declare it first, so that it outlives the component using its
    // terminal.
    explicit Balanca(TZURoBALModelo modelo, ScaleEmulator& emulador)
    {
        // The model comes first because a model change resets serial settings, as the baud check
        // further down shows.
        bal.SetModelo(modelo);
        bal.SetPorta(emulador.Caminho());
        emulador.Iniciar();
    }
    TZURoBAL bal;
};

// A rule that waits for pedido and then answers with resposta.
Regra responder(const std::string& pedido, const std::string& resposta)
{
    Regra r;
    r.Pedido = pedido;
    r.Resposta = resposta;
    return r;
}

Regra transmitir(const std::string& quadro, int periodoMs)
{
    // Pedido stays empty: the frame goes out by itself every periodoMs, with no request from the
    // component.
    Regra r;
    r.Resposta = quadro;
    r.PeriodoMs = periodoMs;
    return r;
}
} // namespace

// --- the generic parser ------------------------------------------------------------

class GenericParser : public testing::TestWithParam<Linha>
{
};

TEST_P(GenericParser, ReadsTheField)
{
    EXPECT_DOUBLE_EQ(Interpretar(GetParam()), GetParam().Esperado);
}

// The last number is a length, not an end position: 4 and 7 take seven characters from the 4th, so
// ABC001.250XYZ yields 001.250. A start below 1 counts as 1. An empty reply gives 0, but a reply
// too short to reach the field, AB with start 4, gives -9. An exponent is garbled text, so 1e3 is
// 0 and not 1000.
INSTANTIATE_TEST_SUITE_P(
    Generic, GenericParser,
    testing::Values(Linha{"NoPositions", M::balGenerica, "ABC001.250XYZ", 0},
                    Linha{"DecimalField", M::balGenerica, "ABC001.250XYZ", 1.25, {}, ',', 4, 7},
                    Linha{"IntegerField", M::balGenerica, "ABC001250XYZ", 1.25, {}, ',', 4, 6},
                    Linha{"CommaField", M::balNenhum, "ABC001,250XYZ", 1.25, {}, ',', 4, 7},
                    Linha{"BlanksTrimmed", M::balGenerica, "ABC  1.250XYZ", 1.25, {}, ',', 4, 7},
                    Linha{"StartBelowOne", M::balGenerica, "1.250XYZ", 1.25, {}, ',', -3, 5},
                    Linha{"Unstable", M::balGenerica, "IIIIII", -1, {}, ',', 1, 6},
                    Linha{"Overload", M::balGenerica, "SSSSSS", -10, {}, ',', 1, 6},
                    Linha{"Negative", M::balGenerica, "NNNNNN", -2, {}, ',', 1, 6},
                    Linha{"OtherLetters", M::balGenerica, "XYZ", 0, {}, ',', 1, 6},
                    Linha{"EmptyReply", M::balGenerica, "", 0, {}, ',', 1, 6},
                    Linha{"EmptyFieldIsAReadError", M::balGenerica, "AB", -9, {}, ',', 4, 6},
                    Linha{"GarbledStrayLetter", M::balGenerica, "ABC1.2x5", 0, {}, ',', 4, 5},
                    Linha{"GarbledTwoSeparators", M::balGenerica, "ABC1,2.5", 0, {}, ',', 4, 5},
                    Linha{"GarbledLoneSign", M::balGenerica, "ABC-", 0, {}, ',', 4, 5},
                    Linha{"GarbledExponent", M::balGenerica, "ABC1e3", 0, {}, ',', 4, 5},
                    Linha{"GarbledNoise", M::balGenerica, "ABC\xFF\x80", 0, {}, ',', 4, 5}),
    NomeLinha);

// --- the component without a port ------------------------------------------------------

TEST(ZURoBALTest, ModelSelectsItsProtocolAndResetsTheSerialSettings)
{
    TZURoBAL bal;
    EXPECT_EQ(bal.ModeloStr(), "Generica");
    EXPECT_EQ(bal.Porta(), "COM1");
    EXPECT_EQ(bal.Intervalo(), 200);
    bal.Device().SetBaud(19200);
    bal.SetModelo(M::balWeightechWT27R_ETH);
    EXPECT_EQ(bal.ModeloStr(), "WeightechWT27R_ETH");
    // The 19200 set above is gone: selecting a model puts the baud back to 9600, so serial
    // settings have to be made after the model.
    EXPECT_EQ(bal.Device().Baud(), 9600);
    bal.SetModelo(M::balUranoPOP);
    EXPECT_EQ(bal.ModeloStr(), "Urano");
    // A number that matches no model falls back to the generic protocol instead of raising.
    bal.SetModelo(static_cast<M>(200));
    EXPECT_EQ(bal.ModeloStr(), "Generica");

    TZURoBALModelo modelo{};
    ASSERT_TRUE(TZURoBALModeloFromName("balToledo9091_8530_8540", modelo));
    EXPECT_EQ(modelo, M::balToledo9091_8530_8540);
    // Pins the numeric value too, so inserting a model ahead of this one in the enumeration fails
    // here.
    EXPECT_EQ(static_cast<int>(modelo), 20);
    EXPECT_EQ(TZURoBALModeloToName(M::balUranoUDC), "balUranoUDC");
    // Names are matched with their bal prefix; the display name alone is not accepted.
    EXPECT_FALSE(TZURoBALModeloFromName("Toledo", modelo));

    EXPECT_THROW(TZURoBALClass(nullptr), EZURoException);
}

TEST(ZURoBALTest, PositionsSurviveModelChangesUnlessNoneWereGiven)
{
    TZURoBAL bal;
    bal.SetModelo(M::balLibratek);
    EXPECT_EQ(bal.PosIni(), 7); // mended: a model's own positions are kept
    EXPECT_EQ(bal.PosFim(), 9);

    // Positions set by the caller replace those of Libratek and then hold through the change to
    // Marte, together with separator and log name.
    bal.SetPosIni(4);
    bal.SetPosFim(7);
    bal.SetSeparadorDecimal('.');
    bal.SetArqLOG("x.log");
    bal.SetModelo(M::balMarte);
    EXPECT_EQ(bal.PosIni(), 4);
    EXPECT_EQ(bal.PosFim(), 7);
    EXPECT_EQ(bal.SeparadorDecimal(), '.');
    EXPECT_EQ(bal.ArqLOG(), "x.log");
    // Shows the kept positions at work: seven characters from the 4th are 001.250.
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("ABC001.250"), 1.25);
}

TEST(ZURoBALTest, MonitoringTimerRunsOnlyWhenActiveMonitoringAndPositiveInterval)
{
    ScaleEmulator emulador;
    Balanca b(M::balFilizola, emulador);
    TZURoBAL& bal = b.bal;
    bal.SetMonitorarBalanca(true);
    // Monitoring is wanted but the component is not active yet, so the timer has to wait for
    // Ativar.
    EXPECT_FALSE(bal.Timer().Enabled());
    bal.Ativar();
    EXPECT_TRUE(bal.Timer().Enabled());
    // A zero interval stops the timer without clearing the monitoring wish, so a positive one
    // restarts it at once.
    bal.SetIntervalo(0);
    EXPECT_FALSE(bal.Timer().Enabled());
    bal.SetIntervalo(300);
    EXPECT_TRUE(bal.Timer().Enabled());
    EXPECT_EQ(bal.Timer().Interval(), 300);

    // A model change is refused while active; the same model is no change.
    EXPECT_THROW(bal.SetModelo(M::balToledo), EZURoException);
    EXPECT_EQ(bal.ModeloStr(), "Filizola");
    EXPECT_NO_THROW(bal.SetModelo(M::balFilizola));

    // Only Toledo sends a price.
    try {
        bal.EnviarPrecoKg(Money(10));
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Modelo Filizola não possui essa funcionalidade");
    }
    // The refused price must not close a component that was already active.
    EXPECT_TRUE(bal.Ativo());
    bal.Desativar();
    EXPECT_FALSE(bal.Timer().Enabled());
    EXPECT_FALSE(bal.Device().Ativo());
}

TEST(ZURoBALTest, APortThatDoesNotOpenRaisesAndRestoresTheState)
{
    TZURoBAL bal;
    bal.SetModelo(M::balToledo);
    bal.SetPorta("/dev/pts/no-such-terminal");
    bal.SetMonitorarBalanca(true);
    // LePeso opens the port of a closed component itself, so the failure to open comes out of this
    // call. The monitoring flag, on before the call, must be on again afterwards.
    EXPECT_ANY_THROW(bal.LePeso(500));
    EXPECT_FALSE(bal.Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());
    EXPECT_ANY_THROW(bal.EnviarPrecoKg(Money(1), 500));
    EXPECT_FALSE(bal.Ativo());
}

// A scale port that names a plain file (or, on the file channel, a path that does not exist) is
// refused with a message naming the port, and the file is left byte for byte as it was.
TEST(ZURoBALTest, APortNamingAPlainFileIsRefusedAndTheFileUntouched)
{
    const std::string pasta =
        (std::filesystem::path(testing::TempDir()) / ("bal-arquivo-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(pasta);
    const std::string arquivo = pasta + "/dados.bin";
    // A megabyte of bytes that depend on their position: truncation, an overwritten start or a few
    // inserted bytes would show in the comparison.
    std::string conteudo(1 << 20, '\0');
    for (size_t i = 0; i < conteudo.size(); ++i)
        conteudo[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The stream is a temporary, closed and flushed at the end of this statement, before a port is
    // tried on the file.
    std::ofstream(arquivo, std::ios::binary) << conteudo;
    const std::string ausente = pasta + "/ausente.txt";
    const char* antes = std::getenv("PDV_PORTAS");
    // Copied because setenv may invalidate the pointer from getenv; afterwards antes only tells
    // whether the variable existed, to choose between restoring and removing it.
    const std::string portasAntes = antes ? antes : "";
    ::setenv("PDV_PORTAS", ("COM7=" + arquivo).c_str(), 1);
    // Four ways to name a port: the bare path, the FILE: channel, a COM name mapped through
    // PDV_PORTAS, and a path with no file behind it.
    for (const std::string& porta : {arquivo, "FILE:" + arquivo, std::string("COM7"), ausente}) {
        SCOPED_TRACE(porta);
        TZURoBAL bal;
        bal.SetModelo(M::balToledo);
        bal.SetPorta(porta);
        std::string erro;
        try {
            bal.LePeso(500);
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // Also fails when LePeso raised nothing, since erro is then empty.
        EXPECT_NE(erro.find("A porta da balança \"" + porta + "\" não é um dispositivo"), std::string::npos)
            << erro;
        EXPECT_FALSE(bal.Ativo());
    }
    if (antes)
        ::setenv("PDV_PORTAS", portasAntes.c_str(), 1);
    else
        ::unsetenv("PDV_PORTAS");
    // The refusal has to come before anything that would create the missing file.
    EXPECT_FALSE(std::filesystem::exists(ausente));
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of binary text.
    EXPECT_TRUE(lerArquivo(arquivo) == conteudo);

    // The command as a user would run it.
    const std::string comando = std::string(PDV_BINARY_DIR) + "/bin/scale-read --modelo balToledo --porta " +
                                arquivo + " --timeout 500 >/dev/null 2>&1";
    // Only a failure to start a shell gives -1; the exit code of the command is not judged here,
    // the file contents are.
    EXPECT_NE(std::system(comando.c_str()), -1);
    EXPECT_TRUE(lerArquivo(arquivo) == conteudo);
    std::filesystem::remove_all(pasta);
}

// --- on a pseudo-terminal with the scale emulator ------------------------------------------

TEST(ZURoBALPortaTest, ToledoReadsAndLogsOnAClosedComponent)
{
    ScaleEmulator emulador;
    emulador.AdicionarRegra(responder("\x05", STX + "001.250" + ETX));
    Balanca b(M::balToledo, emulador);
    TZURoBAL& bal = b.bal;
    const std::string log = arquivoTemporario("balanca_toledo");
    bal.SetArqLOG(log);
    // Switched on before the read so that the check below can prove LePeso puts it back.
    bal.SetMonitorarBalanca(true);
    int chamadas = 0;
    bal.SetOnLePeso([&](double peso, const Bytes& resposta) {
        ++chamadas;
        EXPECT_DOUBLE_EQ(peso, 1.25);
        EXPECT_EQ(resposta, STX + "001.250" + ETX);
    });

    EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.25);
    EXPECT_EQ(chamadas, 1);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device().Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());
    // Exactly one request byte: a stable first answer ends the read without asking again.
    EXPECT_EQ(emulador.Recebido(), "\x05");

    const std::string texto = lerArquivo(log);
    const std::string prefixo = R"(-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d - )";
    const std::string hora = R"(\d\d:\d\d:\d\d:\d\d\d)";
    EXPECT_TRUE(std::regex_search(texto, std::regex(prefixo + "\r\n-{80}\r\nATIVAR - \\d\\d/\\d\\d/\\d\\d " +
                                                    hora + " - Modelo: Toledo - Porta: " +
                                                    emulador.Caminho() + " {9}Device: .*\r\n-{80}\r\n\r\n")))
        << texto;
    EXPECT_TRUE(std::regex_search(texto, std::regex(prefixo + " - " + hora + " TX -> \x05\r\n"))) << texto;
    // The literal is split after \x02 because a hex escape takes in as many hex digits as follow,
    // and the weight begins with digits.
    EXPECT_TRUE(std::regex_search(texto, std::regex(prefixo + " - " + hora +
                                                    " RX <- \x02"
                                                    "001\\.250\x03\r\n")))
        << texto;
    // A plain search suffices as this part holds no time. The log writes the weight with a comma,
    // 1,25, whatever the point in the reply.
    EXPECT_NE(texto.find(" - " + std::string(14, ' ') + "UltimoPesoLido: 1,25 - Resposta: " + STX +
                         "001.250" + ETX + " - Protocolo: Protocolo B\r\n"),
              std::string::npos)
        << texto;
}

TEST(ZURoBALPortaTest, ToledoSendsThePricePerKilogram)
{
    ScaleEmulator emulador;
    // The price travels as six digits of cents, 12,34 becoming 001234. Only a lone \x06 counts as
    // acceptance; the second rule answers with two, and EnviarPrecoKg returns false.
    emulador.AdicionarRegra(responder(STX + "001234" + ETX, "\x06"));
    emulador.AdicionarRegra(responder(STX + "001235" + ETX, "\x06\x06"));
    Balanca b(M::balToledo, emulador);
    TZURoBAL& bal = b.bal;

    EXPECT_TRUE(bal.EnviarPrecoKg(Money::Parse("12,34"), 1000));
    EXPECT_EQ(emulador.Recebido(), STX + "001234" + ETX);
    EXPECT_FALSE(bal.EnviarPrecoKg(Money::Parse("12,35"), 1000));
    EXPECT_FALSE(bal.Ativo());

    // Mended: a price the six digits cannot hold is refused, nothing is sent.
    emulador.LimparRecebido();
    // 10000 is 1000000 in cents, seven digits; the largest price that fits is 9999,99.
    EXPECT_THROW(bal.EnviarPrecoKg(Money(10000), 1000), EZURoException);
    EXPECT_EQ(emulador.Recebido(), "");
    EXPECT_FALSE(bal.Ativo());
}

TEST(ZURoBALPortaTest, FilizolaWaitLoopRetriesAnUnstableScaleUntilTheTimeOut)
{
    ScaleEmulator emulador;
    emulador.AdicionarRegra(responder("\x05", STX + "IIIII" + ETX));
    Balanca b(M::balFilizola, emulador);
    const long long inicio = agoraMs();
    EXPECT_DOUBLE_EQ(b.bal.LePeso(1200), -1);
    const long long decorrido = agoraMs() - inicio;
    // The lower bound proves the retries last the whole time-out; the upper one leaves a further
    // 1200 ms for the last read and a busy machine.
    EXPECT_GE(decorrido, 1200);
    EXPECT_LT(decorrido, 1200 + 1200);
    EXPECT_GE(emulador.Recebido().size(), 3u); // asked again and again
}

TEST(ZURoBALPortaTest, FilizolaWaitLoopGivesUpOnASilentScale)
{
    ScaleEmulator emulador;
    // The emulator has no rules, so the request is taken in and never answered.
    Balanca b(M::balFilizola, emulador);
    const long long inicio = agoraMs();
    // Silence gives -9 and ends the loop, unlike the unstable answer of the previous test, which
    // is asked for again.
    EXPECT_DOUBLE_EQ(b.bal.LePeso(1200), -9);
    const long long decorrido = agoraMs() - inicio;
    EXPECT_GE(decorrido, 1000);
    EXPECT_LT(decorrido, 1200 + 1200);
    EXPECT_EQ(emulador.Recebido(), "\x05"); // one request, one read
}

TEST(ZURoBALPortaTest, LucasTecVotesOnItsLastThreeFrames)
{
    const auto quadro = [](const std::string& liquido) {
        return STX + "PB 2.000 kg B TA 0.000 kg T PL " + liquido + " kg L" + CR;
    };
    {
        ScaleEmulator emulador;
        // The odd 0.500 comes first, outside the last three frames, so it has no say. Sending the
        // reply in pieces 30 ms apart checks that the reader keeps collecting until the frames are
        // complete.
        Regra r = responder("\x05", quadro("0.500") + quadro("1.250") + quadro("1.250") + quadro("1.250"));
        r.Pedacos = 4;
        r.IntervaloPedacosMs = 30;
        emulador.AdicionarRegra(r);
        Balanca b(M::balLucasTec, emulador);
        EXPECT_DOUBLE_EQ(b.bal.LePeso(1000), 1.25);
    }
    {
        ScaleEmulator emulador;
        // The last three are now 1.250, 1.250 and 1.300. Two out of three is not enough: they must
        // all agree, or the result is -1.
        emulador.AdicionarRegra(
            responder("\x05", quadro("1.250") + quadro("1.250") + quadro("1.250") + quadro("1.300")));
        Balanca b(M::balLucasTec, emulador);
        EXPECT_DOUBLE_EQ(b.bal.LePeso(1000), -1);
    }
}

TEST(ZURoBALPortaTest, Toledo2180VotesOnItsLastThreeOfFiveFrames)
{
    // Only the first and the fifth frame vary: a different first one is outside the last three and
    // does no harm, a different fifth one makes the weight unstable.
    const auto quadros = [](const char* primeiro, const char* ultimo) {
        return std::string("P`") + primeiro + CR + "P`01.250" + CR + "P`01.250" + CR + "P`01.250" + CR +
               "P`" + ultimo + CR;
    };
    ScaleEmulator estavel;
    estavel.AdicionarRegra(responder("\x05", quadros("01.200", "01.250")));
    Balanca b1(M::balToledo2180, estavel);
    EXPECT_DOUBLE_EQ(b1.bal.LePeso(1000), 1.25);

    ScaleEmulator instavel;
    instavel.AdicionarRegra(responder("\x05", quadros("01.250", "01.300")));
    Balanca b2(M::balToledo2180, instavel);
    EXPECT_DOUBLE_EQ(b2.bal.LePeso(1000), -1);
}

TEST(ZURoBALPortaTest, LibratekReadsTheStreamUntilAStableWeight)
{
    ScaleEmulator emulador;
    // Unstable packets come more than four times as often as the stable one, so the loop has to
    // read past several of them before it returns 1.25.
    emulador.AdicionarRegra(transmitir("US,GS,  001.200kg", 90));
    emulador.AdicionarRegra(transmitir("ST,GS,  001.250kg", 400));
    Balanca b(M::balLibratek, emulador);
    EXPECT_DOUBLE_EQ(b.bal.LePeso(3000), 1.25);
    EXPECT_EQ(emulador.Recebido(), ""); // nothing is ever asked

    ScaleEmulator instavel;
    instavel.AdicionarRegra(transmitir("US,GS,  001.200kg", 90));
    Balanca b2(M::balLibratek, instavel);
    // Without a stable packet the deadline ends the loop on the last reading:
    // unstable, or a read cut by the deadline.
    const long long inicio = agoraMs();
    const double peso = b2.bal.LePeso(800);
    EXPECT_TRUE(peso == -1 || peso == -9) << peso;
    EXPECT_GE(agoraMs() - inicio, 800);
}

TEST(ZURoBALPortaTest, WeighTRUTestReadsTheBytesWaiting)
{
    ScaleEmulator emulador;
    emulador.AdicionarRegra(responder("{RW}", "[1.25]"));
    Balanca b(M::balWeighTRUTest, emulador);
    EXPECT_DOUBLE_EQ(b.bal.LePeso(1000), 1.25);
    // UltimaResposta keeps the raw reply, brackets included, though the weight is read from within
    // them.
    EXPECT_EQ(b.bal.UltimaResposta(), "[1.25]");
    EXPECT_EQ(emulador.Recebido(), "{RW}");

    ScaleEmulator instavel;
    instavel.AdicionarRegra(responder("{RW}", "U"));
    Balanca b2(M::balWeighTRUTest, instavel);
    const long long inicio = agoraMs();
    EXPECT_DOUBLE_EQ(b2.bal.LePeso(600), -1);
    // U means unstable and is retried until the time-out, so the call cannot end before 600 ms.
    EXPECT_GE(agoraMs() - inicio, 600);

    ScaleEmulator mudo;
    Balanca b3(M::balWeighTRUTest, mudo);
    EXPECT_DOUBLE_EQ(b3.bal.LePeso(3000), -9);
}

TEST(ZURoBALPortaTest, ModelsSendTheirOwnRequests)
{
    struct Caso {
        TZURoBALModelo modelo;
        std::string pedido;
        std::string resposta;
    };
    const Caso casos[] = {
        {M::balMagna, "P", TAB + "P 1.250 kg" + CR},
        {M::balMagellan, "W", STX + "1.250" + ETX},
        {M::balUranoUDC, "\x04", "PESO: 01.250kg"},
        // The second purge may drop the ENQ still in the line's output queue.
        {M::balMarte, "D05", "ABC001.250XYZ"},
    };
    for (const Caso& caso : casos) {
        ScaleEmulator emulador;
        emulador.AdicionarRegra(responder(caso.pedido, caso.resposta));
        Balanca b(caso.modelo, emulador);
        // Set for each model, though it is the Marte reply, with its weight from the 4th character
        // on, that depends on them.
        b.bal.SetPosIni(4);
        b.bal.SetPosFim(7);
        EXPECT_DOUBLE_EQ(b.bal.LePeso(1000), 1.25) << b.bal.ModeloStr();
        const std::string recebido = emulador.Recebido();
        // Only the tail is compared, because an ENQ may or may not precede the request. std::min
        // keeps the start from going below zero: with one byte received and three expected it
        // becomes 0, and the comparison fails cleanly instead of substr raising.
        EXPECT_EQ(recebido.substr(recebido.size() - std::min(recebido.size(), caso.pedido.size())),
                  caso.pedido)
            << b.bal.ModeloStr();
    }
}

TEST(ZURoBALPortaTest, MonitoringReadsOnlyWhatTheScaleSentByItself)
{
    ScaleEmulator mudo;
    Balanca silenciosa(M::balFilizola, mudo);
    int chamadas = 0;
    silenciosa.bal.SetOnLePeso([&](double, const Bytes&) { ++chamadas; });
    silenciosa.bal.SetMonitorarBalanca(true);
    silenciosa.bal.Ativar();
    // The cast relies on the component using the manual timer unless given another; Tick then runs
    // one monitoring step in this thread.
    auto& timerMudo = static_cast<TZURoBALTimerManual&>(silenciosa.bal.Timer());
    // The tick did run, hence true, but with nothing received the handler is not called and no
    // error is raised.
    EXPECT_TRUE(timerMudo.Tick());
    EXPECT_EQ(chamadas, 0);
    EXPECT_TRUE(timerMudo.Enabled());

    ScaleEmulator emulador;
    emulador.AdicionarRegra(transmitir(STX + "01.250" + ETX, 100));
    Balanca b(M::balFilizola, emulador);
    std::vector<double> pesos;
    b.bal.SetOnLePeso([&](double peso, const Bytes&) {
        // The weight is stored before the throw, so the reading that raises is counted too and the
        // size ends at 2.
        pesos.push_back(peso);
        if (pesos.size() == 2)
            throw EZURoException("falha no evento");
    });
    b.bal.SetMonitorarBalanca(true);
    b.bal.Ativar();
    auto& timer = static_cast<TZURoBALTimerManual&>(b.bal.Timer());
    // The scale sends by itself every 100 ms: the timer ticks until what it sent has come, up to a
    // deadline generous for a loaded machine.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop stops at the first weight, leaving the second, which raises, to the loop below.
    while (pesos.empty() && std::chrono::steady_clock::now() < prazo) {
        EXPECT_TRUE(timer.Tick());
        if (pesos.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Has to be fatal: pesos[0] would be read from an empty vector if the deadline had passed.
    ASSERT_EQ(pesos.size(), 1u);
    EXPECT_DOUBLE_EQ(pesos[0], 1.25);

    // Mended: a handler that raises does not stop monitoring for good.
    bool levantou = false;
    while (!levantou && std::chrono::steady_clock::now() < prazo) {
        try {
            timer.Tick();
        } catch (const EZURoException&) {
            levantou = true;
        }
        if (!levantou)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(levantou);
    EXPECT_EQ(pesos.size(), 2u);
    EXPECT_TRUE(timer.Enabled());

    // A blocking read switches monitoring off meanwhile and back on after.
    EXPECT_EQ(emulador.Recebido(), "");
    b.bal.SetOnLePeso({});
    b.bal.SetMonitorarBalanca(false);
    // Turning monitoring off disables the timer, and a tick on a disabled timer reports false.
    EXPECT_FALSE(timer.Tick());
}

TEST(ZURoBALPortaTest, DeadlinePassedBeforeTheFirstReadIsUnstable)
{
    ScaleEmulator emulador;
    emulador.AdicionarRegra(responder("\x05", STX + "01.250" + ETX));
    Balanca b(M::balFilizola, emulador);
    // With no time at all the result is -1, not the -9 of a silent scale, and the request is not
    // even sent.
    EXPECT_DOUBLE_EQ(b.bal.LePeso(0), -1);
    EXPECT_EQ(emulador.Recebido(), "");
}

// The commands as an installer uses them: the emulator prints its port, the
// reader prints one reading.
TEST(ZURoBALPortaTest, ScaleEmuAndScaleReadCommands)
{
    const std::string bin = std::string(PDV_BINARY_DIR) + "/bin/";
    int saida[2];
    ASSERT_EQ(::pipe(saida), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(saida[1], STDOUT_FILENO);
        ::close(saida[0]);
        ::close(saida[1]);
        // The doubled backslashes hand the program the text \x02 and \x03; turning them into
        // control bytes is its own work.
        const std::string programa = bin + "scale-emu";
        ::execl(programa.c_str(), programa.c_str(), "--resposta", "\\x02001.250\\x03", nullptr);
        ::_exit(127);
    }
    ::close(saida[1]);
    std::string caminho;
    char c = 0;
    // The emulator keeps running, so the newline ends its port name, not the end of the stream.
    // Had it failed to start, the closed pipe would end the loop, which works because the parent
    // has closed its own writing end.
    while (::read(saida[0], &c, 1) == 1 && c != '\n')
        caminho += c;
    ::close(saida[0]);

    std::string lido;
    if (FILE* leitor = ::popen(
            (bin + "scale-read --modelo balToledo --porta " + caminho + " --timeout 2000").c_str(), "r")) {
        char buf[64];
        while (std::fgets(buf, sizeof buf, leitor))
            lido += buf;
        ::pclose(leitor);
    }
    ::kill(pid, SIGTERM);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    EXPECT_EQ(caminho.rfind("/dev/pts/", 0), 0u) << caminho;
    EXPECT_EQ(lido, "1.25\n");
    // The emulator must catch SIGTERM and leave with code 0; being killed by the signal would make
    // WIFEXITED false.
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
}

TEST(ZURoBALPortaTest, LibratekPacketsByTheirFirstTwoCharacters)
{
    // ST lets the weight through, US gives -1, and for OL the sign decides: minus is -2, plus is
    // -10. An unknown pair gives 0 here, whereas the WT3000IR model answers -9 to the same XX.
    const std::pair<std::string, double> pacotes[] = {
        {"ST,GS,  001.250kg", 1.25}, {"OL,GS,-001.250kg", -2},  {"OL,GS,+001.250kg", -10},
        {"US,GS,  001.250kg", -1},   {"ST,GS,  001.2x0kg", -9}, {"XX,GS,  001.250kg", 0},
    };
    ScaleEmulator emulador;
    // The index serves as the request, "0" for the first packet up to "5", so the test chooses
    // which packet comes next.
    for (size_t i = 0; i < std::size(pacotes); ++i)
        emulador.AdicionarRegra(responder(std::to_string(i), pacotes[i].first));
    Balanca b(M::balLibratek, emulador);
    // Opened by hand because LePeso would go on reading until a stable packet; LeSerial takes a
    // single one and leaves its result in UltimoPesoLido.
    b.bal.Ativar();
    for (size_t i = 0; i < std::size(pacotes); ++i) {
        b.bal.Device().EnviaString(std::to_string(i));
        b.bal.BAL().LeSerial(1000);
        EXPECT_DOUBLE_EQ(b.bal.UltimoPesoLido(), pacotes[i].second) << pacotes[i].first;
    }
}
