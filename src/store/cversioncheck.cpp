/*
 * Works out which version an open data file is of and upgrades it in place. CheckVersion fills in
 * the fixed rows, reads the version, runs each step that the version calls for and last writes the
 * current version into tVersion. Versions are compared as plain strings, which holds because each
 * has the same fixed width. The steps run in transactions of their own, so those done before a
 * failure stay stored. The methods share the record set m_rs: whoever opens it replaces what the
 * one before left there.
 */
#include "cversioncheck.h"

#include "cbackupstore.h"
#include "cgendatabase.h"
#include "cgenrecordset.h"
#include "cprompt.h"
#include "store/ceventrecord.h"
#include "store/ctransaction.h"

#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct UpgradeStep {
    const char16_t *appliesBelow;
    int number;
};

// Must stay in ascending order, as CheckVersion runs the steps as they stand here. A file runs
// each step whose bound lies above its own version: one of 01.01.02 skips steps 1 to 3 and runs 4
// to 7.
constexpr std::array<UpgradeStep, 7> upgradeSteps = {{
    {u"01.01.00", 1},
    {u"01.01.01", 2},
    {u"01.01.02", 3},
    {u"01.02.00", 4},
    {u"01.04.00", 5},
    {u"01.05.00", 6},
    {u"01.06.00", 7},
}};

/// The tables of a file of version 01.05.00.
const QStringList tablesOf0105 = {
    u"tAlarmClaim"_s, u"tAlarme"_s,      u"tCollaborateur"_s, u"tEvent"_s,       u"tEventEnd"_s,       u"tIcalSource"_s,
    u"tIcalUid"_s,    u"tLogTache"_s,    u"tPeriodique"_s,    u"tPrint"_s,       u"tPrintAgenda"_s,    u"tPrintAlarm"_s,
    u"tPrintCst"_s,   u"tPrintTodo"_s,   u"tProjet"_s,        u"tSyncAccount"_s, u"tSyncCollection"_s, u"tSyncItem"_s,
    u"tTache"_s,      u"tTacheChange"_s, u"tTacheDue"_s,      u"tVersion"_s,
};

const QString versionQuery = u"SELECT tVersion.[strVersion] FROM tVersion"_s;

// Two digits in each group make the order of strings the order of versions: 01.09.00 sorts before
// 01.10.00, which 01.9.00 would not.
bool looksLikeVersion(const QString &text)
{
    static const QRegularExpression version(u"^\\d\\d\\.\\d\\d\\.\\d\\d$"_s);
    return version.match(text).hasMatch();
}

/// "DD.MM.YY", then from 14 characters on "DD.MM.YY hh:mm": the day, month
/// and two-digit year (before 70 in this century) and the hour and minute at
/// their places. The time is 00:00 in a shorter text.
bool readAtFixedPlaces(const QString &text, QDateTime &moment)
{
    const int year = CGenRecordSet::toInt(text.mid(6, 2));
    // "05.03.99 14:30" gives 5 March 1999 here and 14:30 below; a year of 05 would give 2005.
    const QDate day(year < 70 ? 2000 + year : 1900 + year, CGenRecordSet::toInt(text.mid(3, 2)),
                    CGenRecordSet::toInt(text.mid(0, 2)));
    QTime time(0, 0);
    if (text.size() >= 14)
        time = QTime(CGenRecordSet::toInt(text.mid(9, 2)), CGenRecordSet::toInt(text.mid(12, 2)));
    // A text that gives no real day or time is refused before moment is written, so the caller's
    // value stays as it was.
    if (!day.isValid() || !time.isValid())
        return false;
    moment = QDateTime(day, time);
    return true;
}

} // namespace

CVersionCheck::CVersionCheck(CGenDatabase &db, CPrompt &prompt, const QString &templatePath)
    : m_db(db)
    , m_prompt(prompt)
    , m_templatePath(templatePath)
{
}

// Defined here because the header only declares CGenRecordSet, and the unique_ptr member needs the
// complete type to delete it.
CVersionCheck::~CVersionCheck() = default;

QString CVersionCheck::currentVersion()
{
    // Has to equal the last bound in upgradeSteps: a file marked with it must have no step left to
    // run.
    return u"01.06.00"_s;
}

