// The command line for scripts run as a process: lists in each format,
// additions and ticks written as the window writes them, and the command
// lines that must change nothing.
#include "plenvorun.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The whole file as bytes, for comparing it before and after a command; empty when the file cannot
// be opened.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test starts from the same small data file, filled here and closed before plenvo runs. The
// clock of PlenvoRun stands on 12 June 2024, which is why the rows lie around that day: "tomorrow"
// gives the 13th, and added tasks are created on the 12th.
class CommandLine : public ::testing::Test
{
protected:
    CommandLine()
    {
        data.exec(
            u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jane Doe', 'JD'), (2, 'Al Bo', 'AB')"_s);
        // Garden lies under Home through UpProjet. MaxTaches is the last task number given out in
        // a top project, so Home's next task gets 5 and Work's 11. Garden's own 0 is not used,
        // because its tasks are numbered in Home.
        data.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 4, 0), (2, 'Work', 10, 0), "
                  "(3, 'Garden', 0, 1)"_s);
        // Alarm 1 belongs to the task "Fix the tap", alarm 2 to the event "Dentist": 15 minutes
        // before 10:00 is 09:45. Tasks and events point here by ID, with 0 for no alarm.
        data.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (1, '2024-06-12 08:00:00', 0, 0), "
                  "(2, '2024-06-12 09:45:00', 0, 15)"_s);
        // The rows cover the awkward cases of the lists: quotes and a comma in a text, a line
        // break in a description, a done task without a due date (Status 2, empty Quand), and a
        // task in a subproject, whose UpProjet names the top project while Projet names its own.
        data.exec(
            u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
            "UpProjet, Alarme) VALUES "
            "(1, 'Fix the tap', '', 1, 1, 1, '2024-06-01 00:00:00', '2024-06-12', 1, 1, 1), "
            "(2, 'Plant \"roses\", red', 'two\nlines', 3, 2, 2, '2024-06-01 00:00:00', '2024-06-14', 1, 1, 0), "
            "(3, 'Paint', '', 1, 3, 1, '2024-06-01 00:00:00', '', 2, 1, 0), "
            "(10, 'Report', '', 2, 2, 1, '2024-06-01 00:00:00', '2024-06-11', 1, 2, 0)"_s);
        data.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "('Dentist', 'bring the card', 2, 1, '2024-06-12', 2, '10:00'), "
                  "('Holiday', '', 3, 2, '2024-06-12', 0, ''), "
                  "('Meeting', '', 1, 1, '2024-06-13', 0, '09:00')"_s);
        // The logged task holds number 4 of Home. With tasks 1 to 3 still in tTache this accounts
        // for Home's MaxTaches of 4.
        data.exec(u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, "
                  "Status, UpProjet) VALUES (4, 'Filed the taxes', '', 1, 2, 1, '2024-01-01', '2024-05-02', 2, 1)"_s);
        data.db.CloseDatabase();
    }

    // For commands on the fixture's file, whose path goes last. Tests that give another file, or
    // none, call plenvo.run() themselves.
    PlenvoRun::Result run(QStringList arguments) { return plenvo.run(arguments << data.path()); }

    // Opens the file for one query and closes it again, so no connection of the test stays open
    // during the next run of plenvo.
    QString value(const QString &sql)
    {
        EXPECT_TRUE(data.db.OpenDatabase(data.path()));
        const QString result = data.value(sql);
        data.db.CloseDatabase();
        return result;
    }

    TestDataFile data;
    PlenvoRun plenvo;
};

