#include "startup.h"

#include <cstdio>

#include "base_dir.h"
#include "caller_facts.h"
#include "fido_address.h"
#include "platform.h"
#include "processor_call.h"
#include "regular_file.h"
#include "reply.h"
#include "request_store.h"
#include "respond.h"
#include "session_record.h"
#include "settings.h"
#include "text.h"
#include "writer.h"

namespace {

constexpr unsigned kMissingWqWaitMs = 10000;

bool read_session_info(const std::string& path, SessionInfo* info) {
  std::FILE* f = platform::open_regular_file(path, platform::Links::kRefuse);
  if (!f) return false;
  // Nothing past the record is read.
  std::string bytes(kSessionRecordSize, '\0');
  bytes.resize(std::fread(&bytes[0], 1, kSessionRecordSize, f));
  std::fclose(f);
  *info = decode_session_record(bytes);
  return true;
}

int stop_without_wq(Output& out, const BuildFlavor& build) {
  std::printf("*** ERROR *** WQ-Variable not found!!!!!!!!!!!!!\n\n");
  std::fflush(stdout);
  if (build.BusyWait)
    platform::busy_wait_ms(kMissingWqWaitMs);
  else
    platform::sleep_ms(kMissingWqWaitMs);
  return out.end_without_answer(0);
}

// The configuration, or the defaults when it cannot be read; the log is
// opened where it says, its lines with heads when FENWA.SET asks for them.
ConfigRecord read_configuration_and_open_log(Output& out, const std::string& base_dir,
                                             const RunSettings& settings) {
  const bool line_heads =
      settings.Result == SettingsReadResult::kRead && settings.Values.LogStamps;
  const std::string path = shared_file_path(base_dir, kConfigFileName);
  ConfigRecord config;
  const ConfigReadResult result = read_config(path, false, &config);
  // A run tried by hand (fenwatry) logs beside its request, never into the
  // node's log.
  const char* own_log = platform::get_env(kLogVariable);
  if (own_log && !*own_log) own_log = nullptr;
  if (result == ConfigReadResult::kRevision9) {
    if (own_log) config.Logfile = own_log;
    std::printf("Logfile: %s\n", config.Logfile.c_str());
    out.open_log(config.Logfile, "at", line_heads);
    out.log("--- ");
    out.log("   up.\n", true);
    return config;
  }
  config = fallback_configuration();
  out.open_log(own_log ? own_log : "FENWA.LOG", "wt", line_heads);
  out.log("? ");
  out.log(result == ConfigReadResult::kCannotOpen ? "ERROR: Could not open Config -"
                                                  : "ERROR: Wrong Revision of Config -",
          true);
  out.log(path + "-, using defaults.\n");
  return config;
}

void log_caller(Output& out, const Session& session) {
  const FidoAddress& a = session.RemoteAddress;
  out.log(": Request by: " + printable(session.RemoteName));
  out.log(format(" @ %u:%u/%u.%u\n", a.zone, a.net, a.node, a.point));
}

// The refusal is an answer of its own: the response list names the packet
// that says why, and no file.
int refuse_for_speed(Output& out, const ReplyParties& parties, const platform::LocalTime& now) {
  out.put(slow_speed_text(parties, now));
  out.log("? Refused because of speed\n");
  out.put(reply_end(parties, now, false));
  if (!out.start_response_list())
    return out.fatal("*** FATAL ***: Could not open RequestResponseFile",
                     "? ERROR opening RR-File\n\n");
  return out.deliver("   FENWA down.\n\n");
}

// The own address the reply comes from: the one the caller called, when
// the bridge knows it and it is the node's own, else by the caller's zone
// and net; FENWA.SET may list further own addresses.  A settings file that
// cannot be read ends the run when the request is answered; until then
// the main address stands.
FidoAddress reply_address(Output& out, const Session& session, const ConfigRecord& config,
                          const RunSettings& settings) {
  if (settings.Result != SettingsReadResult::kRead) return config.OwnAddress;
  const std::vector<FidoAddress>& further = settings.Values.Addresses;
  const FidoAddress chosen = own_address_for(session.RemoteAddress, config.OwnAddress, further);
  const char* called_text = platform::get_env(kCalledAkaVariable);
  if (!called_text || !*called_text) return chosen;
  FidoAddress called;
  if (parse_fido_address(called_text, &called) &&
      is_own_address(called, config.OwnAddress, further))
    return called;
  // The mailer answers for an address that the configuration and FENWA.SET
  // do not name: the sysop should hear of it.
  out.log(format("? Called at %s, which is no own address of %s or %s: the reply comes "
                 "from %u:%u/%u.%u\n",
                 printable(called_text).c_str(), kConfigFileName, kSettingsFileName, chosen.zone,
                 chosen.net, chosen.node, chosen.point));
  return chosen;
}

// The words of the reply: those of the first Reply line of FENWA.SET that
// takes the caller, else the built-in English (|chosen| left without a
// path).  A template that cannot be read or has a fault ends the run, as a
// bad line of FENWA.SET does: a typo must never change what is sent
// without a word.
bool choose_reply_template(Output& out, const Session& session, const RunSettings& settings,
                           ReplyTemplate* chosen, std::string* problem) {
  if (settings.Result != SettingsReadResult::kRead) return true;
  std::vector<std::string> notes;  // respond() logs them
  const CallerFacts caller =
      read_caller_facts(session.RemoteAddress, session.Secured, process_environment, &notes);
  const ReplyRule* rule = deciding_reply_rule(settings.Values.Callers, caller);
  if (!rule) return true;
  const std::string path = reply_template_path(session.BaseDir, rule->File);
  out.log(format(": Reply rule of %s line %d: %s\n", kSettingsFileName, rule->Line,
                 printable(rule->Text).c_str()));
  return read_reply_template(path, chosen, problem);
}

// A bridge says so when its mailer cuts paths at a blank.
bool mailer_cuts_paths_at_blanks() {
  const char* value = platform::get_env(kNoBlankPathsVariable);
  return value && std::string(value) == "1";
}

// fenwatry says so for the requests it tries.
bool tried_by_hand() {
  const char* value = platform::get_env(kTrialVariable);
  return value && std::string(value) == "1";
}

}  // namespace

