#pragma once

#include "core/cprogrampaths.h"
#include "store/chousekeeping.h"

#include <QString>
#include <QStringList>

class CPrompt;

/// The options of section "Options" besides the user filter, read once at
/// start and rewritten by the options dialog.
struct COptions {
    int status = 1;                // "Status": don't show done tasks
    int allSub = 1;                // "AllSub": show the content of sub-projects
    int autoPurge = 0;             // "AutoPurge": copy done tasks to the log on opening
    int autoDelete = 0;            // "AutoDelete": purge the log on opening ...
    int autoDeleteDays = 60;       // ... of tasks older than this
    int line = 0;                  // "Line": lines between tasks
    int nbDays = 1;                // "NbDays": due dates as days from today
    int printLow = 1;              // "PrintLow": print tasks of the lowest priority
    int autoDeleteAgenda = 1;      // "AutoDeleteAgenda": purge old events on opening ...
    int autoDeleteAgendaDays = 60; // ... older than this
    int autoDownload = 0;          // "AutoDownload": check for a newer version ...
    int autoDownloadDays = 60;     // ... every this many days

    /// The range of every "... days" option.
    static constexpr int minimumDays = 0;
    static constexpr int maximumDays = 1000;

    /// The options of the housekeeping done when a data file is opened.
    CHousekeepingOptions housekeeping() const
    {
        return {autoPurge, autoDelete, autoDeleteDays, autoDeleteAgenda, autoDeleteAgendaDays};
    }
};

/// The program-wide state of the main program that the windows, lists and
/// dialogs share while it runs. The program makes one, reached through
/// appState(); tests make their own.
class CAppState : public CProgramPaths
{
public:
    CAppState();
    ~CAppState();

    CAppState(const CAppState &) = delete;
    CAppState &operator=(const CAppState &) = delete;

    /// The one application object, null before it is made.
    static CAppState *instance();

    /// Reads the thirteen values of section "Options" with their defaults.
    void readOptions();
    /// Writes the thirteen values of section "Options" in the order of optionNames().
    void writeOptions() const;
    /// The names of the thirteen values of section "Options" in the order
    /// they are written: "Qui" (the user filter) first.
    static QStringList optionNames();

    QString dataFilePath;
    int editedAlarmId = 0;        // alarm of the task or event whose dialog is open
    int currentProject = 0;       // project selected in the tree, 0 for none
    int currentParentProject = 0; // its top project
    bool timerWork = false;       // lists may refresh on their timers
    bool fileOpen = false;
    int userFilter = 0; // "Qui": the user whose items the lists show, 0 = all
    COptions options;

    /// Where questions and messages go: message boxes in the program, a
    /// script in tests.
    CPrompt *prompt = nullptr;
};

/// The state of the running program (the program makes exactly one).
CAppState &appState();
