#pragma once
// The silent end of a user action. A routine that already showed its refusal
// calls Abort() so its callers stop too; the guard every action runs in
// (AppGuard::Executar) takes EAbort as "abandoned, nothing more to show".
// Widget-free code throws it; only the guard catches it.

#include <exception>

class EAbort : public std::exception
{
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Abandons the current user action without a message.
[[noreturn]] void Abort();
