#pragma once
// The live-spelling worker: a thread that splits item texts into words and
// asks the spelling handler about each. It never touches a document: the
// control hands it copies of item texts and applies its answers on the
// user-interface thread, after checking that the document has not changed
// since the copies were taken.

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace tavolin {

class TCustomRVData;

// Every item of a document and of the documents its items hold (table
// cells, the cells of tables inside them), in reading order: an item that
// holds documents is followed by their items. The documents are asked of
// the item itself (GetSubRVData: the first, then the next after the place
// it handed out), so every kind of item that holds documents is walked.
void RVWalkItems(TCustomRVData* root, const std::function<void(TCustomRVData* data, int itemNo)>& visit);

class TRVWordEnumThread : public QThread {
 public:
  // One text item to check, as it stood when the batch was taken.
  struct Job {
    quint64 Generation = 0;
    const void* Data = nullptr;  // identifies the document; never read here
    const void* Item = nullptr;  // identifies the item; never read here
    QString Text;
    int StyleNo = 0;
  };
  // The misspelt words of a job: 1-based offsets and lengths.
  struct Result {
    quint64 Generation = 0;
    const void* Data = nullptr;
    const void* Item = nullptr;
    QString Text;
    std::vector<std::pair<int, int>> Marks;
  };
  // Asked on this thread: whether a word is misspelt.
  using CheckWord = std::function<bool(const QString& word, int styleNo)>;
  // Called on this thread with finished results (batchDone: nothing is
  // queued or under way any more); hands them on to the user-interface
  // thread.
  using Deliver = std::function<void(std::vector<Result>&& results, bool batchDone)>;

  TRVWordEnumThread(CheckWord check, Deliver deliver, QString delimiters);
  ~TRVWordEnumThread() override;

  // Adds a batch of jobs.
  void Enqueue(std::vector<Job>&& jobs);
  // Drops every job not yet started (an edit made them stale).
  void Cancel();
  // Ends the thread and waits for it.
  void Finish();
  // No job queued or under way.
  bool Idle() const;

 protected:
  void run() override;

 private:
  CheckWord check_;
  Deliver deliver_;
  const QString delimiters_;
  mutable QMutex mutex_;
  QWaitCondition wake_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool finishing_ = false;
};

}  // namespace tavolin
