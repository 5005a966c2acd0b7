#pragma once
// Fault points: named places between the writes of work that must be all or
// nothing (the completion of a sale), where the project's fault harness ends
// the process with SIGKILL, to check afterwards that nothing half-done was
// left in the database.
//
// They are compiled into every program and do nothing unless the process
// called HabilitarPontosDeFalha(), which only the harness does. That routine
// lives in an object file of its own, so a program that never calls it (the
// checkout) does not even contain it, and no setting of the shop's machine can
// turn the points on.
//
// Once enabled, the environment variable PDV_PONTO_DE_FALHA names the point
// that kills: "conclusao.estoque" at its first pass, "conclusao.estoque:3" at
// its third. Unset or empty: no point kills.
//
// Thread-safe; PontoDeFalha costs one atomic load while disabled.

// Marks a fault point; kills the process with SIGKILL when it is the one
// chosen (see above), returns at once otherwise.
void PontoDeFalha(const char* nome) noexcept;

// Whether this process enabled its fault points.
bool PontosDeFalhaHabilitados() noexcept;

// Enables the fault points of this process, reading PDV_PONTO_DE_FALHA now.
// For the fault harness only.
void HabilitarPontosDeFalha();
