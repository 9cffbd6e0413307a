#pragma once
// Names of files that the toolkit cannot spell. On Linux a file's name is
// bytes; the toolkit reads every name as UTF-8 and turns each byte that is
// not UTF-8 into U+FFFD, so a file named in another encoding (an old Latin-1
// archive's "caf\xE9.wss") can be neither named nor listed through it.

#include <QByteArray>
#include <QString>

namespace tavolin {

// The length (1 to 4) of the UTF-8 sequence that starts at p, with left
// bytes there; 0 when none does (overlong forms, surrogates and code points
// past U+10FFFF are none).
int Utf8SequenceLength(const unsigned char* p, qsizetype left);

// The bytes of a name as text: UTF-8 where they are UTF-8, each other byte
// as \xHH.
QString ShowNameBytes(const QByteArray& name);

// A name or path read from a file, for one line of a message or log: each
// control character (those no written name may hold) as an escape ("\n",
// "\r", "\t", "\x01", "\u2028"), everything else as it is.
QString ShownOnOneLine(const QString& text);

// When path names nothing, but the folders on its way hold entries whose
// names are not UTF-8 and read as the text of path: that path with each
// byte that is not UTF-8 shown as \xHH. Empty when path names a file or
// when nothing stands there under any such name.
QString UnreadableFileName(const QString& path);

// What the user is told about such a file (empty for any other path).
QString UnreadableNameMessage(const QString& path);

// What the user is told about a folder named to be written into (an export,
// a publication, a backup, a save with files) when it cannot be written
// under the name given: a name that is not UTF-8 can be neither made nor
// reached through the toolkit, and made under the spoilt name it would be
// another folder. spelt: the bytes the name was given as (a command line's
// argument), or empty for a name that came as text (a dialog's), which is
// judged by what stands on the disk. Empty when the folder can be written.
QString UnwritableFolderNameMessage(const QString& path, const QByteArray& spelt = QByteArray());

}  // namespace tavolin
