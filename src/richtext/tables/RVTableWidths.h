#pragma once
// Column widths shared by the table's screen layout and its layout for a
// printing device: both must share out room the same way.

#include <functional>
#include <vector>

namespace tavolin {

// Widens columns c .. c + s - 1 (minimum widths w) so that a cell spanning
// them gets the width it needs: the narrowest are raised to an even share
// first.
void SpreadSpanNeed(std::vector<int>& w, int c, int s, int need, int pad, int hs, int cb);

// Shares room over columns of minimum widths w: percent wishes first, then
// pixel widths, then whatever is left. With pixelOnly the columns take their
// pixel widths whatever the room.
void ShareColumnWidths(std::vector<int>& w, int room, int pad, bool pixelOnly,
                       const std::function<int(int)>& colPixel, const std::function<int(int)>& colPercent);

// Where each of a row of cells starts: from start on, each one's size plus
// its share of the gaps, spread with the remainders carried on so that no
// pixel is lost.
std::vector<int> SpreadStarts(int start, int gaps, const std::vector<int>& sizes);

}  // namespace tavolin
