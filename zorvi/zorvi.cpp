/*
 * Supplies the driver code that zorvi.h's extern declaration leaves to the linker.
 */
#include "zorvi/zorvi.h"

template class oscillator::DivergenceLibrary<zorvi::ZorviRules>;
