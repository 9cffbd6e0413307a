#include "richtext/controls/RichTextEdit.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/MessageService.h"
#include "richtext/layout/RVDrawer.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTInplace.h"
#include "richtext/tables/RVTable.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// Flag word of the control: hyperlinks live, and the document belongs to an editor.
constexpr int kFlagJumps = 0x1, kFlag8 = 0x8, kFlagEditor = 0x80;

bool isPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

// The keys that move the caret (and, with Shift, the selection's end).
bool isCaretKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

}  // namespace

const QMimeData* TCustomRichTextEdit::ClipboardOverride = nullptr;

bool TRVEditPostedEvent::PostTo(const QPointer<TCustomRichTextEdit>& target, Kind kind) {
  if (!target) return false;
  QCoreApplication::postEvent(target.data(), new TRVEditPostedEvent(kind));
  return true;
}

// ------------------------------------------------------------- construction

TCustomRichTextEdit::TCustomRichTextEdit(QWidget* parent)
    : TCustomRichTextEdit(parent, [](TCustomRichText* rt) { return std::make_unique<TRVEditRVData>(rt); }) {}

TCustomRichTextEdit::TCustomRichTextEdit(QWidget* parent, const DataFactory& factory)
    : TCustomRichText(parent, factory) {
  init();
}

TCustomRichTextEdit::~TCustomRichTextEdit() {
  // A cell editor with the focus lets it go while this editor, which it
  // asks about read-only state and jump mode, is still whole; closing it
  // with the document must not hand the focus back here either.
  if (QWidget* f = QApplication::focusWidget(); f && f != this && isAncestorOf(f)) f->clearFocus();
  Destroying = true;
  blinkTimer_.stop();
  // The document's callbacks point at this control.
  RVData()->Host = TRVEditHost();
}

namespace {

// The 8-bit character set that holds a language's letters.
int charsetForLocale(const QLocale& locale) {
  switch (locale.language()) {
    case QLocale::Russian: case QLocale::Ukrainian: case QLocale::Belarusian: case QLocale::Bulgarian:
    case QLocale::Macedonian: case QLocale::Kazakh: case QLocale::Kyrgyz: case QLocale::Mongolian:
    case QLocale::Tatar: case QLocale::Bashkir:
      return 204;
    case QLocale::Serbian:
      return locale.script() == QLocale::LatinScript ? 238 : 204;
    case QLocale::Greek: return 161;
    case QLocale::Turkish: case QLocale::Azerbaijani: return 162;
    case QLocale::Vietnamese: return 163;
    case QLocale::Hebrew: case QLocale::Yiddish: return 177;
    case QLocale::Arabic: case QLocale::Persian: case QLocale::Urdu: return 178;
    case QLocale::Lithuanian: case QLocale::Latvian: case QLocale::Estonian: return 186;
    case QLocale::Thai: return 222;
    case QLocale::Polish: case QLocale::Czech: case QLocale::Slovak: case QLocale::Hungarian:
    case QLocale::Romanian: case QLocale::Croatian: case QLocale::Slovenian: case QLocale::Albanian:
    case QLocale::Bosnian:
      return 238;
    case QLocale::Japanese: return 128;
    case QLocale::Korean: return 129;
    case QLocale::Chinese:
      return locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan ||
                     locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macau
                 ? 136
                 : 134;
    default: return 0;
  }
}

}  // namespace

void TCustomRichTextEdit::InputLanguageChanged(const QLocale& locale) {
  TRVStyle* st = Style();
  TRVEditRVData* d = RVData();
  if (!st || d->ItemCount() == 0 || !(EditorOptions & rvoAutoSwitchLang)) return;
  const int cur = d->GetActualCurTextStyleNo();
  TFontInfos& styles = st->TextStyles();
  if (cur < 0 || cur >= styles.Count() || styles.At(cur)->Unicode) return;
  const int charset = charsetForLocale(locale);
  int n = styles.FindStyleWithCharset(cur, charset);
  if (n < 0) {
    TFontInfo* copy = styles.Add();
    copy->Assign(*styles.Items(cur));
    copy->Standard = false;
    copy->Charset = charset;
    n = styles.Count() - 1;
  }
  SetCurTextStyleNo(n);
}

void TCustomRichTextEdit::init() {
  // The keyboard's language reaches the editor that has the focus.
  connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this, [this] {
    if (hasFocus()) guardedEdit([&] { InputLanguageChanged(QGuiApplication::inputMethod()->locale()); });
  });
  TCustomRichText::SetTabNavigation(rvtnNone);
  SetFlags((Flags() & ~(kFlagJumps | kFlag8)) | kFlagEditor);
  Cursor = crIBeam;
  LiveSpellingMode = rvlspOnChange;
  KeepVScrollBar = true;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  wireHost();
}

void TCustomRichTextEdit::wireHost() {
  TRVEditHost& h = RVData()->Host;
  h.BeforeChange = [this] { return BeforeChange(false); };
  h.DoChange = [this](bool clearRedo) { DoChange(clearRedo); };
  h.CaretMoved = [this] { caretMoved(); };
  h.HighlightCaretJumps = [this] { return !(EditorOptions & rvoNoCaretHighlightJumps); };
  h.CurTextStyleChanged = [this](int) { DoCurTextStyleChange(); };
  h.CurParaStyleChanged = [this](int) { DoCurParaStyleChange(); };
  h.StyleConversion = [this](int styleNo, int userData, bool appliedToText) {
    int n = styleNo;
    if (OnStyleConversion) OnStyleConversion(GetRootEditor(), styleNo, userData, appliedToText, n);
    return n;
  };
  h.ParaStyleConversion = [this](int paraNo, int userData) {
    int n = paraNo;
    if (OnParaStyleConversion) OnParaStyleConversion(GetRootEditor(), paraNo, userData, true, n);
    return n;
  };
  h.Beep = [this] {
    if (Style() && Style()->UseSound) QApplication::beep();
  };
  h.ShowRectangle = [this](int x, int y, int w, int hh, int lineAbove, int lineBelow) {
    // Also what a cell editor inside asks for while this view is held.
    if (noScroll_ || RVData()->KeepViewDepth > 0) return;
    syncScrollRange();
    RVData()->ShowRectangle(x, y, w, hh, lineAbove, lineBelow);
  };
}

template <typename F>
void TCustomRichTextEdit::guardedEdit(F&& f) {
  // No exception may leave a Qt event handler or a command.
  try {
    f();
  } catch (const std::exception& ex) {
    ReportError(QString::fromLocal8Bit(ex.what()));
  }
}

// ------------------------------------------------------------- properties

void TCustomRichTextEdit::SetReadOnly(bool value) {
  RVData()->ReadOnly = value;
  SetJumpMode(value);
  restartBlink();
  viewport()->update();
}

bool TCustomRichTextEdit::GetReadOnly() const { return RVData()->ReadOnly; }

int TCustomRichTextEdit::UndoLimit() const { return RVData()->UndoList->MaxGroups; }
void TCustomRichTextEdit::SetUndoLimit(int value) { RVData()->UndoList->MaxGroups = value; }

void TCustomRichTextEdit::SetTabNavigation(TRVTabNavigationType value) {
  if (value != rvtnNone) throw ERichTextError("Not supported in editor");
  TCustomRichText::SetTabNavigation(value);
}

void TCustomRichTextEdit::AssignEvents(const TCustomRichText& source) {
  TCustomRichText::AssignEvents(source);
  if (auto* e = qobject_cast<const TCustomRichTextEdit*>(&source)) {
    OnStyleConversion = e->OnStyleConversion;
    OnParaStyleConversion = e->OnParaStyleConversion;
    OnPaste = e->OnPaste;
    OnCurParaStyleChanged = e->OnCurParaStyleChanged;
    OnCurTextStyleChanged = e->OnCurTextStyleChanged;
    OnCaretMove = e->OnCaretMove;
    OnDropFiles = e->OnDropFiles;
  }
}

