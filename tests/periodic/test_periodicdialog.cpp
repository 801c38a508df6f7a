/*
 * Operates the periodic dialog through its widgets and checks what it shows, what it refuses and
 * what it writes back. A test makes a CPeriodicRecord, either new or read by loadRule from a rule
 * in the data file, and opens the dialog on it. The dialog works on that record through a pointer,
 * so the record has to stay alive while the dialog is in use. Refusals arrive as texts in the
 * scripted prompt and leave the record as it was. An accepted OK fills in the record only; storing
 * it is a separate SaveRow, whereas delete acts on the file at once.
 */
#include "periodic/cperiodicdialog.h"
#include "store/cperiodicrecord.h"
#include "periodicfixture.h"
#include "lists/cpriorityupdown.h"
#include "lists/cprojecttree.h"
#include "lists/cusercombo.h"
#include "qstringprinter.h"
#include "appstate/cappstate.h"
#include "core/csettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The texts are compared word for word with what reaches the prompt, so a new wording in the
// dialog needs the same change here.
const QString noProject = u"Please choose a project for your todo!"_s;
const QString invalidDate = u"Please choose a valid date!"_s;
// A monthly day of 0 is refused with dayRange, whereas 29 to 31 lie within that range and are
// refused with this text.
const QString monthlyDay = u"For monthly todo/event, day must be between 1 and 28!"_s;
const QString dayRange = u"Please enter an integer between 1 and 31."_s;
const QString daysBeforeRange = u"Please enter an integer between 0 and 1000."_s;
const QString notAnInteger = u"Please enter an integer."_s;
const QString descriptionTooLong = u"Please enter no more than 250 characters."_s;

// Indexed by the periodicity number of a record, 0 to 3, so the order must stay day, week, month,
// year.
const std::array<const char16_t *, 4> periodicityButtons = {u"periodicityDay", u"periodicityWeek", u"periodicityMonth",
                                                            u"periodicityYear"};

// Adds helpers that find the dialog's widgets by object name, so renaming a widget in the dialog
// breaks the tests that use it.
class PeriodicDialogTest : public PeriodicFixture
{
protected:
    std::unique_ptr<CPeriodicDialog> open(CPeriodicRecord &record)
    {
        auto dialog = std::make_unique<CPeriodicDialog>(&record, &file.db);
        // Shown with show and not exec, so the test keeps control and can work on the widgets line
        // by line. The caller owns the dialog, which lets it read result() after the dialog has
        // closed.
        dialog->show();
        return dialog;
    }

    /// The rule as the periodic list loads it.
    CPeriodicRecord loadRule(int id, int kind)
    {
        // The kind must be that of the stored rule, since loading goes by kind as well as by id.
        const QList<CPeriodicRecord> rules = loadRules(file, kind, u"tPeriodique.ID = %1"_s.arg(id));
        EXPECT_EQ(rules.size(), 1);
        // value(0) returns a default record if nothing was found, so a missing rule is a reported
        // failure and not a crash.
        return rules.value(0);
    }

