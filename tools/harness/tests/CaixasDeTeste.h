#pragma once
// What the tests of the embedded engine beside the technician's tools share:
// the harness's draw worker as a checkout started afresh, a technician's
// commands (scripts/isql-loja, pdv-firebird) as he types them in a shell, and
// what both leave in their files.

#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

namespace caixasteste
{

// The harness's draw worker drawing `quantidade` SAT numbers under PDV_ROOT=`raiz` (its INI
// file there, EscreverIni), its lines into raiz/out, with neither FIREBIRD nor FIREBIRD_LOCK
// set: it builds its own Firebird root under its PDV_ROOT, as a checkout started afresh does.
// `ambiente` holds "NAME=value" entries set for it (HOME, FIREBIRD_LOCK, PDV_TESTE_ESPERA...).
pid_t Sortear(const std::string& raiz, int quantidade, const std::vector<std::string>& ambiente = {});

// The INI file of a terminal under `raiz` naming these database files.
void EscreverIni(const std::string& raiz, int terminal, const std::string& banco, const std::string& config);

// A technician's command (bash, from the repository's folder), its output into `saida`, with
// the environment a shell of his has: no FIREBIRD or FIREBIRD_LOCK unless the command sets
// them, PDV_ROOT=`raiz` and the build's pdv-firebird in PDV_FIREBIRD.
pid_t Comando(const std::string& comando, const std::string& raiz, const std::string& saida);

// The exit status of a process started above (128 + the signal when one ended it).
int Esperar(pid_t pid);

// A file's bytes; empty when it cannot be read.
std::string Ler(const std::string& arquivo);

// scripts/isql-loja on `banco` with the statements of `sql` (SET LIST ON), as a technician runs
// it; its output. Its files go under `base`.
std::string Isql(const std::string& base, const std::string& banco, const std::string& sql);

// The value of "NAME   value" lines of isql's SET LIST output, in order.
std::vector<long long> Valores(const std::string& texto, const std::string& nome);

// Draws SAT numbers with isql-fb, `vezes` single-row transactions; a draw that meets a
// concurrent one fails and is not retried (no -bail): only the numbers isql printed count.
std::string SqlSorteiosIsql(int vezes);

// The lines "N <number>" and "F <text>" of the draw workers' files.
struct Sorteios {
    std::vector<long long> numeros;
    std::vector<std::string> falhas;
};
Sorteios LerSorteios(const std::vector<std::string>& raizes);

// How many numbers were handed out more than once.
int Repetidos(const std::vector<long long>& numeros);

// A new folder under /tmp; empty when it could not be made.
std::string PastaTemporaria();

// Waits, with a generous deadline, until the worker's file holds a number: it has opened both
// of its databases by then.
bool AguardarPrimeiroNumero(const std::string& raiz);

// The engine's lock-table files ("fb_lock_...") the process maps now.
std::set<std::string> TabelasDeBloqueio(pid_t pid);

// Makes base/dados with a main and a terminal database of the demo data, LOJAMESTRE.fdb and
// LOJAMESTREPDV.fdb.
void CriarBancos(const std::string& base);

// gfix -v -full on the file through pdv-firebird, as the README gives it: what it wrote,
// followed by "[status N]" when it did not end with 0; empty for a clean file.
std::string Validar(const std::string& base, const std::string& arquivo);

// The ".firebird-lock" entries (folders, files, links) under `pasta`, one a line: an earlier
// version made them beside the database files.
std::string BloqueiosAoLadoDosArquivos(const std::string& pasta);

} // namespace caixasteste
