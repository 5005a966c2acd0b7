#pragma once
// The state behind PontosDeFalha.h, shared by its two object files only.

#include <atomic>

namespace pontosdefalha
{

struct TEstado {
    std::atomic<bool> Habilitado{false};
    char Nome[128] = {};        // the point that kills; empty: none
    long Vez = 1;               // at which pass
    std::atomic<long> Passagens{0};
};

TEstado& Estado() noexcept;

} // namespace pontosdefalha
