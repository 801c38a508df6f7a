/*
 * Syncs one data file with the calendar account stored in it and turns the outcome into messages
 * and an exit code. The account is read first, because its server and user name are what the
 * password is looked up by. The password then comes from the secret store or standard input, the
 * job runs, and its report decides what is printed. Failures go through CErrorStreamPrompt and the
 * summary of a good sync to standard output. The setup command gets its password through
 * commandLinePassword() too.
 */
#include "csynccommand.h"

#include "cerrorstreamprompt.h"
#include "core/csettings.h"
#include "store/cgendatabase.h"
#include "sync/cdavclient.h"
#include "sync/csecretstore.h"
#include "sync/csyncjob.h"
#include "sync/csyncpassword.h"
#include "tools/csyncsettings.h"

#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One line of standard input, without echo on a terminal.
bool readPassword(const QString &prompt, QString *password)
{
    // Piped input gets neither a prompt nor a change of terminal settings, so a script can feed
    // the password in.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
        std::fflush(stderr);
        // The settings found here are put back after the read; without that the shell would stay
        // without echo when the command ends.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter the user typed was not echoed either, so the cursor is moved to a new line
        // here.
        std::fprintf(stderr, "\n");
    }
    // getline removes the line feed only: a line ending in CR LF would leave "abc\r" as the
    // password instead of "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *password = QString::fromStdString(line);
    // An empty line counts as no password. A last line without a line feed still counts, as
    // getline succeeds once it has read a character.
    return got && !password->isEmpty();
}

} // namespace

bool commandLinePassword(const QString &server, const QString &user, QString *password)
{
    const QString who = user + u" on "_s + server;
    QString why;
    // Only Found returns here. NotFound words its own reason, while Unavailable keeps what read()
    // left in why; both go on to standard input.
    switch (programSecretStore().read(CSecretStore::accountKey(server, user), password, &why)) {
    case CSecretStore::Result::Found:
        return true;
    case CSecretStore::Result::NotFound:
        why = u"the secret store keeps no password for %1"_s.arg(who);
        break;
    case CSecretStore::Result::Unavailable:
        break;
    }
    // Takes the place of either reason above, since the setting explains the missing password
    // better.
    if (secretStoreIsSessionOnly())
        why = u"no secret store is used (PLENVO_SECRET_STORE=none)"_s;
    CErrorStreamPrompt::printError(why + u": the password is read from standard input."_s);
    return readPassword(u"Password for %1: "_s.arg(who), password);
}

CSyncCommand::CSyncCommand()
    : CCommand(u"--sync", u"the data file", {})
{
    takeArguments(0, u"usage: plenvo --sync [<data file>]"_s);
}

QString CSyncCommand::dataFilePath(const QString &given) const
{
    const QString path = CCommand::dataFilePath(given);
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

int CSyncCommand::execute(CGenDatabase &db, const QString &path)
{
    // The job opens the file on its own connections.
    db.CloseDatabase();
    CSyncAccountRow account;
    QString problem;
    if (!CSyncJob::readAccount(path, &account, &problem)) {
        CErrorStreamPrompt::printError(problem);
        return Failed;
    }
    QString password;
    if (!commandLinePassword(account.server, account.userName, &password)) {
        CErrorStreamPrompt::printError(u"No password was given: nothing was synced."_s);
        return Failed;
    }

    CSyncJob job;
    // The setting is in seconds, the job takes milliseconds: 30 becomes 30000.
    job.setTimeout(CSyncSettings::timeoutSeconds() * 1000);
    // A sync of the window (or another --sync) is waited for, as long as
    // one request may take.
    job.setLockWait(CDavClient::defaultDeadlineMs);
    const CSyncReport report = job.run(path, password);
    if (!report.ok) {
        CErrorStreamPrompt::printError(report.summary());
        if (!report.untrustedFingerprint.isEmpty())
            CErrorStreamPrompt::printError(
                u"The certificate's SHA-256 fingerprint is %1; accept it in Tools > Sync accounts."_s.arg(
                    report.untrustedFingerprint));
        if (report.calendarGone)
            CErrorStreamPrompt::printError(
                u"Choose another calendar, or name a new one to create, in Tools > Sync accounts or with: "
                "plenvo --sync-setup %1 --user %2 --tasks-calendar <name or address> --events-calendar "
                "<name or address> %3"_s.arg(account.server, account.userName, path));
        return Failed;
    }
    std::printf("%s\n", report.summary().toLocal8Bit().constData());
    // Reached only after a good sync. A user number of 0 leaves the stored filter as it is.
    if (report.accountUser) {
        CSettings::writeInt(u"Options"_s, u"Qui"_s, report.accountUser);
        std::printf("%s\n",
                    u"The lists show the items of %1, the user of the account, from now on (the user filter)."_s
                        .arg(account.userName)
                        .toLocal8Bit()
                        .constData());
    }
    return Done;
}
