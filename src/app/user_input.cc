// user_input.cc - the operator's answers and the run state every part reads
#include "app/user_input.h"

UserInput gUserInput = {};
int gTesterPresentEnabled = 1;
int gEngineRunning = 0;
