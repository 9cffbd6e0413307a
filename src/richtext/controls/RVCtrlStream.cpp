/*
 * Turns embedded controls of one fixed class list into Qt widgets and back, through a "TPF0"
 * property stream. Reading goes through readObject: each object's class name picks a ControlClass
 * entry, createOf makes a hidden widget at the class's default size, and applyProperty sets each
 * property it handles. Properties it does not fully model are kept as their raw bytes in a dynamic
 * property, and a panel's children are read the same way, one level deeper. Writing through
 * writeObject emits the modelled properties from the widget's current state and then appends the
 * kept bytes unchanged, so that unmodelled properties survive a round trip. fitsReading checks
 * beforehand that what would be written stays within the reader's limits; the dynamic properties
 * set while reading are the state that both directions share.
 */
#include "richtext/controls/RVCtrlStream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextOption>

#include <algorithm>
#include <memory>

#include "platform/PropertyStream.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/layout/RVDrawer.h"

namespace tavolin {

namespace {

// What a widget keeps of its stored form (dynamic properties).
constexpr char kClassProp[] = "rvClass";
// The raw name-and-value bytes of every property not read as Applied; writeObject appends them
// verbatim after the properties it writes itself.
constexpr char kExtraProp[] = "rvExtra";    // properties kept as stored bytes
// Only a top-level control's Left and Top land here instead of moving the widget; writeObject and
// fitsReading take them back from here, while children use their real x and y.
constexpr char kLeftProp[] = "rvLeft";      // the stored place of a control in a document
constexpr char kTopProp[] = "rvTop";
// An unset property reads as 0 (left); writeObject writes Alignment only for 1 or 2.
constexpr char kAlignProp[] = "rvAlign";    // a memo's alignment: 0 left, 1 right, 2 centre
// A QFrame has no text of its own, so a panel's caption lives here and PanelWidget paints it from
// here.
constexpr char kCaptionProp[] = "rvCaption";

// Limits on what one stored control may make.
constexpr int kMaxDepth = 8;
// Counts every object in one stream, children included, through LoadState::components when reading
// and the components counter in fitsReading.
constexpr int kMaxComponents = 256;
// A stored Left or Top outside plus or minus this value makes the whole read fail.
constexpr int kMaxPosition = 100000;

// Selects which Qt widget createOf makes and which stored properties applyProperty accepts.
enum class Kind { Button, Edit, Memo, Panel, CheckBox, RadioButton, Label, ListBox, ComboBox };

// Width and height are the initial size createOf gives; stored Width and Height then override
// them.
struct ControlClass {
  const char* name;
  Kind kind;
  int width, height;
};

// The fixed list, with the default sizes these classes have when a stored
// control does not give one.
constexpr ControlClass kClasses[] = {
    {"TButton", Kind::Button, 75, 25},        {"TEdit", Kind::Edit, 121, 21},
    {"TMemo", Kind::Memo, 185, 89},           {"TPanel", Kind::Panel, 185, 41},
    {"TCheckBox", Kind::CheckBox, 97, 17},    {"TRadioButton", Kind::RadioButton, 113, 17},
    {"TLabel", Kind::Label, 32, 13},          {"TListBox", Kind::ListBox, 121, 97},
    {"TComboBox", Kind::ComboBox, 145, 21},
};

// Linear search by exact byte match; null for any name not in kClasses, which every caller turns
// into "make nothing".
const ControlClass* findClass(const QByteArray& name) {
  for (const ControlClass& c : kClasses)
    if (name == c.name) return &c;
  return nullptr;
}

// A panel shows its caption centred, as the stored class does.
class PanelWidget : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  // The caption is drawn after the frame so that it sits on top of the filled background; an empty
  // caption draws nothing extra.
  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    const QString caption = property(kCaptionProp).toString();
    if (caption.isEmpty()) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption);
  }
};

