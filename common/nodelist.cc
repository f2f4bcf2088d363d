/*
 * Turns a nodelist text into entries with full addresses, writes them as NODES.KLT and looks
 * addresses up in such a file. NodelistParser takes the lines in file order and carries the
 * current zone, net and Boss from line to line, so a line's address depends on the lines before
 * it; finish() must follow the last line. encode_nodes sorts the entries by address and ends the
 * text with their count, which look_up_nodes_in checks before it reports the file read.
 */
#include "nodelist.h"

#include <algorithm>
#include <tuple>

#include "fido_address.h"
#include "platform.h"
#include "regular_file.h"
#include "text.h"

const char kNodesFileName[] = "NODES.KLT";

namespace {

constexpr char kHeader[] = "FENWA NODES 1 ";
constexpr std::size_t kMaxNodelistLine = 4096;
// A nodelist of every node there ever was is a few MB; far more is no
// lookup of ours.
constexpr std::size_t kMaxNodesFile = std::size_t{256} << 20;

struct KindWord {
  const char* Word;
  NodeKind Kind;
};
// The empty word is the keyword of a plain node line ",1,...".
constexpr KindWord kKinds[] = {
    {"ZONE", NodeKind::kZone}, {"REGION", NodeKind::kRegion}, {"HOST", NodeKind::kHost},
    {"HUB", NodeKind::kHub},   {"", NodeKind::kNode},         {"PVT", NodeKind::kPvt},
    {"HOLD", NodeKind::kHold}, {"DOWN", NodeKind::kDown},     {"POINT", NodeKind::kPoint},
};

// Always yields at least one part: "" gives one empty part and "a,,b" gives "a", "" and "b", so
// fields[0] exists for any line.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool same_text(std::string_view a, std::string_view b) { return to_capitals(a) == to_capitals(b); }

// Comparing keys orders addresses by zone, then net, node and point, as long as each part fits 16
// bits.
std::uint64_t address_key(const FidoAddress& a) {
  return (std::uint64_t{a.zone} << 48) | (std::uint64_t{a.net} << 32) |
         (std::uint64_t{a.node} << 16) | a.point;
}

std::string address_text(const FidoAddress& a) {
  return format("%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
}

// Blanks and control bytes would split or forge a line of the lookup.
std::string field_text(std::string_view text) {
  // Empty becomes "-" so that every NODES.KLT line keeps exactly four blank-separated fields for
  // parse_entry_line.
  if (text.empty()) return "-";
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) c = '_';
  return out;
}

// Reads the lines of a nodelist one at a time and keeps where in the
// network they are.
class NodelistParser {
 public:
  NodelistParser(std::vector<NodeEntry>* entries, std::vector<NodelistProblem>* problems)
      : entries_(entries), problems_(problems) {}

  void add_line(int number, std::string_view line);
  void finish();

 private:
  void problem(const std::string& text) { problems_->push_back({number_, printable(text)}); }
  bool take_boss(std::string_view address);
  void add(NodeKind kind, std::uint16_t number, const std::vector<std::string_view>& fields);

