#pragma once
// The checkout's first attachment to its database files, made with something on screen.
//
// The embedded engine's first attachment of a process may wait: on a loaded machine for a
// while, on a lock table whose holder was killed for good (TabelaDeBloqueios.h). So the checkout
// makes it first in a process of its own (the program started with "--sonda-banco ARQUIVO...",
// SondarAnexacao), with the status window saying "Abrindo o banco de dados …" and the event
// loop running (a second start is answered, SIGTERM ends the checkout), while the files' lock
// tables are watched:
// - the probe ends (opened, or refused with its message): the status window closes and the
//   checkout attaches itself, now at once; a refusal is the database's to tell, as before;
// - a table is stuck: the probe, which can never end by itself, is killed (it is the
//   checkout's own; no other process is touched) and EBancoDados carries the cause and the
//   remedy, told over the main window as every start-up error;
// - it only takes long: the status line says once that the machine is busy, and it waits on.
// The loop stopped from outside (the checkout asked to end) kills the probe and raises EAbort.
//
// Example (main):
//   conexoes->DefinirPrimeiraAnexacao([](const std::vector<std::string>& arquivos) {
//       EsperarPrimeiraAnexacao(arquivos, {.programaSonda = QCoreApplication::applicationFilePath()});
//   });

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QString>

struct TOpcoesAbertura {
    // The checkout's program, run with "--sonda-banco" and the files.
    QString programaSonda;
    // The clock of the long-wait note.
    std::function<std::chrono::steady_clock::time_point()> agora = &std::chrono::steady_clock::now;
    // How long the first attachment waits before the note says the machine is busy.
    std::chrono::milliseconds aviso = std::chrono::seconds(15);
    // Between two looks at the lock tables.
    std::chrono::milliseconds intervalo = std::chrono::milliseconds(250);
};

void EsperarPrimeiraAnexacao(const std::vector<std::string>& arquivos, const TOpcoesAbertura& opcoes);

// The status line while the first attachment runs, and the one once it is long.
inline constexpr const char* kAbrindoBanco = "Abrindo o banco de dados …";
inline constexpr const char* kAbrindoBancoDemora =
    "Abrindo o banco de dados … A máquina está ocupada e a abertura demora: aguarde.";
