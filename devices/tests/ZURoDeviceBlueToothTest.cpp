// The Bluetooth channel over a fake stack: paired devices, discovery,
// reconnection on a broken connection, pacing, reads through the kept buffer;
// and BlueZ itself on this machine.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlueZFake.h"
#include "DeviceTestHelpers.h"
#include "ZURoDevice.h"

namespace
{

// Turns the outcome of an action into text, so one comparison checks both that it threw and what
// it said. When nothing is thrown, the fixed text at the end makes the comparison fail with a
// readable message.
std::string MensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// A Bluetooth stack with paired devices and sockets that record what they
// were sent; sends can be made to fail.
class StackFake : public IZURoBlueToothStack
{
  public:
    // The class number is what lets discovery pick the printer: bits 8 to 12 hold the major class,
    // and 0x0680 gives 6, imaging, where the phone gives 2.
    std::vector<TZURoBlueToothDevice> Pareados = {
        {"Moto G", "00:11:22:33:44:01", 0x5a020c},    // a phone
        {"MPT-II 1234", "00:11:22:33:44:02", 0x0680}, // an imaging-class printer
        {"Caixa de som", "00:11:22:33:44:03", 0x240404},
    };
    // Starts off, so a test that finds it on knows the device called Enable.
    bool Ligado = false;
    // When false, Enable has no effect and the stack stays disconnected.
    bool Radio = true;
    bool Conecta = true;
    std::deque<std::string> FalhasDeEnvio; // messages of the next sends that fail
    // Each Receive takes one entry, so the split between entries is the split the reader sees.
    std::deque<std::string> Pacotes;
    std::vector<std::string> Sockets; // address of each socket made
    std::string Recebido;
    int TimeOutDoUltimo = 0;

    bool Enabled() override { return Ligado; }
    void Enable() override { Ligado = Radio; }
    bool Connected() override { return Ligado; }
    std::vector<TZURoBlueToothDevice> PairedDevices() override { return Pareados; }
    // The socket keeps a reference to this stack, which must therefore outlive it. The id expected
    // is the standard one for the Bluetooth serial port service, compared as exact text,
    // upper-case letters included.
    std::unique_ptr<IZURoBlueToothSocket> CreateSocket(const TZURoBlueToothDevice& d, const std::string& uuid,
                                                       bool) override
    {
        EXPECT_EQ(uuid, "00001101-0000-1000-8000-00805F9B34FB");
        Sockets.push_back(d.Endereco);
        return std::make_unique<Socket>(*this);
    }

  private:
    class Socket : public IZURoBlueToothSocket
    {
      public:
        explicit Socket(StackFake& s) : S(s) {}
        // A refused connection does not throw; the caller learns of it only by asking Connected.
        void Connect() override { FConectado = S.Conecta; }
        bool Connected() override { return FConectado; }
        void Close() override { FConectado = false; }
        void Send(const std::string& dados) override
        {
            // Failures are used up before anything is recorded, so a failed send leaves no bytes
            // in Recebido and a repeated one does not show up twice.
            if (!S.FalhasDeEnvio.empty()) {
                const std::string m = S.FalhasDeEnvio.front();
                S.FalhasDeEnvio.pop_front();
                throw EZURoBlueTooth(m);
            }
            S.Recebido += dados;
        }
        // Ignores the time limit and returns empty at once when no packet is left, so waiting is
        // up to the caller.
        std::string Receive(int) override
        {
            if (S.Pacotes.empty())
                return {};
            const std::string p = S.Pacotes.front();
            S.Pacotes.pop_front();
            return p;
        }
        int TimeOut() override { return S.TimeOutDoUltimo; }
        // Kept in the stack, not in the socket, so tests can read it without reaching the socket.
        void SetTimeOut(int valor) override { S.TimeOutDoUltimo = valor; }

      private:
        StackFake& S;
        bool FConectado = false;
    };
};

// A device on the fake stack whose waits are recorded, not slept.
struct Bancada {
    std::shared_ptr<StackFake> stack = std::make_shared<StackFake>();
    TZURoDevice device;
    std::vector<int> pausas;
    Bancada()
    {
        device.DeviceBlueTooth().SetBlueTooth(stack);
        // The callback captures this object's address, so a Bancada must stay where it was built;
        // a copy would go on recording into the first one.
        device.DeviceBlueTooth().SetPausa([this](int ms) { pausas.push_back(ms); });
    }
};

} // namespace

