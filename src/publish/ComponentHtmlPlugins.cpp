// Object HTML of Flash movies, video players, media files, slide shows and
// inline frames. Plug-in kinds come in two layers when the ActiveX fix is on:
// a call into "ac_activex.js" and the plain markup inside <noscript>.
#include <QFile>

#include "model/SiteReferences.h"
#include "model/dwWebComponent.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "publish/ComponentHtmlKinds.h"
#include "publish/ComponentHtmlParts.h"
#include "publish/PageNameUses.h"
#include "publish/PublishUtil.h"

namespace tavolin {

namespace {
const QString CRLF = QStringLiteral("\r\n");
// Fragment text is ASCII, so Latin-1 conversion keeps it as it is.
QString S(const char* s) { return QString::fromLatin1(s); }

// The container with a Flash movie: vars are written only when given (the
// video player always gives them).
QString flashFragment(const ComponentWriter& w, const QString& source, const QString& vars) {
  const QString autoplay = YesNoWord(w.AttrInt("autoplay"));
  const QString loop = YesNoWord(w.AttrInt("loop"));
  const QString wmode = WindowModeName(w.AttrInt("wmode"));
  const QString width = NumberText(w, "width"), height = NumberText(w, "height");
  // The container div is opened with its background and its tag closed; every path below ends with
  // the matching "</div>".
  QString s = w.PlainDiv(true, true) + CRLF;
  // With the fix on, the script call comes first and the same object is repeated inside
  // `<noscript>`, which is closed at the end only in this case.
  if (EnableIEAcFix) {
    s += S("<script type=\"text/javascript\">\r\nAC_RunFlashContent(") + ScriptPair(S("id"), w.Component()->GetId()) +
         ScriptPair(S("width"), width) + ScriptPair(S("height"), height) + ScriptPair(S("quality"), S("high")) +
         ScriptPair(S("autoplay"), autoplay) + ScriptPair(S("loop"), loop) + ScriptPair(S("wmode"), wmode);
    // The movie path passes an empty flashvars attribute when none is set, so no empty FlashVars
    // pair is written; the video player always has vars.
    if (!vars.isEmpty()) s += ScriptPair(S("FlashVars"), vars);
    // src is written last with last=true, which closes the argument list without a trailing comma.
    s += ScriptPair(S("codebase"), S(FlashCabinetAddress)) + ScriptPair(S("pluginspage"), S(FlashDownloadPage)) +
         ScriptPair(S("src"), source, true) + S(");") + CRLF + S("</script>") + CRLF + S("<noscript>") + CRLF;
  }
  s += S("<object classid=\"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000\" codebase=\"") + S(FlashCabinetAddress) +
       S("\" width=") + width + S(" height=") + height + S(">") + CRLF;
  s += ParamTag(S("movie"), source) + ParamTag(S("quality"), S("high")) + ParamTag(S("loop"), loop) +
       ParamTag(S("wmode"), wmode) + ParamTag(S("autoplay"), autoplay);
  if (!vars.isEmpty()) s += ParamTag(S("FlashVars"), vars);
  // The conditional comment hides this inner object from Internet Explorer, which uses the outer
  // classid object; other browsers skip the outer object's parameters and use this typed object.
  s += S("<!--[if !IE]>-->") + CRLF + S("<object data=\"") + HtmlEscape(source) + S("\" width=\"") + width +
       S("\" height=\"") + height + S("\" type=\"application/x-shockwave-flash\">") + CRLF;
  s += ParamTag(S("pluginurl"), S(FlashDownloadPage)) + ParamTag(S("quality"), S("high")) +
       ParamTag(S("loop"), loop) + ParamTag(S("wmode"), wmode) + ParamTag(S("autoplay"), autoplay);
  if (!vars.isEmpty()) s += ParamTag(S("FlashVars"), vars);
  s += S("</object>") + CRLF + S("<!--<![endif]-->") + CRLF + S("</object>") + CRLF;
  if (EnableIEAcFix) s += S("</noscript>") + CRLF;
  return s + S("</div>") + CRLF;
}

// The slide show's playlist entries: picture, link, title.
struct SlideItem {
  QString url, link, title;
};

// Files, links and titles are parallel comma lists read at the same index; an empty file entry
// drops that slide.
QList<SlideItem> slideItems(const ComponentWriter& w) {
  const QStringList files = CommaList(w, "files");
  const QStringList links = CommaList(w, "links");
  const QStringList titles = CommaList(w, "titles");
  const QString folder = IncludeTrailingSlash(w.Attr("subfolder"));
  QList<SlideItem> items;
  // The exportfiles list holds names only for non-empty files, so its index advances separately.
  // For files "a.jpg,,b.jpg", the third entry reads exported name 1 while its link and title still
  // use index 2.
  int published = 0;  // the collected names skip empty entries
  for (int i = 0; i < files.size(); ++i) {
    const QString file = files.at(i);
    if (file.isEmpty()) continue;
    SlideItem it;
    // Preview names the file by its URL, so that a page opened from disk
    // finds it whatever its name holds.
    it.url = w.Publishing()
                 ? PublishedUrlAt(w, "exportfiles", published, folder, ExtractLastSegment(file))
                 : LocalFileUrl(file, true, FileKind::Picture);
    ++published;
    // The download name attribute is numbered by the original index, for example "dlfilename2" for
    // the third entry.
    it.link = w.ResolveLink(EntryAt(links, i), w.Component()->GetAttr(S("dlfilename") + QString::number(i)));
    it.title = EntryAt(titles, i);
    items << it;
  }
  return items;
}

QString playlistText(const QList<SlideItem>& items) {
  QString s = S("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + CRLF + S("<bcaster>") + CRLF;
  for (const SlideItem& it : items)
    s += S("<item item_url=\"") + XmlEscape(it.url) + S("\" link=\"") + XmlEscape(it.link) +
         S("\" itemtitle=\"") + XmlEscape(it.title) + S("\" />") + CRLF;
  // Each value is XML-escaped inside attributes of `<item>` elements under the `<bcaster>` root.
  return s + S("</bcaster>") + CRLF;
}

// The same entries as a script array, for pages that cannot fetch the
// playlist (a page opened from disk may not read files beside it).
QString itemsScript(const QList<SlideItem>& items) {
  QStringList parts;
  for (const SlideItem& it : items)
    parts << S("{url:\"") + JsEscape(it.url) + S("\",link:\"") + JsEscape(it.link) + S("\",title:\"") +
                 JsEscape(it.title) + S("\"}");
  return S("[") + parts.join(QLatin1Char(',')) + S("]");
}

}  // namespace

QString FlashHtml(const ComponentWriter& w) {
  const QString source = RawSource(w, w.Attr("exportfilename"), w.Attr("src"), FileKind::FlashMovie);
  return flashFragment(w, source, w.Attr("flashvars"));
}

QString VideoPlayerHtml(const ComponentWriter& w) {
  QString video = w.Publishing() ? RelativeUrl(ExtractLastSegment(w.Attr("exportfilename")))
                                 : LocalFileUrl(w.Attr("src"), true, FileKind::FlashVideo);
  // The video is one value of the player's variables.
  video.replace(QLatin1Char('&'), S("%26"));
  const QString player = w.Publishing() ? RelativeUrl(w.Attr("flvplayer"))
                                        : LocalFileUrl(ComponentDataFolder() + S("tvlplayer.swf"), true);
  QString vars = S("video=") + video;
  // autoPlay is written only to turn it off (vautoplay 0), and rewind only when vrewind is exactly
  // 1; all other values leave the player's own defaults.
  if (w.AttrInt("vautoplay") == 0) vars += S("&autoPlay=false");
  if (w.AttrInt("vrewind") == 1) vars += S("&rewind=true");
  return flashFragment(w, player, vars);
}

QString MediaHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  const int type = w.AttrInt("embedtype");
  // Embed types 5 and above produce no markup at all.
  if (type >= 5) return QString();  // a file that is only published
  const QString id = c->GetId();
  const QString source = RawSource(w, w.Attr("exportfilename"), w.Attr("src"), MediaKindOf(type));
  const QString width = NumberText(w, "width"), height = NumberText(w, "height");
  const bool loop = w.AttrInt("loop") != 0;
  const bool hidden = w.AttrInt("hideembed") != 0;
  const QString autostart = YesNoWord(w.AttrInt("autostart"));
  const QString plugin = w.Attr("pluginaddress");
  // Custom parameters are the user's own: written as they are in markup, and
  // carried unchanged (escaped only as string literals) through the script.
  const auto custom = NameValueLines(w.Attr("customparams"));
  QString startName = S("autostart"), loopName = S("loop");
  // The loop parameter is named autorewind for type 2 and the start parameter autoplay for type 4;
  // the same names are used in the script, the param tags and the embed attributes.
  if (type == 2) loopName = S("autorewind");
  if (type == 4) startName = S("autoplay");