  std::vector<NodeEntry>* entries_;
  std::vector<NodelistProblem>* problems_;
  // Number of the line in hand, so that problem() names it.
  int number_ = 0;
  bool have_zone_ = false;
  // A Zone line sets both zone and net to its number: "Zone,2" then ",5" gives 2:2/5 until a
  // Region or Host line changes the net.
  FidoAddress net_;  // zone and net of the lines that follow
  bool have_boss_ = false;
  FidoAddress boss_;
  // One item per entry added, in step with entries_, so finish() can pair entry i with its key and
  // line.
  std::vector<std::pair<std::uint64_t, int>> seen_;  // address, line: kept sorted at finish
};

bool NodelistParser::take_boss(std::string_view address) {
  FidoAddress boss;
  // A failed Boss line clears the Boss, so its Point lines are reported instead of joining the
  // previous Boss's points.
  if (!parse_fido_address(address, &boss) || boss.point != 0) {
    problem("a Boss line names a node: Boss,zone:net/node");
    have_boss_ = false;
    return false;
  }
  boss_ = boss;
  have_boss_ = true;
  return true;
}

void NodelistParser::add_line(int number, std::string_view line) {
  number_ = number;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == ';') return;
  if (line.size() > kMaxNodelistLine) return problem("the line is too long for a nodelist line");
  const std::vector<std::string_view> fields = split(line, ',');
  const std::string keyword = to_capitals(fields[0]);
  if (keyword == "BOSS") {
    if (fields.size() == 2) take_boss(fields[1]);
    else problem("a Boss line names a node: Boss,zone:net/node");
    return;
  }
  const KindWord* kind = nullptr;
  for (const KindWord& known : kKinds)
    if (keyword == known.Word) kind = &known;
  if (!kind) return problem("unknown keyword \"" + std::string(fields[0]) + "\"");
  // With exactly seven fields the entry has no flags; the eighth field and every later one form
  // Flags.
  if (fields.size() < 7)
    return problem("a nodelist line has at least seven fields separated by \",\"");
  std::uint16_t node = 0;
  if (!parse_address_part(fields[1], &node)) return problem("the number is not one from 0 to 65535");
  add(kind->Kind, node, fields);
}

void NodelistParser::add(NodeKind kind, std::uint16_t number,
                         const std::vector<std::string_view>& fields) {
  NodeEntry entry;
  entry.Kind = kind;
  // Example: "Zone,2", "Host,5020", ",1" give 2:2/0, 2:5020/0 and 2:5020/1; "Boss,2:5020/1" then
  // "Point,7" gives 2:5020/1.7.
  if (kind == NodeKind::kZone) {
    have_zone_ = true;
    have_boss_ = false;
    net_ = FidoAddress{number, number, 0, 0};
    entry.Address = net_;
  } else if (kind == NodeKind::kPoint) {
    if (!have_boss_) return problem("a Point line before any Boss line");
    entry.Address = boss_;
    entry.Address.point = number;
  } else {
    if (!have_zone_) return problem("a node line before any Zone line");
    // Any node line, like a Zone line, ends the point list of the last Boss, so a later Point line
    // needs a Boss line of its own.
    have_boss_ = false;
    if (kind == NodeKind::kRegion || kind == NodeKind::kHost) {
      net_.net = number;
      entry.Address = net_;
    } else {
      entry.Address = net_;
      entry.Address.node = number;
    }
  }
  entry.Name = std::string(fields[2]);
  for (std::size_t i = 7; i < fields.size(); ++i)
    entry.Flags += (i == 7 ? "" : ",") + std::string(fields[i]);
  seen_.emplace_back(address_key(entry.Address), number_);
  entries_->push_back(std::move(entry));
}

// The first line of an address stands; the others are named.
void NodelistParser::finish() {
  // Indices are sorted instead of the entries so that seen_ and entries_ stay in step; the stable
  // sort keeps equal addresses in line order, so the first line of an address leads its run.
  std::vector<std::size_t> order(entries_->size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return seen_[a].first < seen_[b].first;
  });
  std::vector<bool> drop(order.size(), false);
  for (std::size_t i = 1; i < order.size(); ++i)
    if (seen_[order[i]].first == seen_[order[i - 1]].first) {
      drop[order[i]] = true;
      std::size_t first = i - 1;
      while (drop[order[first]]) --first;
      problems_->push_back(
          {seen_[order[i]].second,
           format("%s is listed before, on line %d",
                  address_text((*entries_)[order[i]].Address).c_str(), seen_[order[first]].second)});
    }
  std::vector<NodeEntry> kept;
  for (std::size_t i = 0; i < entries_->size(); ++i)
    if (!drop[i]) kept.push_back(std::move((*entries_)[i]));
  *entries_ = std::move(kept);
  // Duplicate reports were added after the parse problems; the stable sort by line puts them all
  // in line order and keeps reports of one line in the order they were made.
  std::stable_sort(problems_->begin(), problems_->end(),
                   [](const NodelistProblem& a, const NodelistProblem& b) { return a.Line < b.Line; });
}

