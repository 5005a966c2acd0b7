// One QApplication for the whole test program (the preview is a widget).

#include <QApplication>

#include "AmbienteQtTeste.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const ambiente =
    ::testing::AddGlobalTestEnvironment(new AmbienteQt<QApplication>);
} // namespace
