/*
 * Tests the address bar controller against a real frame and list widget. A fixture builds them
 * inside an offscreen window and plays the main window's part with lambdas that record each
 * navigation, new-tab opening and history query. Data-driven tests feed key strokes, mouse clicks,
 * focus changes and input-method commits into the frame's edits. They then compare the recorded
 * lists, the drop-down's visibility, size and selection, and the edits' text with each row's
 * expected values. The free functions for key codes, search query addresses and engine icons are
 * checked directly, and every test builds its own fixture.
 */
#include "browser/shell/address_bar.h"
#include "browser/shell/browser_frame.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

// One key fed to the URL edit by AddressBarFixture::press; addressBarKeys rows list several of
// these so a row can type a sequence in order.
struct TKeyStroke {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};
// Registers the list type so QTest::addColumn and QFETCH can carry a key sequence as one data
// column.
Q_DECLARE_METATYPE(QList<TKeyStroke>)

namespace
{

// What CurrentAddress reports while a tab exists; Esc is expected to put this back into the URL
// edit.
const QString kCurrentAddress = QStringLiteral("http://current.example/page");
// The history HistoryLike filters by case-sensitive substring; the key tests call rows 0, 1 and 2
// news, mail and maps. For example "ma" keeps rows 1 and 2 and drops row 0, while "mA" keeps none.
const QStringList kHistory = {QStringLiteral("http://news.example/today"),
                              QStringLiteral("http://mail.example/inbox"),
                              QStringLiteral("http://maps.example/city")};

// The frame and the drop-down as the main window holds them, with the main window's part
// played by recording callbacks.
struct AddressBarFixture {
    // Owns frame and dropDown through Qt parentage; bar is declared last, so it is destroyed
    // before the widgets it was built on and the lambdas capturing this.
    QWidget window;
    TFrameBrowser *frame = new TFrameBrowser(&window);
    QListWidget *dropDown = new QListWidget(&window);
    // Read by the callbacks each time they run, so a test may change them after construction and
    // the bar sees the new value.
    bool hasTab = true;
    bool closing = false;
    // queries gets each text passed to HistoryLike, navigated each NavigateCurrentTab URL, opened
    // each OpenInNewTab URL with its kernel.
    QStringList queries;
    QStringList navigated;
    QList<QPair<QString, int>> opened;
    std::unique_ptr<TAddressBar> bar;

    AddressBarFixture()
    {
        // Inside the offscreen screen (800 x 600), so popups are not pushed back onto it.
        window.resize(790, 560);
        // The frame sits offset in the window, so tests locate the URL panel through mapTo rather
        // than assuming it starts at the window's origin.
        frame->setGeometry(4, 6, 782, 550);
        // Starts hidden, so rows whose dropDownRow is -2 begin with no list shown.
        dropDown->hide();
        TAddressBarCallbacks callbacks;
        callbacks.NavigateCurrentTab = [this](const QString &url) { navigated << url; };
        callbacks.OpenInNewTab = [this](const QString &url, int kernel) { opened.append({url, kernel}); };
        callbacks.HasCurrentTab = [this] { return hasTab; };
        callbacks.CurrentAddress = [this] { return hasTab ? kCurrentAddress : QString(); };
        // Answers synchronously: show runs before HistoryLike returns, so the list is already
        // filled once the key event that caused the query has been delivered.
        callbacks.HistoryLike = [this](const QString &text, std::function<void(const QStringList &)> show) {
            queries << text;
            show(kHistory.filter(text));
        };
        callbacks.Closing = [this] { return closing; };
        // The callbacks are moved into the bar, which holds the frame by reference and the
        // drop-down by pointer.
        bar = std::make_unique<TAddressBar>(*frame, dropDown, std::move(callbacks));
        window.show();
        // Keeps the drop-down above its sibling frame, since the list is placed over the area
        // below the URL panel.
        dropDown->raise();
    }

    // Waits until the offscreen window is shown; checks of visibility, geometry or focus need this
    // first.
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }

    // The drop-down showing every history row, with the given row selected (-1: none).
    void showAllSuggestions(int selectedRow)
    {
        // "example" matches all three history rows, so the list holds rows 0 to 2. This call
        // records one query, which is cleared below so a row compares only the queries made by the
        // keys under test.
        bar->ShowSuggestions(QStringLiteral("example"));
        if (selectedRow >= 0)
            dropDown->setCurrentRow(selectedRow);
        queries.clear();
    }

