#pragma once
// Shared helpers of the document and RVF tests: a small style sheet and a
// document that uses it.

#include <QByteArray>
#include <QString>

#include <memory>

#include "richtext/document/CRVData.h"
#include "richtext/io/RVDocDump.h"
#include "richtext/style/RVStyle.h"

namespace tavolin::test {

// Text styles: 0 Arial 10, 1 bold red, 2 Unicode, 3 hyperlink, 4 Cyrillic
// (charset 204). Paragraph styles: 0 plain, 1 centred with DefStyleNo 1.
// List styles: 0 decimal "%0:s." with a second level "%0:s.%1:s", 1 bullet.
inline std::unique_ptr<TRVStyle> MakeStyleSheet() {
  auto style = std::make_unique<TRVStyle>();
  TFontInfos& t = style->TextStyles();
  t.Clear();
  TFontInfo* s0 = t.Add();
  s0->StyleName = QStringLiteral("Normal");
  TFontInfo* s1 = t.Add();
  s1->StyleName = QStringLiteral("Strong \"red\"");
  s1->Style = fsBold;
  s1->Color = 0x0000FF;
  s1->Standard = false;
  TFontInfo* s2 = t.Add();
  s2->StyleName = QStringLiteral("Unicode");
  s2->Unicode = true;
  s2->FontName = QStringLiteral("Times New Roman");
  s2->Size = 12;
  s2->Standard = false;
  TFontInfo* s3 = t.Add();
  s3->StyleName = QStringLiteral("Link");
  s3->Jump = true;
  s3->Style = fsUnderline;
  s3->Color = 0xFF0000;
  s3->Standard = false;
  TFontInfo* s4 = t.Add();
  s4->StyleName = QStringLiteral("Cyrillic");
  s4->Charset = 204;
  s4->Standard = false;
  TParaInfos& p = style->ParaStyles();
  p.Clear();
  TParaInfo* p0 = p.Add();
  p0->StyleName = QStringLiteral("Paragraph");
  TParaInfo* p1 = p.Add();
  p1->StyleName = QStringLiteral("Centered");
  p1->Alignment = rvaCenter;
  p1->DefStyleNo = 1;
  p1->Standard = false;
  TRVListInfos& l = style->ListStyles();
  l.Clear();
  TRVListInfo* l0 = l.Add();
  l0->StyleName = QStringLiteral("Numbers");
  TRVListLevel* lv0 = l0->Levels.Add();
  lv0->ListType = rvlstDecimal;
  lv0->FormatString = "%0:s.";
  TRVListLevel* lv1 = l0->Levels.Add();
  lv1->ListType = rvlstLowerAlpha;
  lv1->FormatString = "%0:s.%1:s";
  TRVListInfo* l1 = l.Add();
  l1->StyleName = QStringLiteral("Bullets");
  TRVListLevel* b0 = l1->Levels.Add();
  b0->ListType = rvlstBullet;
  b0->FormatString = "\xB7";
  return style;
}

// A document bound to a style sheet, with string tags like the text-box editor.
struct TestDoc {
  std::unique_ptr<TRVStyle> style = MakeStyleSheet();
  TCustomRVData doc;
  explicit TestDoc(bool stringTags = true, quint32 rvfOptions = rvfoSaveBinary | rvfoSaveTextStyles |
                                                              rvfoSaveParaStyles |
                                                              rvfoSaveDocProperties |
                                                              rvfoLoadDocProperties) {
    doc.SetRVStyle(style.get());
    if (stringTags) doc.SetOptions(doc.GetOptions() | rvoTagsArePChars);
    doc.SetRVFOptions(rvfOptions);
  }
  QString Dump() const { return DumpStyles(doc) + DumpItems(doc); }
};

inline TRVTag StrTag(const char* s) {
  TRVTag t;
  t.Str = s;
  return t;
}

inline TRVTag IntTag(int v) {
  TRVTag t;
  t.Int = v;
  return t;
}

}  // namespace tavolin::test
