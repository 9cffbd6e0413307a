// The CSS of a style sheet: classes RVTS<n> for text styles and RVPS<n> for
// paragraph styles, each able to state only what differs from a base style.

#include "richtext/io/RVFuncs.h"
#include "richtext/style/RVStyle.h"

namespace tavolin {

void StreamWrite(QByteArray& stream, const QByteArray& s) { stream.append(s); }

// Each line written through here ends with CR LF, so the style sheet text always uses that line
// ending.
void StreamWriteLine(QByteArray& stream, const QByteArray& s) {
  stream.append(s);
  stream.append("\r\n");
}

// When multiline is false, the declarations run together on one line; TRVStyle::SaveCSS passes
// true, so each declaration gets its own line.
void StreamWriteCSS(QByteArray& stream, const QByteArray& s, bool multiline) {
  stream.append(s);
  if (multiline) stream.append("\r\n");
}

namespace {

// Joins the underline, line-through and overline keywords through AddWithSpace. An empty result
// becomes "none", so two styles can be compared simply as strings.
QByteArray decorationOf(const TFontInfo& f) {
  QByteArray d;
  if (f.Style & fsUnderline) AddWithSpace(d, "underline");
  if (f.Style & fsStrikeOut) AddWithSpace(d, "line-through");
  if (f.StyleEx & rvfsOverline) AddWithSpace(d, "overline");
  return d.isEmpty() ? QByteArray("none") : d;
}

// Only the sign of VShift counts. Zero gives an empty string, and with no base an empty string
// means no vertical-align is written.
QByteArray vAlignOf(const TFontInfo& f) {
  if (f.VShift > 0) return "super";
  if (f.VShift < 0) return "sub";
  return QByteArray();
}

QByteArray px(int v) { return QByteArray::number(v) + "px"; }

// A border counts as shown only when it has both a style and a colour. This decides the border
// declarations, the padding and the base comparison in TParaInfo::SaveCSS.
bool borderShown(const TRVBorder& b) { return b.Style != rvbNone && b.Color != clNone; }

}  // namespace

// With no base every property is written in full. With a base, only properties that differ from it
// are written. Each declaration starts with a space.
QByteArray TFontInfo::SaveCSS(const TFontInfo* base, bool multiline) const {
  QByteArray out;
  auto put = [&](const QByteArray& s) { StreamWriteCSS(out, s, multiline); };
  if (!base || base->Size != Size) put(" font-size: " + QByteArray::number(Size) + "pt;");
  // Font names are compared without regard to case, so "arial" against "Arial" writes no
  // font-family.
  if (!base || base->FontName.compare(FontName, Qt::CaseInsensitive) != 0) {
    QByteArray family;
    // A Symbol font is replaced by a list of Unicode fonts. Any other name is escaped and put in
    // single quotes, with its own single quotes backslash-escaped.
    if (FontName.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
      family = "'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial'";
    else
      family = "'" + EscapeHTMLAttr(FontName).replace('\'', "\\'") + "'";
    put(" font-family: " + family + ";");
  }
  const bool italic = Style & fsItalic, bold = Style & fsBold;
  if (!base || bool(base->Style & fsItalic) != italic)
    put(QByteArray(" font-style: ") + (italic ? "italic" : "normal") + ";");
  if (!base || bool(base->Style & fsBold) != bold) put(QByteArray(" font-weight: ") + (bold ? "bold" : "normal") + ";");
  if (!base || base->Color != Color) put(" color: " + HtmlColorString(Color) + ";");
  // Without a base, letter-spacing is written only when it is nonzero.
  if ((!base && CharSpacing != 0) || (base && base->CharSpacing != CharSpacing))
    put(" letter-spacing: " + px(CharSpacing) + ";");
  // "uppercase" is written only when the base lacks caps. "none" is written only to cancel a
  // base's caps, so with no base and no caps nothing is written.
  const bool caps = StyleEx & rvfsAllCaps;
  const bool baseCaps = base && (base->StyleEx & rvfsAllCaps);
  if (caps && !baseCaps)
    put(" text-transform: uppercase;");
  else if (!caps && baseCaps)
    put(" text-transform: none;");
  // Without a base, the background is written when it is set. In single-line output it is written
  // even when it is clNone.
  if ((!base && (BackColor != clNone || !multiline)) || (base && base->BackColor != BackColor))
    put(" background-color: " + HtmlBackColorString(BackColor) + ";");
  const QByteArray va = vAlignOf(*this);
  if ((!base && !va.isEmpty()) || (base && vAlignOf(*base) != va)) put(" vertical-align: " + va + ";");
  const QByteArray deco = decorationOf(*this);
  // A hyperlink style (Jump) always repeats "none", even when the base matches. This stops the
  // browser's default underline on links.
  if (!base || decorationOf(*base) != deco || (deco == "none" && Jump)) put(" text-decoration: " + deco + ";");
  return out;
}

// Paragraph CSS uses the same rule as text styles: everything when there is no base, otherwise
// only the differences. noIndents drops text-indent and the left margin.
QByteArray TParaInfo::SaveCSS(const TParaInfo* base, bool multiline, bool ignoreLeftAlignment, bool noIndents) const {
  static const char* const alignNames[] = {"left", "right", "center", "justify"};
  QByteArray out;
  auto put = [&](const QByteArray& s) { StreamWriteCSS(out, s, multiline); };
  // With no base and ignoreLeftAlignment, left alignment is left out. An Alignment past rvaJustify
  // is written as "left".
  if ((!base && (!ignoreLeftAlignment || Alignment != rvaLeft)) || (base && base->Alignment != Alignment))
    put(QByteArray(" text-align: ") + alignNames[Alignment <= rvaJustify ? Alignment : 0] + ";");
  if (!noIndents && (!base || base->FirstIndent != FirstIndent)) put(" text-indent: " + px(FirstIndent) + ";");
  // Percent spacing is written as a multiplier with two decimals. For example, 150 gives "1.50"
  // and 115 gives "1.15". With no base, 100 is left out.
  if (LineSpacingType == rvlsPercent &&
      ((!base && LineSpacing != 100) ||
       (base && base->LineSpacingType == rvlsPercent && base->LineSpacing != LineSpacing))) {
    const int frac = std::abs(LineSpacing % 100);
    put(" line-height: " + QByteArray::number(LineSpacing / 100) + "." + QByteArray::number(frac).rightJustified(2, '0') +
        ";");
  } else if (base && base->LineSpacingType == rvlsPercent && base->LineSpacing != 100 &&
             LineSpacingType == rvlsSpaceBetween) {
    put(" line-height: normal;");
  }
  // A flag that is set always writes its "on" value, even if the base has the flag too. The "off"
  // value is written only to cancel a base that has the flag.
  auto option = [&](TRVParaOptions o, const char* on, const char* off) {
    if (Options & o)
      put(on);
    else if (base && (base->Options & o))
      put(off);
  };
  option(rvpaoNoWrap, " white-space: nowrap;", " white-space: normal;");
  option(rvpaoKeepLinesTogether, " page-break-inside: avoid;", " page-break-inside: auto;");
  option(rvpaoKeepWithNext, " page-break-after: avoid;", " page-break-after: auto;");

  // box collects the padding: the border offsets when the border is shown, then
  // AssignToRectIfGreater with the background offsets when a background colour is set.
  TRVRect::Box box;
  if (borderShown(Border)) {
    put(" border-color: " + HtmlColorString(Border.Color) + ";");
    // Every shown style other than rvbSingle, including triple and thick, is written as "double".
    put(QByteArray(" border-style: ") + (Border.Style == rvbSingle ? "solid" : "double") + ";");
    put(" border-width: " + px(Border.GetTotalWidth()) + ";");
    if (!Border.VisibleBorders.Top) put(" border-top: none;");
    if (!Border.VisibleBorders.Right) put(" border-right: none;");
    if (!Border.VisibleBorders.Bottom) put(" border-bottom: none;");
    if (!Border.VisibleBorders.Left) put(" border-left: none;");
    Border.BorderOffsets.AssignToRect(box);
  } else if (base && borderShown(base->Border)) {
    // A shown border on the base is cancelled when this style has none.
    put(" border: none;");
  }
  if ((!base && Background.Color != clNone) || (base && base->Background.Color != Background.Color))
    put(" background: " + HtmlBackColorString(Background.Color) + ";");
  if (Background.Color != clNone) Background.BorderOffsets.AssignToRectIfGreater(box);

  // baseBox holds only the base's border offsets, not the base's background offsets.
  TRVRect::Box baseBox;
  if (base && borderShown(base->Border)) base->Border.BorderOffsets.AssignToRect(baseBox);
  const bool boxDiffers = !base || box.Left != baseBox.Left || box.Top != baseBox.Top || box.Right != baseBox.Right ||
                          box.Bottom != baseBox.Bottom;
  if (boxDiffers)
    put(" padding: " + px(box.Top) + " " + px(box.Right) + " " + px(box.Bottom) + " " + px(box.Left) + ";");

  // Each margin is the paragraph's space minus the padding, so padding plus margin equals the
  // space. For example, LeftIndent 20 with box.Left 5 gives a 15px left margin.
  const int mTop = SpaceBefore - box.Top, mRight = RightIndent - box.Right, mBottom = SpaceAfter - box.Bottom,
            mLeft = LeftIndent - box.Left;
  bool marginsDiffer = !base;
  if (base) {
    marginsDiffer = mTop != base->SpaceBefore - baseBox.Top || mRight != base->RightIndent - baseBox.Right ||
                    mBottom != base->SpaceAfter - baseBox.Bottom || mLeft != base->LeftIndent - baseBox.Left;
  }
  if (marginsDiffer) {
    // Without indents, the left margin is left out, just like text-indent.
    if (noIndents) {
      put(" margin-top: " + px(mTop) + ";");
      put(" margin-right: " + px(mRight) + ";");
      put(" margin-bottom: " + px(mBottom) + ";");
    } else {
      put(" margin: " + px(mTop) + " " + px(mRight) + " " + px(mBottom) + " " + px(mLeft) + ";");
    }
  }
  return out;
}

// options bits choose between basing styles on their BaseStyleNo, suppressing the BODY and P
// default rules, and omitting left alignment.
QByteArray TRVStyle::SaveCSS(int options) {
  QByteArray out;
  const bool baseOnBase = options & rvcssBaseOnBaseStyle;
  const bool noDefault = options & rvcssNoDefCSSStyle;
  TFontInfos& texts = TextStyles();
  StreamWriteLine(out, "/*----------Text Styles----------*/");
  for (int i = 0; i < texts.Count(); ++i) {
    const TFontInfo* s = texts.Items(i);
    const QByteArray comment = s->Standard ? " /* " + EscapeHTMLAttr(s->StyleName).replace("*/", "* /") + " */" : "";
    const QByteArray n = QByteArray::number(i);
    // Text style 0 becomes the BODY, TABLE rule only when it is not a link and has no back colour.
    // The same test at the else branch below makes it the base of later styles.
    if (i == 0 && !s->Jump && s->BackColor == clNone && !noDefault)
      StreamWriteLine(out, "BODY, TABLE" + comment);
    else if (s->Jump)
      StreamWriteLine(out, "A.RVTS" + n + ", SPAN.RVTS" + n + comment);
    else
      StreamWriteLine(out, "SPAN.RVTS" + n + comment);
    // Base choice: a valid BaseStyleNo when basing on base styles, otherwise style 0 if it became
    // the BODY rule, otherwise none, which gives the full list.
    const TFontInfo* base = nullptr;
    const TFontInfo* s0 = texts.Items(0);
    if (baseOnBase && s->BaseStyleNo >= 0 && s->BaseStyleNo < texts.Count())
      base = texts.Items(s->BaseStyleNo);
    else if (i > 0 && !s0->Jump && s0->BackColor == clNone && !noDefault)
      base = s0;
    StreamWriteLine(out, "{");
    out += s->SaveCSS(base, true);
    StreamWriteLine(out, "}");
    // A :hover rule is written only for links that have a hover text colour or a hover back
    // colour.
    const TColor hover = GetHoverColor(s->HoverColor);
    if (s->Jump && (hover != clNone || s->HoverBackColor != clNone)) {
      QByteArray line = "A.RVTS" + n + ":hover {";
      // When the base is not a link, its hover colours never apply, so any set hover colour is
      // written. Against a link base, only a differing one is written.
      const bool plainBase = !base || !base->Jump;
      if ((plainBase && hover != clNone) || (base && GetHoverColor(base->HoverColor) != hover))
        line += " color: " + HtmlColorString(hover) + ";";
      if ((plainBase && s->HoverBackColor != clNone) || (base && base->HoverBackColor != s->HoverBackColor))
        line += " background-color: " + HtmlColorString(s->HoverBackColor) + ";";
      line += " }";
      StreamWriteLine(out, line);
    }
  }
  StreamWriteLine(out, "/*----------Para Styles----------*/");
  TParaInfos& paras = ParaStyles();
  for (int i = 0; i < paras.Count(); ++i) {
    const TParaInfo* p = paras.Items(i);
    // Paragraph style 0 becomes the rule for P, UL and OL unless defaults are suppressed. The
    // others become .RVPS classes.
    StreamWriteLine(out, i == 0 && !noDefault ? QByteArray("P,UL,OL") : ".RVPS" + QByteArray::number(i));
    const TParaInfo* base = nullptr;
    const bool defaultBase = i > 0 && !noDefault;
    // A BaseStyleNo past the end falls back to style 0, or to no base when defaults are
    // suppressed.
    if (baseOnBase && p->BaseStyleNo >= 0)
      base = p->BaseStyleNo < paras.Count() ? paras.Items(p->BaseStyleNo) : (defaultBase ? paras.Items(0) : nullptr);
    else if (defaultBase)
      base = paras.Items(0);
    StreamWriteLine(out, "{");
    out += p->SaveCSS(base, true, options & rvcssIgnoreLeftAlignment, false);
    StreamWriteLine(out, "}");
  }
  return out;
}

}  // namespace tavolin