// The expected output is compared character by character, so column widths, key order, line ends
// and escaping are all part of what scripts may rely on. A list goes to standard output alone and
// leaves the data file unchanged.
TEST_F(CommandLine, ListsEachListInEachFormat)
{
    struct Case {
        QStringList arguments;
        QString out;
    };
    const QList<Case> cases = {
        {{u"--list"_s, u"todo-all"_s, u"--format"_s, u"json"_s}, uR"([
{"type":"task","project":"Home","number":1,"status":"open","priority":1,"due":"2024-06-12","user":"JD","alarm":"2024-06-12 08:00","text":"Fix the tap","created":"2024-06-01","description":"","due_time":null},
{"type":"task","project":"Home","number":3,"status":"done","priority":3,"due":null,"user":"JD","alarm":null,"text":"Paint","created":"2024-06-01","description":"","due_time":null},
{"type":"task","project":"Home/Garden","number":2,"status":"open","priority":2,"due":"2024-06-14","user":"AB","alarm":null,"text":"Plant \"roses\", red","created":"2024-06-01","description":"two\nlines","due_time":null},
{"type":"task","project":"Work","number":10,"status":"open","priority":2,"due":"2024-06-11","user":"JD","alarm":null,"text":"Report","created":"2024-06-01","description":"","due_time":null}
]
)"_s},
        {{u"--list"_s, u"todo"_s},
         u"Home         1   open  1  2024-06-12  JD  2024-06-12 08:00  Fix the tap\n"
         "Home/Garden  2   open  2  2024-06-14  AB  -                 Plant \"roses\", red\n"
         "Work         10  open  2  2024-06-11  JD  -                 Report\n"_s},
        {{u"--list"_s, u"todo"_s, u"--project"_s, u"home"_s, u"--format"_s, u"csv"_s},
         u"type,project,number,status,priority,due,user,alarm,text,created,description\r\n"
         "task,Home,1,open,1,2024-06-12,JD,2024-06-12 08:00,Fix the tap,2024-06-01,\r\n"
         "task,Home/Garden,2,open,2,2024-06-14,AB,,\"Plant \"\"roses\"\", red\",2024-06-01,\"two\nlines\"\r\n"_s},
        {{u"--list"_s, u"todo-all"_s, u"--user"_s, u"jd"_s, u"--from"_s, u"2024-06-12"_s, u"--days"_s, u"3"_s},
         u"Home  1  open  1  2024-06-12  JD  2024-06-12 08:00  Fix the tap\n"_s},
        {{u"--list"_s, u"agenda"_s},
         u"event  2024-06-12  -      3  AB  -                 Holiday      -     -\n"
         "task   2024-06-12  -      1  JD  2024-06-12 08:00  Fix the tap  Home  1\n"
         "event  2024-06-12  10:00  2  JD  2024-06-12 09:45  Dentist      -     -\n"_s},
        {{u"--list"_s, u"agenda"_s, u"--from"_s, u"tomorrow"_s, u"--days"_s, u"2"_s, u"--format"_s, u"json"_s}, uR"([
{"type":"event","date":"2024-06-13","time":"09:00","priority":1,"user":"JD","alarm":null,"text":"Meeting","project":null,"number":null,"description":"","end":null,"due_time":null},
{"type":"task","date":"2024-06-14","time":null,"priority":2,"user":"AB","alarm":null,"text":"Plant \"roses\", red","project":"Home/Garden","number":2,"description":"two\nlines","end":null,"due_time":null}
]
)"_s},
        {{u"--list"_s, u"events"_s, u"--user"_s, u"JD"_s, u"--format"_s, u"json"_s}, uR"([
{"type":"event","date":"2024-06-12","time":"10:00","priority":2,"user":"JD","alarm":"2024-06-12 09:45","text":"Dentist","description":"bring the card","end":null},
{"type":"event","date":"2024-06-13","time":"09:00","priority":1,"user":"JD","alarm":null,"text":"Meeting","description":"","end":null}
]
)"_s},
        {{u"--list"_s, u"log"_s, u"--format"_s, u"json"_s}, uR"([
{"type":"log","done":"2024-05-02","project":"Home","number":4,"priority":2,"user":"JD","text":"Filed the taxes","description":""}
]
)"_s},
        {{u"--list"_s, u"log"_s, u"--from"_s, u"2024-06-01"_s, u"--format"_s, u"json"_s}, u"[]\n"_s},
        {{u"--list"_s, u"log"_s, u"--from"_s, u"2024-06-01"_s, u"--format"_s, u"csv"_s}, QString()},
    };
    const QByteArray before = contentOf(data.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const PlenvoRun::Result result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.errors, QString());
        EXPECT_EQ(result.out, c.out);
    }
    // Taken once after all the cases, so a list that wrote anything to the file, in whatever
    // format, shows up here.
    EXPECT_EQ(contentOf(data.path()), before);
}

TEST_F(CommandLine, ListsTheRememberedFileByDefault)
{
    // No file is given on the command line below, so the path must come from the settings in
    // plenvo's own home.
    plenvo.rememberDataFile(data.path());
    const PlenvoRun::Result result = plenvo.run({u"--list"_s, u"log"_s});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(result.out, u"2024-05-02  Home  4  2  JD  Filed the taxes\n"_s);
}

TEST_F(CommandLine, AddedTasksTakeTheNextNumberOfTheirTopProject)
{
    PlenvoRun::Result result = run({u"--add-task"_s, u"Mow the lawn"_s, u"--project"_s, u"Home/Garden"_s, u"--due"_s,
                                    u"2024-06-20"_s, u"--priority"_s, u"1"_s, u"--user"_s, u"AB"_s, u"--alarm"_s,
                                    u"2024-06-20 07:30"_s, u"--description"_s, u"the back, too"_s});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The task goes into Garden but takes its number from Home, the top project: 4 was the last
    // one, so it becomes 5. The printed name still carries the full path.
    EXPECT_EQ(result.out, u"Home/Garden:5\n"_s);
    result = run({u"--add-task"_s, u"Water"_s, u"--project"_s, u"Home"_s});
    EXPECT_EQ(result.out, u"Home:6\n"_s);
    // Without --project: the first top project by name; without --user: the default user.
    result = run({u"--add-task"_s, u"Sweep"_s});
    EXPECT_EQ(result.out, u"Home:7\n"_s);
    // The last number is kept in the row of Home, counted on from 4 by the three tasks added
    // above.
    EXPECT_EQ(value(u"SELECT MaxTaches FROM tProjet WHERE ID = 1"_s), u"7"_s);

    // Joining with || gives NULL as soon as one part is NULL, so this also checks that all the
    // columns are filled. The numbers read: project 3 (Garden), top project 1 (Home), priority 1,
    // user 2 (AB), and status 1 for open.
    EXPECT_EQ(value(
                  u"SELECT Tache || '|' || Description || '|' || Projet || '|' || UpProjet || '|' || Importance || '|' "
                  "|| Qui || '|' || Quand || '|' || Status || '|' || DateCreate FROM tTache WHERE Numero = 5"_s),
              u"Mow the lawn|the back, too|3|1|1|2|2024-06-20|1|2024-06-12 00:00:00"_s);
    EXPECT_EQ(value(u"SELECT tAlarme.DateAlarme FROM tAlarme INNER JOIN tTache ON tTache.Alarme = tAlarme.ID "
                    "WHERE tTache.Numero = 5"_s),
              u"2024-06-20 07:30:00"_s);
    // A task added without options has an empty due date and not NULL, alarm 0 for none, user 1
    // and the normal priority 2.
    EXPECT_EQ(value(u"SELECT Quand || '|' || Alarme || '|' || Qui || '|' || Importance FROM tTache WHERE Numero = 7"_s),
              u"|0|1|2"_s);

    // Listed as the window lists them.
    result = run({u"--list"_s, u"todo"_s, u"--from"_s, u"2024-06-20"_s, u"--format"_s, u"csv"_s});
    // A start day leaves out tasks without a due date, so "Water" and "Sweep" are missing. The
    // description is quoted because of its comma.
    EXPECT_EQ(result.out,
              u"type,project,number,status,priority,due,user,alarm,text,created,description\r\n"
              "task,Home/Garden,5,open,1,2024-06-20,AB,2024-06-20 07:30,Mow the lawn,2024-06-12,"
              "\"the back, too\"\r\n"_s);
}