bool is_ip_flag(std::string_view name) {
  for (const char* known : {"IBN", "IFC", "ITN", "IVM", "IFT", "INA"})
    if (same_text(name, known)) return true;
  return false;
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The host of an IP flag's value: "host", "host:port", "[v6]:port", "v6",
// or empty for "port" alone or nothing.
std::string host_of(std::string_view value) {
  // Examples: "host:24554" gives "host", "[v6]:24554" gives "v6", a value with two colons and no
  // brackets is kept whole, "24554" gives nothing.
  if (value.empty() || all_digits(value)) return std::string();
  if (value.front() == '[') {
    const std::size_t close = value.find(']');
    return close == std::string_view::npos ? std::string() : std::string(value.substr(1, close - 1));
  }
  const std::size_t colon = value.find(':');
  // More than one colon and no brackets: an IPv6 address alone.
  if (colon != std::string_view::npos && value.find(':', colon + 1) != std::string_view::npos)
    return std::string(value);
  return std::string(value.substr(0, colon));
}

bool parse_entry_line(std::string_view line, NodeEntry* entry) {
  const std::vector<std::string_view> fields = split(line, ' ');
  if (fields.size() != 4 || !parse_fido_address(fields[0], &entry->Address)) return false;
  const KindWord* kind = nullptr;
  for (const KindWord& known : kKinds)
    if (same_text(fields[1], node_kind_word(known.Kind))) kind = &known;
  if (!kind) return false;
  entry->Kind = kind->Kind;
  entry->Name = fields[2] == "-" ? std::string() : std::string(fields[2]);
  entry->Flags = fields[3] == "-" ? std::string() : std::string(fields[3]);
  return true;
}

}  // namespace

bool entry_is_listed(const NodeEntry& entry) { return entry.Kind != NodeKind::kDown; }

bool entry_has_flag(const NodeEntry& entry, std::string_view flag) {
  // A user-flag request needs "U," and at least one more character: "U,ABC" looks for ABC only
  // after a "U" field, any other name only before one.
  const bool user = flag.size() > 2 && (flag[0] == 'U' || flag[0] == 'u') && flag[1] == ',';
  if (user) flag.remove_prefix(2);
  bool in_user_flags = false;
  for (std::string_view field : split(entry.Flags, ',')) {
    if (same_text(field, "U")) {
      in_user_flags = true;
      continue;
    }
    if (in_user_flags != user) continue;
    // A field matches by its name before any ":": "IBN:host:24554" carries IBN.
    if (same_text(field.substr(0, field.find(':')), flag)) return true;
  }
  return false;
}

std::vector<std::string> entry_hosts(const NodeEntry& entry) {
  std::vector<std::string> hosts;
  // Example: Flags "IBN,ITN:24554" and name "a.b" give the one host "a.b"; with "IBN:c" added they
  // give only "c".
  bool protocol_without_host = false;
  for (std::string_view field : split(entry.Flags, ',')) {
    const std::size_t colon = field.find(':');
    if (!is_ip_flag(field.substr(0, colon))) continue;
    const std::string host =
        colon == std::string_view::npos ? std::string() : host_of(field.substr(colon + 1));
    if (host.empty()) {
      protocol_without_host = true;
      continue;
    }
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
  }
  if (hosts.empty() && protocol_without_host && entry.Name.find('.') != std::string::npos)
    hosts.push_back(entry.Name);
  return hosts;
}

const char* node_kind_word(NodeKind kind) {
  switch (kind) {
    case NodeKind::kZone: return "Zone";
    case NodeKind::kRegion: return "Region";
    case NodeKind::kHost: return "Host";
    case NodeKind::kHub: return "Hub";
    case NodeKind::kNode: return "Node";
    case NodeKind::kPvt: return "Pvt";
    case NodeKind::kHold: return "Hold";
    case NodeKind::kDown: return "Down";
    case NodeKind::kPoint: return "Point";
  }
  return "Node";
}

