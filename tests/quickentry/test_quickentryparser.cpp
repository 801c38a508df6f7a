/*
 * Checks what the quick entry parser makes of a line: the draft, the summary, the refusal and the
 * marked parts. Two tables of lines drive the main test, which also looks up each row of the
 * guide's page in them, so a line added to the guide needs a row here with the same text. The
 * other tests cover the spans, the caller's defaults and data files with too few or ambiguous
 * projects. Each parse is given the same fixed moment, a Monday morning, on which the expected
 * days and weekdays depend.
 */
#include "qstringprinter.h"
#include "quickentryfile.h"

#include "quickentry/cquickentryparser.h"
#include "store/cperiodicrecord.h"

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

using Kind = QuickEntryDraft::Kind;
constexpr int Daily = CPeriodicRecord::Daily;
constexpr int Weekly = CPeriodicRecord::Weekly;
constexpr int Monthly = CPeriodicRecord::Monthly;
constexpr int Yearly = CPeriodicRecord::Yearly;

// Takes the month before the day, the reverse of the order typed in a line: "12.3." is day(3, 12).
// The default year is that of QuickEntryFile::now(); rows whose day falls in the next year pass
// 2028.
QDate day(int month, int d, int year = 2027)
{
    return QDate(year, month, d);
}

// Has no parameter for the year, so it can build moments of 2027 alone: moment(1, 8, 7, 30) is
// Friday 8 January 2027 at 07:30.
QDateTime moment(int month, int d, int hour, int minute)
{
    return QDateTime(day(month, d), QTime(hour, minute));
}

/// One line and the item it is read as on Monday 4 January 2027 at 09:00.
struct Example {
    const char16_t *line;
    Kind kind;
    // What is left once the recognised parts are taken out. Quotes keep words from being
    // recognised and are dropped themselves: 'next week' stays in the text and sets no date.
    const char16_t *text;
    // Null when the line gives no day, except that an event without one is today. A weekday means
    // the next one after today, so "monday" on Monday 4 January gives the 11th, and "1.1.",
    // already past in 2027, gives 2028. For a periodic item it is the first day, set when the line
    // names one apart from the rule.
    QDate date;
    // A default QTime is null and means no time, which differs from midnight: "12am" must give the
    // valid QTime(0, 0).
    QTime time;
    const char16_t *project; // the path; empty for an event
    // True when the path names a project that the data file lacks, as "#Home/Shed" does. Such a
    // line is accepted, not refused.
    bool newProject;
    // The nickname as the data file spells it: "@SAM" gives "sam". Lines without @ get the default
    // user, here jo.
    const char16_t *nickname;
    // From 1 (high) to 3 (low), and 2 when the line gives none. The summary shows 1 as "++" and 3
    // as "-" and leaves 2 out, even when "!2" is typed.
    int priority;
    // The moment of ringing, already worked out: "remind 30m" before 15:00 on 7 January gives
    // 14:30 that day, while "remind 7:30" takes the clock time on the due day. Null without a
    // reminder, and null for periodic items, which use the flag below.
    QDateTime alarm;
    bool periodicAlarm;
    // Weekly puts the weekday in param1, counted from Monday as 0, so "sat" is 5. Monthly puts the
    // day of the month there. Yearly puts the day in param1 and the month, counted from 0, in
    // param2: "14.2." is 14 and 1. A weekly or monthly rule without a day takes it from the given
    // date, or else from today: "every month" on 4 January gives 4.
    int periodicity, param1, param2;
    // The one column that covers the end of an event, as the row has no field for it: 22:00 on
    // Saturday with "for 4h30m" must read "to Sun 10 Jan 02:30". The user appears when the line
    // names one, even the default user, and the year when it is not the current one.
    const char16_t *summary;
};

