#pragma once

/// 42: a program that gets it found the header and the library that its .pc file names.
int layout_plain_answer();
