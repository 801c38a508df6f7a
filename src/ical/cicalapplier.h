#pragma once

#include "store/cquery.h"

#include "cicalcomponent.h"
#include "cicaldraftreader.h"
#include "cicalmapping.h"
#include "cicalprepared.h"
#include "cicaluids.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class CGenDatabase;
class CIcalDirectory;
class CIcalSources;

/// Writes what iCalendar components hold, read into drafts by
/// CIcalDraftReader, into the rows of a data file (see CIcalMapping for the
/// mapping). Every write belongs in the caller's transaction.
class CIcalApplier
{
public:
    using Options = CIcalApplyOptions;

    CIcalApplier(CGenDatabase &db, CIcalDirectory &directory, CIcalUids &uids, CIcalSources &sources);

    /// CIcalDraftReader::prepare() then write().
    bool apply(icalcomponent *component, icalcomponent *calendar, const Options &options, CIcalApplyReport &report);
    /// Writes what CIcalDraftReader::prepare() read, with the database alone, and keeps the
    /// text it came with when prepared holds one.
    bool write(const CIcalPrepared &prepared, const Options &options, CIcalApplyReport &report);
    CIcalPreview preview(icalcomponent *component, icalcomponent *calendar, const Options &options);
    bool removeByUid(const QString &uid, int *removed);

    QString errorText() const { return m_errorText; }

    /// Ends what the kept statements read (see CQueryCache).
    void resetStatements() { m_queries.resetAll(); }

private:
    using Draft = CIcalPrepared::Draft;
    using Rule = CIcalPrepared::Rule;

    /// The item stored under uid (and recurrence), if any.
    std::optional<CIcalItem> stored(const QString &uid, const QString &recurrence = QString());
    /// The row ID of held when it is of kind, else 0 (a new row is added).
    static int presentAs(const std::optional<CIcalItem> &held, CIcalKind kind);

    struct RowSql;
    static const RowSql taskRow;
    static const RowSql logRow;
    static const RowSql eventRow;
    static const RowSql ruleRow;
    /// Updates row presentId of sql's table, or adds a row whose UID is the
    /// draft's (a new one when it has none) with recurrence; bindColumns
    /// binds the columns. *rowId is the row's ID.
    template<typename Bind>
    bool writeRow(const RowSql &sql, CIcalKind kind, int presentId, const Draft &draft, const QString &recurrence,
                  CIcalApplyReport &report, Bind bindColumns, int *rowId = nullptr);
    /// Stores the end of event eventId (none when lastDay is empty) and the
    /// due time of task taskId (none when empty).
    bool writeEventEnd(int eventId, const QString &lastDay, const QString &endTime);
    bool writeDueTime(int taskId, const QString &time);

    bool writeTask(const Draft &draft, const QString &recurrence, const QDate &due,
                   const std::optional<CIcalItem> &held, CIcalApplyReport &report);
    bool writeLogTask(const Draft &draft, const std::optional<CIcalItem> &held, CIcalApplyReport &report);
    bool writeEvent(const Draft &draft, const QString &recurrence, const QDateTime &start, bool timed,
                    const std::optional<CIcalItem> &held, CIcalApplyReport &report);
    bool writeRule(const Draft &draft, const Rule &rule, const std::optional<CIcalItem> &held,
                   CIcalApplyReport &report);
    bool writeOccurrences(const CIcalPrepared &prepared, CIcalApplyReport &report);
    /// The occurrences of periodic todo ruleId due from from up to until
    /// (not included; none when until is not after from) were done by
    /// another program: the tasks already copied of them are marked done.
    /// *lastCopy is the rule's last copy day, moved past the others so that
    /// they are not copied. False on a failed read or write.
    bool completeOccurrences(int ruleId, const QDate &from, const QDate &until, QDate *lastCopy);
    /// A done todo new to the file that is the done copy of an occurrence
    /// of a periodic todo made elsewhere: *taken when a task copied here of
    /// that occurrence is it, which is then marked done.
    bool takeDoneCopy(const Draft &draft, bool *taken, CIcalApplyReport &report);
    /// A RECURRENCE-ID todo of periodic todo ruleId: a done one marks that
    /// occurrence done; any other is skipped.
    bool writeRuleOccurrence(const Draft &draft, const QString &recurrence, int ruleId, CIcalApplyReport &report);
    /// A project: the one under the draft's UID renamed and moved, or one
    /// found or made under its parent. A todo of another program that has
    /// children, still to do, is also a task in the project made of it.
    bool writeProject(const Draft &draft, const std::optional<CIcalItem> &held, CIcalApplyReport &report);
    /// The project the draft's RELATED-TO names, 0 when it names none here.
    int linkedProject(const Draft &draft);
    /// write() but the keeping of the text.
    bool writeItems(const CIcalPrepared &prepared, CIcalApplyReport &report);

    /// The moment draft's alarm falls due for an item starting at start
    /// (ending at end); invalid when it has none.
    static QDateTime triggerOf(const Draft &draft, const QDateTime &start, const QDateTime &end);
    /// The moment the row's alarm is to ring for the alarm falling due at
    /// trigger, after what the item tells of its state: invalid when there
    /// is none, it was dealt with, or it has passed (counted) other than at
    /// held, the moment the item's alarm row waits for.
    QDateTime alarmFor(const Draft &draft, const QDateTime &trigger, const QDateTime &held, CIcalApplyReport &report);
    /// Stores what draft tells of the alarm state of item itemId of kind
    /// (trigger: the moment its alarm fell due), or removes what a present
    /// item held when draft tells nothing.
    bool writeAck(CIcalKind kind, int itemId, bool present, const Draft &draft, const QDateTime &trigger);
    /// Writes alarm row existing (0 for a new one) with moment, or deletes
    /// it when moment is invalid; the row's ID in *id (0 for none).
    bool writeAlarm(int existing, const QDateTime &moment, int unit, int amount, int *id);
    int userOf(const Draft &draft);
    int projectOf(const Draft &draft);
    bool fail(const QString &message);

    CQueryCache m_queries;
    CIcalDirectory &m_directory;
    CIcalUids &m_uids;
    CIcalSources &m_sources;
    QString m_writtenUid; // of the row writeRow wrote last
    Options m_options;
    QString m_errorText;
};
