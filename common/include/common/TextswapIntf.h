#pragma once
// The Textswap library's services: the batch entry and one handle per document kind.
#include <keystone/Interface.h>

#include <QString>
#include <QWidget>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace common {

class ITextswap : public virtual keystone::IInterface {
 public:
  KS_INTERFACE("{ACABD89E-2848-43C5-A26B-15D4CB9FA304}")
  // The kinds' operation forms (forced lookup of the handle: throws EIntfCastError when absent).
  virtual QWidget* GetWordForm() = 0;
  virtual QWidget* GetExcelForm() = 0;
  virtual QWidget* GetPPTForm() = 0;
};

class IOfficeHandle : public virtual keystone::IInterface {
 public:
  KS_INTERFACE("{0D1F0493-26FE-4FE0-B203-FD53AE83B0B4}")
  // Created on first call, owned by the main window.
  virtual QWidget* GetOperationForm() = 0;
  virtual bool CanExecute() = 0;
  // Runs the kind's operations on the row's file; `saveOptions` nullptr = save over the source.
  virtual void ExecuteFile(std::uint8_t flag, const nlohmann::ordered_json& row,
                           nlohmann::ordered_json& result,
                           const nlohmann::ordered_json* saveOptions) = 0;
  virtual bool ImportRules(const QString& text) = 0;
  // Empties `text`, then sets it to the rule-list text.
  virtual void ExportRules(QString& text) = 0;
  virtual void ClearRules() = 0;
};

class IWordHandle : public virtual IOfficeHandle {
 public:
  KS_INTERFACE("{CAFC7144-BAEE-41BF-A620-C913F2C7C697}")
};

class IExcelHandle : public virtual IOfficeHandle {
 public:
  KS_INTERFACE("{A1BB1A2A-1FC5-46D8-9263-B1196E3831D9}")
};

class IPPTHandle : public virtual IOfficeHandle {
 public:
  KS_INTERFACE("{221B62DB-EF45-4C34-BE0D-FCF940FC4631}")
};

}  // namespace common
