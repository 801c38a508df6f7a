// The print commands of the main window's File menu on the lists of a data file.
#include "../print/reporttestdata.h"
#include "scriptedprompt.h"

#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "shell/cframecommands.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "shell/creportcommands.h"
#include "core/csettings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// The three commands share one rule for being enabled, so the tests walk this list in order:
// print, preview, export.
const int printCommands[] = {Id::FilePrint, Id::FilePrintPreview, Id::ExportPdf};

class ReportCommands : public ::testing::Test
{
protected:
    // Order matters here: settings are wiped and the prompt and the task are in place before the
    // frame is built. The three callbacks set at the end take the place of the dialogs, so that a
    // command runs through without a user.
    ReportCommands()
    {
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        CAppState &app = appState();
        app.prompt = &prompt;
        app.options.autoDeleteAgenda = 0;
        const int user = data.addUser(u"JD"_s);
        const int home = data.addProject(u"Home"_s);
        data.addTask(home, 1, u"Fix the tap"_s, {}, 2, user);
        // The frame opens the file with a connection of its own.
        data.db.CloseDatabase();
        frame = std::make_unique<CMainFrame>();
        CReportCommands &commands = frame->reportCommands();
        // Answers as an accepted print dialog would, but turns the output into a PDF file. What
        // Print puts on paper can then be read back with the same helpers as an export.
        commands.setPrinterChooser([this](QPrinter &printer) {
            timerWorkSeen.append(appState().timerWork);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(data.pdfPath());
            return true;
        });
        // The preview is shown without a modal loop of its own. One round of events lets it lay
        // out its pages, and they are counted before the dialog closes.
        commands.setPreviewRunner([this](QPrintPreviewDialog &dialog) {
            timerWorkSeen.append(appState().timerWork);
            dialog.show();
            QApplication::processEvents();
            if (auto *preview = dialog.findChild<QPrintPreviewWidget *>())
                previewedPages = preview->pageCount();
            dialog.close();
        });
        // The answer is read when the command asks, not when the callback is set, so a test can
        // change pdfAnswer after the fixture is built.
        commands.setPdfPathChooser([this](QWidget *, const QString &suggested) {
            timerWorkSeen.append(appState().timerWork);
            suggestedPdf = suggested;
            return pdfAnswer;
        });
    }

    ~ReportCommands() override
    {
        // The frame goes before the settings are cleared, so that nothing it stores while closing
        // is left for the next test.
        frame.reset();
        QSettings(CSettings::organisation(), CSettings::application()).clear();
    }

    bool enabled(int id) const { return frame->commands().action(id)->isEnabled(); }

    ReportTestData data;
    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame;
    // One entry for each callback reached, so its length also tells how many dialogs a command
    // would have opened.
    QList<bool> timerWorkSeen;
    int previewedPages = 0;
    QString suggestedPdf;
    // Initialised from data, which therefore has to be declared above it.
    QString pdfAnswer = data.pdfPath();
};

TEST_F(ReportCommands, FileMenuOffersThePrintCommandsWhileAFileIsOpen)
{
    QStringList file;
    for (const QAction *action : frame->menuBar()->actions().at(0)->menu()->actions())
        file.append(action->isSeparator() ? u"-"_s : action->text());
    // Indexes 3 to 7 of the menu: the three commands and the separators on both sides.
    EXPECT_EQ(file.mid(3, 5),
              QStringList({u"-"_s, u"&Print...\tCtrl+P"_s, u"Print Pre&view..."_s, u"Export to P&DF..."_s, u"-"_s}));
    for (const int id : printCommands)
        EXPECT_FALSE(enabled(id)) << id;

    ASSERT_TRUE(frame->OpenDataFile(data.path()));
    // The states are read right after each switch of the list, so updateCommands is called by hand
    // first.
    for (const ListModeId mode : {ListModeId::Todo, ListModeId::Log, ListModeId::AllEvents, ListModeId::Agenda}) {
        ASSERT_TRUE(frame->listPane()->ShowMode(mode, 1));
        frame->updateCommands();
        for (const int id : printCommands)
            EXPECT_TRUE(enabled(id)) << id << " in mode " << int(mode);
    }
    ASSERT_TRUE(frame->listPane()->ShowMode(ListModeId::Periodic, 0));
    frame->updateCommands();
    for (const int id : printCommands)
        EXPECT_FALSE(enabled(id)) << id << " in the periodic list";
}

