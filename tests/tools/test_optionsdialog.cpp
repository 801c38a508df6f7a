/*
 * Tests how the options dialog moves values between the application state, its controls and the
 * settings group Options. The dialog fills its controls from appState() and the user table on
 * construction, so each test prepares both first, then changes controls found by object name and
 * presses OK or Cancel. OK is expected to write to memory and settings alike; Cancel or a refused
 * number writes to neither. The user filter is kept as a user ID, with 0 for all users, and the
 * nickname serves only for display.
 */
#include "controls.h"
#include "testdatafile.h"
#include "toolsfixture.h"

#include "appstate/cappstate.h"
#include "core/csettings.h"
#include "tools/coptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Compared as a whole, so a change to the dialog's wording or limits has to be repeated here.
const QString rangeMessage = u"Please enter an integer between 0 and 1000."_s;

class OptionsDialogTest : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        // The nicknames are inserted out of alphabetical order, so that the order of the list must
        // come from the dialog.
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Default user', 'me')"_s);
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (2, 'Ann Other', 'ann')"_s);
        // The doubled quote is SQL's way to write one quote inside a string, so the nickname is
        // O'Neil.
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (3, 'Odd Name', 'O''Neil')"_s);
    }

    static void pressOk(COptionsDialog &dialog)
    {
        // Clicks the real button, so the dialog's own checks run and may keep it open. Callers
        // have to look at the result.
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }

    // The fallback is a number no test expects, so a key that was never written fails the
    // comparison and does not pass as 0.
    static int stored(const QString &key) { return CSettings::readInt(u"Options"_s, key, -12345); }

    // Owns the database whose address the dialogs receive, and as a fixture member outlives them.
    TestDataFile file;
};

TEST_F(OptionsDialogTest, ShowsTheOptionsOfTheApplication)
{
    appState().options.line = 1;
    appState().options.status = 0;
    appState().options.autoDelete = 1;
    appState().options.autoDeleteDays = 17;
    appState().options.autoDownloadDays = 5;
    COptionsDialog dialog(&file.db);

    EXPECT_TRUE(control<QCheckBox>(dialog, u"line"_s)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog, u"status"_s)->isChecked());
    // Not set above, so the tick comes from the state the fixture starts with.
    EXPECT_TRUE(control<QCheckBox>(dialog, u"nbDays"_s)->isChecked());
    EXPECT_EQ(control<QLineEdit>(dialog, u"autoDeleteDays"_s)->text(), u"17"_s);
    EXPECT_EQ(control<QLineEdit>(dialog, u"autoDownloadDays"_s)->text(), u"5"_s);

    // The entry for all users comes first, then the nicknames sorted without regard to case. A
    // case-sensitive order would put O'Neil before ann.
    const QStringList expectedUsers = {u"All"_s, u"ann"_s, u"me"_s, u"O'Neil"_s};
    QStringList users;
    auto *combo = control<QComboBox>(dialog, u"userFilter"_s);
    for (int i = 0; i < combo->count(); ++i)
        users.append(combo->itemText(i));
    EXPECT_EQ(users, expectedUsers);
    EXPECT_EQ(combo->currentText(), u"All"_s);
}

TEST_F(OptionsDialogTest, NumberFieldsFollowTheirCheckBoxes)
{
    appState().options.autoDelete = 1;
    appState().options.autoDeleteAgenda = 0;
    appState().options.autoDownload = 0;
    COptionsDialog dialog(&file.db);
    // Each number field is named after its check box with Days appended, as in autoDelete and
    // autoDeleteDays. The loop relies on this to find the pair.
    const struct {
        const char16_t *check;
        bool enabledAtFirst;
    } cases[] = {{u"autoDelete", true}, {u"autoDeleteAgenda", false}, {u"autoDownload", false}};
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.check);
        auto *check = control<QCheckBox>(dialog, name);
        auto *days = control<QLineEdit>(dialog, name + u"Days"_s);
        EXPECT_EQ(days->isEnabled(), c.enabledAtFirst) << name.toStdString();
        // One click reverses the box, so the field has to change to the opposite of its first
        // state.
        check->click();
        EXPECT_EQ(days->isEnabled(), !c.enabledAtFirst) << name.toStdString();
    }
}