TEST(ZURoDeviceBlueToothTest, PortNameFindsThePairedDeviceByItsBeginning)
{
    Bancada b;
    b.device.SetTimeOut(4);
    // The blank after the colon and the lower case are deliberate: the name must still match the
    // beginning of "MPT-II 1234".
    b.device.SetPorta("BTH: mpt");
    b.device.Ativar();
    EXPECT_TRUE(b.stack->Ligado); // the radio was switched on
    EXPECT_EQ(b.stack->Sockets, std::vector<std::string>{"00:11:22:33:44:02"});
    // The device takes seconds and the socket milliseconds: 4 becomes 4000.
    EXPECT_EQ(b.stack->TimeOutDoUltimo, 4000);
    b.device.Desativar();

    b.device.SetPorta("BTH:Impressora");
    EXPECT_EQ(MensagemDe([&] { b.device.Ativar(); }),
              "Dispositivo [BTH:Impressora] não encontrado ou não pareado");
    b.stack->Conecta = false;
    b.device.SetPorta("BTH:MPT");
    // This message carries the full paired name, not the port text, which shows that the search
    // succeeded and only the connection failed.
    EXPECT_EQ(MensagemDe([&] { b.device.Ativar(); }), "Erro ao conectar com Dispositivo [MPT-II 1234]");
    EXPECT_FALSE(b.device.Ativo());
}

TEST(ZURoDeviceBlueToothTest, DiscoveryListsPrintersOrEveryPairedDevice)
{
    Bancada b;
    std::vector<std::string> impressoras, todos;
    b.device.AcharPortasBlueTooth(impressoras, false);
    b.device.AcharPortasBlueTooth(todos, true);
    EXPECT_EQ(impressoras, std::vector<std::string>{"BTH:MPT-II 1234"});
    EXPECT_EQ(todos, (std::vector<std::string>{"BTH:Moto G", "BTH:MPT-II 1234", "BTH:Caixa de som"}));

    // No radio: nothing to list, and the log says why.
    devtest::TempDir pasta;
    // A second bench keeps the radio-less case apart from the first stack, whose radio discovery
    // could switch on.
    Bancada semRadio;
    semRadio.stack->Radio = false;
    semRadio.device.SetArqLOG(pasta.File("bt.log"));
    std::vector<std::string> nenhum;
    semRadio.device.AcharPortasBlueTooth(nenhum, true);
    EXPECT_TRUE(nenhum.empty());
    const auto linhas = devtest::LogLines(pasta.File("bt.log"));
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "BlueTooth Desconetado!"), linhas.end());
}

TEST(ZURoDeviceBlueToothTest, BrokenConnectionsReconnectAndSendAgain)
{
    Bancada b;
    b.device.SetPorta("BTH:MPT");
    b.device.Ativar();
    // The two messages differ in case and in cause, and both must count as a broken connection.
    b.stack->FalhasDeEnvio = {"ioexception: send: Broken pipe", "IOException: connection reset"};
    b.device.EnviaString("abc");
    EXPECT_EQ(b.stack->Sockets.size(), 3u); // the first and two reconnections
    EXPECT_EQ(b.stack->Recebido, "abc");
    // The list is not cleared after Ativar, so it covers every pause since the bench was built,
    // connecting included.
    EXPECT_EQ(b.pausas, (std::vector<int>{100, 100, 100}));

    // Five reconnections, then the stack's error passes unchanged.
    b.stack->FalhasDeEnvio.assign(6, "ioexception: send: Transport endpoint is not connected");
    // Six failures are queued because the first send and its five repeats use one each; a sixth
    // repeat would find the queue empty and succeed.
    EXPECT_EQ(MensagemDe([&] { b.device.EnviaString("x"); }),
              "ioexception: send: Transport endpoint is not connected");
    // The 3 sockets from before plus five reconnections make 8.
    EXPECT_EQ(b.stack->Sockets.size(), 8u);
    // Any other error at once.
    b.stack->FalhasDeEnvio = {"send: Permission denied"};
    EXPECT_EQ(MensagemDe([&] { b.device.EnviaString("x"); }), "send: Permission denied");
    // Still 8: an error that is not a broken connection must not open another socket.
    EXPECT_EQ(b.stack->Sockets.size(), 8u);
}

TEST(ZURoDeviceBlueToothTest, SendsBytesUnchangedAtThePaceOfTheLine)
{
    Bancada b;
    // A receipt sent before the connection is an error, not silence.
    b.device.SetPorta("BTH:MPT");
    // Goes straight to the channel, since the port has been named but Ativar has not been called.
    EXPECT_EQ(MensagemDe([&] { b.device.DeviceBlueTooth().EnviaString("x"); }),
              "Dispositivo BlueTooth não está conectado");
    b.device.Ativar();
    std::string todos;
    for (int i = 0; i < 256; ++i)
        todos += static_cast<char>(i);
    // Covers every byte value, zero included, so text conversion or stopping at a null byte would
    // show.
    b.device.EnviaString(todos);
    EXPECT_EQ(b.stack->Recebido, todos);
    // Drops the pauses of connecting and of the first send, leaving just the three sends that
    // follow.
    b.pausas.clear();
    b.device.EnviaString(std::string(960, 'a'));
    b.device.EnviaString(std::string(19200, 'a'));
    b.device.EnviaString(std::string(1920, 'a'));
    // One pause per send, in proportion to its size at 9600 bytes per second: 960 bytes take 100
    // ms, 19200 take 2000 and 1920 take 200.
    EXPECT_EQ(b.pausas, (std::vector<int>{100, 2000, 200}));
}

