/*
 * Reaches BlueZ by two routes: D-Bus calls to org.bluez list the adapters and devices and switch
 * radios on, while an RFCOMM socket carries the data. TStackBlueZ owns one TBlueZ, which holds a
 * private bus connection and flattens the object tree into TObjetoBlueZ records for the stack
 * methods to filter. CreateSocket passes the address and a 16-bit service number to TSocketRfcomm,
 * whose Connect finds the channel by SDP and opens the descriptor, so Connect has to come before
 * Send and Receive. Bus failures show up as empty results; failures to connect or send are raised
 * as EZURoBlueTooth.
 */
#include "ZURoBlueTooth.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DeviceIo.h"

namespace
{

// Milliseconds that a blocking bus call may wait for its reply, so a silent bluetoothd cannot hang
// the caller.
constexpr int kTimeOutDBus = 2000;

// --- D-Bus ---------------------------------------------------------------------

struct TObjetoBlueZ {
    // D-Bus object path; Ligar uses it to address the adapter.
    std::string Caminho;
    // These two flags say which interfaces the object carries. They decide which of the fields
    // below mean something: Powered belongs to an adapter, Paired to a device.
    bool Adaptador = false;
    bool Dispositivo = false;
    bool Powered = false;
    bool Paired = false;
    std::string Nome, Alias, Endereco;
    std::uint32_t Classe = 0;
};

// Copies one property value into the record. The iterator must stand on the variant; the value
// inside is checked for its type before it is read, because dbus_message_iter_get_basic writes as
// many bytes as the wire type has. Properties not named here, or of another type, leave the record
// unchanged.
void LerVariante(DBusMessageIter* variante, TObjetoBlueZ& o, const std::string& propriedade)
{
    DBusMessageIter valor;
    dbus_message_iter_recurse(variante, &valor);
    const int tipo = dbus_message_iter_get_arg_type(&valor);
    if (tipo == DBUS_TYPE_BOOLEAN) {
        // A D-Bus boolean is 32 bits wide, so reading it straight into a C++ bool would overwrite
        // its neighbours.
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(&valor, &b);
        if (propriedade == "Powered")
            o.Powered = b;
        else if (propriedade == "Paired")
            o.Paired = b;
    } else if (tipo == DBUS_TYPE_STRING) {
        // The text belongs to the message and goes away with it, hence the copies into
        // std::string.
        const char* s = nullptr;
        dbus_message_iter_get_basic(&valor, &s);
        if (propriedade == "Name")
            o.Nome = s ? s : "";
        else if (propriedade == "Alias")
            o.Alias = s ? s : "";
        else if (propriedade == "Address")
            o.Endereco = s ? s : "";
    } else if (tipo == DBUS_TYPE_UINT32 && propriedade == "Class") {
        dbus_uint32_t u = 0;
        dbus_message_iter_get_basic(&valor, &u);
        o.Classe = u;
    }
}

// Owns the bus connection. When the connection cannot be opened or registered FConexao stays null,
// and the methods then act as if no Bluetooth object existed.
class TBlueZ
{
  public:
    TBlueZ()
    {
        // The address is read here, not left to libdbus, which keeps the first
        // one it saw for the whole process.
        const char* endereco = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        DBusError erro;
        dbus_error_init(&erro);
        FConexao = dbus_connection_open_private(
            endereco && *endereco ? endereco : "unix:path=/run/dbus/system_bus_socket", &erro);
        // Freeing also resets the error to its initial state, so the same variable can be passed
        // to dbus_bus_register below.
        dbus_error_free(&erro);
        if (!FConexao)
            return;
        // With this option on, libdbus would end the whole process when the bus goes away.
        dbus_connection_set_exit_on_disconnect(FConexao, FALSE);
        // The bus accepts other calls only after this registration, so it has to happen before
        // Objetos or Ligar send anything.
        if (!dbus_bus_register(FConexao, &erro)) {
            dbus_error_free(&erro);
            dbus_connection_close(FConexao);
            dbus_connection_unref(FConexao);
            FConexao = nullptr;
        }
    }
    ~TBlueZ()
    {
        if (FConexao) {
            // A private connection must be closed by its owner before the last reference is
            // dropped; unref alone is not enough.
            dbus_connection_close(FConexao);
            dbus_connection_unref(FConexao);
        }
    }