// Tags the widget with its class name, which classOf prefers and which writeObject and fitsReading
// need before they include a panel's child.
QWidget* createOf(const ControlClass& c, QWidget* parent) {
  QWidget* w = nullptr;
  switch (c.kind) {
    case Kind::Button: w = new QPushButton(parent); break;
    case Kind::Edit: w = new QLineEdit(parent); break;
    case Kind::Memo: w = new QPlainTextEdit(parent); break;
    case Kind::Panel: {
      auto* f = new PanelWidget(parent);
      f->setFrameShape(QFrame::Panel);
      f->setFrameShadow(QFrame::Raised);
      f->setAutoFillBackground(true);
      w = f;
      break;
    }
    case Kind::CheckBox: w = new QCheckBox(parent); break;
    case Kind::RadioButton: w = new QRadioButton(parent); break;
    case Kind::Label: w = new QLabel(parent); break;
    case Kind::ListBox: w = new QListWidget(parent); break;
    case Kind::ComboBox: {
      auto* cb = new QComboBox(parent);
      cb->setEditable(true);  // the stored class's default style edits its text
      w = cb;
      break;
    }
  }
  // Made hidden; readObject shows only children inside a panel, so showing a top-level control is
  // left to the caller.
  w->hide();
  w->setProperty(kClassProp, QByteArray(c.name));
  w->resize(c.width, c.height);
  return w;
}

// A widget tagged by createOf takes its class from the tag, so a tag with an unknown name gives
// null; an untagged widget is mapped from its Qt type.
const ControlClass* classOf(const QWidget* w) {
  if (!w) return nullptr;
  const QVariant stored = w->property(kClassProp);
  if (stored.isValid()) return findClass(stored.toByteArray());
  // A widget the program made itself: its class from its kind.
  if (qobject_cast<const QPushButton*>(w)) return findClass("TButton");
  if (qobject_cast<const QCheckBox*>(w)) return findClass("TCheckBox");
  if (qobject_cast<const QRadioButton*>(w)) return findClass("TRadioButton");
  if (qobject_cast<const QLineEdit*>(w)) return findClass("TEdit");
  if (qobject_cast<const QPlainTextEdit*>(w)) return findClass("TMemo");
  if (qobject_cast<const QListWidget*>(w)) return findClass("TListBox");
  if (qobject_cast<const QComboBox*>(w)) return findClass("TComboBox");
  if (qobject_cast<const QLabel*>(w)) return findClass("TLabel");
  // An exact meta-object match, so a QFrame subclass that has its own meta-object, such as a
  // scroll area, is not taken for a panel.
  if (w->metaObject() == &QFrame::staticMetaObject) return findClass("TPanel");
  return nullptr;
}

// The casts follow the kind, so the kind must come from classOf of this same widget; kinds without
// a caption give an empty string.
QString captionOf(const QWidget* w, Kind kind) {
  switch (kind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::RadioButton: return static_cast<const QAbstractButton*>(w)->text();
    case Kind::Label: return static_cast<const QLabel*>(w)->text();
    case Kind::Panel: return w->property(kCaptionProp).toString();
    default: return {};
  }
}

// A panel's caption is stored and then repainted, because PanelWidget reads the property only when
// it paints.
void setCaption(QWidget* w, Kind kind, const QString& s) {
  switch (kind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::RadioButton: static_cast<QAbstractButton*>(w)->setText(s); break;
    case Kind::Label: static_cast<QLabel*>(w)->setText(s); break;
    case Kind::Panel:
      w->setProperty(kCaptionProp, s);
      w->update();
      break;
    default: break;
  }
}

// The kinds whose Caption is read and written; for any other kind a stored Caption is NotMine and
// is kept as raw bytes.
bool hasCaption(Kind k) {
  return k == Kind::Button || k == Kind::CheckBox || k == Kind::RadioButton || k == Kind::Label ||
         k == Kind::Panel;
}

QColor qColorOf(TColor c) { return RVQColor(c); }

// ---- reading ------------------------------------------------------------------------

struct LoadState {
  // The whole stream: used to copy raw property bytes and to peek at a flags byte; components
  // counts every object across the tree.
  const QByteArray& data;
  int components = 0;
};

// Applied: fully represented by the widget, so writeObject regenerates it. AppliedKeep: shown, and
// its original bytes are also kept because writeObject does not write it. NotMine: skipped and
// kept. Bad: the read fails.
enum class PropResult { Applied, AppliedKeep, NotMine, Bad };

// Needs a list value, then reads strings up to the end-of-list marker; more than limit strings
// fails rather than truncating, so with a limit of 10000 the 10001st string returns false.
bool readStrings(PropertyReader& r, QStringList& out, int limit) {
  if (r.ReadValueType() != vaList) return false;
  while (r.ok() && !r.EndOfList()) {
    if (out.size() >= limit) return false;
    QString s;
    if (!r.ReadString(s)) return false;
    out << s;
  }
  return r.ok();
}

