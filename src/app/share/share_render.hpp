// Draws the share card with Cairo and lays out its texts with Pango: 1200 x
// 630 layout units at scale 2, encoded as a 2400 x 1260 PNG. Safe to call
// from any thread: it reads only the scene it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/share/share_scene.hpp"
#include "core/result.hpp"

namespace brightfold {

// Where the renderer put the parts whose size depends on the text, for tests
// and for the curious.
struct ShareCardLayout {
    std::string bigText;
    double bigSize = 0;      // font size the big figure was drawn at (40..108)
    double bigWidth = 0;     // its width in layout units at that size
    std::string fontFamily;  // the family the big figure resolved to
};

struct ShareCardImage {
    std::vector<std::uint8_t> png;
    int width = 0, height = 0;  // pixels
    ShareCardLayout layout;
};

// The card as PNG bytes; "render failed" when Cairo could not draw or encode.
Result<ShareCardImage> renderShareCard(const ShareCardScene& scene);

}  // namespace brightfold