    // A key as typed: Shift gives capitals, Ctrl and Alt combinations type nothing.
    void press(const TKeyStroke &stroke)
    {
        // Stays empty for Ctrl and Alt combinations, so those deliver only a key code and insert
        // nothing.
        QString text;
        if (!(stroke.Modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            // A key with no ASCII character, such as an arrow or F4, gets no text, so it edits
            // nothing and only its key code reaches the bar.
            if (const char ascii = QTest::keyToAscii(stroke.Key))
                text = QString(QLatin1Char(ascii));
            // keyToAscii gives letters in lower case, so Shift+P types "P" and the row expects
            // "maP".
            if (stroke.Modifiers & Qt::ShiftModifier)
                text = text.toUpper();
        }
        // Click sends a press and then a release to the URL edit, as a real stroke does.
        QTest::sendKeyEvent(QTest::Click, frame->EditUrl, stroke.Key, text, stroke.Modifiers);
    }

    // A row's centre in viewport coordinates, for mouse events sent to dropDown->viewport().
    QPoint rowCentre(int row) const { return dropDown->visualItemRect(dropDown->item(row)).center(); }

    // Press and release at y 8, inside the edit's text line; a releaseX different from pressX
    // makes a drag of releaseX - pressX pixels.
    void clickUrlEdit(int pressX, int releaseX)
    {
        QTest::mousePress(frame->EditUrl, Qt::LeftButton, {}, QPoint(pressX, 8));
        QTest::mouseRelease(frame->EditUrl, Qt::LeftButton, {}, QPoint(releaseX, 8));
    }

    // A synthetic Enter event, as when the pointer moves onto the edit; firstClickSelectsAll
    // expects the next click after it to select all again.
    void pointerEntersUrlEdit()
    {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(frame->EditUrl, &enter);
    }
};

// True only for a non-empty edit whose whole text is selected, so an edit that was cleared never
// reads as selected.
bool allSelected(const QLineEdit *edit)
{
    return !edit->text().isEmpty() && edit->selectedText() == edit->text();
}

} // namespace

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows of its twin.
class TestAddressBar : public QObject
{
    Q_OBJECT
private slots:
    void virtualKeyCodes_data();
    void virtualKeyCodes();
    void addressBarKeys_data();
    void addressBarKeys();
    void suggestionsSitUnderTheAddressBar();
    void noHistoryMatchesShowAnEmptyDropDown();
    void chineseTextReplacesTheList();
    void hoverSelectsAndClickNavigates();
    void clickWithoutSelectionOnlyHides();
    void goButtonNavigatesTypedAddress();
    void typedWordsAreSearched_data();
    void typedWordsAreSearched();
    void firstClickSelectsAll_data();
    void firstClickSelectsAll();
    void searchQueryAddress_data();
    void searchQueryAddress();
    void search_data();
    void search();
    void hotWordFocusRules_data();
    void hotWordFocusRules();
    void engineMenuSelectsEngine_data();
    void engineMenuSelectsEngine();
    void engineIconPopsUpMenu();
    void engineChoiceStartsAtBaidu();
    void nothingHappensWhileClosing();
};

// Each row pairs a Qt key and a keypad flag with the code VirtualKeyOf must return. Keypad digits
// and operators get codes of their own (keypad 0 gives 96, plain 0 gives 48), while keypad Enter
// and keypad Home give the same codes as the main keys.
void TestAddressBar::virtualKeyCodes_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<int>("code");

    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << false << 8;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false << 9;
    QTest::newRow("Enter") << int(Qt::Key_Return) << false << 13;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << 13;
    QTest::newRow("Shift") << int(Qt::Key_Shift) << false << 16;
    QTest::newRow("Ctrl") << int(Qt::Key_Control) << false << 17;
    QTest::newRow("Alt") << int(Qt::Key_Alt) << false << 18;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << false << 27;
    QTest::newRow("Space") << int(Qt::Key_Space) << false << 32;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << false << 33;
    QTest::newRow("End") << int(Qt::Key_End) << false << 35;
    QTest::newRow("Home") << int(Qt::Key_Home) << false << 36;
    QTest::newRow("Left") << int(Qt::Key_Left) << false << 37;
    QTest::newRow("Up") << int(Qt::Key_Up) << false << 38;
    QTest::newRow("Right") << int(Qt::Key_Right) << false << 39;
    QTest::newRow("Down") << int(Qt::Key_Down) << false << 40;
    QTest::newRow("keypad Home without NumLock") << int(Qt::Key_Home) << true << 36;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << false << 45;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << false << 46;
    QTest::newRow("0") << int(Qt::Key_0) << false << 48;
    QTest::newRow("9") << int(Qt::Key_9) << false << 57;
    // Qt reports the shifted character rather than the key, so "!" must map to the code of the 1
    // key, 49, and ")" to that of 0.
    QTest::newRow("Shift+1 gives !") << int(Qt::Key_Exclam) << false << 49;
    QTest::newRow("Shift+0 gives )") << int(Qt::Key_ParenRight) << false << 48;
    QTest::newRow("A") << int(Qt::Key_A) << false << 65;
    QTest::newRow("Z") << int(Qt::Key_Z) << false << 90;
    QTest::newRow("keypad 0") << int(Qt::Key_0) << true << 96;
    QTest::newRow("keypad 9") << int(Qt::Key_9) << true << 105;
    QTest::newRow("keypad *") << int(Qt::Key_Asterisk) << true << 106;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << true << 107;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << true << 109;
    QTest::newRow("keypad .") << int(Qt::Key_Period) << true << 110;
    QTest::newRow("keypad /") << int(Qt::Key_Slash) << true << 111;
    QTest::newRow("F1") << int(Qt::Key_F1) << false << 112;
    QTest::newRow("F4") << int(Qt::Key_F4) << false << 115;
    QTest::newRow("F15") << int(Qt::Key_F15) << false << 126;
    QTest::newRow("F16") << int(Qt::Key_F16) << false << 127;
    QTest::newRow("F24") << int(Qt::Key_F24) << false << 135;
    QTest::newRow(";") << int(Qt::Key_Semicolon) << false << 186;
    QTest::newRow(": (shifted ;)") << int(Qt::Key_Colon) << false << 186;
    QTest::newRow("=") << int(Qt::Key_Equal) << false << 187;
    QTest::newRow(",") << int(Qt::Key_Comma) << false << 188;
    QTest::newRow("-") << int(Qt::Key_Minus) << false << 189;
    QTest::newRow("_ (shifted -)") << int(Qt::Key_Underscore) << false << 189;
    QTest::newRow(".") << int(Qt::Key_Period) << false << 190;
    QTest::newRow("/") << int(Qt::Key_Slash) << false << 191;
    QTest::newRow("? (shifted /)") << int(Qt::Key_Question) << false << 191;
    QTest::newRow("`") << int(Qt::Key_QuoteLeft) << false << 192;
    QTest::newRow("[") << int(Qt::Key_BracketLeft) << false << 219;
    QTest::newRow("\\") << int(Qt::Key_Backslash) << false << 220;
    QTest::newRow("]") << int(Qt::Key_BracketRight) << false << 221;
    QTest::newRow("'") << int(Qt::Key_Apostrophe) << false << 222;
    // A key with no mapping yields 0.
    QTest::newRow("no code") << int(Qt::Key_VolumeUp) << false << 0;
}

