#pragma once
// A database whose lock table a killed process left taken, as the tests of what every program
// says about it make one: a process keeps the file open (the lock table lives while one does),
// then another takes the table's mutex and is killed holding it.

#include <string>

#include <sys/types.h>

namespace pdvtest
{

// A process holding `arquivo` open, isql-fb on this process's Firebird root and lock folder (its
// statements read from a pipe this process keeps), in a process group of its own; returned once
// it has attached. Stop it with LargarBanco (SIGKILL: on a stuck table nothing else ends it).
struct TSegurandoBanco {
    pid_t grupo = -1;
    int entrada = -1;
    int saida = -1;
    bool anexado = false; // it answered: the file is open and its lock table made
};
TSegurandoBanco SegurarBanco(const std::string& arquivo, const std::string& saida);
void LargarBanco(TSegurandoBanco& segurando);

// Takes the mutex of the lock table of `arquivo` (in `pastaBloqueios`) in a child that is then
// killed holding it. Empty when done; else why not (no table, not laid out as expected).
std::string PrenderTabelaDeBloqueios(const std::string& arquivo, const std::string& pastaBloqueios);

} // namespace pdvtest
