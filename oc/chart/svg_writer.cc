/*
 * Builds an SVG document as text: each drawing call appends finished elements to one string, so
 * the order of calls is the order of painting and what is drawn later lies on top. Axes and keys
 * are put together from the text and line calls, and text is where labels get their escaping. The
 * polyline and marker functions return their element as a string instead, which add can append.
 * Positions are pixels with y growing downwards; a Scale turns a data value into one.
 */
#include "oc/chart/svg_writer.h"

#include <cmath>

#include "oc/markup.h"
#include "text/format.h"

namespace kestor {

std::string svg_escaped(const std::string& text) { return markup_escaped(text); }

std::string chart_number(double v) {
  if (v == 0) return "0";  // never "-0"
  // A whole number below 1e9 is printed in full, where %g would keep six digits: 1234567 gives
  // "1234567", not "1.23457e+06".
  if (v == std::floor(v) && std::fabs(v) < 1e9) return formatted("%.0f", {v});
  return formatted("%g", {v});
}

std::vector<std::string> y_tick_labels(const Scale& y, double step) {
  std::vector<std::string> labels;
  for (const double v : axis_ticks(y.data0, y.data1, step)) labels.push_back(chart_number(v));
  return labels;
}

double tick_label_width(const std::string& label) {
  // Advance widths of DejaVu Sans in ems; a label holds digits, a point, a
  // sign and the e of an exponent.
  double ems = 0;
  for (const char c : label) {
    switch (c) {
      case '.':
        ems += 0.318;
        break;
      case '-':
        ems += 0.361;
        break;
      case '+':
        ems += 0.838;
        break;
      case 'e':
        ems += 0.615;
        break;
      default:
        ems += 0.636;
    }
  }
  // 13 is the font size, which turns ems into pixels: "0.05" is three digits and a point, 3 *
  // 0.636 + 0.318 = 2.226 ems, so 28.9 pixels.
  return 13 * ems;
}

std::string svg_polyline(const std::string& points, const char* stroke, double width,
                         const char* dash) {
  std::string s =
      formatted("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\"", {stroke, width});
  if (dash != nullptr) s += formatted(" stroke-dasharray=\"%s\"", {dash});
  s += " stroke-linejoin=\"round\" points=\"" + points + "\"/>\n";
  return s;
}

std::string svg_marker(double px, double py, bool filled, const char* color) {
  if (filled) {
    return formatted("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"4.5\" fill=\"%s\"/>\n", {px, py, color});
  }
  // A rect is placed by its top left corner, so half the side of 9 comes off both coordinates to
  // centre it on the point.
  return formatted(
      "<rect x=\"%.2f\" y=\"%.2f\" width=\"9\" height=\"9\" fill=\"white\" stroke=\"%s\" "
      "stroke-width=\"2\"/>\n",
      {px - 4.5, py - 4.5, color});
}

void Svg::text(double x, double y, const std::string& s, const char* anchor, const char* extra) {
  // Only s is escaped. anchor and extra go into the tag as they are, so extra must hold
  // well-formed attributes that begin with a blank.
  out_ += formatted("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\"%s>", {x, y, anchor, extra});
  out_ += svg_escaped(s);
  out_ += "</text>\n";
}

void Svg::line(double x1, double y1, double x2, double y2, const char* stroke, double width,
               const char* dash) {
  out_ += formatted(
      "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
      "stroke-width=\"%.2f\"",
      {x1, y1, x2, y2, stroke, width});
  if (dash != nullptr) out_ += formatted(" stroke-dasharray=\"%s\"", {dash});
  out_ += "/>\n";
}

void Svg::heading(const Frame& f, const std::string& s) {
  text(f.x, f.y - kHeadingRise, s, "start", " font-weight=\"bold\"");
}

void Svg::frame(const Frame& f) {
  out_ += formatted(
      "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
      "stroke=\"#888888\" stroke-width=\"1\"/>\n",
      {f.x, f.y, f.width, f.height});
}

void Svg::y_axis(const Frame& f, const Scale& y, double step, const std::string& title,
                 double title_x) {
  for (const double v : axis_ticks(y.data0, y.data1, step)) {
    const double py = y(v);
    line(f.x, py, f.right(), py, "#dddddd", 1);
    text(f.x - kTickLabelGap, py + 4, chart_number(v), "end");
  }
  const double middle = (f.y + f.bottom()) / 2;
  text(title_x, middle, title, "middle",
       formatted(" transform=\"rotate(-90 %s %.1f)\"", {chart_number(title_x).c_str(), middle})
           .c_str());
}

void Svg::x_axis(const Frame& f, const Scale& x, double step, double first,
                 const std::string& title, int lot_size) {
  for (const double v : axis_ticks(first, x.data1, step)) {
    // Ticks count from first, which may lie left of the scale; those would be drawn outside the
    // frame.
    if (v < x.data0) continue;
    const double px = x(v);
    line(px, f.y, px, f.bottom(), "#dddddd", 1);
    text(px, f.bottom() + 16, chart_number(v), "middle");
    if (lot_size > 0) {
      // v is a double, so this is no integer division: k = 25 in a lot of 1000 shows 0.025.
      text(px, f.bottom() + 30, formatted("%.3g", {v / lot_size}), "middle",
           " font-size=\"11\" fill=\"#666666\"");
    }
  }
  text((f.x + f.right()) / 2, f.bottom() + (lot_size > 0 ? 48 : 36), title, "middle");
}

double Svg::swatch(double x, double y, const char* fill, const std::string& label) {
  out_ += formatted(
      "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"10\" fill=\"%s\" "
      "stroke=\"#888888\" stroke-width=\"0.5\"/>\n",
      {x, y - 9, fill});
  text(x + 19, y, label, "start", " font-size=\"12\"");
  // A label of 6 bytes takes 7 * 6 + 18 = 60 pixels, so the next key starts at x + 79.
  return x + 19 + key_width(label);
}

double Svg::line_key(double x, double y, const char* stroke, const char* dash,
                     const std::string& label) {
  line(x, y - 4, x + 22, y - 4, stroke, 2, dash);
  text(x + 27, y, label, "start", " font-size=\"12\"");
  return x + 27 + key_width(label);
}

}  // namespace kestor
