/*
 * Gives the iCalendar tests their data and their ways of comparing it. A file is filled with
 * records of every mapped kind, written as iCalendar text and applied to another file, and the two
 * are then compared as sorted rows that name records instead of giving their IDs. Export and
 * import can go through the mapping directly or through the exporter and importer classes. Further
 * helpers work on the text itself, unfolding its lines, cutting out a component and checking that
 * its lines survived a rewrite.
 */
#include "icaltestsupport.h"

#include "ical/cicalexport.h"
#include "ical/cicalimport.h"
#include "periodicrules.h"
#include "store/cgenrecordset.h"
#include "store/ctransaction.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Returns each record as its fields joined by a bar, for example user|Sam|Sam. The list is sorted
// because the queries give no order, so two files holding the same records in a different sequence
// still compare equal.
QStringList rows(TestDataFile &file, const QString &sql)
{
    std::unique_ptr<CGenRecordSet> rs;
    EXPECT_EQ(file.db.OpenRecordset(rs, sql), 1) << file.error.message().toStdString();
    QStringList values;
    // A failed opening has already been reported by the check above, which does not stop the
    // function, so the pointer is tested before it is used.
    while (rs && file.db.Next(rs.get())) {
        QStringList fields;
        for (int i = 0; i < rs->columnCount(); ++i)
            fields.append(rs->GetField(i));
        values.append(fields.join(u'|'));
    }
    values.sort();
    return values;
}

} // namespace

// Describes the content of a file without its internal IDs: the joins replace them by names,
// initials and dates, so records that received other IDs in another file still compare equal. The
// first column names the kind, which keeps rows of different tables apart.
QStringList mappedRows(TestDataFile &file)
{
    QStringList all;
    // The parent project, the alarm and the due time are optional and use outer joins, so a task
    // lacking them keeps its row. Project and user are inner joins: a task pointing to a missing
    // one drops out and shows up as a difference. An Alarme of 0 means that there is none.
    all += rows(file,
                u"SELECT 'task', t.Numero, t.Tache, t.Description, p.Nom, pp.Nom, t.Importance, u.Initiales, "
                "u.Nom, t.DateCreate, t.Quand, t.Status, up.Nom, a.DateAlarme, IFNULL(d.Temps, '') "
                "FROM tTache t JOIN tProjet p ON p.ID = t.Projet LEFT JOIN tProjet pp ON pp.ID = p.UpProjet "
                "JOIN tCollaborateur u ON u.ID = t.Qui JOIN tProjet up ON up.ID = t.UpProjet "
                "LEFT JOIN tAlarme a ON a.ID = t.Alarme AND t.Alarme <> 0 LEFT JOIN tTacheDue d ON "
                "d.Tache = t.ID"_s);
    all += rows(file,
                u"SELECT 'log', l.Numero, l.Tache, l.Description, p.Nom, l.Importance, u.Initiales, "
                "l.DateCreate, l.Quand, l.Status, up.Nom FROM tLogTache l JOIN tProjet p ON p.ID = l.Projet "
                "JOIN tCollaborateur u ON u.ID = l.Qui JOIN tProjet up ON up.ID = l.UpProjet"_s);
    // The end of an event has its own table and may be absent; IFNULL turns that into empty text.
    // An event without an alarm keeps its row in the same way.
    all += rows(file,
                u"SELECT 'event', e.Event, e.Description, e.Importance, u.Initiales, e.Quand, e.Temps, "
                "a.DateAlarme, a.Periode, a.Parametre, IFNULL(n.Jour, ''), IFNULL(n.Temps, '') FROM tEvent e "
                "JOIN tCollaborateur u ON u.ID = e.Qui LEFT JOIN tAlarme a ON a.ID = e.Alarme AND e.Alarme <> 0 "
                "LEFT JOIN tEventEnd n ON n.Event = e.ID"_s);
    // The project is an outer join because a rule may have none, as the event rules added by
    // fillEveryKind() with project 0 do.
    all += rows(file,
                u"SELECT 'rule', r.Type, p.Nom, r.Prio, r.Tache, r.Description, u.Initiales, r.Alarme, "
                "r.Periodicite, r.Param1, r.Param2, r.Heure, r.JourAvantCopie, r.DateDerniereCopie "
                "FROM tPeriodique r LEFT JOIN tProjet p ON p.ID = r.ProjetID "
                "JOIN tCollaborateur u ON u.ID = r.Qui"_s);
    all += rows(file,
                u"SELECT 'project', p.Nom, pp.Nom, p.MaxTaches FROM tProjet p "
                "LEFT JOIN tProjet pp ON pp.ID = p.UpProjet"_s);
    all += rows(file, u"SELECT 'user', Nom, Initiales FROM tCollaborateur"_s);
    return all;
}

