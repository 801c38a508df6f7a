/*
 * Sets up the calendar account of a data file: checks the server address and user, logs in, lists
 * the calendars found, settles one for tasks and one for events, and stores the result.
 * checkArguments() has to run first, as it fills m_server, which the later steps use. Discovery
 * then fills m_found and m_home, from which chooseCalendar() picks a calendar or makes a new one.
 * The data file is written only when both choices have succeeded and differ, and the password is
 * kept last.
 */
#include "csyncsetupcommand.h"

#include "cerrorstreamprompt.h"
#include "csynccommand.h"

#include "store/cgendatabase.h"
#include "store/ctransaction.h"
#include "sync/cdavclient.h"
#include "sync/csecretstore.h"
#include "sync/csyncpassword.h"
#include "sync/csyncstate.h"
#include "tools/csyncsettings.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Whatever is not VTODO is called events; the callers here pass only VTODO or VEVENT.
QString kindName(const QString &component)
{
    return component == u"VTODO"_s ? u"tasks"_s : u"events"_s;
}

QString takes(const CCalendarCollection &calendar)
{
    if (calendar.accepts(u"VTODO"_s) && calendar.accepts(u"VEVENT"_s))
        return u"tasks and events"_s;
    if (calendar.accepts(u"VTODO"_s))
        return u"tasks"_s;
    // A calendar that takes neither kind is listed with its raw component names, so that the user
    // sees why it cannot be chosen.
    return calendar.accepts(u"VEVENT"_s) ? u"events"_s : calendar.components.join(u", "_s);
}

void print(const QString &line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
}

// Makes paths comparable: "/cal/home" and "/cal/home/" both give "/cal/home/", and an encoded
// "%20" equals a blank.
QString folderPath(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Fills in the scheme's usual port when the address names none, so that an https address without a
// port equals the same one with 443.
int portOf(const QUrl &url)
{
    return url.port(url.scheme() == u"https"_s ? 443 : 80);
}

} // namespace

CSyncSetupCommand::CSyncSetupCommand()
    : CCommand(u"--sync-setup", u"the server's address",
               {{u"user", true}, {u"tasks-calendar", true}, {u"events-calendar", true}})
{
}

// Returns the problem to report, or an empty string when the arguments will do. It also keeps the
// parsed address in m_server for execute() and chooseCalendar().
QString CSyncSetupCommand::checkArguments()
{
    m_server = CDavClient::addressFromUserInput(subject());
    if (const QString problem = CDavClient::addressProblem(m_server); !problem.isEmpty())
        return problem;
    if (value(u"user").trimmed().isEmpty())
        return u"--user is missing: give the user name on the server"_s;
    return QString();
}

// Tries three ways in order: an address is matched against the calendars found and then asked for
// at the server, a name is looked up among those found, and a name without a match is created.
// *chosen is usable only when true is returned.
bool CSyncSetupCommand::chooseCalendar(CCalDavSession &session, const QString &component, const QString &wanted,
                                       CCalendarCollection *chosen)
{
    const QString kind = kindName(component);
    // Every existing calendar passes through here, so none is chosen that does not accept the
    // component. On refusal *chosen stays untouched.
    auto take = [&](const CCalendarCollection &calendar) {
        if (!calendar.accepts(component)) {
            CErrorStreamPrompt::printError(
                u"The calendar \"%1\" does not take %2: choose another for them."_s.arg(calendar.displayName, kind));
            return false;
        }
        *chosen = calendar;
        return true;
    };
    // A full address or a path counts as an address, anything else as a name. A path such as
    // "/cal/a" is resolved against m_server and so gets its scheme and host; a calendar whose name
    // begins with "/" can only be given by address.
    if (wanted.contains(u"://"_s) || wanted.startsWith(u'/')) {
        const QUrl address = m_server.resolved(QUrl(wanted));
        for (const CCalendarCollection &calendar : m_found) {
            if (calendar.url.host().compare(address.host(), Qt::CaseInsensitive) == 0
                && folderPath(calendar.url) == folderPath(address))
                return take(calendar);
        }
        // A calendar another user shares is not among this user's own: it
        // is asked for at its address, on the account's server only, where
        // the login goes anyway.
        const bool sameServer = address.scheme() == m_server.scheme()
            && address.host().compare(m_server.host(), Qt::CaseInsensitive) == 0 && portOf(address) == portOf(m_server);
        std::vector<CCalendarCollection> described;
        std::vector<bool> gone;
        // Only one address is asked for, so the first entry of each list belongs to it. sameServer
        // is tested first: for another server no request is made at all.
        if (sameServer && session.properties({address}, &described, &gone) && !described.empty() && !gone.front()) {
            CCalendarCollection shared = described.front();
            // The address the user gave is the one that is kept and later stored, whatever the
            // description carries.
            shared.url = address;
            if (shared.displayName.isEmpty())
                shared.displayName = folderPath(address);
            print(u"The shared calendar \"%1\" for the %2: %3"_s.arg(shared.displayName, kind,
                                                                     address.toDisplayString()));
            return take(shared);
        }
        CErrorStreamPrompt::printError(
            u"The server has no calendar at %1 (its calendars are listed above)."_s.arg(address.toDisplayString()));
        return false;
    }
    // The default name depends on the component, so that without options tasks and events get a
    // calendar each.
    const QString name = !wanted.isEmpty() ? wanted : component == u"VTODO"_s ? u"Plenvo tasks"_s : u"Plenvo events"_s;
    // These pointers point into m_found and hold only while it does not grow; the push_back below
    // comes after their last use.
    std::vector<const CCalendarCollection *> named;
    for (const CCalendarCollection &calendar : m_found) {
        if (calendar.displayName == name)
            named.push_back(&calendar);
    }
    if (named.size() > 1) {
        CErrorStreamPrompt::printError(
            u"%1 calendars are called \"%2\": give the address of the one for the %3."_s.arg(named.size())
                .arg(name, kind));
        return false;
    }
    // Names are compared exactly, including case. A single match of the wrong kind is refused by
    // take() and no second calendar of that name is made.
    if (named.size() == 1)
        return take(*named.front());
    if (!session.makeCalendar(m_home, name, component, chosen)) {
        CErrorStreamPrompt::printError(session.error());
        return false;
    }
    print(u"Created the calendar \"%1\" for the %2: %3"_s.arg(name, kind, chosen->url.toDisplayString()));
    // The next choice must see the new calendar: with "Work" given for both tasks and events, the
    // second call finds the one just created instead of making another.
    m_found.push_back(*chosen);
    return true;
}