struct Pending {
  // -2 rather than -1, because -1 is itself a stored value that means no selection.
  int itemIndex = -2;  // -2: not given
  // Read by the label auto-size step after the property loop.
  bool widthGiven = false;
  bool autoSize = true;  // a label's, on unless stored off
};

// Reads one value for a handled name-and-kind pair and applies it; any other pair returns NotMine
// without reading. ItemIndex and label sizing are deferred through pending, because their
// properties may come in any order.
PropResult applyProperty(QWidget* w, const ControlClass& c, const QByteArray& name, PropertyReader& r,
                         bool top, Pending& pending) {
  std::int32_t v = 0;
  if (name == "Left" || name == "Top") {
    // A place outside the range rejects the whole control rather than clamping it.
    if (!r.ReadInt32(v) || v < -kMaxPosition || v > kMaxPosition) return PropResult::Bad;
    if (top) w->setProperty(name == "Left" ? kLeftProp : kTopProp, v);
    else if (name == "Left") w->move(v, w->y());
    else w->move(w->x(), v);
    return PropResult::Applied;
  }
  if (name == "Width" || name == "Height") {
    // A negative side or one above kMaxStoredControlSide rejects the control.
    if (!r.ReadInt32(v) || v < 0 || v > kMaxStoredControlSide) return PropResult::Bad;
    if (name == "Width") {
      w->resize(v, w->height());
      pending.widthGiven = true;
    } else {
      w->resize(w->width(), v);
    }
    return PropResult::Applied;
  }
  if (name == "AutoSize" && c.kind == Kind::Label) {
    bool b = true;
    if (!r.ReadBoolean(b)) return PropResult::Bad;
    pending.autoSize = b;
    // AppliedKeep because writeObject has no AutoSize output, so the stored bytes carry it back.
    return PropResult::AppliedKeep;
  }
  if (name == "Enabled") {
    bool b = true;
    if (!r.ReadBoolean(b)) return PropResult::Bad;
    w->setEnabled(b);
    return PropResult::Applied;
  }
  if (name == "Caption" && hasCaption(c.kind)) {
    QString s;
    if (!r.ReadString(s)) return PropResult::Bad;
    setCaption(w, c.kind, s);
    return PropResult::Applied;
  }
  if (name == "Text" && (c.kind == Kind::Edit || c.kind == Kind::ComboBox)) {
    QString s;
    if (!r.ReadString(s)) return PropResult::Bad;
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(s);
    else if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->isEditable()) cb->setEditText(s);
    return PropResult::Applied;
  }
  if (name == "Checked" && (c.kind == Kind::CheckBox || c.kind == Kind::RadioButton)) {
    bool b = false;
    if (!r.ReadBoolean(b)) return PropResult::Bad;
    static_cast<QAbstractButton*>(w)->setChecked(b);
    return PropResult::Applied;
  }
  if (name == "Lines.Strings" && c.kind == Kind::Memo) {
    QStringList lines;
    if (!readStrings(r, lines, kMaxControlMemoLines)) return PropResult::Bad;
    // Joined with newlines; writeObject splits on the same character, so a memo stored as three
    // strings is written back as three.
    static_cast<QPlainTextEdit*>(w)->setPlainText(lines.join(QLatin1Char('\n')));
    return PropResult::Applied;
  }
  if (name == "Items.Strings" && (c.kind == Kind::ListBox || c.kind == Kind::ComboBox)) {
    QStringList items;
    if (!readStrings(r, items, kMaxControlListItems)) return PropResult::Bad;
    if (auto* lb = qobject_cast<QListWidget*>(w)) {
      lb->clear();
      lb->addItems(items);
    } else {
      auto* cb = static_cast<QComboBox*>(w);
      // clear and addItems would replace the edit text with the first item, and
      // setCurrentIndex(-1) then clears it, so the text is saved first and restored afterwards.
      const QString text = cb->isEditable() ? cb->currentText() : QString();
      cb->clear();
      cb->addItems(items);
      cb->setCurrentIndex(-1);
      if (cb->isEditable()) cb->setEditText(text);
    }
    return PropResult::Applied;
  }
  if (name == "ItemIndex" && (c.kind == Kind::ListBox || c.kind == Kind::ComboBox)) {
    if (!r.ReadInt32(v)) return PropResult::Bad;
    // Applied after the loop, because Items.Strings may come later in the stream than ItemIndex.
    pending.itemIndex = v;
    return PropResult::Applied;
  }
  if (name == "Alignment" && c.kind == Kind::Memo) {
    QByteArray ident;
    if (!r.ReadIdent(ident)) return PropResult::Bad;
    // Any identifier other than the three gives -1 and fails the read.
    const int a = ident == "taRightJustify" ? 1 : ident == "taCenter" ? 2 : ident == "taLeftJustify" ? 0 : -1;
    if (a < 0) return PropResult::Bad;
    w->setProperty(kAlignProp, a);
    QTextOption opt = static_cast<QPlainTextEdit*>(w)->document()->defaultTextOption();
    opt.setAlignment(a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    static_cast<QPlainTextEdit*>(w)->document()->setDefaultTextOption(opt);
    return PropResult::Applied;
  }
  if (name == "Style" && c.kind == Kind::ComboBox) {
    QByteArray ident;
    if (!r.ReadIdent(ident)) return PropResult::Bad;
    // Only these three styles turn editing off; any other identifier leaves the combo box
    // editable.
    static_cast<QComboBox*>(w)->setEditable(ident != "csDropDownList" && ident != "csOwnerDrawFixed" &&
                                            ident != "csOwnerDrawVariable");
    return PropResult::AppliedKeep;
  }
  // Colours and the font are shown and written back as they were stored.
  if (name == "Color") {
    TColor color = 0;
    if (!r.ReadColor(color)) return PropResult::Bad;
    QPalette pal = w->palette();
    const QColor q = qColorOf(color);
    pal.setColor(QPalette::Window, q);
    pal.setColor(QPalette::Base, q);
    pal.setColor(QPalette::Button, q);
    w->setPalette(pal);
    return PropResult::AppliedKeep;
  }
  // The text roles take the font colour, whatever the widget type draws its text with.
  if (name == "Font.Color") {
    TColor color = 0;
    if (!r.ReadColor(color)) return PropResult::Bad;
    QPalette pal = w->palette();
    const QColor q = qColorOf(color);
    pal.setColor(QPalette::WindowText, q);
    pal.setColor(QPalette::Text, q);
    pal.setColor(QPalette::ButtonText, q);
    w->setPalette(pal);
    return PropResult::AppliedKeep;
  }
  if (name == "Font.Height") {
    if (!r.ReadInt32(v)) return PropResult::Bad;
    // The magnitude is used, so a stored -13 gives 13 pixels; it is widened to 64 bits so that the
    // magnitude of the smallest int32 fits, and capped at 500. Zero leaves the font unchanged.
    const int px = std::min(std::abs(static_cast<qint64>(v)), qint64(500));
    if (px > 0) {
      QFont f = w->font();
      f.setPixelSize(int(px));
      w->setFont(f);
    }
    return PropResult::AppliedKeep;
  }
  if (name == "Font.Name") {
    QString s;
    if (!r.ReadString(s)) return PropResult::Bad;
    QFont f = w->font();
    f.setFamily(s);
    w->setFont(f);
    return PropResult::AppliedKeep;
  }
  if (name == "Font.Style") {
    QList<QByteArray> members;
    // Each style flag missing from the set is turned off, so an empty set gives a plain font.
    if (!r.ReadSet(members)) return PropResult::Bad;
    QFont f = w->font();
    f.setBold(members.contains("fsBold"));
    f.setItalic(members.contains("fsItalic"));
    f.setUnderline(members.contains("fsUnderline"));
    f.setStrikeOut(members.contains("fsStrikeOut"));
    w->setFont(f);
    return PropResult::AppliedKeep;
  }
  // The caller skips this value and keeps its bytes.
  return PropResult::NotMine;
}

