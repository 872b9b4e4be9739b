// The tray item's icon, drawn at run time so that it shows even where the
// application icon is not installed in the icon theme.
#pragma once

#include <cstdint>
#include <vector>

namespace brightfold::gtk {

// A size × size image in the StatusNotifierItem pixmap format: ARGB32, one
// pixel after the other, each in network byte order (A, R, G, B).
std::vector<std::uint8_t> renderTrayIconArgb(int size);

}  // namespace brightfold::gtk