std::uint16_t parse_speed(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::uint64_t value = 0;  // only its low 16 bits matter
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<std::uint16_t>(negative ? 0 - value : value);
}

int run_request_processor(int argc, char** argv, const BuildFlavor& build) {
  Output out;
  std::printf("Wyncrest RequestProcessor V%s\n\n", build.VersionText);
  if (argc != 7) return out.fatal("Bad args.");
  Session session;
  session.Speed = parse_speed(argv[1]);
  session.Secured = std::string(argv[2]) == "SECURE";
  session.ResponseFilePath = argv[3];
  // Whatever ends this run, the mailer must not find an earlier caller's
  // list at the path it reuses.
  out.take_response_list_path(session.ResponseFilePath);
  session.RequestListPath = argv[5];
  session.SessionInfoPath = argv[6];
  session.Trial = tried_by_hand();
  if (!lookup_base_dir(&session.BaseDir)) return stop_without_wq(out, build);
  std::printf("Expecting WQ in %s\n", session.BaseDir.c_str());
  SessionInfo info;
  if (!read_session_info(session.SessionInfoPath, &info)) return out.end_without_answer(100);
  session.RemoteName = info.RemoteName;
  session.RemoteAddress = info.RemoteAddress;

  // Read before the log is opened: it says how log lines begin.
  const RunSettings settings = read_run_settings(session);
  const ConfigRecord config = read_configuration_and_open_log(out, session.BaseDir, settings);
  std::printf("Maxkb: %u\nMinbps: %u\nMaxfiles: %u\nMaxtime: %u\n\n", config.Maxkb,
              config.Minbps, config.Maxfiles, config.Maxtime);
  log_caller(out, session);
  if (session.Secured) out.log("   SECURED Session.\n");
  if (session.Trial)
    out.log(std::string("   Trial: nothing is recorded in ") + kRequestStoreFileName + ".\n");
  RequestRules rules;
  rules.Limit = limits_for(config, session.Secured);
  rules.Secured = session.Secured;
  rules.Speed = session.Speed;
  rules.NoBlankPaths = mailer_cuts_paths_at_blanks();

  ReplyTemplate chosen;
  std::string problem;
  if (!choose_reply_template(out, session, settings, &chosen, &problem))
    return out.fatal("*** FATAL ***: " + problem);
  if (!out.create_packet(session.BaseDir))
    return out.fatal("*** FATAL ***: Could not create Reply-Packet " + out.packet_path());
  ReplyParties parties{reply_address(out, session, config, settings), config.SysopName,
                       session.RemoteAddress, session.RemoteName, build.VersionText};
  if (!chosen.Path.empty()) parties.Words = &chosen;
  const platform::LocalTime now = platform::local_now();
  out.put(reply_start(parties, now));
  if (config.Minbps > session.Speed) return refuse_for_speed(out, parties, now);
  rules.Words = parties.Words;
  rules.WordsValues = reply_values(parties, now);
  return respond(out, session, settings, rules, reply_end(parties, now, true), build.BusyWait);
}
