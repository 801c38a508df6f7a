// The table of list modes against what the program makes of it: the icons
// and guide pages it names are there, the description queries run on a file
// of the template, every list has its View command, the list pane has an
// object of every mode, and the main window's shortcut bar and command
// enabling follow the rows.

#include "framefixture.h"
#include "testdatafile.h"

#include "appstate/ccommandtable.h"
#include "appstate/commandids.h"
#include "appstate/listmodes.h"
#include "lists/clistmode.h"
#include "lists/cmaintreeview.h"
#include "shell/ccommandline.h"
#include "shell/cframecommands.h"
#include "shell/cmainlistview.h"
#include "shell/cshortcutbar.h"
#include "store/cgenrecordset.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// No length is passed, so fromUtf16 reads up to the terminating zero; each string of the table
// must end with one.
QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

} // namespace

TEST(ListModeTable, IconsAndGuidePagesOfEveryRowExist)
{
    for (const ListModeRow &row : listModes()) {
        // The trace puts the row's number into each failure message below, since a file path alone
        // may not tell which row it came from.
        SCOPED_TRACE(int(row.id));
        EXPECT_TRUE(QFile::exists(binDir() + u"/guide/"_s + text(row.guidePage))) << text(row.guidePage).toStdString();
        for (const ListModeView &view : row.views) {
            EXPECT_TRUE(QFile::exists(barIconPath(view))) << barIconPath(view).toStdString();
            EXPECT_TRUE(QFile::exists(headerIconPath(view))) << headerIconPath(view).toStdString();
        }
    }
}

TEST(ListModeTable, DescriptionQueriesReadTheirTable)
{
    TestDataFile file;
    for (const ListModeRow &row : listModes()) {
        const QString query = text(row.descriptionQuery);
        SCOPED_TRACE(query.toStdString());
        // This assertion has to hold before the query is run: the replace below fills in each %s
        // it finds, so a second one would get the ID as well, and without one the query would not
        // depend on the ID at all.
        ASSERT_EQ(query.count(u"%s"_s), 1) << "the row's ID goes in one place";
        std::unique_ptr<CGenRecordSet> rs;
        // The replace works in place, hence the copy of the const query. Only the two columns and
        // their order are checked afterwards, not whether a record with ID 1 exists.
        ASSERT_TRUE(file.db.OpenRecordset(rs, QString(query).replace(u"%s"_s, u"1"_s)))
            << file.error.message().toStdString();
        ASSERT_EQ(rs->columnCount(), 2);
        EXPECT_EQ(rs->columnName(0), u"ID"_s);
        EXPECT_EQ(rs->columnName(1), u"Description"_s);
    }
}

TEST(ListModeTable, EveryListHasItsOwnViewCommandAndBarItem)
{
    // Both sets live across all rows, so a command or bar item used by two different modes is
    // caught as well as one used twice within a mode.
    QSet<int> commands;
    QSet<QString> items;
    int lists = 0;
    for (const ListModeRow &row : listModes()) {
        for (std::size_t index = 0; index < row.views.size(); ++index) {
            const ListModeView &view = row.views[index];
            ++lists;
            const CommandInfo *command = findCommand(view.viewCommand);
            // Stops the test here, because the next line reads through the pointer.
            ASSERT_NE(command, nullptr) << view.viewCommand;
            EXPECT_EQ(command->rule, CommandRule::ShowsOtherList) << view.viewCommand;
            EXPECT_FALSE(commands.contains(view.viewCommand)) << view.viewCommand;
            commands.insert(view.viewCommand);
            // The way back from the command to the list must end at the same mode and at the same
            // place among the row's views.
            const std::optional<ListViewKey> shown = listShownBy(view.viewCommand);
            ASSERT_TRUE(shown.has_value());
            EXPECT_EQ(shown->mode, row.id);
            EXPECT_EQ(shown->index, int(index));
            // The folder is part of the key, so two lists may share a bar text as long as they
            // stand in different folders.
            const QString item = text(view.barFolder) + u'/' + text(view.barText);
            EXPECT_FALSE(items.contains(item)) << item.toStdString();
            items.insert(item);
        }
    }
    // Every View command of a list comes from the table.
    for (const CommandInfo &command : commandTable()) {
        // The loop above went from the table to the commands. This one goes the other way and
        // finds a command with the rule of a list that no view names.
        if (command.rule == CommandRule::ShowsOtherList) {
            EXPECT_TRUE(commands.contains(command.id)) << command.id;
        }
    }
    // The items seen above are distinct, so an equal total shows that the bar neither leaves a
    // list out nor adds one.
    int barItems = 0;
    for (const ShortcutFolder &folder : shortcutFolders())
        barItems += int(folder.items.size());
    EXPECT_EQ(barItems, lists);
}

