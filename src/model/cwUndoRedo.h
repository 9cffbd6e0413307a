#pragma once
// Per-page undo history: a list of command items with a position, plus the
// positions at the last save and the last publications, from which the site
// knows whether a page changed since.

#include <memory>
#include <vector>

namespace tavolin {

class TXMLWebPage;

class WUndoRedoItem {
 public:
  WUndoRedoItem() = default;
  virtual ~WUndoRedoItem() = default;
  WUndoRedoItem(const WUndoRedoItem&) = delete;
  WUndoRedoItem& operator=(const WUndoRedoItem&) = delete;

  virtual void Redo(TXMLWebPage* page) = 0;
  virtual void Undo(TXMLWebPage* page) = 0;

  // Set by the list before each step: the position after the step is the
  // position of the last HTML / files publication.
  bool AtHtmlPublished = false;
  bool AtFilesPublished = false;
  unsigned char Kind = 0;
};

class WUndoRedoList {
 public:
  // A mark whose state was cut off the history.
  static constexpr int LostMark = -2;

  WUndoRedoList() = default;
  ~WUndoRedoList();
  WUndoRedoList(const WUndoRedoList&) = delete;
  WUndoRedoList& operator=(const WUndoRedoList&) = delete;

  // Frees all items; position -1. Every mark becomes lost: the history is
  // cleared because the page changed outside it, so no earlier state is
  // known to equal the current one.
  void Clear();

  bool CanUndo() const;
  bool CanRedo() const;
  // Callers check CanUndo / CanRedo first; out of range does nothing.
  void Undo(TXMLWebPage* page);
  void Redo(TXMLWebPage* page);
  // Pushes an item whose change is already applied; the list takes it.
  void Add(WUndoRedoItem* item);
  void Add(std::unique_ptr<WUndoRedoItem> item);

  void MarkSaved() { savedMark_ = position_; }
  void MarkHtmlPublished() { htmlPublishedMark_ = position_; }
  void MarkFilesPublished() { filesPublishedMark_ = position_; }
  bool IsAtSaved() const { return position_ == savedMark_; }
  bool IsAtHtmlPublished() const { return position_ == htmlPublishedMark_; }
  bool IsAtFilesPublished() const { return position_ == filesPublishedMark_; }
  void ForgetSaved() { savedMark_ = LostMark; }
  void ForgetHtmlPublished() { htmlPublishedMark_ = LostMark; }
  void ForgetFilesPublished() { filesPublishedMark_ = LostMark; }

  int Position() const { return position_; }
  int Count() const { return static_cast<int>(items_.size()); }
  WUndoRedoItem* Item(int index) const;
  int SavedMark() const { return savedMark_; }
  int HtmlPublishedMark() const { return htmlPublishedMark_; }
  int FilesPublishedMark() const { return filesPublishedMark_; }

 private:
  void setFlags(WUndoRedoItem* item) const;

  int position_ = -1;
  int savedMark_ = -1;
  int htmlPublishedMark_ = -1;
  int filesPublishedMark_ = -1;
  std::vector<std::unique_ptr<WUndoRedoItem>> items_;
};

}  // namespace tavolin
