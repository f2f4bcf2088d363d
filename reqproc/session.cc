/*
 * Chooses the Secure limits for a secured session, else the ordinary ones.
 */
#include "session.h"

Limits limits_for(const ConfigRecord& config, bool secured) {
  if (secured) return Limits{config.SecureMaxfiles, config.SecureMaxkb, config.SecureMaxtime};
  return Limits{config.Maxfiles, config.Maxkb, config.Maxtime};
}
