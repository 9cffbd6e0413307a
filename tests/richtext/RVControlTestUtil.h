#pragma once
// Stored controls for tests: streamed objects ("TPF0" ...) written property
// by property, and RVF documents holding them as records with their bodies.

#include <QAbstractButton>
#include <QByteArray>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <ostream>
#include <vector>

#include "platform/PropertyStream.h"
#include "richtext/controls/RVCtrlStream.h"
#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/style/RVStyle.h"
#include "richtext/RVDocTestUtil.h"

namespace tavolin::test {

// One streamed object: class, name, then properties written by the caller.
struct Stream {
  QByteArray bytes{"TPF0"};
  PropertyWriter w{bytes};
  Stream(const QByteArray& cls, const QByteArray& name) {
    w.WritePropName(cls);
    w.WritePropName(name);
  }
  Stream& Int(const QByteArray& name, qint64 v) {
    w.WritePropName(name);
    w.WriteInteger(v);
    return *this;
  }
  Stream& Str(const QByteArray& name, const QString& v) {
    w.WritePropName(name);
    w.WriteString(v);
    return *this;
  }
  Stream& Bool(const QByteArray& name, bool v) {
    w.WritePropName(name);
    w.WriteBoolean(v);
    return *this;
  }
  Stream& Strings(const QByteArray& name, const QStringList& list) {
    w.WritePropName(name);
    w.WriteListBegin();
    for (const QString& s : list) w.WriteString(s);
    w.WriteListEnd();
    return *this;
  }
  Stream& Size(int width, int height) { return Int("Width", width).Int("Height", height); }
  // Ends the properties and the (childless) object.
  QByteArray End() {
    w.WriteListEnd();
    w.WriteListEnd();
    return bytes;
  }
};

struct StoredControl {
  StoredControl(QByteArray n, QByteArray c, QByteArray b, QList<QByteArray> e = {})
      : name(std::move(n)), cls(std::move(c)), body(std::move(b)), extra(std::move(e)) {}
  QByteArray name, cls, body;
  QList<QByteArray> extra;  // extra-property lines
};

// A document of "before", the controls (each stored with its body,
// hexadecimal or binary), "after"; written with Style (the test style sheet
// when null) and the document's default RVF options plus Options.
inline QByteArray rvfWith(const QList<StoredControl>& controls, bool binary = false, quint32 options = 0,
                          TRVStyle* style = nullptr) {
  const std::unique_ptr<TRVStyle> own = style ? nullptr : MakeStyleSheet();
  TCustomRVData d;
  d.SetRVStyle(style ? style : own.get());
  d.SetRVFOptions(d.GetRVFOptions() | options);
  d.AddTextItem("before", 0, 0);
  for (const StoredControl& c : controls) {
    auto* raw = new TRVRawRecordItemInfo(&d, rvsComponent);
    raw->ParaNo = -1;
    raw->HeaderTail = "0";
    raw->RecordReadMode = binary ? 2 : 0;
    raw->Lines = {{false, c.cls}};
    for (const QByteArray& e : c.extra) raw->Lines.append({false, e});
    raw->Lines.append({binary, binary ? c.body : c.body.toHex().toUpper()});
    d.AppendItem(c.name, raw);
  }
  d.AddTextItem("after", 0, -1);
  QByteArray out;
  d.SaveRVF(out);
  return out;
}

// One stored control of every class of the list, with texts, sizes, a
// disabled button, a checked box, a current row and a label in a panel.
inline QList<StoredControl> OneControlOfEveryClass() {
  const QByteArray panel = [] {
    Stream s("TPanel", "Panel1");
    s.Size(150, 60).Str("Caption", "Box");
    s.w.WriteListEnd();  // the panel's properties end; a label inside it
    s.w.WritePropName("TLabel");
    s.w.WritePropName("Label1");
    s.w.WritePropName("Left");
    s.w.WriteInteger(7);
    s.w.WritePropName("Top");
    s.w.WriteInteger(9);
    s.w.WritePropName("Caption");
    s.w.WriteString(QStringLiteral("Inside"));
    s.w.WriteListEnd();
    s.w.WriteListEnd();
    s.w.WriteListEnd();
    return s.bytes;
  }();
  const QList<StoredControl> all = {
      {"B", "TButton", Stream("TButton", "B").Size(80, 26).Str("Caption", "Go").Bool("Enabled", false).End()},
      {"E", "TEdit", Stream("TEdit", "E").Size(100, 21).Str("Text", QStringLiteral("caf\u00e9")).End()},
      {"M", "TMemo", Stream("TMemo", "M").Size(120, 60).Strings("Lines.Strings", {"a", "b c"}).End()},
      {"P", "TPanel", panel},
      {"C", "TCheckBox", Stream("TCheckBox", "C").Size(90, 17).Str("Caption", "Yes").Bool("Checked", true).End()},
      {"R", "TRadioButton", Stream("TRadioButton", "R").Size(90, 17).Str("Caption", "One").End()},
      {"L", "TLabel", Stream("TLabel", "L").Size(40, 13).Str("Caption", "Name:").End()},
      {"LB", "TListBox",
       Stream("TListBox", "LB").Size(100, 80).Int("ItemIndex", 1).Strings("Items.Strings", {"x", "y"}).End()},
      {"CB", "TComboBox",
       Stream("TComboBox", "CB").Size(110, 21).Str("Text", "y").Strings("Items.Strings", {"x", "y"}).End()},
  };
  return all;
}

// What a live control shows: its class, size and text (a list's count and
// current row, a combo box's text and count, a panel's label and its
// place, a check mark as "*", " disabled" when disabled).
struct ControlSummary {
  QByteArray cls;
  QSize size;
  QString text;
  bool operator==(const ControlSummary&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const ControlSummary& s) {
    return os << s.cls.constData() << " " << s.size.width() << "x" << s.size.height() << " \""
              << s.text.toStdString() << "\"";
  }
};

inline ControlSummary SummarizeControl(const QWidget* w) {
  QString text;
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text() + (b->isChecked() ? "*" : "");
  else if (auto* e = qobject_cast<const QLineEdit*>(w)) text = e->text();
  else if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) text = m->toPlainText();
  else if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  else if (auto* lb = qobject_cast<const QListWidget*>(w))
    text = QString::number(lb->count()) + "@" + QString::number(lb->currentRow());
  else if (auto* cb = qobject_cast<const QComboBox*>(w))
    text = cb->currentText() + "/" + QString::number(cb->count());
  else if (auto* label = w->findChild<QLabel*>()) text = label->text() + "@" + QString::number(label->x());
  if (!w->isEnabled()) text += " disabled";
  return {RVControlClassName(w), w->size(), text};
}

// The live controls of a document's top level in order; a control item
// without a widget counts as a stand-in "(stand-in)".
inline std::vector<ControlSummary> SummarizeControls(const TCustomRVData& d) {
  std::vector<ControlSummary> out;
  for (int i = 0; i < d.ItemCount(); ++i) {
    auto* item = dynamic_cast<const TRVControlItemInfo*>(d.GetItem(i));
    if (!item) continue;
    if (const QWidget* w = item->Control()) out.push_back(SummarizeControl(w));
    else out.push_back({item->ControlClassName, QSize(), QStringLiteral("(stand-in)")});
  }
  return out;
}

}  // namespace tavolin::test
