#pragma once
// Telling a stuck lock table from a busy machine.
//
// The embedded engine keeps one lock table per database file in the lock
// folder (FirebirdLocal.h): the file "fb_lock_<device><inode>", named after the
// database file's identity (the bytes of its device and inode numbers, in hex),
// which every process on the database maps. Its first bytes are the engine's
// shared memory header; 16 bytes in lies the table's mutex, a process-shared
// pthread mutex (not a robust one), which every process takes for each lock
// operation and holds for a moment. glibc records in it the thread that holds
// it. When a process is killed while holding it (kill -9, the kernel's
// out-of-memory killer, a crash at the wrong moment), nothing ever releases it:
// every process on that database, and every one that opens it after, waits for
// it for good, and only SIGKILL ends them.
//
// So a table is stuck when its mutex is held by a thread that no longer exists
// (no such thread, or a zombie), and held by that same dead thread at the next
// look, too, while some live process still has the table open (it waits, or
// will at its next lock). Once every process on the file has ended (killed as
// the message says, or the machine restarted), the dead thread's mutex is
// still written in the table's file, but nobody waits on it: the engine sets
// a table nobody has open up afresh at the next attachment, so that table is
// left for it and never called stuck. However long a first attachment takes
// on a loaded machine, its table is never called stuck while the mutex's
// holder lives (or the mutex is free): slowness is never taken for a stall. What this cannot see: a holder
// in another PID namespace (a container sharing the lock folder) reads as dead
// for a moment, which the second look clears, since a live holder lets go; a
// holder that stops forever while alive (SIGSTOP, a debugger) is not a stall
// here. A table laid out otherwise than expected (another engine or C
// library) is never called stuck.
//
// Example, while a first attachment to "/srv/loja/LOJA.fdb" waits:
//   TVigiaBloqueios vigia({"/srv/loja/LOJA.fdb"});
//   if (auto presa = vigia.Observar())   // each look, e.g. every 250 ms
//       std::cerr << MensagemTabelaPresa(*presa);

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The lock table of a stuck database: the database file, its table, the dead holder's thread id.
struct TTabelaPresa {
    std::string arquivo;
    std::string tabela;
    pid_t dono = 0;
};

// The path of the lock table of `arquivoBanco` in `pastaBloqueios` (made or not yet made); empty
// when the database file cannot be read (missing, or a server's name).
std::string TabelaDeBloqueiosDoBanco(const std::string& arquivoBanco, const std::string& pastaBloqueios);

// The lock folder this process uses: FIREBIRD_LOCK, else the machine's.
std::string PastaDeBloqueiosEmUso();

// Watches the lock tables of some database files while they are opened.
class TVigiaBloqueios
{
  public:
    explicit TVigiaBloqueios(std::vector<std::string> arquivos, std::string pasta = PastaDeBloqueiosEmUso());

    // One look at every table: the first one held by the same dead thread at this look and at
    // the previous one; nothing while none is.
    std::optional<TTabelaPresa> Observar();

  private:
    std::vector<std::string> arquivos_;
    std::string pasta_;
    std::vector<pid_t> donosMortos_; // per file, the dead holder seen at the previous look (0: none)
};

// Remembers, for this process, a stuck table found: an attachment to that file would never
// return (Conexoes refuses it while TabelaAindaPresa says so).
void LembrarTabelaPresa(const TTabelaPresa& presa);
// The stuck table remembered for one of these files while it still is (held by the same dead
// thread: one look is enough, and some process has it open); nothing otherwise, and a table let
// go, one nobody has open any more, or one whose file was removed, is forgotten.
std::optional<TTabelaPresa> TabelaAindaPresa(const std::vector<std::string>& arquivos);

// What a stuck table means and what to do, as every program of ours tells it: the database, the
// cause, that nothing was done, and the remedy (end every process on the file with SIGKILL, or
// restart the machine). It lists those processes, whoever their user (this one left out), and
// names fuser, through sudo for a user who is not root, to list them again.
std::string MensagemTabelaPresa(const TTabelaPresa& presa);

// For a program whose first attachment blocks its only thread (a tool, a worker): a detached
// thread looks at the files' lock tables every 250 ms until the function returned is called
// (once the files are open) and calls `aoPrender` (on that thread) if a table is stuck first;
// the program then says so and ends, since its attachment can never return.
std::function<void()> VigiarEmSegundoPlano(std::vector<std::string> arquivos,
                                           std::function<void(const TTabelaPresa&)> aoPrender);