// Checks both overloads: the one taking a key and keypad flag, and the one taking an event, which
// must read the keypad flag from the event's modifiers.
void TestAddressBar::virtualKeyCodes()
{
    QFETCH(int, qtKey);
    QFETCH(bool, keypad);
    QFETCH(int, code);
    QCOMPARE(VirtualKeyOf(qtKey, keypad), code);

    QKeyEvent event(QEvent::KeyRelease, qtKey, keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(VirtualKeyOf(&event), code);
}

// selectedRow -2 skips the selection check; 0 or more expects that row current and exactly one
// item selected, and -1 expects no current row and nothing selected.
void TestAddressBar::addressBarKeys_data()
{
    QTest::addColumn<bool>("hasTab");
    QTest::addColumn<int>("dropDownRow"); // -2: drop-down hidden; -1: shown, nothing selected
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<TKeyStroke>>("keys");
    QTest::addColumn<QStringList>("navigated");
    QTest::addColumn<QStringList>("queries");
    QTest::addColumn<bool>("dropDownVisible");
    QTest::addColumn<QString>("barText");
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<bool>("barAllSelected");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Blanks at both ends and one inside: Enter is expected to trim the ends only, giving
    // "news.example/a b".
    const QString typed = QStringLiteral("  news.example/a b  ");
    const QString news = kHistory[0], mail = kHistory[1], maps = kHistory[2];

    // Enter navigates the trimmed edit text even while a row is selected, leaves the edit's own
    // text and the selected row unchanged, and hides the list.
    QTest::newRow("Enter navigates the trimmed text and hides")
        << true << 1 << typed << QList<TKeyStroke>{{Qt::Key_Return, none}}
        << QStringList{QStringLiteral("news.example/a b")} << QStringList() << false << typed << 1 << false;
    QTest::newRow("keypad Enter navigates")
        << true << -2 << typed << QList<TKeyStroke>{{Qt::Key_Enter, Qt::KeypadModifier}}
        << QStringList{QStringLiteral("news.example/a b")} << QStringList() << false << typed << -2 << false;
    // Without a tab nothing is navigated and the list stays shown.
    QTest::newRow("Enter without a tab keeps the drop-down")
        << false << 1 << typed << QList<TKeyStroke>{{Qt::Key_Return, none}} << QStringList() << QStringList()
        << true << typed << 1 << false;
    // Esc hides the list, puts the current address back and selects all of it; the current row is
    // left as it was.
    QTest::newRow("Esc puts the address back and selects it")
        << true << 0 << typed << QList<TKeyStroke>{{Qt::Key_Escape, none}} << QStringList() << QStringList()
        << false << kCurrentAddress << 0 << true;
    // Without a tab the current address is empty, so Esc only hides the list and keeps the typed
    // text.
    QTest::newRow("Esc without a tab only hides")
        << false << 0 << typed << QList<TKeyStroke>{{Qt::Key_Escape, none}} << QStringList() << QStringList()
        << false << typed << 0 << false;
    // A typed key queries the edit's new text and shows the list with nothing selected.
    QTest::newRow("letter refreshes")
        << true << -2 << QStringLiteral("ma") << QList<TKeyStroke>{{Qt::Key_P, none}} << QStringList()
        << QStringList{QStringLiteral("map")} << true << QStringLiteral("map") << -1 << false;
    QTest::newRow("Shift+letter refreshes")
        << true << -2 << QStringLiteral("ma") << QList<TKeyStroke>{{Qt::Key_P, Qt::ShiftModifier}}
        << QStringList() << QStringList{QStringLiteral("maP")} << true << QStringLiteral("maP") << -1
        << false;
    // Two keys give two queries, one per key, in typing order.
    QTest::newRow("each typed key refreshes once")
        << true << -2 << QStringLiteral("m")
        << QList<TKeyStroke>{{Qt::Key_A, Qt::ShiftModifier}, {Qt::Key_P, none}} << QStringList()
        << QStringList{QStringLiteral("mA"), QStringLiteral("mAp")} << true << QStringLiteral("mAp") << -1
        << false;
    // Ctrl and Alt combinations type nothing and must leave the list hidden and unqueried.
    QTest::newRow("Ctrl+letter does not refresh")
        << true << -2 << QStringLiteral("ma") << QList<TKeyStroke>{{Qt::Key_K, Qt::ControlModifier}}
        << QStringList() << QStringList() << false << QStringLiteral("ma") << -2 << false;
    QTest::newRow("Alt+letter does not refresh")
        << true << -2 << QStringLiteral("ma") << QList<TKeyStroke>{{Qt::Key_K, Qt::AltModifier}}
        << QStringList() << QStringList() << false << QStringLiteral("ma") << -2 << false;
    QTest::newRow("Backspace refreshes")
        << true << -2 << QStringLiteral("map") << QList<TKeyStroke>{{Qt::Key_Backspace, none}}
        << QStringList() << QStringList{QStringLiteral("ma")} << true << QStringLiteral("ma") << -1 << false;
    QTest::newRow("period refreshes")
        << true << -2 << QStringLiteral("maps") << QList<TKeyStroke>{{Qt::Key_Period, none}} << QStringList()
        << QStringList{QStringLiteral("maps.")} << true << QStringLiteral("maps.") << -1 << false;
    // Erasing to an empty edit queries nothing and hides the list.
    QTest::newRow("erasing the last character hides")
        << true << 0 << QStringLiteral("m") << QList<TKeyStroke>{{Qt::Key_Backspace, none}} << QStringList()
        << QStringList() << false << QString() << -2 << false;
    // Left changes no text but still queries the unchanged text.
    QTest::newRow("Left refreshes") << true << -2 << QStringLiteral("news")
                                    << QList<TKeyStroke>{{Qt::Key_Left, none}} << QStringList()
                                    << QStringList{QStringLiteral("news")} << true << QStringLiteral("news")
                                    << -1 << false;
    QTest::newRow("digit refreshes") << true << -2 << QStringLiteral("news")
                                     << QList<TKeyStroke>{{Qt::Key_1, none}} << QStringList()
                                     << QStringList{QStringLiteral("news1")} << true
                                     << QStringLiteral("news1") << -1 << false;
    // F4 types nothing but queries the current text and shows the list.
    QTest::newRow("F4 shows suggestions")
        << true << -2 << QStringLiteral("inbox") << QList<TKeyStroke>{{Qt::Key_F4, none}} << QStringList()
        << QStringList{QStringLiteral("inbox")} << true << QStringLiteral("inbox") << -1 << false;
    // Up and Down move the selection round the three rows, copying the row's address into the edit
    // without a query; Up from no selection or row 0 wraps to row 2, and Down from row 2 wraps to
    // 0.
    QTest::newRow("Up with nothing selected picks the last")
        << true << -1 << typed << QList<TKeyStroke>{{Qt::Key_Up, none}} << QStringList() << QStringList()
        << true << maps << 2 << false;
    QTest::newRow("Up on the first picks the last")
        << true << 0 << typed << QList<TKeyStroke>{{Qt::Key_Up, none}} << QStringList() << QStringList()
        << true << maps << 2 << false;
    QTest::newRow("Up picks the previous") << true << 2 << typed << QList<TKeyStroke>{{Qt::Key_Up, none}}
                                           << QStringList() << QStringList() << true << mail << 1 << false;
    QTest::newRow("Down with nothing selected picks the first")
        << true << -1 << typed << QList<TKeyStroke>{{Qt::Key_Down, none}} << QStringList() << QStringList()
        << true << news << 0 << false;
    QTest::newRow("Down picks the next") << true << 0 << typed << QList<TKeyStroke>{{Qt::Key_Down, none}}
                                         << QStringList() << QStringList() << true << mail << 1 << false;
    QTest::newRow("Down on the last picks the first")
        << true << 2 << typed << QList<TKeyStroke>{{Qt::Key_Down, none}} << QStringList() << QStringList()
        << true << news << 0 << false;
    // From no selection, Down goes to 0, Down again to 1, Up back to 0.
    QTest::newRow("Down twice then Up")
        << true << -1 << typed
        << QList<TKeyStroke>{{Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Up, none}} << QStringList()
        << QStringList() << true << news << 0 << false;
    // Arrow keys do nothing while the list is hidden.
    QTest::newRow("Up while hidden does nothing")
        << true << -2 << typed << QList<TKeyStroke>{{Qt::Key_Up, none}} << QStringList() << QStringList()
        << false << typed << -2 << false;
}

// hasTab is set before anything reaches the callbacks, and the text is set after the list is
// shown, so each row starts from exactly typed.
void TestAddressBar::addressBarKeys()
{
    QFETCH(bool, hasTab);
    QFETCH(int, dropDownRow);
    QFETCH(QString, typed);
    QFETCH(QList<TKeyStroke>, keys);
    QFETCH(QStringList, navigated);
    QFETCH(QStringList, queries);
    QFETCH(bool, dropDownVisible);
    QFETCH(QString, barText);
    QFETCH(int, selectedRow);
    QFETCH(bool, barAllSelected);

    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.hasTab = hasTab;
    // -2 leaves the list hidden; -1 shows it with no row selected.
    if (dropDownRow >= -1)
        f.showAllSuggestions(dropDownRow);
    f.frame->EditUrl->setText(typed);
    for (const TKeyStroke &stroke : keys)
        f.press(stroke);

    QCOMPARE(f.navigated, navigated);
    QCOMPARE(f.queries, queries);
    QCOMPARE(f.dropDown->isVisible(), dropDownVisible);
    QCOMPARE(f.frame->EditUrl->text(), barText);
    QCOMPARE(allSelected(f.frame->EditUrl), barAllSelected);
    if (selectedRow >= -1) {
        QCOMPARE(f.dropDown->selectedItems().size(), selectedRow >= 0 ? 1 : 0);
        QCOMPARE(f.dropDown->currentRow(), selectedRow);
    }
}

// "m" plus A types "ma", which matches two history rows. The list is expected 2 pixels right of
// the URL panel's left edge, flush with its bottom and as wide as the panel. Its height is one
// pixel more than each row: with rows 17 pixels high, 2 * (17 + 1) = 36.
void TestAddressBar::suggestionsSitUnderTheAddressBar()
{
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.frame->EditUrl->setText(QStringLiteral("m"));
    QTest::keyClick(f.frame->EditUrl, Qt::Key_A);

    QCOMPARE(f.queries, QStringList{QStringLiteral("ma")});
    QCOMPARE(f.dropDown->count(), 2);
    QCOMPARE(f.dropDown->item(0)->text(), kHistory[1]);
    QCOMPARE(f.dropDown->item(1)->text(), kHistory[2]);
    QVERIFY(f.dropDown->isVisible());

    const QWidget *panel = f.frame->PanelUrl;
    const QPoint panelInWindow = panel->mapTo(&f.window, QPoint(0, 0));
    QCOMPARE(f.dropDown->x(), panelInWindow.x() + 2);
    QCOMPARE(f.dropDown->y(), panelInWindow.y() + panel->height());
    QCOMPARE(f.dropDown->width(), panel->width());
    const int itemHeight = f.dropDown->visualItemRect(f.dropDown->item(0)).height();
    QVERIFY(itemHeight > 0);
    QCOMPARE(f.dropDown->height(), 2 * (itemHeight + 1));
    // Every row fits: nothing is scrolled out of reach.
    QVERIFY(
        f.dropDown->viewport()->rect().contains(f.dropDown->visualItemRect(f.dropDown->item(1)).topLeft()));
}

// A query with no matches still shows the list, now empty and zero pixels high, rather than hiding
// it.
void TestAddressBar::noHistoryMatchesShowAnEmptyDropDown()
{
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.showAllSuggestions(0);
    f.frame->EditUrl->setText(QStringLiteral("nowher"));
    QTest::keyClick(f.frame->EditUrl, Qt::Key_E);

    QCOMPARE(f.queries, QStringList{QStringLiteral("nowhere")});
    QCOMPARE(f.dropDown->count(), 0);
    QVERIFY(f.dropDown->isVisible());
    QCOMPARE(f.dropDown->height(), 0);
}

// Characters beyond the key codes of letters and digits, typed or from an input method.
void TestAddressBar::chineseTextReplacesTheList()
{
    // A key event with Key_unknown carries text only, and the commit then appends a second
    // character. Each must query the edit's whole text, and neither matches the history.
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.showAllSuggestions(0);
    f.frame->EditUrl->clear();
    QTest::sendKeyEvent(QTest::Click, f.frame->EditUrl, Qt::Key_unknown, QString::fromUtf8("你"),
                        Qt::NoModifier);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("好"));
    QCoreApplication::sendEvent(f.frame->EditUrl, &commit);

    QCOMPARE(f.queries, (QStringList{QString::fromUtf8("你"), QString::fromUtf8("你好")}));
    QCOMPARE(f.dropDown->count(), 0);
}

