#pragma once

#include <libical/ical.h>

#include <QByteArray>
#include <QString>

#include <memory>

/// Frees a libical component, with its children, when it goes.
struct CIcalComponentFree {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using CIcalComponentPtr = std::unique_ptr<icalcomponent, CIcalComponentFree>;

/// A VCALENDAR with VERSION 2.0 and this program's PRODID, and no components.
CIcalComponentPtr newIcalCalendar();

/// The component as iCalendar text (CRLF line ends, long lines folded).
QByteArray icalText(const icalcomponent *component);

/// The value of a text property of component, empty when it has none.
QString icalPropertyText(icalcomponent *component, icalproperty_kind kind);
/// The first X- property named name (in any case) of component, null when it has none.
icalproperty *icalXProperty(icalcomponent *component, const char *name);
/// The value of the X- property named name, null when component has none.
QString icalXText(icalcomponent *component, const char *name);
