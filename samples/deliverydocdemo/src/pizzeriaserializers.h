#ifndef PIZZERIA_DOC_PIZZERIASERIALIZERS_H
#define PIZZERIA_DOC_PIZZERIASERIALIZERS_H

// The structure serializers of this program's data classes.

#include "deliveryaddress.h"
#include "pizza.h"

// After the data classes, which it names.
#include "kivo/samples/pizzeriaserializers.h"

#endif
