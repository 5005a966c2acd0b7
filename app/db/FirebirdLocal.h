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
// The lock folder rule. Every process that opens a given file must keep the
// engine's lock tables in the same folder, or each keeps tables of its own and
// they write the file without coordination (lost rows, numbers drawn twice, a
// damaged file); the engine does not refuse the second one. So:
//   - the lock folder of a database file is ".firebird-lock" in the folder
//     that really holds the file (links followed), itself followed when it is
//     a link: never one chosen by PDV_ROOT, FIREBIRD or the process;
//   - a process has one lock folder for its whole life (the engine reads
//     FIREBIRD_LOCK once, at its first attachment), so every file it opens,
//     and the FIREBIRD_LOCK it inherited, must lead to that one folder;
//   - a data folder with no ".firebird-lock" yet gets one when its first file
//     is opened: a new folder, or a link to the lock folder the process
//     already uses (a terminal database kept apart from the main one thus
//     shares the main one's folder, and a tool opening it alone follows the
//     link);
//   - otherwise (the folder cannot be made or written, a plain file or a
//     dangling link of that name, a lock folder other than the process's)
//     the file is refused with one message naming it and the folder: there is
//     no fallback folder.
// The engine names its lock tables after each file's identity, so several
// files sharing one folder is safe. Programs other than ours (isql-fb, gfix)
// keep the rule by being started through pdv-firebird (scripts/isql-loja).
//
// Example: PrepararFirebird() with PDV_ROOT=/srv/pdv builds /srv/pdv/firebird
// (firebird.conf, intl/, links to plugins/, lib/, ...) and sets
// FIREBIRD=/srv/pdv/firebird; PrepararLockFirebird("/srv/dados/LOJA.fdb") then
// sets FIREBIRD_LOCK=/srv/dados/.firebird-lock, and a later
// PrepararLockFirebird("/srv/pdv1/LOJAPDV.fdb") links /srv/pdv1/.firebird-lock
// to it when missing.
//
// Call PrepararFirebird before the first Firebird attachment of the process
// (the engine reads FIREBIRD and FIREBIRD_LOCK once) and PrepararLockFirebird
// before each embedded one. Not thread-safe.

#include <string>

// Prepares the root in `pasta` ("$PDV_ROOT/firebird" when empty) and points
// FIREBIRD at it; when FIREBIRD is already set (by the user, or inherited from
// a parent process) that root is kept. FIREBIRD_LOCK is left to
// PrepararLockFirebird. Returns the root folder. Raises EZURoException when
// the installed Firebird cannot be found or the folder cannot be written.
std::string PrepararFirebird(const std::string& pasta = {});

// Keeps the lock folder rule above for the database file `arquivoBanco` (made
// or not yet made): makes its folder's ".firebird-lock" when missing, checks
// it against FIREBIRD_LOCK when that is set, else points FIREBIRD_LOCK at it.
// Call it before every embedded attachment. Returns the lock folder (its real
// path). Raises EZURoException naming the file and the folder when the rule
// cannot be kept; then nothing may be opened.
std::string PrepararLockFirebird(const std::string& arquivoBanco);

// Builds a Firebird root in `pasta` as PrepararFirebird does (real copies of
// intl/, links to the rest of the installed Firebird 3) with `configuracao` as
// its firebird.conf, and touches no environment variable: the root of a
// process started with FIREBIRD pointing there (a private server, for one).
// Raises EZURoException as PrepararFirebird.
void MontarRaizFirebird(const std::string& pasta, const std::string& configuracao);

// The installed Firebird 3 folder (holding plugins/libEngine12.so), or empty.
std::string PastaFirebirdInstalado();
