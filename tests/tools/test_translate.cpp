// The translation window against the online service of our own, and against a slow server.
#include "browser/tools/form_translate.h"
#include "browser/tools/translator.h"
#include "common/http_get.h"
#include "common/platform_integration.h"
#include "tests/support/local_http_server.h"
#include "tests/support/modal_watch.h"
#include "tests/support/off_thread.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{

// The online service of our own (service/lumetta_service.py) on a free port, serving a data
// file of the test's own and logging every request.
class ServiceProcess
{
public:
    ServiceProcess(const QString &dataFile, const QString &logFile)
    {
        // Port 0 lets the service pick a free port. `m_port` stays 0 unless `StartPythonServer`
        // reports one, and `isRunning` relies on that.
        m_port = StartPythonServer(m_process,
                                   {QStringLiteral(LUMETTA_SOURCE_DIR "/service/lumetta_service.py"),
                                    QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                    dataFile, QStringLiteral("--log"), logFile});
    }
    ~ServiceProcess()
    {
        // The process is killed, then waited for for up to 3 s, so it does not outlive the test
        // object.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool isRunning() const { return m_port != 0; }
    // The URL ends with a slash, in the same form that `ReadTranslateSettings` gives a host read
    // from the settings file.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    QProcess m_process;
    int m_port = 0;
};

// The raw "q" of every translation request in a log of JSON lines with a "path".
QStringList SentQueries(const QString &logFile)
{
    // A missing log gives an empty list. Each line is parsed as JSON, lines whose path lacks
    // `openapi.do` are skipped, and everything after `&q=` is kept still encoded, for example
    // `good+morning`.
    QStringList queries;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return queries;
    while (!log.atEnd()) {
        const QString path =
            QJsonDocument::fromJson(log.readLine()).object().value(QStringLiteral("path")).toString();
        if (path.contains(QStringLiteral("openapi.do")))
            queries.append(path.mid(path.indexOf(QStringLiteral("&q=")) + 3));
    }
    return queries;
}

void UseTranslationHost(const QString &host)
{
    QSettings settings(ProgramSettingsFile(), QSettings::IniFormat);
    // Clearing the whole group first drops keys left by an earlier test, such as the refused `Key`
    // written in `failingLinesLeaveNoTrace`.
    settings.remove(QStringLiteral("Translate"));
    settings.setValue(QStringLiteral("Translate/Host"), host);
}

} // namespace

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
    void answerWithoutEndIsDropped();
    void ctrlASelectsAllOfEitherBox_data();
    void ctrlASelectsAllOfEitherBox();

private:
    QStringList translate(const QString &input);

    TestEnv m_env;
    // Holds the service's data file, its log and the folder that the slow server serves.
    QTemporaryDir m_site;
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<LocalHttpServer> m_slowServer;
};