TEST(ZURoDeviceBlueToothTest, ReadsByCountTerminatorAndPacket)
{
    Bancada b;
    b.device.SetPorta("BTH:MPT");
    b.device.Ativar();
    b.stack->Pacotes = {"O", "K\rX", "YZ"};
    // Joins "O" with the start of the next packet, drops the terminator and keeps "X" for the next
    // read.
    EXPECT_EQ(b.device.LeString(300, 0, "\r"), "OK");
    // The kept "X" comes first, then "Y" from the last packet, which leaves "Z".
    EXPECT_EQ(b.device.LeString(300, 2), "XY");
    // No terminator arrives, so the read gives up empty-handed without losing what it holds.
    EXPECT_EQ(b.device.LeString(300, 0, "\r"), ""); // "Z" kept
    b.stack->Pacotes = {"\x80\xff"};
    // With neither count nor terminator the result is the packet alone; the "Z" kept earlier is
    // not put in front of it.
    EXPECT_EQ(b.device.LeString(300), "\x80\xff"); // a packet, bytes unchanged
    b.device.Limpar();
    // A count of 1 would be met by any byte left over, so the empty result shows that Limpar
    // emptied the kept buffer.
    EXPECT_EQ(b.device.LeString(100, 1), "");
    const long long inicio = devtest::AgoraMs();
    EXPECT_EQ(b.device.LeString(200, 4), "");
    // The limit asked for is 200 ms; the wide margin tolerates a slow machine and still catches a
    // read that hangs.
    EXPECT_LT(devtest::AgoraMs() - inicio, 1000);
}

TEST(ZURoDeviceBlueToothTest, BlueZOnThisMachineFailsNothing)
{
    auto bluez = CriarZURoBlueToothBlueZ();
    std::vector<TZURoBlueToothDevice> pareados;
    EXPECT_NO_THROW(pareados = bluez->PairedDevices());
    TZURoDevice device;
    std::vector<std::string> portas;
    EXPECT_NO_THROW(device.AcharPortasBlueTooth(portas, true));
    // Works with or without a radio: discovery lists every paired device when the stack is
    // connected and none otherwise. Connected is asked after discovery, which may itself switch
    // the radio on.
    EXPECT_EQ(portas.size(), bluez->Connected() ? pareados.size() : 0u);
    device.SetPorta("BTH:Nenhuma impressora assim");
    EXPECT_EQ(MensagemDe([&] { device.Ativar(); }),
              "Dispositivo [BTH:Nenhuma impressora assim] não encontrado ou não pareado");
}

TEST(ZURoDeviceBlueToothTest, BlueZPairedDevicesAndRadioOverTheMessageBus)
{
    // The second entry has an empty first name and must be listed by its other one, "Moto G"; the
    // last is not paired and must be left out.
    devtest::BlueZFake bluez({
        {"MPT-II 1234", "MPT-II 1234", "00:11:22:33:44:02", 0x0680, true},
        {"", "Moto G", "00:11:22:33:44:01", 0x5a020c, true},
        {"Vizinho", "Vizinho", "00:11:22:33:44:09", 0x0680, false}, // seen, never paired
    });
    // Set before the stack is created, so that its connection to the system bus goes to the fake
    // and not to the machine's own.
    devtest::EnvVar barramento("DBUS_SYSTEM_BUS_ADDRESS", bluez.Endereco());
    auto stack = CriarZURoBlueToothBlueZ();
    const auto pareados = stack->PairedDevices();
    // Stops the test here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(pareados.size(), 2u);
    EXPECT_EQ(pareados[0].Nome + "|" + pareados[0].Endereco, "MPT-II 1234|00:11:22:33:44:02");
    EXPECT_EQ(pareados[0].Classe, 0x0680u);
    EXPECT_EQ(pareados[1].Nome, "Moto G");
    // Listing paired devices must not switch the radio on; this also makes the later check on
    // Ligado prove that discovery did it.
    EXPECT_FALSE(stack->Enabled());

    // Discovery switches the radio on, then lists the printer.
    TZURoDevice device;
    std::vector<std::string> portas;
    device.AcharPortasBlueTooth(portas, false);
    EXPECT_TRUE(bluez.Ligado());
    EXPECT_EQ(portas, std::vector<std::string>{"BTH:MPT-II 1234"});

    // This machine has no Bluetooth radio of its own: the socket does not connect.
    device.SetTimeOut(1);
    device.SetPorta("BTH:mpt");
    // The paired name in the message shows that the lookup over the bus worked and the failure
    // came from the connection.
    EXPECT_EQ(MensagemDe([&] { device.Ativar(); }), "Erro ao conectar com Dispositivo [MPT-II 1234]");
}
