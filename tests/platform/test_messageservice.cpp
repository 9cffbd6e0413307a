/*
 * Checks how a message box is answered without a user: the default answer follows the button set
 * and the default-button flag, and a recording service keeps each box while answering from a
 * queue. Each setMessageService call returns the service it replaced, and every test puts that one
 * back for later tests.
 */
#include "platform/MessageService.h"

#include <gtest/gtest.h>

using namespace tavolin;

TEST(MessageService, DefaultAnswerFollowsButtonsAndDefaultFlag) {
  struct Case {
    unsigned flags;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONINFORMATION, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first
  };
  // A default flag naming a missing button falls back to the first, as the last case shows: MB_OK
  // with MB_DEFBUTTON3 still gives IDOK.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(DefaultMessageAnswer(c.flags), c.answer);
  }
  EXPECT_EQ(MessageButtons(MB_YESNOCANCEL | MB_ICONERROR), (QList<int>{IDYES, IDNO, IDCANCEL}));
}

TEST(MessageService, RecordingServiceRecordsAndAnswers) {
  auto rec = std::make_unique<RecordingMessageService>();
  RecordingMessageService* r = rec.get();
  // The two queued answers are given out in order; the third and fourth boxes find the queue empty
  // and get defaultAnswer.
  r->answers = {IDNO, IDCANCEL};
  r->defaultAnswer = IDYES;
  std::unique_ptr<MessageService> previous = setMessageService(std::move(rec));
  EXPECT_EQ(messageService().show(nullptr, "first", MB_YESNO), IDNO);
  EXPECT_EQ(messageService().show(nullptr, "second", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(messageService().show(nullptr, "third", MB_OK | MB_ICONERROR), IDYES);
  EXPECT_EQ(messageService().show(nullptr, "fourth", MB_OK, "Its Own"), IDYES);
  EXPECT_EQ(r->texts(), (QStringList{"first", "second", "third", "fourth"}));
  EXPECT_EQ(r->boxes[2].flags, unsigned(MB_OK | MB_ICONERROR));
  // A box without a caption of its own carries the program's.
  EXPECT_EQ(r->boxes[0].caption, "Tavolin");
  EXPECT_EQ(r->boxes[3].caption, "Its Own");
  // Putting the earlier service back hands this one out again.
  std::unique_ptr<MessageService> mine = setMessageService(std::move(previous));
  EXPECT_EQ(mine.get(), r);
}

TEST(MessageService, WithoutServiceTheDefaultAnswers) {
  // With no service installed, show still returns the default answer, here the second button of
  // MB_YESNO, so IDNO.
  std::unique_ptr<MessageService> previous = setMessageService(nullptr);
  EXPECT_EQ(messageService().show(nullptr, "to stderr", MB_YESNO | MB_DEFBUTTON2), IDNO);
  setMessageService(std::move(previous));
}
