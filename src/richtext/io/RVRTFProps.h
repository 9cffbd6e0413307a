#pragma once
// The RTF reader options every rich-text control carries. The program has
// no RTF reader: the options are stored, streamed and copied only.

#include <QtGlobal>

namespace tavolin {

enum TRVReaderUnicode { rvruMixed, rvruNoUnicode, rvruOnlyUnicode };
enum TRVReaderStyleMode { rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded };

class TRVRTFReaderProperties {
 public:
  TRVReaderUnicode UnicodeMode = rvruNoUnicode;
  TRVReaderStyleMode TextStyleMode = rvrsUseClosest;
  TRVReaderStyleMode ParaStyleMode = rvrsUseClosest;
  bool IgnorePictures = false;
  bool UseHypertextStyles = false;
  bool SkipHiddenText = true;
  bool AutoHideTableGridLines = false;
  bool LineBreaksAsParagraphs = false;
  int InternalOption = 1;

  int TextStyleNo() const { return textStyleNo_; }
  int ParaStyleNo() const { return paraStyleNo_; }
  // Raises ERichTextError "Value must not be negative" for a negative value.
  void SetTextStyleNo(int value);
  void SetParaStyleNo(int value);
  // Copies the modes, the picture and hypertext switches and the two style numbers.
  void Assign(const TRVRTFReaderProperties& source);

 private:
  int textStyleNo_ = 0;
  int paraStyleNo_ = 0;
};

}  // namespace tavolin