// Every example of the guide's page on quick entry, and more of the same kind.
// clang-format off
const Example examples[] = {
    {u"Fix the tap fri #Work/Kitchen !1 remind 7:30", Kind::Task, u"Fix the tap", day(1, 8), {}, u"Work/Kitchen",
     false, u"jo", 1, moment(1, 8, 7, 30), false, 0, 0, 0,
     u"Task in Work/Kitchen, due Fri 8 Jan, priority ++, alarm 07:30"},
    {u"Buy milk tomorrow", Kind::Task, u"Buy milk", day(1, 5), {}, u"Home", false, u"jo", 2, {}, false, 0, 0, 0,
     u"Task in Home, due Tue 5 Jan"},
    {u"Call the plumber tomorrow 15:00", Kind::Event, u"Call the plumber", day(1, 5), QTime(15, 0), u"", false,
     u"jo", 2, {}, false, 0, 0, 0, u"Event on Tue 5 Jan at 15:00"},
    {u"meet Anna at 3pm on thu remind 30m", Kind::Event, u"meet Anna", day(1, 7), QTime(15, 0), u"", false, u"jo",
     2, moment(1, 7, 14, 30), false, 0, 0, 0, u"Event on Thu 7 Jan at 15:00, alarm 14:30"},
    {u"meet the architect at 10:00 on fri for 90m", Kind::Event, u"meet the architect", day(1, 8), QTime(10, 0),
     u"", false, u"jo", 2, {}, false, 0, 0, 0, u"Event on Fri 8 Jan at 10:00 to 11:30"},
    {u"Dentist at 10:30 on 12.3. @sam", Kind::Event, u"Dentist", day(3, 12), QTime(10, 30), u"", false, u"sam", 2,
     {}, false, 0, 0, 0, u"Event on Fri 12 Mar at 10:30, for sam"},
    {u"Tax return 2027-05-31 #home !1", Kind::Task, u"Tax return", day(5, 31), {}, u"Home", false, u"jo", 1, {},
     false, 0, 0, 0, u"Task in Home, due Mon 31 May, priority ++"},
    {u"Send the report in 3 days 15h #Work", Kind::Task, u"Send the report", day(1, 7), QTime(15, 0), u"Work",
     false, u"jo", 2, {}, false, 0, 0, 0, u"Task in Work, due Thu 7 Jan 15:00"},
    {u"Plan the holidays next week !3", Kind::Task, u"Plan the holidays", day(1, 11), {}, u"Home", false, u"jo", 3,
     {}, false, 0, 0, 0, u"Task in Home, due Mon 11 Jan, priority -"},
    {u"Renew passport in 2 weeks remind 9:00", Kind::Task, u"Renew passport", day(1, 18), {}, u"Home", false, u"jo",
     2, moment(1, 18, 9, 0), false, 0, 0, 0, u"Task in Home, due Mon 18 Jan, alarm 09:00"},
    {u"Review the plan 12.3.2028", Kind::Task, u"Review the plan", day(3, 12, 2028), {}, u"Home", false, u"jo", 2,
     {}, false, 0, 0, 0, u"Task in Home, due Sun 12 Mar 2028"},
    {u"Read 'next week' notes tomorrow", Kind::Task, u"Read next week notes", day(1, 5), {}, u"Home", false, u"jo",
     2, {}, false, 0, 0, 0, u"Task in Home, due Tue 5 Jan"},
    {u"Paint the shed sat #Home/Shed", Kind::Task, u"Paint the shed", day(1, 9), {}, u"Home/Shed", true, u"jo", 2,
     {}, false, 0, 0, 0, u"Task in new project Home/Shed, due Sat 9 Jan"},
    {u"Water the plants every week on sat #Home/Garden", Kind::PeriodicTodo, u"Water the plants", {}, {},
     u"Home/Garden", false, u"jo", 2, {}, false, Weekly, 5, 0, u"Periodic todo in Home/Garden, Weekly: Saturday"},
    {u"Team meeting every mon at 9:30", Kind::PeriodicEvent, u"Team meeting", {}, QTime(9, 30), u"", false, u"jo",
     2, {}, false, Weekly, 0, 0, u"Periodic event at 09:30, Weekly: Monday"},
    {u"Standup every day at 9:00 remind 0m", Kind::PeriodicEvent, u"Standup", {}, QTime(9, 0), u"", false, u"jo", 2,
     {}, true, Daily, 0, 0, u"Periodic event at 09:00, Daily, alarm"},
    {u"Pay the rent every month on 1 #Home remind 0:00", Kind::PeriodicTodo, u"Pay the rent", {}, {}, u"Home",
     false, u"jo", 2, {}, true, Monthly, 1, 0, u"Periodic todo in Home, Monthly: day 1, alarm"},
    {u"Anna's birthday every year on 14.2.", Kind::PeriodicTodo, u"Anna's birthday", {}, {}, u"Home", false, u"jo",
     2, {}, false, Yearly, 14, 1, u"Periodic todo in Home, Yearly: 14, February"},
    {u"Clean the gutter every month 15.1. #Home", Kind::PeriodicTodo, u"Clean the gutter", day(1, 15), {}, u"Home",
     false, u"jo", 2, {}, false, Monthly, 15, 0, u"Periodic todo in Home, Monthly: day 15, from Fri 15 Jan"},
    // Beyond the guide's examples.
    {u"Pay  \"every day\"  bills on Today AT 3:30PM #WORK/kitchen @SAM !2", Kind::Task, u"Pay every day bills",
     day(1, 4), QTime(15, 30), u"Work/Kitchen", false, u"sam", 2, {}, false, 0, 0, 0,
     u"Task in Work/Kitchen, due Mon 4 Jan 15:30, for sam"},
    {u"Stand-up monday 12am", Kind::Task, u"Stand-up", day(1, 11), QTime(0, 0), u"Home", false, u"jo", 2, {}, false,
     0, 0, 0, u"Task in Home, due Mon 11 Jan 00:00"},
    {u"call Bob 15h30 remind 2h", Kind::Event, u"call Bob", day(1, 4), QTime(15, 30), u"", false, u"jo", 2,
     moment(1, 4, 13, 30), false, 0, 0, 0, u"Event on Mon 4 Jan at 15:30, alarm 13:30"},
    {u"Lock up at 22:00 remind at 21:45 #Work", Kind::Task, u"Lock up", day(1, 4), QTime(22, 0), u"Work", false,
     u"jo", 2, moment(1, 4, 21, 45), false, 0, 0, 0, u"Task in Work, due Mon 4 Jan 22:00, alarm 21:45"},
    {u"Book flight remind 18:00 on 2027-01-06", Kind::Task, u"Book flight", day(1, 6), {}, u"Home", false, u"jo", 2,
     moment(1, 6, 18, 0), false, 0, 0, 0, u"Task in Home, due Wed 6 Jan, alarm 18:00"},
    {u"Old notes 1.1.", Kind::Task, u"Old notes", day(1, 1, 2028), {}, u"Home", false, u"jo", 2, {}, false, 0, 0, 0,
     u"Task in Home, due Sat 1 Jan 2028"},
    {u"Look at the roof in 0 days", Kind::Task, u"Look at the roof", day(1, 4), {}, u"Home", false, u"jo", 2, {},
     false, 0, 0, 0, u"Task in Home, due Mon 4 Jan"},
    {u"Every remind me", Kind::Task, u"Every remind me", {}, {}, u"Home", false, u"jo", 2, {}, false, 0, 0, 0,
     u"Task in Home"},
    {u"Review fri every week", Kind::PeriodicTodo, u"Review", day(1, 8), {}, u"Home", false, u"jo", 2, {},
     false, Weekly, 4, 0, u"Periodic todo in Home, Weekly: Friday, from Fri 8 Jan"},
    {u"Backup every week", Kind::PeriodicTodo, u"Backup", {}, {}, u"Home", false, u"jo", 2, {}, false, Weekly, 0, 0,
     u"Periodic todo in Home, Weekly: Monday"},
    {u"Invoice every month", Kind::PeriodicTodo, u"Invoice", {}, {}, u"Home", false, u"jo", 2, {}, false, Monthly,
     4, 0, u"Periodic todo in Home, Monthly: day 4"},
    {u"Sort the mail #'Home office'/\"In tray\" @'jo' tomorrow", Kind::Task, u"Sort the mail", day(1, 5), {},
     u"Home office/In tray", false, u"jo", 2, {}, false, 0, 0, 0, u"Task in Home office/In tray, due Tue 5 Jan, for jo"},
    {u"Practice piano for 30m tomorrow", Kind::Task, u"Practice piano for 30m", day(1, 5), {}, u"Home", false, u"jo",
     2, {}, false, 0, 0, 0, u"Task in Home, due Tue 5 Jan"},
    {u"Party at 22:00 sat for 4h30m", Kind::Event, u"Party", day(1, 9), QTime(22, 0), u"", false, u"jo", 2, {}, false,
     0, 0, 0, u"Event on Sat 9 Jan at 22:00 to Sun 10 Jan 02:30"},
    {u"Hike every 1 year on 3.7", Kind::PeriodicTodo, u"Hike", {}, {}, u"Home", false, u"jo", 2, {}, false, Yearly,
     3, 6, u"Periodic todo in Home, Yearly: 3, July"},
};