// --alarm-before is turned into a fixed moment when the event is stored. The minutes are kept
// beside it in Parametre, so both values must agree with the start.
TEST_F(CommandLine, AddedEventsCarryTheirAlarmBeforeTheStart)
{
    PlenvoRun::Result result = run({u"--add-event"_s, u"Concert"_s, u"--at"_s, u"2024-06-15T20:30"_s,
                                    u"--alarm-before"_s, u"90"_s, u"--user"_s, u"AB"_s});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(result.out, u"2024-06-15 20:30\n"_s);
    result =
        run({u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16"_s, u"--all-day"_s, u"--alarm-before"_s, u"60"_s});
    EXPECT_EQ(result.out, u"2024-06-16\n"_s);
    // 90 minutes before 20:30 is 19:00 on the same day. The start was given with a T between date
    // and time, which is accepted like a blank.
    EXPECT_EQ(value(u"SELECT Quand || '|' || Temps || '|' || Qui || '|' || DateAlarme || '|' || Periode || '|' || "
                    "Parametre FROM tEvent INNER JOIN tAlarme ON tEvent.Alarme = tAlarme.ID WHERE Event = 'Concert'"_s),
              u"2024-06-15|20:30|2|2024-06-15 19:00:00|0|90"_s);
    // An all-day event has an empty time and counts as starting at midnight, so an alarm 60
    // minutes before falls on the previous day at 23:00.
    EXPECT_EQ(value(u"SELECT Quand || '|' || Temps || '|' || Qui || '|' || DateAlarme FROM tEvent INNER JOIN tAlarme "
                    "ON tEvent.Alarme = tAlarme.ID WHERE Event = 'Fair'"_s),
              u"2024-06-16||1|2024-06-15 23:00:00"_s);
    result = run({u"--add-event"_s, u"Call"_s, u"--at"_s, u"2024-06-17 08:00"_s});
    EXPECT_EQ(value(u"SELECT Alarme FROM tEvent WHERE Event = 'Call'"_s), u"0"_s);
    // Two alarms from the fixture and one each for "Concert" and "Fair". "Call" has none, so it
    // must not leave a row behind.
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM tAlarme"_s), u"4"_s);
}

// Ends of events and due times of tasks lie in tables of their own, tEventEnd and tTacheDue, with
// a row only where one was given. The steps build on each other: the JSON list further down
// expects all the events and tasks added before it.
TEST_F(CommandLine, AddedEventsKeepTheirEndAndTasksTheirDueTimeAndTheJsonListShowsThem)
{
    struct Case {
        QStringList arguments;
        QString printed;
        QString stored; // Quand|Temps|end day|end time
    };
    // The end is printed with its date only when it falls on another day: 14:00 plus 150 minutes
    // gives 16:30, while 22:00 plus 480 minutes gives 06:00 on the 23rd. An all-day event has an
    // end day but no end time. "Picnic" ends on the day it starts, so no end is stored and a
    // single date is printed.
    const QList<Case> cases = {
        {{u"Review"_s, u"--at"_s, u"2024-06-20 10:00"_s, u"--until"_s, u"2024-06-20 11:30"_s},
         u"2024-06-20 10:00\u201311:30"_s,
         u"2024-06-20|10:00|2024-06-20|11:30"_s},
        {{u"Workshop"_s, u"--at"_s, u"2024-06-21 14:00"_s, u"--for"_s, u"150"_s},
         u"2024-06-21 14:00\u201316:30"_s,
         u"2024-06-21|14:00|2024-06-21|16:30"_s},
        {{u"Night shift"_s, u"--at"_s, u"2024-06-22 22:00"_s, u"--for"_s, u"480"_s},
         u"2024-06-22 22:00\u20132024-06-23 06:00"_s,
         u"2024-06-22|22:00|2024-06-23|06:00"_s},
        {{u"Conference"_s, u"--at"_s, u"2024-06-24"_s, u"--all-day"_s, u"--until"_s, u"2024-06-28"_s},
         u"2024-06-24\u20132024-06-28"_s,
         u"2024-06-24||2024-06-28|"_s},
        {{u"Picnic"_s, u"--at"_s, u"2024-06-29"_s, u"--all-day"_s, u"--until"_s, u"2024-06-29"_s},
         u"2024-06-29"_s,
         u"2024-06-29|||"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const PlenvoRun::Result result = run(QStringList{u"--add-event"_s} + c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_EQ(result.out, c.printed + u'\n');
        // The left join keeps an event that has no row in tEventEnd, and IFNULL turns the missing
        // values into empty strings; a NULL in the chain would make the whole result NULL.
        EXPECT_EQ(
            value(
                u"SELECT Quand || '|' || tEvent.Temps || '|' || IFNULL(Jour, '') || '|' || IFNULL(tEventEnd.Temps, '') "
                "FROM tEvent LEFT JOIN tEventEnd ON tEventEnd.Event = tEvent.ID WHERE tEvent.Event = '%1'"_s.arg(
                    c.arguments.first())),
            c.stored);
    }

    PlenvoRun::Result result =
        run({u"--add-task"_s, u"Send the report"_s, u"--project"_s, u"Work"_s, u"--due"_s, u"2024-06-20 17:00"_s});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The hour may have one digit and a T may stand before it; the time is stored padded, as
    // 09:05.
    result = run({u"--add-task"_s, u"Call back"_s, u"--project"_s, u"Work"_s, u"--due"_s, u"2024-06-20T9:05"_s,
                  u"--alarm-before"_s, u"30"_s});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The alarm counts from the due time.
    EXPECT_EQ(value(u"SELECT DateAlarme FROM tTache t JOIN tAlarme a ON a.ID = t.Alarme WHERE t.Tache = 'Call back'"_s),
              u"2024-06-20 08:35:00"_s);
    // The inner query sorts by ID to put the tasks in the order they were added. "Report" has no
    // row in tTacheDue, so its part ends empty, while its date stays in Quand as for the others.
    EXPECT_EQ(value(u"SELECT group_concat(t.Tache || '|' || Quand || '|' || IFNULL(tTacheDue.Temps, ''), ';') FROM "
                    "(SELECT * FROM tTache ORDER BY ID) t LEFT JOIN tTacheDue ON tTacheDue.Tache = t.ID "
                    "WHERE Projet = 2"_s),
              u"Report|2024-06-11|;Send the report|2024-06-20|17:00;Call back|2024-06-20|09:05"_s);

    // Ten days from the 20th reach the 29th, the day of "Picnic", so all five events are in range.
    result =
        run({u"--list"_s, u"agenda"_s, u"--from"_s, u"2024-06-20"_s, u"--days"_s, u"10"_s, u"--format"_s, u"json"_s});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // A task's due time appears as due_time while its time stays null, and it is listed with the
    // untimed entries ahead of "Review" at 10:00. Events fill end instead, as a date and time or,
    // for an all-day event, a date alone.
    EXPECT_EQ(result.out.toStdString(), uR"([
{"type":"task","date":"2024-06-20","time":null,"priority":2,"user":"JD","alarm":null,"text":"Send the report","project":"Work","number":11,"description":"","end":null,"due_time":"17:00"},
{"type":"task","date":"2024-06-20","time":null,"priority":2,"user":"JD","alarm":"2024-06-20 08:35","text":"Call back","project":"Work","number":12,"description":"","end":null,"due_time":"09:05"},
{"type":"event","date":"2024-06-20","time":"10:00","priority":2,"user":"JD","alarm":null,"text":"Review","project":null,"number":null,"description":"","end":"2024-06-20 11:30","due_time":null},
{"type":"event","date":"2024-06-21","time":"14:00","priority":2,"user":"JD","alarm":null,"text":"Workshop","project":null,"number":null,"description":"","end":"2024-06-21 16:30","due_time":null},
{"type":"event","date":"2024-06-22","time":"22:00","priority":2,"user":"JD","alarm":null,"text":"Night shift","project":null,"number":null,"description":"","end":"2024-06-23 06:00","due_time":null},
{"type":"event","date":"2024-06-24","time":null,"priority":2,"user":"JD","alarm":null,"text":"Conference","project":null,"number":null,"description":"","end":"2024-06-28","due_time":null},
{"type":"event","date":"2024-06-29","time":null,"priority":2,"user":"JD","alarm":null,"text":"Picnic","project":null,"number":null,"description":"","end":null,"due_time":null}
]
)"_s.toStdString());
    // A day in the middle of the conference lists it.
    result = run({u"--list"_s, u"agenda"_s, u"--from"_s, u"2024-06-26"_s});
    // The line shows the first day, the 24th, not the day asked for. Without --days the agenda
    // covers a single day, so "Picnic" on the 29th is not listed.
    EXPECT_EQ(result.out, u"event  2024-06-24  -  2  JD  -  Conference  -  -\n"_s);
    // The text and csv lists keep their columns.
    result =
        run({u"--list"_s, u"events"_s, u"--from"_s, u"2024-06-20"_s, u"--days"_s, u"1"_s, u"--format"_s, u"csv"_s});
    // "Review" has an end, yet no column carries it: scripts that read the columns by position are
    // not upset by the newer field.
    EXPECT_EQ(result.out,
              u"type,date,time,priority,user,alarm,text,description\r\nevent,2024-06-20,10:00,2,JD,,Review,\r\n"_s);
}

// Exit codes differ by cause: a task already done gives 2, while a task or project that the file
// does not have gives 1.
TEST_F(CommandLine, DoneTicksATaskOnce)
{
    // Task 2 lies in Home/Garden but is found through its top project, with the case of the name
    // ignored. Success prints nothing.
    PlenvoRun::Result result = run({u"--done"_s, u"home:2"_s});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(result.out, QString());
    // Of these columns only Status changes, from 1 to 2; the number, the due date and the creation
    // date stay as the fixture wrote them.
    EXPECT_EQ(value(u"SELECT Status || '|' || Numero || '|' || Quand || '|' || DateCreate FROM tTache "
                    "WHERE Tache LIKE 'Plant*'"_s),
              u"2|2|2024-06-14|2024-06-01 00:00:00"_s);
    EXPECT_EQ(value(u"SELECT MaxTaches FROM tProjet WHERE ID = 1"_s), u"4"_s);

    // The same task as above, now named through the path of its own project.
    result = run({u"--done"_s, u"Home/Garden:2"_s});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.errors, u"plenvo: Task Home/Garden:2 is done already.\n"_s);

    // Taken after the tick, so it holds the one change this test makes and shows that the failing
    // commands below add none.
    const QByteArray before = contentOf(data.path());
    struct Case {
        QString task;
        QString message;
    };
    // Numbers count per top project, so Work has no task 1 although Home does. A subproject's path
    // reaches only the tasks in it: task 1 lies in Home itself, so Home/Garden:1 fails, whereas
    // home:2 above did find a task further down.
    const QList<Case> cases = {
        {u"Work:1"_s, u"plenvo: %1 has no task 1 in project \"Work\".\n"_s.arg(data.path())},
        {u"Home/Garden:1"_s, u"plenvo: %1 has no task 1 in project \"Home/Garden\".\n"_s.arg(data.path())},
        {u"Attic:1"_s, u"plenvo: %1 has no project \"Attic\".\n"_s.arg(data.path())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.task.toStdString());
        result = run({u"--done"_s, c.task});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors, c.message);
    }
    EXPECT_EQ(contentOf(data.path()), before);
}

// These commands fail on their arguments alone. Each must exit with 2, write one line to standard
// error and nothing to standard output, and leave the file as it was.
TEST_F(CommandLine, BadArgumentsGetAOneLineReasonAndChangeNothing)
{
    struct Case {
        QStringList arguments;
        QString reason;
        // Cleared where an appended path would change the meaning of the command: after "--user"
        // it would be taken as the value, and after a bare "--list" as the name of the list.
        bool withFile = true;
    };
    // The limits sit at the edges: 0 is too few for --days and --for but allowed for
    // --alarm-before, and a timed event may not end at the very minute it starts. A date must
    // exist, so 30 February is refused. Options that exclude each other are refused together
    // instead of one winning. Values of 100000 characters are cut to their first 60, with the full
    // length given.
    const QList<Case> cases = {
        {{u"--list"_s, u"month"_s},
         u"--list: unknown list \"month\": choose one of todo, todo-all, agenda, events, log"_s},
        {{u"--list"_s, u"todo"_s, u"--format"_s, u"xml"_s},
         u"--list: unknown format \"xml\": choose one of text, csv, json"_s},
        {{u"--list"_s, u"todo"_s, u"--days"_s, u"0"_s},
         u"--list: --days takes a number of days from 1 to 3660, not \"0\""_s},
        {{u"--list"_s, u"todo"_s, u"--from"_s, u"2024-02-30"_s},
         u"--list: --from takes a date as YYYY-MM-DD, today or tomorrow, not \"2024-02-30\""_s},
        {{u"--list"_s, u"events"_s, u"--project"_s, u"Home"_s},
         u"--list: --project does not apply to events, which belong to no project"_s},
        {{u"--list"_s, u"todo"_s, u"--colour"_s, u"red"_s}, u"--list: unknown option --colour"_s},
        {{u"--list"_s, u"todo"_s, u"--user"_s}, u"--list: --user needs a value"_s, false},
        {{u"--list"_s, u"todo"_s, u"--user=JD"_s, u"--user=AB"_s}, u"--list: --user is given twice"_s},
        {{u"--list"_s, u"todo"_s, u"other.plv"_s},
         u"--list: too many arguments: \"todo\" is the list to write and \"other.plv\" the data file; \"%1\" is left "
         "over"_s.arg(data.path())},
        {{u"--list"_s, u"todo"_s, u"log"_s},
         u"--list: \"todo\" and \"log\" are both given as the list to write: give one, then the data file"_s},
        {{u"--list"_s, u"todo"_s, u"--from"_s, QString(100000, u'9')},
         u"--list: --from takes a date as YYYY-MM-DD, today or tomorrow, not \"%1...\" (100000 characters)"_s.arg(
             QString(60, u'9'))},
        {{u"--list"_s, u"todo"_s, u"--"_s + QString(100000, u'x')},
         u"--list: unknown option --%1... (100000 characters)"_s.arg(QString(60, u'x'))},
        {{u"--done"_s, QString(100000, u'h')},
         u"--done: \"%1...\" (100000 characters) names no task"_s.arg(QString(60, u'h'))},
        {{u"--list"_s}, u"--list: the list to write is missing"_s, false},
        {{u"--add-task"_s, u"  "_s}, u"--add-task: the task's text is empty"_s},
        {{u"--add-task"_s, u"Tap"_s, u"--priority"_s, u"4"_s},
         u"--add-task: --priority takes 1 (high), 2 (normal) or 3 (low), not \"4\""_s},
        {{u"--add-task"_s, u"Tap"_s, u"--alarm"_s, u"2024-06-12"_s},
         u"--add-task: --alarm takes a date and time as \"YYYY-MM-DD HH:MM\", not \"2024-06-12\""_s},
        {{u"--add-task"_s, u"Tap"_s, u"--due"_s, u"12/06/2024"_s},
         u"--add-task: --due takes a date as YYYY-MM-DD, today or tomorrow, and perhaps a time HH:MM after it, "
         "not \"12/06/2024\""_s},
        {{u"--add-task"_s, u"Tap"_s, u"--due"_s, u"2024-06-12 25:00"_s},
         u"--add-task: --due takes a date as YYYY-MM-DD, today or tomorrow, and perhaps a time HH:MM after it, "
         "not \"2024-06-12 25:00\""_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16 10:00"_s, u"--until"_s, u"2024-06-16 09:00"_s},
         u"--add-event: --until must be after the start given with --at"_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16 10:00"_s, u"--until"_s, u"2024-06-16 10:00"_s},
         u"--add-event: --until must be after the start given with --at"_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16 10:00"_s, u"--until"_s, u"11:00"_s},
         u"--add-event: --until takes a date and time as \"YYYY-MM-DD HH:MM\", not \"11:00\""_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16"_s, u"--all-day"_s, u"--until"_s, u"2024-06-15"_s},
         u"--add-event: --until is the last day of the event: it cannot be before the day of --at"_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16 10:00"_s, u"--for"_s, u"0"_s},
         u"--add-event: --for takes a number of minutes from 1 to 527040, not \"0\""_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16"_s, u"--all-day"_s, u"--for"_s, u"60"_s},
         u"--add-event: --for gives a timed event's length: an all-day event ends with --until and its last day"_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16 10:00"_s, u"--for"_s, u"60"_s, u"--until"_s,
          u"2024-06-16 12:00"_s},
         u"--add-event: give the end either with --until or with --for, not with both"_s},
        {{u"--add-task"_s, u"Tap"_s, u"--alarm-before"_s, u"30"_s},
         u"--add-task: --alarm-before counts from the due time: give it with --due"_s},
        {{u"--add-task"_s, u"Tap"_s, u"--due"_s, u"2024-06-12 10:00"_s, u"--alarm-before"_s, u"30"_s, u"--alarm"_s,
          u"2024-06-12 09:00"_s},
         u"--add-task: give the alarm either with --alarm or with --alarm-before, not with both"_s},
        {{u"--add-event"_s, u"Fair"_s}, u"--add-event: --at is missing: the day and time of the event"_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16"_s},
         u"--add-event: --at takes a date and time as \"YYYY-MM-DD HH:MM\" (a date alone with --all-day), not "
         "\"2024-06-16\""_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16 10:00"_s, u"--alarm-before"_s, u"-5"_s},
         u"--add-event: --alarm-before takes a number of minutes from 0 to 40320, not \"-5\""_s},
        {{u"--add-event"_s, u"Fair"_s, u"--at"_s, u"2024-06-16 10:00"_s, u"--all-day=yes"_s},
         u"--add-event: --all-day takes no value"_s},
        {{u"--done"_s, u"Home"_s}, u"--done: \"Home\" names no task: give <project path>:<task number>, as Home:12"_s},
        {{u"--done"_s, u"Home:x"_s},
         u"--done: \"Home:x\" names no task: give <project path>:<task number>, as Home:12"_s},
    };
    const QByteArray before = contentOf(data.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const PlenvoRun::Result result = c.withFile ? run(c.arguments) : plenvo.run(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        // The reason is compared up to its end, then the closing hint is checked by itself;
        // several reasons go on with advice in between or name the path of the data file.
        EXPECT_TRUE(result.errors.startsWith(u"plenvo: "_s + c.reason)) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.endsWith(u" (plenvo --help lists the options)\n"_s)) << result.errors.toStdString();
        // A value given by the user must not break the message into several lines, as scripts may
        // read it line by line.
        EXPECT_EQ(result.errors.count(u'\n'), 1);
        EXPECT_LT(result.errors.size(), 400) << "a bad value is repeated in full";
        EXPECT_EQ(result.out, QString());
    }
    // Checked after the whole table, since no single case may have written to the file.
    EXPECT_EQ(contentOf(data.path()), before);

    const PlenvoRun::Result unknown = plenvo.run({u"--frobnicate"_s});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.errors, u"plenvo: unknown command --frobnicate (plenvo --help lists the commands)\n"_s);
    // The cut here counts the dashes: 60 characters are kept, which are "--" and 58 times f, and
    // the length is 100002. For an unknown option the dashes are left out of both numbers.
    const PlenvoRun::Result longCommand = plenvo.run({u"--"_s + QString(100000, u'f')});
    EXPECT_EQ(longCommand.exitCode, 2);
    EXPECT_EQ(longCommand.errors,
              u"plenvo: unknown command --%1... (100002 characters) (plenvo --help lists the commands)\n"_s.arg(
                  QString(58, u'f')));
}

