// Random editing sessions saved at random points as RVF (text and binary,
// with and without the style sheet) and in a text box's stored form, read
// into a fresh control and compared: the fresh control saves the same
// bytes and lays the document out as the session's control did. The
// session then goes on in the fresh control, whose undo history starts at
// the document it read: undoing everything there gives that document back.
// TAVOLIN_SEED runs one seed of choice, TAVOLIN_RELOAD_SEEDS=first,count a
// range, TAVOLIN_RELOAD_STEPS sets the steps of each session.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "richtext/RVSessionTestUtil.h"
#include "richtext/textbox/RVTextBoxStore.h"

using namespace tavolin;
using namespace tavolin::test;

namespace {

enum class Form { RvfText, RvfBinary, RvfWithStyles, TextBox };
const char* const kFormNames[] = {"text RVF", "binary RVF", "RVF with styles", "text box store"};

constexpr quint32 kSessionRvf = rvfoDefault & ~rvfoSaveBinary;

quint32 optionsOf(Form f) {
  switch (f) {
    case Form::RvfText: return kSessionRvf;
    case Form::RvfBinary: return rvfoDefault;
    case Form::RvfWithStyles: return kSessionRvf | rvfoSaveTextStyles | rvfoSaveParaStyles;
    case Form::TextBox: return TextBoxRVFOptions();
  }
  return kSessionRvf;
}

// The saved form of a control's document: RVF bytes, or for the text box
// the stored RVF text followed by both HTML passes.
QByteArray savedForm(TRichTextEdit& e, Form f) {
  const quint32 before = e.RVFOptions();
  e.SetRVFOptions(optionsOf(f));
  QByteArray out;
  if (f == Form::TextBox) {
    TextBoxStoredContent content;
    if (WriteTextBoxContent(*e.RVData(), SiteTextBoxLinkCodec(), TextBoxHtmlPass(), content))
      out = (content.rvf + "\n--html--\n" + content.html + "\n--export--\n" + content.exportHtml).toUtf8();
  } else {
    e.SaveRVF(out, false);
  }
  e.SetRVFOptions(before);
  return out;
}

struct ReloadRun {
  RandomSession s;
  QString pictureFile;
  std::string fault;
  std::string where;

  explicit ReloadRun(unsigned seed) : s(seed) {}

  // Saves the session's document in form f, reads it into a fresh control
  // that then takes the session's place; false on a fault.
  bool reload(Form f) {
    const std::string at = std::string(kFormNames[int(f)]) + " after " + s.log;
    // A cell editor open or not, the document is saved whole.
    const QByteArray saved = savedForm(*s.rt, f);
    if (saved.isEmpty()) return fail("nothing saved as " + at);
    const QByteArray layout = DeepLayoutOf(*s.rt->RVData());
    const QByteArray sessionRvf = s.Rvf();

    // Sheets saved with the document start fresh; the others are the session's.
    auto sheet = (f == Form::RvfWithStyles || f == Form::TextBox) ? std::make_unique<TRVStyle>()
                                                                 : MakeSessionStyleSheet();
    // A letter its typing style had no place for added a text style to the
    // session's sheet.
    if (f == Form::RvfText || f == Form::RvfBinary) sheet->SetTextStyles(s.style->TextStyles());
    auto fresh = RandomSession::MakeControl(sheet.get(), s.rt->width(), s.rt->height(), optionsOf(f));
    TRVStyle* sheetPtr = sheet.get();
    const QString folder = QFileInfo(pictureFile).absolutePath();
    fresh->RVData()->OnRVFPictureNeeded = [sheetPtr, folder](const QByteArray& name, const TRVTag&) {
      return TextBoxPictureNeeded(name, sheetPtr, folder);
    };
    fresh->show();
    bool read = false;
    if (f == Form::TextBox) {
      const QString stored = QString::fromUtf8(saved.left(saved.indexOf("\n--html--\n")));
      read = LoadTextBoxRvf(*fresh->RVData(), stored) == TextBoxLoadResult::Loaded;
    } else {
      read = fresh->LoadRVF(saved);
    }
    if (!read) return fail("the document does not read back from " + at);
    fresh->Format();
    QApplication::processEvents();
    if (fresh->CanUndo() || fresh->CanRedo()) return fail("a document just read has undo or redo steps: " + at);

    const QByteArray again = savedForm(*fresh, f);
    if (again != saved) {
      if (f == Form::TextBox) {
        // The RVF inside, where it differs.
        QByteArray a, b;
        Base64LinesToRvf(QString::fromUtf8(again.left(again.indexOf("\n--html--\n"))), a);
        Base64LinesToRvf(QString::fromUtf8(saved.left(saved.indexOf("\n--html--\n"))), b);
        if (a != b) return fail("read back it saves another RVF, " + Parting(a.toHex(' '), b.toHex(' ')) + at);
      }
      return fail("read back it saves other bytes, " + Parting(again, saved) + at);
    }
    // Read without a cell editor, the layout is a full pass's at that width.
    const QByteArray freshLayout = DeepLayoutOf(*fresh->RVData());
    if (freshLayout != layout)
      return fail("read back it lays out otherwise, " + Parting(freshLayout, layout) + at);
    fresh->SetRVFOptions(kSessionRvf);
    QByteArray freshRvf;
    fresh->SaveRVF(freshRvf, false);
    if (freshRvf != sessionRvf) return fail("read back it is another document, " + Parting(freshRvf, sessionRvf) + at);

    s.rt = std::move(fresh);
    s.style = std::move(sheet);
    s.log += std::string("[reloaded from ") + kFormNames[int(f)] + "] ";
    return true;
  }

