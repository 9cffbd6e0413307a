// What kind of file a file is, by its first bytes: the heads of the kinds a
// site's objects take, and look-alikes that are not of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "common/MediaBytes.h"
#include "common/MetafileBuilder.h"
#include "common/TestEnv.h"
#include "platform/FileKinds.h"

namespace tavolin {
namespace {

// Builds the array from exactly n bytes, so heads that hold zero bytes keep them all; a plain
// string literal turned into a QByteArray stops at its first zero, which is why only zero-free
// heads below are written as bare literals.
QByteArray bytes(const char* s, int n) { return QByteArray(s, n); }

// Each case gives a head, a kind and whether HeadIsKind, told the head is the whole file, must
// accept it. The rejected cases open with a kind's own bytes but are cut short or carry a later
// field the check refuses, so passing them shows the check reads past the opening letters.
TEST(FileKinds, HeadsAreToldByTheirBytes) {
  const QByteArray bmp = bytes("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
  const QByteArray ico = bytes("\0\0\1\0\1\0", 6) + QByteArray(16, '\0');
  const QByteArray asf = bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
  const QByteArray mov = bytes("\0\0\0\x14" "ftypqt  ", 12);
  // The built movie is used twice: as it is for the plain case, and below as the base of the
  // compressed case.
  const QByteArray swf = test::SwfFile();
  QByteArray cws = swf;
  // The compressed form keeps the built file's first eight bytes with the first letter changed to
  // 'C'.
  cws[0] = 'C';
  // Everything after those eight bytes becomes four bytes that the check must take as a valid
  // compressed body, since this case expects true while the later case with garbage after a
  // similar header expects false.
  cws.replace(8, cws.size() - 8, bytes("\x78\xDA\x01\x02", 4));
  // Kinds overlap, and the table shows how: Media takes sounds and movies but no picture,
  // FlashVideo takes the same atom head as QuickTime, an AVI head is WindowsMedia but not Sound,
  // and Any takes plain text.
  const struct {
    const char* name;
    QByteArray head;
    FileKind kind;
    bool is;
  } cases[] = {
      {"gif", bytes("GIF89a\1\0\1\0\x80\0\0", 13), FileKind::Picture, true},
      {"png", bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), FileKind::Picture, true},
      {"jpeg", bytes("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), FileKind::Picture, true},
      {"bmp", bmp, FileKind::Picture, true},
      {"icon", ico, FileKind::Picture, true},
      {"text starting BM", "BM is where the notes start, not a bitmap", FileKind::Picture, false},
      {"text starting GIF89a", "GIF89a and PNG are the kinds to use", FileKind::Picture, false},
      {"icon of no pictures", bytes("\0\0\1\0\0\0", 6) + QByteArray(16, '\0'), FileKind::Picture, false},
      {"text", "NOTES: nothing to see", FileKind::Picture, false},
      {"wave", test::WaveFile(), FileKind::Sound, true},
      {"wave with a list chunk first", "RIFF" + test::le32Bytes(60) + "WAVE" + "LIST" + test::le32Bytes(4) + "INFO" +
                                           test::WaveFile().mid(12), FileKind::Sound, true},
      {"wave of no format chunk", bytes("RIFF\x24\0\0\0WAVEfmt ", 16), FileKind::Sound, false},
      {"wave of no channels", bytes("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\1\0\0\0\x40\x1F\0\0\x40\x1F\0\0\1\0\x08\0", 36), FileKind::Sound, false},
      {"midi", test::MidiFile(), FileKind::Sound, true},
      {"midi header alone", bytes("MThd\0\0\0\6", 8), FileKind::Sound, false},
      {"midi header of length 7", bytes("MThd\0\0\0\7\0\0\0\1\0\x60", 14), FileKind::Sound, false},
      {"midi of no tracks", bytes("MThd\0\0\0\6\0\0\0\0\0\x60", 14), FileKind::Sound, false},
      {"rmi", test::RmidFile(), FileKind::Sound, true},
      {"rmi of no midi", bytes("RIFF\x24\0\0\0RMIDdata", 16), FileKind::Sound, false},
      {"au", test::AuFile(), FileKind::Sound, true},
      {"au header alone", bytes(".snd\0\0\0\x18", 8), FileKind::Sound, false},
      {"aiff", test::AiffFile(), FileKind::Sound, true},
      {"aiff of no common chunk", bytes("FORM\0\0\0\x20" "AIFFCOMM", 16), FileKind::Sound, false},
      {"mp3 tagged", test::Mp3File(), FileKind::Sound, true},
      {"mp3 of frames", test::Mp3Frames(3), FileKind::Sound, true},
      {"mp3 tag of padding, then frames", bytes("ID3\4\0\0\0\0\0\x10", 10) + QByteArray(16, '\0') + test::Mp3Frames(3),
       FileKind::Sound, true},
      {"mp3 tag header alone", bytes("ID3\3\0\0\0\0", 8), FileKind::Sound, false},
      {"mp3 tag of no frame", bytes("ID3\3\0\0\0\0\0\x10", 10) + QByteArray(16, '\0'), FileKind::Sound, false},
      {"mp3 tag of version 9", bytes("ID3\x09\0\0\0\0\0\x10", 10) + test::Mp3File().mid(10), FileKind::Sound, false},
      {"mp3 tag of a size not syncsafe", bytes("ID3\3\0\0\0\0\0\x90", 10) + test::Mp3File().mid(10), FileKind::Sound, false},
      {"two mp3 frames", test::Mp3Frames(2), FileKind::Sound, false},
      {"mp3 frames out of step", test::Mp3Frames(1) + QByteArray(3, '\0') + test::Mp3Frames(2), FileKind::Sound, false},
      {"mp3 frame alone", bytes("\xFF\xFB\x90\x64", 4), FileKind::Sound, false},
      {"mp3 frames of no layer", QByteArray(bytes("\xFF\xF9\x90\x64", 4) + QByteArray(413, '\0')).repeated(3), FileKind::Sound, false},
      {"mp3 frames of no bit rate", QByteArray(bytes("\xFF\xFB\xF0\x64", 4) + QByteArray(413, '\0')).repeated(3), FileKind::Sound, false},
      {"real audio", bytes(".ra\xFD\0\4\0\0", 8), FileKind::Sound, true},
      {"real audio of version 9", bytes(".ra\xFD\0\x09\0\0", 8), FileKind::Sound, false},
      {"ram list", "rtsp://example.com/a.ra\r\nhttp://example.com/b.ra\n", FileKind::Sound, true},
      {"ram list naming a file", "rtsp://example.com/a.ra\nfile:///home/u/a.ra\n", FileKind::Sound, false},
      {"environment", bytes("HOME=/home/u\0PATH=/usr/bin", 26), FileKind::Sound, false},
      {"avi as a sound", bytes("RIFF\x24\0\0\0AVI LIST", 16), FileKind::Sound, false},
      {"avi", bytes("RIFF\x24\0\0\0AVI LIST", 16), FileKind::WindowsMedia, true},
      {"asf", asf, FileKind::WindowsMedia, true},
      {"asx", "\xEF\xBB\xBF  <ASX version=\"3.0\">", FileKind::WindowsMedia, true},
      {"html as windows media", "<html><body>", FileKind::WindowsMedia, false},
      {"real media", bytes(".RMF\0\0\0\x12\0\1", 10), FileKind::RealMedia, true},
      {"real media header alone", bytes(".RMF\0\0\0\x12", 8), FileKind::RealMedia, false},
      {"quicktime", mov, FileKind::QuickTime, true},
      {"quicktime with its data first", bytes("\0\0\x10\0mdat", 8) + QByteArray(16, '\0'), FileKind::QuickTime, true},
      {"atom too small", bytes("\0\0\0\4" "ftypqt  ", 12), FileKind::QuickTime, false},
      {"file type atom of 1 GB", bytes("\x40\0\0\0" "ftypqt  ", 12), FileKind::QuickTime, false},
      {"media takes a sound", test::MidiFile(), FileKind::Media, true},
      {"media takes a movie", mov, FileKind::Media, true},
      {"media takes no picture", bytes("GIF89a\1\0\1\0\x80\0\0", 13), FileKind::Media, false},
      {"swf", swf, FileKind::FlashMovie, true},
      {"compressed swf", cws, FileKind::FlashMovie, true},
      {"swf of length 0", bytes("FWS\x0a\0\0\0\0", 8) + QByteArray(16, '\0'), FileKind::FlashMovie, false},
      {"compressed swf of no zlib stream", bytes("CWS\x0a\x40\0\0\0garbage", 15), FileKind::FlashMovie, false},
      {"flv", test::FlvFile(), FileKind::FlashVideo, true},
      {"flv of another header size", bytes("FLV\1\5\0\0\0\x20", 9), FileKind::FlashVideo, false},
      {"f4v", mov, FileKind::FlashVideo, true},
      {"swf as flash video", swf, FileKind::FlashVideo, false},
      {"anything", "NOTES", FileKind::Any, true},
  };
  // Passing true says the head is the whole file, which lets short heads be refused as incomplete
  // and lets a play list be checked line by line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeadIsKind(c.head, true, c.kind), c.is);
  }
  // A play list is read whole: the start of a longer file is none.
  EXPECT_FALSE(HeadIsKind("rtsp://example.com/a.ra\n", false, FileKind::RealMedia));
}

// Texts, whatever their first letters spell and however they are encoded
// (with a byte-order mark as Windows writes them, or without), are none of
// the files a kind names, side by side with the files they look like.
TEST(FileKinds, TextsAreNeverTakenForSoundsMoviesOrPictures) {
  // The lines end in CR LF, and the same text is encoded three ways below, so each encoding is
  // checked with identical content.
  const QString passwords = QStringLiteral("passwords\r\nmail: hunter2\r\nbank: 1234\r\n");
  // Here the flag is only what HeadIsText should say; whatever it is, the loop still requires
  // every text to fail the media and picture checks.
  const struct {
    const char* name;
    QByteArray head;
    // Some texts are expected not to count as text, such as a Latin-1 one or those whose opening
    // bytes carry a plausible version field, yet they must still be refused as files of any kind.
    bool text;
  } cases[] = {
      {"utf-16le text with a byte-order mark", test::Utf16WithMark(passwords, true), true},
      {"utf-16be text with a byte-order mark", test::Utf16WithMark(passwords, false), true},
      {"utf-8 text with a byte-order mark", "\xEF\xBB\xBF" + passwords.toUtf8(), true},
      {"text starting ID3", "ID3 tags to fix; card PIN 4711", true},
      {"text starting ID3 and a version", "ID3\x03 tags to fix; card PIN 4711", false},
      {"text starting MThd", bytes("MThd\0\0\0\6 is how a MIDI file starts", 34), false},
      {"text starting RIFF", "RIFF1234WAVEfmt notes on sound files", true},
      {"text starting .snd", ".snd files: notes for the course", true},
      {"text starting FORM", "FORM 2 AIFF notes and COMM notes", true},
      {"text starting FWS", "FWS: forward with standing orders", true},
      {"text starting CWS", "CWS\x0aplain notes on compressed movies", true},
      {"text starting FLV", "FLV\x01\x05 notes", false},
      {"text naming an atom", "Re: free tickets for tonight", true},
      {"text starting GIF89a", "GIF89a is a picture format", true},
      {"latin-1 text", "Caf\xE9 notes: nothing to see", false},
      {"mp3", test::Mp3File(), false},
      {"mp3 without a tag", test::Mp3Frames(4), false},
      {"wave", test::WaveFile(), false},
      {"midi", test::MidiFile(), false},
      {"swf", test::SwfFile(), false},
      {"flv", test::FlvFile(), false},
  };
  // Heads are passed with false, so each is judged as the start of a possibly longer file rather
  // than a whole one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeadIsText(c.head), c.text);
    // The expected answer comes from the case name: only the built sound files, whose names start
    // with mp3, wave or midi, are sounds, including the untagged frames case.
    const bool file = QByteArray(c.name).startsWith("mp3") || QByteArray(c.name).startsWith("wave") ||
                      QByteArray(c.name).startsWith("midi");
    // Media must agree with Sound here, since none of these heads is a movie.
    EXPECT_EQ(HeadIsKind(c.head, false, FileKind::Sound), file);
    EXPECT_EQ(HeadIsKind(c.head, false, FileKind::Media), file);
    // Only the built movie and the built video pass their own kinds, and neither passes the
    // other's.
    EXPECT_EQ(HeadIsKind(c.head, false, FileKind::FlashMovie), QByteArray(c.name) == "swf");
    EXPECT_EQ(HeadIsKind(c.head, false, FileKind::FlashVideo), QByteArray(c.name) == "flv");
    // No head here passes QuickTime or Picture, including the text that opens like an atom and the
    // text that opens with a picture's signature.
    EXPECT_FALSE(HeadIsKind(c.head, false, FileKind::QuickTime));
    EXPECT_FALSE(HeadIsKind(c.head, false, FileKind::Picture));
  }
}

// Each file is written under a suffix that names another kind, so any result that followed the
// suffix instead of the bytes would fail.
TEST(FileKinds, FilesAreToldByContentNotByName) {
  const QString dir = test::makeTempDir("kinds");
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // The explicit format argument makes Qt write PNG regardless of the mp3 suffix.
  ASSERT_TRUE(picture.save(dir + "picture.mp3", "PNG"));
  QFile notes(dir + "notes.png");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  // Plain text under a picture's suffix, which must be refused as Picture yet still pass Any.
  notes.write("NOTES-SECRET");
  notes.close();
  EXPECT_TRUE(FileIsKind(dir + "picture.mp3", FileKind::Picture));
  EXPECT_FALSE(FileIsKind(dir + "picture.mp3", FileKind::Sound));
  EXPECT_FALSE(FileIsKind(dir + "notes.png", FileKind::Picture));
  EXPECT_TRUE(FileIsKind(dir + "notes.png", FileKind::Any));
  // Any still needs a file to read: a path that does not exist gives false.
  EXPECT_FALSE(FileIsKind(dir + "missing.png", FileKind::Any));
  // A metafile is a picture the program reads.
  QFile wmf(dir + "drawing.bin");
  ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
  // The built metafile draws one rectangle; its file's suffix names no kind, so its acceptance as
  // a picture can come only from its own head.
  wmf.write(test::WmfBuilder(true, QRect(0, 0, 1440, 1440), 0).rectangle(0, 0, 100, 100).bytes());
  wmf.close();
  // Picture covers metafiles as well as the image formats in the head table.
  EXPECT_TRUE(FileIsKind(dir + "drawing.bin", FileKind::Picture));
}

}  // namespace
}  // namespace tavolin
