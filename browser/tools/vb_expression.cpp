/*
 * Evaluates arithmetic text by VBScript's rules and formats numbers the way VBScript prints them.
 * TParser reads the text once by recursive descent: each precedence level calls the next tighter
 * one, and the read position m_pos is its only state. Errors are thrown and caught in
 * VbResultText, which turns division by zero into its message and every other error into an empty
 * string. VbNumberText works from a scientific rendering with 15 significant digits.
 */
#include "browser/tools/vb_expression.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace
{
// Raised for anything VBScript would report as a run-time or syntax error.
struct TEvalError : std::runtime_error {
    TEvalError() : std::runtime_error("expression") {}
};
// VBScript's "Division by zero", which the user can mend.
struct TDivisionByZero : TEvalError {
};

// Any infinity or NaN counts as overflow; e.g. 10^400 makes pow return infinity.
double Checked(double value)
{
    if (!std::isfinite(value))
        throw TEvalError();
    return value;
}

// The Long an operand of "\" or "Mod" becomes: rounded half to even, within 32 bits.
qint64 ToLong(double value)
{
    // Rounds to the nearest value, ties to even in the default rounding mode: 2.5 becomes 2 and
    // 3.5 becomes 4.
    const double rounded = std::nearbyint(value);
    // Anything outside 32 bits, e.g. 2147483648, is an error.
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        throw TEvalError();
    return qint64(rounded);
}

// Recursive descent, one function per VBScript precedence level (lowest first).
class TParser
{
public:
    explicit TParser(const QString &text) : m_text(text) {}

    double Parse()
    {
        const double value = Sum();
        // Text left after a complete expression, such as "1 2", is a syntax error.
        SkipBlanks();
        if (m_pos != m_text.size())
            throw TEvalError();
        return value;
    }

private:
    double Sum()
    {
        double value = Modulo();
        // Left-associative: 5-2-1 is (5-2)-1 = 2.
        for (;;) {
            if (Take(u'+'))
                value = Checked(value + Modulo());
            else if (Take(u'-'))
                value = Checked(value - Modulo());
            else
                return value;
        }
    }

    double Modulo()
    {
        double value = IntegerDivision();
        // Mod binds tighter than + and looser than \: 7+5 mod 3 is 7+2 = 9.
        while (TakeWord(QStringLiteral("mod"))) {
            const qint64 divisor = ToLong(IntegerDivision());
            if (divisor == 0)
                throw TDivisionByZero();
            // Both operands are rounded first; C++ % keeps the dividend's sign, so -7 mod 3 gives
            // -1.
            value = double(ToLong(value) % divisor);
        }
        return value;
    }

    double IntegerDivision()
    {
        double value = Product();
        while (Take(u'\\')) {
            const qint64 divisor = ToLong(Product());
            if (divisor == 0)
                throw TDivisionByZero();
            // Truncates toward zero: 7\2 is 3 and -7\2 is -3.
            const qint64 quotient = ToLong(value) / divisor;
            if (quotient > std::numeric_limits<qint32>::max())
                throw TEvalError();
            value = double(quotient);
        }
        return value;
    }

    double Product()
    {
        double value = Negation();
        for (;;) {
            if (Take(u'*')) {
                value = Checked(value * Negation());
            } else if (Take(u'/')) {
                const double divisor = Negation();
                // Tested before dividing, so x/0 reports division by zero rather than overflow.
                if (divisor == 0)
                    throw TDivisionByZero();
                value = Checked(value / divisor);
            } else {
                return value;
            }
        }
    }

    // Unary signs bind looser than "^": -2^2 is -4.
    double Negation()
    {
        // Signs may repeat: --3 is 3.
        if (Take(u'-'))
            return -Negation();
        if (Take(u'+'))
            return Negation();
        return Power();
    }

    double Power()
    {
        double value = Primary();
        // Left-associative: 2^3^2 is (2^3)^2 = 64.
        while (Take(u'^')) {
            const double exponent = Exponent();
            // Zero raised to a negative power is rejected before pow is called.
            if (value == 0 && exponent < 0)
                throw TEvalError();
            // A negative base with a fractional exponent, e.g. (-8)^0.5, gives NaN, which Checked
            // turns into an error.
            value = Checked(std::pow(value, exponent));
        }
        return value;
    }

    // The right operand of "^" may carry its own sign: 2^-1 is 0.5.
    double Exponent()
    {
        if (Take(u'-'))
            return -Exponent();
        if (Take(u'+'))
            return Exponent();
        return Primary();
    }

    double Primary()
    {
        if (Take(u'(')) {
            const double value = Sum();
            if (!Take(u')'))
                throw TEvalError();
            return value;
        }
        return Number();
    }

    double Number()
    {
        SkipBlanks();
        const int start = m_pos;
        int digits = 0;
        // Only ASCII digits count, because isDigit also accepts digits of other scripts; there is
        // no exponent notation.
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_text.at(m_pos).unicode() < 128) {
            ++m_pos;
            ++digits;
        }
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'.') {
            ++m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit() && m_text.at(m_pos).unicode() < 128) {
                ++m_pos;
                ++digits;
            }
        }
        // A lone "." or a place with no number is a syntax error.
        if (digits == 0)
            throw TEvalError();
        return Checked(m_text.mid(start, m_pos - start).toDouble());
    }

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    bool Take(char16_t symbol)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == symbol) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A keyword operator; it must not run on into a longer word ("Model").
    bool TakeWord(const QString &word)
    {
        SkipBlanks();
        // Matched without regard to case, so "MOD" and "Mod" both work.
        if (m_text.midRef(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const int end = m_pos + word.size();
        // A following letter, digit or underscore rejects the match, so "7 mod3" is left unread
        // and fails in Parse.
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == u'_'))
            return false;
        m_pos = end;
        return true;
    }

    const QString m_text;
    int m_pos = 0;
};
} // namespace

