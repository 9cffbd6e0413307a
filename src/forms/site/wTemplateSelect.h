#pragma once
// "Select a Template": the template categories as a tree, the templates of
// the chosen one as thumbnails; returns the chosen template's site file.
// The user's own templates (category "MyTemplates") can be removed here.

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>

#include <functional>

#include "forms/common/DialogButtons.h"

class QFontMetrics;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace tavolin {

// Thumbnails are this size; template names wider than it are cut.
inline constexpr int kThumbWidth = 130;
inline constexpr int kThumbHeight = 133;

class TfrmTemplateSelect : public TOkCancelDialog {
  Q_OBJECT
 public:
  explicit TfrmTemplateSelect(QWidget* parent = nullptr);

  // Root "Templates", one child per category folder, "MyTemplates" last.
  void FillCategories();
  // The site files of a category, sorted: Templates/category/F/F.wss, and for
  // "MyTemplates" also those of the user's MyTemplates folder.
  static QStringList ListTemplateFiles(const QString& category);
  // Shows the templates of the selected category; the first is selected.
  void ShowCategory();
  QString SelectedCategory() const;
  // The site file of the selected thumbnail; empty without one.
  QString GetSelectedTemplate() const;
  // OK closes only with a selected thumbnail.
  void accept() override;
  // "&Remove": offered in "MyTemplates" only; asks, then deletes the
  // template's folder when it lies in the user's MyTemplates folder.
  // Returns whether a template was removed.
  bool RemoveSelected();
  bool CanRemove() const;

  // The "templatepreview" picture of a site file, read with the XML reader;
  // null when the file is too large, broken or has no readable preview.
  static QImage ReadTemplatePreview(const QString& siteFile);
  // A white thumbnail with the picture centred on it (null: plain white).
  static QImage DecodeTemplatePreview(const QImage& picture);
  // The caption under a thumbnail: the name, or its first 8 characters and
  // ".." when it is wider than a thumbnail.
  static QString ThumbCaption(const QString& name, const QFontMetrics& metrics);

  QTreeWidget* tvTemplates = nullptr;
  QListWidget* ThumbListView = nullptr;

 private:
  struct Entry {
    QString file;
    QImage thumb;
    bool made = false;
  };
  void showMenu(const QPoint& pos);

  QHash<QString, QList<Entry>> lists_;
};

// File > "New Site from Template...": the chosen site file, empty when
// cancelled. exec replaces the modal run in tests.
QString RunTemplateChooser(QWidget* parent, const std::function<bool(TfrmTemplateSelect&)>& exec = {});

}  // namespace tavolin
