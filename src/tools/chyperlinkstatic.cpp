/*
 * Turns a label into a link that opens its address in the web browser. Mouse and keyboard both end
 * in activate(), which passes the address through open(), where anything but http and https is
 * refused, and then either marks the link visited or reports the failure. Whatever changes the
 * state (mouse over, visited, enabled, colours) calls updateLook(), which writes the colour chosen
 * by currentColour() into the palette; changes of caption or address go through updateText(). The
 * function that starts the browser is shared by all links.
 */
#include "chyperlinkstatic.h"

#include "appstate/cappstate.h"
#include "store/cprompt.h"
#include "webaddresses.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

using namespace Qt::StringLiterals;

namespace {

// A static inside the function is created at its first use, so setOpener() works at any time, even
// before a link exists.
CHyperlinkStatic::Opener &currentOpener()
{
    static CHyperlinkStatic::Opener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

CHyperlinkStatic::CHyperlinkStatic(const QString &text, QWidget *parent)
    : QLabel(parent)
    , m_caption(text)
{
    // Captions and addresses are shown as they are: without this QLabel would render text that
    // looks like HTML.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    updateText();
    updateLook();
    setFitToText(true);
}

void CHyperlinkStatic::setText(const QString &text)
{
    m_caption = text;
    updateText();
}

void CHyperlinkStatic::setUrl(const QString &url)
{
    m_url = url;
    updateText();
}

QString CHyperlinkStatic::url() const
{
    return m_url.isEmpty() ? m_caption : m_url;
}

void CHyperlinkStatic::setColours(const QColor &link, const QColor &visited, const QColor &hover)
{
    m_linkColour = link;
    m_visitedColour = visited;
    m_hoverColour = hover;
    updateLook();
}

// A disabled link ignores the mouse and keeps its link or visited colour.
QColor CHyperlinkStatic::currentColour() const
{
    if (m_mouseOver && isEnabled())
        return m_hoverColour.isValid() ? m_hoverColour : palette().color(QPalette::Active, QPalette::Highlight);
    return m_visited ? m_visitedColour : m_linkColour;
}

void CHyperlinkStatic::setVisited(bool visited)
{
    m_visited = visited;
    updateLook();
}

void CHyperlinkStatic::setFitToText(bool fit)
{
    m_fitToText = fit;
    // The height is fixed either way; without fitting, a layout may make the link wider than its
    // text.
    setSizePolicy(fit ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

CHyperlinkStatic::OpenResult CHyperlinkStatic::open(const QString &url)
{
    // Strict parsing does not repair a malformed address, it yields an invalid URL.
    const QUrl address(url, QUrl::StrictMode);
    if (!WebAddresses::isWebUrl(address))
        return OpenResult::NotWebAddress;
    return currentOpener()(address) ? OpenResult::Opened : OpenResult::BrowserFailed;
}

QString CHyperlinkStatic::failureText(OpenResult result, const QString &url)
{
    switch (result) {
    case OpenResult::Opened:
        break;
    case OpenResult::NotWebAddress:
        return u"\"%1\" is not a web address.\nOnly addresses that begin with http:// or https:// are opened."_s.arg(
            url);
    case OpenResult::BrowserFailed:
        return u"No web browser could be started for\n%1"_s.arg(url);
    }
    return QString();
}

CHyperlinkStatic::Opener CHyperlinkStatic::setOpener(Opener opener)
{
    // The moved-from opener is in no defined state until the next line replaces it, so nothing may
    // open a link in between.
    Opener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

void CHyperlinkStatic::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag and so cancels the click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CHyperlinkStatic::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, even when the mouse has left it. The
    // test of the position lets the user drag off the link to change their mind.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        activate();
}

void CHyperlinkStatic::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Accepted so that Return does not go on to the dialog and press its default button as
        // well; other keys, such as Escape, do go on.
        event->accept();
        activate();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}

void CHyperlinkStatic::enterEvent(QEnterEvent *event)
{
    m_mouseOver = true;
    updateLook();
    QLabel::enterEvent(event);
}

void CHyperlinkStatic::leaveEvent(QEvent *event)
{
    m_mouseOver = false;
    updateLook();
    QLabel::leaveEvent(event);
}

void CHyperlinkStatic::changeEvent(QEvent *event)
{
    // updateLook() sets the palette, which itself sends a change event here. Reacting to
    // EnabledChange alone keeps the two from calling each other.
    if (event->type() == QEvent::EnabledChange)
        updateLook();
    QLabel::changeEvent(event);
}

void CHyperlinkStatic::paintEvent(QPaintEvent *event)
{
    // The label is painted first, so that the focus frame lies on top of it.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void CHyperlinkStatic::activate()
{
    if (!isEnabled())
        return;
    // Taken once, so that a failure message names the very address that was tried.
    const QString address = url();
    const OpenResult result = open(address);
    if (result == OpenResult::Opened) {
        // Set before the signal, so that a slot already finds the link visited.
        setVisited(true);
        emit opened();
        return;
    }
    QApplication::beep();
    appState().prompt->showMessage(u"Unable to open hyperlink:\n\n"_s + failureText(result, address));
    // Trying again would only fail again: the focus moves on, so that Enter
    // reaches the window's default button instead of the link.
    if (hasFocus())
        focusNextChild();
}

void CHyperlinkStatic::updateLook()
{
    QPalette look = palette();
    const QColor colour = currentColour();
    // All three groups get the same colour because currentColour() has already allowed for the
    // state; otherwise a disabled link would be drawn in the palette's own disabled colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        look.setColor(group, QPalette::WindowText, colour);
    setPalette(look);
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CHyperlinkStatic::updateText()
{
    // The base class is named on purpose: this class's setText() calls updateText() and would
    // never return.
    QLabel::setText(m_caption.isEmpty() ? m_url : m_caption);
    setToolTip(url());
}
