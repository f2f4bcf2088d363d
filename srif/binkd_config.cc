#include "binkd_config.h"

#include <cstdio>

#include "fido_address.h"
#include "regular_file.h"
#include "text.h"

namespace {

// As deep as binkd itself nests include lines; deeper is a loop.
constexpr int kMaxIncludeDepth = 8;
// Longer lines are no configuration; they are cut there.
constexpr std::size_t kMaxLineBytes = std::size_t{64} * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The words of a line as binkd splits them: blanks between words, "..."
// around a word with blanks, a backslash taking the next character as it
// is, and "#" at the start of a word beginning a comment.
std::vector<std::string> config_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i == line.size() || line[i] == '#') return words;
    std::string word;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t' || c == '\r')) break;
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && i + 1 < line.size()) {
        word += line[++i];
      } else {
        word += c;
      }
    }
    words.push_back(word);
  }
}

// "inpwd[,pktpwd[,outpwd]]": the password a caller gives is the first.
std::string incoming_password(const std::string& field) {
  return field.substr(0, field.find(','));
}

bool is_password(const std::string& password) {
  return !password.empty() && password != "-";
}

}  // namespace

bool BinkdConfig::parse_address(std::string_view text, Address* address) {
  Address parsed;
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos) {
    parsed.Domain = lower(text.substr(at + 1));
    if (parsed.Domain.empty()) return false;
    text = text.substr(0, at);
  }
  std::uint16_t number = 0;
  const auto part = [&](std::string_view digits, int* value) {
    if (!parse_address_part(digits, &number)) return false;
    *value = number;
    return true;
  };
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    if (!part(text.substr(0, colon), &parsed.Zone)) return false;
    text = text.substr(colon + 1);
  }
  const std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    if (!part(text.substr(0, slash), &parsed.Net)) return false;
    text = text.substr(slash + 1);
  } else if (parsed.Zone != -1) {
    return false;  // "2:5" is no address
  }
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    if (!part(text.substr(dot + 1), &parsed.Point)) return false;
    text = text.substr(0, dot);
  }
  if (!part(text, &parsed.Node)) return false;
  *address = parsed;
  return true;
}

// The domain binkd gives an address: the one written, an alias taken to
// what it stands for; else that of the node's own address in the zone, of
// the domain line for the zone, or the first domain line.
std::string BinkdConfig::domain_of(const Address& address) const {
  std::string name = address.Domain;
  if (name.empty()) {
    for (const Address& own : own_)
      if (own.Zone == address.Zone && !own.Domain.empty()) return domain_of(own);
    for (const Domain& domain : domains_)
      if (domain.AliasFor.empty() && domain.Zone == address.Zone) return domain.Name;
    for (const Domain& domain : domains_)
      if (domain.AliasFor.empty()) return domain.Name;
    return std::string();
  }
  for (std::size_t hops = 0; hops <= domains_.size(); ++hops) {
    const Domain* found = nullptr;
    for (const Domain& domain : domains_)
      if (domain.Name == name) found = &domain;
    if (!found || found->AliasFor.empty()) return name;
    name = found->AliasFor;
  }
  return name;
}

// "zone:net/node.point@domain" of |address| completed as binkd completes
// it from the node's main address; empty when there is none to complete
// it from.
std::string BinkdConfig::key_of(Address address) const {
  if (address.Zone == -1 || address.Net == -1) {
    if (own_.empty() || own_[0].Zone == -1 || own_[0].Net == -1) return std::string();
    if (address.Zone == -1) address.Zone = own_[0].Zone;
    if (address.Net == -1) address.Net = own_[0].Net;
  }
  return format("%d:%d/%d.%d@", address.Zone, address.Net, address.Node, address.Point) +
         domain_of(address);
}

bool BinkdConfig::has_password(std::string_view text) const {
  Address address;
  if (!parse_address(text, &address) || address.Zone == -1 || address.Net == -1) return false;
  const std::string key = key_of(address);
  // The first node line with a password sets it; a passwords file speaks
  // only for addresses that no node line gives one.
  for (const auto* list : {&node_passwords_, &file_passwords_})
    for (const auto& [node, password] : *list)
      if (node.Node == address.Node && node.Point == address.Point && key_of(node) == key)
        return password != "!";
  return false;
}

void BinkdConfig::take_node(const std::vector<std::string>& words) {
  Address address;
  if (words.size() < 2 || !parse_address(words[1], &address)) return;
  std::vector<std::string> fields;  // hosts, passwords, flavour, boxes
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word.size() > 1 && word[0] == '-') {
      const std::string option = lower(word);
      if (option == "-bw" || option == "-pipe") ++i;  // and its value
      continue;
    }
    fields.push_back(word);
  }
  if (fields.size() < 2) return;
  const std::string password = incoming_password(fields[1]);
  if (is_password(password)) node_passwords_.emplace_back(address, password);
}

