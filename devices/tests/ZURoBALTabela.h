#pragma once
// One row of a scale parser table: a reply read by a model's protocol object,
// optionally after another reply read by the same object (announced decimals
// live as long as the object). Rows whose result differs from the scale's
// original behaviour carry "Mended" in their names.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ZURoBAL.h"

namespace tabela
{
const std::string SOH = "\x01";
const std::string STX = "\x02";
const std::string ETX = "\x03";
const std::string TAB = "\t";
const std::string LF = "\n";
const std::string CR = "\r";

struct Linha {
    const char* Nome;
    TZURoBALModelo Modelo;
    std::string Resposta;
    double Esperado;
    std::string Antes = {};
    char Separador = ',';
    int PosIni = 0;
    int PosFim = 0;
};

inline void PrintTo(const Linha& linha, std::ostream* os)
{
    *os << linha.Nome;
}

inline std::string NomeLinha(const testing::TestParamInfo<Linha>& info)
{
    return info.param.Nome;
}

inline double Interpretar(const Linha& linha)
{
    TZURoBAL bal;
    bal.SetModelo(linha.Modelo);
    bal.SetSeparadorDecimal(linha.Separador);
    if (linha.PosIni != 0 || linha.PosFim != 0) {
        bal.SetPosIni(linha.PosIni);
        bal.SetPosFim(linha.PosFim);
    }
    if (!linha.Antes.empty())
        bal.InterpretarRepostaPeso(linha.Antes);
    return bal.InterpretarRepostaPeso(linha.Resposta);
}
} // namespace tabela
