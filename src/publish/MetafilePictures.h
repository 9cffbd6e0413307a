#pragma once
// Browsers show no Windows metafiles: a text box's metafile picture goes to
// pages (previews and published ones) as the PNG it draws.

#include <QString>

namespace tavolin {

// The PNG that the metafile at `local` (a stored reference) draws at its
// size, made once in the working folder under a name taken from the
// file's content. Empty for any other file, or when it cannot be drawn.
QString MetafileAsPng(const QString& local);

}  // namespace tavolin
