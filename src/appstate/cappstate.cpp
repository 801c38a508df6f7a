#include "cappstate.h"

#include "store/csettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

CAppState *theInstance = nullptr;

const QString optionsSection = u"Options"_s;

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
    : programDir(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath())
{
    theInstance = this;
}

CAppState::~CAppState()
{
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

QString CAppState::templatePath() const
{
    const QString beside = QDir(programDir).filePath(u"plenvo.plh"_s);
    if (QFileInfo::exists(beside))
        return beside;
    // Installed: bin/plenvo and share/plenvo/plenvo.plh under one prefix.
    const QString installed = QDir(programDir).filePath(u"../share/plenvo/plenvo.plh"_s);
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    const QString shared = QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"plenvo/plenvo.plh"_s);
    return shared.isEmpty() ? beside : shared;
}

QString CAppState::alarmProgramPath() const
{
    return QDir(programDir).filePath(u"bellwick"_s);
}

QString CAppState::exampleFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/plenvo"_s;
    QDir().mkpath(folder);
    return folder + u"/Example.plv"_s;
}
