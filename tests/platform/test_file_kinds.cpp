// What kind of file a file is, by its first bytes: the heads of the kinds a
// site's objects take, and look-alikes that are not of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "platform/FileKinds.h"

namespace tavolin {
namespace {

QByteArray bytes(const char* s, int n) { return QByteArray(s, n); }

TEST(FileKinds, HeadsAreToldByTheirBytes) {
  const QByteArray bmp = bytes("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
  const QByteArray ico = bytes("\0\0\1\0\1\0", 6) + QByteArray(16, '\0');
  const QByteArray asf = bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
  const QByteArray mov = bytes("\0\0\0\x14" "ftypqt  ", 12);
  const struct {
    const char* name;
    QByteArray head;
    FileKind kind;
    bool is;
  } cases[] = {
      {"gif", "GIF89a\1\0\1\0", FileKind::Picture, true},
      {"png", bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), FileKind::Picture, true},
      {"jpeg", bytes("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), FileKind::Picture, true},
      {"bmp", bmp, FileKind::Picture, true},
      {"icon", ico, FileKind::Picture, true},
      {"text starting BM", "BM is where the notes start, not a bitmap", FileKind::Picture, false},
      {"icon of no pictures", bytes("\0\0\1\0\0\0", 6) + QByteArray(16, '\0'), FileKind::Picture, false},
      {"text", "NOTES: nothing to see", FileKind::Picture, false},
      {"wave", bytes("RIFF\x24\0\0\0WAVEfmt ", 16), FileKind::Sound, true},
      {"midi", "MThd\0\0\0\6", FileKind::Sound, true},
      {"rmi", bytes("RIFF\x24\0\0\0RMIDdata", 16), FileKind::Sound, true},
      {"au", ".snd\0\0\0\x18", FileKind::Sound, true},
      {"aiff", bytes("FORM\0\0\0\x20" "AIFFCOMM", 16), FileKind::Sound, true},
      {"mp3 tag", "ID3\3\0\0\0\0", FileKind::Sound, true},
      {"mp3 frame", bytes("\xFF\xFB\x90\x64", 4), FileKind::Sound, true},
      {"mp3 frame of no layer", bytes("\xFF\xF9\x90\x64", 4), FileKind::Sound, false},
      {"mp3 frame of no bit rate", bytes("\xFF\xFB\xF0\x64", 4), FileKind::Sound, false},
      {"real audio", ".ra\xFD\0\4", FileKind::Sound, true},
      {"ram list", "rtsp://example.com/a.ra\r\nhttp://example.com/b.ra\n", FileKind::Sound, true},
      {"ram list naming a file", "rtsp://example.com/a.ra\nfile:///home/u/a.ra\n", FileKind::Sound, false},
      {"environment", bytes("HOME=/home/u\0PATH=/usr/bin", 26), FileKind::Sound, false},
      {"avi as a sound", bytes("RIFF\x24\0\0\0AVI LIST", 16), FileKind::Sound, false},
      {"avi", bytes("RIFF\x24\0\0\0AVI LIST", 16), FileKind::WindowsMedia, true},
      {"asf", asf, FileKind::WindowsMedia, true},
      {"asx", "\xEF\xBB\xBF  <ASX version=\"3.0\">", FileKind::WindowsMedia, true},
      {"html as windows media", "<html><body>", FileKind::WindowsMedia, false},
      {"real media", ".RMF\0\0\0\x12", FileKind::RealMedia, true},
      {"quicktime", mov, FileKind::QuickTime, true},
      {"atom too small", bytes("\0\0\0\4" "ftypqt  ", 12), FileKind::QuickTime, false},
      {"media takes a sound", "MThd\0\0\0\6", FileKind::Media, true},
      {"media takes a movie", mov, FileKind::Media, true},
      {"media takes no picture", "GIF89a\1\0\1\0", FileKind::Media, false},
      {"swf", bytes("FWS\x0a\0\0\0\0", 8), FileKind::FlashMovie, true},
      {"compressed swf", bytes("CWS\x0a\0\0\0\0", 8), FileKind::FlashMovie, true},
      {"flv", "FLV\1\5\0\0\0\x09", FileKind::FlashVideo, true},
      {"f4v", mov, FileKind::FlashVideo, true},
      {"swf as flash video", bytes("FWS\x0a\0\0\0\0", 8), FileKind::FlashVideo, false},
      {"anything", "NOTES", FileKind::Any, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeadIsKind(c.head, true, c.kind), c.is);
  }
  // A play list is read whole: the start of a longer file is none.
  EXPECT_FALSE(HeadIsKind("rtsp://example.com/a.ra\n", false, FileKind::RealMedia));
}

TEST(FileKinds, FilesAreToldByContentNotByName) {
  const QString dir = test::makeTempDir("kinds");
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(dir + "picture.mp3", "PNG"));
  QFile notes(dir + "notes.png");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("NOTES-SECRET");
  notes.close();
  EXPECT_TRUE(FileIsKind(dir + "picture.mp3", FileKind::Picture));
  EXPECT_FALSE(FileIsKind(dir + "picture.mp3", FileKind::Sound));
  EXPECT_FALSE(FileIsKind(dir + "notes.png", FileKind::Picture));
  EXPECT_TRUE(FileIsKind(dir + "notes.png", FileKind::Any));
  EXPECT_FALSE(FileIsKind(dir + "missing.png", FileKind::Any));
  // A metafile is a picture the program reads.
  QFile wmf(dir + "drawing.bin");
  ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
  wmf.write(test::WmfBuilder(true, QRect(0, 0, 1440, 1440), 0).rectangle(0, 0, 100, 100).bytes());
  wmf.close();
  EXPECT_TRUE(FileIsKind(dir + "drawing.bin", FileKind::Picture));
}

}  // namespace
}  // namespace tavolin