// Fills a file that must be empty at the start: tasks and events are inserted without IDs, while
// the rows for due times and event ends refer to them as 1 and 2, counting on the order of
// insertion.
void fillEveryKind(TestDataFile &file)
{
    // Brings together the characters that iCalendar text has to escape, which are the comma,
    // semicolon, backslash and line break, with quotes, an apostrophe, accented and Japanese
    // letters, and an emoji that takes two UTF-16 units.
    const QString nasty = u"Say \"hi\", it's a; b\\c\nsecond line: caf\u00e9 \u65e5\u672c \U0001F600"_s;
    // 102400 letters with the one at index 50000 turned into a line break, then three characters
    // that need escaping, 102403 in all. Written out, this has to be folded over very many lines.
    const QString huge = QString(100 * 1024, u'x').replace(50000, 1, u"\n"_s) + u";,\\"_s;
    // quote() supplies the surrounding quotes itself, so this text is inserted bare below. The
    // huge text contains no apostrophe and is simply placed between quotes.
    const QString quotedNasty = CGenDatabase::quote(nasty);
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Patricia O''Neil', 'Pat'), "
              "(2, 'Sam', 'Sam')"_s);
    // The second project lies under the first, so both a top project, whose UpProjet is 0, and a
    // nested one are covered.
    file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'Home', 7, 0), "
              "(2, 'Kitchen, big; \\ room', 0, 1), (3, 'Work', 2, 0)"_s);
    // The first alarm belongs to a task and the other two to events. The second alone has a
    // Periode and a Parametre other than 0.
    file.exec(u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES "
              "(1, '2027-01-05 07:30:00', 0, 0), (2, '2027-01-10 08:45:00', 1, 2), "
              "(3, '2027-02-01 12:00:00', 0, 0)"_s);
    // The four tasks cover the Status values 1, 2 and 3, with and without a date in Quand. Their
    // Numero values do not follow the order of insertion, so a number rebuilt from the position
    // would be noticed.
    file.exec(u"INSERT INTO tTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet, Alarme) VALUES "
              "(5, "_s
              + quotedNasty + u", "_s + quotedNasty
              + u", 2, 1, 1, '2026-12-01 00:00:00', '2027-01-05', 1, 1, 1), "
                "(6, 'Done one', '', 1, 2, 2, '2026-11-02 00:00:00', '2026-11-30', 2, 1, 0), "
                "(7, 'Marked', 'x', 1, 3, 1, '2026-10-03 00:00:00', '', 3, 1, 0), "
                "(2, 'Huge', '"_s
              + huge + u"', 3, 2, 1, '2026-12-18 00:00:00', '', 1, 3, 0)"_s);
    file.exec(u"INSERT INTO tLogTache (Numero, Tache, Description, Projet, Importance, Qui, DateCreate, Quand, Status, "
              "UpProjet) VALUES (1, "_s
              + quotedNasty + u", 'logged', 2, 1, 2, '2026-09-01 00:00:00', '2026-09-15', 2, 1)"_s);
    file.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
              "("_s
              + quotedNasty + u", "_s + quotedNasty
              + u", 1, 1, '2027-01-10', 2, '10:45'), "
                "('All day', '', 2, 2, '2027-02-01', 3, ''), "
                "('Plain', '"_s
              + huge + u"', 3, 1, '2026-07-14', 0, '23:59')"_s);
    // A meeting ending the same day, an all-day event of five days, a task
    // due at a time of day.
    file.exec(u"INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (1, '2027-01-10', '12:15'), (2, '2027-02-05', '')"_s);
    // Refers to the first task inserted above, the one with the difficult text.
    file.exec(u"INSERT INTO tTacheDue (Tache, Temps) VALUES (1, '17:00')"_s);
    // The four rules differ in their periodicity: this one keeps the default and the others use 1,
    // 2 and 3. Two of them create events and have no project, and the lead times run up to 60
    // days.
    addRule(
        file,
        {.project = 2, .priority = 1, .text = nasty, .description = nasty, .alarm = 1, .last = QDate(2026, 12, 18)});
    addRule(file,
            {.kind = 1,
             .project = 0,
             .text = u"Weekly meeting"_s,
             .description = QString(),
             .user = 2,
             .alarm = 1,
             .periodicity = 1,
             .param1 = 2,
             .time = u"09:30"_s,
             .daysBefore = 6,
             .last = QDate(2026, 12, 14)});
    addRule(file,
            {.project = 3,
             .priority = 3,
             .text = u"Rent"_s,
             .description = QString(),
             .periodicity = 2,
             .param1 = 28,
             .daysBefore = 3,
             .last = QDate(2026, 11, 28)});
    addRule(file,
            {.kind = 1,
             .project = 0,
             .text = u"Birthday"_s,
             .description = u"cake"_s,
             .alarm = 1,
             .periodicity = 3,
             .param1 = 14,
             .param2 = 1,
             .daysBefore = 60,
             .last = QDate(2026, 2, 14)});
}

