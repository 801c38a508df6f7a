#pragma once

#include <QColor>
#include <QLabel>
#include <QUrl>

#include <functional>

/// A text that behaves like a web link: coloured and underlined, with a hand
/// cursor and the address as tooltip, opening the address in the web
/// browser when clicked (or activated with Return or Space). Only http and
/// https addresses are ever opened.
class CHyperlinkStatic : public QLabel
{
    Q_OBJECT

public:
    enum class OpenResult { Opened, NotWebAddress, BrowserFailed };
    /// Hands a URL to the web browser; true when it was started.
    using Opener = std::function<bool(const QUrl &)>;

    explicit CHyperlinkStatic(const QString &text = QString(), QWidget *parent = nullptr);

    /// The text shown; an empty text shows the address.
    void setText(const QString &text);
    /// The address opened on click; an empty one means the text itself.
    void setUrl(const QString &url);
    QString url() const;

    /// An invalid hover colour stands for the system highlight colour.
    void setColours(const QColor &link, const QColor &visited, const QColor &hover = QColor());
    QColor currentColour() const;

    void setVisited(bool visited);
    bool isVisited() const { return m_visited; }

    /// When set (the default), the control is as large as its text.
    void setFitToText(bool fit);
    bool fitsToText() const { return m_fitToText; }

    /// Opens url in the web browser when it is an http or https address.
    static OpenResult open(const QString &url);
    /// The reason shown when opening failed.
    static QString failureText(OpenResult result, const QString &url);
    /// Replaces what starts the browser (tests); returns the previous opener.
    static Opener setOpener(Opener opener);

    static QColor defaultLinkColour() { return QColor(0, 0, 238); }
    static QColor defaultVisitedColour() { return QColor(85, 26, 139); }

signals:
    /// The address was handed to the browser.
    void opened();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void activate();
    void updateLook();
    void updateText();

    QString m_url;
    QString m_caption;
    QColor m_linkColour = defaultLinkColour();
    QColor m_visitedColour = defaultVisitedColour();
    QColor m_hoverColour;
    bool m_mouseOver = false;
    bool m_pressed = false;
    bool m_visited = false;
    bool m_fitToText = true;
};