    // Every object of org.bluez with the properties the channel needs.
    std::vector<TObjetoBlueZ> Objetos()
    {
        // Stays empty without a bus and also when the call fails or times out, so callers cannot
        // tell those cases from a machine without Bluetooth.
        std::vector<TObjetoBlueZ> objetos;
        if (!FConexao)
            return objetos;
        DBusMessage* pedido = dbus_message_new_method_call(
            "org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
        DBusError erro;
        dbus_error_init(&erro);
        DBusMessage* resposta =
            dbus_connection_send_with_reply_and_block(FConexao, pedido, kTimeOutDBus, &erro);
        dbus_message_unref(pedido);
        dbus_error_free(&erro);
        if (!resposta)
            return objetos;
        // The reply is three nested maps: object path to interfaces, interface name to properties,
        // property name to variant. Recursing does not advance the outer iterator, so each of the
        // three loops steps its own one at the end.
        DBusMessageIter raiz, entradas;
        if (dbus_message_iter_init(resposta, &raiz) &&
            dbus_message_iter_get_arg_type(&raiz) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(&raiz, &entradas);
            while (dbus_message_iter_get_arg_type(&entradas) == DBUS_TYPE_DICT_ENTRY) {
                DBusMessageIter entrada, interfaces;
                dbus_message_iter_recurse(&entradas, &entrada);
                TObjetoBlueZ o;
                const char* caminho = nullptr;
                dbus_message_iter_get_basic(&entrada, &caminho);
                o.Caminho = caminho ? caminho : "";
                dbus_message_iter_next(&entrada);
                dbus_message_iter_recurse(&entrada, &interfaces);
                while (dbus_message_iter_get_arg_type(&interfaces) == DBUS_TYPE_DICT_ENTRY) {
                    DBusMessageIter interface, propriedades;
                    dbus_message_iter_recurse(&interfaces, &interface);
                    const char* nome = nullptr;
                    dbus_message_iter_get_basic(&interface, &nome);
                    const std::string nomeInterface = nome ? nome : "";
                    o.Adaptador |= nomeInterface == "org.bluez.Adapter1";
                    o.Dispositivo |= nomeInterface == "org.bluez.Device1";
                    dbus_message_iter_next(&interface);
                    dbus_message_iter_recurse(&interface, &propriedades);
                    while (dbus_message_iter_get_arg_type(&propriedades) == DBUS_TYPE_DICT_ENTRY) {
                        DBusMessageIter propriedade;
                        dbus_message_iter_recurse(&propriedades, &propriedade);
                        const char* chave = nullptr;
                        dbus_message_iter_get_basic(&propriedade, &chave);
                        dbus_message_iter_next(&propriedade);
                        // Properties of other interfaces are skipped, so one that happens to share
                        // a name such as "Name" cannot overwrite the value read here.
                        if (nomeInterface == "org.bluez.Adapter1" || nomeInterface == "org.bluez.Device1")
                            LerVariante(&propriedade, o, chave ? chave : "");
                        dbus_message_iter_next(&propriedades);
                    }
                    dbus_message_iter_next(&interfaces);
                }
                // Drops objects that are neither adapter nor device, such as the root entries or
                // GATT nodes.
                if (o.Adaptador || o.Dispositivo)
                    objetos.push_back(std::move(o));
                dbus_message_iter_next(&entradas);
            }
        }
        dbus_message_unref(resposta);
        return objetos;
    }

    // Sets Powered to true on one adapter through Properties.Set, whose arguments are interface,
    // property and a variant. It waits for the reply but discards its content, so a refusal is not
    // reported; ask Enabled() for the outcome.
    void Ligar(const std::string& adaptador)
    {
        if (!FConexao)
            return;
        DBusMessage* pedido = dbus_message_new_method_call("org.bluez", adaptador.c_str(),
                                                           "org.freedesktop.DBus.Properties", "Set");
        const char* interface = "org.bluez.Adapter1";
        const char* propriedade = "Powered";
        dbus_bool_t ligado = TRUE;
        DBusMessageIter args, variante;
        dbus_message_iter_init_append(pedido, &args);
        // append_basic takes the address of the value, which for a string means the address of the
        // char pointer.
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &propriedade);
        dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variante);
        dbus_message_iter_append_basic(&variante, DBUS_TYPE_BOOLEAN, &ligado);
        dbus_message_iter_close_container(&args, &variante);
        DBusError erro;
        dbus_error_init(&erro);
        DBusMessage* resposta =
            dbus_connection_send_with_reply_and_block(FConexao, pedido, kTimeOutDBus, &erro);
        dbus_message_unref(pedido);
        dbus_error_free(&erro);
        if (resposta)
            dbus_message_unref(resposta);
    }

  private:
    DBusConnection* FConexao = nullptr;
};

// --- RFCOMM --------------------------------------------------------------------

bool ConexaoQuebrada(int e)
{
    // These errors mean the link itself is gone. A time-out is not among them, so it neither marks
    // the socket as disconnected nor gets the "ioexception" prefix.
    return e == EPIPE || e == ECONNRESET || e == ENOTCONN || e == EHOSTDOWN;
}

