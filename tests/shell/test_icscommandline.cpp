// plenvo --export-ics and --import-ics run as processes: a file exported by
// one program run imports into another data file, again without copies, and
// the command lines that must write nothing.
#include "plenvorun.h"
#include "qstringprinter.h"
#include "store/cgenrecordset.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the plenvo program as a separate process and judges it by its exit code, its output and
// error text and the files it leaves behind. The fixture fills one data file with a project inside
// another, a task, an event and a log entry; a second data file starts empty and serves as import
// target. The test's own connections are closed before a process gets a file, and count opens a
// new one to look at the result. contentOf reads a whole file and gives an empty array when it
// cannot be opened.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE returns from this function only, so the calling test goes on. The file is
// closed on return, which flushes the content before a process reads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class IcsCommandLine : public ::testing::Test
{
protected:
    IcsCommandLine()
    {
        data.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jane Doe', 'JD')"_s);
        // Garden has Home as its parent, so the task's project is exported as a path of two names.
        data.exec(
            u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 4, 0), (2, 'Garden', 0, 1)"_s);
        data.exec(
            u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (1, '2024-06-20 08:00:00', 0, 0)"_s);
        // The title holds quotes, a comma and a semicolon and the description a line break, to
        // exercise the escaping of iCalendar text.
        data.exec(
            u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
            "UpProjet, Alarme) VALUES (4, 'Plant \"roses\", red; now', 'two\nlines', 2, 1, 1, "
            "'2024-06-01 00:00:00', '2024-06-20', 1, 1, 1)"_s);
        data.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "('Dentist', '', 2, 1, '2024-06-13', 0, '10:00')"_s);
        data.exec(u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet) VALUES (3, 'Filed the taxes', '', 1, 2, 1, '2024-01-01', '2024-05-02', 2, 1)"_s);
        // Closed here so that the program, and the file copy made in one test, find the rows in
        // the file.
        data.db.CloseDatabase();
    }

    // Gives the row count as text. A failed query gives a null string, which differs from any
    // expected number and so fails the comparison.
    QString count(const QString &path, const char *table)
    {
        CDbError error;
        CGenDatabase db(&error);
        EXPECT_EQ(db.OpenDatabase(path), 1);
        // Declared after db, so the record set is destroyed before the database it reads from.
        std::unique_ptr<CGenRecordSet> rs;
        return db.OpenFirst(rs, u"SELECT COUNT(*) FROM %1"_s.arg(QLatin1StringView(table))) ? rs->GetField(0)
                                                                                            : QString();
    }

    TestDataFile data;
    TestDataFile target{u"target.plv"_s};
    PlenvoRun plenvo;
};

} // namespace

TEST_F(IcsCommandLine, ExportedFileImportsIntoAnotherDataFileAndAgainWithoutCopies)
{
    target.db.CloseDatabase();
    const QString ics = data.dir() + u"/out.ics"_s;
    const PlenvoRun::Result exported = plenvo.run({u"--export-ics"_s, ics, u"--with-log"_s, data.path()});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors.toStdString();
    // Three items are the task, the event and the log entry; projects are not counted here.
    EXPECT_EQ(exported.out, u"3 items written to %1\n"_s.arg(ics));
    const QByteArray text = contentOf(ics);
    // The comma and the semicolon get a backslash, while the quotes stay as they are.
    EXPECT_TRUE(text.contains("SUMMARY:Plant \"roses\"\\, red\\; now\r\n"));
    // The four backslashes in the source are two in the file: the single separator of Home\Garden,
    // escaped.
    EXPECT_TRUE(text.contains("X-PLENVO-PROJECT:Home\\\\Garden\r\n"));

    const PlenvoRun::Result imported = plenvo.run({u"--import-ics"_s, ics, target.path()});
    ASSERT_EQ(imported.exitCode, 0) << imported.errors.toStdString();
    // The import does count projects: 1 event, 1 task, 1 log entry and 2 projects make 5 added.
    EXPECT_EQ(imported.out, u"Imported 1 event, 1 task, 1 log entry, 2 projects\n5 added, 0 updated\n"_s);
    EXPECT_EQ(count(target.path(), "tTache"), u"1"_s);
    EXPECT_EQ(count(target.path(), "tLogTache"), u"1"_s);

    // The same file a second time: the 5 entries are recognised and updated, so the table counts
    // below stay at one.
    const PlenvoRun::Result again = plenvo.run({u"--import-ics"_s, ics, target.path()});
    ASSERT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_EQ(again.out,
              u"Imported 1 event, 1 task, 1 log entry, 2 projects; 5 already present\n0 added, 5 updated\n"_s);
    EXPECT_EQ(count(target.path(), "tTache"), u"1"_s);
    EXPECT_EQ(count(target.path(), "tEvent"), u"1"_s);
    // Each import backed the file up first.
    const QDir backupsRoot(plenvo.home() + u"/data/plenvo/backups"_s);
    // The backup folder's name starts with the data file's name and a dash, and the rest is
    // matched by a wildcard. Exactly one folder must match, which also makes first() valid below.
    const QStringList folders = backupsRoot.entryList({QFileInfo(target.path()).fileName() + u"-*"_s}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1) << folders.join(u' ').toStdString();
    // Two imports ran on the target, so two copies are expected in the one folder.
    EXPECT_EQ(QDir(backupsRoot.filePath(folders.first())).entryList({u"*.plv"_s}, QDir::Files).size(), 2);

    // The second export names the same items by the same UIDs.
    ASSERT_EQ(plenvo.run({u"--export-ics"_s, ics + u"2"_s, u"--with-log"_s, data.path()}).exitCode, 0);
    // Collects the UID lines in file order, so the comparison also fails if the items change their
    // order. The variable text still holds the first export.
    const auto uids = [](const QByteArray &calendar) {
        QList<QByteArray> found;
        for (const QByteArray &line : calendar.split('\n'))
            if (line.startsWith("UID:"))
                found.append(line);
        return found;
    };
    EXPECT_EQ(uids(contentOf(ics + u"2"_s)), uids(text));
}

