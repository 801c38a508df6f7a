#pragma once

#include "appstate/cappstate.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

/// What a benchmark of windows needs before its QApplication: the
/// program's icons and, unless the environment names another, a screen
/// that draws offscreen.
inline void prepareWindows()
{
    Q_INIT_RESOURCE(plenvo_icons);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

/// Runs the benchmarks the command line selects; the program's exit code.
inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

/// What a benchmark of windows runs in: settings in a folder of the run
/// (made before the application object reads them), the application object
/// and the app state, which asks no question (no prompt).
class BenchApplication
{
public:
    BenchApplication(int &argc, char **argv)
        : m_app(argc, argv)
    {
    }

private:
    static bool useSettingsIn(const QTemporaryDir &folder)
    {
        prepareWindows();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        return true;
    }

    QTemporaryDir m_settings;
    bool m_settingsSet = useSettingsIn(m_settings);
    QApplication m_app;
    CAppState m_state;
};
