// The session file that SRIF mailers (binkd and others) hand to an external
// request processor: plain text, one "Keyword value" per line.
#ifndef FENWA_SRIF_SRIF_FILE_H_
#define FENWA_SRIF_SRIF_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "config.h"
#include "fido_address.h"

// What the bridge takes from the file.  A keyword that is absent leaves its
// field empty; keywords the bridge has no use for are skipped.
struct SrifSession {
  std::string Sysop;
  std::string MainAka;  // the first address of the first AKA line
  // Mailers of the qico kind write no Baud line for a session over IP.
  bool HasBaud = false;
  std::string Baud;
  std::string RequestList;
  std::string ResponseList;
  bool Protected = false;  // RemoteStatus PROTECTED: a password-protected session
  // For the processor's rules by caller: every address of every AKA line,
  // SystemStatus (1 LISTED, 0 UNLISTED, -1 not said) and CallerID.  binkd
  // says PROTECTED and LISTED of the session as a whole, never of which
  // address.  For its reply, OurAKA: the own address the caller called.
  std::vector<std::string> Akas;
  int Listed = -1;
  std::string CallerId;
  std::string CalledAka;
};

// Reads the text of an SRIF file.  Lines may end in LF or CR LF; keywords
// are matched without regard to letter case.
SrifSession parse_srif(const std::string& text);

// The values of a session that the bridge hands the processor as numbers.
struct SrifNumbers {
  FidoAddress Caller;      // the main AKA
  std::uint16_t Speed = 0; // Baud, capped; kUnknownSpeed without a Baud line
};

// The speed handed on for a session whose mailer gave none: the fastest
// the processor holds, as for binkd's "Baud 115200", so that the minimum
// speed never refuses it and minutes are estimated as for binkd's sessions.
constexpr std::uint16_t kUnknownSpeed = 65535;

// Checks that |session| holds everything the bridge needs and gives its
// numbers; on failure |problem| says what is wrong, in words for the sysop.
bool check_srif(const SrifSession& session, SrifNumbers* numbers, std::string* problem);

// The speed handed to the request processor, which holds it in 16 bits: a
// decimal number, capped at 65535 so that a fast line never wraps round to
// a slow one.  False when |text| is not a decimal number.
bool parse_capped_speed(const std::string& text, std::uint16_t* speed);

#endif  // FENWA_SRIF_SRIF_FILE_H_
