#pragma once
// The guard every user action runs in. No exception may cross Qt's event loop,
// so each handler of a key, a click or a timer wraps its work:
//
//     connect(btnBotao1, &QPushButton::clicked, this, [this] {
//         AppGuard::Executar([this] { NovaVenda(); });
//     });
//
// Inside the guard:
// - EAbort (thrown by Abort()) abandons the action silently: a routine that
//   already showed its refusal calls Abort() so its callers stop too, as the
//   checkout does everywhere ("refusal shown, action abandoned");
// - any other exception has its message shown by MostrarMensagem titled
//   "Atenção" (or the title given) and the action is abandoned;
// - nothing escapes: Executar is noexcept and returns whether the action ran
//   to its end.
//
// Exceptions carry UTF-8 text in what(); it is shown as such. The guard is
// meant for the user-interface thread only.

#include <exception>
#include <functional>

#include <QString>

#include "Abort.h"

namespace AppGuard
{

// Runs the action; true when it finished, false when it was abandoned.
bool Executar(const std::function<void()>& acao, const QString& titulo = QStringLiteral("Atenção")) noexcept;

// The text shown for an exception (its what() read as UTF-8).
QString MensagemDaExcecao(const std::exception& erro);

} // namespace AppGuard
