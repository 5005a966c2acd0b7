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
// The lock folder. Every process that opens a given file must keep the
// engine's lock tables in the same folder, or each keeps tables of its own and
// they write the file without coordination (lost rows, numbers drawn twice, a
// damaged file); the engine does not refuse the second one. The engine reads
// FIREBIRD_LOCK once, at its first attachment, and names each table after the
// file's identity (device and inode: "fb_lock_00fe...") whatever path reached
// it. So every process of ours keeps its lock tables in one folder for the
// whole machine, PastaBloqueiosFirebird below, whatever its user, PDV_ROOT,
// HOME, start folder or file: one table per file through any link, hard link,
// mount, rename or CONNECT. It is never derived from a database's folder (a
// ".firebird-lock" folder beside the files, left by an earlier version, is
// ignored).
//
// The folder lives under /var/lib, which nothing empties while processes use
// it (a lock file removed under a running process splits the table), and
// scripts/setup makes it: owner root, group firebird, mode 2770. The engine
// makes every lock file readable and writable by its owner and group only
// (0660; a root process hands it to the firebird user), so the users who open
// the shop's files share one group, the firebird group of the installed
// Firebird, and the set-group-id bit gives every file made in the folder that
// group. It has no sticky bit: with the kernel's protected_regular the engine
// could not open, in a sticky folder, a lock file another user made.
//
// A file is refused, and nothing may be opened, when FIREBIRD_LOCK names
// another folder (inherited or set by hand), or the folder is missing, is a
// plain file or a link to nothing, or cannot be written by this user (the
// folder, or its fb_init, which every process opens). So is a database file
// this user cannot open for reading and writing, or whose folder (or one on
// its way) the user cannot enter: the shop's database files are of group
// firebird, mode 0660, their folders of group firebird, mode 2770, and the
// check runs before the engine, whose own text names no remedy. The message
// names the file, the cause and the remedy, one text per cause; a user whom
// the group database puts in group firebird while this session does not
// carry it yet is told only what is still to do (a new login, or sg
// firebird -c). Programs other than ours
// (isql-fb, gfix) are started through pdv-firebird (scripts/isql-loja), which
// keeps the same rule.
//
// Example: PrepararFirebird() with PDV_ROOT=/srv/pdv builds /srv/pdv/firebird
// (firebird.conf, intl/, links to plugins/, lib/, ...) and sets
// FIREBIRD=/srv/pdv/firebird and FIREBIRD_LOCK=/var/lib/pdv/firebird-lock;
// PrepararLockFirebird("/srv/dados/LOJA.fdb") then checks that folder, and
// so does PrepararLockFirebird("/srv/pdv1/LOJAPDV.fdb").
//
// Call PrepararFirebird before the first Firebird attachment of the process
// (the engine reads FIREBIRD and FIREBIRD_LOCK once) and PrepararLockFirebird
// before each embedded one. Not thread-safe.

#include <string>
#include <vector>

// The embedded engine's lock folder of the machine (the rule above).
inline constexpr const char* PastaBloqueiosFirebird = "/var/lib/pdv/firebird-lock";

// Prepares the root in `pasta` ("$PDV_ROOT/firebird" when empty) and points
// FIREBIRD at it; when FIREBIRD is already set (by the user, or inherited from
// a parent process) that root is kept. Points FIREBIRD_LOCK at the machine's
// lock folder when it is not set (PrepararLockFirebird checks it before each
// file). Returns the root folder. Raises EZURoException when
// the installed Firebird cannot be found or the folder cannot be written.
std::string PrepararFirebird(const std::string& pasta = {});

// Keeps the lock folder rule above for the database file `arquivoBanco` (made
// or not yet made, wherever it lies): checks the machine's lock folder, and
// FIREBIRD_LOCK against it when set, else points FIREBIRD_LOCK at it; then
// that this user may open the file, when it exists, for reading and writing,
// and enter the folders on its way. Call it before every embedded attachment.
// Returns the lock folder. Raises
// EZURoException naming the file, the cause and its remedy when the rule
// cannot be kept; then nothing may be opened.
std::string PrepararLockFirebird(const std::string& arquivoBanco);

// The same for every file a program opens together: each one is checked, and the refusal
// names every file that fails (one refusal a line), not only the first.
std::string PrepararLockFirebird(const std::vector<std::string>& arquivosBanco);

// Refuses the database files the engine could not read as databases: an empty file, one whose
// start is not a Firebird database's (overwritten by other content), or one shorter than the
// pages it holds (its end lost). The engine would say only "I/O error during "read" ... File
// size is less than expected" or "is not a valid database"; the refusal names each such file,
// the cause and the remedy (the file restored from the shop's backup), one refusal a line, and
// nothing may be opened. A file that does not exist (not made yet), that is not a plain file,
// or that this user may not read is left to the other checks and to the engine. Raises
// EZURoException.
void RecusarBancoIlegivel(const std::vector<std::string>& arquivosBanco);

// The refusal above for one file, with the cause and the remedy, when the engine answered
// `textoDoMotor` opening it and that answer says it is no database it can read; else empty.
std::string BancoIlegivelSegundoOMotor(const std::string& arquivoBanco, const std::string& textoDoMotor);

// For a process whose database files no other process can reach (the fault
// harness's run, in a temporary folder of its own, whose killed terminals
// must not stall the machine's folder): its lock tables go to `pasta` (made
// when missing) instead of the machine's folder, and FIREBIRD_LOCK points
// there for the programs it starts. PrepararLockFirebird then holds this
// process to that folder. Call it before the first attachment.
void UsarLockFirebirdPrivado(const std::string& pasta);

// Builds a Firebird root in `pasta` as PrepararFirebird does (real copies of
// intl/, links to the rest of the installed Firebird 3) with `configuracao` as
// its firebird.conf, and touches no environment variable: the root of a
// process started with FIREBIRD pointing there (a private server, for one).
// Raises EZURoException as PrepararFirebird.
void MontarRaizFirebird(const std::string& pasta, const std::string& configuracao);

// The installed Firebird 3 folder (holding plugins/libEngine12.so), or empty.
std::string PastaFirebirdInstalado();
