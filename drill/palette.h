// The standard 16-colour palette of the graphics plane, put back after every course and after
// temporary pictures.
#pragma once

namespace cai {

void CaiSetPalette();

}  // namespace cai
