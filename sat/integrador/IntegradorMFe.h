#pragma once
// Component "MF-e" of the integrator stand-in.

class TIntegradorEmulador;

// Adds component "MF-e" to the stand-in.
void RegistrarMFe(TIntegradorEmulador& emulador);