// clang-format on

/// One refused line with its message.
struct Refusal {
    const char16_t *line;
    // Compared in full. Parts quoted from the line keep the spelling typed there, as in "Every
    // day" with its capital.
    const char16_t *message;
};

// Some rows depend on the fixed moment as well: 2027-01-03 is refused as a first day because it is
// the day before it. Others sit just past a limit, such as day 30 where a monthly item ends at 28.
const Refusal refusals[] = {
    {u"Gym every 2 weeks",
     u"\"every 2 weeks\" cannot be stored: a periodic item comes every day, every week (on one weekday), every "
     "month (on one day) or every year."},
    {u"Pay the bills every month on 30", u"A monthly item comes on a day from 1 to 28, not on day 30."},
    {u"Lunch tomorrow fri", u"The line has two days: \"tomorrow\" and \"fri\"."},
    {u"Report #Work #Home", u"The line has two projects: \"#Work\" and \"#Home\"."},
    {u"Report !5", u"\"!5\" is no priority: !1 is high, !2 normal, !3 low."},
    {u"Ask @zoe", u"No user has the nickname \"zoe\"."},
    {u"Write to mum remind 30m",
     u"\"remind 30m\" counts back from the task's time: give the task a time, or a time of day to remind at "
     "(remind 9:00)."},
    {u"tomorrow #Home !1", u"The line holds no text for the item."},
    {u"Party 31.2.", u"There is no day \"31.2.\"."},
    {u"Party at 25:00", u"There is no time \"25:00\"."},
    {u"meet Bob at 10:00 remind 11:00", u"The reminder at 11:00 comes after the start at 10:00."},
    {u"Take the pills every day 8:00",
     u"A periodic todo has no time of day; a periodic event has one (\"at 08:00\", without #project)."},
    {u"Leap day every year on 29.2.", u"A yearly item comes on a day that every year has, not on 29.2."},
    {u"Yoga every week on fri sat",
     u"The line gives the day of the periodic item twice: \"every week on fri\" and \"sat\"."},
    {u"Standup every day at 9:00 remind 5m",
     u"The alarm of a periodic event rings at its start (remind 0m); \"remind 5m\" cannot be stored."},
    {u"Old habit every day 2027-01-03", u"A periodic item starts today or later, not on Sun 3 Jan."},
    // Beyond the guide's refusals.
    {u"Pay rent every month on 1 remind 9:00",
     u"The alarm of a periodic todo rings at 00:00 of its day (remind 0:00); \"remind 9:00\" cannot be stored."},
    {u"Two reminders remind 9:00 remind 10:00", u"The line has two reminders: \"remind 9:00\" and \"remind 10:00\"."},
    {u"Garden work #Home//Shed", u"\"#Home//Shed\" is no project path: the names are joined by one \"/\"."},
    {u"Every day every week", u"The line has two repetitions: \"Every day\" and \"every week\"."},
    {u"Run every day on mon", u"\"every day\" takes no day after \"on\"."},
    {u"Run every week on 5", u"\"every week on\" takes one weekday, as in \"every week on fri\"."},
    {u"Run every month on fri", u"\"every month on\" takes a day of the month, as in \"every month on 15\"."},
    {u"Run every year on 5", u"\"every year on\" takes a day and month, as in \"every year on 14.2.\"."},
    {u"meet Bo at 9:00 for 1h for 2h", u"The line has two lengths: \"for 1h\" and \"for 2h\"."},
    {u"Yoga every mon at 9:00 for 1h", u"A periodic event has no length; \"for 1h\" cannot be stored."},
    {u"meet Bo at 9:00 for 0m", u"\"for 0m\" is no length: an event lasts a time, as in \"for 90m\" or \"for 1h30m\"."},
    {u"meet at 9:00 at 10:00", u"The line has two times: \"at 9:00\" and \"at 10:00\"."},
    {u"A text that is far too long to be the text of one task in a list",
     u"The text has 64 characters; an item holds at most 50."},
};

