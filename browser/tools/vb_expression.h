#pragma once

#include <QString>

// A number as VBScript turns it into text: at most 15 significant digits, no trailing
// zeros, "1E+15" / "3.33333333333333E-07" once the plain form would need more digits.
QString VbNumberText(double value);

// Arithmetic the way VBScript evaluates it: numbers, unary minus and plus, "^", "*", "/",
// "\" (integer division), "Mod", "+", "-" and brackets, with VBScript's precedence.
// "/" divides as floating point; "\" and "Mod" round their operands to Long first.
// The result as the calculator shows it: the value as text, "除数不能为零" when a divisor is
// zero, nothing for any other error (bad syntax, overflow).
QString VbResultText(const QString &expression);
