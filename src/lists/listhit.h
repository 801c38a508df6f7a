#pragma once

/// Where a click in a list landed: the row, the column and the image shown
/// there, which the handling mode may change.
struct ListHit {
    int row = -1;
    int column = -1;
    int image = -1;
};
