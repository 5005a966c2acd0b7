#pragma once
// The checkout's own files (its database files, its INI file, its log files) that no device port
// may write. A receipt printer's file port starts its file afresh when it opens, so a port typed
// wrongly would otherwise empty the database or the INI file. The checkout registers each of
// these files as it learns its name; the file channel refuses any of them.
//
// Files compare by what they are, not by how they are written: a relative path, a path through
// a link, or another hard link of the same file is the same file.
//
// Example: ProtegerArquivo("/srv/pdv/LOJAMESTRE/DB/LOJAMESTRE.fdb");
//          ArquivoProtegido("/srv/pdv/LOJAMESTRE/DB/../DB/LOJAMESTRE.fdb") == true.
//
// Thread-safe.

#include <string>

// Adds a file to the protected ones (it need not exist yet). An empty path is ignored.
void ProtegerArquivo(const std::string& caminho);

// True when the path names a protected file.
bool ArquivoProtegido(const std::string& caminho);

// True when the two paths name the same file (existing or not).
bool MesmoArquivo(const std::string& a, const std::string& b);