void TestTranslate::initTestCase()
{
    QVERIFY(m_env.isValid());
    QFile original(QStringLiteral(LUMETTA_SOURCE_DIR "/service/service_data.json"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The copied data keeps the service's other content. Only `translations` is replaced, by the
    // single entry `missing` mapped to null, so that line fails at the service.
    QJsonObject content = QJsonDocument::fromJson(original.readAll()).object();
    // The service checks the key and name; a null translation is a failure of its own.
    content[QStringLiteral("translations")] = QJsonObject{{QStringLiteral("missing"), QJsonValue::Null}};
    QFile data(m_site.filePath(QStringLiteral("service_data.json")));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write(QJsonDocument(content).toJson());
    data.close();
    m_service =
        std::make_unique<ServiceProcess>(data.fileName(), m_site.filePath(QStringLiteral("service.log")));
    QVERIFY(m_service->isRunning());
    m_slowServer = std::make_unique<LocalHttpServer>(m_site.path());
    QVERIFY(m_slowServer->isRunning());
}

// Types the input, presses the button and waits for the worker to end.
QStringList TestTranslate::translate(const QString &input)
{
    UseTranslationHost(m_service->url());
    // The log is removed so that `SentQueries` sees only this call's requests.
    QFile::remove(m_site.filePath(QStringLiteral("service.log")));
    TFormTranslate form;
    form.bsSkinMemoText->setPlainText(input);
    QTest::mouseClick(form.bsSkinButtonTranslate, Qt::LeftButton);
    // The button is enabled again once the worker has ended. After 20 s a marker line is returned
    // that fails any comparison.
    if (!QTest::qWaitFor([&form] { return form.bsSkinButtonTranslate->isEnabled(); }, 20000))
        return {QStringLiteral("(still translating)")};
    const QString result = form.bsSkinMemoResult->toPlainText();
    // Empty output gives an empty list, not a list with one empty string.
    return result.isEmpty() ? QStringList() : result.split(QLatin1Char('\n'));
}

void TestTranslate::settingsDefaultToTheServiceValues()
{
    // With no settings file the defaults apply. A host read from the file gains a trailing slash,
    // for example `.../tr` becomes `.../tr/`.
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
    // Spaces at the ends are trimmed and inner spaces become `+`. Other characters outside the
    // unreserved set are percent-encoded with lowercase hex.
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
    // The fields are given in the order Host, KeyFrom, Key. The parameters follow in a fixed order
    // with `q` last.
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
    UseTranslationHost(m_service->url());
    QFile::remove(m_site.filePath(QStringLiteral("service.log")));
    TFormTranslate form;
    form.show();
    form.bsSkinMemoText->setPlainText(QStringLiteral("  \n \n\t\n"));
    QString shown;
    // Whatever modal widget appears is handed to the lambda, which records a message box's text
    // and accepts the box so the click returns.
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
    // Input made only of whitespace is cleared and no request is sent.
    QVERIFY(form.bsSkinMemoText->toPlainText().isEmpty());
    QVERIFY(SentQueries(m_site.filePath(QStringLiteral("service.log"))).isEmpty());
}

void TestTranslate::emptyLinesAreNotSent()
{
    // The whitespace-only middle line is skipped, so the log shows exactly two requests.
    QCOMPARE(translate(QStringLiteral("good morning\n   \n中文")),
             QStringList({QStringLiteral("译：good morning"), QStringLiteral("译：中文")}));
    QCOMPARE(SentQueries(m_site.filePath(QStringLiteral("service.log"))),
             QStringList({QStringLiteral("good+morning"), QStringLiteral("%e4%b8%ad%e6%96%87")}));
}

void TestTranslate::failingLinesLeaveNoTrace()
{
    // The `missing` line is requested but fails, so it gets no result line and the lines around it
    // still come through.
    QCOMPARE(translate(QStringLiteral("one\nmissing\ntwo")),
             QStringList({QStringLiteral("译：one"), QStringLiteral("译：two")}));
    QCOMPARE(SentQueries(m_site.filePath(QStringLiteral("service.log"))).size(), 3);
    // A service that refuses the key translates nothing.
    QSettings(ProgramSettingsFile(), QSettings::IniFormat)
        .setValue(QStringLiteral("Translate/Key"), QStringLiteral("0000000000"));
    TFormTranslate form;
    form.bsSkinMemoText->setPlainText(QStringLiteral("one"));
    QTest::mouseClick(form.bsSkinButtonTranslate, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.bsSkinButtonTranslate->isEnabled(), 20000);
    QVERIFY(form.bsSkinMemoResult->toPlainText().isEmpty());
}

void TestTranslate::closingDuringASlowAnswer()
{
    UseTranslationHost(m_slowServer->url());
    const QString log = m_site.filePath(QStringLiteral(".requests.log"));
    // The form is built on the heap so it can be deleted while a slow answer is still pending.
    auto *form = new TFormTranslate;
    form->show();
    form->bsSkinMemoText->setPlainText(QStringLiteral("slow one\nslow two"));
    QTest::mouseClick(form->bsSkinButtonTranslate, Qt::LeftButton);
    // The test waits until the first line's request has reached the slow server, whose requests it
    // reads from this log.
    QTRY_COMPARE(SentQueries(log).size(), 1);
    QVERIFY(form->IsTranslating());
    QTest::keyClick(form->bsSkinMemoText, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    // The window waits for its worker: nothing can reach it once it is gone.
    delete form;
    // A request of ours after the worker has ended reaches the server after any the worker sent:
    // the second line was never sent.
    HttpGetText(m_slowServer->url(QStringLiteral("after-close")));
    const QList<QJsonObject> requests = m_slowServer->requests();
    // The last request the server saw is ours, and only one translation request was logged.
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.constLast().value(QStringLiteral("path")).toString(), QStringLiteral("/after-close"));
    QCOMPARE(SentQueries(log).size(), 1);
}

// An answer that never ends is read only up to a limit; the line is dropped like any failure
// and the next one is still translated.
void TestTranslate::answerWithoutEndIsDropped()
{
    TTranslateSettings endless = ReadTranslateSettings();
    endless.Host = m_slowServer->url(QStringLiteral("endless/"));
    // `TranslateLines` runs under `ResultWithin`'s 20 s limit, which yields no value if the call
    // has not returned by then. Translations arrive through the callback.
    const std::optional<QStringList> dropped = ResultWithin(20000, [endless] {
        QStringList translations;
        TranslateLines(
            endless, {QStringLiteral("one")}, [&](const QString &text) { translations << text; },
            [] { return false; });
        return translations;
    });
    QVERIFY(dropped.has_value());
    QCOMPARE(*dropped, QStringList());
    // The regular service still translates a new request after the dropped one.
    QCOMPARE(translate(QStringLiteral("two")), QStringList{QStringLiteral("译：two")});
}

void TestTranslate::ctrlASelectsAllOfEitherBox_data()
{
    QTest::addColumn<bool>("result");
    QTest::newRow("input") << false;
    QTest::newRow("result") << true;
}

void TestTranslate::ctrlASelectsAllOfEitherBox()
{
    QFETCH(bool, result);
    TFormTranslate form;
    form.show();
    QPlainTextEdit *box = result ? form.bsSkinMemoResult : form.bsSkinMemoText;
    box->setPlainText(QStringLiteral("第一行\nsecond line"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects both lines, and `selectedText` separates them with U+2029 rather than a
    // newline.
    QCOMPARE(box->textCursor().selectedText(), QStringLiteral("第一行\u2029second line"));
}

QTEST_MAIN(TestTranslate)
#include "test_translate.moc"
