#pragma once

#include "cicalattendee.h"
#include "cicalmapping.h"
#include "cicaltime.h"

#include <QDateTime>
#include <QList>
#include <QString>

/// What one VTODO or VEVENT holds for the data file, read from its libical
/// component into plain values: made without the database (in any one
/// thread), written without libical.
struct CIcalPrepared {
    /// The values of the component, read once.
    struct Draft {
        bool isEvent = false;
        QString uid;
        QString summary;
        QString description;
        int priority = 2;
        QString nickname;
        QString userName;
        /// Its ATTENDEEs in order: the first that names a user of the file
        /// is its user, before the nickname.
        QList<CIcalAttendee> attendees;
        QString projectPath;
        /// The UID its RELATED-TO names as its parent (RELTYPE=PARENT, or
        /// no RELTYPE), and whether X-PLENVO-KIND marks it a project.
        QString parentUid;
        bool markedProject = false;
        CIcalTime::Read start;
        CIcalTime::Read due;
        /// An event's seconds from its start to its end (DTEND or DURATION),
        /// 0 when it has neither.
        qint64 length = 0;
        int status = 1;
        QDateTime completed;
        QString changed;
        int number = 0;
        QString logDay;
        bool isLog = false;
        QString daysBefore;
        QString lastCopy;
        /// X-PLENVO-REPEAT: "COMPLETION" for a todo that repeats from completion.
        QString repeat;
        // the first alarm
        bool hasAlarm = false;
        bool alarmAbsolute = false;
        QDateTime alarmMoment; // absolute
        int alarmOffset = 0;   // relative: seconds from the start (or end)
        int alarmUnit = 0;     // and as the event dialog's interval,
        int alarmAmount = 0;   // 0 and 0 when it is none
        bool alarmFromEnd = false;
        // what the item tells of its alarm's state (local; invalid: nothing)
        QDateTime alarmAcknowledged;
        QDateTime alarmSnoozed;
        bool zoneUnknown = false;
    };
    /// A periodic rule that an RRULE maps to exactly.
    struct Rule {
        int periodicity = 0;
        int param1 = 0;
        int param2 = 0;

        bool operator==(const Rule &) const = default;
    };
    /// One occurrence of a recurring component no rule can hold.
    struct Occurrence {
        QString key; // its RECURRENCE-ID text
        CIcalTime::Read start;
    };

    CIcalPreview::What what = CIcalPreview::Skipped;
    Draft draft;
    Rule rule; // PeriodicTodo and PeriodicEvent
    /// A changed occurrence (RECURRENCE-ID), and the key it is stored under.
    bool changedOccurrence = false;
    QString recurrence;
    /// Occurrences: the distinct ones within the window, whether the window
    /// held more than were taken, and whether the component has a start.
    QList<Occurrence> occurrences;
    bool occurrencesCut = false;
    bool hasStart = false;
    /// What reading counted (skipped properties, alarms, components; notes).
    CIcalApplyReport counted;
    /// The text the component came with, kept for its item when given (see
    /// CIcalSources).
    QByteArray source;
};
