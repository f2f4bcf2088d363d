// Configurations for tests, and FENWA.CNF written from them.
#ifndef FENWA_TESTING_SAMPLE_CONFIG_H_
#define FENWA_TESTING_SAMPLE_CONFIG_H_

#include <string>

#include "config.h"

// The node the end-to-end tests run: the editor's new configuration
// (2:241/5.0, log FENWA.LOG, no limits) with |sysop_name| and no lowest
// speed, so that every request is answered until a test sets a limit.
ConfigRecord sample_config(const std::string& sysop_name = "Ada Lovelace");

// Every field holds a value of its own, no two numbers alike, so that a
// field read or written in another's place shows.
ConfigRecord distinct_config();

// Writes |record| as FENWA.CNF, revision 9, into |base_dir|.
void write_sample_config(const std::string& base_dir, const ConfigRecord& record);

#endif  // FENWA_TESTING_SAMPLE_CONFIG_H_