// Moving the pointer over a row, with no button held, makes it current and selected; clicking the
// selected row navigates its address and hides the list.
void TestAddressBar::hoverSelectsAndClickNavigates()
{
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.showAllSuggestions(-1);
    QWidget *rows = f.dropDown->viewport();

    QTest::mouseMove(rows, f.rowCentre(2));
    QCOMPARE(f.dropDown->currentRow(), 2);
    QTest::mouseMove(rows, f.rowCentre(1));
    QCOMPARE(f.dropDown->currentRow(), 1);
    QCOMPARE(f.dropDown->selectedItems().size(), 1);

    QTest::mouseClick(rows, Qt::LeftButton, {}, f.rowCentre(1));
    QCOMPARE(f.navigated, QStringList{kHistory[1]});
    QVERIFY(!f.dropDown->isVisible());
}

// With no row selected, a click on row 0 only hides the list and navigates nothing.
void TestAddressBar::clickWithoutSelectionOnlyHides()
{
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.showAllSuggestions(-1);
    QTest::mouseClick(f.dropDown->viewport(), Qt::LeftButton, {}, f.rowCentre(0));
    QVERIFY(!f.dropDown->isVisible());
    QVERIFY(f.navigated.isEmpty());
}

// The go button trims like Enter and keeps the letter case of what was typed.
void TestAddressBar::goButtonNavigatesTypedAddress()
{
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.showAllSuggestions(-1);
    f.frame->EditUrl->setText(QStringLiteral(" About:Config "));
    f.frame->bsSkinSpeedButtonOpenUrl->click();
    QCOMPARE(f.navigated, QStringList{QStringLiteral("About:Config")});
    QVERIFY(!f.dropDown->isVisible());
}