TEST_F(IcsCommandLine, RefusedCommandsWriteNothing)
{
    const QString older = data.dir() + u"/older.plv"_s;
    ASSERT_TRUE(QFile::copy(data.path(), older));
    {
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_TRUE(db.OpenDatabase(older));
        // Only the version text is changed, so the copy is refused for its version and not for its
        // content.
        ASSERT_TRUE(db.Execute(u"UPDATE tVersion SET strVersion = '01.03.00'"_s));
    }
    const QString bad = data.dir() + u"/bad.ics"_s;
    // The dashes make the DTSTART on the fourth line unreadable as an iCalendar date.
    writeFile(
        bad, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:2024-06-12\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const QString good = data.dir() + u"/good.ics"_s;
    // A readable calendar, so the cases that use it fail because of the data file or the option.
    writeFile(good,
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240612T100000\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const QString empty = data.dir() + u"/empty.ics"_s;
    // A journal is a component the import skips, which leaves nothing to import although the file
    // is well formed.
    writeFile(empty, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VJOURNAL\r\nUID:j\r\nEND:VJOURNAL\r\nEND:VCALENDAR\r\n");
    const QString out = data.dir() + u"/never.ics"_s;
    // Taken after the version was changed, so a later difference can only come from the program
    // runs.
    const QByteArray olderBefore = contentOf(older);
    const QByteArray before = contentOf(data.path());
    // In these cases exit code 1 goes with a file that is refused or cannot be read or written,
    // and 2 with a faulty command line or nothing to import.
    const struct {
        QStringList arguments;
        int exitCode;
        QString message;
    } cases[] = {
        {{u"--export-ics"_s, out, older},
         1,
         u"plenvo: The data file %1 is of the older version 01.03.00. Open it in Plenvo first"_s.arg(older)},
        {{u"--import-ics"_s, good, older},
         1,
         u"plenvo: The data file %1 is of the older version 01.03.00. Open it in Plenvo first"_s.arg(older)},
        {{u"--import-ics"_s, bad, data.path()},
         1,
         u"plenvo: Cannot import %1: line 4: DTSTART holds \"2024-06-12\", which is not a date or time\n"_s.arg(bad)},
        {{u"--import-ics"_s, data.dir() + u"/missing.ics"_s, data.path()},
         1,
         u"plenvo: Cannot import %1/missing.ics: %1/missing.ics does not exist\n"_s.arg(data.dir())},
        {{u"--import-ics"_s, empty, data.path()},
         2,
         u"plenvo: %1 holds nothing to import (nothing to import; 1 component skipped).\n"_s.arg(empty)},
        {{u"--export-ics"_s}, 2, u"plenvo: --export-ics: the iCalendar file to write is missing"_s},
        {{u"--import-ics"_s, good, u"--frob"_s, data.path()}, 2, u"plenvo: --import-ics: unknown option --frob"_s},
        {{u"--export-ics"_s, data.dir(), data.path()},
         1,
         u"plenvo: Cannot export %1 to %2: "_s.arg(data.path(), data.dir())},
        {{u"--export-ics"_s, data.path(), data.path()},
         1,
         u"plenvo: Cannot export %1 to %1: The iCalendar file cannot replace the data file %1.\n"_s.arg(data.path())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const PlenvoRun::Result result = plenvo.run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // Only the start is compared, since some expected texts stop before the end of the
        // message, such as the reason why a folder cannot be written.
        EXPECT_TRUE(result.errors.startsWith(c.message)) << result.errors.toStdString();
        // A refused command reports on the error stream alone.
        EXPECT_EQ(result.out, QString());
    }
    // Compared once after the loop, so a change made by any of the cases shows here.
    EXPECT_EQ(contentOf(data.path()), before);
    EXPECT_EQ(contentOf(older), olderBefore);
    EXPECT_FALSE(QFile::exists(out));

    // An empty data file has nothing to export.
    target.db.CloseDatabase();
    // Uses the same output path as the refused export above, so a file there would point to either
    // run.
    const PlenvoRun::Result nothing = plenvo.run({u"--export-ics"_s, out, target.path()});
    EXPECT_EQ(nothing.exitCode, 2);
    EXPECT_EQ(nothing.errors, u"plenvo: %1 holds nothing to export.\n"_s.arg(target.path()));
    EXPECT_FALSE(QFile::exists(out));
}
