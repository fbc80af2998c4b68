/*
 * Tests the calculator in two layers. Data rows check the text VbResultText gives for an
 * expression. Widget tests drive TFormCalculator through its buttons, found by the object name
 * "Button_" plus the caption, and through key clicks, then read EditExpression and EditResult. An
 * expected result that is empty marks an error; a zero divisor gives a fixed message instead. Each
 * widget test builds its own form, so no state carries from one test to the next.
 */
#include "browser/tools/form_calculator.h"
#include "browser/tools/vb_expression.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestCalculator : public QObject
{
    Q_OBJECT

private:
    // On a missing button, QVERIFY2 records the failure with the caption as its message and
    // returns from Press only. The test function goes on and fails at its next comparison.
    static void Press(TFormCalculator &calc, const QString &caption)
    {
        auto *button = calc.findChild<QPushButton *>(QStringLiteral("Button_") + caption);
        QVERIFY2(button, qPrintable(caption));
        button->click();
    }

private slots:
    void evaluates_like_vbscript_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result"); // empty: an error the user cannot mend
        QTest::newRow("division is floating point") << "12/4"
                                                    << "3";
        // 1/3 is cut to 15 significant digits; the next row shows the last digit rounding up.
        QTest::newRow("thirds keep 15 digits") << "1/3"
                                               << "0.333333333333333";
        QTest::newRow("two thirds round") << "2/3"
                                          << "0.666666666666667";
        QTest::newRow("product before sum") << "2+3*4"
                                            << "14";
        QTest::newRow("left to right") << "10-4-3"
                                       << "3";
        QTest::newRow("brackets") << "(2+3)*4"
                                  << "20";
        QTest::newRow("nested brackets") << "((1+2)*(3+4))/7"
                                         << "3";
        QTest::newRow("unary minus") << "-5+2"
                                     << "-3";
        QTest::newRow("operator then sign") << "5*-2"
                                            << "-10";
        QTest::newRow("minus minus") << "5--2"
                                     << "7";
        QTest::newRow("sign before bracket") << "-(2+3)"
                                             << "-5";
        // Power binds tighter than the sign: -(2^2) = -4.
        QTest::newRow("power before sign") << "-2^2"
                                           << "-4";
        QTest::newRow("negative exponent") << "2^-1"
                                           << "0.5";
        // Powers group from the left: (2^3)^2 = 64, not 2^9 = 512.
        QTest::newRow("power left to right") << "2^3^2"
                                             << "64";
        // The operands are rounded before dividing: 7.5 becomes 8, and 8\2 = 4.
        QTest::newRow("integer division rounds operands") << "7.5\\2"
                                                          << "4";
        // The product comes first: 2*5 = 10, then 10\3 = 3.
        QTest::newRow("integer division after product") << "2*5\\3"
                                                        << "3";
        QTest::newRow("mod") << "10 Mod 3"
                             << "1";
        // The lower-case mod is accepted as well: 1 + (10 mod 4) = 1 + 2 = 3.
        QTest::newRow("mod below sum") << "1+10 mod 4"
                                       << "3";
        // The remainder takes the sign of the dividend: -7 Mod 3 = -1, not 2.
        QTest::newRow("mod keeps sign of dividend") << "-7 Mod 3"
                                                    << "-1";
        QTest::newRow("decimals") << "0.1+0.2"
                                  << "0.3";
        QTest::newRow("leading point") << ".5*2"
                                       << "1";
        QTest::newRow("trailing point") << "5.+1"
                                        << "6";
        // 10^15 needs 16 digits, more than the 15 shown plainly, so the result turns scientific.
        QTest::newRow("big becomes scientific") << "1000000*1000000000"
                                                << "1E+15";
        QTest::newRow("fifteen digits stay plain") << "123456789012345"
                                                   << "123456789012345";
        // 3.33…E-07 would need more than 15 digits after the point in plain form.
        QTest::newRow("small becomes scientific") << "1/3000000"
                                                  << "3.33333333333333E-07";
        QTest::newRow("small but short stays plain") << "1/10000"
                                                     << "0.0001";
        QTest::newRow("division by zero") << "1/0"
                                          << "除数不能为零";
        QTest::newRow("zero by zero") << "0/0"
                                      << "除数不能为零";
        QTest::newRow("integer division by zero") << "1\\0"
                                                  << "除数不能为零";
        QTest::newRow("mod by zero") << "1 mod 0"
                                     << "除数不能为零";
        QTest::newRow("zero divisor in brackets") << "5/(2-2)"
                                                  << "除数不能为零";
        // 3000000000 lies outside the 32-bit integer range that integer division works in, so the
        // row expects an error.
        QTest::newRow("long overflow") << "3000000000\\2"
                                       << "";
        // 10^400 is beyond the range of a double.
        QTest::newRow("overflow") << "10^400"
                                  << "";
        QTest::newRow("open bracket") << "(1+2"
                                      << "";
        QTest::newRow("empty brackets") << "()"
                                        << "";
        QTest::newRow("dangling operator") << "1+"
                                           << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "";
        QTest::newRow("text") << "abc"
                              << "";
        // "=" is no arithmetic operator here, so the expression is an error.
        QTest::newRow("comparison is not arithmetic") << "1=1"
                                                      << "";
    }

    void evaluates_like_vbscript()
    {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        // The evaluator's text is compared directly, with no form involved.
        QCOMPARE(VbResultText(expression), result);
    }

    void buttons_build_the_expression()
    {
        TFormCalculator calc;
        // The ÷ button puts "÷" into the expression, and evaluation reads it as division: 12÷4 =
        // 3.
        for (const char *caption : {"1", "2", "÷", "4"})
            Press(calc, QString::fromUtf8(caption));
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("12÷4"));
        Press(calc, QStringLiteral("="));
        QCOMPARE(calc.EditResult->text(), QStringLiteral("3"));

        // A second "+" is dropped, but a "-" after an operator is kept as a sign, giving "12÷4+-".
        Press(calc, QStringLiteral("+"));
        Press(calc, QStringLiteral("+"));
        Press(calc, QStringLiteral("-"));
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("12÷4+-"));

        // C resets the expression to "0" and empties the result.
        Press(calc, QStringLiteral("C"));
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("0"));
        QVERIFY(calc.EditResult->text().isEmpty());
        Press(calc, QStringLiteral("5"));
        // +/- toggles the leading sign of the expression.
        Press(calc, QStringLiteral("+/-"));
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("-5"));
        Press(calc, QStringLiteral("+/-"));
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("5"));
        // Removing the last digit leaves "0", never an empty expression.
        Press(calc, QStringLiteral("←"));
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("0"));

        // The bracket button opens a bracket at first and closes it after a digit: "0" becomes
        // "0(", "0(1", then "0(1)", "0(1)÷" and "0(1)÷0".
        Press(calc, QStringLiteral("（）"));
        Press(calc, QStringLiteral("1"));
        Press(calc, QStringLiteral("（）"));
        Press(calc, QStringLiteral("÷"));
        Press(calc, QStringLiteral("0"));
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("0(1)÷0")); // only a digit replaces the "0"
        Press(calc, QStringLiteral("="));
        QVERIFY(calc.EditResult->text().isEmpty()); // "0(" is no expression

        Press(calc, QStringLiteral("C"));
        for (const char *caption : {"5", "÷", "0", "="})
            Press(calc, QString::fromUtf8(caption));
        // The form shows the evaluator's zero-divisor message in EditResult.
        QCOMPARE(calc.EditResult->text(), QStringLiteral("除数不能为零"));
    }

    void keys_reach_the_buttons()
    {
        TFormCalculator calc;
        // The form must be shown and exposed for key clicks to reach it.
        calc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calc));
        QTest::keyClick(&calc, Qt::Key_1);
        // Keypad keys enter the same characters as the main keys.
        QTest::keyClick(&calc, Qt::Key_0, Qt::KeypadModifier);
        // "/" enters ÷.
        QTest::keyClick(&calc, Qt::Key_Slash);
        // Shift+9, Shift+0 and Shift+8 give "(", ")" and "*", as on a US layout; "*" enters ×.
        QTest::keyClick(&calc, Qt::Key_9, Qt::ShiftModifier);
        QTest::keyClick(&calc, Qt::Key_2);
        QTest::keyClick(&calc, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClick(&calc, Qt::Key_3);
        QTest::keyClick(&calc, Qt::Key_0, Qt::ShiftModifier);
        QTest::keyClick(&calc, Qt::Key_8, Qt::ShiftModifier);
        QTest::keyClick(&calc, Qt::Key_4, Qt::KeypadModifier);
        QTest::keyClick(&calc, Qt::Key_Period);
        QTest::keyClick(&calc, Qt::Key_5);
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("10÷(2+3)×4.5"));
        // 10÷(2+3)×4.5 = 2×4.5 = 9.
        QTest::keyClick(&calc, Qt::Key_Return);
        QCOMPARE(calc.EditResult->text(), QStringLiteral("9"));
        QVERIFY(calc.isVisible()); // Enter evaluates, it does not close
        // Backspace removes the last character, "5", and leaves the trailing point.
        QTest::keyClick(&calc, Qt::Key_Backspace);
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("10÷(2+3)×4."));
        // Shift+= gives "+", which is appended after the trailing point.
        QTest::keyClick(&calc, Qt::Key_Equal, Qt::ShiftModifier);
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("10÷(2+3)×4.+"));
        // Escape clears the expression and the result in the same way as C.
        QTest::keyClick(&calc, Qt::Key_Escape);
        QVERIFY(calc.isVisible()); // Esc clears, it does not close
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("0"));
        QVERIFY(calc.EditResult->text().isEmpty());
        // The \\ key enters integer division.
        QTest::keyClick(&calc, Qt::Key_7);
        QTest::keyClick(&calc, Qt::Key_Backslash);
        QTest::keyClick(&calc, Qt::Key_2);
        // Backslash shows as "\" in the expression, and 7\2 = 3.
        QCOMPARE(calc.EditExpression->text(), QStringLiteral("7\\2"));
        QTest::keyClick(&calc, Qt::Key_Return);
        QCOMPARE(calc.EditResult->text(), QStringLiteral("3"));
    }
};

QTEST_MAIN(TestCalculator)
#include "test_calculator.moc"
