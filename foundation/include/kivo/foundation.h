#ifndef KIVO_FOUNDATION_H
#define KIVO_FOUNDATION_H

// Common definitions of every Kivo header: the fixed-width integer types
// and the configuration switches.
//
// KIVO_DEBUG is defined in the debug configuration; debug-only checks and
// the debugger interface follow it together.

#include "kivo/types.h"

#endif