void TCustomRichTextEdit::Beep() { RVData()->Beep(); }

void TCustomRichTextEdit::SetJumpMode(bool on) {
  const int f = Flags();
  const int nf = on ? (f | kFlagJumps) : (f & ~kFlagJumps);
  if (nf == f) return;
  SetFlags(nf);
  if (!on) RVData()->ClearHover();
  GenerateMouseMove();
}

// ------------------------------------------------------------- change protocol

bool TCustomRichTextEdit::BeforeChange(bool /*fromOutside*/) {
  TRVEditRVData* d = RVData();
  if (GetReadOnly() || !Style()) {
    Beep();
    return false;
  }
  bool canEdit = true;
  if (OnChanging) OnChanging(GetRootEditor(), canEdit);
  if (!canEdit) {
    Beep();
    return false;
  }
  d->EnsureNotEmpty();
  return true;
}

void TCustomRichTextEdit::DoChange(bool clearRedo) {
  TRVEditRVData* d = RVData();
  d->Modified = true;
  if (!GetReadOnly()) SetJumpMode(false);
  if (clearRedo) d->RedoList->Clear();
  syncScrollRange();
  viewport()->update();
  if (OnChange) OnChange(GetRootEditor());
  if (d->UndoList->GroupDepth == 0) {
    if (LiveSpellingActive()) ContinueLiveSpelling();
    else if (LiveSpellingMode == rvlspOnChange) StartLiveSpelling();
  }
}

void TCustomRichTextEdit::DoCurParaStyleChange() {
  if (OnCurParaStyleChanged) OnCurParaStyleChanged(GetRootEditor());
}

void TCustomRichTextEdit::DoCurTextStyleChange() {
  if (OnCurTextStyleChanged) OnCurTextStyleChanged(GetRootEditor());
}

void TCustomRichTextEdit::syncScrollRange() {
  TRVEditRVData* d = RVData();
  const int w = d->GetDocumentWidth(), h = d->DocumentHeight;
  if (w == lastDocWidth_ && h == lastDocHeight_) return;
  lastDocWidth_ = w;
  lastDocHeight_ = h;
  AdjustVScrollUnits();
  const int step = VSmallStep();
  UpdateScrollRanges(w, (h + step - 1) / step, true, true);
}

// ------------------------------------------------------------- insertion

bool TCustomRichTextEdit::CanEditAtCaret() { return RVData()->CanDeleteSelection(); }

bool TCustomRichTextEdit::BeginInsertion() {
  TRVEditRVData* d = RVData();
  if (!Style()) {
    Beep();
    return false;
  }
  d->EnsureNotEmpty();
  if (!CanEditAtCaret()) {
    Beep();
    return false;
  }
  if (!BeforeChange(false)) return false;
  d->BeginUndoGroup(rvukInsert);
  d->SetUndoGroupMode(true);
  const int keep = d->CurTextStyleNo;
  // A text item in the typing style lends its tag to what is inserted.
  const int ci = d->GetCaretItemNo();
  if (ci >= 0 && d->GetItem(ci)->StyleNo == d->CurTextStyleNo) d->CurTag = d->GetItem(ci)->Tag;
  d->DeleteSelection();
  d->Deselect();
  d->SetCurTextStyleNo(keep);
  return true;
}

void TCustomRichTextEdit::EndInsertion() {
  TRVEditRVData* d = RVData();
  d->SetUndoGroupMode(false);
  viewport()->update();
  // A refused insertion (protected text at the caret) recorded nothing: it
  // is no step, and the steps to redo stay.
  const TRVUndoInfos* group = d->UndoList->LastGroup();
  if (d->UndoList->MaxGroups != 0 && group && group->Records.empty()) {
    d->UndoList->DropEmptyGroup();
    return;
  }
  Change();
}

bool TCustomRichTextEdit::InsertItem(const QString& name, TCustomRVItemInfo* item) {
  if (!item) return false;
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertItem(name, item);
  if (cells.refused) {
    delete item;
    return false;
  }
  bool ok = false;
  if (!BeginInsertion()) {
    delete item;
    return false;
  }
  guardedEdit([&] {
    TRVEditRVData* d = RVData();
    ok = d->InsertItem(item, UnicodeToAnsi(d->GetDefaultCodePage(), WideToRawString(name)), false);
  });
  EndInsertion();
  return ok;
}

void TCustomRichTextEdit::InsertText(const QByteArray& text, bool caretBefore) {
  // The bytes are in this editor's typing code page; a cell opened for them
  // may keep another, so they reach it as the letters they stand for.
  const int cp = RVData()->GetStyleCodePage(RVData()->GetActualCurTextStyleNo());
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertTextW(RawToWideString(AnsiToUnicode(cp, text)), caretBefore);
  if (cells.refused) return;
  if (!BeginInsertion()) return;
  TRVEditRVData* d = RVData();
  const int ci = d->GetCaretItemNo(), co = d->GetCaretItemOffs();
  guardedEdit([&] {
    d->InsertTextAtCaret(text, true);
    if (caretBefore) d->SetCaretAtItem(ci, co, true);
  });
  EndInsertion();
}

void TCustomRichTextEdit::InsertTextW(const QString& text, bool caretBefore) {
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertTextW(text, caretBefore);
  if (cells.refused) return;
  if (!BeginInsertion()) return;
  TRVEditRVData* d = RVData();
  switchToUnicodeStyleFor(text);
  const int ci = d->GetCaretItemNo(), co = d->GetCaretItemOffs();
  guardedEdit([&] {
    d->InsertTextAtCaretW(text, true);
    if (caretBefore) d->SetCaretAtItem(ci, co, true);
  });
  EndInsertion();
}

void TCustomRichTextEdit::switchToUnicodeStyleFor(const QString& text) {
  // Text the typing style's code page cannot hold goes into the style
  // sheet's Unicode style, so that nothing typed or pasted turns into "?".
  RVData()->SwitchToUnicodeStyleFor(text);
}

void TCustomRichTextEdit::InsertRawUnicodeText(const QString& text) {
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertRawUnicodeText(text);
  if (cells.refused) return;
  if (!BeginInsertion()) return;
  TRVEditRVData* d = RVData();
  switchToUnicodeStyleFor(text);
  guardedEdit([&] { d->InsertTextAtCaretW(text, true); });
  EndInsertion();
}

bool TCustomRichTextEdit::InsertTextFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertTextFromFile(fileName);
  if (cells.refused) return true;
  if (!BeginInsertion()) return true;
  TRVEditRVData* d = RVData();
  bool ok = false;
  guardedEdit([&] { ok = d->InsertTextAtCaret(bytes, true); });
  EndInsertion();
  return ok;
}

bool TCustomRichTextEdit::InsertStringTag(const QString& text, const TRVTag& tag) {
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertStringTag(text, tag);
  if (cells.refused) return false;
  if (!BeginInsertion()) return false;
  TRVEditRVData* d = RVData();
  bool ok = false;
  guardedEdit([&] {
    int st = d->CurTextStyleNo;
    {
      // A name its style's code page cannot hold goes into the Unicode
      // form of that style (a link stays a link).
      const int actual = d->GetActualStyleNo(st, d->CurParaStyleNo);
      const int cp = d->GetStyleCodePage(actual);
      const QByteArray raw = WideToRawString(text);
      if (!d->IsStyleUnicode(actual) && AnsiToUnicode(cp, UnicodeToAnsi(cp, raw)) != raw) {
        const int twin = d->UnicodeTwinOf(actual);
        if (twin >= 0) st = twin;
      }
    }
    auto* item = new TRVTextItemInfo(d);
    item->StyleNo = st;
    item->ParaNo = d->CurParaStyleNo;
    item->Tag = tag;
    QByteArray raw;
    if (d->IsStyleUnicode(d->GetActualStyleNo(st, d->CurParaStyleNo))) {
      item->ItemOptions |= rvioUnicodeText;
      raw = WideToRawString(text);
    } else {
      QString t = text;
      const int spaces = Style()->SpacesInTab;
      t.replace(QLatin1Char('\t'), QString(std::max(spaces, 0), QLatin1Char(' ')));
      raw = UnicodeToAnsi(d->GetStyleCodePage(d->GetActualStyleNo(st, d->CurParaStyleNo)), WideToRawString(t));
    }
    ok = d->InsertItem(item, raw, false);
  });
  EndInsertion();
  return ok;
}

