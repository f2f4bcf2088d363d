// FENWA.SET as the sysop, or a slip of the editor, leaves it.  Oracle: the
// file reader and the text parser agree; what is taken keeps the limits the
// programs rely on; a refusal names the file and the line.
#include "fuzz_util.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = as_text(data, size);
  Settings parsed;
  std::string problem;
  const bool ok = parse_settings(text, "FENWA.SET", &parsed, &problem);
  if (!ok) {
    FUZZ_CHECK(problem.rfind("FENWA.SET line ", 0) == 0);
    for (char c : problem) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  } else {
    FUZZ_CHECK(parsed.NewFilesDays >= 1 && parsed.NewFilesDays <= 3650);
    for (const PasswordRule& rule : parsed.Passwords) {
      FUZZ_CHECK(!rule.Password.empty() && rule.Password.size() <= kMaxPassword);
      FUZZ_CHECK(!rule.Target.empty());
      for (char c : rule.Password + rule.Target)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    for (const auto* names : {&parsed.AllFilesNames, &parsed.NewFilesNames})
      for (const std::string& name : *names)
        FUZZ_CHECK(!name.empty() && name.find_first_of("*?; \t") == std::string::npos);
  }

  Settings read;
  std::string read_problem;
  const std::string& path = input_file(text);
  const SettingsReadResult result = read_settings(path, &read, &read_problem);
  FUZZ_CHECK(result == (ok ? SettingsReadResult::kRead : SettingsReadResult::kBad));
  if (!ok) FUZZ_CHECK(read_problem == path + problem.substr(problem.find(' ')));
  if (ok) FUZZ_CHECK(read.Passwords.size() == parsed.Passwords.size());
  return 0;
}
