/*
 * Runs the check for a newer version and shows its outcome. startCheck() hands the address to the
 * download, which answers through a signal: onDownloaded() parses the history, fills the fields
 * and stores addresses and date, while onFailed() only shows the reason. The OK button is off
 * between the two, so one check runs at a time. The stored date of the last check drives both the
 * text in the version line and the static functions that decide whether to offer the dialog at
 * start.
 */
#include "cdownloaddialog.h"

#include "appstate/cappstate.h"
#include "chyperlinkstatic.h"
#include "cversionhistory.h"
#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "core/csettings.h"
#include "store/cversioncheck.h"
#include "webaddresses.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString downloadSection = u"DOWNLOAD"_s;
const QString dateKey = u"DATE"_s;
constexpr int maximumReasonLength = 254;

const QColor greyLink(128, 128, 128);
const QColor blueLink(0, 0, 255);
const QColor darkBlueLink(0, 0, 192);

// The history is our own UTF-8 file; older ones may be in Latin-1.
QString historyText(QByteArray data)
{
    // The text ends at the first zero byte; whatever follows is dropped before decoding, so it
    // cannot cause a decoding error.
    const qsizetype zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    // One invalid sequence makes the whole text be read as Latin-1, where every byte is a
    // character: a lone byte 0xE9 becomes an e with an acute accent. Stateless makes a sequence
    // cut short at the end count as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    return utf8.hasError() ? QString::fromLatin1(data) : text;
}

} // namespace

// m_okButton is taken from m_buttons, so m_buttons must stay declared before it in the class:
// members are initialised in the order of declaration.
CDownloadDialog::CDownloadDialog(QWidget *parent)
    : QDialog(parent)
    , m_versionLabel(new QLabel(this))
    , m_urlEdit(new QLineEdit(WebAddresses::historyUrl(), this))
    , m_newestEdit(new QLineEdit(this))
    , m_notesEdit(new QPlainTextEdit(this))
    , m_link(new CHyperlinkStatic(u"Download now"_s, this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
    , m_okButton(m_buttons->button(QDialogButtonBox::Ok))
{
    setWindowTitle(u"Download..."_s);
    m_versionLabel->setObjectName(u"versionLabel"_s);
    m_urlEdit->setObjectName(u"historyUrl"_s);
    m_urlEdit->setMinimumWidth(m_urlEdit->fontMetrics().horizontalAdvance(u'x') * 72);
    m_newestEdit->setObjectName(u"newerVersion"_s);
    m_newestEdit->setReadOnly(true);
    m_notesEdit->setObjectName(u"newFeatures"_s);
    m_notesEdit->setReadOnly(true);
    m_notesEdit->setMinimumHeight(m_notesEdit->fontMetrics().lineSpacing() * 7);
    m_link->setObjectName(u"downloadLink"_s);
    m_link->setFitToText(false);
    m_okButton->setObjectName(u"okButton"_s);
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cancelButton"_s);

    auto *intro = new QLabel(u"Plenvo can check for you on the WWW if a newer version is available."_s, this);
    intro->setWordWrap(true);

    auto *results = new QFormLayout;
    results->setRowWrapPolicy(QFormLayout::WrapLongRows);
    results->addRow(u"Newer version found"_s, m_newestEdit);
    auto *notesLabel = new QLabel(u"New features"_s, this);
    notesLabel->setBuddy(m_notesEdit);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_link);
    bottom->addStretch();
    bottom->addWidget(m_buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_versionLabel);
    layout->addWidget(m_urlEdit);
    layout->addSpacing(layout->spacing());
    layout->addLayout(results);
    layout->addWidget(notesLabel);
    layout->addWidget(m_notesEdit, 1);
    layout->addLayout(bottom);

    // The box's accepted signal is left unconnected, which is why OK starts a check and does not
    // close the dialog.
    connect(m_okButton, &QPushButton::clicked, this, &CDownloadDialog::startCheck);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CDownloadDialog::reject);
    connect(&m_download, &CHistoryDownload::finished, this, &CDownloadDialog::onDownloaded);
    connect(&m_download, &CHistoryDownload::failed, this, &CDownloadDialog::onFailed);

    showLastCheck();
    setLinkEnabled(false);
}

void CDownloadDialog::setNewFeaturesText(const QString &text)
{
    QString shown = text;
    m_notesEdit->setPlainText(shown.replace(u"\r\n"_s, u"\n"_s));
}

void CDownloadDialog::startCheck()
{
    // Kept from the start of the check, because the field can still be edited while it runs:
    // onDownloaded() must store the address that answered.
    m_checkedUrl = m_urlEdit->text().trimmed();
    m_newestEdit->setText(u"Please wait..."_s);
    setLinkEnabled(false);
    // Must come before the download starts: an address that is not http or https fails inside
    // start() itself, and onFailed() then turns the button on again. Disabled afterwards, it would
    // stay off.
    m_okButton->setEnabled(false);
    m_download.start(QUrl(m_checkedUrl, QUrl::StrictMode));
}