// The RFCOMM channel of the service on the device; 1 when the search finds none.
int CanalDoServico(const bdaddr_t& endereco, std::uint16_t servico)
{
    bdaddr_t qualquer{};
    bdaddr_t alvo = endereco;
    // Without an SDP session the answer is channel 1, which leaves it to the connect that follows
    // to report an unreachable device.
    sdp_session_t* sessao = sdp_connect(&qualquer, &alvo, SDP_RETRY_IF_BUSY);
    if (!sessao)
        return 1;
    uuid_t uuid;
    sdp_uuid16_create(&uuid, servico);
    sdp_list_t* procura = sdp_list_append(nullptr, &uuid);
    // A range request packs the first attribute id in the high 16 bits and the last in the low 16:
    // 0x0000 to 0xFFFF, that is, every attribute.
    std::uint32_t faixa = 0x0000ffff;
    sdp_list_t* atributos = sdp_list_append(nullptr, &faixa);
    sdp_list_t* registros = nullptr;
    int canal = 0;
    if (sdp_service_search_attr_req(sessao, procura, SDP_ATTR_REQ_RANGE, atributos, &registros) == 0) {
        // Stops at the first record that yields a positive RFCOMM channel; a record without one
        // gives 0 and the search goes on.
        for (sdp_list_t* r = registros; r && canal <= 0; r = r->next) {
            auto* registro = static_cast<sdp_record_t*>(r->data);
            sdp_list_t* protocolos = nullptr;
            if (sdp_get_access_protos(registro, &protocolos) == 0) {
                canal = sdp_get_proto_port(protocolos, RFCOMM_UUID);
                // The list holds inner lists whose elements belong to the record. Only the list
                // nodes are freed here; sdp_record_free releases the contents later.
                for (sdp_list_t* p = protocolos; p; p = p->next)
                    sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
                sdp_list_free(protocolos, nullptr);
            }
        }
        for (sdp_list_t* r = registros; r; r = r->next)
            sdp_record_free(static_cast<sdp_record_t*>(r->data));
        sdp_list_free(registros, nullptr);
    }
    // Null as the free function, because the elements are the local variables uuid and faixa.
    sdp_list_free(procura, nullptr);
    sdp_list_free(atributos, nullptr);
    sdp_close(sessao);
    return canal > 0 ? canal : 1;
}

// One client connection, owning the descriptor FFd. FFd says whether a socket is open and
// FConectado whether the connection was established and not yet seen to break; the two can differ
// after a failure.
class TSocketRfcomm : public IZURoBlueToothSocket
{
  public:
    TSocketRfcomm(const TZURoBlueToothDevice& dispositivo, std::uint16_t servico)
        : FEndereco(dispositivo.Endereco), FServico(servico)
    {
    }
    ~TSocketRfcomm() override { Close(); }

