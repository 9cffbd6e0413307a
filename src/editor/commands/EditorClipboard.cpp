// Copy, cut and paste of objects through the program clipboard, and plain
// text or pictures from other programs pasted as new objects.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QBuffer>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

#include "editor/design/EditorViewOperations.h"
#include "editor/commands/cwClipBoard.h"
#include "editor/window/wEditMain.h"
#include "model/cwUndoRedo.h"
#include "platform/AlphaPixels.h"
#include "model/dwWebComponent.h"
#include "model/dwWebPage.h"
#include "publish/PreviewBuilder.h"
#include "model/dwWebSite.h"
#include "model/gwCommonFunc.h"
#include "model/gwGlobal.h"
#include "model/wCommonMessage.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/PastedPicture.h"
#include "richtext/textbox/RVTextBoxServices.h"

namespace tavolin {

namespace {

const QString kNothingToPaste = QStringLiteral("The clipboard holds nothing Tavolin can paste.");

// Tells why the clipboard's picture was not pasted.
void refusePicture(QObject* window, const QString& reason) {
  ShowInfoMessageFor(window, QStringLiteral("The picture on the clipboard could not be pasted. ") + reason);
}

// Turns a clipboard element into an ordinary object of the page, or null
// when it is not an object we know: the data may come from any program.
std::unique_ptr<TXMLWebComponent> pastedObject(TXMLWebPage* page, const XmlElement& node) {
  if (node.isNull() || node.tagName() != QLatin1String("Component")) return nullptr;
  bool ok = false;
  const int kind = node.attribute(QStringLiteral("type")).toInt(&ok);
  if (!ok || !IsValidComponentKind(kind)) return nullptr;
  XmlElement element = page->GetSite()->GetDocument().importElement(node, true);
  if (element.isNull()) return nullptr;
  auto c = std::make_unique<TXMLWebComponent>(page);
  c->SetNode(element);
  // Shared-object links would point at masters of some other site.
  element.removeAttribute(QStringLiteral("global"));
  element.removeAttribute(QStringLiteral("include"));
  c->SetFileName(page->GetSite()->NewFileName(kind));
  // Names that become published files must stay plain names.
  for (const QString& attr : {QStringLiteral("exportfilename"), QStringLiteral("dlfilename")})
    if (element.hasAttribute(attr)) c->SetAttr(attr, element.attribute(attr));
  if (c->GetGroup() != 0) {
    c->SetGroup(0);
    c->SetGroupName(QString());
  }
  return c;
}

}  // namespace

// ---- commands -----------------------------------------------------------------------------------

void TfrmEditMain::actCopyExecute() {
  if (!currentPage_ || !TavolinClipBoard || selection_.empty()) return;
  TavolinClipBoard->Clear();
  for (const SelectionList* list : {&selection_, &groupMates_})
    for (const auto& r : *list) {
      TXMLWebComponent* c = currentPage_->FindComponent(r->id);
      if (!c) continue;
      if (c->IsGlobal()) {
        // A shared object travels with its full properties, as an own object.
        TXMLWebComponent* master = c->GetMaster();
        if (!master) continue;
        TXMLWebComponent copy(nullptr);
        copy.Assign(master);
        copy.GetNode().removeAttribute(QStringLiteral("include"));
        TavolinClipBoard->AddNode(copy.GetNode());
      } else {
        TavolinClipBoard->AddNode(c->GetNode());
      }
    }
  TavolinClipBoard->CopyToClipboard(currentPage_->GetId());
  actClipboardUpdate();
}

void TfrmEditMain::actCutExecute() {
  if (!currentPage_ || selection_.empty()) return;
  actCopyExecute();
  DeleteSelection(true);
  UpdateUndoActions();
}

void TfrmEditMain::pmPasteClick() {
  pasteFromMenu_ = true;
  actPasteExecute();
  pasteFromMenu_ = false;
}

void TfrmEditMain::actPasteExecute() {
  if (!currentPage_ || !TavolinClipBoard) return;
  if (TavolinClipBoard->IsEmpty()) {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    const bool text = d && d->hasText() && !d->text().isEmpty();
    const bool picture = d && HasPastedPicture(*d);
    if (!text && !picture) {
      ShowInfoMessageFor(this, kNothingToPaste);
      return;
    }
    if (text) PasteText();
    if (picture) PasteBitmap();
    return;
  }
  TavolinClipBoard->LoadFromClipboard();
  const int count = TavolinClipBoard->GetCount();
  const bool samePage = TavolinClipBoard->GetPageId() == currentPage_->GetId();
  std::vector<std::unique_ptr<TXMLWebComponent>> objects;
  for (int i = 0; i < count; ++i) {
    auto c = pastedObject(currentPage_, TavolinClipBoard->GetNode(i));
    if (!c) continue;
    // A copy draws into a file of its own, and is drawn as an inserted
    // object is, so that showing it again changes nothing.
    GiveOwnDrawing(c.get(), workingFolder_);
    BuildComponentPreview(c.get(), workingFolder_);
    if (samePage) {
      c->GetNode().removeAttribute(QStringLiteral("fp"));
      c->GetNode().removeAttribute(QStringLiteral("lp"));
      if (pasteFromMenu_ && count == 1) {
        c->SetLeft(lastClick_.x());
        c->SetTop(lastClick_.y());
      } else {
        c->SetLeft(c->GetLeft() + 10);
        c->SetTop(c->GetTop() + 10);
      }
    }
    objects.push_back(std::move(c));
  }
  if (objects.empty()) {
    ShowInfoMessageFor(this, QStringLiteral("The objects on the clipboard could not be pasted: the clipboard holds "
                                            "no object Tavolin knows."));
    return;
  }
  const int known = int(objects.size());
  std::stable_sort(objects.begin(), objects.end(),
                   [](const auto& a, const auto& b) { return a->GetZOrder() < b->GetZOrder(); });
  mouseMode_ = 0;
  ClearSelection();
  auto group = std::make_unique<WItemGroup>();
  bool first = true;
  // Forms pasted here by their copied id, with the id and name they take;
  // the pasted fields, to follow them.
  QHash<QString, std::pair<QString, QString>> pastedForms;
  struct PastedField {
    TXMLWebComponent* placed;
    WItemInsert* item;
    QString form;
  };
  std::vector<PastedField> fields;
  // The pasted objects are highlighted and counted once, at the end.
  withTreeSelectionHeld([&] {
    for (auto& c : objects) {
      const int kind = c->GetType();
      const QString copiedId = c->GetId();
      c->SetId(currentPage_->NewComponentId(kind));
      c->SetZOrder(currentPage_->NextZOrder());
      if (kind == ckBookmark) c->SetAttr(QStringLiteral("bookname"), c->GetId());
      const int formType = c->GetAttrInt(QStringLiteral("formtype"));
      // A field of no kind we know keeps the plain object id.
      if (kind == ckForm && !FormFieldKindName(formType).isEmpty()) {
        const QString id = currentPage_->NewFormFieldId(formType);
        c->SetId(id);
        if (formType != ffRadio) c->SetAttr(QStringLiteral("formname"), id);
      }
      const bool isForm = kind == ckForm && formType == ffForm;
      if (isForm) pastedForms.insert(copiedId, {c->GetId(), c->GetAttr(QStringLiteral("formname"))});
      const QString form = kind == ckForm && !isForm ? c->GetAttr(QStringLiteral("parentform")) : QString();
      auto item = std::make_unique<WItemInsert>();
      item->SetCopyFrom(c.get());
      item->ClearSelection = first;
      first = false;
      WItemInsert* held = item.get();
      group->Add(std::move(item));
      TXMLWebComponent* placed = viewOps_->ApplyInsert(currentPage_, std::move(c), nullptr, false, false);
      if (placed && !form.isEmpty()) fields.push_back({placed, held, form});
    }
  });
  // A field goes with its form when both were pasted; one whose form is not
  // on this page stands alone, since the pages leave out fields of a form
  // they do not have.
  if (!fields.empty()) {
    QStringList list;
    currentPage_->GetFormList(list);
    QSet<QString> formsHere;
    for (qsizetype i = 0; i < list.size(); i += 2) formsHere.insert(list.at(i));
    for (const PastedField& f : fields) {
      QString id = f.form, name = f.placed->GetAttr(QStringLiteral("parentformname"));
      if (const auto it = pastedForms.constFind(f.form); it != pastedForms.cend()) {
        id = it->first;
        name = it->second;
      } else if (!formsHere.contains(f.form)) {
        id.clear();
        name.clear();
      } else {
        continue;
      }
      for (TXMLWebComponent* c : {f.placed, f.item->GetCopy()}) {
        if (!c) continue;
        for (const auto& [attr, value] : {std::pair{QStringLiteral("parentform"), id},
                                          std::pair{QStringLiteral("parentformname"), name}}) {
          if (value.isEmpty())
            c->RemoveAttr(attr);
          else
            c->SetAttr(attr, value);
        }
      }
    }
  }
  currentPage_->GetUndoList()->Add(std::move(group));
  UpdateUndoActions();
  actClipboardUpdate();
  if (known < count)
    ShowInfoMessageFor(this, QStringLiteral("%1 of the %2 elements on the clipboard were not pasted: they are no "
                                            "objects Tavolin knows.")
                                 .arg(count - known)
                                 .arg(count));
}

void TfrmEditMain::PasteText() {
  if (!currentPage_) return;
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  const QString text = d ? d->text() : QString();
  auto c = currentPage_->NewComponent(ckText);
  c->SetLeft(lastClick_.x());
  c->SetTop(lastClick_.y());
  c->SetWidth(412);
  // The text becomes the box's rich-text document in the font the text
  // editor last used, laid out at the box's width for its height.
  const IniFile ini(SettingsFileName());
  const QString font = ini.ReadString(QStringLiteral("Editor"), QStringLiteral("UserFont"), QStringLiteral("Arial"));
  const int size = ini.ReadInteger(QStringLiteral("Editor"), QStringLiteral("UserFontSize"), 10);
  if (!RichTextBoxServices().SetPlainText(c.get(), text, font, size, MinHeight)) {
    ShowInfoMessageFor(this, QStringLiteral("The text on the clipboard could not be pasted."));
    return;
  }
  InsertNewComponent(std::move(c));
}

void TfrmEditMain::PasteBitmap() {
  if (!currentPage_) return;
  const QMimeData* d = QGuiApplication::clipboard()->mimeData();
  // Read from the payload's bytes, never from a picture Qt decoded at the
  // size a foreign header claims.
  QImage image;
  QString why = NoPastedPictureText();
  if (!d || !ReadPastedPicture(*d, &image, &why)) {
    refusePicture(this, why);
    return;
  }
  if (!ForceFolder(ImportFolder)) {
    refusePicture(this, QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(ImportFolder)));
    return;
  }
  QString file = ImportFolder + QStringLiteral("paste.jpg");
  while (QFile::exists(file)) file = NextNumberedFileName(file);
  // Encoded in memory first, so a full disk never leaves half a picture.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  if (!writer.write(WithoutAlpha(image))) {
    refusePicture(this, QStringLiteral("It could not be made a JPEG picture: %1.").arg(writer.errorString()));
    return;
  }
  QString error;
  if (!WriteFileAtomic(file, bytes, &error)) {
    refusePicture(this, error);
    return;
  }
  auto c = currentPage_->NewComponent(ckImage);
  c->SetWidth(image.width());
  c->SetAttrInt(QStringLiteral("originwidth"), image.width());
  c->SetHeight(image.height());
  c->SetAttrInt(QStringLiteral("originheight"), image.height());
  c->SetAttr(QStringLiteral("src"), file);
  c->SetAttr(QStringLiteral("previewfile"), file);
  PlaceAndInsert(std::move(c));
}

bool TfrmEditMain::CanPaste() {
  if (TavolinClipBoard && !TavolinClipBoard->IsEmpty()) return true;
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* d = cb ? cb->mimeData() : nullptr;
  return d && (d->hasText() || HasPastedPicture(*d));
}

void TfrmEditMain::updateSelectionActions() {
  const bool selected = !selection_.empty();
  for (const char* name : {"actCut", "actCopy", "actDelete"})
    if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(selected);
  if (QAction* a = action(QStringLiteral("actIncludeAll")))
    a->setEnabled(selected && CurrentSite && CurrentSite->GetPageCount() >= 2);
  actLayerUpdate();
  if (QAction* a = action(QStringLiteral("actIncludeOn")))
    a->setEnabled(selection_.size() == 1 && CurrentSite && CurrentSite->GetPageCount() >= 2);
  updateEditActions();
  updateArrangeActions();
  updateStatusHint();
}

void TfrmEditMain::actClipboardUpdate() {
  updateSelectionActions();
  if (QAction* a = action(QStringLiteral("actPaste"))) a->setEnabled(currentPage_ && CanPaste());
}

}  // namespace tavolin
