/*
 * These tests check QtMessageService's static helpers without ever showing a window. createBox
 * turns a text, a set of MB_ flags and an optional caption into a QMessageBox. answerFor maps a
 * clicked standard button back to an ID answer code. The tables pair each input with the title,
 * buttons, default button and icon the box must have.
 */
#include "forms/common/QtMessageService.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

using namespace tavolin;

// The box is only built and inspected here, never shown.
TEST(QtMessageService, BoxMatchesFlags) {
  // One row for each flag combination, giving the button set, the default button and the icon the
  // box must have.
  struct Case {
    unsigned flags;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::Icon icon;
  };
  // Without a DEFBUTTON flag the first button is the default (Ok, Yes, Abort, Retry). DEFBUTTON2
  // picks the second button and DEFBUTTON3 the third, here Cancel in both rows. A row with no icon
  // flag expects NoIcon.
  const Case cases[] = {
      {MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information},
      {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
       QMessageBox::Warning},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question},
      {MB_YESNOCANCEL | MB_ICONERROR | MB_DEFBUTTON3, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Cancel, QMessageBox::Critical},
      {MB_ABORTRETRYIGNORE, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort,
       QMessageBox::NoIcon},
      {MB_RETRYCANCEL, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::NoIcon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    std::unique_ptr<QMessageBox> box = QtMessageService::createBox(nullptr, "Save changes?", c.flags);
    // With no caption passed, the title is the program's name.
    EXPECT_EQ(box->windowTitle(), "Tavolin");
    EXPECT_EQ(box->text(), "Save changes?");
    EXPECT_EQ(box->standardButtons(), c.buttons);
    EXPECT_EQ(box->icon(), c.icon);
    // Asserted first, so that standardButton is never asked about a null button.
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
  }
}

// A box naming its own caption shows it; one without shows the program's.
TEST(QtMessageService, BoxShowsItsOwnCaptionOrTheProgramsName) {
  const struct {
    const char* caption;
    const char* shown;
  } cases[] = {{"", "Tavolin"}, {"Delete Included Object", "Delete Included Object"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<QMessageBox> box =
        QtMessageService::createBox(nullptr, "Sure?", MB_OKCANCEL | MB_ICONWARNING, QString::fromLatin1(c.caption));
    EXPECT_EQ(box->windowTitle(), c.shown);
  }
}

TEST(QtMessageService, AnswersForButtons) {
  EXPECT_EQ(QtMessageService::answerFor(QMessageBox::Yes), IDYES);
  EXPECT_EQ(QtMessageService::answerFor(QMessageBox::No), IDNO);
  EXPECT_EQ(QtMessageService::answerFor(QMessageBox::Cancel), IDCANCEL);
  EXPECT_EQ(QtMessageService::answerFor(QMessageBox::Ok), IDOK);
  EXPECT_EQ(QtMessageService::answerFor(QMessageBox::Ignore), IDIGNORE);
  // A button that has no answer code maps to 0.
  EXPECT_EQ(QtMessageService::answerFor(QMessageBox::NoButton), 0);
}
