/*
 * Checks the clickable link label: which addresses it opens, how it reports failure, and how its
 * colours, size and cursor follow its state. The fixture replaces the function that would start
 * the browser with one that records the address and returns a chosen result, so no test launches
 * anything. Clicks and keys go through the widget, while one test calls the static open()
 * directly.
 */
#include "toolsfixture.h"

#include "tools/chyperlinkstatic.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records what would have been handed to the web browser.
class HyperlinkTest : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        // The opener is shared by all links, so the one it replaces is kept for TearDown(). The
        // replacement captures this fixture and must not outlive it.
        m_previous = CHyperlinkStatic::setOpener([this](const QUrl &url) {
            opened.append(url.toString());
            return browserStarts;
        });
    }
    void TearDown() override
    {
        // Put back first, while the fixture that the recording function refers to still exists.
        CHyperlinkStatic::setOpener(m_previous);
        ToolsTest::TearDown();
    }

    static void click(CHyperlinkStatic &link) { QTest::mouseClick(&link, Qt::LeftButton); }

    QStringList opened;
    // What the replacement opener returns; false plays the part of a browser that cannot be
    // started.
    bool browserStarts = true;

private:
    CHyperlinkStatic::Opener m_previous;
};

TEST_F(HyperlinkTest, OpensOnlyWebAddresses)
{
    // Only http and https pass. Local paths, other schemes, plain words and an empty text are
    // refused with the same result.
    const struct {
        const char16_t *url;
        CHyperlinkStatic::OpenResult result;
    } cases[] = {
        {u"https://plenvo.example.org/", CHyperlinkStatic::OpenResult::Opened},
        {u"http://plenvo.example.org/files/p.tar.gz", CHyperlinkStatic::OpenResult::Opened},
        {u"file:///etc/passwd", CHyperlinkStatic::OpenResult::NotWebAddress},
        {u"ftp://plenvo.example.org/", CHyperlinkStatic::OpenResult::NotWebAddress},
        {u"mailto:someone@example.org", CHyperlinkStatic::OpenResult::NotWebAddress},
        {u"javascript:alert(1)", CHyperlinkStatic::OpenResult::NotWebAddress},
        {u"/usr/bin/xterm", CHyperlinkStatic::OpenResult::NotWebAddress},
        {u"Download now", CHyperlinkStatic::OpenResult::NotWebAddress},
        {u"", CHyperlinkStatic::OpenResult::NotWebAddress},
    };
    // Comparing the whole list at the end also reveals a refused address that was handed to the
    // opener all the same.
    QStringList expectedOpened;
    for (const auto &c : cases) {
        const QString url = QString::fromUtf16(c.url);
        EXPECT_EQ(CHyperlinkStatic::open(url), c.result) << url.toStdString();
        if (c.result == CHyperlinkStatic::OpenResult::Opened)
            expectedOpened.append(url);
    }
    EXPECT_EQ(opened, expectedOpened);

    // The address is acceptable this time, so the different result stems from the opener alone.
    browserStarts = false;
    EXPECT_EQ(CHyperlinkStatic::open(u"https://plenvo.example.org/"_s), CHyperlinkStatic::OpenResult::BrowserFailed);
}

TEST_F(HyperlinkTest, ClickOpensTheAddressAndMarksItVisited)
{
    CHyperlinkStatic link(u"Our site"_s);
    link.setUrl(u"https://plenvo.example.org/"_s);
    link.show();
    EXPECT_EQ(link.currentColour(), QColor(0, 0, 238));
    click(link);
    EXPECT_EQ(opened, QStringList{u"https://plenvo.example.org/"_s});
    EXPECT_TRUE(link.isVisited());
    EXPECT_EQ(link.currentColour(), QColor(85, 26, 139));
    // The palette has to follow the reported colour, since a label draws its text with the
    // palette's WindowText.
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(85, 26, 139));
    EXPECT_TRUE(prompt().messages.isEmpty());
}

TEST_F(HyperlinkTest, FailuresAreExplained)
{
    const struct {
        const char16_t *url;
        bool browserStarts;
        const char16_t *reasonPart;
    } cases[] = {
        {u"file:///etc/passwd", true, u"not a web address"},
        {u"https://plenvo.example.org/", false, u"No web browser could be started"},
    };
    for (const auto &c : cases) {
        // Exactly one message is expected per case, so each case starts from a reset state.
        resetState();
        opened.clear();
        browserStarts = c.browserStarts;
        CHyperlinkStatic link(u"link"_s);
        link.setUrl(QString::fromUtf16(c.url));
        link.show();
        click(link);
        ASSERT_EQ(prompt().messages.size(), 1);
        const QString message = prompt().messages.first();
        EXPECT_TRUE(message.startsWith(u"Unable to open hyperlink:\n\n"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf16(c.reasonPart))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf16(c.url))) << message.toStdString();
        // A failed attempt must not mark the link as visited, whatever the reason for the failure.
        EXPECT_FALSE(link.isVisited());
    }
}

