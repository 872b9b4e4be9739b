/*
 * Paints one scene onto an in-memory Cairo surface and returns it as PNG bytes. renderShareCard
 * sets up the surface, the scale and a shared Pango context, then the draw helpers work in layout
 * units from back to front, starting with the background that covers the whole card. Text goes
 * through TextLine, which measures and draws with the same layout, so the shrinking of the big
 * figure matches what is painted. The helpers report no errors themselves: Cairo keeps the first
 * one on the context, and it is checked once before encoding.
 */
#include "app/share/share_render.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace brightfold {

namespace {

// The desktop's UI sans-serif, in order of preference; fontconfig picks the
// first one installed and falls back per character (colour emoji included).
constexpr const char* kFontFamilies = "Cantarell, Inter, DejaVu Sans, sans-serif";
// The margins are 72 units on both sides of the 1200-unit card, which leaves 1056 for content.
constexpr double kLeft = 72;
constexpr double kRight = 1128;
constexpr double kContentWidth = kRight - kLeft;

struct Rgba {
    double r, g, b, a = 1;
};

// Splits 0xRRGGBB into the 0 to 1 channels Cairo expects: 0xe8a200 gives about 0.91, 0.64 and 0.
// Alpha is passed separately and isn't part of the number.
constexpr Rgba hex(unsigned rgb, double alpha = 1) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// Both palettes fill these fields by position, so a change of order here must be made in kLight
// and kDark too.
struct Palette {
    Rgba bg, ink900, ink600, ink400, brand, brandLine, up, down, track, glow;
};

constexpr Palette kLight{hex(0xfaf9f7),      hex(0x1d1b19),      hex(0x5f5b55), hex(0x96918a),
                         hex(0xe8a200),      hex(0xb57e00),      hex(0x1a7f4b), hex(0xc73a2a),
                         hex(0x1d1b19, 0.1), hex(0xe8a200, 0.09)};
constexpr Palette kDark{hex(0x191817),       hex(0xf2f0ed),     hex(0xaba59d), hex(0x7c766e),
                        hex(0xf2b705),       hex(0xe8a200),     hex(0x3cc478), hex(0xe05846),
                        hex(0xffffff, 0.14), hex(0xf2b705, 0.1)};
// The glow fades to transparent amber in both palettes.
constexpr Rgba kGlowRim = hex(0xe8a200, 0);

// These deleters let unique_ptr release the C objects on early returns as well. Each type needs
// the release call of its own library; Pango layouts and contexts are GObjects and share one.
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternFree {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct GObjectFree {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct FontDescFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct FontOptionsFree {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternFree>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectFree>;
using ContextPtr = std::unique_ptr<PangoContext, GObjectFree>;
using FontDescPtr = std::unique_ptr<PangoFontDescription, FontDescFree>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, FontOptionsFree>;

void setColour(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void addStop(cairo_pattern_t* p, double offset, const Rgba& c) {
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

enum class Align { left, right };

struct TextStyle {
    int weight = 400;
    double size = 16;
    double letterSpacing = 0;
};

// One line of text, laid out in layout units at an unhinted scale so that its
// metrics do not depend on the image's pixel density.
class TextLine {
public:
    // The font size is set as absolute, in Pango units, so the result doesn't depend on the
    // context's DPI. The context must already carry its font options when a line is built.
    TextLine(PangoContext* context, const std::string& text, const TextStyle& style)
        : layout_(pango_layout_new(context)) {
        FontDescPtr font(pango_font_description_from_string(kFontFamilies));
        pango_font_description_set_weight(font.get(), static_cast<PangoWeight>(style.weight));
        pango_font_description_set_absolute_size(font.get(), style.size * PANGO_SCALE);
        pango_layout_set_font_description(layout_.get(), font.get());
        if (style.letterSpacing != 0) {
            PangoAttrList* attrs = pango_attr_list_new();
            // Spacing is in whole Pango units, 1024 to a layout unit, so 2.5 becomes 2560. The
            // list takes ownership of the attribute, and the layout holds its own reference to the
            // list, which is why ours is dropped below.
            pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(
                                              std::lround(style.letterSpacing * PANGO_SCALE))));
            pango_layout_set_attributes(layout_.get(), attrs);
            pango_attr_list_unref(attrs);
        }
        pango_layout_set_text(layout_.get(), text.data(), static_cast<int>(text.size()));
    }

    // Uses the logical rectangle, which follows the glyph advances, not the inked pixels; right
    // alignment and the shrinking loop both rely on it.
    double width() const {
        PangoRectangle logical;
        pango_layout_get_extents(layout_.get(), nullptr, &logical);
        return static_cast<double>(logical.width) / PANGO_SCALE;
    }

    // Reports the font of the first run, which can differ from later runs when fallback steps in.
    // Empty text has no run and gives an empty name.
    std::string family() const {
        PangoLayoutIter* iter = pango_layout_get_iter(layout_.get());
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        std::string name;
        if (run && run->item && run->item->analysis.font) {
            FontDescPtr d(pango_font_describe(run->item->analysis.font));
            if (const char* f = pango_font_description_get_family(d.get())) name = f;
        }
        pango_layout_iter_free(iter);
        return name;
    }

    // Draws with the baseline at y; x is the left edge, or the right edge for
    // right-aligned text.
    void draw(cairo_t* cr, double x, double baseline, Align align, const Rgba& colour) const {
        // Pango draws from a layout's top left corner, so right alignment subtracts the width and
        // the baseline is moved up by the layout's own baseline offset.
        const double left = align == Align::right ? x - width() : x;
        const double top =
            baseline - static_cast<double>(pango_layout_get_baseline(layout_.get())) / PANGO_SCALE;
        setColour(cr, colour);
        cairo_move_to(cr, left, top);
        pango_cairo_show_layout(cr, layout_.get());
    }

private:
    LayoutPtr layout_;
};

// Adds the path and leaves painting to the caller. Cairo joins the four corner arcs with straight
// edges; the new sub-path stops it from also drawing a line from an earlier current point.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -quarter, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, quarter);
    cairo_arc(cr, x + r, y + h - r, r, quarter, 2 * quarter);
    cairo_arc(cr, x + r, y + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

void drawBackground(cairo_t* cr, const Palette& p) {
    setColour(cr, p.bg);
    cairo_paint(cr);
    // The glow is centred above the top edge near the right corner and fades out at radius 560, so
    // it reaches down to y = 520. Beyond that the transparent last stop continues and the
    // background stays as painted.
    PatternPtr glow(cairo_pattern_create_radial(1080, -40, 0, 1080, -40, 560));
    addStop(glow.get(), 0, p.glow);
    addStop(glow.get(), 1, kGlowRim);
    cairo_set_source(cr, glow.get());
    cairo_rectangle(cr, 0, 0, kShareCardWidth, kShareCardHeight);
    cairo_fill(cr);
}

// The big figure: 108 units, shrinking by 4 while wider than the content,
// never below 40.
ShareCardLayout drawBigFigure(cairo_t* cr, PangoContext* context, const std::string& text,
                              const Palette& p) {
    double size = 108;
    auto line = std::make_unique<TextLine>(context, text, TextStyle{700, size});
    // The size goes 108, 104, 100 and so on, with a new layout for each step. After 17 steps it is
    // 40 and the loop ends even if the text is still too wide.
    while (size > 40 && line->width() > kContentWidth) {
        size -= 4;
        line = std::make_unique<TextLine>(context, text, TextStyle{700, size});
    }
    line->draw(cr, 68, 202, Align::left, p.ink900);
    return {text, size, line->width(), line->family()};
}

void drawMeter(cairo_t* cr, const ShareCardScene& scene, const Palette& p) {
    // The 75 units are fifteen gaps of 5, which fits sixteen segments: each is then 61.3125 wide,
    // and the last one ends exactly at kRight.
    constexpr double segmentWidth = (kContentWidth - 75) / kShareMeterSegments;
    constexpr double step = segmentWidth + 5;
    const Rgba& fill = scene.goalReached ? p.up : p.ink900;
    for (int k = 0; k < kShareMeterSegments; ++k) {
        roundedRect(cr, kLeft + step * k, 320, segmentWidth, 14, 4);
        // A meterFilled of 0 leaves the whole row in the track colour, and a count above the
        // number of segments simply fills them all.
        setColour(cr, k < scene.meterFilled ? fill : p.track);
        cairo_fill(cr);
    }
}

void drawChart(cairo_t* cr, const ShareCardScene& scene, const Palette& p) {
    const double top = scene.chartTop;
    const double bottom = kShareChartBottom;
    const double height = bottom - top;
    const auto& samples = scene.samples;
    const int last = static_cast<int>(samples.size()) - 1;
    // Needs two samples to make a line. An empty list gives -1 and a single sample gives 0, which
    // would be a division by zero in xAt.
    if (last < 1) return;
    // Samples are spread evenly from margin to margin: with five of them, the second lies at 72 +
    // 1056 / 4 = 336.
    auto xAt = [&](int k) { return kLeft + kContentWidth * k / last; };
    // Cairo's y grows downwards, hence the 1 minus: a sample equal to chartScale lands on top and
    // zero on the bottom line. chartScale must not be zero.
    auto yAt = [&](int k) { return top + height * (1 - samples[k] / scene.chartScale); };

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, kLeft, bottom);
    cairo_line_to(cr, kRight, bottom);
    setColour(cr, p.track);
    cairo_stroke(cr);

    // Closes the curve down to the bottom line to form the area, filled with a vertical fade from
    // about 15% opacity to about 1%.
    cairo_move_to(cr, kLeft, bottom);
    for (int k = 0; k <= last; ++k) cairo_line_to(cr, xAt(k), yAt(k));
    cairo_line_to(cr, kRight, bottom);
    cairo_close_path(cr);
    PatternPtr area(cairo_pattern_create_linear(0, top, 0, bottom));
    Rgba brand = p.brand;
    brand.a = 0x26 / 255.0;
    addStop(area.get(), 0, brand);
    brand.a = 0x03 / 255.0;
    addStop(area.get(), 1, brand);
    cairo_set_source(cr, area.get());
    cairo_fill(cr);

    // The fill consumed the path, so the curve is traced again, this time without the sides and
    // bottom that the stroke must not outline.
    cairo_move_to(cr, xAt(0), yAt(0));
    for (int k = 1; k <= last; ++k) cairo_line_to(cr, xAt(k), yAt(k));
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, p.brandLine);
    cairo_stroke(cr);

    cairo_new_sub_path(cr);
    cairo_arc(cr, xAt(last), yAt(last), 7, 0, 2 * std::numbers::pi);
    setColour(cr, p.brandLine);
    // Keeps the circle for the stroke. That 3-unit ring in the background colour spans radius 5.5
    // to 8.5, covering the dot's rim and setting it apart from the line.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    setColour(cr, p.bg);
    cairo_stroke(cr);
}

// A disc of radius 6.24 with eight rays, 45 degrees apart, from 8.88 to 12 units out. The rays are
// separate sub-paths and share one stroke.
void drawSun(cairo_t* cr, const Palette& p) {
    constexpr double cx = 84, cy = 577, r = 12;
    setColour(cr, p.brand);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, 0.52 * r, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        cairo_move_to(cr, cx + std::cos(a) * 0.74 * r, cy + std::sin(a) * 0.74 * r);
        cairo_line_to(cr, cx + std::cos(a) * r, cy + std::sin(a) * r);
    }
    cairo_stroke(cr);
}

// Cairo calls this repeatedly with consecutive pieces of the PNG, so each must be appended in
// turn; closure is the image's byte vector.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Result<ShareCardImage> renderShareCard(const ShareCardScene& scene) {
    const Palette& p = scene.dark ? kDark : kLight;
    ShareCardImage image;
    image.width = static_cast<int>(kShareCardWidth * kShareCardScale);
    image.height = static_cast<int>(kShareCardHeight * kShareCardScale);

    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
    // Cairo returns an error surface instead of null when creation fails, so the status has to be
    // asked for.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return fail("render failed");
    CairoPtr cr(cairo_create(surface.get()));
    // From here on coordinates are layout units; the scale alone maps 1200 x 630 onto the 2400 x
    // 1260 pixels.
    cairo_scale(cr.get(), kShareCardScale, kShareCardScale);

    ContextPtr context(pango_cairo_create_context(cr.get()));
    FontOptionsPtr fontOptions(cairo_font_options_create());
    cairo_font_options_set_antialias(fontOptions.get(), CAIRO_ANTIALIAS_GRAY);
    // Hinting would snap glyphs and their metrics to the pixel grid, and rounded positions would
    // do the same to advances. With all three off, widths scale evenly with the font size.
    cairo_font_options_set_hint_style(fontOptions.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fontOptions.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context.get(), fontOptions.get());
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    PangoContext* pc = context.get();

    drawBackground(cr.get(), p);
    TextLine(pc, scene.date, {500, 20}).draw(cr.get(), kRight, 88, Align::right, p.ink400);
    TextLine(pc, scene.label, {600, 20, 2.5}).draw(cr.get(), kLeft, 88, Align::left, p.ink400);
    image.layout = drawBigFigure(cr.get(), pc, scene.bigText, p);
    if (scene.showChange) {
        // A tone that is neither up nor down gets the muted ink.
        const Rgba& colour = scene.changeTone == ShareTone::up     ? p.up
                             : scene.changeTone == ShareTone::down ? p.down
                                                                   : p.ink400;
        TextLine(pc, scene.changeText, {600, 24}).draw(cr.get(), kLeft, 254, Align::left, colour);
    }
    if (scene.goalShown) {
        drawMeter(cr.get(), scene, p);
        TextLine(pc, scene.goalLine, {600, 21}).draw(cr.get(), kLeft, 368, Align::left, p.ink600);
    }
    if (scene.chartShown) drawChart(cr.get(), scene, p);
    drawSun(cr.get(), p);
    TextLine(pc, "Brightfold", {600, 22}).draw(cr.get(), 106, 584, Align::left, p.ink900);
    TextLine(pc, scene.webAddress, {500, 20}).draw(cr.get(), kRight, 584, Align::right, p.ink400);

    cairo_surface_flush(surface.get());
    // An error in an earlier drawing call sticks to the context, so this one check covers them and
    // no damaged card is encoded.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return fail("render failed");
    if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &image.png) !=
            CAIRO_STATUS_SUCCESS ||
        image.png.empty())
        return fail("render failed");
    return image;
}

}  // namespace brightfold