bool TCustomRichTextEdit::InsertTab() {
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertTab();
  if (cells.refused) return false;
  if (!BeginInsertion()) return false;
  TRVEditRVData* d = RVData();
  bool ok = false;
  guardedEdit([&] {
    auto* item = new TRVTabItemInfo(d);
    item->StyleNo = rvsTab;
    item->TextStyleNo = d->GetActualCurTextStyleNo();
    ok = d->InsertItem(item, QByteArray(), false);
  });
  EndInsertion();
  return ok;
}

bool TCustomRichTextEdit::InsertPicture(const QString& name, std::unique_ptr<TRVGraphic>& graphic, int vAlign) {
  if (!graphic) return false;
  CellInput cells;
  overSelectedCells(cells);
  if (cells.cell) return cells.cell->InsertPicture(name, graphic, vAlign);
  if (cells.refused) return false;
  if (!BeginInsertion()) return false;
  TRVEditRVData* d = RVData();
  bool ok = false;
  guardedEdit([&] {
    auto* item = new TRVGraphicItemInfo(d, std::move(graphic), vAlign);
    ok = d->InsertItem(item, FileNameToItemText(d->GetDefaultCodePage(), name), false);
  });
  EndInsertion();
  return ok;
}

namespace {

// Whether a document reads with the editor's styles, read with a copy of
// them so that the check adds no style to the editor's.
bool rvfReads(const TRVEditRVData& d, const QByteArray& rvf) {
  if (!d.GetRVStyle()) return false;
  TRVStyle styles;
  styles.SetTextStyles(d.GetRVStyle()->TextStyles());
  styles.SetParaStyles(d.GetRVStyle()->ParaStyles());
  styles.SetListStyles(d.GetRVStyle()->ListStyles());
  TCustomRVData tmp;
  tmp.SetRVStyle(&styles);
  tmp.SetOptions(d.GetOptions());
  tmp.SetRVFOptions(d.GetRVFOptions());
  tmp.SetRVFTextStylesReadMode(d.GetRVFTextStylesReadMode());
  tmp.SetRVFParaStylesReadMode(d.GetRVFParaStylesReadMode());
  return tmp.LoadRVF(rvf) && tmp.ItemCount() > 0;
}

}  // namespace

bool TCustomRichTextEdit::InsertRVF(const QByteArray& rvf) {
  TRVEditRVData* d = RVData();
  int partialNo = -1;
  if (d->GetPartialSelection(partialNo)) {
    // A document that does not read leaves the selected cells as they are.
    if (!rvfReads(*d, rvf)) {
      Beep();
      return false;
    }
    CellInput cells;
    overSelectedCells(cells);
    if (cells.cell) return cells.cell->InsertRVF(rvf);
    if (cells.refused) return true;
  }
  if (!BeforeChange(false)) return true;
  if (!CanEditAtCaret()) {
    Beep();
    return true;
  }
  d->BeginUndoGroup(rvukInsert);
  d->SetUndoGroupMode(true);
  bool ok = false;
  guardedEdit([&] { ok = d->InsertRVFAtCaret(rvf, true); });
  d->SetUndoGroupMode(false);
  if (ok) Change();
  return ok;
}

bool TCustomRichTextEdit::InsertRVFFromStream(QIODevice& stream) { return InsertRVF(stream.readAll()); }

bool TCustomRichTextEdit::InsertRVFFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return InsertRVFFromStream(f);
}

// ------------------------------------------------------------- item changes

void TCustomRichTextEdit::SetItemTag(int itemNo, const TRVTag& tag) {
  TRVEditRVData* d = RVData();
  if (itemNo < 0 || itemNo >= d->ItemCount() || d->GetItem(itemNo)->Tag == tag) return;
  if (!BeforeChange(false)) return;
  d->BeginUndoGroup(rvukTag);
  d->SetUndoGroupMode(true);
  guardedEdit([&] { d->UndoableSetTag(itemNo, tag); });
  d->SetUndoGroupMode(false);
  Change();
}

void TCustomRichTextEdit::SetItemText(int itemNo, const QString& text) {
  TRVEditRVData* d = RVData();
  if (itemNo < 0 || itemNo >= d->ItemCount()) return;
  if (!BeforeChange(false)) return;
  const TCustomRVItemInfo* item = d->GetItem(itemNo);
  QByteArray raw = WideToRawString(text);
  if (!item->IsUnicode()) {
    const int cp = item->StyleNo >= 0 ? d->GetStyleCodePage(d->GetActualStyle(item)) : d->GetDefaultCodePage();
    raw = UnicodeToAnsi(cp, raw);
  }
  changeItem(itemNo, rvukModifyItem, [&] { d->UndoableChangeText(itemNo, raw); });
}

void TCustomRichTextEdit::SetCurrentItemText(const QString& text) { SetItemText(CurItemNo(), text); }

void TCustomRichTextEdit::SetItemExtraIntProperty(int itemNo, int prop, int value, bool autoReformat) {
  TRVEditRVData* d = RVData();
  if (itemNo < 0 || itemNo >= d->ItemCount()) return;
  qint32 old = 0;
  if (!d->GetItem(itemNo)->GetExtraIntProperty(prop, old) || old == value) return;
  if (!BeforeChange(false)) return;
  d->BeginUndoGroup(rvukModifyItem);
  d->SetUndoGroupMode(true);
  guardedEdit([&] {
    const auto range = d->ParaDrawRangeOf(itemNo, itemNo);
    d->UndoableSetExtraIntProperty(itemNo, prop, value);
    if (autoReformat) d->ReformatDrawRange(range, 0);
  });
  d->SetUndoGroupMode(false);
  if (autoReformat) Change();
}

void TCustomRichTextEdit::ResizeControl(int itemNo, int width, int height) {
  TRVEditRVData* d = RVData();
  const QWidget* c = d->CheckItemClass<TRVControlItemInfo>(itemNo)->Control();
  if (!c || (c->width() == width && c->height() == height) || !BeforeChange(false)) return;
  d->BeginUndoGroup(rvukModifyItem);
  d->SetUndoGroupMode(true);
  guardedEdit([&] { d->UndoableResizeControl(itemNo, std::max(width, 1), std::max(height, 1), true); });
  d->SetUndoGroupMode(false);
  Change();
}

void TCustomRichTextEdit::ResizeCurrentControl(int width, int height) {
  TCustomRichTextEdit* active = GetActiveEditor();
  active->ResizeControl(active->CurItemNo(), width, height);
}

void TCustomRichTextEdit::replaceItem(int itemNo, TCustomRVItemInfo* item, const QByteArray& text, bool conversion,
                                      quint8 kind) {
  changeItem(itemNo, kind, [&] { RVData()->UndoableReplaceItem(itemNo, item, text, conversion); });
}

void TCustomRichTextEdit::changeItem(int itemNo, quint8 kind, const std::function<void()>& change) {
  TRVEditRVData* d = RVData();
  int s = 0, so = 0, e = 0, eo = 0;
  const bool sel = d->SelectionExists();
  if (sel) d->GetSelectionBounds(s, so, e, eo, false);
  const int ci = d->GetCaretItemNo(), co = d->GetCaretItemOffs();
  d->BeginUndoGroup(kind);
  d->SetUndoGroupMode(true);
  guardedEdit([&] {
    const auto range = d->ParaDrawRangeOf(itemNo, itemNo);
    change();
    d->ReformatDrawRange(range, 0);
    if (sel) d->SetSelectionBounds(s, so, e, eo);
    else d->SetCaretAtItem(ci, co, true);
  });
  d->SetUndoGroupMode(false);
  Change();
}

