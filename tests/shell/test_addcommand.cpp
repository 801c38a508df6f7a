// plenvo --add run as a process on the guide's examples of quick entry:
// what it prints, what it stores, and the lines it refuses.
#include "plenvorun.h"
#include "qstringprinter.h"
#include "quickentryfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The whole file as bytes, so that two snapshots show any change to it. A file that cannot be
// opened gives an empty array, as an empty file does.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AddCommand : public ::testing::Test
{
protected:
    AddCommand()
    {
        // The test keeps no connection of its own open while plenvo runs; value() opens one for a
        // single query and closes it again.
        data.db.CloseDatabase();
        // The entries name weekdays, so the expected dates hold only for this clock: with it "fri"
        // is 8 January 2027 and "sat" the day after.
        plenvo.environment.insert(u"PLENVO_NOW"_s, QuickEntryFile::now().toString(Qt::ISODate));
    }

    // The data file goes last on the command line. The list is taken by value, so appending the
    // path does not alter the caller's arguments.
    PlenvoRun::Result run(QStringList arguments) { return plenvo.run(arguments << data.path()); }

    QString value(const QString &sql)
    {
        EXPECT_TRUE(data.db.OpenDatabase(data.path()));
        const QString result = data.value(sql);
        data.db.CloseDatabase();
        return result;
    }
    /// The rows of the tables an entry adds to.
    QString itemCounts()
    {
        // The three counts are joined into one string, so an entry stored in any of the tables
        // changes it and the test need not know which kind a line makes.
        return value(u"SELECT (SELECT COUNT(*) FROM tTache) || ' ' || (SELECT COUNT(*) FROM tEvent) || ' ' || "
                     "(SELECT COUNT(*) FROM tPeriodique)"_s);
    }

    QuickEntryFile data;
    PlenvoRun plenvo;
};

TEST_F(AddCommand, StoresEachExampleOfTheGuideAsPromised)
{
    const auto examples = guideTable(u"examples"_s);
    // Without this check an empty table would let the loop run zero times and the test pass.
    ASSERT_FALSE(examples.empty());
    for (const auto &[line, summary] : examples) {
        SCOPED_TRACE(line.toStdString());
        const QByteArray before = contentOf(data.path());
        // The dry run comes first, on the same file the entry is then stored in, and must print
        // the summary without changing a byte.
        const PlenvoRun::Result dry = run({u"--add"_s, line, u"--dry-run"_s});
        EXPECT_EQ(dry.exitCode, 0) << dry.errors.toStdString();
        EXPECT_EQ(dry.out, u"Would store: "_s + summary + u'\n');
        EXPECT_EQ(contentOf(data.path()), before);

        const QString counts = itemCounts();
        // The flag is passed for every example, so a line may name a project the file lacks.
        // Entries pile up in the one file over the loop, which is why the counts are taken anew
        // each time.
        const PlenvoRun::Result stored = run({u"--add"_s, line, u"--new-project"_s});
        EXPECT_EQ(stored.exitCode, 0) << stored.errors.toStdString();
        // Only the start is compared, because a stored task's number may follow the summary, as in
        // "(Home/Shed:1)".
        EXPECT_TRUE(stored.out.startsWith(u"Stored: "_s + summary)) << stored.out.toStdString();
        EXPECT_NE(itemCounts(), counts);
    }
    // Each task is numbered in its top project and printed so.
    EXPECT_EQ(value(u"SELECT Numero FROM tTache WHERE Tache = 'Fix the tap'"_s), u"5"_s);
}

TEST_F(AddCommand, RefusesEachWrongLineOfTheGuideWithItsReason)
{
    const auto refusals = guideTable(u"refusals"_s);
    ASSERT_FALSE(refusals.empty());
    const QByteArray before = contentOf(data.path());
    for (const auto &[line, reason] : refusals) {
        const PlenvoRun::Result result = run({u"--add"_s, line});
        EXPECT_EQ(result.exitCode, 2) << line.toStdString();
        EXPECT_EQ(result.errors.trimmed(), u"plenvo: "_s + reason) << line.toStdString();
        EXPECT_EQ(result.out, QString()) << line.toStdString();
    }
    // One snapshot serves the whole loop: if any refused line had written something, the bytes
    // would differ here.
    EXPECT_EQ(contentOf(data.path()), before);
}