TEST(ListModeTable, TheViewMenuHoldsEveryListOnceByGroup)
{
    QWidget window;
    // The commands ask this function for the state of the window; here it gives a fixed one, with
    // no frame behind it.
    CFrameCommands commands(&window, [] { return CommandState{true, ListModeId::Todo, 0, false}; });
    QMenuBar bar;
    commands.fillMenuBar(&bar);
    const QList<QAction *> menus = bar.actions();
    // The search compares the text of each menu's action, which still holds the ampersand of the
    // shortcut letter.
    const auto view = std::ranges::find(menus, u"&View"_s, &QAction::text);
    ASSERT_NE(view, menus.end());
    std::vector<int> shown;
    // A separator is noted as 0, the same mark that viewMenuCommands uses, so the two sequences
    // can be compared directly. No command may therefore have the ID 0.
    for (const QAction *action : (*view)->menu()->actions())
        shown.push_back(action->isSeparator() ? 0 : action->data().toInt());

    // The lists' commands, then a line, then the commands of the window.
    const std::vector<int> lists = viewMenuCommands();
    // Strictly greater, because the lines below read lists.size() entries and then the one after
    // them, which must be the separator.
    ASSERT_GT(shown.size(), lists.size());
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + std::ptrdiff_t(lists.size())), lists);
    EXPECT_EQ(shown.at(lists.size()), 0);

    // Zero stands for no group seen yet, so that the first group is not expected to have a line
    // before it. This needs group numbers from 1 up.
    int lastGroup = 0;
    std::size_t at = 0;
    for (const int id : lists) {
        // The increment leaves at one past the current entry for the rest of the body, so lists[at
        // - 2] is the entry just before it. With the entries 7, 0, 9, the pass for 9 has at = 3
        // and looks at lists[1], which is the line.
        SCOPED_TRACE(at++);
        if (id == 0)
            continue;
        const std::optional<ListViewKey> key = listShownBy(id);
        ASSERT_TRUE(key.has_value());
        const int group = findListView(*key)->menuGroup;
        EXPECT_GE(group, lastGroup) << "a group comes in one piece, the groups by number";
        // A line parts two groups, and only two groups.
        EXPECT_EQ(at > 1 && lists[at - 2] == 0, group != lastGroup && lastGroup != 0);
        lastGroup = group;
    }
    std::size_t views = 0;
    for (const ListModeRow &row : listModes())
        views += row.views.size();
    // The separators are left out of the count; what remains must be as many commands as the table
    // has views.
    EXPECT_EQ(std::size_t(std::ranges::count_if(lists, [](int id) { return id != 0; })), views);
}

TEST(ListModeTable, CommandLineNamesComeFromTheRowsInTheirPlaces)
{
    struct Named {
        int place;
        QString name;
    };
    std::vector<Named> listed, reports;
    for (const ListModeRow &row : listModes()) {
        SCOPED_TRACE(int(row.id));
        // The entry is taken by reference because its address is compared below: the lookup has to
        // return the table's own entry, not an equal copy.
        for (const ListCommandName &name : row.listNames) {
            listed.push_back({name.place, text(name.name)});
            const std::optional<ListCommandList> found = findListCommandList(text(name.name));
            ASSERT_TRUE(found.has_value()) << text(name.name).toStdString();
            EXPECT_EQ(found->mode, row.id);
            EXPECT_EQ(found->name, &name);
        }
        for (std::size_t index = 0; index < row.views.size(); ++index) {
            const ListModeView &view = row.views[index];
            // A view without a PDF name is no report of the command line and takes no place among
            // them.
            if (!view.pdfName)
                continue;
            EXPECT_TRUE(row.prints()) << "a report of --export-pdf is one the window prints";
            EXPECT_NE(view.pdfTitle, nullptr);
            reports.push_back({view.pdfPlace, text(view.pdfName)});
            const std::optional<PdfReportList> found = findPdfReport(text(view.pdfName));
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->key.mode, row.id);
            EXPECT_EQ(found->key.index, int(index));
        }
    }
    // Words that no row has as a name must give an empty result instead of some default list.
    EXPECT_FALSE(findListCommandList(u"periodic"_s).has_value());
    EXPECT_FALSE(findPdfReport(u"month"_s).has_value());

    // Each name and each place once; the names listed in the order of their places.
    for (std::vector<Named> *names : {&listed, &reports}) {
        // Sorted by place, two equal places end up next to each other, so comparing each entry
        // with its predecessor finds every duplicate.
        std::ranges::sort(*names, {}, &Named::place);
        QStringList ordered;
        for (std::size_t n = 0; n < names->size(); ++n) {
            if (n > 0) {
                EXPECT_NE((*names)[n].place, (*names)[n - 1].place) << (*names)[n].name.toStdString();
            }
            ordered.append((*names)[n].name);
        }
        EXPECT_EQ(QSet<QString>(ordered.begin(), ordered.end()).size(), ordered.size());
        // The address of the vector tells which of the two passes this is, and so which function
        // must return the same names in the same order.
        EXPECT_EQ(ordered, names == &listed ? listCommandNames() : pdfReportNames());
    }
    const QString help = commandLineHelp();
    // The help must list the names as the functions return them, joined by bars, so a name added
    // to a row has to show up here too.
    EXPECT_TRUE(help.contains(u"plenvo --list <%1> "_s.arg(listCommandNames().join(u'|')))) << help.toStdString();
    EXPECT_TRUE(help.contains(u"plenvo --export-pdf <%1> <out.pdf>"_s.arg(pdfReportNames().join(u'|'))))
        << help.toStdString();
}