// In these rows, text with a blank or with neither a dot nor a scheme counts as words, even with a
// dot after the blank; a host with a port, a dotted host or a scheme counts as an address.
void TestAddressBar::typedWordsAreSearched_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("searched");
    QTest::newRow("words") << "weather today" << true;
    QTest::newRow("Chinese words") << "北京天气" << true;
    QTest::newRow("blank before the dot") << "a b.c" << true;
    QTest::newRow("localhost with a port") << "localhost:8080" << false;
    QTest::newRow("dotted host") << "a.b" << false;
    QTest::newRow("scheme") << "http://x" << false;
}

// Enter on words searches them with the chosen engine in a new tab, as the search box does;
// an address is loaded in the current tab.
void TestAddressBar::typedWordsAreSearched()
{
    // Engine 1 is chosen so the expected address can be built with SearchQueryAddress. The text is
    // padded with blanks to check that trimming comes before the words-or-address decision; a
    // search opens with kernel 0 and navigates nothing.
    QFETCH(QString, typed);
    QFETCH(bool, searched);
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.bar->SelectSearchEngine(1);
    f.frame->EditUrl->setText(QLatin1Char(' ') + typed + QLatin1Char(' '));
    f.press({Qt::Key_Return, Qt::NoModifier});
    QList<QPair<QString, int>> search;
    if (searched)
        search.append({SearchQueryAddress(1, typed), 0});
    QCOMPARE(f.opened, search);
    QCOMPARE(f.navigated, searched ? QStringList() : QStringList{typed});
}

