/*
 * Gives the TModule operations empty bodies, so a module class supplies only the ones it needs.
 */
#include <keystone/Module.h>

namespace keystone {

TModule::TModule() = default;
TModule::~TModule() = default;
void TModule::Init() {}
void TModule::final() {}
void TModule::Notify(int, const IInterfacePtr&, int) {}
void TModule::RegisterModule(IModuleRegistry*) {}
void TModule::UnregisterModule(IModuleRegistry*) {}

}  // namespace keystone
