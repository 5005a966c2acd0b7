#pragma once
// Component "MF-e" of the integrator stand-in: every method of the MF-e
// (plain or "H"-prefixed) runs on the SAT emulator with its state in
// <state folder>/mfe, under the session of the call's numeroSessao; the
// device's reply comes back in "retorno" as UTF-8 text. The emulator's
// scripted faults (mfe/controle.txt) work through it.

class TIntegradorEmulador;

// Adds component "MF-e" to the stand-in.
void RegistrarMFe(TIntegradorEmulador& emulador);
