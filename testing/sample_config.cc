/*
 * Builds test configurations and writes one into a base directory as its configuration file.
 */
#include "sample_config.h"

#include "base_dir.h"
#include "file_util.h"

ConfigRecord sample_config(const std::string& sysop_name) {
  ConfigRecord r = new_configuration();
  r.SysopName = sysop_name;
  r.Minbps = 0;
  return r;
}

ConfigRecord distinct_config() {
  // Starts from ConfigRecord's own defaults, not new_configuration(), so only the fields set below
  // take these values.
  ConfigRecord r;
  r.OwnAddress = {1, 2, 3, 4};
  r.SysopName = "Old Name";
  r.Logfile = "old.log";
  r.Maxkb = 11;
  r.Minbps = 22;
  r.Maxfiles = 33;
  r.Maxtime = 44;
  r.SecureMaxkb = 55;
  r.SecureMaxfiles = 66;
  r.SecureMaxtime = 77;
  return r;
}

void write_sample_config(const std::string& base_dir, const ConfigRecord& record) {
  write_file(shared_file_path(base_dir, kConfigFileName), encode_config(record));
}