// Here the arguments are well formed and the file is what stands in the way, so the exit code is
// 1, not 2. A file of an older version is refused both for reading and for writing, because
// opening it through the command line must not upgrade it.
TEST_F(CommandLine, RefusesFilesItCannotUseAndUpgradesNone)
{
    const QString older = data.dir() + u"/older.plv"_s;
    ASSERT_TRUE(QFile::copy(data.path(), older));
    {
        // The block ends the life of this connection before the bytes of the older file are read
        // below.
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_TRUE(db.OpenDatabase(older));
        ASSERT_TRUE(db.Execute(u"UPDATE tVersion SET strVersion = '01.03.00'"_s));
    }
    const QByteArray olderBefore = contentOf(older);
    const QString missing = data.dir() + u"/missing.plv"_s;
    // Two top projects whose names differ only in case have one path.
    EXPECT_TRUE(data.db.OpenDatabase(data.path()));
    // Project paths ignore case, so either name fits both projects. plenvo has to refuse instead
    // of picking one, whether the path comes in --project or in --done.
    data.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (4, 'Shed', 0, 0), (5, 'shed', 0, 0)"_s);
    data.db.CloseDatabase();
    struct Case {
        QStringList arguments;
        QString message;
    };
    // The paths are part of the arguments here, since they differ from case to case. The one case
    // without a path relies on the fresh home, in which no file has been remembered.
    const QList<Case> cases = {
        {{u"--add-task"_s, u"Tap"_s, older},
         u"plenvo: The data file %1 is of the older version 01.03.00. Open it in Plenvo first"_s.arg(older)},
        {{u"--list"_s, u"todo"_s, older},
         u"plenvo: The data file %1 is of the older version 01.03.00. Open it in Plenvo first"_s.arg(older)},
        {{u"--done"_s, u"Home:1"_s, missing}, u"plenvo: The data file %1 does not exist."_s.arg(missing)},
        {{u"--list"_s, u"todo"_s}, u"plenvo: No data file was given, and Plenvo has none to open at its start."_s},
        {{u"--add-task"_s, u"Tap"_s, u"--user"_s, u"ZZ"_s, data.path()},
         u"plenvo: No user of %1 has the nickname \"ZZ\"."_s.arg(data.path())},
        {{u"--add-event"_s, u"Tea"_s, u"--at"_s, u"2024-06-12 16:00"_s, u"--user"_s, u"ZZ"_s, data.path()},
         u"plenvo: No user of %1 has the nickname \"ZZ\"."_s.arg(data.path())},
        {{u"--add-task"_s, u"Tap"_s, u"--project"_s, u"Home/Attic"_s, data.path()},
         u"plenvo: %1 has no project \"Home/Attic\"."_s.arg(data.path())},
        {{u"--done"_s, u"SHED:1"_s, data.path()},
         u"plenvo: Several projects of %1 are called \"SHED\"."_s.arg(data.path())},
        {{u"--list"_s, u"todo"_s, u"--project"_s, u"Shed"_s, data.path()},
         u"plenvo: Several projects of %1 are called \"Shed\"."_s.arg(data.path())},
    };
    const QByteArray before = contentOf(data.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const PlenvoRun::Result result = plenvo.run(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        // Only the beginning is compared, as some messages go on with advice.
        EXPECT_TRUE(result.errors.startsWith(c.message)) << result.errors.toStdString();
        EXPECT_EQ(result.out, QString());
    }
    EXPECT_EQ(contentOf(data.path()), before);
    // The older file must still hold its old version byte for byte.
    EXPECT_EQ(contentOf(older), olderBefore);
}

// Each case damages the version of the same file in one way, runs four commands on it, and puts
// the version back. Even --list is refused, though it would only read.
TEST_F(CommandLine, RefusesFilesOfANewerOrNoVersionAndLeavesThemAsTheyAre)
{
    struct Case {
        const char16_t *change;
        QString message;
    };
    const QString openFirst = u" Open it in Plenvo first, which sets its version, then run the command again.\n"_s;
    // The third case fills in its text twice. The two-argument arg() replaces both marks in one
    // pass and puts a literal "%1" where the path belongs, so the path can be filled in later as
    // in the other cases. SQLite's printf makes the 5000 characters by repeating the 7, and the
    // message may show 60 of them. The last two cases differ: the table without a row, and no
    // table at all.
    const QList<Case> cases = {
        {u"UPDATE tVersion SET strVersion = '09.00.00'",
         u"is of the version 09.00.00, newer than this Plenvo's 01.06.00: it is left as it is."_s},
        {u"UPDATE tVersion SET strVersion = 'banana'",
         u"The version \"banana\" of the data file %1 is not one that Plenvo writes."_s + openFirst},
        {u"UPDATE tVersion SET strVersion = printf('%.5000c', '7')",
         u"The version \"%2...\" (5000 characters) of the data file %1 is not one that Plenvo writes."_s
                 .arg(u"%1"_s, QString(60, u'7'))
             + openFirst},
        {u"UPDATE tVersion SET strVersion = ''",
         u"The version \"\" of the data file %1 is not one that Plenvo writes."_s + openFirst},
        {u"DELETE FROM tVersion", u"The data file %1 holds no version."_s + openFirst},
        {u"DROP TABLE tVersion", u"The data file %1 has no version table."_s + openFirst},
    };
    for (const Case &c : cases) {
        // Cut short so that the trace stays readable whatever the length of the statement.
        SCOPED_TRACE(QString::fromUtf16(c.change).left(60).toStdString());
        ASSERT_TRUE(data.db.OpenDatabase(data.path()));
        data.exec(QString::fromUtf16(c.change));
        data.db.CloseDatabase();
        const QByteArray before = contentOf(data.path());
        // The message about a newer version has no place for the path, and arg() without a mark to
        // replace prints a warning.
        const QString message = c.message.contains(u"%1"_s) ? c.message.arg(data.path()) : c.message;
        for (const QStringList &arguments :
             {QStringList{u"--add-task"_s, u"Tap"_s}, QStringList{u"--done"_s, u"Home:1"_s},
              QStringList{u"--list"_s, u"todo"_s}, QStringList{u"--sync"_s}}) {
            SCOPED_TRACE(arguments.first().toStdString());
            const PlenvoRun::Result result = run(arguments);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_TRUE(result.errors.contains(message)) << result.errors.toStdString();
            EXPECT_EQ(result.out, QString());
            // Compared after each command, not once per case, so a change is reported under the
            // command that made it.
            EXPECT_EQ(contentOf(data.path()), before);
        }
        // Back to the version of the template for the next case.
        ASSERT_TRUE(data.db.OpenDatabase(data.path()));
        // The last case drops the table, so it may have to be made again; the others leave it in
        // place. Emptying it before the insert leaves exactly one row, whatever the case did.
        data.exec(u"CREATE TABLE IF NOT EXISTS tVersion (strVersion TEXT)"_s);
        data.exec(u"DELETE FROM tVersion"_s);
        data.exec(u"INSERT INTO tVersion (strVersion) VALUES ('01.06.00')"_s);
        data.db.CloseDatabase();
    }
}

// A list and a dry run must work where nothing can be written: neither the file nor its folder, in
// which SQLite would put its journal.
TEST_F(CommandLine, ReadsAFileTheUserMayOnlyRead)
{
    // Root writes whatever the permissions say, unless it runs without that right.
    if (::geteuid() == 0)
        plenvo.launcher = {u"setpriv"_s, u"--bounding-set=-dac_override,-dac_read_search"_s};
    const QString folder = data.dir();
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(data.path(), readOnly));
    // The folder keeps its execute bits, as without them the file inside could not be reached even
    // for reading.
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    // Runs at each way out of the test from here on and before the fixture is destroyed. The
    // folder comes first and needs its write permission back, or the temporary files in it could
    // not be removed.
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(data.path(), QFile::ReadOwner | QFile::WriteOwner);
    });
    const QByteArray before = contentOf(data.path());

    const PlenvoRun::Result listed = run({u"--list"_s, u"todo"_s, u"--format"_s, u"csv"_s});
    EXPECT_EQ(listed.exitCode, 0) << listed.errors.toStdString();
    EXPECT_TRUE(listed.out.contains(u"Fix the tap"_s)) << listed.out.toStdString();
    // An empty error output shows that the list does not even warn about the missing permission.
    EXPECT_EQ(listed.errors, QString());

    // A dry run reads the file to look up the project, so it needs reading but no writing.
    const PlenvoRun::Result tried = run({u"--add"_s, u"Buy milk #Home"_s, u"--dry-run"_s});
    EXPECT_EQ(tried.exitCode, 0) << tried.errors.toStdString();
    EXPECT_TRUE(tried.out.startsWith(u"Would store: Task in Home"_s)) << tried.out.toStdString();

    // The real addition fails when the file is opened, with exit code 1, and names the file in its
    // reason.
    const PlenvoRun::Result added = run({u"--add-task"_s, u"Tap"_s});
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_TRUE(added.errors.startsWith(u"plenvo: Cannot open the data file %1: "_s.arg(data.path())))
        << added.errors.toStdString();
    EXPECT_EQ(contentOf(data.path()), before);
    // The data file must be alone in its folder: no journal, lock or temporary file may be left
    // beside it. Hidden files are included, as such a file could start with a dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(data.path()).fileName()});
}

