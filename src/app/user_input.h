// user_input.h - moved to log/user_input.h, below every part that reads the operator's answers
#pragma once

#include "log/user_input.h"
