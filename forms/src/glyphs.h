#pragma once
// Button pictures, drawn rather than shipped: each comes with its greyed image for the disabled
// state.
#include <QIcon>

namespace korva::forms::glyphs {

QIcon exit();    // an open door with an arrow leaving it
QIcon accept();  // a green tick
QIcon refuse();  // a red cross

}  // namespace korva::forms::glyphs
