// The RVF reader and writer of TCustomRVData.

#include <QIODevice>
#include <QtEndian>

#include "richtext/document/CRVData.h"
#include "richtext/document/RVClasses.h"
#include "richtext/io/RVFMisc.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/document/RVMarker.h"
#include "richtext/style/RVStyle.h"
#include "richtext/document/RVUni.h"

namespace tavolin {

namespace {

// Reads style references given as a quoted name.
int findStyleByName(const TCustomRVInfos& c, const QByteArray& name) {
  // Compares each style's name with the quoted name read two ways: the bytes taken as Latin-1, and
  // the bytes converted by AnsiToUnicode with code page 0. The lowest matching index wins. A name
  // that matches nothing falls back to style 0 rather than failing the header.
  const QString wanted = QString::fromLatin1(name);
  const QString wantedAnsi = RawToWideString(AnsiToUnicode(0, name));
  for (int i = 0; i < c.Count(); ++i) {
    const QString& n = c.Item(i)->StyleName;
    if (n == wantedAnsi || n == wanted) return i;
  }
  return 0;
}

// Uses the same code page 0 conversion that findStyleByName tries on the reading side, so a name
// written here is looked up there by the same route.
QByteArray styleNameBytes(const QString& name) {
  return UnicodeToAnsi(0, WideToRawString(name));
}

// Writes four bytes, least significant first, for the length prefixes of binary blocks and sized
// streams; for example, 260 is written as 04 01 00 00.
void writeLE32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

// The walk over the bytes of a stream: text lines, binary blocks and
// Unicode lines, each checked against the bytes left.
class LineReader {
 public:
  // Keeps its own shared handle on the bytes, whatever the caller's lives.
  explicit LineReader(const QByteArray& data) : d_(data) {}
  bool AtEnd() const { return pos_ >= d_.size(); }
  qsizetype Pos() const { return pos_; }
  bool LastEndedWithCRLF() const { return crlf_; }
  // The last text or Unicode line ran into the end of the data without its
  // line end: the writer ends every line, so the line was cut off.
  bool LastLineCut() const { return cut_; }

  // The line stops at the first CR, LF or NUL and does not include it. A NUL terminator is
  // consumed on its own; otherwise an optional CR and then an optional LF are consumed. crlf_
  // becomes true only when both followed, and binary blocks and raw Unicode text records depend on
  // that.
  bool TextLine(QByteArray& line) {
    if (AtEnd()) return false;
    const char* p = d_.constData() + pos_;
    const qsizetype left = d_.size() - pos_;
    qsizetype n = 0;
    while (n < left && p[n] != '\r' && p[n] != '\n' && p[n] != '\0') ++n;
    line = QByteArray(p, n);
    pos_ += n;
    crlf_ = false;
    // This is checked before any terminator is consumed, so a line that runs exactly to the end of
    // the data, with nothing after it, counts as cut.
    cut_ = pos_ >= d_.size();
    if (pos_ < d_.size() && d_[pos_] == '\0') {
      ++pos_;
    } else {
      bool cr = false;
      // A CR that no LF follows is consumed but leaves crlf_ false, so a binary block cannot
      // follow such a line.
      if (pos_ < d_.size() && d_[pos_] == '\r') {
        ++pos_;
        cr = true;
      }
      if (pos_ < d_.size() && d_[pos_] == '\n') {
        ++pos_;
        crlf_ = cr;
      }
    }
    return true;
  }

  bool BinaryBlock(QByteArray& block) {
    if (!crlf_) return false;  // a block follows a line ended by CR LF
    if (d_.size() - pos_ < 4) return false;
    // The length is compared in 64 bits, so a huge declared size such as 0xFFFFFFFF is rejected
    // instead of wrapping. Example: with 10 bytes left, n = 6 fits (4 + 6) and n = 7 fails.
    const quint32 n = qFromLittleEndian<quint32>(d_.constData() + pos_);
    if (n > static_cast<quint64>(d_.size() - pos_ - 4)) return false;
    block = d_.mid(pos_ + 4, n);
    pos_ += 4 + n;
    // Clearing crlf_ means a second block cannot follow directly; a new line ended by CR LF has to
    // come between them.
    crlf_ = false;
    return true;
  }

  // Steps two bytes at a time. The line ends at the byte pair 0x29 0x20 or at a pair of zero
  // bytes; the pair is consumed but is not part of the line. With no terminating pair, the rest of
  // the data is returned and marked cut.
  bool UnicodeLine(QByteArray& line) {
    if (AtEnd()) return false;
    const qsizetype start = pos_;
    while (pos_ + 1 < d_.size()) {
      const auto lo = static_cast<unsigned char>(d_[pos_]);
      const auto hi = static_cast<unsigned char>(d_[pos_ + 1]);
      if ((lo == 0x29 && hi == 0x20) || (lo == 0 && hi == 0)) {
        line = d_.mid(start, pos_ - start);
        pos_ += 2;
        cut_ = false;
        return true;
      }
      pos_ += 2;
    }
    line = d_.mid(start, pos_ - start);
    pos_ = d_.size();  // an odd last byte is dropped
    cut_ = true;
    return true;
  }

 private:
  const QByteArray d_;
  qsizetype pos_ = 0;
  bool crlf_ = false;
  bool cut_ = false;
};

// Holds the fields of one record header line. Special kinds reuse some fields: for a background
// record, SubType holds the background style and ItemOptions its colour. For a checkpoint, SubType
// adds 1 for raise-event and 2 for persistent. For document info, SubType selects the kind of
// data.
struct Header {
  qint32 StyleNo = 0;
  bool StyleByName = false;
  bool ParaByName = false;
  qint32 DataCount = 0;
  qint32 ParaNo = 0;
  qint32 ItemOptions = 0;
  qint32 ReadMode = 0;
  TRVTag Tag;
  qint32 SubType = 0;
};

}  // namespace

// ---- the reader ----------------------------------------------------------------------

class RVFReader {
 public:
  // Remembers the reader already active on this thread as outer_ before making itself active, so
  // readers nest like a stack; the destructor makes the outer one active again.
  RVFReader(TCustomRVData& doc, const QByteArray& data, int& index, bool loadFlag, bool editFlag,
            bool forceFirstPara, int forcedParaNo, qint32* color, TRVBackground* background,
            TRVLayoutInfo* layout)
      : doc_(doc),
        lines_(data),
        index_(index),
        loadFlag_(loadFlag),
        editFlag_(editFlag),
        forceFirstPara_(forceFirstPara),
        forcedParaNo_(forcedParaNo),
        color_(color),
        background_(background),
        layout_(layout),
        style_(doc.GetRVStyle()),
        tagsArePChars_(doc.TagsArePChars()),
        options_(doc.GetRVFOptions()),
        outer_(tActive) {
    // A sub-document (a table cell) is read while its item's record is: its
    // style numbers are those of the stream being inserted and follow the
    // outer reader's mapping.
    if (outer_ && (doc.State & rvstLoadingAsPartOfItem)) {
      // These pointers are borrowed, so the outer reader has to stay alive while this one reads.
      // They are used only when this reader builds no map of its own.
      inheritedText_ = outer_->textMap();
      inheritedPara_ = outer_->paraMap();
      inheritedList_ = outer_->listMap();
      nested_ = true;
    }
    // tActive is thread_local, so readers running on different threads never see each other as
    // outer readers.
    tActive = this;
  }