  bool fail(const std::string& what) {
    fault = what;
    return false;
  }

  // "" when the session holds.
  std::string run(unsigned seed, const QString& picture) {
    pictureFile = picture;
    const int doc = int(seed % unsigned(SessionDocs().size()));
    static const int widths[] = {120, 260, 480};
    std::mt19937 setup(seed * 7919u + 3u);
    const int width = widths[setup() % 3];
    int steps = 16 + int(setup() % 20);
    if (qEnvironmentVariableIsSet("TAVOLIN_RELOAD_STEPS")) steps = qEnvironmentVariableIntValue("TAVOLIN_RELOAD_STEPS");
    s.Start(doc, width, picture.toUtf8());
    const std::string head = "seed " + std::to_string(seed) + " (" + SessionDocs()[size_t(doc)].name + ", width " +
                             std::to_string(width) + "): ";
    QByteArray loaded = s.Rvf();
    for (int i = 0; i < steps; ++i) {
      s.Step();
      if (s.pick(0, 4) == 0) {
        if (!reload(Form(s.pick(0, 3)))) return head + fault;
        loaded = s.Rvf();
      }
    }
    // Undo history of the last control reaches back to the document it read.
    for (int n = 0; s.rt->CanUndo(); ++n) {
      if (n > 1000) return head + "undo never ends after " + s.log;
      s.Key(Qt::Key_Z, Qt::ControlModifier);
    }
    if (s.Rvf() != loaded) return head + "undoing everything " + Parting(s.Rvf(), loaded) + "after " + s.log;
    return std::string();
  }
};

class RVSessionReload : public testing::TestWithParam<SeedRange> {};

TEST_P(RVSessionReload, SavedDocumentsReadBackAsTheSameBytesAndLayoutAndEditOn) {
  const SeedRange range = SeedsFromEnv(GetParam(), "TAVOLIN_RELOAD_SEEDS");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The text box keeps pictures by their file.
  const QString picture = dir.filePath(QStringLiteral("picture.png"));
  QFile file(picture);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(SessionPicture());
  file.close();
  int failures = 0;
  for (int i = 0; i < range.count && failures < 3; ++i) {
    ReloadRun run(range.first + unsigned(i));
    const std::string fault = run.run(range.first + unsigned(i), picture);
    if (fault.empty()) continue;
    ++failures;
    ADD_FAILURE() << fault;
  }
}

std::string PrintSeeds(const testing::TestParamInfo<SeedRange>& info) {
  return "Seeds" + std::to_string(info.param.first) + "To" + std::to_string(info.param.first + info.param.count - 1);
}

// Several ctest entries, so that the sessions run side by side.
INSTANTIATE_TEST_SUITE_P(ReloadA, RVSessionReload, testing::Values(SeedRange{1, 40}), PrintSeeds);
INSTANTIATE_TEST_SUITE_P(ReloadB, RVSessionReload, testing::Values(SeedRange{41, 40}), PrintSeeds);

}  // namespace
