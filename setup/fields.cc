#include "fields.h"

#include <cstdint>

#include "fido_address.h"
#include "text.h"

namespace {

constexpr std::uint32_t kLargestValue = 65535;

enum class FieldKind { kAddress, kText, kNumber };

struct Field {
  const char* name;
  FieldKind kind;
  std::size_t text_capacity;  // kText: bytes the file holds, its NUL included
  std::string* (*text)(ConfigRecord&);
  std::uint16_t* (*number)(ConfigRecord&);
};

const Field kFields[] = {
    {"OwnAddress", FieldKind::kAddress, 0, nullptr, nullptr},
    {"SysopName", FieldKind::kText, kSysopNameCapacity,
     [](ConfigRecord& r) { return &r.SysopName; }, nullptr},
    {"Logfile", FieldKind::kText, kLogfileCapacity, [](ConfigRecord& r) { return &r.Logfile; },
     nullptr},
    {"Maxkb", FieldKind::kNumber, 0, nullptr, [](ConfigRecord& r) { return &r.Maxkb; }},
    {"Minbps", FieldKind::kNumber, 0, nullptr, [](ConfigRecord& r) { return &r.Minbps; }},
    {"Maxfiles", FieldKind::kNumber, 0, nullptr, [](ConfigRecord& r) { return &r.Maxfiles; }},
    {"Maxtime", FieldKind::kNumber, 0, nullptr, [](ConfigRecord& r) { return &r.Maxtime; }},
    {"SecureMaxkb", FieldKind::kNumber, 0, nullptr,
     [](ConfigRecord& r) { return &r.SecureMaxkb; }},
    {"SecureMaxfiles", FieldKind::kNumber, 0, nullptr,
     [](ConfigRecord& r) { return &r.SecureMaxfiles; }},
    {"SecureMaxtime", FieldKind::kNumber, 0, nullptr,
     [](ConfigRecord& r) { return &r.SecureMaxtime; }},
};

std::string format_address(const FidoAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
         "." + std::to_string(a.point);
}

std::string trim_blanks(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

const Field* find_field(const std::string& name) {
  for (const Field& field : kFields)
    if (to_capitals(name) == to_capitals(field.name)) return &field;
  return nullptr;
}

std::string field_names() {
  std::string names;
  for (const Field& field : kFields) names += (names.empty() ? "" : ", ") + std::string(field.name);
  return names;
}

// Decimal digits alone, 0 to 65535: unlike the menu, which takes the digits
// a line starts with and wraps at 65536, a script's typo is refused.
bool parse_number(const std::string& text, std::uint16_t* value) {
  if (text.empty() || text.size() > 5) return false;
  std::uint32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (number > kLargestValue) return false;
  *value = static_cast<std::uint16_t>(number);
  return true;
}

// zone:net/node[.point][@domain], as FENWA.SET's Address and binkd's
// "address" line write it, so that the sysop may copy it from either.
// FENWA.CNF keeps no domain: it is dropped.  A blank never belongs to an
// address: "2:240/1 5" is a typo, not the domain "5".
bool parse_address(const std::string& text, FidoAddress* address) {
  if (text.find_first_of(" \t") != std::string::npos) return false;
  return parse_fido_address(text, address);
}

// Values and names come from the command line: spelled out, a control
// character in them can neither forge a line nor steer the terminal.
std::string quoted(const std::string& text) { return "\"" + printable(text) + "\""; }

std::string apply_value(const Field& field, const std::string& value, ConfigRecord* record) {
  // A line feed in a name would end its line in --show and in the reply's
  // header; an escape would reach every terminal that shows the field.
  if (has_control_character(value))
    return std::string(field.name) + ": " + quoted(value) + " holds a control character";
  switch (field.kind) {
    case FieldKind::kAddress:
      if (!parse_address(value, &record->OwnAddress))
        return std::string(field.name) + ": " + quoted(value) +
               " is not an address zone:net/node.point[@domain]";
      return "";
    case FieldKind::kText:
      if (value.empty()) return std::string(field.name) + ": the value is empty";
      if (value.size() > field.text_capacity - 1)
        return std::string(field.name) + ": " + quoted(value) + " is longer than " +
               std::to_string(field.text_capacity - 1) + " characters";
      *field.text(*record) = value;
      return "";
    case FieldKind::kNumber:
      if (!parse_number(value, field.number(*record)))
        return std::string(field.name) + ": " + quoted(value) +
               " is not a number from 0 to 65535";
      return "";
  }
  return "";
}

}  // namespace

std::string show_fields(const ConfigRecord& record) {
  ConfigRecord shown = record;  // the accessors serve changing as well
  std::string lines;
  for (const Field& field : kFields) {
    lines += std::string(field.name) + " = ";
    switch (field.kind) {
      case FieldKind::kAddress:
        lines += format_address(shown.OwnAddress);
        break;
      case FieldKind::kText:
        // The file may come from elsewhere: what it holds is shown, never
        // obeyed.
        lines += printable(*field.text(shown));
        break;
      case FieldKind::kNumber:
        lines += std::to_string(*field.number(shown));
        break;
    }
    lines += "\n";
  }
  return lines;
}

std::string apply_assignments(const std::vector<std::string>& assignments,
                              ConfigRecord* record) {
  ConfigRecord changed = *record;
  for (const std::string& assignment : assignments) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos)
      return quoted(assignment) + " is not NAME=VALUE";
    const std::string name = trim_blanks(assignment.substr(0, equals));
    const Field* field = find_field(name);
    if (!field) return "no field is named " + quoted(name) + " (the fields: " + field_names() + ")";
    std::string problem =
        apply_value(*field, trim_blanks(assignment.substr(equals + 1)), &changed);
    if (!problem.empty()) return problem;
  }
  *record = changed;
  return "";
}
