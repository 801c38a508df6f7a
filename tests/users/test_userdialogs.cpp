/*
 * Drives the user list and the user dialog through real mouse clicks and keystrokes, then checks
 * three things against each other: the rows shown, the rows stored and the messages prompted. A
 * fixture seeds a data file with four users, routes prompts to a script and opens the list; a
 * derived one adds tasks and other items so that removing a user has something to hand over. Since
 * the user dialog is modal, tests pass their steps as a callback that runs while it is open. SQL
 * run behind the list's back needs a fresh openList() before the rows shown can be relied on. The
 * last test checks the keyboard access of the user dialog alone.
 */
#include "users/cuserdialog.h"
#include "users/cuserlistdialog.h"
#include "appstate/cappstate.h"
#include "store/cgenrecordset.h"
#include "store/cundojournal.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "testdatafile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Both texts are compared in full, spelling included, so they have to change together with the
// dialog's wording.
const QString alreadyUsed = u"This short name is already use! Please choose an other one."_s;
const QString mustNotBeEmpty = u"Name and nickname must not be empty!"_s;

class UserDialogs : public ::testing::Test
{
protected:
    // The prompt is put in place before any dialog exists, and the users are inserted before the
    // list is opened so that it finds them.
    void SetUp() override
    {
        appState().prompt = &prompt;
        // IDs 1 to 4 are taken here, which is why the first user added by a test is expected as
        // number 5. The upper-case "ME" makes the sort order visible: ignoring case it comes last,
        // by plain character codes it would come first.
        file.exec(
            u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES"
            u" (1, 'Default user', 'ME'), (2, 'Anne Smith', 'anne'), (3, 'Bob Brown', 'bob'), (4, 'Agent', 'a1')"_s);
        openList();
    }

    // Replaces the list dialog by a new one that reads the current data. The old tree widget goes
    // with its dialog, so list has to be looked up again here; a pointer kept from before would
    // dangle.
    void openList()
    {
        dialog = std::make_unique<CUserListDialog>(file.db);
        dialog->show();
        list = dialog->findChild<QTreeWidget *>(u"userList"_s);
        ASSERT_NE(list, nullptr);
    }

    // Nicknames from column 0 in the order displayed, which is what the sorting checks rely on.
    QStringList shownNicknames() const
    {
        QStringList nicknames;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            nicknames.append(list->topLevelItem(i)->text(0));
        return nicknames;
    }
    // An empty result can mean an empty name, no such row or several rows with that nickname;
    // expect a non-empty name to tell them apart.
    QString shownName(const QString &nickname) const
    {
        const QList<QTreeWidgetItem *> rows = list->findItems(nickname, Qt::MatchExactly, 0);
        return rows.size() == 1 ? rows.first()->text(1) : QString();
    }
    QString selectedNickname() const
    {
        const QList<QTreeWidgetItem *> rows = list->selectedItems();
        return rows.isEmpty() ? QString() : rows.first()->text(0);
    }

    /// "ID Nom/Initiales" of every stored user, by ID.
    QStringList storedUsers()
    {
        QStringList users;
        std::unique_ptr<CGenRecordSet> rs;
        EXPECT_EQ(file.db.OpenRecordset(rs, u"SELECT ID, Nom, Initiales FROM tCollaborateur ORDER BY ID"_s), 1);
        // A failed open is reported above but does not stop the test, so the null check keeps the
        // loop from using a missing record set.
        while (rs && file.db.Next(rs.get()))
            users.append(rs->GetField(0) + u' ' + rs->GetField(1) + u'/' + rs->GetField(2));
        return users;
    }

    // The match is exact and case-sensitive, so "bob" does not find a row showing "Bob". A failed
    // assertion leaves only this helper; the calling test goes on with the old selection.
    void select(const QString &nickname)
    {
        const QList<QTreeWidgetItem *> rows = list->findItems(nickname, Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1) << nickname.toStdString();
        list->setCurrentItem(rows.first());
    }

