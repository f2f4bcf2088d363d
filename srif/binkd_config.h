// What the bridge reads of binkd's configuration: which addresses have a
// session password of their own.  binkd marks a whole session PROTECTED
// when the caller gave the password of one address it presented, and
// writes every address into the SRIF file; of an incoming session it drops
// the caller when two presented addresses have different passwords.  So in
// a protected session the addresses whose node line carries a password are
// the ones the caller proved, and no other.
//
// Read as binkd 1.1 reads it: "node" and "defnode" lines (options such as
// -md, -nr, -ip, "-bw <rate>" and "-pipe <command>" anywhere after the
// address, then hosts or "-", then "inpwd[,pktpwd[,outpwd]]" or "-"), the
// first password given for an address standing, "passwords" files
// (t-mail/ifcico form, for addresses without one), "include" lines, and
// "domain" and "address" lines, which complete 2D, 3D and 4D addresses and
// domain aliases.  Words may be quoted ("..." with \" and \\); "#" begins a
// comment.  Every other line is left alone.
#ifndef FENWA_SRIF_BINKD_CONFIG_H_
#define FENWA_SRIF_BINKD_CONFIG_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "caller_facts.h"
#include "srif_file.h"

class BinkdConfig {
 public:
  // Reads the configuration |path| and every file it includes.  False, with
  // |*problem| naming the file and line, when one of them cannot be read or
  // includes too deeply; what was read then must not be used.
  bool read(const std::string& path, std::string* problem);
  // Reads configuration text as if it were the file |name| (for tests and
  // for the files read).
  bool read_text(std::string_view text, const std::string& name, std::string* problem);

  // Whether |address|, as binkd writes it into an SRIF file
  // ("zone:net/node[.point][@domain]"), has a session password: one that
  // neither is "-" nor "!" (binkd's "no password check").
  bool has_password(std::string_view address) const;

 private:
  struct Address {
    int Zone = -1, Net = -1, Node = -1, Point = 0;  // -1: not written
    std::string Domain;                             // lower case; empty: not written
  };
  static bool parse_address(std::string_view text, Address* address);
  std::string key_of(Address address) const;
  std::string domain_of(const Address& address) const;
  bool read_file(const std::string& path, int depth, std::string* problem);
  bool read_lines(std::string_view text, const std::string& name, int depth, std::string* problem);
  bool take_line(const std::vector<std::string>& words, const std::string& where, int depth,
                 std::string* problem);
  void take_node(const std::vector<std::string>& words);
  bool take_passwords(const std::string& path, const std::string& where, std::string* problem);

  struct Domain {
    std::string Name, AliasFor;
    int Zone = -1;
  };
  std::vector<Domain> domains_;
  std::vector<Address> own_;
  // Addresses as written, with their password, resolved when asked: binkd
  // completes them from the address and domain lines wherever they stand.
  std::vector<std::pair<Address, std::string>> node_passwords_;
  std::vector<std::pair<Address, std::string>> file_passwords_;
};

// What the processor is told of the caller of |session|: every address it
// presented, the ones it proved (with |config|, those that have a password
// there, in a PROTECTED session), and as listed the same ones: a node line
// lists an address to binkd, but without a password anyone may claim it.
// Without |config| a PROTECTED session proves its address only when the
// caller presented one; |*note| then says when a whole-session fact was
// lost, empty otherwise.
CallerReport caller_report(const SrifSession& session, const BinkdConfig* config,
                           std::string* note);

#endif  // FENWA_SRIF_BINKD_CONFIG_H_
