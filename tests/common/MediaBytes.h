#pragma once
// Small but whole sound, movie and video files made byte by byte, as their
// formats lay them out: for tests that need a file the program takes as
// one (no recorder or encoder needs to be installed); and texts as Windows
// writes them, which must never be taken for one.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tavolin::test {

inline QByteArray be32Bytes(quint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((v >> (24 - 8 * i)) & 0xFF);
  return b;
}
inline QByteArray le32Bytes(quint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
  return b;
}
inline QByteArray le16Bytes(quint32 v) { return le32Bytes(v).left(2); }
inline QByteArray be16Bytes(quint32 v) { return be32Bytes(v).mid(2); }

// MPEG-1 Layer III frames, 128 kbit/s at 44.1 kHz: 417 bytes each, their
// sound silent.
inline QByteArray Mp3Frames(int count) {
  QByteArray frame("\xFF\xFB\x90\x64", 4);
  frame += QByteArray(417 - 4, '\0');
  return frame.repeated(count);
}

// An MP3 file: an ID3v2.3 tag naming its title, then frames.
inline QByteArray Mp3File(const QByteArray& title = "Tune", int frames = 4) {
  const QByteArray text = '\0' + title;
  const QByteArray tit2 = "TIT2" + be32Bytes(quint32(text.size())) + QByteArray(2, '\0') + text;
  const int size = int(tit2.size());
  QByteArray tag = QByteArray("ID3\x03\x00\x00", 6);
  for (int shift : {21, 14, 7, 0}) tag += char((size >> shift) & 0x7F);
  return tag + tit2 + Mp3Frames(frames);
}

// A WAVE file of 8-bit mono samples at 8 kHz.
inline QByteArray WaveFile(const QByteArray& samples = QByteArray(64, '\x80')) {
  const QByteArray fmt = "fmt " + le32Bytes(16) + le16Bytes(1) + le16Bytes(1) + le32Bytes(8000) + le32Bytes(8000) +
                         le16Bytes(1) + le16Bytes(8);
  const QByteArray data = "data" + le32Bytes(quint32(samples.size())) + samples;
  return "RIFF" + le32Bytes(quint32(4 + fmt.size() + data.size())) + "WAVE" + fmt + data;
}

// A MIDI file of one track with one note.
inline QByteArray MidiFile() {
  const QByteArray events("\x00\x90\x3C\x40\x60\x80\x3C\x40\x00\xFF\x2F\x00", 12);
  return "MThd" + be32Bytes(6) + be16Bytes(0) + be16Bytes(1) + be16Bytes(96) + "MTrk" +
         be32Bytes(quint32(events.size())) + events;
}

// The same MIDI file in RIFF.
inline QByteArray RmidFile() {
  const QByteArray midi = MidiFile();
  const QByteArray data = "data" + le32Bytes(quint32(midi.size())) + midi;
  return "RIFF" + le32Bytes(quint32(4 + data.size())) + "RMID" + data;
}

// Sun audio: 8-bit mu-law mono at 8 kHz.
inline QByteArray AuFile() {
  return ".snd" + be32Bytes(24) + be32Bytes(32) + be32Bytes(1) + be32Bytes(8000) + be32Bytes(1) +
         QByteArray(32, '\xFF');
}

// AIFF: its common chunk, then 16 samples.
inline QByteArray AiffFile() {
  const QByteArray comm = "COMM" + be32Bytes(18) + be16Bytes(1) + be32Bytes(16) + be16Bytes(8) +
                          QByteArray("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10);
  const QByteArray ssnd = "SSND" + be32Bytes(8 + 16) + QByteArray(8, '\0') + QByteArray(16, '\0');
  return "FORM" + be32Bytes(quint32(4 + comm.size() + ssnd.size())) + "AIFF" + comm + ssnd;
}

// An uncompressed Flash movie: header, stage of 550 x 400, 12 frames a
// second, one frame, an end tag.
inline QByteArray SwfFile(const QByteArray& body = QByteArray()) {
  const QByteArray rest = QByteArray("\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00", 9) + QByteArray("\x00\x0C\x01\x00", 4) +
                          body + QByteArray(2, '\0');
  return "FWS" + QByteArray(1, char(6)) + le32Bytes(quint32(8 + rest.size())) + rest;
}

// A Flash video's header, its first "previous tag size" and a mark.
inline QByteArray FlvFile(const QByteArray& mark = QByteArray()) {
  return QByteArray("FLV\x01\x05\0\0\0\x09", 9) + QByteArray(4, '\0') + mark;
}

// A text as Windows "Unicode" writes it: UTF-16 after a byte-order mark,
// little-endian (Notepad) or big-endian.
inline QByteArray Utf16WithMark(const QString& text, bool littleEndian) {
  QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
  for (const QChar c : text) {
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    out += littleEndian ? lo : hi;
    out += littleEndian ? hi : lo;
  }
  return out;
}

}  // namespace tavolin::test