// The release lands drag widths of "a" plus dragPixels from the press. Less than one letter either
// way is still a click and selects all, while a full letter is a drag. A second click selects
// nothing, and a click after the pointer re-enters acts as a first click again.
void TestAddressBar::firstClickSelectsAll_data()
{
    QTest::addColumn<int>("earlierClicks");
    QTest::addColumn<bool>("pointerReentered");
    QTest::addColumn<int>("drag"); // release x - press x, in widths of "a" (+1: one pixel more)
    QTest::addColumn<int>("dragPixels");
    QTest::addColumn<bool>("selectsAll");

    QTest::newRow("first click") << 0 << false << 0 << 0 << true;
    QTest::newRow("first click, drag just under a letter") << 0 << false << 1 << -1 << true;
    QTest::newRow("first click, drag left just under a letter") << 0 << false << -1 << 1 << true;
    QTest::newRow("first click, drag of a letter") << 0 << false << 1 << 0 << false;
    QTest::newRow("second click") << 1 << false << 0 << 0 << false;
    QTest::newRow("click after the pointer came back") << 2 << true << 0 << 0 << true;
}

// The pointer enters once before any click, and earlier clicks at x 60 are deselected, so only the
// last click's effect is checked. For example, with "a" 7 pixels wide, "drag just under a letter"
// releases at 60 + 7 - 1 = 66.
void TestAddressBar::firstClickSelectsAll()
{
    QFETCH(int, earlierClicks);
    QFETCH(bool, pointerReentered);
    QFETCH(int, drag);
    QFETCH(int, dragPixels);
    QFETCH(bool, selectsAll);

    AddressBarFixture f;
    QVERIFY(f.exposed());
    QLineEdit *edit = f.frame->EditUrl;
    edit->setText(QStringLiteral("http://news.example/today"));
    f.pointerEntersUrlEdit();
    for (int i = 0; i < earlierClicks; ++i) {
        f.clickUrlEdit(60, 60);
        edit->deselect();
    }
    if (pointerReentered)
        f.pointerEntersUrlEdit();

    const int letter = f.window.fontMetrics().horizontalAdvance(QLatin1Char('a'));
    const int press = 60;
    f.clickUrlEdit(press, press + drag * letter + dragPixels);
    QCOMPARE(allSelected(edit), selectsAll);
}

// Each index 0 to 3 gives an address without a scheme, with the text appended raw: blanks, "&",
// "#" and non-ASCII characters stay unencoded. Empty text leaves the last parameter empty, and any
// index outside 0 to 3 gives an empty string.
void TestAddressBar::searchQueryAddress_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");

    QTest::newRow("360") << 0 << QStringLiteral("qt")
                         << QStringLiteral("www.so.com/s?ie=utf-8&shb=1&src=360sou_newhome&q=qt");
    QTest::newRow("Google") << 1 << QStringLiteral("qt") << QStringLiteral("www.google.com/search?q=qt");
    QTest::newRow("Bing") << 2 << QStringLiteral("qt") << QStringLiteral("cn.bing.com/search?q=qt");
    QTest::newRow("Baidu") << 3 << QStringLiteral("qt")
                           << QStringLiteral(
                                  "www.baidu.com/s?ie=utf-8&f=8&rsv_bp=0&rsv_idx=1&tn=baidu&wd=qt");
    QTest::newRow("& and spaces unencoded")
        << 1 << QStringLiteral("salt & pepper") << QStringLiteral("www.google.com/search?q=salt & pepper");
    QTest::newRow("Chinese and # unencoded")
        << 3 << QStringLiteral("天气#北京")
        << QStringLiteral("www.baidu.com/s?ie=utf-8&f=8&rsv_bp=0&rsv_idx=1"
                          "&tn=baidu&wd=天气#北京");
    QTest::newRow("empty text") << 2 << QString() << QStringLiteral("cn.bing.com/search?q=");
    QTest::newRow("unknown engine") << 4 << QStringLiteral("qt") << QString();
    QTest::newRow("negative engine") << -1 << QStringLiteral("qt") << QString();
}

