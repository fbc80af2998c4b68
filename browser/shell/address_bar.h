#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QKeyEvent;
class QListWidget;
class QMenu;
class QMouseEvent;
class QPixmap;
class TFrameBrowser;

// What the address bar and the search box need from the main window.
struct TAddressBarCallbacks {
    std::function<void(const QString &url)> NavigateCurrentTab;
    std::function<void(const QString &url, int kernel)> OpenInNewTab;
    std::function<bool()> HasCurrentTab;
    // The current tab's address ("about:config" on the options page); "" without a current tab.
    std::function<QString()> CurrentAddress;
    // Finds the history addresses containing the text, newest first, and hands them to show
    // (later, on the interface thread). May stay unset: no suggestions then.
    std::function<void(const QString &text, std::function<void(const QStringList &)> show)> HistoryLike;
    // True once the main window has begun closing. May stay unset.
    std::function<bool()> Closing;
};

// The Windows virtual-key code of a key (0 for keys without one). The address bar's key rules
// are defined on these codes; keypad digits and operators have codes of their own. Shifted
// punctuation gives the code of its unshifted key (US layout).
int VirtualKeyOf(int qtKey, bool keypad = false);
int VirtualKeyOf(const QKeyEvent *event);

// The query address (host, path and query, no scheme) of search engine 0..3 for a text,
// appended as given, without encoding; "" for an unknown engine.
QString SearchQueryAddress(int engine, const QString &text);
// The 16 px picture of search engine 0..3; a null pixmap for an unknown engine.
QPixmap SearchEngineIcon(int engine);

// Typed addresses, history suggestions under the address bar, and the search box with its
// choice of engine. Works on the frame's controls through event filters; the navigation
// buttons are not its business.
class TAddressBar : public QObject
{
    Q_OBJECT
public:
    TAddressBar(TFrameBrowser &frame, QListWidget *dropDown, TAddressBarCallbacks callbacks);

    // Fills the drop-down with the history matches for text and shows it under the address bar,
    // once they are found.
    void ShowSuggestions(const QString &text);
    void SelectSearchEngine(int index);
    int SearchEngineIndex() const { return m_searchEngineIndex; }

    // The suggested search; also puts it into the search box.
    void SetHotWord(const QString &word, const QString &url);
    const QString &HotWord() const { return m_hotWord; }
    const QString &HotWordUrl() const { return m_hotWordUrl; }

    // Enter in the search box and the search button.
    void BitmapButtonSearchClick();

    // True from the user's first change of the address bar's text until editing ends (Escape,
    // navigation, or the focus going elsewhere in the window): meanwhile the page's address
    // changes leave the text alone.
    bool IsEditing() const { return m_editing; }

    QMenu *PopupMenuSearch; // owned by the frame
    QAction *N360;
    QAction *NGoogle;
    QAction *NBing;
    QAction *NBaidu;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildPopupMenuSearch();
    bool IsClosing() const;
    void EditUrlKeyUp(const QKeyEvent *event);
    void EditUrlEdited(const QString &text);
    void EditUrlMouseUp(const QMouseEvent *event);
    void OpenTypedAddress();
    // Searches with the chosen engine in a new tab; the unchanged hot word opens its address.
    void Search(const QString &text);
    void EndEditing();
    void StepSuggestion(bool up);
    void ShowSuggestionRows(const QStringList &rows);
    int SelectedSuggestion() const;
    void bsSkinListBoxHistoryListBoxClick();
    void bsSkinListBoxHistoryListBoxMouseMove(const QPoint &pos);
    void ImageSearchClick();

    TFrameBrowser &m_frame;
    QListWidget *m_dropDown;
    TAddressBarCallbacks m_callbacks;
    int m_searchEngineIndex = 3; // never stored: every start begins with this engine
    QString m_hotWord;
    QString m_hotWordUrl;
    int m_editUrlTag = 0; // clicks in the address bar since the pointer last entered it
    bool m_editing = false;
    QString m_suggestedText; // the text the drop-down was last filled for
    QPoint m_editUrlPressPos;
};
