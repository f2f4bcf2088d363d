/*
 * Turns a Report into five tables of text cells and a one-line span of its days. Each builder
 * marks its count columns with Number and adds one row per entry of the matching Report vector, in
 * that vector's order, with counts written by number(). report_tables returns the tables in the
 * same order as kTableNames, so a --csv word and its table share a position.
 */
#include "tables.h"

// Same order as report_tables builds the tables; the trailing nullptr lets a caller walk the names
// without a count.
const char* const kTableNames[] = {"totals", "files", "missed", "callers", "days", nullptr};

namespace {

// Plain decimal with no digit grouping; a negative count keeps its minus sign.
std::string number(std::int64_t n) { return std::to_string(n); }

Table totals(const Report& report) {
  Table t{"totals", "Totals", {{"What", false}, {"Count", true}}, {}};
  t.Rows.push_back({"Requests", number(report.Requests)});
  t.Rows.push_back({"Files sent", number(report.Files)});
  t.Rows.push_back({"Kilobytes sent", number(report.Kb)});
  // One extra row per refusal kind, in the order Report.Refused holds them; there are none when it
  // is empty.
  for (const Refusals& r : report.Refused)
    t.Rows.push_back({"Files refused: " + refusal_label(r.Kind), number(r.Files)});
  return t;
}

Table top_files(const Report& report) {
  Table t{"files",
          "Most requested files",
          {{"File", false}, {"Times", true}, {"Kilobytes", true}},
          {}};
  for (const FileRow& f : report.TopFiles)
    t.Rows.push_back({f.Path, number(f.Times), number(f.Kb)});
  return t;
}

Table top_missed(const Report& report) {
  Table t{"missed", "Asked for and not got", {{"Name", false}, {"Why", false}, {"Times", true}}, {}};
  for (const MissedRow& m : report.TopMissed)
    t.Rows.push_back({m.Name, missed_label(m.Why), number(m.Times)});
  return t;
}

Table top_callers(const Report& report) {
  Table t{"callers",
          "Callers that took most",
          {{"Address", false},
           {"Sysop", false},
           {"Requests", true},
           {"Files", true},
           {"Kilobytes", true}},
          {}};
  for (const CallerRow& c : report.TopCallers)
    t.Rows.push_back({c.Address, c.Sysop, number(c.Requests), number(c.Files), number(c.Kb)});
  return t;
}

Table days(const Report& report) {
  Table t{"days",
          "Per day",
          {{"Day", false}, {"Requests", true}, {"Files", true}, {"Kilobytes", true}},
          {}};
  for (const DayRow& d : report.Days)
    t.Rows.push_back({day_text(d.Day), number(d.Requests), number(d.Files), number(d.Kb)});
  return t;
}

}  // namespace

std::vector<Table> report_tables(const Report& report) {
  return {totals(report), top_files(report), top_missed(report), top_callers(report),
          days(report)};
}

std::string span_text(const Report& report) {
  // Both ends count: FirstDay 10 and LastDay 16 give 7. Equal days give 1, the only count that
  // takes the singular "day".
  const std::int64_t count = report.LastDay - report.FirstDay + 1;
  return "from " + day_text(report.FirstDay) + " to " + day_text(report.LastDay) + " (" +
         number(count) + (count == 1 ? " day" : " days") + ", UTC)";
}
