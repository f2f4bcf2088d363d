#include "caller_facts.h"

#include <cstdlib>

#include "fido_address.h"
#include "text.h"

const char kCallerAkasVariable[] = "FENWA_CALLER_AKAS";
const char kCallerListedVariable[] = "FENWA_CALLER_LISTED";
const char kCallerProtectedVariable[] = "FENWA_CALLER_PROTECTED";
const char kCallerIdVariable[] = "FENWA_CALLER_ID";
const char kCalledAkaVariable[] = "FENWA_CALLED_AKA";

namespace {

bool same_address(const FidoAddress& a, const FidoAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

// 1 for "yes", 0 for "no", -1 for anything else or nothing.
int yes_no(const char* value) {
  if (!value) return -1;
  const std::string word = to_capitals(value);
  if (word == "YES") return 1;
  if (word == "NO") return 0;
  return -1;
}

}  // namespace

std::vector<std::pair<std::string, std::optional<std::string>>> caller_environment(
    const CallerReport& report) {
  std::string akas;
  for (const std::string& aka : report.Akas) akas += (akas.empty() ? "" : " ") + aka;
  auto given = [](bool known, const std::string& value) {
    return known ? std::optional<std::string>(value) : std::nullopt;
  };
  return {
      {kCallerAkasVariable, given(!akas.empty(), akas)},
      {kCallerListedVariable, given(report.Listed != -1, report.Listed == 1 ? "yes" : "no")},
      {kCallerProtectedVariable, std::string(report.Protected ? "yes" : "no")},
      {kCallerIdVariable, given(!report.CallerId.empty(), report.CallerId)},
      {kCalledAkaVariable, given(!report.CalledAka.empty(), report.CalledAka)},
  };
}

const char* process_environment(const char* name) { return std::getenv(name); }

CallerFacts read_caller_facts(const FidoAddress& session_address, bool secured,
                              const EnvironmentLookup& lookup, std::string* ignored) {
  ignored->clear();
  CallerFacts facts;
  facts.Addresses.push_back(session_address);
  if (const char* akas = lookup(kCallerAkasVariable)) {
    const std::string_view text(akas);
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      const std::size_t start = i;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
      if (i == start) break;
      const std::string_view word = text.substr(start, i - start);
      FidoAddress address;
      if (!parse_fido_address(word, &address)) {
        *ignored += (ignored->empty() ? "" : " ") + printable(word.substr(0, 40));
        continue;
      }
      bool known = false;
      for (const FidoAddress& had : facts.Addresses) known = known || same_address(had, address);
      if (!known && facts.Addresses.size() < kMaxCallerAddresses)
        facts.Addresses.push_back(address);
    }
  }
  facts.Listed = yes_no(lookup(kCallerListedVariable));
  const int protected_session = yes_no(lookup(kCallerProtectedVariable));
  facts.Protected = protected_session == -1 ? secured : protected_session == 1;
  if (const char* id = lookup(kCallerIdVariable)) facts.CallerId = std::string(id).substr(0, kMaxCallerId);
  return facts;
}
