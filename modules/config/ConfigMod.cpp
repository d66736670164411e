// The "Config" module: the configuration store. It has no wiring of its own; the module class
// exists so the library installs and takes part in Init/final like every other.
#include <common/QuiltModule.h>

class TConfigMod : public common::TQuiltModule {};

QUILT_MODULE(TConfigMod)
