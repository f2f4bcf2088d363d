/*
 * Renders Tables as aligned console text and as CSV. Caller text goes through printable() in both
 * outputs. In CSV, Number cells made by number() go in as they stand, and headers are only lowered
 * to small letters.
 */
#include "text_output.h"

#include <algorithm>

#include "text.h"

namespace {

std::string pad(const std::string& cell, std::size_t width, bool right) {
  // A cell already wider than width gets no fill, so nothing is cut: pad("42", 5, true) gives
  // three spaces, then 42.
  const std::string fill(width > cell.size() ? width - cell.size() : 0, ' ');
  return right ? fill + cell : cell + fill;
}

std::string text_table(const Table& table) {
  std::vector<std::vector<std::string>> cells;
  cells.reserve(table.Rows.size() + 1);
  std::vector<std::string> headers;
  headers.reserve(table.Columns.size());
  for (const Column& c : table.Columns) headers.push_back(c.Header);
  cells.push_back(headers);
  for (const auto& row : table.Rows) {
    std::vector<std::string> shown;
    shown.reserve(row.size());
    for (const std::string& cell : row) shown.push_back(printable(cell));
    cells.push_back(shown);
  }
  // Widths are in bytes of the printable text, taken over the header row and every row. A row must
  // not have more cells than the table has columns.
  std::vector<std::size_t> widths(table.Columns.size(), 0);
  for (const auto& row : cells)
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());

  std::string out = table.Title + "\n";
  for (const auto& row : cells) {
    std::string line = " ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool last = i + 1 == row.size();
      const bool right = table.Columns[i].Number;
      // Each line starts with two spaces, and cells are two spaces apart. A last column of text is
      // left unpadded, so lines carry no trailing spaces.
      line += (i ? "  " : " ") + (last && !right ? row[i] : pad(row[i], widths[i], right));
    }
    out += line + "\n";
  }
  return out;
}

std::string small_letters(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool needs_quotes(const std::string& cell) {
  return cell.find_first_of(",\"") != std::string::npos ||
         (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
}

}  // namespace

std::string text_report(const std::string& heading, const std::vector<Table>& tables) {
  std::string out = heading + "\n";
  for (const Table& table : tables) out += "\n" + text_table(table);
  return out;
}

std::string csv_cell(const std::string& text) {
  std::string cell = printable(text);
  // The check comes after printable(), so the mark goes before what a spreadsheet would see. For
  // example, -5,"x" becomes '-5,"x" and, since it has a comma, is written "'-5,""x""".
  if (!cell.empty() && std::string("=+-@").find(cell.front()) != std::string::npos)
    cell.insert(0, "'");
  if (!needs_quotes(cell)) return cell;
  std::string quoted = "\"";
  for (char c : cell) quoted += c == '"' ? "\"\"" : std::string(1, c);
  return quoted + "\"";
}

std::string csv_table(const Table& table) {
  std::string out;
  for (std::size_t i = 0; i < table.Columns.size(); ++i)
    out += (i ? "," : "") + small_letters(table.Columns[i].Header);
  out += "\n";
  for (const auto& row : table.Rows) {
    for (std::size_t i = 0; i < row.size(); ++i)
      out += (i ? "," : "") + (table.Columns[i].Number ? row[i] : csv_cell(row[i]));
    out += "\n";
  }
  return out;
}
