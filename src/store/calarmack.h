#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class CGenDatabase;

/// The last acknowledgement of one item's alarm (a row of tAlarmAck): what
/// other calendar programs are told, and told us, of an alarm that rang.
/// The alarm row itself (tAlarme) says whether and when the item rings next.
struct CAlarmAck {
    enum Kind { Task = 1, Event = 2 };

    QDateTime alarm;        // the moment that rang
    QDateTime acknowledged; // when it was dealt with; invalid when unknown
    QDateTime snoozed;      // the moment it was put off to; invalid when it was not

    /// The row of kind and item. Empty when there is none, it cannot be
    /// read, or the file has no such table (one of an older version).
    static std::optional<CAlarmAck> read(CGenDatabase &db, int kind, int item);
    /// Stores what dealing now with the alarm of kind and item that rang at
    /// ringing (its DateAlarme text) leaves: acknowledged, or put off to
    /// snoozedTo when that is valid. An alarm that rang again after being
    /// put off keeps the moment it first rang. Call it inside the
    /// transaction of the change. True when stored, or when the file has no
    /// such table; false on a failed write.
    static bool record(CGenDatabase &db, int kind, int item, const QString &ringing, const QDateTime &now,
                       const QDateTime &snoozedTo);

    /// The form of the table's moments, that of tAlarme.DateAlarme.
    static QString momentText(const QDateTime &moment);
    /// A moment of the table (or a DateAlarme text); invalid for an empty or
    /// unreadable text.
    static QDateTime momentOf(const QString &text);
};
