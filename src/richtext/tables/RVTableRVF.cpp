// The table's RVF record: a header, the item text, the extra properties, a
// "1" line and the table body, which is the table streamed as a component
// (a wrapper whose property "T" is the table, whose property "C" holds the
// cell grid and whose "RowVAlign" the rows' alignment) in the binary
// property stream.

#include <QtEndian>

#include "platform/PropertyStream.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/io/RVStreamNames.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/tables/RVTable.h"

namespace tavolin {

namespace {

using Names = RVIdentNames;
// These are identifier lists used in the stream in place of numbers. Set members map to the
// Options and PrintOptions bits through SetMembers and SetBits, and enum values map through
// IdentOfValue and ValueOfIdent.
const Names kOptionNames = {"rvtoEditing",         "rvtoRowSizing",
                            "rvtoColSizing",       "rvtoRowSelect",
                            "rvtoColSelect",       "rvtoRTFSaveCellPixelBestWidth",
                            "rvtoRTFAllowAutofit", "rvtoHideGridLines",
                            "rvtoOverlappingCorners", "rvtoCellBelowBorders",
                            "rvtoIgnoreContentWidth", "rvtoIgnoreContentHeight"};
const Names kPrintOptionNames = {"rvtoHalftoneBorders", "rvtoRowsSplit", "rvtoWhiteBackground"};
const Names kBorderStyleNames = {"rvtbRaised", "rvtbLowered", "rvtbColor", "rvtbRaisedColor",
                                 "rvtbLoweredColor"};
const Names kVAlignNames = {"rvcTop", "rvcMiddle", "rvcBottom", "rvcVDefault"};
const Names kBackStyleNames = {"rvbsColor", "rvbsStretched", "rvbsTiled", "rvbsCentered"};

// Nested tables being read on this thread.
thread_local int gReadDepth = 0;

// A value past the list is written as the list's first.
QByteArray enumName(int value, const Names& names) { return IdentOfValue(value, names, names.begin()[0]); }

// An identifier of the list; the field keeps its value for any other.
void readEnum(PropertyReader& r, int& field, const Names& names) {
  // A failed read, or a name not in the list, leaves the field as it was.
  QByteArray ident;
  if (!r.ReadIdent(ident)) return;
  if (const int i = ValueOfIdent(ident, names); i >= 0) field = i;
}

// The bytes are always little-endian, whatever the host's byte order.
void writeLE32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

// A background picture: the class name and the picture's data, each with a
// 32-bit length.
QByteArray pictureBytes(const TRVGraphic& g) {
  // The layout is: a 32-bit little-endian length, the class name, then the picture in its binary
  // form.
  QByteArray out;
  writeLE32(out, quint32(g.ClassName.size()));
  out += g.ClassName;
  RVFSavePictureBinary(out, g);
  return out;
}

bool readPicture(const QByteArray& bytes, std::unique_ptr<TRVGraphic>& picture) {
  // The size check comes first, so bytes.size() - 4 below cannot be negative. The class name is
  // capped at 255 bytes and must fit inside the data.
  if (bytes.size() < 4) return false;
  const quint32 n = qFromLittleEndian<quint32>(bytes.constData());
  if (n > 255 || n > quint64(bytes.size() - 4)) return false;
  auto g = std::make_unique<TRVGraphic>(bytes.mid(4, n), QByteArray());
  qsizetype pos = 4 + n;
  // The picture must end exactly at the end of the bytes. A class that is neither registered nor
  // recognised by its data's signature is not an error: the result is true and picture stays null.
  if (!RVFLoadPictureBinary(bytes, pos, *g) || pos != bytes.size()) return false;
  if (TRVGraphic::IsRegisteredClass(g->ClassName) || TRVGraphic::HasKnownSignature(g->Data))
    picture = std::move(g);
  return true;
}

// The component header: an optional flags prefix, the class and the name.
bool readComponentHeader(PropertyReader& r) {
  // A byte whose high four bits are all set is a flags prefix. Bit 0x02 means a child position
  // follows, which is read and dropped.
  const auto b = static_cast<quint8>(r.PeekValueType());
  if ((b & 0xF0) == 0xF0) {
    r.ReadValueType();
    if (b & 0x02) {  // a child position follows
      std::int64_t pos = 0;
      if (!r.ReadInteger(pos)) return false;
    }
  }
  // The class name must not be empty. The component name is read and ignored.
  const QByteArray cls = r.ReadPropName();
  r.ReadPropName();
  return r.ok() && !cls.isEmpty();
}

// content: the cell's document, or its editor's while the cell is edited.
void writeCell(PropertyWriter& w, const TRVTableCellData& cell, const TCustomRVData& content) {
  // The class is "TD" and the name is empty. Each property is written only when it differs from
  // its default, and a visible side is written only when it is false, so readCell leaves
  // everything unwritten as the new cell already has it.
  w.WritePropName("TD");
  w.WritePropName("");
  auto color = [&](const char* name, TColor v, TColor def) {
    if (v == def) return;
    w.WritePropName(name);
    w.WriteColor(v);
  };
  auto integer = [&](const char* name, qint32 v, qint32 def) {
    if (v == def) return;
    w.WritePropName(name);
    w.WriteInteger(v);
  };
  color("C.Color", cell.Color, clNone);
  color("C.BorderColor", cell.BorderColor, clNone);
  color("C.BorderLightColor", cell.BorderLightColor, clNone);
  integer("C.BestWidth", cell.BestWidth, 0);
  integer("C.BestHeight", cell.BestHeight, 0);
  const TRVBooleanRect& vb = cell.VisibleBorders;
  const std::pair<const char*, bool> sides[] = {{"C.VisibleBorders.Left", vb.Left},
                                                {"C.VisibleBorders.Right", vb.Right},
                                                {"C.VisibleBorders.Top", vb.Top},
                                                {"C.VisibleBorders.Bottom", vb.Bottom}};
  for (const auto& [name, v] : sides)
    if (!v) {
      w.WritePropName(name);
      w.WriteBoolean(false);
    }
  if (cell.VAlign != rvcVDefault) {
    w.WritePropName("C.VAlign");
    w.WriteIdent(enumName(cell.VAlign, kVAlignNames));
  }
  if (cell.BackgroundStyle != rvbsColor) {
    w.WritePropName("C.BackgroundStyle");
    w.WriteIdent(enumName(cell.BackgroundStyle, kBackStyleNames));
  }
  if (!cell.BackgroundImageFileName.isEmpty()) {
    w.WritePropName("C.BackgroundImageFileName");
    w.WriteString(cell.BackgroundImageFileName);
  }
  color("C.TVLBColor", cell.TVLBColor, clNone);
  color("C.TVLLColor", cell.TVLLColor, clNone);
  color("C.TVLDColor", cell.TVLDColor, clNone);
  // A cell without content stores no C.Data at all.
  if (TRVTableCellData::DocHasContent(content, true)) {
    QByteArray data;
    if (&content != &cell) {
      // An edited cell's items are in its editor, a document of its own whose
      // settings were copied when editing began: they are written as the
      // cell itself would be, with its document's settings of now (no style
      // sheet or document properties of a whole document).
      struct AsCell {
        // The editor's options and flags are swapped for the cell's only while the write runs. The
        // destructor puts them back, even if the save throws.
        TCustomRVData& d;
        const quint32 options;
        const int flags;
        AsCell(TCustomRVData& edited, const TRVTableCellData& c)
            : d(edited), options(edited.GetRVFOptions()), flags(edited.GetFlags()) {
          d.SetRVFOptions(c.GetRVFOptions());
          d.SetFlags(c.GetFlags());
        }
        ~AsCell() {
          d.SetRVFOptions(options);
          d.SetFlags(flags);
        }
      } asCell(const_cast<TCustomRVData&>(content), cell);
      content.SaveRVFToStreamSized(data);
    } else {
      content.SaveRVFToStreamSized(data);
    }
    w.WritePropName("C.Data");
    w.WriteBinary(data);
  }
  if (cell.BackgroundImage()) {
    w.WritePropName("C.BackgroundImg");
    w.WriteBinary(pictureBytes(*cell.BackgroundImage()));
  }
  w.WriteListEnd();  // properties
  w.WriteListEnd();  // children
}

}  // namespace

QByteArray TRVTableItemInfo::SaveBody() const { return SaveBody(0, 0, Rows.Count() - 1, Rows.ColCount() - 1); }

QByteArray TRVTableItemInfo::SaveBody(int top, int left, int bottom, int right) const {
  const int m = Rows.Count(), n = Rows.ColCount();
  // A range covering the whole grid needs none of the shape checks that follow.
  const bool whole = top == 0 && left == 0 && bottom == m - 1 && right == n - 1;
  if (!whole) {
    if (top < 0 || left < 0 || top > bottom || left > right || bottom >= m || right >= n) return {};
    // Every position inside is covered by exactly one cell that starts there
    // and stays there.
    qint64 area = 0;
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        if (const TRVTableCellData* cell = Rows.Cell(r, c)) {
          // No cell may leave the range: for rows 0 to 1, a cell at (1,0) spanning 2 rows would
          // reach row 2 and is rejected.
          if (cell->SpannedRows < 1 || cell->SpannedColumns < 1 || cell->SpannedRows > bottom - r + 1 ||
              cell->SpannedColumns > right - c + 1)
            return {};
          area += qint64(cell->SpannedRows) * cell->SpannedColumns;
        }
    // The cells inside cannot leave it, so a sum of areas equal to the range's area means no
    // position inside is covered from outside or left empty. For example, a 2 × 2 range holding
    // one 2 × 2 cell has area 4. An empty result means failure, and LoadBody rejects it for
    // lacking "TPF0".
    if (area != qint64(bottom - top + 1) * (right - left + 1)) return {};
  }
  // The edited cell's items live in its editor, which stays open: they are
  // written from there.
  QByteArray out("TPF0");
  PropertyWriter w(out);
  w.WritePropName("TRVTableSW");
  w.WritePropName("");
  // Options are written only when they differ from this default set, and print options only when
  // they differ from rvtoHalftoneBorders | rvtoRowsSplit.
  const quint16 defOptions = rvtoEditing | rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
  if (Options != defOptions) {
    w.WritePropName("T.Options");
    w.WriteSet(SetMembers(Options, kOptionNames));
  }
  if (PrintOptions != (rvtoHalftoneBorders | rvtoRowsSplit)) {
    w.WritePropName("T.PrintOptions");
    w.WriteSet(SetMembers(PrintOptions, kPrintOptionNames));
  }
  auto integer = [&](const char* name, qint32 v, qint32 def) {
    if (v == def) return;
    w.WritePropName(name);
    w.WriteInteger(v);
  };
  auto color = [&](const char* name, TColor v, TColor def) {
    if (v == def) return;
    w.WritePropName(name);
    w.WriteColor(v);
  };
  auto ident = [&](const char* name, int v, int def, const Names& names) {
    if (v == def) return;
    w.WritePropName(name);
    w.WriteIdent(enumName(v, names));
  };
  auto separator = [&](const char* name, const QString& v) {
    w.WritePropName(name);
    w.WriteString(v);
  };
  auto boolean = [&](const char* name, bool v) {
    if (!v) return;
    w.WritePropName(name);
    w.WriteBoolean(v);
  };
  integer("T.BestWidth", BestWidth, 0);
  color("T.Color", Color, clWindow);
  ident("T.BackgroundStyle", BackgroundStyle, rvbsColor, kBackStyleNames);
  integer("T.HeadingRowCount", HeadingRowCount, 0);
  // The separators are written also when empty: a new table's are not.
  separator("T.TextRowSeparator", TextRowSeparator);
  separator("T.TextColSeparator", TextColSeparator);
  integer("T.BorderWidth", BorderWidth, 0);
  color("T.BorderColor", BorderColor, clWindowText);
  color("T.BorderLightColor", BorderLightColor, clBtnHighlight);
  ident("T.BorderStyle", BorderStyle, rvtbRaised, kBorderStyleNames);
  integer("T.BorderVSpacing", BorderVSpacing, 2);
  integer("T.BorderHSpacing", BorderHSpacing, 2);
  integer("T.CellBorderWidth", CellBorderWidth, 0);
  color("T.CellBorderColor", CellBorderColor, clWindowText);
  color("T.CellBorderLightColor", CellBorderLightColor, clBtnHighlight);
  integer("T.CellPadding", CellPadding, 1);
  ident("T.CellBorderStyle", CellBorderStyle, rvtbLowered, kBorderStyleNames);
  integer("T.VRuleWidth", VRuleWidth, 0);
  color("T.VRuleColor", VRuleColor, clWindowText);
  integer("T.HRuleWidth", HRuleWidth, 0);
  color("T.HRuleColor", HRuleColor, clWindowText);
  integer("T.CellVSpacing", CellVSpacing, 2);
  integer("T.CellHSpacing", CellHSpacing, 2);
  boolean("T.VOutermostRule", VOutermostRule);
  boolean("T.HOutermostRule", HOutermostRule);
  if (backgroundImage_) {
    w.WritePropName("T.BackgroundImg");
    w.WriteBinary(pictureBytes(*backgroundImage_));
  }
  // The cells; positions covered by a merged cell are skipped.
  w.WritePropName("C");
  // The column count follows only when there are rows, which matches LoadBody reading cols only
  // for rows > 0.
  w.WriteInteger(bottom - top + 1);
  if (bottom >= top) w.WriteInteger(right - left + 1);
  w.WriteListBegin();
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      if (const TRVTableCellData* cell = Rows.Cell(r, c)) {
        // The column span is written before the row span; LoadBody reads them in the same order.
        w.WriteInteger(cell->SpannedColumns);
        w.WriteInteger(cell->SpannedRows);
        writeCell(w, *cell, LayoutData(*cell));
      }
  w.WriteListEnd();
  bool rowVAlign = false;
  // RowVAlign is written only when some row's alignment is not rvcTop.
  for (int r = top; r <= bottom; ++r) rowVAlign |= Rows.GetItem(r)->VAlign != rvcTop;
  if (rowVAlign) {
    w.WritePropName("RowVAlign");
    w.WriteListBegin();
    for (int r = top; r <= bottom; ++r) w.WriteInteger(Rows.GetItem(r)->VAlign);
    w.WriteListEnd();
  }
  w.WriteListEnd();  // properties
  w.WriteListEnd();  // children
  return out;
}

namespace {

// Reads one cell's holder component into cell.
bool readCell(PropertyReader& r, TRVTableCellData& cell, TCustomRVData* rvData) {
  // Properties are read until an empty name. Unknown names are skipped, and a failed skip fails
  // the cell.
  if (!readComponentHeader(r)) return false;
  for (;;) {
    const QByteArray name = r.ReadPropName();
    if (!r.ok()) return false;
    if (name.isEmpty()) break;
    qint32 v = 0;
    if (name == "C.Color") r.ReadColor(cell.Color);
    else if (name == "C.BorderColor") r.ReadColor(cell.BorderColor);
    else if (name == "C.BorderLightColor") r.ReadColor(cell.BorderLightColor);
    else if (name == "C.TVLBColor") r.ReadColor(cell.TVLBColor);
    else if (name == "C.TVLLColor") r.ReadColor(cell.TVLLColor);
    else if (name == "C.TVLDColor") r.ReadColor(cell.TVLDColor);
    else if (name == "C.BestWidth") { if (r.ReadInt32(v)) cell.BestWidth = v; }
    else if (name == "C.BestHeight") { if (r.ReadInt32(v)) cell.BestHeight = v; }
    else if (name == "C.VisibleBorders.Left") r.ReadBoolean(cell.VisibleBorders.Left);
    else if (name == "C.VisibleBorders.Right") r.ReadBoolean(cell.VisibleBorders.Right);
    else if (name == "C.VisibleBorders.Top") r.ReadBoolean(cell.VisibleBorders.Top);
    else if (name == "C.VisibleBorders.Bottom") r.ReadBoolean(cell.VisibleBorders.Bottom);
    else if (name == "C.VAlign") readEnum(r, cell.VAlign, kVAlignNames);
    else if (name == "C.BackgroundStyle") readEnum(r, cell.BackgroundStyle, kBackStyleNames);
    else if (name == "C.BackgroundImageFileName") r.ReadString(cell.BackgroundImageFileName);
    else if (name == "C.Data") {
      QByteArray data;
      if (!r.ReadBinary(data)) return false;
      qsizetype pos = 0;
      // The host's warnings are taken before the cell loads and merged back after it, so a warning
      // raised earlier survives whatever the cell's load leaves there.
      const quint8 warnings = rvData ? rvData->GetRVFWarnings() : 0;
      // The nested record must use up its bytes exactly; leftover data fails the cell.
      const bool ok = cell.LoadRVFFromStreamSized(data, pos) && pos == data.size();
      if (rvData) rvData->SetRVFWarnings(warnings | rvData->GetRVFWarnings());
      if (!ok) return false;
    } else if (name == "C.BackgroundImg") {
      QByteArray data;
      std::unique_ptr<TRVGraphic> picture;
      if (!r.ReadBinary(data) || !readPicture(data, picture)) return false;
      cell.SetBackgroundImage(picture.get());
    } else if (!r.SkipValue()) {
      return false;
    }
  }
  // The empty name ended the properties; this list end closes the children, of which there are
  // none.
  return r.EndOfList() && r.ok();  // no children
}

}  // namespace

bool TRVTableItemInfo::LoadBody(const QByteArray& body, TCustomRVData* rvData) {
  // The guard undoes the increment on every return path.
  struct DepthGuard {
    DepthGuard() { ++gReadDepth; }
    ~DepthGuard() { --gReadDepth; }
  } guard;
  // A selection of cells names positions of the grid that goes now.
  if (State & rvtsSelExists) Deselect();
  Rows.Clear();
  // Properties the body leaves out have their defaults (an undo step brings
  // back a property that was set since).
  resetProperties();
  // Clearing and reset have already happened, so a rejected body leaves an empty table with
  // default properties.
  if (gReadDepth > rvMaxTableNesting || !body.startsWith("TPF0")) return false;
  TCustomRVData* const savedHost = Rows.HostRVData;
  // Cells find the style sheet and the reader's settings through the host.
  if (rvData) Rows.HostRVData = rvData;
  PropertyReader r(body, 4);
  bool ok = readComponentHeader(r);
  std::vector<int> rowVAligns;
  bool cellsRead = false;
  while (ok) {
    const QByteArray name = r.ReadPropName();
    if (!r.ok()) {
      ok = false;
      break;
    }
    if (name.isEmpty()) break;
    qint32 v = 0;
    QList<QByteArray> set;
    if (name == "T.Options") { if (r.ReadSet(set)) Options = quint16(SetBits(set, kOptionNames)); }
    else if (name == "T.PrintOptions") { if (r.ReadSet(set)) PrintOptions = quint8(SetBits(set, kPrintOptionNames)); }
    else if (name == "T.BestWidth") { if (r.ReadInt32(v)) BestWidth = v; }
    else if (name == "T.Color") r.ReadColor(Color);
    else if (name == "T.BackgroundStyle") readEnum(r, BackgroundStyle, kBackStyleNames);
    else if (name == "T.HeadingRowCount") { if (r.ReadInt32(v)) HeadingRowCount = std::max(0, v); }
    else if (name == "T.TextRowSeparator") r.ReadString(TextRowSeparator);
    else if (name == "T.TextColSeparator") r.ReadString(TextColSeparator);
    else if (name == "T.BorderWidth") { if (r.ReadInt32(v)) BorderWidth = v; }
    else if (name == "T.BorderColor") r.ReadColor(BorderColor);
    else if (name == "T.BorderLightColor") r.ReadColor(BorderLightColor);
    else if (name == "T.BorderStyle") readEnum(r, BorderStyle, kBorderStyleNames);
    else if (name == "T.BorderVSpacing") { if (r.ReadInt32(v)) BorderVSpacing = v; }
    else if (name == "T.BorderHSpacing") { if (r.ReadInt32(v)) BorderHSpacing = v; }
    else if (name == "T.CellBorderWidth") { if (r.ReadInt32(v)) CellBorderWidth = v; }
    else if (name == "T.CellBorderColor") r.ReadColor(CellBorderColor);
    else if (name == "T.CellBorderLightColor") r.ReadColor(CellBorderLightColor);
    else if (name == "T.CellPadding") { if (r.ReadInt32(v)) CellPadding = v; }
    else if (name == "T.CellBorderStyle") readEnum(r, CellBorderStyle, kBorderStyleNames);
    else if (name == "T.VRuleWidth") { if (r.ReadInt32(v)) VRuleWidth = v; }
    else if (name == "T.VRuleColor") r.ReadColor(VRuleColor);
    else if (name == "T.HRuleWidth") { if (r.ReadInt32(v)) HRuleWidth = v; }
    else if (name == "T.HRuleColor") r.ReadColor(HRuleColor);
    else if (name == "T.CellVSpacing") { if (r.ReadInt32(v)) CellVSpacing = v; }
    else if (name == "T.CellHSpacing") { if (r.ReadInt32(v)) CellHSpacing = v; }
    else if (name == "T.VOutermostRule") r.ReadBoolean(VOutermostRule);
    else if (name == "T.HOutermostRule") r.ReadBoolean(HOutermostRule);
    else if (name == "T.BackgroundImg") {
      QByteArray data;
      std::unique_ptr<TRVGraphic> picture;
      ok = r.ReadBinary(data) && readPicture(data, picture);
      if (ok) SetBackgroundImage(picture.get());
    } else if (name == "C") {
      if (cellsRead) {
        ok = false;
        break;
      }
      cellsRead = true;
      std::int64_t rows = 0, cols = 0;
      // The grid is capped before anything is allocated. Its positions are not
      // bounded by the bytes left: a merged cell covers many and stores one.
      ok = r.ReadInteger(rows) && rows >= 0 && rows <= rvMaxTableCells;
      if (ok && rows > 0) ok = r.ReadInteger(cols) && cols >= 1 && cols <= rvMaxTableCells;
      // Both counts are already capped at rvMaxTableCells, so their 64-bit product cannot
      // overflow. The cells must come as a list.
      if (ok) ok = rows * cols <= rvMaxTableCells && r.ReadValueType() == vaList;
      if (!ok) break;
      const int m = int(rows), n = int(cols);
      // The grid is filled with empty positions first, so PutCell can place each cell at its
      // column.
      for (int k = 0; k < m; ++k) {
        TRVTableRow* row = Rows.Insert(k, 0);
        for (int c = 0; c < n; ++c) row->InsertEmpty(c);
      }
      // This marks which positions merged cells cover. For example, in a 2 × 3 grid a first cell
      // with spans 2 and 2 covers (0,0), (0,1), (1,0) and (1,1), so the next cells read go at
      // (0,2) and then (1,2).
      std::vector<bool> covered(size_t(m) * size_t(n), false);
      for (int rr = 0; rr < m && ok; ++rr)
        for (int cc = 0; cc < n && ok; ++cc) {
          if (covered[size_t(rr) * n + cc]) continue;
          std::int32_t cs = 0, rs = 0;
          // "Wrong end of cells list", or spans that leave the grid or overlap.
          ok = r.PeekValueType() != vaNull && r.ReadInt32(cs) && r.ReadInt32(rs) && cs >= 1 &&
               rs >= 1 && cs <= n - cc && rs <= m - rr;
          for (int a = rr; ok && a < rr + rs; ++a)
            for (int b = cc; ok && b < cc + cs; ++b) {
              if (covered[size_t(a) * n + b]) ok = false;
              covered[size_t(a) * n + b] = true;
            }
          if (!ok) break;
          auto* cell = new TRVTableCellData(Rows.GetItem(rr));
          Rows.GetItem(rr)->PutCell(cc, cell);
          cell->SpannedColumns = cs;
          cell->SpannedRows = rs;
          ok = readCell(r, *cell, rvData);
        }
      // Once every position has its cell, the list must end, so any extra cell fails the body.
      if (ok) ok = r.EndOfList();
    } else if (name == "RowVAlign") {
      // Alignments outside rvcTop..rvcVDefault are stored as rvcTop, and the number of entries is
      // capped.
      ok = r.ReadValueType() == vaList;
      while (ok && !r.EndOfList()) {
        std::int64_t a = 0;
        ok = r.ReadInteger(a) && rowVAligns.size() < size_t(rvMaxTableCells);
        rowVAligns.push_back(a >= rvcTop && a <= rvcVDefault ? int(a) : rvcTop);
      }
    } else {
      ok = r.SkipValue();
    }
  }
  // The body must have held a "C" grid and must close its property list.
  ok = ok && r.ok() && cellsRead && r.EndOfList() && r.ok();
  if (ok) {
    // Entries past the last row are ignored.
    for (size_t k = 0; k < rowVAligns.size() && k < size_t(Rows.Count()); ++k)
      Rows.GetItem(int(k))->VAlign = rowVAligns[k];
  } else {
    // On failure no rows are kept, even ones read before the error.
    Rows.Clear();
  }
  Rows.HostRVData = savedHost;
  Changed();
  return ok;
}

// An invalid range makes SaveBody return nothing, LoadBody then fails, and this table is left
// empty with false returned.
bool TRVTableItemInfo::AssignCells(const TRVTableItemInfo& source, int top, int left, int bottom, int right) {
  TRVFullLineItemInfo::AssignItem(source);
  // The cells travel through the stored form: one path for every copy.
  const bool ok = LoadBody(source.SaveBody(top, left, bottom, right), source.Rows.HostRVData);
  // The file name travels in the extra properties, not in the body, so it is copied on its own.
  BackgroundImageFileName = source.BackgroundImageFileName;
  return ok;
}

// ---- the record -----------------------------------------------------------------------

void TRVTableItemInfo::SaveRVFExtraProperties(QByteArray& stream) const {
  TRVFullLineItemInfo::SaveRVFExtraProperties(stream);
  if (!BackgroundImageFileName.isEmpty())
    RVFWriteExtraStrProperty(stream, rvespImageFileName, BackgroundImageFileName);
}

bool TRVTableItemInfo::SetExtraStrProperty(int prop, const QByteArray& value) {
  if (prop == rvespImageFileName) {
    BackgroundImageFileName = value;
    return true;
  }
  return TRVFullLineItemInfo::SetExtraStrProperty(prop, value);
}

bool TRVTableItemInfo::GetExtraStrProperty(int prop, QByteArray& value) const {
  if (prop == rvespImageFileName) {
    value = BackgroundImageFileName;
    return true;
  }
  return TRVFullLineItemInfo::GetExtraStrProperty(prop, value);
}

bool TRVTableItemInfo::ReadRVFLine(const QByteArray& s, TCustomRVData* rvData, int recordReadMode,
                                   int lineNo, int lineCount, QByteArray& name, int& readMode,
                                   int& readState) {
  // The item text, the properties, "1" and the body: at least three lines.
  if (lineCount < 3) return false;
  if (lineNo == 0) {
    name = s;
  } else if (lineNo == lineCount - 1) {
    QByteArray body = s;
    if (recordReadMode != 2 && !RVFHexToStream(s, body)) return false;
    if (!LoadBody(body, rvData)) return false;
    readState = 2;
  } else if (lineNo == lineCount - 2) {
    if (recordReadMode == 2) readMode = 1;
  } else {
    ReadExtraPropertyLine(s);
  }
  return true;
}

void TRVTableItemInfo::SaveRVF(QByteArray& stream, const TCustomRVData* rvData, int,
                               const QByteArray& paraNo, const QByteArray& name, bool) const {
  auto& rows = const_cast<TRVTableRows&>(Rows);
  TCustomRVData* const savedHost = rows.HostRVData;
  // Cells write with the settings of the document being saved.
  if (!savedHost) rows.HostRVData = const_cast<TCustomRVData*>(rvData);
  const bool binary = rvData->GetRVFOptions() & rvfoSaveBinary;
  // The line count is the extra properties plus three: the item text, "1" and the body. Mode 2
  // marks a binary body.
  RVFWriteLine(stream, RVFObjectHeader(StyleNo, GetRVFExtraPropertyCount() + 3, paraNo,
                                       ItemOptions & 15, binary ? 2 : 0,
                                       RVFSaveTag(rvData->TagsArePChars(), Tag), QByteArray()));
  RVFWriteLine(stream, RVFSafeLine(name));
  SaveRVFExtraProperties(stream);
  RVFWriteLine(stream, "1");
  const QByteArray body = SaveBody();
  rows.HostRVData = savedHost;
  if (binary) {
    // A binary body is preceded by its 32-bit little-endian length; otherwise the body is written
    // as one hex line.
    writeLE32(stream, quint32(body.size()));
    stream += body;
  } else {
    RVFWriteLine(stream, RVFStringToHex(body));
  }
}

}  // namespace tavolin
