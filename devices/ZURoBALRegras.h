#pragma once
// Byte-string helpers and the parsing rules shared by the scale protocols.
//
// Positions are 1-based as the scale frames are described: Copiar(s, 3, 2) of
// "ABCDE" is "CD"; a start below 1 counts as 1 and a stretch ends early at the
// end of the text. Pos* give 0 when the text is not found.
//
// Conversions consume the whole field: surrounding blanks are allowed, then an
// optional sign, digits and (for decimals) one decimal separator; anything
// else (a stray letter, a second separator, a lone sign, an exponent) fails.
// "1,250" with separator "," is 1.25; "1.2x5" and "1,2.5" fail.
//
// Stateless and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>

#include "ZURoText.h"

namespace ZURoBALRegras
{
constexpr char SOH = '\x01';
constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char EOT = '\x04';
constexpr char ENQ = '\x05';
constexpr char ACK = '\x06';
constexpr char TAB = '\x09';
constexpr char LF = '\x0A';
constexpr char CR = '\x0D';

Bytes Copiar(std::string_view s, int pos, int count);
// The rest of s from pos.
Bytes CopiarDe(std::string_view s, int pos);
int Pos(std::string_view sub, std::string_view s);
// First occurrence at pos or later.
int PosDe(std::string_view sub, std::string_view s, int pos);
int PosUltima(std::string_view sub, std::string_view s);
// The character at a 1-based position, or NUL outside the text.
char Car(std::string_view s, int pos);
// Without the bytes up to and including the blank at both ends.
Bytes Aparar(std::string_view s);
Bytes Substituir(std::string_view s, std::string_view antigo, std::string_view novo);
Bytes Maiusculas(std::string_view s);
Bytes Minusculas(std::string_view s);
bool BitLigado(char c, int bit);

// Every "." and "," becomes "."; the normalised field converts with ".".
Bytes NormalizarDecimal(std::string_view campo);
// A decimal number with the given separator.
bool TentarDecimal(std::string_view campo, char separador, double& valor);
// A signed integer.
bool TentarInteiro(std::string_view campo, std::int64_t& valor);
// With the separator in the field: a decimal number, in kilograms. Otherwise
// an integer divided by the divisor (1 leaves it unscaled).
bool TentarRegraNumero(std::string_view campo, int divisor, char separador, double& valor);
// First character of the trimmed field: "I" -1, "N" -2, "S" -10, else the
// value given (0 as a rule).
double LetraStatus(std::string_view campo, double outro = 0);
// The shortest text of a double with the given decimal separator: 1.25 -> "1,25".
std::string TextoPeso(double peso, char separador);
} // namespace ZURoBALRegras
