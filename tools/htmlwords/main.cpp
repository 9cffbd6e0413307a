// Imports HTML files into a text box as the text-box HTML import does (the
// rules of a file's own style blocks apply; sheets it links are not read)
// and prints what the text box keeps: one line per paragraph or line, table
// cells on lines of their own. With --stored, prints the HTML the text box
// stores instead. With --stats, prints one line per file to standard error:
// the milliseconds the import took, with the saving of the text box, and
// the file's size. With --picture FOLDER, also draws each text box 600
// pixels wide into FOLDER/N.gif (N counts the files from 0), as a page
// shows it, with a PNG copy.
//
//   tavolin-htmlwords [--stored] [--stats] [--picture FOLDER] FILE...
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "richtext/document/CRVData.h"
#include "richtext/document/RVItem.h"
#include "richtext/document/RVUni.h"
#include "richtext/tables/RVTable.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;

namespace {

void printText(const TCustomRVData& d, QString& out) {
  for (int i = 0; i < d.ItemCount(); ++i) {
    const TCustomRVItemInfo* item = d.GetItem(i);
    if (i > 0 && !item->GetSameAsPrev()) out += QLatin1Char('\n');
    if (item->StyleNo >= 0) {
      const QByteArray raw = d.GetItemTextRaw(i);
      out += item->IsUnicode() ? RawToWideString(raw) : QString::fromLatin1(raw);
    } else if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(item)) {
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (const TRVTableCellData* cell = t->GetCell(r, c)) {
            out += QLatin1Char('\n');
            printText(*cell, out);
          }
    }
  }
}

QString decodePage(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString s = utf8(bytes);
  if (!utf8.hasError()) return s;
  return QString::fromLatin1(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  bool stored = false, stats = false;
  QString pictures;
  QStringList files;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--stored")) stored = true;
    else if (a == QLatin1String("--stats")) stats = true;
    else if (a == QLatin1String("--picture") && i + 1 < argc) pictures = QString::fromLocal8Bit(argv[++i]);
    else files << a;
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "usage: tavolin-htmlwords [--stored] [--stats] [--picture FOLDER] FILE...\n");
    return 2;
  }
  // Drawing needs the fonts of a graphical application.
  std::unique_ptr<QCoreApplication> app;
  if (pictures.isEmpty()) app = std::make_unique<QCoreApplication>(argc, argv);
  else app = std::make_unique<QGuiApplication>(argc, argv);
  if (!pictures.isEmpty() && !QDir().mkpath(pictures)) {
    std::fprintf(stderr, "%s: the folder cannot be made\n", qPrintable(pictures));
    return 2;
  }
  int fileNo = -1;
  QTextStream out(stdout);
  int failed = 0;
  for (const QString& name : files) {
    ++fileNo;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "%s: cannot be read\n", qPrintable(name));
      ++failed;
      continue;
    }
    const QString html = decodePage(f.readAll());
    TextBoxDocument doc;
    QElapsedTimer timer;
    timer.start();
    if (!doc.ImportHtml(html, TextBoxLinkCodec())) {
      std::fprintf(stderr, "%s: the import failed\n", qPrintable(name));
      ++failed;
      continue;
    }
    const qint64 importMs = timer.elapsed();
    // A page import stores every text box it makes.
    TextBoxStoredContent content;
    if (!doc.Save(TextBoxLinkCodec(), false, content)) {
      std::fprintf(stderr, "%s: the text box could not be written\n", qPrintable(name));
      ++failed;
      continue;
    }
    const qint64 ms = timer.elapsed();
    if (stored) {
      out << content.html << '\n';
    } else {
      QString text;
      printText(doc.Data(), text);
      out << text << '\n';
    }
    if (!pictures.isEmpty()) {
      const int height = std::clamp(doc.DocumentHeight(600), 1, 20000);
      const QString file = QDir(pictures).filePath(QString::number(fileNo) + QStringLiteral(".gif"));
      if (!doc.DrawPicture(600, height, qRgb(255, 255, 255), qRgb(255, 0, 255), file)) {
        std::fprintf(stderr, "%s: the picture could not be drawn\n", qPrintable(name));
        ++failed;
      } else {
        // A PNG copy for viewers without GIF.
        QImage(file).save(QDir(pictures).filePath(QString::number(fileNo) + QStringLiteral(".png")));
      }
    }
    if (stats)
      std::fprintf(stderr, "%s\t%lld ms import\t%lld ms with saving\t%lld bytes\n", qPrintable(name), importMs, ms,
                   qint64(html.size()));
  }
  out.flush();
  return failed ? 1 : 0;
}
