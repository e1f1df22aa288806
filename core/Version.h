#pragma once

// The version of every Karvola program: the one number the build's project() declares,
// which the Debian package carries too.
const char* KarvolaVersion();
