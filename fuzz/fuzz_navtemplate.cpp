// The navigation bar templates (navbar/all.nav of the program folder) as an
// edited or damaged program folder leaves them: any bytes load (or are
// refused) without a crash; every template is shown with its preview and
// regions, clicked and picked, and a picked design is one of the shown
// template's own elements.
//
// Input: the file. The program's own template file seeds it.
#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "FuzzEnv.h"
#include "forms/objects/wNavbarTemplate.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram<QApplication>(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString path = TempFolder + QStringLiteral("all.nav");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  TfrmSelectNav dialog(nullptr, path);
  int shown = 0;
  for (QTreeWidgetItemIterator it(dialog.tvNavs); *it && shown < 16; ++it, ++shown) {
    dialog.tvNavs->setCurrentItem(*it);
    const int regions = int(dialog.Regions().size());
    for (int i = 0; i < std::min(regions, 8); ++i) {
      dialog.SelectRegion(i);
      const QRect r = dialog.SelectedRect();
      if (r.isValid()) dialog.PreviewMouseDown(r.center(), false);
      const XmlElement item = dialog.GetSelectedItem();
      if (!item.isNull() && item.parentElement() != dialog.ShownTemplate()) std::abort();
    }
    dialog.PreviewMouseDown(QPoint(5, 5), false);
  }
  return 0;
}
