/*
 * Supplies the fixed answer that program.cpp checks after linking.
 */
#include "layout_plain.h"

int layout_plain_answer() { return 42; }