// The result is negative when the stored day lies ahead of today: stored 10 May, today 8 May gives
// -2.
std::optional<int> CDownloadDialog::daysSinceLastCheck()
{
    const QString text = CSettings::readString(downloadSection, dateKey);
    const QDate last = CDateCalc::dayOfText(text);
    if (!last.isValid())
        return std::nullopt;
    return int(last.daysTo(CClock::today()));
}

void CDownloadDialog::setLastCheckToday()
{
    CSettings::writeString(downloadSection, dateKey, CClock::today().toString(u"yyyy-MM-dd"_s));
}

// A missing or unreadable date counts as due. With autoDownloadDays at 7, a check 7 days ago is
// due and one 6 days ago is not.
bool CDownloadDialog::isCheckDue()
{
    const COptions &options = appState().options;
    if (!options.autoDownload)
        return false;
    const std::optional<int> days = daysSinceLastCheck();
    return !days || *days >= options.autoDownloadDays;
}

bool CDownloadDialog::offerAtStart(QWidget *parent)
{
    if (!isCheckDue())
        return false;
    CDownloadDialog dialog(parent);
    // Asks whether a date is stored at all, not whether it is valid: an unreadable one makes the
    // check due but does not bring the welcome text.
    if (!CSettings::contains(downloadSection, dateKey))
        dialog.setNewFeaturesText(firstTimeText());
    dialog.exec();
    // exec() returns only when the dialog is closed. Setting the date here keeps a user who
    // cancelled from being asked again at the next start, as long as the interval is at least one
    // day.
    setLastCheckToday();
    return true;
}

QString CDownloadDialog::firstTimeText()
{
    return u"This is the first time you start Plenvo. Even if you've just downloaded it,\r\n"
           u"it is recommended to check if a newer version is available\r\n\r\n"
           u"Please click on <check>."_s;
}

void CDownloadDialog::done(int result)
{
    // The download is dropped without a signal, so no result arrives after closing and
    // checkFinished is not emitted for that check.
    m_download.abort();
    QDialog::done(result);
}

void CDownloadDialog::onDownloaded(const QByteArray &received)
{
    // The address that worked is stored first, so that an address given in the history itself,
    // stored after it, wins.
    WebAddresses::setHistoryUrl(m_checkedUrl);
    const CVersionHistory history = CVersionHistory::parse(historyText(received), CVersionCheck::currentVersion());
    if (!history.historyUrl.isEmpty())
        WebAddresses::setHistoryUrl(history.historyUrl);
    if (!history.siteUrl.isEmpty())
        WebAddresses::setSiteUrl(history.siteUrl);

    QString notes = history.notes.join(u'\n');
    // A text of 10000 characters is shown as its first 8192 and an ellipsis.
    if (notes.size() > mostNotesShown)
        notes = notes.left(mostNotesShown) + QChar(0x2026);
    m_notesEdit->setPlainText(notes);
    m_downloadUrl = history.downloadUrl;
    if (history.newestVersion.isEmpty()) {
        m_newestEdit->setText(u"NONE"_s);
    } else {
        m_newestEdit->setText(history.newestVersion);
        // Without a download address the link stays grey, as startCheck() left it.
        if (!m_downloadUrl.isEmpty()) {
            m_link->setUrl(m_downloadUrl);
            setLinkEnabled(true);
        }
    }
    // The date has to be stored first, since showLastCheck() reads it back to say "today".
    setLastCheckToday();
    showLastCheck();
    m_okButton->setEnabled(true);
    emit checkFinished(true);
}

// The stored date and addresses are left as they were, so a failed check does not by itself count
// as the last one.
void CDownloadDialog::onFailed(const QString &reason)
{
    m_notesEdit->setPlainText(u"Download error: %1"_s.arg(reason.left(maximumReasonLength)));
    m_newestEdit->setText(u"Cannot download"_s);
    m_okButton->setEnabled(true);
    emit checkFinished(false);
}

void CDownloadDialog::showLastCheck()
{
    QString text = u"your Plenvo Version: "_s + CVersionCheck::currentVersion();
    const std::optional<int> days = daysSinceLastCheck();
    // A day in the future gives a negative number and is not mentioned.
    if (days && *days == 0)
        text += u". Last check: today"_s;
    else if (days && *days > 0)
        text += u". Last check: %1 day(s) ago"_s.arg(*days);
    m_versionLabel->setText(text);
}

void CDownloadDialog::setLinkEnabled(bool enabled)
{
    // The visited colour equals the link colour, so an opened link looks unchanged here. Grey
    // needs no hover colour, because a disabled link does not use it.
    if (enabled)
        m_link->setColours(blueLink, blueLink, darkBlueLink);
    else
        m_link->setColours(greyLink, greyLink);
    m_link->setEnabled(enabled);
}