  QString s = w.PlainDiv(true, true) + CRLF;
  if (EnableIEAcFix) {
    s += S("<script type=\"text/javascript\">\r\n");
    switch (type) {
      case 2:
        s += S("AC_RunMMContent(");
        // Type 2 renames its loop parameter, so a plain "loop" pair is added here as well when
        // looping is on.
        if (loop) s += ScriptPair(S("loop"), S("true"));
        break;
      case 3:
        s += S("AC_RunRealContent(") + ScriptPair(S("CONSOLE"), id) + ScriptPair(S("CONTROLS"), S("ImageWindow"));
        break;
      case 4:
        s += S("AC_RunQTContent(") + ScriptPair(S("controller"), S("true")) +
             ScriptPair(S("pluginspage"), S(QuickTimeDownloadPage));
        break;
      // Types 0 and 1, and any other value below 5 not listed, use the generic ActiveX call and
      // skip the object layer below.
      default: s += S("AC_AX_RunContent("); break;
    }
    if (!plugin.isEmpty()) s += ScriptPair(S("codebase"), plugin);
    s += ScriptPair(S("id"), id) + ScriptPair(S("width"), width) + ScriptPair(S("height"), height);
    if (hidden) s += ScriptPair(S("hidden"), S("true"));
    s += ScriptPair(startName, autostart);
    if (loop) s += ScriptPair(loopName, S("true"));
    for (const auto& p : custom) s += ScriptPair(p.first, p.second);
    s += ScriptPair(S("src"), source, true) + S(");") + CRLF + S("</script>") + CRLF + S("<noscript>") + CRLF;
  }
  // Only types 2 to 4 get an `<object>` wrapper; classIds is indexed by type - 2, so type 2 takes
  // the first entry and type 4 the last.
  const bool objectLayer = type >= 2 && type <= 4;
  if (objectLayer) {
    static const char* const classIds[] = {"CLSID:22D6F312-B0F6-11D0-94AB-0080C74C7E95",
                                           "CLSID:CFCDAA03-8BE4-11cf-B84B-0020AFBBCCFA",
                                           "CLSID:02BF25D5-8C17-4B23-BC80-D3488ABDDC6B"};
    s += S("<object id=\"") + HtmlEscape(id) + S("\" width=") + width + S(" height=") + height +
         S(" classid=\"") + S(classIds[type - 2]) + S("\" type=\"application/x-oleobject\"");
    if (!plugin.isEmpty()) s += S(" codebase=\"") + HtmlEscape(plugin) + S("\"");
    s += S(">") + CRLF;
    if (type == 2) {
      s += ParamTag(S("filename"), source);
      if (loop) s += ParamTag(S("loop"), S("true"));
    } else if (type == 3) {
      s += ParamTag(S("src"), source) + ParamTag(S("console"), id) + ParamTag(S("controls"), S("ImageWindow"));
    } else {
      s += ParamTag(S("src"), source) + ParamTag(S("controller"), S("true"));
    }
    s += ParamTag(startName, autostart);
    if (loop) s += ParamTag(loopName, S("true"));
    for (const auto& p : custom)
      s += S("<param name=\"") + p.first + S("\" value=\"") + p.second + S("\">") + CRLF;
  }
  // The `<embed>` is written for every type, inside the object when there is one, so browsers
  // without the object's control still play the file.
  s += S("<embed src=\"") + HtmlEscape(source) + S("\" width=") + width + S(" height=") + height;
  if (hidden) s += S(" hidden=true");
  s += S(" ") + startName + S("=\"") + autostart + S("\"");
  if (loop) s += S(" ") + loopName + S("=\"true\"");
  if (type == 2) {
    s += S(" type=\"application/x-mplayer2\"");
    // For type 2 the loop attribute is also given under its plain name, as in the script call.
    if (loop) s += S(" loop=\"true\"");
  } else if (type == 3) {
    s += S(" type=\"audio/x-pn-realaudio-plugin\" console=\"") + HtmlEscape(id) + S("\" controls=\"ImageWindow\"");
  } else if (type == 4) {
    s += S(" controller=\"true\" pluginspage=\"") + S(QuickTimeDownloadPage) + S("\"");
  }
  for (const auto& p : custom) s += S(" ") + p.first + S("=\"") + p.second + S("\"");
  s += S("></embed>") + CRLF;
  // Alternative content is the user's own HTML.
  if (!w.Attr("noembed").isEmpty()) s += S("<noembed>") + w.Attr("noembed") + S("</noembed>");
  if (objectLayer) s += S("</object>") + CRLF;
  if (EnableIEAcFix) s += S("</noscript>") + CRLF;
  s += S("</div>") + CRLF;
  // For type 3 with realcontrol 0, a second embed with full controls is placed in its own div just
  // below the object. It shares the console id with the object, and is 70 pixels high.
  if (type == 3 && w.AttrInt("realcontrol") == 0) {
    s += w.PositionDiv(id, c->GetLeft(), c->GetTop() + c->GetHeight()) + S("\">") + CRLF;
    s += S("<embed src=\"") + HtmlEscape(source) + S("\" console=\"") + HtmlEscape(id) +
         S("\" controls=\"all\" type=\"audio/x-pn-realaudio-plugin\" width=") + width + S(" height=70>") + CRLF;
    s += S("</div>") + CRLF;
  }
  return s;
}

QString SlideShowHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  // Uses the configured player name only when IsPlainComponent accepts it, otherwise the default
  // player file.
  const QString playerName = IsPlainComponent(SlideShowName) ? SlideShowName : S("bcastr31.swf");
  const QString folder = IncludeTrailingSlash(w.Attr("subfolder"));
  const QString player = w.Publishing() ? RelativeUrl(folder + playerName)
                                        : LocalFileUrl(ComponentDataFolder() + playerName, true);
  // The playlist needs a name of its own before it can be written.
  if (!IsPlainComponent(c->GetFileName())) {
    TXMLWebSite* site = w.Site();
    c->SetFileName(site ? site->NewFileName(ckSlideShow) : TickCountName(ComponentKindName(ckSlideShow), QString()));
  }
  const QString listName = c->GetFileName() + S(".xml");
  const QList<SlideItem> items = slideItems(w);
  // The playlist is written to the temp folder under that name; an empty list removes any earlier
  // file there.
  if (!items.isEmpty())
    SaveLinesToFile(TempFolder + listName, playlistText(items), S("utf-8"));
  else
    QFile::remove(TempFolder + listName);  // the pictures of an earlier list are gone

