/*
 * Renders a Report and its tables as one HTML page. html_page writes the head with its policy and
 * inline style, turns each heading line into a paragraph, then adds the SVG from chart, which
 * stacks two calls of panel (files, then kilobytes per day), and one html_table per Table. Text
 * from the store or the command line passes through html_text, which runs printable first, then
 * escapes markup and keeps only well-formed UTF-8.
 */
#include "html_page.h"

#include <algorithm>
#include <cstdio>

#include "text.h"
#include "version.h"

namespace {

// The length of the well-formed UTF-8 sequence at |at|, or 0.
std::size_t utf8_length(const std::string& s, std::size_t at) {
  // Called only with at < s.size(). Leads 0x80 to 0xC1 and above 0xF4 give 0 at once, so a lead of
  // 0xC0 is refused here. Only the second byte's range depends on the lead; every later byte must
  // be 0x80 to 0xBF.
  const unsigned char lead = static_cast<unsigned char>(s[at]);
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end is refused: a lead of 0xE2 with a single byte left after it
  // needs three bytes but has two.
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[at + i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Two decimals for every SVG number, so 150 becomes "150.00", the form the tests look for.
std::string fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

constexpr double kChartWidth = 960;
constexpr double kPanelHeight = 150;
constexpr double kLeft = 70;   // room for the scale
constexpr double kGap = 50;    // between the panels: the day labels and a title
// A bar of a short span stays a bar: one day is not drawn as a block the
// chart's width.
constexpr double kWidestBar = 48;

// One panel: a bar per day, every bar of |series| classed so.
std::string panel(const Report& report, double top, const char* series, const char* title,
                  const char* unit, std::int64_t (*value)(const DayRow&)) {
  // highest starts at 1, so a series of all zeros divides by 1 and draws every bar at height 0.
  std::int64_t highest = 1;
  for (const DayRow& d : report.Days) highest = std::max(highest, value(d));
  const double slot = kChartWidth / static_cast<double>(report.Days.size());
  // Each day gets an equal slot and the bar takes 80% of it, kept between 0.5 and kWidestBar. With
  // 2 days the slot is 480 and 384 is cut to 48. With 1000 days, 0.96 gives 0.768. With 5000 days,
  // 0.192 gives 0.1536, which is raised to 0.5.
  const double bar = std::min(std::max(slot * 0.8, 0.5), kWidestBar);
  std::string svg = "<text x=\"0\" y=\"" + fixed(top - 8) + "\" class=\"title\">" + title +
                    "</text>\n";
  svg += "<text x=\"" + fixed(kLeft - 6) + "\" y=\"" + fixed(top + 10) +
         "\" class=\"scale\">" + std::to_string(highest) + "</text>\n";
  svg += "<text x=\"" + fixed(kLeft - 6) + "\" y=\"" + fixed(top + kPanelHeight) +
         "\" class=\"scale\">0</text>\n";
  svg += "<line x1=\"" + fixed(kLeft) + "\" y1=\"" + fixed(top + kPanelHeight) + "\" x2=\"" +
         fixed(kLeft + kChartWidth) + "\" y2=\"" + fixed(top + kPanelHeight) + "\"/>\n";
  for (std::size_t i = 0; i < report.Days.size(); ++i) {
    const DayRow& d = report.Days[i];
    const double height =
        kPanelHeight * static_cast<double>(value(d)) / static_cast<double>(highest);
    // The bar is centred in its slot and rises from the baseline. Its title element gives day,
    // value and unit as a tooltip.
    svg += "<rect class=\"" + std::string(series) + "\" x=\"" +
           fixed(kLeft + slot * static_cast<double>(i) + (slot - bar) / 2) + "\" y=\"" +
           fixed(top + kPanelHeight - height) + "\" width=\"" + fixed(bar) + "\" height=\"" +
           fixed(height) + "\"><title>" + day_text(d.Day) + ": " + std::to_string(value(d)) +
           " " + unit + "</title></rect>\n";
  }
  const double below = top + kPanelHeight + 16;
  svg += "<text x=\"" + fixed(kLeft) + "\" y=\"" + fixed(below) + "\">" +
         day_text(report.FirstDay) + "</text>\n";
  // Only a differing last day is labelled, right-aligned at the right end, so a one-day report
  // shows its date once.
  if (report.LastDay != report.FirstDay)
    svg += "<text x=\"" + fixed(kLeft + kChartWidth) + "\" y=\"" + fixed(below) +
           "\" class=\"scale\">" + day_text(report.LastDay) + "</text>\n";
  return svg;
}

std::string chart(const Report& report) {
  const double first_top = 24;
  // second_top is 24 + 150 + 50 = 224, and the picture is 224 + 150 + 24 = 398 high and 1040 wide.
  const double second_top = first_top + kPanelHeight + kGap;
  const double height = second_top + kPanelHeight + 24;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " +
                    fixed(kLeft + kChartWidth + 10) + " " + fixed(height) +
                    "\" aria-label=\"Files and kilobytes sent per day\">\n";
  svg += panel(report, first_top, "files", "Files sent per day", "files",
               [](const DayRow& d) { return d.Files; });
  svg += panel(report, second_top, "kb", "Kilobytes sent per day", "kB",
               [](const DayRow& d) { return d.Kb; });
  return svg + "</svg>\n";
}

std::string html_table(const Table& table) {
  std::string out = "<h2>" + html_text(table.Title) + "</h2>\n<table id=\"" + table.Name +
                    "\">\n<thead><tr>";
  for (const Column& c : table.Columns)
    out += std::string(c.Number ? "<th class=\"n\">" : "<th>") + html_text(c.Header) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& row : table.Rows) {
    out += "<tr>";
    // Cells are matched to Columns by position, so a row may not have more cells than there are
    // columns. Class n right-aligns number columns.
    for (std::size_t i = 0; i < row.size(); ++i)
      out += std::string(table.Columns[i].Number ? "<td class=\"n\">" : "<td>") +
             html_text(row[i]) + "</td>";
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

// Inline style is the only styling the page's policy lets apply.
const char kStyle[] =
    "body{font-family:sans-serif;margin:1em 2em;color:#222}"
    "table{border-collapse:collapse;margin-bottom:1em}"
    "th,td{border:1px solid #bbb;padding:2px 8px;text-align:left}"
    "th.n,td.n{text-align:right}"
    "svg{max-width:100%;height:auto}"
    "svg text{font-size:12px;fill:#222}"
    "svg text.title{font-size:14px;font-weight:bold}"
    "svg text.scale{text-anchor:end}"
    "svg line{stroke:#222}"
    "rect.files{fill:#3a6ea5}"
    "rect.kb{fill:#c0504d}";

}  // namespace

std::string html_text(const std::string& bytes) {
  // printable runs first, so control bytes arrive already written out, and only the five markup
  // characters and bytes from 0x80 on need handling below.
  const std::string text = printable(bytes);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&#39;"; continue;
      default: break;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
      continue;
    }
    // A whole well-formed sequence is copied. i moves to its last byte because the loop adds one
    // more.
    if (const std::size_t length = utf8_length(text, i)) {
      out.append(text, i, length);
      i += length - 1;
      continue;
    }
    // Any other high byte becomes a reference to the code point of its own value, its Latin-1
    // letter: 0xFC gives &#252;.
    out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
  }
  return out;
}

std::string html_page(const std::string& heading, const Report& report,
                      const std::vector<Table>& tables) {
  // default-src 'none' lets the page load and run nothing; style-src 'unsafe-inline' lets the
  // <style> below apply.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" "
      "content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      "<title>File requests " + html_text(span_text(report)) + "</title>\n<style>" + kStyle +
      "</style>\n</head>\n<body>\n<h1>File requests</h1>\n";
  // start <= size lets the last line be written even when empty: "A\nB" gives A then B, and an
  // empty heading gives one empty paragraph. When no newline is left, min turns npos into the end.
  for (std::size_t start = 0; start <= heading.size();) {
    const std::size_t end = std::min(heading.find('\n', start), heading.size());
    page += "<p>" + html_text(heading.substr(start, end - start)) + "</p>\n";
    start = end + 1;
  }
  page += chart(report);
  for (const Table& table : tables) page += html_table(table);
  page += "<p>fenwastat " + std::string(kVersionText) + "</p>\n</body>\n</html>\n";
  return page;
}