int CSyncSetupCommand::execute(CGenDatabase &db, const QString &dataFile)
{
    const QString user = value(u"user").trimmed();
    const QString server = m_server.toString();
    QString password;
    if (!commandLinePassword(server, user, &password))
        return fail(u"No password was given: nothing was set up."_s);

    // The client refers to the server by the address as parsed, while the account and the password
    // key use its text form from server.
    CDavClient client({m_server, user, password, {}});
    client.setTimeout(CSyncSettings::timeoutSeconds() * 1000);
    CCalDavSession session(client);
    if (!session.discover(&m_found, &m_home)) {
        QString message = session.error();
        // A certificate that is not trusted is reported with its fingerprint, so that the user can
        // compare it before accepting it.
        if (!session.lastReply().untrustedFingerprint.isEmpty())
            message += u" The certificate's SHA-256 fingerprint is %1; accept it in Tools > Sync accounts."_s.arg(
                session.lastReply().untrustedFingerprint);
        return fail(message + u" Nothing was set up."_s);
    }
    print(CCalDavSession::foundText(int(m_found.size()), m_server.host()));
    for (const CCalendarCollection &calendar : m_found)
        print(u"  %1 (%2): %3"_s.arg(calendar.displayName, takes(calendar), calendar.url.toDisplayString()));

    CCalendarCollection tasks;
    CCalendarCollection events;
    // The tasks come first, and when their choice fails no events calendar is looked for or
    // created.
    if (!chooseCalendar(session, u"VTODO"_s, value(u"tasks-calendar"), &tasks)
        || !chooseCalendar(session, u"VEVENT"_s, value(u"events-calendar"), &events))
        return fail(u"Nothing was set up."_s);
    // One calendar that accepts both kinds could pass both choices, so the addresses are compared
    // before anything is stored.
    if (tasks.url == events.url)
        return fail(u"Choose two different calendars for the tasks and the events. Nothing was set up."_s);

    CSyncState state(db);
    // The account and its two collections are written in one transaction, and the first write that
    // fails skips the rest.
    const bool stored = runInTransaction(db, [&] {
        return state.writeAccount({server, user, {}})
            && state.setCollection({0, u"VTODO"_s, tasks.url.toString(), tasks.displayName, tasks.color, {}, {}})
            && state.setCollection({0, u"VEVENT"_s, events.url.toString(), events.displayName, events.color, {}, {}});
    });
    if (!stored)
        return fail(u"Cannot store the account in %1: %2"_s.arg(dataFile, db.error()->message()));
    QString why;
    // A password that cannot be kept does not undo the setup: the account is already stored, and
    // the command still ends with Done.
    if (!secretStoreIsSessionOnly()
        && !programSecretStore().write(CSecretStore::accountKey(server, user), password, &why))
        CErrorStreamPrompt::printError(
            u"The password is not kept (%1): --sync reads it from standard input."_s.arg(why));
    print(u"%1 syncs its tasks with \"%2\" and its events with \"%3\" as %4 on %5."_s.arg(dataFile, tasks.displayName,
                                                                                          events.displayName, user,
                                                                                          m_server.host()));
    return Done;
}
