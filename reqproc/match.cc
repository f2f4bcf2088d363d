#include "match.h"

#include <cstring>

namespace {

bool has_wildcard(std::string_view part) {
  return part.find_first_of("*?") != std::string_view::npos;
}

// The characters of |part| before its first wildcard.
std::string_view literal_start(std::string_view part) {
  return part.substr(0, part.find_first_of("*?"));
}

// Eight masked bytes that compare |text| (cut to eight bytes) in either
// letter case: at the front of the word, or at its back.
struct MaskedWord {
  std::uint64_t mask = 0;
  std::uint64_t value = 0;
};

MaskedWord masked_word(std::string_view text, bool at_back) {
  unsigned char mask[sizeof(std::uint64_t)] = {};
  unsigned char value[sizeof(std::uint64_t)] = {};
  if (text.size() > sizeof mask) text = at_back ? text.substr(text.size() - sizeof mask)
                                                : text.substr(0, sizeof mask);
  const std::size_t first = at_back ? sizeof mask - text.size() : 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool letter = c >= 'A' && c <= 'Z';
    mask[first + i] = letter ? 0xDF : 0xFF;  // 0xDF lets the small letter through too
    value[first + i] = c;
  }
  MaskedWord word;
  std::memcpy(&word.mask, mask, sizeof mask);
  std::memcpy(&word.value, value, sizeof value);
  return word;
}

LineTest line_test(std::string_view line_start, std::string_view name_end) {
  const MaskedWord start = masked_word(line_start, false);
  const MaskedWord end = masked_word(name_end, true);
  return LineTest{start.mask, start.value, end.mask, end.value};
}

// A name the pattern spells out whole: the line is that name and ";".
LineTest whole_name_test(const std::string& name) { return line_test(name + ";", name); }

// A pattern selects a name only when the name part begins with the literal
// start of the pattern's name part and the extension with that of the
// pattern's extension (see match_part); a part without wildcards must be
// equal.  Equal names pass too, since every pattern matches itself.  An
// empty list: the pattern may select any name.
std::vector<LineTest> line_tests(const CapitalName& requested_name) {
  const std::string_view base = requested_name.base();
  const std::string_view ext = requested_name.ext();
  if (has_wildcard(base)) {
    // Nothing is known of where the name part ends; a literal extension
    // still has to end the name, behind a dot.
    const std::string name_end = has_wildcard(ext) || ext.empty() ? "" : "." + std::string(ext);
    if (literal_start(base).empty() && name_end.empty()) return {};
    return {line_test(literal_start(base), name_end)};
  }
  const std::string whole_base(base);
  if (!has_wildcard(ext)) {
    // An empty extension is a name without a dot or one ending in a dot.
    if (ext.empty()) return {whole_name_test(whole_base), whole_name_test(whole_base + ".")};
    return {whole_name_test(whole_base + "." + std::string(ext))};
  }
  std::vector<LineTest> tests{line_test(whole_base + "." + std::string(literal_start(ext)), "")};
  // A pattern extension such as "*" matches the missing extension too.
  if (match_part("", ext)) tests.push_back(whole_name_test(whole_base));
  return tests;
}

// The same reasoning as line_tests(), for the sorted names of the lookup:
// a pattern selects only names that begin with the literal start of its
// name part, or, when the name part has no wildcard, with the name part, a
// dot and the literal start of the extension.  False when that start is
// empty.
bool lookup_ranges_of(const CapitalName& requested_name, std::vector<NameRange>* ranges) {
  const std::string_view base = requested_name.base();
  const std::string_view ext = requested_name.ext();
  if (has_wildcard(base)) {
    if (literal_start(base).empty()) return false;
    ranges->push_back(NameRange{std::string(literal_start(base)), false});
    return true;
  }
  const std::string whole_base(base);
  if (!has_wildcard(ext)) {
    if (ext.empty()) {
      ranges->push_back(NameRange{whole_base, true});
      ranges->push_back(NameRange{whole_base + ".", true});
    } else {
      ranges->push_back(NameRange{whole_base + "." + std::string(ext), true});
    }
    return true;
  }
  ranges->push_back(NameRange{whole_base + "." + std::string(literal_start(ext)), false});
  if (match_part("", ext)) ranges->push_back(NameRange{whole_base, true});
  return true;
}

}  // namespace

void LineFilter::add(const CapitalName& requested_name) {
  if (!needs_scan_ && !lookup_ranges_of(requested_name, &ranges_)) {
    needs_scan_ = true;
    ranges_.clear();
  }
  if (every_line_) return;
  std::vector<LineTest> tests = line_tests(requested_name);
  if (tests.empty()) {
    every_line_ = true;
    tests_.clear();
    return;
  }
  tests_.insert(tests_.end(), tests.begin(), tests.end());
}

bool LineFilter::passes(std::string_view line) const {
  if (every_line_) return true;
  for (const LineTest& test : tests_)
    if (line_passes(test, line)) return true;
  return false;
}

void LineFilter::install(NameIndexReader* reader) const {
  // The reader skips nothing with an empty list: a filter that accepts no
  // line is the caller's to honour, by not reading at all.
  reader->set_line_filter(every_line_ ? std::vector<LineTest>() : tests_);
}

bool LineFilter::lookup_ranges(std::vector<NameRange>* ranges) const {
  if (needs_scan_ || every_line_) return false;
  *ranges = ranges_;
  return true;
}