    void click(const QString &buttonName)
    {
        auto *button = dialog->findChild<QPushButton *>(buttonName);
        ASSERT_NE(button, nullptr) << buttonName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    /// Clicks buttonName and hands the user dialog it opens to action; the
    /// dialog is cancelled afterwards when action left it open. Returns
    /// whether a user dialog opened.
    bool clickWithUserDialog(const QString &buttonName, const std::function<void(CUserDialog &)> &action)
    {
        bool opened = false;
        // The click below does not return while the modal dialog is open, so the action has to be
        // queued first. It then runs inside the dialog's own event loop, where the dialog is the
        // active modal widget.
        QTimer::singleShot(0, dialog.get(), [&] {
            auto *userDialog = qobject_cast<CUserDialog *>(QApplication::activeModalWidget());
            if (!userDialog)
                return;
            opened = true;
            action(*userDialog);
            // Without this an action that leaves the dialog open, for instance after a refused
            // nickname, would block the click for good.
            if (userDialog->isVisible())
                userDialog->reject();
        });
        click(buttonName);
        // When the click opened no dialog, the queued lambda has not run yet. It must run now,
        // while opened and action still exist, because it holds references to both.
        QCoreApplication::processEvents();
        return opened;
    }

    static void type(CUserDialog &userDialog, const QString &nickname, const QString &name)
    {
        for (const auto &[editName, text] : {std::pair{u"nicknameEdit"_s, nickname}, std::pair{u"nameEdit"_s, name}}) {
            auto *edit = userDialog.findChild<QLineEdit *>(editName);
            ASSERT_NE(edit, nullptr);
            // When modifying, the fields come prefilled, and typed keys would be added to the old
            // text instead of replacing it.
            edit->clear();
            QTest::keyClicks(edit, text);
        }
    }
    static void typeMail(CUserDialog &userDialog, const QString &mail)
    {
        auto *edit = userDialog.findChild<QLineEdit *>(u"mailEdit"_s);
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, mail);
    }
    /// "ID address" of every stored mail address, by user.
    QStringList storedMails()
    {
        // SQLite joins the rows in the order the inner query delivers them, hence the subquery.
        // Skipping empty parts turns an empty text into an empty list instead of a list with one
        // empty string. The comma separates the rows, so test addresses must not contain one.
        return file
            .value(u"SELECT group_concat(Collaborateur || ' ' || Adresse, ',') FROM "
                   u"(SELECT * FROM tCollaborateurMail ORDER BY Collaborateur)"_s)
            .split(u',', Qt::SkipEmptyParts);
    }
    // Column 2 holds the address; as with shownName(), a missing or ambiguous row also gives an
    // empty string.
    QString shownMail(const QString &nickname) const
    {
        const QList<QTreeWidgetItem *> rows = list->findItems(nickname, Qt::MatchExactly, 0);
        return rows.size() == 1 ? rows.first()->text(2) : QString();
    }
    static void pressOk(CUserDialog &userDialog)
    {
        QTest::mouseClick(userDialog.findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
    }
    /// Types into the user dialog and presses OK; tells whether it closed.
    bool enterUser(const QString &buttonName, const QString &nickname, const QString &name)
    {
        // Visibility is read inside the action, before clickWithUserDialog() cancels what is still
        // open; afterwards a refused entry would look closed too. Because closed also stays false
        // when no dialog came up, opened is checked separately.
        bool closed = false;
        const bool opened = clickWithUserDialog(buttonName, [&](CUserDialog &userDialog) {
            type(userDialog, nickname, name);
            pressOk(userDialog);
            closed = !userDialog.isVisible();
        });
        EXPECT_TRUE(opened);
        return closed;
    }

    // Members are destroyed in reverse order, so the dialog goes before the data file and the
    // prompt it works with. Keep dialog below both.
    ScriptedPrompt prompt;
    TestDataFile file;
    std::unique_ptr<CUserListDialog> dialog;
    QTreeWidget *list = nullptr;
};

TEST_F(UserDialogs, ListShowsUsersSortedByNicknameAndClosesWithClose)
{
    EXPECT_EQ(dialog->windowTitle(), u"User list"_s);
    EXPECT_EQ(shownNicknames(), (QStringList{u"a1"_s, u"anne"_s, u"bob"_s, u"ME"_s}));
    EXPECT_EQ(shownName(u"anne"_s), u"Anne Smith"_s);

    // The fixture has shown the dialog already, and a visible window does not take on the modality
    // exec() sets, so it is hidden first. The closing click is queued because exec() returns only
    // once the dialog is closed.
    dialog->hide();
    QTimer::singleShot(0, dialog.get(), [this] { click(u"closeButton"_s); });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
}

TEST_F(UserDialogs, NewUserIsStoredAndListedInNicknameOrder)
{
    ASSERT_TRUE(enterUser(u"newButton"_s, u"Carl"_s, u"Carl Jones"_s));
    EXPECT_EQ(storedUsers().last(), u"5 Carl Jones/Carl"_s);
    // "Carl" lands between "bob" and "ME", so a new row is placed by nickname without regard to
    // case and not simply appended.
    EXPECT_EQ(shownNicknames(), (QStringList{u"a1"_s, u"anne"_s, u"bob"_s, u"Carl"_s, u"ME"_s}));
    EXPECT_EQ(selectedNickname(), u"Carl"_s);
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(UserDialogs, NewNicknameIsComparedLiterallyWithoutRegardToCase)
{
    struct Case {
        QString nickname;
        bool accepted;
    };
    // Wildcards of either LIKE dialect would match the existing "anne",
    // "bob" or "a1"; here they are plain characters.
    const Case cases[] = {
        {u"ANNE"_s, false},  {u"Bob"_s, false},    {u"O'Brien"_s, true}, {u"o'brien"_s, false},
        {u"a%_*?#"_s, true}, {u"A%_*?#"_s, false}, {u"a*"_s, true},      {u"a%"_s, true},
        {u"?ob"_s, true},    {u"b_b"_s, true},     {u"a#"_s, true},      {u"[ab]nne"_s, true},
    };
    // The cases build on each other and their order matters: "o'brien" is refused only because
    // "O'Brien" was accepted just before, and "A%_*?#" because of "a%_*?#".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nickname.toStdString());
        prompt.messages.clear();
        const int usersBefore = storedUsers().size();

        EXPECT_EQ(enterUser(u"newButton"_s, c.nickname, u"Someone"_s), c.accepted);
        EXPECT_EQ(prompt.messages, c.accepted ? QStringList() : QStringList{alreadyUsed});
        EXPECT_EQ(storedUsers().size(), usersBefore + (c.accepted ? 1 : 0));
        if (c.accepted) {
            // No user is deleted here, so the next ID is the old count plus one: "O'Brien" is
            // stored as 5 after the four seeded users. The nickname is filled in last, so that a %
            // in it cannot be taken for a placeholder.
            EXPECT_EQ(storedUsers().last(), u"%1 Someone/%2"_s.arg(usersBefore + 1).arg(c.nickname));
            EXPECT_EQ(selectedNickname(), c.nickname);
        }
    }
}

// SQLite's built-in case-insensitive comparison covers only ASCII letters. A check left to it
// would accept "ÉLO" beside "élo", so this test holds the comparison to full Unicode case folding.
TEST_F(UserDialogs, NicknamesDifferingOnlyInCaseAreRefusedBeyondAscii)
{
    file.exec(u"INSERT INTO tCollaborateur (Nom, Initiales) VALUES ('Élodie', 'élo'), ('Grete', 'straße')"_s);
    // The two users were inserted directly into the table, so the list opened by SetUp() does not
    // show them.
    openList();
    const struct {
        QString nickname;
        bool accepted;
    } cases[] = {
        {u"ÉLO"_s, false},     {u"Élo"_s, false}, {u"STRASSE"_s, false}, // "ß" folds to "ss"
        {u"Strasse"_s, false}, {u"elo"_s, true},                         // another letter, not another case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nickname.toStdString());
        prompt.messages.clear();
        const int usersBefore = storedUsers().size();
        EXPECT_EQ(enterUser(u"newButton"_s, c.nickname, u"Someone"_s), c.accepted);
        EXPECT_EQ(prompt.messages, c.accepted ? QStringList() : QStringList{alreadyUsed});
        EXPECT_EQ(storedUsers().size(), usersBefore + (c.accepted ? 1 : 0));
    }
}

TEST_F(UserDialogs, RefusedNicknameKeepsWhatWasTyped)
{
    // Both attempts happen in one and the same dialog. If it never opened, none of the checks
    // inside would run; the message and the stored user checked afterwards reveal that.
    clickWithUserDialog(u"newButton"_s, [&](CUserDialog &userDialog) {
        type(userDialog, u"BOB"_s, u"Bobby"_s);
        pressOk(userDialog);
        EXPECT_TRUE(userDialog.isVisible());
        EXPECT_EQ(userDialog.nickname(), u"BOB"_s);
        EXPECT_EQ(userDialog.name(), u"Bobby"_s);
        // A second try with another nickname goes through.
        type(userDialog, u"bobby"_s, u"Bobby"_s);
        pressOk(userDialog);
        EXPECT_FALSE(userDialog.isVisible());
    });
    // One message for two attempts: "BOB" collides with "bob", while "bobby" merely begins with it
    // and passes.
    EXPECT_EQ(prompt.messages, QStringList{alreadyUsed});
    EXPECT_EQ(storedUsers().last(), u"5 Bobby/bobby"_s);
}

TEST_F(UserDialogs, MailAddressIsStoredShownChangedAndCleared)
{
    file.exec(u"INSERT INTO tCollaborateurMail (Collaborateur, Adresse) VALUES (2, 'anne@example.org')"_s);
    // Reopened so that the address inserted by SQL shows up in the list.
    openList();
    EXPECT_EQ(shownMail(u"anne"_s), u"anne@example.org"_s);
    EXPECT_EQ(shownMail(u"bob"_s), QString());

    // A new user with an address, the spaces around it dropped.
    clickWithUserDialog(u"newButton"_s, [&](CUserDialog &userDialog) {
        type(userDialog, u"carl"_s, u"Carl Jones"_s);
        typeMail(userDialog, u"  carl.jones@mail.example.com "_s);
        pressOk(userDialog);
        EXPECT_FALSE(userDialog.isVisible());
    });
    EXPECT_EQ(storedMails(), (QStringList{u"2 anne@example.org"_s, u"5 carl.jones@mail.example.com"_s}));
    EXPECT_EQ(shownMail(u"carl"_s), u"carl.jones@mail.example.com"_s);

    // Each case starts from what the previous one left, and stored is the whole table afterwards.
    // Clearing carl's address has to remove the row: the table goes from two entries to one, not
    // to an entry with an empty address.
    const struct {
        const char *what;
        QString nickname;
        QString mail;
        QStringList stored;
    } cases[] = {
        {"changed",
         u"anne"_s,
         u"a.smith@example.net"_s,
         {u"2 a.smith@example.net"_s, u"5 carl.jones@mail.example.com"_s}},
        {"cleared", u"carl"_s, QString(), {u"2 a.smith@example.net"_s}},
        {"given", u"bob"_s, u"bob@localhost"_s, {u"2 a.smith@example.net"_s, u"3 bob@localhost"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        select(c.nickname);
        QString prefilled;
        clickWithUserDialog(u"modifyButton"_s, [&](CUserDialog &userDialog) {
            prefilled = userDialog.mail();
            // Only the address is typed; nickname and name keep their prefilled values, so OK also
            // has to accept a user's own unchanged nickname.
            typeMail(userDialog, c.mail);
            pressOk(userDialog);
        });
        EXPECT_EQ(storedMails(), c.stored);
        EXPECT_EQ(shownMail(c.nickname), c.mail);
        // The check above sees the row as updated in place; after reopening, the same text has to
        // come from the stored data.
        openList();
        EXPECT_EQ(shownMail(c.nickname), c.mail);
    }
    EXPECT_EQ(prompt.messages, QStringList());
}

// The nickname and name are valid in each round, so the address alone causes the refusal. Nothing
// may be stored by then, not even the user without an address, and "carl" therefore stays free for
// the next round.
TEST_F(UserDialogs, WhatIsNoMailAddressKeepsTheUserDialogOpenWithAllThatWasTyped)
{
    const QStringList users = storedUsers();
    for (const QString &typed :
         {u"anne"_s, u"anne@"_s, u"@example.org"_s, u"anne smith@example.org"_s, u"anne@example@org"_s}) {
        SCOPED_TRACE(typed.toStdString());
        prompt.messages.clear();
        clickWithUserDialog(u"newButton"_s, [&](CUserDialog &userDialog) {
            type(userDialog, u"carl"_s, u"Carl Jones"_s);
            typeMail(userDialog, typed);
            pressOk(userDialog);
            EXPECT_TRUE(userDialog.isVisible());
            EXPECT_EQ(userDialog.nickname(), u"carl"_s);
            EXPECT_EQ(userDialog.name(), u"Carl Jones"_s);
            EXPECT_EQ(userDialog.mail(), typed);
            // The focus is asked of the dialog rather than of the application, so the check does
            // not depend on the window being active.
            EXPECT_EQ(userDialog.focusWidget(), userDialog.findChild<QLineEdit *>(u"mailEdit"_s));
        });
        EXPECT_EQ(prompt.messages,
                  QStringList{u"\"%1\" is not a mail address. Leave the mail address empty, or write it as "
                              "name@example.org."_s.arg(typed)});
        EXPECT_EQ(storedUsers(), users);
    }
    EXPECT_TRUE(storedMails().isEmpty());
}

// Covers a missing nickname, a missing name and both missing; the last also gives one message, not
// one for each field.
TEST_F(UserDialogs, EmptyNameOrNicknameKeepsTheUserDialogOpen)
{
    const QStringList before = storedUsers();
    for (const auto &[nickname, name] :
         {std::pair{QString(), u"Someone"_s}, std::pair{u"some"_s, QString()}, std::pair{QString(), QString()}}) {
        SCOPED_TRACE(nickname.toStdString() + "/" + name.toStdString());
        prompt.messages.clear();
        EXPECT_FALSE(enterUser(u"newButton"_s, nickname, name));
        EXPECT_EQ(prompt.messages, QStringList{mustNotBeEmpty});
    }
    EXPECT_EQ(storedUsers(), before);
}

TEST_F(UserDialogs, FieldsTakeTenNicknameAndFiftyNameCharacters)
{
    const QString longName = QString(60, u'n');
    // Twelve characters are typed for the nickname and sixty for the name. The fields stop at ten
    // and fifty, so "abcdefghijkl" is stored as "abcdefghij".
    ASSERT_TRUE(enterUser(u"newButton"_s, u"abcdefghijkl"_s, longName));
    EXPECT_EQ(storedUsers().last(), u"5 "_s + QString(50, u'n') + u"/abcdefghij"_s);

    // A longer nickname already in the file is shown and kept whole.
    file.exec(u"UPDATE tCollaborateur SET Initiales = 'nickname-of-twenty!!' WHERE ID = 3"_s);
    openList();
    select(u"nickname-of-twenty!!"_s);
    // OK is pressed without typing anything. A field with a fixed limit of ten would cut the
    // twenty characters to "nickname-o" on filling, and OK would then write the shortened nickname
    // back.
    clickWithUserDialog(u"modifyButton"_s, [](CUserDialog &userDialog) {
        EXPECT_EQ(userDialog.nickname(), u"nickname-of-twenty!!"_s);
        pressOk(userDialog);
    });
    EXPECT_EQ(storedUsers()[2], u"3 Bob Brown/nickname-of-twenty!!"_s);
}

// A changed row keeps its place: "zed" stays third, before "ME", although sorting would put it
// last. "Bob" is accepted for bob himself, so the duplicate check has to leave out the user being
// edited.
TEST_F(UserDialogs, ModifyChangesTheSelectedUserInPlace)
{
    struct Case {
        const char *name;
        QString nickname;
        bool accepted;
        QString stored;    // user 3 afterwards
        QStringList shown; // the list is not sorted again
    };
    const Case cases[] = {
        {"name only", u"bob"_s, true, u"3 Robert/bob"_s, {u"a1"_s, u"anne"_s, u"bob"_s, u"ME"_s}},
        {"own nickname in other case", u"Bob"_s, true, u"3 Robert/Bob"_s, {u"a1"_s, u"anne"_s, u"Bob"_s, u"ME"_s}},
        {"new nickname", u"zed"_s, true, u"3 Robert/zed"_s, {u"a1"_s, u"anne"_s, u"zed"_s, u"ME"_s}},
        {"another user's nickname in other case",
         u"Anne"_s,
         false,
         u"3 Bob Brown/bob"_s,
         {u"a1"_s, u"anne"_s, u"bob"_s, u"ME"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike the cases for new users, these are independent: user 3 is reset and the list
        // reopened before each one.
        file.exec(u"UPDATE tCollaborateur SET Nom = 'Bob Brown', Initiales = 'bob' WHERE ID = 3"_s);
        openList();
        prompt.messages.clear();
        select(u"bob"_s);

        // Starts as false, so a dialog that never opens fails the check below as well.
        bool prefilled = false;
        clickWithUserDialog(u"modifyButton"_s, [&](CUserDialog &userDialog) {
            prefilled = userDialog.nickname() == u"bob"_s && userDialog.name() == u"Bob Brown"_s;
            type(userDialog, c.nickname, u"Robert"_s);
            pressOk(userDialog);
        });
        EXPECT_TRUE(prefilled);
        EXPECT_EQ(prompt.messages, c.accepted ? QStringList() : QStringList{alreadyUsed});
        // The stored users are ordered by ID and none is removed here, so index 2 is user 3. In
        // the shown list the edited row also sits at index 2, which lets the check below look it
        // up by its expected nickname.
        EXPECT_EQ(storedUsers()[2], c.stored);
        EXPECT_EQ(shownNicknames(), c.shown);
        EXPECT_EQ(shownName(c.shown[2]), c.accepted ? u"Robert"_s : u"Bob Brown"_s);
    }
}

TEST_F(UserDialogs, ModifyAndRemoveNeedASelectedRow)
{
    const QStringList before = storedUsers();
    // Nothing has been selected since the list was opened. The empty action is enough, as only the
    // return value matters: no user dialog may appear.
    EXPECT_FALSE(clickWithUserDialog(u"modifyButton"_s, [](CUserDialog &) {}));
    click(u"removeButton"_s);
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(storedUsers(), before);
}

// Gives anne (2) an open and a done task, a periodic task, an event and a log entry, and bob (3)
// one task and one periodic task. Bob's items show whether a removal touches more than it should.
class UserRemoval : public UserDialogs
{
protected:
    void SetUp() override
    {
        UserDialogs::SetUp();
        file.exec(u"INSERT INTO tTache (ID, Tache, Qui, Status) VALUES (1, 'Anne''s', 2, 1), (2, 'Bob''s', 3, 1),"
                  u" (3, 'Anne''s done', 2, 2)"_s);
        file.exec(u"INSERT INTO tPeriodique (ID, Tache, Qui) VALUES (1, 'Weekly of Anne', 2), (2, 'Of Bob', 3)"_s);
        file.exec(u"INSERT INTO tEvent (ID, Event, Qui) VALUES (1, 'Anne''s event', 2)"_s);
        file.exec(u"INSERT INTO tLogTache (ID, Tache, Qui) VALUES (1, 'Anne''s old task', 2)"_s);
    }
    // Owner IDs as a comma-separated text in order of the item IDs, "2,3,2" for the tasks as set
    // up. The table name goes into the SQL as it stands, so pass only fixed names.
    QString owners(const QString &table)
    {
        return file.value(u"SELECT group_concat(Qui, ',') FROM (SELECT Qui FROM "_s + table + u" ORDER BY ID)"_s);
    }
};

TEST_F(UserRemoval, HandsAllItsItemsToTheDefaultUser)
{
    prompt.answers = {true};
    select(u"anne"_s);
    click(u"removeButton"_s);

    EXPECT_EQ(prompt.questions, QStringList{u"You are going to remove this user; do you want to continue?"_s});
    EXPECT_EQ(storedUsers(), (QStringList{u"1 Default user/ME"_s, u"3 Bob Brown/bob"_s, u"4 Agent/a1"_s}));
    EXPECT_EQ(shownNicknames(), (QStringList{u"a1"_s, u"bob"_s, u"ME"_s}));
    // Tasks 1 and 3 move from anne to user 1 and bob's task 2 stays, turning "2,3,2" into "1,3,1".
    // Task 3 has another status than the rest, so the handover must not depend on it.
    EXPECT_EQ(owners(u"tTache"_s), u"1,3,1"_s);
    EXPECT_EQ(owners(u"tPeriodique"_s), u"1,3"_s);
    EXPECT_EQ(owners(u"tEvent"_s), u"1"_s);
    EXPECT_EQ(owners(u"tLogTache"_s), u"1"_s);
}

// Unlike tasks and events, an address is not handed to the default user but deleted, and bob's has
// to survive.
TEST_F(UserRemoval, TakesItsMailAddressAlong)
{
    file.exec(u"INSERT INTO tCollaborateurMail (Collaborateur, Adresse) VALUES (2, 'anne@example.org'),"
              u" (3, 'bob@example.org')"_s);
    prompt.answers = {true};
    select(u"anne"_s);
    click(u"removeButton"_s);
    EXPECT_EQ(file.value(u"SELECT group_concat(Collaborateur || ' ' || Adresse) FROM tCollaborateurMail"_s),
              u"3 bob@example.org"_s);
}

TEST_F(UserRemoval, UndoAndRedoTakeTheMailAddressAlong)
{
    // The journal exists before the first change, so that adding, modifying and removing carl can
    // all be undone through it.
    CUndoJournal journal(file.db);
    clickWithUserDialog(u"newButton"_s, [&](CUserDialog &userDialog) {
        type(userDialog, u"carl"_s, u"Carl Jones"_s);
        typeMail(userDialog, u"carl@example.org"_s);
        pressOk(userDialog);
    });
    select(u"carl"_s);
    clickWithUserDialog(u"modifyButton"_s, [&](CUserDialog &userDialog) {
        typeMail(userDialog, u"cj@example.org"_s);
        pressOk(userDialog);
    });
    prompt.answers = {true};
    select(u"carl"_s);
    click(u"removeButton"_s);
    // The undo steps below start from this state; if the removal had failed, they would compare
    // against the wrong entries.
    ASSERT_EQ(storedMails(), QStringList());

    // Back through the removal, the change and the new user, and forth again.
    const QList<QStringList> states = {{}, {u"5 cj@example.org"_s}, {u"5 carl@example.org"_s}, {}};
    QString refusal;
    // Entry 0 is the state after the removal. Three undos lead to entries 1, 2 and 3: the changed
    // address, the first address, then no carl at all. The redo loop starts at entry 2 and walks
    // back to 0.
    for (qsizetype i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(journal.undo(&refusal)) << refusal.toStdString();
        EXPECT_EQ(storedMails(), states[i]);
    }
    EXPECT_EQ(storedUsers().size(), 4);
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        ASSERT_TRUE(journal.redo(&refusal)) << refusal.toStdString();
        EXPECT_EQ(storedMails(), states[i]);
    }
    // Four users at both ends: undone, carl was never added; redone, he is added and removed
    // again.
    EXPECT_EQ(storedUsers().size(), 4);
}

TEST_F(UserRemoval, RefusedOrUnansweredChangesNothing)
{
    struct Case {
        QString nickname;
        QStringList messages;
        QStringList questions;
    };
    const Case cases[] = {
        {u"ME"_s, {u"This user cannot be removed."_s}, {}},
        {u"anne"_s, {}, {u"You are going to remove this user; do you want to continue?"_s}},
    };
    const QStringList users = storedUsers();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nickname.toStdString());
        // Set anew for each case, because the default user is turned away by a message before any
        // question is asked and the answer may remain unused.
        prompt.answers = {false};
        prompt.messages.clear();
        prompt.questions.clear();
        select(c.nickname);
        click(u"removeButton"_s);
        EXPECT_EQ(prompt.messages, c.messages);
        EXPECT_EQ(prompt.questions, c.questions);
        EXPECT_EQ(storedUsers(), users);
        EXPECT_EQ(shownNicknames().size(), users.size());
        EXPECT_EQ(owners(u"tTache"_s), u"2,3,2"_s);
    }
}

// The removal has to be all or nothing. The trigger makes handing over anne's log entry fail, and
// the checks on the other tables show that whatever was already moved is put back.
TEST_F(UserRemoval, FailureWhileHandingOverKeepsTheUser)
{
    // The trigger fires only for a row being updated, so it depends on the log entry of anne
    // inserted by SetUp().
    file.exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON tLogTache BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    prompt.answers = {true};
    const QStringList users = storedUsers();
    select(u"anne"_s);
    click(u"removeButton"_s);

    EXPECT_EQ(storedUsers(), users);
    EXPECT_EQ(shownNicknames().size(), users.size());
    EXPECT_EQ(owners(u"tTache"_s), u"2,3,2"_s);
    EXPECT_EQ(owners(u"tPeriodique"_s), u"2,3"_s);
    EXPECT_EQ(owners(u"tEvent"_s), u"2"_s);
    EXPECT_TRUE(file.error.message().contains(u"refused"_s));
}

} // namespace

namespace {

// Needs neither data file nor prompt, since the dialog is only shown and never confirmed.
TEST(UserDialogKeys, EachFieldIsReachedByTheAccessKeyOfItsLabel)
{
    CUserDialog dialog;
    dialog.show();
    // Until the window is active, the application has no focus widget to send keys to and
    // shortcuts do not fire.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const struct {
        Qt::Key key;
        const char *field;
    } keys[] = {{Qt::Key_N, "nameEdit"}, {Qt::Key_I, "nicknameEdit"}, {Qt::Key_M, "mailEdit"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.field);
        // Each key goes to the field the previous one reached, so the access keys have to work
        // from inside a line edit too.
        QTest::keyClick(QApplication::focusWidget(), k.key, Qt::AltModifier);
        QWidget *focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromLatin1(k.field));
    }
}

} // namespace