TEST(ListModeTable, TheListPaneHasAnObjectOfEveryMode)
{
    const CMainListView pane;
    for (const ListModeRow &row : listModes()) {
        const CListMode *mode = pane.mode(row.id);
        ASSERT_NE(mode, nullptr) << int(row.id);
        EXPECT_EQ(mode->kind(), int(row.header)) << int(row.id);
    }
    // None is a value of the same enum but has no object; the pane answers with a null pointer.
    EXPECT_EQ(pane.mode(ListModeId::None), nullptr);
}

using ListModeWindow = MainFrameTest;

TEST_F(ListModeWindow, ShortcutBarAndCommandsFollowTheRowOfTheListShown)
{
    rememberFile(newDataFile(u"work.plv"_s));
    startFrame();
    CShortcutBar *bar = frame->shortcutBar();
    CFrameCommands &commands = frame->commands();
    // Looks the action up on each call, so it gives the state after the latest click.
    const auto enabled = [&](int id) { return commands.action(id)->isEnabled(); };

    const std::vector<ShortcutFolder> folders = shortcutFolders();
    // The folders are read by the bar's index below, so the counts have to agree first; the same
    // holds for the items of each folder.
    ASSERT_EQ(bar->folderCount(), int(folders.size()));
    for (int f = 0; f < bar->folderCount(); ++f) {
        const ShortcutFolder &folder = folders[std::size_t(f)];
        EXPECT_EQ(bar->folderName(f), folder.name);
        ASSERT_EQ(bar->itemCount(f), int(folder.items.size())) << folder.name.toStdString();
        for (int i = 0; i < bar->itemCount(f); ++i) {
            const ListViewKey key = folder.items[std::size_t(i)];
            const ListModeView &view = *findListView(key);
            const ListModeRow &row = *findListMode(key.mode);
            SCOPED_TRACE(text(view.label).toStdString());
            EXPECT_EQ(bar->itemText(f, i), text(view.barText));

            // The list is changed through the bar's button, so the whole path from the click to
            // the pane and the commands is covered.
            bar->itemButton(f, i)->click();
            // The checks that follow describe the row of this list and would mean nothing if
            // another one were shown.
            ASSERT_EQ(frame->listPane()->currentModeId(), key.mode);
            EXPECT_EQ(frame->listPane()->modeIndex(), key.index);
            EXPECT_EQ(frame->treePane()->isEnabled(), row.followsProjectTree);

            // The View command of the list shown is off, every other one on.
            for (const ListModeRow &other : listModes()) {
                // Views are told apart by address, not by content. This works only while
                // findListView and listModes refer to the same table entries.
                for (const ListModeView &otherView : other.views)
                    EXPECT_EQ(enabled(otherView.viewCommand), &otherView != &view) << otherView.viewCommand;
            }
            const ListCommandGroup group = row.commands;
            EXPECT_EQ(enabled(Id::FilePrint), row.prints());
            EXPECT_EQ(enabled(Id::ExportPdf), row.prints());
            EXPECT_EQ(enabled(Id::TodoAll), group == ListCommandGroup::Tasks);
            EXPECT_EQ(enabled(Id::NewProject), group == ListCommandGroup::Tasks);
            EXPECT_EQ(enabled(Id::NewEvent), group == ListCommandGroup::Events || group == ListCommandGroup::Agenda);
            EXPECT_EQ(enabled(Id::NextPeriod), group == ListCommandGroup::Agenda);
            EXPECT_EQ(enabled(Id::NewPeriodic), group == ListCommandGroup::Periodic);
        }
    }
}
