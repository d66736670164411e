#pragma once
#include <common/CommonIntf.h>

namespace outopts {

// Asks where processed files go and remembers the answer in the section "Outopts".
class TOutoptsImpl : public common::IOutopts {
 public:
  void* QueryInterface(const QUuid& iid) override {
    return keystone::QueryAs<common::IOutopts>(this, iid);
  }
  bool AskSaveOptions(const QString& caption, common::Json& options) override;
};

}  // namespace outopts
