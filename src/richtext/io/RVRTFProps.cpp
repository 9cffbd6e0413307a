/*
 * Each style-number setter rejects a negative value before storing it, so the old number stays
 * when it throws. Assign copies only part of the options and leaves SkipHiddenText,
 * AutoHideTableGridLines, LineBreaksAsParagraphs and InternalOption as they were in the target.
 */
#include "richtext/io/RVRTFProps.h"

#include "richtext/document/RVTypes.h"

namespace tavolin {

void TRVRTFReaderProperties::SetTextStyleNo(int value) {
  if (value < 0) throw ERichTextError("Value must not be negative");
  textStyleNo_ = value;
}

void TRVRTFReaderProperties::SetParaStyleNo(int value) {
  if (value < 0) throw ERichTextError("Value must not be negative");
  paraStyleNo_ = value;
}

void TRVRTFReaderProperties::Assign(const TRVRTFReaderProperties& source) {
  UnicodeMode = source.UnicodeMode;
  TextStyleMode = source.TextStyleMode;
  ParaStyleMode = source.ParaStyleMode;
  IgnorePictures = source.IgnorePictures;
  paraStyleNo_ = source.paraStyleNo_;
  textStyleNo_ = source.textStyleNo_;
  UseHypertextStyles = source.UseHypertextStyles;
}

}  // namespace tavolin