  QString address = w.Publishing() ? RelativeUrl(folder + listName) : LocalFileUrl(TempFolder + listName, false);
  // Player options ride on the playlist address as query parameters; each is added only when it
  // differs from the player default (duration 8, title position 0, buttons shown).
  if (w.AttrInt("duration") != 8) address += S("&AutoPlayTime=") + NumberText(w, "duration");
  if (w.AttrInt("titleposition") != 0) address += S("&TitleBgPosition=") + NumberText(w, "titleposition");
  if (w.AttrInt("showbutton") == 0) address += S("&IsShowBtn=0");
  if (!w.Attr("titlecolor").isEmpty())
    address += S("&TitleTextColor=") + ColourValue(w.Attr("titlecolor")).replace(QLatin1Char('#'), S("0x"));
  if (!w.Attr("titlebgcolor").isEmpty())
    address += S("&TitleBgColor=") + ColourValue(w.Attr("titlebgcolor")).replace(QLatin1Char('#'), S("0x"));

  QString script = LoadSlideShowScript();
  script.replace(S("#width#"), NumberText(w, "width"));
  script.replace(S("#height#"), NumberText(w, "height"));
  // The player and playlist addresses go through InertAddress because the template places them
  // inside script strings and attributes; the items text is already JavaScript-escaped by
  // itemsScript.
  script.replace(S("#src#"), InertAddress(player));
  script.replace(S("#xml#"), InertAddress(address));
  script.replace(S("#items#"), itemsScript(items));
  return w.PlainDiv(true, true) + CRLF + script + S("</div>") + CRLF;
}

