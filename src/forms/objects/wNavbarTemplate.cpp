/*
 * Loads a NavBar XML template file into a two-level tree, with category nodes holding template
 * leaves. Choosing a leaf decodes that template's base64 GIF preview onto a fixed white panel and
 * turns each Item element's mask attributes into a clickable region in panel coordinates. Each
 * leaf stores an index into templates_, and onCurrentItemChanged uses that index to call
 * showTemplate, which rebuilds regions_ and selects the first region. Clicks on the panel go
 * through PreviewMouseDown to SelectRegion. GetSelectedItem maps the current leaf and the selected
 * region's id back to an Item element of the parsed document_.
 */
#include "forms/objects/wNavbarTemplate.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/common/DialogButtons.h"
#include "model/gwGlobal.h"

namespace tavolin {

namespace {
constexpr int kPanelWidth = 470;
constexpr int kPanelHeight = 150;
constexpr int kPictureTop = 15;
// This role holds a leaf's index into templates_. Category nodes never get it, and every lookup
// below uses its absence to skip them.
constexpr int kTemplateRole = Qt::UserRole + 1;
constexpr int kMaxMask = 1 << 20;  // mask numbers of a template, in pixels
}  // namespace

// The white panel: the template's picture with the chosen region framed red.
class TNavTemplatePreview : public QWidget {
 public:
  // The panel has a fixed size, so showTemplate can centre the picture using the constant panel
  // width.
  explicit TNavTemplatePreview(TfrmSelectNav* owner) : QWidget(owner), owner_(owner) {
    setFixedSize(kPanelWidth, kPanelHeight);
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!owner_->Picture().isNull()) p.drawImage(owner_->PicturePos(), owner_->Picture());
    const QRect r = owner_->SelectedRect();
    if (!r.isEmpty()) {
      p.setPen(QPen(Qt::red, 1));
      p.setBrush(Qt::NoBrush);
      // The rectangle is shrunk by one pixel so the 1-pixel outline covers exactly the pixels of
      // r, rather than one extra column and row to the right and below.
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) owner_->PreviewMouseDown(e->position().toPoint(), false);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) owner_->PreviewMouseDown(e->position().toPoint(), true);
  }

 private:
  TfrmSelectNav* owner_;
};

TfrmSelectNav::TfrmSelectNav(QWidget* parent, const QString& templateFile) : TOkCancelDialog(parent) {
  setWindowTitle(QStringLiteral("Select Navigation Bar Style"));
  Label1 = new QLabel(QStringLiteral("Select a template from the list and then click the OK button."), this);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  DrawImage = new TNavTemplatePreview(this);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(DrawImage);
  tvNavs = new QTreeWidget(this);
  tvNavs->setHeaderHidden(true);
  tvNavs->setRootIsDecorated(false);
  tvNavs->setItemsExpandable(false);
  tvNavs->setIndentation(19);
  tvNavs->setStyleSheet(QStringLiteral("QTreeWidget { background: #F3F3F3; }"));

  auto* buttons = NewOkCancelRow();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Panel1);
  layout->addWidget(tvNavs, 1);
  layout->addLayout(buttons);
  resize(494, 388);

  connect(tvNavs, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentItemChanged(current); });
  // An empty argument falls back to the template file in the program's component folder.
  loadTemplates(templateFile.isEmpty() ? ComponentFolder + QStringLiteral("navbar/all.nav") : templateFile);
}

TfrmSelectNav::~TfrmSelectNav() = default;

void TfrmSelectNav::loadTemplates(const QString& file) {
  // A missing file, a parse failure or a wrong root tag each return silently. The tree then stays
  // empty and no preview is drawn.
  if (!QFileInfo(file).isFile()) return;
  XmlDocument doc;
  if (!doc.loadFile(file)) return;
  const XmlElement root = doc.documentElement();
  if (root.isNull() || root.tagName() != QLatin1String("NavBar")) return;
  // The document is kept only once its root has been accepted, and the elements stored below come
  // from it.
  document_ = doc;
  for (const XmlElement& category : root.elementsByTagName(QStringLiteral("Category"))) {
    // A category without a name attribute is shown as "Error"; the same applies to templates.
    auto* node = new QTreeWidgetItem(tvNavs, QStringList(category.attribute(QStringLiteral("name"),
                                                                            QStringLiteral("Error"))));
    // Categories only group: they are neither chosen nor folded.
    node->setFlags(Qt::ItemIsEnabled);
    // Every child element of a category becomes a template, whatever its tag.
    for (const XmlElement& tpl : category.childElements()) {
      auto* child = new QTreeWidgetItem(node, QStringList(tpl.attribute(QStringLiteral("name"),
                                                                        QStringLiteral("Error"))));
      // The index is taken before push_back, so it equals the element's position: the first
      // template gets 0, the next 1, and so on.
      child->setData(0, kTemplateRole, int(templates_.size()));
      templates_.push_back(tpl);
    }
  }
  tvNavs->expandAll();
  // The node at position 1: the first template of the first category, unless
  // that category is empty (then nothing is shown until the user picks one).
  QTreeWidgetItem* first = tvNavs->topLevelItemCount() ? tvNavs->topLevelItem(0) : nullptr;
  QTreeWidgetItem* second = nullptr;
  if (first && first->childCount())
    second = first->child(0);
  else if (tvNavs->topLevelItemCount() > 1)
    second = tvNavs->topLevelItem(1);
  // Category nodes carry only ItemIsEnabled, so this check is what stops the fallback to the
  // second category from making a category node current.
  if (second && (second->flags() & Qt::ItemIsSelectable)) tvNavs->setCurrentItem(second);
}

