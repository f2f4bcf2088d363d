#include "version.h"

const char kVersionText[] = "0.995OS2";
const char kCreditLine[] = "FENWA file-request tools - free software for FidoNet nodes";
