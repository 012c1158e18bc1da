/*
 * Checks the names and default levels of the four logging categories, and that the TCP client's
 * diagnostics follow QLoggingCategory filter rules. A message handler records each message as
 * "category type text" while a piece of work runs. The rules are reset to none after each use, so
 * no setting leaks into later rows.
 */
#include "logging.h"
#include "tcpclient.h"

#include <QtTest>

namespace {

// The list capture appends to; capture ignores messages while this is null.
QStringList* captured = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Indexed by QtMsgType, whose values run debug 0, warning 1, critical 2, fatal 3, info 4.
    static const char* const names[] = {"debug", "warning", "critical", "fatal", "info"};
    if (captured)
        captured->append(
            QStringLiteral("%1 %2 %3").arg(QLatin1String(context.category), QLatin1String(names[type]), text));
}

// What the diagnostics of `work` show under `rules`.
template <typename Work> QStringList shown(const QString& rules, Work work)
{
    QStringList lines;
    // The rules are set before the handler goes in and reset after it comes out, so the work runs
    // under exactly these rules; the previous handler is restored so later output is not captured.
    QLoggingCategory::setFilterRules(rules);
    captured = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    work();
    qInstallMessageHandler(previous);
    captured = nullptr;
    QLoggingCategory::setFilterRules(QString());
    return lines;
}

} // namespace

class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void categories_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("discovery") << "rydeck.discovery" << 0;
        QTest::newRow("tcp") << "rydeck.tcp" << 1;
        QTest::newRow("ftp") << "rydeck.ftp" << 2;
        QTest::newRow("storage") << "rydeck.storage" << 3;
    }
    void categories()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        // Category functions in the same order as the index column, so each row picks its category
        // by number.
        const QLoggingCategory& (*const all[])() = {lcDiscovery, lcTcp, lcFtp, lcStorage};
        const QLoggingCategory& category = all[index]();
        QCOMPARE(QLatin1String(category.categoryName()), name);
        // With no rules set, debug is off while info and warnings are on.
        QVERIFY(!category.isDebugEnabled());
        QVERIFY(category.isInfoEnabled());
        QVERIFY(category.isWarningEnabled());
        QLoggingCategory::setFilterRules(name + QStringLiteral(".debug=true"));
        QVERIFY(category.isDebugEnabled());
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!category.isDebugEnabled());
    }

    // A message handled and one that cannot be: the warning always, per-message lines only when switched on.
    void debugOnlyWhenSwitchedOn_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("expected");
        const QString warning = "rydeck.tcp warning tcp: unusable message, dropped 3 bytes";
        // The message that cannot be used is found while the bytes are cut, before any is handled.
        const QStringList all {
            warning, "rydeck.tcp debug ---tcp response---", "rydeck.tcp debug File correct received"};
        QTest::newRow("default") << QString() << QStringList {warning};
        QTest::newRow("tcp debug on") << "rydeck.tcp.debug=true" << all;
        QTest::newRow("another category's debug on") << "rydeck.ftp.debug=true" << QStringList {warning};
        QTest::newRow("all debug on") << "rydeck.*.debug=true" << all;
        QTest::newRow("all off") << "rydeck.*=false" << QStringList {};
    }
    void debugOnlyWhenSwitchedOn()
    {
        QFETCH(QString, rules);
        QFETCH(QStringList, expected);
        TcpClient client;
        // 0x03 0x07 and eight zero bytes make the message that is handled and logged at debug
        // level; the three bytes 7f 01 02 after it cannot be used and produce the warning about 3
        // dropped bytes.
        const QByteArray fileSent = QByteArray::fromHex("0307") + QByteArray(8, '\0');
        QCOMPARE(shown(rules, [&] { client.handleBytes(fileSent + QByteArray::fromHex("7f0102")); }), expected);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
