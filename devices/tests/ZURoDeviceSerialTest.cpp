/*
 * Checks the serial side of TZURoDevice in three ways: the settings text alone, a fake port
 * object, and a pseudo-terminal. FakeSerialPort stands in for the real port so that a test chooses
 * the line states and how many bytes a write takes. PtyPair gives the device a real path to open
 * while the test reads and writes the other end. The settings tests need no open port; the others
 * set the port text before calling Ativar, and two of them also read the device's log to see how a
 * send was split or retried.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "DeviceTestHelpers.h"
#include "ZURoDevice.h"

using devtest::AgoraMs;
using devtest::LogLines;
using devtest::PtyPair;
using devtest::TempDir;

namespace
{

// A serial port whose lines and acceptance the test sets.
class FakeSerialPort : public platform::ISerialPort
{
  public:
    bool cts = false;
    bool dsr = false;
    // The default is far above the sizes sent here, so a write is taken whole; a small value
    // forces partial writes and 0 makes no progress at all.
    int aceita = 1 << 30; // bytes taken per write
    bool rts = false;
    std::string recebido;

    void Connect(const std::string&) override { aberta = true; }
    bool IsOpen() const override { return aberta; }
    void Config(int, int, char, int, bool, bool) override {}
    void SetRTS(bool v) override { rts = v; }
    void SetDTR(bool) override {}
    bool CTS() override { return cts; }
    bool DSR() override { return dsr; }
    int LastError() const override { return 0; }
    bool RaiseExcept() const override { return true; }
    void SetRaiseExcept(bool) override {}
    int DeadlockTimeout() const override { return deadlock; }
    void SetDeadlockTimeout(int ms) override { deadlock = ms; }
    int MaxSendBandwidth() const override { return 0; }
    void SetMaxSendBandwidth(int) override {}
    // Keeps only the first k bytes and returns k, so the sender has to notice a short count and
    // offer the rest again. With aceita at 3, a 4-byte block leaves 1 byte over.
    int SendBuffer(const char* d, int n) override
    {
        const int k = std::min(n, aceita);
        recebido.append(d, static_cast<size_t>(k));
        return k;
    }
    void SendByte(std::uint8_t) override {}
    std::string RecvBufferStr(int, int) override { return {}; }
    std::string RecvTerminated(int, const std::string&) override { return {}; }
    std::string RecvPacket(int) override { return {}; }
    std::uint8_t RecvByte(int) override { return 0; }
    int WaitingData() override { return 0; }
    void Purge() override {}
    void CloseSocket() override { aberta = false; }

    bool aberta = false;
    int deadlock = 0;
};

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

struct CasoParams {
    const char* escrito;
    const char* lido;
};

class ParamsStringTest : public ::testing::TestWithParam<CasoParams>
{
};

TEST_P(ParamsStringTest, ReadsBackOnlyWhatDiffers)
{
    TZURoDevice device;
    device.SetParamsString(GetParam().escrito);
    EXPECT_EQ(device.ParamsString(), GetParam().lido) << GetParam().escrito;
}

// An unreadable or unknown value such as BAUD=abc or PARITY=X leaves the default, and a default
// isn't written back, hence the empty results. Names and values are accepted in lower case and
// with blanks round the equals sign, and come back in capitals in a fixed order.
INSTANTIATE_TEST_SUITE_P(
    Casos, ParamsStringTest,
    ::testing::Values(CasoParams{"baud=19200 data=7 parity=e stop=2 handshake=rts/cts",
                                 "BAUD=19200 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS HARDFLOW"},
                      CasoParams{"BAUD = 4800", "BAUD=4800"}, CasoParams{"BAUD=abc", ""},
                      // The flow flag and the handshake always agree.
                      CasoParams{"HARDFLOW", "HANDSHAKE=RTS/CTS HARDFLOW"},
                      CasoParams{"SOFTFLOW", "HANDSHAKE=XON/XOFF SOFTFLOW"}, CasoParams{"PARITY=X", ""},
                      CasoParams{"STOP=3", ""}, CasoParams{"STOP=1,5 PARITY=M", "PARITY=M STOP=1,5"},
                      CasoParams{"handshake=dtr/dsr", "HANDSHAKE=DTR/DSR"},
                      CasoParams{"SENDBYTESCOUNT=4 SENDBYTESINTERVAL=20",
                                 "SENDBYTESCOUNT=4 SENDBYTESINTERVAL=20"}),
    [](const ::testing::TestParamInfo<CasoParams>& info) { return "Caso" + std::to_string(info.index); });

TEST(ZURoDeviceSerialTest, SettingsAndTheirRanges)
{
    TZURoDevice device;
    device.SetParamsString("baud=19200 data=7 parity=e stop=2 handshake=rts/cts");
    EXPECT_EQ(device.Baud(), 19200);
    EXPECT_EQ(device.Data(), 7);
    EXPECT_EQ(device.Parity(), TZURoSerialParity::pEven);
    EXPECT_EQ(device.Stop(), TZURoSerialStop::s2);
    EXPECT_EQ(device.HandShake(), TZURoHandShake::hsRTS_CTS);
    EXPECT_TRUE(device.HardFlow());

    // The earlier 19200 and 7 are gone after the failure: the text is applied onto defaults, 20 is
    // refused, and the DATA=7 behind it is not reached.
    EXPECT_EQ(
        MensagemDe([&] { device.SetParamsString("BAUD=20 DATA=7"); }),
        "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
    EXPECT_EQ(device.Baud(), 9600);
    EXPECT_EQ(device.Data(), 8);
    EXPECT_EQ(MensagemDe([&] { device.SetData(9); }),
              "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8");

    device.SetHardFlow(true);
    device.SetHardFlow(false);
    EXPECT_EQ(device.HandShake(), TZURoHandShake::hsNenhum);
    EXPECT_FALSE(device.HardFlow());
    EXPECT_EQ(
        device.DeviceToString(false),
        "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0");
}

TEST(ZURoDeviceSerialTest, EmLinhaFollowsTheHandshakeLine)
{
    TZURoDevice device;
    auto fake = std::make_unique<FakeSerialPort>();
    // The raw pointer is taken before the move because the device owns the fake afterwards; it
    // stays usable only while the device keeps that object.
    FakeSerialPort* porta = fake.get();
    device.DeviceSerial().SetSerial(std::move(fake));
    device.SetPorta("COM1");
    EXPECT_FALSE(device.EmLinha(1)); // closed
    device.Ativar();

    long long inicio = AgoraMs();
    EXPECT_TRUE(device.EmLinha(1)); // no handshake: at once
    EXPECT_LT(AgoraMs() - inicio, 100);

    device.SetHandShake(TZURoHandShake::hsRTS_CTS);
    EXPECT_TRUE(porta->rts);
    inicio = AgoraMs();
    EXPECT_FALSE(device.EmLinha(1));
    // With CTS low the call waits out its 1 second before giving up; 900 ms leaves room for timer
    // slack.
    EXPECT_GE(AgoraMs() - inicio, 900);
    porta->cts = true;
    EXPECT_TRUE(device.EmLinha(1));

    device.SetHandShake(TZURoHandShake::hsDTR_DSR);
    // CTS is still true from the step above, so a false result shows that DTR/DSR looks at the
    // other line.
    EXPECT_FALSE(device.DeviceSerial().EmLinha(50));
    porta->dsr = true;
    EXPECT_TRUE(device.DeviceSerial().EmLinha(50));
}

TEST(ZURoDeviceSerialTest, TenFailedWritesRaise)
{
    TempDir dir;
    TZURoDevice device;
    auto fake = std::make_unique<FakeSerialPort>();
    FakeSerialPort* porta = fake.get();
    device.DeviceSerial().SetSerial(std::move(fake));
    device.SetArqLOG(dir.File("s.log"));
    device.SetPorta("COM2");
    device.SetTimeOut(60);
    device.Ativar();
    porta->aceita = 3;
    device.SetSendBytesCount(4);
    // No write takes more than 3 bytes, so the 10 bytes need at least four writes, and the text
    // matches only if nothing is repeated or skipped.
    device.EnviaString("0123456789"); // partial writes are retried from where they stopped
    EXPECT_EQ(porta->recebido, "0123456789");

    porta->aceita = 0;
    EXPECT_EQ(MensagemDe([&] { device.EnviaString("abc"); }), "Erro ao enviar dados para a porta: COM2");
    const auto linhas = LogLines(dir.File("s.log"));
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "  FailCount:10"), 1);
}

TEST(ZURoDeviceSerialTest, PseudoTerminalSendsInChunksAndReads)
{
    PtyPair pty;
    TempDir dir;
    TZURoDevice device;
    device.SetArqLOG(dir.File("pty.log"));
    device.SetPorta(pty.SlavePath());
    ASSERT_TRUE(device.IsSerialPort());
    device.SetParamsString("BAUD=115200 SENDBYTESCOUNT=4");
    device.Ativar();

    device.EnviaString("0123456789");
    EXPECT_EQ(pty.Read(10, 1000), "0123456789");
    std::vector<std::string> blocos;
    // The prefix is 14 characters long, so substr(14) leaves the block size; 10 bytes at 4 per
    // block give 4, 4 and 2.
    for (const std::string& l : LogLines(dir.File("pty.log")))
        if (l.rfind("  BytesToSend:", 0) == 0)
            blocos.push_back(l.substr(14));
    EXPECT_EQ(blocos, (std::vector<std::string>{"4", "4", "2"}));

    pty.Write("ABCDE");
    // A read by count leaves the rest queued for the next one; a read by terminator drops the
    // terminator, and one with neither count nor terminator returns what has arrived.
    EXPECT_EQ(device.LeString(1000, 3, ""), "ABC");
    EXPECT_EQ(device.LeString(1000, 2, ""), "DE");
    pty.Write("linha\r\nresto");
    EXPECT_EQ(device.LeString(1000, 0, "\r\n"), "linha");
    EXPECT_EQ(device.LeString(1000, 0, ""), "resto");
    pty.Write("Z");
    EXPECT_EQ(device.LeByte(1000), 'Z');

    const long long inicio = AgoraMs();
    EXPECT_THROW(device.LeString(300, 4, ""), std::exception);
    const long long gasto = AgoraMs() - inicio;
    EXPECT_GE(gasto, 250);
    EXPECT_LT(gasto, 1500);
    device.Desativar();
}

TEST(ZURoDeviceSerialTest, MissingPortAndComAliases)
{
    PtyPair pty;
    // COM7 leads to the pseudo-terminal and COM8 to a path that doesn't exist, so both outcomes of
    // an alias are covered.
    devtest::EnvVar portas("PDV_PORTAS", "COM7=" + pty.SlavePath() + ";COM8=/dev/nao-existe");
    TZURoDevice device;
    device.SetPorta("COM8");
    try {
        device.Ativar();
        FAIL() << "abriu uma porta inexistente";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Porta COM8 não encontrada");
    }
    EXPECT_FALSE(device.Ativo());

    std::vector<std::string> lista;
    device.AcharPortasSeriais(lista, 8);
    EXPECT_NE(std::find(lista.begin(), lista.end(), "COM7"), lista.end());
    EXPECT_EQ(std::find(lista.begin(), lista.end(), "COM8"), lista.end());

    device.SetPorta("COM7");
    device.Ativar();
    device.EnviaString("ok");
    EXPECT_EQ(pty.Read(2, 1000), "ok");
    // A port in use is not offered.
    lista.clear();
    device.AcharPortasSeriais(lista, 8);
    EXPECT_EQ(std::find(lista.begin(), lista.end(), "COM7"), lista.end());
}
