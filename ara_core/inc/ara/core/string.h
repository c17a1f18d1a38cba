#pragma once
/// ara::core::String and the number conversions of liborva-core. The conversions behave
/// as their standard namesakes: the string-to-number ones throw std::invalid_argument when
/// no character is consumed and std::out_of_range when the value does not fit, each with
/// the function's name as text; they read the text up to its first NUL.

#include <cstddef>

#include "tovo/core/string.h"

namespace ara::core {

using String = tovo::core::BasicString<char>;

String to_string(int value);
String to_string(long value);
String to_string(unsigned int value);
String to_string(unsigned long value);
String to_string(float value);   // "%f" of the value widened to double
String to_string(double value);  // "%f"

int stoi(String const& text, std::size_t* position = nullptr, int base = 10);
long stol(String const& text, std::size_t* position = nullptr, int base = 10);
long long stoll(String const& text, std::size_t* position = nullptr, int base = 10);
unsigned long stoul(String const& text, std::size_t* position = nullptr, int base = 10);
unsigned long long stoull(String const& text, std::size_t* position = nullptr, int base = 10);
float stof(String const& text, std::size_t* position = nullptr);
double stod(String const& text, std::size_t* position = nullptr);
/// Parses as std::stold and gives the value as a double.
double stold(String const& text, std::size_t* position = nullptr);

}  // namespace ara::core