    static void click(QWidget &dialog, const QString &name)
    {
        // QAbstractButton covers push buttons, radio buttons, check boxes and tool buttons alike.
        if (auto *button = control<QAbstractButton>(dialog, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    static void clickPeriodicity(QWidget &dialog, int periodicity)
    {
        click(dialog, QString::fromUtf16(periodicityButtons[std::size_t(periodicity)]));
    }
    static void setText(QWidget &dialog, const QString &name, const QString &text)
    {
        // setText bypasses any validator or input limit of the field, so values such as "x" or
        // "99" reach the checks made at OK.
        if (auto *edit = control<QLineEdit>(dialog, name))
            edit->setText(text);
    }
    static QString text(QWidget &dialog, const QString &name)
    {
        auto *edit = control<QLineEdit>(dialog, name);
        return edit ? edit->text() : QString();
    }
    static QComboBox *list(QWidget &dialog) { return control<QComboBox>(dialog, u"periodicityList"_s); }
    static CProjectTree *tree(QWidget &dialog) { return control<CProjectTree>(dialog, u"projectTree"_s); }
    static CUserCombo *user(QWidget &dialog) { return control<CUserCombo>(dialog, u"user"_s); }
    static bool checked(QWidget &dialog, const QString &name)
    {
        auto *button = control<QAbstractButton>(dialog, name);
        return button && button->isChecked();
    }
    static bool enabled(QWidget &dialog, const QString &name)
    {
        auto *widget = control<QWidget>(dialog, name);
        return widget && widget->isEnabled();
    }
    static QStringList entries(QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }
    static int shownPriority(QWidget &dialog)
    {
        auto *priority = control<CPriorityUpDown>(dialog, u"priorityUpDown"_s);
        // 0 lies outside the priorities 1 to 3, so a missing widget cannot pass for a valid one.
        return priority ? priority->priority() : 0;
    }
};

TEST_F(PeriodicDialogTest, NewTodoOpensWithItsDefaults)
{
    // The setting is a position in the user list, not a user id: the list reads AB, ABC, ZY, ZZ,
    // so 2 stands for ZY, although the user with id 2 is ABC.
    CSettings::writeInt(u"LAST"_s, u"WHO"_s, 2);
    CPeriodicRecord record(CPeriodicRecord::Todo, 0);
    auto dialog = open(record);

    EXPECT_EQ(dialog->windowTitle(), u"Periodic event or todo..."_s);
    EXPECT_TRUE(checked(*dialog, u"kindTodo"_s));
    EXPECT_TRUE(checked(*dialog, u"periodicityDay"_s));
    EXPECT_EQ(text(*dialog, u"dayNumber"_s), u"1"_s);
    // A daily rule has no use for a day, so the field shows 1 but is locked.
    EXPECT_FALSE(enabled(*dialog, u"dayNumber"_s));
    EXPECT_EQ(text(*dialog, u"daysBefore"_s), u"1"_s);
    EXPECT_FALSE(enabled(*dialog, u"periodicityList"_s));
    EXPECT_EQ(list(*dialog)->count(), 0);
    EXPECT_EQ(shownPriority(*dialog), 2);
    EXPECT_FALSE(checked(*dialog, u"alarm"_s));
    EXPECT_TRUE(enabled(*dialog, u"projectTree"_s));
    EXPECT_FALSE(enabled(*dialog, u"allDay"_s));
    EXPECT_FALSE(enabled(*dialog, u"time"_s));
    // A new rule is not in the file yet, so there is nothing to delete.
    EXPECT_TRUE(control<QPushButton>(*dialog, u"delete"_s)->isHidden());
    // The user last chosen in an event dialog; the users come by nickname.
    EXPECT_EQ(user(*dialog)->currentText(), u"ZY"_s);
}

TEST_F(PeriodicDialogTest, OpeningShowsTheRulesDayAndList)
{
    const struct {
        // For a weekly rule param1 is the weekday, counted from 0, so 3 is the fourth entry. For a
        // yearly one param1 is the day and param2 the month from 0, so 14 and 1 mean 14 February.
        // The 3 days before differ from the 1, 6, 7 and 60 the buttons propose, so a proposal made
        // while opening would show up.
        PeriodicRule rule;
        // Daily and weekly rules have no day of the month; the field then shows 1, not the weekday
        // number.
        const char16_t *dayNumber;
        const char16_t *listEntry;
        const char16_t *dayLabel;
        const char16_t *listLabel;
    } cases[] = {
        {{.periodicity = 0, .daysBefore = 3}, u"1", u"", u"", u""},
        {{.periodicity = 1, .param1 = 3, .daysBefore = 3}, u"1", u"Thurday", u"", u"Day of week"},
        {{.periodicity = 2, .param1 = 12, .daysBefore = 3}, u"12", u"", u"Day", u""},
        {{.periodicity = 3, .param1 = 14, .param2 = 1, .daysBefore = 3}, u"14", u"February", u"Day", u"Month"},
    };
    for (const auto &c : cases) {
        CPeriodicRecord record = loadRule(addRule(c.rule), 0);
        auto dialog = open(record);
        SCOPED_TRACE(record.periodicityDisplay.toStdString());
        EXPECT_TRUE(checked(*dialog, QString::fromUtf16(periodicityButtons[std::size_t(c.rule.periodicity)])));
        EXPECT_EQ(text(*dialog, u"dayNumber"_s), QString::fromUtf16(c.dayNumber));
        EXPECT_EQ(list(*dialog)->currentText(), QString::fromUtf16(c.listEntry));
        EXPECT_EQ(control<QLabel>(*dialog, u"dayLabel"_s)->text(), QString::fromUtf16(c.dayLabel));
        EXPECT_EQ(control<QLabel>(*dialog, u"listLabel"_s)->text(), QString::fromUtf16(c.listLabel));
        // Opening keeps the rule's own days before.
        EXPECT_EQ(text(*dialog, u"daysBefore"_s), u"3"_s);
        EXPECT_FALSE(control<QPushButton>(*dialog, u"delete"_s)->isHidden());
    }
}

TEST_F(PeriodicDialogTest, PeriodicityButtonsFillTheListAndProposeDaysBefore)
{
    const struct {
        // Daily comes last because the dialog opens with it checked; after the other three its
        // click is a real change.
        int periodicity;
        const char16_t *daysBefore;
        QStringList entries;
        bool dayNumberEnabled;
        const char16_t *dayLabel;
        const char16_t *listLabel;
    } cases[] = {
        {3, u"60", CPeriodicRecord::monthNames(), true, u"Day", u"Month"},
        {1, u"6", CPeriodicRecord::weekdayNames(), false, u"", u"Day of week"},
        {2, u"7", {}, true, u"Day", u""},
        {0, u"1", {}, false, u"", u""},
    };
    CPeriodicRecord record(CPeriodicRecord::Todo, 1);
    auto dialog = open(record);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.periodicity);
        // 15 is none of the proposed values, so the expected text can only come from the click.
        setText(*dialog, u"daysBefore"_s, u"15"_s);
        clickPeriodicity(*dialog, c.periodicity);
        EXPECT_EQ(text(*dialog, u"daysBefore"_s), QString::fromUtf16(c.daysBefore));
        EXPECT_EQ(entries(list(*dialog)), c.entries);
        // An empty combo box has the index -1; a filled one starts at its first entry.
        EXPECT_EQ(list(*dialog)->currentIndex(), c.entries.isEmpty() ? -1 : 0);
        EXPECT_EQ(enabled(*dialog, u"periodicityList"_s), !c.entries.isEmpty());
        EXPECT_EQ(enabled(*dialog, u"dayNumber"_s), c.dayNumberEnabled);
        EXPECT_EQ(control<QLabel>(*dialog, u"dayLabel"_s)->text(), QString::fromUtf16(c.dayLabel));
        EXPECT_EQ(control<QLabel>(*dialog, u"listLabel"_s)->text(), QString::fromUtf16(c.listLabel));
    }
    // The loop ended with daily and an empty list, so weekly is chosen again to fill it.
    clickPeriodicity(*dialog, 1);
    EXPECT_EQ(list(*dialog)->itemText(3), u"Thurday"_s);
}

TEST_F(PeriodicDialogTest, RefusedValuesKeepTheDialogOpen)
{
    const struct {
        const char *what;
        int kind;
        int project;
        int periodicity;
        // Checked for monthly and yearly rules only: a weekly rule passes with 99 in the field.
        const char16_t *dayNumber;
        // Index in the month list, counted from 0: 1 is February, 3 April and 11 December. With -1
        // the list is left alone.
        int month;
        // 0 and 1000 are the outermost accepted values, -1 and 1001 the first refused on either
        // side. An empty field is refused as not being a number.
        const char16_t *daysBefore;
        // 250 characters are still accepted and 251 are refused.
        int descriptionLength;
        QString message; // empty: accepted
    } cases[] = {
        {"monthly day 0", 0, 1, 2, u"0", -1, u"7", 0, dayRange},
        {"yearly day 32", 0, 1, 3, u"32", 0, u"7", 0, dayRange},
        {"day not a number", 0, 1, 2, u"x", -1, u"7", 0, notAnInteger},
        {"days before 1001", 0, 1, 0, u"1", -1, u"1001", 0, daysBeforeRange},
        {"days before -1", 1, 0, 0, u"1", -1, u"-1", 0, daysBeforeRange},
        {"days before empty", 1, 0, 0, u"1", -1, u"", 0, notAnInteger},
        {"description of 251", 1, 0, 0, u"1", -1, u"1", 251, descriptionTooLong},
        {"todo without project", 0, 0, 0, u"1", -1, u"1", 0, noProject},
        {"29 February", 1, 0, 3, u"29", 1, u"60", 0, invalidDate},
        {"31 April", 0, 1, 3, u"31", 3, u"60", 0, invalidDate},
        {"monthly 29", 0, 1, 2, u"29", -1, u"7", 0, monthlyDay},
        {"monthly 30", 1, 0, 2, u"30", -1, u"7", 0, monthlyDay},
        {"monthly 31", 0, 1, 2, u"31", -1, u"7", 0, monthlyDay},
        {"28 February", 1, 0, 3, u"28", 1, u"60", 0, {}},
        {"31 December", 0, 1, 3, u"31", 11, u"60", 0, {}},
        {"monthly 28", 0, 1, 2, u"28", -1, u"7", 0, {}},
        {"monthly 1", 0, 1, 2, u"1", -1, u"0", 0, {}},
        {"event without project", 1, 0, 0, u"1", -1, u"1000", 250, {}},
        {"weekly ignores the day number", 0, 1, 1, u"99", -1, u"6", 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The prompt gathers messages over the whole test, so those of the case before must go
        // first.
        messages().messages.clear();
        CPeriodicRecord record(c.kind, c.project);
        auto dialog = open(record);
        // The periodicity comes first, because its button refills the list and overwrites the days
        // before; in another order the entered values would be lost.
        clickPeriodicity(*dialog, c.periodicity);
        if (c.month >= 0)
            list(*dialog)->setCurrentIndex(c.month);
        setText(*dialog, u"dayNumber"_s, QString::fromUtf16(c.dayNumber));
        setText(*dialog, u"daysBefore"_s, QString::fromUtf16(c.daysBefore));
        control<QPlainTextEdit>(*dialog, u"description"_s)->setPlainText(QString(c.descriptionLength, u'd'));
        click(*dialog, u"ok"_s);

        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages().messages.isEmpty()) << messages().messages.join(u'|').toStdString();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(record.periodicity, c.periodicity);
        } else {
            // Exactly one message: the first refusal ends the OK, and no second question follows.
            EXPECT_EQ(messages().messages, QStringList{c.message});
            EXPECT_TRUE(dialog->isVisible());
            // The entered values stay, the record is untouched.
            EXPECT_EQ(text(*dialog, u"dayNumber"_s), QString::fromUtf16(c.dayNumber));
            // A new record starts as daily with 1 day before. Cases that entered something else,
            // such as monthly with 7, would reveal a record written before the checks were done.
            EXPECT_EQ(record.periodicity, 0);
            EXPECT_EQ(record.daysBefore, 1);
        }
    }
}

