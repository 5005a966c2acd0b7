#pragma once
// The checkout's start as the one running instance (InstanciaUnica.h). A later start hands
// over to the running one and ends; when that one does not answer (stopped, or busy beyond
// the wait), the cashier, who started it from an icon and sees no terminal, is told so on
// screen, with the process to look at.

class TInstanciaUnica;

// True when this process is the first instance and goes on; false when it must end (the
// running one was asked to come to the front; the message shown when it did not answer).
bool IniciarComoInstanciaUnica(TInstanciaUnica& instancia);
