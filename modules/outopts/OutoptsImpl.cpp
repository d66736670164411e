/*
 * Provides the save-options question as a service that starts from the last accepted answer.
 * AskSaveOptions gathers the stored values, or defaults where there is no configuration store,
 * passes them to ShowSaveDialog and writes the answer back only after OK. The factory at the end
 * makes the class obtainable through its interface.
 */
#include "OutoptsImpl.h"

#include <keystone/Factory.h>

#include "OutoptsForm.h"

namespace outopts {
namespace {

const QString kSection = QStringLiteral("Outopts");

}  // namespace

bool TOutoptsImpl::AskSaveOptions(const QString& caption, common::Json& options) {
  // Reset first, so that after a cancel the caller finds null and not its earlier content.
  options = nullptr;
  common::TSettings* settings = nullptr;
  if (auto store = keystone::TryGet<common::IConfigStore>()) settings = store->Settings();

  Json input = Json::object();
  input["Caption"] = (caption.isEmpty() ? QStringLiteral("保存文件") : caption).toStdString();
  // With nothing stored, -1 makes the dialog open on the suffix choice.
  input["outtype"] = settings ? settings->ReadInteger(kSection, QStringLiteral("outtype"), -1) : -1;
  input["outsuffix"] =
      (settings ? settings->ReadString(kSection, QStringLiteral("outsuffix"), QStringLiteral("_改"))
                : QStringLiteral("_改"))
          .toStdString();
  input["outdir"] =
      (settings ? settings->ReadString(kSection, QStringLiteral("outdir"), QString()) : QString())
          .toStdString();

  std::optional<Json> chosen = ShowSaveDialog(&input);
  if (!chosen) return false;
  if (settings) {
    settings->WriteInteger(kSection, QStringLiteral("outtype"), (*chosen)["outtype"].get<int>());
    settings->WriteString(kSection, QStringLiteral("outsuffix"),
                          QString::fromStdString((*chosen)["outsuffix"].get<std::string>()));
    settings->WriteString(kSection, QStringLiteral("outdir"),
                          QString::fromStdString((*chosen)["outdir"].get<std::string>()));
    settings->UpdateFile();
  }
  // Moved only now, because the writes above still read from `chosen`.
  options = std::move(*chosen);
  return true;
}

// Registers during static initialisation; each request that reaches the factory builds a new
// object.
static keystone::TIntfFactory gOutoptsFactory(common::IOutopts::IID(),
                                              [](int) -> keystone::IInterfacePtr {
                                                return std::make_shared<TOutoptsImpl>();
                                              });

}  // namespace outopts