TEST_F(AddCommand, NewProjectOnlyWithTheFlag)
{
    const QByteArray before = contentOf(data.path());
    const PlenvoRun::Result refused = run({u"--add"_s, u"Paint the shed sat #Home/Shed"_s});
    // --add treats an unknown project as a wrong line and exits with 2, where --add-task exits
    // with 1.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.errors.trimmed(),
              u"plenvo: %1 has no project \"Home/Shed\": add --new-project to make it."_s.arg(data.path()));
    EXPECT_EQ(contentOf(data.path()), before);

    const PlenvoRun::Result stored = run({u"--add"_s, u"Paint the shed sat #Home/Shed"_s, u"--new-project"_s});
    EXPECT_EQ(stored.exitCode, 0) << stored.errors.toStdString();
    EXPECT_EQ(stored.out, u"Stored: Task in new project Home/Shed, due Sat 9 Jan (Home/Shed:1)\n"_s);
    // UpProjet = 1 makes sure Shed was made below an existing project and not as a top project of
    // its own.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM tProjet WHERE Nom = 'Shed' AND UpProjet = 1"_s), u"1"_s);
}

TEST_F(AddCommand, PrintsTheItemAsJson)
{
    const PlenvoRun::Result result =
        run({u"--add"_s, u"Fix the tap fri #Work/Kitchen !1 remind 7:30 @sam"_s, u"--format"_s, u"json"_s});
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // Output that is not valid JSON gives an empty object here, so the comparisons below fail
    // instead of crashing.
    const QJsonObject item = QJsonDocument::fromJson(result.out.toUtf8()).object();
    EXPECT_EQ(item.value(u"kind"_s).toString(), u"task"_s);
    EXPECT_EQ(item.value(u"text"_s).toString(), u"Fix the tap"_s);
    EXPECT_EQ(item.value(u"date"_s).toString(), u"2027-01-08"_s);
    EXPECT_EQ(item.value(u"project"_s).toString(), u"Work/Kitchen"_s);
    EXPECT_EQ(item.value(u"user"_s).toString(), u"sam"_s);
    EXPECT_EQ(item.value(u"priority"_s).toInt(), 1);
    // The line gives only a time for the reminder; its day is the due date, so "fri" with "remind
    // 7:30" becomes 2027-01-08 07:30.
    EXPECT_EQ(item.value(u"alarm"_s).toString(), u"2027-01-08 07:30"_s);
    EXPECT_EQ(item.value(u"number"_s).toString(), u"Work/Kitchen:5"_s);
    EXPECT_TRUE(item.value(u"stored"_s).toBool());
    EXPECT_EQ(item.value(u"summary"_s).toString(),
              u"Task in Work/Kitchen, due Fri 8 Jan, priority ++, for sam, alarm 07:30"_s);

    // The format is given as one argument this time, --format=json, so both spellings are covered.
    const PlenvoRun::Result rule =
        run({u"--add"_s, u"Standup every day at 9:00 remind 0m"_s, u"--dry-run"_s, u"--format=json"_s});
    ASSERT_EQ(rule.exitCode, 0) << rule.errors.toStdString();
    const QJsonObject periodic = QJsonDocument::fromJson(rule.out.toUtf8()).object();
    EXPECT_EQ(periodic.value(u"kind"_s).toString(), u"periodic event"_s);
    EXPECT_EQ(periodic.value(u"time"_s).toString(), u"09:00"_s);
    EXPECT_EQ(periodic.value(u"periodicity"_s).toString(), u"Daily"_s);
    // "remind 0m" is an alarm at the start itself and must not be taken for no alarm.
    EXPECT_TRUE(periodic.value(u"periodicAlarm"_s).toBool());
    EXPECT_FALSE(periodic.value(u"stored"_s).toBool());
    // A key that does not apply to the kind is absent, not null.
    EXPECT_FALSE(periodic.contains(u"project"_s));
}

TEST_F(AddCommand, BadArgumentsChangeNothing)
{
    const QByteArray before = contentOf(data.path());
    const struct {
        QStringList arguments;
        const char16_t *reason;
    } cases[] = {
        {{u"--add"_s, u"  "_s}, u"the line is empty"},
        {{u"--add"_s, u"Buy milk"_s, u"--format"_s, u"csv"_s}, u"unknown format \"csv\": choose one of text, json"},
    };
    for (const auto &c : cases) {
        const PlenvoRun::Result result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.errors.contains(QString::fromUtf16(c.reason))) << result.errors.toStdString();
    }
    EXPECT_EQ(contentOf(data.path()), before);

    // Called through plenvo directly, since run() would append the data file to --help.
    const PlenvoRun::Result help = plenvo.run({u"--help"_s});
    EXPECT_TRUE(
        help.out.contains(u"plenvo --add LINE [--dry-run] [--new-project] [--format text|json] [<data file>]"_s));
    EXPECT_TRUE(help.out.contains(u"only with --new-project"_s));
}

} // namespace
