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
// folder: the default root "$PDV_ROOT/firebird" keeps it in its "lock"
// subfolder, so processes sharing PDV_ROOT share it.
//
// Example: PrepararFirebird() with PDV_ROOT=/srv/pdv builds /srv/pdv/firebird
// (firebird.conf, intl/, links to plugins/, lib/, ...) and sets
// FIREBIRD=/srv/pdv/firebird and FIREBIRD_LOCK=/srv/pdv/firebird/lock.
//
// Call it before the first Firebird call of the process (the client library
// reads FIREBIRD once); later calls return the root in use and change nothing.
// Not thread-safe: call it at start-up.

#include <string>

// Prepares the root in `pasta` ("$PDV_ROOT/firebird" when empty) and points
// FIREBIRD and FIREBIRD_LOCK at it; when FIREBIRD is already set (by the user,
// or inherited from a parent process) that root is kept and only a missing
// FIREBIRD_LOCK is set, to its "lock" subfolder. Returns the root folder.
// Raises EZURoException when the installed Firebird cannot be found or the
// folder cannot be written.
std::string PrepararFirebird(const std::string& pasta = {});

// The installed Firebird 3 folder (holding plugins/libEngine12.so), or empty.
std::string PastaFirebirdInstalado();
