#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TFindRequest;

// The find window: not modal, one at a time. Its buttons post WM_FIND to the receiver, which
// searches the tab that is current then; closing it posts WM_STOP_FIND and frees it.
class TFormFindWebPage : public QDialog
{
    Q_OBJECT
public:
    TFormFindWebPage(QWidget *parent, QObject *receiver);

    void Prefill(const TFindRequest &last);
    // The outcome of the last search: "找不到" for none, the count when known (-1: not known).
    void ShowMatches(int matches);

    QLineEdit *bsSkinEditText;
    QCheckBox *bsSkinCheckRadioBoxMatchCase;
    QPushButton *bsSkinButtonPrevious;
    QPushButton *bsSkinButtonNext;
    QLabel *LabelMatches;

private:
    void RequestFind(bool forward);

    QObject *m_receiver;
};