void TCustomRichTextEdit::SetPictureInfo(int itemNo, const QString& name, std::unique_ptr<TRVGraphic> graphic,
                                         int vAlign, const TRVTag& tag) {
  TRVEditRVData* d = RVData();
  auto* old = (itemNo >= 0 && itemNo < d->ItemCount()) ? dynamic_cast<TRVGraphicItemInfo*>(d->GetItem(itemNo))
                                                        : nullptr;
  if (!old) throw ERichTextError("Can't get or set this kind of information for this item");
  if (!BeforeChange(false)) return;
  auto* item = static_cast<TRVGraphicItemInfo*>(old->CreateNew(d));
  item->AssignItem(*old);
  if (graphic) item->Image = std::move(graphic);
  item->VAlign = quint8(vAlign);
  item->Tag = tag;
  replaceItem(itemNo, item, FileNameToItemText(d->GetDefaultCodePage(), name), false, rvukModifyItem);
}

void TCustomRichTextEdit::SetCurrentPictureInfo(const QString& name, std::unique_ptr<TRVGraphic> graphic, int vAlign,
                                                const TRVTag& tag) {
  SetPictureInfo(CurItemNo(), name, std::move(graphic), vAlign, tag);
}

void TCustomRichTextEdit::ConvertToHotPicture(int itemNo) { convertPicture(itemNo, rvsHotPicture); }

void TCustomRichTextEdit::ConvertToPicture(int itemNo) { convertPicture(itemNo, rvsPicture); }

// A picture becomes a hot picture or back: a new item that keeps the old one's properties.
void TCustomRichTextEdit::convertPicture(int itemNo, int toStyle) {
  TRVEditRVData* d = RVData();
  if (itemNo < 0) itemNo = CurItemNo();
  const int fromStyle = toStyle == rvsHotPicture ? rvsPicture : rvsHotPicture;
  if (itemNo < 0 || itemNo >= d->ItemCount() || d->GetItem(itemNo)->StyleNo != fromStyle) return;
  if (!BeforeChange(false)) return;
  const TCustomRVItemInfo* old = d->GetItem(itemNo);
  TRVGraphicItemInfo* item = toStyle == rvsHotPicture ? new TRVHotGraphicItemInfo(d) : new TRVGraphicItemInfo(d);
  item->AssignItem(*old);
  item->StyleNo = toStyle;
  item->Tag = old->Tag;
  replaceItem(itemNo, item, d->GetItemTextRaw(itemNo), true, rvukModifyItem);
}

void TCustomRichTextEdit::BeginItemModify(int itemNo, int& data) { RVData()->BeginItemModify(itemNo, data); }

void TCustomRichTextEdit::EndItemModify(int itemNo, int data) {
  RVData()->EndItemModify(itemNo, data);
  syncScrollRange();
  viewport()->update();
}

// ------------------------------------------------------------- styles
// While a cell is edited, styles go to the innermost cell editor.

void TCustomRichTextEdit::ApplyParaStyle(int paraNo) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->ApplyParaStyle(paraNo);
  TRVEditRVData* d = RVData();
  if (!Style() || paraNo < 0 || paraNo >= Style()->ParaStyles().Count()) {
    Beep();
    return;
  }
  if (!BeforeChange(false)) return;
  d->BeginUndoGroup(rvukPara);
  guardedEdit([&] { d->ApplyParaStyleEx(paraNo, false); });
  // A style every paragraph already has changes nothing: no step to undo.
  d->UndoList->DropEmptyGroup();
}

void TCustomRichTextEdit::ApplyParaStyleConversion(int userData) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this)
    return active->ApplyParaStyleConversion(userData);
  if (!OnParaStyleConversion) return;
  if (!BeforeChange(false)) return;
  TRVEditRVData* d = RVData();
  d->BeginUndoGroup(rvukPara);
  guardedEdit([&] { d->ApplyParaStyleEx(userData, true); });
  d->UndoList->DropEmptyGroup();
}

void TCustomRichTextEdit::ApplyStyleConversion(int userData) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->ApplyStyleConversion(userData);
  if (!OnStyleConversion) return;
  guardedEdit([&] { RVData()->ApplyStyleConversion(userData); });
  RVData()->UndoList->DropEmptyGroup();
}

void TCustomRichTextEdit::ApplyTextStyle(int styleNo) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->ApplyTextStyle(styleNo);
  TRVEditRVData* d = RVData();
  if (!Style() || styleNo < 0 || styleNo >= Style()->TextStyles().Count()) {
    Beep();
    return;
  }
  // One style for everything selected: a conversion that answers it.
  auto saved = d->Host.StyleConversion;
  d->Host.StyleConversion = [styleNo](int, int, bool) { return styleNo; };
  guardedEdit([&] { d->ApplyStyleConversion(0); });
  d->Host.StyleConversion = saved;
}

void TCustomRichTextEdit::ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom, bool) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this)
    return active->ApplyListStyle(listNo, level, startFrom, useStartFrom, false);
  guardedEdit([&] { RVData()->ApplyListStyleEx(listNo, level, startFrom, useStartFrom, 0); });
}

void TCustomRichTextEdit::RemoveLists(bool) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->RemoveLists(false);
  guardedEdit([&] { RVData()->ApplyListStyleEx(-1, -1, 1, false, 1); });
}

void TCustomRichTextEdit::SetCurTextStyleNo(int styleNo) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->SetCurTextStyleNo(styleNo);
  RVData()->SetCurTextStyleNo(styleNo);
}
void TCustomRichTextEdit::SetCurParaStyleNo(int paraNo) {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->SetCurParaStyleNo(paraNo);
  RVData()->SetCurParaStyleNo(paraNo);
}
// The styles at the caret: the edited cell's while one is edited.
int TCustomRichTextEdit::CurTextStyleNo() const { return GetActiveEditor()->RVData()->CurTextStyleNo; }
int TCustomRichTextEdit::CurParaStyleNo() const { return GetActiveEditor()->RVData()->CurParaStyleNo; }
int TCustomRichTextEdit::GetActualCurTextStyleNo() const {
  return GetActiveEditor()->RVData()->GetActualCurTextStyleNo();
}

// ------------------------------------------------------------- queries

int TCustomRichTextEdit::CurItemNo() const { return RVData()->GetCaretItemNo(); }
int TCustomRichTextEdit::CurItemOffs() const { return RVData()->GetCaretItemOffs(); }

TCustomRVItemInfo* TCustomRichTextEdit::GetCurrentItem() const {
  const int i = CurItemNo();
  return i < 0 ? nullptr : RVData()->GetItem(i);
}

QString TCustomRichTextEdit::GetCurrentItemText() const {
  const int i = CurItemNo();
  return i < 0 ? QString() : GetItemText(i);
}

TRVTag TCustomRichTextEdit::GetCurrentTag() const {
  const TCustomRVItemInfo* item = GetCurrentItem();
  return item ? item->Tag : TRVTag();
}

TCustomRichTextEdit* TCustomRichTextEdit::GetActiveEditor() const {
  // The chain of cell editors: the table that holds the caret knows its own.
  if (const auto* table = dynamic_cast<const TRVTableItemInfo*>(RVData()->ChosenItem))
    if (TRVTableInplaceEdit* inner = table->CellEditor(); inner && inner != this) return inner->GetActiveEditor();
  return const_cast<TCustomRichTextEdit*>(this);
}

TCustomRichTextEdit* TCustomRichTextEdit::GetRootEditor() const {
  const TCustomRichTextEdit* e = this;
  while (const auto* inner = qobject_cast<const TRVTableInplaceEdit*>(e)) {
    if (!inner->Outer()) break;
    e = inner->Outer();
  }
  return const_cast<TCustomRichTextEdit*>(e);
}