// The optional filer flags before an object's class name.
bool skipFilerFlags(PropertyReader& r, const QByteArray& data) {
  // Peeks at the next byte without consuming it: a byte whose high four bits are all set is taken
  // as a flags byte and consumed, and if its bit of value 2 is set an integer follows, which is
  // read and dropped. False when the data ends here.
  if (r.AtEnd()) return false;
  const auto b = static_cast<unsigned char>(data[r.pos()]);
  if ((b & 0xF0) != 0xF0) return true;
  r.ReadValueType();
  if (b & 2) {
    std::int64_t pos = 0;
    if (!r.ReadInteger(pos)) return false;
  }
  return r.ok();
}

QWidget* readObject(PropertyReader& r, LoadState& st, QWidget* parent, int depth, const QByteArray& wantClass) {
  // Depth and the running component count are checked before anything of the object is read.
  if (depth > kMaxDepth || ++st.components > kMaxComponents) return nullptr;
  if (!skipFilerFlags(r, st.data)) return nullptr;
  const QByteArray className = r.ReadPropName();
  const QByteArray objectName = r.ReadPropName();
  if (!r.ok()) return nullptr;
  const ControlClass* c = findClass(className);
  // Only the top call passes a wanted class, since children are read with an empty one; a class
  // outside the list fails the whole read.
  if (!c || (!wantClass.isEmpty() && wantClass != className)) return nullptr;
  // The unique_ptr deletes the partly built widget, with any children already read under it, on
  // every early return; it is released only at the end.
  std::unique_ptr<QWidget> w(createOf(*c, parent));
  w->setObjectName(QString::fromLatin1(objectName));
  QByteArray extra;
  Pending pending;
  const bool top = depth == 0;
  while (true) {
    const qsizetype nameStart = r.pos();
    const QByteArray name = r.ReadPropName();
    if (!r.ok()) return nullptr;
    // An empty property name ends the property list.
    if (name.isEmpty()) break;
    const qsizetype valueStart = r.pos();
    PropResult res = applyProperty(w.get(), *c, name, r, top, pending);
    if (res == PropResult::Bad || !r.ok()) return nullptr;
    if (res == PropResult::NotMine && !r.SkipValue()) return nullptr;
    // For AppliedKeep and NotMine the bytes from the start of the name to the current position,
    // that is name plus value, are kept as they were stored.
    if (res != PropResult::Applied) extra += st.data.mid(nameStart, r.pos() - nameStart);
    (void)valueStart;
  }
  // For a combo box an out-of-range index becomes -1; with 3 items, a stored 5 selects nothing,
  // and an editable box gets back the text it had before the index was set.
  if (pending.itemIndex != -2) {
    if (auto* lb = qobject_cast<QListWidget*>(w.get())) lb->setCurrentRow(pending.itemIndex);
    else if (auto* cb = qobject_cast<QComboBox*>(w.get())) {
      const QString text = cb->currentText();
      cb->setCurrentIndex(pending.itemIndex >= 0 && pending.itemIndex < cb->count() ? pending.itemIndex : -1);
      if (cb->isEditable() && pending.itemIndex < 0) cb->setEditText(text);
    }
  }
  // A label sizes itself to its caption: with no stored width it is as wide
  // as its caption, not the class's default width that would cut it.
  if (c->kind == Kind::Label && pending.autoSize && !pending.widthGiven) {
    // The label's hint width for its caption, clamped to 1..kMaxStoredControlSide.
    const int wanted = static_cast<QLabel*>(w.get())->sizeHint().width();
    w->resize(std::clamp(wanted, 1, kMaxStoredControlSide), w->height());
  }
  if (!extra.isEmpty()) w->setProperty(kExtraProp, extra);
  // Child controls: only a panel holds any.
  while (true) {
    if (r.AtEnd()) return nullptr;
    if (r.EndOfList()) break;
    if (c->kind != Kind::Panel) return nullptr;
    QWidget* child = readObject(r, st, w.get(), depth + 1, QByteArray());
    if (!child) return nullptr;
    child->show();  // shown inside its panel
  }
  return w.release();
}

