#pragma once

#include "scriptedprompt.h"
#include "shell/cfiledialogs.h"
#include "shell/cmainframe.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

/// The version written in the data file at path, empty when it cannot be read.
QString dataFileVersion(const QString &path);

/// File dialogs that answer from a list and note what the lists' timed
/// refresh flag was while they were up.
class ScriptedFileDialogs : public CFileDialogs
{
public:
    QString askNewFile(QWidget *parent, const QString &startFolder) override;
    QString askExistingFile(QWidget *parent, const QString &startFolder) override;

    QStringList answers;
    QList<bool> timerWorkSeen;

private:
    QString next();
};

/// A main window on clean settings, with test list modes in the list pane
/// and the questions and messages answered by a script.
class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A new window; the previous one is destroyed first.
    CMainFrame &makeFrame();
    /// Shows the window and waits for its start-up work.
    void start();
    /// makeFrame() and start().
    CMainFrame &startFrame();
    /// A copy of the template in the temporary folder.
    QString newDataFile(const QString &name);
    /// Settings "Dossiel"/"Filename" as the next start reads it.
    static void rememberFile(const QString &path);
    static QString setting(const QString &section, const QString &key);
    /// Processes events until done() or timeoutMs passed; done() at the end.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 3000);

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    ScriptedFileDialogs dialogs;
    std::unique_ptr<CMainFrame> frame;
};