// Writes the records through CIcalMapping alone, without CIcalExport, so that a test can look at
// the mapping by itself. The result is one calendar with the time zone, if there is one, ahead of
// the records.
QByteArray exportAll(TestDataFile &file)
{
    CIcalMapping mapping(file.db);
    CIcalComponentPtr calendar = newIcalCalendar();
    // A libical component owns the children added to it, so release() gives up the pointer here;
    // keeping it would free the zone twice.
    if (CIcalComponentPtr zone = mapping.localTimeZone())
        icalcomponent_add_component(calendar.get(), zone.release());
    CTransaction transaction(file.db);
    // Projects come first in the text, and applyText() takes components in the order of the text,
    // so it meets a project before the tasks and rules that name it.
    for (CIcalKind kind :
         {CIcalKind::Project, CIcalKind::Task, CIcalKind::LogTask, CIcalKind::Event, CIcalKind::Periodic}) {
        EXPECT_TRUE(mapping.forEachComponent(kind, nullptr, [&](CIcalComponentPtr component) {
            icalcomponent_add_component(calendar.get(), component.release());
            return true;
        })) << file.error.message().toStdString();
    }
    EXPECT_TRUE(transaction.commit());
    return icalText(calendar.get());
}

// The counterpart of exportAll(): applies the components of a text one by one in a single
// transaction, without the steps of CIcalImport, and returns the report that apply() has added to
// along the way.
CIcalApplyReport applyText(TestDataFile &file, const QByteArray &text)
{
    CIcalApplyReport report;
    CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
    EXPECT_TRUE(calendar);
    // EXPECT_TRUE only records the failure, and the fatal ASSERT forms cannot be used in a
    // function that returns a value, so the function has to leave by itself.
    if (!calendar)
        return report;
    CIcalMapping mapping(file.db);
    CTransaction transaction(file.db);
    // libical keeps the position of this walk inside the calendar. The same calendar is handed to
    // apply(), so code there that walked its direct children would move this loop as well.
    for (icalcomponent *component = icalcomponent_get_first_component(calendar.get(), ICAL_ANY_COMPONENT); component;
         component = icalcomponent_get_next_component(calendar.get(), ICAL_ANY_COMPONENT)) {
        // A time zone is not a record of its own; apply() receives the whole calendar along with
        // the component and can find the zone there.
        if (icalcomponent_isa(component) == ICAL_VTIMEZONE_COMPONENT)
            continue;
        EXPECT_TRUE(mapping.apply(component, calendar.get(), report))
            << file.error.message().toStdString() << mapping.errorText().toStdString();
    }
    EXPECT_TRUE(transaction.commit());
    return report;
}

// Takes the full way through CIcalImport, loading first and running afterwards. Any result other
// than Imported counts as a failure of the calling test.
CIcalApplyReport importIcalText(TestDataFile &file, const QByteArray &text)
{
    CIcalImport importer(file.db);
    CIcalApplyReport report;
    EXPECT_TRUE(importer.loadText(text)) << importer.errorText().toStdString();
    EXPECT_EQ(importer.run(report), CIcalImport::Result::Imported) << importer.errorText().toStdString();
    return report;
}

// Takes the full way through CIcalExport with a default selection, and receives the text in memory
// instead of in a file.
QByteArray exportIcalText(TestDataFile &file)
{
    CIcalExport exporter(file.db);
    QByteArray text;
    EXPECT_EQ(exporter.text(CIcalExport::Selection(), &text), CIcalExport::Result::Written)
        << exporter.errorText().toStdString();
    return text;
}