TEST_F(CommandLine, HelpListsEveryCommand)
{
    const PlenvoRun::Result result = plenvo.run({u"--help"_s});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, QString());
    // Each usage line is looked for by itself, so the help may order its lines freely and hold
    // more than these. Some entries stop before the end of their line, and so leave its remaining
    // options open.
    for (const QString &line :
         {u"plenvo [<data file>]"_s, u"plenvo --tray"_s,
          u"plenvo --list <todo|todo-all|agenda|events|log> [--from DATE] [--days N] [--user NICK] [--project PATH] "
          "[--format text|csv|json] [<data file>]"_s,
          u"plenvo --add-task TEXT [--project PATH] [--due \"DATE[ HH:MM]\"] [--priority 1-3] [--user NICK] "
          "[--alarm DATE-TIME | --alarm-before MINUTES]"_s,
          u"plenvo --add-event TEXT --at DATE-TIME [--until DATE-TIME | --for MINUTES] [--all-day] "
          "[--alarm-before MINUTES]"_s,
          u"plenvo --done <project path>:<task number> [<data file>]"_s,
          u"plenvo --export-pdf <todo|log|events|day|week5|week7> <out.pdf> [<data file>]"_s, u"plenvo --help"_s})
        EXPECT_TRUE(result.out.contains(line)) << line.toStdString();
}

} // namespace

