#pragma once
// The CF-e extrato commands of recibo (extrato, extrato-resumido,
// extrato-cancelamento).

#include <iosfwd>
#include <string>
#include <vector>

// The extrato commands' part of recibo's help text.
void UsoReciboExtrato(std::ostream& out);
// Runs recibo's arguments (after the program name) when they name an extrato
// command and do not ask for help; returns the exit status (0 printed, 1 a
// failure with its message on stderr, 2 bad arguments), or -1 when they are
// not an extrato command's.
int ReciboExtrato(const std::vector<std::string>& args);
