#pragma once

#include "lists/clisthost.h"
#include "lists/crowstylelistctrl.h"

/// A list host of its own for a list mode under measure.
class BenchListHost : public CListHost
{
public:
    void RefreshCurrent() override {}
    CRowStyleListCtrl *listControl() const override { return const_cast<CRowStyleListCtrl *>(&list); }

    CRowStyleListCtrl list;
};