void TestAddressBar::searchQueryAddress()
{
    QFETCH(int, engine);
    QFETCH(QString, text);
    QFETCH(QString, address);
    QCOMPARE(SearchQueryAddress(engine, text), address);
}

// opened is the one URL OpenInNewTab must receive. Trimmed text equal to the hot word opens the
// hot word's own address instead of a query; blank text with a hot word set gives the bare query
// address. With an empty hot word, empty text matches it and opens its address, which is empty.
void TestAddressBar::search_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("hotWord");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QString>("opened"); // "-": nothing opened

    const QString hot = QStringLiteral("今日新闻");
    const QString hotUrl = QStringLiteral("http://hot.example/word");

    QTest::newRow("Enter searches the trimmed text") << 1 << hot << QStringLiteral("  a & b c  ") << false
                                                     << QStringLiteral("www.google.com/search?q=a & b c");
    QTest::newRow("button searches") << 0 << hot << QStringLiteral("qt") << true
                                     << QStringLiteral("www.so.com/s?ie=utf-8&shb=1&src=360sou_newhome&q=qt");
    QTest::newRow("unchanged hot word opens its address, Baidu") << 3 << hot << hot << false << hotUrl;
    QTest::newRow("unchanged hot word opens its address, Bing")
        << 2 << hot << QStringLiteral(" ") + hot << true << hotUrl;
    QTest::newRow("empty text opens the bare query address")
        << 2 << hot << QStringLiteral("   ") << false << QStringLiteral("cn.bing.com/search?q=");
    QTest::newRow("empty text is the hot word while that is empty")
        << 2 << QString() << QString() << true << QString();
}

// SetHotWord must show the hot word in the search edit, and the test then overwrites that text
// with typed. Every row, by button or Enter, must produce exactly one OpenInNewTab call, with
// kernel 0.
void TestAddressBar::search()
{
    QFETCH(int, engine);
    QFETCH(QString, hotWord);
    QFETCH(QString, typed);
    QFETCH(bool, byButton);
    QFETCH(QString, opened);

    AddressBarFixture f;
    QVERIFY(f.exposed());
    const QString hotUrl = QStringLiteral("http://hot.example/word");
    f.bar->SetHotWord(hotWord, hotWord.isEmpty() ? QString() : hotUrl);
    QCOMPARE(f.frame->EditSearch->text(), hotWord);
    f.bar->SelectSearchEngine(engine);
    f.frame->EditSearch->setText(typed);
    if (byButton)
        f.frame->BitmapButtonSearch->click();
    else
        QTest::keyClick(f.frame->EditSearch, Qt::Key_Return);

    const QList<QPair<QString, int>> expected{{opened, 0}};
    QCOMPARE(f.opened, expected);
}

// Text set in the search edit before it gains focus, expected after gaining it, set before it
// loses focus and expected after. Gaining focus clears text exactly equal to the hot word; losing
// it with blank text puts the hot word back, if there is one.
void TestAddressBar::hotWordFocusRules_data()
{
    QTest::addColumn<QString>("hotWord");
    QTest::addColumn<QString>("beforeEntering");
    QTest::addColumn<QString>("afterEntering");
    QTest::addColumn<QString>("beforeLeaving");
    QTest::addColumn<QString>("afterLeaving");

    const QString hot = QStringLiteral("今日新闻");
    QTest::newRow("hot word cleared, blank refilled")
        << hot << hot << QString() << QStringLiteral("  ") << hot;
    QTest::newRow("own text kept both ways") << hot << QStringLiteral("qt") << QStringLiteral("qt")
                                             << QStringLiteral("qt 5") << QStringLiteral("qt 5");
    QTest::newRow("hot word with a space is not the hot word")
        << hot << hot + QStringLiteral(" ") << hot + QStringLiteral(" ") << QString() << hot;
    QTest::newRow("no hot word: blank stays blank")
        << QString() << QString() << QString() << QStringLiteral(" ") << QString();
}

// The window must be active for setFocus to move focus and send focus events, hence the wait.
// Focus starts in the URL edit, so focusing the search edit is a real change.
void TestAddressBar::hotWordFocusRules()
{
    QFETCH(QString, hotWord);
    QFETCH(QString, beforeEntering);
    QFETCH(QString, afterEntering);
    QFETCH(QString, beforeLeaving);
    QFETCH(QString, afterLeaving);

    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.bar->SetHotWord(hotWord, QStringLiteral("http://hot.example/word"));
    f.frame->EditUrl->setFocus();
    f.frame->EditSearch->setText(beforeEntering);

    f.frame->EditSearch->setFocus();
    QVERIFY(f.frame->EditSearch->hasFocus());
    QCOMPARE(f.frame->EditSearch->text(), afterEntering);

    f.frame->EditSearch->setText(beforeLeaving);
    f.frame->EditUrl->setFocus();
    QCOMPARE(f.frame->EditSearch->text(), afterLeaving);
}