void parse_nodelist(std::string_view text, std::vector<NodeEntry>* entries,
                    std::vector<NodelistProblem>* problems) {
  // Everything after the first Ctrl-Z is ignored.
  const std::size_t eof_mark = text.find('\x1A');
  if (eof_mark != std::string_view::npos) text = text.substr(0, eof_mark);
  NodelistParser parser(entries, problems);
  // Lines are numbered from 1, comment and empty lines included, so problems name the line an
  // editor shows; a last line without LF is still read.
  int number = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    parser.add_line(++number, text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  parser.finish();
}

bool read_nodelist(std::FILE* f, std::vector<NodeEntry>* entries,
                   std::vector<NodelistProblem>* problems) {
  std::string text;
  char buffer[1 << 14];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  if (std::ferror(f)) return false;
  parse_nodelist(text, entries, problems);
  return true;
}

std::string encode_nodes(std::vector<NodeEntry> entries, const std::string& source) {
  // |entries| is a copy, so the caller's vector keeps its order; the stable sort keeps equal
  // addresses in the order given.
  std::stable_sort(entries.begin(), entries.end(), [](const NodeEntry& a, const NodeEntry& b) {
    return address_key(a.Address) < address_key(b.Address);
  });
  std::string text = kHeader + printable(source) + "\n";
  for (const NodeEntry& entry : entries)
    text += address_text(entry.Address) + " " + node_kind_word(entry.Kind) + " " +
            field_text(entry.Name) + " " + field_text(entry.Flags) + "\n";
  return text + format("end %zu\n", entries.size());
}

NodesRead look_up_nodes_in(std::string_view text, const std::vector<FidoAddress>& addresses,
                           std::vector<std::optional<NodeEntry>>* found, std::string* source) {
  // Reset first, so every address reads as not found whatever the result.
  found->assign(addresses.size(), std::nullopt);
  const std::string_view header(kHeader);
  // Requiring the final LF means every line, the end line included, has its LF, so each find below
  // succeeds.
  if (text.substr(0, header.size()) != header || text.empty() || text.back() != '\n')
    return NodesRead::kDamaged;
  // The rest of the header line is the source path, as encode_nodes wrote it.
  const std::size_t header_end = text.find('\n');
  *source = std::string(text.substr(header.size(), header_end - header.size()));
  text.remove_prefix(header_end + 1);
  std::size_t entries = 0;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf + 1);
    // The end line must be the file's last and carry the count of entry lines before it; anything
    // after it, or a wrong count, makes the file damaged.
    if (line.substr(0, 4) == "end ") {
      return text.empty() && line.substr(4) == std::to_string(entries) ? NodesRead::kRead
                                                                        : NodesRead::kDamaged;
    }
    NodeEntry entry;
    // One bad line damages the whole file, even after every address has been found.
    if (!parse_entry_line(line, &entry)) return NodesRead::kDamaged;
    ++entries;
    for (std::size_t i = 0; i < addresses.size(); ++i)
      if (!(*found)[i] && address_key(addresses[i]) == address_key(entry.Address))
        (*found)[i] = entry;
  }
  // Running out of lines without an end line means a file cut short.
  return NodesRead::kDamaged;
}

NodesRead look_up_nodes(const std::string& path, const std::vector<FidoAddress>& addresses,
                        std::vector<std::optional<NodeEntry>>* found, std::string* source) {
  found->assign(addresses.size(), std::nullopt);
  // Links are refused; a path that cannot be opened is kMissing only when no file is there at all.
  std::FILE* f = platform::open_regular_file(path, platform::Links::kRefuse);
  if (!f) return platform::file_is_missing(path) ? NodesRead::kMissing : NodesRead::kDamaged;
  std::string text;
  char buffer[1 << 14];
  std::size_t n;
  // Reading stops soon after more than kMaxNodesFile bytes are held, and such a file counts as
  // damaged rather than being parsed.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxNodesFile)
    text.append(buffer, n);
  const bool failed = std::ferror(f) != 0 || text.size() > kMaxNodesFile;
  std::fclose(f);
  if (failed) return NodesRead::kDamaged;
  return look_up_nodes_in(text, addresses, found, source);
}
