/*
 * Reads an SRIF text into an SrifSession, then checks that session and turns its values into
 * numbers. Each line is trimmed and split into an upper-cased keyword and a trimmed value, and the
 * value goes to the field its keyword names. Unknown keywords and empty lines match no branch.
 * check_srif tests the fields in a fixed order and converts the main address and Baud.
 */
#include "srif_file.h"

#include <cctype>
#include <sstream>

#include "text.h"

namespace {

// '\r' counts as blank, so a CR LF line loses its CR when trimmed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The keyword runs up to the first blank, so "sysop   Ann Other" gives SYSOP and "Ann Other", with
// the inner blank kept.
void split_keyword(const std::string& line, std::string* keyword, std::string* value) {
  std::size_t end = 0;
  while (end < line.size() && !is_blank(line[end])) ++end;
  *keyword = to_capitals(line.substr(0, end));
  *value = trimmed(line.substr(end));
}

std::string first_word(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  return text.substr(0, end);
}

void add_words(const std::string& text, std::vector<std::string>* words) {
  std::size_t i = 0;
  // Each pass skips blanks and takes one word, so "1:2/3 4:5/6" adds two entries and a value of
  // blanks adds none.
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words->push_back(text.substr(start, i - start));
  }
}

}  // namespace

SrifSession parse_srif(const std::string& text) {
  SrifSession session;
  std::istringstream lines(text);
  std::string line, keyword, value;
  while (std::getline(lines, line)) {
    split_keyword(trimmed(line), &keyword, &value);
    if (keyword == "SYSOP") {
      session.Sysop = value;
    } else if (keyword == "AKA") {
      // The first address is the caller's main address.
      if (session.MainAka.empty()) session.MainAka = first_word(value);
      add_words(value, &session.Akas);
    } else if (keyword == "BAUD") {
      session.HasBaud = true;
      session.Baud = value;
    } else if (keyword == "OURAKA") {
      session.CalledAka = first_word(value);
    } else if (keyword == "REQUESTLIST") {
      session.RequestList = value;
    } else if (keyword == "RESPONSELIST") {
      session.ResponseList = value;
    } else if (keyword == "REMOTESTATUS") {
      // A later RemoteStatus or SystemStatus line overrides an earlier one. Any status word but
      // PROTECTED reads as unprotected.
      session.Protected = to_capitals(value) == "PROTECTED";
    } else if (keyword == "SYSTEMSTATUS") {
      const std::string status = to_capitals(value);
      session.Listed = status == "LISTED" ? 1 : status == "UNLISTED" ? 0 : -1;
    } else if (keyword == "CALLERID") {
      session.CallerId = value;
    }
  }
  return session;
}

bool check_srif(const SrifSession& session, SrifNumbers* numbers, std::string* problem) {
  // The first missing or bad field sets |problem|. numbers->Caller may already be filled when the
  // Baud check fails.
  if (session.RequestList.empty()) {
    *problem = "no RequestList in the SRIF file";
  } else if (session.ResponseList.empty()) {
    *problem = "no ResponseList in the SRIF file";
  } else if (session.MainAka.empty()) {
    *problem = "no AKA in the SRIF file";
  } else if (!parse_fido_address(session.MainAka, &numbers->Caller)) {
    *problem = "the address \"" + session.MainAka + "\" in the SRIF file does not parse";
  } else if (!session.HasBaud) {
    // A session with no Baud line passes with the fastest speed, but a Baud line with an empty
    // value fails.
    numbers->Speed = kUnknownSpeed;
    return true;
  } else if (!parse_capped_speed(session.Baud, &numbers->Speed)) {
    *problem = "the Baud value \"" + session.Baud + "\" in the SRIF file is not a number";
  } else {
    return true;
  }
  return false;
}

bool parse_capped_speed(const std::string& text, std::uint16_t* speed) {
  if (text.empty()) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Capping at every digit keeps |value| below 655360, so no number of digits can overflow. For
    // example, "115200" reaches 11520, then 115200, which is capped to 65535.
    if (value > 65535) value = 65535;
  }
  *speed = static_cast<std::uint16_t>(value);
  return true;
}
