#pragma once

#include <QString>

#include <optional>

// Arithmetic the way VBScript evaluates it: numbers, unary minus and plus, "^", "*", "/",
// "\" (integer division), "Mod", "+", "-" and brackets, with VBScript's precedence.
// "/" divides as floating point; "\" and "Mod" round their operands to Long first.
// Empty on any error: bad syntax, division by zero, overflow.
std::optional<double> EvaluateVbExpression(const QString &expression);

// A number as VBScript turns it into text: at most 15 significant digits, no trailing
// zeros, "1E+15" / "3.33333333333333E-07" once the plain form would need more digits.
QString VbNumberText(double value);
