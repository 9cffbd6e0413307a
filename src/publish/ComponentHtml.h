#pragma once
// The object HTML writers: the fragment one object adds to a published or
// previewed page, and the inner HTML the design view shows for it.

#include <QString>

namespace tavolin {

class TXMLWebComponent;

// The fragment for one object of a page. publishing: file references are the
// export names the collection step wrote into the object; preview: file URLs
// of the local files. Empty for kinds without output (no code before/after).
QString ComponentToHtml(TXMLWebComponent* component, bool publishing);

// The inner HTML of an object's element in the design view: no container, no
// links, no code before or after; local files as file URLs Qt WebEngine shows.
QString ComponentToDesignHtml(TXMLWebComponent* component);

// Registers the writer with the model (form fields are written through it).
// Safe to call more than once.
void RegisterComponentHtmlWriter();

}  // namespace tavolin
