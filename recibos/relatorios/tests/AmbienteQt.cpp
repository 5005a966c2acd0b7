// One QGuiApplication for the whole test program (fonts and PDF writing need one).

#include <QGuiApplication>

#include "AmbienteQtTeste.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const ambiente =
    ::testing::AddGlobalTestEnvironment(new AmbienteQt<QGuiApplication>);
} // namespace
