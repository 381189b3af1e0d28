#ifndef KIVO_CPPPARSER_ENUMVALUE_H
#define KIVO_CPPPARSER_ENUMVALUE_H

// EnumValue is declared with the enumeration it belongs to.
#include "kivo/cppparser/enum.h"

#endif
