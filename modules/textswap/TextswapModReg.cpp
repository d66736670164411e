// Records the Textswap module class when the library is loaded.
#include "TextswapMod.h"

using textswap::TTextswapMod;
QUILT_MODULE(TTextswapMod)
