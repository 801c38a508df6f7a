#pragma once

#include "csynclocalitems.h"

#include <QString>

#include <memory>

class CGenDatabase;

/// The local side of component (VTODO or VEVENT) in db; null for another.
std::unique_ptr<CSyncLocalItems> createSyncLocalItems(CGenDatabase &db, const QString &component);
