/*
 * Drives TZURoDevice through its null, hook, file, parallel and TCP channels. A test sets a port
 * text, from which the device deduces its channel kind, then calls Ativar, sends or reads, and
 * checks the far side: a file on disk, what a hook received, or a LoopbackListener. Neither the
 * port text nor the kind can change while the device is active. Tests that write files work in
 * their own TempDir, and EnvVar points the scheduler or the root directory elsewhere where the
 * result depends on it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include <sys/stat.h>

#include "ArquivosProtegidos.h"
#include "DeviceTestHelpers.h"
#include "ZURoDevice.h"
#include "ZURoException.h"

using devtest::AgoraMs;
using devtest::LogLines;
using devtest::ReadFile;
using devtest::TempDir;

namespace
{

std::string MensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

} // namespace

struct CasoPorta {
    const char* porta;
    TZURoDeviceType tipo;
};

class DeduzirTipoPortaTest : public ::testing::TestWithParam<CasoPorta>
{
};

TEST_P(DeduzirTipoPortaTest, ChoosesTheChannelKind)
{
    // No scheduler here: the spooler-name rule finds nothing.
    devtest::EnvVar semServidor("CUPS_SERVER", "127.0.0.1:1");
    TZURoDevice device;
    EXPECT_EQ(device.DeduzirTipoPorta(GetParam().porta), GetParam().tipo) << GetParam().porta;
}

// The rules overlap, so several cases fix which one wins: TCP:x.txt is TCP in spite of its
// extension, NULL.TXT is no device at all although cupom.txt is a file, and a path starting with
// two backslashes is a file unless it names a USB or COM device.
INSTANTIATE_TEST_SUITE_P(
    Regras, DeduzirTipoPortaTest,
    ::testing::Values(
        CasoPorta{"*", TZURoDeviceType::dtRawPrinter}, CasoPorta{"null", TZURoDeviceType::dtNenhum},
        CasoPorta{"NULL.TXT", TZURoDeviceType::dtNenhum},
        CasoPorta{"tcp:192.168.0.50", TZURoDeviceType::dtTCP},
        CasoPorta{"RAW:epson tm-t20", TZURoDeviceType::dtRawPrinter},
        CasoPorta{"bth:00:11:22", TZURoDeviceType::dtBlueTooth},
        CasoPorta{"C:\\TEMP\\CUPOM.TXT", TZURoDeviceType::dtFile},
        CasoPorta{"cupom.txt", TZURoDeviceType::dtFile}, CasoPorta{"TCP:x.txt", TZURoDeviceType::dtTCP},
        CasoPorta{"FILE:C:\\TEMP\\SAIDA.PRN", TZURoDeviceType::dtFile},
        CasoPorta{"LPT1", TZURoDeviceType::dtParallel}, CasoPorta{"COM3", TZURoDeviceType::dtSerial},
        CasoPorta{"\\\\.\\COM10", TZURoDeviceType::dtSerial}, CasoPorta{"DLLEpson", TZURoDeviceType::dtHook},
        CasoPorta{"USB:Epson, TM-T20", TZURoDeviceType::dtUSB},
        CasoPorta{"\\\\?\\USB#VID_0B1B&PID_0003#", TZURoDeviceType::dtUSB},
        CasoPorta{"\\\\SERVIDOR\\EPSON", TZURoDeviceType::dtFile},
        CasoPorta{"EPSON", TZURoDeviceType::dtNenhum}, CasoPorta{"/dev/ttyS0", TZURoDeviceType::dtSerial},
        CasoPorta{"/dev/ttyUSB0", TZURoDeviceType::dtSerial},
        CasoPorta{"/dev/pts/3", TZURoDeviceType::dtSerial}, CasoPorta{"/dev/usb/lp0", TZURoDeviceType::dtUSB},
        CasoPorta{"/dev/lp0", TZURoDeviceType::dtParallel},
        CasoPorta{"/tmp/saida.prn", TZURoDeviceType::dtFile}),
    [](const ::testing::TestParamInfo<CasoPorta>& info) {
        // Test names must be unique and several cases share a kind, so the index goes in front of
        // the kind's name.
        return "Caso" + std::to_string(info.index) + "_" + NomeDeviceType(info.param.tipo);
    });

TEST(ZURoDeviceTest, PortTextIsTrimmedAndItsKindFollows)
{
    TZURoDevice device;
    device.SetPorta("com3 ");
    EXPECT_EQ(device.Porta(), "COM3");
    EXPECT_EQ(device.DeviceType(), TZURoDeviceType::dtSerial);
    device.SetPorta("lpt1");
    EXPECT_EQ(device.Porta(), "LPT1");
    device.SetPorta("tcp:192.168.0.50");
    EXPECT_EQ(device.Porta(), "tcp:192.168.0.50");
    EXPECT_TRUE(device.IsTCPPort());

    // With no scheduler to answer, EPSON can't match a queue name, so the kind stays undefined and
    // Ativar has nothing to open.
    devtest::EnvVar semServidor("CUPS_SERVER", "127.0.0.1:1");
    device.SetPorta("EPSON");
    EXPECT_EQ(device.DeviceType(), TZURoDeviceType::dtNenhum);
    EXPECT_EQ(MensagemDe([&] { device.Ativar(); }), "Porta não definida");
    EXPECT_FALSE(device.Ativo());
}

TEST(ZURoDeviceTest, KindMustAgreeWithThePortAndCannotChangeWhileOpen)
{
    TempDir dir;
    TZURoDevice device;
    device.SetPorta("COM1");
    device.SetDeviceType(TZURoDeviceType::dtFile); // file and serial texts are interchangeable
    EXPECT_EQ(device.DeviceType(), TZURoDeviceType::dtFile);
    EXPECT_EQ(MensagemDe([&] { device.SetDeviceType(TZURoDeviceType::dtTCP); }),
              "Tipo de dispositivo informado não condiz com o valor da Porta");

    device.SetPorta("FILE:" + dir.File("a.prn"));
    device.Ativar();
    EXPECT_EQ(MensagemDe([&] { device.SetPorta("COM2"); }),
              "Não é possível mudar a Porta com o Dispositivo Ativo");
    EXPECT_NE(MensagemDe([&] { device.SetDeviceType(TZURoDeviceType::dtParallel); }), "(nenhum erro)");
    EXPECT_TRUE(device.IsTXTFilePort());
    device.Desativar();
    device.SetDeviceType(TZURoDeviceType::dtParallel); // any text may be a parallel port
    EXPECT_TRUE(device.IsParallelPort());
}

TEST(ZURoDeviceTest, TimeOutRules)
{
    TZURoDevice device;
    EXPECT_EQ(device.TimeOutMilissegundos(), 3000);
    EXPECT_EQ(device.TimeOut(), 3);
    // Zero seconds becomes one whole second, 1000 ms, but the millisecond setter takes 10 as it
    // is. Reading back in seconds divides and drops the fraction, 2500 giving 2, with 1 as the
    // floor, as 10 shows.
    device.SetTimeOut(0);
    EXPECT_EQ(device.TimeOutMilissegundos(), 1000);
    device.SetTimeOutMilissegundos(10);
    EXPECT_EQ(device.TimeOutMilissegundos(), 10);
    EXPECT_EQ(device.TimeOut(), 1);
    device.SetTimeOutMilissegundos(2500);
    EXPECT_EQ(device.TimeOut(), 2);
}

TEST(ZURoDeviceTest, NullPortDiscardsSendsAndReadsNothing)
{
    TZURoDevice device;
    device.SetPorta("null");
    device.Ativar();
    EXPECT_TRUE(device.Ativo());
    device.EnviaString("abc");
    // Unlike on the serial and TCP channels, a read that gets nothing isn't an error here: the
    // count of 5 is not met and yet an empty string comes back.
    EXPECT_EQ(device.LeString(10, 5, ""), "");
    EXPECT_EQ(device.LeByte(10), 0);
    EXPECT_EQ(device.BytesParaLer(), 0);
    EXPECT_TRUE(device.EmLinha(1));
}

TEST(ZURoDeviceTest, PositionedPrintingAndHookChannel)
{
    TZURoDevice device;
    std::vector<std::string> enviados;
    std::string ativadoCom;
    device.SetHookAtivar(
        [&](const std::string& porta, const std::string& params) { ativadoCom = porta + "|" + params; });
    device.SetHookEnviaString([&](const Bytes& b) { enviados.push_back(b); });
    device.SetPorta("DLLTeste");
    device.SetBaud(19200);
    device.Ativar();
    EXPECT_EQ(ativadoCom,
              "DLLTeste|BAUD=19200 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 "
              "SENDBYTESINTERVAL=0");

    // The first call goes from row 0 to row 2 with two line feeds, then to column 5 with five
    // blanks. Row 1 lies above row 2, so the second sends a form feed to start a new page, then
    // one line feed, a carriage return and the text. The negative row and the empty text send
    // nothing and leave the position as it was.
    device.ImprimePos(2, 5, "X");
    device.ImprimePos(1, 0, "Y");
    device.ImprimePos(-1, 0, "Z");
    device.ImprimePos(1, 1, "");
    ASSERT_EQ(enviados.size(), 3u);
    EXPECT_EQ(enviados[0], "\n\n     X");
    EXPECT_EQ(enviados[1], "\f");
    EXPECT_EQ(enviados[2], "\n\rY");
    EXPECT_EQ(device.PosImp().X, 1);
    EXPECT_EQ(device.PosImp().Y, 1);
}

TEST(ZURoDeviceTest, HookReadStopsAtTheTerminator)
{
    TZURoDevice device;
    int chamadas = 0;
    // The hook ignores the two numbers it is given and answers in one go; a single call shows that
    // the read ends once the terminator is seen, and the result leaves it out.
    device.SetHookLeString([&](int, int, Bytes& r) {
        ++chamadas;
        r = "ABC\r";
    });
    device.SetPorta("DLL");
    device.Ativar();
    EXPECT_EQ(device.LeString(500, 0, "\r"), "ABC");
    EXPECT_EQ(chamadas, 1);
}

TEST(ZURoDeviceTest, FilePortCollectsSendsAndParallelReplacesThem)
{
    TempDir dir;
    const std::string arquivo = dir.File("SAIDA.PRN");
    {
        std::ofstream(arquivo) << "antigo";
    }
    TZURoDevice device;
    device.SetPorta("FILE:" + arquivo);
    device.Ativar();
    EXPECT_EQ(ReadFile(arquivo), ""); // opening a file port empties it
    device.EnviaString("um ");
    device.EnviaString("dois");
    EXPECT_EQ(ReadFile(arquivo), "um dois");
    device.Desativar();

    device.SetDeviceType(TZURoDeviceType::dtParallel);
    device.Ativar();
    // On the parallel kind a send starts the file again, so quatro overwrites tres; the file kind
    // above appended instead.
    device.EnviaString("tres");
    device.EnviaString("quatro");
    EXPECT_EQ(ReadFile(arquivo), "quatro");
}

// The checkout's own files and the device's log are never a printer's file: refused before
// anything is deleted or written, under any spelling of their path, on either channel kind.
TEST(ZURoDeviceTest, FilePortRefusesTheCheckoutsOwnFiles)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("DB"));
    const std::string banco = dir.File("DB/LOJAMESTRE.fdb");
    const std::string log = dir.File("POSPRINTER_20260102.log");
    std::ofstream(banco) << "banco de dados";
    std::ofstream(log) << "linhas do log";
    ProtegerArquivo(banco);
    ::symlink(banco.c_str(), dir.File("atalho.prn").c_str());
    // The four spellings reach a guarded file by its plain path, through a parent directory step,
    // through a symbolic link, and as the device's own log, which isn't registered with
    // ProtegerArquivo.
    for (const std::string& porta : {"FILE:" + banco, dir.Path() + "/DB/../DB/LOJAMESTRE.fdb",
                                    "FILE:" + dir.File("atalho.prn"), "FILE:" + log}) {
        SCOPED_TRACE(porta);
        for (const TZURoDeviceType tipo : {TZURoDeviceType::dtFile, TZURoDeviceType::dtParallel}) {
            TZURoDevice device;
            device.SetArqLOG(log);
            device.SetPorta(porta);
            // The kind is set after the port because setting the port deduces it anew and would
            // undo dtParallel.
            device.SetDeviceType(tipo);
            const std::string erro = MensagemDe([&] { device.Ativar(); });
            EXPECT_NE(erro.find("não pode ser usada para imprimir"), std::string::npos) << erro;
            EXPECT_FALSE(device.Ativo());
        }
    }
    EXPECT_EQ(ReadFile(banco), "banco de dados");
    // Only the start is compared, as the device may add log lines of its own to this file while
    // refusing it.
    EXPECT_TRUE(ReadFile(log).starts_with("linhas do log"));

    // Any other file is still started afresh.
    const std::string cupom = dir.File("DB/cupom.txt");
    std::ofstream(cupom) << "velho";
    TZURoDevice device;
    device.SetPorta(cupom);
    device.Ativar();
    device.EnviaString("novo");
    EXPECT_EQ(ReadFile(cupom), "novo");
}

// A FIFO named by a file port is written, never deleted and replaced by a plain file.
TEST(ZURoDeviceTest, FilePortWritesAFifoWithoutReplacingIt)
{
    TempDir dir;
    const std::string fifo = dir.File("saida.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader is opened first, and without blocking: opening a FIFO for reading would otherwise
    // wait for a writer, and a writer that opens it would wait for a reader.
    const int leitor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    TZURoDevice device;
    device.SetPorta(fifo);
    device.Ativar();
    device.EnviaString("abc");
    char lido[8] = {};
    EXPECT_EQ(::read(leitor, lido, sizeof lido), 3);
    EXPECT_STREQ(lido, "abc");
    ::close(leitor);
    struct stat st {
    };
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ZURoDeviceTest, WindowsFilePathMapsUnderTheRoot)
{
    TempDir dir;
    // The drive letter gives way to this directory and the backslashes become slashes, so the port
    // text below reaches temp/cupom.txt inside it.
    devtest::EnvVar raiz("PDV_ROOT", dir.Path());
    std::filesystem::create_directories(dir.File("temp"));
    {
        std::ofstream(dir.File("temp/cupom.txt")) << "velho";
    }
    TZURoDevice device;
    device.SetPorta("c:\\temp\\cupom.txt");
    device.Ativar();
    EXPECT_EQ(ReadFile(dir.File("temp/cupom.txt")), "");
    device.EnviaString("novo");
    EXPECT_EQ(ReadFile(dir.File("temp/cupom.txt")), "novo");
}

TEST(ZURoDeviceTest, MissingDeviceNodeIsAnErrorAndNothingIsCreated)
{
    TZURoDevice device;
    device.SetPorta("/dev/lp97");
    const std::string erro = MensagemDe([&] { device.Ativar(); });
    EXPECT_NE(erro.find("EInOutError: "), std::string::npos) << erro;
    EXPECT_FALSE(device.Ativo());
    // Opening with a create flag would leave a plain file in /dev when run with enough rights;
    // this catches it.
    EXPECT_FALSE(std::filesystem::exists("/dev/lp97"));
}

TEST(ZURoDeviceTest, LogLinesCarryTheTimeStamp)
{
    TempDir dir;
    TZURoDevice device;
    device.SetArqLOG(dir.File("dev.log"));
    device.SetPorta("FILE:" + dir.File("x.prn"));
    device.Ativar();
    device.EnviaString(std::string("A\x1b\n", 3));
    const std::string log = ReadFile(dir.File("dev.log"));
    EXPECT_TRUE(std::regex_search(
        log, std::regex("-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d Ativar - Porta File: FILE:")));
    const auto linhas = LogLines(dir.File("dev.log"));
    // Control bytes are logged by name in brackets, so the line feed sent doesn't break the entry
    // in two.
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "EnviaString(A[ESC][LF])"), linhas.end());
}

TEST(ZURoDeviceTest, PortSendWritesTheFileAndTheLog)
{
    TempDir dir;
    const std::string comando = std::string(PDV_BINARY_DIR) + "/bin/port-send FILE:" + dir.File("x.prn") +
                                " abc --log " + dir.File("x.log");
    ASSERT_EQ(std::system(comando.c_str()), 0);
    EXPECT_EQ(ReadFile(dir.File("x.prn")), "abc");
    EXPECT_TRUE(std::regex_search(
        ReadFile(dir.File("x.log")),
        std::regex("-- \\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d Ativar - Porta File: FILE:" +
                   dir.File("x.prn"))));
}

TEST(ZURoDeviceTCPTest, ChunksArriveApartAndTheDefaultPortIs9100)
{
    devtest::LoopbackListener listener;
    TZURoDevice device;
    device.SetPorta("TCP:127.0.0.1:" + std::to_string(listener.Port()));
    // 250 bytes in pieces of 100 make 100, 100 and 50, with a pause of 50 ms between pieces: two
    // pauses, so at least 100 ms in all.
    device.SetSendBytesCount(100);
    device.SetSendBytesInterval(50);
    device.Ativar();
    // The pauses are timed where they are made: arrival times at the listener
    // shift with the machine's load, the sender's two pauses cannot be shorter.
    const auto inicio = std::chrono::steady_clock::now();
    device.EnviaString(std::string(250, 'x'));
    const auto decorrido = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - inicio);
    EXPECT_GE(decorrido.count(), 100);
    // The wait only ends a run whose bytes never come; they come at once.
    ASSERT_EQ(listener.WaitFor(250, 120000).size(), 250u);
    // TCP keeps no boundaries: a listener scheduled late on a busy machine
    // reads two pieces as one. What it can never see is a read that crosses
    // a piece the sender had not written yet, so every read ends where one
    // of the sender's pieces ends.
    size_t fim = 0;
    // fim adds up the bytes read so far, so a read that joins two pieces, say 200 bytes at once,
    // still ends on a boundary, while one ending at 150 fails.
    for (const auto& chunk : listener.Chunks()) {
        fim += chunk.bytes.size();
        EXPECT_TRUE(fim == 100 || fim == 200 || fim == 250) << "a read ended at byte " << fim;
    }
    EXPECT_EQ(fim, 250u);
    device.Desativar();

    // Nothing listens on 9100 here: the connection fails, but the port was read.
    device.SetPorta("TCP:127.0.0.1");
    EXPECT_THROW(device.Ativar(), std::exception);
    EXPECT_EQ(device.DeviceTCP().PortaTCP(), "9100");
    // The trailing colon leaves the port number empty, which has to mean the default just as a
    // missing one does.
    device.SetPorta("TCP:impressora:");
    EXPECT_THROW(device.Ativar(), std::exception);
    EXPECT_EQ(device.DeviceTCP().IP(), "impressora");
    EXPECT_EQ(device.DeviceTCP().PortaTCP(), "9100");
}

TEST(ZURoDeviceTCPTest, ReadsAnsweredByTheListener)
{
    devtest::LoopbackListener listener;
    listener.Answer("\x10\x04\x01", "\x16");
    listener.Answer("PING", "PONG\r+resto");
    TZURoDevice device;
    device.SetPorta("TCP:127.0.0.1:" + std::to_string(listener.Port()));
    device.Ativar();
    device.EnviaString("\x10\x04\x01");
    EXPECT_EQ(device.LeByte(1000), 0x16);
    device.EnviaString("PING");
    // The listener's whole answer may arrive together; the read stops at the carriage return and
    // what follows it has to stay for the next read.
    EXPECT_EQ(device.LeString(1000, 0, "\r"), "PONG");
    EXPECT_EQ(device.LeString(1000, 0, ""), "+resto");
    const long long inicio = AgoraMs();
    EXPECT_THROW(device.LeString(300, 1, ""), std::exception);
    EXPECT_LT(AgoraMs() - inicio, 1500);
}

TEST(ZURoDeviceTCPTest, PeerThatStopsReadingFailsWithinTheTimeOut)
{
    devtest::LoopbackListener listener(true);
    TZURoDevice device;
    device.SetTimeOut(1);
    device.SetPorta("TCP:127.0.0.1:" + std::to_string(listener.Port()));
    device.Ativar();
    const long long inicio = AgoraMs();
    // 4 MiB is more than the socket buffers are expected to hold for a peer that doesn't read, so
    // the send stalls and has to give up after about the 1 second set instead of waiting for good.
    EXPECT_THROW(device.EnviaString(std::string(4 * 1024 * 1024, 'x')), std::exception);
    const long long gasto = AgoraMs() - inicio;
    EXPECT_LT(gasto, 4000);
    EXPECT_GE(gasto, 900);
}