void TfrmSelectNav::onCurrentItemChanged(QTreeWidgetItem* current) {
  if (!current) return;
  const QVariant index = current->data(0, kTemplateRole);
  // A node without the role is a category and changes nothing.
  if (!index.isValid()) return;
  const int i = index.toInt();
  if (i >= 0 && i < int(templates_.size())) showTemplate(templates_[size_t(i)]);
}

void TfrmSelectNav::showTemplate(const XmlElement& tpl) {
  const XmlElement data = tpl.firstChildElement(QStringLiteral("PreviewData"));
  // Each early return happens before any member is touched. A template with no PreviewData, blank
  // text or an undecodable GIF therefore leaves the previous picture, regions and selection on
  // show.
  if (data.isNull()) return;
  const QString text = data.text();
  if (text.trimmed().isEmpty()) return;
  const QImage picture = QImage::fromData(QByteArray::fromBase64(text.toLatin1()), "GIF");
  if (picture.isNull()) return;
  shown_ = tpl;
  picture_ = picture;
  // The picture is centred horizontally with its top fixed. For example, a 300-pixel-wide picture
  // on the 470-pixel panel lands at (85, 15).
  picturePos_ = QPoint((DrawImage->width() - picture.width()) / 2, kPictureTop);
  regions_.clear();
  for (const XmlElement& item : tpl.childElements(QStringLiteral("Item"))) {
    auto num = [&](const char* name) {
      bool ok = false;
      const int v = item.attribute(QLatin1String(name)).trimmed().toInt(&ok);
      // Far past any preview, and room left for the arithmetic below.
      return ok ? std::clamp(v, -kMaxMask, kMaxMask) : 0;
    };
    TSelectItem region;
    region.Id = item.attribute(QStringLiteral("id"));
    // The right and bottom masks are exclusive. For example, maskleft 10 and maskright 50 give x
    // 10 to 49 (width 40), and with the picture at (85, 15) that becomes x 95 to 134 on the panel.
    region.Rect = QRect(QPoint(num("maskleft"), num("masktop")), QPoint(num("maskright") - 1, num("maskbottom") - 1))
                      .translated(picturePos_);
    regions_.push_back(region);
  }
  // The reset comes before SelectRegion(0) because that call does nothing when there are no
  // regions. A template without Items thus shows no frame, with selected_ at 0.
  selectedRect_ = QRect();
  selected_ = 0;
  SelectRegion(0);
  DrawImage->update();
}

void TfrmSelectNav::SelectRegion(int index) {
  if (index < 0 || index >= int(regions_.size())) return;
  selected_ = index;
  selectedRect_ = regions_[size_t(index)].Rect;
  DrawImage->update();
}

void TfrmSelectNav::PreviewMouseDown(const QPoint& point, bool doubleClick) {
  for (int i = 0; i < int(regions_.size()); ++i) {
    // When regions overlap, the first one in Item order wins. A point outside every region leaves
    // the selection as it was.
    if (!regions_[size_t(i)].Rect.contains(point)) continue;
    SelectRegion(i);
    if (doubleClick) accept();
    return;
  }
}

void TfrmSelectNav::SelectTemplate(const QString& name, const QString& itemId) {
  QTreeWidgetItemIterator it(tvNavs);
  for (; *it; ++it) {
    QTreeWidgetItem* node = *it;
    if (!node->data(0, kTemplateRole).isValid()) continue;
    if (node->text(0).compare(name, Qt::CaseInsensitive) != 0) continue;
    // Making the node current runs showTemplate through the currentItemChanged connection, so by
    // the next line regions_ already belong to this template. If the node was already current, its
    // regions are already loaded.
    tvNavs->setCurrentItem(node);
    int found = -1;
    for (int i = 0; i < int(regions_.size()); ++i)
      if (regions_[size_t(i)].Id == itemId) found = i;
    // When no region has the id, the template is still shown with its first region selected.
    if (found >= 0) SelectRegion(found);
    return;
  }
}

XmlElement TfrmSelectNav::GetSelectedItem() const {
  QTreeWidgetItem* node = tvNavs->currentItem();
  // A category node, or no current node, gives the null element.
  if (!node || !node->data(0, kTemplateRole).isValid()) return XmlElement();
  const int t = node->data(0, kTemplateRole).toInt();
  if (t < 0 || t >= int(templates_.size())) return XmlElement();
  // With no regions, selected_ stays 0 and this check fails, so a template without Items yields
  // the null element.
  if (selected_ < 0 || selected_ >= int(regions_.size())) return XmlElement();
  const QString id = regions_[size_t(selected_)].Id;
  // The Item is found by id, not by position. When ids repeat, the first Item with that id is
  // returned.
  for (const XmlElement& item : templates_[size_t(t)].childElements(QStringLiteral("Item")))
    if (item.attribute(QStringLiteral("id")) == id) return item;
  return XmlElement();
}

}  // namespace tavolin