// False stands for a refused question as well as for a failed read, backup or write. A refusal
// comes after the priority texts and tVersion have been seen to, so those remain.
bool CVersionCheck::CheckVersion()
{
    if (!addPriorityTexts())
        return false;
    // Comes before readVersion, which opens tVersion and may add its row.
    if (!m_db.CopyTableDef(m_templatePath, u"tVersion"_s, false))
        return false;

    QString version;
    if (!readVersion(&version))
        return false;

    bool asked = false;
    for (const UpgradeStep &step : upgradeSteps) {
        if (version >= QString::fromUtf16(step.appliesBelow))
            continue;
        // The question and the backup come once, ahead of the first step that applies; a file that
        // needs no step meets neither.
        if (!asked) {
            if (!m_prompt.askYesNo(
                    u"Your file version is older than the program one. Do you want to update your file?"_s))
                return false;
            asked = true;
            if (!backUpBeforeBulkChange(m_db.path(), m_prompt))
                return false;
        }
        // The version row still holds the old version when a step fails, so the next run starts
        // again from the same step.
        if (!runStep(step.number))
            return false;
    }

    // A step may have used m_rs for other rows, so the version row is opened anew.
    if (!m_db.OpenFirst(m_rs, versionQuery))
        return false;
    // The second test catches a malformed text that happens to sort after the current version. A
    // well-formed newer version passes both tests and is left alone.
    if (m_rs->GetField(0) < currentVersion() || !looksLikeVersion(m_rs->GetField(0))) {
        if (!m_db.Edit(m_rs.get()))
            return false;
        m_rs->SetField(0, currentVersion());
        if (!m_db.Update(m_rs.get()))
            return false;
    }
    return true;
}

int CVersionCheck::isDataFile(CGenDatabase &db)
{
    const int count = db.CountRows(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                                   "('tTache', 'tProjet', 'tCollaborateur', 'tAlarme', 'tLogTache')"_s);
    // A table name occurs once in sqlite_master, so five rows mean that all five tables are there.
    // A failed count stays apart as -1, so that an unreadable file is not taken for a foreign one.
    return count < 0 ? -1 : count == 5 ? 1 : 0;
}

// Goes from the oldest change to the newest and answers with the version before the first one
// missing. A file with tEvent and a matching tPrintAgenda but a differing tPrintAlarm is 01.01.01,
// so CheckVersion begins with step 3, which copies that table.
QString CVersionCheck::versionFromTables(CGenDatabase &db, const QString &templatePath)
{
    // Without the test for empty, a table missing from both the file and the template would pass
    // as alike.
    auto likeTemplate = [&](const QString &table) {
        const QStringList columns = db.TableColumns(table);
        return !columns.isEmpty() && columns == CGenDatabase::TableColumnsIn(templatePath, table);
    };
    // What each upgrade step brought, from the first on.
    if (db.TableColumns(u"tEvent"_s).isEmpty())
        return u"01.00.00"_s;
    if (!likeTemplate(u"tPrintAgenda"_s))
        return u"01.01.00"_s;
    if (!likeTemplate(u"tPrintAlarm"_s))
        return u"01.01.01"_s;
    if (!likeTemplate(u"tPrintTodo"_s) || !likeTemplate(u"tPeriodique"_s))
        return u"01.01.02"_s;
    if (db.Exists(u"SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'ixTacheStatusProjetQui'"_s) != 1)
        return u"01.02.00"_s;
    // 01.05.00 and later add tables only: a file lacking one of 01.05.00 is
    // older, one lacking only later tables is of 01.05.00.
    const QStringList templateTables = CGenDatabase::TableNamesIn(templatePath);
    QString version = currentVersion();
    for (const QString &table : templateTables) {
        if (!db.TableColumns(table).isEmpty())
            continue;
        if (tablesOf0105.contains(table))
            return u"01.04.00"_s;
        // Lowers the answer without ending the loop, because a table of 01.05.00 may still turn
        // out to be missing further on, and that makes the file older.
        version = u"01.05.00"_s;
    }
    return version;
}