QRect TCustomRichTextEdit::CaretRect() const {
  const TRVEditRVData* d = RVData();
  if (d->CaretDrawItemNo < 0 || d->CaretHeight <= 0) return QRect();
  return QRect(d->CaretX - d->GetHOffs(), d->CaretY - d->GetVOffs(), 2, d->CaretHeight);
}

// ------------------------------------------------------------- undo

bool TCustomRichTextEdit::BeginUndoGroup(quint8 kind) { return RVData()->BeginUndoGroup(kind); }
void TCustomRichTextEdit::SetUndoGroupMode(bool groupMode) { RVData()->SetUndoGroupMode(groupMode); }
// A cell being edited answers first: its typing is undone before anything
// outside. Every open cell editor between counts too: the innermost one
// closing hands its history to the next, which may still hold steps of its own.
bool TCustomRichTextEdit::canUndoOrRedo(bool redo) const {
  for (const TCustomRichTextEdit* e = GetActiveEditor(); e;) {
    if (redo ? e->RVData()->CanRedo() : e->RVData()->CanUndo()) return true;
    if (e == this) break;
    const auto* cellEditor = qobject_cast<const TRVTableInplaceEdit*>(e);
    e = cellEditor ? cellEditor->Outer() : nullptr;
  }
  return false;
}
bool TCustomRichTextEdit::CanUndo() const { return canUndoOrRedo(false); }
bool TCustomRichTextEdit::CanRedo() const { return canUndoOrRedo(true); }

void TCustomRichTextEdit::Undo() { undoOrRedo(false); }
void TCustomRichTextEdit::Redo() { undoOrRedo(true); }

void TCustomRichTextEdit::undoOrRedo(bool redo) {
  // A cell being edited undoes first; it hands over when it has nothing left.
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) {
    redo ? active->Redo() : active->Undo();
    return;
  }
  if (GetReadOnly()) {
    QApplication::beep();
    return;
  }
  TCustomRichTextEdit* root = GetRootEditor();
  const QPoint view = root ? QPoint(root->HPos(), root->VPos()) : QPoint();
  const bool itemStep = (redo ? *RVData()->RedoList : *RVData()->UndoList).LastGroupKind() == rvukModifyItem;
  guardedEdit([&] { redo ? RVData()->Redo() : RVData()->Undo(); });
  if (isVisible() && !hasFocus()) setFocus(Qt::OtherFocusReason);
  // A step that reopened a cell has asked the cell's editor to go on inside
  // it; that editor goes on at once, so that the step is whole when this
  // returns, however deep the cells nest, and the next Undo or Redo cannot
  // overtake it.
  if (TCustomRichTextEdit* reopened = GetActiveEditor(); reopened != this) {
    QCoreApplication::sendPostedEvents(reopened, TRVEditPostedEvent::kType);
    return;
  }
  // A step over a table's rows, columns or cells leaves the caret waiting
  // beside the table, as tall as the table: the view stays where the user
  // had it rather than going to the table's end.
  if (root && itemStep && dynamic_cast<TRVTableItemInfo*>(GetCurrentItem())) {
    root->SetHPos(view.x());
    root->SetVPos(view.y(), true);
  }
}

void TCustomRichTextEdit::ClearUndo() {
  // Open cell editors hold history of their own that would come out later.
  for (TCustomRichTextEdit* e = GetActiveEditor(); e;) {
    e->RVData()->UndoList->Clear();
    e->RVData()->RedoList->Clear();
    if (e == this) break;
    auto* cellEditor = qobject_cast<TRVTableInplaceEdit*>(e);
    e = cellEditor ? cellEditor->Outer() : nullptr;
  }
}

// ------------------------------------------------------------- selection and clipboard

void TCustomRichTextEdit::DeleteSelection() {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->DeleteSelection();
  TRVEditRVData* d = RVData();
  if (!d->SelectionExists() && !PartialSelectionExists()) return;
  if (!BeforeChange(false)) return;
  guardedEdit([&] { d->DeleteSelection(); });
  viewport()->update();
}

void TCustomRichTextEdit::GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo,
                                             int& endItemOffs, bool normalize) const {
  const TRVEditRVData* d = RVData();
  if (d->SelectionExists()) {
    d->GetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs, normalize);
    return;
  }
  startItemNo = endItemNo = CurItemNo();
  startItemOffs = endItemOffs = CurItemOffs();
}

Qt::DropActions TCustomRichTextEdit::AllowedDragActions() const {
  // Text that may not be deleted can only be copied out.
  if (GetReadOnly() || !const_cast<TRVEditRVData*>(RVData())->CanDeleteSelection()) return Qt::CopyAction;
  return Qt::CopyAction | Qt::MoveAction;
}

void TCustomRichTextEdit::SelectionMovedOut() {
  if (RVData()->SelectionExists()) DeleteSelection();
}

void TCustomRichTextEdit::Cut() {
  if (TCustomRichTextEdit* active = GetActiveEditor(); active != this) return active->Cut();
  if (!RVData()->SelectionExists() && !PartialSelectionExists()) return;
  if (GetReadOnly()) {
    Beep();
    return;
  }
  if (!RVData()->CanDeleteSelection()) {
    Beep();
    return;
  }
  if (CopyDefault()) DeleteSelection();
}

const QMimeData* TCustomRichTextEdit::ClipboardData() {
  if (ClipboardOverride) return ClipboardOverride;
  return QGuiApplication::clipboard()->mimeData();
}

// ------------------------------------------------------------- keys

void TCustomRichTextEdit::typeText(const QString& text) {
  TRVEditRVData* d = RVData();
  guardedEdit([&] {
    // One character at a time, a surrogate pair as one.
    for (int i = 0; i < text.size(); ++i) {
      const int n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
      int partialNo = -1;
      if (d->GetPartialSelection(partialNo)) {
        // The first character goes with the clearing of the cells; the
        // rest is typing of its own in the cell.
        QPointer<TCustomRichTextEdit> cell;
        {
          CellInput cells;
          overSelectedCells(cells);
          cell = cells.cell;
          if (cell) cell->typeText(text.mid(i, n));
        }
        if (cell && i + n < text.size()) cell->typeText(text.mid(i + n));
        return;
      }
      d->KeyTyped(text.mid(i, n));
      i += n - 1;
    }
  });
}

// Typing, Enter, Tab and insertions over selected cells: the cells are
// cleared (as Delete clears them) and what comes goes into the first of
// them, which opens with the caret after it. It belongs to the clearing
// step, so one Undo gives back the cells as they were, selected again.
void TCustomRichTextEdit::overSelectedCells(CellInput& input) {
  TRVEditRVData* d = RVData();
  int no = -1;
  const TCustomRVItemInfo* partial = d->GetPartialSelection(no);
  if (!partial) return;
  input.refused = true;
  auto* table = dynamic_cast<TRVTableItemInfo*>(const_cast<TCustomRVItemInfo*>(partial));
  if (!table || !Style() || !table->CanDeletePartiallySelected()) {
    Beep();
    return;
  }
  if (!BeforeChange(false)) return;
  int row = -1, col = -1;
  if (!table->ClearSelectedCellsForInput(row, col)) {
    Beep();
    return;
  }
  if (no >= 0 && no < d->ItemCount() && d->DrawItems.Count() > 0) {
    d->ReformatDrawRange(d->ParaDrawRangeOf(no, no), 0);
    d->PlaceCaretAgain();
  }
  viewport()->update();
  if (!table->StartEditing(row, col, false, true) || !table->CellEditor()) return;
  input.refused = false;
  input.cell = table->CellEditor();
  TRVUndoList& history = *input.cell->RVData()->UndoList;
  input.limit = history.MaxGroups;
  history.MaxGroups = 0;
}

TCustomRichTextEdit::CellInput::~CellInput() {
  if (cell) cell->RVData()->UndoList->MaxGroups = limit;
}