// GoogleTest builds a new fixture object for each test, so defaults set on the parser in one test
// do not reach the next.
class QuickEntryParser : public ::testing::Test
{
protected:
    // Done here and not in a constructor because a failed ASSERT returns from its function, which
    // a constructor does not allow; a fatal failure in SetUp() also keeps the test body from
    // running. A test that adds projects or users afterwards has to call load() again.
    void SetUp() override { ASSERT_TRUE(parser.load(file.db)); }

    // Declared before the parser and so destroyed after it, which keeps the database given to
    // load() alive for as long as the parser exists.
    QuickEntryFile file;
    CQuickEntryParser parser;
};

// Runs both tables through the parser and collects the expected outcome of each line, then
// compares the guide's rows with that collection. The comparison goes one way: a guide row must
// have a row here, but the tables may hold lines that the guide does not show.
TEST_F(QuickEntryParser, ReadsEveryExampleAndRefusesWrongLines)
{
    // Line to summary or refusal message, in one map, as the guide's two tables are looked up in
    // the same way.
    std::map<QString, QString> expected;
    for (const Example &example : examples) {
        const QString line = QString::fromUtf16(example.line);
        SCOPED_TRACE(line.toStdString());
        const QuickEntryParse parse = parser.parse(line, QuickEntryFile::now());
        // A refusal ends the whole test here, since the draft of a refused line has nothing worth
        // comparing. The checks after it are EXPECTs, so one run reports each field that differs.
        ASSERT_TRUE(parse.ok()) << parse.refusal.toStdString();
        const QuickEntryDraft &draft = parse.draft;
        EXPECT_EQ(draft.kind, example.kind);
        EXPECT_EQ(draft.text, QString::fromUtf16(example.text));
        EXPECT_EQ(draft.date, example.date);
        EXPECT_EQ(draft.time, example.time);
        // Events have no project; their rows leave the path empty and it is not compared.
        if (draft.kind == Kind::Task || draft.kind == Kind::PeriodicTodo) {
            EXPECT_EQ(draft.projectPath, QString::fromUtf16(example.project));
            EXPECT_EQ(draft.newProject, example.newProject);
            // A project still to be made has no ID: "#Home/Shed" must give 0, and "#Home/Garden",
            // which exists, must not.
            EXPECT_EQ(draft.projectId == 0, example.newProject);
        }
        EXPECT_EQ(draft.nickname, QString::fromUtf16(example.nickname));
        EXPECT_EQ(draft.priority, example.priority);
        EXPECT_EQ(draft.alarm, example.alarm);
        EXPECT_EQ(draft.periodicAlarm, example.periodicAlarm);
        // The three zeros in the rows of single tasks and events are fillers and are not checked.
        if (draft.isPeriodic()) {
            EXPECT_EQ(draft.periodicity, example.periodicity);
            EXPECT_EQ(draft.param1, example.param1);
            EXPECT_EQ(draft.param2, example.param2);
        }
        EXPECT_EQ(parse.summary, QString::fromUtf16(example.summary));
        expected[line] = QString::fromUtf16(example.summary);
    }
    for (const Refusal &refusal : refusals) {
        const QString line = QString::fromUtf16(refusal.line);
        const QuickEntryParse parse = parser.parse(line, QuickEntryFile::now());
        EXPECT_EQ(parse.refusal, QString::fromUtf16(refusal.message)) << line.toStdString();
        // A line is either summarised or refused; a refusal must not come with a summary of a
        // half-read item.
        EXPECT_TRUE(parse.summary.isEmpty()) << line.toStdString();
        expected[line] = QString::fromUtf16(refusal.message);
    }

    // The guide promises what the tables above hold.
    for (const char *table : {"examples", "refusals"}) {
        const auto rows = guideTable(QString::fromLatin1(table));
        // Without this check an empty result would pass unnoticed, because the loop below would
        // have nothing to compare.
        EXPECT_FALSE(rows.empty()) << table;
        for (const auto &[line, says] : rows) {
            // Uses find() because operator[] would insert an empty text for an unknown line and
            // hide that the line has no row.
            const auto found = expected.find(line);
            // Has to stop the test, since the next line dereferences the iterator.
            ASSERT_NE(found, expected.end()) << "the guide's line is not tested: " << line.toStdString();
            EXPECT_EQ(found->second, says) << line.toStdString();
        }
    }
}

