#include "IntegradorMFe.h"

#include "IntegradorEmulador.h"

void RegistrarMFe(TIntegradorEmulador&)
{
}
