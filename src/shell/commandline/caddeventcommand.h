#pragma once

#include "ccommand.h"

/// plenvo --add-event TEXT --at DATE-TIME [--until DATE-TIME | --for MINUTES]
///     [--all-day] [--alarm-before MINUTES] [--priority 1-3] [--user NICK]
///     [--description TEXT] [<data file>]
/// adds an event as the event dialog does; with --all-day, --at may be a
/// day alone and --until names the last day. An alarm rings the given
/// minutes before the start (00:00 of the day for an all-day event). Prints
/// the day and time of the event, with its end when it has one.
class CAddEventCommand : public CCommand
{
public:
    CAddEventCommand();

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;

private:
    /// Reads --until or --for into m_end; the message for the user when
    /// they are wrong.
    QString checkEnd();

    QDateTime m_start;
    QDateTime m_end; // invalid without an end
    int m_priority = 2;
    std::optional<int> m_alarmBefore;
};