// ---- writing ------------------------------------------------------------------------

void writeObject(PropertyWriter& pw, const QWidget* w, const ControlClass& c, bool top) {
  // Writes in the reader's order: class and object name, place, size, caption, kind-specific
  // values, Enabled, the kept bytes, the end of properties, then the children and the end of the
  // children list.
  pw.WritePropName(c.name);
  pw.WritePropName(w->objectName().toLatin1());
  const auto writeInt = [&](const char* name, std::int64_t v) {
    pw.WritePropName(name);
    pw.WriteInteger(v);
  };
  if (top) {
    // A top-level control writes its kept stored place (0 when none was stored), not where it is
    // shown.
    writeInt("Left", w->property(kLeftProp).toInt());
    writeInt("Top", w->property(kTopProp).toInt());
  } else {
    writeInt("Left", w->x());
    writeInt("Top", w->y());
  }
  writeInt("Width", w->width());
  writeInt("Height", w->height());
  // An empty caption is not written, and reading it back leaves the default empty caption.
  if (hasCaption(c.kind)) {
    const QString s = captionOf(w, c.kind);
    if (!s.isEmpty()) {
      pw.WritePropName("Caption");
      pw.WriteString(s);
    }
  }
  const auto writeStrings = [&](const char* name, const QStringList& list) {
    // An empty list is not written at all.
    if (list.isEmpty()) return;
    pw.WritePropName(name);
    pw.WriteListBegin();
    for (const QString& s : list) pw.WriteString(s);
    pw.WriteListEnd();
  };
  switch (c.kind) {
    case Kind::Edit: {
      const QString s = static_cast<const QLineEdit*>(w)->text();
      if (!s.isEmpty()) {
        pw.WritePropName("Text");
        pw.WriteString(s);
      }
      break;
    }
    case Kind::CheckBox:
    case Kind::RadioButton:
      if (static_cast<const QAbstractButton*>(w)->isChecked()) {
        pw.WritePropName("Checked");
        pw.WriteBoolean(true);
      }
      break;
    case Kind::Memo: {
      const int a = w->property(kAlignProp).toInt();
      if (a == 1 || a == 2) {
        pw.WritePropName("Alignment");
        pw.WriteIdent(a == 1 ? "taRightJustify" : "taCenter");
      }
      const QString text = static_cast<const QPlainTextEdit*>(w)->toPlainText();
      // Split on newlines, so text "a\nb" is written as two strings.
      if (!text.isEmpty()) writeStrings("Lines.Strings", text.split(QLatin1Char('\n')));
      break;
    }
    case Kind::ListBox: {
      const auto* lb = static_cast<const QListWidget*>(w);
      QStringList items;
      for (int i = 0; i < lb->count(); ++i) items << lb->item(i)->text();
      // ItemIndex comes before the items here; the reader defers it, so the order is harmless.
      if (lb->currentRow() >= 0) writeInt("ItemIndex", lb->currentRow());
      writeStrings("Items.Strings", items);
      break;
    }
    case Kind::ComboBox: {
      const auto* cb = static_cast<const QComboBox*>(w);
      QStringList items;
      for (int i = 0; i < cb->count(); ++i) items << cb->itemText(i);
      // Text comes before Items.Strings; the reader's item handling keeps the edit text across the
      // item list.
      if (cb->isEditable() && !cb->currentText().isEmpty()) {
        pw.WritePropName("Text");
        pw.WriteString(cb->currentText());
      }
      if (cb->currentIndex() >= 0) writeInt("ItemIndex", cb->currentIndex());
      writeStrings("Items.Strings", items);
      break;
    }
    default: break;
  }
  // WA_ForceDisabled is set only when the widget itself was disabled, so a child that is disabled
  // only through its panel is not written as disabled.
  if (w->testAttribute(Qt::WA_ForceDisabled)) {
    pw.WritePropName("Enabled");
    pw.WriteBoolean(false);
  }
  // The kept properties go last, as they were read; writeObject emits none of them itself, so none
  // are duplicated.
  pw.bytes() += w->property(kExtraProp).toByteArray();
  // Ends the properties; the reader sees this as an empty name.
  pw.WriteListEnd();
  if (c.kind == Kind::Panel) {
    for (const QObject* o : w->children()) {
      const auto* child = qobject_cast<const QWidget*>(o);
      // Only children tagged with a class are written; other widgets inside a panel are left out,
      // as they are in fitsReading.
      if (!child || !child->property(kClassProp).isValid()) continue;
      if (const ControlClass* cc = classOf(child)) writeObject(pw, child, *cc, false);
    }
  }
  // Ends the children list, which for a non-panel follows at once, as the reader requires.
  pw.WriteListEnd();
}