  ~RVFReader() { tActive = outer_; }
  RVFReader(const RVFReader&) = delete;
  RVFReader& operator=(const RVFReader&) = delete;

  bool Run();
  int ItemsInserted() const { return inserted_; }
  bool Merged() const { return merged_; }
  // This is the index where the first item went in as a separate item. It stays -1 when nothing
  // was inserted or when the first item merged into existing text.
  int firstInserted = -1;
  QByteArray error;  // why the read stopped

 private:
  bool parseHeader(const QByteArray& line, Header& h, TCustomRVItemInfo*& item);
  bool mapTextStyle(qint32& styleNo);
  bool mapParaStyle(qint32& paraNo);
  bool readRecord(const Header& h, TCustomRVItemInfo* item);
  bool readTextRecord(const Header& h, TCustomRVItemInfo* proto);
  bool readDocInfo(const Header& h);
  bool readBackground(const Header& h);
  bool readDataLine(bool binary, bool unicode, QByteArray& line);
  void insertItem(QByteArray text, TCustomRVItemInfo* item);
  void readStyles(int subType, const QByteArray& bytes);

  TCustomRVData& doc_;
  LineReader lines_;
  int& index_;
  bool loadFlag_, editFlag_, forceFirstPara_;
  int forcedParaNo_;
  qint32* color_;
  TRVBackground* background_;
  TRVLayoutInfo* layout_;
  TRVStyle* style_;
  bool tagsArePChars_;
  quint32 options_;
  int version_ = 1, subVersion_ = 0;
  int inserted_ = 0;
  bool merged_ = false;
  std::unique_ptr<TRVIntegerList> textMap_, paraMap_, listMap_;
  // A map built from this reader's own styles record takes precedence over one inherited from an
  // outer reader. A null map means style numbers are used as written.
  const TRVIntegerList* textMap() const { return textMap_ ? textMap_.get() : inheritedText_; }
  const TRVIntegerList* paraMap() const { return paraMap_ ? paraMap_.get() : inheritedPara_; }
  const TRVIntegerList* listMap() const { return listMap_ ? listMap_.get() : inheritedList_; }
  static thread_local RVFReader* tActive;
  RVFReader* outer_;
  const TRVIntegerList* inheritedText_ = nullptr;
  const TRVIntegerList* inheritedPara_ = nullptr;
  const TRVIntegerList* inheritedList_ = nullptr;
  bool nested_ = false;
};

thread_local RVFReader* RVFReader::tActive = nullptr;

// Translates a stream style number through the text map, if there is one, and then checks it
// against the sheet. rvsDefStyle passes untouched. An out-of-range number adds a warning and
// becomes 0 when rvfoConvUnknownStylesToZero is set; otherwise it fails the record. Example: with
// map [0,5,2], stream style 1 becomes 5, and stream style 3 is out of range.
bool RVFReader::mapTextStyle(qint32& styleNo) {
  if (styleNo == rvsDefStyle) return true;
  if (const TRVIntegerList* map = textMap()) {
    if (styleNo < 0 || styleNo >= map->Count()) {
      doc_.AddRVFWarning(rvfwConvUnknownStyles);
      if (!(options_ & rvfoConvUnknownStylesToZero)) return false;
      styleNo = 0;
    } else {
      styleNo = (*map)[styleNo];
    }
  }
  if (style_ && (styleNo < 0 || styleNo >= style_->TextStyles().Count())) {
    doc_.AddRVFWarning(rvfwConvUnknownStyles);
    if (!(options_ & rvfoConvUnknownStylesToZero)) return false;
    styleNo = 0;
  }
  return true;
}

// Negative numbers, such as -1 for continuing the previous paragraph, pass unchanged. A number
// beyond the map fails even when rvfoConvUnknownStylesToZero is set; only a mapped number that
// lies outside the sheet can be turned into 0.
bool RVFReader::mapParaStyle(qint32& paraNo) {
  if (paraNo < 0) return true;
  if (const TRVIntegerList* map = paraMap()) {
    if (paraNo >= map->Count()) {
      doc_.AddRVFWarning(rvfwConvUnknownStyles);
      return false;
    }
    paraNo = (*map)[paraNo];
  }
  if (style_ && paraNo >= style_->ParaStyles().Count()) {
    doc_.AddRVFWarning(rvfwConvUnknownStyles);
    if (!(options_ & rvfoConvUnknownStylesToZero)) return false;
    paraNo = 0;
  }
  return true;
}

// The header fields come in this order: text style (an integer or a quoted name), data line count,
// paragraph style (an integer or a quoted name), item options (only above subversion 1), read
// mode, tag, then fields specific to the kind. item is set only for kinds that CreateRichTextItem
// creates, and it is null whenever false is returned.
bool RVFReader::parseHeader(const QByteArray& line, Header& h, TCustomRVItemInfo*& item) {
  item = nullptr;
  int p = 0;
  if (p < line.size() && line[p] == '"') {
    QByteArray name;
    if (!RVFReadQuoted(line, p, name)) return false;
    // A style given by name is already an index into the current sheet, so StyleByName makes it
    // skip mapTextStyle below.
    h.StyleNo = style_ ? findStyleByName(style_->TextStyles(), name) : 0;
    h.StyleByName = true;
  } else if (!RVFReadInteger(line, p, h.StyleNo)) {
    return false;
  }
  // The version record carries only two numbers. They decide how later headers are parsed (the
  // options field and the tag format); headers read before it use version 1, subversion 0.
  if (h.StyleNo == rvsVersionInfo) {
    qint32 v = 1, s = 0;
    if (!RVFReadInteger(line, p, v) || !RVFReadInteger(line, p, s)) return false;
    version_ = v;
    subVersion_ = s;
    h.DataCount = 0;
    return true;
  }
  if (!RVFReadInteger(line, p, h.DataCount) || h.DataCount < 0) return false;
  if (p < line.size() && line[p] == '"') {
    QByteArray name;
    if (!RVFReadQuoted(line, p, name)) return false;
    h.ParaNo = style_ ? findStyleByName(style_->ParaStyles(), name) : 0;
    h.ParaByName = true;
  } else if (!RVFReadInteger(line, p, h.ParaNo)) {
    return false;
  }
  // Example: the writer's own version record gives version 1, subversion 3, so the options field
  // is read; a stream at 1.1 has no such field.
  if (version_ > 0 && subVersion_ > 1) {
    if (!RVFReadInteger(line, p, h.ItemOptions)) return false;
  }
  if (!RVFReadInteger(line, p, h.ReadMode)) return false;
  // The last argument selects the newer tag format, which applies to version 2 and above or to
  // subversion 3 and above.
  if (!RVFReadTag(line, p, tagsArePChars_, version_ > 1 || subVersion_ > 2, h.Tag)) return false;
  if (h.StyleNo == rvsDocProperty) {
    if (!RVFReadInteger(line, p, h.SubType)) return false;
    return true;
  }
  if (h.StyleNo == rvsBack) {
    qint32 bstyle = 0, color = rvclNone;
    // The background style and colour are optional. RVFAtEnd lets a shorter header keep 0 and
    // rvclNone.
    if (!RVFAtEnd(line, p) && !RVFReadInteger(line, p, bstyle)) return false;
    if (!RVFAtEnd(line, p) && !RVFReadInteger(line, p, color)) return false;
    h.SubType = bstyle;
    h.ItemOptions = color;  // kept here for the background reader
    return true;
  }
  if (h.StyleNo == rvsCheckpoint) {
    qint32 raise = 0, persistent = 0;
    if (!RVFAtEnd(line, p) && !RVFReadInteger(line, p, raise)) return false;
    if (!RVFAtEnd(line, p) && !RVFReadInteger(line, p, persistent)) return false;
    // Example: raise 1 and persistent 1 give SubType 3; raise 0 and persistent 1 give 2.
    h.SubType = (raise ? 1 : 0) | (persistent ? 2 : 0);
    return true;
  }
  // Negative kinds (objects) are not mapped here. When a text style cannot be mapped, the header
  // fails and the whole read stops.
  if (h.StyleNo >= 0 && !h.StyleByName && !mapTextStyle(h.StyleNo)) return false;
  if (!h.ParaByName && !mapParaStyle(h.ParaNo)) return false;
  item = CreateRichTextItem(h.StyleNo, &doc_);
  if (!item) return true;  // unknown kind: its lines are skipped
  item->ParaNo = h.ParaNo;
  // Only the low four option bits are taken from the stream; for example, 0x13 becomes 3.
  item->ItemOptions = static_cast<quint8>(h.ItemOptions & 15);
  item->Tag = h.Tag;
  // The item reads its own remaining header fields from position p. When that fails, the item is
  // deleted here because nothing else holds it yet.
  if (!item->ReadRVFHeader(line, p, &doc_)) {
    delete item;
    item = nullptr;
    return false;
  }
  return true;
}

bool RVFReader::readDataLine(bool binary, bool unicode, QByteArray& line) {
  if (binary) return lines_.BinaryBlock(line);
  if (unicode) return lines_.UnicodeLine(line);
  return lines_.TextLine(line);
}

// Takes ownership of rawItem and either places it at index_, advancing index_, or drops it. The
// item is dropped when its associated text style cannot be mapped, when it is not valid, or, while
// editing, when its text style is insert-protected; each early return lets owner delete it.
void RVFReader::insertItem(QByteArray text, TCustomRVItemInfo* rawItem) {
  // Owned here until the document takes it.
  std::unique_ptr<TCustomRVItemInfo> owner(rawItem);
  TCustomRVItemInfo* item = rawItem;
  // Items tied to a text style (tabs) have it mapped like text.
  const int assoc = item->GetAssociatedTextStyleNo();
  if (assoc >= 0) {
    qint32 s = assoc;
    if (!mapTextStyle(s)) return;
    item->SetAssociatedTextStyleNo(s);
  }
  if (!item->GetBoolValue(rvbpValid)) return;
  if (item->StyleNo >= 0 || item->StyleNo == rvsDefStyle) {
    // GetActualStyleNo resolves the item's style, including rvsDefStyle, against its paragraph. A
    // negative ParaNo such as -1 is taken as 0 for this lookup.
    const int s = doc_.GetActualStyleNo(item->StyleNo, std::max<qint32>(item->ParaNo, 0));
    const TFontInfo* fi = style_ ? style_->TextStyles().At(s) : nullptr;
    if (editFlag_ && fi && (fi->Protection & rvprRVFInsertProtect)) return;
    // Unicode text of odd length cannot be whole: its last byte is dropped.
    if (item->IsUnicode() && (text.size() & 1)) text.chop(1);
    const bool styleUnicode = fi && fi->Unicode;
    // The text is converted to match whether the style is Unicode, using the style's code page,
    // and the Unicode option bit is changed with it so that the item and its text agree. Each
    // conversion adds a warning. Without a style sheet, fi is null and nothing is converted.
    if (item->IsUnicode() && !styleUnicode && fi) {
      text = UnicodeToAnsi(doc_.GetStyleCodePage(s), text);
      item->ItemOptions &= ~rvioUnicodeText;
      doc_.AddRVFWarning(rvfwConvFromUnicode);
    } else if (!item->IsUnicode() && styleUnicode) {
      text = AnsiToUnicode(doc_.GetStyleCodePage(s), text);
      item->ItemOptions |= rvioUnicodeText;
      doc_.AddRVFWarning(rvfwConvToUnicode);
    }
  }
  // List numbers are mapped like styles, but an unknown one never fails the record: it becomes 0,
  // or -1 when the sheet has no list styles.
  if (item->StyleNo == rvsListMarker) {
    auto* m = static_cast<TRVMarkerItemInfo*>(item);
    if (const TRVIntegerList* map = listMap()) {
      if (m->ListNo < 0 || m->ListNo >= map->Count()) {
        doc_.AddRVFWarning(rvfwConvUnknownStyles);
        m->ListNo = 0;
      } else {
        m->ListNo = (*map)[m->ListNo];
      }
    }
    if (style_ && (m->ListNo < 0 || m->ListNo >= style_->ListStyles().Count())) {
      doc_.AddRVFWarning(rvfwConvUnknownStyles);
      m->ListNo = style_->ListStyles().Count() > 0 ? 0 : -1;
    }
  }

  // Paragraph: -1 (or the same-paragraph flag) continues the item before the
  // insertion point unless that is a whole-line item.
  const bool fullLine = item->GetBoolValue(rvbpFullWidth);
  // Only the first inserted item takes the caller's paragraph number, forcedParaNo_, which may be
  // -1 to ask for continuation.
  bool forced = inserted_ == 0 && forceFirstPara_;
  qint32 paraNo = forced ? forcedParaNo_ : item->ParaNo;
  const bool wantsContinue =
      paraNo == -1 || (!forced && (item->ItemOptions & rvioSameAsPrev));
  // Continuation needs an item before the insertion point that is not a full-line item, and the
  // new item must not be full-line either. Example: an item inserted at index 0 never continues,
  // so a ParaNo of -1 becomes 0.
  const bool canContinue =
      index_ > 0 && !doc_.IsFullLine(index_ - 1) && !fullLine;
  if (wantsContinue && canContinue) {
    // A continuing item cannot also start a page or a line, so those two bits are cleared.
    item->ItemOptions = (item->ItemOptions | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
    item->ParaNo = doc_.GetItemPara(index_ - 1);
  } else {
    item->ItemOptions &= ~rvioSameAsPrev;
    // A line-break flag is dropped on the document's first item and on a full-line item, since
    // there is no line for them to break from.
    if (fullLine || index_ == 0) item->ItemOptions &= ~rvioBR;
    // A line break keeps the paragraph style it was saved with.
    item->ParaNo = paraNo < 0 ? 0 : paraNo;
  }
  // A marker is never alone in its paragraph, even mid-stream.
  if (index_ > 0 && doc_.GetItem(index_ - 1)->StyleNo == rvsListMarker &&
      !item->GetSameAsPrev()) {
    auto* empty = new TRVTextItemInfo(&doc_);
    empty->StyleNo = 0;
    empty->ParaNo = doc_.GetItemPara(index_ - 1);
    empty->ItemOptions = rvioSameAsPrev;
    // The empty text item moves the insertion point and counts in inserted_. The item that follows
    // is therefore placed directly rather than through InsertRVFItem.
    doc_.insertEntry(index_, QByteArray(), empty);
    ++index_;
    ++inserted_;
  }
  // A waiting checkpoint belongs to this item.
  if (TRVCPInfo* cp = doc_.pendingCP_) {
    doc_.pendingCP_ = nullptr;
    // When inserting at the end, the checkpoint is linked after the last checkpoint; otherwise it
    // is linked after the nearest checkpoint before index_.
    TRVCPInfo* after = index_ >= doc_.ItemCount() ? doc_.lastCP_ : doc_.FindCheckpointBefore(index_);
    doc_.linkCheckpoint(item, after, cp);
  }
  owner.release();  // the document owns it from here
  int placedAt = -1;  // -1: merged into the text at the insertion point
  const bool control = item->StyleNo == rvsComponent;
  // Only the first item goes through InsertRVFItem, which may merge it into the text at the
  // insertion point; the version in this file always inserts it and returns false. Later items are
  // placed directly.
  if (inserted_ == 0) {
    merged_ = doc_.InsertRVFItem(index_, text, item, editFlag_);
    if (!merged_) {
      firstInserted = index_;
      placedAt = index_;
      ++index_;
    }
  } else {
    // Inserting is called before the entry exists and Inserted after it, with the final index. A
    // marker is then added to the marker list so that counters include it.
    item->Inserting(&doc_, text, false);
    doc_.insertEntry(index_, text, item);
    item->Inserted(&doc_, index_);
    if (item->StyleNo == rvsListMarker) doc_.AddMarkerInList(index_);
    placedAt = index_;
    ++index_;
  }
  ++inserted_;
  // A control is told it was loaded only when it got a position of its own; an item merged into
  // existing text has none.
  if (control && placedAt >= 0) doc_.DoControlAction(rvcaAfterRVFLoad, placedAt, item);
  if (!(doc_.State & rvstLoadingAsPartOfItem)) item->AfterLoading(3);
}

// Parses a style collection into a temporary collection. A full load then replaces the sheet's
// collection with it; otherwise the styles are merged in, and a map from stream numbers to sheet
// numbers is recorded for the headers that follow. subType 1 means text styles, 2 paragraph
// styles, and anything else (4 from the writer) list styles.
void RVFReader::readStyles(int subType, const QByteArray& bytes) {
  // Only the document itself brings styles: a cell's stream never replaces
  // the sheet that the items read so far refer to.
  if (!style_ || nested_) return;
  std::unique_ptr<TCustomRVInfos> tmp;
  TRVListInfos* tmpLists = nullptr;
  if (subType == 1) tmp = std::make_unique<TFontInfos>(style_);
  else if (subType == 2) tmp = std::make_unique<TParaInfos>(style_);
  else {
    auto lists = std::make_unique<TRVListInfos>(style_);
    lists->RVData = &doc_;
    // Levels name their image lists by tag: the document's owner has them.
    lists->ImageListNeeded = [this](int tag) { return doc_.DoRVFImageListNeeded(tag); };
    tmpLists = lists.get();
    tmp = std::move(lists);
  }
  (void)tmpLists;
  bool unknown = false;
  // The bytes must start with the value 14 and load without error. Otherwise this throws, which
  // ends the whole read rather than only this record.
  if (bytes.isEmpty() || static_cast<unsigned char>(bytes[0]) != 14 ||
      !tmp->LoadFromBytes(bytes, &unknown))
    throw ERichTextError("Invalid RVF format");
  if (unknown) doc_.AddRVFWarning(rvfwUnknownStyleProperties);
  if (tmp->Count() == 0) return;
  // List styles use the paragraph styles' read mode.
  const int mode =
      subType == 1 ? doc_.GetRVFTextStylesReadMode() : doc_.GetRVFParaStylesReadMode();
  if (mode == rvf_sIgnore) return;
  std::unique_ptr<TRVIntegerList>& map = subType == 1 ? textMap_ : subType == 2 ? paraMap_ : listMap_;
  // When not loading, only the first record of each kind is merged; a later one finds the map
  // already built and is ignored.
  if (map) return;
  TCustomRVInfos& target = subType == 1   ? static_cast<TCustomRVInfos&>(style_->TextStyles())
                           : subType == 2 ? static_cast<TCustomRVInfos&>(style_->ParaStyles())
                                          : static_cast<TCustomRVInfos&>(style_->ListStyles());
  // A full load replaces the sheet outright, so stream numbers equal sheet numbers and no map is
  // built.
  if (loadFlag_) {
    target.Assign(*tmp);
    return;
  }
  map = std::make_unique<TRVIntegerList>();
  // The text map is passed along when paragraph styles are merged. That map exists only if the
  // text styles record came first, which is the order the writer uses.
  target.MergeStyles(*tmp, mode == rvf_sInsertMap ? rvs_merge_Map : rvs_merge_SmartMerge, *map,
                     subType == 2 ? textMap_.get() : nullptr);
}

bool RVFReader::readDocInfo(const Header& h) {
  const bool binaryLast = h.ReadMode == 2 && h.SubType != 5;
  for (int i = 0; i < h.DataCount; ++i) {
    QByteArray line;
    const bool binary = binaryLast && i == h.DataCount - 1;
    if (!readDataLine(binary, false, line)) return false;
    switch (h.SubType) {
      case 1:
      case 2:
      case 4:
        if (i == 1) {
          QByteArray bytes = line;
          if (!binary && !RVFHexToStream(line, bytes)) return false;
          readStyles(h.SubType, bytes);
        }
        break;
      case 3:
        if (i == 1 && loadFlag_ && (options_ & rvfoLoadLayout) && layout_) {
          QByteArray bytes = line;
          if (!binary && !RVFHexToStream(line, bytes)) return false;
          layout_->LoadFromBytes(bytes);
          // The layout's first list number refers to the stream's list styles, so it is translated
          // through this reader's own list map when there is one.
          if (listMap_ && layout_->FirstListNo >= 0 && layout_->FirstListNo < listMap_->Count())
            layout_->FirstListNo = (*listMap_)[layout_->FirstListNo];
        }
        break;
      case 5:
        if (loadFlag_ && (options_ & rvfoLoadDocProperties))
          doc_.DocProperties.append(RVFDecodePropertyLine(line));
        break;
      case 6:
        // The markers before a saved part: only printing copies keep them.
        if (i == 1 && loadFlag_ && (options_ & rvfoLoadLayout))
          if (TRVMarkerList* prev = doc_.GetPrevMarkers()) {
            QByteArray bytes = line;
            if (!binary && !RVFHexToStream(line, bytes)) return false;
            // The markers' list numbers are mapped through listMap(), which may be inherited from
            // an outer reader; numbers outside the map stay as read.
            if (!LoadMarkerList(*prev, bytes, false)) return false;
            if (const TRVIntegerList* map = listMap())
              for (int k = 0; k < prev->Count(); ++k) {
                TRVMarkerItemInfo* m = prev->Get(k);
                if (m->ListNo >= 0 && m->ListNo < map->Count()) m->ListNo = (*map)[m->ListNo];
              }
            // The document's own marker list is chained to the loaded markers so that its
            // numbering can go on from them.
            if (TRVMarkerList* own = doc_.OwnMarkers(false)) own->PrevMarkerList = prev;
          }
        break;
      default: break;
    }
  }
  return true;
}

// Colour and style come from the header, where parseHeader stored them in ItemOptions and SubType.
// The style is clamped to 0..4, so 9 becomes 4. The lines are always consumed, even when
// rvfoLoadBack is off, so that the stream stays in step.
bool RVFReader::readBackground(const Header& h) {
  const bool load = options_ & rvfoLoadBack;
  if (load) {
    if (color_) *color_ = h.ItemOptions;
    if (background_) {
      background_->Style = static_cast<TBackgroundStyle>(std::clamp<qint32>(h.SubType, 0, 4));
      background_->Image.reset();
    }
  }
  QByteArray className;
  for (int i = 0; i < h.DataCount; ++i) {
    QByteArray line;
    const bool binary = h.ReadMode == 2 && i == h.DataCount - 1 && i > 0;
    if (!readDataLine(binary, false, line)) return false;
    if (i == 0) {
      className = line;
    } else if (i == 1) {
      QByteArray bytes = line;
      if (!binary && !RVFHexToStream(line, bytes)) return false;
      if (load && background_) background_->Image = std::make_unique<TRVGraphic>(className, bytes);
    }
  }
  return true;
}

// Each data line becomes one text item with the header's style, paragraph, options and tag. In
// read mode 3 each line is hex and is decoded. Otherwise, Unicode text is read as raw lines, which
// must start right after a header line ended by CR LF.
bool RVFReader::readTextRecord(const Header& h, TCustomRVItemInfo* proto) {
  std::unique_ptr<TCustomRVItemInfo> owner(proto);
  const bool unicode = (proto->ItemOptions & rvioUnicodeText) && h.ReadMode != 3;
  if (unicode && !lines_.LastEndedWithCRLF()) return false;
  for (int i = 0; i < h.DataCount; ++i) {
    QByteArray line;
    if (!readDataLine(false, unicode, line)) return false;
    if (h.ReadMode == 3) {
      QByteArray bytes;
      if (!RVFHexToStream(line, bytes)) return false;
      line = bytes;
    }
    // Every line but the last gets a duplicate of the prototype, and the last takes the prototype
    // itself. owner then holds nothing, so the prototype is never freed twice.
    insertItem(line, i == h.DataCount - 1 ? owner.release() : DuplicateItem(*proto, &doc_, false));
    // What was read of a cut-off line stays, but the document is not whole.
    if (lines_.LastLineCut()) return false;
  }
  return true;
}

// Handles one record after its header. Every path reads exactly DataCount lines; otherwise the
// next header would be read from the middle of data.
bool RVFReader::readRecord(const Header& h, TCustomRVItemInfo* item) {
  if (h.StyleNo == rvsDocProperty) return readDocInfo(h);
  if (h.StyleNo == rvsBack) return readBackground(h);
  if (h.StyleNo == rvsCheckpoint) {
    for (int i = 0; i < h.DataCount; ++i) {
      QByteArray line;
      if (!readDataLine(false, false, line)) return false;
      if (i == 0 && !doc_.pendingCP_) {
        auto* cp = new TRVCPInfo;
        cp->Name = line;
        cp->Tag = h.Tag;
        cp->RaiseEvent = h.SubType & 1;
        cp->Persistent = h.SubType & 2;
        doc_.pendingCP_ = cp;
        // The waiting checkpoint is counted at once; InsertRVFFromStreamEx takes the count back
        // when it discards the checkpoint.
        ++doc_.cpCount_;
      }
    }
    return true;
  }
  if (!item) {
    // Unknown kind: skip its lines.
    for (int i = 0; i < h.DataCount; ++i) {
      QByteArray line;
      if (!readDataLine(h.ReadMode == 2 && i == h.DataCount - 1, false, line)) return false;
    }
    return true;
  }
  std::unique_ptr<TCustomRVItemInfo> owner(item);
  if (item->StyleNo >= 0) {
    // A text record with no lines inserts nothing, and owner frees the item.
    if (h.DataCount == 0) return true;
    return readTextRecord(h, owner.release());
  }
  QByteArray name;
  // Objects that do not need their lines still have them skipped. Otherwise the item reads each
  // line itself, may set nextMode to 1 to have the next line read as a binary block, and may fill
  // name with the text stored with it.
  if (!item->GetBoolValue(rvbpRequiresRVFLines)) {
    for (int i = 0; i < h.DataCount; ++i) {
      QByteArray line;
      if (!readDataLine(h.ReadMode == 2 && i == h.DataCount - 1, false, line)) return false;
    }
  } else {
    int nextMode = 0;
    int readState = 0;
    for (int i = 0; i < h.DataCount; ++i) {
      QByteArray line;
      if (!readDataLine(nextMode == 1, false, line)) return false;
      nextMode = 0;
      if (!item->ReadRVFLine(line, &doc_, h.ReadMode, i, h.DataCount, name, nextMode, readState))
        return false;
    }
  }
  insertItem(name, owner.release());
  return true;
}

// Reads header after header until the data ends. The byte offset of each header goes into the
// error message. The first bad header or record stops the read, and the items inserted so far stay
// in place.
bool RVFReader::Run() {
  while (!lines_.AtEnd()) {
    const qsizetype at = lines_.Pos();
    QByteArray line;
    lines_.TextLine(line);
    if (line.isEmpty() && lines_.AtEnd()) break;  // a trailing line end
    Header h;
    TCustomRVItemInfo* item = nullptr;
    if (!parseHeader(line, h, item)) {
      error = "bad record header at byte " + QByteArray::number(at) + ": \"" +
              RVFSafeLine(line.left(40)) + "\"";
      return false;
    }
    // A version record has no data lines.
    if (h.StyleNo == rvsVersionInfo) continue;
    if (!readRecord(h, item)) {
      error = "record of kind " + QByteArray::number(h.StyleNo) + " at byte " +
              QByteArray::number(at) + " is malformed or cut short";
      return false;
    }
  }
  return true;
}

// Always inserts and never merges; returning false makes the reader count the item as placed at
// index.
bool TCustomRVData::InsertRVFItem(int& index, QByteArray& text, TCustomRVItemInfo* item, bool) {
  item->Inserting(this, text, false);
  insertEntry(index, text, item);
  item->Inserted(this, index);
  if (item->StyleNo == rvsListMarker) AddMarkerInList(index);
  return false;
}

// Clamps the index, runs a reader, and then repairs the document. A trailing marker gets its empty
// text, paragraph numbers at both seams are made consistent, counters are recalculated, and a
// waiting checkpoint is kept only when the read succeeded and reached the end. Counter
// recalculation is deferred during the read and done here unless an outer call had already
// deferred it.
bool TCustomRVData::InsertRVFFromStreamEx(const QByteArray& data, int& index, int paraNo,
                                          bool loadFlag, bool forceFirstPara, bool editFlag,
                                          qint32* color, TRVBackground* background,
                                          TRVLayoutInfo* layout, int& itemsAdded, bool& aborted,
                                          bool& merged) {
  index = std::clamp(index, 0, ItemCount());
  SetRVFWarnings(0);
  if (loadFlag) DocProperties.clear();
  const int startIndex = index;
  RVFReader reader(*this, data, index, loadFlag, editFlag, forceFirstPara, paraNo, color,
                   background, layout);
  bool ok = false;
  const bool wasDeferred = deferMarkerRecalc_;
  deferMarkerRecalc_ = true;
  LastRVFError.clear();
  try {
    ok = reader.Run();
    LastRVFError = reader.error;
  } catch (const std::exception& e) {
    ok = false;
    LastRVFError = e.what();
  }
  deferMarkerRecalc_ = wasDeferred;
  aborted = !ok;
  merged = reader.Merged();
  // Example: 5 items inserted, including any empty texts added for markers, give 4; nothing
  // inserted gives 0.
  itemsAdded = std::max(reader.ItemsInserted() - 1, 0);
  // A marker that ends the insert gets the empty text item it needs.
  if (index > 0 && GetItem(index - 1)->StyleNo == rvsListMarker &&
      (index >= ItemCount() || IsParaStart(index))) {
    auto* empty = new TRVTextItemInfo(this);
    empty->StyleNo = 0;
    empty->ParaNo = GetItemPara(index - 1);
    empty->ItemOptions = rvioSameAsPrev;
    insertEntry(index, QByteArray(), empty);
    ++index;
  }
  if (!editFlag && ItemCount() > 0) {
    // Items that continue a line take its paragraph style; a line break
    // keeps the style it was read with.
    auto normalize = [this](int itemNo) {
      const int first = GetFirstParaSectionItem(itemNo);
      const int paraNo = GetItemPara(first);
      for (int i = first + 1; i < ItemCount() && GetItem(i)->GetSameAsPrev(); ++i) GetItem(i)->ParaNo = paraNo;
    };
    // Both the seam at the start of the insert and the one after its end are normalized.
    // startIndex is clamped for the case where it equals the item count.
    normalize(std::min(startIndex, ItemCount() - 1));
    if (index < ItemCount()) normalize(index);
  }
  if (TRVMarkerList* markers = GetMarkers(false)) {
    if (!wasDeferred) RecalcAllCounters(markers, GetRVStyle());
  }
  if (pendingCP_ && !(ok && index >= ItemCount())) {
    // Only a read that reached the end of the document keeps an end checkpoint.
    delete pendingCP_;
    pendingCP_ = nullptr;
    --cpCount_;
  }
  return ok;
}

// The paragraph number -1 is passed, but forceFirstPara is false, so the first item keeps its own
// paragraph.
bool TCustomRVData::InsertRVFFromStream(const QByteArray& data, int index, TRVLayoutInfo* layout,
                                        TRVBackground* background, qint32* color,
                                        bool loadFlag) {
  int added = 0;
  bool aborted = false, merged = false;
  return InsertRVFFromStreamEx(data, index, -1, loadFlag, false, false, color, background, layout,
                               added, aborted, merged);
}

// Clears the document first and reads with loadFlag set. Style records then replace the sheet, and
// layout, properties and background may be taken, as the RVF options allow.
bool TCustomRVData::LoadRVF(const QByteArray& data, qint32* color, TRVBackground* background,
                            TRVLayoutInfo* layout) {
  Clear();
  return InsertRVFFromStream(data, 0, layout, background, color, true);
}

bool TCustomRVData::LoadRVFFromStream(QIODevice& stream, qint32* color,
                                      TRVBackground* background, TRVLayoutInfo* layout) {
  return LoadRVF(stream.readAll(), color, background, layout);
}

// Reads a body with a length prefix, as SaveRVFToStreamSized writes it, and advances pos only when
// the whole body is present. The body loads with rvstLoadingAsPartOfItem set, so under an active
// outer reader it inherits that reader's maps and ignores its own style records. The flag is
// cleared afterwards only if this call set it.
bool TCustomRVData::LoadRVFFromStreamSized(const QByteArray& data, qsizetype& pos) {
  if (data.size() - pos < 4) return false;
  const quint32 n = qFromLittleEndian<quint32>(data.constData() + pos);
  if (n > static_cast<quint64>(data.size() - pos - 4)) return false;
  const QByteArray body = data.mid(pos + 4, n);
  pos += 4 + n;
  const bool was = State & rvstLoadingAsPartOfItem;
  State |= rvstLoadingAsPartOfItem;
  const bool ok = LoadRVF(body);
  if (!was) State &= ~rvstLoadingAsPartOfItem;
  return ok;
}

// ---- the writer ------------------------------------------------------------------------

QByteArray TCustomRVData::RVFParaStyleText(int paraNo) const {
  // With rvfoUseStyleNames and a valid index, a quoted name is written; the reader looks it up by
  // name and does not map it. Otherwise the plain number is written.
  const TRVStyle* style = GetRVStyle();
  if ((GetRVFOptions() & rvfoUseStyleNames) && paraNo >= 0 && style &&
      paraNo < style->ParaStyles().Count())
    return RVFQuote(styleNameBytes(style->ParaStyles().At(paraNo)->StyleName));
  return QByteArray::number(paraNo);
}

// Works like RVFParaStyleText, for text styles.
QByteArray TCustomRVData::RVFTextStyleText(int styleNo) const {
  const TRVStyle* style = GetRVStyle();
  if ((GetRVFOptions() & rvfoUseStyleNames) && styleNo >= 0 && style &&
      styleNo < style->TextStyles().Count())
    return RVFQuote(styleNameBytes(style->TextStyles().At(styleNo)->StyleName));
  return QByteArray::number(styleNo);
}

namespace {

// Binary mode writes a 32-bit length and the raw bytes, which LineReader::BinaryBlock reads back;
// text mode writes one hex line.
void writeBlock(QByteArray& out, const QByteArray& bytes, bool binary) {
  if (binary) {
    writeLE32(out, static_cast<quint32>(bytes.size()));
    out += bytes;
  } else {
    RVFWriteLine(out, RVFStringToHex(bytes));
  }
}

// By position, this writes kind -2, one data line, paragraph 0, options 0 and read mode 0, then
// the tag and the raise and persistent flags that parseHeader reads for a checkpoint.
QByteArray checkpointRecord(const TRVCPInfo* cp, bool tagsArePChars) {
  QByteArray h = "-2 1 0 0 0 ";
  h += RVFSaveTag(tagsArePChars, cp->Tag);
  h += ' ';
  h += cp->RaiseEvent ? '1' : '0';
  h += ' ';
  h += cp->Persistent ? '1' : '0';
  return h;
}

}  // namespace

// Reports the whole document as selected, from before the first item to after the last, or item
// numbers of -1 when the document is empty. The last parameter is ignored.
void TCustomRVData::GetSelBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                                 bool) const {
  if (ItemCount() == 0) {
    startItemNo = endItemNo = -1;
    startOffs = endOffs = 0;
    return;
  }
  startItemNo = 0;
  startOffs = GetOffsBeforeItem(0);
  endItemNo = ItemCount() - 1;
  endOffs = GetOffsAfterItem(endItemNo);
}

namespace {

// One item as the writer puts it out: possibly cut to a selection, possibly
// made to continue the paragraph it is pasted into.
struct WriteItem {
  int index;
  QByteArray text;
  // Set when a selection starts inside a text item, so that the cut text continues whatever
  // paragraph it is pasted into.
  bool forceContinue = false;
  // Also set for a list marker written ahead of a selection that starts later in the marker's
  // paragraph.
  bool noCheckpoint = false;
  bool partial = false;  // the item's selected part only
};

}  // namespace

namespace {

// The marker list block of the markers that lie before item ItemNo of
// Data (those counted before the document first); empty when none.
QByteArray markersBeforeBlock(const TCustomRVData& data, int itemNo) {
  // Collects earlier marker lists, oldest first, by reversing the PrevMarkerList chain (at most 64
  // links are followed). It then adds this document's markers before itemNo and saves them all as
  // one list.
  std::vector<const TRVMarkerList*> chain;
  if (const TRVMarkerList* own = const_cast<TCustomRVData&>(data).OwnMarkers(false))
    for (const TRVMarkerList* p = own->PrevMarkerList; p && chain.size() < 64; p = p->PrevMarkerList)
      chain.push_back(p);
  TRVMarkerList before;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (int k = 0; k < (*it)->Count(); ++k) before.Insert(before.Count(), (*it)->Get(k));
  for (int i = 0; i < itemNo && i < data.ItemCount(); ++i)
    if (const TCustomRVItemInfo* item = data.GetItem(i); item->StyleNo == rvsListMarker)
      before.Insert(before.Count(), const_cast<TRVMarkerItemInfo*>(static_cast<const TRVMarkerItemInfo*>(item)));
  if (before.Count() == 0) return {};
  return SaveMarkerList(before, before.Count(), false);
}

}  // namespace

// Builds the list of items to write: the whole document, a selection inside one item, or a range
// of items whose first and last text items are cut at the offsets. It then writes the version,
// background, styles, properties, layout, earlier markers, the items and a final checkpoint, in
// that order. Text styles come before paragraph styles so that the reader's paragraph merge can
// use the text map.
bool TCustomRVData::saveRVFBody(QByteArray& out, qint32 color, const TRVBackground* background,
                                const TRVLayoutInfo* layout, bool selection) const {
  if (ItemCount() == 0) return true;
  // The items of the scope.
  std::vector<WriteItem> list;
  bool reachesEnd = true;
  if (!selection) {
    list.reserve((*items_).size());
    for (int i = 0; i < ItemCount(); ++i) list.push_back({i, (*items_)[i].text});
  } else if (int partialNo = -1; GetPartialSelection(partialNo)) {
    // The selection lies inside one item (selected cells of a table).
    list.push_back({partialNo, (*items_)[partialNo].text, false, true, true});
    // A selection inside one item never writes the document's trailing checkpoint.
    reachesEnd = false;
  } else {
    int sNo = -1, sOffs = 0, eNo = -1, eOffs = 0;
    GetSelBounds(sNo, sOffs, eNo, eOffs, true);
    if (sNo < 0 || eNo < 0 || sNo >= ItemCount() || eNo >= ItemCount() || eNo < sNo ||
        (sNo == eNo && sOffs >= eOffs))
      return true;  // nothing selected
    // Example: with 3 items, eNo = 2 and eOffs at or beyond the end offset of item 2 mean that the
    // selection reaches the document's end.
    reachesEnd = eNo == ItemCount() - 1 && eOffs >= GetOffsAfterItem(eNo);
    const int first = GetFirstParaItem(sNo);
    // When the selection starts after its paragraph's list marker, the marker is written too,
    // without its checkpoint, so the copied text keeps its list.
    if ((*items_)[first].item->StyleNo == rvsListMarker && first != sNo)
      list.push_back({first, (*items_)[first].text, false, true});
    for (int i = sNo; i <= eNo; ++i) {
      const TCustomRVItemInfo* item = (*items_)[i].item;
      const bool text = item->StyleNo >= 0;
      if (!text) {
        // For objects, a start offset of 1 or more lies after the object, and an end offset below
        // 1 lies before it; in either case the object is left out.
        if (i == sNo && sOffs >= 1) continue;  // starts after the object
        if (i == eNo && eOffs < 1) continue;   // ends before it
        list.push_back({i, (*items_)[i].text});
        continue;
      }
      const int opts = item->ItemOptions;
      // Text offsets start at 1, so a whole item spans 1 to length + 1. Example: for a
      // five-character item selected from offset 3 to its end, from is 3 and to is 6, so 3
      // characters are copied.
      const int from = i == sNo ? sOffs : 1;
      const int to = i == eNo ? eOffs : ItemLength(i) + 1;
      WriteItem w{i, CopyCharacters((*items_)[i].text, from, to - from, opts)};
      // A selection that starts inside an item must continue the paragraph it is pasted into. The
      // item's checkpoint belongs to the unselected start, so it is not written.
      if (i == sNo && from > 1) {
        w.forceContinue = true;
        w.noCheckpoint = true;
      }
      list.push_back(w);
    }
  }

  const quint32 opts = GetRVFOptions();
  const bool binary = opts & rvfoSaveBinary;
  const int rm = binary ? 2 : 0;
  const bool tagsArePChars = TagsArePChars();
  const TRVStyle* style = GetRVStyle();
  // Version 1, subversion 3: the reader then expects the options field and the newer tag format.
  RVFWriteLine(out, "-8 1 3");
  if ((opts & rvfoSaveBack) && !selection) {
    const int bstyle = background ? background->Style : 0;
    // A non-empty picture brings two lines, its class name and its data; otherwise there are none.
    // Either way, the reader takes the style and colour from the header.
    if (background && background->Image && !background->Image->IsEmpty() && bstyle != bsNoBitmap) {
      RVFWriteLine(out, "-7 2 0 0 " + QByteArray::number(rm) + " 0 " + QByteArray::number(bstyle) +
                            ' ' + QByteArray::number(color));
      RVFWriteLine(out, RVFSafeLine(background->Image->ClassName));
      writeBlock(out, background->Image->Data, binary);
    } else {
      RVFWriteLine(out, "-7 0 -1 0 0 0 " + QByteArray::number(bstyle) + ' ' +
                            QByteArray::number(color));
    }
  }
  const bool topLevel = GetParentData() == nullptr;
  // A document without rvflRoot writes no styles unless a selection is being saved.
  if (((GetFlags() & rvflRoot) || selection) && style) {
    const QByteArray sheetName = RVFSafeLine(styleNameBytes(style->Name));
    auto writeStyles = [&](int subType, const TCustomRVInfos& c) {
      RVFWriteLine(out, "-9 2 0 0 " + QByteArray::number(rm) + " 0 " + QByteArray::number(subType));
      RVFWriteLine(out, sheetName);
      writeBlock(out, c.SaveToBytes(), binary);
    };
    if (opts & rvfoSaveTextStyles) writeStyles(1, style->TextStyles());
    // A selection copied from a cell carries the paragraph styles too.
    if ((opts & rvfoSaveParaStyles) && (topLevel || selection)) {
      writeStyles(2, style->ParaStyles());
      // Written for this document: levels store their image lists' tags.
      TRVListInfos& lists = const_cast<TRVListInfos&>(style->ListStyles());
      TCustomRVData* const before = lists.RVData;
      lists.RVData = const_cast<TCustomRVData*>(this);
      // The guard puts the previous RVData back even if saving the list styles throws.
      struct Restore {
        TRVListInfos& l;
        TCustomRVData* d;
        ~Restore() { l.RVData = d; }
      } restore{lists, before};
      writeStyles(4, lists);
    }
  }
  if (((GetFlags() & rvflRoot) || selection) && (opts & rvfoSaveDocProperties) &&
      !DocProperties.isEmpty()) {
    RVFWriteLine(out, "-9 " + QByteArray::number(DocProperties.size()) + " 0 0 " +
                          QByteArray::number(rm) + " 0 5");
    for (const QByteArray& p : DocProperties) RVFWriteLine(out, RVFEncodePropertyLine(p));
  }
  if ((opts & rvfoSaveLayout) && topLevel && layout && !selection) {
    RVFWriteLine(out, "-9 2 0 0 " + QByteArray::number(rm) + " 0 3");
    RVFWriteLine(out, QByteArray());
    writeBlock(out, layout->SaveToBytes(), binary);
  }
  if ((opts & rvfoSaveLayout) && selection && !list.empty()) {
    // A part of a list names the markers before it, so that a printed copy
    // of the part goes on numbering where the document did.
    const QByteArray before = markersBeforeBlock(*this, list.front().index);
    if (!before.isEmpty()) {
      RVFWriteLine(out, "-9 2 0 0 " + QByteArray::number(rm) + " 0 6");
      RVFWriteLine(out, QByteArray());
      writeBlock(out, before, binary);
    }
  }
  const int n = static_cast<int>(list.size());
  // i advances by one for an object or partial item, and past the whole group for text.
  for (int i = 0; i < n;) {
    const WriteItem& w = list[i];
    const TCustomRVItemInfo* item = (*items_)[w.index].item;
    if (item->Checkpoint && !w.noCheckpoint) {
      RVFWriteLine(out, checkpointRecord(item->Checkpoint, tagsArePChars));
      RVFWriteLine(out, RVFSafeLine(item->Checkpoint->Name));
    }
    const bool continues = w.forceContinue || item->GetSameAsPrev();
    // A continuing item writes -1 as its paragraph, which the reader turns back into continuation.
    const QByteArray paraText = continues ? QByteArray("-1") : RVFParaStyleText(item->ParaNo);
    if (w.partial) {
      if (!item->SavePartialRVF(out, this, paraText, w.text)) return false;
      ++i;
      continue;
    }
    // rvsDefStyle is negative but is still written as text.
    if (item->StyleNo < 0 && item->StyleNo != rvsDefStyle) {
      item->SaveRVF(out, this, w.index, paraText, w.text, w.forceContinue);
      ++i;
      continue;
    }
    int flags = item->ItemOptions & 15;
    if (w.forceContinue) flags = (flags | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
    // A text record: following paragraph-starting items alike in every
    // written field share it, one line each.
    int last = i;
    // Example: three one-item paragraphs with the same style, paragraph, options, hint and tag,
    // and no checkpoints, become one header with count 3 followed by three lines.
    if (!continues && item->IsParaStart()) {
      while (last + 1 < n) {
        const WriteItem& nw = list[last + 1];
        const TCustomRVItemInfo* next = (*items_)[nw.index].item;
        if (nw.forceContinue || next->StyleNo != item->StyleNo || !next->IsParaStart() ||
            next->Checkpoint || next->ParaNo != item->ParaNo ||
            (next->ItemOptions & 15) != (item->ItemOptions & 15) || next->Hint != item->Hint ||
            (tagsArePChars ? next->Tag.Str != item->Tag.Str : next->Tag.Int != item->Tag.Int))
          break;
        ++last;
      }
    }
    const bool unicode = item->IsUnicode();
    // Unicode text is written as hex (read mode 3) in a text stream, and as raw lines with read
    // mode 0 in a binary stream.
    const int readMode = unicode && !binary ? 3 : 0;
    QByteArray h = RVFTextStyleText(item->StyleNo);
    h += ' ';
    h += QByteArray::number(last - i + 1);
    h += ' ';
    h += paraText;
    h += ' ';
    h += QByteArray::number(flags);
    h += ' ';
    h += QByteArray::number(readMode);
    h += ' ';
    h += RVFSaveTag(tagsArePChars, item->Tag);
    if (!item->Hint.isEmpty()) {
      h += ' ';
      h += RVFQuote(item->Hint);
    }
    RVFWriteLine(out, h);
    for (int k = i; k <= last; ++k) RVFWriteTextLine(out, list[k].text, unicode, !binary);
    i = last + 1;
  }
  // A checkpoint waiting at the end is saved only when the scope reaches the end of the document.
  if (pendingCP_ && reachesEnd) {
    RVFWriteLine(out, checkpointRecord(pendingCP_, tagsArePChars));
    RVFWriteLine(out, RVFSafeLine(pendingCP_->Name));
  }
  return true;
}

// An exception becomes false; whatever was already appended to out stays there.
bool TCustomRVData::SaveRVF(QByteArray& out, qint32 color, const TRVBackground* background,
                            const TRVLayoutInfo* layout) const {
  try {
    return saveRVFBody(out, color, background, layout, false);
  } catch (const std::exception&) {
    return false;
  }
}

bool TCustomRVData::SaveRVFSelection(QByteArray& out) const {
  try {
    return saveRVFBody(out, rvclNone, nullptr, nullptr, true);
  } catch (const std::exception&) {
    return false;
  }
}

bool TCustomRVData::SaveRVFToStream(QIODevice& stream, qint32 color,
                                    const TRVBackground* background,
                                    const TRVLayoutInfo* layout) const {
  QByteArray out;
  if (!SaveRVF(out, color, background, layout)) return false;
  return stream.write(out) == out.size();
}

// Writes a four-byte placeholder, then the body with background saving switched off for the call,
// then overwrites the placeholder with the body's length. Example: a 300-byte body at offset 10
// puts 300, least significant byte first, at bytes 10 to 13.
bool TCustomRVData::SaveRVFToStreamSized(QByteArray& out) const {
  const qsizetype at = out.size();
  writeLE32(out, 0);
  auto* self = const_cast<TCustomRVData*>(this);
  const quint32 saved = GetRVFOptions();
  self->SetRVFOptions(saved & ~rvfoSaveBack);
  const bool ok = SaveRVF(out, rvclNone);
  self->SetRVFOptions(saved);
  const quint32 n = static_cast<quint32>(out.size() - at - 4);
  qToLittleEndian(n, out.data() + at);
  return ok;
}

}  // namespace tavolin