    void Connect() override
    {
        // Dropping the old descriptor first lets Connect serve as a reconnect on the same object.
        Close();
        bdaddr_t endereco{};
        if (str2ba(FEndereco.c_str(), &endereco) != 0)
            throw EZURoBlueTooth("Endereço BlueTooth inválido: " + FEndereco);
        const int canal = CanalDoServico(endereco, FServico);
        // Non-blocking, so that connect returns at once and the poll below can limit the wait to
        // FTimeOut.
        FFd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, BTPROTO_RFCOMM);
        if (FFd < 0)
            throw EZURoBlueTooth(std::string("socket RFCOMM: ") + std::strerror(errno));
        sockaddr_rc destino{};
        destino.rc_family = AF_BLUETOOTH;
        destino.rc_bdaddr = endereco;
        destino.rc_channel = static_cast<std::uint8_t>(canal);
        if (::connect(FFd, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) {
            if (errno != EINPROGRESS && errno != EAGAIN)
                Falhar(errno, "connect");
            pollfd p{FFd, POLLOUT, 0};
            if (::poll(&p, 1, FTimeOut) <= 0)
                Falhar(ETIMEDOUT, "connect");
            // The socket also becomes writable when the attempt fails, so SO_ERROR has to tell
            // success from failure.
            int erro = 0;
            socklen_t tamanho = sizeof erro;
            ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &erro, &tamanho);
            if (erro != 0)
                Falhar(erro, "connect");
        }
        FConectado = true;
    }

    // Reports the remembered state without probing the link; a break is noticed by the Send or
    // Receive that runs into it.
    bool Connected() override { return FFd >= 0 && FConectado; }

    void Close() override
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
        FConectado = false;
    }

    void Send(const std::string& dados) override
    {
        if (FFd < 0)
            throw EZURoBlueTooth("ioexception: socket fechado");
        size_t enviados = 0;
        // One deadline for the whole message, not per chunk: with 5000 ms, if the first part took
        // 1200 ms the next poll waits at most 3800. After a time-out part of the data may already
        // have left, so sending the message again can repeat bytes.
        const long long fim = platform::MonotonicMs() + FTimeOut;
        while (enviados < dados.size()) {
            const long long resta = fim - platform::MonotonicMs();
            pollfd p{FFd, POLLOUT, 0};
            const int r = resta > 0 ? ::poll(&p, 1, static_cast<int>(resta)) : 0;
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0)
                throw EZURoBlueTooth("Tempo esgotado ao enviar para o Dispositivo BlueTooth");
            // send may accept only part: if 990 of 2000 bytes go, the next round starts at offset
            // 990. MSG_NOSIGNAL turns a broken link into EPIPE instead of a SIGPIPE that would
            // kill the process.
            const ssize_t n = ::send(FFd, dados.data() + enviados, dados.size() - enviados, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                Falhar(errno, "send");
            }
            enviados += static_cast<size_t>(n);
        }
    }

    std::string Receive(int timeOutMs) override
    {
        if (FFd < 0)
            return {};
        pollfd p{FFd, POLLIN, 0};
        // A negative time-out would make poll wait forever, so it becomes 0, an immediate check.
        if (::poll(&p, 1, timeOutMs < 0 ? 0 : timeOutMs) <= 0)
            return {};
        // One call returns at most 1024 bytes, and fewer if fewer have arrived, so a longer reply
        // takes several calls.
        std::string buffer(1024, '\0');
        const ssize_t n = ::recv(FFd, buffer.data(), buffer.size(), 0);
        if (n < 0 && ConexaoQuebrada(errno))
            Falhar(errno, "recv");
        buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buffer;
    }

    int TimeOut() override { return FTimeOut; }
    // Kept at 1 ms or more, since poll takes a negative value as no limit.
    void SetTimeOut(int valor) override { FTimeOut = valor > 0 ? valor : 1; }

  private:
    // Raises the error for a failed step. EPIPE in "send" gives "ioexception: send: " plus the
    // system text and clears FConectado; ETIMEDOUT in "connect" gives the plain text. The
    // descriptor stays open until Close or the next Connect.
    [[noreturn]] void Falhar(int erro, const std::string& etapa)
    {
        FConectado = FConectado && !ConexaoQuebrada(erro);
        const std::string texto = std::string(etapa) + ": " + std::strerror(erro);
        throw EZURoBlueTooth(ConexaoQuebrada(erro) ? "ioexception: " + texto : texto);
    }

    std::string FEndereco;
    std::uint16_t FServico;
    int FFd = -1;
    bool FConectado = false;
    int FTimeOut = 5000;
};

// Asks the bus afresh on each query and caches nothing, so a radio switched or a device paired
// meanwhile shows up in the next call.
class TStackBlueZ : public IZURoBlueToothStack
{
  public:
    bool Enabled() override
    {
        for (const TObjetoBlueZ& o : FBlueZ.Objetos())
            if (o.Adaptador && o.Powered)
                return true;
        return false;
    }

    void Enable() override
    {
        for (const TObjetoBlueZ& o : FBlueZ.Objetos())
            if (o.Adaptador && !o.Powered)
                FBlueZ.Ligar(o.Caminho);
    }

    bool Connected() override { return Enabled(); }

    std::vector<TZURoBlueToothDevice> PairedDevices() override
    {
        std::vector<TZURoBlueToothDevice> dispositivos;
        // Bus order is kept. A device that reports no Name is listed under its Alias.
        for (const TObjetoBlueZ& o : FBlueZ.Objetos())
            if (o.Dispositivo && o.Paired)
                dispositivos.push_back({o.Nome.empty() ? o.Alias : o.Nome, o.Endereco, o.Classe});
        return dispositivos;
    }

    std::unique_ptr<IZURoBlueToothSocket> CreateSocket(const TZURoBlueToothDevice& dispositivo,
                                                       const std::string& uuid, bool) override
    {
        // "0000XXXX-0000-1000-8000-00805F9B34FB": a service of the base UUID.
        if (uuid.size() != 36 || uuid.compare(8, 28, "-0000-1000-8000-00805F9B34FB") != 0)
            return nullptr;
        // Characters 4 to 7 hold the 16-bit service: "00001101-..." gives "1101", read as
        // hexadecimal 0x1101.
        const auto servico = static_cast<std::uint16_t>(std::stoul(uuid.substr(4, 4), nullptr, 16));
        return std::make_unique<TSocketRfcomm>(dispositivo, servico);
    }

  private:
    TBlueZ FBlueZ;
};

} // namespace

// The bus connection is opened here, inside the constructor. Without a bus the result is still a
// usable object, for which Enabled() is false and PairedDevices() is empty.
std::shared_ptr<IZURoBlueToothStack> CriarZURoBlueToothBlueZ()
{
    return std::make_shared<TStackBlueZ>();
}