TEST_F(HyperlinkTest, CaptionAndAddressStandInForEachOther)
{
    // Without a separate address the caption serves as the address, and a click opens it.
    CHyperlinkStatic captionOnly(u"https://plenvo.example.org/about"_s);
    EXPECT_EQ(captionOnly.url(), u"https://plenvo.example.org/about"_s);
    EXPECT_EQ(captionOnly.toolTip(), u"https://plenvo.example.org/about"_s);
    captionOnly.show();
    click(captionOnly);
    EXPECT_EQ(opened, QStringList{u"https://plenvo.example.org/about"_s});

    CHyperlinkStatic addressOnly;
    // The other way round, a link without a caption shows its address.
    addressOnly.setUrl(u"https://plenvo.example.org/"_s);
    EXPECT_EQ(addressOnly.text(), u"https://plenvo.example.org/"_s);
    EXPECT_EQ(addressOnly.toolTip(), u"https://plenvo.example.org/"_s);

    CHyperlinkStatic both(u"Download now"_s);
    // With both given, the caption stays visible and the tooltip reveals where the link leads.
    both.setUrl(u"https://plenvo.example.org/p.tar.gz"_s);
    EXPECT_EQ(both.text(), u"Download now"_s);
    EXPECT_EQ(both.toolTip(), u"https://plenvo.example.org/p.tar.gz"_s);
}

TEST_F(HyperlinkTest, LooksLikeALink)
{
    CHyperlinkStatic link(u"Download now"_s);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    // A disabled link must not invite a click, so the hand gives way to the normal arrow.
    link.setEnabled(false);
    EXPECT_EQ(link.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HyperlinkTest, FitsToItsTextUnlessTold)
{
    for (const bool fit : {true, false}) {
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        // The row owns the link and the layout, and both are freed with it at the end of each
        // pass.
        auto *link = new CHyperlinkStatic(u"Download now"_s, &row);
        link->setFitToText(fit);
        EXPECT_EQ(link->fitsToText(), fit);
        layout->addWidget(link);
        row.resize(600, 40);
        row.show();
        const int textWidth = QFontMetrics(link->font()).horizontalAdvance(link->text());
        // The link is alone in a row 600 pixels wide. Fitted, it stays within 10 pixels of its
        // text's width; otherwise the layout stretches it, and the bound of 500 leaves room for
        // margins.
        if (fit)
            EXPECT_LT(link->width(), textWidth + 10);
        else
            EXPECT_GT(link->width(), 500);
    }
}

TEST_F(HyperlinkTest, HoverColour)
{
    CHyperlinkStatic link(u"link"_s);
    link.setColours(Qt::blue, Qt::blue, QColor(0, 0, 192));
    // Enter and leave events are sent directly, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.currentColour(), QColor(0, 0, 192));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_EQ(link.currentColour(), QColor(Qt::blue));

    // Leaving out the third colour drops the earlier hover colour, and the palette's highlight
    // colour is used in its place.
    link.setColours(Qt::blue, Qt::blue);
    QApplication::sendEvent(&link, &enter);
    EXPECT_EQ(link.currentColour(), link.palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(HyperlinkTest, DisabledLinkDoesNothing)
{
    CHyperlinkStatic link(u"https://plenvo.example.org/"_s);
    // The address itself would be acceptable, so being disabled is the sole reason that neither
    // mouse nor keyboard opens it. No message may appear either.
    link.setEnabled(false);
    link.show();
    click(link);
    QTest::keyClick(&link, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(prompt().messages.isEmpty());
}

TEST_F(HyperlinkTest, KeyboardOpensTheLink)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        opened.clear();
        CHyperlinkStatic link(u"https://plenvo.example.org/"_s);
        // StrongFocus lets the link take focus by Tab as well as by click, which keyboard use
        // depends on.
        EXPECT_EQ(link.focusPolicy(), Qt::StrongFocus);
        link.show();
        QTest::keyClick(&link, key);
        EXPECT_EQ(opened, QStringList{u"https://plenvo.example.org/"_s});
    }
}

} // namespace
