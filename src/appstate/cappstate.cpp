/*
 * Registers one application state object for the whole program and moves its options between
 * memory and the settings. Constructing a CAppState makes it the one appState() returns, so it
 * must exist before the first such call. Reading, writing and naming the options all walk one
 * table, which keeps the three in step.
 */
#include "cappstate.h"

#include "core/csettings.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

CAppState *theInstance = nullptr;

const QString optionsSection = u"Options"_s;

// An int option is read, written and listed once its key and COptions member have a row in the
// table below.
struct OptionKey {
    const char16_t *name;
    int COptions::*field;
};

// In the order the options dialog writes them, after "Qui".
constexpr OptionKey optionKeys[] = {
    {u"Status", &COptions::status},
    {u"AllSub", &COptions::allSub},
    {u"AutoDelete", &COptions::autoDelete},
    {u"AutoPurge", &COptions::autoPurge},
    {u"AutoDeleteDays", &COptions::autoDeleteDays},
    {u"Line", &COptions::line},
    {u"NbDays", &COptions::nbDays},
    {u"PrintLow", &COptions::printLow},
    {u"AutoDeleteAgenda", &COptions::autoDeleteAgenda},
    {u"AutoDownload", &COptions::autoDownload},
    {u"AutoDeleteAgendaDays", &COptions::autoDeleteAgendaDays},
    {u"AutoDownloadDays", &COptions::autoDownloadDays},
};

const QString userFilterKey = u"Qui"_s;

} // namespace

CAppState::CAppState()
{
    theInstance = this;
}

CAppState::~CAppState()
{
    // A newer object may have registered itself since; its registration must survive the end of
    // this one.
    if (theInstance == this)
        theInstance = nullptr;
}

CAppState *CAppState::instance()
{
    return theInstance;
}

CAppState &appState()
{
    Q_ASSERT(theInstance);
    return *theInstance;
}

void CAppState::readOptions()
{
    userFilter = CSettings::readInt(optionsSection, userFilterKey, 0);
    // The member initialisers serve as fallbacks, so without a stored AutoDeleteDays it becomes
    // 60; a stored 5000 is clamped to 1000 below, and -3 to 0.
    const COptions defaults;
    for (const OptionKey &key : optionKeys)
        options.*key.field = CSettings::readInt(optionsSection, QString::fromUtf16(key.name), defaults.*key.field);
    // The settings file may have been edited by hand: a day count outside
    // what the options dialog accepts would move dates beyond any calendar.
    for (int COptions::*days :
         {&COptions::autoDeleteDays, &COptions::autoDeleteAgendaDays, &COptions::autoDownloadDays})
        options.*days = std::clamp(options.*days, COptions::minimumDays, COptions::maximumDays);
}

void CAppState::writeOptions() const
{
    CSettings::writeInt(optionsSection, userFilterKey, userFilter);
    for (const OptionKey &key : optionKeys)
        CSettings::writeInt(optionsSection, QString::fromUtf16(key.name), options.*key.field);
}

QStringList CAppState::optionNames()
{
    QStringList names{userFilterKey};
    for (const OptionKey &key : optionKeys)
        names.append(QString::fromUtf16(key.name));
    return names;
}
