#include "common/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void iconAndButtons_data();
    void iconAndButtons();
};

void TestMessageBox::iconAndButtons_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("result");
    QTest::newRow("plain OK gets information")
        << unsigned(MB_OK) << int(QMessageBox::Information) << QStringList{"确定"} << 0 << int(IDOK);
    QTest::newRow("OK/Cancel gets question") << unsigned(MB_OKCANCEL) << int(QMessageBox::Question)
                                             << QStringList{"确定", "取消"} << 1 << int(IDCANCEL);
    QTest::newRow("Yes/No gets question") << unsigned(MB_YESNO) << int(QMessageBox::Question)
                                          << QStringList{"是(&Y)", "否(&N)"} << 0 << int(IDYES);
    QTest::newRow("warning kept") << unsigned(MB_OK | MB_ICONWARNING) << int(QMessageBox::Warning)
                                  << QStringList{"确定"} << 0 << int(IDOK);
    QTest::newRow("error with Yes/No/Cancel")
        << unsigned(MB_YESNOCANCEL | MB_ICONERROR) << int(QMessageBox::Critical)
        << QStringList{"是(&Y)", "否(&N)", "取消"} << 1 << int(IDNO);
}

void TestMessageBox::iconAndButtons()
{
    QFETCH(unsigned, flags);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, pressed);
    QFETCH(int, result);

    QString title;
    int shownIcon = -1;
    QStringList shownButtons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        shownIcon = box->icon();
        QList<QAbstractButton *> list = box->buttons();
        std::sort(list.begin(), list.end(),
                  [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
        for (QAbstractButton *b : list)
            shownButtons << b->text();
        for (QAbstractButton *b : list)
            if (b->text() == buttons.at(pressed))
                b->click();
    });
    QCOMPARE(ShowMessageBox(QStringLiteral("文本"), flags), result);
    QCOMPARE(title, QStringLiteral("Lumetta"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(QSet<QString>(shownButtons.begin(), shownButtons.end()),
             QSet<QString>(buttons.begin(), buttons.end()));
}

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
