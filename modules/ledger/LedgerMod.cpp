// The Ledger module: registers the log service list (see LedgerImpl.cpp); no wiring of its own.
#include <common/QuiltModule.h>

class TLedgerMod : public common::TQuiltModule {};

QUILT_MODULE(TLedgerMod)
