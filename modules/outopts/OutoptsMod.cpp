// The Outopts module: registers the save-options service (see OutoptsImpl.cpp).
#include <common/QuiltModule.h>

class TOutoptsMod : public common::TQuiltModule {};

QUILT_MODULE(TOutoptsMod)
