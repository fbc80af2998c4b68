/*
 * A fixed-size calculator dialog: a display panel holds two read-only fields, the expression and
 * the result, above a five-row, four-column grid of buttons. Buttons and keys call the same action
 * methods, each of which rewrites the expression text through SetExpression and leaves the focus
 * on the panel. Evaluate works out the value: it turns "÷" and "×" into "/" and "*" and shows what
 * VbResultText gives for the text.
 */
#include "browser/tools/form_calculator.h"

#include "browser/tools/tool_window_place.h"
#include "browser/tools/vb_expression.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Button cells and margins in pixels: four columns take 8 + 4 × 83 + 3 × 6 + 8 = 366, the dialog's
// fixed width, and the 350-wide display is that width less both margins.
constexpr int kButtonWidth = 83;
constexpr int kButtonHeight = 45;
constexpr int kMargin = 8;
constexpr int kGap = 6;
constexpr int kDisplayHeight = 96;

const QChar kDivide(0x00F7);   // ÷
const QChar kMultiply(0x00D7); // ×
} // namespace

TFormCalculator::TFormCalculator(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormCalculator"));
    setWindowTitle(QStringLiteral("计算器"));
    setFixedSize(366, 380);

    PanelExpression = new QFrame(this);
    PanelExpression->setObjectName(QStringLiteral("PanelExpression"));
    PanelExpression->setGeometry(kMargin, kMargin, 350, kDisplayHeight);
    PanelExpression->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelExpression->setAutoFillBackground(true);
    PanelExpression->setStyleSheet(
        QStringLiteral("QFrame#PanelExpression, QLineEdit { background: white; }"));
    PanelExpression->setFocusPolicy(Qt::StrongFocus);
    auto *display = new QVBoxLayout(PanelExpression);
    EditExpression = new QLineEdit(QStringLiteral("0"), PanelExpression);
    EditExpression->setObjectName(QStringLiteral("EditExpression"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(19);
    EditExpression->setFont(tahoma);
    EditResult = new QLineEdit(PanelExpression);
    EditResult->setObjectName(QStringLiteral("EditResult"));
    for (QLineEdit *edit : {EditExpression, EditResult}) {
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFrame(false);
        // Entering a display field hands the focus to the panel.
        edit->setFocusPolicy(Qt::NoFocus);
        display->addWidget(edit);
    }

    AddButton(QStringLiteral("C"), 0, 0, &TFormCalculator::Clear);
    AddButton(QString(kDivide), 0, 1, nullptr);
    AddButton(QString(kMultiply), 0, 2, nullptr);
    AddButton(QStringLiteral("←"), 0, 3, &TFormCalculator::Backspace);
    // Row and column of each digit's button, indexed by digit: 0 sits alone at row 4, column 0,
    // and 7, 8, 9 fill row 1, so 5 lands at {2, 1}.
    const int digitCells[10][2] = {{4, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 0},
                                   {2, 1}, {2, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (int digit = 0; digit <= 9; ++digit) {
        QPushButton *button =
            AddButton(QString::number(digit), digitCells[digit][0], digitCells[digit][1], nullptr);
        connect(button, &QPushButton::clicked, this, [this, digit] { Digit(digit); });
    }
    AddButton(QStringLiteral("-"), 1, 3, nullptr);
    AddButton(QStringLiteral("+"), 2, 3, nullptr);
    ButtonBracket = AddButton(QStringLiteral("（）"), 3, 3, &TFormCalculator::Bracket);
    AddButton(QStringLiteral("."), 4, 1, &TFormCalculator::Point);
    AddButton(QStringLiteral("+/-"), 4, 2, &TFormCalculator::ToggleSign);
    AddButton(QStringLiteral("="), 4, 3, &TFormCalculator::Evaluate);
    // The four operator buttons were added without an action; they are found again by the object
    // name AddButton gave them, "Button_" plus the caption, so each caption must stay the symbol
    // passed to Operator.
    for (const QChar symbol : {kDivide, kMultiply, QChar(u'-'), QChar(u'+')}) {
        QPushButton *button = findChild<QPushButton *>(QStringLiteral("Button_") + symbol);
        connect(button, &QPushButton::clicked, this, [this, symbol] { Operator(symbol); });
    }
    PanelExpression->setFocus();
}

QPushButton *TFormCalculator::AddButton(const QString &caption, int row, int column,
                                        void (TFormCalculator::*action)())
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QStringLiteral("Button_") + caption);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    // Buttons start below the display: row 0, column 0 is at (8, 110), and row 4, column 3 is at
    // (275, 314).
    button->setGeometry(kMargin + column * (kButtonWidth + kGap),
                        kMargin + kDisplayHeight + kGap + row * (kButtonHeight + kGap), kButtonWidth,
                        kButtonHeight);
    if (action)
        connect(button, &QPushButton::clicked, this, action);
    // Every button leaves the focus on the display.
    connect(button, &QPushButton::clicked, PanelExpression, qOverload<>(&QWidget::setFocus));
    return button;
}

void TFormCalculator::PlaceBeside(const QWidget *button)
{
    move(PlaceBesideButton(button, size()));
}

QString TFormCalculator::Expression() const
{
    return EditExpression->text();
}

void TFormCalculator::SetExpression(const QString &text)
{
    // An empty expression shows as "0", so Backspace on the last character and Clear both end at
    // "0".
    EditExpression->setText(text.isEmpty() ? QStringLiteral("0") : text);
}

void TFormCalculator::Digit(int digit)
{
    const QString text = Expression();
    // A lone "0" is replaced, not extended: pressing 5 turns "0" into "5", while "10" becomes
    // "105".
    SetExpression(text == QLatin1String("0") ? QString::number(digit) : text + QString::number(digit));
}

// Another operator may follow directly; only the same one is not doubled.
void TFormCalculator::Operator(QChar symbol)
{
    const QString text = Expression();
    if (!text.endsWith(symbol))
        SetExpression(text + symbol);
}

void TFormCalculator::Point()
{
    SetExpression(Expression() + QLatin1Char('.'));
}

void TFormCalculator::Bracket()
{
    // m_bracketTag only alternates and counts no nesting: presses of the button give "(", ")", "("
    // in turn, so two opening brackets in a row come only from the keys, which set the tag first.
    SetExpression(Expression() + (m_bracketTag == 0 ? QLatin1Char('(') : QLatin1Char(')')));
    m_bracketTag = 1 - m_bracketTag;
}

void TFormCalculator::ToggleSign()
{
    const QString text = Expression();
    // Only a leading minus of the whole text is toggled: "3+4" becomes "-3+4" and back again, and
    // "0" becomes "-0".
    SetExpression(text.startsWith(QLatin1Char('-')) ? text.mid(1) : QLatin1Char('-') + text);
}

void TFormCalculator::Backspace()
{
    QString text = Expression();
    text.chop(1);
    SetExpression(text);
}

void TFormCalculator::Clear()
{
    SetExpression(QString());
    EditResult->clear();
}

void TFormCalculator::Evaluate()
{
    QString text = Expression();
    text.replace(kDivide, QLatin1Char('/')).replace(kMultiply, QLatin1Char('*'));
    EditResult->setText(VbResultText(text));
}

bool TFormCalculator::event(QEvent *event)
{
    // Returning true for a handled key keeps it from QDialog, so Esc clears the expression and
    // Enter evaluates instead of reaching QDialog's own handling of those keys.
    if (event->type() == QEvent::KeyPress && FormKeyDown(*static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::event(event);
}

bool TFormCalculator::FormKeyDown(const QKeyEvent &key)
{
    // The keypad flag is kept apart so that keypad keys count as unmodified. With Ctrl, Alt or
    // Meta held, the key is left to QDialog, and shifted means Shift alone.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool keypad = key.modifiers() & Qt::KeypadModifier;
    const bool shifted = mods == Qt::ShiftModifier;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int code = key.key();
    if (code >= Qt::Key_0 && code <= Qt::Key_9) {
        const int digit = code - Qt::Key_0;
        // A shifted top-row digit is read as its symbol: 8 as "×", 9 as "(" and 0 as ")". A keypad
        // digit stays a digit even with Shift.
        if (shifted && !keypad && digit == 8) {
            Operator(kMultiply);
        } else if (shifted && !keypad && (digit == 9 || digit == 0)) {
            // The tag is set so that this key's own bracket is appended whatever came before;
            // Bracket then flips it for the next press.
            m_bracketTag = digit == 9 ? 0 : 1;
            Bracket();
        } else {
            Digit(digit);
        }
        PanelExpression->setFocus();
        return true;
    }
    switch (code) {
    case Qt::Key_Backspace: Backspace(); break;
    // Tab is swallowed, so the focus never leaves the panel.
    case Qt::Key_Tab: break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Evaluate(); break;
    case Qt::Key_Escape: Clear(); break;
    // The symbols a shifted digit or the keypad produce on a US layout.
    case Qt::Key_Asterisk: Operator(kMultiply); break;
    case Qt::Key_ParenLeft:
        m_bracketTag = 0;
        Bracket();
        break;
    case Qt::Key_ParenRight:
        m_bracketTag = 1;
        Bracket();
        break;
    case Qt::Key_Plus: Operator(QLatin1Char('+')); break;
    case Qt::Key_Equal:
        if (shifted)
            Operator(QLatin1Char('+'));
        else
            Evaluate();
        break;
    case Qt::Key_Minus: Operator(QLatin1Char('-')); break;
    case Qt::Key_Period: Point(); break;
    case Qt::Key_Slash: Operator(kDivide); break;
    // The backslash is appended as typed; Evaluate passes it to VbResultText unchanged.
    case Qt::Key_Backslash: Operator(QLatin1Char('\\')); break; // integer division
    default: return false;
    }
    PanelExpression->setFocus();
    return true;
}
