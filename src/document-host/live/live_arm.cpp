// The live arm is defined in its header; this unit keeps the component a
// library of its own.
#include "document-host/live/live_arm.hpp"
