#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCommonThread;

// "翻译文字": translates the typed lines one by one through the online translation service.
class TFormTranslate : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTranslate(QWidget *parent = nullptr);
    // Stops a running translation and waits for its worker, which then touches nothing here.
    ~TFormTranslate() override;

    QLabel *Image1;
    QLabel *Label1;
    QPlainTextEdit *bsSkinMemoText;
    QPushButton *bsSkinButtonTranslate;
    QLabel *Label2;
    QPlainTextEdit *bsSkinMemoResult;

    void bsSkinButtonTranslateClick();
    // True while a translation worker runs.
    bool IsTranslating() const { return !m_worker.isNull(); }

    void done(int result) override;

private:
    QPointer<TCommonThread> m_worker;
};

// Opens the window modally beside `button`, unless it is already open.
void OpenFormTranslate(QWidget *button);
