// Fuzz target for the binary property stream and the style collections read
// from it. The first byte picks what reads the rest:
//   0 text styles, 1 paragraph styles, 2 list styles: a collection that loads
//     must save, load again and save to the same bytes, and merge into a
//     style sheet and write its CSS without harm;
//   3 the bare reader: typed reads in turn until the bytes run out (each read
//     of a good reader moves on), then values taken from the input must come
//     back unchanged through the writer and the reader.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include <QByteArray>
#include <QString>

#include "FuzzEnv.h"
#include "platform/PropertyStream.h"
#include "richtext/style/RVStyle.h"

using namespace tavolin;

namespace {

std::unique_ptr<TCustomRVInfos> makeCollection(int kind, TRVStyle* owner) {
  if (kind == 0) return std::make_unique<TFontInfos>(owner);
  if (kind == 1) return std::make_unique<TParaInfos>(owner);
  return std::make_unique<TRVListInfos>(owner);
}

TCustomRVInfos& sheetTable(TRVStyle& sheet, int kind) {
  if (kind == 0) return sheet.TextStyles();
  if (kind == 1) return sheet.ParaStyles();
  return sheet.ListStyles();
}

void collections(int kind, bool map, const QByteArray& input) {
  TRVStyle owner;
  auto first = makeCollection(kind, &owner);
  bool unknown = false;
  if (!first->LoadFromBytes(input, &unknown)) return;
  const QByteArray saved = first->SaveToBytes();

  auto again = makeCollection(kind, &owner);
  bool unknownAgain = false;
  if (!again->LoadFromBytes(saved, &unknownAgain)) __builtin_trap();
  // What the writer wrote, the reader knows.
  if (unknownAgain) __builtin_trap();
  if (again->Count() != first->Count()) __builtin_trap();
  if (again->SaveToBytes() != saved) __builtin_trap();

  // The styles go on into a sheet as a document's styles do.
  TRVStyle sheet;
  TRVIntegerList mapping;
  TRVIntegerList textMapping;
  for (int i = 0; i < sheet.TextStyles().Count(); ++i) textMapping.Add(i);
  sheetTable(sheet, kind).MergeStyles(*again, map ? rvs_merge_Map : rvs_merge_SmartMerge, mapping,
                                      kind == 1 ? &textMapping : nullptr);
  if (mapping.Count() != again->Count()) __builtin_trap();
  // Mapping into an empty table finds nothing (-1); otherwise every style lands somewhere.
  const int count = sheetTable(sheet, kind).Count();
  for (int m : mapping)
    if (m < (count == 0 ? -1 : 0) || m >= count) __builtin_trap();
  if (kind != 2) {
    sheetTable(sheet, kind).Assign(*again);
    sheet.SaveCSS(map ? rvcssBaseOnBaseStyle : 0);
  }
}

void bareReader(const QByteArray& input) {
  PropertyReader r(input);
  for (unsigned step = 0; !r.AtEnd(); ++step) {
    const qsizetype before = r.pos();
    std::int64_t i64 = 0;
    std::int32_t i32 = 0;
    bool b = false;
    QString s;
    QByteArray bytes;
    QList<QByteArray> members;
    double d = 0;
    TColor color = 0;
    int n = 0;
    switch (step % 15) {
      case 0: r.ReadInteger(i64); break;
      case 1: r.ReadInt32(i32); break;
      case 2: r.ReadBoolean(b); break;
      case 3: r.ReadString(s); break;
      case 4: r.ReadAnsiString(bytes); break;
      case 5: r.ReadIdent(bytes); break;
      case 6: r.ReadSet(members); break;
      case 7: r.ReadBinary(bytes); break;
      case 8: r.ReadFloat(d); break;
      case 9: r.ReadColor(color); break;
      case 10: r.ReadCharset(n); break;
      case 11: r.ReadCursor(n); break;
      case 12: r.SkipValue(); break;
      case 13: r.ReadPropName(); break;
      case 14: r.EndOfList() || r.SkipValue(); break;
    }
    if (r.ok() && r.pos() <= before) __builtin_trap();
    if (r.pos() > input.size()) __builtin_trap();
  }

  // Round trips of values made from the input.
  QByteArray out;
  PropertyWriter w(out);
  std::int64_t ints[4] = {};
  double doubles[4] = {};
  std::memcpy(ints, input.constData(), std::min<size_t>(sizeof ints, size_t(input.size())));
  std::memcpy(doubles, input.constData(), std::min<size_t>(sizeof doubles, size_t(input.size())));
  QString text;
  for (qsizetype i = 0; i + 1 < input.size() && i < 600; i += 2)
    text.append(QChar(char16_t(static_cast<unsigned char>(input[i]) | (static_cast<unsigned char>(input[i + 1]) << 8))));
  for (std::int64_t v : ints) w.WriteInteger(v);
  for (double v : doubles) w.WriteExtended(v);
  for (double v : doubles) w.WriteDouble(v);
  w.WriteString(text);
  w.WriteBinary(input.left(300));

  PropertyReader back(out);
  for (std::int64_t v : ints) {
    std::int64_t got = 0;
    if (!back.ReadInteger(got) || got != v) __builtin_trap();
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (double v : doubles) {
      double got = 0;
      if (!back.ReadFloat(got)) __builtin_trap();
      if (std::isnan(v) ? !std::isnan(got) : std::memcmp(&got, &v, sizeof v) != 0) __builtin_trap();
    }
  }
  QString gotText;
  if (!back.ReadString(gotText) || gotText != text) __builtin_trap();
  QByteArray gotBytes;
  if (!back.ReadBinary(gotBytes) || gotBytes != input.left(300)) __builtin_trap();
  if (!back.AtEnd() || !back.ok()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const int kind = mode & 3;
  if (kind == 3)
    bareReader(input);
  else
    collections(kind, mode & 4, input);
  return 0;
}
