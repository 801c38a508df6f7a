#pragma once

#include "chistorydownload.h"

#include <QDialog>

#include <optional>

class CHyperlinkStatic;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// "Download...": fetches the version history from the maker's web server
/// and shows the newer versions, their notes and a link to download the
/// newest. OK starts a check and the dialog stays open; it can be closed at
/// any time, also while a check runs.
class CDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    /// The notes of a history are shown up to this many characters: a text
    /// field laying out a longer one would hold the window up.
    static constexpr int mostNotesShown = 8 * 1024;

    explicit CDownloadDialog(QWidget *parent = nullptr);

    /// Text of the "New features" field (line ends "\r\n" or "\n").
    void setNewFeaturesText(const QString &text);
    /// What OK does: checks the address of the URL field.
    void startCheck();
    bool isChecking() const { return m_download.isRunning(); }
    /// The download address of the newest version found by the last check.
    QString downloadUrl() const { return m_downloadUrl; }
    void setDownloadTimeout(int milliseconds) { m_download.setTimeout(milliseconds); }

    /// Days from the last check ("DOWNLOAD"/"DATE") to today; none when no
    /// valid date is stored.
    static std::optional<int> daysSinceLastCheck();
    static void setLastCheckToday();
    /// Whether the check is to be offered at start: "AutoDownload" is on and
    /// the last check is "AutoDownloadDays" days old or there is none.
    static bool isCheckDue();
    /// Shows the dialog when a check is due (the first time with a word of
    /// welcome) and then counts today as checked, however it was closed.
    /// Returns whether the dialog was shown.
    static bool offerAtStart(QWidget *parent);
    static QString firstTimeText();

signals:
    /// A check ended, with or without success.
    void checkFinished(bool success);

protected:
    void done(int result) override;

private:
    void onDownloaded(const QByteArray &data);
    void onFailed(const QString &reason);
    void showLastCheck();
    void setLinkEnabled(bool enabled);

    QLabel *m_versionLabel;
    QLineEdit *m_urlEdit;
    QLineEdit *m_newestEdit;
    QPlainTextEdit *m_notesEdit;
    CHyperlinkStatic *m_link;
    QDialogButtonBox *m_buttons;
    QPushButton *m_okButton;
    CHistoryDownload m_download;
    QString m_checkedUrl;
    QString m_downloadUrl;
};
