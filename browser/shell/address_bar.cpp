/*
 * Drives the address bar, the history drop-down under it and the search box by filtering their
 * events, and calls back into the main window for navigation, history and tab state. Keys are
 * translated to Windows virtual-key codes, and the bar's rules act on key release. Suggestions
 * arrive asynchronously through HistoryLike, guarded by a QPointer. m_editing marks the text as
 * the user's until Enter, a picked row, Escape or a focus loss within the window gives the bar
 * back to the page's address. Entry points first check the Closing callback.
 */
#include "browser/shell/address_bar.h"

#include "browser/shell/browser_frame.h"
#include "common/qrn_function.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include <cstdlib>
#include <iterator>

namespace
{

// The numbers are the Windows virtual-key codes, listed only for the keys that VirtualKeyOf
// produces or tests.
enum VirtualKey {
    VkBack = 8,
    VkTab = 9,
    VkClear = 12,
    VkReturn = 13,
    VkShift = 16,
    VkControl = 17,
    VkMenu = 18,
    VkPause = 19,
    VkCapital = 20,
    VkEscape = 27,
    VkSpace = 32,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkSelect = 41,
    VkPrint = 42,
    VkExecute = 43,
    VkSnapshot = 44,
    VkInsert = 45,
    VkDelete = 46,
    VkHelp = 47,
    VkLWin = 91,
    VkRWin = 92,
    VkApps = 93,
    VkSleep = 95,
    VkNumpad0 = 96,
    VkMultiply = 106,
    VkAdd = 107,
    VkSubtract = 109,
    VkDecimal = 110,
    VkDivide = 111,
    VkF1 = 112,
    VkF4 = 115,
    VkNumLock = 144,
    VkScroll = 145,
    VkOem1 = 186,      // ;:
    VkOemPlus = 187,   // =+
    VkOemComma = 188,  // ,<
    VkOemMinus = 189,  // -_
    VkOemPeriod = 190, // .>
    VkOem2 = 191,      // /?
    VkOem3 = 192,      // `~
    VkOem4 = 219,      // [{
    VkOem5 = 220,      // \|
    VkOem6 = 221,      // ]}
    VkOem7 = 222,      // '"
};

// Item becomes the menu action's object name; Mark is the letter drawn on the icon; Color is ARGB.
struct TSearchEngineInfo {
    const char *Item;
    const char *Caption; // UTF-8
    const char *Query;   // host, path and query up to the text
    QRgb Color;
    char Mark;
};

// The row order gives the engine indices 0..3 used by the menu, the icons, SearchQueryAddress and
// m_searchEngineIndex, whose start value 3 is the last row.
const TSearchEngineInfo kSearchEngines[] = {
    {"N360", "360搜索", "www.so.com/s?ie=utf-8&shb=1&src=360sou_newhome&q=", 0xff19b955, '3'},
    {"NGoogle", "Google", "www.google.com/search?q=", 0xff4285f4, 'G'},
    {"NBing", "Bing", "cn.bing.com/search?q=", 0xff00897b, 'b'},
    {"NBaidu", "百度", "www.baidu.com/s?ie=utf-8&f=8&rsv_bp=0&rsv_idx=1&tn=baidu&wd=", 0xff2932e1, 'd'},
};
constexpr int kSearchEngineCount = int(std::size(kSearchEngines));

bool IsKnownEngine(int engine)
{
    return engine >= 0 && engine < kSearchEngineCount;
}

bool IsFocusFromOutside(const QEvent *event)
{
    // A popup menu or another application taking the focus does not enter or leave the box.
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

bool IsLeftButton(const QEvent *event)
{
    return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

} // namespace

// Keypad keys are tested first, so keypad digits get the numpad codes (keypad 7 gives 96 + 7 =
// 103) while the same Qt keys off the keypad fall to the digit range.
int VirtualKeyOf(int qtKey, bool keypad)
{
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return VkNumpad0 + (qtKey - Qt::Key_0);
        switch (qtKey) {
        case Qt::Key_Asterisk: return VkMultiply;
        case Qt::Key_Plus: return VkAdd;
        case Qt::Key_Minus: return VkSubtract;
        case Qt::Key_Period:
        case Qt::Key_Comma: return VkDecimal;
        case Qt::Key_Slash: return VkDivide;
        default: break; // keypad Enter and the navigation keys share the main keys' codes
        }
    }
    // Qt's codes for digits and capital letters equal their ASCII values, which are also their
    // virtual-key codes: Qt::Key_A and the A key are both 65.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    // F1 is 112, so F5 gives 116; F13 to F24 continue the run.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VkF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return VkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VkTab;
    case Qt::Key_Clear: return VkClear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VkReturn;
    case Qt::Key_Shift: return VkShift;
    case Qt::Key_Control: return VkControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VkMenu;
    case Qt::Key_Pause: return VkPause;
    case Qt::Key_CapsLock: return VkCapital;
    case Qt::Key_Escape: return VkEscape;
    case Qt::Key_Space: return VkSpace;
    case Qt::Key_PageUp: return VkPrior;
    case Qt::Key_PageDown: return VkNext;
    case Qt::Key_End: return VkEnd;
    case Qt::Key_Home: return VkHome;
    case Qt::Key_Left: return VkLeft;
    case Qt::Key_Up: return VkUp;
    case Qt::Key_Right: return VkRight;
    case Qt::Key_Down: return VkDown;
    case Qt::Key_Select: return VkSelect;
    case Qt::Key_Printer: return VkPrint;
    case Qt::Key_Execute: return VkExecute;
    case Qt::Key_Print: return VkSnapshot;
    case Qt::Key_Insert: return VkInsert;
    case Qt::Key_Delete: return VkDelete;
    case Qt::Key_Help: return VkHelp;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return VkLWin;
    case Qt::Key_Super_R: return VkRWin;
    case Qt::Key_Menu: return VkApps;
    case Qt::Key_Sleep: return VkSleep;
    case Qt::Key_NumLock: return VkNumLock;
    case Qt::Key_ScrollLock: return VkScroll;
    // Shifted digit symbols give their digit's code, for example Shift+1 arrives as Key_Exclam and
    // maps to '1' (49).
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VkOem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VkOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VkOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VkOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VkOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VkOem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VkOem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VkOem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VkOem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VkOem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VkOem7;
    // Keys without a code return 0, which none of the bar's rules match.
    default: return 0;
    }
}