void TCustomRichTextEdit::typeTab() {
  if (Style() && Style()->SpacesInTab > 0) InsertText(QByteArray(Style()->SpacesInTab, ' '));
  else InsertTab();
}

void TCustomRichTextEdit::moveKey(int key, bool shift, bool ctrl) {
  TRVEditRVData* d = RVData();
  const bool hadSel = d->SelectionExists();
  if (shift) d->StartKeyboardSelection();
  else if (hadSel) d->Deselect();
  // Right-to-left text swaps the two horizontal keys.
  if (BiDiMode() == 2 && (key == Qt::Key_Left || key == Qt::Key_Right))
    key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
  bool out = false;
  TRVGetOutDirection dir = rvdLeft;
  switch (key) {
    case Qt::Key_Left: out = d->MoveCaretLeft(shift, ctrl), dir = rvdLeft; break;
    case Qt::Key_Right: out = d->MoveCaretRight(shift, ctrl), dir = rvdRight; break;
    case Qt::Key_Up: out = d->MoveCaretUp(shift), dir = rvdUp; break;
    case Qt::Key_Down: out = d->MoveCaretDown(shift), dir = rvdDown; break;
    case Qt::Key_Home: out = d->MoveCaretHome(ctrl), dir = rvdTop; break;
    case Qt::Key_End: out = d->MoveCaretEnd(ctrl), dir = rvdBottom; break;
    case Qt::Key_PageUp: out = d->MoveCaretPageUp(viewport()->height(), d->GetVOffs()), dir = rvdUp; break;
    case Qt::Key_PageDown: out = d->MoveCaretPageDown(viewport()->height(), d->GetVOffs()), dir = rvdDown; break;
    default: break;
  }
  if (shift) d->ExtendKeyboardSelection();
  if (out && OnCaretGetOut) OnCaretGetOut(GetRootEditor(), dir);
  if (hadSel || shift) {
    viewport()->update();
    d->DoSelect();
  }
  RecheckEditedWord(d->GetCaretItemNo());
}

void TCustomRichTextEdit::pressEnter(bool shift) {
  CellInput cells;
  overSelectedCells(cells);
  if (cells.refused) return;
  TCustomRichTextEdit* target = cells.cell ? cells.cell.data() : this;
  guardedEdit([&] { target->RVData()->HandleEnterKey(shift); });
  target->viewport()->update();
}

void TCustomRichTextEdit::KeyDown(QKeyEvent* e) {
  TRVEditRVData* d = RVData();
  if (!Style()) {
    TCustomRichText::KeyDown(e);
    return;
  }
  const auto mods = e->modifiers();
  const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  const int key = e->key();
  e->accept();
  if (key == Qt::Key_Control) {
    if (EditorOptions & rvoCtrlJumps) SetJumpMode(true);
    return;
  }
  if (key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr) return;
  if (key == Qt::Key_Escape && d->CancelResizeDrag()) return;
  d->EnsureNotEmpty();
  restartBlink();
  if ((key == Qt::Key_Z && ctrl && !alt && !shift) || (key == Qt::Key_Backspace && alt && !shift && !ctrl)) {
    Undo();
    return;
  }
  if ((key == Qt::Key_Z && ctrl && shift && !alt) || (key == Qt::Key_Backspace && alt && shift && !ctrl) ||
      (key == Qt::Key_Y && ctrl && !alt && !shift)) {
    Redo();
    return;
  }
  if (IsCutShortcut(mods, key)) {
    guardedEdit([&] { Cut(); });
    return;
  }
  if (IsPasteShortcut(mods, key)) {
    Paste();
    return;
  }
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (d->SelectionExists() || PartialSelectionExists()) {
        DeleteSelection();
      } else {
        guardedEdit([&] {
          if (key == Qt::Key_Backspace) d->HandleBackspaceKey(ctrl);
          else d->HandleDeleteKey(ctrl);
        });
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (shift && (EditorOptions & rvoDoNotWantShiftReturns)) return;
      if (!shift && (EditorOptions & rvoDoNotWantReturns)) {
        Beep();
        return;
      }
      pressEnter(shift);
      return;
    case Qt::Key_Tab:
      if (ctrl) {
        // The Tab character arrives after this key, as a typed one would.
        TRVEditPostedEvent::PostTo(QPointer<TCustomRichTextEdit>(this), TRVEditPostedEvent::TypeTab);
        return;
      }
      if ((EditorOptions & rvoWantTabs) && !alt && !shift) {
        guardedEdit([&] { typeTab(); });
        return;
      }
      break;
    default: break;
  }
  if (isCaretKey(key)) {
    guardedEdit([&] { moveKey(key, shift, ctrl); });
    return;
  }
  const QString text = e->text();
  // AltGr arrives as Ctrl+Alt on some systems and types a character.
  if (isPrintable(text) && (!(ctrl || alt) || (ctrl && alt))) {
    typeText(text);
    return;
  }
  e->ignore();
  TCustomRichText::KeyDown(e);
}

void TCustomRichTextEdit::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Control && !GetReadOnly()) SetJumpMode(false);
  TCustomRichText::keyReleaseEvent(e);
}

bool TCustomRichTextEdit::focusNextPrevChild(bool next) {
  // Tab types into the editor when it wants tabs; Shift+Tab still leaves it.
  if ((EditorOptions & rvoWantTabs) && hasFocus() && next) return false;
  return TCustomRichText::focusNextPrevChild(next);
}

bool TCustomRichTextEdit::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Editing keys belong to the editor; Ctrl+Z/X/C/V/Y stay with the window's actions.
    auto* k = static_cast<QKeyEvent*>(e);
    const auto mods = k->modifiers() & ~(Qt::KeypadModifier);
    const int key = k->key();
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (isCaretKey(key) || key == Qt::Key_Backspace || key == Qt::Key_Delete) {
      if (!(mods & Qt::AltModifier) && !(key == Qt::Key_Delete && (mods & Qt::ShiftModifier))) e->accept();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
      if (plain || mods == Qt::ShiftModifier) e->accept();
    } else if ((plain || mods == Qt::ShiftModifier) && isPrintable(k->text())) {
      e->accept();
    }
    return true;
  }
  if (e->type() == TRVEditPostedEvent::kType) {
    const auto kind = static_cast<TRVEditPostedEvent*>(e)->kind;
    guardedEdit([&] {
      switch (kind) {
        case TRVEditPostedEvent::UndoAfterCellEditor: Undo(); break;
        case TRVEditPostedEvent::RedoAfterCellEditor: Redo(); break;
        case TRVEditPostedEvent::TypeTab: typeTab(); break;
      }
    });
    return true;
  }
  return TCustomRichText::event(e);
}

// ------------------------------------------------------------- input methods

