#pragma once
// The files no device port may write. A receipt printer's file port starts its file afresh when
// it opens, so a port typed wrongly (in the INI file, the terminal's configuration or on a
// command line) would otherwise empty a database or the INI file. The file channel refuses,
// in every program that opens a port:
//   - the shop's INI file, "C:\LOJAMESTRE\Binarios\LOJAMESTRE.ini" mapped onto this machine;
//   - the shop's database files: those its INI file names (PARAMETROS Database and DBConfig,
//     DBIMPORTA CAMINHODB) and the default ones, LOJAMESTRE.fdb and LOJAMESTREPDV.fdb;
//   - the shop's logs, the ".log" files of "C:\LOJAMESTRE\Log";
//   - any Firebird database, whatever its name or folder (told by its content,
//     FirebirdArquivo.h);
//   - every file a program registers as its own (the checkout: its logs, INI and databases).
//
// Files compare by what they are, not by how they are written: a relative path, a path through
// a link, or another hard link of the same file is the same file.
//
// Example: ProtegerArquivo("/srv/pdv/LOJAMESTRE/DB/LOJAMESTRE.fdb");
//          ArquivoProtegido("/srv/pdv/LOJAMESTRE/DB/../DB/LOJAMESTRE.fdb") == true;
//          with PDV_ROOT=/srv/pdv, MotivoArquivoProtegido("/srv/pdv/LOJAMESTRE/Binarios/LOJAMESTRE.ini")
//          == "o arquivo INI da loja".
//
// Thread-safe.

#include <string>

// Adds a file to the protected ones (it need not exist yet). An empty path is ignored.
void ProtegerArquivo(const std::string& caminho);

// Why no port may write the file (the list above), as the end of a sentence ("um banco de
// dados da loja"); empty when a port may.
std::string MotivoArquivoProtegido(const std::string& caminho);

// True when the path names a protected file.
bool ArquivoProtegido(const std::string& caminho);

// True when the two paths name the same file (existing or not).
bool MesmoArquivo(const std::string& a, const std::string& b);