TEST_F(CommandLine, CommandsOnTheDataFileLoadNoLibraryOfTheDesktop)
{
    // The dynamic loader names every library it loads.
    plenvo.environment.insert(u"LD_DEBUG"_s, u"files"_s);
    // Picks the library out of lines such as "file=libQt6Core.so.6 [0];  generating link map": at
    // + 5 skips "file=", and the text up to the first blank is the name. Lines with "file=" that
    // report something else are passed over, so a library counts when it is really mapped. The
    // loader writes to standard error, which is why result.errors is searched.
    const auto loaded = [](const PlenvoRun::Result &result) {
        QStringList libraries;
        for (const QString &line : result.errors.split(u'\n')) {
            if (const qsizetype at = line.indexOf(u"file="_s); at >= 0 && line.contains(u"generating link map"_s))
                libraries.append(line.mid(at + 5).section(u' ', 0, 0).trimmed());
        }
        return libraries;
    };
    for (const QStringList &arguments :
         {QStringList{u"--list"_s, u"todo"_s}, QStringList{u"--list"_s, u"agenda"_s},
          QStringList{u"--add-task"_s, u"Call back"_s}, QStringList{u"--done"_s, u"Home:1"_s}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const PlenvoRun::Result result = run(arguments);
        EXPECT_EQ(result.exitCode, 0);
        const QStringList libraries = loaded(result);
        // Shows that the trace was there and could be read. Without it an empty list would pass
        // the check below, which wants no match.
        EXPECT_TRUE(libraries.contains(u"libQt6Core.so.6"_s)) << libraries.join(u' ').toStdString();
        // The expression matches anywhere in a name, so it finds libQt6Gui.so.6 as well as a
        // library whose name merely contains libical.
        EXPECT_EQ(libraries.filter(QRegularExpression(u"Qt6(Gui|Widgets|Network|DBus|Multimedia)|libical"_s)),
                  QStringList())
            << libraries.join(u' ').toStdString();
    }
    // The desktop program takes the place of a command that needs more.
    const PlenvoRun::Result pdf = run({u"--export-pdf"_s, u"todo"_s, data.dir() + u"/todo.pdf"_s});
    // The error output holds the whole trace of the loader here, so only its last 500 characters
    // are shown on failure.
    EXPECT_EQ(pdf.exitCode, 0) << pdf.errors.right(500).toStdString();
    // The variable reaches the desktop program through the environment, so the libraries it loads
    // turn up in the same error output.
    EXPECT_TRUE(loaded(pdf).contains(u"libQt6Widgets.so.6"_s));
}

// --sync belongs to the desktop program, which plenvo looks for in its own folder. The test
// therefore runs a copy of plenvo from a folder that does not have it.
TEST_F(CommandLine, WithoutTheDesktopProgramBesideItItsCommandsFailWithTheReason)
{
    const QString alone = data.dir() + u"/plenvo"_s;
    // QFile::copy() takes over the permissions too, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(binDir() + u"/plenvo"_s, alone));
    QProcess process;
    // The copy is started without PlenvoRun::run(), so the home and the fixed clock must be handed
    // over here.
    process.setProcessEnvironment(plenvo.environment);
    process.start(alone, {u"--sync"_s, data.path()});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // The message has to name the full path that was tried and the system's reason, so a user can
    // see which program is missing and where.
    EXPECT_TRUE(errors.contains(u"cannot start "_s + data.dir() + u"/plenvo-desktop: No such file or directory"_s))
        << errors.toStdString();
    // The commands on the data file need only the program itself.
    process.start(alone, {u"--list"_s, u"todo"_s, data.path()});
    ASSERT_TRUE(process.waitForFinished(30000));
    // The same copy in the same folder succeeds, so the failure above came from the missing
    // desktop program and not from the copying.
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).contains(u"Fix the tap"_s));
}
