/*
 * Builds one page's whole HTML document from its body attributes and its objects. The head and the
 * body start are built as separate strings, and each object's HTML is appended to the content in
 * stacking order. While the objects are written, flags record which shared style sheet, site link
 * styles and scripts they need, so those are added to the head only after the object loop. With a
 * job, data file texts and the site's CSS are cached in job->SharedTexts under distinct keys, so
 * the pages of one job read them once.
 */
#include "publish/PageHtml.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

#include <climits>

#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwConst.h"
#include "model/gwGlobal.h"
#include "publish/PageNameUses.h"
#include "publish/ComponentHtml.h"
#include "publish/PublishFiles.h"
#include "publish/PublishUtil.h"
#include "publish/cwPublishInfo.h"

namespace tavolin {

namespace {

// Every line of the written document ends with CR LF.
const QString CRLF = QStringLiteral("\r\n");
QString S(const char* s) { return QString::fromLatin1(s); }

QString nameMeta(const QString& name, const QString& value) {
  return S("<meta name=\"") + HtmlEscape(name) + S("\" content=\"") + HtmlEscape(value) + S("\">") + CRLF;
}

QString equivMeta(const QString& name, const QString& value) {
  return S("<meta http-equiv=\"") + HtmlEscape(name) + S("\" content=\"") + HtmlEscape(value) +
         S("\">") + CRLF;
}

// A data file's text; a missing file is reported to the job and left out.
QString dataText(const QString& relative, TSitePublishInfo* job) {
  // The "data:" prefix keeps these entries apart from the "css" entry that PageToHtml keeps in the
  // same map.
  const QString key = S("data:") + relative;
  if (job) {
    const auto known = job->SharedTexts.constFind(key);
    if (known != job->SharedTexts.constEnd()) return *known;
  }
  bool ok = false;
  const QString text = LoadComponentText(relative, &ok);
  // Only a successful load is cached below, so a missing file is reported again for each page that
  // asks for it.
  if (!ok && job) job->AddError(S("Cannot open file ") + ComponentDataFolder() + relative);
  if (ok && job) job->SharedTexts.insert(key, text);
  return text;
}

// A side file's text placed inside the page: pure script or style text gets
// its element around it.
QString inlined(const QString& text, const char* tag, const char* type) {
  // Left as it is when empty or when it already holds its own opening tag (matched
  // case-insensitively, e.g. "<SCRIPT"), so a file with its own element is not wrapped twice.
  if (text.isEmpty() || text.contains(S("<") + S(tag), Qt::CaseInsensitive)) return text;
  QString t = text;
  // Ensures the closing tag starts on a line of its own.
  if (!t.endsWith(QLatin1Char('\n'))) t += CRLF;
  return S("<") + S(tag) + S(" type=\"") + S(type) + S("\">") + CRLF + t + S("</") + S(tag) + S(">");
}

// A file address for a script or sound value: quotes and blanks encoded, so
// the value is safe inside an attribute and a JavaScript string.
QString scriptSafeUrl(const QString& url, bool publishing) {
  // The relative address is made first and then encoded; '%' itself is left alone, so an existing
  // "%20" survives. Example: "my song's.mid" becomes "my%20song%27s.mid".
  QString u = publishing ? RelativeUrl(url) : url;
  u.replace(QLatin1Char('\''), S("%27"));
  u.replace(QLatin1Char('"'), S("%22"));
  u.replace(QLatin1Char('<'), S("%3C"));
  u.replace(QLatin1Char('>'), S("%3E"));
  u.replace(QLatin1Char(' '), S("%20"));
  return u;
}

// A form field naming a parent form is written inside that form by GetFormFieldsHtml, so the
// object loop skips it.
bool parentFormIsSet(TXMLWebComponent* c) { return !c->GetAttr(S("parentform")).isEmpty(); }

}  // namespace

QString FillSoundPlaceholders(const QString& text, const QString& file, int loop) {
  // Example: "play(%s,%f,%d)" with file "a.mid" and loop -1 gives "play(a.mid,true,-1)"; with loop
  // 3 it gives "play(a.mid,3,3)".
  const QString count = QString::number(loop);
  const QString endless = loop == -1 ? S("true") : count;
  QString out;
  out.reserve(text.size() + file.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // At the last character, next is a null QChar, so a trailing '%' is copied as it is, as is '%'
    // before any other letter.
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    if (text[i] == u'%' && (next == u's' || next == u'f' || next == u'd')) {
      out += next == u's' ? file : next == u'f' ? endless : count;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

QString ScriptFolder() { return ComponentDataFolder() + S("JavaScripts/"); }

QString ProtectPasswordHash(const QString& password, const QString& salt) {
  // The site keeps the hash already; the page gets it without the mark.
  const QString stored = IsHashedPagePassword(password) ? password : HashPagePassword(password, salt);
  // The stored form begins with a seven-character mark, and what follows it is what the script
  // receives.
  return stored.mid(7);
}

QString PageFileCharset(const TXMLWebPage* page, bool publishing) {
  if (!publishing) return S("us-ascii");
  return PageCharset(page->GetBodyAttr(S("charsetcode")));
}

bool SavePageFile(const TXMLWebPage* page, const QString& html, const QString& path,
                  bool publishing, QString* error) {
  return SaveLinesToFile(path, html, PageFileCharset(page, publishing), error);
}

QString PageToHtml(TXMLWebPage* page, TSitePublishInfo* job, bool publishing,
                   const std::function<bool(const TXMLWebComponent*)>& only) {
  // A null page gives an empty document.
  if (!page) return QString();
  RegisterComponentHtmlWriter();
  // Falls back to the current site; site may still be null, which the link-style step checks.
  TXMLWebSite* site = page->GetSite() ? page->GetSite() : CurrentSite;
  const auto body = [&](const char* n) { return page->GetBodyAttr(S(n)); };
  const auto bodyInt = [&](const char* n) { return page->GetBodyAttrInt(S(n)); };

  // 1. Document start.
  QString head;
  const QString beforeHtml = page->GetBeforeHtml();
  if (!beforeHtml.isEmpty()) head += beforeHtml + CRLF;
  if (!page->GetNoDocType())
    head += S("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">") + CRLF;
  head += S("<html>\r\n<head>\r\n");

  // 2. Head lines.
  const QString headCode = body("headcode");
  const QString title = body("title");
  // The fallback title is used only when the user's head code has no "<title>"; the search is
  // case-insensitive but misses a tag written with attributes.
  if (!title.isEmpty())
    head += S("<title>") + HtmlEscape(title) + S("</title>") + CRLF;
  else if (!headCode.toLower().contains(S("<title>")))
    head += S("<title>Untitled</title>") + CRLF;
  if (!body("description").isEmpty()) head += nameMeta(S("description"), body("description"));
  if (!body("keywords").isEmpty()) head += nameMeta(S("keywords"), body("keywords"));
  if (publishing)
    head += equivMeta(S("content-type"), S("text/html; charset=") + PageCharset(body("charsetcode")));
  if (!body("author").isEmpty()) head += nameMeta(S("author"), body("author"));
  // A zero "generator" attribute means the generator line is written; any other value leaves it
  // out.
  if (bodyInt("generator") == 0) head += nameMeta(S("generator"), S("Tavolin"));
  if (bodyInt("imagetoolbar") != 0) head += equivMeta(S("imagetoolbar"), S("no"));
  // Goes from 3 down to 0. A stored style is one above the transition number, so "effectstyle2" =
  // 5 writes Transition=4, and 0 writes nothing.
  for (int n = 3; n >= 0; --n) {
    const int style = page->GetBodyAttrInt(S("effectstyle") + QString::number(n));
    if (style > 0)
      head += equivMeta(ConstName(TransitionEventNames, n),
                        S("revealTrans(Duration=") +
                            page->GetBodyAttr(S("effectduration") + QString::number(n)) +
                            S(",Transition=") + QString::number(style - 1) + S(")"));
  }
  // The user's head code comes after the generated meta lines and before the protection script and
  // the step 6 style sheets and scripts.
  if (!headCode.isEmpty()) head += CRLF + headCode + CRLF;  // the user's own code
  if (body("enableprotect") == QLatin1String("1")) {
    // The page carries a salted hash, never the password itself.
    const QString pattern = dataText(S("JavaScripts/protect.js"), job);
    // Without protect.js the page gets no protection script; with a job, the missing file is
    // reported.
    if (!pattern.isEmpty())
      head += FormatPattern(pattern, {ProtectPasswordHash(body("protectpassword")),
                                      JsEscape(body("protectfailed"))}) +
              CRLF;
  }

  // 3. Background files.
  if (job) CollectPublishFiles(page, job, nullptr);

  // 4. Body start tag.
  QString bodyStart = S("<body");
  QString style;
  if (!body("bgpreview").isEmpty()) {
    // Publishing names the export copy ("bgoutput"); a preview names the local file. Either way,
    // the background is written only when "bgpreview" is set.
    const QString bg = publishing ? RelativeUrl(body("bgoutput")) : LocalFileUrl(body("bgpreview"), true, FileKind::Picture);
    bodyStart += S(" background=\"") + HtmlEscape(bg) + S("\"");
    if (!body("bgfixed").isEmpty()) {
      bodyStart += S(" bgProperties=\"") + HtmlEscape(body("bgfixed")) + S("\"");
      style += S("background-attachment:fixed;");
    }
    const int repeat = bodyInt("repeat");
    // A zero "repeat" writes no repeat and no position; a position also needs a nonzero alignment.
    if (repeat != 0) {
      style += S("background-repeat:") + ConstName(BgRepeatNames, repeat) + S(";");
      if (bodyInt("halign") != 0 || bodyInt("valign") != 0)
        style += S("background-position:") + ConstName(VertPositionNames, bodyInt("valign")) + S(" ") +
                 ConstName(HorzPositionNames, bodyInt("halign")) + S(";");
    }
  }
  // Each pair holds the tag attribute written and the body attribute it comes from.
  static const char* const colours[][2] = {{" Text", "textcolor"},
                                            {" bgColor", "backgroundcolor"},
                                            {" Link", "hyperlinkcolor"},
                                            {" VLink", "visitlinkcolor"},
                                            {" ALink", "activelinkcolor"}};
  for (const auto& c : colours)
    if (!body(c[1]).isEmpty()) bodyStart += S(c[0]) + S("=\"") + HtmlEscape(body(c[1])) + S("\"");
  // The body code is inserted raw, unescaped.
  if (!body("bodycode").isEmpty()) bodyStart += S(" ") + body("bodycode");
  if (!style.isEmpty()) bodyStart += S(" style=\"") + style + S("\"");
  bodyStart += S(">") + CRLF;
  const QString afterBody = page->GetAfterBody();
  if (!afterBody.isEmpty()) bodyStart += afterBody + CRLF;
  if (!body("bgsound").isEmpty()) {
    bodyStart += BgSoundScript.isEmpty() ? LoadBgSoundScript() : BgSoundScript;
    const QString file =
        publishing ? scriptSafeUrl(body("bgsoutput"), true) : scriptSafeUrl(LocalFileUrl(body("bgsound"), true, FileKind::Sound), false);
    // A missing or unreadable count reads as -1: play without end.
    bool numeric = false;
    // Example: "3" gives 3, and "" or "x" gives -1.
    int loop = body("bgsoundloop").trimmed().toInt(&numeric);
    if (!numeric) loop = -1;
    // The sound's placeholders hold in the whole body start, so that the
    // body's own code can name the sound too; one pass, so that nothing
    // put in is read as a placeholder again.
    bodyStart = FillSoundPlaceholders(bodyStart, file, loop);
  }

  // 5. Objects, in stacking order.
  const bool centring = bodyInt("align") != 0;
  // Sorts the page itself, so the page's object order changes, not just the output.
  page->SortByZOrder();
  bool needCss = false, needRoll = false, needAc = false, anyLinkStyle = false;
  bool counted = false;
  int minLeft = 0, maxRight = 0, maxBottom = 0;
  QString content;
  const int count = page->GetComponentCount();
  for (int i = 0; i < count; ++i) {
    TXMLWebComponent* c = page->GetComponent(i);
    if (only && !only(c)) continue;
    // The low seven bits of the type give the object kind.
    const int kind = c->GetType() & 0x7F;
    const auto attrInt = [&](const char* n) { return c->GetAttrInt(S(n)); };
    // These scripts and code blocks are not sized objects: they are left out of the bounding box
    // and kept outside the centring container.
    const bool freeScript = kind == ckJavaScript && attrInt("usediv") == 0 && attrInt("jspaser") != 5;
    const bool freeCode = kind == ckHtml && attrInt("notlimitsize") != 0;
    if (centring) {
      const bool skip = kind == ckBookmark || kind == ckPublishFile || freeCode || freeScript ||
                        (kind == ckForm && (attrInt("formtype") == ffForm || attrInt("formtype") == ffHidden));
      if (!skip) {
        const int l = c->GetLeft(), r = l + c->GetWidth(), b = c->GetTop() + c->GetHeight();
        if (!counted) {
          // The first counted object sets the box, so an object at a negative left is not clipped
          // to 0.
          minLeft = l, maxRight = r, maxBottom = b, counted = true;
        } else {
          minLeft = qMin(minLeft, l), maxRight = qMax(maxRight, r), maxBottom = qMax(maxBottom, b);
        }
      }
    }
    if (!c->GetAttr(S("linkstyle")).isEmpty()) anyLinkStyle = true;
    // When publishing, each object's files are collected just before its HTML is written.
    if (publishing && job) CollectPublishFiles(page, job, c);
    const auto append = [&] { content += ComponentToHtml(c, publishing) + CRLF; };
    switch (kind) {
      case ckText:
      case ckMarquee:
      case ckTable:
        append();
        needCss = true;
        break;
      case ckNavBar:
      case ckRollImage:
        append();
        needRoll = true;
        break;
      case ckFlash:
      case ckSlideShow:
      case ckFlv:
        append();
        needAc = true;
        break;
      case ckEmbed:
        // An embed of type 5 writes nothing and sets no flag.
        if (attrInt("embedtype") == 5) break;
        append();
        needAc = true;
        break;
      case ckJavaScript:
      case ckHtml:
        // The container div is closed before such an object and reopened after it. Step 6 wraps
        // the whole content, so "A</div>S<div…>B" becomes "<div…>A</div>S<div…>B</div>".
        if (centring && (freeScript || freeCode))
          content += S("</div>") + CRLF + ComponentToHtml(c, publishing) + CRLF +
                     S("<div id=\"container\">") + CRLF;
        else
          append();
        break;
      case ckForm:
        if (attrInt("formtype") == ffForm) {
          const QString formId = c->GetId();
          // The fields first get their export names, then the form is written.
          if (publishing && job)
            for (int j = 0; j < count; ++j) {
              TXMLWebComponent* f = page->GetComponent(j);
              if ((f->GetType() & 0x7F) == ckForm && f->GetAttr(S("parentform")) == formId)
                CollectPublishFiles(page, job, f);
            }
          content += ComponentToHtml(c, publishing) + CRLF + page->GetFormFieldsHtml(formId, publishing) +
                     S("</form>") + CRLF + CRLF;
        } else if (!parentFormIsSet(c)) {
          append();
        }
        break;
      case ckPublishFile: break;
      default: append();
    }
  }

  // 6. Style sheets and scripts the objects need.
  const QString scriptFolder =
      publishing ? QString() : QString::fromLatin1(QUrl::fromLocalFile(ScriptFolder()).toEncoded());
  if (needCss) {
    if (InlineCss) {
      head += inlined(dataText(S("default.css"), job), "style", "text/css") + CRLF;
    } else if (publishing) {
      // Linked by the name it goes under: a page may have "default.css".
      const QString name =
          CollectSharedFile(job, ComponentDataFolder() + S("default.css"), S("default.css"), S("The pages' style sheet"));
      head += S("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + HtmlEscape(RelativeUrl(name)) + S("\" />") + CRLF;
    } else {
      head += S("<link rel=\"stylesheet\" type=\"text/css\" href=\"") +
              HtmlEscape(QString::fromLatin1(QUrl::fromLocalFile(ComponentDataFolder() + S("default.css")).toEncoded())) +
              S("\" />") + CRLF;
    }
  }
  // Link styles also dress the links of pictures and shapes.
  if ((needCss || anyLinkStyle) && site) {
    // Also when there are no styles yet: the first one changes the page.
    PageNameUses::NoteLinkStyles();
    QString css;
    // Without a job the site's CSS is read for each page; with one it is read once and shared
    // through "css".
    if (!job) {
      css = site->GetCssText();
    } else if (const auto known = job->SharedTexts.constFind(S("css")); known != job->SharedTexts.constEnd()) {
      css = *known;
    } else {
      css = site->GetCssText();
      job->SharedTexts.insert(S("css"), css);
    }
    if (!css.isEmpty()) head += css + CRLF;
  }
  // A script every page shares, linked by the name it goes under.
  const auto sharedScript = [&](const char* name, const char* what) {
    // A preview uses the bare file name, prefixed by the script folder's URL.
    const QString file = publishing ? CollectSharedFile(job, ScriptFolder() + S(name), S(name), S(what)) : S(name);
    return S("<script src=\"") + HtmlEscape(scriptFolder + (publishing ? RelativeUrl(file) : file)) +
           S("\" type=\"text/javascript\"></script>") + CRLF;
  };
  if (needAc && EnableIEAcFix) head += sharedScript("ac_activex.js", "The pages' ActiveX script") + CRLF;
  if (needRoll) {
    if (InlineRollJs)
      head += inlined(dataText(S("JavaScripts/rollimg.js"), job), "script", "text/javascript") + CRLF;
    else
      head += sharedScript("rollimg.js", "The pages' rollover script");
  }
  if (centring) {
    const QString pattern = dataText(S("JavaScripts/center.js"), job);
    // The script receives the box's left plus right; objects spanning 40 to 600 give "640", and 0
    // when none was counted.
    if (!pattern.isEmpty()) head += FormatPattern(pattern, {QString::number(minLeft + maxRight)}) + CRLF;
    content = S("<div id=\"container\">") + CRLF + content + S("</div>") + CRLF;
  }
  Q_UNUSED(maxBottom);

  // 8. Document end.
  QString html = head + S("</head>") + CRLF + bodyStart + content;
  const QString beforeBody = page->GetBeforeBody();
  // The page's before-body text goes after the objects and before "</body>".
  if (!beforeBody.isEmpty()) html += CRLF + beforeBody;
  html += CRLF + S("</body>") + CRLF + S("</html>");
  const QString afterHtml = page->GetAfterHtml();
  // After-html text follows "</html>"; otherwise the document ends with no final CR LF.
  if (!afterHtml.isEmpty()) html += CRLF + afterHtml;
  return html;
}

}  // namespace tavolin
