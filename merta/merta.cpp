/*
 * Holds the single instantiation that merta.h's extern template declaration relies on.
 */
#include "merta/merta.h"

template class oscillator::DivergenceLibrary<merta::MertaRules>;
