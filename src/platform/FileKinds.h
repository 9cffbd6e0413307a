#pragma once
// What kind of file a file is, told by its first bytes, never by its name:
// the pictures, sounds, videos and movies a site's objects take.

#include <QByteArray>
#include <QString>

namespace tavolin {

enum class FileKind {
  Any,           // any regular file (downloads, published files)
  Picture,       // GIF, PNG, JPEG, BMP, icon, or a Windows metafile
  Sound,         // WAV, MIDI (also in RIFF), RealAudio, AU, AIFF, MP3
  WindowsMedia,  // AVI, ASF/WMA/WMV, ASX/WMX play lists
  RealMedia,     // RealAudio, RealMedia, .ram play lists
  QuickTime,     // QuickTime and MPEG-4 movies
  Media,         // any of the four above
  FlashMovie,    // SWF, plain or compressed
  FlashVideo,    // FLV, F4V
};

// How many first bytes KindOfHead needs to see to decide (a .ram play list
// is read whole, and it is never larger).
constexpr int kKindHeadBytes = 4096;

// Whether bytes that start a file (at most kKindHeadBytes of it; `whole`
// when they are the whole file) are of that kind. Pictures that are
// metafiles are not told here (their reader looks at more than the start).
bool HeadIsKind(const QByteArray& head, bool whole, FileKind kind);

// The same for a regular file, reading only its first bytes; a metafile is a
// picture. False when the file cannot be read.
bool FileIsKind(const QString& path, FileKind kind);

// Whether bytes that start a file are text: UTF-8 (with or without a
// byte-order mark) or UTF-16 after its mark, with no control character but
// blanks and line ends. A text is none of the binary kinds above.
bool HeadIsText(const QByteArray& head);

// "a picture", "a sound" ... for messages.
QString FileKindName(FileKind kind);

}  // namespace tavolin
