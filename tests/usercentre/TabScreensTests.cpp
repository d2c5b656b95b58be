// The user-centre screens that the shell opens as tabs. The messages list,
// its detail pages, customer service and the invitation screens have their
// own test files (Message*, Service*, Invite*, Award*).
#include "shell/ShellTestsCommon.h"

using namespace shelltests;