QString CVersionCheck::fileVersion(CGenDatabase &db, const QString &templatePath)
{
    const int hasTable = db.Exists(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'tVersion'"_s);
    if (hasTable == 1) {
        std::unique_ptr<CGenRecordSet> rs;
        // An empty result means that the version could not be read, and readVersion turns it into
        // a failure; a missing or malformed row goes on to the tables instead.
        if (!db.OpenRecordset(rs, versionQuery))
            return QString();
        if (db.MoveFirst(rs.get()) && looksLikeVersion(rs->GetField(0)))
            return rs->GetField(0);
    }
    return versionFromTables(db, templatePath);
}

bool CVersionCheck::addPriorityTexts()
{
    static const std::array<QString, 3> texts = {u"++"_s, QString(), u"-"_s};
    return runInTransaction(m_db, [this] {
        for (int code = 1; code <= 3; ++code) {
            if (!m_db.OpenRecordset(m_rs,
                                    u"SELECT tPrintCst.ID, tPrintCst.strText FROM tPrintCst WHERE (tPrintCst.ID = ?)"_s,
                                    QVariantList{code}))
                return false;
            // A row that exists keeps its text, whatever it is; only missing codes are added.
            if (m_db.MoveFirst(m_rs.get()))
                continue;
            if (!m_db.AddNewRow(m_rs, u"tPrintCst"_s))
                return false;
            m_rs->SetFieldInt(0, code);
            m_rs->SetField(1, texts[code - 1]);
            if (!m_db.Update(m_rs.get()))
                return false;
        }
        return true;
    });
}

bool CVersionCheck::readVersion(QString *version)
{
    *version = fileVersion(m_db, m_templatePath);
    if (version->isEmpty() || !m_db.OpenRecordset(m_rs, versionQuery))
        return false;
    if (m_db.MoveFirst(m_rs.get()))
        return true;
    // The row the version is written into once the file is up to date.
    if (!m_db.AddNewRow(m_rs, u"tVersion"_s))
        return false;
    // Stores the version found, not the current one, so that a refused question or a failed step
    // leaves the file marked with its real age.
    m_rs->SetField(0, *version);
    return m_db.Update(m_rs.get()) != 0;
}

bool CVersionCheck::runStep(int step)
{
    return runInTransaction(m_db, [this, step] {
        switch (step) {
        case 1:
            // Both parts share one transaction: the tasks are deleted only if the events made from
            // them are stored as well.
            return m_db.CopyTableDef(m_templatePath, u"tEvent"_s, false) && moveRepeatingAlarmsToEvents();
        case 2:
            return m_db.CopyTableDef(m_templatePath, u"tPrintAgenda"_s, true) != 0;
        case 3:
            return m_db.CopyTableDef(m_templatePath, u"tPrintAlarm"_s, true) != 0;
        case 4:
            return m_db.CopyTableDef(m_templatePath, u"tPrintTodo"_s, true)
                && m_db.CopyTableDef(m_templatePath, u"tPeriodique"_s, true);
        case 5:
        case 6:
        case 7:
            // 01.04.00 and later add tables, indexes and triggers only;
            // whatever of the template's schema the file lacks is created.
            return m_db.CopyMissingDefs(m_templatePath) != 0;
        }
        // A number in upgradeSteps without a case here fails, which keeps CheckVersion from
        // marking the file as current.
        return false;
    });
}

// Turns each task with a repeating alarm into an event that keeps the alarm's ID, then deletes the
// task. The inner joins leave out a task whose alarm or collaborator row is missing; it stays a
// task. Relies on the transaction of runStep to undo a partial move.
bool CVersionCheck::moveRepeatingAlarmsToEvents()
{
    if (!m_db.OpenRecordset(m_rs,
                            u"SELECT tTache.Tache, tTache.Description, tTache.Importance, tCollaborateur.Initiales, "
                            "tTache.Alarme, tAlarme.DateAlarme, tAlarme.Periode, tAlarme.Parametre, tTache.ID "
                            "FROM (tTache INNER JOIN tAlarme ON tTache.Alarme = tAlarme.ID) INNER JOIN tCollaborateur "
                            "ON tTache.Qui = tCollaborateur.ID WHERE (tAlarme.Periode<>0)"_s))
        return false;
    // The loop owns the set it walks, and m_rs is left null for its next user.
    const std::unique_ptr<CGenRecordSet> tasks = std::move(m_rs);
    while (m_db.Next(tasks.get())) {
        CEventRecord event;
        event.eventText = tasks->GetField(0);
        event.description = tasks->GetField(1);
        event.priority = tasks->GetFieldInt(2);
        event.nickname = tasks->GetField(3);
        event.alarmId = tasks->GetFieldInt(4);

        // Files of that age hold the alarm time in the form the engine wrote
        // (DD.MM.YY hh:mm:ss); the tolerant parser reads it in every form, and
        // what it refuses (no seconds, say) is read at the form's fixed places.
        const QString when = tasks->GetField(5);
        QDateTime moment;
        if (when.trimmed().size() >= 8
            && (m_dates.ParseDateText(when, moment) || readAtFixedPlaces(when.trimmed(), moment))) {
            // The length decides whether there is a time: "05.03.99" has 8 characters and gives
            // midnight with event.time unset, "05.03.99 14:30" has 14 and sets both.
            event.date = QDateTime(moment.date(), QTime(0, 0));
            if (when.trimmed().size() >= 14) {
                event.date = moment;
                event.time = moment.toString(u"HH:mm"_s);
            }
        }
        bool changed = false;
        if (!event.SaveRow(m_db, changed, true))
            return false;
        // Deleted after its event is saved, by the ID in the last column of the query.
        if (!m_db.DeleteWhere(u"tTache"_s, u"ID"_s, tasks->GetFieldInt(8)))
            return false;
    }
    return true;
}
