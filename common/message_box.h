#pragma once

#include <QString>

class QWidget;

// Message-box flags and answers, with the classic numeric values callers pass around.
enum TMessageBoxFlags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum TMessageBoxResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7
};

// A modal box titled "Lumetta". Plain OK gets the information icon; a bare button set
// gets the question icon; anything else is shown as given. Returns the pressed button.
// The text is shown as plain text: callers pass texts that pages and servers wrote.
int ShowMessageBox(const QString &text, unsigned flags = MB_OK);
// The same with a check box under the text; *checked tells its state once the box is closed.
int ShowMessageBox(const QString &text, unsigned flags, const QString &checkBoxText, bool *checked);
// The flags actually shown for the given ones (the icon rule above).
unsigned AdjustMessageBoxFlags(unsigned flags);

// Folder picker titled "请选择目录..."; the chosen folder with a trailing "/", or "" on cancel.
QString BrowseForFolder(QWidget *owner, const QString &initialFolder);
