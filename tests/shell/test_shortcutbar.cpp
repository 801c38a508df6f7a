/*
 * Drives a bar of folders and item buttons with mouse and key events and checks what is then
 * visible, selected and signalled. The fixture's tests share a shown bar with two folders of two
 * items, because visibility and clicks need a shown widget. The two tests at the end build a bar
 * of their own, as they depend on its width or font. Folders and items are addressed by indexes
 * from zero, and the same indexes come back as the arguments of itemClicked.
 */
#include "shell/cshortcutbar.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ShortcutBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar.addFolder(QStringLiteral("Agenda"));
        bar.addFolder(QStringLiteral("Todo"));
        bar.addItem(0, QStringLiteral("day"), QIcon());
        bar.addItem(0, QStringLiteral("all"), QIcon());
        bar.addItem(1, QStringLiteral("todo"), QIcon());
        bar.addItem(1, QStringLiteral("log"), QIcon());
        bar.resize(80, 400);
        bar.show();
    }

    CShortcutBar bar;
};

} // namespace

TEST_F(ShortcutBarTest, FirstFolderOpensFirstAndOnlyOpenFolderShowsItsItems)
{
    EXPECT_EQ(bar.selectedFolder(), 0);
    EXPECT_TRUE(bar.itemButton(0, 1)->isVisible());
    EXPECT_FALSE(bar.itemButton(1, 0)->isVisible());

    // Created after the bar is set up, so that the count covers the click alone.
    QSignalSpy opened(&bar, &CShortcutBar::folderSelected);
    QTest::mouseClick(bar.folderButton(1), Qt::LeftButton);
    EXPECT_EQ(bar.selectedFolder(), 1);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(bar.itemButton(0, 0)->isVisible());
    EXPECT_TRUE(bar.itemButton(1, 1)->isVisible());
    // The later folders' titles go below the open folder's items.
    EXPECT_LT(bar.folderButton(0)->y(), bar.folderButton(1)->y());
    // y() counts from a widget's own parent, so the item's corner is mapped into the bar's
    // coordinates before it is compared with the title.
    EXPECT_LT(bar.folderButton(1)->y(), bar.itemButton(1, 0)->mapTo(&bar, QPoint()).y());
}

TEST_F(ShortcutBarTest, ItemClickReportsFolderAndIndex)
{
    QSignalSpy clicked(&bar, &CShortcutBar::itemClicked);
    // The folder is opened first because the buttons of a closed folder are hidden.
    bar.setSelectedFolder(1);
    QTest::mouseClick(bar.itemButton(1, 1), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    // The first at() picks the emission, the second its argument: folder 1, then item 1.
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 1);

    // Keyboard: the bar's focus goes to the open folder's first item, Space runs it.
    ASSERT_EQ(bar.focusProxy(), bar.itemButton(1, 0));
    QTest::keyClick(bar.focusProxy(), Qt::Key_Space);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(1).toInt(), 0);
}

TEST_F(ShortcutBarTest, UnknownFoldersAndItemsAreRefused)
{
    // Three kinds of bad index: a folder that does not exist, an item one past the end and a
    // negative folder. They give -1 or nullptr and leave the selection and the items as they were.
    EXPECT_EQ(bar.addItem(5, QStringLiteral("x"), QIcon()), -1);
    EXPECT_EQ(bar.itemButton(1, 2), nullptr);
    EXPECT_EQ(bar.itemButton(-1, 0), nullptr);
    bar.setSelectedFolder(7);
    EXPECT_EQ(bar.selectedFolder(), 0);
    EXPECT_EQ(bar.itemCount(1), 2);
    EXPECT_EQ(bar.itemText(1, 1), QStringLiteral("log"));
}

TEST(ShortcutBar, LabelBreaksIntoLinesOnlyWhenTheBarIsTooNarrow)
{
    CShortcutBar bar;
    bar.addFolder(QStringLiteral("Agenda"));
    bar.addItem(0, QStringLiteral("week (5)"), QIcon());
    bar.resize(50, 300);
    bar.show();
    // The resize and layout events have to be handled before the label is read, here and after the
    // second resize.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.itemButton(0, 0)->text(), QStringLiteral("week\n(5)"));
    // itemText returns the label as it was given; the line break exists in the button's text
    // alone.
    EXPECT_EQ(bar.itemText(0, 0), QStringLiteral("week (5)"));
    EXPECT_LE(bar.itemButton(0, 0)->width(), 50);

    bar.resize(200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.itemButton(0, 0)->text(), QStringLiteral("week (5)"));
}

namespace {

TEST(ShortcutBarWidth, TheBarAsksForRoomForItsFolderTitlesInALargeFont)
{
    CShortcutBar bar;
    QFont large = bar.font();
    // The font is set before the folders are added, and the bar is never shown: the hint alone has
    // to allow for the larger titles.
    large.setPointSize(16);
    bar.setFont(large);
    bar.addFolder(QStringLiteral("Periodic"));
    bar.addFolder(QStringLiteral("Agenda"));
    const QToolButton *periodic = bar.folderButton(0);
    ASSERT_NE(periodic, nullptr);
    EXPECT_GE(bar.sizeHint().width(), periodic->fontMetrics().horizontalAdvance(QStringLiteral("Periodic")));
    EXPECT_GE(bar.sizeHint().width(), periodic->sizeHint().width());
}

} // namespace
