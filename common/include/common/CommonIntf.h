#pragma once
// The interfaces that cross library boundaries, each with its GUID. Every module library and the
// host compile against this header; modules never link against each other.
//
// Conventions:
//   - a form is a QWidget* (owned as stated per operation; usually by the main window);
//   - a click handler is std::function<void()>;
//   - JSON crossing a boundary (rows, columns, results, save options, level-name maps) is
//     common::Json (nlohmann::ordered_json, members in insertion order). "JSON object or nothing"
//     is a Json whose null value means nothing, or a `const Json*` that may be nullptr where the
//     signature says so;
//   - lists of texts are QStringList;
//   - services are std::shared_ptr; look them up with keystone::TryGet<I>() (guarded) or
//     keystone::Get<I>() (forced, throws keystone::EIntfCastError).
#include <common/Settings.h>
#include <common/TextswapIntf.h>
#include <keystone/Interface.h>
#include <keystone/Module.h>
#include <keystone/SysService.h>

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace common {

using Json = nlohmann::ordered_json;
using keystone::IInterface;
using keystone::IInterfacePtr;
using keystone::IModuleLoader;
using keystone::IModuleLoaderPtr;

// Click handler of a button that a module adds (list bar or button bar).
using TClickHandler = std::function<void()>;

// Notification message numbers (TModule::Notify / INotifier::Notify).
inline constexpr int kMsgMainFormShown = 0x6F;    // 111: sender the main window, parameter 0
inline constexpr int kMsgRowInserted = 0x71;      // 113: sender the processing list, param row
inline constexpr int kMsgHandleListReady = 0x73;  // 115: sender the page container (IHandleList)

// ---- Forms -------------------------------------------------------------------------------------

class IUIForm : public virtual IInterface {
 public:
  KS_INTERFACE("{6C1389E0-D7BE-43BE-9B21-9D223CE92118}")
  // The form behind the service, or nullptr when there is none.
  virtual QWidget* GetForm() = 0;
};

class IMainForm : public virtual IUIForm {
 public:
  KS_INTERFACE("{C97BD4AF-AE1D-4B68-B5EC-BC2E809786D7}")
  virtual void SetCaption(const QString& caption) = 0;
  virtual QString GetCaption() = 0;
};

// A container of forms (the page container; the Arranger for the main window).
class IHandleList : public virtual IUIForm {
 public:
  KS_INTERFACE("{5F58FC8E-A1E3-4DA4-80C8-213EC2EA12F2}")
  // Takes the form into the container.
  virtual void AddForm(QWidget* form) = 0;
  // Gives the form back (the Arranger frees it).
  virtual void RemoveForm(QWidget* form) = 0;
};

// Docks forms into the main window; GetForm is nullptr.
class IArranger : public virtual IHandleList {
 public:
  KS_INTERFACE("{D98AF811-2FA1-4280-9A04-93BABB41FFE8}")
};

// One button of the button bar with the spacer after it. Owned by the bar; valid until
// RemoveButton or the bar's destruction.
struct TButtonHandle {
  QPointer<QWidget> button;  // a QToolButton, property "tag" = 1
  QPointer<QWidget> spacer;  // fixed-width spacer, property "tag" = 2
};

class IToolstrip : public virtual IUIForm {
 public:
  KS_INTERFACE("{CDEF14F6-3163-464D-9F6C-9EE6E08D21DF}")
  // Width > 0 is the button's own width; else the bar's button width (SetButtonWidth) when > 0,
  // else 85.
  virtual TButtonHandle* AddButton(const QString& caption, const QString& hint, int width,
                                   TClickHandler onClick) = 0;
  // nullptr does nothing.
  virtual void RemoveButton(TButtonHandle* handle) = 0;
  virtual void SetButtonWidth(int width) = 0;
  virtual void SetSpacerWidth(int width) = 0;
};

// The log window service; GetForm is the log form.
class IJournal : public virtual IUIForm {
 public:
  KS_INTERFACE("{5F622A8E-B1A7-472C-9868-C6F7BA3CFAA6}")
};

// ---- Logging -----------------------------------------------------------------------------------

// Log levels run from 0 ("ALL") to 6 ("OFF"); the engines log at level 2.
class ILogServ : public virtual IInterface {
 public:
  KS_INTERFACE("{778CB87A-6B6A-4100-AD35-133422EC3E92}")
  // Formats `fmt` (%s, %d, ... filled from `args` left to right) and calls Log.
  virtual void LogFmt(const QString& fmt, const QVariantList& args, IInterfacePtr sender,
                      int level) = 0;
  virtual void Log(const QString& msg, IInterfacePtr sender, int level) = 0;
  virtual bool Refresh() = 0;
  virtual QString GetText() = 0;
  // Replaces the contents of `lines` with every stored line; nullptr does nothing.
  virtual void GetLines(QStringList* lines) = 0;
  virtual void SetMaxLines(int maxLines) = 0;
  virtual void Clear() = 0;
  virtual QString GetName() = 0;
  virtual QString GetCaption() = 0;
  virtual void SetFilter(const QString& filter) = 0;
  // A level-name map; null removes it.
  virtual void SetLevelNames(const Json& names) = 0;
};
using ILogServPtr = std::shared_ptr<ILogServ>;

class ILedger : public virtual IInterface {
 public:
  KS_INTERFACE("{2A0BD3FA-AA9C-4C00-B5FD-2A2DB6525A92}")
  virtual void AddLogServ(ILogServPtr serv) = 0;
  virtual void RemoveLogServ(ILogServPtr serv) = 0;
  virtual void DeleteLogServ(int index) = 0;
  // nullptr when the index is out of range.
  virtual ILogServPtr GetLogServ(int index) = 0;
  virtual int LogServCount() = 0;
  virtual void LogFmt(const QString& fmt, const QVariantList& args, IInterfacePtr sender,
                      int level) = 0;
  virtual void Log(const QString& msg, IInterfacePtr sender, int level) = 0;
  virtual bool RefreshAll() = 0;
  virtual void SetLevelNames(const Json& names) = 0;
  virtual void ClearLevelNames() = 0;
  virtual void UseChineseLevelNames(bool chinese) = 0;
};

// ---- Application -------------------------------------------------------------------------------

class IApp : public virtual IInterface {
 public:
  KS_INTERFACE("{A9C47FCA-0DA1-4A41-A38B-D92A328BF59F}")
  virtual QString GetName() = 0;
  virtual QString GetTitle() = 0;
  virtual QString GetHomePage() = 0;
  virtual QString GetUpdateUrl() = 0;
  virtual QString GetModulePath() = 0;
  virtual int GetUpdateVerType() = 0;
  virtual int GetUpdateAccessType() = 0;
  virtual QString GetVersion() = 0;
};

// Save options. AskSaveOptions shows the dialog titled `caption`; true and the save-options record
// {"outtype","outsuffix","outdir"} in `options` when the user confirms, false (and `options` null)
// when the user cancels.
class IOutopts : public virtual IInterface {
 public:
  KS_INTERFACE("{C739F165-355B-4EE2-9CBC-58EDF96DC352}")
  virtual bool AskSaveOptions(const QString& caption, Json& options) = 0;
};

// Marks the Filepick module as present.
class IFilepick : public virtual IInterface {
 public:
  KS_INTERFACE("{14166655-0CEF-4BE6-B91E-516B2E74233B}")
};

// ---- Service information
// -------------------------------------------------------------------------

struct TSvcInfoRec {
  QString ModuleName;
  QString GUID;
  QString Title;
  QString Version;
  QString Comments;
};

class ISvcInfo : public virtual IInterface {
 public:
  KS_INTERFACE("{A4AC764B-1306-4FC3-9A0F-524B25C56992}")
  virtual QString GetModuleName() = 0;
  virtual QString GetTitle() = 0;
  virtual QString GetVersion() = 0;
  virtual QString GetComments() = 0;
};

// Receives service descriptions from ISvcInfoEx::GetSvcInfo.
class ISvcInfoCollector : public virtual IInterface {
 public:
  KS_INTERFACE("{8E2F4C61-5B3A-4D97-A0C8-1F6E9B2D7A45}")
  virtual void AddSvcInfo(const TSvcInfoRec& info) = 0;
};

class ISvcInfoEx : public virtual IInterface {
 public:
  KS_INTERFACE("{11C9CC87-02F6-4EEF-98DD-388752E7BABD}")
  virtual void GetSvcInfo(ISvcInfoCollector* collector) = 0;
};

// ---- Processing list and notifier (provided by the proclist module) ----------------------------

// Called once per row: flag byte (the list's; pass it on unchanged), the row object (null when the
// list has none), and the result to fill (at least an empty object). The list writes every member
// of the result into the row; a result with "quit" = 1 may end the walk.
using TRowProc = std::function<void(std::uint8_t flag, const Json& row, Json& result)>;

class IProcessingList : public virtual IUIForm {
 public:
  KS_INTERFACE("{9093D4E9-7018-4F93-A020-05A70ED17DBD}")
  virtual void ForEachRow(const TRowProc& proc) = 0;
  // Lines "pattern=description" ("*.doc=Word2003"); copied.
  virtual void SetFileTypes(const QStringList& types) = 0;
  // Pattern ("*.doc") -> description; empty when none were set.
  virtual QMap<QString, QString> GetFileTypes() = 0;
  // {"0": {"name": ..., "align": ..., "width": ...}, "1": ...}
  virtual void SetColumns(const Json& columns) = 0;
  // -1 appends; returns the index of the new row.
  virtual int InsertRow(int index, const Json& row) = 0;
  virtual void BeginUpdate() = 0;
  virtual void AddButton(const QString& caption, const QString& hint, TClickHandler onClick) = 0;
  virtual void SetButtonState(const QString& caption, bool enabled) = 0;
  virtual int RowCount() = 0;
  virtual int FileCount() = 0;
  // The selected row, or null.
  virtual Json CurrentRow() = 0;
  virtual void EndUpdate() = 0;
  virtual void BeginBatch() = 0;
  virtual void EndBatch() = 0;
  virtual void DeleteSelectedRows() = 0;
  virtual void MoveUp() = 0;
  virtual void MoveDown() = 0;
  virtual void ImportList() = 0;
  virtual void ExportList() = 0;
  virtual void ClearList() = 0;
  virtual void SetListOption(int option) = 0;
};

class INotifier : public virtual IInterface {
 public:
  KS_INTERFACE("{F347E481-F6C3-48DA-BDD5-9452C69FCE30}")
  virtual void Notify(int msg, IInterfacePtr sender, int param) = 0;
};

// ---- Configuration store (the "Config" module) --------------------------------------------------

class IConfigStore : public virtual IInterface {
 public:
  KS_INTERFACE("{F79DC051-428C-4EFD-B1E9-62D04637C406}")
  // The shared settings object: the same on every call, owned by the store; what is written
  // survives to later runs without UpdateFile.
  virtual TSettings* Settings() = 0;
  // Full path of the root data file.
  virtual QString RootFilePath() = 0;
  // A new settings object over the application description (section "App"); the caller frees it.
  virtual std::unique_ptr<TSettings> NewAppSettings() = 0;
  // The folder of the user's own files (settings.ini among them), where modules keep what they
  // carry over between runs; empty when the store has none, and then nothing is kept.
  virtual QString SettingsFolder() { return QString(); }
};

// ---- Update check (outside module; optional)
// -----------------------------------------------------

class IUpdateCheck : public virtual IInterface {
 public:
  KS_INTERFACE("{C9B86869-FBCB-420E-976E-63794635AB69}")
  virtual void CheckUpdate(const QString& name, const QString& version, const QString& url,
                           int accessType, int verType) = 0;
};

// ---- Helpers -----------------------------------------------------------------------------------

// The class name of the object behind `obj` ("TFoo"), for log lines; empty for nullptr.
QString ClassNameOf(const IInterface* obj);

}  // namespace common
