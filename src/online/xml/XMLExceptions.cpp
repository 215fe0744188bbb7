/*
 * Holds the per-thread line counter that XML messages quote.
 */
#include "XMLExceptions.h"

int &XMLCurrentLine()
{
    static thread_local int line = 1;
    return line;
}
