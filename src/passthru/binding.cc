// binding.cc - load the vendor's pass-thru library and bind its fourteen entry points
#include "passthru/passthru_api.h"

PassThruApi gPassThruApi{};
