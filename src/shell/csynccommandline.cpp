#include "csynccommandline.h"

#include "appstate/cappstate.h"
#include "commandline/cerrorstreamprompt.h"
#include "core/csettings.h"
#include "store/cdatafile.h"
#include "store/cdberror.h"
#include "store/cgendatabase.h"
#include "store/headlessopen.h"
#include "sync/cdavclient.h"
#include "sync/csecretstore.h"
#include "sync/csyncjob.h"
#include "sync/csyncpassword.h"
#include "tools/csyncsettings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const char syncOption[] = "--sync";

// Returned by runSyncCommandLine(): wrong usage is told apart from a sync that could not be done.
enum ExitCode { Synced = 0, Failed = 1, BadArguments = 2 };

void printError(const QString &text)
{
    std::fprintf(stderr, "plenvo: %s\n", text.toLocal8Bit().constData());
}

// One line of standard input, without echo on a terminal.
bool readPassword(const QString &prompt, QString *password)
{
    // With piped input there is no echo to switch off and no prompt is written, so scripts can
    // supply the password.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
        std::fflush(stderr);
        // The settings are kept so that they can be put back once the line is read.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed, so the line is ended here.
        std::fprintf(stderr, "\n");
    }
    // A line ending in CR LF leaves the CR behind: "abc\r" becomes "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    *password = QString::fromStdString(line);
    // False at end of input and for an empty line; a last line without a line break still counts.
    return got && !password->isEmpty();
}

} // namespace

bool commandLinePassword(const QString &server, const QString &user, QString *password)
{
    const QString who = user + u" on "_s + server;
    QString why;
    switch (programSecretStore().read(CSecretStore::accountKey(server, user), password, &why)) {
    case CSecretStore::Result::Found:
        return true;
    case CSecretStore::Result::NotFound:
        why = u"the secret store keeps no password for %1"_s.arg(who);
        break;
    case CSecretStore::Result::Unavailable:
        break;
    }
    if (secretStoreIsSessionOnly())
        why = u"no secret store is used (PLENVO_SECRET_STORE=none)"_s;
    printError(why + u": the password is read from standard input."_s);
    return readPassword(u"Password for %1: "_s.arg(who), password);
}

int runSyncCommandLine(int argc, char *argv[])
{
    if (argc < 2 || std::strcmp(argv[1], syncOption) != 0)
        return -1;
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setApplicationName(u"Plenvo"_s);
    const QStringList arguments = QCoreApplication::arguments().mid(2);
    if (arguments.size() > 1) {
        printError(u"usage: plenvo --sync [<data file>]"_s);
        return BadArguments;
    }
    QString path = arguments.value(0);
    if (path.isEmpty()) {
        path = CDataFile::rememberedFile();
        if (path.isEmpty() || path == CDataFile::noFile()) {
            printError(u"No data file was given, and Plenvo has none to open at its start."_s);
            return Failed;
        }
    }
    path = QFileInfo(path).absoluteFilePath();
    {
        // A file of another version, or of none, is refused as by every command.
        CDbError error;
        CGenDatabase db(&error);
        CErrorStreamPrompt prompt;
        const CAppState app;
        if (const QString refused = openForCommand(db, prompt, app.templatePath(), path, CommandAccess::Reads);
            !refused.isEmpty()) {
            printError(refused);
            return Failed;
        }
    }

    CSyncAccountRow account;
    QString problem;
    if (!CSyncJob::readAccount(path, &account, &problem)) {
        printError(problem);
        return Failed;
    }
    QString password;
    if (!commandLinePassword(account.server, account.userName, &password)) {
        printError(u"No password was given: nothing was synced."_s);
        return Failed;
    }

    CSyncJob job;
    job.setTimeout(CSyncSettings::timeoutSeconds() * 1000);
    // A sync of the window (or another --sync) is waited for, as long as
    // one request may take.
    job.setLockWait(CDavClient::defaultDeadlineMs);
    const CSyncReport report = job.run(path, password);
    if (!report.ok) {
        printError(report.summary());
        if (!report.untrustedFingerprint.isEmpty())
            printError(u"The certificate's SHA-256 fingerprint is %1; accept it in Tools > Sync accounts."_s.arg(
                report.untrustedFingerprint));
        if (report.calendarGone)
            printError(u"Choose another calendar, or name a new one to create, in Tools > Sync accounts or with: "
                       "plenvo --sync-setup %1 --user %2 --tasks-calendar <name or address> --events-calendar "
                       "<name or address> %3"_s.arg(account.server, account.userName, path));
        return Failed;
    }
    std::printf("%s\n", report.summary().toLocal8Bit().constData());
    if (report.accountUser) {
        CSettings::writeInt(u"Options"_s, u"Qui"_s, report.accountUser);
        std::printf("%s\n",
                    u"The lists show the items of %1, the user of the account, from now on (the user filter)."_s
                        .arg(account.userName)
                        .toLocal8Bit()
                        .constData());
    }
    return Synced;
}
