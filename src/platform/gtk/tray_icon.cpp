// Draws the Brightfold mark (a rising line on a warm rounded square) with cairo.
#include "platform/gtk/tray_icon.hpp"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace brightfold::gtk {

// Draws with cairo, then repacks the pixels by hand into size * size * 4 bytes: a size of 22 gives
// 1936.
std::vector<std::uint8_t> renderTrayIconArgb(int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const double s = size;
    const double r = s * 0.22;
    cairo_new_sub_path(cr);
    // The arcs run clockwise from the top right corner, as y grows downwards. Cairo joins them
    // with straight edges, and closing the path adds the top one.
    cairo_arc(cr, s - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, s - r, s - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, s - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, s, s);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.98, 0.75, 0.20);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.93, 0.42, 0.13);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);

    cairo_set_source_rgb(cr, 1, 1, 1);
    // The floor keeps the line visible in small icons: at 16 pixels 1.44 becomes 1.5, at 22 it is
    // 1.98.
    cairo_set_line_width(cr, std::max(1.5, s * 0.09));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, s * 0.22, s * 0.70);
    cairo_line_to(cr, s * 0.42, s * 0.50);
    cairo_line_to(cr, s * 0.56, s * 0.62);
    cairo_line_to(cr, s * 0.78, s * 0.32);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);

    // cairo keeps premultiplied native-endian words; the pixmap format wants
    // straight alpha in network byte order.
    std::vector<std::uint8_t> out(static_cast<size_t>(size) * size * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo may pad its rows, so reading steps by the stride while the output is packed tightly.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint32_t px;
            std::memcpy(&px, data + y * stride + x * 4, 4);
            std::uint8_t a = px >> 24, rr = (px >> 16) & 0xff, g = (px >> 8) & 0xff, b = px & 0xff;
            // Undoes the premultiplication: alpha 128 with a stored red of 64 gives 64 * 255 / 128
            // = 127. Alpha 0 would divide by zero, and 255 needs no change.
            if (a != 0 && a != 255) {
                rr = static_cast<std::uint8_t>(rr * 255 / a);
                g = static_cast<std::uint8_t>(g * 255 / a);
                b = static_cast<std::uint8_t>(b * 255 / a);
            }
            std::uint8_t* o = &out[(static_cast<size_t>(y) * size + x) * 4];
            o[0] = a;
            o[1] = rr;
            o[2] = g;
            o[3] = b;
        }
    }
    // The surface owns the pixel memory, so it goes after the loop.
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace brightfold::gtk