TEST_F(ReportCommands, EachCommandPrintsTheCurrentListWithTheRefreshHeldOff)
{
    ASSERT_TRUE(frame->OpenDataFile(data.path()));
    for (const int id : printCommands) {
        SCOPED_TRACE(id);
        // Print leaves a PDF file behind and the preview comes next. Without this removal the
        // check that a preview writes no file would fail, and an export could pass on an old file.
        QFile::remove(data.pdfPath());
        timerWorkSeen.clear();
        frame->commands().run(id);
        // Exactly one entry, and false: the dialog was reached once, with the refresh off. The
        // next line checks that it is on again afterwards.
        EXPECT_EQ(timerWorkSeen, QList<bool>{false});
        EXPECT_TRUE(appState().timerWork);
        if (id == Id::FilePrintPreview) {
            EXPECT_EQ(previewedPages, 1);
            EXPECT_FALSE(QFile::exists(data.pdfPath()));
            continue;
        }
        EXPECT_EQ(pdfTitle(data.pdfPath()), u"ToDo: "_s + data.path());
        EXPECT_TRUE(pdfWords(data.pdfPath()).contains(u"Fix the tap"_s));
    }
    EXPECT_EQ(suggestedPdf, data.dir() + u"/test.pdf"_s);
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();
}

TEST_F(ReportCommands, ExportWritesNothingWhenCancelledOrOverTheDataFile)
{
    ASSERT_TRUE(frame->OpenDataFile(data.path()));
    // An empty path is what a cancelled file dialog gives.
    pdfAnswer.clear();
    frame->commands().run(Id::ExportPdf);
    EXPECT_FALSE(QFile::exists(data.pdfPath()));
    EXPECT_TRUE(prompt.messages.isEmpty());

    QFile file(data.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared, not just the message, because a refusal that came after the file was
    // opened for writing would already have emptied it.
    const QByteArray before = file.readAll();
    file.close();
    pdfAnswer = data.path();
    frame->commands().run(Id::ExportPdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(prompt.messages, QStringList{u"The PDF file cannot replace the data file %1."_s.arg(data.path())});
}

TEST_F(ReportCommands, ExportOfAnAgendaWithoutEventsSaysSo)
{
    ASSERT_TRUE(frame->OpenDataFile(data.path()));
    // The fixture adds a task but no event, so this list is empty although the file is not.
    ASSERT_TRUE(frame->listPane()->ShowMode(ListModeId::AllEvents, 0));
    frame->commands().run(Id::ExportPdf);
    EXPECT_FALSE(QFile::exists(data.pdfPath()));
    EXPECT_EQ(prompt.messages, QStringList{u"The list holds nothing to print: no PDF file was written."_s});
}

TEST_F(ReportCommands, NothingIsPrintedWithoutADataFilePath)
{
    ASSERT_TRUE(frame->OpenDataFile(data.path()));
    // The file stays open and just its path is gone. The methods are called directly, past the
    // menu actions, so it is their own check that is tested; the empty timerWorkSeen shows that
    // they return before any dialog.
    appState().dataFilePath.clear();
    CReportCommands &commands = frame->reportCommands();
    commands.Print();
    commands.Preview();
    commands.ExportPdf();
    EXPECT_TRUE(timerWorkSeen.isEmpty());
    EXPECT_FALSE(QFile::exists(data.pdfPath()));
}

} // namespace