// Returns what libical objects to, as entries made of the component kind and the message; an empty
// list means that it found nothing.
QStringList libicalErrors(const QByteArray &text)
{
    QStringList errors;
    CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
    // Text that cannot be parsed gives an entry of its own, so that it is not mistaken for text
    // without errors.
    if (!calendar)
        return {u"not parsed"_s};
    // Does not return the problems as a list but adds X-LIC-ERROR properties to the components
    // concerned, where the parser leaves its own as well. The walk below collects both.
    icalrestriction_check(calendar.get());
    // A std::function, because the lambda has to call itself by name to reach nested components
    // such as an alarm inside an event. The recursion does not disturb the loop around it, since
    // each component keeps its own position.
    const std::function<void(icalcomponent *)> walk = [&](icalcomponent *component) {
        for (icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); error;
             error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY))
            errors.append(QString::fromUtf8(icalcomponent_kind_to_string(icalcomponent_isa(component))) + u": "_s
                          + QString::fromUtf8(icalproperty_get_xlicerror(error)));
        for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            walk(child);
    };
    walk(calendar.get());
    return errors;
}

namespace {

// Undoes the folding of iCalendar, where a line that begins with a space or a tab continues the
// one before: "SUMMARY:ab" followed by " cd" becomes "SUMMARY:abcd". Working on bytes also rejoins
// a UTF-8 character that was split between two lines.
QList<QByteArray> unfolded(const QByteArray &text)
{
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Just the first character is dropped, as further spaces belong to the value. The test for
        // an empty list protects last() when the text itself begins with a space.
        if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t')))
            lines.last() += line.mid(1);
        else if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// Cuts at the first colon or semicolon, so "dtstart;TZID=X:2027" gives "DTSTART". A line with
// neither is returned whole, in capitals.
QByteArray nameOf(const QByteArray &line)
{
    qsizetype end = 0;
    while (end < line.size() && line.at(end) != ':' && line.at(end) != ';')
        ++end;
    return line.left(end).toUpper();
}

} // namespace

// Returns the unfolded lines of the first matching component, from its BEGIN to its END inclusive.
// An empty uid accepts the first of that kind; otherwise the exact line "UID:" plus uid must be
// among them.
QList<QByteArray> componentLines(const QByteArray &text, const QByteArray &component, const QByteArray &uid)
{
    const QList<QByteArray> lines = unfolded(text);
    for (qsizetype begin = 0; begin < lines.size(); ++begin) {
        if (lines[begin] != "BEGIN:" + component)
            continue;
        // Counts nested components, so the END of an alarm does not close the event around it:
        // BEGIN:VEVENT gives 1, BEGIN:VALARM 2, END:VALARM 1, and END:VEVENT reaches 0.
        int depth = 0;
        for (qsizetype end = begin; end < lines.size(); ++end) {
            if (lines[end].startsWith("BEGIN:"))
                ++depth;
            else if (lines[end].startsWith("END:") && --depth == 0) {
                const QList<QByteArray> found = lines.mid(begin, end - begin + 1);
                if (uid.isEmpty() || found.contains("UID:" + uid))
                    return found;
                // The block is complete but has another UID, so the outer loop goes on to look for
                // the next component of that kind.
                break;
            }
        }
    }
    return {};
}

::testing::AssertionResult keepsLines(const QList<QByteArray> &original, const QList<QByteArray> &written,
                                      const QList<QByteArray> &changed)
{
    // An empty original would otherwise pass without a single comparison. componentLines() returns
    // an empty list when it finds nothing, so a wrong UID is caught here.
    if (original.isEmpty() || written.isEmpty())
        return ::testing::AssertionFailure() << "no component to compare";
    // The original lines must appear in the written ones in the same order, but other lines may
    // stand between them. With A, B, C against A, X, B, C the check succeeds; against A, C, B it
    // fails at C, since the search for it starts behind B.
    qsizetype at = 0;
    for (const QByteArray &line : original) {
        // nameOf() returns capitals, so the names in changed have to be given in capitals as well.
        if (changed.contains(nameOf(line)))
            continue;
        const qsizetype found = written.indexOf(line, at);
        if (found < 0) {
            QByteArray shown;
            for (const QByteArray &each : written)
                shown += "\n  " + each;
            return ::testing::AssertionFailure()
                << "\"" << line.constData() << "\" is missing or out of its place in:" << shown.constData();
        }
        // Starting behind the match means that a line occurring twice in the original has to occur
        // twice in the written text.
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

// Passes a text through libical once, so that a comparison with a written file is not upset by
// differences that come from libical's own way of writing. Text that cannot be parsed gives an
// empty result.
QByteArray asLibicalWrites(const QByteArray &text)
{
    CIcalComponentPtr calendar(icalparser_parse_string(text.constData()));
    return calendar ? icalText(calendar.get()) : QByteArray();
}
