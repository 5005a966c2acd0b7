/*
 * Starts a throwaway dbus-daemon as a child process and answers for org.bluez from a thread of the
 * test process. The constructor writes the daemon's configuration, forks, connects, claims the
 * name, starts the thread and then asks the service a question as a second client, so a
 * constructed object can be queried at once. After that Servir takes messages off the connection,
 * and Responder sends the replies that Objetos and Definir prepare. The thread and the test share
 * the power state, under the mutex, and the stop flag. The thread must be joined before Parar,
 * which closes its connection.
 */
#pragma once
// A private message bus (dbus-daemon, started and stopped by PID) with an
// "org.bluez" service on it that answers like BlueZ: its objects (one adapter
// and some devices) through ObjectManager.GetManagedObjects, and setting the
// adapter's Powered property. The code under test reaches it as the system
// bus through DBUS_SYSTEM_BUS_ADDRESS.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DeviceTestHelpers.h"

namespace devtest
{

// What one device object reports. Its object path comes from its position in the list, so names
// and addresses may repeat; the strings must be valid UTF-8, as D-Bus demands.
struct DispositivoBlueZ {
    std::string Nome; // empty: the object has only an Alias
    std::string Alias;
    std::string Endereco;
    std::uint32_t Classe;
    bool Pareado;
};

class BlueZFake
{
  public:
    // Throws std::runtime_error when the bus or the service does not answer in time. The
    // destructor does not run for a constructor that throws, so both failure paths clean up
    // themselves.
    explicit BlueZFake(std::vector<DispositivoBlueZ> dispositivos) : FDispositivos(std::move(dispositivos))
    {
        const std::string socket = FPasta.File("bus");
        {
            // The inner block closes the file, and so flushes it, before the daemon can read it.
            std::ofstream conf(FPasta.File("bus.conf"));
            conf << "<busconfig><type>session</type><listen>unix:path=" << socket
                 << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                    "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>";
        }
        FEndereco = "unix:path=" + socket;
        FPid = ::fork();
        if (FPid == 0) {
            // Its output must not hold the test's pipes open.
            const int nulo = ::open("/dev/null", O_RDWR);
            ::dup2(nulo, 0);
            ::dup2(nulo, 1);
            ::dup2(nulo, 2);
            // With --nofork the daemon keeps the PID that fork returned, the one Parar signals and
            // reaps. Exit status 127 follows when the program cannot be started.
            const std::string config = "--config-file=" + FPasta.File("bus.conf");
            ::execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The bus is ready when it takes a connection: it is asked until it does (its socket may
        // exist before it listens), up to a deadline generous for a loaded machine.
        const long long fim = AgoraMs() + kEsperaMs;
        while (!(FConexao = Conectar()) && AgoraMs() < fim) {
            // WNOHANG gives 0 while the daemon runs, so a dead one is noticed within about 20 ms
            // instead of after the whole deadline. It is reaped by this call and its PID may be
            // reused, hence the -1.
            if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
                FPid = -1; // it ended: nothing to stop
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!FConexao) {
            Parar();
            throw std::runtime_error("dbus-daemon não respondeu");
        }
        // Claimed while only this thread uses the connection. A failed claim shows up in Responde,
        // which then gets no valid answer.
        dbus_bus_request_name(FConexao, "org.bluez", DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
        FServico = std::thread([this] { Servir(); });
        // The service is ready when it answers a client on the bus.
        if (!Responde(fim)) {
            // Destroying a joinable std::thread ends the program, so the thread is joined before
            // the throw.
            FParar = true;
            FServico.join();
            Parar();
            throw std::runtime_error("o serviço org.bluez não respondeu");
        }
    }
    ~BlueZFake()
    {
        // Servir looks at the flag between waits of at most 50 ms, so the join is short.
        FParar = true;
        FServico.join();
        Parar();
    }
    BlueZFake(const BlueZFake&) = delete;
    BlueZFake& operator=(const BlueZFake&) = delete;

    // The socket lies in FPasta, so the address is of use only while this object lives.
    const std::string& Endereco() const { return FEndereco; }
    // Objetos calls this too, on the service thread; it must not be called with FMutex held, as
    // std::mutex is not recursive.
    bool Ligado()
    {
        std::lock_guard<std::mutex> l(FMutex);
        return FLigado;
    }

  private:
    // One budget for both waits of the constructor: if the bus takes 10 s to accept a connection,
    // Responde has 50 s left.
    static constexpr long long kEsperaMs = 60000;

    // A connection registered on the bus; none when the bus does not take it (yet).
    DBusConnection* Conectar() const
    {
        DBusError erro;
        dbus_error_init(&erro);
        // A private connection, not the one libdbus shares per address: the service and the test
        // client need separate ones, and a private one must be closed before its last unref.
        DBusConnection* c = dbus_connection_open_private(FEndereco.c_str(), &erro);
        dbus_error_free(&erro);
        if (!c)
            return nullptr;
        // Losing the bus must not make libdbus end the test process.
        dbus_connection_set_exit_on_disconnect(c, FALSE);
        if (!dbus_bus_register(c, &erro)) {
            dbus_error_free(&erro);
            dbus_connection_close(c);
            dbus_connection_unref(c);
            return nullptr;
        }
        return c;
    }

    // Whether the service answers GetManagedObjects from another client before the deadline.
    bool Responde(long long fim) const
    {
        // FConexao belongs to the service thread by now, so the question takes a client's full
        // route through the bus.
        DBusConnection* cliente = nullptr;
        while (!(cliente = Conectar()) && AgoraMs() < fim)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!cliente)
            return false;
        bool respondeu = false;
        while (!respondeu && AgoraMs() < fim) {
            DBusMessage* pedido = dbus_message_new_method_call(
                "org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
            // A try waits between 1 ms and 5 s: 60000 ms left gives 5000, 300 gives 300, and -1,
            // which libdbus would take as its default time-out, gives 1.
            const long long resta = fim - AgoraMs();
            DBusMessage* resposta = dbus_connection_send_with_reply_and_block(
                cliente, pedido, static_cast<int>(std::max(1LL, std::min(resta, 5000LL))), nullptr);
            dbus_message_unref(pedido);
            // Null on a time-out and on an error reply alike; both lead to another try.
            if (resposta) {
                respondeu = dbus_message_get_type(resposta) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
                dbus_message_unref(resposta);
            }
            if (!respondeu)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        dbus_connection_close(cliente);
        dbus_connection_unref(cliente);
        return respondeu;
    }

    // Waits for the daemon's end, so that no zombie stays and the folder is removed only after it.
    // The members are not reset: call it once per object.
    void Parar()
    {
        if (FConexao) {
            dbus_connection_close(FConexao);
            dbus_connection_unref(FConexao);
        }
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
    }

    void Servir()
    {
        while (!FParar) {
            dbus_connection_read_write(FConexao, 50);
            // One read may bring several messages, so the queue is emptied before the next wait.
            // Calls other than the two below are dropped without a reply.
            while (DBusMessage* m = dbus_connection_pop_message(FConexao)) {
                if (dbus_message_is_method_call(m, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"))
                    Responder(m, &BlueZFake::Objetos);
                else if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Set"))
                    Responder(m, &BlueZFake::Definir);
                dbus_message_unref(m);
            }
        }
    }

    void Responder(DBusMessage* pedido, void (BlueZFake::*preencher)(DBusMessage*, DBusMessage*))
    {
        DBusMessage* resposta = dbus_message_new_method_return(pedido);
        (this->*preencher)(pedido, resposta);
        // Sending only queues the reply; the flush writes it out now.
        dbus_connection_send(FConexao, resposta, nullptr);
        dbus_connection_flush(FConexao);
        dbus_message_unref(resposta);
    }

    // T must have the size libdbus reads for the type: a BOOLEAN needs the 4-byte dbus_bool_t, not
    // a C++ bool, and a STRING a const char* whose address is passed.
    template <typename T>
    static void Propriedade(DBusMessageIter* dicionario, const char* nome, int tipo, T valor)
    {
        DBusMessageIter entrada, variante;
        // A basic type's code is also its one-letter signature: DBUS_TYPE_BOOLEAN is 'b' and gives
        // "b".
        const char assinatura[2] = {static_cast<char>(tipo), 0};
        dbus_message_iter_open_container(dicionario, DBUS_TYPE_DICT_ENTRY, nullptr, &entrada);
        dbus_message_iter_append_basic(&entrada, DBUS_TYPE_STRING, &nome);
        dbus_message_iter_open_container(&entrada, DBUS_TYPE_VARIANT, assinatura, &variante);
        dbus_message_iter_append_basic(&variante, tipo, &valor);
        dbus_message_iter_close_container(&entrada, &variante);
        dbus_message_iter_close_container(dicionario, &entrada);
    }

    // One object: path -> {interface -> properties}.
    template <typename F>
    static void Objeto(DBusMessageIter* objetos, const std::string& caminho, const char* interface,
                       F propriedades)
    {
        DBusMessageIter entrada, interfaces, entradaInterface, dicionario;
        const char* c = caminho.c_str();
        dbus_message_iter_open_container(objetos, DBUS_TYPE_DICT_ENTRY, nullptr, &entrada);
        dbus_message_iter_append_basic(&entrada, DBUS_TYPE_OBJECT_PATH, &c);
        dbus_message_iter_open_container(&entrada, DBUS_TYPE_ARRAY, "{sa{sv}}", &interfaces);
        dbus_message_iter_open_container(&interfaces, DBUS_TYPE_DICT_ENTRY, nullptr, &entradaInterface);
        dbus_message_iter_append_basic(&entradaInterface, DBUS_TYPE_STRING, &interface);
        dbus_message_iter_open_container(&entradaInterface, DBUS_TYPE_ARRAY, "{sv}", &dicionario);
        // The callback writes into the innermost open dictionary; the containers are then closed
        // from the inside out, as libdbus requires.
        propriedades(&dicionario);
        dbus_message_iter_close_container(&entradaInterface, &dicionario);
        dbus_message_iter_close_container(&interfaces, &entradaInterface);
        dbus_message_iter_close_container(&entrada, &interfaces);
        dbus_message_iter_close_container(objetos, &entrada);
    }

    void Objetos(DBusMessage*, DBusMessage* resposta)
    {
        DBusMessageIter args, objetos;
        dbus_message_iter_init_append(resposta, &args);
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{oa{sa{sv}}}", &objetos);
        const dbus_bool_t ligado = Ligado();
        Objeto(&objetos, "/org/bluez/hci0", "org.bluez.Adapter1", [&](DBusMessageIter* d) {
            Propriedade(d, "Powered", DBUS_TYPE_BOOLEAN, ligado);
            Propriedade(d, "Address", DBUS_TYPE_STRING, "AA:BB:CC:DD:EE:FF");
        });
        // Numbers the paths by list order: dev_0, dev_1 and so on.
        int n = 0;
        for (const DispositivoBlueZ& x : FDispositivos)
            Objeto(&objetos, "/org/bluez/hci0/dev_" + std::to_string(n++), "org.bluez.Device1",
                   [&](DBusMessageIter* d) {
                       if (!x.Nome.empty())
                           Propriedade(d, "Name", DBUS_TYPE_STRING, x.Nome.c_str());
                       Propriedade(d, "Alias", DBUS_TYPE_STRING, x.Alias.c_str());
                       Propriedade(d, "Address", DBUS_TYPE_STRING, x.Endereco.c_str());
                       Propriedade(d, "Class", DBUS_TYPE_UINT32, static_cast<dbus_uint32_t>(x.Classe));
                       Propriedade(d, "Paired", DBUS_TYPE_BOOLEAN, static_cast<dbus_bool_t>(x.Pareado));
                   });
        dbus_message_iter_close_container(&args, &objetos);
    }

    // Set carries interface, property name and a variant, which has to be entered to reach the
    // value. The reply stays empty, so a property that is ignored here is acknowledged as well.
    void Definir(DBusMessage* pedido, DBusMessage*)
    {
        DBusMessageIter args, variante;
        const char* interface = nullptr;
        const char* propriedade = nullptr;
        dbus_bool_t valor = FALSE;
        dbus_message_iter_init(pedido, &args);
        dbus_message_iter_get_basic(&args, &interface);
        dbus_message_iter_next(&args);
        dbus_message_iter_get_basic(&args, &propriedade);
        dbus_message_iter_next(&args);
        dbus_message_iter_recurse(&args, &variante);
        dbus_message_iter_get_basic(&variante, &valor);
        if (std::string(dbus_message_get_path(pedido)) == "/org/bluez/hci0" &&
            std::string(interface) == "org.bluez.Adapter1" && std::string(propriedade) == "Powered") {
            std::lock_guard<std::mutex> l(FMutex);
            FLigado = valor;
        }
    }

    // Destroyed after the destructor's body, when the daemon that uses its files has ended.
    TempDir FPasta;
    std::vector<DispositivoBlueZ> FDispositivos;
    std::string FEndereco;
    pid_t FPid = -1;
    DBusConnection* FConexao = nullptr;
    // Started in the constructor's body, when the members declared below it exist.
    std::thread FServico;
    std::atomic<bool> FParar{false};
    std::mutex FMutex;
    // The adapter starts switched off until a client sets Powered.
    bool FLigado = false;
};

} // namespace devtest
