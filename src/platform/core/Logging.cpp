#include "platform/core/Logging.h"

VANTILE_DEFINE_LOG(lcKeychain, "keychain")
VANTILE_DEFINE_LOG(lcDefaults, "defaults")
