/*
 * Ties the rule editor of each document kind to its replacement engine. The base form builds the
 * frame and sets up its rule list for the kind; the derived forms create their engine when it is
 * compiled in, and ProcessFile gives it the file together with the rules the list holds at that
 * moment. Selecting an inspector item comes back through the model to fill the hint memo, and in
 * the Word form a button press comes back through the frame to the picture dialog.
 */
#include "TextRepForms.h"

#include <QVBoxLayout>

#include "FileFilter.h"

#ifdef WB_HAVE_WORD_ENGINE
#include "word/WordTextRep.h"
#endif
#ifdef WB_HAVE_EXCEL_ENGINE
#include "excel/ExcelTextRep.h"
#endif
#ifdef WB_HAVE_PPT_ENGINE
#include "ppt/PPTTextRep.h"
#endif

TTextRepForm::TTextRepForm(rules::TRuleKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setWindowTitle(QStringLiteral("文本替换"));
  resize(587, 274);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  lbInspFm1 = new TListBoxInspFrame(this);
  layout->addWidget(lbInspFm1);
  // Has to come last, since it works on the model inside lbInspFm1.
  FormCreate();
}

TTextRepForm::~TTextRepForm() = default;

void TTextRepForm::FormCreate() {
  rules::TRuleListModel& model = lbInspFm1->Model();
  rules::SetupRuleList(model, kind_);
  // Set after SetupRuleList, so the form's handler is the one left in place whatever the setup
  // assigns.
  model.OnInspSelItem = [this](rules::TInspModel& sender, rules::TInspItem* item) {
    OnInspSelItem(sender, item);
  };
}

void TTextRepForm::OnInspSelItem(rules::TInspModel&, rules::TInspItem* item) {
  // The memo is emptied first, so an item without a hint, or a list without a shown rule, does not
  // keep the previous hint.
  lbInspFm1->mmo1->clear();
  if (lbInspFm1->Insp()) {
    const QString hint = rules::HintFor(kind_, item);
    if (!hint.isEmpty()) lbInspFm1->mmo1->setPlainText(hint);
  }
}

// ---- Word

const char* const TWordTextRepForm::kPictureFilter =
    "支持的格式(*.bmp;*.dib;*.rle;*.jpg;*.jpeg;*.wmf;*.tif;*.tiff;*.gif;*.emf;*.eps;*.png)|"
    "*.bmp;*.jpg;*.jpeg;*.wmf;*.tif;*.tiff;*.gif;*.emf;*.eps;*.png|"
    "Windows位图(*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle|JPEG图片|*.jpg;*.jpeg|Windows图元|*.wmf|"
    "*.tiff;*.tif|*.tiff;*.tif|*.gif|*.gif|*.emf|*.emf|*.eps|*.eps|*.png|*.png";

TWordTextRepForm::TWordTextRepForm(QWidget* parent) : TTextRepForm(rules::TRuleKind::Word, parent) {
#ifdef WB_HAVE_WORD_ENGINE
  engine_ = std::make_unique<TWordTextRep>();
#endif
  ChoosePicture = [this](const QString& nameFilters) {
    QFileDialog* dialog = lbInspFm1->OpenDialog();
    dialog->setNameFilters(nameFilters.split(QStringLiteral(";;")));
    // value(0) gives an empty string for an empty list, where plain indexing would be out of
    // range.
    dialog->selectNameFilter(dialog->nameFilters().value(0));  // filter index 0: the first
    // The dialog is shared with the rule import, which leaves its own title on it.
    dialog->setWindowTitle(QString());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().first();
  };
  lbInspFm1->OnInspButtonClick = [this](TInsp& insp, rules::TInspItem& item) {
    PictureButtonClick(insp, item);
  };
}

TWordTextRepForm::~TWordTextRepForm() = default;

void TWordTextRepForm::PictureButtonClick(TInsp& insp, rules::TInspItem& item) {
  // The frame reports button presses from any item of any rule. The parent's caption is checked
  // too, so a "路径" elsewhere in the rule does not open the picture dialog.
  if (item.Caption != QStringLiteral("路径") || !item.Parent() ||
      item.Parent()->Caption != QStringLiteral("新图片"))
    return;
  const QString path =
      ChoosePicture ? ChoosePicture(ToQtNameFilters(QString::fromUtf8(kPictureFilter))) : QString();
  if (path.isEmpty()) return;  // cancelled: "路径" stays
  // Through the edit event, so the caption shows the new picture at once.
  insp.EditItem(item, path);
}

void TWordTextRepForm::ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                                   const run::Json* saveOptions) {
  // Replaced before the engine runs, so keys from an earlier file do not survive, even in a build
  // without the engine.
  result = run::Json::object();
#ifdef WB_HAVE_WORD_ENGINE
  // Rules() is asked for on each call, so an edit made between two files takes effect with the
  // next one.
  engine_->ProcessFile(flag, row, result, saveOptions, lbInspFm1->Rules(), LogSink);
#else
  (void)flag, (void)row, (void)saveOptions;
#endif
}

// ---- Excel

TExcelTextRepForm::TExcelTextRepForm(QWidget* parent)
    : TTextRepForm(rules::TRuleKind::Excel, parent) {
#ifdef WB_HAVE_EXCEL_ENGINE
  engine_ = std::make_unique<TExcelTextRep>();
#endif
}

TExcelTextRepForm::~TExcelTextRepForm() = default;

void TExcelTextRepForm::ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                                    const run::Json* saveOptions) {
  // As in the Word form, the caller gets an empty object when no engine is compiled in.
  result = run::Json::object();
#ifdef WB_HAVE_EXCEL_ENGINE
  engine_->ProcessFile(flag, row, result, saveOptions, lbInspFm1->Rules(), LogSink);
#else
  (void)flag, (void)row, (void)saveOptions;
#endif
}

// ---- PowerPoint

TPPTTextRepForm::TPPTTextRepForm(QWidget* parent) : TTextRepForm(rules::TRuleKind::PPT, parent) {
#ifdef WB_HAVE_PPT_ENGINE
  engine_ = std::make_unique<TPPTTextRep>();
#endif
}

TPPTTextRepForm::~TPPTTextRepForm() = default;

void TPPTTextRepForm::ProcessFile(std::uint8_t flag, const run::Json* row, run::Json& result,
                                  const run::Json* saveOptions) {
  // Starts from an empty object here too, so results of two files never mix.
  result = run::Json::object();
#ifdef WB_HAVE_PPT_ENGINE
  engine_->ProcessFile(flag, row, result, saveOptions, lbInspFm1->Rules(), LogSink);
#else
  (void)flag, (void)row, (void)saveOptions;
#endif
}