QString VbResultText(const QString &expression)
{
    try {
        return VbNumberText(TParser(expression).Parse());
    } catch (const TDivisionByZero &) {
        return QStringLiteral("除数不能为零");
    } catch (const TEvalError &) {
        return QString();
    }
}

QString VbNumberText(double value)
{
    // Zero is handled apart from the scientific path; -0 also prints as "0".
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits in scientific form give the digits and the decimal exponent.
    char buffer[40];
    // Gives one digit, a point and 14 more: 1234.5 becomes "1.23450000000000e+03".
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const QString scientific = QString::fromLatin1(buffer);
    const int e = scientific.indexOf(QLatin1Char('e'));
    // For 1234.5, digits becomes "123450000000000" and then "12345", with exponent 3.
    QString digits = scientific.left(e).remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();

    // For 1234.5, integerDigits is 4 and fractionDigits is 1, which gives "1234.5".
    const int integerDigits = exponent + 1;
    const int fractionDigits = digits.size() - integerDigits;
    // 1E15 has integerDigits 16; 3.33333333333333E-07 has integerDigits -6 and fractionDigits 21.
    // Both go to scientific form.
    if (integerDigits > 15 || fractionDigits > 15) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += QLatin1Char('.') + digits.mid(1);
        return sign + mantissa +
               QStringLiteral("E%1%2")
                   .arg(exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    // For 0.00125: digits "125", integerDigits -2, giving "0." + "00" + "125".
    if (integerDigits <= 0)
        return sign + QStringLiteral("0.") + QString(-integerDigits, QLatin1Char('0')) + digits;
    // For 1200: digits "12", fractionDigits -2, giving "12" + "00".
    if (fractionDigits <= 0)
        return sign + digits + QString(-fractionDigits, QLatin1Char('0'));
    return sign + digits.left(integerDigits) + QLatin1Char('.') + digits.mid(integerDigits);
}
