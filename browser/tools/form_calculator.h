#pragma once

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;

// The calculator: an expression built with buttons or keys, evaluated with VBScript's
// arithmetic when "=" is pressed. The expression shows "÷" and "×" for "/" and "*".
class TFormCalculator : public QDialog
{
    Q_OBJECT
public:
    explicit TFormCalculator(QWidget *parent = nullptr);

    // Places the window left of and below the toolbar button that opens it.
    void PlaceBeside(const QWidget *button);

    QFrame *PanelExpression;
    QLineEdit *EditExpression;
    QLineEdit *EditResult;
    QPushButton *ButtonBracket;

    // The button actions, as the keys reach them too.
    void Digit(int digit);
    void Operator(QChar symbol);
    void Point();
    void Bracket();
    void ToggleSign();
    void Backspace();
    void Clear();
    void Evaluate();

protected:
    // Key preview: every key reaches the window before any control (Tab included).
    bool event(QEvent *event) override;

private:
    bool FormKeyDown(const class QKeyEvent &key);
    QPushButton *AddButton(const QString &caption, int row, int column, void (TFormCalculator::*action)());
    void SetExpression(const QString &text);
    QString Expression() const;

    int m_bracketTag = 0; // 0: "(" comes next, 1: ")"
};
