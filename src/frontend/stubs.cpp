// Placeholder definitions until settings land.
#include "frontend/settings.h"
Settings settings;
bool loadSettings(const std::string&) { return true; }