bool BinkdConfig::take_passwords(const std::string& path, const std::string& where,
                                 std::string* problem) {
  std::FILE* in = platform::open_regular_file(path, platform::Links::kFollow);
  if (!in) {
    *problem = where + ": cannot read the passwords file " + path;
    return false;
  }
  std::string line;
  int c = 0;
  const auto take = [&] {
    std::vector<std::string> words = config_words(line);
    if (!words.empty() && lower(words[0]) == "password") words.erase(words.begin());
    Address address;
    if (words.size() >= 2 && parse_address(words[0], &address)) {
      const std::string password = incoming_password(words[1]);
      if (is_password(password)) file_passwords_.emplace_back(address, password);
    }
    line.clear();
  };
  while ((c = std::fgetc(in)) != EOF) {
    if (c == '\n')
      take();
    else if (line.size() < kMaxLineBytes)
      line += static_cast<char>(c);
  }
  take();
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) *problem = where + ": cannot read the passwords file " + path;
  return !failed;
}

bool BinkdConfig::take_line(const std::vector<std::string>& words, const std::string& where,
                            int depth, std::string* problem) {
  const std::string keyword = lower(words[0]);
  if (keyword == "node") {
    take_node(words);
  } else if (keyword == "include" || keyword == "passwords") {
    if (words.size() < 2) {
      *problem = where + ": " + keyword + " names no file";
      return false;
    }
    if (keyword == "passwords") return take_passwords(words[1], where, problem);
    if (depth >= kMaxIncludeDepth) {
      *problem = where + format(": includes nested deeper than %d", kMaxIncludeDepth);
      return false;
    }
    return read_file(words[1], depth + 1, problem);
  } else if (keyword == "address") {
    for (std::size_t i = 1; i < words.size(); ++i) {
      Address own;
      if (parse_address(words[i], &own)) own_.push_back(own);
    }
  } else if (keyword == "domain" && words.size() >= 3) {
    Domain domain;
    domain.Name = lower(words[1]);
    if (lower(words[2]) == "alias-for" && words.size() >= 4) {
      domain.AliasFor = lower(words[3]);
    } else if (words.size() >= 4) {
      std::uint16_t zone = 0;
      if (parse_address_part(words[3], &zone)) domain.Zone = zone;
    }
    domains_.push_back(domain);
  }
  // defnode gives unlisted callers binkd's settings, never a password
  // (binkd fills only hosts and flags from it); every other line says
  // nothing of passwords.
  return true;
}

bool BinkdConfig::read_lines(std::string_view text, const std::string& name, int depth,
                             std::string* problem) {
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    const std::vector<std::string> words = config_words(line.substr(0, kMaxLineBytes));
    if (!words.empty() &&
        !take_line(words, name + format(" line %d", line_number), depth, problem))
      return false;
  }
  return true;
}

bool BinkdConfig::read_file(const std::string& path, int depth, std::string* problem) {
  std::FILE* in = platform::open_regular_file(path, platform::Links::kFollow);
  if (!in) {
    *problem = "cannot read " + path;
    return false;
  }
  std::string text;
  char buffer[8192];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    *problem = "cannot read " + path;
    return false;
  }
  return read_lines(text, path, depth, problem);
}

bool BinkdConfig::read(const std::string& path, std::string* problem) {
  return read_file(path, 0, problem);
}

bool BinkdConfig::read_text(std::string_view text, const std::string& name,
                            std::string* problem) {
  return read_lines(text, name, 0, problem);
}

CallerReport caller_report(const SrifSession& session, const BinkdConfig* config,
                           std::string* note) {
  note->clear();
  CallerReport report;
  report.Akas = session.Akas;
  report.CallerId = session.CallerId;
  report.CalledAka = session.CalledAka;
  if (config) {
    if (session.Protected)
      for (const std::string& aka : session.Akas)
        if (config->has_password(aka)) report.Proved.push_back(aka);
    if (session.Protected && report.Proved.empty())
      *note = "binkd marked the session PROTECTED, but no address the caller presented has a "
              "password in binkd's configuration: none counts as Protected";
  } else if (session.Protected && session.Akas.size() == 1) {
    report.Proved = session.Akas;
  } else if (session.Protected) {
    *note = format("binkd marked the session PROTECTED, but the caller presented %zu addresses "
                   "and without --binkd-config the bridge cannot tell which it proved: none "
                   "counts as Protected",
                   session.Akas.size());
  }
  // A node line lists an address to binkd, but without a password anyone
  // may present it: listed is what was proved.
  report.ListedKnown = config || session.Listed != -1;
  if (config || session.Listed == 1) report.Listed = report.Proved;
  return report;
}
