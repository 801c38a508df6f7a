// The alarm window in this process, for what the scripted process cannot show.
#include "alarmprog/calarmdlg.h"
#include "scriptedprompt.h"
#include "testdatafile.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a data file in which task 1 is linked to alarm 5, then drives a CAlarmDlg on it directly
// and checks both its widgets and the rows it leaves behind. The fixture's dialog is initialized
// before each test body, since its title and ids come from those rows, and it reports through a
// ScriptedPrompt whose messages a test can read. The size test does without the fixture because it
// needs a new dialog for each application font.
class AlarmDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (5, '2024-05-01 09:30:00')"_s);
        file.exec(u"INSERT INTO tTache (ID, Tache, Status, Alarme) VALUES (1, 'Call Bob', 1, 5)"_s);
        ASSERT_TRUE(dialog.initialize({file.path(), u"5"_s}));
    }

    TestDataFile file;
    ScriptedPrompt prompt;
    // Declared after the prompt it points to: members are destroyed in reverse order, so the
    // prompt outlives the dialog.
    CAlarmDlg dialog{&prompt};
};

TEST_F(AlarmDlgTest, StaysOnTopWithAlarmOkAsDefault)
{
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog.windowTitle(), u"Alarm: Call Bob"_s);
    auto *alarmOk = dialog.findChild<QPushButton *>(u"alarmOk"_s);
    ASSERT_TRUE(alarmOk);
    EXPECT_TRUE(alarmOk->isDefault());
    EXPECT_EQ(dialog.kind(), CAlarmDlg::Task);
    EXPECT_EQ(dialog.alarmId(), 5);
    EXPECT_EQ(dialog.itemId(), 1);

    // Enter presses the default button: the alarm is acknowledged.
    dialog.show();
    // The key goes to the dialog and not to the button, so it reaches alarmOk only by way of the
    // default button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    // A hidden window alone would not prove the acknowledgement; the missing row does.
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme"_s), 0);
    EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(AlarmDlgTest, AboutBoxNamesTheProgramAndItsVersion)
{
    dialog.show();
    QString title;
    QString text;
    // Queued before the click, because click() does not return while the modal box runs its own
    // event loop. The timer fires inside that loop, reads the box and accepts it; without accept()
    // the test would hang.
    QTimer::singleShot(0, &dialog, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    dialog.findChild<QPushButton *>(u"about"_s)->click();

    EXPECT_EQ(title, u"About Bellwick"_s);
    EXPECT_EQ(text, u"Plenvo alarm Version 1.3.0"_s);
    EXPECT_TRUE(dialog.isVisible()) << "the alarm stays open";
    EXPECT_EQ(file.intValue(u"SELECT count(*) FROM tAlarme"_s), 1);
}

} // namespace

namespace {

TEST_F(AlarmDlgTest, EveryAccessKeyOfTheWindowIsItsOwn)
{
    QStringList keyed;
    QHash<QChar, QString> owners;
    QStringList shared;
    const auto note = [&](const QString &text) {
        // The letter after the first ampersand is the access key: "1 h&our" has it at index 3,
        // which gives "o". Texts with no ampersand, or with one at the very end, have no key and
        // are passed over.
        const qsizetype at = text.indexOf(u'&');
        if (at < 0 || at + 1 >= text.size())
            return;
        const QChar key = text.at(at + 1).toLower();
        keyed.append(text);
        if (owners.contains(key))
            shared.append(owners.value(key) + u", "_s + text);
        owners.insert(key, text);
    };
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        note(button->text());
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        note(label->text());
    for (const QGroupBox *box : dialog.findChildren<QGroupBox *>())
        note(box->title());
    EXPECT_EQ(shared, QStringList());
    // With no controls found the list of shared keys would be empty too, so these texts prove that
    // the search reached the buttons.
    for (const QString &text : {u"&5 min"_s, u"15 m&in"_s, u"1 h&our"_s, u"Tomo&rrow 08:00"_s, u"&Set later"_s})
        EXPECT_TRUE(keyed.contains(text)) << text.toStdString();
}

} // namespace

namespace {

TEST(AlarmDlgSize, TheWindowOpensWithRoomForEverythingAtAnyFontSize)
{
    const QFont normal = QApplication::font();
    // The font is set before the dialog is built, so that its layout is worked out from that font
    // from the start.
    for (const int points : {9, 14, 18}) {
        SCOPED_TRACE(points);
        QFont font = normal;
        font.setPointSize(points);
        QApplication::setFont(font);
        TestDataFile file;
        file.exec(u"INSERT INTO tAlarme (ID, DateAlarme) VALUES (5, '2024-05-01 09:30:00')"_s);
        file.exec(u"INSERT INTO tTache (ID, Tache, Description, Status, Alarme) VALUES (1, 'Call Bob', 'About the "
                  "roof', 1, 5)"_s);
        ScriptedPrompt prompt;
        CAlarmDlg dialog{&prompt};
        ASSERT_TRUE(dialog.initialize({file.path(), u"5"_s}));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_GE(dialog.height(), dialog.sizeHint().height());
        EXPECT_GE(dialog.width(), dialog.sizeHint().width());
        const auto *later = dialog.findChild<QGroupBox *>(u"later"_s);
        ASSERT_TRUE(later);
        // A window can be as large as its hint and still squash one box, so the bottom one is
        // measured by itself.
        EXPECT_GE(later->height(), later->sizeHint().height()) << "the bottom box is not squeezed";
        EXPECT_LE(later->geometry().bottom(), dialog.rect().bottom());
    }
    QApplication::setFont(normal);
}

} // namespace
