// Access keys: within each menu of the main window, and within each dialog,
// no two entries share one, and the Options dialog gives one to every button
// and check box.
#include "../lists/testlistmode.h"
#include "agenda/ceventdialog.h"
#include "framefixture.h"
#include "log/cpurgelogdialog.h"
#include "periodic/cperiodicdialog.h"
#include "qstringprinter.h"
#include "store/ceventrecord.h"
#include "store/cperiodicrecord.h"
#include "store/ctaskrow.h"
#include "testdatafile.h"
#include "todo/ctaskdialog.h"
#include "tools/caboutdlg.h"
#include "tools/cdownloaddialog.h"
#include "tools/cfinddialog.h"
#include "tools/ccheckdatafiledialog.h"
#include "tools/coptionsdialog.h"
#include "tools/crestorebackupdialog.h"
#include "users/cuserdialog.h"
#include "users/cuserlistdialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <map>

using namespace Qt::StringLiterals;

namespace {

/// The access key of a text ("&File" gives f), null when it has none.
QChar accessKey(const QString &text)
{
    // Stopping one short of the end keeps text[i + 1] in range, so an empty text or one whose lone
    // & is its last character has no key.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        // Qt shows && as a plain ampersand. Both characters are skipped, so "Save && &Quit" gives
        // q and not the second &.
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Lower case, because the access key ignores case: "&File" and "&find" both give f and
        // must count as sharing it.
        return text[i + 1].toLower();
    }
    return {};
}

/// "x: E&xport to PDF..., E&xit" for each key that more than one text has.
QStringList sharedKeys(const QStringList &texts)
{
    std::map<QChar, QStringList> byKey;
    for (const QString &text : texts) {
        const QChar key = accessKey(text);
        // Texts without a key are left out; grouped together under the null character they would
        // be reported as a clash.
        if (!key.isNull())
            byKey[key].append(text);
    }
    QStringList shared;
    for (const auto &[key, owners] : byKey) {
        if (owners.size() > 1)
            shared.append(QString(key) + u": "_s + owners.join(u", "_s));
    }
    return shared;
}

/// The texts of a dialog that carry access keys: buttons, group boxes and
/// labels that stand for a control.
QStringList keyedTexts(const QWidget &dialog)
{
    QStringList texts;
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        // The dialogs are never shown here, so isVisible() would be false for all their children.
        // isVisibleTo() asks whether the button would appear along with the dialog, which leaves
        // out the ones hidden explicitly.
        if (button->isVisibleTo(&dialog))
            texts.append(button->text());
    }
    for (const QGroupBox *box : dialog.findChildren<QGroupBox *>()) {
        if (box->isVisibleTo(&dialog))
            texts.append(box->title());
    }
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        // An & in a label makes an access key only when the label has a buddy to hand the focus
        // to.
        if (label->buddy() && label->isVisibleTo(&dialog))
            texts.append(label->text());
    }
    return texts;
}

class AccessKeysTest : public MainFrameTest
{
};

// Entries are compared within one menu at a time, then the titles among themselves, since those
// stand together in the menu bar. Two different menus may use the same key.
TEST_F(AccessKeysTest, EachMenuOfTheMainWindowGivesEveryKeyOnce)
{
    CMainFrame &window = startFrame();
    QStringList titles;
    for (QAction *menuAction : window.menuBar()->actions()) {
        titles.append(menuAction->text());
        QMenu *menu = menuAction->menu();
        if (!menu)
            continue;
        QStringList entries;
        for (QAction *action : menu->actions()) {
            // Separators and hidden entries cannot be chosen by key. Text after a tab is the
            // shortcut column of the entry, so it is cut off before the comparison.
            if (!action->isSeparator() && action->isVisible())
                entries.append(action->text().section(u'\t', 0, 0));
        }
        EXPECT_EQ(sharedKeys(entries), QStringList()) << menuAction->text().toStdString();
    }
    EXPECT_EQ(sharedKeys(titles), QStringList());
    const auto exportPdf = std::find_if(window.menuBar()->actions().cbegin(), window.menuBar()->actions().cend(),
                                        [](QAction *a) { return a->menu() && a->text() == u"&File"_s; });
    ASSERT_NE(exportPdf, window.menuBar()->actions().cend());
    QStringList fileEntries;
    for (QAction *action : (*exportPdf)->menu()->actions())
        fileEntries.append(action->text());
    EXPECT_TRUE(fileEntries.contains(u"Export to P&DF..."_s)) << fileEntries.join(u" | "_s).toStdString();
}

TEST_F(AccessKeysTest, EachDialogGivesEveryKeyOnce)
{
    TestDataFile file;
    // The dialogs are given the addresses of these records, so the records are declared first and
    // outlive every dialog made below.
    CTaskRow task;
    CEventRecord event;
    CPeriodicRecord rule;
    // Each entry is a function that makes its dialog, not a finished dialog, so the loop has one
    // dialog alive at a time and builds it under the trace that names it.
    const std::vector<std::pair<const char *, std::function<std::unique_ptr<QDialog>()>>> shownDialogs = {
        {"options", [&] { return std::make_unique<COptionsDialog>(&file.db); }},
        {"task", [&] { return std::make_unique<CTaskDialog>(&task, &file.db); }},
        {"event", [&] { return std::make_unique<CEventDialog>(&event, &file.db); }},
        {"periodic", [&] { return std::make_unique<CPeriodicDialog>(&rule, &file.db); }},
        {"find", [] { return std::make_unique<CFindDialog>(); }},
        {"user", [] { return std::make_unique<CUserDialog>(); }},
        {"user list", [&] { return std::make_unique<CUserListDialog>(file.db); }},
        {"about", [] { return std::make_unique<CAboutDlg>(); }},
        {"download", [] { return std::make_unique<CDownloadDialog>(); }},
        {"purge log", [] { return std::make_unique<CPurgeLogDialog>(30); }},
        {"restore backup", [] { return std::make_unique<CRestoreBackupDialog>(QList<CBackupEntry>{CBackupEntry{}}); }},
        {"check data file", [&] { return std::make_unique<CCheckDataFileDialog>(file.db); }},
    };
    for (const auto &[name, make] : shownDialogs) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QDialog> dialog = make();
        EXPECT_EQ(sharedKeys(keyedTexts(*dialog)), QStringList());
    }
}

// Push buttons, radio buttons and check boxes all derive from QAbstractButton, so one search finds
// them. A button without text has no place for a key and is skipped. That the keys differ is left
// to EachDialogGivesEveryKeyOnce.
TEST_F(AccessKeysTest, OptionsGiveEveryButtonAndCheckBoxAKey)
{
    TestDataFile file;
    COptionsDialog dialog(&file.db);
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&dialog) || button->text().isEmpty())
            continue;
        EXPECT_FALSE(accessKey(button->text()).isNull()) << button->text().toStdString();
    }
}

} // namespace
