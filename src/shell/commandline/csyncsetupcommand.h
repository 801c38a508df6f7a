#pragma once

#include "ccommand.h"

#include "sync/ccaldavsession.h"

#include <vector>

/// plenvo --sync-setup <server address> --user <name>
///     [--tasks-calendar <name|address>] [--events-calendar <name|address>] [<data file>]
/// sets up the calendar account of a data file as Tools > Sync accounts
/// does: finds the user's calendars and lists them, takes the one named or
/// at the address given for the tasks and for the events, or creates a
/// calendar of that name ("Plenvo tasks" and "Plenvo events" when none is
/// given, unless the server has one of that name). The password is read as
/// --sync reads it, and kept in the secret store where one runs.
class CSyncSetupCommand : public CCommand
{
public:
    CSyncSetupCommand();

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;

private:
    /// The calendar for component as wanted (a name, an address, or empty
    /// for Plenvo's own), created when none of that name exists; false
    /// after saying why.
    bool chooseCalendar(CCalDavSession &session, const QString &component, const QString &wanted,
                        CCalendarCollection *chosen);

    QUrl m_server;
    std::vector<CCalendarCollection> m_found;
    QUrl m_home;
};
