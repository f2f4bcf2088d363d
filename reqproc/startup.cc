#include "startup.h"

#include <cstdio>
#include <cstdlib>

#include "base_dir.h"
#include "evaluate.h"
#include "processor_call.h"
#include "platform.h"
#include "reply.h"
#include "response_file.h"
#include "session_record.h"
#include "text.h"

namespace {

constexpr unsigned kMissingWqWaitMs = 10000;

bool read_session_info(const std::string& path, SessionInfo* info) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return false;
  // Nothing past the record is read.
  std::string bytes(kSessionRecordSize, '\0');
  bytes.resize(std::fread(&bytes[0], 1, kSessionRecordSize, f));
  std::fclose(f);
  *info = decode_session_record(bytes);
  return true;
}

[[noreturn]] void stop_without_wq(RunContext& ctx) {
  std::printf("*** ERROR *** WQ-Variable not found!!!!!!!!!!!!!\n\n");
  std::fflush(stdout);
  if (ctx.Build.BusyWait)
    platform::busy_wait_ms(kMissingWqWaitMs);
  else
    platform::sleep_ms(kMissingWqWaitMs);
  end_without_answer(ctx, 0);
}

void take_configuration(RunContext& ctx, const ConfigRecord& c) {
  ctx.OwnAddress = c.OwnAddress;
  ctx.SysopName = c.SysopName;
  ctx.Logfile = c.Logfile;
  ctx.Maxkb = c.Maxkb;
  ctx.Minbps = c.Minbps;
  ctx.Maxfiles = c.Maxfiles;
  ctx.Maxtime = c.Maxtime;
  ctx.SecureMaxkb = c.SecureMaxkb;
  ctx.SecureMaxfiles = c.SecureMaxfiles;
  ctx.SecureMaxtime = c.SecureMaxtime;
}

void read_configuration_and_open_log(RunContext& ctx) {
  ctx.ConfigPath = shared_file_path(ctx.BaseDir, kConfigFileName);
  ConfigRecord config;
  ConfigReadResult result = read_config(ctx.ConfigPath, false, &config);
  // A run tried by hand (fenwatry) logs beside its request, never into the
  // node's log.
  const char* own_log = platform::get_env(kLogVariable);
  if (own_log && !*own_log) own_log = nullptr;
  if (result == ConfigReadResult::kRevision9) {
    take_configuration(ctx, config);
    if (own_log) ctx.Logfile = own_log;
    std::printf("Logfile: %s\n", ctx.Logfile.c_str());
    ctx.LogPath = ctx.Logfile;
    ctx.Log = platform::open_file(ctx.LogPath, "at");
    write_log(ctx, "--- ", false);
    write_log(ctx, "   up.\n", true);
    return;
  }
  take_configuration(ctx, fallback_configuration());
  ctx.LogPath = own_log ? own_log : "FENWA.LOG";
  ctx.Log = platform::open_file(ctx.LogPath, "wt");
  write_log(ctx, "? ", false);
  write_log(ctx,
            result == ConfigReadResult::kCannotOpen ? "ERROR: Could not open Config -"
                                                    : "ERROR: Wrong Revision of Config -",
            true);
  write_log(ctx, ctx.ConfigPath + "-, using defaults.\n", false);
}

void log_caller(RunContext& ctx) {
  const FidoAddress& a = ctx.RemoteAddress;
  write_log(ctx, ": Request by: " + printable(ctx.RemoteName), false);
  write_log(ctx, format(" @ %u:%u/%u.%u\n", a.zone, a.net, a.node, a.point), false);
}

void use_secure_limits(RunContext& ctx) {
  write_log(ctx, "   SECURED Session.\n", false);
  ctx.Maxkb = ctx.SecureMaxkb;
  ctx.Maxfiles = ctx.SecureMaxfiles;
  ctx.Maxtime = ctx.SecureMaxtime;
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

void run_request_processor(int argc, char** argv, const BuildFlavor& build) {
  RunContext ctx;
  ctx.Build = build;
  std::printf("Wyncrest RequestProcessor V%s\n\n", build.VersionText);
  if (argc != 7) fatal_error(ctx, "Bad args.");
  ctx.Speed = parse_speed(argv[1]);
  ctx.Secured = std::string(argv[2]) == "SECURE";
  ctx.ResponseFilePath = argv[3];
  // Whatever ends this run, the mailer must not find an earlier caller's
  // list at the path it reuses.
  leave_empty_response_file(ctx);
  ctx.RequestListPath = argv[5];
  ctx.SessionInfoPath = argv[6];
  if (!lookup_base_dir(&ctx.BaseDir)) stop_without_wq(ctx);
  std::printf("Expecting WQ in %s\n", ctx.BaseDir.c_str());
  ctx.NameIndexPath = shared_file_path(ctx.BaseDir, kNameIndexFileName);
  ctx.DirIndexPath = shared_file_path(ctx.BaseDir, kDirIndexFileName);
  SessionInfo session;
  if (!read_session_info(ctx.SessionInfoPath, &session)) end_without_answer(ctx, 100);
  ctx.RemoteName = session.RemoteName;
  ctx.RemoteAddress = session.RemoteAddress;
  read_configuration_and_open_log(ctx);
  std::printf("Maxkb: %u\nMinbps: %u\nMaxfiles: %u\nMaxtime: %u\n\n", ctx.Maxkb, ctx.Minbps,
              ctx.Maxfiles, ctx.Maxtime);
  log_caller(ctx);
  if (ctx.Secured) use_secure_limits(ctx);
  start_reply(ctx);
  evaluate_requests(ctx);
}
