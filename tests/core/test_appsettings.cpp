/*
 * Exercises the stored settings and the file paths of the shared application object, working on
 * the real settings file rather than on a substitute. One table ties the name of an option to its
 * member and its default, and the option tests loop over it to fill, save, reload and compare. The
 * application object and the settings file both outlive a single test, so a test that stores
 * settings clears them before it starts and again when it ends. The path tests take the expected
 * folders from XDG_CONFIG_HOME and XDG_DATA_HOME, which have to be set before the tests run.
 */
#include "appstate/cappstate.h"
#include "../store/storetesthelpers.h"
#include "core/csettings.h"
#include "core/userguide.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Holding a pointer to member instead of a value lets one loop both set and check the options on
// whichever CAppState it is given.
struct OptionCase {
    QString name;
    int COptions::*field; // null for "Qui", the user filter
    int defaultValue;
};

// In the order the options dialog writes them.
const std::vector<OptionCase> &optionCases()
{
    // Built on the first call and shared afterwards. The sequence matters, since it is compared as
    // a list with CAppState::optionNames(), so a new option has to be inserted at its place.
    static const std::vector<OptionCase> cases = {
        {u"Qui"_s, nullptr, 0},
        {u"Status"_s, &COptions::status, 1},
        {u"AllSub"_s, &COptions::allSub, 1},
        {u"AutoDelete"_s, &COptions::autoDelete, 0},
        {u"AutoPurge"_s, &COptions::autoPurge, 0},
        {u"AutoDeleteDays"_s, &COptions::autoDeleteDays, 60},
        {u"Line"_s, &COptions::line, 0},
        {u"NbDays"_s, &COptions::nbDays, 1},
        {u"PrintLow"_s, &COptions::printLow, 1},
        {u"AutoDeleteAgenda"_s, &COptions::autoDeleteAgenda, 1},
        {u"AutoDownload"_s, &COptions::autoDownload, 0},
        {u"AutoDeleteAgendaDays"_s, &COptions::autoDeleteAgendaDays, 60},
        {u"AutoDownloadDays"_s, &COptions::autoDownloadDays, 60},
    };
    return cases;
}

// Returns a reference so that the tests can assign through it as well as read. The null check
// comes first because applying a null pointer to member is undefined.
int &fieldOf(CAppState &app, const OptionCase &option)
{
    return option.field ? app.options.*option.field : app.userFilter;
}

// The temporary QSettings is destroyed at the end of the statement, which writes the emptied
// settings out before the next step of a test reads them.
void clearSettings()
{
    QSettings(CSettings::organisation(), CSettings::application()).clear();
}

} // namespace

TEST(AppSettings, OptionsTakeTheirDefaultsOnAFirstStart)
{
    clearSettings();
    CAppState &app = appState();
    // -5 is not the default of any option in the table, so a field that readOptions() leaves alone
    // shows up as a failure.
    for (const OptionCase &option : optionCases())
        fieldOf(app, option) = -5;
    app.readOptions();
    for (const OptionCase &option : optionCases())
        EXPECT_EQ(fieldOf(app, option), option.defaultValue) << option.name.toStdString();
}

TEST(AppSettings, OptionsAreWrittenInTheDialogsOrderAndReadBack)
{
    clearSettings();
    QStringList order;
    for (const OptionCase &option : optionCases())
        order.append(option.name);
    EXPECT_EQ(CAppState::optionNames(), order);

    CAppState &app = appState();
    // The options get 101 to 113, all different, so two options stored under each other's names
    // would be noticed. The day counts receive 106, 112 and 113, which must lie within the range
    // applied on reading or the read back below fails.
    int value = 100;
    for (const OptionCase &option : optionCases())
        fieldOf(app, option) = ++value;
    app.writeOptions();

    QSettings settings(CSettings::organisation(), CSettings::application());
    settings.beginGroup(u"Options"_s);
    // Counts the keys as well, so that an extra key written beside the known ones fails the test.
    // Adding an option means changing this number too.
    EXPECT_EQ(settings.childKeys().size(), 13);
    value = 100;
    for (const OptionCase &option : optionCases())
        EXPECT_EQ(settings.value(option.name).toInt(), ++value) << option.name.toStdString();
    settings.endGroup();

    // Wipes the values still in memory; without this the read back would pass even if
    // readOptions() did nothing.
    for (const OptionCase &option : optionCases())
        fieldOf(app, option) = 0;
    app.readOptions();
    value = 100;
    for (const OptionCase &option : optionCases())
        EXPECT_EQ(fieldOf(app, option), ++value) << option.name.toStdString();
    clearSettings();
}

