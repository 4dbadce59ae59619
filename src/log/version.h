// version.h - kavel's version as the log's build line gives it, and this build's own identification
#pragma once

constexpr const char *KAVEL_PRODUCT = "Kavel-3";         // the product in the build line
constexpr const char *KAVEL_VERSION = "17.07.00";        // the software version of the build line
constexpr const char *KAVEL_BUILD_DATE = "Jun 20 2025";  // the build date of the build line

// This build's source as the version control described it when the build
// was configured ("3f8b4cb", "3f8b4cb-dirty"), or "unknown" outside a checkout.
const char *KavelBuildId();
