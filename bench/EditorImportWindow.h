#pragma once
// The editor's window as a user opens it for File > Import > HTML Page:
// message boxes recorded instead of shown, the writers the window calls up
// to, and the window shown with its new site.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <memory>

#include "editor/window/wEditMain.h"
#include "editor/window/wMain.h"
#include "model/gwGlobal.h"
#include "platform/MessageService.h"
#include "publish/ComponentHtml.h"
#include "publish/PreviewBuilder.h"
#include "richtext/textbox/RVTextBoxServices.h"

namespace tavolin::bench {

// Returns the recorder of the messages the import gives.
inline RecordingMessageService* RecordMessagesAndRegisterWriters() {
  auto recording = std::make_unique<RecordingMessageService>();
  RecordingMessageService* boxes = recording.get();
  setMessageService(std::move(recording));
  RegisterComponentHtmlWriter();
  RegisterPreviewBuilder();
  RegisterRichTextBoxServices();
  return boxes;
}

// Shows the window and waits (a minute at most) for the site it opens.
inline bool ShowWithItsSite(TfrmMain& frame) {
  frame.show();
  QElapsedTimer wait;
  wait.start();
  while (!CurrentSite && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return CurrentSite && frame.editor();
}

}  // namespace tavolin::bench