TEST_F(PeriodicDialogTest, OkWritesTheShownValues)
{
    appState().currentProject = 1;
    CPeriodicRecord record(CPeriodicRecord::Todo, appState().currentProject);
    // Kept for comparison at the end: editing a rule must not alter the date of its last copy.
    const QDateTime created = record.lastCopyDate;
    auto dialog = open(record);
    setText(*dialog, u"text"_s, u"Water the plants"_s);
    control<QPlainTextEdit>(*dialog, u"description"_s)->setPlainText(u"Twice"_s);
    // Garden is a sub-project of Home, so this also covers choosing below the top level, away from
    // the project the record started with.
    ASSERT_TRUE(tree(*dialog)->SelectProject(2));
    clickPeriodicity(*dialog, 1);
    // Possible only after the weekly button, which fills the list; index 3 is stored as param1.
    list(*dialog)->setCurrentIndex(3);
    click(*dialog, u"priorityUp"_s);
    click(*dialog, u"alarm"_s);
    // Set after the periodicity, whose button would replace it with the 6 proposed for weekly
    // rules.
    setText(*dialog, u"daysBefore"_s, u"4"_s);
    // Position 3 in the list sorted by nickname is ZZ, the user with id 3; position and id happen
    // to agree here.
    user(*dialog)->setCurrentIndex(3);
    EXPECT_EQ(record.priority, 2) << "the priority changes only at OK";
    click(*dialog, u"ok"_s);

    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(record.kind, CPeriodicRecord::Todo);
    EXPECT_EQ(record.projectId, 2);
    EXPECT_EQ(record.projectName, u"Garden"_s);
    EXPECT_EQ(record.priority, 1);
    EXPECT_EQ(record.text, u"Water the plants"_s);
    EXPECT_EQ(record.displayText, u"Water the plants"_s);
    EXPECT_EQ(record.description, u"Twice"_s);
    EXPECT_EQ(record.periodicity, CPeriodicRecord::Weekly);
    EXPECT_EQ(record.param1, 3);
    // A weekly rule needs one parameter only, so the second is written as 0.
    EXPECT_EQ(record.param2, 0);
    EXPECT_EQ(record.periodicityDisplay, u"Weekly: Thurday"_s);
    EXPECT_EQ(record.time, QString());
    EXPECT_EQ(record.nickname, u"ZZ"_s);
    EXPECT_EQ(record.alarmFlag, 1);
    EXPECT_EQ(record.daysBefore, 4);
    EXPECT_EQ(record.lastCopyDate, created);
}

