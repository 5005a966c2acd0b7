#pragma once
// What a file holds, told by the pages the Firebird engine writes at its start: whether it is a
// Firebird database, and whether the engine can read it as one.
//
// A database file is a run of pages of one size. Page 0 is the header page: its first byte is
// the page type 1, the 16-bit page size at byte 16 (1024 to 32768, a power of two) and the
// 16-bit on-disk structure version at byte 18 (the major version, 8 to 13, with bit 0x8000 set
// by Firebird). Page 1 is the first page inventory page (type 2); from version 12 on, its 32-bit
// word at byte 24 counts the pages in use from page 0 on, so a file shorter than that many pages
// has lost its end (a database whose header names a next header page goes on in another file,
// and only its first two pages are counted). The numbers are in the machine's byte order, as
// the engine writes them.
//
// Example: a file made by isql-fb's CREATE DATABASE (8192-byte pages) examines as Integro; the
// same file cut to 100000 bytes as Truncado (TamanhoMinimo 1466368), a text file as NaoEBanco,
// an empty one as Vazio.
//
// Only plain files are read: a device node, a FIFO or a folder examines as NaoArquivo, never
// blocking. Thread-safe.

#include <cstdint>
#include <string>

namespace platform
{

enum class TEstadoBancoFirebird {
    Ausente,    // nothing at the path
    NaoArquivo, // a folder, a device node, a FIFO
    Ilegivel,   // this user may not read it (or a read error): nothing known of its content
    Vazio,      // 0 bytes
    NaoEBanco,  // its start is not a Firebird header page
    Truncado,   // a Firebird header page, but the file ends before the pages it holds
    Integro     // a Firebird database, as long as its pages say
};

struct TExameBancoFirebird {
    TEstadoBancoFirebird Estado = TEstadoBancoFirebird::Ausente;
    std::uint64_t Tamanho = 0;       // the file's size in bytes
    std::uint32_t TamanhoPagina = 0; // Truncado and Integro: the page size
    std::uint64_t TamanhoMinimo = 0; // Truncado: the bytes the pages in use need

    // Truncado or Integro: the file starts as a Firebird database does.
    bool EBancoFirebird() const
    {
        return Estado == TEstadoBancoFirebird::Truncado || Estado == TEstadoBancoFirebird::Integro;
    }
};

// Examines the file (links followed).
TExameBancoFirebird ExaminarBancoFirebird(const std::string& caminho);

} // namespace platform
