// Drops from another program: any payload under any data type, dropped at
// any point of a small document (over a selection or not, moved or copied)
// leaves a document whose first item starts a paragraph and a caret on a
// stop of its line; undoing everything gives the document's bytes back.
// A drop on the table's cells opens the cell and goes into it.
// The first bytes choose the type, the accepted formats, the point and the
// action; the rest is the payload.
#include <cstdint>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>

#include "FuzzEnv.h"
#include "richtext/document/RVGraphic.h"
#include "richtext/style/RVStyle.h"
#include "richtext/tables/RVTable.h"
#include "richtext/controls/RichTextEdit.h"

using namespace tavolin;

namespace {

QString folder;

void check(TRichTextEdit& rt) {
  TRVEditRVData* d = rt.RVData();
  if (d->ItemCount() > 0 && !d->GetItem(0)->IsParaStart()) __builtin_trap();
  if (d->DrawItems.Count() > 0 && (d->CaretOffs < 0 || d->CaretOffs >= int(d->CharacterPositions.size())))
    __builtin_trap();
}

const char* const kTypes[] = {
    "application/x-tavolin-rvf", "text/plain", "image/png", "image/gif", "image/bmp",
    "image/jpeg", "text/uri-list", "text/x-moz-url", "application/x-qt-image",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  folder = fuzz::StartProgram<QApplication>(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const QByteArray payload(reinterpret_cast<const char*>(data + 5), qsizetype(size - 5));
  TRVStyle style;
  TRichTextEdit rt;
  rt.SetStyle(&style);
  rt.AcceptDragDropFormats = data[1];
  // Files named by the payload are only read inside the working folder.
  rt.OnDropFiles = [](TCustomRichTextEdit*, const QStringList& names, TRVDropFileAction&, bool& doDefault) {
    for (const QString& n : names)
      if (!n.startsWith(folder)) doDefault = false;
  };
  rt.AddTextItem(QStringLiteral("Dropped text goes here,"), 0, 0);
  // Drops on a cell open it and go into it.
  auto* table = new TRVTableItemInfo(2, 2, rt.RVData());
  rt.RVData()->AppendItem(QByteArray(), table);
  rt.AddTextItem(QStringLiteral("and here in a second paragraph."), 0, 0);
  rt.resize(120 + (data[2] & 0x0F) * 20, 200);
  rt.show();
  rt.Format();
  QByteArray start;
  rt.SaveRVF(start, false);
  if (data[3] & 1) rt.SetSelectionBounds(0, 1 + (data[3] >> 4), 2, 1 + (data[4] & 0x0F));
  check(rt);

  QMimeData m;
  const char* type = kTypes[data[0] % std::size(kTypes)];
  if (QLatin1String(type) == QLatin1String("application/x-qt-image")) {
    QImage img;
    img.loadFromData(payload);
    m.setImageData(img);
  } else if (QLatin1String(type) == QLatin1String("text/x-moz-url")) {
    m.setData(QLatin1String(type), payload);
    // Its address also as the list of addresses, as browsers give both.
    const QString s =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(payload.constData()), payload.size() / 2);
    m.setData(QStringLiteral("text/uri-list"), s.section(QLatin1Char('\n'), 0, 0).toUtf8());
  } else {
    m.setData(QLatin1String(type), payload);
  }
  const QPoint at((data[2] >> 4) * 9, (data[4] >> 4) * 12);
  const Qt::KeyboardModifiers mods = (data[3] & 2) ? Qt::ShiftModifier : Qt::NoModifier;
  QWidget* vp = rt.viewport();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, mods);
  QApplication::sendEvent(vp, &enter);
  if (enter.isAccepted()) {
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, mods);
    QApplication::sendEvent(vp, &move);
    check(rt);
    if (move.isAccepted()) {
      QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &m, Qt::LeftButton, mods);
      QApplication::sendEvent(vp, &drop);
    }
  }
  QApplication::processEvents();
  if (rt.RVData()->GetDragDropCaretInfo()) __builtin_trap();
  // The cell's editing goes into the document's undo as one step.
  table->CloseEditor(true);
  check(rt);
  QByteArray edited;
  rt.SaveRVF(edited, false);
  while (rt.CanUndo()) rt.Undo();
  check(rt);
  QByteArray back;
  rt.SaveRVF(back, false);
  if (back != start) __builtin_trap();
  while (rt.CanRedo()) rt.Redo();
  QByteArray again;
  rt.SaveRVF(again, false);
  if (again != edited) __builtin_trap();
  return 0;
}
