/*
 * Turns the bridge's environment variables into CallerFacts, and builds those variables from a
 * CallerReport. Reading starts from the session address, then adds the presented addresses. Only
 * after that does it mark the proved and listed ones, because marking only finds addresses already
 * held. Words that are no addresses of the caller gather in one note.
 */
#include "caller_facts.h"

#include <cstdlib>

#include "fido_address.h"
#include "text.h"

const char kCallerAkasVariable[] = "FENWA_CALLER_AKAS";
const char kCallerProvedVariable[] = "FENWA_CALLER_PROVED";
const char kCallerListedVariable[] = "FENWA_CALLER_LISTED";
const char kCallerProtectedVariable[] = "FENWA_CALLER_PROTECTED";
const char kCallerIdVariable[] = "FENWA_CALLER_ID";
const char kCalledAkaVariable[] = "FENWA_CALLED_AKA";

namespace {

// Only zone, net, node and point are compared.
bool same_address(const FidoAddress& a, const FidoAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

// 1 for "yes", 0 for "no", -1 for anything else or nothing.
int yes_no(const char* value) {
  if (!value) return -1;
  // The value is capitalised first, so "Yes", "no" and "YES" all count, and an empty value gives
  // -1.
  const std::string word = to_capitals(value);
  if (word == "YES") return 1;
  if (word == "NO") return 0;
  return -1;
}


// Each word is cut to 40 characters before it is made printable, which bounds the note whatever
// the caller sends.
void add_ignored(std::string_view word, std::string* ignored) {
  *ignored += (ignored->empty() ? "" : " ") + printable(word.substr(0, 40));
}

CallerAddress* find_address(CallerFacts* facts, const FidoAddress& address) {
  for (CallerAddress& had : facts->Addresses)
    if (same_address(had.Address, address)) return &had;
  return nullptr;
}

void add_presented(const char* akas, CallerFacts* facts, std::string* ignored) {
  if (!akas) return;
  for (std::string_view word : words_of(akas)) {
    CallerAddress address;
    if (!parse_fido_address(word, &address.Address)) {
      add_ignored(word, ignored);
      continue;
    }
    // The session address is already first, so a presented copy of it is skipped. The cap counts
    // it too: of 100 new addresses, 63 are kept.
    if (!find_address(facts, address.Address) && facts->Addresses.size() < kMaxCallerAddresses)
      facts->Addresses.push_back(address);
  }
}

// Calls |mark| for each of the caller's addresses that |list| names; a word
// that is no address of the caller goes to |*ignored|.  False when no word
// of the list is an address at all.
template <typename Mark>
bool mark_named_addresses(std::string_view list, CallerFacts* facts, std::string* ignored,
                          Mark mark) {
  bool any = false;
  for (std::string_view word : words_of(list)) {
    FidoAddress parsed;
    const bool is_address = parse_fido_address(word, &parsed);
    any = any || is_address;
    if (CallerAddress* address = is_address ? find_address(facts, parsed) : nullptr)
      mark(address);
    else
      add_ignored(word, ignored);
  }
  return any;
}

std::string several(const CallerFacts& facts) {
  return format("the caller presented %zu addresses", facts.Addresses.size());
}

void read_proved(const EnvironmentLookup& lookup, bool secured, CallerFacts* facts,
                 std::string* ignored, std::vector<std::string>* notes) {
  // A set FENWA_CALLER_PROVED decides alone, even when it is empty. Then it proves nothing, and
  // FENWA_CALLER_PROTECTED is not read.
  if (const char* proved = lookup(kCallerProvedVariable)) {
    mark_named_addresses(proved, facts, ignored, [](CallerAddress* a) { a->Proved = true; });
    return;
  }
  const int said = yes_no(lookup(kCallerProtectedVariable));
  // An unset or unreadable value falls back to the session kind. "no" overrides a SECURE session,
  // and "yes" a non-secure one.
  if (!(said == -1 ? secured : said == 1)) return;
  // A proof for the whole session vouches for an address only when it is the only one.
  if (facts->Addresses.size() == 1) {
    facts->Addresses[0].Proved = true;
    return;
  }
  notes->push_back("The session is password-protected, but " + several(*facts) +
                   " and the mailer did not say which it proved: none counts as Protected.");
}

void read_listed(const char* listed, CallerFacts* facts, std::string* ignored,
                 std::vector<std::string>* notes) {
  if (!listed) return;
  // "yes" or "no" is about the whole caller; any other value is read as a list of addresses.
  const int whole = yes_no(listed);
  // An empty value has no words, so it passes the check below and ends with every address
  // unlisted.
  std::vector<CallerAddress*> named;
  // A list names the listed addresses; words of which none is an address
  // say nothing.
  if (whole == -1 &&
      !mark_named_addresses(listed, facts, ignored, [&](CallerAddress* a) { named.push_back(a); }) &&
      !words_of(listed).empty())
    return;
  const bool alone = facts->Addresses.size() == 1;
  if (whole == 1 && !alone)
    notes->push_back("The caller is listed, but " + several(*facts) +
                     " and the mailer did not say which: none counts as Listed.");
  // Every address starts unlisted, or listed when "yes" comes with a single address. The named
  // ones are then raised to listed, so a list marks all the others unlisted.
  for (CallerAddress& address : facts->Addresses) address.Listed = whole == 1 && alone ? 1 : 0;
  for (CallerAddress* address : named) address->Listed = 1;
}

}  // namespace

// Proved is always a string, even an empty one, so the reader never falls back to the protected
// flag. Protected is always unset, which removes any leftover value.
std::vector<std::pair<std::string, std::optional<std::string>>> caller_environment(
    const CallerReport& report) {
  auto joined = [](const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
  };
  const std::string akas = joined(report.Akas);
  auto given = [](bool known, const std::string& value) {
    return known ? std::optional<std::string>(value) : std::nullopt;
  };
  return {
      {kCallerAkasVariable, given(!akas.empty(), akas)},
      {kCallerProvedVariable, joined(report.Proved)},
      {kCallerListedVariable, given(report.ListedKnown, joined(report.Listed))},
      {kCallerProtectedVariable, std::nullopt},
      {kCallerIdVariable, given(!report.CallerId.empty(), report.CallerId)},
      {kCalledAkaVariable, given(!report.CalledAka.empty(), report.CalledAka)},
  };
}

const char* process_environment(const char* name) { return std::getenv(name); }

CallerFacts read_caller_facts(const FidoAddress& session_address, bool secured,
                              const EnvironmentLookup& lookup, std::vector<std::string>* notes) {
  notes->clear();
  CallerFacts facts;
  CallerAddress main;
  main.Address = session_address;
  facts.Addresses.push_back(main);
  std::string ignored;
  add_presented(lookup(kCallerAkasVariable), &facts, &ignored);
  read_proved(lookup, secured, &facts, &ignored, notes);
  read_listed(lookup(kCallerListedVariable), &facts, &ignored, notes);
  // Inserted at the front, so the ignored-words note comes before any note from the proved or
  // listed step.
  if (!ignored.empty()) notes->insert(notes->begin(), "Not addresses of the caller, ignored: " + ignored);
  if (const char* id = lookup(kCallerIdVariable)) facts.CallerId = std::string(id).substr(0, kMaxCallerId);
  return facts;
}
