#pragma once

#include <QString>

/// Opens a page of the user guide ("index.html", "alarms.html", ...) in the
/// web browser; tells the user through appState().prompt when the page is not
/// installed or no browser starts. True when the browser was started.
bool openUserGuide(const QString &page = QStringLiteral("index.html"));
