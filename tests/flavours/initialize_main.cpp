// Calls the core's initialize; links only against a base library of its own flavour.
#include "tovo/core/initialization.h"

int main() { return tovo::core::initialize().HasValue() ? 0 : 1; }
