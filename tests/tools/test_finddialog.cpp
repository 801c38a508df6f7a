/*
 * Drives the modal find dialog with simulated typing, clicks and keys, and checks its result code
 * and the text it returns. Since exec() blocks, the input is queued on a zero timer first and runs
 * inside the dialog's own event loop.
 */
#include "toolsfixture.h"

#include "tools/cfinddialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

using FindDialogTest = ToolsTest;

// Types text into the modal find dialog and closes it with the named button.
int runFind(CFindDialog &dialog, const QString &typed, const QString &button)
{
    // Capturing by reference is sound because exec() below keeps this function's variables alive
    // until the dialog closes.
    QTimer::singleShot(0, &dialog, [&] {
        auto *modal = qobject_cast<CFindDialog *>(QApplication::activeModalWidget());
        ASSERT_EQ(modal, &dialog);
        QTest::keyClicks(modal->findChild<QLineEdit *>(u"findText"_s), typed);
        modal->findChild<QPushButton *>(button)->click();
    });
    return dialog.exec();
}

TEST_F(FindDialogTest, OkReturnsTheTypedText)
{
    // Case, percent signs and asterisks must come back unchanged, and an empty text is accepted as
    // well.
    for (const QString &typed : {u"Meeting"_s, u"mIxEd CaSe"_s, u"50% off *now*"_s, QString()}) {
        CFindDialog dialog;
        EXPECT_EQ(runFind(dialog, typed, u"okButton"_s), QDialog::Accepted) << typed.toStdString();
        EXPECT_EQ(dialog.text(), typed);
    }
}

TEST_F(FindDialogTest, ReturnKeyIsOk)
{
    CFindDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        auto *field = dialog.findChild<QLineEdit *>(u"findText"_s);
        QTest::keyClicks(field, u"report"_s);
        // Sent to the text field, not the button, so this covers confirming without leaving the
        // field.
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), u"report"_s);
}

TEST_F(FindDialogTest, CancelIsRejected)
{
    CFindDialog dialog;
    EXPECT_EQ(runFind(dialog, u"anything"_s, u"cancelButton"_s), QDialog::Rejected);
}

TEST_F(FindDialogTest, OpensEmptyWithItsTexts)
{
    CFindDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Find"_s);
    EXPECT_TRUE(dialog.text().isEmpty());
    EXPECT_EQ(dialog.findChild<QPushButton *>(u"okButton"_s)->text(), u"&OK"_s);
    EXPECT_EQ(dialog.findChild<QPushButton *>(u"cancelButton"_s)->text(), u"&Cancel"_s);
}

} // namespace