TEST_F(PeriodicDialogTest, ParametersOfEachPeriodicity)
{
    const struct {
        int periodicity;
        const char16_t *dayNumber;
        int listIndex;
        // Daily stores 0 and 0, weekly the list index, monthly the day, and yearly the day with
        // the month index, so 14 February becomes 14 and 1. Parameters without a use are written
        // as 0 and not left at the former 25 and 11.
        int param1, param2;
        const char16_t *shown;
    } cases[] = {
        {0, u"1", -1, 0, 0, u"Daily"},
        {1, u"1", 6, 6, 0, u"Weekly: Sunday"},
        {2, u"5", -1, 5, 0, u"Monthly: day 5"},
        {3, u"14", 1, 14, 1, u"Yearly: 14, February"},
    };
    for (const auto &c : cases) {
        // The rule had other parameters before: they never leak through.
        CPeriodicRecord record = loadRule(addRule({.periodicity = 3, .param1 = 25, .param2 = 11}), 0);
        auto dialog = open(record);
        // The rule opens as yearly, so the first three cases change its periodicity and the last
        // one keeps it.
        clickPeriodicity(*dialog, c.periodicity);
        setText(*dialog, u"dayNumber"_s, QString::fromUtf16(c.dayNumber));
        if (c.listIndex >= 0)
            list(*dialog)->setCurrentIndex(c.listIndex);
        click(*dialog, u"ok"_s);
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << c.periodicity;
        EXPECT_EQ(record.param1, c.param1) << c.periodicity;
        EXPECT_EQ(record.param2, c.param2) << c.periodicity;
        EXPECT_EQ(record.periodicityDisplay, QString::fromUtf16(c.shown));
    }
}

