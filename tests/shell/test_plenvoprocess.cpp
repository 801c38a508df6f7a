// The real program, started as a user starts it for the first time.
#include "framefixture.h"
#include "testdatafile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString rememberedFile(const QString &configHome)
{
    QSettings settings(configHome + QStringLiteral("/Local AppWizard-Generated Applications/Plenvo.conf"),
                       QSettings::IniFormat);
    return settings.value(QStringLiteral("Dossiel/Filename")).toString();
}

} // namespace

TEST(PlenvoProcess, FirstStartCreatesTheExampleFileAndKeepsRunning)
{
    QTemporaryDir home;
    const QString configHome = home.filePath(QStringLiteral("config"));
    const QString dataHome = home.filePath(QStringLiteral("data"));
    const QString example = dataHome + QStringLiteral("/plenvo/Example.plv");

    QProcess plenvo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // A runtime folder of its own, so that a Plenvo another test runs is not
    // taken for this user's running program.
    const QString runtimeDir = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    plenvo.setProcessEnvironment(environment);
    plenvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    plenvo.start(binDir() + QStringLiteral("/plenvo"), {});
    ASSERT_TRUE(plenvo.waitForStarted(10000)) << plenvo.errorString().toStdString();

    // Opened means remembered for the next start.
    // The program ending early is reported below, by what it did not do.
    static_cast<void>(
        QTest::qWaitFor([&] { return rememberedFile(configHome) == example || plenvo.state() != QProcess::Running; },
                        15000));
    EXPECT_EQ(rememberedFile(configHome), example);
    EXPECT_EQ(dataFileVersion(example), QStringLiteral("01.06.00"));

    // Past the first alarm check and error report, the program is still there.
    plenvo.waitForFinished(2500);
    EXPECT_EQ(plenvo.state(), QProcess::Running) << "exit code " << plenvo.exitCode();

    plenvo.kill();
    plenvo.waitForFinished(5000);
}
