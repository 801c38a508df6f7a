/*
 * Runs the alarm program as a separate process, steered by a script in its environment, and turns
 * what it writes to standard error into a result that tests can query. Starting and finishing are
 * separate steps, so a test can act while the program runs; runBellwick does both in one go. A
 * further helper reads the data file back as text, to compare what is stored.
 */
#include "bellwickrun.h"

#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Output lines that start with none of these are dropped, which keeps other messages on standard
// error out of the result. "buttons:" has no space after the colon, so it also matches when
// nothing follows.
const QStringList scriptPrefixes = {
    u"message: "_s,     u"title: "_s,  u"alarmTime: "_s, u"description: "_s, u"buttons:"_s,         u"later: "_s,
    u"position: "_s,    u"size: "_s,   u"eventTime: "_s, u"row: "_s,         u"window left open"_s, u"no button "_s,
    u"unknown step "_s, u"window: "_s, u"sound: "_s,     u"missed: "_s,
};

} // namespace

// The first matching line wins: for "title", the line "title: Call" gives "Call". A line with only
// the key and its colon counts as found without text; a key that no line has gives a null string.
QString BellwickResult::value(const QString &key) const
{
    const QString prefix = key + u": "_s;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
        if (line == key + u':')
            return u""_s;
    }
    return QString();
}

// Returns without waiting for the program; the caller owns the process and passes it to
// finishBellwick for the result.
std::unique_ptr<QProcess> startBellwick(const QStringList &arguments, const QString &script, const QString &now)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"BELLWICK_SCRIPT"_s, script);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // No notification reaches the desktop the tests run on, unless a test
    // starts a bus of its own.
    if (!environment.contains(u"PLENVO_TEST_BUS"_s))
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/plenvo-test-bus"_s);
    else
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, environment.value(u"PLENVO_TEST_BUS"_s));
    // Removed rather than left alone, so that a value inherited from the test's own environment
    // does not set the program's time.
    if (now.isEmpty())
        environment.remove(u"PLENVO_NOW"_s);
    else
        environment.insert(u"PLENVO_NOW"_s, now);
    process->setProcessEnvironment(environment);
    process->setProgram(binDir() + u"/bellwick"_s);
    process->setArguments(arguments);
    process->start();
    return process;
}

BellwickResult finishBellwick(QProcess &process)
{
    BellwickResult result;
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended, which would be reported as a failure.
    if (process.state() != QProcess::NotRunning) {
        EXPECT_TRUE(process.waitForFinished(30000)) << "the alarm program did not end";
    }
    // After 30 seconds without an end the process is killed, so that a hanging program does not
    // outlive the test.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // A crashed or killed program has no exit code of its own and is reported as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QStringList output = QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : output) {
        const bool ours = std::any_of(scriptPrefixes.begin(), scriptPrefixes.end(),
                                      [&](const QString &prefix) { return line.startsWith(prefix); });
        if (!ours)
            continue;
        result.lines.append(line);
        // 9 is the length of "message: ". The full line stays in lines as well.
        if (line.startsWith(u"message: "_s))
            result.messages.append(line.mid(9));
    }
    return result;
}

BellwickResult runBellwick(const QStringList &arguments, const QString &script, const QString &now)
{
    std::unique_ptr<QProcess> process = startBellwick(arguments, script, now);
    return finishBellwick(*process);
}

// Fields are joined by "|" and rows by line breaks, so two rows may read "1|Call" and "2|Fair". A
// failed query gives an empty string like a query without rows, but is also recorded as a test
// failure.
QString rowsText(TestDataFile &file, const QString &sql)
{
    std::unique_ptr<CGenRecordSet> rs;
    EXPECT_EQ(file.db.OpenRecordset(rs, sql), 1) << file.error.message().toStdString();
    if (!rs)
        return QString();
    QStringList rows;
    while (file.db.Next(rs.get())) {
        QStringList fields;
        for (int i = 0; i < rs->columnCount(); ++i)
            fields.append(rs->GetField(i));
        rows.append(fields.join(u'|'));
    }
    return rows.join(u'\n');
}