TEST_F(PeriodicDialogTest, KindAndAllDayDecideProjectAndTime)
{
    const struct {
        const char *what;
        PeriodicRule rule;
        std::vector<const char16_t *> clicks;
        bool treeEnabled, allDayEnabled, timeEnabled;
        const char16_t *savedTime;
    } cases[] = {
        {"event at a time", {.kind = 1, .time = u"14:30"_s}, {}, false, true, true, u"14:30"},
        {"event made all day", {.kind = 1, .time = u"14:30"_s}, {u"allDay"}, false, true, false, u""},
        {"all-day event given a time", {.kind = 1}, {u"allDay"}, false, true, true, u"10:20"},
        {"event turned into a todo", {.kind = 1, .time = u"14:30"_s}, {u"kindTodo"}, true, false, false, u""},
        {"todo turned into an event", {.kind = 0}, {u"kindEvent"}, false, true, false, u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CPeriodicRecord record = loadRule(addRule(c.rule), c.rule.kind);
        auto dialog = open(record);
        // The allDay box is a toggle, so the same click makes one event all day and gives the
        // other a time.
        for (const char16_t *name : c.clicks)
            click(*dialog, QString::fromUtf16(name));
        EXPECT_EQ(enabled(*dialog, u"projectTree"_s), c.treeEnabled);
        EXPECT_EQ(enabled(*dialog, u"allDay"_s), c.allDayEnabled);
        EXPECT_EQ(enabled(*dialog, u"time"_s), c.timeEnabled);
        tree(*dialog)->SelectProject(1);
        click(*dialog, u"ok"_s);
        ASSERT_EQ(dialog->result(), QDialog::Accepted) << messages().messages.join(u'|').toStdString();
        EXPECT_EQ(record.time, QString::fromUtf16(c.savedTime));
    }
}

TEST_F(PeriodicDialogTest, ATodoRepeatsFromItsDueDateOrFromCompletion)
{
    CPeriodicRecord record = loadRule(addRule({.kind = 0}), 0);
    EXPECT_FALSE(record.fromCompletion);
    auto dialog = open(record);
    EXPECT_TRUE(checked(*dialog, u"repeatFromDueDate"_s));
    // Chosen from the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // Alt+P moves the focus to the choice and Space then checks it. The window must be active
    // first, as otherwise there is no focus widget to receive the key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), control<QWidget>(*dialog, u"repeatFromCompletion"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(checked(*dialog, u"repeatFromCompletion"_s));
    click(*dialog, u"ok"_s);
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << messages().messages.join(u'|').toStdString();
    EXPECT_TRUE(record.fromCompletion);
    bool changed = false;
    ASSERT_TRUE(record.SaveRow(file.db, changed, false));
    // Read back from the file, which shows that the choice is stored and not merely kept in the
    // record.
    EXPECT_TRUE(loadRule(record.id, 0).fromCompletion);

    // Shown so when the rule is opened again; back to the due date.
    dialog = open(record);
    EXPECT_TRUE(checked(*dialog, u"repeatFromCompletion"_s));
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), control<QWidget>(*dialog, u"repeatFromDueDate"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    click(*dialog, u"ok"_s);
    ASSERT_TRUE(record.SaveRow(file.db, changed, false));
    EXPECT_FALSE(loadRule(record.id, 0).fromCompletion);
    // Repeating from the due date is stored as the absence of a row in this table, so switching
    // back has to remove the row and not just change it.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tPeriodiqueRepeat"_s), 0);

    // An event is copied on its dates: the choice is not open to it.
    CPeriodicRecord event = loadRule(addRule({.kind = 1}), 1);
    dialog = open(event);
    EXPECT_FALSE(enabled(*dialog, u"repeatFromCompletion"_s));
    EXPECT_FALSE(enabled(*dialog, u"repeatFromDueDate"_s));
    // Enabling follows the kind shown in the dialog at the moment, not the kind the rule was
    // loaded with.
    click(*dialog, u"kindTodo"_s);
    EXPECT_TRUE(enabled(*dialog, u"repeatFromCompletion"_s));
}

TEST_F(PeriodicDialogTest, PriorityStaysWithinOneToThree)
{
    const struct {
        std::vector<const char16_t *> clicks;
        // Up lowers the number, as 1 is the highest priority. Starting from 2, a second up stays
        // at 1 and a third down stays at 3 instead of wrapping round.
        int priority;
    } cases[] = {
        {{u"priorityUp"}, 1},
        {{u"priorityUp", u"priorityUp"}, 1},
        {{u"priorityDown", u"priorityDown", u"priorityDown"}, 3},
        {{u"priorityDown", u"priorityUp"}, 2},
        {{}, 2},
    };
    for (const auto &c : cases) {
        // An event needs no project, so OK is accepted without further input.
        CPeriodicRecord record(CPeriodicRecord::Event);
        auto dialog = open(record);
        for (const char16_t *name : c.clicks)
            click(*dialog, QString::fromUtf16(name));
        EXPECT_EQ(shownPriority(*dialog), c.priority);
        click(*dialog, u"ok"_s);
        EXPECT_EQ(record.priority, c.priority);
    }
}

TEST_F(PeriodicDialogTest, UserPreselection)
{
    const struct {
        // An exact match regardless of case is tried first, then the beginning of a nickname. If
        // neither fits, as with Q, no user is selected.
        const char16_t *nickname;
        // A position in the list, used only when the rule has no nickname: 3 is ZZ, while 9 and -1
        // lie outside the list and lead to the first entry. With Q it stands at 0, yet AB is not
        // chosen, so a nickname that is not found does not fall back on it.
        int lastChosen;
        const char16_t *selected;
    } cases[] = {
        {u"AB", 0, u"AB"}, // the rule's own user, although ABC also begins with AB
        {u"ab", 0, u"AB"}, {u"ABC", 0, u"ABC"}, {u"zy", 0, u"ZY"},
        {u"A", 0, u"ABC"}, // no such user: the first that begins with it, from the second entry on
        {u"Z", 0, u"ZY"},  {u"Q", 0, u""},      {u"", 3, u"ZZ"}, // a new rule: the user last chosen
        {u"", 9, u"AB"},   {u"", -1, u"AB"},
    };
    for (const auto &c : cases) {
        CSettings::writeInt(u"LAST"_s, u"WHO"_s, c.lastChosen);
        CPeriodicRecord record(CPeriodicRecord::Event);
        record.nickname = QString::fromUtf16(c.nickname);
        auto dialog = open(record);
        EXPECT_EQ(user(*dialog)->currentText(), QString::fromUtf16(c.selected)) << record.nickname.toStdString();
    }
}

TEST_F(PeriodicDialogTest, UnchangedRuleKeepsItsUserAtOk)
{
    // A rule of AB opened and confirmed must stay AB's.
    CPeriodicRecord record = loadRule(addRule({.user = 1}), 0);
    // Makes sure the rule starts out as AB's, since ABC begins with the same letters and could be
    // picked by mistake.
    ASSERT_EQ(record.nickname, u"AB"_s);
    auto dialog = open(record);
    click(*dialog, u"ok"_s);
    EXPECT_EQ(record.nickname, u"AB"_s);
}

TEST_F(PeriodicDialogTest, WithNoUsersOkTellsHowToCreateOneAndStaysOpen)
{
    // A rule without a user is never copied into the lists.
    file.exec(u"DELETE FROM tCollaborateur"_s);
    // An event without a project is allowed, so the missing user is the only reason left for a
    // refusal.
    CPeriodicRecord record(CPeriodicRecord::Event);
    auto dialog = open(record);
    setText(*dialog, u"text"_s, u"Nobody's rule"_s);
    click(*dialog, u"ok"_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(messages().messages, QStringList{CUserCombo::noUserMessage});
    EXPECT_TRUE(record.text.isEmpty()) << "the record is untouched";
}

TEST_F(PeriodicDialogTest, DeleteRemovesTheRuleAndKeepsItsItems)
{
    const int kept = addRule({.text = u"Kept"_s});
    // With a second rule in the table the test also notices a delete that takes more than the one
    // rule.
    const int rule = addRule({.text = u"Gone"_s});
    // A task as the rule would have produced it, with the same text; it must survive the removal
    // of the rule.
    file.exec(u"INSERT INTO tTache (Tache, Projet, Qui, Status, Quand) VALUES ('Gone', 1, 1, 1, '2001-03-06')"_s);
    CPeriodicRecord record = loadRule(rule, 0);
    auto dialog = open(record);
    click(*dialog, u"delete"_s);
    // Rejected, although the rule is gone: a caller that saves on Accepted must not write the
    // deleted rule back.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(column(u"SELECT ID FROM tPeriodique"_s), QString::number(kept));
    EXPECT_EQ(column(u"SELECT Tache FROM tTache"_s), u"Gone"_s);
}

TEST_F(PeriodicDialogTest, CurrentProjectComesBackHoweverTheDialogEnds)
{
    // The four ways out by number, as SCOPED_TRACE reports them: 0 is OK, 1 cancel, 2 delete and 3
    // the Escape key.
    const std::vector<std::function<void(CPeriodicDialog &)>> endings = {
        [](CPeriodicDialog &d) { click(d, u"ok"_s); },
        [](CPeriodicDialog &d) { click(d, u"cancel"_s); },
        [](CPeriodicDialog &d) { click(d, u"delete"_s); },
        [](CPeriodicDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    for (std::size_t i = 0; i < endings.size(); ++i) {
        SCOPED_TRACE(i);
        // Work is a top project and so its own parent. It differs from both projects selected
        // during the dialog, so a value left over from either would be noticed.
        appState().currentProject = 3;
        appState().currentParentProject = 3;
        CPeriodicRecord record = loadRule(addRule({.project = 2}), 0);
        auto dialog = open(record);
        // Selecting a project in the dialog's tree makes it current while the dialog is open.
        EXPECT_EQ(appState().currentProject, 2);
        // Garden lies under Home, so the parent changes along with the project, and both have to
        // be restored.
        EXPECT_EQ(appState().currentParentProject, 1);
        // A second selection before closing: the dialog must return to the project from before it
        // opened, not to the one current just before.
        tree(*dialog)->SelectProject(1);
        EXPECT_EQ(appState().currentProject, 1);
        endings[i](*dialog);
        EXPECT_FALSE(dialog->isVisible());
        // Both values are global, so the rest of the program would otherwise continue in the
        // project picked for the rule.
        EXPECT_EQ(appState().currentProject, 3);
        EXPECT_EQ(appState().currentParentProject, 3);
    }
}

} // namespace