namespace {

// What input methods are offered around the caret (Qt::ImSurroundingText
// and Qt::ImCursorPosition): the text of the items of the caret's line of
// its paragraph that stand between objects, tabs and line breaks, at most
// kImRunSide characters either side of the caret.
constexpr int kImRunSide = 1024;

struct ImTextRun {
  QString text;
  int caret = 0;        // in text
  int windowStart = 0;  // where text starts in the whole run
  // Each item of the run, where it starts in the whole run, its length.
  std::vector<int> items, starts, lengths;
};

ImTextRun imTextRunOf(const TCustomRichTextEdit& editor) {
  ImTextRun run;
  const TRVEditRVData* d = editor.RVData();
  if (!editor.Style() || d->ItemCount() == 0 || d->DrawItems.Count() == 0 || d->CaretDrawItemNo < 0) return run;
  int ci = editor.CurItemNo(), co = editor.CurItemOffs();
  if (ci < 0 || ci >= d->ItemCount()) return run;
  const auto isText = [&](int i) { return d->GetItem(i)->StyleNo >= 0; };
  // Item i goes on the same line as the one before it.
  const auto continues = [&](int i) { return i > 0 && d->GetItem(i)->GetSameAsPrev(); };
  if (!isText(ci)) {
    // Beside an object the caret also stands at the end or start of the
    // text next to it on the same line.
    if (co >= 1 && ci + 1 < d->ItemCount() && continues(ci + 1) && isText(ci + 1)) {
      ++ci;
      co = d->GetOffsBeforeItem(ci);
    } else if (co < 1 && continues(ci) && isText(ci - 1)) {
      --ci;
      co = d->GetOffsAfterItem(ci);
    } else {
      return run;
    }
  }
  // The items of the run, gathered until the window is full on each side.
  int first = ci, last = ci, before = 0, after = 0;
  while (before < kImRunSide && continues(first) && isText(first - 1)) before += d->ItemLength(--first);
  while (after < kImRunSide && last + 1 < d->ItemCount() && continues(last + 1) && isText(last + 1))
    after += d->ItemLength(++last);
  QString whole;
  int caret = 0;
  for (int i = first; i <= last; ++i) {
    const QString t = editor.GetItemText(i);
    if (i == ci) {
      const TCustomRVItemInfo* item = d->GetItem(i);
      const int offs = std::clamp(co - 1, 0, d->ItemLength(i));
      // 8-bit text of a code page of two-byte letters counts bytes.
      caret = int(whole.size()) +
              (item->IsUnicode() || t.size() == d->ItemLength(i)
                   ? offs
                   : int(AnsiToUnicode(d->GetStyleCodePage(d->GetActualStyle(item)),
                                       d->GetItemTextRaw(i).left(offs))
                             .size() /
                         2));
    }
    run.items.push_back(i);
    run.starts.push_back(int(whole.size()));
    run.lengths.push_back(int(t.size()));
    whole += t;
  }
  int from = std::max(0, caret - kImRunSide), to = std::min(int(whole.size()), caret + kImRunSide);
  // The window never splits a letter of two units.
  if (from > 0 && whole[from].isLowSurrogate()) ++from;
  if (to < whole.size() && to > 0 && whole[to].isLowSurrogate()) --to;
  run.windowStart = from;
  run.text = whole.mid(from, to - from);
  run.caret = caret - from;
  return run;
}

// The item and item offset of a position of the whole run. Where two items
// meet, the end of the first, or with startOfNext the start of the second.
void imRunPosition(const TRVEditRVData* d, const ImTextRun& run, int position, int& itemNo, int& itemOffs,
                   bool startOfNext = false) {
  size_t k = 0;
  while (k + 1 < run.items.size() &&
         (position > run.starts[k] + run.lengths[k] || (startOfNext && position == run.starts[k] + run.lengths[k])))
    ++k;
  itemNo = run.items[k];
  const int units = std::clamp(position - run.starts[k], 0, run.lengths[k]);
  const TCustomRVItemInfo* item = d->GetItem(itemNo);
  int offs = units;
  if (!item->IsUnicode() && run.lengths[k] != d->ItemLength(itemNo)) {
    // Bytes of a two-byte code page: the first byte count that holds as
    // many letters.
    const QByteArray& raw = d->GetItemTextRaw(itemNo);
    const int cp = d->GetStyleCodePage(d->GetActualStyle(item));
    offs = int(raw.size());
    for (int b = 0; b <= raw.size(); ++b)
      if (AnsiToUnicode(cp, raw.left(b)).size() / 2 >= units) {
        offs = b;
        break;
      }
  }
  itemOffs = offs + 1;
}

}  // namespace

void TCustomRichTextEdit::inputMethodEvent(QInputMethodEvent* e) {
  guardedEdit([&] {
    QString commit = e->commitString();
    // A range rewrites text the input method was offered ("e" of "Vie"
    // becoming "ệ"); an empty commit with a range only deletes, and a commit
    // with a start but no length goes in there. The range is selected and
    // replaced as typing replaces a selection, in one undo step; a selection
    // there was gives way to it. Only what was offered is taken: a range
    // reaching past it (into another paragraph, an object, text beyond the
    // window) is cut to it, and one wholly outside leaves the commit to go
    // in as any other.
    const bool ranged = e->replacementLength() > 0 || (e->replacementStart() != 0 && !commit.isEmpty());
    const ImTextRun run = ranged && !GetReadOnly() ? imTextRunOf(*this) : ImTextRun();
    if (!run.items.empty()) {
      const int windowEnd = run.windowStart + int(run.text.size());
      const qint64 caret = run.windowStart + run.caret;
      qint64 from = std::max<qint64>(caret + e->replacementStart(), run.windowStart);
      qint64 to = std::min<qint64>(caret + e->replacementStart() + e->replacementLength(), windowEnd);
      const bool insertsOnly = e->replacementLength() == 0 && from == to && from <= windowEnd;
      if (from < to || insertsOnly) {
        // Never half a letter of two units.
        const auto at = [&](qint64 p) { return run.text[qsizetype(p - run.windowStart)]; };
        if (from > run.windowStart && from < windowEnd && at(from).isLowSurrogate() && at(from - 1).isHighSurrogate())
          --from;
        if (insertsOnly) to = from;
        else if (to < windowEnd && at(to).isLowSurrogate() && at(to - 1).isHighSurrogate()) ++to;
        TRVEditRVData* d = RVData();
        int si = 0, so = 0, ei = 0, eo = 0;
        imRunPosition(d, run, int(from), si, so);
        imRunPosition(d, run, int(to), ei, eo);
        const int caretItem = CurItemNo(), caretOffs = CurItemOffs();
        const int typingStyle = d->CurTextStyleNo;
        // The caret keeps its place in the text around the range, as in Qt's
        // own editors: one inside the range, or at its edge, ends up after
        // what was committed; one elsewhere stays between the same letters
        // (deleting the "e" of "Tieng|" leaves "Ting|").
        // A commit that makes a new paragraph leaves the caret after it.
        const bool breaks = std::any_of(commit.cbegin(), commit.cend(), [](QChar c) { return c < u' '; }) ||
                            commit.contains(QChar::LineSeparator) || commit.contains(QChar::ParagraphSeparator);
        const qint64 beyond = breaks ? 0 : caret < from ? caret - from - commit.size() : caret > to ? caret - to : 0;
        const bool caretAtItemStart = caretOffs <= d->GetOffsBeforeItem(caretItem);
        d->Deselect();
        d->SetSelectionBounds(si, so, ei, eo);
        if (BeginInsertion()) {
          d->SetCurTextStyleNo(typingStyle);
          if (!commit.isEmpty()) {
            switchToUnicodeStyleFor(commit);
            guardedEdit([&] { d->InsertTextAtCaretW(commit, true); });
          }
          EndInsertion();
          if (beyond != 0) {
            // Measured from where the edit left the caret: after what was
            // committed, at the range's place.
            const ImTextRun after = imTextRunOf(*this);
            if (!after.items.empty()) {
              const qint64 whole = after.starts.back() + after.lengths.back();
              const int target = int(std::clamp<qint64>(after.windowStart + after.caret + beyond, 0, whole));
              int ti = 0, to2 = 0;
              imRunPosition(d, after, target, ti, to2, caretAtItemStart);
              d->SetCaretAtItem(ti, to2, true);
              d->SetCurTextStyleNo(typingStyle);
            }
          }
        } else {
          // Refused (protected text): all stays, the commit too.
          d->Deselect();
          d->SetCaretAtItem(caretItem, caretOffs, true);
          d->SetCurTextStyleNo(typingStyle);
          viewport()->update();
        }
        commit.clear();
      }
    }
    if (!commit.isEmpty()) {
      const bool single = commit.size() == 1 || (commit.size() == 2 && commit[0].isHighSurrogate());
      // Control characters (a form feed, a line break) are never typed into
      // an item: as inserted text they make paragraphs and page breaks.
      if (single && isPrintable(commit)) typeText(commit);
      else InsertRawUnicodeText(commit);
    }
  });
  if (preedit_ != e->preeditString()) {
    preedit_ = e->preeditString();
    viewport()->update();
  }
  e->accept();
}