TEST(AppSettings, DaysSetByHandAreReadWithinTheDialogsRange)
{
    clearSettings();
    // The values are kept as text, as they would stand in a file edited by hand. The first two are
    // the limits of a 32-bit int, and -1 lies just below zero; each is expected to come back as
    // the nearer end of the range.
    const struct {
        const char16_t *key;
        const char *stored;
        int COptions::*field;
        int read;
    } cases[] = {
        {u"AutoDeleteAgendaDays", "-2147483648", &COptions::autoDeleteAgendaDays, COptions::minimumDays},
        {u"AutoDeleteDays", "2147483647", &COptions::autoDeleteDays, COptions::maximumDays},
        {u"AutoDownloadDays", "-1", &COptions::autoDownloadDays, COptions::minimumDays},
    };
    {
        // The block ends the life of this QSettings, and with it the pending writes, before
        // readOptions() looks at the values.
        QSettings settings(CSettings::organisation(), CSettings::application());
        for (const auto &c : cases)
            settings.setValue(u"Options/"_s + QString::fromUtf16(c.key), QString::fromLatin1(c.stored));
    }
    CAppState &app = appState();
    app.readOptions();
    for (const auto &c : cases)
        EXPECT_EQ(app.options.*c.field, c.read) << QString::fromUtf16(c.key).toStdString();
    clearSettings();
}

TEST(AppSettings, SettingsLiveInTheFileOfTheOrganisationAndApplication)
{
    clearSettings();
    CSettings::writeString(u"Dossiel"_s, u"Filename"_s, u"/data/plans.plv"_s);
    CSettings::writeInt(u"MAIN_SPLITTER"_s, u"COL"_s, 180);
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // On Unix, QSettings places its native file under the configuration folder as
    // organisation/application.conf, so this path also pins both names. Changing either would
    // leave the settings of existing users behind.
    const QString path = config + u"/Local AppWizard-Generated Applications/Plenvo.conf"_s;
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    // Reads the raw bytes instead of asking QSettings, so the group and key names are checked as
    // they stand on disk.
    const QByteArray content = fileBytes(path);
    EXPECT_TRUE(content.contains("[Dossiel]\nFilename=/data/plans.plv")) << content.toStdString();
    EXPECT_TRUE(content.contains("[MAIN_SPLITTER]\nCOL=180")) << content.toStdString();

    EXPECT_EQ(CSettings::readInt(u"MAIN_SPLITTER"_s, u"COL"_s, 200), 180);
    EXPECT_EQ(CSettings::readInt(u"TREE_SPLITTER"_s, u"ROW"_s, 200), 200) << "absent: the default";
    EXPECT_FALSE(CSettings::contains(u"WNDPLACE"_s, u"LENGTH"_s));
    CSettings::writeString(u"LIST"_s, u"SIZE_TODO_COL1"_s, u"12px"_s);
    EXPECT_EQ(CSettings::readInt(u"LIST"_s, u"SIZE_TODO_COL1"_s, 0), 12) << "numbers read as their leading digits";
    clearSettings();
}

TEST(AppSettings, TheTemplateAndTheAlarmProgramAreBesideTheProgram)
{
    CAppState &app = appState();
    EXPECT_EQ(app.templatePath(), binDir() + u"/plenvo.plh"_s);
    EXPECT_EQ(app.alarmProgramPath(), binDir() + u"/bellwick"_s);
    EXPECT_TRUE(QFile::exists(app.alarmProgramPath()));

    // Installed under a prefix: bin/plenvo and share/plenvo/plenvo.plh.
    QTemporaryDir prefix;
    QDir().mkpath(prefix.filePath(u"bin"_s));
    QDir().mkpath(prefix.filePath(u"share/plenvo"_s));
    QFile::copy(templatePath(), prefix.filePath(u"share/plenvo/plenvo.plh"_s));
    // The temporary bin folder holds no template, so the one under share has to be found from
    // programDir. No bellwick is copied there either: its path is expected whether or not the
    // program exists.
    app.programDir = prefix.filePath(u"bin"_s);
    EXPECT_EQ(app.templatePath(), prefix.filePath(u"share/plenvo/plenvo.plh"_s));
    EXPECT_EQ(app.alarmProgramPath(), prefix.filePath(u"bin/bellwick"_s));
}

TEST(AppSettings, TheExampleFileIsInTheUsersDataFolder)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The call comes before the check of the folder because asking for the path is what is
    // expected to create it.
    EXPECT_EQ(CAppState::exampleFilePath(), data + u"/plenvo/Example.plv"_s);
    EXPECT_TRUE(QDir(data + u"/plenvo"_s).exists()) << "the folder is made";
}

TEST(AppSettings, UserGuidePagesAreFoundInTheDataFolders)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + u"/doc/plenvo/guide"_s;
    QDir().mkpath(folder);
    QFile page(folder + u"/alarms.html"_s);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // An empty page is enough, since the lookup is judged by the path it returns and not by the
    // content. A page that is not found gives an empty string.
    page.close();
    EXPECT_EQ(userGuidePage(u"alarms.html"_s), folder + u"/alarms.html"_s);
    EXPECT_EQ(userGuidePage(u"missing.html"_s), QString());
}
