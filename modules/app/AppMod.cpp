// The "App" module: application information. Init, final and Notify keep the inherited behaviour.
#include <common/QuiltModule.h>

class TAppMod : public common::TQuiltModule {};

QUILT_MODULE(TAppMod)