int VirtualKeyOf(const QKeyEvent *event)
{
    return VirtualKeyOf(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
}

QString SearchQueryAddress(int engine, const QString &text)
{
    // The text is appended raw; engine 2 with "qt" gives "cn.bing.com/search?q=qt".
    return IsKnownEngine(engine) ? QLatin1String(kSearchEngines[engine].Query) + text : QString();
}

QPixmap SearchEngineIcon(int engine)
{
    if (!IsKnownEngine(engine))
        return QPixmap();
    const TSearchEngineInfo &info = kSearchEngines[engine];
    // A circle in the engine's colour with its mark letter in white, drawn on a transparent 16x16
    // pixmap.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(info.Color));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(info.Mark)));
    return pixmap;
}

TAddressBar::TAddressBar(TFrameBrowser &frame, QListWidget *dropDown, TAddressBarCallbacks callbacks)
    : m_frame(frame), m_dropDown(dropDown), m_callbacks(std::move(callbacks))
{
    // The drop-down is sized to its rows exactly, and the keyboard stays in the address bar.
    m_dropDown->setFocusPolicy(Qt::NoFocus);
    m_dropDown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dropDown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dropDown->viewport()->setMouseTracking(true);
    // Mouse events reach the viewport rather than the list, so the filter sits there. Mouse
    // tracking delivers moves without a pressed button, which the hover highlight needs.
    m_dropDown->viewport()->installEventFilter(this);

    m_frame.EditUrl->installEventFilter(this);
    m_frame.EditSearch->installEventFilter(this);
    m_frame.ImageSearch->installEventFilter(this);
    connect(m_frame.EditUrl, &QLineEdit::textEdited, this, &TAddressBar::EditUrlEdited);
    connect(m_frame.bsSkinSpeedButtonOpenUrl, &QToolButton::clicked, this, [this] {
        if (!IsClosing())
            OpenTypedAddress();
    });
    connect(m_frame.BitmapButtonSearch, &QToolButton::clicked, this, &TAddressBar::BitmapButtonSearchClick);

    BuildPopupMenuSearch();
    // Shows the start engine's icon before any choice is made.
    SelectSearchEngine(m_searchEngineIndex);
}

void TAddressBar::BuildPopupMenuSearch()
{
    PopupMenuSearch = new QMenu(&m_frame);
    PopupMenuSearch->setObjectName(QStringLiteral("PopupMenuSearch"));
    // Addresses of the public action members in the engine table's order, so index i fills the
    // member for row i; both have four entries.
    QAction **items[] = {&N360, &NGoogle, &NBing, &NBaidu};
    for (int index = 0; index < kSearchEngineCount; ++index) {
        const TSearchEngineInfo &info = kSearchEngines[index];
        QAction *item = PopupMenuSearch->addAction(SearchEngineIcon(index), QString::fromUtf8(info.Caption));
        item->setObjectName(QLatin1String(info.Item));
        connect(item, &QAction::triggered, this, [this, index] {
            if (IsClosing())
                return;
            SelectSearchEngine(index);
            m_frame.EditSearch->setFocus();
        });
        *items[index] = item;
    }
}

bool TAddressBar::IsClosing() const
{
    // An unset callback counts as never closing.
    return m_callbacks.Closing && m_callbacks.Closing();
}

// Every change the user makes (any character, Backspace, a paste, an input method) shows the
// matches of the new text, so the list never holds rows of an earlier text.
void TAddressBar::EditUrlEdited(const QString &text)
{
    // The flag is set before the closing check, so even an edit ignored while closing marks the
    // text as the user's.
    m_editing = true;
    if (IsClosing())
        return;
    // Text that is only whitespace hides the list instead of asking for matches.
    if (text.trimmed().isEmpty())
        m_dropDown->hide();
    else
        ShowSuggestions(text);
}

void TAddressBar::ShowSuggestions(const QString &text)
{
    // Recorded at request time, so EditUrlKeyUp can tell that the list on show already belongs to
    // the current text.
    m_suggestedText = text;
    if (!m_callbacks.HistoryLike) {
        ShowSuggestionRows(QStringList());
        return;
    }
    // The answer may come after the bar is destroyed; the QPointer then turns it into a no-op.
    QPointer<TAddressBar> bar(this);
    m_callbacks.HistoryLike(text, [bar](const QStringList &rows) {
        if (bar)
            bar->ShowSuggestionRows(rows);
    });
}

void TAddressBar::ShowSuggestionRows(const QStringList &rows)
{
    m_dropDown->clear();
    m_dropDown->addItems(rows);

    const QWidget *panel = m_frame.PanelUrl;
    // The list's parent may differ from the URL panel's, so the panel's bottom-left corner is
    // mapped through global coordinates into the list parent's coordinates.
    const QPoint underPanel =
        m_dropDown->parentWidget()->mapFromGlobal(panel->mapToGlobal(QPoint(0, panel->height())));
    // All rows are taken to be as tall as the first, plus one pixel each: five 20 px rows give a
    // 105 px list. No rows give a zero-height list.
    const int itemHeight = rows.isEmpty() ? 0 : m_dropDown->sizeHintForRow(0);
    m_dropDown->setGeometry(underPanel.x() + 2, underPanel.y(), panel->width(),
                            rows.size() * (itemHeight + 1));
    m_dropDown->show();
}

void TAddressBar::SelectSearchEngine(int index)
{
    // Any index is stored; an unknown one gives a null icon, and searches then open nothing.
    m_searchEngineIndex = index;
    m_frame.ImageSearch->setPixmap(SearchEngineIcon(index));
}

void TAddressBar::SetHotWord(const QString &word, const QString &url)
{
    // Kept so the search box can restore the word when left empty and recognise it when unchanged.
    m_hotWord = word;
    m_hotWordUrl = url;
    m_frame.EditSearch->setText(word);
}

void TAddressBar::BitmapButtonSearchClick()
{
    if (!IsClosing())
        Search(m_frame.EditSearch->text().trimmed());
}

void TAddressBar::Search(const QString &text)
{
    // Callers pass trimmed text; an unchanged hot word opens its own address instead of a search.
    // Both paths pass kernel 0.
    if (text == m_hotWord) {
        m_callbacks.OpenInNewTab(m_hotWordUrl, 0);
        return;
    }
    const QString address = SearchQueryAddress(m_searchEngineIndex, text);
    if (!address.isEmpty())
        m_callbacks.OpenInNewTab(address, 0);
}

bool TAddressBar::eventFilter(QObject *watched, QEvent *event)
{
    // While closing, every event passes through untouched.
    if (IsClosing())
        return false;
    const QEvent::Type type = event->type();
    // Entering resets the click count, so the first click after the pointer arrives selects all. A
    // press records where a drag starts. Losing focus to elsewhere in this window ends editing
    // only if the user changed the text, while focus taken by a popup or another application
    // leaves the edit alone.
    if (watched == m_frame.EditUrl) {
        // Auto-repeat releases are skipped, so holding a key acts once, at its final release.
        if (type == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            EditUrlKeyUp(static_cast<QKeyEvent *>(event));
        else if (type == QEvent::Enter)
            m_editUrlTag = 0;
        else if (type == QEvent::MouseButtonPress)
            m_editUrlPressPos = static_cast<QMouseEvent *>(event)->pos();
        else if (type == QEvent::MouseButtonRelease)
            EditUrlMouseUp(static_cast<QMouseEvent *>(event));
        else if (type == QEvent::FocusOut && !IsFocusFromOutside(event) && m_editing)
            EndEditing();
    } else if (watched == m_dropDown->viewport()) {
        // Hovering makes the row under the pointer current, so a later press acts on that row.
        if (type == QEvent::MouseMove) {
            bsSkinListBoxHistoryListBoxMouseMove(static_cast<QMouseEvent *>(event)->pos());
        } else if (type == QEvent::MouseButtonPress && IsLeftButton(event)) {
            // Acted on at the press: the main window hides the drop-down on any left press,
            // so its release never arrives here.
            bsSkinListBoxHistoryListBoxClick();
            // Consuming the press keeps the list from handling it as well.
            return true;
        }
    } else if (watched == m_frame.EditSearch) {
        QLineEdit *edit = m_frame.EditSearch;
        // The hot word acts as a placeholder: entering the box clears it, and leaving the box
        // empty puts it back.
        if (type == QEvent::FocusIn && !IsFocusFromOutside(event)) {
            if (edit->text() == m_hotWord)
                edit->clear();
        } else if (type == QEvent::FocusOut && !IsFocusFromOutside(event)) {
            if (edit->text().trimmed().isEmpty())
                edit->setText(m_hotWord);
        } else if (type == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat() &&
                   VirtualKeyOf(static_cast<QKeyEvent *>(event)) == VkReturn) {
            // Enter is matched by its virtual-key code, so keypad Enter, which shares VkReturn,
            // also searches.
            BitmapButtonSearchClick();
        }
    } else if (watched == m_frame.ImageSearch && type == QEvent::MouseButtonRelease && IsLeftButton(event) &&
               m_frame.ImageSearch->rect().contains(static_cast<QMouseEvent *>(event)->pos())) {
        // Only a left release that ends inside the label gets here, so pressing and dragging off
        // it opens nothing; the release is consumed.
        ImageSearchClick();
        return true;
    }
    return false;
}

void TAddressBar::EditUrlKeyUp(const QKeyEvent *event)
{
    QLineEdit *edit = m_frame.EditUrl;
    const int key = VirtualKeyOf(event);
    switch (key) {
    // F4 refills the list for the current text, even when it was hidden.
    case VkF4: ShowSuggestions(edit->text()); break;
    case VkReturn: OpenTypedAddress(); break;
    case VkEscape:
        m_dropDown->hide();
        // Without a current tab, Escape only hides the list and the typed text stays.
        if (m_callbacks.HasCurrentTab()) {
            EndEditing();
            edit->selectAll();
        }
        break;
    case VkUp:
    // Up and Down move through the list only while it is visible; see StepSuggestion.
    case VkDown: StepSuggestion(key == VkUp); break;
    default:
        // A key that changed the text has refreshed the list already.
        if (key >= 32 && key <= 126 &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) &&
            !(m_dropDown->isVisible() && edit->text() == m_suggestedText))
            ShowSuggestions(edit->text());
        break;
    }
}

void TAddressBar::OpenTypedAddress()
{
    // Without a current tab, Enter does nothing at all; the list and the text stay as they are.
    if (!m_callbacks.HasCurrentTab())
        return;
    m_dropDown->hide();
    // Once the text is handed on, the page's next address belongs in the bar again.
    m_editing = false;
    const QString text = m_frame.EditUrl->text().trimmed();
    // Words are no host: they are searched for, as the search box would.
    if (IsSearchText(text))
        Search(text);
    else
        m_callbacks.NavigateCurrentTab(text);
}

// The bar shows the current page's address again.
void TAddressBar::EndEditing()
{
    m_editing = false;
    // Without a current tab, editing ends but the typed text stays.
    if (m_callbacks.HasCurrentTab())
        m_frame.EditUrl->setText(DisplayAddress(m_callbacks.CurrentAddress()));
}

void TAddressBar::StepSuggestion(bool up)
{
    const int count = m_dropDown->count();
    if (!m_dropDown->isVisible() || count == 0)
        return;
    // Wraps at both ends. Up from row 0, or with nothing selected (-1), goes to the last row. Down
    // from the last row goes to row 0, and with nothing selected, -1 + 1 also gives row 0.
    const int selected = SelectedSuggestion();
    int row;
    if (up)
        row = selected <= 0 ? count - 1 : selected - 1;
    else
        row = selected == count - 1 ? 0 : selected + 1;
    m_dropDown->setCurrentRow(row);
    // setText does not emit textEdited, so the list is not refilled. Editing is marked so the
    // page's address does not overwrite the chosen row.
    m_frame.EditUrl->setText(m_dropDown->item(row)->text());
    m_editing = true;
}

int TAddressBar::SelectedSuggestion() const
{
    const QList<QListWidgetItem *> selected = m_dropDown->selectedItems();
    return selected.isEmpty() ? -1 : m_dropDown->row(selected.first());
}

void TAddressBar::EditUrlMouseUp(const QMouseEvent *event)
{
    // Only the first release after the pointer enters acts; later clicks keep the line edit's own
    // caret and selection handling.
    if (m_editUrlTag != 0)
        return;
    ++m_editUrlTag;
    // A release less than one letter 'a' wide from the press counts as a click, not a drag. With 7
    // px letters, a release 6 px away selects all, while one 8 px away keeps the dragged
    // selection.
    const int letterWidth = m_frame.window()->fontMetrics().horizontalAdvance(QLatin1Char('a'));
    if (std::abs(event->pos().x() - m_editUrlPressPos.x()) < letterWidth)
        m_frame.EditUrl->selectAll();
}

void TAddressBar::bsSkinListBoxHistoryListBoxClick()
{
    m_dropDown->hide();
    // The row comes from the selection that hovering set; with nothing selected, the press only
    // hides the list.
    const int selected = SelectedSuggestion();
    if (selected >= 0) {
        m_editing = false;
        m_callbacks.NavigateCurrentTab(m_dropDown->item(selected)->text());
    }
}

void TAddressBar::bsSkinListBoxHistoryListBoxMouseMove(const QPoint &pos)
{
    // Moves over empty space below the last row change nothing.
    if (QListWidgetItem *item = m_dropDown->itemAt(pos))
        m_dropDown->setCurrentItem(item);
}

void TAddressBar::ImageSearchClick()
{
    const QLabel *image = m_frame.ImageSearch;
    // The menu opens at the engine icon's bottom-left corner.
    PopupMenuSearch->popup(image->mapToGlobal(QPoint(0, image->height())));
}
