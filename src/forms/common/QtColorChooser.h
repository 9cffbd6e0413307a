#pragma once
// The program's colour dialog behind the shared colour choice.

namespace tavolin {

// Registers QColorDialog as the colour dialog of every colour choice.
void InstallQtColorChooser();

}  // namespace tavolin