QString IFrameHtml(const ComponentWriter& w) {
  TXMLWebComponent* c = w.Component();
  const QString id = c->GetId();
  QString address;
  // Any frametype other than 1 names a site page: the page name is recorded through
  // PageNameUses::Note and resolved to its file name, with "#" when there is no site. Type 1 names
  // a file of any kind.
  if (w.AttrInt("frametype") != 1) {
    TXMLWebSite* site = w.Site();
    PageNameUses::Note(w.Attr("src"));
    address = site ? site->GetPageFileName(w.Attr("src")) : S("#");
  } else {
    address = RawSource(w, w.Attr("exportfilename"), w.Attr("src"), FileKind::Any);
  }
  const auto frame = [&](const QString& width, const QString& height) {
    return S("<iframe name=\"") + HtmlEscape(id) + S("\" width=\"") + width + S("\" height=\"") + height +
           S("\" src=\"") + HtmlEscape(address) + S("\" scrolling=\"") + w.AttrHtml("scroll") +
           S("\" frameborder=\"") + w.AttrHtml("frameborder") + S("\"></iframe>") + CRLF;
  };
  // Unless auto is 1, the frame fills the stored size with no scroll buttons.
  if (w.AttrInt("auto") != 1)
    return w.PositionDiv(id) + S("\">") + CRLF + frame(NumberText(w, "width"), NumberText(w, "height")) +
           S("</div>") + CRLF;

  const bool vertical = w.AttrInt("direction") == 1;
  int fw = c->GetWidth(), fh = c->GetHeight();
  // Scroll buttons take a strip of size plus 6 from the frame. With vertical direction (1) and
  // width 400 and swidth 20, the frame is 374 wide with the buttons beside it; otherwise the
  // height shrinks and the buttons get a row below.
  if (vertical)
    fw -= w.AttrInt("swidth") + 6;
  else
    fh -= w.AttrInt("sheight") + 6;
  // The container takes id + "div" so the iframe keeps the bare id as its name, which the buttons'
  // script addresses through #id#.
  QString s = w.PositionDiv(id + S("div")) + S("\">") + CRLF;
  s += S("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=") + NumberText(w, "width") + S(">") +
       CRLF + S("<tr><td>") + CRLF + frame(QString::number(fw), QString::number(fh)) + CRLF + S("</td>");
  // The buttons' script part follows the same direction as their pictures.
  QString script = LoadIFrameScript(vertical);
  script.replace(S("#id#"), JsEscape(id));
  const QString folder = IncludeTrailingSlash(w.Attr("subfolder"));
  const auto picture = [&](const char* attr) {
    const QString local = w.Attr(attr);
    // The exported name lives under "export" + the attribute, for example "exportimage1".
    const QByteArray exportAttr = QByteArray("export") + attr;
    const QString published = w.Attr(exportAttr.constData());
    // Collected without a name: a file of another computer, linked by no address.
    const bool none = published.isEmpty() && w.Component()->GetAttrNode().hasAttribute(QString::fromLatin1(exportAttr));
    const QString name = published.isEmpty() ? folder + ExtractLastSegment(local) : published;
    if (w.Publishing()) return none ? QString() : HtmlEscape(RelativeUrl(name));
    return HtmlEscape(LocalFileUrl(local, true, FileKind::Picture));
  };
  if (vertical) {
    script.replace(S("#imgscrollup#"), picture("image1"));
    script.replace(S("#imgscrolldown#"), picture("image2"));
    // The button cell gets the width taken from the frame above (swidth + 6) and closes the single
    // row; the horizontal branch instead opens a second row of height sheight + 6.
    s += S("<td align=\"center\" valign=\"middle\" width=\"") + QString::number(w.AttrInt("swidth") + 6) +
         S("\">") + script + S("</td></tr></table>");
  } else {
    script.replace(S("#imgscrollleft#"), picture("image3"));
    script.replace(S("#imgscrollright#"), picture("image4"));
    s += S("</tr><tr><td align=\"center\" valign=\"top\" height=\"") + QString::number(w.AttrInt("sheight") + 6) +
         S("\">") + script + S("</td></tr></table>");
  }
  return s + S("</div>") + CRLF;
}

}  // namespace tavolin