// The object name and caption each engine's menu action must have, with index giving the action's
// position in the menu.
void TestAddressBar::engineMenuSelectsEngine_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("index");

    QTest::newRow("360") << QStringLiteral("N360") << QStringLiteral("360搜索") << 0;
    QTest::newRow("Google") << QStringLiteral("NGoogle") << QStringLiteral("Google") << 1;
    QTest::newRow("Bing") << QStringLiteral("NBing") << QStringLiteral("Bing") << 2;
    QTest::newRow("Baidu") << QStringLiteral("NBaidu") << QStringLiteral("百度") << 3;
}

// A different engine is chosen first and focus put in the URL edit, so the trigger is seen to
// change the engine, the label's icon and the focus.
void TestAddressBar::engineMenuSelectsEngine()
{
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(int, index);

    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.bar->SelectSearchEngine(index == 0 ? 1 : 0);
    f.frame->EditUrl->setFocus();

    const QList<QAction *> actions = f.bar->PopupMenuSearch->actions();
    QCOMPARE(actions.size(), 4);
    QAction *action = actions.at(index);
    QCOMPARE(action->objectName(), item);
    QCOMPARE(action->text(), caption);
    // The action's icon at 16 pixels must match SearchEngineIcon for the same index.
    QCOMPARE(action->icon().pixmap(16).toImage(), SearchEngineIcon(index).toImage());

    action->trigger();
    QCOMPARE(f.bar->SearchEngineIndex(), index);
    QCOMPARE(f.frame->ImageSearch->pixmap(Qt::ReturnByValue).toImage(), SearchEngineIcon(index).toImage());
    QVERIFY(f.frame->EditSearch->hasFocus());

    // The icons tell the engines apart.
    for (int other = 0; other < 4; ++other) {
        if (other != index)
            QVERIFY(SearchEngineIcon(other).toImage() != SearchEngineIcon(index).toImage());
    }
}

// QTRY_VERIFY polls the event loop until the menu shows; its top-left must be at the label's
// bottom-left in global coordinates, and it is closed so no popup is left open.
void TestAddressBar::engineIconPopsUpMenu()
{
    AddressBarFixture f;
    QVERIFY(f.exposed());
    QLabel *image = f.frame->ImageSearch;
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(f.bar->PopupMenuSearch->isVisible());
    QCOMPARE(f.bar->PopupMenuSearch->pos(), image->mapToGlobal(QPoint(0, image->height())));
    f.bar->PopupMenuSearch->close();
}

// A first bar, never shown, chooses index 1, and a second bar must still start at index 3, showing
// its icon and searching with it.
void TestAddressBar::engineChoiceStartsAtBaidu()
{
    AddressBarFixture first;
    first.bar->SelectSearchEngine(1);

    AddressBarFixture f;
    QVERIFY(f.exposed());
    QCOMPARE(f.bar->SearchEngineIndex(), 3);
    QCOMPARE(f.frame->ImageSearch->pixmap(Qt::ReturnByValue).toImage(), SearchEngineIcon(3).toImage());
    f.frame->EditSearch->setText(QStringLiteral("qt"));
    QTest::keyClick(f.frame->EditSearch, Qt::Key_Return);
    const QList<QPair<QString, int>> expected{
        {QStringLiteral("www.baidu.com/s?ie=utf-8&f=8&rsv_bp=0&rsv_idx=1&tn=baidu&wd=qt"), 0}};
    QCOMPARE(f.opened, expected);
}

// The hot word is set first, so Enter in the search edit would otherwise open its address. With
// Closing true, F4, Enter, the go button, search Enter, the search button and a menu action must
// each do nothing: no query, navigation, new tab or engine change.
void TestAddressBar::nothingHappensWhileClosing()
{
    AddressBarFixture f;
    QVERIFY(f.exposed());
    f.bar->SetHotWord(QStringLiteral("hot"), QStringLiteral("http://hot.example/"));
    f.closing = true;

    f.frame->EditUrl->setText(QStringLiteral("news"));
    QTest::keyClick(f.frame->EditUrl, Qt::Key_F4);
    QTest::keyClick(f.frame->EditUrl, Qt::Key_Return);
    f.frame->bsSkinSpeedButtonOpenUrl->click();
    QTest::keyClick(f.frame->EditSearch, Qt::Key_Return);
    f.frame->EditSearch->setText(QStringLiteral("qt"));
    f.frame->BitmapButtonSearch->click();
    f.bar->NGoogle->trigger();

    QVERIFY(f.queries.isEmpty());
    QVERIFY(f.navigated.isEmpty());
    QVERIFY(f.opened.isEmpty());
    QCOMPARE(f.bar->SearchEngineIndex(), 3);
}

QTEST_MAIN(TestAddressBar)
#include "test_address_bar.moc"
