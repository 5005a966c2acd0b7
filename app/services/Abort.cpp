/*
 * Ends the current action by throwing, so control never returns to the caller.
 */
#include "Abort.h"

void Abort()
{
    throw EAbort();
}
