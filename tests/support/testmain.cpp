// Runs every test program headless, in the suite's time zone and locale, with
// its settings and data folders in a temporary folder of its own and the
// application object in place.
#include "appstate/cappstate.h"
#include "appstateguard.h"
#include "scriptedprompt.h"
#include "suiteenvironment.h"
#include "testdatafile.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Puts the app state back after each test, whatever the test changed.
class AppStateRestorer : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override { m_guard = std::make_unique<CAppStateGuard>(); }
    void OnTestEnd(const ::testing::TestInfo &) override { m_guard.reset(); }

private:
    std::unique_ptr<CAppStateGuard> m_guard;
};

} // namespace

int main(int argc, char **argv)
{
    Q_INIT_RESOURCE(plenvo_icons);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useSuiteZoneAndLocale();
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));

    QApplication qapp(argc, argv);
    CAppState app;
    app.programDir = binDir();
    ScriptedPrompt prompt;
    app.prompt = &prompt;

    ::testing::InitGoogleTest(&argc, argv);
    registerSuiteEnvironmentTest(argv[0]);
    ::testing::UnitTest::GetInstance()->listeners().Append(new AppStateRestorer);
    return RUN_ALL_TESTS();
}