// Checks the type and place of each recognised part, and through the list comparison also their
// number and order, which is that of the line.
TEST_F(QuickEntryParser, MarksTheRecognisedParts)
{
    using P = QuickEntryPart;
    // A span is the start, the length and the kind, counted in the line as typed, quotes included:
    // "fri" in the first line is {12, 3}, and "#'Home office'/Desk" has length 19. Leading words
    // such as "at", "for" and "on" belong to the part. "for 1h" counts as a time beside "at 9:00",
    // but in "Stretch for 1h" it is plain text and gets no span.
    const struct {
        const char16_t *line;
        QList<QuickEntrySpan> spans;
    } cases[] = {
        {u"Fix the tap fri #Work/Kitchen !1 remind 7:30",
         {{12, 3, P::Date}, {16, 13, P::Project}, {30, 2, P::Priority}, {33, 11, P::Alarm}}},
        {u"Read 'next week' notes tomorrow", {{23, 8, P::Date}}},
        {u"meet Bo for 1h at 9:00", {{8, 6, P::Time}, {15, 7, P::Time}}},
        {u"Stretch for 1h", {}},
        {u"Sort #'Home office'/Desk now", {{5, 19, P::Project}}},
        {u"meet @sam at 3pm every week on fri", {{5, 4, P::User}, {10, 6, P::Time}, {17, 17, P::Repeat}}},
        // A refused line shows its parts too.
        {u"Lunch tomorrow fri", {{6, 8, P::Date}, {15, 3, P::Date}}},
    };
    for (const auto &c : cases) {
        const QuickEntryParse parse = parser.parse(QString::fromUtf16(c.line), QuickEntryFile::now());
        EXPECT_EQ(parse.spans, c.spans) << QString::fromUtf16(c.line).toStdString();
    }
}

