/*
 * Checks the about box: its texts, its link to the site, and the way it closes from the keyboard.
 * The opener behind the link is shared by all links, so the tests put their own in place of it,
 * which keeps a browser from starting, and then restore the previous one. Failures of the link are
 * read from the messages of the scripted prompt.
 */
#include "toolsfixture.h"

#include "tools/caboutdlg.h"
#include "tools/chyperlinkstatic.h"
#include "tools/webaddresses.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using AboutDlgTest = ToolsTest;

TEST_F(AboutDlgTest, ShowsTheVersionAndTheSite)
{
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), u"About Plenvo"_s);
    EXPECT_EQ(dialog.findChild<QLabel *>(u"versionLabel"_s)->text(), u"Plenvo Version 01.06.00"_s);
    auto *site = dialog.findChild<CHyperlinkStatic *>(u"siteLink"_s);
    EXPECT_EQ(site->text(), WebAddresses::defaultSiteUrl());
    EXPECT_FALSE(site->fitsToText());
}

TEST_F(AboutDlgTest, SiteLinkOpensTheStoredSite)
{
    // Stored before the dialog is built, so that its link carries this address instead of the
    // default one.
    WebAddresses::setSiteUrl(u"https://www.example.com/plenvo/"_s);
    QStringList opened;
    // Returning true reports the address as opened. The function refers to a local list, so it
    // must be replaced by the previous opener before the test ends.
    const CHyperlinkStatic::Opener previous = CHyperlinkStatic::setOpener([&](const QUrl &url) {
        opened.append(url.toString());
        return true;
    });
    CAboutDlg dialog;
    dialog.show();
    auto *site = dialog.findChild<CHyperlinkStatic *>(u"siteLink"_s);
    EXPECT_EQ(site->text(), u"https://www.example.com/plenvo/"_s);
    // Clicks near the left edge, at half height: the link does not shrink to its text, so the
    // middle of the widget could lie beside the words.
    QTest::mouseClick(site, Qt::LeftButton, {}, QPoint(2, site->height() / 2));
    CHyperlinkStatic::setOpener(previous);
    EXPECT_EQ(opened, QStringList{u"https://www.example.com/plenvo/"_s});
}

TEST_F(AboutDlgTest, EnterClosesTheBoxAfterTheLinkFailed)
{
    // Both ways of following the link have to leave the box in the same state, ready to be closed
    // with Enter.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Return on the link" : "click on the link");
        const CHyperlinkStatic::Opener previous = CHyperlinkStatic::setOpener([](const QUrl &) { return false; });
        CAboutDlg dialog;
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus is given only within an active window, and the rest of the test depends
        // on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto *site = dialog.findChild<CHyperlinkStatic *>(u"siteLink"_s);
        // The link holds the focus before it is used, so the final Enter would reach it again if
        // the failure did not move the focus on.
        site->setFocus(Qt::MouseFocusReason);
        if (byKey)
            QTest::keyClick(site, Qt::Key_Return);
        else
            QTest::mouseClick(site, Qt::LeftButton, {}, QPoint(2, site->height() / 2));
        CHyperlinkStatic::setOpener(previous);
        ASSERT_EQ(prompt().messages.size(), 1);
        EXPECT_TRUE(prompt().messages.first().startsWith(u"Unable to open hyperlink:"_s));

        // Enter goes where the keyboard focus is: it closes the box.
        QWidget *focus = QApplication::focusWidget();
        // Without a focused widget the key goes to the dialog itself.
        QTest::keyClick(focus ? focus : &dialog, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(prompt().messages.size(), 1) << "the link was not tried again";
        // The prompt serves both rounds; the next one expects exactly one message again.
        prompt().messages.clear();
    }
}

} // namespace
