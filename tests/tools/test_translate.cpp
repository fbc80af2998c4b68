// The translation window against a real HTTP server that stands in for the service.
#include "browser/tools/form_translate.h"
#include "browser/tools/translator.h"
#include "common/platform_integration.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestTranslate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void settingsDefaultToTheServiceValues();
    void queryIsFormEncodedInOrder_data();
    void queryIsFormEncodedInOrder();
    void emptyInputShowsTheMessage();
    void emptyLinesAreNotSent();
    void failingLinesLeaveNoTrace();
    void closingDuringASlowAnswer();

private:
    // The translated queries the server has seen, raw as sent.
    QStringList sentQueries() const;
    QStringList translate(const QString &input);

    TestEnv m_env;
    QTemporaryDir m_site;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestTranslate::initTestCase()
{
    QVERIFY(m_env.isValid());
    m_server = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_server->isRunning());
}

QStringList TestTranslate::sentQueries() const
{
    QStringList queries;
    for (const QJsonObject &request : m_server->requests()) {
        const QString path = request.value(QStringLiteral("path")).toString();
        if (path.contains(QStringLiteral("openapi.do")))
            queries.append(path.mid(path.indexOf(QStringLiteral("&q=")) + 3));
    }
    return queries;
}

// Types the input, presses the button and waits for the worker to end.
QStringList TestTranslate::translate(const QString &input)
{
    QSettings(ProgramSettingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("Translate/Host"), m_server->url());
    QFile::remove(m_site.filePath(QStringLiteral(".requests.log")));
    TFormTranslate form;
    form.bsSkinMemoText->setPlainText(input);
    QTest::mouseClick(form.bsSkinButtonTranslate, Qt::LeftButton);
    if (!QTest::qWaitFor([&form] { return form.bsSkinButtonTranslate->isEnabled(); }, 20000))
        return {QStringLiteral("(still translating)")};
    const QString result = form.bsSkinMemoResult->toPlainText();
    return result.isEmpty() ? QStringList() : result.split(QLatin1Char('\n'));
}

void TestTranslate::settingsDefaultToTheServiceValues()
{
    QFile::remove(ProgramSettingsFile());
    const TTranslateSettings defaults = ReadTranslateSettings();
    QCOMPARE(defaults.Host, QStringLiteral("https://fanyi.youdao.com/"));
    QCOMPARE(defaults.KeyFrom, QStringLiteral("Pelvane"));
    QCOMPARE(defaults.Key, QStringLiteral("7384259023"));

    QSettings file(ProgramSettingsFile(), QSettings::IniFormat);
    file.setValue(QStringLiteral("Translate/Host"), QStringLiteral("http://127.0.0.1:9/tr"));
    file.setValue(QStringLiteral("Translate/Key"), QStringLiteral("1234567890"));
    file.sync();
    const TTranslateSettings changed = ReadTranslateSettings();
    QCOMPARE(changed.Host, QStringLiteral("http://127.0.0.1:9/tr/"));
    QCOMPARE(changed.Key, QStringLiteral("1234567890"));
}

void TestTranslate::queryIsFormEncodedInOrder_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("q");
    QTest::newRow("spaces") << "  good morning  "
                            << "good+morning";
    QTest::newRow("chinese") << "中文"
                             << "%e4%b8%ad%e6%96%87";
    QTest::newRow("reserved") << "a&b=c+d/e?"
                              << "a%26b%3dc%2bd%2fe%3f";
}

void TestTranslate::queryIsFormEncodedInOrder()
{
    QFETCH(QString, line);
    QFETCH(QString, q);
    const TTranslateSettings settings{QStringLiteral("http://h.example/"), QStringLiteral("Pelvane"),
                                      QStringLiteral("7384259023")};
    QCOMPARE(
        TranslateUrl(settings, line),
        QStringLiteral("http://h.example/openapi.do?keyfrom=Pelvane&key=7384259023&type=data&doctype=json"
                       "&version=1.1&q=") +
            q);
}

void TestTranslate::emptyInputShowsTheMessage()
{
    QFile::remove(m_site.filePath(QStringLiteral(".requests.log")));
    TFormTranslate form;
    form.show();
    form.bsSkinMemoText->setPlainText(QStringLiteral("  \n \n\t\n"));
    QString shown;
    ModalWatch watch(50, [&shown](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(form.bsSkinButtonTranslate, Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("请输入要翻译的文字！"));
    QVERIFY(form.bsSkinButtonTranslate->isEnabled());
    QVERIFY(!form.IsTranslating());
    QVERIFY(form.bsSkinMemoText->toPlainText().isEmpty());
    QVERIFY(sentQueries().isEmpty());
}

void TestTranslate::emptyLinesAreNotSent()
{
    QCOMPARE(translate(QStringLiteral("good morning\n   \n中文")),
             QStringList({QStringLiteral("译:good morning"), QStringLiteral("译:中文")}));
    QCOMPARE(sentQueries(),
             QStringList({QStringLiteral("good+morning"), QStringLiteral("%e4%b8%ad%e6%96%87")}));
}

void TestTranslate::failingLinesLeaveNoTrace()
{
    QCOMPARE(translate(QStringLiteral("one\nbad\nmissing\nerror\ntwo")),
             QStringList({QStringLiteral("译:one"), QStringLiteral("译:two")}));
    QCOMPARE(sentQueries().size(), 5);
}

void TestTranslate::closingDuringASlowAnswer()
{
    QSettings(ProgramSettingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("Translate/Host"), m_server->url());
    QFile::remove(m_site.filePath(QStringLiteral(".requests.log")));
    auto *form = new TFormTranslate;
    form->show();
    form->bsSkinMemoText->setPlainText(QStringLiteral("slow one\nslow two"));
    QTest::mouseClick(form->bsSkinButtonTranslate, Qt::LeftButton);
    QTRY_COMPARE(sentQueries().size(), 1);
    QVERIFY(form->IsTranslating());
    QTest::keyClick(form->bsSkinMemoText, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    delete form;
    // Past the time the answer takes: nothing reached the destroyed window, the second line was
    // never sent.
    QTest::qWait(2500);
    QCOMPARE(sentQueries().size(), 1);
}

QTEST_MAIN(TestTranslate)
#include "test_translate.moc"
