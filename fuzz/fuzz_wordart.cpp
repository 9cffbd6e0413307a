// WordArt libraries as a download or an edited program folder brings them:
// any bytes read without a crash, and every preset read is measured and
// drawn into its gallery cell as the gallery does.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "FuzzEnv.h"
#include "publish/cwArtText.h"

using namespace tavolin;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  std::vector<std::unique_ptr<TArtText>> presets;
  const bool read = ReadArtTextLibrary(bytes, &presets);
  if (!read && !presets.empty()) std::abort();
  if (int(presets.size()) > kMaxArtTextPresets) std::abort();
  for (const auto& preset : presets) {
    const QSize size = preset->GetImageSize();
    if (size.width() < 2 || size.height() < 2) std::abort();
    if (qint64(size.width() - 2) * (size.height() - 2) > 4 * 1024 * 1024) std::abort();
    QImage cell(120, 90, QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter p(&cell);
    preset->Draw((120 - size.width()) / 2, (90 - size.height()) / 2, p);
  }
  return 0;
}