TEST_F(QuickEntryParser, DefaultProjectAndUserAreTheCallers)
{
    // ID 4 is Kitchen under Work, which is why the summary shows the whole path. The setters take
    // effect without another load().
    parser.setDefaultProject(4);
    parser.setDefaultUser(u"sam"_s);
    const QuickEntryParse parse = parser.parse(u"Descale the kettle"_s, QuickEntryFile::now());
    ASSERT_TRUE(parse.ok()) << parse.refusal.toStdString();
    EXPECT_EQ(parse.draft.projectId, 4);
    EXPECT_EQ(parse.draft.nickname, u"sam"_s);
    // No "for sam" here, although sam is the user: he comes from the default and not from an @ in
    // the line.
    EXPECT_EQ(parse.summary, u"Task in Work/Kitchen"_s);

    // A project that is gone falls back to the first top project.
    parser.setDefaultProject(99);
    // No project has ID 99, and the stale default must lead to a usable project and not to a
    // refusal.
    EXPECT_EQ(parser.parse(u"Descale the kettle"_s, QuickEntryFile::now()).draft.projectPath, u"Home"_s);
}

// Goes from a file with neither users nor projects to one with a user, to show which lack is
// reported at each stage. It uses a file of its own, as the fixture's has both.
TEST_F(QuickEntryParser, FileWithoutProjectsOrUsersRefusesTasks)
{
    TestDataFile empty;
    CQuickEntryParser bare;
    ASSERT_TRUE(bare.load(empty.db));
    // Both are missing at this point, and the user is reported first.
    EXPECT_EQ(bare.parse(u"Buy milk"_s, QuickEntryFile::now()).refusal,
              u"The data file has no user: add one in the user list first."_s);
    empty.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Jo', 'jo')"_s);
    // Loaded again so that the parser knows the new user; the refusal then moves on to the missing
    // project.
    ASSERT_TRUE(bare.load(empty.db));
    EXPECT_EQ(bare.parse(u"Buy milk"_s, QuickEntryFile::now()).refusal,
              u"The data file has no project: name one with #Project."_s);
    // An event needs a user but no project, so the file that refuses a task accepts this line.
    EXPECT_TRUE(bare.parse(u"meet Ann at 10:00"_s, QuickEntryFile::now()).ok());
}

TEST_F(QuickEntryParser, SeveralProjectsOfOnePathAreRefused)
{
    // Names are matched without regard to case, so this second top project "home" makes "#Home"
    // ambiguous beside project 1. The parser must refuse and not pick one of them.
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (7, 'home', 0, 0)"_s);
    ASSERT_TRUE(parser.load(file.db));
    EXPECT_EQ(parser.parse(u"Sweep #Home"_s, QuickEntryFile::now()).refusal,
              u"Several projects are called \"Home\": rename one of them first."_s);
}

} // namespace
