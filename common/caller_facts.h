// What a run knows about its caller beyond the session record, and how a
// bridge tells it: environment variables that the bridge sets for the
// processor run from what the mailer said about the session.
//
//   FENWA_CALLER_AKAS       every address the caller presented, blank-separated
//                           ("2:5020/1 1:2/3.4"; "@domain" is allowed and dropped)
//   FENWA_CALLER_PROVED     those of them that the session proved: the caller
//                           gave the session password of that very address
//   FENWA_CALLER_LISTED     those of them that are listed; or "yes" or "no"
//                           for the caller as a whole
//   FENWA_CALLER_PROTECTED  "yes" or "no": whether the session was
//                           password-protected; read only without FENWA_CALLER_PROVED
//   FENWA_CALLER_ID         the caller's IP address or number, as the mailer gave it
//   FENWA_CALLED_AKA        the own address the caller called ("2:5020/1@fidonet"),
//                           which the reply then comes from
//
// A fact about the whole caller ("yes", a protected session) is a fact
// about an address only when the caller presented that one address alone:
// of a caller with several, a mailer that does not say which it proved or
// listed has proved or listed none, and the run logs why.  A run without
// the variables (a mailer that starts the processor directly) knows one
// address, the session record's, does not know whether it is listed, and
// takes it as proved when the session is SECURE.
#ifndef FENWA_COMMON_CALLER_FACTS_H_
#define FENWA_COMMON_CALLER_FACTS_H_

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "caller_rules.h"
#include "config.h"

extern const char kCallerAkasVariable[];       // "FENWA_CALLER_AKAS"
extern const char kCallerProvedVariable[];     // "FENWA_CALLER_PROVED"
extern const char kCallerListedVariable[];     // "FENWA_CALLER_LISTED"
extern const char kCallerProtectedVariable[];  // "FENWA_CALLER_PROTECTED"
extern const char kCallerIdVariable[];         // "FENWA_CALLER_ID"
extern const char kCalledAkaVariable[];        // "FENWA_CALLED_AKA"

// Most addresses a run takes from the bridge; the rest are ignored.
constexpr std::size_t kMaxCallerAddresses = 64;
// Longest caller ID kept; a longer one is cut.
constexpr std::size_t kMaxCallerId = 255;

// What a mailer said about a session, as a bridge hands it on: addresses
// as the mailer wrote them.
struct CallerReport {
  std::vector<std::string> Akas;    // every address presented
  std::vector<std::string> Proved;  // those the session proved
  bool ListedKnown = false;         // whether the mailer said which are listed
  std::vector<std::string> Listed;  // those listed, when known
  std::string CallerId;             // empty: the mailer did not say
  std::string CalledAka;            // empty: the mailer did not say
};

// The variables for |report|, each set, or unset (no value) where the
// mailer said nothing, so that nothing from the bridge's own environment
// passes for the caller's.  FENWA_CALLER_PROVED is always set and
// FENWA_CALLER_PROTECTED never: the bridge says which addresses were
// proved, never only that some were.
std::vector<std::pair<std::string, std::optional<std::string>>> caller_environment(
    const CallerReport& report);

// A variable's value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;
const char* process_environment(const char* name);

// The facts of a run whose session record names |session_address| and
// whose session kind is |secured|, with what |lookup| finds of the
// variables.  |*notes| gets a line for the log (without "? " and line end)
// for words that are no addresses of the caller, which are left out (caller
// text: made printable), and for a whole-caller fact that no address takes.
CallerFacts read_caller_facts(const FidoAddress& session_address, bool secured,
                              const EnvironmentLookup& lookup, std::vector<std::string>* notes);

#endif  // FENWA_COMMON_CALLER_FACTS_H_