TEST_F(OptionsDialogTest, OkStoresAllThirteenOptions)
{
    COptionsDialog dialog(&file.db);
    control<QComboBox>(dialog, u"userFilter"_s)->setCurrentText(u"O'Neil"_s);
    for (const char16_t *name : {u"nbDays", u"allSub", u"status", u"printLow", u"autoDeleteAgenda"})
        control<QCheckBox>(dialog, QString::fromUtf16(name))->setChecked(false);
    for (const char16_t *name : {u"line", u"autoPurge", u"autoDelete", u"autoDownload"})
        control<QCheckBox>(dialog, QString::fromUtf16(name))->setChecked(true);
    control<QLineEdit>(dialog, u"autoDeleteDays"_s)->setText(u"11"_s);
    // Its check box is off, yet 22 is expected to be stored. The log purge days behave
    // differently, as UntickedLogPurgeKeepsItsDays shows.
    control<QLineEdit>(dialog, u"autoDeleteAgendaDays"_s)->setText(u"22"_s);
    control<QLineEdit>(dialog, u"autoDownloadDays"_s)->setText(u"33"_s);
    pressOk(dialog);

    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const COptions &options = appState().options;
    // Sets the value in memory and the value in the settings against the same expected number. The
    // members are copied when the table is built, so it has to come after OK. The filter shows up
    // as 3, the ID of O'Neil.
    const struct {
        const char16_t *key;
        int inMemory;
        int expected;
    } cases[] = {
        {u"Qui", appState().userFilter, 3},
        {u"Status", options.status, 0},
        {u"AllSub", options.allSub, 0},
        {u"AutoDelete", options.autoDelete, 1},
        {u"AutoPurge", options.autoPurge, 1},
        {u"AutoDeleteDays", options.autoDeleteDays, 11},
        {u"Line", options.line, 1},
        {u"NbDays", options.nbDays, 0},
        {u"PrintLow", options.printLow, 0},
        {u"AutoDeleteAgenda", options.autoDeleteAgenda, 0},
        {u"AutoDownload", options.autoDownload, 1},
        {u"AutoDeleteAgendaDays", options.autoDeleteAgendaDays, 22},
        {u"AutoDownloadDays", options.autoDownloadDays, 33},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(c.inMemory, c.expected) << key.toStdString();
        EXPECT_EQ(stored(key), c.expected) << key.toStdString();
    }
}

TEST_F(OptionsDialogTest, DaysOutsideTheRangeKeepTheDialogOpen)
{
    // Both ends of the range are allowed: 0 and 1000 pass, -1 and 1001 do not. An empty field is
    // refused and not read as 0.
    const struct {
        const char16_t *field;
        const char16_t *text;
        bool accepted;
    } cases[] = {
        {u"autoDeleteDays", u"1001", false},   {u"autoDeleteDays", u"0", true},
        {u"autoDeleteDays", u"1000", true},    {u"autoDeleteDays", u"-1", false},
        {u"autoDeleteDays", u"", false},       {u"autoDeleteAgendaDays", u"1001", false},
        {u"autoDeleteAgendaDays", u"0", true}, {u"autoDownloadDays", u"1001", false},
        {u"autoDownloadDays", u"0", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.field).toStdString() + " = " + QString::fromUtf16(c.text).toStdString());
        resetState();
        // Without this tick the dialog would ignore the log purge days, and the refused values for
        // that field would go through.
        appState().options.autoDelete = 1;
        COptionsDialog dialog(&file.db);
        // Visibility tells below whether OK closed the dialog, so it has to be shown first.
        dialog.show();
        auto *field = control<QLineEdit>(dialog, QString::fromUtf16(c.field));
        field->setText(QString::fromUtf16(c.text));
        pressOk(dialog);

        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        EXPECT_EQ(prompt().messages, c.accepted ? QStringList() : QStringList{rangeMessage});
        // The filter key stands for the whole group here: a number that is refused must keep the
        // other options from being written too.
        EXPECT_EQ(CSettings::contains(u"Options"_s, u"Qui"_s), c.accepted);
        if (c.accepted) {
            // The settings key is the field name with a capital first letter, so autoDeleteDays is
            // looked up as AutoDeleteDays.
            EXPECT_EQ(stored(QString::fromUtf16(c.field).replace(0, 1, u'A')), QString::fromUtf16(c.text).toInt());
        }
    }
}