// Whether the reader would take W (and its children) as it is written:
// sizes, places, lines and items within its limits.
bool fitsReading(const QWidget* w, const ControlClass& c, bool top, int depth, int& components) {
  // Uses the same depth and component limits as readObject, with one counter shared across the
  // tree; the stream's byte size is checked separately by ControlFitsReadingLimits.
  if (depth > kMaxDepth || ++components > kMaxComponents) return false;
  const auto side = [](int v) { return v >= 0 && v <= kMaxStoredControlSide; };
  const auto place = [](int v) { return v >= -kMaxPosition && v <= kMaxPosition; };
  if (!side(w->width()) || !side(w->height())) return false;
  const int left = top ? w->property(kLeftProp).toInt() : w->x();
  const int topPlace = top ? w->property(kTopProp).toInt() : w->y();
  if (!place(left) || !place(topPlace)) return false;
  switch (c.kind) {
    case Kind::Memo: {
      const QString text = static_cast<const QPlainTextEdit*>(w)->toPlainText();
      // Counts lines as newlines plus one, matching the split in writeObject.
      if (!text.isEmpty() && text.count(QLatin1Char('\n')) + 1 > kMaxControlMemoLines) return false;
      break;
    }
    case Kind::ListBox:
      if (static_cast<const QListWidget*>(w)->count() > kMaxControlListItems) return false;
      break;
    case Kind::ComboBox:
      if (static_cast<const QComboBox*>(w)->count() > kMaxControlListItems) return false;
      break;
    default: break;
  }
  if (c.kind == Kind::Panel) {
    for (const QObject* o : w->children()) {
      const auto* child = qobject_cast<const QWidget*>(o);
      if (!child || !child->property(kClassProp).isValid()) continue;
      if (const ControlClass* cc = classOf(child); cc && !fitsReading(child, *cc, false, depth + 1, components))
        return false;
    }
  }
  return true;
}

}  // namespace

