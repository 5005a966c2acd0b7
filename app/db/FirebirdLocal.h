#pragma once
// The checkout's private Firebird root for embedded access.
//
// With no server named in the INI file the database files are opened by the
// embedded engine inside this process. The engine reads its settings from the
// folder named by the FIREBIRD environment variable and keeps its lock tables
// in FIREBIRD_LOCK. Our root holds a firebird.conf with
// "ServerMode = SuperClassic", so several processes (the checkout, a test,
// isql-fb) can open one database file at the same time, and real copies of the
// installed intl/ files (links make the engine refuse WIN1252). Everything
// else links to the installed Firebird 3.
//
// Every process that opens a given file must use the same FIREBIRD_LOCK
// folder, or each keeps lock tables of its own and they write the file
// without coordination. The lock folder is therefore chosen from the database
// file, not from PDV_ROOT: ".firebird-lock" in the folder that really holds
// the file (links followed), so every embedded process of that file, whatever
// its PDV_ROOT or FIREBIRD, shares it (PrepararLockFirebird). The engine names
// its lock tables after each file's identity, so the other databases opened by
// the same process share that folder safely.
//
// Example: PrepararFirebird() with PDV_ROOT=/srv/pdv builds /srv/pdv/firebird
// (firebird.conf, intl/, links to plugins/, lib/, ...) and sets
// FIREBIRD=/srv/pdv/firebird; PrepararLockFirebird("/srv/dados/LOJA.fdb") then
// sets FIREBIRD_LOCK=/srv/dados/.firebird-lock.
//
// Call both before the first Firebird attachment of the process (the engine
// reads FIREBIRD and FIREBIRD_LOCK once); later calls return the folders in
// use and change nothing. Not thread-safe: call them at start-up.

#include <string>

// Prepares the root in `pasta` ("$PDV_ROOT/firebird" when empty) and points
// FIREBIRD at it; when FIREBIRD is already set (by the user, or inherited from
// a parent process) that root is kept. FIREBIRD_LOCK is left to
// PrepararLockFirebird. Returns the root folder. Raises EZURoException when
// the installed Firebird cannot be found or the folder cannot be written.
std::string PrepararFirebird(const std::string& pasta = {});

// Points FIREBIRD_LOCK at the lock folder of the database file `arquivoBanco`
// (".firebird-lock" beside its real path, made when missing) unless
// FIREBIRD_LOCK is already set (by the user, a parent process or an earlier
// call). When that folder cannot be made, the "lock" folder of the root in
// FIREBIRD is used. Returns the folder in use.
std::string PrepararLockFirebird(const std::string& arquivoBanco);

// Builds a Firebird root in `pasta` as PrepararFirebird does (real copies of
// intl/, links to the rest of the installed Firebird 3) with `configuracao` as
// its firebird.conf, and touches no environment variable: the root of a
// process started with FIREBIRD pointing there (a private server, for one).
// Raises EZURoException as PrepararFirebird.
void MontarRaizFirebird(const std::string& pasta, const std::string& configuracao);

// The installed Firebird 3 folder (holding plugins/libEngine12.so), or empty.
std::string PastaFirebirdInstalado();