TEST_F(OptionsDialogTest, UntickedLogPurgeKeepsItsDays)
{
    appState().options.autoDelete = 1;
    appState().options.autoDeleteDays = 45;
    COptionsDialog dialog(&file.db);
    control<QCheckBox>(dialog, u"autoDelete"_s)->setChecked(false);
    // Out of range on purpose. With the box unticked the field is not checked, so no message
    // appears, and the earlier 45 is kept and written in place of 5000.
    control<QLineEdit>(dialog, u"autoDeleteDays"_s)->setText(u"5000"_s);
    pressOk(dialog);

    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt().messages.isEmpty());
    EXPECT_EQ(appState().options.autoDelete, 0);
    EXPECT_EQ(appState().options.autoDeleteDays, 45);
    EXPECT_EQ(stored(u"AutoDeleteDays"_s), 45);
}

TEST_F(OptionsDialogTest, FilterUserIsFoundByItsId)
{
    // No row has the ID 99, so the dialog falls back to the entry for all users, and OK then
    // replaces the 99 by 0.
    const struct {
        const char *name;
        int userFilter;
        const char16_t *shown;
        int storedOnOk;
    } cases[] = {
        {"all users", 0, u"All", 0},
        {"a user", 2, u"ann", 2},
        {"a nickname with a quote", 3, u"O'Neil", 3},
        {"a removed user", 99, u"All", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetState();
        appState().userFilter = c.userFilter;
        COptionsDialog dialog(&file.db);
        EXPECT_EQ(control<QComboBox>(dialog, u"userFilter"_s)->currentText(), QString::fromUtf16(c.shown));
        pressOk(dialog);
        EXPECT_EQ(appState().userFilter, c.storedOnOk);
        EXPECT_EQ(stored(u"Qui"_s), c.storedOnOk);
    }
}

TEST_F(OptionsDialogTest, RenamedFilterUserIsShownByItsNewNickname)
{
    appState().userFilter = 2;
    // Only the nickname changes. The filter holds the ID 2 and so still finds the same user.
    file.exec(u"UPDATE tCollaborateur SET Initiales = 'annie' WHERE ID = 2"_s);
    COptionsDialog dialog(&file.db);
    EXPECT_EQ(control<QComboBox>(dialog, u"userFilter"_s)->currentText(), u"annie"_s);
}

TEST_F(OptionsDialogTest, EntryAllMeansAllUsersEvenBesideAUserCalledAll)
{
    // This nickname reads the same as the fixed first entry, so the text alone cannot tell the two
    // apart.
    file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (4, 'Alice Ll', 'All')"_s);
    appState().userFilter = 4;
    COptionsDialog dialog(&file.db);
    auto *combo = control<QComboBox>(dialog, u"userFilter"_s);
    // The user with ID 4 has to be selected and not the fixed entry at index 0, although both show
    // the same text.
    EXPECT_GT(combo->currentIndex(), 0);
    // Selected by index, because a selection by text would be ambiguous here.
    combo->setCurrentIndex(0);
    pressOk(dialog);
    EXPECT_EQ(appState().userFilter, 0);
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    appState().userFilter = 2;
    COptionsDialog dialog(&file.db);
    control<QComboBox>(dialog, u"userFilter"_s)->setCurrentIndex(0);
    control<QCheckBox>(dialog, u"line"_s)->setChecked(true);
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(appState().userFilter, 2);
    EXPECT_EQ(appState().options.line, 0);
    // The key must be absent altogether; a stored 0 would mean that Cancel had written the
    // settings.
    EXPECT_FALSE(CSettings::contains(u"Options"_s, u"Line"_s));
}

TEST_F(OptionsDialogTest, UnreadableUserListKeepsTheFilter)
{
    appState().userFilter = 2;
    // Dropped before the dialog is built, so that reading the users fails.
    file.exec(u"DROP TABLE tCollaborateur"_s);
    COptionsDialog dialog(&file.db);
    EXPECT_FALSE(control<QComboBox>(dialog, u"userFilter"_s)->isEnabled());
    pressOk(dialog);
    // An unreadable list is not the same as a removed user: the filter stays at 2 and does not
    // fall back to 0, since the dialog could not tell whether the user still exists.
    EXPECT_EQ(appState().userFilter, 2);
    EXPECT_EQ(stored(u"Qui"_s), 2);
}

} // namespace
