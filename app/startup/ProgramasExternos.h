#pragma once
// The back office's programs the checkout starts: the accountant XML tool
// LOJAFISCO (functions panel, F10) and the back-office program LOJAMESTRE
// (sale screen, F1).
//
// Where they are: the environment variables PDV_LOJAFISCO and PDV_LOJAMESTRE
// name each program (a path, or a program on the PATH); when a variable is
// unset or blank, the Windows path the back office installs to is used,
// mapped onto this machine like every "C:\..." path ($PDV_ROOT, see
// platform/PathMap.h):
//   LOJAFISCO   "c:\LOJAMESTRE\binarios\LOJAFISCO.exe"
//   LOJAMESTRE  "C:\lojamestre\binarios\lojamestre.exe"
//
// The programs are started through util's RunCommand, never through a shell,
// in a normal window and without waiting; a program that cannot be started
// gives no message. F1 asks ProblemaLOJAMESTRE first, so that a till where the
// back office is not installed says so instead of doing nothing.

#include <functional>
#include <string>

#include <QString>

inline constexpr const char* VariavelLOJAFISCO = "PDV_LOJAFISCO";
inline constexpr const char* VariavelLOJAMESTRE = "PDV_LOJAMESTRE";

// The command that starts each program (the variable's text, trimmed, or the
// default path as written above; RunCommand maps it).
QString CaminhoLOJAFISCO();
QString CaminhoLOJAMESTRE();

// Why the back-office program cannot be started, for the cashier (what is
// missing and how to name the program); empty when it is there to start: the
// variable's program (a file, or a name found on the PATH) or, with the
// variable unset or blank, a file at the back office's own path.
QString ProblemaLOJAMESTRE();

// Starts the program without waiting.
void IniciarLOJAFISCO();
void IniciarLOJAMESTRE();

// Replaces how the programs are started (tests record the command instead);
// an empty function restores RunCommand.
void DefinirInicioPrograma(std::function<void(const std::string& comando)> iniciar);