// True only for names in kClasses.
bool IsRegisteredControlClass(const QByteArray& className) { return findClass(className) != nullptr; }

QByteArray RVControlClassName(const QWidget* control) {
  const ControlClass* c = classOf(control);
  return c ? QByteArray(c->name) : QByteArray();
}

QWidget* CreateRegisteredControl(const QByteArray& className, QWidget* parent) {
  const ControlClass* c = findClass(className);
  return c ? createOf(*c, parent) : nullptr;
}

// The "TPF0" signature followed by the top-level object; empty for a widget of no registered
// class.
QByteArray SaveControlToStream(const QWidget* control) {
  const ControlClass* c = classOf(control);
  if (!c) return {};
  QByteArray out("TPF0");
  PropertyWriter pw(out);
  writeObject(pw, control, *c, true);
  return out;
}

// Saves the control once more to measure its byte size, after the cheaper tree check passes.
bool ControlFitsReadingLimits(const QWidget* control) {
  const ControlClass* c = classOf(control);
  if (!c) return true;
  int components = 0;
  return fitsReading(control, *c, true, 0, components) && SaveControlToStream(control).size() <= kMaxControlStreamBytes;
}

QWidget* LoadControlFromStream(const QByteArray& data, const QByteArray& className, QWidget* parent) {
  // The signature and size are checked before parsing; the reader starts just after the 4-byte
  // signature.
  if (!data.startsWith("TPF0") || data.size() > kMaxControlStreamBytes) return nullptr;
  PropertyReader r(data, 4);
  LoadState st{data};
  QWidget* w = readObject(r, st, parent, 0, className);
  // A widget can come back while the reader is in an error state; it is deleted and null is
  // returned.
  if (w && !r.ok()) {
    delete w;
    return nullptr;
  }
  return w;
}

bool RVFSaveControl(const QWidget* control, QByteArray& hexText) {
  const QByteArray bytes = SaveControlToStream(control);
  hexText = RVFStreamToHex(bytes);
  // False for a widget of no registered class, in which case hexText holds the hex form of
  // nothing.
  return !bytes.isEmpty();
}

void RVFSaveControlBinary(QByteArray& stream, const QWidget* control) {
  const QByteArray bytes = SaveControlToStream(control);
  const quint32 n = static_cast<quint32>(bytes.size());
  // Little-endian 4-byte length, written even for an empty stream, which then stores a length of
  // 0.
  const char len[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
  stream.append(len, 4);
  stream += bytes;
}

bool RVFLoadControl(const QByteArray& hexText, QWidget*& control, const QByteArray& className, QWidget* parent) {
  control = nullptr;
  QByteArray bytes;
  if (!RVFHexToStream(hexText, bytes)) return false;
  control = LoadControlFromStream(bytes, className, parent);
  // True once the hex decodes, even when the control could not be read and is null.
  return true;
}

bool RVFLoadControlBinary(const QByteArray& data, QWidget*& control, const QByteArray& className, QWidget* parent) {
  // Always true; a failed read shows only as a null control.
  control = LoadControlFromStream(data, className, parent);
  return true;
}

}  // namespace tavolin
