#pragma once

#include <QWidget>

#include <functional>
#include <map>

class QCheckBox;
class QKeySequenceEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class TConfig;

// "选项设置": the settings page shown in the options tab. Every control writes its setting
// the moment it loses the keyboard focus; there is no OK or Cancel.
class TFormOption : public QWidget
{
    Q_OBJECT
public:
    TFormOption(QObject *mainWindow, const QString &serviceHomeUrl, TConfig &config, QWidget *parent);

    QPushButton *bsSkinButtonSel;
    QStackedWidget *bsSkinPageControl1;
    QRadioButton *bsSkinCheckRadioBoxOpenExitPage;
    QRadioButton *bsSkinCheckRadioBoxOpenHome;
    QLineEdit *bsSkinEditHome;
    QCheckBox *bsSkinCheckRadioBoxFilterPopupWin;
    QCheckBox *bsSkinCheckRadioBoxEnableBossKey;
    QKeySequenceEdit *HotKeyBossKey;
    QCheckBox *bsSkinCheckRadioBoxDefaultBrowserCheck;
    QRadioButton *bsSkinCheckRadioBoxLastTimePath;
    QRadioButton *bsSkinCheckRadioBoxSavePath;
    QLineEdit *bsSkinEditDownloadPath;
    QPushButton *bsSkinButtonSetDownloadPath;
    QCheckBox *bsSkinCheckRadioBoxDownloadPlaySound;
    QCheckBox *bsSkinCheckRadioBoxDownloadDelPrompt;
    QCheckBox *bsSkinCheckRadioBoxHotKeyDisable;

    // Fills every control from the settings.
    void FormShow();
    void ShowSection(int tag);
    // Scrolls the shortcut list by `units` pixels (negative: up).
    void ScrollShortcutList(int units);
    // Writes the setting of the control that has the focus, as leaving it would.
    void LeaveFocusedControl();

    // The classic 16-bit shortcut (virtual key, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt) of a Qt
    // key combination, and back; 0 / empty when the key has no virtual-key code.
    static quint16 ShortcutOf(int qtKeyCombination);
    static int QtKeyOf(quint16 shortcut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *BuildBasicPage();
    QWidget *BuildDownloadPage();
    QWidget *BuildShortcutPage();
    void OnLeave(QWidget *control, std::function<void()> write);
    void WriteFlagOnLeave(QCheckBox *box, bool &field, int key);
    void WriteChoiceOnLeave(QRadioButton *zero, QRadioButton *one, quint8 &field, int key);

    void HighlightSection(QWidget *label);

    QWidget *m_sectionLabels[3] = {};
    QScrollArea *m_shortcutList = nullptr;
    QObject *m_mainWindow;
    QString m_serviceHomeUrl;
    TConfig &m_config;
    std::map<QObject *, std::function<void()>> m_leave;
};
