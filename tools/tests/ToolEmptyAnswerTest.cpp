// An answer with nothing in it says why: port-send --listar that finds no port names where it
// looked and, for each device node this user may not open, who may.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <grp.h>

#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace fs = std::filesystem;

namespace
{

// Two serial ports of the configuration lead to nodes of the test's own (PDV_PORTAS): one its
// group may open, one only its owner; the user listing them is nobody, who is neither. No print
// queue answers (CUPS_SERVER on a port nothing listens on) and no Bluetooth bus is there.
TEST(PortSendListar, NothingUsableSaysWhereItLookedAndWhoMayOpen)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the nodes are given to another owner and group";
    const group* dialout = ::getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no group dialout on this machine";
    const TemporaryDir pasta("pdv-port-send-listar-");
    ASSERT_FALSE(pasta.Pasta().empty());
    fs::permissions(pasta.Pasta(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path doGrupo = pasta.Pasta() / "ttyS0", doDono = pasta.Pasta() / "ttyS1";
    std::ofstream(doGrupo).put('\0');
    std::ofstream(doDono).put('\0');
    ASSERT_EQ(::chown(doGrupo.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(doGrupo.c_str(), 0660), 0);
    ASSERT_EQ(::chmod(doDono.c_str(), 0600), 0);

    const std::string saida = ShellOutput(
        "cd / && PDV_PORTAS='COM1=" + doGrupo.string() + ";COM2=" + doDono.string() +
        "' CUPS_SERVER=127.0.0.1:1 DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nao/existe "
        "setpriv --reuid=nobody --regid=nogroup --clear-groups '" +
        ToolPath("port-send") + "' --listar 2>&1 >'" + (pasta.Pasta() / "saida").string() + "'");
    EXPECT_EQ(ReadFile(pasta.Pasta() / "saida"), "");
    for (const std::string& trecho :
         {std::string("nenhuma porta encontrada"), std::string("COM1 a COM64"), std::string("/dev/ttyUSB*"),
          std::string("/dev/ttyACM*"), std::string("/sys/bus/usb"), std::string("CUPS (127.0.0.1:1)"),
          std::string("Bluetooth"), std::string("usuário nobody não pode abrir"),
          doGrupo.string() + ": o grupo dialout dá acesso (sudo usermod -aG dialout nobody",
          doDono.string() + ": só o dono (root) a abre; num sistema Debian o grupo dialout"})
        EXPECT_NE(saida.find(trecho), std::string::npos) << trecho << "\n" << saida;
    EXPECT_EQ(saida.find("[status"), std::string::npos) << saida;
}

} // namespace
