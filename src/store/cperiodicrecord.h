#pragma once

#include "store/clistrow.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

/// One rule of tPeriodique in memory: a periodic todo (kind 0) or periodic
/// event (kind 1) that recurs daily, weekly, monthly or yearly. Loaded from
/// the columns of selectText(kind) by position: 0 ID, 1 Type, 2 ProjetID,
/// 3 Prio, 4 Tache, 5 Description, 6 Initiales, 7 Alarme, 8 Periodicite,
/// 9 Param1, 10 Param2, 11 Heure, 12 JourAvantCopie, 13 DateDerniereCopie,
/// 14 Nom and 15 the mode of tPeriodiqueRepeat (todos only).
class CPeriodicRecord : public CListRow
{
public:
    enum Kind { Todo = 0, Event = 1 };
    enum Periodicity { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

    /// A new rule of the given kind; a todo rule fills the given project.
    /// Its last copy date is now, so its first occurrence falls after today.
    explicit CPeriodicRecord(int kind = Todo, int projectId = 0);

    /// Compares the rule's values and the day of its last copy; the display
    /// texts are left out.
    bool Equals(const CListRow &other) const override;
    void CopyFrom(const CListRow &other) override;
    bool LoadRow(const CGenRecordSet &rs) override;
    /// Writes the rule to tPeriodique, adding its row when isNew. changed is
    /// always cleared: a rule never moves in its list. Fails without writing
    /// anything when no user has the rule's nickname.
    bool SaveRow(CGenDatabase &db, bool &changed, bool isNew) override;
    /// Reads the rule's stored values again by its ID; false when the rule,
    /// its user or (for a todo rule) its project is gone.
    bool reload(CGenDatabase &db);
    /// Takes each value in which edited differs from before (see saveEdits).
    void takeEdits(const CPeriodicRecord &edited, const CPeriodicRecord &before);

    /// Rebuilds the display text and the periodicity text from the values;
    /// LoadRow does it, an editor calls it after changing them.
    void updateTexts();

    /// The due date of the occurrence after the last copied one, at 00:00,
    /// and whether it is to be copied today: when it lies at most days
    /// before ahead (an occurrence already past is always copied). False
    /// too when the rule's day never occurs (a day a month never has).
    bool NextOccurrence(QDateTime &dueDate) const;
    bool NextOccurrence(const QDate &today, QDateTime &dueDate) const;
    /// Creates the task (in the rule's project, under topProjectId) or the
    /// event of the occurrence due on dueDate, with an alarm when the rule
    /// asks for one: a task's at 00:00 of its day, an event's at its time,
    /// or 08:00 for an all-day event. Then the last copy date becomes
    /// dueDate. Returns false when a row could not be written; the caller's
    /// transaction then keeps nothing.
    bool CopyOccurrence(CGenDatabase &db, const QDateTime &dueDate, int topProjectId);

    /// The select list and joins of the rules of one kind; todo rules are
    /// joined with tProjet, so a rule whose project is gone is not read.
    static QString selectText(int kind);
    /// "Monday" ... "Sunday" by weekday index 0 to 6.
    static const QStringList &weekdayNames();
    /// "January" ... "December" by month index 0 to 11.
    static const QStringList &monthNames();
    /// "Daily", "Weekly: Monday", "Monthly: day 5", "Yearly: 14, February";
    /// empty for an unknown periodicity.
    static QString periodicityText(int periodicity, int param1, int param2);
    /// The days before its due date that an occurrence of a new rule of
    /// periodicity is copied into the lists, as the periodic dialog proposes.
    static int defaultDaysBefore(int periodicity);
    /// The due day of the occurrence after last of a rule of periodicity
    /// with param1 and param2; invalid when last is or the day never comes.
    static QDate nextDueDay(int periodicity, int param1, int param2, const QDate &last);
    /// tPeriodiqueRepeat.Mode of a rule that repeats from completion.
    static constexpr int repeatFromCompletion = 1;

    int id = 0;
    int kind = Todo;
    int projectId = 0;
    int priority = 2; // 1 high, 2 normal, 3 low
    QString text;
    QString description;
    QString nickname;
    int alarmFlag = 0; // non-zero: every occurrence gets an alarm
    int periodicity = Daily;
    int param1 = 0; // weekday 0 = Monday, day of the month, or 0
    int param2 = 0; // yearly: month 0 = January; otherwise 0
    QString time;   // events: "%H:%M", empty for all day
    int daysBefore = 1;
    QDateTime lastCopyDate; // due date of the last occurrence copied
    /// A todo that repeats from completion (tPeriodiqueRepeat): its next
    /// occurrence is copied only when no copy of it is open, and those that
    /// came while one was open are not made. Otherwise it repeats from its
    /// due dates.
    bool fromCompletion = false;
    /// Set by LoadRow when a stored value lay outside what the dialog
    /// accepts and was brought into range.
    bool outOfRange = false;

    /// What the dialog accepts: days before the due date, day of the month.
    static constexpr int mostDaysBefore = 1000;
    static constexpr int mostDayNumber = 31;
    QString projectName;
    QString displayText;
    QString periodicityDisplay;

private:
    QDate nextDueDay() const;
    /// Writes fromCompletion to tPeriodiqueRepeat.
    bool saveRepeat(CGenDatabase &db) const;
    bool copyTask(CGenDatabase &db, const QDateTime &dueDate, int topProjectId) const;
    bool copyEvent(CGenDatabase &db, const QDateTime &dueDate) const;
};