// A menu for a misspelt word at the caret opens below that word, so the
// word stays visible; otherwise the point stays.
void TCustomRichTextEdit::AdjustContextMenuPoint(QPoint& point) {
  TRVEditRVData* d = RVData();
  if (!d || d->ItemCount() == 0 || d->CaretDrawItemNo < 0 || d->DrawItems.Count() == 0) return;
  int itemNo = d->GetCaretItemNo(), offs = d->GetCaretItemOffs();
  if (d->GetItem(itemNo)->StyleNo < 0) {
    // After an object: the text that follows it on the same line.
    if (itemNo + 1 >= d->ItemCount() || d->IsParaStart(itemNo + 1) || d->GetItem(itemNo + 1)->StyleNo < 0) return;
    ++itemNo;
    offs = 1;
  }
  int wordOffs = 0, wordLen = 0;
  if (!d->GetItem(itemNo)->GetMisspelling(offs, wordOffs, wordLen)) return;
  int drawNo = -1, drawOffs = 0;
  d->ItemToDrawItem(itemNo, wordOffs, drawNo, drawOffs);
  if (drawNo < 0 || drawNo >= d->DrawItems.Count()) return;
  const TRVDrawLineInfo* di = d->DrawItems.GetItem(drawNo);
  point.setY(di->Top + di->Height - d->GetVOffs());
}

QVariant TCustomRichTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  const TRVEditRVData* d = RVData();
  switch (query) {
    case Qt::ImEnabled: return !GetReadOnly() && Style() != nullptr;
    case Qt::ImCursorRectangle: {
      const QRect r = CaretRect();
      return QRectF(r.translated(viewport()->pos()));
    }
    case Qt::ImFont: {
      if (!Style()) return font();
      const int st = d->GetActualCurTextStyleNo();
      if (st < 0 || st >= Style()->TextStyles().Count()) return font();
      return RVFontForStyle(*Style()->TextStyles().Items(st));
    }
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: return imTextRunOf(*this).caret;
    case Qt::ImSurroundingText: return imTextRunOf(*this).text;
    default: return TCustomRichText::inputMethodQuery(query);
  }
}

// ------------------------------------------------------------- caret

bool TCustomRichTextEdit::caretVisible() const {
  if (!hasFocus() || !Style()) return false;
  if (GetReadOnly() && (EditorOptions & rvoHideReadOnlyCaret)) return false;
  // The resize handles show where the selection is.
  if (RVData()->Resizer) return false;
  return RVData()->CaretDrawItemNo >= 0 && RVData()->CaretHeight > 0;
}

void TCustomRichTextEdit::restartBlink() {
  blinkOn_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) blinkTimer_.start(flash / 2, this);
  else blinkTimer_.stop();
}

void TCustomRichTextEdit::caretMoved() {
  const QRect now = CaretRect();
  if (now != lastCaretRect_) {
    viewport()->update(lastCaretRect_.adjusted(-1, -1, 1, 1));
    viewport()->update(now.adjusted(-1, -1, 1, 1));
    lastCaretRect_ = now;
  }
  restartBlink();
  // Input methods that rewrite what was typed read the text around the caret again.
  if (hasFocus())
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont | Qt::ImSurroundingText |
                                           Qt::ImCursorPosition | Qt::ImAnchorPosition);
  if (OnCaretMove && !Destroying) OnCaretMove(GetRootEditor());
}

void TCustomRichTextEdit::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blinkTimer_.timerId()) {
    blinkOn_ = !blinkOn_;
    viewport()->update(CaretRect().adjusted(-1, -1, 1, 1));
    return;
  }
  TCustomRichText::timerEvent(e);
}

void TCustomRichTextEdit::paintEvent(QPaintEvent* e) {
  TCustomRichText::paintEvent(e);
  if (!caretVisible()) return;
  QPainter p(viewport());
  const QRect r = CaretRect();
  if (!preedit_.isEmpty()) {
    // The text being composed stands at the caret, underlined.
    const int st = RVData()->GetActualCurTextStyleNo();
    QFont f = (st >= 0 && st < Style()->TextStyles().Count()) ? RVFontForStyle(*Style()->TextStyles().Items(st))
                                                               : font();
    f.setUnderline(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    const QRect box(r.left(), r.top(), fm.horizontalAdvance(preedit_) + 2, r.height());
    p.fillRect(box, RVQColor(GetColor()));
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, preedit_);
    return;
  }
  if (!blinkOn_) return;
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.fillRect(r, Qt::white);
}

void TCustomRichTextEdit::focusInEvent(QFocusEvent* e) {
  TCustomRichText::focusInEvent(e);
  guardedEdit([&] {
    TRVEditRVData* d = RVData();
    if (!Style()) return;
    d->EnsureNotEmpty();
    if (d->DrawItems.Count() > 0 && (d->CaretDrawItemNo < 0 || d->CharacterPositions.empty()))
      d->SetCaretAtItem(0, d->GetOffsBeforeItem(0));
    restartBlink();
    viewport()->update(CaretRect().adjusted(-1, -1, 1, 1));
  });
}

void TCustomRichTextEdit::focusOutEvent(QFocusEvent* e) {
  TCustomRichText::focusOutEvent(e);
  blinkTimer_.stop();
  if (!Destroying) {
    if (!GetReadOnly()) SetJumpMode(false);
    viewport()->update(CaretRect().adjusted(-1, -1, 1, 1));
  }
}

void TCustomRichTextEdit::mousePressEvent(QMouseEvent* e) {
  TRVEditRVData* d = RVData();
  // Shift+click extends from the caret when nothing is selected.
  if ((e->modifiers() & Qt::ShiftModifier) && !d->SelectionExists()) d->StartKeyboardSelection();
  {
    // The point pressed is in view: the caret placed there (in a cell that
    // opens, too) scrolls nothing, so the release comes at the same place.
    TRVKeepView still(*d);
    TCustomRichText::mousePressEvent(e);
  }
  restartBlink();
}

// ------------------------------------------------------------- layout and scrolling

void TCustomRichTextEdit::ResetLayout() {
  TCustomRichText::ResetLayout();
  TRVEditRVData* d = RVData();
  d->CharacterPositions.clear();
  d->CaretDrawItemNo = d->CaretOffs = -1;
  d->CaretHeight = 0;
}

void TCustomRichTextEdit::FormatDocument() {
  TRVEditRVData* d = RVData();
  int ci = -1, co = 0;
  if (d->CaretDrawItemNo >= 0 && d->CaretOffs >= 0 && d->CaretOffs < int(d->CharacterPositions.size()) &&
      d->CharacterPositions[size_t(d->CaretOffs)].DrawItemNo < d->DrawItems.Count() &&
      d->DrawItems.GetItem(d->CharacterPositions[size_t(d->CaretOffs)].DrawItemNo)->ItemNo < d->ItemCount()) {
    ci = d->GetCaretItemNo();
    co = d->GetCaretItemOffs();
  }
  layOutData();
  lastDocWidth_ = lastDocHeight_ = -1;
  if (d->DrawItems.Count() == 0) {
    d->CharacterPositions.clear();
    d->CaretDrawItemNo = d->CaretOffs = -1;
    return;
  }
  // The caret keeps its character; the control scrolls once the ranges are set.
  noScroll_ = true;
  if (d->SelectionExists()) d->SelectionChanged(false);
  else if (ci >= 0 && ci < d->ItemCount()) d->SetCaretAtItem(ci, co, true);
  else d->SetCaretAtItem(0, d->GetOffsBeforeItem(0));
  noScroll_ = false;
}

void TCustomRichTextEdit::RefreshAfterScroll(bool repaint) {
  TCustomRichText::RefreshAfterScroll(repaint);
  lastCaretRect_ = CaretRect();
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

}  // namespace tavolin
