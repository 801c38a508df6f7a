/*
 * Builds the About box in its constructor: the labels and the link are made first, then placed in
 * a grid with the icon on the left and the button below. The dialog keeps no state beyond the
 * link, and OK simply closes it.
 */
#include "caboutdlg.h"

#include "chyperlinkstatic.h"
#include "store/cversioncheck.h"
#include "webaddresses.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

CAboutDlg::CAboutDlg(QWidget *parent)
    : QDialog(parent)
    , m_siteLink(new CHyperlinkStatic(QString(), this))
{
    setWindowTitle(u"About Plenvo"_s);

    auto *icon = new QLabel(this);
    icon->setObjectName(u"programIcon"_s);
    if (QFile::exists(iconResource())) {
        // One and a half times the style's message box icon: 32 gives 48. The multiplication has
        // to come first, as 3 / 2 alone is 1 in whole numbers.
        const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize) * 3 / 2;
        icon->setPixmap(QIcon(iconResource()).pixmap(extent, extent));
    }

    auto *version = new QLabel(u"Plenvo Version "_s + CVersionCheck::currentVersion(), this);
    version->setObjectName(u"versionLabel"_s);
    QFont bigger = version->font();
    bigger.setBold(true);
    version->setFont(bigger);

    const QString site = WebAddresses::siteUrl();
    m_siteLink->setObjectName(u"siteLink"_s);
    m_siteLink->setText(site);
    m_siteLink->setUrl(site);
    m_siteLink->setFitToText(false);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(u"&OK"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    auto *layout = new QGridLayout(this);
    layout->setHorizontalSpacing(layout->horizontalSpacing() * 3);
    layout->setVerticalSpacing(layout->verticalSpacing() * 2);
    // Without a picture the label stays out of the grid and must be hidden, or it would lie
    // unplaced in the dialog's corner.
    if (icon->pixmap().isNull())
        icon->hide();
    else
        layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(m_siteLink, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    // Room for 40 letters x: at 7 pixels each, 280.
    layout->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(u'x') * 40);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok->setFocus();
}
